// The splash window: its image through the image library, its layout on the screen, its paint.
#include "launcher/CSplashExe.h"

#include "launcher/EnvironnementExe.h"
#include "launcher/LocalisationRuntime.h"

#include <runtime/system/Systeme.h>

#include <platform/MessageBox.h>
#include <platform/Module.h>
#include <platform/Text.h>

#include <cmath>
#include <string>

// The image library's interfaces as the launcher calls them: slots in order, those it does not
// call kept as place holders.
struct IXObjetImage
{
    // Only each slot's position selects the library function called, so the order here must match
    // the library's table exactly.
    virtual void* pRequete(intptr_t) = 0;
    virtual uint32_t nAjouteReference() = 0;
    virtual uint32_t nLibere() = 0;
};

struct IXVueImage : IXObjetImage
{
    // Slots 3 to 5 are unused here but hold nFixePas at position 6.
    virtual void Slot3() = 0;
    virtual int32_t Slot4() = 0;
    virtual int32_t Slot5() = 0;
    virtual int32_t nFixePas(int32_t nPas) = 0;
    virtual int32_t Slot7() = 0;
    virtual int32_t nFixeGrille(int32_t nColonnes, int32_t nLignes) = 0;
};

struct IXImage : IXObjetImage
{
    virtual void Slot3() = 0;
    virtual int32_t nAttacheVue(IXVueImage* pVue) = 0;
    virtual int32_t nFixePlace(const RECT* pRect) = 0;
    virtual int32_t nFixeCoupe(const RECT* pRect) = 0;
    virtual int32_t Slot7() = 0;
    virtual int32_t nLargeur() = 0;
    virtual int32_t nHauteur() = 0;
    virtual int32_t Slot10() = 0;
    virtual int32_t nDessine(HDC hContexte) = 0;
    virtual int32_t Slot12() = 0;
    virtual int32_t Slot13() = 0;
    virtual int32_t Slot14() = 0;
    virtual int32_t Slot15() = 0;
    virtual int32_t Slot16() = 0;
    virtual int32_t Slot17() = 0;
    virtual int32_t Slot18() = 0;
    virtual int32_t Slot19() = 0;
    virtual int32_t Slot20() = 0;
    virtual int32_t Slot21() = 0;
    virtual int32_t Slot22() = 0;
    virtual int32_t Slot23() = 0;
    virtual int32_t nFixeBoucles(int32_t nBoucles) = 0;
    virtual int32_t Slot25() = 0;
    virtual int32_t Slot26() = 0;
    virtual int32_t Slot27() = 0;
    virtual int32_t Slot28() = 0;
    virtual int32_t Slot29() = 0;
    virtual int32_t Slot30() = 0;
    virtual int32_t Slot31() = 0;
    virtual int32_t Slot32() = 0;
    virtual int32_t Slot33() = 0;
    virtual int32_t Slot34() = 0;
    virtual int32_t Slot35() = 0;
    virtual int32_t Slot36() = 0;
    virtual int32_t Slot37() = 0;
    virtual int32_t Slot38() = 0;
    virtual int32_t Slot39() = 0;
    virtual int32_t nFixeAnimation(int32_t nDelai, int32_t n2, int32_t n3, int32_t n4) = 0;
};

struct IXFabriqueImage : IXObjetImage
{
    virtual void Slot3() = 0;
    virtual int32_t Slot4() = 0;
    virtual int32_t Slot5() = 0;
    // Takes the image text, the image bytes with their count, and a last argument the launcher
    // always passes as 0.
    virtual IXImage* pCreeImage(const char16_t* pszTexte, const uint8_t* pOctets, uint32_t nOctets,
                                intptr_t nReserve) = 0;
    virtual int32_t Slot7() = 0;
    virtual int32_t Slot8() = 0;
    virtual IXVueImage* pCreeVue() = 0;
};

using PFN_FABRIQUE_IMAGE = IXFabriqueImage* (*)();

namespace
{
constexpr char16_t MESSAGE_ECHEC_IMG[] = u"Echec lors de l'initialisation de la IMG.";
constexpr char16_t TITRE_ECHEC_IMG[] = u"Affichage de l'image de démarrage";
// A strip of frames when the layout is neither centred nor full screen.
constexpr int32_t COLONNES_CADRES = 10;
constexpr int32_t LIGNES_CADRES = 8;
// The first argument nFixeAnimation gets for the frame strip.
constexpr int32_t DELAI_ANIMATION = 25;

// Reads nTaille bytes at the given offset and widens them from code page 1252.
CXChaineW sTexte1252(const stInfoExe& Info, uint32_t nDecalage, uint32_t nTaille)
{
    const std::string s(Info.sTexte(nDecalage, nTaille));
    CXChaineW sLarge;
    sLarge.AffecteMultiOctet(s.c_str(), 1252);
    return sLarge;
}

// Reading the unsigned word as signed lets positions be negative.
int32_t nLit32Signe(const stInfoExe& Info, uint32_t nDecalage)
{
    return static_cast<int32_t>(Info.nLit32(nDecalage));
}

// x/2 - y/2 in floating point, truncated.
LONG nCentre(int32_t nEcran, int32_t nTaille)
{
    // Example: screen 1920, size 1001 gives 960 - 500.5 = 459.5, truncated to 459.
    return static_cast<LONG>(nEcran / 2.0 - nTaille / 2.0);
}
} // namespace

