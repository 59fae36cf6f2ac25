// The host's side of the launcher's hand-over: what it is given (component list, trailer,
// application path, callback, parameters), then QK_Run_Res, which runs the application - a text
// script carried in the launcher's file - against the components of the list, with the host's
// visible window up while it runs.
//
// For tests, QZ_HOST_JOURNAL names a file that gets one line per call the launcher makes, and
// QZ_HOST_PAUSE ("before" or "after" the window is made) makes QK_Run_Res print "pause" and wait
// for its window to be closed. QZ_HOST_PICTURES names a folder of this machine: once the trailer
// is handed over and again after the end-of-initialisation callback, the journal gets each
// top-level window of the process and whether the image library is loaded, and each window's
// picture is saved there as <class>.png.
#include "host/EntreesHote.h"
#include "host/HoteComposante.h"
#include "host/ScriptHote.h"
#include "host/VMHote.h"

#include <platform/DeviceRoot.h>
#include <platform/Kernel.h>
#include <platform/Module.h>
#include <platform/Window.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The launcher's memory block: table pointer, bytes, u32 size.
struct stBlocLanceur
{
    const void* pTable;
    const uint8_t* pOctets;
    uint32_t nTaille;
};

using PFN_FIN_INIT = int32_t (*)(void* pApplication, int32_t nDrapeau);

struct stLancement
{
    std::vector<std::string> tabComposants;
    std::u16string sRepertoire;
    bool bRepertoire = false;
    std::u16string sChemin;
    uint64_t nDecalage = 0;
    PFN_FIN_INIT pfnFinInit = nullptr;
    void* pApplication = nullptr;
    // The image library was seen loaded: gone later, it was unloaded, not absent.
    bool bImageVue = false;
};

// Lives with the module: it goes when the launcher unloads the host.
stLancement& Lancement()
{
    static stLancement gLancement;
    return gLancement;
}

void Journal(const std::string& sLigne)
{
    const char* pszFichier = std::getenv("QZ_HOST_JOURNAL");
    if (pszFichier == nullptr || *pszFichier == 0)
        return;
    std::ofstream Fichier(pszFichier, std::ios::app);
    Fichier << sLigne << '\n';
}

std::string sTexte(const char16_t* psz)
{
    return psz == nullptr ? std::string("(null)") : PlatformVersUtf8(psz);
}

bool bCheminMachine(const std::u16string& s)
{
    return !s.empty() && s[0] == u'/';
}

std::string sNatif(const std::u16string& sChemin)
{
    return bCheminMachine(sChemin) ? PlatformVersUtf8(sChemin)
                                   : PlatformCheminNatif(sChemin.c_str());
}

// Component names of a list block (header, u16 version 0x5800..0x5901, entries from 18, each
// flags, name, u16 number, u16, then u32 words by version; flags 0x80 ends). Number 0, the host
// itself, and empty names are left out. False when the block does not read whole.
bool bLitListe(const stBlocLanceur* pBloc, std::vector<std::string>& tabNoms)
{
    tabNoms.clear();
    if (pBloc == nullptr || pBloc->pOctets == nullptr || pBloc->nTaille < 18 ||
        std::memcmp(pBloc->pOctets, "***QKL list***", 14) != 0)
        return false;
    const uint8_t* p = pBloc->pOctets;
    const size_t nTaille = pBloc->nTaille;
    const unsigned nVersion = p[14] | p[15] << 8;
    if (nVersion < 0x5800 || nVersion > 0x5901)
        return false;
    const size_t nSuite = 2 + (nVersion > 0x5800 ? 4 : 0) + (nVersion > 0x5900 ? 4 : 0);
    for (size_t n = 18; n < nTaille;)
    {
        if ((p[n++] & 0x80) != 0)
            return true;
        const void* pZero = std::memchr(p + n, 0, nTaille - n);
        if (pZero == nullptr)
            return false;
        const std::string sNom(reinterpret_cast<const char*>(p + n),
                               static_cast<const uint8_t*>(pZero) - (p + n));
        n += sNom.size() + 1;
        if (nTaille - n < 2 + nSuite || sNom.find_first_of("\\/:") != std::string::npos ||
            sNom.find("..") != std::string::npos)
            return false;
        const unsigned nNumero = p[n] | p[n + 1] << 8;
        n += 2 + nSuite;
        if (nNumero != 0 && !sNom.empty())
            tabNoms.push_back(sNom);
    }
    return false;
}

