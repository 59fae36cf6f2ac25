// Code-page conversions into shared strings. A marked string (last unit the end marker) keeps
// its marker across a conversion: the marker is never handed to the code page, and the marker of
// the target kind is appended after. UTF-8 has no such marker: 0xFF is converted like any byte.
#include "runtime/strings/CXChaineVM.h"

#include <platform/CodePage.h>

#include <climits>
#include <cstring>

namespace
{
// The UTF-8 code page, for which no end marker is recognised or added.
constexpr uint32_t CODE_PAGE_UTF8 = 65001;
constexpr char16_t MARQUEUR_TEXTE = 0xFFFF;
constexpr uint8_t MARQUEUR_OCTETS = 0xFF;

// A marker is honoured only for a string flagged as marked and only outside UTF-8.
bool bRegleMarqueur(bool bMarque, uint32_t nCodePage)
{
    return bMarque && nCodePage != CODE_PAGE_UTF8;
}

// The platform conversions count in int: longer sources are cut there.
int nEntier(uint32_t n)
{
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}
} // namespace

// The platform call runs twice: first to size the result, then to convert into a block holding
// that many units plus one when a marker will follow. With n == -1 the length is measured by
// strnlen, bounded by INT_MAX.
int32_t CXChaineVM::nConvertitAnsi(const char* pSource, int32_t n, uint32_t nCodePage,
                                   uint32_t nOptions, bool bMarqueur)
{
    Libere();
    if (n == -1)
        n = pSource != nullptr ? nEntier(static_cast<uint32_t>(strnlen(pSource, INT_MAX))) : 0;
    // An empty or null source leaves this holder empty, with no block, and reports success.
    if (n < 1 || pSource == nullptr)
        return STATUT_CHAINE_OK;
    const int nCaracteres = MultiByteToWideChar(nCodePage, nOptions, pSource, n, nullptr, 0);
    const uint32_t nPlace =
        static_cast<uint32_t>(nCaracteres > 0 ? nCaracteres : 0) + (bMarqueur ? 1 : 0);
    // At least one unit is always allocated, even when the size query returned 0.
    int32_t nStatut = nNouveauBloc(nPlace > 0 ? nPlace : 1);
    if (nStatut != STATUT_CHAINE_OK)
        return nStatut;
    const int nEcrits = nCaracteres > 0
                            ? MultiByteToWideChar(nCodePage, nOptions, pSource, n,
                                                  static_cast<char16_t*>(pGetBloc()), nCaracteres)
                            : 0;
    // The length and the type are written before the status is checked. A failed conversion
    // therefore leaves an empty block typed CONVERTIE and returns STATUT_CHAINE_CONVERSION.
    EcritLongueur(static_cast<uint32_t>(nEcrits > 0 ? nEcrits : 0));
    FixeTypeChaineVM(pGetBloc(), TYPE_CHAINE_CONVERTIE);
    if (nEcrits <= 0)
        return STATUT_CHAINE_CONVERSION;
    // The marker goes after the converted units, and only when the conversion wrote something.
    return bMarqueur ? nAjouteMarqueur() : STATUT_CHAINE_OK;
}

int32_t CXChaineVM::nAffecteAnsi(const char* pSource, int32_t n, uint32_t nCodePage,
                                 uint32_t nOptions)
{
    return nConvertitAnsi(pSource, n, nCodePage, nOptions, false);
}

int32_t CXChaineVM::nDepuisOctetsCP(const CXChaineVMOctets& Octets, uint32_t nCodePage,
                                    uint32_t nOptions)
{
    // The source may be shared with this holder's own block: a reference keeps it alive.
    const CXChaineVMOctets Source(Octets);
    // Example: flagged bytes 'a', 'b', 0xFF with a non-UTF-8 code page give n = 2. Those two bytes
    // are decoded and 0xFFFF is appended afterwards.
    uint32_t n = Source.nLongueur();
    const bool bMarqueur = n > 0 && bRegleMarqueur(Source.bMarque(), nCodePage) &&
                           Source.pGet()[n - 1] == MARQUEUR_OCTETS;
    if (bMarqueur)
        --n;
    // A source that is only the marker cannot go through nConvertitAnsi, whose early return for n
    // < 1 would drop the marker. This branch instead builds a block holding just the text marker.
    if (bMarqueur && n == 0)
    {
        Libere();
        const int32_t nStatut = nAjouteMarqueur();
        FixeTypeChaineVM(pGetBloc(), TYPE_CHAINE_CONVERTIE);
        return nStatut;
    }
    return nConvertitAnsi(reinterpret_cast<const char*>(Source.pGet()), nEntier(n), nCodePage,
                          nOptions, bMarqueur);
}

// The marked flag is set only when appending the marker succeeded.
int32_t CXChaineVM::nAjouteMarqueur()
{
    const int32_t nStatut = nAjoute(&MARQUEUR_TEXTE, 1);
    if (nStatut == STATUT_CHAINE_OK)
        pEntete()->nDrapeaux |= DRAPEAU_CHAINE_MARQUE;
    return nStatut;
}

// Decodes into a temporary text and then keeps its UTF-16 units as a byte string. A conversion
// status is passed on, but only after the adoption has succeeded.
int32_t CXChaineVMOctets::nAffecteAnsiUnicode(const char* pSource, int32_t n, uint32_t nCodePage,
                                              uint32_t nOptions)
{
    CXChaineVM Texte;
    const int32_t nStatut = Texte.nAffecteAnsi(pSource, n, nCodePage, nOptions);
    Libere();
    if (nStatut != STATUT_CHAINE_OK && nStatut != STATUT_CHAINE_CONVERSION)
        return nStatut;
    // An empty or null source produces no block, and this byte string stays empty.
    if (Texte.pGetBloc() == nullptr)
        return STATUT_CHAINE_OK;
    // The text's block becomes this byte string's (or a copy when shared): units stay as they are.
    const int32_t nAdoption = nAdopteTexte(Texte);
    FixeTypeChaineVM(pGetBloc(), TYPE_CHAINE_OCTETS);
    return nAdoption != STATUT_CHAINE_OK ? nAdoption : nStatut;
}

