// Collecting and applying operations between two databases of the host's context on SQLite,
// tables in memory: what travels, what each side's snapshot keeps, conflicts under each policy,
// directions, the filter procedure, duplicates, and failures injected at each slot.
#include "FixtureComposante.h"
#include "TablesEchangeEssai.h"

#include <CApplicationEchange.h>
#include <CCollecteOperations.h>
#include <CComposanteReplication.h>
#include <CDescriptionFichier.h>
#include <CJeuOperations.h>
#include <ErreursRPL.h>
#include <IEntreeEchange.h>

#include <host/ProceduresHote.h>

#include <platform/Testing.h>

#include <runtime/buffers/PetitBoutiste.h>
#include <runtime/errors/CXError.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* SCHEMA_ECHANGE = R"(fichier Produit 51
rubrique Code 18 taille 10 unique
rubrique Libelle 18
rubrique Prix 8
rubrique Ean 18 taille 13 unique
)";
// The same products, a label and price sold once.
const std::string SCHEMA_ETIQUETTE =
    std::string(SCHEMA_ECHANGE) + "rubrique Etiquette composite Libelle Prix unique\n";

// An exchange entry in memory, with what the maker's header would carry.
class CTablesEssai : public CTablesEchangeEssai
{
public:
    uint32_t nAcquitte = 0; // the maker's acknowledged time
    uint32_t nTemps = 0;    // when it was made
    bool bCoteA = false;
    int32_t nSequence = 0;          // its sequence
    int32_t nSequenceAcquittee = 0; // the last of the partner's the maker applied
};

// A procedure's answer true.
hote::stValeurHote Vrai()
{
    hote::stValeurHote v;
    v.nGenre = hote::stValeurHote::BOOLEEN;
    v.nEntier = 1;
    return v;
}

// One replica: its database and its snapshots of what the partner holds, one per exchange the
// partner has not acknowledged, oldest first, as its synchronisation file keeps them.
struct stGeneration
{
    int32_t nSequence;
    std::vector<std::vector<uint8_t>> tab;
};
struct stCote
{
    std::string sChemin;
    bool bCoteA = false;
    std::vector<stGeneration> tabGenerations{{0, {}}};
    int32_t nSequence = 0; // of its last exchange
    int32_t nRecue = 0;    // of the partner's last exchange it applied
    uint32_t nAcquitte = 0;
};

void Copie(const std::vector<std::vector<uint8_t>>& tab, CJeuOperations& Jeu)
{
    for (const auto& e : tab)
        ASSERT_TRUE(Jeu.bAjoute(e.data(), static_cast<uint32_t>(e.size())));
}

std::vector<std::vector<uint8_t>> Releve(CJeuOperations& Jeu)
{
    std::vector<std::vector<uint8_t>> tab;
    uint32_t n = 0;
    while (const uint8_t* p = Jeu.pSuivant(n))
        tab.emplace_back(p, p + CJeuOperations::nLongueur(p));
    return tab;
}

