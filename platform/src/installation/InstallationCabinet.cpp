// The shell's installation of a cabinet, which no stop can leave half done. Before any file is
// touched the installation is written to a journal in its folder; every member is then written
// beside its place and moved in, what was there set aside. The next installation into the
// folder, or RepriseInstallationCabinet, finishes one that was stopped once every member was in,
// and undoes any other. One process at a time installs into a folder: it holds a lock on it.
#include "CabinetInterne.h"
#include "DonneesFil.h"
#include "Interne.h"
#include "files/FichierInterne.h"
#include "platform/Cabinet.h"
#include "platform/DeviceRoot.h"
#include "platform/File.h"
#include "platform/Shell.h"
#include "platform/Time.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <stdio.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace
{
constexpr char16_t NOM_JOURNAL[] = u"installation.~jnl";
// The journal is written under this name, then renamed onto its own: replacing a journal never
// leaves it cut short.
constexpr char NOM_JOURNAL_NOUVEAU[] = "installation.~jnl.~new";
// The file whose lock one installation into the folder holds at a time.
constexpr char NOM_VERROU[] = "installation.~lck";
// How long a recovery or an installation waits for another one to end (ticks).
constexpr DWORD ATTENTE_VERROU_MS = 30000;
constexpr char ENTETE_JOURNAL[] = "QZINSTALL 1 ";
constexpr size_t POSITION_ETAT = sizeof(ENTETE_JOURNAL) - 1;
// Until every member is in its place a stopped installation is undone; from then on, finished.
constexpr char ETAT_EN_COURS = 'A';
constexpr char ETAT_POSE = 'P';
// A journal never grows this large (a thousand members of the longest names, folders included:
// far beyond what a runtime cabinet holds): a longer file is no journal of ours, and is not read.
constexpr uint64_t TAILLE_MAX_JOURNAL = 1u << 20;
// A journal carries at most this many journals of unresolved installations, one inside the other
// (each an installation begun over one that could not be undone): a longer chain is no journal
// of ours, and an installation that would make one is refused, so a recovery puts back a bounded
// number of journals.
constexpr int JOURNAUX_PORTES_MAX = 15;

std::atomic<PFN_ETAPE_INSTALLATION> gpfnEtape{nullptr};

// While an installation's check runs, the thread's data hold each place it writes (folded native
// path) and its staged file, which is what the place's version resource is read from.
using EnAttente = std::map<std::u16string, std::string>;

void Etape()
{
    if (const PFN_ETAPE_INSTALLATION pfn = gpfnEtape.load())
        pfn();
}

struct stPlace
{
    std::string sNom;     // as the cabinet holds it, from the installation's folder
    bool bAncien = false; // a file was in the place before the installation
    std::u16string sPlace;
    std::u16string sAttente; // <place>.~cab: the new file until it is moved in
    std::u16string sAncien;  // <place>.~old: the old file once set aside
    // A <place>.~old an unresolved installation set aside stands there: its last copy of the old
    // file, which this installation neither removes nor replaces.
    bool bAncienGarde = false;
};

struct stJournal
{
    char nEtat = ETAT_EN_COURS;
    std::vector<std::string> dossiers; // the folders it makes, parents first
    std::vector<stPlace> places;       // in cabinet order
    // The journal of an installation that could not be put right when this one began, whole
    // (itself possibly carrying another): undoing this one puts it back, so a runtime it left
    // torn stays known as such whatever stops this one.
    std::string sPrecedent;
};

std::u16string sJournal(const std::u16string& sDossier)
{
    return sDossier + NOM_JOURNAL;
}

void NommePlace(const std::u16string& sDossier, stPlace& place)
{
    place.sPlace = sDossier + PlatformDepuisUtf8(place.sNom);
    place.sAttente = place.sPlace + u".~cab";
    place.sAncien = place.sPlace + u".~old";
}

std::string TexteJournal(const stJournal& journal)
{
    std::string s = ENTETE_JOURNAL;
    s += journal.nEtat;
    s += '\n';
    for (const std::string& sDossier : journal.dossiers)
        s += "D " + sDossier + "\n";
    for (const stPlace& place : journal.places)
        s += std::string("F ") + (place.bAncien ? '1' : '0') + ' ' + place.sNom + '\n';
    s += "FIN " + std::to_string(journal.dossiers.size() + journal.places.size()) + "\n";
    return s + journal.sPrecedent;
}

// What is found under the journal's name.
enum eJournal
{
    JOURNAL_ABSENT,
    JOURNAL_LU,
    // Not a journal of ours: a file cut short or of any other text, one over the bound, or no
    // regular file (a link, a pipe, a device, which are never opened for reading).
    JOURNAL_ETRANGER,
};

// The journal's lines, from its text.
bool bAnalyseJournal(const std::string& sTexte, const std::u16string& sDossier, stJournal& journal)
{
    size_t nDebut = 0;
    std::string sLigne;
    const auto bLigne = [&] {
        const size_t nFin = sTexte.find('\n', nDebut);
        if (nFin == std::string::npos)
            return false;
        sLigne.assign(sTexte, nDebut, nFin - nDebut);
        nDebut = nFin + 1;
        return true;
    };
    if (!bLigne() || sLigne.size() != POSITION_ETAT + 1 ||
        sLigne.compare(0, POSITION_ETAT, ENTETE_JOURNAL) != 0 ||
        (sLigne[POSITION_ETAT] != ETAT_EN_COURS && sLigne[POSITION_ETAT] != ETAT_POSE))
        return false;
    journal.nEtat = sLigne[POSITION_ETAT];
    while (bLigne())
    {
        const size_t nEntrees = journal.dossiers.size() + journal.places.size();
        if (sLigne == "FIN " + std::to_string(nEntrees))
        {
            // What follows is a journal this installation carries, read when it is put back.
            if (nDebut == sTexte.size())
                return true;
            if (sTexte.compare(nDebut, POSITION_ETAT, ENTETE_JOURNAL) != 0)
                return false;
            journal.sPrecedent = sTexte.substr(nDebut);
            return true;
        }
        if (sLigne.size() > 2 && sLigne.compare(0, 2, "D ") == 0 &&
            PlatformNomMembreSur(sLigne.substr(2)))
        {
            journal.dossiers.push_back(sLigne.substr(2));
            continue;
        }
        if (sLigne.size() < 5 || sLigne.compare(0, 2, "F ") != 0 ||
            (sLigne[2] != '0' && sLigne[2] != '1') || sLigne[3] != ' ' ||
            !PlatformNomMembreSur(sLigne.substr(4)))
            return false;
        stPlace place;
        place.sNom = sLigne.substr(4);
        place.bAncien = sLigne[2] == '1';
        NommePlace(sDossier, place);
        journal.places.push_back(std::move(place));
    }
    return false;
}

// How many journals the text carries, one inside the other, each read whole; -1 past the bound
// or when one does not read.
int nJournauxPortes(const std::u16string& sDossier, std::string sTexte)
{
    int nJournaux = 0;
    for (; !sTexte.empty(); ++nJournaux)
    {
        stJournal journal;
        if (nJournaux == JOURNAUX_PORTES_MAX || !bAnalyseJournal(sTexte, sDossier, journal))
            return -1;
        sTexte = std::move(journal.sPrecedent);
    }
    return nJournaux;
}

// The folder's journal, read only when it is a regular file within the bound: opening a pipe
// does not wait, and a link is not followed.
eJournal nLitJournal(const std::u16string& sDossier, stJournal& journal,
                     std::string* psTexte = nullptr)
{
    const std::string sNatif = PlatformCheminNatif(sJournal(sDossier).c_str());
    struct stat etat;
    if (sNatif.empty() || lstat(sNatif.c_str(), &etat) != 0)
        return JOURNAL_ABSENT;
    if (!S_ISREG(etat.st_mode) || static_cast<uint64_t>(etat.st_size) > TAILLE_MAX_JOURNAL)
        return JOURNAL_ETRANGER;
    const int n = open(sNatif.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (n < 0)
        return JOURNAL_ETRANGER;
    std::string sTexte;
    bool bLu = fstat(n, &etat) == 0 && S_ISREG(etat.st_mode) &&
               static_cast<uint64_t>(etat.st_size) <= TAILLE_MAX_JOURNAL;
    if (bLu)
    {
        // One byte past its size tells a file that grew meanwhile; a recovery may read a journal
        // once per journal it carries, so no more is taken than the file holds.
        sTexte.resize(static_cast<size_t>(etat.st_size) + 1);
        size_t nLus = 0;
        ssize_t nLu = 0;
        while (nLus < sTexte.size() &&
               (nLu = read(n, sTexte.data() + nLus, sTexte.size() - nLus)) > 0)
            nLus += static_cast<size_t>(nLu);
        bLu = nLu >= 0 && nLus <= static_cast<size_t>(etat.st_size);
        sTexte.resize(nLus);
    }
    close(n);
    if (!bLu || !bAnalyseJournal(sTexte, sDossier, journal) ||
        nJournauxPortes(sDossier, journal.sPrecedent) < 0)
        return JOURNAL_ETRANGER;
    if (psTexte != nullptr)
        *psTexte = std::move(sTexte);
    return JOURNAL_LU;
}

// A device path compared ignoring case, either separator.
std::u16string sCleChemin(const std::u16string& sChemin)
{
    std::u16string s = PlatformPlie(sChemin);
    std::replace(s.begin(), s.end(), u'/', u'\\');
    return s;
}

// The set-aside files of every place an unresolved journal (and those it carries) names, folded:
// the last copies of the files it replaced.
std::set<std::u16string> AnciensGardes(const std::u16string& sDossier, std::string sTexte)
{
    std::set<std::u16string> gardes;
    while (!sTexte.empty())
    {
        stJournal journal;
        if (!bAnalyseJournal(sTexte, sDossier, journal))
            break;
        for (const stPlace& place : journal.places)
            gardes.insert(sCleChemin(place.sAncien));
        sTexte = std::move(journal.sPrecedent);
    }
    return gardes;
}

// The first failure's error, kept while the steps after it go on.
class CXBilan
{
public:
    void operator()(BOOL bFait)
    {
        if (!bFait && m_nErreur == ERROR_SUCCESS)
            m_nErreur = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
    }
    bool bOk() const { return m_nErreur == ERROR_SUCCESS || Echec(m_nErreur, false); }

private:
    DWORD m_nErreur = ERROR_SUCCESS;
};

// The journal's name goes, whatever it names (a link goes, not what it leads to).
bool bSupprimeJournal(const std::u16string& sDossier)
{
    const std::string sNatif = PlatformCheminNatif(sJournal(sDossier).c_str());
    return !sNatif.empty() &&
           (unlink(sNatif.c_str()) == 0 || errno == ENOENT || Echec(ERROR_ACCESS_DENIED, false));
}

// What stands at one of the installation's own names (its journal's, its lock's) and is no file
// of its own goes, so that the name never stops an installation for good: a folder, whatever it
// holds, is renamed aside to a free name beside it ("<name>.<n>"), its contents kept; anything
// else (a file of another text, a link, a pipe) is removed, a link and not what it leads to.
bool bLibereNom(int nDossier, const char* pszNom)
{
    struct stat etat;
    if (fstatat(nDossier, pszNom, &etat, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), false);
    if (!S_ISDIR(etat.st_mode))
        return unlinkat(nDossier, pszNom, 0) == 0 || errno == ENOENT ||
               Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), false);
    for (unsigned n = 1; n <= 1000; ++n)
    {
        const std::string sAutre = std::string(pszNom) + "." + std::to_string(n);
        int nResultat = renameat2(nDossier, pszNom, nDossier, sAutre.c_str(), RENAME_NOREPLACE);
        // A file system without the flag: the name is checked free first.
        if (nResultat != 0 && errno == EINVAL)
        {
            if (fstatat(nDossier, sAutre.c_str(), &etat, AT_SYMLINK_NOFOLLOW) == 0)
                errno = EEXIST;
            else
                nResultat = renameat(nDossier, pszNom, nDossier, sAutre.c_str());
        }
        // Gone meanwhile: the name is free all the same.
        if (nResultat == 0 || errno == ENOENT)
            return true;
        if (errno != EEXIST && errno != ENOTEMPTY)
            break;
    }
    return Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), false);
}

