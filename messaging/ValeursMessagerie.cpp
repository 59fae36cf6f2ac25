/*
 * Gathers property values to write, resolves named tags, and converts dates, categories and
 * identifiers between stored values and record fields. CValeursEcrites copies each value's data
 * into blocks it owns and frees at destruction. Its list of tags to delete is laid out as an
 * SPropTagArray with the count in slot 0. Any failed allocation clears m_bMemoire, after which
 * every further value is skipped. bEcritValeurs checks that flag before anything reaches the
 * store. Named tags that stayed unresolved are skipped by each adder, so a store lacking a name
 * loses only that value.
 */
#include "ValeursMessagerie.h"

#include "EnregistrementsMessagerie.h"
#include "ErreursMessagerie.h"
#include "IdentifiantsMAPI.h"
#include "ProprietesNommees.h"

#include <runtime/base/Memoire.h>
#include <runtime/dates/DateHeure.h>
#include <runtime/dates/FuseauHoraire.h>
#include <runtime/errors/CXError.h>
#include <runtime/text/Collation.h>

#include <cstring>

namespace
{
// The store copies at most this many values of a list: more could never be written.
constexpr ULONG VALEURS_MAX = 65536;
} // namespace

// --- Values to write ----------------------------------------------------------------------------

CValeursEcrites::~CValeursEcrites()
{
    // Values in m_tabValeurs point into these blocks, so they are only usable while the object
    // lives.
    for (int32_t i = 0; i < m_tabBlocs.nGetNombre(); ++i)
        LibereMemoire(m_tabBlocs[i]);
}

bool CValeursEcrites::bPrend(ULONG nTag)
{
    // Nothing is taken after a memory failure, or for a tag whose identifier half marks an
    // unresolved name.
    return m_bMemoire && (nTag & 0xFFFF0000u) != PT_ERROR_TAG_NON_RESOLU;
}

void* CValeursEcrites::pBloc(size_t n)
{
    // A size of 0 still allocates one byte, so null only ever means failure. A block that cannot
    // be recorded is freed at once, so none is lost.
    void* p = pAlloue(n > 0 ? n : 1);
    if (p != nullptr && m_tabBlocs.nAjoute(p) != 0)
        return p;
    LibereMemoire(p);
    m_bMemoire = false;
    return nullptr;
}

void CValeursEcrites::Ajoute(const SPropValue& Valeur)
{
    // The append reports 0 on failure, which counts as a memory failure like a failed block.
    if (m_tabValeurs.nAjoute(Valeur) == 0)
        m_bMemoire = false;
}

void CValeursEcrites::Texte(ULONG nTag, const char16_t* psz)
{
    // A null text counts as length 0 and is written as an empty string.
    size_t n = 0;
    while (psz != nullptr && psz[n] != 0)
        ++n;
    TexteN(nTag, psz, n);
}

void CValeursEcrites::TexteN(ULONG nTag, const char16_t* psz, size_t n)
{
    if (!bPrend(nTag))
        return;
    // One more character for the terminator the store expects.
    auto* pCopie = static_cast<char16_t*>(pBloc((n + 1) * sizeof(char16_t)));
    if (pCopie == nullptr)
        return;
    if (n > 0)
        std::memcpy(pCopie, psz, n * sizeof(char16_t));
    pCopie[n] = 0;
    SPropValue Valeur{};
    Valeur.ulPropTag = nTag;
    Valeur.Value.lpszW = pCopie;
    Ajoute(Valeur);
}

void CValeursEcrites::Entier(ULONG nTag, int32_t n)
{
    if (!bPrend(nTag))
        return;
    SPropValue Valeur{};
    Valeur.ulPropTag = nTag;
    Valeur.Value.l = n;
    Ajoute(Valeur);
}

void CValeursEcrites::Booleen(ULONG nTag, int32_t b)
{
    if (!bPrend(nTag))
        return;
    SPropValue Valeur{};
    Valeur.ulPropTag = nTag;
    Valeur.Value.b = static_cast<uint16_t>(b);
    Ajoute(Valeur);
}

