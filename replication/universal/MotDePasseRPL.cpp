/*
 * Turns a password into the text the settings file stores, and back. The UTF-16 code units are
 * split into byte pairs, low byte first, and enciphered in place by bChiffre under the pass
 * phrase. The result is packed three bytes to four characters of ALPHABET, with no padding and a
 * CR LF after every 20 full groups. Decoding runs the same path backwards and skips the line
 * breaks, so both ends must use the same pass phrase. Plain bytes are held only in fixed stack
 * buffers sized from OCTETS_MOT_DE_PASSE_MAX.
 */
#include "MotDePasseRPL.h"

#include <runtime/buffers/CXCryptageRC5.h>

#include <cstring>

namespace
{
// The rounds the settings passwords are enciphered with.
constexpr int32_t TOURS_MOT_DE_PASSE = 16;
// A line break follows every 20 full groups, that is every 80 characters.
constexpr int32_t GROUPES_PAR_LIGNE = 20;

constexpr char16_t ALPHABET[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of ALPHABET: 'A'..'Z' give 0..25, 'a'..'z' give 26..51 and '0'..'9' give 52..61. The
// value -1 marks a character outside the alphabet, which the decoder rejects.
int32_t nValeur64(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

// Enciphers or deciphers in place under the pass phrase.
bool bChiffre(uint8_t* p, int32_t n, const char16_t* pszPhrase, bool bDechiffre)
{
    // Both directions build the cipher the same way, so encoding and decoding agree whenever the
    // phrase is the same.
    CXCryptageRC5 Cryptage(TOURS_MOT_DE_PASSE);
    // An empty phrase leaves the object's own key, as the cipher's re-keying does.
    Cryptage.ReCle(pszPhrase != nullptr ? pszPhrase : u"");
    return bDechiffre ? Cryptage.Dechiffre(p, n, nullptr) : Cryptage.Chiffre(p, n, nullptr);
}
} // namespace

bool bEncodeMotDePasse(const char16_t* pszMotDePasse, const char16_t* pszPhrase, CXChaineW& sCode)
{
    sCode.Vide();
    size_t nCaracteres = 0;
    // Counting stops as soon as the count passes the maximum. A null password counts as empty and
    // encodes to empty text.
    while (pszMotDePasse != nullptr && pszMotDePasse[nCaracteres] != 0)
    {
        if (++nCaracteres > static_cast<size_t>(LONGUEUR_MOT_DE_PASSE_MAX))
            return false;
    }
    uint8_t tabOctets[OCTETS_MOT_DE_PASSE_MAX];
    // Two bytes per character, low byte first: u'A' (0x0041) gives 0x41, then 0x00.
    const int32_t n = static_cast<int32_t>(2 * nCaracteres);
    for (size_t i = 0; i < nCaracteres; ++i)
    {
        tabOctets[2 * i] = static_cast<uint8_t>(pszMotDePasse[i] & 0xFF);
        tabOctets[2 * i + 1] = static_cast<uint8_t>(pszMotDePasse[i] >> 8);
    }
    // An empty password skips the cipher and yields an empty code.
    if (n > 0 && !bChiffre(tabOctets, n, pszPhrase, false))
        return false;

    // 4 characters per 3 bytes, CR LF per 20 groups, and the terminator.
    char16_t szCode[(OCTETS_MOT_DE_PASSE_MAX / 3 + 1) * 4 +
                    2 * (OCTETS_MOT_DE_PASSE_MAX / 3 / GROUPES_PAR_LIGNE + 1) + 1];
    size_t nCode = 0;
    int32_t nGroupes = 0;
    // Each group of up to three bytes becomes nReste + 1 characters: 3 bytes give 4, 2 give 3 and
    // 1 gives 2. For 1024 bytes that is 341 full groups plus one byte, which makes 1366 characters
    // and 17 line breaks.
    for (int32_t i = 0; i < n; i += 3)
    {
        const int32_t nReste = n - i < 3 ? n - i : 3;
        const uint32_t nMot = (uint32_t{tabOctets[i]} << 16) |
                              (nReste > 1 ? uint32_t{tabOctets[i + 1]} << 8 : 0) |
                              (nReste > 2 ? uint32_t{tabOctets[i + 2]} : 0);
        for (int32_t j = 0; j <= nReste; ++j)
            szCode[nCode++] = ALPHABET[(nMot >> (18 - 6 * j)) & 63];
        if (nReste == 3 && ++nGroupes == GROUPES_PAR_LIGNE)
        {
            szCode[nCode++] = u'\r';
            szCode[nCode++] = u'\n';
            nGroupes = 0;
        }
    }
    szCode[nCode] = 0;
    std::memset(tabOctets, 0, sizeof(tabOctets));
    sCode.Affecte(szCode);
    return true;
}

bool bDecodeMotDePasse(const char16_t* pszCode, const char16_t* pszPhrase, CXChaineW& sMotDePasse)
{
    sMotDePasse.Vide();
    uint8_t tabOctets[OCTETS_MOT_DE_PASSE_MAX];
    int32_t n = 0;
    uint32_t nMot = 0;
    int32_t nSextets = 0;
    // A null code reads as empty text and decodes to an empty password.
    for (const char16_t* p = pszCode != nullptr ? pszCode : u""; *p != 0; ++p)
    {
        if (*p == u'\r' || *p == u'\n')
            continue;
        const int32_t nValeur = nValeur64(*p);
        if (nValeur < 0)
            return false;
        // Sextets accumulate in nMot, and every fourth one releases three bytes, high byte first.
        nMot = (nMot << 6) | static_cast<uint32_t>(nValeur);
        if (++nSextets == 4)
        {
            for (int32_t j = 0; j < 3 && n < OCTETS_MOT_DE_PASSE_MAX; ++j)
                tabOctets[n++] = static_cast<uint8_t>(nMot >> (16 - 8 * j));
            nMot = 0;
            nSextets = 0;
        }
        // Input stops once the buffer is full, so a longer code decodes only its first 1024 bytes.
        if (n == OCTETS_MOT_DE_PASSE_MAX)
            break;
    }
    // A single leftover character holds only 6 bits, less than a byte. Two leftover characters
    // hold 12 bits and give one byte shifted by 4; three hold 18 bits and give bytes shifted by 10
    // and by 2.
    if (nSextets == 1)
        return false;
    // A last group of two or three characters holds one or two bytes.
    for (int32_t j = 0; j < nSextets - 1 && n < OCTETS_MOT_DE_PASSE_MAX; ++j)
        tabOctets[n++] = static_cast<uint8_t>(nMot >> (6 * nSextets - 8 * (j + 1)));
    if (n > 0 && !bChiffre(tabOctets, n, pszPhrase, true))
        return false;
    // An odd last byte is dropped. Pairs are rebuilt low byte first, as the encoder wrote them.
    const int32_t nCaracteres = n / 2;
    char16_t szMotDePasse[LONGUEUR_MOT_DE_PASSE_MAX + 1];
    for (int32_t i = 0; i < nCaracteres; ++i)
        szMotDePasse[i] = static_cast<char16_t>(tabOctets[2 * i] | (tabOctets[2 * i + 1] << 8));
    szMotDePasse[nCaracteres] = 0;
    sMotDePasse.Affecte(szMotDePasse);
    std::memset(tabOctets, 0, sizeof(tabOctets));
    std::memset(szMotDePasse, 0, sizeof(szMotDePasse));
    return true;
}
