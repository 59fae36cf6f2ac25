// A master and two subscribers, each on its own SQLite database and folder, driven through the
// host stand-in and the component's language functions; exchange files carried from one folder
// to the other, data read back row by row.
#pragma once

#include "common/Pannes.h"
#include "host/FixtureBase.h"

#include <host/HoteComposante.h>
#include <host/ProceduresHote.h>

#include <platform/DeviceRoot.h>
#include <platform/Testing.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace essai_rpl
{
using namespace hote;
namespace fs = std::filesystem;

// Lines refer to orders by number and carry a stamp item of their own, bumped at every write.
constexpr const char* SCHEMA_LIGNES = R"(fichier Ligne 3
rubrique Cle 18 taille 12 unique
rubrique Numero 8
rubrique Maj 8
)";
// Clients carry the engine's stamps; orders a stamp item like the lines. Orders refer to clients
// by code.
const std::string SCHEMA_REPLICA = std::string(R"(fichier Client 51
rubrique Code 18 taille 10 unique
rubrique Nom 18
fichier Commande 3
rubrique Numero 8 unique
rubrique Client 18 taille 10
rubrique Maj 8
)") + SCHEMA_LIGNES;
// The same files with clients that also carry an automatic identifier after their code, which
// orders refer to.
const std::string SCHEMA_IDENTIFIANT = std::string(R"(fichier Client 51
rubrique Code 18 taille 10 unique
rubrique ID 1
rubrique Nom 18
fichier Commande 3
rubrique Numero 8 unique
rubrique Client 9 lien Client.ID
rubrique Maj 8
)") + SCHEMA_LIGNES;
constexpr const char16_t* LISTE = u"Client\r\nCommande\tMaj\r\nLigne\tMaj";

constexpr int32_t VERS_MAITRE = 1;
constexpr int32_t VERS_ABONNE = 2;

// A copy of a site (database and folder) to start each failing run from.
struct stCopieSite
{
    fs::path Base;
    fs::path Dossier;
};

struct stSite
{
    std::string sBase;
    std::string sDossier; // below the device root
    std::u16string sDescription;
};

