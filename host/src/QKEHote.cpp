// The library-call entry points ZN140VM exports. Every call gets the caller's context record
// first; results and errors are written through the two record pointers it holds at 8 and 16
// (docs/binary-interface.md). Each call is a line of the host's journal ("QKE ...").
#include "host/QKEHote.h"

#include "host/EntreesHote.h"
#include "host/SchemaBase.h"
#include "host/VMHote.h"

#include <platform/DeviceRoot.h>
#include <platform/Resource.h>

#include <cstring>
#include <memory>
#include <vector>

namespace hote
{
namespace
{
// The context record and the records it points to (offsets of the 64-bit model).
constexpr size_t CONTEXTE_RESULTAT = 8;
constexpr size_t CONTEXTE_ERREUR = 16;
constexpr size_t RESULTAT_ENTIER = 2;
constexpr size_t RESULTAT_ENTIER8 = 6;
constexpr size_t RESULTAT_TEXTE = 22;
// The result record is cleared over this many bytes before each result.
constexpr size_t TAILLE_RESULTAT = 176;
constexpr size_t ERREUR_MESSAGE = 4;
constexpr uint32_t TAILLE_INIT = 540;
constexpr size_t INIT_REPERTOIRE = 12;

// The only value types nQKEEmpile accepts.
constexpr int32_t VALEUR_ENTIER = 2;
constexpr int32_t VALEUR_TEXTE = 5;

// Error codes the stand-in writes.
constexpr int32_t ECHEC_PROCEDURE = 1;
constexpr int32_t PROCEDURE_INCONNUE = 2;
constexpr int32_t SANS_BIBLIOTHEQUE = 3;
constexpr int32_t APPEL_MAL_FORME = 4;

struct stProcedureQZL
{
    std::u16string sNom;
    PFN_PROCEDURE pfn;
};

// The whole state of the interface, shared by every entry point and reset in one step by
// ReinitialiseQKE.
struct stInterfaceQKE
{
    std::vector<stProcedureQZL> tabProcedures;
    std::vector<stValeurHote> tabPile;
    std::u16string sTexteResultat; // the text a result points to, until the next call
    std::u16string sMessage;       // the message an error points to, likewise
    int32_t nReponseInit = 0;
    stEtatQKE Etat;
};

stInterfaceQKE& Interface()
{
    static stInterfaceQKE I;
    return I;
}

void Journal(const std::string& s)
{
    CVMHote::Instance().Journalise("QKE " + s);
}

// Reads the pointer stored at nOffset in the context with memcpy, so no alignment is needed; a
// null context gives null.
uint8_t* pRecord(void* pContexte, size_t nOffset)
{
    if (pContexte == nullptr)
        return nullptr;
    uint8_t* p;
    std::memcpy(&p, static_cast<uint8_t*>(pContexte) + nOffset, sizeof(p));
    return p;
}

// memcpy lets values go at unaligned offsets such as 2, 6 and 22.
template <typename T> void Ecrit(uint8_t* p, size_t nOffset, T n)
{
    std::memcpy(p + nOffset, &n, sizeof(n));
}

// The error record: code and message; code 0 clears it.
int32_t nErreur(void* pContexte, int32_t nCode, const std::u16string& sMessage)
{
    stInterfaceQKE& I = Interface();
    // The message is kept here so the pointer written into the record stays valid until the next
    // error.
    I.sMessage = sMessage;
    if (uint8_t* p = pRecord(pContexte, CONTEXTE_ERREUR))
    {
        Ecrit<int32_t>(p, 0, nCode);
        // Code 0 writes a null message pointer.
        Ecrit<const char16_t*>(p, ERREUR_MESSAGE, nCode != 0 ? I.sMessage.c_str() : nullptr);
    }
    if (nCode != 0)
        Journal("error " + std::to_string(nCode) + " " + PlatformVersUtf8(sMessage));
    return nCode;
}

void PoseResultat(void* pContexte, const std::optional<stValeurHote>& Retour)
{
    uint8_t* p = pRecord(pContexte, CONTEXTE_RESULTAT);
    if (p == nullptr)
        return;
    std::memset(p, 0, TAILLE_RESULTAT);
    stInterfaceQKE& I = Interface();
    I.sTexteResultat.clear();
    if (!Retour)
        return;
    if (Retour->nGenre == stValeurHote::TEXTE)
    {
        I.sTexteResultat = Retour->sTexte;
        Ecrit<const char16_t*>(p, RESULTAT_TEXTE, I.sTexteResultat.c_str());
        return;
    }
    const int64_t n = Retour->nGenre == stValeurHote::REEL ? static_cast<int64_t>(Retour->dReel)
                                                           : Retour->nEntier;
    Ecrit<int32_t>(p, RESULTAT_ENTIER, static_cast<int32_t>(n));
    Ecrit<int64_t>(p, RESULTAT_ENTIER8, n);
}

// Needs the 8-byte tag and a 32-bit little-endian length that fits in the bytes that follow; with
// 20 bytes, a length of 8 passes and 9 fails. The size check comes first, so nTaille - 12 cannot
// wrap.
bool bBibliothequeReconnue(const uint8_t* p, uint32_t nTaille)
{
    if (p == nullptr || nTaille < 12 || std::memcmp(p, "QZSCRIPT", 8) != 0)
        return false;
    const uint32_t nTexte = p[8] | p[9] << 8 | p[10] << 16 | static_cast<uint32_t>(p[11]) << 24;
    return nTexte <= nTaille - 12;
}
} // namespace

// A name that is already known has its function replaced, so each name is listed at most once.
void DeclareProcedureQZL(const std::u16string& sNom, PFN_PROCEDURE pfn)
{
    for (stProcedureQZL& P : Interface().tabProcedures)
    {
        if (bMemeNom(P.sNom, sNom))
        {
            P.pfn = std::move(pfn);
            return;
        }
    }
    Interface().tabProcedures.push_back({sNom, std::move(pfn)});
}

// An empty function when the name is unknown.
PFN_PROCEDURE ProcedureQZL(const std::u16string& sNom)
{
    PFN_PROCEDURE pfn;
    for (const stProcedureQZL& P : Interface().tabProcedures)
    {
        if (bMemeNom(P.sNom, sNom))
            pfn = P.pfn;
    }
    return pfn;
}

void FixeReponseInitQKE(int32_t nReponse)
{
    Interface().nReponseInit = nReponse;
}

const stEtatQKE& EtatQKE()
{
    return Interface().Etat;
}

// Resets everything: procedures, stack, texts, the answer to init and the counters.
void ReinitialiseQKE()
{
    Interface() = stInterfaceQKE{};
}

} // namespace hote

