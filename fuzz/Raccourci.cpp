// Fuzz target of the shortcut reader: any bytes as a shortcut file; a target read back must be
// terminated within the buffer and hold no more characters than it.
#include "platform/DeviceRoot.h"
#include "platform/Shell.h"
#include "platform/Text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    const std::string sChemin = PlatformCheminNatif(u"\\fuzz.lnk");
    FILE* pFichier = std::fopen(sChemin.c_str(), "wb");
    if (pFichier == nullptr)
        return 0;
    std::fwrite(pDonnees, 1, nTaille, pFichier);
    std::fclose(pFichier);
    for (int nMax : {MAX_PATH, 8})
    {
        char16_t szCible[MAX_PATH];
        if (SHGetShortcutTarget(u"\\fuzz.lnk", szCible, nMax) &&
            (szCible[0] == 0 || wcslen(szCible) >= static_cast<size_t>(nMax)))
            std::abort();
    }
    return 0;
}
