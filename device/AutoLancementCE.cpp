// Auto-start: shortcuts in the Startup folder and registrations of programs on device events.
#include "AutoLancementCE.h"

#include <runtime/files/Chemins.h>
#include <runtime/strings/CXChaineW.h>
#include <runtime/text/TexteSimple.h>

#include <platform/File.h>
#include <platform/Notify.h>
#include <platform/Shell.h>
#include <platform/Text.h>

namespace
{
// The program's path: between its double quotes when the text starts with one and closes it
// (arguments may follow), else the whole text. bEntier tells the latter.
void CheminProgramme(const char16_t* pszProgramme, CXChaineW& sChemin, bool& bEntier)
{
    const char16_t* pszFin = pszProgramme[0] == u'"' ? wcschr(pszProgramme + 1, u'"') : nullptr;
    bEntier = pszFin == nullptr;
    if (bEntier)
        sChemin = pszProgramme;
    else
        sChemin.AffecteN(pszProgramme + 1, static_cast<size_t>(pszFin - pszProgramme - 1));
}

// The shortcut file of the program in the Startup folder (made when asked), and whether the
// path was the whole text; false when the folder cannot be had.
bool bFichierRaccourci(const char16_t* pszProgramme, bool bCreeDossier,
                       char16_t (&szFichier)[MAX_PATH], bool& bEntier)
{
    CXChaineW sChemin;
    CheminProgramme(pszProgramme, sChemin, bEntier);
    char16_t szDossier[MAX_PATH] = {};
    if (!SHGetSpecialFolderPath(nullptr, szDossier, CSIDL_STARTUP, bCreeDossier ? TRUE : FALSE))
        return false;
    CXChaineW sNom;
    DecoupeCheminDossier(sChemin.pszGet(), nullptr, &sNom, nullptr);
    char16_t szNom[MAX_PATH + 1] = {};
    nCopieChaineBornee(szNom, MAX_PATH + 1, sNom.pszGet());
    nCopieChaineBornee(szFichier, MAX_PATH, szDossier);
    nConcateneChaineBornee(szFichier, MAX_PATH, u"\\");
    nConcateneChaineBornee(szFichier, MAX_PATH, szNom);
    nConcateneChaineBornee(szFichier, MAX_PATH, u".lnk");
    return true;
}
} // namespace

void AutoLanceAjoute(int32_t nGenre, const char16_t* pszProgramme)
{
    switch (nGenre)
    {
    case AL_DEMARRAGE:
    {
        char16_t szFichier[MAX_PATH] = {};
        bool bEntier = false;
        if (!bFichierRaccourci(pszProgramme, true, szFichier, bEntier))
            break;
        // A path with a blank, given without quotes, is quoted so that it stays one path.
        char16_t szCible[MAX_PATH] = {};
        if (bEntier && wcschr(pszProgramme, u' ') != nullptr)
        {
            nCopieChaineBornee(szCible, MAX_PATH, u"\"");
            nConcateneChaineBornee(szCible, MAX_PATH, pszProgramme);
            nConcateneChaineBornee(szCible, MAX_PATH, u"\"");
        }
        else
        {
            nCopieChaineBornee(szCible, MAX_PATH, pszProgramme);
        }
        SHCreateShortcut(szFichier, szCible);
        break;
    }
    case AL_FIN_SYNCHRO:
        CeRunAppAtEvent(pszProgramme, NOTIFICATION_EVENT_SYNC_END);
        break;
    case AL_SORTIE_VEILLE:
        CeRunAppAtEvent(pszProgramme, NOTIFICATION_EVENT_WAKEUP);
        break;
    default:
        // Connection and disconnection kinds have no registration on the device.
        break;
    }
}

void AutoLanceSupprime(int32_t nGenre, const char16_t* pszProgramme)
{
    switch (nGenre)
    {
    case AL_DEMARRAGE:
    {
        // The name as AutoLanceAjoute made it, so that the same text finds the same shortcut.
        char16_t szFichier[MAX_PATH] = {};
        bool bEntier = false;
        if (bFichierRaccourci(pszProgramme, false, szFichier, bEntier))
            DeleteFileW(szFichier);
        break;
    }
    case AL_FIN_SYNCHRO:
    case AL_SORTIE_VEILLE:
        // The event call only knows how to remove every registration of the program at once.
        CeRunAppAtEvent(pszProgramme, NOTIFICATION_EVENT_NONE);
        break;
    default:
        break;
    }
}
