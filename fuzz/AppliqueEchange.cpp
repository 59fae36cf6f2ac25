// Fuzz target applying an arbitrary exchange file to a small database of the host's context on
// SQLite, as a first synchronisation does: the file is opened, a synchronisation file made from it
// and the exchange applied. A file refused, at its header, at its entries' tables or while it is
// applied, leaves the database file byte for byte as it was: everything is checked before the
// first record is written.
#include "FichierDevice.h"
#include "Verifie.h"

#include <AppliqueEchange.h>
#include <CComposanteReplication.h>
#include <CFichierEchange.h>
#include <CFichierSynchro.h>
#include <CJournalFichier.h>

#include <host/BaseHote.h>
#include <host/VMHote.h>

#include <platform/DeviceRoot.h>
#include <platform/File.h>

#include <runtime/containers/CXTableau.h>
#include <runtime/errors/CXError.h>
#include <runtime/frame/ExportsComposante.h>
#include <runtime/frame/ModuleComposante.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// The files the corpus's exchanges were made for: clients with the engine's stamps, orders and
// their lines with a stamp item.
constexpr const char* SCHEMA = R"(fichier Client 51
rubrique Code 18 taille 10 unique
rubrique Nom 18
fichier Commande 3
rubrique Numero 8 unique
rubrique Client 18 taille 10
rubrique Maj 8
fichier Ligne 3
rubrique Cle 18 taille 12 unique
rubrique Numero 8
rubrique Maj 8
)";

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

struct stSetting
{
    std::string sBase;
    CComposanteReplication* pComposante;
    std::string sNeuve;         // the bytes of a database just made from the schema
    std::string sAvant, sApres; // the database's bytes before and after an exchange
};

stSetting& Setting()
{
    static stSetting s = [] {
        // As a module's attach and the host's start do: allocators and value conversions.
        bAttacheModule(nullptr);
        Verifie(bInitQKConvFromVM(hote::CVMHote::Instance().hGetModule(), 2, 2) == 1);
        const std::filesystem::path Dossier =
            std::filesystem::path(PlatformRacineDevice()) / "fz-applique";
        std::filesystem::create_directories(Dossier);
        stSetting r;
        r.sBase = (Dossier / "base.sqlite").string();
        r.pComposante = static_cast<CComposanteReplication*>(CComposanteReplication::pCree());
        // The database is made once; each run starts from a copy of its bytes, which the host
        // opens as it stands (its tables are there) without writing them again.
        std::remove(r.sBase.c_str());
        std::string sErreur;
        Verifie(hote::CBaseHote::Instance().bOuvre(SCHEMA, r.sBase, sErreur));
        hote::CBaseHote::Instance().Ferme();
        Octets(r.sBase, r.sNeuve);
        return r;
    }();
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille > (1u << 16))
        return 0;
    stSetting& S = Setting();
    hote::CBaseHote& Base = hote::CBaseHote::Instance();
    Base.Ferme();
    std::remove((S.sBase + "-wal").c_str());
    {
        std::ofstream f(S.sBase, std::ios::binary | std::ios::trunc);
        f.write(S.sNeuve.data(), static_cast<std::streamsize>(S.sNeuve.size()));
        Verifie(f.good());
    }
    std::string sErreur;
    Verifie(Base.bOuvre(SCHEMA, S.sBase, sErreur));
    CComposanteReplication& C = *S.pComposante;
    auto* pContexte = static_cast<IXContexteTQ*>(Base.pContexte());
    C.SetContexteTQ(pContexte);
    C.EffaceErreur();
    Verifie(C.bSetNomReplica(u"fz"));
    EcritFichierDevice(u"\\fz-applique\\x.RPA", pDonnees, nTaille);

    auto* pEchange = new CFichierEchange(&C);
    pEchange->AjouteReference();
    auto* pSuivant = new CFichierSynchro(&C);
    pSuivant->AjouteReference();
    Octets(S.sBase, S.sAvant);
    if (pEchange->bOuvreLecture(u"\\fz-applique\\x.RPA", u""))
    {
        CXTableauType<CDescriptionFichier*> tabEntrees{1, 30};
        for (int32_t i = 0; i < pEchange->nGetNbEntrees(); ++i)
            tabEntrees.nAjoute(pEchange->pGetEntree(i));
        const stSuiviEchange Suivi{pEchange, pEchange->nGetSequence(), pEchange->nGetTemps(),
                                   pEchange->nGetSequenceAcquittee()};
        CXChaineW sNom;
        if (pSuivant->bCreeDepuisEchange(&Suivi, static_cast<int32_t>(pEchange->nGetAbonne()),
                                         pEchange->nGetCote(), tabEntrees.pDebut(),
                                         tabEntrees.nGetNombre(), u"\\fz-applique", sNom) &&
            pSuivant->bAjouteGeneration() && pSuivant->bSauveEntete())
        {
            // Whether every entry's tables are accepted, asked before anything is applied.
            bool bTables = true;
            for (int32_t i = 0; bTables && i < pEchange->nGetNbEntrees(); ++i)
                bTables = pEchange->bChoisitEntreeLecture(i);
            pEchange->bChoisitEntreeLecture(-1);
            Octets(S.sBase, S.sAvant);
            const bool bApplique = bAppliqueEchange(C, pContexte, *pSuivant, *pEchange);
            Verifie(bApplique || C.pGetErreur()->nGetNiveau() != NIVEAU_AUCUNE_ERREUR);
            Verifie(bTables || !bApplique);
            if (!bApplique)
                Verifie(Octets(S.sBase, S.sApres) == S.sAvant);
        }
        pEchange->bFermeLecture();
    }
    else
        Verifie(Octets(S.sBase, S.sApres) == S.sAvant);
    pSuivant->LibereTout();
    pSuivant->Ferme();
    pSuivant->Libere();
    pEchange->Libere();
    C.VideNomReplica();
    C.SetContexteTQ(nullptr);
    Base.Ferme();
    Verifie(Base.nObjetsVivants() == 0);
    return 0;
}