// The fields sit at fixed offsets from nDecalage: left +0, top +4, face +8, points +269, bold
// +273, colour +277, right alignment +281.
stStyleTexte StyleTexte(const stInfoExe& Info, uint32_t nDecalage)
{
    stStyleTexte Style;
    Style.nGauche = nLit32Signe(Info, nDecalage);
    Style.nHaut = nLit32Signe(Info, nDecalage + 4);
    Style.sFace = sTexte1252(Info, nDecalage + 8, TAILLE_TEXTE_INFOEXE);
    // Zero points is drawn as 8 by DessineTexte.
    Style.nPoints = Info.nLit32(nDecalage + 269);
    Style.bGras = Info.nLit32(nDecalage + 273) != 0;
    Style.nCouleur = Info.nLit32(nDecalage + 277);
    Style.bDroite = Info.nLit32(nDecalage + 281) != 0;
    return Style;
}

// Only the pointer to the image block is kept; its bytes are read later by bChargeImage, so the
// block must stay valid until then. The image text is 4 bytes.
CSplashExe::CSplashExe(HINSTANCE hModule, const CXBlocMemoire* pImage, const stInfoExe& Info)
    : m_hModule(hModule), m_pImage(pImage), m_sTexteImage(sTexte1252(Info, INFOEXE_TEXTE_IMAGE, 4)),
      m_sBibliotheque(sTexte1252(Info, INFOEXE_NOM_IMAGE, TAILLE_TEXTE_INFOEXE)),
      m_StyleMessage(StyleTexte(Info, INFOEXE_STYLE_MESSAGE)),
      m_StyleLigne2(StyleTexte(Info, INFOEXE_STYLE_LIGNE_2)),
      m_StyleVersion(StyleTexte(Info, INFOEXE_STYLE_VERSION)),
      m_sMessage(sTexte1252(Info, INFOEXE_MESSAGE, TAILLE_TEXTE_SPLASH)),
      m_sVersion(sTexte1252(Info, INFOEXE_VERSION, TAILLE_TEXTE_SPLASH)),
      m_nCentre(Info.nLit32(INFOEXE_SPLASH_CENTRE)), m_nEcran(Info.nLit32(INFOEXE_SPLASH_ECRAN))
{
}

void CSplashExe::Detruit(uint32_t nDrapeaux)
{
    if ((nDrapeaux & 1) != 0)
        delete this;
    else
        this->~CSplashExe();
}

CSplashExe::~CSplashExe()
{
    // The image is released after the window closes, and the factory is released before
    // FreeLibrary unloads the code it runs.
    if (hGetFenetre() != nullptr && IsWindow(hGetFenetre()))
        SendMessageW(hGetFenetre(), WM_CLOSE, 0, 0);
    // A window never made never saw WM_DESTROY: its image goes here, before the library's code.
    LibereImage();
    if (m_pFabrique != nullptr)
    {
        m_pFabrique->nLibere();
        m_pFabrique = nullptr;
        FreeLibrary(m_hBibliotheque);
        m_hBibliotheque = nullptr;
    }
}

void CSplashExe::LibereImage()
{
    // The view goes before the image. Both are nulled, so the call from Ferme and the later one
    // from the destructor release each only once.
    if (m_pVue != nullptr)
        m_pVue->nLibere();
    if (m_pImageChargee != nullptr)
        m_pImageChargee->nLibere();
    m_pVue = nullptr;
    m_pImageChargee = nullptr;
}

