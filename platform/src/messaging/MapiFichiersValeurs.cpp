// Files of the large binaries of a store. Every file is made under the store's write lock and
// its name noted first in the folder's journal, so that what a process killed before its commit
// made is found by the next writer; a name is never given twice (a random part), so a file that
// no committed row names may go at any time.
#include "MapiFichiersValeurs.h"

#include "Etat.h"
#include "MapiInterne.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* JOURNAL = "journal";

bool bSynchronise(const std::string& sChemin, int nDrapeaux)
{
    const int n = open(sChemin.c_str(), nDrapeaux | O_CLOEXEC);
    if (n < 0)
        return false;
    const bool bReussi = fsync(n) == 0;
    close(n);
    return bReussi;
}

// The size of a regular file, -1 when it is not one.
int64_t nTaille(const std::string& sChemin)
{
    struct stat Etat
    {
    };
    return lstat(sChemin.c_str(), &Etat) == 0 && S_ISREG(Etat.st_mode) ? Etat.st_size : -1;
}
} // namespace

bool CFichiersValeurs::bNomValide(const std::string& sNom)
{
    // Two decimal numbers and 16 hexadecimal digits, separated by '-'.
    const size_t nPremier = sNom.find('-');
    const size_t nSecond = nPremier == std::string::npos ? nPremier : sNom.find('-', nPremier + 1);
    if (nSecond == std::string::npos || nPremier == 0 || nPremier > 10 || nSecond == nPremier + 1 ||
        nSecond - nPremier > 6 || sNom.size() != nSecond + 17)
        return false;
    auto bChiffres = [&](size_t nDebut, size_t nFin, const char* pszPermis) {
        return std::all_of(sNom.begin() + static_cast<std::ptrdiff_t>(nDebut),
                           sNom.begin() + static_cast<std::ptrdiff_t>(nFin),
                           [&](char c) { return c != '\0' && std::strchr(pszPermis, c); });
    };
    return bChiffres(0, nPremier, "0123456789") && bChiffres(nPremier + 1, nSecond, "0123456789") &&
           bChiffres(nSecond + 1, sNom.size(), "0123456789abcdef");
}

bool CFichiersValeurs::bDossierSur() const
{
    struct stat Etat
    {
    };
    if (lstat(m_sDossier.c_str(), &Etat) != 0)
        return errno == ENOENT;
    return S_ISDIR(Etat.st_mode);
}

CFichierOuvert::~CFichierOuvert()
{
    close(m_nDescripteur);
}

