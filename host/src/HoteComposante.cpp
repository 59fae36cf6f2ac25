// Loading, binding, table reading and calls of one component module, by exported names and slot
// numbers only.
#include "host/HoteComposante.h"

#include "host/ValeurHote.h"

#include "host/ObjetsHote.h"
#include "host/Slots.h"

#include <platform/CodePage.h>
#include <platform/DeviceRoot.h>
#include <platform/Error.h>
#include <platform/Module.h>
#include <platform/Text.h>

#include <cstring>

namespace hote
{

namespace
{
// Bounds past which a table answer is taken for junk rather than read.
constexpr uintptr_t MAX_LIGNES = 4096;
// The most syntaxes read per function row; more is taken as a malformed table.
constexpr uint32_t MAX_SYNTAXES = 16;
// The most parameter types read from one signature.
constexpr uint32_t MAX_PARAMETRES = 32;
// Units of the buffer nTexteMessage hands the module, terminator included.
constexpr int32_t TAILLE_TEXTE_MESSAGE = 256;

template <typename T> T Lit(const void* p, size_t nDecalage = 0)
{
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + nDecalage, sizeof(v));
    return v;
}

// Lengths are compared first, then _wcsicmp compares without regard to case.
bool bNomEgal(const std::u16string& sNom, std::u16string_view sCherche)
{
    return sNom.size() == sCherche.size() &&
           _wcsicmp(sNom.c_str(), std::u16string(sCherche).c_str()) == 0;
}

// The value kinds a parameter type takes: exactly (the script wrote that kind) or by conversion.
bool bAccepte(const stValeurHote& Valeur, uint32_t nType, bool bExact)
{
    // Any value makes a value record; a text may be a date-time.
    if (nType == TYPE_VALEUR)
        return true;
    // A date-time parameter accepts only a text value, in both passes.
    if (nType == TYPE_DATEHEURE)
        return Valeur.nGenre == stValeurHote::TEXTE;
    // In the exact pass a value matches only its own kind, and a real matches nothing but a value
    // record. In the other pass integers also go to boolean and text, texts and booleans go to
    // integers, and reals go only to text.
    switch (Valeur.nGenre)
    {
    case stValeurHote::ENTIER:
        return nType == TYPE_ENTIER4 || nType == TYPE_ENTIER8 ||
               (!bExact && (nType == TYPE_BOOLEEN || nType == TYPE_TEXTE));
    case stValeurHote::TEXTE:
        return nType == TYPE_TEXTE || (!bExact && (nType == TYPE_ENTIER4 || nType == TYPE_ENTIER8));
    case stValeurHote::BOOLEEN:
        return nType == TYPE_BOOLEEN ||
               (!bExact && (nType == TYPE_ENTIER4 || nType == TYPE_ENTIER8));
    case stValeurHote::REEL:
        return !bExact && nType == TYPE_TEXTE;
    }
    return false;
}

// The type a parameter is passed as: the kinds of a file, an item and a procedure name (47, 49,
// 67) are texts, and the marks 0x4000 and 0x8000 leave the type they mark.
uint32_t nTypeParametre(const stSyntaxeHote& Syntaxe, size_t i)
{
    // An index past the listed types takes the last one, the repeating parameter: with types
    // {ENTIER4, TEXTE} the fifth argument is typed TEXTE.
    const uint32_t nType =
        (i < Syntaxe.tabTypes.size() ? Syntaxe.tabTypes[i] : Syntaxe.tabTypes.back()) & ~0xC000u;
    return nType == 47 || nType == 49 || nType == 67 ? TYPE_TEXTE : nType;
}

bool bPrendNombre(const stSyntaxeHote& Syntaxe, size_t nArguments)
{
    const size_t nListes = Syntaxe.tabTypes.size();
    // A repeating syntax takes at least as many arguments as it lists types, so with two listed it
    // takes 2, 3 or more; any other syntax takes exactly the listed number.
    return Syntaxe.bRepete ? nListes > 0 && nArguments >= nListes : nArguments == nListes;
}

const stSyntaxeHote* pChoisitSyntaxe(const stFonctionHote& Fonction,
                                     const std::vector<stValeurHote>& tabArguments)
{
    // The exact pass covers every syntax before conversion is tried, so an exactly matching syntax
    // wins over an earlier one that needs conversion. Within one pass the first in table order
    // wins.
    for (bool bExact : {true, false})
    {
        for (const stSyntaxeHote& Syntaxe : Fonction.tabSyntaxes)
        {
            if (!bPrendNombre(Syntaxe, tabArguments.size()))
                continue;
            bool bToutes = true;
            for (size_t i = 0; i < tabArguments.size() && bToutes; ++i)
                bToutes = bAccepte(tabArguments[i], nTypeParametre(Syntaxe, i), bExact);
            if (bToutes)
                return &Syntaxe;
        }
    }
    return nullptr;
}
} // namespace

