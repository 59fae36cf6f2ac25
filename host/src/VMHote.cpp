// The host's state and its IXVM object: arguments of the call in progress and results.
#include "host/VMHote.h"

#include "host/ObjetsHote.h"
#include "host/Slots.h"

#include <platform/Module.h>

#include <charconv>
#include <cstring>
#include <limits>

namespace hote
{

namespace
{
bool bLitEntier(const std::u16string& sTexte, int64_t& n)
{
    std::string s;
    for (char16_t c : sTexte)
    {
        if (c > 0x7f)
            return false;
        s += static_cast<char>(c);
    }
    const char* pDebut = s.data();
    if (!s.empty() && s[0] == '+')
        ++pDebut;
    const auto [pFin, nErreur] = std::from_chars(pDebut, s.data() + s.size(), n);
    return nErreur == std::errc() && pFin == s.data() + s.size() && pDebut != pFin;
}

std::u16string sVersTexte(int64_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// IXVM slots.
uintptr_t nInfoVM(stObjetHote*, int32_t nCode, int32_t k)
{
    if (nCode != 13)
    {
        CVMHote::Instance().Journalise("IXVM slot 13: unknown code " + std::to_string(nCode));
        return 0;
    }
    return 1300 + static_cast<uintptr_t>(static_cast<uint32_t>(k));
}

int32_t bLitParametre(stObjetHote*, int32_t n, int32_t, void*, void* pErreur)
{
    CVMHote::Instance().Journalise("IXVM slot 143: argument " + std::to_string(n));
    RenseigneErreur(pErreur, 3, u"This host does not hand arguments as value records.");
    return 0;
}

void* pGetParametreType(stObjetHote*, int32_t n, int32_t nNbParametres, int32_t nType,
                        void* pErreur)
{
    CVMHote& VM = CVMHote::Instance();
    std::u16string sErreur;
    void* p = VM.pConvertitArgument(n, nNbParametres, static_cast<uint32_t>(nType), sErreur);
    if (p == nullptr)
        RenseigneErreur(pErreur, 3, sErreur);
    return p;
}

void SetRetour(stObjetHote*, int32_t nNbParametres, const void* pResultat, int32_t nType)
{
    CVMHote& VM = CVMHote::Instance();
    stResultatHote& Resultat = VM.Resultat();
    Resultat = stResultatHote{};
    Resultat.bRecu = true;
    Resultat.nType = nType;
    Resultat.nNbParametres = nNbParametres;
    if (pResultat == nullptr)
    {
        VM.Journalise("IXVM slot 149: null result of type " + std::to_string(nType));
        return;
    }
    switch (nType)
    {
    case TYPE_BOOLEEN:
    {
        uint32_t nMot;
        std::memcpy(&nMot, pResultat, sizeof(nMot));
        Resultat.nEntier = nMot;
        break;
    }
    case TYPE_ENTIER4:
    {
        int32_t n;
        std::memcpy(&n, pResultat, sizeof(n));
        Resultat.nEntier = n;
        break;
    }
    case TYPE_ENTIER8:
        std::memcpy(&Resultat.nEntier, pResultat, sizeof(Resultat.nEntier));
        break;
    case TYPE_CHAINEVM:
        if (!bLitChaineVM(pResultat, Resultat.sTexte))
            VM.Journalise("IXVM slot 149: malformed string block");
        break;
    case TYPE_DATEHEURE:
        std::memcpy(&Resultat.DateHeure, pResultat, sizeof(Resultat.DateHeure));
        break;
    case TYPE_VALEUR:
        break;
    default:
        VM.Journalise("IXVM slot 149: unsupported result type " + std::to_string(nType));
        break;
    }
}
} // namespace

CVMHote& CVMHote::Instance()
{
    // Components are unloaded before the host, so the state may go with the module.
    static CVMHote VM;
    return VM;
}

void CVMHote::Reinitialise()
{
    m_Config = stConfigurationHote{};
    m_Compteurs = stCompteursHote{};
    m_LibShop = stDemandeLibShop{};
    m_Resultat = stResultatHote{};
    m_tabJournal.clear();
    FinAppel();
}

HMODULE CVMHote::hGetModule()
{
    return m_hModule != nullptr ? m_hModule : GetModuleHandleW(nullptr);
}

void CVMHote::Journalise(std::string sEvenement)
{
    m_tabJournal.push_back(std::move(sEvenement));
}

void CVMHote::DebutAppel(const std::vector<stValeurHote>& tabArguments)
{
    m_pArguments = &tabArguments;
    m_dqStockage.clear();
    m_Resultat = stResultatHote{};
}

void CVMHote::FinAppel()
{
    m_pArguments = nullptr;
    m_dqStockage.clear();
}

void* CVMHote::pConvertit(const stValeurHote& Valeur, uint32_t nType, std::u16string& sErreur)
{
    stStockage& Stockage = m_dqStockage.emplace_back();
    int64_t n = Valeur.nEntier;
    const bool bTexteNombre = Valeur.nGenre == stValeurHote::TEXTE && bLitEntier(Valeur.sTexte, n);
    const bool bNombre = Valeur.nGenre != stValeurHote::TEXTE || bTexteNombre;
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
        if (Valeur.nGenre != stValeurHote::TEXTE)
        {
            Stockage.nMot = n != 0 ? 1 : 0;
            return &Stockage.nMot;
        }
        break;
    case TYPE_TEXTE:
        if (Valeur.nGenre != stValeurHote::BOOLEEN)
        {
            Stockage.sTexte =
                Valeur.nGenre == stValeurHote::TEXTE ? Valeur.sTexte : sVersTexte(Valeur.nEntier);
            Stockage.pszTexte = Stockage.sTexte.c_str();
            return &Stockage.pszTexte;
        }
        break;
    default:
        sErreur = u"unsupported parameter type " + sVersTexte(nType);
        return nullptr;
    }
    sErreur = u"the value cannot be converted to type " + sVersTexte(nType);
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
    if (n < 1 || static_cast<size_t>(n) > m_pArguments->size())
    {
        sErreur = u"no argument " + sVersTexte(n);
        return nullptr;
    }
    return pConvertit((*m_pArguments)[static_cast<size_t>(n) - 1], nType, sErreur);
}

void RenseigneErreur(void* pErreur, int32_t nNiveau, const std::u16string& sMessage)
{
    if (pErreur == nullptr)
        return;
    auto* pOctets = static_cast<uint8_t*>(pErreur);
    std::memcpy(pOctets + erreur::NIVEAU, &nNiveau, sizeof(nNiveau));
    auto** ppChamp = reinterpret_cast<char16_t**>(pOctets + erreur::MESSAGE);
    nAppelleSlot<char16_t*>(pErreur, SLOT_ERREUR_SET_TEXTE, ppChamp, sMessage.c_str());
}

void* pObjetVM()
{
    static const CTableSlots<NB_SLOTS_VM> Table = [] {
        CTableSlots<NB_SLOTS_VM> t;
        t.Pose(SLOT_VM_INFO, pfnSlot(&nInfoVM))
            .Pose(SLOT_VM_LIT_PARAMETRE, pfnSlot(&bLitParametre))
            .Pose(SLOT_VM_PARAMETRE_TYPE, pfnSlot(&pGetParametreType))
            .Pose(SLOT_VM_SET_RETOUR, pfnSlot(&SetRetour));
        return t;
    }();
    static stObjetHote Objet{Table.pGet(), "IXVM"};
    return &Objet;
}

void SignaleSlotInattendu(const stObjetHote* pObjet, int nSlot)
{
    CVMHote& VM = CVMHote::Instance();
    ++VM.Compteurs().nSlotsInattendus;
    VM.Journalise(std::string("unexpected ") + pObjet->pszInterface + " slot " +
                  std::to_string(nSlot));
}

} // namespace hote
