// The slots of the messaging service object (pQueryProxy 522), named after what they do.
#include "host/ActionsSlots.h"

#include <iterator>

namespace hote
{
namespace
{
// The only proxy number with named slots; pszActionSlot answers null for any other proxy.
constexpr int32_t PROXY_MESSAGERIE = 522;

// From slot 6 on; an empty name for the slots without one.
constexpr const char* gtabMessagerie[] = {
    "take a reference",
    "drop a reference",
    "the service's error object",
    "bind the messaging library",
    "open a session",
    "open a session under an identifier",
    "close the session",
    "send an e-mail",
    "read the first e-mail",
    "read the next e-mail",
    "delete the current e-mail",
    "save an attachment",
    "read the first contact",
    "read the last contact",
    "read the next contact",
    "read the previous contact",
    "register a session",
    "search the contacts",
    "delete the current contact",
    "add a contact",
    "modify the current contact",
    "read the first list",
    "read the last list",
    "read the next list",
    "read the previous list",
    "add a list",
    "modify the current list",
    "delete the current list",
    "read the first appointment",
    "read the last appointment",
    "read the next appointment",
    "read the previous appointment",
    "delete the current appointment",
    "add an appointment",
    "modify the current appointment",
    "read the first task",
    "read the last task",
    "read the next task",
    "read the previous task",
    "delete the current task",
    "add a task",
    "modify the current task",
    "read the last e-mail's header",
    "read the previous e-mail's header",
    "read the first e-mail's header",
    "read the next e-mail's header",
    "read the previous e-mail whole",
    "read the last e-mail whole",
    "read an e-mail by its identifier",
    "read an e-mail by its identifier",
    "change the current e-mail folder",
    "list the folders",
    "create a folder path",
    "delete a folder",
    "the current e-mail folder's path",
    "search the first matching e-mail",
    "count the e-mails of the current folder",
    "delete an e-mail by its identifier",
    "send and receive",
    "the session's store name",
    "read a contact by its identifier",
    "read a list by its identifier",
    "read an appointment by its identifier",
    "read a task by its identifier",
};
// Slot number of the table's first entry: slot 6 maps to index 0 ("take a reference"), and the 64
// entries cover slots 6 to 69.
constexpr int32_t PREMIER_SLOT_MESSAGERIE = 6;
} // namespace

// Answers a slot's name from the static table, so the pointer stays valid for the whole process,
// or null when the proxy or slot has no name.
const char* pszActionSlot(int32_t nProxy, int32_t nSlot)
{
    // The lower bound is tested before the subtraction, so negative slots never give a negative
    // index; slot 5 fails the first test, slot 69 gives 63 < 64 and passes, slot 70 gives 64 and
    // answers null.
    if (nProxy != PROXY_MESSAGERIE || nSlot < PREMIER_SLOT_MESSAGERIE ||
        nSlot - PREMIER_SLOT_MESSAGERIE >= static_cast<int32_t>(std::size(gtabMessagerie)))
        return nullptr;
    // Slot 13 gives index 7, "send an e-mail".
    return gtabMessagerie[nSlot - PREMIER_SLOT_MESSAGERIE];
}

} // namespace hote
