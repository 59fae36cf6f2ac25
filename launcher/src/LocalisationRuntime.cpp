// Runtime location: next to the executable, in the runtime directory, or through the system's
// library search; and the version check of what was found.
#include "launcher/LocalisationRuntime.h"

#include "launcher/EnvironnementExe.h"
#include "launcher/TelechargementRuntime.h"

#include <platform/DeviceRoot.h>
#include <platform/Module.h>
#include <platform/Printf.h>
#include <platform/Registry.h>
#include <platform/Shell.h>
#include <platform/Text.h>
#include <platform/Version.h>

#include <vector>

namespace
{
constexpr char16_t CLE_RUNTIME[] = u"Software\\KESTRAL\\Orvane Mobile\\14.0";
constexpr char16_t CLE_APPLI[] = u"SOFTWARE\\KESTRAL\\Orvane Mobile\\14.0\\APPLI";
constexpr char16_t SOUS_DOSSIER_RUNTIME[] = u"\\KESTRAL\\QZ14.0";
constexpr char16_t DOSSIER_CARTE[] = u"\\storage card";

// Drops every trailing separator: "\a\b\\" gives "\a\b", and "\" gives an empty string.
CXChaineW sSansFinSeparateurs(CXChaineW s)
{
    size_t n = s.nLongueur();
    while (n > 0 && (s.pszGet()[n - 1] == u'\\' || s.pszGet()[n - 1] == u'/'))
        --n;
    CXChaineW sCoupe;
    sCoupe.AffecteN(s.pszGet(), n);
    return sCoupe;
}

// Gives "\windows" when the shell call fails. When the call succeeds but names an empty or missing
// folder, "\storage\windows" is used if it exists, and "\windows" otherwise.
CXChaineW sDossierWindows()
{
    char16_t acDossier[CAPACITE_REPERTOIRE + 1] = {};
    CXChaineW sDossier(u"\\windows");
    if (SHGetSpecialFolderPath(nullptr, acDossier, CSIDL_WINDOWS, FALSE))
    {
        // Forces a terminator into the buffer's last slot, whatever the call wrote.
        acDossier[CAPACITE_REPERTOIRE] = 0;
        sDossier = acDossier;
        if (sDossier.bEstVide() || !bExiste(sDossier))
            sDossier = bExiste(u"\\storage\\windows") ? u"\\storage\\windows" : u"\\windows";
    }
    return sDossier;
}

// Removes every '#', wherever it stands.
CXChaineW sSansDiese(const char16_t* psz)
{
    CXChaineW s;
    for (; *psz != 0; ++psz)
    {
        if (*psz != u'#')
            s.AjouteN(psz, 1);
    }
    return s;
}

// A version starting with 'x' or 'X' states no requirement. psz must not be null.
bool bAucuneExigence(const char16_t* psz)
{
    return psz[0] == u'x' || psz[0] == u'X';
}

} // namespace

// Returns an empty string when the key cannot be opened or the value is missing or not REG_SZ.
// nOctets bounds the bytes read.
CXChaineW sLitValeurTexte(HKEY hRacine, const char16_t* pszCle, const char16_t* pszValeur,
                          DWORD nOctets)
{
    CXChaineW sTexte;
    HKEY hCle = nullptr;
    if (RegOpenKeyExW(hRacine, pszCle, 0, KEY_QUERY_VALUE, &hCle) != ERROR_SUCCESS)
        return sTexte;
    bLitTexteCle(hCle, pszValeur, nOctets, sTexte);
    RegCloseKey(hCle);
    return sTexte;
}

// The launcher's own file name without folder or extension, read from the module in
// gstEnvironnementExe.
CXChaineW sNomApplication()
{
    char16_t acChemin[CAPACITE_REPERTOIRE + 2] = {};
    GetModuleFileNameW(gstEnvironnementExe.hModule, acChemin, CAPACITE_REPERTOIRE + 1);
    return sNomSansExtension(acChemin);
}

