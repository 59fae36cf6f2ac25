// One data file's entry in an exchange file: the file's full description, and the three tables of
// what the partner must apply to it (records to add or modify, keys in conflict, keys deleted),
// stored as three blocks after the header. With a pass phrase the entry carries a verifier of it
// and each table is enciphered under it. Layout: docs/exchange-files.md.
#pragma once

#include "CDescriptionFichier.h"
#include "CPaquetEnreg.h"
#include "CTableOperations.h"

#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CFichierEchange;

// Entry records: version 2 with a pass phrase (verifier and table sizes), else 1.
constexpr int32_t VERSION_ENTREE_CLAIRE = 1;
constexpr int32_t VERSION_ENTREE_CRYPTEE = 2;
constexpr int32_t TAILLE_VERIFICATEUR = 32;

class CJournalFichier : public CDescriptionFichier
{
public:
    explicit CJournalFichier(CComposanteReplication* pComposante);

    void Detruit(uint32_t nDrapeaux) override;
    // The entry record at the cursor. A record from a writer with a pass phrase is read only with
    // the same phrase (180058 otherwise); a plain one is refused when the reader has a phrase
    // (180057). Nothing outside this entry changes on failure.
    bool bLit(CXTamponMemoire& Tampon) override;
    bool bEcrit(CXTamponMemoire& Tampon) override;

    // The three tables as blocks at the owner's position, then emptied; counts, sizes and the
    // position recorded for the entry record.
    bool bEcritTables();
    // The three tables from the owner's file, deciphered when the entry is enciphered; each entry
    // bounded by its table and the tables by the recorded sizes.
    bool bLitTables();
    void VideTables();

    // The 32 bytes a pass phrase is recognised by; false with 180023 when it has no 8-bit form.
    bool bVerificateur(const char16_t* pszPhrase, uint8_t* pVerificateur);

    void SetEchange(CFichierEchange* pEchange) { m_pEchange = pEchange; }
    CFichierEchange* pGetEchange() const { return m_pEchange; }

    CTableOperations& Operations() { return m_Operations; }
    CTableCles& Conflits() { return m_Conflits; }
    CTableCles& Suppressions() { return m_Suppressions; }
    int32_t nGetNbOperations() const { return m_nOperations; }
    int32_t nGetNbConflits() const { return m_nConflits; }
    int32_t nGetNbSuppressions() const { return m_nSuppressions; }
    int32_t nGetTailleTables() const { return m_nTailleTables; }
    uint64_t nGetPositionTables() const { return m_nPositionTables; }
    bool bCrypte() const { return m_bCrypte != 0; }
    bool bCharge() const { return m_bCharge != 0; }

    // Scratch of the engine while it applies the entry: the temporary view and four packets.
    CXChaineW& sVue() { return m_sVue; }
    CPaquetEnreg& Paquet(int32_t i) { return m_tabPaquets[i]; }

protected:
    ~CJournalFichier();

private:
    // The phrase the tables are under: the owner's, else the component's.
    const CXChaineW& sPhrase() const;
    // Error 180034 with the tag; false.
    bool bIncoherent(const char16_t* pszTag);
    bool bEcritTable(CTableOperations& Table, int32_t& nNombre, int32_t& nTailleCryptee,
                     const char16_t* pszTag);
    // A block of the file into the buffer, deciphered when the entry is enciphered.
    bool bLitBlocTable(uint64_t nPosition, int32_t nTaille, CXTamponMemoire& Tampon,
                       const char16_t* pszTag);

    // Enciphered flag and the enciphered sizes of the three tables.
    int32_t m_bCrypte = 0;
    int32_t m_tabTaillesCryptees[3] = {};
    int32_t m_nOperations = 0;
    int32_t m_nConflits = 0;
    int32_t m_nSuppressions = 0;
    int32_t m_nTailleTables = 0;
    uint64_t m_nPositionTables = 0;
    CTableOperations m_Operations;
    CTableCles m_Conflits;
    CTableCles m_Suppressions;
    int32_t m_bCharge = 0;
    CXChaineW m_sVue;
    CFichierEchange* m_pEchange = nullptr;
    CComposanteReplication* m_pComposante;
    CPaquetEnreg m_tabPaquets[4];
};
