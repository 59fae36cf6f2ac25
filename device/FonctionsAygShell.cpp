// The shell library's table: one per process, as the library's handle is.
#include "FonctionsAygShell.h"

stFonctionsAygShell gstFonctionsAygShell;

// Once a handle is stored, later calls succeed without loading again. A library lacking
// SHSipPreference still counts as loaded with that pointer left null, so callers must test the
// pointer before calling it.
bool bChargeAygShell()
{
    if (gstFonctionsAygShell.hBibliotheque != nullptr)
        return true;
    HMODULE h = LoadLibraryW(u"AYGSHELL.DLL");
    if (h == nullptr)
        return false;
    gstFonctionsAygShell.hBibliotheque = h;
    gstFonctionsAygShell.pfnSHSipPreference =
        reinterpret_cast<BOOL (*)(HWND, int)>(GetProcAddress(h, "SHSipPreference"));
    return true;
}

void LibereAygShell()
{
    if (gstFonctionsAygShell.hBibliotheque != nullptr)
        FreeLibrary(gstFonctionsAygShell.hBibliotheque);
    gstFonctionsAygShell = stFonctionsAygShell{};
}