// The native name of the folder's entry that is the device name (compared ignoring case, the
// exact spelling first); the name itself when there is none.
std::string sEntree(int nDossier, const std::u16string& sNom)
{
    const std::string sExact = PlatformVersUtf8(sNom);
    struct stat etat;
    if (fstatat(nDossier, sExact.c_str(), &etat, AT_SYMLINK_NOFOLLOW) == 0)
        return sExact;
    const int nLecture = openat(nDossier, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* pDossier = nLecture >= 0 ? fdopendir(nLecture) : nullptr;
    if (pDossier == nullptr)
    {
        if (nLecture >= 0)
            close(nLecture);
        return sExact;
    }
    const std::u16string sPlie = PlatformPlie(sNom);
    std::string sTrouve = sExact;
    while (const dirent* pEntree = readdir(pDossier))
    {
        if (PlatformPlie(PlatformDepuisUtf8(pEntree->d_name)) == sPlie)
        {
            sTrouve = pEntree->d_name;
            break;
        }
    }
    closedir(pDossier);
    return sTrouve;
}

// The folder of a place of the journal, reached from the installation's folder part by part,
// each part opened without following a link: what is then done is done in the folder that was
// checked, whatever is renamed meanwhile (a folder swapped for a link is never entered).
class CXLieu
{
public:
    CXLieu(int nDossier, const std::string& sNom)
    {
        std::vector<std::u16string> parties;
        std::u16string sPartie;
        for (const char16_t c : PlatformDepuisUtf8(sNom) + u'\\')
        {
            if (!PlatformEstSeparateur(c))
                sPartie += c;
            else if (!sPartie.empty())
                parties.push_back(std::exchange(sPartie, std::u16string()));
        }
        if (parties.empty() || nDossier < 0)
        {
            m_nErreur = ERROR_INVALID_NAME;
            return;
        }
        m_sFeuille = parties.back();
        int nCourant = nDossier;
        for (size_t i = 0; i + 1 < parties.size(); ++i)
        {
            const int nSuivant = openat(nCourant, sEntree(nCourant, parties[i]).c_str(),
                                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int nErrno = errno;
            if (nCourant != nDossier)
                close(nCourant);
            if (nSuivant < 0)
            {
                // Missing, or a name no folder can bear: nothing of the place is there. Anything
                // else (a link): refused.
                m_bAbsent = nErrno == ENOENT || nErrno == ENAMETOOLONG;
                m_nErreur = PlatformErreurErrno(nErrno, ERROR_ACCESS_DENIED);
                return;
            }
            nCourant = nSuivant;
        }
        m_nDescripteur = nCourant;
        m_bPropre = nCourant != nDossier;
    }
    ~CXLieu()
    {
        if (m_bPropre)
            close(m_nDescripteur);
    }
    CXLieu(const CXLieu&) = delete;
    CXLieu& operator=(const CXLieu&) = delete;

    // The folder could not be reached (a missing folder on the way has nothing to act on).
    bool bFerme() const { return m_nDescripteur < 0; }
    bool bAbsent() const { return m_bAbsent; }
    BOOL Refus() const { return Echec(m_nErreur, FALSE); }
    // The state of the place's name with a suffix ("", ".~cab", ".~old"); 0 when missing.
    mode_t nMode(const char16_t* pszSuffixe) const
    {
        struct stat etat;
        return !bFerme() && fstatat(m_nDescripteur, sNatif(pszSuffixe).c_str(), &etat,
                                    AT_SYMLINK_NOFOLLOW) == 0
                   ? etat.st_mode
                   : 0;
    }
    // A file (anything but a folder) under the name.
    bool bFichier(const char16_t* pszSuffixe) const
    {
        const mode_t nEtat = nMode(pszSuffixe);
        return nEtat != 0 && !S_ISDIR(nEtat);
    }
    // A file goes, never a folder; a read-only one only when it is the installation's own.
    BOOL Supprime(const char16_t* pszSuffixe, bool bLectureSeule) const
    {
        const mode_t nEtat = nMode(pszSuffixe);
        if (nEtat == 0 || S_ISDIR(nEtat) ||
            (!bLectureSeule && !S_ISLNK(nEtat) && (nEtat & S_IWUSR) == 0))
            return Echec(nEtat == 0 ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED, FALSE);
        return unlinkat(m_nDescripteur, sNatif(pszSuffixe).c_str(), 0) == 0
                   ? TRUE
                   : Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), FALSE);
    }
    // Renamed within the folder, never over an existing entry.
    BOOL Renomme(const char16_t* pszDe, const char16_t* pszVers) const
    {
        if (bFerme())
            return Refus();
        return renameat2(m_nDescripteur, sNatif(pszDe).c_str(), m_nDescripteur,
                         sNatif(pszVers).c_str(), RENAME_NOREPLACE) == 0
                   ? TRUE
                   : Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), FALSE);
    }
    // The place is an empty folder: it goes.
    void SupprimeDossier() const
    {
        if (!bFerme())
            unlinkat(m_nDescripteur, sNatif(u"").c_str(), AT_REMOVEDIR);
    }
    // The place made a folder.
    BOOL CreeDossier() const
    {
        if (bFerme())
            return Refus();
        return mkdirat(m_nDescripteur, sNatif(u"").c_str(), 0755) == 0
                   ? TRUE
                   : Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), FALSE);
    }
    // Renamed within the folder over what is there (a file, never a folder).
    BOOL Remplace(const char16_t* pszDe, const char16_t* pszVers) const
    {
        if (bFerme())
            return Refus();
        if (S_ISDIR(nMode(pszVers)))
            return Echec(ERROR_ACCESS_DENIED, FALSE);
        return renameat(m_nDescripteur, sNatif(pszDe).c_str(), m_nDescripteur,
                        sNatif(pszVers).c_str()) == 0
                   ? TRUE
                   : Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), FALSE);
    }
    // A new file under the name with the suffix, opened for writing, never through a link; -1.
    int nCreeFichier(const char16_t* pszSuffixe) const
    {
        if (bFerme())
        {
            Refus();
            return -1;
        }
        const int n = openat(m_nDescripteur, sNatif(pszSuffixe).c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        return n >= 0 ? n : Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), -1);
    }
    // A link or an empty folder under the name with the suffix goes: nothing of a runtime's.
    BOOL Libere(const char16_t* pszSuffixe) const
    {
        const mode_t nEtat = nMode(pszSuffixe);
        if (!S_ISLNK(nEtat) && !S_ISDIR(nEtat))
            return TRUE;
        return unlinkat(m_nDescripteur, sNatif(pszSuffixe).c_str(),
                        S_ISDIR(nEtat) ? AT_REMOVEDIR : 0) == 0
                   ? TRUE
                   : Echec(ERROR_ACCESS_DENIED, FALSE);
    }
    // The folder opened, for reading its entries (or -1).
    int nDescripteur() const { return m_nDescripteur; }

