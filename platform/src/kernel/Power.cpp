// Power readings: fixed values tests set, as the device's drivers would report them.
#include "platform/Power.h"
#include "Interne.h"
#include "platform/Testing.h"

#include <mutex>

namespace
{
// The reading answered until a test sets another one, and restored when a test passes null.
constexpr SYSTEM_POWER_STATUS_EX gEtatDefaut = {1, BATTERY_FLAG_HIGH,    100,
                                                0, BATTERY_LIFE_UNKNOWN, BATTERY_LIFE_UNKNOWN,
                                                0, BATTERY_FLAG_UNKNOWN, BATTERY_PERCENTAGE_UNKNOWN,
                                                0, BATTERY_LIFE_UNKNOWN, BATTERY_LIFE_UNKNOWN};

std::mutex gVerrou;
SYSTEM_POWER_STATUS_EX gEtat = gEtatDefaut;
DWORD gnErreur = 0;
} // namespace

// The second argument is not used, and the reading is never refreshed.
BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* pEtat, BOOL)
{
    if (pEtat == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard verrou(gVerrou);
    // A nonzero error set by a test makes every read fail with that code, leaving *pEtat
    // untouched.
    if (gnErreur != 0)
        return Echec(gnErreur, FALSE);
    *pEtat = gEtat;
    return TRUE;
}

void PlatformFixeAlimentation(const SYSTEM_POWER_STATUS_EX* pEtat, DWORD nErreur)
{
    std::lock_guard verrou(gVerrou);
    gEtat = pEtat != nullptr ? *pEtat : gEtatDefaut;
    // An error of zero lets reads succeed again.
    gnErreur = nErreur;
}
