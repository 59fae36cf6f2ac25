// The component module's own resources, loaded with the module handle kept at attach.
#pragma once

#include <platform/Gdi.h>

#include <cstdint>

// A resource is named by a text, or by a 16-bit id: the low 16 bits of the number.
HBITMAP hChargeBitmap(const char16_t* pszNom);
HBITMAP hChargeBitmap(uint32_t nId);
HICON hChargeIcone(const char16_t* pszNom);
HICON hChargeIcone(uint32_t nId);
// Type IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR; size and flags go to the loader unchanged.
HANDLE hChargeImage(const char16_t* pszNom, uint32_t nType, int32_t nLargeur, int32_t nHauteur,
                    uint32_t nDrapeaux);
HANDLE hChargeImage(uint32_t nId, uint32_t nType, int32_t nLargeur, int32_t nHauteur,
                    uint32_t nDrapeaux);
HMENU hChargeMenu(const char16_t* pszNom);
HMENU hChargeMenu(uint32_t nId);

// Deletes a GDI object (a bitmap); false for a handle that names none.
bool bSupprimeObjet(HGDIOBJ hObjet);

HINSTANCE hGetModule();
