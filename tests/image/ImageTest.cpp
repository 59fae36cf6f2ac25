// The image library: PNG pictures of each kind decoded, malformed ones refused, and the module's
// factory, image and view reached by slot number as the launcher reaches them.
#include <image/DecodeurPng.h>

#include <platform/DeviceRoot.h>
#include <platform/Gdi.h>
#include <platform/Module.h>

#include <png.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A PNG of w x h in the given format from bytes of that format.
std::vector<uint8_t> Png(uint32_t nLargeur, uint32_t nHauteur, uint32_t nFormat,
                         const std::vector<uint8_t>& tabPixels, const void* pPalette = nullptr,
                         uint32_t nCouleurs = 0)
{
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    Image.width = nLargeur;
    Image.height = nHauteur;
    Image.format = nFormat;
    Image.colormap_entries = nCouleurs;
    png_alloc_size_t nTaille = 0;
    EXPECT_TRUE(
        png_image_write_to_memory(&Image, nullptr, &nTaille, 0, tabPixels.data(), 0, pPalette));
    std::vector<uint8_t> tabPng(nTaille);
    EXPECT_TRUE(png_image_write_to_memory(&Image, tabPng.data(), &nTaille, 0, tabPixels.data(), 0,
                                          pPalette));
    tabPng.resize(nTaille);
    return tabPng;
}

// Pixel x, y of a decoded image as 0xRRGGBB.
uint32_t Pixel(const image::stImageDecodee& Image, uint32_t x, uint32_t y)
{
    const uint8_t* p = Image.tabPixels.data() + (size_t{y} * Image.nLargeur + x) * 4;
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

TEST(DecodeurPng, EveryKindOfPictureGivesItsColours)
{
    const uint8_t abPalette[] = {255, 0, 0, 0, 0, 255};
    const struct
    {
        const char* pszCas;
        std::vector<uint8_t> png;
        uint32_t nPremier, nSecond;
    } tabCas[] = {
        {"rgb", Png(2, 1, PNG_FORMAT_RGB, {255, 0, 0, 1, 2, 3}), 0xFF0000, 0x010203},
        {"grey", Png(2, 1, PNG_FORMAT_GRAY, {0x40, 0xFF}), 0x404040, 0xFFFFFF},
        // Alpha is blended on white: transparent is white, half red is pink.
        {"rgba", Png(2, 1, PNG_FORMAT_RGBA, {0, 0, 0, 0, 255, 0, 0, 128}), 0xFFFFFF, 0xFF7F7F},
        {"palette", Png(2, 1, PNG_FORMAT_RGB_COLORMAP, {1, 0}, abPalette, 2), 0x0000FF, 0xFF0000},
        {"16 bits", Png(2, 1, PNG_FORMAT_LINEAR_Y, {0, 0, 0xFF, 0xFF}), 0x000000, 0xFFFFFF},
    };
    for (const auto& Cas : tabCas)
    {
        image::stImageDecodee Image;
        ASSERT_TRUE(image::bDecodePng(Cas.png.data(), Cas.png.size(), Image)) << Cas.pszCas;
        EXPECT_EQ(Image.nLargeur, 2u) << Cas.pszCas;
        EXPECT_EQ(Image.nHauteur, 1u) << Cas.pszCas;
        EXPECT_EQ(Pixel(Image, 0, 0), Cas.nPremier) << Cas.pszCas;
        EXPECT_EQ(Pixel(Image, 1, 0), Cas.nSecond) << Cas.pszCas;
    }
}

TEST(DecodeurPng, MalformedPicturesAreRefused)
{
    const std::vector<uint8_t> png = Png(3, 3, PNG_FORMAT_RGB, std::vector<uint8_t>(27, 0x55));
    image::stImageDecodee Image;
    // Cut anywhere: in the signature, the header, the data or before the end chunk.
    for (size_t nTaille : {size_t{0}, size_t{7}, size_t{20}, size_t{40}, png.size() - 13})
    {
        EXPECT_FALSE(image::bDecodePng(png.data(), nTaille, Image)) << nTaille;
        EXPECT_EQ(Image.nLargeur, 0u);
        EXPECT_TRUE(Image.tabPixels.empty());
    }
    // A header's checksum broken; a width over the limit (checksum made right).
    std::vector<uint8_t> abime = png;
    abime[17] ^= 1;
    EXPECT_FALSE(image::bDecodePng(abime.data(), abime.size(), Image));
    std::vector<uint8_t> large =
        Png(image::COTE_MAX + 1, 1, PNG_FORMAT_GRAY, std::vector<uint8_t>(image::COTE_MAX + 1, 0));
    EXPECT_FALSE(image::bDecodePng(large.data(), large.size(), Image));
    EXPECT_FALSE(image::bDecodePng(nullptr, 100, Image));
}

} // namespace

