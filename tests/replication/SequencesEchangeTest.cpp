// Sequences of edits and exchanges as users make them, one row each, with what every site must
// hold once two closing rounds ran (each subscriber that received to the master, then the master to
// each, every call answering true): exchanges delivered late, twice, after one lost or after a
// failure, to a recreated subscriber; records refused as duplicates, tried again until written.
//
// A step is an edit at a site ("M:+c1=v" writes client c1 named v at the master, "1:+r5=a"
// article r5 labelled a at the first subscriber, "M:>r5=r8" gives the article the key r8, "2:-k1"
// deletes contact k1; a contact's value is its mail, a second unique item; "S" is the first
// subscriber too), an exchange made and applied at once ("M1" from the master to the first
// subscriber; "?" after it: applied with records kept apart, false with 180045 naming the file;
// "!61": refused with error 180061), an exchange made and kept ("M:A" at the master for the first
// subscriber, "S:A" the other way) and delivered later ("A" applied, "A=" delivered again: true
// with nothing written and the file gone, "A!60" refused with 180060 changing nothing at the
// receiver; "A!60a" with the text of an exchange older by its time, "A!60p" with that of one not
// the master's first since the subscriber was recreated, "A!60r" with that of one made before the
// subscriber was recreated, once the pair exchanged since; "A*" while a write fails; "A?" applied
// with records kept apart), "R": the first subscriber's device lost and the subscriber recreated,
// "Rk": the same keeping its database, "^M" a site's files copied aside and "<M" put back from
// that copy, "~" the clock put back an hour (the devices' clocks reset), "+" put forward an hour
// (with "~" after, a subscriber's clock ahead of the master's). "1:+r7=s@r2" adds article
// r7 under the identifier the master's article r2 holds.
#include "SitesRPLEssai.h"

#include <platform/DeviceRoot.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

using namespace hote;
using namespace essai_rpl;
namespace fs = std::filesystem;

namespace
{
constexpr const char* SCHEMA_SEQUENCES = R"(fichier Client 51
rubrique Code 18 taille 10 unique
rubrique Nom 18
fichier Article 51
rubrique Cle 18 taille 10 unique
rubrique ID 1
rubrique Libelle 18
fichier Contact 51
rubrique Code 18 taille 10 unique
rubrique Mail 18 taille 20 unique
)";

struct stCas
{
    const char* pszNom;
    // 0: the row runs under each of the three policies.
    int32_t nPolitique;
    const char* pszEtapes;
    // What every site holds: clients, articles and contacts as key=value, in key order; under
    // policy 0, one text per policy separated by "|" when they differ.
    const char* pszAttendu;
    // When given, the articles' identifiers every site holds, as key:identifier, in key order
    // (one text per policy as above).
    const char* pszIdentifiants = nullptr;
    // When given, two records are kept apart for good: every call of three closing rounds answers
    // false with 180045, the master holds pszAttendu and the first subscriber this.
    const char* pszAttenduAbonne = nullptr;
};

// The text of a row's expectation for the policy: under policy 0, the policy's part of the text.
std::string sSelonPolitique(const stCas& Cas, const char* pszTexte, int32_t nPolitique)
{
    std::string s = pszTexte;
    if (Cas.nPolitique == 0 && s.find('|') != std::string::npos)
    {
        for (int i = 1; i < nPolitique; ++i)
            s = s.substr(s.find('|') + 1);
        s = s.substr(0, s.find('|'));
    }
    return s;
}

class SequencesEchangeTest : public ReplicationRPLTest
{
protected:
    struct stEchange
    {
        bool bVersAbonne = true;
        std::string sNom;
        std::string sOctets;
    };

    // An exchange made at a site and kept aside: it reaches the partner only when delivered.
    void Fait(const stSite& De, const std::string& sEtiquette)
    {
        const std::u16string sChemin = Transportable(De, &De == &m_M ? m_S1 : m_M, u"s1");
        ASSERT_FALSE(sChemin.empty()) << sErreur();
        const std::string sNom = PlatformVersUtf8(sChemin.substr(sChemin.rfind(u'\\') + 1));
        const fs::path Fichier = Reel(&De == &m_M ? m_S1 : m_M) / sNom;
        m_tabEchanges[sEtiquette] = {&De == &m_M, sNom, Lit(Fichier)};
        fs::remove(Fichier);
    }
    // A kept exchange put in its receiver's folder and applied there.
    bool bLivre(const std::string& sEtiquette)
    {
        const stEchange& E = m_tabEchanges.at(sEtiquette);
        const stSite& Vers = E.bVersAbonne ? m_S1 : m_M;
        std::ofstream(Reel(Vers) / E.sNom, std::ios::binary) << E.sOctets;
        return bSynchronise(Vers, sDevice(Vers, E.sNom));
    }
    // A site's files, name and bytes, with the database's records.
    std::string sEtat(const stSite& Site)
    {
        std::string s = sContenu(Site);
        std::vector<std::string> tab;
        for (const auto& e : fs::directory_iterator(Reel(Site)))
            tab.push_back(e.path().filename().string());
        std::sort(tab.begin(), tab.end());
        for (const std::string& sNom : tab)
            s += sNom + ":" + Lit(Reel(Site) / sNom) + "\n";
        return s;
    }
    // The subscriber made again from the master, its device lost or keeping its database (its
    // files too: the new description takes the old one's place).
    void Recree(bool bGarde = false)
    {
        Base().Ferme();
        m_pOuvert = nullptr;
        if (!bGarde)
        {
            std::remove(m_S1.sBase.c_str());
            fs::remove_all(Reel(m_S1));
            fs::create_directories(Reel(m_S1));
        }
        else
            fs::remove(Reel(m_S1) / "Replica_s1.RPL");
        Ouvre(m_M);
        ASSERT_GT(Appel(u"HRecreateSubscriberReplica", {Texte(m_M.sDescription.c_str()),
                                                        Texte(sDevice(m_S1).c_str()), Texte(u"s1")})
                      .nEntier,
                  0)
            << sErreur();
    }

