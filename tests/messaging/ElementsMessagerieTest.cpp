// Contacts, distribution lists, appointments and tasks through the service object's slots with
// records the host lays out, checked in the store itself through a session of the test's own.
#include "EssaiMessagerie.h"

#include <common/LectureMapi.h>
#include <common/Pannes.h>

#include <host/EnregistrementsMessagerie.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using hote::CEnregistrementHote;

// These are the service object's slot numbers for each kind of item. The next-item slots of
// appointments and tasks are reached below as RDV_PREMIER + 2 and TACHE_PREMIERE + 2.
enum eSlotElement : int
{
    CONTACT_PREMIER = 18,
    CONTACT_DERNIER = 19,
    CONTACT_SUIVANT = 20,
    CONTACT_PRECEDENT = 21,
    CONTACT_CHERCHE = 23,
    CONTACT_SUPPRIME = 24,
    CONTACT_AJOUTE = 25,
    CONTACT_MODIFIE = 26,
    LISTE_PREMIERE = 27,
    LISTE_SUIVANTE = 29,
    LISTE_AJOUTE = 31,
    LISTE_MODIFIE = 32,
    LISTE_SUPPRIME = 33,
    RDV_PREMIER = 34,
    RDV_SUPPRIME = 38,
    RDV_AJOUTE = 39,
    RDV_MODIFIE = 40,
    TACHE_PREMIERE = 41,
    TACHE_SUPPRIME = 45,
    TACHE_AJOUTE = 46,
    TACHE_MODIFIE = 47,
    CONTACT_PAR_ID = 66,
    LISTE_PAR_ID = 67,
    RDV_PAR_ID = 68,
    TACHE_PAR_ID = 69,
};

// The surname tag, built from its property id with the Unicode string type, which is the form
// GetProps is asked for.
constexpr ULONG PR_SURNAME_W = PROP_TAG(PT_UNICODE, 0x3A11);
// The named-property sets that nNomme looks tags up in.
constexpr GUID ADRESSE = PSETID_Address;
constexpr GUID COMMUN = PSETID_Common;
constexpr GUID TACHE = PSETID_Task;

// Reads the text two hex digits at a time: u"0A1F" gives {0x0A, 0x1F}. An odd last digit is
// dropped. Each pair is narrowed to char before std::stoi parses it in base 16.
std::vector<uint8_t> Octets(const std::u16string& sTexte)
{
    std::vector<uint8_t> tab;
    for (size_t i = 0; i + 1 < sTexte.size(); i += 2)
        tab.push_back(static_cast<uint8_t>(
            std::stoi(std::string(sTexte.begin() + i, sTexte.begin() + i + 2), nullptr, 16)));
    return tab;
}

// The default store as the test sees it through its own logon: items by identifier text, their
// properties, and items made directly.
class CMagasinEssai
{
public:
    // Logs on and opens the store. Failures are only recorded, so the members can stay empty and
    // later calls on them fail the test.
    CMagasinEssai()
    {
        EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_UNICODE | MAPI_EXTENDED, &m_pSession),
                  S_OK);
        EXPECT_EQ(m_pSession->OpenMsgStore(0, 0, nullptr, nullptr, MAPI_BEST_ACCESS, &m_pMagasin),
                  S_OK);
    }
    ~CMagasinEssai()
    {
        // The store is released before the session logs off.
        m_pMagasin.Libere();
        if (m_pSession)
            m_pSession->Logoff(0, 0, 0);
    }

    // Tag of a named property by number (or by name with nId 0), with its type.
    ULONG nNomme(const GUID& Ensemble, LONG nId, ULONG nType, const char16_t* pszNom = nullptr)
    {
        // Copied because MAPINAMEID points at a GUID it does not take as const.
        GUID g = Ensemble;
        // MNID_ID goes with a number and MNID_STRING with a name; the union member set next
        // matches that kind.
        MAPINAMEID Nom{&g, nId != 0 ? ULONG{MNID_ID} : ULONG{MNID_STRING}, {}};
        if (nId != 0)
            Nom.Kind.lID = nId;
        else
            Nom.Kind.lpwstrName = const_cast<LPWSTR>(pszNom);
        MAPINAMEID* pNom = &Nom;
        CBlocMapi<SPropTagArray> pTags;
        EXPECT_EQ(m_pMagasin->GetIDsFromNames(1, &pNom, 0, &pTags), S_OK);
        // Keeps the top 16 bits, which hold the property id the store gave, and puts nType in the
        // low 16 bits. An id of 0x8123 asked for with PT_UNICODE gives 0x8123001F.
        return (pTags->aulPropTag[0] & 0xFFFF0000u) | nType;
    }

    // On failure the failed check is recorded and Message stays empty, which Valeur tests for.
    void Ouvre(const std::vector<uint8_t>& tabId, CMapi<IMessage>& Message)
    {
        ULONG nType = 0;
        EXPECT_EQ(
            m_pMagasin->OpenEntry(static_cast<ULONG>(tabId.size()),
                                  reinterpret_cast<ENTRYID*>(const_cast<uint8_t*>(tabId.data())),
                                  &IID_IMessage, MAPI_BEST_ACCESS, &nType, Message.pp()),
            S_OK);
    }
    // One property of the item; PT_ERROR when it is missing.
    struct stValeur
    {
        ULONG nType = PT_ERROR;
        int32_t n = 0;
        FILETIME ft{};
        std::u16string s;
        std::vector<std::u16string> tabTextes;
        std::vector<std::vector<uint8_t>> tabOctets;
    };
    // Opens the item from its identifier text and asks for one tag. If the item cannot be opened,
    // the default value typed PT_ERROR is returned. A tag the item lacks also comes back typed
    // PT_ERROR, so callers test nType.
    stValeur Valeur(const std::u16string& sId, ULONG nTag)
    {
        CMapi<IMessage> Message;
        Ouvre(Octets(sId), Message);
        stValeur v;
        if (!Message)
            return v;
        SizedSPropTagArray(1, Tags) = {1, {nTag}};
        ULONG n = 0;
        CBlocMapi<SPropValue> pValeurs;
        Message->GetProps(reinterpret_cast<SPropTagArray*>(&Tags), MAPI_UNICODE, &n, &pValeurs);
        const SPropValue& p = pValeurs[0];
        v.nType = PROP_TYPE(p.ulPropTag);
        switch (v.nType)
        {
        case PT_LONG:
        case PT_BOOLEAN:
            // Booleans land in n as 0 or 1, so one field serves both types.
            v.n = v.nType == PT_LONG ? p.Value.l : p.Value.b;
            break;
        case PT_SYSTIME:
            v.ft = p.Value.ft;
            break;
        case PT_UNICODE:
            v.s = p.Value.lpszW;
            break;
        case PT_BINARY:
            // A single binary becomes the only element of tabOctets, so readers index it the same
            // way as a multi-valued one.
            v.tabOctets.emplace_back(p.Value.bin.lpb, p.Value.bin.lpb + p.Value.bin.cb);
            break;
        case PT_MV_UNICODE:
            for (ULONG i = 0; i < p.Value.MVszW.cValues; ++i)
                v.tabTextes.emplace_back(p.Value.MVszW.lppszW[i]);
            break;
        case PT_MV_BINARY:
            for (ULONG i = 0; i < p.Value.MVbin.cValues; ++i)
                v.tabOctets.emplace_back(p.Value.MVbin.lpbin[i].lpb,
                                         p.Value.MVbin.lpbin[i].lpb + p.Value.MVbin.lpbin[i].cb);
            break;
        default:
            break;
        }
        return v;
    }
    // An item of the contact folder made directly: its entry identifier.
    std::vector<uint8_t> Cree(std::vector<SPropValue> tabValeurs)
    {
        CMapi<IMAPIFolder> Dossier;
        DossierContacts(Dossier);
        CMapi<IMessage> Message;
        EXPECT_EQ(Dossier->CreateMessage(nullptr, 0, &Message), S_OK);
        EXPECT_EQ(
            Message->SetProps(static_cast<ULONG>(tabValeurs.size()), tabValeurs.data(), nullptr),
            S_OK);
        EXPECT_EQ(Message->SaveChanges(0), S_OK);
        // The message is saved before its PR_ENTRYID is read, so the identifier returned is that
        // of the stored item.
        return Identifiant(Message.get());
    }
    void Ecrit(const std::vector<uint8_t>& tabId, std::vector<SPropValue> tabValeurs)
    {
        CMapi<IMessage> Message;
        Ouvre(tabId, Message);
        EXPECT_EQ(
            Message->SetProps(static_cast<ULONG>(tabValeurs.size()), tabValeurs.data(), nullptr),
            S_OK);
        EXPECT_EQ(Message->SaveChanges(0), S_OK);
    }
    static std::vector<uint8_t> Identifiant(IMAPIProp* p)
    {
        SizedSPropTagArray(1, Tags) = {1, {PR_ENTRYID}};
        ULONG n = 0;
        CBlocMapi<SPropValue> pValeurs;
        EXPECT_EQ(p->GetProps(reinterpret_cast<SPropTagArray*>(&Tags), 0, &n, &pValeurs), S_OK);
        // Copies the bytes of the first value's binary before pValeurs goes out of scope.
        return {pValeurs[0].Value.bin.lpb, pValeurs[0].Value.bin.lpb + pValeurs[0].Value.bin.cb};
    }

    // Items of the contact folder.
    ULONG nContacts()
    {
        // Row count of the contacts folder's contents table. The add test compares it before and
        // after each call.
        CMapi<IMAPIFolder> Dossier;
        DossierContacts(Dossier);
        CMapi<IMAPITable> Table;
        ULONG n = 0;
        EXPECT_EQ(Dossier->GetContentsTable(0, &Table), S_OK);
        EXPECT_EQ(Table->GetRowCount(0, &n), S_OK);
        return n;
    }

