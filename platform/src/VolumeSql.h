// One object-store volume on its SQLite file: opening with the checks a file from outside needs,
// statements, transactions, and the mapping of SQLite failures to the device's error codes.
#pragma once

#include "platform/ObjectStore.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>

// A prepared statement; every text that comes from outside is bound, never put in the SQL.
class CRequeteSql
{
public:
    CRequeteSql(sqlite3* pBase, const char* pszSql);
    ~CRequeteSql() { sqlite3_finalize(m_pRequete); }
    CRequeteSql(const CRequeteSql&) = delete;
    CRequeteSql& operator=(const CRequeteSql&) = delete;

    bool bPrete() const { return m_pRequete != nullptr; }
    sqlite3_stmt* operator*() const { return m_pRequete; }
    CRequeteSql& Entier(int n, int64_t nValeur);
    CRequeteSql& Texte(int n, const std::u16string& sValeur);
    // SQLITE_ROW, SQLITE_DONE or the failure code.
    int nPas();
    // Runs to the end: true when it finished.
    bool bExecute() { return nPas() == SQLITE_DONE; }
    int64_t nColonne(int n) const { return sqlite3_column_int64(m_pRequete, n); }
    bool bNulle(int n) const { return sqlite3_column_type(m_pRequete, n) == SQLITE_NULL; }

private:
    sqlite3_stmt* m_pRequete = nullptr;
};

class CVolumeSql
{
public:
    ~CVolumeSql();

    // Opens or creates the file by disposition and checks it is a sound volume; null with the
    // last error set.
    static CVolumeSql* pOuvre(const std::string& sChemin, DWORD nDisposition);

    sqlite3* pBase() const { return m_pBase; }
    const std::string& sChemin() const { return m_sChemin; }

    // A write is one immediate transaction: all of it or nothing reaches the file.
    bool bDebut();
    bool bValide();
    void Annule();

    // The device's error code of the connection's last failure.
    DWORD nErreur() const;

private:
    CVolumeSql(sqlite3* pBase, std::string sChemin) : m_pBase(pBase), m_sChemin(std::move(sChemin))
    {
    }
    bool bCreeSchema();
    bool bVerifie();

    sqlite3* m_pBase;
    std::string m_sChemin;
};

// The SQLite code as a device error code.
DWORD nErreurSql(int nCode);