class EchangeRPLTest : public CEssaiComposanteBase
{
protected:
    void SetUp() override
    {
        CEssaiComposanteBase::SetUp();
        Base().Ferme();
        std::remove(m_sChemin.c_str());
        m_M.sChemin = m_sChemin + ".M";
        m_A.sChemin = m_sChemin + ".A";
        m_A.bCoteA = true;
        for (stCote* p : {&m_M, &m_A})
            std::remove(p->sChemin.c_str());
        Horloge(1000000);
        Ouvre(m_M);
    }
    void TearDown() override
    {
        PlatformFixeHorloge(nullptr);
        hote::VideProcedures();
        Base().Ferme();
        for (stCote* p : {&m_M, &m_A})
            std::remove(p->sChemin.c_str());
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(SCHEMA_ECHANGE, m_sChemin, sErreur));
        CEssaiComposanteBase::TearDown();
    }

    static void Horloge(uint32_t nSecondes)
    {
        const int64_t nJours = nSecondes / 86400;
        SYSTEMTIME t{};
        // 1970-01-01 plus whole days, kept within January 1970 for the small times used here.
        t.wYear = 1970;
        t.wMonth = 1;
        t.wDay = static_cast<WORD>(1 + nJours);
        t.wHour = static_cast<WORD>(nSecondes % 86400 / 3600);
        t.wMinute = static_cast<WORD>(nSecondes % 3600 / 60);
        t.wSecond = static_cast<WORD>(nSecondes % 60);
        PlatformFixeHorloge(&t);
    }
    void Avance()
    {
        m_nHeure += 10;
        Horloge(m_nHeure);
    }
    // The side's database, opened unless it is open already (failures armed stay armed).
    void Ouvre(const stCote& Cote)
    {
        if (m_sOuvert == Cote.sChemin && Base().bOuverte())
            return;
        Base().Ferme();
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(m_pszSchema, Cote.sChemin, sErreur)) << sErreur;
        m_pContexte = Base().pContexte();
        m_sOuvert = Cote.sChemin;
    }
    void Ferme()
    {
        Base().Ferme();
        m_sOuvert.clear();
    }
    // Both sides empty again.
    void Reinitialise()
    {
        Ferme();
        for (stCote* p : {&m_M, &m_A})
        {
            std::remove(p->sChemin.c_str());
            *p = stCote{p->sChemin, p->bCoteA};
        }
    }
    IXContexteTQ* Contexte() const { return static_cast<IXContexteTQ*>(m_pContexte); }
    std::string sTag() const { return PlatformVersUtf8(Erreur().pszGetInfoDebug()); }

    CDescriptionFichier* pDescription(bool bCleSeule)
    {
        auto* p = new CDescriptionFichier(m_pComposante);
        p->AjouteReference();
        if (p->bConstruit(u"Produit", nullptr, true, 0, bCleSeule, false))
            return p;
        p->Libere();
        return nullptr;
    }

    // Side X's changes since its snapshot; the snapshot becomes the new one when it succeeds.
    bool bCollecte(stCote& X, CTablesEssai& T)
    {
        Ouvre(X);
        Avance();
        T.nAcquitte = X.nAcquitte;
        T.nTemps = m_nHeure;
        T.bCoteA = X.bCoteA;
        CDescriptionFichier* pCle = pDescription(true);
        CDescriptionFichier* pTout = pCle != nullptr ? pDescription(false) : nullptr;
        bool bFait = false;
        if (pTout != nullptr)
        {
            CJeuOperations S(m_pComposante);
            CJeuOperations N(m_pComposante);
            Copie(X.tabGenerations[0].tab, S);
            std::vector<std::unique_ptr<CJeuOperations>> tabRecents;
            std::vector<CJeuOperations*> tabPointeurs;
            for (size_t i = 1; i < X.tabGenerations.size(); ++i)
            {
                tabRecents.push_back(std::make_unique<CJeuOperations>(m_pComposante));
                Copie(X.tabGenerations[i].tab, *tabRecents.back());
                tabPointeurs.push_back(tabRecents.back().get());
            }
            stFichierCollecte F{pCle, &S, &N, pTout, &T};
            F.ppRecents = tabPointeurs.data();
            F.nRecents = static_cast<int32_t>(tabPointeurs.size());
            CCollecteOperations Collecte(*m_pComposante, Contexte(), X.bCoteA);
            bFait = Collecte.bCollecteFichier(F);
            if (bFait)
            {
                X.tabGenerations.push_back({++X.nSequence, Releve(N)});
                T.nSequence = X.nSequence;
                T.nSequenceAcquittee = X.nRecue;
            }
        }
        for (CDescriptionFichier* p : {pCle, pTout})
        {
            if (p != nullptr)
                p->Libere();
        }
        return bFait;
    }

    // The exchange applied on side Y; its snapshot and acknowledged time follow when it succeeds.
    bool bApplique(stCote& Y, CTablesEssai& T)
    {
        Ouvre(Y);
        Avance();
        CDescriptionFichier* pTout = pDescription(false);
        if (pTout == nullptr)
            return false;
        bool bFait = false;
        {
            // The generations the partner acknowledged are dropped.
            std::vector<stGeneration> tabGardees;
            for (const stGeneration& G : Y.tabGenerations)
            {
                if (G.nSequence >= T.nSequenceAcquittee)
                    tabGardees.push_back(G);
            }
            std::vector<std::unique_ptr<CJeuOperations>> tabL;
            CXTableauType<CJeuOperations*> tabJeux{1, 30};
            for (const stGeneration& G : tabGardees)
            {
                tabL.push_back(std::make_unique<CJeuOperations>(m_pComposante));
                Copie(G.tab, *tabL.back());
                tabJeux.nAjoute(tabL.back().get());
            }
            CApplicationEchange Application(*m_pComposante, Contexte(), T.bCoteA, T.nAcquitte,
                                            T.nTemps);
            bFait = Application.bAppliqueOperations(*pTout, T, tabJeux) &&
                    Application.bAppliqueSuppressions(*pTout, T, tabJeux);
            if (bFait)
            {
                for (size_t i = 0; i < tabGardees.size(); ++i)
                    tabGardees[i].tab = Releve(*tabL[i]);
                Y.tabGenerations = tabGardees;
                Y.nRecue = T.nSequence;
                Y.nAcquitte = T.nTemps;
            }
        }
        pTout->Libere();
        return bFait;
    }

    // A whole exchange from X to Y.
    void Echange(stCote& X, stCote& Y)
    {
        CTablesEssai T;
        ASSERT_TRUE(bCollecte(X, T)) << sTag();
        ASSERT_TRUE(bApplique(Y, T)) << sTag();
    }

    void Ecrit(const stCote& Cote, const char16_t* pszCode, const char16_t* pszLibelle,
               int32_t nPrix, const char16_t* pszEan = nullptr)
    {
        Ouvre(Cote);
        Avance();
        CValeurEssai Cle(Texte(pszCode));
        C(250, u"Produit", u"Code", Cle.p(), 0x4000);
        int32_t bTrouve = 0;
        C(130, &bTrouve, u"Produit");
        if (bTrouve == 0)
            C(110, u"Produit", u"*");
        ASSERT_TRUE(bEcrit(u"Produit", u"Code", Texte(pszCode)));
        ASSERT_TRUE(bEcrit(u"Produit", u"Libelle", Texte(pszLibelle)));
        ASSERT_TRUE(bEcrit(u"Produit", u"Prix", Entier(nPrix)));
        ASSERT_TRUE(bEcrit(u"Produit", u"Ean", Texte(pszEan != nullptr ? pszEan : pszCode)));
        ASSERT_EQ(bTrouve != 0 ? C(97, u"Produit", 0, 0, 1024) : C(16, u"Produit", 1024), 1)
            << sDerniereErreur();
    }
    void Supprime(const stCote& Cote, const char16_t* pszCode)
    {
        Ouvre(Cote);
        Avance();
        CValeurEssai Cle(Texte(pszCode));
        ASSERT_EQ(C(250, u"Produit", u"Code", Cle.p(), 0x4000), 1);
        ASSERT_EQ(C(128, u"Produit", 0, 0), 1);
    }
    // Every record as "code:label:price", in code order.
    std::string sLignes(const stCote& Cote)
    {
        Ouvre(Cote);
        std::string s;
        for (int32_t b = C(92, u"Produit", u"Code", 128); b != 0;
             b = C(95, u"Produit", u"Code", 128))
            s += sLit(u"Produit", u"Code") + ":" + sLit(u"Produit", u"Libelle") + ":" +
                 sLit(u"Produit", u"Prix") + " ";
        return s;
    }
    // The classes the newest snapshot holds, by key text found in the record.
    static std::string sClasses(const stCote& Cote)
    {
        std::map<std::string, char> tab;
        for (const auto& e : Cote.tabGenerations.back().tab)
        {
            // Key body: flag byte, type code (2), size (4), text with its terminator.
            const std::string sCode(reinterpret_cast<const char*>(e.data()) + 16);
            tab[sCode] = static_cast<char>('0' + e[4]);
        }
        std::string s;
        for (const auto& [sCode, c] : tab)
            s += sCode + "=" + c + " ";
        return s;
    }

    // The master with three products, sent to the subscriber.
    void Depart()
    {
        Ecrit(m_M, u"p1", u"pomme", 10);
        Ecrit(m_M, u"p2", u"poire", 20);
        Ecrit(m_M, u"p3", u"prune", 30);
        Echange(m_M, m_A);
    }

    stCote m_M;
    stCote m_A;
    std::string m_sOuvert;
    uint32_t m_nHeure = 1000000;
    const char* m_pszSchema = SCHEMA_ECHANGE;
};

