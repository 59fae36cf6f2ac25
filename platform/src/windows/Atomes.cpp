// Global atoms, registered window messages and window properties. Properties are named by folded
// texts, so a property set by name and read by the atom of that name is one property.
#include "FenetreInterne.h"
#include "Interne.h"
#include "platform/Window.h"

#include <map>
#include <mutex>
#include <string>

namespace
{
// Numbers from 0xC000 are string atoms kept in the table; numbers below are integer atoms that
// need no entry.
constexpr ATOM gnPremierAtome = 0xC000;
constexpr size_t gnLongueurMax = 255;

// A string atom: its name with the case of the first add, and how many adds are still outstanding.
struct stAtome
{
    std::u16string sNom;
    unsigned long nUtilisateurs;
};

// All state sits behind one mutex; parNom and parNumero always hold the same atoms.
struct stAtomes
{
    std::mutex verrou;
    // By folded name, and the atom's entry by number.
    std::map<std::u16string, ATOM> parNom;
    std::map<ATOM, stAtome> parNumero;
    // Registered messages share the atoms' numbers but are never deleted.
    std::map<std::u16string, UINT> messages;
    // Each window's properties, keyed by the folded names NomPropriete builds.
    std::map<HWND, std::map<std::u16string, HANDLE>> proprietes;
};

// Lives for the whole process: windows may go in static destructors of other modules.
stAtomes& Atomes()
{
    static auto* pAtomes = new stAtomes;
    return *pAtomes;
}

bool EstAtomeEntier(LPCWSTR psz)
{
    // Pointer values below 0x10000 carry an atom number in place of text.
    return reinterpret_cast<uintptr_t>(psz) < 0x10000;
}

// "#n" with n from 1 to 0xBFFF: the integer atom n (0 otherwise).
ATOM AtomeEntier(std::u16string_view sNom)
{
    // At most five digits follow '#', so n stays below 100000; leading zeros are allowed: "#0012"
    // is atom 12, while "#49152" gives 0.
    if (sNom.size() < 2 || sNom.size() > 6 || sNom[0] != u'#')
        return 0;
    unsigned long n = 0;
    for (char16_t c : sNom.substr(1))
    {
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + (c - u'0');
    }
    return n > 0 && n < gnPremierAtome ? static_cast<ATOM>(n) : 0;
}

// The first free number of the table at or after 0xC000; 0 when all are taken.
template <typename Table> ATOM NumeroLibre(const Table& table)
{
    // A linear search, so freed numbers are reused from the lowest.
    for (unsigned n = gnPremierAtome; n <= 0xFFFF; ++n)
    {
        if (table.find(static_cast<ATOM>(n)) == table.end())
            return static_cast<ATOM>(n);
    }
    return 0;
}

// The folded name a property is kept under; empty when the name designates nothing.
std::u16string NomPropriete(LPCWSTR pszNom)
{
    if (pszNom == nullptr)
        return {};
    if (!EstAtomeEntier(pszNom))
        return PlatformPlie(pszNom);
    const ATOM nAtome = static_cast<ATOM>(reinterpret_cast<uintptr_t>(pszNom));
    if (nAtome == 0)
        return {};
    // An integer atom is named "#n", so MAKEINTATOM(12) and the text "#12" reach the same
    // property; a string atom stands for its folded name and an unknown one for nothing.
    if (nAtome < gnPremierAtome)
    {
        const std::string sNumero = std::to_string(nAtome);
        return u"#" + std::u16string(sNumero.begin(), sNumero.end());
    }
    stAtomes& atomes = Atomes();
    // Locks the mutex itself, which is not recursive, so callers must build the name before taking
    // it.
    std::lock_guard verrou(atomes.verrou);
    const auto it = atomes.parNumero.find(nAtome);
    return it == atomes.parNumero.end() ? std::u16string() : PlatformPlie(it->second.sNom);
}

// The value of a window's property, taken off when bRetire; null when there is none.
HANDLE Propriete(HWND hFenetre, LPCWSTR pszNom, bool bRetire)
{
    try
    {
        // The name is built before the lock for that reason.
        const std::u16string sNom = NomPropriete(pszNom);
        stAtomes& atomes = Atomes();
        std::lock_guard verrou(atomes.verrou);
        const auto it = atomes.proprietes.find(hFenetre);
        if (sNom.empty() || it == atomes.proprietes.end())
            return nullptr;
        const auto itPropriete = it->second.find(sNom);
        if (itPropriete == it->second.end())
            return nullptr;
        HANDLE hDonnee = itPropriete->second;
        if (bRetire)
        {
            it->second.erase(itPropriete);
            // Removing the last property drops the window's entry.
            if (it->second.empty())
                atomes.proprietes.erase(it);
        }
        return hDonnee;
    }
    catch (const std::bad_alloc&)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HANDLE{});
    }
}

