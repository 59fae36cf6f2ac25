// What the personal-information object model's sources share: the application object's factory
// for CoCreateInstance, and the reader of restriction and sort texts.
#pragma once

#include "platform/Com.h"

#include <string>
#include <string_view>

HRESULT PlatformCreeApplicationPOOM(REFIID iid, void** ppObjet);

// One comparison of a restriction: [Propriete] op "Valeur".
struct stRestrictionPOOM
{
    enum eOperateur
    {
        EGAL,
        DIFFERENT,
        INFERIEUR,
        INFERIEUR_EGAL,
        SUPERIEUR,
        SUPERIEUR_EGAL,
    };
    std::u16string sPropriete;
    eOperateur nOperateur = EGAL;
    std::u16string sValeur;
};

// Reads a whole restriction text; false for anything else than one comparison (blanks around).
bool PlatformLitRestriction(std::u16string_view sTexte, stRestrictionPOOM& Restriction);
// Reads a sort text, a property name in square brackets; false otherwise.
bool PlatformLitTri(std::u16string_view sTexte, std::u16string& sPropriete);
// Whether a comparison's answer (negative, 0, positive) satisfies the operator.
bool PlatformOperateurVrai(stRestrictionPOOM::eOperateur nOperateur, int nComparaison);

// A date text as GetDateFormatW writes it for the user default locale (dd/MM/yyyy), alone or
// followed by a blank and a time as GetTimeFormatW writes it (HH:mm or HH:mm:ss); bHeure tells
// whether a time was given. False for any other text or an invalid date.
bool PlatformLitDateHeureLocale(std::u16string_view sTexte, SYSTEMTIME& Heure, bool& bHeure);
