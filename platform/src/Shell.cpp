// Special folders of the shell, and what it opens: programs and installation cabinets.
#include "platform/Shell.h"
#include "CabinetInterne.h"
#include "Interne.h"
#include "platform/Cabinet.h"
#include "platform/DeviceRoot.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Process.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

BOOL SHGetSpecialFolderPath(HWND, LPWSTR pszChemin, int nDossier, BOOL bCree)
{
    const char16_t* pszDossier = nDossier == CSIDL_WINDOWS   ? u"\\Windows"
                                 : nDossier == CSIDL_STARTUP ? u"\\Windows\\StartUp"
                                                             : nullptr;
    if (pszChemin == nullptr || pszDossier == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    try
    {
        if (bCree)
        {
            std::error_code ec;
            std::filesystem::create_directories(PlatformCheminNatif(pszDossier), ec);
            if (ec)
            {
                return Echec(ERROR_ACCESS_DENIED, FALSE);
            }
        }
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
    wcscpy(pszChemin, pszDossier);
    return TRUE;
}

namespace
{
bool bEstCabinet(LPCWSTR pszFichier)
{
    const std::u16string sNom = PlatformPlie(pszFichier);
    return sNom.size() > 4 && sNom.compare(sNom.size() - 4, 4, u".cab") == 0;
}

// The member's bytes as a new file, flushed before it counts as written.
bool bEcritMembre(const std::u16string& sChemin, const std::vector<uint8_t>& octets)
{
    HANDLE hFichier = CreateFileW(sChemin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFichier == INVALID_HANDLE_VALUE)
        return false;
    bool bOk = true;
    for (size_t nFait = 0; bOk && nFait < octets.size();)
    {
        const DWORD n = static_cast<DWORD>(std::min<size_t>(octets.size() - nFait, 1u << 20));
        DWORD nEcrits = 0;
        bOk = WriteFile(hFichier, octets.data() + nFait, n, &nEcrits, nullptr) && nEcrits == n;
        nFait += n;
    }
    bOk = bOk && FlushFileBuffers(hFichier);
    const DWORD nErreur = GetLastError();
    CloseHandle(hFichier);
    SetLastError(nErreur);
    return bOk;
}

// One member's way in: the staging file beside its place, and what the place held before.
struct stPlace
{
    std::u16string sPlace;
    std::u16string sAttente;
    std::u16string sAncien;
    bool bEcrit = false;
    bool bAncien = false;
    bool bPose = false;
};

// The folders above a place that are missing are made, and noted so that a failure removes them.
bool bCreeDossiers(const std::u16string& sPlace, std::vector<std::u16string>& crees)
{
    for (size_t n = 1; n < sPlace.size(); ++n)
    {
        if (!PlatformEstSeparateur(sPlace[n]))
            continue;
        const std::u16string sDossier = sPlace.substr(0, n);
        const DWORD nAttributs = GetFileAttributesW(sDossier.c_str());
        if (nAttributs != INVALID_FILE_ATTRIBUTES)
        {
            if ((nAttributs & FILE_ATTRIBUTE_DIRECTORY) == 0)
                return Echec(ERROR_DIRECTORY, false);
            continue;
        }
        if (!CreateDirectoryW(sDossier.c_str(), nullptr))
            return false;
        crees.push_back(sDossier);
    }
    return true;
}

// Puts a staged member in its place; what was there is set aside until the whole cabinet is in.
bool bPose(stPlace& place)
{
    const DWORD nAttributs = GetFileAttributesW(place.sPlace.c_str());
    if (nAttributs != INVALID_FILE_ATTRIBUTES)
    {
        if ((nAttributs & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return Echec(ERROR_ACCESS_DENIED, false);
        if (!MoveFileExW(place.sPlace.c_str(), place.sAncien.c_str(), MOVEFILE_REPLACE_EXISTING))
            return false;
        place.bAncien = true;
    }
    if (!MoveFileW(place.sAttente.c_str(), place.sPlace.c_str()))
        return false;
    place.bEcrit = false;
    place.bPose = true;
    return true;
}

// Installs the cabinet's members below the folder (device paths, each member name a relative
// path), all or nothing: every member is written beside its place first, then moved in, in
// cabinet order, the file it replaces set aside; any failure puts back what was set aside and
// removes every file and folder the installation made. The signature member stays out.
bool bInstalleCabinet(const std::string& sCabinet, LPCWSTR pszDossier)
{
    std::ifstream fichier(sCabinet, std::ios::binary);
    const std::vector<uint8_t> octets((std::istreambuf_iterator<char>(fichier)),
                                      std::istreambuf_iterator<char>());
    std::vector<stMembreCabinet> membres;
    if (!fichier.good() && !fichier.eof())
        return Echec(ERROR_READ_FAULT, false);
    if (!PlatformLitCabinet(octets.data(), octets.size(), membres))
        return Echec(ERROR_BAD_FORMAT, false);
    std::u16string sDossier = pszDossier != nullptr && *pszDossier != 0 ? pszDossier : u"\\";
    if (!PlatformEstSeparateur(sDossier.back()))
        sDossier += u'\\';
    // The installation's own names stay its own: a member of such a name would be taken for a
    // file it set aside.
    for (const stMembreCabinet& membre : membres)
    {
        const std::u16string sPlie = PlatformPlie(PlatformDepuisUtf8(membre.sNom));
        for (const std::u16string_view sSuffixe : {u".~cab", u".~old"})
        {
            if (sPlie.size() >= sSuffixe.size() &&
                sPlie.compare(sPlie.size() - sSuffixe.size(), sSuffixe.size(), sSuffixe) == 0)
                return Echec(ERROR_BAD_FORMAT, false);
        }
    }

    std::vector<stPlace> places;
    std::vector<std::u16string> crees;
    bool bOk = true;
    for (const stMembreCabinet& membre : membres)
    {
        if (membre.sNom == MEMBRE_SIGNATURE_CABINET)
            continue;
        stPlace place;
        place.sPlace = sDossier + PlatformDepuisUtf8(membre.sNom);
        place.sAttente = place.sPlace + u".~cab";
        place.sAncien = place.sPlace + u".~old";
        bOk = bCreeDossiers(place.sPlace, crees);
        if (!bOk)
            break;
        places.push_back(place);
        bOk = bEcritMembre(place.sAttente, membre.octets);
        // A staging file that was begun is removed with the others.
        places.back().bEcrit = true;
        if (!bOk)
            break;
    }
    for (size_t i = 0; bOk && i < places.size(); ++i)
        bOk = bPose(places[i]);
    const DWORD nErreur = GetLastError();
    for (auto it = places.rbegin(); it != places.rend(); ++it)
    {
        if (bOk)
        {
            if (it->bAncien)
                DeleteFileW(it->sAncien.c_str());
            continue;
        }
        if (it->bPose)
            DeleteFileW(it->sPlace.c_str());
        if (it->bAncien)
            MoveFileW(it->sAncien.c_str(), it->sPlace.c_str());
        if (it->bEcrit)
            DeleteFileW(it->sAttente.c_str());
    }
    if (bOk)
        return true;
    for (auto it = crees.rbegin(); it != crees.rend(); ++it)
        RemoveDirectoryW(it->c_str());
    return Echec(nErreur != ERROR_SUCCESS ? nErreur : ERROR_WRITE_FAULT, false);
}
} // namespace

BOOL ShellExecuteEx(SHELLEXECUTEINFO* pInfos)
{
    if (pInfos == nullptr || pInfos->cbSize != sizeof(SHELLEXECUTEINFO) ||
        pInfos->lpFile == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    const auto refuse = [pInfos](DWORD nErreur, uintptr_t nInstance) {
        pInfos->hInstApp = reinterpret_cast<HINSTANCE>(nInstance);
        return Echec(nErreur, FALSE);
    };
    try
    {
        const std::string sFichier = PlatformCheminNatif(pInfos->lpFile);
        std::error_code ec;
        if (sFichier.empty() || !std::filesystem::is_regular_file(sFichier, ec))
        {
            return refuse(ERROR_FILE_NOT_FOUND, SE_ERR_FNF);
        }
        const bool bOuvre =
            pInfos->lpVerb == nullptr || PlatformPlie(pInfos->lpVerb) == PlatformPlie(u"open");
        if (bOuvre && bEstCabinet(pInfos->lpFile))
        {
            return bInstalleCabinet(sFichier, pInfos->lpDirectory)
                       ? TRUE
                       : refuse(GetLastError(), SE_ERR_NOASSOC);
        }
        if (!bOuvre || access(sFichier.c_str(), X_OK) != 0)
        {
            return refuse(ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
        }
        PROCESS_INFORMATION infos{};
        if (!CreateProcessW(pInfos->lpFile, pInfos->lpParameters, nullptr, nullptr, FALSE, 0,
                            nullptr, pInfos->lpDirectory, nullptr, &infos))
        {
            return refuse(GetLastError(), SE_ERR_FNF);
        }
        CloseHandle(infos.hThread);
        if ((pInfos->fMask & SEE_MASK_NOCLOSEPROCESS) != 0)
        {
            pInfos->hProcess = infos.hProcess;
        }
        else
        {
            CloseHandle(infos.hProcess);
        }
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}