// The application's script: "QZSCRIPT", u32 size, the text, at the offset of the file.
bool bLitApplication(std::string& sScript)
{
    const stLancement& L = Lancement();
    std::ifstream Fichier(sNatif(L.sChemin), std::ios::binary);
    if (!Fichier)
        return false;
    Fichier.seekg(0, std::ios::end);
    const std::streamoff nFin = Fichier.tellg();
    if (nFin < 0 || L.nDecalage > static_cast<uint64_t>(nFin) ||
        static_cast<uint64_t>(nFin) - L.nDecalage < 12)
        return false;
    Fichier.seekg(static_cast<std::streamoff>(L.nDecalage));
    char acEntete[12];
    if (!Fichier.read(acEntete, 12) || std::memcmp(acEntete, "QZSCRIPT", 8) != 0)
        return false;
    const uint32_t nTaille = static_cast<uint8_t>(acEntete[8]) |
                             static_cast<uint8_t>(acEntete[9]) << 8 |
                             static_cast<uint8_t>(acEntete[10]) << 16 |
                             static_cast<uint32_t>(static_cast<uint8_t>(acEntete[11])) << 24;
    if (nTaille > static_cast<uint64_t>(nFin) - L.nDecalage - 12)
        return false;
    sScript.resize(nTaille);
    return static_cast<bool>(Fichier.read(sScript.data(), nTaille));
}

std::u16string sDossierHote()
{
    char16_t acChemin[600] = {};
    GetModuleFileNameW(hote::CVMHote::Instance().hGetModule(), acChemin, 599);
    std::u16string s(acChemin);
    const size_t n = s.find_last_of(u"\\/");
    return n == std::u16string::npos ? std::u16string() : s.substr(0, n);
}

std::u16string sJoint(const std::u16string& sDossier, const std::string& sNom)
{
    std::u16string s = sDossier;
    if (!s.empty() && s.back() != u'\\' && s.back() != u'/')
        s += bCheminMachine(s) ? u'/' : u'\\';
    return s + PlatformDepuisUtf8(sNom);
}

void AttendFermeture(HWND hFenetre)
{
    std::printf("pause\n");
    std::fflush(stdout);
    MSG Message;
    while ((hFenetre == nullptr || IsWindow(hFenetre)) && GetMessageW(&Message, nullptr, 0, 0) > 0)
        DispatchMessageW(&Message);
}

void RapporteFenetres()
{
    const char* pszDossier = std::getenv("QZ_HOST_PICTURES");
    if (pszDossier == nullptr || *pszDossier == 0)
        return;
    HWND hFenetre = GetWindow(FindWindowW(nullptr, nullptr), GW_HWNDFIRST);
    for (; hFenetre != nullptr; hFenetre = GetWindow(hFenetre, GW_HWNDNEXT))
    {
        DWORD nProcessus = 0;
        GetWindowThreadProcessId(hFenetre, &nProcessus);
        if (nProcessus != GetCurrentProcessId())
            continue;
        char16_t acClasse[64] = {};
        char16_t acTitre[64] = {};
        GetClassNameW(hFenetre, acClasse, 64);
        GetWindowTextW(hFenetre, acTitre, 64);
        RECT Rect{};
        GetWindowRect(hFenetre, &Rect);
        const std::string sClasse = PlatformVersUtf8(acClasse);
        Journal("window " + sClasse + " " + std::to_string(Rect.left) + " " +
                std::to_string(Rect.top) + " " + std::to_string(Rect.right - Rect.left) + " " +
                std::to_string(Rect.bottom - Rect.top) + " " + PlatformVersUtf8(acTitre));
        PlatformSauvePng(PlatformSurfaceFenetre(hFenetre),
                         (std::string(pszDossier) + "/" + sClasse + ".png").c_str());
    }
    stLancement& L = Lancement();
    const bool bChargee = GetModuleHandleW(u"ZN140IMG.DLL") != nullptr;
    L.bImageVue = L.bImageVue || bChargee;
    Journal(std::string("image library ") + (bChargee      ? "loaded"
                                             : L.bImageVue ? "unloaded"
                                                           : "not loaded"));
}

LRESULT ProcedureFenetre(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    if (nMessage == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
}
} // namespace

int32_t QK_ListeDLL(const void* pBloc, const char16_t* pszRepertoire)
{
    stLancement& L = Lancement();
    L.bRepertoire = pszRepertoire != nullptr;
    L.sRepertoire = pszRepertoire != nullptr ? pszRepertoire : u"";
    const bool bLue = bLitListe(static_cast<const stBlocLanceur*>(pBloc), L.tabComposants);
    std::string sNoms;
    for (const std::string& sNom : L.tabComposants)
        sNoms += " " + sNom;
    Journal("QK_ListeDLL " + sTexte(pszRepertoire) + (bLue ? "" : " unreadable") + sNoms);
    return bLue ? 1 : 0;
}

int32_t QK_ListeQZL(const void* pBloc, const char16_t* pszRepertoire)
{
    const auto* pFin = static_cast<const stBlocLanceur*>(pBloc);
    Journal("QK_ListeQZL " + sTexte(pszRepertoire) + " " +
            std::to_string(pFin != nullptr ? pFin->nTaille : 0));
    RapporteFenetres();
    return pFin != nullptr ? 1 : 0;
}

