// The splash window: the image stored in the executable's file, drawn by the image library,
// with the settings' text lines, shown while the virtual machine initialises.
#pragma once

#include "launcher/CFenetreBase.h"
#include "launcher/InfoExe.h"

#include <runtime/base/CXBlocMemoire.h>
#include <runtime/strings/CXChaineW.h>

constexpr char16_t NOM_BIBLIOTHEQUE_IMAGE[] = u"ZN140IMG.DLL";
constexpr char16_t TITRE_SPLASH[] = u"Application running...";

// A text style of the settings, read byte by byte: box's left and top, face, size in points
// (0: 8), bold, colour (0x00BBGGRR), right-aligned.
struct stStyleTexte
{
    int32_t nGauche = 0;
    int32_t nHaut = 0;
    CXChaineW sFace;
    uint32_t nPoints = 0;
    bool bGras = false;
    uint32_t nCouleur = 0;
    bool bDroite = false;
};
stStyleTexte StyleTexte(const stInfoExe& Info, uint32_t nDecalage);

// The image library's objects, reached by slot number only (docs/image-library.md).
struct IXFabriqueImage;
struct IXImage;
struct IXVueImage;

class CSplashExe : public CFenetreBase
{
public:
    // The image bytes stay the caller's block; the settings are read now.
    CSplashExe(HINSTANCE hModule, const CXBlocMemoire* pImage, const stInfoExe& Info);

    void Detruit(uint32_t nDrapeaux) override;
    DWORD nStyleEtendu() const override { return WS_EX_TOOLWINDOW; }
    PFN_GESTIONNAIRE pGestionnaire(UINT nMessage) const override;

    // Loads the image library and makes the image; false (nothing kept) on failure.
    bool bChargeImage(int32_t& nLargeur, int32_t& nHauteur);
    // The window's rectangle on a W x H screen for an image of w x h.
    RECT Disposition(int32_t nLargeurEcran, int32_t nHauteurEcran, int32_t nLargeur,
                     int32_t nHauteur) const;

protected:
    ~CSplashExe() override;

private:
    static LRESULT Peint(CFenetreBase* pObjet, WPARAM wParam, LPARAM lParam);
    static LRESULT Ferme(CFenetreBase* pObjet, WPARAM wParam, LPARAM lParam);
    static LRESULT Ignore(CFenetreBase* pObjet, WPARAM wParam, LPARAM lParam);
    static LRESULT Defaut(CFenetreBase* pObjet, WPARAM wParam, LPARAM lParam);
    void DessineImage(HDC hContexte, const RECT& Rect);
    void DessineTexte(HDC hContexte, const stStyleTexte& Style, const char16_t* pszTexte);
    void LibereImage();

    // The launcher's module, as the object is built with it; the window takes the environment's.
    [[maybe_unused]] HINSTANCE m_hModule;
    const CXBlocMemoire* m_pImage;
    CXChaineW m_sTexteImage;
    CXChaineW m_sBibliotheque;
    HMODULE m_hBibliotheque = nullptr;
    IXFabriqueImage* m_pFabrique = nullptr;
    IXImage* m_pImageChargee = nullptr;
    IXVueImage* m_pVue = nullptr;
    HDC m_hContexteMemoire = nullptr;
    HGDIOBJ m_hAncienBitmap = nullptr;
    HPALETTE m_hPalette = nullptr;
    HFONT m_hPolice = nullptr;
    stStyleTexte m_StyleMessage;
    stStyleTexte m_StyleLigne2;
    stStyleTexte m_StyleVersion;
    CXChaineW m_sMessage;
    CXChaineW m_sVersion;
    CXChaineW m_sLigne2;
    uint32_t m_nCentre = 0;
    uint32_t m_nEcran = 0;
};