std::u16string sDepuis1252(const char* psz)
{
    if (psz == nullptr || *psz == 0)
        return {};
    // The first call measures the output including its terminator, so "abc" gives n = 4. An n of 0
    // means failure and 1 an empty text.
    const int n = MultiByteToWideChar(CP_1252, 0, psz, -1, nullptr, 0);
    if (n <= 1)
        return {};
    std::u16string s(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_1252, 0, psz, -1, s.data(), n);
    // Drops the terminator the second call wrote: size 4 becomes 3.
    s.resize(static_cast<size_t>(n) - 1);
    return s;
}

// Stores which step failed, for the caller, and answers false.
bool CHoteComposante::bEchec(std::string sEtape)
{
    m_sErreur = std::move(sEtape);
    return false;
}

bool CHoteComposante::bCharge(const std::u16string& sChemin)
{
    // Loads, then binds. A failed bind leaves the module loaded, with m_sErreur naming the step.
    return bOuvre(sChemin) && bLie();
}

bool CHoteComposante::bOuvre(const std::u16string& sChemin)
{
    // Any module already held is released first, so one host object serves one module at a time.
    Decharge();
    m_sErreur.clear();
    m_hModule = LoadLibraryW(sChemin.c_str());
    if (m_hModule == nullptr)
        return bEchec("load: cannot load " + PlatformVersUtf8(sChemin) + " (error " +
                      std::to_string(GetLastError()) + ")");
    struct stExport
    {
        const char* pszNom;
        void** ppfn;
    };
    const stExport tabExports[] = {
        {"bInitQKConvFromVM", reinterpret_cast<void**>(&m_Entrees.pfnInitConversion)},
        {"GeneralParam", reinterpret_cast<void**>(&m_Entrees.pfnGeneralParam)},
        {"CommandeComposante", reinterpret_cast<void**>(&m_Entrees.pfnCommande)},
        {"Execution", reinterpret_cast<void**>(&m_Entrees.pfnExecution)},
        {"InfoComposante", reinterpret_cast<void**>(&m_Entrees.pfnInfo)},
        {"pQueryProxy", reinterpret_cast<void**>(&m_Entrees.pfnQueryProxy)},
    };
    // All six exports are required. The first missing one unloads the module and is named in the
    // error.
    for (const stExport& Export : tabExports)
    {
        *Export.ppfn = GetProcAddress(m_hModule, Export.pszNom);
        if (*Export.ppfn == nullptr)
        {
            const std::string sEtape = std::string("missing export ") + Export.pszNom;
            Decharge();
            return bEchec(sEtape);
        }
    }
    return true;
}

// Steps run in this order: conversion setup, allocator, TLS index and switch, language and message
// callback, the services block, the tables, and last the component proxy, which is given the host
// object. Each refused step stops binding with its name in m_sErreur.
bool CHoteComposante::bLie()
{
    if (m_hModule == nullptr)
        return bEchec("bind: no module loaded");
    CVMHote& VM = CVMHote::Instance();
    const HMODULE hVM = VM.hGetModule();
    // Each GeneralParam and Execution step counts as accepted only when the module answers 1.
    if (m_Entrees.pfnInitConversion(hVM, 2, 2) != 1)
        return bEchec("bInitQKConvFromVM refused");
    if (m_Entrees.pfnGeneralParam(PARAM_ALLOCATEUR,
                                  reinterpret_cast<uintptr_t>(pAllocateurHote(0))) != 1)
        return bEchec("GeneralParam 2008 refused");
    // The binding thread gets its own allocator; the switch decides whether it serves.
    pCacheFilHote();
    if (m_Entrees.pfnGeneralParam(PARAM_INDEX_TLS, nIndexTlsAllocateurs()) != 1)
        return bEchec("GeneralParam 2005 refused");
    if (m_Entrees.pfnGeneralParam(PARAM_INTERRUPTEUR,
                                  reinterpret_cast<uintptr_t>(pInterrupteurAllocateurs())) != 1)
        return bEchec("GeneralParam 2006 refused");
    m_Entrees.pfnCommande(COMMANDE_LANGUE, 0);
    m_Entrees.pfnCommande(COMMANDE_RAPPEL_MESSAGES, reinterpret_cast<uintptr_t>(&nRappelMessages));
    stBlocServicesHote Bloc{16, hVM, 4, 0};
    if (m_Entrees.pfnExecution(EXECUTION_SERVICES, &Bloc) != 1)
        return bEchec("Execution 3985 refused");
    // Set only once the services block is accepted, so Decharge ends services only for a module
    // that began them.
    m_bServices = true;
    if (!bLitTables())
        return false;
    // The proxy is asked for after the tables are read. bAppelle and the property methods check
    // m_pComposante, so without the proxy nothing can be called.
    m_pComposante = m_Entrees.pfnQueryProxy(PROXY_COMPOSANTE);
    if (m_pComposante == nullptr)
        return bEchec("pQueryProxy 60 answered null");
    nAppelleSlot<void>(m_pComposante, SLOT_SET_HOTE, pObjetHote());
    return true;
}

