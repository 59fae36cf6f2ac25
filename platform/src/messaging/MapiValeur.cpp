// Property values of the messaging library: copies of the values callers hand in, checked
// against their type and bounded by their stated sizes, and the blocks of values handed out.
#include "MapiInterne.h"

#include <cstring>
#include <string>

namespace
{
// Copies a non-null text of at most TAILLE_VALEUR_MAPI_MAX / 2 characters, so its UTF-16 bytes
// stay within the value bound. The count stops one past the bound instead of measuring the whole
// string.
bool bTexte(LPCWSTR psz, std::u16string& s)
{
    if (psz == nullptr)
        return false;
    size_t n = 0;
    while (psz[n] != 0)
    {
        if (++n > TAILLE_VALEUR_MAPI_MAX / 2)
            return false;
    }
    s.assign(psz, n);
    return true;
}

bool bBinaire(const SBinary& Bin, OctetsMapi& o)
{
    // An empty binary may have a null pointer, and it copies as an empty range.
    if (Bin.cb > TAILLE_VALEUR_MAPI_MAX || (Bin.cb > 0 && Bin.lpb == nullptr))
        return false;
    o.assign(Bin.lpb, Bin.lpb + Bin.cb);
    return true;
}

// A copy chained to the parent block; null when it cannot be had.
void* pCopie(void* pParent, const void* pSource, size_t nOctets)
{
    void* p = nullptr;
    if (MapiAlloueEncore(static_cast<ULONG>(nOctets), pParent, &p) != S_OK)
        return nullptr;
    // Skipped for zero bytes, where pSource may be null.
    if (nOctets > 0)
        std::memcpy(p, pSource, nOctets);
    return p;
}

LPWSTR pszCopie(void* pParent, const std::u16string& s)
{
    // The terminator is copied too: "abc" takes (3 + 1) * 2 = 8 bytes.
    auto* psz = static_cast<LPWSTR>(pCopie(pParent, s.c_str(), (s.size() + 1) * sizeof(char16_t)));
    return psz;
}

bool bBinaireVers(void* pParent, const OctetsMapi& o, SBinary& Bin)
{
    // cb is set even when the copy fails; the caller then gets false.
    Bin.cb = static_cast<ULONG>(o.size());
    Bin.lpb = static_cast<LPBYTE>(pCopie(pParent, o.data(), o.size()));
    return Bin.lpb != nullptr;
}
} // namespace

HRESULT hrValeurDepuis(const SPropValue& Valeur, stValeurMapi& v)
{
    // Resets v first so that no field of an earlier value remains. The type is kept even on
    // failure.
    v = stValeurMapi{};
    v.nType = PROP_TYPE(Valeur.ulPropTag);
    switch (v.nType)
    {
    case PT_LONG:
        v.n = Valeur.Value.l;
        return S_OK;
    case PT_BOOLEAN:
        // Any non-zero boolean is stored as 1.
        v.n = Valeur.Value.b != 0 ? 1 : 0;
        return S_OK;
    case PT_SYSTIME:
        // The two halves of the FILETIME form one 64-bit count with the high word on top, and
        // bValeurVers splits it back the same way.
        v.n = static_cast<int64_t>((static_cast<uint64_t>(Valeur.Value.ft.dwHighDateTime) << 32) |
                                   Valeur.Value.ft.dwLowDateTime);
        return S_OK;
    case PT_UNICODE:
        return bTexte(Valeur.Value.lpszW, v.s) ? S_OK : MAPI_E_INVALID_PARAMETER;
    case PT_BINARY:
        return bBinaire(Valeur.Value.bin, v.o) ? S_OK : MAPI_E_INVALID_PARAMETER;
    case PT_MV_UNICODE:
    {
        const SWStringArray& tab = Valeur.Value.MVszW;
        if (tab.cValues > VALEURS_MULTIPLES_MAX || (tab.cValues > 0 && tab.lppszW == nullptr))
            return MAPI_E_INVALID_PARAMETER;
        size_t nTotal = 0;
        for (ULONG i = 0; i < tab.cValues; ++i)
        {
            std::u16string s;
            // Each text has its own bound, and all texts together may take at most
            // TAILLE_VALEUR_MAPI_MAX bytes at two per character. An array whose sum passes the
            // bound is refused whole.
            if (!bTexte(tab.lppszW[i], s) || (nTotal += s.size() * 2) > TAILLE_VALEUR_MAPI_MAX)
                return MAPI_E_INVALID_PARAMETER;
            v.tabS.push_back(std::move(s));
        }
        return S_OK;
    }
    case PT_MV_BINARY:
    {
        const SBinaryArray& tab = Valeur.Value.MVbin;
        if (tab.cValues > VALEURS_MULTIPLES_MAX || (tab.cValues > 0 && tab.lpbin == nullptr))
            return MAPI_E_INVALID_PARAMETER;
        size_t nTotal = 0;
        for (ULONG i = 0; i < tab.cValues; ++i)
        {
            OctetsMapi o;
            // Binaries follow the same rule: each must be within the bound, and their sizes summed
            // must be within it too.
            if (!bBinaire(tab.lpbin[i], o) || (nTotal += o.size()) > TAILLE_VALEUR_MAPI_MAX)
                return MAPI_E_INVALID_PARAMETER;
            v.tabO.push_back(std::move(o));
        }
        return S_OK;
    }
    default:
        // Types with no case here cannot be copied.
        return MAPI_E_INVALID_TYPE;
    }
}