TEST_F(EchangeRPLTest, ChangesTravelBothWaysAndSnapshotsFollow)
{
    Depart();
    const std::string sDepart = "p1:pomme:10 p2:poire:20 p3:prune:30 ";
    EXPECT_EQ(sLignes(m_A), sDepart);
    // Both snapshots describe the three records as unchanged.
    EXPECT_EQ(sClasses(m_M), "p1=3 p2=3 p3=3 ");
    EXPECT_EQ(sClasses(m_A), "p1=1 p2=1 p3=1 ");

    // What the subscriber received does not travel back: the stamps were taken over.
    {
        CTablesEssai T;
        ASSERT_TRUE(bCollecte(m_A, T)) << sTag();
        EXPECT_EQ(T.nNombre(IEntreeEchange::OPERATIONS) + T.nNombre(IEntreeEchange::SUPPRESSIONS) +
                      T.nNombre(IEntreeEchange::CONFLITS),
                  0u);
        ASSERT_TRUE(bApplique(m_M, T));
    }

    // An addition and a deletion on the subscriber, a modification on the master.
    Ecrit(m_A, u"p4", u"peche", 40);
    Supprime(m_A, u"p1");
    Ecrit(m_M, u"p2", u"poires", 25);
    {
        CTablesEssai T;
        ASSERT_TRUE(bCollecte(m_A, T));
        EXPECT_EQ(T.sTypes(), "3");
        EXPECT_EQ(T.nNombre(IEntreeEchange::SUPPRESSIONS), 1u);
        ASSERT_TRUE(bApplique(m_M, T)) << sTag();
    }
    Echange(m_M, m_A);
    const std::string sFin = "p2:poires:25 p3:prune:30 p4:peche:40 ";
    EXPECT_EQ(sLignes(m_M), sFin);
    EXPECT_EQ(sLignes(m_A), sFin);
    // A record whose key changed arrives as the deletion of the old key and an addition (the
    // subscriber acknowledged the master's last exchange, which is not sent again).
    Echange(m_A, m_M);
    Ouvre(m_M);
    Avance();
    CValeurEssai Cle(Texte(u"p3"));
    ASSERT_EQ(C(250, u"Produit", u"Code", Cle.p(), 0x4000), 1);
    ASSERT_TRUE(bEcrit(u"Produit", u"Code", Texte(u"p5")));
    ASSERT_TRUE(bEcrit(u"Produit", u"Ean", Texte(u"p5")));
    ASSERT_EQ(C(97, u"Produit", 0, 0, 1024), 1);
    {
        CTablesEssai T;
        ASSERT_TRUE(bCollecte(m_M, T));
        EXPECT_EQ(T.sTypes(), "3");
        EXPECT_EQ(T.nNombre(IEntreeEchange::SUPPRESSIONS), 1u);
        ASSERT_TRUE(bApplique(m_A, T));
    }
    EXPECT_EQ(sLignes(m_A), "p2:poires:25 p4:peche:40 p5:prune:30 ");
    EXPECT_EQ(sLignes(m_A), sLignes(m_M));
}

