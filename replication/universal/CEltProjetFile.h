// A product file of numbered project elements kept in successive versions: the version chain is
// walked, one version's element table (and its name table) is read, and an element's bytes are
// copied into a memory buffer.
#pragma once

#include "CQZFile.h"

#include <runtime/containers/CXListe.h>

#include <cstdint>

class CXTamponMemoire;

constexpr int32_t TAILLE_NOM_ELEMENT = 261;

// One record of a version's name table.
struct stNomElement
{
    uint8_t tabOctets[16];
    char16_t szNom[TAILLE_NOM_ELEMENT + 1];
};

class CEltProjetFile : public CQZFile
{
public:
    explicit CEltProjetFile(uint32_t nType) : CQZFile(nType), m_listeVersions(8) {}
    ~CEltProjetFile();
    CEltProjetFile(const CEltProjetFile&) = delete;
    CEltProjetFile& operator=(const CEltProjetFile&) = delete;

    void Detruit(uint32_t nDrapeaux) override;
    // Frees the tables, then closes the stream.
    int32_t bFerme() override;
    bool bLitEntete(uint64_t& nPosition) override;

    // A table already read is resized, its entries kept up to the smaller count.
    bool bSetNombreElements(uint32_t n);
    // 0 asks for the newest; after opening, the number of versions the file holds.
    void SetVersionDemandee(uint32_t nVersion) { m_nVersionDemandee = nVersion; }

    bool bLitElement(uint32_t nIndex, CXTamponMemoire* pTampon);
    uint32_t nGetTailleElement(uint32_t nIndex) const;
    // From the file's start; 0 for an index outside the table.
    uint64_t nGetPositionElement(uint32_t nIndex) const;

    uint32_t nGetNombreElements() const { return m_nNombreElements; }
    uint32_t nGetNombreNoms() const { return m_nNombreNoms; }
    const stNomElement* pGetNom(uint32_t nIndex) const
    {
        return nIndex < m_nNombreNoms ? &m_pNoms[nIndex] : nullptr;
    }
    uint32_t nGetVersionDemandee() const { return m_nVersionDemandee; }
    uint32_t nGetVersionBloc() const { return m_nVersionBloc; }
    uint64_t nGetDebutBloc() const { return m_nDebutBloc; }
    uint64_t nGetPositionTable() const { return m_nPositionTable; }
    uint64_t nGetDebutDonnees() const { return m_nDebutBloc + 8 + m_nLongueurBloc; }
    const char* pszGetTexteVersion() const { return m_szVersion; }

    // The reader's own version: major 9.
    static constexpr uint32_t VERSION_LECTEUR = 0x00090000;

private:
    void LibereTables();
    bool bLitBloc(uint64_t nDebut);
    // Reads n bytes at a position; a short read leaves the "expected bytes" text.
    bool bLitOctets(uint64_t nPosition, void* p, uint32_t n, CXError*& pErreur);
    bool bEchecBloc(CXError* pErreur);

    uint32_t m_nVersionBloc = 0;
    uint32_t m_nEntierEntete = 0;
    uint64_t m_nDebutChaine = 0;
    uint32_t m_nNombreElements = 0;
    uint32_t m_nNombreNoms = 0;
    uint32_t m_nVersionDemandee = 0;
    uint32_t m_nLongueurBloc = 0;
    uint64_t m_nDebutBloc = 0;
    uint64_t m_nPositionTable = 0;
    uint64_t m_nPositionNoms = 0;
    uint16_t m_tabMots[5] = {};
    char m_szVersion[12] = {};
    uint32_t m_nNombreLu = 0;
    uint8_t* m_pTable = nullptr; // m_nNombreElements x 5 bytes: flags, size
    stNomElement* m_pNoms = nullptr;
    CXListe m_listeVersions; // the chain's block starts, in file order
};