    stSite& Site(char c)
    {
        return c == 'M' ? m_M : c == '1' || c == 'S' ? m_S1 : c == '2' ? m_S2 : m_S3;
    }

    std::string sContenu(const stSite& S)
    {
        Ouvre(S);
        return sPaires(u"Client", u"Code", u"Nom", "=") +
               sPaires(u"Article", u"Cle", u"Libelle", "=") +
               sPaires(u"Contact", u"Code", u"Mail", "=");
    }

    std::string sIdentifiantsArticles(const stSite& S)
    {
        Ouvre(S);
        return sPaires(u"Article", u"Cle", u"ID", ":");
    }

    void Edite(stSite& S, const std::string& e)
    {
        if (e[3] == 'c')
        {
            const std::u16string sCode = PlatformDepuisUtf8(e.substr(3, 2));
            if (e[2] == '-')
                Supprime(S, u"Client", Texte(sCode.c_str()));
            else
                Client(S, sCode.c_str(), PlatformDepuisUtf8(e.substr(6)).c_str());
            return;
        }
        const bool bArticle = e[3] == 'r';
        const size_t nEgal = e.find('=');
        const std::u16string sCle = PlatformDepuisUtf8(e.substr(3, nEgal - 3));
        const std::u16string sValeur =
            nEgal == std::string::npos ? u"" : PlatformDepuisUtf8(e.substr(nEgal + 1));
        const char16_t* pszFichier = bArticle ? u"Article" : u"Contact";
        const char16_t* pszCle = bArticle ? u"Cle" : u"Code";
        if (e[2] == '+' && sValeur.find(u'@') != std::u16string::npos)
        {
            // Another record under the identifier of the master's.
            const std::u16string sAutre = sValeur.substr(sValeur.find(u'@') + 1);
            Ouvre(m_M);
            CValeurEssai Autre(Texte(sAutre.c_str()));
            ASSERT_EQ(C(250, u"Article", u"Cle", Autre.p(), 0x4000), 1) << e;
            const int32_t nIdentifiant = std::stoi(sLit(u"Article", u"ID"));
            Ecrit(S, pszFichier,
                  {{pszCle, Texte(sCle.c_str())},
                   {u"ID", Entier(nIdentifiant)},
                   {u"Libelle", Texte(sValeur.substr(0, sValeur.find(u'@')).c_str())}});
        }
        else if (e[2] == '+')
            Ecrit(S, pszFichier,
                  {{pszCle, Texte(sCle.c_str())},
                   {bArticle ? u"Libelle" : u"Mail", Texte(sValeur.c_str())}});
        else if (e[2] == '-')
        {
            Ouvre(S);
            Avance();
            CValeurEssai Valeur(Texte(sCle.c_str()));
            ASSERT_EQ(C(250, pszFichier, pszCle, Valeur.p(), 0x4000), 1) << e;
            ASSERT_EQ(C(128, pszFichier, 0, 0), 1) << e;
        }
        else
        {
            Ouvre(S);
            Avance();
            CValeurEssai Valeur(Texte(sCle.c_str()));
            ASSERT_EQ(C(250, pszFichier, pszCle, Valeur.p(), 0x4000), 1) << e;
            ASSERT_TRUE(bEcrit(pszFichier, pszCle, Texte(sValeur.c_str())));
            ASSERT_EQ(C(97, pszFichier, 0, 0, 1024), 1) << sDerniereErreur();
        }
    }

    // One exchange made and applied at once; how it answered: "" true, "?" false with 180045
    // naming the file of the records kept apart, "!" and the error's last two digits otherwise.
    std::string sEchange(stSite& De, stSite& Vers)
    {
        const std::u16string sChemin = Transportable(De, Vers, pszAbonne(&De == &m_M ? Vers : De));
        // Refused at its making.
        if (sChemin.empty())
            return "!" + std::to_string(nErreur() % 100);
        if (bSynchronise(Vers, sChemin))
            return "";
        const std::string sMessage = sDerniereErreur();
        if (nErreur() == 180045u && (sMessage.find("Article") != std::string::npos ||
                                     sMessage.find("Contact") != std::string::npos))
            return "?";
        // A refused exchange stays where it was put: the next one is made afresh.
        fs::remove(Reel(Vers) / PlatformVersUtf8(sChemin.substr(sChemin.rfind(u'\\') + 1)));
        return "!" + std::to_string(nErreur() % 100);
    }

