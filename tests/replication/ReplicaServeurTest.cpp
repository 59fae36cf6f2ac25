// Universal replicas through the replication server, in process over the host's database (the
// subscriber) with the stand-in server holding the master: subscribing, downloading, waiting for
// the server, uploading, the data compared row by row, and each failure with its error.
#include "DossierReplicaEssai.h"
#include "FixtureComposante.h"
#include "ServeurRPLEssai.h"

#include <CReplicaUniverselle.h>
#include <ClientQKE.h>
#include <ObjetsHoteRPL.h>

#include <host/QKEHote.h>

#include <runtime/frame/CXServicesHote.h>
#include <runtime/frame/ModuleComposante.h>

#include <platform/DeviceRoot.h>
#include <platform/Kernel.h>
#include <platform/Module.h>
#include <platform/Testing.h>
#include <platform/Text.h>
#include <platform/Time.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace
{
constexpr const char* SCHEMA_CLIENTS = R"(fichier Client 51
rubrique Code 18 taille 10 unique
rubrique Nom 18
rubrique Ville 18
)";
// The same clients, no two of one name.
constexpr const char* SCHEMA_NOMS_UNIQUES = R"(fichier Client 51
rubrique Code 18 taille 10 unique
rubrique Nom 18 unique
rubrique Ville 18
)";

// The host's progress object: its calls as "slot:value".
class CProgressionEssai final : public IXProgression
{
public:
    int32_t nEtapes(int32_t n) override
    {
        tab.push_back("0:" + std::to_string(n));
        return 0;
    }
    int32_t nEtape(int32_t n) override
    {
        tab.push_back("1:" + std::to_string(n));
        return 0;
    }
    std::vector<std::string> tab;
};

class ReplicaServeurTest : public CEssaiComposanteBase, protected CDossierReplicaEssai
{
protected:
    void SetUp() override
    {
        CEssaiComposanteBase::SetUp();
        RouvreBase(m_pszSchema);
        // The replication library the host runs, reached as the component reaches it.
        hote::ReinitialiseQKE();
        hote::DeclareBibliothequeRPL();
        m_pServices = new CXServicesHote;
        ASSERT_TRUE(m_pServices->bLie(GetModuleHandleW(nullptr)));
        m_pAncien = gstModule.pServicesHote;
        gstModule.pServicesHote = m_pServices;
        PrepareDossier("S-");
        m_pServeur =
            std::make_unique<CServeurRPL>(std::string(QZ_BIN_DIR) + "/serveur-" + m_sDossier,
                                          m_pszSchema, "Client", "jean", "pw");
        m_sAdresse = m_pServeur->sAdresse();
        ASSERT_FALSE(m_sAdresse.empty());
        Serveur({"@ecrit", "Client", "Code", "c1", "Nom", "Dupont", "Ville", "Lyon"});
        Serveur({"@ecrit", "Client", "Code", "c2", "Nom", "Martin", "Ville", "Nantes"});
    }
    void TearDown() override
    {
        PlatformSommeilMax(INFINITE);
        PlatformFixeHorloge(nullptr);
        for (CReplicaUniverselle* p : m_tabReplicas)
            p->Detruit();
        EXPECT_EQ(nUsagesBibliotheque(), 0);
        gstModule.pServicesHote = m_pAncien;
        delete m_pServices;
        hote::ReinitialiseQKE();
        m_pServeur.reset();
        fs::remove_all(Reel());
        CEssaiComposanteBase::TearDown();
    }

