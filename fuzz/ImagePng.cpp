// Fuzz target of the image library's PNG decoder: any bytes as a splash picture.
#include <image/DecodeurPng.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    image::stImageDecodee Image;
    if (image::bDecodePng(pDonnees, nTaille, Image) &&
        Image.tabPixels.size() != size_t{Image.nLargeur} * Image.nHauteur * 4)
    {
        __builtin_trap();
    }
    return 0;
}
