// The objects the virtual machine calls by slot: the ActiveX service and its container and
// control handles, the automation service and its automation objects. Slot order is a contract.
#pragma once

#include "CObjetAutomation.h"
#include "InterfacesVM.h"

#include <runtime/frame/IXProxy.h>

#include <platform/Automation.h>
#include <platform/Window.h>

class CCadreActiveX;
class CSiteControleActiveX;

// Reported by every proxy and used as NUMERO in the component profile.
constexpr int32_t NUMERO_COMPOSANTE_OLE = 13;

// The "AtlAxWin" window of a host-window container or control: its handle.
struct stFenetreHote
{
    QZ_ALLOCATION_TAS
    HWND hFenetre;
};

// Gives each proxy its interface number and version from the template arguments; for example,
// CProxyControleActiveX reports interface 1, version 3. The protected constructor and destructor
// mean only derived classes make or destroy one, and each frees itself in Libere.
template <int32_t NUMERO, int32_t VERSION> class CProxyOLE : public IXProxy
{
public:
    int32_t nGetNumeroInterface() override { return NUMERO; }
    int32_t nGetVersionInterface() override { return VERSION; }
    int32_t nGetNumeroComposante() override { return NUMERO_COMPOSANTE_OLE; }

protected:
    CProxyOLE() = default;
    ~CProxyOLE() = default;
};

// Virtual functions take slots in declaration order, so Reserve_7 holds slot 7. Adding or removing
// a virtual anywhere but the end would shift every later slot number in the trailing comments.
class CProxyServiceActiveX final : public CProxyOLE<1, 1>
{
public:
    int32_t Libere() override;                // 6
    virtual int32_t Reserve_7() { return 0; } // 7
    virtual void* pCreeConteneurFenetre(HWND hFenetre, const char16_t* pszNom,
                                        const char16_t* pszClasse, uint32_t nMot); // 8
    virtual void* pCreeConteneurHote(HWND hParent);                                // 9
};

// One constructor sets the frame, the other the host record, and each method branches on whether
// m_pCadre is null.
class CProxyConteneurActiveX final : public CProxyOLE<1, 1>
{
public:
    explicit CProxyConteneurActiveX(CCadreActiveX* pCadre) : m_pCadre(pCadre) {}
    explicit CProxyConteneurActiveX(stFenetreHote* pHote) : m_pHote(pHote) {}

    int32_t Libere() override;            // 6
    virtual int32_t bSetModeConception(); // 7
    virtual void* pCreeControle(HWND* phFenetre, const char16_t* pszClasse,
                                const char16_t* pszTitre, uint32_t nStyle, uint32_t nIdentifiant,
                                const RECT* pRect, HLOCAL hDonneesInit); // 8

private:
    // Private, so the container is destroyed only through its own Libere.
    ~CProxyConteneurActiveX() = default;

    CCadreActiveX* m_pCadre = nullptr;
    stFenetreHote* m_pHote = nullptr;
};

// Site-based when made with a site, host-window-based otherwise. The __RenvoieFaux slots return 0
// and keep later slots in place.
class CProxyControleActiveX final : public CProxyOLE<1, 3>
{
public:
    explicit CProxyControleActiveX(CSiteControleActiveX* pSite) : m_pSite(pSite) {}
    explicit CProxyControleActiveX(stFenetreHote* pHote) : m_pHote(pHote) {}

    int32_t Libere() override;                     // 6
    virtual int32_t __RenvoieFaux7() { return 0; } // 7
    virtual int32_t __RenvoieFaux8() { return 0; } // 8
    virtual void* pGetObjetAutomation();           // 9
    virtual int32_t bActive(int32_t bActif);       // 10
    virtual int32_t bAffiche(int32_t nCommande);   // 11
    virtual int32_t bSetPosition(HWND hApres, int32_t x, int32_t y, int32_t cx, int32_t cy,
                                 uint32_t nDrapeaux);                                       // 12
    virtual void Deplace(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t bRedessine); // 13
    virtual void SetCallbackEvenement(void* pfnRappel, uintptr_t nContexte);                // 14
    virtual int32_t nGetNbEvenements();                                                     // 15
    virtual void GetEvenement(int32_t nIndex, DISPID* pnIdentifiant, void* pNom);           // 16
    virtual int32_t bDessine(HDC hContexte, const RECT* pRect);                             // 17
    virtual int32_t bSetParametreControle(int32_t nSelecteur, uint32_t nValeur);            // 18
    virtual int32_t __RenvoieFaux19() { return 0; }                                         // 19
    virtual IUnknown* pGetUnknown();                                                        // 20

private:
    ~CProxyControleActiveX() = default;

