// Cabinets read whole into memory, for the signature check and the shell's installation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct stMembreCabinet
{
    std::string sNom; // as the cabinet holds it, '\' separating folders
    std::vector<uint8_t> octets;
};

// Members unpacked beyond this total are refused before they are unpacked.
constexpr uint64_t TAILLE_MAX_CABINET = 512u << 20;

// The members in cabinet order (one cabinet file, stored or MSZIP folders); false when the bytes
// are no such cabinet, a member cannot be unpacked or lies outside its folder, the total is too
// large, or a name is unsafe (empty, absolute, a drive, a "." or ".." part, an
// empty part, a control character) or met twice ignoring case.
bool PlatformLitCabinet(const uint8_t* pOctets, size_t nTaille,
                        std::vector<stMembreCabinet>& membres);

// The 64-byte digest a cabinet's signature covers: SHA-512 of "QZCAB1", then for each member but
// the signature, in cabinet order, its name length (u32 LE), name, size (u64 LE) and bytes.
bool PlatformEmpreinteCabinet(const std::vector<stMembreCabinet>& membres, uint8_t abEmpreinte[64]);