using namespace hote;

// Both record pointers must be set and the header must read 14 then TAILLE_INIT; otherwise the
// call is refused without touching the error record. On success it answers the configured
// response, 0 by default.
int32_t nQKEInitEx(void* pContexte, const void* pInit)
{
    stInterfaceQKE& I = Interface();
    uint32_t tabEntete[2] = {};
    if (pInit != nullptr)
        std::memcpy(tabEntete, pInit, sizeof(tabEntete));
    if (pRecord(pContexte, CONTEXTE_RESULTAT) == nullptr ||
        pRecord(pContexte, CONTEXTE_ERREUR) == nullptr || tabEntete[0] != 14 ||
        tabEntete[1] != TAILLE_INIT)
    {
        Journal("nQKEInitEx refused");
        return APPEL_MAL_FORME;
    }
    // 262 units are copied from offset 12, and the last one is forced to zero so an unterminated
    // directory still ends.
    char16_t szRepertoire[262];
    std::memcpy(szRepertoire, static_cast<const uint8_t*>(pInit) + INIT_REPERTOIRE,
                sizeof(szRepertoire));
    szRepertoire[261] = 0;
    Journal("nQKEInitEx \"" + PlatformVersUtf8(szRepertoire) + "\"");
    ++I.Etat.nInits;
    return I.nReponseInit;
}

// A missing resource, failed load or failed lock leaves p null, which gives the no-library error.
// Success marks the library open for nQKEAppelle.
int32_t nQKEOuvreQZLRes(void* pContexte, stModulePlateforme* hModule, int32_t nRessource)
{
    stInterfaceQKE& I = Interface();
    Journal("nQKEOuvreQZLRes " + std::to_string(nRessource));
    const HRSRC hRessource = FindResourceW(hModule, MAKEINTRESOURCEW(nRessource), u"RT_QZL");
    const HGLOBAL hDonnees = hRessource != nullptr ? LoadResource(hModule, hRessource) : nullptr;
    const auto* p =
        static_cast<const uint8_t*>(hDonnees != nullptr ? LockResource(hDonnees) : nullptr);
    if (!bBibliothequeReconnue(p, hRessource != nullptr ? SizeofResource(hModule, hRessource) : 0))
        return nErreur(pContexte, SANS_BIBLIOTHEQUE,
                       u"no library in resource " + PlatformDepuisUtf8(std::to_string(nRessource)));
    I.Etat.bOuverte = true;
    ++I.Etat.nOuvertures;
    return 0;
}

