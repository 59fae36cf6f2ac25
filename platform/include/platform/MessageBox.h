// Message boxes. Nobody is there to answer: a box answers the next answer a test scripted, else
// its default button, and every box shown is logged under the device root, where tests of any
// process read it back.
#pragma once

#include "platform/Window.h"

#include <string>
#include <vector>

#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_ICONERROR 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONWARNING 0x00000030
#define MB_ICONINFORMATION 0x00000040
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

extern "C"
{
// The answer: the next scripted one, else the default button (the first, or the one
// MB_DEFBUTTON2/3 names). 0 with ERROR_INVALID_PARAMETER for an unknown set of buttons.
PLATFORM_API int MessageBoxW(HWND hProprietaire, LPCWSTR pszTexte, LPCWSTR pszTitre, UINT nType);

// The stand-in's own: answers the next boxes of this process take, in order, before their
// default buttons. A process starts with those of QZ_MESSAGEBOX_ANSWERS ("7,6": IDNO then IDYES).
PLATFORM_API void PlatformReponsesMessageBox(const int* pnReponses, DWORD nNombre);
}

// A box as logged: its type, caption, text and the answer it gave.
struct stMessageBoxAffichee
{
    UINT nType;
    std::u16string sTitre;
    std::u16string sTexte;
    int nReponse;
};

// Every box shown by any process under the current device root, oldest first.
PLATFORM_API std::vector<stMessageBoxAffichee> PlatformMessageBoxesAffichees();
