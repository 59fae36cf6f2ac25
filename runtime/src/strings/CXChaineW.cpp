// Owned UTF-16 strings kept at their exact size: every change of length reallocates the block.
#include "runtime/strings/CXChaineW.h"

#include "runtime/base/Memoire.h"

#include <platform/CodePage.h>
#include <platform/Text.h>

#include <climits>
#include <cstring>

size_t CXChaineW::nLongueur() const
{
    return m_psz != nullptr ? wcslen(m_psz) : 0;
}

char16_t* CXChaineW::Alloue(size_t n)
{
    if (n >= SIZE_MAX / sizeof(char16_t))
    {
        Vide();
        return nullptr;
    }
    const bool bNeuf = m_psz == nullptr;
    auto* p = static_cast<char16_t*>(pRealloueTas(m_psz, (n + 1) * sizeof(char16_t)));
    if (p == nullptr)
    {
        Vide();
        return nullptr;
    }
    // A new block reads as empty, and a shortened one stays terminated.
    if (bNeuf)
        p[0] = 0;
    p[n] = 0;
    m_psz = p;
    return p;
}

void CXChaineW::Adopte(char16_t* pszBuffer)
{
    if (pszBuffer == m_psz)
        return;
    Vide();
    m_psz = pszBuffer;
}

char16_t* CXChaineW::pszAbandonne()
{
    char16_t* p = m_psz;
    m_psz = nullptr;
    return p;
}

void CXChaineW::Vide()
{
    LibereTas(m_psz);
    m_psz = nullptr;
}

bool CXChaineW::Affecte(const char16_t* psz)
{
    if (psz == nullptr)
    {
        Vide();
        return true;
    }
    if (psz == m_psz)
        return true;
    return AffecteN_(psz, wcslen(psz));
}

bool CXChaineW::AffecteN(const char16_t* psz, size_t n)
{
    if (psz == nullptr)
    {
        Vide();
        return true;
    }
    return AffecteN_(psz, wcsnlen(psz, n));
}

bool CXChaineW::AffecteN_(const char16_t* pBuffer, size_t n)
{
    if (pBuffer == nullptr)
    {
        Vide();
        return true;
    }
    const size_t nAncien = nLongueur();
    if (bDansBloc(m_psz, nAncien + 1, pBuffer))
    {
        // A part of the string's own text: it moves to the front, then the block shrinks.
        memmove(m_psz, pBuffer, n * sizeof(char16_t));
        return Alloue(n) != nullptr;
    }
    if ((m_psz == nullptr || nAncien != n) && Alloue(n) == nullptr)
        return false;
    memcpy(m_psz, pBuffer, n * sizeof(char16_t));
    m_psz[n] = 0;
    return true;
}

bool CXChaineW::AffecteMultiOctet(const char* psz, uint32_t nPage)
{
    if (psz == nullptr)
    {
        Vide();
        return true;
    }
    const size_t n = strlen(psz);
    CXChaineW sConverti;
    if (n >= INT_MAX || sConverti.Alloue(n) == nullptr)
    {
        Vide();
        return false;
    }
    const int nEcrits =
        MultiByteToWideChar(nPage, 0, psz, -1, sConverti.m_psz, static_cast<int>(n + 1));
    if (nEcrits <= 0)
    {
        Vide();
        return false;
    }
    // Multi-byte pages give fewer characters than bytes: back to the exact size.
    if (static_cast<size_t>(nEcrits - 1) < n &&
        sConverti.Alloue(static_cast<size_t>(nEcrits - 1)) == nullptr)
    {
        Vide();
        return false;
    }
    Adopte(sConverti.pszAbandonne());
    return true;
}

bool CXChaineW::Ajoute(const char16_t* psz)
{
    return psz == nullptr || AjouteN(psz, wcslen(psz));
}

bool CXChaineW::AjouteN(const char16_t* pBuffer, size_t n)
{
    if (pBuffer == nullptr || n == 0)
        return true;
    if (pBuffer[n - 1] == 0)
        --n;
    if (n == 0)
        return true;
    if (bEstVide())
        return AffecteN_(pBuffer, n);
    const size_t nAncien = nLongueur();
    const bool bInterne = bDansBloc(m_psz, nAncien + 1, pBuffer);
    const size_t nDecalage = bInterne ? static_cast<size_t>(pBuffer - m_psz) : 0;
    if (Alloue(nAncien + n) == nullptr)
        return false;
    const char16_t* pSource = bInterne ? m_psz + nDecalage : pBuffer;
    memmove(m_psz + nAncien, pSource, n * sizeof(char16_t));
    m_psz[nAncien + n] = 0;
    return true;
}

bool CXChaineW::Prefixe(const char16_t* psz)
{
    if (psz == nullptr || psz[0] == 0)
        return true;
    if (bEstVide())
        return Affecte(psz);
    const size_t nAncien = nLongueur();
    if (bDansBloc(m_psz, nAncien + 1, psz))
    {
        const CXChaineW sCopie(psz);
        if (sCopie.bEstVide())
        {
            Vide();
            return false;
        }
        return Prefixe(sCopie.pszGet());
    }
    const size_t n = wcslen(psz);
    if (Alloue(nAncien + n) == nullptr)
        return false;
    memmove(m_psz + n, m_psz, (nAncien + 1) * sizeof(char16_t));
    memcpy(m_psz, psz, n * sizeof(char16_t));
    return true;
}
