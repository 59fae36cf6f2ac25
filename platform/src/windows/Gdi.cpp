// Bitmaps, icons and cursors from resources; a DIB's sizes and offsets are checked before use.
#include "GdiInterne.h"
#include "Interne.h"
#include "RessourceInterne.h"
#include "platform/Error.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace
{
// ChargeIcone uses this size when the caller passes 0 or a negative width or height, so LoadIconW,
// which passes 0 and 0, asks for the group's image nearest 32 by 32.
constexpr int gnTailleIcone = 32;

// What a DIB's header says, once checked against the bytes it came in.
struct stDib
{
    LONG nLargeur = 0;
    LONG nHauteur = 0; // rows of the image: half the header's height for an icon
    // Set from a negative header height, which means rows are stored top first; otherwise they are
    // stored bottom first and nPixel flips the row index.
    bool bDescendant = false;
    WORD nBits = 0;
    std::vector<DWORD> palette;
    size_t nPixels = 0; // offset of the first stored row
    size_t nPas = 0;    // bytes a row
    size_t nMasque = 0; // icons: offset of the AND mask
    size_t nPasMasque = 0;
};

// Rows are padded to whole 32-bit words. For example, width 10 at 4 bits is 40 bits, (40 + 31) /
// 32 = 2 words, so 8 bytes. The product is taken in 64 bits so that a large width cannot overflow
// it.
size_t nPasLigne(LONG nLargeur, WORD nBits)
{
    return static_cast<size_t>((static_cast<uint64_t>(nLargeur) * nBits + 31) / 32 * 4);
}

// True when nLignes rows of nPas bytes fit between nDebut and the end.
bool bLignesPresentes(size_t nDebut, size_t nPas, LONG nLignes, size_t nTaille)
{
    // The room left is divided by nPas rather than the rows multiplied by it, so nothing can
    // overflow. For example, start 40, 8-byte rows, 3 rows and size 60 leave 20 bytes, 20 / 8 = 2
    // < 3, so the result is false. nPas from nPasLigne is at least 4, because the width is
    // positive.
    return nDebut <= nTaille && nPas <= nTaille - nDebut &&
           static_cast<uint64_t>(nLignes) <= (nTaille - nDebut) / nPas;
}

// An icon or cursor image holds its colour rows and then a 1-bit mask of as many rows, the
// header counting both: its height is twice the image's.
bool bLitDib(const uint8_t* pOctets, size_t nTaille, bool bIcone, stDib& dib)
{
    CXLecteurOctets lecteur(pOctets, nTaille);
    uint32_t nTailleEntete = 0;
    int32_t nLargeur = 0;
    int32_t nHauteur = 0;
    uint16_t nPlans = 0;
    uint16_t nBits = 0;
    uint32_t nCompression = 0;
    uint32_t nCouleurs = 0;
    // Reads the fields of a BITMAPINFOHEADER in order. The 12 skipped bytes are the image size and
    // the two resolutions.
    if (!lecteur.bLit32(nTailleEntete) || !lecteur.bLitSigne32(nLargeur) ||
        !lecteur.bLitSigne32(nHauteur) || !lecteur.bLit16(nPlans) || !lecteur.bLit16(nBits) ||
        !lecteur.bLit32(nCompression) || !lecteur.bSaute(12) || !lecteur.bLit32(nCouleurs))
    {
        return false;
    }
    // Later headers begin as this one; what they add is not used.
    if (nTailleEntete < 40 || nTailleEntete > nTaille || nLargeur <= 0 || nHauteur == 0 ||
        nHauteur == std::numeric_limits<int32_t>::min() || nPlans != 1 || nCompression != 0)
    {
        // The minimum height is refused so that std::abs below cannot overflow. Only uncompressed
        // single-plane images are decoded.
        return false;
    }
    if (nBits != 1 && nBits != 4 && nBits != 8 && nBits != 24 && nBits != 32)
    {
        // Only the depths nPixel knows how to read get through.
        return false;
    }
    if (bIcone && (nHauteur < 0 || nHauteur % 2 != 0))
    {
        // An icon's header height counts the colour rows and the mask rows, so it must be positive
        // and even. For example, 64 gives 32 image rows.
        return false;
    }
    // Above 8 bits a palette may still be there, only to be skipped.
    const uint32_t nCouleursMax = nBits <= 8 ? 1u << nBits : 0;
    // A count of 0 means the full palette for the depth, 256 entries at 8 bits. At 24 or 32 bits
    // it stays 0, so no palette is read or skipped.
    if (nCouleurs == 0)
    {
        nCouleurs = nCouleursMax;
    }
    else if (nBits <= 8 && nCouleurs > nCouleursMax)
    {
        return false;
    }
    // Entries are 4 bytes each and follow the header. The subtraction cannot wrap because the
    // header size was already checked to be within nTaille.
    if (nCouleurs > (nTaille - nTailleEntete) / 4)
    {
        return false;
    }
    dib.nLargeur = nLargeur;
    dib.nHauteur = bIcone ? nHauteur / 2 : std::abs(nHauteur);
    dib.bDescendant = nHauteur < 0;
    dib.nBits = nBits;
    // For example, a 40-byte header and 16 colours put the first row at 40 + 64 = 104.
    dib.nPixels = nTailleEntete + size_t{nCouleurs} * 4;
    dib.nPas = nPasLigne(nLargeur, nBits);
    if (!bLignesPresentes(dib.nPixels, dib.nPas, dib.nHauteur, nTaille))
    {
        return false;
    }
    if (bIcone)
    {
        // The mask starts right after the last colour row. For example, a 32 by 32 image at 4 bits
        // has 16-byte rows, so the mask begins 512 bytes after nPixels, with rows of 4 bytes.
        dib.nMasque = dib.nPixels + dib.nPas * static_cast<size_t>(dib.nHauteur);
        dib.nPasMasque = nPasLigne(nLargeur, 1);
        if (!bLignesPresentes(dib.nMasque, dib.nPasMasque, dib.nHauteur, nTaille))
        {
            return false;
        }
    }
    if (nBits <= 8)
    {
        // Seeks past any longer header to the palette. The reads are not tested because nCouleurs
        // entries were already shown to fit after the header.
        lecteur.bVa(nTailleEntete);
        dib.palette.resize(nCouleurs);
        for (DWORD& nCouleur : dib.palette)
        {
            uint32_t nQuad = 0;
            lecteur.bLit32(nQuad);
            // Only the low three bytes are kept, so palette colours carry alpha 0.
            nCouleur = nQuad & 0x00FFFFFF;
        }
    }
    return true;
}

// 0xAARRGGBB of pixel x of row y counted from the top; alpha only from 32-bit images. An index
// past a short palette reads as black.
DWORD nPixel(const uint8_t* pOctets, const stDib& dib, LONG x, LONG y)
{
    // A bottom-first image of 32 rows reads its stored row 31 for y = 0.
    const size_t nLigne = static_cast<size_t>(dib.bDescendant ? y : dib.nHauteur - 1 - y);
    const uint8_t* p = pOctets + dib.nPixels + nLigne * dib.nPas;
    const size_t n = static_cast<size_t>(x);
    size_t nIndex = 0;
    switch (dib.nBits)
    {
    case 1:
        // The leftmost pixel is the byte's most significant bit. For example, x = 10 reads byte 1,
        // shifted right by 5.
        nIndex = (p[n / 8] >> (7 - n % 8)) & 1;
        break;
    case 4:
        // An even x is the high nibble and an odd x the low one.
        nIndex = (p[n / 2] >> (n % 2 == 0 ? 4 : 0)) & 0x0F;
        break;
    case 8:
        nIndex = p[n];
        break;
    case 24:
        p += n * 3;
        // Bytes are stored blue, green, red, and the result has alpha 0.
        return DWORD{p[2]} << 16 | DWORD{p[1]} << 8 | p[0];
    default:
        // Only 32 bits reach this case, since bLitDib admits no other depth.
        p += n * 4;
        return DWORD{p[3]} << 24 | DWORD{p[2]} << 16 | DWORD{p[1]} << 8 | p[0];
    }
    return nIndex < dib.palette.size() ? dib.palette[nIndex] : 0;
}

// Walks rows from the top, so the pixels come out top-down whatever order the DIB stores them in.
// The reserve makes room for all width times height pixels at once.
stBitmap Decode(const uint8_t* pOctets, const stDib& dib)
{
    stBitmap bitmap;
    bitmap.nLargeur = dib.nLargeur;
    bitmap.nHauteur = dib.nHauteur;
    bitmap.nBits = dib.nBits;
    bitmap.pixels.reserve(static_cast<size_t>(dib.nLargeur) * static_cast<size_t>(dib.nHauteur));
    for (LONG y = 0; y < dib.nHauteur; ++y)
    {
        for (LONG x = 0; x < dib.nLargeur; ++x)
        {
            bitmap.pixels.push_back(nPixel(pOctets, dib, x, y));
        }
    }
    return bitmap;
}

// A set mask bit is a transparent pixel. A 32-bit image that carries alpha keeps its own.
stIcone DecodeIcone(const uint8_t* pOctets, const stDib& dib)
{
    stIcone icone;
    icone.Couleur = Decode(pOctets, dib);
    // The mask reuses the decoder as a 1-bit image with the same size and row order. Its two-entry
    // palette turns each set bit into a nonzero pixel.
    stDib masque = dib;
    masque.nBits = 1;
    masque.nPixels = dib.nMasque;
    masque.nPas = dib.nPasMasque;
    masque.palette = {0, 0x00FFFFFF};
    icone.Masque = Decode(pOctets, masque);

    bool bAlpha = false;
    for (DWORD nCouleur : icone.Couleur.pixels)
    {
        // Only a 32-bit image can produce a nonzero high byte, because nPixel gives alpha 0 to
        // every other depth.
        bAlpha = bAlpha || (nCouleur >> 24) != 0;
    }
    for (size_t i = 0; i < icone.Couleur.pixels.size() && !bAlpha; ++i)
    {
        // Without alpha, a pixel whose mask bit is clear becomes opaque (0xFF high byte), and one
        // whose bit is set stays at alpha 0.
        icone.Couleur.pixels[i] |= icone.Masque.pixels[i] != 0 ? 0 : 0xFF000000;
    }
    // The centre is the default hot spot, for example 16,16 for 32 by 32. ChargeIcone replaces it
    // for cursors.
    icone.nXPoint = static_cast<DWORD>(dib.nLargeur / 2);
    icone.nYPoint = static_cast<DWORD>(dib.nHauteur / 2);
    return icone;
}

// The id of the group's image nearest nLargeur x nHauteur, then with the most colours, then
// the first. Icon entries give bytes of width and height (0 for 256); cursor entries give 16-bit
// words, the height counting the mask.
bool bChoisitImage(const uint8_t* pOctets, size_t nTaille, bool bIcone, int nLargeur, int nHauteur,
                   WORD& nId)
{
    CXLecteurOctets lecteur(pOctets, nTaille);
    constexpr size_t nTailleEntree = 14;
    uint16_t nReserve = 1;
    uint16_t nType = 0;
    uint16_t nNombre = 0;
    // The header holds reserved, type and count words. Checking that count entries of 14 bytes fit
    // in what remains lets the loop read its fields without testing them.
    if (!lecteur.bLit16(nReserve) || !lecteur.bLit16(nType) || !lecteur.bLit16(nNombre) ||
        nReserve != 0 || nType != (bIcone ? 1 : 2) || nNombre == 0 ||
        lecteur.nReste() / nTailleEntree < nNombre)
    {
        return false;
    }
    // Starting at the largest value means the first entry is always taken.
    long nMeilleurEcart = std::numeric_limits<long>::max();
    int nMeilleursBits = -1;
    for (uint16_t i = 0; i < nNombre; ++i)
    {
        long nLargeurEntree = 0;
        long nHauteurEntree = 0;
        uint16_t nBits = 0;
        uint16_t nIdEntree = 0;
        if (bIcone)
        {
            uint8_t nL = 0;
            uint8_t nH = 0;
            lecteur.bLit8(nL);
            lecteur.bLit8(nH);
            nLargeurEntree = nL == 0 ? 256 : nL;
            nHauteurEntree = nH == 0 ? 256 : nH;
            // Skips the colour count, the reserved byte and the planes word.
            lecteur.bSaute(4);
        }
        else
        {
            uint16_t nL = 0;
            uint16_t nH = 0;
            lecteur.bLit16(nL);
            lecteur.bLit16(nH);
            nLargeurEntree = nL;
            // A cursor entry's height counts the mask, so 64 is compared as 32.
            nHauteurEntree = nH / 2;
            lecteur.bSaute(2);
        }
        lecteur.bLit16(nBits);
        lecteur.bSaute(4);
        lecteur.bLit16(nIdEntree);
        // Asking 32 by 32, entries of 16 by 16 and 48 by 48 are both 32 away. The one with more
        // bits wins, and on equal bits the earlier one stays, because the test is strict.
        const long nEcart =
            std::labs(nLargeurEntree - nLargeur) + std::labs(nHauteurEntree - nHauteur);
        if (nEcart < nMeilleurEcart || (nEcart == nMeilleurEcart && nBits > nMeilleursBits))
        {
            nMeilleurEcart = nEcart;
            nMeilleursBits = nBits;
            nId = nIdEntree;
        }
    }
    return true;
}

// Two lookups are made: the group resource gives the chosen image's id, then the image resource is
// loaded by that id.
HICON ChargeIcone(HINSTANCE hModule, LPCWSTR pszNom, bool bIcone, int nLargeur, int nHauteur)
{
    const uint8_t* pOctets = nullptr;
    size_t nTaille = 0;
    WORD nId = 0;
    if (!PlatformOctetsRessource(hModule, pszNom, bIcone ? RT_GROUP_ICON : RT_GROUP_CURSOR, pOctets,
                                 nTaille))
    {
        return nullptr;
    }
    if (!bChoisitImage(pOctets, nTaille, bIcone, nLargeur > 0 ? nLargeur : gnTailleIcone,
                       nHauteur > 0 ? nHauteur : gnTailleIcone, nId))
    {
        return Echec(ERROR_INVALID_DATA, HICON{});
    }
    if (!PlatformOctetsRessource(hModule, MAKEINTRESOURCEW(nId), bIcone ? RT_ICON : RT_CURSOR,
                                 pOctets, nTaille))
    {
        return nullptr;
    }
    // A cursor image begins with its hot spot.
    CXLecteurOctets lecteur(pOctets, nTaille);
    uint16_t nXPoint = 0;
    uint16_t nYPoint = 0;
    // Icon images have no prefix, so for them the reader stays at the start.
    if (!bIcone && (!lecteur.bLit16(nXPoint) || !lecteur.bLit16(nYPoint)))
    {
        return Echec(ERROR_INVALID_DATA, HICON{});
    }
    stDib dib;
    const uint8_t* pImage = pOctets + lecteur.nPosition();
    // Cursors are parsed as icons too, because their images also carry a mask whose rows the
    // header height counts.
    if (!bLitDib(pImage, lecteur.nReste(), true, dib))
    {
        return Echec(ERROR_INVALID_DATA, HICON{});
    }
    stIcone icone = DecodeIcone(pImage, dib);
    icone.bIcone = bIcone;
    if (!bIcone)
    {
        icone.nXPoint = nXPoint;
        icone.nYPoint = nYPoint;
    }
    // The decoded icon is moved into the object table, and the returned handle names it there.
    return static_cast<HICON>(PlatformAjouteObjet(std::move(icone)));
}

HBITMAP AjouteBitmap(stBitmap&& bitmap)
{
    return static_cast<HBITMAP>(PlatformAjouteObjet(std::move(bitmap)));
}
} // namespace

