// E-mail through the messaging component as the host drives it: records of the host's sent and
// found in the store as submitted, delivered by send and receive, read back whole and as headers,
// walked with the unread-only option, searched, deleted, and their attachments saved; failures
// of the filling summarised, and every injected failure clean.
#include "EssaiMessagerie.h"

#include <common/LectureMapi.h>
#include <common/Pannes.h>

#include <host/CourrielHote.h>
#include <host/ScriptHote.h>

#include <platform/DeviceRoot.h>
#include <platform/File.h>
#include <platform/Time.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <tuple>

namespace
{
using hote::stCourrielHote;

// Slot numbers of the messaging service's entry table as these tests call them; the service-wide
// slots (close, send and receive, first contact) come from the shared fixture header instead.
enum eSlotCourriel : int
{
    SLOT_ENVOIE = 13,
    SLOT_PREMIER = 14,
    SLOT_SUIVANT = 15,
    SLOT_SUPPRIME = 16,
    SLOT_SAUVE_PIECE = 17,
    SLOT_DERNIER_ENTETE = 48,
    SLOT_ENTETE_PRECEDENT = 49,
    SLOT_PREMIER_ENTETE = 50,
    SLOT_ENTETE_SUIVANT = 51,
    SLOT_PRECEDENT = 52,
    SLOT_DERNIER = 53,
    SLOT_ENTETE_PAR_IDENTIFIANT = 54,
    SLOT_PAR_IDENTIFIANT = 55,
    SLOT_CHERCHE = 61,
    SLOT_NOMBRE = 62,
    SLOT_SUPPRIME_PAR_IDENTIFIANT = 63,
};

// A SYSTEMTIME for the fixed clock, in field order year, month, day of week, day, hour, minute,
// second, millisecond.
constexpr SYSTEMTIME HEURE_FIXE = {2026, 3, 6, 14, 9, 30, 15, 250};
// The fixed clock as a stored date reads back: year, month, day, hour, minute and second run
// together with two digits each after the four-digit year, then three digits of milliseconds; the
// day of the week (6) does not appear.
constexpr const char16_t* DATE_FIXE = u"20260314093015250";
// A Unicode property tag built from the bare id 0x1035; the search test sets it on one message,
// and only search flag 16 finds that message through it.
constexpr ULONG PR_1035_W = PROP_TAG(PT_UNICODE, 0x1035);

// A record of the host's, dropped with the holder (before the component goes).
class CCourriel
{
public:
    // Creates the host's record at once, empty unless contents are given; a null pointer fails the
    // current test but the object is still built.
    explicit CCourriel(const stCourrielHote& Contenu = {}) : m_p(hote::pCreeCourrielHote(Contenu))
    {
        EXPECT_NE(m_p, nullptr);
    }
    // The record is destroyed with its holder, so every record of a test goes before TearDown
    // releases the component.
    ~CCourriel() { hote::DetruitCourrielHote(m_p); }
    // Copies are refused so one host record is never destroyed twice.
    CCourriel(const CCourriel&) = delete;
    CCourriel& operator=(const CCourriel&) = delete;
    void* p() const { return m_p; }
    // Returns a fresh snapshot each call, so a test must call it again after any slot writes into
    // the record.
    stCourrielHote Lu() const
    {
        stCourrielHote Contenu;
        EXPECT_TRUE(hote::bLitCourrielHote(m_p, Contenu));
        return Contenu;
    }

private:
    void* m_p;
};

// Builds the record's contents from plain lists and sets each count from its list's size, so a
// caller that wants mismatched counts must overwrite them afterwards.
stCourrielHote Redige(std::u16string sSujet, std::u16string sCorps,
                      std::vector<std::u16string> tabA, std::vector<std::u16string> tabCc = {},
                      std::vector<std::u16string> tabCci = {},
                      std::vector<std::u16string> tabPieces = {})
{
    stCourrielHote c;
    c.sSujet = std::move(sSujet);
    c.sCorps = std::move(sCorps);
    c.tabA = std::move(tabA);
    c.tabCc = std::move(tabCc);
    c.tabCci = std::move(tabCci);
    c.tabPieces = std::move(tabPieces);
    c.nA = static_cast<int32_t>(c.tabA.size());
    c.nCc = static_cast<int32_t>(c.tabCc.size());
    c.nCci = static_cast<int32_t>(c.tabCci.size());
    c.nPieces = static_cast<int32_t>(c.tabPieces.size());
    return c;
}

// Binary mode keeps every byte as given, with no newline translation, so binary test data
// survives; the device path is first mapped to the host's own path.
void EcritFichier(const char16_t* pszChemin, const std::string& sOctets)
{
    std::ofstream Fichier(PlatformCheminNatif(pszChemin), std::ios::binary);
    Fichier << sOctets;
}

// Reads the whole file as bytes; a missing file gives an empty string rather than a failure.
std::string sLitFichier(const char16_t* pszChemin)
{
    std::ifstream Fichier(PlatformCheminNatif(pszChemin), std::ios::binary);
    return {std::istreambuf_iterator<char>(Fichier), std::istreambuf_iterator<char>()};
}

// The temporary files of attachment saves left anywhere on the device, by device path.
std::vector<std::string> Partiels()
{
    std::vector<std::string> tab;
    const std::filesystem::path racine(PlatformRacineDevice());
    // Every file under the device root is visited recursively, and each path is returned relative
    // to the root, as in "Copie.bin.partiel".
    for (const auto& Entree : std::filesystem::recursive_directory_iterator(racine))
    {
        if (Entree.path().filename().string().find(".partiel") != std::string::npos)
            tab.push_back(Entree.path().lexically_relative(racine).string());
    }
    return tab;
}

// Turns the property's raw bytes into a std::string so they compare directly with file contents.
std::string sOctetsDe(const Octets& o)
{
    return {o.begin(), o.end()};
}

// Every byte value, over more than one block.
std::string sBinaire()
{
    std::string s;
    // Multiplying by 7, which is odd, makes any 256 consecutive values of i cover all 256 bytes;
    // for example i = 37 gives 259 % 256 = 3.
    for (int i = 0; i < 9000; ++i)
        s += static_cast<char>(i * 7 % 256);
    return s;
}

// The default store seen through the messaging library itself.
class CMagasinVu
{
public:
    // Logs on through the messaging library and opens the store with no entry id; a failing step
    // fails the test and leaves the member empty.
    CMagasinVu()
    {
        EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_UNICODE, &m_pSession),
                  S_OK);
        EXPECT_EQ(m_pSession->OpenMsgStore(0, 0, nullptr, nullptr, MAPI_BEST_ACCESS, &m_pMagasin),
                  S_OK);
    }
    // The store is released before the session logs off, and the logoff runs only if the logon
    // produced a session.
    ~CMagasinVu()
    {
        m_pMagasin.Libere();
        if (m_pSession)
            m_pSession->Logoff(0, 0, 0);
    }
    // A standard folder by its store property; 0: the Inbox.
    void Dossier(ULONG nTag, CMapi<IMAPIFolder>& pDossier)
    {
        Octets o;
        // Tag 0 asks the store for its receive folder with no message class, which gives the
        // Inbox's entry id as an allocated block.
        if (nTag == 0)
        {
            ULONG cb = 0;
            CBlocMapi<ENTRYID> pEntree;
            EXPECT_EQ(m_pMagasin->GetReceiveFolder(nullptr, MAPI_UNICODE, &cb, &pEntree, nullptr),
                      S_OK);
            const auto* p = reinterpret_cast<const BYTE*>(pEntree.get());
            o.assign(p, p + cb);
        }
        else
            o = Lit(m_pMagasin.get(), nTag).o;
        // Whatever id was found, empty or not, is opened as a folder; a failure leaves pDossier
        // empty, and callers test for that.
        ULONG nType = 0;
        EXPECT_EQ(m_pMagasin->OpenEntry(static_cast<ULONG>(o.size()),
                                        reinterpret_cast<LPENTRYID>(o.data()), &IID_IMAPIFolder,
                                        MAPI_BEST_ACCESS, &nType, pDossier.pp()),
                  S_OK);
    }
    // The rows of a folder's messages with the columns asked.
    std::vector<std::vector<stValeur>> Messages(ULONG nTag, std::vector<ULONG> tabColonnes)
    {
        // An empty list results when the folder cannot be opened or its contents table refused, so
        // a failed lookup reads as an empty folder.
        CMapi<IMAPIFolder> pDossier;
        Dossier(nTag, pDossier);
        CMapi<IMAPITable> pTable;
        if (!pDossier || pDossier->GetContentsTable(0, &pTable) != S_OK)
            return {};
        return Lignes(pTable.get(), std::move(tabColonnes));
    }
    std::vector<std::u16string> Sujets(ULONG nTag)
    {
        std::vector<std::u16string> tab;
        // Each row holds the one column asked, so Ligne[0] is the subject.
        for (const auto& Ligne : Messages(nTag, {PR_SUBJECT_W}))
            tab.push_back(Ligne[0].s);
        return tab;
    }
    // Opens a message by raw entry id, as read from a PR_ENTRYID column.
    void Ouvre(const Octets& o, CMapi<IMessage>& pMessage)
    {
        ULONG nType = 0;
        EXPECT_EQ(m_pMagasin->OpenEntry(static_cast<ULONG>(o.size()),
                                        reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(o.data())),
                                        &IID_IMessage, MAPI_BEST_ACCESS, &nType, pMessage.pp()),
                  S_OK);
    }
    // Properties set on a message of the store, saved.
    void Modifie(const Octets& o, std::vector<SPropValue> tabValeurs)
    {
        // The message is opened, given its new properties and saved; the ASSERT only ends this
        // helper, and the calling test goes on, marked failed.
        CMapi<IMessage> pMessage;
        Ouvre(o, pMessage);
        ASSERT_TRUE(pMessage);
        EXPECT_EQ(
            pMessage->SetProps(static_cast<ULONG>(tabValeurs.size()), tabValeurs.data(), nullptr),
            S_OK);
        // Without SaveChanges the new values would stay on this open object and the service would
        // never see them.
        EXPECT_EQ(pMessage->SaveChanges(0), S_OK);
    }
    IMsgStore* pMagasin() const { return m_pMagasin.get(); }

