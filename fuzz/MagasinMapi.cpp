// Fuzz target of the messaging library's store files: any bytes as the only store file of the
// device, then a logon that lists the stores, and every store, folder, message, recipient and
// attachment it lets open read with all of their properties. A file that is not a store is
// skipped or refused; nothing reads outside what the file holds.
#include "DeviceEnMemoire.h"
#include "FichierDevice.h"

#include "platform/DeviceRoot.h"
#include "platform/Mapi.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// A bound on what one input walks, for a file whose folders loop or hold many messages.
constexpr ULONG LIGNES_MAX = 64;

template <typename T> struct CTenu
{
    T* p = nullptr;
    ~CTenu()
    {
        if (p != nullptr)
            p->Release();
    }
    IUnknown** pp() { return reinterpret_cast<IUnknown**>(&p); }
};

// Every value of the object, each of its bytes touched.
void LitProprietes(IMAPIProp* pObjet)
{
    ULONG n = 0;
    LPSPropValue pValeurs = nullptr;
    const HRESULT hr = pObjet->GetProps(nullptr, MAPI_UNICODE, &n, &pValeurs);
    Verifie(FAILED(hr) == (pValeurs == nullptr));
    volatile uint32_t nSomme = 0;
    for (ULONG i = 0; pValeurs != nullptr && i < n; ++i)
    {
        const SPropValue& v = pValeurs[i];
        switch (PROP_TYPE(v.ulPropTag))
        {
        case PT_UNICODE:
            for (const char16_t* q = v.Value.lpszW; *q != 0; ++q)
                nSomme = nSomme + *q;
            break;
        case PT_BINARY:
            for (ULONG k = 0; k < v.Value.bin.cb; ++k)
                nSomme = nSomme + v.Value.bin.lpb[k];
            break;
        case PT_MV_UNICODE:
            for (ULONG k = 0; k < v.Value.MVszW.cValues; ++k)
                for (const char16_t* q = v.Value.MVszW.lppszW[k]; *q != 0; ++q)
                    nSomme = nSomme + *q;
            break;
        case PT_MV_BINARY:
            for (ULONG k = 0; k < v.Value.MVbin.cValues; ++k)
                for (ULONG j = 0; j < v.Value.MVbin.lpbin[k].cb; ++j)
                    nSomme = nSomme + v.Value.MVbin.lpbin[k].lpb[j];
            break;
        default:
            break;
        }
    }
    MAPIFreeBuffer(pValeurs);
}

// The rows of a table with one column, each handed to the function.
template <typename F> void PourChaqueLigne(IMAPITable* pTable, ULONG nTag, F Fonction)
{
    SizedSPropTagArray(1, Colonnes) = {1, {nTag}};
    if (FAILED(pTable->SetColumns(reinterpret_cast<LPSPropTagArray>(&Colonnes), 0)))
        return;
    LPSRowSet pLignes = nullptr;
    if (FAILED(pTable->QueryRows(LIGNES_MAX, 0, &pLignes)) || pLignes == nullptr)
        return;
    for (ULONG i = 0; i < pLignes->cRows; ++i)
    {
        const SRow& Ligne = pLignes->aRow[i];
        if (Ligne.cValues == 1 && Ligne.lpProps[0].ulPropTag == nTag)
            Fonction(Ligne.lpProps[0]);
    }
    FreeProws(pLignes);
}

void LitMessage(IMessage* pMessage)
{
    LitProprietes(pMessage);
    CTenu<IMAPITable> pDestinataires;
    if (SUCCEEDED(pMessage->GetRecipientTable(MAPI_UNICODE, &pDestinataires.p)))
        PourChaqueLigne(pDestinataires.p, PR_DISPLAY_NAME_W, [](const SPropValue&) {});
    CTenu<IMAPITable> pPieces;
    if (SUCCEEDED(pMessage->GetAttachmentTable(MAPI_UNICODE, &pPieces.p)))
        PourChaqueLigne(pPieces.p, PR_ATTACH_NUM, [&](const SPropValue& v) {
            CTenu<IAttach> pPiece;
            if (SUCCEEDED(pMessage->OpenAttach(static_cast<ULONG>(v.Value.l), &IID_IAttachment, 0,
                                               &pPiece.p)))
                LitProprietes(pPiece.p);
        });
}

