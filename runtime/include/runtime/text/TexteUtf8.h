// UTF-8 characters and 8-bit texts between UTF-8 and the host character set's code page.
#pragma once

#include <cstdint>

// Bytes of the UTF-8 character at p: the lead byte gives the expected length (up to 6) and the
// count stops at the first byte that is no continuation byte. 0 at the terminator.
int32_t nLongueurCaractereUtf8(const char* p);

// Converts a NUL-terminated 8-bit text between UTF-8 and the host code page into a buffer of
// nCapacite bytes: bytes below 0x80 are copied, runs of others converted; the rest of the
// buffer is zero-filled and the text is always terminated. Answers the bytes written.
int32_t nUtf8VersAnsiHote(char* pszSortie, int32_t nCapacite, const char* pszSource);
int32_t nAnsiHoteVersUtf8(char* pszSortie, int32_t nCapacite, const char* pszSource);
// New wide text of an 8-bit text in the host code page; null for null or when the heap refuses.
char16_t* pAnsiHoteVersTexte(const char* psz);