private:
    // Reaches the contacts folder through the receive folder's PR_IPM_CONTACT_ENTRYID. A failing
    // ASSERT here returns from this helper only and leaves Dossier empty for the caller.
    void DossierContacts(CMapi<IMAPIFolder>& Dossier)
    {
        ULONG cb = 0;
        CBlocMapi<ENTRYID> pReception;
        ASSERT_EQ(m_pMagasin->GetReceiveFolder(nullptr, 0, &cb, &pReception, nullptr), S_OK);
        ULONG nType = 0;
        CMapi<IMAPIFolder> Reception;
        ASSERT_EQ(m_pMagasin->OpenEntry(cb, pReception.get(), nullptr, MAPI_BEST_ACCESS, &nType,
                                        Reception.pp()),
                  S_OK);
        SizedSPropTagArray(1, Tags) = {1, {PR_IPM_CONTACT_ENTRYID}};
        ULONG n = 0;
        CBlocMapi<SPropValue> pValeurs;
        ASSERT_EQ(Reception->GetProps(reinterpret_cast<SPropTagArray*>(&Tags), 0, &n, &pValeurs),
                  S_OK);
        ASSERT_EQ(m_pMagasin->OpenEntry(pValeurs[0].Value.bin.cb,
                                        reinterpret_cast<ENTRYID*>(pValeurs[0].Value.bin.lpb),
                                        nullptr, MAPI_BEST_ACCESS, &nType, Dossier.pp()),
                  S_OK);
    }

    CMapi<IMAPISession> m_pSession;
    CMapi<IMsgStore> m_pMagasin;
};

// The text is not copied, so psz must stay valid until SetProps has read the value.
SPropValue Texte(ULONG nTag, const char16_t* psz)
{
    SPropValue v{};
    v.ulPropTag = nTag;
    v.Value.lpszW = const_cast<LPWSTR>(psz);
    return v;
}

// Same fixture as the folder tests: one held service and one open session id, used by every
// helper.
class CElementsTest : public CEssaiMessagerie
{
protected:
    void SetUp() override
    {
        CEssaiMessagerie::SetUp();
        if (HasFatalFailure())
            return;
        m_pService = pServiceTenu();
        m_nId = nOuvre(m_pService, u"", m_pErreurAppelant);
        ASSERT_NE(m_nId, 0);
    }
    void TearDown() override
    {
        if (m_pService != nullptr)
            Relache(m_pService);
        CEssaiMessagerie::TearDown();
    }

    int32_t nAppel(int nNumero, CEnregistrementHote& Record) const
    {
        // The record's pointer follows the session id. The overload without a record passes the id
        // alone.
        return nSlot<int32_t>(m_pService, nNumero, m_nId, Record.pGet());
    }
    int32_t nAppel(int nNumero) const { return nSlot<int32_t>(m_pService, nNumero, m_nId); }
    int32_t nParIdentifiant(int nNumero, const std::u16string& sId,
                            CEnregistrementHote& Record) const
    {
        return nSlot<int32_t>(m_pService, nNumero, m_nId, sId.c_str(), Record.pGet());
    }
    // Id of the last error the service recorded, compared with the id each refusal must give.
    uint32_t nErreur() const { return ErreurService(m_pService).nId; }

    // A contact added with those fields: its identifier text.
    std::u16string sAjouteContact(const char16_t* pszNom, const char16_t* pszPrenom,
                                  std::vector<std::u16string> tabAdresses = {})
    {
        // Adds a contact with the given surname, given name and address list. The add writes the
        // new item's identifier text into the record's "id" field.
        CEnregistrementHote Contact(hote::ENREGISTREMENT_CONTACT);
        Contact.bTexte("surname", pszNom);
        Contact.bTexte("given", pszPrenom);
        Contact.bListe("emails", tabAdresses);
        EXPECT_EQ(nAppel(CONTACT_AJOUTE, Contact), 1);
        return Contact.sTexte("id");
    }

    void* m_pService = nullptr;
    int32_t m_nId = 0;
};

// --- Contacts ------------------------------------------------------------------------------------

TEST_F(CElementsTest, ContactNamesMakeSubjectDisplayNameAndFileAs)
{
    // Each row holds given name, middle name, surname and title, then the expected subject,
    // display name and text under nClasse. For example G, M, S, T gives subject "G M S", display
    // name "T G M S" and "S G M". An all-empty row gives three empty texts.
    struct stCas
    {
        const char16_t *pszPrenom, *pszSecond, *pszNom, *pszTitre;
        const char16_t *pszSujet, *pszAffiche, *pszClasse;
    } tabCas[] = {
        {u"G", u"", u"S", u"", u"G S", u"G S", u"S G"},
        {u"G", u"", u"S", u"T", u"G S", u"T G S", u"S G"},
        {u"G", u"M", u"S", u"T", u"G M S", u"T G M S", u"S G M"},
        {u"", u"", u"S", u"T", u"S", u"T S", u"S"},
        {u"", u"", u"", u"", u"", u"", u""},
    };
    CMagasinEssai Magasin;
    const ULONG nClasse = Magasin.nNomme(ADRESSE, 0x8005, PT_UNICODE);
    for (const stCas& Cas : tabCas)
    {
        CEnregistrementHote Contact(hote::ENREGISTREMENT_CONTACT);
        Contact.bTexte("given", Cas.pszPrenom);
        Contact.bTexte("middle", Cas.pszSecond);
        Contact.bTexte("surname", Cas.pszNom);
        Contact.bTexte("title", Cas.pszTitre);
        ASSERT_EQ(nAppel(CONTACT_AJOUTE, Contact), 1);
        const std::u16string sId = Contact.sTexte("id");
        EXPECT_EQ(Magasin.Valeur(sId, PR_SUBJECT_W).s, Cas.pszSujet);
        EXPECT_EQ(Magasin.Valeur(sId, PR_DISPLAY_NAME_W).s, Cas.pszAffiche);
        EXPECT_EQ(Magasin.Valeur(sId, nClasse).s, Cas.pszClasse);
        // Every added contact is stored with class IPM.Contact, whatever its names.
        EXPECT_EQ(Magasin.Valeur(sId, PR_MESSAGE_CLASS_W).s, u"IPM.Contact");
    }
}

