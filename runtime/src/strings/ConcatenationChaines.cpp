// Operands already of the unified kind are lent to the host as they are; the others are
// converted with the host character set's code page into the record's copies, and array elements
// in place.
#include "runtime/strings/ConcatenationChaines.h"

#include "runtime/text/JeuCaracteres.h"

#include <cstring>

namespace
{
// A holder of its own reference to the block at that text address.
template <typename D> D Partage(void* pTexte)
{
    // An empty holder comes back when pTexte is null; otherwise the block's count is raised before
    // the holder is pointed at it, so the holder owns a reference of its own and releasing it
    // later leaves the caller's reference in place.
    D Detenteur;
    if (pTexte != nullptr)
    {
        ++pEnteteChaine(pTexte)->nCompteur;
        EcritDetenteur(&Detenteur, pTexte);
    }
    return Detenteur;
}

// The string at pTexte, of type nSource, brought to kind nCible; the new block is handed back
// with its reference through ppResultat. Answers 100 when the allocator refused.
int32_t nConvertit(void* pTexte, int32_t nSource, int32_t nCible, void** ppResultat,
                   uint32_t nCodePage)
{
    *ppResultat = nullptr;
    // Only STATUT_CHAINE_MEMOIRE and STATUT_CHAINE_TROP_LONGUE count as failures below; any other
    // status from the conversion calls still hands back the block built.
    int32_t nStatut = STATUT_CHAINE_OK;
    // To bytes: a text source is encoded with the code page, while a byte source is not copied;
    // the shared reference taken from Partage is what ends up in *ppResultat.
    if (nCible == TYPE_CHAINE_OCTETS)
    {
        CXChaineVMOctets Octets;
        if (nSource != TYPE_CHAINE_OCTETS)
            nStatut =
                Octets.nDepuisChaineCP(Partage<CXChaineVM>(pTexte), nCodePage, 0, nullptr, nullptr);
        else
            Octets = Partage<CXChaineVMOctets>(pTexte);
        *ppResultat = Octets.pAbandonne();
    }
    else
    {
        // To a text kind: a byte source is decoded with the code page. A null text source of the
        // other text kind leaves Texte empty.
        CXChaineVM Texte;
        if (nSource == TYPE_CHAINE_OCTETS)
            nStatut = Texte.nDepuisOctetsCP(Partage<CXChaineVMOctets>(pTexte), nCodePage, 0);
        else if (pTexte != nullptr)
        {
            // One text kind to the other: the same units, marker flag kept.
            const CXChaineVM Source = Partage<CXChaineVM>(pTexte);
            // The capacity asked is never 0: an empty source still requests 1 unit, while the
            // length copied stays 0.
            nStatut = Texte.nAlloue(Source.nLongueur() > 0 ? Source.nLongueur() : 1, Source.pGet(),
                                    Source.nLongueur());
            if (nStatut == STATUT_CHAINE_OK && Source.bMarque())
                pEnteteChaine(Texte.pGetBloc())->nDrapeaux |= DRAPEAU_CHAINE_MARQUE;
        }
        // The result is stamped with nCible whichever branch built it, so a block copied from one
        // text kind leaves as the other.
        FixeTypeChaineVM(Texte.pGetBloc(), nCible);
        *ppResultat = Texte.pAbandonne();
    }
    // Both refusal statuses are folded into STATUT_CHAINE_MEMOIRE, and the partly built block is
    // released so the caller gets nullptr.
    if (nStatut == STATUT_CHAINE_MEMOIRE || nStatut == STATUT_CHAINE_TROP_LONGUE)
    {
        LibereChaineVM(*ppResultat);
        *ppResultat = nullptr;
        return STATUT_CHAINE_MEMOIRE;
    }
    return STATUT_CHAINE_OK;
}

// A null operand gives a null text, which is lent as is.
void* pTexteDe(const stChaineTypee* pOperande)
{
    return pOperande != nullptr ? pLitDetenteur(pOperande->tabDetenteur) : nullptr;
}
} // namespace

// Folds one more string type into the running type and answers true only when an earlier,
// different type was already there. Traced: 0 then TEXTE gives TEXTE and false; then CONVERTIE
// gives CONVERTIE and true; any mix with OCTETS gives OCTETS. An unknown nNouveau is ignored with
// false.
bool bUnifieTypeChaine(int32_t& nType, int32_t nNouveau)
{
    if (nNouveau != TYPE_CHAINE_CONVERTIE && nNouveau != TYPE_CHAINE_TEXTE &&
        nNouveau != TYPE_CHAINE_OCTETS)
        return false;
    if (nType == 0 || nType == nNouveau)
    {
        nType = nNouveau;
        return false;
    }
    if (nType == TYPE_CHAINE_OCTETS || nNouveau == TYPE_CHAINE_OCTETS)
        nType = TYPE_CHAINE_OCTETS;
    else
        nType = TYPE_CHAINE_CONVERTIE;
    return true;
}

// nCopies is clamped to the table size before the loop. Every copy is released and its slot
// cleared, so a second call frees nothing twice.
void LibereConcatenation(stConcatenationChaines& Record)
{
    const int32_t n =
        Record.nCopies < MAX_OPERANDES_CONCATENATION ? Record.nCopies : MAX_OPERANDES_CONCATENATION;
    for (int32_t i = 0; i < n; ++i)
    {
        LibereChaineVM(Record.tabCopies[i]);
        Record.tabCopies[i] = nullptr;
    }
    Record.nCopies = 0;
}