    void Serveur(const hote::ChampsRPL& R) const
    {
        ASSERT_EQ(m_pServeur->Demande(R).at(0), "0") << R[0];
    }
    // A replica of that name opened through the server in mode 4, with the filter values given.
    CReplicaUniverselle* pOuvre(const char16_t* pszNom,
                                std::vector<const char16_t*> tabValeurs = {},
                                const char* pszMotDePasse = "pw")
    {
        auto* p = new CReplicaUniverselle(m_pComposante, 0);
        m_tabReplicas.push_back(p);
        EXPECT_TRUE(p->bSetNom(pszNom));
        p->SetRepertoire(sDevice().c_str());
        fs::create_directories(Reel(PlatformVersUtf8(pszNom)));
        const std::u16string sAdresse = PlatformDepuisUtf8(m_sAdresse);
        const std::u16string sMotDePasse = PlatformDepuisUtf8(pszMotDePasse);
        if (!p->bOuvreBibliotheque(sAdresse.c_str(), u"jean", sMotDePasse.c_str(), 4))
            return p;
        for (const char16_t* psz : tabValeurs)
            EXPECT_TRUE(p->pGetDescription()->bAjouteParametre(u"", psz));
        return p;
    }
    // Every client as "code:name:town ", in code order.
    std::string sLignes()
    {
        std::string s;
        for (int32_t b = C(92, u"Client", u"Code", 128); b != 0; b = C(95, u"Client", u"Code", 128))
            s += sLit(u"Client", u"Code") + ":" + sLit(u"Client", u"Nom") + ":" +
                 sLit(u"Client", u"Ville") + " ";
        return s;
    }
    std::string sLignesMaitre() const
    {
        return m_pServeur->sDemande({"@lignes", "Client", "Code", "Nom", "Ville"});
    }
    void Ecrit(const char16_t* pszCode, const char16_t* pszNom, const char16_t* pszVille)
    {
        CValeurEssai Cle(Texte(pszCode));
        C(250, u"Client", u"Code", Cle.p(), 0x4000);
        int32_t bTrouve = 0;
        C(130, &bTrouve, u"Client");
        if (bTrouve == 0)
            C(110, u"Client", u"*");
        ASSERT_TRUE(bEcrit(u"Client", u"Code", Texte(pszCode)));
        ASSERT_TRUE(bEcrit(u"Client", u"Nom", Texte(pszNom)));
        ASSERT_TRUE(bEcrit(u"Client", u"Ville", Texte(pszVille)));
        ASSERT_EQ(bTrouve != 0 ? C(97, u"Client", 0, 0, 1024) : C(16, u"Client", 1024), 1)
            << sDerniereErreur();
    }
    size_t nQuestions(const std::string& sProcedure) const
    {
        size_t n = 0;
        for (const std::string& s : m_pServeur->Journal())
            n += s.rfind(sProcedure + "(", 0) == 0 ? 1 : 0;
        return n;
    }
    // The engine's stamps count in seconds: changes made after an exchange come a second later.
    // Rather than waiting for it, the clocks of this process and of the server are fixed, and
    // put forward a second each time.
    void SecondeSuivante()
    {
        if (m_nHorloge == 0)
        {
            SYSTEMTIME Heure{};
            GetSystemTime(&Heure);
            FILETIME Fichier{};
            ASSERT_TRUE(SystemTimeToFileTime(&Heure, &Fichier));
            m_nHorloge = (uint64_t{Fichier.dwHighDateTime} << 32) | Fichier.dwLowDateTime;
        }
        m_nHorloge += 10'000'000;
        const FILETIME Fichier{static_cast<DWORD>(m_nHorloge),
                               static_cast<DWORD>(m_nHorloge >> 32)};
        SYSTEMTIME Heure{};
        ASSERT_TRUE(FileTimeToSystemTime(&Fichier, &Heure));
        PlatformFixeHorloge(&Heure);
        Serveur({"@horloge", std::to_string(m_nHorloge)});
    }
    std::string sErreur() const
    {
        return PlatformVersUtf8(Erreur().pszGetMessage()) + " " +
               PlatformVersUtf8(Erreur().pszGetInfoDebug());
    }
    // A synchronisation with options, as ReplicSynchronize runs it.
    bool bSynchronise(CReplicaUniverselle* p, int32_t nOptions, IXProgression* pProgression)
    {
        return p->bSynchronise(nullptr, pProgression, nOptions);
    }

    CXServicesHote* m_pServices = nullptr;
    CXServicesHote* m_pAncien = nullptr;
    std::unique_ptr<CServeurRPL> m_pServeur;
    std::string m_sAdresse; // kept when the server goes
    std::vector<CReplicaUniverselle*> m_tabReplicas;
    uint64_t m_nHorloge = 0; // file time the clocks are fixed at (0: not fixed)
    const char* m_pszSchema = SCHEMA_CLIENTS;
};

class ReplicaServeurNomsTest : public ReplicaServeurTest
{
protected:
    ReplicaServeurNomsTest() { m_pszSchema = SCHEMA_NOMS_UNIQUES; }
};

