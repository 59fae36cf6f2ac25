// Controls hosted by the component: the test control created in a frame on a window by its
// ProgID, its "CurVer" and its CLSID text, placed, shown, enabled, captioned, bordered and drawn,
// with its saved state loaded; the ambient properties; each creation stage's failure; the
// host-window variant through the ATL host window.
#include "EssaiHebergement.h"

#include <common/Png.h>

#include <platform/Memory.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace hote;

namespace
{
// The border bit passed in the control's style; the test expects it on the control's property and
// off its window.
constexpr DWORD STYLE_BORDURE = 0x00800000;

// The saved state of the test control: a count of characters, then the characters.
std::vector<uint8_t> EtatControle(const std::u16string& sTitre)
{
    // A 4-byte count of characters, not bytes, then 2 bytes per character. "Sauvé" gives 4 + 10 =
    // 14 bytes; both parts are copied in native byte order.
    std::vector<uint8_t> tab(4 + 2 * sTitre.size());
    const auto n = static_cast<uint32_t>(sTitre.size());
    std::memcpy(tab.data(), &n, 4);
    std::memcpy(tab.data() + 4, sTitre.data(), 2 * sTitre.size());
    return tab;
}

// Initialisation data holding the saved state as blob 3.
HLOCAL hDonneesInit(const std::vector<uint8_t>& tabEtat)
{
    // A zeroed 36-byte header followed by the state. The version goes at offset 2, six bytes of
    // text (five letters and the terminator) at 4, and the state's length at 20.
    std::vector<uint8_t> tab(36 + tabEtat.size(), 0);
    const uint16_t nVersion = 5011;
    std::memcpy(tab.data() + 2, &nVersion, 2);
    std::memcpy(tab.data() + 4, "Vexol", 6);
    const auto n = static_cast<uint32_t>(tabEtat.size());
    std::memcpy(tab.data() + 20, &n, 4);
    std::copy(tabEtat.begin(), tabEtat.end(), tab.begin() + 36);
    // The block is filled through its handle as returned. The caller owns it; the tests free it
    // right after creation.
    HLOCAL hBloc = LocalAlloc(LMEM_MOVEABLE, tab.size());
    std::memcpy(hBloc, tab.data(), tab.size());
    return hBloc;
}

class CHebergementTest : public CEssaiHebergement
{
};

TEST_F(CHebergementTest, ControlsAreCreatedByProgIDCurVerAndCLSIDTextAndLeaveNothingBehind)
{
    // The window's own procedure is kept so the test can see it replaced while a frame exists and
    // restored afterwards.
    const LONG_PTR nProcedure = GetWindowLongPtrW(m_hFenetre, GWLP_WNDPROC);
    char16_t szClasse[CHARS_IN_GUID];
    StringFromGUID2(CLSID_ControleEssai, szClasse, CHARS_IN_GUID);
    // The same control is reached by its ProgID, its current-version ProgID and its braced CLSID
    // text; each pass must clean up fully before the next.
    for (const char16_t* pszClasse :
         {gszProgIDControle, gszProgIDControleCourant, static_cast<const char16_t*>(szClasse)})
    {
        SCOPED_TRACE(PlatformVersUtf8(pszClasse));
        void* pCadre = pConteneur();
        ASSERT_NE(pCadre, nullptr);
        EXPECT_EQ(Numeros(pCadre), (std::vector<int32_t>{1, 1, 13}));
        // One frame to a window.
        EXPECT_EQ(pConteneur(), nullptr);
        HWND hControle = nullptr;
        void* p =
            pControle(pCadre, pszClasse, u"Bonjour", WS_CHILD | WS_VISIBLE, nullptr, &hControle);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Numeros(p), (std::vector<int32_t>{1, 3, 13}));
        EXPECT_EQ(GetParent(hControle), m_hFenetre);
        EXPECT_TRUE(IsWindowVisible(hControle));
        // The control window and the host window each carry a property, and the host's procedure
        // is replaced.
        EXPECT_NE(GetPropW(hControle, u"QZOCX"), nullptr);
        EXPECT_EQ(GetPropW(m_hFenetre, u"QZContainer") != nullptr, true);
        EXPECT_NE(GetWindowLongPtrW(m_hFenetre, GWLP_WNDPROC), nProcedure);
        EXPECT_EQ(sTitre(p), u"Bonjour");
        // Messages to the subclassed window still reach its procedure.
        EXPECT_EQ(SendMessageW(m_hFenetre, WM_GETFONT, 0, 0), 0);

        Slot<int32_t>(p, 6);
        // After this slot call on the control its window no longer exists; the same call on the
        // frame then removes the property and the procedure.
        EXPECT_FALSE(IsWindow(hControle));
        Slot<int32_t>(pCadre, 6);
        EXPECT_EQ(GetPropW(m_hFenetre, u"QZContainer"), nullptr);
        EXPECT_EQ(GetWindowLongPtrW(m_hFenetre, GWLP_WNDPROC), nProcedure);
        // The test control's exported object count is back to 0, so neither step kept a reference.
        EXPECT_EQ(Fonction<PFN_CONTROLE_OBJETS>("ControleEssaiObjets")(), 0u);
    }
}