// Only non-null values of types 2 and 5 are pushed, an integer being read as 4 bytes; anything
// else is an error and nothing is pushed.
int32_t nQKEEmpile(void* pContexte, const void* pValeur, int32_t nType)
{
    stInterfaceQKE& I = Interface();
    stValeurHote Valeur;
    if (nType == VALEUR_TEXTE && pValeur != nullptr)
    {
        Valeur.nGenre = stValeurHote::TEXTE;
        Valeur.sTexte = static_cast<const char16_t*>(pValeur);
        Journal("nQKEEmpile 5 " + PlatformVersUtf8(Valeur.sTexte));
    }
    else if (nType == VALEUR_ENTIER && pValeur != nullptr)
    {
        int32_t n;
        std::memcpy(&n, pValeur, sizeof(n));
        Valeur.nEntier = n;
        Journal("nQKEEmpile 2 " + std::to_string(n));
    }
    else
        return nErreur(pContexte, APPEL_MAL_FORME,
                       u"value of type " + PlatformDepuisUtf8(std::to_string(nType)));
    I.tabPile.push_back(std::move(Valeur));
    return 0;
}

// The count includes the name and the 10 that lead the values. With a stack of ["Somme", 10, 3, 4]
// and a count of 4, procedure Somme gets [3, 4].
int32_t nQKEAppelle(void* pContexte, int32_t, int32_t, int32_t, int32_t nNombre)
{
    stInterfaceQKE& I = Interface();
    Journal("nQKEAppelle " + std::to_string(nNombre));
    // The error record is cleared first, so a call that succeeds leaves code 0.
    nErreur(pContexte, 0, u"");
    if (!I.Etat.bOuverte)
    {
        I.tabPile.clear();
        return nErreur(pContexte, SANS_BIBLIOTHEQUE, u"no library opened");
    }
    // With no library open or fewer values than the count, the whole stack is dropped.
    if (nNombre < 2 || static_cast<size_t>(nNombre) > I.tabPile.size())
    {
        I.tabPile.clear();
        return nErreur(pContexte, APPEL_MAL_FORME, u"fewer values than the count");
    }
    std::vector<stValeurHote> tabValeurs(I.tabPile.end() - nNombre, I.tabPile.end());
    I.tabPile.resize(I.tabPile.size() - static_cast<size_t>(nNombre));
    // The first value must be a text, and the second's integer must be 10.
    if (tabValeurs[0].nGenre != stValeurHote::TEXTE || tabValeurs[1].nEntier != 10)
        return nErreur(pContexte, APPEL_MAL_FORME, u"a call starts with a name and 10");
    const std::u16string sNom = tabValeurs[0].sTexte;
    const PFN_PROCEDURE pfn = ProcedureQZL(sNom);
    if (!pfn)
        return nErreur(pContexte, PROCEDURE_INCONNUE, u"unknown procedure " + sNom);
    tabValeurs.erase(tabValeurs.begin(), tabValeurs.begin() + 2);
    std::optional<stValeurHote> Retour;
    std::u16string sErreur;
    if (!pfn(tabValeurs, Retour, sErreur))
        return nErreur(pContexte, ECHEC_PROCEDURE, sNom + u": " + sErreur);
    PoseResultat(pContexte, Retour);
    return 0;
}

// Drops the stack and clears the error; the library stays open.
void QKEReprise(void* pContexte)
{
    stInterfaceQKE& I = Interface();
    Journal("QKEReprise");
    ++I.Etat.nReprises;
    I.tabPile.clear();
    nErreur(pContexte, 0, u"");
}

// Closes the library, so nQKEAppelle fails with SANS_BIBLIOTHEQUE until nQKEOuvreQZLRes succeeds
// again.
void QKETerm(void* pContexte)
{
    stInterfaceQKE& I = Interface();
    Journal("QKETerm");
    ++I.Etat.nTermes;
    I.Etat.bOuverte = false;
    I.tabPile.clear();
    nErreur(pContexte, 0, u"");
}

// Bound by a client, never called by the replication component: each answers a failure.
#define QKE_NON_OFFERT(nom)                                                                        \
    int32_t nom(void* pContexte)                                                                   \
    {                                                                                              \
        return nErreur(pContexte, APPEL_MAL_FORME, u"" #nom " is not offered");                    \
    }
// HOTE_QKE_NON_OFFERTS applies QKE_NON_OFFERT to each name it lists, giving each one a body that
// writes APPEL_MAL_FORME with its own name in the message.
HOTE_QKE_NON_OFFERTS(QKE_NON_OFFERT)
