// Fonts and text drawing with FreeType over the Liberation faces, which keep the metrics of the
// device's Arial, Courier New and Times New Roman.
#include "GdiInterne.h"
#include "Interne.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The files are looked for only in this directory. A missing file leaves CFace unready, and
// DrawTextW then fails with ERROR_FILE_NOT_FOUND.
constexpr char gszDossierPolices[] = "/usr/share/fonts/truetype/liberation/";
// 8 points at the screen's resolution.
constexpr LONG gnHauteurDefaut = -11;

std::string FichierPolice(const LOGFONTW& police)
{
    // Reads the face name up to LF_FACESIZE characters, so no terminator is required. The name is
    // then run through PlatformPlie and compared with lowercase names.
    const std::u16string sFace = PlatformPlie(
        std::u16string_view(police.lfFaceName, wcsnlen(police.lfFaceName, LF_FACESIZE)));
    std::string sFamille = "LiberationSans";
    // Any other name, including Arial, Tahoma or an empty name, uses LiberationSans.
    if (sFace == u"courier new")
    {
        sFamille = "LiberationMono";
    }
    else if (sFace == u"times new roman")
    {
        sFamille = "LiberationSerif";
    }
    // A weight of 600 or more picks the bold file, so FW_SEMIBOLD is bold and 500 is regular;
    // italic and the other LOGFONTW fields are not used.
    return gszDossierPolices + sFamille + (police.lfWeight >= 600 ? "-Bold.ttf" : "-Regular.ttf");
}

