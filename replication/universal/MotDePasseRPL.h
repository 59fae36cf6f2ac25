// Passwords as the host's settings file keeps them: the UTF-16 bytes under the library's second
// buffer cipher, keyed by the settings' pass phrase, written as Base64 without padding with CR LF
// after every 80 characters. This hides a password from a glance at the file and no more: anyone
// holding the pass phrase and this description reads it back (docs/settings-passwords.md).
#pragma once

#include <runtime/strings/CXChaineW.h>

#include <cstdint>

// The decoder takes at most this many bytes, so no longer password is written.
constexpr int32_t OCTETS_MOT_DE_PASSE_MAX = 1024;
constexpr int32_t LONGUEUR_MOT_DE_PASSE_MAX = OCTETS_MOT_DE_PASSE_MAX / 2;

// False, text emptied, for a password above the maximum or when the cipher cannot run. An empty
// pass phrase leaves the cipher's own key.
bool bEncodeMotDePasse(const char16_t* pszMotDePasse, const char16_t* pszPhrase, CXChaineW& sCode);
// CR and LF are skipped; any other character outside the alphabet, or a last group of a single
// character, gives false with the text emptied. Bytes past the maximum are not read.
bool bDecodeMotDePasse(const char16_t* pszCode, const char16_t* pszPhrase, CXChaineW& sMotDePasse);
