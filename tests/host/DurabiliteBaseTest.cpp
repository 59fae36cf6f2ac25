// The host's database through a process kill: a child writes through the database context and is
// killed at a random moment, again and again; after each kill the file is whole and holds every
// write the child was answered. A file damaged anyway is refused when it is opened.
#include "FixtureBase.h"
#include "common/DossierEssai.h"

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

using namespace hote;
namespace fs = std::filesystem;

namespace
{
// Kills of the test; QZ_KILL_ROUNDS asks for more in a long run.
int nTours()
{
    const char* psz = std::getenv("QZ_KILL_ROUNDS");
    const int n = psz != nullptr ? std::atoi(psz) : 0;
    return n > 0 ? n : 30;
}

// A photo big enough to take overflow pages of its own, different for each record.
constexpr size_t TAILLE_PHOTO = 2600;
std::string sPhoto(int nEtape)
{
    std::string s(TAILLE_PHOTO, '\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>(nEtape * 31 + static_cast<int>(i));
    return s;
}

struct stClient
{
    std::string sVille;
    std::string sPhoto;
    bool operator==(const stClient& c) const { return sVille == c.sVille && sPhoto == c.sPhoto; }
};
// The clients by name.
using CEtat = std::map<std::string, stClient>;

// Step n of the writer, from the clients before it: two adds, a change of a client's town, the
// delete of a client (records are added, rewritten in place and freed; the file grows slowly).
struct stEtape
{
    enum eGenre
    {
        AJOUT,
        MODIFICATION,
        SUPPRESSION,
    } nGenre;
    std::string sNom;
    std::string sVille;
};
stEtape Etape(const CEtat& Etat, int n)
{
    if (n % 4 < 2 || Etat.empty())
        return {stEtape::AJOUT, "N" + std::to_string(n), "Lyon"};
    auto it = Etat.begin();
    std::advance(it, static_cast<long>((static_cast<size_t>(n) * 7919u) % Etat.size()));
    if (n % 4 == 2)
        return {stEtape::MODIFICATION, it->first, "V" + std::to_string(n)};
    return {stEtape::SUPPRESSION, it->first, {}};
}
void Applique(CEtat& Etat, const stEtape& E, int n)
{
    switch (E.nGenre)
    {
    case stEtape::AJOUT:
        Etat[E.sNom] = {E.sVille, sPhoto(n)};
        break;
    case stEtape::MODIFICATION:
        Etat[E.sNom].sVille = E.sVille;
        break;
    case stEtape::SUPPRESSION:
        Etat.erase(E.sNom);
        break;
    }
}

class CDurabiliteTest : public CEssaiBase
{
protected:
    std::u16string U(const std::string& s) { return PlatformDepuisUtf8(s); }

    // One step through the context, as a component writes; true once its last slot answered.
    bool bFait(const stEtape& E, int n)
    {
        if (E.nGenre == stEtape::AJOUT)
        {
            const std::string s = sPhoto(n);
            C(110, u"Client", u"*");
            return bEcrit(u"Client", u"Nom", Texte(U(E.sNom).c_str())) &&
                   bEcrit(u"Client", u"Ville", Texte(U(E.sVille).c_str())) &&
                   C(12, u"Client", u"Photo", static_cast<const void*>(s.data()),
                     static_cast<uint32_t>(s.size())) == 1 &&
                   C(16, u"Client", 1024) == 1;
        }
        CValeurEssai Nom(Texte(U(E.sNom).c_str()));
        if (C(250, u"Client", u"Nom", Nom.p(), 0x4000) != 1)
            return false;
        if (E.nGenre == stEtape::SUPPRESSION)
            return C(128, u"Client", uintptr_t{0}, 0) == 1;
        return bEcrit(u"Client", u"Ville", Texte(U(E.sVille).c_str())) &&
               C(97, u"Client", uintptr_t{0}, uintptr_t{0}, 1024) == 1;
    }

    // The clients the open database holds.
    CEtat Lu()
    {
        CEtat Etat;
        for (int32_t n = C(92, u"Client", u"Nom", 128); n != 0; n = C(95, u"Client", u"Nom", 128))
        {
            const void* p = nullptr;
            uint32_t nOctets = 0;
            C(13, u"Client", u"Photo", &p, &nOctets);
            Etat[sLit(u"Client", u"Nom")] = {
                sLit(u"Client", u"Ville"),
                p != nullptr ? std::string(static_cast<const char*>(p), nOctets) : ""};
        }
        return Etat;
    }

    // PRAGMA integrity_check's answer over a copy of the file and its log as the kill left them
    // (the copy, not the file: reading it back is the engine's own work, checked after).
    std::string sControleCopie()
    {
        const std::string sCopie = m_sChemin + ".copie";
        for (const char* pszSuffixe : {"", "-wal", "-shm"})
            fs::remove(sCopie + pszSuffixe);
        fs::copy_file(m_sChemin, sCopie);
        if (fs::exists(m_sChemin + "-wal"))
            fs::copy_file(m_sChemin + "-wal", sCopie + "-wal");
        sqlite3* pBase = nullptr;
        std::string s = "(not opened)";
        if (sqlite3_open_v2(sCopie.c_str(), &pBase, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        {
            // The copy is thrown away: no checkpoint when it closes.
            s.clear();
            sqlite3_db_config(pBase, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_exec(pBase, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
            sqlite3_exec(
                pBase, "PRAGMA integrity_check",
                [](void* pTexte, int, char** tab, char**) {
                    *static_cast<std::string*>(pTexte) += tab[0] != nullptr ? tab[0] : "";
                    return 0;
                },
                &s, nullptr);
        }
        sqlite3_close(pBase);
        for (const char* pszSuffixe : {"", "-wal", "-shm"})
            fs::remove(sCopie + pszSuffixe);
        return s;
    }
};

TEST_F(CDurabiliteTest, AWriterKilledAtAnyMomentLosesNoAnsweredWriteAndLeavesTheFileWhole)
{
    const unsigned nGraine = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(nGraine));
    std::mt19937 Hasard(nGraine);
    CEtat Etat;      // the clients after the steps done
    int nFaites = 0; // steps the file holds
    for (int nTour = 0, nTotal = nTours(); nTour < nTotal; ++nTour)
    {
        SCOPED_TRACE("kill " + std::to_string(nTour));
        Base().Ferme();
        int tabTube[2];
        ASSERT_EQ(pipe(tabTube), 0);
        const pid_t nEnfant = fork();
        ASSERT_GE(nEnfant, 0);
        if (nEnfant == 0)
        {
            // Each step reported once its last slot answered; the child has the clients so far.
            close(tabTube[0]);
            std::string sErreur;
            if (!Base().bOuvre(SCHEMA_ESSAI, m_sChemin, sErreur))
                _exit(2);
            m_pContexte = Base().pContexte();
            for (int n = nFaites;; ++n)
            {
                const stEtape E = Etape(Etat, n);
                if (!bFait(E, n))
                    _exit(3);
                Applique(Etat, E, n);
                const int32_t nFin = n + 1;
                if (write(tabTube[1], &nFin, sizeof(nFin)) != sizeof(nFin))
                    _exit(4);
            }
        }
        close(tabTube[1]);
        // A kill a quarter of the time while the child opens the file (reading back the log of
        // the last kill), else while it writes.
        int32_t nRecu = 0;
        if (Hasard() % 4 != 0 && read(tabTube[0], &nRecu, sizeof(nRecu)) != sizeof(nRecu))
            nRecu = 0;
        usleep(static_cast<useconds_t>(Hasard() % 8000));
        kill(nEnfant, SIGKILL);
        int32_t nDernier = nFaites;
        nDernier = std::max(nDernier, nRecu);
        while (read(tabTube[0], &nRecu, sizeof(nRecu)) == sizeof(nRecu))
            nDernier = nRecu;
        close(tabTube[0]);
        int nStatut = 0;
        ASSERT_EQ(waitpid(nEnfant, &nStatut, 0), nEnfant);
        ASSERT_TRUE(WIFSIGNALED(nStatut)) << "the child stopped on its own: " << nStatut;

        EXPECT_EQ(sControleCopie(), "ok");
        // Every step answered is there; the one in flight may be too, whole.
        for (; nFaites < nDernier; ++nFaites)
            Applique(Etat, Etape(Etat, nFaites), nFaites);
        CEtat Suivant = Etat;
        Applique(Suivant, Etape(Etat, nFaites), nFaites);
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(SCHEMA_ESSAI, m_sChemin, sErreur)) << sErreur;
        m_pContexte = Base().pContexte();
        const CEtat Fichier = Lu();
        if (Fichier == Suivant)
        {
            Etat = std::move(Suivant);
            ++nFaites;
        }
        else
            ASSERT_TRUE(Fichier == Etat) << "after " << nFaites << " steps the file holds "
                                         << Fichier.size() << " clients, not " << Etat.size();
    }
    EXPECT_GT(nFaites, 0);
}

// A file damaged where the engine reads it last (its middle page), or no database at all: the
// open says so and writes nothing, whether the test opens it or a made context attaches to it.
TEST_F(CDurabiliteTest, ADamagedFileIsRefusedWhenOpenedAndLeftAsItWas)
{
    CDossierDevice Dossier("DB-");
    const std::string sAbime = Dossier.Reel("Base.sqlite").string();
    const struct
    {
        const char* pszCas;
        bool bEnTete; // the header, else the middle page
    } tabCas[] = {{"middle page", false}, {"header", true}};
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        fs::remove(sAbime);
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(SCHEMA_ESSAI, sAbime, sErreur)) << sErreur;
        m_pContexte = Base().pContexte();
        for (int i = 0; i < 200; ++i)
            ASSERT_NE(nAjouteClient(U("N" + std::to_string(i)).c_str(), u"Lyon"), 0);
        Base().Ferme();
        ASSERT_FALSE(fs::exists(sAbime + "-wal")) << "the log is in the file once closed";
        std::string sOctets;
        {
            std::ifstream f(sAbime, std::ios::binary);
            sOctets.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        // Pages in use, from the header (the file may end in unused pages).
        const auto nPage = [&](size_t n) {
            return (static_cast<size_t>(static_cast<uint8_t>(sOctets[n])) << 8) |
                   static_cast<uint8_t>(sOctets[n + 1]);
        };
        const size_t nTaillePage = nPage(16);
        const size_t nPages = nPage(30) | nPage(28) << 16;
        ASSERT_GT(nPages, 4u);
        const size_t nDebut = Cas.bEnTete ? 0 : nTaillePage * (nPages / 2);
        sOctets.replace(nDebut, 100, 100, '\x5a');
        std::ofstream(sAbime, std::ios::binary) << sOctets;

        ASSERT_FALSE(Base().bOuvre(SCHEMA_ESSAI, sAbime, sErreur));
        EXPECT_NE(sErreur.find("Base.sqlite is damaged"), std::string::npos) << sErreur;
        EXPECT_EQ(Base().pContexte(), nullptr);

        // A context the factory makes, attached to the folder, fails with the same reason.
        ASSERT_TRUE(Base().bOuvre(SCHEMA_ESSAI, m_sChemin, sErreur)) << sErreur;
        m_pContexte = Base().pContexte();
        void* p = nAppelleSlot<void*>(pFabriqueHote(), SLOT_FABRIQUE_OBJET, CODE_CONTEXTE,
                                      int32_t{7}, u"TQContextExtended", nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(
            nAppelleSlot<int32_t>(p, 36, Dossier.sDevice("Client.fic").c_str(), u"Client", u""), 0);
        void* pPropre = std::exchange(m_pContexte, p);
        EXPECT_NE(sDerniereErreur().find("Base.sqlite is damaged"), std::string::npos)
            << sDerniereErreur();
        m_pContexte = pPropre;
        nAppelleSlot<void>(p, 237);

        std::ifstream f(sAbime, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(f),
                                std::istreambuf_iterator<char>()) == sOctets)
            << "the damaged file was written to";
        EXPECT_FALSE(fs::exists(sAbime + "-wal"));
    }
}
} // namespace