private:
    CMapi<IMAPISession> m_pSession;
    CMapi<IMsgStore> m_pMagasin;
};

// Writes each byte as two upper-case hex digits, high half first: byte 0xA7 gives 'A' (0xA7 >> 4 =
// 10) then '7', so an n-byte id becomes 2n characters.
std::u16string sTexteIdentifiant(const Octets& o)
{
    static constexpr char tabChiffres[] = "0123456789ABCDEF";
    std::u16string s;
    for (BYTE b : o)
    {
        s += static_cast<char16_t>(tabChiffres[b >> 4]);
        s += static_cast<char16_t>(tabChiffres[b & 0xF]);
    }
    return s;
}

// A fixture with one session already open on the held service, its caller's error object as the
// error sink, and the clock fixed.
class CCourrielMessagerieTest : public CEssaiMessagerie
{
protected:
    void SetUp() override
    {
        CEssaiMessagerie::SetUp();
        // Fixing the clock before any send makes the delivered message's date equal DATE_FIXE.
        PlatformFixeHorloge(&HEURE_FIXE);
        m_pService = pServiceTenu();
        ASSERT_NE(m_pService, nullptr);
        // The session id is kept for every slot call below; 0 means the open failed, and the test
        // stops there.
        m_nId = nOuvre(m_pService, u"", m_pErreurAppelant);
        ASSERT_NE(m_nId, 0);
    }
    void TearDown() override
    {
        if (m_pService != nullptr)
        {
            // The session is closed before the service is released, then the clock goes back to
            // normal before the base fixture checks what is left.
            nSlot<int32_t>(m_pService, SERVICE_FERME, m_nId, nullptr);
            Relache(m_pService);
        }
        PlatformFixeHorloge(nullptr);
        CEssaiMessagerie::TearDown();
    }

    // Passes the caller's error object, so a failed send is read with ErreurAppelant().
    int32_t nEnvoie(const CCourriel& Courriel) const
    {
        return nSlot<int32_t>(m_pService, SLOT_ENVOIE, m_nId, Courriel.p(), m_pErreurAppelant);
    }
    int32_t nEnvoieEtRecoit() const
    {
        return nSlot<int32_t>(m_pService, SERVICE_ENVOIE_RECOIT, m_nId);
    }
    // Slots with options: 14 and 15 take the caller's error object too.
    int32_t nLit(int nSlotLecture, const char16_t* pszOptions, const CCourriel& Courriel) const
    {
        // The other read slots get no error object and report through the service's own.
        if (nSlotLecture == SLOT_PREMIER || nSlotLecture == SLOT_SUIVANT)
            return nSlot<int32_t>(m_pService, nSlotLecture, m_nId, pszOptions, Courriel.p(),
                                  m_pErreurAppelant);
        return nSlot<int32_t>(m_pService, nSlotLecture, m_nId, pszOptions, Courriel.p());
    }
    // The subject read by a slot into a new record; empty at the end of the rows.
    std::u16string sSujetLu(int nSlotLecture, const char16_t* pszOptions = u"") const
    {
        // A new record each time, because reading into a record that already holds data adds to
        // its lists.
        CCourriel Courriel;
        EXPECT_EQ(nLit(nSlotLecture, pszOptions, Courriel), 1);
        const stCourrielHote Lu = Courriel.Lu();
        // A state other than 0 means no message was read, as at the end of the rows.
        return Lu.nEtat == 0 ? Lu.sSujet : u"";
    }
    // Incoming mail for the Inbox, delivered.
    void Recoit(std::vector<std::u16string> tabSujets)
    {
        // Each subject is queued as incoming mail from one fixed sender, with the body "Corps de "
        // followed by the subject; none reaches the Inbox until the send and receive below.
        for (const auto& sSujet : tabSujets)
            CDeviceMessagerie::CourrierEntrant(u"Alice Martin", u"alice@exemple.fr",
                                               u"moi@exemple.fr", sSujet.c_str(),
                                               (u"Corps de " + sSujet).c_str());
        // The send and receive is what moves the queued mail into the Inbox.
        ASSERT_EQ(nEnvoieEtRecoit(), 1);
    }

    void* m_pService = nullptr;
    int32_t m_nId = 0;
};

