// Files and directories on the platform's file system, each failure recorded with the
// platform's code and text and the path(s) concerned.
#include "runtime/files/Fichiers.h"
#include "CopieFlux.h"
#include "FluxLocal.h"

#include "runtime/errors/CXError.h"
#include "runtime/files/Chemins.h"
#include "runtime/strings/CXChaineW.h"

#include <platform/Error.h>
#include <platform/File.h>
#include <platform/Module.h>
#include <platform/Text.h>

namespace
{
// Message identifiers passed to AjouteMessage, one per failing operation; the inserts given to
// bEchec fill each message's placeholders.
constexpr uint32_t MSG_SUPPRESSION = 28123;
constexpr uint32_t MSG_DEPLACEMENT = 28124;
constexpr uint32_t MSG_COPIE = 28125;
constexpr uint32_t MSG_CREATION_REPERTOIRE = 28126;
constexpr uint32_t MSG_SUPPRESSION_REPERTOIRE = 28127;
constexpr uint32_t MSG_ATTRIBUTS = 28130;
constexpr uint32_t MSG_CHEMIN_COMPLET = 28131;
constexpr uint32_t MSG_REPERTOIRE_TEMP = 28133;
constexpr uint32_t MSG_FICHIER_TEMP = 28134;
constexpr uint32_t MSG_DEBUT_RECHERCHE = 28135;
constexpr uint32_t MSG_SUITE_RECHERCHE = 28136;
constexpr uint32_t MSG_FIN_RECHERCHE = 28137;
constexpr uint32_t MSG_ESPACE_DISQUE = 28138;
constexpr uint32_t MSG_REPERTOIRE_EXE = 28307;

constexpr uint32_t PARTAGE_LECTURE_ECRITURE = FILE_SHARE_READ | FILE_SHARE_WRITE;

void Efface(CXError* pErreur)
{
    if (pErreur != nullptr)
        pErreur->Efface();
}

// Records a failure with the platform's last error, which stays set; answers false.
template <typename... T>
bool bEchec(CXError* pErreur, uint32_t nIdMessage, const char16_t* pszSource,
            const char16_t* pszDestination, const T&... tabInserts)
{
    // The error code is taken before any CXError call, since those calls may overwrite it, and it
    // is set again at the end so the caller still sees it.
    const DWORD nErreur = GetLastError();
    if (pErreur != nullptr)
    {
        pErreur->Efface();
        pErreur->SetNiveau(NIVEAU_ERREUR_GRAVE);
        pErreur->SetErreurSysteme(static_cast<int32_t>(nErreur));
        pErreur->SetIdentiteComposante(true);
        pErreur->AjouteMessage(nIdMessage, tabInserts...);
        pErreur->AjouteEIT(EIT_SRCFILE, pszSource);
        pErreur->AjouteEIT(EIT_DSTFILE, pszDestination);
    }
    SetLastError(nErreur);
    return false;
}

bool ErreurMemoire(CXError* pErreur)
{
    if (pErreur != nullptr)
    {
        pErreur->SetNiveau(NIVEAU_ERREUR_GRAVE);
        pErreur->AjouteTexteDebug(u"##MemoryException##");
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
}

// Folder + name (+ a final backslash), refused past the fixed path size rather than cut: a cut
// path would name another file. False with the error recorded.
bool bJoint(CXChaineW& sChemin, const char16_t* pszDossier, const char16_t* pszNom,
            const char16_t* pszFin, CXError* pErreur)
{
    sChemin = pszDossier;
    sChemin.Ajoute(pszNom);
    sChemin.Ajoute(pszFin);
    // The expected length is computed independently of the string. A shorter result means an
    // append did not take, which is reported as a memory failure rather than yielding a wrong
    // path.
    const size_t nAttendu = wcslen(pszDossier) + wcslen(pszNom) + wcslen(pszFin);
    if (sChemin.nLongueur() != nAttendu)
        return ErreurMemoire(pErreur);
    // The check is strictly greater, so a path of exactly TAILLE_CHEMIN characters is accepted,
    // leaving one slot for the terminator.
    if (nAttendu > TAILLE_CHEMIN)
    {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return bEchec(pErreur, MSG_DEBUT_RECHERCHE, sChemin.pszGet(), nullptr);
    }
    return true;
}

// Whether a search that answered false ended without failure: nothing found, or no more entries.
bool bSansEchec(const CXError* pErreur)
{
    // With an error object the recorded level decides, since every failure here goes through
    // bEchec. Without one, only the two end-of-search codes count as no failure.
    if (pErreur != nullptr)
        return pErreur->nGetNiveau() == NIVEAU_AUCUNE_ERREUR;
    const DWORD nErreur = GetLastError();
    return nErreur == ERROR_NO_MORE_FILES || nErreur == ERROR_FILE_NOT_FOUND;
}

bool bPasseFiltre(const WIN32_FIND_DATAW& Donnees, const stRecherche& Recherche)
{
    return !bEstPointOuPointPoint(Donnees.cFileName) &&
           (Donnees.dwFileAttributes & Recherche.nAttributsRequis) == Recherche.nAttributsRequis &&
           (Donnees.dwFileAttributes & Recherche.nAttributsExclus) == 0;
}

// The first entry that passes becomes current: from the one in hand, or from the next one with
// bSuivante. At the end the search is closed and the answer is false without failure.
bool bPremierQuiPasse(stRecherche& Recherche, WIN32_FIND_DATAW& Donnees, bool bSuivante,
                      CXError* pErreur)
{
    // The loop increment turns bSuivante on, so only the first turn may test the entry already in
    // hand; every later turn fetches the next one.
    for (;; bSuivante = true)
    {
        if (bSuivante && !FindNextFileW(Recherche.hRecherche, &Donnees))
        {
            // The code is saved across FindClose and restored afterwards, so that the end-of-list
            // test and bSansEchec see the search's own error.
            const DWORD nErreur = GetLastError();
            FindClose(Recherche.hRecherche);
            Recherche.hRecherche = INVALID_HANDLE_VALUE;
            SetLastError(nErreur);
            return nErreur == ERROR_NO_MORE_FILES
                       ? false
                       : bEchec(pErreur, MSG_SUITE_RECHERCHE, nullptr, nullptr);
        }
        if (bPasseFiltre(Donnees, Recherche))
            break;
    }
    // The name is copied with a bound of TAILLE_CHEMIN + 1 so it fits szNom even if the platform
    // returned a longer name.
    nCopieTexteBornee(Donnees.cFileName, Recherche.szNom, TAILLE_CHEMIN + 1);
    Recherche.nAttributs = Donnees.dwFileAttributes;
    // The size combines the high and low 32-bit halves; high 1 and low 0 give 4294967296.
    Recherche.nTaille = (static_cast<uint64_t>(Donnees.nFileSizeHigh) << 32) | Donnees.nFileSizeLow;
    // The date is cleared first so that a failed conversion leaves zeros instead of the previous
    // entry's date.
    Recherche.DateEcriture = {};
    bFiletimeVersDateHeure(Donnees.ftLastWriteTime, Recherche.DateEcriture);
    return true;
}
} // namespace

bool bSupprimeFichier(const char16_t* pszChemin, CXError* pErreur)
{
    Efface(pErreur);
    return DeleteFileW(pszChemin) ||
           bEchec(pErreur, MSG_SUPPRESSION, pszChemin, nullptr, pszChemin);
}

bool bSupprimeFichierForce(const char16_t* pszChemin, CXError* pErreur)
{
    Efface(pErreur);
    if (DeleteFileW(pszChemin))
        return true;
    // Only an access-denied failure is retried, by clearing the read-only attribute and deleting
    // again. Any other failure, or a failing retry, is recorded with the last call's code.
    if (GetLastError() == ERROR_ACCESS_DENIED)
    {
        const DWORD nAttributs = GetFileAttributesW(pszChemin);
        if (nAttributs != INVALID_FILE_ATTRIBUTES &&
            SetFileAttributesW(pszChemin, nAttributs & ~FILE_ATTRIBUTE_READONLY) &&
            DeleteFileW(pszChemin))
            return true;
    }
    return bEchec(pErreur, MSG_SUPPRESSION, pszChemin, nullptr, pszChemin);
}

bool bDeplaceFichier(const char16_t* pszDestination, const char16_t* pszSource, CXError* pErreur)
{
    Efface(pErreur);
    return MoveFileW(pszSource, pszDestination) ||
           bEchec(pErreur, MSG_DEPLACEMENT, pszSource, pszDestination, pszDestination, pszSource);
}

bool bCopieFichier(const char16_t* pszDestination, const char16_t* pszSource, CXError* pErreur)
{
    Efface(pErreur);
    return CopyFileW(pszSource, pszDestination, FALSE) ||
           bEchec(pErreur, MSG_COPIE, pszSource, pszDestination, pszDestination, pszSource);
}

bool bRemplaceFichier(const char16_t* pszDestination, const char16_t* pszSource, CXError* pErreur)
{
    Efface(pErreur);
    // The same file named twice answers true without touching it; a move onto itself would
    // otherwise be attempted.
    if (bCheminsIdentiques(pszDestination, pszSource))
        return true;
    // One replacing move: deleting the destination first would lose it if the move then failed.
    return MoveFileExW(pszSource, pszDestination, MOVEFILE_REPLACE_EXISTING) ||
           bEchec(pErreur, MSG_DEPLACEMENT, pszSource, pszDestination, pszDestination, pszSource);
}

bool bCreeRepertoire(const char16_t* pszChemin, CXError* pErreur)
{
    Efface(pErreur);
    // A null or empty path and one longer than TAILLE_CHEMIN are refused before copying into the
    // fixed buffer. Each gets its own platform code.
    const size_t nLongueur = pszChemin != nullptr ? wcslen(pszChemin) : 0;
    if (nLongueur == 0 || nLongueur > TAILLE_CHEMIN)
    {
        SetLastError(nLongueur == 0 ? ERROR_PATH_NOT_FOUND : ERROR_FILENAME_EXCED_RANGE);
        return bEchec(pErreur, MSG_CREATION_REPERTOIRE, pszChemin, nullptr,
                      pszChemin != nullptr ? pszChemin : u"");
    }
    char16_t szChemin[TAILLE_CHEMIN + 1];
    nCopieTexteBornee(pszChemin, szChemin, TAILLE_CHEMIN + 1);
    // Trailing separators are removed so the loop creates only the parents, and the last component
    // is left to the final CreateDirectoryW.
    SupprimeSeparateursFinaux(szChemin);
    const size_t n = wcslen(szChemin);
    // Starting at index 1 skips a leading separator, so a rooted path such as "\a\b" does not try
    // to create an empty name.
    size_t nDebut = 1;
    // For a path starting with two backslashes, the server and share root cannot be created. The
    // loop starts after it, and a root of length 0 fails as path not found.
    if (szChemin[0] == u'\\' && szChemin[1] == u'\\')
    {
        nDebut = nLongueurRacine(szChemin);
        if (nDebut == 0)
        {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return bEchec(pErreur, MSG_CREATION_REPERTOIRE, szChemin, nullptr, szChemin);
        }
    }
    bool bPremier = true;
    for (size_t i = nDebut; i < n; ++i)
    {
        if (!bEstSeparateur(szChemin[i]))
            continue;
        // The separator after a drive's colon ends no directory.
        if (bPremier && szChemin[i - 1] == u':')
        {
            bPremier = false;
            continue;
        }
        bPremier = false;
        const char16_t cSeparateur = szChemin[i];
        szChemin[i] = 0;
        // Anything already at the prefix counts as done. A creation that loses to another process
        // (already exists) passes only if the result is a directory.
        const bool bCree = GetFileAttributesW(szChemin) != INVALID_FILE_ATTRIBUTES ||
                           CreateDirectoryW(szChemin, nullptr) ||
                           (GetLastError() == ERROR_ALREADY_EXISTS && bRepertoireExiste(szChemin));
        if (!bCree)
            return bEchec(pErreur, MSG_CREATION_REPERTOIRE, szChemin, nullptr, szChemin);
        // The separator is put back before the scan continues, so later prefixes include this one.
        szChemin[i] = cSeparateur;
    }
    // The full path is created last, and an existing directory is accepted as success.
    if (CreateDirectoryW(szChemin, nullptr) ||
        (GetLastError() == ERROR_ALREADY_EXISTS && bRepertoireExiste(szChemin)))
        return true;
    return bEchec(pErreur, MSG_CREATION_REPERTOIRE, szChemin, nullptr, szChemin);
}

bool bSupprimeRepertoireVide(const char16_t* pszChemin, CXError* pErreur)
{
    Efface(pErreur);
    return RemoveDirectoryW(pszChemin) ||
           bEchec(pErreur, MSG_SUPPRESSION_REPERTOIRE, pszChemin, nullptr, pszChemin);
}

bool bGetAttributs(uint32_t& nAttributs, const char16_t* pszChemin, CXError* pErreur)
{
    Efface(pErreur);
    char16_t szAbsolu[TAILLE_CHEMIN + 1];
    size_t nNecessaire = 0;
    // The path is made absolute before reading attributes, so the error names the full path.
    if (!bCheminAbsolu(szAbsolu, TAILLE_CHEMIN + 1, pszChemin, &nNecessaire, pErreur))
    {
        // When bCheminAbsolu answers false with no error recorded, or with no error object to
        // tell, the absolute path did not fit the buffer; this is recorded as a name too long.
        if (pErreur == nullptr || pErreur->nGetNiveau() == NIVEAU_AUCUNE_ERREUR)
        {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return bEchec(pErreur, MSG_CHEMIN_COMPLET, pszChemin, nullptr, pszChemin);
        }
        return false;
    }
    nAttributs = GetFileAttributesW(szAbsolu);
    return nAttributs != INVALID_FILE_ATTRIBUTES ||
           bEchec(pErreur, MSG_ATTRIBUTS, szAbsolu, nullptr, nAttributs, szAbsolu);
}

bool bSetAttributs(const char16_t* pszChemin, uint32_t nAttributs, CXError* pErreur)
{
    Efface(pErreur);
    return SetFileAttributesW(pszChemin, nAttributs) ||
           bEchec(pErreur, MSG_ATTRIBUTS, pszChemin, nullptr, nAttributs, pszChemin);
}

bool bCheminAbsolu(char16_t* pszDest, size_t nCapacite, const char16_t* pszChemin,
                   size_t* pnNecessaire, CXError* pErreur)
{
    Efface(pErreur);
    // A result of 0 is a platform failure. An empty or null input is given the code for an invalid
    // parameter so the record says why.
    const size_t n = nCheminAbsolu(pszDest, nCapacite, pszChemin);
    if (n == 0)
    {
        if (pszChemin == nullptr || pszChemin[0] == 0)
            SetLastError(ERROR_INVALID_PARAMETER);
        return bEchec(pErreur, MSG_CHEMIN_COMPLET, pszChemin, nullptr,
                      pszChemin != nullptr ? pszChemin : u"");
    }
    // The needed size counts the terminator, so the caller can retry with at least that capacity.
    if (pnNecessaire != nullptr)
        *pnNecessaire = n + 1;
    // A buffer too small answers false with no error recorded, which bGetAttributs relies on to
    // tell this case apart.
    return n + 1 <= nCapacite;
}

bool bChercheFichier(const char16_t* pszMotif, stRecherche& Recherche, uint32_t nAttributsRequis,
                     uint32_t nAttributsExclus, CXError* pErreur)
{
    Efface(pErreur);
    // The filter is stored in Recherche so that bChercheSuivant applies the same filter to later
    // entries.
    Recherche.nAttributsRequis = nAttributsRequis;
    Recherche.nAttributsExclus = nAttributsExclus;
    WIN32_FIND_DATAW Donnees;
    Recherche.hRecherche = FindFirstFileW(pszMotif, &Donnees);
    if (Recherche.hRecherche == INVALID_HANDLE_VALUE)
    {
        const DWORD nErreur = GetLastError();
        // A pattern that matches nothing answers false without a recorded error, so bSansEchec
        // treats it as an empty result.
        return nErreur == ERROR_FILE_NOT_FOUND || nErreur == ERROR_NO_MORE_FILES
                   ? false
                   : bEchec(pErreur, MSG_DEBUT_RECHERCHE, pszMotif, nullptr);
    }
    // The first entry in hand is tested before any next call, and entries failing the filter are
    // skipped.
    return bPremierQuiPasse(Recherche, Donnees, false, pErreur);
}

bool bChercheSuivant(stRecherche& Recherche, CXError* pErreur)
{
    Efface(pErreur);
    // A search already closed at its end answers false and records nothing.
    if (Recherche.hRecherche == INVALID_HANDLE_VALUE)
        return false;
    WIN32_FIND_DATAW Donnees;
    return bPremierQuiPasse(Recherche, Donnees, true, pErreur);
}

bool bFermeRecherche(stRecherche& Recherche, CXError* pErreur)
{
    Efface(pErreur);
    // Closing an already closed search is a success. The handle is reset before the result so a
    // second call does not close it again.
    if (Recherche.hRecherche == INVALID_HANDLE_VALUE)
        return true;
    const BOOL bFerme = FindClose(Recherche.hRecherche);
    Recherche.hRecherche = INVALID_HANDLE_VALUE;
    return bFerme || bEchec(pErreur, MSG_FIN_RECHERCHE, nullptr, nullptr);
}

bool bGetRepertoireTemp(char16_t* pszDest, CXError* pErreur)
{
    Efface(pErreur);
    // GetTempPathW answers the needed size when the buffer is too small, so a value above
    // TAILLE_CHEMIN means nothing usable was written. That case answers false with no error
    // recorded.
    const DWORD n = GetTempPathW(TAILLE_CHEMIN + 1, pszDest);
    if (n == 0)
        return bEchec(pErreur, MSG_REPERTOIRE_TEMP, nullptr, nullptr);
    return n <= TAILLE_CHEMIN;
}

bool bGetNomFichierTemp(char16_t* pszDest, const char16_t* pszDossier, const char16_t* pszPrefixe,
                        CXError* pErreur)
{
    Efface(pErreur);
    // A unique value of 0 makes GetTempFileNameW pick the name and create the empty file. pszDest
    // must hold at least TAILLE_CHEMIN + 1 characters.
    return GetTempFileNameW(pszDossier, pszPrefixe, 0, pszDest) != 0 ||
           bEchec(pErreur, MSG_FICHIER_TEMP, nullptr, nullptr, pszDossier, pszPrefixe);
}

bool bCreeFichierTemp(char16_t* pszDest, const char16_t* pszPrefixe, CXError* pErreur)
{
    char16_t szDossier[TAILLE_CHEMIN + 1];
    // The temporary folder is created when it does not exist yet, and only then is a file made in
    // it.
    return bGetRepertoireTemp(szDossier, pErreur) &&
           (bRepertoireExiste(szDossier) || bCreeRepertoire(szDossier, pErreur)) &&
           bGetNomFichierTemp(pszDest, szDossier, pszPrefixe, pErreur);
}

bool bRepertoireProgramme(CXChaineW& sDossier)
{
    // GetModuleFileNameW truncates and answers the full buffer size when the name does not fit. A
    // result above TAILLE_CHEMIN is therefore taken as too long.
    char16_t szChemin[TAILLE_CHEMIN + 2];
    const DWORD n = GetModuleFileNameW(nullptr, szChemin, TAILLE_CHEMIN + 1);
    if (n == 0 || n > TAILLE_CHEMIN)
        return false;
    const char16_t* pszSeparateur = pszDernierSeparateur(szChemin, n);
    if (pszSeparateur == nullptr)
        return false;
    // The directory is the text before the last separator. Trailing separators are then removed,
    // so a root such as "\" comes back empty.
    sDossier.AffecteN_(szChemin, static_cast<size_t>(pszSeparateur - szChemin));
    SupprimeSeparateursFinaux(sDossier);
    return true;
}

bool bGetRepertoireExe(char16_t* pszDest, CXError* pErreur)
{
    Efface(pErreur);
    CXChaineW sDossier;
    if (!bRepertoireProgramme(sDossier))
        return bEchec(pErreur, MSG_REPERTOIRE_EXE, nullptr, nullptr);
    // The copy is bounded by TAILLE_CHEMIN + 1, which pszDest must be able to hold.
    nCopieTexteBornee(sDossier, pszDest, TAILLE_CHEMIN + 1);
    return true;
}

bool bGetEspaceDisque(const char16_t* pszChemin, uint64_t* pnTotal, uint64_t* pnLibre,
                      CXError* pErreur)
{
    Efface(pErreur);
    // The buffer is zeroed so that it stays empty when no root can be taken from the path. In that
    // case the original path names the error.
    char16_t szRacine[TAILLE_CHEMIN + 2] = {};
    if (pszChemin != nullptr && nExtraitRacine(szRacine, TAILLE_CHEMIN, pszChemin) > 0)
        AjouteSeparateurFinal(szRacine, TAILLE_CHEMIN + 2);
    const char16_t* pszNomme =
        szRacine[0] != 0 ? szRacine : (pszChemin != nullptr ? pszChemin : u"");
    // Looked up at each call: the function is not there on every version of the system.
    using PFN_ESPACE = BOOL (*)(LPCWSTR, ULARGE_INTEGER*, ULARGE_INTEGER*, ULARGE_INTEGER*);
    // The library is freed after the call, and the last error is saved across FreeLibrary so the
    // recorded code is the query's own.
    HMODULE hCoeur = LoadLibraryW(u"coredll.DLL");
    auto pfnEspace =
        hCoeur != nullptr
            ? reinterpret_cast<PFN_ESPACE>(GetProcAddress(hCoeur, "GetDiskFreeSpaceExW"))
            : nullptr;
    ULARGE_INTEGER nLibre{};
    ULARGE_INTEGER nTotal{};
    // GetDiskFreeSpaceExW takes free bytes for the caller second and total bytes third. The free
    // value reported is therefore what this caller may use, not the volume's total free space.
    const bool bSucces =
        pfnEspace != nullptr &&
        pfnEspace(pszChemin != nullptr ? szRacine : nullptr, &nLibre, &nTotal, nullptr);
    const DWORD nErreur = GetLastError();
    if (hCoeur != nullptr)
        FreeLibrary(hCoeur);
    SetLastError(nErreur);
    if (!bSucces)
        return bEchec(pErreur, MSG_ESPACE_DISQUE, pszNomme, nullptr, pszNomme);
    if (pnTotal != nullptr)
        *pnTotal = nTotal.QuadPart;
    if (pnLibre != nullptr)
        *pnLibre = nLibre.QuadPart;
    return true;
}

bool bGetEspaceLibre(const char16_t* pszChemin, uint64_t* pnLibre, CXError* pErreur)
{
    return bGetEspaceDisque(pszChemin, nullptr, pnLibre, pErreur);
}

bool bFichierOuRepertoireExiste(const char16_t* pszChemin)
{
    return pszChemin != nullptr && GetFileAttributesW(pszChemin) != INVALID_FILE_ATTRIBUTES;
}

bool bFichierExiste(const char16_t* pszChemin)
{
    if (pszChemin == nullptr)
        return false;
    const DWORD nAttributs = GetFileAttributesW(pszChemin);
    return nAttributs != INVALID_FILE_ATTRIBUTES && (nAttributs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool bRepertoireExiste(const char16_t* pszChemin)
{
    if (pszChemin == nullptr)
        return false;
    const DWORD nAttributs = GetFileAttributesW(pszChemin);
    return nAttributs != INVALID_FILE_ATTRIBUTES && (nAttributs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int64_t nTailleFichierChemin(const char16_t* pszChemin)
{
    CFluxLocal Flux;
    // A failed allocation of the stream and a file that cannot be opened both answer -1, so the
    // result cannot tell them apart.
    if (Flux.pGet() == nullptr || !Flux->bOuvre(pszChemin, GENERIC_READ, PARTAGE_LECTURE_ECRITURE,
                                                OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr))
        return -1;
    return Flux->nGetTaille();
}

// --- Trees --------------------------------------------------------------------------------------

bool bVideRepertoire(const char16_t* pszDossier, CXError* pErreur)
{
    Efface(pErreur);
    // A null or empty folder answers false without recording anything.
    if (pszDossier == nullptr || pszDossier[0] == 0)
        return false;
    CXChaineW sDossier(pszDossier);
    // The final separator lets names be joined straight onto the folder. An empty result after
    // adding it means the string could not be allocated.
    AjouteSeparateurFinal(sDossier);
    CXChaineW sMotif;
    if (sDossier.bEstVide() || !bJoint(sMotif, sDossier, u"*.*", u"", pErreur))
        return sDossier.bEstVide() ? ErreurMemoire(pErreur) : false;
    stRecherche Recherche;
    // Nothing found is an empty folder; a failed search is recorded.
    if (!bChercheFichier(sMotif, Recherche, 0, 0, pErreur))
        return bSansEchec(pErreur);
    // Each subdirectory is emptied recursively and then removed; each file is deleted. The first
    // failure stops everything.
    do
    {
        CXChaineW sChemin;
        const bool bRepertoire = (Recherche.nAttributs & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool bSucces = bJoint(sChemin, sDossier, Recherche.szNom, u"", pErreur) &&
                             (bRepertoire ? bVideRepertoire(sChemin, pErreur) &&
                                                bSupprimeRepertoireVide(sChemin, pErreur)
                                          : bSupprimeFichier(sChemin, pErreur));
        if (!bSucces)
        {
            // The handle is closed here because bPremierQuiPasse closes it only when the list
            // ends.
            FindClose(Recherche.hRecherche);
            return false;
        }
    } while (bChercheSuivant(Recherche, pErreur));
    // The loop ends when no next entry passes, and success depends on that end not being a
    // recorded failure.
    return bSansEchec(pErreur);
}

bool bSupprimeRepertoire(const char16_t* pszDossier, CXError* pErreur)
{
    // The content goes first, since RemoveDirectoryW only removes an empty folder.
    return bVideRepertoire(pszDossier, pErreur) && bSupprimeRepertoireVide(pszDossier, pErreur);
}

bool bSupprimeFichiers(const char16_t* pszDossier, const char16_t* pszMotif, bool bRecursif,
                       CXError* pErreur)
{
    // Directories are excluded from the visitor and each file goes through the forced delete,
    // which clears read-only before retrying.
    return bPourChaqueFichier(pszDossier, pszMotif, bSupprimeFichierForce, pErreur, false,
                              bRecursif);
}

bool bSupprimeRepertoireForce(const char16_t* pszDossier, CXError* pErreur)
{
    CXChaineW sDossier(pszDossier);
    AjouteSeparateurFinal(sDossier);
    // First every file in the tree is deleted, including read-only ones; then the tree removal
    // deletes the now file-free directories. The separator is needed because the walk joins names
    // straight onto the folder.
    return bSupprimeFichiers(sDossier, u"*.*", true, pErreur) &&
           bSupprimeRepertoire(pszDossier, pErreur);
}

namespace
{
// One walk: entries of folder + pattern passing the filter go to the visitor; then, when
// recursive, every subdirectory is walked the same way. The visitor answers false to stop.
template <typename Visite>
bool bParcours(const char16_t* pszDossier, const char16_t* pszMotif, uint32_t nRequis,
               uint32_t nExclus, bool bRecursif, CXError* pErreur, Visite visite)
{
    CXChaineW sMotif;
    // bJoint refuses a pattern longer than TAILLE_CHEMIN rather than searching a truncated one.
    if (!bJoint(sMotif, pszDossier, pszMotif, u"", pErreur))
        return false;
    stRecherche Recherche;
    if (bChercheFichier(sMotif, Recherche, nRequis, nExclus, pErreur))
    {
        do
        {
            CXChaineW sChemin;
            // The visitor gets the full path. A false from it, or a path too long, closes the
            // search and stops the whole walk.
            if (!bJoint(sChemin, pszDossier, Recherche.szNom, u"", pErreur) || !visite(sChemin))
            {
                FindClose(Recherche.hRecherche);
                return false;
            }
        } while (bChercheSuivant(Recherche, pErreur));
    }
    // A search that ended with a recorded failure stops here, before any subdirectory is walked.
    if (!bSansEchec(pErreur))
        return false;
    if (!bRecursif)
        return true;
    // Subdirectories are found by a second search on "*" with the directory attribute required, so
    // they are walked even when they do not match the caller's pattern.
    if (!bJoint(sMotif, pszDossier, u"*", u"", pErreur))
        return false;
    if (bChercheFichier(sMotif, Recherche, FILE_ATTRIBUTE_DIRECTORY, 0, pErreur))
    {
        do
        {
            CXChaineW sSous;
            // The final backslash lets the recursive call join names directly. The dot entries are
            // filtered out by bPasseFiltre, so the walk never climbs back up.
            if (!bJoint(sSous, pszDossier, Recherche.szNom, u"\\", pErreur) ||
                !bParcours(sSous.pszGet(), pszMotif, nRequis, nExclus, true, pErreur, visite))
            {
                FindClose(Recherche.hRecherche);
                return false;
            }
        } while (bChercheSuivant(Recherche, pErreur));
    }
    return bSansEchec(pErreur);
}
} // namespace

bool bPourChaqueFichier(const char16_t* pszDossier, const char16_t* pszMotif, PFN_FICHIER pfn,
                        CXError* pErreur, bool bRepertoires, bool bRecursif)
{
    // A missing argument answers false without recording an error.
    if (pszDossier == nullptr || pszMotif == nullptr || pfn == nullptr)
        return false;
    // Without bRepertoires, directories are excluded from the visitor but are still walked when
    // recursive.
    return bParcours(pszDossier, pszMotif, 0, bRepertoires ? 0 : FILE_ATTRIBUTE_DIRECTORY,
                     bRecursif, pErreur,
                     [pfn, pErreur](const char16_t* pszChemin) { return pfn(pszChemin, pErreur); });
}

bool bPourChaqueRepertoire(const char16_t* pszDossier, const char16_t* pszMotif, PFN_REPERTOIRE pfn,
                           void* pContexte, bool bRepertoires, bool bRecursif)
{
    // The answer comes without any walk: true when a callback is given, including when
    // bRepertoires is false; false when there is no callback.
    if (pszDossier == nullptr || pszMotif == nullptr || pfn == nullptr || !bRepertoires)
        return pfn != nullptr;
    // No error object is passed, so bSansEchec decides on the platform's last error. Only
    // directories reach the callback, with pContexte passed through.
    return bParcours(
        pszDossier, pszMotif, FILE_ATTRIBUTE_DIRECTORY, 0, bRecursif, nullptr,
        [pfn, pContexte](const char16_t* pszChemin) { return pfn(pszChemin, pContexte); });
}

// --- Ranges of files ----------------------------------------------------------------------------

bool bExtraitFichierVersFichier(const char16_t* pszDestination, const char16_t* pszSource,
                                uint64_t nPosition, uint64_t nLongueur)
{
    // The source must exist: opening it "always" would leave an empty file behind.
    CFluxLocal Source;
    // The answer is false when the stream cannot be allocated, the source cannot be opened, or the
    // extraction fails.
    return Source.pGet() != nullptr &&
           Source->bOuvre(pszSource, GENERIC_READ, PARTAGE_LECTURE_ECRITURE, OPEN_EXISTING,
                          FILE_FLAG_RANDOM_ACCESS, nullptr) &&
           Source->bExtraitVersFichier(pszDestination, nPosition, nLongueur);
}

bool bAjouteFichier(const char16_t* pszDestination, const char16_t* pszSource)
{
    CFluxLocal Source;
    CFluxLocal Destination;
    // OPEN_ALWAYS creates the destination when it is missing, so appending to a new name makes a
    // copy.
    if (Source.pGet() == nullptr || Destination.pGet() == nullptr ||
        !Source->bOuvre(pszSource, GENERIC_READ, PARTAGE_LECTURE_ECRITURE, OPEN_EXISTING,
                        FILE_FLAG_RANDOM_ACCESS, nullptr) ||
        !Destination->bOuvre(pszDestination, GENERIC_READ | GENERIC_WRITE, PARTAGE_LECTURE_ECRITURE,
                             OPEN_ALWAYS, FILE_FLAG_RANDOM_ACCESS, nullptr))
        return false;
    // The old end is kept to cut back to, and the seek puts the write position there, so the copy
    // appends.
    const int64_t nAncienne = Destination->nSeekFin();
    if (nAncienne < 0)
        return false;
    // A negative count copies from the source's current position to its end. A source that ends
    // early is not a failure.
    if (bCopieFlux(*Source.pGet(), Destination.pGet(), -1))
        return true;
    // Nothing half appended stays.
    Destination->bSetTaille(static_cast<uint64_t>(nAncienne), 0);
    return false;
}
