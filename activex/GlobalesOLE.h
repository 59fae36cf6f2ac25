// Module-wide state of the component: the two window-property atoms registered while the host
// services are bound, and the font function of the ambient font, fetched once.
#pragma once

#include <platform/Ole.h>
#include <platform/Window.h>

using PFN_CREE_POLICE = HRESULT (*)(const FONTDESC* pDescription, REFIID iid, void** ppObjet);

struct stGlobalesOLE
{
    ATOM nAtomeConteneur = 0; // "QZContainer": the frame of a window
    ATOM nAtomeOCX = 0;       // "QZOCX": the site of a control's window
    int32_t nUtilisateursAtomes = 0;
    HMODULE hModulePolice = nullptr;
    PFN_CREE_POLICE pfnCreePolice = nullptr;
    bool bPoliceCherchee = false;
};

extern stGlobalesOLE gstGlobalesOLE;

inline LPCWSTR pszProprieteConteneur()
{
    return MAKEINTATOM(gstGlobalesOLE.nAtomeConteneur);
}
inline LPCWSTR pszProprieteOCX()
{
    return MAKEINTATOM(gstGlobalesOLE.nAtomeOCX);
}

// OleCreateFontIndirect from its library, looked for once; null when it cannot be had.
PFN_CREE_POLICE pfnCreePolice();
