// Test module whose detach calls the loader back on itself: it frees the handle it got at attach,
// looks itself up and loads itself again, and reports each answer and last error through the
// debug output.
#include "platform/Error.h"
#include "platform/Module.h"

#include <string>

namespace
{
HINSTANCE ghInstance = nullptr;

void Rapporte(const char16_t* pszAppel, bool bReussi)
{
    const std::string sErreur = std::to_string(GetLastError());
    OutputDebugStringW((std::u16string(pszAppel) + (bReussi ? u" succeeded " : u" failed ") +
                        std::u16string(sErreur.begin(), sErreur.end()))
                           .c_str());
}

BOOL Entree(HINSTANCE hModule, DWORD nRaison, LPVOID)
{
    if (nRaison == DLL_PROCESS_ATTACH)
    {
        ghInstance = hModule;
    }
    // Once only: a loader that sent a second detach would otherwise recurse here forever.
    else if (nRaison == DLL_PROCESS_DETACH && ghInstance != nullptr)
    {
        HINSTANCE hSoi = ghInstance;
        ghInstance = nullptr;
        SetLastError(0);
        Rapporte(u"FreeLibrary", FreeLibrary(hSoi) != FALSE);
        SetLastError(0);
        Rapporte(u"GetModuleHandleW", GetModuleHandleW(u"ModuleLibere") != nullptr);
        SetLastError(0);
        Rapporte(u"GetProcAddress", GetProcAddress(hSoi, "ModuleLibereValeur") != nullptr);
        SetLastError(0);
        Rapporte(u"LoadLibraryW", LoadLibraryW(u"ModuleLibere") != nullptr);
    }
    return TRUE;
}

struct stInitialisation
{
    stInitialisation() { DeclareEntreeModule(Entree); }
} gInitialisation;
} // namespace

// Something to look up while detaching.
extern "C" __attribute__((visibility("default"))) int ModuleLibereValeur()
{
    return 1;
}