TEST_F(ReplicaServeurTest, SubscribesDownloadsWaitsAndUploadsUntilBothSidesHoldTheSameRows)
{
    CReplicaUniverselle* p = pOuvre(u"Clients", {u"Lyon", u"Nantes"});
    ASSERT_EQ(p->nGetMode(), 4) << sErreur();
    EXPECT_EQ(p->bEstInitialise(), 0);

    // The server prepares the exchange file for two questions.
    m_pServeur->Etats({2, 2});
    PlatformSommeilMax(1);
    CProgressionEssai Progression;
    ASSERT_EQ(p->bPremiereSynchroSlot(nullptr, &Progression, nullptr), 1) << sErreur();
    EXPECT_EQ(sLignes(), "c1:Dupont:Lyon c2:Martin:Nantes ");
    EXPECT_EQ(sLignes(), sLignesMaitre());
    EXPECT_EQ(p->bEstInitialise(), 1);
    EXPECT_EQ(Progression.tab, (std::vector<std::string>{"0:6", "1:25584", "1:25585", "1:25581",
                                                         "1:25581", "1:25583", "1:25578"}));
    const std::vector<std::string> tabJournal = m_pServeur->Journal();
    ASSERT_GE(tabJournal.size(), 7u);
    // The filter values go as parameters without name, in argument order; the subscriber
    // number the server gave names the description and the exchange file.
    EXPECT_EQ(std::vector<std::string>(tabJournal.begin(), tabJournal.begin() + 5),
              (std::vector<std::string>{"bInit(jean)", "VideParametreFiltre()",
                                        "AjouteParametreFiltre(<>|Lyon)",
                                        "AjouteParametreFiltre(<>|Nantes)", "nAbonne(Clients)"}));
    const std::string sNumero = tabJournal[5].substr(7, tabJournal[5].size() - 8);
    EXPECT_EQ(tabJournal[5], "GetRPL(" + sNumero + ")");
    EXPECT_EQ(tabJournal[6], "GenererRPA(" + sNumero + ")");
    EXPECT_EQ(nQuestions("VerifieRPA"), 3u);
    EXPECT_TRUE(fs::exists(Reel("Clients/Clients.RPL")));

    // Options 2 while the server prepares: nothing downloaded, the subscriber's changes sent.
    SecondeSuivante();
    Ecrit(u"c3", u"Durand", u"Lille");
    Serveur({"@ecrit", "Client", "Code", "c2", "Nom", "Martin", "Ville", "Brest"});
    SecondeSuivante();
    m_pServeur->Etats({2});
    Progression.tab.clear();
    ASSERT_TRUE(bSynchronise(p, 2, &Progression)) << sErreur();
    EXPECT_EQ(Progression.tab, (std::vector<std::string>{"0:2", "1:25580", "1:25582"}));
    EXPECT_EQ(sLignesMaitre(), "c1:Dupont:Lyon c2:Martin:Brest c3:Durand:Lille ");
    EXPECT_EQ(sLignes(), "c1:Dupont:Lyon c2:Martin:Nantes c3:Durand:Lille ");

    // Options 4: a new exchange file asked for, waited for and applied before the upload.
    SecondeSuivante();
    m_pServeur->Etats({2, 2});
    Progression.tab.clear();
    ASSERT_TRUE(bSynchronise(p, 4, &Progression)) << sErreur();
    EXPECT_EQ(Progression.tab,
              (std::vector<std::string>{"0:2", "0:6", "1:25581", "1:25581", "1:25583", "1:25578",
                                        "1:25580", "1:25582"}));
    EXPECT_EQ(sLignes(), "c1:Dupont:Lyon c2:Martin:Brest c3:Durand:Lille ");
    EXPECT_EQ(sLignes(), sLignesMaitre());
}
// A record the device keeps apart holds back none of its own changes: the master's c1 takes the
// name c2 gives up in the same exchange, refused at the device before c2's change came (a unique
// item is part of the key, so c1 arrives as a new key with its old one deleted). The device's new
// client still reaches the master, and the call answers false with 180045; the next one brings
// c1 across.
TEST_F(ReplicaServeurNomsTest, ARecordKeptApartHoldsBackNoneOfTheDevicesChanges)
{
    CReplicaUniverselle* p = pOuvre(u"Clients");
    m_pServeur->Etats({2});
    PlatformSommeilMax(1);
    ASSERT_EQ(p->bPremiereSynchroSlot(nullptr, nullptr, nullptr), 1) << sErreur();
    SecondeSuivante();
    Serveur({"@ecrit", "Client", "Code", "c2", "Nom", "Martin2", "Ville", "Nantes"});
    Serveur({"@ecrit", "Client", "Code", "c1", "Nom", "Martin", "Ville", "Lyon"});
    Ecrit(u"c3", u"Durand", u"Lille");
    SecondeSuivante();
    m_pServeur->Etats({2});
    CProgressionEssai Progression;
    EXPECT_FALSE(bSynchronise(p, 4, &Progression));
    EXPECT_EQ(Erreur().nGetIdErreur(), 180045u) << sErreur();
    EXPECT_EQ(Progression.tab,
              (std::vector<std::string>{"0:2", "0:6", "1:25581", "1:25581", "1:25583", "1:25578",
                                        "1:25580", "1:25582"}));
    EXPECT_EQ(sLignesMaitre(), "c1:Martin:Lyon c2:Martin2:Nantes c3:Durand:Lille ");
    EXPECT_EQ(sLignes(), "c2:Martin2:Nantes c3:Durand:Lille ");
    SecondeSuivante();
    m_pServeur->Etats({2});
    ASSERT_TRUE(bSynchronise(p, 4, nullptr)) << sErreur();
    EXPECT_EQ(sLignes(), sLignesMaitre());
}

