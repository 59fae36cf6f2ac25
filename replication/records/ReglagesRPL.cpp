// Per-file and per-item settings and the filter procedures' pairs.
#include "ReglagesRPL.h"

#include <runtime/text/Collation.h>

// Two identical pointers match at once. Otherwise a null name compares as the empty text, so null
// and "" match each other. The flags passed are the same value bEgalSansCasseNiAccent passes (1|2
// equals 3).
bool bMemeNom(const char16_t* psz1, const char16_t* psz2)
{
    // A name is its own without the collation (callers often hold the description's own text).
    if (psz1 == psz2)
        return true;
    return nCompareChaine(psz1 != nullptr ? psz1 : u"", psz2 != nullptr ? psz2 : u"", 1 | 2) == 0;
}

// Each item setting is owned by its file setting through the array's raw pointers and is deleted
// here.
CReglageFichierRPL::~CReglageFichierRPL()
{
    for (int32_t i = 0; i < m_tabRubriques.nGetNombre(); ++i)
        delete m_tabRubriques[i];
}

// Linear scan in insertion order, so the first setting that compares equal is returned.
CReglageRubriqueRPL* CReglageFichierRPL::pChercheRubrique(const char16_t* pszRubrique) const
{
    for (int32_t i = 0; i < m_tabRubriques.nGetNombre(); ++i)
    {
        if (bMemeNom(m_tabRubriques[i]->m_sRubrique.pszGet(), pszRubrique))
            return m_tabRubriques[i];
    }
    return nullptr;
}

// A name that already matches returns the existing setting, so calls through this method add no
// duplicate. When the array refuses the pointer (nAjoute returns 0), the new object is deleted and
// null is returned.
CReglageRubriqueRPL* CReglageFichierRPL::pAjouteRubrique(const char16_t* pszRubrique)
{
    if (CReglageRubriqueRPL* pReglage = pChercheRubrique(pszRubrique))
        return pReglage;
    auto* pReglage = new CReglageRubriqueRPL;
    if (pReglage == nullptr)
        return nullptr;
    pReglage->m_sRubrique = pszRubrique;
    if (m_tabRubriques.nAjoute(pReglage) == 0)
    {
        delete pReglage;
        return nullptr;
    }
    return pReglage;
}

CReglageFichierRPL* CListeReglagesRPL::pCherche(const char16_t* pszFichier) const
{
    for (int32_t i = 0; i < m_tab.nGetNombre(); ++i)
    {
        if (bMemeNom(m_tab[i]->m_sFichier.pszGet(), pszFichier))
            return m_tab[i];
    }
    return nullptr;
}

// Same pattern as pAjouteRubrique: an existing match is returned, and a refused append deletes the
// new setting and returns null.
CReglageFichierRPL* CListeReglagesRPL::pAjoute(const char16_t* pszFichier)
{
    if (CReglageFichierRPL* pReglage = pCherche(pszFichier))
        return pReglage;
    auto* pReglage = new CReglageFichierRPL;
    if (pReglage == nullptr)
        return nullptr;
    pReglage->m_sFichier = pszFichier;
    if (m_tab.nAjoute(pReglage) == 0)
    {
        delete pReglage;
        return nullptr;
    }
    return pReglage;
}

// Deletes every owned file setting, whose destructors delete their item settings, then releases
// the array.
void CListeReglagesRPL::Vide()
{
    for (int32_t i = 0; i < m_tab.nGetNombre(); ++i)
        delete m_tab[i];
    m_tab.Libere();
}

// Gives -1 when no pair matches. pszCherche and Supprime share it, so both use the same
// first-match rule.
int32_t CListeProceduresFiltre::nIndex(const char16_t* pszFichier) const
{
    for (int32_t i = 0; i < m_tab.nGetNombre(); ++i)
    {
        if (bMemeNom(m_tab[i].pszFichier, pszFichier))
            return i;
    }
    return -1;
}

const char16_t* CListeProceduresFiltre::pszCherche(const char16_t* pszFichier) const
{
    const int32_t i = nIndex(pszFichier);
    if (i < 0)
        return nullptr;
    // A found pair never yields null, so an empty text means a pair with no procedure and null
    // means no pair.
    return m_tab[i].pszProcedure != nullptr ? m_tab[i].pszProcedure : u"";
}

// Removes only the first matching pair. Both heap texts are freed before the slot goes, since the
// array holds just the pointers.
void CListeProceduresFiltre::Supprime(const char16_t* pszFichier)
{
    const int32_t i = nIndex(pszFichier);
    if (i < 0)
        return;
    LibereMemoire(m_tab[i].pszFichier);
    LibereMemoire(m_tab[i].pszProcedure);
    m_tab.Supprime(i);
}

// No lookup happens first, so adding a file twice keeps both pairs and pszCherche and Supprime act
// on the earlier one. If either copy or the append fails, both copies are freed and false is
// returned.
bool CListeProceduresFiltre::bAjoute(const char16_t* pszFichier, const char16_t* pszProcedure)
{
    stPaire Paire{pszCopieTas(pszFichier),
                  pszCopieTas(pszProcedure != nullptr ? pszProcedure : u"")};
    if (Paire.pszFichier == nullptr || Paire.pszProcedure == nullptr || m_tab.nAjoute(Paire) == 0)
    {
        LibereMemoire(Paire.pszFichier);
        LibereMemoire(Paire.pszProcedure);
        return false;
    }
    return true;
}

void CListeProceduresFiltre::Vide()
{
    for (int32_t i = 0; i < m_tab.nGetNombre(); ++i)
    {
        LibereMemoire(m_tab[i].pszFichier);
        LibereMemoire(m_tab[i].pszProcedure);
    }
    m_tab.Libere();
}
