// The host's side of what the replication component calls besides the context: IXVM slots 21,
// 58, 76, 77, 151 and 191, procedures declared by tests and scripts, the host's own error
// objects, the schema reader, and the value types the database hands out.
#include "FixtureBase.h"

#include <host/EntreesHote.h>
#include <host/ObjetsHote.h>
#include <host/ProceduresHote.h>
#include <host/ScriptHote.h>

#include <cstring>

using namespace hote;

namespace
{
using CVMBaseTest = CEssaiChainesHote;

// VMSlot calls slot nSlot of the host's VM object through nAppelleSlot. R is the return type and
// defaults to int32_t, and the arguments go through as given, so each test can name an IXVM slot
// by its number.
template <typename R = int32_t, typename... A> R VMSlot(int nSlot, A... a)
{
    return nAppelleSlot<R>(pObjetVM(), nSlot, a...);
}

// With no database open, slot 191 answers null and sets level 3 on the error object, and slot 151
// also answers null. After bOuvre, slot 191 returns a context and sets level 1, and slot 151
// answers that same pointer.
TEST_F(CVMBaseTest, TheContextComesFromSlots191And151OnlyWhileADatabaseIsOpen)
{
    void* pErreur = pCreeErreurHote();
    // Closing first makes the closed case hold even if an earlier test left the singleton's
    // database open.
    CBaseHote::Instance().Ferme();
    EXPECT_EQ(VMSlot<void*>(191, pErreur), nullptr);
    EXPECT_EQ(LitObjetErreur(pErreur).nNiveau, 3);
    EXPECT_EQ(VMSlot<void*>(151), nullptr);
    VideErreurHote(pErreur);

    const std::string sChemin = std::string(QZ_BIN_DIR) + "/base-vm.sqlite";
    // Removing the file first means bOuvre builds the database from SCHEMA_ESSAI instead of
    // reopening one left by an earlier run.
    std::remove(sChemin.c_str());
    std::string sErreur;
    ASSERT_TRUE(CBaseHote::Instance().bOuvre(SCHEMA_ESSAI, sChemin, sErreur)) << sErreur;
    void* pContexte = VMSlot<void*>(191, pErreur);
    ASSERT_NE(pContexte, nullptr);
    EXPECT_EQ(LitObjetErreur(pErreur).nNiveau, 1);
    EXPECT_EQ(VMSlot<void*>(151), pContexte);
    // The context's slot 8 answers 1, and the host's counter moves from 0 to 1, so calls on the
    // context reach CBaseHote.
    EXPECT_EQ(nAppelleSlot<int32_t>(pContexte, 8), 1);
    EXPECT_EQ(CBaseHote::Instance().nAppelsSlot8(), 1);
    CBaseHote::Instance().Ferme();
    std::remove(sChemin.c_str());
    LibereErreurHote(pErreur);
    // Zero live error objects after LibereErreurHote shows that the one object created here,
    // reused for both calls to slot 191, was freed.
    EXPECT_EQ(nErreursHoteVivantes(), 0);
}

TEST_F(CVMBaseTest, Slot21WritesTheFolderATestSets)
{
    char16_t tab[262];
    // Filling with 'x' makes a written terminator visible: a slot that wrote nothing would leave
    // tab[0] as 'x'.
    std::fill(std::begin(tab), std::end(tab), u'x');
    EXPECT_EQ(VMSlot(21, tab, 6, 0), 0) << "no folder yet";
    EXPECT_EQ(tab[0], 0);
    VM().Config().sRepertoire = u"\\My Documents\\Réplic";
    ASSERT_EQ(VMSlot(21, tab, 6, 0), 1);
    EXPECT_EQ(std::u16string(tab), u"\\My Documents\\Réplic");
    // 262 characters plus the terminator need 263 units, one more than tab holds, so slot 21
    // answers 0 and leaves an empty string.
    VM().Config().sRepertoire = std::u16string(262, u'a');
    EXPECT_EQ(VMSlot(21, tab, 6, 0), 0) << "does not fit with its terminator";
    EXPECT_EQ(tab[0], 0);
}

TEST_F(CVMBaseTest, ProceduresAreFoundAndRunWithAndWithoutArguments)
{
    std::vector<stValeurHote> tabRecus;
    DeclareProcedure(u"Filtre", [&](const std::vector<stValeurHote>& tab,
                                    std::optional<stValeurHote>& Retour, std::u16string&) {
        tabRecus = tab;
        // The result is 40 plus the number of arguments received, so a run with none gives 40 and
        // a run with two gives 42.
        Retour = Entier(static_cast<int64_t>(tab.size()) + 40);
        return true;
    });
    DeclareProcedure(u"Muette", [](const std::vector<stValeurHote>&, std::optional<stValeurHote>&,
                                   std::u16string&) { return true; });
    DeclareProcedure(u"Panne", [](const std::vector<stValeurHote>&, std::optional<stValeurHote>&,
                                  std::u16string& sErreur) {
        sErreur = u"cannot run";
        return false;
    });
    void* pErreur = pCreeErreurHote();
    // Both start at 7 so the test can see slot 76 write 0 into each for an unknown name, while the
    // slot still answers 1.
    uintptr_t h = 7;
    int32_t bTrouve = 7;
    ASSERT_EQ(VMSlot(76, u"INCONNUE", 0, &h, pErreur, &bTrouve), 1);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(bTrouve, 0);
    // The lowercase "filtre" finds the procedure declared as "Filtre".
    ASSERT_EQ(VMSlot(76, u"filtre", 0, &h, pErreur, &bTrouve), 1);
    ASSERT_EQ(bTrouve, 1);
    // The handle is the procedure object, whose slot 0 answers the IXVM.
    EXPECT_EQ(nAppelleSlot<void*>(reinterpret_cast<void*>(h), 0), pObjetVM());

    // Without arguments the result goes to the receiver of slot 58.
    CValeurEssai Receveur;
    // Slot 58 registers Receveur as the place where the result of the next run goes.
    VMSlot<void>(58, Receveur.p());
    int32_t nMot = 0;
    // Slot 77 takes the handle, the error object, the argument count and an out word. nMot 1 means
    // a result was delivered.
    ASSERT_EQ(VMSlot(77, h, pErreur, 0, &nMot), 1);
    EXPECT_EQ(nMot, 1);
    EXPECT_EQ(Receveur.sTexte(), "40");
    EXPECT_TRUE(tabRecus.empty());
    // With arguments: the last values pushed.
    EmpileArgumentProcedure(Texte(u"a"));
    EmpileArgumentProcedure(Entier(2));
    // A null error object and a null out word are accepted. The two arguments are the last two
    // values pushed, in the order they were pushed.
    ASSERT_EQ(VMSlot(77, h, static_cast<void*>(nullptr), 2, static_cast<int32_t*>(nullptr)), 1);
    ASSERT_EQ(tabRecus.size(), 2u);
    EXPECT_EQ(tabRecus[0].sTexte, u"a");
    EXPECT_EQ(tabRecus[1].nEntier, 2);
    // The second run returns 42, but the receiver still reads "40", so a receiver registered
    // through slot 58 serves a single run.
    EXPECT_EQ(Receveur.sTexte(), "40") << "the receiver served one run";

    // A procedure that returns nothing leaves the receiver; one that fails says why.
    uintptr_t hMuette = 0, hPanne = 0;
    VMSlot(76, u"Muette", 0, &hMuette, pErreur, &bTrouve);
    VMSlot(76, u"Panne", 0, &hPanne, pErreur, &bTrouve);
    // The receiver is registered again so that Muette's run can show that a procedure returning
    // nothing sets nMot to 0 and leaves the receiver's earlier text.
    VMSlot<void>(58, Receveur.p());
    ASSERT_EQ(VMSlot(77, hMuette, pErreur, 0, &nMot), 1);
    EXPECT_EQ(nMot, 0);
    EXPECT_EQ(Receveur.sTexte(), "40");
    // Panne's sErreur text ends up in the error object's message, and slot 77 answers 0.
    EXPECT_EQ(VMSlot(77, hPanne, pErreur, 0, &nMot), 0);
    EXPECT_NE(LitObjetErreur(pErreur).sMessage.find(u"cannot run"), std::u16string::npos);
    // Asking for one argument when none is pushed fails instead of running the procedure.
    EXPECT_EQ(VMSlot(77, h, pErreur, 1, &nMot), 0) << "no argument pushed";
    EXPECT_EQ(VMSlot(77, uintptr_t{12345}, pErreur, 0, &nMot), 0) << "no such handle";
    RetireProcedure(u"Filtre");
    EXPECT_EQ(VMSlot(77, h, pErreur, 0, &nMot), 0);
    ASSERT_EQ(VMSlot(76, u"Filtre", 0, &h, pErreur, &bTrouve), 1);
    EXPECT_EQ(bTrouve, 0);
    // Four runs reached a procedure: Filtre twice, Muette and Panne, even though Panne failed. The
    // runs refused for a missing argument, an unknown handle or a removed procedure are not
    // counted.
    EXPECT_EQ(nProceduresLancees(), 4);
    LibereErreurHote(pErreur);
}

// A script procedure calls the component again while a call of it is in progress; the outer
// call's arguments survive, and the procedure's result reaches the one who ran it.
TEST_F(CVMBaseTest, AScriptProcedureCallsTheComponentAgain)
{
    CHoteComposante Composante;
    ASSERT_TRUE(Composante.bCharge(sChemin("QZEssai.so"))) << Composante.sGetErreur();
    {
        CScriptHote Script(Composante);
        EXPECT_EQ(Script.sExecute("procedure Rappel\n  TestAdd(20, 22)\n  return \"fait\"\nend\n"
                                  "procedure Vide\nend\nprocedure Ouverte\n  TestAdd(1, 2)\n"),
                  "procedure Rappel\nprocedure Vide\nline 7: syntax error\n");
        const std::vector<stValeurHote> tabExterieurs = {Entier(5), Texte(u"dehors")};
        // DebutAppel opens an outer call with two arguments. Rappel's TestAdd then calls into the
        // component while that call is open, and the argument read back afterwards shows the
        // nested call did not replace the outer arguments.
        VM().DebutAppel(tabExterieurs);
        uintptr_t h = 0;
        int32_t bTrouve = 0, nMot = 0;
        ASSERT_EQ(VMSlot(76, u"Rappel", 0, &h, static_cast<void*>(nullptr), &bTrouve), 1);
        ASSERT_EQ(bTrouve, 1);
        CValeurEssai Receveur;
        VMSlot<void>(58, Receveur.p());
        ASSERT_EQ(VMSlot(77, h, static_cast<void*>(nullptr), 0, &nMot), 1);
        EXPECT_EQ(nMot, 1);
        EXPECT_EQ(Receveur.sTexte(), "fait");
        std::u16string sErreur;
        // Asking for argument 2 of 2 returns the second outer value, "dehors".
        const stValeurHote* pArgument = VM().pArgument(2, 2, sErreur);
        ASSERT_NE(pArgument, nullptr);
        EXPECT_EQ(pArgument->sTexte, u"dehors");
        VM().FinAppel();
        // What the procedure printed comes with the script's next call.
        EXPECT_EQ(Script.sExecute("TestAdd(1, 1)\n"),
                  "  TestAdd(20, 22) = 42\nTestAdd(1, 1) = 2\n");
        // A procedure's faults carry the lines of the script, not of the procedure.
        EXPECT_EQ(Script.sExecute("\nprocedure Fautive\n  Inconnue\n  return 1 2\nend\n"),
                  "procedure Fautive\n");
        ASSERT_EQ(VMSlot(76, u"Fautive", 0, &h, static_cast<void*>(nullptr), &bTrouve), 1);
        // Fautive's faults are found only when it runs, and slot 77 then answers 0.
        EXPECT_EQ(VMSlot(77, h, static_cast<void*>(nullptr), 0, &nMot), 0);
        EXPECT_EQ(Script.Erreurs(),
                  (std::vector<std::string>{"line 7: syntax error",
                                            "line 3: Inconnue: unknown function or property",
                                            "line 4: bad return"}));
    }
    // Gone with the script that declared it.
    uintptr_t h = 1;
    int32_t bTrouve = 1;
    // After the CScriptHote goes out of scope, the lookup clears bTrouve from its preset 1 to 0.
    VMSlot(76, u"Rappel", 0, &h, static_cast<void*>(nullptr), &bTrouve);
    EXPECT_EQ(bTrouve, 0);
    Composante.Decharge();
}

// The script opens a database from device paths and sets the folder. An unreadable schema, a path
// that is not a device path and numeric arguments each report their own line and do not stop the
// later lines.
TEST_F(CVMBaseTest, AScriptOpensADatabaseBelowTheDeviceRootAndSetsTheFolder)
{
    CHoteComposante Composante;
    ASSERT_TRUE(Composante.bCharge(sChemin("QZEssai.so"))) << Composante.sGetErreur();
    const std::string sSchema = PlatformCheminNatif(u"\\schema.txt");
    std::FILE* pFichier = std::fopen(sSchema.c_str(), "wb");
    ASSERT_NE(pFichier, nullptr);
    std::fputs(SCHEMA_ESSAI, pFichier);
    std::fclose(pFichier);
    {
        CScriptHote Script(Composante);
        EXPECT_EQ(Script.sExecute("database \"\\\\schema.txt\", \"\\\\donnees.db\"\n"
                                  "database \"\\\\absent.txt\", \"\\\\d.db\"\n"
                                  "database \"/etc/passwd\", \"\\\\d.db\"\n"
                                  "database 1, 2\n"
                                  "folder \"\\\\Rep\"\n"),
                  "database open\ndatabase: cannot read \\absent.txt\n"
                  "database: device paths expected\nline 4: syntax error\nfolder \"\\\\Rep\"\n");
    }
    // The database and the folder outlive the script object that set them, so both are cleaned up
    // by hand.
    EXPECT_TRUE(CBaseHote::Instance().bOuverte());
    EXPECT_EQ(VM().Config().sRepertoire, u"\\Rep");
    CBaseHote::Instance().Ferme();
    std::remove(PlatformCheminNatif(u"\\donnees.db").c_str());
    std::remove(sSchema.c_str());
    Composante.Decharge();
}

TEST_F(CVMBaseTest, TheHostsErrorObjectsAnswerTheErrorSlots)
{
    void* pErreur = pCreeErreurHote();
    // ppMessage and ppDebug point at text pointers inside the object, and slots 2 to 6 work on the
    // pointer they are given.
    auto* pOctets = static_cast<uint8_t*>(pErreur);
    auto** ppMessage = reinterpret_cast<char16_t**>(pOctets + 24);
    auto** ppDebug = reinterpret_cast<char16_t**>(pOctets + 32);
    // Slot 4 sets the text and slot 5 appends to it. Slot 2 leaves the message that is already
    // set, as the "ignoré" call shows, but fills the empty debug text.
    nAppelleSlot<char16_t*>(pErreur, 4, ppMessage, u"un");
    nAppelleSlot<char16_t*>(pErreur, 5, ppMessage, u" deux");
    nAppelleSlot<char16_t*>(pErreur, 2, ppMessage, u"ignoré");
    nAppelleSlot<char16_t*>(pErreur, 2, ppDebug, u"trace");
    EXPECT_EQ(std::u16string(*ppMessage), u"un deux");
    // Slot 3 with 2 cuts "un deux" down to its first two characters, "un".
    nAppelleSlot<char16_t*>(pErreur, 3, ppMessage, uint32_t{2});
    EXPECT_EQ(std::u16string(*ppMessage), u"un");
    // A nested error is the host's copy of the other's texts.
    void* pAutre = pCreeErreurHote();
    RenseigneErreur(pAutre, 2, u"imbriquée");
    nAppelleSlot<void>(pErreur, 7, pAutre, 0, 0);
    // Passing the object itself to slot 7 adds nothing, so the nested count stays at 1.
    nAppelleSlot<void>(pErreur, 7, pErreur, 0, 0);
    LibereErreurHote(pAutre);
    const stLectureErreur Lecture = LitObjetErreur(pErreur);
    EXPECT_EQ(Lecture.sDebug, u"trace");
    EXPECT_EQ(Lecture.nImbriquees, 1);
    // Slot 8 drops the nested errors, and slot 6 leaves the message pointer null.
    nAppelleSlot<void>(pErreur, 8);
    EXPECT_EQ(LitObjetErreur(pErreur).nImbriquees, 0);
    nAppelleSlot<void>(pErreur, 6, ppMessage);
    EXPECT_EQ(*ppMessage, nullptr);
    // The arrays grow through their own table, on the process heap.
    void* pTableau = pOctets + 72;
    int32_t nId = 2483;
    // The array is called through its own slot table at pTableau, not the error object's. The live
    // count must still reach zero once slot 1 drops pErreur's last reference.
    ASSERT_EQ(nAppelleSlot<int32_t>(pTableau, 2, &nId, 3), 3);
    EXPECT_TRUE(nAppelleSlot<bool>(pTableau, 0));
    nAppelleSlot<void>(pTableau, 3);
    nAppelleSlot<int32_t>(pErreur, 8 - 7); // slot 1: the last reference
    EXPECT_EQ(nErreursHoteVivantes(), 0);
}

TEST_F(CVMBaseTest, SchemasThatMakeNoSenseAreRefusedWithTheirLine)
{
    const std::pair<const char*, const char*> tabCas[] = {
        {"rubrique A 8", "line 1"},
        {"fichier F 51\nrubrique A 13", "unknown item type"},
        {"fichier F 51\nrubrique A 18 memo cle", "no key"},
        {"fichier F 51\nrubrique A 8 dim 3 cle", "no key"},
        {"fichier F 51\nrubrique A 8\nrubrique A 9", "twice"},
        {"fichier F 51\nrubrique A 8\nrubrique C composite A", "at least two"},
        {"fichier F 51\nrubrique A 8\nfichier G 51\nrubrique B 8 lien F.A", "unique key"},
        {"fichier F 51\nrubrique A 8 lien G.B", "earlier file"},
        {"fichier F 51", "has no item"},
        {"fichier F 51 parcours Z\nrubrique A 8", "walk item"},
        {"fichier F 51 texte \"x\nrubrique A 8", "unterminated"},
        {"fichier F; DROP TABLE t0 51\nrubrique A 8", "line 1"},
        {"fichier F 51\nrubrique A 8 dim 101", "dimension"},
    };
    // Each schema must fail against an in-memory database, give an error containing the expected
    // fragment, and leave no database open. One failing case therefore cannot leave the singleton
    // open for the next.
    for (const auto& [pszSchema, pszRaison] : tabCas)
    {
        std::string sErreur;
        EXPECT_FALSE(CBaseHote::Instance().bOuvre(pszSchema, ":memory:", sErreur)) << pszSchema;
        EXPECT_NE(sErreur.find(pszRaison), std::string::npos) << sErreur;
        EXPECT_FALSE(CBaseHote::Instance().bOuverte());
    }
}

// The value types the database hands out, read back through the records' own slots.
TEST_F(CVMBaseTest, HostRecordsOfEveryDatabaseType)
{
    // nTailleBrute is the byte count bLitOctetsValeur returns. For the text types 19 and 16 the
    // cases give two bytes per character: the 7 characters of "partagé" give 14.
    struct stCas
    {
        int32_t nType;
        const char16_t* pszTexte;
        const char* pszLu;
        uint32_t nTailleBrute;
    };
    const stCas tabCas[] = {
        {2, u"255", "255", 1},
        {3, u"65535", "65535", 2},
        {4, u"7", "7", 4},
        {5, u"9", "9", 8},
        {6, u"-128", "-128", 1},
        {7, u"-2", "-2", 2},
        {11, u"1.5", "1.5", 4},
        {24, u"20261215", "20261215", 16},
        {26, u"20261215103000500", "20261215103000500", 8},
        {19, u"partagé", "partagé", 14},
        {16, u"ab", "ab", 4},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nType);
        CValeurEssai Valeur;
        stPivot v;
        v.nGenre = stPivot::TEXTE;
        v.sTexte = Cas.pszTexte;
        int32_t nStatut = 0;
        // The status is printed only when bPoseValeur fails, to say why.
        ASSERT_TRUE(bPoseValeur(Valeur.p(), v, Cas.nType, nStatut)) << nStatut;
        EXPECT_EQ(Valeur.nType(), Cas.nType);
        EXPECT_EQ(Valeur.sTexte(), Cas.pszLu);
        std::vector<uint8_t> tabBrut;
        ASSERT_TRUE(bLitOctetsValeur(Valeur.p(), tabBrut));
        EXPECT_EQ(tabBrut.size(), Cas.nTailleBrute);
    }
    // Byte strings keep their bytes; a copy shares the block.
    const uint8_t tabOctets[] = {0, 0xff, 7};
    CValeurEssai Octets;
    ASSERT_TRUE(bPoseDetenu(Octets.p(), TYPE_OCTETS, tabOctets, 3));
    CValeurEssai Copie;
    // Slot 1 of the value's converter copies it into Copie. The bytes read back include 0 and
    // 0xff, so the value is not cut at a zero byte.
    nAppelleSlot<void>(static_cast<uint8_t*>(Octets.p()) + valeur::CONVERTISSEUR, 1, Copie.p());
    std::vector<uint8_t> tabLu;
    ASSERT_TRUE(bLitOctetsValeur(Copie.p(), tabLu));
    EXPECT_EQ(tabLu, std::vector<uint8_t>(std::begin(tabOctets), std::end(tabOctets)));
    // An 8-byte number out of a smaller type's range is refused.
    CValeurEssai Trop;
    stPivot v;
    // 300 × 1,000,000 millionths is 300, which is more than type 2 holds: its one raw byte carries
    // 255 in the first case. bPoseValeur refuses it with status 105.
    v.nMillioniemes = i128{300} * 1'000'000;
    int32_t nStatut = 0;
    EXPECT_FALSE(bPoseValeur(Trop.p(), v, 2, nStatut));
    EXPECT_EQ(nStatut, 105);
}