TEST_F(CHebergementTest, ControlsArePlacedShownEnabledCaptionedBorderedAndDrawn)
{
    void* pCadre = pConteneur();
    ASSERT_NE(pCadre, nullptr);
    HWND hControle = nullptr;
    void* p = pControle(pCadre, gszProgIDControle, u"QZ", WS_CHILD | WS_VISIBLE | STYLE_BORDURE,
                        nullptr, &hControle);
    ASSERT_NE(p, nullptr);
    // The control took the border: its window did not.
    EXPECT_TRUE(bJournalContient(u"Invoke -504 4"));
    // The border style was passed in the window style, but the window does not keep it; the
    // control's property reads 1 instead.
    EXPECT_EQ(GetWindowLongW(hControle, GWL_STYLE) & STYLE_BORDURE, 0);
    VARIANT v = Propriete(p, DISPID_BORDERSTYLE);
    EXPECT_EQ(v.lVal, 1);
    RECT Rect{};
    GetWindowRect(hControle, &Rect);
    // With no rectangle given, the control gets 100 by 50.
    EXPECT_EQ(Rect.right - Rect.left, 100);
    EXPECT_EQ(Rect.bottom - Rect.top, 50);

    // Hidden and shown by verbs; a command without a verb answers the visibility only.
    EXPECT_EQ(Slot<int32_t>(p, 11, 0), 1);
    EXPECT_FALSE(IsWindowVisible(hControle));
    OublieJournal();
    // The journal was just cleared and stays empty, so this call sent nothing to the control.
    EXPECT_EQ(Slot<int32_t>(p, 11, 3), 0);
    EXPECT_EQ(sJournalControle(), u"");
    EXPECT_EQ(Slot<int32_t>(p, 11, 5), 0);
    EXPECT_TRUE(IsWindowVisible(hControle));

    // Slot 10 with 0 turns the control's Enabled property to false; with 1 it answers 1 again.
    EXPECT_EQ(Slot<int32_t>(p, 10, 0), 1);
    v = Propriete(p, DISPID_ENABLED);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    EXPECT_EQ(Slot<int32_t>(p, 10, 1), 1);

    // Moved and sized; a z-order change alone leaves the place.
    Slot<void>(p, 13, 5, 6, 60, 30, 1);
    GetWindowRect(hControle, &Rect);
    EXPECT_EQ(Rect.left, 5);
    EXPECT_EQ(Rect.right - Rect.left, 60);
    EXPECT_EQ(Rect.bottom - Rect.top, 30);
    // The flags say keep both size and place, so the passed 50, 50, 1, 1 leave the rectangle byte
    // for byte as it was.
    EXPECT_TRUE(Slot<int32_t>(p, 12, static_cast<HWND>(nullptr), 50, 50, 1, 1,
                              static_cast<uint32_t>(SWP_NOSIZE | SWP_NOMOVE)));
    RECT Apres{};
    GetWindowRect(hControle, &Apres);
    EXPECT_EQ(std::memcmp(&Apres, &Rect, sizeof Rect), 0);
    // Without the no-move or no-size flags the rectangle follows the arguments: left 8, height 20.
    EXPECT_TRUE(Slot<int32_t>(p, 12, static_cast<HWND>(nullptr), 8, 9, 40, 20,
                              static_cast<uint32_t>(SWP_NOZORDER)));
    GetWindowRect(hControle, &Apres);
    EXPECT_EQ(Apres.left, 8);
    EXPECT_EQ(Apres.bottom - Apres.top, 20);

    // Drawn into the window's picture: white with its black border.
    HDC hContexte = GetDC(m_hFenetre);
    const RECT Dessin{20, 30, 60, 50};
    EXPECT_EQ(Slot<int32_t>(p, 17, hContexte, &Dessin), 1);
    ReleaseDC(m_hFenetre, hContexte);
    // The process id in the name keeps runs going at the same time from sharing one file.
    const std::string sChemin = (std::filesystem::temp_directory_path() /
                                 ("hebergement-" + std::to_string(getpid()) + ".png"))
                                    .string();
    ASSERT_TRUE(PlatformSauvePng(PlatformSurfaceFenetre(m_hFenetre), sChemin.c_str()));
    stPng Image;
    ASSERT_TRUE(bLitPng(sChemin, Image));
    // The file is removed before the size assertion, so a failed check does not leave it behind.
    std::filesystem::remove(sChemin);
    ASSERT_EQ(Image.nLargeur, 240u);
    // Pixels are read row by row at 240 per row; the mask drops the top byte, so only the colour
    // is compared.
    const auto Pixel = [&Image](int x, int y) { return Image.pixels[y * 240 + x] & 0xFFFFFF; };
    // The corners of the 20,30 to 60,50 rectangle are black: the right and bottom edges are
    // exclusive, so 59,49 is the last border pixel. Pixels two in from each corner are white, and
    // 10,10 outside it stays 0.
    EXPECT_EQ(Pixel(20, 30), 0u);
    EXPECT_EQ(Pixel(59, 49), 0u);
    EXPECT_EQ(Pixel(22, 32), 0xFFFFFFu);
    EXPECT_EQ(Pixel(57, 47), 0xFFFFFFu);
    EXPECT_EQ(Pixel(10, 10), 0u);

    // slot 18 sets the kind of the initialisation data; other selectors change nothing.
    EXPECT_EQ(Slot<int32_t>(p, 18, 0, 0x10002u), 1);
    EXPECT_EQ(Slot<int32_t>(p, 18, 1, 2u), 0);

    Slot<int32_t>(p, 6);
    Slot<int32_t>(pCadre, 6);
}

