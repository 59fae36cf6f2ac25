// Distribution lists: the list record read from an item of class "IPM.DistList", its members
// expanded through nested lists, and the record written with its members resolved first.
#include "CSessionMessagerie.h"
#include "ElementsMessagerie.h"
#include "EnregistrementsMessagerie.h"
#include "ErreursMessagerie.h"
#include "IdentifiantsMAPI.h"
#include "MembresListe.h"
#include "ValeursMessagerie.h"

#include <runtime/base/Memoire.h>
#include <runtime/errors/CXError.h>

#include <initializer_list>

#include <cstring>

namespace
{
namespace l = enr::liste;

// Nested lists deeper than this are not expanded.
constexpr int32_t PROFONDEUR_MAX = 16;

// Resets a record to its empty state with ETAT at 1; nLitListe sets ETAT to 0 only after a read
// that fully succeeded.
void VideListe(void* pRecord)
{
    enr::SetEntier(pRecord, enr::ETAT, 1);
    enr::Texte(pRecord, l::NOM).Libere();
    enr::Texte(pRecord, l::NOTES).Libere();
    enr::Texte(pRecord, l::IDENTIFIANT).Libere();
    enr::Tableau(pRecord, l::MEMBRES).VideTout();
    enr::SetEntier(pRecord, l::NB_MEMBRES, 0);
}

bool bAjouteMembre(void* pRecord, const char16_t* pszNom)
{
    // The count field is raised only after the text is appended, so NB_MEMBRES stays equal to the
    // array's size when memory runs out.
    if (enr::Tableau(pRecord, l::MEMBRES).bAjouteTexte(pszNom) == 0)
        return false;
    enr::SetEntier(pRecord, l::NB_MEMBRES, enr::nEntier(pRecord, l::NB_MEMBRES) + 1);
    return true;
}

// The members of a Members value appended to the record; lists among them replaced by their own
// members. A list already met (the one read among them) is not expanded again.
bool bDeveloppe(CSessionMessagerie& Session, const SPropValue& Membres, void* pRecord,
                CListeIdentifiants& Vues, int32_t nProfondeur)
{
    // A value of any other type, or one without an array, has nothing to expand and counts as
    // success.
    if (PROP_TYPE(Membres.ulPropTag) != PT_MV_BINARY || Membres.Value.MVbin.lpbin == nullptr)
        return true;
    CXError* pErreur = Session.pGetErreur();
    CDossierMAPI& Dossier = Session.CurseurListes().Dossier();
    for (ULONG i = 0; i < Membres.Value.MVbin.cValues; ++i)
    {
        const SBinary& Entree = Membres.Value.MVbin.lpbin[i];
        // An entry must hold the 21-byte wrapper and at least one identifier byte, so anything
        // under 22 bytes is passed over.
        if (Entree.cb < TAILLE_ENVELOPPE + 1 || Entree.lpb == nullptr)
            continue;
        const uint8_t* pIdentifiant = Entree.lpb + TAILLE_ENVELOPPE;
        const size_t nIdentifiant = Entree.cb - TAILLE_ENVELOPPE;
        CXChaineW sNom;
        // -1 means memory ran out; 1 means a one-off entry, whose name is appended without opening
        // anything; 0 means the bytes name a stored item, which is opened below.
        const int32_t nPonctuel = nNomPonctuel(pIdentifiant, nIdentifiant, sNom);
        if (nPonctuel < 0 || (nPonctuel > 0 && !bAjouteMembre(pRecord, sNom.pszGet())))
            return false;
        if (nPonctuel > 0)
            continue;
        CXChaineVMOctets sIdentifiant;
        if (sIdentifiant.nAffecte(pIdentifiant, static_cast<uint32_t>(nIdentifiant)) !=
            STATUT_CHAINE_OK)
            return false;
        // An item already met is skipped, which stops a loop such as list A naming B and B naming
        // A.
        if (Vues.bContient(sIdentifiant))
            continue;
        CProprietesMAPI Membre(pErreur);
        if (IMessage* pMessage = Dossier.pOuvreMessage(sIdentifiant))
        {
            Membre.SetInterface(pMessage);
            pMessage->Release();
        }
        // Index 0 is the display name and index 1 the item's own Members value, which is used
        // below to tell a plain member from a nested list.
        SizedSPropTagArray(2, Tags) = {
            2, {PR_DISPLAY_NAME_W, nTagNomme(Membre, NOMME_MEMBRES, PT_UNSPECIFIED)}};
        if (Membre.pGetInterface() == nullptr || Membre.bEchecNoms() ||
            !Membre.bLit(reinterpret_cast<SPropTagArray*>(&Tags), false))
        {
            // A member that is not there is passed over; memory running out fails the read.
            if (pErreur != nullptr && pErreur->nGetErreurSysteme() == MAPI_E_NOT_ENOUGH_MEMORY)
                return false;
            // The error is kept at level 2 while the loop goes on to the next member.
            if (pErreur != nullptr)
                pErreur->SetNiveau(2);
            continue;
        }
        const SPropValue* pSousMembres = Membre.pValeur(1);
        // No Members value, or one read as an error, marks a plain member: its display name is
        // appended, or nothing when it has none.
        if (pSousMembres == nullptr || PROP_TYPE(pSousMembres->ulPropTag) == PT_ERROR)
        {
            const char16_t* psz = CProprietesMAPI::pszTexte(Membre.pValeur(0));
            if (psz != nullptr && !bAjouteMembre(pRecord, psz))
                return false;
            continue;
        }
        // At the depth limit a nested list is neither expanded nor named in the record, and only
        // the level-2 mark is left.
        if (nProfondeur >= PROFONDEUR_MAX)
        {
            if (pErreur != nullptr)
                pErreur->SetNiveau(2);
            continue;
        }
        // The identifier is recorded before recursing, so a nested list that names this one back
        // is skipped.
        if (!Vues.bAjoute(sIdentifiant) ||
            !bDeveloppe(Session, *pSousMembres, pRecord, Vues, nProfondeur + 1))
            return false;
    }
    return true;
}

eLectureElement nLitListe(CSessionMessagerie& Session, CProprietesMAPI& Element, void* pRecord)
{
    CXError* pErreur = Session.pGetErreur();
    // Looked up before the read; when it equals PT_ERROR_TAG_NON_RESOLU, expansion is skipped
    // below.
    const ULONG nMembres = nTagNomme(Element, NOMME_MEMBRES, PT_UNSPECIFIED);
    SizedSPropTagArray(5, Tags) = {
        5, {PR_DISPLAY_NAME_W, nMembres, PR_BODY_W, PR_ENTRYID, PR_MESSAGE_CLASS_W}};
    if (Element.bEchecNoms() || !Element.bLit(reinterpret_cast<SPropTagArray*>(&Tags), false))
        return LECTURE_ECHEC;
    // An item of another class gives LECTURE_AUTRE rather than a failure, and the record has not
    // been touched yet.
    if (!bClasseElement(Element, u"IPM.DistList"))
        return LECTURE_AUTRE;
    bool bMemoire = true;
    CListeIdentifiants Vues;
    for (ULONG i = 0; i < Element.nGetNbValeurs() && bMemoire; ++i)
    {
        const SPropValue& Valeur = *Element.pValeur(i);
        const char16_t* pszTexte = CProprietesMAPI::pszTexte(&Valeur);
        if (pszTexte != nullptr && Valeur.ulPropTag == PR_BODY_W)
            bMemoire = bAffecteTexte(enr::Texte(pRecord, l::NOTES), pszTexte);
        else if (pszTexte != nullptr && Valeur.ulPropTag == PR_DISPLAY_NAME_W)
            bMemoire = bAffecteTexte(enr::Texte(pRecord, l::NOM), pszTexte);
        else if (Valeur.ulPropTag == PR_ENTRYID)
        {
            CXChaineVMOctets sIdentifiant;
            // The entry identifier is kept twice: as text in the record and in Vues, so a member
            // naming this list is not expanded into itself.
            bMemoire = bIdentifiantEnregistrement(Valeur, enr::Texte(pRecord, l::IDENTIFIANT)) &&
                       CProprietesMAPI::bBinaire(&Valeur, sIdentifiant) &&
                       Vues.bAjoute(sIdentifiant);
        }
    }
    // The members last: the list's own identifier is then among the lists met.
    const SPropValue* pMembres = Element.pValeurTag(nMembres);
    if (bMemoire && nMembres != PT_ERROR_TAG_NON_RESOLU && pMembres != nullptr)
        bMemoire = bDeveloppe(Session, *pMembres, pRecord, Vues, 0);
    // Each false from the steps above comes from memory, so the single memory error covers all of
    // them.
    if (!bMemoire)
    {
        if (pErreur != nullptr)
            pErreur->SetErreur(ERREUR_MESS_MEMOIRE);
        return LECTURE_ECHEC;
    }
    enr::SetEntier(pRecord, enr::ETAT, 0);
    return LECTURE_FAITE;
}

bool bEcritListe(CSessionMessagerie& Session, CProprietesMAPI& Element, void* pRecord)
{
    CXError* pErreur = Session.pGetErreur();
    // Every member is resolved before anything is written.
    const int32_t nMembres = enr::nNombreListe(pRecord, l::MEMBRES, l::NB_MEMBRES);
    CMembresEcrits Membres;
    const CXTableauChaineVM& tabNoms = enr::Tableau(pRecord, l::MEMBRES);
    for (int32_t i = 0; i < nMembres; ++i)
    {
        // The first name that cannot be added ends the write before any value is written; bAjoute
        // has already set the error.
        if (!Membres.bAjoute(Session, tabNoms[i].pszGet()))
            return false;
    }
    const char16_t* pszNom = enr::Texte(pRecord, l::NOM).pszGet();
    CValeursEcrites Valeurs;
    Valeurs.Texte(PR_MESSAGE_CLASS_W, u"IPM.DistList");
    Valeurs.Texte(PR_DISPLAY_NAME_W, pszNom);
    // The list name goes under four tags: display name, two named tags resolved on the item, and
    // subject.
    Valeurs.Texte(nTagNomme(Element, NOMME_CLASSEMENT, PT_UNICODE), pszNom);
    Valeurs.Texte(nTagNomme(Element, NOMME_NOM_LISTE, PT_UNICODE), pszNom);
    Valeurs.Texte(PR_SUBJECT_W, pszNom);
    Valeurs.Texte(PR_BODY_W, enr::Texte(pRecord, l::NOTES).pszGet());
    // With no members, no Members value is put among the values to write.
    if (nMembres > 0)
        Valeurs.Binaires(nTagNomme(Element, NOMME_MEMBRES, PT_MV_BINARY), Membres.pValeurs(),
                         Membres.nGetNombre());
    return bEcritValeurs(Element, Valeurs, pErreur);
}
} // namespace

// Binds the list kind to its cursor, its message class, its error numbers and the three functions
// above that empty, read and write a record.
const stGenreElement gstGenreListe = {&CSessionMessagerie::CurseurListes,
                                      u"IPM.DistList",
                                      ERREUR_MESS_AUCUNE_LISTE,
                                      520018,
                                      false,
                                      l::IDENTIFIANT,
                                      false,
                                      VideListe,
                                      nLitListe,
                                      bEcritListe};
