// The database context as a component reaches it: every slot by number over a small schema,
// with the failure answers the slots promise.
#include "FixtureBase.h"

#include <platform/Testing.h>

#include <cstring>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace hote;

namespace
{
using CContexteTest = CEssaiBase;

// The identifiers are 1, 2 and 3 in order of addition. Walking by Nom then gives Dupont, Durand
// and Martin, alphabetical rather than added order.
TEST_F(CContexteTest, RecordsAreAddedReadInItemOrderModifiedAndDeleted)
{
    EXPECT_EQ(nAjouteClient(u"Martin", u"Lyon"), 1);
    EXPECT_EQ(nAjouteClient(u"Dupont", u"Paris"), 2);
    EXPECT_EQ(nAjouteClient(u"Durand", u"Lyon"), 3);
    EXPECT_EQ(nNombre(u"Client"), 3);

    // First and next by name; past the end nothing is found, and that is no error.
    ASSERT_EQ(C(92, u"Client", u"Nom", 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Nom"), "Dupont");
    ASSERT_EQ(C(95, u"Client", u"Nom", 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Nom"), "Durand");
    ASSERT_EQ(C(95, u"Client", u"Nom", 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Nom"), "Martin");
    int32_t bTrouve = 1, bErreur = 1;
    // A fourth next finds nothing: slot 130 then reports no record found, and slot 46 reports no
    // error.
    EXPECT_EQ(C(95, u"Client", u"Nom", 128), 0);
    EXPECT_EQ(C(130, &bTrouve, u"Client"), 1);
    EXPECT_EQ(bTrouve, 0);
    EXPECT_EQ(C(46, &bErreur, 2000), 1);
    EXPECT_EQ(bErreur, 0);

    // Modify the first by town order, then delete it.
    ASSERT_EQ(C(92, u"Client", u"Ville", 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Ville"), "Lyon");
    EXPECT_TRUE(bEcrit(u"Client", u"Ville", Texte(u"Lille")));
    EXPECT_EQ(C(97, u"Client", uintptr_t{0}, uintptr_t{0}, 1024), 1);
    ASSERT_EQ(C(92, u"Client", u"Ville", 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Ville"), "Lille");
    EXPECT_EQ(C(128, u"Client", uintptr_t{0}, 0), 1);
    EXPECT_EQ(nNombre(u"Client"), 2);
    // Nothing is current after a delete: neither a modify nor a delete has a record.
    EXPECT_EQ(C(97, u"Client", uintptr_t{0}, uintptr_t{0}, 1024), 0);
    EXPECT_EQ(C(128, u"Client", uintptr_t{0}, 0), 0);
    EXPECT_NE(sDerniereErreur().find("no current record"), std::string::npos);

    // Array elements are items of their own; past the dimension an element is refused.
    C(110, u"Client", u"*");
    EXPECT_TRUE(bEcrit(u"Client", u"Tel", Texte(u"01"), 1));
    EXPECT_TRUE(bEcrit(u"Client", u"Tel", Texte(u"03"), 3));
    EXPECT_FALSE(bEcrit(u"Client", u"Tel", Texte(u"04"), 4));
    EXPECT_FALSE(bEcrit(u"Client", u"Tel", Texte(u"04"), -1));
    EXPECT_TRUE(bEcrit(u"Client", u"Nom", Texte(u"Petit")));
    ASSERT_EQ(C(16, u"Client", 1024), 1);
    // Element 2 was never written and reads empty, so "01" + "" + "03" gives "0103".
    EXPECT_EQ(sLit(u"Client", u"Tel", 1) + sLit(u"Client", u"Tel", 2) + sLit(u"Client", u"Tel", 3),
              "0103");
    // Reopening the file keeps what was written.
    std::string sErreur;
    // After reopening, three records remain: the two left after the delete plus Petit.
    ASSERT_TRUE(Base().bOuvre(SCHEMA_ESSAI, m_sChemin, sErreur)) << sErreur;
    EXPECT_EQ(nNombre(u"Client"), 3);
}

TEST_F(CContexteTest, AliasesAndViewsKeepTheirOwnRecordWhileTheFileMoves)
{
    nAjouteClient(u"Martin", u"Lyon");
    nAjouteClient(u"Dupont", u"Paris");
    // Slot 17 makes the alias Client_RPL of Client, and slot 34 makes the view Vue1 over every
    // item of Client.
    ASSERT_EQ(C(17, u"Client", u"Client_RPL", 0), 1);
    ASSERT_EQ(C(34, u"Vue1", u"Client", u"*", uintptr_t{0}, uintptr_t{0}, 2, 0), 1);
    // A name is taken once; a view takes every item.
    EXPECT_EQ(C(17, u"Client", u"vue1", 0), 0);
    EXPECT_EQ(C(34, u"Vue2", u"Client", u"Nom", uintptr_t{0}, uintptr_t{0}, 2, 0), 0);
    EXPECT_EQ(C(17, u"Inconnu", u"A", 0), 0);

    // The file and its alias keep separate positions: Client stays on Dupont while the alias moves
    // on to Martin.
    ASSERT_EQ(C(92, u"Client", u"Nom", 128), 1);
    ASSERT_EQ(C(92, u"Client_RPL", u"Nom", 128), 1);
    ASSERT_EQ(C(95, u"Client_RPL", u"Nom", 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Nom"), "Dupont");
    EXPECT_EQ(sLit(u"Client_RPL", u"Nom"), "Martin");

    // The view receives a copy of the file's record and changes it alone.
    ASSERT_EQ(C(30, u"Vue1", u"Client", uintptr_t{0}, uintptr_t{0}, 2048), 1);
    EXPECT_EQ(sLit(u"Vue1", u"Nom"), "Dupont");
    EXPECT_TRUE(bEcrit(u"Vue1", u"Nom", Texte(u"Autre")));
    EXPECT_EQ(sLit(u"Client", u"Nom"), "Dupont");
    EXPECT_EQ(C(110, u"Vue1", u"*"), 1);
    EXPECT_EQ(sLit(u"Vue1", u"Nom"), "");
    // Back: the file's record takes the view's values and keeps its position.
    EXPECT_TRUE(bEcrit(u"Vue1", u"Ville", Texte(u"Nice")));
    // The copy back gives Client the view's empty Nom and Nice while staying on Dupont's record,
    // so Nom is rewritten before the modify. A walk by town then gives Lyon first and DupontNice
    // next.
    ASSERT_EQ(C(30, u"Client", u"Vue1", uintptr_t{0}, uintptr_t{0}, 2048), 1);
    EXPECT_TRUE(bEcrit(u"Client", u"Nom", Texte(u"Dupont")));
    EXPECT_EQ(C(97, u"Client", uintptr_t{0}, uintptr_t{0}, 1024), 1);
    ASSERT_EQ(C(92, u"Client", u"Ville", 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Ville"), "Lyon");
    ASSERT_EQ(C(95, u"Client", u"Ville", 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Nom") + sLit(u"Client", u"Ville"), "DupontNice");

    // Alias values; an accessor on a name that goes becomes invalid.
    EXPECT_EQ(C(26, u"Client_RPL", u"un"), 1);
    EXPECT_EQ(C(27, u"Client_RPL", u"deux"), 1);
    EXPECT_EQ(C(215, u"Client_RPL", u"filtre"), 1);
    EXPECT_EQ(C(215, u"Client", u"filtre"), 0) << "a file is no alias";
    const stNomBase* pAlias = Base().pNom(u"client_rpl");
    ASSERT_NE(pAlias, nullptr);
    EXPECT_EQ(pAlias->sValeur1 + u"/" + pAlias->sValeur2 + u"/" + pAlias->sTexte,
              u"un/deux/filtre");
    // The item accessor's slot 13 answers 1 while the alias exists and 0 once slot 18 removes it.
    // A read through it then fails, and slot 14 releases it.
    void* pAcces = C<void*>(260, u"Client_RPL", u"Nom");
    ASSERT_NE(pAcces, nullptr);
    EXPECT_EQ(nAppelleSlot<int32_t>(pAcces, 13), 1);
    EXPECT_EQ(C(18, u"Client_RPL"), 1);
    EXPECT_EQ(nAppelleSlot<int32_t>(pAcces, 13), 0);
    CValeurEssai Valeur;
    EXPECT_EQ(nAppelleSlot<int32_t>(pAcces, 6, Valeur.p(), -1, 0), 0);
    nAppelleSlot<void>(pAcces, 14);
    // The alias is already gone, so a second removal answers 0; slot 41 removes views only.
    EXPECT_EQ(C(18, u"Client_RPL"), 0);
    EXPECT_EQ(C(41, u"Client_RPL"), 0) << "no such view";
    EXPECT_EQ(C(41, u"Vue1"), 1);
}

TEST_F(CContexteTest, SearchesByValueByCompositeKeyAndByIdentifier)
{
    nAjouteClient(u"Martin", u"Lyon");
    nAjouteClient(u"Dupont", u"Paris");
    nAjouteClient(u"Durand", u"Lyon");
    CValeurEssai Lyon(Texte(u"Lyon"));
    // Searching Ville for Lyon finds Martin, the first Lyon client added.
    ASSERT_EQ(C(250, u"Client", u"Ville", Lyon.p(), 0x4000), 1);
    EXPECT_EQ(sLit(u"Client", u"Nom"), "Martin");
    // A null item continues the search, as slot 127 continues that of slot 252.
    ASSERT_EQ(C(95, u"Client", static_cast<const char16_t*>(nullptr), 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Nom"), "Durand");
    EXPECT_EQ(C(95, u"Client", static_cast<const char16_t*>(nullptr), 128), 0);
    // Slot 252 with continuation by slot 127 walks the same two Lyon records and then stops. Slot
    // 130 afterwards reports no record found.
    ASSERT_EQ(C(252, u"Client", u"Ville", Lyon.p(), 128), 1);
    ASSERT_EQ(C(127, u"Client", static_cast<const char16_t*>(nullptr), 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Nom"), "Durand");
    EXPECT_EQ(C(127, u"Client", static_cast<const char16_t*>(nullptr), 128), 0);
    int32_t bTrouve = 1;
    C(130, &bTrouve, u"Client");
    EXPECT_EQ(bTrouve, 0);

    // Texts beyond ASCII, outside the first plane too, are found and read back as written.
    nAjouteClient(u"Ségolène", u"Zürich \U0001F600");
    nAjouteClient(u"Segolene", u"Zurich");
    CValeurEssai Segolene(Texte(u"Ségolène"));
    ASSERT_EQ(C(250, u"Client", u"Nom", Segolene.p(), 0x4000), 1);
    EXPECT_EQ(sLit(u"Client", u"Ville"), "Zürich \U0001F600");
    // The search for "Ségolène" has no further match, so the unaccented "Segolene" is a different
    // value.
    EXPECT_EQ(C(95, u"Client", static_cast<const char16_t*>(nullptr), 128), 0);
    // "Segolene" was the fifth client added, so identifier 5 reaches it.
    ASSERT_EQ(C(89, u"Client", uint32_t{5}, uint32_t{0}, 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Nom") + " " + sLit(u"Client", u"Ville"), "Segolene Zurich");

    // The composite key's value from its parts, then a search by it.
    CValeurEssai tabParties[2];
    tabParties[0].Pose(Texte(u"Dupont"));
    tabParties[1].Pose(Texte(u"Paris"));
    CValeurEssai Cle;
    // Slot 404 builds the NomVille key value from two parts, Dupont and Paris, as a type 18 text.
    // Searching with it finds client 2.
    ASSERT_EQ(
        C(404, Cle.p(), u"Client", u"NomVille", 2, reinterpret_cast<const uint8_t*>(tabParties), 1),
        1);
    EXPECT_EQ(Cle.nType(), 18);
    ASSERT_EQ(C(250, u"Client", u"NomVille", Cle.p(), 128), 1);
    EXPECT_EQ(sLit(u"Client", u"IDClient"), "2");
    EXPECT_EQ(sLit(u"Client", u"NomVille"), Cle.sTexte());
    // A key built from one part, a key built on an item that is not composite, and a search with
    // the first part alone are all refused.
    EXPECT_EQ(
        C(404, Cle.p(), u"Client", u"NomVille", 1, reinterpret_cast<const uint8_t*>(tabParties), 1),
        0);
    EXPECT_EQ(
        C(404, Cle.p(), u"Client", u"Nom", 2, reinterpret_cast<const uint8_t*>(tabParties), 1), 0);
    CValeurEssai Incomplete(Texte(u"Dupont"));
    EXPECT_EQ(C(250, u"Client", u"NomVille", Incomplete.p(), 128), 0);

    // By automatic identifier, in two 32-bit words.
    ASSERT_EQ(C(89, u"Client", uint32_t{3}, uint32_t{0}, 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Nom"), "Durand");
    EXPECT_EQ(C(89, u"Client", uint32_t{3}, uint32_t{1}, 128), 0);
    EXPECT_EQ(C(89, u"Commande", uint32_t{3}, uint32_t{0}, 128), 0) << "no order yet";
}

TEST_F(CContexteTest, MemosAndTheirInformation)
{
    C(110, u"Client", u"*");
    bEcrit(u"Client", u"Nom", Texte(u"Martin"));
    const uint8_t tabPhoto[] = {0, 1, 2, 0xff};
    ASSERT_EQ(C(12, u"Client", u"Photo", static_cast<const void*>(tabPhoto), uint32_t{4}), 1);
    EXPECT_TRUE(bEcrit(u"Client", u"Notes", Texte(u"très bon client")));
    // Information block: n, name, kind 20, 0, size, time, comment.
    std::vector<uint8_t> tabBloc = {0, 0, 0, 0, 'a', '.', 'j', 'p', 'g', 0};
    // 86400 + 3600 + 61 = 90061 seconds, one day, one hour, one minute and one second; they come
    // back as the date and time fields of the information text.
    for (uint32_t n : {20u, 0u, 4u, 86400u + 3600u + 61u})
        for (int i = 0; i < 4; ++i)
            tabBloc.push_back(static_cast<uint8_t>(n >> (8 * i)));
    tabBloc.insert(tabBloc.end(), {'v', 'u', 0});
    const auto nTaille = static_cast<uint32_t>(tabBloc.size() - 4);
    std::memcpy(tabBloc.data(), &nTaille, 4);
    ASSERT_EQ(C(382, u"Client", 1, static_cast<const void*>(tabBloc.data()),
                static_cast<uint32_t>(tabBloc.size())),
              1);
    ASSERT_EQ(C(16, u"Client", 1024), 1);

    C(110, u"Client", u"*");
    ASSERT_EQ(C(92, u"Client", u"Nom", 128), 1);
    const void* pDonnees = nullptr;
    uint32_t nLue = 0;
    ASSERT_EQ(C(13, u"Client", u"Photo", &pDonnees, &nLue), 1);
    ASSERT_EQ(nLue, 4u);
    EXPECT_EQ(std::memcmp(pDonnees, tabPhoto, 4), 0);
    // A text memo reads as a shared string.
    void* pAcces = C<void*>(260, u"Client", u"Notes");
    CValeurEssai Notes;
    ASSERT_EQ(nAppelleSlot<int32_t>(pAcces, 6, Notes.p(), -1, 0), 1);
    nAppelleSlot<void>(pAcces, 14);
    // A text memo read through an accessor gives a type 19 value, not type 18.
    EXPECT_EQ(Notes.nType(), 19);
    EXPECT_EQ(Notes.sTexte(), "très bon client");
    char16_t* pszInfo = nullptr;
    ASSERT_EQ(C(73, &pszInfo, u"Client", u"Photo"), 1);
    ASSERT_NE(pszInfo, nullptr);
    // Kind 20 reads as IMG and the size 4 as "4", with the fields separated by tabs.
    EXPECT_EQ(std::u16string(pszInfo), u"IMG\ta.jpg\t4\t19700102\t010101\tvu");
    // Slot 10 frees the text and sets the pointer to null.
    C<void>(10, &pszInfo);
    EXPECT_EQ(pszInfo, nullptr);
    // No information, no content: null answers that are no failures.
    ASSERT_EQ(C(73, &pszInfo, u"Client", u"Notes"), 1);
    EXPECT_EQ(pszInfo, nullptr);
    ASSERT_EQ(C(13, u"Client", u"Notes", &pDonnees, &nLue), 1);
    EXPECT_NE(pDonnees, nullptr) << "the text memo's content";
    // Clearing the Photo item alone makes its read answer success with a null pointer and a size
    // of 0.
    C(110, u"Client", u"Photo");
    ASSERT_EQ(C(13, u"Client", u"Photo", &pDonnees, &nLue), 1);
    EXPECT_EQ(pDonnees, nullptr);
    EXPECT_EQ(nLue, 0u);

    // Refused: a memo number the file has not, an item that is no memo, blocks that run past.
    EXPECT_EQ(C(382, u"Client", 2, static_cast<const void*>(tabBloc.data()),
                static_cast<uint32_t>(tabBloc.size())),
              0);
    EXPECT_EQ(C(13, u"Client", u"Nom", &pDonnees, &nLue), 0);
    // A count of 3 is shorter than the size field, and 8 and one byte short end inside the block,
    // so each is refused.
    for (size_t nCoupe : {size_t{3}, size_t{8}, tabBloc.size() - 1})
        EXPECT_EQ(C(382, u"Client", 1, static_cast<const void*>(tabBloc.data()),
                    static_cast<uint32_t>(nCoupe)),
                  0)
            << nCoupe;
    std::vector<uint8_t> tabTabulation(tabBloc);
    // Byte 5 is inside the name "a.jpg".
    tabTabulation[5] = '\t';
    EXPECT_EQ(C(382, u"Client", 1, static_cast<const void*>(tabTabulation.data()),
                static_cast<uint32_t>(tabTabulation.size())),
              0)
        << "a TAB in the name would shift the fields";
    std::vector<uint8_t> tabSansFin(tabBloc);
    // The last byte is the comment's terminator; without it the block is refused.
    tabSansFin.back() = 'x';
    EXPECT_EQ(C(382, u"Client", 1, static_cast<const void*>(tabSansFin.data()),
                static_cast<uint32_t>(tabSansFin.size())),
              0);
}

TEST_F(CContexteTest, AutomaticIdentifiersComeFromHalfOpenRanges)
{
    // The range is half-open, [100, 102): it gives 100 and 101, and a third add answers 0 with
    // "used up" in the error.
    ASSERT_EQ(C(298, u"Client", 0, 1, int64_t{100}, int64_t{102}), 1);
    EXPECT_EQ(nAjouteClient(u"A", u"x"), 100);
    EXPECT_EQ(nAjouteClient(u"B", u"x"), 101);
    EXPECT_EQ(nAjouteClient(u"C", u"x"), 0) << "the range is used up";
    EXPECT_NE(sDerniereErreur().find("used up"), std::string::npos);
    // An adjacent range starts where the last ended; a received one applies the same way.
    ASSERT_EQ(C(380, u"Client", 102u, 0u, 104u, 0u), 1);
    EXPECT_EQ(nAjouteClient(u"C", u"x"), 102);
    EXPECT_EQ(C(298, u"Client", 0, 1, int64_t{5}, int64_t{5}), 0) << "an empty range";
    // 0 names no identifier: a range from 0, a master's, starts at 1.
    ASSERT_EQ(C(298, u"Client", 0, 1, int64_t{0}, int64_t{50}), 1);
    EXPECT_EQ(nAjouteClient(u"Z", u"x"), 1);

    // 1024 keeps a received identifier; 256 replaces it by the range's next.
    ASSERT_EQ(C(298, u"Client", 0, 1, int64_t{1} << 40, (int64_t{1} << 40) + 10), 1);
    C(110, u"Client", u"*");
    bEcrit(u"Client", u"Nom", Texte(u"D"));
    bEcrit(u"Client", u"IDClient", Entier(7));
    ASSERT_EQ(C(16, u"Client", 1024), 1);
    int64_t nId = 0;
    C(99, &nId, u"Client");
    EXPECT_EQ(nId, 7);
    bEcrit(u"Client", u"Nom", Texte(u"E"));
    ASSERT_EQ(C(16, u"Client", 256), 1);
    C(99, &nId, u"Client");
    EXPECT_EQ(nId, int64_t{1} << 40);
    ASSERT_EQ(C(89, u"Client", uint32_t{0}, uint32_t{256}, 128), 1);
    EXPECT_EQ(sLit(u"Client", u"Nom"), "E");
    // Identifiers are unique: a received one already there is a duplicate.
    bEcrit(u"Client", u"Nom", Texte(u"F"));
    bEcrit(u"Client", u"IDClient", Entier(7));
    // A received 7 that is already present makes the add fail, and slot 48 then reports a
    // duplicate.
    EXPECT_EQ(C(16, u"Client", 1024), 0);
    int32_t bDoublon = 0;
    C(48, &bDoublon);
    EXPECT_EQ(bDoublon, 1);
}

// The largest identifier deleted, in the same session or before a reopening, is not given again.
TEST_F(CContexteTest, AnAutomaticIdentifierIsNeverGivenTwice)
{
    // Deleting 2 still gives 3 to the next add. Deleting 3 and reopening still gives 4, so the
    // highest identifier survives both a delete and a reopening.
    EXPECT_EQ(nAjouteClient(u"A", u"x"), 1);
    EXPECT_EQ(nAjouteClient(u"B", u"x"), 2);
    ASSERT_EQ(C(89, u"Client", uint32_t{2}, uint32_t{0}, 128), 1);
    ASSERT_EQ(C(128, u"Client", uintptr_t{0}, 0), 1);
    EXPECT_EQ(nAjouteClient(u"C", u"x"), 3);
    ASSERT_EQ(C(89, u"Client", uint32_t{3}, uint32_t{0}, 128), 1);
    ASSERT_EQ(C(128, u"Client", uintptr_t{0}, 0), 1);
    std::string sErreur;
    ASSERT_TRUE(Base().bOuvre(SCHEMA_ESSAI, m_sChemin, sErreur)) << sErreur;
    EXPECT_EQ(nAjouteClient(u"D", u"x"), 4);
}

// A walk along an item whose current record is written with a value past every other at each
// step ends: it goes on from the record's place after the write, not from the statement the
// write changed under it, which would meet the record again further on.
TEST_F(CContexteTest, AWalkWhoseItemIsWrittenWhileItWalksEnds)
{
    // Each step renames the current record to "Z" plus nPas z's, a name past A, B and C. The first
    // step turns A into "Zz", and the next finds nothing after it. The cap of 20 ends the loop if
    // the walk never stops.
    for (const char16_t* pszNom : {u"A", u"B", u"C"})
        ASSERT_NE(nAjouteClient(pszNom, u"x"), 0);
    int nPas = 0;
    for (int32_t n = C(92, u"Client", u"Nom", 128); n == 1 && nPas < 20;
         n = C(95, u"Client", u"Nom", 128))
    {
        ++nPas;
        const std::u16string sNom = u"Z" + std::u16string(static_cast<size_t>(nPas), u'z');
        ASSERT_TRUE(bEcrit(u"Client", u"Nom", Texte(sNom.c_str())));
        ASSERT_EQ(C(97, u"Client", uintptr_t{0}, uintptr_t{0}, 1024), 1);
    }
    EXPECT_EQ(nPas, 1);
}

TEST_F(CContexteTest, AnEmptyDateReadIsWrittenBackAsItWas)
{
    // The value a read of an empty date or date-time gives goes into another record as it is.
    const int64_t nClient = nAjouteClient(u"Martin", u"Lyon");
    // An order with neither Jour nor Quand written, so both read as empty.
    C(110, u"Commande", u"*");
    bEcrit(u"Commande", u"Numero", Entier(1));
    bEcrit(u"Commande", u"Client", Entier(nClient));
    ASSERT_EQ(C(16, u"Commande", 1024), 1);
    const std::string sVides = sLit(u"Commande", u"Jour") + "|" + sLit(u"Commande", u"Quand");
    for (const char16_t* pszRubrique : {u"Jour", u"Quand"})
    {
        CValeurEssai Valeur;
        void* pAcces = C<void*>(260, u"Commande", pszRubrique);
        ASSERT_NE(pAcces, nullptr);
        // Each empty date is read through the accessor and written straight back into the same
        // buffer; the write must be accepted.
        EXPECT_EQ(nAppelleSlot<int32_t>(pAcces, 6, Valeur.p(), -1, 0), 1);
        EXPECT_EQ(nAppelleSlot<int32_t>(pAcces, 8, Valeur.p(), -1, 0), 1)
            << PlatformVersUtf8(pszRubrique) << " " << sDerniereErreur();
        nAppelleSlot<void>(pAcces, 14);
    }
    // Clearing only the identifier keeps the written-back dates in the buffer, so the second order
    // carries them and must read the same as the first.
    C(110, u"Commande", u"IDCommande");
    bEcrit(u"Commande", u"Numero", Entier(2));
    ASSERT_EQ(C(16, u"Commande", 1024), 1) << sDerniereErreur();
    EXPECT_EQ(sLit(u"Commande", u"Jour") + "|" + sLit(u"Commande", u"Quand"), sVides);
}

TEST_F(CContexteTest, EngineStampsAndRecordStates)
{
    SYSTEMTIME h{2026, 12, 2, 15, 10, 0, 0, 0};
    // The clock is fixed so the stamp that each add and modify writes can be compared with
    // nAttendu.
    PlatformFixeHorloge(&h);
    const int64_t nAttendu = 1797328800; // 2026-12-15 10:00:00 UTC
    nAjouteClient(u"Martin", u"Lyon");
    int32_t nTampon = 0, bSans = 1;
    ASSERT_EQ(C(45, &bSans, u"Client"), 1);
    EXPECT_EQ(bSans, 0);
    ASSERT_EQ(C(403, u"Client", uintptr_t{0}, uintptr_t{0}, uintptr_t{0}, &nTampon, 0), 1);
    EXPECT_EQ(nTampon, nAttendu);
    nTampon = 12345;
    // The last argument 1 writes the given stamp; with 0 the stamp is read.
    ASSERT_EQ(C(403, u"Client", uintptr_t{0}, uintptr_t{0}, uintptr_t{0}, &nTampon, 1), 1);
    EXPECT_EQ(nTampon, 12345);
    ASSERT_EQ(C(92, u"Client", u"Nom", 128), 1);
    nTampon = 0;
    C(403, u"Client", uintptr_t{0}, uintptr_t{0}, uintptr_t{0}, &nTampon, 0);
    EXPECT_EQ(nTampon, 12345) << "kept in the file";
    // A modify stamps again.
    ASSERT_EQ(C(97, u"Client", uintptr_t{0}, uintptr_t{0}, 1024), 1);
    C(403, u"Client", uintptr_t{0}, uintptr_t{0}, uintptr_t{0}, &nTampon, 0);
    EXPECT_EQ(nTampon, nAttendu);
    // The clock is released before the state checks, so nothing below depends on it.
    PlatformFixeHorloge(nullptr);

    // State 2 marks a record until it is written again.
    int32_t nEtat = 0;
    // Slot 53 reads 1 for the written record, 2 after slot 109 marks it, and 1 again after a
    // modify.
    ASSERT_EQ(C(53, &nEtat, u"Client", uintptr_t{0}, uintptr_t{0}), 1);
    EXPECT_EQ(nEtat, 1);
    ASSERT_EQ(C(109, u"Client", uintptr_t{0}, uintptr_t{0}, 128), 1);
    ASSERT_EQ(C(92, u"Client", u"Nom", 128), 1);
    C(53, &nEtat, u"Client", uintptr_t{0}, uintptr_t{0});
    EXPECT_EQ(nEtat, 2);
    ASSERT_EQ(C(97, u"Client", uintptr_t{0}, uintptr_t{0}, 1024), 1);
    C(53, &nEtat, u"Client", uintptr_t{0}, uintptr_t{0});
    EXPECT_EQ(nEtat, 1);

    // Without a current record, or in a file without stamps, there is no stamp.
    C(128, u"Client", uintptr_t{0}, 0);
    C(45, &bSans, u"Client");
    EXPECT_EQ(bSans, 1);
    EXPECT_EQ(C(403, u"Client", uintptr_t{0}, uintptr_t{0}, uintptr_t{0}, &nTampon, 0), 0);
    EXPECT_EQ(C(53, &nEtat, u"Client", uintptr_t{0}, uintptr_t{0}), 0);
}

TEST_F(CContexteTest, AWriteIsInTheFileOnceItsSlotAnswers)
{
    // A process that adds records, restamps the first ones (pages the file already had) and
    // dies without closing anything: whatever its slots answered as done is in the file.
    constexpr int NOMBRE = 400;
    constexpr int RESTAMPES = 50;
    // The parent closes its base, so the child opens the file itself.
    Base().Ferme();
    const pid_t nEnfant = fork();
    ASSERT_GE(nEnfant, 0);
    // _exit skips destructors and exit handlers, so nothing closes or flushes the file. Exit codes
    // 2, 3 and 4 name the stage that failed.
    if (nEnfant == 0)
    {
        std::string sErreur;
        if (!Base().bOuvre(SCHEMA_ESSAI, m_sChemin, sErreur))
            _exit(2);
        // C goes through m_pContexte, so the child points it at the context it opened.
        m_pContexte = Base().pContexte();
        for (int i = 0; i < NOMBRE; ++i)
        {
            const std::u16string sNom = PlatformDepuisUtf8("N" + std::to_string(1000 + i));
            if (nAjouteClient(sNom.c_str(), u"Lyon") == 0)
                _exit(3);
        }
        int32_t nTampon = 0;
        for (int i = 0; i < RESTAMPES; ++i)
        {
            nTampon = 100 + i;
            if (C(i == 0 ? 92 : 95, u"Client", u"Nom", 128) == 0 ||
                C(403, u"Client", uintptr_t{0}, uintptr_t{0}, uintptr_t{0}, &nTampon, 1) == 0)
                _exit(4);
        }
        _exit(0);
    }
    int nStatut = 0;
    ASSERT_EQ(waitpid(nEnfant, &nStatut, 0), nEnfant);
    ASSERT_TRUE(WIFEXITED(nStatut));
    ASSERT_EQ(WEXITSTATUS(nStatut), 0);

    std::string sErreur;
    ASSERT_TRUE(Base().bOuvre(SCHEMA_ESSAI, m_sChemin, sErreur)) << sErreur;
    EXPECT_EQ(nNombre(u"Client"), NOMBRE);
    for (int i = 0; i < NOMBRE; ++i)
    {
        ASSERT_EQ(C(i == 0 ? 92 : 95, u"Client", u"Nom", 128), 1) << i;
        EXPECT_EQ(sLit(u"Client", u"Nom"), "N" + std::to_string(1000 + i));
        int32_t nTampon = 0;
        C(403, u"Client", uintptr_t{0}, uintptr_t{0}, uintptr_t{0}, &nTampon, 0);
        // The first 50 hold 100 + i, at most 149; every other record keeps its clock stamp, which
        // must exceed 150.
        if (i < RESTAMPES)
            EXPECT_EQ(nTampon, 100 + i) << i;
        else
            EXPECT_GT(nTampon, 100 + RESTAMPES) << i;
    }
}

TEST_F(CContexteTest, ConstraintFailuresAndReadErrorsAreTold)
{
    const int64_t nClient = nAjouteClient(u"Martin", u"Lyon");
    // Adds an order with the given number and client link and valid dates, and returns slot 16's
    // answer.
    auto Commande = [&](int32_t nNumero, int64_t nDuClient) {
        C(110, u"Commande", u"*");
        bEcrit(u"Commande", u"Numero", Entier(nNumero));
        bEcrit(u"Commande", u"Client", Entier(nDuClient));
        bEcrit(u"Commande", u"Jour", Texte(u"20261215"));
        bEcrit(u"Commande", u"Quand", Texte(u"20261215103000500"));
        return C(16, u"Commande", 1024);
    };
    auto Drapeaux = [&] {
        // Both flags start at -1, so a slot that writes nothing shows as "-1" in the string.
        int32_t bDoublon = -1, bIntegrite = -1;
        C(48, &bDoublon);
        C(50, &bIntegrite);
        return std::to_string(bDoublon) + std::to_string(bIntegrite);
    };
    // A second order number 1 gives "10", a duplicate. A link to client 99 gives "01", an
    // integrity failure. Only the first order is kept.
    ASSERT_EQ(Commande(1, nClient), 1);
    EXPECT_EQ(Drapeaux(), "00");
    EXPECT_EQ(Commande(1, nClient), 0);
    EXPECT_EQ(Drapeaux(), "10") << "duplicate unique key";
    EXPECT_EQ(Commande(2, 99), 0);
    EXPECT_EQ(Drapeaux(), "01") << "a link to no client";
    EXPECT_FALSE(sDerniereErreur().empty());
    EXPECT_EQ(nNombre(u"Commande"), 1);
    // The same two from a modify; a client still named by an order cannot go.
    ASSERT_EQ(Commande(2, nClient), 1) << sDerniereErreur();
    bEcrit(u"Commande", u"Numero", Entier(1));
    // Renumbering order 2 to 1 is a duplicate. The client cannot be deleted while an order names
    // it, which is an integrity failure.
    EXPECT_EQ(C(97, u"Commande", uintptr_t{0}, uintptr_t{0}, 1024), 0);
    EXPECT_EQ(Drapeaux(), "10");
    ASSERT_EQ(C(92, u"Client", u"Nom", 128), 1);
    EXPECT_EQ(C(128, u"Client", uintptr_t{0}, 0), 0);
    EXPECT_EQ(Drapeaux(), "01");
    // A composite unique key is a duplicate too.
    EXPECT_EQ(nAjouteClient(u"Martin", u"Lyon"), 0);
    EXPECT_EQ(Drapeaux(), "10");

    // Dates read back as they were written.
    ASSERT_EQ(C(92, u"Commande", u"Numero", 128), 1);
    EXPECT_EQ(sLit(u"Commande", u"Jour"), "20261215");
    EXPECT_EQ(sLit(u"Commande", u"Quand"), "20261215103000500");
    // An impossible date text is refused.
    EXPECT_FALSE(bEcrit(u"Commande", u"Jour", Texte(u"20261341")));

    // A read that fails on an injected I/O failure is a real error; a search that finds
    // nothing is not.
    Base().ArmePanne(92, 1, false);
    EXPECT_EQ(C(92, u"Commande", u"Numero", 128), 0);
    int32_t bErreur = 0;
    C(46, &bErreur, 2000);
    EXPECT_EQ(bErreur, 1);
    EXPECT_NE(sDerniereErreur().find("injected"), std::string::npos);
    CValeurEssai Absent(Entier(77));
    EXPECT_EQ(C(250, u"Commande", u"Numero", Absent.p(), 128), 0);
    C(46, &bErreur, 2000);
    EXPECT_EQ(bErreur, 0);
    EXPECT_EQ(C(92, u"Commande", u"Numero", 128), 1) << "failed once only";
}

TEST_F(CContexteTest, FileAndItemObjectsDescribeTheSchema)
{
    // An unknown name gives null, and the last error names it; names are matched regardless of
    // case.
    EXPECT_EQ(C<void*>(261, u"Inconnu"), nullptr);
    EXPECT_NE(sDerniereErreur().find("Inconnu"), std::string::npos);
    void* pFichier = C<void*>(261, u"client");
    ASSERT_NE(pFichier, nullptr);
    EXPECT_EQ(nAppelleSlot<int32_t>(pFichier, 8), 2);
    EXPECT_EQ(nAppelleSlot<int32_t>(pFichier, 9), 1);
    EXPECT_EQ(nAppelleSlot<int32_t>(pFichier, 19), 51);
    // Client has seven items, so index 7 and index -1 are both out of range.
    EXPECT_EQ(nAppelleSlot<int32_t>(pFichier, 39), 7);
    EXPECT_EQ(nAppelleSlot<void*>(pFichier, 34, 7), nullptr);
    EXPECT_EQ(nAppelleSlot<void*>(pFichier, 36, -1), nullptr);
    EXPECT_EQ(nAppelleSlot<const char16_t*>(pFichier, 62), nullptr);
    uint8_t tabIdentite[16], tabAutre[16];
    // Slot 87 fills 16 bytes, which differ between Client and Commande.
    nAppelleSlot<void>(pFichier, 87, tabIdentite);
    void* pCommande = C<void*>(261, u"Commande");
    nAppelleSlot<void>(pCommande, 87, tabAutre);
    EXPECT_NE(std::memcmp(tabIdentite, tabAutre, 16), 0);
    EXPECT_EQ(nAppelleSlot<int32_t>(pCommande, 19), 79);
    nAppelleSlot<int32_t>(pCommande, 9);

    // name, dimension, size, type, memo, sub-items, unique, key, composite, binary memo
    struct stAttendu
    {
        const char16_t* pszNom;
        int32_t tab[9];
    };
    const stAttendu tabAttendus[] = {
        {u"IDClient", {1, 8, 1, 0, 0, 1, 1, 0, 0}},   {u"Nom", {1, 30, 18, 0, 0, 0, 1, 0, 0}},
        {u"Ville", {1, 50, 18, 0, 0, 0, 0, 0, 0}},    {u"Tel", {3, 50, 18, 0, 0, 0, 0, 0, 0}},
        {u"Notes", {1, -1, 18, 1, 0, 0, 0, 0, 0}},    {u"Photo", {1, -1, 31, 1, 0, 0, 0, 0, 1}},
        {u"NomVille", {1, -1, 18, 0, 2, 1, 1, 1, 0}},
    };
    const int tabSlots[] = {18, 20, 21, 25, 28, 29, 30, 32, 41};
    for (int32_t i = 0; i < 7; ++i)
    {
        // Items are reached by index through slot 34 or slot 36 in turn, so both must give the
        // same items in schema order.
        void* pRubrique = nAppelleSlot<void*>(pFichier, i % 2 == 0 ? 34 : 36, i);
        ASSERT_NE(pRubrique, nullptr);
        EXPECT_EQ(std::u16string(nAppelleSlot<const char16_t*>(pRubrique, 16)),
                  tabAttendus[i].pszNom);
        for (int n = 0; n < 9; ++n)
            EXPECT_EQ(nAppelleSlot<int32_t>(pRubrique, tabSlots[n]), tabAttendus[i].tab[n])
                << PlatformVersUtf8(tabAttendus[i].pszNom) << " slot " << tabSlots[n];
        if (i == 6)
        {
            // Sub-items are numbered from 1: part 2 of NomVille is Ville, and parts 0 and 3 do not
            // exist.
            void* pSous = nAppelleSlot<void*>(pRubrique, 63, 2);
            ASSERT_NE(pSous, nullptr);
            EXPECT_EQ(std::u16string(nAppelleSlot<const char16_t*>(pSous, 16)), u"Ville");
            EXPECT_EQ(nAppelleSlot<int32_t>(pSous, 9), 0);
            EXPECT_EQ(nAppelleSlot<void*>(pRubrique, 63, 0), nullptr);
            EXPECT_EQ(nAppelleSlot<void*>(pRubrique, 63, 3), nullptr);
        }
        EXPECT_EQ(nAppelleSlot<int32_t>(pRubrique, 9), 0);
    }
    EXPECT_EQ(nAppelleSlot<int32_t>(pFichier, 9), 0);

    // "ville" belongs to Client, matched regardless of case; Numero belongs to Commande.
    EXPECT_EQ(C(289, u"Client", u"ville"), 1);
    EXPECT_EQ(C(289, u"Client", u"Numero"), 0);
    EXPECT_EQ(C(290, u"Commande"), 0);
    EXPECT_EQ(C(290, u"Inconnu"), 1);
    EXPECT_EQ(C<void*>(260, u"Client", u"Inconnue"), nullptr);

    // Properties: kind, text, and the two alias values of a file.
    CValeurEssai Valeur;
    void* pErreur = pCreeErreurHote();
    const std::pair<int32_t, const char*> tabProprietes[] = {
        {12, "79"}, {93, "vente"}, {1, "Commande"}, {2, "IDCommande"}};
    // Codes 12 and 93 use 1 and give "79", the same value slot 19 returns for Commande, and
    // "vente". Codes 1 and 2 need -1.
    for (const auto& [nCode, pszAttendu] : tabProprietes)
    {
        ASSERT_EQ(
            C(292, u"Commande", nCode == 1 || nCode == 2 ? -1 : 1, nCode, Valeur.p(), pErreur), 1);
        EXPECT_EQ(Valeur.sTexte(), pszAttendu);
    }
    // Code 1 with 1, and code 55, are refused, and the error object is left at level 3.
    EXPECT_EQ(C(292, u"Commande", 1, 1, Valeur.p(), pErreur), 0);
    EXPECT_EQ(C(292, u"Commande", 1, 55, Valeur.p(), pErreur), 0);
    EXPECT_EQ(LitObjetErreur(pErreur).nNiveau, 3);
    LibereErreurHote(pErreur);

    // The file list, the walk item, the walk counts, and walks.
    char16_t* psz = nullptr;
    ASSERT_EQ(C(83, &psz, 256), 1);
    // File names are separated by CR LF. Each returned text is freed through slot 10, and Client
    // has no walk item.
    EXPECT_EQ(std::u16string(psz), u"Client\r\nCommande");
    C<void>(10, &psz);
    ASSERT_EQ(C(311, u"Commande", &psz), 1);
    EXPECT_EQ(std::u16string(psz), u"Numero");
    C<void>(10, &psz);
    ASSERT_EQ(C(311, u"Client", &psz), 1);
    EXPECT_EQ(psz, nullptr);
    int32_t nPrecedent = -1;
    // Slot 432 returns the previous value: 0 the first time, then the 100 just set.
    EXPECT_EQ(C(432, 1, u"Commande", uintptr_t{0}, 100, &nPrecedent), 1);
    EXPECT_EQ(nPrecedent, 0);
    EXPECT_EQ(C(432, 1, u"Commande", uintptr_t{0}, 0, &nPrecedent), 1);
    EXPECT_EQ(nPrecedent, 100);
    // Slot 6 answers 0 until slot 151 starts a walk, and 1 afterwards.
    EXPECT_EQ(C(6), 0) << "no walk started";
    EXPECT_EQ(C(151), 1);
    EXPECT_EQ(Base().nParcours(), 1);
    EXPECT_EQ(C(6), 1);
    EXPECT_EQ(C(8), 1);
    EXPECT_EQ(Base().nAppelsSlot8(), 1);
}

// Every slot of an add, failing in turn: each failure answers 0, fills the last error and adds
// nothing; the add goes through once the countdown is off.
TEST_F(CContexteTest, EverySlotOfAnAddFailsCleanly)
{
    const uint8_t tabPhoto[] = {1, 2, 3};
    // The first four bytes hold 18, the count that follows. Then come an empty name, kind 22, 0,
    // size 3 to match tabPhoto, 0, and an empty comment.
    const uint8_t tabInfo[] = {18, 0, 0, 0, 0, 22, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    auto Ajout = [&] {
        if (C(110, u"Client", u"*") == 0)
            return false;
        void* pNom = C<void*>(260, u"Client", u"Nom");
        if (pNom == nullptr)
            return false;
        CValeurEssai Valeur(Texte(u"Martin"));
        const bool bNom = nAppelleSlot<int32_t>(pNom, 8, Valeur.p(), -1, 0) != 0;
        nAppelleSlot<void>(pNom, 14);
        return bNom &&
               C(12, u"Client", u"Photo", static_cast<const void*>(tabPhoto), uint32_t{3}) != 0 &&
               C(382, u"Client", 1, static_cast<const void*>(tabInfo), uint32_t{sizeof(tabInfo)}) !=
                   0 &&
               C(16, u"Client", 1024) != 0;
    };
    // A first, traced add records the slots it calls, in order; each of them is then made to fail
    // in turn.
    Base().SuitSlots(true);
    ASSERT_TRUE(Ajout());
    const std::vector<int> tabSlots = Base().SlotsAppeles();
    Base().SuitSlots(false);
    ASSERT_EQ(tabSlots, (std::vector<int>{110, 260, 1008, 12, 382, 16}));
    // The traced add is deleted, so each failing attempt must leave the count at 0.
    C(128, u"Client", uintptr_t{0}, 0);
    for (size_t i = 0; i < tabSlots.size(); ++i)
    {
        SCOPED_TRACE(tabSlots[i]);
        Base().ArmePanne(tabSlots[i], 1, false);
        // The host error object is cleared before each attempt, so level 3 must come from that
        // attempt's failure.
        VideErreurHote(C<void*>(265));
        EXPECT_FALSE(Ajout());
        EXPECT_EQ(LitObjetErreur(C<void*>(265)).nNiveau, 3);
        EXPECT_EQ(nNombre(u"Client"), 0);
        Base().DesarmePannes();
    }
    // For good: every later call fails too.
    Base().ArmePanne(16, 1, true);
    EXPECT_FALSE(Ajout());
    EXPECT_FALSE(Ajout());
    Base().DesarmePannes();
    EXPECT_TRUE(Ajout());
    EXPECT_EQ(nNombre(u"Client"), 1);
}

TEST_F(CContexteTest, UnknownNamesFailAndFillTheLastError)
{
    // Each slot that takes a name, given one the context does not know.
    const char16_t* X = u"Inconnu";
    int32_t n = 0;
    int64_t n64 = 0;
    char16_t* psz = nullptr;
    const void* p = nullptr;
    uint32_t nTaille = 0;
    CValeurEssai Valeur(Entier(1));
    // Each entry gives the slot number for the failure text and a call passing the unknown name
    // where a file name goes.
    const std::pair<int, std::function<int32_t()>> tabAppels[] = {
        {12, [&] { return C(12, X, u"Photo", p, uint32_t{0}); }},
        {13, [&] { return C(13, X, u"Photo", &p, &nTaille); }},
        {16, [&] { return C(16, X, 1024); }},
        {30, [&] { return C(30, X, u"Client", uintptr_t{0}, uintptr_t{0}, 2048); }},
        {45, [&] { return C(45, &n, X); }},
        {53, [&] { return C(53, &n, X, uintptr_t{0}, uintptr_t{0}); }},
        {73, [&] { return C(73, &psz, X, u"Photo"); }},
        {89, [&] { return C(89, X, 1u, 0u, 128); }},
        {92, [&] { return C(92, X, u"Nom", 128); }},
        {95, [&] { return C(95, X, u"Nom", 128); }},
        {97, [&] { return C(97, X, uintptr_t{0}, uintptr_t{0}, 1024); }},
        {98, [&] { return C(98, &n, X, 1); }},
        {99, [&] { return C(99, &n64, X); }},
        {109, [&] { return C(109, X, uintptr_t{0}, uintptr_t{0}, 128); }},
        {110, [&] { return C(110, X, u"*"); }},
        {127, [&] { return C(127, X, static_cast<const char16_t*>(nullptr), 128); }},
        {128, [&] { return C(128, X, uintptr_t{0}, 0); }},
        {130, [&] { return C(130, &n, X); }},
        {250, [&] { return C(250, X, u"Nom", Valeur.p(), 128); }},
        {252, [&] { return C(252, X, u"Nom", Valeur.p(), 128); }},
        {298, [&] { return C(298, X, 0, 1, int64_t{1}, int64_t{2}); }},
        {311, [&] { return C(311, X, &psz); }},
        {380, [&] { return C(380, X, 1u, 0u, 2u, 0u); }},
        {382, [&] { return C(382, X, 0, p, uint32_t{0}); }},
        {403, [&] { return C(403, X, uintptr_t{0}, uintptr_t{0}, uintptr_t{0}, &n, 0); }},
        {432, [&] { return C(432, 1, X, uintptr_t{0}, 1, &n); }},
    };
    for (const auto& [nSlot, Appel] : tabAppels)
    {
        // The host error object is cleared before each call; each failure must answer 0 and put
        // the name in the last error.
        VideErreurHote(C<void*>(265));
        EXPECT_EQ(Appel(), 0) << "slot " << nSlot;
        EXPECT_NE(sDerniereErreur().find("Inconnu"), std::string::npos) << "slot " << nSlot;
    }
    // Neither slot 73 nor slot 311 wrote a text for the unknown name.
    EXPECT_EQ(psz, nullptr);
}

} // namespace