// Prefers the registry path when it exists on disk. Otherwise it tries the runtime subfolder under
// the Windows folder, then under the storage card; when neither exists, the card is chosen only if
// its Windows folder exists. The result always ends with exactly one backslash.
CXChaineW RepertoireRuntimeStandard()
{
    CXChaineW sRepertoire = sLitValeurTexte(HKEY_LOCAL_MACHINE, CLE_RUNTIME, u"CHEMIN", 8192);
    if (sRepertoire.bEstVide() || !bExiste(sRepertoire))
    {
        CXChaineW sWindows = sSansFinSeparateurs(sDossierWindows());
        sWindows.Ajoute(SOUS_DOSSIER_RUNTIME);
        CXChaineW sCarte(DOSSIER_CARTE);
        sCarte.Ajoute(SOUS_DOSSIER_RUNTIME);
        if (bExiste(sWindows))
            sRepertoire = sWindows;
        else if (bExiste(sCarte))
            sRepertoire = sCarte;
        else
            sRepertoire = bExiste(u"\\storage card\\WINDOWS") ? sCarte : sWindows;
    }
    sRepertoire = sSansFinSeparateurs(sRepertoire);
    sRepertoire.Ajoute(u"\\");
    return sRepertoire;
}

// The same folder as RepertoireRuntimeStandard, without the trailing separator.
CXChaineW RepertoireRuntimeImage()
{
    return sSansFinSeparateurs(RepertoireRuntimeStandard());
}

// The standard name always resolves to the standard directory and returns true. Other names use
// their own subkey, and a path that is missing, empty, or CAPACITE_REPERTOIRE characters or longer
// counts as absent and returns false.
bool bRepertoireRuntime(CXChaineW& sRepertoire, const char16_t* pszNom)
{
    if (_wcsicmp(pszNom, NOM_VM_STANDARD) == 0)
    {
        sRepertoire = RepertoireRuntimeStandard();
        return true;
    }
    CXChaineW sCle(CLE_RUNTIME);
    sCle.Ajoute(u"\\");
    sCle.Ajoute(pszNom);
    sRepertoire = sLitValeurTexte(HKEY_LOCAL_MACHINE, sCle, u"CHEMIN", 260);
    if (sRepertoire.nLongueur() >= CAPACITE_REPERTOIRE)
        sRepertoire.Vide();
    return !sRepertoire.bEstVide();
}

// Reads the "VersionVI" string of the file's version resource. It tries the first translation the
// file lists, then a fixed language and code page, and keeps at most nCapacite - 1 characters.
bool bLitVersionVI(const char16_t* pszFichier, CXChaineW& sVersion, size_t nCapacite)
{
    sVersion.Vide();
    DWORD nHandle = 0;
    const DWORD nTaille = GetFileVersionInfoSizeW(pszFichier, &nHandle);
    if (nTaille == 0 || nCapacite == 0)
        return false;
    std::vector<uint8_t> tabBloc(nTaille);
    if (!GetFileVersionInfoW(pszFichier, nHandle, nTaille, tabBloc.data()))
        return false;
    char16_t acCle[64];
    const char16_t* pszValeur = nullptr;
    UINT nLongueur = 0;
    void* pTraduction = nullptr;
    UINT nTailleTraduction = 0;
    // Only the first language and code page pair is used, each read as a little-endian 16-bit
    // value and printed as four hex digits.
    if (VerQueryValueW(tabBloc.data(), u"\\VarFileInfo\\Translation", &pTraduction,
                       &nTailleTraduction) &&
        nTailleTraduction >= 4)
    {
        const auto* p = static_cast<const uint8_t*>(pTraduction);
        swprintf(acCle, 64, u"\\StringFileInfo\\%04X%04X\\%s", p[0] | p[1] << 8, p[2] | p[3] << 8,
                 u"VersionVI");
        void* pTexte = nullptr;
        if (VerQueryValueW(tabBloc.data(), acCle, &pTexte, &nLongueur))
            pszValeur = static_cast<const char16_t*>(pTexte);
    }
    if (pszValeur == nullptr)
    {
        void* pTexte = nullptr;
        if (!VerQueryValueW(tabBloc.data(), u"\\StringFileInfo\\040904E4\\VersionVI", &pTexte,
                            &nLongueur))
            return false;
        pszValeur = static_cast<const char16_t*>(pTexte);
    }
    sVersion.AffecteN(pszValeur, wcsnlen(pszValeur, nCapacite - 1));
    return true;
}

