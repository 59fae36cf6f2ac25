// Message formatting over a format text with numbered inserts: "%1" takes a wide text,
// "%2!u!" a number printed with the printf conversion between the exclamation marks; "%%" is a
// percent sign, "%n" a line break (CR LF), "%r" a carriage return, "%t" a tab, "%0" ends the text.
//
// Unlike the device's function, the argument array comes with its length: an insert beyond the
// arguments makes the call fail (ERROR_INVALID_PARAMETER) instead of reading past them.
#pragma once

#include "platform/Types.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))

extern "C"
{
// FORMAT_MESSAGE_FROM_STRING: pSource is the format text. FORMAT_MESSAGE_FROM_SYSTEM: the
// system's description of error code nIdMessage. FORMAT_MESSAGE_ALLOCATE_BUFFER: pszBuffer is
// really an LPWSTR* that receives a LocalAlloc block of at least nTaille characters; else the
// output, terminator included, must fit in nTaille characters. Arguments: one DWORD_PTR per
// insert, a text insert holding the text's address. Answers the length written without the
// terminator, 0 on failure with the last error set.
PLATFORM_API DWORD FormatMessageW(DWORD nDrapeaux, LPCVOID pSource, DWORD nIdMessage, DWORD nLangue,
                                  LPWSTR pszBuffer, DWORD nTaille, const DWORD_PTR* pArguments,
                                  DWORD nArguments);
}
