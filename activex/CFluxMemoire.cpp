// Memory stream. Sizes and positions are 32-bit; they are computed in 64 bits so that nothing
// wraps, and an end past the 32-bit range is refused.
#include "CFluxMemoire.h"

#include <platform/Error.h>
#include <platform/Memory.h>
#include <platform/Registry.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>

namespace
{
// The largest size or position that the 32-bit fields can hold.
constexpr uint64_t TAILLE_MAX = 0xFFFFFFFFu;
// The longest name a registry value has.
constexpr DWORD NOM_VALEUR_MAX = 16383;
} // namespace

// The size is the block's size at creation. A null block makes an empty stream.
CFluxMemoire::CFluxMemoire(HLOCAL hBloc, BOOL bLibere)
    : m_hBloc(hBloc), m_nTaille(hBloc != nullptr ? static_cast<uint32_t>(LocalSize(hBloc)) : 0),
      m_bLibere(bLibere)
{
}

CFluxMemoire::~CFluxMemoire()
{
    // The block is freed only when the creator handed it over through bLibere.
    if (m_bLibere && m_hBloc != nullptr)
        CoTaskMemFree(m_hBloc);
}

HRESULT CFluxMemoire::QueryInterface(REFIID iid, void** ppObjet)
{
    if (ppObjet == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStream)
    {
        *ppObjet = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *ppObjet = nullptr;
    return E_NOINTERFACE;
}

ULONG CFluxMemoire::AddRef()
{
    return static_cast<ULONG>(++m_nReferences);
}

ULONG CFluxMemoire::Release()
{
    // The stream deletes itself when the last reference goes.
    const LONG n = --m_nReferences;
    if (n == 0)
        delete this;
    return static_cast<ULONG>(n);
}

bool CFluxMemoire::bRedimensionne(uint32_t nTaille)
{
    // On failure the old block, size and contents stay as they were. Shrinking to zero may give a
    // null block, and that is accepted.
    void* pBloc = CoTaskMemRealloc(m_hBloc, nTaille);
    if (pBloc == nullptr && nTaille != 0)
        return false;
    // Growth is zero-filled, so bytes skipped by seeking past the end and then writing read back
    // as zeros.
    if (nTaille > m_nTaille)
        std::memset(static_cast<uint8_t*>(pBloc) + m_nTaille, 0, nTaille - m_nTaille);
    m_hBloc = pBloc;
    m_nTaille = nTaille;
    return true;
}

HRESULT CFluxMemoire::Read(void* pDestination, ULONG nOctets, ULONG* pnLus)
{
    ULONG n = 0;
    // A position at or past the end reads nothing and still succeeds with zero bytes read. With
    // size 10 and position 8, asking for 5 bytes gives 2.
    if (m_nTaille > m_nPosition)
    {
        n = nOctets < m_nTaille - m_nPosition ? nOctets : m_nTaille - m_nPosition;
        if (n != 0)
            std::memcpy(pDestination, static_cast<const uint8_t*>(m_hBloc) + m_nPosition, n);
        m_nPosition += n;
    }
    if (pnLus != nullptr)
        *pnLus = n;
    return S_OK;
}

HRESULT CFluxMemoire::Write(const void* pSource, ULONG nOctets, ULONG* pnEcrits)
{
    const uint64_t nFin = uint64_t{m_nPosition} + nOctets;
    // The end is checked in 64 bits. Position 0xFFFFFFF0 plus 0x20 bytes passes TAILLE_MAX and is
    // refused instead of wrapping. A write that stays within the current size never reallocates.
    if (nFin > m_nTaille && (nFin > TAILLE_MAX || !bRedimensionne(static_cast<uint32_t>(nFin))))
        return STG_E_MEDIUMFULL;
    if (nOctets != 0)
        std::memcpy(static_cast<uint8_t*>(m_hBloc) + m_nPosition, pSource, nOctets);
    if (pnEcrits != nullptr)
        *pnEcrits = nOctets;
    m_nPosition = static_cast<uint32_t>(nFin);
    return S_OK;
}

HRESULT CFluxMemoire::Seek(LARGE_INTEGER nDeplacement, DWORD nOrigine, ULARGE_INTEGER* pnPosition)
{
    // Only the low half of the offset counts, as a signed 32-bit number.
    const int64_t nDecalage = static_cast<int32_t>(static_cast<uint32_t>(nDeplacement.QuadPart));
    int64_t nBase = 0;
    switch (nOrigine)
    {
    case STREAM_SEEK_SET:
        break;
    case STREAM_SEEK_CUR:
        nBase = m_nPosition;
        break;
    case STREAM_SEEK_END:
        nBase = m_nTaille;
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    // STREAM_SEEK_END with -4 on a 10-byte stream gives 6. STREAM_SEEK_CUR with -20 at position 5
    // gives -15, which is refused and leaves the position unchanged.
    const int64_t nNouvelle = nBase + nDecalage;
    if (nNouvelle < 0 || static_cast<uint64_t>(nNouvelle) > TAILLE_MAX)
        return STG_E_INVALIDPOINTER;
    // A position past the end is allowed. Read then returns nothing, and Write grows the block.
    m_nPosition = static_cast<uint32_t>(nNouvelle);
    if (pnPosition != nullptr)
        pnPosition->QuadPart = m_nPosition;
    return S_OK;
}

HRESULT CFluxMemoire::SetSize(ULARGE_INTEGER nTaille)
{
    // The position is left where it was, even if it is now beyond a smaller size.
    return bRedimensionne(static_cast<uint32_t>(nTaille.QuadPart)) ? S_OK : STG_E_MEDIUMFULL;
}

// Copying, transactions, locking, statistics and cloning are not supported.
HRESULT CFluxMemoire::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}
HRESULT CFluxMemoire::Commit(DWORD)
{
    return E_NOTIMPL;
}
HRESULT CFluxMemoire::Revert()
{
    return E_NOTIMPL;
}
HRESULT CFluxMemoire::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}
HRESULT CFluxMemoire::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}
HRESULT CFluxMemoire::Stat(STATSTG*, DWORD)
{
    return E_NOTIMPL;
}
HRESULT CFluxMemoire::Clone(IStream**)
{
    return E_NOTIMPL;
}