// An exchange file the device uploads again after a newer one is refused by the master: applied,
// it would bring back what the newer one replaced.
TEST_F(ReplicaServeurTest, AnOlderExchangeFileUploadedAgainIsRefused)
{
    CReplicaUniverselle* p = pOuvre(u"Clients", {u"Lyon", u"Nantes"});
    m_pServeur->Etats({2, 2});
    PlatformSommeilMax(1);
    ASSERT_EQ(p->bPremiereSynchroSlot(nullptr, nullptr, nullptr), 1) << sErreur();
    for (const char16_t* pszVille : {u"Lille", u"Metz"})
    {
        SecondeSuivante();
        Ecrit(u"c3", u"Durand", pszVille);
        SecondeSuivante();
        m_pServeur->Etats({2});
        ASSERT_TRUE(bSynchronise(p, 2, nullptr)) << sErreur();
    }
    EXPECT_EQ(sLignesMaitre(), "c1:Dupont:Lyon c2:Martin:Nantes c3:Durand:Metz ");
    // The first upload, sent again in a session of the same user.
    std::vector<fs::path> tabEnvoyes;
    for (const auto& e : fs::directory_iterator(Reel("Clients")))
    {
        if (e.path().extension() == ".RPA")
            tabEnvoyes.push_back(e.path());
    }
    std::sort(tabEnvoyes.begin(), tabEnvoyes.end());
    ASSERT_EQ(tabEnvoyes.size(), 2u);
    std::ifstream f(tabEnvoyes[0], std::ios::binary);
    const std::string sOctets((std::istreambuf_iterator<char>(f)), {});
    const hote::ChampsRPL Session = m_pServeur->Demande({"bInit", "jean", "pw"});
    ASSERT_EQ(Session.at(0), "0");
    const hote::ChampsRPL R = m_pServeur->Demande(
        {"UploadRPA", Session.at(1), "Clients", tabEnvoyes[0].filename().string(), sOctets});
    EXPECT_NE(R.at(0), "0");
    EXPECT_EQ(sLignesMaitre(), "c1:Dupont:Lyon c2:Martin:Nantes c3:Durand:Metz ");
}

} // namespace

TEST_F(ReplicaServeurTest, AServerPreparingForeverEndsTheWaitWith180055)
{
    CReplicaUniverselle* p = pOuvre(u"Clients");
    m_pServeur->Etats({2}, true);
    PlatformSommeilMax(0);
    const auto Debut = std::chrono::steady_clock::now();
    EXPECT_EQ(p->bPremiereSynchroSlot(nullptr, nullptr, nullptr), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - Debut, std::chrono::seconds(30));
    EXPECT_EQ(Erreur().nGetIdErreur(), 180055u);
    EXPECT_EQ(nQuestions("VerifieRPA"), 600u);
    EXPECT_EQ(nQuestions("sGetRPA"), 0u);
    EXPECT_EQ(sLignes(), "");
}

// The names of a folder's files.
std::set<std::string> Noms(const fs::path& Dossier)
{
    std::set<std::string> tab;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(Dossier, e))
        tab.insert(f.path().filename().string());
    return tab;
}