TEST_F(CHebergementTest, SavedStateIsLoadedAndABadOneFailsTheCreation)
{
    void* pCadre = pConteneur();
    ASSERT_NE(pCadre, nullptr);
    HLOCAL hDonnees = hDonneesInit(EtatControle(u"Sauv\u00e9"));
    void* p = pControle(pCadre, gszProgIDControle, u"", WS_CHILD | WS_VISIBLE, hDonnees);
    // The block is freed as soon as creation returns, so the control must have read it during
    // creation.
    LocalFree(hDonnees);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(bJournalContient(u"Load"));
    // The title passed was empty, so this text can only have come from the loaded state.
    EXPECT_EQ(sTitre(p), u"Sauv\u00e9");
    Slot<int32_t>(p, 6);

    // A block of another form is the control's state whole: this one does not load.
    HLOCAL hEtranger = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 20);
    // 20 bytes of 0x55 do not follow the header layout; the block goes to the control whole, its
    // load fails, and so does the creation.
    std::memset(hEtranger, 0x55, 20);
    EXPECT_EQ(pControle(pCadre, gszProgIDControle, u"", WS_CHILD | WS_VISIBLE, hEtranger), nullptr);
    LocalFree(hEtranger);
    Slot<int32_t>(pCadre, 6);
}