// A face at the font's size, freed with its library.
class CFace
{
public:
    // Each CFace opens its own FreeType library and face, and DrawTextW makes one per call. After
    // any failure m_pFace is null and bPrete is false; the destructor frees whichever parts were
    // made.
    explicit CFace(const LOGFONTW& police)
    {
        if (FT_Init_FreeType(&m_pBibliotheque) != 0)
        {
            m_pBibliotheque = nullptr;
            return;
        }
        if (FT_New_Face(m_pBibliotheque, FichierPolice(police).c_str(), 0, &m_pFace) != 0)
        {
            m_pFace = nullptr;
            return;
        }
        // A height of 0 takes the default of -11.
        LONG nHauteur = police.lfHeight == 0 ? gnHauteurDefaut : police.lfHeight;
        FT_UInt nEm = 0;
        if (nHauteur < 0)
        {
            // A negative height is the em size in pixels, capped at 2048, so -11 gives an 11-pixel
            // em.
            nEm = static_cast<FT_UInt>(std::min<int64_t>(-int64_t{nHauteur}, 2048));
        }
        else
        {
            // A cell height: ascent and descent together, as the face's Windows metrics give.
            const auto* pOS2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_pFace, FT_SFNT_OS2));
            const double nCellule =
                pOS2 != nullptr ? static_cast<double>(pOS2->usWinAscent) + pOS2->usWinDescent
                                : static_cast<double>(m_pFace->ascender) - m_pFace->descender;
            // A positive height is the cell height, scaled to an em: with, say, 2048 units per em
            // and a 2355-unit cell, a height of 20 gives 20 * 2048 / 2355 = 17.39, which rounds to
            // 17.
            nEm = static_cast<FT_UInt>(std::clamp<double>(
                std::lround(std::min<LONG>(nHauteur, 2048) * m_pFace->units_per_EM / nCellule), 1,
                2048));
        }
        // The max with 1 ensures FreeType is never asked for a zero size.
        if (FT_Set_Pixel_Sizes(m_pFace, 0, std::max<FT_UInt>(nEm, 1)) != 0)
        {
            FT_Done_Face(m_pFace);
            m_pFace = nullptr;
            return;
        }
        // Metrics are in 26.6 fixed point. Adding 63 and shifting by 6 rounds up to whole pixels,
        // so an ascender of 650 (10.16 px) gives 11. The line height is the rounded-up ascent plus
        // the rounded-up descent.
        m_nMontee = static_cast<LONG>((m_pFace->size->metrics.ascender + 63) >> 6);
        m_nHauteurLigne =
            m_nMontee + static_cast<LONG>((-m_pFace->size->metrics.descender + 63) >> 6);
    }
    ~CFace()
    {
        if (m_pFace != nullptr)
        {
            FT_Done_Face(m_pFace);
        }
        if (m_pBibliotheque != nullptr)
        {
            FT_Done_FreeType(m_pBibliotheque);
        }
    }
    CFace(const CFace&) = delete;
    CFace& operator=(const CFace&) = delete;

    bool bPrete() const { return m_pFace != nullptr; }
    LONG nMontee() const { return m_nMontee; }
    LONG nHauteurLigne() const { return m_nHauteurLigne; }

    // Loads the glyph into the face's single glyph slot, replacing the previous one. A character
    // that cannot be loaded counts as width 0.
    LONG nAvance(char32_t c)
    {
        if (FT_Load_Char(m_pFace, c, FT_LOAD_DEFAULT) != 0)
        {
            return 0;
        }
        // Rounds the advance to the nearest pixel: 416 (6.5 px) plus 32, shifted by 6, gives 7.
        // nDessine rounds the same way, so measured and drawn widths agree.
        return static_cast<LONG>((m_pFace->glyph->advance.x + 32) >> 6);
    }

    // Blends the glyph's coverage in nPixel onto the bitmap within the clip; answers its advance.
    LONG nDessine(char32_t c, stBitmap& bitmap, int64_t x, int64_t yBase, const RECT& coupe,
                  DWORD nPixel)
    {
        if (FT_Load_Char(m_pFace, c, FT_LOAD_RENDER) != 0)
        {
            return 0;
        }
        const FT_GlyphSlot pGlyphe = m_pFace->glyph;
        const FT_Bitmap& image = pGlyphe->bitmap;
        // Only 8-bit grey glyph images are painted. Glyphs in other pixel modes still advance the
        // pen but leave no pixels.
        if (image.pixel_mode == FT_PIXEL_MODE_GRAY)
        {
            for (unsigned int ligne = 0; ligne < image.rows; ++ligne)
            {
                const int64_t py = yBase - pGlyphe->bitmap_top + ligne;
                // The clip rectangle given by DrawTextW never extends past the bitmap, so these
                // tests keep every index in range.
                if (py < coupe.top || py >= coupe.bottom)
                {
                    continue;
                }
                for (unsigned int col = 0; col < image.width; ++col)
                {
                    const int64_t px = x + pGlyphe->bitmap_left + col;
                    const unsigned a = image.buffer[static_cast<ptrdiff_t>(ligne) * image.pitch +
                                                    static_cast<ptrdiff_t>(col)];
                    if (px < coupe.left || px >= coupe.right || a == 0)
                    {
                        continue;
                    }
                    DWORD& nCible =
                        bitmap
                            .pixels[static_cast<size_t>(py) * static_cast<size_t>(bitmap.nLargeur) +
                                    static_cast<size_t>(px)];
                    DWORD nMelange = 0;
                    for (int nDecalage = 0; nDecalage < 24; nDecalage += 8)
                    {
                        const unsigned nAvant = nCible >> nDecalage & 0xFF;
                        const unsigned nTexte = nPixel >> nDecalage & 0xFF;
                        // Blends each of the three channels as (dest * (255 - a) + text * a + 127)
                        // / 255, rounded. With a = 128, black text on a white channel gives 32512
                        // / 255 = 127. The top byte of the result is always zero.
                        nMelange |= ((nAvant * (255 - a) + nTexte * a + 127) / 255) << nDecalage;
                    }
                    nCible = nMelange;
                }
            }
        }
        return static_cast<LONG>((pGlyphe->advance.x + 32) >> 6);
    }

private:
    FT_Library m_pBibliotheque = nullptr;
    FT_Face m_pFace = nullptr;
    LONG m_nMontee = 0;
    LONG m_nHauteurLigne = 0;
};

std::u32string Points(LPCWSTR psz, size_t n)
{
    std::u32string s;
    for (size_t i = 0; i < n; ++i)
    {
        const char16_t c = psz[i];
        // Joins a valid surrogate pair into one code point: D83D followed by DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is kept as its own value.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && psz[i + 1] >= 0xDC00 && psz[i + 1] < 0xE000)
        {
            s += static_cast<char32_t>(0x10000 + ((c - 0xD800) << 10) + (psz[i + 1] - 0xDC00));
            ++i;
        }
        else
        {
            s += c;
        }
    }
    return s;
}

