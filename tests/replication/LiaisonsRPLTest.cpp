// File links over the host's database context on SQLite: the checks of a declaration, the order
// of a collection's files with its cycle check, and link targets gathering the records of a
// second file, by automatic identifier and by value, read back through their aliases.
#include "FixtureComposante.h"
#include "common/Pannes.h"

#include <CComposanteReplication.h>
#include <CParcoursFichier.h>
#include <CTableLiaisons.h>
#include <ErreursRPL.h>

#include <host/ErreurHote.h>
#include <host/ObjetsHote.h>

#include <runtime/errors/CXError.h>
#include <runtime/frame/ExportsComposante.h>
#include <runtime/frame/ModuleComposante.h>
#include <runtime/values/CXValeur.h>

#include <string>
#include <vector>

namespace
{
// Orders (engine stamps, identifier of type 28) refer to clients by identifier; notes (a file
// without automatic identifier) refer to orders by number.
constexpr const char* SCHEMA_LIENS = R"(fichier Client 51
rubrique IDClient 1
rubrique Nom 18 taille 30 cle
fichier Commande 79 parcours Numero
rubrique Numero 8 unique
rubrique IDCommande 28
rubrique Client 9
fichier Note 3
rubrique Code 18 taille 10 unique
rubrique Numero 8
rubrique Texte 18
)";

const char16_t* pszNomElement(void* p)
{
    return static_cast<const char16_t*>(p);
}

class LiaisonsRPLTest : public CEssaiComposanteBase
{
protected:
    void SetUp() override
    {
        CEssaiComposanteBase::SetUp();
        RouvreBase(SCHEMA_LIENS);
    }
    std::string sTag() const { return PlatformVersUtf8(Erreur().pszGetInfoDebug()); }
    CTableLiaisons& Liaisons() const { return m_pComposante->Liaisons(); }
    void Declare(const char16_t* psz1, const char16_t* pszR1, const char16_t* psz2,
                 const char16_t* pszR2)
    {
        ASSERT_TRUE(m_pComposante->bDeclareLiaison(psz1, pszR1, psz2, pszR2)) << sTag();
    }
    int64_t nClient(const char16_t* pszNom)
    {
        C(110, u"Client", u"*");
        EXPECT_TRUE(bEcrit(u"Client", u"Nom", Texte(pszNom)));
        EXPECT_EQ(C(16, u"Client", 1024), 1) << sDerniereErreur();
        int64_t n = 0;
        C(99, &n, u"Client");
        return n;
    }
    int64_t nCommande(int32_t nNumero, int64_t nClient)
    {
        C(110, u"Commande", u"*");
        EXPECT_TRUE(bEcrit(u"Commande", u"Numero", Entier(nNumero)));
        EXPECT_TRUE(bEcrit(u"Commande", u"Client", Entier(nClient)));
        EXPECT_EQ(C(16, u"Commande", 1024), 1) << sDerniereErreur();
        int64_t n = 0;
        C(99, &n, u"Commande");
        return n;
    }
    void Note(const char16_t* pszCode, int32_t nNumero)
    {
        C(110, u"Note", u"*");
        EXPECT_TRUE(bEcrit(u"Note", u"Code", Texte(pszCode)));
        EXPECT_TRUE(bEcrit(u"Note", u"Numero", Entier(nNumero)));
        EXPECT_EQ(C(16, u"Note", 1024), 1) << sDerniereErreur();
    }
    // Walks a target from its start: the values of an item of each gathered record.
    std::vector<std::string> Releve(CCibleLiaison& Cible, const char16_t* pszRubrique)
    {
        std::vector<std::string> tab;
        Cible.Debut();
        bool bEnreg = false;
        while (Cible.bSuivant(static_cast<IXContexteTQ*>(m_pContexte), bEnreg) && bEnreg)
            tab.push_back(sLit(Cible.sAlias().pszGet(), pszRubrique));
        EXPECT_FALSE(bEnreg) << sTag();
        return tab;
    }

