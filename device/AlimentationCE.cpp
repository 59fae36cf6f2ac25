// Power status: the platform's extended status record read fresh at each call.
#include "AlimentationCE.h"

#include "ErreursCE.h"

#include <runtime/errors/CXError.h>
#include <runtime/strings/CXChaineW.h>
#include <runtime/values/CXValeur.h>

#include <platform/Error.h>
#include <platform/Power.h>

#include <string>

namespace
{
// Value for any reading the platform marks as unknown. Every real reading is zero or more, so -1
// cannot be mistaken for one.
constexpr int64_t INCONNU = -1;

// Reading numbers as the caller passes them. 0 asks for the whole text. 2 to 6 are consecutive, so
// bEtatAlimentation can loop from NIVEAU to VIE_TOTALE.
enum eLecture : int32_t
{
    TOUTES = 0,
    SECTEUR = 1,
    NIVEAU = 2,
    EN_RECHARGE = 3,
    POURCENTAGE = 4,
    VIE_RESTANTE = 5,
    VIE_TOTALE = 6,
};

// A byte of 0xFF is treated as unknown. Any other byte, 0 to 254, is returned as it is.
int64_t nOctet(BYTE n)
{
    return n == 0xFF ? INCONNU : n;
}

// The wider return type keeps large unsigned counts positive. For example, 3000000000 stays
// 3000000000 instead of wrapping negative.
int64_t nDuree(DWORD n)
{
    return n == BATTERY_LIFE_UNKNOWN ? INCONNU : n;
}

// Tested in this order: no battery, high, low, critical.
int64_t nNiveau(BYTE nDrapeaux)
{
    // The unknown value is compared whole before any bit is tested, so its bits never reach the
    // tests below. After that the first bit found decides: flags with both high and low set give
    // 1.
    if (nDrapeaux == BATTERY_FLAG_UNKNOWN)
        return INCONNU;
    if ((nDrapeaux & BATTERY_FLAG_NO_BATTERY) != 0)
        return 0;
    if ((nDrapeaux & BATTERY_FLAG_HIGH) != 0)
        return 1;
    if ((nDrapeaux & BATTERY_FLAG_LOW) != 0)
        return 2;
    if ((nDrapeaux & BATTERY_FLAG_CRITICAL) != 0)
        return 3;
    return 0;
}

// Charging comes from its own bit alone, whatever the level bits say.
int64_t nEnRecharge(BYTE nDrapeaux)
{
    if (nDrapeaux == BATTERY_FLAG_UNKNOWN)
        return INCONNU;
    return (nDrapeaux & BATTERY_FLAG_CHARGING) != 0 ? 1 : 0;
}

// The readings of one battery, in the order of the language's constants 2 to 6.
struct stBatterie
{
    BYTE nDrapeaux;
    BYTE nPourcentage;
    DWORD nVieRestante;
    DWORD nVieTotale;
};

// B chooses the battery only for readings 2 to 6. The mains reading is the same whichever battery
// is passed. Any number outside 1 to 6, including 0, gives -1.
int64_t nLit(const SYSTEM_POWER_STATUS_EX& Etat, const stBatterie& B, int32_t nLecture)
{
    switch (nLecture)
    {
    case SECTEUR:
        return nOctet(Etat.ACLineStatus);
    case NIVEAU:
        return nNiveau(B.nDrapeaux);
    case EN_RECHARGE:
        return nEnRecharge(B.nDrapeaux);
    case POURCENTAGE:
        return nOctet(B.nPourcentage);
    case VIE_RESTANTE:
        return nDuree(B.nVieRestante);
    case VIE_TOTALE:
        return nDuree(B.nVieTotale);
    default:
        return INCONNU;
    }
}

// An unknown reading is an empty field; nAttendu counts the characters the text should hold.
void AjouteChamp(CXChaineW& sTexte, int64_t n, bool bPremier, size_t& nAttendu)
{
    // A tab comes before every field but the first, even an empty one. This keeps the positions
    // fixed: 1 mains field plus 5 per battery makes 11 fields and 10 tabs.
    if (!bPremier)
    {
        sTexte.AjouteCaractere(u'\t');
        ++nAttendu;
    }
    if (n == INCONNU)
        return;
    // std::to_string gives only ASCII digits and a sign, so widening each char is exact. Each
    // character adds one to nAttendu; for example, 85 adds 2.
    for (char c : std::to_string(n))
    {
        sTexte.AjouteCaractere(static_cast<char16_t>(c));
        ++nAttendu;
    }
}
} // namespace

bool bEtatAlimentation(CXError& Erreur, int32_t nLecture, bool bPrincipale, CXValeur& Resultat)
{
    SYSTEM_POWER_STATUS_EX Etat{};
    // TRUE asks the platform to refresh the status before filling Etat.
    if (!GetSystemPowerStatusEx(&Etat, TRUE))
    {
        // The system code is read first, before the error object's calls can change it. When it is
        // 0 only the component's own error is set.
        const DWORD nSysteme = GetLastError();
        Erreur.SetErreur(ERREUR_CE_ALIMENTATION);
        if (nSysteme != 0)
            Erreur.SetErreurSysteme(static_cast<int32_t>(nSysteme));
        Resultat.SetChaine(u"");
        return false;
    }
    const stBatterie Principale = {Etat.BatteryFlag, Etat.BatteryLifePercent, Etat.BatteryLifeTime,
                                   Etat.BatteryFullLifeTime};
    const stBatterie Secours = {Etat.BackupBatteryFlag, Etat.BackupBatteryLifePercent,
                                Etat.BackupBatteryLifeTime, Etat.BackupBatteryFullLifeTime};
    if (nLecture != TOUTES)
    {
        const int64_t n = nLit(Etat, bPrincipale ? Principale : Secours, nLecture);
        // Lives are unsigned 32-bit counts: one above the 4-byte range keeps its value.
        if (n > INT32_MAX)
            Resultat.SetEntier_8(n);
        else
            Resultat.SetEntier_4(static_cast<int32_t>(n));
        return true;
    }
    CXChaineW sTexte;
    size_t nAttendu = 0;
    AjouteChamp(sTexte, nLit(Etat, Principale, SECTEUR), true, nAttendu);
    for (const stBatterie* pB : {&Principale, &Secours})
    {
        for (int32_t n = NIVEAU; n <= VIE_TOTALE; ++n)
            AjouteChamp(sTexte, nLit(Etat, *pB, n), false, nAttendu);
    }
    // A text the heap cut short is no answer.
    if (sTexte.nLongueur() != nAttendu ||
        Resultat.SetChaine(sTexte.pszGet() != nullptr ? sTexte.pszGet() : u"") != 0)
    {
        // The result is reset to an empty text so no partial text remains. The error carries the
        // out-of-memory code at error level.
        Resultat.SetChaine(u"");
        Erreur.SetErreurSysteme(ERROR_NOT_ENOUGH_MEMORY);
        Erreur.SetNiveau(NIVEAU_ERREUR);
        return false;
    }
    return true;
}