TEST_F(CHebergementTest, EachCreationStageThatFailsAnswersNull)
{
    void* pCadre = pConteneur();
    ASSERT_NE(pCadre, nullptr);
    const PFN_CONTROLE_ECHEC pfnEchec = Fonction<PFN_CONTROLE_ECHEC>("ControleEssaiEchec");
    // An unknown ProgID, a 202-character class name and an unregistered CLSID are each refused
    // before any control exists.
    EXPECT_EQ(pControle(pCadre, u"QZEssai.Inconnu", u"", WS_VISIBLE), nullptr);
    EXPECT_EQ(pControle(pCadre, std::u16string(202, u'a').c_str(), u"", WS_VISIBLE), nullptr);
    EXPECT_EQ(pControle(pCadre, u"{6A1F3C10-52B4-4D0E-9C21-7E11A00000FF}", u"", WS_VISIBLE),
              nullptr);
    const struct
    {
        const char16_t* pszAppel;
        BOOL bLeve;
    } tabEchecs[] = {
        {u"SetClientSite", FALSE},
        {u"DoVerb", TRUE},
        {u"SetClientSite", TRUE},
    };
    for (const auto& Echec : tabEchecs)
    {
        SCOPED_TRACE(PlatformVersUtf8(Echec.pszAppel));
        // Each row makes the test control fail one call with E_FAIL, with bLeve set as the row
        // says. After the check the failure is reset to S_OK, and the object count must be back to
        // 0.
        pfnEchec(Echec.pszAppel, E_FAIL, Echec.bLeve);
        EXPECT_EQ(pControle(pCadre, gszProgIDControle, u"", WS_VISIBLE), nullptr);
        pfnEchec(Echec.pszAppel, S_OK, FALSE);
        EXPECT_EQ(Fonction<PFN_CONTROLE_OBJETS>("ControleEssaiObjets")(), 0u);
    }
    // Nothing was subclassed; a refused verb does not fail the creation.
    EXPECT_EQ(GetWindow(m_hFenetre, GW_CHILD), nullptr);
    // DoVerb fails with E_FAIL without bLeve; the creation still succeeds.
    pfnEchec(u"DoVerb", E_FAIL, FALSE);
    void* p = pControle(pCadre, gszProgIDControle, u"", WS_VISIBLE);
    EXPECT_NE(p, nullptr);
    pfnEchec(u"DoVerb", S_OK, FALSE);
    // Guarded so a failed EXPECT above does not pass a null object on to the slot call.
    if (p != nullptr)
        Slot<int32_t>(p, 6);
    Slot<int32_t>(pCadre, 6);
}

TEST_F(CHebergementTest, InvisibleControlsAreActivatedOutOfSightUnlessInDesignMode)
{
    // The status is set again before each creation inside the loop, after the journal is cleared.
    Fonction<PFN_CONTROLE_ETAT_DIVERS>("ControleEssaiEtatDivers")(OLEMISC_INVISIBLEATRUNTIME);
    for (const bool bConception : {false, true})
    {
        SCOPED_TRACE(bConception);
        void* pCadre = pConteneur();
        ASSERT_NE(pCadre, nullptr);
        if (bConception)
        {
            // Slot 7 on the frame answers 1 in the design-mode pass.
            EXPECT_EQ(Slot<int32_t>(pCadre, 7), 1);
        }
        OublieJournal();
        Fonction<PFN_CONTROLE_ETAT_DIVERS>("ControleEssaiEtatDivers")(OLEMISC_INVISIBLEATRUNTIME);
        HWND hControle = nullptr;
        void* p =
            pControle(pCadre, gszProgIDControle, u"", WS_CHILD | WS_VISIBLE, nullptr, &hControle);
        ASSERT_NE(p, nullptr);
        // The control window is visible only in design mode.
        EXPECT_EQ(bool(IsWindowVisible(hControle)), bConception);
        // Out of sight: activated, hidden, then put back at its rectangle.
        EXPECT_TRUE(bJournalContient(u"DoVerb -5"));
        EXPECT_EQ(bJournalContient(u"DoVerb -3"), !bConception);
        // The rectangle 10,20 to 110,70 is the control's 100 by 50 placed at 10,20, which is why
        // its left edge is 10 in both passes.
        EXPECT_EQ(bJournalContient(u"SetObjectRects 10 20 110 70 / 10 20 110 70"), !bConception);
        RECT Rect{};
        GetWindowRect(hControle, &Rect);
        EXPECT_EQ(Rect.left, 10);
        Slot<int32_t>(p, 6);
        Slot<int32_t>(pCadre, 6);
    }
}

