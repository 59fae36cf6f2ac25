// The runtime download and installation. The worker is stopped by asking, never killed: the
// progress callback answers stop, and closing its connection ends a read that waits. A download
// that does not end whole leaves no file behind, and only a cabinet whose signature verifies
// with the trusted key is handed to the shell.
#include "launcher/TelechargementRuntime.h"

#include "launcher/EnvironnementExe.h"
#include "launcher/InfoExe.h"
#include "launcher/LocalisationRuntime.h"

#include <runtime/system/Systeme.h>

#include <platform/Cabinet.h>
#include <platform/CommCtrl.h>
#include <platform/Error.h>
#include <platform/File.h>
#include <platform/Gdi.h>
#include <platform/Kernel.h>
#include <platform/MessageBox.h>
#include <platform/Module.h>
#include <platform/Registry.h>
#include <platform/Text.h>
#include <platform/Thread.h>
#include <platform/Time.h>
#include <platform/Version.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr char16_t SERVEUR_DEFAUT[] = u"ftp.orvane-mobile.example";
constexpr char16_t SITE_DEFAUT[] = u"www.orvane-mobile.example";
constexpr char16_t DOSSIER_DEFAUT[] = u"/DLL/14.0";
constexpr char16_t IDENTIFIANT_DEFAUT[] = u"zivazavad";
constexpr uint16_t ID_INTRODUCTION = 132;
constexpr uint16_t ID_QUESTION_PRESENT = 133;
constexpr uint16_t ID_QUESTION_ABSENT = 134;
constexpr uint32_t TAILLE_TEXTE = 512;
constexpr UINT_PTR MINUTERIE_ATTENTE = 1;
constexpr UINT_PTR MINUTERIE_PROGRESSION = 0;
constexpr int HAUTEUR_PROGRESSION = 20;
// The stock light grey brush's colour, and the device's system font.
constexpr DWORD GRIS_CLAIR = 0x00C0C0C0;
constexpr char16_t POLICE_SYSTEME[] = u"Tahoma";
constexpr int32_t POINTS_SYSTEME = 8;

constexpr char16_t INTRODUCTION[] =
    u"Recherche et installation du runtime Orvane en cours.\r\n"
    u"Une connexion Internet est nécessaire pour le téléchargement.\r\n"
    u"Aucune information n'est transmise pendant le téléchargement.\r\n";
constexpr char16_t QUESTION_PRESENT[] =
    u"Ce programme a été réalisé avec une version du runtime plus récente que celle de cette "
    u"machine.\r\nVoulez-vous télécharger la dernière version depuis le site";
constexpr char16_t QUESTION_ABSENT[] =
    u"Cette application a besoin du runtime Orvane pour fonctionner.\r\n"
    u"Le runtime n'est pas installé sur cette machine.\r\n"
    u"Voulez-vous le télécharger depuis le site";

bool bLitMot(HKEY hCle, const char16_t* pszValeur, uint32_t& nValeur)
{
    DWORD nType = 0;
    DWORD nLu = 0;
    DWORD nTaille = sizeof(nLu);
    if (RegQueryValueExW(hCle, pszValeur, nullptr, &nType, reinterpret_cast<BYTE*>(&nLu),
                         &nTaille) != ERROR_SUCCESS ||
        nType != REG_DWORD || nTaille != sizeof(nLu))
        return false;
    nValeur = nLu;
    return true;
}

CXChaineW sReglage(const char16_t* pszValeur, const char16_t* pszDefaut)
{
    CXChaineW s = sLitValeurTexte(HKEY_LOCAL_MACHINE, CLE_TELECHARGEMENT, pszValeur, 1024);
    return s.bEstVide() ? CXChaineW(pszDefaut) : s;
}

// The length without trailing white space.
size_t nSansBlancsFinaux(const char* psz, size_t n)
{
    while (n > 0 && (psz[n - 1] == ' ' || (psz[n - 1] >= '\t' && psz[n - 1] <= '\r')))
        --n;
    return n;
}

int32_t nProgression(uint32_t nRecus, uint32_t nTaille, void* pObjet)
{
    auto& Telechargement = *static_cast<CTelechargementRuntime*>(pObjet);
    Telechargement.nRecus = nRecus;
    Telechargement.nTaille = nTaille;
    return Telechargement.bArret ? 0 : 1;
}

bool bEstBouton(WPARAM wParam, LPARAM lParam, HWND hBouton, WORD nId)
{
    return (hBouton != nullptr && reinterpret_cast<HWND>(lParam) == hBouton) ||
           (lParam == 0 && LOWORD(wParam) == nId);
}

// One grey pixel stretched over the client area.
void PeintFond(HDC hContexte, const RECT& Client)
{
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
    Info.bmiHeader.biWidth = 1;
    Info.bmiHeader.biHeight = -1;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    const DWORD nPixel = GRIS_CLAIR;
    StretchDIBits(hContexte, 0, 0, Client.right, Client.bottom, 0, 0, 1, 1, &nPixel, &Info,
                  DIB_RGB_COLORS, SRCCOPY);
}

