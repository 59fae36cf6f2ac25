// Converters of the value types without text: the base, numbers of every width, currency,
// reals, date-times and durations, numeric objects, memory areas, counted objects and arrays of
// values; and the table of converters by type code.
#include "ChainesValeur.h"
#include "ConvertisseursInterne.h"

#include "runtime/base/CXObjetCompte.h"
#include "runtime/base/Memoire.h"
#include "runtime/frame/ModuleComposante.h"
#include "runtime/frame/ProfilComposante.h"
#include "runtime/values/Monetaire.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
// Base slots.
void DetruitRien(CXConvValeur*) {}
int32_t nAdresseSansForme(CXConvValeur*, void**)
{
    return STATUT_SANS_FORME;
}
int32_t nSortieSansForme(CXConvValeur*, void*)
{
    return STATUT_SANS_FORME;
}
// The size is dropped and the call goes back through the value's own table, so the answer depends
// on the table the value points at now, not on TableBase. A table that overrides only the unsized
// setter gets a sized one that behaves the same.
int32_t nSetBufferTailleBase(CXConvValeur* p, const void* pBuffer, uint32_t)
{
    return p->m_pTable->pfnSetBuffer(p, pBuffer);
}
// Setting a buffer on a value with no type accepts the bytes, stores nothing and reports success.
int32_t nSetBufferRien(CXConvValeur*, const void*)
{
    return 0;
}
int32_t nTexteIndisponible(CXConvValeur*, const char16_t**)
{
    return STATUT_INDISPONIBLE;
}
int32_t nLongueurIndisponible(CXConvValeur*, uint32_t*)
{
    return STATUT_INDISPONIBLE;
}
int32_t nPositifBase(CXConvValeur*)
{
    return 1;
}
// The raw-form slots forward to the buffer-form slots of the value's current table, so a type that
// defines its buffer form has the same raw form unless it overrides these.
int32_t nTailleBruteBase(CXConvValeur* p, uint32_t* pn)
{
    return p->m_pTable->pfnGetTailleBuffer(p, pn);
}
int32_t nBrutBase(CXConvValeur* p, void* pSortie)
{
    return p->m_pTable->pfnGetBuffer(p, pSortie);
}
// The text slots below chain through the current table: sized calls drop the size, code-page calls
// drop the code page, and the unsized ANSI and Unicode slots hand the text pointer to the buffer
// setter as plain bytes.
int32_t nAnsiTailleBase(CXConvValeur* p, const char* psz, uint32_t)
{
    return p->m_pTable->pfnSetTexteAnsi(p, psz);
}
int32_t nAnsiBase(CXConvValeur* p, const char* psz)
{
    return p->m_pTable->pfnSetBuffer(p, psz);
}
int32_t nUnicodeTailleBase(CXConvValeur* p, const char16_t* psz, uint32_t)
{
    return p->m_pTable->pfnSetTexteUnicode(p, psz);
}
int32_t nUnicodeBase(CXConvValeur* p, const char16_t* psz)
{
    return p->m_pTable->pfnSetBuffer(p, psz);
}
int32_t nAnsiTailleCPBase(CXConvValeur* p, uint32_t, const char* psz, uint32_t n)
{
    return p->m_pTable->pfnSetTexteAnsiTaille(p, psz, n);
}
int32_t nAnsiCPBase(CXConvValeur* p, uint32_t, const char* psz)
{
    return p->m_pTable->pfnSetTexteAnsi(p, psz);
}
int32_t nUnicodeTailleCPBase(CXConvValeur* p, uint32_t, const char16_t* psz, uint32_t n)
{
    return p->m_pTable->pfnSetTexteUnicodeTaille(p, psz, n);
}
int32_t nUnicodeCPBase(CXConvValeur* p, uint32_t, const char16_t* psz)
{
    return p->m_pTable->pfnSetTexteUnicode(p, psz);
}
int32_t nUnicodeOptionBase(CXConvValeur* p, const char16_t* psz, uint32_t n, uint32_t)
{
    return p->m_pTable->pfnSetBufferTaille(p, psz, n);
}
int32_t nChaineTailleIndisponible(CXConvValeur*, const char16_t*, uint32_t)
{
    return STATUT_INDISPONIBLE;
}
int32_t nChaineIndisponible(CXConvValeur*, const char16_t*)
{
    return STATUT_INDISPONIBLE;
}
void LibereRien(CXConvValeur*) {}