int32_t QK_DonneQZL(const char16_t* pszChemin, uint32_t nBas, uint32_t nHaut)
{
    stLancement& L = Lancement();
    L.sChemin = pszChemin != nullptr ? pszChemin : u"";
    L.nDecalage = uint64_t{nHaut} << 32 | nBas;
    Journal("QK_DonneQZL " + sTexte(pszChemin) + " " + std::to_string(L.nDecalage));
    return pszChemin != nullptr ? 1 : 0;
}

void QK_DonneREP(const void* pChemins, const void* pChemins2)
{
    Journal(std::string("QK_DonneREP ") + (pChemins != nullptr ? "block" : "(null)") +
            (pChemins == pChemins2 ? " same" : " other"));
}

void QK_DonneFinInit(void* pfnRappel, void* pApplication)
{
    Lancement().pfnFinInit = reinterpret_cast<PFN_FIN_INIT>(pfnRappel);
    Lancement().pApplication = pApplication;
    Journal("QK_DonneFinInit");
}

void QK_SetParam(int32_t nCode, int32_t nValeur)
{
    const std::string sLigne =
        "QK_SetParam " + std::to_string(nCode) + " " + std::to_string(nValeur);
    Journal(sLigne);
    // Components set parameters too (1015 opens the library interface to them): the host's own
    // journal keeps those calls for the tests that drive a component in process.
    hote::CVMHote::Instance().Journalise(sLigne);
}

int32_t QK_Run_Res(uint8_t nMode, const char16_t* pszProjet, const char16_t* pszLigneCommande,
                   int32_t* pnCodeSortie)
{
    Journal("QK_Run_Res " + std::to_string(nMode) + " " + sTexte(pszProjet) + " [" +
            sTexte(pszLigneCommande) + "]");
    std::string sScript;
    if (pnCodeSortie == nullptr || !bLitApplication(sScript))
    {
        std::fprintf(stderr, "host: the application cannot be read\n");
        return 0;
    }
    const stLancement& L = Lancement();
    const char* pszPause = std::getenv("QZ_HOST_PAUSE");
    const std::string sPause = pszPause != nullptr ? pszPause : "";

    WNDCLASSW Classe = {};
    Classe.lpfnWndProc = ProcedureFenetre;
    Classe.lpszClassName = u"QZ7Wnd";
    RegisterClassW(&Classe);
    if (sPause == "before")
        AttendFermeture(nullptr);
    HWND hFenetre = CreateWindowExW(0, u"QZ7Wnd", pszProjet, WS_VISIBLE, 0, 0, 240, 320, nullptr,
                                    nullptr, nullptr, nullptr);
    if (L.pfnFinInit != nullptr)
    {
        L.pfnFinInit(L.pApplication, 0);
        Journal("FinInitialisationVM 0");
        RapporteFenetres();
    }

    const std::u16string sDossier = L.bRepertoire ? L.sRepertoire : sDossierHote();
    std::vector<std::unique_ptr<hote::CHoteComposante>> tabComposantes;
    std::vector<hote::CHoteComposante*> tabPointeurs;
    int32_t nCode = 0;
    for (const std::string& sNom : L.tabComposants)
    {
        auto pComposante = std::make_unique<hote::CHoteComposante>();
        if (!pComposante->bCharge(sJoint(sDossier, sNom)))
        {
            std::fprintf(stderr, "host: %s: %s\n", sNom.c_str(), pComposante->sGetErreur().c_str());
            nCode = 3;
            continue;
        }
        tabPointeurs.push_back(pComposante.get());
        tabComposantes.push_back(std::move(pComposante));
    }
    if (!tabPointeurs.empty())
    {
        hote::CScriptHote Script(tabPointeurs);
        std::fputs(Script.sExecute(sScript).c_str(), stdout);
        std::fflush(stdout);
        for (const std::string& sErreur : Script.Erreurs())
            std::fprintf(stderr, "host: %s: %s\n", sTexte(pszProjet).c_str(), sErreur.c_str());
        if (nCode == 0 && !Script.Erreurs().empty())
            nCode = 1;
    }
    else if (nCode == 0 && !L.tabComposants.empty())
    {
        nCode = 3;
    }
    if (sPause == "after")
        AttendFermeture(hFenetre);
    tabComposantes.clear();
    if (IsWindow(hFenetre))
        DestroyWindow(hFenetre);
    *pnCodeSortie = nCode;
    Journal("QK_Run_Res end " + std::to_string(nCode));
    return 1;
}

// Fetched by the launcher, never called by it.
int32_t QK_Run_Service()
{
    Journal("QK_Run_Service");
    return 0;
}

int32_t QK_Term_Service()
{
    Journal("QK_Term_Service");
    return 0;
}

int32_t QK_TestEx()
{
    Journal("QK_TestEx");
    return 0;
}

int32_t QK_DonneGPU()
{
    Journal("QK_DonneGPU");
    return 0;
}

int32_t QK_InitGoRequete()
{
    Journal("QK_InitGoRequete");
    return 0;
}

void JournalLanceur(const char* pszLigne)
{
    Journal(pszLigne);
}