std::shared_ptr<CFichierOuvert> CFichierOuvert::pOuvre(const std::string& sChemin, bool& bAbsent)
{
    // Not blocking: a pipe put in a file's place is refused by its reads rather than waited on.
    const int n = open(sChemin.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    bAbsent = n < 0 && errno == ENOENT;
    if (n < 0)
        return nullptr;
    std::shared_ptr<CFichierOuvert> p(new (std::nothrow) CFichierOuvert(n));
    if (p == nullptr)
        close(n);
    return p;
}

bool CFichierOuvert::bLitA(size_t nPosition, unsigned char* p, size_t n, size_t& nLus) const
{
    nLus = 0;
    while (nLus < n)
    {
        const ssize_t r =
            pread(m_nDescripteur, p + nLus, n - nLus, static_cast<off_t>(nPosition + nLus));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            break;
        nLus += static_cast<size_t>(r);
    }
    return true;
}

bool CFichierOuvert::bLit(size_t nMax, OctetsMapi& o) const
{
    struct stat Etat
    {
    };
    if (fstat(m_nDescripteur, &Etat) != 0 || !S_ISREG(Etat.st_mode) || Etat.st_size < 0 ||
        static_cast<uint64_t>(Etat.st_size) > nMax)
        return false;
    o.resize(static_cast<size_t>(Etat.st_size));
    size_t nLus = 0;
    while (nLus < o.size())
    {
        const ssize_t r =
            pread(m_nDescripteur, o.data() + nLus, o.size() - nLus, static_cast<off_t>(nLus));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        nLus += static_cast<size_t>(r);
    }
    return true;
}

bool CFichiersValeurs::bPose(int64_t nObjet, uint32_t nId, const std::string& sSource,
                             const CFichierOuvert* pOuvert, const OctetsMapi* pOctets,
                             std::string& sNom)
{
    // Drawn afresh for each name from the system's source: no generator is kept per thread.
    std::random_device Alea;
    char szAlea[17];
    std::snprintf(szAlea, sizeof szAlea, "%016llx",
                  std::uniform_int_distribution<unsigned long long>{}(Alea));
    sNom = std::to_string(nObjet) + "-" + std::to_string(nId) + "-" + szAlea;
    const std::string sCible = sChemin(sNom);
    if (mkdir(m_sDossier.c_str(), 0700) == 0)
    {
        // The folder's own name made durable with it.
        const std::string sParent = m_sDossier.substr(0, m_sDossier.rfind('/'));
        if (!bSynchronise(sParent, O_RDONLY | O_DIRECTORY))
            return false;
    }
    else if (errno != EEXIST || !bDossierSur())
        return false;
    // Noted before it is made: a kill from here on leaves the name to the next writer.
    {
        const int n =
            open(sChemin(JOURNAL).c_str(),
                 O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        const std::string sLigne = sNom + "\n";
        const bool bNote =
            n >= 0 && PlatformEcritTout(n, sLigne.data(), sLigne.size()) && fsync(n) == 0;
        if (n >= 0)
            close(n);
        if (!bNote)
            return false;
    }
    m_tabCrees.push_back(sNom);
    m_bDossierChange = true;
    // A second name of the same bytes: none of them written again.
    const int64_t nSource = sSource.empty() ? -1 : nTaille(sSource);
    if (nSource >= 0 && nSource <= TAILLE_VALEUR_MAPI_MAX &&
        (pOctets == nullptr || static_cast<size_t>(nSource) == pOctets->size()) &&
        link(sSource.c_str(), sCible.c_str()) == 0)
        return true;
    OctetsMapi Copie;
    if (pOctets == nullptr)
    {
        bool bAbsent = false;
        // No larger than a value may be: the source's file may have been changed from outside.
        if (pOuvert != nullptr
                ? !pOuvert->bLit(TAILLE_VALEUR_MAPI_MAX, Copie)
                : sSource.empty() || !bLitChemin(sSource, TAILLE_VALEUR_MAPI_MAX, Copie, bAbsent))
            return false;
        pOctets = &Copie;
    }
    const int n = open(sCible.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (n < 0)
        return false;
    const bool bReussi = PlatformEcritTout(n, pOctets->data(), pOctets->size()) && fsync(n) == 0;
    close(n);
    return bReussi;
}

bool CFichiersValeurs::bLit(const std::string& sNom, size_t nMax, OctetsMapi& o,
                            bool& bAbsent) const
{
    bAbsent = false;
    return bDossierSur() && bLitChemin(sChemin(sNom), nMax, o, bAbsent);
}

bool CFichiersValeurs::bLitChemin(const std::string& sChemin, size_t nMax, OctetsMapi& o,
                                  bool& bAbsent)
{
    const auto p = CFichierOuvert::pOuvre(sChemin, bAbsent);
    return p != nullptr && p->bLit(nMax, o);
}

bool CFichiersValeurs::bAvantValidation()
{
    if (!m_bDossierChange)
        return true;
    m_bDossierChange = false;
    return bSynchronise(m_sDossier, O_RDONLY | O_DIRECTORY);
}

void CFichiersValeurs::Fin(bool bValidee)
{
    // Committed, the names dropped go (the journal keeps those made: the next writer finds them
    // named by their rows); rolled back, the files made go.
    for (const std::string& sNom : bValidee ? m_tabOublies : m_tabCrees)
        Supprime(sNom);
    m_tabOublies.clear();
    m_tabCrees.clear();
    m_bDossierChange = false;
}

bool CFichiersValeurs::bJournal(const std::function<bool(const std::string&)>& Traite) const
{
    if (!bDossierSur() || nTaille(sChemin(JOURNAL)) <= 0)
        return false;
    const int n = open(sChemin(JOURNAL).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (n < 0)
        return false;
    // Read in blocks, each line kept up to a bound above the longest name made: a longer one
    // (damage, or another program's) is skipped whole without being held, as is any line that
    // is not a name.
    constexpr size_t LIGNE_MAX = 64;
    char tabBloc[65536];
    std::string sLigne;
    bool bTropLongue = false;
    bool bReussi = true;
    auto Fin = [&] {
        const bool bSuite = bTropLongue || !bNomValide(sLigne) || Traite(sLigne);
        sLigne.clear();
        bTropLongue = false;
        return bSuite;
    };
    for (;;)
    {
        const ssize_t r = read(n, tabBloc, sizeof tabBloc);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
        {
            // The last line may lack its end (a writer killed while noting it).
            bReussi = r == 0 && (sLigne.empty() && !bTropLongue ? true : Fin());
            break;
        }
        for (ssize_t i = 0; i < r && bReussi; ++i)
        {
            if (tabBloc[i] == '\n')
                bReussi = Fin();
            else if (sLigne.size() < LIGNE_MAX)
                sLigne += tabBloc[i];
            else
                bTropLongue = true;
        }
        if (!bReussi)
            break;
    }
    close(n);
    return bReussi;
}

void CFichiersValeurs::VideJournal() const
{
    // Never through a link: neither the folder nor the journal.
    if (!bDossierSur())
        return;
    const int n = open(sChemin(JOURNAL).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (n < 0)
        return;
    struct stat Etat
    {
    };
    if (fstat(n, &Etat) == 0 && S_ISREG(Etat.st_mode))
        ftruncate(n, 0);
    close(n);
}

void CFichiersValeurs::Supprime(const std::string& sNom) const
{
    if (bNomValide(sNom) && bDossierSur())
        unlink(sChemin(sNom).c_str());
}
