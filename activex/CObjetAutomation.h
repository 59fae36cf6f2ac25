// Holder of one IDispatch: its locale, the texts of the last failure, an error object and the
// event sinks connected to its server. It resolves member names, reads and assigns properties
// and calls methods with VARIANTs, trying the dispatch kinds in a fixed order.
#pragma once

#include "CCacheIdentifiants.h"
#include "CPuitsEvenementAutomation.h"

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXTableau.h>
#include <runtime/errors/CXError.h>

#include <platform/Automation.h>
#include <platform/Com.h>

struct stConnexionEvenement;

class CObjetAutomation
{
public:
    QZ_ALLOCATION_TAS

    static constexpr LCID LOCALE_DEFAUT = 2048;
    // Names longer than this are not looked up.
    static constexpr size_t LONGUEUR_NOM_MAX = 255;

    CObjetAutomation();
    ~CObjetAutomation();
    CObjetAutomation(const CObjetAutomation&) = delete;
    CObjetAutomation& operator=(const CObjetAutomation&) = delete;

    // Holds the IDispatch after letting the previous one go; bLibere: released when let go.
    void Attache(IDispatch* pDispatch, bool bLibere);
    // Disconnects the event sinks, then releases the IDispatch when it is to be released.
    void LaisseAller();
    IDispatch* pGetDispatch() const { return m_pDispatch; }
    // The object of a ProgID or CLSID text, created and run; false leaves no IDispatch.
    bool bCreeParNom(const char16_t* pszNom);

    // Property put of one value, retried as put-by-reference; the texts of both failures go to
    // the error object.
    bool bAffecteProprieteId(DISPID nIdentifiant, VARIANT* tabValeurs, UINT nNombre);
    bool bAffecteProprieteNom(const char16_t* pszMembre, VARIANT* tabValeurs, UINT nNombre);
    // Property get (method-or-get, get, method), the result VARIANT filled.
    bool bLitProprieteNom(const char16_t* pszMembre, VARIANT* pResultat, UINT nNombre,
                          VARIANT* tabValeurs);
    // Method call (method-or-get, method, get, put of element 0); pResultat may be null.
    bool bAppelleMethodeNom(const char16_t* pszMembre, UINT nNombre, VARIANT* tabValeurs,
                            VARIANT* pResultat);
    // Connects the record's procedure to an event of the server, by interface or by name.
    bool bConnecteEvenement(stConnexionEvenement& Connexion);

    const char16_t* pszGetMessage() const { return m_pszMessage; }
    const char16_t* pszGetSource() const { return m_szSource; }
    const char16_t* pszGetAide() const { return m_szAide; }
    int32_t nGetCode() const { return m_nCode; }
    LCID nGetLocale() const { return m_nLocale; }
    // The error object; null only when memory ran out.
    CXError* pGetErreur() { return m_pErreur; }

    // The text of a status with its argument position, in the component's text language.
    static void TexteStatut(HRESULT hr, int nPosition, char16_t* pszTexte, size_t nCapacite);

private:
    // Keeps the message of a failure, and the source and help file of an exception.
    void NoteEchec(HRESULT hr, EXCEPINFO* pException, int nPosition);
    // The DISPID of a name: from the cache when the current locale answered it before, else
    // looked up in the three locales; bMemorise tells which.
    bool bIdentifiant(const char16_t* pszMembre, DISPID& nIdentifiant, bool& bMemorise);
    // How a sequence ended; PERIME: the first kind tried on a DISPID from the cache was not
    // found, and nothing of that try was kept.
    enum eIssue
    {
        REUSSITE,
        ECHEC,
        PERIME
    };
    // A sequence run on the name's DISPID; when one from the cache proves stale, the name is
    // looked up again, once, and the sequence run as though nothing had been cached.
    template <typename Sequence> bool bParNom(const char16_t* pszMembre, Sequence&& Appel);
    eIssue nAffecte(DISPID nIdentifiant, bool bMemorise, VARIANT* tabValeurs, UINT nNombre);
    eIssue nLit(DISPID nIdentifiant, bool bMemorise, const char16_t* pszMembre, VARIANT* pResultat,
                UINT nNombre, VARIANT* tabValeurs);
    eIssue nAppelle(DISPID nIdentifiant, bool bMemorise, const char16_t* pszMembre, UINT nNombre,
                    VARIANT* tabValeurs, VARIANT* pResultat);
    // One Invoke; on failure the failure is noted, unless bSonde and the member was not found.
    // The EXCEPINFO texts are freed.
    HRESULT hrInvoke(DISPID nIdentifiant, WORD nGenre, DISPPARAMS& Parametres, VARIANT* pResultat,
                     bool bSonde = false);
    // The sink of an interface: the one connected already, or a new one connected now.
    CPuitsEvenementAutomation* pPuits(const IID& iid);
    bool bTrouveEvenement(const char16_t* pszNom, IID& iid, DISPID& nIdentifiant);

    LCID m_nLocale = LOCALE_DEFAUT;
    IDispatch* m_pDispatch = nullptr;
    bool m_bLibere = true;
    char16_t m_szSource[80] = {};
    char16_t m_szAide[262] = {};
    char16_t* m_pszMessage = nullptr;
    int32_t m_nCode = 0;
    CXError* m_pErreur;
    CXTableauType<CPuitsEvenementAutomation*> m_tabPuits;
    CCacheIdentifiants m_Identifiants;
};