// Removes '#' characters. A version starting with 'x' counts as unreadable, so the caller treats
// it like a missing one.
bool bLitVersionRuntime(const char16_t* pszFichier, CXChaineW& sVersion)
{
    CXChaineW sLue;
    sVersion.Vide();
    if (!bLitVersionVI(pszFichier, sLue, CAPACITE_VERSION_VI))
        return false;
    sVersion = sSansDiese(sLue);
    if (!bAucuneExigence(sVersion))
        return true;
    sVersion.Vide();
    return false;
}

// Skips the first three characters of each version and compares the rest case-insensitively as
// text. "14.0.1" against "14.0.2" compares "0.1" with "0.2" and gives a negative result; a version
// shorter than three characters compares as empty.
int nCompareVersions(const char16_t* pszInstallee, const char16_t* pszRequise)
{
    const auto Suite = [](const char16_t* psz) {
        return wcsnlen(psz, 3) == 3 ? psz + 3 : psz + wcslen(psz);
    };
    return _wcsicmp(Suite(pszInstallee), Suite(pszRequise));
}

// True only when all of these hold: a requirement is set, the installed runtime's version can be
// read and sorts below the requirement, and that requirement is not the one last recorded for this
// application.
bool bRuntimeTropAncien(const char16_t* pszNom)
{
    const stInfoExe* pInfo = gstEnvironnementExe.pInfoExe;
    if (pInfo == nullptr)
        return false;
    const std::string_view sChamp = pInfo->sTexte(INFOEXE_VERSION_REQUISE, TAILLE_VERSION_INFOEXE);
    std::string sTexte(sChamp);
    // Trims trailing spaces and the control characters from tab to carriage return off the
    // fixed-size field before conversion.
    while (!sTexte.empty() &&
           (sTexte.back() == ' ' || (sTexte.back() >= '\t' && sTexte.back() <= '\r')))
        sTexte.pop_back();
    CXChaineW sBrute;
    // The field is read as code page 1252 text.
    sBrute.AffecteMultiOctet(sTexte.c_str(), 1252);
    const CXChaineW sRequise = sSansDiese(sBrute);
    if (bAucuneExigence(sRequise))
        return false;

    CXChaineW sInstallee;
    if (!bLitVersionRuntime(sJoint(gstEnvironnementExe.sRepertoireRuntime, pszNom), sInstallee) ||
        nCompareVersions(sInstallee, sRequise) >= 0)
        return false;

    // A version offered once already is not offered again.
    CXChaineW sCle(CLE_APPLI);
    sCle.Ajoute(u"\\");
    sCle.Ajoute(sNomApplication());
    HKEY hCle = nullptr;
    // Without the application's key nothing has been offered yet, so the runtime counts as too
    // old.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, sCle, 0, KEY_QUERY_VALUE, &hCle) != ERROR_SUCCESS)
        return true;
    RegCloseKey(hCle);
    // Reads at most 21 characters. The offer is repeated when the recorded value is empty or
    // differs, ignoring case, from the current requirement.
    const CXChaineW sProposee =
        sLitValeurTexte(HKEY_CURRENT_USER, sCle, u"LAST_FRAMEWORK", 21 * sizeof(char16_t));
    return sProposee.bEstVide() || _wcsicmp(sProposee, sRequise) != 0;
}

namespace
{
// Indexed by nModeLocalisation, so its order must follow the values of the LOCALISATION_
// constants.
const char16_t* const gtabModes[] = {u"beside the launcher", u"found by the system's search",
                                     u"in the runtime directory"};

// Logs the runtime's full path, how it was found, and its version, or "unknown" when the version
// cannot be read.
void JournalRuntime(const char16_t* pszNom)
{
    const stEnvironnementExe& Env = gstEnvironnementExe;
    const CXChaineW sChemin = sJoint(Env.sRepertoireRuntime, pszNom);
    CXChaineW sVersion;
    if (!bLitVersionVI(sChemin, sVersion, CAPACITE_VERSION_VI))
        sVersion = u"unknown";
    JournalLanceur(u"runtime: %s, %s, version %s", sChemin.pszGet(),
                   gtabModes[Env.nModeLocalisation], sVersion.pszGet());
}
} // namespace

