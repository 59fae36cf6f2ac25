// A component module whose InfoComposante answers the junk tables TablesFausses.h lists, the
// kind chosen by ChoisitTables before binding. Every other binding step succeeds, and
// pQueryProxy(60) answers null: tables the host accepts end the binding there.
#include "TablesFausses.h"

#include <host/InterfaceBinaire.h>

// C linkage and default visibility let the host find these functions by name in the loaded module.
#define FAUSSE_EXPORT extern "C" __attribute__((visibility("default")))

using namespace hote;

namespace
{
// The kind of junk table served. It starts as TABLES_SAINES until ChoisitTables changes it.
eTablesFausses gnCas = TABLES_SAINES;
int gnServices = 0;    // Execution 3985
int gnFinServices = 0; // Execution 4875

// Counts set to this value exceed the single row that actually lies behind each pointer.
constexpr uintptr_t TROP_DE_LIGNES = 4097;

// Packs the syntax count into the top byte, 77 into bits 16 to 23 and the row index into the low
// 16 bits. For example, nNumero(17, 1) is 17 << 24 | 77 << 16 | 1.
constexpr uint32_t nNumero(uint32_t nSyntaxes, uint32_t nIndex)
{
    return nSyntaxes << 24 | 77u << 16 | nIndex;
}

const uint32_t gtabSignature[] = {TYPE_ENTIER4, TYPE_ENTIER4, 0};
const stDefSyntaxe gtabSyntaxe[] = {{nullptr, 0, gtabSignature, 1}};
const stDefSyntaxe gtabSansSignature[] = {{nullptr, 0, nullptr, 1}};
const stDefSyntaxe gtabTropDeParametres[] = {{nullptr, 0, gtabSignature, 33}};
const stDefSyntaxe13 gtabSyntaxe13[] = {{nullptr, {TYPE_ENTIER4}, 0, 1, TYPE_ENTIER4}};
const stDefSyntaxe13 gtabTropDeParametres13[] = {{nullptr, {TYPE_ENTIER4}, 0, 11, TYPE_ENTIER4}};

const stDefFonction gtabSaines[] = {{"Saine", "Sane", 0, nNumero(1, 0), gtabSyntaxe}};
const stDefFonction gtabNomsNuls[] = {{nullptr, nullptr, 0, nNumero(1, 0), gtabSyntaxe}};
// Row 0 is sane, row 1 is not.
const stDefFonction gtabSyntaxesTrop[] = {gtabSaines[0],
                                          {"Fausse", "Fake", 0, nNumero(17, 1), gtabSyntaxe}};
const stDefFonction gtabSyntaxesNulles[] = {gtabSaines[0],
                                            {"Fausse", "Fake", 0, nNumero(1, 1), nullptr}};
const stDefFonction gtabSignatureNulle[] = {
    gtabSaines[0], {"Fausse", "Fake", 0, nNumero(1, 1), gtabSansSignature}};
const stDefFonction gtabParametresTrop[] = {
    gtabSaines[0], {"Fausse", "Fake", 0, nNumero(1, 1), gtabTropDeParametres}};
const stDefFonction gtabParametres13Trop[] = {
    {"Saine", "Sane", 0, nNumero(1, 0), gtabSyntaxe13},
    {"Fausse", "Fake", 0, nNumero(1, 1), gtabTropDeParametres13}};

const stDefConstante gtabConstantes[] = {{"CSaine", "CSane", 0, 5, TYPE_ENTIER4 << 8 | 77}};
const stDefConstante gtabConstantesNomsNuls[] = {{nullptr, nullptr, 0, 5, TYPE_ENTIER4 << 8 | 77}};
const stDefPropriete gtabProprietes[] = {{"PSaine", "PSane", 0, TYPE_ENTIER4 << 24 | 77 << 16 | 1}};
const stDefPropriete gtabProprietesNomsNuls[] = {
    {nullptr, nullptr, 0, TYPE_ENTIER4 << 24 | 77 << 16 | 1}};

// The defaults describe sane tables of one row each with disposition 0. Each fault case changes
// only the fields its fault needs.
struct stTables
{
    int32_t nDisposition = 0;
    const void* pFonctions = gtabSaines;
    uintptr_t nFonctions = 1;
    const void* pConstantes = gtabConstantes;
    uintptr_t nConstantes = 1;
    const void* pProprietes = gtabProprietes;
    uintptr_t nProprietes = 1;
};

// Assignments such as t = {0, gtabSyntaxesTrop, 2} give the unlisted members their default
// initializers, so the constants and properties stay sane.
stTables Tables()
{
    stTables t;
    switch (gnCas)
    {
    case TABLES_SAINES:
    // The count entry of the enumeration is served as sane tables.
    case NB_TABLES_FAUSSES:
        break;
    case NOMS_NULS:
        t.pFonctions = gtabNomsNuls;
        t.pConstantes = gtabConstantesNomsNuls;
        t.pProprietes = gtabProprietesNomsNuls;
        break;
    case FONCTIONS_NULLES:
        t.pFonctions = nullptr;
        break;
    case FONCTIONS_TROP:
        t.nFonctions = TROP_DE_LIGNES;
        break;
    case SYNTAXES_TROP:
        t = {0, gtabSyntaxesTrop, 2};
        break;
    case SYNTAXES_NULLES:
        t = {0, gtabSyntaxesNulles, 2};
        break;
    case SIGNATURE_NULLE:
        t = {0, gtabSignatureNulle, 2};
        break;
    case PARAMETRES_TROP:
        t = {0, gtabParametresTrop, 2};
        break;
    case FONCTIONS13_NULLES:
        t = {DISPOSITION_VERSION13, nullptr, 1};
        break;
    case PARAMETRES13_TROP:
        t = {DISPOSITION_VERSION13, gtabParametres13Trop, 2};
        break;
    case CONSTANTES_NULLES:
        t.pConstantes = nullptr;
        break;
    case CONSTANTES_TROP:
        t.nConstantes = TROP_DE_LIGNES;
        break;
    case PROPRIETES_NULLES:
        t.pProprietes = nullptr;
        break;
    case PROPRIETES_TROP:
        t.nProprietes = TROP_DE_LIGNES;
        break;
    }
    return t;
}
} // namespace

