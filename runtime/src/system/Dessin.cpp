#include "runtime/system/Dessin.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{
// A side's length from two 32-bit coordinates, kept within what PatBlt takes.
int nCote(LONG nDebut, LONG nFin)
{
    return static_cast<int>(std::clamp<int64_t>(int64_t{nFin} - nDebut, INT_MIN, INT_MAX));
}
} // namespace

void InverseRectangle(HDC hContexte, const RECT& rect)
{
    PatBlt(hContexte, rect.left, rect.top, nCote(rect.left, rect.right),
           nCote(rect.top, rect.bottom), DSTINVERT);
}

void TraceLigne(HDC hContexte, int x1, int y1, int x2, int y2)
{
    const POINT tabPoints[2] = {{x1, y1}, {x2, y2}};
    Polyline(hContexte, tabPoints, 2);
}
