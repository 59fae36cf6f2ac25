// The description of one item of a replicated data file: what travels in a record body for it,
// and the item accessors the engine keeps to read and write it.
#pragma once

#include <runtime/base/CXObjetCompte.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CComposanteReplication;
class CXTamponMemoire;
class IXAccesRubriqueTQ;
class IXContexteTQ;

// Item flags; the flag byte before an item's values in a body is the flags masked with 5.
constexpr int32_t RUBRIQUE_CLE = 1;
constexpr int32_t RUBRIQUE_MEMO = 2;
constexpr int32_t RUBRIQUE_MEMO_BINAIRE = 4;
constexpr int32_t RUBRIQUE_TABLEAU = 8;
constexpr int32_t MASQUE_DRAPEAUX_CORPS = RUBRIQUE_CLE | RUBRIQUE_MEMO_BINAIRE;

class CDescriptionRubrique : public CXObjetCompte
{
public:
    explicit CDescriptionRubrique(CComposanteReplication* pComposante) : m_pComposante(pComposante)
    {
    }

    void Detruit(uint32_t nDrapeaux) override;

    // Item record: name (8-bit text), type, size, flags, dimension. False when the buffer
    // cannot grow.
    bool bEcrit(CXTamponMemoire& Tampon) const;
    // False (cursor anywhere) when the record runs past the buffer's end.
    bool bLit(CXTamponMemoire& Tampon);

    // The accessor of the item for a file or alias name, kept while it stays valid; null when
    // the context has none.
    IXAccesRubriqueTQ* pAcces(IXContexteTQ* pContexte, const char16_t* pszNom, bool bAlias);
    void LibereAcces();

    bool bCle() const { return (m_nDrapeaux & RUBRIQUE_CLE) != 0; }
    bool bMemo() const { return (m_nDrapeaux & RUBRIQUE_MEMO) != 0; }
    bool bMemoBinaire() const { return (m_nDrapeaux & RUBRIQUE_MEMO_BINAIRE) != 0; }

    CComposanteReplication* m_pComposante;
    CXChaineW m_sNom;
    int32_t m_nType = 0;
    int32_t m_nTaille = 0;
    int32_t m_nDrapeaux = 0;
    int32_t m_nDimension = 1;
    int32_t m_nNumeroMemo = -1;

private:
    ~CDescriptionRubrique() { LibereAcces(); }

    IXAccesRubriqueTQ* m_pAccesFichier = nullptr;
    IXAccesRubriqueTQ* m_pAccesAlias = nullptr;
    CXChaineW m_sAliasAcces;
};