    void Joue(const stCas& Cas, int32_t nPolitique, const std::string& sAttendu)
    {
        Repart(nPolitique);
        for (const char16_t* pszFichier : {u"Article", u"Contact"})
            Appel(u"HRplManageFile", {Texte(pszFichier), Entier(nPolitique)});
        m_tabEchanges.clear();
        const std::string sEtapes = Cas.pszEtapes;
        const bool bDeux = sEtapes.find('2') != std::string::npos;
        if (bDeux)
            Cree({&m_S1, &m_S2});
        else
            Cree({&m_S1});
        bool bRecu[3] = {true, false, false};
        for (size_t n = 0; n < sEtapes.size();)
        {
            const size_t nFin = std::min(sEtapes.find(' ', n), sEtapes.size());
            const std::string e = sEtapes.substr(n, nFin - n);
            n = nFin + 1;
            SCOPED_TRACE(e);
            const bool bEchange = e.size() >= 2 &&
                                  std::string("M12S").find(e[0]) != std::string::npos &&
                                  std::string("M12S").find(e[1]) != std::string::npos;
            if (e == "~")
                Horloge(m_nHeure - 3600);
            else if (e == "+")
                Horloge(m_nHeure + 3600);
            else if (e == "R" || e == "Rk")
            {
                Recree(e == "Rk");
                bRecu[1] = false;
            }
            else if (e[0] == '^')
                m_tabCopies[e[1]] = CopieSite(&Site(e[1]));
            else if (e[0] == '<')
                Restaure(Site(e[1]), m_tabCopies.at(e[1]), true);
            else if (e[1] == ':' && std::string("+->").find(e[2]) != std::string::npos)
                Edite(Site(e[0]), e);
            else if (e[1] == ':')
                Fait(Site(e[0]), e.substr(2));
            else if (bEchange)
            {
                EXPECT_EQ(sEchange(Site(e[0]), Site(e[1])), e.substr(2)) << sErreur();
                if (e[1] != 'M' && e.find('!') == std::string::npos)
                    bRecu[&Site(e[1]) == &m_S1 ? 1 : 2] = true;
            }
            else if (e.find('!') != std::string::npos)
            {
                const std::string sEtiquette = e.substr(0, e.find('!'));
                const stEchange& E = m_tabEchanges.at(sEtiquette);
                const stSite& Vers = E.bVersAbonne ? m_S1 : m_M;
                const std::string sAvant = sEtat(Vers);
                if (bLivre(sEtiquette))
                {
                    ADD_FAILURE() << "applied";
                    continue;
                }
                size_t nFinNombre = 0;
                const std::string sSuite = e.substr(e.find('!') + 1);
                EXPECT_EQ(nErreur(), 180000u + std::stoul(sSuite, &nFinNombre));
                const std::string sTexte = sSuite.substr(nFinNombre);
                if (!sTexte.empty())
                {
                    const char* pszTexte = sTexte == "a"
                                               ? "acquitte un échange que ce côté ne garde plus"
                                           : sTexte == "p" ? "n'est pas le premier échange"
                                                           : "a été fait avant que l'abonné";
                    EXPECT_NE(sDerniereErreur().find(pszTexte), std::string::npos)
                        << sDerniereErreur();
                }
                // Refused before anything was written; the user throws the file away.
                fs::remove(Reel(Vers) / E.sNom);
                EXPECT_EQ(sEtat(Vers), sAvant);
            }
            else if (e.back() == '=')
            {
                const std::string sEtiquette = e.substr(0, e.size() - 1);
                const stSite& Vers = m_tabEchanges.at(sEtiquette).bVersAbonne ? m_S1 : m_M;
                const std::string sAvant = sEtat(Vers);
                EXPECT_TRUE(bLivre(sEtiquette)) << sErreur();
                EXPECT_EQ(sEtat(Vers), sAvant);
            }
            else if (e.back() == '?')
            {
                EXPECT_FALSE(bLivre(e.substr(0, e.size() - 1)));
                EXPECT_EQ(nErreur(), 180045u) << sErreur();
            }
            else if (e.back() == '*')
            {
                const std::string sEtiquette = e.substr(0, e.size() - 1);
                Ouvre(m_tabEchanges.at(sEtiquette).bVersAbonne ? m_S1 : m_M);
                Base().ArmePanne(250, 1, false);
                const bool bReussi = bLivre(sEtiquette);
                Base().DesarmePannes();
                EXPECT_FALSE(bReussi);
            }
            else
            {
                EXPECT_TRUE(bLivre(e)) << sErreur();
                if (m_tabEchanges.at(e).bVersAbonne)
                    bRecu[1] = true;
            }
            if (::testing::Test::HasFatalFailure())
                return;
        }
        // Records kept apart: no call answers true while they are.
        const bool bApart = Cas.pszAttenduAbonne != nullptr;
        for (int nTour = 0; nTour < (bApart ? 3 : 2); ++nTour)
        {
            for (int nSens : {0, 1})
            {
                for (stSite* p : {&m_S1, &m_S2})
                {
                    if ((p == &m_S2 && !bDeux) || (nSens == 0 && !bRecu[p == &m_S1 ? 1 : 2]))
                        continue;
                    EXPECT_EQ(nSens == 0 ? sEchange(*p, m_M) : sEchange(m_M, *p),
                              bApart && p == &m_S1 ? "?" : "")
                        << "closing round: " << sErreur();
                }
            }
        }
        EXPECT_EQ(sContenu(m_M), sAttendu);
        // No side keeps a restored state.
        for (const stSite* p : {&m_M, &m_S1})
        {
            for (const auto& f : fs::directory_iterator(Reel(*p)))
                EXPECT_NE(f.path().extension(), ".rst") << f.path();
        }
        if (bApart)
            EXPECT_EQ(sContenu(m_S1), sSelonPolitique(Cas, Cas.pszAttenduAbonne, nPolitique));
        else
        {
            EXPECT_EQ(sContenu(m_S1), sAttendu);
            // An article is one record wherever it is: the same identifier on every site.
            const std::string sIdMaitre = sIdentifiantsArticles(m_M);
            if (Cas.pszIdentifiants != nullptr)
            {
                EXPECT_EQ(sIdMaitre, sSelonPolitique(Cas, Cas.pszIdentifiants, nPolitique));
            }
            EXPECT_EQ(sIdentifiantsArticles(m_S1), sIdMaitre);
            if (bDeux)
            {
                EXPECT_EQ(sContenu(m_S2), sAttendu);
                EXPECT_EQ(sIdentifiantsArticles(m_S2), sIdMaitre);
            }
        }
        for (const auto& [c, Copie] : m_tabCopies)
        {
            fs::remove_all(Copie.Dossier);
            fs::remove(Copie.Base);
        }
        m_tabCopies.clear();
    }

