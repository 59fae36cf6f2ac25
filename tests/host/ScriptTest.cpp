// The script runner over a sample component: what each kind of line prints, and that malformed
// lines are reported, never fatal.
#include "FixtureHote.h"

#include <host/ObjetsHote.h>
#include <host/ScriptHote.h>

using namespace hote;

namespace
{
// Each test gets QZEssai.so loaded in SetUp and unloaded in TearDown. m_Script is declared after
// m_Composante, so it is built on an existing component and destroyed before it.
class CScriptTest : public CEssaiHote
{
protected:
    void SetUp() override
    {
        CEssaiHote::SetUp();
        // An ASSERT here stops the test before any script runs and shows the loader's message.
        ASSERT_TRUE(m_Composante.bCharge(sChemin("QZEssai.so"))) << m_Composante.sGetErreur();
    }
    void TearDown() override
    {
        m_Composante.Decharge();
        CEssaiHote::TearDown();
    }

    CHoteComposante m_Composante;
    CScriptHote m_Script{m_Composante};
};

TEST_F(CScriptTest, EveryKindOfLinePrintsItsResult)
{
    // The blank line and the # line print nothing. EssaiCompteur and TestCounter name the same
    // property, since 7 is read back. "language en" switches the component's texts, so the second
    // TestCheck(-4) answers in English.
    const char* pszScript = R"(# comment, then a blank line

EssaiAddition(2, 3)
TestAdd("12", "30")
TestSum(1, 2, 3)
TestCheck(-4)
  TestError("a \"b\" \\")
EssaiCompteur = 7
TestCounter
TestActive = true
EssaiActif
EssaiLecture = 1
language en
TestCheck(-4)
message 4
message 9001
message 77
TestLibShop()
)";
    // Text arguments convert to numbers ("12" + "30" = 42). A component error is indented under
    // its line, with its id and level. A write prints "ok" or "refused".
    EXPECT_EQ(m_Script.sExecute(pszScript),
              "EssaiAddition(2, 3) = 5\n"
              "TestAdd(\"12\", \"30\") = 42\n"
              "TestSum(1, 2, 3) = 6\n"
              "TestCheck(-4) = false\n"
              "  error 990001 (level 2): La valeur -4 est négative.\n"
              "TestError(\"a \\\"b\\\" \\\\\") = false\n"
              "  error 990002 (level 3): Erreur demandée par EssaiErreur : a \"b\" \\\n"
              "EssaiCompteur = 7: ok\n"
              "TestCounter = 7\n"
              "TestActive = true: ok\n"
              "EssaiActif = true\n"
              "EssaiLecture = 1: refused\n"
              "  error 990003 (level 2): La propriété EssaiLecture est en lecture seule.\n"
              "language en\n"
              "TestCheck(-4) = false\n"
              "  error 990001 (level 2): The value -4 is negative.\n"
              "message 4 = \"abcdefghijklmnopqrstuvwxyz0123\"\n"
              "message 9001 = \"Message de l'hôte n° 9001\"\n"
              "message 77: unknown\n"
              "TestLibShop() = true\n");
}

// Each malformed line gives one report that carries the line number passed to sExecuteLigne, never
// an abort. The cases include a value past 64 bits (99999999999999999999) and 2^32 + 1
// (4294967297) for a message number.
TEST_F(CScriptTest, MalformedLinesAreReportedWithTheirNumber)
{
    const struct
    {
        const char* pszLigne;
        const char* pszSortie;
    } tabCas[] = {
        {"TestAdd(1, 2", "line 3: syntax error\n"},
        {"TestAdd(1,, 2)", "line 3: syntax error\n"},
        {"TestAdd(1, 2,)", "line 3: syntax error\n"},
        {"TestAdd(\"open)", "line 3: syntax error\n"},
        {"TestAdd(\"bad \\n escape\")", "line 3: syntax error\n"},
        {"TestAdd(1 2)", "line 3: syntax error\n"},
        {"TestAdd(1, 99999999999999999999)", "line 3: syntax error\n"},
        {"TestAdd(+-5, 1)", "line 3: syntax error\n"},
        {"TestAdd(1, 2-3)", "line 3: syntax error\n"},
        {"message +-5", "line 3: syntax error\n"},
        {"message 4294967297", "line 3: syntax error\n"},
        {"TestAdd(1) extra", "line 3: syntax error\n"},
        {"2 + 2", "line 3: syntax error\n"},
        {"(", "line 3: syntax error\n"},
        {"EssaiCompteur =", "line 3: syntax error\n"},
        {"EssaiCompteur = 1 2", "line 3: syntax error\n"},
        {"language de", "line 3: syntax error\n"},
        {"message x", "line 3: syntax error\n"},
        {"Inconnue(1)", "line 3: Inconnue: unknown function or property\n"},
        {"Inconnue", "line 3: Inconnue: unknown function or property\n"},
        {"Inconnue = 1", "line 3: Inconnue: unknown function or property\n"},
        {"TestAdd(1)", "line 3: TestAdd(1): no syntax takes these 1 arguments\n"},
        {"TestCheck(\"x\")",
         "line 3: TestCheck(\"x\"): argument 1: the value cannot be converted to type 8\n"},
        // A text argument is read as a script integer is: one sign at most.
        {"TestCheck(\"+-5\")",
         "line 3: TestCheck(\"+-5\"): argument 1: the value cannot be converted to type 8\n"},
        {"EssaiCompteur = \"x\"",
         "line 3: EssaiCompteur = \"x\": the value cannot be converted to type 8\n"},
    };
    // Every case runs on the same script object, so a failing line must not affect the one after
    // it.
    for (const auto& Cas : tabCas)
        EXPECT_EQ(m_Script.sExecuteLigne(Cas.pszLigne, 3), Cas.pszSortie) << Cas.pszLigne;
}