// The current text, word-wrapped in the band above the progress bar.
void DessineTexteCourant(HDC hContexte, const RECT& Client, const char16_t* pszTexte)
{
    if (pszTexte == nullptr || *pszTexte == 0)
        return;
    LOGFONTW Police{};
    Police.lfHeight = -nMulDiv(POINTS_SYSTEME, GetDeviceCaps(hContexte, LOGPIXELSY), 72);
    Police.lfWeight = FW_NORMAL;
    std::char_traits<char16_t>::copy(Police.lfFaceName, POLICE_SYSTEME,
                                     std::char_traits<char16_t>::length(POLICE_SYSTEME));
    HFONT hPolice = CreateFontIndirectW(&Police);
    HGDIOBJ hAncienne = hPolice != nullptr ? SelectObject(hContexte, hPolice) : nullptr;
    SetTextColor(hContexte, RGB(0, 0, 0));
    SetBkMode(hContexte, TRANSPARENT);
    RECT Zone{5, 2, Client.right - 5, (Client.bottom - HAUTEUR_PROGRESSION) / 2 - 2};
    DrawTextW(hContexte, pszTexte, -1, &Zone, DT_WORDBREAK | DT_LEFT);
    if (hAncienne != nullptr)
        SelectObject(hContexte, hAncienne);
    if (hPolice != nullptr)
        DeleteObject(hPolice);
}

bool bNomDeLaListe(const std::string& sNom)
{
    return !sNom.empty() && bNomFichierNu(sNom);
}

// The worker is asked to stop, and a read it waits on ends with its connection.
void ArreteTravail(HWND hFenetre, CTelechargementRuntime& Telechargement)
{
    KillTimer(hFenetre, MINUTERIE_PROGRESSION);
    Telechargement.bArret = true;
    const int32_t nConnexion = Telechargement.nConnexion;
    if (nConnexion >= 0)
        CClientFTP().bDeconnecte(nConnexion);
}

bool bFinitPar(const char16_t* pszNom, const char16_t* pszFin)
{
    const size_t nNom = wcslen(pszNom);
    const size_t nFin = wcslen(pszFin);
    return nNom > nFin && _wcsicmp(pszNom + nNom - nFin, pszFin) == 0;
}

