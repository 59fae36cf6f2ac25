// The launcher's window base class: a reference-counted object bound to its window through the
// process's window registry, its window procedure replaced by the object procedure that hands
// each message to the object.
#pragma once

#include <runtime/containers/CXTableHachageEntier.h>

#include <platform/Types.h>
#include <platform/Window.h>

#include <cstdint>

constexpr char16_t CLASSE_FENETRE_EXE[] = u"QZEXEWnd";
constexpr char16_t CLASSE_FENETRE_OBJET[] = u"OrvaneObject";
// Answered by the object procedure with the window's object.
constexpr UINT MESSAGE_OBJET_FENETRE = 2035;

class CFenetreBase;

// A message handler of an object: (object, wParam, lParam).
using PFN_GESTIONNAIRE = LRESULT (*)(CFenetreBase* pObjet, WPARAM wParam, LPARAM lParam);

class CFenetreBase
{
public:
    CFenetreBase() = default;
    CFenetreBase(const CFenetreBase&) = delete;
    CFenetreBase& operator=(const CFenetreBase&) = delete;

    // Operations in their fixed order.
    // Bit 0 of the flags frees the object.
    virtual void Detruit(uint32_t nDrapeaux);
    virtual uintptr_t nPassage1(uintptr_t n) { return n; }
    virtual uintptr_t nRequete();
    // Previous count.
    virtual int32_t nAjouteReference() { return m_nReferences++; }
    // New count; the object is deleted at 0.
    virtual int32_t nLibere();
    virtual uintptr_t nPassage2(uintptr_t n) { return n; }
    virtual const char16_t* pszNomClasse() const { return CLASSE_FENETRE_OBJET; }
    virtual int32_t bClasseLanceur() const { return 1; }
    virtual void ApresCreation1() {}
    virtual void ApresCreation2() {}
    virtual DWORD nStyleEtendu() const { return 0; }
    virtual void* pParametreCreation() const { return nullptr; }
    virtual void Defile(int32_t nDistance);
    virtual void Invalide(const RECT* pRect);
    // True when it handled the message, its answer in nResultat.
    virtual bool bPreFiltre(UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT& nResultat);
    virtual int32_t nReserve15() { return 0; }
    virtual int32_t nReserve16() { return 0; }
    virtual LRESULT nTraitementDefaut(UINT nMessage, WPARAM wParam, LPARAM lParam);
    // The handler of a message, null when the object has none for it.
    virtual PFN_GESTIONNAIRE pGestionnaire(UINT nMessage) const;

    // Creates the window (base class, title, style, rectangle, owner, menu, module): answers
    // GetLastError after the creation, 0 when it went well.
    DWORD nCree(const char16_t* pszTitre, DWORD nStyle, const RECT& Rect, HWND hProprietaire,
                HMENU hMenu, HINSTANCE hModule);
    HWND hGetFenetre() const { return m_hFenetre; }
    void FixeAutoLiberation(bool b) { m_bAutoLibere = b; }

    // Binds the window and the object: registry, previous procedure, object procedure.
    static void Attache(HWND hFenetre, CFenetreBase* pObjet);
    static LRESULT ProcedureObjet(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam);
    // Class procedure of "QZEXEWnd": binds the object being created to its first message.
    static LRESULT CrochetCreation(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam);

protected:
    // Closes a window that still exists: destroyed on its own thread, asked to close elsewhere.
    virtual ~CFenetreBase();

private:
    int32_t m_nReferences = 1;
    uintptr_t m_nMot = 0;
    bool m_bAutoLibere = false;
    HWND m_hFenetre = nullptr;
    WNDPROC m_pfnPrecedente = nullptr;
    bool m_bCreation = false;
};

// The thread's record of the window being created through "QZEXEWnd".
struct stCreationFenetre
{
    CFenetreBase* pObjet;
    HWND hFenetre;
    int32_t bUtilise;
};

// The process's window registry (window handle -> object), made by the program entry; null
// outside it (the Run export), where no window binds.
extern CXTableHachageEntier* gpRegistreFenetres;
constexpr uint32_t ALVEOLES_REGISTRE_FENETRES = 31;

// "QZEXEWnd" with the creation hook, made by the program entry; registering an existing class
// succeeds when its procedure is the expected one.
bool bEnregistreClasseLanceur(HINSTANCE hModule);
// The thread-local creation slot and the class "OrvaneObject", before a splash is made.
bool bPrepareClasseObjet(HINSTANCE hModule);
// Frees the creation slot once the window is made.
void LibereSlotCreation();