// The base copy takes only the marks; the destination keeps its own type code and payload.
void CopieMarquesSeules(CXConvValeur* p, CXValeur* pDestination)
{
    CopieMarques(p, pDestination);
}

// Text setters of types with no text form.
int32_t nAnsiTailleOctets(CXConvValeur* p, const char* psz, uint32_t n)
{
    return p->m_pTable->pfnSetBufferTaille(p, psz, psz != nullptr ? n : 0);
}
int32_t nAnsiOctets(CXConvValeur* p, const char* psz)
{
    return p->m_pTable->pfnSetTexteAnsiTaille(p, psz, nLongueurAnsi(psz));
}
int32_t nUnicodeTailleOctets(CXConvValeur* p, const char16_t* psz, uint32_t n)
{
    // UTF-16 counts become byte counts. With n = 3 the call passes 6 bytes. A count at or above
    // 0x7FFFFFFF would wrap when doubled in 32 bits, so it is passed as 0 instead.
    return p->m_pTable->pfnSetBufferTaille(p, psz, psz != nullptr && n < 0x7FFFFFFF ? 2 * n : 0);
}
int32_t nUnicodeOctets(CXConvValeur* p, const char16_t* psz)
{
    return p->m_pTable->pfnSetTexteUnicodeTaille(p, psz, nLongueurLarge(psz));
}
int32_t nAnsiTailleRefuse(CXConvValeur*, const char*, uint32_t)
{
    return STATUT_INDISPONIBLE;
}
int32_t nAnsiRefuse(CXConvValeur*, const char*)
{
    return STATUT_INDISPONIBLE;
}
int32_t nUnicodeTailleRefuse(CXConvValeur*, const char16_t*, uint32_t)
{
    return STATUT_INDISPONIBLE;
}
int32_t nUnicodeRefuse(CXConvValeur*, const char16_t*)
{
    return STATUT_INDISPONIBLE;
}
int32_t nUnicodeOptionRefuse(CXConvValeur*, const char16_t*, uint32_t, uint32_t)
{
    return STATUT_INDISPONIBLE;
}
} // namespace

int32_t nSansForme(CXConvValeur*, uint32_t*)
{
    return STATUT_SANS_FORME;
}

int32_t nRefuse(CXConvValeur*)
{
    return STATUT_INDISPONIBLE;
}

// The initialiser is positional, so its order must match the field order of stTableConvertisseur.
// Every other table starts from a copy of this one and overwrites only the slots its type needs.
stTableConvertisseur TableBase()
{
    return {&DetruitRien,
            &CopieMarquesSeules,
            &nSansForme,
            &nAdresseSansForme,
            &nSortieSansForme,
            &nSansForme,
            &nAdresseSansForme,
            &nSortieSansForme,
            &nSetBufferTailleBase,
            &nSetBufferRien,
            &nTexteIndisponible,
            &nLongueurIndisponible,
            &nPositifBase,
            &nTailleBruteBase,
            &nBrutBase,
            &nRefuse,
            &nRefuse,
            &nAnsiTailleBase,
            &nAnsiBase,
            &nUnicodeTailleBase,
            &nUnicodeBase,
            &nAnsiTailleCPBase,
            &nAnsiCPBase,
            &nUnicodeTailleCPBase,
            &nUnicodeCPBase,
            &nUnicodeOptionBase,
            &nChaineTailleIndisponible,
            &nChaineIndisponible,
            &LibereRien};
}

// The four text setters store the text's code units as raw bytes through the sized buffer setter.
// A fixed type therefore keeps the first N bytes of the text and zero-fills the rest.
void AjouteTextesEnOctets(stTableConvertisseur& t)
{
    t.pfnSetTexteAnsiTaille = &nAnsiTailleOctets;
    t.pfnSetTexteAnsi = &nAnsiOctets;
    t.pfnSetTexteUnicodeTaille = &nUnicodeTailleOctets;
    t.pfnSetTexteUnicode = &nUnicodeOctets;
}

// The option setter is also replaced here. AjouteTextesEnOctets leaves that slot at its base,
// which forwards to the sized buffer setter.
void RefuseTextes(stTableConvertisseur& t)
{
    t.pfnSetTexteAnsiTaille = &nAnsiTailleRefuse;
    t.pfnSetTexteAnsi = &nAnsiRefuse;
    t.pfnSetTexteUnicodeTaille = &nUnicodeTailleRefuse;
    t.pfnSetTexteUnicode = &nUnicodeRefuse;
    t.pfnSetTexteUnicodeTailleOption = &nUnicodeOptionRefuse;
}

