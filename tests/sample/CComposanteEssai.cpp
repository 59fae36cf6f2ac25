// Component objects and extra object of the sample components.
#include "CComposanteEssai.h"

#include "ErreursEssai.h"

#include <runtime/errors/CXError.h>
#include <runtime/strings/CXChaineVM.h>

#include <string>

// Writes of numbers are performed here from the value in the context's extra word: during a write
// (argument count 1) there is no storage for the host to write into, so a refused write changes
// nothing. The language value is the exception: the host sets it in place, so its storage stays.
void* CComposanteEssai::pAdressePropriete(int32_t nIndex)
{
    const stContexteAppel* pContexte = pGetContexte();
    if (pContexte != nullptr && pContexte->nNbParametres == 1 && nIndex != 4)
        return nullptr;
    switch (nIndex)
    {
    case 1:
        return &m_nCompteur;
    case 2:
        return &m_bActif;
    case 3:
        return &m_nLecture;
    case 4:
        return &m_Valeur;
    default:
        return nullptr;
    }
}

void CComposanteEssai::EcritPropriete(int32_t nIndex, uintptr_t nValeur)
{
    EffaceErreur();
    switch (nIndex)
    {
    case 1:
        m_nCompteur = static_cast<int32_t>(nValeur);
        break;
    case 2:
        m_bActif = nValeur != 0 ? 1 : 0;
        break;
    case 4:
        // The host has set the record in place; anything else is not this property's storage.
        if (reinterpret_cast<CXValeur*>(nValeur) == &m_Valeur)
            ++m_nValeursValidees;
        else
            SetErreur(ERREUR_ESSAI_LECTURE_SEULE, u"EssaiValeur");
        break;
    default:
        SetErreur(ERREUR_ESSAI_LECTURE_SEULE, nIndex == 3 ? u"EssaiLecture" : u"?");
        break;
    }
}

// The values live apart from what the host reads and writes: slot 40 fills the cache from them,
// slot 41 commits what the host wrote into the cache, or refuses it and keeps them.
void* CComposanteCache::pAdressePropriete(int32_t nIndex)
{
    switch (nIndex)
    {
    case 1:
        m_nTotalCache = m_nTotal;
        return &m_nTotalCache;
    case 2:
        m_pszNomCache = m_sNom.pszGet();
        return &m_pszNomCache;
    default:
        return nullptr;
    }
}

void CComposanteCache::EcritPropriete(int32_t nIndex, uintptr_t)
{
    EffaceErreur();
    switch (nIndex)
    {
    case 1:
        if (m_nTotalCache < 0)
            SetErreur(ERREUR_ESSAI_ANSI_NEGATIF, m_nTotalCache);
        else
            m_nTotal = m_nTotalCache;
        break;
    case 2:
        // The text is the host's, lent for the write: the component keeps a copy, which the heap
        // may refuse (the string is then empty).
        m_sNom.Affecte(m_pszNomCache);
        if (m_sNom.pszGetBuffer() == nullptr && m_pszNomCache != nullptr && m_pszNomCache[0] != 0)
            SetErreur(ERREUR_ESSAI_ANSI_IMPOSSIBLE);
        break;
    default:
        break;
    }
}

namespace
{
class CProxyEssai final : public IXProxy
{
public:
    int32_t nGetNumeroInterface() override { return 181; }
    int32_t nGetVersionInterface() override { return 1; }
    int32_t nGetNumeroComposante() override { return 99; }
    int32_t Libere() override
    {
        delete this;
        return 0;
    }
    // 7: the text n times into the out string; a negative count is error 990001 on the
    // caller's error object, and 0.
    virtual int32_t nRepete(const char16_t* pszTexte, int32_t n, CXChaineVM* pResultat,
                            CXError* pErreur)
    {
        if (n < 0)
        {
            if (pErreur != nullptr)
                pErreur->SetErreur(ERREUR_ESSAI_NEGATIF, n);
            return 0;
        }
        std::u16string s;
        for (int32_t i = 0; i < n && pszTexte != nullptr; ++i)
            s += pszTexte;
        return pResultat->nAffecte(s.data(), static_cast<uint32_t>(s.size())) == 0 ? n : 0;
    }
};
} // namespace

void* pFabriqueEssai(int32_t nId)
{
    return nId == 181 ? new CProxyEssai : nullptr;
}
