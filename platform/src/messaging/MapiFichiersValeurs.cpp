// Files of the large binaries of a store. Every file is made under the store's write lock and
// its name noted first in the folder's journal, so that what a process killed before its commit
// made is found by the next writer; a name is never given twice (a random part), so a file that
// no committed row names may go once no commit naming it can come back (CMagasinSql's sweep).
#include "MapiFichiersValeurs.h"

#include "Etat.h"
#include "MapiInterne.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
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

namespace
{
constexpr uint64_t PREMIER_SOMME = 0x9FB21C651E98DF25ull;

uint64_t nMot(const unsigned char* p)
{
    uint64_t n;
    std::memcpy(&n, p, sizeof n);
    return n;
}

uint64_t nRotation(uint64_t n, int nBits)
{
    return (n << nBits) | (n >> (64 - nBits));
}
} // namespace

void CSommeValeur::Bloc(uint64_t* pVoies, const unsigned char* p)
{
    for (int i = 0; i < 4; ++i)
        pVoies[i] = (pVoies[i] ^ nMot(p + 8 * i)) * PREMIER_SOMME;
}

void CSommeValeur::Ajoute(const unsigned char* p, size_t n)
{
    m_nOctets += n;
    if (m_nReste > 0)
    {
        const size_t nPris = std::min(n, sizeof m_tabReste - m_nReste);
        std::memcpy(m_tabReste + m_nReste, p, nPris);
        m_nReste += nPris;
        p += nPris;
        n -= nPris;
        if (m_nReste < sizeof m_tabReste)
            return;
        Bloc(m_tabVoies, m_tabReste);
        m_nReste = 0;
    }
    for (; n >= sizeof m_tabReste; p += sizeof m_tabReste, n -= sizeof m_tabReste)
        Bloc(m_tabVoies, p);
    std::memcpy(m_tabReste, p, n);
    m_nReste = n;
}

uint64_t CSommeValeur::nValeur() const
{
    uint64_t tabVoies[4];
    std::copy(std::begin(m_tabVoies), std::end(m_tabVoies), tabVoies);
    if (m_nReste > 0)
    {
        // The last bytes padded with zeroes: the count of bytes, mixed in below, tells them apart.
        unsigned char tabBloc[sizeof m_tabReste] = {};
        std::memcpy(tabBloc, m_tabReste, m_nReste);
        Bloc(tabVoies, tabBloc);
    }
    // Each lane enters once by an exclusive or: a change of one lane changes the sum.
    uint64_t n = tabVoies[0] ^ nRotation(tabVoies[1], 17) ^ nRotation(tabVoies[2], 31) ^
                 nRotation(tabVoies[3], 47) ^ (m_nOctets * PREMIER_SOMME);
    n ^= n >> 33;
    n *= 0xFF51AFD7ED558CCDull;
    n ^= n >> 33;
    return n;
}

stControleValeur CSommeValeur::Controle(const unsigned char* p, size_t n)
{
    CSommeValeur Somme;
    Somme.Ajoute(p, n);
    return {true, n, Somme.nValeur()};
}

CFichierOuvert::~CFichierOuvert()
{
    close(m_nDescripteur);
}

