// Fuzz target of the journal of a store's values folder, which other programs may write: any bytes
// as the journal, then a save, whose start reads it and removes the files it names that no row
// does. A value a saved message names is never removed, whatever the journal holds.
#include "DeviceEnMemoire.h"
#include "FichierDevice.h"

#include "platform/DeviceRoot.h"
#include "platform/Mapi.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
template <typename T> struct CTenu
{
    T* p = nullptr;
    ~CTenu()
    {
        if (p != nullptr)
            p->Release();
    }
};

// A message saved in the folder, with a value kept in a file of its own when it is large.
bool bSauve(IMAPIFolder* pDossier, size_t nOctets)
{
    CTenu<IMessage> pMessage;
    std::vector<BYTE> Octets(nOctets, 0x5A);
    SPropValue v{};
    v.ulPropTag = PROP_TAG(PT_BINARY, 0x6100);
    v.Value.bin.cb = static_cast<ULONG>(Octets.size());
    v.Value.bin.lpb = Octets.data();
    return SUCCEEDED(pDossier->CreateMessage(nullptr, 0, &pMessage.p)) &&
           SUCCEEDED(pMessage.p->SetProps(1, &v, nullptr)) && SUCCEEDED(pMessage.p->SaveChanges(0));
}

// The value files of the default store, its journal left out.
size_t nFichiers(const std::string& sDossier)
{
    size_t n = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(sDossier, ec), fin; !ec && it != fin;
         it.increment(ec))
        n += it->path().filename() != "journal" ? 1 : 0;
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille > (1u << 17))
        return 0;
    const std::string sMapi = PlatformRacineDevice() + "/.mapi";
    std::error_code ec;
    std::filesystem::remove_all(sMapi, ec);

    Verifie(MAPIInitialize(nullptr) == S_OK);
    {
        CTenu<IMAPISession> pSession;
        CTenu<IMAPITable> pMagasins;
        LPSRowSet pLignes = nullptr;
        SizedSPropTagArray(1, Colonnes) = {1, {PR_ENTRYID}};
        Verifie(
            SUCCEEDED(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &pSession.p)) &&
            SUCCEEDED(pSession.p->GetMsgStoresTable(MAPI_UNICODE, &pMagasins.p)) &&
            SUCCEEDED(pMagasins.p->SetColumns(reinterpret_cast<LPSPropTagArray>(&Colonnes), 0)) &&
            SUCCEEDED(pMagasins.p->QueryRows(1, 0, &pLignes)) && pLignes->cRows == 1);
        CTenu<IMsgStore> pMagasin;
        const SBinary& Entree = pLignes->aRow[0].lpProps[0].Value.bin;
        Verifie(SUCCEEDED(pSession.p->OpenMsgStore(0, Entree.cb,
                                                   reinterpret_cast<LPENTRYID>(Entree.lpb), nullptr,
                                                   MAPI_BEST_ACCESS, &pMagasin.p)));
        FreeProws(pLignes);
        ULONG cb = 0;
        LPENTRYID pReception = nullptr;
        CTenu<IMAPIFolder> pInbox;
        ULONG nType = 0;
        Verifie(SUCCEEDED(pMagasin.p->GetReceiveFolder(nullptr, MAPI_UNICODE, &cb, &pReception,
                                                       nullptr)) &&
                SUCCEEDED(pMagasin.p->OpenEntry(cb, pReception, &IID_IMAPIFolder, MAPI_BEST_ACCESS,
                                                &nType, reinterpret_cast<IUnknown**>(&pInbox.p))));
        MAPIFreeBuffer(pReception);
        const std::string sValeurs = sMapi + "/1.store.valeurs";
        Verifie(bSauve(pInbox.p, 100000) && nFichiers(sValeurs) == 1);
        EcritFichierNatif(sValeurs, "journal", pDonnees, nTaille);
        bSauve(pInbox.p, 10);
        Verifie(nFichiers(sValeurs) == 1);
    }
    MAPIUninitialize();
    return 0;
}