TEST_F(CVMBaseTest, ConversionsToSharedStringsAreReleasedByFinConversion)
{
    const int64_t nSource = -42;
    for (int32_t nType : {16, 19, 28})
    {
        uint8_t tabZone[20] = {};
        // -42 converts to "-42". That gives 6 bytes for types 16 and 19 and 3 bytes for type 28,
        // one byte per character.
        ASSERT_EQ(nConversionDepassement(&nSource, TYPE_ENTIER8, tabZone, nType), 0) << nType;
        std::vector<uint8_t> tabOctets;
        ASSERT_TRUE(bLitOctetsVM(tabZone, tabOctets));
        EXPECT_EQ(tabOctets.size(), nType == 28 ? 3u : 6u);
        // Each conversion holds exactly one shared text until FinConversion releases it, which
        // takes the counter back to 0.
        EXPECT_EQ(VM().Compteurs().nTextesConversion, 1);
        FinConversion(tabZone, nType);
        EXPECT_EQ(VM().Compteurs().nTextesConversion, 0);
    }
    const char16_t* pszLarge = u"\u20ac";
    uint8_t tabZone[20] = {};
    // U+20AC is above U+00FF, so type 28 cannot take it, and the conversion answers 105.
    EXPECT_EQ(nConversionDepassement(&pszLarge, TYPE_TEXTE, tabZone, 28), 105)
        << "bytes take characters up to U+00FF";
}

} // namespace
