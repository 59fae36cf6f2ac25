// Converters of the value types that are texts: one character, owned texts, shared strings,
// byte strings, and the date and time digit texts.
#include "ChainesValeur.h"
#include "ConvertisseursInterne.h"

#include "runtime/base/Memoire.h"

namespace
{
const char16_t gszVide[1] = {0};

// Byte size of nCaracteres UTF-16 units, 2 bytes each: the buffer form of a 5-character text
// passes 6 and gets 12.
int32_t nTailleTexte(uint32_t nCaracteres, uint32_t* pn)
{
    *pn = nCaracteres * 2;
    return 0;
}

// For characters and fixed texts the payload itself is the storage, so its address serves as both
// the value address and the buffer address.
int32_t nAdresseCharge(CXConvValeur* p, void** pp)
{
    *pp = p->m_tabCharge;
    return 0;
}

// One character.
int32_t nTailleCaractere(CXConvValeur*, uint32_t* pn)
{
    *pn = 2;
    return 0;
}
int32_t nGetCaractere(CXConvValeur* p, void* pSortie)
{
    std::memcpy(pSortie, p->m_tabCharge, 2);
    return 0;
}
// Clearing 4 bytes before copying the 2-byte character leaves a zero unit after it, which is what
// lets nTexteCharge hand out the payload as a terminated one-character text. A null buffer is
// refused, unlike in the sized setter below.
int32_t nSetCaractere(CXConvValeur* p, const void* pBuffer)
{
    if (pBuffer == nullptr)
        return STATUT_INDISPONIBLE;
    std::memset(p->m_tabCharge, 0, 4);
    std::memcpy(p->m_tabCharge, pBuffer, 2);
    return 0;
}
// At most 2 bytes are copied: nTaille 1 fills only the low byte and leaves the high byte zero. A
// null buffer or nTaille 0 gives character 0.
int32_t nSetCaractereTaille(CXConvValeur* p, const void* pBuffer, uint32_t nTaille)
{
    std::memset(p->m_tabCharge, 0, 4);
    if (pBuffer != nullptr)
        std::memcpy(p->m_tabCharge, pBuffer, nTaille < 2 ? nTaille : 2);
    return 0;
}
int32_t nTexteCharge(CXConvValeur* p, const char16_t** ppsz)
{
    *ppsz = reinterpret_cast<const char16_t*>(p->m_tabCharge);
    return 0;
}
int32_t nLongueurUn(CXConvValeur*, uint32_t* pn)
{
    *pn = 1;
    return 0;
}
int32_t nSetCaractereAnsiCP(CXConvValeur* p, uint32_t nPage, const char* psz)
{
    uint32_t n;
    bool bEchec;
    // Only the first byte is converted: the length is 1 for a non-empty text and 0 for a null or
    // empty one. With 0, pszDepuisAnsi returns null without failure, so the character becomes 0.
    char16_t* pszLarge = pszDepuisAnsi(psz, psz != nullptr && *psz != 0 ? 1 : 0, nPage, n, bEchec);
    if (bEchec)
        return STATUT_VALEUR_MEMOIRE;
    const char16_t c = pszLarge != nullptr ? pszLarge[0] : 0;
    LibereMemoire(pszLarge);
    return nSetCaractere(p, &c);
}

// Owned texts: the payload's first word, null for the empty text.
char16_t* pszChaine(const CXConvValeur* p)
{
    return LitCharge<char16_t*>(p);
}
void LibereChaine(CXConvValeur* p)
{
    LibereMemoire(pszChaine(p));
    EcritCharge<char16_t*>(p, nullptr);
}
// Takes a new text in place of the old one; the old one goes after the new one is made, since
// the source may be the value's own text.
void RemplaceChaine(CXConvValeur* p, char16_t* psz)
{
    LibereMemoire(pszChaine(p));
    EcritCharge<char16_t*>(p, psz);
}
int32_t nSetChaineTaille(CXConvValeur* p, const char16_t* psz, uint32_t nNombre)
{
    // Counts up to nNombre units or the first zero, whichever comes first. For "abc" with nNombre
    // 5, n is 3; with nNombre 2, n is 2 and "ab" is stored with a new terminator.
    uint32_t n = 0;
    while (psz != nullptr && n < nNombre && psz[n] != 0)
        ++n;
    // A null or empty text, or nNombre 0, stores null, which is the empty text's form, rather than
    // allocating one zero unit.
    if (n == 0)
    {
        LibereChaine(p);
        return 0;
    }
    auto* pszCopie = static_cast<char16_t*>(pAlloue((static_cast<size_t>(n) + 1) * 2));
    // On allocation failure the old text stays in place untouched.
    if (pszCopie == nullptr)
        return STATUT_VALEUR_MEMOIRE;
    std::memcpy(pszCopie, psz, n * sizeof(char16_t));
    pszCopie[n] = 0;
    RemplaceChaine(p, pszCopie);
    return 0;
}
int32_t nSetChaine(CXConvValeur* p, const char16_t* psz)
{
    // The limit 0xFFFFFFFF leaves the terminator as the only end of the text.
    return nSetChaineTaille(p, psz, 0xFFFFFFFF);
}
int32_t nSetChaineBuffer(CXConvValeur* p, const void* pBuffer)
{
    return nSetChaine(p, static_cast<const char16_t*>(pBuffer));
}
int32_t nSetChaineBufferTaille(CXConvValeur* p, const void* pBuffer, uint32_t nOctets)
{
    // The byte count is halved and an odd last byte dropped: 7 bytes give at most 3 characters.
    return nSetChaineTaille(p, static_cast<const char16_t*>(pBuffer), nOctets / 2);
}
int32_t nSetChaineUnicodeTaille(CXConvValeur* p, const char16_t* psz, uint32_t n)
{
    return nSetChaineTaille(p, psz, n);
}
int32_t nSetChaineAnsiTailleCP(CXConvValeur* p, uint32_t nPage, const char* psz, uint32_t nOctets)
{
    uint32_t n;
    bool bEchec;
    // The heap text from pszDepuisAnsi becomes the payload itself, with no second copy. Its null
    // answer for an empty or over-long text stores the empty text. On memory failure the old text
    // is kept.
    char16_t* pszLarge = pszDepuisAnsi(psz, nOctets, nPage, n, bEchec);
    if (bEchec)
        return STATUT_VALEUR_MEMOIRE;
    RemplaceChaine(p, pszLarge);
    return 0;
}
int32_t nSetChaineAnsiTaille(CXConvValeur* p, const char* psz, uint32_t n)
{
    return nSetChaineAnsiTailleCP(p, 0, psz, n);
}
int32_t nSetChaineAnsi(CXConvValeur* p, const char* psz)
{
    return nSetChaineAnsiTailleCP(p, 0, psz, nLongueurAnsi(psz));
}
int32_t nSetChaineAnsiCP(CXConvValeur* p, uint32_t nPage, const char* psz)
{
    return nSetChaineAnsiTailleCP(p, nPage, psz, nLongueurAnsi(psz));
}
// Bit 0: room for nLongueur characters, at most that many copied, the rest zero.
int32_t nSetChaineOption(CXConvValeur* p, const char16_t* psz, uint32_t nLongueur, uint32_t nOption)
{
    // Without bit 0 this is the plain sized setter, which stops at the text's terminator.
    if ((nOption & 1) == 0)
        return nSetChaineTaille(p, psz, nLongueur);
    // The bound keeps the allocation, (nLongueur + 1) * 2, at most 0x80000000 bytes.
    if (nLongueur >= 0x3FFFFFFF)
        return STATUT_VALEUR_MEMOIRE;
    auto* pszTexte = static_cast<char16_t*>(pAlloue((static_cast<size_t>(nLongueur) + 1) * 2));
    if (pszTexte == nullptr)
        return STATUT_VALEUR_MEMOIRE;
    // The whole area is zeroed first, so a shorter text is padded. For "ab" with nLongueur 4, the
    // 5 units are a, b, 0, 0, 0 and the text's length reads as 2. nLongueur 0 stores one zero
    // unit, not null.
    std::memset(pszTexte, 0, (static_cast<size_t>(nLongueur) + 1) * 2);
    for (uint32_t i = 0; psz != nullptr && i < nLongueur && psz[i] != 0; ++i)
        pszTexte[i] = psz[i];
    RemplaceChaine(p, pszTexte);
    return 0;
}
const char16_t* pszTexteOuVide(const char16_t* psz)
{
    return psz != nullptr ? psz : gszVide;
}
// The value form is the address of the value's own text, or of gszVide when it is null. No copy is
// made, so the address lives only as long as the value keeps that text.
int32_t nValeurChaine(CXConvValeur* p, void* pSortie)
{
    const char16_t* psz = pszTexteOuVide(pszChaine(p));
    std::memcpy(pSortie, &psz, sizeof(psz));
    return 0;
}
int32_t nTailleValeurPointeur(CXConvValeur*, uint32_t* pn)
{
    *pn = sizeof(void*);
    return 0;
}
void CopieChaine(CXConvValeur* p, CXValeur* pDestination)
{
    // Copying a value onto itself, or onto nothing, does nothing. Otherwise the destination's
    // SetChaine receives the text (null for empty), then the source's marks are laid over it.
    if (pDestination == nullptr || pDestination == p->pValeur())
        return;
    pDestination->SetChaine(pszChaine(p));
    CopieMarques(p, pDestination);
}

// Shared strings: the payload's first word holds the text address of a block.
void* pTexteVM(const CXConvValeur* p)
{
    return LitCharge<void*>(p);
}
void PoseTexteVM(CXConvValeur* p, void* pTexte)
{
    // The new text is written before the old reference is released. nSetChaineVM adds its
    // reference before calling this, so storing the text a value already holds never lets the
    // count fall to zero in between.
    void* pAncien = pTexteVM(p);
    EcritCharge<void*>(p, pTexte);
    LibereReferenceChaine(pAncien);
}
void DetruitChaineVM(CXConvValeur* p)
{
    PoseTexteVM(p, nullptr);
}
int32_t nValeurChaineVM(CXConvValeur* p, void* pSortie)
{
    void* pTexte = pTexteVM(p);
    // The value form hands out one more reference, so whoever reads it owns that reference and the
    // block outlives this value if needed.
    AjouteReferenceChaine(pTexte);
    std::memcpy(pSortie, &pTexte, sizeof(pTexte));
    return 0;
}
int32_t nSetChaineVM(CXConvValeur* p, const void* pDetenteur)
{
    if (pDetenteur == nullptr)
        return STATUT_INDISPONIBLE;
    // pDetenteur points at a word holding the text address, the form nValeurChaineVM writes, not
    // at the text itself. A null address makes the value empty, because AjouteReferenceChaine
    // ignores null.
    void* pTexte = LitMemoire<void*>(pDetenteur);
    AjouteReferenceChaine(pTexte);
    PoseTexteVM(p, pTexte);
    return 0;
}

int32_t nNouveauTexteVM(CXConvValeur* p, const char16_t* psz, uint32_t nCaracteres)
{
    // Null or over-long input becomes 0 characters. nCreeChaineValeur then returns 0 with no
    // block, so the value holds null.
    if (psz == nullptr || nCaracteres >= 0x3FFFFFFF)
        nCaracteres = 0;
    void* pTexte = nullptr;
    // The block takes the value's own code from p->nCode(), so types 16 and 19 share this table.
    // On failure the old text is kept.
    const int32_t nStatut = nCreeChaineValeur(&pTexte, psz, nCaracteres, p->nCode());
    if (nStatut != 0)
        return nStatut;
    PoseTexteVM(p, pTexte);
    return 0;
}
int32_t nSetChaineVMTaille(CXConvValeur* p, const void* pBuffer, uint32_t nOctets)
{
    return nNouveauTexteVM(p, static_cast<const char16_t*>(pBuffer), nOctets / 2);
}
int32_t nSetChaineVMUnicodeTaille(CXConvValeur* p, const char16_t* psz, uint32_t n)
{
    return nNouveauTexteVM(p, psz, n);
}
int32_t nSetChaineVMUnicode(CXConvValeur* p, const char16_t* psz)
{
    return nNouveauTexteVM(p, psz, nLongueurLarge(psz));
}
// The option bits are ignored here; owned texts use bit 0 to pad, but shared strings never pad.
int32_t nSetChaineVMOption(CXConvValeur* p, const char16_t* psz, uint32_t n, uint32_t)
{
    return nNouveauTexteVM(p, psz, n);
}
int32_t nSetChaineVMAnsiTailleCP(CXConvValeur* p, uint32_t nPage, const char* psz, uint32_t nOctets)
{
    uint32_t n;
    bool bEchec;
    // The wide text is a temporary: it is copied into a new block and then freed whatever the
    // outcome. The block creation's status is returned.
    char16_t* pszLarge = pszDepuisAnsi(psz, nOctets, nPage, n, bEchec);
    if (bEchec)
        return STATUT_VALEUR_MEMOIRE;
    const int32_t nStatut = nNouveauTexteVM(p, pszLarge, n);
    LibereMemoire(pszLarge);
    return nStatut;
}
int32_t nSetChaineVMAnsiTaille(CXConvValeur* p, const char* psz, uint32_t n)
{
    return nSetChaineVMAnsiTailleCP(p, 0, psz, n);
}
int32_t nSetChaineVMAnsi(CXConvValeur* p, const char* psz)
{
    return nSetChaineVMAnsiTailleCP(p, 0, psz, nLongueurAnsi(psz));
}
int32_t nSetChaineVMAnsiCP(CXConvValeur* p, uint32_t nPage, const char* psz)
{
    return nSetChaineVMAnsiTailleCP(p, nPage, psz, nLongueurAnsi(psz));
}
// A value with no block reads as gszVide, so text readers never see null.
const char16_t* pszTexteVM(const CXConvValeur* p)
{
    const auto* psz = static_cast<const char16_t*>(pTexteVM(p));
    return psz != nullptr ? psz : gszVide;
}

// The text forms of a value whose text and length two accessors give: buffer with terminator,
// raw form without, the text and its length.
template <const char16_t* (*TEXTE)(const CXConvValeur*), uint32_t (*LONGUEUR)(const CXConvValeur*)>
struct stFormesTexte
{
    // The buffer form counts the terminator and the raw form does not. A 3-character text gives 8
    // and 6 bytes.
    static int32_t nTailleBuffer(CXConvValeur* p, uint32_t* pn)
    {
        return nTailleTexte(LONGUEUR(p) + 1, pn);
    }
    static int32_t nTailleBrute(CXConvValeur* p, uint32_t* pn)
    {
        return nTailleTexte(LONGUEUR(p), pn);
    }
    static int32_t nAdresseBuffer(CXConvValeur* p, void** pp)
    {
        *pp = const_cast<char16_t*>(TEXTE(p));
        return 0;
    }
    // pSortie must hold nTailleBuffer bytes. The zero terminator is written even for an empty
    // text, which then gives exactly 2 zero bytes.
    static int32_t nBuffer(CXConvValeur* p, void* pSortie)
    {
        const uint32_t n = LONGUEUR(p);
        if (n != 0)
            std::memcpy(pSortie, TEXTE(p), n * 2);
        std::memset(static_cast<uint8_t*>(pSortie) + n * 2, 0, 2);
        return 0;
    }
    // Exactly nTailleBrute bytes are written, and none at all for an empty text.
    static int32_t nBrut(CXConvValeur* p, void* pSortie)
    {
        const uint32_t n = LONGUEUR(p);
        if (n != 0)
            std::memcpy(pSortie, TEXTE(p), n * 2);
        return 0;
    }
    static int32_t nTexte(CXConvValeur* p, const char16_t** ppsz)
    {
        *ppsz = TEXTE(p);
        return 0;
    }
    static int32_t nLongueur(CXConvValeur* p, uint32_t* pn)
    {
        *pn = LONGUEUR(p);
        return 0;
    }

