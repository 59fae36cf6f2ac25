// Controls of the stand-in for tests: injected failures and a trace of the loader.
#pragma once

#include "platform/Power.h"
#include "platform/Sim.h"
#include "platform/Sip.h"
#include "platform/Time.h"
#include "platform/Types.h"

// The kinds of failure a test can inject: name, text and the last error the failing call sets.
// Adding a kind is one row here; the call that can fail then asks PlatformPanne for it.
#define PLATFORM_GENRES_PANNE(X)                                                                   \
    X(MEMOIRE, "memory", ERROR_NOT_ENOUGH_MEMORY)                                                  \
    X(MODULE, "module", ERROR_MOD_NOT_FOUND)                                                       \
    X(SYMBOLE, "symbol", ERROR_PROC_NOT_FOUND)                                                     \
    X(RESSOURCE, "resource", ERROR_RESOURCE_DATA_NOT_FOUND)                                        \
    X(LECTURE, "read", ERROR_READ_FAULT)                                                           \
    X(ECRITURE, "write", ERROR_WRITE_FAULT)                                                        \
    X(COM, "com", ERROR_GEN_FAILURE)                                                               \
    X(MAPI, "mapi", ERROR_GEN_FAILURE)

#define PLATFORM_ENUM_PANNE(nom, texte, erreur) PANNE_##nom,
enum ePanne : int
{
    PLATFORM_GENRES_PANNE(PLATFORM_ENUM_PANNE) PANNE_NOMBRE
};
#undef PLATFORM_ENUM_PANNE

enum eModePanne : int
{
    // Only the call at the armed step fails.
    PANNE_UNE_FOIS,
    // The call at the armed step and every later one fail.
    PANNE_PERSISTANTE,
};

