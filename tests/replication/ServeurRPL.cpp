// The stand-in replication server of the tests: a process that holds the master database (the
// host's SQLite database) and its master replica, and answers the replication library's requests
// on loopback with files the replication component makes through the host stand-in: subscribers
// from HCreateSubscriberReplica, exchange files from HCreateMoveableReplica, uploads applied with
// HSynchronizeReplica. Started in test mode, it also takes requests whose names start with "@",
// with which tests script its answers and read its state.
//
// ServeurRPL [--essai] <folder> <schema file> <file list> <user> <password> [<user> <password>
// ...]: the folder becomes its device root; it prints its port on its first line and serves until
// it is stopped. Each connection has a thread of its own; the requests themselves run one at a
// time on the main thread, which alone touches the database and the component. Who owns each
// subscriber is kept beside it (\Abonnes\<name>.titulaire) and read back at start. Strangers hold
// little: a place goes first to whoever sends its request slowest, and a request holds 64 KiB at
// most until its session is checked.
#include "RequeteServeurRPL.h"

#include <host/BaseHote.h>
#include <host/ConversionHote.h>
#include <host/EchangeRPL.h>
#include <host/ErreurHote.h>
#include <host/HoteComposante.h>
#include <host/RubriquesHote.h>
#include <host/Slots.h>
#include <host/VMHote.h>
#include <host/ValeurHote.h>

#include <platform/DeviceRoot.h>
#include <platform/Module.h>
#include <platform/Testing.h>
#include <platform/Text.h>
#include <platform/Time.h>

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using hote::ChampsRPL;

namespace
{
// Codes of the server's refusals.
constexpr int REFUS_IDENTIFICATION = 7;
constexpr int REFUS_SANS_RPA = 12;
constexpr int REFUS_SESSION = 20;
constexpr int REFUS_DEMANDE = 21;
constexpr int REFUS_ABONNE = 22;
constexpr int REFUS_MOTEUR = 30;

// Connections served at once. A newcomer beyond them takes the place of one still waiting for
// its request (bPlaceConnexion), so that strangers holding connections open lock nobody out.
constexpr size_t CONNEXIONS_MAX = 32;
// Subscribers a user may have: each subscription makes one, and a device subscribing anew leaves
// the former one unused, so without a bound one user's client would fill the server's disk.
constexpr size_t ABONNES_MAX = 64;

constexpr const char16_t* MAITRE = u"\\Maitre";

hote::CHoteComposante g_Composante;

// A session holds the user and the password that opened it.
struct stSession
{
    std::string sUtilisateur;
    std::string sMotDePasse;
};

// A refusal scripted for a procedure: its code (any text) and message, for so many requests
// (-1: all).
struct stRefus
{
    std::string sCode;
    std::string sMessage;
    int nFois = 0;
};

struct stServeur
{
    bool bEssai = false;                           // the "@" requests are taken
    std::map<std::string, std::string> tabComptes; // user -> password
    std::u16string sFichiers;
    std::u16string sMaitre;                           // the master description
    std::map<std::string, stSession> tabSessions;     // token -> session
    std::map<std::string, std::string> tabNumeros;    // subscriber number -> name
    std::map<std::string, std::string> tabTitulaires; // subscriber name -> the user it belongs to
    std::map<std::string, std::u16string> tabPrets;   // name -> exchange file made for it
    std::deque<int> tabEtats;                         // scripted VerifieRPA answers
    bool bDernierEtatReste = false;
    std::map<std::string, stRefus> tabRefus;
    std::map<std::string, int> tabDelais; // ms before answering
    std::string sCheminRPA;               // the path sGetRPA names instead of a file name
    std::vector<std::string> tabJournal;  // test mode only
} g_Serveur;

std::u16string U(const std::string& s)
{
    return PlatformDepuisUtf8(s);
}

void* Contexte()
{
    return hote::CBaseHote::Instance().pContexte();
}

// A language function of the component; false with the component's message.
bool bAppelle(const char16_t* pszFonction, const std::vector<hote::stValeurHote>& tab,
              int64_t& nResultat, std::string& sErreur)
{
    hote::stResultatHote Resultat;
    const hote::stFonctionHote* pFonction = g_Composante.pTrouveFonction(pszFonction);
    if (pFonction == nullptr || !g_Composante.bAppelle(*pFonction, tab, Resultat, sErreur))
        return false;
    nResultat = Resultat.nEntier;
    if (nResultat != 0)
        return true;
    sErreur =
        PlatformVersUtf8(pszFonction) + ": " +
        PlatformVersUtf8(hote::LitObjetErreur(hote::nAppelleSlot<void*>(Contexte(), 265)).sMessage);
    return false;
}

fs::path Reel(const std::u16string& sDevice)
{
    return PlatformCheminNatif(sDevice.c_str());
}

std::vector<fs::path> Fichiers(const std::u16string& sDossier, const std::string& sExtension)
{
    std::vector<fs::path> tab;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(Reel(sDossier), e))
    {
        if (f.path().extension() == sExtension)
            tab.push_back(f.path());
    }
    return tab;
}

