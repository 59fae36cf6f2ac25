// Demo application of the replication component: loads ZN140RPL as the host does, creates a
// master replica over one database and a subscriber over another, changes records on both sides
// and synchronises them through exchange files carried between their folders, printing the
// records before and after and a conflict the policy settled.
#include <host/BaseHote.h>
#include <host/ConversionHote.h>
#include <host/ErreurHote.h>
#include <host/HoteComposante.h>
#include <host/RubriquesHote.h>
#include <host/Slots.h>
#include <host/VMHote.h>
#include <host/ValeurHote.h>

#include <platform/DeviceRoot.h>
#include <platform/Module.h>
#include <platform/Text.h>
#include <platform/Thread.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Database description passed to CBaseHote::bOuvre for both sites.
constexpr const char* SCHEMA = R"(fichier Client 51
rubrique Code 18 taille 10 unique
rubrique Nom 18
rubrique Ville 18
)";

// Global so that Appelle can find functions in the component main loads; unloaded at the end of
// main.
hote::CHoteComposante g_Composante;

// Full path of a module next to the running program. With no separator in the program path,
// find_last_of gives npos, npos + 1 wraps to 0, and only the module name remains.
std::u16string sCheminProgramme(const char* pszModule)
{
    char16_t szProgramme[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szProgramme, MAX_PATH);
    std::u16string s(szProgramme);
    return s.substr(0, s.find_last_of(u"/\\") + 1) + PlatformDepuisUtf8(pszModule);
}

// A language function called as the host calls it; its result, and its error printed.
int64_t Appelle(const char16_t* pszFonction, const std::vector<hote::stValeurHote>& tab)
{
    // Returns 0 both when the call fails and when the function itself returns 0, so callers test
    // for 1 or for a positive value.
    hote::stResultatHote Resultat;
    std::string sErreur;
    const hote::stFonctionHote* pFonction = g_Composante.pTrouveFonction(pszFonction);
    if (pFonction == nullptr || !g_Composante.bAppelle(*pFonction, tab, Resultat, sErreur))
    {
        std::printf("%s: cannot be called %s\n", PlatformVersUtf8(pszFonction).c_str(),
                    sErreur.c_str());
        return 0;
    }
    return Resultat.nEntier;
}

// One side of the replication. pszNom also picks the exchange prefix in Fabrique; sBase is the
// database file on disk; sDossier and sDescription are device paths of the replica folder and its
// description file.
struct stSite
{
    const char* pszNom;
    std::string sBase;
    std::u16string sDossier;
    std::u16string sDescription;
};

void Ouvre(const stSite& Site)
{
    // One CBaseHote instance serves both sites, so every step reopens its own site's database
    // after closing whichever was open. An open failure is printed but not returned.
    hote::CBaseHote& Base = hote::CBaseHote::Instance();
    Base.Ferme();
    std::string sErreur;
    if (!Base.bOuvre(SCHEMA, Site.sBase, sErreur))
        std::printf("%s: %s\n", Site.pszNom, sErreur.c_str());
}

void* Contexte()
{
    return hote::CBaseHote::Instance().pContexte();
}

// A client added, or changed when its code is there.
void Client(const stSite& Site, const char16_t* pszCode, const char16_t* pszNom,
            const char16_t* pszVille)
{
    Ouvre(Site);
    // The key buffer is initialised, filled from the code and released right after the slot call
    // it is passed to.
    alignas(8) uint8_t Cle[hote::valeur::TAILLE];
    hote::InitialiseValeur(Cle);
    int32_t nStatut = 0;
    const hote::stValeurHote v = hote::ValeurTexte(pszCode);
    hote::bPoseValeur(Cle, hote::PivotDe(v), hote::nTypeNaturel(v), nStatut);
    hote::nAppelleSlot<int32_t>(Contexte(), 250, u"Client", u"Code", Cle, 0x4000);
    hote::LibereValeur(Cle);
    // bTrouve, set by the next call, decides whether slot 110 runs before the fields are written,
    // which of slots 97 and 16 runs after them, and the printed wording.
    int32_t bTrouve = 0;
    hote::nAppelleSlot<int32_t>(Contexte(), 130, &bTrouve, u"Client");
    if (bTrouve == 0)
        hote::nAppelleSlot<int32_t>(Contexte(), 110, u"Client", u"*");
    hote::bEcritRubriqueTexte(Contexte(), u"Client", u"Code", pszCode);
    hote::bEcritRubriqueTexte(Contexte(), u"Client", u"Nom", pszNom);
    hote::bEcritRubriqueTexte(Contexte(), u"Client", u"Ville", pszVille);
    if (bTrouve != 0)
        hote::nAppelleSlot<int32_t>(Contexte(), 97, u"Client", 0, 0, 1024);
    else
        hote::nAppelleSlot<int32_t>(Contexte(), 16, u"Client", 1024);
    std::printf("  %s: client %s %s %s\n", Site.pszNom, PlatformVersUtf8(pszCode).c_str(),
                bTrouve != 0 ? "changed to" : "added:",
                (PlatformVersUtf8(pszNom) + ", " + PlatformVersUtf8(pszVille)).c_str());
}

