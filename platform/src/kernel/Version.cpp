// Version resources. A version block is a tree of nodes {total length, value length, type (1:
// text), key text, padding to 4, value, padding to 4, children}; lengths are checked once, when
// the block is handed out, so that the queries can walk it without a size.
#include "platform/Version.h"
#include "Interne.h"
#include "RessourceInterne.h"
#include "platform/ResourceFile.h"

#include <cstring>
#include <optional>
#include <string>

namespace
{
constexpr size_t gnProfondeurMax = 8;

// One node of a version block, its bounds taken from the block.
struct stNoeud
{
    size_t nDebut;
    size_t nFin;
    size_t nCle;
    size_t nLongueurCle;
    size_t nValeur;
    size_t nTailleValeur;
    bool bTexte;
    uint16_t nLongueurValeur;
    size_t nEnfants;
};

size_t Aligne4(size_t n)
{
    return (n + 3) & ~size_t{3};
}

// The node at nDebut within [0, nLimite); nullopt when any part of it lies outside.
std::optional<stNoeud> Noeud(const uint8_t* p, size_t nDebut, size_t nLimite)
{
    CXLecteurOctets lecteur(p, nLimite);
    stNoeud noeud{};
    uint16_t nLongueur = 0, nType = 0;
    if (!lecteur.bVa(nDebut) || !lecteur.bLit16(nLongueur) ||
        !lecteur.bLit16(noeud.nLongueurValeur) || !lecteur.bLit16(nType) || nLongueur < 6 ||
        nLongueur > nLimite - nDebut)
    {
        return std::nullopt;
    }
    noeud.nDebut = nDebut;
    noeud.nFin = nDebut + nLongueur;
    noeud.bTexte = nType == 1;
    CXLecteurOctets dans(p, noeud.nFin);
    dans.bVa(lecteur.nPosition());
    noeud.nCle = dans.nPosition();
    for (uint16_t c = 1; c != 0;)
    {
        if (!dans.bLit16(c))
        {
            return std::nullopt;
        }
    }
    noeud.nLongueurCle = (dans.nPosition() - noeud.nCle) / 2 - 1;
    noeud.nValeur = Aligne4(dans.nPosition());
    noeud.nTailleValeur = size_t{noeud.nLongueurValeur} * (noeud.bTexte ? 2 : 1);
    if (noeud.nValeur > noeud.nFin || noeud.nTailleValeur > noeud.nFin - noeud.nValeur)
    {
        // A node without a value may end right after its key.
        if (noeud.nTailleValeur != 0)
        {
            return std::nullopt;
        }
        noeud.nValeur = noeud.nFin;
    }
    noeud.nEnfants = std::min(Aligne4(noeud.nValeur + noeud.nTailleValeur), noeud.nFin);
    return noeud;
}

bool bCleEgale(const uint8_t* p, const stNoeud& noeud, std::u16string_view sCle)
{
    if (noeud.nLongueurCle != sCle.size())
    {
        return false;
    }
    for (size_t i = 0; i < sCle.size(); ++i)
    {
        const auto c =
            static_cast<char16_t>(p[noeud.nCle + 2 * i] | p[noeud.nCle + 2 * i + 1] << 8);
        if (towlower16(c) != towlower16(sCle[i]))
        {
            return false;
        }
    }
    return true;
}

bool bValide(const uint8_t* p, const stNoeud& noeud, size_t nProfondeur)
{
    // A text value must hold its terminator, so that a caller reading up to it stays inside.
    if (noeud.bTexte && noeud.nTailleValeur > 0)
    {
        bool bTermine = false;
        for (size_t i = noeud.nValeur; i + 1 < noeud.nValeur + noeud.nTailleValeur; i += 2)
        {
            bTermine = bTermine || (p[i] == 0 && p[i + 1] == 0);
        }
        if (!bTermine)
        {
            return false;
        }
    }
    if (nProfondeur > gnProfondeurMax)
    {
        return noeud.nEnfants == noeud.nFin;
    }
    for (size_t n = noeud.nEnfants; n < noeud.nFin;)
    {
        const std::optional<stNoeud> enfant = Noeud(p, n, noeud.nFin);
        if (!enfant || !bValide(p, *enfant, nProfondeur + 1))
        {
            return false;
        }
        n = Aligne4(enfant->nFin);
    }
    return true;
}

// The version block of a file: RT_VERSION 1 of the resource file beside it.
bool bBlocVersion(LPCWSTR pszFichier, CXFichierRessources& fichier,
                  const stRessourceModule*& pVersion)
{
    if (pszFichier == nullptr || pszFichier[0] == 0)
    {
        return Echec(ERROR_INVALID_PARAMETER, false);
    }
    const std::string sModule = PlatformCheminModule(pszFichier);
    bool bEnAttente = false;
    const std::string sFichier = PlatformFichierRessourcesDe(sModule, &bEnAttente);
    // During an installation's check a library is what the installation brings: one whose file
    // or resources it does not write has no version there, not the one of the file in place.
    if (PlatformVerificationEnCours() && (!bEnAttente || PlatformFichierEnAttente(sModule).empty()))
    {
        return Echec(ERROR_FILE_NOT_FOUND, false);
    }
    if (sFichier.empty() || !fichier.bCharge(sFichier))
    {
        return Echec(sFichier.empty() ? ERROR_RESOURCE_DATA_NOT_FOUND : GetLastError(), false);
    }
    pVersion = fichier.pTrouve(MAKEINTRESOURCEW(1), RT_VERSION);
    if (pVersion == nullptr)
    {
        return false;
    }
    if (!PlatformBlocVersionValide(pVersion->pDonnees, pVersion->nTaille))
    {
        return Echec(ERROR_INVALID_DATA, false);
    }
    return true;
}
} // namespace

