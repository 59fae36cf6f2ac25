// The component object the host asks for with identifier 60: its slots answer the component's
// constants, descriptions and error object, and carry property reads and writes. Each component
// derives its own class.
#pragma once

#include "runtime/base/ListeArguments.h"
#include "runtime/frame/ContexteAppel.h"
#include "runtime/frame/IXProxy.h"

#include <cstddef>
#include <cstdint>

class CXChaineW;
class CXError;
class IXHote;
class IXVM;
struct stTablesCaracteres;

class CXComposante : public IXProxy
{
public:
    CXComposante();

    // Slots, in the host's order.
    int32_t nGetNumeroInterface() override { return 6; }
    int32_t nGetVersionInterface() override { return 2; }
    int32_t nGetNumeroComposante() override;
    int32_t Libere() override;
    virtual int32_t Reserve_7() { return 0; }
    virtual void Reserve_8() {}
    virtual int32_t nInfoNumero();
    virtual int32_t nInfo2();
    virtual int32_t nInfo3() { return 1; }
    virtual int32_t CopieDescription(char16_t* pszBuffer, int32_t nCapacite);
    virtual int32_t CopieTexteLangue(char16_t* pszBuffer, int32_t nCapacite);
    virtual const char16_t* pGetTexteLangue();
    virtual void GetPairesVides3(void** pp1, uint16_t* pn1, void** pp2, uint16_t* pn2, void** pp3,
                                 uint16_t* pn3);
    virtual void GetPairesVides2(void** pp1, uint16_t* pn1, void** pp2, uint16_t* pn2);
    virtual CXError* pGetErreur() { return m_pErreur; } // 17
    virtual void SetHote(IXHote* pHote) { m_pHote = pHote; }
    virtual int32_t SetLangue(int32_t nLangue, const char16_t* pszTexte);
    virtual int32_t bDemandeLibShop(); // 20
    virtual int32_t nRelaieCrochet() { return nCrochet(); }
    virtual int32_t Reserve_22() { return 0; }
    virtual int32_t Reserve_23() { return 0; }
    virtual int32_t Reserve_24() { return 0; }
    virtual int32_t SetJeuCaracteres(int32_t nJeu, const stTablesCaracteres* pTables); // 25
    virtual void GetPairesVides3Bis(void** pp1, uint16_t* pn1, void** pp2, uint16_t* pn2,
                                    void** pp3, uint16_t* pn3);
    virtual int32_t Reserve_27() { return 0; }
    virtual int32_t Reserve_28() { return 0; }
    virtual void Reserve_29() {}
    virtual uintptr_t nInfoComposante(int32_t nRequete, int32_t nIndex); // 30
    virtual stContexteAppel* pSetContexteAppel(stContexteAppel* pContexte);
    virtual void* pLitPropriete(stContexteAppel* pContexte);
    virtual int32_t bEcritPropriete(stContexteAppel* pContexte);
    virtual void Reserve_34() {}
    virtual void Reserve_35() {}
    virtual void Reserve_36() {}
    // 37: deleting destructor; every component gives its own (QZ_DESTRUCTEUR_COMPOSANTE).
    virtual void Detruit(uint32_t nDrapeaux) = 0;
    virtual int32_t bApresLibShop() { return 1; } // 38
    virtual int32_t nCrochet() { return 0; }      // 39
    virtual void* pAdressePropriete(int32_t /*nIndex*/) { return nullptr; }
    virtual void EcritPropriete(int32_t /*nIndex*/, uintptr_t /*nValeur*/) {} // 41

    // For entry points.
    template <typename... T> void SetErreur(uint32_t nIdErreur, const T&... tab)
    {
        SetErreurV(nIdErreur, CXListeArguments(tab...));
    }
    void SetErreurV(uint32_t nIdErreur, const CXListeArguments& Arguments);
    // Takes over another error object's contents; null clears this one.
    void TransfereErreur(CXError* pAutre);
    void CopieErreur(const CXError* pAutre);
    void EffaceErreur();
    stContexteAppel* pGetContexte() const { return m_pContexte; }
    // The current call's argument n as a wide text: address of the text pointer, null on failure.
    const char16_t** ppGetParametreTexte(int32_t n);
    // Appends, from argument nPremier to the last, the separator then the argument as text; false
    // when an argument is missing or the heap refused an append.
    bool bJoinParametres(int32_t nPremier, const char16_t* pszSeparateur, CXChaineW& sResultat);
    // French or English name (module language) of the current function; empty outside a call.
    const char16_t* pszNomFonctionCourante();
    // IXVM slot 13 (13, k) through the current call's IXVM, else pVM, else 0.
    uintptr_t nInfoVM(int32_t k, IXVM* pVM = nullptr);

protected:
    ~CXComposante();
    bool bValide() const { return m_pErreur != nullptr; }

    stContexteAppel* m_pContexte = nullptr;
    CXError* m_pErreur = nullptr;
    IXHote* m_pHote = nullptr;
};
// Device layout: 16 bytes.
static_assert(sizeof(CXComposante) == 32);

// Slot 37 of a component class, and its maker for identifier 60.
#define QZ_DESTRUCTEUR_COMPOSANTE(Classe)                                                          \
    void Detruit(uint32_t nDrapeaux) override                                                      \
    {                                                                                              \
        this->Classe::~Classe();                                                                   \
        if (nDrapeaux & 1)                                                                         \
            Classe::operator delete(this);                                                         \
    }                                                                                              \
    static CXComposante* pCree()                                                                   \
    {                                                                                              \
        Classe* p = new Classe;                                                                    \
        if (p != nullptr && !p->bValide())                                                         \
        {                                                                                          \
            p->Detruit(1);                                                                         \
            return nullptr;                                                                        \
        }                                                                                          \
        return p;                                                                                  \
    }

// Makes a call context current for the life of an entry point, so that the component's
// helpers (argument texts, the current function's name) see it.
class CXContexteCourant
{
public:
    CXContexteCourant(CXComposante* pComposante, stContexteAppel* pContexte)
        : m_pComposante(pComposante), m_pPrecedent(pComposante->pSetContexteAppel(pContexte))
    {
    }
    ~CXContexteCourant() { m_pComposante->pSetContexteAppel(m_pPrecedent); }
    CXContexteCourant(const CXContexteCourant&) = delete;
    CXContexteCourant& operator=(const CXContexteCourant&) = delete;

private:
    CXComposante* m_pComposante;
    stContexteAppel* m_pPrecedent;
};

// The same as pQueryProxy(60).
CXComposante* pCreeComposante();
