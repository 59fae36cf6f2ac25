// The language function that declares a file link: both files must be known and each item must
// belong to its file.
#include "CComposanteReplication.h"
#include "ContexteTQ.h"
#include "ErreursRPL.h"

#include <initializer_list>

namespace
{
// An item given as "File.Item" is known by what follows the last ".".
const char16_t* pszSansFichier(const char16_t* psz)
{
    // With no dot the whole text is kept; "Client.Nom" gives "Nom", and a trailing dot gives the
    // empty text.
    const char16_t* pszNom = psz;
    for (const char16_t* p = psz; *p != 0; ++p)
        if (*p == u'.')
            pszNom = p + 1;
    return pszNom;
}
} // namespace

bool CComposanteReplication::bDeclareLiaison(const char16_t* pszFichier1,
                                             const char16_t* pszRubrique1,
                                             const char16_t* pszFichier2,
                                             const char16_t* pszRubrique2)
{
    // Any null or empty argument fails at once, with no error set or passed to the context.
    for (const char16_t* psz : {pszFichier1, pszRubrique1, pszFichier2, pszRubrique2})
        if (psz == nullptr || psz[0] == 0)
            return false;
    IXContexteTQ* pContexte = pGetContexteTQ();
    if (pContexte == nullptr)
        return false;
    const char16_t* pszNom1 = pszSansFichier(pszRubrique1);
    const char16_t* pszNom2 = pszSansFichier(pszRubrique2);
    // The files are checked before the items, in argument order, and only the first failure is
    // reported.
    if (pContexte->bFichierInconnu(pszFichier1) != 0)
        Echec(u"CRPL2754", ERREUR_RPL_FICHIER_INCONNU, pszFichier1);
    else if (pContexte->bFichierInconnu(pszFichier2) != 0)
        Echec(u"CRPL2755", ERREUR_RPL_FICHIER_INCONNU, pszFichier2);
    else if (pContexte->bRubriqueDuFichier(pszFichier1, pszNom1) == 0)
        Echec(u"CRPL2756", ERREUR_RPL_RUBRIQUE_HORS_FICHIER, pszRubrique1, pszFichier1);
    else if (pContexte->bRubriqueDuFichier(pszFichier2, pszNom2) == 0)
        Echec(u"CRPL2757", ERREUR_RPL_RUBRIQUE_HORS_FICHIER, pszRubrique2, pszFichier2);
    else if (m_Liaisons.bDeclare(pszFichier1, pszNom1, pszFichier2, pszNom2, pContexte))
        return true;
    // Any failure, including one from m_Liaisons.bDeclare, has the component's error copied to the
    // context's last error.
    VersContexte();
    return false;
}
