// Window classes and windows. A child window is known to its process only; a top-level window's
// style, place and rank live in the table every process reads, and this process keeps its
// procedure, data and children.
#include "FenetreInterne.h"
#include "Interne.h"
#include "platform/Resource.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace
{
// A registered class. The copy in classe has its lpszClassName pointed at sNom's buffer, and
// std::map never moves its entries, so that pointer stays valid until the entry is erased by
// UnregisterClassW.
struct stClasse
{
    WNDCLASSW classe;
    std::u16string sNom;
    ATOM nAtome;
};

// What this process keeps for each of its windows, child or top-level. For a top-level window the
// style and rect fields here are only filled at creation: Vue, SetWindowLongPtrW, bChangeStyle and
// SetWindowPos read and write the shared table instead.
struct stFenetreLocale
{
    // The creating thread. DestroyWindow refuses other threads, and PlatformFenetreAPeindre only
    // reports windows of the thread asked for.
    DWORD nThread = 0;
    // Never null: RegisterClassW refuses a class without a procedure and SetWindowLongPtrW refuses
    // 0, so Detruit and CreateWindowExW call it unchecked.
    WNDPROC pfnProc = nullptr;
    // The GWLP_USERDATA value, read and written through Get/SetWindowLongPtrW.
    LONG_PTR nDonnees = 0;
    std::u16string sClasse;
    std::u16string sTitre;
    // Children only: their parent, style and place are kept here.
    bool bEnfant = false;
    HWND hParent = nullptr;
    // The control identifier a child was created with (its menu argument).
    UINT_PTR nIdentifiant = 0;
    DWORD nStyle = 0;
    DWORD nStyleEtendu = 0;
    RECT rect{};
    // Children in creation order. GetWindow walks this list for GW_CHILD and sibling steps,
    // GetDlgItem searches it, and Detruit destroys them in this order.
    std::vector<HWND> enfants;
    // Painting: whether the window needs it and the union of what was invalidated.
    bool bAPeindre = false;
    // In client coordinates, and only meaningful while bAPeindre is set.
    RECT rcInvalide{};
};

// All of this process's window state, under one lock. Classes are keyed by the PlatformPlie form
// of their name, so lookups by name go through the same folding.
struct stEtat
{
    std::recursive_mutex verrou;
    std::map<std::u16string, stClasse> classes;
    std::map<HWND, stFenetreLocale> fenetres;
    // Low 32 bits of each new handle; pre-incremented, so the first window gets 1.
    uint32_t nCompteur = 0;
    // Next atom to hand out, starting at 0xC000 and growing by one per registration; unregistering
    // does not give an atom back.
    ATOM nAtome = 0xC000;
};

// Allocated on first use and never deleted, so the state is still there for code that runs during
// static destruction; the static local's initialisation is thread-safe under C++11.
stEtat& Etat()
{
    static auto* pEtat = new stEtat;
    return *pEtat;
}

// One current cursor for the whole process, atomic so SetCursor and GetCursor need no lock.
std::atomic<HCURSOR> ghCurseur{nullptr};

// What any process can know of a window.
struct stVue
{
    // True when the view comes from this process's map; hParent is then set and hProprietaire
    // null. False for a table entry, where hParent is null.
    bool bEnfant;
    HWND hParent;
    uint32_t nProcessus;
    uint32_t nThread;
    HWND hProprietaire;
    DWORD nStyle;
    DWORD nStyleEtendu;
    RECT rect;
    std::u16string sClasse;
    std::u16string sTitre;
};

// Handles are stored in the shared table as 64-bit numbers; these two convert through uintptr_t.
HWND Handle(uint64_t n)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(n));
}

uint64_t Numero(HWND h)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h));
}

std::optional<stVue> Vue(HWND hFenetre)
{
    // A null handle is no window, even though Racine and others may pass one.
    if (hFenetre == nullptr)
    {
        return std::nullopt;
    }
    {
        stEtat& etat = Etat();
        std::lock_guard verrou(etat.verrou);
        const auto it = etat.fenetres.find(hFenetre);
        // Only children are answered from the local map. A top-level window of this process falls
        // through to the shared table, which holds its current style and place.
        if (it != etat.fenetres.end() && it->second.bEnfant)
        {
            const stFenetreLocale& f = it->second;
            return stVue{true,      f.hParent, GetCurrentProcessId(), f.nThread,
                         nullptr,   f.nStyle,  f.nStyleEtendu,        f.rect,
                         f.sClasse, f.sTitre};
        }
    }
    // Reached after the local lock is released, so the table is never accessed while the state
    // lock is held here. The table is visited with the flag false, as in every use here that only
    // reads it.
    std::optional<stVue> vue;
    PlatformTableFenetres(false, [&](stTableFenetres& table) {
        if (const stFenetrePartagee* p = table.pTrouve(hFenetre))
        {
            // The table keeps position and size; the rectangle is rebuilt from them, e.g. x 10, y
            // 20, width 300, height 200 gives {10, 20, 310, 220}.
            vue = stVue{false,
                        nullptr,
                        p->nProcessus,
                        p->nThread,
                        Handle(p->nProprietaire),
                        p->nStyle,
                        p->nStyleEtendu,
                        {p->x, p->y, p->x + p->nLargeur, p->y + p->nHauteur},
                        p->sClasse,
                        p->sTitre};
        }
        return false;
    });
    return vue;
}

// The top-level window a window belongs to (itself for a top-level one).
HWND Racine(HWND hFenetre)
{
    // Follows parent links while the handle names a local child, e.g. child C of child B of
    // top-level T gives T. A handle not in the local map, including another process's window,
    // comes back unchanged.
    stEtat& etat = Etat();
    std::lock_guard verrou(etat.verrou);
    for (auto it = etat.fenetres.find(hFenetre); it != etat.fenetres.end() && it->second.bEnfant;
         it = etat.fenetres.find(hFenetre))
    {
        hFenetre = it->second.hParent;
    }
    return hFenetre;
}

