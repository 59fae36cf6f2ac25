// Connection points a server object offers: one point per outgoing interface, each keeping its
// sinks with their cookies, and the enumerators of points and connections. Points and container
// count their references on the server object they belong to.
#include "CompteCom.h"
#include "Interne.h"
#include "platform/Automation.h"

#include <new>
#include <vector>

namespace
{
class CConteneurPoints;

// One outgoing interface of a container. It has no reference count of its own: AddRef and Release
// go to the container and from there to the owning object, and the point is deleted only with its
// container.
class CPointConnexion final : public IConnectionPoint
{
public:
    CPointConnexion(CConteneurPoints& conteneur, const IID& iid)
        : m_Conteneur(conteneur), m_iid(iid)
    {
    }
    // Releases the reference that Advise took on each sink still connected.
    ~CPointConnexion()
    {
        for (const CONNECTDATA& connexion : m_connexions)
        {
            connexion.pUnk->Release();
        }
    }
    CPointConnexion(const CPointConnexion&) = delete;
    CPointConnexion& operator=(const CPointConnexion&) = delete;

    // Only IUnknown and IConnectionPoint are answered here; unlike the container, the point does
    // not forward other IIDs to its owner.
    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        if (ppObjet == nullptr)
            return E_POINTER;
        *ppObjet = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == IID_IConnectionPoint))
            return E_NOINTERFACE;
        *ppObjet = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* pIid) override
    {
        if (pIid == nullptr)
            return E_POINTER;
        *pIid = m_iid;
        return S_OK;
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppConteneur) override;
    HRESULT Advise(IUnknown* pPuits, DWORD* pnCookie) override
    {
        // The cookie is cleared first, so every failure leaves the caller with 0, a value Advise
        // never hands out because cookies start at 1.
        if (pnCookie == nullptr)
            return E_POINTER;
        *pnCookie = 0;
        if (pPuits == nullptr)
            return E_POINTER;
        IUnknown* pInterface = nullptr;
        // What gets stored is the interface the sink returns for this point's IID, not pPuits
        // itself; the reference from that QueryInterface is kept until Unadvise or destruction.
        if (FAILED(pPuits->QueryInterface(m_iid, reinterpret_cast<void**>(&pInterface))) ||
            pInterface == nullptr)
            return CONNECT_E_CANNOTCONNECT;
        try
        {
            // Cookies count up from 1 and are never reused, even after Unadvise; the counter is
            // incremented before push_back, so a failed push still uses up a number.
            m_connexions.push_back(CONNECTDATA{pInterface, ++m_nDernierCookie});
        }
        catch (const std::bad_alloc&)
        {
            pInterface->Release();
            return E_OUTOFMEMORY;
        }
        *pnCookie = m_nDernierCookie;
        return S_OK;
    }
    HRESULT Unadvise(DWORD nCookie) override
    {
        // Linear search by cookie; an unknown or already removed cookie gives
        // CONNECT_E_NOCONNECTION.
        for (auto it = m_connexions.begin(); it != m_connexions.end(); ++it)
        {
            if (it->dwCookie == nCookie)
            {
                IUnknown* pPuits = it->pUnk;
                // The entry is erased before the sink is released, so the list no longer holds the
                // pointer by the time that release may destroy the sink.
                m_connexions.erase(it);
                pPuits->Release();
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }
    HRESULT EnumConnections(IEnumConnections** ppEnum) override;

    const IID& Iid() const { return m_iid; }
    // Lets PlatformPuitsConnectes read the sinks without going through an enumerator.
    const std::vector<CONNECTDATA>& Connexions() const { return m_connexions; }

private:
    CConteneurPoints& m_Conteneur;
    IID m_iid;
    std::vector<CONNECTDATA> m_connexions;
    DWORD m_nDernierCookie = 0;
};

// The IConnectionPointContainer of an owner object. It shares the owner's reference count and is
// freed only by PlatformDetruitPointsConnexion, which deletes its points and so releases their
// sinks.
class CConteneurPoints final : public IConnectionPointContainer
{
public:
    explicit CConteneurPoints(IUnknown* pProprietaire) : m_pProprietaire(pProprietaire) {}
    ~CConteneurPoints()
    {
        for (CPointConnexion* pPoint : m_points)
        {
            delete pPoint;
        }
    }
    CConteneurPoints(const CConteneurPoints&) = delete;
    CConteneurPoints& operator=(const CConteneurPoints&) = delete;

    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        if (ppObjet == nullptr)
            return E_POINTER;
        // Any other IID, IUnknown included, is answered by the owner, so the container reports the
        // owner's identity.
        if (!(iid == IID_IConnectionPointContainer))
            return m_pProprietaire->QueryInterface(iid, ppObjet);
        *ppObjet = static_cast<IConnectionPointContainer*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return m_pProprietaire->AddRef(); }
    ULONG Release() override { return m_pProprietaire->Release(); }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** ppPoint) override
    {
        if (ppPoint == nullptr)
            return E_POINTER;
        *ppPoint = nullptr;
        // Returns the first point with the IID and adds a reference, which lands on the owner.
        for (CPointConnexion* pPoint : m_points)
        {
            if (pPoint->Iid() == iid)
            {
                *ppPoint = pPoint;
                pPoint->AddRef();
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }

    // Duplicate IIDs are not refused; FindConnectionPoint and pPoint then return the first point
    // added for that IID.
    bool Ajoute(const IID& iid)
    {
        auto* pPoint = new (std::nothrow) CPointConnexion(*this, iid);
        if (pPoint == nullptr)
            return false;
        try
        {
            m_points.push_back(pPoint);
        }
        catch (const std::bad_alloc&)
        {
            // The point is deleted here because the container does not own it until push_back
            // succeeds.
            delete pPoint;
            return false;
        }
        return true;
    }
    // The same search as FindConnectionPoint but without adding a reference, for use inside this
    // file.
    CPointConnexion* pPoint(const IID& iid) const
    {
        for (CPointConnexion* p : m_points)
        {
            if (p->Iid() == iid)
                return p;
        }
        return nullptr;
    }
    const std::vector<CPointConnexion*>& Points() const { return m_points; }

private:
    // Not AddRef'd: the container lives as part of its owner, and every reference taken on the
    // container lands here.
    IUnknown* m_pProprietaire;
    std::vector<CPointConnexion*> m_points;
};

ULONG CPointConnexion::AddRef()
{
    return m_Conteneur.AddRef();
}

ULONG CPointConnexion::Release()
{
    return m_Conteneur.Release();
}

HRESULT CPointConnexion::GetConnectionPointContainer(IConnectionPointContainer** ppConteneur)
{
    if (ppConteneur == nullptr)
        return E_POINTER;
    *ppConteneur = &m_Conteneur;
    m_Conteneur.AddRef();
    return S_OK;
}

// An enumerator over a copy of a list taken when it was made; each element holds a reference
// while the enumerator lives, and each one handed out gets its own.
template <typename Interface, typename Element, const IID& iidEnum>
class CEnumeration final : public CCompte<Interface>
{
public:
    explicit CEnumeration(std::vector<Element> elements) : m_elements(std::move(elements))
    {
        for (Element& element : m_elements)
        {
            Unknown(element)->AddRef();
        }
    }
    ~CEnumeration()
    {
        for (Element& element : m_elements)
        {
            Unknown(element)->Release();
        }
    }
    CEnumeration(const CEnumeration&) = delete;
    CEnumeration& operator=(const CEnumeration&) = delete;

    HRESULT QueryInterface(REFIID iid, void** ppObjet) override
    {
        return this->hrInterface(iid, ppObjet, {&iidEnum});
    }
    HRESULT Next(ULONG n, Element* tabElements, ULONG* pnLus) override
    {
        // tabElements must hold n slots, and pnLus may be null only when n is 1. Example: with
        // three elements at position 2, Next(2) copies one, sets *pnLus to 1 and returns S_FALSE.
        if (tabElements == nullptr || (n > 1 && pnLus == nullptr))
            return E_POINTER;
        ULONG nLus = 0;
        for (; nLus < n && m_nPosition < m_elements.size(); ++nLus, ++m_nPosition)
        {
            tabElements[nLus] = m_elements[m_nPosition];
            // Each copy handed out gets its own reference for the caller to release; for a
            // connection point, that reference goes to the owner.
            Unknown(tabElements[nLus])->AddRef();
        }
        if (pnLus != nullptr)
            *pnLus = nLus;
        return nLus == n ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG n) override
    {
        // Moves at most to the end. Example: with three elements at position 1, Skip(5) leaves the
        // position at 3 and returns S_FALSE, while Skip(2) would return S_OK.
        const size_t nReste = m_elements.size() - m_nPosition;
        m_nPosition += n < nReste ? n : nReste;
        return n <= nReste ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_nPosition = 0;
        return S_OK;
    }
    HRESULT Clone(Interface** ppCopie) override
    {
        if (ppCopie == nullptr)
            return E_POINTER;
        *ppCopie = nullptr;
        try
        {
            // The clone copies the list, taking a further reference on each element, and starts at
            // the current position; a throw while copying the vector is caught and reported as
            // E_OUTOFMEMORY.
            auto* pCopie = new (std::nothrow) CEnumeration(m_elements);
            if (pCopie == nullptr)
                return E_OUTOFMEMORY;
            pCopie->m_nPosition = m_nPosition;
            *ppCopie = pCopie;
            return S_OK;
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
    }

private:
    // Both element kinds reduce to an IUnknown, so the constructor, destructor and Next can count
    // references the same way.
    static IUnknown* Unknown(const CONNECTDATA& connexion) { return connexion.pUnk; }
    static IUnknown* Unknown(IConnectionPoint* pPoint) { return pPoint; }

    std::vector<Element> m_elements;
    size_t m_nPosition = 0;
};

using CEnumConnexions = CEnumeration<IEnumConnections, CONNECTDATA, IID_IEnumConnections>;
using CEnumPoints =
    CEnumeration<IEnumConnectionPoints, IConnectionPoint*, IID_IEnumConnectionPoints>;

HRESULT CPointConnexion::EnumConnections(IEnumConnections** ppEnum)
{
    if (ppEnum == nullptr)
        return E_POINTER;
    *ppEnum = nullptr;
    // The connections are copied, so later Advise and Unadvise calls do not change what this
    // enumerator returns; a throw while copying leaves *ppEnum null and gives E_OUTOFMEMORY.
    try
    {
        *ppEnum = new (std::nothrow) CEnumConnexions(m_connexions);
    }
    catch (const std::bad_alloc&)
    {
    }
    return *ppEnum == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT CConteneurPoints::EnumConnectionPoints(IEnumConnectionPoints** ppEnum)
{
    if (ppEnum == nullptr)
        return E_POINTER;
    *ppEnum = nullptr;
    // The point pointers are copied into a vector of IConnectionPoint*; each reference the
    // enumerator takes lands on the owner, so the enumerator keeps the owner alive.
    try
    {
        *ppEnum = new (std::nothrow)
            CEnumPoints(std::vector<IConnectionPoint*>(m_points.begin(), m_points.end()));
    }
    catch (const std::bad_alloc&)
    {
    }
    return *ppEnum == nullptr ? E_OUTOFMEMORY : S_OK;
}
} // namespace

// Builds a container with one point per IID, in array order, and nIid may be 0. The pointer
// returned carries no new reference and must be freed with PlatformDetruitPointsConnexion.
HRESULT PlatformCreePointsConnexion(IUnknown* pProprietaire, const IID* tabIid, UINT nIid,
                                    IConnectionPointContainer** ppConteneur)
{
    if (ppConteneur == nullptr)
        return E_POINTER;
    *ppConteneur = nullptr;
    if (pProprietaire == nullptr || (nIid > 0 && tabIid == nullptr))
        return E_INVALIDARG;
    auto* pConteneur = new (std::nothrow) CConteneurPoints(pProprietaire);
    if (pConteneur == nullptr)
        return E_OUTOFMEMORY;
    for (UINT i = 0; i < nIid; ++i)
    {
        if (!pConteneur->Ajoute(tabIid[i]))
        {
            // Deleting the container also deletes the points added before the failure.
            delete pConteneur;
            return E_OUTOFMEMORY;
        }
    }
    *ppConteneur = pConteneur;
    return S_OK;
}

// Accepts only a container from PlatformCreePointsConnexion, since it casts back to
// CConteneurPoints; sinks still connected are released as their points are deleted, and a null
// pointer is ignored by delete.
void PlatformDetruitPointsConnexion(IConnectionPointContainer* pConteneur)
{
    delete static_cast<CConteneurPoints*>(pConteneur);
}

// Copies up to nMax sinks, each with a reference the caller must release, and always returns the
// full count: with five sinks and nMax 2, two slots are filled and 5 is returned. A null tabPuits
// only counts.
UINT PlatformPuitsConnectes(IConnectionPointContainer* pConteneur, REFIID iid, IUnknown** tabPuits,
                            UINT nMax)
{
    if (pConteneur == nullptr)
        return 0;
    const CPointConnexion* pPoint = static_cast<CConteneurPoints*>(pConteneur)->pPoint(iid);
    // An IID with no point gives 0, the same as a null container.
    if (pPoint == nullptr)
        return 0;
    const std::vector<CONNECTDATA>& connexions = pPoint->Connexions();
    for (UINT i = 0; i < connexions.size() && i < nMax && tabPuits != nullptr; ++i)
    {
        tabPuits[i] = connexions[i].pUnk;
        tabPuits[i]->AddRef();
    }
    return static_cast<UINT>(connexions.size());
}
