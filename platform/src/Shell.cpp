// Special folders of the shell.
#include "platform/Shell.h"
#include "Interne.h"
#include "platform/DeviceRoot.h"

#include <filesystem>
#include <system_error>

BOOL SHGetSpecialFolderPath(HWND, LPWSTR pszChemin, int nDossier, BOOL bCree)
{
    if (pszChemin == nullptr || nDossier != CSIDL_WINDOWS)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    static constexpr char16_t gszWindows[] = u"\\Windows";
    try
    {
        if (bCree)
        {
            std::error_code ec;
            std::filesystem::create_directories(PlatformCheminNatif(gszWindows), ec);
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
    wcscpy(pszChemin, gszWindows);
    return TRUE;
}