bool CHoteComposante::bDonneJeuCaracteres(bool bAvecInterface)
{
    if (m_hModule == nullptr)
        return false;
    // The current character set and its tables are handed over, and the extended request also
    // passes the character-set interface. The answer is true only when the module answers 1, and
    // false if no module is loaded.
    stBlocJeuCaracteres Bloc{nJeuCaracteresCourant(), pTablesCaracteresCourantes(),
                             bAvecInterface ? pJeuCaracteres() : nullptr};
    return m_Entrees.pfnExecution(bAvecInterface ? EXECUTION_JEU_EX : EXECUTION_JEU, &Bloc) == 1;
}

// Undoes binding in reverse. The component is released first; services are then ended if asked for
// and begun, caches go back while the module is still mapped, and the module is freed. Every
// member is then reset, so a second call, or a call with nothing loaded, does nothing more.
void CHoteComposante::Decharge(bool bFinServices)
{
    if (m_pComposante != nullptr)
        nAppelleSlot<int32_t>(m_pComposante, SLOT_LIBERE);
    if (m_bServices && bFinServices)
        m_Entrees.pfnExecution(EXECUTION_FIN_SERVICES, nullptr);
    // Cached blocks the module made go back through it while it is still there.
    if (m_hModule != nullptr)
        VideCachesHote();
    if (m_hModule != nullptr)
        FreeLibrary(m_hModule);
    m_hModule = nullptr;
    m_Entrees = stEntreesComposante{};
    m_bServices = false;
    m_pComposante = nullptr;
    m_tabFonctions.clear();
    m_tabConstantes.clear();
    m_tabProprietes.clear();
}

