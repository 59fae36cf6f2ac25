// Fuzz target of the personal-information object model over records other programs wrote: the
// input chooses a folder and gives the properties of its records (any identifier, type and value),
// which go into the folder's database of the object store; the folder's items are then read back
// by every property name, and sorted. Whatever the records hold, each read answers a value or an
// error and reads nothing outside what the record holds.
#include "DeviceEnMemoire.h"
#include "RecordsPOOM.h"

#include "platform/ObjectStore.h"
#include "platform/PocketOutlook.h"

#include <cstdint>
#include <string>

using namespace fuzz_poom;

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

    EcritRecords(Lecteur, Dossier.pszBase, [](CLecteur& L) { return L.Lit<uint32_t>(); });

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
