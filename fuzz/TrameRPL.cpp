// Fuzz target of the replication server wire's frame reader: any bytes as a frame are refused
// or read into fields that make the same frame again; a field taken for an exchange file name
// holds no separator and no "..".
#include "Verifie.h"

#include <host/EchangeRPL.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    uint32_t nCorps = 0;
    uint32_t nChamps = 0;
    if (!hote::bLitTeteRPL(pDonnees, nTaille, nCorps, nChamps))
        return 0;
    Verifie(nCorps <= hote::RPL_TAILLE_MAX && nChamps <= hote::RPL_CHAMPS_MAX);
    const size_t nReste = nTaille - hote::RPL_TETE;
    hote::ChampsRPL tabChamps;
    if (nCorps > nReste ||
        !hote::bLitCorpsRPL(pDonnees + hote::RPL_TETE, nCorps, nChamps, tabChamps))
        return 0;
    for (const std::string& sChamp : tabChamps)
        Verifie(!hote::bNomEchangeRPL(sChamp) ||
                (sChamp.find_first_of("\\/:") == std::string::npos &&
                 sChamp.find("..") == std::string::npos));
    const std::string s = hote::sTrameRPL(tabChamps);
    Verifie(s.size() == hote::RPL_TETE + nCorps &&
            s.compare(0, s.size(), reinterpret_cast<const char*>(pDonnees), s.size()) == 0);
    return 0;
}