// Answers the unified type, or 0 when no operand or element had a known type, or a CONCATENATION_
// error. On success every tabTextes[i] for i < nNombre is filled.
int32_t nPrepareConcatenation(stConcatenationChaines& Record,
                              const stChaineTypee* const* ppOperandes, int32_t nNombre,
                              CXTableauChaineVM* const* ppTableaux, int32_t nNombreTableaux)
{
    // The operand count and the copies already held must both lie within the fixed tables.
    if (nNombre < 0 || nNombre > MAX_OPERANDES_CONCATENATION || Record.nCopies < 0 ||
        Record.nCopies > MAX_OPERANDES_CONCATENATION)
        return CONCATENATION_TROP_D_OPERANDES;
    // This first pass only works out the type. Null operands and null arrays are skipped, and a
    // single mismatch anywhere sets bConversion.
    int32_t nType = 0;
    bool bConversion = false;
    for (int32_t i = 0; i < nNombre; ++i)
        if (ppOperandes[i] != nullptr)
            bConversion |= bUnifieTypeChaine(nType, ppOperandes[i]->nType);
    for (int32_t t = 0; t < nNombreTableaux; ++t)
        for (int32_t i = 0; ppTableaux[t] != nullptr && i < ppTableaux[t]->nGetNombre(); ++i)
            bConversion |= bUnifieTypeChaine(nType, nTypeChaineVM((*ppTableaux[t])[i].pGetBloc()));
    // When every typed string already agrees, nothing is converted and the operands are lent
    // without copies.
    if (!bConversion)
    {
        for (int32_t i = 0; i < nNombre; ++i)
            Record.tabTextes[i] = pTexteDe(ppOperandes[i]);
        return nType;
    }
    // The host code page is read once and used for every conversion below.
    const uint32_t nCodePage = nCodePageHote();
    for (int32_t i = 0; i < nNombre; ++i)
    {
        const stChaineTypee* pOperande = ppOperandes[i];
        // Null operands and operands already of the unified type are lent unchanged.
        if (pOperande == nullptr || pOperande->nType == nType)
        {
            Record.tabTextes[i] = pTexteDe(pOperande);
            continue;
        }
        // Each converted operand uses one slot of tabCopies. A full table releases the copies made
        // so far and fails.
        if (Record.nCopies >= MAX_OPERANDES_CONCATENATION)
        {
            LibereConcatenation(Record);
            return CONCATENATION_TROP_D_OPERANDES;
        }
        void* pCopie = nullptr;
        // When a conversion fails, the copies made for earlier operands are released. Array
        // elements are only visited after all operands have succeeded.
        if (nConvertit(pTexteDe(pOperande), pOperande->nType, nType, &pCopie, nCodePage) !=
            STATUT_CHAINE_OK)
        {
            LibereConcatenation(Record);
            return CONCATENATION_MEMOIRE;
        }
        // The record owns the copy, which LibereConcatenation frees later, and the operand's slot
        // points at that same block.
        Record.tabCopies[Record.nCopies++] = pCopie;
        Record.tabTextes[i] = pCopie;
    }
    for (int32_t t = 0; t < nNombreTableaux; ++t)
        for (int32_t i = 0; ppTableaux[t] != nullptr && i < ppTableaux[t]->nGetNombre(); ++i)
        {
            CXChaineVM& Element = (*ppTableaux[t])[i];
            const int32_t nSource = nTypeChaineVM(Element.pGetBloc());
            if (nSource == nType)
                continue;
            // If this fails, the record's operand copies are freed, but elements converted earlier
            // in this loop keep their new blocks.
            void* pCopie = nullptr;
            if (nConvertit(Element.pGetBloc(), nSource, nType, &pCopie, nCodePage) !=
                STATUT_CHAINE_OK)
            {
                LibereConcatenation(Record);
                return CONCATENATION_MEMOIRE;
            }
            // The element drops its old block and takes over the reference returned by nConvertit.
            // Array copies are therefore owned by the array, not listed in tabCopies.
            Element.Libere();
            EcritDetenteur(&Element, pCopie);
        }
    return nType;
}

// pA is always dereferenced, so it must be non-null. A null pB, or two equal types, takes the fast
// path and returns pA's type with no conversion.
int32_t nPrepareConcatenation2(stConcatenationChaines& Record, const stChaineTypee* pA,
                               const stChaineTypee* pB)
{
    if (pB == nullptr || pA->nType == pB->nType)
    {
        Record.tabTextes[0] = pTexteDe(pA);
        Record.tabTextes[1] = pTexteDe(pB);
        return pA->nType;
    }
    const stChaineTypee* tabOperandes[] = {pA, pB};
    return nPrepareConcatenation(Record, tabOperandes, 2, nullptr, 0);
}

int32_t nPrepareConcatenation3(stConcatenationChaines& Record, const stChaineTypee* pA,
                               const stChaineTypee* pB, const stChaineTypee* pC)
{
    // All three operands are dereferenced here. Only when all types match is the general path
    // skipped.
    if (pA->nType == pB->nType && pB->nType == pC->nType)
    {
        Record.tabTextes[0] = pTexteDe(pA);
        Record.tabTextes[1] = pTexteDe(pB);
        Record.tabTextes[2] = pTexteDe(pC);
        return pA->nType;
    }
    const stChaineTypee* tabOperandes[] = {pA, pB, pC};
    return nPrepareConcatenation(Record, tabOperandes, 3, nullptr, 0);
}

// The array is recorded in the record before it is prepared. Its elements are converted in place
// to the unified type.
int32_t nPrepareConcatenationTableau(stConcatenationChaines& Record, const stChaineTypee* pA,
                                     CXTableauChaineVM* pTableau)
{
    Record.pTableau = pTableau;
    const stChaineTypee* tabOperandes[] = {pA};
    CXTableauChaineVM* tabTableaux[] = {pTableau};
    return nPrepareConcatenation(Record, tabOperandes, 1, tabTableaux, 1);
}
