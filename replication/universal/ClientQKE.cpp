/*
 * Binds the entry points of a host module into one module-wide record, gClient, and calls the
 * embedded library's procedures through it. nLieQKE must succeed before anything else works,
 * because every other function checks the bound module first. The first usage taken opens the
 * library. The opening's answer gates every procedure call. The last usage given back terminates
 * the interface. A call pushes its values onto the context, calls, and leaves its result or error
 * in the context's two records, which the readers then decode at fixed offsets.
 */
#include "ClientQKE.h"

#include <runtime/frame/CXServicesHote.h>
#include <runtime/frame/ModuleComposante.h>
#include <runtime/frame/RessourcesModule.h>

#include <platform/Module.h>
#include <platform/Resource.h>

#include <cstring>
#include <iterator>

namespace
{
using PFN_INIT_EX = int32_t (*)(stContexteQKE*, stInitQKE*);
using PFN_OUVRE_RES = int32_t (*)(stContexteQKE*, HMODULE, int32_t);
using PFN_EMPILE = int32_t (*)(stContexteQKE*, const void*, int32_t);
using PFN_APPELLE = int32_t (*)(stContexteQKE*, int32_t, int32_t, int32_t, int32_t);
using PFN_CONTEXTE = void (*)(stContexteQKE*);
using PFN_SET_PARAM = void (*)(int32_t, int32_t);

// Required, in the order they are fetched, then the two the host may lack.
constexpr const char* NOMS_QKE[] = {
    "nQKEOuvreQZL",
    "nQKEOuvreQZLNum",
    "QKEFermeQZLNum",
    "nQKEOuvreQZLRes",
    "QKEFermeQZLRes",
    "nQKEInitProjet",
    "nQKESetCallback",
    "nQKESetCompatible",
    "nQKESetParent",
    "nQKEExecute",
    "nQKEEvalue",
    "nQKECompile",
    "nQKEEmpile",
    "nQKEEmpileEx",
    "nQKEAppelle",
    "nQKELitVariableQK",
    "nQKEEcritVariableQK",
    "nQKELitPropElem",
    "nQKELitPropElemAny",
    "nQKELitPropElemInd",
    "nQKELitPropElemAnyInd",
    "nQKELitPropElemInd2",
    "nQKELitPropElemAnyInd2",
    "nQKEEcritPropElem",
    "nQKEEcritPropElemInd",
    "nQKEEcritPropElemInd2",
    "nQKEChampExiste",
    "QKETerm",
    "QKEReprise",
    "nQKEGetTQContext",
    "nQKEGetVMData",
    "nQKEGetLibShop",
    "nQKEGetIEXE",
    "nQKESetTQContext",
    "nQKESetCallbackModule",
    "pQKEGetContexteElement",
    "pQKEModifieContexteElement",
    "pQKERestaureContexteElement",
    "nQKESetPECallback",
    "nQKEOperation",
    "nQKEGetVM",
};
// Indices 0 to 38 of NOMS_QKE are required; nQKEOperation and nQKEGetVM may be missing and then
// leave their slots null.
constexpr int32_t NOMBRE_REQUIS = 39;
constexpr int32_t NOMBRE_NOMS = static_cast<int32_t>(std::size(NOMS_QKE));
static_assert(NOMBRE_NOMS == NOMBRE_REQUIS + 2);
// Positions in NOMS_QKE, and so in tabEntrees, of nQKEOuvreQZLRes, nQKEEmpile, nQKEAppelle,
// QKETerm and QKEReprise.
constexpr int32_t OUVRE_RES = 3;
constexpr int32_t EMPILE = 12;
constexpr int32_t APPELLE = 14;
constexpr int32_t TERM = 27;
constexpr int32_t REPRISE = 28;

// The value pushed after each procedure name.
constexpr int32_t VALEUR_APPEL = 10;
constexpr int32_t QK_PARAM_BIBLIOTHEQUE = 1015;

struct stClientQKE
{
    stContexteQKE Contexte;
    HMODULE hModuleVM;
    bool bChargeParClient; // never set here: the host's module is not unloaded by this client
    void* tabEntrees[NOMBRE_NOMS];
    int32_t nUsages;
    int32_t nOuverture; // the library's opening answer; only 0 lets procedures be called
};
// Zero-initialised and shared by every function here; a non-null hModuleVM is the only sign of a
// completed binding.
stClientQKE gClient{};

// Only meaningful once nLieQKE has filled the table; callers check hModuleVM first.
template <typename PFN> PFN pfn(int32_t nIndex)
{
    return reinterpret_cast<PFN>(gClient.tabEntrees[nIndex]);
}

const char16_t* pszTexteNonLie()
{
    return nIndexLangueModule() == 0 ? u"La bibliothèque de réplication n'est pas disponible."
                                     : u"The replication library is not available.";
}

// The record offsets (2, 6, 22, 4) are not aligned for the types read there, so the bytes are
// copied rather than dereferenced.
template <typename T> T LitNonAligne(const uint8_t* p)
{
    T n;
    std::memcpy(&n, p, sizeof(n));
    return n;
}
} // namespace

