// PNG pictures for tests: written from and read back into 0x00RRGGBB pixels, rows top-down.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A picture as one 0x00RRGGBB word per pixel: bEcritPng splits each word into three bytes for
// libpng's simplified writer, and bLitPng rebuilds the words from an RGB read.
struct stPng
{
    uint32_t nLargeur = 0;
    uint32_t nHauteur = 0;
    std::vector<uint32_t> pixels;

    // Row-major index; size_t{y} widens before the multiply, so width 4 at (1, 2) gives 2 × 4 + 1
    // = 9.
    uint32_t Pixel(uint32_t x, uint32_t y) const { return pixels[size_t{y} * nLargeur + x]; }
};

inline bool bEcritPng(const std::string& sChemin, const stPng& Image)
{
    png_image Png{};
    Png.version = PNG_IMAGE_VERSION;
    Png.width = Image.nLargeur;
    Png.height = Image.nHauteur;
    Png.format = PNG_FORMAT_RGB;
    // Row stride 0 means rows packed at width × 3 bytes; the top byte of each word is dropped.
    std::vector<uint8_t> tabOctets;
    for (uint32_t n : Image.pixels)
    {
        tabOctets.push_back(static_cast<uint8_t>(n >> 16));
        tabOctets.push_back(static_cast<uint8_t>(n >> 8));
        tabOctets.push_back(static_cast<uint8_t>(n));
    }
    return png_image_write_to_file(&Png, sChemin.c_str(), 0, tabOctets.data(), 0, nullptr) != 0;
}

inline bool bLitPng(const std::string& sChemin, stPng& Image)
{
    png_image Png{};
    Png.version = PNG_IMAGE_VERSION;
    // On either failure Image is left as it was.
    if (png_image_begin_read_from_file(&Png, sChemin.c_str()) == 0)
        return false;
    // Set after the header is read, so libpng converts whatever the file holds to 8-bit RGB.
    Png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> tabOctets(PNG_IMAGE_SIZE(Png));
    if (png_image_finish_read(&Png, nullptr, tabOctets.data(), 0, nullptr) == 0)
        return false;
    Image.nLargeur = Png.width;
    Image.nHauteur = Png.height;
    Image.pixels.clear();
    // Each three bytes give one word, R shifted to bits 16–23.
    for (size_t i = 0; i + 2 < tabOctets.size(); i += 3)
        Image.pixels.push_back(uint32_t{tabOctets[i]} << 16 | uint32_t{tabOctets[i + 1]} << 8 |
                               tabOctets[i + 2]);
    return true;
}
