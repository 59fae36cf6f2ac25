// Compression handle: the areas of one compression or expansion, run by the module's engine
// under its lock so that handles on several threads take turns.
#pragma once

#include "runtime/base/Memoire.h"
#include "runtime/buffers/CXMoteurLZW.h"

#include <cstdint>

class CXCompresseur
{
public:
    QZ_ALLOCATION_TAS

    explicit CXCompresseur(uint8_t nMethode);
    ~CXCompresseur() = default;
    CXCompresseur(const CXCompresseur&) = delete;
    CXCompresseur& operator=(const CXCompresseur&) = delete;

    // 0 stays 0 and anything else is the LZW method; 0 asked once bound keeps the method.
    void SetMethode(uint8_t nMethode);
    uint8_t nGetMethode() const { return m_nMethode; }

    // The bytes to compress, or the block to expand.
    void SetEntree(const uint8_t* pEntree, int32_t nLongueur)
    {
        m_pEntree = pEntree;
        m_nEntree = nLongueur;
    }
    // The output area; for a compression it needs nTailleMax of the input.
    void SetSortie(uint8_t* pSortie, int32_t nCapacite)
    {
        m_pSortie = pSortie;
        m_nCapaciteSortie = nCapacite;
    }
    int32_t nTailleMax(int32_t n) const { return m_pMoteur->nTailleMax(n); }
    int32_t nTailleBloc(const uint8_t* pBloc, int32_t nLongueur) const
    {
        return m_pMoteur->nTailleBloc(pBloc, nLongueur);
    }
    int32_t nTailleDecompressee(const uint8_t* pBloc, int32_t nLongueur) const
    {
        return m_pMoteur->nTailleDecompressee(pBloc, nLongueur);
    }

    // The size of the block written to the output area (0: the area is too small).
    int32_t nCompresse();
    // The bytes produced, 0 for a block that cannot be decoded or does not fit.
    int32_t nDecompresse();

private:
    template <typename F> int32_t nSousVerrou(F Travail);

    CXMoteurCompression* m_pMoteur = nullptr;
    uint8_t m_nMethode = 255;
    const uint8_t* m_pEntree = nullptr;
    int32_t m_nEntree = 0;
    uint8_t* m_pSortie = nullptr;
    int32_t m_nCapaciteSortie = 0;
};
