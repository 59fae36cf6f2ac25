// Fuzz target of the personal-information object model over records other programs wrote: the
// input chooses a folder and gives the properties of its records (any identifier, type and value),
// which go into the folder's database of the object store; the folder's items are then read back
// by every property name, and sorted. Whatever the records hold, each read answers a value or an
// error and reads nothing outside what the record holds.
#include "DeviceEnMemoire.h"
#include "Verifie.h"

#include "platform/ObjectStore.h"
#include "platform/PocketOutlook.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{
// Every property name of the three kinds; a name another kind does not have answers
// DISP_E_UNKNOWNNAME.
constexpr const char16_t* gtabNoms[] = {u"LastName",
                                        u"FirstName",
                                        u"Title",
                                        u"FileAs",
                                        u"CompanyName",
                                        u"Email1Address",
                                        u"HomeTelephoneNumber",
                                        u"Body",
                                        u"Birthday",
                                        u"Anniversary",
                                        u"Categories",
                                        u"Subject",
                                        u"Location",
                                        u"Start",
                                        u"Duration",
                                        u"AllDayEvent",
                                        u"ReminderSet",
                                        u"BusyStatus",
                                        u"Sensitivity",
                                        u"ReminderMinutesBeforeStart",
                                        u"RecurrenceType",
                                        u"StartDate",
                                        u"DueDate",
                                        u"Importance",
                                        u"Complete",
                                        u"DateCompleted"};

struct stDossier
{
    int nDossier;
    const char16_t* pszBase;
};
constexpr stDossier gtabDossiers[] = {{olFolderCalendar, u"Appointments Database"},
                                      {olFolderContacts, u"Contacts Database"},
                                      {olFolderTasks, u"Tasks Database"}};

// Reads the input from the front; past its end, zeros.
class CLecteur
{
public:
    CLecteur(const uint8_t* p, size_t n) : m_p(p), m_pFin(p + n) {}
    bool bFin() const { return m_p >= m_pFin; }
    void Lit(void* pDestination, size_t n)
    {
        if (n == 0)
            return;
        std::memset(pDestination, 0, n);
        const size_t nPris = std::min(n, static_cast<size_t>(m_pFin - m_p));
        std::memcpy(pDestination, m_p, nPris);
        m_p += nPris;
    }
    template <typename T> T Lit()
    {
        T v;
        Lit(&v, sizeof(v));
        return v;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_pFin;
};

IPOutlookApp* pApplication()
{
    static IPOutlookApp* s_p = [] {
        Verifie(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        void* p = nullptr;
        Verifie(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                 &p) == S_OK);
        auto* pApp = static_cast<IPOutlookApp*>(p);
        Verifie(pApp->Logon(0) == S_OK);
        return pApp;
    }();
    return s_p;
}

void LitItem(IPOutlookItem* pItem)
{
    for (const char16_t* pszNom : gtabNoms)
    {
        VARIANT v;
        VariantInit(&v);
        const HRESULT hr = pItem->GetProperty(pszNom, &v);
        Verifie(hr == S_OK || v.vt == VT_EMPTY);
        if (v.vt == VT_BSTR)
        {
            volatile uint32_t nSomme = 0;
            for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i)
                nSomme = nSomme + v.bstrVal[i];
        }
        VariantClear(&v);
    }
    IAppointment* pRendezVous = nullptr;
    if (pItem->QueryInterface(IID_IAppointment, reinterpret_cast<void**>(&pRendezVous)) == S_OK)
    {
        IRecurrencePattern* pModele = nullptr;
        if (pRendezVous->GetRecurrencePattern(&pModele) == S_OK)
        {
            LONG nType = 0;
            pModele->get_RecurrenceType(&nType);
            pModele->Release();
        }
        pRendezVous->Release();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 1 || nTaille > 4096)
        return 0;
    CLecteur Lecteur(pDonnees, nTaille);
    const stDossier& Dossier = gtabDossiers[Lecteur.Lit<uint8_t>() % 3];
    IFolder* pDossier = nullptr;
    // The folder makes its database when the store has none.
    Verifie(pApplication()->GetDefaultFolder(Dossier.nDossier, &pDossier) == S_OK);

    CEGUID Guid;
    CREATE_SYSTEMGUID(&Guid);
    CEOID oidBase = 0;
    HANDLE h =
        CeOpenDatabaseEx(&Guid, &oidBase, const_cast<LPWSTR>(Dossier.pszBase), 0, 0, nullptr);
    Verifie(h != INVALID_HANDLE_VALUE);
    // Only this input's records.
    for (CEOID oid; (oid = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr)) != 0;)
        Verifie(CeDeleteRecord(h, oid));
    // Records of at most 16 properties, each: identifier and type, flags, then its value.
    // Deques: the values stay where the properties point while more are added.
    std::deque<std::u16string> tabTextes;
    std::deque<std::vector<BYTE>> tabOctets;
    for (int nRecord = 0; nRecord < 4 && !Lecteur.bFin(); ++nRecord)
    {
        std::vector<CEPROPVAL> tabProps(Lecteur.Lit<uint8_t>() % 17);
        for (CEPROPVAL& Prop : tabProps)
        {
            Prop.propid = Lecteur.Lit<uint32_t>();
            Prop.wFlags = Lecteur.Lit<uint16_t>() & CEDB_PROPNOTFOUND;
            switch (TypeFromPropID(Prop.propid))
            {
            case CEVT_LPWSTR:
            {
                std::u16string& s = tabTextes.emplace_back(Lecteur.Lit<uint8_t>(), u' ');
                Lecteur.Lit(s.data(), s.size() * sizeof(char16_t));
                Prop.val.lpwstr = s.data();
                break;
            }
            case CEVT_BLOB:
            {
                std::vector<BYTE>& o = tabOctets.emplace_back(Lecteur.Lit<uint8_t>());
                Lecteur.Lit(o.data(), o.size());
                Prop.val.blob.dwCount = static_cast<DWORD>(o.size());
                Prop.val.blob.lpb = o.data();
                break;
            }
            default:
                Lecteur.Lit(&Prop.val, 8);
                break;
            }
        }
        CeWriteRecordProps(h, 0, static_cast<WORD>(tabProps.size()), tabProps.data());
    }
    CloseHandle(h);

    IPOutlookItemCollection* pItems = nullptr;
    if (pDossier->get_Items(&pItems) == S_OK)
    {
        BSTR pszTri = SysAllocString(Lecteur.Lit<uint8_t>() % 2 ? u"[Start]" : u"[LastName]");
        pItems->Sort(pszTri, VARIANT_FALSE);
        SysFreeString(pszTri);
        int nNombre = 0;
        Verifie(pItems->get_Count(&nNombre) == S_OK && nNombre >= 0 && nNombre <= 4);
        for (int i = 1; i <= nNombre; ++i)
        {
            IPOutlookItem* pItem = nullptr;
            if (pItems->Item(i, &pItem) == S_OK)
            {
                LitItem(pItem);
                pItem->Release();
            }
        }
        pItems->Release();
    }
    pDossier->Release();
    return 0;
}