// What the runner reports and turns into its status: the script's own faults, by line, never
// the errors a component answered with.
TEST_F(CScriptTest, TheScriptsOwnErrorsAreKeptWithTheirLines)
{
    m_Script.sExecute("TestAdd(1, 2)\n"
                      "Inconnue(1)\n"
                      "TestAdd(1\n"
                      "TestCheck(-4)\n"
                      "\n"
                      "procedure Rappel\n"
                      "  Autre\n"
                      "  return 1 2\n"
                      "end\n"
                      "TestAdd(1)\n"
                      "procedure a-b\n"
                      "end\n");
    EXPECT_EQ(m_Script.Erreurs(),
              (std::vector<std::string>{"line 2: Inconnue: unknown function or property",
                                        "line 3: syntax error",
                                        "line 10: TestAdd(1): no syntax takes these 1 arguments",
                                        "line 11: syntax error"}));
}

TEST_F(CScriptTest, IntegersTakeOneSignAsScriptValuesAndAsTexts)
{
    // A script integer is echoed without its plus sign (+2 becomes 2), while the text "+3" is
    // echoed as written. Both still add: 2 + 3 = 5.
    EXPECT_EQ(m_Script.sExecute("TestAdd(+2, \"+3\")\nTestAdd(-2, \"-3\")\nmessage +4\n"),
              "TestAdd(2, \"+3\") = 5\n"
              "TestAdd(-2, \"-3\") = -5\n"
              "message 4 = \"abcdefghijklmnopqrstuvwxyz0123\"\n");
}

TEST_F(CScriptTest, ScriptWithoutFinalNewlineOrWithCarriageReturnsRuns)
{
    // A CR before the LF is dropped and a last line without a newline still runs.
    EXPECT_EQ(m_Script.sExecute("TestAdd(1, 1)\r\nTestAdd(2, 2)"),
              "TestAdd(1, 1) = 2\nTestAdd(2, 2) = 4\n");
}
} // namespace

namespace
{
// A service object driven by slot lines as the host drives one: texts, integers, an out text and
// the error object, with the object's own release at the end.
TEST_F(CScriptTest, SlotLinesDriveAServiceObject)
{
    // Slot lines need a proxy line first. "proxy 182" yields no object, while "proxy 181" gives
    // one whose slot 0 answers 181. "out 3" shows the out argument, the third, after each call,
    // and the error line appears only when the component set one.
    EXPECT_EQ(m_Script.sExecute("slot 0()\n"
                                "proxy 182\n"
                                "proxy 181\n"
                                "slot 0()\n"
                                "slot 2()\n"
                                "slot 7(\"ab\", 3, out, err)\n"
                                "slot 7(\"ab\", -1, out, err)\n"
                                "slot 7(\"é\", 0, out, err)\n"
                                "slot 6()\n"),
              "line 1: slot 0(): no object (a proxy line first)\n"
              "proxy 182: null\n"
              "proxy 181\n"
              "slot 0() = 181\n"
              "slot 2() = 99\n"
              "slot 7(\"ab\", 3, out, err) = 3\n"
              "  out 3 = \"ababab\"\n"
              "slot 7(\"ab\", -1, out, err) = 0\n"
              "  out 3 = \"\"\n"
              "  error 990001 (level 2): La valeur -1 est négative.\n"
              "slot 7(\"é\", 0, out, err) = 0\n"
              "  out 3 = \"\"\n"
              "slot 6() = 0\n");
    // Refused slot lines: a non-integer argument, a slot that is not a number, a trailing comma,
    // nine arguments and a proxy that is not a number.
    const struct
    {
        const char* pszLigne;
        const char* pszSortie;
    } tabCas[] = {
        {"slot 7(1.5)", "line 1: syntax error\n"},
        {"slot x()", "line 1: syntax error\n"},
        {"slot 7(out,)", "line 1: syntax error\n"},
        {"slot 1(1, 2, 3, 4, 5, 6, 7, 8, 9)", "line 1: syntax error\n"},
        {"proxy abc", "line 1: syntax error\n"},
    };
    for (const auto& Cas : tabCas)
        EXPECT_EQ(m_Script.sExecuteLigne(Cas.pszLigne, 1), Cas.pszSortie) << Cas.pszLigne;
}
} // namespace