TEST_F(CElementsTest, ContactAddressesAreWrittenOnceEachAndFourAreRefused)
{
    CMagasinEssai Magasin;
    const std::u16string sId = sAjouteContact(u"Martin", u"Anne", {u"a@x.fr", u"b@x.fr"});
    EXPECT_EQ(Magasin.Valeur(sId, Magasin.nNomme(ADRESSE, 0x8083, PT_UNICODE)).s, u"a@x.fr");
    EXPECT_EQ(Magasin.Valeur(sId, Magasin.nNomme(ADRESSE, 0x8093, PT_UNICODE)).s, u"b@x.fr");
    EXPECT_EQ(Magasin.Valeur(sId, Magasin.nNomme(ADRESSE, 0x8092, PT_UNICODE)).s, u"SMTP");
    EXPECT_EQ(Magasin.Valeur(sId, Magasin.nNomme(ADRESSE, 0x8094, PT_UNICODE)).s, u"b@x.fr");
    EXPECT_EQ(Magasin.Valeur(sId, Magasin.nNomme(ADRESSE, 0x80A3, PT_UNICODE)).nType, PT_ERROR);
    EXPECT_EQ(Magasin.Valeur(sId, Magasin.nNomme(ADRESSE, 0x8029, PT_LONG)).n, 1);

    // Four addresses, or a count of four over a list of two: refused, the contact as it was.
    CEnregistrementHote Contact(hote::ENREGISTREMENT_CONTACT);
    // CONTACT_PREMIER makes the contact current, so each refused modify has an item it would
    // otherwise have written into.
    ASSERT_EQ(nAppel(CONTACT_PREMIER, Contact), 1);
    for (int nCas = 0; nCas < 2; ++nCas)
    {
        CEnregistrementHote Trop(hote::ENREGISTREMENT_CONTACT);
        Trop.bTexte("surname", u"Autre");
        Trop.bListe("emails", {u"1", u"2", u"3", u"4"});
        if (nCas == 1)
        {
            Trop.bListe("emails", {u"1", u"2"});
            // The second case sends a list of two with a count of four and gets the same error as
            // four real addresses.
            Trop.bCompte("emails", 4);
        }
        EXPECT_EQ(nAppel(CONTACT_MODIFIE, Trop), 0);
        EXPECT_EQ(nErreur(), 520033u);
        // The surname is unchanged, so a refused record writes none of its fields.
        EXPECT_EQ(Magasin.Valeur(sId, PR_SURNAME_W).s, u"Martin");
    }
}

TEST_F(CElementsTest, BirthdayIsStoredInUtcAndReadBackAsTheLocalDate)
{
    // Ten hours east: local midnight is 14:00 the day before in UTC.
    TIME_ZONE_INFORMATION Zone{};
    // Bias is in minutes, UTC minus local, so -600 places the zone ten hours east.
    Zone.Bias = -600;
    PlatformFixeFuseau(&Zone);
    CMagasinEssai Magasin;
    CEnregistrementHote Contact(hote::ENREGISTREMENT_CONTACT);
    Contact.bTexte("surname", u"Martin");
    Contact.bTexte("birthday", u"19800301");
    ASSERT_EQ(nAppel(CONTACT_AJOUTE, Contact), 1);
    const std::u16string sId = Contact.sTexte("id");
    SYSTEMTIME Utc{};
    const FILETIME Naissance = Magasin.Valeur(sId, PROP_TAG(PT_SYSTIME, 0x3A42)).ft;
    ASSERT_TRUE(FileTimeToSystemTime(&Naissance, &Utc));
    EXPECT_EQ(Utc.wMonth * 100 + Utc.wDay, 229);
    // Hour 14 shows the local date was converted to UTC before it was stored.
    EXPECT_EQ(Utc.wHour, 14);
    // No anniversary text: no anniversary.
    EXPECT_EQ(Magasin.Valeur(sId, PROP_TAG(PT_SYSTIME, 0x3A41)).nType, PT_ERROR);

    CEnregistrementHote Lu(hote::ENREGISTREMENT_CONTACT);
    ASSERT_EQ(nAppel(CONTACT_PREMIER, Lu), 1);
    // Read by identifier after a first walk. The birthday text comes back as written, in the local
    // date.
    ASSERT_EQ(nParIdentifiant(CONTACT_PAR_ID, sId, Lu), 1);
    EXPECT_EQ(Lu.sTexte("birthday"), u"19800301");

    // A text that is no date: nothing written.
    Lu.bTexte("anniversary", u"20260231");
    Lu.bTexte("surname", u"Autre");
    EXPECT_EQ(nAppel(CONTACT_MODIFIE, Lu), 0);
    EXPECT_EQ(nErreur(), 520025u);
    EXPECT_EQ(Magasin.Valeur(sId, PR_SURNAME_W).s, u"Martin");
    // Puts the platform back on its own time zone for the tests that follow.
    PlatformFixeFuseau(nullptr);
}

// A modify writes the record whole: what it leaves out goes, whatever an earlier write put there.
TEST_F(CElementsTest, AModifyRemovesTheAddressesDatesAndLinkedContactsTheRecordLeavesOut)
{
    CMagasinEssai Magasin;
    using Champs = std::vector<std::pair<std::string, std::u16string>>;
    // A kind: its record, its add, modify and read slots, its list field.
    struct stGenre
    {
        // Each kind names its add, modify and by-identifier slots, and the field that holds its
        // list.
        hote::eGenreEnregistrement nGenre;
        int nAjoute, nModifie, nParId;
        const char* pszListe;
    };
    constexpr stGenre GENRE_CONTACT = {hote::ENREGISTREMENT_CONTACT, CONTACT_AJOUTE,
                                       CONTACT_MODIFIE, CONTACT_PAR_ID, "emails"};
    constexpr stGenre GENRE_RDV = {hote::ENREGISTREMENT_RENDEZ_VOUS, RDV_AJOUTE, RDV_MODIFIE,
                                   RDV_PAR_ID, "contacts"};
    constexpr stGenre GENRE_TACHE = {hote::ENREGISTREMENT_TACHE, TACHE_AJOUTE, TACHE_MODIFIE,
                                     TACHE_PAR_ID, "contacts"};
    struct stCas
    {
        stGenre Genre;
        Champs tabAjout;
        std::vector<std::u16string> tabListeAjout;
        Champs tabModif;
        std::vector<std::u16string> tabListeModif;
        // The record as read back and formatted after the modify; it also labels the row in the
        // trace.
        std::string sRelu;
        // Properties the modify must have removed from the item.
        std::vector<ULONG> tabAbsentes;
    };
    // The linked-contact tags in the common set, carried by both appointments and tasks.
    const std::vector<ULONG> tabLies = {Magasin.nNomme(COMMUN, 0x853A, PT_MV_UNICODE),
                                        Magasin.nNomme(COMMUN, 0x8586, PT_UNICODE),
                                        Magasin.nNomme(COMMUN, 0x8585, PT_BINARY)};
    std::vector<ULONG> tabDatesTache = {
        Magasin.nNomme(TACHE, 0x8104, PT_SYSTIME), Magasin.nNomme(TACHE, 0x8105, PT_SYSTIME),
        Magasin.nNomme(COMMUN, 0x8517, PT_SYSTIME), Magasin.nNomme(COMMUN, 0x8502, PT_SYSTIME)};
    // The task dates the modify must clear, followed by the linked-contact tags.
    tabDatesTache.insert(tabDatesTache.end(), tabLies.begin(), tabLies.end());
    const Champs ContactComplet = {
        {"surname", u"M"}, {"birthday", u"19800301"}, {"anniversary", u"20000601"}};
    const stCas tabCas[] = {
        // Three addresses modified with one, the birthday emptied, the anniversary kept.
        {GENRE_CONTACT,
         ContactComplet,
         {u"a@x.fr", u"b@x.fr", u"c@x.fr"},
         {{"surname", u"M"}, {"anniversary", u"20000601"}},
         {u"z@x.fr"},
         "{state 0, surname \"M\", anniversary \"20000601\", emails [\"z@x.fr\"] 1, id (48 "
         "digits)}",
         {Magasin.nNomme(ADRESSE, 0x8093, PT_UNICODE), Magasin.nNomme(ADRESSE, 0x8092, PT_UNICODE),
          Magasin.nNomme(ADRESSE, 0x8094, PT_UNICODE), Magasin.nNomme(ADRESSE, 0x80A3, PT_UNICODE),
          PROP_TAG(PT_SYSTIME, 0x3A42)}},
        // No address and no date left.
        {GENRE_CONTACT,
         ContactComplet,
         {u"a@x.fr"},
         {{"surname", u"M"}},
         {},
         "{state 0, surname \"M\", id (48 digits)}",
         {Magasin.nNomme(ADRESSE, 0x8083, PT_UNICODE), Magasin.nNomme(ADRESSE, 0x8029, PT_LONG),
          PROP_TAG(PT_SYSTIME, 0x3A41)}},
        {GENRE_RDV,
         {{"subject", u"R"}, {"start", u"20260302"}, {"end", u"20260303"}},
         {u"Paul"},
         {{"subject", u"R"}},
         {},
         "{state 0, subject \"R\", id (48 digits)}",
         tabLies},
        {GENRE_TACHE,
         {{"subject", u"T"},
          {"start", u"20260301"},
          {"end", u"20260302"},
          {"due", u"20260305"},
          {"reminder_time", u"20260301080000"}},
         {u"Paul"},
         {{"subject", u"T"}},
         {},
         "{state 0, subject \"T\", importance 2, id (48 digits)}",
         tabDatesTache},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.sRelu);
        CEnregistrementHote Ajout(Cas.Genre.nGenre);
        for (const auto& [sChamp, sValeur] : Cas.tabAjout)
            ASSERT_TRUE(Ajout.bTexte(sChamp, sValeur)) << sChamp;
        Ajout.bListe(Cas.Genre.pszListe, Cas.tabListeAjout);
        ASSERT_EQ(nAppel(Cas.Genre.nAjoute, Ajout), 1);
        const std::u16string sId = Ajout.sTexte("id");
        // Each tag must exist after the add, so its absence after the modify shows that the modify
        // removed it.
        for (ULONG nTag : Cas.tabAbsentes)
            ASSERT_NE(Magasin.Valeur(sId, nTag).nType, PT_ERROR) << std::hex << nTag;

        // The add pinned the cursor to the new item: the modify writes into it.
        CEnregistrementHote Modif(Cas.Genre.nGenre);
        for (const auto& [sChamp, sValeur] : Cas.tabModif)
            Modif.bTexte(sChamp, sValeur);
        Modif.bListe(Cas.Genre.pszListe, Cas.tabListeModif);
        // The modify record carries only tabModif and its list; everything else the add wrote must
        // go.
        ASSERT_EQ(nAppel(Cas.Genre.nModifie, Modif), 1);
        for (ULONG nTag : Cas.tabAbsentes)
            EXPECT_EQ(Magasin.Valeur(sId, nTag).nType, PT_ERROR) << std::hex << nTag;
        CEnregistrementHote Relu(Cas.Genre.nGenre);
        ASSERT_EQ(nParIdentifiant(Cas.Genre.nParId, sId, Relu), 1);
        // Fields not given come back with defaults: the task row reads importance 2 though no
        // importance was set.
        EXPECT_EQ(Relu.sFormate(), Cas.sRelu);
    }
}

