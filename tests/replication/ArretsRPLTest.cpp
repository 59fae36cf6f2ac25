// Runs stopped by a kill: a child process collecting or applying, on either side, killed at a
// random moment or at a stop point placed in its work, then the step repeated as a user would. Each
// kill must end as the run without it, and the next synchronisation must leave nothing of the
// stopped run. The number of kills and the seed come from QZ_ARRETS_RPL ("count" or "count:seed")
// for long runs.
#include "SitesRPLEssai.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

using namespace hote;
using namespace essai_rpl;
namespace fs = std::filesystem;

namespace
{
// The replica's files with contacts, whose mail is a second unique item.
const std::string SCHEMA_CONTACTS = SCHEMA_REPLICA + R"(fichier Contact 51
rubrique Code 18 taille 10 unique
rubrique Mail 18 taille 20 unique
)";

// A stop point placed in a child's work: it dies at the start of the nAppel-th call of the slot,
// calls of additions (16) counted once the first deletion (128) started.
struct stArret
{
    int nSlot;
    long nAppel;
};
stArret gArret{};
long gnAppels = 0;
bool gbSuppression = false;

void PointArret(int nSlot)
{
    if (nSlot == 128)
        gbSuppression = true;
    if (nSlot == gArret.nSlot && (nSlot != 16 || gbSuppression) && ++gnAppels == gArret.nAppel)
        raise(SIGKILL);
}

class ArretsRPLTest : public ReplicationRPLTest
{
protected:
    // The four steps: 0 the master collects, 1 the subscriber applies, 2 the subscriber
    // collects, 3 the master applies.
    static constexpr int NB_PHASES = 4;

    const stSite& Site(int nPhase) const { return nPhase == 0 || nPhase == 3 ? m_M : m_S1; }
    bool bCollecte(int nPhase) const { return nPhase % 2 == 0; }