bool PlatformBlocVersionValide(const void* pBloc, size_t nTaille)
{
    const auto* p = static_cast<const uint8_t*>(pBloc);
    const std::optional<stNoeud> racine = p != nullptr ? Noeud(p, 0, nTaille) : std::nullopt;
    return racine && bValide(p, *racine, 0);
}

DWORD GetFileVersionInfoSizeW(LPCWSTR pszFichier, DWORD* pnHandle)
{
    try
    {
        if (pnHandle != nullptr)
        {
            *pnHandle = 0;
        }
        CXFichierRessources fichier;
        const stRessourceModule* pVersion = nullptr;
        return bBlocVersion(pszFichier, fichier, pVersion) ? pVersion->nTaille : 0;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

BOOL GetFileVersionInfoW(LPCWSTR pszFichier, DWORD, DWORD nTaille, LPVOID pBloc)
{
    try
    {
        CXFichierRessources fichier;
        const stRessourceModule* pVersion = nullptr;
        if (pBloc == nullptr)
        {
            return Echec(ERROR_INVALID_PARAMETER, FALSE);
        }
        if (!bBlocVersion(pszFichier, fichier, pVersion))
        {
            return FALSE;
        }
        if (nTaille < pVersion->nTaille)
        {
            return Echec(ERROR_INSUFFICIENT_BUFFER, FALSE);
        }
        std::memcpy(pBloc, pVersion->pDonnees, pVersion->nTaille);
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

BOOL VerQueryValueW(LPCVOID pBloc, LPCWSTR pszChemin, LPVOID* ppValeur, PUINT pnTaille)
{
    if (pBloc == nullptr || pszChemin == nullptr || ppValeur == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    const auto* p = static_cast<const uint8_t*>(pBloc);
    // The root's own length bounds the walk; GetFileVersionInfoW checked it against the block.
    const size_t nTaille = static_cast<size_t>(p[0] | p[1] << 8);
    std::optional<stNoeud> noeud = Noeud(p, 0, nTaille);
    const std::u16string_view sChemin(pszChemin);
    size_t nDebut = 0;
    while (noeud && nDebut < sChemin.size())
    {
        size_t nFin = sChemin.find(u'\\', nDebut);
        nFin = nFin == std::u16string_view::npos ? sChemin.size() : nFin;
        const std::u16string_view sCle = sChemin.substr(nDebut, nFin - nDebut);
        nDebut = nFin + 1;
        if (sCle.empty())
        {
            continue;
        }
        std::optional<stNoeud> trouve;
        for (size_t n = noeud->nEnfants; n < noeud->nFin && !trouve;)
        {
            std::optional<stNoeud> enfant = Noeud(p, n, noeud->nFin);
            if (!enfant)
            {
                break;
            }
            if (bCleEgale(p, *enfant, sCle))
            {
                trouve = enfant;
            }
            n = Aligne4(enfant->nFin);
        }
        noeud = trouve;
    }
    if (!noeud || noeud->nTailleValeur == 0)
    {
        return Echec(ERROR_RESOURCE_TYPE_NOT_FOUND, FALSE);
    }
    *ppValeur = const_cast<uint8_t*>(p + noeud->nValeur);
    if (pnTaille != nullptr)
    {
        *pnTaille = noeud->nLongueurValeur;
    }
    return TRUE;
}
