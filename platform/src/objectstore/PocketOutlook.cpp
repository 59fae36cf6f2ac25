// The personal-information object model of the device stand-in. Each default folder is one
// database of the system object store, each item one record whose properties carry the device's
// property identifiers, so that the object store's own functions see the same items. Collections
// of a folder follow its records in identifier order; restricted or sorted ones hold the
// identifiers of their items.
#include "platform/PocketOutlook.h"

#include "CompteCom.h"
#include "Interne.h"
#include "PocketOutlookInterne.h"
#include "platform/Locale.h"
#include "platform/Memory.h"
#include "platform/ObjectStore.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace
{
// Exposes the object store's folders, item collections and items through COM-style interfaces. The
// application object hands out a folder after Logon, the folder hands out a collection, and the
// collection builds item objects that copy one record's known properties into a map keyed by
// record property identifier. Items edit only that map, and only Save writes it back. Every
// database access opens and closes its own handle, so no handle outlives a call. One table per
// kind maps property names to record identifiers and automation types, and that same table drives
// reading, writing, restriction and sorting.
struct stProprietePOOM
{
    const char16_t* pszNom;
    CEPROPID nPropId;
    // The automation type an item answers for this property. The record's own storage type comes
    // from the identifier through TypeFromPropID, so the two can differ; for example, booleans may
    // be kept in records as integers of either width.
    VARTYPE vt;
};

// Item properties by kind, with the record property that holds each.
constexpr stProprietePOOM gtabContacts[] = {
    {u"LastName", 0x3A11001F, VT_BSTR},
    {u"FirstName", 0x3A06001F, VT_BSTR},
    {u"MiddleName", 0x4024001F, VT_BSTR},
    {u"Title", 0x4023001F, VT_BSTR},
    {u"Suffix", 0x3A05001F, VT_BSTR},
    {u"Children", 0x4006001F, VT_BSTR},
    {u"Spouse", 0x400A001F, VT_BSTR},
    {u"FileAs", 0x4013001F, VT_BSTR},
    {u"CompanyName", 0x3A16001F, VT_BSTR},
    {u"Department", 0x3A18001F, VT_BSTR},
    {u"OfficeLocation", 0x3A19001F, VT_BSTR},
    {u"BusinessAddressStreet", 0x4045001F, VT_BSTR},
    {u"BusinessAddressPostalCode", 0x4048001F, VT_BSTR},
    {u"BusinessAddressCity", 0x4046001F, VT_BSTR},
    {u"BusinessAddressState", 0x4047001F, VT_BSTR},
    {u"BusinessAddressCountry", 0x4049001F, VT_BSTR},
    {u"BusinessTelephoneNumber", 0x3A08001F, VT_BSTR},
    {u"Business2TelephoneNumber", 0x4007001F, VT_BSTR},
    {u"BusinessFaxNumber", 0x3A24001F, VT_BSTR},
    {u"HomeAddressStreet", 0x4040001F, VT_BSTR},
    {u"HomeAddressPostalCode", 0x4043001F, VT_BSTR},
    {u"HomeAddressCity", 0x4041001F, VT_BSTR},
    {u"HomeAddressState", 0x4042001F, VT_BSTR},
    {u"HomeAddressCountry", 0x4044001F, VT_BSTR},
    {u"HomeTelephoneNumber", 0x3A09001F, VT_BSTR},
    {u"Home2TelephoneNumber", 0x3A2F001F, VT_BSTR},
    {u"HomeFaxNumber", 0x3A25001F, VT_BSTR},
    {u"MobileTelephoneNumber", 0x3A1C001F, VT_BSTR},
    {u"PagerNumber", 0x4009001F, VT_BSTR},
    {u"WebPage", 0x4008001F, VT_BSTR},
    {u"CarTelephoneNumber", 0x3A1E001F, VT_BSTR},
    {u"Email1Address", 0x4083001F, VT_BSTR},
    {u"Email2Address", 0x4093001F, VT_BSTR},
    {u"Email3Address", 0x40A3001F, VT_BSTR},
    {u"AssistantName", 0x4002001F, VT_BSTR},
    {u"AssistantTelephoneNumber", 0x4004001F, VT_BSTR},
    {u"OtherAddressStreet", 0x404A001F, VT_BSTR},
    {u"OtherAddressPostalCode", 0x404D001F, VT_BSTR},
    {u"OtherAddressCity", 0x404B001F, VT_BSTR},
    {u"OtherAddressState", 0x404C001F, VT_BSTR},
    {u"OtherAddressCountry", 0x404E001F, VT_BSTR},
    {u"Body", 0x00170041, VT_BSTR},
    {u"RadioTelephoneNumber", 0x3A1D001F, VT_BSTR},
    {u"Birthday", 0x40010040, VT_DATE},
    {u"Anniversary", 0x40030040, VT_DATE},
    {u"JobTitle", 0x3A17001F, VT_BSTR},
    {u"Categories", 0x00160041, VT_BSTR},
};

// Named once because the recurrence pattern reads and writes the appointment's value through this
// name. Only the appointment table holds it, so contacts and tasks never recur.
constexpr const char16_t* NOM_RECURRENCE = u"RecurrenceType";

constexpr stProprietePOOM gtabRendezVous[] = {
    {u"Subject", 0x0037001F, VT_BSTR},     {u"Location", 0x4208001F, VT_BSTR},
    {u"Start", 0x420D0040, VT_DATE},       {u"Duration", 0x42130003, VT_I4},
    {u"AllDayEvent", 0x42150003, VT_BOOL}, {u"ReminderSet", 0x45030002, VT_BOOL},
    {u"BusyStatus", 0x000F0002, VT_I4},    {u"Sensitivity", 0x00040002, VT_I4},
    {u"Body", 0x00170041, VT_BSTR},        {u"ReminderMinutesBeforeStart", 0x45010003, VT_I4},
    {u"Categories", 0x00160041, VT_BSTR},  {NOM_RECURRENCE, 0x42230003, VT_I4},
};

constexpr stProprietePOOM gtabTaches[] = {
    {u"Subject", 0x0037001F, VT_BSTR},     {u"Body", 0x00170041, VT_BSTR},
    {u"StartDate", 0x41040040, VT_DATE},   {u"DueDate", 0x41050040, VT_DATE},
    {u"ReminderSet", 0x45030002, VT_BOOL}, {u"Importance", 0x00260003, VT_I4},
    {u"Complete", 0x410F0002, VT_BOOL},    {u"Sensitivity", 0x00040002, VT_I4},
    {u"Categories", 0x00160041, VT_BSTR},  {u"DateCompleted", 0x410F0040, VT_DATE},
};

// Binds a default folder number to its database name and property table. The entries of gtabGenres
// live for the whole program, so folders, collections and items keep plain references to them.
struct stGenrePOOM
{
    int nDossier;
    const char16_t* pszBase;
    const stProprietePOOM* pProprietes;
    size_t nProprietes;
};

constexpr stGenrePOOM gtabGenres[] = {
    {olFolderCalendar, u"Appointments Database", gtabRendezVous, std::size(gtabRendezVous)},
    {olFolderContacts, u"Contacts Database", gtabContacts, std::size(gtabContacts)},
    {olFolderTasks, u"Tasks Database", gtabTaches, std::size(gtabTaches)},
};

// Case-insensitive lookup: each table character is lowered with towlower16 and compared with the
// folded request, so "lastname" and "LASTNAME" both find LastName. The first match wins, and an
// unknown name gives nullptr, which callers turn into DISP_E_UNKNOWNNAME or E_INVALIDARG.
const stProprietePOOM* pPropriete(const stGenrePOOM& Genre, std::u16string_view sNom)
{
    // The table's names folded a unit at a time where they stand: a folded copy of each, on every
    // lookup, cost more than the rest of a property read.
    const std::u16string sPlie = PlatformPlie(sNom);
    for (size_t i = 0; i < Genre.nProprietes; ++i)
    {
        const std::u16string_view sCandidat = Genre.pProprietes[i].pszNom;
        if (sCandidat.size() == sPlie.size() &&
            std::equal(sCandidat.begin(), sCandidat.end(), sPlie.begin(),
                       [](char16_t a, char16_t b) { return towlower16(a) == b; }))
            return &Genre.pProprietes[i];
    }
    return nullptr;
}

// Linear search by record property identifier, used while reading records; identifiers outside the
// kind's table give nullptr and are dropped.
const stProprietePOOM* pProprieteId(const stGenrePOOM& Genre, CEPROPID nPropId)
{
    for (size_t i = 0; i < Genre.nProprietes; ++i)
    {
        if (Genre.pProprietes[i].nPropId == nPropId)
            return &Genre.pProprietes[i];
    }
    return nullptr;
}

// The thread's last error as a result code.
HRESULT hrErreur()
{
    const DWORD n = GetLastError();
    // Wraps the Win32 code as HRESULT_FROM_WIN32 does, so error 5 gives 0x80070005. A zero last
    // error still yields E_FAIL, so a failure is never reported as success.
    return n == 0 ? E_FAIL : static_cast<HRESULT>(0x80070000u | (n & 0xFFFFu));
}

// One property value of an item: a text, a date, or a number (booleans 0 or 1).
struct stValeurPOOM
{
    // Copies the property's automation type and tells nCompareValeurs which member to compare;
    // only one of n, d and s is meaningful for a given value.
    VARTYPE vt = VT_EMPTY;
    LONG n = 0;
    DATE d = 0;
    std::u16string s;
};
using ValeursPOOM = std::map<CEPROPID, stValeurPOOM>;

// Records store dates as UTC file times; items answer local automation dates.
bool bDateDepuisFileTime(const FILETIME& Utc, DATE& d)
{
    // Converts UTC to local time, then to broken-down time, then to an automation date; any
    // failing step makes the whole conversion false.
    FILETIME Locale;
    SYSTEMTIME h;
    return FileTimeToLocalFileTime(&Utc, &Locale) && FileTimeToSystemTime(&Locale, &h) &&
           SystemTimeToVariantTime(&h, &d);
}

// Reverse of bDateDepuisFileTime: the date is taken as local time and shifted to UTC, so a value
// read and written back keeps its wall-clock time.
bool bFileTimeDepuisDate(DATE d, FILETIME& Utc)
{
    SYSTEMTIME h;
    FILETIME Locale;
    return VariantTimeToSystemTime(d, &h) && SystemTimeToFileTime(&h, &Locale) &&
           LocalFileTimeToFileTime(&Locale, &Utc);
}

// Converts by the record's stored type, not by the table's type. Texts and dates return at once,
// while 16- and 32-bit integers fall through to boolean normalization, so a stored 5 for a VT_BOOL
// property becomes 1. Any other stored type returns false and the property is left out.
bool bValeurDepuisRecord(const CEPROPVAL& Prop, const stProprietePOOM& Def, stValeurPOOM& v)
{
    v.vt = Def.vt;
    switch (TypeFromPropID(Prop.propid))
    {
    case CEVT_LPWSTR:
        v.s = Prop.val.lpwstr != nullptr ? Prop.val.lpwstr : u"";
        return true;
    // Bytes pair up low then high, so a 5-byte blob yields two units and its last byte is ignored;
    // the test i + 1 < dwCount keeps every read inside the blob.
    case CEVT_BLOB:
        // A text held as UTF-16 bytes, little-endian.
        for (DWORD i = 0; i + 1 < Prop.val.blob.dwCount; i += 2)
            v.s += static_cast<char16_t>(Prop.val.blob.lpb[i] | (Prop.val.blob.lpb[i + 1] << 8));
        return true;
    case CEVT_FILETIME:
        return bDateDepuisFileTime(Prop.val.filetime, v.d);
    case CEVT_I2:
        v.n = Prop.val.iVal;
        break;
    case CEVT_I4:
        v.n = Prop.val.lVal;
        break;
    default:
        return false;
    }
    if (Def.vt == VT_BOOL)
        v.n = v.n != 0 ? 1 : 0;
    return true;
}

// With oid 0 and the folder's database name, the database is looked up by name. Callers own the
// returned handle and must close it.
HANDLE hOuvreBase(const stGenrePOOM& Genre)
{
    CEGUID Guid;
    CREATE_SYSTEMGUID(&Guid);
    CEOID oid = 0;
    return CeOpenDatabaseEx(&Guid, &oid, const_cast<LPWSTR>(Genre.pszBase), 0, 0, nullptr);
}

// The folder's database, made when the store has none yet.
bool bBasePrete(const stGenrePOOM& Genre)
{
    HANDLE h = hOuvreBase(Genre);
    if (h != INVALID_HANDLE_VALUE)
    {
        CloseHandle(h);
        return true;
    }
    // Only a not-found open leads to creation; any other open error returns false and leaves the
    // last error for hrErreur.
    if (GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    CEGUID Guid;
    CREATE_SYSTEMGUID(&Guid);
    // Value-initialized, so the copied name, cut to CEDB_MAXDBASENAMELEN - 1 units, stays
    // null-terminated. Only the name is flagged as valid.
    CEDBASEINFO Info{};
    Info.dwFlags = CEDB_VALIDNAME;
    std::u16string_view(Genre.pszBase).copy(Info.szDbaseName, CEDB_MAXDBASENAMELEN - 1);
    return CeCreateDatabaseEx(&Guid, &Info) != 0;
}

// The current record of an open database, its known properties only.
bool bLitRecord(HANDLE h, const stGenrePOOM& Genre, ValeursPOOM& tab)
{
    BYTE* pBuffer = nullptr;
    DWORD nOctets = 0;
    WORD nProps = 0;
    // With a null property list every property of the current record is read. CEDB_ALLOWREALLOC
    // lets the call allocate pBuffer, which is freed with LocalFree below.
    if (CeReadRecordProps(h, CEDB_ALLOWREALLOC, &nProps, nullptr, &pBuffer, &nOctets) == 0)
        return false;
    const auto* pProps = reinterpret_cast<const CEPROPVAL*>(pBuffer);
    for (WORD i = 0; i < nProps; ++i)
    {
        const stProprietePOOM* pDef = pProprieteId(Genre, pProps[i].propid);
        stValeurPOOM v;
        // Entries unknown to the kind, flagged as not found, or stored in an unconvertible type
        // are skipped, so tab holds only values GetProperty can answer.
        if (pDef != nullptr && !(pProps[i].wFlags & CEDB_PROPNOTFOUND) &&
            bValeurDepuisRecord(pProps[i], *pDef, v))
            tab[pProps[i].propid] = std::move(v);
    }
    LocalFree(pBuffer);
    return true;
}

// The values of the record with that identifier.
HRESULT hrLitItem(const stGenrePOOM& Genre, CEOID oid, ValeursPOOM& tab)
{
    HANDLE h = hOuvreBase(Genre);
    if (h == INVALID_HANDLE_VALUE)
        return hrErreur();
    // A seek by identifier returns that identifier on success, so any other result, including 0
    // for a missing record, counts as failure. The handle is closed on both paths.
    const bool bLu =
        CeSeekDatabase(h, CEDB_SEEK_CEOID, oid, nullptr) == oid && bLitRecord(h, Genre, tab);
    const HRESULT hr = bLu ? S_OK : hrErreur();
    CloseHandle(h);
    return hr;
}

class CItemPOOM;

// Holds no state of its own: both accessors go through the item's in-memory values, so a change
// made here reaches the record only when the item is saved.
class CModeleRecurrence final : public CCompte<IRecurrencePattern>
{
public:
    explicit CModeleRecurrence(CItemPOOM& Item);
    HRESULT QueryInterface(REFIID iid, void** pp) override
    {
        return hrInterface(iid, pp, {&IID_IRecurrencePattern});
    }
    HRESULT get_RecurrenceType(LONG* pnType) override;
    HRESULT put_RecurrenceType(LONG nType) override;

private:
    ~CModeleRecurrence() override;
    // Kept alive by the AddRef in the constructor and the Release in the destructor.
    CItemPOOM& m_Item;
};

// One class serves all three kinds, and m_Genre picks its property table. m_oid 0 marks an item
// not yet saved; Save and Delete move it between 0 and a record identifier.
class CItemPOOM final : public CCompte<IAppointment>
{
public:
    CItemPOOM(const stGenrePOOM& Genre, CEOID oid) : m_Genre(Genre), m_oid(oid) {}

    ValeursPOOM& Valeurs() { return m_tabValeurs; }

    HRESULT QueryInterface(REFIID iid, void** pp) override
    {
        // Only calendar items answer IAppointment, though every item implements its methods.
        if (m_Genre.nDossier == olFolderCalendar)
            return hrInterface(iid, pp, {&IID_IPOutlookItem, &IID_IAppointment});
        return hrInterface(iid, pp, {&IID_IPOutlookItem});
    }

    HRESULT get_Oid(LONG* pnOid) override
    {
        if (pnOid == nullptr)
            return E_POINTER;
        *pnOid = static_cast<LONG>(m_oid);
        return S_OK;
    }

    HRESULT GetProperty(LPCWSTR pszNom, VARIANT* pValeur) override
    {
        if (pszNom == nullptr || pValeur == nullptr)
            return E_POINTER;
        // Initialized first, so every failure below leaves the caller an empty variant.
        VariantInit(pValeur);
        const stProprietePOOM* pDef = pPropriete(m_Genre, pszNom);
        if (pDef == nullptr)
            return DISP_E_UNKNOWNNAME;
        const auto it = m_tabValeurs.find(pDef->nPropId);
        // A known property without a value gives S_FALSE with VT_EMPTY, which is distinct from the
        // error for an unknown name.
        if (it == m_tabValeurs.end())
            return S_FALSE;
        const stValeurPOOM& v = it->second;
        switch (pDef->vt)
        {
        case VT_BSTR:
            pValeur->bstrVal = SysAllocStringLen(v.s.data(), static_cast<UINT>(v.s.size()));
            if (pValeur->bstrVal == nullptr)
                return E_OUTOFMEMORY;
            break;
        case VT_DATE:
            pValeur->date = v.d;
            break;
        case VT_BOOL:
            pValeur->boolVal = v.n != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        default:
            // VT_I4 and any other numeric type go through lVal.
            pValeur->lVal = v.n;
            break;
        }
        // Set last, so a failed string allocation leaves the variant VT_EMPTY.
        pValeur->vt = pDef->vt;
        return S_OK;
    }

    HRESULT SetProperty(LPCWSTR pszNom, const VARIANT* pValeur) override
    {
        if (pszNom == nullptr || pValeur == nullptr)
            return E_POINTER;
        const stProprietePOOM* pDef = pPropriete(m_Genre, pszNom);
        if (pDef == nullptr)
            return DISP_E_UNKNOWNNAME;
        // VT_EMPTY clears the value; on the next Save, a saved record then loses the property.
        if (pValeur->vt == VT_EMPTY)
        {
            m_tabValeurs.erase(pDef->nPropId);
            return S_OK;
        }
        // No coercion is done: the variant type must equal the table's, so a VT_I2 sent for a
        // property declared VT_I4 is refused.
        if (pValeur->vt != pDef->vt)
            return DISP_E_TYPEMISMATCH;
        stValeurPOOM v;
        v.vt = pDef->vt;
        switch (pDef->vt)
        {
        case VT_BSTR:
            // A null BSTR reads as empty, since SysStringLen of null is 0.
            v.s.assign(pValeur->bstrVal != nullptr ? pValeur->bstrVal : u"",
                       SysStringLen(pValeur->bstrVal));
            break;
        case VT_DATE:
        {
            FILETIME ft;
            // The converted file time is discarded; the check only refuses dates that Save could
            // not write.
            if (!bFileTimeDepuisDate(pValeur->date, ft))
                return E_INVALIDARG;
            v.d = pValeur->date;
            break;
        }
        case VT_BOOL:
            v.n = pValeur->boolVal != 0 ? 1 : 0;
            break;
        default:
            v.n = pValeur->lVal;
            break;
        }
        m_tabValeurs[pDef->nPropId] = std::move(v);
        return S_OK;
    }

    // Builds one property list in table order and writes it with a single CeWriteRecordProps. With
    // m_oid 0 a new record is created and its identifier kept; otherwise the existing record is
    // updated.
    HRESULT Save() override
    {
        if (PlatformPanne(PANNE_COM))
            return E_FAIL;
        // Texts and bytes the values point at live here until the write.
        std::vector<CEPROPVAL> tabProps;
        std::vector<std::u16string> tabTextes;
        std::vector<std::vector<BYTE>> tabOctets;
        // Reserving one slot per table entry means no push_back below reallocates, so the lpwstr
        // and lpb pointers taken from back() stay valid until the write.
        tabProps.reserve(m_Genre.nProprietes);
        tabTextes.reserve(m_Genre.nProprietes);
        tabOctets.reserve(m_Genre.nProprietes);
        for (size_t i = 0; i < m_Genre.nProprietes; ++i)
        {
            const stProprietePOOM& Def = m_Genre.pProprietes[i];
            CEPROPVAL Prop;
            // Zeroed so wFlags and the unused bytes of the union start clear.
            std::memset(&Prop, 0, sizeof(Prop));
            Prop.propid = Def.nPropId;
            const auto it = m_tabValeurs.find(Def.nPropId);
            if (it == m_tabValeurs.end())
            {
                // A new record simply lacks it; a saved one loses it.
                if (m_oid == 0)
                    continue;
                Prop.wFlags = CEDB_PROPDELETE;
                tabProps.push_back(Prop);
                continue;
            }
            const stValeurPOOM& v = it->second;
            // The stored type comes from the identifier, so a text goes out either as a string or
            // as little-endian bytes, the reverse of bValeurDepuisRecord.
            switch (TypeFromPropID(Def.nPropId))
            {
            case CEVT_LPWSTR:
                tabTextes.push_back(v.s);
                Prop.val.lpwstr = tabTextes.back().data();
                break;
            case CEVT_BLOB:
            {
                std::vector<BYTE> tab;
                for (char16_t c : v.s)
                {
                    tab.push_back(static_cast<BYTE>(c & 0xFF));
                    tab.push_back(static_cast<BYTE>(c >> 8));
                }
                tabOctets.push_back(std::move(tab));
                Prop.val.blob.dwCount = static_cast<DWORD>(tabOctets.back().size());
                Prop.val.blob.lpb = tabOctets.back().data();
                break;
            }
            case CEVT_FILETIME:
                // A date that fails conversion aborts before any database is opened, so nothing is
                // written.
                if (!bFileTimeDepuisDate(v.d, Prop.val.filetime))
                    return E_INVALIDARG;
                break;
            case CEVT_I2:
                Prop.val.iVal = static_cast<int16_t>(v.n);
                break;
            default:
                Prop.val.lVal = v.n;
                break;
            }
            tabProps.push_back(Prop);
        }
        HANDLE h = hOuvreBase(m_Genre);
        if (h == INVALID_HANDLE_VALUE)
            return hrErreur();
        const CEOID oid =
            CeWriteRecordProps(h, m_oid, static_cast<WORD>(tabProps.size()), tabProps.data());
        // m_oid changes only on success, so a failed first Save leaves the item new and a retry
        // creates the record.
        const HRESULT hr = oid != 0 ? S_OK : hrErreur();
        CloseHandle(h);
        if (oid != 0)
            m_oid = oid;
        return hr;
    }

    HRESULT Delete() override
    {
        // An unsaved item has no record to delete.
        if (m_oid == 0)
            return E_FAIL;
        HANDLE h = hOuvreBase(m_Genre);
        if (h == INVALID_HANDLE_VALUE)
            return hrErreur();
        const HRESULT hr = CeDeleteRecord(h, m_oid) ? S_OK : hrErreur();
        CloseHandle(h);
        // Reset to 0 so a later Save writes a new record instead of using the deleted identifier.
        if (hr == S_OK)
            m_oid = 0;
        return hr;
    }

    HRESULT get_IsRecurring(VARIANT_BOOL* pbRecurrent) override
    {
        if (pbRecurrent == nullptr)
            return E_POINTER;
        // Preset to olRecursOnce, so kinds without the property, and items without a value, count
        // as not recurring.
        LONG nType = olRecursOnce;
        LitRecurrence(nType);
        *pbRecurrent = nType != olRecursOnce ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT GetRecurrencePattern(IRecurrencePattern** ppModele) override
    {
        if (ppModele == nullptr)
            return E_POINTER;
        *ppModele = new (std::nothrow) CModeleRecurrence(*this);
        return *ppModele != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    // Leaves nType untouched when the kind has no recurrence property or the item has no value,
    // which is why callers preset the default.
    void LitRecurrence(LONG& nType) const
    {
        const stProprietePOOM* pDef = pPropriete(m_Genre, NOM_RECURRENCE);
        if (pDef == nullptr)
            return;
        const auto it = m_tabValeurs.find(pDef->nPropId);
        if (it != m_tabValeurs.end())
            nType = it->second.n;
    }

private:
    ~CItemPOOM() override = default;

    const stGenrePOOM& m_Genre;
    CEOID m_oid;
    ValeursPOOM m_tabValeurs;
};

CModeleRecurrence::CModeleRecurrence(CItemPOOM& Item) : m_Item(Item)
{
    m_Item.AddRef();
}

CModeleRecurrence::~CModeleRecurrence()
{
    m_Item.Release();
}

HRESULT CModeleRecurrence::get_RecurrenceType(LONG* pnType)
{
    if (pnType == nullptr)
        return E_POINTER;
    *pnType = olRecursOnce;
    m_Item.LitRecurrence(*pnType);
    return S_OK;
}

HRESULT CModeleRecurrence::put_RecurrenceType(LONG nType)
{
    // Only values from olRecursOnce through olRecursYearly are accepted. On a contact or task,
    // SetProperty then answers DISP_E_UNKNOWNNAME because their tables lack the name.
    if (nType < olRecursOnce || nType > olRecursYearly)
        return E_INVALIDARG;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = nType;
    // Goes through SetProperty, so the value is stored exactly as if a caller had set
    // RecurrenceType directly.
    return m_Item.SetProperty(NOM_RECURRENCE, &v);
}

// Compares two values of a property (absent first): texts as the user's locale sorts them
// ignoring case, dates and numbers by value.
int nCompareValeurs(const stValeurPOOM* p1, const stValeurPOOM* p2)
{
    if (p1 == nullptr || p2 == nullptr)
        return (p1 != nullptr) - (p2 != nullptr);
    if (p1->vt == VT_BSTR)
    {
        const int n = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, p1->s.data(),
                                     static_cast<int>(p1->s.size()), p2->s.data(),
                                     static_cast<int>(p2->s.size()));
        // CompareStringW answers 1, 2 or 3 for less, equal or greater; subtracting CSTR_EQUAL maps
        // these to -1, 0 and 1. A failed call (0) counts as equal.
        return n == 0 ? 0 : n - CSTR_EQUAL;
    }
    if (p1->vt == VT_DATE)
        return (p1->d > p2->d) - (p1->d < p2->d);
    return (p1->n > p2->n) - (p1->n < p2->n);
}

// The restriction's text as a value of the property's type; false when it is none. A date
// compares at the precision the text gives (the day, or the minute), so the item's date is
// truncated the same way through pPrecision.
bool bValeurRestriction(const stProprietePOOM& Def, const std::u16string& sTexte, stValeurPOOM& v,
                        bool& bHeure)
{
    v.vt = Def.vt;
    bHeure = false;
    switch (Def.vt)
    {
    case VT_BSTR:
        v.s = sTexte;
        return true;
    case VT_DATE:
    {
        SYSTEMTIME h;
        // bHeure reports whether the text carried a time, which decides how Restrict truncates the
        // items' dates.
        return PlatformLitDateHeureLocale(sTexte, h, bHeure) && SystemTimeToVariantTime(&h, &v.d);
    }
    default:
    {
        // A decimal integer, signed, within 32 bits.
        size_t n = 0;
        const bool bNegatif = !sTexte.empty() && sTexte[0] == u'-';
        n = bNegatif ? 1 : 0;
        // Rejects an empty text, a lone "-" and more than 10 digits before parsing. "-2147483648"
        // passes and lands exactly on INT32_MIN, while "4294967296" has 10 digits but fails the
        // range check.
        if (n >= sTexte.size() || sTexte.size() - n > 10)
            return false;
        int64_t nValeur = 0;
        for (; n < sTexte.size(); ++n)
        {
            if (sTexte[n] < u'0' || sTexte[n] > u'9')
                return false;
            nValeur = nValeur * 10 + (sTexte[n] - u'0');
        }
        nValeur = bNegatif ? -nValeur : nValeur;
        if (nValeur < INT32_MIN || nValeur > INT32_MAX)
            return false;
        // For VT_BOOL any nonzero number means true, so "2" matches items whose value is true.
        v.n = static_cast<LONG>(Def.vt == VT_BOOL ? (nValeur != 0 ? 1 : 0) : nValeur);
        return true;
    }
    }
}

// An item's date cut to the day or to the minute.
bool bDateTronquee(DATE d, bool bHeure, DATE& dTronquee)
{
    SYSTEMTIME h;
    if (!VariantTimeToSystemTime(d, &h))
        return false;
    // Seconds and milliseconds always go; with bHeure false, hours and minutes go too, so 14:37:52
    // becomes 14:37:00, or midnight of the same day.
    h.wSecond = 0;
    h.wMilliseconds = 0;
    if (!bHeure)
        h.wHour = h.wMinute = 0;
    return SystemTimeToVariantTime(&h, &dTronquee) != 0;
}

// In live mode every call re-enumerates the database, so records added or removed elsewhere show
// at once. In list mode it serves the identifiers it holds.
class CCollectionPOOM final : public CCompte<IPOutlookItemCollection>
{
public:
    // The folder's records as they are (bListe false), or the identifiers given.
    CCollectionPOOM(const stGenrePOOM& Genre, bool bListe, std::vector<CEOID> tabOids)
        : m_Genre(Genre), m_bListe(bListe), m_tabOids(std::move(tabOids))
    {
    }

    HRESULT QueryInterface(REFIID iid, void** pp) override
    {
        return hrInterface(iid, pp, {&IID_IPOutlookItemCollection});
    }

    // Counting costs a full enumeration in live mode; Item and Remove recompute their indices the
    // same way on each call.
    HRESULT get_Count(int* pnNombre) override
    {
        if (pnNombre == nullptr)
            return E_POINTER;
        *pnNombre = 0;
        std::vector<CEOID> tab;
        const HRESULT hr = hrOids(tab);
        if (SUCCEEDED(hr))
            *pnNombre = static_cast<int>(tab.size());
        return hr;
    }

    HRESULT Item(int nIndex, IPOutlookItem** ppItem) override
    {
        if (ppItem == nullptr)
            return E_POINTER;
        *ppItem = nullptr;
        CEOID oid = 0;
        HRESULT hr = hrOid(nIndex, oid);
        if (FAILED(hr))
            return hr;
        // A fresh item object on each call, so two calls for the same index give independent
        // copies whose edits do not see each other.
        auto* pItem = new (std::nothrow) CItemPOOM(m_Genre, oid);
        if (pItem == nullptr)
            return E_OUTOFMEMORY;
        hr = hrLitItem(m_Genre, oid, pItem->Valeurs());
        if (FAILED(hr))
        {
            // Dropping the reference taken at creation frees the item that could not be read.
            pItem->Release();
            return hr;
        }
        *ppItem = pItem;
        return S_OK;
    }

    HRESULT Add(IPOutlookItem** ppItem) override
    {
        if (ppItem == nullptr)
            return E_POINTER;
        *ppItem = PlatformPanne(PANNE_COM) ? nullptr : new (std::nothrow) CItemPOOM(m_Genre, 0);
        return *ppItem != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT Remove(int nIndex) override
    {
        CEOID oid = 0;
        HRESULT hr = hrOid(nIndex, oid);
        if (FAILED(hr))
            return hr;
        HANDLE h = hOuvreBase(m_Genre);
        if (h == INVALID_HANDLE_VALUE)
            return hrErreur();
        hr = CeDeleteRecord(h, oid) ? S_OK : hrErreur();
        CloseHandle(h);
        // Live collections re-enumerate, so only a list drops the entry. Indices are 1-based,
        // hence nIndex - 1, which hrOid has already checked.
        if (SUCCEEDED(hr) && m_bListe)
            m_tabOids.erase(m_tabOids.begin() + (nIndex - 1));
        return hr;
    }

    HRESULT Restrict(BSTR pszRestriction, IPOutlookItemCollection** ppResultat) override
    {
        if (ppResultat == nullptr)
            return E_POINTER;
        *ppResultat = nullptr;
        stRestrictionPOOM Restriction;
        // A null string, bad syntax, a name outside the kind's table, or a value not convertible
        // to the property's type all give E_INVALIDARG.
        if (pszRestriction == nullptr ||
            !PlatformLitRestriction(
                std::u16string_view(pszRestriction, SysStringLen(pszRestriction)), Restriction))
            return E_INVALIDARG;
        const stProprietePOOM* pDef = pPropriete(m_Genre, Restriction.sPropriete);
        stValeurPOOM Valeur;
        bool bHeure = false;
        if (pDef == nullptr || !bValeurRestriction(*pDef, Restriction.sValeur, Valeur, bHeure))
            return E_INVALIDARG;
        std::vector<std::pair<CEOID, ValeursPOOM>> tabItems;
        // Reads every item in the collection's current order, so restricting a sorted list keeps
        // that order.
        HRESULT hr = hrLitTout(tabItems);
        if (FAILED(hr))
            return hr;
        // The result is a new list collection; this collection is left unchanged.
        std::vector<CEOID> tabGardes;
        for (const auto& [oid, tabValeurs] : tabItems)
        {
            const auto it = tabValeurs.find(pDef->nPropId);
            stValeurPOOM ValeurItem;
            const stValeurPOOM* pItem = nullptr;
            if (it != tabValeurs.end())
            {
                ValeurItem = it->second;
                // The item's date is cut to the precision of the restriction's text, so a day-only
                // restriction on Start matches any time that day. An item whose date cannot be
                // converted is dropped.
                if (pDef->vt == VT_DATE && !bDateTronquee(ValeurItem.d, bHeure, ValeurItem.d))
                    continue;
                pItem = &ValeurItem;
            }
            else if (pDef->vt == VT_BSTR)
            {
                // An item without the text has an empty one.
                ValeurItem.vt = VT_BSTR;
                pItem = &ValeurItem;
            }
            // With no value to compare, a date or number item satisfies only an inequality
            // restriction.
            if (pItem == nullptr)
            {
                if (Restriction.nOperateur == stRestrictionPOOM::DIFFERENT)
                    tabGardes.push_back(oid);
                continue;
            }
            // Compares the item's value against the restriction's, using the same locale and case
            // rules as Sort.
            if (PlatformOperateurVrai(Restriction.nOperateur, nCompareValeurs(pItem, &Valeur)))
                tabGardes.push_back(oid);
        }
        *ppResultat = new (std::nothrow) CCollectionPOOM(m_Genre, true, std::move(tabGardes));
        return *ppResultat != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    // Sorts in place: the collection becomes a list of identifiers fixed at this moment, so later
    // additions to the folder no longer show in it.
    HRESULT Sort(BSTR pszPropriete, VARIANT_BOOL bDecroissant) override
    {
        std::u16string sNom;
        if (pszPropriete == nullptr ||
            !PlatformLitTri(std::u16string_view(pszPropriete, SysStringLen(pszPropriete)), sNom))
            return E_INVALIDARG;
        const stProprietePOOM* pDef = pPropriete(m_Genre, sNom);
        if (pDef == nullptr)
            return E_INVALIDARG;
        std::vector<std::pair<CEOID, ValeursPOOM>> tabItems;
        const HRESULT hr = hrLitTout(tabItems);
        if (FAILED(hr))
            return hr;
        const CEPROPID nPropId = pDef->nPropId;
        auto Valeur = [nPropId](const ValeursPOOM& tab) -> const stValeurPOOM* {
            const auto it = tab.find(nPropId);
            return it != tab.end() ? &it->second : nullptr;
        };
        // stable_sort keeps the previous order among equal values. Ascending puts items lacking
        // the property first; descending puts them last, because n > 0 then orders present before
        // absent.
        std::stable_sort(tabItems.begin(), tabItems.end(), [&](const auto& a, const auto& b) {
            const int n = nCompareValeurs(Valeur(a.second), Valeur(b.second));
            return bDecroissant ? n > 0 : n < 0;
        });
        m_tabOids.clear();
        for (const auto& Item : tabItems)
            m_tabOids.push_back(Item.first);
        m_bListe = true;
        return S_OK;
    }

private:
    ~CCollectionPOOM() override = default;

    // The identifiers of the collection's items, in order.
    HRESULT hrOids(std::vector<CEOID>& tab) const
    {
        if (m_bListe)
        {
            tab = m_tabOids;
            return S_OK;
        }
        HANDLE h = hOuvreBase(m_Genre);
        if (h == INVALID_HANDLE_VALUE)
            return hrErreur();
        // Seeking to the beginning returns the first record's identifier, and each relative seek
        // of 1 returns the next one. 0 ends the walk, so an empty database gives an empty list.
        for (CEOID oid = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr); oid != 0;
             oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr))
            tab.push_back(oid);
        CloseHandle(h);
        return S_OK;
    }

    HRESULT hrOid(int nIndex, CEOID& oid) const
    {
        std::vector<CEOID> tab;
        const HRESULT hr = hrOids(tab);
        if (FAILED(hr))
            return hr;
        // Indices run from 1 to the count inclusive; 0, negative values, or indices past the end
        // give DISP_E_BADINDEX.
        if (nIndex < 1 || static_cast<size_t>(nIndex) > tab.size())
            return DISP_E_BADINDEX;
        oid = tab[static_cast<size_t>(nIndex) - 1];
        return S_OK;
    }

    HRESULT hrLitTout(std::vector<std::pair<CEOID, ValeursPOOM>>& tabItems) const
    {
        std::vector<CEOID> tab;
        HRESULT hr = hrOids(tab);
        // Stops at the first record that cannot be read and returns its error; callers then
        // discard tabItems.
        for (size_t i = 0; SUCCEEDED(hr) && i < tab.size(); ++i)
        {
            ValeursPOOM tabValeurs;
            hr = hrLitItem(m_Genre, tab[i], tabValeurs);
            tabItems.emplace_back(tab[i], std::move(tabValeurs));
        }
        return hr;
    }

    const stGenrePOOM& m_Genre;
    // False means the database itself is the list; true means m_tabOids is.
    bool m_bListe;
    std::vector<CEOID> m_tabOids;
};

class CDossierPOOM final : public CCompte<IFolder>
{
public:
    explicit CDossierPOOM(const stGenrePOOM& Genre) : m_Genre(Genre) {}
    HRESULT QueryInterface(REFIID iid, void** pp) override
    {
        return hrInterface(iid, pp, {&IID_IFolder});
    }
    // Each call hands out a new live collection with no identifiers of its own.
    HRESULT get_Items(IPOutlookItemCollection** ppItems) override
    {
        if (ppItems == nullptr)
            return E_POINTER;
        *ppItems = new (std::nothrow) CCollectionPOOM(m_Genre, false, {});
        return *ppItems != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~CDossierPOOM() override = default;
    const stGenrePOOM& m_Genre;
};

class CApplicationPOOM final : public CCompte<IPOutlookApp>
{
public:
    HRESULT QueryInterface(REFIID iid, void** pp) override
    {
        return hrInterface(iid, pp, {&IID_IPOutlookApp});
    }
    HRESULT Logon(LONG) override
    {
        if (PlatformPanne(PANNE_COM))
            return E_FAIL;
        // Only this flag gates GetDefaultFolder; Logoff leaves existing folders and items working.
        m_bConnecte = true;
        return S_OK;
    }
    HRESULT Logoff() override
    {
        m_bConnecte = false;
        return S_OK;
    }
    HRESULT GetDefaultFolder(int nDossier, IFolder** ppDossier) override
    {
        if (ppDossier == nullptr)
            return E_POINTER;
        *ppDossier = nullptr;
        if (!m_bConnecte)
            return E_FAIL;
        // A folder number not in gtabGenres gives E_INVALIDARG. A matching kind first has its
        // database ensured, so even an empty store yields a usable folder.
        for (const stGenrePOOM& Genre : gtabGenres)
        {
            if (Genre.nDossier != nDossier)
                continue;
            if (PlatformPanne(PANNE_COM))
                return E_FAIL;
            if (!bBasePrete(Genre))
                return hrErreur();
            *ppDossier = new (std::nothrow) CDossierPOOM(Genre);
            return *ppDossier != nullptr ? S_OK : E_OUTOFMEMORY;
        }
        return E_INVALIDARG;
    }

private:
    ~CApplicationPOOM() override = default;
    bool m_bConnecte = false;
};
} // namespace

HRESULT PlatformCreeApplicationPOOM(REFIID iid, void** ppObjet)
{
    // Each call makes a new application object that is not yet logged on. The Release after
    // QueryInterface drops the creation reference, so the caller's interface is the only one left,
    // and a refused interface frees the object.
    auto* pApplication = new (std::nothrow) CApplicationPOOM;
    if (pApplication == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = pApplication->QueryInterface(iid, ppObjet);
    pApplication->Release();
    return hr;
}
