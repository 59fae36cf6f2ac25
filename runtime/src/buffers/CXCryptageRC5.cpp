// RC5 with 32-bit words in chained blocks, the bytes past the last whole block enciphered by the
// same rounds on 4-bit words, each chained to the byte before it. The pass-phrase digest runs
// the 80-step compression of the SHA-1 family with an unrotated message expansion and working
// words carried from block to block.
#include "runtime/buffers/CXCryptageRC5.h"

#include "runtime/buffers/PetitBoutiste.h"

#include <bit>
#include <cstring>

namespace
{
// The usual RC5 magic constants for 32-bit words, used to seed the subkey table.
constexpr uint32_t P32 = 0xB7E15163;
constexpr uint32_t Q32 = 0x9E3779B9;

// Rotates a 4-bit value, with the shift taken modulo 4. For example, 1001 rotated left by 1 gives
// 0011. A shift of 0 answers n unchanged, because n >> 4 is 0.
uint8_t nRotationGauche4(uint32_t n, uint32_t nDecalage)
{
    n &= 15;
    nDecalage &= 3;
    return static_cast<uint8_t>(((n << nDecalage) | (n >> (4 - nDecalage))) & 15);
}

// The inverse of nRotationGauche4: 0011 rotated right by 1 gives back 1001.
uint8_t nRotationDroite4(uint32_t n, uint32_t nDecalage)
{
    n &= 15;
    nDecalage &= 3;
    return static_cast<uint8_t>(((n >> nDecalage) | (n << (4 - nDecalage))) & 15);
}

// The 64-byte blocks of the digest's input area: the text, the byte 1, zeros, and the text's
// length in the area's last four bytes (written last, so it wins where they overlap).
void BlocCondense(const uint8_t* pTexte, uint32_t L, uint32_t nBloc, uint32_t nBlocs,
                  uint8_t* pBloc)
{
    // Blocks are built one at a time on demand, so the padded input is never held whole. For L =
    // 10 there is one block: bytes 0 to 9 hold the text, byte 10 is 1, and bytes 60 to 63 hold 10.
    const uint32_t nDebut = nBloc * 64;
    for (uint32_t i = 0; i < 64; ++i)
    {
        const uint32_t k = nDebut + i;
        pBloc[i] = k < L ? pTexte[k] : (k == L ? 1 : 0);
    }
    if (nBloc + 1 == nBlocs)
        EcritEntierLE(pBloc + 60, L);
}

// W is both input and output. The five words left after 80 steps start the next block, with no
// feed-forward here; the caller adds them into its own totals.
void Compression(uint32_t W[5], const uint8_t* pBloc)
{
    uint32_t m[80];
    for (int t = 0; t < 16; ++t)
        m[t] = nLitEntierLE(pBloc + 4 * t);
    for (int t = 16; t < 80; ++t)
        m[t] = m[t - 3] ^ m[t - 8] ^ m[t - 14] ^ m[t - 16];
    uint32_t a = W[0], b = W[1], c = W[2], d = W[3], e = W[4];
    for (int t = 0; t < 80; ++t)
    {
        uint32_t f;
        uint32_t k;
        if (t < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        }
        else if (t < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        }
        else if (t < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t nTemp = std::rotl(a, 5) + f + e + k + m[t];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = nTemp;
    }
    W[0] = a;
    W[1] = b;
    W[2] = c;
    W[3] = d;
    W[4] = e;
}
} // namespace

// The round count is clamped to 0..255, and it also sizes the subkey table. With 0 rounds, only
// the additions of S[0] and S[1] remain.
CXCryptageRC5::CXCryptageRC5(int32_t nTours)
    : m_nTours(nTours < 0 ? 0 : (nTours > 255 ? 255 : nTours))
{
}

CXCryptageRC5::~CXCryptageRC5()
{
    LibereMemoire(m_pSousCles);
}

void CXCryptageRC5::Detruit(uint32_t nDrapeaux)
{
    this->CXCryptageRC5::~CXCryptageRC5();
    if ((nDrapeaux & 1) != 0)
        operator delete(this);
}

// The table of 2r+2 words is allocated once and reused for every later key. Its size cannot go
// stale, because the round count is fixed at construction. The key is read as four little-endian
// words. The mixing runs 3t steps, which covers the larger of the table and the key, since t is
// always at least 2. The method answers false only when allocation fails.
bool CXCryptageRC5::bEtendCle()
{
    const uint32_t t = 2 * static_cast<uint32_t>(m_nTours) + 2;
    if (m_pSousCles == nullptr)
        m_pSousCles = static_cast<uint32_t*>(pAlloue(t * sizeof(uint32_t)));
    if (m_pSousCles == nullptr)
        return false;
    uint32_t* S = m_pSousCles;
    uint32_t L[4];
    for (int i = 0; i < 4; ++i)
        L[i] = nLitEntierLE(m_abCle + 4 * i);
    S[0] = P32;
    for (uint32_t i = 1; i < t; ++i)
        S[i] = S[i - 1] + Q32;
    uint32_t A = 0;
    uint32_t B = 0;
    uint32_t i = 0;
    uint32_t j = 0;
    for (uint32_t k = 0; k < 3 * t; ++k)
    {
        A = S[i] = std::rotl(S[i] + A + B, 3);
        B = L[j] = std::rotl(L[j] + A + B, static_cast<int>((A + B) & 31));
        i = (i + 1) % t;
        j = (j + 1) % 4;
    }
    return true;
}

// A failed expansion is not reported here; the cipher calls retry it before use.
void CXCryptageRC5::SetCle(const uint8_t* pCle)
{
    CXCryptage::SetCle(pCle);
    bEtendCle();
}

void CXCryptageRC5::SetCleOctets(const uint8_t* p, int32_t n)
{
    CXCryptage::SetCleOctets(p, n);
    bEtendCle();
}

// The key is derived into a local buffer, so a refused phrase keeps the current key and subkeys.
int32_t CXCryptageRC5::ReCle(const char16_t* pszPhrase)
{
    uint8_t abCle[TAILLE_CLE_CRYPTAGE];
    const int32_t nResultat = SetClePhraseW(abCle, pszPhrase);
    if (nResultat != 0)
        SetCle(abCle);
    return nResultat;
}

// Rotations depend on the data, using the low 5 bits of the other word. Each round updates A, then
// B, from the value just computed.
bool CXCryptageRC5::ChiffreBloc(uint32_t& A, uint32_t& B)
{
    if (m_pSousCles == nullptr && !bEtendCle())
        return false;
    const uint32_t* S = m_pSousCles;
    A += S[0];
    B += S[1];
    for (int32_t i = 1; i <= m_nTours; ++i)
    {
        A = std::rotl(A ^ B, static_cast<int>(B & 31)) + S[2 * i];
        B = std::rotl(B ^ A, static_cast<int>(A & 31)) + S[2 * i + 1];
    }
    return true;
}

// Rounds run from last to first, and B is undone before A because the encoder computed A first.
// The initial additions are removed last.
bool CXCryptageRC5::DechiffreBloc(uint32_t& A, uint32_t& B)
{
    if (m_pSousCles == nullptr && !bEtendCle())
        return false;
    const uint32_t* S = m_pSousCles;
    for (int32_t i = m_nTours; i >= 1; --i)
    {
        B = std::rotr(B - S[2 * i + 1], static_cast<int>(A & 31)) ^ A;
        A = std::rotr(A - S[2 * i], static_cast<int>(B & 31)) ^ B;
    }
    B -= S[1];
    A -= S[0];
    return true;
}

// A non-null key replaces the stored key and its subkeys for all later calls, not just this one.
const uint32_t* CXCryptageRC5::pSousClesPour(const uint8_t* pCle)
{
    if (pCle != nullptr)
        SetCle(pCle);
    if (m_pSousCles == nullptr && !bEtendCle())
        return nullptr;
    return m_pSousCles;
}

// Whole 8-byte blocks are chained with a zero start: bytes 0 to 3 become B and bytes 4 to 7 become
// A, each XORed with the previous ciphertext block. ChiffreBloc cannot fail here, because S
// already exists.
bool CXCryptageRC5::Chiffre(uint8_t* p, int32_t n, const uint8_t* pCle)
{
    const uint32_t* S = pSousClesPour(pCle);
    if (S == nullptr)
        return false;
    uint32_t nPrecedent0 = 0;
    uint32_t nPrecedent1 = 0;
    const int32_t nBlocs = n > 0 ? n / 8 : 0;
    for (int32_t k = 0; k < nBlocs; ++k)
    {
        uint8_t* pBloc = p + 8 * k;
        uint32_t B = nLitEntierLE(pBloc) ^ nPrecedent0;
        uint32_t A = nLitEntierLE(pBloc + 4) ^ nPrecedent1;
        ChiffreBloc(A, B);
        EcritEntierLE(pBloc, B);
        EcritEntierLE(pBloc + 4, A);
        nPrecedent0 = B;
        nPrecedent1 = A;
    }
    // The 1 to 7 bytes after the last whole block are chained to the byte before them. The first
    // is chained to the low byte of the last ciphertext word, or 0 when n < 8. Each byte is split
    // into a high nibble A and a low nibble B, which go through the same rounds using the low 4
    // bits of the subkeys. For example, with n = 11, bytes 8 to 10 take this path.
    uint8_t c = static_cast<uint8_t>(nPrecedent0);
    for (int32_t k = 8 * nBlocs; k < n; ++k)
    {
        const uint8_t y = p[k] ^ c;
        uint32_t A = ((y >> 4) + S[0]) & 15;
        uint32_t B = ((y & 15) + S[1]) & 15;
        for (int32_t i = 1; i <= m_nTours; ++i)
        {
            A = (nRotationGauche4(A ^ B, B) + S[2 * i]) & 15;
            B = (nRotationGauche4(B ^ A, A) + S[2 * i + 1]) & 15;
        }
        p[k] = static_cast<uint8_t>(A * 16 + B);
        c = p[k];
    }
    return true;
}

bool CXCryptageRC5::Dechiffre(uint8_t* p, int32_t n, const uint8_t* pCle)
{
    const uint32_t* S = pSousClesPour(pCle);
    if (S == nullptr)
        return false;
    uint32_t nPrecedent0 = 0;
    uint32_t nPrecedent1 = 0;
    const int32_t nBlocs = n > 0 ? n / 8 : 0;
    // The ciphertext words are read before the block is overwritten, because they chain the next
    // block.
    for (int32_t k = 0; k < nBlocs; ++k)
    {
        uint8_t* pBloc = p + 8 * k;
        const uint32_t nChiffre0 = nLitEntierLE(pBloc);
        const uint32_t nChiffre1 = nLitEntierLE(pBloc + 4);
        uint32_t B = nChiffre0;
        uint32_t A = nChiffre1;
        DechiffreBloc(A, B);
        EcritEntierLE(pBloc, B ^ nPrecedent0);
        EcritEntierLE(pBloc + 4, A ^ nPrecedent1);
        nPrecedent0 = nChiffre0;
        nPrecedent1 = nChiffre1;
    }
    // c must be the previous ciphertext byte, so each tail byte's enciphered value is saved before
    // p[k] is replaced.
    uint8_t c = static_cast<uint8_t>(nPrecedent0);
    for (int32_t k = 8 * nBlocs; k < n; ++k)
    {
        const uint8_t nChiffre = p[k];
        uint32_t A = nChiffre >> 4;
        uint32_t B = nChiffre & 15;
        for (int32_t i = m_nTours; i >= 1; --i)
        {
            B = nRotationDroite4((B - S[2 * i + 1]) & 15, A) ^ A;
            A = nRotationDroite4((A - S[2 * i]) & 15, B) ^ B;
        }
        B = (B - S[1]) & 15;
        A = (A - S[0]) & 15;
        p[k] = static_cast<uint8_t>((A * 16 + B) ^ c);
        c = nChiffre;
    }
    return true;
}

// The length limit keeps L + 4 + 63 within 32 bits. An empty or null phrase still yields one
// block, holding the byte 1 and a length of 0, so a key is always produced. For L = 100 there are
// two blocks: the second holds bytes 64 to 99, with the 1 at offset 36 and the length at offsets
// 60 to 63. Only H[0] to H[3] become the 16 key bytes, and H[4] is dropped.
int32_t CXCryptageRC5::CleDepuisTexte(uint8_t* pPlace, const char* pszPhrase)
{
    const size_t nLongueur = pszPhrase != nullptr ? std::strlen(pszPhrase) : 0;
    if (nLongueur > UINT32_MAX - 68)
        return 0;
    const auto L = static_cast<uint32_t>(nLongueur);
    const uint32_t nBlocs = (L + 4 + 63) / 64;
    uint32_t W[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    uint32_t H[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    uint8_t abBloc[64];
    for (uint32_t nBloc = 0; nBloc < nBlocs; ++nBloc)
    {
        BlocCondense(reinterpret_cast<const uint8_t*>(pszPhrase), L, nBloc, nBlocs, abBloc);
        Compression(W, abBloc);
        for (int i = 0; i < 5; ++i)
            H[i] += W[i];
    }
    for (int i = 0; i < 4; ++i)
        EcritEntierLE(pPlace + 4 * i, H[i]);
    return 1;
}