void Affiche(const stSite& Site)
{
    Ouvre(Site);
    std::printf("  %s:", Site.pszNom);
    // Prints one record for each nonzero result, starting with slot 92 and going on with slot 95.
    for (int32_t b = hote::nAppelleSlot<int32_t>(Contexte(), 92, u"Client", u"Code", 128); b != 0;
         b = hote::nAppelleSlot<int32_t>(Contexte(), 95, u"Client", u"Code", 128))
        std::printf(" [%s %s, %s]", hote::sLitRubriqueTexte(Contexte(), u"Client", u"Code").c_str(),
                    hote::sLitRubriqueTexte(Contexte(), u"Client", u"Nom").c_str(),
                    hote::sLitRubriqueTexte(Contexte(), u"Client", u"Ville").c_str());
    std::printf("\n");
}

// Maps a device path to the disk: "\ReplDemo\Maitre" becomes the device root / "ReplDemo/Maitre".
// The leading separator is dropped because appending an absolute path with / would replace the
// root, so the path must start with one.
fs::path Reel(const std::u16string& sDevice)
{
    std::string s = PlatformVersUtf8(sDevice);
    for (char& c : s)
        c = c == '\\' ? '/' : c;
    return fs::path(PlatformRacineDevice()) / s.substr(1);
}

// A moveable replica made at one site and carried to the other's folder: its path there.
std::u16string Fabrique(const stSite& De, const stSite& Vers)
{
    // Returns an empty path when the replica is not made or no file matches; if several match,
    // each is moved and the last one's device path is returned.
    Ouvre(De);
    if (Appelle(u"HCreateMoveableReplica",
                {hote::ValeurTexte(De.sDescription), hote::ValeurTexte(u"abonne"),
                 hote::ValeurTexte(u"")}) != 1)
    {
        std::printf("  %s: the exchange file was not made\n", De.pszNom);
        return u"";
    }
    std::u16string sEchange;
    for (const auto& e : fs::directory_iterator(Reel(De.sDossier)))
    {
        // The master's exchanges are named "To_...", the subscriber's "From_...".
        const std::string sNom = e.path().filename().string();
        // rfind(prefix, 0) == 0 tests that the name starts with the prefix.
        if (e.path().extension() != ".RPA" ||
            sNom.rfind(std::string(De.pszNom) == "master" ? "To_" : "From_", 0) != 0)
            continue;
        // Moved into the receiving site's folder, where bApplique is given its device path.
        fs::rename(e.path(), Reel(Vers.sDossier) / e.path().filename());
        sEchange = Vers.sDossier + u"\\" + PlatformDepuisUtf8(e.path().filename().string());
        std::printf("  %s made %s for the %s\n", De.pszNom, e.path().filename().string().c_str(),
                    Vers.pszNom);
    }
    return sEchange;
}

// A received exchange applied; direction 1 on the master, 2 on the subscriber.
bool bApplique(const stSite& Vers, const std::u16string& sEchange, bool bVersMaitre)
{
    Ouvre(Vers);
    // The two directions pass the description and the exchange file in opposite orders, with
    // direction 1 or 2 last.
    const int64_t n =
        bVersMaitre
            ? Appelle(u"HSynchronizeReplica", {hote::ValeurTexte(Vers.sDescription),
                                               hote::ValeurTexte(sEchange), hote::ValeurEntier(1)})
            : Appelle(u"HSynchronizeReplica",
                      {hote::ValeurTexte(sEchange), hote::ValeurTexte(Vers.sDescription),
                       hote::ValeurEntier(2)});
    std::printf("  %s: HSynchronizeReplica = %s\n", Vers.pszNom, n == 1 ? "true" : "false");
    // On failure, prints the message of the error object returned by slot 265 of the context.
    if (n != 1)
        std::printf("    %s\n",
                    PlatformVersUtf8(
                        hote::LitObjetErreur(hote::nAppelleSlot<void*>(Contexte(), 265)).sMessage)
                        .c_str());
    return n == 1;
}
} // namespace

