// What a hosted control reaches the application through: its events, packed into the record the
// event callback gets, and its property-change notices, sent to its window as a registered
// message. Both sinks live inside their control site and count on the site's count, so that a
// control still holding one keeps the site's memory until it lets go.
#pragma once

#include <runtime/base/Memoire.h>

#include <platform/Automation.h>
#include <platform/Ole.h>

#include <cstddef>
#include <cstdint>

class CSiteControleActiveX;

// The record handed to the event callback, packed: context word, DISPID, argument count, the
// argument VARIANTs (COM order) and the result VARIANT (null when none is wanted).
#pragma pack(push, 1)
struct stEvenementControle
{
    uintptr_t nContexte;
    int32_t nIdentifiant;
    uint16_t nNombre;
    VARIANT* tabArguments;
    VARIANT* pResultat;
};
#pragma pack(pop)
// Device: 18 bytes, the addresses at 10 and 14.
static_assert(offsetof(stEvenementControle, nIdentifiant) == 8);
static_assert(offsetof(stEvenementControle, nNombre) == 12);
static_assert(offsetof(stEvenementControle, tabArguments) == 14);
static_assert(offsetof(stEvenementControle, pResultat) == 22);
static_assert(sizeof(stEvenementControle) == 30);

using PFN_RAPPEL_EVENEMENT = void (*)(stEvenementControle* pEvenement);

// One entry of the event table: an event's DISPID and name.
struct stEntreeEvenement
{
    DISPID nIdentifiant;
    BSTR bstrNom;
};

// The name of the message a property change sends to the control's window.
inline constexpr const char16_t* MESSAGE_PROPRIETE_CHANGEE = u"QZOcxPropertyChanged";

class CPuitsEvenementControle final : public IDispatch
{
public:
    explicit CPuitsEvenementControle(CSiteControleActiveX* pSite) : m_pSite(pSite) {}

    HRESULT QueryInterface(REFIID iid, void** ppObjet) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPWSTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID nIdentifiant, REFIID iid, LCID nLocale, WORD nDrapeaux,
                   DISPPARAMS* pParametres, VARIANT* pResultat, EXCEPINFO* pException,
                   UINT* pnArgumentErreur) override;

private:
    CSiteControleActiveX* m_pSite;
};

class CPuitsNotificationPropriete final : public IPropertyNotifySink
{
public:
    explicit CPuitsNotificationPropriete(CSiteControleActiveX* pSite) : m_pSite(pSite) {}

    HRESULT QueryInterface(REFIID iid, void** ppObjet) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT OnChanged(DISPID nIdentifiant) override;
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }

private:
    CSiteControleActiveX* m_pSite;
};
