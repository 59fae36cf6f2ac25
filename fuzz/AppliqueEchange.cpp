// Fuzz target applying an arbitrary exchange file to a small database of the host's context on
// SQLite, through the synchronisation a user calls: the replica's description is written, then
// the exchange synchronised in one of four ways the input's first byte chooses (its low two bits):
// 0 a new subscriber's first synchronisation, 1 a recreated subscriber's (its description giving
// the time its first exchange acknowledges), 2 a subscriber's synchronisation over the current
// synchronisation file the input carries, 3 the master's over it. Unless its bit 2 is set, the
// database holds records of its own, under identifiers inside and outside the subscriber's range,
// for the first exchange's identifier check and the search by identifier; its next bits choose
// the conflict policy (1 to 3). A synchronisation refused, at the headers, at
// the entries' tables or while applying, leaves the database file byte for byte as it was:
// everything is checked before the first record is written; only records kept apart (180045)
// answer false after writing.
//
// Input: the way (1 byte); for ways 1 to 3 a u32 time (the recreated description's) and the
// synchronisation file (u32 length, then its bytes); then the exchange file.
#include "FichierDevice.h"
#include "Verifie.h"

#include <CComposanteReplication.h>
#include <CFichierEchange.h>
#include <ErreursRPL.h>

#include <host/BaseHote.h>
#include <host/ObjetsHote.h>
#include <host/Slots.h>
#include <host/VMHote.h>
#include <host/ValeurHote.h>

#include <platform/DeviceRoot.h>
#include <platform/File.h>

#include <runtime/errors/CXError.h>
#include <runtime/frame/ExportsComposante.h>
#include <runtime/frame/ModuleComposante.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// The files the corpus's exchanges were made for: clients with the engine's stamps and an
// automatic identifier after their code, orders referring to them and their lines with a stamp
// item.
constexpr const char* SCHEMA = R"(fichier Client 51
rubrique Code 18 taille 10 unique
rubrique ID 1
rubrique Nom 18
fichier Commande 3
rubrique Numero 8 unique
rubrique Client 9 lien Client.ID
rubrique Maj 8
fichier Ligne 3
rubrique Cle 18 taille 12 unique
rubrique Numero 8
rubrique Maj 8
)";
constexpr const char* FICHIERS = "Client<RC>Commande<TAB>Maj<RC>Ligne<TAB>Maj";
// The subscriber's range of identifiers, as the master gives it to its first subscriber.
constexpr const char* PLAGE = "IDAUTOMin = 1000000000\r\nIDAUTOMax = 2000000000\r\n";

// The file's bytes, read at once into a buffer kept from run to run: a character at a time, or a
// fresh buffer of the database's size each run, cost more than the rest of the run.
const std::string& Octets(const std::string& sChemin, std::string& s)
{
    std::ifstream f(sChemin, std::ios::binary | std::ios::ate);
    s.resize(f ? static_cast<size_t>(f.tellg()) : 0);
    f.seekg(0);
    f.read(s.data(), static_cast<std::streamsize>(s.size()));
    return s;
}

// A client added through the context's slots, as an application does.
void AjouteClient(void* pContexte, const char16_t* pszCode, int64_t nIdentifiant,
                  const char16_t* pszNom)
{
    hote::nAppelleSlot<int32_t>(pContexte, 110, u"Client", u"*");
    for (const char16_t* pszRubrique : {u"Code", u"ID", u"Nom"})
    {
        const std::u16string_view sRubrique(pszRubrique);
        hote::stValeurHote v;
        if (sRubrique == u"ID")
            v.nEntier = nIdentifiant;
        else
        {
            v.nGenre = hote::stValeurHote::TEXTE;
            v.sTexte = sRubrique == u"Code" ? pszCode : pszNom;
        }
        alignas(8) uint8_t tabValeur[hote::valeur::TAILLE];
        hote::InitialiseValeur(tabValeur);
        int32_t nStatut = 0;
        Verifie(hote::bPoseValeur(tabValeur, hote::PivotDe(v), hote::nTypeNaturel(v), nStatut));
        void* pAcces = hote::nAppelleSlot<void*>(pContexte, 260, u"Client", pszRubrique);
        Verifie(pAcces != nullptr);
        Verifie(hote::nAppelleSlot<int32_t>(pAcces, 8, tabValeur, -1, 0) != 0);
        hote::nAppelleSlot<void>(pAcces, 14);
        hote::LibereValeur(tabValeur);
    }
    Verifie(hote::nAppelleSlot<int32_t>(pContexte, 16, u"Client", 1024) == 1);
}

struct stSetting
{
    std::filesystem::path Dossier;
    std::string sBase;
    CComposanteReplication* pComposante;
    std::string sNeuve;         // the bytes of the database made once, with records
    std::string sVide;          // and without
    std::string sAvant, sApres; // the database's bytes before and after an exchange
};

stSetting& Setting()
{
    static stSetting s = [] {
        // As a module's attach and the host's start do: allocators and value conversions.
        bAttacheModule(nullptr);
        Verifie(bInitQKConvFromVM(hote::CVMHote::Instance().hGetModule(), 2, 2) == 1);
        stSetting r;
        r.Dossier = std::filesystem::path(PlatformRacineDevice()) / "fz-applique";
        std::filesystem::create_directories(r.Dossier);
        r.sBase = (r.Dossier / "base.sqlite").string();
        r.pComposante = static_cast<CComposanteReplication*>(CComposanteReplication::pCree());
        // The database is made once; each run starts from a copy of its bytes, which the host
        // opens as it stands (its tables are there) without writing them again. A client of the
        // master's, one of the subscriber's own range, one numbered before any range.
        std::remove(r.sBase.c_str());
        std::string sErreur;
        hote::CBaseHote& Base = hote::CBaseHote::Instance();
        Verifie(Base.bOuvre(SCHEMA, r.sBase, sErreur));
        Base.Ferme();
        Octets(r.sBase, r.sVide);
        Verifie(Base.bOuvre(SCHEMA, r.sBase, sErreur));
        AjouteClient(Base.pContexte(), u"c1", 1, u"Dupont");
        AjouteClient(Base.pContexte(), u"c5", 1000000001, u"Martin");
        AjouteClient(Base.pContexte(), u"c9", 7, u"Durand");
        Base.Ferme();
        Octets(r.sBase, r.sNeuve);
        return r;
    }();
    return s;
}

