// Where the replication files of a replica description live: new synchronisation and exchange
// files go into the description's directory, and a stored synchronisation file name is taken
// there too, whatever directory it was stored with.
#pragma once

#include <runtime/files/Chemins.h>
#include <runtime/strings/CXChaineW.h>

// The directory of a description's path, with its final separator.
inline CXChaineW sRepertoireDescription(const char16_t* pszChemin)
{
    const char16_t* pszNom = pszNomFichier(pszChemin);
    return CXChaineW(pszChemin, static_cast<size_t>(pszNom - pszChemin));
}

// The file-name part of a stored synchronisation file name: a stored directory could send the
// engine to open or delete a file elsewhere.
inline const char16_t* pszNomSynchroStocke(const char16_t* pszStocke)
{
    return pszStocke != nullptr ? pszNomFichier(pszStocke) : u"";
}
