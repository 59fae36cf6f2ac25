// An OLE stream over one memory block, which the ATL host window hands to the controls it
// creates from creation data; and the class-name lookup of ATL's error information.
#pragma once

#include <platform/Com.h>
#include <platform/Ole.h>

#include <atomic>

class CFluxMemoire final : public IStream
{
public:
    CFluxMemoire(HLOCAL hBloc, BOOL bLibere);

    HRESULT QueryInterface(REFIID iid, void** ppObjet) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Read(void* pDestination, ULONG nOctets, ULONG* pnLus) override;
    HRESULT Write(const void* pSource, ULONG nOctets, ULONG* pnEcrits) override;
    HRESULT Seek(LARGE_INTEGER nDeplacement, DWORD nOrigine, ULARGE_INTEGER* pnPosition) override;
    HRESULT SetSize(ULARGE_INTEGER nTaille) override;
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override;
    HRESULT Commit(DWORD) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT Stat(STATSTG*, DWORD) override;
    HRESULT Clone(IStream**) override;

    HLOCAL hGetBloc() const { return m_hBloc; }

private:
    ~CFluxMemoire();
    // The block at exactly nTaille bytes, added bytes zero; false leaves everything as it was.
    bool bRedimensionne(uint32_t nTaille);

    HLOCAL m_hBloc;
    uint32_t m_nTaille;
    uint32_t m_nPosition = 0;
    std::atomic<LONG> m_nReferences = 1;
    BOOL m_bLibere;
};

// A new stream over the block (null: empty) with one reference in *ppFlux; E_OUTOFMEMORY.
HRESULT pCreeFluxMemoire(HLOCAL hBloc, BOOL bLibere, IStream** ppFlux);
// The first value (index 0) of HKEY_CLASSES_ROOT\CLSID\{clsid} in a text of the task
// allocator; E_FAIL.
HRESULT nNomClasse(REFCLSID clsid, LPWSTR* ppszNom);