TEST_F(EchangeRPLTest, ConflictsAreSettledByThePolicyOnBothSides)
{
    struct stCas
    {
        int32_t nPolitique;
        bool bMaitreDAbord; // the master's exchange is applied first
        bool bMaitreApres;  // the master's change is made after the subscriber's
        const char* pszGagnant;
    };
    const stCas tabCas[] = {
        {POLITIQUE_MAITRE, true, false, "maitre"},
        {POLITIQUE_MAITRE, false, false, "maitre"},
        {POLITIQUE_ABONNE, true, true, "abonne"},
        {POLITIQUE_ABONNE, false, true, "abonne"},
        {POLITIQUE_PLUS_RECENT, true, true, "maitre"},
        {POLITIQUE_PLUS_RECENT, false, false, "abonne"},
        {4, true, false, "abonne"},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE("policy " + std::to_string(Cas.nPolitique) +
                     (Cas.bMaitreDAbord ? " M" : " A"));
        Reinitialise();
        m_pComposante->SetPolitique(Cas.nPolitique);
        Depart();
        Echange(m_A, m_M);
        if (Cas.bMaitreApres)
            Ecrit(m_A, u"p2", u"abonne", 2);
        Ecrit(m_M, u"p2", u"maitre", 1);
        if (!Cas.bMaitreApres)
            Ecrit(m_A, u"p2", u"abonne", 2);
        CTablesEssai TM, TA;
        ASSERT_TRUE(bCollecte(m_M, TM));
        ASSERT_TRUE(bCollecte(m_A, TA));
        if (Cas.bMaitreDAbord)
        {
            ASSERT_TRUE(bApplique(m_A, TM)) << sTag();
            ASSERT_TRUE(bApplique(m_M, TA)) << sTag();
        }
        else
        {
            ASSERT_TRUE(bApplique(m_M, TA)) << sTag();
            ASSERT_TRUE(bApplique(m_A, TM)) << sTag();
        }
        // A round more settles what the first one left in conflict.
        Echange(m_M, m_A);
        Echange(m_A, m_M);
        const std::string sAttendu = std::string("p2:") + Cas.pszGagnant;
        EXPECT_NE(sLignes(m_M).find(sAttendu), std::string::npos) << sLignes(m_M);
        EXPECT_EQ(sLignes(m_A), sLignes(m_M));
    }
}

