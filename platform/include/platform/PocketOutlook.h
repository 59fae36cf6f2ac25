// The personal-information object model: the application object, its default folders (contacts,
// calendar, tasks), their item collections with restrictions and sorts, and the items, whose
// properties are read and written by name. Items live in the system object store, one database
// per folder ("Contacts Database", "Appointments Database", "Tasks Database").
#pragma once

#include "platform/Com.h"

// Folder numbers of GetDefaultFolder.
#define olFolderCalendar 9
#define olFolderContacts 10
#define olFolderTasks 13

// The values of put_RecurrenceType; olRecursOnce is "does not recur".
#define olRecursOnce 0
#define olRecursDaily 1
#define olRecursWeekly 2
#define olRecursMonthly 3
#define olRecursYearly 5

// A contact, appointment or task.
struct IPOutlookItem : IUnknown
{
    // The item's object identifier; 0 while a new item has never been saved.
    virtual HRESULT get_Oid(LONG* pnOid) = 0;
    // The property's value (VT_BSTR, VT_DATE, VT_I4 or VT_BOOL); S_FALSE with VT_EMPTY when the
    // item has no such value; DISP_E_UNKNOWNNAME for a name the item's kind does not have.
    virtual HRESULT GetProperty(LPCWSTR pszNom, VARIANT* pValeur) = 0;
    // Sets the property until Save; VT_EMPTY removes it. DISP_E_TYPEMISMATCH for a value of
    // another type.
    virtual HRESULT SetProperty(LPCWSTR pszNom, const VARIANT* pValeur) = 0;
    // Writes the item into its folder (a new item gets its identifier).
    virtual HRESULT Save() = 0;
    // Removes the item from its folder; E_FAIL for an item never saved.
    virtual HRESULT Delete() = 0;

protected:
    ~IPOutlookItem() = default;
};

// How an appointment recurs; the type is saved with its appointment.
struct IRecurrencePattern : IUnknown
{
    virtual HRESULT get_RecurrenceType(LONG* pnType) = 0;
    virtual HRESULT put_RecurrenceType(LONG nType) = 0;

protected:
    ~IRecurrencePattern() = default;
};

struct IAppointment : IPOutlookItem
{
    virtual HRESULT get_IsRecurring(VARIANT_BOOL* pbRecurrent) = 0;
    virtual HRESULT GetRecurrencePattern(IRecurrencePattern** ppModele) = 0;

protected:
    ~IAppointment() = default;
};

// The items of a folder, in the order of their identifiers, or the items a restriction keeps.
struct IPOutlookItemCollection : IUnknown
{
    virtual HRESULT get_Count(int* pnNombre) = 0;
    // Positions from 1; DISP_E_BADINDEX outside 1 to the count.
    virtual HRESULT Item(int nIndex, IPOutlookItem** ppItem) = 0;
    // A new item of the folder's kind, not saved yet.
    virtual HRESULT Add(IPOutlookItem** ppItem) = 0;
    // Deletes the item at that position.
    virtual HRESULT Remove(int nIndex) = 0;
    // The items whose property compares to a quoted value: [Name] op "value", op one of = <> <
    // <= > >= (see docs/platform.md); E_INVALIDARG for any other text.
    virtual HRESULT Restrict(BSTR pszRestriction, IPOutlookItemCollection** ppResultat) = 0;
    // Orders the collection by a property given as [Name].
    virtual HRESULT Sort(BSTR pszPropriete, VARIANT_BOOL bDecroissant) = 0;

protected:
    ~IPOutlookItemCollection() = default;
};

struct IFolder : IUnknown
{
    virtual HRESULT get_Items(IPOutlookItemCollection** ppItems) = 0;

protected:
    ~IFolder() = default;
};

struct IPOutlookApp : IUnknown
{
    virtual HRESULT Logon(LONG hWnd) = 0;
    virtual HRESULT Logoff() = 0;
    // E_INVALIDARG for a folder number other than the three above; E_FAIL before Logon.
    virtual HRESULT GetDefaultFolder(int nDossier, IFolder** ppDossier) = 0;

protected:
    ~IPOutlookApp() = default;
};

inline constexpr CLSID CLSID_Application = {
    0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
inline constexpr IID IID_IPOutlookApp = {
    0x05058F22, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
inline constexpr IID IID_IPOutlookItem = {
    0x5C1D3A01, 0x7E42, 0x4B10, {0x9A, 0x61, 0x51, 0x5A, 0x14, 0x00, 0x00, 0x01}};
inline constexpr IID IID_IAppointment = {
    0x5C1D3A01, 0x7E42, 0x4B10, {0x9A, 0x61, 0x51, 0x5A, 0x14, 0x00, 0x00, 0x02}};
inline constexpr IID IID_IRecurrencePattern = {
    0x5C1D3A01, 0x7E42, 0x4B10, {0x9A, 0x61, 0x51, 0x5A, 0x14, 0x00, 0x00, 0x03}};
inline constexpr IID IID_IFolder = {
    0x5C1D3A01, 0x7E42, 0x4B10, {0x9A, 0x61, 0x51, 0x5A, 0x14, 0x00, 0x00, 0x04}};
inline constexpr IID IID_IPOutlookItemCollection = {
    0x5C1D3A01, 0x7E42, 0x4B10, {0x9A, 0x61, 0x51, 0x5A, 0x14, 0x00, 0x00, 0x05}};
