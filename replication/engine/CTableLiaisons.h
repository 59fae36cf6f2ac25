// The file links declared to the engine: the order in which data files are collected, the link
// targets of a moveable replica, and the chains and record walks of a collection.
#pragma once

#include "CCibleLiaison.h"

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CComposanteReplication;
class CXValeur;
class IXAccesRubriqueTQ;
class IXContexteTQ;

// Records of the second file hold the value of an item of the first.
class CLiaisonRPL
{
public:
    QZ_ALLOCATION_TAS

    CXChaineW m_sFichier1;
    CXChaineW m_sFichier2;
    CXChaineW m_sRubrique1;
    CXChaineW m_sRubrique2;
    IXContexteTQ* m_pContexte = nullptr;
};

// The links whose first file is the file being walked: after each record of that file, the
// records of the second files that refer to it are gathered by their targets.
class CChaineLiaisons
{
public:
    QZ_ALLOCATION_TAS

    explicit CChaineLiaisons(CComposanteReplication* pComposante) : m_pComposante(pComposante) {}
    ~CChaineLiaisons();
    CChaineLiaisons(const CChaineLiaisons&) = delete;
    CChaineLiaisons& operator=(const CChaineLiaisons&) = delete;

    bool bEstVide() const { return m_pPremier == nullptr; }
    // Puts an element in front, its first file read through the alias when one is given; false
    // when memory runs out.
    bool bAjouteDevant(CLiaisonRPL* pLiaison, CCibleLiaison* pCible, const char16_t* pszAlias1);
    // For the current record of the first file: every element gathers its second file's records.
    bool bSuit(IXContexteTQ* pContexte);

private:
    struct stElement
    {
        QZ_ALLOCATION_TAS
        CLiaisonRPL* pLiaison;
        CCibleLiaison* pCible;
        IXAccesRubriqueTQ* pAcces;
        stElement* pSuivant;
        CXChaineW sFichier1; // the name the first item is read from
    };
    CComposanteReplication* m_pComposante;
    stElement* m_pPremier = nullptr;
};

class CTableLiaisons
{
public:
    explicit CTableLiaisons(CComposanteReplication* pComposante) : m_pComposante(pComposante) {}
    ~CTableLiaisons() { Vide(); }
    CTableLiaisons(const CTableLiaisons&) = delete;
    CTableLiaisons& operator=(const CTableLiaisons&) = delete;

    // Appends a link; false with error 180004 when memory runs out.
    bool bDeclare(const char16_t* pszFichier1, const char16_t* pszRubrique1,
                  const char16_t* pszFichier2, const char16_t* pszRubrique2,
                  IXContexteTQ* pContexte);
    int32_t nGetNbLiaisons() const { return m_tabLiaisons.nGetNombre(); }
    const CLiaisonRPL& Liaison(int32_t i) const { return *m_tabLiaisons[i]; }
    int32_t nGetNbCibles() const { return m_tabCibles.nGetNombre(); }
    CCibleLiaison& Cible(int32_t i) const { return *m_tabCibles[i]; }

    // Start of a moveable replica: a target for the second file of every link of the context.
    bool bPrepareCibles(IXContexteTQ* pContexte);
    // End of a moveable replica: the targets go, the links stay.
    void LibereCibles();
    // Clearing of the replication state: links and targets go.
    void Vide();

    CCibleLiaison* pCible(const char16_t* pszFichier) const;
    // The alias a file is read through: its target's, or null.
    const char16_t* pszAlias(const char16_t* pszFichier) const;
    // The chain of the file being collected (empty when no link starts there); null when memory
    // runs out (error set).
    CChaineLiaisons* pFaitChaine(const char16_t* pszFichier);

    // Orders a work list whose elements are known by their file names so that every first file
    // stands before its second files; false with error 180042 when the links form a cycle.
    using PFNNOM = const char16_t* (*)(void* pElement);
    bool bOrdonne(CXTableauType<void*>& tab, PFNNOM pfnNom);

private:
    // The identifier item of a file to gather by: the first of type 1 or 28, else the last
    // key item with a size.
    bool bRubriqueIdentifiant(IXContexteTQ* pContexte, const char16_t* pszFichier,
                              CXChaineW& sRubrique, CXChaineW& sValeurFichier);
    bool bAjouteCible(IXContexteTQ* pContexte, const CLiaisonRPL& Liaison);

    CComposanteReplication* m_pComposante;
    CXTableauType<CLiaisonRPL*> m_tabLiaisons{1, 30};
    CXTableauType<CCibleLiaison*> m_tabCibles{1, 30};
};