    // The step run here; its answer.
    bool bFait(int nPhase)
    {
        const stSite& S = Site(nPhase);
        Ouvre(S);
        if (bCollecte(nPhase))
            return Appel(u"HCreateMoveableReplica",
                         {Texte(S.sDescription.c_str()), Texte(u"s1"), Texte(u"")})
                       .nEntier == 1;
        const fs::path Echange = pEchange(S);
        return !Echange.empty() && bSynchronise(S, sDevice(S, Echange.filename().string()));
    }
    // The exchange waiting in a site's folder (empty when none).
    fs::path pEchange(const stSite& S) const
    {
        for (const auto& e : fs::directory_iterator(Reel(S)))
        {
            if (e.path().extension() == ".RPA")
                return e.path();
        }
        return {};
    }
    // The exchange made at a site carried to its partner's folder.
    void Porte(const stSite& De, const stSite& Vers)
    {
        const fs::path Echange = pEchange(De);
        ASSERT_FALSE(Echange.empty());
        fs::rename(Echange, Reel(Vers) / Echange.filename());
    }
    // The step in a child process killed after that many microseconds, or at the stop point
    // m_pArret places; whether it was killed before it ended.
    bool bTue(int nPhase, long nMicro)
    {
        Base().Ferme();
        m_pOuvert = nullptr;
        const pid_t nFils = fork();
        if (nFils == 0)
        {
            if (m_pArret != nullptr)
            {
                gArret = *m_pArret;
                gnAppels = 0;
                gbSuppression = false;
                Base().SetAvantSlot(PointArret);
            }
            const bool bReussi = bFait(nPhase);
            Base().Ferme();
            _exit(bReussi ? 0 : 1);
        }
        if (m_pArret == nullptr)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(nMicro));
            kill(nFils, SIGKILL);
        }
        int nEtat = 0;
        waitpid(nFils, &nEtat, 0);
        return WIFSIGNALED(nEtat);
    }
    // After a kill the user does the step again unless its result is there: a collection when
    // no exchange came of it, an application with the exchange if it is still there (taken as
    // delivered again, changing nothing, when the stopped run got that far).
    void Reprend(int nPhase)
    {
        const stSite& S = Site(nPhase);
        if (bCollecte(nPhase))
        {
            if (pEchange(S).empty())
            {
                ASSERT_TRUE(bFait(nPhase)) << sErreur();
            }
            return;
        }
        const fs::path Echange = pEchange(S);
        if (Echange.empty())
            return;
        ASSERT_TRUE(bFait(nPhase)) << sErreur();
        EXPECT_FALSE(fs::exists(Echange));
    }

    // Both sites in step, copied aside: each run starts from them.
    void Prepare()
    {
        for (const char16_t* psz : {u"c1", u"c2", u"c3", u"c4", u"c5", u"c6"})
            Client(m_M, psz, u"a");
        Commande(m_M, 10, u"c1");
        Ligne(m_M, u"10-1", 10);
        for (int i = 0; i < m_nContacts; ++i)
            Contact(m_M, "k" + std::to_string(10 + i), "m" + std::to_string(i));
        Cree({&m_S1});
        Echange(m_M, m_S1);
        Echange(m_S1, m_M);
        m_CopieM = CopieSite(&m_M);
        m_CopieS1 = CopieSite(&m_S1);
        m_nDepart = m_nHeure;
    }
    // Edits on both sides, the four steps (one killed after nMicro microseconds when nPhase is
    // one of them), then closing rounds: the data after the steps and after the rounds. The
    // durations of the steps when asked.
    std::string sRun(int nPhaseTuee, long nMicro, bool* pbTue = nullptr,
                     std::vector<long>* ptabDurees = nullptr)
    {
        Restaure(m_M, m_CopieM, true);
        Restaure(m_S1, m_CopieS1, true);
        Horloge(m_nDepart);
        Client(m_M, u"c2", u"m");
        Client(m_M, u"c7", u"m");
        Supprime(m_M, u"Client", Texte(u"c3"));
        Commande(m_M, 11, u"c7");
        Client(m_S1, u"c4", u"s");
        Client(m_S1, u"c8", u"s");
        Supprime(m_S1, u"Client", Texte(u"c5"));
        Supprime(m_S1, u"Ligne", Texte(u"10-1"));
        // A contact added, then every one given another code keeping its mail: the master
        // refuses each new code while the old one holds the mail, and tries it again once the
        // old codes are deleted.
        if (m_nContacts > 0)
            Contact(m_S1, "k00", "n");
        for (int i = 0; i < m_nContacts; ++i)
            RecodeContact(m_S1, "k" + std::to_string(10 + i), "j" + std::to_string(10 + i));
        for (int nPhase = 0; nPhase < NB_PHASES; ++nPhase)
        {
            if (nPhase == nPhaseTuee)
            {
                const bool bTueIci = bTue(nPhase, nMicro);
                if (pbTue != nullptr)
                    *pbTue = bTueIci;
                m_sApresArret = m_nContacts > 0 ? sContacts(Site(nPhase)) : "";
                Reprend(nPhase);
            }
            else
            {
                const auto Debut = std::chrono::steady_clock::now();
                EXPECT_TRUE(bFait(nPhase)) << "step " << nPhase << ": " << sErreur();
                if (ptabDurees != nullptr)
                    ptabDurees->push_back(
                        static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - Debut)
                                              .count()));
            }
            if (nPhase == 0)
                Porte(m_M, m_S1);
            else if (nPhase == 2)
                Porte(m_S1, m_M);
        }
        std::string s = sDonnees(m_M) + sDonnees(m_S1);
        for (int i = 0; i < 2; ++i)
        {
            Echange(m_M, m_S1);
            Echange(m_S1, m_M);
        }
        return s + sDonnees(m_M) + sDonnees(m_S1) + sRestes(m_M) + sRestes(m_S1) +
               (m_nContacts > 0 ? sContacts(m_M) + sContacts(m_S1) : "");
    }
    void Contact(const stSite& Site, const std::string& sCode, const std::string& sMail)
    {
        Ecrit(Site, u"Contact",
              {{u"Code", Texte(PlatformDepuisUtf8(sCode).c_str())},
               {u"Mail", Texte(PlatformDepuisUtf8(sMail).c_str())}});
    }
    void RecodeContact(const stSite& Site, const std::string& sCode, const std::string& sNouveau)
    {
        Ouvre(Site);
        Avance();
        CValeurEssai Code(Texte(PlatformDepuisUtf8(sCode).c_str()));
        ASSERT_EQ(C(250, u"Contact", u"Code", Code.p(), 0x4000), 1);
        ASSERT_TRUE(bEcrit(u"Contact", u"Code", Texte(PlatformDepuisUtf8(sNouveau).c_str())));
        ASSERT_EQ(C(97, u"Contact", 0, 0, 1024), 1) << sDerniereErreur();
    }
    std::string sContacts(const stSite& Site)
    {
        Ouvre(Site);
        return "Contact: " + sPaires(u"Contact", u"Code", u"Mail", "=") + "\n";
    }
    // A site's files other than its description and one synchronisation file.
    std::string sRestes(const stSite& S) const
    {
        std::string s;
        int nSynchro = 0;
        for (const auto& e : fs::directory_iterator(Reel(S)))
        {
            const std::string sNom = e.path().filename().string();
            if (e.path().extension() == ".syn" && nSynchro++ == 0)
                continue;
            if (sNom != "ReplicaMaitre.RPM" && sNom != "Replica_s1.RPL")
                s += " " + sNom;
        }
        return s;
    }

    // With the identifier schema, under policy 1: eight clients in step on both sides, then at
    // one side five modified, two added, two deleted and one re-keyed.
    void Modifie(const stSite& De)
    {
        m_pszSchema = SCHEMA_IDENTIFIANT.c_str();
        Repart(1);
        const char16_t* tabCodes[] = {u"c1", u"c2", u"c3", u"c4", u"c5", u"c6", u"c7", u"c8"};
        for (const char16_t* psz : tabCodes)
            Client(m_M, psz, u"a");
        Cree({&m_S1});
        Echange(m_M, m_S1);
        Echange(m_S1, m_M);
        for (int i = 0; i < 5; ++i)
            Client(De, tabCodes[i], u"m");
        Client(De, u"c9", u"n");
        Client(De, u"d1", u"n");
        Supprime(De, u"Client", Texte(u"c6"));
        Supprime(De, u"Client", Texte(u"c7"));
        Recode(De, u"c8", u"e8");
    }
    // A failure's texts stay in both error objects until cleared: they are no blocks the engine
    // lost. The component object's third word is its error object.
    void VideErreurs()
    {
        hote::VideErreurHote(static_cast<void**>(m_Composante.pGetComposante())[2]);
        hote::VideErreurHote(Base().pDerniereErreur());
        hote::VideCachesHote();
    }

    stCopieSite m_CopieM;
    stCopieSite m_CopieS1;
    uint32_t m_nDepart = 0;
    // Contacts re-keyed by the subscriber in each run, and what a killed step left of them.
    int m_nContacts = 0;
    std::string m_sApresArret;
    const stArret* m_pArret = nullptr;
};

