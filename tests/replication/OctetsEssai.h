// Expected bytes of the replication tests: little-endian words and serialised 8-bit texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string OctetsDe(const uint8_t* p, size_t n)
{
    return std::string(reinterpret_cast<const char*>(p), n);
}
inline std::string M16(uint16_t n)
{
    return std::string{static_cast<char>(n & 0xff), static_cast<char>(n >> 8)};
}
inline std::string M32(uint32_t n)
{
    return M16(static_cast<uint16_t>(n & 0xffff)) + M16(static_cast<uint16_t>(n >> 16));
}
// A serialised value of an 8-bit text under a type code, its terminator included.
inline std::string ValeurTexte(uint16_t nType, const std::string& s)
{
    return M16(nType) + M32(static_cast<uint32_t>(s.size() + 1)) + s + std::string(1, '\0');
}