bool CHoteComposante::bLitTables()
{
    const PFN_INFO pfnInfo = m_Entrees.pfnInfo;
    // The disposition decides which function-table requests are made; DISPOSITION_VERSION13
    // selects the older row layout.
    m_nDisposition = static_cast<int32_t>(pfnInfo(INFO_DISPOSITION, 0));
    m_nNumero = static_cast<int32_t>(pfnInfo(INFO_NUMERO, 0));
    // Asked in the binding order; nothing here depends on the answer.
    pfnInfo(INFO_VALEUR, 0);
    const bool bVersion13 = m_nDisposition == DISPOSITION_VERSION13;
    if (!bLitFonctions(pfnInfo(bVersion13 ? INFO_FONCTIONS13 : INFO_FONCTIONS, 0),
                       pfnInfo(bVersion13 ? INFO_NB_FONCTIONS13 : INFO_NB_FONCTIONS, 0),
                       bVersion13))
        return false;

    const uintptr_t nConstantes = pfnInfo(INFO_NB_CONSTANTES, 0);
    const auto* pConstantes = reinterpret_cast<const stDefConstante*>(pfnInfo(INFO_CONSTANTES, 0));
    if (nConstantes > MAX_LIGNES || (nConstantes > 0 && pConstantes == nullptr))
        return bEchec("InfoComposante 23/24: malformed constants table");
    for (uintptr_t i = 0; i < nConstantes; ++i)
    {
        const stDefConstante& Ligne = pConstantes[i];
        // Names are converted from the module's code page into UTF-16 strings the host owns. The
        // type is nTypeNumero shifted right by 8.
        stConstanteHote Constante{sDepuis1252(Ligne.pszNomFrancais),
                                  sDepuis1252(Ligne.pszNomAnglais),
                                  Ligne.nDrapeaux,
                                  Ligne.nTypeNumero >> 8,
                                  Ligne.nValeur,
                                  {}};
        // For a text constant the value word is the address of a UTF-16 text in the module, which
        // is copied into sTexte.
        if (Constante.nType == TYPE_TEXTE && Ligne.nValeur != 0)
            Constante.sTexte = reinterpret_cast<const char16_t*>(Ligne.nValeur);
        m_tabConstantes.push_back(std::move(Constante));
    }

    const uintptr_t nProprietes = pfnInfo(INFO_NB_PROPRIETES, 0);
    const auto* pProprietes = reinterpret_cast<const stDefPropriete*>(pfnInfo(INFO_PROPRIETES, 0));
    if (nProprietes > MAX_LIGNES || (nProprietes > 0 && pProprietes == nullptr))
        return bEchec("InfoComposante 25/26: malformed properties table");
    for (uintptr_t i = 0; i < nProprietes; ++i)
    {
        const stDefPropriete& Ligne = pProprietes[i];
        // A property's type is the top 8 bits of its number word and its index the low 16:
        // 0x05000012 gives type 5 and index 18.
        m_tabProprietes.push_back(
            {sDepuis1252(Ligne.pszNomFrancais), sDepuis1252(Ligne.pszNomAnglais), Ligne.nDrapeaux,
             Ligne.nNumero >> 24, static_cast<int32_t>(Ligne.nNumero & 0xffff)});
    }
    return true;
}

// Rows are appended to the existing tables; only Decharge clears them.
bool CHoteComposante::bLitFonctions(uintptr_t nTable, uintptr_t nNombre, bool bVersion13)
{
    const std::string sRequete = bVersion13 ? "InfoComposante 21/22" : "InfoComposante 33/34";
    const auto* pLignes = reinterpret_cast<const stDefFonction*>(nTable);
    if (nNombre > MAX_LIGNES || (nNombre > 0 && pLignes == nullptr))
        return bEchec(sRequete + ": malformed functions table");
    for (uintptr_t i = 0; i < nNombre; ++i)
    {
        const stDefFonction& Ligne = pLignes[i];
        stFonctionHote Fonction{sDepuis1252(Ligne.pszNomFrancais),
                                sDepuis1252(Ligne.pszNomAnglais),
                                Ligne.nDrapeaux,
                                Ligne.nNumero,
                                static_cast<int32_t>(Ligne.nNumero & 0xffff),
                                {}};
        // The number word packs the syntax count in its top 8 bits and the index in its low 16:
        // 0x02000005 gives 2 syntaxes and index 5.
        const uint32_t nSyntaxes = Ligne.nNumero >> 24;
        if (nSyntaxes > MAX_SYNTAXES || (nSyntaxes > 0 && Ligne.pSyntaxes == nullptr))
            return bEchec(sRequete + ": malformed row " + std::to_string(i));
        for (uint32_t s = 0; s < nSyntaxes; ++s)
        {
            stSyntaxeHote Syntaxe;
            if (bVersion13)
            {
                // Version-13 syntaxes carry a fixed array of types with the return type kept
                // separately; a count over 10 is malformed.
                const auto& Def = static_cast<const stDefSyntaxe13*>(Ligne.pSyntaxes)[s];
                if (Def.nNbParametres > 10)
                    return bEchec(sRequete + ": malformed syntax of row " + std::to_string(i));
                Syntaxe.pfnPointEntree = reinterpret_cast<PFN_POINT_ENTREE>(Def.pfnPointEntree);
                Syntaxe.nTypeRetour = Def.nTypeRetour;
                Syntaxe.tabTypes.assign(Def.tabTypes, Def.tabTypes + Def.nNbParametres);
            }
            else
            {
                const auto& Def = static_cast<const stDefSyntaxe*>(Ligne.pSyntaxes)[s];
                // Newer syntaxes point to a signature whose first entry is the return type and
                // whose rest are the parameter types. The count's flag bit marks a repeating last
                // parameter.
                const uint32_t nParametres = Def.nNbParametres & MASQUE_NB_PARAMETRES;
                if (Def.pSignature == nullptr || nParametres > MAX_PARAMETRES)
                    return bEchec(sRequete + ": malformed syntax of row " + std::to_string(i));
                Syntaxe.pfnPointEntree = reinterpret_cast<PFN_POINT_ENTREE>(Def.pfnPointEntree);
                Syntaxe.nTypeRetour = Def.pSignature[0];
                Syntaxe.tabTypes.assign(Def.pSignature + 1, Def.pSignature + 1 + nParametres);
                Syntaxe.bRepete = (Def.nNbParametres & PARAMETRE_REPETE) != 0;
            }
            Fonction.tabSyntaxes.push_back(std::move(Syntaxe));
        }
        m_tabFonctions.push_back(std::move(Fonction));
    }
    // A second French name calls the function of the row its number word names.
    for (stFonctionHote& Synonyme : m_tabFonctions)
    {
        // Only synonym rows without syntaxes are filled. Each matching non-synonym row with the
        // same index overwrites the copy, so the last such row in table order is the one kept.
        if ((Synonyme.nDrapeaux & FONCTION_SYNONYME) == 0 || !Synonyme.tabSyntaxes.empty())
            continue;
        for (const stFonctionHote& Cible : m_tabFonctions)
        {
            if (&Cible != &Synonyme && Cible.nIndex == Synonyme.nIndex &&
                (Cible.nDrapeaux & FONCTION_SYNONYME) == 0)
                Synonyme.tabSyntaxes = Cible.tabSyntaxes;
        }
    }
    return true;
}

