// What the contact, list, appointment and task items share: the values one SetProps writes, kept
// with copies of their texts and bytes; named property tags; the record's date-time texts as
// file times and back; categories cut into values and joined again.
#pragma once

#include "ProprietesMAPI.h"

#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineVM.h>
#include <runtime/strings/CXChaineW.h>

#include <platform/Mapi.h>

#include <cstdint>

// Values for one SetProps, and the properties the record does not give, for one DeleteProps. A
// value or tag of an unresolved named property is left out; a copy refused by memory makes
// bMemoire false (the caller then writes nothing).
class CValeursEcrites
{
public:
    CValeursEcrites() = default;
    ~CValeursEcrites();
    CValeursEcrites(const CValeursEcrites&) = delete;
    CValeursEcrites& operator=(const CValeursEcrites&) = delete;

    // A null text is written as an empty one.
    void Texte(ULONG nTag, const char16_t* psz);
    void TexteN(ULONG nTag, const char16_t* psz, size_t n);
    void Entier(ULONG nTag, int32_t n);
    void Booleen(ULONG nTag, int32_t b);
    void Date(ULONG nTag, const FILETIME& Heure);
    void Binaire(ULONG nTag, const uint8_t* p, size_t n);
    // Multi-valued texts: n texts at once, each with its length.
    void Textes(ULONG nTag, const char16_t* const* tabTextes, const size_t* tabLongueurs, ULONG n);
    // Multi-valued binaries, each value copied.
    void Binaires(ULONG nTag, const SBinary* tabValeurs, ULONG n);
    // Multi-valued texts: the text cut at every CR LF, each field a value (an empty text gives
    // one empty value).
    void Categories(ULONG nTag, const char16_t* psz);
    // The property goes: a modify must not leave what an earlier write put there.
    void Efface(ULONG nTag);
    // The date when the record gives one (bPresente), else the property goes.
    void DateOuEfface(ULONG nTag, bool bPresente, const FILETIME& Heure);

    bool bMemoire() const { return m_bMemoire; }
    ULONG nGetNombre() const { return static_cast<ULONG>(m_tabValeurs.nGetNombre()); }
    SPropValue* pGet() const { return m_tabValeurs.pDebut(); }
    // The tags to delete as an SPropTagArray; null when there are none.
    SPropTagArray* pEfface() const;

private:
    bool bPrend(ULONG nTag);
    void* pBloc(size_t n);
    void Ajoute(const SPropValue& Valeur);

    CXTableauType<SPropValue> m_tabValeurs{16};
    CXTableauPointeur m_tabBlocs{8};
    // Laid out as an SPropTagArray: the count, then the tags.
    CXTableauType<ULONG> m_tabEfface{8};
    bool m_bMemoire = true;
};

// Indexes of gtabProprietesNommees the items use.
enum eProprieteNommee : int32_t
{
    NOMME_MEMBRES = 0,
    NOMME_EMAIL1 = 2, // Email2Address and Email3Address follow
    NOMME_EMAIL1_NOM = 5,
    NOMME_EMAIL1_TYPE = 8,
    NOMME_CLASSEMENT = 11, // FileAs
    NOMME_PRIVE_CONTACT = 12,
    NOMME_EMAIL_PRESENT = 17, // 0x8029
    NOMME_NOM_LISTE = 18,     // DLName
    NOMME_DEBUT = 19,
    NOMME_FIN = 20,
    NOMME_RECURRENT = 23,
    NOMME_CONTACTS_LIES = 24, // 0x8585: the resolved contacts' entry identifiers
    NOMME_NOMS_LIES = 25,     // 0x8586: the names joined
    NOMME_CONTACTS = 26,
    NOMME_LIEU = 27,
    NOMME_CATEGORIES = 28,
    NOMME_EN_LIGNE = 29,
    NOMME_PRIVE = 30,
    NOMME_RAPPEL = 32,
    NOMME_MINUTES_RAPPEL = 33,
    NOMME_DEBUT_TACHE = 34,
    NOMME_FIN_TACHE = 35,
    NOMME_ECHEANCE = 36,
    NOMME_STATUT = 37,
    NOMME_HEURE_RAPPEL = 38,
    NOMME_BUREAU_RUE = 39, // city, state, postal code and country follow
};

// The named property's tag on that object with the type added; PT_ERROR_TAG_NON_RESOLU when the
// store does not know it.
ULONG nTagNomme(CProprietesMAPI& Objet, int32_t nIndex, ULONG nType);

// A record date-time text (8 digits, optionally the time as 6 digits and a fraction) taken as
// local time: its UTC file time. False for a text that is no date or that has no file time.
bool bTexteVersHeureFichier(const char16_t* psz, FILETIME& Heure);
// A UTC file time as the local date (8 digits) or date-time (14 digits); a time that has no
// 4-digit local year leaves the text. False only when memory runs out.
bool bHeureFichierVersTexte(const FILETIME& Heure, bool bAvecHeure, CXChaineVM& sTexte);

// A multi-valued text as one text: values in order, CR LF between non-empty ones. False when
// memory runs out.
bool bJoinsCategories(const SPropValue& Valeur, CXChaineVM& sTexte);

// The record's text in its field; false when memory runs out.
bool bAffecteTexte(CXChaineVM& sChamp, const char16_t* psz);

// Whether the fetched PR_MESSAGE_CLASS_W is that class (case and marks ignored, as the cursors'
// filters compare).
bool bClasseElement(const CProprietesMAPI& Element, const char16_t* pszClasse);

class CXError;
// A date-time field of a record as a file time: bPresente false for an empty text; false with
// 520025 and the text when it is no date-time.
bool bDateEnregistrement(void* pRecord, size_t nChamp, CXError* pErreur, bool& bPresente,
                         FILETIME& Heure);
// A PR_ENTRYID value as identifier text into a record's field; false when memory runs out or the
// value is no binary.
bool bIdentifiantEnregistrement(const SPropValue& Valeur, CXChaineVM& sChamp);

// One SetProps of the values, then one DeleteProps of the tags to delete: false with the error set
// when memory ran out while they were made, when a lookup of names failed, or when the item
// refuses them (the caller then saves nothing).
bool bEcritValeurs(CProprietesMAPI& Element, const CValeursEcrites& Valeurs, CXError* pErreur);
