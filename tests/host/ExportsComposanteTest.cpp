// The component module's entry points, called by name as the host calls them: codes, refusals,
// the order of host values, message texts, and what detach tells the host.
#include "FixtureHote.h"

#include <host/InterfaceBinaire.h>
#include <host/ObjetsHote.h>
#include <host/Slots.h>

#include <platform/Module.h>

#include <cstring>

using namespace hote;

namespace
{
class CExportsTest : public CEssaiHote
{
protected:
    // Loaded, entry points found, nothing bound yet.
    const stEntreesComposante& Ouvre(const char* pszModule)
    {
        EXPECT_TRUE(m_Composante.bOuvre(sChemin(pszModule))) << m_Composante.sGetErreur();
        return m_Composante.Entrees();
    }
    int32_t nServices(HMODULE hModule)
    {
        stBlocServicesHote Bloc{16, hModule, 4, 0};
        return m_Composante.Entrees().pfnExecution(EXECUTION_SERVICES, &Bloc);
    }
    // CommandeComposante 3 into a buffer of the given capacity, pre-filled with '#'.
    int32_t nTexte(int32_t nId, int32_t nCapacite, std::u16string& sBuffer)
    {
        sBuffer.assign(300, u'#');
        stBlocTexteMessage Bloc{0, nId, sBuffer.data(), nCapacite, -7};
        m_Composante.Entrees().pfnCommande(COMMANDE_TEXTE_MESSAGE,
                                           reinterpret_cast<uintptr_t>(&Bloc));
        return Bloc.nResultat;
    }

