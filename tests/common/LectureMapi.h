// Property values and table rows of the messaging library read into plain values, and values
// built for it, for the tests that look into the stores themselves.
#pragma once

#include <common/Messagerie.h>

#include <platform/Mapi.h>
#include <platform/Text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Octets = std::vector<BYTE>;

// Sets only the tag and the long; every other field of the value stays zeroed.
inline SPropValue Long(ULONG nTag, LONG n)
{
    SPropValue v{};
    v.ulPropTag = nTag;
    v.Value.l = n;
    return v;
}

inline SPropValue Texte(ULONG nTag, const char16_t* psz)
{
    SPropValue v{};
    v.ulPropTag = nTag;
    // Points at psz without copying it, so psz must outlive the value.
    v.Value.lpszW = const_cast<LPWSTR>(psz);
    return v;
}

inline SPropValue Binaire(ULONG nTag, const Octets& o)
{
    SPropValue v{};
    v.ulPropTag = nTag;
    v.Value.bin.cb = static_cast<ULONG>(o.size());
    // Points into o's buffer, so o must outlive the value and must not be resized while it is in
    // use.
    v.Value.bin.lpb = const_cast<LPBYTE>(o.data());
    return v;
}

inline Octets OctetsDe(const SPropValue& v)
{
    // A PT_ERROR value, or any other non-binary tag, gives no bytes rather than reading the union
    // as a blob.
    if (PROP_TYPE(v.ulPropTag) != PT_BINARY)
        return {};
    return Octets(v.Value.bin.lpb, v.Value.bin.lpb + v.Value.bin.cb);
}

// One property of an object; a PT_ERROR value when it has none.
struct stValeur
{
    // Stays 0 when the read itself fails, which tells that apart from a PT_ERROR answer.
    ULONG nTag = 0;
    LONG n = 0;
    std::u16string s;
    Octets o;
};

inline stValeur Lit(IMAPIProp* pObjet, ULONG nTag)
{
    // A one-tag array on the stack, cast to the library's pointer type for GetProps.
    SizedSPropTagArray(1, Tags) = {1, {nTag}};
    ULONG n = 0;
    // Freed when Lit returns, so strings and bytes are copied into Valeur before that.
    CBlocMapi<SPropValue> pValeurs;
    stValeur Valeur;
    // A missing property comes back as a warning, not a failure, so it passes this test and falls
    // to the default branch below with its PT_ERROR tag.
    if (FAILED(pObjet->GetProps(reinterpret_cast<LPSPropTagArray>(&Tags), MAPI_UNICODE, &n,
                                &pValeurs)) ||
        n != 1)
        return Valeur;
    Valeur.nTag = pValeurs[0].ulPropTag;
    switch (PROP_TYPE(Valeur.nTag))
    {
    case PT_UNICODE:
        Valeur.s = pValeurs[0].Value.lpszW;
        break;
    case PT_BINARY:
        Valeur.o = OctetsDe(pValeurs[0]);
        break;
    case PT_BOOLEAN:
        // A boolean lands in n as 0 or 1.
        Valeur.n = pValeurs[0].Value.b;
        break;
    default:
        Valeur.n = pValeurs[0].Value.l;
        break;
    }
    return Valeur;
}

// Every row of a table, with its columns as values.
inline std::vector<std::vector<stValeur>> Lignes(IMAPITable* pTable, std::vector<ULONG> tabColonnes)
{
    // Sized by CbNewSPropTagArray for the count field plus one tag per column; the vector only
    // provides the storage.
    std::vector<BYTE> Tags(CbNewSPropTagArray(tabColonnes.size()));
    auto* pTags = reinterpret_cast<SPropTagArray*>(Tags.data());
    pTags->cValues = static_cast<ULONG>(tabColonnes.size());
    std::copy(tabColonnes.begin(), tabColonnes.end(), pTags->aulPropTag);
    // EXPECT rather than ASSERT, so a failed call is recorded and the rows are still read.
    EXPECT_EQ(pTable->SetColumns(pTags, 0), S_OK);
    std::vector<std::vector<stValeur>> tab;
    for (;;)
    {
        CLignesMapi pLignes;
        // Reads three rows per call until a batch comes back empty or null; each batch is freed at
        // the end of its iteration, after its values have been copied.
        EXPECT_EQ(pTable->QueryRows(3, 0, &pLignes), S_OK);
        if (pLignes.get() == nullptr || pLignes->cRows == 0)
            break;
        for (ULONG i = 0; i < pLignes->cRows; ++i)
        {
            std::vector<stValeur> Ligne;
            // Columns come in the order set above; a column the row lacks arrives as a PT_ERROR
            // value.
            for (ULONG k = 0; k < pLignes->aRow[i].cValues; ++k)
            {
                const SPropValue& v = pLignes->aRow[i].lpProps[k];
                stValeur Valeur;
                Valeur.nTag = v.ulPropTag;
                if (PROP_TYPE(v.ulPropTag) == PT_UNICODE)
                    Valeur.s = v.Value.lpszW;
                else if (PROP_TYPE(v.ulPropTag) == PT_BINARY)
                    Valeur.o = OctetsDe(v);
                else if (PROP_TYPE(v.ulPropTag) == PT_BOOLEAN)
                    Valeur.n = v.Value.b;
                else
                    Valeur.n = v.Value.l;
                Ligne.push_back(Valeur);
            }
            tab.push_back(Ligne);
        }
    }
    return tab;
}

