// The entry points every component module exports, and the module's entry. Compiled into each
// component, which supplies gstProfilComposante.
#include "runtime/frame/ExportsComposante.h"

#include "runtime/frame/CXComposante.h"
#include "runtime/frame/CXServicesHote.h"
#include "runtime/frame/IXHote.h"
#include "runtime/frame/MessagesModule.h"
#include "runtime/frame/ModuleComposante.h"
#include "runtime/frame/ProfilComposante.h"
#include "runtime/strings/CXAllocateurChaine.h"
#include "runtime/text/JeuCaracteres.h"

#include <platform/Module.h>

namespace
{
// Texts answered by InfoComposante query 4, by language index: two objects, so that each
// language keeps its own address.
const char16_t gszInfoTexteFrancais[1] = u"";
const char16_t gszInfoTexteAnglais[1] = u"";
const char16_t* const gtabInfoTexte[2] = {gszInfoTexteFrancais, gszInfoTexteAnglais};

// Attach answers for itself; detach and every other reason answer TRUE.
BOOL EntreeModule(HINSTANCE hModule, DWORD nRaison, LPVOID)
{
    if (nRaison == DLL_PROCESS_ATTACH)
        return bAttacheModule(hModule);
    if (nRaison == DLL_PROCESS_DETACH)
        DetacheModule();
    return TRUE;
}

// The loader runs the entry once every static initialiser of the module has run.
const struct stDeclarationEntree
{
    stDeclarationEntree() { DeclareEntreeModule(EntreeModule); }
} gDeclarationEntree;

// The first call makes the object and, given a host module, binds it and reads the host values
// once; every call that gets past that starts the services with nMot2 and nMot3 and counts one
// more user. A null block, a failed allocation or a failed binding answers 0 and counts nothing.
int32_t nServicesHote(const stBlocServicesHote* pBloc)
{
    if (pBloc == nullptr)
        return 0;
    if (gstModule.pServicesHote == nullptr)
    {
        CXServicesHote* pServices = new CXServicesHote;
        if (pServices == nullptr)
            return 0;
        gstModule.pServicesHote = pServices;
        // Without a host module the defaults stand; a failed lookup leaves the object unbound
        // for good, and later calls only count users.
        if (pBloc->hModuleVM != nullptr)
        {
            if (!pServices->bLie(pBloc->hModuleVM))
                return 0;
            pServices->LitValeursHote();
            if (gstProfilComposante.pfnServicesLies != nullptr)
                gstProfilComposante.pfnServicesLies();
        }
    }
    gstModule.pServicesHote->Demarre(pBloc->nMot2, pBloc->nMot3);
    ++gstModule.nUtilisateursServices;
    return 1;
}

int32_t nFinServicesHote()
{
    CXServicesHote* pServices = gstModule.pServicesHote;
    if (pServices == nullptr)
        return 1;
    // The count is compared before it drops: with two users the first end takes 2 to 1 and does
    // nothing, the second takes 1 to 0 and tears the services down.
    if (gstModule.nUtilisateursServices-- == 1)
    {
        pServices->MarqueTermine();
        pServices->Termine();
        // Read before the object is destroyed, since the release callback depends on it.
        const bool bLie = pServices->bEstLie();
        DetruitServicesHote();
        if (bLie && gstProfilComposante.pfnServicesLiberes != nullptr)
            gstProfilComposante.pfnServicesLiberes();
    }
    return 1;
}

int32_t nJeuCaracteres(int32_t nCode, const stBlocJeuCaracteres* pBloc)
{
    // A null block changes nothing and still answers 1.
    if (pBloc == nullptr)
        return 1;
    FixeJeuCaracteresHote(pBloc->nJeu, pBloc->pTables);
    // 4876 reads two fields: the third word of its block is no interface.
    FixeInterfaceJeuCaracteres(nCode == EXECUTION_JEU_CARACTERES_EX ? pBloc->pJeu : nullptr);
    if (gstModule.pServicesHote != nullptr)
        gstModule.pServicesHote->JeuCaracteresChange(const_cast<stBlocJeuCaracteres*>(pBloc));
    return 1;
}

int32_t nRelais4963(void* pBloc)
{
    IXServiceHote* pService = gstModule.ValeursHote.pServiceHote;
    // Answers 1 without a service, without a services object or below level 2; otherwise 1 when
    // the relay answers nonzero, 2 when it answers 0.
    if (pService == nullptr || gstModule.pServicesHote == nullptr || pService->nGetNiveau() < 2)
        return 1;
    return gstModule.pServicesHote->nRelaie4963(pBloc) != 0 ? 1 : 2;
}

uintptr_t nTable(const void* pTable, int32_t nNombre)
{
    // An empty table answers 0 even when its pointer is set.
    return nNombre > 0 ? reinterpret_cast<uintptr_t>(pTable) : 0;
}
} // namespace

