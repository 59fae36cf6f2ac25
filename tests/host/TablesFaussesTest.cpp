// A component answering junk tables: the host refuses each kind while binding, names the step,
// reads nothing past what the answer allows, and still ends the services it started.
#include "TablesFausses.h"
#include "FixtureHote.h"

#include <platform/Module.h>

using namespace hote;

namespace
{
using CTablesFaussesTest = CEssaiHote;

TEST_F(CTablesFaussesTest, JunkTablesAreRefusedNamingTheStep)
{
    const struct
    {
        eTablesFausses nCas;
        const char* pszErreur;
    } tabCas[] = {
        // Sane tables, and rows without names (read as nameless), pass to the next step.
        {TABLES_SAINES, "pQueryProxy 60 answered null"},
        {NOMS_NULS, "pQueryProxy 60 answered null"},
        {FONCTIONS_NULLES, "InfoComposante 33/34: malformed functions table"},
        {FONCTIONS_TROP, "InfoComposante 33/34: malformed functions table"},
        {SYNTAXES_TROP, "InfoComposante 33/34: malformed row 1"},
        {SYNTAXES_NULLES, "InfoComposante 33/34: malformed row 1"},
        {SIGNATURE_NULLE, "InfoComposante 33/34: malformed syntax of row 1"},
        {PARAMETRES_TROP, "InfoComposante 33/34: malformed syntax of row 1"},
        {FONCTIONS13_NULLES, "InfoComposante 21/22: malformed functions table"},
        {PARAMETRES13_TROP, "InfoComposante 21/22: malformed syntax of row 1"},
        {CONSTANTES_NULLES, "InfoComposante 23/24: malformed constants table"},
        {CONSTANTES_TROP, "InfoComposante 23/24: malformed constants table"},
        {PROPRIETES_NULLES, "InfoComposante 25/26: malformed properties table"},
        {PROPRIETES_TROP, "InfoComposante 25/26: malformed properties table"},
    };
    static_assert(std::size(tabCas) == NB_TABLES_FAUSSES);

    // Held across the cases, so that the choice made through it is what the host loads.
    const std::u16string sModule = sChemin("TablesFausses.so");
    const HMODULE hModule = LoadLibraryW(sModule.c_str());
    ASSERT_NE(hModule, nullptr);
    const auto pfnChoisit =
        reinterpret_cast<void (*)(int32_t)>(GetProcAddress(hModule, "ChoisitTables"));
    const auto pfnExecutions =
        reinterpret_cast<int32_t (*)(int32_t)>(GetProcAddress(hModule, "nExecutions"));
    ASSERT_NE(pfnChoisit, nullptr);
    ASSERT_NE(pfnExecutions, nullptr);

    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nCas);
        pfnChoisit(Cas.nCas);
        CHoteComposante Composante;
        EXPECT_FALSE(Composante.bCharge(sModule));
        EXPECT_EQ(Composante.sGetErreur(), Cas.pszErreur);
        Composante.Decharge();
        EXPECT_EQ(pfnExecutions(EXECUTION_SERVICES), 1);
        EXPECT_EQ(pfnExecutions(EXECUTION_FIN_SERVICES), 1);
    }
    FreeLibrary(hModule);
}
} // namespace