    CSiteControleActiveX* m_pSite = nullptr;
    stFenetreHote* m_pHote = nullptr;
    // Kept on both paths, but only a site is handed the callback.
    void* m_pfnRappel = nullptr;
    uintptr_t m_nContexteRappel = 0;
};

// pGetObjetActif always returns null, matching the running-object request that
// pCreeObjetAutomation refuses.
class CProxyServiceAutomation final : public CProxyOLE<3, 2>
{
public:
    int32_t Libere() override;                                                            // 6
    virtual void* pCreeObjetAutomation(uintptr_t nDrapeauxOuTexte, IDispatch* pDispatch); // 7
    virtual int32_t AjusteReference(IUnknown* pInterface, int32_t n);                     // 8
    virtual void* pCreeObjetAutomationNom(const char16_t* pszNom);                        // 9
    virtual void* pAttacheDispatch(uint32_t nDrapeaux, IDispatch* pDispatch);             // 10
    virtual void* pGetObjetActif() { return nullptr; }                                    // 11
    virtual int32_t bValeurVersVariant(CXValeur* pValeur, VARIANT* pVariant,
                                       const stContexteOperation* pContexte); // 12
    virtual int32_t bVariantVersValeur(CXValeur* pValeur, VARIANT* pVariant,
                                       const stContexteOperation* pContexte); // 13
    virtual int32_t bConvertitVariant(CXValeur* pValeur, VARTYPE vt, VARIANT* pVariant,
                                      const stContexteOperation* pContexte); // 14
};

// Automation object handle: counted, made with one reference.
class CProxyObjetAutomation final : public CProxyOLE<3, 1>
{
public:
    // Holds the IDispatch; bAjoute: adds a reference of its own, bLibere: releases when let go.
    static CProxyObjetAutomation* pCree(IDispatch* pDispatch, bool bAjoute, bool bLibere);
    // A handle on the object of a ProgID or CLSID text; null when it cannot be made.
    static CProxyObjetAutomation* pCreeParNom(const char16_t* pszNom);

    // Libere is a release: it drops one reference and deletes only at zero.
    int32_t Libere() override { return nRelease(); }                     // 6: nRelease
    virtual IDispatch* pGetDispatch() { return m_Objet.pGetDispatch(); } // 7
    virtual int32_t bAffecteProprieteNom(const char16_t* pszMembre, VARIANT* tabValeurs,
                                         uint32_t nNombre); // 8
    virtual int32_t bLitProprieteNom(const char16_t* pszMembre, VARIANT* pResultat,
                                     uint32_t nNombre, VARIANT* tabValeurs); // 9
    virtual int32_t bAppelleMethodeNom(const char16_t* pszMembre, uint32_t nNombre,
                                       VARIANT* tabValeurs, VARIANT* pResultat); // 10
    virtual const char16_t* nGetInfoErreur(const char16_t** ppszSource, const char16_t** ppszAide,
                                           int32_t* pnCode);       // 11
    virtual int32_t nGetLongueurErreur();                          // 12
    virtual int32_t nAddRef() { return ++m_nReferences; }          // 13
    virtual CXError* pGetErreur() { return m_Objet.pGetErreur(); } // 14
    virtual int32_t bAffecteProprieteValeur(const char16_t* pszMembre, CXValeur* pSommet,
                                            int32_t nNombre,
                                            const stContexteOperation* pContexte); // 15
    virtual int32_t bAppelleMethodeValeurs(const char16_t* pszMembre, CXValeur* pSommet,
                                           int32_t nNombre, int32_t bResultat,
                                           const stContexteOperation* pContexte); // 16
    virtual int32_t bAffecteProprieteIndicee(const char16_t* pszMembre, CXValeur* pSommet,
                                             int32_t nNombre, const int32_t* tabIndices,
                                             const stContexteOperation* pContexte); // 17
    virtual int32_t bLitProprieteIndicee(const char16_t* pszMembre, CXValeur* pResultat,
                                         int32_t nNombre, const int32_t* tabIndices,
                                         const stContexteOperation* pContexte); // 18
    virtual int32_t bConnecteEvenement(stConnexionEvenement* pConnexion);       // 19

    int32_t nRelease();
    // Direct access to the wrapped automation object, outside the numbered slots.
    CObjetAutomation& Objet() { return m_Objet; }

private:
    // Private, so handles are made only through pCree and pCreeParNom.
    CProxyObjetAutomation() = default;
    ~CProxyObjetAutomation() = default;

    CObjetAutomation m_Objet;
    // Starts at 1 for the creator, so a new handle needs no nAddRef, and one Libere or nRelease
    // deletes it.
    int32_t m_nReferences = 1;
};

// pQueryProxy's identifiers of this component: 110 and 111.
void* pFabriqueOLE(int32_t nId);
