// Bounded little-endian reads at a memory buffer's cursor: false, with nothing read, when the
// buffer holds fewer bytes than the value.
#pragma once

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/buffers/PetitBoutiste.h>

#include <cstdint>

inline bool bLitEntier32(CXTamponMemoire& Tampon, int32_t& n)
{
    uint8_t tab[4];
    if (!Tampon.bLitOctetsExact(tab, sizeof(tab)))
        return false;
    n = static_cast<int32_t>(nLitEntierLE(tab));
    return true;
}

inline bool bLitEntier64(CXTamponMemoire& Tampon, int64_t& n)
{
    uint8_t tab[8];
    if (!Tampon.bLitOctetsExact(tab, sizeof(tab)))
        return false;
    n = static_cast<int64_t>(uint64_t{nLitEntierLE(tab)} | uint64_t{nLitEntierLE(tab + 4)} << 32);
    return true;
}

// A length-prefixed block whose length counts its own word: where it ends, or -1 when the
// length is shorter than its word or runs past the buffer's data.
inline int32_t nLitFinBloc(CXTamponMemoire& Tampon)
{
    const int32_t nDebut = Tampon.nGetCurseur();
    int32_t nLongueur = 0;
    if (!bLitEntier32(Tampon, nLongueur) || nLongueur < 4 ||
        nLongueur > Tampon.nGetTailleBrute() - nDebut)
        return -1;
    return nDebut + nLongueur;
}

inline bool bEcritEntier64(CXTamponMemoire& Tampon, int64_t n)
{
    const auto u = static_cast<uint64_t>(n);
    return Tampon.EcritEntier(static_cast<int32_t>(u & 0xffffffffu)) &&
           Tampon.EcritEntier(static_cast<int32_t>(u >> 32));
}