std::shared_ptr<CFichierOuvert>
CFichierOuvert::pOuvre(const std::string& sChemin, const stControleValeur& Controle, bool& bAbsent)
{
    // Not blocking: a pipe put in a file's place is refused by its check rather than waited on.
    const int n = open(sChemin.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    bAbsent = n < 0 && errno == ENOENT;
    if (n < 0)
        return nullptr;
    struct stat Etat
    {
    };
    const bool bLu = fstat(n, &Etat) == 0;
    if (!bLu && errno != EOVERFLOW)
    {
        close(n);
        return nullptr;
    }
    // The one check of every read, whatever reads it afterwards.
    const bool bJuste =
        bLu && S_ISREG(Etat.st_mode) && Etat.st_size >= 0 &&
        static_cast<uint64_t>(Etat.st_size) <= TAILLE_VALEUR_MAPI_MAX &&
        (!Controle.bConnu || static_cast<uint64_t>(Etat.st_size) == Controle.nTaille);
    std::shared_ptr<CFichierOuvert> p(new (std::nothrow) CFichierOuvert(
        n, bJuste ? static_cast<uint64_t>(Etat.st_size) : 0, Controle, !bJuste));
    if (p == nullptr)
        close(n);
    return p;
}

bool CFichierOuvert::bLitTout(size_t nPosition, unsigned char* p, size_t n) const
{
    size_t nLus = 0;
    while (nLus < n)
    {
        const ssize_t r =
            pread(m_nDescripteur, p + nLus, n - nLus, static_cast<off_t>(nPosition + nLus));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        nLus += static_cast<size_t>(r);
    }
    return true;
}

bool CFichierOuvert::bSommeJuste(CSommeValeur& Somme) const
{
    if (Somme.nOctets() != m_nTaille)
    {
        // Not read in order from its start: read again, in blocks.
        Somme = CSommeValeur{};
        std::vector<unsigned char> tabBloc(std::min<uint64_t>(m_nTaille, 256 * 1024));
        for (uint64_t nPosition = 0; nPosition < m_nTaille; nPosition += tabBloc.size())
        {
            const size_t n =
                static_cast<size_t>(std::min<uint64_t>(tabBloc.size(), m_nTaille - nPosition));
            if (!bLitTout(static_cast<size_t>(nPosition), tabBloc.data(), n))
                return false;
            Somme.Ajoute(tabBloc.data(), n);
        }
    }
    return Somme.nValeur() == m_Controle.nSomme;
}

bool CFichierOuvert::bLitA(size_t nPosition, unsigned char* p, size_t n, size_t& nLus,
                           bool& bCorrompu, CSommeValeur& Somme)
{
    std::lock_guard Verrou(m_Verrou);
    nLus = 0;
    bCorrompu = m_bCorrompu;
    if (m_bCorrompu)
        return false;
    if (nPosition >= m_nTaille)
        return true;
    n = static_cast<size_t>(std::min<uint64_t>(n, m_nTaille - nPosition));
    // Fewer bytes than at its opening: cut short since.
    if (!bLitTout(nPosition, p, n))
    {
        bCorrompu = m_bCorrompu = m_Controle.bConnu;
        return false;
    }
    nLus = n;
    if (!m_Controle.bConnu)
        return true;
    if (nPosition == Somme.nOctets())
        Somme.Ajoute(p, n);
    if (nPosition + n < m_nTaille)
        return true;
    if (!bSommeJuste(Somme))
    {
        nLus = 0;
        bCorrompu = m_bCorrompu = true;
        return false;
    }
    return true;
}

bool CFichierOuvert::bLit(OctetsMapi& o, bool& bCorrompu)
{
    std::lock_guard Verrou(m_Verrou);
    bCorrompu = m_bCorrompu;
    if (m_bCorrompu)
        return false;
    o.resize(static_cast<size_t>(m_nTaille));
    if (!bLitTout(0, o.data(), o.size()))
    {
        bCorrompu = m_bCorrompu = m_Controle.bConnu;
        return false;
    }
    if (!m_Controle.bConnu)
        return true;
    // The bytes answered are those checked, at every read.
    CSommeValeur Somme;
    Somme.Ajoute(o.data(), o.size());
    if (!bSommeJuste(Somme))
    {
        bCorrompu = m_bCorrompu = true;
        return false;
    }
    return true;
}

bool CFichiersValeurs::bLitLigne(const std::string& sValeur, std::string& sNom,
                                 stControleValeur& Controle) const
{
    Controle = stControleValeur{};
    if (!m_bControle)
    {
        sNom = sValeur;
        return bNomValide(sNom);
    }
    const size_t nPremier = sValeur.find(':');
    const size_t nSecond =
        nPremier == std::string::npos ? nPremier : sValeur.find(':', nPremier + 1);
    if (nSecond == std::string::npos)
        return false;
    sNom = sValeur.substr(0, nPremier);
    const std::string sTaille = sValeur.substr(nPremier + 1, nSecond - nPremier - 1);
    const std::string sSomme = sValeur.substr(nSecond + 1);
    if (!bNomValide(sNom) || sTaille.empty() || sTaille.size() > 8 ||
        sTaille.find_first_not_of("0123456789") != std::string::npos || sSomme.size() != 16 ||
        sSomme.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    Controle.nTaille = std::stoull(sTaille);
    Controle.nSomme = std::stoull(sSomme, nullptr, 16);
    Controle.bConnu = Controle.nTaille <= TAILLE_VALEUR_MAPI_MAX;
    return Controle.bConnu;
}

std::string CFichiersValeurs::sLigne(const std::string& sNom,
                                     const stControleValeur& Controle) const
{
    if (!m_bControle)
        return sNom;
    char szSomme[17];
    std::snprintf(szSomme, sizeof szSomme, "%016llx",
                  static_cast<unsigned long long>(Controle.nSomme));
    return sNom + ":" + std::to_string(Controle.nTaille) + ":" + szSomme;
}

bool CFichiersValeurs::bPose(int64_t nObjet, uint32_t nId, const std::string& sSource,
                             CFichierOuvert* pOuvert, const OctetsMapi* pOctets,
                             const stControleValeur* pSource, std::string& sNom,
                             stControleValeur& Controle)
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
    // The bytes' size and checksum, when the store keeps them: computed from the bytes when they
    // are in memory, else the source's, else read from the source (a file of a store that kept
    // none).
    OctetsMapi Copie;
    Controle = stControleValeur{};
    if (pOctets != nullptr)
        Controle = m_bControle ? CSommeValeur::Controle(pOctets->data(), pOctets->size())
                               : stControleValeur{false, pOctets->size(), 0};
    else if (pOuvert != nullptr && pOuvert->Controle().bConnu)
        Controle = pOuvert->Controle();
    else if (pOuvert == nullptr && pSource != nullptr && pSource->bConnu)
        Controle = *pSource;
    else if (m_bControle)
    {
        bool bAbsent = false;
        bool bCorrompu = false;
        if (pOuvert != nullptr ? !pOuvert->bLit(Copie, bCorrompu)
                               : sSource.empty() || !bLitChemin(sSource, stControleValeur{}, Copie,
                                                                bAbsent, bCorrompu))
            return false;
        pOctets = &Copie;
        Controle = CSommeValeur::Controle(Copie.data(), Copie.size());
    }
    const bool bTailleConnue = pOctets != nullptr || Controle.bConnu;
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
    // A second name of the same bytes: none of them written again. A file larger than a value
    // may be (grown from outside) is neither linked nor copied.
    const int64_t nSource = sSource.empty() ? -1 : nTaille(sSource);
    if (nSource >= 0 && nSource <= TAILLE_VALEUR_MAPI_MAX &&
        (!bTailleConnue || static_cast<uint64_t>(nSource) == Controle.nTaille) &&
        link(sSource.c_str(), sCible.c_str()) == 0)
        return true;
    if (pOctets == nullptr)
    {
        bool bAbsent = false;
        bool bCorrompu = false;
        // Checked as it is read: a damaged source is not copied.
        if (pOuvert != nullptr
                ? !pOuvert->bLit(Copie, bCorrompu)
                : sSource.empty() || !bLitChemin(sSource, Controle, Copie, bAbsent, bCorrompu))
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

bool CFichiersValeurs::bLit(const std::string& sNom, const stControleValeur& Controle,
                            OctetsMapi& o, bool& bAbsent, bool& bCorrompu) const
{
    bAbsent = false;
    bCorrompu = false;
    return bDossierSur() && bLitChemin(sChemin(sNom), Controle, o, bAbsent, bCorrompu);
}

bool CFichiersValeurs::bLitChemin(const std::string& sChemin, const stControleValeur& Controle,
                                  OctetsMapi& o, bool& bAbsent, bool& bCorrompu)
{
    bCorrompu = false;
    const auto p = CFichierOuvert::pOuvre(sChemin, Controle, bAbsent);
    return p != nullptr && p->bLit(o, bCorrompu);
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