    CHoteComposante m_Composante;
};

TEST_F(CExportsTest, InitConversionRefusesBadNumbersAndMissingEntryPoints)
{
    struct stCas
    {
        const char* pszModule;
        int32_t a, b;
        bool bModuleHote;
        int32_t nAttendu;
        int nFabriques; // pQueryProxy(102) asked of the host
    };
    const stCas tabCas[] = {
        {"QZEssai.so", 2, 2, true, 1, 1},
        {"QZEssai.so", 1, 2, true, 0, 0},
        {"QZEssai.so", 2, 3, true, 0, 0},
        {"QZEssai.so", 7, -5, true, 1, 1},
        {"QZEssai13.so", 2, 2, true, 1, 0},
        {"QZEssaiAnsi.so", 2, 2, true, 1, 0},
        // The component's own module has no conversion entry points.
        {"QZEssai.so", 2, 2, false, 0, 0},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(std::string(Cas.pszModule) + " " + std::to_string(Cas.a) + "," +
                     std::to_string(Cas.b));
        VM().Reinitialise();
        const stEntreesComposante& Entrees = Ouvre(Cas.pszModule);
        const HMODULE hVM = Cas.bModuleHote ? VM().hGetModule() : m_Composante.hGetModule();
        EXPECT_EQ(Entrees.pfnInitConversion(hVM, Cas.a, Cas.b), Cas.nAttendu);
        EXPECT_EQ(VM().Compteurs().nFabriqueNumeriqueDemandee, Cas.nFabriques);
        m_Composante.Decharge();
    }
}

TEST_F(CExportsTest, InitConversionWithAnIncompleteHostModule)
{
    struct stCas
    {
        const char* pszVM;
        const char* pszModule;
        int32_t a, b;
        int32_t nAttendu;
    };
    const stCas tabCas[] = {
        // nConversionDepassementEx is optional.
        {"VMPartielleFin.so", "QZEssai13.so", 2, 2, 1},
        {"VMPartielleFin.so", "QZEssaiAnsi.so", 2, 2, 1},
        // The numeric factory comes from the host's pQueryProxy, which this module lacks.
        {"VMPartielleFin.so", "QZEssai.so", 2, 2, 0},
        // Without FinConversion nothing could release what a conversion made.
        {"VMPartielleEx.so", "QZEssai13.so", 2, 2, 0},
        {"VMPartielleEx.so", "QZEssaiAnsi.so", 2, 2, 0},
        {"VMPartielleEx.so", "QZEssai.so", 2, 2, 0},
        // Refused numbers: refused whatever the module holds.
        {"VMPartielleFin.so", "QZEssai13.so", 1, 2, 0},
        {"VMPartielleFin.so", "QZEssaiAnsi.so", 2, 3, 0},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(std::string(Cas.pszModule) + " with " + Cas.pszVM + " " +
                     std::to_string(Cas.a) + "," + std::to_string(Cas.b));
        const HMODULE hVM = LoadLibraryW(sChemin(Cas.pszVM).c_str());
        ASSERT_NE(hVM, nullptr);
        EXPECT_EQ(Ouvre(Cas.pszModule).pfnInitConversion(hVM, Cas.a, Cas.b), Cas.nAttendu);
        m_Composante.Decharge();
        EXPECT_TRUE(FreeLibrary(hVM));
    }
    // The factory is looked up in the module given, never in the program that loaded it.
    EXPECT_EQ(VM().Compteurs().nFabriqueNumeriqueDemandee, 0);
}

TEST_F(CExportsTest, GeneralParamKeepsHostAllocatorsAndRefusesOtherCodes)
{
    const stEntreesComposante& Entrees = Ouvre("QZEssai.so");
    const struct
    {
        int32_t nCode;
        uintptr_t nValeur;
        int32_t nAttendu;
    } tabCas[] = {
        {PARAM_ALLOCATEUR, reinterpret_cast<uintptr_t>(pAllocateurHote(0)), 1},
        // A second host allocator replaces the first without destroying anything.
        {PARAM_ALLOCATEUR, reinterpret_cast<uintptr_t>(pAllocateurHote(1)), 1},
        // No allocator at all is refused; the host's second one stays current.
        {PARAM_ALLOCATEUR, 0, 0},
        {PARAM_INDEX_TLS, 3, 1},
        {PARAM_INTERRUPTEUR, reinterpret_cast<uintptr_t>(pInterrupteurAllocateurs()), 1},
        {2007, 0, 0},
        {0, 0, 0},
        {-1, 0, 0},
    };
    for (const auto& Cas : tabCas)
        EXPECT_EQ(Entrees.pfnGeneralParam(Cas.nCode, Cas.nValeur), Cas.nAttendu) << Cas.nCode;
    m_Composante.Decharge();
    // Neither host allocator was destroyed (fixture), and detach left no block behind.
    EXPECT_EQ(VM().Compteurs().nBlocsChaines, 0);
}

TEST_F(CExportsTest, MessageTextsAreCutToTheCapacity)
{
    struct stCas
    {
        const char* pszModule;
        int32_t nLangue;
        bool bRappel;
        int32_t nId;
        int32_t nCapacite;
        int32_t nAttendu;
        std::u16string sTexte; // what the buffer holds up to its terminator
    };
    const std::u16string sAlphabet = u"abcdefghijklmnopqrstuvwxyz0123";
    const std::u16string sNegatif = u"La valeur %1!d! est négative.";
    const std::u16string sHote = pszMessageHote(ID_MESSAGE_HOTE);
    const auto nHote = static_cast<int32_t>(sHote.size());
    const stCas tabCas[] = {
        {"QZEssai.so", 0, false, 4, 256, 30, sAlphabet},
        {"QZEssai.so", 0, false, 4, 10, 9, sAlphabet.substr(0, 9)},
        {"QZEssai.so", 0, false, 4, 31, 30, sAlphabet},
        {"QZEssai.so", 0, false, 4, 30, 29, sAlphabet.substr(0, 29)},
        {"QZEssai.so", 0, false, 1, 256, 29, sNegatif},
        {"QZEssai.so", 1, false, 1, 256, 28, u"The value %1!d! is negative."},
        {"QZEssai.so", 0, false, 77, 256, 0, u""},
        // The host's callback is asked first; the module's block answers what it does not know.
        {"QZEssai.so", 0, true, ID_MESSAGE_HOTE, 256, nHote, sHote},
        {"QZEssai.so", 0, true, 4, 256, 30, sAlphabet},
        {"QZEssai13.so", 0, true, ID_MESSAGE_HOTE, 256, nHote, sHote},
        // A plain block counts the terminator and refuses a text that does not fit.
        {"QZEssaiAnsi.so", 0, false, 1, 256, 30, sNegatif},
        {"QZEssaiAnsi.so", 0, false, 1, 10, 0, u""},
        {"QZEssaiAnsi.so", 0, true, ID_MESSAGE_HOTE, 256, 0, u""},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(std::string(Cas.pszModule) + " message " + std::to_string(Cas.nId) +
                     " capacity " + std::to_string(Cas.nCapacite));
        const stEntreesComposante& Entrees = Ouvre(Cas.pszModule);
        Entrees.pfnCommande(COMMANDE_LANGUE, static_cast<uintptr_t>(Cas.nLangue));
        if (Cas.bRappel)
            Entrees.pfnCommande(COMMANDE_RAPPEL_MESSAGES,
                                reinterpret_cast<uintptr_t>(&nRappelMessages));
        std::u16string sBuffer;
        EXPECT_EQ(nTexte(Cas.nId, Cas.nCapacite, sBuffer), Cas.nAttendu);
        if (Cas.nAttendu != 0)
        {
            EXPECT_EQ(std::u16string(sBuffer.c_str()), Cas.sTexte);
            // Nothing written past the capacity.
            EXPECT_EQ(sBuffer[static_cast<size_t>(Cas.nCapacite)], u'#');
        }
        m_Composante.Decharge();
    }
}

TEST_F(CExportsTest, MessageTextWithNoCapacityWritesNothing)
{
    for (const char* pszModule : {"QZEssai.so", "QZEssaiAnsi.so"})
    {
        Ouvre(pszModule);
        std::u16string sBuffer;
        nTexte(1, 0, sBuffer);
        EXPECT_EQ(sBuffer, std::u16string(300, u'#')) << pszModule;
        m_Composante.Decharge();
    }
}

TEST_F(CExportsTest, ModuleWithoutCallbackNeverAsksTheHost)
{
    const stEntreesComposante& Entrees = Ouvre("QZEssaiAnsi.so");
    Entrees.pfnCommande(COMMANDE_RAPPEL_MESSAGES, reinterpret_cast<uintptr_t>(&nRappelMessages));
    std::u16string sBuffer;
    nTexte(1, 256, sBuffer);
    EXPECT_EQ(VM().Compteurs().nRappelsMessages, 0);
}

TEST_F(CExportsTest, FirstServicesCallReadsHostValuesInOrder)
{
    struct stCas
    {
        const char* pszModule;
        std::vector<std::string> tabAttendus;
    };
    const stCas tabCas[] = {
        {"QZEssai.so", {"1", "5", "2", "3", "4", "7", "9", "8"}},
        {"QZEssai13.so", {"1", "5", "2", "3", "4", "7", "8"}},
    };
    for (const stCas& Cas : tabCas)
    {
        VM().Reinitialise();
        Ouvre(Cas.pszModule);
        EXPECT_EQ(nServices(VM().hGetModule()), 1);
        EXPECT_EQ(nServices(VM().hGetModule()), 1);
        std::vector<std::string> tabAttendus;
        for (const std::string& k : Cas.tabAttendus)
            tabAttendus.push_back("Execution 3053 " + k);
        EXPECT_EQ(Evenements("Execution 3053"), tabAttendus) << Cas.pszModule;
        m_Composante.Entrees().pfnExecution(EXECUTION_FIN_SERVICES, nullptr);
        m_Composante.Entrees().pfnExecution(EXECUTION_FIN_SERVICES, nullptr);
        m_Composante.Decharge(false);
    }
}

// Services bound (3985) to a host module or to none, the host's level asked by 4963 and the
// services ended by 4875, step by step: without a host module the defaults stay and the host is
// never asked; a host module without Execution cannot bind them, so the object stays unbound
// for good and later calls only count users until it is released; host values go with the
// services that read them. None of these leaves the host to be told at detach.
TEST_F(CExportsTest, ServicesBindToTheHostModuleGivenOrKeepTheirDefaults)
{
    const HMODULE hPartielle = LoadLibraryW(sChemin("VMPartielleFin.so").c_str());
    ASSERT_NE(hPartielle, nullptr);
    enum eAction
    {
        SERVICES,   // 3985 with the module: nAttendu its answer
        EVENEMENTS, // the host values read so far (Execution 3053): nAttendu of them
        NIVEAU,     // 4963 answers 1; nAttendu: the host's levels asked so far
        FIN,        // 4875 answers 1
    };
    enum eModule
    {
        AUCUN,
        PARTIEL, // a host module without Execution
        HOTE,
    };
    struct stEtape
    {
        eAction nAction;
        eModule nModule;
        int32_t nAttendu;
    };
    const struct
    {
        const char* pszCas;
        std::vector<stEtape> tabEtapes;
    } tabCas[] = {
        {"no host module",
         {{SERVICES, AUCUN, 1}, {EVENEMENTS, AUCUN, 0}, {NIVEAU, AUCUN, 0}, {FIN, AUCUN, 0}}},
        {"unbound, left at detach",
         {{SERVICES, PARTIEL, 0}, {SERVICES, HOTE, 1}, {EVENEMENTS, AUCUN, 0}, {NIVEAU, AUCUN, 0}}},
        // The refused 3985 counted no user: one 4875 ends the services, and the next 3985 binds
        // a new object.
        {"unbound, released",
         {{SERVICES, PARTIEL, 0},
          {SERVICES, HOTE, 1},
          {EVENEMENTS, AUCUN, 0},
          {NIVEAU, AUCUN, 0},
          {FIN, AUCUN, 0},
          {SERVICES, HOTE, 1},
          {EVENEMENTS, AUCUN, 8},
          {FIN, AUCUN, 0}}},
        // Services again without a host module: the defaults, not the released host's service.
        {"host values, then none",
         {{SERVICES, HOTE, 1},
          {NIVEAU, AUCUN, 1},
          {FIN, AUCUN, 0},
          {SERVICES, AUCUN, 1},
          {NIVEAU, AUCUN, 1},
          {FIN, AUCUN, 0}}},
    };
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        VM().Reinitialise();
        const stEntreesComposante& Entrees = Ouvre("QZEssai.so");
        int nEtape = 0;
        for (const stEtape& Etape : Cas.tabEtapes)
        {
            SCOPED_TRACE("step " + std::to_string(++nEtape));
            int32_t nBloc = 0;
            switch (Etape.nAction)
            {
            case SERVICES:
                EXPECT_EQ(nServices(Etape.nModule == AUCUN     ? nullptr
                                    : Etape.nModule == PARTIEL ? hPartielle
                                                               : VM().hGetModule()),
                          Etape.nAttendu);
                break;
            case EVENEMENTS:
                EXPECT_EQ(Evenements("Execution 3053").size(), static_cast<size_t>(Etape.nAttendu));
                break;
            case NIVEAU:
                EXPECT_EQ(Entrees.pfnExecution(EXECUTION_4963, &nBloc), 1);
                EXPECT_EQ(VM().Compteurs().nNiveauxDemandes, Etape.nAttendu);
                break;
            case FIN:
                EXPECT_EQ(Entrees.pfnExecution(EXECUTION_FIN_SERVICES, nullptr), 1);
                break;
            }
        }
        m_Composante.Decharge(false);
        EXPECT_EQ(VM().Compteurs().nDetache3052, 0);
    }
    EXPECT_TRUE(FreeLibrary(hPartielle));
}

