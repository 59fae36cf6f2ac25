// Fuzz target of the code-signature check as a whole: the first 32 bytes are the key, the rest a
// cabinet file (members, signature member). Every refusal names its cause, and a cabinet that
// verifies no longer does under any other key.
#include "Verifie.h"

#include "platform/Cabinet.h"
#include "platform/DeviceRoot.h"
#include "platform/Error.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < TAILLE_CLE_CABINET)
        return 0;
    const std::string sChemin = PlatformCheminNatif(u"\\fuzz.cab");
    FILE* pFichier = std::fopen(sChemin.c_str(), "wb");
    if (pFichier == nullptr)
        return 0;
    std::fwrite(pDonnees + TAILLE_CLE_CABINET, 1, nTaille - TAILLE_CLE_CABINET, pFichier);
    std::fclose(pFichier);
    std::vector<BYTE> cle(pDonnees, pDonnees + TAILLE_CLE_CABINET);
    SetLastError(ERROR_SUCCESS);
    if (VerifieSignatureCabinet(u"\\fuzz.cab", cle.data(), TAILLE_CLE_CABINET))
    {
        Verifie(GetLastError() == ERROR_SUCCESS);
        cle[TAILLE_CLE_CABINET - 1] ^= 0x01;
        Verifie(!VerifieSignatureCabinet(u"\\fuzz.cab", cle.data(), TAILLE_CLE_CABINET));
        return 0;
    }
    const DWORD nErreur = GetLastError();
    Verifie(nErreur == ERROR_BAD_FORMAT || nErreur == TRUST_E_NOSIGNATURE ||
            nErreur == TRUST_E_BAD_DIGEST);
    return 0;
}
