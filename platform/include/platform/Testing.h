// Controls of the stand-in for tests: injected failures and a trace of the loader.
#pragma once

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
    X(COM, "com", ERROR_GEN_FAILURE)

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
// Makes every national-language call with this locale fail as for an unknown one (0: none).
PLATFORM_API void PlatformRefuseLocale(LCID nLocale);

// The clock: fixed at a UTC time from now on (null: the machine's clock again).
PLATFORM_API void PlatformFixeHorloge(const SYSTEMTIME* pUTC);
// The time zone (null: the default, UTC without daylight saving).
PLATFORM_API void PlatformFixeFuseau(const TIME_ZONE_INFORMATION* pZone);
// While on, GetTimeZoneInformation fails.
PLATFORM_API void PlatformFuseauIndisponible(BOOL bIndisponible);
}
