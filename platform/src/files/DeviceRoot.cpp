// Device paths below the device root folder, with the device's case-insensitive names.
#include "platform/DeviceRoot.h"
#include "Interne.h"

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Symbolic links in the root (a temporary folder, say) must not hide that a path lies below it.
fs::path CheminReel(const fs::path& chemin)
{
    std::error_code ec;
    fs::path absolu = fs::absolute(chemin, ec);
    if (ec)
    {
        absolu = chemin;
    }
    fs::path reel = fs::weakly_canonical(absolu, ec);
    return ec ? absolu.lexically_normal() : reel;
}
// Whether a folder entry's name folds to the folded name; a name in ASCII, as most are, is
// compared where it stands, without its conversion.
bool bMemeNomPlie(std::string_view sEntree, const std::u16string& sPlie)
{
    if (std::all_of(sEntree.begin(), sEntree.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    {
        if (sEntree.size() != sPlie.size())
        {
            return false;
        }
        for (size_t i = 0; i < sEntree.size(); ++i)
        {
            if (towlower16(static_cast<char16_t>(sEntree[i])) != sPlie[i])
            {
                return false;
            }
        }
        return true;
    }
    return PlatformPlie(PlatformDepuisUtf8(sEntree)) == sPlie;
}

// The user's home: HOME when it is absolute, else the password database's entry.
std::string sDossierUtilisateur()
{
    const char* pszMaison = std::getenv("HOME");
    if (pszMaison != nullptr && pszMaison[0] == '/')
    {
        return pszMaison;
    }
    passwd Entree{};
    passwd* pEntree = nullptr;
    std::vector<char> tampon(16384);
    if (getpwuid_r(getuid(), &Entree, tampon.data(), tampon.size(), &pEntree) == 0 &&
        pEntree != nullptr && pEntree->pw_dir != nullptr && pEntree->pw_dir[0] == '/')
    {
        return pEntree->pw_dir;
    }
    return {};
}

// Without QZ_DEVICE_ROOT the device lives among the user's data, never in the folder a program
// runs from: run from a source tree, a device path would land on the sources.
fs::path RacineParDefaut()
{
    const char* pszDonnees = std::getenv("XDG_DATA_HOME");
    if (pszDonnees != nullptr && pszDonnees[0] == '/')
    {
        return fs::path(pszDonnees) / "qz" / "device";
    }
    const std::string sMaison = sDossierUtilisateur();
    if (!sMaison.empty())
    {
        return fs::path(sMaison) / ".local" / "share" / "qz" / "device";
    }
    // No home at all (a service account): a folder of this user in the temporary folder.
    std::error_code ec;
    fs::path temporaire = fs::temp_directory_path(ec);
    if (ec)
    {
        temporaire = "/tmp";
    }
    return temporaire / ("qz-device-" + std::to_string(getuid()));
}
} // namespace

std::string PlatformTrouveDansDossier(const std::string& sDossier, std::u16string_view sNom)
{
    std::error_code ec;
    const std::string sExact = PlatformVersUtf8(sNom);
    if (fs::exists(fs::path(sDossier) / sExact, ec))
    {
        return sExact;
    }
    // The entries' names straight from the folder: a path object for each, with its parts, cost
    // many times the comparison, and every resource lookup of a module without a resource file
    // walks its whole folder.
    const std::u16string sPlie = PlatformPlie(sNom);
    DIR* pDossier = opendir(sDossier.c_str());
    if (pDossier == nullptr)
    {
        return {};
    }
    std::string sTrouve;
    while (const dirent* pEntree = readdir(pDossier))
    {
        const std::string_view sEntree = pEntree->d_name;
        if (sEntree != "." && sEntree != ".." && bMemeNomPlie(sEntree, sPlie))
        {
            sTrouve = sEntree;
            break;
        }
    }
    closedir(pDossier);
    return sTrouve;
}

std::string PlatformRacineDevice()
{
    const char* pszRacine = std::getenv("QZ_DEVICE_ROOT");
    fs::path racine =
        pszRacine != nullptr && *pszRacine != 0 ? fs::path(pszRacine) : RacineParDefaut();
    std::error_code ec;
    fs::path absolu = fs::absolute(racine, ec);
    if (!ec)
    {
        racine = absolu;
    }
    std::string sRacine = racine.lexically_normal().string();
    while (sRacine.size() > 1 && sRacine.back() == '/')
    {
        sRacine.pop_back();
    }
    fs::create_directories(sRacine, ec);
    return sRacine;
}

std::string PlatformCheminNatif(LPCWSTR pszCheminDevice)
{
    if (pszCheminDevice == nullptr || pszCheminDevice[0] != u'\\')
    {
        return {};
    }
    std::string sChemin = PlatformRacineDevice();
    bool bExiste = true;
    const std::u16string_view sDevice(pszCheminDevice);
    size_t nDebut = 0;
    while (nDebut < sDevice.size())
    {
        size_t nFin = nDebut;
        while (nFin < sDevice.size() && !PlatformEstSeparateur(sDevice[nFin]))
        {
            ++nFin;
        }
        const std::u16string_view sComposant = sDevice.substr(nDebut, nFin - nDebut);
        nDebut = nFin + 1;
        if (sComposant.empty() || sComposant == u".")
        {
            continue;
        }
        // A device path must never leave the root.
        if (sComposant == u"..")
        {
            return {};
        }
        std::string sNom;
        if (bExiste)
        {
            sNom = PlatformTrouveDansDossier(sChemin, sComposant);
            bExiste = !sNom.empty();
        }
        if (!bExiste)
        {
            sNom = PlatformVersUtf8(sComposant);
        }
        sChemin += '/';
        sChemin += sNom;
    }
    return sChemin;
}

std::u16string PlatformCheminDevice(const std::string& sCheminNatif)
{
    if (sCheminNatif.empty())
    {
        return {};
    }
    const fs::path racine = CheminReel(PlatformRacineDevice());
    const fs::path chemin = CheminReel(sCheminNatif);
    auto [itRacine, itChemin] =
        std::mismatch(racine.begin(), racine.end(), chemin.begin(), chemin.end());
    // A trailing separator leaves an empty last element.
    if (itRacine != racine.end() && !(std::next(itRacine) == racine.end() && itRacine->empty()))
    {
        return {};
    }
    std::u16string sDevice;
    for (; itChemin != chemin.end(); ++itChemin)
    {
        if (!itChemin->empty())
        {
            sDevice += u'\\';
            sDevice += PlatformDepuisUtf8(itChemin->string());
        }
    }
    return sDevice.empty() ? u"\\" : sDevice;
}

// Paths and logs must convert whatever they hold: what cannot be converted becomes U+FFFD.
std::string PlatformVersUtf8(const std::u16string_view sTexte)
{
    std::string s(
        static_cast<size_t>(PlatformUtf16VersUtf8(sTexte.data(), sTexte.size(), nullptr, true)),
        '\0');
    PlatformUtf16VersUtf8(sTexte.data(), sTexte.size(), s.data(), true);
    return s;
}

std::u16string PlatformDepuisUtf8(const std::string_view sTexte)
{
    const auto* p = reinterpret_cast<const unsigned char*>(sTexte.data());
    std::u16string s(static_cast<size_t>(PlatformUtf8VersUtf16(p, sTexte.size(), nullptr, true)),
                     u'\0');
    PlatformUtf8VersUtf16(p, sTexte.size(), s.data(), true);
    return s;
}

std::string PlatformDossierEtat(const char* pszNom)
{
    std::string sDossier = PlatformRacineDevice() + "/.platform/" + pszNom;
    std::error_code ec;
    fs::create_directories(sDossier, ec);
    return ec ? std::string() : sDossier;
}

std::string PlatformNomFichierSur(std::u16string_view sNom)
{
    static const char acHexa[] = "0123456789ABCDEF";
    std::string sSur;
    for (const char c : PlatformVersUtf8(sNom))
    {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '_' || b == '-')
        {
            sSur += c;
        }
        else
        {
            sSur += '%';
            sSur += acHexa[b >> 4];
            sSur += acHexa[b & 15];
        }
    }
    return sSur;
}

bool PlatformProcessusVivant(uint32_t nPid)
{
    if (nPid == 0 || (kill(static_cast<pid_t>(nPid), 0) != 0 && errno != EPERM))
    {
        return false;
    }
    // A process that ended but was not yet waited for is gone as well.
    std::ifstream flux("/proc/" + std::to_string(nPid) + "/stat");
    std::string sLigne;
    std::getline(flux, sLigne);
    const size_t nFin = sLigne.rfind(')');
    return nFin == std::string::npos || nFin + 2 >= sLigne.size() || sLigne[nFin + 2] != 'Z';
}