// The text's lines: cut at line ends, then, with word breaks, before the word that would pass
// nLargeur. Spaces ending a cut line are not part of it.
std::vector<std::u32string> Lignes(const std::u32string& sTexte, bool bUneLigne, bool bMots,
                                   LONG nLargeur, CFace& face)
{
    std::vector<std::u32string> tabLignes;
    std::vector<std::u32string> tabParagraphes;
    // In single-line mode, CR and LF become spaces. Otherwise CR, LF and CRLF each end a
    // paragraph, and a trailing line end adds an empty last line: "a\r\nb\n" gives "a", "b" and
    // "".
    if (bUneLigne)
    {
        std::u32string s;
        for (char32_t c : sTexte)
        {
            s += c == U'\r' || c == U'\n' ? U' ' : c;
        }
        tabParagraphes.push_back(s);
    }
    else
    {
        std::u32string s;
        for (size_t i = 0; i < sTexte.size(); ++i)
        {
            if (sTexte[i] == U'\r' || sTexte[i] == U'\n')
            {
                tabParagraphes.push_back(s);
                s.clear();
                if (sTexte[i] == U'\r' && i + 1 < sTexte.size() && sTexte[i + 1] == U'\n')
                {
                    ++i;
                }
                continue;
            }
            s += sTexte[i];
        }
        tabParagraphes.push_back(s);
    }
    for (const std::u32string& sParagraphe : tabParagraphes)
    {
        // Without word breaks, or in single-line mode, each paragraph is one line and is neither
        // measured nor cut.
        if (!bMots || bUneLigne)
        {
            tabLignes.push_back(sParagraphe);
            continue;
        }
        std::u32string sLigne;
        int64_t nLigne = 0;
        size_t i = 0;
        while (i < sParagraphe.size())
        {
            // One word and the spaces after it.
            size_t nFin = i;
            int64_t nMot = 0;
            while (nFin < sParagraphe.size() && sParagraphe[nFin] != U' ')
            {
                nMot += face.nAvance(sParagraphe[nFin++]);
            }
            int64_t nEspaces = 0;
            size_t nFinEspaces = nFin;
            while (nFinEspaces < sParagraphe.size() && sParagraphe[nFinEspaces] == U' ')
            {
                nEspaces += face.nAvance(sParagraphe[nFinEspaces++]);
            }
            // nLigne already includes the spaces after the previous word. With letters 5 wide, a
            // space 3 wide and nLargeur 12, "ab" and its space make 13, and 13 + 10 > 12 moves
            // "cd" to the next line. A word is never split: one wider than nLargeur stays whole on
            // its own line.
            if (!sLigne.empty() && nLigne + nMot > nLargeur)
            {
                while (!sLigne.empty() && sLigne.back() == U' ')
                {
                    sLigne.pop_back();
                }
                tabLignes.push_back(sLigne);
                sLigne.clear();
                nLigne = 0;
            }
            sLigne.append(sParagraphe, i, nFinEspaces - i);
            nLigne += nMot + nEspaces;
            i = nFinEspaces;
        }
        while (!sLigne.empty() && sLigne.back() == U' ')
        {
            sLigne.pop_back();
        }
        tabLignes.push_back(sLigne);
    }
    return tabLignes;
}
} // namespace

LOGFONTW PlatformPoliceContexte(const stContexte& contexte)
{
    // A context with no font, or whose font handle no longer names a font, gets height -11, normal
    // weight and an empty face name, which FichierPolice sends to LiberationSans Regular.
    if (const stPolice* pPolice = PlatformObjetDe<stPolice>(contexte.hPolice))
    {
        return pPolice->police;
    }
    LOGFONTW police{};
    police.lfHeight = gnHauteurDefaut;
    police.lfWeight = FW_NORMAL;
    return police;
}

HFONT CreateFontIndirectW(const LOGFONTW* pPolice)
{
    if (pPolice == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, HFONT{});
    }
    stPolice police{*pPolice};
    // The last face-name character is forced to zero, so the name always ends inside the array.
    police.police.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(PlatformAjouteObjet(std::move(police)));
}

