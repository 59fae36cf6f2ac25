// The launcher's environment and its file questions, asked through the runtime's stream holder
// and the platform's file calls.
#include "launcher/EnvironnementExe.h"

#include <runtime/files/CXStream.h>

#include <platform/Error.h>
#include <platform/File.h>
#include <platform/Module.h>
#include <platform/Text.h>

#include <cstdarg>
#include <string>
#include <vector>

stEnvironnementExe gstEnvironnementExe;

// Formats like printf into a wide string and sends it, with a prefix, to the debugger output.
void JournalLanceur(const char16_t* pszFormat, ...)
{
    va_list Arguments;
    va_start(Arguments, pszFormat);
    const CXChaineW sTexte(pszFormat, Arguments);
    va_end(Arguments);
    CXChaineW sLigne(u"QZExe: ");
    sLigne.Ajoute(sTexte);
    OutputDebugStringW(sLigne);
}

// Returns the path up to, but not including, its last separator: "\a\b.exe" gives "\a". A null
// path, a path with no separator, or one whose only separator comes first gives an empty string.
CXChaineW sDossierDe(const char16_t* pszChemin)
{
    CXChaineW sDossier;
    if (pszChemin == nullptr)
        return sDossier;
    size_t nFin = 0;
    for (size_t i = 0; pszChemin[i] != 0; ++i)
    {
        if (pszChemin[i] == u'\\' || pszChemin[i] == u'/')
            nFin = i;
    }
    sDossier.AffecteN(pszChemin, nFin);
    return sDossier;
}

// The copy into std::string supplies the terminating zero the conversion needs, since a
// string_view need not end in one. nPage is the code page of the bytes.
CXChaineW sDepuisPage(std::string_view sTexte, UINT nPage)
{
    const std::string s(sTexte);
    CXChaineW sLarge;
    sLarge.AffecteMultiOctet(s.c_str(), nPage);
    return sLarge;
}

// Returns a pointer into pszChemin just past its last separator. It returns the whole string when
// there is no separator, and null for null.
const char16_t* pszNomDe(const char16_t* pszChemin)
{
    const char16_t* pszNom = pszChemin;
    for (const char16_t* p = pszChemin; p != nullptr && *p != 0; ++p)
    {
        if (*p == u'\\' || *p == u'/')
            pszNom = p + 1;
    }
    return pszNom;
}

// Cuts at the last dot of the name part only: "\a.b\c.d.exe" gives "c.d".
CXChaineW sNomSansExtension(const char16_t* pszChemin)
{
    CXChaineW sNom;
    const char16_t* pszNom = pszNomDe(pszChemin);
    if (pszNom == nullptr)
        return sNom;
    const char16_t* pszPoint = wcsrchr(pszNom, u'.');
    sNom.AffecteN(pszNom,
                  pszPoint != nullptr ? static_cast<size_t>(pszPoint - pszNom) : wcslen(pszNom));
    return sNom;
}

// Exactly one separator lies between folder and name, and an empty or null folder gives "\"
// followed by the name.
CXChaineW sJoint(const char16_t* pszDossier, const char16_t* pszNom)
{
    CXChaineW sChemin(pszDossier);
    const size_t nLongueur = sChemin.nLongueur();
    const char16_t cDernier = nLongueur > 0 ? sChemin.pszGet()[nLongueur - 1] : 0;
    // A path of this machine (a launcher run outside the device folder) keeps its own separator.
    if (cDernier != u'\\' && cDernier != u'/')
        sChemin.Ajoute(pszDossier != nullptr && pszDossier[0] == u'/' ? u"/" : u"\\");
    sChemin.Ajoute(pszNom);
    return sChemin;
}

bool bExiste(const char16_t* pszChemin)
{
    return pszChemin != nullptr && GetFileAttributesW(pszChemin) != INVALID_FILE_ATTRIBUTES;
}

// Reads at most nOctets bytes of a REG_SZ value and leaves sTexte empty on any failure. The bytes
// are taken as little-endian UTF-16 pairs and stop at the first zero character, so a value without
// its terminator is still read whole.
bool bLitTexteCle(HKEY hCle, const char16_t* pszValeur, DWORD nOctets, CXChaineW& sTexte)
{
    sTexte.Vide();
    std::vector<uint8_t> tabOctets(nOctets);
    DWORD nType = 0;
    DWORD nLus = nOctets;
    if (RegQueryValueExW(hCle, pszValeur, nullptr, &nType, tabOctets.data(), &nLus) !=
            ERROR_SUCCESS ||
        nType != REG_SZ)
        return false;
    std::u16string sValeur;
    for (DWORD i = 0; i + 1 < nLus; i += 2)
    {
        const char16_t c = static_cast<char16_t>(tabOctets[i] | tabOctets[i + 1] << 8);
        if (c == 0)
            break;
        sValeur += c;
    }
    sTexte.AffecteN(sValeur.data(), sValeur.size());
    return true;
}

// Reads exactly nTaille bytes at nDecalage into Bloc. A range that runs past the end of the file
// fails rather than reading less, and Bloc is left empty on any failure.
bool bLitFichier(const char16_t* pszChemin, uint64_t nDecalage, uint32_t nTaille,
                 CXBlocMemoire& Bloc)
{
    Bloc.SetTaille(0);
    if (pszChemin == nullptr)
        return false;
    CXStream Flux;
    if (!Flux.bOuvre(pszChemin, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                     FILE_FLAG_RANDOM_ACCESS, nullptr))
        return false;
    const int64_t nFin = Flux.nGetTaille();
    uint32_t nLus = 0;
    // The range test subtracts instead of adding, so a large offset plus size cannot wrap around.
    const bool bLu = nFin >= 0 && nDecalage <= static_cast<uint64_t>(nFin) &&
                     nTaille <= static_cast<uint64_t>(nFin) - nDecalage &&
                     Bloc.SetTaille(nTaille) &&
                     Flux.bSeek(static_cast<int64_t>(nDecalage), FILE_BEGIN) &&
                     Flux.bLit(Bloc.pGetDonnees(), nTaille, &nLus) && nLus == nTaille;
    Flux.bFerme();
    if (!bLu)
        Bloc.SetTaille(0);
    return bLu;
}
