// The registry, kept in one file under the device root. Every call reads the file under a lock
// shared between processes; a change writes the whole new file beside it, flushes it and renames
// it over the old one, so a process stopped at any point leaves the old or the new registry.
#include "platform/Registry.h"
#include "Etat.h"
#include "Interne.h"
#include "RessourceInterne.h"
#include "platform/Testing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// An open key: its full path and what it was opened for.
struct stHandleCle
{
    // Built by bJoint from the parent's path and is not folded. Sessions look it up through
    // PlatformPlie.
    std::u16string sChemin;
    // The access asked for at open. pCleOuverte checks it against each call's need, so a key
    // opened for reading cannot take RegSetValueExW.
    REGSAM nAcces;
};

namespace
{
// Eight bytes that begin every nonempty registry file. bDecode refuses a file that does not start
// with them.
constexpr char gacSignature[8] = {'Q', 'Z', 'R', 'E', 'G', '0', '1', '\n'};
// Longest single component of a key path, checked by bJoint for each part between backslashes.
constexpr size_t gnLongueurNomCle = 255;
// Longest value name, checked both when decoding the file and in RegSetValueExW.
constexpr size_t gnLongueurNomValeur = 16383;

struct stValeur
{
    std::u16string sNom;
    // Stored as the caller gave it and never checked against the data.
    DWORD nType;
    std::vector<uint8_t> donnees;
};

struct stCle
{
    // Full path as first written, its root's name first ("HKEY_LOCAL_MACHINE\Software").
    std::u16string sChemin;
    // Kept in the order values were first set. RegEnumValueW indexes this order, and replacing a
    // value keeps its place.
    std::vector<stValeur> valeurs;
};

// Keys by folded full path, so that a key's subkeys follow it.
using Registre = std::map<std::u16string, stCle>;

// Handed to PlatformRemplaceFichier on every save. It is atomic so one thread may set it while
// another saves.
std::atomic<PFN_MILIEU_ECRITURE> gpfnMilieuEcriture{nullptr};

std::mutex& VerrouHandles()
{
    // Allocated once and never freed, so the mutex stays usable even during static destruction.
    static auto* pVerrou = new std::mutex;
    return *pVerrou;
}

std::set<const stHandleCle*>& Handles()
{
    // Every live key handle. An HKEY other than a root is a pointer to an stHandleCle, and
    // membership is checked before it is read, so closed or unknown handles are refused without
    // dereferencing them.
    static auto* pHandles = new std::set<const stHandleCle*>;
    return *pHandles;
}

// The four predefined roots are not in Handles(). They map to their names, and any other value
// gives null.
const char16_t* NomRacine(HKEY hCle)
{
    if (hCle == HKEY_CLASSES_ROOT)
        return u"HKEY_CLASSES_ROOT";
    if (hCle == HKEY_CURRENT_USER)
        return u"HKEY_CURRENT_USER";
    if (hCle == HKEY_LOCAL_MACHINE)
        return u"HKEY_LOCAL_MACHINE";
    if (hCle == HKEY_USERS)
        return u"HKEY_USERS";
    return nullptr;
}

// Full path and access of a key handle; false for a handle that names no open key.
bool bCleDe(HKEY hCle, std::u16string& sChemin, REGSAM& nAcces)
{
    if (const char16_t* pszRacine = NomRacine(hCle))
    {
        sChemin = pszRacine;
        // Roots are never opened, so they carry full access.
        nAcces = KEY_ALL_ACCESS;
        return true;
    }
    // The fields are copied under the lock, and RegCloseKey removes a handle from the set under
    // the same lock before deleting it. The handle therefore cannot be freed while it is read
    // here.
    std::lock_guard verrou(VerrouHandles());
    if (Handles().count(hCle) == 0)
    {
        return false;
    }
    sChemin = hCle->sChemin;
    nAcces = hCle->nAcces;
    return true;
}

bool bEstRacine(const std::u16string& sChemin)
{
    // A root's path is only its name. Every deeper path holds at least one backslash.
    return sChemin.find(u'\\') == std::u16string::npos;
}

// Appends a subkey path to a key's path; false when a name is empty or too long.
bool bJoint(std::u16string& sChemin, LPCWSTR pszSousCle)
{
    if (pszSousCle == nullptr || pszSousCle[0] == 0)
    {
        // A null or empty subkey names the key itself, leaving the path unchanged.
        return true;
    }
    const std::u16string_view sSousCle(pszSousCle);
    size_t nDebut = 0;
    // The <= makes a trailing backslash yield one more, empty, component, which is refused.
    // Leading or doubled backslashes are refused the same way. "Software\Test" appends "\Software"
    // and then "\Test".
    while (nDebut <= sSousCle.size())
    {
        size_t nFin = sSousCle.find(u'\\', nDebut);
        if (nFin == std::u16string_view::npos)
        {
            nFin = sSousCle.size();
        }
        const size_t nLongueur = nFin - nDebut;
        if (nLongueur == 0 || nLongueur > gnLongueurNomCle)
        {
            return false;
        }
        sChemin += u'\\';
        sChemin += sSousCle.substr(nDebut, nLongueur);
        nDebut = nFin + 1;
    }
    return true;
}

bool bLitTexte(CXLecteurOctets& lecteur, std::u16string& sTexte, size_t nMax)
{
    uint32_t nLongueur = 0;
    // A 32-bit count of UTF-16 units, then two bytes each. The count is checked against the bytes
    // left before resizing, so a huge count cannot force a huge allocation.
    if (!lecteur.bLit32(nLongueur) || nLongueur > nMax || lecteur.nReste() / 2 < nLongueur)
    {
        return false;
    }
    sTexte.resize(nLongueur);
    for (char16_t& c : sTexte)
    {
        uint16_t n = 0;
        // Enough bytes were checked above, so this read's result is not needed.
        lecteur.bLit16(n);
        c = n;
    }
    return true;
}

// The registry from the file's bytes; false when they are not a registry file.
bool bDecode(const std::vector<uint8_t>& octets, Registre& registre)
{
    if (octets.empty())
    {
        // An empty file is an empty registry.
        return true;
    }
    CXLecteurOctets lecteur(octets.data(), octets.size());
    uint32_t nCles = 0;
    if (octets.size() < sizeof(gacSignature) ||
        !std::equal(gacSignature, gacSignature + sizeof(gacSignature), octets.begin()) ||
        !lecteur.bSaute(sizeof(gacSignature)) || !lecteur.bLit32(nCles))
    {
        return false;
    }
    // Each key is its path, a value count, then for each value its name, type, byte size and
    // bytes.
    for (uint32_t i = 0; i < nCles; ++i)
    {
        stCle cle;
        uint32_t nValeurs = 0;
        if (!bLitTexte(lecteur, cle.sChemin, 0xFFFF) || cle.sChemin.empty() ||
            !lecteur.bLit32(nValeurs))
        {
            return false;
        }
        for (uint32_t j = 0; j < nValeurs; ++j)
        {
            stValeur valeur;
            uint32_t nTaille = 0;
            if (!bLitTexte(lecteur, valeur.sNom, gnLongueurNomValeur) ||
                !lecteur.bLit32(valeur.nType) || !lecteur.bLit32(nTaille) ||
                lecteur.nReste() < nTaille)
            {
                return false;
            }
            valeur.donnees.assign(lecteur.pOctets() + lecteur.nPosition(),
                                  lecteur.pOctets() + lecteur.nPosition() + nTaille);
            lecteur.bSaute(nTaille);
            cle.valeurs.push_back(std::move(valeur));
        }
        std::u16string sPlie = PlatformPlie(cle.sChemin);
        // Two keys whose paths fold alike make the file invalid.
        if (!registre.emplace(std::move(sPlie), std::move(cle)).second)
        {
            return false;
        }
    }
    // Bytes left after the last key also make the file invalid.
    return lecteur.nReste() == 0;
}

void Ajoute32(std::vector<uint8_t>& octets, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
    {
        // Little-endian: 0x01020304 is written as 04 03 02 01.
        octets.push_back(static_cast<uint8_t>(n >> (8 * i)));
    }
}

void AjouteTexte(std::vector<uint8_t>& octets, const std::u16string& sTexte)
{
    Ajoute32(octets, static_cast<uint32_t>(sTexte.size()));
    for (const char16_t c : sTexte)
    {
        // Each unit is written low byte first, which bLitTexte reads back as two bytes per unit.
        octets.push_back(static_cast<uint8_t>(c));
        octets.push_back(static_cast<uint8_t>(c >> 8));
    }
}

// The same layout bDecode reads. Keys come out in map order, that is by folded path.
std::vector<uint8_t> Encode(const Registre& registre)
{
    std::vector<uint8_t> octets(gacSignature, gacSignature + sizeof(gacSignature));
    Ajoute32(octets, static_cast<uint32_t>(registre.size()));
    for (const auto& [sPlie, cle] : registre)
    {
        AjouteTexte(octets, cle.sChemin);
        Ajoute32(octets, static_cast<uint32_t>(cle.valeurs.size()));
        for (const stValeur& valeur : cle.valeurs)
        {
            AjouteTexte(octets, valeur.sNom);
            Ajoute32(octets, valeur.nType);
            Ajoute32(octets, static_cast<uint32_t>(valeur.donnees.size()));
            octets.insert(octets.end(), valeur.donnees.begin(), valeur.donnees.end());
        }
    }
    return octets;
}

// One call's hold on the registry file: the lock (shared to read, exclusive to change) and the
// registry as the file holds it.
class CXSession
{
public:
    // m_sDossier is declared before m_verrou, so it is built first and the lock path can use it.
    // The lock is exclusive only for sessions that change the file.
    explicit CXSession(bool bEcriture)
        : m_sDossier(PlatformDossierEtat("registry")), m_verrou(m_sDossier + "/.lock", bEcriture)
    {
        // With no state folder or no lock, every call fails with ERROR_ACCESS_DENIED before
        // reading.
        if (m_sDossier.empty() || !m_verrou.bTenu())
        {
            m_nErreur = ERROR_ACCESS_DENIED;
            return;
        }
        std::vector<uint8_t> octets;
        bool bAbsent = false;
        if (!PlatformLitFichier(m_sDossier + "/registry", octets, bAbsent))
        {
            // A missing file is an empty registry. A file that cannot be read counts as a damaged
            // one.
            m_nErreur = bAbsent ? ERROR_SUCCESS : ERROR_BADDB;
            return;
        }
        m_nErreur = bDecode(octets, m_registre) ? ERROR_SUCCESS : ERROR_BADDB;
    }

