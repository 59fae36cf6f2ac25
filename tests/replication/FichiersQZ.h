// Byte images of product files and project element files, for the tests and fuzz seeds of their
// readers: a product header with any field, and element files of chosen version blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace essai
{
inline void AjouteLE(std::string& s, uint64_t n, int nOctets)
{
    for (int i = 0; i < nOctets; ++i)
        s += static_cast<char>((n >> (8 * i)) & 0xFF);
}

struct stEnteteQZ
{
    uint32_t nType = 0x140001;
    uint32_t nTaille = 20;
    uint16_t nLangue = 1036;
    uint8_t nProduit = 6;
    uint16_t nMot12 = 0;
    std::string sSignature = std::string("QRV\0", 4);
};

// The header, then as many filler bytes as its size claims past 20.
inline std::string EnteteQZ(const stEnteteQZ& E = {})
{
    std::string s = E.sSignature;
    AjouteLE(s, E.nTaille, 4);
    AjouteLE(s, E.nType, 4);
    AjouteLE(s, E.nMot12, 2);
    s += static_cast<char>(14);
    s += static_cast<char>(E.nProduit);
    AjouteLE(s, 0, 2);
    AjouteLE(s, E.nLangue, 2);
    if (E.nTaille > 20 && E.nTaille < 4096)
        s.append(E.nTaille - 20, '\x77');
    return s;
}

struct stVersionElt
{
    uint32_t nVersion = 0x00090000;
    std::vector<std::string> tabElements;
    std::vector<std::string> tabNoms; // name texts of the name table, none: no table
    uint32_t nPlusAncien = 0x00090000;
    // The element-table position written for major version 1 (which readers ignore).
    uint64_t nTableMajeure1 = 999;
};

// One version block as it lies in the file, its distance word left 0.
inline std::string BlocElt(const stVersionElt& V)
{
    const uint32_t nMajeure = V.nVersion >> 16;
    const bool bEtendu = nMajeure > 2 || (V.nVersion & 0xFFFF) != 0;
    const uint64_t nTable = bEtendu ? 57 : 32;
    std::string sTable;
    AjouteLE(sTable, V.tabElements.size(), 4);
    for (const std::string& e : V.tabElements)
    {
        sTable += '\x01';
        AjouteLE(sTable, e.size(), 4);
    }
    std::string sNoms;
    if (!V.tabNoms.empty())
    {
        AjouteLE(sNoms, 0, 4);
        AjouteLE(sNoms, V.tabNoms.size(), 4);
        for (const std::string& n : V.tabNoms)
        {
            sNoms.append(16, '\x05');
            std::string sTexte = n.substr(0, 261);
            sTexte.resize(261, '\0');
            sNoms += sTexte;
        }
    }
    const uint64_t nNoms = sNoms.empty() ? 0 : nTable + sTable.size();
    const uint64_t nDonnees = nTable + sTable.size() + sNoms.size();
    std::string s;
    AjouteLE(s, 0, 8);
    AjouteLE(s, nDonnees - 8, 4);
    AjouteLE(s, V.nVersion, 4);
    AjouteLE(s, nMajeure == 1 ? V.nTableMajeure1 : nTable, 8);
    AjouteLE(s, nNoms, 8);
    if (bEtendu)
    {
        AjouteLE(s, V.nPlusAncien, 4);
        AjouteLE(s, 0x0102030405060708ull, 8);
        AjouteLE(s, 0x0A09, 2);
        s += std::string("14.0.1\0\0\0\0\0", 11);
    }
    s += sTable + sNoms;
    for (const std::string& e : V.tabElements)
        s += e;
    return s;
}

// Header, the integer after it, then the blocks in chain order (the newest first).
inline std::string FichierElt(const std::vector<stVersionElt>& tabVersions,
                              const stEnteteQZ& E = {})
{
    std::string s = EnteteQZ(E);
    AjouteLE(s, 0x2A, 4);
    for (size_t i = 0; i < tabVersions.size(); ++i)
    {
        std::string sBloc = BlocElt(tabVersions[i]);
        if (i + 1 < tabVersions.size())
        {
            std::string sDistance;
            AjouteLE(sDistance, sBloc.size(), 8);
            sBloc.replace(0, 8, sDistance);
        }
        s += sBloc;
    }
    return s;
}
} // namespace essai