class ReplicationRPLTest : public CEssaiBase
{
protected:
    void SetUp() override
    {
        CEssaiBase::SetUp();
        ASSERT_TRUE(m_Composante.bCharge(sChemin("ZN140RPL.so"))) << m_Composante.sGetErreur();
        const std::string sNom = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Of this process: a long run beside the suite does not share its sites.
        const std::string sProcessus = std::to_string(getpid());
        m_sRacine = "R-" + sNom + "-" + sProcessus;
        fs::remove_all(fs::path(PlatformRacineDevice()) / m_sRacine);
        for (auto [pSite, pszNom] :
             {std::pair{&m_M, "M"}, {&m_S1, "S1"}, {&m_S2, "S2"}, {&m_S3, "S3"}})
        {
            pSite->sBase = m_sChemin + "." + sProcessus + "." + pszNom;
            std::remove(pSite->sBase.c_str());
            pSite->sDossier = m_sRacine + "/" + pszNom;
            fs::create_directories(fs::path(PlatformRacineDevice()) / pSite->sDossier);
        }
        m_M.sDescription = sDevice(m_M, "ReplicaMaitre.RPM");
        m_S1.sDescription = sDevice(m_S1, "Replica_s1.RPL");
        m_S2.sDescription = sDevice(m_S2, "Replica_s2.RPL");
        m_S3.sDescription = sDevice(m_S3, "Replica_s3.RPL");
        Horloge(2000000);
        Ouvre(m_M);
        ASSERT_EQ(Appel(u"HSetReplication", {Entier(2)}).nEntier, -1);
    }
    void TearDown() override
    {
        PlatformFixeHorloge(nullptr);
        VideProcedures();
        m_Composante.Decharge();
        Base().Ferme();
        for (const stSite* p : {&m_M, &m_S1, &m_S2, &m_S3})
            std::remove(p->sBase.c_str());
        fs::remove_all(fs::path(PlatformRacineDevice()) / m_sRacine);
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(SCHEMA_REPLICA.c_str(), m_sChemin, sErreur));
        CEssaiBase::TearDown();
    }

    static std::u16string sDevice(const stSite& Site, const std::string& sNom = "")
    {
        std::string s = "\\" + Site.sDossier + (sNom.empty() ? "" : "/" + sNom);
        for (char& c : s)
            c = c == '/' ? '\\' : c;
        return PlatformDepuisUtf8(s);
    }
    static fs::path Reel(const stSite& Site)
    {
        return fs::path(PlatformRacineDevice()) / Site.sDossier;
    }

    // The run's time; the device clock reads m_nRetard seconds behind it (a clock put back).
    void Horloge(uint32_t nSecondes)
    {
        m_nHeure = nSecondes;
        nSecondes -= m_nRetard;
        SYSTEMTIME t{};
        t.wYear = 1970;
        t.wMonth = 1;
        t.wDay = static_cast<WORD>(1 + nSecondes / 86400);
        t.wHour = static_cast<WORD>(nSecondes % 86400 / 3600);
        t.wMinute = static_cast<WORD>(nSecondes % 3600 / 60);
        t.wSecond = static_cast<WORD>(nSecondes % 60);
        PlatformFixeHorloge(&t);
    }
    void Avance() { Horloge(m_nHeure + 10); }

    void Ouvre(const stSite& Site)
    {
        if (m_pOuvert == &Site && Base().bOuverte())
            return;
        Base().Ferme();
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(m_pszSchema, Site.sBase, sErreur)) << sErreur;
        m_pContexte = Base().pContexte();
        m_pOuvert = &Site;
    }

    stResultatHote Appel(const char16_t* pszFonction, const std::vector<stValeurHote>& tab)
    {
        Avance();
        return AppelleFonction(m_Composante, pszFonction, tab);
    }
    uint32_t nErreur() { return hote::LitObjetErreur(C<void*>(265)).nId; }
    std::string sErreur() { return sDerniereErreur() + " " + std::to_string(nErreur()); }

    // The master and a subscriber of each name, every subscriber synchronised once.
    void Cree(std::initializer_list<stSite*> tabAbonnes)
    {
        Ouvre(m_M);
        ASSERT_EQ(Appel(u"HCreateMasterReplica", {Texte(sDevice(m_M).c_str())}).nEntier, 1)
            << sErreur();
        for (stSite* p : tabAbonnes)
        {
            const std::u16string sNom = pszAbonne(*p);
            Ouvre(m_M);
            ASSERT_GT(Appel(u"HCreateSubscriberReplica",
                            {Texte(m_M.sDescription.c_str()), Texte(sDevice(*p).c_str()),
                             Texte(sNom.c_str()), Entier(-1), Texte(m_pszListe)})
                          .nEntier,
                      0)
                << sErreur();
        }
    }

    // A subscriber's name.
    const char16_t* pszAbonne(const stSite& Site) const
    {
        return &Site == &m_S1 ? u"s1" : &Site == &m_S2 ? u"s2" : u"s3";
    }

    // A moveable replica made at a site for a partner, carried to the partner's folder; its
    // device path there ("" when it failed).
    std::u16string Transportable(const stSite& De, const stSite& Vers, const char16_t* pszNom,
                                 const char16_t* pszProcedure = nullptr)
    {
        Ouvre(De);
        std::vector<stValeurHote> tab = {Texte(De.sDescription.c_str()), Texte(pszNom), Texte(u"")};
        if (pszProcedure != nullptr)
            tab.push_back(Texte(pszProcedure));
        if (Appel(u"HCreateMoveableReplica", tab).nEntier != 1)
            return u"";
        for (const auto& e : fs::directory_iterator(Reel(De)))
        {
            if (e.path().extension() == ".RPA")
            {
                const fs::path Cible = Reel(Vers) / e.path().filename();
                fs::rename(e.path(), Cible);
                return sDevice(Vers, e.path().filename().string());
            }
        }
        return u"";
    }
    bool bSynchronise(const stSite& Site, const std::u16string& sEchange,
                      std::vector<stValeurHote> tabSuite = {})
    {
        Ouvre(Site);
        const bool bMaitre = &Site == &m_M;
        std::vector<stValeurHote> tab =
            bMaitre ? std::vector{Texte(m_M.sDescription.c_str()), Texte(sEchange.c_str()),
                                  Entier(VERS_MAITRE)}
                    : std::vector{Texte(sEchange.c_str()), Texte(Site.sDescription.c_str()),
                                  Entier(VERS_ABONNE)};
        tab.insert(tab.end(), tabSuite.begin(), tabSuite.end());
        return Appel(u"HSynchronizeReplica", tab).nEntier == 1;
    }
    // The master and the first subscriber on empty databases and folders, the clients under
    // that conflict policy.
    void Repart(int32_t nPolitique)
    {
        Base().Ferme();
        m_pOuvert = nullptr;
        for (const stSite* p : {&m_M, &m_S1, &m_S2, &m_S3})
        {
            std::remove(p->sBase.c_str());
            fs::remove_all(Reel(*p));
            fs::create_directories(Reel(*p));
        }
        Ouvre(m_M);
        Appel(u"HRplManageFile", {Texte(u"Client"), Entier(nPolitique)});
    }
    // With the identifier schema: a client's code (its first key) changed; the record keeps its
    // identifier and its orders.
    void Recode(const stSite& Site, const char16_t* pszCode, const char16_t* pszNouveau)
    {
        Ouvre(Site);
        Avance();
        CValeurEssai Code(Texte(pszCode));
        ASSERT_EQ(C(250, u"Client", u"Code", Code.p(), 0x4000), 1);
        ASSERT_TRUE(bEcrit(u"Client", u"Code", Texte(pszNouveau)));
        ASSERT_EQ(C(97, u"Client", 0, 0, 1024), 1) << sDerniereErreur();
    }
    // Every record of the open database's file in key order, as "key<separator>value ".
    std::string sPaires(const char16_t* pszFichier, const char16_t* pszCle,
                        const char16_t* pszValeur, const char* pszSeparateur)
    {
        std::string s;
        for (int32_t b = C(92, pszFichier, pszCle, 128); b != 0; b = C(95, pszFichier, pszCle, 128))
            s += sLit(pszFichier, pszCle) + pszSeparateur + sLit(pszFichier, pszValeur) + " ";
        return s;
    }
    // Every client's code with its identifier, every order with its client's identifier.
    std::string sIdentifiants(const stSite& Site)
    {
        Ouvre(Site);
        return sPaires(u"Client", u"Code", u"ID", "=") +
               sPaires(u"Commande", u"Numero", u"Client", ">");
    }
    // Two clients and an order of the first at the master, a subscriber in step with it.
    void ClientsIdentifies(int32_t nPolitique)
    {
        m_pszSchema = SCHEMA_IDENTIFIANT.c_str();
        Repart(nPolitique);
        Client(m_M, u"c1", u"Dupont");
        Client(m_M, u"c2", u"Martin");
        Ecrit(m_M, u"Commande", {{u"Numero", Entier(10)}, {u"Client", Entier(1)}});
        Cree({&m_S1});
        Echange(m_M, m_S1);
        Echange(m_S1, m_M);
    }
    // One whole exchange from a site to its partner.
    void Echange(const stSite& De, const stSite& Vers)
    {
        const char16_t* pszNom = pszAbonne(&De == &m_M ? Vers : De);
        const std::u16string sEchange = Transportable(De, Vers, pszNom);
        ASSERT_FALSE(sEchange.empty()) << sErreur();
        ASSERT_TRUE(bSynchronise(Vers, sEchange)) << sErreur();
    }

    // Record writes at a site: added, or modified when the key is there.
    void Ecrit(const stSite& Site, const char16_t* pszFichier,
               std::vector<std::pair<const char16_t*, stValeurHote>> tabValeurs)
    {
        Ouvre(Site);
        Avance();
        CValeurEssai Cle(tabValeurs[0].second);
        C(250, pszFichier, tabValeurs[0].first, Cle.p(), 0x4000);
        int32_t bTrouve = 0;
        C(130, &bTrouve, pszFichier);
        if (bTrouve == 0)
            C(110, pszFichier, u"*");
        for (const auto& [pszRubrique, v] : tabValeurs)
            ASSERT_TRUE(bEcrit(pszFichier, pszRubrique, v)) << sDerniereErreur();
        // Orders and lines carry a stamp item.
        if (std::u16string(pszFichier) == u"Commande" || std::u16string(pszFichier) == u"Ligne")
        {
            ASSERT_TRUE(bEcrit(pszFichier, u"Maj", Entier(m_nHeure)));
        }
        ASSERT_EQ(bTrouve != 0 ? C(97, pszFichier, 0, 0, 1024) : C(16, pszFichier, 1024), 1)
            << sDerniereErreur();
    }
    void Client(const stSite& Site, const char16_t* pszCode, const char16_t* pszNom)
    {
        Ecrit(Site, u"Client", {{u"Code", Texte(pszCode)}, {u"Nom", Texte(pszNom)}});
    }
    void Commande(const stSite& Site, int32_t nNumero, const char16_t* pszClient)
    {
        Ecrit(Site, u"Commande", {{u"Numero", Entier(nNumero)}, {u"Client", Texte(pszClient)}});
    }
    void Ligne(const stSite& Site, const char16_t* pszCle, int32_t nNumero)
    {
        Ecrit(Site, u"Ligne", {{u"Cle", Texte(pszCle)}, {u"Numero", Entier(nNumero)}});
    }
    void Supprime(const stSite& Site, const char16_t* pszFichier, const stValeurHote& Cle)
    {
        Ouvre(Site);
        Avance();
        CValeurEssai Valeur(Cle);
        const char16_t* pszCle = std::u16string(pszFichier) == u"Client"     ? u"Code"
                                 : std::u16string(pszFichier) == u"Commande" ? u"Numero"
                                                                             : u"Cle";
        ASSERT_EQ(C(250, pszFichier, pszCle, Valeur.p(), 0x4000), 1);
        ASSERT_EQ(C(128, pszFichier, 0, 0), 1);
    }
    // Every record of the three files, in key order.
    std::string sDonnees(const stSite& Site)
    {
        Ouvre(Site);
        std::string s;
        const struct
        {
            const char16_t* pszFichier;
            std::vector<const char16_t*> tabRubriques;
        } tab[] = {{u"Client", {u"Code", u"Nom"}},
                   {u"Commande", {u"Numero", u"Client"}},
                   {u"Ligne", {u"Cle", u"Numero"}}};
        for (const auto& F : tab)
        {
            s += PlatformVersUtf8(F.pszFichier) + ":";
            for (int32_t b = C(92, F.pszFichier, F.tabRubriques[0], 128); b != 0;
                 b = C(95, F.pszFichier, F.tabRubriques[0], 128))
            {
                s += " ";
                for (const char16_t* pszRubrique : F.tabRubriques)
                    s += sLit(F.pszFichier, pszRubrique) +
                         (pszRubrique == F.tabRubriques.back() ? "" : "/");
            }
            s += "\n";
        }
        return s;
    }

    // A site's database and folder copied aside (the first subscriber's by default), the
    // database closed; and put back, with the database or the folder alone.
    stCopieSite CopieSite(const stSite* pSite = nullptr)
    {
        const stSite& Site = pSite != nullptr ? *pSite : m_S1;
        Base().Ferme();
        m_pOuvert = nullptr;
        const stCopieSite Copie{Site.sBase + ".copie", fs::path(Site.sBase + ".dossier")};
        fs::remove_all(Copie.Dossier);
        fs::copy_file(Site.sBase, Copie.Base, fs::copy_options::overwrite_existing);
        fs::copy(Reel(Site), Copie.Dossier, fs::copy_options::recursive);
        return Copie;
    }
    void Restaure(const stSite& Site, const stCopieSite& Copie, bool bBase)
    {
        if (bBase)
        {
            Base().Ferme();
            m_pOuvert = nullptr;
            fs::copy_file(Copie.Base, Site.sBase, fs::copy_options::overwrite_existing);
        }
        fs::remove_all(Reel(Site));
        fs::copy(Copie.Dossier, Reel(Site), fs::copy_options::recursive);
    }

    static std::string Lit(const fs::path& Chemin)
    {
        std::ifstream f(Chemin, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    CHoteComposante m_Composante;
    std::string m_sRacine;
    stSite m_M, m_S1, m_S2, m_S3;
    const stSite* m_pOuvert = nullptr;
    uint32_t m_nHeure = 0;
    uint32_t m_nRetard = 0;
    const char* m_pszSchema = SCHEMA_REPLICA.c_str();
    const char16_t* m_pszListe = LISTE;
};
} // namespace essai_rpl