    std::map<std::string, stEchange> m_tabEchanges;
    std::map<char, stCopieSite> m_tabCopies;
};

TEST_F(SequencesEchangeTest, ExchangesAsUsersDeliverThemEndWithTheReplicasEqual)
{
    m_pszSchema = SCHEMA_SEQUENCES;
    m_pszListe = u"Client\r\nArticle\r\nContact";
    const stCas tabCas[] = {
        // An exchange taken once, and never after a newer one: refused.
        {"late exchange", 1, "M:+c1=a M:A A M:+c1=Metz M:B M:+c1=Lille M:C C B!60", "c1=Lille "},
        {"late exchange", 2, "M:+c1=a M:A A M:+c1=Metz M:B M:+c1=Lille M:C C B!60", "c1=Lille "},
        {"late exchange", 3, "M:+c1=a M:A A M:+c1=Metz M:B M:+c1=Lille M:C C B!60", "c1=Lille "},
        {"late exchange from the subscriber", 3,
         "M:+c1=a M:A A S:+c1=Metz S:B S:+c1=Lille S:C C B!60", "c1=Lille "},
        {"exchange delivered twice", 0, "M:+c1=a M:A A M:+c1=m M:B B S:+c1=s B=", "c1=s "},
        {"subscriber's exchange delivered twice", 0,
         "M:+c1=a M:A A S:+c1=s S:B B M:+c1=m B=", "c1=m "},
        {"first exchange delivered twice", 0, "M:+c1=a M:A A S:+c1=s A=", "c1=s "},
        // ... accepted.
        {"first exchange", 1, "M:+c1=a M:A A", "c1=a "},
        {"repeat after a failure", 1, "M:+c1=a M:A A M:+c1=m M:B B* B", "c1=m "},
        {"first exchange repeated after a failure", 1, "M:+c1=a M:A A* A", "c1=a "},
        {"exchange after a lost one", 1, "M:+c1=a M:A A M:+c2=b M:B M:+c1=m M:C C", "c1=m c2=b "},
        {"recreated subscriber starting afresh", 1, "M:+c1=a M:A A S:+c2=b S:B B M:+c3=c R M:C C",
         "c1=a c2=b c3=c "},
        {"recreated subscriber after a lost exchange", 1, "M:+c1=a M:A A M:+c3=c M:B R M:C C",
         "c1=a c3=c "},
        {"exchanges from before the recreation delivered after it", 0,
         "M:+c1=a M:A A S:+c2=b S:B M:+c3=c M:D R M:C C B!60a D!60", "c1=a c3=c "},
        // ... delivered first, the newest first: not taken for the master's first exchange since.
        {"an exchange from before the recreation delivered first", 0,
         "M:+c1=a M1 1M M:+c2=b M:A R A!60p M1 A!60", "c1=a c2=b "},
        {"two from before the recreation delivered first, the newest first", 0,
         "M:+c1=a M1 1M M:+c2=b M:A M:+c3=c M:B R B!60p A!60p M1 B!60", "c1=a c2=b c3=c "},
        {"... made before the subscriber ever answered", 0, "M:+c1=a M:A R A!60p M1 A!60", "c1=a "},
        {"... made after a copy the master was put back to", 0,
         "M:+r1=a ^M M:A M1 1:+r2=b 1M <M 1M!60 Rk A!60p M1 1M", "r1=a r2=b "},
        {"... a copy from before any exchange, no side seeing the restoration", 0,
         "M:+r1=a ^M M:+r2=b M:A <M Rk A!60p M1 1M", "r1=a "},
        // A clock put back is no older side: the exchanges go on, nothing lost.
        {"the clock put back an hour", 0, "M:+c1=a M1 1M ~ 1:+c1=s 1M M:+c2=m M1", "c1=s c2=m "},
        {"the master's clock put back after a recreation", 0, "M:+c1=a M1 1M M:+c2=b Rk ~ M1",
         "c1=a c2=b "},
        // ... before the subscriber's first answer: its next exchange, once answered, is taken.
        {"the master's clock put back before the subscriber answered", 0,
         "M:+c1=a M1 ~ M:+c2=b M:A A!60a 1M M1", "c1=a c2=b "},
        // A subscriber's clock ahead of the master's: its exchange from before the recreation
        // carries a time after it, by its own clock.
        {"a subscriber's exchange from before the recreation, its clock ahead", 0,
         "M:+c1=a M1 1M + 1:+c2=b S:B ~ M:+c3=m Rk B!60a M1 1M", "c1=a c2=b c3=m "},
        // ... delivered after the recreated pair's first exchanges, the time telling nothing: the
        // rebuilt file numbers on, so the master's carries a lower sequence than its first since,
        // and the subscriber's acknowledges a sequence of the master's from before it.
        {"a master's exchange from before the recreation, its clock put back since", 0,
         "M:+c1=a M:A ~ Rk M1 1M A!60 M:+c2=b M1 1M", "c1=a c2=b "},
        {"... made after the subscriber's first answer", 0,
         "M:+c1=a M1 1M M:+c2=b M:A ~ Rk M1 1M A!60 M1 1M", "c1=a c2=b "},
        {"a subscriber's exchange from before the recreation, its clock ahead, delivered after", 0,
         "M:+c1=a M1 + 1:+c2=b S:B ~ Rk M1 1M B!60r M:+c3=m M1 1M", "c1=a c2=b c3=m "},
        // A subscriber recreated over the database it kept: its records are the replica's own,
        // whatever happened to them since on either side. The stamps decide against the
        // recreation's time: a version changed on one side survives, the newer one of a record
        // changed on both before it, the policy for one changed on both after it.
        {"recreated subscriber keeping its database", 0,
         "M:+r1=a M:+r2=b M:+c1=x M1 1M 1:+r3=s 1:+c2=y M:-r1 M:-c1 Rk M1",
         "c1=x c2=y r1=a r2=b r3=s "},
        {"recreated subscriber: changes before and after the recreation", 0,
         "M:+c1=a M:+c2=b M:+c3=c M:+c4=d M:+c5=e M1 1M 1:+c1=s M:+c2=m 1:+c3=s M:+c3=m M:+c4=m "
         "1:+c4=s Rk 1:+c5=s M:+c5=m M1",
         "c1=s c2=m c3=m c4=s c5=m |c1=s c2=m c3=m c4=s c5=s |c1=s c2=m c3=m c4=s c5=m "},
        // ... after the master was put back, with a change of the subscriber's it had taken.
        {"master restored after taking a subscriber's change", 0,
         "M:+c1=a M1 1M ^M 1:+c1=s 1M M:+c2=b M1 <M M1!60 1M!60 Rk M1", "c1=s c2=b "},
        // A record re-keyed on one side between the copy and the recreation: the identifiers do
        // not show the two keys as one record, both are kept.
        {"recreated subscriber keeping a record the master re-keyed", 0,
         "M:+r2=b M1 1M M:>r2=r7 Rk M1?", "r7=b ", nullptr, "r2=b "},
        {"recreated subscriber holding a record it re-keyed", 0, "M:+r2=b M1 1M 1:>r2=r9 Rk M1?",
         "r2=b ", nullptr, "r9=b "},
        // ... the master's record taking back the kept key from another subscriber's version: the
        // two are one again, decided by the stamps (the retry would write the older one over it).
        {"recreated subscriber's record kept apart, then met under its key", 2,
         "M:+r1=a M1 M2 1M 2M ^1 M:>r1=r2 2:+r1=b <1 Rk M1? 1M? 2M 1M", "r1=b "},
        {"recreated subscriber's record kept apart, then met under its key", 3,
         "M:+r1=a M1 M2 1M 2M ^1 M:>r1=r2 2:+r1=b <1 Rk M1? 1M? 2M 1M", "r1=b "},
        // ... with an exchange made for the subscriber while the record was kept apart: that
        // generation holds the subscriber's in conflict, not the master's record kept.
        {"recreated subscriber's record kept apart, an exchange made, then met under its key", 3,
         "M:+r1=a M1 M2 1M 2M ^1 M:>r1=r2 2:+r1=b <1 Rk M1? 1M? M:A 2M 1M", "r1=b "},
        // A side put back numbers again: its new record takes the identifier of one the partner
        // holds. Two records, kept apart.
        {"subscriber restored, an identifier given again", 0,
         "M:+r1=a M1 1M ^1 1:+r5=x 1M <1 1:+r6=y 1M!60 Rk M1?", "r1=a r5=x ", nullptr,
         "r1=a r6=y "},
        {"... until a user deletes one of the two", 0,
         "M:+r1=a M1 1M ^1 1:+r5=x 1M <1 1:+r6=y 1M!60 Rk M1? 1M? 1:-r6 1M M1", "r1=a r5=x "},
        {"master restored, an identifier given again", 0,
         "M:+r1=a M1 1M ^M M:+r5=x M1 <M M:+r6=y M1!60 1M!60 Rk M1?", "r1=a r6=y ", nullptr,
         "r1=a r5=x "},
        // A subscriber never synchronised, recreated: the master knows it took no exchange, and
        // its first one is checked as a new subscriber's.
        {"never-synchronised subscriber recreated", 0,
         "M:+r1=a 1:+r7=x Rk M1!61 1:-r7 M1 1:+r7=x 1M", "r1=a r7=x "},
        // ... but one whose master went back to before their first exchange did: the subscriber
        // or the master saw the restoration.
        {"master restored to before its first exchange, the subscriber seeing it", 0,
         "M:+r1=a ^M M:+r3=c M1 1:+r2=b 1M <M M1!60 Rk M1", "r1=a r2=b r3=c "},
        {"master restored to before its first exchange, the master seeing it", 0,
         "M:+r1=a ^M M:+r3=c M1 1:+r2=b 1M <M 1M!60 Rk M1", "r1=a r2=b r3=c "},
        // A side restored from a copy: every exchange between the two refused, made or applied,
        // until the subscriber is recreated (over the database it kept).
        {"master restored, the subscriber's exchange first", 0,
         "M:+c1=a M1 1M ^M M:+c2=b M1 <M 1M!60 M1!60 1M!60 Rk M1", "c1=a c2=b "},
        {"master restored, its own exchange first", 0,
         "M:+c1=a M1 1M ^M M:+c2=b M1 <M M1!60 1M!60 M1!60 Rk M1", "c1=a c2=b "},
        {"master restored past the subscriber's numbering", 0,
         "M:+c1=a M1 1M ^M M:+c2=b M1 <M M:A M:B M:C 1M!60 M1!60 Rk M1", "c1=a c2=b "},
        {"subscriber restored, its exchange first", 0,
         "M:+c1=a M1 1M ^1 M:+c2=b M1 1M <1 1M!60 M1!60 Rk M1", "c1=a c2=b "},
        {"subscriber restored, the master's exchange first", 0,
         "M:+c1=a M1 1M ^1 M:+c2=b M1 1M <1 M1!60 1M!60 Rk M1", "c1=a c2=b "},
        // Held back, an exchange brings a record its maker deleted since, which the subscriber,
        // having deleted its own under that code, never knew: the next one deletes it.
        {"exchange held back past a deletion on both sides", 0,
         "M1 M:+c1=a M:A S:+c1=s S:-c1 M:-c1 1M A", ""},
        // A subscriber's deletion of a record gone at the master, sent again once another
        // subscriber made a record of that code there: that record is not the one deleted.
        {"a deletion sent again over another subscriber's record of the code", 0,
         "M2 M:+c3=a M1 1M M:A M:-c3 1:-c3 1M 2:+c3=b 2M A 1M", "c3=b "},
        // An older exchange of the subscriber's, crossing the master's: the master's version kept
        // over it (its deletion refused) is the one the subscriber took, and then changed.
        {"version kept over an older exchange", 1,
         "M:+c1=a M:A A S:+c2=s S:B M:+c2=m M:C C B S:+c2=t SM", "c1=a c2=t "},
        {"deletion refused from an older exchange", 1,
         "M:+c1=a M:+c2=b M:A A S:-c2 S:C M:+c2=m M:D D C S:+c2=t SM", "c1=a c2=t "},
        // A record the master sent and then deleted, made at the subscriber meanwhile: the master
        // takes the subscriber's, the subscriber may take the master's from the exchange that
        // crossed its own; the master's next exchange brings the version it took.
        {"record sent, deleted, and made at the subscriber meanwhile", 0,
         "M:+c9=z M1 M:+c1=m M:A S:+c1=s S:B M:-c1 B A", "c1=s c9=z "},
        // A record refused as a duplicate is tried again until written, under each policy.
        // An article re-keyed on both sides, the receiver having sent no exchange since its own
        // key change: nothing tells its record from another given the identifier after it
        // deleted the shared one there, and the two are kept apart.
        {"article re-keyed on both sides (the master's change the later)", 0,
         "M:+r5=a M1 1M 1:>r5=r6 M:>r5=r8 1M?", "r8=a ", nullptr, "r6=a "},
        // ... the master then taking another subscriber's change under the shared key: the
        // subscriber's version, shown in a generation the master acknowledges but kept apart
        // there, was never taken: the policy settles it (the subscriber's, under 2).
        {"article re-keyed on both sides, kept apart, then changed at another subscriber", 2,
         "M:+r5=a M1 M2 1M 2M 1:>r5=r6 M:>r5=r8 2:+r5=b 1M? 2M M1", "r6=a "},
        // ... so is another site's article that took, there, the identifier of one the master
        // deleted, when a subscriber's key change of the deleted one reaches the master.
        {"article re-keyed at a subscriber, deleted at the master, its identifier taken since", 0,
         "M2 M:+r4=a M1 1M 2:+r3=b@r4 M:-r4 2M 1:>r4=r5 1M?", "r3=b ", nullptr, "r5=a "},
        // ... the exchanges crossing: the side whose key lost gives it up in its next exchange,
        // a deletion of no record here.
        {"article re-keyed on both sides, the exchanges crossing", 0,
         "M:+r5=a M1 1M 1:>r5=r6 M:>r5=r8 M:A S:B A B", "r8=a |r6=a |r8=a "},
        {"article re-keyed at a subscriber, its label changed later at another", 0,
         "M:+r5=a M1 M2 1M 2M 2:>r5=r10 2M 1:+r5=b 1M", "r10=a |r5=b |r5=b "},
        {"article re-keyed at a subscriber and deleted at the master", 0,
         "M:+r5=a M1 1M 1:>r5=r9 M:-r5 1M", "|r9=a |"},
        {"... the master's deletion applied first", 0, "M:+r5=a M1 1M 1:>r5=r9 M:-r5 M1",
         "|r9=a |"},
        // ... re-keyed twice before the master answered: the exchange deletes both old keys, and
        // the master's snapshot knows the record by the second.
        {"article re-keyed twice at a subscriber and deleted at the master", 0,
         "M:+r5=a M1 1M 1:>r5=r6 1M 1:>r6=r7 M:-r6 1M", "|r7=a |"},
        {"article re-keyed at a subscriber, deleted at another, then changed at the first", 0,
         "M:+r1=a M1 M2 1M 2M 2:>r1=r3 2M 1:-r1 1M 2:+r3=b 2M", "r3=b |r3=b |"},
        {"article re-keyed at the master and deleted at a subscriber", 0,
         "M:+r5=a M1 1M M:>r5=r8 1:-r5 1M", "r8=a ||"},
        // ... deleted at the master, taken back from another subscriber while the first re-keys it:
        // one record, found by the key its deletion names.
        {"article deleted at the master, taken back, re-keyed at a subscriber", 2,
         "M:+r5=a M1 M2 1M 2M M:-r5 1:>r5=r6 M1 2:+r5=b 2M 1M", "r6=a "},
        // ... changed at the master, which the subscriber takes over its key change, then deleted
        // there by another before the key change arrives: the subscriber deletes it too.
        {"article re-keyed at a subscriber, changed at the master, deleted at another", 3,
         "M:+r1=a M1 M2 1M 2M 1:>r1=r2 S:A M:+r1=m M1 2:-r1 2M A 1M M1", ""},
        {"key change in a file with a second unique item", 0, "M:+k1=m1 M1 M2 1M 2M 1:>k1=k2 1M",
         "k2=m1 "},
        // ... with another contact added, or changed, before it in the same exchange: the
        // addition tried again is the refused one.
        {"key change after an addition in one exchange", 0,
         "M:+k6=m17 M1 M2 1M 2M 2:+k1=a 2:>k6=k7 2M", "k1=a k7=m17 "},
        {"key change after a change in one exchange", 0,
         "M:+k1=a M:+k6=m17 M1 M2 1M 2M 2:+k1=b 2:>k6=k7 2M", "k1=b k7=m17 "},
        {"key change relayed with a contact of the master's", 0,
         "M:+k6=m17 M1 M2 1M 2M 2:>k6=k7 2M M:+k1=a M1", "k1=a k7=m17 "},
        {"two contacts of one mail, kept apart until the master changes its own", 0,
         "M1 1M 1:+k1=m M:+k2=m 1M? M1? 1M? M1? 1M? M:+k2=n M1 1M", "k1=m k2=n "},
        {"... or until the subscriber deletes its own", 0,
         "M1 1M 1:+k1=m M:+k2=m M1? 1M? M1? 1:-k1 1M M1", "k2=m "},
        // A contact the subscriber made under a code the master sent it since and then changed:
        // held back, the subscriber's is refused for the mail the new code holds. The master's
        // deletion of the code it sent does not go: the subscriber may have kept its own.
        {"contact made on both sides, re-keyed at the master, the subscriber's held back", 0,
         "M1 1M 1:+k3=m S:B M:+k3=m M1 M:>k3=k5 B? M1?", "k5=m ", nullptr, "k3=m "},
        // A subscriber's own article, deleted there while the master changed it, comes back to
        // it under its identifier when the master's version is kept: by policy 1, or by a
        // subscriber recreated over its database.
        {"subscriber's article deleted there, changed at the master", 0,
         "M1 1:+r1=a 1M 1:-r1 M:+r1=m M1", "r1=m ||", "r1:1000000000 ||"},
        {"... the subscriber recreated keeping its database", 0,
         "M1 1:+r1=a 1M 1:-r1 M:+r1=m Rk M1", "r1=m ", "r1:1000000000 "},
        // Two records under one identifier (a peer letting them through): kept apart whichever
        // way their exchanges go, taking turns, crossing, or one lost.
        {"two records under one identifier, exchanges taking turns", 0,
         "M:+r1=a M1 1M M:+r2=m 1:+r7=s@r2 1M? M1?", "r1=a r2=m ", nullptr, "r1=a r7=s "},
        {"two records under one identifier, exchanges crossing", 0,
         "M:+r1=a M1 1M M:+r2=m 1:+r7=s@r2 M:A S:B A? B?", "r1=a r2=m ", nullptr, "r1=a r7=s "},
        {"two records under one identifier, the master's exchange crossing late", 0,
         "M:+r1=a M1 1M M:+r2=m 1:+r7=s@r2 M:A S:B B? A?", "r1=a r2=m ", nullptr, "r1=a r7=s "},
        {"two records under one identifier, the master's exchange lost", 0,
         "M:+r1=a M1 1M M:+r2=m 1:+r7=s@r2 M:A 1M? M1?", "r1=a r2=m ", nullptr, "r1=a r7=s "},
        // ... the master's re-keyed and then put back under the key it was first sent with: the
        // subscriber names the new key only, having kept both apart.
        {"two records under one identifier, the master's re-keyed and put back", 0,
         "M:+r1=a M1 1M M:+r2=m 1:+r7=s@r2 M1? M:>r2=r3 M1? M:>r3=r2 1M?", "r1=a r2=m ", nullptr,
         "r1=a r7=s "},
        // ... the subscriber's deleted while the master's exchange that named it kept apart is
        // still on its way: nothing stays apart.
        {"two records under one identifier, the subscriber's deleted past a master's exchange", 0,
         "M:+r1=a M1 1M M:+r2=m 1:+r7=s@r2 1M? M:A 1:-r7 1M M1", "r1=a r2=m "},
        {"articles added at a subscriber before its first exchange", 0,
         "M:+r1=a 1:+r7=x M1!61 M1!61 1:-r7 M1 1:+r7=x 1M", "r1=a r7=x "},
        // ... refused only for what can clash: a copy of the master's record under its key and
        // identifier is that record, one the exchange does not bring still clashes.
        {"a master's record copied to a subscriber before its first exchange", 0,
         "M:+r1=a 1:+r1=a M1 1M M2", "r1=a "},
        {"... beside an article of its own", 0,
         "M:+r1=a 1:+r1=a 1:+r7=x M1!61 1:-r7 M1 1:+r7=x 1M M2", "r1=a r7=x "},
        {"... under another identifier", 0, "M:+r1=a M:+r2=b 1:+r2=b M1!61 1:-r2 M1 1M",
         "r1=a r2=b "},
        // ... legitimate sequences.
        {"first exchanges", 1, "M:+r1=a M1 M2", "r1=a "},
        {"key change crossing", 1, "M:+r5=a M1 1:>r5=r6 1M", "r6=a "},
        {"article added at a subscriber reaching another", 1, "M1 M2 1:+r2=b 1M M2 2:+r2=c 2M",
         "r2=c "},
    };
    for (const stCas& Cas : tabCas)
    {
        for (int32_t nPolitique = 1; nPolitique <= 3; ++nPolitique)
        {
            if (Cas.nPolitique != 0 && Cas.nPolitique != nPolitique)
                continue;
            SCOPED_TRACE(std::string(Cas.pszNom) + ", policy " + std::to_string(nPolitique) + ": " +
                         Cas.pszEtapes);
            Joue(Cas, nPolitique, sSelonPolitique(Cas, Cas.pszAttendu, nPolitique));
        }
    }
}
// Two different records under one identifier (as replicas of earlier versions may hold them) are
// kept apart on both sides, neither written over the other, until one is deleted.
TEST_F(SequencesEchangeTest, TwoRecordsUnderOneIdentifierAreKeptApart)
{
    m_pszSchema = SCHEMA_SEQUENCES;
    m_pszListe = u"Client\r\nArticle\r\nContact";
    for (int32_t nPolitique = 1; nPolitique <= 3; ++nPolitique)
    {
        SCOPED_TRACE("policy " + std::to_string(nPolitique));
        Repart(nPolitique);
        Appel(u"HRplManageFile", {Texte(u"Article"), Entier(nPolitique)});
        Cree({&m_S1});
        Ecrit(m_M, u"Article", {{u"Cle", Texte(u"r1")}, {u"Libelle", Texte(u"a")}});
        EXPECT_EQ(sEchange(m_M, m_S1), "");
        EXPECT_EQ(sEchange(m_S1, m_M), "");
        Ecrit(m_M, u"Article", {{u"Cle", Texte(u"r2")}, {u"Libelle", Texte(u"m")}});
        Ouvre(m_M);
        CValeurEssai Cle(Texte(u"r2"));
        ASSERT_EQ(C(250, u"Article", u"Cle", Cle.p(), 0x4000), 1);
        const int32_t nIdentifiant = std::stoi(sLit(u"Article", u"ID"));
        Ecrit(m_S1, u"Article",
              {{u"Cle", Texte(u"r7")}, {u"ID", Entier(nIdentifiant)}, {u"Libelle", Texte(u"s")}});
        EXPECT_EQ(sEchange(m_S1, m_M), "?");
        EXPECT_EQ(sEchange(m_M, m_S1), "?");
        EXPECT_EQ(sContenu(m_M), "r1=a r2=m ");
        EXPECT_EQ(sContenu(m_S1), "r1=a r7=s ");
        Supprime(m_S1, u"Article", Texte(u"r7"));
        EXPECT_EQ(sEchange(m_S1, m_M), "");
        EXPECT_EQ(sEchange(m_M, m_S1), "");
        EXPECT_EQ(sEchange(m_S1, m_M), "");
        EXPECT_EQ(sContenu(m_M), "r1=a r2=m ");
        EXPECT_EQ(sContenu(m_S1), "r1=a r2=m ");
    }
}
} // namespace
