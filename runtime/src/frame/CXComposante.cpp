// The component object: the base behaviour of every slot the host calls.
#include "runtime/frame/CXComposante.h"

#include "runtime/errors/CXError.h"
#include "runtime/frame/ExportsComposante.h"
#include "runtime/frame/IXHote.h"
#include "runtime/frame/IXVM.h"
#include "runtime/frame/ModuleComposante.h"
#include "runtime/frame/ProfilComposante.h"
#include "runtime/strings/CXChaineW.h"
#include "runtime/text/Collation.h"
#include "runtime/text/JeuCaracteres.h"

#include <platform/CodePage.h>
#include <platform/Locale.h>
#include <platform/Text.h>

namespace
{
// Each out pointer may be null: only the ones given get a null table or a zero count.
void EcritPairesVides(void** pp, uint16_t* pn)
{
    if (pp != nullptr)
        *pp = nullptr;
    if (pn != nullptr)
        *pn = 0;
}

// A refused append leaves the string empty, which an append of any text never does: a join cut
// short by the heap is no join.
bool bAjoute(CXChaineW& s, const char16_t* psz)
{
    s.Ajoute(psz);
    // Example: appending u"" to a string with no buffer leaves the buffer null, yet counts as
    // done.
    return s.pszGetBuffer() != nullptr || psz == nullptr || psz[0] == 0;
}

// The name of the current function stays valid after the call that asked for it.
CXChaineW gsNomFonction;
} // namespace

CXComposante::CXComposante()
{
    // The error object takes one reference here, which the destructor gives back through Libere.
    m_pErreur = new CXError;
    if (m_pErreur != nullptr)
        m_pErreur->AjouteReference();
}

CXComposante::~CXComposante()
{
    if (m_pErreur != nullptr)
        m_pErreur->Libere();
    // The host text is module-wide, so destroying any component frees the copy SetLangue kept.
    LibereMemoire(gstModule.pszTexteHote);
    gstModule.pszTexteHote = nullptr;
}

int32_t CXComposante::nGetNumeroComposante()
{
    return gstProfilComposante.nNumero;
}

int32_t CXComposante::Libere()
{
    Detruit(1);
    return 0;
}

int32_t CXComposante::nInfoNumero()
{
    return gstProfilComposante.nNumero;
}

int32_t CXComposante::nInfo2()
{
    return gstProfilComposante.nValeur;
}

int32_t CXComposante::CopieDescription(char16_t* pszBuffer, int32_t nCapacite)
{
    // The description follows the component language index; the copy is bounded by nCapacite and
    // its result is dropped, so this always answers 0.
    nCopieTexteBornee(gstProfilComposante.tabDescription[nIndexLangueComposante()], pszBuffer,
                      nCapacite);
    return 0;
}

int32_t CXComposante::CopieTexteLangue(char16_t* pszBuffer, int32_t nCapacite)
{
    nCopieTexteBornee(u"", pszBuffer, nCapacite);
    return 0;
}

// Query 4 answers a text only for language index 0 or 1, and a null pointer for any other.
const char16_t* CXComposante::pGetTexteLangue()
{
    return reinterpret_cast<const char16_t*>(nInfoComposanteModule(4, nIndexLangueComposante()));
}

void CXComposante::GetPairesVides3(void** pp1, uint16_t* pn1, void** pp2, uint16_t* pn2, void** pp3,
                                   uint16_t* pn3)
{
    EcritPairesVides(pp1, pn1);
    EcritPairesVides(pp2, pn2);
    EcritPairesVides(pp3, pn3);
}

void CXComposante::GetPairesVides2(void** pp1, uint16_t* pn1, void** pp2, uint16_t* pn2)
{
    EcritPairesVides(pp1, pn1);
    EcritPairesVides(pp2, pn2);
}

void CXComposante::GetPairesVides3Bis(void** pp1, uint16_t* pn1, void** pp2, uint16_t* pn2,
                                      void** pp3, uint16_t* pn3)
{
    GetPairesVides3(pp1, pn1, pp2, pn2, pp3, pn3);
}

// A null text only sets the component language; a text leaves the language as it was and replaces
// the kept copy only when it differs ignoring case and nonspacing marks. Every path answers 1.
int32_t CXComposante::SetLangue(int32_t nLangue, const char16_t* pszTexte)
{
    if (pszTexte == nullptr)
    {
        gstModule.nLangueComposante = nLangue;
        return 1;
    }
    if (gstModule.pszTexteHote == nullptr ||
        nCompareChaine(gstModule.pszTexteHote, pszTexte, NORM_IGNORECASE | NORM_IGNORENONSPACE) !=
            0)
    {
        // A copy that cannot be made keeps the text the module had.
        char16_t* pszCopie = pszCopieTas(pszTexte);
        if (pszCopie != nullptr)
        {
            LibereMemoire(gstModule.pszTexteHote);
            gstModule.pszTexteHote = pszCopie;
        }
    }
    return 1;
}

// Answers 0 without a host or when the host refuses the object, else whatever bApresLibShop
// decides.
int32_t CXComposante::bDemandeLibShop()
{
    if (m_pHote == nullptr)
        return 0;
    if (m_pHote->nDemandeObjet(m_pHote, gstProfilComposante.nNumero, gstProfilComposante.nLibShop,
                               1, u"LibShop", m_pErreur) == 0)
        return 0;
    return bApresLibShop();
}