TEST_F(CCourrielMessagerieTest, ASentMessageIsSubmittedWholeAndSendAndReceiveDeliversIt)
{
    // Two attachments, one short text file and one spanning more than one block, so both a small
    // copy and a multi-block copy are checked.
    const std::string sBin = sBinaire();
    EcritFichier(u"\\Rapport.txt", "court");
    EcritFichier(u"\\Données.bin", sBin);
    CCourriel Courriel(Redige(u"Réunion", u"abc", {u"moi@Boîte locale", u"paul@exemple.fr"},
                              {u"marie@exemple.fr"}, {u"cache@exemple.fr"},
                              {u"\\Rapport.txt", u"\\Données.bin"}));
    // On failure the caller's error message is printed to explain it.
    ASSERT_EQ(nEnvoie(Courriel), 1) << PlatformVersUtf8(ErreurAppelant().sMessage);

    CMagasinVu Vu;
    // The columns are read by position: 0 entry id, 1 class, 2 flags, 3 status, 4 sent-mail folder
    // id, 5 subject.
    const auto tabSortie =
        Vu.Messages(PR_IPM_OUTBOX_ENTRYID, {PR_ENTRYID, PR_MESSAGE_CLASS_W, PR_MESSAGE_FLAGS,
                                            PR_MSG_STATUS, PR_SENTMAIL_ENTRYID, PR_SUBJECT_W});
    ASSERT_EQ(tabSortie.size(), 1u);
    const auto& m = tabSortie[0];
    EXPECT_EQ(m[1].s, u"IPM.Note");
    EXPECT_EQ(m[2].n, 0);
    EXPECT_EQ(m[3].n, 0x20000);
    // The message names the store's Sent Items folder as the place it goes once sent.
    EXPECT_EQ(m[4].o, Lit(Vu.pMagasin(), PR_IPM_SENTMAIL_ENTRYID).o);
    EXPECT_EQ(m[5].s, u"Réunion");
    // The record has the message's identifier, upper-case, two digits a byte.
    EXPECT_EQ(Courriel.Lu().sIdentifiant, sTexteIdentifiant(m[0].o));

    CMapi<IMessage> pMessage;
    Vu.Ouvre(m[0].o, pMessage);
    ASSERT_TRUE(pMessage);
    // 3 characters and the terminator: 8 bytes.
    CMapi<IStream> pFlux;
    // The body is read as a stream, so the test sees exactly the bytes stored, terminator
    // included.
    ASSERT_EQ(pMessage->OpenProperty(PR_BODY_W, nullptr, 0, 0, pFlux.pp()), S_OK);
    char16_t tabCorps[8] = {};
    ULONG nLus = 0;
    EXPECT_EQ(pFlux->Read(tabCorps, sizeof tabCorps, &nLus), S_OK);
    EXPECT_EQ(nLus, 8u);
    EXPECT_EQ(std::u16string(tabCorps, 4), std::u16string(u"abc\0", 4));
    pFlux.Libere();
    CMapi<IMAPITable> pTable;
    // To, Cc and Bcc rows all appear in the Outbox copy in that order, each with type SMTP and the
    // address used as the display name too.
    ASSERT_EQ(pMessage->GetRecipientTable(0, &pTable), S_OK);
    const auto tabDestinataires = Lignes(
        pTable.get(), {PR_RECIPIENT_TYPE, PR_ADDRTYPE_W, PR_EMAIL_ADDRESS_W, PR_DISPLAY_NAME_W});
    const std::vector<std::pair<LONG, std::u16string>> tabAttendus = {
        {MAPI_TO, u"moi@Boîte locale"},
        {MAPI_TO, u"paul@exemple.fr"},
        {MAPI_CC, u"marie@exemple.fr"},
        {MAPI_BCC, u"cache@exemple.fr"}};
    ASSERT_EQ(tabDestinataires.size(), tabAttendus.size());
    for (size_t i = 0; i < tabAttendus.size(); ++i)
    {
        EXPECT_EQ(tabDestinataires[i][0].n, tabAttendus[i].first);
        EXPECT_EQ(tabDestinataires[i][1].s, u"SMTP");
        EXPECT_EQ(tabDestinataires[i][2].s, tabAttendus[i].second);
        EXPECT_EQ(tabDestinataires[i][3].s, tabAttendus[i].second);
    }
    // The recipient table pointer is reused; CMapi takes the new table in its place.
    ASSERT_EQ(pMessage->GetAttachmentTable(0, &pTable), S_OK);
    const auto tabPieces = Lignes(
        pTable.get(), {PR_ATTACH_NUM, PR_ATTACH_FILENAME_W, PR_ATTACH_SIZE, PR_ATTACH_METHOD});
    ASSERT_EQ(tabPieces.size(), 2u);
    const std::pair<std::u16string, std::string> tabContenus[] = {{u"Rapport.txt", "court"},
                                                                  {u"Données.bin", sBin}};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(tabPieces[i][1].s, tabContenus[i].first);
        EXPECT_EQ(tabPieces[i][2].n, static_cast<LONG>(tabContenus[i].second.size()));
        EXPECT_EQ(tabPieces[i][3].n, ATTACH_BY_VALUE);
        CMapi<IAttach> pPiece;
        // Each attachment is opened by its own number from the table, and its data must equal the
        // source file byte for byte.
        ASSERT_EQ(pMessage->OpenAttach(static_cast<ULONG>(tabPieces[i][0].n), nullptr, 0, &pPiece),
                  S_OK);
        EXPECT_EQ(sOctetsDe(Lit(pPiece.get(), PR_ATTACH_DATA_BIN).o), tabContenus[i].second);
    }
    // The message is released before send and receive, so no open object of the Outbox remains.
    pMessage.Libere();

    // Sent Items keeps it; the Inbox of the store it names receives a copy without its Bcc.
    ASSERT_EQ(nEnvoieEtRecoit(), 1);
    // After send and receive, the Outbox is empty, Sent Items holds the message, and the local
    // Inbox holds a copy, because one To address names the local store.
    EXPECT_TRUE(Vu.Sujets(PR_IPM_OUTBOX_ENTRYID).empty());
    EXPECT_EQ(Vu.Sujets(PR_IPM_SENTMAIL_ENTRYID), std::vector<std::u16string>{u"Réunion"});
    EXPECT_EQ(Vu.Sujets(0), std::vector<std::u16string>{u"Réunion"});
    CCourriel Lu;
    // The delivered copy reads back with its To and Cc lists as sent.
    ASSERT_EQ(nLit(SLOT_PREMIER, u"", Lu), 1);
    EXPECT_EQ(Lu.Lu().tabA, (std::vector<std::u16string>{u"moi@Boîte locale", u"paul@exemple.fr"}));
    EXPECT_EQ(Lu.Lu().tabCc, std::vector<std::u16string>{u"marie@exemple.fr"});
}

