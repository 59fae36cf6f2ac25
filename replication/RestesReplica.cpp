// A replica's leftovers: the files its engine names, and no others. Nothing here allocates: a
// comparison that failed for want of memory must never take the named file for a leftover.
#include "RestesReplica.h"

#include <runtime/files/Fichiers.h>

#include <platform/File.h>

namespace
{
constexpr size_t TAILLE = 260;
constexpr int32_t NB_NOMS = 16;

// Appends a text to a path buffer; false when it would not fit.
bool bAjoute(char16_t* pszTampon, size_t& n, const char16_t* psz)
{
    for (; psz != nullptr && *psz != 0; ++psz)
    {
        if (n >= TAILLE)
            return false;
        pszTampon[n++] = *psz;
    }
    pszTampon[n] = 0;
    return true;
}

char16_t cMajuscule(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// File names as the file system compares them (case of ASCII letters ignored).
bool bMemeNom(const char16_t* psz1, const char16_t* psz2)
{
    for (; *psz1 != 0 && cMajuscule(*psz1) == cMajuscule(*psz2); ++psz1, ++psz2)
    {
    }
    return cMajuscule(*psz1) == cMajuscule(*psz2);
}

// Whether the name is the prefix, three hexadecimal digits at least, then the ending.
bool bNomSequence(const char16_t* p, const char16_t* pszPrefixe, const char16_t* pszFin)
{
    for (; *pszPrefixe != 0; ++pszPrefixe, ++p)
    {
        if (*p != *pszPrefixe)
            return false;
    }
    int32_t nChiffres = 0;
    for (; (*p >= u'0' && *p <= u'9') || (*p >= u'A' && *p <= u'F'); ++p)
        ++nChiffres;
    for (; *pszFin != 0; ++p, ++pszFin)
    {
        if (*p != *pszFin)
            return false;
    }
    return nChiffres >= 3 && *p == 0;
}

// The files of the directory whose names have that form, bar the one kept (may be empty).
void SupprimeNommes(const char16_t* pszRepertoire, const char16_t* pszPrefixe,
                    const char16_t* pszFin, const char16_t* pszGarde)
{
    char16_t szMotif[TAILLE + 1];
    size_t n = 0;
    if (!bAjoute(szMotif, n, pszRepertoire) || !bAjoute(szMotif, n, pszPrefixe) ||
        !bAjoute(szMotif, n, u"*") || !bAjoute(szMotif, n, pszFin))
        return;
    // Gathered first: a directory is not changed while it is searched. More than a few runs
    // stopped leave goes at the next synchronisations.
    char16_t tabNoms[NB_NOMS][TAILLE + 1];
    int32_t nNoms = 0;
    stRecherche Recherche;
    for (bool b = bChercheFichier(szMotif, Recherche, 0, FILE_ATTRIBUTE_DIRECTORY, nullptr);
         b && nNoms < NB_NOMS; b = bChercheSuivant(Recherche, nullptr))
    {
        size_t nNom = 0;
        if (bNomSequence(Recherche.szNom, pszPrefixe, pszFin) &&
            !bMemeNom(Recherche.szNom, pszGarde) && bAjoute(tabNoms[nNoms], nNom, Recherche.szNom))
            ++nNoms;
    }
    bFermeRecherche(Recherche, nullptr);
    for (int32_t i = 0; i < nNoms; ++i)
    {
        char16_t szChemin[TAILLE + 1];
        size_t nChemin = 0;
        if (bAjoute(szChemin, nChemin, pszRepertoire) && bAjoute(szChemin, nChemin, tabNoms[i]))
            DeleteFileW(szChemin);
    }
}
} // namespace

void SupprimeRestesReplica(const CXChaineW& sRepertoire, const char16_t* pszNomFichier,
                           bool bMaitre, const char16_t* pszSynchroNomme,
                           const char16_t* pszDescription)
{
    if (pszNomFichier == nullptr || pszNomFichier[0] == 0 || pszSynchroNomme == nullptr)
        return;
    char16_t szPrefixe[TAILLE + 1];
    size_t n = 0;
    if (bAjoute(szPrefixe, n, pszNomFichier) && bAjoute(szPrefixe, n, bMaitre ? u"_M_" : u"_A_"))
        SupprimeNommes(sRepertoire.pszGet(), szPrefixe, u".syn", pszSynchroNomme);
    n = 0;
    if (bAjoute(szPrefixe, n, bMaitre ? u"To_" : u"From_") &&
        bAjoute(szPrefixe, n, pszNomFichier) && bAjoute(szPrefixe, n, u"_"))
        SupprimeNommes(sRepertoire.pszGet(), szPrefixe, u".RPA~", u"");
    char16_t szProvisoire[TAILLE + 1];
    n = 0;
    if (bAjoute(szProvisoire, n, pszDescription) && bAjoute(szProvisoire, n, u"~"))
        DeleteFileW(szProvisoire);
}
