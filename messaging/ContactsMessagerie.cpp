// Contacts: the contact record read from an item of class "IPM.Contact" and written into one.
#include "CSessionMessagerie.h"
#include "ElementsMessagerie.h"
#include "EnregistrementsMessagerie.h"
#include "ErreursMessagerie.h"
#include "IdentifiantsMAPI.h"
#include "ValeursMessagerie.h"

#include <runtime/errors/CXError.h>

#include <initializer_list>

namespace
{
namespace c = enr::contact;

constexpr ULONG PR_SURNAME_W = PROP_TAG(PT_UNICODE, 0x3A11);
constexpr ULONG PR_GIVEN_NAME_W = PROP_TAG(PT_UNICODE, 0x3A06);
constexpr ULONG PR_MIDDLE_NAME_W = PROP_TAG(PT_UNICODE, 0x3A44);
constexpr ULONG PR_DISPLAY_NAME_PREFIX_W = PROP_TAG(PT_UNICODE, 0x3A45);
constexpr ULONG PR_BIRTHDAY = PROP_TAG(PT_SYSTIME, 0x3A42);
constexpr ULONG PR_WEDDING_ANNIVERSARY = PROP_TAG(PT_SYSTIME, 0x3A41);

// Text fields stored and written under a tag of their own, in the order they are written after
// the names and dates.
struct stChampTexte
{
    size_t nChamp;
    ULONG nTag;
};
constexpr stChampTexte gtabTextes[] = {
    {c::NOTES, PR_BODY_W},
    {c::DOMICILE_RUE, PROP_TAG(PT_UNICODE, 0x3A5D)},
    {c::DOMICILE_VILLE, PROP_TAG(PT_UNICODE, 0x3A59)},
    {c::DOMICILE_CODE, PROP_TAG(PT_UNICODE, 0x3A5B)},
    {c::DOMICILE_REGION, PROP_TAG(PT_UNICODE, 0x3A5C)},
    {c::DOMICILE_PAYS, PROP_TAG(PT_UNICODE, 0x3A5A)},
    {c::DOMICILE_TEL, PROP_TAG(PT_UNICODE, 0x3A09)},
    {c::DOMICILE_FAX, PROP_TAG(PT_UNICODE, 0x3A25)},
    {c::MOBILE, PROP_TAG(PT_UNICODE, 0x3A1C)},
    {c::SOCIETE, PROP_TAG(PT_UNICODE, 0x3A16)},
    {c::PROFESSION, PROP_TAG(PT_UNICODE, 0x3A46)},
    {c::SERVICE, PROP_TAG(PT_UNICODE, 0x3A18)},
};
// Written after the business address.
constexpr stChampTexte gtabTextesBureau[] = {
    {c::BUREAU_TEL, PROP_TAG(PT_UNICODE, 0x3A08)},  {c::BUREAU_FAX, PROP_TAG(PT_UNICODE, 0x3A24)},
    {c::BUREAU_TEL2, PROP_TAG(PT_UNICODE, 0x3A1B)}, {c::PAGER, PROP_TAG(PT_UNICODE, 0x3A21)},
    {c::PAGE_WEB, PROP_TAG(PT_UNICODE, 0x3A51)},
};
// Used only to request and match names on read; the writer sets these tags one by one so that it
// can place the subject, display name and filing text it derives from them.
constexpr stChampTexte gtabNoms[] = {
    {c::NOM, PR_SURNAME_W},
    {c::PRENOM, PR_GIVEN_NAME_W},
    {c::SECOND_PRENOM, PR_MIDDLE_NAME_W},
    {c::TITRE, PR_DISPLAY_NAME_PREFIX_W},
};
// Business street, city, state, postal code, country: their named properties in that order.
constexpr size_t gtabBureau[] = {c::BUREAU_RUE, c::BUREAU_VILLE, c::BUREAU_REGION, c::BUREAU_CODE,
                                 c::BUREAU_PAYS};
// Fetched with the others and not stored.
constexpr ULONG gtabIgnores[] = {PROP_TAG(PT_UNICODE, 0x3A1A), PROP_TAG(PT_UNICODE, 0x3A23),
                                 PROP_TAG(PT_MV_UNICODE, 0x3A56), PROP_TAG(PT_UNICODE, 0x3A57),
                                 PROP_TAG(PT_UNICODE, 0x3A63)};

// The non-empty texts joined by single spaces.
CXChaineW sJoins(std::initializer_list<const char16_t*> tabParties)
{
    CXChaineW s;
    for (const char16_t* psz : tabParties)
    {
        // Null and empty parts add neither text nor a space: {u"Ann", u"", nullptr, u"Lee"} gives
        // u"Ann Lee".
        if (psz == nullptr || psz[0] == 0)
            continue;
        if (!s.bEstVide())
            s.AjouteCaractere(u' ');
        s.Ajoute(psz);
    }
    return s;
}

// Puts a contact record back to its unread state: state 1, every text and the identifier freed,
// the address array emptied, and its count and the private flag set to 0.
void VideContact(void* pRecord)
{
    enr::SetEntier(pRecord, enr::ETAT, 1);
    // Texts lie one pointer apart, so with this build's 8-byte step the loop frees the 28 texts at
    // offsets 8 to 224, the two date texts included.
    for (size_t n = c::NOM; n <= c::PAGE_WEB; n += sizeof(void*))
        enr::Texte(pRecord, n).Libere();
    enr::Texte(pRecord, c::IDENTIFIANT).Libere();
    enr::Tableau(pRecord, c::ADRESSES).VideTout();
    enr::SetEntier(pRecord, c::NB_ADRESSES, 0);
    enr::SetEntier(pRecord, c::PRIVE, 0);
}

// Fetches every property the contact needs in one read, checks the class, then resets and fills
// the record; values are matched by id, so one returned value can feed several branches below.
eLectureElement nLitContact(CSessionMessagerie& Session, CProprietesMAPI& Element, void* pRecord)
{
    CXError* pErreur = Session.pGetErreur();
    // Slots 0 to 2 take the three e-mail named tags, and slot 3 takes the private flag's.
    ULONG tabNommes[8];
    tabNommes[0] = nTagNomme(Element, NOMME_EMAIL1, PT_UNSPECIFIED);
    tabNommes[1] = nTagNomme(Element, NOMME_EMAIL1 + 1, PT_UNSPECIFIED);
    tabNommes[2] = nTagNomme(Element, NOMME_EMAIL1 + 2, PT_UNSPECIFIED);
    tabNommes[3] = nTagNomme(Element, NOMME_PRIVE_CONTACT, PT_UNSPECIFIED);
    ULONG tabBureau[5];
    for (int32_t i = 0; i < 5; ++i)
        tabBureau[i] = nTagNomme(Element, NOMME_BUREAU_RUE + i, PT_UNSPECIFIED);
    // The requests below fill 39 of the 48 slots, and Demande appends without a bound, so any
    // added request must keep the total at 48 or under.
    SizedSPropTagArray(48, Tags) = {0, {}};
    auto Demande = [&Tags](ULONG nTag) { Tags.aulPropTag[Tags.cValues++] = nTag; };
    for (const stChampTexte& Champ : gtabNoms)
        Demande(Champ.nTag);
    for (int i = 0; i < 3; ++i)
        Demande(tabNommes[i]);
    Demande(PR_BIRTHDAY);
    Demande(PR_WEDDING_ANNIVERSARY);
    for (const stChampTexte& Champ : gtabTextes)
        Demande(Champ.nTag);
    for (const stChampTexte& Champ : gtabTextesBureau)
        Demande(Champ.nTag);
    for (ULONG nTag : tabBureau)
        Demande(nTag);
    for (ULONG nTag : gtabIgnores)
        Demande(nTag);
    Demande(tabNommes[3]);
    Demande(PR_ENTRYID);
    Demande(PR_MESSAGE_CLASS_W);
    if (Element.bEchecNoms() || !Element.bLit(reinterpret_cast<SPropTagArray*>(&Tags), false))
        return LECTURE_ECHEC;
    // The class is tested before the reset, so an item of another class leaves the previous record
    // untouched.
    if (!bClasseElement(Element, u"IPM.Contact"))
        return LECTURE_AUTRE;
    // The reset clears the texts of the previously read item and sets state 1; the next line marks
    // the record read before any field is filled.
    VideContact(pRecord);
    enr::SetEntier(pRecord, enr::ETAT, 0);
    // Cleared by any failed copy or append; the loop keeps filling the other fields, and the
    // failure is reported once at the end.
    bool bMemoire = true;
    for (ULONG i = 0; i < Element.nGetNbValeurs(); ++i)
    {
        const SPropValue& Valeur = *Element.pValeur(i);
        const ULONG nId = PROP_ID(Valeur.ulPropTag);
        const ULONG nType = PROP_TYPE(Valeur.ulPropTag);
        const char16_t* pszTexte = CProprietesMAPI::pszTexte(&Valeur);
        // The assignment comes before && bMemoire so it still runs after an earlier failure; a
        // value with no text leaves the field as the reset left it.
        auto Texte = [&](size_t nChamp) {
            if (pszTexte != nullptr)
                bMemoire = bAffecteTexte(enr::Texte(pRecord, nChamp), pszTexte) && bMemoire;
        };
        for (const stChampTexte& Champ : gtabNoms)
            if (nId == PROP_ID(Champ.nTag))
                Texte(Champ.nChamp);
        for (const stChampTexte& Champ : gtabTextes)
            if (nId == PROP_ID(Champ.nTag))
                Texte(Champ.nChamp);
        for (const stChampTexte& Champ : gtabTextesBureau)
            if (nId == PROP_ID(Champ.nTag))
                Texte(Champ.nChamp);
        // tabBureau[j] and gtabBureau[j] share the index, which pairs each business named property
        // with its record text.
        for (int32_t j = 0; j < 5; ++j)
            if (nId == PROP_ID(tabBureau[j]))
                Texte(gtabBureau[j]);
        // Each e-mail text is appended in the order the values come back; NB_ADRESSES counts only
        // the appends that succeeded.
        if (pszTexte != nullptr &&
            (nId == PROP_ID(PR_EMAIL_ADDRESS_W) || nId == PROP_ID(tabNommes[0]) ||
             nId == PROP_ID(tabNommes[1]) || nId == PROP_ID(tabNommes[2])))
        {
            if (enr::Tableau(pRecord, c::ADRESSES).bAjouteTexte(pszTexte) != 0)
                enr::SetEntier(pRecord, c::NB_ADRESSES, enr::nEntier(pRecord, c::NB_ADRESSES) + 1);
            else
                bMemoire = false;
        }
        // Only a PT_SYSTIME value is converted, into the birthday or anniversary text chosen by
        // its id.
        if (nType == PT_SYSTIME &&
            (nId == PROP_ID(PR_BIRTHDAY) || nId == PROP_ID(PR_WEDDING_ANNIVERSARY)))
            bHeureFichierVersTexte(
                Valeur.Value.ft, false,
                enr::Texte(pRecord, nId == PROP_ID(PR_BIRTHDAY) ? c::NAISSANCE : c::ANNIVERSAIRE));
        if (nType == PT_BOOLEAN && nId == PROP_ID(tabNommes[3]))
            enr::SetEntier(pRecord, c::PRIVE, Valeur.Value.b);
        if (Valeur.ulPropTag == PR_ENTRYID)
            bMemoire =
                bIdentifiantEnregistrement(Valeur, enr::Texte(pRecord, c::IDENTIFIANT)) && bMemoire;
    }
    // A memory failure returns LECTURE_ECHEC with the record already marked read and partly
    // filled.
    if (!bMemoire)
    {
        if (pErreur != nullptr)
            pErreur->SetErreur(ERREUR_MESS_MEMOIRE);
        return LECTURE_ECHEC;
    }
    return LECTURE_FAITE;
}

// Checks the address count and both dates before building anything, then gathers every value in a
// CValeursEcrites and hands them to bEcritValeurs in one write.
bool bEcritContact(CSessionMessagerie& Session, CProprietesMAPI& Element, void* pRecord)
{
    CXError* pErreur = Session.pGetErreur();
    const int32_t nAdresses = enr::nNombreListe(pRecord, c::ADRESSES, c::NB_ADRESSES);
    // The raw count is tested, not nAdresses: NB_ADRESSES 4 is refused even when the array holds 2
    // strings, while 3 passes.
    if (enr::nEntier(pRecord, c::NB_ADRESSES) > 3)
    {
        if (pErreur != nullptr)
            pErreur->SetErreur(ERREUR_MESS_TROP_ADRESSES);
        return false;
    }
    bool bNaissance = false;
    bool bAnniversaire = false;
    FILETIME Naissance{};
    FILETIME Anniversaire{};
    // Both dates are parsed first, so a bad one stops the write before any value is gathered.
    if (!bDateEnregistrement(pRecord, c::NAISSANCE, pErreur, bNaissance, Naissance) ||
        !bDateEnregistrement(pRecord, c::ANNIVERSAIRE, pErreur, bAnniversaire, Anniversaire))
        return false;
    auto psz = [pRecord](size_t nChamp) { return enr::Texte(pRecord, nChamp).pszGet(); };
    CValeursEcrites Valeurs;
    Valeurs.Texte(PR_MESSAGE_CLASS_W, u"IPM.Contact");
    const CXTableauChaineVM& tabAdresses = enr::Tableau(pRecord, c::ADRESSES);
    // Address i goes to the i-th set of e-mail named properties, with type SMTP and the address
    // itself as display name; the present flag is set once when there is at least one address.
    for (int32_t i = 0; i < nAdresses; ++i)
    {
        const char16_t* pszAdresse = tabAdresses[i].pszGet();
        Valeurs.Texte(nTagNomme(Element, NOMME_EMAIL1 + i, PT_UNICODE), pszAdresse);
        Valeurs.Texte(nTagNomme(Element, NOMME_EMAIL1_TYPE + i, PT_UNICODE), u"SMTP");
        Valeurs.Texte(nTagNomme(Element, NOMME_EMAIL1_NOM + i, PT_UNICODE), pszAdresse);
        if (i == 0)
            Valeurs.Entier(nTagNomme(Element, NOMME_EMAIL_PRESENT, PT_LONG), 1);
    }
    // Addresses past the record's go, so that a modify can remove one.
    for (int32_t i = nAdresses; i < 3; ++i)
    {
        Valeurs.Efface(nTagNomme(Element, NOMME_EMAIL1 + i, PT_UNICODE));
        Valeurs.Efface(nTagNomme(Element, NOMME_EMAIL1_TYPE + i, PT_UNICODE));
        Valeurs.Efface(nTagNomme(Element, NOMME_EMAIL1_NOM + i, PT_UNICODE));
        // Here i is 0 only when the record has no address, so the present flag is erased just
        // then.
        if (i == 0)
            Valeurs.Efface(nTagNomme(Element, NOMME_EMAIL_PRESENT, PT_LONG));
    }
    Valeurs.Texte(PR_ADDRTYPE_W, u"SMTP");
    Valeurs.Texte(PR_SURNAME_W, psz(c::NOM));
    Valeurs.Texte(PR_GIVEN_NAME_W, psz(c::PRENOM));
    Valeurs.Texte(PR_MIDDLE_NAME_W, psz(c::SECOND_PRENOM));
    // With PRENOM "Ann", NOM "Lee", TITRE "Dr" and no middle name, the subject is "Ann Lee", the
    // display name "Dr Ann Lee" and the filing text "Lee Ann".
    const CXChaineW sSujet = sJoins({psz(c::PRENOM), psz(c::SECOND_PRENOM), psz(c::NOM)});
    Valeurs.Texte(PR_SUBJECT_W, sSujet.pszGet());
    Valeurs.Texte(PR_DISPLAY_NAME_W, sJoins({psz(c::TITRE), sSujet.pszGet()}).pszGet());
    Valeurs.Texte(nTagNomme(Element, NOMME_CLASSEMENT, PT_UNICODE),
                  sJoins({psz(c::NOM), psz(c::PRENOM), psz(c::SECOND_PRENOM)}).pszGet());
    Valeurs.Texte(PR_DISPLAY_NAME_PREFIX_W, psz(c::TITRE));
    Valeurs.DateOuEfface(PR_BIRTHDAY, bNaissance, Naissance);
    Valeurs.DateOuEfface(PR_WEDDING_ANNIVERSARY, bAnniversaire, Anniversaire);
    for (const stChampTexte& Champ : gtabTextes)
        Valeurs.Texte(Champ.nTag, psz(Champ.nChamp));
    for (int32_t i = 0; i < 5; ++i)
        Valeurs.Texte(nTagNomme(Element, NOMME_BUREAU_RUE + i, PT_UNICODE), psz(gtabBureau[i]));
    for (const stChampTexte& Champ : gtabTextesBureau)
        Valeurs.Texte(Champ.nTag, psz(Champ.nChamp));
    // Only the low 16 bits count: PRIVE 0x10000 writes false, while 1 or 0x10001 writes true.
    Valeurs.Booleen(nTagNomme(Element, NOMME_PRIVE_CONTACT, PT_BOOLEAN),
                    enr::nEntier(pRecord, c::PRIVE) & 0xFFFF);
    return bEcritValeurs(Element, Valeurs, pErreur);
}
} // namespace

// pfnVide is null because nLitContact resets the record itself, after its class check;
// bIdentifiantModifie is true, so a modify also fills IDENTIFIANT.
const stGenreElement gstGenreContact = {&CSessionMessagerie::CurseurContacts,
                                        u"IPM.Contact",
                                        ERREUR_MESS_AUCUN_CONTACT,
                                        520015,
                                        false,
                                        c::IDENTIFIANT,
                                        true,
                                        nullptr,
                                        nLitContact,
                                        bEcritContact};