TEST_F(CCourrielMessagerieTest, AMessageReadsBackWholeAsHeadersAndByIdentifierAndItsAttachmentsSave)
{
    // The local address here differs in letter case from the first test's, and it is still
    // delivered to the Inbox.
    const std::string sBin = sBinaire();
    EcritFichier(u"\\Données.bin", sBin);
    EcritFichier(u"\\Notes.txt", "notes");
    CCourriel Envoi(Redige(u"Réunion", u"Ordre du jour", {u"moi@boîte LOCALE"}, {u"cc@exemple.fr"},
                           {}, {u"\\Données.bin", u"\\Notes.txt"}));
    ASSERT_EQ(nEnvoie(Envoi), 1);
    ASSERT_EQ(nEnvoieEtRecoit(), 1);

    CCourriel Entier;
    // Reading the first message fills a record that starts empty, so its counts equal what the
    // message holds.
    ASSERT_EQ(nLit(SLOT_PREMIER, u"", Entier), 1);
    const stCourrielHote c = Entier.Lu();
    EXPECT_EQ(c.nEtat, 0);
    EXPECT_EQ(c.nSession, m_nId);
    EXPECT_EQ(c.sSujet, u"Réunion");
    // The body keeps its stored terminator: 13 characters plus one null make 14.
    EXPECT_EQ(c.sCorps, std::u16string(u"Ordre du jour\0", 14));
    // The date comes from the fixed clock set in SetUp.
    EXPECT_EQ(c.sDate, DATE_FIXE);
    EXPECT_EQ(c.tabA, std::vector<std::u16string>{u"moi@boîte LOCALE"});
    EXPECT_EQ(c.nA, 1);
    EXPECT_EQ(c.nCc, 1);
    EXPECT_EQ(c.tabPieces, (std::vector<std::u16string>{u"Données.bin", u"Notes.txt"}));
    EXPECT_EQ(c.nPieces, 2);
    // 48 hex characters correspond to an entry id of 24 bytes, at two digits per byte.
    ASSERT_EQ(c.sIdentifiant.size(), 48u);
    EXPECT_NE(c.sIdentifiant, Envoi.Lu().sIdentifiant) << "the delivered copy is its own message";

    // Headers: no bodies and no attachment names; by identifier, the same message.
    for (int nSlotLecture : {SLOT_PREMIER_ENTETE, SLOT_DERNIER_ENTETE})
    {
        CCourriel Entete;
        ASSERT_EQ(nLit(nSlotLecture, u"", Entete), 1);
        EXPECT_EQ(Entete.Lu().sSujet, u"Réunion");
        EXPECT_TRUE(Entete.Lu().sCorps.empty());
        EXPECT_TRUE(Entete.Lu().tabPieces.empty());
    }
    for (int nSlotLecture : {SLOT_ENTETE_PAR_IDENTIFIANT, SLOT_PAR_IDENTIFIANT})
    {
        CCourriel ParIdentifiant;
        // The identifier text read above is passed straight back; only the full read by identifier
        // also fills the attachment names.
        ASSERT_EQ(nSlot<int32_t>(m_pService, nSlotLecture, m_nId, c.sIdentifiant.c_str(),
                                 ParIdentifiant.p()),
                  1);
        EXPECT_EQ(ParIdentifiant.Lu().sIdentifiant, c.sIdentifiant);
        EXPECT_EQ(ParIdentifiant.Lu().tabPieces.size(),
                  nSlotLecture == SLOT_PAR_IDENTIFIANT ? 2u : 0u);
    }
    // Read twice into one record, lists add up.
    ASSERT_EQ(nLit(SLOT_PREMIER, u"", Entier), 1);
    // The second read adds its one To address to the one already in the record: 1 + 1 = 2.
    EXPECT_EQ(Entier.Lu().nA, 2);

    // Attachments save byte for byte, over a file already there.
    EcritFichier(u"\\Copie.bin", "ancien");
    // The save slot takes the record read from the message, not the session id, then the
    // attachment name and the target path.
    EXPECT_EQ(nSlot<int32_t>(m_pService, SLOT_SAUVE_PIECE, Entier.p(), u"Données.bin",
                             u"\\Copie.bin", m_pErreurAppelant),
              1);
    EXPECT_EQ(sLitFichier(u"\\Copie.bin"), sBin);
    EXPECT_EQ(nSlot<int32_t>(m_pService, SLOT_SAUVE_PIECE, Entier.p(), u"Notes.txt",
                             u"\\Notes copie.txt", m_pErreurAppelant),
              1);
    EXPECT_EQ(sLitFichier(u"\\Notes copie.txt"), "notes");
    // Names compare exactly; none answers 0 with nothing recorded.
    EXPECT_EQ(nSlot<int32_t>(m_pService, SLOT_SAUVE_PIECE, Entier.p(), u"notes.txt", u"\\Autre.txt",
                             m_pErreurAppelant),
              0);
    // Level 1 is what an answer of 0 shows when nothing was recorded; the target is not created.
    EXPECT_EQ(ErreurAppelant().nNiveau, 1);
    EXPECT_FALSE(std::ifstream(PlatformCheminNatif(u"\\Autre.txt")).good());
    // A record of no session is refused.
    CCourriel Vide;
    // A record that was never filled by a read has no session, so the save is refused with its own
    // error id.
    EXPECT_EQ(nSlot<int32_t>(m_pService, SLOT_SAUVE_PIECE, Vide.p(), u"Notes.txt", u"\\X.txt",
                             m_pErreurAppelant),
              0);
    EXPECT_EQ(ErreurAppelant().nId, 520058u);
}

