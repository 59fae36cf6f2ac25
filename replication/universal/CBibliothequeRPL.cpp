/*
 * Wraps the procedures of the embedded replication library for one instance. Each call goes
 * through bAppelleProcedureQKE with the handle that bNew stored in m_nHandle, so bNew must succeed
 * before any other call. Texts go in as arrays of char16_t pointers, and answers are read
 * afterwards through the nResultat and pszResultat accessors. Two kinds of failure reach the
 * CXError. One is the call itself failing, with code and message taken from stAppelQKE. The other
 * is the library answering its failure value, after which ChargeErreur asks the instance for its
 * own code and message.
 */
#include "CBibliothequeRPL.h"

#include "ClientQKE.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/ModuleComposante.h>
#include <runtime/text/TexteSimple.h>

#include <platform/Printf.h>

#include <iterator>

namespace
{
// A null pErreur means the caller wants no error. Efface runs first so nothing from an earlier
// error survives next to the new code and message.
void PoseErreur(CXError* pErreur, int32_t nCode, const char16_t* pszMessage)
{
    if (pErreur == nullptr)
        return;
    pErreur->Efface();
    pErreur->SetIdErreur(static_cast<uint32_t>(nCode));
    pErreur->AjouteTexteMessageNonVide(pszMessage);
    pErreur->SetNiveau(NIVEAU_ERREUR_GRAVE);
}
} // namespace

bool CBibliothequeRPL::bAppelle(const char16_t* pszNom, const char16_t* const* ppTextes,
                                int32_t nTextes, CXError* pErreur)
{
    stAppelQKE Appel;
    // Every procedure except nNew goes through here with the stored handle and false as the second
    // argument.
    if (bAppelleProcedureQKE(pszNom, false, m_nHandle, ppTextes, nTextes, Appel))
        return true;
    PoseErreur(pErreur, Appel.nCode, Appel.sMessage.pszGet());
    return false;
}

bool CBibliothequeRPL::bAppelleBooleen(const char16_t* pszNom, const char16_t* const* ppTextes,
                                       int32_t nTextes, CXError* pErreur)
{
    if (!bAppelle(pszNom, ppTextes, nTextes, pErreur))
        return false;
    // Any nonzero integer answer counts as success.
    if (nResultatEntierQKE() != 0)
        return true;
    ChargeErreur(pErreur);
    return false;
}

void CBibliothequeRPL::ChargeErreur(CXError* pErreur)
{
    // If either query fails, bAppelle has already put that call's failure into pErreur, so nothing
    // more is set here.
    if (!bAppelle(u"nGetCodeErreur", nullptr, 0, pErreur))
        return;
    // The code is kept in a local before sGetMessageErreur is called, so it is read while its own
    // call's answer is the latest.
    const int32_t nCode = nResultatEntierQKE();
    if (!bAppelle(u"sGetMessageErreur", nullptr, 0, pErreur))
        return;
    const char16_t* pszMessage = pszResultatTexteQKE();
    PoseErreur(pErreur, nCode, pszMessage != nullptr ? pszMessage : u"");
}

bool CBibliothequeRPL::bNew(CXError* pErreur)
{
    stAppelQKE Appel;
    // Unlike the other calls, nNew runs with handle 0 and true, since no instance exists yet.
    if (!bAppelleProcedureQKE(u"nNew", true, 0, nullptr, 0, Appel))
    {
        PoseErreur(pErreur, Appel.nCode, Appel.sMessage.pszGet());
        return false;
    }
    m_nHandle = nResultatEntierQKE();
    if (m_nHandle >= 1)
        return true;
    // The library loads no error of its own here: whatever the error object held would mislead.
    PoseErreur(pErreur, QKE_NON_LIE,
               nIndexLangueModule() == 0
                   ? u"La biblioth\u00e8que de r\u00e9plication n'a pas cr\u00e9\u00e9 d'instance."
                   : u"The replication library made no instance.");
    return false;
}

bool CBibliothequeRPL::bInit(CXError* pErreur)
{
    // The three public texts are passed in their member order.
    const char16_t* tab[] = {m_sTexte1.pszGet(), m_sTexte2.pszGet(), m_sTexte3.pszGet()};
    return bAppelleBooleen(u"bInit", tab, 3, pErreur);
}

bool CBibliothequeRPL::bAbonne(const char16_t* pszNom, CXChaineW& sNumero, CXError* pErreur)
{
    sNumero.Vide();
    if (!bAppelle(u"nAbonne", &pszNom, 1, pErreur))
        return false;
    const int64_t nNumero = nResultatEntier8QKE();
    // -1 is the library's failure answer, checked on the full 64-bit value before truncation.
    if (nNumero == -1)
    {
        ChargeErreur(pErreur);
        return false;
    }
    char16_t szNumero[16];
    // For example, an answer of 4294967301 keeps its low 32 bits, 5, and is written "5". An answer
    // of 4294967294 becomes -2 and is written "-2". Sixteen characters hold the longest int32
    // text, "-2147483648".
    swprintf(szNumero, std::size(szNumero), u"%i", static_cast<int32_t>(nNumero & 0xFFFFFFFF));
    sNumero = szNumero;
    return true;
}

bool CBibliothequeRPL::bGetRPL(const char16_t* pszNumero, const char16_t* pszRepertoire,
                               const char16_t* pszNom, CXError* pErreur)
{
    const char16_t* tab[] = {pszNumero, pszRepertoire, pszNom};
    return bAppelleBooleen(u"GetRPL", tab, 3, pErreur);
}

bool CBibliothequeRPL::bGenererRPA(const char16_t* pszUtilisateur, CXError* pErreur)
{
    return bAppelleBooleen(u"GenererRPA", &pszUtilisateur, 1, pErreur);
}

int32_t CBibliothequeRPL::nVerifieRPA(const char16_t* pszUtilisateur, CXError* pErreur)
{
    if (!bAppelle(u"VerifieRPA", &pszUtilisateur, 1, pErreur))
        return -1;
    const int32_t nEtat = nResultatEntierQKE();
    // State 0 still goes back to the caller after the error is loaded.
    if (nEtat == 0)
        ChargeErreur(pErreur);
    return nEtat;
}

bool CBibliothequeRPL::bGetRPA(const char16_t* pszUtilisateur, const char16_t* pszRepertoire,
                               CXChaineW& sChemin, CXError* pErreur)
{
    sChemin.Vide();
    const char16_t* tab[] = {pszUtilisateur, pszRepertoire};
    if (!bAppelle(u"sGetRPA", tab, 2, pErreur))
        return false;
    const char16_t* psz = pszResultatTexteQKE();
    if (psz == nullptr || *psz == 0)
    {
        ChargeErreur(pErreur);
        return false;
    }
    sChemin = psz;
    return true;
}

bool CBibliothequeRPL::bUploadRPA(const char16_t* pszUtilisateur, const char16_t* pszChemin,
                                  CXError* pErreur)
{
    const char16_t* tab[] = {pszUtilisateur, pszChemin};
    return bAppelleBooleen(u"UploadRPA", tab, 2, pErreur);
}

bool CBibliothequeRPL::bVideParametreFiltre(CXError* pErreur)
{
    // The filter procedures report only a failed call; their answer is not inspected.
    return bAppelle(u"VideParametreFiltre", nullptr, 0, pErreur);
}

bool CBibliothequeRPL::bAjouteParametreFiltre(const char16_t* pszMarque, const char16_t* pszValeur,
                                              CXError* pErreur)
{
    const char16_t* tab[] = {pszMarque, pszValeur};
    return bAppelle(u"AjouteParametreFiltre", tab, 2, pErreur);
}
