// Message boxes answered by script, logged under the device root and told on the standard error.
// The log holds one line per box, UTF-8: type (hexadecimal), caption, text and answer separated by
// tabs, with "\\", "\t", "\r" and "\n" escaped; each line is appended by one write, so processes
// never mix lines.
#include "platform/MessageBox.h"
#include "Etat.h"
#include "Interne.h"
#include "platform/DeviceRoot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>

namespace
{
struct stReponses
{
    std::mutex verrou;
    std::deque<int> reponses;
    bool bInitialisees = false;
};

stReponses& Reponses()
{
    static auto* pReponses = new stReponses;
    return *pReponses;
}

// The buttons of a type, in their order on the box.
int nBouton(UINT nType, unsigned nRang)
{
    static const int gaBoutons[][3] = {
        {IDOK},        {IDOK, IDCANCEL},   {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO}, {IDRETRY, IDCANCEL}};
    const UINT nBoutons = nType & 0x0F;
    if (nBoutons >= std::size(gaBoutons))
    {
        return 0;
    }
    const int nBoutonChoisi = nRang < 3 ? gaBoutons[nBoutons][nRang] : 0;
    return nBoutonChoisi != 0 ? nBoutonChoisi : gaBoutons[nBoutons][0];
}

std::string Echappe(LPCWSTR psz)
{
    std::string sSortie;
    for (const char c : PlatformVersUtf8(psz != nullptr ? psz : u""))
    {
        switch (c)
        {
        case '\\':
            sSortie += "\\\\";
            break;
        case '\t':
            sSortie += "\\t";
            break;
        case '\r':
            sSortie += "\\r";
            break;
        case '\n':
            sSortie += "\\n";
            break;
        default:
            sSortie += c;
        }
    }
    return sSortie;
}

std::u16string Restitue(const std::string& s)
{
    std::string sTexte;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != '\\' || i + 1 == s.size())
        {
            sTexte += s[i];
            continue;
        }
        const char c = s[++i];
        sTexte += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return PlatformDepuisUtf8(sTexte);
}

// A text for the terminal: texts come from resources and downloads, so control characters (which
// a terminal would obey) become '?'; a line break starts an indented line, CR is dropped.
std::string TexteAffichable(LPCWSTR psz)
{
    std::u16string sTexte;
    for (; psz != nullptr && *psz != 0; ++psz)
    {
        const char16_t c = *psz;
        if (c == u'\n')
        {
            sTexte += u"\n  ";
        }
        else if (c != u'\r')
        {
            const bool bControle = (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F);
            sTexte += bControle ? u'?' : c;
        }
    }
    return PlatformVersUtf8(sTexte);
}

// What the standard error shows of a box: its caption, its text a line per line, and the button
// that answered when there was a choice.
std::string TexteTerminal(LPCWSTR pszTexte, LPCWSTR pszTitre, UINT nType, int nReponse)
{
    static const char* const gaNoms[] = {"",      "OK",     "Cancel", "Abort",
                                         "Retry", "Ignore", "Yes",    "No"};
    std::string sTexte =
        "message box (" + TexteAffichable(pszTitre) + "):\n  " + TexteAffichable(pszTexte) + '\n';
    if ((nType & 0x0F) != MB_OK)
    {
        const bool bNom = nReponse > 0 && static_cast<size_t>(nReponse) < std::size(gaNoms);
        sTexte +=
            "  answered: " + (bNom ? std::string(gaNoms[nReponse]) : std::to_string(nReponse)) +
            "\n";
    }
    return sTexte;
}

std::string CheminJournal()
{
    const std::string sDossier = PlatformDossierEtat("messagebox");
    return sDossier.empty() ? std::string() : sDossier + "/log";
}
} // namespace

int MessageBoxW(HWND, LPCWSTR pszTexte, LPCWSTR pszTitre, UINT nType)
{
    const int nDefaut = nBouton(nType, (nType >> 8) & 0x0F);
    if (nDefaut == 0)
    {
        return Echec(ERROR_INVALID_PARAMETER, 0);
    }
    try
    {
        int nReponse = nDefaut;
        {
            stReponses& reponses = Reponses();
            std::lock_guard verrou(reponses.verrou);
            if (!reponses.bInitialisees)
            {
                reponses.bInitialisees = true;
                const char* pszScript = std::getenv("QZ_MESSAGEBOX_ANSWERS");
                for (const char* p = pszScript; p != nullptr && *p != 0;)
                {
                    char* pFin = nullptr;
                    const long n = std::strtol(p, &pFin, 10);
                    if (pFin == p)
                    {
                        break;
                    }
                    reponses.reponses.push_back(static_cast<int>(n));
                    p = *pFin == ',' ? pFin + 1 : pFin;
                }
            }
            if (!reponses.reponses.empty())
            {
                nReponse = reponses.reponses.front();
                reponses.reponses.pop_front();
            }
        }
        char acType[16];
        std::snprintf(acType, sizeof(acType), "%X", nType);
        const std::string sLigne = std::string(acType) + "\t" + Echappe(pszTitre) + "\t" +
                                   Echappe(pszTexte) + "\t" + std::to_string(nReponse) + "\n";
        const std::string sJournal = CheminJournal();
        const int nFichier =
            sJournal.empty()
                ? -1
                : open(sJournal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (nFichier >= 0)
        {
            [[maybe_unused]] const ssize_t n = write(nFichier, sLigne.data(), sLigne.size());
            close(nFichier);
        }
        // No display shows the box: a program run from a terminal still says what went wrong.
        const std::string sTerminal = TexteTerminal(pszTexte, pszTitre, nType, nReponse);
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, sTerminal.data(), sTerminal.size());
        return nReponse;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, 0);
    }
}

void PlatformReponsesMessageBox(const int* pnReponses, DWORD nNombre)
{
    stReponses& reponses = Reponses();
    std::lock_guard verrou(reponses.verrou);
    reponses.bInitialisees = true;
    reponses.reponses.assign(pnReponses, pnReponses + (pnReponses != nullptr ? nNombre : 0));
}

std::vector<stMessageBoxAffichee> PlatformMessageBoxesAffichees()
{
    std::vector<stMessageBoxAffichee> boites;
    std::vector<uint8_t> octets;
    bool bAbsent = false;
    PlatformLitFichier(CheminJournal(), octets, bAbsent);
    const std::string sJournal(octets.begin(), octets.end());
    for (size_t nDebut = 0; nDebut < sJournal.size();)
    {
        size_t nFin = sJournal.find('\n', nDebut);
        nFin = nFin == std::string::npos ? sJournal.size() : nFin;
        std::vector<std::string> champs(1);
        for (size_t i = nDebut; i < nFin; ++i)
        {
            if (sJournal[i] == '\t')
            {
                champs.emplace_back();
            }
            else
            {
                champs.back() += sJournal[i];
            }
        }
        if (champs.size() == 4)
        {
            boites.push_back({static_cast<UINT>(std::strtoul(champs[0].c_str(), nullptr, 16)),
                              Restitue(champs[1]), Restitue(champs[2]),
                              static_cast<int>(std::strtol(champs[3].c_str(), nullptr, 10))});
        }
        nDebut = nFin + 1;
    }
    return boites;
}