    // Clients, orders and notes, and the two links client -> order -> note.
    void Remplit()
    {
        const int64_t nDupont = nClient(u"Dupont");
        const int64_t nMartin = nClient(u"Martin");
        ASSERT_NE(nDupont, 0);
        nCommande(12, nDupont);
        nCommande(11, nMartin);
        nCommande(10, nDupont);
        Note(u"a", 10);
        Note(u"b", 12);
        Note(u"c", 12);
        Note(u"d", 11);
        Declare(u"Client", u"IDClient", u"Commande", u"Client");
        Declare(u"Commande", u"Numero", u"Note", u"Numero");
    }
    // A moveable replica's walk as a collection makes it: targets prepared, Dupont's chain
    // followed, then the orders walked through their target, each following its own chain.
    // The codes of the notes gathered (orders 12 then 10: b, c, a), or "failed" with the
    // component's error.
    std::string sCollecte()
    {
        auto* pContexte = static_cast<IXContexteTQ*>(m_pContexte);
        std::string s;
        bool bFait = Liaisons().bPrepareCibles(pContexte);
        CChaineLiaisons* pChaine = bFait ? Liaisons().pFaitChaine(u"Client") : nullptr;
        CValeurEssai Nom(Texte(u"Dupont"));
        if (pChaine != nullptr && C(250, u"Client", u"Nom", Nom.p(), 128) != 1)
        {
            delete pChaine;
            Liaisons().LibereCibles();
            return "(failed)";
        }
        bFait = pChaine != nullptr && pChaine->bSuit(pContexte);
        delete pChaine;
        pChaine = bFait ? Liaisons().pFaitChaine(u"Commande") : nullptr;
        bFait = pChaine != nullptr;
        if (bFait)
        {
            CParcoursFichier Parcours(m_pComposante, pContexte, Liaisons().pCible(u"Commande"),
                                      u"Commande", u"Numero");
            bool bEnreg = false;
            bFait = Parcours.bDebut(bEnreg);
            while (bFait && bEnreg)
                bFait = pChaine->bSuit(pContexte) && Parcours.bSuivant(bEnreg);
        }
        delete pChaine;
        if (bFait)
        {
            CParcoursFichier Parcours(m_pComposante, pContexte, Liaisons().pCible(u"Note"), u"Note",
                                      u"Code");
            bool bEnreg = false;
            bFait = Parcours.bDebut(bEnreg);
            while (bFait && bEnreg)
            {
                s += sLit(u"Note_RPL", u"Code");
                bFait = Parcours.bSuivant(bEnreg);
            }
        }
        Liaisons().LibereCibles();
        if (!bFait)
            return "failed " + std::to_string(Erreur().nGetIdErreur());
        return s;
    }
};

TEST_F(LiaisonsRPLTest, DeclarationIsCheckedAndClearedByTheMode)
{
    struct stCas
    {
        const char16_t* psz[4];
        uint32_t nErreur;
        const char* pszTag;
    };
    const stCas tabCas[] = {
        {{u"", u"IDClient", u"Commande", u"Client"}, 0, ""},
        {{u"Client", u"IDClient", u"Commande", u""}, 0, ""},
        {{u"Inconnu", u"IDClient", u"Commande", u"Client"}, ERREUR_RPL_FICHIER_INCONNU, "CRPL2754"},
        {{u"Client", u"IDClient", u"Inconnu", u"Client"}, ERREUR_RPL_FICHIER_INCONNU, "CRPL2755"},
        {{u"Client", u"Ville", u"Commande", u"Client"},
         ERREUR_RPL_RUBRIQUE_HORS_FICHIER,
         "CRPL2756"},
        {{u"Client", u"IDClient", u"Commande", u"Nom"},
         ERREUR_RPL_RUBRIQUE_HORS_FICHIER,
         "CRPL2757"},
    };
    for (const stCas& Cas : tabCas)
    {
        m_pComposante->EffaceErreur();
        EXPECT_FALSE(
            m_pComposante->bDeclareLiaison(Cas.psz[0], Cas.psz[1], Cas.psz[2], Cas.psz[3]));
        EXPECT_EQ(Erreur().nGetIdErreur(), Cas.nErreur) << Cas.pszTag;
        EXPECT_NE(sTag().find(Cas.pszTag), std::string::npos) << Cas.pszTag;
    }
    EXPECT_EQ(Liaisons().nGetNbLiaisons(), 0);

    // An item given with its file keeps only the item's name; the same link may come twice.
    Declare(u"Client", u"Client.IDClient", u"Commande", u"Commande.Client");
    Declare(u"Client", u"IDClient", u"Commande", u"Client");
    ASSERT_EQ(Liaisons().nGetNbLiaisons(), 2);
    EXPECT_EQ(PlatformVersUtf8(Liaisons().Liaison(0).m_sRubrique1.pszGet()), "IDClient");
    EXPECT_EQ(PlatformVersUtf8(Liaisons().Liaison(0).m_sRubrique2.pszGet()), "Client");

    EXPECT_EQ(m_pComposante->nGereReplication(1), 0);
    EXPECT_EQ(Liaisons().nGetNbLiaisons(), 2);
    EXPECT_EQ(m_pComposante->nGereReplication(2), 1);
    EXPECT_EQ(Liaisons().nGetNbLiaisons(), 0);
}