extern "C"
{
// Arms a kind: calls of that kind succeed until the nEtape-th from now (nEtape >= 1), which
// fails, and so do the later ones in PANNE_PERSISTANTE mode. Arming again restarts the count
// and the tally.
PLATFORM_API void PlatformArmePanne(int nGenre, long nEtape, int nMode);
// Switches a kind off; answers how many failures it injected since it was armed.
PLATFORM_API unsigned long PlatformDesarmePanne(int nGenre);
// Failures injected so far by a kind that is still armed.
PLATFORM_API unsigned long PlatformPannesInjectees(int nGenre);
// The kind's name ("memory", "module", ...); null for an unknown kind.
PLATFORM_API const char* PlatformNomPanne(int nGenre);

// The older switch: after n more successful allocations every allocation fails, until -1.
// Same as PlatformArmePanne(PANNE_MEMOIRE, n + 1, PANNE_PERSISTANTE).
PLATFORM_API void PlatformEchecAllocationApres(long n);
// Number of allocations made since the process started.
PLATFORM_API unsigned long PlatformNombreAllocations();
// Blocks allocated and not yet freed, and modules loaded and not yet unloaded: a sequence that
// gives back everything it took leaves both as it found them.
PLATFORM_API unsigned long PlatformBlocsVivants();
PLATFORM_API unsigned long PlatformModulesCharges();

// Receives the loader's events ("load", "attach", "detach", "unload", with the module's file
// name) and every OutputDebugStringW text (event "debug"). Null stops the trace.
using PFN_TRACE_PLATEFORME = void (*)(const char* pszEvenement, LPCWSTR pszTexte);
PLATFORM_API void PlatformTrace(PFN_TRACE_PLATEFORME pfnTrace);

// Called by every registry change once half of the new registry file is written, before it
// replaces the old one: a test stops or kills the process there. Null: no call.
using PFN_MILIEU_ECRITURE = void (*)();
PLATFORM_API void PlatformRegistreMilieuEcriture(PFN_MILIEU_ECRITURE pfn);
// Called by a cabinet's installation after each step that changes files: the journal written,
// each member staged, each rename of the move-in, the journal marked finished, each set-aside
// file removed. A test kills the process there. Null: no call.
using PFN_ETAPE_INSTALLATION = void (*)();
PLATFORM_API void PlatformInstallationEtape(PFN_ETAPE_INSTALLATION pfn);
// Called by a volume's mount between its check of the file's existence and the file's opening,
// where a peer may make the volume: a test lets another process mount it there. Null: no call.
PLATFORM_API void PlatformVolumeEtape(PFN_ETAPE_INSTALLATION pfn);
// A read transaction a volume keeps is ended by the store once no call of the volume was made for
// that many milliseconds (0: the store's own bound, 1 s); a writer held back by a reader tries
// again that long after.
PLATFORM_API void PlatformVolumeInactivite(DWORD nMillisecondes);
// Makes every national-language call with this locale fail as for an unknown one (0: none).
PLATFORM_API void PlatformRefuseLocale(LCID nLocale);

// The clock: fixed at a UTC time from now on (null: the machine's clock again).
PLATFORM_API void PlatformFixeHorloge(const SYSTEMTIME* pUTC);
// Every Sleep lasts at most that many milliseconds from now (INFINITE: as long as asked again),
// so that code pausing between questions runs its pauses quickly in tests.
PLATFORM_API void PlatformSommeilMax(DWORD nMax);
// GetTickCount jumps that many milliseconds ahead, as if that time had passed at once.
PLATFORM_API void PlatformAvanceTicks(DWORD nMillisecondes);
// The time zone (null: the default, UTC without daylight saving).
PLATFORM_API void PlatformFixeFuseau(const TIME_ZONE_INFORMATION* pZone);
// While on, GetTimeZoneInformation fails.
PLATFORM_API void PlatformFuseauIndisponible(BOOL bIndisponible);

// The SIM card: back to a card present with empty phonebooks (10 slots each, 100 for
// SIM_PBSTORAGE_SIM), nothing failing. Open sessions stay valid.
PLATFORM_API void PlatformSimReinitialise();
// What SimInitialize answers from now on (S_OK: a card, SIM_E_NOSIM: none, any other failure);
// bSessionMalgreEchec: a failing SimInitialize hands out a session all the same.
PLATFORM_API void PlatformSimInitialisation(HRESULT nReponse, BOOL bSessionMalgreEchec);
// A phonebook's number of slots (entries beyond it are dropped); FALSE for an unknown phonebook.
PLATFORM_API BOOL PlatformSimRepertoire(DWORD nRepertoire, DWORD nTotal);
// Stores an entry at a slot as given (null frees it); FALSE outside the phonebook.
PLATFORM_API BOOL PlatformSimPoseEntree(DWORD nRepertoire, DWORD nSlot,
                                        const SIMPHONEBOOKENTRY* pEntree);
// Every later call of the operation answers nReponse (S_OK: works again).
enum eOperationSIM : int
{
    SIM_OPERATION_ETAT,
    SIM_OPERATION_LECTURE,
    SIM_OPERATION_ECRITURE,
    SIM_OPERATION_SUPPRESSION,
    SIM_OPERATION_NOMBRE,
};
PLATFORM_API void PlatformSimPanne(int nOperation, HRESULT nReponse);
// Sessions handed out and not yet ended.
PLATFORM_API unsigned long PlatformSimSessions();

// The input panel: back to hidden, with the two default input methods, the first current, and
// no shell preference recorded.
PLATFORM_API void PlatformSipReinitialise();
// The installed input methods, in order (n = 0: none); the first becomes current.
PLATFORM_API void PlatformSipPoseMethodes(const IMENUMINFO* tabMethodes, DWORD n);
// SHSipPreference calls so far, with the last window and request.
PLATFORM_API unsigned long PlatformSipPreferences(HWND* phDerniere, int* pnDerniere);

// The power readings GetSystemPowerStatusEx answers (null: the defaults, mains on, main battery
// high at 100 % with unknown lives, no backup battery reading); nErreur not 0 makes it fail
// with that last error.
PLATFORM_API void PlatformFixeAlimentation(const SYSTEM_POWER_STATUS_EX* pEtat, DWORD nErreur);

// The messaging library. A PANNE_MAPI failure makes the method or function answer this result
// (MAPI_E_CALL_FAILED until set).
PLATFORM_API void PlatformMapiResultatPanne(HRESULT nResultat);
// Blocks of MAPIAllocateBuffer and MAPIAllocateMore not yet freed, and interfaces handed out and
// not yet released: a caller that gives back everything leaves both as it found them.
PLATFORM_API unsigned long PlatformMapiBlocsVivants();
PLATFORM_API unsigned long PlatformMapiObjetsVivants();
// Removes every store of the device; the next logon makes the default store "Messages" again, as
// a device always has one.
PLATFORM_API void PlatformMapiEfface();
// Makes a store with its standard folders (Inbox, Outbox, Sent Items, Deleted Items, Drafts,
// Contacts, Calendar, Tasks below the IPM subtree); the first store made is the default one.
// FALSE when a store of that name exists or the file cannot be written.
PLATFORM_API BOOL PlatformMapiCreeMagasin(LPCWSTR pszNom);
// A mail the next FlushQueues delivers to the default store's Inbox. Addresses of pszA are
// separated by ';'; pszPieceJointe names one attachment of nOctets bytes (null: none).
struct stCourrierEntrant
{
    LPCWSTR pszExpediteur;
    LPCWSTR pszAdresseExpediteur;
    LPCWSTR pszA;
    LPCWSTR pszSujet;
    LPCWSTR pszCorps;
    LPCWSTR pszPieceJointe;
    const BYTE* pOctets;
    DWORD nOctets;
};
PLATFORM_API BOOL PlatformMapiCourrierEntrant(const stCourrierEntrant* pCourrier);
// Called by every write of a store (SaveChanges, SubmitMessage, folder changes, FlushQueues) once
// its changes are made, before its transaction ends, and at three points of a store's creation
// (its file begun, before its commit, before its rename): a test kills the process there. Null:
// no call.
PLATFORM_API void PlatformMapiMilieuEcriture(PFN_MILIEU_ECRITURE pfn);
// Called at each sync of a store's write-ahead log: within a commit, once its frames are written
// and before it is answered (and when a log is begun or copied into its store). A test stops or
// kills the process there. Null: no call.
PLATFORM_API void PlatformMapiSynchroLog(PFN_MILIEU_ECRITURE pfn);

// System libraries the loader refuses from now on, as on a device without them (ERROR_MOD_NOT_FOUND
// from LoadLibraryW): bAbsente TRUE adds the name, FALSE takes it back.
PLATFORM_API void PlatformBibliothequeAbsente(LPCWSTR pszNom, BOOL bAbsente);
}