TEST_F(CHebergementTest, AmbientPropertiesAnswerAsTheTableSays)
{
    void* pCadre = pConteneur();
    ASSERT_NE(pCadre, nullptr);
    void* p = pControle(pCadre, gszProgIDControle, u"", WS_CHILD | WS_VISIBLE);
    ASSERT_NE(p, nullptr);
    // Slot 20 gives a reference to the control's site, which the test must release itself.
    IUnknown* pSite = Slot<IUnknown*>(p, 20);
    ASSERT_NE(pSite, nullptr);
    IDispatch* pAmbiant = nullptr;
    ASSERT_EQ(pSite->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&pAmbiant)), S_OK);
    void* pAutre = nullptr;
    EXPECT_EQ(pSite->QueryInterface(IID_IOleInPlaceFrame, &pAutre), E_NOINTERFACE);
    HDC hContexte = GetWindowDC(m_hFenetre);
    // The window's colours are read before the table, which expects them for two of its rows.
    const LONG nFond = static_cast<LONG>(GetBkColor(hContexte));
    const LONG nTexte = static_cast<LONG>(GetTextColor(hContexte));
    ReleaseDC(m_hFenetre, hContexte);

    const struct
    {
        DISPID nIdentifiant;
        HRESULT hr;
        VARTYPE vt;
        LONG nValeur; // VT_I2, VT_I4, VT_BOOL
    } tabCas[] = {
        {-716, S_OK, VT_I2, 1},
        {-715, S_OK, VT_BOOL, -1},
        {-714, S_OK, VT_BOOL, -1},
        {-706, S_OK, VT_BOOL, -1},
        {-713, S_OK, VT_BOOL, 0},
        {-712, S_OK, VT_BOOL, 0},
        {-711, S_OK, VT_BOOL, 0},
        {-710, S_OK, VT_BOOL, 0},
        {-709, S_OK, VT_BOOL, -1},
        {-705, S_OK, VT_I4, 1024},
        {-704, S_OK, VT_I4, nTexte},
        {-701, S_OK, VT_I4, nFond},
        {-702, DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0},
        {-708, DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0},
    };
    DISPPARAMS Aucun{nullptr, nullptr, 0, 0};
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nIdentifiant);
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(pAmbiant->Invoke(Cas.nIdentifiant, IID_NULL, 0, DISPATCH_PROPERTYGET, &Aucun, &v,
                                   nullptr, nullptr),
                  Cas.hr);
        EXPECT_EQ(v.vt, Cas.vt);
        // The value is taken from the member that matches the returned type; VT_BOOL true reads as
        // -1.
        const LONG n = v.vt == VT_I2 ? v.iVal : v.vt == VT_BOOL ? v.boolVal : v.lVal;
        if (Cas.vt != VT_EMPTY)
        {
            // Rows that expect no member found answer VT_EMPTY and have no value to compare.
            EXPECT_EQ(n, Cas.nValeur);
        }
    }
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(
        pAmbiant->Invoke(-707, IID_NULL, 0, DISPATCH_PROPERTYGET, &Aucun, &v, nullptr, nullptr),
        S_OK);
    // This property is a BSTR, read on its own and freed with VariantClear.
    EXPECT_EQ(std::u16string(v.bstrVal), u"pixels");
    VariantClear(&v);
    // The font: made once from the window's, the system font here.
    ASSERT_EQ(
        pAmbiant->Invoke(-703, IID_NULL, 0, DISPATCH_PROPERTYGET, &Aucun, &v, nullptr, nullptr),
        S_OK);
    // The font comes back as a dispatch object, and its name must be a BSTR.
    ASSERT_EQ(v.vt, VT_DISPATCH);
    VARIANT vNom;
    VariantInit(&vNom);
    EXPECT_EQ(v.pdispVal->Invoke(DISPID_FONT_NAME, IID_NULL, 0, DISPATCH_PROPERTYGET, &Aucun, &vNom,
                                 nullptr, nullptr),
              S_OK);
    EXPECT_EQ(vNom.vt, VT_BSTR);
    VariantClear(&vNom);
    VariantClear(&v);

    // A site still held outlives its handle and goes at its last reference.
    pAmbiant->Release();
    Slot<int32_t>(p, 6);
    EXPECT_EQ(pSite->Release(), 0u);
    Slot<int32_t>(pCadre, 6);
}

