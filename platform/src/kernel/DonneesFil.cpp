// The threads' data blocks of the stand-in.
#include "DonneesFil.h"

#include <cxxabi.h>

// This library's own handle for the C++ runtime: a thread's end-of-thread call keeps the library
// mapped until it has run.
extern "C" [[gnu::visibility("hidden")]] void* __dso_handle;

[[gnu::tls_model("initial-exec")]] constinit thread_local stDonneesFil* tpDonneesFil = nullptr;

namespace
{
// When the thread ends, once the C++ thread variables made after the block are destroyed. The
// thread forgets its block first: whatever calls the layer from then on (a piece's destruction, a
// thread variable made before the block) gets a fresh block, freed in its turn.
void LibereDonneesFil(void* pBloc)
{
    auto* pDonnees = static_cast<stDonneesFil*>(pBloc);
    if (tpDonneesFil == pDonnees)
        tpDonneesFil = nullptr;
    for (int n = NB_PIECES_FIL - 1; n >= 0; --n)
    {
        const stPieceFil& Piece = pDonnees->tabPieces[n];
        if (Piece.pObjet != nullptr)
            Piece.pfnDetruit(Piece.pObjet);
    }
    delete pDonnees;
}
} // namespace

stDonneesFil& PlatformNouvellesDonneesFil()
{
    auto* pDonnees = new stDonneesFil;
    __cxxabiv1::__cxa_thread_atexit(LibereDonneesFil, pDonnees, &__dso_handle);
    tpDonneesFil = pDonnees;
    return *pDonnees;
}