HBITMAP LoadBitmapW(HINSTANCE hModule, LPCWSTR pszNom)
{
    try
    {
        const uint8_t* pOctets = nullptr;
        size_t nTaille = 0;
        // A failed lookup returns null at once, without setting an error here.
        if (!PlatformOctetsRessource(hModule, pszNom, RT_BITMAP, pOctets, nTaille))
        {
            return nullptr;
        }
        stDib dib;
        if (!bLitDib(pOctets, nTaille, false, dib))
        {
            return Echec(ERROR_INVALID_DATA, HBITMAP{});
        }
        // Bitmaps come from a header without the icon rule, so their height may be negative, for
        // top-first rows.
        stBitmap bitmap = Decode(pOctets, dib);
        // Bitmaps carry no alpha: a 32-bit one's fourth byte is not part of the colour.
        for (DWORD& nCouleur : bitmap.pixels)
        {
            nCouleur &= 0x00FFFFFF;
        }
        return AjouteBitmap(std::move(bitmap));
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HBITMAP{});
    }
}

HICON LoadIconW(HINSTANCE hModule, LPCWSTR pszNom)
{
    // Sizes of 0 make ChargeIcone use the 32 by 32 default.
    return static_cast<HICON>(LoadImageW(hModule, pszNom, IMAGE_ICON, 0, 0, 0));
}

