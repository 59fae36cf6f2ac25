// Helpers shared by the stand-in's own sources; nothing here is exported.
#pragma once

#include "platform/Error.h"
#include "platform/Testing.h"
#include "platform/Text.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct link_map;

// A call that fails sets the thread's last error and answers its failure value.
template <typename T> T Echec(DWORD nErreur, T valeur)
{
    SetLastError(nErreur);
    return valeur;
}

// How many kinds a test has armed. While none is, the calls that can fail read only this, inline:
// some of them (heap growth) are hot paths.
[[gnu::visibility("hidden")]] extern std::atomic<int> gnPannesArmees;
// PlatformPanne once some kind is armed.
bool PlatformPanneArmee(ePanne nGenre);

// Whether this call of the kind must fail, as a test armed it; when so the kind's last error is
// set already.
inline bool PlatformPanne(ePanne nGenre)
{
    return gnPannesArmees.load(std::memory_order_relaxed) != 0 && PlatformPanneArmee(nGenre);
}

// '*' any run of characters, '?' one character; case ignored unless bCasse.
bool PlatformCorrespondMotif(std::u16string_view sMotif, std::u16string_view sNom, bool bCasse);

// Device paths are written with '\', native ones with '/': both separate components.
inline bool PlatformEstSeparateur(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// The loaded object behind a module handle, taken from the loader's own mapping rather than
// found again from the module's file; a null handle is the program. Null for a handle that names
// no loaded module.
const link_map* PlatformCarteModule(HMODULE hModule);
// The native path of a loaded module's file (null: the program); empty for an unknown handle.
std::string PlatformFichierModule(HMODULE hModule);
// The native path a module name designates, as LoadLibraryW resolves it (a ".dll" is the ".so"
// of that name); the file may not exist.
std::string PlatformCheminModule(const std::u16string& sNom);
// The resource file beside a module's native path ("X.so" -> "X.res", the name matched ignoring
// case; a set-aside "X.so.~old" -> "X.res.~old"); empty when there is none. *pbEnAttente (when
// given) tells whether it is the file an installation's check in this thread staged there.
std::string PlatformFichierRessourcesDe(const std::string& sModule, bool* pbEnAttente = nullptr);
// While an installation's check runs in this thread, the staged file of a place it writes (a
// native path); else empty.
std::string PlatformFichierEnAttente(const std::string& sNatif);
// Whether an installation's check runs in this thread.
bool PlatformVerificationEnCours();

// The character of an 8-bit byte in the device's ANSI code page (1252).
char16_t PlatformCaractere1252(unsigned char c);
// The 1252 byte of c, or -1 when the page has none.
int PlatformOctet1252(char16_t c);

// The entry of folder sDossier whose name equals sNom ignoring case (exact spelling preferred);
// empty when there is none.
std::string PlatformTrouveDansDossier(const std::string& sDossier, std::u16string_view sNom);

// Names compare case-insensitively on the device: one folded form serves every comparison.
inline std::u16string PlatformPlie(std::u16string_view sTexte)
{
    std::u16string sPlie(sTexte);
    for (char16_t& c : sPlie)
    {
        c = towlower16(c);
    }
    return sPlie;
}

// One code point from UTF-8, strictly: overlong forms, encoded surrogates, values past U+10FFFF
// and cut sequences are refused (answer 0); else the bytes used.
inline size_t PlatformDecodeUtf8(const unsigned char* p, size_t nReste, char32_t& c)
{
    if (nReste == 0)
    {
        return 0;
    }
    const unsigned char b = p[0];
    if (b < 0x80)
    {
        c = b;
        return 1;
    }
    size_t nLongueur;
    unsigned char nMin = 0x80;
    unsigned char nMax = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
    {
        nLongueur = 2;
        c = b & 0x1F;
    }
    else if (b >= 0xE0 && b <= 0xEF)
    {
        nLongueur = 3;
        c = b & 0x0F;
        if (b == 0xE0)
        {
            nMin = 0xA0;
        }
        else if (b == 0xED)
        {
            nMax = 0x9F;
        }
    }
    else if (b >= 0xF0 && b <= 0xF4)
    {
        nLongueur = 4;
        c = b & 0x07;
        if (b == 0xF0)
        {
            nMin = 0x90;
        }
        else if (b == 0xF4)
        {
            nMax = 0x8F;
        }
    }
    else
    {
        return 0;
    }
    if (nReste < nLongueur || p[1] < nMin || p[1] > nMax)
    {
        return 0;
    }
    for (size_t i = 1; i < nLongueur; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
        {
            return 0;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    return nLongueur;
}

// One code point from UTF-16; 0 for a lone surrogate, else the units used.
inline size_t PlatformDecodeUtf16(const char16_t* p, size_t nReste, char32_t& c)
{
    if (nReste == 0)
    {
        return 0;
    }
    const char16_t u = p[0];
    if (u < 0xD800 || u > 0xDFFF)
    {
        c = u;
        return 1;
    }
    if (u > 0xDBFF || nReste < 2 || p[1] < 0xDC00 || p[1] > 0xDFFF)
    {
        return 0;
    }
    c = 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) | (p[1] - 0xDC00));
    return 2;
}

// Writes c as UTF-8 into ac (room for 4); answers the bytes.
inline size_t PlatformEncodeUtf8(char32_t c, char* ac)
{
    if (c < 0x80)
    {
        ac[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800)
    {
        ac[0] = static_cast<char>(0xC0 | (c >> 6));
        ac[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000)
    {
        ac[0] = static_cast<char>(0xE0 | (c >> 12));
        ac[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        ac[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    ac[0] = static_cast<char>(0xF0 | (c >> 18));
    ac[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    ac[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    ac[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// Writes c as UTF-16 into ac (room for 2); answers the units.
inline size_t PlatformEncodeUtf16(char32_t c, char16_t* ac)
{
    if (c < 0x10000)
    {
        ac[0] = static_cast<char16_t>(c);
        return 1;
    }
    ac[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    ac[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    return 2;
}

// UTF-8 to UTF-16 and back. With pDest null they only count; else they write into a destination
// already known to be large enough. Answers the units written. Invalid input (see the decoders)
// answers -1, or with bRemplace each unusable unit becomes U+FFFD and the conversion goes on.
long long PlatformUtf8VersUtf16(const unsigned char* p, size_t n, char16_t* pDest, bool bRemplace);
long long PlatformUtf16VersUtf8(const char16_t* p, size_t n, char* pDest, bool bRemplace);

// Folder of the stand-in's own state below the device root ("<root>/.platform/<name>"): the
// registry, named kernel objects, the table of top-level windows. Created when missing; empty
// when it cannot be.
std::string PlatformDossierEtat(const char* pszNom);
// A name from outside as one file name: letters, digits, '_' and '-' stay, every other UTF-8
// byte becomes "%XX", so no name can hold a separator or be "." or "..".
std::string PlatformNomFichierSur(std::u16string_view sNom);
// Whether process nPid is still running (another user's process counts as running).
bool PlatformProcessusVivant(uint32_t nPid);

// The device's command-line rule undone: spaces and tabs separate, double quotes group, \" is a
// quote inside them.
std::vector<std::string> PlatformArgumentsLigne(std::u16string_view sLigne);
// The variable CreateProcessW hands a started program its command line in, as given.
constexpr char VARIABLE_LIGNE_COMMANDE[] = "QZ_COMMAND_LINE";