int32_t nLieQKE(HMODULE hModuleVM, uint32_t nValeur, const char16_t* pszChemin, uint32_t nExtra)
{
    // Set before any early return, so the readers always point into this record's own arrays, even
    // after a failed binding.
    stContexteQKE& C = gClient.Contexte;
    C.pResultat = C.tabResultat;
    C.pErreur = C.tabErreur;
    if (hModuleVM == nullptr)
        return 2;
    const auto pfnInit = reinterpret_cast<PFN_INIT_EX>(GetProcAddress(hModuleVM, "nQKEInitEx"));
    if (pfnInit == nullptr)
        return 1;

    stInitQKE Init{};
    Init.nVersion = 14;
    Init.nTaille = sizeof(stInitQKE);
    Init.nValeur = nValeur;
    Init.nExtra = nExtra;
    // Only the part before the last backslash is kept. For u"C:\\a\\b.dll" the last backslash is
    // at index 4, so n = 4 and "C:\\a" is copied. A path without a backslash gives n = 0 and an
    // empty directory. Init is zeroed, and n is at most 261, so the text stays terminated.
    if (pszChemin != nullptr)
    {
        const char16_t* pDernier = nullptr;
        for (const char16_t* p = pszChemin; *p != 0; ++p)
        {
            if (*p == u'\\')
                pDernier = p;
        }
        // A directory that would not fit stays empty rather than cut.
        const size_t n = pDernier != nullptr ? static_cast<size_t>(pDernier - pszChemin) : 0;
        if (n < std::size(Init.szRepertoire))
            std::memcpy(Init.szRepertoire, pszChemin, n * sizeof(char16_t));
    }
    const int32_t nInit = pfnInit(&C, &Init);
    if (nInit != 0)
        return nInit;

    for (int32_t i = 0; i < NOMBRE_NOMS; ++i)
    {
        gClient.tabEntrees[i] = reinterpret_cast<void*>(GetProcAddress(hModuleVM, NOMS_QKE[i]));
        // Only an entry past QKETerm can find QKETerm already fetched in this pass; a missing
        // optional entry is tolerated.
        if (gClient.tabEntrees[i] == nullptr && i < NOMBRE_REQUIS)
        {
            // The host started an interface for this context: give it back.
            if (i > TERM && gClient.tabEntrees[TERM] != nullptr)
                pfn<PFN_CONTEXTE>(TERM)(&C);
            return 1;
        }
    }
    // The markers and the module are written only after every required entry was found, so bQKELie
    // never reports a partial binding.
    C.nMarqueur = 0xDEDE;
    C.nVersion = 14;
    C.nMarqueurFin = 0xF1F1;
    gClient.hModuleVM = hModuleVM;
    return 0;
}

int32_t nLieQKEUneFois(HMODULE hModuleVM, uint32_t nValeur)
{
    if (gClient.hModuleVM != nullptr)
        return 0;
    gClient.bChargeParClient = false;
    return nLieQKE(hModuleVM, nValeur, nullptr, 0);
}

bool bQKELie()
{
    return gClient.hModuleVM != nullptr;
}

// Resetting nOuverture refuses later procedure calls until the library is opened again.
void TermineQKE()
{
    if (gClient.hModuleVM != nullptr)
    {
        pfn<PFN_CONTEXTE>(TERM)(&gClient.Contexte);
        if (gClient.bChargeParClient)
            FreeLibrary(gClient.hModuleVM);
    }
    gClient.hModuleVM = nullptr;
    gClient.nOuverture = QKE_NON_LIE;
}

int32_t nOuvreBibliothequeQKE(HMODULE hModule, int32_t nRessource)
{
    // The answer is kept because bAppelleProcedureQKE calls only when it is 0. When the module is
    // unbound the answer is 9, so such calls fail.
    gClient.nOuverture =
        gClient.hModuleVM == nullptr
            ? QKE_NON_LIE
            : pfn<PFN_OUVRE_RES>(OUVRE_RES)(&gClient.Contexte, hModule, nRessource);
    return gClient.nOuverture;
}

int32_t nEmpileQKE(const void* pValeur, int32_t nType)
{
    if (gClient.hModuleVM == nullptr)
        return QKE_NON_LIE;
    return pfn<PFN_EMPILE>(EMPILE)(&gClient.Contexte, pValeur, nType);
}

int32_t nAppelleQKE(int32_t nNombre)
{
    if (gClient.hModuleVM == nullptr)
        return QKE_NON_LIE;
    return pfn<PFN_APPELLE>(APPELLE)(&gClient.Contexte, 0, 0, 0, nNombre);
}