// The last argument, the load flags, is ignored.
HANDLE LoadImageW(HINSTANCE hModule, LPCWSTR pszNom, UINT nType, int cx, int cy, UINT)
{
    try
    {
        switch (nType)
        {
        case IMAGE_BITMAP:
            return LoadBitmapW(hModule, pszNom);
        case IMAGE_ICON:
        case IMAGE_CURSOR:
            return ChargeIcone(hModule, pszNom, nType == IMAGE_ICON, cx, cy);
        default:
            return Echec(ERROR_INVALID_PARAMETER, HANDLE{});
        }
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HANDLE{});
    }
}

namespace
{
// Removes an object of kind T; a handle of another kind is refused like an unknown one.
template <typename T> BOOL RetireObjet(HANDLE hObjet)
{
    // The lookup and the removal happen under one hold of the lock, so no other thread can remove
    // the handle between them.
    std::lock_guard verrou(PlatformVerrouObjets());
    if (PlatformObjetDe<T>(hObjet) == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, FALSE);
    }
    PlatformRetireObjet(hObjet);
    return TRUE;
}
} // namespace

BOOL DeleteObject(HGDIOBJ hObjet)
{
    std::lock_guard verrou(PlatformVerrouObjets());
    // Initial objects report success but stay in place.
    if (PlatformObjetInitial(hObjet))
    {
        return TRUE;
    }
    ObjetGdi* pObjet = PlatformObjet(hObjet);
    // Only bitmaps, pens and fonts are accepted. Icons, menus and contexts are refused as invalid
    // handles.
    if (pObjet == nullptr ||
        !(std::holds_alternative<stBitmap>(*pObjet) || std::holds_alternative<stStylo>(*pObjet) ||
          std::holds_alternative<stPolice>(*pObjet)))
    {
        return Echec(ERROR_INVALID_HANDLE, FALSE);
    }
    PlatformRetireObjet(hObjet);
    return TRUE;
}

