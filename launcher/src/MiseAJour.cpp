// The update offer, from the values the desktop update tool writes under the application's key
// (docs/launcher.md, "Update offer").
#include "launcher/MiseAJour.h"

#include "launcher/CApplicationExe.h"
#include "launcher/EnvironnementExe.h"
#include "launcher/LocalisationRuntime.h"

#include <runtime/dates/DateHeure.h>
#include <runtime/text/TexteNombre.h>

#include <platform/Kernel.h>
#include <platform/MessageBox.h>
#include <platform/Printf.h>
#include <platform/Process.h>
#include <platform/Text.h>

#include <cstdint>

namespace
{
constexpr char16_t CLE_APPLI[] = u"SOFTWARE\\KESTRAL\\Orvane Mobile\\14.0\\APPLI\\";
constexpr char16_t RAPPEL_DEFAUT[] = u"Vous n'avez pas mis à jour \"%s\" depuis %d jours.";
constexpr char16_t QUESTION_DEFAUT[] =
    u"Voulez-vous rechercher des mises à jour pour les applications Orvane Mobile installées ?";

// Buffer sizes of the values, in bytes.
constexpr DWORD OCTETS_REDEMARRAGE = 22;
constexpr DWORD OCTETS_HTTP = 22;
// Eighteen bytes are nine UTF-16 units: the eight YYYYMMDD digits that bDateValide requires, and
// one more.
constexpr DWORD OCTETS_DERNIERE = 18;
constexpr DWORD OCTETS_FREQUENCE = 10;
constexpr DWORD OCTETS_TEXTE = 4096;

// The project file name of the settings without folder and extension: the key's last name.
CXChaineW sNomProjet(const CApplicationExe& Application)
{
    // The project text is read from the executable's info and converted from code page 1252. Its
    // name, without folder or extension, ends the registry key path in bVerifieMiseAJour and
    // follows /UPDATE= on the tool's command line.
    const CXChaineW sProjet =
        sDepuisPage(Application.InfoExe().sTexte(INFOEXE_PROJET, TAILLE_TEXTE_INFOEXE), 1252);
    return sNomSansExtension(sProjet);
}

bool bJourExiste(int32_t nJour, int32_t nMois, int32_t nAnnee)
{
    if (nAnnee < 1 || nAnnee > 9999 || nMois < 1 || nMois > 12 || nJour < 1 ||
        nJour > nJoursDansMois(nMois, nAnnee))
        return false;
    // The calendar jumps from 4 to 15 November 1582.
    return !(nAnnee == 1582 && nMois == 11 && nJour >= 5 && nJour <= 14);
}
} // namespace

// Parses to 64 bits, then clamps to the int32 range: a text worth five billion gives INT32_MAX
// rather than a wrapped value.
int32_t nLitLong(const char16_t* psz)
{
    const int64_t n = nTexteVersEntier8(psz);
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
}

// The text must be exactly LONGUEUR_DATE digits in YYYYMMDD order. wcsnlen stops at LONGUEUR_DATE
// + 1, so a longer text is rejected without being read to its end. The outputs are written only
// when the day exists.
bool bDateValide(const char16_t* pszDate, int32_t& nJour, int32_t& nMois, int32_t& nAnnee)
{
    if (pszDate == nullptr || wcsnlen(pszDate, LONGUEUR_DATE + 1) != LONGUEUR_DATE)
        return false;
    int32_t anChiffres[LONGUEUR_DATE];
    for (int32_t i = 0; i < LONGUEUR_DATE; ++i)
    {
        if (pszDate[i] < u'0' || pszDate[i] > u'9')
            return false;
        anChiffres[i] = pszDate[i] - u'0';
    }
    const int32_t nA =
        anChiffres[0] * 1000 + anChiffres[1] * 100 + anChiffres[2] * 10 + anChiffres[3];
    const int32_t nM = anChiffres[4] * 10 + anChiffres[5];
    const int32_t nJ = anChiffres[6] * 10 + anChiffres[7];
    if (!bJourExiste(nJ, nM, nA))
        return false;
    nJour = nJ;
    nMois = nM;
    nAnnee = nA;
    return true;
}

