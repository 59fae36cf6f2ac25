// Injected failures: one countdown per kind, armed and switched off by tests, asked by the calls
// that can fail.
#include "Interne.h"
#include "platform/Error.h"
#include "platform/Testing.h"

#include <atomic>
#include <mutex>

namespace
{
// One row per failure kind, built from PLATFORM_GENRES_PANNE: its printable name and the error set
// as the last error when it fires. The static_assert keeps the row count equal to PANNE_NOMBRE.
struct stGenrePanne
{
    const char* pszNom;
    DWORD nErreur;
};

#define PLATFORM_LIGNE_PANNE(nom, texte, erreur) {texte, erreur},
constexpr stGenrePanne gtabGenres[] = {PLATFORM_GENRES_PANNE(PLATFORM_LIGNE_PANNE)};
#undef PLATFORM_LIGNE_PANNE
static_assert(sizeof(gtabGenres) / sizeof(gtabGenres[0]) == PANNE_NOMBRE);

struct stPanne
{
    // Calls still to succeed before the failing one; -1 when the kind is off.
    long nAvant = -1;
    // PANNE_UNE_FOIS switches the kind off after its failure; PANNE_PERSISTANTE keeps failing each
    // later call.
    int nMode = PANNE_UNE_FOIS;
    // Failures delivered since the kind was last armed.
    unsigned long nInjectees = 0;
};

std::mutex& Verrou()
{
    // Allocated and never freed, so the lock stays usable by calls made during static destruction.
    static auto* pVerrou = new std::mutex;
    return *pVerrou;
}

stPanne gtabPannes[PANNE_NOMBRE];

bool bGenreValide(int nGenre)
{
    return nGenre >= 0 && nGenre < PANNE_NOMBRE;
}
} // namespace

// Number of kinds currently armed. It rises when an off kind is armed and falls when one is
// disarmed or a one-shot kind fires.
std::atomic<int> gnPannesArmees{0};

bool PlatformPanneArmee(ePanne nGenre)
{
    std::lock_guard verrou(Verrou());
    stPanne& panne = gtabPannes[nGenre];
    // Armed at step 3, nAvant starts at 2: calls one and two count it down and succeed, and call
    // three fails. In persistent mode nAvant stays 0, so every later call fails too.
    if (panne.nAvant < 0)
    {
        return false;
    }
    if (panne.nAvant > 0)
    {
        --panne.nAvant;
        return false;
    }
    // This call is the armed step, or a later one in persistent mode.
    ++panne.nInjectees;
    if (panne.nMode == PANNE_UNE_FOIS)
    {
        panne.nAvant = -1;
        gnPannesArmees.fetch_sub(1);
    }
    SetLastError(gtabGenres[nGenre].nErreur);
    return true;
}

void PlatformArmePanne(int nGenre, long nEtape, int nMode)
{
    if (!bGenreValide(nGenre) || nEtape < 1)
    {
        return;
    }
    std::lock_guard verrou(Verrou());
    stPanne& panne = gtabPannes[nGenre];
    if (panne.nAvant < 0)
    {
        gnPannesArmees.fetch_add(1);
    }
    // Re-arming an armed kind leaves the count unchanged but restarts its countdown and its tally.
    // Any mode other than persistent is taken as one-shot.
    panne = {nEtape - 1, nMode == PANNE_PERSISTANTE ? PANNE_PERSISTANTE : PANNE_UNE_FOIS, 0};
}

unsigned long PlatformDesarmePanne(int nGenre)
{
    if (!bGenreValide(nGenre))
    {
        return 0;
    }
    std::lock_guard verrou(Verrou());
    stPanne& panne = gtabPannes[nGenre];
    if (panne.nAvant >= 0)
    {
        gnPannesArmees.fetch_sub(1);
    }
    // The tally is read before the reset so the caller learns how many failures the kind
    // delivered.
    const unsigned long nInjectees = panne.nInjectees;
    panne = stPanne{};
    return nInjectees;
}

unsigned long PlatformPannesInjectees(int nGenre)
{
    if (!bGenreValide(nGenre))
    {
        return 0;
    }
    std::lock_guard verrou(Verrou());
    return gtabPannes[nGenre].nInjectees;
}

const char* PlatformNomPanne(int nGenre)
{
    return bGenreValide(nGenre) ? gtabGenres[nGenre].pszNom : nullptr;
}

void PlatformEchecAllocationApres(long n)
{
    if (n < 0)
    {
        PlatformDesarmePanne(PANNE_MEMOIRE);
    }
    else
    {
        // Allows n successful allocations, then every later one fails. With n = 0 step 1 is armed,
        // so the very next allocation fails; a negative n switches memory failures off.
        PlatformArmePanne(PANNE_MEMOIRE, n + 1, PANNE_PERSISTANTE);
    }
}
