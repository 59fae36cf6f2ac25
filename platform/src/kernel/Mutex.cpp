// Mutexes: a robust, recursive, process-shared mutex in the object's shared file, so that the
// death of an owning thread or process hands the mutex on as abandoned instead of blocking.
#include "Interne.h"
#include "ObjetNoyau.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace
{
class CXMutex : public CXObjetNoyau
{
public:
    explicit CXMutex(std::shared_ptr<CXFichierPartage> pFichier) : m_pFichier(std::move(pFichier))
    {
    }
    // The C library chains the robust mutexes a thread owns through the mutexes themselves: one
    // still owned by this thread is released before its memory may go, or the chain would lead
    // into an unmapped page.
    ~CXMutex() override
    {
        if (m_pFichier.use_count() == 1)
        {
            while (pMutex()->__data.__owner == static_cast<int>(GetCurrentThreadId()) &&
                   pthread_mutex_unlock(pMutex()) == 0)
            {
            }
        }
    }

    pthread_mutex_t* pMutex() const
    {
        return static_cast<pthread_mutex_t*>(m_pFichier->pDonnees());
    }

    bool bInitialise()
    {
        pthread_mutexattr_t attributs;
        if (pthread_mutexattr_init(&attributs) != 0)
        {
            return false;
        }
        const bool bOk = pthread_mutexattr_settype(&attributs, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                         pthread_mutexattr_setrobust(&attributs, PTHREAD_MUTEX_ROBUST) == 0 &&
                         pthread_mutexattr_setpshared(&attributs, PTHREAD_PROCESS_SHARED) == 0 &&
                         pthread_mutex_init(pMutex(), &attributs) == 0;
        pthread_mutexattr_destroy(&attributs);
        return bOk;
    }

    DWORD nAttend(DWORD nMillisecondes) override
    {
        int nResultat;
        if (nMillisecondes == INFINITE)
        {
            nResultat = pthread_mutex_lock(pMutex());
        }
        else if (nMillisecondes == 0)
        {
            nResultat = pthread_mutex_trylock(pMutex());
        }
        else
        {
            timespec limite;
            clock_gettime(CLOCK_MONOTONIC, &limite);
            limite.tv_sec += nMillisecondes / 1000;
            limite.tv_nsec += static_cast<long>(nMillisecondes % 1000) * 1000000;
            if (limite.tv_nsec >= 1000000000)
            {
                ++limite.tv_sec;
                limite.tv_nsec -= 1000000000;
            }
            nResultat = pthread_mutex_clocklock(pMutex(), CLOCK_MONOTONIC, &limite);
        }
        switch (nResultat)
        {
        case 0:
            return WAIT_OBJECT_0;
        case EOWNERDEAD:
            // The owner died holding it: the caller owns it now and hears that it was abandoned.
            pthread_mutex_consistent(pMutex());
            return WAIT_ABANDONED;
        case EBUSY:
        case ETIMEDOUT:
            return WAIT_TIMEOUT;
        default:
            return Echec(ERROR_INVALID_HANDLE, DWORD{WAIT_FAILED});
        }
    }

    BOOL bLibere()
    {
        return pthread_mutex_unlock(pMutex()) == 0 ? TRUE : Echec(ERROR_NOT_OWNER, FALSE);
    }

private:
    std::shared_ptr<CXFichierPartage> m_pFichier;
};
} // namespace

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL bProprietaire, LPCWSTR pszNom)
{
    try
    {
        bool bCree = false;
        std::shared_ptr<CXFichierPartage> pFichier =
            CXFichierPartage::pOuvre("mutex", pszNom, sizeof(pthread_mutex_t), bCree);
        if (pFichier == nullptr || pFichier->nTaille() < sizeof(pthread_mutex_t))
        {
            return Echec(pFichier == nullptr ? GetLastError() : ERROR_INVALID_DATA, HANDLE{});
        }
        auto pMutex = std::make_shared<CXMutex>(std::move(pFichier));
        if (bCree && !pMutex->bInitialise())
        {
            return Echec(ERROR_NOT_ENOUGH_MEMORY, HANDLE{});
        }
        if (bCree && bProprietaire && pMutex->nAttend(INFINITE) == WAIT_FAILED)
        {
            return nullptr;
        }
        HANDLE hMutex = PlatformNouveauHandle(pMutex);
        if (hMutex != nullptr)
        {
            SetLastError(bCree ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
        }
        return hMutex;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HANDLE{});
    }
}

BOOL ReleaseMutex(HANDLE hMutex)
{
    try
    {
        std::shared_ptr<CXMutex> pMutex = PlatformObjetHandle<CXMutex>(hMutex);
        return pMutex != nullptr ? pMutex->bLibere() : FALSE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}