// A save writes a temporary file of its own beside the target and renames it, both by the path
// as the file stream resolves it ("\\.." clamped at the root); a user's own "<path>.partiel" is
// neither written over nor deleted, and a failure is a file error naming the path given, with the
// target as it was and nothing left beside it.
TEST_F(CCourrielMessagerieTest, AnAttachmentSavesThroughOneResolvedPathAndAFailureLeavesNothing)
{
    // One attachment of more than one block, sent to the local store and read back, is what each
    // save below writes.
    EcritFichier(u"\\Pièce.bin", sBinaire());
    CCourriel Envoi(Redige(u"Pièce", u"", {u"moi@Boîte locale"}, {}, {}, {u"\\Pièce.bin"}));
    ASSERT_EQ(nEnvoie(Envoi), 1);
    ASSERT_EQ(nEnvoieEtRecoit(), 1);
    CCourriel Lu;
    ASSERT_EQ(nLit(SLOT_PREMIER, u"", Lu), 1);
    // Every save in this test writes the same attachment; only the target path changes.
    auto nSauve = [&](const char16_t* pszChemin) {
        return nSlot<int32_t>(m_pService, SLOT_SAUVE_PIECE, Lu.p(), u"Pièce.bin", pszChemin,
                              m_pErreurAppelant);
    };
    // A user's own file with the name a temporary file could take; each check below expects it
    // untouched.
    EcritFichier(u"\\Copie.bin.partiel", "à moi");
    for (const char16_t* pszChemin :
         {u"\\Copie.bin", u"\\Dossier\\..\\Copie.bin", u"\\..\\..\\Copie.bin"})
    {
        // The target is removed first so each path has to create it anew.
        DeleteFileW(u"\\Copie.bin");
        EXPECT_EQ(nSauve(pszChemin), 1) << PlatformVersUtf8(pszChemin);
        EXPECT_EQ(sLitFichier(u"\\Copie.bin"), sBinaire());
        EXPECT_EQ(sLitFichier(u"\\Copie.bin.partiel"), "à moi");
        // The only ".partiel" file anywhere must be the user's own, so the save left no temporary
        // file.
        EXPECT_EQ(Partiels(), std::vector<std::string>{"Copie.bin.partiel"});
    }

    // A directory at the target path makes the save fail with access denied.
    ASSERT_TRUE(CreateDirectoryW(u"\\Dossier", nullptr));
    EcritFichier(u"\\Lecture.bin", "ancien");
    // A read-only target must keep its old contents through a failed save.
    ASSERT_TRUE(SetFileAttributesW(u"\\Lecture.bin", FILE_ATTRIBUTE_READONLY));
    struct stCas
    {
        const char16_t* pszChemin;
        int32_t nCode;
    } tabCas[] = {
        {u"\\Absent\\Copie.bin", ERROR_PATH_NOT_FOUND},
        {u"\\Lecture.bin", ERROR_ACCESS_DENIED},
        {u"\\Dossier", ERROR_ACCESS_DENIED},
        {u"\\Dossier\\..\\Lecture.bin", ERROR_ACCESS_DENIED},
    };
    // Each failure is a file error at level 3 with the system code of its case, and the message
    // quotes the path as given, not as resolved.
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(PlatformVersUtf8(Cas.pszChemin));
        EXPECT_EQ(nSauve(Cas.pszChemin), 0);
        const stErreurLue Erreur = ErreurAppelant();
        EXPECT_EQ(Erreur.nNiveau, 3);
        EXPECT_EQ(Erreur.nId, 520011u);
        EXPECT_EQ(Erreur.nCodeSysteme, Cas.nCode);
        EXPECT_NE(Erreur.sMessage.find(Cas.pszChemin), std::u16string::npos)
            << PlatformVersUtf8(Erreur.sMessage);
        EXPECT_EQ(sLitFichier(u"\\Lecture.bin"), "ancien");
        // A failed save leaves neither a temporary file nor a change to the read-only file.
        EXPECT_EQ(Partiels(), std::vector<std::string>{"Copie.bin.partiel"});
    }
    // The read-only attribute set above is cleared again.
    SetFileAttributesW(u"\\Lecture.bin", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CCourrielMessagerieTest, ReadsWalkTheFolderAndTheUnreadOptionSkipsReadMessages)
{
    // An empty folder: 1, the state 1 and nothing else of the record changed.
    {
        // A read on an empty Inbox still answers 1; only the state says that no message was found.
        CCourriel Vide;
        ASSERT_EQ(nLit(SLOT_PREMIER, u"", Vide), 1);
        const stCourrielHote Lu = Vide.Lu();
        EXPECT_EQ(Lu.nEtat, 1);
        EXPECT_EQ(Lu.nSession, 0);
        EXPECT_TRUE(Lu.sIdentifiant.empty());
    }
    // Three messages arrive in this order, and every read below moves one shared position through
    // them.
    Recoit({u"Un", u"Deux", u"Trois"});
    struct stCas
    {
        int nSlotLecture;
        const char16_t* pszOptions;
        const char16_t* pszAttendu;
    };
    // Trois is read: "NO" passes it, other options do not care.
    CMagasinVu Vu;
    const auto tabLignes = Vu.Messages(0, {PR_ENTRYID, PR_SUBJECT_W});
    ASSERT_EQ(tabLignes.size(), 3u);
    // Only Trois, the third row, is marked read.
    Vu.Modifie(tabLignes[2][0].o, {Long(PR_MESSAGE_FLAGS, MSGFLAG_READ)});
    // The position carries from case to case: after Deux, "NO" finds no unread message further on;
    // lower-case "no" is not the option; going back from Deux gives Un, and back from Un gives
    // nothing.
    const stCas tabCas[] = {
        {SLOT_PREMIER, u"", u"Un"},
        {SLOT_SUIVANT, u"", u"Deux"},
        {SLOT_SUIVANT, u"NO", u""},
        {SLOT_DERNIER, u"no", u"Trois"},
        {SLOT_DERNIER, u"NO", u"Deux"},
        {SLOT_ENTETE_PRECEDENT, u"", u"Un"},
        {SLOT_PRECEDENT, u"", u""},
        {SLOT_PREMIER_ENTETE, u"xNOx", u"Un"},
        {SLOT_ENTETE_SUIVANT, u"NO", u"Deux"},
        {SLOT_DERNIER_ENTETE, nullptr, u"Trois"},
    };
    // The slot number is traced so a failing case can be told apart.
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nSlotLecture);
        EXPECT_EQ(sSujetLu(Cas.nSlotLecture, Cas.pszOptions), Cas.pszAttendu);
    }
    // All read: "NO" finds nothing.
    Vu.Modifie(tabLignes[0][0].o, {Long(PR_MESSAGE_FLAGS, MSGFLAG_READ)});
    // With all three read, the unread-only option finds nothing even from the first.
    Vu.Modifie(tabLignes[1][0].o, {Long(PR_MESSAGE_FLAGS, MSGFLAG_READ)});
    EXPECT_EQ(sSujetLu(SLOT_PREMIER, u"NO"), u"");
}

TEST_F(CCourrielMessagerieTest, SearchesMatchTheirFlagsAndHoldForNextUntilAFirstRead)
{
    // Alpha and Bravo come from Alice Martin, Charlie from Bob to a list address, so sender and
    // recipient criteria can tell them apart.
    Recoit({u"Alpha", u"Bravo"});
    CDeviceMessagerie::CourrierEntrant(u"Bob", u"bob@ailleurs.fr", u"liste@club.fr", u"Charlie",
                                       u"Texte sans rapport");
    ASSERT_EQ(nEnvoieEtRecoit(), 1);
    CMagasinVu Vu;
    const auto tabLignes = Vu.Messages(0, {PR_ENTRYID});
    ASSERT_EQ(tabLignes.size(), 3u);
    // Only Bravo gets the 0x1035 property, which is how flag 16 finds it alone.
    Vu.Modifie(tabLignes[1][0].o, {Texte(PR_1035_W, u"<bravo@exemple.fr>")});

    struct stCas
    {
        int32_t nDrapeaux;
        const char16_t* pszTexte;
        std::vector<std::u16string> tabSujets;
    };
    // Matches ignore letter case: flag 1 looks in subjects, 2 in bodies, 4 in the sender's name or
    // address, 8 in recipients, 16 in the 0x1035 property; flags combine as alternatives, and 32
    // adds no criterion of its own.
    const stCas tabCas[] = {
        {1, u"ALPH", {u"Alpha"}},
        {2, u"de brav", {u"Bravo"}},
        {4, u"AILLEURS", {u"Charlie"}},
        {4, u"martin", {u"Alpha", u"Bravo"}},
        {8, u"club", {u"Charlie"}},
        {16, u"bravo@", {u"Bravo"}},
        {1 | 16, u"a", {u"Alpha", u"Bravo", u"Charlie"}},
        {1 | 32, u"zzz", {}},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nDrapeaux);
        std::vector<std::u16string> tabTrouves;
        // A new record each time, because results read into one record would add up.
        auto pCourriel = std::make_unique<CCourriel>();
        ASSERT_EQ(nSlot<int32_t>(m_pService, SLOT_CHERCHE, m_nId, Cas.nDrapeaux, Cas.pszTexte, u"",
                                 pCourriel->p(), 0),
                  1);
        // The search fills the first hit; the next-header slot then walks the remaining hits until
        // the state is no longer 0.
        while (pCourriel->Lu().nEtat == 0)
        {
            tabTrouves.push_back(pCourriel->Lu().sSujet);
            pCourriel = std::make_unique<CCourriel>();
            ASSERT_EQ(nLit(SLOT_ENTETE_SUIVANT, u"", *pCourriel), 1);
        }
        EXPECT_EQ(tabTrouves, Cas.tabSujets);
    }
    // Only flags without a criterion: 0, nothing recorded.
    CCourriel Courriel;
    // Flag 32 alone gives no criterion, so the search is refused with nothing recorded.
    EXPECT_EQ(nSlot<int32_t>(m_pService, SLOT_CHERCHE, m_nId, 32, u"a", u"", Courriel.p(), 0), 0);
    EXPECT_EQ(ErreurService(m_pService).nNiveau, 1);
    // A first read clears the search.
    EXPECT_EQ(sSujetLu(SLOT_PREMIER), u"Alpha");
    // After the first read, next follows all messages again: Bravo comes after Alpha, as without a
    // search.
    EXPECT_EQ(sSujetLu(SLOT_SUIVANT), u"Bravo");
}

