// Tests of bitmaps, icons, cursors and menus from resources, malformed ones, and bad handles.
#include "FixturesRessources.h"

#include "platform/Error.h"
#include "platform/Gdi.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

namespace
{
// Resource id under which each test puts its case; no row carries ID_CAS + 1, so that id names a
// missing resource.
constexpr uint16_t ID_CAS = 900;
// Colours as 0x00RRGGBB, the layout Dib writes into palettes and the layout the tests expect to
// read back per pixel.
constexpr DWORD R = 0xFF0000;
constexpr DWORD G = 0x00FF00;
constexpr DWORD B = 0x0000FF;
constexpr DWORD W = 0xFFFFFF;
constexpr DWORD K = 0x000000;
// Opaque alpha byte that the icon tests expect on colour pixels the mask leaves visible.
constexpr DWORD ALPHA_PLEIN = 0xFF000000;

// Icons of every size the choice tests ask for, each image as big as its entry says.
const Octets gIcone16 = ImageIcone(16, 4);
// Two 32-pixel entries that differ only in depth, so a request for 32 must be settled by colours:
// 4 bits against 8.
const Octets gIcone32x4 = ImageIcone(32, 4);
const Octets gIcone32x8 = ImageIcone(32, 8);
const Octets gIcone48 = ImageIcone(48, 32);
const Octets gChoix =
    Groupe(true, {{16, 16, 4, 21}, {32, 32, 4, 22}, {32, 32, 8, 23}, {48, 48, 32, 24}});

// The rows of the case under test point at bytes each test sets.
stRessourceModule gtabCas[] = {
    {RT_BITMAP, MAKEINTRESOURCEW(ID_CAS), nullptr, 0},
    {RT_GROUP_ICON, MAKEINTRESOURCEW(ID_CAS), nullptr, 0},
    {RT_ICON, MAKEINTRESOURCEW(ID_CAS), nullptr, 0},
    {RT_GROUP_CURSOR, MAKEINTRESOURCEW(ID_CAS), nullptr, 0},
    {RT_CURSOR, MAKEINTRESOURCEW(ID_CAS), nullptr, 0},
    {RT_MENU, MAKEINTRESOURCEW(ID_CAS), nullptr, 0},
};
// Rows that stay fixed for every test; the group is named "Choix" and its entries 21 to 24 name
// the four RT_ICON rows below, which must be initialised first, as they are by their earlier
// definition in this file.
const stRessourceModule gtabFixes[] = {
    Ligne(RT_GROUP_ICON, u"Choix", gChoix),
    Ligne(RT_ICON, MAKEINTRESOURCEW(21), gIcone16),
    Ligne(RT_ICON, MAKEINTRESOURCEW(22), gIcone32x4),
    Ligne(RT_ICON, MAKEINTRESOURCEW(23), gIcone32x8),
    Ligne(RT_ICON, MAKEINTRESOURCEW(24), gIcone48),
};

// Static object whose constructor declares both tables once, before any test runs; gtabCas starts
// with empty rows that Pose fills in.
const struct stDeclaration
{
    stDeclaration()
    {
        DeclareRessourcesModule(gtabCas, static_cast<DWORD>(std::size(gtabCas)));
        DeclareRessourcesModule(gtabFixes, static_cast<DWORD>(std::size(gtabFixes)));
    }
} gDeclaration;

// The bytes must outlive their use.
void Pose(LPCWSTR pszType, Octets&&) = delete;
// Points every gtabCas row of that type at the given bytes, keeping its name; the row stores only
// a pointer, which is why the rvalue overload is deleted.
void Pose(LPCWSTR pszType, const Octets& octets)
{
    for (stRessourceModule& ligne : gtabCas)
    {
        // Pointer comparison: the RT_ types are integer resources, so equal ids give equal
        // pointers; each type appears once in gtabCas.
        if (ligne.pszType == pszType)
        {
            ligne = Ligne(pszType, ligne.pszNom, octets);
        }
    }
}

// A bitmap as the tests compare it: size, depth and one DWORD per pixel whatever the depth; the
// defaulted == compares all four fields.
struct stImage
{
    LONG nLargeur;
    LONG nHauteur;
    WORD nBits;
    std::vector<DWORD> pixels;
    bool operator==(const stImage&) const = default;
};

// Found by googletest through argument lookup, so a failed EXPECT_EQ on stImage prints width x
// height x bits and the pixels in hex.
void PrintTo(const stImage& image, std::ostream* pFlux)
{
    *pFlux << image.nLargeur << "x" << image.nHauteur << "x" << image.nBits << std::hex;
    for (DWORD nPixel : image.pixels)
    {
        *pFlux << " " << nPixel;
    }
}

// Reads a bitmap back; the pixel count is width times height, the top row first as the expected
// vectors are written.
stImage Image(HBITMAP hBitmap)
{
    BITMAP infos{};
    // Anything but a full BITMAP, including a bad handle, yields a zero image with no pixels, so
    // comparisons fail instead of reading through a bad pointer.
    if (GetObjectW(hBitmap, sizeof(infos), &infos) != static_cast<int>(sizeof(infos)))
    {
        return {};
    }
    const DWORD* pPixels = PlatformPixelsBitmap(hBitmap);
    return {infos.bmWidth, infos.bmHeight, infos.bmBitsPixel,
            std::vector<DWORD>(pPixels, pPixels + infos.bmWidth * infos.bmHeight)};
}

// Colour and mask of an icon, its kind and hot spot; the icon is destroyed.
struct stIconeLue
{
    stImage Couleur;
    stImage Masque;
    BOOL bIcone;
    DWORD nXPoint;
    DWORD nYPoint;
};
// Takes a HANDLE so LoadImageW's result passes straight in; a failed GetIconInfo gives an all-zero
// result.
stIconeLue LitEtDetruit(HANDLE hImage)
{
    ICONINFO infos{};
    auto hIcone = static_cast<HICON>(hImage);
    if (!GetIconInfo(hIcone, &infos))
    {
        return {};
    }
    stIconeLue lue{Image(infos.hbmColor), Image(infos.hbmMask), infos.fIcon, infos.xHotspot,
                   infos.yHotspot};
    // GetIconInfo hands back both bitmaps, so they are deleted here after Image has copied them.
    DeleteObject(infos.hbmColor);
    DeleteObject(infos.hbmMask);
    DestroyIcon(hIcone);
    return lue;
}

// 3 x 2 images whose top row reads R G B and bottom row W K R, stored bottom row first unless
// the height is negative; rows padded to 4 bytes.
TEST(GdiTest, DecodesBitmapsOfEveryDepth)
{
    // One bitmap case: its name for the trace, the packed DIB and the expected pixels, top row
    // first.
    struct stCas
    {
        const char* pszNom;
        Octets octets;
        std::vector<DWORD> attendus;
    };
    const std::vector<DWORD> aRgbWkr = {R, G, B, W, K, R};
    const std::vector<DWORD> aPalette = {K, R, G, B, W};
    // Worked 1-bit case: rows are stored bottom first, 0x60 gives bits 0 1 1 (K W W) for the
    // bottom row and 0x80 gives 1 0 0 (W K K) for the top, hence W K K K W W.
    const stCas aCas[] = {
        {"1 bit, top row 100, bottom 011",
         Dib(3, 2, 1, {K, W}, {0x60, 0, 0, 0, 0x80, 0, 0, 0}),
         {W, K, K, K, W, W}},
        {"4 bits, high nibble first", Dib(3, 2, 4, aPalette, {0x40, 0x10, 0, 0, 0x12, 0x30, 0, 0}),
         aRgbWkr},
        {"8 bits, index past the palette reads black",
         Dib(3, 2, 8, aPalette, {4, 200, 1, 0, 1, 2, 3, 0}), aRgbWkr},
        {"8 bits, top-down", Dib(3, -2, 8, aPalette, {1, 2, 3, 0, 4, 0, 1, 0}), aRgbWkr},
        {"24 bits, blue green red",
         Dib(3, 2, 24, {}, {0xFF, 0xFF, 0xFF, 0, 0,    0, 0,    0, 0xFF, 0, 0, 0,
                            0,    0,    0xFF, 0, 0xFF, 0, 0xFF, 0, 0,    0, 0, 0}),
         aRgbWkr},
        {"24 bits after a palette to skip",
         Dib(3, 2, 24, {W, W}, {0xFF, 0xFF, 0xFF, 0, 0,    0, 0,    0, 0xFF, 0, 0, 0,
                                0,    0,    0xFF, 0, 0xFF, 0, 0xFF, 0, 0,    0, 0, 0}),
         aRgbWkr},
        {"32 bits top-down, fourth byte dropped",
         Dib(3, -2, 32, {}, {0,    0,    0xFF, 0x7F, 0, 0xFF, 0, 0x7F, 0xFF, 0, 0,    0x7F,
                             0xFF, 0xFF, 0xFF, 0x7F, 0, 0,    0, 0x7F, 0,    0, 0xFF, 0x7F}),
         aRgbWkr},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(cas.pszNom);
        Pose(RT_BITMAP, cas.octets);
        HBITMAP hBitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(ID_CAS));
        ASSERT_NE(hBitmap, nullptr);
        // Only the low byte of the 16-bit depth field is read, enough for depths up to 32; the
        // expected height is 2 even for the top-down cases stored as -2.
        const WORD nBits = cas.octets[DIB_BITS];
        EXPECT_EQ(Image(hBitmap), (stImage{3, 2, nBits, cas.attendus}));
        EXPECT_TRUE(DeleteObject(hBitmap));
        // The same bytes through LoadImageW with zero sizes must give the same pixels.
        hBitmap = static_cast<HBITMAP>(
            LoadImageW(nullptr, MAKEINTRESOURCEW(ID_CAS), IMAGE_BITMAP, 0, 0, 0));
        EXPECT_EQ(Image(hBitmap).pixels, cas.attendus);
        EXPECT_TRUE(DeleteObject(hBitmap));
    }
}

