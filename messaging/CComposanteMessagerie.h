// The messaging component's object (identifier 60): the frame's component with nothing of its
// own; the component's work is done by its service objects.
#pragma once

#include <runtime/frame/CXComposante.h>

class CComposanteMessagerie : public CXComposante
{
public:
    QZ_DESTRUCTEUR_COMPOSANTE(CComposanteMessagerie)

private:
    ~CComposanteMessagerie() = default;
};