TEST_F(CCourrielMessagerieTest, DeletesMoveToDeletedItemsThenPurgeAndLeaveTheRows)
{
    Recoit({u"Un", u"Deux", u"Trois"});
    // Set to -1 first, so the slot is seen to write the count.
    int32_t nNombre = -1;
    // The count slot writes through the pointer and answers 1.
    ASSERT_EQ(nSlot<int32_t>(m_pService, SLOT_NOMBRE, m_nId, &nNombre), 1);
    EXPECT_EQ(nNombre, 3);
    // Nothing read yet: no current message.
    EXPECT_EQ(nSlot<int32_t>(m_pService, SLOT_SUPPRIME, m_nId, m_pErreurAppelant), 0);
    // With no message read yet, delete has no current message and is refused with this error id.
    EXPECT_EQ(ErreurAppelant().nId, 520044u);

    // Twice in a row: the current message, then the one after it.
    EXPECT_EQ(sSujetLu(SLOT_PREMIER), u"Un");
    // The first delete removes Un, the message just read.
    EXPECT_EQ(nSlot<int32_t>(m_pService, SLOT_SUPPRIME, m_nId, m_pErreurAppelant), 1);
    // The second delete, with no read in between, removes the message after Un, which is Deux.
    EXPECT_EQ(nSlot<int32_t>(m_pService, SLOT_SUPPRIME, m_nId, m_pErreurAppelant), 1);
    CMagasinVu Vu;
    EXPECT_EQ(Vu.Sujets(0), std::vector<std::u16string>{u"Trois"});
    // Deleted messages are moved to Deleted Items in the order they were deleted.
    EXPECT_EQ(Vu.Sujets(PR_IPM_WASTEBASKET_ENTRYID), (std::vector<std::u16string>{u"Un", u"Deux"}));
    ASSERT_EQ(nSlot<int32_t>(m_pService, SLOT_NOMBRE, m_nId, &nNombre), 1);
    // The count now gives the one message left in the Inbox.
    EXPECT_EQ(nNombre, 1);

    // By identifier: from Deleted Items it goes for good.
    const auto tabJetes = Vu.Messages(PR_IPM_WASTEBASKET_ENTRYID, {PR_ENTRYID});
    ASSERT_EQ(tabJetes.size(), 2u);
    // Deleting by identifier a message already in Deleted Items removes it for good: only Deux
    // stays there.
    EXPECT_EQ(nSlot<int32_t>(m_pService, SLOT_SUPPRIME_PAR_IDENTIFIANT, m_nId,
                             sTexteIdentifiant(tabJetes[0][0].o).c_str(), 0),
              1);
    // Deux stays in Deleted Items, so only the one message named was removed.
    EXPECT_EQ(Vu.Sujets(PR_IPM_WASTEBASKET_ENTRYID), std::vector<std::u16string>{u"Deux"});
    // A deleted message is found no more.
    EXPECT_EQ(nSlot<int32_t>(m_pService, SLOT_SUPPRIME_PAR_IDENTIFIANT, m_nId,
                             sTexteIdentifiant(tabJetes[0][0].o).c_str(), 0),
              0);
    // Once the message is gone the same identifier names nothing, and the error is above level 1.
    EXPECT_GT(ErreurService(m_pService).nNiveau, 1);
}

TEST_F(CCourrielMessagerieTest, IdentifierTextsAreCheckedAndOnlyMessagesAreReadByThem)
{
    Recoit({u"Un"});
    CMagasinVu Vu;
    // The entry id of the only Inbox message, read from the store itself.
    const Octets Entree = Vu.Messages(0, {PR_ENTRYID})[0][0].o;
    // Lower-case hex of the same id, which must be accepted as well.
    std::u16string sMinuscules = sTexteIdentifiant(Entree);
    for (char16_t& c : sMinuscules)
        c = static_cast<char16_t>(std::tolower(c));
    struct stCas
    {
        std::u16string sIdentifiant;
        int32_t nResultat;
        uint32_t nErreur;
        std::u16string sInsere;
    };
    // The Outbox's id is valid hex, but it names a folder, not a message.
    const std::u16string sDossier = sTexteIdentifiant(Lit(Vu.pMagasin(), PR_IPM_OUTBOX_ENTRYID).o);
    // Odd length and a non-hex digit get one error id, and the message quotes the text the case
    // lists; empty text and a folder get another.
    const stCas tabCas[] = {
        {sMinuscules, 1, 0, u""}, {u"ABC", 0, 520039, u"C"},  {u"0G", 0, 520039, u"0"},
        {u"", 0, 520034, u""},    {sDossier, 0, 520034, u""},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(PlatformVersUtf8(Cas.sIdentifiant));
        CCourriel Courriel;
        EXPECT_EQ(nSlot<int32_t>(m_pService, SLOT_ENTETE_PAR_IDENTIFIANT, m_nId,
                                 Cas.sIdentifiant.c_str(), Courriel.p()),
                  Cas.nResultat);
        // Only failing cases check the service's error; the success case checks the subject read.
        if (Cas.nErreur != 0)
        {
            const stErreurLue Erreur = ErreurService(m_pService);
            EXPECT_EQ(Erreur.nId, Cas.nErreur);
            if (!Cas.sInsere.empty())
            {
                EXPECT_NE(Erreur.sMessage.find(u"'" + Cas.sInsere + u"'"), std::u16string::npos)
                    << PlatformVersUtf8(Erreur.sMessage);
            }
        }
        else
            EXPECT_EQ(Courriel.Lu().sSujet, u"Un");
    }
}

