// Appointments and tasks: their records read from the items of the appointment and task folders
// and written into them, with the date-time texts, categories and linked contacts they share.
#include "CSessionMessagerie.h"
#include "ElementsMessagerie.h"
#include "EnregistrementsMessagerie.h"
#include "ErreursMessagerie.h"
#include "IdentifiantsMAPI.h"
#include "MembresListe.h"
#include "ValeursMessagerie.h"

#include <runtime/dates/DateHeure.h>
#include <runtime/errors/CXError.h>

#include <initializer_list>

namespace
{
namespace r = enr::rdv;
namespace t = enr::tache;

// Importance is a plain long property, so it is requested and written by this full tag rather than
// through the named-tag lookup used for most other fields.
constexpr ULONG PR_IMPORTANCE = PROP_TAG(PT_LONG, 0x0017);

// Where a kind keeps the fields appointments and tasks share.
struct stChampsAgenda
{
    // Record field indices. Each list comes with the field that holds its count, and the shared
    // helpers keep the two in step.
    size_t nContacts, nNbContacts, nListe2, nNbListe2, nListe3, nNbListe3;
    size_t nCategories, nIdentifiant;
};
// The same layout filled from the appointment and the task fields, so that VideListes,
// bStockeCommun and bContactsLies work unchanged for either kind.
constexpr stChampsAgenda gstChampsRdv = {r::CONTACTS,   r::NB_CONTACTS, r::LISTE2,
                                         r::NB_LISTE2,  r::LISTE3,      r::NB_LISTE3,
                                         r::CATEGORIES, r::IDENTIFIANT};
constexpr stChampsAgenda gstChampsTache = {t::CONTACTS,   t::NB_CONTACTS, t::LISTE2,
                                           t::NB_LISTE2,  t::LISTE3,      t::NB_LISTE3,
                                           t::CATEGORIES, t::IDENTIFIANT};

// All three lists are emptied and every count is set back to 0, so no count can describe a list
// that no longer holds those entries.
void VideListes(void* pRecord, const stChampsAgenda& Champs)
{
    enr::Tableau(pRecord, Champs.nContacts).VideTout();
    enr::SetEntier(pRecord, Champs.nNbContacts, 0);
    enr::Tableau(pRecord, Champs.nListe2).VideTout();
    enr::SetEntier(pRecord, Champs.nNbListe2, 0);
    enr::Tableau(pRecord, Champs.nListe3).VideTout();
    enr::SetEntier(pRecord, Champs.nNbListe3, 0);
}

// The record emptied as a read starts it: its texts, lists and numbers, then the state 0.
void VideAgenda(void* pRecord, const stChampsAgenda& Champs,
                std::initializer_list<size_t> tabTextes, std::initializer_list<size_t> tabNombres)
{
    // ETAT is 1 while the fields are emptied and returns to 0 only after the last one, whatever it
    // held before the read.
    enr::SetEntier(pRecord, enr::ETAT, 1);
    for (size_t n : tabTextes)
        enr::Texte(pRecord, n).Libere();
    VideListes(pRecord, Champs);
    for (size_t n : tabNombres)
        enr::SetEntier(pRecord, n, 0);
    enr::SetEntier(pRecord, enr::ETAT, 0);
}

// A value both kinds store the same way: linked contacts, categories, identifier. False when
// memory ran out; bPris tells whether the value was one of them.
bool bStockeCommun(const SPropValue& Valeur, ULONG nContacts, ULONG nCategories, void* pRecord,
                   const stChampsAgenda& Champs, bool& bPris)
{
    // bPris starts true so that every early return reports the value as taken. Only the
    // fall-through at the end clears it, which leaves the value to the caller's own comparisons.
    bPris = true;
    const ULONG nId = PROP_ID(Valeur.ulPropTag);
    // The entry id is matched by its full tag. The named tags were resolved with PT_UNSPECIFIED,
    // so only their ids can be compared with the typed tag of a value that was read.
    if (Valeur.ulPropTag == PR_ENTRYID)
        return bIdentifiantEnregistrement(Valeur, enr::Texte(pRecord, Champs.nIdentifiant));
    // An unresolved name carries the error tag, and the check keeps its id from matching an
    // unrelated value.
    if (nId == PROP_ID(nCategories) && nCategories != PT_ERROR_TAG_NON_RESOLU)
        return bJoinsCategories(Valeur, enr::Texte(pRecord, Champs.nCategories));
    if (nId == PROP_ID(nContacts) && nContacts != PT_ERROR_TAG_NON_RESOLU)
    {
        // A contacts value of another type, or one with a null array, counts as taken and as a
        // success, and the list stays empty.
        if (PROP_TYPE(Valeur.ulPropTag) != PT_MV_UNICODE || Valeur.Value.MVszW.lppszW == nullptr)
            return true;
        CXTableauChaineVM& tabContacts = enr::Tableau(pRecord, Champs.nContacts);
        for (ULONG i = 0; i < Valeur.Value.MVszW.cValues; ++i)
        {
            // A zero result is taken as running out of memory. The remaining names are dropped,
            // and the false return stops the caller's loop.
            if (tabContacts.bAjouteTexte(Valeur.Value.MVszW.lppszW[i]) == 0)
                return false;
        }
        return true;
    }
    bPris = false;
    return true;
}

// A date-time value of the record as 14 digits; other types leave the field. False when memory
// runs out.
bool bStockeDate(const SPropValue& Valeur, void* pRecord, size_t nChamp)
{
    // A value that is not a system time returns true and leaves the field as VideAgenda emptied
    // it. Only a failed conversion returns false.
    return PROP_TYPE(Valeur.ulPropTag) != PT_SYSTIME ||
           bHeureFichierVersTexte(Valeur.Value.ft, true, enr::Texte(pRecord, nChamp));
}

int32_t nBooleen(const SPropValue& Valeur)
{
    // A value of any other type reads as 0. A boolean is passed on as stored, so any nonzero value
    // stays nonzero.
    return PROP_TYPE(Valeur.ulPropTag) == PT_BOOLEAN ? Valeur.Value.b : 0;
}

// The linked-contact values of the record's list; an empty list removes them.
bool bContactsLies(CSessionMessagerie& Session, CProprietesMAPI& Element, void* pRecord,
                   const stChampsAgenda& Champs, CContactsLies& Lies, CValeursEcrites& Valeurs)
{
    // With no names, all three contact properties are removed together so the item keeps no links
    // from an earlier write.
    const int32_t nNoms = enr::nNombreListe(pRecord, Champs.nContacts, Champs.nNbContacts);
    if (nNoms == 0)
    {
        Valeurs.Efface(nTagNomme(Element, NOMME_CONTACTS, PT_MV_UNICODE));
        Valeurs.Efface(nTagNomme(Element, NOMME_NOMS_LIES, PT_UNICODE));
        Valeurs.Efface(nTagNomme(Element, NOMME_CONTACTS_LIES, PT_BINARY));
        return true;
    }
    // If resolving fails, the function returns before any contact value is queued, and the caller
    // abandons the whole write.
    if (!Lies.bResout(Session, enr::Tableau(pRecord, Champs.nContacts), nNoms))
        return false;
    // The list of names, the joined names and the identifiers all come from the same resolution,
    // so the three properties describe the same contacts.
    Valeurs.Textes(nTagNomme(Element, NOMME_CONTACTS, PT_MV_UNICODE), Lies.pNoms(),
                   Lies.pLongueurs(), Lies.nGetNombre());
    Valeurs.Texte(nTagNomme(Element, NOMME_NOMS_LIES, PT_UNICODE), Lies.NomsJoints().pszGet());
    Valeurs.Binaire(nTagNomme(Element, NOMME_CONTACTS_LIES, PT_BINARY), Lies.pIdentifiants(),
                    Lies.nTailleIdentifiants());
    return true;
}

// bMemoire false means a step ran out of memory after the record was already partly filled. The
// error is recorded only when the session has an error object.
eLectureElement nFinLecture(bool bMemoire, CXError* pErreur)
{
    if (bMemoire)
        return LECTURE_FAITE;
    if (pErreur != nullptr)
        pErreur->SetErreur(ERREUR_MESS_MEMOIRE);
    return LECTURE_ECHEC;
}

// --- Appointments --------------------------------------------------------------------------------

eLectureElement nLitRendezVous(CSessionMessagerie& Session, CProprietesMAPI& Element, void* pRecord)
{
    // These indices address both tab and tabIndex, so their order must match tabIndex entry for
    // entry.
    enum
    {
        DEBUT,
        FIN,
        RECURRENT,
        CONTACTS,
        LIEU,
        CATEGORIES,
        EN_LIGNE,
        PRIVE,
        RAPPEL,
        MINUTES,
        NB
    };
    constexpr int32_t tabIndex[NB] = {
        NOMME_DEBUT,      NOMME_FIN,      NOMME_RECURRENT, NOMME_CONTACTS, NOMME_LIEU,
        NOMME_CATEGORIES, NOMME_EN_LIGNE, NOMME_PRIVE,     NOMME_RAPPEL,   NOMME_MINUTES_RAPPEL};
    ULONG tab[NB];
    for (int32_t i = 0; i < NB; ++i)
        tab[i] = nTagNomme(Element, tabIndex[i], PT_UNSPECIFIED);
    // There are 15 tags: subject, sender name, body, display name and entry id, plus the 10 named
    // tags. Both the template size and the leading count must equal the number of entries listed.
    SizedSPropTagArray(15, Tags) = {15,
                                    {PR_SUBJECT_W, tab[DEBUT], tab[FIN], tab[RECURRENT],
                                     tab[CONTACTS], PR_SENDER_NAME_W, tab[LIEU], tab[CATEGORIES],
                                     PR_BODY_W, tab[EN_LIGNE], tab[PRIVE], PR_DISPLAY_NAME_W,
                                     tab[RAPPEL], tab[MINUTES], PR_ENTRYID}};
    // Failed name resolution or a failed read returns before VideAgenda runs, so the record keeps
    // its earlier content.
    if (Element.bEchecNoms() || !Element.bLit(reinterpret_cast<SPropTagArray*>(&Tags), false))
        return LECTURE_ECHEC;
    VideAgenda(pRecord, gstChampsRdv,
               {r::SUJET, r::DEBUT, r::FIN, r::ORGANISATEUR, r::LIEU, r::CATEGORIES, r::NOTES,
                r::IDENTIFIANT},
               {r::RECURRENT, r::EN_LIGNE, r::PRIVE, r::RAPPEL, r::MINUTES_RAPPEL});
    bool bMemoire = true;
    // The loop stops at the first value that runs out of memory. Values after it are never stored.
    for (ULONG i = 0; i < Element.nGetNbValeurs() && bMemoire; ++i)
    {
        const SPropValue& Valeur = *Element.pValeur(i);
        bool bPris = false;
        bMemoire =
            bStockeCommun(Valeur, tab[CONTACTS], tab[CATEGORIES], pRecord, gstChampsRdv, bPris);
        if (bPris)
            continue;
        const ULONG nId = PROP_ID(Valeur.ulPropTag);
        // pszTexte is null for values that are not text, and the lambda then leaves the field
        // empty.
        const char16_t* pszTexte = CProprietesMAPI::pszTexte(&Valeur);
        auto Texte = [&](size_t nChamp) {
            if (pszTexte != nullptr)
                bMemoire = bAffecteTexte(enr::Texte(pRecord, nChamp), pszTexte);
        };
        // Standard tags are compared in full. Named ones are compared by id only, as in
        // bStockeCommun.
        if (Valeur.ulPropTag == PR_SUBJECT_W)
            Texte(r::SUJET);
        else if (Valeur.ulPropTag == PR_SENDER_NAME_W)
            Texte(r::ORGANISATEUR);
        else if (Valeur.ulPropTag == PR_BODY_W)
            Texte(r::NOTES);
        else if (nId == PROP_ID(tab[LIEU]))
            Texte(r::LIEU);
        else if (nId == PROP_ID(tab[DEBUT]))
            bMemoire = bStockeDate(Valeur, pRecord, r::DEBUT);
        else if (nId == PROP_ID(tab[FIN]))
            bMemoire = bStockeDate(Valeur, pRecord, r::FIN);
        else if (nId == PROP_ID(tab[RECURRENT]))
            enr::SetEntier(pRecord, r::RECURRENT, nBooleen(Valeur));
        else if (nId == PROP_ID(tab[EN_LIGNE]))
            enr::SetEntier(pRecord, r::EN_LIGNE, nBooleen(Valeur));
        else if (nId == PROP_ID(tab[PRIVE]))
            enr::SetEntier(pRecord, r::PRIVE, nBooleen(Valeur));
        else if (nId == PROP_ID(tab[RAPPEL]))
            enr::SetEntier(pRecord, r::RAPPEL, nBooleen(Valeur));
        else if (nId == PROP_ID(tab[MINUTES]) && PROP_TYPE(Valeur.ulPropTag) == PT_LONG)
            enr::SetEntier(pRecord, r::MINUTES_RAPPEL, Valeur.Value.l);
    }
    // The contacts count is taken from the list as built, not from the item, so it matches however
    // many names were added.
    enr::SetEntier(pRecord, r::NB_CONTACTS, enr::Tableau(pRecord, r::CONTACTS).nGetNombre());
    return nFinLecture(bMemoire, Session.pGetErreur());
}

// The end time is checked against the start before anything is queued. Any failure returns false
// before a single property is written.
bool bEcritRendezVous(CSessionMessagerie& Session, CProprietesMAPI& Element, void* pRecord)
{
    CXError* pErreur = Session.pGetErreur();
    CXChaineVM& sFin = enr::Texte(pRecord, r::FIN);
    const CXChaineVM& sDebut = enr::Texte(pRecord, r::DEBUT);
    // sFin refers to the record itself, so an empty end is replaced in the record by the start
    // text, and the appointment then takes no time.
    if (sFin.bEstVide())
        sFin = sDebut;
    else
    {
        DATEHEURE Debut{};
        DATEHEURE Fin{};
        // The order is refused only when both texts parse and the start is later. Texts that do
        // not parse pass this check and are left to bDateEnregistrement.
        if (nDateHeureDepuisTexte(Debut, sDebut.pszGet()) == 0 &&
            nDateHeureDepuisTexte(Fin, sFin.pszGet()) == 0 && nCompareDateHeure(Debut, Fin) > 0)
        {
            if (pErreur != nullptr)
                pErreur->SetErreur(ERREUR_MESS_FIN_AVANT_DEBUT, sFin.pszGet(), sDebut.pszGet());
            return false;
        }
    }
    bool bDebut = false;
    bool bFin = false;
    FILETIME Debut{};
    FILETIME Fin{};
    // A date that is absent sets its flag false, and DateOuEfface then removes that property
    // instead of writing a value.
    if (!bDateEnregistrement(pRecord, r::DEBUT, pErreur, bDebut, Debut) ||
        !bDateEnregistrement(pRecord, r::FIN, pErreur, bFin, Fin))
        return false;
    CValeursEcrites Valeurs;
    // The message class is written on every save, so the item is marked as an appointment even if
    // it held another class.
    Valeurs.Texte(PR_MESSAGE_CLASS_W, u"IPM.Appointment");
    Valeurs.Texte(PR_SUBJECT_W, enr::Texte(pRecord, r::SUJET).pszGet());
    Valeurs.DateOuEfface(nTagNomme(Element, NOMME_DEBUT, PT_SYSTIME), bDebut, Debut);
    Valeurs.DateOuEfface(nTagNomme(Element, NOMME_FIN, PT_SYSTIME), bFin, Fin);
    Valeurs.Booleen(nTagNomme(Element, NOMME_RECURRENT, PT_BOOLEAN),
                    enr::nEntier(pRecord, r::RECURRENT));
    CContactsLies Lies;
    if (!bContactsLies(Session, Element, pRecord, gstChampsRdv, Lies, Valeurs))
        return false;
    Valeurs.Texte(PR_SENDER_NAME_W, enr::Texte(pRecord, r::ORGANISATEUR).pszGet());
    Valeurs.Texte(nTagNomme(Element, NOMME_LIEU, PT_UNICODE),
                  enr::Texte(pRecord, r::LIEU).pszGet());
    Valeurs.Categories(nTagNomme(Element, NOMME_CATEGORIES, PT_MV_UNICODE),
                       enr::Texte(pRecord, r::CATEGORIES).pszGet());
    Valeurs.Texte(PR_BODY_W, enr::Texte(pRecord, r::NOTES).pszGet());
    Valeurs.Booleen(nTagNomme(Element, NOMME_EN_LIGNE, PT_BOOLEAN),
                    enr::nEntier(pRecord, r::EN_LIGNE));
    Valeurs.Booleen(nTagNomme(Element, NOMME_PRIVE, PT_BOOLEAN), enr::nEntier(pRecord, r::PRIVE));
    Valeurs.Booleen(nTagNomme(Element, NOMME_RAPPEL, PT_BOOLEAN), enr::nEntier(pRecord, r::RAPPEL));
    Valeurs.Entier(nTagNomme(Element, NOMME_MINUTES_RAPPEL, PT_LONG),
                   enr::nEntier(pRecord, r::MINUTES_RAPPEL));
    // All queued values are written in this one call. Every earlier return leaves the item
    // unchanged.
    return bEcritValeurs(Element, Valeurs, pErreur);
}

// --- Tasks ---------------------------------------------------------------------------------------

// Importance and status between the record and the properties, as the device's tasks have them;
// both ways lose some values.
int32_t nImportanceLue(int32_t n)
{
    // Reading maps 1→2 and 2→3, and any other value, 0 included, becomes 1. Writing maps 0 and 2→1
    // and 3→2, and anything else becomes 0. A property of 0, 1 or 2 survives a read and a write. A
    // record value of 1 becomes 0, which reads back as 1.
    return n == 1 ? 2 : n == 2 ? 3 : 1;
}
int32_t nImportanceEcrite(int32_t n)
{
    switch (n)
    {
    case 0:
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}
int32_t nStatutLu(int32_t n)
{
    // Indices 0–4 map to 0, 1, 3, 5, 4, and anything outside that range reads as 0.
    constexpr int32_t tab[] = {0, 1, 3, 5, 4};
    return n >= 0 && n <= 4 ? tab[n] : 0;
}
int32_t nStatutEcrit(int32_t n)
{
    // Writing inverts nStatutLu for 1, 3, 4 and 5 (3→2, 5→3, 4→4). A record value of 2 writes 0,
    // which reads back as 0.
    constexpr int32_t tab[] = {0, 1, 0, 2, 4, 3};
    return n >= 0 && n <= 5 ? tab[n] : 0;
}

eLectureElement nLitTache(CSessionMessagerie& Session, CProprietesMAPI& Element, void* pRecord)
{
    enum
    {
        DEBUT,
        FIN,
        ECHEANCE,
        RECURRENT,
        CONTACTS,
        CATEGORIES,
        STATUT,
        RAPPEL,
        HEURE_RAPPEL,
        NB
    };
    constexpr int32_t tabIndex[NB] = {NOMME_DEBUT_TACHE, NOMME_FIN_TACHE, NOMME_ECHEANCE,
                                      NOMME_RECURRENT,   NOMME_CONTACTS,  NOMME_CATEGORIES,
                                      NOMME_STATUT,      NOMME_RAPPEL,    NOMME_HEURE_RAPPEL};
    ULONG tab[NB];
    for (int32_t i = 0; i < NB; ++i)
        tab[i] = nTagNomme(Element, tabIndex[i], PT_UNSPECIFIED);
    // There are 13 tags: subject, body, importance and entry id, plus the 9 named tags. The count
    // must equal the number of entries listed.
    SizedSPropTagArray(13,
                       Tags) = {13,
                                {PR_SUBJECT_W, tab[DEBUT], tab[FIN], tab[ECHEANCE], tab[RECURRENT],
                                 tab[CONTACTS], tab[CATEGORIES], PR_BODY_W, tab[STATUT],
                                 PR_IMPORTANCE, tab[RAPPEL], tab[HEURE_RAPPEL], PR_ENTRYID}};
    if (Element.bEchecNoms() || !Element.bLit(reinterpret_cast<SPropTagArray*>(&Tags), false))
        return LECTURE_ECHEC;
    // Importance is emptied to 0, a value nImportanceLue never returns. It stays 0 when the item
    // has no importance, and nImportanceEcrite then writes 0 back as 1.
    VideAgenda(pRecord, gstChampsTache,
               {t::SUJET, t::DEBUT, t::FIN, t::ECHEANCE, t::CATEGORIES, t::NOTES, t::HEURE_RAPPEL,
                t::IDENTIFIANT},
               {t::RECURRENT, t::IMPORTANCE, t::STATUT, t::RAPPEL});
    bool bMemoire = true;
    for (ULONG i = 0; i < Element.nGetNbValeurs() && bMemoire; ++i)
    {
        const SPropValue& Valeur = *Element.pValeur(i);
        bool bPris = false;
        bMemoire =
            bStockeCommun(Valeur, tab[CONTACTS], tab[CATEGORIES], pRecord, gstChampsTache, bPris);
        if (bPris)
            continue;
        const ULONG nId = PROP_ID(Valeur.ulPropTag);
        // Status and importance are taken only when the value is a long. A value of another type
        // leaves the 0 set by VideAgenda.
        const bool bEntier = PROP_TYPE(Valeur.ulPropTag) == PT_LONG;
        const char16_t* pszTexte = CProprietesMAPI::pszTexte(&Valeur);
        // Here the null text test sits inside the condition, so a subject that is not text falls
        // through to the later comparisons instead of being consumed.
        if (pszTexte != nullptr && Valeur.ulPropTag == PR_SUBJECT_W)
            bMemoire = bAffecteTexte(enr::Texte(pRecord, t::SUJET), pszTexte);
        else if (pszTexte != nullptr && Valeur.ulPropTag == PR_BODY_W)
            bMemoire = bAffecteTexte(enr::Texte(pRecord, t::NOTES), pszTexte);
        else if (nId == PROP_ID(tab[DEBUT]))
            bMemoire = bStockeDate(Valeur, pRecord, t::DEBUT);
        else if (nId == PROP_ID(tab[FIN]))
            bMemoire = bStockeDate(Valeur, pRecord, t::FIN);
        else if (nId == PROP_ID(tab[ECHEANCE]))
            bMemoire = bStockeDate(Valeur, pRecord, t::ECHEANCE);
        else if (nId == PROP_ID(tab[HEURE_RAPPEL]))
            bMemoire = bStockeDate(Valeur, pRecord, t::HEURE_RAPPEL);
        else if (nId == PROP_ID(tab[RECURRENT]))
            enr::SetEntier(pRecord, t::RECURRENT, nBooleen(Valeur));
        else if (nId == PROP_ID(tab[RAPPEL]))
            enr::SetEntier(pRecord, t::RAPPEL, nBooleen(Valeur));
        else if (bEntier && nId == PROP_ID(tab[STATUT]))
            enr::SetEntier(pRecord, t::STATUT, nStatutLu(Valeur.Value.l));
        else if (bEntier && Valeur.ulPropTag == PR_IMPORTANCE)
            enr::SetEntier(pRecord, t::IMPORTANCE, nImportanceLue(Valeur.Value.l));
    }
    // As for appointments, the count reflects the list actually built.
    enr::SetEntier(pRecord, t::NB_CONTACTS, enr::Tableau(pRecord, t::CONTACTS).nGetNombre());
    return nFinLecture(bMemoire, Session.pGetErreur());
}

bool bEcritTache(CSessionMessagerie& Session, CProprietesMAPI& Element, void* pRecord)
{
    CXError* pErreur = Session.pGetErreur();
    // An empty reminder time takes the start text, and the record itself is changed.
    CXChaineVM& sRappel = enr::Texte(pRecord, t::HEURE_RAPPEL);
    if (sRappel.bEstVide())
        sRappel = enr::Texte(pRecord, t::DEBUT);
    // The order of tabChamps fixes the indices. The first three match tabNommes, and index 3 is
    // the reminder, written separately further down.
    constexpr size_t tabChamps[] = {t::DEBUT, t::FIN, t::ECHEANCE, t::HEURE_RAPPEL};
    bool tabPresentes[4] = {};
    FILETIME tabHeures[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        // One date that fails stops the write before any property is queued.
        if (!bDateEnregistrement(pRecord, tabChamps[i], pErreur, tabPresentes[i], tabHeures[i]))
            return false;
    }
    CValeursEcrites Valeurs;
    Valeurs.Texte(PR_MESSAGE_CLASS_W, u"IPM.Task");
    Valeurs.Texte(PR_SUBJECT_W, enr::Texte(pRecord, t::SUJET).pszGet());
    constexpr int32_t tabNommes[] = {NOMME_DEBUT_TACHE, NOMME_FIN_TACHE, NOMME_ECHEANCE};
    for (int i = 0; i < 3; ++i)
        Valeurs.DateOuEfface(nTagNomme(Element, tabNommes[i], PT_SYSTIME), tabPresentes[i],
                             tabHeures[i]);
    Valeurs.Booleen(nTagNomme(Element, NOMME_RECURRENT, PT_BOOLEAN),
                    enr::nEntier(pRecord, t::RECURRENT));
    CContactsLies Lies;
    if (!bContactsLies(Session, Element, pRecord, gstChampsTache, Lies, Valeurs))
        return false;
    Valeurs.Categories(nTagNomme(Element, NOMME_CATEGORIES, PT_MV_UNICODE),
                       enr::Texte(pRecord, t::CATEGORIES).pszGet());
    Valeurs.Texte(PR_BODY_W, enr::Texte(pRecord, t::NOTES).pszGet());
    Valeurs.Entier(nTagNomme(Element, NOMME_STATUT, PT_LONG),
                   nStatutEcrit(enr::nEntier(pRecord, t::STATUT)));
    // The record's importance is converted before writing. For example, a record value of 3
    // becomes 2, and 1 becomes 0.
    Valeurs.Entier(PR_IMPORTANCE, nImportanceEcrite(enr::nEntier(pRecord, t::IMPORTANCE)));
    Valeurs.Booleen(nTagNomme(Element, NOMME_RAPPEL, PT_BOOLEAN), enr::nEntier(pRecord, t::RAPPEL));
    // The reminder time is written from index 3. When it is absent, and the start was empty too,
    // the property is removed.
    Valeurs.DateOuEfface(nTagNomme(Element, NOMME_HEURE_RAPPEL, PT_SYSTIME), tabPresentes[3],
                         tabHeures[3]);
    return bEcritValeurs(Element, Valeurs, pErreur);
}
} // namespace

// This ties the appointments cursor to nLitRendezVous and bEcritRendezVous. r::IDENTIFIANT is the
// record field that bStockeCommun fills from the entry id.
const stGenreElement gstGenreRendezVous = {&CSessionMessagerie::CurseurRendezVous,
                                           nullptr,
                                           ERREUR_MESS_AUCUN_ELEMENT,
                                           520026,
                                           true,
                                           r::IDENTIFIANT,
                                           false,
                                           nullptr,
                                           nLitRendezVous,
                                           bEcritRendezVous};
// Same structure for tasks: the tasks cursor, nLitTache, bEcritTache, and t::IDENTIFIANT as the
// field holding the entry id.
const stGenreElement gstGenreTache = {&CSessionMessagerie::CurseurTaches,
                                      nullptr,
                                      ERREUR_MESS_AUCUN_ELEMENT,
                                      520028,
                                      true,
                                      t::IDENTIFIANT,
                                      false,
                                      nullptr,
                                      nLitTache,
                                      bEcritTache};
