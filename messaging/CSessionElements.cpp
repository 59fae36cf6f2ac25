// Session operations shared by contacts, distribution lists, appointments and tasks: walks,
// reads by identifier, modify, add and delete of the current item through the kind's cursor.
#include "CSessionMessagerie.h"

#include "ElementsMessagerie.h"
#include "EnregistrementsMessagerie.h"
#include "IdentifiantsMAPI.h"
#include "ProprietesNommees.h"
#include "RapportMAPI.h"
#include "ValeursMessagerie.h"

#include <runtime/errors/CXError.h>

#include <initializer_list>

namespace
{
// The holder of an item opened for one operation.
class CElement : public CProprietesMAPI
{
public:
    // Takes over the reference the caller passes in: the holder is given the message and the
    // passed reference is released, so callers must not release it again. A null message leaves
    // the holder empty, which callers test with pGetInterface.
    CElement(CXError* pErreur, IMessage* pMessage) : CProprietesMAPI(pErreur)
    {
        SetInterface(pMessage);
        if (pMessage != nullptr)
            pMessage->Release();
    }
};

// The item's entry identifier, and its text for the record's identifier field. Read before the
// item is saved (the store gives it at creation): once saved, nothing may fail any more, or a
// caller told of a failure would add the item again.
bool bIdentifiantElement(CProprietesMAPI& Element, CXChaineVMOctets& sIdentifiant,
                         CXChaineVM& sTexteRecord)
{
    CXChaineW sTexte;
    if (!Element.bIdentifiant(sIdentifiant))
        return false;
    // Both the text form and its copy into the record field must succeed; either one failing is
    // reported as memory running out.
    if (bTexteIdentifiant(sIdentifiant, sTexte) && bAffecteTexte(sTexteRecord, sTexte.pszGet()))
        return true;
    if (Element.pGetErreur() != nullptr)
        Element.pGetErreur()->SetErreur(ERREUR_MESS_MEMOIRE);
    return false;
}

// Saves an item; its changes are kept only then.
bool bEnregistreElement(CProprietesMAPI& Element, CXError* pErreur)
{
    const HRESULT nResultat = Element.pGetInterface()->SaveChanges(0);
    // Only S_OK counts; any other result, success codes other than S_OK included, is reported and
    // fails the operation.
    if (nResultat == S_OK)
        return true;
    RapporteEchecMAPI(pErreur, Element.pGetInterface(), nResultat, 0);
    return false;
}
// Whether the failure just recorded is memory running out: a walk then stops rather than pass
// over an item it could not read.
bool bPanneMemoire(const CXError* pErreur)
{
    // Memory failure shows up in two forms: this module's own error number, or
    // MAPI_E_NOT_ENOUGH_MEMORY as the system code.
    return pErreur != nullptr && (pErreur->nGetIdErreur() == ERREUR_MESS_MEMOIRE ||
                                  pErreur->nGetErreurSysteme() == MAPI_E_NOT_ENOUGH_MEMORY);
}
} // namespace

// Opens the kind's standard folder the first time and keeps it in the cursor; later calls find it
// set and reuse it.
bool CSessionMessagerie::bDossierCurseur(CCurseurDossier& Curseur)
{
    if (Curseur.Dossier().pGetDossier() != nullptr)
        return true;
    IMAPIFolder* pDossier = pDossierStandard(Curseur.Classe());
    if (pDossier == nullptr)
    {
        // A store without that folder reports nothing of its own.
        if (m_pErreur != nullptr && m_pErreur->nGetNiveau() <= 1)
            m_pErreur->SetErreur(ERREUR_MESS_DOSSIER_ELEMENTS);
        return false;
    }
    Curseur.Dossier().SetDossier(pDossier);
    pDossier->Release();
    return true;
}