void CValeursEcrites::Date(ULONG nTag, const FILETIME& Heure)
{
    if (!bPrend(nTag))
        return;
    SPropValue Valeur{};
    Valeur.ulPropTag = nTag;
    Valeur.Value.ft = Heure;
    Ajoute(Valeur);
}

void CValeursEcrites::Binaire(ULONG nTag, const uint8_t* p, size_t n)
{
    if (!bPrend(nTag))
        return;
    // A length of 0 still gets a one-byte block, so lpb is never null and cb is 0.
    auto* pCopie = static_cast<uint8_t*>(pBloc(n));
    if (pCopie == nullptr)
        return;
    if (n > 0)
        std::memcpy(pCopie, p, n);
    SPropValue Valeur{};
    Valeur.ulPropTag = nTag;
    Valeur.Value.bin.cb = static_cast<ULONG>(n);
    Valeur.Value.bin.lpb = pCopie;
    Ajoute(Valeur);
}

void CValeursEcrites::Textes(ULONG nTag, const char16_t* const* tabTextes,
                             const size_t* tabLongueurs, ULONG n)
{
    if (!bPrend(nTag))
        return;
    // The pointer array and each string are separate blocks. A failure midway returns without
    // adding the value, and m_bMemoire is already false.
    auto* tabCopies = static_cast<LPWSTR*>(pBloc(sizeof(LPWSTR) * n));
    if (tabCopies == nullptr)
        return;
    for (ULONG i = 0; i < n; ++i)
    {
        const size_t nLongueur = tabLongueurs[i];
        tabCopies[i] = static_cast<char16_t*>(pBloc((nLongueur + 1) * sizeof(char16_t)));
        if (tabCopies[i] == nullptr)
            return;
        if (nLongueur > 0)
            std::memcpy(tabCopies[i], tabTextes[i], nLongueur * sizeof(char16_t));
        tabCopies[i][nLongueur] = 0;
    }
    SPropValue Valeur{};
    Valeur.ulPropTag = nTag;
    Valeur.Value.MVszW.cValues = n;
    Valeur.Value.MVszW.lppszW = tabCopies;
    Ajoute(Valeur);
}

void CValeursEcrites::Binaires(ULONG nTag, const SBinary* tabValeurs, ULONG n)
{
    if (!bPrend(nTag))
        return;
    auto* tabCopies = static_cast<SBinary*>(pBloc(sizeof(SBinary) * n));
    if (tabCopies == nullptr)
        return;
    for (ULONG i = 0; i < n; ++i)
    {
        tabCopies[i].cb = tabValeurs[i].cb;
        tabCopies[i].lpb = static_cast<uint8_t*>(pBloc(tabValeurs[i].cb));
        if (tabCopies[i].lpb == nullptr)
            return;
        if (tabValeurs[i].cb > 0)
            std::memcpy(tabCopies[i].lpb, tabValeurs[i].lpb, tabValeurs[i].cb);
    }
    SPropValue Valeur{};
    Valeur.ulPropTag = nTag;
    Valeur.Value.MVbin.cValues = n;
    Valeur.Value.MVbin.lpbin = tabCopies;
    Ajoute(Valeur);
}

// Splits the text at each CR LF into a list of texts. For example, "A\r\nB" gives 2 fields
// starting at offsets 0 and 3, each of length 1. A trailing CR LF gives a final empty field, and
// an empty text gives one empty field.
void CValeursEcrites::Categories(ULONG nTag, const char16_t* psz)
{
    if (!bPrend(nTag))
        return;
    if (psz == nullptr)
        psz = u"";
    // Two passes over the text: the fields are counted, then copied.
    ULONG n = 1;
    for (const char16_t* p = psz; *p != 0; ++p)
    {
        // Reading p[1] stays inside the text, because p[0] is not the terminator.
        if (p[0] == u'\r' && p[1] == u'\n')
        {
            ++n;
            // Steps over the LF as well, so CR LF counts once.
            ++p;
        }
    }
    if (n > VALEURS_MAX)
    {
        m_bMemoire = false;
        return;
    }
    auto* tabDebuts = static_cast<const char16_t**>(pBloc(sizeof(char16_t*) * n));
    auto* tabLongueurs = static_cast<size_t*>(pBloc(sizeof(size_t) * n));
    if (tabDebuts == nullptr || tabLongueurs == nullptr)
        return;
    ULONG i = 0;
    tabDebuts[0] = psz;
    const char16_t* p = psz;
    for (; *p != 0; ++p)
    {
        if (p[0] == u'\r' && p[1] == u'\n')
        {
            tabLongueurs[i] = static_cast<size_t>(p - tabDebuts[i]);
            // The next field starts just after the LF. Its slot exists because the first pass
            // counted this same separator.
            tabDebuts[++i] = p + 2;
            ++p;
        }
    }
    // The last field runs to the terminator.
    tabLongueurs[i] = static_cast<size_t>(p - tabDebuts[i]);
    Textes(nTag, tabDebuts, tabLongueurs, n);
}

