// The host character set a component is told about (Execution 4876/4877, component slot 25).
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

// Installs the host character set for the module (interface optional).
void InstalleJeuCaracteresHote(int32_t nJeu, const stTablesCaracteres* pTables,
                               IXJeuCaracteres* pJeu);