TEST(GdiTest, RefusesMalformedBitmaps)
{
    // 3 x 2 at 8 bits, palette of 5: header 40, palette 20, rows 8.
    const Octets valide = Dib(3, 2, 8, {K, R, G, B, W}, {4, 0, 1, 0, 1, 2, 3, 0});
    struct stCas
    {
        const char* pszNom;
        std::function<void(Octets&)> Modifie;
    };
    // The valid DIB is 68 bytes, so a header size of 69, or 7 palette entries (40 + 28 + 8 = 76),
    // points past the data; a count of 0 at 8 bits asks for 256 entries that are absent.
    const stCas aCas[] = {
        {"empty", [](Octets& o) { o.clear(); }},
        {"header cut", [](Octets& o) { o.resize(39); }},
        {"core header size", [](Octets& o) { Pose32(o, DIB_TAILLE, 12); }},
        {"header past the data", [](Octets& o) { Pose32(o, DIB_TAILLE, 69); }},
        {"width 0", [](Octets& o) { Pose32(o, DIB_LARGEUR, 0); }},
        {"negative width", [](Octets& o) { Pose32(o, DIB_LARGEUR, static_cast<uint32_t>(-3)); }},
        {"height 0", [](Octets& o) { Pose32(o, DIB_HAUTEUR, 0); }},
        {"lowest height", [](Octets& o) { Pose32(o, DIB_HAUTEUR, 0x80000000u); }},
        {"two planes", [](Octets& o) { Pose16(o, DIB_PLANS, 2); }},
        {"16 bits", [](Octets& o) { Pose16(o, DIB_BITS, 16); }},
        {"7 bits", [](Octets& o) { Pose16(o, DIB_BITS, 7); }},
        {"run-length compressed", [](Octets& o) { Pose32(o, DIB_COMPRESSION, 1); }},
        {"257 colours", [](Octets& o) { Pose32(o, DIB_COULEURS, 257); }},
        {"palette past the data", [](Octets& o) { Pose32(o, DIB_COULEURS, 7); }},
        {"full palette absent", [](Octets& o) { Pose32(o, DIB_COULEURS, 0); }},
        {"last row one byte short", [](Octets& o) { o.pop_back(); }},
        {"huge height", [](Octets& o) { Pose32(o, DIB_HAUTEUR, 0x7FFFFFFF); }},
        {"huge top-down height", [](Octets& o) { Pose32(o, DIB_HAUTEUR, 0x80000001u); }},
        {"huge width", [](Octets& o) { Pose32(o, DIB_LARGEUR, 0x7FFFFFFF); }},
        {"huge width at 32 bits",
         [](Octets& o) {
             // 0x40000001 pixels of 4 bytes is 0x100000004 bytes per row, which wraps to 4 in
             // 32-bit arithmetic, so the row would look as small as a valid one.
             Pose32(o, DIB_LARGEUR, 0x40000001);
             Pose16(o, DIB_BITS, 32);
         }},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(cas.pszNom);
        Octets octets = valide;
        cas.Modifie(octets);
        Pose(RT_BITMAP, octets);
        // Clears the error so the check below sees what this load set, not a value left by an
        // earlier case.
        SetLastError(0);
        EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(ID_CAS)), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    // The untouched bytes still load, so each refusal above came from its own edit.
    Pose(RT_BITMAP, valide);
    HBITMAP hBitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(ID_CAS));
    EXPECT_NE(hBitmap, nullptr);
    EXPECT_TRUE(DeleteObject(hBitmap));
    // No row carries this id, so the error is a missing name rather than bad data.
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(ID_CAS + 1)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// The entry nearest the size asked (32 for 0), then the one with the most colours.
TEST(GdiTest, ChoosesTheIconEntryNearestTheSizeAsked)
{
    struct stCas
    {
        int cx;
        int cy;
        LONG nCote;
        WORD nBits;
    };
    // At 20, the 16 entry is 4 away and the 32 entries 12; at 40, the 32 and 48 entries are both 8
    // away and the expected 48 is also the deepest; 0 means 32, where the 8-bit entry wins.
    const stCas aCas[] = {
        {0, 0, 32, 8},   {16, 16, 16, 4},  {20, 20, 16, 4},
        {32, 32, 32, 8}, {48, 48, 48, 32}, {40, 40, 48, 32},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(testing::Message() << cas.cx << "x" << cas.cy);
        // The name differs in case from "Choix", so these tests expect lookup by name to ignore
        // case.
        const stIconeLue lue =
            LitEtDetruit(LoadImageW(nullptr, u"choix", IMAGE_ICON, cas.cx, cas.cy, 0));
        EXPECT_EQ(lue.Couleur.nLargeur, cas.nCote);
        EXPECT_EQ(lue.Couleur.nHauteur, cas.nCote);
        EXPECT_EQ(lue.Couleur.nBits, cas.nBits);
        EXPECT_EQ(lue.Masque.nBits, 1);
    }
    // LoadIconW asks for no size and is expected to pick like the 0 x 0 case, the 8-bit 32 entry.
    EXPECT_EQ(LitEtDetruit(LoadIconW(nullptr, u"CHOIX")).Couleur.nBits, 8);
}

