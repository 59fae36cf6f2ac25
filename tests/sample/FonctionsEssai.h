// Entry points of the sample components' language functions.
#pragma once

#include <runtime/frame/ContexteAppel.h>

#include <cstdint>

class CXComposante;

int32_t EssaiAddition2(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EssaiAddition3(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EssaiAdditionTextes(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EssaiSomme(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EssaiErreur(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EssaiJoint(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EssaiInfoVM(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
// Value records: the type code of an argument; an argument fetched through IXVM slot 143 and
// converted by the host to a type, kept in property 4 (false with the error when it fails).
int32_t EssaiTypeValeur(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EssaiConvertit(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
// A value of the type word given (shared strings holding "abc") copied by nCopie and by its
// CopieVers: the three type words in a 64-bit integer, the source's in the low 16 bits, then the
// nCopie copy's, then the CopieVers copy's.
int32_t EssaiCopie(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
// A text converted to a type: the type word after it, or minus the status of a failure.
int32_t EssaiConvertitTexte(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EssaiLibShop(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
// Two texts compared through the host's character tables, ignorable characters skipped and case
// folded: 1 less, 2 equal, 3 greater.
int32_t EssaiCompareTables(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);

// Checks that an integer is not negative; a negative one sets nIdErreur (-99: an id without a
// row in the error table).
template <uint32_t nIdErreur>
int32_t EssaiVerifie(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
