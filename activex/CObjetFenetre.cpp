// Window object: each operation is the platform's window call on the bound handle.
#include "CObjetFenetre.h"

namespace
{
// Copies up to nLongueur characters and then the terminator, so the destination needs nLongueur +
// 1 places, as the fields have. A 300-character name keeps 259.
void CopieCoupee(char16_t* pszDestination, const char16_t* pszSource, int nLongueur)
{
    int n = 0;
    if (pszSource != nullptr)
        for (; n < nLongueur && pszSource[n] != 0; ++n)
            pszDestination[n] = pszSource[n];
    pszDestination[n] = 0;
}
} // namespace

CObjetFenetre::CObjetFenetre(HWND hFenetre, const char16_t* pszNom, const char16_t* pszClasse,
                             uint32_t nMot)
    : m_hFenetre(hFenetre), m_nMot(nMot)
{
    CopieCoupee(m_szNom, pszNom, LONGUEUR_NOM);
    CopieCoupee(m_szClasse, pszClasse, LONGUEUR_CLASSE);
}

CObjetFenetre::~CObjetFenetre()
{
    // The window is the application's: only the binding goes.
    Lie(nullptr);
}

HWND CObjetFenetre::hGetEnfant(HWND hFenetre, int nIdentifiant)
{
    return GetDlgItem(hFenetre, nIdentifiant);
}

LRESULT CObjetFenetre::nEnvoie(UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(m_hFenetre, nMessage, wParam, lParam);
}

HFONT CObjetFenetre::hGetPolice()
{
    // WM_GETFONT answers null when the window draws with the system font, so the stock font is
    // returned instead.
    auto hPolice = reinterpret_cast<HFONT>(nEnvoie(WM_GETFONT, 0, 0));
    if (hPolice == nullptr)
        hPolice = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    return hPolice;
}

HDC CObjetFenetre::hGetContexteFenetre()
{
    return GetWindowDC(m_hFenetre);
}

int CObjetFenetre::nLibereContexte(HDC hContexte)
{
    return ReleaseDC(m_hFenetre, hContexte);
}

BOOL CObjetFenetre::bGetRectClient(RECT* pRect)
{
    return GetClientRect(m_hFenetre, pRect);
}

BOOL CObjetFenetre::bRedessine(BOOL bEfface)
{
    // A handle that no longer names a window gives FALSE without invalidating anything.
    if (!IsWindow(m_hFenetre))
        return FALSE;
    return InvalidateRect(m_hFenetre, nullptr, bEfface);
}

LONG CObjetFenetre::nGetStyle()
{
    return GetWindowLongW(m_hFenetre, GWL_STYLE);
}

LONG CObjetFenetre::nSetStyle(LONG nStyle)
{
    return SetWindowLongW(m_hFenetre, GWL_STYLE, nStyle);
}

int CObjetFenetre::bModifieStyle(DWORD nRetire, DWORD nAjoute, UINT nDrapeauxPosition)
{
    const auto nAvant = static_cast<DWORD>(nGetStyle());
    const DWORD nApres = (nAvant & ~nRetire) | nAjoute;
    // An unchanged style returns 0 without writing the style or repositioning.
    if (nApres == nAvant)
        return 0;
    nSetStyle(static_cast<LONG>(nApres));
    // The window is neither moved, sized, reordered nor activated; only the given flags take
    // effect.
    if (nDrapeauxPosition != 0)
        SetWindowPos(m_hFenetre, nullptr, 0, 0, 0, 0,
                     nDrapeauxPosition | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
}