int DrawTextW(HDC hContexte, LPCWSTR pszTexte, int nLongueur, RECT* pRect, UINT nFormat)
{
    // A length of -1 means the text is zero-terminated; other negative lengths are refused.
    if (pszTexte == nullptr || pRect == nullptr || nLongueur < -1)
    {
        return Echec(ERROR_INVALID_PARAMETER, 0);
    }
    try
    {
        // The text is converted before the lock is taken. The face is then opened and all layout
        // and drawing happen while the lock is held.
        const std::u32string sTexte =
            Points(pszTexte, nLongueur == -1 ? wcslen(pszTexte) : static_cast<size_t>(nLongueur));
        std::lock_guard verrou(PlatformVerrouObjets());
        stContexte* pContexte = PlatformObjetDe<stContexte>(hContexte);
        if (pContexte == nullptr)
        {
            return Echec(ERROR_INVALID_HANDLE, 0);
        }
        CFace face(PlatformPoliceContexte(*pContexte));
        if (!face.bPrete())
        {
            return Echec(ERROR_FILE_NOT_FOUND, 0);
        }
        const RECT rect = *pRect;
        // A reversed rectangle counts as width 0, so with word breaks every word goes on its own
        // line.
        const LONG nLargeur = std::max<LONG>(rect.right - rect.left, 0);
        const std::vector<std::u32string> tabLignes = Lignes(
            sTexte, (nFormat & DT_SINGLELINE) != 0, (nFormat & DT_WORDBREAK) != 0, nLargeur, face);
        const LONG nHauteurLigne = face.nHauteurLigne();
        // Sizes are reckoned in 64 bits and cut to the 32-bit answer and rectangle.
        const auto Coupe32 = [](int64_t n) {
            return static_cast<LONG>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
        };
        // Every line counts toward the height, empty ones included. This height is the answer
        // whether the text is measured, drawn, or has no target.
        const int64_t nHauteur = static_cast<int64_t>(tabLignes.size()) * nHauteurLigne;
        // DT_CALCRECT only measures: right becomes left plus the widest line's advances and bottom
        // becomes top plus the height. Left and top are kept, and nothing is drawn.
        if ((nFormat & DT_CALCRECT) != 0)
        {
            int64_t nPlusLarge = 0;
            for (const std::u32string& sLigne : tabLignes)
            {
                int64_t n = 0;
                for (char32_t c : sLigne)
                {
                    n += face.nAvance(c);
                }
                nPlusLarge = std::max(nPlusLarge, n);
            }
            pRect->right = Coupe32(pRect->left + nPlusLarge);
            pRect->bottom = Coupe32(pRect->top + nHauteur);
            return Coupe32(nHauteur);
        }
        stBitmap* pCible = PlatformCibleContexte(*pContexte);
        if (pCible == nullptr)
        {
            return Coupe32(nHauteur);
        }
        // The clip always stays within the bitmap, and unless DT_NOCLIP is given it also stays
        // within the rectangle.
        RECT coupe{0, 0, pCible->nLargeur, pCible->nHauteur};
        if ((nFormat & DT_NOCLIP) == 0)
        {
            coupe = {std::max(coupe.left, rect.left), std::max(coupe.top, rect.top),
                     std::min(coupe.right, rect.right), std::min(coupe.bottom, rect.bottom)};
        }
        const DWORD nPixel = PlatformPixelCouleur(pContexte->nCouleurTexte);
        const DWORD nFond = PlatformPixelCouleur(pContexte->nCouleurFond);
        int64_t y = rect.top;
        for (const std::u32string& sLigne : tabLignes)
        {
            int64_t nLigne = 0;
            for (char32_t c : sLigne)
            {
                nLigne += face.nAvance(c);
            }
            int64_t x = rect.left;
            // DT_RIGHT takes precedence over DT_CENTER. Centring a 41-pixel line in a 100-pixel
            // rectangle starts it 29 pixels in, since (100 - 41) / 2 = 29. Lines always start at
            // the top; vertical alignment flags are not read.
            if ((nFormat & DT_RIGHT) != 0)
            {
                x = rect.right - nLigne;
            }
            else if ((nFormat & DT_CENTER) != 0)
            {
                x = rect.left + (int64_t{nLargeur} - nLigne) / 2;
            }
            // In opaque mode, only each line's own box is filled: its measured width by one line
            // height, not the whole rectangle.
            if (pContexte->nModeFond == OPAQUE)
            {
                for (int64_t py = std::max<int64_t>(y, coupe.top);
                     py < std::min<int64_t>(y + nHauteurLigne, coupe.bottom); ++py)
                {
                    for (int64_t px = std::max<int64_t>(x, coupe.left);
                         px < std::min<int64_t>(x + nLigne, coupe.right); ++px)
                    {
                        pCible->pixels[static_cast<size_t>(py) *
                                           static_cast<size_t>(pCible->nLargeur) +
                                       static_cast<size_t>(px)] = nFond;
                    }
                }
            }
            for (char32_t c : sLigne)
            {
                // The baseline is the line's top plus the ascent, and the pen moves by each
                // glyph's rounded advance.
                x += face.nDessine(c, *pCible, x, y + face.nMontee(), coupe, nPixel);
            }
            y += nHauteurLigne;
        }
        return Coupe32(nHauteur);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, 0);
    }
}
