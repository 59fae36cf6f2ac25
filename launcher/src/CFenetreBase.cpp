// The window base class, the registry of window objects, the creation hook and the object
// procedure.
#include "launcher/CFenetreBase.h"

#include <platform/Error.h>
#include <platform/Kernel.h>
#include <platform/Text.h>
#include <platform/Thread.h>

#include <atomic>

// Maps each bound window handle to its object. Lookups in pObjetDe return null while this is
// unset, and Attache binds nothing then.
CXTableHachageEntier* gpRegistreFenetres = nullptr;

namespace
{

// The creation slot: allocated while a splash is being made, TLS_OUT_OF_INDEXES otherwise.
std::atomic<DWORD> gnSlotCreation{TLS_OUT_OF_INDEXES};

// Returns the creation record this thread published in the slot, or null when no slot is
// allocated. TlsGetValue on a slot this thread never set also yields null.
stCreationFenetre* pCreationCourante()
{
    const DWORD nSlot = gnSlotCreation.load();
    return nSlot == TLS_OUT_OF_INDEXES ? nullptr
                                       : static_cast<stCreationFenetre*>(TlsGetValue(nSlot));
}

// Without a slot nothing is published, so CrochetCreation finds no record and that window is never
// bound to its object.
void FixeCreation(stCreationFenetre* pCreation)
{
    const DWORD nSlot = gnSlotCreation.load();
    if (nSlot != TLS_OUT_OF_INDEXES)
        TlsSetValue(nSlot, pCreation);
}

// Both classes: double clicks, 4 extra bytes, hollow background, no icon or cursor.
bool bEnregistreClasse(HINSTANCE hModule, const char16_t* pszNom, WNDPROC pfnProcedure)
{
    WNDCLASSW Classe = {};
    Classe.style = CS_DBLCLKS;
    Classe.lpfnWndProc = pfnProcedure;
    Classe.cbWndExtra = 4;
    Classe.hInstance = hModule;
    Classe.lpszClassName = pszNom;
    // A failed registration still counts as success when the class already exists with this same
    // procedure. Registering twice is harmless, but a name held by another procedure fails.
    if (RegisterClassW(&Classe) != 0)
        return true;
    WNDCLASSW Existante = {};
    return GetClassInfoW(hModule, pszNom, &Existante) && Existante.lpfnWndProc == pfnProcedure;
}

// Gives null for a null handle, an unset registry or a window of another process; otherwise the
// object stored under the handle's value.
CFenetreBase* pObjetDe(HWND hFenetre)
{
    if (gpRegistreFenetres == nullptr || hFenetre == nullptr)
        return nullptr;
    // Only this process's windows are bound to objects here.
    DWORD nProcessus = 0;
    // A zero return means the handle is not a window.
    if (GetWindowThreadProcessId(hFenetre, &nProcessus) == 0 || nProcessus != GetCurrentProcessId())
        return nullptr;
    return reinterpret_cast<CFenetreBase*>(
        gpRegistreFenetres->nValeur(reinterpret_cast<uintptr_t>(hFenetre)));
}
} // namespace

bool bEnregistreClasseLanceur(HINSTANCE hModule)
{
    return bEnregistreClasse(hModule, CLASSE_FENETRE_EXE, &CFenetreBase::CrochetCreation);
}

bool bPrepareClasseObjet(HINSTANCE hModule)
{
    // The slot is allocated once and later calls keep it. If TlsAlloc fails it returns
    // TLS_OUT_OF_INDEXES, which leaves the slot unset.
    if (gnSlotCreation.load() == TLS_OUT_OF_INDEXES)
        gnSlotCreation = TlsAlloc();
    return bEnregistreClasse(hModule, CLASSE_FENETRE_OBJET, &CFenetreBase::ProcedureObjet);
}

void LibereSlotCreation()
{
    // The slot is marked free before TlsFree, so later lookups see no slot, and a second call
    // frees nothing.
    const DWORD nSlot = gnSlotCreation.exchange(TLS_OUT_OF_INDEXES);
    if (nSlot != TLS_OUT_OF_INDEXES)
        TlsFree(nSlot);
}