const stFonctionHote* CHoteComposante::pTrouveFonction(std::u16string_view sNom) const
{
    // Answers the first row whose French or English name matches without regard to case. The
    // pointer stays valid until the tables are cleared.
    for (const stFonctionHote& Fonction : m_tabFonctions)
    {
        if (bNomEgal(Fonction.sNomFrancais, sNom) || bNomEgal(Fonction.sNomAnglais, sNom))
            return &Fonction;
    }
    return nullptr;
}

const stProprieteHote* CHoteComposante::pTrouvePropriete(std::u16string_view sNom) const
{
    for (const stProprieteHote& Propriete : m_tabProprietes)
    {
        if (bNomEgal(Propriete.sNomFrancais, sNom) || bNomEgal(Propriete.sNomAnglais, sNom))
            return &Propriete;
    }
    return nullptr;
}

// Chooses a syntax, converts each argument into storage the VM holds for the call, and calls the
// entry point with their addresses. It then takes the result the component set in the VM.
// DebutAppel and FinAppel bracket the call on every path once conversion starts.
bool CHoteComposante::bAppelle(const stFonctionHote& Fonction,
                               const std::vector<stValeurHote>& tabArguments,
                               stResultatHote& Resultat, std::string& sErreur)
{
    Resultat = stResultatHote{};
    if (m_pComposante == nullptr)
    {
        sErreur = "component not bound";
        return false;
    }
    const stSyntaxeHote* pSyntaxe = pChoisitSyntaxe(Fonction, tabArguments);
    if (pSyntaxe == nullptr)
    {
        sErreur = "no syntax takes these " + std::to_string(tabArguments.size()) + " arguments";
        return false;
    }
    if (pSyntaxe->pfnPointEntree == nullptr)
    {
        sErreur = "the syntax has no code in this build";
        return false;
    }
    CVMHote& VM = CVMHote::Instance();
    VM.DebutAppel(tabArguments);
    // One entry per argument plus a trailing null: two arguments give three entries, the last one
    // null.
    std::vector<void*> tabAdresses(tabArguments.size() + 1, nullptr);
    for (size_t i = 0; i < tabArguments.size(); ++i)
    {
        std::u16string sRaison;
        tabAdresses[i] = VM.pConvertit(tabArguments[i], nTypeParametre(*pSyntaxe, i), sRaison);
        // Extra arguments of a repeating parameter are the component's to fetch (IXVM slot 144),
        // and to find unconvertible.
        if (tabAdresses[i] == nullptr && i < pSyntaxe->tabTypes.size())
        {
            VM.FinAppel();
            sErreur = "argument " + std::to_string(i + 1) + ": " + PlatformVersUtf8(sRaison);
            return false;
        }
    }
    const auto nArguments = static_cast<int32_t>(tabArguments.size());
    // The context carries the VM object, the function's index and the argument count.
    stContexteAppel Contexte{pObjetVM(), 0, Fonction.nIndex, 0, nArguments};
    pSyntaxe->pfnPointEntree(&Contexte, m_pComposante, tabAdresses.data());
    Resultat = VM.Resultat();
    VM.FinAppel();
    // A count mismatch is only logged; the call still succeeds.
    if (Resultat.bRecu && Resultat.nNbParametres != nArguments)
        VM.Journalise("IXVM slot 149: argument count " + std::to_string(Resultat.nNbParametres) +
                      " in a call of " + std::to_string(nArguments));
    // A missing result is a failure only when the syntax declares a return type.
    if (!Resultat.bRecu && pSyntaxe->nTypeRetour != TYPE_AUCUN)
    {
        sErreur = "the component set no result";
        return false;
    }
    return true;
}