// Each sent record has a bad part: an empty address, an empty file, or a missing file together
// with an empty address.
TEST_F(CCourrielMessagerieTest, FailedPartsAreSummarisedAndNothingIsSubmitted)
{
    // An empty file as an attachment counts as a failed part, while a file with content does not.
    EcritFichier(u"\\Vide.txt", "");
    EcritFichier(u"\\Plein.txt", "plein");
    struct stCas
    {
        stCourrielHote Contenu;
        const char16_t* pszResume;
    };
    // The summary after ": " names each kind of failed part once, recipients before attachments.
    const stCas tabCas[] = {
        {Redige(u"S", u"", {u"a@b.fr", u"", u"c@d.fr"}), u"les destinataires"},
        {Redige(u"S", u"", {u"a@b.fr"}, {}, {}, {u"\\Vide.txt"}), u"les pi\u00e8ces jointes"},
        {Redige(u"S", u"C", {u""}, {}, {}, {u"\\Absent.txt", u"\\Plein.txt"}),
         u"les destinataires, les pi\u00e8ces jointes"},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(PlatformVersUtf8(Cas.pszResume));
        CCourriel Envoi(Cas.Contenu);
        // Any failed part refuses the whole send, and the error is in the caller's object.
        EXPECT_EQ(nEnvoie(Envoi), 0);
        const stErreurLue Erreur = ErreurAppelant();
        EXPECT_GT(Erreur.nNiveau, 1);
        EXPECT_NE(Erreur.sMessage.find(std::u16string(u": ") + Cas.pszResume), std::u16string::npos)
            << PlatformVersUtf8(Erreur.sMessage);
        // No identifier is written into the record, because no message was made.
        EXPECT_TRUE(Envoi.Lu().sIdentifiant.empty());
    }
    CMagasinVu Vu;
    // Nothing reached the Outbox from the three failed sends.
    EXPECT_TRUE(Vu.Sujets(PR_IPM_OUTBOX_ENTRYID).empty());

    // No recipient at all is no failure; counts beyond their arrays, or negative, take what the
    // arrays hold.
    stCourrielHote SansDestinataire = Redige(u"Seul", u"", {});
    // Mismatched counts: To claims 1000, Cc -5, Bcc 3 with an empty list, attachments 2^30.
    stCourrielHote Menteur =
        Redige(u"Menteur", u"", {u"a@b.fr"}, {u"c@d.fr"}, {}, {u"\\Plein.txt"});
    Menteur.nA = 1000;
    Menteur.nCc = -5;
    Menteur.nCci = 3;
    Menteur.nPieces = 1 << 30;
    for (const stCourrielHote* p : {&SansDestinataire, &Menteur})
    {
        CCourriel Envoi(*p);
        EXPECT_EQ(nEnvoie(Envoi), 1) << PlatformVersUtf8(ErreurAppelant().sMessage);
    }
    // Both sends reached the Outbox; row 1 is taken as Menteur, the second one sent.
    const auto tabSortie = Vu.Messages(PR_IPM_OUTBOX_ENTRYID, {PR_ENTRYID, PR_SUBJECT_W});
    ASSERT_EQ(tabSortie.size(), 2u);
    CMapi<IMessage> pMessage;
    Vu.Ouvre(tabSortie[1][0].o, pMessage);
    CMapi<IMAPITable> pTable;
    ASSERT_EQ(pMessage->GetRecipientTable(0, &pTable), S_OK);
    // One recipient row and one attachment row result from the wrong counts, so nothing was read
    // past the lists.
    EXPECT_EQ(Lignes(pTable.get(), {PR_EMAIL_ADDRESS_W}).size(), 1u);
    ASSERT_EQ(pMessage->GetAttachmentTable(0, &pTable), S_OK);
    EXPECT_EQ(Lignes(pTable.get(), {PR_ATTACH_FILENAME_W}).size(), 1u);
}

// A store without a creation folder: the send fails with a clear error.
TEST_F(CCourrielMessagerieTest, AStoreWithoutCreationFolderFailsTheSendClearly)
{
    {
        // The view is closed at the end of this block, before the service opens its own session.
        CMagasinVu Vu;
        CMapi<IMAPIFolder> pInbox;
        Vu.Dossier(0, pInbox);
        // An empty identifier names no folder, as a missing one.
        SPropValue Vide = Binaire(PR_DOSSIER_CREATION, {});
        // The empty value is set on both the Inbox and the store, so neither names a creation
        // folder.
        ASSERT_EQ(pInbox->SetProps(1, &Vide, nullptr), S_OK);
        ASSERT_EQ(pInbox->SaveChanges(0), S_OK);
        // The store's own property is emptied too and saved.
        ASSERT_EQ(Vu.pMagasin()->SetProps(1, &Vide, nullptr), S_OK);
        ASSERT_EQ(Vu.pMagasin()->SaveChanges(0), S_OK);
    }
    // A second service and session, opened after the store change, instead of the fixture's, which
    // opened before it.
    void* pService = pServiceTenu();
    const int32_t nId = nOuvre(pService, u"", m_pErreurAppelant);
    // The session still opens; the error details are printed if it does not.
    EXPECT_NE(nId, 0) << PlatformVersUtf8(ErreurAppelant().sMessage) << std::hex
                      << ErreurService(pService).nCodeSysteme
                      << PlatformVersUtf8(ErreurService(pService).sTexteSysteme);
    CCourriel Envoi(Redige(u"S", u"C", {u"a@b.fr"}));
    // Only the send fails, with its own error id in the caller's object.
    EXPECT_EQ(nSlot<int32_t>(pService, SLOT_ENVOIE, nId, Envoi.p(), m_pErreurAppelant), 0);
    // After this the session is closed and the service released here, since the fixture's TearDown
    // knows only its own.
    EXPECT_EQ(ErreurAppelant().nId, 520167u);
    nSlot<int32_t>(pService, SERVICE_FERME, nId, nullptr);
    Relache(pService);
}
// Sending, send and receive, reading, saving an attachment and deleting, with one kind of
// failure injected at each step in turn: every failing slot answers 0 with its error, nothing
// leaks, and an attachment reported saved is whole while a failed save leaves the file as it was.
// Each kind's walk runs as four tests (TranchePannes), each from the same start.
class CPannesCourrielTest : public CEssaiMessagerie,
                            public ::testing::WithParamInterface<std::tuple<ePanne, int>>
{
protected:
    // The attachment source every run sends is written once, before the failure walk starts.
    void SetUp() override
    {
        CEssaiMessagerie::SetUp();
        // The same content in every run, so a save reported whole can be compared with sBinaire().
        EcritFichier(u"\\Pièce.bin", sBinaire());
    }

    // A service and a caller's error object of its own, which keep nothing once gone.
    bool bSequence()
    {
        // Live object and block counts are taken before each run, to compare once everything is
        // released.
        const unsigned long nObjets = PlatformMapiObjetsVivants();
        const unsigned long nBlocs = PlatformMapiBlocsVivants();
        // Reset each run, so a failed save can be seen to leave "ancien".
        EcritFichier(u"\\Sortie.bin", "ancien");
        // With no component, the run counts as failed and nothing else is checked.
        void* pComposante = m_Composante.Entrees().pfnQueryProxy(60);
        if (pComposante == nullptr)
            return false;
        // The component's slot 17 result is the caller's error object every step below reports
        // into.
        m_pErreur = nSlot<void*>(pComposante, 17);
        m_pService = pService();
        bool bReussi = false;
        if (m_pService != nullptr)
        {
            nSlot<int32_t>(m_pService, SERVICE_AJOUTE_REFERENCE);
            m_nId = nOuvre(m_pService, u"", m_pErreur);
            // The steps stop at the first failure; the session id itself is checked as a step, and
            // 0 needs an error recorded.
            bReussi = bEtape(m_nId) && bEtapes();
            // The session is closed only if it opened, and the close itself must answer 1 even
            // under injected failures.
            if (m_nId != 0)
            {
                EXPECT_EQ(nSlot<int32_t>(m_pService, SERVICE_FERME, m_nId, nullptr), 1);
            }
            Relache(m_pService);
        }
        // The component's slot 6 is called on every path after it was obtained, before the counts
        // are compared.
        nSlot<int32_t>(pComposante, 6);
        EXPECT_EQ(PlatformMapiObjetsVivants(), nObjets);
        EXPECT_EQ(PlatformMapiBlocsVivants(), nBlocs);
        // No temporary save file may remain after any run, failed or not.
        EXPECT_TRUE(Partiels().empty());
        return bReussi;
    }

private:
    // A slot's answer; 0 must come with an error in the caller's or the service's object.
    bool bEtape(int32_t nResultat) const
    {
        // A failure must be explained in one of the two objects, since a step may report into
        // either.
        if (nResultat == 0)
        {
            // Level above 1 in the caller's object or the service's object.
            EXPECT_TRUE(LisErreur(m_pErreur).nNiveau > 1 || ErreurService(m_pService).nNiveau > 1);
        }
        return nResultat != 0;
    }
    bool bEtapes() const
    {
        // One sequence per run, stopped at the first step that fails.
        CCourriel Envoi(
            Redige(u"Pannes", u"Corps", {u"moi@Boîte locale"}, {}, {}, {u"\\Pièce.bin"}));
        // Send and send and receive must both succeed before any read makes sense.
        if (!bEtape(nSlot<int32_t>(m_pService, SLOT_ENVOIE, m_nId, Envoi.p(), m_pErreur)) ||
            !bEtape(nSlot<int32_t>(m_pService, SERVICE_ENVOIE_RECOIT, m_nId)))
            return false;
        CCourriel Lu;
        if (!bEtape(nSlot<int32_t>(m_pService, SLOT_PREMIER, m_nId, u"", Lu.p(), m_pErreur)))
            return false;
        // A failure of the attachment table leaves a message without names: nothing to save.
        if (Lu.Lu().tabPieces != std::vector<std::u16string>{u"Pièce.bin"})
            return false;
        // The save's result decides the expected file: whole data if it answers non-zero, the old
        // contents otherwise.
        const int32_t nSauve = nSlot<int32_t>(m_pService, SLOT_SAUVE_PIECE, Lu.p(), u"Pièce.bin",
                                              u"\\Sortie.bin", m_pErreur);
        // A save reported whole must hold all the bytes, and a failed one must leave the old file
        // exactly.
        EXPECT_EQ(sLitFichier(u"\\Sortie.bin"), nSauve != 0 ? sBinaire() : "ancien");
        // Delete runs only after a successful save, on the message just read.
        return bEtape(nSauve) &&
               bEtape(nSlot<int32_t>(m_pService, SLOT_SUPPRIME, m_nId, m_pErreur));
    }

    void* m_pService = nullptr;
    void* m_pErreur = nullptr;
    int32_t m_nId = 0;
};