const stClasse* pClasse(LPCWSTR pszClasse)
{
    stEtat& etat = Etat();
    // Takes no lock itself; every caller here holds the state lock while it uses the returned
    // pointer.
    if (pszClasse == nullptr)
    {
        return nullptr;
    }
    // An integer class name is an atom, found by a linear scan of the registered classes.
    if (IS_INTRESOURCE(pszClasse))
    {
        for (const auto& [sNom, classe] : etat.classes)
        {
            if (classe.nAtome == reinterpret_cast<uintptr_t>(pszClasse))
            {
                return &classe;
            }
        }
        return nullptr;
    }
    const auto it = etat.classes.find(PlatformPlie(pszClasse));
    return it != etat.classes.end() ? &it->second : nullptr;
}

// Sets a window's visibility and minimised state; answers whether it was visible.
std::optional<bool> bChangeStyle(HWND hFenetre, DWORD nPlus, DWORD nMoins)
{
    // Empty means the window was found neither as a local child nor in the shared table.
    std::optional<bool> bAvant;
    {
        stEtat& etat = Etat();
        std::lock_guard verrou(etat.verrou);
        const auto it = etat.fenetres.find(hFenetre);
        if (it != etat.fenetres.end() && it->second.bEnfant)
        {
            bAvant = (it->second.nStyle & WS_VISIBLE) != 0;
            it->second.nStyle = (it->second.nStyle & ~nMoins) | nPlus;
        }
    }
    // Top-level windows, of any process, are changed in the shared table; the callback returns
    // true only when it changed an entry.
    if (!bAvant)
    {
        PlatformTableFenetres(true, [&](stTableFenetres& table) {
            stFenetrePartagee* p = table.pTrouve(hFenetre);
            if (p == nullptr)
            {
                return false;
            }
            bAvant = (p->nStyle & WS_VISIBLE) != 0;
            p->nStyle = (p->nStyle & ~nMoins) | nPlus;
            return true;
        });
    }
    // Tells the window only when visibility was touched and actually changes. For example SW_HIDE
    // on a visible window sends WM_SHOWWINDOW with FALSE, SW_MINIMIZE on a hidden one sends TRUE,
    // and SW_SHOW on a visible one sends nothing.
    if (bAvant && *bAvant != ((nPlus & WS_VISIBLE) != 0) && ((nPlus | nMoins) & WS_VISIBLE) != 0)
    {
        PlatformNotifie(hFenetre, WM_SHOWWINDOW, !*bAvant, 0);
    }
    return bAvant;
}

void Detruit(HWND hFenetre)
{
    // The procedure and child list are copied under the lock, and the lock is released before
    // calling out, so the procedure and the recursive destruction can reenter this file freely.
    WNDPROC pfnProc = nullptr;
    std::vector<HWND> enfants;
    {
        stEtat& etat = Etat();
        std::lock_guard verrou(etat.verrou);
        const auto it = etat.fenetres.find(hFenetre);
        if (it == etat.fenetres.end())
        {
            return;
        }
        pfnProc = it->second.pfnProc;
        enfants = it->second.enfants;
    }
    // WM_DESTROY reaches the window before any of its children are destroyed.
    pfnProc(hFenetre, WM_DESTROY, 0, 0);
    for (HWND hEnfant : enfants)
    {
        // Each child removes itself from this window's list, which is why the loop walks a copy.
        Detruit(hEnfant);
    }
    PlatformOublieBarres(hFenetre);
    PlatformOublieSurface(hFenetre);
    PlatformOublieProprietes(hFenetre);
    bool bEnfant = false;
    {
        stEtat& etat = Etat();
        std::lock_guard verrou(etat.verrou);
        // Looked up again because the procedure or a child's destruction may already have
        // destroyed this window.
        const auto it = etat.fenetres.find(hFenetre);
        if (it == etat.fenetres.end())
        {
            return;
        }
        bEnfant = it->second.bEnfant;
        if (bEnfant)
        {
            // A parent destroyed first has no entry, in which case there is no list to update.
            const auto itParent = etat.fenetres.find(it->second.hParent);
            if (itParent != etat.fenetres.end())
            {
                std::erase(itParent->second.enfants, hFenetre);
            }
        }
        etat.fenetres.erase(it);
    }
    if (!bEnfant)
    {
        // A top-level window also leaves the shared table, and stops being the foreground window
        // if it was one.
        PlatformTableFenetres(true, [&](stTableFenetres& table) {
            std::erase_if(table.fenetres, [&](const stFenetrePartagee& f) {
                return f.nHandle == Numero(hFenetre);
            });
            if (table.nPremierPlan == Numero(hFenetre))
            {
                table.nPremierPlan = 0;
            }
            return true;
        });
    }
}
// A window's class name or title into a buffer, cut to its capacity: characters copied.
int nCopieTexteFenetre(HWND hFenetre, std::u16string stVue::*pTexte, LPWSTR pszTexte, int nCapacite)
{
    try
    {
        // Any window in any process can be read. An invalid handle is checked before the buffer,
        // so it reports ERROR_INVALID_WINDOW_HANDLE even with no buffer.
        const std::optional<stVue> vue = Vue(hFenetre);
        if (!vue)
        {
            return Echec(ERROR_INVALID_WINDOW_HANDLE, 0);
        }
        if (pszTexte == nullptr || nCapacite <= 0)
        {
            return Echec(ERROR_INSUFFICIENT_BUFFER, 0);
        }
        const std::u16string& sTexte = (*vue).*pTexte;
        // One place is kept for the terminator. For example "Bonjour" with capacity 5 copies 4
        // characters and returns 4, and capacity 1 gives an empty string and 0.
        const size_t nCopie = std::min(sTexte.size(), static_cast<size_t>(nCapacite - 1));
        sTexte.copy(pszTexte, nCopie);
        pszTexte[nCopie] = 0;
        return static_cast<int>(nCopie);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, 0);
    }
}

