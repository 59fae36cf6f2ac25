// Automation calls with language values: the arguments taken from the value stack, the call
// through the automation object, the write-back of by-reference arguments and the result.
#include "COperationAutomation.h"

#include "ProxyOLE.h"

#include <runtime/base/Memoire.h>

#include <cstring>

namespace
{
// Error and message identifiers handed to the error object. The call error serves preparation,
// call and write-back failures; the indices error is used only by the indexed property paths.
constexpr uint32_t ERREUR_APPEL = 130001;
constexpr uint32_t ERREUR_INDICES = 130004;
constexpr uint32_t MESSAGE_PARAMETRE = 1187;

// The VARIANTs of one call, all released when it ends; those of a call with few arguments
// are kept here rather than allocated.
class CVariants
{
public:
    // A count of zero or less gives no array, and bValide stays true. Up to NOMBRE_LOCAUX VARIANTs
    // use the inline array and more come from pAlloue, whose null leaves bValide false: n = 3 uses
    // m_tabLocaux, n = 12 allocates twelve. The initialiser of m_tab reads m_n and m_tabLocaux, so
    // both must stay declared before m_tab.
    explicit CVariants(int32_t n)
        : m_n(n > 0 ? n : 0),
          m_tab(m_n == 0 ? nullptr
                : m_n <= NOMBRE_LOCAUX
                    ? m_tabLocaux
                    : static_cast<VARIANT*>(pAlloue(sizeof(VARIANT) * static_cast<size_t>(m_n))))
    {
        for (int32_t i = 0; i < m_n && m_tab != nullptr; ++i)
            VariantInit(&m_tab[i]);
    }
    // Every slot, filled or not, goes through LibereVariant, which is why the constructor
    // initialises them all. Anything but the inline array is handed to LibereMemoire.
    ~CVariants()
    {
        for (int32_t i = 0; i < m_n && m_tab != nullptr; ++i)
            COperationAutomation::LibereVariant(m_tab[i]);
        if (m_tab != m_tabLocaux)
            LibereMemoire(m_tab);
    }
    // Copying is deleted because m_tab can point into the object's own m_tabLocaux.
    CVariants(const CVariants&) = delete;
    CVariants& operator=(const CVariants&) = delete;

    bool bValide() const { return m_n == 0 || m_tab != nullptr; }
    VARIANT* pGet() { return m_tab; }
    VARIANT& operator[](int32_t i) { return m_tab[i]; }

private:
    static constexpr int32_t NOMBRE_LOCAUX = 8;
    int32_t m_n;
    VARIANT m_tabLocaux[NOMBRE_LOCAUX];
    VARIANT* m_tab;
};

// The null mark is masked out, so a reference that carries it still counts as a reference.
bool bEstReference(const CXValeur& Valeur)
{
    return (Valeur.nGetType() & ~MARQUE_NULL) == TYPE_MOT_REFERENCE;
}
} // namespace

// Slot i takes the (nDecalage + i + 1)-th value below the top, so slot 0 takes the value nearest
// the top. The loop stops at the first failure and leaves the slots already filled for the caller
// to release; the failed slot was initialised first, so it holds nothing to free. The message gets
// nNombre - i: with nNombre = 3 and a failure at i = 0 it gets 3.
bool COperationAutomation::__pPrepareParametreAppelAutomation(CXValeur* pSommet,
                                                              VARIANT* tabVariants, int32_t nNombre,
                                                              int32_t nDecalage)
{
    for (int32_t i = 0; i < nNombre; ++i)
    {
        VariantInit(&tabVariants[i]);
        if (bStackToVariant(ValeurPile(pSommet, nDecalage + i + 1), tabVariants[i]))
            continue;
        if (m_Contexte.pErreur != nullptr)
        {
            m_Contexte.pErreur->AjouteMessage(MESSAGE_PARAMETRE, nNombre - i);
            m_Contexte.pErreur->AjouteInfoDebug(
                u"COperationAutomation::__pPrepareParametreAppelAutomation(%1!d!)", i);
        }
        return false;
    }
    return true;
}