bool FenetreDuProcessus(HWND hFenetre)
{
    DWORD nThread = 0;
    return hFenetre != nullptr && PlatformProcedureFenetre(hFenetre, nThread) != nullptr;
}
} // namespace

ATOM GlobalAddAtomW(LPCWSTR pszNom)
{
    try
    {
        // An integer atom passed as a pointer comes back unchanged, with no count kept.
        if (pszNom != nullptr && EstAtomeEntier(pszNom))
        {
            const auto n = static_cast<ATOM>(reinterpret_cast<uintptr_t>(pszNom));
            return n > 0 && n < gnPremierAtome ? n : Echec(ERROR_INVALID_PARAMETER, ATOM{0});
        }
        const size_t nLongueur = pszNom == nullptr ? 0 : wcslen(pszNom);
        if (nLongueur == 0 || nLongueur > gnLongueurMax)
            return Echec(ERROR_INVALID_PARAMETER, ATOM{0});
        // A "#n" text also gives the integer atom rather than a new string atom.
        if (const ATOM nEntier = AtomeEntier(pszNom); nEntier != 0)
            return nEntier;
        const std::u16string sPlie = PlatformPlie(pszNom);
        stAtomes& atomes = Atomes();
        std::lock_guard verrou(atomes.verrou);
        if (const auto it = atomes.parNom.find(sPlie); it != atomes.parNom.end())
        {
            // Adding a known name, in any case, raises its count and keeps the first spelling.
            ++atomes.parNumero[it->second].nUtilisateurs;
            return it->second;
        }
        const ATOM nAtome = NumeroLibre(atomes.parNumero);
        if (nAtome == 0)
            return Echec(ERROR_NOT_ENOUGH_MEMORY, ATOM{0});
        // The name is stored as given while its folded copy is the key.
        atomes.parNumero.emplace(nAtome, stAtome{pszNom, 1});
        atomes.parNom.emplace(sPlie, nAtome);
        return nAtome;
    }
    catch (const std::bad_alloc&)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, ATOM{0});
    }
}

ATOM GlobalDeleteAtom(ATOM nAtome)
{
    // Integer atoms are never counted: deleting one returns 0 and changes nothing.
    if (nAtome > 0 && nAtome < gnPremierAtome)
        return 0;
    stAtomes& atomes = Atomes();
    std::lock_guard verrou(atomes.verrou);
    const auto it = atomes.parNumero.find(nAtome);
    // An unknown atom returns the atom itself, unlike the 0 of success.
    if (it == atomes.parNumero.end())
        return Echec(ERROR_INVALID_HANDLE, nAtome);
    // The last delete frees the number for NumeroLibre.
    if (--it->second.nUtilisateurs == 0)
    {
        atomes.parNom.erase(PlatformPlie(it->second.sNom));
        atomes.parNumero.erase(it);
    }
    return 0;
}

