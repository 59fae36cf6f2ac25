// Folders through the service object's slots: the folder list, paths created, found and deleted,
// the current e-mail folder; and every call of a session's life failing in turn.
#include "EssaiMessagerie.h"

#include <common/Pannes.h>

#include <string>
#include <vector>

namespace
{
// Each folder test gets one held service with one open session. Every helper passes that session's
// id to the slots. TearDown releases the service only when SetUp got as far as taking it.
class CDossiersTest : public CEssaiMessagerie
{
protected:
    void SetUp() override
    {
        CEssaiMessagerie::SetUp();
        // If the base SetUp failed fatally, this returns before a service is taken. m_pService
        // then stays null, so TearDown skips Relache.
        if (HasFatalFailure())
            return;
        m_pService = pServiceTenu();
        // The session is opened with an empty text and the caller's error object. An answer of 0
        // means the open failed, and the assert ends the test there.
        m_nId = nOuvre(m_pService, u"", m_pErreurAppelant);
        ASSERT_NE(m_nId, 0);
    }
    void TearDown() override
    {
        if (m_pService != nullptr)
            Relache(m_pService);
        CEssaiMessagerie::TearDown();
    }

    static std::u16string sS(const char16_t* pszReste)
    {
        // Joins S and the rest with one backslash, so sS(u"A\\B") is S followed by "\\A\\B". Every
        // expected path below is built this way.
        return std::u16string(S) + u"\\" + pszReste;
    }
    // Splits the listing at each CRLF. An empty text gives no lines at all. A text ending in CRLF
    // gives an empty last line: for "X\r\n", "X" is pushed, no CRLF is found from index 3, and ""
    // is pushed before the break.
    std::vector<std::u16string> Lignes(int32_t nDrapeaux) const
    {
        std::vector<std::u16string> tab;
        const std::u16string s = sListe(m_pService, m_nId, nDrapeaux);
        size_t nDebut = 0;
        while (!s.empty())
        {
            const size_t n = s.find(u"\r\n", nDebut);
            // When n is npos, n - nDebut is still large enough for substr to take the rest of the
            // text.
            tab.push_back(s.substr(nDebut, n - nDebut));
            if (n == std::u16string::npos)
                break;
            nDebut = n + 2;
        }
        return tab;
    }
    int32_t nChemin(int nSlotChemin, const std::u16string& sChemin) const
    {
        // The delete slot takes one more argument, always 0 here. The other path slots take the
        // path alone.
        if (nSlotChemin == SERVICE_SUPPRIME_DOSSIER)
            return nSlot<int32_t>(m_pService, nSlotChemin, m_nId, sChemin.c_str(), 0);
        return nSlot<int32_t>(m_pService, nSlotChemin, m_nId, sChemin.c_str());
    }
    std::u16string sCourant() const
    {
        CChaineResultat Chemin;
        // The slot's answer is only checked here. The text is returned whatever the answer was, so
        // a failed call also shows up in the caller's comparison.
        EXPECT_EQ(nSlot<int32_t>(m_pService, SERVICE_DOSSIER_COURANT, m_nId, Chemin.pDetenteur()),
                  1);
        return Chemin.sTexte();
    }

