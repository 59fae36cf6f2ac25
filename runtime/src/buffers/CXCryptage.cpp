// The byte-chaining cipher: each byte is mixed with its neighbour, the byte at the mirrored
// position and the key, from both ends towards the middle; deciphering undoes the steps in the
// reverse order.
#include "runtime/buffers/CXCryptage.h"

#include "runtime/buffers/ConstantesCryptage.h"
#include "runtime/buffers/PetitBoutiste.h"

#include "runtime/text/ConversionCodePage.h"

#include <platform/CodePage.h>

#include <algorithm>
#include <cstring>

// Sums the data as 32-bit words through nLitEntierLE, then adds any remaining 1 to 3 bytes one at
// a time. The high half of the sum is folded once into the low half before truncating. For
// example, a sum of 0x00012345 becomes 0x00012346, which answers 0x2346.
uint16_t nSomme16(const uint8_t* p, int32_t n)
{
    uint32_t nSomme = 0;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        nSomme += nLitEntierLE(p + i);
    for (; i < n; ++i)
        nSomme += p[i];
    return static_cast<uint16_t>(nSomme + (nSomme >> 16));
}

// Apart from the one-byte case, B[0] is first mixed with the last byte, then i walks forward while
// j mirrors it. Each step leans on B[i-1], which is already enciphered. Past the middle, j falls
// below i, so every byte is changed twice. The key index p runs 0 to 15 and wraps, and each step
// pairs K[15-p] with K[p]. For an odd n, the middle byte (where j == i) is mixed with itself and
// CRYPTAGE_AJOUT_MILIEU instead.
void CXCryptage::ChiffreAvec(uint8_t* B, int32_t n, const uint8_t* K)
{
    if (n <= 0)
        return;
    if (n == 1)
    {
        B[0] = static_cast<uint8_t>((B[0] + CRYPTAGE_AJOUT_UNIQUE) ^
                                    static_cast<uint8_t>(nSomme16(K, TAILLE_CLE_CRYPTAGE)));
        return;
    }
    B[0] = static_cast<uint8_t>((B[n - 1] + B[0]) ^ K[15]);
    int p = 0;
    for (int32_t i = 1; i < n; ++i)
    {
        const int32_t j = n - 1 - i;
        if (j != i)
        {
            B[i] = static_cast<uint8_t>((B[i - 1] + B[j] + B[i]) ^ K[15 - p]);
            B[j] = static_cast<uint8_t>((B[j] + B[i]) ^ K[p]);
        }
        else
        {
            B[i] = static_cast<uint8_t>((B[i - 1] + B[i]) ^ K[15 - p]);
            B[i] = static_cast<uint8_t>((B[i] + CRYPTAGE_AJOUT_MILIEU) ^ K[p]);
        }
        p = (p + 1) % 16;
    }
}

// Steps run from i = n-1 down to 1, with p = (i-1) % 16, which is the p the encoder had at that i.
// Within a step, B[j] is undone before B[i] because the encoder wrote it after B[i]. B[0] is
// restored last, once B[n-1] again holds the plain value that the first encoding step used.
void CXCryptage::DechiffreAvec(uint8_t* B, int32_t n, const uint8_t* K)
{
    if (n <= 0)
        return;
    if (n == 1)
    {
        B[0] =
            static_cast<uint8_t>((B[0] ^ static_cast<uint8_t>(nSomme16(K, TAILLE_CLE_CRYPTAGE))) -
                                 CRYPTAGE_AJOUT_UNIQUE);
        return;
    }
    for (int32_t i = n - 1; i >= 1; --i)
    {
        const int p = (i - 1) % 16;
        const int32_t j = n - 1 - i;
        if (j != i)
        {
            B[j] = static_cast<uint8_t>((B[j] ^ K[p]) - B[i]);
            B[i] = static_cast<uint8_t>((B[i] ^ K[15 - p]) - B[i - 1] - B[j]);
        }
        else
        {
            B[i] = static_cast<uint8_t>((B[i] ^ K[p]) - CRYPTAGE_AJOUT_MILIEU);
            B[i] = static_cast<uint8_t>((B[i] ^ K[15 - p]) - B[i - 1]);
        }
    }
    B[0] = static_cast<uint8_t>((B[0] ^ K[15]) - B[n - 1]);
}