// Only the bits inside MASQUE_MARQUES come from the source. Every other bit of the destination's
// type code is left as it was.
void CopieMarques(const CXConvValeur* p, CXValeur* pDestination)
{
    CXConvValeur& Cible = pDestination->Conv();
    Cible.m_nType =
        static_cast<uint16_t>((Cible.m_nType & ~MASQUE_MARQUES) | (p->m_nType & MASQUE_MARQUES));
}

// A null destination and a copy onto itself are skipped. The type is set first, then the payload
// is written through the destination, and the marks are applied last.
void CopieParCharge(CXConvValeur* p, CXValeur* pDestination)
{
    if (pDestination == nullptr || pDestination == p->pValeur())
        return;
    pDestination->SetType(nCodeCopie(p->m_nType), false);
    pDestination->SetBuffer(p->m_tabCharge);
    CopieMarques(p, pDestination);
}

// The copied code is the low byte of the source type. A type whose low byte is TYPE_CHAINEVM_ANSI
// but which has other bits set becomes TYPE_CHAINEVM when the profile asks for strict 16-bit
// copies.
uint8_t nCodeCopie(uint16_t nTypeSource)
{
    const auto nCode = static_cast<uint8_t>(nTypeSource);
    if (nCode == TYPE_CHAINEVM_ANSI && nTypeSource != TYPE_CHAINEVM_ANSI &&
        gstProfilComposante.bCopieType16Stricte)
        return TYPE_CHAINEVM;
    return nCode;
}

