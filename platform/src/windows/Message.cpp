// Message queues, one per thread, and each process's mailbox: a named pipe under the device root
// through which other processes post to its windows. Records of the mailbox are 32 bytes
// {u64 window, u32 message, u32 notice flag, u64 wParam, u64 lParam}, little-endian; a pipe
// writes records of that size whole, so writers never interleave.
#include "Etat.h"
#include "FenetreInterne.h"
#include "Interne.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
// Each record is four 8-byte words: the window, the message in the low 32 bits with the notice
// flag in the high 32, then wParam and lParam.
constexpr size_t gnTailleRecord = 32;

struct stElement
{
    // The message as it will be returned, with its time set when it was queued or taken from the
    // mailbox.
    MSG message;
    // Handed to the window procedure while the thread waits, never returned to it.
    bool bNotice;
};

// A window timer owned by the thread that set it; echeance is the next time it is due.
struct stMinuterie
{
    HWND hFenetre;
    UINT_PTR nIdentifiant;
    // At least 1 ms, because SetTimer raises zero to one.
    std::chrono::milliseconds intervalle;
    std::chrono::steady_clock::time_point echeance;
};

// One thread's queue, held by shared_ptr so that a poster and the owning thread can both use it
// after the map lock is released.
struct stFile
{
    // Guards elements and minuteries, never the map.
    std::mutex verrou;
    std::deque<stElement> elements;
    std::vector<stMinuterie> minuteries;
    // Wakes the thread when something is queued.
    int nEvenement = -1;

    ~stFile()
    {
        if (nEvenement >= 0)
        {
            close(nEvenement);
        }
    }
};

// verrou guards the map of queues; verrouBoite guards nBoite and serialises draining the mailbox.
struct stFiles
{
    std::mutex verrou;
    // Entries are added on first use for any thread id, by the thread itself or by one posting to
    // it, and nothing here removes them.
    std::map<DWORD, std::shared_ptr<stFile>> files;
    std::mutex verrouBoite;
    // Stays -1 until PlatformOuvreBoite succeeds; without it, GetMessageW polls only the eventfd.
    int nBoite = -1;
};

stFiles& Files()
{
    // Never destroyed, like the other process-wide state, so queues outlive static destructors.
    static auto* pFiles = new stFiles;
    return *pFiles;
}