TEST_F(CHebergementTest, TheHostWindowVariantGoesThroughTheAtlHostWindow)
{
    // Slot 9 on the service, given the window, makes a container that puts its own child window in
    // it.
    void* pConteneurHote = Slot<void*>(m_pService, 9, m_hFenetre);
    ASSERT_NE(pConteneurHote, nullptr);
    EXPECT_EQ(Numeros(pConteneurHote), (std::vector<int32_t>{1, 1, 13}));
    HWND hHote = GetWindow(m_hFenetre, GW_CHILD);
    ASSERT_NE(hHote, nullptr);
    RECT Rect{};
    GetWindowRect(hHote, &Rect);
    // The host child is 240 wide.
    EXPECT_EQ(Rect.right - Rect.left, 240);
    EXPECT_EQ(Slot<int32_t>(pConteneurHote, 7), 1);
    HWND hFenetre = nullptr;
    void* p = pControle(pConteneurHote, gszProgIDControleCourant, u"inutile", WS_VISIBLE, nullptr,
                        &hFenetre);
    ASSERT_NE(p, nullptr);
    // The control's window handle is the host child itself, not a new window.
    EXPECT_EQ(hFenetre, hHote);
    // Slot 9 on the control answers null here, and slot 18 answers 0.
    EXPECT_EQ(Slot<void*>(p, 9), nullptr);
    EXPECT_EQ(Slot<int32_t>(p, 18, 0, 2u), 0);
    IUnknown* pControleInconnu = Slot<IUnknown*>(p, 20);
    ASSERT_NE(pControleInconnu, nullptr);
    IOleObject* pObjet = nullptr;
    // The IUnknown from slot 20 gives IOleObject; both references are released at once.
    EXPECT_EQ(pControleInconnu->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&pObjet)),
              S_OK);
    pObjet->Release();
    pControleInconnu->Release();
    EXPECT_EQ(Slot<int32_t>(p, 11, 0), 1);
    // Slot 11 hides the host window.
    EXPECT_FALSE(IsWindowVisible(hHote));
    Slot<int32_t>(p, 6);
    Slot<int32_t>(pConteneurHote, 6);
    // The host window is the application's child: it goes with its parent.
    EXPECT_TRUE(IsWindow(hHote));
    DestroyWindow(hHote);

    // Created from creation data holding the saved state, through the exported functions.
    HMODULE hModule = m_Composante.hGetModule();
    auto pfnInit = reinterpret_cast<BOOL (*)()>(GetProcAddress(hModule, "AtlAxWinInit"));
    auto pfnControle =
        reinterpret_cast<HRESULT (*)(HWND, IUnknown**)>(GetProcAddress(hModule, "AtlAxGetControl"));
    ASSERT_NE(pfnInit, nullptr);
    ASSERT_NE(pfnControle, nullptr);
    EXPECT_TRUE(pfnInit());
    const std::vector<uint8_t> tabEtat = EtatControle(u"Cr\u00e9\u00e9");
    // The creation data is a 2-byte length of the state in bytes, then the state itself; the
    // window text names the class.
    std::vector<uint8_t> tabDonnees(2 + tabEtat.size());
    const auto nOctets = static_cast<uint16_t>(tabEtat.size());
    std::memcpy(tabDonnees.data(), &nOctets, 2);
    std::memcpy(tabDonnees.data() + 2, tabEtat.data(), tabEtat.size());
    hHote = CreateWindowExW(0, u"AtlAxWin", gszProgIDControle, WS_CHILD | WS_VISIBLE, 0, 0, 80, 40,
                            m_hFenetre, nullptr, nullptr, tabDonnees.data());
    ASSERT_NE(hHote, nullptr);
    IUnknown* pInconnu = nullptr;
    // AtlAxGetControl hands back a reference, released once IDispatch is obtained from it.
    ASSERT_EQ(pfnControle(hHote, &pInconnu), S_OK);
    IDispatch* pDispatch = nullptr;
    ASSERT_EQ(pInconnu->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&pDispatch)), S_OK);
    pInconnu->Release();
    DISPPARAMS Aucun{nullptr, nullptr, 0, 0};
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(pDispatch->Invoke(DISPID_CAPTION, IID_NULL, 0, DISPATCH_PROPERTYGET, &Aucun, &v,
                                nullptr, nullptr),
              S_OK);
    // The caption comes from the state in the creation data.
    EXPECT_EQ(std::u16string(v.bstrVal), u"Cr\u00e9\u00e9");
    VariantClear(&v);
    pDispatch->Release();
    DestroyWindow(hHote);
    // A window naming a class that cannot be made is not created.
    EXPECT_EQ(CreateWindowExW(0, u"AtlAxWin", u"QZEssai.Inconnu", WS_CHILD, 0, 0, 8, 8, m_hFenetre,
                              nullptr, nullptr, nullptr),
              nullptr);
}

