// The profile the runtime's tests run under: an unsorted error table with a duplicate id, a
// level-1 row and rows whose message is missing or empty, and a bilingual message block.
#include "ProfilEssai.h"

#include <runtime/frame/ProfilComposante.h>

#include <iterator>

namespace
{
const STErrorDef tabErreurs[] = {
    {ERREUR_FICHIER, MESSAGE_FICHIER, 0, NIVEAU_ERREUR_GRAVE},
    {ERREUR_AUCUNE, 0, 0, NIVEAU_AUCUNE_ERREUR},
    {ERREUR_DOUBLE, MESSAGE_PREMIER, 0, NIVEAU_ERREUR},
    {ERREUR_REFUS, MESSAGE_REFUS, 44, NIVEAU_ERREUR},
    {ERREUR_DOUBLE, MESSAGE_SECOND, 9, NIVEAU_ERREUR_GRAVE},
    {ERREUR_SANS_TEXTE, MESSAGE_INCONNU, 0, NIVEAU_ERREUR_GRAVE},
    {ERREUR_TEXTE_VIDE, MESSAGE_VIDE, 0, NIVEAU_ERREUR},
};

const stMessageModule tabMessages[] = {
    {MESSAGE_FICHIER, u"Fichier <%1> introuvable (%2!u!).", u"File <%1> not found (%2!u!)."},
    {MESSAGE_REFUS, u"Opération refusée.", u"Operation refused."},
    {MESSAGE_PREMIER, u"Premier.", u"First."},
    {MESSAGE_SECOND, u"Second.", u"Second."},
    {MESSAGE_VIDE, u"", u""},
    {MESSAGE_FRANCAIS_SEUL, u"Seulement en français.", nullptr},
    {MESSAGE_30, u"abcdefghijklmnopqrstuvwxyz0123", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
    {MESSAGE_SURCHARGE, u"Ouverture de <%1> impossible.", u"Cannot open <%1>."},
};
} // namespace

const stProfilComposante gstProfilComposante = {
    .nNumero = 77,
    .nValeur = 1,
    .nDisposition = 5,
    .pszNomCourt = u"QZEssai",
    .pszNomComposante = NOM_COMPOSANTE,
    .pszVersion = VERSION_COMPOSANTE,
    .tabDescription = {u"Essai", u"Test"},
    .pErreurs = tabErreurs,
    .nNbErreurs = static_cast<int32_t>(std::size(tabErreurs)),
    .bErreursTriees = false,
    .pMessages = tabMessages,
    .nNbMessages = static_cast<int32_t>(std::size(tabMessages)),
};
