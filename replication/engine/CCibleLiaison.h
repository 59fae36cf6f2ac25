// A link target: the second file of a declared link read through an alias while an exchange is
// built for a moveable replica. It gathers the records that refer to records the first file sent
// and hands them back one by one, by automatic identifier or by the value of its identifier item.
#pragma once

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXDictionnaire.h>
#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CComposanteReplication;
class CXValeur;
class IXAccesRubriqueTQ;
class IXContexteTQ;

// Suffix of the alias a target is read through.
inline constexpr const char16_t* SUFFIXE_ALIAS_LIAISON = u"_RPL";

// A failure the context reported: its last error copied with the tag, or error 180023 when the
// context failed without saying why, so that no failure passes for a success.
void EchecContexte(CComposanteReplication& Composante, const char16_t* pszTag);

class CCibleLiaison
{
public:
    QZ_ALLOCATION_TAS

    CCibleLiaison(CComposanteReplication* pComposante, bool bParIdentifiant);
    ~CCibleLiaison();
    CCibleLiaison(const CCibleLiaison&) = delete;
    CCibleLiaison& operator=(const CCibleLiaison&) = delete;

    // Names the target and its alias; false when memory runs out.
    bool bNomme(const char16_t* pszFichier, const char16_t* pszRubriqueId);
    // Declares the alias; false when the context refuses it.
    bool bDeclareAlias(IXContexteTQ* pContexte);
    // Removes the alias when it was declared.
    void RetireAlias(IXContexteTQ* pContexte);

    // Gathers the alias' records whose item equals the value.
    bool bRassemble(IXContexteTQ* pContexte, const char16_t* pszRubrique, const CXValeur& Valeur);
    // Positions the alias on the next gathered record; bEnreg false past the last one. False on
    // failure (the component's error set).
    bool bSuivant(IXContexteTQ* pContexte, bool& bEnreg);
    void Debut() { m_nPosition = 0; }

    bool bParIdentifiant() const { return m_bParIdentifiant; }
    const CXChaineW& sFichier() const { return m_sFichier; }
    const CXChaineW& sAlias() const { return m_sAlias; }
    const CXChaineW& sRubriqueId() const { return m_sRubriqueId; }
    int32_t nGetNombre() const { return m_tabCles.nGetNombre(); }

private:
    struct stCle
    {
        QZ_ALLOCATION_TAS
        uint32_t nTaille;
        uint8_t* pOctets; // an identifier: 8 bytes; a value: its type byte then its bytes
    };
    static int32_t nCompare(uintptr_t nCle, uintptr_t nCleNoeud);
    static uint32_t nHacheIdentifiant(uintptr_t nCle);
    static uint32_t nHacheValeur(uintptr_t nCle);
    // Adds a copy of the bytes when not yet there; false when memory runs out.
    bool bAjouteCle(const uint8_t* pOctets, uint32_t nTaille, const CXValeur* pValeur);
    bool bEchecRecherche(IXContexteTQ* pContexte, const char16_t* pszTag);
    bool bEstTrouve(IXContexteTQ* pContexte, bool& bTrouve);
    IXAccesRubriqueTQ* pAccesId(IXContexteTQ* pContexte);
    // Keeps the identifier of the alias' current record (by value: read with the accessor).
    bool bPrendCourant(IXContexteTQ* pContexte, IXAccesRubriqueTQ* pAcces);

    CComposanteReplication* m_pComposante;
    bool m_bParIdentifiant;
    bool m_bAliasDeclare = false;
    CXChaineW m_sFichier;
    CXChaineW m_sAlias;
    CXChaineW m_sRubriqueId;
    uint32_t m_nPosition = 0;
    CXDictionnaire* m_pTable = nullptr;
    // The gathered keys in the order met, read back by bSuivant; by value, their values too.
    CXTableauType<stCle*> m_tabCles{1, 30};
    CXTableauType<CXValeur*> m_tabValeurs{1, 30};
    IXAccesRubriqueTQ* m_pAccesId = nullptr;
};
