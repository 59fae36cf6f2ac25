// Programs started on system events: one registry key per event under
// HKEY_LOCAL_MACHINE\Platform\RunAppAtEvent, one value per program, named by its text.
#include "platform/Notify.h"
#include "Interne.h"
#include "platform/Registry.h"

#include <string>

namespace
{
constexpr char16_t gszCle[] = u"Platform\\RunAppAtEvent";

// Builds the event's key path under gszCle with the number in decimal, so event 5 gives
// Platform\RunAppAtEvent\5. std::to_string yields only ASCII digits and a minus sign, so widening
// each char to char16_t is exact.
std::u16string sCleEvenement(LONG nEvenement)
{
    std::u16string s = gszCle;
    s += u'\\';
    for (char c : std::to_string(nEvenement))
        s += static_cast<char16_t>(c);
    return s;
}

// The registry answers its errors; the caller's last error gets them.
BOOL Resultat(LONG nErreur)
{
    // A missing key or value counts as success, so removing a program that was never registered
    // for an event does not fail.
    return nErreur == ERROR_SUCCESS || nErreur == ERROR_FILE_NOT_FOUND
               ? TRUE
               : Echec(static_cast<DWORD>(nErreur), FALSE);
}

// Creates the event's key if needed and stores the program as a REG_SZ value whose name and data
// are both its text. The size counts the terminator, so a 10-character text stores 22 bytes.
// Registering the same program twice overwrites the one value.
BOOL Enregistre(LPCWSTR pszProgramme, LONG nEvenement)
{
    HKEY hCle = nullptr;
    LONG n = RegCreateKeyExW(HKEY_LOCAL_MACHINE, sCleEvenement(nEvenement).c_str(), 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &hCle, nullptr);
    if (n == ERROR_SUCCESS)
    {
        n = RegSetValueExW(hCle, pszProgramme, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(pszProgramme),
                           static_cast<DWORD>((wcslen(pszProgramme) + 1) * sizeof(char16_t)));
        RegCloseKey(hCle);
    }
    return n == ERROR_SUCCESS ? TRUE : Echec(static_cast<DWORD>(n), FALSE);
}

BOOL Retire(LPCWSTR pszProgramme)
{
    // Visits every event number from 1 to below NOTIFICATION_EVENT_LIMITE and stops at the first
    // real error; values already deleted stay deleted.
    for (LONG nEvenement = 1; nEvenement < NOTIFICATION_EVENT_LIMITE; ++nEvenement)
    {
        HKEY hCle = nullptr;
        LONG n = RegOpenKeyExW(HKEY_LOCAL_MACHINE, sCleEvenement(nEvenement).c_str(), 0, KEY_WRITE,
                               &hCle);
        if (n == ERROR_SUCCESS)
        {
            n = RegDeleteValueW(hCle, pszProgramme);
            RegCloseKey(hCle);
        }
        if (!Resultat(n))
            return FALSE;
    }
    return TRUE;
}
} // namespace

BOOL CeRunAppAtEvent(LPCWSTR pszProgramme, LONG nEvenement)
{
    // Empty text and out-of-range events are rejected before any registry call.
    if (pszProgramme == nullptr || pszProgramme[0] == 0 || nEvenement < 0 ||
        nEvenement >= NOTIFICATION_EVENT_LIMITE)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    try
    {
        // The catch turns an allocation failure while building the key path into
        // ERROR_NOT_ENOUGH_MEMORY.
        return nEvenement == NOTIFICATION_EVENT_NONE ? Retire(pszProgramme)
                                                     : Enregistre(pszProgramme, nEvenement);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}