namespace
{
// Numbers and records of a fixed size: the payload is every form.
template <typename T> struct stFixe
{
    static constexpr uint32_t N = sizeof(T);

    static int32_t nTaille(CXConvValeur*, uint32_t* pn)
    {
        *pn = N;
        return 0;
    }
    static int32_t nAdresse(CXConvValeur* p, void** pp)
    {
        *pp = p->m_tabCharge;
        return 0;
    }
    static int32_t nGet(CXConvValeur* p, void* pSortie)
    {
        std::memcpy(pSortie, p->m_tabCharge, N);
        return 0;
    }
    static int32_t nSet(CXConvValeur* p, const void* pBuffer)
    {
        if (pBuffer == nullptr)
            return STATUT_INDISPONIBLE;
        std::memcpy(p->m_tabCharge, pBuffer, N);
        return 0;
    }
    // A short buffer fills the low bytes, the rest zero.
    static int32_t nSetTaille(CXConvValeur* p, const void* pBuffer, uint32_t nTaille)
    {
        // The payload is cleared first so that a short buffer leaves no stale bytes. For
        // stFixe<uint32_t> with nTaille 2, bytes 0 and 1 are copied and bytes 2 and 3 become 0; a
        // longer buffer is cut to N.
        std::memset(p->m_tabCharge, 0, N);
        if (pBuffer != nullptr)
            std::memcpy(p->m_tabCharge, pBuffer, nTaille < N ? nTaille : N);
        return 0;
    }

    static stTableConvertisseur Table()
    {
        // The value form and the buffer form are the same N payload bytes, so each pair of slots
        // shares one function.
        stTableConvertisseur t = TableBase();
        t.pfnCopieVers = &CopieParCharge;
        t.pfnGetTailleValeur = t.pfnGetTailleBuffer = &nTaille;
        t.pfnGetAdresseValeur = t.pfnGetAdresseBuffer = &nAdresse;
        t.pfnGetValeur = t.pfnGetBuffer = &nGet;
        t.pfnSetBuffer = &nSet;
        t.pfnSetBufferTaille = &nSetTaille;
        AjouteTextesEnOctets(t);
        return t;
    }
};

// Unsigned integers wrap; 1 when they did, the 8-byte ones too: reaching the top bit is no
// overflow for them, and the wrap from the largest value to 0 is one.
template <typename T> int32_t nPasNonSigne(CXConvValeur* p, bool bMonte)
{
    const T v = LitCharge<T>(p);
    const T r = bMonte ? static_cast<T>(v + 1u) : static_cast<T>(v - 1u);
    EcritCharge<T>(p, r);
    // For uint8_t, 255 + 1 gives 0, and since 0 < 255 the result is 1. Likewise 0 - 1 gives 255,
    // and since 255 > 0 the result is 1.
    return (bMonte ? r < v : r > v) ? 1 : 0;
}

// Signed integers: the step is computed unsigned; 1 when it left the range (64-bit: never).
template <typename T> int32_t nPasSigne(CXConvValeur* p, bool bMonte)
{
    using U = std::make_unsigned_t<T>;
    const T v = LitCharge<T>(p);
    // The arithmetic is done unsigned so that stepping past the range is defined. For int8_t, 127
    // + 1 stores -128.
    const U u =
        bMonte ? static_cast<U>(static_cast<U>(v) + 1u) : static_cast<U>(static_cast<U>(v) - 1u);
    EcritCharge<T>(p, static_cast<T>(u));
    // For 8-byte types the wrap still happens, but it is reported as 0.
    if constexpr (sizeof(T) == 8)
        return 0;
    else
        return (bMonte ? v == std::numeric_limits<T>::max() : v == std::numeric_limits<T>::min())
                   ? 1
                   : 0;
}

template <typename T> int32_t nPositifSigne(CXConvValeur* p)
{
    return LitCharge<T>(p) >= 0 ? 1 : 0;
}

// PAS is a template argument so the lambdas capture nothing and convert to plain function
// pointers. When bSigne is false, nPositifBase stays in place and every value reads as positive.
template <typename T, int32_t (*PAS)(CXConvValeur*, bool)>
stTableConvertisseur TableEntier(bool bSigne)
{
    stTableConvertisseur t = stFixe<T>::Table();
    t.pfnIncremente = [](CXConvValeur* p) { return PAS(p, true); };
    t.pfnDecremente = [](CXConvValeur* p) { return PAS(p, false); };
    if (bSigne)
        t.pfnEstPositif = &nPositifSigne<T>;
    return t;
}

// The step is done in double: the value goes to text, then to a double, gets the step added, and
// comes back through snprintf and parsing. On a failed conversion the payload is left unchanged
// and 1 is returned.
int32_t nPasMonetaire(CXConvValeur* p, double dPas)
{
    MONETAIRE m = LitCharge<MONETAIRE>(p);
    MONETAIRE r;
    if (pMonetaireDepuisReel(&r, dMonetaireVersReel(&m) + dPas) == nullptr)
        return 1;
    EcritCharge<MONETAIRE>(p, r);
    return 0;
}

int32_t nPasReel4(CXConvValeur* p, double dPas)
{
    const double d = static_cast<double>(LitCharge<float>(p)) + dPas;
    // The sum is checked in double against the largest finite float. When it is past that limit, 1
    // is returned and the float is left untouched.
    if (std::fabs(d) > 3.4028234663852886e38)
        return 1;
    EcritCharge<float>(p, static_cast<float>(d));
    return 0;
}

// Numeric objects of the host.
IXNumerique* pNumerique(const CXConvValeur* p)
{
    // The payload holds only a pointer to the host's numeric object.
    return LitCharge<IXNumerique*>(p);
}

void DetruitNumerique(CXConvValeur* p)
{
    IXNumerique* pObjet = pNumerique(p);
    // The payload is cleared before the object is released, so the value no longer refers to it
    // whatever LibereNumerique does. Without a factory the object is not released.
    EcritCharge<IXNumerique*>(p, nullptr);
    if (pObjet != nullptr && gstModule.pFabriqueNumerique != nullptr)
        gstModule.pFabriqueNumerique->LibereNumerique(pObjet);
}

void CopieNumerique(CXConvValeur* p, CXValeur* pDestination)
{
    if (pDestination == nullptr || pDestination == p->pValeur())
        return;
    pDestination->SetNumerique(pNumerique(p));
    CopieMarques(p, pDestination);
}

// The value form is the pointer itself. The buffer form is the object's own encoding of
// TAILLE_FORME_NUMERIQUE bytes, written by nGetForme. That form has no address in the payload, so
// nAdresseIndisponible fills the buffer-address slot.
int32_t nTailleNumeriqueValeur(CXConvValeur*, uint32_t* pn)
{
    *pn = sizeof(void*);
    return 0;
}
int32_t nTailleNumeriqueBuffer(CXConvValeur*, uint32_t* pn)
{
    *pn = TAILLE_FORME_NUMERIQUE;
    return 0;
}
int32_t nAdresseCharge(CXConvValeur* p, void** pp)
{
    *pp = p->m_tabCharge;
    return 0;
}
int32_t nValeurPointeur(CXConvValeur* p, void* pSortie)
{
    std::memcpy(pSortie, p->m_tabCharge, sizeof(void*));
    return 0;
}
int32_t nAdresseIndisponible(CXConvValeur*, void**)
{
    return STATUT_INDISPONIBLE;
}
int32_t nFormeNumerique(CXConvValeur* p, void* pSortie)
{
    IXNumerique* pObjet = pNumerique(p);
    return pObjet != nullptr ? pObjet->nGetForme(pSortie) : STATUT_INDISPONIBLE;
}
// The unsized setter treats the buffer as another IXNumerique and copies it into the object
// already held. With no held object or no source it refuses.
int32_t nSetNumerique(CXConvValeur* p, const void* pSource)
{
    IXNumerique* pObjet = pNumerique(p);
    if (pObjet == nullptr || pSource == nullptr)
        return STATUT_INDISPONIBLE;
    return pObjet->nCopieDe(static_cast<const IXNumerique*>(pSource));
}
// The sized setter treats the buffer as an encoded form. It needs at least TAILLE_FORME_NUMERIQUE
// bytes and a held object.
int32_t nSetFormeNumerique(CXConvValeur* p, const void* pForme, uint32_t nTaille)
{
    IXNumerique* pObjet = pNumerique(p);
    if (pObjet == nullptr || pForme == nullptr || nTaille < TAILLE_FORME_NUMERIQUE)
        return STATUT_INDISPONIBLE;
    return pObjet->nSetForme(pForme);
}
int32_t nPositifNumerique(CXConvValeur* p)
{
    IXNumerique* pObjet = pNumerique(p);
    // A missing object counts as positive.
    return pObjet != nullptr && pObjet->bEstNegatif() ? 0 : 1;
}

stTableConvertisseur TableNumerique()
{
    stTableConvertisseur t = TableBase();
    t.pfnDetruit = &DetruitNumerique;
    t.pfnCopieVers = &CopieNumerique;
    t.pfnGetTailleValeur = &nTailleNumeriqueValeur;
    t.pfnGetAdresseValeur = &nAdresseCharge;
    t.pfnGetValeur = &nValeurPointeur;
    t.pfnGetTailleBuffer = &nTailleNumeriqueBuffer;
    t.pfnGetAdresseBuffer = &nAdresseIndisponible;
    t.pfnGetBuffer = &nFormeNumerique;
    t.pfnSetBuffer = &nSetNumerique;
    t.pfnSetBufferTaille = &nSetFormeNumerique;
    t.pfnEstPositif = &nPositifNumerique;
    RefuseTextes(t);
    return t;
}

// Memory areas: {address, size}, not owned.
constexpr size_t DECALAGE_TAILLE_ZONE = sizeof(void*);

int32_t nTailleZoneValeur(CXConvValeur*, uint32_t* pn)
{
    *pn = DECALAGE_TAILLE_ZONE + sizeof(uint32_t);
    return 0;
}
int32_t nValeurZone(CXConvValeur* p, void* pSortie)
{
    std::memcpy(pSortie, p->m_tabCharge, DECALAGE_TAILLE_ZONE + sizeof(uint32_t));
    return 0;
}
int32_t nTailleZone(CXConvValeur* p, uint32_t* pn)
{
    *pn = LitCharge<uint32_t>(p, DECALAGE_TAILLE_ZONE);
    return 0;
}
int32_t nAdresseZone(CXConvValeur* p, void** pp)
{
    *pp = LitCharge<void*>(p);
    return 0;
}
// The zone's bytes are copied into pSortie, which must hold nTailleZone bytes. An empty zone or a
// null address copies nothing and still succeeds.
int32_t nCopieZone(CXConvValeur* p, void* pSortie)
{
    const uint32_t n = LitCharge<uint32_t>(p, DECALAGE_TAILLE_ZONE);
    const void* pAdresse = LitCharge<void*>(p);
    if (n != 0 && pAdresse != nullptr)
        std::memcpy(pSortie, pAdresse, n);
    return 0;
}
// Only the address is recorded, and the size becomes 0 because none is known. No bytes are copied,
// and the zone never frees them.
int32_t nSetZone(CXConvValeur* p, const void* pBuffer)
{
    EcritCharge<const void*>(p, pBuffer);
    EcritCharge<uint32_t>(p, 0, DECALAGE_TAILLE_ZONE);
    return 0;
}
int32_t nSetZoneTaille(CXConvValeur* p, const void* pBuffer, uint32_t nTaille)
{
    EcritCharge<const void*>(p, pBuffer);
    EcritCharge<uint32_t>(p, nTaille, DECALAGE_TAILLE_ZONE);
    return 0;
}
// The destination ends up pointing at the same memory with the same size; no bytes are duplicated.
void CopieZone(CXConvValeur* p, CXValeur* pDestination)
{
    if (pDestination == nullptr || pDestination == p->pValeur())
        return;
    pDestination->SetZoneMemoire(LitCharge<void*>(p), LitCharge<uint32_t>(p, DECALAGE_TAILLE_ZONE));
    CopieMarques(p, pDestination);
}

stTableConvertisseur TableZone()
{
    stTableConvertisseur t = TableBase();
    t.pfnCopieVers = &CopieZone;
    t.pfnGetTailleValeur = &nTailleZoneValeur;
    t.pfnGetAdresseValeur = &nAdresseCharge;
    t.pfnGetValeur = &nValeurZone;
    t.pfnGetTailleBuffer = &nTailleZone;
    t.pfnGetAdresseBuffer = &nAdresseZone;
    t.pfnGetBuffer = &nCopieZone;
    t.pfnSetBuffer = &nSetZone;
    t.pfnSetBufferTaille = &nSetZoneTaille;
    AjouteTextesEnOctets(t);
    return t;
}

// Counted objects: the reference count in the object's second word, released by its slot 1.
CXObjetCompte* pObjet(const CXConvValeur* p)
{
    return LitCharge<CXObjetCompte*>(p);
}
void DetruitObjet(CXConvValeur* p)
{
    // The payload is cleared before Libere runs, so the value never keeps a pointer to a released
    // object.
    CXObjetCompte* pO = pObjet(p);
    EcritCharge<CXObjetCompte*>(p, nullptr);
    if (pO != nullptr)
        pO->Libere();
}
int32_t nSetObjet(CXConvValeur* p, const void* pBuffer)
{
    if (pBuffer == nullptr)
        return STATUT_INDISPONIBLE;
    // The buffer holds a pointer to the object, not the object itself.
    auto* pNouveau = LitMemoire<CXObjetCompte*>(pBuffer);
    // The new reference is taken before the old one is released. Assigning the object the value
    // already holds would otherwise release its last reference and free it before it is stored
    // again.
    if (pNouveau != nullptr)
        pNouveau->AjouteReference();
    DetruitObjet(p);
    EcritCharge<CXObjetCompte*>(p, pNouveau);
    return 0;
}
int32_t nSetObjetTaille(CXConvValeur* p, const void* pBuffer, uint32_t nTaille)
{
    return nTaille < sizeof(void*) ? STATUT_INDISPONIBLE : nSetObjet(p, pBuffer);
}

stTableConvertisseur TableObjet()
{
    // Built on stFixe<void*>, so the getters expose the pointer and copying moves the pointer
    // bytes through the destination's SetBuffer.
    stTableConvertisseur t = stFixe<void*>::Table();
    t.pfnDetruit = &DetruitObjet;
    t.pfnSetBuffer = &nSetObjet;
    t.pfnSetBufferTaille = &nSetObjetTaille;
    RefuseTextes(t);
    return t;
}

// Arrays of values: {block of records the value owns, count}.
constexpr size_t DECALAGE_NOMBRE = sizeof(void*);

void DetruitTableau(CXConvValeur* p)
{
    // The payload is cleared before destruction. Each record is destroyed in place, because
    // nSetTableauTaille built them with placement new inside one block from pAlloue.
    auto* pBloc = LitCharge<CXValeur*>(p);
    const uint32_t n = LitCharge<uint32_t>(p, DECALAGE_NOMBRE);
    EcritCharge<CXValeur*>(p, nullptr);
    EcritCharge<uint32_t>(p, 0, DECALAGE_NOMBRE);
    if (pBloc == nullptr)
        return;
    for (uint32_t i = 0; i < n; ++i)
        pBloc[i].~CXValeur();
    LibereMemoire(pBloc);
}
int32_t nAdresseTableau(CXConvValeur* p, void** pp)
{
    *pp = LitCharge<void*>(p);
    return 0;
}
int32_t nBufferIndisponible(CXConvValeur*, void*)
{
    return STATUT_INDISPONIBLE;
}
int32_t nTailleIndisponible(CXConvValeur*, uint32_t*)
{
    return STATUT_INDISPONIBLE;
}
// The records are copied into a block of the value's own: a value never frees what a caller
// keeps.
int32_t nSetTableauTaille(CXConvValeur* p, const void* pBuffer, uint32_t nNombre)
{
    const auto* pSource = static_cast<const CXValeur*>(pBuffer);
    if (pSource == nullptr)
        nNombre = 0;
    CXValeur* pBloc = nullptr;
    if (nNombre != 0)
    {
        // This limit keeps nNombre * sizeof(CXValeur) at or below 0x7FFFFFFF, so the allocation
        // size cannot wrap.
        if (nNombre > 0x7FFFFFFF / sizeof(CXValeur))
            return STATUT_VALEUR_MEMOIRE;
        pBloc = static_cast<CXValeur*>(pAlloue(nNombre * sizeof(CXValeur)));
        if (pBloc == nullptr)
            return STATUT_VALEUR_MEMOIRE;
        // The new block is fully built before the old one is destroyed. A source inside the
        // value's own records stays valid while it is copied, and a failed allocation leaves the
        // old array intact.
        for (uint32_t i = 0; i < nNombre; ++i)
            new (&pBloc[i]) CXValeur(pSource[i]);
    }
    DetruitTableau(p);
    EcritCharge<CXValeur*>(p, pBloc);
    EcritCharge<uint32_t>(p, nNombre, DECALAGE_NOMBRE);
    return 0;
}
int32_t nSetTableau(CXConvValeur* p, const void* pBuffer)
{
    // Without a count, the buffer is taken as a single record.
    return nSetTableauTaille(p, pBuffer, 1);
}

// The value form reuses the zone helpers, since the {pointer, count} layout is the same. The
// buffer address gives the block itself, while the buffer and raw forms are refused. Copying keeps
// the base CopieMarquesSeules, so only the marks reach the destination.
stTableConvertisseur TableTableauValeurs()
{
    stTableConvertisseur t = TableBase();
    t.pfnDetruit = &DetruitTableau;
    t.pfnGetTailleValeur = &nTailleZoneValeur;
    t.pfnGetAdresseValeur = &nAdresseCharge;
    t.pfnGetValeur = &nValeurZone;
    t.pfnGetTailleBuffer = &nTailleIndisponible;
    t.pfnGetAdresseBuffer = &nAdresseTableau;
    t.pfnGetBuffer = &nBufferIndisponible;
    t.pfnGetTailleBrute = &nTailleIndisponible;
    t.pfnGetBrut = &nBufferIndisponible;
    t.pfnSetBuffer = &nSetTableau;
    t.pfnSetBufferTaille = &nSetTableauTaille;
    RefuseTextes(t);
    return t;
}

template <typename T> const stTableConvertisseur* pTableFixe()
{
    // Each T gets its own function-local static, built on the first call and shared afterwards.
    static const stTableConvertisseur t = stFixe<T>::Table();
    return &t;
}
} // namespace

