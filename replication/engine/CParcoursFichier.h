// A record walk of a collection: over the records a link target gathered, or over a whole file
// by its walk item. The context is told when the walk starts and ends.
#pragma once

#include <runtime/base/Memoire.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CCibleLiaison;
class CComposanteReplication;
class IXContexteTQ;

class CParcoursFichier
{
public:
    QZ_ALLOCATION_TAS

    // A walk over the target when there is one, else over the file by the item the context
    // names for it, or by pszRubriqueDefaut (the description's first key item).
    CParcoursFichier(CComposanteReplication* pComposante, IXContexteTQ* pContexte,
                     CCibleLiaison* pCible, const char16_t* pszFichier,
                     const char16_t* pszRubriqueDefaut);
    ~CParcoursFichier();
    CParcoursFichier(const CParcoursFichier&) = delete;
    CParcoursFichier& operator=(const CParcoursFichier&) = delete;

    // The first and the next record; bEnreg false past the last. False on failure (the
    // component's error set).
    bool bDebut(bool& bEnreg);
    bool bSuivant(bool& bEnreg);

    const CXChaineW& sRubrique() const { return m_sRubrique; }

private:
    // A read that answered 0: the end, unless the context reports a real error.
    bool bFinOuEchec(const char16_t* pszTag);

    CComposanteReplication* m_pComposante;
    IXContexteTQ* m_pContexte;
    CCibleLiaison* m_pCible;
    CXChaineW m_sFichier;
    CXChaineW m_sRubrique;
    bool m_bIncomplet = false;
    int32_t m_nCompteGarde = -1; // -1: nothing to put back
};
