// Message texts by id: the host's callback where the module keeps one, else the component's own
// block in the module language, else the library's messages.
#include "runtime/frame/MessagesModule.h"

#include "runtime/base/Memoire.h"
#include "runtime/frame/ModuleComposante.h"
#include "runtime/frame/ProfilComposante.h"
#include "runtime/strings/CXChaineW.h"

#include <platform/CodePage.h>
#include <platform/Memory.h>
#include <platform/MessageFormat.h>
#include <platform/Text.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
constexpr DWORD DRAPEAUX_FORMATAGE =
    FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY;
// Characters of the first buffer handed to the host's callback.
constexpr int32_t TAILLE_PREMIERE_DEMANDE = 256;

// A text found by id: UTF-16, or 8-bit code page 1252 from a plain block.
struct stTexteTrouve
{
    const char16_t* pszTexte = nullptr;
    const char* pszAnsi = nullptr;
};

// English when asked and present, else French; a row with no text at all is no text.
const char16_t* pszTexteLangue(const stMessageModule& Message)
{
    const char16_t* pszPrefere = Message.pszFrancais;
    const char16_t* pszAutre = Message.pszAnglais;
    if (nIndexLangueModule() != 0)
        std::swap(pszPrefere, pszAutre);
    return pszPrefere != nullptr ? pszPrefere : pszAutre;
}

stTexteTrouve ChercheTexte(uint32_t nId)
{
    stTexteTrouve Texte;
    // Ids are 16-bit everywhere a block keeps them.
    if (nId > UINT16_MAX)
        return Texte;
    const stProfilComposante& Profil = gstProfilComposante;
    if (Profil.pfnTexteAnsi != nullptr)
    {
        Texte.pszAnsi = Profil.pfnTexteAnsi(static_cast<uint16_t>(nId));
        if (Texte.pszAnsi != nullptr)
            return Texte;
    }
    if (Profil.pMessagesAnsi != nullptr)
    {
        for (int32_t i = 0; i < Profil.nNbMessagesAnsi; ++i)
        {
            if (Profil.pMessagesAnsi[i].nId == nId && Profil.pMessagesAnsi[i].pszTexte != nullptr)
            {
                Texte.pszAnsi = Profil.pMessagesAnsi[i].pszTexte;
                return Texte;
            }
        }
    }
    if (Profil.pMessages != nullptr)
    {
        for (int32_t i = 0; i < Profil.nNbMessages; ++i)
        {
            if (Profil.pMessages[i].nId == nId)
            {
                Texte.pszTexte = pszTexteLangue(Profil.pMessages[i]);
                if (Texte.pszTexte != nullptr)
                    return Texte;
            }
        }
    }
    if (const stMessageModule* pMessage = pGetMessageBibliotheque(nId); pMessage != nullptr)
        Texte.pszTexte = pszTexteLangue(*pMessage);
    return Texte;
}

// The host's text: a first buffer of 256 characters, a second one as long as the host said when
// that did not suffice.
bool bDemandeHote(uint32_t nId, CXChaineW& sTexte)
{
    const PFN_MESSAGE_HOTE pfnMessageHote = gstModule.pfnMessageHote;
    CXChaineW sReponse;
    // One unit more than announced, so that a full answer can still be terminated here.
    char16_t* pszBuffer = sReponse.Alloue(TAILLE_PREMIERE_DEMANDE);
    if (pszBuffer == nullptr)
        return false;
    // A host that writes less than it announces leaves zeros, never stale memory.
    std::fill_n(pszBuffer, TAILLE_PREMIERE_DEMANDE + 1, u'\0');
    int32_t nLongueur =
        pfnMessageHote(static_cast<int32_t>(nId), pszBuffer, TAILLE_PREMIERE_DEMANDE);
    if (nLongueur <= 0)
        return false;
    if (nLongueur > TAILLE_PREMIERE_DEMANDE)
    {
        if (nLongueur == INT32_MAX)
            return false;
        pszBuffer = sReponse.Alloue(static_cast<size_t>(nLongueur));
        if (pszBuffer == nullptr)
            return false;
        std::fill_n(pszBuffer, static_cast<size_t>(nLongueur) + 1, u'\0');
        const int32_t nSeconde =
            pfnMessageHote(static_cast<int32_t>(nId), pszBuffer, nLongueur + 1);
        if (nSeconde <= 0)
            return false;
        // A second answer longer than the buffer it was given is cut to that buffer: nothing
        // past it is read.
        if (nSeconde < nLongueur)
            nLongueur = nSeconde;
    }
    // Up to the host's terminator when it wrote one early, then back to the exact size.
    const size_t nCaracteres = wcsnlen(pszBuffer, static_cast<size_t>(nLongueur));
    if (sReponse.Alloue(nCaracteres) == nullptr)
        return false;
    sTexte.Adopte(sReponse.pszAbandonne());
    return true;
}
} // namespace

