// Fuzz target of the item collections' restriction and sort texts: any bytes as UTF-16 text,
// restricting then sorting a contacts folder of a few items; each call either works or fails
// cleanly, and a restricted collection never holds more items than the folder.
#include "platform/PocketOutlook.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// Kept for the process, as the collection's folder needs its application.
IPOutlookApp* gpApplication = nullptr;

IPOutlookItemCollection* pContacts()
{
    static IPOutlookItemCollection* gpItems = [] {
        IPOutlookItemCollection* pItems = nullptr;
        void* p = nullptr;
        if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) < 0 ||
            CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                             &p) < 0)
            std::abort();
        gpApplication = static_cast<IPOutlookApp*>(p);
        IPOutlookApp* pApplication = gpApplication;
        IFolder* pDossier = nullptr;
        if (pApplication->Logon(0) < 0 ||
            pApplication->GetDefaultFolder(olFolderContacts, &pDossier) < 0 ||
            pDossier->get_Items(&pItems) < 0)
            std::abort();
        pDossier->Release();
        int n = 0;
        pItems->get_Count(&n);
        for (const char16_t* pszNom : {u"Martin", u"Dubois", u"\"Du\"", u""})
        {
            if (n > 0)
                break;
            IPOutlookItem* pItem = nullptr;
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(pszNom);
            if (pItems->Add(&pItem) < 0)
                std::abort();
            pItem->SetProperty(u"LastName", &v);
            v.vt = VT_DATE;
            SysFreeString(v.bstrVal);
            v.date = 30000.25;
            pItem->SetProperty(u"Birthday", &v);
            pItem->Save();
            pItem->Release();
        }
        return pItems;
    }();
    return gpItems;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    IPOutlookItemCollection* pItems = pContacts();
    std::u16string s;
    for (size_t i = 0; i + 1 < nTaille; i += 2)
        s += static_cast<char16_t>(pDonnees[i] | (pDonnees[i + 1] << 8));
    BSTR b = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    int nTout = 0;
    pItems->get_Count(&nTout);
    IPOutlookItemCollection* pRestreinte = nullptr;
    if (pItems->Restrict(b, &pRestreinte) >= 0)
    {
        int n = -1;
        if (pRestreinte->get_Count(&n) < 0 || n < 0 || n > nTout)
            std::abort();
        pRestreinte->Sort(b, VARIANT_FALSE);
        pRestreinte->Release();
    }
    SysFreeString(b);
    return 0;
}