// Walks the same slots as the preparation. Only values whose type is a reference are written back,
// and every slot is released whatever happens. After the first failed write-back the result stays
// false.
bool COperationAutomation::__bLibereParametreAppelAutomation(CXValeur* pSommet,
                                                             VARIANT* tabVariants, int32_t nNombre,
                                                             int32_t nDecalage)
{
    bool bOk = true;
    for (int32_t i = 0; i < nNombre; ++i)
    {
        CXValeur& Valeur = ValeurPile(pSommet, nDecalage + i + 1);
        // After a failed write-back the rest is released without being written back.
        if (bOk && bEstReference(Valeur) &&
            !bEcritReference(static_cast<IXReferenceVM*>(pMotCharge(Valeur)), tabVariants[i]))
        {
            bOk = false;
            if (m_Contexte.pErreur != nullptr)
                m_Contexte.pErreur->AjouteInfoDebug(
                    u"COperationAutomation::__bLibereParametreAppelAutomation(%1!d!)", i);
        }
        LibereVariant(tabVariants[i]);
    }
    return bOk;
}

void COperationAutomation::ErreurRetour(const char16_t* pszMembre)
{
    // The member ran; what it gave back did not reach the variable.
    if (m_Contexte.pErreur != nullptr)
        m_Contexte.pErreur->AjouteErreur(ERREUR_APPEL, pszMembre != nullptr ? pszMembre : u"");
}

// The automation object's error, then the call's own error with the member.
static void CopieErreurObjet(CXError* pErreur, CProxyObjetAutomation& Objet, uint32_t nIdErreur,
                             const char16_t* pszMembre)
{
    // Without an error object nothing is recorded. The object's own error, when it has one, is
    // copied before the call error is added.
    if (pErreur == nullptr)
        return;
    if (Objet.Objet().pGetErreur() != nullptr)
        pErreur->Copie(*Objet.Objet().pGetErreur());
    pErreur->AjouteErreur(nIdErreur, pszMembre != nullptr ? pszMembre : u"");
}

// The arguments are the nNombre values below the stack top, and the result goes to the value just
// under them. With nNombre = 2, the arguments come from pSommet[-1] and pSommet[-2] and the result
// lands in pSommet[-3]. A null stack or a negative count fails without recording any error.
bool COperationAutomation::bAppelleMethode(CProxyObjetAutomation& Objet, const char16_t* pszMembre,
                                           CXValeur* pSommet, int32_t nNombre, bool bResultat)
{
    CVariants tabArguments(nNombre);
    if (pSommet == nullptr || nNombre < 0 || !tabArguments.bValide())
        return false;
    if (!__pPrepareParametreAppelAutomation(pSommet, tabArguments.pGet(), nNombre, 0))
    {
        if (m_Contexte.pErreur != nullptr)
            m_Contexte.pErreur->AjouteErreur(ERREUR_APPEL, pszMembre != nullptr ? pszMembre : u"");
        return false;
    }
    VARIANT Resultat;
    VariantInit(&Resultat);
    // The result VARIANT is offered only when bResultat asks for one. If the call fails,
    // tabArguments' destructor releases the prepared slots without any write-back.
    if (!Objet.Objet().bAppelleMethodeNom(pszMembre, static_cast<UINT>(nNombre),
                                          tabArguments.pGet(), bResultat ? &Resultat : nullptr))
    {
        CopieErreurObjet(m_Contexte.pErreur, Objet, ERREUR_APPEL, pszMembre);
        return false;
    }
    bool bOk = __bLibereParametreAppelAutomation(pSommet, tabArguments.pGet(), nNombre, 0);
    if (!bOk)
        ErreurRetour(pszMembre);
    // A failed write-back leaves the result unconverted, but Resultat is still cleared below.
    if (bOk && bResultat)
        bOk = bVariantVersValeur(ValeurPile(pSommet, nNombre + 1), Resultat);
    VariantClear(&Resultat);
    return bOk;
}