std::string sLit(const fs::path& Chemin)
{
    std::ifstream f(Chemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool bNomSimple(const std::string& s)
{
    if (s.empty() || s.size() > 64)
        return false;
    for (const char c : s)
    {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return false;
    }
    return true;
}

// A little-endian 32-bit word of the bytes at that position; false when they end before it.
bool bLitMot(const std::string& s, size_t nPosition, uint32_t& n)
{
    if (nPosition > s.size() || s.size() - nPosition < 4)
        return false;
    n = 0;
    for (size_t i = 4; i-- > 0;)
        n = n << 8 | static_cast<uint8_t>(s[nPosition + i]);
    return true;
}

// The subscriber number an exchange file's header gives: the file starts with the header record's
// size and the record, whose record header (its own size, the writer's version, the lowest version
// that reads it) precedes the record's length, counting itself, and the subscriber number. False
// when the bytes hold no such header, each field bounded by the one that holds it.
bool bAbonneEchange(const std::string& sOctets, uint32_t& nAbonne)
{
    uint32_t nTaille = 0;
    if (!bLitMot(sOctets, 0, nTaille) || nTaille > sOctets.size() - 4)
        return false;
    const std::string sEnreg = sOctets.substr(4, nTaille);
    uint32_t nEntete = 0;
    uint32_t nVersionMin = 0;
    uint32_t nLongueur = 0;
    return bLitMot(sEnreg, 0, nEntete) && nEntete >= 12 && bLitMot(sEnreg, 8, nVersionMin) &&
           nVersionMin <= 1 && bLitMot(sEnreg, nEntete, nLongueur) && nLongueur >= 8 &&
           nLongueur <= sEnreg.size() - nEntete && bLitMot(sEnreg, nEntete + 4, nAbonne);
}

// Records.

// @ecrit file key value item value ...: the record of that key added or changed.
bool bEcritEnregistrement(const ChampsRPL& R)
{
    if (R.size() < 4 || R.size() % 2 != 0)
        return false;
    const std::u16string sFichier = U(R[1]);
    alignas(8) uint8_t Cle[hote::valeur::TAILLE];
    hote::InitialiseValeur(Cle);
    int32_t nStatut = 0;
    const hote::stValeurHote v = hote::ValeurTexte(U(R[3]));
    hote::bPoseValeur(Cle, hote::PivotDe(v), hote::nTypeNaturel(v), nStatut);
    hote::nAppelleSlot<int32_t>(Contexte(), 250, sFichier.c_str(), U(R[2]).c_str(), Cle, 0x4000);
    hote::LibereValeur(Cle);
    int32_t bTrouve = 0;
    hote::nAppelleSlot<int32_t>(Contexte(), 130, &bTrouve, sFichier.c_str());
    if (bTrouve == 0)
        hote::nAppelleSlot<int32_t>(Contexte(), 110, sFichier.c_str(), u"*");
    for (size_t i = 2; i + 1 < R.size(); i += 2)
    {
        if (!hote::bEcritRubriqueTexte(Contexte(), sFichier, U(R[i]), U(R[i + 1])))
            return false;
    }
    return (bTrouve != 0
                ? hote::nAppelleSlot<int32_t>(Contexte(), 97, sFichier.c_str(), 0, 0, 1024)
                : hote::nAppelleSlot<int32_t>(Contexte(), 16, sFichier.c_str(), 1024)) != 0;
}

// @lignes file key item ...: each record in key order, its items joined by ":", then a space.
std::string sLignes(const ChampsRPL& R)
{
    std::string s;
    if (R.size() < 3)
        return s;
    const std::u16string sFichier = U(R[1]);
    const std::u16string sCle = U(R[2]);
    for (int32_t b =
             hote::nAppelleSlot<int32_t>(Contexte(), 92, sFichier.c_str(), sCle.c_str(), 128);
         b != 0;
         b = hote::nAppelleSlot<int32_t>(Contexte(), 95, sFichier.c_str(), sCle.c_str(), 128))
    {
        for (size_t i = 2; i < R.size(); ++i)
            s += (i > 2 ? ":" : "") + hote::sLitRubriqueTexte(Contexte(), sFichier, U(R[i]));
        s += " ";
    }
    return s;
}

// Requests.

ChampsRPL Ok(std::string s = "", std::string sOctets = "")
{
    return {"0", std::move(s), std::move(sOctets)};
}

ChampsRPL Refus(int nCode, std::string sMessage)
{
    return {std::to_string(nCode), std::move(sMessage)};
}

// A session token nobody can guess: 128 bits of the system's random source, in hexadecimal.
bool bNouveauJeton(std::string& sJeton)
{
    uint8_t tab[16];
    for (size_t n = 0; n < sizeof(tab);)
    {
        const ssize_t nLus = getrandom(tab + n, sizeof(tab) - n, 0);
        if (nLus < 0 && errno != EINTR)
            return false;
        n += nLus > 0 ? static_cast<size_t>(nLus) : 0;
    }
    static constexpr char HEXA[] = "0123456789abcdef";
    sJeton.clear();
    for (const uint8_t n : tab)
    {
        sJeton += HEXA[n >> 4];
        sJeton += HEXA[n & 15];
    }
    return true;
}

// The connections' threads check the session of a large request while the main thread opens
// sessions. A session is never forgotten, so what this answers stays valid.
std::mutex g_VerrouSessions;

// The session of that token, while its user and password are still an account's.
const stSession* pSessionVivante(const std::string& sJeton)
{
    const std::lock_guard<std::mutex> Garde(g_VerrouSessions);
    const auto it = g_Serveur.tabSessions.find(sJeton);
    if (it == g_Serveur.tabSessions.end())
        return nullptr;
    const auto itCompte = g_Serveur.tabComptes.find(it->second.sUtilisateur);
    return itCompte != g_Serveur.tabComptes.end() && itCompte->second == it->second.sMotDePasse
               ? &it->second
               : nullptr;
}

// The session a request carries.
const stSession* pSession(const ChampsRPL& R)
{
    return R.size() < 2 ? nullptr : pSessionVivante(R[1]);
}

// The subscriber a number or a name designates, when it belongs to the session's user; empty
// otherwise, so that a session learns nothing of other users' subscribers.
std::string sAbonne(const stSession& Session, const std::string& s)
{
    const auto it = g_Serveur.tabNumeros.find(s);
    const std::string sNom = it != g_Serveur.tabNumeros.end() ? it->second : s;
    const auto itTitulaire = g_Serveur.tabTitulaires.find(sNom);
    return itTitulaire != g_Serveur.tabTitulaires.end() &&
                   itTitulaire->second == Session.sUtilisateur
               ? sNom
               : std::string();
}

// The file beside a subscriber's folder that names the user it belongs to and its number, one a
// line: the server's memory of them does not survive a restart.
fs::path CheminTitulaire(const std::string& sAbonne)
{
    return Reel(u"\\Abonnes\\" + U(sAbonne) + u".titulaire");
}

bool bEcritTitulaire(const std::string& sAbonne, const std::string& sUtilisateur,
                     const std::string& sNumero)
{
    const fs::path Chemin = CheminTitulaire(sAbonne);
    fs::path Temporaire = Chemin;
    Temporaire += "~";
    {
        std::ofstream f(Temporaire, std::ios::binary | std::ios::trunc);
        if (!(f << sUtilisateur << "\n" << sNumero << "\n") || !f.flush())
            return false;
    }
    std::error_code e;
    fs::rename(Temporaire, Chemin, e);
    if (e)
        fs::remove(Temporaire, e);
    return !e;
}

// The owners kept beside the subscribers; a file that does not read as one is left out, and its
// subscriber refused as before (its name stays taken by its folder).
void LitTitulaires()
{
    // A file of ours holds a user's name and a number: one that is no regular file (a pipe would
    // hold the start, a link may lead to an endless file) or is larger is not read.
    constexpr uintmax_t TAILLE_MAX_TITULAIRE = 4096;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(Reel(u"\\Abonnes"), e))
    {
        const std::string sAbonne = f.path().stem().string();
        std::error_code eFichier;
        if (f.path().extension() != ".titulaire" || !bNomSimple(sAbonne) ||
            !f.is_regular_file(eFichier) || f.is_symlink(eFichier) ||
            f.file_size(eFichier) > TAILLE_MAX_TITULAIRE || eFichier)
            continue;
        std::ifstream Fichier(f.path(), std::ios::binary);
        std::string sTexte(TAILLE_MAX_TITULAIRE, '\0');
        Fichier.read(sTexte.data(), static_cast<std::streamsize>(sTexte.size()));
        sTexte.resize(static_cast<size_t>(Fichier.gcount()));
        std::istringstream Lignes(sTexte);
        std::string sUtilisateur;
        std::string sNumero;
        if (!std::getline(Lignes, sUtilisateur) || !std::getline(Lignes, sNumero) ||
            sUtilisateur.empty() || sNumero.empty() || sNumero.size() > 10 ||
            sNumero.find_first_not_of("0123456789") != std::string::npos)
            continue;
        g_Serveur.tabNumeros[sNumero] = sAbonne;
        g_Serveur.tabTitulaires[sAbonne] = sUtilisateur;
    }
}

// The subscriber name a new subscription takes: the replica's name, or when a device subscribed
// under it already, the name followed by "-2", "-3", ... Each device is a subscriber of its own,
// with its own description, exchange files and synchronisation state.
std::string sNomLibre(const std::string& sReplica)
{
    std::string sNom = sReplica;
    for (int n = 2;
         g_Serveur.tabTitulaires.count(sNom) != 0 || fs::exists(Reel(u"\\Abonnes\\" + U(sNom)));
         ++n)
        sNom = sReplica + "-" + std::to_string(n);
    return sNom;
}

ChampsRPL Controle(const ChampsRPL& R)
{
    const std::string& sNom = R[0];
    if (sNom == "@etats")
    {
        // The next VerifieRPA answers; "*" last: the last one stays.
        g_Serveur.tabEtats.clear();
        g_Serveur.bDernierEtatReste = false;
        for (size_t i = 1; i < R.size(); ++i)
        {
            if (R[i] == "*")
                g_Serveur.bDernierEtatReste = true;
            else
                g_Serveur.tabEtats.push_back(std::atoi(R[i].c_str()));
        }
        return Ok();
    }
    if (sNom == "@refus" && R.size() >= 5)
    {
        g_Serveur.tabRefus[R[1]] = {R[2], R[3], std::atoi(R[4].c_str())};
        return Ok();
    }
    if (sNom == "@delai" && R.size() >= 3)
    {
        g_Serveur.tabDelais[R[1]] = std::atoi(R[2].c_str());
        return Ok();
    }
    if (sNom == "@chemin" && R.size() >= 2)
    {
        g_Serveur.sCheminRPA = R[1];
        return Ok();
    }
    if (sNom == "@horloge")
    {
        // The clock fixed at a file time (100-nanosecond units), or the machine's again.
        if (R.size() < 2)
        {
            PlatformFixeHorloge(nullptr);
            return Ok();
        }
        const uint64_t n = std::strtoull(R[1].c_str(), nullptr, 10);
        const FILETIME Fichier{static_cast<DWORD>(n), static_cast<DWORD>(n >> 32)};
        SYSTEMTIME Heure{};
        if (!FileTimeToSystemTime(&Fichier, &Heure))
            return Refus(REFUS_DEMANDE, "not a time: " + R[1]);
        PlatformFixeHorloge(&Heure);
        return Ok();
    }
    if (sNom == "@journal")
    {
        std::string s;
        for (const std::string& sLigne : g_Serveur.tabJournal)
            s += sLigne + "\n";
        return Ok(s);
    }
    if (sNom == "@ecrit")
        return bEcritEnregistrement(R) ? Ok() : Refus(REFUS_DEMANDE, "record not written");
    if (sNom == "@lignes")
        return Ok(sLignes(R));
    return Refus(REFUS_DEMANDE, "unknown request " + sNom);
}

ChampsRPL Procedure(const ChampsRPL& R)
{
    const std::string& sNom = R[0];
    if (g_Serveur.bEssai)
    {
        // The session, the password and the bytes of a file stay out of the journal.
        std::string sLigne = sNom + "(";
        const size_t nDebut = sNom == "bInit" ? 1 : 2;
        const size_t nFin = sNom == "bInit" ? 2 : sNom == "UploadRPA" ? 4 : R.size();
        for (size_t i = nDebut; i < std::min(nFin, R.size()); ++i)
            sLigne += (i > nDebut ? "|" : "") + R[i];
        g_Serveur.tabJournal.push_back(sLigne + ")");
    }

    if (auto it = g_Serveur.tabRefus.find(sNom);
        it != g_Serveur.tabRefus.end() && it->second.nFois != 0)
    {
        if (it->second.nFois > 0)
            --it->second.nFois;
        return {it->second.sCode, it->second.sMessage};
    }
    if (sNom == "bInit")
    {
        const auto it =
            R.size() >= 3 ? g_Serveur.tabComptes.find(R[1]) : g_Serveur.tabComptes.end();
        if (it == g_Serveur.tabComptes.end() || it->second != R[2])
            return Refus(REFUS_IDENTIFICATION, "unknown user or wrong password");
        std::string sJeton;
        if (!bNouveauJeton(sJeton))
            return Refus(REFUS_DEMANDE, "no session token: " + std::string(std::strerror(errno)));
        const std::lock_guard<std::mutex> Garde(g_VerrouSessions);
        g_Serveur.tabSessions[sJeton] = {R[1], R[2]};
        return Ok(sJeton);
    }
    const stSession* pS = pSession(R);
    if (pS == nullptr)
        return Refus(REFUS_SESSION, "no such session");
    std::string sErreur;
    int64_t n = 0;
    if (sNom == "VideParametreFiltre" || sNom == "AjouteParametreFiltre")
        return Ok();
    if (sNom == "nAbonne" && R.size() >= 3)
    {
        if (!bNomSimple(R[2]))
            return Refus(REFUS_DEMANDE, "not a subscriber name: " + R[2]);
        const auto nAbonnes = std::count_if(
            g_Serveur.tabTitulaires.begin(), g_Serveur.tabTitulaires.end(),
            [pS](const auto& Titulaire) { return Titulaire.second == pS->sUtilisateur; });
        if (static_cast<size_t>(nAbonnes) >= ABONNES_MAX)
            return Refus(REFUS_DEMANDE, "too many subscribers for " + pS->sUtilisateur);
        const std::string sAbonneNouveau = sNomLibre(R[2]);
        const std::u16string sDossier = u"\\Abonnes\\" + U(sAbonneNouveau);
        fs::create_directories(Reel(sDossier));
        if (!bAppelle(u"HCreateSubscriberReplica",
                      {hote::ValeurTexte(g_Serveur.sMaitre), hote::ValeurTexte(sDossier),
                       hote::ValeurTexte(U(sAbonneNouveau)), hote::ValeurEntier(-1),
                       hote::ValeurTexte(g_Serveur.sFichiers)},
                      n, sErreur))
            return Refus(REFUS_MOTEUR, sErreur);
        // Unkept, the owner would be lost at the next restart: the subscriber then stays unused.
        if (!bEcritTitulaire(sAbonneNouveau, pS->sUtilisateur, std::to_string(n)))
            return Refus(REFUS_DEMANDE, "the owner of " + sAbonneNouveau + " could not be kept");
        g_Serveur.tabNumeros[std::to_string(n)] = sAbonneNouveau;
        g_Serveur.tabTitulaires[sAbonneNouveau] = pS->sUtilisateur;
        return Ok(std::to_string(n));
    }
    // The other requests concern one subscriber of the session's user.
    static const std::set<std::string> PAR_ABONNE = {"GetRPL", "GenererRPA", "VerifieRPA",
                                                     "sGetRPA", "UploadRPA"};
    if (PAR_ABONNE.count(sNom) == 0 || R.size() < (sNom == "UploadRPA" ? 5u : 3u))
        return Refus(REFUS_DEMANDE, "unknown request " + sNom);
    const std::string sQui = sAbonne(*pS, R[2]);
    if (sQui.empty())
        return Refus(REFUS_ABONNE, "no subscriber " + R[2]);
    if (sNom == "GetRPL")
    {
        const auto tab = Fichiers(u"\\Abonnes\\" + U(sQui), ".RPL");
        if (tab.size() != 1)
            return Refus(REFUS_ABONNE, "no subscriber description for " + R[2]);
        return Ok("", sLit(tab[0]));
    }
    if (sNom == "GenererRPA")
    {
        const auto tabAvant = Fichiers(MAITRE, ".RPA");
        if (!bAppelle(u"HCreateMoveableReplica",
                      {hote::ValeurTexte(g_Serveur.sMaitre), hote::ValeurTexte(U(sQui)),
                       hote::ValeurTexte(u"")},
                      n, sErreur))
            return Refus(REFUS_MOTEUR, sErreur);
        // The new file carries everything the one made before it did (an exchange carries all
        // since the oldest generation kept), and only the newest is ever fetched: the one it
        // replaces goes, so that a client asking again and again leaves one file, not one each.
        const std::set<fs::path> Avant(tabAvant.begin(), tabAvant.end());
        for (const fs::path& p : Fichiers(MAITRE, ".RPA"))
        {
            if (Avant.count(p) != 0)
                continue;
            std::u16string& sPret = g_Serveur.tabPrets[sQui];
            std::error_code e;
            if (!sPret.empty() && sPret != U(p.string()))
                fs::remove(PlatformVersUtf8(sPret), e);
            sPret = U(p.string());
        }
        return Ok();
    }
    if (sNom == "VerifieRPA")
    {
        int nEtat = g_Serveur.tabPrets.count(sQui) != 0 ? 1 : 0;
        if (!g_Serveur.tabEtats.empty())
        {
            nEtat = g_Serveur.tabEtats.front();
            if (g_Serveur.tabEtats.size() > 1 || !g_Serveur.bDernierEtatReste)
                g_Serveur.tabEtats.pop_front();
        }
        return nEtat == 0 ? Refus(REFUS_SANS_RPA, "no exchange file for " + R[2])
                          : Ok(std::to_string(nEtat));
    }
    if (sNom == "sGetRPA")
    {
        const auto it = g_Serveur.tabPrets.find(sQui);
        if (it == g_Serveur.tabPrets.end())
            return Refus(REFUS_SANS_RPA, "no exchange file for " + R[2]);
        const fs::path Chemin = PlatformVersUtf8(it->second);
        ChampsRPL Reponse =
            Ok(g_Serveur.sCheminRPA.empty() ? Chemin.filename().string() : g_Serveur.sCheminRPA,
               sLit(Chemin));
        fs::remove(Chemin);
        g_Serveur.tabPrets.erase(it);
        return Reponse;
    }
    // UploadRPA. The file names the subscriber whose changes it carries: it must be the one the
    // session reaches, or a session would write into the master as another user's subscriber.
    if (!hote::bNomEchangeRPL(R[3]))
        return Refus(REFUS_DEMANDE, "not an exchange file name: " + R[3]);
    uint32_t nAbonneFichier = 0;
    if (!bAbonneEchange(R[4], nAbonneFichier))
        return Refus(REFUS_DEMANDE, "no exchange file header in " + R[3]);
    const auto itNumero = g_Serveur.tabNumeros.find(std::to_string(nAbonneFichier));
    if (itNumero == g_Serveur.tabNumeros.end() || itNumero->second != sQui)
        return Refus(REFUS_ABONNE, R[3] + " is not an exchange file of " + R[2]);
    fs::create_directories(Reel(u"\\Recus"));
    const std::u16string sRecu = u"\\Recus\\" + U(R[3]);
    if (!(std::ofstream(Reel(sRecu), std::ios::binary) << R[4]))
        return Refus(REFUS_DEMANDE, "the exchange file could not be written");
    if (!bAppelle(
            u"HSynchronizeReplica",
            {hote::ValeurTexte(g_Serveur.sMaitre), hote::ValeurTexte(sRecu), hote::ValeurEntier(1)},
            n, sErreur))
    {
        // Only what the master took stays among the received files.
        std::error_code e;
        fs::remove(Reel(sRecu), e);
        return Refus(REFUS_MOTEUR, sErreur);
    }
    return Ok("1");
}

// A request and how long its answer waits (a scripted delay).
struct stTravail
{
    ChampsRPL Requete;
    std::promise<std::pair<ChampsRPL, int>> Reponse;
};

std::pair<ChampsRPL, int> Traite(const ChampsRPL& R)
{
    const bool bControle = R[0].rfind('@', 0) == 0;
    // Out of test mode the scripting requests do not exist.
    if (bControle && !g_Serveur.bEssai)
        return {Refus(REFUS_DEMANDE, "unknown request " + R[0]), 0};
    const auto it = g_Serveur.tabDelais.find(R[0]);
    const int nDelai = it != g_Serveur.tabDelais.end() ? it->second : 0;
    try
    {
        return {bControle ? Controle(R) : Procedure(R), nDelai};
    }
    catch (const std::exception& e)
    {
        return {Refus(REFUS_DEMANDE, e.what()), nDelai};
    }
}

// Requests wait here for the main thread.
std::mutex g_Verrou;
std::condition_variable g_Arrivee;
std::deque<std::shared_ptr<stTravail>> g_File;

// The connections served, by their number of arrival: their socket, when they came, and whether
// their request is read (only one still waiting for it may be let go for a newcomer). A connection
// leaves the table before its socket is closed, so that a socket in the table is always its own.
using Horloge = std::chrono::steady_clock;
struct stConnexion
{
    int nSocket = -1;
    bool bLue = false;
    Horloge::time_point Arrivee;
};
std::mutex g_VerrouConnexions;
std::map<uint64_t, stConnexion> g_Connexions;

// One connection on a thread of its own: a slow or silent client holds only this thread, and
// only for the time a frame's head or a whole frame may take.
void Sert(uint64_t nNumero, int nConnexion)
{
    // Shared with the main thread, which may still be leaving set_value when the answer is read.
    const auto pTravail = std::make_shared<stTravail>();
    stRequeteRPL Requete;
    const bool bRecue = bLitRequeteServeurRPL(nConnexion, Requete, [](const std::string& sJeton) {
        return pSessionVivante(sJeton) != nullptr;
    });
    bool bGardee = false;
    {
        const std::lock_guard<std::mutex> Garde(g_VerrouConnexions);
        const auto it = g_Connexions.find(nNumero);
        bGardee = it != g_Connexions.end();
        if (bGardee)
            it->second.bLue = true;
    }
    if (bRecue && bGardee && Requete.nRejet != eRejetRPL::AUCUN)
    {
        // Refused here, without the main thread, since it was not read whole.
        hote::bEnvoieTrameRPL(nConnexion,
                              Requete.nRejet == eRejetRPL::SANS_SESSION
                                  ? Refus(REFUS_SESSION, "no such session")
                                  : Refus(REFUS_DEMANDE, "request too large"),
                              hote::RPL_DELAI_MS);
    }
    else if (bRecue && bGardee)
    {
        pTravail->Requete = std::move(Requete.tabChamps);
        auto Futur = pTravail->Reponse.get_future();
        {
            const std::lock_guard<std::mutex> Garde(g_Verrou);
            g_File.push_back(pTravail);
        }
        g_Arrivee.notify_one();
        const auto [Reponse, nDelai] = Futur.get();
        std::this_thread::sleep_for(std::chrono::milliseconds(nDelai));
        hote::bEnvoieTrameRPL(nConnexion, Reponse, hote::RPL_DELAI_MS);
    }
    {
        const std::lock_guard<std::mutex> Garde(g_VerrouConnexions);
        g_Connexions.erase(nNumero);
    }
    close(nConnexion);
}

// The bytes the kernel saw arrive on a connection; 0 for a connection it cannot tell of, which
// so counts as one that sent nothing.
uint64_t nRecus(int nSocket)
{
    tcp_info Info{};
    socklen_t nTaille = sizeof(Info);
    if (getsockopt(nSocket, IPPROTO_TCP, TCP_INFO, &Info, &nTaille) == 0 &&
        nTaille >= offsetof(tcp_info, tcpi_bytes_received) + sizeof(Info.tcpi_bytes_received))
        return Info.tcpi_bytes_received;
    return 0;
}

// The pace a connection has kept, in bytes a second: the bytes come over the time since it came.
// A client sending its request sends thousands a second; a stranger trickling a byte now and then,
// or stopped a byte short of a frame, a few, and one that stopped sending looks slower the longer
// it waits. The size its frame announces counts for nothing: a stranger nearly done with a tiny
// frame is no nearer its end than one that stopped at the start of a large one. A pace is judged
// over a second at least: a stranger that came a few microseconds ago with a few bytes would
// otherwise look quicker than a client halfway through its frame.
uint64_t nDebit(const stConnexion& C, uint64_t nOctets, Horloge::time_point Maintenant)
{
    constexpr int64_t DUREE_JUGEE_MIN = 1000000;
    const auto nEcoule =
        std::chrono::duration_cast<std::chrono::microseconds>(Maintenant - C.Arrivee).count();
    return nOctets * DUREE_JUGEE_MIN / static_cast<uint64_t>(std::max(nEcoule, DUREE_JUGEE_MIN));
}

// Room for one more connection: false when every connection has its request read already. The
// one let go is, among those still waiting for their request, the first arrived that has not
// sent a whole head, else the one that has kept the slowest pace: a client sending its request
// keeps its place while strangers trickling bytes, stopped short of a frame's end or sending
// nothing come and go, however recently their last byte came.
bool bPlaceConnexion()
{
    if (g_Connexions.size() < CONNEXIONS_MAX)
        return true;
    const auto Maintenant = Horloge::now();
    auto itChoisie = g_Connexions.end();
    uint64_t nPire = 0;
    for (auto it = g_Connexions.begin(); it != g_Connexions.end(); ++it)
    {
        if (it->second.bLue)
            continue;
        const uint64_t nOctets = nRecus(it->second.nSocket);
        if (nOctets < hote::RPL_TETE)
        {
            itChoisie = it;
            break;
        }
        const uint64_t nRythme = nDebit(it->second, nOctets, Maintenant);
        if (itChoisie == g_Connexions.end() || nRythme < nPire)
        {
            itChoisie = it;
            nPire = nRythme;
        }
    }
    if (itChoisie == g_Connexions.end())
        return false;
    shutdown(itChoisie->second.nSocket, SHUT_RDWR);
    g_Connexions.erase(itChoisie);
    return true;
}

void Accepte(int nEcoute)
{
    for (uint64_t nNumero = 1;; ++nNumero)
    {
        const int nConnexion = accept4(nEcoute, nullptr, nullptr, SOCK_CLOEXEC);
        if (nConnexion < 0)
        {
            if (errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const std::lock_guard<std::mutex> Garde(g_VerrouConnexions);
        if (!bPlaceConnexion())
        {
            close(nConnexion);
            continue;
        }
        g_Connexions[nNumero] = {nConnexion, false, Horloge::now()};
        try
        {
            std::thread(Sert, nNumero, nConnexion).detach();
        }
        catch (const std::system_error&)
        {
            g_Connexions.erase(nNumero);
            close(nConnexion);
        }
    }
}

std::u16string sCheminProgramme(const char* pszModule)
{
    char16_t szProgramme[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szProgramme, MAX_PATH);
    std::u16string s(szProgramme);
    return s.substr(0, s.find_last_of(u"/\\") + 1) + PlatformDepuisUtf8(pszModule);
}

int Echec(const std::string& s)
{
    std::fprintf(stderr, "ServeurRPL: %s\n", s.c_str());
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    const bool bEssai = argc > 1 && std::strcmp(argv[1], "--essai") == 0;
    if (bEssai)
    {
        --argc;
        ++argv;
    }
    if (argc < 6 || argc % 2 != 0)
        return Echec("usage: ServeurRPL [--essai] <folder> <schema> <files> <user> <password> ...");
    setenv("QZ_DEVICE_ROOT", argv[1], 1);
    g_Serveur.bEssai = bEssai;
    g_Serveur.sFichiers = U(argv[3]);
    for (int i = 4; i + 1 < argc; i += 2)
        g_Serveur.tabComptes[argv[i]] = argv[i + 1];
    hote::CVMHote::Instance().SetModule(nullptr);
    if (!g_Composante.bCharge(sCheminProgramme("ZN140RPL.so")))
        return Echec(g_Composante.sGetErreur());
    std::string sErreur;
    if (!hote::CBaseHote::Instance().bOuvre(
            sLit(argv[2]), (fs::path(argv[1]) / "maitre.sqlite").string(), sErreur))
        return Echec(sErreur);
    int64_t n = 0;
    fs::create_directories(Reel(MAITRE));
    if (!bAppelle(u"HSetReplication", {hote::ValeurEntier(2)}, n, sErreur) && n != -1)
        return Echec(sErreur);
    const auto tabMaitres = Fichiers(MAITRE, ".RPM");
    if (tabMaitres.empty() &&
        !bAppelle(u"HCreateMasterReplica", {hote::ValeurTexte(MAITRE)}, n, sErreur))
        return Echec(sErreur);
    const auto tabRPM = Fichiers(MAITRE, ".RPM");
    if (tabRPM.size() != 1)
        return Echec("no master description");
    g_Serveur.sMaitre = std::u16string(MAITRE) + u"\\" + U(tabRPM[0].filename().string());
    LitTitulaires();

    const int nEcoute = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Adresse{};
    Adresse.sin_family = AF_INET;
    Adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLongueur = sizeof(Adresse);
    if (nEcoute < 0 || bind(nEcoute, reinterpret_cast<sockaddr*>(&Adresse), sizeof(Adresse)) != 0 ||
        listen(nEcoute, 64) != 0 ||
        getsockname(nEcoute, reinterpret_cast<sockaddr*>(&Adresse), &nLongueur) != 0)
        return Echec("cannot listen");
    std::printf("%u\n", ntohs(Adresse.sin_port));
    std::fflush(stdout);
    std::thread(Accepte, nEcoute).detach();
    for (;;)
    {
        std::unique_lock<std::mutex> Verrou(g_Verrou);
        g_Arrivee.wait(Verrou, [] { return !g_File.empty(); });
        const std::shared_ptr<stTravail> pTravail = g_File.front();
        g_File.pop_front();
        Verrou.unlock();
        pTravail->Reponse.set_value(Traite(pTravail->Requete));
    }
}
