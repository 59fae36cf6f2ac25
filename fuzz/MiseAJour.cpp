// Fuzz target of the update offer's readers of the values another program writes: 4 bytes of
// today's date (u16 year, month, day), then UTF-16 texts split at zero units, each cut to its
// value's buffer as the launcher reads it: the last update date, the frequency and the reminder
// format. The day count agrees with the day arithmetic, and a format that is accepted formats.
#include "launcher/MiseAJour.h"

#include "Verifie.h"

#include <runtime/strings/CXChaineW.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 4)
        return 0;
    SYSTEMTIME Aujourdhui{};
    Aujourdhui.wYear = static_cast<WORD>(pDonnees[0] | pDonnees[1] << 8);
    Aujourdhui.wMonth = pDonnees[2];
    Aujourdhui.wDay = pDonnees[3];
    // UPDATE_LAST 18 bytes, UPDATE_FREQ 10, UPDATE_MSG 4,096: at most half as many units.
    const size_t anUnites[] = {9, 5, 2048};
    std::u16string asTextes[3];
    size_t nTexte = 0;
    for (size_t i = 4; i + 1 < nTaille && nTexte < 3; i += 2)
    {
        const char16_t c = static_cast<char16_t>(pDonnees[i] | pDonnees[i + 1] << 8);
        if (c == 0)
            ++nTexte;
        else if (asTextes[nTexte].size() < anUnites[nTexte])
            asTextes[nTexte] += c;
    }
    const std::u16string& sDerniere = asTextes[0];
    const uint32_t nJours = nJoursDepuisMiseAJour(Aujourdhui, sDerniere.c_str());
    int32_t nJour = 0, nMois = 0, nAnnee = 0, nNumero = 0;
    if (bDateValide(sDerniere.c_str(), nJour, nMois, nAnnee))
    {
        Verifie(bNumeroJourDate(nJour, nMois, nAnnee, nNumero));
        int32_t nAujourdhui = 0;
        if (bNumeroJourDate(Aujourdhui.wDay, Aujourdhui.wMonth, Aujourdhui.wYear, nAujourdhui))
            Verifie(nJours ==
                    static_cast<uint32_t>(nAujourdhui >= nNumero ? nAujourdhui - nNumero : 0));
    }
    else
    {
        Verifie(nJours == 0);
    }
    const int32_t nFrequence = nLitLong(asTextes[1].c_str());
    if (bFormatRappelValide(asTextes[2].c_str()))
    {
        CXChaineW sRappel;
        sRappel.Formate(asTextes[2].c_str(), u"Essai", static_cast<int>(nJours));
        Verifie(sRappel.pszGet() != nullptr);
    }
    return nFrequence == INT32_MIN ? 1 : 0;
}