void ValeurErreur(ULONG nTag, SCODE nErreur, SPropValue& Valeur)
{
    // Keeps the property id and replaces the type with PT_ERROR.
    Valeur.ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(nTag));
    Valeur.dwAlignPad = 0;
    Valeur.Value.err = nErreur;
}

// The tag takes the stored type, not the asked one, so a PT_UNSPECIFIED request gets the real type
// back. Every copy is chained to pParent. On false, the copies already made stay chained there and
// go when the caller frees pParent.
bool bValeurVers(ULONG nTag, const stValeurMapi& v, void* pParent, SPropValue& Valeur)
{
    Valeur.ulPropTag = PROP_TAG(v.nType, PROP_ID(nTag));
    Valeur.dwAlignPad = 0;
    switch (v.nType)
    {
    case PT_LONG:
        Valeur.Value.l = static_cast<LONG>(v.n);
        return true;
    case PT_BOOLEAN:
        Valeur.Value.b = v.n != 0 ? 1 : 0;
        return true;
    case PT_SYSTIME:
        Valeur.Value.ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(v.n));
        Valeur.Value.ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(v.n) >> 32);
        return true;
    case PT_UNICODE:
        Valeur.Value.lpszW = pszCopie(pParent, v.s);
        return Valeur.Value.lpszW != nullptr;
    case PT_BINARY:
        return bBinaireVers(pParent, v.o, Valeur.Value.bin);
    case PT_MV_UNICODE:
    {
        void* p = nullptr;
        if (MapiAlloueEncore(static_cast<ULONG>(v.tabS.size() * sizeof(LPWSTR)), pParent, &p) !=
            S_OK)
            return false;
        Valeur.Value.MVszW.cValues = static_cast<ULONG>(v.tabS.size());
        Valeur.Value.MVszW.lppszW = static_cast<LPWSTR*>(p);
        for (size_t i = 0; i < v.tabS.size(); ++i)
        {
            if ((Valeur.Value.MVszW.lppszW[i] = pszCopie(pParent, v.tabS[i])) == nullptr)
                return false;
        }
        return true;
    }
    case PT_MV_BINARY:
    {
        void* p = nullptr;
        if (MapiAlloueEncore(static_cast<ULONG>(v.tabO.size() * sizeof(SBinary)), pParent, &p) !=
            S_OK)
            return false;
        Valeur.Value.MVbin.cValues = static_cast<ULONG>(v.tabO.size());
        Valeur.Value.MVbin.lpbin = static_cast<SBinary*>(p);
        for (size_t i = 0; i < v.tabO.size(); ++i)
        {
            if (!bBinaireVers(pParent, v.tabO[i], Valeur.Value.MVbin.lpbin[i]))
                return false;
        }
        return true;
    }
    default:
        // A stored type with no case here is reported as not found rather than failing the call.
        ValeurErreur(nTag, MAPI_E_NOT_FOUND, Valeur);
        return true;
    }
}

