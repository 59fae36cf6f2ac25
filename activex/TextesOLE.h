// The French/English texts the component builds its own messages from, chosen by its text
// language (0 French, 1 English), which the attach sets to 0.
#pragma once

#include <cstdint>

enum eTexteOLE : int32_t
{
    TEXTE_ENTETE_ERREUR,
    TEXTE_MEMBRE_INTROUVABLE,
    TEXTE_PARAMETRE_OMIS,
    TEXTE_DEBORDEMENT_PARAMETRE,
    TEXTE_TYPE_PARAMETRE,
    TEXTE_NOMBRE_PARAMETRES,
    TEXTE_NOM_INCONNU,
    TEXTE_ARGUMENTS_INVALIDES,
    TEXTE_MEMOIRE_INSUFFISANTE,
    TEXTE_CONTROLE_INCONNU,
    TEXTE_CONTROLE_ECHEC,
    NB_TEXTES_OLE
};

extern int32_t gnLangueTexteOLE;

// The text in the current text language.
const char16_t* pszTexteOLE(eTexteOLE nTexte);