const stTableConvertisseur* pTableConvertisseur(uint8_t nCode)
{
    // Tables live as long as the module: values of any age point at them. One object holds them
    // all, so that a call checks one initialisation, not one per table: values ask at every
    // copy.
    struct stTables
    {
        stTableConvertisseur Base = TableBase();
        stTableConvertisseur Booleen = stFixe<uint32_t>::Table();
        stTableConvertisseur N1 = TableEntier<uint8_t, &nPasNonSigne<uint8_t>>(false);
        stTableConvertisseur N2 = TableEntier<uint16_t, &nPasNonSigne<uint16_t>>(false);
        stTableConvertisseur N4 = TableEntier<uint32_t, &nPasNonSigne<uint32_t>>(false);
        stTableConvertisseur N8 = TableEntier<uint64_t, &nPasNonSigne<uint64_t>>(false);
        stTableConvertisseur E1 = TableEntier<int8_t, &nPasSigne<int8_t>>(true);
        stTableConvertisseur E2 = TableEntier<int16_t, &nPasSigne<int16_t>>(true);
        stTableConvertisseur E4 = TableEntier<int32_t, &nPasSigne<int32_t>>(true);
        stTableConvertisseur E8 = TableEntier<int64_t, &nPasSigne<int64_t>>(true);
        // T14 steps as a signed 32-bit integer. bSigne is false, so it always reports positive.
        stTableConvertisseur T14 = TableEntier<int32_t, &nPasSigne<int32_t>>(false);
        stTableConvertisseur Monetaire = [] {
            stTableConvertisseur t = stFixe<MONETAIRE>::Table();
            t.pfnIncremente = [](CXConvValeur* p) { return nPasMonetaire(p, 1.0); };
            t.pfnDecremente = [](CXConvValeur* p) { return nPasMonetaire(p, -1.0); };
            t.pfnEstPositif = [](CXConvValeur* p) {
                // The top bit of payload byte 9 is the sign bit that the currency code reads as
                // bit 15 of tabMots[4], on a little-endian layout of the MONETAIRE.
                return (p->m_tabCharge[9] & 0x80) == 0 ? 1 : 0;
            };
            return t;
        }();
        stTableConvertisseur R4 = [] {
            stTableConvertisseur t = stFixe<float>::Table();
            t.pfnIncremente = [](CXConvValeur* p) { return nPasReel4(p, 1.0); };
            t.pfnDecremente = [](CXConvValeur* p) { return nPasReel4(p, -1.0); };
            t.pfnEstPositif = [](CXConvValeur* p) { return LitCharge<float>(p) >= 0.0f ? 1 : 0; };
            return t;
        }();
        stTableConvertisseur R8 = [] {
            stTableConvertisseur t = stFixe<double>::Table();
            // Double steps have no range check and always return 0; infinities and NaN pass
            // through unchanged.
            t.pfnIncremente = [](CXConvValeur* p) {
                EcritCharge<double>(p, LitCharge<double>(p) + 1.0);
                return 0;
            };
            t.pfnDecremente = [](CXConvValeur* p) {
                EcritCharge<double>(p, LitCharge<double>(p) - 1.0);
                return 0;
            };
            // -0.0 counts as positive, and NaN as not positive.
            t.pfnEstPositif = [](CXConvValeur* p) { return LitCharge<double>(p) >= 0.0 ? 1 : 0; };
            return t;
        }();
        stTableConvertisseur Numerique = TableNumerique();
        stTableConvertisseur Zone = TableZone();
        stTableConvertisseur Objet = TableObjet();
        stTableConvertisseur TableauValeurs = TableTableauValeurs();
    };
    // The local static is built once, on the first call; C++ makes that initialisation
    // thread-safe.
    static const stTables T;

    switch (nCode)
    {
    case TYPE_BOOLEEN:
        return &T.Booleen;
    case TYPE_ENTIER_SANS_SIGNE_1:
        return &T.N1;
    case TYPE_ENTIER_SANS_SIGNE_2:
        return &T.N2;
    case TYPE_ENTIER_SANS_SIGNE_4:
        return &T.N4;
    case TYPE_ENTIER_SANS_SIGNE_8:
        return &T.N8;
    case TYPE_ENTIER_1:
        return &T.E1;
    case TYPE_ENTIER_2:
        return &T.E2;
    case TYPE_ENTIER_4:
    case TYPE_ENTIER_4_BIS:
        return &T.E4;
    case TYPE_ENTIER_8:
        return &T.E8;
    case TYPE_MONETAIRE:
        return &T.Monetaire;
    case TYPE_REEL_4:
        return &T.R4;
    case TYPE_REEL_8:
        return &T.R8;
    case TYPE_NUMERIQUE:
        // When the profile turns the numeric type off, such values get the base table, which has
        // no forms.
        return gstProfilComposante.bSansTypeNumerique ? &T.Base : &T.Numerique;
    case TYPE_14:
        return &T.T14;
    case TYPE_CHAINEVM_ANSI:
    case TYPE_CHAINEVM:
        return pTableChaineVM(nCode);
    case TYPE_CARACTERE:
        return pTableCaractere();
    case TYPE_CHAINE:
        return pTableChaine();
    case TYPE_DATE:
        return pTableDate();
    case TYPE_HEURE:
        return pTableHeure();
    case TYPE_DATEHEURE:
    case TYPE_DUREE:
        // Date-times and durations share an 8-byte fixed table, with no step or sign slots.
        return pTableFixe<int64_t>();
    case TYPE_CHAINE_BINAIRE:
        return pTableChaineBinaire();
    case TYPE_ZONE_MEMOIRE:
        return &T.Zone;
    case TYPE_30:
    case TYPE_TABLEAU:
    case TYPE_65:
        return &T.Objet;
    case TYPE_TABLEAU_VALEURS:
        return &T.TableauValeurs;
    default:
        return &T.Base;
    }
}

// A code has a converter when its table differs from the one code 0 gets. Codes that map to the
// base table, such as TYPE_NUMERIQUE when the profile turns it off, return false.
bool bTypeAConvertisseur(uint8_t nCode)
{
    return nCode != 0 && pTableConvertisseur(nCode) != pTableConvertisseur(0);
}
