// File links over the host's database context on SQLite: the checks of a declaration, the order
// of a collection's files with its cycle check, and link targets gathering the records of a
// second file, by automatic identifier and by value, read back through their aliases.
#include "host/FixtureBase.h"

#include <CComposanteReplication.h>
#include <CTableLiaisons.h>
#include <ErreursRPL.h>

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
fichier Commande 79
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

class LiaisonsRPLTest : public CEssaiBase
{
protected:
    void SetUp() override
    {
        CEssaiBase::SetUp();
        bAttacheModule(nullptr);
        ASSERT_EQ(bInitQKConvFromVM(VM().hGetModule(), 2, 2), 1);
        m_pComposante = static_cast<CComposanteReplication*>(CComposanteReplication::pCree());
        ASSERT_NE(m_pComposante, nullptr);
        m_Contexte.pVM = static_cast<IXVM*>(hote::pObjetVM());
        m_pComposante->pSetContexteAppel(&m_Contexte);
        Base().Ferme();
        std::remove(m_sChemin.c_str());
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(SCHEMA_LIENS, m_sChemin, sErreur)) << sErreur;
        m_pContexte = Base().pContexte();
    }
    void TearDown() override
    {
        if (m_pComposante != nullptr)
        {
            m_pComposante->pSetContexteAppel(nullptr);
            m_pComposante->Libere();
        }
        DetacheModule();
        CEssaiBase::TearDown();
    }
    CXError& Erreur() const { return *m_pComposante->pGetErreur(); }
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
        while (Cible.bSuivant(static_cast<IXContexteTQ*>(m_pContexte)))
            tab.push_back(sLit(Cible.sAlias().pszGet(), pszRubrique));
        return tab;
    }

    CComposanteReplication* m_pComposante = nullptr;
    stContexteAppel m_Contexte{};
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
    const int64_t nDupont = nClient(u"Dupont");
    const int64_t nMartin = nClient(u"Martin");
    ASSERT_NE(nDupont, 0);
    nCommande(10, nDupont);
    nCommande(11, nMartin);
    nCommande(12, nDupont);
    Note(u"a", 10);
    Note(u"b", 12);
    Note(u"c", 12);
    Note(u"d", 11);
    Declare(u"Client", u"IDClient", u"Commande", u"Client");
    Declare(u"Commande", u"Numero", u"Note", u"Numero");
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
    EXPECT_EQ(Releve(*pCommandes, u"Numero"), (std::vector<std::string>{"10", "12"}));

    CChaineLiaisons* pChaineCommande = Liaisons().pFaitChaine(u"Commande");
    ASSERT_NE(pChaineCommande, nullptr);
    pCommandes->Debut();
    while (pCommandes->bSuivant(pContexte))
        ASSERT_TRUE(pChaineCommande->bSuit(pContexte)) << sTag();
    delete pChaineCommande;
    EXPECT_EQ(Releve(*pNotes, u"Code"), (std::vector<std::string>{"a", "b", "c"}));

    // Releasing the targets removes their aliases and keeps the links.
    Liaisons().LibereCibles();
    EXPECT_EQ(Liaisons().nGetNbLiaisons(), 2);
    EXPECT_EQ(C<void*>(260, u"Note_RPL", u"Code"), nullptr);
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
