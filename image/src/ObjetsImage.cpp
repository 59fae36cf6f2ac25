// The image library's objects as its callers reach them, by slot number (docs/image-library.md):
// the factory that pclQueryIMGFactory answers, images decoded from PNG bytes, and views that
// give an image its frame grid. Each object counts its references; an image holds its view.
#include "image/DecodeurPng.h"

#include <platform/Gdi.h>

#include <algorithm>
#include <cstdint>
#include <new>

#define IMG_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// Slots 0 to 2 of every object: query (answers null: there are no other interfaces), add a
// reference, release one (the object goes at 0). Both answer the new count.
class CObjetCompte
{
public:
    virtual void* pRequete(intptr_t) { return nullptr; }
    virtual uint32_t nAjouteReference() { return ++m_nReferences; }
    virtual uint32_t nLibere()
    {
        const uint32_t n = --m_nReferences;
        if (n == 0)
        {
            Detruit();
        }
        return n;
    }

protected:
    virtual void Detruit() = 0;
    uint32_t m_nReferences = 1;
};

// Slots in order: 0-2 above, 3 destruction (not called from outside), 4 and 5 unused, 6 frame
// pace, 7 unused, 8 frame grid (columns, rows).
class CVue final : public CObjetCompte
{
public:
    void Detruit() override { delete this; }
    virtual int32_t nReserve4() { return 0; }
    virtual int32_t nReserve5() { return 0; }
    virtual int32_t nFixePas(int32_t nPas)
    {
        m_nPas = nPas;
        return 1;
    }
    virtual int32_t nReserve7() { return 0; }
    virtual int32_t nFixeGrille(int32_t nColonnes, int32_t nLignes)
    {
        if (nColonnes < 1 || nLignes < 1)
        {
            return 0;
        }
        m_nColonnes = nColonnes;
        m_nLignes = nLignes;
        return 1;
    }

    int32_t m_nColonnes = 1;
    int32_t m_nLignes = 1;
    int32_t m_nPas = 0;
};

// Slots: 0-3 as above, 4 attach a view, 5 placing rectangle, 6 clipping rectangle, 7 unused,
// 8 width, 9 height, 10 unused, 11 draw into a context, 12-23 unused, 24 loop count, 25-39
// unused, 40 animation (delay, and three words kept).
class CImage final : public CObjetCompte
{
public:
    explicit CImage(image::stImageDecodee&& Decodee) : m_Image(std::move(Decodee)) {}
    void Detruit() override
    {
        if (m_pVue != nullptr)
        {
            m_pVue->nLibere();
        }
        delete this;
    }
    virtual int32_t nAttacheVue(CVue* pVue)
    {
        if (pVue != nullptr)
        {
            pVue->nAjouteReference();
        }
        if (m_pVue != nullptr)
        {
            m_pVue->nLibere();
        }
        m_pVue = pVue;
        return 1;
    }
    virtual int32_t nFixePlace(const RECT* pRect)
    {
        if (pRect == nullptr)
        {
            return 0;
        }
        m_Place = *pRect;
        return 1;
    }
    virtual int32_t nFixeCoupe(const RECT* pRect)
    {
        if (pRect == nullptr)
        {
            return 0;
        }
        m_Coupe = *pRect;
        return 1;
    }
    virtual int32_t nReserve7() { return 0; }
    virtual int32_t nLargeur() { return static_cast<int32_t>(m_Image.nLargeur); }
    virtual int32_t nHauteur() { return static_cast<int32_t>(m_Image.nHauteur); }
    virtual int32_t nReserve10() { return 0; }
    virtual int32_t nDessine(HDC hContexte);
    virtual int32_t nReserve12() { return 0; }
    virtual int32_t nReserve13() { return 0; }
    virtual int32_t nReserve14() { return 0; }
    virtual int32_t nReserve15() { return 0; }
    virtual int32_t nReserve16() { return 0; }
    virtual int32_t nReserve17() { return 0; }
    virtual int32_t nReserve18() { return 0; }
    virtual int32_t nReserve19() { return 0; }
    virtual int32_t nReserve20() { return 0; }
    virtual int32_t nReserve21() { return 0; }
    virtual int32_t nReserve22() { return 0; }
    virtual int32_t nReserve23() { return 0; }
    virtual int32_t nFixeBoucles(int32_t nBoucles)
    {
        m_nBoucles = nBoucles;
        return 1;
    }
    virtual int32_t nReserve25() { return 0; }
    virtual int32_t nReserve26() { return 0; }
    virtual int32_t nReserve27() { return 0; }
    virtual int32_t nReserve28() { return 0; }
    virtual int32_t nReserve29() { return 0; }
    virtual int32_t nReserve30() { return 0; }
    virtual int32_t nReserve31() { return 0; }
    virtual int32_t nReserve32() { return 0; }
    virtual int32_t nReserve33() { return 0; }
    virtual int32_t nReserve34() { return 0; }
    virtual int32_t nReserve35() { return 0; }
    virtual int32_t nReserve36() { return 0; }
    virtual int32_t nReserve37() { return 0; }
    virtual int32_t nReserve38() { return 0; }
    virtual int32_t nReserve39() { return 0; }
    virtual int32_t nFixeAnimation(int32_t nDelai, int32_t, int32_t, int32_t)
    {
        m_nDelai = nDelai;
        return 1;
    }

private:
    image::stImageDecodee m_Image;
    CVue* m_pVue = nullptr;
    RECT m_Place{};
    RECT m_Coupe{};
    int32_t m_nBoucles = 0;
    int32_t m_nDelai = 0;
};

