// The replication component's message block: French and English texts by message id.
#pragma once

#include <runtime/frame/MessagesModule.h>

#include <cstdint>

// One message for each row of the error table, in its order, then the messages some errors give
// in place of their row's.
constexpr int32_t NB_MESSAGES_RPL = 64;
// 180060 for an exchange between two sides one of which was restored from a copy.
constexpr uint32_t MESSAGE_RPL_RESTAUREE = 5713;
// 180060 for an exchange made before the last one applied from its side that acknowledges an
// exchange the receiver no longer keeps (one from before the subscriber was recreated).
constexpr uint32_t MESSAGE_RPL_ANTERIEUR = 5714;
// 180060 for an exchange a recreated subscriber receives that is not the master's first since.
constexpr uint32_t MESSAGE_RPL_AVANT_RECREATION = 5715;
// 180060 for an exchange made before the subscriber was recreated, once it took an exchange since.
constexpr uint32_t MESSAGE_RPL_FAIT_AVANT_RECREATION = 5716;
extern const stMessageModule gtabMessagesRPL[NB_MESSAGES_RPL];