TEST_F(LiaisonsRPLTest, OrderPutsFirstFilesFirstAndRefusesCycles)
{
    struct stCas
    {
        std::vector<std::pair<const char16_t*, const char16_t*>> tabLiens;
        std::vector<const char16_t*> tabListe;
        std::string sOrdre; // empty: a cycle
    };
    const stCas tabCas[] = {
        {{}, {u"Note", u"Commande", u"Client"}, "Note Commande Client"},
        {{{u"Client", u"Commande"}, {u"Commande", u"Note"}},
         {u"Note", u"Commande", u"Client"},
         "Client Commande Note"},
        // Links to files outside the list are passed over; names compare without case.
        {{{u"client", u"Inconnu"}, {u"CLIENT", u"Note"}},
         {u"Note", u"Commande", u"Client"},
         "Commande Client Note"},
        {{{u"Client", u"Commande"}, {u"Commande", u"Client"}}, {u"Client", u"Commande"}, ""},
        {{{u"Client", u"Commande"}, {u"Commande", u"Note"}, {u"Note", u"Client"}},
         {u"Client", u"Note", u"Commande"},
         ""},
    };
    for (const stCas& Cas : tabCas)
    {
        Liaisons().Vide();
        for (const auto& [psz1, psz2] : Cas.tabLiens)
            ASSERT_TRUE(Liaisons().bDeclare(psz1, u"A", psz2, u"B", nullptr));
        CXTableauType<void*> tab;
        for (const char16_t* psz : Cas.tabListe)
            tab.nAjoute(const_cast<char16_t*>(psz));
        m_pComposante->EffaceErreur();
        const bool bOrdonne = Liaisons().bOrdonne(tab, &pszNomElement);
        std::string sOrdre;
        for (int32_t i = 0; i < tab.nGetNombre(); ++i)
            sOrdre += (i ? " " : "") + PlatformVersUtf8(pszNomElement(tab[i]));
        if (Cas.sOrdre.empty())
        {
            EXPECT_FALSE(bOrdonne) << sOrdre;
            EXPECT_EQ(Erreur().nGetIdErreur(), ERREUR_RPL_CYCLE);
            EXPECT_NE(sTag().find("TR160"), std::string::npos);
        }
        else
        {
            EXPECT_TRUE(bOrdonne);
            EXPECT_EQ(sOrdre, Cas.sOrdre);
        }
    }
}

