// What the window sources share: the table of top-level windows every process sees, and the
// delivery of messages to a window's thread, in this process or another.
#pragma once

#include "platform/Kernel.h"
#include "platform/Window.h"

#include <string>
#include <vector>

// A window handle is the creating process's id in its high 32 bits and that process's own count
// in the low ones: unique between processes, and it tells whose window it is.
inline uint32_t PlatformProcessusFenetre(HWND hFenetre)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hFenetre) >> 32);
}

// One top-level window as every process sees it.
struct stFenetrePartagee
{
    uint64_t nHandle = 0;
    uint32_t nProcessus = 0;
    uint32_t nThread = 0;
    uint64_t nProprietaire = 0;
    uint32_t nStyle = 0;
    uint32_t nStyleEtendu = 0;
    int32_t x = 0, y = 0, nLargeur = 0, nHauteur = 0;
    std::u16string sClasse;
    std::u16string sTitre;
};

// The table: windows in z-order, top first, and the foreground window (0: none). Windows of
// processes that have ended are left out.
struct stTableFenetres
{
    std::vector<stFenetrePartagee> fenetres;
    uint64_t nPremierPlan = 0;

    stFenetrePartagee* pTrouve(HWND hFenetre);
};

// Reads the table (bModifie false) or changes it: pfnChange runs on the table under the lock and
// answers whether to write it back. False when the table cannot be had.
template <typename F> bool PlatformTableFenetres(bool bModifie, F&& change);
bool PlatformTableFenetresBrute(bool bModifie, bool (*pfn)(stTableFenetres&, void*),
                                void* pContexte);

template <typename F> bool PlatformTableFenetres(bool bModifie, F&& change)
{
    return PlatformTableFenetresBrute(
        bModifie, [](stTableFenetres& table, void* p) { return (*static_cast<F*>(p))(table); },
        &change);
}

// Delivers a message to a window's thread. bNotice: handed to the window procedure while that
// thread waits for messages, never returned by GetMessageW; else posted. A window of this
// process's thread is queued; of another process, written to that process's mailbox.
bool PlatformLivre(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam, bool bNotice);
// Tells a window of the calling thread at once, any other through PlatformLivre as a notice.
void PlatformNotifie(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam);

// This process's windows, for the message sources.
// The procedure and thread of a window of this process; null procedure when it is not one.
WNDPROC PlatformProcedureFenetre(HWND hFenetre, DWORD& nThread);
// Forgets the scroll bars of a destroyed window.
void PlatformOublieBarres(HWND hFenetre);
// Forgets the properties of a destroyed window.
void PlatformOublieProprietes(HWND hFenetre);
// Opens this process's mailbox (once); false when it cannot be.
bool PlatformOuvreBoite();
// Drops a destroyed window's surface.
void PlatformOublieSurface(HWND hFenetre);
// A window of the thread (the filter's, when one is given) that needs painting; null when none.
HWND PlatformFenetreAPeindre(DWORD nThread, HWND hFiltre);