std::shared_ptr<stFile> FileDe(DWORD nThread)
{
    stFiles& files = Files();
    std::lock_guard verrou(files.verrou);
    std::shared_ptr<stFile>& pFile = files.files[nThread];
    if (pFile == nullptr)
    {
        pFile = std::make_shared<stFile>();
        // Non-blocking, so that a full counter makes write fail with EAGAIN instead of blocking,
        // and the draining loop in GetMessageW stops at zero.
        pFile->nEvenement = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    return pFile;
}

std::string CheminBoite(uint32_t nProcessus)
{
    const std::string sDossier = PlatformDossierEtat("windows");
    // Empty when there is no state directory, which makes both opening and posting to a mailbox
    // fail.
    return sDossier.empty() ? std::string() : sDossier + "/" + std::to_string(nProcessus) + ".fifo";
}

DWORD Maintenant()
{
    // Steady-clock milliseconds cut to 32 bits, so the value wraps after 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
}

bool bEmpile(DWORD nThread, const MSG& message, bool bNotice)
{
    std::shared_ptr<stFile> pFile = FileDe(nThread);
    {
        std::lock_guard verrou(pFile->verrou);
        // The element is queued before the wake is signalled, so a thread woken by the counter
        // always finds it.
        pFile->elements.push_back({message, bNotice});
    }
    const uint64_t nUn = 1;
    // EAGAIN means the counter is already at its maximum, so a wake is pending and the post still
    // counts as delivered.
    return write(pFile->nEvenement, &nUn, sizeof(nUn)) == sizeof(nUn) || errno == EAGAIN;
}

uint64_t Lit64(const uint8_t* p)
{
    uint64_t n = 0;
    for (int i = 7; i >= 0; --i)
    {
        // Reads the highest byte first, so bytes 01 00 00 00 00 00 00 00 give 1.
        n = n << 8 | p[i];
    }
    return n;
}

void Ecrit64(uint8_t* p, uint64_t n)
{
    for (int i = 0; i < 8; ++i)
    {
        p[i] = static_cast<uint8_t>(n >> (8 * i));
    }
}

// Moves what other processes wrote to the mailbox into the queues of the windows' threads.
void Releve()
{
    stFiles& files = Files();
    // Only one thread drains at a time, so records are not split between two readers.
    std::lock_guard verrou(files.verrouBoite);
    if (files.nBoite < 0)
    {
        return;
    }
    // 64 whole records per read.
    uint8_t ac[gnTailleRecord * 64];
    ssize_t n;
    // The mailbox is non-blocking, so read returns -1 with EAGAIN once it is empty, which ends the
    // loop.
    while ((n = read(files.nBoite, ac, sizeof(ac))) > 0)
    {
        // A tail shorter than a record is skipped.
        for (size_t i = 0; i + gnTailleRecord <= static_cast<size_t>(n); i += gnTailleRecord)
        {
            const uint8_t* p = ac + i;
            MSG message{};
            message.hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(Lit64(p)));
            message.message = static_cast<UINT>(Lit64(p + 8));
            // The notice flag is the high half of the same word whose low half is the message.
            const bool bNotice = (Lit64(p + 8) >> 32) != 0;
            message.wParam = static_cast<WPARAM>(Lit64(p + 16));
            message.lParam = static_cast<LPARAM>(Lit64(p + 24));
            message.time = Maintenant();
            DWORD nThread = 0;
            // Mail for a window with no procedure here is dropped; otherwise nThread receives its
            // owning thread.
            if (PlatformProcedureFenetre(message.hwnd, nThread) != nullptr)
            {
                bEmpile(nThread, message, bNotice);
            }
        }
    }
}

bool bCorrespond(const MSG& message, HWND hFiltre, UINT nPremier, UINT nDernier)
{
    // WM_QUIT matches every filter, so a filtered wait still sees it.
    if (message.message == WM_QUIT)
    {
        return true;
    }
    // A zero range accepts every message; a range of WM_TIMER to WM_TIMER accepts only timers.
    return (hFiltre == nullptr || message.hwnd == hFiltre) &&
           ((nPremier == 0 && nDernier == 0) ||
            (message.message >= nPremier && message.message <= nDernier));
}