// The junk the next binding reads; also forgets the counts of earlier bindings.
FAUSSE_EXPORT void ChoisitTables(int32_t nCas)
{
    // Resetting the counters makes nExecutions report only the bindings after this choice.
    gnCas = static_cast<eTablesFausses>(nCas);
    gnServices = 0;
    gnFinServices = 0;
}

// How many times the services were started (3985) or ended (4875) since ChoisitTables.
FAUSSE_EXPORT int32_t nExecutions(int32_t nCode)
{
    // Any code other than the two counted ones answers 0.
    return nCode == EXECUTION_SERVICES       ? gnServices
           : nCode == EXECUTION_FIN_SERVICES ? gnFinServices
                                             : 0;
}

// Each binding step besides InfoComposante and pQueryProxy succeeds without looking at its
// arguments.
FAUSSE_EXPORT int32_t bInitQKConvFromVM(HMODULE, int32_t, int32_t)
{
    return 1;
}

FAUSSE_EXPORT int32_t GeneralParam(int32_t, uintptr_t)
{
    return 1;
}

FAUSSE_EXPORT void CommandeComposante(int32_t, uintptr_t) {}

FAUSSE_EXPORT int32_t Execution(int32_t nCode, void*)
{
    // Only the service start and end codes are counted, and every code answers 1.
    if (nCode == EXECUTION_SERVICES)
        ++gnServices;
    else if (nCode == EXECUTION_FIN_SERVICES)
        ++gnFinServices;
    return 1;
}

FAUSSE_EXPORT uintptr_t InfoComposante(int32_t nRequete, int32_t)
{
    const stTables t = Tables();
    // The layout decides which pair of function queries answers. The other pair answers 0, so
    // functions appear in only one layout at a time.
    const bool bVersion13 = t.nDisposition == DISPOSITION_VERSION13;
    const auto nAdresse = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    switch (nRequete)
    {
    case INFO_DISPOSITION:
        return static_cast<uintptr_t>(t.nDisposition);
    case INFO_FONCTIONS13:
        return bVersion13 ? nAdresse(t.pFonctions) : 0;
    case INFO_NB_FONCTIONS13:
        return bVersion13 ? t.nFonctions : 0;
    case INFO_FONCTIONS:
        return bVersion13 ? 0 : nAdresse(t.pFonctions);
    case INFO_NB_FONCTIONS:
        return bVersion13 ? 0 : t.nFonctions;
    // Constants and properties are answered the same way in both layouts.
    case INFO_CONSTANTES:
        return nAdresse(t.pConstantes);
    case INFO_NB_CONSTANTES:
        return t.nConstantes;
    case INFO_PROPRIETES:
        return nAdresse(t.pProprietes);
    case INFO_NB_PROPRIETES:
        return t.nProprietes;
    // Requests this module does not know answer 0.
    default:
        return 0;
    }
}

FAUSSE_EXPORT void* pQueryProxy(int32_t)
{
    return nullptr;
}