// Services balance: each 3985 needs a 4875; only unbalanced services tell the host at detach,
// and a services object left over is freed either way (LeakSanitizer checks it).
TEST_F(CExportsTest, DetachTellsTheHostOnlyWhenServicesAreStillBound)
{
    struct stCas
    {
        const char* pszModule;
        int nDebuts, nFins;
        int nAttendu;
    };
    const stCas tabCas[] = {
        {"QZEssai.so", 2, 1, 1},   {"QZEssai.so", 2, 2, 0},     {"QZEssai.so", 0, 0, 0},
        {"QZEssai13.so", 1, 0, 1}, {"QZEssaiAnsi.so", 1, 0, 0}, {"QZEssaiAnsi.so", 2, 1, 0},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(std::string(Cas.pszModule) + " " + std::to_string(Cas.nDebuts) + "/" +
                     std::to_string(Cas.nFins));
        VM().Reinitialise();
        const stEntreesComposante& Entrees = Ouvre(Cas.pszModule);
        for (int i = 0; i < Cas.nDebuts; ++i)
            EXPECT_EQ(nServices(VM().hGetModule()), 1);
        for (int i = 0; i < Cas.nFins; ++i)
            EXPECT_EQ(Entrees.pfnExecution(EXECUTION_FIN_SERVICES, nullptr), 1);
        EXPECT_EQ(VM().Compteurs().nDetache3052, 0);
        const std::string sModule(Cas.pszModule);
        m_Composante.Decharge(false);
        EXPECT_EQ(VM().Compteurs().nDetache3052, Cas.nAttendu);
        if (Cas.nAttendu != 0)
        {
            // Told during the detach, before the module is unmapped.
            const auto& tab = VM().Journal();
            const auto it = std::find(tab.begin(), tab.end(), "Execution 3052");
            ASSERT_NE(it, tab.end());
            EXPECT_EQ(*(it - 1), "detach " + sModule);
            EXPECT_EQ(*(it + 1), "unload " + sModule);
        }
    }
}

