// One instance of the embedded replication library: the three texts its bInit receives, the
// handle its nNew answered, and its procedures with the library's failures turned into errors.
#pragma once

#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CXError;

class CBibliothequeRPL
{
public:
    // nNew: the instance handle; an answer below 1 fails without error text.
    bool bNew(CXError* pErreur);
    // bInit with the three texts.
    bool bInit(CXError* pErreur);
    // nAbonne: the subscriber number, written from its low 32 bits.
    bool bAbonne(const char16_t* pszNom, CXChaineW& sNumero, CXError* pErreur);
    bool bGetRPL(const char16_t* pszNumero, const char16_t* pszRepertoire, const char16_t* pszNom,
                 CXError* pErreur);
    bool bGenererRPA(const char16_t* pszUtilisateur, CXError* pErreur);
    // The state of the server's exchange file; 0 also loads the library's error. A failed call
    // answers -1, which is no state.
    int32_t nVerifieRPA(const char16_t* pszUtilisateur, CXError* pErreur);
    // The path of the downloaded exchange file; an empty path fails.
    bool bGetRPA(const char16_t* pszUtilisateur, const char16_t* pszRepertoire, CXChaineW& sChemin,
                 CXError* pErreur);
    bool bUploadRPA(const char16_t* pszUtilisateur, const char16_t* pszChemin, CXError* pErreur);
    bool bVideParametreFiltre(CXError* pErreur);
    bool bAjouteParametreFiltre(const char16_t* pszMarque, const char16_t* pszValeur,
                                CXError* pErreur);

    CXChaineW m_sTexte1;
    CXChaineW m_sTexte2;
    CXChaineW m_sTexte3;
    int32_t m_nHandle = 0;

private:
    bool bAppelle(const char16_t* pszNom, const char16_t* const* ppTextes, int32_t nTextes,
                  CXError* pErreur);
    // A procedure answering a boolean: false loads the library's error.
    bool bAppelleBooleen(const char16_t* pszNom, const char16_t* const* ppTextes, int32_t nTextes,
                         CXError* pErreur);
    // The library's own error: nGetCodeErreur and sGetMessageErreur of this instance.
    void ChargeErreur(CXError* pErreur);
};