void CFenetreBase::Detruit(uint32_t nDrapeaux)
{
    // Bit 0 set deletes the object and its storage. Clear, only the destructor runs and the
    // storage stays with whoever owns it.
    if ((nDrapeaux & 1) != 0)
        delete this;
    else
        this->~CFenetreBase();
}

uintptr_t CFenetreBase::nRequete()
{
    // The word is derived from the object's address on the first request and cached, with zero
    // meaning not yet derived. Every call adds a reference, so each needs a matching nLibere.
    if (m_nMot == 0)
        m_nMot = nPassage2(reinterpret_cast<uintptr_t>(this));
    nAjouteReference();
    return m_nMot;
}

int32_t CFenetreBase::nLibere()
{
    // At zero the object deletes itself, so a caller that gets 0 back must not touch it again.
    const int32_t n = --m_nReferences;
    if (n == 0)
        Detruit(1);
    return n;
}

void CFenetreBase::Defile(int32_t)
{
    // The platform keeps no picture of the client area to move: it is painted again whole.
    Invalide(nullptr);
}

void CFenetreBase::Invalide(const RECT* pRect)
{
    // TRUE asks for the background to be erased as well.
    if (m_hFenetre != nullptr)
        InvalidateRect(m_hFenetre, pRect, TRUE);
}

// By default nothing is filtered, so ProcedureObjet goes on to its own dispatch.
bool CFenetreBase::bPreFiltre(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

LRESULT CFenetreBase::nTraitementDefaut(UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    // Messages go to the procedure Attache displaced, or to DefWindowProcW when there is none.
    if (m_pfnPrecedente != nullptr)
        return CallWindowProcW(m_pfnPrecedente, m_hFenetre, nMessage, wParam, lParam);
    return DefWindowProcW(m_hFenetre, nMessage, wParam, lParam);
}

// No handlers by default: every message goes to nTraitementDefaut.
PFN_GESTIONNAIRE CFenetreBase::pGestionnaire(UINT) const
{
    return nullptr;
}

CFenetreBase::~CFenetreBase()
{
    if (m_hFenetre == nullptr || !IsWindow(m_hFenetre))
        return;
    // A window of this thread is destroyed directly. A window of another thread gets WM_CLOSE
    // through SendMessageW, which waits until that thread handles it.
    if (GetWindowThreadProcessId(m_hFenetre, nullptr) == GetCurrentThreadId())
        DestroyWindow(m_hFenetre);
    else
        SendMessageW(m_hFenetre, WM_CLOSE, 0, 0);
}

DWORD CFenetreBase::nCree(const char16_t* pszTitre, DWORD nStyle, const RECT& Rect,
                          HWND hProprietaire, HMENU hMenu, HINSTANCE hModule)
{
    const DWORD nEtendu = nStyleEtendu();
    const bool bLanceur = bClasseLanceur() != 0;
    // Launcher-class windows are bound from inside CreateWindowExW by CrochetCreation, through the
    // record published in the slot. Other classes are bound only after the call returns, so their
    // creation messages never reach the object.
    const char16_t* pszClasse = bLanceur ? CLASSE_FENETRE_EXE : pszNomClasse();
    stCreationFenetre* pSauve = nullptr;
    stCreationFenetre Creation{this, nullptr, 0};
    if (bLanceur)
    {
        // The outer record is saved and put back, so a window created while another is being
        // created does not lose the outer one's record.
        pSauve = pCreationCourante();
        FixeCreation(&Creation);
    }
    // Cleared so the value returned reflects this creation only; zero means no error was recorded.
    SetLastError(0);
    m_bCreation = true;
    HWND hFenetre = CreateWindowExW(nEtendu, pszClasse, pszTitre, nStyle, Rect.left, Rect.top,
                                    Rect.right - Rect.left, Rect.bottom - Rect.top, hProprietaire,
                                    hMenu, hModule, pParametreCreation());
    m_bCreation = false;
    if (bLanceur)
    {
        FixeCreation(pSauve);
    }
    else if (hFenetre != nullptr)
    {
        // ApresCreation2 and ApresCreation1 run only for windows bound here, after binding, and in
        // this order.
        Attache(hFenetre, this);
        ApresCreation2();
        ApresCreation1();
    }
    return GetLastError();
}

void CFenetreBase::Attache(HWND hFenetre, CFenetreBase* pObjet)
{
    pObjet->m_hFenetre = hFenetre;
    // For classes other than the object class, the registered class procedure becomes the fallback
    // unless it is one of this file's two procedures.
    if (_wcsicmp(pObjet->pszNomClasse(), CLASSE_FENETRE_OBJET) != 0)
    {
        WNDCLASSW Classe = {};
        if (GetClassInfoW(nullptr, pObjet->pszNomClasse(), &Classe) &&
            Classe.lpfnWndProc != &ProcedureObjet && Classe.lpfnWndProc != &CrochetCreation)
            pObjet->m_pfnPrecedente = Classe.lpfnWndProc;
    }
    // Binding comes before subclassing, so ProcedureObjet finds the object from the very first
    // message it receives.
    if (gpRegistreFenetres != nullptr)
        gpRegistreFenetres->bFixe(reinterpret_cast<uintptr_t>(hFenetre),
                                  reinterpret_cast<uintptr_t>(pObjet));
    // The live procedure overrides the fallback. For a launcher window it is CrochetCreation,
    // whose later calls find the record used or gone and pass on to DefWindowProcW.
    const auto pfnActuelle = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hFenetre, GWLP_WNDPROC));
    if (pfnActuelle != &ProcedureObjet)
    {
        pObjet->m_pfnPrecedente = pfnActuelle;
        SetWindowLongPtrW(hFenetre, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProcedureObjet));
    }
}