    LONG nErreur() const { return static_cast<LONG>(m_nErreur); }
    Registre& registre() { return m_registre; }

    // The key of that full path; null when it does not exist (roots always do).
    stCle* pCle(const std::u16string& sChemin)
    {
        // Every map key is a folded path, so lookup folds too.
        const auto it = m_registre.find(PlatformPlie(sChemin));
        if (it != m_registre.end())
        {
            return &it->second;
        }
        if (bEstRacine(sChemin))
        {
            // A missing root is added on demand, even in a reading session. nEnregistre drops it
            // again if it is still empty.
            stCle& cle = m_registre[PlatformPlie(sChemin)];
            cle.sChemin = sChemin;
            return &cle;
        }
        return nullptr;
    }

    LONG nEnregistre()
    {
        // Roots exist without being written.
        for (auto it = m_registre.begin(); it != m_registre.end();)
        {
            it = bEstRacine(it->second.sChemin) && it->second.valeurs.empty() ? m_registre.erase(it)
                                                                              : std::next(it);
        }
        // A failed replacement is reported as ERROR_ACCESS_DENIED. The file on disk then stays as
        // it was.
        return PlatformRemplaceFichier(m_sDossier + "/registry", Encode(m_registre), true,
                                       gpfnMilieuEcriture.load())
                   ? ERROR_SUCCESS
                   : ERROR_ACCESS_DENIED;
    }

private:
    std::string m_sDossier;
    CXVerrouFichier m_verrou;
    DWORD m_nErreur = ERROR_SUCCESS;
    Registre m_registre;
};

const stValeur* pValeur(const stCle& cle, LPCWSTR pszNom)
{
    // Names are compared folded, and a null name matches the value with an empty name. The pointer
    // is into cle.valeurs, so any change to that vector invalidates it.
    const std::u16string sNom = PlatformPlie(pszNom != nullptr ? pszNom : u"");
    for (const stValeur& valeur : cle.valeurs)
    {
        if (PlatformPlie(valeur.sNom) == sNom)
        {
            return &valeur;
        }
    }
    return nullptr;
}

// Answers a value's type, size and bytes as RegQueryValueExW does.
LONG nCopieValeur(const stValeur& valeur, LPDWORD pnType, LPBYTE pDonnees, LPDWORD pnTaille)
{
    if (pnType != nullptr)
    {
        *pnType = valeur.nType;
    }
    const auto nTaille = static_cast<DWORD>(valeur.donnees.size());
    // With no size pointer only the type is answered.
    if (pnTaille == nullptr)
    {
        return ERROR_SUCCESS;
    }
    const DWORD nPlace = *pnTaille;
    *pnTaille = nTaille;
    if (pDonnees == nullptr)
    {
        return ERROR_SUCCESS;
    }
    if (nPlace < nTaille)
    {
        return ERROR_MORE_DATA;
    }
    std::copy(valeur.donnees.begin(), valeur.donnees.end(), pDonnees);
    return ERROR_SUCCESS;
}

LONG nNouveauHandle(std::u16string sChemin, REGSAM nAcces, PHKEY phResultat)
{
    // The unique_ptr frees the handle if inserting into the set throws. Ownership passes to the
    // caller only once the handle is registered, and RegCloseKey deletes it.
    auto pHandle = std::make_unique<stHandleCle>(stHandleCle{std::move(sChemin), nAcces});
    std::lock_guard verrou(VerrouHandles());
    Handles().insert(pHandle.get());
    *phResultat = pHandle.release();
    return ERROR_SUCCESS;
}

// Opens or creates (bCree) a key below hCle.
LONG nOuvre(HKEY hCle, LPCWSTR pszSousCle, REGSAM nAcces, PHKEY phResultat, bool bCree,
            LPDWORD pnDisposition)
{
    if (phResultat == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    *phResultat = nullptr;
    std::u16string sChemin;
    REGSAM nAccesParent = 0;
    if (!bCleDe(hCle, sChemin, nAccesParent))
    {
        return ERROR_INVALID_HANDLE;
    }
    // The parent may have been deleted by another process since it was opened. That is checked
    // once the file is read.
    const std::u16string sBase = sChemin;
    if (!bJoint(sChemin, pszSousCle))
    {
        return ERROR_INVALID_PARAMETER;
    }
    // Only creation takes the exclusive lock. Opening reads under a shared one.
    CXSession session(bCree);
    if (session.nErreur() != ERROR_SUCCESS)
    {
        return session.nErreur();
    }
    if (session.pCle(sBase) == nullptr)
    {
        return ERROR_KEY_DELETED;
    }
    if (session.pCle(sChemin) != nullptr)
    {
        if (pnDisposition != nullptr)
        {
            *pnDisposition = REG_OPENED_EXISTING_KEY;
        }
        // An existing key needs no write, so opening never saves.
        return nNouveauHandle(std::move(sChemin), nAcces, phResultat);
    }
    if (!bCree)
    {
        return ERROR_FILE_NOT_FOUND;
    }
    // Every missing key on the way is created.
    for (size_t n = sChemin.find(u'\\'); n != std::u16string::npos;)
    {
        n = sChemin.find(u'\\', n + 1);
        const std::u16string sIntermediaire = sChemin.substr(0, n);
        if (session.pCle(sIntermediaire) == nullptr)
        {
            // operator[] makes an empty key, which is then given its path as spelled here.
            session.registre()[PlatformPlie(sIntermediaire)].sChemin = sIntermediaire;
        }
    }
    // The file is written before any handle exists, so a failed save hands out nothing.
    if (const LONG nErreur = session.nEnregistre(); nErreur != ERROR_SUCCESS)
    {
        return nErreur;
    }
    if (pnDisposition != nullptr)
    {
        *pnDisposition = REG_CREATED_NEW_KEY;
    }
    return nNouveauHandle(std::move(sChemin), nAcces, phResultat);
}

// The key of an open handle within a session, with the access it needs; null with the error.
stCle* pCleOuverte(CXSession& session, HKEY hCle, REGSAM nAccesVoulu, LONG& nErreur)
{
    std::u16string sChemin;
    REGSAM nAcces = 0;
    nErreur = ERROR_SUCCESS;
    // Handle and access are checked before the session's error, so a bad handle is reported as
    // such even when the file cannot be read.
    if (!bCleDe(hCle, sChemin, nAcces))
    {
        nErreur = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    // Every requested bit must be held, not just one of them.
    if ((nAcces & nAccesVoulu) != nAccesVoulu)
    {
        nErreur = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    if (session.nErreur() != ERROR_SUCCESS)
    {
        nErreur = session.nErreur();
        return nullptr;
    }
    stCle* pCle = session.pCle(sChemin);
    if (pCle == nullptr)
    {
        // A valid handle whose key another call has since deleted gets ERROR_KEY_DELETED on every
        // use.
        nErreur = ERROR_KEY_DELETED;
    }
    return pCle;
}
} // namespace

LONG RegOpenKeyExW(HKEY hCle, LPCWSTR pszSousCle, DWORD, REGSAM nAcces, PHKEY phResultat)
{
    try
    {
        // Exceptions such as a failed allocation become ERROR_NOT_ENOUGH_MEMORY here and in each
        // function below.
        return nOuvre(hCle, pszSousCle, nAcces, phResultat, false, nullptr);
    }
    catch (...)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

LONG RegCreateKeyExW(HKEY hCle, LPCWSTR pszSousCle, DWORD, LPWSTR, DWORD, REGSAM nAcces,
                     SECURITY_ATTRIBUTES*, PHKEY phResultat, LPDWORD pnDisposition)
{
    try
    {
        return nOuvre(hCle, pszSousCle, nAcces, phResultat, true, pnDisposition);
    }
    catch (...)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

LONG RegCloseKey(HKEY hCle)
{
    // Roots are not handles in the set, so closing one does nothing.
    if (NomRacine(hCle) != nullptr)
    {
        return ERROR_SUCCESS;
    }
    {
        std::lock_guard verrou(VerrouHandles());
        // Erasing under the lock makes a second close of the same handle fail with
        // ERROR_INVALID_HANDLE, and ensures the handle is deleted once.
        if (Handles().erase(hCle) == 0)
        {
            return ERROR_INVALID_HANDLE;
        }
    }
    delete hCle;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY hCle, LPCWSTR pszNom, LPDWORD, LPDWORD pnType, LPBYTE pDonnees,
                      LPDWORD pnTaille)
{
    try
    {
        // Data without a size pointer gives no room to check against.
        if (pDonnees != nullptr && pnTaille == nullptr)
        {
            return ERROR_INVALID_PARAMETER;
        }
        CXSession session(false);
        LONG nErreur;
        const stCle* pCle = pCleOuverte(session, hCle, KEY_QUERY_VALUE, nErreur);
        if (pCle == nullptr)
        {
            return nErreur;
        }
        const stValeur* pTrouvee = pValeur(*pCle, pszNom);
        if (pTrouvee == nullptr)
        {
            return ERROR_FILE_NOT_FOUND;
        }
        return nCopieValeur(*pTrouvee, pnType, pDonnees, pnTaille);
    }
    catch (...)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

LONG RegEnumValueW(HKEY hCle, DWORD nIndex, LPWSTR pszNom, LPDWORD pnNom, LPDWORD, LPDWORD pnType,
                   LPBYTE pDonnees, LPDWORD pnTaille)
{
    try
    {
        if (pszNom == nullptr || pnNom == nullptr || (pDonnees != nullptr && pnTaille == nullptr))
        {
            return ERROR_INVALID_PARAMETER;
        }
        CXSession session(false);
        LONG nErreur;
        const stCle* pCle = pCleOuverte(session, hCle, KEY_QUERY_VALUE, nErreur);
        if (pCle == nullptr)
        {
            return nErreur;
        }
        if (nIndex >= pCle->valeurs.size())
        {
            return ERROR_NO_MORE_ITEMS;
        }
        const stValeur& valeur = pCle->valeurs[nIndex];
        // *pnNom counts units with the terminator. A five-unit name needs at least 6, and on
        // success *pnNom becomes 5.
        if (*pnNom <= valeur.sNom.size())
        {
            return ERROR_MORE_DATA;
        }
        std::copy(valeur.sNom.begin(), valeur.sNom.end(), pszNom);
        pszNom[valeur.sNom.size()] = 0;
        *pnNom = static_cast<DWORD>(valeur.sNom.size());
        return nCopieValeur(valeur, pnType, pDonnees, pnTaille);
    }
    catch (...)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

LONG RegSetValueExW(HKEY hCle, LPCWSTR pszNom, DWORD, DWORD nType, const BYTE* pDonnees,
                    DWORD nTaille)
{
    try
    {
        if ((pDonnees == nullptr && nTaille != 0) ||
            (pszNom != nullptr && wcsnlen(pszNom, gnLongueurNomValeur + 1) > gnLongueurNomValeur))
        {
            return ERROR_INVALID_PARAMETER;
        }
        CXSession session(true);
        LONG nErreur;
        stCle* pCle = pCleOuverte(session, hCle, KEY_SET_VALUE, nErreur);
        if (pCle == nullptr)
        {
            return nErreur;
        }
        std::vector<uint8_t> donnees(pDonnees, pDonnees + nTaille);
        // pValeur returns a const pointer, but the key belongs to this writing session.
        if (auto* pExistante = const_cast<stValeur*>(pValeur(*pCle, pszNom)))
        {
            pExistante->nType = nType;
            pExistante->donnees = std::move(donnees);
        }
        else
        {
            pCle->valeurs.push_back(
                stValeur{pszNom != nullptr ? pszNom : u"", nType, std::move(donnees)});
        }
        return session.nEnregistre();
    }
    catch (...)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

LONG RegDeleteValueW(HKEY hCle, LPCWSTR pszNom)
{
    try
    {
        CXSession session(true);
        LONG nErreur;
        stCle* pCle = pCleOuverte(session, hCle, KEY_SET_VALUE, nErreur);
        if (pCle == nullptr)
        {
            return nErreur;
        }
        const stValeur* pTrouvee = pValeur(*pCle, pszNom);
        if (pTrouvee == nullptr)
        {
            return ERROR_FILE_NOT_FOUND;
        }
        // The index is recovered from the pointer's distance to the vector's start.
        pCle->valeurs.erase(pCle->valeurs.begin() + (pTrouvee - pCle->valeurs.data()));
        return session.nEnregistre();
    }
    catch (...)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

LONG RegDeleteKeyW(HKEY hCle, LPCWSTR pszSousCle)
{
    try
    {
        std::u16string sChemin;
        REGSAM nAcces = 0;
        if (!bCleDe(hCle, sChemin, nAcces))
        {
            return ERROR_INVALID_HANDLE;
        }
        // An empty subkey is refused, so a handle cannot delete its own key or a root.
        if (pszSousCle == nullptr || pszSousCle[0] == 0 || !bJoint(sChemin, pszSousCle))
        {
            return ERROR_INVALID_PARAMETER;
        }
        CXSession session(true);
        if (session.nErreur() != ERROR_SUCCESS)
        {
            return session.nErreur();
        }
        const std::u16string sPlie = PlatformPlie(sChemin);
        Registre& registre = session.registre();
        if (registre.erase(sPlie) == 0)
        {
            return ERROR_FILE_NOT_FOUND;
        }
        // Subkeys are removed too. All folded paths starting with the prefix sit together in the
        // map after it, and the backslash keeps "…\AB" when "…\A" is deleted.
        const std::u16string sPrefixe = sPlie + u'\\';
        for (auto it = registre.lower_bound(sPrefixe);
             it != registre.end() && it->first.compare(0, sPrefixe.size(), sPrefixe) == 0;)
        {
            it = registre.erase(it);
        }
        return session.nEnregistre();
    }
    catch (...)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

void PlatformRegistreMilieuEcriture(PFN_MILIEU_ECRITURE pfn)
{
    // Takes effect from the next save on. A null value clears it.
    gpfnMilieuEcriture = pfn;
}
