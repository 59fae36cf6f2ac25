// Wide texts that may sit at odd addresses (texts handed in from outside): read and written byte
// by byte, since the device's processor faults on unaligned 16-bit access.
#pragma once

#include <cstdint>

int32_t nLongueurTexteNonAligne(const void* psz);
// Copies up to the source's terminator or n characters, then zeros up to n characters; no
// terminator beyond n.
void CopieTexteNonAligne(void* pszSortie, const void* pszSource, int32_t n);
// Copies the text and its terminator.
void CopieTexteQuelconque(void* pszSortie, const void* pszSource);
// n characters (-1: up to and including the terminator) into a buffer of nCapacite units:
// answers the units copied, or with nCapacite 0 the units needed.
int32_t nCopieTexteCapacite(void* pszSortie, int32_t nCapacite, const void* pszSource, int32_t n);

// MultiByteToWideChar / WideCharToMultiByte for a wide buffer at any address: an odd one goes
// through an aligned copy (on the stack up to 256 bytes).
int32_t nMultiOctetVersTexteNonAligne(uint32_t nCodePage, uint32_t nOptions, const char* psz,
                                      int32_t nOctets, void* pszSortie, int32_t nCapacite);
int32_t nTexteNonAligneVersMultiOctet(uint32_t nCodePage, const void* psz, int32_t nCaracteres,
                                      char* pszSortie, int32_t nCapacite);
