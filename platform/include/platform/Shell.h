// The shell's special folders, as device paths.
#pragma once

#include "platform/Window.h"

#define CSIDL_WINDOWS 0x0024

extern "C"
{
// CSIDL_WINDOWS: "\Windows". The buffer holds MAX_PATH characters; bCree makes the folder when
// it is missing. FALSE with ERROR_INVALID_PARAMETER for any other folder.
PLATFORM_API BOOL SHGetSpecialFolderPath(HWND hProprietaire, LPWSTR pszChemin, int nDossier,
                                         BOOL bCree);
}