const stValeurMapi* pValeurDeTag(const ProprietesMapi& Proprietes, ULONG nTag)
{
    const auto it = Proprietes.find(PROP_ID(nTag));
    if (it == Proprietes.end())
        return nullptr;
    // PT_UNSPECIFIED matches whatever type is stored, and any other type must match exactly.
    if (PROP_TYPE(nTag) != PT_UNSPECIFIED && PROP_TYPE(nTag) != it->second.nType)
        return nullptr;
    return &it->second;
}

// Without pTags, every stored property is returned under its own type. The outputs are written
// only on success. pbManque may be null, and otherwise tells whether any asked tag was missing.
HRESULT hrValeursVers(const ProprietesMapi& Proprietes, const SPropTagArray* pTags,
                      ULONG* pnValeurs, LPSPropValue* ppValeurs, bool* pbManque)
{
    std::vector<ULONG> tabTags;
    if (pTags != nullptr)
    {
        if (pTags->cValues > VALEURS_MULTIPLES_MAX)
            return MAPI_E_INVALID_PARAMETER;
        tabTags.assign(pTags->aulPropTag, pTags->aulPropTag + pTags->cValues);
    }
    else
    {
        for (const auto& [nId, v] : Proprietes)
            tabTags.push_back(PROP_TAG(v.nType, nId));
    }
    void* p = nullptr;
    // At least one value's room, so that an empty answer is still a block to free.
    const size_t nPlace = std::max<size_t>(tabTags.size(), 1);
    if (MapiAlloue(static_cast<ULONG>(nPlace * sizeof(SPropValue)), &p) != S_OK)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    auto* pValeurs = static_cast<SPropValue*>(p);
    bool bManque = false;
    for (size_t i = 0; i < tabTags.size(); ++i)
    {
        const stValeurMapi* pValeur = pValeurDeTag(Proprietes, tabTags[i]);
        if (pValeur == nullptr)
        {
            ValeurErreur(tabTags[i], MAPI_E_NOT_FOUND, pValeurs[i]);
            bManque = true;
        }
        else if (!bValeurVers(tabTags[i], *pValeur, p, pValeurs[i]))
        {
            // Freeing the block the copies were chained to undoes the whole answer.
            MAPIFreeBuffer(p);
            return MAPI_E_NOT_ENOUGH_MEMORY;
        }
    }
    *pnValeurs = static_cast<ULONG>(tabTags.size());
    *ppValeurs = pValeurs;
    if (pbManque != nullptr)
        *pbManque = bManque;
    return S_OK;
}

OctetsMapi EntreeDe(const UidMagasin& Uid, int64_t nObjet)
{
    // Layout: four zero bytes, the store id from offset 4, then the object number's low 32 bits at
    // offset 20, least significant byte first. For example, 258 is stored as 02 01 00 00.
    OctetsMapi o(TAILLE_ENTREE, 0);
    std::memcpy(o.data() + 4, Uid.data(), Uid.size());
    const auto n = static_cast<uint32_t>(nObjet);
    for (int i = 0; i < 4; ++i)
        o[20 + i] = static_cast<BYTE>(n >> (8 * i));
    return o;
}

bool bLitEntree(ULONG cb, const void* p, UidMagasin& Uid, int64_t& nObjet)
{
    // Reads what EntreeDe writes. It refuses any other size, non-zero leading bytes and object 0.
    if (cb != TAILLE_ENTREE || p == nullptr)
        return false;
    const auto* pOctets = static_cast<const BYTE*>(p);
    if (pOctets[0] != 0 || pOctets[1] != 0 || pOctets[2] != 0 || pOctets[3] != 0)
        return false;
    std::memcpy(Uid.data(), pOctets + 4, Uid.size());
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<uint32_t>(pOctets[20 + i]) << (8 * i);
    nObjet = n;
    return n != 0;
}