// 2 x 2 at 4 bits: top row K R, bottom row R K; the mask hides the bottom-left pixel.
TEST(GdiTest, IconsAndCursorsTakeTheirMaskAndHotSpot)
{
    // Height 4 is twice the icon's height, colour rows then mask rows; the colour rows 0x10 (R K,
    // bottom) and 0x01 (K R, top), and the mask bit 0x80 sets only the bottom-left pixel.
    const Octets image = Dib(2, 4, 4, {K, R},
                             {0x10, 0, 0, 0, 0x01, 0, 0, 0,   // colour, bottom row first
                              0x80, 0, 0, 0, 0x00, 0, 0, 0}); // mask
    // A cursor resource is two 16-bit hot-spot coordinates followed by the same DIB.
    Octets curseur = {1, 0, 0, 0};                            // hot spot (1, 0)
    curseur.insert(curseur.end(), image.begin(), image.end());
    const Octets groupeIcone = Groupe(true, {{2, 2, 4, ID_CAS}});
    const Octets groupeCurseur = Groupe(false, {{2, 2, 4, ID_CAS}});
    Pose(RT_GROUP_ICON, groupeIcone);
    Pose(RT_ICON, image);
    Pose(RT_GROUP_CURSOR, groupeCurseur);
    Pose(RT_CURSOR, curseur);

    // Visible pixels gain full alpha; the masked bottom-left R keeps alpha 0; the mask reads back
    // as a 1-bit image with W where its bit is set.
    const stImage couleur{2, 2, 4, {K | ALPHA_PLEIN, R | ALPHA_PLEIN, R, K | ALPHA_PLEIN}};
    const stImage masque{2, 2, 1, {K, K, W, K}};
    // No hot spot is stored for an icon; the expected (1, 1) is the centre of the 2 x 2 image.
    const stIconeLue icone =
        LitEtDetruit(LoadImageW(nullptr, MAKEINTRESOURCEW(ID_CAS), IMAGE_ICON, 2, 2, 0));
    EXPECT_EQ(icone.Couleur, couleur);
    EXPECT_EQ(icone.Masque, masque);
    EXPECT_TRUE(icone.bIcone);
    EXPECT_EQ(icone.nXPoint, 1u);
    EXPECT_EQ(icone.nYPoint, 1u);

    const stIconeLue lu =
        LitEtDetruit(LoadImageW(nullptr, MAKEINTRESOURCEW(ID_CAS), IMAGE_CURSOR, 0, 0, 0));
    EXPECT_EQ(lu.Couleur, couleur);
    EXPECT_FALSE(lu.bIcone);
    EXPECT_EQ(lu.nXPoint, 1u);
    // The cursor's hot spot comes from its 4-byte prefix, (1, 0).
    EXPECT_EQ(lu.nYPoint, 0u);

    // A 32-bit image with alpha keeps it, mask or not.
    const Octets alpha = Dib(1, 2, 32, {}, {0x10, 0x20, 0x30, 0x40, 0x80, 0, 0, 0});
    // Only the image changes; the icon group from above still names ID_CAS, and the 32-bit row
    // bytes 10 20 30 40 read as 0x40302010 with their alpha, unlike the bitmap test's dropped
    // fourth byte.
    Pose(RT_ICON, alpha);
    EXPECT_EQ(LitEtDetruit(LoadIconW(nullptr, MAKEINTRESOURCEW(ID_CAS))).Couleur.pixels,
              std::vector<DWORD>{0x40302010});
}

