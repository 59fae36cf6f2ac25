// What only the wide owned strings do: code-page conversion, character tables, case-insensitive
// comparisons by locale, fields and tokens, numbers and message formatting.
#include "runtime/strings/CXChaineW.h"

#include "runtime/frame/MessagesModule.h"
#include "runtime/text/Collation.h"
#include "runtime/text/TransformeTable.h"

#include <platform/CodePage.h>
#include <platform/File.h>
#include <platform/Text.h>

#include <climits>
#include <cstring>

CXChaineW::CXChaineW(const char* psz)
{
    // The narrow text is read in code page CP_1252.
    AffecteMultiOctet(psz, CP_1252);
}

CXChaineW::CXChaineW(const char16_t* pszFormat, const CXListeArguments& Arguments)
{
    FormateMessage(pszFormat, Arguments);
}

void CXChaineW::AffecteMultiOctet(const char* psz, uint32_t nPage)
{
    if (psz == nullptr)
    {
        Vide();
        return;
    }
    // With -1 as source length, MultiByteToWideChar converts up to and including the terminator
    // and returns the units written, or 0 on failure.
    AffecteConverti(std::strlen(psz), [psz, nPage](char16_t* pBuffer, int nCapacite) {
        return MultiByteToWideChar(nPage, 0, psz, -1, pBuffer, nCapacite);
    });
}

void CXChaineW::SansAccents()
{
    Transforme(MODE_SANS_ACCENTS);
}

void CXChaineW::Transforme(uint32_t nMode)
{
    const size_t n = nLongueur();
    // The length must fit the signed sizes nTransformeChaine takes.
    if (n == 0 || n >= INT_MAX)
        return;
    // Dropping characters only shortens the text: it is transformed into its own block.
    const CXChaineW sSource(*this);
    if (sSource.m_psz == nullptr)
        return;
    // The capacity passed is n + 1 units, leaving room for the terminator.
    const int32_t nEcrits = nTransformeChaine(nMode, m_psz, static_cast<int32_t>(n + 1),
                                              sSource.m_psz, static_cast<int32_t>(n), true);
    // A negative result leaves an empty text; otherwise the text ends after the units written.
    m_psz[nEcrits >= 0 ? nEcrits : 0] = 0;
}

bool CXChaineW::bEgalSansCasse(const char16_t* psz) const
{
    // An empty holder equals a null or empty text and nothing else; a non-empty holder never
    // equals one.
    if (bEstVide() || psz == nullptr || psz[0] == 0)
        return bEstVide() && (psz == nullptr || psz[0] == 0);
    return nCompareChaine(m_psz, psz, 3) == 0;
}

bool CXChaineW::bCommenceParSansCasse(const char16_t* psz) const
{
    const size_t n = psz != nullptr ? wcslen(psz) : 0;
    // A text longer than this holder can be neither its prefix nor its suffix.
    return n <= nLongueur() && Gauche(n).bEgalSansCasse(psz);
}

bool CXChaineW::bFinitParSansCasse(const char16_t* psz) const
{
    const size_t n = psz != nullptr ? wcslen(psz) : 0;
    return n <= nLongueur() && Droite(n).bEgalSansCasse(psz);
}

// Fields are numbered from 0. Field n starts after the n-th separator and runs to the next one or
// the end. Example: "a;bb;c" with ";" and n = 1 gives position 2, length 2. Too few separators
// gives false.
bool CXChaineW::bPositionChamp(int32_t n, const char16_t* pszSeparateur, int32_t& nPosition,
                               int32_t& nLongueurChamp) const
{
    const size_t nSeparateur = pszSeparateur != nullptr ? wcslen(pszSeparateur) : 0;
    if (m_psz == nullptr || nSeparateur == 0 || n < 0)
        return false;
    size_t nDebut = 0;
    for (int32_t k = 0; k < n; ++k)
    {
        const int32_t i = nCherche(pszSeparateur, nDebut);
        if (i < 0)
            return false;
        nDebut = static_cast<size_t>(i) + nSeparateur;
    }
    const int32_t nFin = nCherche(pszSeparateur, nDebut);
    nPosition = static_cast<int32_t>(nDebut);
    nLongueurChamp = (nFin < 0 ? static_cast<int32_t>(nLongueur()) : nFin) - nPosition;
    return true;
}