// Tries the named runtime beside the executable first. Unless the settings record restricts it to
// that place, it then tries the runtime directory, then the system's search. A runtime found too
// old is unloaded and downloaded again, and one found nowhere is installed. Returns null for a
// name that is not a bare file name, or when the settings record is missing.
HMODULE hChargeVM(const char16_t* pszNom)
{
    stEnvironnementExe& Env = gstEnvironnementExe;
    const stInfoExe* pInfo = Env.pInfoExe;
    if (pszNom == nullptr || pInfo == nullptr || !bNomFichierNu(PlatformVersUtf8(pszNom)))
        return nullptr;
    HMODULE hModule = nullptr;
    // 1. Next to the executable.
    const CXChaineW sACote = sJoint(Env.sDossierExe, pszNom);
    hModule = LoadLibraryW(sACote);
    if (hModule != nullptr)
    {
        // Each success records where the runtime lives and how it was found, which JournalRuntime
        // and the version check read back.
        Env.sRepertoireRuntime = Env.sDossierExe;
        Env.nModeLocalisation = LOCALISATION_A_COTE;
    }
    else if (pInfo->nLit32(INFOEXE_SEUL_A_COTE) == 0)
    {
        // 2a. The runtime directory.
        CXChaineW sRepertoire;
        if (bRepertoireRuntime(sRepertoire, pszNom))
            hModule = LoadLibraryW(sJoint(sRepertoire, pszNom));
        if (hModule != nullptr)
        {
            Env.sRepertoireRuntime = sSansFinSeparateurs(sRepertoire);
            Env.nModeLocalisation = LOCALISATION_REPERTOIRE;
        }
        else
        {
            // 2b. The system's search, which never checks the version.
            if (_wcsicmp(pszNom, NOM_VM_STANDARD) == 0)
                Env.sRepertoireRuntime.Vide();
            hModule = LoadLibraryW(pszNom);
            if (hModule != nullptr)
            {
                char16_t acChemin[CAPACITE_REPERTOIRE + 2] = {};
                // The loaded module's own path tells which folder the search picked.
                GetModuleFileNameW(hModule, acChemin, CAPACITE_REPERTOIRE + 1);
                Env.sRepertoireRuntime = sDossierDe(acChemin);
                Env.nModeLocalisation = LOCALISATION_SYSTEME;
                JournalRuntime(pszNom);
                // Returns before the version check and without setting bBibliothequeChargee.
                return hModule;
            }
        }
    }
    if (hModule != nullptr)
    {
        Env.bBibliothequeChargee = true;
        JournalRuntime(pszNom);
    }
    if (hModule != nullptr && !bRuntimeTropAncien(pszNom))
        return hModule;
    // Too old: the old library is unloaded before a new runtime is installed over it.
    if (hModule != nullptr)
    {
        JournalLanceur(u"runtime older than the application requires");
        FreeLibrary(hModule);
        return hTelechargeRuntime(pszNom);
    }
    JournalLanceur(u"runtime: %s found nowhere", pszNom);
    return hInstalleRuntimeAbsent(pszNom);
}

// Chooses where a missing runtime will go and records it in gstEnvironnementExe before
// hTelechargeRuntime is called. That is the name's registered runtime directory, unless the
// settings record restricts the runtime to beside the executable; otherwise it is the executable's
// folder.
HMODULE hInstalleRuntimeAbsent(const char16_t* pszNom)
{
    stEnvironnementExe& Env = gstEnvironnementExe;
    if (pszNom == nullptr || Env.pInfoExe == nullptr || !bNomFichierNu(PlatformVersUtf8(pszNom)))
        return nullptr;
    // The runtime directory of the name when it has one, else the executable's folder.
    CXChaineW sRepertoire;
    if (Env.pInfoExe->nLit32(INFOEXE_SEUL_A_COTE) == 0 && bRepertoireRuntime(sRepertoire, pszNom))
    {
        Env.sRepertoireRuntime = sSansFinSeparateurs(sRepertoire);
        Env.nModeLocalisation = LOCALISATION_REPERTOIRE;
    }
    else
    {
        Env.sRepertoireRuntime = Env.sDossierExe;
        Env.nModeLocalisation = LOCALISATION_A_COTE;
    }
    return hTelechargeRuntime(pszNom);
}
