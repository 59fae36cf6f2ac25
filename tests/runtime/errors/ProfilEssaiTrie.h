// Ids of the sorted test profile.
#pragma once

#include <cstdint>

constexpr uint32_t ERREUR_TRIEE_AUCUNE = 880001;
constexpr uint32_t MESSAGE_TRIE_REFUS = 2002;
constexpr uint32_t MESSAGE_TRIE_PREMIER = 2003;
constexpr uint32_t MESSAGE_TRIE_SECOND = 2004;
constexpr uint32_t MESSAGE_TRIE_FICHIER = 2005;