TEST_F(ReplicaServeurTest, TheLibraryWritesOnlyAPlainExchangeFileNameInTheReplicaDirectory)
{
    fs::create_directories(Reel("Ailleurs"));
    const struct
    {
        std::string sNom;  // what the server names
        fs::path Ailleurs; // where the file must not land (empty: nowhere else to look)
    } tabCas[] = {
        {PlatformVersUtf8(sDevice("Ailleurs\\x.RPA")), Reel("Ailleurs/x.RPA")},
        {"sous\\y.RPA", Reel("Clients2/sous/y.RPA")},
        {"sous/y.RPA", Reel("Clients3/sous/y.RPA")},
        {"..\\Ailleurs\\z.RPA", Reel("Ailleurs/z.RPA")},
        {"..", {}},
        {"Clients6.RPL", {}}, // the replica's own description
        {"x.txt", {}},
        {"x.rpa", {}}, // the engine takes no other case
        {".RPA", {}},
        {"x:y.RPA", {}},
    };
    int i = 0;
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.sNom);
        const std::string sReplica = "Clients" + std::to_string(++i);
        fs::create_directories(Reel(sReplica + "/sous"));
        Serveur({"@chemin", Cas.sNom});
        CReplicaUniverselle* p = pOuvre(PlatformDepuisUtf8(sReplica).c_str());
        EXPECT_EQ(p->bPremiereSynchroSlot(nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(Erreur().nGetIdErreur(), 1003u);
        EXPECT_NE(sErreur().find("no plain exchange file name"), std::string::npos) << sErreur();
        EXPECT_TRUE(Cas.Ailleurs.empty() || !fs::exists(Cas.Ailleurs));
        // Only the subscriber description the library fetched, intact.
        EXPECT_EQ(Noms(Reel(sReplica)), (std::set<std::string>{sReplica + ".RPL", "sous"}));
        std::ifstream f(Reel(sReplica + "/" + sReplica + ".RPL"));
        const std::string sRPL((std::istreambuf_iterator<char>(f)), {});
        EXPECT_NE(sRPL.find("IDUser = " + sReplica), std::string::npos);
        EXPECT_TRUE(fs::is_empty(Reel(sReplica + "/sous")));
        EXPECT_EQ(sLignes(), "");
    }
    EXPECT_TRUE(fs::is_empty(Reel("Ailleurs")));

    // A plain name is written whole under that name and applied.
    Serveur({"@chemin", "Autre.RPA"});
    CReplicaUniverselle* p = pOuvre(u"Dernier");
    ASSERT_EQ(p->bPremiereSynchroSlot(nullptr, nullptr, nullptr), 1) << sErreur();
    EXPECT_EQ(sLignes(), sLignesMaitre());
    for (const std::string& sNom : Noms(Reel("Dernier")))
        EXPECT_NE(sNom.rfind(".rpl-", 0), 0u) << sNom;
}

// The library writes a file whole or not at all: when its bytes or its name are refused, the
// call fails with the library's own error and its temporary file goes too.
TEST_F(ReplicaServeurTest, AFileTheLibraryCannotWriteLeavesNoTemporaryFile)
{
    const auto Appelle = [](const char16_t* pszNom, const std::vector<hote::stValeurHote>& tab) {
        std::optional<hote::stValeurHote> Retour;
        std::u16string sErreur;
        EXPECT_TRUE(hote::ProcedureQZL(pszNom)(tab, Retour, sErreur)) << PlatformVersUtf8(sErreur);
        return Retour.value_or(hote::ValeurEntier(0));
    };
    const hote::stValeurHote Instance = Appelle(u"nNew", {});
    ASSERT_EQ(Appelle(u"bInit", {Instance, hote::ValeurTexte(PlatformDepuisUtf8(m_sAdresse)),
                                 hote::ValeurTexte(u"jean"), hote::ValeurTexte(u"pw")})
                  .nEntier,
              1);
    const hote::stValeurHote Abonne = hote::ValeurTexte(PlatformDepuisUtf8(
        std::to_string(Appelle(u"nAbonne", {Instance, hote::ValeurTexte(u"Clients")}).nEntier)));
    ASSERT_EQ(Appelle(u"GenererRPA", {Instance, Abonne}).nEntier, 1);
    Serveur({"@chemin", "Bloque.RPA"});
    fs::create_directories(Reel("Octets"));
    fs::create_directories(Reel("Nom/Bloque.RPA"));
    const struct
    {
        const char16_t* pszProcedure;
        const char* pszDossier;
        bool bOctetsRefuses;           // else the name is a folder's
        std::set<std::string> tabNoms; // what the folder holds after the call
    } tabCas[] = {
        {u"GetRPL", "Octets", true, {}},
        {u"sGetRPA", "Nom", false, {"Bloque.RPA"}},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(PlatformVersUtf8(Cas.pszProcedure));
        // Files of this process limited to 16 bytes for the call alone, a write past them
        // failing rather than ending the process.
        rlimit Avant{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Avant), 0);
        const auto pfnAvant = signal(SIGXFSZ, SIG_IGN);
        rlimit Limite = Avant;
        Limite.rlim_cur = Cas.bOctetsRefuses ? 16 : Avant.rlim_cur;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Limite), 0);
        const hote::stValeurHote Resultat =
            Appelle(Cas.pszProcedure, {Instance, Abonne, hote::ValeurTexte(sDevice(Cas.pszDossier)),
                                       hote::ValeurTexte(u"Clients")});
        setrlimit(RLIMIT_FSIZE, &Avant);
        signal(SIGXFSZ, pfnAvant);
        EXPECT_TRUE(Resultat.nEntier == 0 && Resultat.sTexte.empty());
        EXPECT_EQ(Appelle(u"nGetCodeErreur", {Instance}).nEntier, 1002);
        EXPECT_EQ(Noms(Reel(Cas.pszDossier)), Cas.tabNoms);
    }
}

