// Fuzz target of the installation journal's reader: any bytes as the journal a recovery finds,
// the recovery given one root. Whatever the journal says, nothing outside the root changes, and a
// recovery that answers TRUE leaves no journal, or only one naming places elsewhere (another
// launcher's), as it was.
#include "FichierDevice.h"

#include "platform/DeviceRoot.h"
#include "platform/Shell.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string Lit(const std::string& sChemin)
{
    std::ifstream f(sChemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    static const std::string sRacine = PlatformCheminNatif(u"\\");
    static const uint8_t abGarde[] = {'g', 'a', 'r', 'd', 'e'};
    std::error_code ec;
    std::filesystem::remove_all(sRacine + "/Runtime", ec);
    std::filesystem::remove_all(sRacine + "/Dehors", ec);
    std::filesystem::create_directories(sRacine + "/Dehors/Vide", ec);
    EcritFichierNatif(sRacine + "/Dehors", "garde.txt", abGarde, sizeof(abGarde));
    EcritFichierNatif(sRacine + "/Dehors", "garde.txt.~old", abGarde, sizeof(abGarde));
    EcritFichierNatif(sRacine + "/Runtime", "A.DLL", abGarde, sizeof(abGarde));
    EcritFichierNatif(sRacine + "/Runtime", "A.DLL.~old", abGarde, sizeof(abGarde));
    EcritFichierNatif(sRacine, "installation.~jnl", pDonnees, nTaille);

    const LPCWSTR apszRacines[] = {u"\\Runtime"};
    const BOOL bReprise = RepriseInstallationCabinet(u"\\", apszRacines, 1);
    const std::string sGarde(reinterpret_cast<const char*>(abGarde), sizeof(abGarde));
    Verifie(Lit(sRacine + "/Dehors/garde.txt") == sGarde);
    Verifie(Lit(sRacine + "/Dehors/garde.txt.~old") == sGarde);
    Verifie(std::filesystem::is_directory(sRacine + "/Dehors/Vide", ec));
    const std::string sJournal(reinterpret_cast<const char*>(pDonnees), nTaille);
    Verifie(!bReprise || !std::filesystem::exists(sRacine + "/installation.~jnl", ec) ||
            Lit(sRacine + "/installation.~jnl") == sJournal);
    return 0;
}