// First and last open the cursor again with the kind's class and restriction; next and previous
// move on from the current row. Rows are then tried in the walk's direction until one item is
// read: rows without an entry identifier, items that do not open and reads that fail are passed
// over, but a memory failure stops the walk. Example: after PREMIER read row 0, SUIVANT tries row
// 1, then row 2 if row 1 cannot be read. Running out of rows gives false.
bool CSessionMessagerie::bParcourtElements(const stGenreElement& Genre, eMouvement nMouvement,
                                           void* pRecord, SRestriction* pRestriction)
{
    // Set before anything else, so every early return leaves it at 1.
    enr::SetEntier(pRecord, enr::ETAT, 1);
    CCurseurDossier& Curseur = (this->*Genre.pfnCurseur)();
    CCurseurLignes& Lignes = Curseur.Lignes();
    const bool bAvant = nMouvement == PREMIER || nMouvement == SUIVANT;
    switch (nMouvement)
    {
    case PREMIER:
    case DERNIER:
        if (!bDossierCurseur(Curseur) || !Curseur.bOuvre(Genre.pszClasse, pRestriction))
            return false;
        if (nMouvement == PREMIER)
            Lignes.Premier();
        else
            Lignes.Dernier();
        break;
    case SUIVANT:
        Lignes.Suivant();
        break;
    case PRECEDENT:
        Lignes.Precedent();
        break;
    }
    for (; !Lignes.bEnFin(); bAvant ? Lignes.Suivant() : Lignes.Precedent())
    {
        CXChaineVMOctets sIdentifiant;
        if (Lignes.pColonne(PR_ENTRYID) == nullptr)
            continue;
        if (!Lignes.bIdentifiantCourant(sIdentifiant))
            return bErreurMemoire();
        // Runs before each row tried, not once per walk.
        if (Genre.pfnVide != nullptr)
            Genre.pfnVide(pRecord);
        CElement Element(m_pErreur, Curseur.Dossier().pOuvreMessage(sIdentifiant));
        if (Element.pGetInterface() != nullptr &&
            Genre.pfnLit(*this, Element, pRecord) == LECTURE_FAITE)
            return true;
        if (bPanneMemoire(m_pErreur))
            return false;
    }
    return false;
}

// Reads one item by the text form of its identifier, opened through the current store rather than
// the kind's folder. The kind's folder must already be open in its cursor, as a first or last walk
// or an add leaves it; without it the call fails with nothing reported.
bool CSessionMessagerie::bLitElementParIdentifiant(const stGenreElement& Genre,
                                                   const char16_t* pszIdentifiant, void* pRecord)
{
    if (!bOuvreMagasin())
        return false;
    CCurseurDossier& Curseur = (this->*Genre.pfnCurseur)();
    IMsgStore* pMagasin = m_MagasinCourant.pGetMagasin();
    if (Curseur.Dossier().pGetDossier() == nullptr || pMagasin == nullptr)
        return false;
    CXChaineVMOctets sIdentifiant;
    if (!bIdentifiantDepuisTexte(pszIdentifiant, sIdentifiant, m_pErreur))
        return false;
    ULONG nType = 0;
    IUnknown* pObjet = nullptr;
    const HRESULT nResultat = pMagasin->OpenEntry(sIdentifiant.nLongueur(), pEntree(sIdentifiant),
                                                  &IID_IMessage, MAPI_BEST_ACCESS, &nType, &pObjet);
    // A success that gives no object is reported as MAPI_E_CALL_FAILED.
    if (nResultat != S_OK || pObjet == nullptr)
    {
        if (pObjet != nullptr)
            pObjet->Release();
        RapporteEchecMAPI(m_pErreur, pMagasin, nResultat != S_OK ? nResultat : MAPI_E_CALL_FAILED,
                          0);
        return false;
    }
    // Only a message is read as one: an identifier of a folder or of the store is no item.
    if (nType != MAPI_MESSAGE)
    {
        pObjet->Release();
        if (m_pErreur != nullptr)
            m_pErreur->SetErreur(Genre.nErreurLecture);
        return false;
    }
    CElement Element(m_pErreur, reinterpret_cast<IMessage*>(pObjet));
    const eLectureElement nLecture = Genre.pfnLit(*this, Element, pRecord);
    // LECTURE_AUTRE gets the kind's read error here; any other failed read keeps whatever pfnLit
    // recorded.
    if (nLecture == LECTURE_AUTRE && m_pErreur != nullptr)
        m_pErreur->SetErreur(Genre.nErreurLecture);
    return nLecture == LECTURE_FAITE;
}

