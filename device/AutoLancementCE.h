// Programs the device starts by itself: a shortcut in the Startup folder, or a registration for
// the end of a synchronisation or the wake-up. No errors: failures show nowhere.
#pragma once

#include <cstdint>

// Kinds of start, as the language's constants give them.
enum eAutoLancement : int32_t
{
    AL_DEMARRAGE = 1,
    AL_CONNEXION_POCKET = 2,
    AL_DECONNEXION_POCKET = 4,
    AL_FIN_SYNCHRO = 8,
    AL_SORTIE_VEILLE = 16,
};

void AutoLanceAjoute(int32_t nGenre, const char16_t* pszProgramme);
// Kinds 8 and 16 remove every event registration of the program, not only that kind's.
void AutoLanceSupprime(int32_t nGenre, const char16_t* pszProgramme);