TEST_F(ArretsRPLTest, AKilledStepRepeatedEndsAsTheRunWithoutTheKill)
{
    long nArrets = 8;
    uint32_t nGraine = 52;
    if (const char* psz = std::getenv("QZ_ARRETS_RPL"))
    {
        char* pszFin = nullptr;
        nArrets = std::strtol(psz, &pszFin, 10);
        if (*pszFin == ':')
            nGraine = static_cast<uint32_t>(std::strtoul(pszFin + 1, nullptr, 10));
    }
    Prepare();
    std::vector<long> tabDurees;
    const std::string sAttendu = sRun(-1, 0, nullptr, &tabDurees);
    ASSERT_EQ(tabDurees.size(), size_t{NB_PHASES});
    std::mt19937 Alea(nGraine);
    int tabTues[NB_PHASES] = {};
    int nEssais = 0;
    for (long n = 0; n < nArrets && nEssais < nArrets * 20; ++nEssais)
    {
        const int nPhase = static_cast<int>(n % NB_PHASES);
        // The child starts from a fork: a little longer than the step run here.
        const long nMicro = std::uniform_int_distribution<long>(0, tabDurees[nPhase] * 3 / 2)(Alea);
        SCOPED_TRACE("step " + std::to_string(nPhase) + " killed after " + std::to_string(nMicro) +
                     " us");
        bool bTueIci = false;
        const std::string sFin = sRun(nPhase, nMicro, &bTueIci);
        EXPECT_EQ(sFin, sAttendu);
        if (HasFailure())
            break;
        if (bTueIci)
        {
            ++tabTues[nPhase];
            ++n;
        }
    }
    for (int nPhase = 0; nPhase < NB_PHASES; ++nPhase)
        EXPECT_GE(tabTues[nPhase], nArrets / NB_PHASES) << "step " << nPhase;
    fs::remove_all(m_CopieM.Dossier);
    fs::remove(m_CopieM.Base);
    fs::remove_all(m_CopieS1.Dossier);
    fs::remove(m_CopieS1.Base);
}

