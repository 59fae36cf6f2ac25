// The runtime download: the question, the waiting window with its progress bar while a worker
// thread fetches the installation cabinet over FTP, the signature check, the installation by the
// shell, the renaming of component files, and the load of the new virtual machine library.
#pragma once

#include "launcher/ClientFTP.h"

#include <runtime/strings/CXChaineW.h>

#include <platform/Cabinet.h>
#include <platform/Types.h>
#include <platform/Window.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Download settings: registry values under HKEY_LOCAL_MACHINE CLE_TELECHARGEMENT, each with its
// default. Without a trusted key no cabinet is accepted.
constexpr char16_t CLE_TELECHARGEMENT[] = u"Software\\KESTRAL\\Orvane Mobile\\14.0\\Telechargement";
// The installer's own limit on what a cabinet unpacks to.
constexpr uint32_t TAILLE_MAX_TELECHARGEMENT = 512u << 20;
// Bytes per second on average: a slow GPRS link still gives more.
constexpr uint32_t DEBIT_MIN_TELECHARGEMENT = 500;
// Seconds a whole download may last, whatever its pace: the waiting window has no button.
constexpr uint32_t DUREE_MAX_TELECHARGEMENT = 3600;
// The most DUREE_MAX may give: the tick count's wrap stays far beyond it.
constexpr uint32_t DUREE_MAX_PERMISE = 2000000;
struct stReglagesTelechargement
{
    CXChaineW sServeur;     // "SERVEUR"
    CXChaineW sDossier;     // "DOSSIER"
    CXChaineW sSite;        // "SITE", named at the end of the built-in questions
    CXChaineW sUtilisateur; // "UTILISATEUR"
    CXChaineW sMotDePasse;  // "MOT_DE_PASSE"
    uint16_t nPort = 21;    // "PORT"
    uint32_t nDelai = 5;    // "DELAI", seconds
    uint32_t nTailleMax = TAILLE_MAX_TELECHARGEMENT; // "TAILLE_MAX", bytes a download may bring
    uint32_t nDebitMin = DEBIT_MIN_TELECHARGEMENT;   // "DEBIT_MIN", bytes per second
    uint32_t nDureeMax = DUREE_MAX_TELECHARGEMENT;   // "DUREE_MAX", seconds
    uint8_t abCle[32] = {}; // "CLE_PUBLIQUE", the Ed25519 key cabinets are signed for
    bool bCle = false;
};
stReglagesTelechargement LitReglagesTelechargement();

// The folder of the launcher's own files, the download folder's parent.
constexpr char16_t DOSSIER_KESTRAL[] = u"\\KESTRAL";
// Where cabinets are received, checked and opened from; nothing else writes there.
constexpr char16_t DOSSIER_TELECHARGEMENT[] = u"\\KESTRAL\\Telechargement";
// The named mutex a launcher holds while it sweeps that folder and makes its file there.
constexpr char16_t VERROU_DOSSIER_TELECHARGEMENT[] = u"QZExe-Telechargement";
// The named mutex a launcher keeps open as long as it uses its file "FWKxxxx.tmp" (and the cabinet
// "FWKxxxx.tmp.cab" it becomes): "QZExe-" and the file's name without ".cab".
CXChaineW sVerrouFichierTelechargement(const char16_t* pszNom);
// The folder cabinets are installed into (members are paths from there); a stopped installation
// there is finished or undone at every start.
constexpr char16_t DOSSIER_INSTALLATION[] = u"\\";
// The file whose lock one installation there holds at a time.
constexpr char16_t VERROU_INSTALLATION[] = u"\\installation.~lck";
// Where a runtime installation and its recovery act: the runtime directory, and in the launcher's
// folder only the files a runtime installs there (the runtime's own names, the virtual machine's
// and the component list's), never the launcher's own file nor anything the journal names.
class CXPerimetreRuntime
{
public:
    CXPerimetreRuntime(const char16_t* pszRepertoire, const char16_t* pszNomVM);
    CXPerimetreRuntime(const CXPerimetreRuntime&) = delete;
    CXPerimetreRuntime& operator=(const CXPerimetreRuntime&) = delete;
    const PERIMETRE_INSTALLATION* pGet() const { return &m_Perimetre; }

private:
    CXChaineW m_sRepertoire;
    LPCWSTR m_pszRepertoire = nullptr;
    std::vector<CXChaineW> m_tabNoms;
    std::vector<LPCWSTR> m_tabPointeurs;
    PERIMETRE_INSTALLATION m_Perimetre{};
};
// The file whose appearance in the runtime directory ends the installation.
constexpr char16_t FICHIER_FIN_INSTALLATION[] = u"ZN140ZIP.DLL";
constexpr uint32_t ATTENTES_INSTALLATION = 60;
constexpr uint32_t CODE_ECHEC_TELECHARGEMENT = 0x80010001;

