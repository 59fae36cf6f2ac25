// The Pocket Outlook tables of the component as the host calls them: contacts, appointments and
// tasks navigated, searched, added with their defaults, modified and deleted, and the item
// properties read and written through the component object's property slots, with each
// failure's error id and French message.
#include "EssaiCE.h"

#include <common/Pannes.h>

using namespace hote;

namespace
{
constexpr const char16_t* CONTACTS = u"Contacts Database";
constexpr const char16_t* RENDEZ_VOUS = u"Appointments Database";
constexpr const char16_t* TACHES = u"Tasks Database";

class CPocketOutlookCETest : public CEssaiCE
{
protected:
    void SetUp() override
    {
        // 2026-03-15 10:00 UTC, the zone UTC: "now" is known.
        const SYSTEMTIME Horloge{2026, 3, 0, 15, 10, 0, 0, 0};
        PlatformFixeHorloge(&Horloge);
        CEssaiCE::SetUp();
    }
    void TearDown() override
    {
        CEssaiCE::TearDown();
        PlatformFixeHorloge(nullptr);
    }

    // Calls on a table of the Pocket Outlook volume (no volume name).
    int64_t nSur(const char16_t* pszFonction, const char16_t* pszTable,
                 std::vector<stValeurHote> tab = {})
    {
        tab.insert(tab.begin(), {T(u""), T(pszTable)});
        return nAppelle(pszFonction, tab);
    }
    // A column's value as the host prints it.
    std::u16string sCol(const char16_t* pszTable, const char16_t* pszColonne, int64_t nOption = 0)
    {
        return Appelle(u"cdbCol", {T(u""), T(pszTable), T(pszColonne), E(nOption)}).sTexte;
    }
    bool bEcrit(const char16_t* pszTable, const char16_t* pszColonne, stValeurHote Valeur)
    {
        return nSur(u"cdbWriteCol", pszTable, {T(pszColonne), std::move(Valeur)}) == 1;
    }
    // A new item with these texts.
    bool bAjoute(const char16_t* pszTable,
                 std::initializer_list<std::pair<const char16_t*, std::u16string>> tabColonnes)
    {
        Appelle(u"cdbReset", {T(pszTable)});
        for (const auto& [pszColonne, sValeur] : tabColonnes)
        {
            if (!bEcrit(pszTable, pszColonne, T(sValeur)))
                return false;
        }
        return nSur(u"cdbAdd", pszTable) == 1;
    }
    std::u16string sLitPropriete(const char16_t* pszNom)
    {
        const stProprieteHote* p = m_Composante.pTrouvePropriete(pszNom);
        EXPECT_NE(p, nullptr);
        stResultatHote Lu;
        std::string sErreur;
        if (p != nullptr)
        {
            EXPECT_TRUE(m_Composante.bLitPropriete(*p, Lu, sErreur)) << sErreur;
        }
        return Lu.sTexte;
    }
    bool bEcritPropriete(const char16_t* pszNom, const stValeurHote& Valeur)
    {
        const stProprieteHote* p = m_Composante.pTrouvePropriete(pszNom);
        bool bAccepte = false;
        std::string sErreur;
        EXPECT_NE(p, nullptr);
        if (p != nullptr)
        {
            EXPECT_TRUE(m_Composante.bEcritPropriete(*p, Valeur, bAccepte, sErreur)) << sErreur;
        }
        return bAccepte;
    }
};

TEST_F(CPocketOutlookCETest, ContactsNavigatedModifiedAndDeleted)
{
    EXPECT_EQ(nSur(u"cdbNbRec", CONTACTS), 0);
    SansErreur();
    EXPECT_EQ(nSur(u"cdbReadFirst", CONTACTS), 0);
    VerifieErreur(410305, 2, u"Echec de positionnement dans le fichier 'Contacts Database'.");
    EXPECT_EQ(nSur(u"cdbOut", CONTACTS), 1);
    ASSERT_TRUE(bAjoute(CONTACTS, {{u"LastName", u"Martin"}, {u"FirstName", u"Paul"}}));
    ASSERT_TRUE(bAjoute(CONTACTS, {{u"LastName", u"Dubois"}, {u"FirstName", u"Anne"}}));
    ASSERT_TRUE(bAjoute(CONTACTS, {{u"LastName", u"Durand"}}));
    EXPECT_EQ(nSur(u"cdbNbRec", CONTACTS), 3);
    // The contacts are records of the object store's database of that name.
    EXPECT_EQ(nSur(u"cdbNbRec", u"contacts database"), 3);

    ASSERT_EQ(nSur(u"cdbReadFirst", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"LastName"), u"Martin");
    EXPECT_EQ(sCol(CONTACTS, u"firstname"), u"Paul");
    EXPECT_EQ(nSur(u"cdbRecNum", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbNbCol", CONTACTS), 0);
    EXPECT_NE(sCol(CONTACTS, u"oid"), u"-1");
    ASSERT_EQ(nSur(u"cdbReadNext", CONTACTS), 1);
    ASSERT_EQ(nSur(u"cdbReadNext", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"LastName"), u"Durand");
    EXPECT_EQ(nSur(u"cdbReadNext", CONTACTS), 0);
    VerifieErreur(410305, 2, u"Echec de positionnement dans le fichier 'Contacts Database'.");
    ASSERT_EQ(nSur(u"cdbReadLast", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbRecNum", CONTACTS), 3);
    ASSERT_EQ(nSur(u"cdbRead", CONTACTS, {E(2)}), 1);
    EXPECT_EQ(sCol(CONTACTS, u"LastName"), u"Dubois");
    // A negative position goes to the item access, which refuses it.
    EXPECT_EQ(nSur(u"cdbRead", CONTACTS, {E(-1)}), 0);
    VerifieErreur(410306, 2,
                  u"Impossible de lire l'enregistrement demand\u00e9 dans le fichier 'Contacts "
                  u"Database'.");
    // Before the first: no current contact, and no error.
    ASSERT_EQ(nSur(u"cdbReadFirst", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbReadPrevious", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbOut", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbRecNum", CONTACTS), -1);
    VerifieErreur(410317, 2,
                  u"Il n'y a pas d'enregistrement courant dans le fichier 'Contacts "
                  u"Database'.");

    // Columns by name only; an unknown name is an error.
    ASSERT_EQ(nSur(u"cdbReadFirst", CONTACTS), 1);
    // A failed read answers a null string (type 18 marked null).
    EXPECT_EQ(Appelle(u"cdbCol", {T(u""), T(CONTACTS), E(1)}).nTypeValeur, 18 | 0x100);
    VerifieErreur(410327, 2,
                  u"Le fichier 'Contacts Database' ne g\u00e8re pas les colonnes "
                  u"num\u00e9rot\u00e9es.");
    // Type code, identifier and name of a column by name or identifier; never by position.
    EXPECT_EQ(sCol(CONTACTS, u"lastname", 1), u"2");
    EXPECT_EQ(sCol(CONTACTS, u"LastName", 2), u"974192671");
    EXPECT_EQ(Appelle(u"cdbCol", {T(u""), T(CONTACTS), E(0x3A06001F), E(16 | 3)}).sTexte,
              u"FirstName");
    Appelle(u"cdbCol", {T(u""), T(CONTACTS), E(1), E(1)});
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410327u);
    sCol(CONTACTS, u"Pays");
    VerifieErreur(410312, 2,
                  u"La colonne 'Pays' n'existe pas dans le fichier 'Contacts Database'.");
    EXPECT_FALSE(bEcrit(CONTACTS, u"Pays", T(u"France")));
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410312u);

    // A write then a read loses it; a modify keeps it.
    ASSERT_TRUE(bEcrit(CONTACTS, u"FirstName", T(u"Pierre")));
    EXPECT_EQ(sCol(CONTACTS, u"FirstName"), u"Pierre");
    ASSERT_EQ(nSur(u"cdbReadFirst", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"FirstName"), u"Paul");
    EXPECT_EQ(nSur(u"cdbModify", CONTACTS), 0);
    VerifieErreur(410316, 2,
                  u"Il n'y a pas d'enregistrement courant. Impossible d'acc\u00e9der \u00e0 "
                  u"la colonne d'identifiant '00000000'.");
    ASSERT_TRUE(bEcrit(CONTACTS, u"FirstName", T(u"Pierre")));
    EXPECT_EQ(nSur(u"cdbModify", CONTACTS), 1);
    // An add after a read and a write changes the contact read.
    ASSERT_TRUE(bEcrit(CONTACTS, u"CompanyName", T(u"Acme")));
    EXPECT_EQ(nSur(u"cdbAdd", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbNbRec", CONTACTS), 3);
    ASSERT_EQ(nSur(u"cdbReadLast", CONTACTS), 1);
    ASSERT_EQ(nSur(u"cdbReadFirst", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"FirstName"), u"Pierre");
    EXPECT_EQ(sCol(CONTACTS, u"CompanyName"), u"Acme");
    // A modify by position, then the reading goes on from an add.
    ASSERT_TRUE(bEcrit(CONTACTS, u"FirstName", T(u"Ali")));
    EXPECT_EQ(nSur(u"cdbModify", CONTACTS, {E(3)}), 1);
    ASSERT_TRUE(bAjoute(CONTACTS, {{u"LastName", u"Zola"}}));
    EXPECT_EQ(nSur(u"cdbRecNum", CONTACTS), 4);
    EXPECT_EQ(nSur(u"cdbReadPrevious", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"FirstName"), u"Ali");

    // Deletes: the current contact, then by position.
    EXPECT_EQ(nSur(u"cdbDelete", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbOut", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbDelete", CONTACTS), 0);
    VerifieErreur(410317, 2,
                  u"Il n'y a pas d'enregistrement courant dans le fichier 'Contacts "
                  u"Database'.");
    EXPECT_EQ(nSur(u"cdbDelete", CONTACTS, {E(1)}), 1);
    EXPECT_EQ(nSur(u"cdbNbRec", CONTACTS), 2);
    ASSERT_EQ(nSur(u"cdbReadFirst", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"LastName"), u"Dubois");
    // Without pending values an add needs a current item.
    Appelle(u"cdbReset", {T(CONTACTS)});
    EXPECT_EQ(nSur(u"cdbAdd", CONTACTS), 0);
    VerifieErreur(410318, 2,
                  u"Aucune description des colonnes du fichier 'Contacts Database' est "
                  u"disponible.");
}

// cdbReset works on the Pocket Outlook volume whatever name it is given, and leaves the volume
// that calls without names use as it was.
TEST_F(CPocketOutlookCETest, AResetWithAnotherNameKeepsTheLastVolume)
{
    ASSERT_TRUE(bAjoute(CONTACTS, {{u"LastName", u"Dubois"}}));
    ASSERT_TRUE(bAjoute(CONTACTS, {{u"LastName", u"Martin"}}));
    ASSERT_EQ(nSur(u"cdbReadFirst", CONTACTS), 1);
    Appelle(u"cdbReset", {T(u"Clients")});
    SansErreur();
    // Still the contacts, and their current item.
    EXPECT_EQ(nAppelle(u"cdbNbRec", {T(u""), T(u"")}), 2);
    EXPECT_EQ(sCol(u"", u"LastName"), u"Dubois");
    // The contacts' own name drops their current item.
    Appelle(u"cdbReset", {T(CONTACTS)});
    EXPECT_EQ(nAppelle(u"cdbOut", {T(u""), T(u"")}), 1);
}

// The stop at the end of the prefix ignores case, as the restriction and the sort do.
TEST_F(CPocketOutlookCETest, AStartsWithSearchOnMixedCaseNamesFindsTheWholePrefixRange)
{
    for (const char16_t* pszNom : {u"Martin", u"Dupont", u"dufour", u"Dubois", u"Ebert"})
        ASSERT_TRUE(bAjoute(CONTACTS, {{u"LastName", pszNom}}));
    for (const char16_t* pszPrefixe : {u"Du", u"du", u"DU"})
    {
        SCOPED_TRACE(PlatformVersUtf8(pszPrefixe));
        std::vector<std::u16string> tabLus;
        for (int64_t nLu = nSur(u"cdbReadSeek", CONTACTS, {T(u"LastName"), T(pszPrefixe), E(512)});
             nLu == 1; nLu = nSur(u"cdbReadNext", CONTACTS))
            tabLus.push_back(sCol(CONTACTS, u"LastName"));
        EXPECT_EQ(tabLus, (std::vector<std::u16string>{u"Dubois", u"dufour", u"Dupont"}));
        EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410319u);
    }
}

TEST_F(CPocketOutlookCETest, SearchesRestrictSortAndStopAtTheFirstOtherPrefix)
{
    for (const char16_t* pszNom : {u"Martin", u"Durand", u"Dubois", u"Du", u"Lefort"})
        ASSERT_TRUE(bAjoute(CONTACTS, {{u"LastName", pszNom}, {u"Birthday", u"19800102"}}));
    // Equal: the items of that value only.
    ASSERT_EQ(nSur(u"cdbReadSeek", CONTACTS, {T(u"LastName"), T(u"durand")}), 1);
    EXPECT_EQ(sCol(CONTACTS, u"LastName"), u"Durand");
    EXPECT_EQ(nSur(u"cdbRecNum", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbReadNext", CONTACTS), 0);
    EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410305u);
    // Starts-with: sorted from the value on, up to the first item without the prefix.
    ASSERT_EQ(nSur(u"cdbReadSeek", CONTACTS, {T(u"LastName"), T(u"Du"), E(512)}), 1);
    EXPECT_EQ(sCol(CONTACTS, u"LastName"), u"Du");
    ASSERT_EQ(nSur(u"cdbReadNext", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"LastName"), u"Dubois");
    ASSERT_EQ(nSur(u"cdbReadNext", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"LastName"), u"Durand");
    EXPECT_EQ(nSur(u"cdbReadNext", CONTACTS), 0);
    VerifieErreur(410319, 2, u"Impossible de lire l'enregistrement demand\u00e9.");
    EXPECT_EQ(nSur(u"cdbOut", CONTACTS), 1);
    // Ending the search puts the current item back among all of them.
    ASSERT_EQ(nSur(u"cdbReadSeek", CONTACTS, {T(u"LastName"), T(u"Lefort")}), 1);
    EXPECT_EQ(nSur(u"cdbCancelSearch", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbRecNum", CONTACTS), 5);
    EXPECT_EQ(nSur(u"cdbReadPrevious", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"LastName"), u"Du");
    // A date column compares as a date, at the midnight it keeps its dates at.
    ASSERT_EQ(nSur(u"cdbReadSeek", CONTACTS, {T(u"Birthday"), T(u"19800102")}), 1);
    EXPECT_EQ(nSur(u"cdbNbRec", CONTACTS), 5);
    EXPECT_EQ(sCol(CONTACTS, u"Birthday", 256), u"19800102000000000");

    const struct
    {
        stValeurHote Colonne;
        stValeurHote Valeur;
        int64_t nOption;
        uint32_t nId;
        std::u16string sMessage;
    } tabEchecs[] = {
        // A quote in the value could change the restriction: refused before it is built.
        {T(u"LastName"), T(u"x\" OR [FirstName] <> \"x"), 0, 410313,
         u"La valeur n'est pas compatible avec le type de la colonne."},
        {T(u"LastName"), T(u"Zed"), 0, 410319,
         u"Impossible de lire l'enregistrement demand\u00e9."},
        {T(u"Birthday"), T(u"1980"), 512, 410325,
         u"La condition de recherce cdbCommencePar n'est possible que sur les colonnes de type "
         u"cha\u00eene."},
        {T(u"Birthday"), T(u"demain"), 0, 410313,
         u"La valeur n'est pas compatible avec le type de la colonne."},
        {E(1), T(u"Du"), 0, 410327,
         u"Le fichier 'Contacts Database' ne g\u00e8re pas les colonnes num\u00e9rot\u00e9es."},
        {T(u"Pays"), T(u"Du"), 0, 410312,
         u"La colonne 'Pays' n'existe pas dans le fichier 'Contacts Database'."},
    };
    for (const auto& Cas : tabEchecs)
    {
        EXPECT_EQ(nSur(u"cdbReadSeek", CONTACTS, {Cas.Colonne, Cas.Valeur, E(Cas.nOption)}), 0)
            << PlatformVersUtf8(Cas.Valeur.sTexte);
        VerifieErreur(Cas.nId, Cas.nId == 410325 ? 3 : 2, Cas.sMessage);
    }
    EXPECT_EQ(nSur(u"cdbNbRec", CONTACTS), 5);
}

TEST_F(CPocketOutlookCETest, NewAppointmentsAndTasksGetTheirDefaults)
{
    // Appointments: not all day, busy, no duration, unless written.
    ASSERT_TRUE(bAjoute(
        RENDEZ_VOUS,
        {{u"Subject", u"R\u00e9union"}, {u"Start", u"20260320143000000"}, {u"Duration", u"90"}}));
    EXPECT_EQ(sCol(RENDEZ_VOUS, u"Duration"), u"90");
    EXPECT_EQ(sCol(RENDEZ_VOUS, u"BusyStatus"), u"2");
    EXPECT_EQ(sCol(RENDEZ_VOUS, u"JourneeEntiere"), u"0");
    EXPECT_EQ(sCol(RENDEZ_VOUS, u"Start", 256), u"20260320143000000");
    // The all-day flag: 1 sets it, any other number clears it.
    for (const auto& [nEcrit, sLu] : {std::pair{1, u"1"}, {2, u"0"}, {1, u"1"}})
    {
        ASSERT_TRUE(bEcrit(RENDEZ_VOUS, u"JourneeEntiere", E(nEcrit)));
        ASSERT_EQ(nSur(u"cdbModify", RENDEZ_VOUS), 1);
        ASSERT_EQ(nSur(u"cdbReadFirst", RENDEZ_VOUS), 1);
        EXPECT_EQ(sCol(RENDEZ_VOUS, u"JourneeEntiere"), sLu) << nEcrit;
    }
    // Searched by its start, at the minute.
    ASSERT_EQ(nSur(u"cdbReadSeek", RENDEZ_VOUS, {T(u"Start"), T(u"20260320143000000")}), 1);
    EXPECT_EQ(sCol(RENDEZ_VOUS, u"Subject"), u"R\u00e9union");
    EXPECT_EQ(nSur(u"cdbReadSeek", RENDEZ_VOUS, {T(u"Start"), T(u"20260320")}), 0);

    // Tasks: importance 1, no reminder, today as start and tomorrow as due date.
    ASSERT_TRUE(bAjoute(TACHES, {{u"Subject", u"Rapport"}}));
    EXPECT_EQ(sCol(TACHES, u"Importance"), u"1");
    EXPECT_EQ(sCol(TACHES, u"ReminderSet"), u"0");
    EXPECT_EQ(sCol(TACHES, u"StartDate", 256), u"20260315100000000");
    EXPECT_EQ(sCol(TACHES, u"DueDate", 256), u"20260316100000000");
    // A start written: the due date follows it; written columns keep their values.
    ASSERT_TRUE(bAjoute(TACHES, {{u"StartDate", u"20260401090000000"}, {u"Importance", u"2"}}));
    EXPECT_EQ(sCol(TACHES, u"StartDate", 256), u"20260401090000000");
    EXPECT_EQ(sCol(TACHES, u"DueDate", 256), u"20260402090000000");
    EXPECT_EQ(sCol(TACHES, u"Importance"), u"2");
    EXPECT_EQ(nSur(u"cdbNbRec", TACHES), 2);
    // Without the date-time option a date reads as the FILETIME count of its time.
    EXPECT_EQ(sCol(TACHES, u"DateCompleted"), u"0");
}

TEST_F(CPocketOutlookCETest, PropertiesAreReadAndWrittenThroughTheSlots)
{
    // No current contact: an empty text, without an error.
    EXPECT_EQ(sLitPropriete(u"cdbContact.Name"), u"");
    SansErreur();
    // A written property waits for the add, like a written column.
    EXPECT_TRUE(bEcritPropriete(u"cdbContact.Name", T(u"Zola")));
    EXPECT_TRUE(bEcritPropriete(u"cdbContact.FirstName", T(u"\u00c9mile")));
    ASSERT_EQ(nSur(u"cdbAdd", CONTACTS), 1);
    ASSERT_EQ(nSur(u"cdbReadFirst", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"LastName"), u"Zola");
    EXPECT_EQ(sLitPropriete(u"cdbContact.FirstName"), u"\u00c9mile");
    // Dropping the current contact empties the cached properties.
    Appelle(u"cdbReset", {T(CONTACTS)});
    EXPECT_EQ(sLitPropriete(u"cdbContact.Name"), u"");

    // The recurrence of an appointment: read whether it recurs, written as its type.
    ASSERT_TRUE(bAjoute(RENDEZ_VOUS, {{u"Subject", u"Point"}}));
    EXPECT_EQ(sLitPropriete(u"cdbAppointment.Repeat"), u"0");
    EXPECT_TRUE(bEcritPropriete(u"cdbAppointment.Repeat", E(2)));
    ASSERT_EQ(nSur(u"cdbModify", RENDEZ_VOUS), 1);
    ASSERT_EQ(nSur(u"cdbReadFirst", RENDEZ_VOUS), 1);
    EXPECT_EQ(sLitPropriete(u"cdbAppointment.Repeat"), u"1");
    EXPECT_EQ(sLitPropriete(u"cdbAppointment.Subject"), u"Point");
    // A task's date property as a date-time.
    ASSERT_TRUE(bAjoute(TACHES, {{u"Subject", u"Rapport"}}));
    EXPECT_EQ(sLitPropriete(u"cdbTask.Deadline"), u"20260316100000000");
}

TEST_F(CPocketOutlookCETest, AMarkedType16ValueCopiesAsType19)
{
    // A written column keeps a copy of the host's value until the save, and its read is a copy
    // of that: in this build a shared string keeps type 16 only without a mark.
    const struct
    {
        uint16_t nMot, nLu;
    } tabCas[] = {{16, 16}, {0x410, 19}, {0x110, 0x113}, {0x413, 19}};
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nMot);
        Appelle(u"cdbReset", {T(CONTACTS)});
        stValeurHote Valeur = T(u"Martin");
        Valeur.nTypeValeur = Cas.nMot;
        ASSERT_TRUE(bEcrit(CONTACTS, u"LastName", Valeur));
        const stResultatHote Lu = Appelle(u"cdbCol", {T(u""), T(CONTACTS), T(u"LastName")});
        EXPECT_EQ(Lu.nTypeValeur, Cas.nLu);
        EXPECT_EQ(Lu.sTexte, u"Martin");
    }
    // The value the host handed is saved as its text.
    ASSERT_EQ(nSur(u"cdbAdd", CONTACTS), 1);
    ASSERT_EQ(nSur(u"cdbReadFirst", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"LastName"), u"Martin");
}

TEST_F(CPocketOutlookCETest, FailuresSaveNothingAndCarryTheResultCode)
{
    // The object model cannot start: no half-open volume stays, a later call starts it.
    {
        CGardePanne Panne(PANNE_COM, 1);
        EXPECT_EQ(nSur(u"cdbNbRec", CONTACTS), -1);
        const stErreurComposante Erreur = m_Composante.LitErreur();
        EXPECT_EQ(Erreur.nIdErreur, 410300u);
        EXPECT_EQ(nAppelle(u"cdbClose", {T(u"")}), 0);
    }
    ASSERT_TRUE(bAjoute(CONTACTS, {{u"LastName", u"Martin"}}));
    ASSERT_EQ(nSur(u"cdbReadFirst", CONTACTS), 1);

    // A save that fails keeps the pending value and changes nothing.
    ASSERT_TRUE(bEcrit(CONTACTS, u"FirstName", T(u"Paul")));
    {
        CGardePanne Panne(PANNE_COM, 1, PANNE_UNE_FOIS);
        EXPECT_EQ(nSur(u"cdbModify", CONTACTS), 0);
        VerifieErreur(410311, 2,
                      u"Erreur lors de l'\u00e9criture de l'enregistrement dans le fichier "
                      u"'Contacts Database' sur le pocket.");
    }
    EXPECT_EQ(sCol(CONTACTS, u"FirstName"), u"Paul");
    EXPECT_EQ(nSur(u"cdbModify", CONTACTS), 1);
    ASSERT_EQ(nSur(u"cdbReadFirst", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"FirstName"), u"Paul");
    // A value that does not convert: nothing saved, not even the other values.
    ASSERT_TRUE(bEcrit(CONTACTS, u"FirstName", T(u"Jean")));
    ASSERT_TRUE(bEcrit(CONTACTS, u"Birthday", T(u"jamais")));
    EXPECT_EQ(nSur(u"cdbModify", CONTACTS), 0);
    VerifieErreur(410313, 2, u"La valeur n'est pas compatible avec le type de la colonne.");
    EXPECT_EQ(sCol(CONTACTS, u"FirstName"), u"Jean");
    ASSERT_EQ(nSur(u"cdbReadFirst", CONTACTS), 1);
    EXPECT_EQ(sCol(CONTACTS, u"FirstName"), u"Paul");
    // A new item that cannot be saved is not kept.
    Appelle(u"cdbReset", {T(CONTACTS)});
    ASSERT_TRUE(bEcrit(CONTACTS, u"LastName", T(u"Nadal")));
    {
        CGardePanne Panne(PANNE_COM, 1, PANNE_UNE_FOIS);
        EXPECT_EQ(nSur(u"cdbAdd", CONTACTS), 0);
        EXPECT_EQ(m_Composante.LitErreur().nIdErreur, 410311u);
    }
    EXPECT_EQ(nSur(u"cdbOut", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbNbRec", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbAdd", CONTACTS), 1);
    EXPECT_EQ(nSur(u"cdbNbRec", CONTACTS), 2);
    // Closing the volume with an empty name; the list names its tables.
    EXPECT_EQ(Appelle(u"cdbListFile", {T(u"")}).sTexte,
              u"Appointments Database\r\nTasks Database\r\nContacts Database");
    EXPECT_EQ(nAppelle(u"cdbClose", {T(u"")}), 1);
    EXPECT_EQ(nSur(u"cdbNbRec", CONTACTS), 2);
}

TEST_F(CPocketOutlookCETest, AContactSessionFailsCleanlyAtEveryStep)
{
    m_Composante.Decharge();
    for (ePanne nGenre : {PANNE_COM, PANNE_MEMOIRE})
    {
        SCOPED_TRACE(PlatformNomPanne(nGenre));
        ParcoursPannes(nGenre, [&] {
            CHoteComposante Composante;
            if (!Composante.bCharge(sChemin("ZN140CE.so")))
                return false;
            stResultatHote Resultat;
            std::string sErreur;
            const auto bVrai = [&](const char16_t* pszFonction, std::vector<stValeurHote> tab) {
                return Composante.bAppelle(*Composante.pTrouveFonction(pszFonction), tab, Resultat,
                                           sErreur) &&
                       Resultat.nEntier == 1;
            };
            bool bReussi = bVrai(u"cdbWriteCol", {T(u""), T(CONTACTS), T(u"LastName"), T(u"Roy")});
            bReussi = bReussi && bVrai(u"cdbAdd", {T(u""), T(CONTACTS)});
            bReussi = bReussi && bVrai(u"cdbReadLast", {T(u""), T(CONTACTS)});
            bReussi =
                bReussi &&
                Composante.bAppelle(*Composante.pTrouveFonction(u"cdbCol"),
                                    {T(u""), T(CONTACTS), T(u"LastName")}, Resultat, sErreur) &&
                Resultat.sTexte == u"Roy";
            const stProprieteHote* pNom = Composante.pTrouvePropriete(u"cdbContact.Name");
            bReussi = bReussi && pNom != nullptr &&
                      Composante.bLitPropriete(*pNom, Resultat, sErreur) &&
                      Resultat.sTexte == u"Roy";
            bReussi = bReussi && bVrai(u"cdbDelete", {T(u""), T(CONTACTS)});
            // A failed step leaves its error, never a half-made answer.
            if (!bReussi)
            {
                EXPECT_NE(Composante.LitErreur().nNiveau, 1);
            }
            Composante.Decharge();
            return bReussi;
        });
    }
}
} // namespace