TEST_F(LiaisonsRPLTest, TargetsGatherByIdentifierAndByValueThroughTheirAliases)
{
    Remplit();
    auto* pContexte = static_cast<IXContexteTQ*>(m_pContexte);
    ASSERT_TRUE(Liaisons().bPrepareCibles(pContexte)) << sTag();
    ASSERT_EQ(Liaisons().nGetNbCibles(), 2);
    CCibleLiaison* pCommandes = Liaisons().pCible(u"commande");
    CCibleLiaison* pNotes = Liaisons().pCible(u"Note");
    ASSERT_NE(pCommandes, nullptr);
    ASSERT_NE(pNotes, nullptr);
    EXPECT_TRUE(pCommandes->bParIdentifiant());
    EXPECT_FALSE(pNotes->bParIdentifiant());
    // The order's identifier (type 28) wins over the unique key before it.
    EXPECT_EQ(PlatformVersUtf8(pCommandes->sRubriqueId().pszGet()), "IDCommande");
    EXPECT_EQ(PlatformVersUtf8(pNotes->sRubriqueId().pszGet()), "Code");
    EXPECT_EQ(PlatformVersUtf8(Liaisons().pszAlias(u"Note")), "Note_RPL");
    EXPECT_EQ(Liaisons().pszAlias(u"Client"), nullptr);

    // Walking Dupont gathers his orders once, however often he is met; the orders' chain reads
    // their numbers from the orders' alias and gathers the notes of those orders.
    CChaineLiaisons* pChaineClient = Liaisons().pFaitChaine(u"Client");
    ASSERT_NE(pChaineClient, nullptr);
    CValeurEssai Nom(Texte(u"Dupont"));
    ASSERT_EQ(C(250, u"Client", u"Nom", Nom.p(), 128), 1);
    EXPECT_TRUE(pChaineClient->bSuit(pContexte)) << sTag();
    EXPECT_TRUE(pChaineClient->bSuit(pContexte)) << sTag();
    delete pChaineClient;
    EXPECT_EQ(Releve(*pCommandes, u"Numero"), (std::vector<std::string>{"12", "10"}));

    CChaineLiaisons* pChaineCommande = Liaisons().pFaitChaine(u"Commande");
    ASSERT_NE(pChaineCommande, nullptr);
    pCommandes->Debut();
    bool bEnreg = false;
    while (pCommandes->bSuivant(pContexte, bEnreg) && bEnreg)
        ASSERT_TRUE(pChaineCommande->bSuit(pContexte)) << sTag();
    delete pChaineCommande;
    EXPECT_EQ(Releve(*pNotes, u"Code"), (std::vector<std::string>{"b", "c", "a"}));

    // Releasing the targets removes their aliases and keeps the links.
    Liaisons().LibereCibles();
    EXPECT_EQ(Liaisons().nGetNbLiaisons(), 2);
    EXPECT_EQ(C<void*>(260, u"Note_RPL", u"Code"), nullptr);
}

TEST_F(LiaisonsRPLTest, FileWalkUsesTheContextsItemAndPutsTheCountBack)
{
    Remplit();
    auto* pContexte = static_cast<IXContexteTQ*>(m_pContexte);
    struct stCas
    {
        int32_t nAvant; // the count before the walk
        int32_t nPendant;
        int32_t nApres; // a count of 0 is not put back
    };
    for (const stCas& Cas : {stCas{7, 100, 7}, stCas{500, 500, 500}, stCas{0, 100, 100}})
    {
        int32_t n = 0;
        ASSERT_EQ(C(432, 1, u"Commande", uintptr_t{0}, Cas.nAvant, &n), 1);
        std::string sNumeros;
        {
            // The description's item is not used: the context names Numero for orders.
            CParcoursFichier Parcours(m_pComposante, pContexte, nullptr, u"Commande",
                                      u"IDCommande");
            EXPECT_EQ(PlatformVersUtf8(Parcours.sRubrique().pszGet()), "Numero");
            EXPECT_EQ(Base().nParcours(), 1);
            bool bEnreg = false;
            ASSERT_TRUE(Parcours.bDebut(bEnreg));
            while (bEnreg)
            {
                sNumeros += sLit(u"Commande", u"Numero") + " ";
                ASSERT_TRUE(Parcours.bSuivant(bEnreg)) << sTag();
            }
            ASSERT_EQ(C(432, 1, u"Commande", uintptr_t{0}, Cas.nPendant, &n), 1);
            EXPECT_EQ(n, Cas.nPendant) << Cas.nAvant;
        }
        EXPECT_EQ(sNumeros, "10 11 12 ");
        EXPECT_EQ(Base().nParcours(), 0);
        ASSERT_EQ(C(432, 1, u"Commande", uintptr_t{0}, 0, &n), 1);
        EXPECT_EQ(n, Cas.nApres);
    }
    // Another file is walked by the description's item, without a count.
    CParcoursFichier Parcours(m_pComposante, pContexte, nullptr, u"Note", u"Code");
    EXPECT_EQ(PlatformVersUtf8(Parcours.sRubrique().pszGet()), "Code");
}

