// Message texts of the module by 16-bit id: from the host's message callback where the module
// keeps one, else from the component's message block in the module language, formatted with
// numbered inserts.
#pragma once

#include "runtime/base/ListeArguments.h"

#include <cstdint>

class CXChaineW;

// One message of a component's block; the 8-bit text serves components whose block is plain
// code page 1252 text.
struct stMessageModule
{
    uint16_t nId;
    const char16_t* pszFrancais;
    const char16_t* pszAnglais;
};
struct stMessageModuleAnsi
{
    uint16_t nId;
    const char* pszTexte;
};

// The library's default message, given by CXError when no other applies.
constexpr uint32_t ID_MESSAGE_DEFAUT = 25193;

// The library's own messages (streams, files, the default message), for every component: null
// when the id is not one of them.
const stMessageModule* pGetMessageBibliotheque(uint32_t nId);

// Host callback: (id, buffer, capacity in characters) -> length, 0 for an unknown id.
using PFN_MESSAGE_HOTE = int32_t (*)(int32_t nId, char16_t* pszBuffer, int32_t nCapacite);

// Text of an id into a buffer, always terminated: its length, capacity - 1 when cut, 0 when the
// id is unknown (plain blocks: characters written with the terminator, 0 when it does not fit).
// A null buffer or a capacity below 1 gets nothing written, and 0.
int32_t nChargeTexteMessage(uint32_t nId, char16_t* pszBuffer, int32_t nCapacite);
// The text of an id; false (sTexte then unchanged) when the id is unknown.
bool bChargeTexteMessage(uint32_t nId, CXChaineW& sTexte);
// The formatter's length, 0 on failure (sTexte then unchanged).
int32_t nFormateTexte(const char16_t* pszFormat, CXChaineW& sTexte,
                      const CXListeArguments& Arguments);
// The text of an id formatted with the arguments; an empty text is a success with an empty
// string, so that callers can tell it from an unknown id.
bool bFormateMessage(uint32_t nId, CXChaineW& sTexte, const CXListeArguments& Arguments);
template <typename... T> bool bFormateMessage(uint32_t nId, CXChaineW& sTexte, const T&... tab)
{
    return bFormateMessage(nId, sTexte, CXListeArguments(tab...));
}
// Formatted text in a LocalAlloc block the caller frees with LocalFree; its length, 0 when the id
// is unknown or formatting fails.
int32_t nFormateMessageLocal(uint32_t nId, char16_t** ppszTexte, const CXListeArguments& Arguments);
template <typename... T> int32_t nFormateMessageLocal(uint32_t nId, char16_t** ppsz, const T&... t)
{
    return nFormateMessageLocal(nId, ppsz, CXListeArguments(t...));
}