TEST_F(CElementsTest, ContactSearchesByEachCodeAndByTwoCriteria)
{
    // Three contacts: two whose surnames share a prefix, and one known by its company.
    sAjouteContact(u"Martin", u"Anne", {u"anne@ici.fr"});
    sAjouteContact(u"Martinez", u"Paul", {u"paul@la.fr"});
    {
        CEnregistrementHote Societe(hote::ENREGISTREMENT_CONTACT);
        Societe.bTexte("surname", u"Roux");
        Societe.bTexte("company", u"Vexol");
        ASSERT_EQ(nAppel(CONTACT_AJOUTE, Societe), 1);
    }
    // Each row gives a first text and code, an optional second text and code, and the surnames met
    // walking forward from the match. The rows show code 1 matching a whole surname regardless of
    // case, not a prefix; code 2 an address; code 3 a company; code 4 a given name.
    struct stCas
    {
        const char16_t* pszTexte1;
        int32_t nCode1;
        const char16_t* pszTexte2;
        int32_t nCode2;
        std::vector<std::u16string> tabNoms; // walked forward from the match
    } tabCas[] = {
        {u"martin", 1, nullptr, 0, {u"Martin"}},
        {u"paul@la.fr", 2, nullptr, 0, {u"Martinez"}},
        {u"vexol", 3, nullptr, 0, {u"Roux"}},
        {u"Anne", 4, nullptr, 0, {u"Martin"}},
        {u"Martinez", 1, u"Paul", 4, {u"Martinez"}},
        {u"Martinez", 1, u"Anne", 4, {}},
        {u"Martin", 1, u"", 4, {u"Martin"}},
        {nullptr, 0, nullptr, 0, {u"Martin", u"Martinez", u"Roux"}},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszTexte1 != nullptr ? PlatformVersUtf8(Cas.pszTexte1) : "(null)");
        CEnregistrementHote Contact(hote::ENREGISTREMENT_CONTACT);
        std::vector<std::u16string> tabNoms;
        // Both criteria must hold: a surname with the wrong given name finds nothing. An empty
        // second text is ignored, and a null first text walks every contact.
        int32_t n = nSlot<int32_t>(m_pService, CONTACT_CHERCHE, m_nId, Cas.pszTexte1, Cas.nCode1,
                                   Cas.pszTexte2, Cas.nCode2, 0, Contact.pGet());
        // Each further match is taken with CONTACT_SUIVANT until it answers something other than
        // 1.
        for (; n == 1; n = nAppel(CONTACT_SUIVANT, Contact))
            tabNoms.push_back(Contact.sTexte("surname"));
        EXPECT_EQ(tabNoms, Cas.tabNoms);
        // Once the walk has run off the end, the record's state field reads 1.
        EXPECT_EQ(Contact.nNombre("state"), 1);
    }
}

TEST_F(CElementsTest, ModifyAndDeleteNeedACurrentItemOfTheirKind)
{
    // A session of its own: the add pinned the first one's cursor to the new contact.
    sAjouteContact(u"Martin", u"Anne");
    // m_nId now names the new session, whose cursor no add has touched.
    m_nId = nOuvre(m_pService, u"", m_pErreurAppelant);
    ASSERT_NE(m_nId, 0);
    struct stCas
    {
        hote::eGenreEnregistrement nGenre;
        // The next slots of appointments and tasks are their first slot plus 2.
        int nPremier, nSuivant, nModifie, nSupprime;
        uint32_t nErreur;
    } tabCas[] = {
        {hote::ENREGISTREMENT_CONTACT, CONTACT_PREMIER, CONTACT_SUIVANT, CONTACT_MODIFIE,
         CONTACT_SUPPRIME, 520029},
        {hote::ENREGISTREMENT_LISTE, LISTE_PREMIERE, LISTE_SUIVANTE, LISTE_MODIFIE, LISTE_SUPPRIME,
         520032},
        {hote::ENREGISTREMENT_RENDEZ_VOUS, RDV_PREMIER, RDV_PREMIER + 2, RDV_MODIFIE, RDV_SUPPRIME,
         520031},
        {hote::ENREGISTREMENT_TACHE, TACHE_PREMIERE, TACHE_PREMIERE + 2, TACHE_MODIFIE,
         TACHE_SUPPRIME, 520031},
    };
    for (const stCas& Cas : tabCas)
    {
        CEnregistrementHote Record(Cas.nGenre);
        // Never walked, then walked past the end: no current item either way.
        for (int nEtape = 0; nEtape < 2; ++nEtape)
        {
            // Modify needs the record and delete only the session. Both refuse with the kind's own
            // error id.
            EXPECT_EQ(nAppel(Cas.nModifie, Record), 0);
            EXPECT_EQ(nErreur(), Cas.nErreur);
            EXPECT_EQ(nAppel(Cas.nSupprime), 0);
            EXPECT_EQ(nErreur(), Cas.nErreur);
            // Walks to the end so that the second pass tests a cursor past the last item.
            for (int n = nAppel(Cas.nPremier, Record); n == 1; n = nAppel(Cas.nSuivant, Record))
            {
            }
        }
    }
    // The contact is still there.
    CEnregistrementHote Contact(hote::ENREGISTREMENT_CONTACT);
    // None of the refused deletes reached the contact.
    EXPECT_EQ(nAppel(CONTACT_PREMIER, Contact), 1);
}