// Should the library answer one of the replica's own files, the replica takes it for no
// exchange file: it is neither applied nor deleted.
TEST_F(ReplicaServeurTest, TheReplicasOwnFilesAreNeverTakenForAnExchangeFile)
{
    std::u16string sReponse;
    int i = 0;
    for (const char* pszFichier : {".RPL", ".rpl", ".Rpm", ".RPP", ".RPL. "})
    {
        SCOPED_TRACE(pszFichier);
        const std::string sReplica = "Clients" + std::to_string(++i);
        CReplicaUniverselle* p = pOuvre(PlatformDepuisUtf8(sReplica).c_str());
        sReponse = sDevice(sReplica + "\\" + sReplica + pszFichier);
        hote::DeclareProcedureQZL(u"sGetRPA",
                                  [&](const std::vector<hote::stValeurHote>&,
                                      std::optional<hote::stValeurHote>& Retour, std::u16string&) {
                                      Retour = hote::ValeurTexte(sReponse);
                                      return true;
                                  });
        CProgressionEssai Progression;
        EXPECT_EQ(p->bPremiereSynchroSlot(nullptr, &Progression, nullptr), 0);
        EXPECT_EQ(Erreur().nGetIdErreur(), 180055u);
        // Refused at the download: the synchronisation from the file (25578) never started.
        EXPECT_EQ(Progression.tab.back(), "1:25583");
        std::ifstream f(Reel(sReplica + "/" + sReplica + ".RPL"));
        const std::string sRPL((std::istreambuf_iterator<char>(f)), {});
        EXPECT_NE(sRPL.find("IDUser = " + sReplica), std::string::npos);
        EXPECT_EQ(sLignes(), "");
    }
}

// Only "0" grants: an answer whose code is no number is a refusal of the library's own.
TEST_F(ReplicaServeurTest, AnAnswerCodeThatIsNoNumberIsARefusal)
{
    for (const char* pszCode : {"abc", "", " 0", "0x", "+0", "-", "99999999999", "0 "})
    {
        SCOPED_TRACE(std::string("code \"") + pszCode + "\"");
        Serveur({"@refus", "bInit", pszCode, "granted?", "1"});
        CReplicaUniverselle* p = pOuvre(u"Clients");
        EXPECT_EQ(p->nGetMode(), 0);
        EXPECT_EQ(Erreur().nGetIdErreur(), 1003u);
        EXPECT_NE(sErreur().find("granted?"), std::string::npos) << sErreur();
    }
    Serveur({"@refus", "bInit", "-7", "refused", "1"});
    EXPECT_EQ(pOuvre(u"Clients")->nGetMode(), 0);
    EXPECT_EQ(Erreur().nGetIdErreur(), static_cast<uint32_t>(-7));
    EXPECT_EQ(pOuvre(u"Clients")->nGetMode(), 4);
}

TEST_F(ReplicaServeurTest, LibraryFailuresGiveTheServersCodeAndText)
{
    const struct
    {
        const char* pszProcedure;
        std::vector<std::string> tabProgression; // up to the failure
    } tabCas[] = {
        {"VideParametreFiltre", {}},
        {"nAbonne", {"0:6", "1:25584"}},
        {"GetRPL", {"0:6", "1:25584", "1:25585"}},
        {"GenererRPA", {"0:6", "1:25584", "1:25585", "1:25581"}},
        {"VerifieRPA", {"0:6", "1:25584", "1:25585", "1:25581", "1:25581"}},
        {"sGetRPA", {"0:6", "1:25584", "1:25585", "1:25581", "1:25581", "1:25583"}},
    };
    int i = 0;
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszProcedure);
        m_pServeur->Refuse(Cas.pszProcedure, 40 + i, std::string("refused by ") + Cas.pszProcedure,
                           1);
        const std::u16string sNom = u"Clients" + PlatformDepuisUtf8(std::to_string(++i));
        CReplicaUniverselle* p = pOuvre(sNom.c_str());
        CProgressionEssai Progression;
        void* pErreur = hote::pCreeErreurHote();
        EXPECT_EQ(hote::nAppelleSlot<int32_t>(p, 21, nullptr, &Progression, pErreur), 0);
        const hote::stLectureErreur E = hote::LitObjetErreur(pErreur);
        hote::LibereErreurHote(pErreur);
        // A failed call of a procedure without answer carries the library's own call error.
        if (std::string(Cas.pszProcedure) == "VideParametreFiltre")
            EXPECT_EQ(E.nId, 1u);
        else
            EXPECT_EQ(E.nId, static_cast<uint32_t>(39 + i));
        EXPECT_NE(PlatformVersUtf8(E.sMessage).find(std::string("refused by ") + Cas.pszProcedure),
                  std::string::npos)
            << PlatformVersUtf8(E.sMessage);
        EXPECT_EQ(Progression.tab, Cas.tabProgression);
    }

    // The upload, once the rest went through.
    CReplicaUniverselle* p = pOuvre(u"Envoi");
    ASSERT_EQ(p->bPremiereSynchroSlot(nullptr, nullptr, nullptr), 1) << sErreur();
    m_pServeur->Refuse("UploadRPA", 50, "disk full", 1);
    EXPECT_FALSE(bSynchronise(p, 1, nullptr));
    EXPECT_EQ(Erreur().nGetIdErreur(), 50u);
    EXPECT_EQ(sErreur().rfind("disk full", 0), 0u) << sErreur();
}

