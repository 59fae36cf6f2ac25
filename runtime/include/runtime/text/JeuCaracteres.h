// The host character set a component is told about (Execution 4876/4877, component slot 25), and
// the tables between charset numbers, code pages and language identifiers.
#pragma once

#include <cstdint>

struct stTablesCaracteres;

class IXJeuCaracteres
{
public:
    virtual void Reserve_0() = 0;
    // 1: the host's charset number.
    virtual int32_t nGetJeu() = 0;
    virtual void Reserve_2() = 0;
    // 3: the host's character tables.
    virtual const stTablesCaracteres* pGetTables() = 0;

protected:
    IXJeuCaracteres() = default;
    ~IXJeuCaracteres() = default;
};

// Keeps the host charset number and table set (null tables: the library's own set).
void FixeJeuCaracteresHote(int32_t nJeu, const stTablesCaracteres* pTables);
// Keeps the host's interface (null: none); while one is kept it answers for the host.
void FixeInterfaceJeuCaracteres(IXJeuCaracteres* pJeu);
// The table set the host asked for: its interface's, else the kept set, else the library's own.
const stTablesCaracteres* pGetTablesHote();
// The host charset number; 127 reads as 0. The raw form keeps 127.
int32_t nGetCharsetHote();
int32_t nGetCharsetHoteBrut();
// Code page of the host charset; 1252 when the charset has none.
uint32_t nCodePageHote();

// 0 for a charset or language identifier the tables do not name.
uint32_t nCodePageDeCharset(int32_t nCharset);
uint32_t nLangIdDeCharset(int32_t nCharset);
int32_t nCharsetDeLangId(uint32_t nLangId);
// The charset of the low 16 bits of nLangId, cut to 8 bits (65001 reads 233).
uint8_t nCharsetOctetDeLangId(uint32_t nLangId);

// Sets the thread locale to the charset's language through the core library, looked up by name;
// the platform's answer, 0 when the charset has no language or the function is missing.
int32_t FixeLocaleThread(int32_t nCharset);