// Rewrites the item at the cursor's current row: pfnEcrit writes the fields, the identifier is
// read when the kind changes it, then the item is saved. The record's identifier field changes
// only after the save, so any failure leaves it as it was.
bool CSessionMessagerie::bModifieElement(const stGenreElement& Genre, void* pRecord)
{
    // A kind that needs a session fails here, recording no error, when there is none.
    if (Genre.bSessionRequise && m_pSession == nullptr)
        return false;
    CCurseurDossier& Curseur = (this->*Genre.pfnCurseur)();
    CXChaineVMOctets sIdentifiant;
    if (!Curseur.Lignes().bIdentifiantCourant(sIdentifiant))
    {
        if (m_pErreur != nullptr)
            m_pErreur->SetErreur(Genre.nErreurSansCourant);
        return false;
    }
    CElement Element(m_pErreur, Curseur.Dossier().pOuvreMessage(sIdentifiant));
    CXChaineVM sTexte;
    if (Element.pGetInterface() == nullptr || !Genre.pfnEcrit(*this, Element, pRecord) ||
        (Genre.bIdentifiantModifie && !bIdentifiantElement(Element, sIdentifiant, sTexte)) ||
        !bEnregistreElement(Element, m_pErreur))
        return false;
    if (Genre.bIdentifiantModifie)
        enr::Texte(pRecord, Genre.nIdentifiant) = sTexte;
    return true;
}

// Creates the item in the kind's folder, opening that folder first when needed. After the save the
// record gets the new identifier's text, and the cursor's rows are given that identifier through
// Epingle.
bool CSessionMessagerie::bAjouteElement(const stGenreElement& Genre, void* pRecord)
{
    CCurseurDossier& Curseur = (this->*Genre.pfnCurseur)();
    if (!bDossierCurseur(Curseur))
        return false;
    IMessage* pMessage = nullptr;
    if (!Curseur.Dossier().bCreeMessage(&pMessage))
        return false;
    CElement Element(m_pErreur, pMessage);
    CXChaineVMOctets sIdentifiant;
    CXChaineVM sTexte;
    if (!Genre.pfnEcrit(*this, Element, pRecord) ||
        !bIdentifiantElement(Element, sIdentifiant, sTexte) ||
        !bEnregistreElement(Element, m_pErreur))
        return false;
    enr::Texte(pRecord, Genre.nIdentifiant) = sTexte;
    Curseur.Lignes().Epingle(sIdentifiant);
    return true;
}

// Deletes the item at the cursor's current row; with no current row the kind's error is recorded
// instead.
bool CSessionMessagerie::bSupprimeElement(const stGenreElement& Genre)
{
    if (Genre.bSessionRequise && m_pSession == nullptr)
        return false;
    CCurseurDossier& Curseur = (this->*Genre.pfnCurseur)();
    CXChaineVMOctets sIdentifiant;
    if (!Curseur.Lignes().bIdentifiantCourant(sIdentifiant))
    {
        if (m_pErreur != nullptr)
            m_pErreur->SetErreur(Genre.nErreurSansCourant);
        return false;
    }
    return Curseur.Dossier().bSupprimeMessage(sIdentifiant, 0);
}

// --- Contact searches ----------------------------------------------------------------------------

bool CSessionMessagerie::bChercheContacts(const char16_t* pszTexte1, int32_t nCode1,
                                          const char16_t* pszTexte2, int32_t nCode2, void* pContact)
{
    enr::SetEntier(pContact, enr::ETAT, 1);
    // Code 2 names a property of the contact folder's store: the folder comes first.
    if ((nCode1 == 2 || nCode2 == 2) && !bDossierCurseur(m_CurseurContacts))
        return false;
    auto nTagCode = [this](int32_t nCode) -> ULONG {
        switch (nCode)
        {
        case 1:
            return PROP_TAG(PT_UNICODE, 0x3A11); // surname
        case 2:
        {
            const ULONG nTag = nTagNomme(m_CurseurContacts.Dossier(), NOMME_EMAIL1, PT_UNICODE);
            return nTag != PT_ERROR_TAG_NON_RESOLU ? nTag : 0;
        }
        case 3:
            return PROP_TAG(PT_UNICODE, 0x3A16); // company
        case 4:
            return PROP_TAG(PT_UNICODE, 0x3A06); // given name
        default:
            return 0;
        }
    };
    SPropValue tabValeurs[2]{};
    SRestriction tabCriteres[2]{};
    ULONG nCriteres = 0;
    // An empty second text is dropped like a null one, while an empty first text still makes a
    // criterion.
    const char16_t* tabTextes[2] = {pszTexte1, pszTexte2 != nullptr && pszTexte2[0] != 0 ? pszTexte2
                                                                                         : nullptr};
    const int32_t tabCodes[2] = {nCode1, nCode2};
    for (int i = 0; i < 2; ++i)
    {
        if (tabTextes[i] == nullptr)
            continue;
        // Criteria are packed from index 0, so when only the second text is present it lands in
        // slot 0.
        SPropValue& Valeur = tabValeurs[nCriteres];
        Valeur.ulPropTag = nTagCode(tabCodes[i]);
        Valeur.Value.lpszW = const_cast<LPWSTR>(tabTextes[i]);
        SRestriction& Critere = tabCriteres[nCriteres++];
        Critere.rt = RES_CONTENT;
        Critere.res.resContent.ulFuzzyLevel = FL_LOOSE;
        Critere.res.resContent.ulPropTag = Valeur.ulPropTag;
        Critere.res.resContent.lpProp = &Valeur;
    }
    SRestriction Et{};
    Et.rt = RES_AND;
    Et.res.resAnd.cRes = nCriteres;
    Et.res.resAnd.lpRes = tabCriteres;
    // Checked after the criteria are built, where code 2 asked this folder for its named tag.
    if (m_CurseurContacts.Dossier().bEchecNoms())
        return false;
    SRestriction* pRestriction = nCriteres == 0 ? nullptr : nCriteres == 1 ? &tabCriteres[0] : &Et;
    return bParcourtElements(gstGenreContact, PREMIER, pContact, pRestriction);
}

