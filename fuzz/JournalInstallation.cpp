// Fuzz target of the installation journal's reader: any bytes as the journal a recovery finds,
// the recovery given the launcher's perimeter. Whatever the journal says, nothing outside it
// changes (the other files of the folder of named files among them), and a
// recovery that answers TRUE leaves no journal, or only one naming places elsewhere (another
// launcher's) as it was: the journal given, or one it carried, put back by the undo.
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

    // The launcher's perimeter: the runtime directory, a device root given as a root (never one),
    // and a folder of its own where only the runtime's named files are.
    const LPCWSTR apszRacines[] = {u"\\Runtime", u"\\"};
    const LPCWSTR apszFichiers[] = {u"A.DLL"};
    const PERIMETRE_INSTALLATION perimetre{apszRacines, 2, u"\\Dehors", apszFichiers, 1};
    const BOOL bReprise = RepriseInstallationPerimetre(u"\\", &perimetre);
    const std::string sGarde(reinterpret_cast<const char*>(abGarde), sizeof(abGarde));
    Verifie(Lit(sRacine + "/Dehors/garde.txt") == sGarde);
    Verifie(Lit(sRacine + "/Dehors/garde.txt.~old") == sGarde);
    Verifie(std::filesystem::is_directory(sRacine + "/Dehors/Vide", ec));
    const std::string sJournal(reinterpret_cast<const char*>(pDonnees), nTaille);
    const std::string sReste = Lit(sRacine + "/installation.~jnl");
    Verifie(!bReprise || !std::filesystem::exists(sRacine + "/installation.~jnl", ec) ||
            (sReste.size() <= sJournal.size() &&
             sJournal.compare(sJournal.size() - sReste.size(), sReste.size(), sReste) == 0));
    return 0;
}