TEST_F(LiaisonsRPLTest, AChainOfTwoLinksCollectsTheNotesOfTheClientsOrders)
{
    Remplit();
    EXPECT_EQ(sCollecte(), "bca");
    // The links stay for the next collection, which finds the same records.
    EXPECT_EQ(sCollecte(), "bca");
}

TEST_F(LiaisonsRPLTest, AFailingSlotFailsTheCollectionAndTheNextOneRecovers)
{
    Remplit();
    const int tabSlots[] = {17, 26, 27, 215, 261, 292, 252, 99, 127, 130, 89, 250, 260, 95, 151};
    for (int nSlot : tabSlots)
    {
        for (long nEtape = 1; nEtape <= 3; ++nEtape)
        {
            m_pComposante->EffaceErreur();
            Base().ArmePanne(nSlot, nEtape, false);
            const std::string s = sCollecte();
            Base().DesarmePannes();
            // Either the failure is reported, or the slot failed where the engine may go on.
            if (s != "bca" && s != "(failed)")
            {
                EXPECT_EQ(s.rfind("failed ", 0), 0u) << nSlot << " " << nEtape << ": " << s;
                EXPECT_NE(s, "failed 0") << nSlot << " " << nEtape;
            }
            EXPECT_EQ(Base().nParcours(), 0) << nSlot;
            EXPECT_EQ(C<void*>(260, u"Note_RPL", u"Code"), nullptr) << nSlot;
            EXPECT_EQ(C<void*>(260, u"Commande_RPL", u"Numero"), nullptr) << nSlot;
            EXPECT_EQ(sCollecte(), "bca") << nSlot << " " << nEtape;
        }
    }
}

TEST_F(LiaisonsRPLTest, MemoryFailuresFailTheCollectionCleanly)
{
    Remplit();
    EXPECT_GT(ParcoursPannes(PANNE_MEMOIRE,
                             [&] {
                                 m_pComposante->EffaceErreur();
                                 const std::string s = sCollecte();
                                 const std::string sEtiquette = sTag();
                                 // The failure's texts stay in both error objects until
                                 // cleared: they are no blocks the engine lost.
                                 m_pComposante->EffaceErreur();
                                 hote::VideErreurHote(Base().pDerniereErreur());
                                 // The test's own reads may run out of memory too.
                                 if (s.find("(no accessor)") != std::string::npos ||
                                     s.find("(failed)") != std::string::npos)
                                     return false;
                                 EXPECT_TRUE(s == "bca" || s.rfind("failed 1800", 0) == 0)
                                     << s << sEtiquette;
                                 if (s == "bca")
                                     return true;
                                 EXPECT_EQ(Base().nParcours(), 0);
                                 return false;
                             }),
              3);
    EXPECT_EQ(sCollecte(), "bca");
}

TEST_F(LiaisonsRPLTest, EmptyFirstItemGathersEmptySecondItems)
{
    Note(u"", 1);
    Note(u"x", 2);
    C(110, u"Commande", u"*");
    ASSERT_TRUE(bEcrit(u"Commande", u"Numero", Entier(5)));
    ASSERT_EQ(C(16, u"Commande", 1024), 1);
    Declare(u"Commande", u"IDCommande", u"Note", u"Code");
    auto* pContexte = static_cast<IXContexteTQ*>(m_pContexte);
    ASSERT_TRUE(Liaisons().bPrepareCibles(pContexte));
    CCibleLiaison* pNotes = Liaisons().pCible(u"Note");
    ASSERT_NE(pNotes, nullptr);
    CXValeur Vide(u"");
    ASSERT_TRUE(pNotes->bRassemble(pContexte, u"Code", Vide)) << sTag();
    EXPECT_EQ(Releve(*pNotes, u"Numero"), (std::vector<std::string>{"1"}));
}
} // namespace