// Hands the thread's notices to their windows, then takes its first matching posted message.
bool bPrend(MSG* pMessage, HWND hFiltre, UINT nPremier, UINT nDernier, bool bRetire)
{
    // The mailbox is drained first, so that mail from other processes reaches this thread's queue
    // before the search.
    Releve();
    std::shared_ptr<stFile> pFile = FileDe(GetCurrentThreadId());
    for (;;)
    {
        // Notices are taken one at a time, whatever the filter and even without removal.
        stElement element{};
        {
            std::lock_guard verrou(pFile->verrou);
            auto it = std::find_if(pFile->elements.begin(), pFile->elements.end(),
                                   [](const stElement& e) { return e.bNotice; });
            if (it == pFile->elements.end())
            {
                break;
            }
            element = *it;
            // The lock is released before the procedure runs, because a procedure that posts to
            // its own thread takes this lock again and the mutex is not recursive.
            pFile->elements.erase(it);
        }
        DWORD nThread = 0;
        // A notice for a window that no longer has a procedure is discarded.
        if (WNDPROC pfnProc = PlatformProcedureFenetre(element.message.hwnd, nThread))
        {
            pfnProc(element.message.hwnd, element.message.message, element.message.wParam,
                    element.message.lParam);
        }
    }
    {
        std::lock_guard verrou(pFile->verrou);
        // Queue order, first matching posted message; without bRetire it stays queued for the next
        // call.
        for (auto it = pFile->elements.begin(); it != pFile->elements.end(); ++it)
        {
            if (bCorrespond(it->message, hFiltre, nPremier, nDernier))
            {
                *pMessage = it->message;
                if (bRetire)
                {
                    pFile->elements.erase(it);
                }
                return true;
            }
        }
    }
    // Painting comes when nothing is posted, and stays due until the window is painted.
    MSG peinture{nullptr, WM_PAINT, 0, 0, Maintenant(), {}};
    // Asked only when no posted message matched, so posted messages come before painting.
    peinture.hwnd = PlatformFenetreAPeindre(GetCurrentThreadId(), hFiltre);
    if (peinture.hwnd != nullptr && bCorrespond(peinture, hFiltre, nPremier, nDernier))
    {
        *pMessage = peinture;
        return true;
    }
    // Nothing queued and nothing to paint: a timer that is due, as its own message.
    std::lock_guard verrou(pFile->verrou);
    // One instant for every timer in this pass, both to test due times and to rearm.
    const auto maintenant = std::chrono::steady_clock::now();
    for (auto it = pFile->minuteries.begin(); it != pFile->minuteries.end();)
    {
        DWORD nThread = 0;
        if (PlatformProcedureFenetre(it->hFenetre, nThread) == nullptr)
        {
            // Timers whose window is gone are removed here, as they are met.
            it = pFile->minuteries.erase(it);
            continue;
        }
        const MSG message{it->hFenetre, WM_TIMER, it->nIdentifiant, 0, Maintenant(), {}};
        // The first due timer in vector order that matches wins; a timer not yet due is skipped.
        if (it->echeance <= maintenant && bCorrespond(message, hFiltre, nPremier, nDernier))
        {
            *pMessage = message;
            if (bRetire)
                it->echeance = maintenant + it->intervalle;
            return true;
        }
        ++it;
    }
    return false;
}

// How long GetMessageW may wait before a timer of the thread is due; -1 without timers.
int nAvantMinuterie(stFile& file)
{
    std::lock_guard verrou(file.verrou);
    if (file.minuteries.empty())
        return -1;
    // The earliest due time of all the thread's timers.
    auto prochaine = file.minuteries.front().echeance;
    for (const stMinuterie& minuterie : file.minuteries)
        prochaine = std::min(prochaine, minuterie.echeance);
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
        prochaine - std::chrono::steady_clock::now());
    // One is added because duration_cast truncates: 2.4 ms left gives 2, then 3, so poll does not
    // wake just before the timer and spin. An overdue timer gives 0.
    return static_cast<int>(std::max<long long>(0, reste.count() + 1));
}
} // namespace

bool PlatformOuvreBoite()
{
    stFiles& files = Files();
    std::lock_guard verrou(files.verrouBoite);
    // Opening again is a no-op while the mailbox is open.
    if (files.nBoite >= 0)
    {
        return true;
    }
    const std::string sChemin = CheminBoite(GetCurrentProcessId());
    if (sChemin.empty())
    {
        return false;
    }
    // A mailbox left by an earlier process of the same id.
    unlink(sChemin.c_str());
    // Mode 0600: only processes of the same user can open it.
    if (mkfifo(sChemin.c_str(), 0600) != 0)
    {
        return false;
    }
    // Opened for writing too, so that it never reads as closed between writers.
    files.nBoite = open(sChemin.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // Reading side of the mailbox; failure leaves nBoite at -1, so a later call tries again.
    return files.nBoite >= 0;
}

// Same process: straight to the window thread's queue. Any other process: one record written to
// that process's mailbox.
bool PlatformLivre(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam, bool bNotice)
{
    const uint32_t nProcessus = PlatformProcessusFenetre(hFenetre);
    if (nProcessus == GetCurrentProcessId())
    {
        DWORD nThread = 0;
        if (PlatformProcedureFenetre(hFenetre, nThread) == nullptr)
        {
            return false;
        }
        MSG message{hFenetre, nMessage, wParam, lParam, Maintenant(), {}};
        return bEmpile(nThread, message, bNotice);
    }
    const std::string sChemin = CheminBoite(nProcessus);
    // No reader: the process has ended.
    const int nBoite =
        sChemin.empty() ? -1 : open(sChemin.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (nBoite < 0)
    {
        return false;
    }
    uint8_t ac[gnTailleRecord];
    Ecrit64(ac, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hFenetre)));
    // The notice flag goes into the high 32 bits of the message word, as Releve reads it.
    Ecrit64(ac + 8, uint64_t{nMessage} | uint64_t{bNotice ? 1u : 0u} << 32);
    Ecrit64(ac + 16, static_cast<uint64_t>(wParam));
    Ecrit64(ac + 24, static_cast<uint64_t>(lParam));
    // A short or failed write counts as not delivered.
    const bool bOk = write(nBoite, ac, sizeof(ac)) == static_cast<ssize_t>(sizeof(ac));
    close(nBoite);
    return bOk;
}

