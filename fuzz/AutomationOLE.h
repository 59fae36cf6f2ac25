// What the fuzz targets of the ActiveX/OLE component's automation share: the component loaded
// and bound once through the host, its automation service, an input reader, and a server of our
// own whose every answer (names, dispatch results, by-reference writes, type information) comes
// from the input.
#pragma once

#include "Verifie.h"

#include <host/AutomationHote.h>
#include <host/ErreurHote.h>
#include <host/HoteComposante.h>
#include <host/ObjetsHote.h>
#include <host/Slots.h>

#include <platform/Automation.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace fuzz_ole
{
class CLecteur
{
public:
    CLecteur(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    uint8_t nOctet() { return m_i < m_n ? m_p[m_i++] : 0; }
    uint16_t nMot() { return static_cast<uint16_t>(nOctet() | nOctet() << 8); }
    uint32_t nDouble()
    {
        return static_cast<uint32_t>(nMot() | static_cast<uint32_t>(nMot()) << 16);
    }
    void Lit(void* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            static_cast<uint8_t*>(p)[i] = nOctet();
    }
    std::u16string sTexte()
    {
        std::u16string s;
        const size_t n = nOctet() % 12;
        for (size_t i = 0; i < n; ++i)
            s += static_cast<char16_t>(u'a' + nOctet() % 5);
        return s;
    }
    bool bFin() const { return m_i >= m_n; }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
};

// The automation service of the component, loaded beside the program once, for the whole run.
inline void* pServiceAutomation()
{
    static hote::CHoteComposante* pComposante = [] {
        auto* p = new hote::CHoteComposante;
        if (!p->bCharge(u"ZN130OLE"))
        {
            std::fprintf(stderr, "ZN130OLE: %s\n", p->sGetErreur().c_str());
            std::abort();
        }
        return p;
    }();
    static void* pService = pComposante->Entrees().pfnQueryProxy(111);
    return pService;
}

template <typename R, typename... A> R Slot(void* pObjet, int nSlot, A... a)
{
    return hote::nAppelleSlot<R>(pObjet, nSlot, a...);
}

// A counted IDispatch with nothing behind it, for object values.
class CObjetVide final : public IDispatch
{
public:
    HRESULT QueryInterface(REFIID, void** pp) override
    {
        *pp = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++m_n); }
    ULONG Release() override { return static_cast<ULONG>(--m_n); }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    long nReferences() const { return m_n; }

private:
    long m_n = 0;
};

inline CObjetVide& ObjetVide()
{
    static CObjetVide Objet;
    return Objet;
}

// What every run must leave as it found it.
struct stComptes
{
    unsigned long nBstr = PlatformBstrVivants();
    unsigned long nSafeArrays = PlatformSafeArraysVivants();
    int nComptes = hote::nComptesVivants();
    long nObjet = ObjetVide().nReferences();
    void Verifie() const
    {
        const bool tab[] = {
            PlatformBstrVivants() == nBstr, PlatformSafeArraysVivants() == nSafeArrays,
            hote::nComptesVivants() == nComptes, ObjetVide().nReferences() == nObjet};
        for (size_t i = 0; i < 4; ++i)
        {
            if (!tab[i])
                std::fprintf(stderr, "count %zu not back to its start\n", i);
            ::Verifie(tab[i]);
        }
    }
};
} // namespace fuzz_ole