void EcritTexte(const char16_t* pszChemin, const std::string& s)
{
    EcritFichierDevice(pszChemin, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

uint32_t nLit32(const uint8_t* p)
{
    uint32_t n;
    std::memcpy(&n, p, 4);
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 1 || nTaille > (1u << 16))
        return 0;
    const int nVoie = pDonnees[0] & 3;
    size_t nDebut = 1;
    uint32_t nTemps = 0;
    const uint8_t* pSynchro = nullptr;
    uint32_t nSynchro = 0;
    if (nVoie != 0)
    {
        if (nTaille < 9)
            return 0;
        nTemps = nLit32(pDonnees + 1);
        nSynchro = nLit32(pDonnees + 5);
        if (nSynchro > nTaille - 9)
            return 0;
        pSynchro = pDonnees + 9;
        nDebut = 9 + nSynchro;
    }
    stSetting& S = Setting();
    hote::CBaseHote& Base = hote::CBaseHote::Instance();
    Base.Ferme();
    // Each run starts from the database made once and a folder holding nothing else.
    for (const auto& e : std::filesystem::directory_iterator(S.Dossier))
    {
        if (e.path() != S.sBase)
            std::filesystem::remove(e.path());
    }
    {
        std::ofstream f(S.sBase, std::ios::binary | std::ios::trunc);
        const std::string& sDepart = (pDonnees[0] & 4) != 0 ? S.sVide : S.sNeuve;
        f.write(sDepart.data(), static_cast<std::streamsize>(sDepart.size()));
        Verifie(f.good());
    }
    std::string sErreur;
    Verifie(Base.bOuvre(SCHEMA, S.sBase, sErreur));
    CComposanteReplication& C = *S.pComposante;
    auto* pContexte = static_cast<IXContexteTQ*>(Base.pContexte());
    C.SetContexteTQ(pContexte);
    C.SetModeSeul(2);
    C.EffaceErreur();
    const char16_t* pszEchange =
        nVoie == 3 ? u"\\fz-applique\\From_fz_002.RPA" : u"\\fz-applique\\To_fz_002.RPA";
    EcritFichierDevice(pszEchange, pDonnees + nDebut, nTaille - nDebut);

    // The description selects the subscriber the exchange names.
    int32_t nAbonne = 2;
    {
        auto* pEntete = new CFichierEchange(&C);
        pEntete->AjouteReference();
        if (pEntete->bOuvreLecture(pszEchange, u""))
        {
            nAbonne = static_cast<int32_t>(pEntete->nGetAbonne());
            pEntete->bFermeLecture();
        }
        pEntete->Libere();
        C.EffaceErreur();
    }
    const std::string sAbonne = std::to_string(nAbonne);
    if (nVoie >= 2)
        EcritFichierDevice(nVoie == 3 ? u"\\fz-applique\\fz_M_001.syn"
                                      : u"\\fz-applique\\fz_A_001.syn",
                           pSynchro, nSynchro);
    const char16_t* pszDescription =
        nVoie == 3 ? u"\\fz-applique\\ReplicaMaitre.RPM" : u"\\fz-applique\\Replica_fz.RPL";
    if (nVoie == 3)
        EcritTexte(pszDescription,
                   "[MAIN]\r\nRPLType = 1\r\nID = 1\r\nRACount = 1\r\n[RA_1]\r\nID = " + sAbonne +
                       "\r\nIDUser = fz\r\n" + PLAGE +
                       "FICHIERSYNCHRO = fz_M_001.syn\r\nFICHIERS = " + FICHIERS + "\r\n");
    else
        EcritTexte(pszDescription,
                   "[MAIN]\r\nRPLType = 2\r\nID = " + sAbonne + "\r\n[RAData]\r\n" + PLAGE +
                       "IDUser = fz\r\nFICHIERSYNCHRO = " + (nVoie == 2 ? "fz_A_001.syn" : "") +
                       "\r\nFICHIERS = " + FICHIERS + "\r\n" +
                       (nVoie == 1
                            ? "RECREE = 1\r\nRECREETEMPS = " + std::to_string(nTemps) + "\r\n"
                            : ""));

    Octets(S.sBase, S.sAvant);
    const int32_t nPolitique = 1 + pDonnees[0] / 8 % 3;
    const bool bFait =
        nVoie == 3 ? C.bSynchroniseReplica(pszDescription, pszEchange, 1, nullptr, &nPolitique)
                   : C.bSynchroniseReplica(pszEchange, pszDescription, 2, nullptr, &nPolitique);
    Verifie(bFait || C.pGetErreur()->nGetNiveau() != NIVEAU_AUCUNE_ERREUR);
    if (!bFait && C.pGetErreur()->nGetIdErreur() != ERREUR_RPL_AVERTISSEMENTS)
        Verifie(Octets(S.sBase, S.sApres) == S.sAvant);
    C.SetContexteTQ(nullptr);
    Base.Ferme();
    Verifie(Base.nObjetsVivants() == 0);
    return 0;
}