TEST(GdiTest, RefusesMalformedIconsAndCursors)
{
    // A blank 2 x 2 icon at 4 bits: header 40, palette 64, colour and mask rows 4 bytes each for 2
    // rows, 120 bytes.
    const Octets image = ImageIcone(2, 4);
    Octets curseur = {1, 0, 0, 0};
    curseur.insert(curseur.end(), image.begin(), image.end());
    const Octets groupeIcone = Groupe(true, {{2, 2, 4, ID_CAS}});
    const Octets groupeCurseur = Groupe(false, {{2, 2, 4, ID_CAS}});
    struct stCas
    {
        const char* pszNom;
        UINT nType;
        std::function<void(Octets& groupe, Octets& image)> Modifie;
        DWORD nErreur;
    };
    // A group is a 6-byte header (reserved, type, count) then 14-byte entries whose id lies at
    // bytes 12 and 13, so offset 18 is the first entry's id; a count of 2 needs 34 bytes, not 20.
    const stCas aCas[] = {
        {"group cut", IMAGE_ICON, [](Octets& g, Octets&) { g.resize(4); }, ERROR_INVALID_DATA},
        {"group reserved word set", IMAGE_ICON, [](Octets& g, Octets&) { Pose16(g, 0, 1); },
         ERROR_INVALID_DATA},
        {"cursor group as an icon", IMAGE_ICON, [&](Octets& g, Octets&) { g = groupeCurseur; },
         ERROR_INVALID_DATA},
        {"no entry", IMAGE_ICON, [](Octets& g, Octets&) { Pose16(g, 4, 0); }, ERROR_INVALID_DATA},
        {"more entries than bytes", IMAGE_ICON, [](Octets& g, Octets&) { Pose16(g, 4, 2); },
         ERROR_INVALID_DATA},
        {"entry of a missing image", IMAGE_ICON, [](Octets& g, Octets&) { Pose16(g, 18, 1); },
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"odd image height", IMAGE_ICON, [](Octets&, Octets& i) { Pose32(i, DIB_HAUTEUR, 3); },
         ERROR_INVALID_DATA},
        {"top-down image", IMAGE_ICON,
         [](Octets&, Octets& i) { Pose32(i, DIB_HAUTEUR, static_cast<uint32_t>(-4)); },
         ERROR_INVALID_DATA},
        {"mask one byte short", IMAGE_ICON, [](Octets&, Octets& i) { i.pop_back(); },
         ERROR_INVALID_DATA},
        {"compressed image", IMAGE_ICON,
         [](Octets&, Octets& i) { i = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}; },
         ERROR_INVALID_DATA},
        {"cursor shorter than its hot spot", IMAGE_CURSOR, [](Octets&, Octets& i) { i.resize(3); },
         ERROR_INVALID_DATA},
        {"cursor image cut", IMAGE_CURSOR, [](Octets&, Octets& i) { i.resize(30); },
         ERROR_INVALID_DATA},
    };
    // Each case edits fresh copies of the group and image for its kind, then puts both in gtabCas
    // before loading.
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(cas.pszNom);
        const bool bIcone = cas.nType == IMAGE_ICON;
        Octets groupe = bIcone ? groupeIcone : groupeCurseur;
        Octets octets = bIcone ? image : curseur;
        cas.Modifie(groupe, octets);
        Pose(bIcone ? RT_GROUP_ICON : RT_GROUP_CURSOR, groupe);
        Pose(bIcone ? RT_ICON : RT_CURSOR, octets);
        SetLastError(0);
        EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(ID_CAS), cas.nType, 0, 0, 0), nullptr);
        EXPECT_EQ(GetLastError(), cas.nErreur);
    }
    // IMAGE_BITMAP, IMAGE_ICON and IMAGE_CURSOR are 0, 1 and 2, so 3 must be refused as a
    // parameter.
    EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(ID_CAS), 3, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// File { Open 101, separator, Recent { a.txt 110 }, Quit 102 (greyed) }, Help 103, written