TEST_F(EchangeRPLTest, DirectionsKeepOperationsFromApplyingButNotFromTheSnapshot)
{
    // The file goes only towards the master: the subscriber sends, the master's operations are
    // not applied on the subscriber and still enter its snapshot.
    ASSERT_TRUE(m_pComposante->bGestionFichier(u"Produit", 1, SENS_VERS_MAITRE));
    Ecrit(m_M, u"p1", u"pomme", 10);
    {
        CTablesEssai T;
        ASSERT_TRUE(bCollecte(m_M, T));
        // The master does not send: the record only enters its snapshot.
        EXPECT_EQ(T.sTypes(), "");
        EXPECT_EQ(sClasses(m_M), "p1=3 ");
    }
    Ecrit(m_A, u"a1", u"abricot", 5);
    Echange(m_A, m_M);
    EXPECT_EQ(sLignes(m_M), "a1:abricot:5 p1:pomme:10 ");
    EXPECT_EQ(sLignes(m_A), "a1:abricot:5 ");

    // A modification of a record deleted on the other side meanwhile: the policy decides, and
    // the master's deletion stands under its own policy.
    for (const auto& [nPolitique, pszCode] :
         {std::pair{POLITIQUE_MAITRE, u"a2"}, std::pair{POLITIQUE_ABONNE, u"a3"}})
    {
        ASSERT_TRUE(m_pComposante->bGestionFichier(u"Produit", nPolitique, 3));
        Ecrit(m_A, pszCode, u"amande", 6);
        Echange(m_A, m_M);
        Echange(m_M, m_A);
        Supprime(m_M, pszCode);
        Ecrit(m_A, pszCode, u"amandes", 7);
        CTablesEssai T;
        ASSERT_TRUE(bCollecte(m_A, T));
        EXPECT_EQ(T.sTypes(), "4");
        ASSERT_TRUE(bApplique(m_M, T));
        EXPECT_EQ(sLignes(m_M).find(PlatformVersUtf8(pszCode) + ":amandes:7") != std::string::npos,
                  nPolitique == POLITIQUE_ABONNE)
            << nPolitique;
    }
}

TEST_F(EchangeRPLTest, AFilterProcedureSkipsRecordsAndCannotChangeTheState)
{
    Ecrit(m_M, u"p1", u"pomme", 10);
    Ecrit(m_M, u"p2", u"poire", 20);
    std::vector<int32_t> tabModes;
    bool bGarde = false;
    hote::DeclareProcedure(u"Filtre",
                           [&](const std::vector<hote::stValeurHote>&,
                               std::optional<hote::stValeurHote>& Retour, std::u16string&) {
                               // Changing the replication state mid-walk is refused; the walk goes
                               // on.
                               tabModes.push_back(m_pComposante->nGereReplication(2));
                               if (bGarde)
                                   Retour = Vrai();
                               return true;
                           });
    ASSERT_TRUE(m_pComposante->bProcedureFiltre(u"Produit", u"Filtre"));
    {
        // Returning nothing skips every record: none reaches the exchange or the snapshot.
        CTablesEssai T;
        ASSERT_TRUE(bCollecte(m_M, T)) << sTag();
        EXPECT_EQ(T.sTypes(), "");
        EXPECT_EQ(sClasses(m_M), "");
        EXPECT_EQ(tabModes, (std::vector<int32_t>{0, 0}));
    }
    // A skipped record that was in the snapshot is no deletion, and comes again later.
    bGarde = true;
    Echange(m_M, m_A);
    EXPECT_EQ(sClasses(m_M), "p1=3 p2=3 ");
    bGarde = false;
    {
        CTablesEssai T;
        ASSERT_TRUE(bCollecte(m_M, T));
        EXPECT_EQ(T.nNombre(IEntreeEchange::SUPPRESSIONS), 0u);
        EXPECT_EQ(sClasses(m_M), "");
    }
    bGarde = true;
    {
        CTablesEssai T;
        ASSERT_TRUE(bCollecte(m_M, T));
        EXPECT_EQ(T.sTypes(), "33");
        ASSERT_TRUE(bApplique(m_A, T));
    }
    EXPECT_EQ(sLignes(m_A), "p1:pomme:10 p2:poire:20 ");
    EXPECT_EQ(m_pComposante->nGetMode(), MODE_RPL_INITIAL);
}

