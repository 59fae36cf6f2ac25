// Collecting and applying 10^5 operations through the host's database context on SQLite against
// applying the same changes as an SQLite session changeset (sqlite3changeset_apply), same run:
// the operations of 10^5 new records collected from one database, then applied to an empty one;
// the changeset of the same 10^5 insertions applied to an empty database of the same table.
// After the table, the ratios.
#include "RapporteurMedianes.h"
#include "TablesEchangeEssai.h"

#include <CApplicationEchange.h>
#include <CCollecteOperations.h>
#include <CComposanteReplication.h>
#include <CDescriptionFichier.h>
#include <CJeuOperations.h>
#include <IEntreeEchange.h>

#include <host/BaseHote.h>
#include <host/Slots.h>
#include <host/VMHote.h>
#include <host/ValeurHote.h>

#include <platform/DeviceRoot.h>

#include <runtime/buffers/PetitBoutiste.h>
#include <runtime/frame/ExportsComposante.h>
#include <runtime/frame/ModuleComposante.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
constexpr int NOMBRE = 100000;
constexpr const char* SCHEMA = R"(fichier Produit 51
rubrique Code 18 taille 12 unique
rubrique Libelle 18
rubrique Prix 8
)";

std::string g_sSource;
std::string g_sCible;
std::string g_sCibleSqlite;
CComposanteReplication* g_pComposante = nullptr;
std::vector<uint8_t> g_tabChangeset;

hote::CBaseHote& Base()
{
    return hote::CBaseHote::Instance();
}
IXContexteTQ* Contexte()
{
    return static_cast<IXContexteTQ*>(Base().pContexte());
}

using CTables = CTablesEchangeEssai;
CTables g_Tables;

void Ouvre(const std::string& sChemin, bool bVide)
{
    Base().Ferme();
    if (bVide)
        std::remove(sChemin.c_str());
    std::string sErreur;
    if (!Base().bOuvre(SCHEMA, sChemin, sErreur))
    {
        std::fprintf(stderr, "%s\n", sErreur.c_str());
        std::exit(1);
    }
}

CDescriptionFichier* pDescription(bool bCleSeule)
{
    auto* p = new CDescriptionFichier(g_pComposante);
    p->AjouteReference();
    p->bConstruit(u"Produit", nullptr, true, 0, bCleSeule, false);
    return p;
}

bool bCollecte(CTables& T)
{
    CDescriptionFichier* pCle = pDescription(true);
    CDescriptionFichier* pTout = pDescription(false);
    bool bFait = false;
    {
        CJeuOperations S(g_pComposante);
        CJeuOperations N(g_pComposante);
        stFichierCollecte F{pCle, &S, &N, pTout, &T};
        CCollecteOperations Collecte(*g_pComposante, Contexte(), false);
        bFait = Collecte.bCollecteFichier(F) && N.nGetNombre() == NOMBRE;
    }
    pCle->Libere();
    pTout->Libere();
    return bFait;
}

bool bApplique()
{
    CDescriptionFichier* pTout = pDescription(false);
    bool bFait = false;
    {
        CJeuOperations L(g_pComposante);
        CXTableauType<CJeuOperations*> tabJeux{1, 30};
        tabJeux.nAjoute(&L);
        CApplicationEchange Application(*g_pComposante, Contexte(), false, 0, 1);
        bFait =
            Application.bAppliqueOperations(*pTout, g_Tables, tabJeux) && L.nGetNombre() == NOMBRE;
    }
    pTout->Libere();
    return bFait;
}