TEST_P(CPannesCourrielTest, EachFailureInTurnIsReportedLeaksNothingAndSavesNothingPartial)
{
    // What each run left in the store: no draft, only whole messages, and in the Outbox only
    // the message a failed send and receive kept queued.
    const auto Laisse = [] {
        // Each line of the store's contents starts with its folder name, as "Outbox:".
        for (const std::string& s : ContenuMagasin())
        {
            // rfind at position 0 tests whether the line begins with the prefix: no draft may be
            // left.
            EXPECT_EQ(s.rfind("Drafts:", 0), std::string::npos) << s;
            // A '?' must not appear in any line, taken as the mark of a message that is not whole.
            EXPECT_EQ(s.find('?'), std::string::npos) << s;
            // Only the queued test message may stay in the Outbox, with its class and subject.
            if (s.rfind("Outbox:", 0) == 0)
            {
                EXPECT_EQ(s, "Outbox: IPM.Note: Pannes");
            }
        }
    };
    // The kind of failure injected; the second parameter chooses which of four slices of the walk
    // this test runs.
    const ePanne nGenre = std::get<0>(GetParam());
    // Injected messaging-library failures are split with 43, other kinds with 2; the walk must
    // report a count above 0.
    EXPECT_GT(ParcoursTranchePannesPuis(
                  nGenre, TranchePannes(std::get<1>(GetParam()), nGenre == PANNE_MAPI ? 43 : 2),
                  [this] { return bSequence(); }, Laisse),
              0);
}

// Three kinds times four slices make twelve tests.
INSTANTIATE_TEST_SUITE_P(Genres, CPannesCourrielTest,
                         ::testing::Combine(::testing::Values(PANNE_MAPI, PANNE_LECTURE,
                                                              PANNE_ECRITURE),
                                            ::testing::Range(0, 4)),
                         [](const auto& Info) {
                             // Each test is named by kind and slice, joined by an underscore.
                             return std::string(PlatformNomPanne(std::get<0>(Info.param))) + "_" +
                                    NomTranchePannes(std::get<1>(Info.param));
                         });

// Memory refused at each step of a send in turn, in a session opened before: 0 with the error in
// the service's object, and nothing kept.
class CPannesMemoireEnvoiTest : public CCourrielMessagerieTest
{
protected:
    // The fixture's session is already open, so each injected memory failure falls on a step of
    // the send.
    bool bEnvoi()
    {
        const unsigned long nObjets = PlatformMapiObjetsVivants();
        const unsigned long nBlocs = PlatformMapiBlocsVivants();
        // The record lives in its own block, so it is destroyed before the counts are compared.
        bool bReussi = false;
        {
            // Two recipients and an attachment give the send several allocations to fail at.
            CCourriel Envoi(Redige(u"Mémoire", u"Corps", {u"a@exemple.fr", u"b@exemple.fr"}, {}, {},
                                   {u"\\Pièce.bin"}));
            // No caller's error object is given, so a failure must be recorded in the service's
            // object.
            bReussi = nSlot<int32_t>(m_pService, SLOT_ENVOIE, m_nId, Envoi.p(), nullptr) != 0;
            if (!bReussi)
            {
                EXPECT_GT(ErreurService(m_pService).nNiveau, 1);
            }
        }
        // A kind-B slot of no session empties the service's error object and records nothing.
        nSlot<int32_t>(m_pService, SERVICE_PREMIER_CONTACT, 0, nullptr);
        // After each run, the service's error is reset and the record is destroyed; only then must
        // the live counts be back where they started.
        EXPECT_EQ(PlatformMapiObjetsVivants(), nObjets);
        EXPECT_EQ(PlatformMapiBlocsVivants(), nBlocs);
        return bReussi;
    }
};

TEST_F(CPannesMemoireEnvoiTest, EachAllocationRefusedInTurnFailsTheSendCleanly)
{
    // Written here because this fixture's SetUp does not create the attachment source.
    EcritFichier(u"\\Pièce.bin", "contenu");
    // Memory is refused at each allocation in turn; the walk must report a count above 0.
    EXPECT_GT(ParcoursPannes(PANNE_MEMOIRE, [this] { return bEnvoi(); }), 0);
}
} // namespace
