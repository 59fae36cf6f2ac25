// File mappings backed by the paging file, and their views. Each view maps the object's file
// again, so a view outlives the handle it came from, as on the device.
#include "Interne.h"
#include "ObjetNoyau.h"

#include <sys/mman.h>

#include <map>
#include <mutex>

namespace
{
// View offsets must be multiples of this, as on the device.
constexpr uint64_t gnGranularite = 65536;

// The kernel object behind a mapping handle: the shared backing file and whether views may write
// to it.
class CXMapping : public CXObjetNoyau
{
public:
    CXMapping(std::shared_ptr<CXFichierPartage> pFichier, bool bEcriture)
        : m_pFichier(std::move(pFichier)), m_bEcriture(bEcriture)
    {
    }
    const std::shared_ptr<CXFichierPartage>& pFichier() const { return m_pFichier; }
    bool bEcriture() const { return m_bEcriture; }

private:
    std::shared_ptr<CXFichierPartage> m_pFichier;
    bool m_bEcriture;
};

// The record needed to undo one mapped view.
struct stVue
{
    size_t nTaille;
    // Keeps the object alive while the view exists.
    std::shared_ptr<CXFichierPartage> pFichier;
};

struct stVues
{
    std::mutex verrou;
    std::map<const void*, stVue> vues;
};

// Allocated once and never destroyed, so views can still be unmapped while static objects are
// being destroyed at exit.
stVues& Vues()
{
    static auto* pVues = new stVues;
    return *pVues;
}
} // namespace

HANDLE CreateFileMappingW(HANDLE hFichier, SECURITY_ATTRIBUTES*, DWORD nProtection,
                          DWORD nTailleHaute, DWORD nTailleBasse, LPCWSTR pszNom)
{
    // Example: high 0 and low 0x10000 give 65536 bytes. Sizes from 1 to 0x7FFFFFFF are accepted.
    const uint64_t nTaille = uint64_t{nTailleHaute} << 32 | nTailleBasse;
    // Only mappings backed by the paging file are supported, so any real file handle is refused.
    if (hFichier != INVALID_HANDLE_VALUE ||
        (nProtection != PAGE_READONLY && nProtection != PAGE_READWRITE) || nTaille == 0 ||
        nTaille >= 0x80000000)
    {
        return Echec(ERROR_INVALID_PARAMETER, HANDLE{});
    }
    try
    {
        bool bCree = false;
        std::shared_ptr<CXFichierPartage> pFichier =
            CXFichierPartage::pOuvre("mapping", pszNom, static_cast<size_t>(nTaille), bCree);
        if (pFichier == nullptr)
        {
            return nullptr;
        }
        HANDLE hMapping = PlatformNouveauHandle(
            std::make_shared<CXMapping>(std::move(pFichier), nProtection == PAGE_READWRITE));
        if (hMapping != nullptr)
        {
            // As on the device, opening an existing named mapping still succeeds but reports
            // ERROR_ALREADY_EXISTS.
            SetLastError(bCree ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
        }
        return hMapping;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HANDLE{});
    }
}

LPVOID MapViewOfFile(HANDLE hMapping, DWORD nAcces, DWORD nDecalageHaut, DWORD nDecalageBas,
                     SIZE_T nOctets)
{
    try
    {
        std::shared_ptr<CXMapping> pMapping = PlatformObjetHandle<CXMapping>(hMapping);
        if (pMapping == nullptr)
        {
            return nullptr;
        }
        const bool bEcriture = (nAcces & FILE_MAP_WRITE) != 0;
        if (bEcriture && !pMapping->bEcriture())
        {
            return Echec(ERROR_ACCESS_DENIED, LPVOID{});
        }
        const uint64_t nDecalage = uint64_t{nDecalageHaut} << 32 | nDecalageBas;
        const size_t nTotal = pMapping->pFichier()->nTaille();
        // Example: with a total of 196608 bytes (3 x 65536), offset 65536 is accepted and 65537 is
        // not. The check nOctets > nTotal - nDecalage cannot overflow, since nDecalage < nTotal
        // was tested first.
        if (nDecalage % gnGranularite != 0 || nDecalage >= nTotal || nOctets > nTotal - nDecalage)
        {
            return Echec(ERROR_INVALID_PARAMETER, LPVOID{});
        }
        // Zero bytes means the rest of the object: 196608 - 65536 = 131072 in the example above.
        const size_t nTaille = nOctets != 0 ? nOctets : nTotal - static_cast<size_t>(nDecalage);
        // MAP_SHARED makes every view of the same object see the same bytes, whichever handle or
        // process it came from.
        void* pVue =
            mmap(nullptr, nTaille, bEcriture ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                 pMapping->pFichier()->nDescripteur(), static_cast<off_t>(nDecalage));
        if (pVue == MAP_FAILED)
        {
            return Echec(ERROR_NOT_ENOUGH_MEMORY, LPVOID{});
        }
        stVues& vues = Vues();
        std::lock_guard verrou(vues.verrou);
        vues.vues.emplace(pVue, stVue{nTaille, pMapping->pFichier()});
        return pVue;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, LPVOID{});
    }
}

BOOL UnmapViewOfFile(LPCVOID pVue)
{
    std::shared_ptr<CXFichierPartage> pFichier;
    {
        stVues& vues = Vues();
        std::lock_guard verrou(vues.verrou);
        // Only the exact base address returned by MapViewOfFile is found; an address inside a view
        // fails.
        const auto it = vues.vues.find(pVue);
        if (it == vues.vues.end())
        {
            return Echec(ERROR_INVALID_ADDRESS, FALSE);
        }
        munmap(const_cast<void*>(pVue), it->second.nTaille);
        // The file reference is moved out, so the last release of the backing file happens after
        // the lock is dropped.
        pFichier = std::move(it->second.pFichier);
        vues.vues.erase(it);
    }
    return TRUE;
}
