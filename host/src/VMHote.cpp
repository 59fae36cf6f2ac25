// The host's state and its IXVM object: arguments of the call in progress and results.
#include "host/VMHote.h"

#include "host/AutomationHote.h"

#include "host/BaseHote.h"
#include "host/ConversionHote.h"
#include "host/ObjetsHote.h"
#include "host/ProceduresHote.h"
#include "host/Slots.h"
#include "host/TexteEntier.h"
#include "host/ValeurHote.h"

#include <platform/Module.h>

#include <cstring>
#include <limits>

namespace hote
{

namespace
{
// Reads a T from memory that may be unaligned by copying its bytes.
template <typename T> T Lit(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// IXVM slots.
uintptr_t nInfoVM(stObjetHote*, int32_t nCode, int32_t k)
{
    // Only code 13 is answered; any other code is logged and gets 0. For code 13, k is taken as
    // unsigned 32-bit, so k=5 gives 1305.
    if (nCode != 13)
    {
        CVMHote::Instance().Journalise("IXVM slot 13: unknown code " + std::to_string(nCode));
        return 0;
    }
    return 1300 + static_cast<uintptr_t>(static_cast<uint32_t>(k));
}

void* GetFenetre(stObjetHote*)
{
    CVMHote& VM = CVMHote::Instance();
    // Counts each request; the answer is whatever window the configuration holds.
    ++VM.Compteurs().nFenetresDemandees;
    return VM.Config().hFenetre;
}

void* pGetParametre(stObjetHote*, int32_t n, int32_t nNbParametres)
{
    CVMHote& VM = CVMHote::Instance();
    // Records the last index and count asked for, then answers with the configured value cast to a
    // pointer, not with the argument itself.
    ++VM.Compteurs().nParametresDemandes;
    VM.Compteurs().nDernierParametre = n;
    VM.Compteurs().nDernierNbParametres = nNbParametres;
    return reinterpret_cast<void*>(VM.Config().nReponseParametre);
}

// Argument n into the component's record, set through the record's slots.
int32_t bLitParametre(stObjetHote*, int32_t n, int32_t nNbParametres, void* pValeur, void* pErreur)
{
    CVMHote& VM = CVMHote::Instance();
    std::u16string sErreur;
    // pArgument ignores nNbParametres; only n is checked against the current call's arguments.
    const stValeurHote* pArgument = VM.pArgument(n, nNbParametres, sErreur);
    // This status goes into the message when bPoseValeur is never reached, that is, when there is
    // no argument or no record.
    int32_t nStatut = STATUT_INDISPONIBLE;
    if (pArgument != nullptr && pValeur != nullptr &&
        bPoseValeur(pValeur, PivotDe(*pArgument), nTypeNaturel(*pArgument), nStatut))
        return 1;
    // An error already set by pArgument is kept; otherwise the message reports the conversion
    // status.
    if (sErreur.empty())
        sErreur = u"argument " + sTexteEntier(n) + u" cannot be made a value (" +
                  sTexteEntier(nStatut) + u")";
    // Level 3 is written into the error record along with the text.
    RenseigneErreur(pErreur, 3, sErreur);
    return 0;
}

void* pGetParametreType(stObjetHote*, int32_t n, int32_t nNbParametres, int32_t nType,
                        void* pErreur)
{
    CVMHote& VM = CVMHote::Instance();
    std::u16string sErreur;
    // The converted value lives in a storage of the current call and stays valid until FinAppel or
    // VideStockage empties it.
    void* p = VM.pConvertitArgument(n, nNbParametres, static_cast<uint32_t>(nType), sErreur);
    if (p == nullptr)
        RenseigneErreur(pErreur, 3, sErreur);
    return p;
}

void* pGetContexteTQ(stObjetHote*)
{
    return CBaseHote::Instance().pContexte();
}

void* pGetContexteTQErreur(stObjetHote*, void* pErreur)
{
    void* p = CBaseHote::Instance().pContexte();
    // Only this variant reports a missing database; pGetContexteTQ returns null silently.
    if (p == nullptr)
        RenseigneErreur(pErreur, 3, u"No database is open.");
    return p;
}

void SetRetour(stObjetHote*, int32_t nNbParametres, const void* pResultat, int32_t nType)
{
    CVMHote& VM = CVMHote::Instance();
    stResultatHote& Resultat = VM.Resultat();
    // The result is reset first, so a null or unreadable payload still leaves bRecu set, with type
    // and count but no value.
    Resultat = stResultatHote{};
    Resultat.bRecu = true;
    Resultat.nType = nType;
    Resultat.nNbParametres = nNbParametres;
    if (pResultat == nullptr)
    {
        VM.Journalise("IXVM slot 149: null result of type " + std::to_string(nType));
        return;
    }
    std::string sErreur;
    // A failed read is only logged; the component sees no error.
    if (!bLitCharge(pResultat, nType, Resultat, sErreur))
        VM.Journalise("IXVM slot 149: " + sErreur);
}
} // namespace

CVMHote& CVMHote::Instance()
{
    // Components are unloaded before the host, so the state may go with the module.
    static CVMHote VM;
    return VM;
}

// Each saved call is popped through FinAppel, which empties that call's storages and restores the
// outer base; the last FinAppel, on an empty stack, empties the storages from the outermost base
// up.
void CVMHote::Reinitialise()
{
    m_Config = stConfigurationHote{};
    m_Compteurs = stCompteursHote{};
    m_LibShop = stDemandeLibShop{};
    m_Resultat = stResultatHote{};
    m_tabJournal.clear();
    VideProcedures();
    while (!m_tabAppelsEnCours.empty())
        FinAppel();
    FinAppel();
}

HMODULE CVMHote::hGetModule()
{
    // Falls back to the running executable's module when none was set.
    return m_hModule != nullptr ? m_hModule : GetModuleHandleW(nullptr);
}

void CVMHote::Journalise(std::string sEvenement)
{
    m_tabJournal.push_back(std::move(sEvenement));
}

void CVMHote::DebutAppel(const std::vector<stValeurHote>& tabArguments)
{
    // A procedure run during a call may call a component again: the outer call's arguments,
    // storage and result wait until the inner call ends.
    m_tabAppelsEnCours.push_back({m_pArguments, m_nBaseStockages, m_Resultat});
    // The inner call's storages start above the outer call's. Example: the outer call holds 3
    // storages, the inner one starts at base 3, and its FinAppel brings m_nStockages back to 3.
    m_nBaseStockages = m_nStockages;
    // Only the address is kept, so tabArguments must outlive the call until FinAppel.
    m_pArguments = &tabArguments;
    m_Resultat = stResultatHote{};
}

void CVMHote::FinAppel()
{
    // Arguments are cleared and the storages emptied down to the current base before the outer
    // call is restored.
    m_pArguments = nullptr;
    VideStockage();
    if (m_tabAppelsEnCours.empty())
        return;
    stAppelEnCours& Appel = m_tabAppelsEnCours.back();
    m_pArguments = Appel.pArguments;
    m_nBaseStockages = Appel.nBaseStockages;
    m_Resultat = Appel.Resultat;
    m_tabAppelsEnCours.pop_back();
}

void CVMHote::VideStockage()
{
    // Value records handed out are the host's: their payloads go through their own slot 0.
    for (size_t i = m_nBaseStockages; i < m_nStockages; ++i)
    {
        stStockage& Stockage = *m_tabStockages[i];
        // Only storages prepared for TYPE_VALEUR hold a record whose payload needs releasing.
        if (Stockage.bValeur)
            LibereValeur(Stockage.tabValeur);
        // Back to a fresh storage, the text keeping its room.
        Stockage.n4 = 0;
        Stockage.n8 = 0;
        Stockage.nMot = 0;
        Stockage.sTexte.clear();
        Stockage.pszTexte = nullptr;
        std::memset(Stockage.tabZone, 0, sizeof(Stockage.tabZone));
        std::memset(Stockage.tabValeur, 0, sizeof(Stockage.tabValeur));
        Stockage.bValeur = false;
    }
    // The storage objects stay allocated for reuse; only the count falls back.
    m_nStockages = m_nBaseStockages;
}

stPivot PivotDe(const stValeurHote& Valeur)
{
    stPivot v;
    switch (Valeur.nGenre)
    {
    case stValeurHote::TEXTE:
        v.nGenre = stPivot::TEXTE;
        v.sTexte = Valeur.sTexte;
        break;
    case stValeurHote::REEL:
        v.nGenre = stPivot::REEL;
        v.d = Valeur.dReel;
        break;
    default:
        // Every other kind, boolean included, becomes an integer scaled by a million in 128 bits:
        // 7 becomes 7000000, and int64 extremes do not overflow.
        v.nMillioniemes = static_cast<i128>(Valeur.nEntier) * 1'000'000;
        break;
    }
    return v;
}

int32_t nTypeNaturel(const stValeurHote& Valeur)
{
    switch (Valeur.nGenre)
    {
    case stValeurHote::TEXTE:
        // A text keeps its recorded type when it has one.
        return Valeur.nTypeValeur != 0 ? Valeur.nTypeValeur : int32_t{TYPE_TEXTE};
    case stValeurHote::REEL:
        return TYPE_REEL8;
    case stValeurHote::BOOLEEN:
        return TYPE_BOOLEEN;
    default:
        // 2147483647 reports ENTIER4 and 2147483648 reports ENTIER8.
        return Valeur.nEntier >= std::numeric_limits<int32_t>::min() &&
                       Valeur.nEntier <= std::numeric_limits<int32_t>::max()
                   ? TYPE_ENTIER4
                   : TYPE_ENTIER8;
    }
}

void* CVMHote::pConvertit(const stValeurHote& Valeur, uint32_t nType, std::u16string& sErreur)
{
    // Reuses a storage freed earlier and allocates only when all are in use; unique_ptr keeps each
    // storage's address stable when the vector grows, so pointers already handed out stay valid.
    if (m_nStockages == m_tabStockages.size())
        m_tabStockages.push_back(std::make_unique<stStockage>());
    stStockage& Stockage = *m_tabStockages[m_nStockages++];
    int64_t n = Valeur.nEntier;
    // A text holding a decimal integer counts as a number: "42" converts to ENTIER4 42, but "4.2"
    // and reals do not convert to integer types.
    const bool bTexteNombre = Valeur.nGenre == stValeurHote::TEXTE && bLitEntier(Valeur.sTexte, n);
    const bool bNombre =
        (Valeur.nGenre != stValeurHote::TEXTE && Valeur.nGenre != stValeurHote::REEL) ||
        bTexteNombre;
    // Each case either returns the address of a field of the storage or breaks to the generic
    // conversion error.
    switch (nType)
    {
    case TYPE_ENTIER4:
        if (bNombre && n >= std::numeric_limits<int32_t>::min() &&
            n <= std::numeric_limits<int32_t>::max())
        {
            Stockage.n4 = static_cast<int32_t>(n);
            return &Stockage.n4;
        }
        break;
    case TYPE_ENTIER8:
        if (bNombre)
        {
            Stockage.n8 = n;
            return &Stockage.n8;
        }
        break;
    case TYPE_BOOLEEN:
        // Takes only values that are neither text nor real; any nonzero integer becomes 1.
        if (Valeur.nGenre != stValeurHote::TEXTE && Valeur.nGenre != stValeurHote::REEL)
        {
            Stockage.nMot = n != 0 ? 1 : 0;
            return &Stockage.nMot;
        }
        break;
    case TYPE_TEXTE:
        if (Valeur.nGenre != stValeurHote::BOOLEEN)
        {
            // Reals are written through the pivot form, and integers in decimal.
            Stockage.sTexte = Valeur.nGenre == stValeurHote::TEXTE  ? Valeur.sTexte
                              : Valeur.nGenre == stValeurHote::REEL ? sTextePivot(PivotDe(Valeur))
                                                                    : sTexteEntier(Valeur.nEntier);
            // The returned address is that of the pointer, so the callee reads a char16_t* through
            // it; the text lives until the storage is emptied.
            Stockage.pszTexte = Stockage.sTexte.c_str();
            return &Stockage.pszTexte;
        }
        break;
    case TYPE_DATEHEURE:
        // Only a text converts to a date-time, through the pivot writer.
        if (Valeur.nGenre == stValeurHote::TEXTE &&
            nEcritPayload(PivotDe(Valeur), TYPE_DATEHEURE, Stockage.tabZone) == STATUT_OK)
            return Stockage.tabZone;
        break;
    case TYPE_VALEUR:
    {
        int32_t nStatut;
        InitialiseValeur(Stockage.tabValeur);
        // The flag is set before bPoseValeur, so VideStockage releases the record even when
        // setting fails.
        Stockage.bValeur = true;
        if (bPoseValeur(Stockage.tabValeur, PivotDe(Valeur), nTypeNaturel(Valeur), nStatut))
            return Stockage.tabValeur;
        break;
    }
    default:
        sErreur = u"unsupported value type " + sTexteEntier(nType);
        return nullptr;
    }
    sErreur = u"the value cannot be converted to type " + sTexteEntier(nType);
    return nullptr;
}

void* CVMHote::pConvertitArgument(int32_t n, int32_t nNbParametres, uint32_t nType,
                                  std::u16string& sErreur)
{
    if (m_pArguments == nullptr)
    {
        sErreur = u"no call in progress";
        return nullptr;
    }
    // A component must pass back the count of the call's context.
    if (static_cast<size_t>(nNbParametres) != m_pArguments->size())
        Journalise("IXVM slot 144: argument count " + std::to_string(nNbParametres) +
                   " in a call of " + std::to_string(m_pArguments->size()));
    const stValeurHote* pValeur = pArgument(n, nNbParametres, sErreur);
    return pValeur != nullptr ? pConvertit(*pValeur, nType, sErreur) : nullptr;
}

const stValeurHote* CVMHote::pArgument(int32_t n, int32_t, std::u16string& sErreur)
{
    if (m_pArguments == nullptr)
    {
        sErreur = u"no call in progress";
        return nullptr;
    }
    // Arguments are numbered from 1, so n=1 yields element 0.
    if (n < 1 || static_cast<size_t>(n) > m_pArguments->size())
    {
        sErreur = u"no argument " + sTexteEntier(n);
        return nullptr;
    }
    return &(*m_pArguments)[static_cast<size_t>(n) - 1];
}

bool bLitCharge(const void* pCharge, int32_t nType, stResultatHote& Valeur, std::string& sErreur)
{
    switch (nType)
    {
    case TYPE_BOOLEEN:
        // Booleans are read as a 32-bit word and kept as read.
        Valeur.nEntier = Lit<uint32_t>(pCharge);
        return true;
    case TYPE_ENTIER4:
        Valeur.nEntier = Lit<int32_t>(pCharge);
        return true;
    case TYPE_ENTIER8:
        Valeur.nEntier = Lit<int64_t>(pCharge);
        return true;
    case TYPE_TEXTE:
    {
        // The payload holds a pointer to a null-terminated text; null reads as empty.
        const auto* psz = Lit<const char16_t*>(pCharge);
        Valeur.sTexte = psz != nullptr ? psz : u"";
        return true;
    }
    case TYPE_CHAINEVM:
        if (bLitChaineVM(pCharge, Valeur.sTexte))
            return true;
        sErreur = "malformed string block";
        return false;
    case TYPE_DATEHEURE:
        Valeur.DateHeure = Lit<stDateHeure>(pCharge);
        return true;
    case TYPE_VALEUR:
    {
        // Read through the record's own slots, whoever made it.
        stPivot v;
        // bLitValeur also stores the record's type word into Valeur.nTypeValeur, which the error
        // message reports.
        if (!bLitValeur(pCharge, Valeur.nTypeValeur, v))
        {
            sErreur =
                "a value of type " + std::to_string(Valeur.nTypeValeur) + " the host does not read";
            return false;
        }
        // Whatever its type, the value is kept as text in the result.
        Valeur.sTexte = sTextePivot(v);
        return true;
    }
    default:
        sErreur = "unsupported value type " + std::to_string(nType);
        return false;
    }
}

void RenseigneErreur(void* pErreur, int32_t nNiveau, const std::u16string& sMessage)
{
    if (pErreur == nullptr)
        return;
    auto* pOctets = static_cast<uint8_t*>(pErreur);
    // The level is copied at offset NIVEAU; the message goes through the record's own set-text
    // slot, which gets the field's address and the text.
    std::memcpy(pOctets + erreur::NIVEAU, &nNiveau, sizeof(nNiveau));
    auto** ppChamp = reinterpret_cast<char16_t**>(pOctets + erreur::MESSAGE);
    nAppelleSlot<char16_t*>(pErreur, SLOT_ERREUR_SET_TEXTE, ppChamp, sMessage.c_str());
}

void* pObjetVM()
{
    // Built once, on the first call, and shared by every later call.
    static const CTableSlots<NB_SLOTS_VM> Table = [] {
        CTableSlots<NB_SLOTS_VM> t;
        t.Pose(SLOT_VM_INFO, pfnSlot(&nInfoVM))
            .Pose(SLOT_VM_FENETRE, pfnSlot(&GetFenetre))
            .Pose(SLOT_VM_PARAMETRE, pfnSlot(&pGetParametre))
            .Pose(SLOT_VM_LIT_PARAMETRE, pfnSlot(&bLitParametre))
            .Pose(SLOT_VM_PARAMETRE_TYPE, pfnSlot(&pGetParametreType))
            .Pose(SLOT_VM_SET_RETOUR, pfnSlot(&SetRetour))
            .Pose(SLOT_VM_REPERTOIRE, pfnSlot(&nRepertoireVM))
            .Pose(SLOT_VM_RECEVEUR_RETOUR, pfnSlot(&SetReceveurRetour))
            .Pose(SLOT_VM_DEBUT_ARGUMENTS, pfnSlot(&DebutArguments))
            .Pose(SLOT_VM_EMPILE_VARIANT, pfnSlot(&bEmpileVariant))
            .Pose(SLOT_VM_VARIANT_RETOUR, pfnSlot(&SetVariantRetour))
            .Pose(SLOT_VM_TROUVE_PROCEDURE, pfnSlot(&bTrouveProcedure))
            .Pose(SLOT_VM_APPELLE_PROCEDURE, pfnSlot(&bAppelleProcedure))
            .Pose(SLOT_VM_CONTEXTE, pfnSlot(&pGetContexteTQ))
            .Pose(SLOT_VM_CONTEXTE_ERREUR, pfnSlot(&pGetContexteTQErreur));
        return t;
    }();
    // One static object for the process, so every component gets the same address.
    static stObjetHote Objet{Table.pGet(), "IXVM"};
    return &Objet;
}

void SignaleSlotInattendu(const stObjetHote* pObjet, int nSlot)
{
    CVMHote& VM = CVMHote::Instance();
    // Each unexpected slot is counted and logged with the interface name and the slot number.
    ++VM.Compteurs().nSlotsInattendus;
    VM.Journalise(std::string("unexpected ") + pObjet->pszInterface + " slot " +
                  std::to_string(nSlot));
}

} // namespace hote
