// Kernel objects of the stand-in: the handle table, and the files that let processes share a
// named object under the device root.
#pragma once

#include "platform/Kernel.h"

#include <memory>
#include <string>

// What a handle names. Kinds that can be waited on answer the wait.
class CXObjetNoyau
{
public:
    virtual ~CXObjetNoyau() = default;
    virtual DWORD nAttend(DWORD nMillisecondes);
};

// A new handle for the object; null with ERROR_NOT_ENOUGH_MEMORY.
HANDLE PlatformNouveauHandle(std::shared_ptr<CXObjetNoyau> pObjet);
// The object behind a live handle; null with ERROR_INVALID_HANDLE.
std::shared_ptr<CXObjetNoyau> PlatformObjetHandle(HANDLE hObjet);

template <typename T> std::shared_ptr<T> PlatformObjetHandle(HANDLE hObjet)
{
    std::shared_ptr<T> pObjet = std::dynamic_pointer_cast<T>(PlatformObjetHandle(hObjet));
    if (pObjet == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return pObjet;
}

// The file of one named object, mapped whole into this process. A process keeps one per name and
// holds a shared lock on the file while it does; an object nobody holds has ended, so the next
// opening starts it again from zeros.
class CXFichierPartage
{
public:
    ~CXFichierPartage();

    // The process's object of that kind and name, opened or created; with a name, bCree tells
    // which. nTaille is the size of a created object (0 is refused). Null with the last error.
    static std::shared_ptr<CXFichierPartage> pOuvre(const char* pszGenre, LPCWSTR pszNom,
                                                    size_t nTaille, bool& bCree);

    void* pDonnees() const { return m_pDonnees; }
    size_t nTaille() const { return m_nTaille; }
    int nDescripteur() const { return m_nDescripteur; }

private:
    bool bProjette(size_t nTaille);

    std::string m_sChemin;
    int m_nDescripteur = -1;
    void* m_pDonnees = nullptr;
    size_t m_nTaille = 0;
};
