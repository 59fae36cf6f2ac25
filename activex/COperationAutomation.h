// One automation call with language values: the operation context the virtual machine lent, a
// scratch area for by-reference cells, and the conversions between values and VARIANTs in both
// directions, arrays and SAFEARRAYs included, with the write-back of by-reference arguments.
#pragma once

#include "InterfacesVM.h"

#include <runtime/values/CXValeur.h>

#include <platform/Automation.h>

class CProxyObjetAutomation;

class COperationAutomation
{
public:
    static constexpr size_t TAILLE_ZONE = 4096;
    // SAFEARRAYs nested in VARIANT elements deeper than this fail the conversion.
    static constexpr int PROFONDEUR_MAX = 8;

    // A null context gives an operation without interfaces: arrays, objects and references
    // then fail.
    explicit COperationAutomation(const stContexteOperation* pContexte);
    COperationAutomation(const COperationAutomation&) = delete;
    COperationAutomation& operator=(const COperationAutomation&) = delete;

    CXError* pGetErreur() const { return m_Contexte.pErreur; }

    // A value (from the stack) into a VARIANT: arrays, references to variables, scalars.
    bool bStackToVariant(CXValeur& Valeur, VARIANT& Variant);
    // A value into a VARIANT that outlives the operation: a reference to a variable gives the
    // variable's value, since cells of the scratch area go with the operation.
    bool bValeurVersVariantDurable(CXValeur& Valeur, VARIANT& Variant);
    // A VARIANT into a value; bFinit: the type word and converter are set for the type found
    // (the value's own converter is always set here, so both forms are one).
    bool bVariantVersValeur(CXValeur& Valeur, const VARIANT& Variant);
    // The value into the target of a by-reference VARIANT; other VARIANTs are left alone.
    bool bConvertitVariant(CXValeur& Valeur, VARIANT& Variant);
    // After a call: the VARIANT back into the referenced variable, when it takes writes.
    bool bEcritReference(IXReferenceVM* pReference, const VARIANT& Variant);
    // Frees what a prepared VARIANT holds: a by-reference BSTR cell, then the VARIANT.
    static void LibereVariant(VARIANT& Variant);

    // Calls of the automation object's slots 15 to 18 with values on the stack.
    bool bAppelleMethode(CProxyObjetAutomation& Objet, const char16_t* pszMembre, CXValeur* pSommet,
                         int32_t nNombre, bool bResultat);
    bool bAffectePropriete(CProxyObjetAutomation& Objet, const char16_t* pszMembre,
                           CXValeur* pSommet, int32_t nNombre);
    bool bAffecteProprieteIndicee(CProxyObjetAutomation& Objet, const char16_t* pszMembre,
                                  CXValeur* pSommet, int32_t nNombre, const int32_t* tabIndices);
    bool bLitProprieteIndicee(CProxyObjetAutomation& Objet, const char16_t* pszMembre,
                              CXValeur& Resultat, int32_t nNombre, const int32_t* tabIndices);

    // The k-th value below the stack top (k from 1); this build's stride is its record size.
    static CXValeur& ValeurPile(CXValeur* pSommet, int32_t k) { return pSommet[-k]; }

private:
    bool bScalaireVersVariant(CXValeur& Valeur, VARIANT& Variant);
    bool bParReference(void* pStockage, CXValeur* pSource, uint16_t nType, VARIANT& Variant,
                       bool bDirect);
    bool bTableauVersSafeArray(void* pTableau, VARIANT& Variant, bool bParReference);
    bool bSafeArrayVersTableau(CXValeur& Valeur, const VARIANT& Variant);
    bool bSafeArrayVersTableauNiveau(CXValeur& Valeur, const VARIANT& Variant);
    // Stops the conversion of an array, nested or not: error 130003 with nMot, the debug text
    // with its arguments.
    template <typename... T>
    bool bInterromps(int32_t nMot, const char16_t* pszDebug, const T&... tabArguments);
    bool bCopieElements(void* pTableau, SAFEARRAY* pSafeArray, int32_t nDimensions,
                        const int32_t* tabTailles, bool bVersSafeArray, uint16_t nTypeElement,
                        VARTYPE vt);
    bool bVariantVersValeurProfondeur(CXValeur& Valeur, const VARIANT& Variant, int nProfondeur);
    bool bElementDepuisSafeArray(VARTYPE vt, const void* pSA, void* pLangue, size_t nTaille);
    bool bPoseElementVariant(CXValeur& Element, const VARIANT& Variant);
    // A cell of the scratch area; null, with error 130002, when the area is spent.
    void* pCellule(size_t nTaille);
    void Erreur(uint32_t nIdErreur, int32_t nMot);
    // A by-reference argument could not be written back after the call: error 130001.
    void ErreurRetour(const char16_t* pszMembre);

    // Prepares VARIANT i from the (i + 1)-th value below the stack top for i in [nDebut, nFin).
    bool __pPrepareParametreAppelAutomation(CXValeur* pSommet, VARIANT* tabVariants,
                                            int32_t nNombre, int32_t nDecalage);
    bool __bLibereParametreAppelAutomation(CXValeur* pSommet, VARIANT* tabVariants, int32_t nNombre,
                                           int32_t nDecalage);

    stContexteOperation m_Contexte;
    alignas(16) uint8_t m_tabZone[TAILLE_ZONE];
    size_t m_nZone = 0;
    // SAFEARRAYs being read, one inside the other, outermost first; the elements of the inner
    // ones read so far; whether a bound stopped the conversion.
    SAFEARRAY* m_tabChemin[PROFONDEUR_MAX] = {};
    int m_nProfondeur = 0;
    uint64_t m_nElementsImbriques = 0;
    bool m_bInterrompu = false;
};

// Element conversions of the two tables, exposed for the tests of the conversions.
VARTYPE vtDeTypeLangage(uint16_t nType);
uint16_t nTypeLangageDeVt(VARTYPE vt);
