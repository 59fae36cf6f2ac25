// Base of the component's window-bound objects: one window handle, the two texts and the word
// the object was made with, and the window operations the frame and the sites use.
#pragma once

#include <runtime/base/Memoire.h>

#include <platform/Gdi.h>
#include <platform/Window.h>

#include <cstdint>

class CObjetFenetre
{
public:
    QZ_ALLOCATION_TAS

    static constexpr int LONGUEUR_NOM = 259;
    static constexpr int LONGUEUR_CLASSE = 29;

    CObjetFenetre(HWND hFenetre, const char16_t* pszNom, const char16_t* pszClasse, uint32_t nMot);
    virtual ~CObjetFenetre();
    CObjetFenetre(const CObjetFenetre&) = delete;
    CObjetFenetre& operator=(const CObjetFenetre&) = delete;

    void Lie(HWND hFenetre) { m_hFenetre = hFenetre; }
    HWND hGetFenetre() const { return m_hFenetre; }
    const char16_t* pszGetNom() const { return m_szNom; }
    const char16_t* pszGetClasse() const { return m_szClasse; }
    uint32_t nGetMot() const { return m_nMot; }

    static HWND hGetEnfant(HWND hFenetre, int nIdentifiant);
    LRESULT nEnvoie(UINT nMessage, WPARAM wParam, LPARAM lParam);
    // The window's font, else the stock system font.
    HFONT hGetPolice();
    HDC hGetContexteFenetre();
    int nLibereContexte(HDC hContexte);
    BOOL bGetRectClient(RECT* pRect);
    // Invalidates the whole client area of a live window; 0 for anything else.
    BOOL bRedessine(BOOL bEfface);
    LONG nGetStyle();
    LONG nSetStyle(LONG nStyle);
    // 1 when the style changed (and, with position flags, the frame was told), else 0.
    int bModifieStyle(DWORD nRetire, DWORD nAjoute, UINT nDrapeauxPosition);

private:
    HWND m_hFenetre = nullptr;
    char16_t m_szNom[LONGUEUR_NOM + 1] = {};
    char16_t m_szClasse[LONGUEUR_CLASSE + 1] = {};
    uint32_t m_nMot = 0;
};