// The master killed while it applies contacts re-keyed keeping their mail, refused as duplicates
// and tried again after the file's deletions: a kill between the refusals and their retries (before
// the first deletion, among the deletions, before the first retry, among the retries) ends as the
// run without it. The kill is placed by the work done, whatever the machine's pace.
TEST_F(ArretsRPLTest, AKillBetweenARefusedAdditionAndItsRetryEndsAsTheRunWithoutIt)
{
    m_pszSchema = SCHEMA_CONTACTS.c_str();
    m_pszListe = u"Client\r\nCommande\tMaj\r\nLigne\tMaj\r\nContact";
    m_nContacts = 24;
    Repart(1);
    Prepare();
    const std::string sAttendu = sRun(-1, 0);
    EXPECT_NE(sAttendu.find("j10=m0"), std::string::npos);
    // The contacts' 24 deletions (slot 128) come first of the application's, then the 24 retries
    // (slot 16).
    const stArret tabArrets[] = {{128, 1}, {128, 13}, {16, 1}, {16, 13}, {16, 24}};
    for (const stArret& Arret : tabArrets)
    {
        SCOPED_TRACE("killed at call " + std::to_string(Arret.nAppel) + " of slot " +
                     std::to_string(Arret.nSlot));
        m_pArret = &Arret;
        bool bTueIci = false;
        EXPECT_EQ(sRun(3, 0, &bTueIci), sAttendu);
        m_pArret = nullptr;
        EXPECT_TRUE(bTueIci);
        // The contact added is written (every new code was refused before it), the last code
        // tried again is not.
        EXPECT_NE(m_sApresArret.find("k00=n"), std::string::npos) << m_sApresArret;
        EXPECT_EQ(m_sApresArret.find("j33=m23"), std::string::npos) << m_sApresArret;
        if (HasFailure())
            break;
    }
    fs::remove_all(m_CopieM.Dossier);
    fs::remove(m_CopieM.Base);
    fs::remove_all(m_CopieS1.Dossier);
    fs::remove(m_CopieS1.Base);
}

// What stopped runs leave of a replica goes at its next synchronisation; the files of other
// replicas sharing the folder, and a received exchange, stay.
TEST_F(ArretsRPLTest, TheNextSynchronisationRemovesTheReplicasLeftoversOnly)
{
    Client(m_M, u"c1", u"a");
    Cree({&m_S1});
    Echange(m_M, m_S1);
    const auto Depose = [](const fs::path& Dossier, std::initializer_list<const char*> tab) {
        for (const char* psz : tab)
            std::ofstream(Dossier / psz) << "x";
    };
    const auto Presents = [](const fs::path& Dossier, std::initializer_list<const char*> tab) {
        std::string s;
        for (const char* psz : tab)
            s += fs::exists(Dossier / psz) ? std::string(" ") + psz : "";
        return s;
    };
    Depose(Reel(m_M),
           {"s1_M_009.syn", "To_s1_003.RPA~", "ReplicaMaitre.RPM~", "s2_M_004.syn", "s10_M_001.syn",
            "To_s2_001.RPA~", "From_s1_002.RPA~", "s1_A_000.syn", "s1_M_00X.syn", "s1_M_01.syn"});
    Depose(Reel(m_S1), {"s1_A_007.syn", "From_s1_001.RPA~", "Replica_s1.RPL~", "To_s1_004.RPA~",
                        "s1_M_002.syn", "From_s1_004.RPA"});
    Echange(m_M, m_S1);
    EXPECT_EQ(Presents(Reel(m_M), {"s1_M_009.syn", "To_s1_003.RPA~", "ReplicaMaitre.RPM~"}), "");
    EXPECT_EQ(
        Presents(Reel(m_M), {"s2_M_004.syn", "s10_M_001.syn", "To_s2_001.RPA~", "From_s1_002.RPA~",
                             "s1_A_000.syn", "s1_M_00X.syn", "s1_M_01.syn"}),
        " s2_M_004.syn s10_M_001.syn To_s2_001.RPA~ From_s1_002.RPA~ s1_A_000.syn "
        "s1_M_00X.syn s1_M_01.syn");
    EXPECT_EQ(Presents(Reel(m_S1), {"s1_A_007.syn", "From_s1_001.RPA~", "Replica_s1.RPL~"}), "");
    EXPECT_EQ(Presents(Reel(m_S1), {"To_s1_004.RPA~", "s1_M_002.syn", "From_s1_004.RPA"}),
              " To_s1_004.RPA~ s1_M_002.syn From_s1_004.RPA");
    fs::remove(Reel(m_S1) / "From_s1_004.RPA");
    Echange(m_S1, m_M);
    EXPECT_EQ(sDonnees(m_S1), sDonnees(m_M));
}

