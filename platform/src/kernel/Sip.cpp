// The soft input panel: shown or hidden, its installed input methods and the current one, and
// the shell's preference calls, kept in memory for the process.
#include "platform/Sip.h"
#include "Interne.h"
#include "platform/Testing.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// The name is copied into szName with wcscpy. Only the CLSID's first field differs between the two
// defaults; the other fields are shared.
IMENUMINFO Methode(const char16_t* pszNom, DWORD nData1)
{
    IMENUMINFO m{};
    wcscpy(m.szName, pszNom);
    m.clsid = {nData1, 0x1A2B, 0x4C3D, {0x8E, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
    return m;
}

struct stPanneau
{
    bool bVisible = false;
    std::vector<IMENUMINFO> tabMethodes{Methode(u"Keyboard", 0x42429667),
                                        Methode(u"Handwriting", 0x42429690)};
    // Declared after tabMethodes so its initialiser can read the first method, since members
    // initialise in declaration order.
    CLSID Courant = tabMethodes[0].clsid;
    // Counts SHSipPreference calls; the two fields after it hold the last call's window and state.
    unsigned long nPreferences = 0;
    HWND hDernierePreference = nullptr;
    int nDernierePreference = 0;
};

// The enumeration calls back without the lock held, so a callback may use the panel.
std::recursive_mutex gVerrou;

stPanneau& Panneau()
{
    // Never freed, so the panel stays usable during static destruction.
    static auto* pPanneau = new stPanneau;
    return *pPanneau;
}

bool bMemeIdentifiant(const CLSID& a, const CLSID& b)
{
    return std::memcmp(&a, &b, sizeof(CLSID)) == 0;
}
} // namespace

int SipEnumIM(IMENUMPROC pfnRappel)
{
    if (pfnRappel == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, 0);
    // The walk uses a copy taken under the lock, so a callback that changes the methods does not
    // disturb it.
    std::vector<IMENUMINFO> tab;
    {
        std::lock_guard verrou(gVerrou);
        tab = Panneau().tabMethodes;
    }
    int n = 0;
    for (IMENUMINFO& Info : tab)
    {
        ++n;
        // The count includes the method whose callback stopped the walk: with three methods and a
        // stop at the second, the call answers 2.
        if (pfnRappel(&Info) == 0)
            break;
    }
    return n;
}

BOOL SipGetCurrentIM(CLSID* pIdentifiant)
{
    if (pIdentifiant == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard verrou(gVerrou);
    *pIdentifiant = Panneau().Courant;
    return TRUE;
}

BOOL SipSetCurrentIM(CLSID* pIdentifiant)
{
    if (pIdentifiant == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard verrou(gVerrou);
    // Only an installed method can become current. An unknown identifier fails and leaves the
    // current one unchanged.
    for (const IMENUMINFO& Info : Panneau().tabMethodes)
    {
        if (bMemeIdentifiant(Info.clsid, *pIdentifiant))
        {
            Panneau().Courant = Info.clsid;
            return TRUE;
        }
    }
    return Echec(ERROR_INVALID_PARAMETER, FALSE);
}

BOOL SipGetInfo(SIPINFO* pInfo)
{
    if (pInfo == nullptr || pInfo->cbSize != sizeof(SIPINFO))
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard verrou(gVerrou);
    const bool bVisible = Panneau().bVisible;
    // A 240 x 320 screen with its panel over the bottom 80 lines.
    pInfo->fdwFlags = bVisible ? SIPF_ON : SIPF_OFF;
    // Hidden, the visible desktop reaches the bottom at 320; shown, it stops at 240, where the
    // panel begins.
    pInfo->rcVisibleDesktop = {0, 26, 240, bVisible ? 240 : 320};
    pInfo->rcSipRect = {0, 240, 240, 320};
    return TRUE;
}

BOOL SipShowIM(DWORD nDrapeaux)
{
    // Only exactly SIPF_ON or SIPF_OFF is accepted; other values or combinations fail.
    if (nDrapeaux != SIPF_ON && nDrapeaux != SIPF_OFF)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard verrou(gVerrou);
    Panneau().bVisible = nDrapeaux == SIPF_ON;
    return TRUE;
}

BOOL SHSipPreference(HWND hFenetre, int nEtat)
{
    // Records the request without showing or hiding the panel. States outside SIP_UP to
    // SIP_INPUTDIALOG fail.
    if (hFenetre == nullptr || nEtat < SIP_UP || nEtat > SIP_INPUTDIALOG)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard verrou(gVerrou);
    ++Panneau().nPreferences;
    Panneau().hDernierePreference = hFenetre;
    Panneau().nDernierePreference = nEtat;
    return TRUE;
}

void PlatformSipReinitialise()
{
    std::lock_guard verrou(gVerrou);
    // Returns to the two default methods with the first one current, the panel hidden and the
    // preference record cleared.
    Panneau() = stPanneau{};
}

void PlatformSipPoseMethodes(const IMENUMINFO* tabMethodes, DWORD n)
{
    std::lock_guard verrou(gVerrou);
    stPanneau& P = Panneau();
    // A null array installs no methods, whatever n says. With no methods, the current identifier
    // becomes a value-initialised CLSID and SipSetCurrentIM fails for every identifier.
    P.tabMethodes.assign(tabMethodes, tabMethodes + (tabMethodes != nullptr ? n : 0));
    P.Courant = P.tabMethodes.empty() ? CLSID{} : P.tabMethodes[0].clsid;
}

unsigned long PlatformSipPreferences(HWND* phDerniere, int* pnDerniere)
{
    std::lock_guard verrou(gVerrou);
    // Either out pointer may be null to skip it.
    if (phDerniere != nullptr)
        *phDerniere = Panneau().hDernierePreference;
    if (pnDerniere != nullptr)
        *pnDerniere = Panneau().nDernierePreference;
    return Panneau().nPreferences;
}