TEST_F(CExportsTest, Code4963IsForwardedOnlyWithAServiceOfLevelTwo)
{
    struct stCas
    {
        const char* pszModule;
        bool bServices;
        bool bServiceHote;
        int32_t nNiveau;
        int32_t nAttendu;
        int nDemandes; // slot 0 of the host service
    };
    const stCas tabCas[] = {
        {"QZEssai.so", false, true, 2, 1, 0},
        {"QZEssai.so", true, true, 2, 1, 1},
        {"QZEssai.so", true, true, 1, 1, 1},
        {"QZEssai.so", true, false, 2, 1, 0},
        {"QZEssaiAnsi.so", true, true, 2, 1, 1},
        // Version-13 modules have no such code and answer it like any unknown code.
        {"QZEssai13.so", true, true, 2, 0, 0},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(std::string(Cas.pszModule) + " level " + std::to_string(Cas.nNiveau));
        VM().Reinitialise();
        VM().Config().bServiceHote = Cas.bServiceHote;
        VM().Config().nNiveauService = Cas.nNiveau;
        const stEntreesComposante& Entrees = Ouvre(Cas.pszModule);
        if (Cas.bServices)
            nServices(VM().hGetModule());
        int32_t nBloc = 0;
        EXPECT_EQ(Entrees.pfnExecution(EXECUTION_4963, &nBloc), Cas.nAttendu);
        EXPECT_EQ(VM().Compteurs().nNiveauxDemandes, Cas.nDemandes);
        if (Cas.bServices)
            Entrees.pfnExecution(EXECUTION_FIN_SERVICES, nullptr);
        m_Composante.Decharge();
    }
}

