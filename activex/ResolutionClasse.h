// A ProgID, a version-independent ProgID (its "CurVer") or a CLSID text to a class identifier.
#pragma once

#include <platform/Com.h>

// Texts longer than this are refused.
constexpr int LONGUEUR_NOM_CLASSE = 201;

HRESULT hrClasseDeTexte(const char16_t* pszTexte, CLSID* pClsid);