// Slot 0 holds the value to assign and slots 1 to nNombre the arguments, taken as for a method.
// The value is the (nNombre + 2)-th value below the top: with nNombre = 1, the argument is
// pSommet[-1] and the value pSommet[-3].
bool COperationAutomation::bAffectePropriete(CProxyObjetAutomation& Objet,
                                             const char16_t* pszMembre, CXValeur* pSommet,
                                             int32_t nNombre)
{
    const char16_t* pszNom = pszMembre != nullptr ? pszMembre : u"";
    CVariants tabArguments(nNombre + 1);
    if (pSommet == nullptr || nNombre < 0 || !tabArguments.bValide())
        return false;
    if (!__pPrepareParametreAppelAutomation(pSommet, tabArguments.pGet() + 1, nNombre, 0))
    {
        if (m_Contexte.pErreur != nullptr)
            m_Contexte.pErreur->AjouteErreur(ERREUR_APPEL, pszNom);
        return false;
    }
    if (!bStackToVariant(ValeurPile(pSommet, nNombre + 2), tabArguments[0]))
    {
        if (m_Contexte.pErreur != nullptr)
        {
            m_Contexte.pErreur->AjouteInfoDebug(u"Pr\u00e9paration de la valeur \u00e0 affecter");
            m_Contexte.pErreur->AjouteErreur(ERREUR_APPEL, pszNom);
        }
        return false;
    }
    if (!Objet.Objet().bAffecteProprieteNom(pszMembre, tabArguments.pGet(),
                                            static_cast<UINT>(nNombre + 1)))
    {
        CopieErreurObjet(m_Contexte.pErreur, Objet, ERREUR_APPEL, pszMembre);
        return false;
    }
    // Only the argument slots are written back; tabArguments' destructor releases slot 0.
    if (__bLibereParametreAppelAutomation(pSommet, tabArguments.pGet() + 1, nNombre, 0))
        return true;
    ErreurRetour(pszMembre);
    return false;
}

// Records no error on bad input or when the value cannot be prepared. The indices fill the slots
// in reverse after the value in slot 0: with nNombre = 2 and tabIndices = {3, 7}, slot 2 gets 3,
// slot 1 gets 7, and the value comes from pSommet[-5].
bool COperationAutomation::bAffecteProprieteIndicee(CProxyObjetAutomation& Objet,
                                                    const char16_t* pszMembre, CXValeur* pSommet,
                                                    int32_t nNombre, const int32_t* tabIndices)
{
    CVariants tabArguments(nNombre + 1);
    if (pSommet == nullptr || nNombre < 0 || (nNombre > 0 && tabIndices == nullptr) ||
        !tabArguments.bValide())
        return false;
    if (!bStackToVariant(ValeurPile(pSommet, nNombre + 3), tabArguments[0]))
        return false;
    for (int32_t j = 0; j < nNombre; ++j)
    {
        tabArguments[nNombre - j].vt = VT_I4;
        tabArguments[nNombre - j].lVal = tabIndices[j];
    }
    if (!Objet.Objet().bAffecteProprieteNom(pszMembre, tabArguments.pGet(),
                                            static_cast<UINT>(nNombre + 1)))
    {
        CopieErreurObjet(m_Contexte.pErreur, Objet, ERREUR_INDICES, pszMembre);
        return false;
    }
    return true;
}

// The same reversed order without a value slot: with tabIndices = {3, 7}, slot 1 gets 3 and slot 0
// gets 7. The read VARIANT goes straight into Resultat, not onto the stack, and is cleared after
// the conversion.
bool COperationAutomation::bLitProprieteIndicee(CProxyObjetAutomation& Objet,
                                                const char16_t* pszMembre, CXValeur& Resultat,
                                                int32_t nNombre, const int32_t* tabIndices)
{
    CVariants tabArguments(nNombre);
    if (nNombre < 0 || (nNombre > 0 && tabIndices == nullptr) || !tabArguments.bValide())
        return false;
    for (int32_t j = 0; j < nNombre; ++j)
    {
        tabArguments[nNombre - 1 - j].vt = VT_I4;
        tabArguments[nNombre - 1 - j].lVal = tabIndices[j];
    }
    VARIANT Lu;
    VariantInit(&Lu);
    if (!Objet.Objet().bLitProprieteNom(pszMembre, &Lu, static_cast<UINT>(nNombre),
                                        tabArguments.pGet()))
    {
        CopieErreurObjet(m_Contexte.pErreur, Objet, ERREUR_INDICES, pszMembre);
        return false;
    }
    const bool bOk = bVariantVersValeur(Resultat, Lu);
    VariantClear(&Lu);
    return bOk;
}
