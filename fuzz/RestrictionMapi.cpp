// Fuzz target of the messaging tables' evaluator: any bytes make property values (set on a
// message and given as its recipients) and a restriction tree of any kind, depth and fuzzy level,
// applied to the message's recipients table and to an Inbox of a few messages. Each call either
// works or fails cleanly; a restricted table never holds more rows than the whole one, and every
// block handed out is given back.
#include "Verifie.h"
#include "platform/Mapi.h"
#include "platform/Testing.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace
{
// Reads the input a little at a time; past its end everything is 0.
class CLecteur
{
public:
    // Reads bytes in order from the fuzzer's input, which it does not own.
    CLecteur(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    uint8_t nOctet()
    {
        if (m_n == 0)
            return 0;
        --m_n;
        return *m_p++;
    }
    // Little-endian: the bytes 01 02 03 04 give 0x04030201. Past the end the missing bytes count
    // as 0.
    uint32_t nMot()
    {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= static_cast<uint32_t>(nOctet()) << (8 * i);
        return n;
    }
    // Restriction uses this to stop building nodes once the input is spent.
    bool bFin() const { return m_n == 0; }

private:
    const uint8_t* m_p;
    size_t m_n;
};

// The identifier 0x6100 appears with two types, multivalued and single text, so a restriction can
// name one type of a property that was set with the other.
constexpr ULONG gtabTags[] = {
    PR_SUBJECT_W,
    PR_EMAIL_ADDRESS_W,
    PR_DISPLAY_NAME_W,
    PR_RECIPIENT_TYPE,
    PR_MESSAGE_FLAGS,
    PROP_TAG(PT_MV_UNICODE, 0x6100),
    PROP_TAG(PT_BINARY, 0x6101),
    PROP_TAG(PT_SYSTIME, 0x6102),
    PROP_TAG(PT_BOOLEAN, 0x6103),
    PROP_TAG(PT_MV_BINARY, 0x6104),
    PROP_TAG(PT_UNICODE, 0x6100),
    PR_ENTRYID,
};

// What the values and restrictions of one input point to, kept until the input is done.
struct stArene
{
    // Deques keep every earlier element in place when another is pushed, so the pointers handed
    // out into them stay valid while the input lasts.
    std::deque<std::u16string> tabTextes;
    std::deque<std::vector<BYTE>> tabOctets;
    std::deque<std::vector<LPWSTR>> tabListesTextes;
    std::deque<std::vector<SBinary>> tabListesBinaires;
    std::deque<SPropValue> tabValeurs;
    std::deque<std::vector<SRestriction>> tabNoeuds;
};

// A byte below 0xF0 picks a table tag by modulo: 13 gives index 1, PR_EMAIL_ADDRESS_W. From 0xF0
// up, the next four bytes are taken as any tag at all.
ULONG nTag(CLecteur& L)
{
    const uint8_t n = L.nOctet();
    return n < 0xF0 ? gtabTags[n % std::size(gtabTags)] : L.nMot();
}

// Up to 11 characters long. The returned pointer is the stored string's buffer, which ends with a
// null character.
LPWSTR pszTexte(CLecteur& L, stArene& A)
{
    std::u16string s;
    for (uint8_t n = L.nOctet() % 12; n > 0; --n)
    {
        const uint8_t c = L.nOctet();
        // A few accented and upper-case letters among plain ones.
        s += c < 0xC0 ? static_cast<char16_t>(u'a' + c % 6) : static_cast<char16_t>(0xC0 + c % 32);
    }
    A.tabTextes.push_back(s);
    return A.tabTextes.back().data();
}

// Up to 7 bytes, each 0 to 3, so that equal and prefix values turn up often.
SBinary Binaire(CLecteur& L, stArene& A)
{
    std::vector<BYTE> o(L.nOctet() % 8);
    for (BYTE& b : o)
        b = L.nOctet() % 4;
    A.tabOctets.push_back(std::move(o));
    return {static_cast<ULONG>(A.tabOctets.back().size()), A.tabOctets.back().data()};
}

// A value of a tag's type, or of another type now and then; a null text sometimes.
void Valeur(CLecteur& L, stArene& A, ULONG nTagValeur, SPropValue& v)
{
    // A variant byte of 15 modulo 16 (31, for instance) keeps the identifier but takes the type of
    // a random table tag, so the value may not match its tag. A variant of 14 gives a null text,
    // but only when the type is PT_UNICODE.
    v = SPropValue{};
    v.ulPropTag = nTagValeur;
    const uint8_t nVariante = L.nOctet();
    if (nVariante % 16 == 15)
        v.ulPropTag =
            PROP_TAG(gtabTags[L.nOctet() % std::size(gtabTags)] & 0xFFFF, PROP_ID(nTagValeur));
    switch (PROP_TYPE(v.ulPropTag))
    {
    case PT_UNICODE:
        v.Value.lpszW = nVariante % 16 == 14 ? nullptr : pszTexte(L, A);
        break;
    case PT_BINARY:
        v.Value.bin = Binaire(L, A);
        break;
    case PT_MV_UNICODE:
    {
        std::vector<LPWSTR> tab(L.nOctet() % 4);
        for (LPWSTR& psz : tab)
            psz = pszTexte(L, A);
        A.tabListesTextes.push_back(std::move(tab));
        v.Value.MVszW = {static_cast<ULONG>(A.tabListesTextes.back().size()),
                         A.tabListesTextes.back().data()};
        break;
    }
    case PT_MV_BINARY:
    {
        std::vector<SBinary> tab(L.nOctet() % 4);
        for (SBinary& b : tab)
            b = Binaire(L, A);
        A.tabListesBinaires.push_back(std::move(tab));
        v.Value.MVbin = {static_cast<ULONG>(A.tabListesBinaires.back().size()),
                         A.tabListesBinaires.back().data()};
        break;
    }
    case PT_SYSTIME:
        v.Value.ft.dwLowDateTime = L.nOctet() % 4;
        v.Value.ft.dwHighDateTime = L.nOctet() % 2;
        break;
    // Every other type, booleans and raw tags included, gets 0 to 3 in the long member.
    default:
        v.Value.l = static_cast<LONG>(L.nOctet() % 4);
        break;
    }
}

// One time in 32 (a byte of 31 modulo 32), there is no value at all. Otherwise the value lives in
// the arena, so the pointer returned stays valid.
SPropValue* pValeur(CLecteur& L, stArene& A, ULONG nTagValeur)
{
    if (L.nOctet() % 32 == 31)
        return nullptr;
    A.tabValeurs.emplace_back();
    Valeur(L, A, nTagValeur, A.tabValeurs.back());
    return &A.tabValeurs.back();
}

void Restriction(CLecteur& L, stArene& A, SRestriction& r, int nProfondeur)
{
    r = SRestriction{};
    // Once the input is spent, every node becomes a content leaf, so the recursion ends even
    // before the depth limit.
    const uint8_t nGenre = L.bFin() ? 2 : L.nOctet();
    switch (nGenre % 8)
    {
    case 0:
    case 1:
    {
        // And, or: a few restrictions below, or none; deep nesting now and then.
        const size_t n = nProfondeur > 40 ? 0 : L.nOctet() % 4;
        A.tabNoeuds.emplace_back(n);
        std::vector<SRestriction>& tab = A.tabNoeuds.back();
        for (SRestriction& s : tab)
            Restriction(L, A, s, nProfondeur + 1);
        r.rt = nGenre % 8 == 0 ? RES_AND : RES_OR;
        r.res.resAnd = {static_cast<ULONG>(n), n > 0 ? tab.data() : nullptr};
        break;
    }
    case 2:
    case 3:
    {
        r.rt = RES_CONTENT;
        const ULONG nTagRes = nTag(L);
        // The low level is 0 to 2, with case, non-spacing and loose flags ORed in. A byte from
        // 0xF0 up replaces it all with a raw word.
        ULONG nFlou = L.nOctet() % 3;
        const uint8_t nNiveaux = L.nOctet();
        nFlou |= (nNiveaux & 1 ? FL_IGNORECASE : 0) | (nNiveaux & 2 ? FL_IGNORENONSPACE : 0) |
                 (nNiveaux & 4 ? FL_LOOSE : 0);
        if (nNiveaux >= 0xF0)
            nFlou = L.nMot();
        r.res.resContent = {
            nFlou, nTagRes,
            pValeur(L, A, PROP_TAG(PROP_TYPE(nTagRes) & ~MV_FLAG, PROP_ID(nTagRes)))};
        break;
    }
    case 4:
    case 5:
    {
        r.rt = RES_PROPERTY;
        const ULONG nTagRes = nTag(L);
        // The relation is any of 0 to 7.
        r.res.resProperty = {static_cast<ULONG>(L.nOctet() % 8), nTagRes, pValeur(L, A, nTagRes)};
        break;
    }
    case 6:
    {
        r.rt = RES_SUBRESTRICTION;
        A.tabNoeuds.emplace_back(1);
        // Past depth 40 the child stays value-initialised.
        if (nProfondeur <= 40)
            Restriction(L, A, A.tabNoeuds.back()[0], nProfondeur + 1);
        // The subobject is the recipients table, except one time in eight, when it is any word.
        r.res.resSub = {L.nOctet() % 8 == 7 ? L.nMot() : PR_MESSAGE_RECIPIENTS,
                        A.tabNoeuds.back().data()};
        break;
    }
    default:
        // Any word as the kind, with the restriction's data left zeroed.
        r.rt = L.nMot();
        break;
    }
}

// Applies the restriction and reads every row; a failure of Restrict leaves the table as it was.
void Applique(IMAPITable* pTable, SRestriction* pRestriction)
{
    ULONG nTout = 0;
    Verifie(pTable->GetRowCount(0, &nTout) == S_OK);
    // PT_UNSPECIFIED asks for 0x6100 in whichever type each row holds it.
    SizedSPropTagArray(4, Colonnes) = {
        4, {PR_SUBJECT_W, PR_EMAIL_ADDRESS_W, PROP_TAG(PT_UNSPECIFIED, 0x6100), PR_ENTRYID}};
    Verifie(pTable->SetColumns(reinterpret_cast<LPSPropTagArray>(&Colonnes), 0) == S_OK);
    if (pTable->Restrict(pRestriction, 0) < 0)
        return;
    ULONG nGardees = 0;
    Verifie(pTable->GetRowCount(0, &nGardees) == S_OK && nGardees <= nTout);
    LPSRowSet pLignes = nullptr;
    // Every row kept must come back in this one call.
    Verifie(pTable->QueryRows(100, 0, &pLignes) == S_OK && pLignes->cRows == nGardees);
    FreeProws(pLignes);
}

struct stEssai
{
    IMAPISession* pSession = nullptr;
    IMAPIFolder* pInbox = nullptr;
    IMessage* pMessage = nullptr;
};

// The session, an Inbox of a few messages and one message never saved, kept for the process.
const stEssai& Essai()
{
    static const stEssai Essai = [] {
        stEssai e;
        IMsgStore* pMagasin = nullptr;
        ULONG cb = 0;
        LPENTRYID pEntree = nullptr;
        if (MAPIInitialize(nullptr) != S_OK ||
            MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE, &e.pSession) != S_OK ||
            e.pSession->OpenMsgStore(0, 0, nullptr, nullptr, MAPI_BEST_ACCESS, &pMagasin) != S_OK ||
            pMagasin->GetReceiveFolder(nullptr, MAPI_UNICODE, &cb, &pEntree, nullptr) != S_OK ||
            pMagasin->OpenEntry(cb, pEntree, &IID_IMAPIFolder, MAPI_BEST_ACCESS, nullptr,
                                reinterpret_cast<IUnknown**>(&e.pInbox)) != S_OK)
            std::abort();
        MAPIFreeBuffer(pEntree);
        pMagasin->Release();
        IMAPITable* pTable = nullptr;
        ULONG n = 0;
        if (e.pInbox->GetContentsTable(0, &pTable) != S_OK || pTable->GetRowCount(0, &n) != S_OK)
            std::abort();
        pTable->Release();
        const char16_t* tabSujets[] = {u"Réunion", u"note", u"ÉTÉ", u"abc"};
        for (size_t i = 0; n == 0 && i < std::size(tabSujets); ++i)
        {
            IMessage* pMessage = nullptr;
            SPropValue tab[2] = {};
            tab[0].ulPropTag = PR_SUBJECT_W;
            tab[0].Value.lpszW = const_cast<LPWSTR>(tabSujets[i]);
            tab[1].ulPropTag = PR_MESSAGE_FLAGS;
            tab[1].Value.l = static_cast<LONG>(i % 2);
            SPropValue Destinataire[1] = {};
            Destinataire[0].ulPropTag = PR_EMAIL_ADDRESS_W;
            Destinataire[0].Value.lpszW = const_cast<LPWSTR>(tabSujets[3 - i]);
            ADRLIST Liste{1, {{0, 1, Destinataire}}};
            if (e.pInbox->CreateMessage(nullptr, 0, &pMessage) != S_OK ||
                pMessage->SetProps(2, tab, nullptr) != S_OK ||
                pMessage->ModifyRecipients(MODRECIP_ADD, &Liste) != S_OK ||
                pMessage->SaveChanges(0) != S_OK)
                std::abort();
            pMessage->Release();
        }
        if (e.pInbox->CreateMessage(nullptr, 0, &e.pMessage) != S_OK)
            std::abort();
        return e;
    }();
    return Essai;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    const stEssai& e = Essai();
    const unsigned long nBlocs = PlatformMapiBlocsVivants();
    const unsigned long nObjets = PlatformMapiObjetsVivants();
    CLecteur L(pDonnees, nTaille);
    stArene A;

    // Values set on the message, then given as its recipients.
    std::vector<SPropValue> tabValeurs(L.nOctet() % 6);
    for (SPropValue& v : tabValeurs)
        Valeur(L, A, nTag(L), v);
    LPSPropProblemArray pProblemes = nullptr;
    // A non-negative result includes success with warnings. There can be at most one problem per
    // value.
    if (e.pMessage->SetProps(static_cast<ULONG>(tabValeurs.size()), tabValeurs.data(),
                             &pProblemes) >= 0)
    {
        Verifie(pProblemes == nullptr || pProblemes->cProblem <= tabValeurs.size());
        MAPIFreeBuffer(pProblemes);
        ULONG n = 0;
        LPSPropValue pLues = nullptr;
        // A null tag array asks for every property the message holds.
        Verifie(e.pMessage->GetProps(nullptr, MAPI_UNICODE, &n, &pLues) >= 0);
        MAPIFreeBuffer(pLues);
    }
    // The same values become the message's only recipient. The result is ignored, since refusal is
    // allowed.
    ADRLIST Liste{1, {{0, static_cast<ULONG>(tabValeurs.size()), tabValeurs.data()}}};
    e.pMessage->ModifyRecipients(0, &Liste);

    SRestriction Racine;
    // The restriction is built from whatever input the values left.
    Restriction(L, A, Racine, 0);
    // The recipients table is tried first, then the Inbox contents. Both must open.
    for (bool bContenu : {false, true})
    {
        IMAPITable* pTable = nullptr;
        const HRESULT hr = bContenu ? e.pInbox->GetContentsTable(MAPI_UNICODE, &pTable)
                                    : e.pMessage->GetRecipientTable(0, &pTable);
        Verifie(hr == S_OK);
        Applique(pTable, &Racine);
        pTable->Release();
    }
    Verifie(PlatformMapiBlocsVivants() == nBlocs && PlatformMapiObjetsVivants() == nObjets);
    return 0;
}
