/*
 * Parses a subscriber's file list into two tables: owned copies of every field, name then item
 * (m_tabTextes), and one pair of pointers into those copies per line (m_tabPaires). Every line is
 * copied before any pair is made. Any failure empties both tables through Vide, so the list is
 * left empty.
 */
#include "ListeFichiersRPL.h"

void CListeFichiersRPL::Vide()
{
    for (int32_t i = 0; i < m_tabTextes.nGetNombre(); ++i)
        delete m_tabTextes[i];
    m_tabTextes.Libere();
    m_tabPaires.Libere();
}

bool CListeFichiersRPL::bAjoute(const char16_t* p, const char16_t* pFin)
{
    auto* s = new CXChaineW(p, static_cast<size_t>(pFin - p));
    if (s == nullptr)
        return false;
    if (m_tabTextes.nAjoute(s) == 0)
    {
        delete s;
        return false;
    }
    return true;
}

bool CListeFichiersRPL::bAnalyse(const char16_t* pszTexte)
{
    Vide();
    if (pszTexte == nullptr)
        return false;
    for (const char16_t* p = pszTexte;;)
    {
        const char16_t* pFin = p;
        while (*pFin != 0 && !(pFin[0] == u'\r' && pFin[1] == u'\n'))
            ++pFin;
        const char16_t* pTab = p;
        while (pTab < pFin && *pTab != u'\t')
            ++pTab;
        // A line with no TAB gets an empty item: "A\tB\r\nC" gives the pairs (A, B) and (C,
        // empty).
        const char16_t* pRubrique = pTab < pFin ? pTab + 1 : pFin;
        const char16_t* q = pRubrique;
        while (q < pFin && *q != u'\t')
            ++q;
        // An empty file name, or a third field.
        if (pTab == p || q < pFin || !bAjoute(p, pTab) || !bAjoute(pRubrique, pFin))
        {
            Vide();
            return false;
        }
        // Only CR followed by LF ends a line, so a text ending in CR LF yields an empty last line
        // and fails.
        if (*pFin == 0)
            break;
        p = pFin + 2;
    }
    // The texts no longer move: the pairs point into them.
    for (int32_t i = 0; i + 1 < m_tabTextes.nGetNombre(); i += 2)
    {
        if (m_tabPaires.nAjoute({m_tabTextes[i]->pszGet(), m_tabTextes[i + 1]->pszGet()}) == 0)
        {
            Vide();
            return false;
        }
    }
    return true;
}