    void* m_pService = nullptr;
    int32_t m_nId = 0;
};

TEST_F(CDossiersTest, FolderListShowsMailFoldersAllFoldersAndKinds)
{
    const std::u16string s(S);
    // With flags 0 the listing is S followed by its mail folders in the store's own order, with no
    // Contacts, Calendar or Tasks.
    EXPECT_EQ(Lignes(0),
              (std::vector<std::u16string>{s, sS(u"Inbox"), sS(u"Outbox"), sS(u"Sent Items"),
                                           sS(u"Deleted Items"), sS(u"Drafts")}));
    EXPECT_EQ(Lignes(2).size(), 9u);
    EXPECT_EQ(Lignes(2)[6], sS(u"Contacts"));
    // Flags 6 keep the order given by flags 2 and add a tab and a number after each path. Flags 3
    // list the same nine paths sorted by name.
    EXPECT_EQ(Lignes(6), (std::vector<std::u16string>{
                             s + u"\t1", sS(u"Inbox\t3"), sS(u"Outbox\t4"), sS(u"Sent Items\t10"),
                             sS(u"Deleted Items\t5"), sS(u"Drafts\t6"), sS(u"Contacts\t9"),
                             sS(u"Calendar\t8"), sS(u"Tasks\t7")}));
    EXPECT_EQ(Lignes(3),
              (std::vector<std::u16string>{s, sS(u"Calendar"), sS(u"Contacts"),
                                           sS(u"Deleted Items"), sS(u"Drafts"), sS(u"Inbox"),
                                           sS(u"Outbox"), sS(u"Sent Items"), sS(u"Tasks")}));
}

TEST_F(CDossiersTest, PathsAreCreatedFoundAndDeletedThroughDeletedItems)
{
    // Both creates are asserted because every later count and path relies on A and A\B existing.
    ASSERT_EQ(nChemin(SERVICE_CREE_CHEMIN, sS(u"A")), 1);
    ASSERT_EQ(nChemin(SERVICE_CREE_CHEMIN, sS(u"A\\B")), 1);
    // nAvant counts the lines with A and A\B present. Creating an existing path, or S itself, must
    // answer 1 yet add no line.
    const size_t nAvant = Lignes(0).size();
    EXPECT_EQ(nChemin(SERVICE_CREE_CHEMIN, sS(u"A\\B")), 1);
    EXPECT_EQ(nChemin(SERVICE_CREE_CHEMIN, S), 1);
    EXPECT_EQ(Lignes(0).size(), nAvant);
    // Flags 4 without 2 still give the tab and number. The last line is the folder created last.
    EXPECT_EQ(Lignes(4).back(), sS(u"A\\B\t2"));

    // Case and accents of names do not matter in paths, nor a trailing backslash.
    EXPECT_EQ(nChemin(SERVICE_CHANGE_DOSSIER, u"BOITE LOCALE\\a\\b\\"), 1);
    EXPECT_EQ(sCourant(), sS(u"A\\B"));
    // A missing folder answers 0 with the not-found error and leaves the current folder where it
    // was.
    EXPECT_EQ(nChemin(SERVICE_CHANGE_DOSSIER, sS(u"A\\C")), 0);
    EXPECT_EQ(ErreurService(m_pService).nId, 520040u);
    EXPECT_EQ(sCourant(), sS(u"A\\B"));

    // Deleting A moves it, with its child, into Deleted Items. The listing then holds Deleted
    // Items\A\B and no A directly under S.
    EXPECT_EQ(nChemin(SERVICE_SUPPRIME_DOSSIER, sS(u"A")), 1);
    std::vector<std::u16string> tab = Lignes(0);
    EXPECT_EQ(std::count(tab.begin(), tab.end(), sS(u"A")), 0);
    EXPECT_EQ(std::count(tab.begin(), tab.end(), sS(u"Deleted Items\\A\\B")), 1);
    EXPECT_EQ(nChemin(SERVICE_SUPPRIME_DOSSIER, sS(u"Deleted Items\\A")), 1);
    tab = Lignes(0);
    // Deleting inside Deleted Items removes the folders for good, so the listing has lost both A
    // and A\B: nAvant - 2.
    EXPECT_EQ(tab.size(), nAvant - 2);
    EXPECT_EQ(std::count(tab.begin(), tab.end(), sS(u"Deleted Items\\A")), 0);
}

// Folders of one name deleted in turn: each goes into Deleted Items, beside the ones before it
// under a name of its own there; inside Deleted Items, a delete removes it for good.
TEST_F(CDossiersTest, FoldersOfOneNameDeletedInTurnAllGoToDeletedItems)
{
    // Each row gives the path to create (none when null), the path to delete, and where the
    // deleted folder must then be listed. Traced: A\B is made and A deleted, giving Deleted
    // Items\A. A new A deleted through "a\" becomes A (2); the next becomes A (3). Deleting A (2)
    // inside Deleted Items removes it, and the last A takes the freed name A (2).
    const struct
    {
        const char16_t* pszCree;
        const char16_t* pszSupprime;
        const char16_t* pszDansCorbeille;
    } tabCas[] = {
        {u"A\\B", u"A", u"Deleted Items\\A\\B"}, {u"A", u"a\\", u"Deleted Items\\A (2)"},
        {u"A", u"A", u"Deleted Items\\A (3)"},   {nullptr, u"Deleted Items\\A (2)", nullptr},
        {u"A", u"A", u"Deleted Items\\A (2)"},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(PlatformVersUtf8(Cas.pszSupprime));
        if (Cas.pszCree != nullptr)
        {
            ASSERT_EQ(nChemin(SERVICE_CREE_CHEMIN, sS(Cas.pszCree)), 1);
        }
        EXPECT_EQ(nChemin(SERVICE_SUPPRIME_DOSSIER, sS(Cas.pszSupprime)), 1);
        const std::vector<std::u16string> tab = Lignes(0);
        // After every delete, no A remains directly under S.
        EXPECT_EQ(std::count(tab.begin(), tab.end(), sS(u"A")), 0);
        if (Cas.pszDansCorbeille != nullptr)
        {
            EXPECT_EQ(std::count(tab.begin(), tab.end(), sS(Cas.pszDansCorbeille)), 1);
        }
    }
    std::vector<std::u16string> tabCorbeille;
    for (const std::u16string& s : Lignes(0))
    {
        if (s.find(sS(u"Deleted Items\\")) == 0)
            tabCorbeille.push_back(s);
    }
    // Sorted so the check does not depend on the listing's order. A space sorts before a
    // backslash, so "A (2)" comes before "A\B".
    std::sort(tabCorbeille.begin(), tabCorbeille.end());
    EXPECT_EQ(tabCorbeille, (std::vector<std::u16string>{
                                sS(u"Deleted Items\\A"), sS(u"Deleted Items\\A (2)"),
                                sS(u"Deleted Items\\A (3)"), sS(u"Deleted Items\\A\\B")}));
}

TEST_F(CDossiersTest, StoresAndTheirStandardFoldersAreNotDeleted)
{
    // The store root, with and without a trailing backslash, and three standard folders are each
    // refused with the same error id.
    for (const std::u16string& sChemin : {std::u16string(S), std::u16string(S) + u"\\",
                                          sS(u"Deleted Items"), sS(u"Inbox"), sS(u"Contacts")})
    {
        SCOPED_TRACE(std::string(sChemin.begin(), sChemin.end()));
        EXPECT_EQ(nChemin(SERVICE_SUPPRIME_DOSSIER, sChemin), 0);
        EXPECT_EQ(ErreurService(m_pService).nId, 520041u);
    }
    // All nine folders are still listed after the refusals.
    EXPECT_EQ(Lignes(2).size(), 9u);
    // A path under another root gets the not-found id, not the id given for a protected folder.
    EXPECT_EQ(nChemin(SERVICE_SUPPRIME_DOSSIER, u"Ailleurs\\A"), 0);
    EXPECT_EQ(ErreurService(m_pService).nId, 520040u);
}

// Each call of a session's life fails in turn: the slot answers 0 with an error, and nothing the
// messaging library handed out is kept. A run that writes and succeeds leaves the store as it
// found it; the reading runs walk a folder made beforehand, so that failed runs change nothing.
// Each walk runs as four tests (TranchePannes), each from the same start.
class CPannesMessagerieTest : public CEssaiMessagerie, public ::testing::WithParamInterface<int>
{
protected:
    // Every reading run changes into this folder. SetUp makes it beforehand, so reading runs have
    // something to walk without writing.
    static constexpr const char16_t* FIXE = u"Boîte locale\\Fixe\\B";