// How far the worker came: where a failed download stopped.
enum eEtapeTelechargement : int32_t
{
    ETAPE_CONNEXION,
    ETAPE_DOSSIER,
    ETAPE_TRANSFERT,
};

// A download is too slow once, after DELAI seconds, it has not kept DEBIT_MIN bytes per second
// on average, one transfer buffer still on its way.
bool bTelechargementTropLent(uint32_t nRecus, DWORD nEcouleMs, uint32_t nDelai, uint32_t nDebitMin);
// The milliseconds after "OK" by which the whole download must have ended: DELAI seconds and the
// time its size takes at DEBIT_MIN (the size the listing gave, else TAILLE_MAX, and one transfer
// buffer), never more than DUREE_MAX seconds. nTaille 0: not known.
uint64_t nEcheanceTelechargementMs(uint32_t nTaille, uint32_t nTailleMax, uint32_t nDelai,
                                   uint32_t nDebitMin, uint32_t nDureeMax);

// One download: shared by the waiting window's thread and the worker.
struct CTelechargementRuntime
{
    HWND hProprietaire = nullptr;
    HWND hFenetre = nullptr;
    HMODULE hModule = nullptr;
    HANDLE hThread = nullptr;
    std::atomic<uint32_t> nRecus{0};
    std::atomic<uint32_t> nTaille{0};
    UINT_PTR nMinuterie = 0;
    bool bEnCours = false;
    // Set by "Annuler": the worker stops at its next step.
    std::atomic<bool> bArret{false};
    std::atomic<int32_t> nConnexion{-1};
    // Set by the window's timer when the download is too slow, or past its deadline; the worker
    // is then stopped.
    std::atomic<bool> bTropLent{false};
    std::atomic<bool> bTropLong{false};
    DWORD nDebut = 0;
    uint32_t nCodeThread = CODE_ECHEC_TELECHARGEMENT;
    // Where the worker stopped and the last error it had there.
    eEtapeTelechargement nEtape = ETAPE_CONNEXION;
    DWORD nErreur = 0;
    CXChaineW sTitre;
    CXChaineW sQuestion;
    CXChaineW sIntroduction;
    CXChaineW sTexteCourant;
    CXChaineW sServeur;
    CXChaineW sDossier;
    CXChaineW sFichier;
    CXChaineW sUtilisateur;
    CXChaineW sMotDePasse;
    uint16_t nPort = 21;
    uint32_t nDelai = 5;
    uint32_t nTailleMax = TAILLE_MAX_TELECHARGEMENT;
    uint32_t nDebitMin = DEBIT_MIN_TELECHARGEMENT;
    uint32_t nDureeMax = DUREE_MAX_TELECHARGEMENT;
    CXChaineW sLocal;
    CXChaineW sVersion;
    HWND hOK = nullptr;
    HWND hAnnuler = nullptr;
    HWND hProgression = nullptr;
};

constexpr char16_t CLASSE_FENETRE_TELECHARGEMENT[] = u"CLASS_FENATTENTETELECHARGEMENTFW";

// The whole download step; the new library's handle or null (refused, cancelled, failed, or a
// cabinet without a valid signature).
HMODULE hTelechargeRuntime(const char16_t* pszNom);
// The files and cabinets of the download folder whose launcher is gone, unless another launcher
// sweeps the folder at that moment.
void SupprimeTelechargementsAbandonnes();
// 0 once the window closed, a negative value when the class, window or thread could not be made.
int32_t nFenetreTelechargement(CTelechargementRuntime& Telechargement);
// The waiting window's procedure: the progress bar and hidden buttons made on WM_CREATE, "OK" and
// "Annuler" start and stop the worker, the timer moves the bar and stops a download that is too
// slow, and the paint shows the current text above the bar on light grey.
LRESULT ProcedureFenetreTelechargement(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam);
// The worker: 0 when the file was received, CODE_ECHEC_TELECHARGEMENT otherwise.
DWORD nThreadTelechargement(LPVOID pTelechargement);
// Checks, opens and waits for the cabinet; loads the library from the runtime directory. A
// cabinet that does not end in a loaded library is deleted.
HMODULE bInstalleRuntime(const char16_t* pszLocal, const char16_t* pszNom,
                         const stReglagesTelechargement& Reglages);
// The runtime directory's files renamed after the component list (INFOEXE 125 of the launcher).
void RenommeComposants(const char16_t* pszNom);
// The same over a list block; only bare names are used.
void RenommeComposantsListe(const char16_t* pszRepertoire, const char16_t* pszNom,
                            const uint8_t* pListe, size_t nTaille);
// The download texts: FRAMEWORK 132 (introduction), 133 (question, runtime present), 134
// (question, runtime absent), each replaced by the built-in text when empty.
CXChaineW sTexteTelechargement(HMODULE hModule, uint16_t nId, const char16_t* pszSite);
