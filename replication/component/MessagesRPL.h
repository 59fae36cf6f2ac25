// The replication component's message block: French and English texts by message id.
#pragma once

#include <runtime/frame/MessagesModule.h>

#include <cstdint>

// One message for each row of the error table, in its order.
constexpr int32_t NB_MESSAGES_RPL = 60;
extern const stMessageModule gtabMessagesRPL[NB_MESSAGES_RPL];