// Each messaging call of an add or a modify failing in turn: the slot answers 1 exactly when the
// store kept the change, so that a caller told of a failure never adds an item twice (the
// identifier read after the save failed once answered 0 with the item kept).
TEST_F(CElementsTest, AddAndModifyAnswerOneExactlyWhenTheStoreKeptTheItem)
{
    CMagasinEssai Magasin;
    for (int nSlotAppel : {CONTACT_AJOUTE, CONTACT_MODIFIE})
    {
        // Starts at 1 so the loop runs. Each step fails the nEtape-th messaging call once, until a
        // step injects nothing, which means the slot made fewer calls than nEtape.
        unsigned long nInjectees = 1;
        for (long nEtape = 1; nInjectees > 0; ++nEtape)
        {
            // A new surname each step: '@' plus the step number gives "Nom A", "Nom B", and so on.
            const std::u16string sNom =
                u"Nom " + std::u16string(1, static_cast<char16_t>(u'@' + nEtape));
            CEnregistrementHote Contact(hote::ENREGISTREMENT_CONTACT);
            if (nSlotAppel == CONTACT_MODIFIE)
            {
                // A modify needs a current contact, taken before the failure is armed.
                ASSERT_EQ(nAppel(CONTACT_PREMIER, Contact), 1);
            }
            const ULONG nAvant = Magasin.nContacts();
            const std::u16string sAvant =
                nSlotAppel == CONTACT_MODIFIE ? Contact.sTexte("surname") : u"";
            Contact.bTexte("surname", sNom.c_str());
            int32_t n;
            {
                // The failure is armed only around the one slot call; nDesarme reports how many
                // failures it injected.
                CGardePanne Panne(PANNE_MAPI, nEtape, PANNE_UNE_FOIS);
                n = nAppel(nSlotAppel, Contact);
                nInjectees = Panne.nDesarme();
            }
            // The level is read before the CONTACT_PREMIER call below goes through the service.
            const int32_t nNiveau = ErreurService(m_pService).nNiveau;
            SCOPED_TRACE(testing::Message() << "slot " << nSlotAppel << ", call " << nEtape);
            if (nSlotAppel == CONTACT_AJOUTE)
            {
                // The count grows by exactly one when the add answered 1, and stays the same when
                // it answered 0.
                EXPECT_EQ(Magasin.nContacts(), nAvant + (n == 1 ? 1 : 0));
            }
            else
            {
                EXPECT_EQ(Magasin.nContacts(), nAvant);
                CEnregistrementHote Lu(hote::ENREGISTREMENT_CONTACT);
                ASSERT_EQ(nAppel(CONTACT_PREMIER, Lu), 1);
                // The stored contact shows the new surname only if the modify answered 1.
                EXPECT_EQ(Lu.sTexte("surname"), n == 1 ? sNom : sAvant);
            }
            if (n == 1)
            {
                // A success fills id with 48 characters of identifier text.
                EXPECT_EQ(Contact.sTexte("id").size(), 48u);
            }
            else
            {
                EXPECT_GT(nNiveau, 1);
            }
        }
    }
}

TEST_F(CElementsTest, DeletedContactIsGoneAndIdentifiersAreChecked)
{
    const std::u16string sId = sAjouteContact(u"Martin", u"Anne");
    sAjouteContact(u"Roux", u"Paul");
    CEnregistrementHote Contact(hote::ENREGISTREMENT_CONTACT);
    ASSERT_EQ(nAppel(CONTACT_PREMIER, Contact), 1);
    // Delete acts on the current contact, which is the first one walked.
    ASSERT_EQ(nAppel(CONTACT_SUPPRIME), 1);
    // The deleted contact can no longer be read by identifier.
    EXPECT_EQ(nParIdentifiant(CONTACT_PAR_ID, sId, Contact), 0);
    ASSERT_EQ(nAppel(CONTACT_PREMIER, Contact), 1);
    EXPECT_EQ(Contact.sTexte("surname"), u"Roux");
    // Only one contact is left.
    EXPECT_EQ(nAppel(CONTACT_SUIVANT, Contact), 0);

    // Identifier texts that are not hex, whether of odd length or with a non-hex digit, give the
    // same error id.
    EXPECT_EQ(nParIdentifiant(CONTACT_PAR_ID, u"ABC", Contact), 0);
    EXPECT_EQ(nErreur(), 520039u);
    EXPECT_EQ(nParIdentifiant(CONTACT_PAR_ID, u"0G", Contact), 0);
    EXPECT_EQ(nErreur(), 520039u);
    // A list read as a contact is no contact.
    CEnregistrementHote Liste(hote::ENREGISTREMENT_LISTE);
    Liste.bTexte("name", u"Equipe");
    ASSERT_EQ(nAppel(LISTE_AJOUTE, Liste), 1);
    // A valid identifier of a list gives a different error id when read as a contact.
    EXPECT_EQ(nParIdentifiant(CONTACT_PAR_ID, Liste.sTexte("id"), Contact), 0);
    EXPECT_EQ(nErreur(), 520015u);
}

// --- Distribution lists --------------------------------------------------------------------------

class CListesTest : public CElementsTest
{
protected:
    // A list made directly with raw Members values.
    std::vector<uint8_t> ListeBrute(CMagasinEssai& Magasin, const char16_t* pszNom,
                                    const std::vector<std::vector<uint8_t>>& tabMembres)
    {
        // Class and name are written first and the members in a second write, so members can name
        // items made after the list, including the list itself.
        std::vector<uint8_t> tabId = Magasin.Cree(
            {Texte(PR_MESSAGE_CLASS_W, u"IPM.DistList"), Texte(PR_DISPLAY_NAME_W, pszNom)});
        EcritMembres(Magasin, tabId, tabMembres);
        return tabId;
    }
    void EcritMembres(CMagasinEssai& Magasin, const std::vector<uint8_t>& tabId,
                      const std::vector<std::vector<uint8_t>>& tabMembres)
    {
        std::vector<SBinary> tab;
        for (const auto& m : tabMembres)
            tab.push_back({static_cast<ULONG>(m.size()), const_cast<uint8_t*>(m.data())});
        SPropValue v{};
        // Members are written raw as multi-valued binary under the same tag the tests read back.
        v.ulPropTag = Magasin.nNomme(ADRESSE, 0x8055, PT_MV_BINARY);
        v.Value.MVbin = {static_cast<ULONG>(tab.size()), tab.data()};
        Magasin.Ecrit(tabId, {v});
    }
    // A member value: 21 wrapper bytes, then the entry identifier.
    static std::vector<uint8_t> Membre(const std::vector<uint8_t>& tabId)
    {
        // Twenty-one zero bytes come before the identifier. Byte 20, the last wrapper byte, is the
        // one the tests compare.
        std::vector<uint8_t> tab(21, 0);
        tab.insert(tab.end(), tabId.begin(), tabId.end());
        return tab;
    }
    static std::u16string sTexteId(const std::vector<uint8_t>& tab)
    {
        // Upper-case hex, two digits per byte, the inverse of Octets: {0x0A, 0xFF} gives "0AFF".
        static const char* pszChiffres = "0123456789ABCDEF";
        std::u16string s;
        for (uint8_t o : tab)
        {
            s += static_cast<char16_t>(pszChiffres[o >> 4]);
            s += static_cast<char16_t>(pszChiffres[o & 15]);
        }
        return s;
    }
    // A contact made with only a class and a display name, so a member pointing at it reads back
    // that name.
    std::vector<uint8_t> Contact(CMagasinEssai& Magasin, const char16_t* pszNom)
    {
        return Magasin.Cree(
            {Texte(PR_MESSAGE_CLASS_W, u"IPM.Contact"), Texte(PR_DISPLAY_NAME_W, pszNom)});
    }
};

TEST_F(CListesTest, NestedListsAreExpandedAndCyclesEnd)
{
    CMagasinEssai Magasin;
    const auto A = Contact(Magasin, u"A");
    const auto B = Contact(Magasin, u"B");
    const auto C = Contact(Magasin, u"C");
    const auto D = Contact(Magasin, u"D");
    // L holds C and D. Haut holds A, L and B, so its read expands L in place: A, C, D, B.
    const auto L = ListeBrute(Magasin, u"L", {Membre(C), Membre(D)});
    // A list that holds itself, and two that hold each other, with a short value between.
    const auto Soi = ListeBrute(Magasin, u"Soi", {Membre(A)});
    // Soi lists itself and a three-byte value too short for an identifier. Its read gives A and B;
    // neither the self-member nor the short value adds a name.
    EcritMembres(Magasin, Soi, {Membre(A), Membre(Soi), {1, 2, 3}, Membre(B)});
    const auto M1 = ListeBrute(Magasin, u"M1", {});
    const auto M2 = ListeBrute(Magasin, u"M2", {Membre(B), Membre(M1)});
    // M1 and M2 hold each other, and M1 ends in a value of wrapper bytes alone. Each read stops at
    // the list already met: M1 gives A then B, M2 gives B then A.
    EcritMembres(Magasin, M1, {Membre(A), Membre(M2), std::vector<uint8_t>(21, 0)});
    const auto Haut = ListeBrute(Magasin, u"Haut", {Membre(A), Membre(L), Membre(B)});

    struct stCas
    {
        const std::vector<uint8_t>* pId;
        std::vector<std::u16string> tabMembres;
    } tabCas[] = {
        {&Haut, {u"A", u"C", u"D", u"B"}},
        {&Soi, {u"A", u"B"}},
        {&M1, {u"A", u"B"}},
        {&M2, {u"B", u"A"}},
    };
    CEnregistrementHote Curseur(hote::ENREGISTREMENT_LISTE);
    // A first walk comes before the reads by identifier, as in the other tests that read by
    // identifier.
    ASSERT_EQ(nAppel(LISTE_PREMIERE, Curseur), 1);
    for (const stCas& Cas : tabCas)
    {
        CEnregistrementHote Liste(hote::ENREGISTREMENT_LISTE);
        ASSERT_EQ(nParIdentifiant(LISTE_PAR_ID, sTexteId(*Cas.pId), Liste), 1);
        EXPECT_EQ(Liste.Liste("members"), Cas.tabMembres);
        // The member count follows the expanded list, not the raw number of stored values.
        EXPECT_EQ(Liste.nNombre("members"), static_cast<int32_t>(Cas.tabMembres.size()));
    }
    // Two reads by identifier into one record: the second list's members follow the first's.
    CEnregistrementHote Deux(hote::ENREGISTREMENT_LISTE);
    ASSERT_EQ(nParIdentifiant(LISTE_PAR_ID, sTexteId(L), Deux), 1);
    ASSERT_EQ(nParIdentifiant(LISTE_PAR_ID, sTexteId(Soi), Deux), 1);
    EXPECT_EQ(Deux.Liste("members"), (std::vector<std::u16string>{u"C", u"D", u"A", u"B"}));
    EXPECT_EQ(Deux.nNombre("members"), 4);
}