void Prepare()
{
    bAttacheModule(nullptr);
    bInitQKConvFromVM(hote::CVMHote::Instance().hGetModule(), 2, 2);
    // Every database in memory-backed storage when there is one: each write of the host's
    // context commits on its own, and the bench measures the engine, not the disk's flushes.
    const std::filesystem::path Dossier = (std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::path(PlatformRacineDevice())) /
                                          ("bench-replication-" + std::to_string(getpid()));
    std::filesystem::create_directories(Dossier);
    g_sSource = (Dossier / "source.sqlite").string();
    g_sCible = (Dossier / "cible.sqlite").string();
    g_sCibleSqlite = (Dossier / "changeset.sqlite").string();
    g_pComposante = static_cast<CComposanteReplication*>(CComposanteReplication::pCree());

    // The source: 10^5 records added through the context, and the same rows recorded by an
    // SQLite session as a changeset.
    Ouvre(g_sSource, true);
    void* pCtx = Base().pContexte();
    sqlite3* pBase = nullptr;
    sqlite3_open(":memory:", &pBase);
    sqlite3_exec(pBase, "CREATE TABLE produit (code TEXT PRIMARY KEY, libelle TEXT, prix INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_session* pSession = nullptr;
    sqlite3session_create(pBase, "main", &pSession);
    sqlite3session_attach(pSession, "produit");
    sqlite3_exec(pBase, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* pInsere = nullptr;
    sqlite3_prepare_v2(pBase, "INSERT INTO produit VALUES (?1, ?2, ?3)", -1, &pInsere, nullptr);
    for (int i = 0; i < NOMBRE; ++i)
    {
        char szCode[16];
        char szLibelle[32];
        std::snprintf(szCode, sizeof(szCode), "p%06d", i);
        std::snprintf(szLibelle, sizeof(szLibelle), "produit numero %d", i);
        hote::nAppelleSlot<int32_t>(pCtx, 110, u"Produit", u"*");
        const std::pair<const char16_t*, hote::stValeurHote> tab[] = {
            {u"Code", {hote::stValeurHote::TEXTE, 0, PlatformDepuisUtf8(szCode)}},
            {u"Libelle", {hote::stValeurHote::TEXTE, 0, PlatformDepuisUtf8(szLibelle)}},
            {u"Prix", {hote::stValeurHote::ENTIER, i % 1000, u""}}};
        for (const auto& [pszRubrique, v] : tab)
        {
            alignas(8) uint8_t Valeur[hote::valeur::TAILLE];
            hote::InitialiseValeur(Valeur);
            int32_t nStatut = 0;
            hote::bPoseValeur(Valeur, hote::PivotDe(v), hote::nTypeNaturel(v), nStatut);
            void* pAcces = hote::nAppelleSlot<void*>(pCtx, 260, u"Produit", pszRubrique);
            hote::nAppelleSlot<int32_t>(pAcces, 8, Valeur, -1, 0);
            hote::nAppelleSlot<void>(pAcces, 14);
            hote::LibereValeur(Valeur);
        }
        hote::nAppelleSlot<int32_t>(pCtx, 16, u"Produit", 1024);
        sqlite3_bind_text(pInsere, 1, szCode, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(pInsere, 2, szLibelle, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(pInsere, 3, i % 1000);
        sqlite3_step(pInsere);
        sqlite3_reset(pInsere);
    }
    sqlite3_finalize(pInsere);
    int nOctets = 0;
    void* pOctets = nullptr;
    sqlite3session_changeset(pSession, &nOctets, &pOctets);
    g_tabChangeset.assign(static_cast<uint8_t*>(pOctets), static_cast<uint8_t*>(pOctets) + nOctets);
    sqlite3_free(pOctets);
    sqlite3session_delete(pSession);
    sqlite3_exec(pBase, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(pBase);
    g_pComposante->SetContexteTQ(Contexte());
    if (!bCollecte(g_Tables) || g_Tables.nNombre(IEntreeEchange::OPERATIONS) != NOMBRE)
    {
        std::fprintf(stderr, "the collection failed\n");
        std::exit(1);
    }
}

void Collecte(benchmark::State& Etat)
{
    Ouvre(g_sSource, false);
    g_pComposante->SetContexteTQ(Contexte());
    for (auto _ : Etat)
    {
        CTables T;
        if (!bCollecte(T))
            Etat.SkipWithError("collection failed");
    }
}

void Application(benchmark::State& Etat)
{
    for (auto _ : Etat)
    {
        Etat.PauseTiming();
        Ouvre(g_sCible, true);
        g_pComposante->SetContexteTQ(Contexte());
        Etat.ResumeTiming();
        if (!bApplique())
            Etat.SkipWithError("application failed");
    }
}

int nIgnore(void*, int, sqlite3_changeset_iter*)
{
    return SQLITE_CHANGESET_OMIT;
}

void Changeset(benchmark::State& Etat)
{
    for (auto _ : Etat)
    {
        Etat.PauseTiming();
        std::remove(g_sCibleSqlite.c_str());
        sqlite3* pBase = nullptr;
        sqlite3_open(g_sCibleSqlite.c_str(), &pBase);
        sqlite3_exec(pBase,
                     "CREATE TABLE produit (code TEXT PRIMARY KEY, libelle TEXT, prix INTEGER)",
                     nullptr, nullptr, nullptr);
        Etat.ResumeTiming();
        if (sqlite3changeset_apply(pBase, static_cast<int>(g_tabChangeset.size()),
                                   g_tabChangeset.data(), nullptr, nIgnore, nullptr) != SQLITE_OK)
            Etat.SkipWithError("changeset not applied");
        Etat.PauseTiming();
        sqlite3_close(pBase);
        Etat.ResumeTiming();
    }
}

void Repete(benchmark::internal::Benchmark* b)
{
    b->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}
BENCHMARK(Collecte)->Apply(Repete);
BENCHMARK(Application)->Apply(Repete);
BENCHMARK(Changeset)->Apply(Repete);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Prepare();
    CXRapporteurMedianes Rapporteur;
    benchmark::RunSpecifiedBenchmarks(&Rapporteur);
    std::printf("\nRatios (time of the engine / time of sqlite3changeset_apply of the same %d "
                "insertions):\n  collecting: %.2f\n  applying: %.2f\n",
                NOMBRE, 1 / Rapporteur.nRapport("Changeset", "Collecte"),
                1 / Rapporteur.nRapport("Changeset", "Application"));
    Base().Ferme();
    std::filesystem::remove_all(std::filesystem::path(g_sSource).parent_path());
    return 0;
}