TEST_F(CExportsTest, ExecutionAnswersCharacterSetsAndRefusesUnknownCodes)
{
    const stEntreesComposante& Entrees = Ouvre("QZEssai.so");
    nServices(VM().hGetModule());
    stBlocJeuCaracteres Bloc{JEU_CARACTERES_HOTE, pTablesCaracteres(), pJeuCaracteres()};
    EXPECT_EQ(Entrees.pfnExecution(EXECUTION_JEU, &Bloc), 1);
    EXPECT_EQ(Entrees.pfnExecution(EXECUTION_JEU_EX, &Bloc), 1);
    // A null block installs nothing and is no failure.
    EXPECT_EQ(Entrees.pfnExecution(EXECUTION_JEU, nullptr), 1);
    EXPECT_EQ(Entrees.pfnExecution(EXECUTION_JEU_EX, nullptr), 1);
    for (int32_t nCode : {0, 3052, 3053, 3986, 4874, 9999})
        EXPECT_EQ(Entrees.pfnExecution(nCode, nullptr), 0) << nCode;
    EXPECT_EQ(Entrees.pfnExecution(EXECUTION_FIN_SERVICES, nullptr), 1);
}

TEST_F(CExportsTest, InfoComposanteAnswersEveryQueryOfTheTable)
{
    struct stModule
    {
        const char* pszModule;
        uintptr_t nDisposition, nNumero, nValeur;
        uintptr_t nFonctions13, nFonctions, nConstantes, nProprietes;
    };
    const stModule tabModules[] = {
        {"QZEssai.so", 5, 99, 200, 0, 12, 3, 4},
        {"QZEssai13.so", 3, 98, 12, 4, 0, 2, 0},
        {"QZEssaiAnsi.so", 5, 97, 158, 0, 2, 0, 2},
    };
    for (const stModule& Module : tabModules)
    {
        SCOPED_TRACE(Module.pszModule);
        const PFN_INFO pfnInfo = Ouvre(Module.pszModule).pfnInfo;
        EXPECT_EQ(pfnInfo(INFO_DISPOSITION, 0), Module.nDisposition);
        EXPECT_EQ(pfnInfo(INFO_NUMERO, 0), Module.nNumero);
        EXPECT_EQ(pfnInfo(INFO_VALEUR, 0), Module.nValeur);
        EXPECT_EQ(pfnInfo(INFO_UN, 0), 1u);
        EXPECT_EQ(pfnInfo(INFO_NB_FONCTIONS13, 0), Module.nFonctions13);
        EXPECT_EQ(pfnInfo(INFO_FONCTIONS13, 0) != 0, Module.nFonctions13 != 0);
        EXPECT_EQ(pfnInfo(INFO_NB_FONCTIONS, 0), Module.nFonctions);
        EXPECT_EQ(pfnInfo(INFO_FONCTIONS, 0) != 0, Module.nFonctions != 0);
        EXPECT_EQ(pfnInfo(INFO_NB_CONSTANTES, 0), Module.nConstantes);
        EXPECT_EQ(pfnInfo(INFO_CONSTANTES, 0) != 0, Module.nConstantes != 0);
        EXPECT_EQ(pfnInfo(INFO_NB_PROPRIETES, 0), Module.nProprietes);
        EXPECT_EQ(pfnInfo(INFO_PROPRIETES, 0) != 0, Module.nProprietes != 0);
        // Per-language information texts, empty in these components.
        for (int32_t nIndex : {0, 1})
        {
            const auto* psz = reinterpret_cast<const char16_t*>(pfnInfo(INFO_TEXTE, nIndex));
            ASSERT_NE(psz, nullptr);
            EXPECT_EQ(*psz, u'\0');
        }
        // One text per language, so that a pointer tells which language it is.
        EXPECT_NE(pfnInfo(INFO_TEXTE, 0), pfnInfo(INFO_TEXTE, 1));
        EXPECT_EQ(pfnInfo(INFO_TEXTE, 2), 0u);
        for (int32_t nRequete : {5, 13, 27, 35, 99, -1})
            EXPECT_EQ(pfnInfo(nRequete, 0), 0u) << nRequete;
        m_Composante.Decharge();
    }
}