// Finds a contact whose e-mail address, among the up to three named ones, equals pszNom, and
// failing that one whose display name does. True with bTrouve false when neither matches; false
// only when a step fails. sIdentifiant gets the identifier of the loaded table's current row.
bool CSessionMessagerie::bContactParNom(const char16_t* pszNom, CXChaineVMOctets& sIdentifiant,
                                        bool& bTrouve)
{
    bTrouve = false;
    if (!bDossierCurseur(m_CurseurContacts))
        return false;
    CDossierMAPI& Dossier = m_CurseurContacts.Dossier();
    // Criteria 0 to 2: the e-mail addresses, joined by an OR; 3: the display name.
    SPropValue tabValeurs[4]{};
    SRestriction tabCriteres[4]{};
    auto Egal = [&](ULONG i, ULONG nTag) {
        tabValeurs[i].ulPropTag = nTag;
        tabValeurs[i].Value.lpszW = const_cast<LPWSTR>(pszNom);
        tabCriteres[i].rt = RES_PROPERTY;
        tabCriteres[i].res.resProperty.relop = RELOP_EQ;
        tabCriteres[i].res.resProperty.ulPropTag = nTag;
        tabCriteres[i].res.resProperty.lpProp = &tabValeurs[i];
    };
    ULONG nAdresses = 0;
    // Addresses whose named tag does not resolve are left out, so the OR has zero to three members
    // packed from index 0; index 3 is kept for the display name.
    for (int32_t i = 0; i < 3; ++i)
    {
        const ULONG nTag = nTagNomme(Dossier, NOMME_EMAIL1 + i, PT_UNICODE);
        if (nTag != PT_ERROR_TAG_NON_RESOLU)
            Egal(nAdresses++, nTag);
    }
    if (Dossier.bEchecNoms())
        return false;
    SRestriction Ou{};
    Ou.rt = RES_OR;
    Ou.res.resOr.cRes = nAdresses;
    Ou.res.resOr.lpRes = tabCriteres;
    // The display name is what reading a list gives back for a contact: a list written back as
    // it was read keeps its contacts. Only contacts answer to it, not lists of the same name.
    Egal(3, PR_DISPLAY_NAME_W);
    // The address pass is skipped when no address tag resolved; each pass uses a fresh table.
    for (SRestriction* pCritere : {nAdresses > 0 ? &Ou : nullptr, &tabCriteres[3]})
    {
        if (pCritere == nullptr)
            continue;
        CCurseurLignes Lignes(m_pErreur);
        if (!Dossier.bTableContenu(Lignes))
            return false;
        SizedSPropTagArray(2, Colonnes) = {2, {PR_ENTRYID, PR_MESSAGE_CLASS_W}};
        if (!Lignes.bColonnes(reinterpret_cast<SPropTagArray*>(&Colonnes)))
            return false;
        SPropValue Classe{};
        Classe.ulPropTag = PR_MESSAGE_CLASS_W;
        Classe.Value.lpszW = const_cast<LPWSTR>(u"IPM.Contact");
        // Only the display-name pass is filtered to IPM.Contact; the address pass takes rows of
        // any class.
        if (pCritere != &Ou && !Lignes.bAjouteFiltre(Classe))
            return bErreurMemoire();
        if (!Lignes.bRestreint(pCritere) || !Lignes.bCharge(0))
            return false;
        bTrouve = Lignes.bIdentifiantCourant(sIdentifiant);
        if (bTrouve)
            return true;
    }
    return true;
}
