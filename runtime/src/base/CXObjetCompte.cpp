// The last release of a reference-counted object destroys it through its own slot 0, so that an
// object made by another module is freed by that module's code.
#include "runtime/base/CXObjetCompte.h"

int32_t CXObjetCompte::Libere()
{
    const int32_t nCompteur = --m_nCompteur;
    if (nCompteur == 0)
    {
        Detruit(1);
        return 0;
    }
    return nCompteur;
}
