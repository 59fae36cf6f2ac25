// The host object factory (host value 7) and what it makes for the replication component:
// database contexts of their own ("TQContextExtended") and managers ("TQManager") that attach
// one to the database a settings object describes; and progress objects that record their calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hote
{

void* pFabriqueHote(); // IXFabriqueHote, host value 7

// Slot 7 of the factory: (code, 7, wide name, error object).
constexpr int SLOT_FABRIQUE_OBJET = 7;
constexpr int32_t CODE_CONTEXTE = 72;
constexpr int32_t CODE_GESTIONNAIRE = 76;

// What a manager reads (slot 13): with option 4 the master's section, its connections and data
// files; otherwise the folder of the application's data.
constexpr int32_t OPTION_GESTIONNAIRE_MAITRE = 4;
constexpr const char16_t* SECTION_MAITRE = u"CONNECT_MASTER_RPL";
constexpr const char16_t* SECTION_APPLICATION = u"CONNECT_RPL";
// Texts read into buffers of this many characters; counts above the limit are not followed.
constexpr size_t CAPACITE_REGLAGE = 1024;
constexpr int32_t NB_MAX_REGLAGES = 10000;

// Managers not released, for leak checks.
int nGestionnairesVivants();

// A progress object (IXProgression): slot 0 (steps to come) and slot 1 (message of the step that
// starts) each answer 1 and are recorded in order.
struct stEtapeProgression
{
    int nSlot;
    int32_t nValeur;
    bool operator==(const stEtapeProgression&) const = default;
};
void* pCreeProgressionHote();
const std::vector<stEtapeProgression>& AppelsProgression(const void* pProgression);
void DetruitProgressionHote(void* pProgression);

} // namespace hote
