// The launcher's start, run and terminate steps.
#include "launcher/CApplicationExe.h"

#include "launcher/EnvironnementExe.h"
#include "launcher/LocalisationRuntime.h"
#include "launcher/MiseAJour.h"
#include "launcher/PointsEntreeVM.h"
#include "launcher/TelechargementRuntime.h"

#include <platform/CodePage.h>
#include <platform/Error.h>
#include <platform/File.h>
#include <platform/Kernel.h>
#include <platform/MessageBox.h>
#include <platform/Module.h>
#include <platform/Shell.h>
#include <platform/Text.h>
#include <platform/Window.h>

#include <cstring>
#include <new>
#include <string>

// Shown by bDemarre when the settings resource of the module is missing or shorter than the part
// kept; French first, then English, as in every message below.
const char16_t* const gpszErreurInfoExe =
    u"Le fichier exécutable n'est pas valide.\r\nLes informations sont erronée.\r\n"
    u"Invalid program file.\r\nBad information.";
// Shown when the component list resource is absent or shorter than the size the settings give, or
// when the trailer cannot be read whole from the executable.
const char16_t* const gpszErreurBibliotheques =
    u"Le fichier exécutable n'est pas valide.\r\nLes informations sur les Bibliothèques "
    u"externes sont erronées.\r\nInvalid program file.\r\nBad information on external "
    u"libraries.";
// Shown when no runtime library could be loaded and no pending installation journal explains why.
const char16_t* const gpszErreurVMAbsente =
    u"Impossible de trouver la DLL ZN140VM.DLL.\r\nUnable to find ZN140VM.DLL DLL.";
// Shown only when the installation's lock is held past the wait and a journal file says an
// installation is pending.
const char16_t* const gpszErreurVerrouInstallation =
    u"Le verrou \\installation.~lck de l'installation du runtime est tenu par un autre "
    u"programme.\r\nThe runtime installation's lock \\installation.~lck is held by another "
    u"program.";
// Shown by a second start when the first instance holds the mutex but none of its windows could be
// found.
const char16_t* const gpszErreurPlusieursInstances =
    u"Cette application ne peut pas être lancée plusieurs fois.\r\nThis application cannot be "
    u"launched several times.";