bool CSplashExe::bChargeImage(int32_t& nLargeur, int32_t& nHauteur)
{
    CXChaineW sChemin;
    // An empty name or the default library name loads the default library from the runtime image
    // directory; any other name is loaded as given.
    if (m_sBibliotheque.bEstVide() || m_sBibliotheque.bEgalSansCasse(NOM_BIBLIOTHEQUE_IMAGE))
    {
        const CXChaineW sRepertoire = RepertoireRuntimeImage();
        if (sRepertoire.bEstVide())
            return false;
        sChemin = sJoint(sRepertoire, NOM_BIBLIOTHEQUE_IMAGE);
    }
    else
    {
        sChemin = m_sBibliotheque;
    }
    HMODULE hBibliotheque = LoadLibraryW(sChemin);
    if (hBibliotheque == nullptr)
        return false;
    const auto pfnFabrique =
        reinterpret_cast<PFN_FABRIQUE_IMAGE>(GetProcAddress(hBibliotheque, "pclQueryIMGFactory"));
    if (pfnFabrique == nullptr)
    {
        FreeLibrary(hBibliotheque);
        // Only a missing factory export shows a message; the other failures return false silently.
        MessageBoxW(nullptr, MESSAGE_ECHEC_IMG, TITRE_ECHEC_IMG, MB_ICONINFORMATION);
        return false;
    }
    IXFabriqueImage* pFabrique = pfnFabrique();
    if (pFabrique == nullptr)
    {
        // Nothing of the library is held: it goes at once.
        FreeLibrary(hBibliotheque);
        return false;
    }
    // From here the library and factory are held until the destructor, even if image creation
    // below fails.
    m_hBibliotheque = hBibliotheque;
    m_pFabrique = pFabrique;
    // With no block, null data and a size of 0 are passed.
    m_pImageChargee = m_pFabrique->pCreeImage(
        m_sTexteImage, m_pImage != nullptr ? m_pImage->pGetDonnees() : nullptr,
        m_pImage != nullptr ? m_pImage->nGetTaille() : 0, 0);
    if (m_pImageChargee == nullptr)
        return false;
    // Width and height are written only on success.
    nLargeur = m_pImageChargee->nLargeur();
    nHauteur = m_pImageChargee->nHauteur();
    return true;
}

RECT CSplashExe::Disposition(int32_t nLargeurEcran, int32_t nHauteurEcran, int32_t nLargeur,
                             int32_t nHauteur) const
{
    // Full screen when the layout is not centred and the screen flag is set.
    if (m_nCentre == 0 && m_nEcran != 0)
        return {0, 0, nLargeurEcran, nHauteurEcran};
    // Not centred and not full screen, the window holds one frame of the 10 by 8 strip. Example:
    // 1000 by 800 gives 100 by 100, which on 1920 by 1080 becomes {910, 490, 1010, 590}.
    if (m_nCentre == 0)
    {
        nLargeur = static_cast<int32_t>(std::lround(nLargeur / double{COLONNES_CADRES}));
        nHauteur = static_cast<int32_t>(std::lround(nHauteur / double{LIGNES_CADRES}));
    }
    // Centred layout keeps the image's whole size.
    const LONG x = nCentre(nLargeurEcran, nLargeur);
    const LONG y = nCentre(nHauteurEcran, nHauteur);
    return {x, y, x + nLargeur, y + nHauteur};
}

PFN_GESTIONNAIRE CSplashExe::pGestionnaire(UINT nMessage) const
{
    // Key-up, timer and left-button-up are swallowed with 0. Unlisted messages get null and go to
    // nTraitementDefaut.
    switch (nMessage)
    {
    case WM_CREATE:
        return &Defaut;
    case WM_DESTROY:
        return &Ferme;
    case WM_PAINT:
        return &Peint;
    case WM_KEYUP:
    case WM_TIMER:
    case WM_LBUTTONUP:
        return &Ignore;
    default:
        return nullptr;
    }
}

LRESULT CSplashExe::Defaut(CFenetreBase* pObjet, WPARAM wParam, LPARAM lParam)
{
    // Passes WM_CREATE straight to default processing.
    return pObjet->nTraitementDefaut(WM_CREATE, wParam, lParam);
}