// Without one of the three policies a received deletion is the procedure's to decide: it is
// offered as refused, in conflict, even for a record unchanged here; without an answer, or
// without a procedure under no policy, the record stays.
TEST_F(EchangeRPLTest, ADeletionUnderNoPolicyIsOfferedToTheProcedureAsRefused)
{
    struct stCas
    {
        int32_t nPolitique;
        bool bProcedure;
        bool bReponse; // the procedure answers true (else nothing)
        bool bSupprime;
    };
    const stCas tabCas[] = {
        {0, false, false, false},
        {0, true, false, false},
        {4, true, false, false},
        {4, true, true, true},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE("policy " + std::to_string(Cas.nPolitique) + (Cas.bProcedure ? " P" : "") +
                     (Cas.bReponse ? " true" : ""));
        Reinitialise();
        hote::VideProcedures();
        m_pComposante->SetPolitique(Cas.nPolitique);
        Depart();
        Echange(m_A, m_M);
        Supprime(m_M, u"p2");
        CTablesEssai T;
        ASSERT_TRUE(bCollecte(m_M, T));
        // The procedure comes after the collection, which would otherwise skip every record.
        std::vector<std::pair<int32_t, int32_t>> tabVus;
        if (Cas.bProcedure)
        {
            hote::DeclareProcedure(u"Filtre",
                                   [&](const std::vector<hote::stValeurHote>&,
                                       std::optional<hote::stValeurHote>& Retour, std::u16string&) {
                                       const stContexteFiltre& F = m_pComposante->ContexteFiltre();
                                       tabVus.emplace_back(F.nOperation, F.nConflit);
                                       if (Cas.bReponse)
                                           Retour = Vrai();
                                       return true;
                                   });
            ASSERT_TRUE(m_pComposante->bProcedureFiltre(u"Produit", u"Filtre"));
        }
        ASSERT_TRUE(bApplique(m_A, T)) << sTag();
        EXPECT_EQ(sLignes(m_A).find("p2:") == std::string::npos, Cas.bSupprime) << sLignes(m_A);
        if (Cas.bProcedure)
        {
            EXPECT_EQ(tabVus, (std::vector<std::pair<int32_t, int32_t>>{
                                  {FILTRE_SUPPRESSION, CONFLIT_SUPPRESSION}}));
            ASSERT_TRUE(m_pComposante->bProcedureFiltre(u"Produit", u""));
        }
    }
}

TEST_F(EchangeRPLTest, ADuplicateIsKeptAsAConflictReportedAndLosesNothing)
{
    Depart();
    // The master's new product takes a bar code the subscriber gave another product.
    Ecrit(m_A, u"p8", u"x", 1, u"E1");
    Ecrit(m_M, u"p9", u"y", 2, u"E1");
    m_pComposante->EffaceAvertissements();
    CTablesEssai T;
    ASSERT_TRUE(bCollecte(m_M, T));
    ASSERT_TRUE(bApplique(m_A, T)) << sTag();
    EXPECT_EQ(m_pComposante->nGetNiveauAvertissement(), NIVEAU_AVERTISSEMENT);
    EXPECT_EQ(m_pComposante->pGetAvertissements()->nGetIdErreur(), ERREUR_RPL_AVERTISSEMENTS);
    EXPECT_NE(sClasses(m_A).find("p9=2"), std::string::npos) << sClasses(m_A);
    // The record that could not be added is no deletion of the master's record; the
    // subscriber's own meets the same refusal there. Each side keeps its record.
    Echange(m_A, m_M);
    EXPECT_NE(sLignes(m_M).find("p9:y:2"), std::string::npos) << sLignes(m_M);
    EXPECT_EQ(sLignes(m_M).find("p8"), std::string::npos) << sLignes(m_M);
    EXPECT_NE(sLignes(m_A).find("p8:x:1"), std::string::npos) << sLignes(m_A);
}