// ATL's error information names the class by its registered name; a resource identifier the
// module lacks gives an empty description, and S_OK is not passed on as the answer.
TEST_F(CHebergementTest, AtlErrorInformationNamesTheClassByItsRegisteredName)
{
    using PFN_ERREUR = HRESULT (*)(REFCLSID, LPCWSTR, DWORD, LPCWSTR, REFIID, HRESULT, HINSTANCE);
    HMODULE hModule = m_Composante.hGetModule();
    const auto pfnErreur = reinterpret_cast<PFN_ERREUR>(GetProcAddress(hModule, "AtlSetErrorInfo"));
    ASSERT_NE(pfnErreur, nullptr);
    char16_t szClasse[CHARS_IN_GUID];
    StringFromGUID2(CLSID_ControleEssai, szClasse, CHARS_IN_GUID);
    HKEY hCle = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, (std::u16string(u"CLSID\\") + szClasse).c_str(), 0,
                            KEY_ALL_ACCESS, &hCle),
              ERROR_SUCCESS);
    const std::u16string sNom = u"Contr\u00f4le d'essai";
    RegSetValueExW(hCle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(sNom.c_str()),
                   static_cast<DWORD>(sizeof(char16_t) * (sNom.size() + 1)));
    RegCloseKey(hCle);

    // Reads one of IErrorInfo's string getters through a member pointer and frees the BSTR. A null
    // comes back as "(null)", so it can be told from an empty string.
    const auto Texte = [](IErrorInfo* pInfo, HRESULT (IErrorInfo::*pfnLit)(BSTR*)) {
        BSTR bstr = nullptr;
        EXPECT_EQ((pInfo->*pfnLit)(&bstr), S_OK);
        std::u16string s = bstr != nullptr ? bstr : u"(null)";
        SysFreeString(bstr);
        return s;
    };
    // The failure code passed in is the answer.
    EXPECT_EQ(pfnErreur(CLSID_ControleEssai, u"Valeur refus\u00e9e", 12, u"aide.htm", IID_IDispatch,
                        E_INVALIDARG, nullptr),
              E_INVALIDARG);
    IErrorInfo* pInfo = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &pInfo), S_OK);
    GUID iid{};
    DWORD nContexte = 0;
    pInfo->GetGUID(&iid);
    pInfo->GetHelpContext(&nContexte);
    EXPECT_TRUE(iid == IID_IDispatch);
    EXPECT_EQ(nContexte, 12u);
    // The source is the class's registered name, written to its key just above.
    EXPECT_EQ(Texte(pInfo, &IErrorInfo::GetSource), sNom);
    EXPECT_EQ(Texte(pInfo, &IErrorInfo::GetDescription), u"Valeur refus\u00e9e");
    EXPECT_EQ(Texte(pInfo, &IErrorInfo::GetHelpFile), u"aide.htm");
    pInfo->Release();

    // The integer 999 is passed as a pointer to name a resource in the module.
    EXPECT_EQ(pfnErreur(CLSID_ServeurEssai, reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(999)),
                        0, nullptr, IID_IUnknown, S_OK, hModule),
              DISP_E_EXCEPTION);
    ASSERT_EQ(GetErrorInfo(0, &pInfo), S_OK);
    // The source comes back null here.
    EXPECT_EQ(Texte(pInfo, &IErrorInfo::GetSource), u"(null)");
    EXPECT_EQ(Texte(pInfo, &IErrorInfo::GetDescription), u"");
    pInfo->Release();
}
} // namespace
