// The component's bilingual texts.
#include "TextesOLE.h"

// 0 picks the French column. Any other value, not only 1, picks English.
int32_t gnLangueTexteOLE = 0;

namespace
{
// Rows follow eTexteOLE's order, with column 0 French and column 1 English. The %08X, %d, %s and
// %lx fields are the same in both languages and are left for the caller to format.
const char16_t* const gtabTextes[NB_TEXTES_OLE][2] = {
    {u"Erreur %08X", u"Error %08X"},
    {u"Le membre demand\u00e9 n'existe pas", u"The requested member does not exist"},
    {u"Un param\u00e8tre requis a \u00e9t\u00e9 omis", u"A required parameter was omitted"},
    {u"D\u00e9bordement lors de la conversion du param\u00e8tre %d",
     u"Overflow while converting parameter %d"},
    {u"Type incorrect pour le param\u00e8tre %d", u"Parameter %d type mismatch"},
    {u"Nombre de param\u00e8tres incorrect", u"Invalid number of parameters"},
    {u"Nom inconnu", u"Unknown name"},
    {u"Un ou plusieurs arguments sont invalides", u"One or more arguments are invalid"},
    {u"M\u00e9moire insuffisante pour effectuer l'op\u00e9ration",
     u"Insufficient memory to complete operation"},
    {u"Impossible de cr\u00e9er le contr\u00f4le ActiveX '%s' (Est-il correctement install\u00e9 "
     u"?)",
     u"Cannot create ActiveX control '%s' (check if properly installed)"},
    {u"Probl\u00e8me \u00e0 la cr\u00e9ation du contr\u00f4le ActiveX '%s' (%d/%lx)",
     u"Problem while creating ActiveX control '%s' (%d/%lx)"},
};
} // namespace

const char16_t* pszTexteOLE(eTexteOLE nTexte)
{
    // nTexte is used as a row index without a check, so it must lie below NB_TEXTES_OLE.
    return gtabTextes[nTexte][gnLangueTexteOLE == 0 ? 0 : 1];
}
