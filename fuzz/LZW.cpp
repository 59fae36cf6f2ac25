// Fuzz target of block expansion: any bytes as a block, expanded into an output area of exactly
// the size the control byte picks, so that a write past it shows; then the same bytes compressed
// and expanded again, which must give them back.
//
// Input: one control byte (0: the area is the size the header promises, up to 1 MiB; otherwise
// that many bytes), then the block.
#include "runtime/buffers/CXCompresseur.h"

#include "Verifie.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 1 || nTaille > (1u << 20))
        return 0;
    // The block in an area of its exact size, so that reading past it is caught.
    const std::vector<uint8_t> bloc(pDonnees + 1, pDonnees + nTaille);
    const auto nBloc = static_cast<int32_t>(bloc.size());
    CXCompresseur compresseur(METHODE_LZW);

    int32_t nCapacite = pDonnees[0];
    if (nCapacite == 0)
    {
        const int32_t nPromis = compresseur.nTailleDecompressee(bloc.data(), nBloc);
        nCapacite = nPromis >= 0 && nPromis <= (1 << 20) ? nPromis : 0;
    }
    std::vector<uint8_t> sortie(static_cast<size_t>(nCapacite));
    compresseur.SetEntree(bloc.data(), nBloc);
    compresseur.SetSortie(sortie.data(), nCapacite);
    const int32_t nProduit = compresseur.nDecompresse();
    Verifie(nProduit >= 0 && nProduit <= nCapacite);
    if (nProduit > 0)
        Verifie(nProduit == compresseur.nTailleDecompressee(bloc.data(), nBloc));

    std::vector<uint8_t> compresse(static_cast<size_t>(compresseur.nTailleMax(nBloc)));
    compresseur.SetEntree(bloc.data(), nBloc);
    compresseur.SetSortie(compresse.data(), static_cast<int32_t>(compresse.size()));
    const int32_t nCompresse = compresseur.nCompresse();
    Verifie(nCompresse > 0 && nCompresse <= nBloc + 5);
    compresse.resize(static_cast<size_t>(nCompresse));
    Verifie(compresseur.nTailleBloc(compresse.data(), nCompresse) == nCompresse);
    std::vector<uint8_t> retour(bloc.size());
    compresseur.SetEntree(compresse.data(), nCompresse);
    compresseur.SetSortie(retour.data(), nBloc);
    Verifie(compresseur.nDecompresse() == nBloc || nBloc == 0);
    Verifie(retour == bloc);
    return 0;
}
