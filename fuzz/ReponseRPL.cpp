// Fuzz target of the host's replication library over the replication server's answers: the
// first byte picks one of its procedures, the rest is what a server sends back to it (a granted
// session answers bInit first). Whatever the answer, the call ends; a refusal, or an answer that
// is no frame, gives the procedure's failure value with an error code; files are written only
// in the replica directory, under the names the procedure allows, and no temporary file stays.
#include "Verifie.h"

#include <host/EchangeRPL.h>
#include <host/QKEHote.h>

#include <platform/DeviceRoot.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using hote::stValeurHote;

constexpr const char16_t* DOSSIER = u"\\reponses";
constexpr const char16_t* REPLICA = u"\\reponses\\rep";

stValeurHote Entier(int64_t n)
{
    stValeurHote V;
    V.nEntier = n;
    return V;
}

stValeurHote Texte(const std::u16string& s)
{
    stValeurHote V;
    V.nGenre = stValeurHote::TEXTE;
    V.sTexte = s;
    return V;
}

// A loopback listener; each connection's request is read, then the next answer's bytes are
// sent as they are and the connection closed.
int nEcoute(uint16_t& nPort)
{
    const int n = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Adresse{};
    Adresse.sin_family = AF_INET;
    Adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLongueur = sizeof(Adresse);
    Verifie(n >= 0 && bind(n, reinterpret_cast<sockaddr*>(&Adresse), sizeof(Adresse)) == 0 &&
            listen(n, 4) == 0 &&
            getsockname(n, reinterpret_cast<sockaddr*>(&Adresse), &nLongueur) == 0);
    nPort = ntohs(Adresse.sin_port);
    return n;
}

void Repond(int nServeur, const std::vector<std::string>& tabReponses)
{
    for (const std::string& s : tabReponses)
    {
        // A call that connects no more leaves the rest unanswered.
        pollfd Attente{nServeur, POLLIN, 0};
        if (poll(&Attente, 1, 5000) <= 0)
            return;
        const int n = accept4(nServeur, nullptr, nullptr, SOCK_CLOEXEC);
        Verifie(n >= 0);
        hote::ChampsRPL Requete;
        hote::bRecoitTrameRPL(n, Requete, hote::RPL_DELAI_MS);
        for (size_t nFait = 0; nFait < s.size();)
        {
            const ssize_t nEnvoye = send(n, s.data() + nFait, s.size() - nFait, MSG_NOSIGNAL);
            if (nEnvoye <= 0)
                break;
            nFait += static_cast<size_t>(nEnvoye);
        }
        close(n);
    }
}

// Whether the answer's bytes hold a frame whose code is a grant, as the library reads a code.
bool bAccordee(const std::string& s)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    uint32_t nCorps = 0;
    uint32_t nChamps = 0;
    hote::ChampsRPL tab;
    if (!hote::bLitTeteRPL(p, s.size(), nCorps, nChamps) || nCorps > s.size() - hote::RPL_TETE ||
        !hote::bLitCorpsRPL(p + hote::RPL_TETE, nCorps, nChamps, tab) || tab.empty())
        return false;
    const std::string& sCode = tab[0];
    const size_t nDebut = !sCode.empty() && sCode[0] == '-' ? 1 : 0;
    return sCode.size() > nDebut && sCode.size() - nDebut <= 10 &&
           sCode.find_first_not_of('0', nDebut) == std::string::npos;
}