TEST_F(ReplicaServeurTest, OpeningFailuresSayWhy)
{
    // The server refuses the password.
    CReplicaUniverselle* p = pOuvre(u"Clients", {}, "faux");
    EXPECT_EQ(p->nGetMode(), 0);
    EXPECT_EQ(Erreur().nGetIdErreur(), 7u);
    EXPECT_EQ(sErreur().rfind("unknown user or wrong password", 0), 0u) << sErreur();

    // A library that makes no instance: a text of ours, not what the error held before.
    hote::DeclareProcedureQZL(u"nNew",
                              [](const std::vector<hote::stValeurHote>&,
                                 std::optional<hote::stValeurHote>& Retour, std::u16string&) {
                                  Retour = hote::stValeurHote{};
                                  return true;
                              });
    p = pOuvre(u"Autre");
    EXPECT_EQ(p->nGetMode(), 0);
    EXPECT_EQ(Erreur().nGetIdErreur(), 9u);
    EXPECT_NE(sErreur().find("instance"), std::string::npos) << sErreur();

    // No server there: the library's own error.
    hote::DeclareBibliothequeRPL();
    m_pServeur.reset();
    p = pOuvre(u"Troisieme");
    EXPECT_EQ(p->nGetMode(), 0);
    EXPECT_EQ(Erreur().nGetIdErreur(), 1001u);
}

// The object the host makes for identifier 182, called by slot number in mode 3: the
// subscriber's data is the database of the folder the settings name, which the host attaches
// for each synchronisation.
TEST_F(ReplicaServeurTest, SlotsOpenSynchroniseAndSynchroniseAgainInMode3)
{
    fs::create_directories(Reel("Abonne"));
    EcritUtf16("app.ini", u"[CONNECT_RPL]\r\nPATH=" + sDevice("Abonne") + u"\r\n");
    void* pReglages = hote::pCreeParametresHote(sDevice("app.ini"), u"phrase");
    const std::u16string sFichier = sDevice("Abonne\\Client.fic");
    const auto sLignesAbonne = [&] {
        std::string s;
        DansContexte(sFichier, u"Client", [&] { s = sLignes(); });
        return s;
    };
    auto* p = new CReplicaUniverselle(m_pComposante, 0);
    m_tabReplicas.push_back(p);
    fs::create_directories(Reel("Mobile"));
    const std::u16string sAdresse = PlatformDepuisUtf8(m_pServeur->sAdresse());
    void* pErreur = hote::pCreeErreurHote();
    ASSERT_EQ(hote::nAppelleSlot<int32_t>(p, 20, u"Mobile", sAdresse.c_str(), u"jean", u"pw",
                                          sDevice().c_str(), pErreur),
              1);
    EXPECT_EQ(hote::nAppelleSlot<int32_t>(p, 16), 3);
    EXPECT_EQ(hote::nAppelleSlot<int32_t>(p, 15), 0);
    CProgressionEssai Progression;
    ASSERT_EQ(hote::nAppelleSlot<int32_t>(p, 21, pReglages, &Progression, pErreur), 1)
        << PlatformVersUtf8(hote::LitObjetErreur(pErreur).sMessage);
    EXPECT_EQ(hote::nAppelleSlot<int32_t>(p, 15), 1);
    EXPECT_EQ(sLignesAbonne(), sLignesMaitre());
    EXPECT_EQ(sLignes(), "");
    SecondeSuivante();
    DansContexte(sFichier, u"Client", [&] { Ecrit(u"c4", u"Leroy", u"Metz"); });
    SecondeSuivante();
    ASSERT_EQ(hote::nAppelleSlot<int32_t>(p, 19, pReglages, &Progression, pErreur), 1)
        << PlatformVersUtf8(hote::LitObjetErreur(pErreur).sMessage);
    EXPECT_EQ(sLignesMaitre(), "c1:Dupont:Lyon c2:Martin:Nantes c4:Leroy:Metz ");
    // Slot 20 of an opened replica opens nothing again; another one with a wrong password fails
    // with the server's error in the error given.
    EXPECT_EQ(hote::nAppelleSlot<int32_t>(p, 20, u"Mobile", sAdresse.c_str(), u"jean", u"faux",
                                          sDevice().c_str(), pErreur),
              1);
    auto* q = new CReplicaUniverselle(m_pComposante, 0);
    m_tabReplicas.push_back(q);
    EXPECT_EQ(hote::nAppelleSlot<int32_t>(q, 20, u"Autre", sAdresse.c_str(), u"jean", u"faux",
                                          sDevice().c_str(), pErreur),
              0);
    EXPECT_EQ(hote::LitObjetErreur(pErreur).nId, 7u);
    // Opened anew, the replica finds its saved state: initialised.
    auto* r = new CReplicaUniverselle(m_pComposante, 0);
    m_tabReplicas.push_back(r);
    EXPECT_EQ(hote::nAppelleSlot<int32_t>(r, 20, u"Mobile", sAdresse.c_str(), u"jean", u"pw",
                                          sDevice().c_str(), pErreur),
              1);
    EXPECT_EQ(hote::nAppelleSlot<int32_t>(r, 15), 1);
    hote::LibereErreurHote(pErreur);
    hote::DetruitParametresHote(pReglages);
}