int32_t nChargeTexteMessage(uint32_t nId, char16_t* pszBuffer, int32_t nCapacite)
{
    // A buffer without room for the terminator gets nothing at all.
    if (pszBuffer == nullptr || nCapacite <= 0)
        return 0;
    if (gstModule.pfnMessageHote != nullptr)
    {
        const int32_t nLongueur =
            gstModule.pfnMessageHote(static_cast<int32_t>(nId), pszBuffer, nCapacite);
        if (nLongueur > 0)
            return nLongueur;
    }
    const stTexteTrouve Texte = ChercheTexte(nId);
    if (Texte.pszAnsi != nullptr)
    {
        const int nEcrits =
            MultiByteToWideChar(CP_1252, 0, Texte.pszAnsi, -1, pszBuffer, nCapacite);
        if (nEcrits <= 0)
        {
            pszBuffer[0] = 0;
            return 0;
        }
        return nEcrits;
    }
    if (Texte.pszTexte == nullptr)
    {
        pszBuffer[0] = 0;
        return 0;
    }
    return static_cast<int32_t>(nCopieTexteBornee(Texte.pszTexte, pszBuffer, nCapacite));
}

bool bChargeTexteMessage(uint32_t nId, CXChaineW& sTexte)
{
    if (gstModule.pfnMessageHote != nullptr && bDemandeHote(nId, sTexte))
        return true;
    const stTexteTrouve Texte = ChercheTexte(nId);
    CXChaineW sTrouve;
    if (Texte.pszAnsi != nullptr)
        sTrouve.AffecteMultiOctet(Texte.pszAnsi, CP_1252);
    else if (Texte.pszTexte != nullptr)
        sTrouve.Affecte(Texte.pszTexte);
    else
        return false;
    // A text that could not be copied is no text.
    const bool bVide = Texte.pszAnsi != nullptr ? Texte.pszAnsi[0] == 0 : Texte.pszTexte[0] == 0;
    if (sTrouve.pszGetBuffer() == nullptr && !bVide)
        return false;
    sTexte.Adopte(sTrouve.pszAbandonne());
    return true;
}

namespace
{
// The formatter's text in a LocalAlloc block: its length, 0 (and no block) on failure.
int32_t nFormateLocal(const char16_t* pszFormat, char16_t** ppszFormate,
                      const CXListeArguments& Arguments)
{
    *ppszFormate = nullptr;
    if (pszFormat == nullptr)
        return 0;
    char16_t* pszFormate = nullptr;
    const DWORD nLongueur =
        FormatMessageW(DRAPEAUX_FORMATAGE, pszFormat, 0, 0, reinterpret_cast<LPWSTR>(&pszFormate),
                       0, Arguments.pGetMots(), Arguments.nGetNombre());
    if (nLongueur == 0 || nLongueur > INT32_MAX || pszFormate == nullptr)
    {
        if (pszFormate != nullptr)
            LocalFree(pszFormate);
        return 0;
    }
    *ppszFormate = pszFormate;
    return static_cast<int32_t>(nLongueur);
}
} // namespace

int32_t nFormateTexte(const char16_t* pszFormat, CXChaineW& sTexte,
                      const CXListeArguments& Arguments)
{
    char16_t* pszFormate = nullptr;
    const int32_t nLongueur = nFormateLocal(pszFormat, &pszFormate, Arguments);
    if (nLongueur == 0)
        return 0;
    CXChaineW sFormate;
    sFormate.AffecteN_(pszFormate, static_cast<size_t>(nLongueur));
    LocalFree(pszFormate);
    if (sFormate.pszGetBuffer() == nullptr)
        return 0;
    sTexte.Adopte(sFormate.pszAbandonne());
    return nLongueur;
}

bool bFormateMessage(uint32_t nId, CXChaineW& sTexte, const CXListeArguments& Arguments)
{
    CXChaineW sModele;
    if (!bChargeTexteMessage(nId, sModele))
        return false;
    // An empty message is still a message: the caller tells "empty" from "unknown" this way,
    // where the formatter would only answer a length of 0.
    if (sModele.bEstVide())
    {
        sTexte.Vide();
        return true;
    }
    return nFormateTexte(sModele, sTexte, Arguments) > 0;
}

int32_t nFormateMessageLocal(uint32_t nId, char16_t** ppszTexte, const CXListeArguments& Arguments)
{
    if (ppszTexte == nullptr)
        return 0;
    *ppszTexte = nullptr;
    CXChaineW sModele;
    if (!bChargeTexteMessage(nId, sModele) || sModele.bEstVide())
        return 0;
    return nFormateLocal(sModele.pszGet(), ppszTexte, Arguments);
}