HRESULT pCreeFluxMemoire(HLOCAL hBloc, BOOL bLibere, IStream** ppFlux)
{
    // On failure *ppFlux is null and the block is neither taken nor freed, so the caller must free
    // it, as pFluxCreation does.
    auto* pFlux = new (std::nothrow) CFluxMemoire(hBloc, bLibere);
    *ppFlux = pFlux;
    return pFlux != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT nNomClasse(REFCLSID clsid, LPWSTR* ppszNom)
{
    *ppszNom = nullptr;
    LPWSTR pszClasse = nullptr;
    if (FAILED(StringFromCLSID(clsid, &pszClasse)))
        return E_FAIL;
    // The key path is "CLSID\" followed by the braced class identifier. CHARS_IN_GUID counts the
    // terminator, which the copy brings along.
    char16_t szCle[6 + CHARS_IN_GUID] = u"CLSID\\";
    std::memcpy(szCle + 6, pszClasse, sizeof(char16_t) * CHARS_IN_GUID);
    CoTaskMemFree(pszClasse);

    HKEY hCle = nullptr;
    // When the class is not registered, the answer is E_FAIL with no name.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, szCle, 0, KEY_READ, &hCle) != ERROR_SUCCESS)
        return E_FAIL;
    // The key's first value, whatever its name (as classes are registered, the default value
    // holding the class's name). 128 bytes, one more character kept for the terminator a value
    // may lack.
    const std::unique_ptr<char16_t[]> pszNomValeur(new (std::nothrow) char16_t[NOM_VALEUR_MAX + 1]);
    DWORD nNomValeur = NOM_VALEUR_MAX + 1;
    char16_t szNom[65] = {};
    DWORD nType = 0;
    DWORD nOctets = 128;
    const LONG nResultat = pszNomValeur == nullptr
                               ? ERROR_NOT_ENOUGH_MEMORY
                               : RegEnumValueW(hCle, 0, pszNomValeur.get(), &nNomValeur, nullptr,
                                               &nType, reinterpret_cast<BYTE*>(szNom), &nOctets);
    RegCloseKey(hCle);
    // A value of another type, or one longer than the buffer, gives E_FAIL.
    if (nResultat != ERROR_SUCCESS || nType != REG_SZ)
        return E_FAIL;
    const size_t nLongueur = std::char_traits<char16_t>::length(szNom);
    // The caller frees the copy with CoTaskMemFree, as AtlSetErrorInfo does.
    auto* pszCopie = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof(char16_t) * (nLongueur + 1)));
    if (pszCopie == nullptr)
        return E_FAIL;
    std::memcpy(pszCopie, szNom, sizeof(char16_t) * (nLongueur + 1));
    *ppszNom = pszCopie;
    return S_OK;
}
