// AutomationParameter: reads or sets one automation option; the result is a language value.
#include "ParametresAutomation.h"

#include <runtime/frame/ContexteAppel.h>
#include <runtime/frame/IXVM.h>
#include <runtime/frame/TablesComposante.h>
#include <runtime/values/CXValeur.h>

stParametresAutomation gstParametresAutomation;

namespace
{
// Option numbers equal the values of the constants apIndiceBaseTableau (1) and apTableauParValeur
// (2) in the component profile. Any other number reads as the integer 0 and is never set.
constexpr int32_t OPTION_BASE_TABLEAU = 1;
constexpr int32_t OPTION_TABLEAU_PAR_VALEUR = 2;

// The option's value as a language value: an integer, a boolean, or the integer 0.
void ValeurOption(int32_t nOption, CXValeur& Resultat)
{
    if (nOption == OPTION_BASE_TABLEAU)
        Resultat.SetEntier_4(gstParametresAutomation.nBaseTableau);
    else if (nOption == OPTION_TABLEAU_PAR_VALEUR)
        Resultat.SetBooleen(gstParametresAutomation.bTableauParValeur);
    else
        Resultat.SetEntier_4(0);
}

// Hands the result to the virtual machine as the function's return value, passing the call's
// parameter count and the value type.
void Retourne(stContexteAppel* pContexte, const CXValeur& Resultat)
{
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &Resultat, TYPE_VALEUR);
}
} // namespace

int32_t pGetFonctionAutomationParametre(stContexteAppel* pContexte, CXComposante*,
                                        void** ppParametres)
{
    CXValeur Resultat;
    ValeurOption(*static_cast<const int32_t*>(ppParametres[0]), Resultat);
    Retourne(pContexte, Resultat);
    return 0;
}

// Returns the option's previous value and then stores the new one. For example, with the base at
// 0, option 1 with the text "1" converts to 1, returns 0 and leaves the base at 1.
int32_t SetFonctionAutomationParametre(stContexteAppel* pContexte, CXComposante*,
                                       void** ppParametres)
{
    const int32_t nOption = *static_cast<const int32_t*>(ppParametres[0]);
    // Converting a copy leaves the caller's parameter untouched. A conversion or read code of 100
    // or more counts as failure.
    CXValeur Copie(*static_cast<const CXValeur*>(ppParametres[1]));
    CXValeur Resultat;
    int32_t nNouvelle = 0;
    bool bChange = false;
    if (nOption == OPTION_BASE_TABLEAU)
        bChange = Copie.nConvertit(TYPE_ENTIER4) < 100 && Copie.nGetEntier4(nNouvelle) < 100;
    else if (nOption == OPTION_TABLEAU_PAR_VALEUR)
        bChange = Copie.nConvertit(TYPE_BOOLEEN) < 100 && Copie.nGetBooleen(nNouvelle) < 100;
    // A failed conversion or an unknown option returns the integer 0 and changes nothing.
    if (bChange)
    {
        // Read before the store, so the result is the old value. A converted boolean is then
        // stored as exactly 0 or 1.
        ValeurOption(nOption, Resultat);
        if (nOption == OPTION_BASE_TABLEAU)
            gstParametresAutomation.nBaseTableau = nNouvelle;
        else
            gstParametresAutomation.bTableauParValeur = nNouvelle != 0 ? 1 : 0;
    }
    else
        Resultat.SetEntier_4(0);
    Retourne(pContexte, Resultat);
    return 0;
}