// Nothing moves here: the first frame of the grid is drawn, centred in the placing rectangle
// and cut to the clipping one.
int32_t CImage::nDessine(HDC hContexte)
{
    const int64_t nColonnes = m_pVue != nullptr ? m_pVue->m_nColonnes : 1;
    const int64_t nLignes = m_pVue != nullptr ? m_pVue->m_nLignes : 1;
    const int64_t nLargeurCadre = m_Image.nLargeur / nColonnes;
    const int64_t nHauteurCadre = m_Image.nHauteur / nLignes;
    if (nLargeurCadre < 1 || nHauteurCadre < 1)
    {
        return 0;
    }
    const int64_t x = m_Place.left + ((int64_t{m_Place.right} - m_Place.left) - nLargeurCadre) / 2;
    const int64_t y = m_Place.top + ((int64_t{m_Place.bottom} - m_Place.top) - nHauteurCadre) / 2;
    const int64_t xDebut = std::max<int64_t>(x, m_Coupe.left);
    const int64_t yDebut = std::max<int64_t>(y, m_Coupe.top);
    const int64_t xFin = std::min<int64_t>(x + nLargeurCadre, m_Coupe.right);
    const int64_t yFin = std::min<int64_t>(y + nHauteurCadre, m_Coupe.bottom);
    if (xDebut >= xFin || yDebut >= yFin)
    {
        return 1;
    }
    BITMAPINFO Infos{};
    Infos.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Infos.bmiHeader.biWidth = static_cast<LONG>(m_Image.nLargeur);
    Infos.bmiHeader.biHeight = -static_cast<LONG>(m_Image.nHauteur);
    Infos.bmiHeader.biPlanes = 1;
    Infos.bmiHeader.biBitCount = 32;
    Infos.bmiHeader.biCompression = BI_RGB;
    const int nLargeur = static_cast<int>(xFin - xDebut);
    const int nHauteur = static_cast<int>(yFin - yDebut);
    return StretchDIBits(hContexte, static_cast<int>(xDebut), static_cast<int>(yDebut), nLargeur,
                         nHauteur, static_cast<int>(xDebut - x), static_cast<int>(yDebut - y),
                         nLargeur, nHauteur, m_Image.tabPixels.data(), &Infos, DIB_RGB_COLORS,
                         SRCCOPY) > 0
               ? 1
               : 0;
}

// Slots: 0-3 as above, 4 and 5 unused, 6 image from bytes (text, bytes, count, reserved), 7
// and 8 unused, 9 new view.
class CFabrique final : public CObjetCompte
{
public:
    void Detruit() override { delete this; }
    virtual int32_t nReserve4() { return 0; }
    virtual int32_t nReserve5() { return 0; }
    // The text names the picture's kind for the caller; the bytes tell it here (PNG only).
    virtual CImage* pCreeImage(const char16_t*, const uint8_t* pOctets, uint32_t nOctets, intptr_t)
    {
        image::stImageDecodee Decodee;
        if (!image::bDecodePng(pOctets, nOctets, Decodee))
        {
            return nullptr;
        }
        return new (std::nothrow) CImage(std::move(Decodee));
    }
    virtual int32_t nReserve7() { return 0; }
    virtual int32_t nReserve8() { return 0; }
    virtual CVue* pCreeVue() { return new (std::nothrow) CVue; }
};
} // namespace

// A new factory for each call; the caller releases it (slot 2).
IMG_EXPORT void* pclQueryIMGFactory()
{
    return new (std::nothrow) CFabrique;
}
