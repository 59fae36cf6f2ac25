// Reproducible inputs for the compression and buffer tests: text-like words, low-entropy bytes
// and bytes that do not compress, each from a fixed linear congruential sequence.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace essai
{
inline uint32_t nSuivant(uint32_t& x)
{
    x = x * 1103515245u + 12345u;
    return x >> 16;
}

inline std::vector<uint8_t> Texte(size_t n)
{
    static constexpr std::string_view MOTS[] = {
        "le",     "buffer",    "record", "de",     "la",  "synchro", "fichier",
        "table",  "et",        "une",    "valeur", "cle", "replica", "abonne",
        "maitre", "operation", "0",      "12",     "345", "\r\n"};
    std::vector<uint8_t> v;
    uint32_t x = 12345;
    while (v.size() < n)
    {
        const std::string_view mot = MOTS[nSuivant(x) % std::size(MOTS)];
        v.insert(v.end(), mot.begin(), mot.end());
        v.push_back(' ');
    }
    v.resize(n);
    return v;
}

inline std::vector<uint8_t> Quartets(size_t n)
{
    std::vector<uint8_t> v(n);
    uint32_t x = 777;
    for (uint8_t& b : v)
        b = static_cast<uint8_t>(nSuivant(x) & 0x0F);
    return v;
}

inline std::vector<uint8_t> Aleatoire(size_t n, uint32_t x = 4242)
{
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v)
        b = static_cast<uint8_t>(nSuivant(x) & 0xFF);
    return v;
}

// A de Bruijn sequence of order 2 over the 256 byte values: every pair of bytes once.
inline std::vector<uint8_t> DeBruijn()
{
    std::vector<uint8_t> v;
    std::vector<int> a(3, 0);
    auto Genere = [&](auto& Soi, int t, int p) -> void {
        if (t > 2)
        {
            if (2 % p == 0)
                v.insert(v.end(), a.begin() + 1, a.begin() + p + 1);
            return;
        }
        a[t] = a[t - p];
        Soi(Soi, t + 1, p);
        for (int j = a[t - p] + 1; j < 256; ++j)
        {
            a[t] = j;
            Soi(Soi, t + 1, t);
        }
    };
    Genere(Genere, 1, 1);
    return v;
}

// FNV-1a, to pin long outputs in a line.
inline uint32_t nEmpreinte(const uint8_t* p, size_t n)
{
    uint32_t h = 0x811c9dc5;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x01000193;
    return h;
}
} // namespace essai