// Memory failing at each step, once, while one side applies an exchange that modifies, adds,
// deletes and re-keys records: a run that answers true applied everything, and one that answers
// false is made good by the same exchange applied again.
TEST_F(ArretsRPLTest, AFailureWhileApplyingAnswersFalseAndTheRepeatConverges)
{
    for (const bool bVersMaitre : {false, true})
    {
        SCOPED_TRACE(bVersMaitre ? "the master applies" : "the subscriber applies");
        stSite& De = bVersMaitre ? m_S1 : m_M;
        stSite& Vers = bVersMaitre ? m_M : m_S1;
        Modifie(De);
        const std::u16string sEchange = Transportable(De, Vers, u"s1");
        ASSERT_FALSE(sEchange.empty()) << sErreur();
        const std::string sAttendu = sIdentifiants(De) + sDonnees(De);
        const stCopieSite Copie = CopieSite(&Vers);
        Ouvre(Vers);
        const auto Essai = [&] {
            const bool bReussi = bSynchronise(Vers, sEchange);
            VideErreurs();
            return bReussi;
        };
        // The user applies the exchange again while it is there: applied, or taken as delivered
        // again when only its deletion failed.
        const fs::path Fichier =
            Reel(Vers) / PlatformVersUtf8(sEchange.substr(sEchange.rfind(u'\\') + 1));
        const auto Verifie = [&] {
            if (fs::exists(Fichier))
            {
                EXPECT_TRUE(bSynchronise(Vers, sEchange)) << sErreur();
                EXPECT_FALSE(fs::exists(Fichier));
            }
            VideErreurs();
            EXPECT_EQ(sIdentifiants(Vers) + sDonnees(Vers), sAttendu);
            Restaure(Vers, Copie, true);
            Ouvre(Vers);
        };
        EXPECT_GT(ParcoursTranchePannesPuis(PANNE_MEMOIRE, {PANNE_UNE_FOIS, 1, 0}, Essai, Verifie),
                  0);
        fs::remove_all(Copie.Dossier);
        fs::remove(Copie.Base);
    }
}

// Memory failing at each step, once, while the master collects that exchange: a run that answers
// true made an exchange that brings everything, and after one that answers false the collection
// made again does.
TEST_F(ArretsRPLTest, AFailureWhileCollectingAnswersFalseAndTheRepeatConverges)
{
    Modifie(m_M);
    const std::string sAttendu = sIdentifiants(m_M) + sDonnees(m_M);
    const stCopieSite CopieM = CopieSite(&m_M);
    const stCopieSite CopieS1 = CopieSite(&m_S1);
    const auto Collecte = [&] {
        return AppelleFonction(m_Composante, u"HCreateMoveableReplica",
                               {Texte(m_M.sDescription.c_str()), Texte(u"s1"), Texte(u"")})
                   .nEntier == 1;
    };
    Ouvre(m_M);
    const auto Essai = [&] {
        const bool bReussi = Collecte();
        VideErreurs();
        return bReussi;
    };
    // The exchange there (made again when none is) applied at the subscriber; then the master
    // collects once more, so that every run starts with the same exchange name kept.
    const auto Verifie = [&] {
        if (pEchange(m_M).empty())
        {
            EXPECT_TRUE(Collecte()) << sErreur();
        }
        const fs::path Echange = pEchange(m_M);
        ASSERT_FALSE(Echange.empty());
        fs::rename(Echange, Reel(m_S1) / Echange.filename());
        EXPECT_TRUE(bSynchronise(m_S1, sDevice(m_S1, Echange.filename().string()))) << sErreur();
        EXPECT_EQ(sIdentifiants(m_S1) + sDonnees(m_S1), sAttendu);
        Restaure(m_S1, CopieS1, true);
        Restaure(m_M, CopieM, true);
        Ouvre(m_M);
        EXPECT_TRUE(Collecte());
        Restaure(m_M, CopieM, true);
        Ouvre(m_M);
        VideErreurs();
    };
    EXPECT_GT(ParcoursTranchePannesPuis(PANNE_MEMOIRE, {PANNE_UNE_FOIS, 1, 0}, Essai, Verifie), 0);
    for (const stCopieSite* p : {&CopieM, &CopieS1})
    {
        fs::remove_all(p->Dossier);
        fs::remove(p->Base);
    }
}

} // namespace
