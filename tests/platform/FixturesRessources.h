// Resource bytes for the tests, written field by field in the device's resource layouts.
#pragma once

#include <platform/Resource.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

using Octets = std::vector<uint8_t>;

inline void Ajoute16(Octets& octets, uint32_t n)
{
    octets.push_back(static_cast<uint8_t>(n));
    octets.push_back(static_cast<uint8_t>(n >> 8));
}

inline void Ajoute32(Octets& octets, uint32_t n)
{
    Ajoute16(octets, n & 0xFFFF);
    Ajoute16(octets, n >> 16);
}

inline void Pose32(Octets& octets, size_t nPosition, uint32_t n)
{
    for (size_t i = 0; i < 4; ++i)
    {
        octets[nPosition + i] = static_cast<uint8_t>(n >> (8 * i));
    }
}

inline void Pose16(Octets& octets, size_t nPosition, uint16_t n)
{
    octets[nPosition] = static_cast<uint8_t>(n);
    octets[nPosition + 1] = static_cast<uint8_t>(n >> 8);
}

// Offsets of the header's fields that the malformed cases change.
enum eChampDib : size_t
{
    DIB_TAILLE = 0,
    DIB_LARGEUR = 4,
    DIB_HAUTEUR = 8,
    DIB_PLANS = 12,
    DIB_BITS = 14,
    DIB_COMPRESSION = 16,
    DIB_COULEURS = 32,
};

// A packed DIB: the 40-byte header, the palette (0x00RRGGBB, as many entries as given) and the
// stored rows exactly as given, padding included.
inline Octets Dib(int32_t nLargeur, int32_t nHauteur, uint16_t nBits,
                  const std::vector<uint32_t>& palette, const Octets& lignes)
{
    Octets octets;
    Ajoute32(octets, 40);
    Ajoute32(octets, static_cast<uint32_t>(nLargeur));
    Ajoute32(octets, static_cast<uint32_t>(nHauteur));
    Ajoute16(octets, 1);
    Ajoute16(octets, nBits);
    Ajoute32(octets, 0); // uncompressed
    Ajoute32(octets, static_cast<uint32_t>(lignes.size()));
    Ajoute32(octets, 2835);
    Ajoute32(octets, 2835);
    Ajoute32(octets, static_cast<uint32_t>(palette.size()));
    Ajoute32(octets, 0);
    for (uint32_t nCouleur : palette)
    {
        Ajoute32(octets, nCouleur);
    }
    // Byte by byte: an insert would give the test module a unique symbol, which keeps it loaded.
    for (uint8_t nOctet : lignes)
    {
        octets.push_back(nOctet);
    }
    return octets;
}

// A blank square icon image (colour rows then mask rows, all zero) of that side and depth.
inline Octets ImageIcone(int32_t nCote, uint16_t nBits)
{
    const size_t nPas = (static_cast<size_t>(nCote) * nBits + 31) / 32 * 4;
    const size_t nPasMasque = (static_cast<size_t>(nCote) + 31) / 32 * 4;
    const std::vector<uint32_t> palette(nBits <= 8 ? size_t{1} << nBits : 0, 0);
    return Dib(nCote, 2 * nCote, nBits, palette, Octets((nPas + nPasMasque) * nCote, 0));
}

struct stEntreeGroupe
{
    uint16_t nLargeur;
    uint16_t nHauteur;
    uint16_t nBits;
    uint16_t nId;
};

// An icon group (entries of byte sizes) or a cursor group (16-bit sizes, height doubled).
inline Octets Groupe(bool bIcone, std::initializer_list<stEntreeGroupe> entrees)
{
    Octets octets;
    Ajoute16(octets, 0);
    Ajoute16(octets, bIcone ? 1 : 2);
    Ajoute16(octets, static_cast<uint32_t>(entrees.size()));
    for (const stEntreeGroupe& entree : entrees)
    {
        if (bIcone)
        {
            octets.push_back(static_cast<uint8_t>(entree.nLargeur));
            octets.push_back(static_cast<uint8_t>(entree.nHauteur));
            octets.push_back(0); // colour count
            octets.push_back(0);
        }
        else
        {
            Ajoute16(octets, entree.nLargeur);
            Ajoute16(octets, entree.nHauteur * 2u);
        }
        Ajoute16(octets, 1);
        Ajoute16(octets, entree.nBits);
        Ajoute32(octets, 0);
        Ajoute16(octets, entree.nId);
    }
    return octets;
}

// One item of a menu template as written: a submenu's items follow it, and the last item of
// each level carries MF_END (0x80). Submenus (MF_POPUP, 0x10) have no id.
struct stElementModele
{
    uint16_t nOption;
    uint16_t nId;
    std::u16string_view sTexte;
};

inline Octets Menu(std::initializer_list<stElementModele> elements, uint16_t nDecalage = 0)
{
    Octets octets;
    Ajoute16(octets, 0);
    Ajoute16(octets, nDecalage);
    for (uint16_t i = 0; i < nDecalage; ++i)
    {
        octets.push_back(0xEE);
    }
    for (const stElementModele& element : elements)
    {
        Ajoute16(octets, element.nOption);
        if ((element.nOption & 0x10) == 0)
        {
            Ajoute16(octets, element.nId);
        }
        for (char16_t c : element.sTexte)
        {
            Ajoute16(octets, c);
        }
        Ajoute16(octets, 0);
    }
    return octets;
}

// A string block: up to 16 counted strings, the missing ones empty.
inline Octets BlocTextes(std::initializer_list<std::u16string_view> textes)
{
    Octets octets;
    for (std::u16string_view sTexte : textes)
    {
        Ajoute16(octets, static_cast<uint32_t>(sTexte.size()));
        for (char16_t c : sTexte)
        {
            Ajoute16(octets, c);
        }
    }
    for (size_t i = textes.size(); i < 16; ++i)
    {
        Ajoute16(octets, 0);
    }
    return octets;
}

// A row of a resource table over bytes that outlive it.
inline stRessourceModule Ligne(LPCWSTR pszType, LPCWSTR pszNom, const Octets& octets)
{
    return {pszType, pszNom, octets.data(), static_cast<DWORD>(octets.size())};
}