BOOL DestroyIcon(HICON hIcone)
{
    return RetireObjet<stIcone>(hIcone);
}

int GetObjectW(HGDIOBJ hObjet, int nTaille, LPVOID pObjet)
{
    std::lock_guard verrou(PlatformVerrouObjets());
    if (const stPolice* pPolice = PlatformObjetDe<stPolice>(hObjet); pPolice != nullptr)
    {
        if (pObjet == nullptr)
        {
            // A null buffer asks for the size needed, which is returned without copying.
            return static_cast<int>(sizeof(LOGFONTW));
        }
        if (nTaille < static_cast<int>(sizeof(LOGFONTW)))
        {
            return Echec(ERROR_INSUFFICIENT_BUFFER, 0);
        }
        *static_cast<LOGFONTW*>(pObjet) = pPolice->police;
        return static_cast<int>(sizeof(LOGFONTW));
    }
    const stBitmap* pBitmap = PlatformObjetDe<stBitmap>(hObjet);
    if (pBitmap == nullptr)
    {
        return Echec(ERROR_INVALID_HANDLE, 0);
    }
    if (pObjet == nullptr)
    {
        return static_cast<int>(sizeof(BITMAP));
    }
    if (nTaille < static_cast<int>(sizeof(BITMAP)))
    {
        return Echec(ERROR_INSUFFICIENT_BUFFER, 0);
    }
    BITMAP* pInfos = static_cast<BITMAP*>(pObjet);
    *pInfos = {};
    pInfos->bmWidth = pBitmap->nLargeur;
    pInfos->bmHeight = pBitmap->nHauteur;
    // Rows of a device bitmap are padded to 16 bits.
    pInfos->bmWidthBytes =
        static_cast<LONG>((static_cast<int64_t>(pBitmap->nLargeur) * pBitmap->nBits + 15) / 16 * 2);
    pInfos->bmPlanes = 1;
    pInfos->bmBitsPixel = pBitmap->nBits;
    return static_cast<int>(sizeof(BITMAP));
}

