// Fuzz target of type information a server describes its events with, as an automation object
// reads it to connect an event by name (slot 19): implemented types, flags, referenced
// interfaces, functions and names are what the input says, any call may fail, counts may be
// large, names may be missing, empty or many; the connection point may refuse or accept. The
// search ends cleanly, every attribute, description and name it took is given back, and the
// object lets every sink go.
#include "AutomationOLE.h"

#include <vector>

using namespace fuzz_ole;

namespace
{
// Goes up with each TYPEATTR or FUNCDESC handed out and down with each one released; the run
// checks it is back at zero.
int gnEmprunts = 0; // attributes and descriptions not yet given back

// Type information whose every answer is read from the shared reader. It counts its own references
// and deletes itself when the count falls to zero.
class CInfo final : public ITypeInfo
{
public:
    // The reader is the server's as well, so the bytes are taken in the order the object makes its
    // calls; depth 0 is class information and 1 a referenced type.
    CInfo(CLecteur& L, int nProfondeur) : m_L(L), m_nProfondeur(nProfondeur) {}
    HRESULT QueryInterface(REFIID, void** pp) override
    {
        *pp = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 0; each creator below adds the one reference handed to the caller, so
    // the caller's matching Release deletes the object.
    ULONG AddRef() override { return static_cast<ULONG>(++m_n); }
    ULONG Release() override
    {
        const long n = --m_n;
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n);
    }
    HRESULT GetTypeAttr(TYPEATTR** pp) override
    {
        // One byte in sixteen fails; otherwise a new attribute is filled and counted as lent.
        if (m_L.nOctet() % 16 == 0)
            return E_FAIL;
        auto* p = new TYPEATTR{};
        m_L.Lit(&p->guid, sizeof(p->guid));
        // A byte that is a multiple of 64 gives 300; any other byte makes a second one read, kept
        // modulo 5. Bytes 0x41 then 0x07 give 0x41 % 64 = 1, so a second read, 7 % 5 = 2
        // functions.
        p->cFuncs = static_cast<WORD>(m_L.nOctet() % 64 == 0 ? 300 : m_L.nOctet() % 5);
        p->cImplTypes = static_cast<WORD>(m_L.nOctet() % 64 == 0 ? 300 : m_L.nOctet() % 4);
        ++gnEmprunts;
        *pp = p;
        return S_OK;
    }
    HRESULT GetTypeComp(void**) override { return E_NOTIMPL; }
    HRESULT GetFuncDesc(UINT, FUNCDESC** pp) override
    {
        // One byte in eight answers TYPE_E_ELEMENTNOTFOUND with no description lent.
        if (m_L.nOctet() % 8 == 0)
            return TYPE_E_ELEMENTNOTFOUND;
        auto* p = new FUNCDESC{};
        p->memid = static_cast<MEMBERID>(m_L.nDouble());
        ++gnEmprunts;
        *pp = p;
        return S_OK;
    }
    HRESULT GetVarDesc(UINT, void**) override { return E_NOTIMPL; }
    // Gives 0 to 2 names, never more than nMax. One in six is a null entry that still counts in
    // *pn, so a caller can find null names inside the count; each non-null name is a new BSTR the
    // caller must free.
    HRESULT GetNames(MEMBERID, BSTR* tab, UINT nMax, UINT* pn) override
    {
        if (m_L.nOctet() % 8 == 0)
            return E_FAIL;
        const UINT n = m_L.nOctet() % 3;
        *pn = 0;
        for (UINT i = 0; i < n && i < nMax; ++i)
        {
            tab[i] = m_L.nOctet() % 6 == 0 ? nullptr : SysAllocString(m_L.sTexte().c_str());
            ++*pn;
        }
        return S_OK;
    }
    // The reference is written before the status is chosen, so on E_FAIL the output still holds a
    // byte.
    HRESULT GetRefTypeOfImplType(UINT, HREFTYPE* p) override
    {
        *p = m_L.nOctet();
        return m_L.nOctet() % 8 == 0 ? E_FAIL : S_OK;
    }
    // Flags 0 to 7 are written whatever the status, which fails one byte in eight.
    HRESULT GetImplTypeFlags(UINT, int32_t* p) override
    {
        *p = m_L.nOctet() % 8;
        return m_L.nOctet() % 8 == 0 ? E_FAIL : S_OK;
    }
    HRESULT GetIDsOfNames(LPWSTR*, UINT, MEMBERID*) override { return E_NOTIMPL; }
    HRESULT Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetDocumentation(MEMBERID, BSTR*, BSTR*, DWORD*, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
    HRESULT GetRefTypeInfo(HREFTYPE, ITypeInfo** pp) override
    {
        *pp = nullptr;
        // A referenced type (depth 1) always refuses, so a walk over referenced interfaces goes at
        // most one level deep.
        if (m_nProfondeur > 0 || m_L.nOctet() % 8 == 0)
            return E_FAIL;
        *pp = new CInfo(m_L, m_nProfondeur + 1);
        (*pp)->AddRef();
        return S_OK;
    }
    HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void**) override { return E_NOTIMPL; }
    HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetContainingTypeLib(ITypeLib**, UINT*) override { return E_NOTIMPL; }
    // Both release methods lower the counter and delete what the matching Get method made with
    // new.
    void ReleaseTypeAttr(TYPEATTR* p) override
    {
        --gnEmprunts;
        delete p;
    }
    void ReleaseFuncDesc(FUNCDESC* p) override
    {
        --gnEmprunts;
        delete p;
    }
    void ReleaseVarDesc(void*) override {}

private:
    CLecteur& m_L;
    int m_nProfondeur;
    long m_n = 0;
};

// The server: its class information and connection points come from the input.
class CServeur final : public IDispatch,
                       public IProvideClassInfo,
                       public IConnectionPointContainer,
                       public IConnectionPoint
{
public:
    explicit CServeur(CLecteur& L) : m_L(L) {}
    // The two optional interfaces are each granted unless their byte is a multiple of 8; a byte is
    // read only when the interface asked is the one tested. IDispatch and IUnknown are always
    // granted.
    HRESULT QueryInterface(REFIID iid, void** pp) override
    {
        *pp = nullptr;
        if (iid == IID_IProvideClassInfo && m_L.nOctet() % 8 != 0)
            *pp = static_cast<IProvideClassInfo*>(this);
        else if (iid == IID_IConnectionPointContainer && m_L.nOctet() % 8 != 0)
            *pp = static_cast<IConnectionPointContainer*>(this);
        else if (iid == IID_IDispatch || iid == IID_IUnknown)
            *pp = static_cast<IDispatch*>(this);
        else
            return E_NOINTERFACE;
        return S_OK;
    }
    // The count is fixed at 1: the server lives on the run's stack and is never deleted through
    // Release.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    // A new depth-0 type information with one reference for the caller, refused one byte in eight.
    HRESULT GetClassInfo(ITypeInfo** pp) override
    {
        *pp = nullptr;
        if (m_L.nOctet() % 8 == 0)
            return E_FAIL;
        *pp = new CInfo(m_L, 0);
        (*pp)->AddRef();
        return S_OK;
    }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    // The server is its own connection point, refused one byte in four; with the fixed count no
    // reference is taken.
    HRESULT FindConnectionPoint(REFIID, IConnectionPoint** pp) override
    {
        *pp = nullptr;
        if (m_L.nOctet() % 4 == 0)
            return CONNECT_E_NOCONNECTION;
        *pp = static_cast<IConnectionPoint*>(this);
        return S_OK;
    }
    HRESULT GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    // Each accepted sink gets a reference and the cookie of its position plus one, so the third
    // accepted sink gets 3 and 0 never names one.
    HRESULT Advise(IUnknown* pPuits, DWORD* pnCookie) override
    {
        *pnCookie = 0;
        if (m_L.nOctet() % 4 == 0)
            return CONNECT_E_CANNOTCONNECT;
        pPuits->AddRef();
        m_tabPuits.push_back(pPuits);
        *pnCookie = static_cast<DWORD>(m_tabPuits.size());
        return S_OK;
    }
    // Refuses 0, a cookie past the list and a slot already emptied; the slot is set to null rather
    // than erased so the other cookies keep their positions.
    HRESULT Unadvise(DWORD nCookie) override
    {
        if (nCookie == 0 || nCookie > m_tabPuits.size() || m_tabPuits[nCookie - 1] == nullptr)
            return CONNECT_E_NOCONNECTION;
        m_tabPuits[nCookie - 1]->Release();
        m_tabPuits[nCookie - 1] = nullptr;
        return S_OK;
    }
    HRESULT EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
    // Sinks still connected when the server goes.
    void LachePuits()
    {
        // Releases the sinks the object did not unadvise; slots emptied by Unadvise are skipped.
        for (IUnknown* p : m_tabPuits)
        {
            if (p != nullptr)
                p->Release();
        }
    }

private:
    CLecteur& m_L;
    std::vector<IUnknown*> m_tabPuits;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    void* pService = pServiceAutomation();
    // Counts taken before the run, compared by Avant.Verifie at its end.
    const stComptes Avant;
    void* pErreur = hote::pCreeErreurHote();
    CLecteur L(pDonnees, nTaille);
    CServeur Serveur(L);
    // Slot 10 of the service makes an automation object over the server, given as its IDispatch.
    void* pObjet = Slot<void*>(pService, 10, 0u, static_cast<IDispatch*>(&Serveur));
    Verifie(pObjet != nullptr);
    // At most three connections by name, fewer when the reader runs out.
    for (int i = 0; i < 3 && !L.bFin(); ++i)
    {
        const std::u16string sNom = L.sTexte();
        struct
        {
            int32_t nMot0;
            const char16_t* pszTexte;
            int32_t nIdentifiant;
            void* pProcedure;
            void* pErreur;
        } Connexion{0, sNom.c_str(), -1, nullptr, pErreur};
        Slot<int32_t>(pObjet, 19, &Connexion);
    }
    // Slot 6 is called on the object before the server lets go of the sinks it still holds, and
    // gnEmprunts is checked only after both.
    Slot<int32_t>(pObjet, 6);
    Serveur.LachePuits();
    Verifie(gnEmprunts == 0);
    hote::LibereErreurHote(pErreur);
    Avant.Verifie();
    return 0;
}