// Two devices run the same application, so their replicas have the same name: each subscribes as
// a subscriber of its own, and changes made on either reach the master and the other device.
TEST_F(ReplicaServeurTest, TwoDevicesUnderTheSameReplicaNameEachSynchroniseAsTheirOwnSubscriber)
{
    const std::u16string sAdresse = PlatformDepuisUtf8(m_pServeur->sAdresse());
    void* pErreur = hote::pCreeErreurHote();
    struct stAppareil
    {
        std::string sNom;
        void* pReglages = nullptr;
        CReplicaUniverselle* p = nullptr;
    } tabAppareils[2] = {{"A"}, {"B"}};
    for (stAppareil& A : tabAppareils)
    {
        fs::create_directories(Reel(A.sNom + "/Donnees"));
        fs::create_directories(Reel(A.sNom + "/Mobile"));
        EcritUtf16(A.sNom + ".ini",
                   u"[CONNECT_RPL]\r\nPATH=" + sDevice(A.sNom + "\\Donnees") + u"\r\n");
        A.pReglages = hote::pCreeParametresHote(sDevice(A.sNom + ".ini"), u"phrase");
        A.p = new CReplicaUniverselle(m_pComposante, 0);
        m_tabReplicas.push_back(A.p);
        ASSERT_EQ(hote::nAppelleSlot<int32_t>(A.p, 20, u"Mobile", sAdresse.c_str(), u"jean", u"pw",
                                              sDevice(A.sNom).c_str(), pErreur),
                  1);
    }
    const auto Synchronise = [&](stAppareil& A, int nSlot) {
        ASSERT_EQ(hote::nAppelleSlot<int32_t>(A.p, nSlot, A.pReglages, nullptr, pErreur), 1)
            << A.sNom << ": " << PlatformVersUtf8(hote::LitObjetErreur(pErreur).sMessage);
    };
    const auto Lignes = [&](const stAppareil& A) {
        std::string s;
        DansContexte(sDevice(A.sNom + "\\Donnees\\Client.fic"), u"Client", [&] { s = sLignes(); });
        return s;
    };
    for (stAppareil& A : tabAppareils)
        Synchronise(A, 21);
    // The second device's subscriber is named apart: its own description, files and state.
    std::ifstream f(Reel("B/Mobile/Mobile.RPL"));
    const std::string sRPL((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(sRPL.find("IDUser = Mobile-2"), std::string::npos) << sRPL;

    SecondeSuivante();
    DansContexte(sDevice("A\\Donnees\\Client.fic"), u"Client",
                 [&] { Ecrit(u"c3", u"Durand", u"Lille"); });
    DansContexte(sDevice("B\\Donnees\\Client.fic"), u"Client",
                 [&] { Ecrit(u"c4", u"Leroy", u"Metz"); });
    SecondeSuivante();
    Synchronise(tabAppareils[0], 19);
    Synchronise(tabAppareils[1], 19);
    Synchronise(tabAppareils[0], 19);
    const std::string sTout = "c1:Dupont:Lyon c2:Martin:Nantes c3:Durand:Lille c4:Leroy:Metz ";
    EXPECT_EQ(sLignesMaitre(), sTout);
    EXPECT_EQ(Lignes(tabAppareils[0]), sTout);
    EXPECT_EQ(Lignes(tabAppareils[1]), sTout);
    hote::LibereErreurHote(pErreur);
    for (stAppareil& A : tabAppareils)
        hote::DetruitParametresHote(A.pReglages);
}
