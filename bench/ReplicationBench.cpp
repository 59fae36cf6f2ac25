// Collecting and applying 10^5 operations through the host's database context on SQLite against
// bare SQLite doing the same work at the same durability, same run:
// - applying: the operations of 10^5 new records applied to an empty database, against the same
//   rows inserted by bare SQLite with one commit per record on a connection set as the host's
//   (printed), and, as a second baseline, sqlite3changeset_apply of their changeset in one
//   transaction on such a connection;
// - collecting: the operations of 10^5 records added since an empty snapshot, against SQLite's
//   answer to the same question, sqlite3session_diff between the snapshot and the current table
//   then sqlite3session_changeset.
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
// The settings the host's engine gives its connection (host/src/BaseHote.cpp), for the bare SQLite
// baselines: the same durability, the same page size.
constexpr const char* REGLAGES_HOTE =
    "PRAGMA page_size = 2048; PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL; "
    "PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;";
// The file's table as bare SQLite holds it: a row id, the unique key's index.
constexpr const char* TABLE_SQLITE =
    "CREATE TABLE produit (code TEXT PRIMARY KEY, libelle TEXT NOT NULL, prix INTEGER NOT NULL)";

struct stLigne
{
    std::string sCode;
    std::string sLibelle;
    int nPrix;
};
std::vector<stLigne> g_tabLignes;

std::string g_sSource;
std::string g_sCible;
std::string g_sCourant;    // bare SQLite: the table with the 10^5 rows
std::string g_sInstantane; // bare SQLite: the same table, empty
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

void Arrete(const std::string& sRaison)
{
    std::fprintf(stderr, "%s\n", sRaison.c_str());
    std::exit(1);
}

void Ouvre(const std::string& sChemin, bool bVide)
{
    Base().Ferme();
    if (bVide)
        std::remove(sChemin.c_str());
    std::string sErreur;
    if (!Base().bOuvre(SCHEMA, sChemin, sErreur))
        Arrete(sErreur);
}