// The module's objects as the launcher declares them: slots in order. Outside the unnamed
// namespace: the objects are made in the module, and a type only this file may derive from would
// let the optimiser take their calls for calls of the pure declarations.
struct IObjet
{
    virtual void* pRequete(intptr_t) = 0;
    virtual uint32_t nAjoute() = 0;
    virtual uint32_t nLibere() = 0;
};
struct IVue : IObjet
{
    virtual void S3() = 0;
    virtual int32_t S4() = 0;
    virtual int32_t S5() = 0;
    virtual int32_t nPas(int32_t) = 0;
    virtual int32_t S7() = 0;
    virtual int32_t nGrille(int32_t, int32_t) = 0;
};
struct IImage : IObjet
{
    virtual void S3() = 0;
    virtual int32_t nAttache(IVue*) = 0;
    virtual int32_t nPlace(const RECT*) = 0;
    virtual int32_t nCoupe(const RECT*) = 0;
    virtual int32_t S7() = 0;
    virtual int32_t nLargeur() = 0;
    virtual int32_t nHauteur() = 0;
    virtual int32_t S10() = 0;
    virtual int32_t nDessine(HDC) = 0;
};
struct IFabrique : IObjet
{
    virtual void S3() = 0;
    virtual int32_t S4() = 0;
    virtual int32_t S5() = 0;
    virtual IImage* pImage(const char16_t*, const uint8_t*, uint32_t, intptr_t) = 0;
    virtual int32_t S7() = 0;
    virtual int32_t S8() = 0;
    virtual IVue* pVue() = 0;
};

namespace
{
TEST(BibliothequeImage, TheFactorysImageDrawsItsFirstFrameCentredAndClipped)
{
    const std::u16string sModule = PlatformDepuisUtf8(std::string(QZ_BIN_DIR) + "/ZN140IMG.so");
    HMODULE hModule = LoadLibraryW(sModule.c_str());
    ASSERT_NE(hModule, nullptr);
    auto pfn = reinterpret_cast<IFabrique* (*)()>(GetProcAddress(hModule, "pclQueryIMGFactory"));
    ASSERT_NE(pfn, nullptr);
    IFabrique* pFabrique = pfn();
    ASSERT_NE(pFabrique, nullptr);
    const uint8_t abFaux[] = {1, 2, 3};
    EXPECT_EQ(pFabrique->pImage(u"PNG", abFaux, 3, 0), nullptr);

    // 4 x 2 frames of 2 x 2: the first red, everything else blue.
    std::vector<uint8_t> tabPixels;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            tabPixels.insert(tabPixels.end(), x < 2 && y < 2
                                                  ? std::initializer_list<uint8_t>{255, 0, 0}
                                                  : std::initializer_list<uint8_t>{0, 0, 255});
    const std::vector<uint8_t> png = Png(8, 4, PNG_FORMAT_RGB, tabPixels);
    IImage* pImage = pFabrique->pImage(u"PNG", png.data(), static_cast<uint32_t>(png.size()), 0);
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(pImage->nLargeur(), 8);
    EXPECT_EQ(pImage->nHauteur(), 4);
    IVue* pVue = pFabrique->pVue();
    ASSERT_NE(pVue, nullptr);
    EXPECT_EQ(pImage->nAttache(pVue), 1);
    EXPECT_EQ(pVue->nGrille(4, 2), 1);
    EXPECT_EQ(pVue->nGrille(0, 2), 0);

    HDC hContexte = CreateCompatibleDC(nullptr);
    HBITMAP hBitmap = CreateCompatibleBitmap(hContexte, 6, 6);
    HGDIOBJ hAncien = SelectObject(hContexte, hBitmap);
    // Centred in 6 x 6: at 2, 2; the clip keeps its left column only.
    const RECT Place{0, 0, 6, 6};
    const RECT Coupe{0, 0, 3, 6};
    pImage->nPlace(&Place);
    pImage->nCoupe(&Coupe);
    EXPECT_EQ(pImage->nDessine(hContexte), 1);
    const DWORD* p = PlatformPixelsBitmap(hBitmap);
    std::vector<DWORD> tabAttendu(36, 0);
    tabAttendu[2 * 6 + 2] = 0xFF0000;
    tabAttendu[3 * 6 + 2] = 0xFF0000;
    EXPECT_EQ(std::vector<DWORD>(p, p + 36), tabAttendu);
    SelectObject(hContexte, hAncien);
    DeleteObject(hBitmap);
    DeleteDC(hContexte);

    // The image holds its view: released in either order, each goes once.
    EXPECT_EQ(pVue->nLibere(), 1u);
    EXPECT_EQ(pImage->nLibere(), 0u);
    EXPECT_EQ(pFabrique->nLibere(), 0u);
    EXPECT_TRUE(FreeLibrary(hModule));
}
} // namespace