// The read slot answers the property's storage address, which bLitCharge decodes by the property's
// declared type.
bool CHoteComposante::bLitPropriete(const stProprieteHote& Propriete, stResultatHote& Valeur,
                                    std::string& sErreur)
{
    Valeur = stResultatHote{};
    if (m_pComposante == nullptr)
    {
        sErreur = "component not bound";
        return false;
    }
    stContexteAppel Contexte{pObjetVM(), 0, Propriete.nIndex, 0, 0};
    const void* p = nAppelleSlot<void*>(m_pComposante, SLOT_LIT_PROPRIETE, &Contexte);
    if (p == nullptr)
    {
        sErreur = "the component answers no storage";
        return false;
    }
    Valeur.bRecu = true;
    Valeur.nType = static_cast<int32_t>(Propriete.nType);
    return bLitCharge(p, Valeur.nType, Valeur, sErreur);
}

bool CHoteComposante::bEcritPropriete(const stProprieteHote& Propriete, const stValeurHote& Valeur,
                                      bool& bAccepte, std::string& sErreur)
{
    bAccepte = false;
    if (m_pComposante == nullptr)
    {
        sErreur = "component not bound";
        return false;
    }
    // A language value is set in place through its record's slots.
    if (Propriete.nType == TYPE_VALEUR)
        return bEcritValeur(Propriete, Valeur, bAccepte, sErreur);
    // The storage takes the value in the row's type; the extra word carries the value itself.
    size_t nOctets = 0;
    // Sizes of the storage copy: 4 bytes for booleans and 4-byte integers, 8 for 8-byte integers,
    // one pointer for texts. Any other type is refused before any call.
    switch (Propriete.nType)
    {
    case TYPE_BOOLEEN:
    case TYPE_ENTIER4:
        nOctets = 4;
        break;
    case TYPE_ENTIER8:
        nOctets = 8;
        break;
    case TYPE_TEXTE:
        nOctets = sizeof(const char16_t*);
        break;
    default:
        sErreur =
            "writing a property of type " + std::to_string(Propriete.nType) + " is not supported";
        return false;
    }
    CVMHote& VM = CVMHote::Instance();
    const std::vector<stValeurHote> tabValeur{Valeur};
    // The conversion belongs to the call begun here, so the failure path and the success path both
    // end it with FinAppel.
    VM.DebutAppel(tabValeur);
    std::u16string sRaison;
    const void* pValeur = VM.pConvertit(Valeur, Propriete.nType, sRaison);
    if (pValeur == nullptr)
    {
        VM.FinAppel();
        sErreur = PlatformVersUtf8(sRaison);
        return false;
    }
    uintptr_t nMot = 0;
    switch (Propriete.nType)
    {
    case TYPE_BOOLEEN:
        nMot = Lit<uint32_t>(pValeur);
        break;
    case TYPE_ENTIER4:
        // A 4-byte integer is sign-extended to the word, so -5 still reads as -5 as an intptr_t.
        nMot = static_cast<uintptr_t>(static_cast<intptr_t>(Lit<int32_t>(pValeur)));
        break;
    case TYPE_ENTIER8:
        nMot = static_cast<uintptr_t>(Lit<int64_t>(pValeur));
        break;
    default:
        // For a text the word carries the text's address, not its characters.
        nMot = reinterpret_cast<uintptr_t>(Lit<const char16_t*>(pValeur));
        break;
    }
    // The same context, with the value word and a count of 1, goes to both slots. The read slot
    // answers storage to fill, and the write slot commits and answers whether it accepted.
    stContexteAppel Contexte{pObjetVM(), 0, Propriete.nIndex, nMot, 1};
    // A component that performs the write itself may answer no storage.
    if (void* pStockage = nAppelleSlot<void*>(m_pComposante, SLOT_LIT_PROPRIETE, &Contexte))
        std::memcpy(pStockage, pValeur, nOctets);
    bAccepte = nAppelleSlot<int32_t>(m_pComposante, SLOT_ECRIT_PROPRIETE, &Contexte) != 0;
    VM.FinAppel();
    // True means the exchange took place; whether the component took the value is in bAccepte.
    return true;
}

