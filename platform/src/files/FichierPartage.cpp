// Named kernel objects shared between processes: one file per object under the device root,
// mapped whole. Who holds the object holds a shared lock on its file; the kernel drops the locks
// of a process that dies, so an object whose holders are all gone is started again from zeros
// instead of being found "already there".
#include "Etat.h"
#include "Interne.h"
#include "ObjetNoyau.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace
{
std::mutex& Verrou()
{
    static auto* pVerrou = new std::mutex;
    return *pVerrou;
}

// This process's objects by file, so that a second opening shares the first one's mapping.
std::map<std::string, std::weak_ptr<CXFichierPartage>>& Ouverts()
{
    static auto* pOuverts = new std::map<std::string, std::weak_ptr<CXFichierPartage>>;
    return *pOuverts;
}

} // namespace

CXFichierPartage::~CXFichierPartage()
{
    if (m_pDonnees != nullptr)
    {
        munmap(m_pDonnees, m_nTaille);
    }
    if (m_nDescripteur >= 0)
    {
        close(m_nDescripteur);
    }
    if (!m_sChemin.empty())
    {
        std::lock_guard verrou(Verrou());
        const auto it = Ouverts().find(m_sChemin);
        if (it != Ouverts().end() && it->second.expired())
        {
            Ouverts().erase(it);
        }
    }
}

std::shared_ptr<CXFichierPartage> CXFichierPartage::pOuvre(const char* pszGenre, LPCWSTR pszNom,
                                                           size_t nTaille, bool& bCree)
{
    bCree = true;
    auto pObjet = std::make_shared<CXFichierPartage>();
    if (pszNom == nullptr)
    {
        // Unnamed: private to the process, but its views still share one memory.
        if (nTaille == 0)
        {
            return Echec(ERROR_INVALID_PARAMETER, std::shared_ptr<CXFichierPartage>());
        }
        pObjet->m_nDescripteur = memfd_create(pszGenre, MFD_CLOEXEC);
        if (pObjet->m_nDescripteur < 0 ||
            ftruncate(pObjet->m_nDescripteur, static_cast<off_t>(nTaille)) != 0)
        {
            return Echec(ERROR_NOT_ENOUGH_MEMORY, std::shared_ptr<CXFichierPartage>());
        }
    }
    else
    {
        if (pszNom[0] == 0 || wcslen(pszNom) > MAX_PATH)
        {
            return Echec(ERROR_INVALID_NAME, std::shared_ptr<CXFichierPartage>());
        }
        const std::string sDossier = PlatformDossierEtat("objects");
        if (sDossier.empty())
        {
            return Echec(ERROR_PATH_NOT_FOUND, std::shared_ptr<CXFichierPartage>());
        }
        const std::string sChemin = sDossier + "/" + pszGenre + "-" + PlatformNomFichierSur(pszNom);
        std::lock_guard verrou(Verrou());
        if (std::shared_ptr<CXFichierPartage> pOuvert = Ouverts()[sChemin].lock())
        {
            bCree = false;
            return pOuvert;
        }
        // Makes "is anybody holding it, and if not start it" one step between processes.
        CXVerrouFichier creation(sDossier + "/.creation", true);
        if (!creation.bTenu())
        {
            return Echec(ERROR_ACCESS_DENIED, std::shared_ptr<CXFichierPartage>());
        }
        pObjet->m_nDescripteur = open(sChemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (pObjet->m_nDescripteur < 0)
        {
            return Echec(ERROR_ACCESS_DENIED, std::shared_ptr<CXFichierPartage>());
        }
        // Nobody else holds it: it starts now, whatever an earlier holder left in the file.
        bCree = flock(pObjet->m_nDescripteur, LOCK_EX | LOCK_NB) == 0;
        if (bCree && (nTaille == 0 || ftruncate(pObjet->m_nDescripteur, 0) != 0 ||
                      ftruncate(pObjet->m_nDescripteur, static_cast<off_t>(nTaille)) != 0))
        {
            return Echec(nTaille == 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY,
                         std::shared_ptr<CXFichierPartage>());
        }
        if (flock(pObjet->m_nDescripteur, LOCK_SH) != 0)
        {
            return Echec(ERROR_ACCESS_DENIED, std::shared_ptr<CXFichierPartage>());
        }
        struct stat infos;
        if (fstat(pObjet->m_nDescripteur, &infos) != 0 || infos.st_size <= 0)
        {
            return Echec(ERROR_INVALID_DATA, std::shared_ptr<CXFichierPartage>());
        }
        if (!pObjet->bProjette(static_cast<size_t>(infos.st_size)))
        {
            return nullptr;
        }
        pObjet->m_sChemin = sChemin;
        Ouverts()[sChemin] = pObjet;
        return pObjet;
    }
    return pObjet->bProjette(nTaille) ? pObjet : nullptr;
}

bool CXFichierPartage::bProjette(size_t nTaille)
{
    m_pDonnees = mmap(nullptr, nTaille, PROT_READ | PROT_WRITE, MAP_SHARED, m_nDescripteur, 0);
    if (m_pDonnees == MAP_FAILED)
    {
        m_pDonnees = nullptr;
        return Echec(ERROR_NOT_ENOUGH_MEMORY, false);
    }
    m_nTaille = nTaille;
    return true;
}
