// Scroll-bar helpers that keep a hidden bar hidden when its range changes.
#pragma once

#include <platform/Window.h>

// Sets minimum, maximum and page (redrawn). A bar that was hidden stays hidden even when the
// new range would show it.
void SetPlageDefilement(HWND hFenetre, int nBarre, int nMinimum, int nMaximum, UINT nPage);
// Hides a shown bar: an empty range, then the style bit cleared.
void CacheDefilement(HWND hFenetre, int nBarre);
// The bar stays shown, disabled.
void DesactiveDefilement(HWND hFenetre, int nBarre);
int nGetPositionDefilement(HWND hFenetre, int nBarre);
// False when the window has no such bar.
bool bGetPlageDefilement(HWND hFenetre, int nBarre, int* pnMinimum, int* pnMaximum);