private:
    std::string sNatif(const char16_t* pszSuffixe) const
    {
        return sEntree(m_nDescripteur, m_sFeuille + pszSuffixe);
    }

    int m_nDescripteur = -1;
    bool m_bPropre = false;
    bool m_bAbsent = false;
    DWORD m_nErreur = ERROR_SUCCESS;
    std::u16string m_sFeuille;
};

// A file's bytes on the disk (a write fault injected fails it as it fails FlushFileBuffers).
bool bSynchronise(int nFichier)
{
    if (PlatformPanne(PANNE_ECRITURE))
        return false;
    return fsync(nFichier) == 0 || Echec(ERROR_WRITE_FAULT, false);
}

// Writes the journal whole or not at all: under a name of its own, flushed, then renamed onto
// the journal's (as spelt there, when it is there); the journal's name never holds a file cut
// short, so the journal it replaces stays until the new one is whole. The open file, or -1.
int nEcritJournal(int nDossier, const std::string& sTexte)
{
    int n = -1;
    for (int nEssai = 0; nEssai < 2 && n < 0; ++nEssai)
    {
        // Emptied only once it is known to be a file of ours alone.
        n = openat(nDossier, NOM_JOURNAL_NOUVEAU,
                   O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat etat;
        if (n >= 0 && (fstat(n, &etat) != 0 || !S_ISREG(etat.st_mode) || etat.st_nlink != 1 ||
                       ftruncate(n, 0) != 0))
        {
            close(n);
            n = -1;
        }
        // Whatever else stands at that name (a link, a pipe, a folder, another name of a file
        // elsewhere) is no file of ours.
        if (n < 0 && !bLibereNom(nDossier, NOM_JOURNAL_NOUVEAU))
            break;
    }
    if (n < 0)
        return Echec(ERROR_ACCESS_DENIED, -1);
    size_t nEcrits = 0;
    if (!PlatformEcritFd(n, sTexte.data(), sTexte.size(), nEcrits) || !bSynchronise(n) ||
        (renameat(nDossier, NOM_JOURNAL_NOUVEAU, nDossier,
                  sEntree(nDossier, NOM_JOURNAL).c_str()) != 0 &&
         Echec(PlatformErreurErrno(errno, ERROR_WRITE_FAULT), true)))
    {
        const DWORD nErreur = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
        close(n);
        unlinkat(nDossier, NOM_JOURNAL_NOUVEAU, 0);
        return Echec(nErreur, -1);
    }
    fsync(nDossier);
    return n;
}

// Puts back what each place held, last place first, then removes the folders the installation
// made (those left empty) and the journal. When something cannot be put back the journal stays,
// for the next try. Every step is taken in a folder opened from nDossier (the installation's).
bool bDefait(const std::u16string& sDossier, int nDossier, const stJournal& journal)
{
    const std::set<std::u16string> gardes = AnciensGardes(sDossier, journal.sPrecedent);
    CXBilan bilan;
    for (auto it = journal.places.rbegin(); it != journal.places.rend(); ++it)
    {
        const CXLieu lieu(nDossier, it->sNom);
        if (lieu.bFerme())
        {
            if (!lieu.bAbsent())
                bilan(lieu.Refus());
            continue;
        }
        // The set-aside file is the earlier installation's, whose undo puts it back once its
        // journal is: only the staging file is this one's.
        if (gardes.count(sCleChemin(it->sAncien)) != 0)
        {
            if (lieu.bFichier(u".~cab"))
                bilan(lieu.Supprime(u".~cab", true));
            continue;
        }
        const bool bAttente = lieu.bFichier(u".~cab");
        const bool bAncien = lieu.bFichier(u".~old");
        const bool bPlace = lieu.bFichier(u"");
        if (bAttente)
        {
            // Not moved in: the old file may be set aside already.
            if (bAncien && !bPlace)
                bilan(lieu.Renomme(u".~old", u""));
            bilan(lieu.Supprime(u".~cab", true));
        }
        else if (bAncien)
        {
            if (bPlace)
                bilan(lieu.Supprime(u"", false));
            bilan(lieu.Renomme(u".~old", u""));
        }
        else if (!it->bAncien && bPlace)
        {
            bilan(lieu.Supprime(u"", false));
        }
    }
    for (auto it = journal.dossiers.rbegin(); it != journal.dossiers.rend(); ++it)
        CXLieu(nDossier, *it).SupprimeDossier();
    if (!bilan.bOk())
        return false;
    // The installation it began over comes back: what that one left is as it was.
    if (journal.sPrecedent.empty())
        return bSupprimeJournal(sDossier);
    const int nFichier = nEcritJournal(nDossier, journal.sPrecedent);
    if (nFichier < 0)
        return false;
    close(nFichier);
    return true;
}

// Every member is in: the files set aside and any staging file left go, then the journal.
bool bAcheve(const std::u16string& sDossier, int nDossier, const stJournal& journal)
{
    CXBilan bilan;
    for (const stPlace& place : journal.places)
    {
        const CXLieu lieu(nDossier, place.sNom);
        if (lieu.bFerme())
        {
            if (!lieu.bAbsent())
                bilan(lieu.Refus());
            continue;
        }
        if (lieu.bFichier(u".~old"))
        {
            bilan(lieu.Supprime(u".~old", true));
            Etape();
        }
        if (lieu.bFichier(u".~cab"))
            bilan(lieu.Supprime(u".~cab", true));
    }
    return bilan.bOk() && bSupprimeJournal(sDossier);
}

// Where an installation into a folder may act: places below the roots it is given (device
// paths; no perimeter: the folder itself), and in the folder of named files those files alone,
// reached through folders that are no links. The device root is never a root: it holds every
// path, the launcher and the user's files among them.
class CXPerimetre
{
public:
    CXPerimetre(const std::u16string& sDossier, const PERIMETRE_INSTALLATION* pPerimetre)
        : m_sDossier(sDossier), m_sNatifDossier(PlatformCheminNatif(sDossier.c_str()))
    {
        while (!m_sNatifDossier.empty() && m_sNatifDossier.back() == '/')
            m_sNatifDossier.pop_back();
        if (pPerimetre == nullptr)
        {
            m_racines.push_back(sForme(sDossier));
            return;
        }
        for (DWORD i = 0; i < pPerimetre->nRacines && pPerimetre->ppszRacines != nullptr; ++i)
        {
            const LPCWSTR pszRacine = pPerimetre->ppszRacines[i];
            if (pszRacine != nullptr && *pszRacine != 0 && !sForme(pszRacine).empty())
                m_racines.push_back(sForme(pszRacine));
        }
        if (pPerimetre->pszDossierFichiers == nullptr || *pPerimetre->pszDossierFichiers == 0)
            return;
        m_bFichiers = true;
        m_sDossierFichiers = sForme(pPerimetre->pszDossierFichiers);
        for (DWORD i = 0; i < pPerimetre->nFichiers && pPerimetre->ppszFichiers != nullptr; ++i)
        {
            if (pPerimetre->ppszFichiers[i] != nullptr)
                AjouteFichier(PlatformPlie(pPerimetre->ppszFichiers[i]));
        }
    }

    // A place the installation may write, as named from the folder (no link check).
    bool bPlacePermise(const std::string& sNom) const { return bPlaceDessous(sNom); }
    // A member's place: strictly below a root or a named file, no link on its way or at it.
    bool bPlace(const std::string& sNom) const
    {
        return bPlaceDessous(sNom) && bSansLien(sNom, true);
    }
    // A folder the installation makes: below a root, or a root or a folder on the way to one
    // (made for it on an empty device).
    bool bDossierFait(const std::string& sNom) const
    {
        return bDossierPermis(sNom) && bSansLien(sNom, true);
    }
    bool bJournal(const stJournal& journal) const
    {
        return bChaque(journal, &CXPerimetre::bDossierFait, &CXPerimetre::bPlace);
    }
    // What an installation may write: as a recovery may act, but a link at a place (or at its
    // .~cab or .~old) is no refusal, the installation removes it before it writes.
    bool bInstallation(const stJournal& journal) const
    {
        return bChaque(journal, &CXPerimetre::bDossierFait, &CXPerimetre::bPlaceAInstaller);
    }
    // A journal naming a place or folder beyond the roots: another launcher's installation
    // (each writes the one journal of the folder), or no installation at all.
    bool bAilleurs(const stJournal& journal) const
    {
        return !bChaque(journal, &CXPerimetre::bDossierPermis, &CXPerimetre::bPlaceDessous);
    }

private:
    using PFN_NOM = bool (CXPerimetre::*)(const std::string&) const;
    // Whether every folder and every place of the journal passes its check.
    bool bChaque(const stJournal& journal, PFN_NOM pfnDossier, PFN_NOM pfnPlace) const
    {
        for (const std::string& sDossier : journal.dossiers)
        {
            if (!(this->*pfnDossier)(sDossier))
                return false;
        }
        for (const stPlace& place : journal.places)
        {
            if (!(this->*pfnPlace)(place.sNom))
                return false;
        }
        return true;
    }
    // A library's name stands for the files of its module here: "X.DLL" (or "X") is "X.so",
    // with its resources in "X.res".
    void AjouteFichier(const std::u16string& sNom)
    {
        if (sNom.empty() || sNom == u"." || sNom == u".." ||
            sNom.find_first_of(u"\\/:") != std::u16string::npos)
            return;
        const std::u16string sDebut = m_sDossierFichiers + u'\\';
        m_fichiers.insert(sDebut + sNom);
        const size_t nPoint = sNom.rfind(u'.');
        if (nPoint != std::u16string::npos &&
            sNom.compare(nPoint, std::u16string::npos, u".dll") != 0)
            return;
        const std::u16string sRacine = sNom.substr(0, std::min(nPoint, sNom.size()));
        m_fichiers.insert(sDebut + sRacine + u".so");
        m_fichiers.insert(sDebut + sRacine + u".res");
    }
    // In the folder of named files those files alone, whatever the roots (the runtime directory
    // may be that folder); below it nothing, for it is the application's.
    bool bPlaceDessous(const std::string& sNom) const
    {
        const std::u16string sPlace = sForme(m_sDossier + PlatformDepuisUtf8(sNom));
        if (m_bFichiers)
        {
            const size_t nSeparateur = sPlace.rfind(u'\\');
            if (sPlace.compare(0, nSeparateur, m_sDossierFichiers) == 0 &&
                nSeparateur == m_sDossierFichiers.size())
                return m_fichiers.count(sPlace) != 0;
            if (!m_sDossierFichiers.empty() && bSous(sPlace, m_sDossierFichiers))
                return false;
        }
        bool bDessous = false;
        for (const std::u16string& sRacine : m_racines)
            bDessous = bDessous || bSous(sPlace, sRacine);
        return bDessous;
    }
    bool bPlaceAInstaller(const std::string& sNom) const
    {
        return bPlaceDessous(sNom) && bSansLien(sNom, false);
    }
    bool bDossierPermis(const std::string& sNom) const
    {
        const std::u16string sPlace = sForme(m_sDossier + PlatformDepuisUtf8(sNom));
        if (m_bFichiers && !m_sDossierFichiers.empty() && bSous(sPlace, m_sDossierFichiers))
            return false;
        bool bPermis =
            m_bFichiers && (sPlace == m_sDossierFichiers || bSous(m_sDossierFichiers, sPlace));
        for (const std::u16string& sRacine : m_racines)
            bPermis =
                bPermis || bSous(sPlace, sRacine) || sPlace == sRacine || bSous(sRacine, sPlace);
        return bPermis;
    }
    // Folded, '\' between parts, no trailing separator: "\" is the empty text.
    static std::u16string sForme(std::u16string_view sChemin)
    {
        std::u16string s = PlatformPlie(sChemin);
        std::replace(s.begin(), s.end(), u'/', u'\\');
        while (!s.empty() && s.back() == u'\\')
            s.pop_back();
        return s;
    }
    static bool bSous(const std::u16string& sChemin, const std::u16string& sRacine)
    {
        return sChemin.size() > sRacine.size() + 1 && sChemin[sRacine.size()] == u'\\' &&
               sChemin.compare(0, sRacine.size(), sRacine) == 0;
    }
    // No part of the name below the folder is a link, nor (bFin) the name itself and what the
    // installation puts beside it.
    bool bSansLien(const std::string& sNom, bool bFin) const
    {
        const std::string sNatif =
            PlatformCheminNatif((m_sDossier + PlatformDepuisUtf8(sNom)).c_str());
        if (sNatif.size() <= m_sNatifDossier.size() ||
            sNatif.compare(0, m_sNatifDossier.size(), m_sNatifDossier) != 0)
            return false;
        struct stat etat;
        for (size_t n = sNatif.find('/', m_sNatifDossier.size() + 1); n != std::string::npos;
             n = sNatif.find('/', n + 1))
        {
            if (lstat(sNatif.substr(0, n).c_str(), &etat) != 0)
                return true;
            if (!S_ISDIR(etat.st_mode))
                return false;
        }
        for (const char* pszSuffixe : {"", ".~cab", ".~old"})
        {
            if (bFin && lstat((sNatif + pszSuffixe).c_str(), &etat) == 0 && S_ISLNK(etat.st_mode))
                return false;
        }
        return true;
    }

    std::u16string m_sDossier;
    std::string m_sNatifDossier;
    std::vector<std::u16string> m_racines;
    bool m_bFichiers = false;
    std::u16string m_sDossierFichiers;
    std::set<std::u16string> m_fichiers;
};

// Finishes or undoes the installation a stop left in the folder, if any. A journal naming a place
// outside the perimeter is left as it is, nothing touched: another launcher's recovery, whose
// roots hold it, puts its installation right. A journal that is not ours, or reaches a place
// through a link, goes without anything else touched.
// An installation undone that carried an earlier one's journal puts it back: that one is
// recovered in turn. *psNonRepris (when given) gets the text of an installation under way that
// could not be undone, which the installation about to begin carries.
bool bReprend(const std::u16string& sDossier, int nDossier, const CXPerimetre& perimetre,
              std::string* psNonRepris = nullptr)
{
    for (;;)
    {
        stJournal journal;
        std::string sTexte;
        switch (nLitJournal(sDossier, journal, &sTexte))
        {
        case JOURNAL_ABSENT:
            return true;
        case JOURNAL_ETRANGER:
            // As spelt there: a folder whose name differs by case is in the way all the same.
            return bLibereNom(nDossier, sEntree(nDossier, NOM_JOURNAL).c_str());
        case JOURNAL_LU:
            break;
        }
        if (perimetre.bAilleurs(journal))
            return true;
        if (!perimetre.bJournal(journal))
            return bSupprimeJournal(sDossier);
        if (journal.nEtat == ETAT_POSE)
            return bAcheve(sDossier, nDossier, journal);
        if (!bDefait(sDossier, nDossier, journal))
        {
            if (psNonRepris != nullptr)
                *psNonRepris = std::move(sTexte);
            return false;
        }
        if (journal.sPrecedent.empty())
            return true;
    }
}

// The lock of an installation's folder, held from the recovery to the end: the kernel drops it
// with a process that dies. It is the lock of a file of the installation's own, which only what
// can write the folder could hold; then, for the launchers of the earlier version which lock the
// folder itself, the folder's. Each is waited for within a bound, so that whoever holds one for
// ever stops nothing for ever.
class CXVerrouDossier
{
public:
    CXVerrouDossier() = default;
    CXVerrouDossier(const CXVerrouDossier&) = delete;
    CXVerrouDossier& operator=(const CXVerrouDossier&) = delete;
    ~CXVerrouDossier()
    {
        for (const int n : {m_nFichier, m_nDescripteur})
        {
            if (n >= 0)
                close(n);
        }
    }
    // False with ERROR_PATH_NOT_FOUND when the folder is missing, ERROR_LOCK_VIOLATION when a
    // lock did not come within the wait, the error of what stands at the lock file's name when
    // it cannot be made.
    bool bPrend(const std::u16string& sDossier)
    {
        m_sNatif = PlatformCheminNatif(sDossier.c_str());
        m_nDescripteur =
            m_sNatif.empty() ? -1 : open(m_sNatif.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_nDescripteur < 0)
            return Echec(ERROR_PATH_NOT_FOUND, false);
        m_nFichier = nOuvreFichierVerrou();
        if (m_nFichier < 0)
            return false;
        const DWORD nDebut = GetTickCount();
        return bAttend(m_nFichier, nDebut) && bAttend(m_nDescripteur, nDebut);
    }
    // The folder, opened: every step of a recovery starts from it.
    int nDossier() const { return m_nDescripteur; }

private:
    // The lock file, made when missing; whatever else stands at its name (a link, a folder, a
    // pipe) is no file of ours and goes (bLibereNom), once.
    int nOuvreFichierVerrou() const
    {
        for (int nEssai = 0; nEssai < 2; ++nEssai)
        {
            const int n = openat(m_nDescripteur, NOM_VERROU,
                                 O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
            struct stat etat;
            if (n >= 0 && fstat(n, &etat) == 0 && S_ISREG(etat.st_mode))
                return n;
            if (n >= 0)
                close(n);
            if (!bLibereNom(m_nDescripteur, NOM_VERROU))
                return -1;
        }
        return Echec(ERROR_ACCESS_DENIED, -1);
    }
    static bool bAttend(int nDescripteur, DWORD nDebut)
    {
        while (flock(nDescripteur, LOCK_EX | LOCK_NB) != 0)
        {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return Echec(ERROR_ACCESS_DENIED, false);
            if (GetTickCount() - nDebut >= ATTENTE_VERROU_MS)
                return Echec(ERROR_LOCK_VIOLATION, false);
            usleep(10000);
        }
        return true;
    }

    int m_nDescripteur = -1;
    int m_nFichier = -1;
    std::string m_sNatif;
};

// The journal file of a running installation, kept open to mark it finished.
class CXFichierJournal
{
public:
    CXFichierJournal() = default;
    CXFichierJournal(const CXFichierJournal&) = delete;
    CXFichierJournal& operator=(const CXFichierJournal&) = delete;
    ~CXFichierJournal() { Ferme(); }
    bool bEcrit(int nDossier, const std::string& sTexte)
    {
        m_nFichier = nEcritJournal(nDossier, sTexte);
        return m_nFichier >= 0;
    }
    bool bMarquePose()
    {
        size_t nEcrits = 0;
        return lseek(m_nFichier, POSITION_ETAT, SEEK_SET) == static_cast<off_t>(POSITION_ETAT)
                   ? PlatformEcritFd(m_nFichier, &ETAT_POSE, 1, nEcrits) && bSynchronise(m_nFichier)
                   : Echec(ERROR_WRITE_FAULT, false);
    }
    void Ferme()
    {
        if (m_nFichier >= 0)
            close(m_nFichier);
        m_nFichier = -1;
    }

private:
    int m_nFichier = -1;
};

// Writes each member but the signature beside its place as it is unpacked, flushed before it
// counts as written.
class CXMiseEnAttente : public IXReceveurMembres
{
public:
    CXMiseEnAttente(int nDossier, const std::vector<stPlace>& places)
        : m_nDossier(nDossier), m_places(places)
    {
    }
    ~CXMiseEnAttente() override { Ferme(); }
    CXMiseEnAttente(const CXMiseEnAttente&) = delete;
    CXMiseEnAttente& operator=(const CXMiseEnAttente&) = delete;

    bool bDebut(const stMembreCabinet& membre) override
    {
        m_bSignature = membre.sNom == MEMBRE_SIGNATURE_CABINET;
        if (m_bSignature)
            return true;
        // In the place's folder as opened part by part: never through a link.
        m_nFichier = CXLieu(m_nDossier, m_places[m_nPlace++].sNom).nCreeFichier(u".~cab");
        return m_nFichier >= 0;
    }
    bool bOctets(const uint8_t* pOctets, size_t nOctets) override
    {
        if (m_bSignature)
            return true;
        size_t nEcrits = 0;
        return PlatformEcritFd(m_nFichier, pOctets, nOctets, nEcrits);
    }
    bool bFin() override
    {
        if (m_bSignature)
            return true;
        const bool bOk = bSynchronise(m_nFichier);
        Ferme();
        Etape();
        return bOk;
    }

private:
    void Ferme()
    {
        if (m_nFichier >= 0)
            close(m_nFichier);
        m_nFichier = -1;
    }
    int m_nDossier;
    const std::vector<stPlace>& m_places;
    size_t m_nPlace = 0;
    bool m_bSignature = false;
    int m_nFichier = -1;
};

// A folder without entries (the user's files are never in one).
bool bDossierVide(const std::string& sNatif)
{
    DIR* pDossier = sNatif.empty() ? nullptr : opendir(sNatif.c_str());
    if (pDossier == nullptr)
        return false;
    bool bVide = true;
    while (const dirent* pEntree = readdir(pDossier))
    {
        const std::string_view sNom = pEntree->d_name;
        bVide = bVide && (sNom == "." || sNom == "..");
    }
    closedir(pDossier);
    return bVide;
}

bool bFinitPar(const std::u16string& s, std::u16string_view sSuffixe)
{
    return s.size() >= sSuffixe.size() &&
           s.compare(s.size() - sSuffixe.size(), sSuffixe.size(), sSuffixe) == 0;
}

// The installation's journal from the cabinet, with every check that needs nothing written: a
// member named as what an installation writes, a folder or file where the other is needed.
bool bPrepare(const std::u16string& sDossier, const CXCabinet& cabinet, stJournal& journal)
{
    std::set<std::u16string> dossiers;
    for (const stMembreCabinet& membre : cabinet.Membres())
    {
        const std::u16string sPlace = PlatformPlaceMembre(membre.sNom);
        if (bFinitPar(sPlace, u".~cab") || bFinitPar(sPlace, u".~old") ||
            bFinitPar(sPlace, u".~jnl") || bFinitPar(sPlace, u".~lck"))
            return Echec(ERROR_BAD_FORMAT, false);
    }
    for (const stMembreCabinet& membre : cabinet.Membres())
    {
        if (membre.sNom == MEMBRE_SIGNATURE_CABINET)
            continue;
        for (size_t n = membre.sNom.find_first_of("\\/"); n != std::string::npos;
             n = membre.sNom.find_first_of("\\/", n + 1))
        {
            const std::string sParent = membre.sNom.substr(0, n);
            if (!dossiers.insert(PlatformPlaceMembre(sParent)).second)
                continue;
            const DWORD nAttributs =
                GetFileAttributesW((sDossier + PlatformDepuisUtf8(sParent)).c_str());
            if (nAttributs == INVALID_FILE_ATTRIBUTES)
                journal.dossiers.push_back(sParent);
            else if ((nAttributs & FILE_ATTRIBUTE_DIRECTORY) == 0)
                return Echec(ERROR_DIRECTORY, false);
        }
        stPlace place;
        place.sNom = membre.sNom;
        NommePlace(sDossier, place);
        const DWORD nAttributs = GetFileAttributesW(place.sPlace.c_str());
        if (nAttributs != INVALID_FILE_ATTRIBUTES && (nAttributs & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            !bDossierVide(PlatformCheminNatif(place.sPlace.c_str())))
            return Echec(ERROR_ACCESS_DENIED, false);
        place.bAncien = nAttributs != INVALID_FILE_ATTRIBUTES;
        journal.places.push_back(std::move(place));
    }
    return true;
}

// What an installation without a journal left in the folder of a place, as opened part by part:
// a file set aside whose place is empty goes back, every other set-aside or staging file goes (no
// member bears such a name), but only beside what the installation may write (in the folder of
// named files, beside those files alone). A file an unresolved installation set aside stays as it
// is: its journal comes back with it.
bool bNettoieDossier(const std::u16string& sDossier, int nDossier, const std::string& sNomPlace,
                     const CXPerimetre& perimetre, const std::set<std::u16string>& gardes)
{
    const CXLieu lieu(nDossier, sNomPlace);
    if (lieu.bFerme())
        return lieu.bAbsent() || lieu.Refus();
    const size_t nSeparateur = sNomPlace.find_last_of("\\/");
    const std::string sAvant =
        nSeparateur == std::string::npos ? std::string() : sNomPlace.substr(0, nSeparateur + 1);
    const int nLecture = openat(lieu.nDescripteur(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* pDossier = nLecture >= 0 ? fdopendir(nLecture) : nullptr;
    if (pDossier == nullptr)
    {
        if (nLecture >= 0)
            close(nLecture);
        return Echec(ERROR_ACCESS_DENIED, false);
    }
    std::vector<std::string> noms;
    while (const dirent* pEntree = readdir(pDossier))
        noms.emplace_back(pEntree->d_name);
    closedir(pDossier);
    const int n = lieu.nDescripteur();
    CXBilan bilan;
    for (const char* pszSuffixe : {".~old", ".~cab"})
    {
        const bool bAncien = pszSuffixe[2] == 'o';
        for (const std::string& sNom : noms)
        {
            constexpr size_t TAILLE_SUFFIXE = 5;
            if (sNom.size() <= TAILLE_SUFFIXE ||
                strcasecmp(sNom.c_str() + sNom.size() - TAILLE_SUFFIXE, pszSuffixe) != 0)
                continue;
            const std::string sPlace = sNom.substr(0, sNom.size() - TAILLE_SUFFIXE);
            struct stat etat;
            if (!perimetre.bPlacePermise(sAvant + sPlace) ||
                fstatat(n, sNom.c_str(), &etat, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(etat.st_mode))
                continue;
            if (bAncien &&
                gardes.count(sCleChemin(sDossier + PlatformDepuisUtf8(sAvant + sNom))) != 0)
                continue;
            const std::string sEnPlace = sEntree(n, PlatformDepuisUtf8(sPlace));
            if (bAncien && fstatat(n, sEnPlace.c_str(), &etat, AT_SYMLINK_NOFOLLOW) != 0 &&
                errno == ENOENT)
                bilan(renameat2(n, sNom.c_str(), n, sEnPlace.c_str(), RENAME_NOREPLACE) == 0
                          ? TRUE
                          : Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), FALSE));
            else
                bilan(unlinkat(n, sNom.c_str(), 0) == 0
                          ? TRUE
                          : Echec(PlatformErreurErrno(errno, ERROR_ACCESS_DENIED), FALSE));
        }
    }
    return bilan.bOk();
}

// The folders of the places, cleared of what an earlier installation left; a place whose old file
// came back holds one again.
bool bNettoieRestes(const std::u16string& sDossier, int nDossier, const CXPerimetre& perimetre,
                    stJournal& journal)
{
    const std::set<std::u16string> gardes = AnciensGardes(sDossier, journal.sPrecedent);
    std::set<std::u16string> dossiers;
    for (const stPlace& place : journal.places)
    {
        size_t n = place.sPlace.size();
        while (n > 0 && !PlatformEstSeparateur(place.sPlace[n - 1]))
            --n;
        if (dossiers.insert(sCleChemin(place.sPlace.substr(0, n))).second &&
            !bNettoieDossier(sDossier, nDossier, place.sNom, perimetre, gardes))
            return false;
    }
    // An empty folder or a link where a member, its staging or its set-aside file goes is nothing
    // of a runtime's: it goes, or it would stop every installation.
    for (stPlace& place : journal.places)
    {
        const CXLieu lieu(nDossier, place.sNom);
        for (const char16_t* pszSuffixe : {u"", u".~cab", u".~old"})
        {
            if (!lieu.Libere(pszSuffixe))
                return false;
        }
        place.bAncien = lieu.bFichier(u"");
        place.bAncienGarde =
            gardes.count(sCleChemin(place.sAncien)) != 0 && lieu.bFichier(u".~old");
    }
    return true;
}

// The caller's check of what was staged, each place read as its staged file meanwhile.
bool bVerifie(const stJournal& journal, PFN_VERIFIE_INSTALLATION pfnVerifie, void* pContexte)
{
    if (pfnVerifie == nullptr)
        return true;
    EnAttente enAttente;
    for (const stPlace& place : journal.places)
        enAttente[PlatformPlie(PlatformDepuisUtf8(PlatformCheminNatif(place.sPlace.c_str())))] =
            PlatformCheminNatif(place.sAttente.c_str());
    stDonneesFil& donnees = PlatformDonneesFil();
    donnees.pInstallationEnAttente = &enAttente;
    SetLastError(ERROR_SUCCESS);
    const BOOL bAccepte = pfnVerifie(pContexte);
    donnees.pInstallationEnAttente = nullptr;
    return bAccepte ||
           Echec(GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INVALID_DATA, false);
}

// The move-in, each place in cabinet order, in its folder as opened part by part: the old file
// set aside, the new one in its place; each folder flushed.
bool bPose(int nDossier, const stJournal& journal)
{
    for (const stPlace& place : journal.places)
    {
        const CXLieu lieu(nDossier, place.sNom);
        if (place.bAncienGarde)
        {
            // The file in the place is the unresolved installation's new one, which its undo
            // removes: the new file replaces it, the set-aside one stays for an undo of this one.
            if (!lieu.Remplace(u".~cab", u""))
                return false;
            Etape();
        }
        else
        {
            if (place.bAncien)
            {
                if (!lieu.Renomme(u"", u".~old"))
                    return false;
                Etape();
            }
            if (!lieu.Renomme(u".~cab", u""))
                return false;
            Etape();
        }
        fsync(lieu.nDescripteur());
    }
    return true;
}

std::u16string sDossierInstallation(LPCWSTR pszDossier)
{
    std::u16string sDossier = pszDossier != nullptr && *pszDossier != 0 ? pszDossier : u"\\";
    if (!PlatformEstSeparateur(sDossier.back()))
        sDossier += u'\\';
    return sDossier;
}
} // namespace

std::string PlatformFichierEnAttente(const std::string& sNatif)
{
    // Read without making the thread's data: most threads never install.
    const stDonneesFil* pDonnees = tpDonneesFil;
    if (pDonnees == nullptr || pDonnees->pInstallationEnAttente == nullptr)
        return {};
    const auto& enAttente = *static_cast<const EnAttente*>(pDonnees->pInstallationEnAttente);
    const auto it = enAttente.find(PlatformPlie(PlatformDepuisUtf8(sNatif)));
    return it != enAttente.end() ? it->second : std::string();
}

bool PlatformVerificationEnCours()
{
    const stDonneesFil* pDonnees = tpDonneesFil;
    return pDonnees != nullptr && pDonnees->pInstallationEnAttente != nullptr;
}

bool PlatformInstalleCabinet(const std::string& sCabinet, LPCWSTR pszDossier,
                             const PERIMETRE_INSTALLATION* pPerimetre, const BYTE* pCle,
                             bool* pbSigne, PFN_VERIFIE_INSTALLATION pfnVerifie, void* pContexte)
{
    const std::u16string sDossier = sDossierInstallation(pszDossier);
    const CXPerimetre perimetre(sDossier, pPerimetre);
    CXVerrouDossier verrou;
    CXCabinet cabinet;
    stJournal journal;
    // The signature is checked on the open file the members are then unpacked from: what
    // replaces the file's name meanwhile is never read. The check comes before anything is
    // written. An earlier installation that cannot be put right (a file it cannot put back)
    // stops nothing: this one writes its members whole over it, and its journal replaces the
    // earlier one's.
    if (!verrou.bPrend(sDossier))
        return false;
    bReprend(sDossier, verrou.nDossier(), perimetre, &journal.sPrecedent);
    if (!cabinet.bOuvreFichier(sCabinet) ||
        (pCle != nullptr && !PlatformDepaquetteSigne(cabinet, nullptr, pCle, TAILLE_CLE_CABINET)))
        return false;
    if (pCle != nullptr)
    {
        if (pbSigne != nullptr)
            *pbSigne = true;
        Etape();
    }
    if (!bPrepare(sDossier, cabinet, journal))
        return false;
    // A member elsewhere is refused before anything is written.
    if (!perimetre.bInstallation(journal))
        return Echec(ERROR_ACCESS_DENIED, false);
    if (!bNettoieRestes(sDossier, verrou.nDossier(), perimetre, journal))
        return false;
    const std::string sTexte = TexteJournal(journal);
    // The journals it carries are counted as a recovery reads them: past the bound, none would be.
    if (sTexte.size() > TAILLE_MAX_JOURNAL || nJournauxPortes(sDossier, journal.sPrecedent) < 0)
        return Echec(ERROR_BAD_FORMAT, false);

    // From here on the journal tells a later recovery what to put back.
    // Written whole or not at all: a journal still there stays until this one replaces it.
    CXFichierJournal fichier;
    if (!fichier.bEcrit(verrou.nDossier(), sTexte))
        return false;
    Etape();
    bool bOk = true;
    for (size_t i = 0; bOk && i < journal.dossiers.size(); ++i)
        bOk = CXLieu(verrou.nDossier(), journal.dossiers[i]).CreeDossier();
    CXMiseEnAttente attente(verrou.nDossier(), journal.places);
    // Checked again as staged: bytes written into the file since the check are never moved in.
    bOk = bOk &&
          (pCle != nullptr ? PlatformDepaquetteSigne(cabinet, &attente, pCle, TAILLE_CLE_CABINET)
                           : cabinet.bDepaquette(attente)) &&
          bVerifie(journal, pfnVerifie, pContexte) && bPose(verrou.nDossier(), journal) &&
          fichier.bMarquePose();
    fichier.Ferme();
    if (!bOk)
    {
        const DWORD nErreur = GetLastError();
        bDefait(sDossier, verrou.nDossier(), journal);
        return Echec(nErreur != ERROR_SUCCESS ? nErreur : ERROR_WRITE_FAULT, false);
    }
    Etape();
    // Every member is in: a failure to tidy up is the next recovery's to finish.
    bAcheve(sDossier, verrou.nDossier(), journal);
    return true;
}

BOOL InstalleCabinetSigne(LPCWSTR pszCabinet, LPCWSTR pszDossier, LPCWSTR pszRacine,
                          const BYTE* pCle, DWORD nCle, BOOL* pbSigne)
{
    const PERIMETRE_INSTALLATION perimetre{&pszRacine, 1, nullptr, nullptr, 0};
    return InstalleCabinetPerimetre(pszCabinet, pszDossier,
                                    pszRacine != nullptr ? &perimetre : nullptr, pCle, nCle,
                                    nullptr, nullptr, pbSigne);
}

BOOL InstalleCabinetPerimetre(LPCWSTR pszCabinet, LPCWSTR pszDossier,
                              const PERIMETRE_INSTALLATION* pPerimetre, const BYTE* pCle,
                              DWORD nCle, PFN_VERIFIE_INSTALLATION pfnVerifie, void* pContexte,
                              BOOL* pbSigne)
{
    if (pbSigne != nullptr)
        *pbSigne = FALSE;
    if (pszCabinet == nullptr || pCle == nullptr || nCle != TAILLE_CLE_CABINET)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    try
    {
        const std::string sChemin = PlatformCheminNatif(pszCabinet);
        if (sChemin.empty())
            return Echec(ERROR_FILE_NOT_FOUND, FALSE);
        bool bSigne = false;
        const bool bInstalle = PlatformInstalleCabinet(sChemin, pszDossier, pPerimetre, pCle,
                                                       &bSigne, pfnVerifie, pContexte);
        if (pbSigne != nullptr)
            *pbSigne = bSigne ? TRUE : FALSE;
        return bInstalle ? TRUE : FALSE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

BOOL RepriseInstallationCabinet(LPCWSTR pszDossier, const LPCWSTR* ppszRacines, DWORD nRacines)
{
    if (nRacines > 0 && ppszRacines == nullptr)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    const PERIMETRE_INSTALLATION perimetre{ppszRacines, nRacines, nullptr, nullptr, 0};
    return RepriseInstallationPerimetre(pszDossier, nRacines > 0 ? &perimetre : nullptr);
}

BOOL RepriseInstallationPerimetre(LPCWSTR pszDossier, const PERIMETRE_INSTALLATION* pPerimetre)
{
    try
    {
        // Nothing at the journal's name, nothing to put right: no lock is waited for.
        const std::u16string sDossier = sDossierInstallation(pszDossier);
        const std::string sNatifJournal = PlatformCheminNatif(sJournal(sDossier).c_str());
        struct stat etat;
        if (GetFileAttributesW(sDossier.c_str()) == INVALID_FILE_ATTRIBUTES ||
            (!sNatifJournal.empty() && lstat(sNatifJournal.c_str(), &etat) != 0 && errno == ENOENT))
            return TRUE;
        const CXPerimetre perimetre(sDossier, pPerimetre);
        CXVerrouDossier verrou;
        return verrou.bPrend(sDossier) && bReprend(sDossier, verrou.nDossier(), perimetre) ? TRUE
                                                                                           : FALSE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

void PlatformInstallationEtape(PFN_ETAPE_INSTALLATION pfn)
{
    gpfnEtape = pfn;
}
