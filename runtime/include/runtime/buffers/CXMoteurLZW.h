// Block compression engine: a byte range becomes a self-describing block (stored, or the
// library's LZW with variable code width, dictionary resets and a ratio watch) and back. One
// engine per module serves every compression handle, one call at a time under its lock. Block
// layout: docs/compressed-blocks.md.
#pragma once

#include "runtime/base/Memoire.h"

#include <platform/Thread.h>

#include <cstddef>
#include <cstdint>

// Methods of the block header's first byte.
constexpr uint8_t METHODE_STOCKE = 0;
constexpr uint8_t METHODE_LZW_ANCIEN = 2; // sizes readable, contents never expanded
constexpr uint8_t METHODE_LZW = 4;
constexpr int32_t TAILLE_ENTETE_STOCKE = 5;
constexpr int32_t TAILLE_ENTETE_LZW = 11;

// The most an LZW code stream of this many bytes can expand to: its n codes of at least 9 bits
// each stand for strings one byte longer at most than the previous one. A header promising more
// lies, and nobody makes room for it.
inline int64_t nDecompresseMaxLZW(uint32_t nLongueurCodes)
{
    const int64_t nCodes = int64_t{nLongueurCodes} * 8 / 9;
    return nCodes * (nCodes + 1) / 2;
}

class CXMoteurCompression
{
public:
    QZ_ALLOCATION_TAS

    // Slot 0: deleting destructor (bit 0: free the memory).
    virtual void Detruit(uint32_t nDrapeaux) = 0;
    // Total size of the block from its header; -1 for another method or a header not all there.
    virtual int32_t nTailleBloc(const uint8_t* pBloc, int32_t nLongueur) = 0;
    // Data length (stored) or unpacked length (LZW); -1 for another method or a short header.
    virtual int32_t nTailleDecompressee(const uint8_t* pBloc, int32_t nLongueur) = 0;
    // Output room needed to compress n bytes.
    virtual int32_t nTailleMax(int32_t n) = 0;
    // Compresses the input area into the output area; answers the block size, 0 when the output
    // area is smaller than nTailleMax of the input.
    virtual int32_t nCompresse() = 0;
    // Expands the block of the input area into the output area; answers the bytes produced, 0
    // for a block that cannot be decoded or does not fit.
    virtual int32_t nDecompresse() = 0;
    // Writes the header of a method at the start of the output area.
    virtual void EcritEntete(uint8_t nMethode, uint32_t nLongueurCodes) = 0;

    void Verrouille() { EnterCriticalSection(&m_verrou); }
    void Deverrouille() { LeaveCriticalSection(&m_verrou); }
    void SetZones(const uint8_t* pEntree, int32_t nEntree, uint8_t* pSortie, int32_t nCapacite)
    {
        m_pEntree = pEntree;
        m_nEntree = nEntree;
        m_pSortie = pSortie;
        m_nCapaciteSortie = nCapacite;
    }

protected:
    CXMoteurCompression() { InitializeCriticalSection(&m_verrou); }
    ~CXMoteurCompression() { DeleteCriticalSection(&m_verrou); }

    const uint8_t* m_pEntree = nullptr;
    int32_t m_nEntree = 0;
    uint8_t* m_pSortie = nullptr;
    int32_t m_nCapaciteSortie = 0;
    CRITICAL_SECTION m_verrou;
};

struct stTablesCodeurLZW;

class CXMoteurLZW : public CXMoteurCompression
{
public:
    CXMoteurLZW() = default;
    ~CXMoteurLZW() { LibereTables(); }
    CXMoteurLZW(const CXMoteurLZW&) = delete;
    CXMoteurLZW& operator=(const CXMoteurLZW&) = delete;

    void Detruit(uint32_t nDrapeaux) override;
    int32_t nTailleBloc(const uint8_t* pBloc, int32_t nLongueur) override;
    int32_t nTailleDecompressee(const uint8_t* pBloc, int32_t nLongueur) override;
    int32_t nTailleMax(int32_t n) override { return n + 7; }
    int32_t nCompresse() override;
    int32_t nDecompresse() override;
    void EcritEntete(uint8_t nMethode, uint32_t nLongueurCodes) override;

private:
    // Decoder's entry: its string is already in the output, at this offset, of this length.
    struct stEtendue
    {
        uint32_t nDebut;
        uint32_t nLongueur;
    };

    bool bAlloueTablesCodeur();
    void LibereTables();
    void RemetDictionnaire();
    void Emet(uint32_t nCode);
    // The place is the empty one where the lookup of the pair ended.
    void AjouteEntreeCodeur(uint32_t nCode, uint32_t nOctet, uint32_t nPlace);
    void TestTaux();
    int32_t nStocke();
    // The LZW pass over the input, tables allocated; the block size.
    int32_t nCompresseLZW();
    int32_t nDecodeLZW(uint32_t nLongueurCodes, uint32_t nDecompresse);

    uint32_t m_nLargeur = 9;
    uint32_t m_nLimite = 512;
    uint32_t m_nProchainCode = 258;
    stTablesCodeurLZW* m_pTables = nullptr; // the encoder's
    stEtendue* m_pEtendues = nullptr;       // 65536 entries
    double m_dMeilleurTaux = 0;
    uint32_t m_nBits = 0;
    uint32_t m_nNombreBits = 0;
    int32_t m_nPositionEntree = 0;
    int32_t m_nPositionSortie = 0;
};

// The module's engine, shared by every compression handle of the module.
extern CXMoteurLZW gclMoteurLZW;
