// 8-bit texts in a code page to and from new UTF-16 texts, most of them in the code page of the
// host character set. New texts come from the process heap (LibereChaine); on failure an output
// text is null and its length 0.
#pragma once

#include <cstdint>

// Options of MultiByteToWideChar.
constexpr uint32_t MB_OPTION_PRECOMPOSE = 1;
constexpr uint32_t MB_OPTION_REFUSE_INVALIDES = 8;

// nLongueur -1: up to the terminator, which is then converted and counted. The new text always
// ends with a terminator; *pnLongueurSortie is the count the platform converted.
bool bMultiOctetVersUnicode(const char* psz, int32_t nLongueur, uint32_t nCodePage,
                            char16_t** ppszSortie, int32_t* pnLongueurSortie, uint32_t nOptions);
bool bUnicodeVersMultiOctet(const char16_t* psz, int32_t nLongueur, char** ppszSortie,
                            int32_t* pnLongueurSortie, uint32_t nCodePage);
// With the precomposed option, except for UTF-8 which has none.
bool bMultiOctetVersUnicodeCP(const char* psz, int32_t nLongueur, uint32_t nCodePage,
                              char16_t** ppszSortie, int32_t* pnLongueurSortie, uint32_t nOptions);
// Through UTF-16 (invalid characters refused); equal code pages copy the bytes (terminated).
bool bConvertitCodePage(const char* psz, int32_t nLongueur, uint32_t nCodePageSource,
                        char** ppszSortie, int32_t* pnLongueurSortie, uint32_t nCodePageCible);

// The whole text in code page 1252, precomposed, invalid characters refused.
bool bAnsiVersUnicode1252(char16_t** ppszSortie, const char* psz);
// In the host code page; a null text gives a null result and true.
bool bAnsiHoteVersUnicode(char16_t** ppszSortie, const char* psz, uint32_t nOptions,
                          int32_t nLongueur);
bool bUnicodeVersAnsiHote(char** ppszSortie, const char16_t* psz, int32_t nLongueur);
// One 8-bit character of the host code page; the byte read as U+0000-U+00FF when the page has
// no character for it alone (a lead byte).
char16_t nCaractereUnicodeHote(char c, uint32_t nOptions);