stValeurHote Appelle(const char16_t* pszNom, const std::vector<stValeurHote>& tab)
{
    const hote::PFN_PROCEDURE pfn = hote::ProcedureQZL(pszNom);
    Verifie(static_cast<bool>(pfn));
    std::optional<stValeurHote> Retour;
    std::u16string sErreur;
    const bool b = pfn(tab, Retour, sErreur);
    return b && Retour ? *Retour : Entier(b ? 1 : 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 1 || nTaille > (1u << 20))
        return 0;
    static uint16_t nPort = 0;
    static const int nServeur = nEcoute(nPort);
    const std::u16string sAdresse = PlatformDepuisUtf8("127.0.0.1:" + std::to_string(nPort));
    const fs::path Dossier = fs::path(PlatformCheminNatif(DOSSIER)).lexically_normal();
    const fs::path Replica = fs::path(PlatformCheminNatif(REPLICA)).lexically_normal();
    fs::remove_all(Dossier);
    fs::create_directories(Replica);
    std::ofstream(Replica / "From_R_000.RPA", std::ios::binary) << "octets";

    const std::string sReponse(reinterpret_cast<const char*>(pDonnees) + 1, nTaille - 1);
    const bool bAccorde = bAccordee(sReponse);
    static const char16_t* const PROCEDURES[] = {u"bInit",
                                                 u"nAbonne",
                                                 u"GetRPL",
                                                 u"GenererRPA",
                                                 u"VerifieRPA",
                                                 u"sGetRPA",
                                                 u"UploadRPA",
                                                 u"VideParametreFiltre",
                                                 u"AjouteParametreFiltre"};
    const size_t nProcedure = pDonnees[0] % std::size(PROCEDURES);
    const std::u16string sProcedure = PROCEDURES[nProcedure];

    hote::DeclareBibliothequeRPL();
    const stValeurHote Instance = Appelle(u"nNew", {});
    std::vector<std::string> tabReponses = {sReponse};
    if (nProcedure != 0)
        tabReponses.insert(tabReponses.begin(), hote::sTrameRPL({"0", "jeton", ""}));
    std::thread Serveur(Repond, nServeur, tabReponses);
    if (nProcedure != 0)
        Verifie(
            Appelle(u"bInit", {Instance, Texte(sAdresse), Texte(u"jean"), Texte(u"pw")}).nEntier ==
            1);

    std::vector<stValeurHote> tab = {Instance};
    if (nProcedure == 0)
        tab.insert(tab.end(), {Texte(sAdresse), Texte(u"jean"), Texte(u"pw")});
    else if (sProcedure == u"UploadRPA")
        tab.insert(tab.end(), {Texte(u"R"), Texte(std::u16string(REPLICA) + u"\\From_R_000.RPA")});
    else if (sProcedure == u"AjouteParametreFiltre")
        tab.insert(tab.end(), {Texte(u"p"), Texte(u"v")});
    else if (sProcedure != u"VideParametreFiltre")
        tab.insert(tab.end(), {Texte(u"R"), Texte(REPLICA), Texte(u"R")});
    const stValeurHote Resultat = Appelle(sProcedure.c_str(), tab);
    Serveur.join();

    // A refusal is the failure value, with the instance's error.
    const int64_t nEchec = sProcedure == u"nAbonne" ? -1 : 0;
    if (!bAccorde)
    {
        Verifie(sProcedure == u"sGetRPA" ? Resultat.sTexte.empty() : Resultat.nEntier == nEchec);
        Verifie(Appelle(u"nGetCodeErreur", {Instance}).nEntier != 0);
    }
    // Files only in the replica directory, of the names the procedure writes.
    std::u16string sPermis;
    if (sProcedure == u"GetRPL")
        sPermis = u"R.RPL";
    else if (sProcedure == u"sGetRPA" && !Resultat.sTexte.empty())
    {
        const std::u16string sPrefixe = std::u16string(REPLICA) + u"\\";
        Verifie(Resultat.sTexte.rfind(sPrefixe, 0) == 0);
        sPermis = Resultat.sTexte.substr(sPrefixe.size());
        Verifie(hote::bNomEchangeRPL(PlatformVersUtf8(sPermis)));
    }
    for (const auto& f : fs::recursive_directory_iterator(Dossier))
    {
        const fs::path Chemin = f.path().lexically_normal();
        const std::string sNom = Chemin.filename().string();
        Verifie(Chemin == Replica || (Chemin.parent_path() == Replica &&
                                      (sNom == "From_R_000.RPA" ||
                                       (!sPermis.empty() && sNom == PlatformVersUtf8(sPermis)))));
    }
    return 0;
}
