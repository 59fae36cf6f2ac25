// The two drawing primitives of the library: a rectangle inverted in place and a line.
#pragma once

#include <platform/Gdi.h>

// Inverts every pixel of the rectangle {left, top, right, bottom} (PatBlt, destination invert).
void InverseRectangle(HDC hContexte, const RECT& rect);
// A line from (x1, y1) to (x2, y2) with the context's pen; the end point is not drawn.
void TraceLigne(HDC hContexte, int x1, int y1, int x2, int y2);
