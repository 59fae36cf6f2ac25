// A thread's data of the stand-in: one block per thread, made on first use and freed when the
// thread ends, of which only the address lives in the threads' initial block.
#pragma once

#include "platform/Thread.h"

#include <cstdint>

// Why only an address: the heap counters and the last error, read at nearly every call, are in the
// initial block, which puts the library's whole thread data there; and a program that did not
// link the library can load it later only while the C library's reserve for such modules, a few
// hundred bytes shared by all of them, holds that. tools/tls-modules.sh bounds what stays there.

struct stModulePlateforme;

// What a file keeps per thread beyond a word: its object, made by that file on first use and
// destroyed by the function it gave when the thread ends.
struct stPieceFil
{
    void* pObjet = nullptr;
    void (*pfnDetruit)(void*) = nullptr;
};

enum ePieceFil
{
    PIECE_CONVERTISSEURS, // text/CodePage.cpp: iconv converters by page and direction
    PIECE_COLLATEURS,     // text/Locale.cpp: ICU collators by locale and flags
    PIECE_INFO_ERREUR,    // com/InfoErreur.cpp: the thread's error information
    NB_PIECES_FIL
};

struct stValeurTls
{
    LPVOID pValeur = nullptr;
    uint32_t nGeneration = 0;
};

struct stDonneesFil
{
    // Thread-local slots: a value reads as null unless stored under the slot's current owner.
    stValeurTls tabValeursTls[TLS_MINIMUM_AVAILABLE];
    // 0 until the thread sets its own locale.
    LCID nLocale = 0;
    int nInitialisationsCom = 0;
    // The module whose static initialisers are running, to receive its declared entry.
    stModulePlateforme* pModuleEnChargement = nullptr;
    // installation/InstallationCabinet.cpp: while an installation's check runs, its staged files
    // by place.
    const void* pInstallationEnAttente = nullptr;
    stPieceFil tabPieces[NB_PIECES_FIL];
};

[[gnu::tls_model("initial-exec")]] extern constinit thread_local stDonneesFil* tpDonneesFil;

// The calling thread's block, made on its first use, out of line.
stDonneesFil& PlatformNouvellesDonneesFil();

inline stDonneesFil& PlatformDonneesFil()
{
    stDonneesFil* pDonnees = tpDonneesFil;
    return pDonnees != nullptr ? *pDonnees : PlatformNouvellesDonneesFil();
}

// For a read, which makes no block: null while the thread has none, and every field then reads
// as a new block's.
inline const stDonneesFil* PlatformDonneesFilLues()
{
    return tpDonneesFil;
}

// The thread's piece of the kind, made with `new T` on first use.
template <typename T> T& PlatformPieceFil(ePieceFil nPiece)
{
    stPieceFil& Piece = PlatformDonneesFil().tabPieces[nPiece];
    if (Piece.pObjet == nullptr)
    {
        Piece.pObjet = new T;
        Piece.pfnDetruit = [](void* pObjet) { delete static_cast<T*>(pObjet); };
    }
    return *static_cast<T*>(Piece.pObjet);
}
