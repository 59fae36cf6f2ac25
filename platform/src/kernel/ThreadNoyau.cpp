// Threads as kernel objects: the thread holds its object, so a closed handle leaves it running,
// and a wait on the handle ends when the function has answered.
#include "Interne.h"
#include "ObjetNoyau.h"
#include "platform/Kernel.h"
#include "platform/Process.h"
#include "platform/Testing.h"
#include "platform/Thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// What the thread and its handle share: the thread outlives its handle.
struct stEtatThread
{
    std::mutex verrou;
    std::condition_variable condition;
    // Set from CREATE_SUSPENDED and cleared by the first nReprend, so suspension is a flag rather
    // than a count.
    bool bSuspendu = false;
    // Set when the last CXThread goes, so that a thread still waiting while suspended can return
    // without running.
    bool bAbandonne = false;
    bool bFini = false;
    DWORD nCode = 0;
};

class CXThread : public CXObjetNoyau
{
public:
    explicit CXThread(std::shared_ptr<stEtatThread> pEtat) : m_pEtat(std::move(pEtat)) {}
    // A thread still held when its last handle goes never runs.
    ~CXThread() override
    {
        std::lock_guard verrou(m_pEtat->verrou);
        m_pEtat->bAbandonne = true;
        m_pEtat->condition.notify_all();
    }

    DWORD nAttend(DWORD nMillisecondes) override
    {
        stEtatThread& etat = *m_pEtat;
        std::unique_lock verrou(etat.verrou);
        const auto bFini = [&etat] { return etat.bFini; };
        // INFINITE waits with no deadline; any other value is a bound in milliseconds, and
        // wait_for with the predicate returns false only if bFini is still false when that bound
        // ends.
        if (nMillisecondes == INFINITE)
            etat.condition.wait(verrou, bFini);
        else if (!etat.condition.wait_for(verrou, std::chrono::milliseconds(nMillisecondes), bFini))
            return WAIT_TIMEOUT;
        return WAIT_OBJECT_0;
    }

    DWORD nReprend()
    {
        std::lock_guard verrou(m_pEtat->verrou);
        // Gives 1 when the thread was suspended and 0 otherwise, so a second ResumeThread on the
        // same thread returns 0.
        const DWORD nAvant = m_pEtat->bSuspendu ? 1 : 0;
        m_pEtat->bSuspendu = false;
        m_pEtat->condition.notify_all();
        return nAvant;
    }

    DWORD nCode()
    {
        std::lock_guard verrou(m_pEtat->verrou);
        // Until the start function has returned, the code reads as STILL_ACTIVE.
        return m_pEtat->bFini ? m_pEtat->nCode : STILL_ACTIVE;
    }

private:
    std::shared_ptr<stEtatThread> m_pEtat;
};

void Execute(const std::shared_ptr<stEtatThread>& pEtat, LPTHREAD_START_ROUTINE pfnDebut,
             LPVOID pParametre)
{
    {
        std::unique_lock verrou(pEtat->verrou);
        // A suspended thread blocks here until nReprend clears the flag or its handle object is
        // destroyed.
        pEtat->condition.wait(verrou, [&pEtat] { return !pEtat->bSuspendu || pEtat->bAbandonne; });
        // Still suspended here means abandoned: the start function is never called and bFini stays
        // false.
        if (pEtat->bSuspendu)
            return;
    }
    const DWORD nCode = pfnDebut(pParametre);
    std::lock_guard verrou(pEtat->verrou);
    pEtat->nCode = nCode;
    pEtat->bFini = true;
    pEtat->condition.notify_all();
}
} // namespace

HANDLE CreateThread(LPVOID, SIZE_T, LPTHREAD_START_ROUTINE pfnDebut, LPVOID pParametre,
                    DWORD nDrapeaux, DWORD* pnIdentifiant)
{
    if (pfnDebut == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, HANDLE{});
    try
    {
        auto pEtat = std::make_shared<stEtatThread>();
        pEtat->bSuspendu = (nDrapeaux & CREATE_SUSPENDED) != 0;
        // The handle is made before the thread starts, so a handle that cannot be made leaves no
        // thread running.
        HANDLE hThread = PlatformNouveauHandle(std::make_shared<CXThread>(pEtat));
        if (hThread == nullptr)
            return nullptr;
        // The lambda holds its own copy of pEtat, so the shared state lives until the thread ends,
        // even after every handle is closed.
        std::thread([pEtat, pfnDebut, pParametre] {
            Execute(pEtat, pfnDebut, pParametre);
        }).detach();
        // No thread identifier is kept; a caller asking for one gets 0.
        if (pnIdentifiant != nullptr)
            *pnIdentifiant = 0;
        return hThread;
    }
    catch (...)
    {
        // A failure to allocate the state or the handle, or to start the thread, throws and ends
        // here.
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HANDLE{});
    }
}

DWORD ResumeThread(HANDLE hThread)
{
    const std::shared_ptr<CXThread> pThread = PlatformObjetHandle<CXThread>(hThread);
    // A handle that does not name a thread gives 0xFFFFFFFF.
    return pThread != nullptr ? pThread->nReprend() : 0xFFFFFFFF;
}

BOOL GetExitCodeThread(HANDLE hThread, DWORD* pnCode)
{
    const std::shared_ptr<CXThread> pThread = PlatformObjetHandle<CXThread>(hThread);
    if (pThread == nullptr)
        return FALSE;
    if (pnCode == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    *pnCode = pThread->nCode();
    return TRUE;
}

namespace
{
std::atomic<DWORD> gnSommeilMax{INFINITE};
}

void PlatformSommeilMax(DWORD nMax)
{
    // Caps every later Sleep; INFINITE, the starting value, leaves sleeps as long as asked.
    gnSommeilMax = nMax;
}

void Sleep(DWORD nMillisecondes)
{
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::min<DWORD>(nMillisecondes, gnSommeilMax)));
}