namespace
{
// Characters GetModuleFileNameW may write; the buffer is one larger so a zero always ends a path
// that was cut.
constexpr DWORD CAPACITE_CHEMIN_EXE = 522;
// The journal every runtime installation writes into its folder.
constexpr char16_t JOURNAL_INSTALLATION[] = u"\\installation.~jnl";

// The end of a start that has no runtime because an interrupted installation is still pending:
// its cause and the journal that keeps it, so that a device is never stopped without a word.
CXChaineW sErreurInstallationEnSuspens(DWORD nErreur)
{
    // The error number in decimal, widened digit by digit from std::to_string: 32 gives u"32".
    std::u16string sErreur;
    for (const char c : std::to_string(nErreur))
        sErreur += static_cast<char16_t>(c);
    // The same cause twice, French then English, each naming the journal so the device's user can
    // find it.
    CXChaineW s(u"L'installation interrompue du runtime n'a pas pu être reprise (erreur ");
    s.Ajoute(sErreur.c_str());
    s.Ajoute(u") : ");
    s.Ajoute(JOURNAL_INSTALLATION);
    s.Ajoute(u".\r\nAn interrupted runtime installation could not be put right (error ");
    s.Ajoute(sErreur.c_str());
    s.Ajoute(u"): ");
    s.Ajoute(JOURNAL_INSTALLATION);
    s.Ajoute(u".");
    return s;
}
// Characters GetClassNameW may write in hChercheFenetreInstance; the buffer keeps one more for the
// ending zero.
constexpr DWORD CAPACITE_CLASSE = 261;

// A file at the journal's name: an installation may be pending. A folder there is none.
bool bFichierJournal()
{
    // A path from the root of the device's file system, the folder DOSSIER_INSTALLATION names.
    const DWORD nAttributs = GetFileAttributesW(JOURNAL_INSTALLATION);
    return nAttributs != INVALID_FILE_ATTRIBUTES && (nAttributs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The module whose resources are read: the given instance, else the process's own executable.
HMODULE hImage(HINSTANCE hModule)
{
    return hModule != nullptr ? hModule : GetModuleHandleW(nullptr);
}
} // namespace

// Publishes the module and this object's settings copy in the shared environment before they are
// filled, so runtime location and download can read them once bDemarre has loaded them.
CApplicationExe::CApplicationExe(HINSTANCE hModule, HINSTANCE hPrecedente,
                                 const char16_t* pszLigneCommande)
    : m_hModule(hModule), m_hPrecedente(hPrecedente), m_sLigneCommande(pszLigneCommande)
{
    gstEnvironnementExe.hModule = hModule;
    gstEnvironnementExe.pInfoExe = &m_InfoExe;
    char16_t acChemin[CAPACITE_CHEMIN_EXE + 1] = {};
    // A path longer than the buffer is cut without its zero; the last slot is forced to zero on
    // the next line.
    GetModuleFileNameW(hModule, acChemin, CAPACITE_CHEMIN_EXE);
    acChemin[CAPACITE_CHEMIN_EXE] = 0;
    m_sCheminExe = acChemin;
    gstEnvironnementExe.sDossierExe = sDossierDe(m_sCheminExe);
}

// Clears the shared pointer only while it still points here, so another application object that
// published its own settings keeps them.
CApplicationExe::~CApplicationExe()
{
    if (gstEnvironnementExe.pInfoExe == &m_InfoExe)
        gstEnvironnementExe.pInfoExe = nullptr;
}

// The message box is titled with the executable's full path.
void CApplicationExe::AfficheErreur(const char16_t* pszTexte)
{
    MessageBoxW(nullptr, pszTexte, m_sCheminExe, MB_ICONERROR);
}

// Puts back the cursor bDemarre replaced with the wait cursor; the flag is cleared so later calls
// change nothing.
void CApplicationExe::RestaureCurseur()
{
    if (m_bCurseurSauve)
        SetCursor(m_hCurseurPrecedent);
    m_bCurseurSauve = false;
    m_hCurseurPrecedent = nullptr;
}

// Releases the splash object and empties its image block; a second call only empties the block
// again.
void CApplicationExe::FermeSplash()
{
    if (m_pSplash != nullptr)
    {
        m_pSplash->nLibere();
        m_pSplash = nullptr;
    }
    m_BlocImage.SetTaille(0);
}

// Reads the splash image from the executable at the offset and size of the settings, then builds
// the splash over that block. False for a size of 0, a failed read or refused memory.
bool CApplicationExe::bCreeSplash()
{
    const uint32_t nTaille = m_InfoExe.nLit32(INFOEXE_TAILLE_SPLASH);
    if (nTaille == 0 ||
        !bLitFichierExe(m_InfoExe.nLit64(INFOEXE_DECALAGE_SPLASH), nTaille, m_BlocImage))
        return false;
    m_pSplash = new (std::nothrow) CSplashExe(hImage(m_hModule), &m_BlocImage, m_InfoExe);
    if (m_pSplash == nullptr)
        return false;
    bPrepareClasseObjet(hImage(m_hModule));
    return true;
}

// False only when the splash could not be made; an image that fails to load still answers true,
// the start going on without it. Every path out after a made splash calls LibereSlotCreation.
bool CApplicationExe::bAfficheSplash()
{
    if (!bCreeSplash())
        return false;
    int32_t nLargeur = 0;
    int32_t nHauteur = 0;
    if (!m_pSplash->bChargeImage(nLargeur, nHauteur))
    {
        // The application starts anyway, without its splash.
        LibereSlotCreation();
        FermeSplash();
        return true;
    }
    // The window rectangle from the screen's size and the image's, as the settings' centre and
    // screen words choose.
    const RECT Rect = m_pSplash->Disposition(GetSystemMetrics(SM_CXSCREEN),
                                             GetSystemMetrics(SM_CYSCREEN), nLargeur, nHauteur);
    m_pSplash->nCree(u"", WS_POPUP, Rect, nullptr, nullptr, gstEnvironnementExe.hModule);
    LibereSlotCreation();
    HWND hFenetre = m_pSplash->hGetFenetre();
    if (hFenetre != nullptr)
    {
        SetWindowTextW(hFenetre, TITRE_SPLASH);
        ShowWindow(hFenetre, SW_SHOW);
    }
    // Messages already queued are handled now, so the splash window is created and painted before
    // the start goes on.
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
    return true;
}

// The start in its required order: settings, installation recovery, abandoned downloads, update
// offer, single instance, list and trailer, runtime load, entry points, list, splash, trailer,
// hand-over. True only when the virtual machine has every piece; false always leaves -1 as the
// exit code.
bool CApplicationExe::bDemarre(int32_t* pnCodeSortie)
{
    m_bPointsEntreeLies = false;
    m_hCurseurPrecedent = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    m_bCurseurSauve = true;

    // The one way out on failure: a text restores the cursor before the message box; bTermine
    // releases what was taken so far (instance mutex, splash, runtime). A null text ends silently,
    // as when the update tool replaces this start.
    const auto Echec = [this, pnCodeSortie](const char16_t* pszTexte, bool bTermine) {
        if (pszTexte != nullptr)
        {
            RestaureCurseur();
            AfficheErreur(pszTexte);
        }
        *pnCodeSortie = -1;
        if (bTermine)
            nTermine();
        return false;
    };

    if (!bLitInfoExe(hImage(m_hModule), m_InfoExe))
        return Echec(gpszErreurInfoExe, false);
    const CXChaineW sNomVM =
        sDepuisPage(m_InfoExe.sTexte(INFOEXE_NOM_VM, TAILLE_TEXTE_INFOEXE), 1252);
    CXChaineW sRequise =
        sDepuisPage(m_InfoExe.sTexte(INFOEXE_VERSION_REQUISE, TAILLE_VERSION_INFOEXE), 1252);
    // An empty or "x..." required version is shown as "none"; the text serves only the journal
    // line below.
    if (sRequise.bEstVide() || sRequise.pszGet()[0] == u'x' || sRequise.pszGet()[0] == u'X')
        sRequise = u"none";
    JournalLanceur(
        u"settings: project %s, virtual machine %s, runtime required %s, list %u "
        u"bytes, trailer %u bytes, %s",
        sDepuisPage(m_InfoExe.sTexte(INFOEXE_PROJET, TAILLE_TEXTE_INFOEXE), 1252).pszGet(),
        sNomVM.pszGet(), sRequise.pszGet(), m_InfoExe.nLit32(INFOEXE_TAILLE_LISTE),
        m_InfoExe.nLit32(INFOEXE_TAILLE_FIN),
        m_InfoExe.nLit32(INFOEXE_PLUSIEURS) == 0 ? u"one instance at a time"
                                                 : u"any number of instances");

    // A runtime installation a stop interrupted is finished or undone before anything of the
    // runtime is used. One that cannot be put right may have left the runtime torn: it is not
    // run, but treated as missing, so that a new installation, which replaces the journal, is
    // offered. Only on what a runtime installation writes: its directory, and in the launcher's
    // own folder the runtime's files alone.
    CXChaineW sRepertoire;
    // Without a runtime directory from the registry, the recovery's perimeter is the executable's
    // own folder.
    if (!bRepertoireRuntime(sRepertoire, sNomVM))
        sRepertoire = gstEnvironnementExe.sDossierExe;
    const CXPerimetreRuntime Perimetre(sRepertoire, sNomVM);
    const bool bRepris =
        RepriseInstallationPerimetre(DOSSIER_INSTALLATION, Perimetre.pGet()) != FALSE;
    // GetLastError is read at once, before any other call can replace the recovery's error.
    const DWORD nErreurReprise = bRepris ? ERROR_SUCCESS : GetLastError();
    // Only a journal, a file at its name, tells of an installation left to put right: without
    // one, whatever failed (the installation's lock held past the wait, something at its own
    // names that could not be set aside) says nothing about the runtime in place.
    const bool bEnSuspens = !bRepris && bFichierJournal();
    // The installation's lock held past the wait (another installation that long, or a program
    // holding it): with no journal there is nothing to put right; with one, no runtime is used.
    if (nErreurReprise == ERROR_LOCK_VIOLATION)
    {
        JournalLanceur(u"the runtime installation's lock %s is held by another program%s",
                       VERROU_INSTALLATION,
                       bEnSuspens ? u", an installation is pending: start ends" : u"");
        if (bEnSuspens)
            return Echec(gpszErreurVerrouInstallation, false);
    }
    else if (!bRepris && !bEnSuspens)
        JournalLanceur(u"%s is in the way of the runtime installation (error %u): no "
                       u"installation to put right, the runtime in place is used",
                       bExiste(JOURNAL_INSTALLATION) ? JOURNAL_INSTALLATION : VERROU_INSTALLATION,
                       nErreurReprise);
    // Only a pending journal makes the runtime doubtful; a recovery failure without one leaves the
    // runtime in use.
    const bool bRuntimeEntier = !bEnSuspens;
    gstEnvironnementExe.bRuntimeDouteux = !bRuntimeEntier;
    if (!bRuntimeEntier)
        JournalLanceur(u"an interrupted runtime installation could not be put right (error %u), "
                       u"%s kept: the runtime is treated as missing",
                       nErreurReprise, JOURNAL_INSTALLATION);
    // What a launcher killed during its download left there.
    SupprimeTelechargementsAbandonnes();

    // An update accepted by the user replaces this start.
    if (bVerifieMiseAJour(*this))
    {
        JournalLanceur(u"update tool started instead of the application");
        return Echec(nullptr, false);
    }

    // Checked only when the settings do not allow several instances; bInstanceUnique sets the exit
    // code itself when it refuses.
    if (m_InfoExe.nLit32(INFOEXE_PLUSIEURS) == 0 && !bInstanceUnique(pnCodeSortie))
        return false;

    // The component list and the trailer, both read whole or not at all.
    const uint32_t nTailleListe = m_InfoExe.nLit32(INFOEXE_TAILLE_LISTE);
    // The list must be whole: a resource shorter than the settings' size fails, and only the first
    // nTailleListe bytes are copied, even from a longer resource.
    CXBlocMemoire Liste;
    if (nTailleListe > 0)
    {
        uint32_t nTailleRessource = 0;
        const uint8_t* pListe = pDonneesRessource(hImage(m_hModule), MAKEINTRESOURCEW(ID_LISTE_QKL),
                                                  u"INFOEXE", nTailleRessource);
        // Failures from here call nTermine, since the single-instance mutex may already be held.
        if (pListe == nullptr || nTailleRessource < nTailleListe ||
            !Liste.Affecte(pListe, nTailleListe))
            return Echec(gpszErreurBibliotheques, true);
    }
    const uint32_t nTailleFin = m_InfoExe.nLit32(INFOEXE_TAILLE_FIN);
    CXBlocMemoire Fin;
    // The trailer comes from the executable file itself at the settings' 64-bit offset, not from a
    // resource.
    if (nTailleFin > 0 && !bLitFichierExe(m_InfoExe.nLit64(INFOEXE_DECALAGE_FIN), nTailleFin, Fin))
        return Echec(gpszErreurBibliotheques, true);

    // A doubtful runtime is never loaded: it goes straight to the download offered as for a
    // missing one.
    m_hModuleVM = bRuntimeEntier ? hChargeVM(sNomVM) : hInstalleRuntimeAbsent(sNomVM);
    if (m_hModuleVM == nullptr)
    {
        JournalLanceur(u"no usable runtime: start ends");
        // While the journal is still there, the message names the recovery's error and the
        // journal; otherwise the plain missing-library text.
        if (!bRuntimeEntier && bFichierJournal())
            return Echec(sErreurInstallationEnSuspens(nErreurReprise), true);
        return Echec(gpszErreurVMAbsente, true);
    }
    JournalLanceur(u"hand-over to the virtual machine");

    // Marks that nTermine must send the virtual machine its end parameter before the library is
    // freed.
    m_bPointsEntreeLies = bLiePointsEntreeVM(m_hModuleVM);
    // An empty runtime directory reaches the virtual machine as null.
    const char16_t* pszRepertoire = gstEnvironnementExe.sRepertoireRuntime.bEstVide()
                                        ? nullptr
                                        : gstEnvironnementExe.sRepertoireRuntime.pszGet();
    // Both the list and the trailer are handed only when the list has bytes; a zero answer from
    // either ends the start silently.
    if (nTailleListe > 0 && nVMListeDLL(&Liste, pszRepertoire) == 0)
        return Echec(nullptr, true);
    // The splash comes between the two hand-overs; its result does not stop the start.
    if (m_InfoExe.nLit32(INFOEXE_TAILLE_SPLASH) != 0)
        bAfficheSplash();
    if (nTailleListe > 0 && nVMListeQZL(&Fin, pszRepertoire) == 0)
        return Echec(nullptr, true);
    if (!bPasseLaMain())
        return Echec(nullptr, true);
    return true;
}

// Gives the virtual machine the executable's path, the container's offset, the FILEPATH resource,
// the end-of-init callback and two parameters. False only when the container is refused.
bool CApplicationExe::bPasseLaMain()
{
    CXChaineW sChemin;
    const std::string_view sCheminInfo = m_InfoExe.sTexte(INFOEXE_CHEMIN_EXE, TAILLE_TEXTE_INFOEXE);
    // The settings' path is in the ANSI code page; without one the module's own path is used and
    // written back into the settings copy.
    if (!sCheminInfo.empty())
    {
        sChemin = sDepuisPage(sCheminInfo, CP_ACP);
    }
    else
    {
        char16_t acChemin[TAILLE_TEXTE_INFOEXE + 1] = {};
        GetModuleFileNameW(m_hModule, acChemin, TAILLE_TEXTE_INFOEXE);
        acChemin[TAILLE_TEXTE_INFOEXE] = 0;
        sChemin = acChemin;
        char acAnsi[TAILLE_TEXTE_INFOEXE] = {};
        // A path too long for the 261-byte field makes the conversion answer 0 and leaves the
        // field empty.
        if (WideCharToMultiByte(CP_ACP, 0, acChemin, -1, acAnsi, TAILLE_TEXTE_INFOEXE, nullptr,
                                nullptr) > 0)
            m_InfoExe.EcritTexte(INFOEXE_CHEMIN_EXE, TAILLE_TEXTE_INFOEXE, acAnsi);
    }
    // The 64-bit container offset goes as two 32-bit words: offset 0x100000200 gives low 0x200 (at
    // 791) and high 1 (at 795).
    if (nVMDonneQZL(sChemin, m_InfoExe.nLit32(INFOEXE_DECALAGE_CONTENEUR),
                    m_InfoExe.nLit32(INFOEXE_DECALAGE_CONTENEUR + 4)) == 0)
        return false;
    uint32_t nTailleChemins = 0;
    // Only the raw bytes are passed; a missing resource gives null and its size is not handed on.
    VMDonneREP(pDonneesRessource(hImage(m_hModule), MAKEINTRESOURCEW(ID_FILEPATH), u"FILEPATH",
                                 nTailleChemins));
    // The virtual machine calls FinInitialisationVM with this object when its initialisation ends.
    VMDonneFinInit(&CApplicationExe::FinInitialisationVM, this);
    VMSetParamLangue(static_cast<int32_t>(m_InfoExe.nLit32(INFOEXE_LANGUE)));
    VMSetParamInfoExe(static_cast<int32_t>(m_InfoExe.nLit32(INFOEXE_PARAM_1028)));
    return true;
}

bool CApplicationExe::bLitFichierExe(uint64_t nDecalage, uint32_t nTaille,
                                     CXBlocMemoire& Bloc) const
{
    return bLitFichier(m_sCheminExe, nDecalage, nTaille, Bloc);
}

// The first start makes a mutex named after the upper-cased file name and writes its process id
// into 4 bytes of shared memory; a later start reads that id to find the first one's window.
bool CApplicationExe::bInstanceUnique(int32_t* pnCodeSortie)
{
    // The executable's file name alone, upper-cased: the same program in two folders is one.
    CXChaineW sNom(pszNomDe(m_sCheminExe));
    // "App.exe" becomes "APP.EXE"; the shared memory's name then turns the dot into "_", so its
    // name differs from the mutex's.
    for (char16_t* p = sNom.pszGetBuffer(); p != nullptr && *p != 0; ++p)
        *p = towupper16(*p);

    m_hMutex = CreateMutexW(nullptr, FALSE, sNom);
    // ERROR_ALREADY_EXISTS still returns a handle: another process made the mutex first. A failed
    // creation also takes the second branch.
    if (m_hMutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS)
    {
        // With bCree true, a mapping that already existed answers null and no id is written.
        m_pMemoire = static_cast<uint32_t*>(pOuvreMemoirePartagee(true, 4, sNom, &m_hMemoire));
        if (m_pMemoire != nullptr && WaitForSingleObject(m_hMutex, INFINITE) != WAIT_FAILED)
        {
            const uint32_t nProcessus = GetCurrentProcessId();
            std::memcpy(m_pMemoire, &nProcessus, 4);
            ReleaseMutex(m_hMutex);
        }
        JournalLanceur(u"single instance: first of %s", sNom.pszGet());
        return true;
    }

    // This start ends from here, so the wait cursor goes first.
    RestaureCurseur();
    HANDLE hMemoire = nullptr;
    void* pVue = pOuvreMemoirePartagee(false, 4, sNom, &hMemoire);
    HWND hFenetre = nullptr;
    if (pVue != nullptr)
    {
        uint32_t nProcessus = 0;
        if (m_hMutex != nullptr && WaitForSingleObject(m_hMutex, INFINITE) != WAIT_FAILED)
        {
            std::memcpy(&nProcessus, pVue, 4);
            ReleaseMutex(m_hMutex);
        }
        FermeMemoirePartagee(pVue, hMemoire);
        // nTermine also closes m_hMutex, so the check further down finds it open only when no view
        // could be opened.
        nTermine();
        // An id of 0 means the first instance has not written it yet, or the wait failed.
        if (nProcessus != 0)
            hFenetre = hChercheFenetreInstance(nProcessus);
    }
    *pnCodeSortie = -1;
    if (hFenetre != nullptr)
    {
        JournalLanceur(u"single instance: %s already runs, its window brought forward; this start "
                       u"ends",
                       sNom.pszGet());
        SetForegroundWindow(hFenetre);
        SetWindowPos(hFenetre, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
        ShowWindow(hFenetre, SW_RESTORE);
        return false;
    }
    if (m_hMutex != nullptr)
    {
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    JournalLanceur(u"single instance: %s already runs, no window of it yet; this start ends",
                   sNom.pszGet());
    AfficheErreur(gpszErreurPlusieursInstances);
    return false;
}

// Runs the project with mode 5; a zero answer, which a missing entry point also gives, becomes the
// exit code -1.
int32_t CApplicationExe::nExecute()
{
    const CXChaineW sProjet =
        sDepuisPage(m_InfoExe.sTexte(INFOEXE_PROJET, TAILLE_TEXTE_INFOEXE), 1252);
    int32_t nCodeSortie = 0;
    if (nVMRunRes(5, sProjet, m_sLigneCommande, &nCodeSortie) == 0)
        nCodeSortie = -1;
    return nCodeSortie;
}

// The splash, cursor and instance go first; QK_SetParam's end is sent while the library is still
// loaded, then the library is freed here. Cleared fields make a second call do nothing more.
// Always 0.
int32_t CApplicationExe::nTermine()
{
    FermeSplash();
    RestaureCurseur();
    LibereInstanceUnique();
    if (m_bPointsEntreeLies)
        TermineVM(false);
    m_bPointsEntreeLies = false;
    if (m_hModuleVM != nullptr)
    {
        FreeLibrary(m_hModuleVM);
        m_hModuleVM = nullptr;
    }
    return 0;
}

void CApplicationExe::LibereInstanceUnique()
{
    FermeMemoirePartagee(m_pMemoire, m_hMemoire);
    m_pMemoire = nullptr;
    m_hMemoire = nullptr;
    if (m_hMutex != nullptr)
    {
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
}

// Called by the virtual machine through the pointer given in bPasseLaMain. A flag of 0 also closes
// the splash; any other value leaves it shown. Always 0.
int32_t CApplicationExe::FinInitialisationVM(void* pApplication, int32_t nDrapeau)
{
    auto* pApp = static_cast<CApplicationExe*>(pApplication);
    if (pApp == nullptr)
        return 0;
    pApp->RestaureCurseur();
    if (nDrapeau == 0)
        pApp->FermeSplash();
    return 0;
}

// A pagefile-backed 4-byte region named with dots as "_". bCree true demands a new mapping, false
// an existing one. With bCree false and no first instance, the call makes a new mapping, sees it
// did not exist, closes it and answers null.
void* pOuvreMemoirePartagee(bool bCree, uint32_t nTaille, const char16_t* pszNom, HANDLE* phMapping)
{
    CXChaineW sNom(pszNom);
    for (char16_t* p = sNom.pszGetBuffer(); p != nullptr && *p != 0; ++p)
    {
        if (*p == u'.')
            *p = u'_';
    }
    HANDLE hMapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, nTaille, sNom);
    if (hMapping == nullptr)
        return nullptr;
    const bool bExistait = GetLastError() == ERROR_ALREADY_EXISTS;
    if (bExistait == bCree)
    {
        CloseHandle(hMapping);
        return nullptr;
    }
    // Size 0 maps the whole region for writing.
    void* pVue = MapViewOfFile(hMapping, FILE_MAP_WRITE, 0, 0, 0);
    if (pVue == nullptr)
    {
        CloseHandle(hMapping);
        return nullptr;
    }
    if (phMapping != nullptr)
        *phMapping = hMapping;
    return pVue;
}

void FermeMemoirePartagee(void* pVue, HANDLE hMapping)
{
    if (pVue != nullptr)
        UnmapViewOfFile(pVue);
    if (hMapping != nullptr)
        CloseHandle(hMapping);
}

// Walks the top-level windows; for each of the process, its owner when it has one, else itself, is
// answered when visible and of the virtual machine's class, compared ignoring case.
HWND hChercheFenetreInstance(DWORD nProcessus)
{
    // Any top-level window, then the first of its z-order, starts the walk.
    HWND hFenetre = GetWindow(FindWindowW(nullptr, nullptr), GW_HWNDFIRST);
    for (; hFenetre != nullptr; hFenetre = GetWindow(hFenetre, GW_HWNDNEXT))
    {
        DWORD nSien = 0;
        if (GetWindowThreadProcessId(hFenetre, &nSien) == 0 || nSien != nProcessus)
            continue;
        HWND hCandidate = GetWindow(hFenetre, GW_OWNER);
        if (hCandidate == nullptr)
            hCandidate = hFenetre;
        char16_t acClasse[CAPACITE_CLASSE + 1] = {};
        if ((static_cast<DWORD>(GetWindowLongW(hCandidate, GWL_STYLE)) & WS_VISIBLE) != 0 &&
            GetClassNameW(hCandidate, acClasse, CAPACITE_CLASSE) > 0 &&
            _wcsicmp(acClasse, CLASSE_FENETRE_VM) == 0)
            return hCandidate;
    }
    return nullptr;
}

namespace
{
// Set only while nLanceApplication runs with bPublie, for LibereMutexApplication.
CApplicationExe* gpApplication = nullptr;

void DetruitRegistreFenetres()
{
    delete gpRegistreFenetres;
    gpRegistreFenetres = nullptr;
}
} // namespace

// With bPublie, makes the window registry, registers the launcher's class and publishes the
// application for the run. -1 when the object cannot be allocated or the start fails; otherwise
// the virtual machine's exit code.
int32_t nLanceApplication(HINSTANCE hModule, HINSTANCE hPrecedente,
                          const char16_t* pszLigneCommande, bool bPublie)
{
    if (bPublie)
    {
        // The table's own allocation answers null when the heap refuses.
        gpRegistreFenetres = new CXTableHachageEntier(ALVEOLES_REGISTRE_FENETRES);
        bEnregistreClasseLanceur(hModule);
    }
    auto* pApplication = new (std::nothrow) CApplicationExe(hModule, hPrecedente, pszLigneCommande);
    if (pApplication == nullptr)
    {
        if (bPublie)
            DetruitRegistreFenetres();
        return -1;
    }
    if (bPublie)
        gpApplication = pApplication;
    int32_t nCodeSortie = 0;
    // nTermine runs here only after a successful start; a failed one has already released through
    // Echec what its step required.
    if (pApplication->bDemarre(&nCodeSortie))
    {
        nCodeSortie = pApplication->nExecute();
        pApplication->nTermine();
    }
    delete pApplication;
    if (bPublie)
    {
        gpApplication = nullptr;
        DetruitRegistreFenetres();
    }
    return nCodeSortie;
}

// Releases the published application's single-instance mutex and shared memory; nothing when none
// is published.
void LibereMutexApplication()
{
    if (gpApplication != nullptr)
        gpApplication->LibereInstanceUnique();
}