// Unlike the text side, an empty source that carries a marker still yields a block holding just
// the byte marker. When pDefautUtilise is given, it receives 1 if the default character was used
// and 0 otherwise.
int32_t CXChaineVMOctets::nConvertitUnicode(const char16_t* pSource, int32_t n, uint32_t nCodePage,
                                            uint32_t nOptions, const char* pszDefaut,
                                            int32_t* pDefautUtilise, bool bMarqueur)
{
    Libere();
    if (n < 1 || pSource == nullptr)
        return bMarqueur ? nAjouteMarqueur() : STATUT_CHAINE_OK;
    const int nOctets =
        WideCharToMultiByte(nCodePage, nOptions, pSource, n, nullptr, 0, nullptr, nullptr);
    // The byte count from the size query, plus one byte when a marker will follow.
    const uint32_t nPlace = static_cast<uint32_t>(nOctets > 0 ? nOctets : 0) + (bMarqueur ? 1 : 0);
    int32_t nStatut = nNouveauBloc(nPlace > 0 ? nPlace : 1);
    if (nStatut != STATUT_CHAINE_OK)
        return nStatut;
    BOOL bDefaut = 0;
    const int nEcrits =
        nOctets > 0 ? WideCharToMultiByte(nCodePage, nOptions, pSource, n,
                                          static_cast<char*>(pGetBloc()), nOctets, pszDefaut,
                                          pDefautUtilise != nullptr ? &bDefaut : nullptr)
                    : 0;
    // Set even when nothing was converted; bDefaut then stays 0.
    if (pDefautUtilise != nullptr)
        *pDefautUtilise = bDefaut != 0 ? 1 : 0;
    EcritLongueur(static_cast<uint32_t>(nEcrits > 0 ? nEcrits : 0));
    if (nEcrits <= 0)
        return STATUT_CHAINE_CONVERSION;
    return bMarqueur ? nAjouteMarqueur() : STATUT_CHAINE_OK;
}

int32_t CXChaineVMOctets::nAffecteUnicodeCP(const char16_t* pSource, int32_t n, uint32_t nCodePage,
                                            uint32_t nOptions, const char* pszDefaut,
                                            int32_t* pDefautUtilise)
{
    return nConvertitUnicode(pSource, n, nCodePage, nOptions, pszDefaut, pDefautUtilise, false);
}

// The last unit is dropped before encoding only when it is 0xFFFF, the string is flagged, and the
// code page is not UTF-8.
int32_t CXChaineVMOctets::nDepuisUnites(const char16_t* pSource, uint32_t n, bool bMarque,
                                        uint32_t nCodePage, uint32_t nOptions,
                                        const char* pszDefaut, int32_t* pDefautUtilise)
{
    const bool bMarqueur =
        n > 0 && bRegleMarqueur(bMarque, nCodePage) && pSource[n - 1] == MARQUEUR_TEXTE;
    return nConvertitUnicode(pSource, nEntier(bMarqueur ? n - 1 : n), nCodePage, nOptions,
                             pszDefaut, pDefautUtilise, bMarqueur);
}

int32_t CXChaineVMOctets::nDepuisChaineCP(const CXChaineVM& Texte, uint32_t nCodePage,
                                          uint32_t nOptions, const char* pszDefaut,
                                          int32_t* pDefautUtilise)
{
    // This reference keeps the source block alive even if Texte shares this object's block, which
    // the conversion releases first.
    const CXChaineVM Source(Texte);
    return nDepuisUnites(Source.pGet(), Source.nLongueur(), Source.bMarque(), nCodePage, nOptions,
                         pszDefaut, pDefautUtilise);
}

// The byte length is halved and an odd last byte is ignored: 5 bytes give 2 units. The units are
// copied into a heap buffer before being encoded.
int32_t CXChaineVMOctets::nDepuisOctetsUnicodeCP(const CXChaineVMOctets& Octets, uint32_t nCodePage,
                                                 uint32_t nOptions, const char* pszDefaut,
                                                 int32_t* pDefautUtilise)
{
    const CXChaineVMOctets Source(Octets);
    // Units are read byte by byte: the block holds them at any alignment the host gave.
    const uint32_t n = Source.nLongueur() / 2;
    char16_t* pUnites = n > 0 ? static_cast<char16_t*>(pAlloue(size_t{n} * 2)) : nullptr;
    if (n > 0 && pUnites == nullptr)
    {
        Libere();
        return STATUT_CHAINE_MEMOIRE;
    }
    if (n > 0)
        memcpy(pUnites, Source.pGet(), size_t{n} * 2);
    const int32_t nStatut =
        nDepuisUnites(pUnites, n, Source.bMarque(), nCodePage, nOptions, pszDefaut, pDefautUtilise);
    // The temporary units are freed whatever status the encoding returned.
    LibereMemoire(pUnites);
    return nStatut;
}

int32_t CXChaineVMOctets::nAjouteMarqueur()
{
    const int32_t nStatut = nAjoute(&MARQUEUR_OCTETS, 1);
    if (nStatut == STATUT_CHAINE_OK)
        pEntete()->nDrapeaux |= DRAPEAU_CHAINE_MARQUE;
    return nStatut;
}
