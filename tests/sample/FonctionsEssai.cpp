// Entry points of the sample components: each reads its converted arguments, hands its result
// to the host through IXVM slot 149 and leaves failures in the component's error object.
#include "FonctionsEssai.h"

#include "ErreursEssai.h"

#include <runtime/frame/CXComposante.h>
#include <runtime/frame/IXVM.h>
#include <runtime/frame/TablesComposante.h>
#include <runtime/strings/CXChaineW.h>
#include <runtime/text/Collation.h>
#include <runtime/text/TransformeTable.h>
#include <runtime/values/CXValeur.h>

#include "CComposanteEssai.h"

namespace
{
// Each ppParams slot points at the storage of one converted argument; an integer argument is read
// as the 32-bit value behind that pointer.
int32_t nEntier(void** ppParams, int n)
{
    return *static_cast<const int32_t*>(ppParams[n]);
}

// A text argument's slot points at a pointer to its UTF-16 characters, hence the double
// indirection.
const char16_t* pszTexte(void** ppParams, int n)
{
    return *static_cast<const char16_t* const*>(ppParams[n]);
}

// Hands the host the result's address with its type code and the call's argument count; the calls
// below pair int32_t with TYPE_ENTIER4 and TYPE_BOOLEEN and int64_t with TYPE_ENTIER8, so T must
// have the size its type code names.
template <typename T> void Retourne(stContexteAppel* pContexte, const T& Resultat, int32_t nType)
{
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &Resultat, nType);
}

void RetourneBooleen(stContexteAppel* pContexte, bool b)
{
    // A boolean goes back as a 32-bit 1 or 0 rather than as a C++ bool.
    const int32_t nMot = b ? 1 : 0;
    Retourne(pContexte, nMot, TYPE_BOOLEEN);
}

// Decimal text with an optional sign; false on anything else or on overflow.
bool bLitEntier64(const char16_t* psz, int64_t& nResultat)
{
    // Null text, empty text and a lone sign are all rejected.
    if (psz == nullptr)
        return false;
    const bool bNegatif = *psz == u'-';
    if (*psz == u'-' || *psz == u'+')
        ++psz;
    if (*psz == 0)
        return false;
    uint64_t n = 0;
    // A negative number may reach 2^63 in magnitude so that INT64_MIN parses; a positive one stops
    // at 2^63 - 1.
    const uint64_t nMax = bNegatif ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (; *psz != 0; ++psz)
    {
        if (*psz < u'0' || *psz > u'9')
            return false;
        const uint64_t nChiffre = static_cast<uint64_t>(*psz - u'0');
        // Checks n * 10 + digit <= nMax without overflowing: for "9223372036854775807" the last
        // step has n = 922337203685477580 and (nMax - 7) / 10 equals it, so it passes, while a
        // final 8 gives 922337203685477579 and fails unless the text is negative.
        if (n > (nMax - nChiffre) / 10)
            return false;
        n = n * 10 + nChiffre;
    }
    // Negation is done in unsigned arithmetic, so 2^63 becomes INT64_MIN without signed overflow.
    nResultat = bNegatif ? static_cast<int64_t>(0 - n) : static_cast<int64_t>(n);
    return true;
}
} // namespace

int32_t EssaiAddition2(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    // Clearing first leaves no earlier error behind when this call succeeds.
    pComposante->EffaceErreur();
    // Added as unsigned so overflow wraps instead of being undefined: 2147483647 + 1 gives
    // -2147483648.
    const int32_t nSomme = static_cast<int32_t>(static_cast<uint32_t>(nEntier(ppParams, 0)) +
                                                static_cast<uint32_t>(nEntier(ppParams, 1)));
    Retourne(pContexte, nSomme, TYPE_ENTIER4);
    return 0;
}

int32_t EssaiAddition3(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    uint32_t nSomme = 0;
    for (int n = 0; n < 3; ++n)
        nSomme += static_cast<uint32_t>(nEntier(ppParams, n));
    Retourne(pContexte, static_cast<int32_t>(nSomme), TYPE_ENTIER4);
    return 0;
}

int32_t EssaiAdditionTextes(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    int64_t tab[2] = {0, 0};
    for (int n = 0; n < 2; ++n)
    {
        // Stops at the first text that is not a number; the error carries that text and the result
        // is 0.
        if (!bLitEntier64(pszTexte(ppParams, n), tab[n]))
        {
            pComposante->SetErreur(ERREUR_ESSAI_PAS_NOMBRE, pszTexte(ppParams, n));
            Retourne(pContexte, int64_t{0}, TYPE_ENTIER8);
            return 0;
        }
    }
    // Wraps modulo 2^64, as the 32-bit sums wrap modulo 2^32.
    const int64_t nSomme =
        static_cast<int64_t>(static_cast<uint64_t>(tab[0]) + static_cast<uint64_t>(tab[1]));
    Retourne(pContexte, nSomme, TYPE_ENTIER8);
    return 0;
}

