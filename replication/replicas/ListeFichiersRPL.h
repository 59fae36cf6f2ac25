// The file list of a subscriber: lines separated by CR LF, each a data-file name optionally
// followed by a TAB and the item its stamps are read from.
#pragma once

#include "CFichierSynchro.h"

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CListeFichiersRPL
{
public:
    QZ_ALLOCATION_TAS

    CListeFichiersRPL() = default;
    ~CListeFichiersRPL() { Vide(); }
    CListeFichiersRPL(const CListeFichiersRPL&) = delete;
    CListeFichiersRPL& operator=(const CListeFichiersRPL&) = delete;

    // False when a line has an empty file name or a third field, or memory runs out.
    bool bAnalyse(const char16_t* pszTexte);

    int32_t nGetNombre() const { return m_tabPaires.nGetNombre(); }
    // The pairs, in list order, for as long as the list lives.
    const stFichierListe* pGetPaires() const { return m_tabPaires.pDebut(); }

private:
    bool bAjoute(const char16_t* p, const char16_t* pFin);
    void Vide();

    CXTableauType<CXChaineW*> m_tabTextes{16, 30};
    CXTableauType<stFichierListe> m_tabPaires{8, 30};
};

// "*" (only its first character counts) and the empty text stand for every data file.
inline bool bListeTousFichiers(const char16_t* pszTexte)
{
    return pszTexte == nullptr || pszTexte[0] == 0 || pszTexte[0] == u'*';
}
