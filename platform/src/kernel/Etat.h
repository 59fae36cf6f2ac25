// The stand-in's state files under the device root: locks shared between processes, whole-file
// reads and replacements that a killed process leaves either old or new.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A lock on a file (created when missing) for this object's life: shared or exclusive, between
// processes and between threads alike.
class CXVerrouFichier
{
public:
    CXVerrouFichier(const std::string& sChemin, bool bExclusif);
    ~CXVerrouFichier();
    CXVerrouFichier(const CXVerrouFichier&) = delete;
    CXVerrouFichier& operator=(const CXVerrouFichier&) = delete;
    bool bTenu() const { return m_nDescripteur >= 0; }

private:
    int m_nDescripteur;
};

// Every byte to a descriptor, whatever a signal interrupts; no injected failure reaches the
// stand-in's own files.
bool PlatformEcritTout(int nDescripteur, const void* pOctets, size_t n);
// The whole file; false when it cannot be read, with bAbsent telling a missing file.
bool PlatformLitFichier(const std::string& sChemin, std::vector<uint8_t>& octets, bool& bAbsent);
// Writes the bytes to a file beside sChemin and renames it over sChemin. bDurable: flushed to the
// disk first, and the rename after. pfnMilieu, when given, runs once half the bytes are written.
bool PlatformRemplaceFichier(const std::string& sChemin, const std::vector<uint8_t>& octets,
                             bool bDurable, void (*pfnMilieu)());
