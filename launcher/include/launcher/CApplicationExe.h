// The launcher's application object: its start, run and terminate steps around the virtual
// machine, the single-instance check and the messages of a failed start.
#pragma once

#include "launcher/CSplashExe.h"
#include "launcher/InfoExe.h"

#include <runtime/base/CXBlocMemoire.h>
#include <runtime/strings/CXChaineW.h>

#include <platform/Types.h>
#include <platform/Window.h>

#include <cstdint>

constexpr char16_t CLASSE_FENETRE_VM[] = u"QZ7Wnd";

extern const char16_t* const gpszErreurInfoExe;
extern const char16_t* const gpszErreurBibliotheques;
extern const char16_t* const gpszErreurVMAbsente;
extern const char16_t* const gpszErreurVerrouInstallation;
extern const char16_t* const gpszErreurPlusieursInstances;

class CApplicationExe
{
public:
    CApplicationExe(HINSTANCE hModule, HINSTANCE hPrecedente, const char16_t* pszLigneCommande);
    virtual ~CApplicationExe();
    virtual void AfficheErreur(const char16_t* pszTexte);

    // True when the application may run; *pnCodeSortie gets -1 otherwise.
    bool bDemarre(int32_t* pnCodeSortie);
    int32_t nExecute();
    int32_t nTermine();
    void LibereInstanceUnique();
    static int32_t FinInitialisationVM(void* pApplication, int32_t nDrapeau);

    const stInfoExe& InfoExe() const { return m_InfoExe; }
    const CXChaineW& CheminExe() const { return m_sCheminExe; }

    // The splash window: made, laid out, created, shown and its messages processed; true when a
    // splash object was made.
    bool bAfficheSplash();
    // The image read from the executable's file and the splash object built; false without a
    // message on failure.
    bool bCreeSplash();
    void FermeSplash();
    CSplashExe* pGetSplash() const { return m_pSplash; }

private:
    // False when this is a second instance (handled: window raised or message shown).
    bool bInstanceUnique(int32_t* pnCodeSortie);
    bool bPasseLaMain();
    bool bLitFichierExe(uint64_t nDecalage, uint32_t nTaille, CXBlocMemoire& Bloc) const;
    void RestaureCurseur();

    HINSTANCE m_hModule;
    // Kept as the device hands it (always null there); nothing reads it.
    [[maybe_unused]] HINSTANCE m_hPrecedente;
    CXChaineW m_sLigneCommande;
    stInfoExe m_InfoExe;
    CXChaineW m_sCheminExe;
    HANDLE m_hMutex = nullptr;
    HANDLE m_hMemoire = nullptr;
    uint32_t* m_pMemoire = nullptr;
    bool m_bPointsEntreeLies = false;
    CSplashExe* m_pSplash = nullptr;
    CXBlocMemoire m_BlocImage;
    HCURSOR m_hCurseurPrecedent = nullptr;
    bool m_bCurseurSauve = false;
    HMODULE m_hModuleVM = nullptr;
};

// Shared memory of the single-instance check: the name's dots become "_". In create mode a
// mapping that existed already is a failure, in open mode one that did not.
void* pOuvreMemoirePartagee(bool bCree, uint32_t nTaille, const char16_t* pszNom,
                            HANDLE* phMapping);
void FermeMemoirePartagee(void* pVue, HANDLE hMapping);
// The visible "QZ7Wnd" window (or its owner) of the process; null when there is none.
HWND hChercheFenetreInstance(DWORD nProcessus);

// The program's main line; hModule null means the process's own image (the Run export).
int32_t nLanceApplication(HINSTANCE hModule, HINSTANCE hPrecedente,
                          const char16_t* pszLigneCommande, bool bPublie);
// LibereInstanceUnique of the published application object, if any.
void LibereMutexApplication();
