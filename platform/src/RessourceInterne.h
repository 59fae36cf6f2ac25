// Reading resource bytes for the loaders: little-endian and bounds-checked, never through a cast.
#pragma once

#include "platform/Resource.h"
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>

// A cursor over bytes whose every read checks what is left; a failed read moves nothing.
class CXLecteurOctets
{
public:
    CXLecteurOctets(const uint8_t* pOctets, size_t nTaille) : m_pOctets(pOctets), m_nTaille(nTaille)
    {
    }

    size_t nTaille() const { return m_nTaille; }
    size_t nPosition() const { return m_nPosition; }
    size_t nReste() const { return m_nTaille - m_nPosition; }
    const uint8_t* pOctets() const { return m_pOctets; }

    bool bVa(size_t nPosition)
    {
        if (nPosition > m_nTaille)
        {
            return false;
        }
        m_nPosition = nPosition;
        return true;
    }
    bool bSaute(size_t n) { return n <= nReste() && bVa(m_nPosition + n); }

    bool bLit8(uint8_t& n)
    {
        if (nReste() < 1)
        {
            return false;
        }
        n = m_pOctets[m_nPosition++];
        return true;
    }
    bool bLit16(uint16_t& n)
    {
        if (nReste() < 2)
        {
            return false;
        }
        n = static_cast<uint16_t>(m_pOctets[m_nPosition] | m_pOctets[m_nPosition + 1] << 8);
        m_nPosition += 2;
        return true;
    }
    bool bLit32(uint32_t& n)
    {
        if (nReste() < 4)
        {
            return false;
        }
        n = 0;
        for (size_t i = 0; i < 4; ++i)
        {
            n |= static_cast<uint32_t>(m_pOctets[m_nPosition + i]) << (8 * i);
        }
        m_nPosition += 4;
        return true;
    }
    bool bLitSigne32(int32_t& n)
    {
        uint32_t nBrut;
        if (!bLit32(nBrut))
        {
            return false;
        }
        n = static_cast<int32_t>(nBrut);
        return true;
    }

private:
    const uint8_t* m_pOctets;
    size_t m_nTaille;
    size_t m_nPosition = 0;
};

// Types and names of resources: an id matches only the same id, a text the same text ignoring
// case.
inline bool PlatformMemeNomRessource(LPCWSTR pszRessource, LPCWSTR pszCherche)
{
    if (IS_INTRESOURCE(pszRessource) || IS_INTRESOURCE(pszCherche))
    {
        return pszRessource == pszCherche;
    }
    return _wcsicmp(pszRessource, pszCherche) == 0;
}

// The bytes of a module's resource; false with the last error set when there is none.
bool PlatformOctetsRessource(HMODULE hModule, LPCWSTR pszNom, LPCWSTR pszType,
                             const uint8_t*& pOctets, size_t& nTaille);