int32_t EssaiSomme(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    // Only the first argument arrives in ppParams; the next one is host index 2, so with three
    // arguments the loop asks for 2 and 3, and with one it does not run.
    uint32_t nSomme = static_cast<uint32_t>(nEntier(ppParams, 0));
    // Arguments past the listed one come from the host, one by one.
    for (int32_t n = 2; n <= pContexte->nNbParametres; ++n)
    {
        const auto* pn = static_cast<const int32_t*>(pContexte->pVM->pGetParametreType(
            n, pContexte->nNbParametres, TYPE_ENTIER4, pComposante->pGetErreur()));
        // The host could not give that argument as TYPE_ENTIER4; the component's error object went
        // with the request, and the partial sum is dropped for 0.
        if (pn == nullptr)
        {
            Retourne(pContexte, int32_t{0}, TYPE_ENTIER4);
            return 0;
        }
        nSomme += static_cast<uint32_t>(*pn);
    }
    Retourne(pContexte, static_cast<int32_t>(nSomme), TYPE_ENTIER4);
    return 0;
}

template <uint32_t nIdErreur>
int32_t EssaiVerifie(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    const int32_t n = nEntier(ppParams, 0);
    // Tested before the general negative case, which -99 would otherwise fall into.
    if (n == -99)
        pComposante->SetErreur(ERREUR_ESSAI_SANS_DEFINITION, n);
    else if (n < 0)
        pComposante->SetErreur(nIdErreur, n);
    // True for zero and positive values; an error is set only for negatives.
    RetourneBooleen(pContexte, n >= 0);
    return 0;
}
// Explicit instantiations, since the template's body is only in this file while each profile names
// its own error id: NEGATIF for QZEssai, ESSAI13 for QZEssai13, ANSI for QZEssaiAnsi.
template int32_t EssaiVerifie<ERREUR_ESSAI_NEGATIF>(stContexteAppel*, CXComposante*, void**);
template int32_t EssaiVerifie<ERREUR_ESSAI13_NEGATIF>(stContexteAppel*, CXComposante*, void**);
template int32_t EssaiVerifie<ERREUR_ESSAI_ANSI_NEGATIF>(stContexteAppel*, CXComposante*, void**);

int32_t EssaiErreur(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    // Constructed before the current-function name is read below and kept until the call returns.
    CXContexteCourant Courant(pComposante, pContexte);
    pComposante->SetErreur(ERREUR_ESSAI_DEMANDEE, pszTexte(ppParams, 0),
                           pComposante->pszNomFonctionCourante());
    // Always false; this function exists to leave the error.
    RetourneBooleen(pContexte, false);
    return 0;
}

int32_t EssaiTypeValeur(stContexteAppel* pContexte, CXComposante*, void** ppParams)
{
    // A TYPE_VALEUR argument's slot points at the CXValeur itself.
    const auto* pValeur = static_cast<const CXValeur*>(ppParams[0]);
    Retourne(pContexte, static_cast<int32_t>(pValeur->nGetCode()), TYPE_ENTIER4);
    return 0;
}

int32_t EssaiConvertit(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    CXValeur Valeur;
    // ppParams is zero-based while the host's parameter indices start at 1, so index 1 below is
    // the first argument, the value to convert.
    const int32_t nCible = nEntier(ppParams, 1);
    if (pContexte->pVM->bLitParametre(1, pContexte->nNbParametres, &Valeur,
                                      pComposante->pGetErreur()) == 0)
    {
        RetourneBooleen(pContexte, false);
        return 0;
    }
    // Taken before nConvertit, which replaces the type that the error must report as the source.
    const uint8_t nSource = Valeur.nGetCode();
    // Targets outside 0..0xFFFF cannot fit the uint16_t type word and fail with
    // STATUT_INDISPONIBLE without trying, e.g. -1 or 70000.
    const int32_t nStatut = nCible < 0 || nCible > 0xffff
                                ? STATUT_INDISPONIBLE
                                : Valeur.nConvertit(static_cast<uint16_t>(nCible));
    // Statuses of 100 and above are failures; below 100 the converted value is copied into
    // m_Valeur, which needs the component to be a CComposanteEssai, as the QZEssai profile creates
    // it.
    if (nStatut >= 100)
        pComposante->SetErreur(ERREUR_ESSAI_CONVERSION, static_cast<int32_t>(nSource), nCible,
                               nStatut);
    else
        Valeur.CopieVers(static_cast<CComposanteEssai*>(pComposante)->m_Valeur);
    RetourneBooleen(pContexte, nStatut < 100);
    return 0;
}