// Computes a running day count. Only differences between two results are used, so the constant
// offset cancels. Whole years before nAnnee contribute 365 days each, plus leap days by the
// 4/100/400 rule. Example: the last day of a non-leap year gives 31 + 334 for the earlier months,
// and the next year's first day gives a number exactly one higher.
bool bNumeroJourDate(int32_t nJour, int32_t nMois, int32_t nAnnee, int32_t& nNumero)
{
    if (!bJourExiste(nJour, nMois, nAnnee))
        return false;
    const int32_t nAvant = nAnnee - 1;
    int32_t n = nJour + 365 * nAnnee + nAvant / 4 - nAvant / 100 + nAvant / 400 - 657436;
    // The months before, February's leap day included.
    for (int32_t m = 1; m < nMois; ++m)
        n += nJoursDansMois(m, nAnnee);
    nNumero = n;
    return true;
}

// The result is the signed difference date2 minus date1, so a later date2 gives a positive gap.
// nEcart is left untouched when either date fails.
bool bEcartJours(const char16_t* pszDate1, const char16_t* pszDate2, int32_t& nEcart)
{
    int32_t nJour1, nMois1, nAnnee1, nJour2, nMois2, nAnnee2, nNumero1, nNumero2;
    if (!bDateValide(pszDate1, nJour1, nMois1, nAnnee1) ||
        !bDateValide(pszDate2, nJour2, nMois2, nAnnee2) ||
        !bNumeroJourDate(nJour1, nMois1, nAnnee1, nNumero1) ||
        !bNumeroJourDate(nJour2, nMois2, nAnnee2, nNumero2))
        return false;
    nEcart = nNumero2 - nNumero1;
    return true;
}

// Returns 0 both for a same-day update and for a missing, malformed or future last date. The
// caller therefore tests the emptiness of the last date separately.
uint32_t nJoursDepuisMiseAJour(const SYSTEMTIME& Aujourdhui, const char16_t* pszDerniere)
{
    if (pszDerniere == nullptr || wcsnlen(pszDerniere, LONGUEUR_DATE + 1) != LONGUEUR_DATE)
        return 0;
    // Sixteen units are ample for the eight digits and a terminator, since SYSTEMTIME years have
    // four digits here.
    char16_t acAujourdhui[16] = {};
    swprintf(acAujourdhui, 16, u"%04d%02d%02d", Aujourdhui.wYear, Aujourdhui.wMonth,
             Aujourdhui.wDay);
    int32_t nEcart = 0;
    if (!bEcartJours(pszDerniere, acAujourdhui, nEcart) || nEcart < 0)
        return 0;
    return static_cast<uint32_t>(nEcart);
}

// The format is later used with the title text, then the day count. It is accepted only with one
// %s followed later by one %d, with %% allowed anywhere. "%d %s" fails, "%5d" fails, and a
// trailing lone '%' fails on the terminator before the loop could step past it.
bool bFormatRappelValide(const char16_t* pszFormat)
{
    if (pszFormat == nullptr)
        return false;
    // 0: before the text directive, 1: before the number, 2: both seen.
    int nVus = 0;
    for (const char16_t* p = pszFormat; *p != 0; ++p)
    {
        if (*p != u'%')
            continue;
        ++p;
        if (*p == u'%')
            continue;
        if (*p == u's' && nVus == 0)
            nVus = 1;
        else if (*p == u'd' && nVus == 1)
            nVus = 2;
        else
            return false; // any other directive, a second one, or a '%' ending the text
    }
    return nVus == 2;
}