bool CXChaineW::bExtraitChamp(int32_t n, const char16_t* pszSeparateur, CXChaineW& sSortie) const
{
    int32_t nPosition = 0;
    int32_t nChamp = 0;
    if (!bPositionChamp(n, pszSeparateur, nPosition, nChamp))
        return false;
    sSortie = Milieu(static_cast<size_t>(nPosition), static_cast<size_t>(nChamp));
    return true;
}

bool CXChaineW::bExtraitChampCaractere(int32_t n, char16_t c, CXChaineW& sSortie) const
{
    const char16_t szSeparateur[2] = {c, 0};
    return !bEstVide() && bExtraitChamp(n, szSeparateur, sSortie);
}

bool CXChaineW::RemplaceChamp(int32_t n, const char16_t* pszSeparateur, const char16_t* psz)
{
    int32_t nPosition = 0;
    int32_t nChamp = 0;
    if (!bPositionChamp(n, pszSeparateur, nPosition, nChamp))
        return false;
    // A field at the very end, after a final separator, is added rather than replaced.
    if (static_cast<size_t>(nPosition) == nLongueur())
        Ajoute(psz);
    else
        RemplacePartie(static_cast<size_t>(nPosition), static_cast<size_t>(nChamp), psz);
    return true;
}

// Runs of separators are skipped, so empty tokens are never counted. Example: ",,a,,b" with ","
// and n = 1 gives "b". A null separator set makes the whole text one token.
bool CXChaineW::bExtraitJeton(int32_t n, const char16_t* pszSeparateurs, CXChaineW& sSortie) const
{
    const auto bSeparateur = [pszSeparateurs](char16_t c) {
        return pszSeparateurs != nullptr && wcschr(pszSeparateurs, c) != nullptr;
    };
    const size_t nTotal = nLongueur();
    size_t i = 0;
    for (int32_t k = 0; i < nTotal; ++k)
    {
        while (i < nTotal && bSeparateur(m_psz[i]))
            ++i;
        if (i == nTotal)
            break;
        const size_t nDebut = i;
        while (i < nTotal && !bSeparateur(m_psz[i]))
            ++i;
        if (k == n)
        {
            sSortie = Milieu(nDebut, i - nDebut);
            return true;
        }
    }
    return false;
}

// A negative count, or one past the end, reads to the end. Letters of either case count from 10;
// reading stops at the first unit that is not a digit of the base. Example: "1F" in base 16 gives
// 31, "12z" in base 10 gives 12.
int64_t CXChaineW::nVersEntier(uint32_t nBase, size_t nDebut, int32_t nNombre) const
{
    const size_t nTotal = nLongueur();
    size_t nFin = nTotal;
    if (nNombre >= 0 && nDebut + static_cast<size_t>(nNombre) < nTotal)
        nFin = nDebut + static_cast<size_t>(nNombre);
    // Unsigned arithmetic: too many digits wrap as on the device instead of overflowing.
    uint64_t nValeur = 0;
    for (size_t i = nDebut; i < nFin; ++i)
    {
        const char16_t c = m_psz[i];
        uint32_t nChiffre;
        if (c >= u'0' && c <= u'9')
            nChiffre = c - u'0';
        else if (c >= u'a' && c <= u'z')
            nChiffre = c - u'a' + 10;
        else if (c >= u'A' && c <= u'Z')
            nChiffre = c - u'A' + 10;
        else
            break;
        if (nChiffre >= nBase)
            break;
        nValeur = nValeur * nBase + nChiffre;
    }
    return static_cast<int64_t>(nValeur);
}

void CXChaineW::FormateMessage(const char16_t* pszFormat, const CXListeArguments& Arguments)
{
    // A null format leaves the text unchanged.
    if (pszFormat != nullptr)
        nFormateTexte(pszFormat, *this, Arguments);
}

void CXChaineW::NomFichierTemporaire(const char16_t* pszPrefixe)
{
    char16_t szDossier[MAX_PATH + 1];
    char16_t szNom[MAX_PATH + 1];
    // A returned length above the buffer size means the path did not fit.
    const DWORD n = GetTempPathW(MAX_PATH + 1, szDossier);
    // With 0 as the unique number, GetTempFileNameW makes up the name and creates the empty file.
    if (n == 0 || n > MAX_PATH || GetTempFileNameW(szDossier, pszPrefixe, 0, szNom) == 0)
    {
        Vide();
        return;
    }
    Affecte(szNom);
}