TEST_F(CExportsTest, QueryProxyMakesANewComponentObjectEachTime)
{
    ASSERT_TRUE(m_Composante.bCharge(sChemin("QZEssai.so"))) << m_Composante.sGetErreur();
    const PFN_QUERY_PROXY pfnQuery = m_Composante.Entrees().pfnQueryProxy;
    void* pA = pfnQuery(PROXY_COMPOSANTE);
    void* pB = pfnQuery(PROXY_COMPOSANTE);
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    EXPECT_NE(pA, pB);
    void* pErreurA = nAppelleSlot<void*>(pA, SLOT_ERREUR);
    EXPECT_NE(pErreurA, nAppelleSlot<void*>(pB, SLOT_ERREUR));
    EXPECT_EQ(nAppelleSlot<int32_t>(pB, SLOT_LIBERE), 0);
    // The other object and its error object live on.
    EXPECT_EQ(nAppelleSlot<int32_t>(pA, SLOT_NUMERO_COMPOSANTE), 99);
    EXPECT_EQ(nAppelleSlot<void*>(pA, SLOT_ERREUR), pErreurA);
    char16_t tabDescription[32] = {};
    nAppelleSlot<int32_t>(pA, SLOT_COPIE_DESCRIPTION, tabDescription, int32_t{32});
    EXPECT_EQ(std::u16string(tabDescription), u"Fonctions d'essai");
    EXPECT_EQ(nAppelleSlot<int32_t>(pA, SLOT_LIBERE), 0);
}