BOOL GetIconInfo(HICON hIcone, ICONINFO* pInfos)
{
    if (pInfos == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    try
    {
        stIcone icone;
        {
            std::lock_guard verrou(PlatformVerrouObjets());
            const stIcone* pIcone = PlatformObjetDe<stIcone>(hIcone);
            if (pIcone == nullptr)
            {
                return Echec(ERROR_INVALID_HANDLE, FALSE);
            }
            // The icon is copied under the lock, so the two bitmaps made below do not depend on
            // the icon still existing.
            icone = *pIcone;
        }
        HBITMAP hMasque = AjouteBitmap(std::move(icone.Masque));
        // The colour bitmap is made only once the mask exists. If it fails, the mask is deleted,
        // so a failure leaves no new handle behind.
        HBITMAP hCouleur = hMasque != nullptr ? AjouteBitmap(std::move(icone.Couleur)) : nullptr;
        if (hCouleur == nullptr)
        {
            DeleteObject(hMasque);
            return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
        }
        *pInfos = {icone.bIcone ? TRUE : FALSE, icone.nXPoint, icone.nYPoint, hMasque, hCouleur};
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

const DWORD* PlatformPixelsBitmap(HBITMAP hBitmap)
{
    std::lock_guard verrou(PlatformVerrouObjets());
    const stBitmap* pBitmap = PlatformObjetDe<stBitmap>(hBitmap);
    // The pixels are top-down 0xAARRGGBB values, width times height of them.
    return pBitmap != nullptr ? pBitmap->pixels.data() : Echec(ERROR_INVALID_HANDLE, nullptr);
}
