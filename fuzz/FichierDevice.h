// A fuzz input laid down as a file of the device, for the readers that take a path.
#pragma once

#include "Verifie.h"

#include <platform/File.h>

#include <cstddef>
#include <cstdint>

inline void EcritFichierDevice(const char16_t* pszChemin, const uint8_t* p, size_t n)
{
    HANDLE h = CreateFileW(pszChemin, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    Verifie(h != INVALID_HANDLE_VALUE);
    DWORD nEcrits = 0;
    Verifie(WriteFile(h, p, static_cast<DWORD>(n), &nEcrits, nullptr) && nEcrits == n);
    CloseHandle(h);
}
