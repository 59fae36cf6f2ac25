// The component's messages: one plain block of code page 1252 records built into the module,
// French only, searched by id.
#pragma once

#include <cstddef>
#include <cstdint>

// The block's 69 records: the start marker (id 0), 67 messages, the end marker (0xFF 0xFF).
constexpr size_t NB_ENREGISTREMENTS_BLOC = 69;

// The text of a message id, null when the block lacks it.
const char* pszTexteMessageCE(uint16_t nId);

// The block and its length index as built into the module.
const uint8_t* pGetBlocMessagesCE(size_t& nTaille);
const uint16_t* pGetIndexMessagesCE();