TEST_F(CListesTest, MembersAreResolvedBeforeAnythingIsWritten)
{
    CMagasinEssai Magasin;
    sAjouteContact(u"Martin", u"Anne", {u"autre@ici.fr", u"anne@ici.fr"});
    CEnregistrementHote Liste(hote::ENREGISTREMENT_LISTE);
    Liste.bTexte("name", u"Equipe");
    Liste.bTexte("notes", u"n");
    Liste.bListe("members", {u"anne@ici.fr", u"x@ailleurs.fr"});
    // The contact is matched through its second address.
    ASSERT_EQ(nAppel(LISTE_AJOUTE, Liste), 1);
    const std::u16string sId = Liste.sTexte("id");
    const auto Membres = Magasin.Valeur(sId, Magasin.nNomme(ADRESSE, 0x8055, PT_MV_BINARY));
    ASSERT_EQ(Membres.tabOctets.size(), 2u);
    // A member resolved to a contact and a plain address differ at byte 20, as shown.
    EXPECT_EQ(Membres.tabOctets[0][20], 0xC3);
    EXPECT_EQ(Membres.tabOctets[1][20], 0x00);
    // The list's name is written under four tags.
    for (ULONG nTag : {PR_SUBJECT_W, PR_DISPLAY_NAME_W, Magasin.nNomme(ADRESSE, 0x8053, PT_UNICODE),
                       Magasin.nNomme(ADRESSE, 0x8005, PT_UNICODE)})
        EXPECT_EQ(Magasin.Valeur(sId, nTag).s, u"Equipe");

    // An empty member name: nothing changes. No members: name and notes change, members stay.
    Liste.bListe("members", {u"a@b.fr", u""});
    Liste.bTexte("name", u"Autre");
    EXPECT_EQ(nAppel(LISTE_MODIFIE, Liste), 0);
    EXPECT_EQ(nErreur(), 520037u);
    EXPECT_EQ(Magasin.Valeur(sId, PR_SUBJECT_W).s, u"Equipe");
    Liste.bListe("members", {});
    Liste.bTexte("notes", u"");
    EXPECT_EQ(nAppel(LISTE_MODIFIE, Liste), 1);
    EXPECT_EQ(Magasin.Valeur(sId, PR_SUBJECT_W).s, u"Autre");
    EXPECT_EQ(Magasin.Valeur(sId, PR_BODY_W).s, u"");

    CEnregistrementHote Lu(hote::ENREGISTREMENT_LISTE);
    ASSERT_EQ(nAppel(LISTE_PREMIERE, Lu), 1);
    EXPECT_EQ(Lu.sTexte("name"), u"Autre");
    // The resolved member reads back as the contact's display name, and the unresolved one as its
    // address.
    EXPECT_EQ(Lu.Liste("members"), (std::vector<std::u16string>{u"Anne Martin", u"x@ailleurs.fr"}));
}

TEST_F(CListesTest, AListWrittenBackAsItWasReadKeepsItsContactMembers)
{
    CMagasinEssai Magasin;
    sAjouteContact(u"Martin", u"Anne", {u"anne@ici.fr"});
    sAjouteContact(u"Roux", u"Paul");
    // A contact found by its address, one by its display name, then two names no contact has:
    // "Equipe" names a list, which a member name never resolves to.
    CEnregistrementHote Liste(hote::ENREGISTREMENT_LISTE);
    Liste.bTexte("name", u"Projet");
    Liste.bListe("members", {u"anne@ici.fr", u"Paul Roux", u"x@ailleurs.fr", u"Equipe"});
    ASSERT_EQ(nAppel(LISTE_AJOUTE, Liste), 1);
    const std::u16string sId = Liste.sTexte("id");
    CEnregistrementHote Equipe(hote::ENREGISTREMENT_LISTE);
    Equipe.bTexte("name", u"Equipe");
    ASSERT_EQ(nAppel(LISTE_AJOUTE, Equipe), 1);
    const ULONG nMembres = Magasin.nNomme(ADRESSE, 0x8055, PT_MV_BINARY);
    const auto Avant = Magasin.Valeur(sId, nMembres).tabOctets;
    ASSERT_EQ(Avant.size(), 4u);
    // Byte 20 of each value: the two members found as contacts come first, then the two left
    // plain.
    const std::vector<uint8_t> tabGenres = {Avant[0][20], Avant[1][20], Avant[2][20], Avant[3][20]};
    EXPECT_EQ(tabGenres, (std::vector<uint8_t>{0xC3, 0xC3, 0x00, 0x00}));

    const std::vector<std::u16string> tabLus = {u"Anne Martin", u"Paul Roux", u"x@ailleurs.fr",
                                                u"Equipe"};
    CEnregistrementHote Lu(hote::ENREGISTREMENT_LISTE);
    ASSERT_EQ(nAppel(LISTE_PREMIERE, Lu), 1);
    ASSERT_EQ(Lu.Liste("members"), tabLus);
    // Writing back the record as it was read must leave the members byte for byte as they were.
    ASSERT_EQ(nAppel(LISTE_MODIFIE, Lu), 1);
    EXPECT_EQ(Magasin.Valeur(sId, nMembres).tabOctets, Avant);
    CEnregistrementHote Relu(hote::ENREGISTREMENT_LISTE);
    ASSERT_EQ(nParIdentifiant(LISTE_PAR_ID, sId, Relu), 1);
    EXPECT_EQ(Relu.Liste("members"), tabLus);
}

// --- Appointments and tasks ----------------------------------------------------------------------

