// The messaging component's messages in French and English, by message id.
#pragma once

#include <runtime/frame/MessagesModule.h>

#include <cstdint>

constexpr int32_t NB_MESSAGES_MESSAGERIE = 74;
extern const stMessageModule gtabMessagesMessagerie[NB_MESSAGES_MESSAGERIE];