// Marks a window of this process for painting; a null rectangle is its whole client area.
bool bInvalide(HWND hFenetre, const RECT* pRect)
{
    // Vue is called before the lock is taken. Only windows in this process's map can be marked;
    // another process's window answers false.
    const std::optional<stVue> vue = Vue(hFenetre);
    stEtat& etat = Etat();
    std::lock_guard verrou(etat.verrou);
    const auto it = etat.fenetres.find(hFenetre);
    if (!vue || it == etat.fenetres.end())
    {
        return false;
    }
    // The client area is the window's size at the origin, e.g. window rect {10, 20, 310, 220}
    // gives {0, 0, 300, 200}.
    const RECT client{0, 0, vue->rect.right - vue->rect.left, vue->rect.bottom - vue->rect.top};
    const RECT r = pRect != nullptr ? *pRect : client;
    RECT& invalide = it->second.rcInvalide;
    // Repeated invalidations grow into their bounding box, e.g. pending {0, 0, 10, 10} plus {5, 5,
    // 20, 8} gives {0, 0, 20, 10}; the first one since the last BeginPaint replaces the old
    // rectangle.
    invalide = it->second.bAPeindre
                   ? RECT{std::min(invalide.left, r.left), std::min(invalide.top, r.top),
                          std::max(invalide.right, r.right), std::max(invalide.bottom, r.bottom)}
                   : r;
    it->second.bAPeindre = true;
    return true;
}
} // namespace

HWND PlatformFenetreAPeindre(DWORD nThread, HWND hFiltre)
{
    stEtat& etat = Etat();
    std::lock_guard verrou(etat.verrou);
    // The map is ordered by handle, and every handle here shares this process's id in its high
    // bits, so the oldest window needing paint is found first.
    for (const auto& [hFenetre, fenetre] : etat.fenetres)
    {
        if (fenetre.bAPeindre && fenetre.nThread == nThread &&
            (hFiltre == nullptr || hFiltre == hFenetre))
        {
            return hFenetre;
        }
    }
    return nullptr;
}

// Null for a handle not in this process's map, in which case nThread is left as it was.
WNDPROC PlatformProcedureFenetre(HWND hFenetre, DWORD& nThread)
{
    stEtat& etat = Etat();
    std::lock_guard verrou(etat.verrou);
    const auto it = etat.fenetres.find(hFenetre);
    if (it == etat.fenetres.end())
    {
        return nullptr;
    }
    nThread = it->second.nThread;
    return it->second.pfnProc;
}

ATOM RegisterClassW(const WNDCLASSW* pClasse)
{
    // Rejects a missing procedure and an empty, integer or longer than 256 character name.
    if (pClasse == nullptr || pClasse->lpfnWndProc == nullptr ||
        pClasse->lpszClassName == nullptr || IS_INTRESOURCE(pClasse->lpszClassName) ||
        pClasse->lpszClassName[0] == 0 || wcslen(pClasse->lpszClassName) > 256)
    {
        return Echec(ERROR_INVALID_PARAMETER, ATOM{0});
    }
    try
    {
        stEtat& etat = Etat();
        std::lock_guard verrou(etat.verrou);
        std::u16string sPlie = PlatformPlie(pClasse->lpszClassName);
        // Names differing only in what PlatformPlie folds count as the same class.
        if (etat.classes.count(sPlie) != 0)
        {
            return Echec(ERROR_CLASS_ALREADY_EXISTS, ATOM{0});
        }
        // The entry is created in the map first and then filled, so the stored name and the
        // pointer to it live in the map node itself.
        stClasse& classe = etat.classes[sPlie];
        classe.sNom = pClasse->lpszClassName;
        classe.classe = *pClasse;
        classe.classe.lpszClassName = classe.sNom.c_str();
        // The menu name is not kept.
        classe.classe.lpszMenuName = nullptr;
        classe.nAtome = etat.nAtome++;
        return classe.nAtome;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, ATOM{0});
    }
}