void CValeursEcrites::Efface(ULONG nTag)
{
    if (!bPrend(nTag))
        return;
    // Slot 0 is reserved for the count on first use. The first Efface(T) gives [0, T], and the
    // next line makes it [1, T].
    if ((m_tabEfface.nGetNombre() == 0 && m_tabEfface.nAjoute(0) == 0) ||
        m_tabEfface.nAjoute(nTag) == 0)
    {
        m_bMemoire = false;
        return;
    }
    m_tabEfface[0] = static_cast<ULONG>(m_tabEfface.nGetNombre() - 1);
}

void CValeursEcrites::DateOuEfface(ULONG nTag, bool bPresente, const FILETIME& Heure)
{
    if (bPresente)
        Date(nTag, Heure);
    else
        Efface(nTag);
}

SPropTagArray* CValeursEcrites::pEfface() const
{
    // Null until at least one tag is listed, so bEcritValeurs skips the delete call.
    return m_tabEfface.nGetNombre() > 1 ? reinterpret_cast<SPropTagArray*>(m_tabEfface.pDebut())
                                        : nullptr;
}

// --- Named properties ----------------------------------------------------------------------------

ULONG nTagNomme(CProprietesMAPI& Objet, int32_t nIndex, ULONG nType)
{
    const ULONG nTag = Objet.nTagNomme(gtabProprietesNommees[nIndex]);
    // The type is added only to a resolved tag. An unresolved one is returned unchanged so that
    // bPrend and bLit still recognise it.
    return nTag == PT_ERROR_TAG_NON_RESOLU ? nTag : (nTag | nType);
}

// --- Dates ---------------------------------------------------------------------------------------

bool bTexteVersHeureFichier(const char16_t* psz, FILETIME& Heure)
{
    DATEHEURE Date{};
    // Null, empty and unparsable texts all fail; a parsed text is taken as local time and
    // converted to UTC.
    if (psz == nullptr || psz[0] == 0 || nDateHeureDepuisTexte(Date, psz) != 0)
        return false;
    SYSTEMTIME Locale{};
    SYSTEMTIME Utc{};
    DateHeureVersSystemTime(Date, Locale);
    return bHeureLocaleVersUTC(nullptr, &Locale, &Utc) != 0 &&
           SystemTimeToFileTime(&Utc, &Heure) != 0;
}

bool bHeureFichierVersTexte(const FILETIME& Heure, bool bAvecHeure, CXChaineVM& sTexte)
{
    SYSTEMTIME Utc{};
    SYSTEMTIME Locale{};
    if (FileTimeToSystemTime(&Heure, &Utc) == 0 ||
        bHeureUTCVersLocale(nullptr, &Utc, &Locale) == 0 || Locale.wYear > 9999)
        return false;
    const uint32_t tabChamps[] = {Locale.wYear, Locale.wMonth,  Locale.wDay,
                                  Locale.wHour, Locale.wMinute, Locale.wSecond};
    const int tabChiffres[] = {4, 2, 2, 2, 2, 2};
    char16_t sz[15];
    uint32_t n = 0;
    // Writes YYYYMMDD, followed by HHMMSS when the time is asked for, with no separators.
    for (int i = 0; i < (bAvecHeure ? 6 : 3); ++i)
    {
        for (int j = tabChiffres[i] - 1; j >= 0; --j)
        {
            // Divides by 10 j times and keeps the last digit. For example, 7 on two digits gives
            // '0' when j is 1, then '7', so "07".
            uint32_t v = tabChamps[i];
            for (int k = 0; k < j; ++k)
                v /= 10;
            sz[n++] = static_cast<char16_t>(u'0' + v % 10);
        }
    }
    return sTexte.nAffecte(sz, n) == STATUT_CHAINE_OK;
}

