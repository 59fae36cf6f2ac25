// The junk answers of the TablesFausses module, one per binding: what its InfoComposante hands
// the host instead of sane tables. Rows marked "row 1" follow a sane row 0.
#pragma once

#include <cstdint>

enum eTablesFausses : int32_t
{
    TABLES_SAINES,      // one function, one constant, one property
    NOMS_NULS,          // a row of each table with null names
    FONCTIONS_NULLES,   // a null functions table with a row count
    FONCTIONS_TROP,     // 4097 functions
    SYNTAXES_TROP,      // row 1: 17 syntaxes
    SYNTAXES_NULLES,    // row 1: one syntax, null records
    SIGNATURE_NULLE,    // row 1: a syntax without signature
    PARAMETRES_TROP,    // row 1: a syntax of 33 parameters
    FONCTIONS13_NULLES, // layout 3: a null functions table with a row count
    PARAMETRES13_TROP,  // layout 3, row 1: a syntax of 11 parameters
    CONSTANTES_NULLES,  // a null constants table with a row count
    CONSTANTES_TROP,    // 4097 constants
    PROPRIETES_NULLES,  // a null properties table with a row count
    PROPRIETES_TROP,    // 4097 properties
    NB_TABLES_FAUSSES,
};
