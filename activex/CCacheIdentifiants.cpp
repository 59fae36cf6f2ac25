// Member names to DISPIDs of one server: a short table searched in order, since an object is
// asked for few distinct names.
#include "CCacheIdentifiants.h"

#include <runtime/base/Memoire.h>

#include <cstring>

// A linear search over the m_nNombre used entries. A match needs the same length, the same locale
// and the same characters, so one name in two locales makes two entries. A zero-length name
// matches without comparing memory.
int CCacheIdentifiants::nTrouve(const char16_t* pszNom, size_t nLongueur, LCID nLocale) const
{
    for (int i = 0; i < m_nNombre; ++i)
    {
        const stEntree& Entree = m_tabEntrees[i];
        if (Entree.nLongueur == nLongueur && Entree.nLocale == nLocale &&
            (nLongueur == 0 ||
             std::memcmp(Entree.pszNom, pszNom, sizeof(char16_t) * nLongueur) == 0))
            return i;
    }
    return -1;
}

bool CCacheIdentifiants::bCherche(const char16_t* pszNom, size_t nLongueur, LCID nLocale,
                                  DISPID& nIdentifiant) const
{
    const int i = nTrouve(pszNom, nLongueur, nLocale);
    if (i < 0)
        return false;
    nIdentifiant = m_tabEntrees[i].nIdentifiant;
    return true;
}

void CCacheIdentifiants::Ajoute(const char16_t* pszNom, size_t nLongueur, LCID nLocale,
                                DISPID nIdentifiant)
{
    // A name already present only has its DISPID updated; no new copy is made.
    int i = nTrouve(pszNom, nLongueur, nLocale);
    if (i >= 0)
    {
        m_tabEntrees[i].nIdentifiant = nIdentifiant;
        return;
    }
    auto* pszCopie = static_cast<char16_t*>(pAlloue(sizeof(char16_t) * (nLongueur + 1)));
    if (pszCopie == nullptr)
        return;
    std::memcpy(pszCopie, pszNom, sizeof(char16_t) * nLongueur);
    pszCopie[nLongueur] = 0;
    // Once the table is full, slot m_nSuivant is reused in turn. With m_nSuivant at 31, entry 31
    // is freed and replaced, and the next replacement goes to slot 0.
    if (m_nNombre < NOMBRE_MAX)
        i = m_nNombre++;
    else
    {
        i = m_nSuivant;
        m_nSuivant = (m_nSuivant + 1) % NOMBRE_MAX;
        LibereMemoire(m_tabEntrees[i].pszNom);
    }
    m_tabEntrees[i] = {pszCopie, nLongueur, nLocale, nIdentifiant};
}

void CCacheIdentifiants::Retire(const char16_t* pszNom, size_t nLongueur, LCID nLocale)
{
    const int i = nTrouve(pszNom, nLongueur, nLocale);
    if (i < 0)
        return;
    LibereMemoire(m_tabEntrees[i].pszNom);
    // The last entry takes the freed place; the rotation restarts with the table no longer full.
    m_tabEntrees[i] = m_tabEntrees[--m_nNombre];
    m_tabEntrees[m_nNombre] = {};
    m_nSuivant = 0;
}

// The strings are freed but the slots keep their old values. With m_nNombre at zero, nTrouve never
// reads them and Ajoute overwrites them.
void CCacheIdentifiants::Vide()
{
    for (int i = 0; i < m_nNombre; ++i)
        LibereMemoire(m_tabEntrees[i].pszNom);
    m_nNombre = 0;
    m_nSuivant = 0;
}
