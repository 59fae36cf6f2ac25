// The image library's PNG decoder: any bytes in, an image of 32-bit pixels or a refusal out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace image
{
// Largest side accepted; a picture beyond it is refused before any pixel is decoded.
constexpr uint32_t COTE_MAX = 4096;

// Pixels top-down, 4 bytes each in the order blue, green, red, 0: the PNG's alpha is blended on
// white, since the drawing that follows copies colours only.
struct stImageDecodee
{
    uint32_t nLargeur = 0;
    uint32_t nHauteur = 0;
    std::vector<uint8_t> tabPixels;
};

// False (and the image left empty) for anything that is not a whole PNG picture of at most
// COTE_MAX x COTE_MAX pixels, or when memory runs out.
bool bDecodePng(const uint8_t* pOctets, size_t nTaille, stImageDecodee& Image);
} // namespace image
