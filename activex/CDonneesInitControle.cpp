// Reading of a control's initialisation data.
#include "CDonneesInitControle.h"

#include <platform/Memory.h>

#include <cstring>

namespace
{
// A copy of n bytes in a new movable block; null when it cannot be had.
HLOCAL hCopieMobile(const uint8_t* pSource, size_t n)
{
    HLOCAL hBloc = LocalAlloc(LMEM_MOVEABLE, n);
    if (hBloc != nullptr)
        std::memcpy(hBloc, pSource, n);
    return hBloc;
}
} // namespace

void CDonneesInitControle::Vide()
{
    LibereMemoire(m_pTexte);
    LibereMemoire(m_pTexteAnsi);
    m_pTexte = nullptr;
    m_pTexteAnsi = nullptr;
    for (stPersistant& Persistant : m_tabPersistants)
    {
        if (Persistant.bPossede && Persistant.hBloc != nullptr)
            LocalFree(Persistant.hBloc);
        Persistant = stPersistant();
    }
    m_Entete = {};
}

void CDonneesInitControle::Lit(HLOCAL hBloc)
{
    Vide();
    if (hBloc == nullptr)
        return;
    const auto* pBloc = static_cast<const uint8_t*>(hBloc);
    const size_t nTaille = LocalSize(hBloc);
    if (nTaille >= sizeof(stEnteteDonneesInit))
    {
        std::memcpy(&m_Entete, pBloc, sizeof m_Entete);
        if (std::memcmp(m_Entete.szMagie, "Vexol", 6) == 0)
        {
            if (m_Entete.nVersion != VERSION)
            {
                m_Entete = {};
                return;
            }
            // Each blob must fit in what the block has left; one that does not, and all after
            // it, stay absent.
            size_t nPosition = sizeof m_Entete;
            for (int n = 0; n < 4; ++n)
            {
                const size_t nBlob = m_Entete.tabTailles[n];
                if (nBlob == 0)
                    continue;
                if (nBlob > nTaille - nPosition)
                    break;
                const uint8_t* pBlob = pBloc + nPosition;
                nPosition += nBlob;
                if (n >= 2)
                {
                    HLOCAL hCopie = hCopieMobile(pBlob, nBlob);
                    m_tabPersistants[n - 2] = {hCopie, hCopie != nullptr};
                    continue;
                }
                void* pCopie = pAlloue(nBlob + 2);
                if (pCopie == nullptr)
                    continue;
                std::memcpy(pCopie, pBlob, nBlob);
                std::memset(static_cast<uint8_t*>(pCopie) + nBlob, 0, 2);
                if (n == 0)
                    m_pTexte = static_cast<char16_t*>(pCopie);
                else
                    m_pTexteAnsi = static_cast<char*>(pCopie);
            }
            return;
        }
    }
    // Anything else is the control's own data, whole.
    m_Entete = {};
    HLOCAL hCopie = hCopieMobile(pBloc, nTaille);
    if (hCopie != nullptr)
    {
        m_Entete.tabTailles[2] = static_cast<uint32_t>(nTaille);
        m_tabPersistants[0] = {hCopie, true};
    }
}
