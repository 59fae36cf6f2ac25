// Resources kept in a standard 32-bit resource file (.res) rather than compiled into a module.
// A module's resource file lies beside it with the same name and the extension ".res"
// ("ZN140VM.so" -> "ZN140VM.res", program "QZExe" -> "QZExe.res"); the module's lookups search it
// before the module's own tables.
#pragma once

#include "platform/Resource.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class PLATFORM_API CXFichierRessources
{
public:
    // Reads a whole file's bytes (copied). Whatever sizes, offsets and names it holds, nothing
    // outside them is read: a malformed file answers false with ERROR_INVALID_DATA and keeps no
    // resource.
    bool bLit(const uint8_t* pOctets, size_t nTaille);
    // The file at a native path; false with ERROR_FILE_NOT_FOUND, or as bLit.
    bool bCharge(const std::string& sCheminNatif);

    // In file order; the bytes stay valid as long as the object.
    const std::vector<stRessourceModule>& Ressources() const { return m_ressources; }
    // The first of that type and name, ignoring case for texts; null with the last error set as
    // FindResourceW sets it.
    const stRessourceModule* pTrouve(LPCWSTR pszNom, LPCWSTR pszType) const;

private:
    std::vector<uint8_t> m_octets;
    std::deque<std::u16string> m_noms;
    std::vector<stRessourceModule> m_ressources;
};