// The module handle is ignored. Existing windows keep running, as each copied the class procedure
// at creation. The class may be given by name or atom; the entry is erased through its stored
// name.
BOOL UnregisterClassW(LPCWSTR pszClasse, HINSTANCE)
{
    try
    {
        stEtat& etat = Etat();
        std::lock_guard verrou(etat.verrou);
        const stClasse* pTrouvee = pClasse(pszClasse);
        if (pTrouvee == nullptr)
        {
            return Echec(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
        }
        etat.classes.erase(PlatformPlie(pTrouvee->sNom));
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

// The copy's lpszClassName points into the stored entry and stays valid only until the class is
// unregistered; lpszMenuName is null, as it is not kept.
BOOL GetClassInfoW(HINSTANCE, LPCWSTR pszClasse, WNDCLASSW* pClasseInfo)
{
    try
    {
        stEtat& etat = Etat();
        std::lock_guard verrou(etat.verrou);
        const stClasse* pTrouvee = pClasse(pszClasse);
        if (pTrouvee == nullptr || pClasseInfo == nullptr)
        {
            return Echec(pTrouvee == nullptr ? ERROR_CLASS_DOES_NOT_EXIST : ERROR_INVALID_PARAMETER,
                         FALSE);
        }
        *pClasseInfo = pTrouvee->classe;
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

HWND CreateWindowExW(DWORD nStyleEtendu, LPCWSTR pszClasse, LPCWSTR pszTitre, DWORD nStyle, int x,
                     int y, int nLargeur, int nHauteur, HWND hParent, HMENU hMenu,
                     HINSTANCE hInstance, LPVOID pParam)
{
    try
    {
        stEtat& etat = Etat();
        // WS_CHILD decides everything that follows: a child lives only in this process's map, a
        // top-level window also goes into the shared table.
        const bool bEnfant = (nStyle & WS_CHILD) != 0;
        // A top-level window's parent is an owner and may belong to any process; a child's parent
        // must exist and, checked again under the lock, be in this process's map.
        if (bEnfant && (hParent == nullptr || !Vue(hParent)))
        {
            return Echec(ERROR_INVALID_WINDOW_HANDLE, HWND{});
        }
        if (!bEnfant && hParent != nullptr && !Vue(hParent))
        {
            return Echec(ERROR_INVALID_WINDOW_HANDLE, HWND{});
        }
        // Only top-level windows need PlatformOuvreBoite to succeed.
        if (!bEnfant && !PlatformOuvreBoite())
        {
            return Echec(ERROR_ACCESS_DENIED, HWND{});
        }
        stFenetreLocale fenetre;
        HWND hFenetre = nullptr;
        {
            std::lock_guard verrou(etat.verrou);
            const stClasse* pTrouvee = pClasse(pszClasse);
            if (pTrouvee == nullptr)
            {
                return Echec(ERROR_CLASS_DOES_NOT_EXIST, HWND{});
            }
            if (bEnfant && etat.fenetres.count(hParent) == 0)
            {
                // A child's parent must be a window of this process.
                return Echec(ERROR_INVALID_WINDOW_HANDLE, HWND{});
            }
            fenetre.nThread = GetCurrentThreadId();
            fenetre.pfnProc = pTrouvee->classe.lpfnWndProc;
            fenetre.sClasse = pTrouvee->sNom;
            fenetre.sTitre = pszTitre != nullptr ? pszTitre : u"";
            fenetre.bEnfant = bEnfant;
            fenetre.hParent = bEnfant ? hParent : nullptr;
            // The menu argument of a child is its control identifier, which GetDlgItem matches; a
            // top-level window keeps 0.
            fenetre.nIdentifiant = bEnfant ? reinterpret_cast<UINT_PTR>(hMenu) : 0;
            fenetre.nStyle = nStyle;
            fenetre.nStyleEtendu = nStyleEtendu;
            fenetre.rect = {x, y, x + nLargeur, y + nHauteur};
            // The process id fills the high 32 bits and the counter the low ones, e.g. process
            // 0x1234's third window is 0x0000123400000003, so handles differ between processes.
            hFenetre = Handle(uint64_t{GetCurrentProcessId()} << 32 | ++etat.nCompteur);
            if (bEnfant)
            {
                // The parent is known to be in the map at this point, so this appends to its list
                // rather than creating an entry.
                etat.fenetres[hParent].enfants.push_back(hFenetre);
            }
            etat.fenetres[hFenetre] = fenetre;
        }
        if (!bEnfant)
        {
            stFenetrePartagee partagee;
            partagee.nHandle = Numero(hFenetre);
            partagee.nProcessus = GetCurrentProcessId();
            partagee.nThread = fenetre.nThread;
            // The owner is recorded as the top-level window at the root of hParent, so naming a
            // child as owner records its top-level window.
            partagee.nProprietaire = hParent != nullptr ? Numero(Racine(hParent)) : 0;
            partagee.nStyle = nStyle;
            partagee.nStyleEtendu = nStyleEtendu;
            partagee.x = x;
            partagee.y = y;
            partagee.nLargeur = nLargeur;
            partagee.nHauteur = nHauteur;
            partagee.sClasse = fenetre.sClasse;
            partagee.sTitre = fenetre.sTitre;
            if (!PlatformTableFenetres(true, [&](stTableFenetres& table) {
                    // A new top-level window goes to the front of the table, the top of the
                    // z-order that FindWindowW and GetWindow follow.
                    table.fenetres.insert(table.fenetres.begin(), partagee);
                    return true;
                }))
            {
                // If the table cannot be written, the window is removed from the local map and the
                // procedure is never called.
                std::lock_guard verrou(etat.verrou);
                etat.fenetres.erase(hFenetre);
                return Echec(ERROR_ACCESS_DENIED, HWND{});
            }
        }
        CREATESTRUCTW creation{pParam,   hInstance, hMenu,
                               hParent,  nHauteur,  nLargeur,
                               y,        x,         static_cast<LONG>(nStyle),
                               pszTitre, pszClasse, nStyleEtendu};
        // WM_CREATE is sent without the lock held, on the creating thread. Returning -1 destroys
        // the window, which therefore still gets WM_DESTROY, and the call fails.
        if (fenetre.pfnProc(hFenetre, WM_CREATE, 0, reinterpret_cast<LPARAM>(&creation)) == -1)
        {
            Detruit(hFenetre);
            return Echec(ERROR_INVALID_PARAMETER, HWND{});
        }
        // A window created visible is marked for painting over its whole client area.
        if ((nStyle & WS_VISIBLE) != 0)
        {
            bInvalide(hFenetre, nullptr);
        }
        return hFenetre;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HWND{});
    }
}

BOOL DestroyWindow(HWND hFenetre)
{
    try
    {
        DWORD nThread = 0;
        // Only windows in this process's map can be destroyed, and only from the thread that
        // created them.
        if (PlatformProcedureFenetre(hFenetre, nThread) == nullptr)
        {
            return Echec(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        }
        if (nThread != GetCurrentThreadId())
        {
            return Echec(ERROR_ACCESS_DENIED, FALSE);
        }
        Detruit(hFenetre);
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

LRESULT DefWindowProcW(HWND hFenetre, UINT nMessage, WPARAM, LPARAM)
{
    if (nMessage == WM_CLOSE)
    {
        // WM_CLOSE destroys the window.
        DestroyWindow(hFenetre);
    }
    else if (nMessage == WM_PAINT)
    {
        // Painting with nothing drawn still clears the pending flag in BeginPaint, so
        // PlatformFenetreAPeindre stops reporting the window.
        PAINTSTRUCT peinture{};
        if (BeginPaint(hFenetre, &peinture) != nullptr)
        {
            EndPaint(hFenetre, &peinture);
        }
    }
    // Every message answers 0 here.
    return 0;
}

LRESULT CallWindowProcW(WNDPROC pfnProc, HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    // With no procedure the answer is 0 and nothing is called.
    return pfnProc != nullptr ? pfnProc(hFenetre, nMessage, wParam, lParam) : 0;
}

HWND FindWindowW(LPCWSTR pszClasse, LPCWSTR pszTitre)
{
    try
    {
        HWND hTrouvee = nullptr;
        // Only top-level windows are in the table. It is walked front to back, so the first match
        // is the topmost one; a null class or title matches anything, and both null give the
        // topmost window.
        PlatformTableFenetres(false, [&](stTableFenetres& table) {
            for (const stFenetrePartagee& f : table.fenetres)
            {
                if ((pszClasse == nullptr || PlatformPlie(f.sClasse) == PlatformPlie(pszClasse)) &&
                    (pszTitre == nullptr || PlatformPlie(f.sTitre) == PlatformPlie(pszTitre)))
                {
                    hTrouvee = Handle(f.nHandle);
                    break;
                }
            }
            return false;
        });
        return hTrouvee != nullptr ? hTrouvee : Echec(ERROR_FILE_NOT_FOUND, HWND{});
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HWND{});
    }
}

HWND GetWindow(HWND hFenetre, UINT nCommande)
{
    try
    {
        const std::optional<stVue> vue = Vue(hFenetre);
        if (!vue)
        {
            return Echec(ERROR_INVALID_WINDOW_HANDLE, HWND{});
        }
        // GW_OWNER comes straight from the view; a child has no owner here.
        if (nCommande == GW_OWNER)
        {
            return vue->hProprietaire;
        }
        std::vector<HWND> freres;
        stEtat& etat = Etat();
        // Children and GW_CHILD use a local child list, either the window's own or its parent's.
        // Top-level windows use the whole shared table in z-order, so their siblings include other
        // processes' windows.
        if (nCommande == GW_CHILD || vue->bEnfant)
        {
            std::lock_guard verrou(etat.verrou);
            const auto it = etat.fenetres.find(nCommande == GW_CHILD ? hFenetre : vue->hParent);
            if (it != etat.fenetres.end())
            {
                freres = it->second.enfants;
            }
        }
        else
        {
            PlatformTableFenetres(false, [&](stTableFenetres& table) {
                for (const stFenetrePartagee& f : table.fenetres)
                {
                    freres.push_back(Handle(f.nHandle));
                }
                return false;
            });
        }
        // The window's own place in the list; for GW_CHILD it is not in its own list, and only the
        // first entry is used.
        const auto it = std::find(freres.begin(), freres.end(), hFenetre);
        switch (nCommande)
        {
        case GW_CHILD:
        case GW_HWNDFIRST:
            // A window without children returns null for GW_CHILD without reporting a failure.
            return freres.empty() ? nullptr : freres.front();
        case GW_HWNDLAST:
            return freres.empty() ? nullptr : freres.back();
        case GW_HWNDNEXT:
            // For example, among [A, B, C], the next of B is C and the next of C is null.
            return it == freres.end() || std::next(it) == freres.end() ? nullptr : *std::next(it);
        case GW_HWNDPREV:
            return it == freres.end() || it == freres.begin() ? nullptr : *std::prev(it);
        default:
            return Echec(ERROR_INVALID_PARAMETER, HWND{});
        }
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HWND{});
    }
}

DWORD GetWindowThreadProcessId(HWND hFenetre, DWORD* pnProcessus)
{
    try
    {
        const std::optional<stVue> vue = Vue(hFenetre);
        // The process id is written even on failure, as 0.
        if (pnProcessus != nullptr)
        {
            *pnProcessus = vue ? vue->nProcessus : 0;
        }
        return vue ? vue->nThread : Echec(ERROR_INVALID_WINDOW_HANDLE, DWORD{0});
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

int GetClassNameW(HWND hFenetre, LPWSTR pszClasse, int nCapacite)
{
    return nCopieTexteFenetre(hFenetre, &stVue::sClasse, pszClasse, nCapacite);
}

BOOL IsWindow(HWND hFenetre)
{
    try
    {
        return Vue(hFenetre) ? TRUE : FALSE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

BOOL IsWindowVisible(HWND hFenetre)
{
    try
    {
        const std::optional<stVue> vue = Vue(hFenetre);
        // Only the window's own WS_VISIBLE bit counts; the parent's visibility is not looked at.
        return vue && (vue->nStyle & WS_VISIBLE) != 0 ? TRUE : FALSE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

BOOL GetWindowRect(HWND hFenetre, RECT* pRect)
{
    try
    {
        const std::optional<stVue> vue = Vue(hFenetre);
        if (!vue || pRect == nullptr)
        {
            return Echec(vue ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE, FALSE);
        }
        *pRect = vue->rect;
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

LONG_PTR GetWindowLongPtrW(HWND hFenetre, int nIndex)
{
    try
    {
        // Styles can be read for any window through its view; the procedure and user data only for
        // windows of this process.
        if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE)
        {
            const std::optional<stVue> vue = Vue(hFenetre);
            if (!vue)
            {
                return Echec(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR{0});
            }
            // Sign-extended through LONG, so a style with its top bit set comes back negative.
            return static_cast<LONG>(nIndex == GWL_STYLE ? vue->nStyle : vue->nStyleEtendu);
        }
        stEtat& etat = Etat();
        std::lock_guard verrou(etat.verrou);
        const auto it = etat.fenetres.find(hFenetre);
        if (it == etat.fenetres.end())
        {
            return Echec(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR{0});
        }
        if (nIndex == GWLP_WNDPROC)
        {
            return reinterpret_cast<LONG_PTR>(it->second.pfnProc);
        }
        if (nIndex == GWLP_USERDATA)
        {
            return it->second.nDonnees;
        }
        return Echec(ERROR_INVALID_PARAMETER, LONG_PTR{0});
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, LONG_PTR{0});
    }
}

LONG_PTR SetWindowLongPtrW(HWND hFenetre, int nIndex, LONG_PTR nValeur)
{
    try
    {
        // A former value of 0 is told from a failure by the last error, cleared first.
        SetLastError(ERROR_SUCCESS);
        // Reading first also checks the handle and index: any index other than a style,
        // GWLP_WNDPROC or GWLP_USERDATA fails here.
        const LONG_PTR nAvant = GetWindowLongPtrW(hFenetre, nIndex);
        if (nAvant == 0 && GetLastError() != ERROR_SUCCESS)
        {
            return 0;
        }
        SetLastError(ERROR_SUCCESS);
        if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE)
        {
            const auto nNouveau = static_cast<DWORD>(nValeur);
            {
                stEtat& etat = Etat();
                std::lock_guard verrou(etat.verrou);
                const auto it = etat.fenetres.find(hFenetre);
                // A child's style lives only in the local map; a top-level window's only in the
                // shared table, whose entry is updated even when it belongs to another process.
                if (it != etat.fenetres.end() && it->second.bEnfant)
                {
                    (nIndex == GWL_STYLE ? it->second.nStyle : it->second.nStyleEtendu) = nNouveau;
                    return nAvant;
                }
            }
            PlatformTableFenetres(true, [&](stTableFenetres& table) {
                stFenetrePartagee* p = table.pTrouve(hFenetre);
                if (p != nullptr)
                {
                    (nIndex == GWL_STYLE ? p->nStyle : p->nStyleEtendu) = nNouveau;
                }
                return p != nullptr;
            });
            return nAvant;
        }
        stEtat& etat = Etat();
        std::lock_guard verrou(etat.verrou);
        // Reaching here means the read found the window locally and the index is GWLP_WNDPROC or
        // GWLP_USERDATA.
        stFenetreLocale& fenetre = etat.fenetres.at(hFenetre);
        if (nIndex == GWLP_WNDPROC)
        {
            // A null procedure is refused, which keeps each window's procedure callable.
            if (nValeur == 0)
            {
                return Echec(ERROR_INVALID_PARAMETER, LONG_PTR{0});
            }
            fenetre.pfnProc = reinterpret_cast<WNDPROC>(nValeur);
        }
        else
        {
            fenetre.nDonnees = nValeur;
        }
        return nAvant;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, LONG_PTR{0});
    }
}

LONG GetWindowLongW(HWND hFenetre, int nIndex)
{
    // Only styles are reachable through the 32-bit forms.
    if (nIndex != GWL_STYLE && nIndex != GWL_EXSTYLE)
    {
        return Echec(ERROR_INVALID_PARAMETER, LONG{0});
    }
    return static_cast<LONG>(GetWindowLongPtrW(hFenetre, nIndex));
}

LONG SetWindowLongW(HWND hFenetre, int nIndex, LONG nValeur)
{
    if (nIndex != GWL_STYLE && nIndex != GWL_EXSTYLE)
    {
        return Echec(ERROR_INVALID_PARAMETER, LONG{0});
    }
    // Passing through DWORD keeps the 32 bits as given, which SetWindowLongPtrW truncates back to
    // the same DWORD.
    return static_cast<LONG>(SetWindowLongPtrW(hFenetre, nIndex, static_cast<DWORD>(nValeur)));
}

BOOL ShowWindow(HWND hFenetre, int nCommande)
{
    // The showing commands add WS_VISIBLE and clear WS_MINIMIZE; SW_HIDE only clears WS_VISIBLE,
    // and SW_MINIMIZE sets both. Unknown commands fail before the window is looked up.
    DWORD nPlus = WS_VISIBLE;
    DWORD nMoins = WS_MINIMIZE;
    switch (nCommande)
    {
    case SW_HIDE:
        nPlus = 0;
        nMoins = WS_VISIBLE;
        break;
    case SW_MINIMIZE:
        nPlus = WS_VISIBLE | WS_MINIMIZE;
        nMoins = 0;
        break;
    case SW_SHOWNORMAL:
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_RESTORE:
        break;
    default:
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    try
    {
        const std::optional<bool> bAvant = bChangeStyle(hFenetre, nPlus, nMoins);
        if (!bAvant)
        {
            return Echec(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        }
        // A window going from hidden to shown is marked for painting over its whole client area.
        if (!*bAvant && (nPlus & WS_VISIBLE) != 0)
        {
            bInvalide(hFenetre, nullptr);
        }
        // The answer is the previous visibility, not success: hiding a hidden window returns
        // FALSE.
        return *bAvant ? TRUE : FALSE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

BOOL SetForegroundWindow(HWND hFenetre)
{
    try
    {
        // A child brings forward the top-level window it belongs to.
        hFenetre = Racine(hFenetre);
        bool bTrouvee = false;
        uint64_t nAvant = 0;
        PlatformTableFenetres(true, [&](stTableFenetres& table) {
            const auto it = std::find_if(
                table.fenetres.begin(), table.fenetres.end(),
                [&](const stFenetrePartagee& f) { return f.nHandle == Numero(hFenetre); });
            bTrouvee = it != table.fenetres.end() && hFenetre != nullptr;
            if (!bTrouvee)
            {
                return false;
            }
            // Moves the window to the front while keeping the others' order, e.g. [A, B, C] with C
            // gives [C, A, B].
            std::rotate(table.fenetres.begin(), it, std::next(it));
            nAvant = table.nPremierPlan;
            table.nPremierPlan = Numero(hFenetre);
            return true;
        });
        if (!bTrouvee)
        {
            return Echec(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        }
        // Activation messages go out only when the foreground window changes, and after the table
        // is released: the old window gets WA_INACTIVE with the new one as lParam, and the new one
        // gets WA_ACTIVE with the old one, or 0 if there was none.
        if (nAvant != Numero(hFenetre))
        {
            if (nAvant != 0)
            {
                PlatformNotifie(Handle(nAvant), WM_ACTIVATE, WA_INACTIVE,
                                reinterpret_cast<LPARAM>(hFenetre));
            }
            PlatformNotifie(hFenetre, WM_ACTIVATE, WA_ACTIVE,
                            static_cast<LPARAM>(static_cast<intptr_t>(nAvant)));
        }
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

HWND GetForegroundWindow()
{
    try
    {
        uint64_t n = 0;
        PlatformTableFenetres(false, [&](stTableFenetres& table) {
            n = table.nPremierPlan;
            return false;
        });
        // No foreground window gives null without any failure being reported.
        return Handle(n);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HWND{});
    }
}

BOOL SetWindowPos(HWND hFenetre, HWND hApres, int x, int y, int nLargeur, int nHauteur,
                  UINT nDrapeaux)
{
    try
    {
        bool bTrouvee = false;
        {
            stEtat& etat = Etat();
            std::lock_guard verrou(etat.verrou);
            const auto it = etat.fenetres.find(hFenetre);
            // A child's place is changed in the local map. hApres and the z-order flags are not
            // used for children.
            if (it != etat.fenetres.end() && it->second.bEnfant)
            {
                // Children keep their order among their siblings.
                RECT& rect = it->second.rect;
                // Moving keeps the size and resizing keeps the top-left corner, e.g. {10, 10, 110,
                // 60} moved to (0, 0) becomes {0, 0, 100, 50}.
                if ((nDrapeaux & SWP_NOMOVE) == 0)
                {
                    rect = {x, y, x + rect.right - rect.left, y + rect.bottom - rect.top};
                }
                if ((nDrapeaux & SWP_NOSIZE) == 0)
                {
                    rect.right = rect.left + nLargeur;
                    rect.bottom = rect.top + nHauteur;
                }
                bTrouvee = true;
            }
        }
        bool bApresInconnue = false;
        if (!bTrouvee)
        {
            PlatformTableFenetres(true, [&](stTableFenetres& table) {
                auto& fenetres = table.fenetres;
                auto it =
                    std::find_if(fenetres.begin(), fenetres.end(), [&](const stFenetrePartagee& f) {
                        return f.nHandle == Numero(hFenetre);
                    });
                bTrouvee = it != fenetres.end() && hFenetre != nullptr;
                if (!bTrouvee)
                {
                    return false;
                }
                if ((nDrapeaux & SWP_NOMOVE) == 0)
                {
                    it->x = x;
                    it->y = y;
                }
                if ((nDrapeaux & SWP_NOSIZE) == 0)
                {
                    it->nLargeur = nLargeur;
                    it->nHauteur = nHauteur;
                }
                // The window is taken out and reinserted: HWND_TOP puts it at the front,
                // HWND_BOTTOM at the end, and any other handle puts it just behind that window.
                if ((nDrapeaux & SWP_NOZORDER) == 0 && hApres != hFenetre)
                {
                    stFenetrePartagee fenetre = std::move(*it);
                    fenetres.erase(it);
                    auto itPlace = fenetres.begin();
                    if (hApres == HWND_BOTTOM)
                    {
                        itPlace = fenetres.end();
                    }
                    else if (hApres != HWND_TOP)
                    {
                        itPlace = std::find_if(fenetres.begin(), fenetres.end(),
                                               [&](const stFenetrePartagee& f) {
                                                   return f.nHandle == Numero(hApres);
                                               });
                        // An hApres not found in the table makes the whole call fail with
                        // ERROR_INVALID_WINDOW_HANDLE.
                        bApresInconnue = itPlace == fenetres.end();
                        if (bApresInconnue)
                        {
                            return false;
                        }
                        ++itPlace;
                    }
                    fenetres.insert(itPlace, std::move(fenetre));
                }
                return true;
            });
        }
        if (!bTrouvee || bApresInconnue)
        {
            return Echec(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        }
        // Showing or hiding goes through bChangeStyle, so WM_SHOWWINDOW is sent when visibility
        // changes; nothing is marked for painting here.
        if ((nDrapeaux & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) != 0)
        {
            const bool bMontre = (nDrapeaux & SWP_SHOWWINDOW) != 0;
            bChangeStyle(hFenetre, bMontre ? WS_VISIBLE : 0, bMontre ? 0 : WS_VISIBLE);
        }
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR pszNom)
{
    if (hInstance != nullptr)
    {
        // With a module, the cursor is loaded as an image resource from it.
        return static_cast<HCURSOR>(LoadImageW(hInstance, pszNom, IMAGE_CURSOR, 0, 0, 0));
    }
    const uintptr_t nId = reinterpret_cast<uintptr_t>(pszNom);
    // The system's cursors: their ids are their handles, which no drawing object ever has.
    if (!IS_INTRESOURCE(pszNom) || nId < 32512 || nId > 32651)
    {
        return Echec(ERROR_RESOURCE_NAME_NOT_FOUND, HCURSOR{});
    }
    return reinterpret_cast<HCURSOR>(nId);
}

HCURSOR SetCursor(HCURSOR hCurseur)
{
    // Returns the previous cursor; any value is accepted, and the cursor is shared by every thread
    // and window of the process.
    return ghCurseur.exchange(hCurseur);
}

HCURSOR GetCursor()
{
    return ghCurseur.load();
}

BOOL InvalidateRect(HWND hFenetre, const RECT* pRect, BOOL)
{
    try
    {
        // The erase flag is ignored; only windows of this process can be invalidated.
        return bInvalide(hFenetre, pRect) ? TRUE : Echec(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

HDC BeginPaint(HWND hFenetre, PAINTSTRUCT* pPeinture)
{
    if (pPeinture == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, HDC{});
    }
    try
    {
        RECT client{};
        // Fails for a handle unknown to every process, leaving the error GetWindowRect reported.
        if (!GetClientRect(hFenetre, &client))
        {
            return nullptr;
        }
        RECT invalide = client;
        {
            stEtat& etat = Etat();
            std::lock_guard verrou(etat.verrou);
            const auto it = etat.fenetres.find(hFenetre);
            if (it == etat.fenetres.end())
            {
                return Echec(ERROR_INVALID_WINDOW_HANDLE, HDC{});
            }
            // With nothing pending the whole client area is handed out; either way the pending
            // flag is cleared, so the window stops being reported for painting.
            if (it->second.bAPeindre)
            {
                invalide = it->second.rcInvalide;
            }
            it->second.bAPeindre = false;
        }
        *pPeinture = {};
        pPeinture->hdc = GetDC(hFenetre);
        pPeinture->rcPaint = invalide;
        return pPeinture->hdc;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, HDC{});
    }
}

BOOL EndPaint(HWND hFenetre, const PAINTSTRUCT* pPeinture)
{
    if (pPeinture == nullptr)
    {
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    }
    // Only the device context is released; the handle and paint rectangle are not checked.
    ReleaseDC(hFenetre, pPeinture->hdc);
    return TRUE;
}

BOOL GetClientRect(HWND hFenetre, RECT* pRect)
{
    RECT rect{};
    // The client area has the window's size at the origin, e.g. window {10, 20, 310, 220} gives
    // {0, 0, 300, 200}.
    if (pRect == nullptr || !GetWindowRect(hFenetre, &rect))
    {
        return pRect == nullptr ? Echec(ERROR_INVALID_PARAMETER, FALSE) : FALSE;
    }
    *pRect = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    return TRUE;
}

BOOL SetWindowTextW(HWND hFenetre, LPCWSTR pszTexte)
{
    try
    {
        const std::u16string sTitre = pszTexte != nullptr ? pszTexte : u"";
        {
            stEtat& etat = Etat();
            std::lock_guard verrou(etat.verrou);
            const auto it = etat.fenetres.find(hFenetre);
            // The title can only be set for windows of this process, even though any process's
            // title can be read.
            if (it == etat.fenetres.end())
            {
                return Echec(ERROR_INVALID_WINDOW_HANDLE, FALSE);
            }
            it->second.sTitre = sTitre;
            if (it->second.bEnfant)
            {
                return TRUE;
            }
        }
        PlatformTableFenetres(true, [&](stTableFenetres& table) {
            stFenetrePartagee* p = table.pTrouve(hFenetre);
            if (p != nullptr)
            {
                // The table keeps at most 256 characters while the local copy keeps all of them,
                // so GetWindowTextW, reading top-level windows through the table, returns at most
                // 256 characters for them and the full title for children.
                p->sTitre = sTitre.substr(0, 256);
            }
            return p != nullptr;
        });
        return TRUE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

int GetWindowTextW(HWND hFenetre, LPWSTR pszTexte, int nCapacite)
{
    return nCopieTexteFenetre(hFenetre, &stVue::sTitre, pszTexte, nCapacite);
}

HWND GetDlgItem(HWND hFenetre, int nIdentifiant)
{
    stEtat& etat = Etat();
    std::lock_guard verrou(etat.verrou);
    const auto it = etat.fenetres.find(hFenetre);
    if (it == etat.fenetres.end())
    {
        return Echec(ERROR_INVALID_WINDOW_HANDLE, HWND{});
    }
    // Only direct children are searched, in creation order, and the first matching identifier
    // wins.
    for (HWND hEnfant : it->second.enfants)
    {
        const auto itEnfant = etat.fenetres.find(hEnfant);
        if (itEnfant != etat.fenetres.end() &&
            itEnfant->second.nIdentifiant == static_cast<UINT_PTR>(static_cast<UINT>(nIdentifiant)))
        {
            return hEnfant;
        }
    }
    return Echec(ERROR_CONTROL_ID_NOT_FOUND, HWND{});
}

HWND GetParent(HWND hFenetre)
{
    stEtat& etat = Etat();
    std::lock_guard verrou(etat.verrou);
    const auto it = etat.fenetres.find(hFenetre);
    if (it == etat.fenetres.end())
    {
        return Echec(ERROR_INVALID_WINDOW_HANDLE, HWND{});
    }
    // A top-level window of this process returns null without any failure; another process's
    // window fails as unknown.
    return it->second.hParent;
}

BOOL MoveWindow(HWND hFenetre, int x, int y, int nLargeur, int nHauteur, BOOL bRedessine)
{
    // The z-order is kept and the window is not activated.
    if (!SetWindowPos(hFenetre, nullptr, x, y, nLargeur, nHauteur, SWP_NOZORDER | SWP_NOACTIVATE))
    {
        return FALSE;
    }
    if (bRedessine)
    {
        DWORD nThread = 0;
        // Only windows of this process are repainted, over their whole client area.
        if (PlatformProcedureFenetre(hFenetre, nThread) != nullptr)
        {
            InvalidateRect(hFenetre, nullptr, TRUE);
        }
    }
    return TRUE;
}
