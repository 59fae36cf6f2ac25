// The shell library of the device, bound by name when first needed and kept for the process
// until the component object is destroyed.
#pragma once

#include <platform/Module.h>
#include <platform/Window.h>

struct stFonctionsAygShell
{
    HMODULE hBibliotheque = nullptr;
    BOOL (*pfnSHSipPreference)(HWND hFenetre, int nEtat) = nullptr;
};

extern stFonctionsAygShell gstFonctionsAygShell;

// Loads the library when it is not loaded yet; false when it cannot be.
bool bChargeAygShell();
// Releases the library when it is loaded.
void LibereAygShell();