TEST_F(CExportsTest, QueryProxyAnswersTheComponentsOwnIdentifiers)
{
    const PFN_QUERY_PROXY pfnQuery = Ouvre("QZEssai.so").pfnQueryProxy;
    void* pObjet = pfnQuery(181);
    ASSERT_NE(pObjet, nullptr);
    EXPECT_EQ(nAppelleSlot<int32_t>(pObjet, SLOT_NUMERO_INTERFACE), 181);
    EXPECT_EQ(nAppelleSlot<int32_t>(pObjet, SLOT_VERSION_INTERFACE), 1);
    EXPECT_EQ(nAppelleSlot<int32_t>(pObjet, SLOT_NUMERO_COMPOSANTE), 99);
    EXPECT_EQ(nAppelleSlot<int32_t>(pObjet, SLOT_LIBERE), 0);
    for (int32_t nId : {0, 1, 59, 61, 102, 182})
        EXPECT_EQ(pfnQuery(nId), nullptr) << nId;
    m_Composante.Decharge();
    EXPECT_EQ(Ouvre("QZEssai13.so").pfnQueryProxy(181), nullptr);
}

TEST_F(CExportsTest, DeclareProxyWritesEmptyTablesWhereItIsExported)
{
    const struct
    {
        const char* pszModule;
        bool bExporte;
    } tabCas[] = {{"QZEssai.so", true}, {"QZEssai13.so", false}, {"QZEssaiAnsi.so", false}};
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszModule);
        Ouvre(Cas.pszModule);
        const auto pfnDeclare = reinterpret_cast<PFN_DECLARE_PROXY>(
            GetProcAddress(m_Composante.hGetModule(), "DeclareProxy"));
        EXPECT_EQ(pfnDeclare != nullptr, Cas.bExporte);
        if (pfnDeclare != nullptr)
        {
            int32_t nMarque = 0;
            void* tabTables[2] = {&nMarque, &nMarque};
            // Counts are 16-bit: their neighbours must stay as they are.
            uint16_t tabNombres[4] = {7, 7, 7, 7};
            pfnDeclare(&tabTables[0], &tabNombres[0], &tabTables[1], &tabNombres[2]);
            EXPECT_EQ(tabTables[0], nullptr);
            EXPECT_EQ(tabTables[1], nullptr);
            EXPECT_EQ(std::vector<uint16_t>(tabNombres, tabNombres + 4),
                      (std::vector<uint16_t>{0, 7, 0, 7}));
        }
        m_Composante.Decharge();
    }
}

TEST_F(CExportsTest, LoadFailuresNameTheStep)
{
    CHoteComposante Composante;
    EXPECT_FALSE(Composante.bCharge(sChemin("Absent.so")));
    EXPECT_EQ(Composante.sGetErreur().rfind("load:", 0), 0u) << Composante.sGetErreur();
    // The host's own module exports none of a component's entry points.
    EXPECT_FALSE(Composante.bCharge(sChemin("ZN140VM.so")));
    EXPECT_EQ(Composante.sGetErreur(), "missing export bInitQKConvFromVM");
    EXPECT_EQ(Composante.hGetModule(), nullptr);
}
} // namespace