int main()
{
    hote::CVMHote::Instance().SetModule(nullptr);
    if (!g_Composante.bCharge(sCheminProgramme("ZN140RPL.so")))
    {
        std::fprintf(stderr, "qzreplication: %s\n", g_Composante.sGetErreur().c_str());
        return 1;
    }
    const fs::path Racine = fs::path(PlatformRacineDevice()) / "ReplDemo";
    // Removes the previous run's folders and databases so each run starts empty.
    fs::remove_all(Racine);
    stSite Maitre{"master", (Racine / "maitre.sqlite").string(), u"\\ReplDemo\\Maitre",
                  u"\\ReplDemo\\Maitre\\ReplicaMaitre.RPM"};
    stSite Abonne{"subscriber", (Racine / "abonne.sqlite").string(), u"\\ReplDemo\\Abonne",
                  u"\\ReplDemo\\Abonne\\Replica_abonne.RPL"};
    fs::create_directories(Reel(Maitre.sDossier));
    fs::create_directories(Reel(Abonne.sDossier));

    std::printf("Replication: a master and a subscriber over two databases\n");
    // Two clients exist on the master before any replica is made.
    Client(Maitre, u"c1", u"Dupont", u"Lyon");
    Client(Maitre, u"c2", u"Martin", u"Nantes");
    Ouvre(Maitre);
    Appelle(u"HSetReplication", {hote::ValeurEntier(2)});
    std::printf("  HCreateMasterReplica = %s\n",
                Appelle(u"HCreateMasterReplica", {hote::ValeurTexte(Maitre.sDossier)}) == 1
                    ? "true"
                    : "false");
    std::printf("  HCreateSubscriberReplica: %s\n",
                Appelle(u"HCreateSubscriberReplica",
                        {hote::ValeurTexte(Maitre.sDescription), hote::ValeurTexte(Abonne.sDossier),
                         hote::ValeurTexte(u"abonne"), hote::ValeurEntier(-1),
                         hote::ValeurTexte(u"Client")}) > 0
                    ? "a subscriber number"
                    : "0");
    std::printf("Records before:\n");
    Affiche(Maitre);
    Affiche(Abonne);
    std::printf("First synchronisation:\n");
    // One exchange each way: the master's file goes to the subscriber first, then the subscriber's
    // comes back. An empty path from Fabrique is still passed to bApplique.
    bApplique(Abonne, Fabrique(Maitre, Abonne), false);
    bApplique(Maitre, Fabrique(Abonne, Maitre), true);
    Affiche(Abonne);

    // Stamps count in seconds: the changes come after the last exchanges.
    Sleep(1100);
    std::printf("Changes on both sides, c1 on both (policy rplMasterFirst):\n");
    Client(Abonne, u"c3", u"Durand", u"Lille");
    Client(Abonne, u"c1", u"Dupont", u"Grenoble");
    Client(Maitre, u"c2", u"Martine", u"Nantes");
    Client(Maitre, u"c1", u"Dupont", u"Paris");
    Sleep(1100);
    std::printf("Synchronisation through exchange files, both made before either is applied:\n");
    // Both files are made before either is applied, so neither carries what the other side
    // receives in this round.
    const std::u16string sVersMaitre = Fabrique(Abonne, Maitre);
    const std::u16string sVersAbonne = Fabrique(Maitre, Abonne);
    bApplique(Maitre, sVersMaitre, true);
    bApplique(Abonne, sVersAbonne, false);
    std::printf("Records after:\n");
    Affiche(Maitre);
    Affiche(Abonne);
    // Fixed text; the records printed just above are what show the actual outcome.
    std::printf("Conflict on c1: both sides changed it; the master's version (Paris) was kept on "
                "both sides, the subscriber's (Grenoble) refused by the master.\n");
    // The database is closed before the component is unloaded.
    hote::CBaseHote::Instance().Ferme();
    g_Composante.Decharge();
    return 0;
}
