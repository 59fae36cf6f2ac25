/*
 * Writes an item description to a memory buffer and reads it back, in the same order: name, type,
 * size, flags, dimension. It also caches two item accessors, one for the file name and one for an
 * alias name, fetched from the context on demand and released when invalid, replaced or destroyed.
 */
#include "CDescriptionRubrique.h"

#include "ContexteTQ.h"
#include "LectureTampon.h"
#include "ReglagesRPL.h"

#include <runtime/buffers/CXTamponMemoire.h>

void CDescriptionRubrique::Detruit(uint32_t nDrapeaux)
{
    // Memory is freed only when bit 1 of the flags is set.
    this->CDescriptionRubrique::~CDescriptionRubrique();
    if (nDrapeaux & 1)
        operator delete(this);
}

bool CDescriptionRubrique::bEcrit(CXTamponMemoire& Tampon) const
{
    return Tampon.nEcritTexte(m_sNom.pszGet()) >= 0 && Tampon.EcritEntier(m_nType) &&
           Tampon.EcritEntier(m_nTaille) && Tampon.EcritEntier(m_nDrapeaux) &&
           Tampon.EcritEntier(m_nDimension);
}

bool CDescriptionRubrique::bLit(CXTamponMemoire& Tampon)
{
    if (!Tampon.LitChaine(m_sNom))
        return false;
    // The four integers are assigned only after all are read, so a short buffer leaves them
    // unchanged, though the name may already be replaced.
    int32_t tab[4];
    for (int32_t& n : tab)
    {
        if (!bLitEntier32(Tampon, n))
            return false;
    }
    m_nType = tab[0];
    m_nTaille = tab[1];
    m_nDrapeaux = tab[2];
    m_nDimension = tab[3];
    return true;
}

IXAccesRubriqueTQ* CDescriptionRubrique::pAcces(IXContexteTQ* pContexte, const char16_t* pszNom,
                                                bool bAlias)
{
    IXAccesRubriqueTQ*& pAcces = bAlias ? m_pAccesAlias : m_pAccesFichier;
    // The alias accessor serves one alias name at a time.
    if (pAcces != nullptr && bAlias && !bMemeNom(m_sAliasAcces.pszGet(), pszNom))
    {
        pAcces->Libere();
        pAcces = nullptr;
    }
    if (pAcces != nullptr && pAcces->bEstValide() == 0)
    {
        pAcces->Libere();
        pAcces = nullptr;
    }
    if (pAcces == nullptr && pContexte != nullptr)
    {
        pAcces = pContexte->pGetAccesRubrique(pszNom, m_sNom.pszGet());
        // Remembering the alias lets a later call with another alias release this accessor first.
        if (bAlias)
            m_sAliasAcces = pszNom;
    }
    return pAcces;
}

void CDescriptionRubrique::LibereAcces()
{
    if (m_pAccesFichier != nullptr)
        m_pAccesFichier->Libere();
    if (m_pAccesAlias != nullptr)
        m_pAccesAlias->Libere();
    // Nulled so that the next pAcces fetches afresh and a second release cannot happen.
    m_pAccesFichier = nullptr;
    m_pAccesAlias = nullptr;
}
