// PNG decoding with libpng from a memory block, bounded: reads never pass the block, sizes are
// checked before the pixels are allocated, and every libpng error ends in a refusal.
#include "image/DecodeurPng.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace image
{
namespace
{
struct stSource
{
    const uint8_t* pOctets;
    size_t nTaille;
    size_t nPosition;
};

void Lit(png_structp pPng, png_bytep pDestination, png_size_t nDemande)
{
    auto* pSource = static_cast<stSource*>(png_get_io_ptr(pPng));
    if (nDemande > pSource->nTaille - pSource->nPosition)
    {
        png_error(pPng, "short");
    }
    std::memcpy(pDestination, pSource->pOctets + pSource->nPosition, nDemande);
    pSource->nPosition += nDemande;
}

// Errors end the decoding without a word on the standard error; warnings change nothing.
[[noreturn]] void Erreur(png_structp pPng, png_const_charp)
{
    png_longjmp(pPng, 1);
}

void Avertit(png_structp, png_const_charp) {}

// The decoding itself, where libpng may jump back to: only plain values live across the jump,
// the pixels in a block of malloc freed on the way out.
uint8_t* pDecode(stSource& Source, uint32_t& nLargeur, uint32_t& nHauteur)
{
    png_structp pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Erreur, Avertit);
    if (pPng == nullptr)
    {
        return nullptr;
    }
    png_infop pInfo = png_create_info_struct(pPng);
    uint8_t* volatile pPixels = nullptr;
    if (pInfo == nullptr || setjmp(png_jmpbuf(pPng)) != 0)
    {
        std::free(pPixels);
        png_destroy_read_struct(&pPng, pInfo != nullptr ? &pInfo : nullptr, nullptr);
        return nullptr;
    }
    png_set_read_fn(pPng, &Source, Lit);
    png_set_user_limits(pPng, COTE_MAX, COTE_MAX);
    // Text and other ancillary chunks are bounded too: a picture is not a store of them.
    png_set_chunk_malloc_max(pPng, 8u << 20);
    png_read_info(pPng, pInfo);
    const png_uint_32 nL = png_get_image_width(pPng, pInfo);
    const png_uint_32 nH = png_get_image_height(pPng, pInfo);
    const int nType = png_get_color_type(pPng, pInfo);
    if ((nType & PNG_COLOR_MASK_PALETTE) != 0 || png_get_bit_depth(pPng, pInfo) < 8 ||
        png_get_valid(pPng, pInfo, PNG_INFO_tRNS) != 0)
    {
        png_set_expand(pPng);
    }
    if (png_get_bit_depth(pPng, pInfo) == 16)
    {
        png_set_strip_16(pPng);
    }
    if ((nType & PNG_COLOR_MASK_COLOR) == 0)
    {
        png_set_gray_to_rgb(pPng);
    }
    png_set_add_alpha(pPng, 0xFF, PNG_FILLER_AFTER);
    const int nPasses = png_set_interlace_handling(pPng);
    png_read_update_info(pPng, pInfo);
    const size_t nPas = size_t{nL} * 4;
    if (png_get_rowbytes(pPng, pInfo) != nPas)
    {
        png_error(pPng, "layout");
    }
    pPixels = static_cast<uint8_t*>(std::calloc(size_t{nH}, nPas));
    if (pPixels == nullptr)
    {
        png_error(pPng, "memory");
    }
    for (int nPasse = 0; nPasse < nPasses; ++nPasse)
    {
        for (png_uint_32 y = 0; y < nH; ++y)
        {
            png_read_row(pPng, pPixels + size_t{y} * nPas, nullptr);
        }
    }
    png_read_end(pPng, nullptr);
    png_destroy_read_struct(&pPng, &pInfo, nullptr);
    nLargeur = nL;
    nHauteur = nH;
    return pPixels;
}
} // namespace

bool bDecodePng(const uint8_t* pOctets, size_t nTaille, stImageDecodee& Image)
{
    Image = {};
    if (pOctets == nullptr || nTaille < 8 || png_sig_cmp(pOctets, 0, 8) != 0)
    {
        return false;
    }
    stSource Source{pOctets, nTaille, 0};
    uint32_t nLargeur = 0;
    uint32_t nHauteur = 0;
    uint8_t* pPixels = pDecode(Source, nLargeur, nHauteur);
    if (pPixels == nullptr)
    {
        return false;
    }
    const size_t nOctets = size_t{nLargeur} * nHauteur * 4;
    bool bFait = false;
    try
    {
        Image.tabPixels.resize(nOctets);
        // RGBA to blue, green, red over white.
        for (size_t i = 0; i < nOctets; i += 4)
        {
            const unsigned a = pPixels[i + 3];
            for (size_t c = 0; c < 3; ++c)
            {
                Image.tabPixels[i + 2 - c] =
                    static_cast<uint8_t>((pPixels[i + c] * a + 255 * (255 - a) + 127) / 255);
            }
        }
        Image.nLargeur = nLargeur;
        Image.nHauteur = nHauteur;
        bFait = true;
    }
    catch (...)
    {
        Image = {};
    }
    std::free(pPixels);
    return bFait;
}
} // namespace image
