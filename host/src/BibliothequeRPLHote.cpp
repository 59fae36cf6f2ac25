// The replication library the host runs for universal replication: its twelve procedures, each
// a request to the replication server named by bInit's first text (host/EchangeRPL.h). The
// library keeps per instance the server, the session the server gave and the last error.
#include "host/EchangeRPL.h"
#include "host/QKEHote.h"

#include <platform/DeviceRoot.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

namespace hote
{
namespace
{
// Errors of the library itself (the server's own codes pass unchanged).
constexpr int32_t ERREUR_SERVEUR_INJOIGNABLE = 1001;
constexpr int32_t ERREUR_FICHIER = 1002;
constexpr int32_t ERREUR_REPONSE = 1003;
// Files the library carries either way.
constexpr std::streamsize FICHIER_MAX = RPL_TAILLE_MAX - 4096;

struct stInstance
{
    std::string sAdresse;
    std::string sSession;
    int32_t nCode = 0;
    std::u16string sMessage;
};

struct stBibliotheque
{
    std::map<int64_t, stInstance> tabInstances;
    int64_t nDernier = 0;
};

stBibliotheque& Bibliotheque()
{
    static stBibliotheque B;
    return B;
}

std::string sUtf8(const std::vector<stValeurHote>& tab, size_t i)
{
    return i < tab.size() ? PlatformVersUtf8(tab[i].sTexte) : std::string();
}

stInstance* pInstance(const std::vector<stValeurHote>& tab)
{
    if (tab.empty())
        return nullptr;
    auto it = Bibliotheque().tabInstances.find(tab[0].nEntier);
    return it != Bibliotheque().tabInstances.end() ? &it->second : nullptr;
}

// An answer's code: decimal digits, a minus sign first for a negative one, within 32 bits.
bool bCodeReponse(const std::string& s, int32_t& nCode)
{
    const size_t nDebut = !s.empty() && s[0] == '-' ? 1 : 0;
    if (s.size() == nDebut || s.size() - nDebut > 10 ||
        s.find_first_not_of("0123456789", nDebut) != std::string::npos)
        return false;
    const long long n = std::stoll(s);
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    nCode = static_cast<int32_t>(n);
    return true;
}

// One request of an instance: true with the answer's fields after the code; false with the
// instance's error set (the server's code and message, or the library's own).
bool bDemande(stInstance& I, ChampsRPL Requete, ChampsRPL& Reponse)
{
    std::string sErreur;
    if (!bRequeteRPL(I.sAdresse, Requete, Reponse, sErreur))
    {
        I.nCode = ERREUR_SERVEUR_INJOIGNABLE;
        I.sMessage = PlatformDepuisUtf8(sErreur);
        return false;
    }
    // A code that is no number is a refusal, never taken as 0 (granted).
    const std::string sCode = Reponse[0];
    Reponse.erase(Reponse.begin());
    const std::string sTexte = Reponse.empty() ? std::string() : Reponse[0];
    int32_t nCode = 0;
    if (!bCodeReponse(sCode, nCode))
    {
        I.nCode = ERREUR_REPONSE;
        I.sMessage =
            PlatformDepuisUtf8("the server answered no code (\"" + sCode + "\"): " + sTexte);
        return false;
    }
    if (nCode == 0)
        return true;
    I.nCode = nCode;
    I.sMessage = PlatformDepuisUtf8(sTexte);
    return false;
}

// A request of the instance named by the first value, with the session and the texts from
// index 1; answers false with a reason when there is no such instance.
bool bDemandeInstance(const char* pszNom, const std::vector<stValeurHote>& tab, size_t nTextes,
                      stInstance*& pI, bool& bReussi, ChampsRPL& Reponse, std::u16string& sErreur,
                      ChampsRPL tabEnPlus = {})
{
    pI = pInstance(tab);
    if (pI == nullptr)
    {
        sErreur =
            u"no instance " + PlatformDepuisUtf8(std::to_string(tab.empty() ? 0 : tab[0].nEntier));
        return false;
    }
    ChampsRPL Requete = {pszNom, pI->sSession};
    for (size_t i = 1; i <= nTextes; ++i)
        Requete.push_back(sUtf8(tab, i));
    Requete.insert(Requete.end(), tabEnPlus.begin(), tabEnPlus.end());
    bReussi = bDemande(*pI, std::move(Requete), Reponse);
    return true;
}

std::string sNatif(const std::u16string& sDevice)
{
    return PlatformCheminNatif(sDevice.c_str());
}

// The file written whole or not at all: the bytes go to a new temporary file of the same
// directory, which then takes the name. A reader never meets half a file, and a file the name
// designated stays as it was when the writing fails.
bool bEcritFichier(const std::u16string& sDevice, const std::string& sOctets)
{
    const std::filesystem::path Chemin = sNatif(sDevice);
    if (Chemin.empty() || !Chemin.has_filename())
        return false;
    std::string sTemporaire = (Chemin.parent_path() / ".rpl-XXXXXX").string();
    const int n = mkostemp(sTemporaire.data(), O_CLOEXEC);
    if (n < 0)
        return false;
    bool bFait = true;
    for (size_t nFait = 0; bFait && nFait < sOctets.size();)
    {
        const ssize_t nEcrit = write(n, sOctets.data() + nFait, sOctets.size() - nFait);
        if (nEcrit > 0)
            nFait += static_cast<size_t>(nEcrit);
        else
            bFait = nEcrit < 0 && errno == EINTR;
    }
    bFait = bFait && fsync(n) == 0;
    bFait = close(n) == 0 && bFait;
    bFait = bFait && std::rename(sTemporaire.c_str(), Chemin.c_str()) == 0;
    if (!bFait)
        std::remove(sTemporaire.c_str());
    return bFait;
}

// The replica directory the component gave, with its final separator.
std::u16string sRepertoire(const std::u16string& s)
{
    return s.empty() || s.back() == u'\\' || s.back() == u'/' ? s : s + u'\\';
}

bool bLitFichier(const std::u16string& sDevice, std::string& sOctets)
{
    std::ifstream f(sNatif(sDevice), std::ios::binary);
    if (!f)
        return false;
    std::ostringstream s;
    char tab[65536];
    std::streamsize nTotal = 0;
    while (f.read(tab, sizeof(tab)) || f.gcount() > 0)
    {
        nTotal += f.gcount();
        if (nTotal > FICHIER_MAX)
            return false;
        s.write(tab, f.gcount());
    }
    sOctets = s.str();
    return true;
}

// A procedure that is one request of its instance with nTextes texts: fn makes its result from
// whether the server granted it and the answer's fields.
using PFN_RESULTAT = std::function<stValeurHote(stInstance& I, bool bAccorde, const ChampsRPL& R,
                                                const std::vector<stValeurHote>& tab)>;
void DeclareRequete(const char16_t* pszNom, size_t nTextes, PFN_RESULTAT fn)
{
    const std::string sNom = PlatformVersUtf8(pszNom);
    DeclareProcedureQZL(pszNom, [sNom, nTextes, fn](const std::vector<stValeurHote>& tab,
                                                    std::optional<stValeurHote>& Retour,
                                                    std::u16string& sErreur) {
        stInstance* pI = nullptr;
        bool b = false;
        ChampsRPL R;
        if (!bDemandeInstance(sNom.c_str(), tab, nTextes, pI, b, R, sErreur))
            return false;
        Retour = fn(*pI, b, R, tab);
        return true;
    });
}

// The texts of a value list from index n, empty when missing.
std::u16string sTexte(const std::vector<stValeurHote>& tab, size_t n)
{
    return n < tab.size() ? tab[n].sTexte : std::u16string();
}
} // namespace

void DeclareBibliothequeRPL()
{
    Bibliotheque() = stBibliotheque{};
    DeclareProcedureQZL(u"nNew", [](auto&, auto& Retour, auto&) {
        const int64_t n = ++Bibliotheque().nDernier;
        Bibliotheque().tabInstances[n] = stInstance{};
        Retour = ValeurEntier(n);
        return true;
    });
    DeclareProcedureQZL(u"bInit", [](auto& tab, auto& Retour, auto& sErreur) {
        stInstance* pI = pInstance(tab);
        if (pI == nullptr)
        {
            sErreur = u"no instance";
            return false;
        }
        pI->sAdresse = sUtf8(tab, 1);
        ChampsRPL Reponse;
        const bool b = bDemande(*pI, {"bInit", sUtf8(tab, 2), sUtf8(tab, 3)}, Reponse);
        if (b)
            pI->sSession = Reponse.empty() ? std::string() : Reponse[0];
        Retour = ValeurEntier(b);
        return true;
    });
    DeclareRequete(u"nAbonne", 1, [](stInstance&, bool b, const ChampsRPL& R, auto&) {
        return ValeurEntier(b && !R.empty() ? std::atoll(R[0].c_str()) : -1);
    });
    // The subscriber description the server made, written as <directory><name>.RPL.
    DeclareRequete(u"GetRPL", 1, [](stInstance& I, bool b, const ChampsRPL& R, auto& tab) {
        if (b && (R.size() < 2 ||
                  !bEcritFichier(sRepertoire(sTexte(tab, 2)) + sTexte(tab, 3) + u".RPL", R[1])))
        {
            I.nCode = ERREUR_FICHIER;
            I.sMessage = u"the subscriber description could not be written";
            b = false;
        }
        return ValeurEntier(b);
    });
    DeclareRequete(u"GenererRPA", 1,
                   [](stInstance&, bool b, const ChampsRPL&, auto&) { return ValeurEntier(b); });
    DeclareRequete(u"VerifieRPA", 1, [](stInstance&, bool b, const ChampsRPL& R, auto&) {
        return ValeurEntier(b && !R.empty() ? std::atoi(R[0].c_str()) : 0);
    });
    // The exchange file the server prepared, written in the replica directory given under the
    // name the server gives. The server names only the file: a path, or a name that is no
    // exchange file, could overwrite the replica's own descriptions or anything else.
    DeclareRequete(u"sGetRPA", 1, [](stInstance& I, bool b, const ChampsRPL& R, auto& tab) {
        std::u16string sChemin;
        if (!b)
            return ValeurTexte(sChemin);
        if (R.size() < 2 || !bNomEchangeRPL(R[0]))
        {
            I.nCode = ERREUR_REPONSE;
            I.sMessage = u"the server named no plain exchange file name: " +
                         PlatformDepuisUtf8(R.empty() ? std::string() : R[0]);
            return ValeurTexte(sChemin);
        }
        sChemin = sRepertoire(sTexte(tab, 2)) + PlatformDepuisUtf8(R[0]);
        if (!bEcritFichier(sChemin, R[1]))
        {
            I.nCode = ERREUR_FICHIER;
            I.sMessage = u"the exchange file could not be written: " + sChemin;
            sChemin.clear();
        }
        return ValeurTexte(sChemin);
    });
    DeclareProcedureQZL(u"UploadRPA", [](const std::vector<stValeurHote>& tab,
                                         std::optional<stValeurHote>& Retour,
                                         std::u16string& sErreur) {
        stInstance* pI = pInstance(tab);
        std::string sOctets;
        const std::u16string sChemin = tab.size() > 2 ? tab[2].sTexte : std::u16string();
        if (pI != nullptr && !bLitFichier(sChemin, sOctets))
        {
            pI->nCode = ERREUR_FICHIER;
            pI->sMessage = u"the exchange file cannot be read: " + sChemin;
            Retour = ValeurEntier(0);
            return true;
        }
        const std::u16string sNom = sChemin.substr(sChemin.find_last_of(u"\\/") + 1);
        bool b = false;
        ChampsRPL R;
        if (!bDemandeInstance("UploadRPA", tab, 1, pI, b, R, sErreur,
                              {PlatformVersUtf8(sNom), sOctets}))
            return false;
        Retour = ValeurEntier(b);
        return true;
    });
    // Without an answer: a failure is a failed call.
    const auto Sans = [](const char* pszNom, size_t nTextes) {
        return [pszNom, nTextes](auto& tab, auto&, std::u16string& sErreur) {
            stInstance* pI;
            bool b = false;
            ChampsRPL R;
            if (!bDemandeInstance(pszNom, tab, nTextes, pI, b, R, sErreur))
                return false;
            if (!b)
                sErreur = pI->sMessage;
            return b;
        };
    };
    DeclareProcedureQZL(u"VideParametreFiltre", Sans("VideParametreFiltre", 0));
    DeclareProcedureQZL(u"AjouteParametreFiltre", Sans("AjouteParametreFiltre", 2));
    // The instance's last error.
    const auto Erreur = [](stValeurHote (*pfnValeur)(const stInstance&)) {
        return [pfnValeur](auto& tab, auto& Retour, std::u16string& sErreur) {
            const stInstance* pI = pInstance(tab);
            if (pI == nullptr)
            {
                sErreur = u"no instance";
                return false;
            }
            Retour = pfnValeur(*pI);
            return true;
        };
    };
    DeclareProcedureQZL(u"nGetCodeErreur",
                        Erreur([](const stInstance& I) { return ValeurEntier(I.nCode); }));
    DeclareProcedureQZL(u"sGetMessageErreur",
                        Erreur([](const stInstance& I) { return ValeurTexte(I.sMessage); }));
}

} // namespace hote
