// The stand-in replication server of the tests: a process that holds the master database (the
// host's SQLite database) and its master replica, and answers the replication library's requests
// on loopback with files the replication component makes through the host stand-in: subscribers
// from HCreateSubscriberReplica, exchange files from HCreateMoveableReplica, uploads applied with
// HSynchronizeReplica. Tests script its answers with requests whose names start with "@".
//
// ServeurRPL <folder> <schema file> <file list> <user> <password>: the folder becomes its device
// root; it prints its port on its first line and serves until it is stopped.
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
#include <platform/Text.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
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
constexpr int REFUS_MOTEUR = 30;

constexpr const char16_t* MAITRE = u"\\Maitre";

hote::CHoteComposante g_Composante;

struct stSession
{
    std::string sUtilisateur;
};

// A refusal scripted for a procedure: its code and message, for so many requests (-1: all).
struct stRefus
{
    int nCode = 0;
    std::string sMessage;
    int nFois = 0;
};

struct stServeur
{
    std::string sUtilisateur;
    std::string sMotDePasse;
    std::u16string sFichiers;
    std::u16string sMaitre; // the master description
    std::map<std::string, stSession> tabSessions;
    int nSessions = 0;
    std::map<std::string, std::string> tabNumeros;  // subscriber number -> name
    std::map<std::string, std::u16string> tabPrets; // name -> exchange file made for it
    std::deque<int> tabEtats;                       // scripted VerifieRPA answers
    bool bDernierEtatReste = false;
    std::map<std::string, stRefus> tabRefus;
    std::map<std::string, int> tabDelais; // ms before answering
    std::string sCheminRPA;               // the path sGetRPA names instead of a file name
    std::vector<std::string> tabJournal;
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

// The subscriber a number or a name designates.
std::string sAbonne(const std::string& s)
{
    const auto it = g_Serveur.tabNumeros.find(s);
    return it != g_Serveur.tabNumeros.end() ? it->second : s;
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
        g_Serveur.tabRefus[R[1]] = {std::atoi(R[2].c_str()), R[3], std::atoi(R[4].c_str())};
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
    std::string sLigne = sNom + "(";
    // The session, the password and the bytes of a file stay out of the journal.
    const size_t nDebut = sNom == "bInit" ? 1 : 2;
    const size_t nFin = sNom == "bInit" ? 2 : sNom == "UploadRPA" ? 4 : R.size();
    for (size_t i = nDebut; i < std::min(nFin, R.size()); ++i)
        sLigne += (i > nDebut ? "|" : "") + R[i];
    g_Serveur.tabJournal.push_back(sLigne + ")");

    if (const auto it = g_Serveur.tabDelais.find(sNom); it != g_Serveur.tabDelais.end())
        std::this_thread::sleep_for(std::chrono::milliseconds(it->second));
    if (auto it = g_Serveur.tabRefus.find(sNom);
        it != g_Serveur.tabRefus.end() && it->second.nFois != 0)
    {
        if (it->second.nFois > 0)
            --it->second.nFois;
        return Refus(it->second.nCode, it->second.sMessage);
    }
    if (sNom == "bInit")
    {
        if (R.size() < 3 || R[1] != g_Serveur.sUtilisateur || R[2] != g_Serveur.sMotDePasse)
            return Refus(REFUS_IDENTIFICATION, "unknown user or wrong password");
        const std::string sSession = std::to_string(++g_Serveur.nSessions);
        g_Serveur.tabSessions[sSession] = {R[1]};
        return Ok(sSession);
    }
    if (R.size() < 2 || g_Serveur.tabSessions.count(R[1]) == 0)
        return Refus(REFUS_SESSION, "no such session");
    std::string sErreur;
    int64_t n = 0;
    if (sNom == "VideParametreFiltre" || sNom == "AjouteParametreFiltre")
        return Ok();
    if (sNom == "nAbonne" && R.size() >= 3)
    {
        if (!bNomSimple(R[2]))
            return Refus(REFUS_DEMANDE, "not a subscriber name: " + R[2]);
        for (const auto& [sNumero, sAbonneConnu] : g_Serveur.tabNumeros)
        {
            if (sAbonneConnu == R[2])
                return Ok(sNumero);
        }
        const std::u16string sDossier = u"\\Abonnes\\" + U(R[2]);
        fs::create_directories(Reel(sDossier));
        if (!bAppelle(u"HCreateSubscriberReplica",
                      {hote::ValeurTexte(g_Serveur.sMaitre), hote::ValeurTexte(sDossier),
                       hote::ValeurTexte(U(R[2])), hote::ValeurEntier(-1),
                       hote::ValeurTexte(g_Serveur.sFichiers)},
                      n, sErreur))
            return Refus(REFUS_MOTEUR, sErreur);
        g_Serveur.tabNumeros[std::to_string(n)] = R[2];
        return Ok(std::to_string(n));
    }
    if (sNom == "GetRPL" && R.size() >= 3)
    {
        const std::string sQui = sAbonne(R[2]);
        const auto tab =
            bNomSimple(sQui) ? Fichiers(u"\\Abonnes\\" + U(sQui), ".RPL") : std::vector<fs::path>();
        if (tab.size() != 1)
            return Refus(REFUS_DEMANDE, "no subscriber " + R[2]);
        return Ok("", sLit(tab[0]));
    }
    if (sNom == "GenererRPA" && R.size() >= 3)
    {
        const std::string sQui = sAbonne(R[2]);
        const auto tabAvant = Fichiers(MAITRE, ".RPA");
        if (!bAppelle(u"HCreateMoveableReplica",
                      {hote::ValeurTexte(g_Serveur.sMaitre), hote::ValeurTexte(U(sQui)),
                       hote::ValeurTexte(u"")},
                      n, sErreur))
            return Refus(REFUS_MOTEUR, sErreur);
        const std::set<fs::path> Avant(tabAvant.begin(), tabAvant.end());
        for (const fs::path& p : Fichiers(MAITRE, ".RPA"))
        {
            if (Avant.count(p) == 0)
                g_Serveur.tabPrets[sQui] = U(p.string());
        }
        return Ok();
    }
    if (sNom == "VerifieRPA" && R.size() >= 3)
    {
        int nEtat = g_Serveur.tabPrets.count(sAbonne(R[2])) != 0 ? 1 : 0;
        if (!g_Serveur.tabEtats.empty())
        {
            nEtat = g_Serveur.tabEtats.front();
            if (g_Serveur.tabEtats.size() > 1 || !g_Serveur.bDernierEtatReste)
                g_Serveur.tabEtats.pop_front();
        }
        return nEtat == 0 ? Refus(REFUS_SANS_RPA, "no exchange file for " + R[2])
                          : Ok(std::to_string(nEtat));
    }
    if (sNom == "sGetRPA" && R.size() >= 3)
    {
        const auto it = g_Serveur.tabPrets.find(sAbonne(R[2]));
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
    if (sNom == "UploadRPA" && R.size() >= 5)
    {
        if (!bNomSimple(fs::path(R[3]).stem().string()) || fs::path(R[3]).extension() != ".RPA")
            return Refus(REFUS_DEMANDE, "not an exchange file name: " + R[3]);
        fs::create_directories(Reel(u"\\Recus"));
        const std::u16string sRecu = u"\\Recus\\" + U(R[3]);
        std::ofstream(Reel(sRecu), std::ios::binary) << R[4];
        if (!bAppelle(u"HSynchronizeReplica",
                      {hote::ValeurTexte(g_Serveur.sMaitre), hote::ValeurTexte(sRecu),
                       hote::ValeurEntier(1)},
                      n, sErreur))
            return Refus(REFUS_MOTEUR, sErreur);
        return Ok("1");
    }
    return Refus(REFUS_DEMANDE, "unknown request " + sNom);
}

void Sert(int nConnexion)
{
    ChampsRPL Requete;
    if (!hote::bRecoitTrameRPL(nConnexion, Requete, hote::RPL_DELAI_MS) || Requete.empty())
        return;
    const ChampsRPL Reponse =
        Requete[0].rfind('@', 0) == 0 ? Controle(Requete) : Procedure(Requete);
    hote::bEnvoieTrameRPL(nConnexion, Reponse, hote::RPL_DELAI_MS);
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
    if (argc != 6)
        return Echec("usage: ServeurRPL <folder> <schema> <files> <user> <password>");
    setenv("QZ_DEVICE_ROOT", argv[1], 1);
    g_Serveur.sFichiers = U(argv[3]);
    g_Serveur.sUtilisateur = argv[4];
    g_Serveur.sMotDePasse = argv[5];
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

    const int nEcoute = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Adresse{};
    Adresse.sin_family = AF_INET;
    Adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLongueur = sizeof(Adresse);
    if (nEcoute < 0 || bind(nEcoute, reinterpret_cast<sockaddr*>(&Adresse), sizeof(Adresse)) != 0 ||
        listen(nEcoute, 16) != 0 ||
        getsockname(nEcoute, reinterpret_cast<sockaddr*>(&Adresse), &nLongueur) != 0)
        return Echec("cannot listen");
    std::printf("%u\n", ntohs(Adresse.sin_port));
    std::fflush(stdout);
    for (;;)
    {
        const int nConnexion = accept4(nEcoute, nullptr, nullptr, SOCK_CLOEXEC);
        if (nConnexion < 0)
            continue;
        Sert(nConnexion);
        close(nConnexion);
    }
}
