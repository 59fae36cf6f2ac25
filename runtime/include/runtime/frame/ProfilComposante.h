// What makes one component of the frame: its numbers, texts, tables and the per-build
// differences. Each component module defines gstProfilComposante; the frame reads nothing else.
#pragma once

#include "runtime/frame/MessagesModule.h"
#include "runtime/frame/TablesComposante.h"

#include <cstddef>
#include <cstdint>

class CXComposante;
struct STErrorDef;

struct stProfilComposante
{
    int32_t nNumero;                   // component number (InfoComposante 1, error ids)
    int32_t nValeur;                   // component value (InfoComposante 2)
    int32_t nDisposition;              // table layout (InfoComposante 0): 3 for version-13 tables
    const char16_t* pszNomCourt;       // short module name given to the default allocator
    const char16_t* pszNomComposante;  // component name of errors and module file name
    const char16_t* pszVersion;        // version text of errors
    const char16_t* tabDescription[2]; // French, English

    int32_t nLibShop;        // k of the "LibShop" request
    bool bRappelMessages;    // accepts the host's message callback (command 2)
    bool bFabriqueNumerique; // binds the host's numeric factory in bInitQKConvFromVM
    bool bValeurHote9;       // reads host value 9 (version-13 builds do not)
    bool bPrevientDetache;   // tells the host (Execution 3052) at detach
    // Values: a copy of a shared string keeps type 16 only when the whole type word is 16, so a
    // marked one copies as 19 (device access and replication builds).
    bool bCopieType16Stricte;
    // Values: no type 13, which then has no converter like any unknown code (version-13 builds).
    bool bSansTypeNumerique;

    // Tables; version-13 layout: the function rows point at stDefSyntaxe13 records.
    const stDefFonction* pFonctions;
    int32_t nNbFonctions;
    const stDefConstante* pConstantes;
    int32_t nNbConstantes;
    const stDefPropriete* pProprietes;
    int32_t nNbProprietes;

    const STErrorDef* pErreurs;
    int32_t nNbErreurs;
    bool bErreursTriees; // sorted by id: binary search, else linear with the first row winning

    // Message block: UTF-16 rows in both languages, or a plain 8-bit block (code page 1252).
    const stMessageModule* pMessages;
    int32_t nNbMessages;
    const stMessageModuleAnsi* pMessagesAnsi;
    int32_t nNbMessagesAnsi;
    // A plain block the component searches itself: the 8-bit text of an id, null when absent.
    const char* (*pfnTexteAnsi)(uint16_t nId);

    CXComposante* (*pfnCreeComposante)(); // identifier 60; null when memory runs out
    void* (*pfnFabrique)(int32_t nId);    // the component's other identifiers; may be null
    void (*pfnAttache)();                 // extra work at attach; may be null
    void (*pfnDetache)();                 // extra work at the end of detach; may be null
    // Extra work when the host-services object binds to the host, and when its last user
    // releases it; may be null.
    void (*pfnServicesLies)();
    void (*pfnServicesLiberes)();
};

extern const stProfilComposante gstProfilComposante;

// Row count of a table, for the profile.
template <typename T, size_t N> constexpr int32_t nNombreLignes(const T (&)[N])
{
    return static_cast<int32_t>(N);
}

inline bool bVersion13()
{
    return gstProfilComposante.nDisposition == 3;
}
// Only version-13 builds lack Execution code 4963.
inline bool bCode4963()
{
    return !bVersion13();
}