TEST_F(CElementsTest, AppointmentDatesCategoriesAndLinkedContacts)
{
    CMagasinEssai Magasin;
    const std::u16string sContact = sAjouteContact(u"Martin", u"Anne", {u"anne@ici.fr"});
    CEnregistrementHote Rdv(hote::ENREGISTREMENT_RENDEZ_VOUS);
    Rdv.bTexte("subject", u"Revue");
    Rdv.bTexte("start", u"20260302");
    Rdv.bTexte("categories", u"A\r\nB");
    Rdv.bListe("contacts", {u"Paul", u"anne@ici.fr"});
    // When no end is given, the add fills it from the start.
    ASSERT_EQ(nAppel(RDV_AJOUTE, Rdv), 1);
    EXPECT_EQ(Rdv.sTexte("end"), u"20260302");
    const std::u16string sId = Rdv.sTexte("id");
    // The categories text is split at CRLF into separate keywords.
    EXPECT_EQ(Magasin.Valeur(sId, Magasin.nNomme(PS_PUBLIC_STRINGS, 0, PT_MV_UNICODE, u"Keywords"))
                  .tabTextes,
              (std::vector<std::u16string>{u"A", u"B"}));
    // Linked contacts are stored in an order other than the one given, and joined by "; " in the
    // single text.
    EXPECT_EQ(Magasin.Valeur(sId, Magasin.nNomme(COMMUN, 0x853A, PT_MV_UNICODE)).tabTextes,
              (std::vector<std::u16string>{u"anne@ici.fr", u"Paul"}));
    EXPECT_EQ(Magasin.Valeur(sId, Magasin.nNomme(COMMUN, 0x8586, PT_UNICODE)).s,
              u"anne@ici.fr; Paul");
    // One resolved contact: {1, 28} then {24, its 24 bytes}.
    const auto Lies = Magasin.Valeur(sId, Magasin.nNomme(COMMUN, 0x8585, PT_BINARY)).tabOctets;
    ASSERT_EQ(Lies.size(), 1u);
    // Three little-endian 32-bit values follow: one entry, 28 bytes to come, and an identifier
    // length of 24. 28 is the 4-byte length plus the 24 identifier bytes.
    std::vector<uint8_t> tabAttendu = {1, 0, 0, 0, 28, 0, 0, 0, 24, 0, 0, 0};
    const auto tabContact = Octets(sContact);
    tabAttendu.insert(tabAttendu.end(), tabContact.begin(), tabContact.end());
    EXPECT_EQ(Lies[0], tabAttendu);

    CEnregistrementHote Lu(hote::ENREGISTREMENT_RENDEZ_VOUS);
    ASSERT_EQ(nAppel(RDV_PREMIER, Lu), 1);
    // Dates come back with a time appended, which is midnight for a date written without one.
    EXPECT_EQ(Lu.sTexte("start"), u"20260302000000");
    EXPECT_EQ(Lu.sTexte("end"), u"20260302000000");
    EXPECT_EQ(Lu.sTexte("categories"), u"A\r\nB");
    EXPECT_EQ(Lu.Liste("contacts"), (std::vector<std::u16string>{u"anne@ici.fr", u"Paul"}));
    EXPECT_EQ(Lu.nNombre("contacts"), 2);

    // The end before the start: nothing written.
    Lu.bTexte("start", u"20260302");
    Lu.bTexte("end", u"20260301");
    Lu.bTexte("subject", u"Autre");
    // An end before the start refuses the modify with its own id, and the subject is kept.
    EXPECT_EQ(nAppel(RDV_MODIFIE, Lu), 0);
    EXPECT_EQ(nErreur(), 520053u);
    EXPECT_EQ(Magasin.Valeur(sId, PR_SUBJECT_W).s, u"Revue");
    // An end later the same day, with a time, is accepted and read back with that time.
    Lu.bTexte("end", u"20260302103000");
    EXPECT_EQ(nAppel(RDV_MODIFIE, Lu), 1);
    CEnregistrementHote Relu(hote::ENREGISTREMENT_RENDEZ_VOUS);
    ASSERT_EQ(nParIdentifiant(RDV_PAR_ID, sId, Relu), 1);
    EXPECT_EQ(Relu.sTexte("end"), u"20260302103000");
    EXPECT_EQ(Relu.sTexte("subject"), u"Autre");
}

TEST_F(CElementsTest, DeleteWithoutALogonAnswersNothing)
{
    void* pService = pServiceTenu();
    // Registers without opening a session, then passes 5 as the session id.
    nSlot<void>(pService, SERVICE_ENREGISTRE, 5, u"");
    for (int nSlotSupprime : {RDV_SUPPRIME, TACHE_SUPPRIME})
    {
        EXPECT_EQ(nSlot<int32_t>(pService, nSlotSupprime, 5), 0);
        // Neither refusal records an error id.
        EXPECT_EQ(ErreurService(pService).nId, 0u);
    }
    Relache(pService);
}

TEST_F(CElementsTest, TaskImportanceAndStatusFollowTheirTables)
{
    CMagasinEssai Magasin;
    struct stCas
    {
        // Per row: importance given, written under 0x0017 and read back; status given, written and
        // read back.
        int32_t nImportance, nImportanceEcrite, nImportanceLue;
        int32_t nStatut, nStatutEcrit, nStatutLu;
    } tabCas[] = {
        {0, 1, 2, 0, 0, 0}, {1, 0, 1, 1, 1, 1},  {2, 1, 2, 2, 0, 0}, {3, 2, 3, 3, 2, 3},
        {7, 0, 1, 4, 4, 4}, {-1, 0, 1, 5, 3, 5}, {3, 2, 3, 9, 0, 0},
    };
    // Traced: importance 0 writes 1 and reads 2; 7 and -1 write 0 and read 1. Status 2 and status
    // 9 both write 0 and read 0; status 5 writes 3 and reads 5.
    const ULONG nStatut = Magasin.nNomme(TACHE, 0x8101, PT_LONG);
    for (const stCas& Cas : tabCas)
    {
        // The trace key is importance*100 + status, so the last two rows read 303 and 309.
        SCOPED_TRACE(Cas.nImportance * 100 + Cas.nStatut);
        CEnregistrementHote Tache(hote::ENREGISTREMENT_TACHE);
        Tache.bNombre("importance", Cas.nImportance);
        Tache.bNombre("status", Cas.nStatut);
        ASSERT_EQ(nAppel(TACHE_AJOUTE, Tache), 1);
        const std::u16string sId = Tache.sTexte("id");
        EXPECT_EQ(Magasin.Valeur(sId, PROP_TAG(PT_LONG, 0x0017)).n, Cas.nImportanceEcrite);
        EXPECT_EQ(Magasin.Valeur(sId, nStatut).n, Cas.nStatutEcrit);
        CEnregistrementHote Lu(hote::ENREGISTREMENT_TACHE);
        ASSERT_EQ(nAppel(TACHE_PREMIERE, Lu), 1);
        // Read by identifier after a first walk, as elsewhere.
        ASSERT_EQ(nParIdentifiant(TACHE_PAR_ID, sId, Lu), 1);
        EXPECT_EQ(Lu.nNombre("importance"), Cas.nImportanceLue);
        EXPECT_EQ(Lu.nNombre("status"), Cas.nStatutLu);
    }
}

TEST_F(CElementsTest, TaskReminderDefaultsToTheStartDate)
{
    CMagasinEssai Magasin;
    const ULONG tabDates[] = {
        Magasin.nNomme(TACHE, 0x8104, PT_SYSTIME), Magasin.nNomme(COMMUN, 0x8517, PT_SYSTIME),
        Magasin.nNomme(TACHE, 0x8105, PT_SYSTIME), Magasin.nNomme(COMMUN, 0x8502, PT_SYSTIME)};
    // A task with no dates gets none of the four date tags.
    CEnregistrementHote Vide(hote::ENREGISTREMENT_TACHE);
    Vide.bTexte("subject", u"Sans date");
    ASSERT_EQ(nAppel(TACHE_AJOUTE, Vide), 1);
    for (ULONG nTag : tabDates)
        EXPECT_EQ(Magasin.Valeur(Vide.sTexte("id"), nTag).nType, PT_ERROR);

    CEnregistrementHote Tache(hote::ENREGISTREMENT_TACHE);
    Tache.bTexte("start", u"20260301080000");
    Tache.bTexte("due", u"20260305");
    ASSERT_EQ(nAppel(TACHE_AJOUTE, Tache), 1);
    // The add fills reminder_time from start.
    EXPECT_EQ(Tache.sTexte("reminder_time"), u"20260301080000");
    const std::u16string sId = Tache.sTexte("id");
    // The second tag stays absent, while the fourth carries the first tag's low part.
    EXPECT_EQ(Magasin.Valeur(sId, tabDates[1]).nType, PT_ERROR);
    EXPECT_EQ(Magasin.Valeur(sId, tabDates[3]).ft.dwLowDateTime,
              Magasin.Valeur(sId, tabDates[0]).ft.dwLowDateTime);
    EXPECT_EQ(Magasin.Valeur(sId, PR_MESSAGE_CLASS_W).s, u"IPM.Task");
    CEnregistrementHote Lu(hote::ENREGISTREMENT_TACHE);
    ASSERT_EQ(nAppel(TACHE_PREMIERE, Lu), 1);
    ASSERT_EQ(nParIdentifiant(TACHE_PAR_ID, sId, Lu), 1);
    // The due date reads back with a midnight time appended.
    EXPECT_EQ(Lu.sTexte("due"), u"20260305000000");
    EXPECT_EQ(Lu.sTexte("reminder_time"), u"20260301080000");
}

// --- Failures ------------------------------------------------------------------------------------