// after two bytes the header says to skip.
const Octets gMenuFichier = Menu(
    {
        {MF_POPUP, 0, u"&Fichier"},
        {0, 101, u"&Ouvrir"},
        {0, 0, u""},
        {MF_POPUP, 0, u"Récents"},
        {MF_END, 110, u"a.txt"},
        {MF_GRAYED | MF_END, 102, u"&Quitter"},
        {MF_END, 103, u"&Aide"},
    },
    2);

// Returns the item's text only when the count returned equals the length of the terminated buffer;
// nCapacite may be below the 64-character buffer to test cutting, where 3 leaves "&Q" and its
// terminator.
std::u16string TexteMenu(HMENU hMenu, UINT nElement, UINT nDrapeaux, int nCapacite = 64)
{
    char16_t acTexte[64] = {};
    const int n = GetMenuStringW(hMenu, nElement, acTexte, nCapacite, nDrapeaux);
    return n == static_cast<int>(std::u16string(acTexte).size()) ? acTexte : u"<length differs>";
}

TEST(GdiTest, LoadsMenuTemplatesWithSubmenus)
{
    Pose(RT_MENU, gMenuFichier);
    HMENU hMenu = LoadMenuW(nullptr, MAKEINTRESOURCEW(ID_CAS));
    ASSERT_NE(hMenu, nullptr);
    ASSERT_EQ(GetMenuItemCount(hMenu), 2);
    // A submenu item reads id 0xFFFFFFFF, as does position 2, which lies past the two items.
    EXPECT_EQ(GetMenuItemID(hMenu, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetMenuItemID(hMenu, 1), 103u);
    EXPECT_EQ(GetMenuItemID(hMenu, 2), 0xFFFFFFFFu);
    EXPECT_EQ(GetSubMenu(hMenu, 1), nullptr);

    HMENU hFichier = GetSubMenu(hMenu, 0);
    ASSERT_EQ(GetMenuItemCount(hFichier), 4);
    // Open, the separator with id 0, the Recent submenu, then Quit.
    const UINT anIds[] = {101, 0, 0xFFFFFFFF, 102};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(GetMenuItemID(hFichier, i), anIds[i]) << i;
    }
    HMENU hRecents = GetSubMenu(hFichier, 2);
    EXPECT_EQ(GetMenuItemCount(hRecents), 1);

    EXPECT_EQ(TexteMenu(hMenu, 0, MF_BYPOSITION), u"&Fichier");
    EXPECT_EQ(TexteMenu(hFichier, 2, MF_BYPOSITION), u"Récents");
    // By command, 110 is found inside Recent, two levels down.
    EXPECT_EQ(TexteMenu(hMenu, 110, MF_BYCOMMAND), u"a.txt");
    EXPECT_EQ(TexteMenu(hMenu, 102, MF_BYCOMMAND), u"&Quitter");
    EXPECT_EQ(TexteMenu(hMenu, 102, MF_BYCOMMAND, 3), u"&Q");
    // With no buffer the length is returned: "&Aide" has 5 characters; id 104 is in no item,
    // giving 0.
    EXPECT_EQ(GetMenuStringW(hMenu, 103, nullptr, 0, MF_BYCOMMAND), 5);
    EXPECT_EQ(GetMenuStringW(hMenu, 104, nullptr, 0, MF_BYCOMMAND), 0);

    // The submenus go with their menu.
    EXPECT_TRUE(DestroyMenu(hMenu));
    // After the top menu is destroyed each submenu handle is expected to be invalid too.
    for (HMENU h : {hMenu, hFichier, hRecents})
    {
        EXPECT_EQ(GetMenuItemCount(h), -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_FALSE(DestroyMenu(hMenu));
}

TEST(GdiTest, RefusesMalformedMenus)
{
    // Header then 17 nested one-item submenus, each marked MF_POPUP | MF_END and titled "x",
    // closed by a leaf with id 1 and empty text.
    Octets profond = {0, 0, 0, 0};
    for (int i = 0; i < 17; ++i)
    {
        profond.insert(profond.end(), {MF_POPUP | MF_END, 0, 'x', 0, 0, 0});
    }
    profond.insert(profond.end(), {MF_END, 0, 1, 0, 0, 0});
    struct stCas
    {
        const char* pszNom;
        Octets octets;
    };
    // "Text not terminated" stops after 'x' with no 16-bit zero; "id cut" ends inside the id; the
    // two "no end" cases lack MF_END at the top and in the submenu.
    const stCas aCas[] = {
        {"empty", {}},
        {"header only", {0, 0, 0, 0}},
        {"extended template", {1, 0, 4, 0, 0, 0, 0, 0, MF_END, 0, 1, 0, 'x', 0, 0, 0}},
        {"offset past the end", {0, 0, 200, 0, MF_END, 0, 1, 0, 'x', 0, 0, 0}},
        {"text not terminated", {0, 0, 0, 0, MF_END, 0, 1, 0, 'x', 0}},
        {"id cut", {0, 0, 0, 0, MF_END, 0, 1}},
        {"no end at the top", Menu({{0, 1, u"Un"}, {0, 2, u"Deux"}})},
        {"no end in a submenu", Menu({{MF_POPUP | MF_END, 0, u"Sous"}, {0, 1, u"Un"}})},
        {"submenus too deep", profond},
    };
    for (const stCas& cas : aCas)
    {
        SCOPED_TRACE(cas.pszNom);
        Pose(RT_MENU, cas.octets);
        SetLastError(0);
        EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(ID_CAS)), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
}

// Handles of deleted objects, of objects of another kind, and made-up ones name nothing, even
// once a deleted object's slot serves again.
TEST(GdiTest, RefusesHandlesThatNameNoObjectOfTheirKind)
{
    // A 1 x 1 bitmap at 24 bits: 3 bytes of row padded to 4.
    const Octets bitmap = Dib(1, 1, 24, {}, Octets(4, 0));
    Pose(RT_BITMAP, bitmap);
    Pose(RT_MENU, gMenuFichier);
    HBITMAP hSupprime = LoadBitmapW(nullptr, MAKEINTRESOURCEW(ID_CAS));
    ASSERT_TRUE(DeleteObject(hSupprime));
    HBITMAP hBitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(ID_CAS));
    HICON hIcone = LoadIconW(nullptr, u"Choix");
    HMENU hMenu = LoadMenuW(nullptr, MAKEINTRESOURCEW(ID_CAS));
    ASSERT_NE(hBitmap, nullptr);
    ASSERT_NE(hIcone, nullptr);
    ASSERT_NE(hMenu, nullptr);
    // The reloaded bitmap must not reuse the deleted handle's value, so the stale handle cannot
    // name it.
    EXPECT_NE(hBitmap, hSupprime);

    int nPasUnObjet = 0;
    // Null, the address of a stack int, the value 1, and the deleted bitmap.
    const HGDIOBJ ahFaux[] = {nullptr, &nPasUnObjet, reinterpret_cast<HGDIOBJ>(1), hSupprime};
    for (HGDIOBJ hFaux : ahFaux)
    {
        SCOPED_TRACE(hFaux);
        SetLastError(0);
        EXPECT_FALSE(DeleteObject(hFaux));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        BITMAP infos;
        EXPECT_EQ(GetObjectW(hFaux, sizeof(infos), &infos), 0);
        EXPECT_EQ(PlatformPixelsBitmap(static_cast<HBITMAP>(hFaux)), nullptr);
        EXPECT_FALSE(DestroyIcon(static_cast<HICON>(hFaux)));
        EXPECT_FALSE(DestroyMenu(static_cast<HMENU>(hFaux)));
        EXPECT_EQ(GetMenuItemCount(static_cast<HMENU>(hFaux)), -1);
    }
    // Each destroyer takes only its own kind.
    EXPECT_FALSE(DeleteObject(hIcone));
    EXPECT_FALSE(DeleteObject(hMenu));
    EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(hBitmap)));
    EXPECT_FALSE(DestroyMenu(reinterpret_cast<HMENU>(hBitmap)));
    // Only the last of the four refusals above sets the error checked here.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    ICONINFO infos;
    EXPECT_FALSE(GetIconInfo(reinterpret_cast<HICON>(hMenu), &infos));

    // With no buffer, GetObjectW is expected to return the size a BITMAP needs.
    EXPECT_EQ(GetObjectW(hBitmap, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    EXPECT_TRUE(DeleteObject(hBitmap));
    EXPECT_TRUE(DestroyIcon(hIcone));
    EXPECT_TRUE(DestroyMenu(hMenu));
}
} // namespace