    static void Pose(stTableConvertisseur& t)
    {
        t.pfnGetTailleBuffer = &nTailleBuffer;
        t.pfnGetAdresseBuffer = &nAdresseBuffer;
        t.pfnGetBuffer = &nBuffer;
        t.pfnGetTailleBrute = &nTailleBrute;
        t.pfnGetBrut = &nBrut;
        t.pfnGetTexte = &nTexte;
        t.pfnGetLongueurTexte = &nLongueur;
    }
};

const char16_t* pszTexteChaine(const CXConvValeur* p)
{
    return pszTexteOuVide(pszChaine(p));
}
uint32_t nLongueurTexteChaine(const CXConvValeur* p)
{
    // An owned text's length is found by scanning to its terminator, while a shared string's comes
    // from its block header.
    return nLongueurLarge(pszChaine(p));
}
uint32_t nLongueurTexteVM(const CXConvValeur* p)
{
    return nLongueurChaineValeur(pTexteVM(p));
}
using FormesChaine = stFormesTexte<&pszTexteChaine, &nLongueurTexteChaine>;
using FormesChaineVM = stFormesTexte<&pszTexteVM, &nLongueurTexteVM>;
// Byte strings.
int32_t nSetOctets(CXConvValeur* p, const void* pOctets, uint32_t nTaille)
{
    // A null pointer, or 0x7FFFFF00 bytes or more, gives an empty byte string, held as null.
    if (pOctets == nullptr || nTaille >= 0x7FFFFF00)
        nTaille = 0;
    void* pTexte = nullptr;
    const int32_t nStatut = nCreeChaineValeur(&pTexte, pOctets, nTaille, TYPE_CHAINE_BINAIRE);
    if (nStatut != 0)
        return nStatut;
    PoseTexteVM(p, pTexte);
    return 0;
}
// A byte string's buffer form is its block length in bytes, with no terminator.
int32_t nTailleOctets(CXConvValeur* p, uint32_t* pn)
{
    *pn = nLongueurChaineValeur(pTexteVM(p));
    return 0;
}
int32_t nAdresseOctets(CXConvValeur* p, void** pp)
{
    void* pTexte = pTexteVM(p);
    *pp = pTexte != nullptr ? pTexte : const_cast<char16_t*>(gszVide);
    return 0;
}
int32_t nBufferOctets(CXConvValeur* p, void* pSortie)
{
    const uint32_t n = nLongueurChaineValeur(pTexteVM(p));
    if (n != 0)
        std::memcpy(pSortie, pTexteVM(p), n);
    return 0;
}

// Date (8 characters) and time (9 characters) texts in the payload, terminated.
template <uint32_t N> int32_t nSetTexteFixe(CXConvValeur* p, const char16_t* psz, uint32_t nMax)
{
    uint32_t n = 0;
    // Because sz starts zeroed, sz[n] is the terminator even when the loop stops at n == N.
    char16_t sz[N + 1] = {};
    const auto* pOctets = reinterpret_cast<const uint8_t*>(psz);
    // The buffer may sit at any address.
    for (; psz != nullptr && n < N && n < nMax; ++n)
    {
        char16_t c;
        std::memcpy(&c, pOctets + 2 * n, 2);
        if (c == 0)
            break;
        sz[n] = c;
    }
    // The whole payload is cleared so that the bytes after the terminator are zero. The buffer
    // form copies N * 2 + 2 bytes, and the time's raw form scans the units.
    std::memset(p->m_tabCharge, 0, TAILLE_CHARGE);
    std::memcpy(p->m_tabCharge, sz, (n + 1) * 2);
    return 0;
}
template <uint32_t N> int32_t nSetTexteFixeBuffer(CXConvValeur* p, const void* pBuffer)
{
    // With no size given, up to N units are read unless a zero comes first, so the buffer must
    // hold N units or a terminator.
    return nSetTexteFixe<N>(p, static_cast<const char16_t*>(pBuffer), N);
}
template <uint32_t N>
int32_t nSetTexteFixeTaille(CXConvValeur* p, const void* pBuffer, uint32_t nOctets)
{
    // The byte count is halved, so an odd last byte is dropped.
    return nSetTexteFixe<N>(p, static_cast<const char16_t*>(pBuffer), nOctets / 2);
}
template <uint32_t N>
int32_t nSetTexteFixeUnicodeTaille(CXConvValeur* p, const char16_t* psz, uint32_t n)
{
    return nSetTexteFixe<N>(p, psz, n);
}
template <uint32_t N>
int32_t nSetTexteFixeOption(CXConvValeur* p, const char16_t* psz, uint32_t n, uint32_t)
{
    return nSetTexteFixe<N>(p, psz, n);
}
template <uint32_t N> int32_t nSetTexteFixeAnsi(CXConvValeur* p, const char* psz)
{
    uint32_t n;
    bool bEchec;
    // The text is converted with page 0 (1252). Only a conversion failure is reported;
    // nSetTexteFixe's own status is always 0 and is ignored.
    char16_t* pszLarge = pszDepuisAnsi(psz, nLongueurAnsi(psz), 0, n, bEchec);
    if (bEchec)
        return STATUT_VALEUR_MEMOIRE;
    nSetTexteFixe<N>(p, pszLarge, n);
    LibereMemoire(pszLarge);
    return 0;
}
uint32_t nLongueurCharge(const CXConvValeur* p, uint32_t nMax)
{
    uint32_t n = 0;
    // Counts units up to nMax without reading past it: a full 9-character time stops at 9.
    while (n < nMax && LitCharge<char16_t>(p, 2 * n) != 0)
        ++n;
    return n;
}
// N here is a byte count, since the tables instantiate these templates with N * 2 and N * 2 + 2.
template <uint32_t N> int32_t nTailleFixe(CXConvValeur*, uint32_t* pn)
{
    *pn = N;
    return 0;
}
template <uint32_t N> int32_t nCopieFixe(CXConvValeur* p, void* pSortie)
{
    std::memcpy(pSortie, p->m_tabCharge, N);
    return 0;
}
int32_t nTailleBruteHeure(CXConvValeur* p, uint32_t* pn)
{
    *pn = nLongueurCharge(p, 9) * 2;
    return 0;
}
int32_t nBrutHeure(CXConvValeur* p, void* pSortie)
{
    const uint32_t n = nLongueurCharge(p, 9);
    if (n != 0)
        std::memcpy(pSortie, p->m_tabCharge, n * 2);
    return 0;
}

// The value and raw forms are N * 2 bytes without a terminator, and the buffer form is N * 2 + 2
// bytes with one: 16 and 18 bytes for a date (N 8), 18 and 20 for a time (N 9). Copies go through
// the payload. The text is read in place from the payload.
template <uint32_t N> stTableConvertisseur TableTexteFixe()
{
    stTableConvertisseur t = TableBase();
    t.pfnCopieVers = &CopieParCharge;
    t.pfnGetTailleValeur = &nTailleFixe<N * 2>;
    t.pfnGetAdresseValeur = t.pfnGetAdresseBuffer = &nAdresseCharge;
    t.pfnGetValeur = &nCopieFixe<N * 2>;
    t.pfnGetTailleBuffer = &nTailleFixe<N * 2 + 2>;
    t.pfnGetBuffer = &nCopieFixe<N * 2 + 2>;
    t.pfnGetTailleBrute = &nTailleFixe<N * 2>;
    t.pfnGetBrut = &nCopieFixe<N * 2>;
    t.pfnSetBuffer = &nSetTexteFixeBuffer<N>;
    t.pfnSetBufferTaille = &nSetTexteFixeTaille<N>;
    t.pfnGetTexte = &nTexteCharge;
    t.pfnSetTexteAnsi = &nSetTexteFixeAnsi<N>;
    t.pfnSetTexteUnicodeTaille = &nSetTexteFixeUnicodeTaille<N>;
    t.pfnSetTexteUnicodeTailleOption = &nSetTexteFixeOption<N>;
    return t;
}
} // namespace

