// Procedures of the application that components find by name and run (IXVM slots 58, 76 and
// 77): host objects that a test or a script declares. A procedure may call components again.
#pragma once

#include "host/VMHote.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hote
{

// Runs with its arguments; a value it returns goes to the caller; false with a reason when it
// cannot run.
using PFN_PROCEDURE =
    std::function<bool(const std::vector<stValeurHote>& tabArguments,
                       std::optional<stValeurHote>& Retour, std::u16string& sErreur)>;

// Declares (or replaces) the procedure of that name; names compare without regard to case.
void DeclareProcedure(const std::u16string& sNom, PFN_PROCEDURE pfn);
// The procedure is no longer found; a handle to it fails when run.
void RetireProcedure(const std::u16string& sNom);
// An argument for the next run with a count (the values slots of other components push).
void EmpileArgumentProcedure(const stValeurHote& Valeur);
// Drops the arguments pushed and not yet taken by a run.
void VideArgumentsEmpiles();
// Back to no procedure, no argument, no receiver.
void VideProcedures();
// Runs of procedures so far.
int nProceduresLancees();

// IXVM slots.
int32_t nRepertoireVM(void* pVM, char16_t* pszBuffer, int32_t nGenre, int32_t nZero);
void SetReceveurRetour(void* pVM, void* pReceveur);
int32_t bTrouveProcedure(void* pVM, const char16_t* pszNom, int32_t nZero, uintptr_t* phProcedure,
                         void* pErreur, int32_t* pbTrouve);
int32_t bAppelleProcedure(void* pVM, uintptr_t hProcedure, void* pErreur, int32_t nNbArguments,
                          int32_t* pnMot);

} // namespace hote
