// The soft input panel for the length of one call: the core library's input-panel functions
// bound by name, and released with the object.
#pragma once

#include <platform/Module.h>
#include <platform/Sip.h>

class CXChaineW;
class CXTableau;

class CClavierSIP
{
public:
    CClavierSIP();
    ~CClavierSIP();
    CClavierSIP(const CClavierSIP&) = delete;
    CClavierSIP& operator=(const CClavierSIP&) = delete;

    // Whether the panel is shown; false when that cannot be read.
    bool bVisible();
    // Shows or hides the panel, after telling the shell the window's preference when there is a
    // window; the state before, false when the panel cannot be switched.
    bool bAffiche(bool bAffiche, HWND hFenetre);
    // The current input method's name (or identifier text); empty when it cannot be had.
    void Courant(bool bIdentifiant, CXChaineW& sCourant);
    // Makes the input method a name or an identifier text designates current; sAncien gets the
    // previous one (name or identifier text, as the argument), empty when nothing changed.
    void Selectionne(const char16_t* pszMethode, CXChaineW& sAncien);
    // The input methods, one per line (CR LF), each with a tab and its identifier text when
    // asked; empty when they cannot be listed.
    void Liste(bool bIdentifiants, CXChaineW& sListe);

    // The identifier as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    static void TexteIdentifiant(const CLSID& Identifiant, CXChaineW& sTexte);

private:
    // The input methods in the platform's order; false when they cannot be enumerated.
    bool bEnumere(CXTableau& tabMethodes);

    HMODULE m_hBibliotheque;
    int (*m_pfnSipEnumIM)(IMENUMPROC) = nullptr;
    BOOL (*m_pfnSipGetCurrentIM)(CLSID*) = nullptr;
    BOOL (*m_pfnSipGetInfo)(SIPINFO*) = nullptr;
    BOOL (*m_pfnSipSetCurrentIM)(CLSID*) = nullptr;
    BOOL (*m_pfnSipShowIM)(DWORD) = nullptr;
};