// Files and cabinets of downloads whose launcher is gone (killed while it received, checked or
// installed them). A file whose lock some launcher holds is that launcher's, and stays.
void SupprimeRestes()
{
    CXChaineW sMotif = sJoint(DOSSIER_TELECHARGEMENT, u"FWK*");
    WIN32_FIND_DATAW Donnees{};
    HANDLE hRecherche = FindFirstFileW(sMotif, &Donnees);
    if (hRecherche == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if ((Donnees.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            !(bFinitPar(Donnees.cFileName, u".tmp") || bFinitPar(Donnees.cFileName, u".tmp.cab")))
            continue;
        HANDLE hVerrou =
            CreateMutexW(nullptr, FALSE, sVerrouFichierTelechargement(Donnees.cFileName));
        if (hVerrou == nullptr)
            continue;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            DeleteFileW(sJoint(DOSSIER_TELECHARGEMENT, Donnees.cFileName));
        CloseHandle(hVerrou);
    } while (FindNextFileW(hRecherche, &Donnees));
    FindClose(hRecherche);
}

// The download folder's lock, taken for a sweep (and what follows it) when it comes within the
// wait: another launcher holds it only for its own sweep.
class CXVerrouTelechargements
{
public:
    explicit CXVerrouTelechargements(DWORD nAttenteMs)
        : m_hDossier(CreateMutexW(nullptr, FALSE, VERROU_DOSSIER_TELECHARGEMENT))
    {
        const DWORD nAttente =
            m_hDossier != nullptr ? WaitForSingleObject(m_hDossier, nAttenteMs) : WAIT_FAILED;
        m_bPris = nAttente == WAIT_OBJECT_0 || nAttente == WAIT_ABANDONED;
        if (m_bPris)
            SupprimeRestes();
    }
    ~CXVerrouTelechargements()
    {
        if (m_bPris)
            ReleaseMutex(m_hDossier);
        if (m_hDossier != nullptr)
            CloseHandle(m_hDossier);
    }
    CXVerrouTelechargements(const CXVerrouTelechargements&) = delete;
    CXVerrouTelechargements& operator=(const CXVerrouTelechargements&) = delete;

private:
    HANDLE m_hDossier;
    bool m_bPris = false;
};

// The download's file, made under the folder's lock after the sweep, with its own lock; false
// when no name can be had.
bool bNouveauFichier(CXChaineW& sLocal, HANDLE& hVerrou)
{
    // After a while, no sweep this time.
    const CXVerrouTelechargements Dossier(10000);
    char16_t acLocal[MAX_PATH + 1] = {};
    const bool bNom = GetTempFileNameW(DOSSIER_TELECHARGEMENT, u"FWK", 0, acLocal) != 0;
    if (bNom)
    {
        sLocal = acLocal;
        hVerrou = CreateMutexW(nullptr, FALSE, sVerrouFichierTelechargement(pszNomDe(acLocal)));
    }
    return bNom;
}

// A file at \KESTRAL, where the download folder goes, is moved aside to a free name beside it
// ("\KESTRAL.<n>"), its bytes kept: anyone may write the device root, and the download must not
// stop without a word.
void LibereDossierKestral()
{
    const DWORD nAttributs = GetFileAttributesW(DOSSIER_KESTRAL);
    if (nAttributs == INVALID_FILE_ATTRIBUTES || (nAttributs & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return;
    for (uint32_t n = 1; n <= 1000; ++n)
    {
        CXChaineW sAutre(DOSSIER_KESTRAL);
        sAutre.Ajoute(u".");
        for (const char c : std::to_string(n))
            sAutre.AjouteCaractere(static_cast<char16_t>(c));
        if (MoveFileW(DOSSIER_KESTRAL, sAutre))
        {
            JournalLanceur(u"%s was a file, in the way of the download folder: moved to %s",
                           DOSSIER_KESTRAL, sAutre.pszGet());
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    JournalLanceur(u"%s is a file, in the way of the download folder, and cannot be moved (error "
                   u"%u)",
                   DOSSIER_KESTRAL, GetLastError());
}

// The version the application requires, as the download offers it (the settings' text without
// its trailing blanks and first three characters); empty when it requires none.
CXChaineW sVersionProposee(const stInfoExe& Info)
{
    const std::string_view sChamp = Info.sTexte(INFOEXE_VERSION_REQUISE, TAILLE_VERSION_INFOEXE);
    const std::string sTexte(sChamp.substr(0, nSansBlancsFinaux(sChamp.data(), sChamp.size())));
    CXChaineW sVersion;
    if (sTexte.size() > 3)
        sVersion.AffecteMultiOctet(sTexte.c_str() + 3, 1252);
    if (!sVersion.bEstVide() && (sVersion.pszGet()[0] == u'x' || sVersion.pszGet()[0] == u'X'))
        sVersion.Vide();
    return sVersion;
}

// LAST_FRAMEWORK: a runtime older than this version is used from now on, not offered again.
void EnregistreVersionProposee(const CXChaineW& sVersion)
{
    CXChaineW sCle(u"SOFTWARE\\KESTRAL\\Orvane Mobile\\14.0\\APPLI\\");
    sCle.Ajoute(sNomApplication());
    HKEY hCle = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, sCle, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hCle,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(hCle, u"LAST_FRAMEWORK", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(sVersion.pszGet()),
                   static_cast<DWORD>(sVersion.nLongueur() * sizeof(char16_t)));
    RegCloseKey(hCle);
}

// The component list of the launcher, as much of it as the settings say is used.
const uint8_t* pListeComposants(size_t& nTaille)
{
    const stEnvironnementExe& Env = gstEnvironnementExe;
    uint32_t nRessource = 0;
    const uint8_t* pListe =
        pDonneesRessource(Env.hModule, MAKEINTRESOURCEW(ID_LISTE_QKL), u"INFOEXE", nRessource);
    const uint32_t nUtilise =
        Env.pInfoExe != nullptr ? Env.pInfoExe->nLit32(INFOEXE_TAILLE_LISTE) : 0;
    nTaille = std::min(nRessource, nUtilise);
    return pListe;
}

// What the installation staged, checked before anything moves in: a runtime older than the one
// in place is not installed.
struct stVerificationCabinet
{
    CXChaineW sEnPlace; // the version in place; empty: nothing to compare with
    CXChaineW sRecu;    // the version the cabinet carries, once read
    bool bPlusAncien = false;
};

BOOL bVerifieCabinet(void* pContexte)
{
    auto& Verification = *static_cast<stVerificationCabinet*>(pContexte);
    // Read from the staged files: the cabinet installs the standard name, renamed afterwards. A
    // cabinet that does not bring the library, or its version, tells no version: it cannot be
    // shown not to be older.
    if (Verification.sEnPlace.bEstVide())
        return TRUE;
    if (bLitVersionRuntime(sJoint(gstEnvironnementExe.sRepertoireRuntime, NOM_VM_STANDARD),
                           Verification.sRecu) &&
        nCompareVersions(Verification.sRecu, Verification.sEnPlace) >= 0)
        return TRUE;
    Verification.bPlusAncien = true;
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
}

// The version a cabinet must not be older than. The library this start loaded: its own. None
// loaded and no recovery failed: none (a library that does not load says nothing of the
// runtime). A recovery that failed: the runtime as the last finished installation left it, the
// lower of the library in place and the one the unresolved installation set aside.
CXChaineW sVersionEnPlace(const char16_t* pszBibliotheque)
{
    const stEnvironnementExe& Env = gstEnvironnementExe;
    CXChaineW sEnPlace;
    if (!Env.bRuntimeDouteux)
    {
        if (Env.bBibliothequeChargee)
            bLitVersionRuntime(pszBibliotheque, sEnPlace);
        return sEnPlace;
    }
    CXChaineW sMisDeCote;
    CXChaineW sAncien(pszBibliotheque);
    sAncien.Ajoute(u".~old");
    const bool bEnPlace = bLitVersionRuntime(pszBibliotheque, sEnPlace);
    if (bLitVersionRuntime(sAncien, sMisDeCote) &&
        (!bEnPlace || nCompareVersions(sMisDeCote, sEnPlace) < 0))
        sEnPlace = sMisDeCote;
    return sEnPlace;
}

// Why a download that was answered Yes did not bring a file.
void JournalEchec(const CTelechargementRuntime& Telechargement)
{
    const DWORD nSecondes = (GetTickCount() - Telechargement.nDebut) / 1000;
    if (Telechargement.bTropLent)
        JournalLanceur(u"download too slow: %u bytes in %u s, stopped",
                       static_cast<uint32_t>(Telechargement.nRecus), nSecondes);
    else if (Telechargement.bTropLong)
        JournalLanceur(u"download too long: %u bytes in %u s, past its deadline, stopped",
                       static_cast<uint32_t>(Telechargement.nRecus), nSecondes);
    else if (Telechargement.bArret)
        JournalLanceur(u"download cancelled");
    else if (Telechargement.nEtape == ETAPE_CONNEXION)
        JournalLanceur(u"download: connection to %s failed (error %u)",
                       Telechargement.sServeur.pszGet(), Telechargement.nErreur);
    else if (Telechargement.nEtape == ETAPE_DOSSIER)
        JournalLanceur(u"download: folder %s refused (error %u)", Telechargement.sDossier.pszGet(),
                       Telechargement.nErreur);
    else if (Telechargement.nErreur == ERROR_FILE_TOO_LARGE)
        JournalLanceur(u"download: %s brought more than announced or allowed, stopped",
                       Telechargement.sFichier.pszGet());
    else
        JournalLanceur(u"download: transfer of %s failed (error %u)",
                       Telechargement.sFichier.pszGet(), Telechargement.nErreur);
}
} // namespace

bool bTelechargementTropLent(uint32_t nRecus, DWORD nEcouleMs, uint32_t nDelai, uint32_t nDebitMin)
{
    if (nDebitMin == 0)
        return false;
    const uint64_t nPermis =
        uint64_t{nDelai} * 1000 + (uint64_t{nRecus} + TAILLE_TAMPON_FTP) * 1000 / nDebitMin;
    return nEcouleMs > nPermis;
}

uint64_t nEcheanceTelechargementMs(uint32_t nTaille, uint32_t nTailleMax, uint32_t nDelai,
                                   uint32_t nDebitMin, uint32_t nDureeMax)
{
    const uint64_t nDureeMaxMs = uint64_t{nDureeMax} * 1000;
    if (nDebitMin == 0)
        return nDureeMaxMs;
    const uint64_t nOctets =
        uint64_t{nTaille != 0 ? std::min(nTaille, nTailleMax) : nTailleMax} + TAILLE_TAMPON_FTP;
    return std::min(nDureeMaxMs, uint64_t{nDelai} * 1000 + nOctets * 1000 / nDebitMin);
}

CXPerimetreRuntime::CXPerimetreRuntime(const char16_t* pszRepertoire, const char16_t* pszNomVM)
    : m_sRepertoire(pszRepertoire)
{
    const stEnvironnementExe& Env = gstEnvironnementExe;
    char16_t acLanceur[MAX_PATH + 1] = {};
    GetModuleFileNameW(Env.hModule, acLanceur, MAX_PATH);
    const char16_t* pszLanceur = pszNomDe(acLanceur);
    const auto Ajoute = [this, pszLanceur](const char16_t* pszNom) {
        if (*pszNom != 0 && _wcsicmp(pszNom, pszLanceur) != 0)
            m_tabNoms.emplace_back(pszNom);
    };
    size_t nLignes = 0;
    const stFichierComposant* pLignes = pFichiersComposants(nLignes);
    for (size_t i = 0; i < nLignes; ++i)
        Ajoute(pLignes[i].pszNom);
    Ajoute(FICHIER_FIN_INSTALLATION);
    if (pszNomVM != nullptr)
        Ajoute(pszNomVM);
    size_t nTaille = 0;
    const uint8_t* pListe = pListeComposants(nTaille);
    std::vector<stEntreeListeQKL> tabEntrees;
    if (pListe != nullptr && nLitListeQKL(pListe, nTaille, tabEntrees) == LISTE_QKL_LUE)
    {
        for (const stEntreeListeQKL& Entree : tabEntrees)
        {
            if (!bNomDeLaListe(Entree.sNom))
                continue;
            CXChaineW sNom;
            sNom.AffecteMultiOctet(Entree.sNom.c_str(), 1252);
            Ajoute(sNom);
        }
    }
    for (const CXChaineW& sNom : m_tabNoms)
        m_tabPointeurs.push_back(sNom.pszGet());
    m_pszRepertoire = m_sRepertoire.pszGet();
    m_Perimetre.ppszRacines = &m_pszRepertoire;
    m_Perimetre.nRacines = m_sRepertoire.bEstVide() ? 0 : 1;
    // A launcher at the device root has the folder "\" (its folder is the empty text): the
    // runtime's named files there, and nothing else of the root.
    m_Perimetre.pszDossierFichiers =
        Env.sDossierExe.bEstVide() ? DOSSIER_INSTALLATION : Env.sDossierExe.pszGet();
    m_Perimetre.ppszFichiers = m_tabPointeurs.data();
    m_Perimetre.nFichiers = static_cast<DWORD>(m_tabPointeurs.size());
}

CXChaineW sVerrouFichierTelechargement(const char16_t* pszNom)
{
    CXChaineW sVerrou(u"QZExe-");
    size_t nLongueur = wcslen(pszNom);
    if (bFinitPar(pszNom, u".cab"))
        nLongueur -= 4;
    sVerrou.AjouteN(pszNom, nLongueur);
    return sVerrou;
}

LRESULT ProcedureFenetreTelechargement(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    auto* pTelechargement =
        reinterpret_cast<CTelechargementRuntime*>(GetWindowLongPtrW(hFenetre, GWLP_USERDATA));
    switch (nMessage)
    {
    case WM_CREATE:
    {
        const auto* pCreation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        pTelechargement = static_cast<CTelechargementRuntime*>(pCreation->lpCreateParams);
        SetWindowLongPtrW(hFenetre, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pTelechargement));
        pTelechargement->hFenetre = hFenetre;
        RECT Client{};
        GetClientRect(hFenetre, &Client);
        pTelechargement->hProgression = CreateWindowExW(
            0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 5,
            (Client.bottom - HAUTEUR_PROGRESSION) / 2, Client.right - 10, HAUTEUR_PROGRESSION,
            hFenetre, nullptr, pTelechargement->hModule, nullptr);
        SendMessageW(pTelechargement->hProgression, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        pTelechargement->hOK =
            CreateWindowExW(0, u"BUTTON", u"OK", WS_CHILD | BS_PUSHBUTTON, 0, 0, 0, 0, hFenetre,
                            reinterpret_cast<HMENU>(IDOK), pTelechargement->hModule, nullptr);
        pTelechargement->hAnnuler = CreateWindowExW(
            0, u"BUTTON", u"Annuler", WS_CHILD | BS_PUSHBUTTON, 0, 0, 0, 0, hFenetre,
            reinterpret_cast<HMENU>(IDCANCEL), pTelechargement->hModule, nullptr);
        RECT Fenetre{};
        GetWindowRect(hFenetre, &Fenetre);
        const int nLargeur = Fenetre.right - Fenetre.left;
        const int nHauteur = Fenetre.bottom - Fenetre.top;
        SetWindowPos(hFenetre, nullptr, (GetSystemMetrics(SM_CXSCREEN) - nLargeur) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - nHauteur) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        return 0;
    }
    case WM_COMMAND:
        if (pTelechargement == nullptr)
            return 0;
        if (bEstBouton(wParam, lParam, pTelechargement->hOK, IDOK) && !pTelechargement->bEnCours)
        {
            ShowWindow(pTelechargement->hOK, SW_HIDE);
            SendMessageW(pTelechargement->hProgression, PBM_SETPOS, 1, 0);
            pTelechargement->nMinuterie = SetTimer(hFenetre, MINUTERIE_PROGRESSION, 10, nullptr);
            pTelechargement->bEnCours = true;
            pTelechargement->nDebut = GetTickCount();
            pTelechargement->sTexteCourant = pTelechargement->sIntroduction;
            InvalidateRect(hFenetre, nullptr, FALSE);
            ResumeThread(pTelechargement->hThread);
        }
        else if (bEstBouton(wParam, lParam, pTelechargement->hAnnuler, IDCANCEL))
        {
            if (pTelechargement->bEnCours)
                ArreteTravail(hFenetre, *pTelechargement);
            SendMessageW(hFenetre, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_TIMER:
        if (pTelechargement == nullptr)
            return 0;
        // The buttons are hidden: a server that trickles, or that keeps the pace for longer than
        // the download may last, is stopped here, as "Annuler" would.
        if (pTelechargement->bEnCours && !pTelechargement->bArret)
        {
            CTelechargementRuntime& Telechargement = *pTelechargement;
            const DWORD nEcoule = GetTickCount() - Telechargement.nDebut;
            if (bTelechargementTropLent(Telechargement.nRecus, nEcoule, Telechargement.nDelai,
                                        Telechargement.nDebitMin))
                Telechargement.bTropLent = true;
            else if (nEcoule >
                     nEcheanceTelechargementMs(Telechargement.nTaille, Telechargement.nTailleMax,
                                               Telechargement.nDelai, Telechargement.nDebitMin,
                                               Telechargement.nDureeMax))
                Telechargement.bTropLong = true;
            if (Telechargement.bTropLent || Telechargement.bTropLong)
            {
                ArreteTravail(hFenetre, Telechargement);
                SendMessageW(hFenetre, WM_CLOSE, 0, 0);
                return 0;
            }
        }
        if (pTelechargement->nTaille != 0)
        {
            const uint32_t nPourcent = static_cast<uint32_t>(uint64_t{pTelechargement->nRecus} *
                                                             100 / pTelechargement->nTaille);
            if (nPourcent > 1)
            {
                SendMessageW(pTelechargement->hProgression, PBM_SETPOS, nPourcent, 0);
                InvalidateRect(pTelechargement->hProgression, nullptr, FALSE);
                UpdateWindow(pTelechargement->hProgression);
            }
        }
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT Peinture{};
        HDC hContexte = BeginPaint(hFenetre, &Peinture);
        if (hContexte == nullptr)
            return 0;
        RECT Client{};
        GetClientRect(hFenetre, &Client);
        PeintFond(hContexte, Client);
        if (pTelechargement != nullptr)
            DessineTexteCourant(hContexte, Client, pTelechargement->sTexteCourant);
        EndPaint(hFenetre, &Peinture);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
    }
}

stReglagesTelechargement LitReglagesTelechargement()
{
    stReglagesTelechargement Reglages;
    Reglages.sServeur = sReglage(u"SERVEUR", SERVEUR_DEFAUT);
    Reglages.sDossier = sReglage(u"DOSSIER", DOSSIER_DEFAUT);
    Reglages.sSite = sReglage(u"SITE", SITE_DEFAUT);
    Reglages.sUtilisateur = sReglage(u"UTILISATEUR", IDENTIFIANT_DEFAUT);
    Reglages.sMotDePasse = sReglage(u"MOT_DE_PASSE", IDENTIFIANT_DEFAUT);
    HKEY hCle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, CLE_TELECHARGEMENT, 0, KEY_QUERY_VALUE, &hCle) !=
        ERROR_SUCCESS)
        return Reglages;
    uint32_t nValeur = 0;
    if (bLitMot(hCle, u"PORT", nValeur) && nValeur > 0 && nValeur <= 65535)
        Reglages.nPort = static_cast<uint16_t>(nValeur);
    if (bLitMot(hCle, u"DELAI", nValeur) && nValeur > 0 && nValeur <= 3600)
        Reglages.nDelai = nValeur;
    if (bLitMot(hCle, u"TAILLE_MAX", nValeur) && nValeur > 0)
        Reglages.nTailleMax = nValeur;
    if (bLitMot(hCle, u"DEBIT_MIN", nValeur) && nValeur > 0)
        Reglages.nDebitMin = nValeur;
    if (bLitMot(hCle, u"DUREE_MAX", nValeur) && nValeur > 0 && nValeur <= DUREE_MAX_PERMISE)
        Reglages.nDureeMax = nValeur;
    DWORD nType = 0;
    DWORD nTaille = sizeof(Reglages.abCle);
    Reglages.bCle = RegQueryValueExW(hCle, u"CLE_PUBLIQUE", nullptr, &nType, Reglages.abCle,
                                     &nTaille) == ERROR_SUCCESS &&
                    nType == REG_BINARY && nTaille == sizeof(Reglages.abCle);
    RegCloseKey(hCle);
    return Reglages;
}

CXChaineW sTexteTelechargement(HMODULE hModule, uint16_t nId, const char16_t* pszSite)
{
    uint32_t nTaille = 0;
    const uint8_t* pOctets =
        pDonneesRessource(hModule, MAKEINTRESOURCEW(nId), u"FRAMEWORK", nTaille);
    CXChaineW sTexte;
    if (pOctets != nullptr)
    {
        const std::string sBrut(
            reinterpret_cast<const char*>(pOctets),
            strnlen(reinterpret_cast<const char*>(pOctets), std::min(nTaille, TAILLE_TEXTE)));
        if (!sBrut.empty())
            sTexte.AffecteMultiOctet(sBrut.c_str(), 1252);
    }
    if (!sTexte.bEstVide())
        return sTexte;
    if (nId == ID_INTRODUCTION)
        return CXChaineW(INTRODUCTION);
    sTexte = nId == ID_QUESTION_PRESENT ? QUESTION_PRESENT : QUESTION_ABSENT;
    sTexte.Ajoute(u" ");
    sTexte.Ajoute(pszSite);
    sTexte.Ajoute(u" ?");
    return sTexte;
}

DWORD nThreadTelechargement(LPVOID pObjet)
{
    auto& Telechargement = *static_cast<CTelechargementRuntime*>(pObjet);
    CClientFTP Client;
    Client.DefinitPlafond(Telechargement.nTailleMax);
    DWORD nCode = CODE_ECHEC_TELECHARGEMENT;
    Telechargement.nEtape = ETAPE_CONNEXION;
    const int32_t nConnexion =
        Telechargement.bArret
            ? -1
            : Client.nConnecte(Telechargement.sServeur, Telechargement.sUtilisateur,
                               Telechargement.sMotDePasse, Telechargement.nPort, true,
                               Telechargement.nDelai);
    Telechargement.nErreur = GetLastError();
    if (nConnexion >= 0)
    {
        Telechargement.nConnexion = nConnexion;
        Telechargement.nEtape = ETAPE_DOSSIER;
        const bool bDossier = Telechargement.sDossier.bEstVide() ||
                              (!Telechargement.bArret &&
                               Client.bChangeRepertoire(nConnexion, Telechargement.sDossier));
        Telechargement.nErreur = GetLastError();
        if (bDossier && !Telechargement.bArret)
        {
            Telechargement.nEtape = ETAPE_TRANSFERT;
            if (Client.bRecupereFichier(nConnexion, Telechargement.sFichier, Telechargement.sLocal,
                                        nProgression, 2, &Telechargement))
                nCode = 0;
            Telechargement.nErreur = GetLastError();
        }
        Telechargement.nConnexion = -1;
        // Only this connection: "Annuler" may be closing it from the window's thread at the same
        // moment, and closing the whole client would pull the client lock from under that call.
        Client.bDeconnecte(nConnexion);
    }
    Telechargement.nCodeThread = nCode;
    PostMessageW(Telechargement.hFenetre, WM_CLOSE, 0, 0);
    return nCode;
}

int32_t nFenetreTelechargement(CTelechargementRuntime& Telechargement)
{
    const auto Echec = [] { return static_cast<int32_t>(GetLastError() | 0x80000000u); };
    InitCommonControls();
    WNDCLASSW Classe{};
    Classe.style = CS_HREDRAW | CS_VREDRAW;
    Classe.lpfnWndProc = ProcedureFenetreTelechargement;
    Classe.hInstance = Telechargement.hModule;
    Classe.hbrBackground = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    Classe.lpszClassName = CLASSE_FENETRE_TELECHARGEMENT;
    if (RegisterClassW(&Classe) == 0)
        return Echec();
    Telechargement.sTexteCourant = Telechargement.sQuestion;
    if (Telechargement.hProprietaire != nullptr)
        EnableWindow(Telechargement.hProprietaire, FALSE);
    const auto Termine = [&Telechargement] {
        if (Telechargement.hProprietaire != nullptr)
            EnableWindow(Telechargement.hProprietaire, TRUE);
        UnregisterClassW(CLASSE_FENETRE_TELECHARGEMENT, Telechargement.hModule);
    };
    const HWND hFenetre = CreateWindowExW(
        0, CLASSE_FENETRE_TELECHARGEMENT, Telechargement.sTitre, WS_VISIBLE | WS_CAPTION,
        CW_USEDEFAULT, CW_USEDEFAULT, GetSystemMetrics(SM_CXSCREEN),
        GetSystemMetrics(SM_CYSCREEN) / 4, Telechargement.hProprietaire, nullptr,
        Telechargement.hModule, &Telechargement);
    if (hFenetre == nullptr)
    {
        const int32_t nEchec = Echec();
        Termine();
        return nEchec;
    }
    ShowWindow(hFenetre, SW_SHOW);
    UpdateWindow(hFenetre);
    BringWindowToTop(hFenetre);
    SetForegroundWindow(hFenetre);
    SetTimer(hFenetre, MINUTERIE_ATTENTE, 10, nullptr);

    Telechargement.hThread =
        CreateThread(nullptr, 0, nThreadTelechargement, &Telechargement, CREATE_SUSPENDED, nullptr);
    if (Telechargement.hThread == nullptr)
    {
        const int32_t nEchec = Echec();
        DestroyWindow(hFenetre);
        MSG Message;
        while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
        {
        }
        Termine();
        return nEchec;
    }
    const int nReponse = MessageBoxW(hFenetre, Telechargement.sQuestion, Telechargement.sTitre,
                                     MB_YESNO | MB_ICONQUESTION);
    const bool bOui = nReponse == IDYES;
    PostMessageW(hFenetre, WM_COMMAND, MAKEWPARAM(bOui ? IDOK : IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(bOui ? Telechargement.hOK : Telechargement.hAnnuler));
    MSG Message;
    while (GetMessageW(&Message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
    // The record lives on the caller's stack: a worker that was started ends before it goes.
    if (Telechargement.bEnCours)
        WaitForSingleObject(Telechargement.hThread, INFINITE);
    CloseHandle(Telechargement.hThread);
    Telechargement.hThread = nullptr;
    Termine();
    return 0;
}

void RenommeComposantsListe(const char16_t* pszRepertoire, const char16_t* pszNom,
                            const uint8_t* pListe, size_t nTaille)
{
    MoveFileW(sJoint(pszRepertoire, NOM_VM_STANDARD), sJoint(pszRepertoire, pszNom));
    std::vector<stEntreeListeQKL> tabEntrees;
    if (pListe == nullptr || nLitListeQKL(pListe, nTaille, tabEntrees) != LISTE_QKL_LUE)
        return;
    for (const stEntreeListeQKL& Entree : tabEntrees)
    {
        if ((Entree.nDrapeaux & DRAPEAU_QKL_RENOMME) == 0 || !bNomDeLaListe(Entree.sNom))
            continue;
        const stFichierComposant* pFichier = pChercheFichierComposant(Entree.nNumero);
        if (pFichier == nullptr)
            continue;
        CXChaineW sNouveau;
        sNouveau.AffecteMultiOctet(Entree.sNom.c_str(), 1252);
        MoveFileW(sJoint(pszRepertoire, pFichier->pszNom), sJoint(pszRepertoire, sNouveau));
    }
}

void RenommeComposants(const char16_t* pszNom)
{
    size_t nTaille = 0;
    const uint8_t* pListe = pListeComposants(nTaille);
    RenommeComposantsListe(gstEnvironnementExe.sRepertoireRuntime, pszNom, pListe, nTaille);
}

namespace
{
// Why the check refused a cabinet: a damaged or cut-short file is no signature fault.
const char16_t* pszRaisonRefus(DWORD nErreur)
{
    switch (nErreur)
    {
    case ERROR_BAD_FORMAT:
        return u"it is damaged or cut short";
    case TRUST_E_NOSIGNATURE:
        return u"it carries no signature";
    case TRUST_E_BAD_DIGEST:
        return u"its signature does not verify";
    case ERROR_NOT_ENOUGH_MEMORY:
        return u"it cannot be checked for want of memory";
    default:
        return u"it cannot be checked";
    }
}

// A folder at the lock's name, which the installation could not set aside.
bool bGeneVerrou()
{
    const DWORD nAttributs = GetFileAttributesW(VERROU_INSTALLATION);
    return nAttributs != INVALID_FILE_ATTRIBUTES && (nAttributs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
} // namespace

HMODULE bInstalleRuntime(const char16_t* pszLocal, const char16_t* pszNom,
                         const stReglagesTelechargement& Reglages)
{
    CXChaineW sCabinet(pszLocal);
    sCabinet.Ajoute(u".cab");
    if (!MoveFileExW(pszLocal, sCabinet, MOVEFILE_REPLACE_EXISTING))
    {
        JournalLanceur(u"download: the received file cannot be named %s (error %u)",
                       sCabinet.pszGet(), GetLastError());
        DeleteFileW(pszLocal);
        return nullptr;
    }
    // Downloaded code runs only once its signature verifies with the trusted key.
    if (!Reglages.bCle)
    {
        JournalLanceur(u"cabinet refused: no trusted key in the settings");
        DeleteFileW(sCabinet);
        return nullptr;
    }
    // Checked and installed from one open file, checked again as it is staged: what else writes
    // the folder meanwhile is never installed. The version it brings is read from what was
    // staged, before anything moves in: a signature cannot tell an older runtime.
    const CXChaineW& sRepertoire = gstEnvironnementExe.sRepertoireRuntime;
    stVerificationCabinet Verification;
    Verification.sEnPlace = sVersionEnPlace(sJoint(sRepertoire, pszNom));
    const CXPerimetreRuntime Perimetre(sRepertoire, pszNom);
    BOOL bSigne = FALSE;
    if (!InstalleCabinetPerimetre(sCabinet, DOSSIER_INSTALLATION, Perimetre.pGet(), Reglages.abCle,
                                  sizeof(Reglages.abCle), bVerifieCabinet, &Verification, &bSigne))
    {
        const DWORD nErreur = GetLastError();
        if (Verification.bPlusAncien && Verification.sRecu.bEstVide())
            JournalLanceur(u"cabinet refused: it brings no runtime version, the one in place is %s",
                           Verification.sEnPlace.pszGet());
        else if (Verification.bPlusAncien)
            JournalLanceur(u"cabinet refused: its runtime %s is older than the one in place %s",
                           Verification.sRecu.pszGet(), Verification.sEnPlace.pszGet());
        // The lock comes before the check: a cabinet never checked is not refused.
        else if (!bSigne && nErreur == ERROR_LOCK_VIOLATION)
            JournalLanceur(u"installation not made: the runtime installation's lock %s is held by "
                           u"another program",
                           VERROU_INSTALLATION);
        else if (!bSigne && bGeneVerrou())
            JournalLanceur(u"installation not made: %s is in the way of the runtime "
                           u"installation's lock (error %u)",
                           VERROU_INSTALLATION, nErreur);
        else if (!bSigne)
            JournalLanceur(u"cabinet refused: %s (error 0x%08X)", pszRaisonRefus(nErreur), nErreur);
        else
            JournalLanceur(u"installation failed (error %u)", nErreur);
        DeleteFileW(sCabinet);
        return nullptr;
    }
    const CXChaineW sFin = sJoint(sRepertoire, FICHIER_FIN_INSTALLATION);
    for (uint32_t i = 0; i < ATTENTES_INSTALLATION && !bExiste(sFin); ++i)
        Sleep(1000);
    if (_wcsicmp(pszNom, NOM_VM_STANDARD) != 0)
        RenommeComposants(pszNom);
    const CXChaineW sBibliotheque = sJoint(sRepertoire, pszNom);
    HMODULE hModule = LoadLibraryW(sBibliotheque);
    if (hModule == nullptr)
    {
        JournalLanceur(u"installed, but %s cannot be loaded (error %u)", sBibliotheque.pszGet(),
                       GetLastError());
        DeleteFileW(sCabinet);
        return nullptr;
    }
    // Installed: the cabinet has done its work, and a cabinet per start would pile up.
    DeleteFileW(sCabinet);
    JournalLanceur(u"runtime installed into %s", sRepertoire.pszGet());
    return hModule;
}

HMODULE hTelechargeRuntime(const char16_t* pszNom)
{
    stEnvironnementExe& Env = gstEnvironnementExe;
    const stInfoExe* pInfo = Env.pInfoExe;
    if (pInfo == nullptr || pszNom == nullptr)
        return nullptr;
    const stReglagesTelechargement Reglages = LitReglagesTelechargement();
    CTelechargementRuntime Telechargement;
    Telechargement.hModule = Env.hModule;
    Telechargement.sTitre = sNomApplication();
    if (Env.sIntroTelechargement.bEstVide())
        Env.sIntroTelechargement =
            sTexteTelechargement(Env.hModule, ID_INTRODUCTION, Reglages.sSite);
    Telechargement.sIntroduction = Env.sIntroTelechargement;
    // A library file there, also as the loader names it (its version was read from there).
    const CXChaineW sBibliotheque = sJoint(Env.sRepertoireRuntime, pszNom);
    DWORD nHandle = 0;
    const bool bPresent =
        !Env.bRuntimeDouteux &&
        (bExiste(sBibliotheque) || GetFileVersionInfoSizeW(sBibliotheque, &nHandle) != 0);
    Env.sQuestionTelechargement = sTexteTelechargement(
        Env.hModule, bPresent ? ID_QUESTION_PRESENT : ID_QUESTION_ABSENT, Reglages.sSite);
    Telechargement.sQuestion = Env.sQuestionTelechargement;

    // The cabinet is received where nothing else writes.
    LibereDossierKestral();
    CreateDirectoryW(DOSSIER_KESTRAL, nullptr);
    CreateDirectoryW(DOSSIER_TELECHARGEMENT, nullptr);
    // Held until the step ends, so that another launcher's sweep leaves the file alone.
    struct stVerrou
    {
        HANDLE h = nullptr;
        ~stVerrou()
        {
            if (h != nullptr)
                CloseHandle(h);
        }
    } Verrou;
    if (!bNouveauFichier(Telechargement.sLocal, Verrou.h))
    {
        JournalLanceur(u"download: no file can be made in %s (error %u)", DOSSIER_TELECHARGEMENT,
                       GetLastError());
        return nullptr;
    }

    Telechargement.sServeur = Reglages.sServeur;
    Telechargement.sDossier = Reglages.sDossier;
    Telechargement.sFichier = u"InstallFramework";
    Telechargement.sUtilisateur = Reglages.sUtilisateur;
    Telechargement.sMotDePasse = Reglages.sMotDePasse;
    Telechargement.nPort = Reglages.nPort;
    Telechargement.nDelai = Reglages.nDelai;
    Telechargement.nTailleMax = Reglages.nTailleMax;
    Telechargement.nDebitMin = Reglages.nDebitMin;
    Telechargement.nDureeMax = Reglages.nDureeMax;
    // Beside the launcher the remote file carries the version, recorded as offered before the
    // question. In the runtime directory nothing is recorded: a runtime still older than required
    // is offered again at the next start.
    Telechargement.sVersion = sVersionProposee(*pInfo);
    const bool bACote = Env.nModeLocalisation == LOCALISATION_A_COTE;
    if (!Telechargement.sVersion.bEstVide() && bACote)
    {
        Telechargement.sFichier.Ajoute(u"_");
        Telechargement.sFichier.Ajoute(Telechargement.sVersion);
        EnregistreVersionProposee(Telechargement.sVersion);
    }
    Telechargement.sFichier.Ajoute(u"_ARM.cab");
    if (static_cast<int32_t>(pInfo->nLit32(INFOEXE_LANGUE)) == 9)
        Telechargement.sDossier.Ajoute(u"/US");

    JournalLanceur(u"download offered: %s%s%s from %s", Telechargement.sDossier.pszGet(), u"/",
                   Telechargement.sFichier.pszGet(), Telechargement.sServeur.pszGet());
    const int32_t nFenetre = nFenetreTelechargement(Telechargement);
    // Refused, cancelled or failed: nothing of it stays.
    if (nFenetre < 0 || Telechargement.nCodeThread != 0)
    {
        if (nFenetre < 0)
            JournalLanceur(u"download window could not be made (error 0x%08X)", nFenetre);
        else if (!Telechargement.bEnCours)
            JournalLanceur(u"download declined");
        else
            JournalEchec(Telechargement);
        DeleteFileW(Telechargement.sLocal);
        return nullptr;
    }
    JournalLanceur(u"download received: %u bytes", static_cast<uint32_t>(Telechargement.nRecus));
    return bInstalleRuntime(Telechargement.sLocal, pszNom, Reglages);
}

void SupprimeTelechargementsAbandonnes()
{
    // The folder's lock only when there is something to sweep; a launcher sweeping the folder
    // just now does the same.
    WIN32_FIND_DATAW Donnees{};
    HANDLE hRecherche = FindFirstFileW(sJoint(DOSSIER_TELECHARGEMENT, u"FWK*"), &Donnees);
    if (hRecherche == INVALID_HANDLE_VALUE)
        return;
    FindClose(hRecherche);
    const CXVerrouTelechargements Dossier(0);
}