void Execute(sqlite3* pBase, const char* pszSql)
{
    if (sqlite3_exec(pBase, pszSql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Arrete(std::string(pszSql) + ": " + sqlite3_errmsg(pBase));
}

// A bare SQLite connection set as the host's, on a new file with the table when bVide.
sqlite3* pOuvreSqlite(const std::string& sChemin, bool bVide)
{
    if (bVide)
    {
        std::remove(sChemin.c_str());
        std::remove((sChemin + "-wal").c_str());
    }
    sqlite3* pBase = nullptr;
    if (sqlite3_open_v2(sChemin.c_str(), &pBase, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        Arrete("cannot open " + sChemin);
    Execute(pBase, REGLAGES_HOTE);
    if (bVide)
        Execute(pBase, TABLE_SQLITE);
    return pBase;
}

// The settings a connection runs with, as SQLite tells them.
std::string sReglages(sqlite3* pBase)
{
    std::string s;
    for (const char* pszReglage : {"page_size", "locking_mode", "journal_mode", "synchronous"})
    {
        sqlite3_stmt* p = nullptr;
        sqlite3_prepare_v2(pBase, (std::string("PRAGMA ") + pszReglage).c_str(), -1, &p, nullptr);
        const unsigned char* psz =
            sqlite3_step(p) == SQLITE_ROW ? sqlite3_column_text(p, 0) : nullptr;
        s += std::string(s.empty() ? "" : ", ") + pszReglage + " " +
             (psz != nullptr ? reinterpret_cast<const char*>(psz) : "?");
        sqlite3_finalize(p);
    }
    return s + " (1: NORMAL)";
}

// The changeset of what the current table holds more than the snapshot, from a connection to the
// current file with the snapshot attached.
std::vector<uint8_t> Difference(sqlite3* pBase)
{
    sqlite3_session* pSession = nullptr;
    char* pszErreur = nullptr;
    int nOctets = 0;
    void* pOctets = nullptr;
    if (sqlite3session_create(pBase, "main", &pSession) != SQLITE_OK ||
        sqlite3session_attach(pSession, "produit") != SQLITE_OK ||
        sqlite3session_diff(pSession, "instantane", "produit", &pszErreur) != SQLITE_OK ||
        sqlite3session_changeset(pSession, &nOctets, &pOctets) != SQLITE_OK)
        Arrete(std::string("session diff: ") + (pszErreur != nullptr ? pszErreur : "failed"));
    std::vector<uint8_t> tab(static_cast<uint8_t*>(pOctets),
                             static_cast<uint8_t*>(pOctets) + nOctets);
    sqlite3_free(pOctets);
    sqlite3session_delete(pSession);
    return tab;
}

// The rows inserted one statement each (autocommit: one commit each, unless a transaction is
// open); false at the first refused.
bool bInsereLignes(sqlite3* pBase)
{
    sqlite3_stmt* pInsere = nullptr;
    if (sqlite3_prepare_v2(pBase, "INSERT INTO produit VALUES (?1, ?2, ?3)", -1, &pInsere,
                           nullptr) != SQLITE_OK)
        return false;
    bool b = true;
    for (size_t i = 0; b && i < g_tabLignes.size(); ++i)
    {
        const stLigne& L = g_tabLignes[i];
        sqlite3_bind_text(pInsere, 1, L.sCode.data(), static_cast<int>(L.sCode.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(pInsere, 2, L.sLibelle.data(), static_cast<int>(L.sLibelle.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int(pInsere, 3, L.nPrix);
        b = sqlite3_step(pInsere) == SQLITE_DONE;
        sqlite3_reset(pInsere);
    }
    sqlite3_finalize(pInsere);
    return b;
}

sqlite3* pOuvreCourantAvecInstantane()
{
    sqlite3* pBase = pOuvreSqlite(g_sCourant, false);
    const std::string sAttache = "ATTACH '" + g_sInstantane + "' AS instantane";
    Execute(pBase, sAttache.c_str());
    return pBase;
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
    // Every database in memory-backed storage when there is one, the engine's and the baselines'
    // alike: the bench measures the engines, not the disk.
    const std::filesystem::path Dossier = (std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::path(PlatformRacineDevice())) /
                                          ("bench-replication-" + std::to_string(getpid()));
    std::filesystem::create_directories(Dossier);
    g_sSource = (Dossier / "source.sqlite").string();
    g_sCible = (Dossier / "cible.sqlite").string();
    g_sCourant = (Dossier / "courant.sqlite").string();
    g_sInstantane = (Dossier / "instantane.sqlite").string();
    g_sCibleSqlite = (Dossier / "cible-sqlite.sqlite").string();
    g_pComposante = static_cast<CComposanteReplication*>(CComposanteReplication::pCree());

    // The source: 10^5 records added through the context; the same rows in bare SQLite beside
    // an empty snapshot of the table.
    Ouvre(g_sSource, true);
    void* pCtx = Base().pContexte();
    for (int i = 0; i < NOMBRE; ++i)
    {
        char szCode[16];
        char szLibelle[32];
        std::snprintf(szCode, sizeof(szCode), "p%06d", i);
        std::snprintf(szLibelle, sizeof(szLibelle), "produit numero %d", i);
        g_tabLignes.push_back({szCode, szLibelle, i % 1000});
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
        if (hote::nAppelleSlot<int32_t>(pCtx, 16, u"Produit", 1024) == 0)
            Arrete("the source's record " + std::to_string(i) + " was refused");
    }
    sqlite3* pBase = pOuvreSqlite(g_sCourant, true);
    Execute(pBase, "BEGIN");
    if (!bInsereLignes(pBase))
        Arrete(sqlite3_errmsg(pBase));
    Execute(pBase, "COMMIT");
    std::printf("Bare SQLite connections set as the host's: %s\n", sReglages(pBase).c_str());
    sqlite3_close(pBase);
    sqlite3_close(pOuvreSqlite(g_sInstantane, true));
    pBase = pOuvreCourantAvecInstantane();
    g_tabChangeset = Difference(pBase);
    sqlite3_close(pBase);
    if (g_tabChangeset.empty())
        Arrete("the session diff found no change");

    g_pComposante->SetContexteTQ(Contexte());
    if (!bCollecte(g_Tables) || g_Tables.nNombre(IEntreeEchange::OPERATIONS) != NOMBRE)
        Arrete("the collection failed");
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

void DiffSession(benchmark::State& Etat)
{
    sqlite3* pBase = pOuvreCourantAvecInstantane();
    for (auto _ : Etat)
    {
        if (Difference(pBase).size() != g_tabChangeset.size())
            Etat.SkipWithError("another changeset");
    }
    sqlite3_close(pBase);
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

// The same rows, one commit each, as the engine commits each record it applies.
void ApplicationSqlite(benchmark::State& Etat)
{
    for (auto _ : Etat)
    {
        Etat.PauseTiming();
        sqlite3* pBase = pOuvreSqlite(g_sCibleSqlite, true);
        Etat.ResumeTiming();
        if (!bInsereLignes(pBase))
            Etat.SkipWithError("insert refused");
        Etat.PauseTiming();
        sqlite3_close(pBase);
        Etat.ResumeTiming();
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
        sqlite3* pBase = pOuvreSqlite(g_sCibleSqlite, true);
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
BENCHMARK(DiffSession)->Apply(Repete);
BENCHMARK(Application)->Apply(Repete);
BENCHMARK(ApplicationSqlite)->Apply(Repete);
BENCHMARK(Changeset)->Apply(Repete);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Prepare();
    CXRapporteurMedianes Rapporteur;
    benchmark::RunSpecifiedBenchmarks(&Rapporteur);
    std::printf("\nRatios (time of the engine / time of bare SQLite doing the same work on %d "
                "records, medians; aim: at most 2):\n",
                NOMBRE);
    std::printf("engine / bare SQLite apply: %.2f\n",
                1 / Rapporteur.nRapport("ApplicationSqlite", "Application"));
    std::printf("engine / sqlite3changeset_apply in one transaction: %.2f\n",
                1 / Rapporteur.nRapport("Changeset", "Application"));
    std::printf("engine / SQLite session diff: %.2f\n",
                1 / Rapporteur.nRapport("DiffSession", "Collecte"));
    Base().Ferme();
    std::filesystem::remove_all(std::filesystem::path(g_sSource).parent_path());
    return 0;
}