// With a frequency of 0 only the question is shown, without the reminder sentence. Registry texts
// replace the defaults when readable, and the reminder format also when it passes
// bFormatRappelValide. Returns true only when the user answers Yes and the tool process starts.
bool bProposeMiseAJour(const CApplicationExe& Application, HKEY hCle, uint32_t nJours,
                       int32_t nFrequence)
{
    const CXChaineW sTitre = sNomSansExtension(Application.CheminExe());
    CXChaineW sTexte;
    if (nFrequence != 0)
    {
        CXChaineW sFormat;
        if (!bLitTexteCle(hCle, u"UPDATE_MSG", OCTETS_TEXTE, sFormat) ||
            !bFormatRappelValide(sFormat))
            sFormat = RAPPEL_DEFAUT;
        sTexte.Formate(sFormat, sTitre.pszGet(), static_cast<int>(nJours));
    }
    CXChaineW sQuestion;
    if (!bLitTexteCle(hCle, u"UPDATE_CONF", OCTETS_TEXTE, sQuestion))
        sQuestion = QUESTION_DEFAUT;
    sTexte.Ajoute(sQuestion);
    if (MessageBoxW(nullptr, sTexte, sTitre, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;

    CXChaineW sOutil;
    // The tool's path is the runtime directory of the standard library, followed by the tool's
    // name.
    bRepertoireRuntime(sOutil, NOM_VM_STANDARD);
    sOutil.Ajoute(OUTIL_MISE_A_JOUR);
    // " /UPDATE="<project>" /CMD="<executable>" <the launcher's own command line>"
    CXChaineW sLigne(u" /UPDATE=\"");
    sLigne.Ajoute(sNomProjet(Application));
    sLigne.Ajoute(u"\" /CMD=\"");
    sLigne.Ajoute(Application.CheminExe());
    sLigne.Ajoute(u"\" ");
    sLigne.Ajoute(GetCommandLineW());
    PROCESS_INFORMATION Infos = {};
    if (!CreateProcessW(sOutil, sLigne, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                        &Infos))
        return false;
    // Both handles are closed at once: the launcher does not wait for the tool.
    CloseHandle(Infos.hThread);
    CloseHandle(Infos.hProcess);
    return true;
}

// Returns true only when the update tool was started. A set restart flag is consumed and
// suppresses the offer for this start. Otherwise the offer is considered only when UPDATE_HTTP is
// exactly "1".
bool bVerifieMiseAJour(const CApplicationExe& Application)
{
    CXChaineW sCle(CLE_APPLI);
    sCle.Ajoute(sNomProjet(Application));
    HKEY hCle = nullptr;
    // KEY_SET_VALUE is needed for RegDeleteValueW below. A key that cannot be opened means no
    // offer.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sCle, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &hCle) !=
        ERROR_SUCCESS)
        return false;
    bool bLance = false;
    CXChaineW sValeur;
    if (bLitTexteCle(hCle, u"UPDATE_RESTART", OCTETS_REDEMARRAGE, sValeur) &&
        nLitLong(sValeur) != 0)
    {
        // The update tool restarted the application: no offer this once.
        RegDeleteValueW(hCle, u"UPDATE_RESTART");
    }
    else if (bLitTexteCle(hCle, u"UPDATE_HTTP", OCTETS_HTTP, sValeur) && wcscmp(sValeur, u"1") == 0)
    {
        CXChaineW sDerniere;
        // The result is ignored: an unreadable value leaves sDerniere empty, which then brings the
        // offer.
        bLitTexteCle(hCle, u"UPDATE_LAST", OCTETS_DERNIERE, sDerniere);
        SYSTEMTIME Aujourdhui = {};
        GetLocalTime(&Aujourdhui);
        const int32_t nFrequence =
            bLitTexteCle(hCle, u"UPDATE_FREQ", OCTETS_FREQUENCE, sValeur) ? nLitLong(sValeur) : 0;
        const uint32_t nJours = nJoursDepuisMiseAJour(Aujourdhui, sDerniere);
        // A negative frequency compares as a huge one: only an unknown last date brings the offer.
        if (nFrequence == 0 || nJours > static_cast<uint32_t>(nFrequence) || sDerniere.bEstVide())
            bLance = bProposeMiseAJour(Application, hCle, nJours, nFrequence);
    }
    // Reached on every path after the key opened, so the key is always closed.
    RegCloseKey(hCle);
    return bLance;
}
