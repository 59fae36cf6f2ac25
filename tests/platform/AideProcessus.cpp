// The other process of the cross-process tests. Each command does one side of a scenario and
// reports on its standard output, one line per step, so the test can act between the steps.
//
//   premiere-instance NAME  holds mutex NAME around writing its process id into the 4-byte
//                           mapping NAME (dots as '_'), shows a visible "QZ7Wnd" window, prints
//                           "pret", then reports what its window receives ("active", "montre").
//   tient-mutex NAME        owns mutex NAME, prints "tenu" and waits to be killed.
//   ligne-commande ...      prints its command line as GetCommandLineW answers it.
//   lance PROGRAMME LIGNE   starts PROGRAMME (a device path) with the command line LIGNE through
//                           CreateProcessW, which writes to the same output, and waits for it.
//   ecrit-registre VALEUR   sets HKLM\Software\Essai "Valeur" to VALEUR and exits; with
//                           "--arret" it prints "milieu" half-way through writing the registry
//                           file and waits to be killed there.
#include "platform/DeviceRoot.h"
#include "platform/Error.h"
#include "platform/Kernel.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Testing.h"
#include "platform/Window.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
void Dit(const char* pszTexte)
{
    std::printf("%s\n", pszTexte);
    std::fflush(stdout);
}

std::u16string Large(const char* psz)
{
    return std::u16string(psz, psz + std::strlen(psz));
}

LRESULT ProcedureFenetre(HWND hFenetre, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    if (nMessage == WM_ACTIVATE && wParam == WA_ACTIVE)
    {
        Dit("active");
    }
    else if (nMessage == WM_SHOWWINDOW)
    {
        Dit(wParam != 0 ? "montre" : "cache");
    }
    return DefWindowProcW(hFenetre, nMessage, wParam, lParam);
}

int PremiereInstance(const std::u16string& sNom)
{
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, sNom.c_str());
    if (hMutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS)
    {
        return 2;
    }
    std::u16string sMapping = sNom;
    for (char16_t& c : sMapping)
    {
        c = c == u'.' ? u'_' : c;
    }
    HANDLE hMapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, sMapping.c_str());
    auto* pVue = static_cast<uint8_t*>(MapViewOfFile(hMapping, FILE_MAP_WRITE, 0, 0, 0));
    if (pVue == nullptr || WaitForSingleObject(hMutex, INFINITE) != WAIT_OBJECT_0)
    {
        return 3;
    }
    const DWORD nPid = GetCurrentProcessId();
    for (int i = 0; i < 4; ++i)
    {
        pVue[i] = static_cast<uint8_t>(nPid >> (8 * i));
    }
    ReleaseMutex(hMutex);

    WNDCLASSW classe{};
    classe.lpfnWndProc = ProcedureFenetre;
    classe.lpszClassName = u"QZ7Wnd";
    RegisterClassW(&classe);
    if (CreateWindowExW(0, u"QZ7Wnd", u"Application", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                        nullptr, nullptr) == nullptr)
    {
        return 4;
    }
    Dit("pret");
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        DispatchMessageW(&message);
    }
    return 0;
}

void Milieu()
{
    Dit("milieu");
    for (;;)
    {
        pause();
    }
}

int EcritRegistre(const std::u16string& sValeur, bool bArret)
{
    HKEY hCle = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Essai", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &hCle, nullptr) != ERROR_SUCCESS)
    {
        return 2;
    }
    if (bArret)
    {
        PlatformRegistreMilieuEcriture(Milieu);
    }
    const LONG nErreur =
        RegSetValueExW(hCle, u"Valeur", 0, REG_SZ, reinterpret_cast<const BYTE*>(sValeur.c_str()),
                       static_cast<DWORD>((sValeur.size() + 1) * 2));
    RegCloseKey(hCle);
    return nErreur == ERROR_SUCCESS ? 0 : 3;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string sCommande = argc > 1 ? argv[1] : "";
    const std::u16string sArgument = argc > 2 ? Large(argv[2]) : u"";
    if (sCommande == "premiere-instance")
    {
        return PremiereInstance(sArgument);
    }
    if (sCommande == "tient-mutex")
    {
        HANDLE hMutex = CreateMutexW(nullptr, FALSE, sArgument.c_str());
        if (hMutex == nullptr || WaitForSingleObject(hMutex, INFINITE) != WAIT_OBJECT_0)
        {
            return 2;
        }
        Dit("tenu");
        for (;;)
        {
            pause();
        }
    }
    if (sCommande == "ligne-commande")
    {
        Dit(PlatformVersUtf8(GetCommandLineW()).c_str());
        return 0;
    }
    if (sCommande == "lance")
    {
        PROCESS_INFORMATION infos{};
        const std::u16string sLigne = PlatformDepuisUtf8(argc > 3 ? argv[3] : "");
        if (!CreateProcessW(sArgument.c_str(), sLigne.c_str(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, nullptr, &infos))
        {
            return 2;
        }
        WaitForSingleObject(infos.hProcess, INFINITE);
        CloseHandle(infos.hThread);
        CloseHandle(infos.hProcess);
        return 0;
    }
    if (sCommande == "ecrit-registre")
    {
        return EcritRegistre(sArgument, argc > 3 && std::strcmp(argv[3], "--arret") == 0);
    }
    return 1;
}