void CXCryptage::Detruit(uint32_t nDrapeaux)
{
    this->CXCryptage::~CXCryptage();
    if ((nDrapeaux & 1) != 0)
        operator delete(this);
}

void CXCryptage::SetCle(const uint8_t* pCle)
{
    std::memcpy(m_abCle, pCle, TAILLE_CLE_CRYPTAGE);
}

// Takes at most the key size from p and pads the rest of the key with zeros. A negative or zero n
// leaves an all-zero key.
void CXCryptage::SetCleOctets(const uint8_t* p, int32_t n)
{
    const int32_t nPris = std::clamp(n, 0, TAILLE_CLE_CRYPTAGE);
    std::memset(m_abCle, 0, TAILLE_CLE_CRYPTAGE);
    if (nPris > 0)
        std::memcpy(m_abCle, p, static_cast<size_t>(nPris));
}

// The phrase is converted to code page 1252 before deriving the key. A null or empty phrase, or a
// failed conversion, answers 0 and leaves pPlace untouched.
int32_t CXCryptage::SetClePhraseW(uint8_t* pPlace, const char16_t* pszPhrase)
{
    if (pszPhrase == nullptr || pszPhrase[0] == 0)
        return 0;
    char* pszTexte = nullptr;
    int32_t nLongueur = 0;
    if (!bUnicodeVersMultiOctet(pszPhrase, -1, &pszTexte, &nLongueur, CP_1252))
        return 0;
    const int32_t nResultat = CleDepuisTexte(pPlace, pszTexte);
    LibereMemoire(pszTexte);
    return nResultat;
}

int32_t CXCryptage::ReCle(const char16_t* pszPhrase)
{
    return SetClePhraseW(m_abCle, pszPhrase);
}

// Always answers true. A given key serves this call only; the stored key is kept.
bool CXCryptage::Chiffre(uint8_t* p, int32_t n, const uint8_t* pCle)
{
    ChiffreAvec(p, n, pCle != nullptr ? pCle : m_abCle);
    return true;
}

bool CXCryptage::Dechiffre(uint8_t* p, int32_t n, const uint8_t* pCle)
{
    DechiffreAvec(p, n, pCle != nullptr ? pCle : m_abCle);
    return true;
}

// pPlace first receives the template key, so an empty phrase answers 0 with the template in place.
// T[0] is reduced as a signed byte, so a byte from 0x80 up keeps a negative remainder that wraps
// back to a large unsigned byte. Each byte is then XORed with the previous result before T is
// enciphered under the internal key. The final mix runs max(L, 16) rounds. A short phrase repeats:
// with L = 3, T is read at indices 0, 1, 2, 0, and so on. The value a grows by m each round: 0,
// 16, 32, and so on.
int32_t CXCryptage::CleDepuisTexte(uint8_t* pPlace, const char* pszPhrase)
{
    std::memcpy(pPlace, CRYPTAGE_MODELE_CLE, TAILLE_CLE_CRYPTAGE);
    const size_t nLongueur = pszPhrase != nullptr ? std::strlen(pszPhrase) : 0;
    if (nLongueur == 0 || nLongueur > INT32_MAX)
        return 0;
    const auto L = static_cast<int32_t>(nLongueur);
    auto* T = static_cast<uint8_t*>(pAlloue(nLongueur));
    if (T == nullptr)
        return 0;
    std::memcpy(T, pszPhrase, nLongueur);
    T[0] = static_cast<uint8_t>(static_cast<int8_t>(T[0]) % CRYPTAGE_MODULE);
    for (int32_t i = 1; i < L; ++i)
        T[i] = static_cast<uint8_t>(T[i] ^ T[i - 1]);
    ChiffreAvec(T, L, CRYPTAGE_CLE_INTERNE);
    const int32_t m = std::max(L, TAILLE_CLE_CRYPTAGE);
    uint8_t a = 0;
    for (int32_t i = 0; i < m; ++i)
    {
        pPlace[i % 16] = static_cast<uint8_t>((T[i % L] + pPlace[(i + 1) % 16]) ^ a);
        a = static_cast<uint8_t>(a + m);
    }
    LibereMemoire(T);
    return 1;
}