LRESULT CFenetreBase::CrochetCreation(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    stCreationFenetre* pCreation = pCreationCourante();
    // Only the first message of a window created under an unused record binds it. The used flag
    // stops any further window from taking the same object.
    if (pCreation == nullptr || pCreation->bUtilise != 0 || pCreation->pObjet == nullptr)
        return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
    Attache(hFenetre, pCreation->pObjet);
    pCreation->hFenetre = hFenetre;
    pCreation->bUtilise = 1;
    // The message that triggered binding is replayed through the procedure now installed, so the
    // object also sees it.
    return CallWindowProcW(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hFenetre, GWLP_WNDPROC)),
                           hFenetre, nMessage, wParam, lParam);
}

LRESULT CFenetreBase::ProcedureObjet(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    CFenetreBase* pObjet = pObjetDe(hFenetre);
    if (pObjet == nullptr)
        return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
    LRESULT nResultat = 0;
    // The filter runs first and can answer any message, including the object query and WM_DESTROY.
    if (pObjet->bPreFiltre(nMessage, wParam, lParam, nResultat))
        return nResultat;
    // The object query returns the object's address as the result.
    if (nMessage == MESSAGE_OBJET_FENETRE)
        return reinterpret_cast<LRESULT>(pObjet);
    PFN_GESTIONNAIRE pfn = pObjet->pGestionnaire(nMessage);
    nResultat = pfn != nullptr ? pfn(pObjet, wParam, lParam)
                               : pObjet->nTraitementDefaut(nMessage, wParam, lParam);
    // After WM_DESTROY is handled, the handle is unbound, so later messages fall through to
    // DefWindowProcW. An auto-freeing object then drops the window's reference, which may delete
    // it.
    if (nMessage == WM_DESTROY)
    {
        gpRegistreFenetres->bFixe(reinterpret_cast<uintptr_t>(hFenetre), 0);
        pObjet->m_hFenetre = nullptr;
        pObjet->m_pfnPrecedente = nullptr;
        if (pObjet->m_bAutoLibere)
            pObjet->nLibere();
    }
    return nResultat;
}