int32_t EssaiCopie(stContexteAppel* pContexte, CXComposante*, void** ppParams)
{
    // Only the low 16 bits of the argument form the type word.
    const auto nMot = static_cast<uint16_t>(nEntier(ppParams, 0));
    CXValeur Source;
    // The marker bits are cleared for SetType and passed back separately through SetNull and
    // SetMarque below.
    Source.SetType(static_cast<uint16_t>(nMot & ~MASQUE_MARQUES), false);
    // Only the two string types get text, so their copies have "abc" to carry.
    if (Source.nGetCode() == TYPE_CHAINEVM_ANSI || Source.nGetCode() == TYPE_CHAINEVM)
        Source.Slots().pfnSetTexteUnicode(&Source.Conv(), u"abc");
    Source.SetNull((nMot & MARQUE_NULL) != 0);
    Source.SetMarque((nMot & MARQUE_SECONDE) != 0);
    CXValeur Copie;
    // Two copy routes are compared: nCopie into an existing value, and the copy constructor on the
    // next line.
    Copie.nCopie(Source);
    const CXValeur CopieVers(Source);
    // Source word in bits 0-15, the nCopie copy's in 16-31, the constructed copy's in 32-47: three
    // words of 0x0102 give 0x0000010201020102.
    const uint64_t n = uint64_t{Source.nGetType()} | uint64_t{Copie.nGetType()} << 16 |
                       uint64_t{CopieVers.nGetType()} << 32;
    Retourne(pContexte, static_cast<int64_t>(n), TYPE_ENTIER8);
    return 0;
}

int32_t EssaiConvertitTexte(stContexteAppel* pContexte, CXComposante*, void** ppParams)
{
    CXValeur Valeur(pszTexte(ppParams, 0));
    const int32_t nCible = nEntier(ppParams, 1);
    // Same range check as EssaiConvertit, applied to a value built from the text.
    const int32_t nStatut = nCible < 0 || nCible > 0xffff
                                ? STATUT_INDISPONIBLE
                                : Valeur.nConvertit(static_cast<uint16_t>(nCible));
    // A failing status of 100 comes back as -100; success returns the new type word, never
    // negative once a uint16_t is widened.
    Retourne(pContexte, nStatut >= 100 ? -nStatut : int32_t{Valeur.nGetType()}, TYPE_ENTIER4);
    return 0;
}

int32_t EssaiLibShop(stContexteAppel* pContexte, CXComposante* pComposante, void**)
{
    // Any nonzero answer counts as true.
    RetourneBooleen(pContexte, pComposante->bDemandeLibShop() != 0);
    return 0;
}

int32_t EssaiJoint(stContexteAppel* pContexte, CXComposante* pComposante, void**)
{
    // Every argument through the host, as a component reads a repeating text list.
    CXContexteCourant Courant(pComposante, pContexte);
    pComposante->EffaceErreur();
    CXChaineW sJoint;
    // Host index 1 is the separator; a null pointer or a failed join returns 0, the same as an
    // empty join.
    const char16_t** ppszSeparateur = pComposante->ppGetParametreTexte(1);
    const bool bJoint =
        ppszSeparateur != nullptr && pComposante->bJoinParametres(2, *ppszSeparateur, sJoint);
    Retourne(pContexte, bJoint ? static_cast<int32_t>(sJoint.nLongueur()) : 0, TYPE_ENTIER4);
    return 0;
}

int32_t EssaiInfoVM(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    CXContexteCourant Courant(pComposante, pContexte);
    // The host's answer is widened to 64 bits for TYPE_ENTIER8.
    const int64_t nInfo = static_cast<int64_t>(pComposante->nInfoVM(nEntier(ppParams, 0)));
    Retourne(pContexte, nInfo, TYPE_ENTIER8);
    return 0;
}

int32_t EssaiCompareTables(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    CXContexteCourant Courant(pComposante, pContexte);
    // Case and ignorable-character modes combined with the host's character set; both lengths are
    // passed as -1.
    const int32_t n = nCompareTable(MODE_CASSE | MODE_SANS_IGNORABLES | OPTION_JEU_HOTE,
                                    pszTexte(ppParams, 0), -1, pszTexte(ppParams, 1), -1);
    Retourne(pContexte, n, TYPE_ENTIER4);
    return 0;
}