const stTableConvertisseur* pTableCaractere()
{
    // The table is built once, on first call, as a function-local static, so each call returns the
    // same address.
    static const stTableConvertisseur t = [] {
        stTableConvertisseur t = TableBase();
        t.pfnCopieVers = &CopieParCharge;
        t.pfnGetTailleValeur = t.pfnGetTailleBuffer = &nTailleCaractere;
        t.pfnGetAdresseValeur = t.pfnGetAdresseBuffer = &nAdresseCharge;
        t.pfnGetValeur = t.pfnGetBuffer = &nGetCaractere;
        t.pfnSetBuffer = &nSetCaractere;
        t.pfnSetBufferTaille = &nSetCaractereTaille;
        t.pfnGetTexte = &nTexteCharge;
        t.pfnGetLongueurTexte = &nLongueurUn;
        t.pfnSetTexteAnsi = [](CXConvValeur* p, const char* psz) {
            return nSetCaractereAnsiCP(p, 0, psz);
        };
        t.pfnSetTexteAnsiCP = &nSetCaractereAnsiCP;
        t.pfnSetTexteAnsiTailleCP = [](CXConvValeur* p, uint32_t nPage, const char* psz,
                                       uint32_t n) {
            // A size of 0 passes "", giving character 0. Otherwise only the first byte is read,
            // whatever n is.
            return nSetCaractereAnsiCP(p, nPage, n != 0 ? psz : "");
        };
        return t;
    }();
    return &t;
}

