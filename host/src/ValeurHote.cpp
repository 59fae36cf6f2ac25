// The host's own value converters and the reading of any value record through its slots.
#include "host/ValeurHote.h"

#include "host/ObjetsHote.h"
#include "host/Slots.h"
#include "host/VMHote.h"

#include <platform/Com.h>

#include <cstring>
#include <new>

namespace hote
{

namespace
{

// The converter starts at offset CONVERTISSEUR in the record; the helpers below take
// converter-relative pointers.
uint8_t* pConv(void* pValeur)
{
    return static_cast<uint8_t*>(pValeur) + valeur::CONVERTISSEUR;
}
// The payload offset is expressed relative to the converter.
uint8_t* pCharge(uint8_t* pConvertisseur)
{
    return pConvertisseur + (valeur::CHARGE - valeur::CONVERTISSEUR);
}
uint16_t nTypeMot(const uint8_t* pConvertisseur)
{
    uint16_t n;
    std::memcpy(&n, pConvertisseur + (valeur::TYPE - valeur::CONVERTISSEUR), 2);
    return n;
}
// The low byte of the type word is the type code; the bits above it carry marks.
uint8_t nCode(const uint8_t* pConvertisseur)
{
    return static_cast<uint8_t>(nTypeMot(pConvertisseur));
}
// For TYPE_TEXTE, the payload holds a buffer that nSetTexte allocates with new[] and Detruit
// deletes.
char16_t* pszTexte(uint8_t* pConvertisseur)
{
    char16_t* psz;
    std::memcpy(&psz, pCharge(pConvertisseur), sizeof(psz));
    return psz;
}

// Values the converters of the library do not know, read by their raw payload: an object value
// (32 and 0x1020), an array (0x1022), a reference to a variable (0xFE00, not owned) and a
// VARIANT (71).
bool bTypeBrut(uint16_t nMot)
{
    return nMot == TYPE_MOT_OBJET || nMot == TYPE_MOT_REF_OBJET || nMot == TYPE_MOT_TABLEAU ||
           nMot == TYPE_MOT_REFERENCE || nMot == TYPE_MOT_VARIANT;
}
// Reads a pointer-sized payload that may be unaligned.
void* pMot(const uint8_t* pOctets)
{
    void* p;
    std::memcpy(&p, pOctets, sizeof(p));
    return p;
}
void LibereBrut(uint16_t nMot, uint8_t* pOctets)
{
    // Cleared through VariantClear on an aligned copy, and the cleared bytes are written back.
    if (nMot == TYPE_MOT_VARIANT)
    {
        // The payload is not aligned for a VARIANT: cleared in a copy.
        VARIANT v;
        std::memcpy(&v, pOctets, sizeof(v));
        VariantClear(&v);
        std::memcpy(pOctets, &v, sizeof(v));
    }
    else if (nMot != TYPE_MOT_REFERENCE)
        LibereCompteHote(pMot(pOctets));
}
void CopieBrut(uint16_t nMot, const uint8_t* pSource, uint8_t* pDestination)
{
    // VariantCopy makes a separate copy, so source and destination each hold their own content.
    if (nMot == TYPE_MOT_VARIANT)
    {
        VARIANT v;
        std::memcpy(&v, pSource, sizeof(v));
        VARIANT Copie;
        VariantInit(&Copie);
        VariantCopy(&Copie, &v);
        std::memcpy(pDestination, &Copie, sizeof(Copie));
        return;
    }
    // The other raw kinds share the pointer, and a count is taken except for references.
    std::memcpy(pDestination, pSource, sizeof(void*));
    if (nMot != TYPE_MOT_REFERENCE)
        PrendCompteHote(pMot(pSource));
}

// Gives the payload bytes of each type code; 0 marks a type with no form here, which the slots
// treat as unsupported.
uint32_t nTailleType(uint8_t nType)
{
    switch (nType)
    {
    case TYPE_NAT1:
    case TYPE_ENT1:
        return 1;
    case TYPE_NAT2:
    case TYPE_ENT2:
        return 2;
    case TYPE_BOOLEEN:
    case TYPE_NAT4:
    case TYPE_ENTIER4:
    case TYPE_14:
    case TYPE_15:
    case TYPE_REEL4:
        return 4;
    case TYPE_MONETAIRE:
        return 10;
    case TYPE_HEURE:
        return 18; // nine UTF-16 digits; the buffer form adds the terminator
    case TYPE_NAT8:
    case TYPE_ENTIER8:
    case TYPE_REEL8:
    case TYPE_DATEHEURE:
        return 8;
    case TYPE_DATE:
        return 16; // eight UTF-16 digits; the buffer form adds the terminator
    case TYPE_TEXTE:
    case TYPE_CHAINEVM_ANSI:
    case TYPE_CHAINEVM:
    case TYPE_OCTETS:
        return sizeof(void*);
    default:
        return 0;
    }
}

// Types whose payload is the holder of a reference-counted string.
bool bDetenteur(uint8_t nType)
{
    return nType == TYPE_CHAINEVM_ANSI || nType == TYPE_CHAINEVM || nType == TYPE_OCTETS;
}
bool bTexteVM(uint8_t nType)
{
    return nType == TYPE_CHAINEVM_ANSI || nType == TYPE_CHAINEVM;
}
void* pDetenu(uint8_t* pConvertisseur)
{
    void* p;
    std::memcpy(&p, pCharge(pConvertisseur), sizeof(p));
    return p;
}
// Reads the length from the header stored just before the holder's data; a null holder reads as 0.
uint32_t nLongueurDetenue(uint8_t* pConvertisseur)
{
    const void* p = pDetenu(pConvertisseur);
    if (p == nullptr)
        return 0;
    stEnteteChaineVM Entete;
    std::memcpy(&Entete, static_cast<const uint8_t*>(p) - sizeof(Entete), sizeof(Entete));
    return Entete.nLongueur;
}
// Replaces the holder's string by a new host block: a text (16, 19) or bytes (28).
int32_t nSetDetenu(uint8_t* c, const void* p, size_t nOctets);

const char16_t* pszOuVide(const char16_t* psz)
{
    return psz != nullptr ? psz : u"";
}

// Slots of the host's converters (the converter is the first argument).
void Detruit(uint8_t* c)
{
    // Bit 0x100 is masked, so raw kinds match with or without it.
    const uint16_t nMot = static_cast<uint16_t>(nTypeMot(c) & ~0x100);
    if (bTypeBrut(nMot))
    {
        LibereBrut(nMot, pCharge(c));
        // The whole 20-byte payload is cleared, since a VARIANT spans more than a pointer.
        std::memset(pCharge(c), 0, 20);
        return;
    }
    if (nCode(c) == TYPE_TEXTE)
    {
        delete[] pszTexte(c);
        std::memset(pCharge(c), 0, sizeof(void*));
    }
    else if (bDetenteur(nCode(c)))
    {
        LibereChaineHote(pDetenu(c));
        std::memset(pCharge(c), 0, sizeof(void*));
    }
}

int32_t nSetDetenu(uint8_t* c, const void* p, size_t nOctets)
{
    void* pNouveau = nullptr;
    // Empty bytes leave a null holder, while a text always gets a block; texts take nOctets/2
    // characters, so 6 bytes become 3.
    if (nOctets != 0 || nCode(c) != TYPE_OCTETS)
    {
        pNouveau =
            nCode(c) == TYPE_OCTETS
                ? pOctetsHote(static_cast<const uint8_t*>(p), nOctets)
                : pChaineHote(std::u16string_view(static_cast<const char16_t*>(p), nOctets / 2),
                              nGenreChaineHote(nCode(c)));
        // The new block is made before the old one is released, so on failure the record keeps its
        // value.
        if (pNouveau == nullptr)
            return STATUT_MEMOIRE;
    }
    Detruit(c);
    std::memcpy(pCharge(c), &pNouveau, sizeof(pNouveau));
    return 0;
}

int32_t nTailleValeur(uint8_t* c, uint32_t* pn)
{
    *pn = nTailleType(nCode(c));
    return *pn != 0 ? 0 : STATUT_SANS_FORME;
}
int32_t nAdresseValeur(uint8_t* c, void** pp)
{
    *pp = pCharge(c);
    return nTailleType(nCode(c)) != 0 ? 0 : STATUT_SANS_FORME;
}
int32_t nGetValeur(uint8_t* c, void* pSortie)
{
    const uint32_t n = nTailleType(nCode(c));
    if (n == 0)
        return STATUT_SANS_FORME;
    // Copies the payload bytes; for a holder the copy is a new reference, so its count is raised.
    std::memcpy(pSortie, pCharge(c), n);
    // A holder handed out carries one more reference.
    if (bDetenteur(nCode(c)))
        PrendChaineHote(pDetenu(c));
    return 0;
}
int32_t nTailleBuffer(uint8_t* c, uint32_t* pn)
{
    if (bTexteVM(nCode(c)))
    {
        *pn = (nLongueurDetenue(c) + 1) * 2;
        return 0;
    }
    if (nCode(c) == TYPE_OCTETS)
    {
        *pn = nLongueurDetenue(c);
        return 0;
    }
    if (nCode(c) == TYPE_DATE || nCode(c) == TYPE_HEURE)
    {
        *pn = nCode(c) == TYPE_DATE ? 18 : 20;
        return 0;
    }
    if (nCode(c) != TYPE_TEXTE)
        return nTailleValeur(c, pn);
    *pn =
        static_cast<uint32_t>((std::char_traits<char16_t>::length(pszOuVide(pszTexte(c))) + 1) * 2);
    return 0;
}
int32_t nTailleBrute(uint8_t* c, uint32_t* pn)
{
    const int32_t nStatut = nTailleBuffer(c, pn);
    // The raw size drops the 2-byte terminator of the text forms, so a 5-character text gives 10.
    if (nStatut == 0 && (nCode(c) == TYPE_TEXTE || bTexteVM(nCode(c)) || nCode(c) == TYPE_DATE ||
                         nCode(c) == TYPE_HEURE))
        *pn -= 2;
    return nStatut;
}
int32_t nAdresseBuffer(uint8_t* c, void** pp)
{
    if (bDetenteur(nCode(c)))
    {
        static const char16_t szVide[1] = {0};
        void* p = pDetenu(c);
        *pp = p != nullptr ? p : const_cast<char16_t*>(szVide);
        return 0;
    }
    if (nCode(c) != TYPE_TEXTE)
        return nAdresseValeur(c, pp);
    *pp = const_cast<char16_t*>(pszOuVide(pszTexte(c)));
    return 0;
}
int32_t nGetBuffer(uint8_t* c, void* pSortie)
{
    uint32_t n;
    void* p;
    // Size and address come from the buffer slots, so texts are copied with their terminator.
    if (nTailleBuffer(c, &n) != 0 || nAdresseBuffer(c, &p) != 0)
        return STATUT_SANS_FORME;
    std::memcpy(pSortie, p, n);
    return 0;
}
int32_t nGetBrut(uint8_t* c, void* pSortie)
{
    uint32_t n;
    void* p;
    if (nTailleBrute(c, &n) != 0 || nAdresseBuffer(c, &p) != 0)
        return STATUT_SANS_FORME;
    std::memcpy(pSortie, p, n);
    return 0;
}
int32_t nSetTexte(uint8_t* c, const char16_t* psz, size_t n)
{
    char16_t* pszNouveau = nullptr;
    // Null or empty input leaves a null pointer, which reads back as empty through pszOuVide.
    if (psz != nullptr && n != 0)
    {
        pszNouveau = new (std::nothrow) char16_t[n + 1];
        if (pszNouveau == nullptr)
            return STATUT_MEMOIRE;
        std::memcpy(pszNouveau, psz, n * 2);
        pszNouveau[n] = 0;
    }
    // The old text is released only after the copy succeeded.
    Detruit(c);
    std::memcpy(pCharge(c), &pszNouveau, sizeof(pszNouveau));
    return 0;
}
size_t nLongueurBornee(const char16_t* psz, size_t nMax)
{
    size_t n = 0;
    // Stops at nMax or at a terminator; null reads as length 0.
    while (psz != nullptr && n < nMax && psz[n] != 0)
        ++n;
    return n;
}
int32_t nSetBufferTaille(uint8_t* c, const void* p, uint32_t nTaille)
{
    if (bDetenteur(nCode(c)))
    {
        // Null with size 0 is allowed and leaves an empty holder.
        if (p == nullptr && nTaille != 0)
            return STATUT_INDISPONIBLE;
        size_t n = nTaille;
        // A text stops at its terminator.
        if (bTexteVM(nCode(c)))
            n = nLongueurBornee(static_cast<const char16_t*>(p), nTaille / 2) * 2;
        return nSetDetenu(c, p, n);
    }
    if (nCode(c) == TYPE_TEXTE)
        return nSetTexte(c, static_cast<const char16_t*>(p),
                         nLongueurBornee(static_cast<const char16_t*>(p), nTaille / 2));
    const uint32_t n = nTailleType(nCode(c));
    if (n == 0 || p == nullptr)
        return STATUT_INDISPONIBLE;
    // A fixed type is zeroed, then filled with at most its own size, so 2 bytes into an 8-byte
    // type leave the upper 6 at zero.
    std::memset(pCharge(c), 0, n);
    std::memcpy(pCharge(c), p, nTaille < n ? nTaille : n);
    return 0;
}
int32_t nSetBuffer(uint8_t* c, const void* p)
{
    if (bDetenteur(nCode(c)))
    {
        // The address of a holder: the record shares its string.
        if (p == nullptr)
            return STATUT_INDISPONIBLE;
        // p points at a holder, not at text; a reference is taken before Detruit, so setting a
        // record from its own holder does not free the string.
        void* pTexte;
        std::memcpy(&pTexte, p, sizeof(pTexte));
        PrendChaineHote(pTexte);
        Detruit(c);
        std::memcpy(pCharge(c), &pTexte, sizeof(pTexte));
        return 0;
    }
    if (nCode(c) == TYPE_TEXTE)
        return nSetTexte(c, static_cast<const char16_t*>(p),
                         nLongueurBornee(static_cast<const char16_t*>(p), SIZE_MAX));
    // Other types read exactly their fixed size from p.
    return nSetBufferTaille(c, p, nTailleType(nCode(c)));
}
int32_t nTexte(uint8_t* c, const char16_t** ppsz)
{
    if (bTexteVM(nCode(c)))
    {
        const void* p = pDetenu(c);
        *ppsz = p != nullptr ? static_cast<const char16_t*>(p) : u"";
        return 0;
    }
    if (nCode(c) != TYPE_TEXTE)
        return STATUT_INDISPONIBLE;
    *ppsz = pszOuVide(pszTexte(c));
    return 0;
}
int32_t nLongueur(uint8_t* c, uint32_t* pn)
{
    if (bTexteVM(nCode(c)))
    {
        *pn = nLongueurDetenue(c);
        return 0;
    }
    if (nCode(c) != TYPE_TEXTE)
        return STATUT_INDISPONIBLE;
    *pn = static_cast<uint32_t>(std::char_traits<char16_t>::length(pszOuVide(pszTexte(c))));
    return 0;
}
int32_t bPositif(uint8_t* c)
{
    stPivot v;
    const uint8_t t = nCode(c);
    // Any value with no numeric reading counts as positive.
    if (t == TYPE_TEXTE || bDetenteur(t) || t == TYPE_DATE || nTailleType(t) == 0 ||
        nLitPayload(pCharge(c), t, v) != 0)
        return 1;
    return (v.nGenre == stPivot::REEL ? v.d >= 0 : v.nMillioniemes >= 0) ? 1 : 0;
}
int32_t nIndisponible(uint8_t*)
{
    return STATUT_INDISPONIBLE;
}
int32_t nTexteUnicodeTaille(uint8_t* c, const char16_t* psz, uint32_t n)
{
    if (bTexteVM(nCode(c)))
        return nSetDetenu(c, psz, nLongueurBornee(psz, n) * 2);
    return nCode(c) == TYPE_TEXTE ? nSetTexte(c, psz, nLongueurBornee(psz, n))
                                  : STATUT_INDISPONIBLE;
}
int32_t nTexteUnicode(uint8_t* c, const char16_t* psz)
{
    // Unbounded: reads up to the terminator.
    return nTexteUnicodeTaille(c, psz, UINT32_MAX);
}
int32_t nTexteRefuse(uint8_t*)
{
    return STATUT_INDISPONIBLE;
}
void LibereTexte(uint8_t* c)
{
    Detruit(c);
}
void CopieVers(uint8_t* c, void* pDestination);

const PFN_SLOT* pTableHote()
{
    // The host's values take no 8-bit texts and no code pages (slots 17, 18, 21 to 24): 105.
    static const CTableSlots<29> Table = [] {
        CTableSlots<29> t;
        // Slot numbers are the positions callers use; bLitOctetsValeur calls 13 and 14 for the raw
        // size and the raw bytes.
        t.Pose(0, pfnSlot(&Detruit))
            .Pose(1, pfnSlot(&CopieVers))
            .Pose(2, pfnSlot(&nTailleValeur))
            .Pose(3, pfnSlot(&nAdresseValeur))
            .Pose(4, pfnSlot(&nGetValeur))
            .Pose(5, pfnSlot(&nTailleBuffer))
            .Pose(6, pfnSlot(&nAdresseBuffer))
            .Pose(7, pfnSlot(&nGetBuffer))
            .Pose(8, pfnSlot(&nSetBufferTaille))
            .Pose(9, pfnSlot(&nSetBuffer))
            .Pose(10, pfnSlot(&nTexte))
            .Pose(11, pfnSlot(&nLongueur))
            .Pose(12, pfnSlot(&bPositif))
            .Pose(13, pfnSlot(&nTailleBrute))
            .Pose(14, pfnSlot(&nGetBrut))
            .Pose(15, pfnSlot(&nIndisponible))
            .Pose(16, pfnSlot(&nIndisponible))
            .Pose(17, pfnSlot(&nTexteRefuse))
            .Pose(18, pfnSlot(&nTexteRefuse))
            .Pose(19, pfnSlot(&nTexteUnicodeTaille))
            .Pose(20, pfnSlot(&nTexteUnicode))
            .Pose(21, pfnSlot(&nTexteRefuse))
            .Pose(22, pfnSlot(&nTexteRefuse))
            .Pose(23, pfnSlot(&nTexteRefuse))
            .Pose(24, pfnSlot(&nTexteRefuse))
            .Pose(25, pfnSlot(&nTexteUnicodeTaille))
            .Pose(26, pfnSlot(&nTexteUnicodeTaille))
            .Pose(27, pfnSlot(&nTexteUnicode))
            .Pose(28, pfnSlot(&LibereTexte));
        return t;
    }();
    return Table.pGet();
}

void Installe(void* pValeur, uint16_t nType)
{
    uint8_t* c = pConv(pValeur);
    const PFN_SLOT* pTable = pTableHote();
    // Writes the table pointer and the type word, then zeroes the payload so a fresh record owns
    // nothing.
    std::memcpy(c, &pTable, sizeof(pTable));
    std::memcpy(c + (valeur::TYPE - valeur::CONVERTISSEUR), &nType, 2);
    std::memset(pCharge(c), 0, 20);
}

void CopieVers(uint8_t* c, void* pDestination)
{
    // A null target, or a copy onto the record itself, does nothing.
    if (pDestination == nullptr || pConv(pDestination) == c)
        return;
    // The destination's old content is released through its own table, whoever made it, before the
    // host table is installed.
    LibereValeur(pDestination);
    const uint16_t nType = nTypeMot(c);
    Installe(pDestination, nType);
    uint8_t* d = pConv(pDestination);
    const uint16_t nMot = static_cast<uint16_t>(nType & ~0x100);
    if (bTypeBrut(nMot))
        CopieBrut(nMot, pCharge(c), pCharge(d));
    else if (nCode(c) == TYPE_TEXTE)
    {
        const char16_t* psz = pszTexte(c);
        // The text is copied deeply, so each record owns its own buffer.
        nSetTexte(d, psz, nLongueurBornee(psz, SIZE_MAX));
    }
    else
    {
        // All 20 bytes are copied; a holder's string is then shared, with one more reference.
        std::memcpy(pCharge(d), pCharge(c), 20);
        if (bDetenteur(nCode(c)))
            PrendChaineHote(pDetenu(c));
    }
}
} // namespace

void InitialiseValeur(void* pValeur)
{
    // Zeroes the whole record, then installs type 0, the empty form that bLitValeur reads as
    // nothing.
    std::memset(pValeur, 0, valeur::TAILLE);
    Installe(pValeur, 0);
}

void LibereValeur(void* pValeur)
{
    // Goes through the record's own slot, so records made by other code release their payload
    // their own way.
    nAppelleSlot<void>(pConv(pValeur), valeur::SLOT_DETRUIT);
}

bool bPoseValeur(void* pValeur, const stPivot& Valeur, int32_t nType, int32_t& nStatut)
{
    const auto nCodeType = static_cast<uint8_t>(nType);
    // Rejects a type with no size here, and any bits besides the code and MARQUES_VALEUR.
    if (nTailleType(nCodeType) == 0 || (nType & ~(0xff | MARQUES_VALEUR)) != 0)
    {
        nStatut = STATUT_MAUVAIS_TYPE;
        return false;
    }
    if (bDetenteur(nCodeType))
    {
        // The record keeps a string of its own, not the conversion's.
        uint8_t tabZone[20] = {};
        // Converts into a scratch area first, so a failed conversion leaves the record untouched.
        nStatut = nEcritPayload(Valeur, nCodeType, tabZone);
        if (nStatut != STATUT_OK)
            return false;
        void* pTexte;
        std::memcpy(&pTexte, tabZone, sizeof(pTexte));
        LibereValeur(pValeur);
        Installe(pValeur, static_cast<uint16_t>(nType));
        std::memcpy(pCharge(pConv(pValeur)), &pTexte, sizeof(pTexte));
        // The string now belongs to the record, so it is taken off the count of conversion
        // strings.
        --CVMHote::Instance().Compteurs().nTextesConversion;
        return true;
    }
    uint8_t tabZone[20] = {};
    nStatut = nEcritPayload(Valeur, nCodeType, tabZone);
    if (nStatut != STATUT_OK)
        return false;
    LibereValeur(pValeur);
    Installe(pValeur, static_cast<uint16_t>(nType));
    uint8_t* c = pConv(pValeur);
    if (nCodeType == TYPE_TEXTE)
    {
        // The area's text belongs to the conversion; the record keeps its own copy.
        const char16_t* psz;
        std::memcpy(&psz, tabZone, sizeof(psz));
        nStatut = nSetTexte(c, psz, nLongueurBornee(psz, SIZE_MAX));
        // The conversion's own text is released once copied.
        LibereResultat(tabZone, nCodeType);
        return nStatut == STATUT_OK;
    }
    // Other types' payloads are copied byte for byte.
    std::memcpy(pCharge(c), tabZone, 20);
    return true;
}

void PoseBrut(void* pValeur, uint16_t nType, const void* pOctets, size_t nTaille)
{
    LibereValeur(pValeur);
    Installe(pValeur, nType);
    // Copies at most 20 bytes; longer input is cut.
    if (nTaille != 0)
        std::memcpy(pCharge(pConv(pValeur)), pOctets, nTaille < 20 ? nTaille : 20);
}

void* pMotValeur(const void* pValeur)
{
    return pMot(pCharge(pConv(const_cast<void*>(pValeur))));
}

bool bPoseVide(void* pValeur, int32_t nType)
{
    // Unknown types are refused before the record is touched.
    if (nTailleType(static_cast<uint8_t>(nType)) == 0)
        return false;
    LibereValeur(pValeur);
    Installe(pValeur, static_cast<uint16_t>(nType));
    return true;
}

bool bPoseDetenu(void* pValeur, int32_t nType, const void* p, size_t nOctets)
{
    if (!bDetenteur(static_cast<uint8_t>(nType)))
        return false;
    void* pNouveau =
        nType == TYPE_OCTETS
            ? pOctetsHote(static_cast<const uint8_t*>(p), nOctets)
            : pChaineHote(std::u16string_view(static_cast<const char16_t*>(p), nOctets / 2),
                          nGenreChaineHote(nType));
    // A failed allocation leaves the record as it was.
    if (pNouveau == nullptr)
        return false;
    LibereValeur(pValeur);
    Installe(pValeur, static_cast<uint16_t>(nType));
    std::memcpy(pCharge(pConv(pValeur)), &pNouveau, sizeof(pNouveau));
    return true;
}

bool bLitOctetsValeur(const void* pValeur, std::vector<uint8_t>& tabOctets)
{
    auto* c = pConv(const_cast<void*>(pValeur));
    tabOctets.clear();
    // An empty record yields no bytes and succeeds.
    if (nCode(c) == 0)
        return true;
    uint32_t n = 0;
    if (nAppelleSlot<int32_t>(c, 13, &n) != 0)
        return false;
    tabOctets.resize(n);
    if (n == 0)
        return true;
    // Skips the copy for zero bytes, so data() of an empty vector is never passed.
    if (nAppelleSlot<int32_t>(c, 14, tabOctets.data()) != 0)
        return false;
    return true;
}

bool bLitValeur(const void* pValeur, uint16_t& nType, stPivot& Valeur)
{
    auto* c = pConv(const_cast<void*>(pValeur));
    nType = nTypeMot(c);
    if (nCode(c) == 0)
    {
        // An empty record has no form: it reads as nothing.
        Valeur = stPivot{};
        Valeur.nGenre = stPivot::TEXTE;
        return true;
    }
    void* pChargeLue = nullptr;
    // Reads the payload address through the record's slot rather than at a fixed offset, so
    // records with their own converter are read too.
    if (nAppelleSlot<int32_t>(c, valeur::SLOT_ADRESSE_VALEUR, &pChargeLue) != 0 ||
        pChargeLue == nullptr)
        return false;
    // The low byte of nType picks the decoder.
    return nLitPayload(pChargeLue, static_cast<uint8_t>(nType), Valeur) == STATUT_OK;
}

} // namespace hote
