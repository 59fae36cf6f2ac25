// Client of the host's library-call interface: binds its entry points, opens the compiled library
// carried in this module's resources on first use and closes it after the last, and calls the
// library's procedures by name with pushed values, reading their result or their error.
#pragma once

#include <runtime/strings/CXChaineW.h>

#include <platform/Types.h>

#include <cstddef>
#include <cstdint>

// Passed first to every call of the interface. The host writes results and errors through the
// two record pointers (docs/binary-interface.md; on the device the pointers take 4 bytes at 8 and
// 12 and the record is the same 300 bytes).
#pragma pack(push, 4)
struct stContexteQKE
{
    uint16_t nMarqueur; // 0xDEDE once bound
    uint16_t nVersion;  // 14 once bound
    uint32_t nZero;
    uint8_t* pResultat; // &tabResultat
    uint8_t* pErreur;   // &tabErreur
    uint8_t tabZeros[12];
    uint16_t nMarqueurFin; // 0xF1F1 once bound
    uint16_t nZeroFin;
    uint8_t tabResultat[176]; // 4-byte integer at 2, 8-byte integer at 6, text pointer at 22
    uint8_t tabErreur[84];    // code at 0 (1 or more: the call failed), message pointer at 4
};
#pragma pack(pop)
static_assert(offsetof(stContexteQKE, pResultat) == 8);
static_assert(offsetof(stContexteQKE, pErreur) == 16);
static_assert(offsetof(stContexteQKE, nMarqueurFin) == 36);
static_assert(offsetof(stContexteQKE, tabResultat) == 40);
static_assert(offsetof(stContexteQKE, tabErreur) == 216);
static_assert(sizeof(stContexteQKE) == 300);

constexpr int32_t QKE_RESULTAT_ENTIER = 2;
constexpr int32_t QKE_RESULTAT_ENTIER8 = 6;
constexpr int32_t QKE_RESULTAT_TEXTE = 22;
constexpr int32_t QKE_ERREUR_MESSAGE = 4;

// The record given to nQKEInitEx.
struct stInitQKE
{
    uint32_t nVersion; // 14
    uint32_t nTaille;  // 540
    uint32_t nValeur;
    char16_t szRepertoire[262]; // the part of a path before its last backslash
    uint32_t nExtra;
};
static_assert(offsetof(stInitQKE, szRepertoire) == 12);
static_assert(offsetof(stInitQKE, nExtra) == 536);
static_assert(sizeof(stInitQKE) == 540);

// Value types of a push: a terminated wide text, a 4-byte integer.
constexpr int32_t QKE_TYPE_TEXTE = 5;
constexpr int32_t QKE_TYPE_ENTIER = 2;

// Answer of every operation that needs the interface while it is not bound, or while the
// library could not be opened.
constexpr int32_t QKE_NON_LIE = 9;

// The embedded library: resource 105 of type "RT_QZL" of this module.
constexpr int32_t QKE_RESSOURCE_BIBLIOTHEQUE = 105;

// 0 bound; 2 no module; 1 an entry point missing; else nQKEInitEx's own answer. A failure after
// nQKEInitEx succeeded terminates what it started.
int32_t nLieQKE(HMODULE hModuleVM, uint32_t nValeur, const char16_t* pszChemin, uint32_t nExtra);
// 0 at once when bound; otherwise a binding without path.
int32_t nLieQKEUneFois(HMODULE hModuleVM, uint32_t nValeur);
void TermineQKE();
bool bQKELie();

int32_t nOuvreBibliothequeQKE(HMODULE hModule, int32_t nRessource);
int32_t nEmpileQKE(const void* pValeur, int32_t nType);
int32_t nAppelleQKE(int32_t nNombre);
void RepriseQKE();

int32_t nResultatEntierQKE();
int64_t nResultatEntier8QKE();
const char16_t* pszResultatTexteQKE();
int32_t nCodeErreurQKE();
const char16_t* pszMessageErreurQKE();

// The module-wide uses of the embedded library: the first use binds and opens it, the last one
// given back terminates the interface. bDetient is the user's own mark.
void PrendUsageBibliotheque(bool& bDetient);
void RendUsageBibliotheque(bool& bDetient);
int32_t nUsagesBibliotheque();

// One call of a procedure of the library.
struct stAppelQKE
{
    int32_t nCode = 0;  // 0: the call ran; else it failed with this code
    CXChaineW sMessage; // its message when it failed
};

// Pushes the name, 10, the handle (unless bSansHandle) and the texts, then calls. A failed call
// takes code and message from the error record and resumes the interface; a call the interface
// could not take (not bound, library not opened, a push or call refused) fails with code 9, or
// the refusal's own code, and a text of ours. The result is read afterwards with the readers.
bool bAppelleProcedureQKE(const char16_t* pszNom, bool bSansHandle, int32_t nHandle,
                          const char16_t* const* ppTextes, int32_t nTextes, stAppelQKE& Appel);

// For tests: the context record the interface receives.
const stContexteQKE& ContexteQKE();