TEST_F(EchangeRPLTest, AModificationRefusedAsADuplicateComesBackThroughAConflictEntry)
{
    Ferme();
    m_pszSchema = SCHEMA_ETIQUETTE.c_str();
    Depart();
    Echange(m_A, m_M);
    // The master gives p1 the label and price the subscriber gives p3 meanwhile: the same key
    // record, refused at the subscriber as a duplicate of its label.
    Ecrit(m_M, u"p1", u"prune", 31);
    Ecrit(m_A, u"p3", u"prune", 31);
    CTablesEssai TM;
    ASSERT_TRUE(bCollecte(m_M, TM));
    EXPECT_EQ(TM.sTypes(), "4");
    ASSERT_TRUE(bApplique(m_A, TM)) << sTag();
    EXPECT_NE(sClasses(m_A).find("p1=2"), std::string::npos) << sClasses(m_A);
    // The subscriber's next exchange names p1 as a conflict; the master keeps it in every
    // snapshot as unchanged, stamped with that exchange's time, so that it sends p1 again.
    CTablesEssai TA;
    ASSERT_TRUE(bCollecte(m_A, TA));
    ASSERT_EQ(TA.nNombre(IEntreeEchange::CONFLITS), 1u);
    ASSERT_NE(TA.nTemps, TA.nAcquitte);
    ASSERT_TRUE(bApplique(m_M, TA)) << sTag();
    for (const stGeneration& G : m_M.tabGenerations)
    {
        bool bVu = false;
        for (const auto& e : G.tab)
        {
            if (std::string(reinterpret_cast<const char*>(e.data()) + 16) != "p1")
                continue;
            bVu = true;
            EXPECT_EQ(e[4], OPERATION_INCHANGEE);
            EXPECT_EQ(nLitEntierLE(e.data()), TA.nTemps);
        }
        EXPECT_TRUE(bVu) << G.nSequence;
    }
    // Once the subscriber's p3 changes label, the master's p1 reaches it.
    Ecrit(m_A, u"p3", u"prunes", 32);
    Echange(m_A, m_M);
    Echange(m_M, m_A);
    EXPECT_EQ(sLignes(m_A), "p1:prune:31 p2:poire:20 p3:prunes:32 ");
    EXPECT_EQ(sLignes(m_M), sLignes(m_A));
}

TEST_F(EchangeRPLTest, AFailureAtAnySlotLosesNothingAndTheSameExchangeConverges)
{
    Depart();
    Ecrit(m_M, u"p2", u"poires", 25);
    Ecrit(m_M, u"p4", u"peche", 40);
    Supprime(m_M, u"p1");
    const std::string sAttendu = sLignes(m_M);
    Ferme();
    const std::string sCopieA = m_A.sChemin + ".copie";
    std::filesystem::copy_file(m_A.sChemin, sCopieA,
                               std::filesystem::copy_options::overwrite_existing);
    for (int nSlot :
         {13, 16, 30, 34, 41, 45, 53, 92, 95, 97, 98, 110, 128, 130, 151, 250, 260, 261, 403})
    {
        for (long nEtape = 1; nEtape <= 3; ++nEtape)
        {
            SCOPED_TRACE("slot " + std::to_string(nSlot) + " step " + std::to_string(nEtape));
            Ferme();
            std::filesystem::copy_file(sCopieA, m_A.sChemin,
                                       std::filesystem::copy_options::overwrite_existing);
            stCote M = m_M;
            stCote A = m_A;
            CTablesEssai T;
            Ouvre(M);
            Base().ArmePanne(nSlot, nEtape, false);
            if (!bCollecte(M, T))
            {
                // Collecting again from the same snapshot gives the whole exchange.
                Base().DesarmePannes();
                T = CTablesEssai();
                ASSERT_TRUE(bCollecte(M, T)) << sTag();
            }
            Ouvre(A);
            Base().ArmePanne(nSlot, nEtape, false);
            if (!bApplique(A, T))
            {
                Base().DesarmePannes();
                ASSERT_TRUE(bApplique(A, T)) << sTag();
            }
            Base().DesarmePannes();
            EXPECT_EQ(sLignes(A), sAttendu);
        }
    }
    std::remove(sCopieA.c_str());
}
} // namespace