    // Creates FIXE through a session of its own, closes that session and releases the service.
    // Each run then starts from a store that already holds FIXE.
    void SetUp() override
    {
        CEssaiMessagerie::SetUp();
        if (HasFatalFailure())
            return;
        void* pService = pServiceTenu();
        const int32_t nId = nOuvre(pService, u"", nullptr);
        EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_CREE_CHEMIN, nId, FIXE), 1);
        EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, nId, nullptr), 1);
        Relache(pService);
    }

    bool bSequence(bool bEcrit)
    {
        // Each call numbers a new folder (Essai1, Essai2, ...), so what a failed run left behind
        // never meets the next run's create. sJete is where the first delete moves that folder.
        const std::u16string sDossier = std::u16string(S) + u"\\Essai" + sNumero(++m_nEssai);
        const std::u16string sJete =
            std::u16string(S) + u"\\Deleted Items\\Essai" + sNumero(m_nEssai);
        // Live messaging objects and blocks are counted before the run. The same counts must hold
        // after the close and the releases at the end.
        const unsigned long nObjets = PlatformMapiObjetsVivants();
        const unsigned long nBlocs = PlatformMapiBlocsVivants();
        // A caller's error object of its own, which goes with its component object.
        void* pComposante = m_Composante.Entrees().pfnQueryProxy(60);
        if (pComposante == nullptr)
            return false;
        void* pErreur = nSlot<void*>(pComposante, 17);
        // When no service can be had, slot 6 of the component is called before returning, as at
        // the end of a full run.
        void* pService = pService_();
        if (pService == nullptr)
        {
            nSlot<int32_t>(pComposante, 6);
            return false;
        }
        // The extra reference is the one the closing Relache gives back.
        nSlot<int32_t>(pService, SERVICE_AJOUTE_REFERENCE);
        bool bReussi = false;
        const int32_t nId = nOuvre(pService, u"", pErreur);
        if (nId == 0)
        {
            // A store that cannot be opened leaves its error in the service's object only.
            EXPECT_TRUE(LisErreur(pErreur).nNiveau > 1 || ErreurService(pService).nNiveau > 1);
        }
        else if (bEcrit)
        {
            // The writing run creates the folder, changes into it, reads the current folder,
            // deletes it (it lands as sJete) and then deletes sJete for good. The && chain stops
            // at the first failed step. A run that reaches the end has left the store as it found
            // it.
            bReussi =
                bEtape(pService,
                       nSlot<int32_t>(pService, SERVICE_CREE_CHEMIN, nId, sDossier.c_str())) &&
                bEtape(pService,
                       nSlot<int32_t>(pService, SERVICE_CHANGE_DOSSIER, nId, sDossier.c_str())) &&
                bEtape(pService, bCourant(pService, nId)) &&
                bEtape(pService, nSlot<int32_t>(pService, SERVICE_SUPPRIME_DOSSIER, nId,
                                                sDossier.c_str(), 0)) &&
                bEtape(pService,
                       nSlot<int32_t>(pService, SERVICE_SUPPRIME_DOSSIER, nId, sJete.c_str(), 0));
        }
        else
        {
            CChaineResultat Liste;
            // The reading run changes into FIXE, reads the current folder and lists with flags 6;
            // it writes nothing.
            bReussi =
                bEtape(pService, nSlot<int32_t>(pService, SERVICE_CHANGE_DOSSIER, nId, FIXE)) &&
                bEtape(pService, bCourant(pService, nId)) &&
                bEtape(pService, nSlot<int32_t>(pService, SERVICE_LISTE_DOSSIERS, nId,
                                                Liste.pDetenteur(), 6));
        }
        // The session is closed only if one was opened, and the close must succeed even during a
        // run.
        if (nId != 0)
        {
            EXPECT_EQ(nSlot<int32_t>(pService, SERVICE_FERME, nId, nullptr), 1);
        }
        Relache(pService);
        nSlot<int32_t>(pComposante, 6);
        EXPECT_EQ(PlatformMapiObjetsVivants(), nObjets);
        EXPECT_EQ(PlatformMapiBlocsVivants(), nBlocs);
        return bReussi;
    }