// Each walk runs as four tests (TranchePannes), each from the same start.
class CPannesElementsTest : public CEssaiMessagerie, public ::testing::WithParamInterface<int>
{
protected:
    // Adds a contact, a list naming it, an appointment and a task, then walks and modifies
    // them, on a session of its own; false at the first step that failed, whose error must say so.
    bool bSequence()
    {
        // The reference taken next is the one Relache gives back at the end.
        void* pService = pService_();
        nSlot<int32_t>(pService, SERVICE_AJOUTE_REFERENCE);
        const int32_t nId = nOuvre(pService, u"", nullptr);
        // A failed open leaves bReussi false, so every Etape is skipped and m_nEtapes stays 0.
        bool bReussi = nId != 0;
        m_nEtapes = 0;
        // Each step runs only while every step before it succeeded. A step answering 0 must leave
        // an error above level 1. m_nEtapes counts the successes and reaches 9 when the whole run
        // passes.
        auto Etape = [&](int nSlotAppel, CEnregistrementHote* pRecord) {
            if (!bReussi)
                return;
            const int32_t n = pRecord != nullptr
                                  ? nSlot<int32_t>(pService, nSlotAppel, nId, pRecord->pGet())
                                  : nSlot<int32_t>(pService, nSlotAppel, nId);
            if (n == 0)
            {
                EXPECT_GT(ErreurService(pService).nNiveau, 1) << "slot " << nSlotAppel;
            }
            bReussi = n != 0;
            m_nEtapes += bReussi ? 1 : 0;
        };
        CEnregistrementHote Contact(hote::ENREGISTREMENT_CONTACT);
        Contact.bTexte("surname", u"Martin");
        Contact.bTexte("birthday", u"19800229");
        Contact.bListe("emails", {u"anne@ici.fr"});
        CEnregistrementHote Liste(hote::ENREGISTREMENT_LISTE);
        Liste.bTexte("name", u"Equipe");
        Liste.bListe("members", {u"anne@ici.fr", u"x@la.fr"});
        CEnregistrementHote Rdv(hote::ENREGISTREMENT_RENDEZ_VOUS);
        Rdv.bTexte("start", u"20260302");
        Rdv.bTexte("categories", u"A\r\nB");
        Rdv.bListe("contacts", {u"anne@ici.fr", u"x"});
        CEnregistrementHote Tache(hote::ENREGISTREMENT_TACHE);
        Tache.bTexte("start", u"20260302");
        Etape(CONTACT_AJOUTE, &Contact);
        Etape(LISTE_AJOUTE, &Liste);
        Etape(RDV_AJOUTE, &Rdv);
        Etape(TACHE_AJOUTE, &Tache);
        // CONTACT_PREMIER makes the added contact current for CONTACT_MODIFIE, and TACHE_PREMIERE
        // does the same for TACHE_SUPPRIME.
        Etape(CONTACT_PREMIER, &Contact);
        Etape(CONTACT_MODIFIE, &Contact);
        Etape(LISTE_PREMIERE, &Liste);
        Etape(TACHE_PREMIERE, &Tache);
        Etape(TACHE_SUPPRIME, nullptr);
        if (nId != 0)
        {
            EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, nId, nullptr), 1);
        }
        Relache(pService);
        return bReussi;
    }

    // What the run left: whole items for the adds that succeeded, the task gone once deleted,
    // nothing half-written and nothing in Outbox or Drafts. Each run then starts again from
    // empty folders.
    void Laisse() const
    {
        std::vector<std::string> tabAttendus;
        const char* const tabAjouts[] = {"Contacts: IPM.Contact: Martin",
                                         "Contacts: IPM.DistList: Equipe",
                                         "Calendar: IPM.Appointment: ", "Tasks: IPM.Task: "};
        // The first four steps are the adds, each leaving one item: with m_nEtapes at 2, the
        // contact and the list are expected.
        for (int i = 0; i < 4 && i < m_nEtapes; ++i)
            tabAttendus.push_back(tabAjouts[i]);
        // Only a run of nine steps reached the task delete, so the task pushed last is dropped
        // before sorting.
        if (m_nEtapes == 9)
            tabAttendus.pop_back();
        std::vector<std::string> tab = ContenuMagasin();
        std::sort(tab.begin(), tab.end());
        std::sort(tabAttendus.begin(), tabAttendus.end());
        // Both sides are sorted, so the store's order does not matter.
        EXPECT_EQ(tab, tabAttendus) << m_nEtapes << " steps succeeded";
        // The store is wiped and S recreated, so the next run starts from empty folders.
        PlatformMapiEfface();
        EXPECT_TRUE(PlatformMapiCreeMagasin(S));
    }

private:
    void* pService_() const { return pService(); }
    int m_nEtapes = 0; // the steps of the last run that succeeded
};

TEST_P(CPannesElementsTest, EveryMessagingCallFailingInTurnIsReportedAndLeaksNothing)
{
    // 90 calls per slice, with Laisse checking what each run left.
    EXPECT_GT(ParcoursTranchePannesPuis(
                  PANNE_MAPI, TranchePannes(GetParam(), 90), [this] { return bSequence(); },
                  [this] { Laisse(); }),
              0);
}

// Reading every kind with each allocation failing in turn, over items written once.
TEST_P(CPannesElementsTest, EveryAllocationFailingInTurnWhileReadingIsReportedAndLeaksNothing)
{
    // The items are written once, on a session of their own, before any failure is armed.
    void* pService = pServiceTenu();
    const int32_t nId = nOuvre(pService, u"", nullptr);
    ASSERT_NE(nId, 0);
    CEnregistrementHote Contact(hote::ENREGISTREMENT_CONTACT);
    Contact.bTexte("surname", u"Martin");
    Contact.bTexte("birthday", u"19800229");
    Contact.bListe("emails", {u"anne@ici.fr", u"a@b.fr"});
    CEnregistrementHote Liste(hote::ENREGISTREMENT_LISTE);
    Liste.bTexte("name", u"Equipe");
    Liste.bListe("members", {u"anne@ici.fr", u"x@la.fr"});
    CEnregistrementHote Rdv(hote::ENREGISTREMENT_RENDEZ_VOUS);
    Rdv.bTexte("start", u"20260302");
    Rdv.bTexte("categories", u"A\r\nB");
    Rdv.bListe("contacts", {u"anne@ici.fr", u"x"});
    CEnregistrementHote Tache(hote::ENREGISTREMENT_TACHE);
    Tache.bTexte("start", u"20260302");
    ASSERT_EQ(nSlot<int32_t>(pService, CONTACT_AJOUTE, nId, Contact.pGet()), 1);
    ASSERT_EQ(nSlot<int32_t>(pService, LISTE_AJOUTE, nId, Liste.pGet()), 1);
    ASSERT_EQ(nSlot<int32_t>(pService, RDV_AJOUTE, nId, Rdv.pGet()), 1);
    ASSERT_EQ(nSlot<int32_t>(pService, TACHE_AJOUTE, nId, Tache.pGet()), 1);
    ASSERT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, nId, nullptr), 1);

    Relache(pService);

    // A service of its own each run, as the host would have.
    const auto bLectures = [this] {
        // Each run takes a fresh reference and session and closes them again. It answers false at
        // the first read that failed.
        void* pService = this->pService();
        if (pService == nullptr)
            return false;
        nSlot<int32_t>(pService, SERVICE_AJOUTE_REFERENCE);
        const int32_t nSession = nOuvre(pService, u"", nullptr);
        bool bReussi = nSession != 0;
        for (int nPremier : {CONTACT_PREMIER, LISTE_PREMIERE, RDV_PREMIER, TACHE_PREMIERE})
        {
            if (!bReussi)
                break;
            // The record kind matches the first-item slot being called.
            const hote::eGenreEnregistrement nGenre =
                nPremier == CONTACT_PREMIER  ? hote::ENREGISTREMENT_CONTACT
                : nPremier == LISTE_PREMIERE ? hote::ENREGISTREMENT_LISTE
                : nPremier == RDV_PREMIER    ? hote::ENREGISTREMENT_RENDEZ_VOUS
                                             : hote::ENREGISTREMENT_TACHE;
            CEnregistrementHote Record(nGenre);
            bReussi = nSlot<int32_t>(pService, nPremier, nSession, Record.pGet()) == 1;
            if (!bReussi)
            {
                EXPECT_GT(ErreurService(pService).nNiveau, 1) << "slot " << nPremier;
            }
            else if (nGenre == hote::ENREGISTREMENT_LISTE)
            {
                // The contact member reads back as the stored contact's display name, and the
                // address as itself.
                EXPECT_EQ(Record.Liste("members"),
                          (std::vector<std::u16string>{u"Martin", u"x@la.fr"}));
            }
        }
        if (nSession != 0)
        {
            EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, nSession, nullptr), 1);
        }
        Relache(pService);
        return bReussi;
    };
    // 85 calls per slice.
    EXPECT_GT(
        ParcoursTranchePannesPuis(PANNE_MEMOIRE, TranchePannes(GetParam(), 85), bLectures, [] {}),
        0);
}

// Four instances, params 0 to 3, each one slice of every walk.
INSTANTIATE_TEST_SUITE_P(Parties, CPannesElementsTest, ::testing::Range(0, 4),
                         [](const auto& Info) { return NomTranchePannes(Info.param); });
} // namespace
