// Demo application of the ActiveX/OLE component: loads ZN130OLE as the host does, hosts the test
// control in a window through the component's service and handle objects, has it drawn, and
// saves the window's picture; it also registers the test automation server for the demo that
// drives it. Usage: qzcontrole <folder of this machine for the picture>
#include "com/FixturesCom.h"

#include <host/HoteComposante.h>
#include <host/Slots.h>
#include <host/VMHote.h>

#include <platform/DeviceRoot.h>
#include <platform/Gdi.h>
#include <platform/Module.h>
#include <platform/Text.h>
#include <platform/Window.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
constexpr DWORD STYLE_BORDURE = 0x00800000;

std::u16string sCheminProgramme(const char* pszModule)
{
    char16_t szProgramme[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szProgramme, MAX_PATH);
    std::u16string s(szProgramme);
    return s.substr(0, s.find_last_of(u"/\\") + 1) + PlatformDepuisUtf8(pszModule);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: qzcontrole <picture folder>\n");
        return 2;
    }
    // Checked first: a folder missing is the user's to make, not a fault of the control.
    std::error_code nErreur;
    if (!std::filesystem::is_directory(argv[1], nErreur))
    {
        std::fprintf(stderr, "qzcontrole: the picture folder %s does not exist\n", argv[1]);
        return 2;
    }
    if (!EnregistreControleEssai() || !EnregistreServeurEssai())
    {
        std::fprintf(stderr, "qzcontrole: the test control or server cannot be registered\n");
        return 1;
    }
    hote::CVMHote::Instance().SetModule(nullptr);
    hote::CHoteComposante Composante;
    if (!Composante.bCharge(sCheminProgramme("ZN130OLE.so")))
    {
        std::fprintf(stderr, "qzcontrole: %s\n", Composante.sGetErreur().c_str());
        return 1;
    }

    WNDCLASSW Classe{};
    Classe.lpfnWndProc = DefWindowProcW;
    Classe.lpszClassName = u"QZControle";
    RegisterClassW(&Classe);
    HWND hFenetre = CreateWindowExW(0, u"QZControle", u"ActiveX", WS_VISIBLE, 0, 0, 240, 160,
                                    nullptr, nullptr, nullptr, nullptr);
    void* pService = Composante.Entrees().pfnQueryProxy(110);
    void* pConteneur = pService != nullptr
                           ? hote::nAppelleSlot<void*>(pService, 8, hFenetre, u"Demo", u"Fiche", 0u)
                           : nullptr;
    HWND hControle = nullptr;
    const RECT Rect{20, 20, 220, 140};
    void* pControle = pConteneur != nullptr
                          ? hote::nAppelleSlot<void*>(
                                pConteneur, 8, &hControle, gszProgIDControleCourant,
                                u"Contr\u00f4le h\u00e9berg\u00e9",
                                static_cast<uint32_t>(WS_CHILD | WS_VISIBLE | STYLE_BORDURE), 1u,
                                &Rect, static_cast<void*>(nullptr))
                          : nullptr;
    int nCode = 1;
    if (pControle == nullptr)
        std::fprintf(stderr, "qzcontrole: the test control could not be hosted\n");
    else
    {
        // The control paints its own window; the window's picture gets it drawn in place.
        MSG Message;
        while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&Message);
        HDC hContexte = GetDC(hFenetre);
        const int32_t bDessine = hote::nAppelleSlot<int32_t>(pControle, 17, hContexte, &Rect);
        ReleaseDC(hFenetre, hContexte);
        const std::string sImage = std::string(argv[1]) + "/QZControle.png";
        if (!bDessine)
            std::fprintf(stderr, "qzcontrole: the hosted test control could not be drawn\n");
        else if (!PlatformSauvePng(PlatformSurfaceFenetre(hFenetre), sImage.c_str()))
            std::fprintf(stderr, "qzcontrole: the picture cannot be written to %s\n",
                         sImage.c_str());
        else
        {
            std::fprintf(stderr, "hosted control as it was drawn: %s\n", sImage.c_str());
            nCode = 0;
        }
        hote::nAppelleSlot<int32_t>(pControle, 6);
    }
    if (pConteneur != nullptr)
        hote::nAppelleSlot<int32_t>(pConteneur, 6);
    if (pService != nullptr)
        hote::nAppelleSlot<int32_t>(pService, 6);
    DestroyWindow(hFenetre);
    Composante.Decharge();
    return nCode;
}