// The entry of a row's identifier, opened as the interface asked.
template <typename I>
bool bOuvre(IMsgStore* pMagasin, const SPropValue& v, const IID& Iid, CTenu<I>& pObjet)
{
    ULONG nType = 0;
    return SUCCEEDED(pMagasin->OpenEntry(v.Value.bin.cb,
                                         reinterpret_cast<LPENTRYID>(v.Value.bin.lpb), &Iid, 0,
                                         &nType, pObjet.pp())) &&
           pObjet.p != nullptr;
}

void LitMagasin(IMsgStore* pMagasin)
{
    LitProprietes(pMagasin);
    ULONG n = 0;
    LPSPropValue pRacine = nullptr;
    SizedSPropTagArray(1, Tags) = {1, {PR_IPM_SUBTREE_ENTRYID}};
    if (FAILED(pMagasin->GetProps(reinterpret_cast<LPSPropTagArray>(&Tags), 0, &n, &pRacine)) ||
        n != 1 || pRacine[0].ulPropTag != PR_IPM_SUBTREE_ENTRYID)
    {
        MAPIFreeBuffer(pRacine);
        return;
    }
    CTenu<IMAPIFolder> pDossier;
    if (bOuvre(pMagasin, pRacine[0], IID_IMAPIFolder, pDossier))
    {
        CTenu<IMAPITable> pHierarchie;
        if (SUCCEEDED(
                pDossier.p->GetHierarchyTable(MAPI_UNICODE | CONVENIENT_DEPTH, &pHierarchie.p)))
            PourChaqueLigne(pHierarchie.p, PR_ENTRYID, [&](const SPropValue& v) {
                CTenu<IMAPIFolder> pSous;
                if (!bOuvre(pMagasin, v, IID_IMAPIFolder, pSous))
                    return;
                LitProprietes(pSous.p);
                CTenu<IMAPITable> pContenu;
                if (SUCCEEDED(pSous.p->GetContentsTable(MAPI_UNICODE, &pContenu.p)))
                    PourChaqueLigne(pContenu.p, PR_ENTRYID, [&](const SPropValue& m) {
                        CTenu<IMessage> pMessage;
                        if (bOuvre(pMagasin, m, IID_IMessage, pMessage))
                            LitMessage(pMessage.p);
                    });
            });
    }
    MAPIFreeBuffer(pRacine);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille > (1u << 17))
        return 0;
    // The input is the device's only store: nothing of the last input's file is left.
    const std::string sDossier = PlatformRacineDevice() + "/.mapi";
    std::error_code ec;
    std::filesystem::remove_all(sDossier, ec);
    EcritFichierNatif(sDossier, "1.store", pDonnees, nTaille);

    Verifie(MAPIInitialize(nullptr) == S_OK);
    CTenu<IMAPISession> pSession;
    if (SUCCEEDED(MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_UNICODE, &pSession.p)))
    {
        CTenu<IMAPITable> pMagasins;
        if (SUCCEEDED(pSession.p->GetMsgStoresTable(MAPI_UNICODE, &pMagasins.p)))
            PourChaqueLigne(pMagasins.p, PR_ENTRYID, [&](const SPropValue& v) {
                CTenu<IMsgStore> pMagasin;
                if (SUCCEEDED(pSession.p->OpenMsgStore(0, v.Value.bin.cb,
                                                       reinterpret_cast<LPENTRYID>(v.Value.bin.lpb),
                                                       nullptr, MAPI_BEST_ACCESS, &pMagasin.p)))
                    LitMagasin(pMagasin.p);
            });
    }
    if (pSession.p != nullptr)
    {
        pSession.p->Release();
        pSession.p = nullptr;
    }
    MAPIUninitialize();
    return 0;
}