void PlatformNotifie(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    DWORD nThread = 0;
    WNDPROC pfnProc = PlatformProcedureFenetre(hFenetre, nThread);
    // The window's own thread runs the procedure at once; another thread or process gets a notice,
    // run when it next looks for a message. The procedure's result is discarded.
    if (pfnProc != nullptr && nThread == GetCurrentThreadId())
    {
        pfnProc(hFenetre, nMessage, wParam, lParam);
        return;
    }
    PlatformLivre(hFenetre, nMessage, wParam, lParam, true);
}

BOOL GetMessageW(MSG* pMessage, HWND hFenetre, UINT nPremier, UINT nDernier)
{
    if (pMessage == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    try
    {
        std::shared_ptr<stFile> pFile = FileDe(GetCurrentThreadId());
        // Each pass looks for a message first and waits only when there is none.
        while (!bPrend(pMessage, hFenetre, nPremier, nDernier, true))
        {
            // Waits on the thread's eventfd and, when open, the mailbox; a mailbox fd of -1 leaves
            // only one entry to poll.
            pollfd attentes[2] = {{pFile->nEvenement, POLLIN, 0}, {-1, POLLIN, 0}};
            {
                std::lock_guard verrou(Files().verrouBoite);
                attentes[1].fd = Files().nBoite;
            }
            // Timeout until the next timer, or -1, no limit, without timers; EINTR just loops back
            // to bPrend.
            if (poll(attentes, attentes[1].fd >= 0 ? 2 : 1, nAvantMinuterie(*pFile)) < 0 &&
                errno != EINTR)
            {
                return Echec(ERROR_INVALID_HANDLE, BOOL{-1});
            }
            uint64_t n;
            // The counter is emptied after waking and before the next search, so a post made after
            // that search still finds it nonzero and wakes the next poll.
            while (read(pFile->nEvenement, &n, sizeof(n)) > 0)
            {
            }
        }
        // FALSE for WM_QUIT, whose wParam holds the PostQuitMessage code; -1 is reserved for
        // errors.
        return pMessage->message == WM_QUIT ? FALSE : TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, BOOL{-1});
    }
}