// --- Categories ----------------------------------------------------------------------------------

bool bJoinsCategories(const SPropValue& Valeur, CXChaineVM& sTexte)
{
    // A value that is not a wide-text list, or has no list, yields an empty text and success.
    sTexte.Libere();
    if (PROP_TYPE(Valeur.ulPropTag) != PT_MV_UNICODE || Valeur.Value.MVszW.lppszW == nullptr)
        return true;
    bool bPremier = true;
    for (ULONG i = 0; i < Valeur.Value.MVszW.cValues; ++i)
    {
        const char16_t* psz = Valeur.Value.MVszW.lppszW[i];
        uint32_t n = 0;
        while (psz != nullptr && psz[n] != 0)
            ++n;
        // Empty and null entries are dropped, so no blank line or doubled separator appears.
        if (n == 0)
            continue;
        if ((!bPremier && sTexte.nAjoute(u"\r\n", 2) != STATUT_CHAINE_OK) ||
            sTexte.nAjoute(psz, n) != STATUT_CHAINE_OK)
            return false;
        bPremier = false;
    }
    return true;
}

bool bAffecteTexte(CXChaineVM& sChamp, const char16_t* psz)
{
    uint32_t n = 0;
    while (psz != nullptr && psz[n] != 0)
        ++n;
    // An empty or null text frees the field rather than storing zero characters.
    if (n == 0)
    {
        sChamp.Libere();
        return true;
    }
    return sChamp.nAffecte(psz, n) == STATUT_CHAINE_OK;
}

bool bClasseElement(const CProprietesMAPI& Element, const char16_t* pszClasse)
{
    // Relies on PR_MESSAGE_CLASS_W having been read already. A missing or non-text class answers
    // false.
    const char16_t* psz = CProprietesMAPI::pszTexte(Element.pValeurTag(PR_MESSAGE_CLASS_W));
    return psz != nullptr && nCompareChaine(psz, pszClasse, 3) == 0;
}

bool bDateEnregistrement(void* pRecord, size_t nChamp, CXError* pErreur, bool& bPresente,
                         FILETIME& Heure)
{
    const CXChaineVM& sTexte = enr::Texte(pRecord, nChamp);
    // An empty field means no date and is a success; only text that will not parse is reported,
    // with the text quoted.
    bPresente = !sTexte.bEstVide();
    if (!bPresente || bTexteVersHeureFichier(sTexte.pszGet(), Heure))
        return true;
    if (pErreur != nullptr)
        pErreur->SetErreur(ERREUR_MESS_FORMAT_DATE, sTexte.pszGet());
    return false;
}

bool bIdentifiantEnregistrement(const SPropValue& Valeur, CXChaineVM& sChamp)
{
    CXChaineVMOctets sIdentifiant;
    CXChaineW sTexte;
    // Each step must succeed: raw bytes, their text form, then the field. An error value or a
    // non-binary value fails at the first step.
    return CProprietesMAPI::bBinaire(&Valeur, sIdentifiant) &&
           bTexteIdentifiant(sIdentifiant, sTexte) && bAffecteTexte(sChamp, sTexte.pszGet());
}

bool bEcritValeurs(CProprietesMAPI& Element, const CValeursEcrites& Valeurs, CXError* pErreur)
{
    // After any allocation failure, nothing is written, so a partial set of values never reaches
    // the store.
    if (!Valeurs.bMemoire())
    {
        if (pErreur != nullptr)
            pErreur->SetErreur(ERREUR_MESS_MEMOIRE);
        return false;
    }
    // A failed lookup of names, already reported by nTagNomme, stops the write, because values
    // would be missing. Deletions run only after the write succeeds and only when there are tags
    // to delete.
    return !Element.bEchecNoms() && Element.bEcrit(Valeurs.nGetNombre(), Valeurs.pGet(), nullptr) &&
           (Valeurs.pEfface() == nullptr || Element.bEfface(Valeurs.pEfface()));
}