private:
    void* pService_() const { return pService(); }
    static std::u16string sNumero(int n)
    {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
    // A step that answered 0 must have left an error above level 1 in the service's object.
    static bool bEtape(void* pService, int32_t nResultat)
    {
        if (nResultat == 0)
        {
            EXPECT_GT(ErreurService(pService).nNiveau, 1);
        }
        return nResultat != 0;
    }
    static int32_t bCourant(void* pService, int32_t nId)
    {
        CChaineResultat Chemin;
        return nSlot<int32_t>(pService, SERVICE_DOSSIER_COURANT, nId, Chemin.pDetenteur());
    }

    int m_nEssai = 0;
};

TEST_P(CPannesMessagerieTest, EveryMessagingCallFailingInTurnIsReportedAndLeaksNothing)
{
    // Both the writing and the reading run are walked, over slices of 34 and 24 calls. Each walk
    // must report more than 0.
    for (bool bEcrit : {true, false})
        EXPECT_GT(ParcoursTranchePannesPuis(
                      PANNE_MAPI, TranchePannes(GetParam(), bEcrit ? 34 : 24),
                      [this, bEcrit] { return bSequence(bEcrit); }, [] {}),
                  0);
}

TEST_P(CPannesMessagerieTest, EveryAllocationFailingInTurnIsReportedAndLeaksNothing)
{
    EXPECT_GT(ParcoursTranchePannesPuis(
                  PANNE_MEMOIRE, TranchePannes(GetParam(), 132),
                  [this] { return bSequence(false); }, [] {}),
              0);
}

// Four instances, params 0 to 3, each one slice of every walk, named by NomTranchePannes.
INSTANTIATE_TEST_SUITE_P(Parties, CPannesMessagerieTest, ::testing::Range(0, 4),
                         [](const auto& Info) { return NomTranchePannes(Info.param); });
} // namespace