// No VM conversion happens here, so no DebutAppel is made. bPoseValeur's status is reported when
// setting fails.
bool CHoteComposante::bEcritValeur(const stProprieteHote& Propriete, const stValeurHote& Valeur,
                                   bool& bAccepte, std::string& sErreur)
{
    // The value is set in the property's own record, through the record's slots, and the
    // component is handed that record's address to commit.
    stContexteAppel Lecture{pObjetVM(), 0, Propriete.nIndex, 0, 0};
    void* pStockage = nAppelleSlot<void*>(m_pComposante, SLOT_LIT_PROPRIETE, &Lecture);
    if (pStockage == nullptr)
    {
        sErreur = "the component answers no storage";
        return false;
    }
    int32_t nStatut;
    if (!bPoseValeur(pStockage, PivotDe(Valeur), nTypeNaturel(Valeur), nStatut))
    {
        sErreur = "the value cannot be set (" + std::to_string(nStatut) + ")";
        return false;
    }
    stContexteAppel Contexte{pObjetVM(), 0, Propriete.nIndex,
                             reinterpret_cast<uintptr_t>(pStockage), 1};
    bAccepte = nAppelleSlot<int32_t>(m_pComposante, SLOT_ECRIT_PROPRIETE, &Contexte) != 0;
    return true;
}

// Reads the component's error object at the same shared offsets LitObjetErreur uses. With no
// component or no error object it answers a default record.
stErreurComposante CHoteComposante::LitErreur() const
{
    stErreurComposante Erreur;
    if (m_pComposante == nullptr)
        return Erreur;
    const void* pErreur = nAppelleSlot<void*>(m_pComposante, SLOT_ERREUR);
    if (pErreur == nullptr)
        return Erreur;
    Erreur.nNiveau = Lit<int32_t>(pErreur, erreur::NIVEAU);
    Erreur.nIdErreur = Lit<uint32_t>(pErreur, erreur::ID);
    const auto* pszMessage = Lit<const char16_t*>(pErreur, erreur::MESSAGE);
    if (pszMessage != nullptr)
        Erreur.sMessage = pszMessage;
    Erreur.nCodeSysteme = Lit<int32_t>(pErreur, erreur::CODE_SYSTEME);
    const auto* pszSysteme = Lit<const char16_t*>(pErreur, erreur::TEXTE_SYSTEME);
    if (pszSysteme != nullptr)
        Erreur.sTexteSysteme = pszSysteme;
    return Erreur;
}

void CHoteComposante::SetLangue(int32_t nLangue)
{
    // The language goes both to the module's command entry and, once bound, to the component slot
    // with a null text; each is skipped when it is not available.
    if (m_Entrees.pfnCommande != nullptr)
        m_Entrees.pfnCommande(COMMANDE_LANGUE, static_cast<uintptr_t>(nLangue));
    if (m_pComposante != nullptr)
        nAppelleSlot<int32_t>(m_pComposante, SLOT_SET_LANGUE, nLangue,
                              static_cast<const char16_t*>(nullptr));
}

int32_t CHoteComposante::nTexteMessage(int32_t nId, std::u16string& sTexte) const
{
    sTexte.clear();
    if (m_Entrees.pfnCommande == nullptr)
        return 0;
    char16_t tabBuffer[TAILLE_TEXTE_MESSAGE] = {};
    // The module writes into a zeroed 256-unit buffer whose last unit is forced to zero
    // afterwards, so the text holds at most 255 units. The answer is the block's result field, or
    // 0 when no module is loaded.
    stBlocTexteMessage Bloc{0, nId, tabBuffer, TAILLE_TEXTE_MESSAGE, 0};
    m_Entrees.pfnCommande(COMMANDE_TEXTE_MESSAGE, reinterpret_cast<uintptr_t>(&Bloc));
    tabBuffer[TAILLE_TEXTE_MESSAGE - 1] = 0;
    sTexte = tabBuffer;
    return Bloc.nResultat;
}

} // namespace hote
