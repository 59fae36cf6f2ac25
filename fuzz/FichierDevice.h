// A fuzz input laid down as a file of the device, for the readers that take a path, or as a file
// of this machine below the device root, where the platform keeps its own files.
#pragma once

#include "Verifie.h"

#include <platform/File.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

inline void EcritFichierDevice(const char16_t* pszChemin, const uint8_t* p, size_t n)
{
    HANDLE h = CreateFileW(pszChemin, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    Verifie(h != INVALID_HANDLE_VALUE);
    DWORD nEcrits = 0;
    Verifie(WriteFile(h, p, static_cast<DWORD>(n), &nEcrits, nullptr) && nEcrits == n);
    CloseHandle(h);
}

// The file in the folder, the folder made when missing; the file's path.
inline std::string EcritFichierNatif(const std::string& sDossier, const char* pszNom,
                                     const uint8_t* p, size_t n)
{
    std::error_code ec;
    std::filesystem::create_directories(sDossier, ec);
    const std::string sChemin = sDossier + "/" + pszNom;
    FILE* pFichier = std::fopen(sChemin.c_str(), "wb");
    Verifie(pFichier != nullptr);
    Verifie(std::fwrite(p, 1, n, pFichier) == n);
    std::fclose(pFichier);
    return sChemin;
}