QZ_EXPORT int32_t bInitQKConvFromVM(HMODULE hModuleVM, int32_t a, int32_t b)
{
    // Only a of 2 or more with b of 2 or less is taken: a = 2, b = 2 passes, while a = 1 or b = 3
    // answers 0.
    if (a < 2 || b > 2)
        return 0;
    gstModule.pfnConversionDepassement = reinterpret_cast<PFN_CONVERSION_DEPASSEMENT>(
        GetProcAddress(hModuleVM, "nConversionDepassement"));
    if (gstModule.pfnConversionDepassement == nullptr)
        return 0;
    // Unlike the lookups around it, a missing nConversionDepassementEx does not fail the call.
    gstModule.pfnConversionDepassementEx = reinterpret_cast<PFN_CONVERSION_DEPASSEMENT_EX>(
        GetProcAddress(hModuleVM, "nConversionDepassementEx"));
    gstModule.pfnFinConversion =
        reinterpret_cast<PFN_FIN_CONVERSION>(GetProcAddress(hModuleVM, "FinConversion"));
    if (gstModule.pfnFinConversion == nullptr)
        return 0;
    // The handle and the pair are kept only once both required lookups succeeded;
    // nTransmetConversion passes them on to other modules.
    gstModule.hModuleVM = hModuleVM;
    gstModule.nConversionA = a;
    gstModule.nConversionB = b;
    // Without the numeric factory flag the proxy lookup is skipped and the call is done.
    if (!gstProfilComposante.bFabriqueNumerique)
        return 1;
    const auto pfnQueryProxy =
        reinterpret_cast<PFN_QUERY_PROXY_VM>(GetProcAddress(hModuleVM, "pQueryProxy"));
    if (pfnQueryProxy == nullptr)
        return 0;
    gstModule.pFabriqueNumerique =
        static_cast<IXFabriqueNumerique*>(pfnQueryProxy(QUERY_PROXY_VM_NUMERIQUE));
    return 1;
}

QZ_EXPORT int32_t GeneralParam(int32_t nCode, uintptr_t nValeur)
{
    // Accepted codes answer 1; an unknown code answers 0 and changes nothing.
    switch (nCode)
    {
    case PARAM_INDEX_TLS_ALLOCATEURS:
        gstModule.nIndexTlsAllocateurs = static_cast<uint32_t>(nValeur);
        gstModule.bIndexTlsDonne = true;
        return 1;
    case PARAM_INTERRUPTEUR_ALLOCATEURS:
        gstModule.pnInterrupteurAllocateurs = reinterpret_cast<const volatile int32_t*>(nValeur);
        return 1;
    case PARAM_ALLOCATEUR_HOTE:
        // Without an allocator the module could make no string at all.
        if (nValeur == 0)
            return 0;
        InstalleAllocateurHote(reinterpret_cast<IXAllocateurChaine*>(nValeur));
        return 1;
    default:
        return 0;
    }
}

QZ_EXPORT void CommandeComposante(int32_t nCommande, uintptr_t nBloc)
{
    // Command 0 sets the module language; command 2 keeps the host's message callback only when
    // the profile asks for it; command 3 loads a message into the block's buffer and leaves its
    // length in the block; any other command is ignored.
    switch (nCommande)
    {
    case 0:
        gstModule.nLangueModule = static_cast<int32_t>(nBloc);
        break;
    case 2:
        if (gstProfilComposante.bRappelMessages)
            gstModule.pfnMessageHote = reinterpret_cast<PFN_MESSAGE_HOTE>(nBloc);
        break;
    case 3:
        // A null block is skipped, leaving nothing written.
        if (auto* pBloc = reinterpret_cast<stBlocTexteMessage*>(nBloc); pBloc != nullptr)
            pBloc->nResultat = nChargeTexteMessage(static_cast<uint32_t>(pBloc->nIdMessage),
                                                   pBloc->pszBuffer, pBloc->nCapacite);
        break;
    default:
        break;
    }
}