BOOL PeekMessageW(MSG* pMessage, HWND hFenetre, UINT nPremier, UINT nDernier, UINT nRetrait)
{
    if (pMessage == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    try
    {
        // Never waits; only the PM_REMOVE bit of nRetrait is read.
        return bPrend(pMessage, hFenetre, nPremier, nDernier, (nRetrait & PM_REMOVE) != 0) ? TRUE
                                                                                           : FALSE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

BOOL TranslateMessage(const MSG*)
{
    // No keyboard here: there is never a character message to make.
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* pMessage)
{
    DWORD nThread = 0;
    // The procedure runs on the caller's thread whichever thread owns the window; a null window
    // such as that of WM_QUIT gives 0.
    WNDPROC pfnProc =
        pMessage != nullptr ? PlatformProcedureFenetre(pMessage->hwnd, nThread) : nullptr;
    if (pfnProc == nullptr)
    {
        return 0;
    }
    return pfnProc(pMessage->hwnd, pMessage->message, pMessage->wParam, pMessage->lParam);
}

BOOL PostMessageW(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    try
    {
        if (hFenetre == nullptr)
        {
            // A thread message: its null window matches only filters whose window is null.
            MSG message{nullptr, nMessage, wParam, lParam, Maintenant(), {}};
            return bEmpile(GetCurrentThreadId(), message, false) ? TRUE : FALSE;
        }
        // Any delivery failure, including a dead or unknown process, is reported as an invalid
        // window.
        return PlatformLivre(hFenetre, nMessage, wParam, lParam, false)
                   ? TRUE
                   : Echec(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

LRESULT SendMessageW(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    DWORD nThread = 0;
    WNDPROC pfnProc = PlatformProcedureFenetre(hFenetre, nThread);
    if (pfnProc == nullptr)
    {
        return Echec(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
    }
    // Calls across threads are refused rather than waited for.
    if (nThread != GetCurrentThreadId())
    {
        return Echec(ERROR_ACCESS_DENIED, LRESULT{0});
    }
    return pfnProc(hFenetre, nMessage, wParam, lParam);
}

void PostQuitMessage(int nCode)
{
    try
    {
        // The exit code travels in wParam.
        MSG message{nullptr, WM_QUIT, static_cast<WPARAM>(nCode), 0, Maintenant(), {}};
        bEmpile(GetCurrentThreadId(), message, false);
    }
    catch (...)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
}

UINT_PTR SetTimer(HWND hFenetre, UINT_PTR nIdentifiant, UINT nMillisecondes, void* pfnProcedure)
{
    DWORD nThread = 0;
    // Timer procedures are refused, and so is a window that does not belong to the calling thread.
    if (pfnProcedure != nullptr || PlatformProcedureFenetre(hFenetre, nThread) == nullptr ||
        nThread != GetCurrentThreadId())
    {
        return Echec(ERROR_INVALID_PARAMETER, UINT_PTR{0});
    }
    try
    {
        std::shared_ptr<stFile> pFile = FileDe(nThread);
        std::lock_guard verrou(pFile->verrou);
        // Zero milliseconds becomes 1.
        const std::chrono::milliseconds intervalle(std::max<UINT>(nMillisecondes, 1));
        const stMinuterie minuterie{hFenetre, nIdentifiant, intervalle,
                                    std::chrono::steady_clock::now() + intervalle};
        for (stMinuterie& existante : pFile->minuteries)
        {
            if (existante.hFenetre == hFenetre && existante.nIdentifiant == nIdentifiant)
            {
                // Setting the same window and identifier again replaces the timer and restarts its
                // interval.
                existante = minuterie;
                // The result is never 0, which is the failure value.
                return nIdentifiant != 0 ? nIdentifiant : 1;
            }
        }
        pFile->minuteries.push_back(minuterie);
        return nIdentifiant != 0 ? nIdentifiant : 1;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, UINT_PTR{0});
    }
}

BOOL KillTimer(HWND hFenetre, UINT_PTR nIdentifiant)
{
    DWORD nThread = 0;
    if (PlatformProcedureFenetre(hFenetre, nThread) == nullptr)
    {
        return Echec(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    }
    // Found through the window's owning thread, so any thread can kill a timer.
    std::shared_ptr<stFile> pFile = FileDe(nThread);
    std::lock_guard verrou(pFile->verrou);
    const auto nAvant = pFile->minuteries.size();
    std::erase_if(pFile->minuteries, [&](const stMinuterie& m) {
        return m.hFenetre == hFenetre && m.nIdentifiant == nIdentifiant;
    });
    // FALSE when no timer of that window and identifier existed.
    return nAvant != pFile->minuteries.size() ? TRUE : Echec(ERROR_INVALID_PARAMETER, FALSE);
}