void RepriseQKE()
{
    if (gClient.hModuleVM != nullptr)
        pfn<PFN_CONTEXTE>(REPRISE)(&gClient.Contexte);
}

int32_t nResultatEntierQKE()
{
    return LitNonAligne<int32_t>(gClient.Contexte.tabResultat + QKE_RESULTAT_ENTIER);
}

int64_t nResultatEntier8QKE()
{
    return LitNonAligne<int64_t>(gClient.Contexte.tabResultat + QKE_RESULTAT_ENTIER8);
}

const char16_t* pszResultatTexteQKE()
{
    return LitNonAligne<const char16_t*>(gClient.Contexte.tabResultat + QKE_RESULTAT_TEXTE);
}

int32_t nCodeErreurQKE()
{
    return LitNonAligne<int32_t>(gClient.Contexte.tabErreur);
}

const char16_t* pszMessageErreurQKE()
{
    return LitNonAligne<const char16_t*>(gClient.Contexte.tabErreur + QKE_ERREUR_MESSAGE);
}

void PrendUsageBibliotheque(bool& bDetient)
{
    if (bDetient)
        return;
    // The binding's failure is ignored here. It still leaves nOuverture at 9, so each procedure
    // call later fails with the not-available text.
    if (gClient.nUsages == 0)
    {
        const HMODULE hModuleVM =
            gstModule.pServicesHote != nullptr ? gstModule.pServicesHote->hGetModuleVM() : nullptr;
        // A failure here shows in the first procedure called.
        nLieQKEUneFois(hModuleVM, 0);
        if (hModuleVM != nullptr)
        {
            if (const auto pfnParam =
                    reinterpret_cast<PFN_SET_PARAM>(GetProcAddress(hModuleVM, "QK_SetParam")))
                pfnParam(QK_PARAM_BIBLIOTHEQUE, 1);
        }
        nOuvreBibliothequeQKE(hGetModule(), QKE_RESSOURCE_BIBLIOTHEQUE);
    }
    // Counted even when binding or opening failed, so the matching RendUsageBibliotheque still
    // reaches zero and terminates.
    ++gClient.nUsages;
    // The caller's mark stops one holder from counting twice, and stops a holder that never took a
    // usage from giving one back.
    bDetient = true;
}

void RendUsageBibliotheque(bool& bDetient)
{
    if (!bDetient)
        return;
    bDetient = false;
    // The holder that brings the count to zero terminates the interface.
    if (--gClient.nUsages == 0)
        TermineQKE();
}

int32_t nUsagesBibliotheque()
{
    return gClient.nUsages;
}

// Example: a handle and two texts give nPousses = 3, and the call announces 5 values, counting the
// name and 10. A null text is pushed as empty.
bool bAppelleProcedureQKE(const char16_t* pszNom, bool bSansHandle, int32_t nHandle,
                          const char16_t* const* ppTextes, int32_t nTextes, stAppelQKE& Appel)
{
    Appel.nCode = 0;
    Appel.sMessage.Vide();
    int32_t nReponse = QKE_NON_LIE;
    if (gClient.hModuleVM != nullptr && gClient.nOuverture == 0)
    {
        const int32_t nValeurAppel = VALEUR_APPEL;
        int32_t nPousses = 0;
        nReponse = nEmpileQKE(pszNom, QKE_TYPE_TEXTE);
        if (nReponse == 0)
            nReponse = nEmpileQKE(&nValeurAppel, QKE_TYPE_ENTIER);
        if (nReponse == 0 && !bSansHandle)
        {
            nReponse = nEmpileQKE(&nHandle, QKE_TYPE_ENTIER);
            ++nPousses;
        }
        for (int32_t i = 0; nReponse == 0 && i < nTextes; ++i, ++nPousses)
            nReponse = nEmpileQKE(ppTextes[i] != nullptr ? ppTextes[i] : u"", QKE_TYPE_TEXTE);
        if (nReponse == 0)
            nReponse = nAppelleQKE(nPousses + 2);
        // Read after a refused push as well as after the call: a code of 1 or more in the error
        // record takes precedence, and the interface is resumed before returning.
        if (nCodeErreurQKE() >= 1)
        {
            Appel.nCode = nCodeErreurQKE();
            Appel.sMessage = pszMessageErreurQKE() != nullptr ? pszMessageErreurQKE() : u"";
            RepriseQKE();
            return false;
        }
    }
    // A refusal without an error record keeps the refusal's own code and reports the not-available
    // text.
    if (nReponse == 0)
        return true;
    Appel.nCode = nReponse;
    Appel.sMessage = pszTexteNonLie();
    return false;
}

const stContexteQKE& ContexteQKE()
{
    return gClient.Contexte;
}
