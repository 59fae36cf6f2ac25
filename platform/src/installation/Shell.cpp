// Special folders of the shell, and what it opens: programs and installation cabinets.
#include "platform/Shell.h"
#include "CabinetInterne.h"
#include "Interne.h"
#include "platform/DeviceRoot.h"
#include "platform/Error.h"
#include "platform/Process.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

// Maps the two supported special folders to fixed paths under \Windows, making the native
// directory on request, and carries out a shell execute. A cabinet opened with the default or
// "open" verb goes to the cabinet installer, an executable regular file is started as a process,
// and anything else fails with no association. Each failure sets the last error through Echec, and
// ShellExecuteEx also puts the matching SE_ERR code in hInstApp. Exceptions, such as from path
// conversion, are reported as ERROR_NOT_ENOUGH_MEMORY.
BOOL SHGetSpecialFolderPath(HWND, LPWSTR pszChemin, int nDossier, BOOL bCree)
{
    // Only CSIDL_WINDOWS and CSIDL_STARTUP have a path; any other folder is an invalid parameter.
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
            // The directory is made at the native path, while the caller receives the shell path;
            // a directory that already exists does not set ec.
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
    // The name must be longer than four characters, so a name that is only ".cab" is not a
    // cabinet: "a.cab" has size 5 and matches, ".cab" has size 4 and does not.
    return sNom.size() > 4 && sNom.compare(sNom.size() - 4, 4, u".cab") == 0;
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
        // A null verb counts as open; any other verb is compared with "open" after PlatformPlie on
        // both sides.
        const bool bOuvre =
            pInfos->lpVerb == nullptr || PlatformPlie(pInfos->lpVerb) == PlatformPlie(u"open");
        if (bOuvre && bEstCabinet(pInfos->lpFile))
        {
            // A failed installation keeps the installer's last error and reports SE_ERR_NOASSOC in
            // hInstApp.
            return PlatformInstalleCabinet(sFichier, pInfos->lpDirectory)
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
        // The thread handle is never handed back. The process handle is returned only with
        // SEE_MASK_NOCLOSEPROCESS and is closed otherwise.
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