const stTableConvertisseur* pTableChaine()
{
    static const stTableConvertisseur t = [] {
        stTableConvertisseur t = TableBase();
        // An owned text is freed when the value is destroyed or its text released. Its value form
        // is a pointer-sized address with no reference taken, unlike the handle types below.
        t.pfnDetruit = &LibereChaine;
        t.pfnCopieVers = &CopieChaine;
        t.pfnGetTailleValeur = &nTailleValeurPointeur;
        t.pfnGetAdresseValeur = &nAdresseCharge;
        t.pfnGetValeur = &nValeurChaine;
        FormesChaine::Pose(t);
        t.pfnSetBuffer = &nSetChaineBuffer;
        t.pfnSetBufferTaille = &nSetChaineBufferTaille;
        t.pfnSetTexteAnsiTaille = &nSetChaineAnsiTaille;
        t.pfnSetTexteAnsi = &nSetChaineAnsi;
        t.pfnSetTexteAnsiTailleCP = &nSetChaineAnsiTailleCP;
        t.pfnSetTexteAnsiCP = &nSetChaineAnsiCP;
        t.pfnSetTexteUnicodeTaille = &nSetChaineUnicodeTaille;
        t.pfnSetTexteUnicodeTailleOption = &nSetChaineOption;
        t.pfnSetChaineTaille = &nSetChaineTaille;
        t.pfnSetChaine = &nSetChaine;
        t.pfnLibereChaine = &LibereChaine;
        return t;
    }();
    return &t;
}

