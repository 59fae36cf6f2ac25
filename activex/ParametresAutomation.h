// The module-wide automation options the language function AutomationParameter reads and sets:
// option 1, the base subscript of arrays; option 2, arrays passed by value.
#pragma once

#include <cstdint>

class CXComposante;
struct stContexteAppel;

struct stParametresAutomation
{
    int32_t nBaseTableau = 0;
    int32_t bTableauParValeur = 0;
};

extern stParametresAutomation gstParametresAutomation;

int32_t pGetFonctionAutomationParametre(stContexteAppel* pContexte, CXComposante* pComposante,
                                        void** ppParametres);
int32_t SetFonctionAutomationParametre(stContexteAppel* pContexte, CXComposante* pComposante,
                                       void** ppParametres);