LRESULT CSplashExe::Ignore(CFenetreBase*, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CSplashExe::Ferme(CFenetreBase* pObjet, WPARAM, LPARAM)
{
    auto* pSplash = static_cast<CSplashExe*>(pObjet);
    if (pSplash->m_hContexteMemoire != nullptr)
    {
        // The original bitmap is selected back before the memory context is deleted.
        SelectObject(pSplash->m_hContexteMemoire, pSplash->m_hAncienBitmap);
        DeleteDC(pSplash->m_hContexteMemoire);
        pSplash->m_hContexteMemoire = nullptr;
        pSplash->m_hAncienBitmap = nullptr;
    }
    // The image is released on WM_DESTROY, so the destructor's later call finds nothing left.
    pSplash->LibereImage();
    // Palette and font are each deleted if present and nulled, so nothing is deleted twice.
    for (HGDIOBJ* p : {reinterpret_cast<HGDIOBJ*>(&pSplash->m_hPalette),
                       reinterpret_cast<HGDIOBJ*>(&pSplash->m_hPolice)})
    {
        if (*p != nullptr)
            DeleteObject(*p);
        *p = nullptr;
    }
    return 0;
}

LRESULT CSplashExe::Peint(CFenetreBase* pObjet, WPARAM, LPARAM)
{
    auto* pSplash = static_cast<CSplashExe*>(pObjet);
    PAINTSTRUCT Peinture{};
    HDC hContexte = BeginPaint(pSplash->hGetFenetre(), &Peinture);
    // When BeginPaint fails, EndPaint is not called.
    if (hContexte == nullptr)
        return 0;
    pSplash->DessineImage(hContexte, Peinture.rcPaint);
    // The texts are drawn only in the centred layout, over the image; the version line gets the
    // "Version " prefix.
    if (pSplash->m_nCentre != 0)
    {
        pSplash->DessineTexte(hContexte, pSplash->m_StyleMessage, pSplash->m_sMessage);
        pSplash->DessineTexte(hContexte, pSplash->m_StyleLigne2, pSplash->m_sLigne2);
        if (!pSplash->m_sVersion.bEstVide())
        {
            CXChaineW sLigne(u"Version ");
            sLigne.Ajoute(pSplash->m_sVersion);
            pSplash->DessineTexte(hContexte, pSplash->m_StyleVersion, sLigne);
        }
    }
    EndPaint(pSplash->hGetFenetre(), &Peinture);
    return 0;
}

void CSplashExe::DessineImage(HDC hContexte, const RECT& Rect)
{
    if (m_pImageChargee == nullptr)
        return;
    // The view is made on the first paint. If pCreeVue fails, m_pVue stays null and the next paint
    // tries again.
    if (m_pVue == nullptr && m_pFabrique != nullptr)
    {
        m_pVue = m_pFabrique->pCreeVue();
        if (m_pVue != nullptr)
        {
            m_pImageChargee->nAttacheVue(m_pVue);
            // The frame grid and animation are set only for the strip layout, once, when the view
            // is made.
            if (m_nCentre == 0)
            {
                m_pVue->nFixeGrille(COLONNES_CADRES, LIGNES_CADRES);
                m_pImageChargee->nFixeAnimation(DELAI_ANIMATION, 0, 0, 0);
                m_pVue->nFixePas(1);
                m_pImageChargee->nFixeBoucles(0);
            }
        }
    }
    // Place and clip are both set on every paint to the rectangle the paint reports as needing
    // redraw.
    m_pImageChargee->nFixePlace(&Rect);
    m_pImageChargee->nFixeCoupe(&Rect);
    m_pImageChargee->nDessine(hContexte);
}

void CSplashExe::DessineTexte(HDC hContexte, const stStyleTexte& Style, const char16_t* pszTexte)
{
    if (pszTexte == nullptr || *pszTexte == 0)
        return;
    LOGFONTW Police{};
    const int32_t nPoints = Style.nPoints == 0 ? 8 : static_cast<int32_t>(Style.nPoints);
    // A negative height asks for that character height in pixels. Example: 12 points at 96 pixels
    // per inch gives 12 * 96 / 72 = 16, so -16.
    Police.lfHeight = -nMulDiv(nPoints, GetDeviceCaps(hContexte, LOGPIXELSY), 72);
    Police.lfWeight = Style.bGras ? FW_BOLD : FW_NORMAL;
    const char16_t* pszFace = Style.sFace.bEstVide() ? u"Arial" : Style.sFace.pszGet();
    // At most LF_FACESIZE - 1 characters are copied, and the last cell is always zeroed.
    wcsncpy(Police.lfFaceName, pszFace, LF_FACESIZE - 1);
    Police.lfFaceName[LF_FACESIZE - 1] = 0;
    HFONT hPolice = CreateFontIndirectW(&Police);
    HGDIOBJ hAncienne = hPolice != nullptr ? SelectObject(hContexte, hPolice) : nullptr;
    SetTextColor(hContexte, Style.nCouleur);
    SetBkMode(hContexte, TRANSPARENT);
    RECT Client{};
    GetClientRect(hGetFenetre(), &Client);
    // The box runs from the style's position to 10 pixels short of the client's right edge and 8
    // short of its bottom, and DT_WORDBREAK wraps the text inside it.
    RECT Rect{Style.nGauche, Style.nHaut, Client.right - 10, Client.bottom - 8};
    DrawTextW(hContexte, pszTexte, -1, &Rect, DT_WORDBREAK | (Style.bDroite ? DT_RIGHT : DT_LEFT));
    // The old font is put back before the new one is deleted.
    if (hAncienne != nullptr)
        SelectObject(hContexte, hAncienne);
    if (hPolice != nullptr)
        DeleteObject(hPolice);
}
