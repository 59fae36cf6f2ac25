// State files of the stand-in under the device root.
#include "Etat.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

bool PlatformEcritTout(int nDescripteur, const void* pOctets, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(pOctets);
    while (n > 0)
    {
        // A write interrupted by a signal before writing anything is retried. A short write
        // advances past the written bytes and loops for the rest.
        const ssize_t nEcrit = write(nDescripteur, p, n);
        if (nEcrit < 0 && errno == EINTR)
        {
            continue;
        }
        // A return of 0 is treated as a failure, so a descriptor that takes no bytes cannot loop
        // forever.
        if (nEcrit <= 0)
        {
            return false;
        }
        p += nEcrit;
        n -= static_cast<size_t>(nEcrit);
    }
    return true;
}

CXVerrouFichier::CXVerrouFichier(const std::string& sChemin, bool bExclusif)
    : m_nDescripteur(open(sChemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    // flock locks belong to the open file description. Each object opens its own, so two objects
    // in one process exclude each other like two processes. The lock waits until granted.
    while (m_nDescripteur >= 0 && flock(m_nDescripteur, bExclusif ? LOCK_EX : LOCK_SH) != 0)
    {
        // Any failure other than EINTR closes the file and leaves the descriptor at -1, so bTenu
        // reports the lock as not held.
        if (errno != EINTR)
        {
            close(m_nDescripteur);
            m_nDescripteur = -1;
        }
    }
}

CXVerrouFichier::~CXVerrouFichier()
{
    if (m_nDescripteur >= 0)
    {
        // Closing the descriptor releases the lock.
        close(m_nDescripteur);
    }
}

bool PlatformLitFichier(const std::string& sChemin, std::vector<uint8_t>& octets, bool& bAbsent)
{
    octets.clear();
    const int nFichier = open(sChemin.c_str(), O_RDONLY | O_CLOEXEC);
    // Only ENOENT counts as absent; other open failures, such as permission errors, leave bAbsent
    // false.
    bAbsent = nFichier < 0 && errno == ENOENT;
    if (nFichier < 0)
    {
        return false;
    }
    uint8_t ac[65536];
    ssize_t n;
    while ((n = read(nFichier, ac, sizeof(ac))) != 0)
    {
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0)
        {
            break;
        }
        octets.insert(octets.end(), ac, ac + n);
    }
    close(nFichier);
    // A read error breaks with n < 0 and returns false, with octets holding the bytes read before
    // it.
    return n == 0;
}

bool PlatformRemplaceFichier(const std::string& sChemin, const std::vector<uint8_t>& octets,
                             bool bDurable, void (*pfnMilieu)())
{
    // The process id in the temporary name keeps two processes from writing the same temporary
    // file.
    const std::string sTemporaire = sChemin + "." + std::to_string(getpid()) + ".tmp";
    const int nFichier = open(sTemporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (nFichier < 0)
    {
        return false;
    }
    const size_t nMoitie = octets.size() / 2;
    // The write is split in two only so that pfnMilieu can run between the halves; a process
    // killed there leaves only the temporary file behind.
    bool bOk = PlatformEcritTout(nFichier, octets.data(), nMoitie);
    if (bOk && pfnMilieu != nullptr)
    {
        pfnMilieu();
    }
    bOk = bOk && PlatformEcritTout(nFichier, octets.data() + nMoitie, octets.size() - nMoitie) &&
          (!bDurable || fsync(nFichier) == 0);
    // close runs even after an earlier failure, so the descriptor is never leaked. The rename
    // replaces the file in one step, so readers see the old contents or the new, never a mix.
    bOk = close(nFichier) == 0 && bOk && rename(sTemporaire.c_str(), sChemin.c_str()) == 0;
    if (!bOk)
    {
        unlink(sTemporaire.c_str());
        return false;
    }
    // The rename itself must reach the disk before the change counts as made.
    const size_t nBarre = sChemin.rfind('/');
    if (bDurable && nBarre != std::string::npos)
    {
        const int nDossier =
            open(sChemin.substr(0, nBarre).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (nDossier >= 0)
        {
            // A failure of the folder's fsync is ignored; the file itself is already in place.
            fsync(nDossier);
            close(nDossier);
        }
    }
    return true;
}