ATOM GlobalFindAtomW(LPCWSTR pszNom)
{
    try
    {
        // Unlike GlobalAddAtomW, an integer atom in the pointer is rejected.
        if (pszNom == nullptr || EstAtomeEntier(pszNom))
            return Echec(ERROR_INVALID_PARAMETER, ATOM{0});
        if (const ATOM nEntier = AtomeEntier(pszNom); nEntier != 0)
            return nEntier;
        stAtomes& atomes = Atomes();
        std::lock_guard verrou(atomes.verrou);
        const auto it = atomes.parNom.find(PlatformPlie(pszNom));
        return it == atomes.parNom.end() ? Echec(ERROR_FILE_NOT_FOUND, ATOM{0}) : it->second;
    }
    catch (const std::bad_alloc&)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, ATOM{0});
    }
}

UINT GlobalGetAtomNameW(ATOM nAtome, LPWSTR pszNom, int nCapacite)
{
    if (pszNom == nullptr || nCapacite <= 0)
        return Echec(ERROR_INVALID_PARAMETER, UINT{0});
    stAtomes& atomes = Atomes();
    std::lock_guard verrou(atomes.verrou);
    const auto it = atomes.parNumero.find(nAtome);
    if (it == atomes.parNumero.end())
        return Echec(ERROR_INVALID_HANDLE, UINT{0});
    // Copies at most nCapacite - 1 units and always terminates: with nCapacite 4, "Hello" gives
    // "Hel" and 3. Integer atoms have no entry and fail.
    const size_t n = std::min(it->second.sNom.size(), static_cast<size_t>(nCapacite - 1));
    it->second.sNom.copy(pszNom, n);
    pszNom[n] = 0;
    return static_cast<UINT>(n);
}

unsigned long PlatformAtomesVivants()
{
    stAtomes& atomes = Atomes();
    std::lock_guard verrou(atomes.verrou);
    // Counts string atoms only; registered messages are not included.
    return static_cast<unsigned long>(atomes.parNumero.size());
}

UINT RegisterWindowMessageW(LPCWSTR pszNom)
{
    try
    {
        const size_t nLongueur = pszNom == nullptr ? 0 : wcslen(pszNom);
        if (nLongueur == 0 || nLongueur > gnLongueurMax)
            return Echec(ERROR_INVALID_PARAMETER, UINT{0});
        const std::u16string sPlie = PlatformPlie(pszNom);
        stAtomes& atomes = Atomes();
        std::lock_guard verrou(atomes.verrou);
        if (const auto it = atomes.messages.find(sPlie); it != atomes.messages.end())
            return it->second;
        // Numbers follow the count of names from 0xC000, apart from the atom table: the third name
        // gets 0xC002, and since none is removed none is reused.
        const UINT nMessage = gnPremierAtome + static_cast<UINT>(atomes.messages.size());
        // The range runs out after 0x4000 names.
        if (nMessage > 0xFFFF)
            return Echec(ERROR_NOT_ENOUGH_MEMORY, UINT{0});
        atomes.messages.emplace(sPlie, nMessage);
        return nMessage;
    }
    catch (const std::bad_alloc&)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, UINT{0});
    }
}

BOOL SetPropW(HWND hFenetre, LPCWSTR pszNom, HANDLE hDonnee)
{
    try
    {
        // Only windows of this process take properties.
        if (!FenetreDuProcessus(hFenetre))
            return Echec(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        const std::u16string sNom = NomPropriete(pszNom);
        if (sNom.empty())
            return Echec(ERROR_INVALID_PARAMETER, FALSE);
        stAtomes& atomes = Atomes();
        std::lock_guard verrou(atomes.verrou);
        // Setting a known name replaces its value.
        atomes.proprietes[hFenetre][sNom] = hDonnee;
        return TRUE;
    }
    catch (const std::bad_alloc&)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

HANDLE GetPropW(HWND hFenetre, LPCWSTR pszNom)
{
    return Propriete(hFenetre, pszNom, false);
}

HANDLE RemovePropW(HWND hFenetre, LPCWSTR pszNom)
{
    return Propriete(hFenetre, pszNom, true);
}

void PlatformOublieProprietes(HWND hFenetre)
{
    stAtomes& atomes = Atomes();
    std::lock_guard verrou(atomes.verrou);
    // Drops every property of the window at once.
    atomes.proprietes.erase(hFenetre);
}
