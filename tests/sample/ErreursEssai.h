// Error ids of the sample components.
#pragma once

#include <cstdint>

// Raised by the sample proxy's repeat call for a negative count; the 9900xx block is used by the
// sample components.
constexpr uint32_t ERREUR_ESSAI_NEGATIF = 990001;
constexpr uint32_t ERREUR_ESSAI_DEMANDEE = 990002;
constexpr uint32_t ERREUR_ESSAI_LECTURE_SEULE = 990003;
constexpr uint32_t ERREUR_ESSAI_SANS_ERREUR = 990004;
constexpr uint32_t ERREUR_ESSAI_PAS_NOMBRE = 990005;
constexpr uint32_t ERREUR_ESSAI_CONVERSION = 990006;
constexpr uint32_t ERREUR_ESSAI_SANS_DEFINITION = 990099;
constexpr uint32_t ERREUR_ESSAI13_NEGATIF = 980001;
// Raised by CComposanteCache when a committed total is negative, or when the heap refuses the copy
// of a non-empty name.
constexpr uint32_t ERREUR_ESSAI_ANSI_NEGATIF = 970002;
constexpr uint32_t ERREUR_ESSAI_ANSI_IMPOSSIBLE = 970003;