// What the default store's standard folders hold, each message as "folder: class: subject", the
// folders in the store's order: a walk of failures checks with it that a failed call left no
// half-written item behind. A message without class or subject shows "?" there.
inline std::vector<std::string> ContenuMagasin()
{
    std::vector<std::string> tab;
    CMapi<IMAPISession> pSession;
    CMapi<IMsgStore> pMagasin;
    CMapi<IMAPIFolder> pRacine;
    CMapi<IMAPITable> pDossiers;
    ULONG nType = 0;
    // The store is opened only after logon succeeds, because the check short-circuits.
    if (MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_UNICODE, &pSession) != S_OK ||
        pSession->OpenMsgStore(0, 0, nullptr, nullptr, MAPI_BEST_ACCESS, &pMagasin) != S_OK)
    {
        ADD_FAILURE() << "default store not opened";
        return tab;
    }
    // If the store has no subtree id, Racine is empty and OpenEntry gets a zero-length id.
    Octets Racine = Lit(pMagasin.get(), PR_IPM_SUBTREE_ENTRYID).o;
    if (pMagasin->OpenEntry(static_cast<ULONG>(Racine.size()),
                            reinterpret_cast<LPENTRYID>(Racine.data()), &IID_IMAPIFolder,
                            MAPI_BEST_ACCESS, &nType, pRacine.pp()) != S_OK ||
        pRacine->GetHierarchyTable(0, &pDossiers) != S_OK)
    {
        ADD_FAILURE() << "folders not read";
        pSession->Logoff(0, 0, 0);
        return tab;
    }
    // Shadows the builder Texte inside this function.
    const auto Texte = [](const stValeur& v) {
        return PROP_TYPE(v.nTag) == PT_UNICODE ? PlatformVersUtf8(v.s) : std::string("?");
    };
    for (const auto& Dossier : Lignes(pDossiers.get(), {PR_DISPLAY_NAME_W, PR_ENTRYID}))
    {
        CMapi<IMAPIFolder> pDossier;
        CMapi<IMAPITable> pMessages;
        // Index 1 is PR_ENTRYID, from the column order passed to Lignes.
        Octets Id = Dossier[1].o;
        if (pMagasin->OpenEntry(static_cast<ULONG>(Id.size()),
                                reinterpret_cast<LPENTRYID>(Id.data()), &IID_IMAPIFolder,
                                MAPI_BEST_ACCESS, &nType, pDossier.pp()) != S_OK ||
            pDossier->GetContentsTable(0, &pMessages) != S_OK)
        {
            ADD_FAILURE() << "folder not read: " << Texte(Dossier[0]);
            // A folder that cannot be read is reported and skipped; the other folders are still
            // listed.
            continue;
        }
        for (const auto& Message : Lignes(pMessages.get(), {PR_MESSAGE_CLASS_W, PR_SUBJECT_W}))
            tab.push_back(Texte(Dossier[0]) + ": " + Texte(Message[0]) + ": " + Texte(Message[1]));
    }
    // The objects taken from the store are released before Logoff; the session's holder releases
    // the session itself afterwards.
    pDossiers.Libere();
    pRacine.Libere();
    pMagasin.Libere();
    pSession->Logoff(0, 0, 0);
    return tab;
}
