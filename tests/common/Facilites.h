// Helpers of the tests of the device facilities: SIM phonebook entries and the registrations of
// programs on events as the platform keeps them in the registry.
#pragma once

#include <platform/DeviceRoot.h>
#include <platform/Registry.h>
#include <platform/Sim.h>
#include <platform/Text.h>

#include <string>

inline SIMPHONEBOOKENTRY EntreeSIM(const char16_t* pszTexte, const char16_t* pszAdresse,
                                   DWORD nParams = SIM_PARAM_PBE_ALL)
{
    SIMPHONEBOOKENTRY e{};
    e.cbSize = sizeof(e);
    e.dwParams = nParams;
    wcscpy(e.lpszText, pszTexte);
    wcscpy(e.lpszAddress, pszAdresse);
    return e;
}

// Whether the program is registered for the event.
inline bool bProgrammeEnregistre(LONG nEvenement, const char16_t* pszProgramme)
{
    HKEY hCle = nullptr;
    const std::u16string sCle =
        u"Platform\\RunAppAtEvent\\" + PlatformDepuisUtf8(std::to_string(nEvenement));
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sCle.c_str(), 0, KEY_READ, &hCle) != ERROR_SUCCESS)
        return false;
    const LONG n = RegQueryValueExW(hCle, pszProgramme, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(hCle);
    return n == ERROR_SUCCESS;
}
