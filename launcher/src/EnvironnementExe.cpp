// The launcher's environment and its file questions. A path is a device path, or a path of this
// machine (starting with "/") for a launcher run from outside the device folder.
#include "launcher/EnvironnementExe.h"

#include <platform/DeviceRoot.h>
#include <platform/Text.h>

#include <filesystem>
#include <fstream>

stEnvironnementExe gstEnvironnementExe;

namespace
{
bool bCheminMachine(const char16_t* psz)
{
    return psz != nullptr && psz[0] == u'/';
}

std::string sNatif(const char16_t* pszChemin)
{
    if (pszChemin == nullptr)
        return {};
    if (bCheminMachine(pszChemin))
        return PlatformVersUtf8(pszChemin);
    return PlatformCheminNatif(pszChemin);
}
} // namespace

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

CXChaineW sJoint(const char16_t* pszDossier, const char16_t* pszNom)
{
    CXChaineW sChemin(pszDossier);
    const size_t nLongueur = sChemin.nLongueur();
    const char16_t cDernier = nLongueur > 0 ? sChemin.pszGet()[nLongueur - 1] : 0;
    if (cDernier != u'\\' && cDernier != u'/')
        sChemin.Ajoute(bCheminMachine(pszDossier) ? u"/" : u"\\");
    sChemin.Ajoute(pszNom);
    return sChemin;
}

bool bExiste(const char16_t* pszChemin)
{
    const std::string sChemin = sNatif(pszChemin);
    std::error_code nErreur;
    return !sChemin.empty() && std::filesystem::exists(sChemin, nErreur);
}

bool bLitFichier(const char16_t* pszChemin, uint64_t nDecalage, uint32_t nTaille,
                 uint8_t* pDestination)
{
    const std::string sChemin = sNatif(pszChemin);
    if (sChemin.empty() || (nTaille > 0 && pDestination == nullptr))
        return false;
    std::ifstream Fichier(sChemin, std::ios::binary);
    if (!Fichier)
        return false;
    Fichier.seekg(0, std::ios::end);
    const std::streamoff nFin = Fichier.tellg();
    if (nFin < 0 || nDecalage > static_cast<uint64_t>(nFin) ||
        nTaille > static_cast<uint64_t>(nFin) - nDecalage)
        return false;
    Fichier.seekg(static_cast<std::streamoff>(nDecalage), std::ios::beg);
    Fichier.read(reinterpret_cast<char*>(pDestination), nTaille);
    return Fichier.gcount() == static_cast<std::streamsize>(nTaille);
}
