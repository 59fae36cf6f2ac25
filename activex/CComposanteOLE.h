// The ActiveX/OLE component's object: the frame's component; this component keeps nothing in it.
#pragma once

#include <runtime/frame/CXComposante.h>

class CComposanteOLE : public CXComposante
{
public:
    QZ_DESTRUCTEUR_COMPOSANTE(CComposanteOLE)
};
