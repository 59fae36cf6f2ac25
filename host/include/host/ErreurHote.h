// Error objects the host makes itself (the database context's last error): the component's
// layout and slots, so that a component can copy its own error into one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hote
{

// A new error object at level 1 holding one reference (the maker's); null when memory runs out.
void* pCreeErreurHote();
// Drops one reference; the last destroys the object with its texts, arrays and nested errors.
void LibereErreurHote(void* pErreur);
// Back to no error (level 1, id 0, no texts, empty arrays, no nested error).
void VideErreurHote(void* pErreur);
// Live error objects of the host, for leak checks.
int nErreursHoteVivantes();

// What any error object holds at its fixed offsets.
struct stLectureErreur
{
    int32_t nNiveau = 0;
    uint32_t nId = 0;
    std::u16string sMessage;
    std::u16string sDebug;
    int32_t nImbriquees = 0;
    std::vector<uint32_t> tabIdsMessages;
};
stLectureErreur LitObjetErreur(const void* pErreur);

} // namespace hote