int32_t CXComposante::SetJeuCaracteres(int32_t nJeu, const stTablesCaracteres* pTables)
{
    FixeJeuCaracteresHote(nJeu, pTables);
    return 1;
}

uintptr_t CXComposante::nInfoComposante(int32_t nRequete, int32_t nIndex)
{
    return nInfoComposanteModule(nRequete, nIndex);
}

stContexteAppel* CXComposante::pSetContexteAppel(stContexteAppel* pContexte)
{
    // The previous context is handed back so that callers can put it back after a nested call.
    stContexteAppel* pPrecedent = m_pContexte;
    m_pContexte = pContexte;
    return pPrecedent;
}

void* CXComposante::pLitPropriete(stContexteAppel* pContexte)
{
    if (pContexte == nullptr)
        return nullptr;
    // The call's context is in place only while the property's address is looked up, then the one
    // before is restored.
    stContexteAppel* pPrecedent = pSetContexteAppel(pContexte);
    void* pAdresse = pAdressePropriete(pContexte->nIndexMembre);
    m_pContexte = pPrecedent;
    return pAdresse;
}

int32_t CXComposante::bEcritPropriete(stContexteAppel* pContexte)
{
    if (pContexte == nullptr)
        return 0;
    stContexteAppel* pPrecedent = pSetContexteAppel(pContexte);
    EcritPropriete(pContexte->nIndexMembre, pContexte->nMotSupp);
    m_pContexte = pPrecedent;
    // Success is judged from the error level left after the write.
    return m_pErreur->nGetNiveau() == NIVEAU_AUCUNE_ERREUR ? 1 : 0;
}

void CXComposante::SetErreurV(uint32_t nIdErreur, const CXListeArguments& Arguments)
{
    m_pErreur->SetErreurV(nIdErreur, Arguments);
}

void CXComposante::TransfereErreur(CXError* pAutre)
{
    // A null source clears this component's error instead.
    if (pAutre == nullptr)
        m_pErreur->Efface();
    else
        m_pErreur->Transfere(*pAutre);
}

void CXComposante::CopieErreur(const CXError* pAutre)
{
    if (pAutre == nullptr)
        m_pErreur->Efface();
    else
        m_pErreur->Copie(*pAutre);
}

void CXComposante::EffaceErreur()
{
    m_pErreur->Efface();
}

const char16_t** CXComposante::ppGetParametreTexte(int32_t n)
{
    // No context or no VM answers null; otherwise the VM fetches parameter n as text, checked
    // against the context's parameter count, reporting into this component's error.
    if (m_pContexte == nullptr || m_pContexte->pVM == nullptr)
        return nullptr;
    return static_cast<const char16_t**>(
        m_pContexte->pVM->pGetParametreType(n, m_pContexte->nNbParametres, TYPE_TEXTE, m_pErreur));
}

bool CXComposante::bJoinParametres(int32_t nPremier, const char16_t* pszSeparateur,
                                   CXChaineW& sResultat)
{
    // Parameters run from nPremier to the count inclusive, a separator going before every piece,
    // the first included. Example: nPremier 1, texts "a", "b", "c" and separator "," append
    // ",a,b,c". Without a context nothing is appended and the answer is true; a failure stops the
    // join with the pieces so far kept.
    const int32_t nDernier = m_pContexte != nullptr ? m_pContexte->nNbParametres : 0;
    for (int32_t n = nPremier; n <= nDernier; ++n)
    {
        const char16_t** ppszTexte = ppGetParametreTexte(n);
        if (ppszTexte == nullptr)
            return false;
        if (!bAjoute(sResultat, pszSeparateur) || !bAjoute(sResultat, *ppszTexte))
            return false;
    }
    return true;
}

const char16_t* CXComposante::pszNomFonctionCourante()
{
    // No context, or a member index outside the function table, gives an empty name.
    if (m_pContexte == nullptr)
        return u"";
    const int32_t nIndex = m_pContexte->nIndexMembre;
    if (nIndex < 0 || nIndex >= gstProfilComposante.nNbFonctions)
        return u"";
    const stDefFonction& Fonction = gstProfilComposante.pFonctions[nIndex];
    const char* pszNom =
        nIndexLangueModule() == 0 ? Fonction.pszNomFrancais : Fonction.pszNomAnglais;
    // Module language 0 takes the French name, any other the English one; the result lives in the
    // file-wide string until the next call.
    gsNomFonction.AffecteMultiOctet(pszNom, CP_1252);
    return gsNomFonction.pszGet();
}

uintptr_t CXComposante::nInfoVM(int32_t k, IXVM* pVM)
{
    // The current call's VM wins over the one passed; with neither, the answer is 0.
    if (m_pContexte != nullptr && m_pContexte->pVM != nullptr)
        pVM = m_pContexte->pVM;
    return pVM != nullptr ? pVM->nInfoVM(13, k) : 0;
}

CXComposante* pCreeComposante()
{
    // Null when the profile gives no creation function.
    return gstProfilComposante.pfnCreeComposante != nullptr
               ? gstProfilComposante.pfnCreeComposante()
               : nullptr;
}