namespace
{
// Shared strings and byte strings: a handle whose value form is one more reference.
stTableConvertisseur TablePoignee()
{
    // A copy passes the payload to the destination's setter, which for these types is
    // nSetChaineVM. It adds a reference, so both values share one block.
    stTableConvertisseur t = TableBase();
    t.pfnDetruit = &DetruitChaineVM;
    t.pfnCopieVers = &CopieParCharge;
    t.pfnGetTailleValeur = &nTailleValeurPointeur;
    t.pfnGetAdresseValeur = &nAdresseCharge;
    t.pfnGetValeur = &nValeurChaineVM;
    t.pfnSetBuffer = &nSetChaineVM;
    return t;
}
} // namespace

// The code is not used: one table serves every shared string code, and the block type comes from
// p->nCode() when a text is made.
const stTableConvertisseur* pTableChaineVM(uint8_t)
{
    static const stTableConvertisseur t = [] {
        stTableConvertisseur t = TablePoignee();
        FormesChaineVM::Pose(t);
        t.pfnSetBufferTaille = &nSetChaineVMTaille;
        t.pfnSetTexteAnsiTaille = &nSetChaineVMAnsiTaille;
        t.pfnSetTexteAnsi = &nSetChaineVMAnsi;
        t.pfnSetTexteAnsiTailleCP = &nSetChaineVMAnsiTailleCP;
        t.pfnSetTexteAnsiCP = &nSetChaineVMAnsiCP;
        t.pfnSetTexteUnicodeTaille = &nSetChaineVMUnicodeTaille;
        t.pfnSetTexteUnicode = &nSetChaineVMUnicode;
        t.pfnSetTexteUnicodeTailleOption = &nSetChaineVMOption;
        return t;
    }();
    return &t;
}

const stTableConvertisseur* pTableChaineBinaire()
{
    static const stTableConvertisseur t = [] {
        // Byte strings keep the handle slots but replace the buffer forms with raw bytes, which
        // have no terminator.
        stTableConvertisseur t = TablePoignee();
        t.pfnGetTailleBuffer = &nTailleOctets;
        t.pfnGetAdresseBuffer = &nAdresseOctets;
        t.pfnGetBuffer = &nBufferOctets;
        t.pfnSetBufferTaille = &nSetOctets;
        AjouteTextesEnOctets(t);
        return t;
    }();
    return &t;
}

const stTableConvertisseur* pTableDate()
{
    static const stTableConvertisseur t = TableTexteFixe<8>();
    return &t;
}

const stTableConvertisseur* pTableHeure()
{
    static const stTableConvertisseur t = [] {
        stTableConvertisseur t = TableTexteFixe<9>();
        // The time replaces the fixed raw forms with ones measuring the stored characters, so a
        // time shorter than 9 characters carries no trailing zeros.
        t.pfnGetTailleBrute = &nTailleBruteHeure;
        t.pfnGetBrut = &nBrutHeure;
        return t;
    }();
    return &t;
}