QZ_EXPORT int32_t Execution(int32_t nCode, void* pBloc)
{
    // Unknown codes answer 0, and so does the relay when bCode4963 is false.
    switch (nCode)
    {
    case EXECUTION_SERVICES_HOTE:
        return nServicesHote(static_cast<const stBlocServicesHote*>(pBloc));
    case EXECUTION_FIN_SERVICES:
        return nFinServicesHote();
    case EXECUTION_JEU_CARACTERES:
    case EXECUTION_JEU_CARACTERES_EX:
        return nJeuCaracteres(nCode, static_cast<const stBlocJeuCaracteres*>(pBloc));
    case EXECUTION_RELAIS_4963:
        return bCode4963() ? nRelais4963(pBloc) : 0;
    default:
        return 0;
    }
}

uintptr_t nInfoComposanteModule(int32_t nRequete, int32_t nIndex)
{
    const stProfilComposante& Profil = gstProfilComposante;
    // The function table answers under 21 and 22 when bVersion13 holds, under 33 and 34 otherwise,
    // the other pair answering 0; constants and properties answer either way. Example: five
    // functions without version 13 give the table under 33, 5 under 34, and 0 under 21 and 22.
    const bool b13 = bVersion13();
    switch (nRequete)
    {
    case 0:
        return static_cast<uintptr_t>(Profil.nDisposition);
    case 1:
        return static_cast<uintptr_t>(Profil.nNumero);
    case 2:
        return static_cast<uintptr_t>(Profil.nValeur);
    case 3:
        // Query 3 answers 1 whatever the profile says.
        return 1;
    case 4:
        // Only two texts exist; any other index answers nothing rather than a stray word.
        return nIndex == 0 || nIndex == 1 ? reinterpret_cast<uintptr_t>(gtabInfoTexte[nIndex]) : 0;
    case 21:
        return b13 ? nTable(Profil.pFonctions, Profil.nNbFonctions) : 0;
    case 22:
        return b13 ? static_cast<uintptr_t>(Profil.nNbFonctions) : 0;
    case 23:
        return nTable(Profil.pConstantes, Profil.nNbConstantes);
    case 24:
        return static_cast<uintptr_t>(Profil.nNbConstantes);
    case 25:
        return nTable(Profil.pProprietes, Profil.nNbProprietes);
    case 26:
        return static_cast<uintptr_t>(Profil.nNbProprietes);
    case 33:
        return b13 ? 0 : nTable(Profil.pFonctions, Profil.nNbFonctions);
    case 34:
        return b13 ? 0 : static_cast<uintptr_t>(Profil.nNbFonctions);
    default:
        return 0;
    }
}

QZ_EXPORT uintptr_t InfoComposante(int32_t nRequete, int32_t nIndex)
{
    // Exported form of the module-internal query, which CXComposante also calls directly.
    return nInfoComposanteModule(nRequete, nIndex);
}

void* pQueryProxyModule(int32_t nId)
{
    // Id 60 makes a new component object; every other id goes to the profile's factory, and null
    // comes back without one.
    if (nId == 60)
        return pCreeComposante();
    return gstProfilComposante.pfnFabrique != nullptr ? gstProfilComposante.pfnFabrique(nId)
                                                      : nullptr;
}

QZ_EXPORT void* pQueryProxy(int32_t nId)
{
    return pQueryProxyModule(nId);
}

#ifdef QZ_DECLARE_PROXY
// Declares no tables: each out pointer given gets null and each count given gets 0.
QZ_EXPORT void DeclareProxy(void** ppTable1, uint16_t* pnNombre1, void** ppTable2,
                            uint16_t* pnNombre2)
{
    if (ppTable1 != nullptr)
        *ppTable1 = nullptr;
    if (pnNombre1 != nullptr)
        *pnNombre1 = 0;
    if (ppTable2 != nullptr)
        *ppTable2 = nullptr;
    if (pnNombre2 != nullptr)
        *pnNombre2 = 0;
}
#endif
