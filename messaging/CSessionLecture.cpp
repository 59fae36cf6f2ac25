// Reading e-mail: the e-mail cursor's messages copied one at a time into the host's e-mail
// record, deleting them, saving an attachment, counting them, and the spooler's send and
// receive.
#include "CSessionMessagerie.h"

#include "CourrielVM.h"
#include "ErreursMessagerie.h"
#include "FluxCourriel.h"
#include "IdentifiantsMAPI.h"
#include "LiaisonMAPI.h"
#include "RapportMAPI.h"

#include <runtime/dates/DateHeure.h>
#include <runtime/errors/CXError.h>
#include <runtime/files/CXStream.h>
#include <runtime/files/Chemins.h>
#include <runtime/files/Fichiers.h>

#include <platform/Error.h>
#include <platform/File.h>
#include <platform/Time.h>

#include <string>

namespace
{
// The same wide property PR_1035_W that sending reads; reading copies it into the record's
// TEXTE_1035 field.
constexpr ULONG PR_1035_W = PROP_TAG(PT_UNICODE, 0x1035);
// Flags for FlushQueues: the send queue, the receive queue, and no user interface.
constexpr ULONG FLUSH_ENVOI_RECEPTION = FLUSH_UPLOAD | FLUSH_DOWNLOAD | FLUSH_NO_UI;
// Names tried for an attachment's temporary file before the save gives up.
constexpr int32_t ESSAIS_TEMPORAIRE = 100;

// Gives the length in characters up to the terminator; every caller passes only non-null texts.
size_t nLongueur(const char16_t* psz)
{
    return std::char_traits<char16_t>::length(psz);
}

// A zero-length text is assigned as null with length 0, so the field ends up empty instead of
// taking the pointer.
void AffecteTexte(CXChaineVM& s, const char16_t* psz, size_t n)
{
    s.nAffecte(n > 0 ? psz : nullptr, static_cast<uint32_t>(n));
}

// "NO" in the options: only messages whose read flag is clear; one whose flags cannot be had
// is taken.
bool bAccepte(const char16_t* pszOptions, IMessage* pMessage)
{
    // Null options, or options with no "NO" anywhere in them, accept every message without reading
    // its flags.
    if (pszOptions == nullptr ||
        std::u16string_view(pszOptions).find(u"NO") == std::u16string_view::npos)
        return true;
    CProprietesMAPI Message(nullptr);
    Message.SetInterface(pMessage);
    // A message whose flags cannot be read, or come back with a type other than a long, is taken
    // rather than skipped.
    if (!Message.bLitUne(PR_MESSAGE_FLAGS))
        return true;
    const SPropValue* p = Message.pValeur(0);
    if (p == nullptr || PROP_TYPE(p->ulPropTag) != PT_LONG)
        return true;
    return (static_cast<ULONG>(p->Value.l) & MSGFLAG_READ) == 0;
}

// A text property into a field when it comes back as a text; otherwise the field keeps its value.
void TexteDe(CProprietesMAPI& Message, ULONG nTag, CXChaineVM& sChamp)
{
    if (!Message.bLitUne(nTag))
        return;
    // An absent or non-text value leaves the field as it was.
    if (const char16_t* psz = CProprietesMAPI::pszTexte(Message.pValeur(0)))
        AffecteTexte(sChamp, psz, nLongueur(psz));
}

// A text property's stream into the field, emptied first.
void FluxTexte(IMessage* pMessage, ULONG nTag, CXChaineVM& sChamp)
{
    // Emptying first means that a message without this property leaves the field empty, not
    // holding the text it had before.
    sChamp.Libere();
    IUnknown* pObjet = nullptr;
    // The property is opened with no flags, so read only; a success that returns no object is
    // treated like a failure.
    if (FAILED(pMessage->OpenProperty(nTag, nullptr, 0, 0, &pObjet)) || pObjet == nullptr)
    {
        if (pObjet != nullptr)
            pObjet->Release();
        return;
    }
    stTenu<IStream> Flux(reinterpret_cast<IStream*>(pObjet));
    LitFluxTexte(Flux.p, sChamp);
}

// Every row of a table a message hands out, with the columns given (null: the table's own).
bool bChargeTable(IMAPITable* pTable, const SPropTagArray* pColonnes, CCurseurLignes& Lignes)
{
    // The cursor takes the table, and the reference the caller handed in is released here straight
    // away.
    Lignes.SetTable(pTable, true);
    pTable->Release();
    // When columns are given they are set before loading; bCharge(0) then loads the rows.
    return (pColonnes == nullptr || Lignes.bColonnes(pColonnes)) && Lignes.bCharge(0);
}

// Columns for the attachment table: PR_ATTACH_NUM lets an attachment be opened, and
// PR_ATTACH_FILENAME_W gives the name that reading lists and that bSauvePieceJointe matches.
SizedSPropTagArray(5, gColonnesPieces) = {
    5, {PR_ROWID, PR_ATTACH_FILENAME_W, PR_ATTACH_NUM, PR_ATTACH_SIZE, PR_ATTACH_FILENAME_W}};

bool bTablePieces(IMessage* pMessage, CCurseurLignes& Lignes, CXError* pErreur)
{
    IMAPITable* pTable = nullptr;
    const HRESULT nResultat = pMessage->GetAttachmentTable(0, &pTable);
    if (FAILED(nResultat) || pTable == nullptr)
    {
        // A success that returns a null table is reported as MAPI_E_CALL_FAILED.
        RapporteEchecMAPI(pErreur, pMessage, FAILED(nResultat) ? nResultat : MAPI_E_CALL_FAILED, 0);
        return false;
    }
    return bChargeTable(pTable, reinterpret_cast<SPropTagArray*>(&gColonnesPieces), Lignes);
}
} // namespace

// Records a not-found error with no object only when nothing is recorded yet, so a more precise
// earlier error stays; it always returns false, so callers can return its result.
bool CSessionMessagerie::bEchecDossier() const
{
    if (m_pErreur != nullptr && m_pErreur->nGetNiveau() == NIVEAU_AUCUNE_ERREUR)
        RapporteEchecMAPI(m_pErreur, static_cast<IMAPIProp*>(nullptr), MAPI_E_NOT_FOUND, 0);
    return false;
}

bool CSessionMessagerie::bAUnDossierCourriel()
{
    // True when the message cursor has an open folder; otherwise the not-found failure of
    // bEchecDossier.
    return m_CurseurMessages.Dossier().pGetDossier() != nullptr || bEchecDossier();
}

IMessage* CSessionMessagerie::pOuvreCourriel(const CXChaineVMOctets& sIdentifiant)
{
    // Messages are opened only in the current store; when no store is open, nothing is reported.
    IMsgStore* pMagasin = m_MagasinCourant.pGetMagasin();
    if (pMagasin == nullptr)
        return nullptr;
    ULONG nType = 0;
    IUnknown* pObjet = nullptr;
    HRESULT nResultat = pMagasin->OpenEntry(sIdentifiant.nLongueur(), pEntree(sIdentifiant),
                                            nullptr, MAPI_BEST_ACCESS, &nType, &pObjet);
    // Only an exact S_OK with a message object counts; the caller then owns the returned reference
    // and has to release it.
    if (nResultat == S_OK && pObjet != nullptr && nType == MAPI_MESSAGE)
        return reinterpret_cast<IMessage*>(pObjet);
    // Anything else than a message is not used as one.
    if (pObjet != nullptr)
        pObjet->Release();
    // S_OK with the wrong object type is reported as an invalid entry identifier; a success code
    // other than S_OK is reported as it came.
    if (nResultat == S_OK)
        nResultat = MAPI_E_INVALID_ENTRYID;
    RapporteEchecMAPI(m_pErreur, pMagasin, nResultat, 0);
    return nullptr;
}

IMessage* CSessionMessagerie::pOuvreCourrielParTexte(const char16_t* pszIdentifiant,
                                                     CXChaineVMOctets& sIdentifiant)
{
    // The store has to be open and the cursor's folder present before the text is turned into a
    // binary identifier, which sIdentifiant then holds for the caller.
    if (!bOuvreMagasin() || !bAUnDossierCourriel() ||
        !bIdentifiantDepuisTexte(pszIdentifiant, sIdentifiant, m_pErreur))
        return nullptr;
    return pOuvreCourriel(sIdentifiant);
}

// Copies one message into the record: the To and Cc addresses, the subject, the plain and HTML
// bodies when bEntier is set, the delivery date, the sender, the attachment names when bEntier is
// set, and the identifiers. Parts that cannot be read are skipped; it always returns true and
// marks the record as read for this session.
bool CSessionMessagerie::bLitDansRecord(IMessage* pMessage, const CCourrielVM& Courriel,
                                        bool bEntier)
{
    // Lists are appended to: the host hands an empty record.
    {
        CXTableauChaineVM& tabA = Courriel.Liste(courriel::A);
        CXTableauChaineVM& tabCc = Courriel.Liste(courriel::CC);
        IMAPITable* pTable = nullptr;
        if (!FAILED(pMessage->GetRecipientTable(0, &pTable)) && pTable != nullptr)
        {
            CCurseurLignes Lignes(m_pErreur);
            if (bChargeTable(pTable, nullptr, Lignes))
            {
                // Only To and Cc rows are kept; Bcc rows, and rows lacking a type or a text
                // address, are skipped.
                for (ULONG i = 0; i < Lignes.nGetNbLignes(); ++i)
                {
                    const SRow& Ligne = *Lignes.pLigne(i);
                    const SPropValue* pType = CCurseurLignes::pColonne(Ligne, PR_RECIPIENT_TYPE);
                    const char16_t* pszAdresse = CProprietesMAPI::pszTexte(
                        CCurseurLignes::pColonne(Ligne, PR_EMAIL_ADDRESS_W));
                    if (pType == nullptr || pszAdresse == nullptr)
                        continue;
                    if (pType->Value.l == MAPI_TO)
                        tabA.bAjouteTexte(pszAdresse);
                    else if (pType->Value.l == MAPI_CC)
                        tabCc.bAjouteTexte(pszAdresse);
                }
            }
        }
        else if (pTable != nullptr)
            pTable->Release();
        // The counts are set from the lists even when the recipient table could not be had.
        Courriel.SetEntier(courriel::NB_A, tabA.nGetNombre());
        Courriel.SetEntier(courriel::NB_CC, tabCc.nGetNombre());
    }
    CProprietesMAPI Message(m_pErreur);
    Message.SetInterface(pMessage);
    TexteDe(Message, PR_SUBJECT_W, Courriel.Texte(courriel::SUJET));
    // The bodies are streamed only for a full read; a header read leaves those fields untouched.
    if (bEntier)
    {
        FluxTexte(pMessage, PR_BODY_W, Courriel.Texte(courriel::CORPS));
        FluxTexte(pMessage, PR_BODY_HTML_W, Courriel.Texte(courriel::CORPS_HTML));
    }
    if (Message.bLitUne(PR_MESSAGE_DELIVERY_TIME))
    {
        const SPropValue* p = Message.pValeur(0);
        SYSTEMTIME Heure{};
        // The FILETIME is turned into a SYSTEMTIME, then into the runtime's date type, then into
        // text in DATE; any failure leaves DATE as it was.
        if (p != nullptr && PROP_TYPE(p->ulPropTag) == PT_SYSTIME &&
            FileTimeToSystemTime(&p->Value.ft, &Heure))
        {
            DATEHEURE Date;
            DateHeureDepuisSystemTime(Date, Heure);
            nDateHeureVersChaineVM(Date, Courriel.Texte(courriel::DATE));
        }
    }
    TexteDe(Message, PR_SENDER_NAME_W, Courriel.Texte(courriel::EXPEDITEUR));
    TexteDe(Message, PR_SENDER_EMAIL_ADDRESS_W, Courriel.Texte(courriel::ADRESSE_EXPEDITEUR));
    // Attachment names follow the table's row order; when the table fails, NB_PIECES is still set
    // from the list.
    if (bEntier)
    {
        CXTableauChaineVM& tabPieces = Courriel.Liste(courriel::PIECES);
        CCurseurLignes Lignes(m_pErreur);
        if (bTablePieces(pMessage, Lignes, m_pErreur))
        {
            for (ULONG i = 0; i < Lignes.nGetNbLignes(); ++i)
            {
                if (const char16_t* psz = CProprietesMAPI::pszTexte(
                        CCurseurLignes::pColonne(*Lignes.pLigne(i), PR_ATTACH_FILENAME_W)))
                    tabPieces.bAjouteTexte(psz);
            }
        }
        Courriel.SetEntier(courriel::NB_PIECES, tabPieces.nGetNombre());
    }
    // This is the same identifier read as after sending: the binary entry identifier as text, plus
    // the PR_1035_W text.
    SizedSPropTagArray(2, Tags) = {2, {PR_ENTRYID, PR_1035_W}};
    if (Message.bLit(reinterpret_cast<SPropTagArray*>(&Tags), false))
    {
        CXChaineVMOctets sIdentifiant;
        CXChaineW sTexte;
        if (CProprietesMAPI::bBinaire(Message.pValeurTag(PR_ENTRYID), sIdentifiant) &&
            bTexteIdentifiant(sIdentifiant, sTexte))
            AffecteTexte(Courriel.Texte(courriel::IDENTIFIANT), sTexte.pszGet(),
                         sTexte.nLongueur());
        if (const char16_t* psz = CProprietesMAPI::pszTexte(Message.pValeurTag(PR_1035_W)))
            AffecteTexte(Courriel.Texte(courriel::TEXTE_1035), psz, nLongueur(psz));
    }
    Message.SetInterface(nullptr);
    // The record is marked as read and tagged with this session's identifier.
    Courriel.SetEntier(courriel::ETAT, ETAT_COURRIEL_LU);
    Courriel.SetEntier(courriel::SESSION, m_nIdentifiant);
    return true;
}

// Reads from the message cursor's current row, moving first for next and previous; rows whose
// message bAccepte rejects are passed over in the same direction. With LECTURE_SUIVANT, "NO" in
// the options and the next two messages already read, the cursor moves three times and fills the
// record from the third.
bool CSessionMessagerie::bLitDepuisLigne(eLecture nLecture, const char16_t* pszOptions,
                                         void* pCourriel, bool bEntier)
{
    CCurseurLignes& Lignes = m_CurseurMessages.Lignes();
    const bool bArriere = nLecture == LECTURE_DERNIER || nLecture == LECTURE_PRECEDENT;
    // First and last read the row the cursor is already on; every later turn of the loop moves.
    bool bDeplace = nLecture == LECTURE_SUIVANT || nLecture == LECTURE_PRECEDENT;
    for (;;)
    {
        if (bDeplace)
        {
            if (bArriere)
                Lignes.Precedent();
            else
                Lignes.Suivant();
        }
        bDeplace = true;
        // Running off the end counts as success, with the record left in the empty state that
        // bLitCourriel set.
        if (Lignes.bEnFin())
            return true;
        CXChaineVMOctets sIdentifiant;
        // A row without an identifier, or a message that cannot be opened, stops the scan with a
        // failure.
        if (!Lignes.bIdentifiantCourant(sIdentifiant))
            return false;
        IMessage* pMessage = pOuvreCourriel(sIdentifiant);
        if (pMessage == nullptr)
            return false;
        // Each opened message is released at the end of its turn, whether it was read or skipped.
        stTenu<IMessage> Message(pMessage);
        if (bAccepte(pszOptions, pMessage))
            return bLitDansRecord(pMessage, CCourrielVM(pCourriel), bEntier);
    }
}

bool CSessionMessagerie::bLitCourriel(eLecture nLecture, const char16_t* pszOptions,
                                      void* pCourriel, bool bEntier)
{
    if (pCourriel == nullptr)
        return false;
    // The record starts as empty, the state it keeps when no message is found.
    CCourrielVM(pCourriel).SetEntier(courriel::ETAT, ETAT_COURRIEL_VIDE);
    if (nLecture == LECTURE_PREMIER || nLecture == LECTURE_DERNIER)
    {
        // First and last clear any search and reopen the cursor on IPM.Note items; next and
        // previous carry on from where the cursor is, search included.
        m_CurseurMessages.bFixeRecherche(0, nullptr);
        if (!m_CurseurMessages.bOuvre(u"IPM.Note", nullptr))
            return bEchecDossier();
        // Dernier puts the cursor on the last row, so that bLitDepuisLigne reads it without
        // moving.
        if (nLecture == LECTURE_DERNIER)
            m_CurseurMessages.Lignes().Dernier();
    }
    return bLitDepuisLigne(nLecture, pszOptions, pCourriel, bEntier);
}

bool CSessionMessagerie::bChercheCourriel(int32_t nDrapeaux, const char16_t* pszTexte,
                                          const char16_t* pszOptions, void* pCourriel)
{
    if (pCourriel == nullptr)
        return false;
    CCourrielVM(pCourriel).SetEntier(courriel::ETAT, ETAT_COURRIEL_VIDE);
    // A failure of bFixeRecherche is taken as running out of memory.
    if (!m_CurseurMessages.bFixeRecherche(nDrapeaux, pszTexte))
    {
        RapporteEchecMAPI(m_pErreur, static_cast<IMAPIProp*>(nullptr), MAPI_E_NOT_ENOUGH_MEMORY, 0);
        return false;
    }
    // Flags without a criterion fail with nothing recorded.
    if (!m_CurseurMessages.bOuvre(u"IPM.Note", nullptr))
        return (nDrapeaux & CCurseurMessages::RECHERCHES) == 0 ? false : bEchecDossier();
    // Search results are read header-only, starting from the first matching row.
    return bLitDepuisLigne(LECTURE_PREMIER, pszOptions, pCourriel, false);
}

bool CSessionMessagerie::bLitCourrielParIdentifiant(const char16_t* pszIdentifiant, void* pCourriel,
                                                    bool bEntier)
{
    // A null record stops the call before anything is opened, with nothing recorded.
    CXChaineVMOctets sIdentifiant;
    IMessage* pMessage =
        pCourriel != nullptr ? pOuvreCourrielParTexte(pszIdentifiant, sIdentifiant) : nullptr;
    if (pMessage == nullptr)
        return false;
    stTenu<IMessage> Message(pMessage);
    return bLitDansRecord(pMessage, CCourrielVM(pCourriel), bEntier);
}

// --- Deleting ------------------------------------------------------------------------------------

bool CSessionMessagerie::bSupprimeCourriel(const CXChaineVMOctets& sIdentifiant)
{
    // The deleted-items folder is opened first: it is the target of the move, and without it
    // nothing is deleted.
    IMAPIFolder* pCorbeille =
        m_MagasinCourant.pOuvreDossier(m_MagasinCourant.Identifiant(ID_ELEMENTS_SUPPRIMES));
    if (pCorbeille == nullptr)
        return bEchecDossier();
    stTenu<IMAPIFolder> Corbeille(pCorbeille);
    IMessage* pMessage = pOuvreCourriel(sIdentifiant);
    if (pMessage == nullptr)
        return false;
    CProprietesMAPI Message(m_pErreur);
    Message.SetInterface(pMessage);
    // The message is released right after being handed to the holder; the holder then reads the
    // identifier of its parent folder.
    pMessage->Release();
    CXChaineVMOctets sParent;
    if (!Message.bIdentifiantParent(sParent))
        return false;
    Message.SetInterface(nullptr);
    // The folder that holds the message is asked to delete or move it.
    IMAPIFolder* pParent = m_MagasinCourant.pOuvreDossier(sParent);
    if (pParent == nullptr)
        return bEchecDossier();
    CDossierMAPI Parent(m_pErreur);
    Parent.SetDossier(pParent);
    pParent->Release();
    bool bReussi;
    // Inside deleted items the message is deleted; anywhere else it goes to the deleted-items
    // folder through bCopieMessages with true.
    if (bDansElementsSupprimes(Parent.pGetDossier()))
        bReussi = Parent.bSupprimeMessage(sIdentifiant, 0);
    else
    {
        SBinary Entree{sIdentifiant.nLongueur(), const_cast<uint8_t*>(sIdentifiant.pGet())};
        ENTRYLIST Liste{1, &Entree};
        bReussi = Parent.bCopieMessages(&Liste, pCorbeille, true);
    }
    // Removing the row keeps the cursor from offering a message that is no longer there.
    if (bReussi)
        m_CurseurMessages.Lignes().RetireLigne(sIdentifiant);
    return bReussi;
}

bool CSessionMessagerie::bSupprimeCourrielCourant()
{
    CXChaineVMOctets sIdentifiant;
    if (!m_CurseurMessages.Lignes().bIdentifiantCourant(sIdentifiant))
    {
        // With no current row, ERREUR_MESS_AUCUN_COURRIEL is set without a system code.
        if (m_pErreur != nullptr)
            m_pErreur->SetErreur(ERREUR_MESS_AUCUN_COURRIEL);
        return false;
    }
    return bSupprimeCourriel(sIdentifiant);
}

bool CSessionMessagerie::bSupprimeCourrielParIdentifiant(const char16_t* pszIdentifiant)
{
    CXChaineVMOctets sIdentifiant;
    IMessage* pMessage = pOuvreCourrielParTexte(pszIdentifiant, sIdentifiant);
    if (pMessage == nullptr)
        return false;
    // The message is opened only to check it and to get its binary identifier; bSupprimeCourriel
    // opens it again.
    pMessage->Release();
    return bSupprimeCourriel(sIdentifiant);
}

// --- Attachments ---------------------------------------------------------------------------------

bool CSessionMessagerie::bSauveDonneesPiece(IAttach* pPiece, const char16_t* pszChemin)
{
    // Written beside the target and put in its place once whole: a failure leaves the target as
    // it was and nothing beside it. The target is resolved once, as the file stream resolves a
    // path, so that the temporary file, the rename and any delete name the same files; every
    // file error names the path the caller gave.
    const char16_t* pszNom = pszChemin != nullptr ? pszChemin : u"";
    // A failure to give the stream the caller's path for its errors is reported as a memory error.
    CXStream Fichier;
    if (!Fichier.bSetNomErreur(pszNom))
        return bErreurMemoire();
    // A file error carries no id of its own: the component's, so that the caller tells it from
    // no error at all.
    auto CopieErreurFichier = [&] {
        if (m_pErreur != nullptr && Fichier.pGetErreur() != nullptr)
        {
            m_pErreur->Copie(*Fichier.pGetErreur());
            m_pErreur->SetIdErreur(ERREUR_MESS_FICHIER);
        }
    };
    // The file could not be made where the caller asked: the platform's reason, and the path as
    // given (never the temporary's name, which the caller does not know).
    auto ErreurCreation = [&] {
        // GetLastError is read before anything else runs, so the platform's code is the one from
        // the step that failed.
        const DWORD nErreur = GetLastError();
        if (m_pErreur == nullptr)
            return false;
        m_pErreur->Efface();
        m_pErreur->SetNiveau(NIVEAU_ERREUR_GRAVE);
        m_pErreur->SetIdErreur(ERREUR_MESS_FICHIER);
        m_pErreur->SetErreurSysteme(static_cast<int32_t>(nErreur));
        m_pErreur->SetIdentiteComposante(true);
        m_pErreur->AjouteMessage(MESSAGE_FICHIER_NON_CREE, pszNom);
        m_pErreur->AjouteEIT(EIT_SRCFILE, pszNom);
        return false;
    };
    char16_t szCible[TAILLE_CHEMIN + 1];
    size_t nNecessaire = 0;
    // A path too long for the buffer is reported as a name out of range; nNecessaire holds the
    // size that would have been needed.
    if (!bCheminAbsolu(szCible, TAILLE_CHEMIN + 1, pszNom, &nNecessaire, nullptr))
    {
        if (nNecessaire > TAILLE_CHEMIN + 1)
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return ErreurCreation();
    }
    // A name of its own, made by an exclusive create: a file already there, the user's own
    // "<path>.partiel" among them, is never written over nor deleted.
    CXChaineW sTemporaire;
    bool bOuvert = false;
    for (int32_t n = 0; n < ESSAIS_TEMPORAIRE && !bOuvert; ++n)
    {
        // The names tried are "<target>.partiel", then "<target>.1.partiel" up to
        // "<target>.99.partiel"; for a target C:\d\f.txt the second try is C:\d\f.txt.1.partiel.
        sTemporaire.Formate(n == 0 ? u"%s.partiel" : u"%s.%d.partiel", szCible, n);
        bOuvert = Fichier.bOuvre(sTemporaire, GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_NEW, 0x10000000,
                                 nullptr) != 0;
        const DWORD nErreur = GetLastError();
        // Only a name that already exists moves on to the next one; any other create error ends
        // the tries at once.
        if (!bOuvert && nErreur != ERROR_FILE_EXISTS && nErreur != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!bOuvert)
        return ErreurCreation();
    IUnknown* pObjet = nullptr;
    // The attachment's data is opened read only, as a stream.
    const HRESULT nResultat = pPiece->OpenProperty(PR_ATTACH_DATA_BIN, nullptr, 0, 0, &pObjet);
    bool bReussi = !FAILED(nResultat) && pObjet != nullptr;
    if (!bReussi)
    {
        if (pObjet != nullptr)
            pObjet->Release();
        RapporteEchecMAPI(m_pErreur, pPiece, FAILED(nResultat) ? nResultat : MAPI_E_CALL_FAILED, 0);
    }
    else
    {
        stTenu<IStream> Flux(reinterpret_cast<IStream*>(pObjet));
        HRESULT nLecture = S_OK;
        bReussi = bCopieDepuisFlux(Flux.p, Fichier, nLecture);
        // A failed read of the attachment's stream is recorded as a MAPI error; a failed write
        // keeps the stream's file error.
        if (FAILED(nLecture))
            RapporteEchecMAPI(m_pErreur, static_cast<IMAPIProp*>(nullptr), nLecture, 0);
        if (!bReussi && Fichier.pGetErreur() != nullptr &&
            Fichier.pGetErreur()->nGetNiveau() > NIVEAU_AUCUNE_ERREUR)
            CopieErreurFichier();
    }
    // A failed close turns success into failure and records the file error; after an earlier
    // failure, the first error stays.
    if (!Fichier.bFerme())
    {
        if (bReussi)
            CopieErreurFichier();
        bReussi = false;
    }
    // The rename replaces any file at the target; a failed rename reports the platform error
    // against the path the caller gave.
    if (bReussi && !MoveFileExW(sTemporaire, szCible, MOVEFILE_REPLACE_EXISTING))
    {
        ErreurCreation();
        bReussi = false;
    }
    // On any failure the temporary file is removed, and the target keeps its old content.
    if (!bReussi)
        DeleteFileW(sTemporaire);
    return bReussi;
}

// Saves the attachment whose file name is exactly pszPiece, from the message named by the record's
// identifier field, to pszChemin. When several attachments share that name, each is tried in table
// order until one saves.
bool CSessionMessagerie::bSauvePieceJointe(void* pCourriel, const char16_t* pszPiece,
                                           const char16_t* pszChemin)
{
    if (pCourriel == nullptr)
        return false;
    CXChaineVMOctets sIdentifiant;
    IMessage* pMessage = pOuvreCourrielParTexte(
        CCourrielVM(pCourriel).Texte(courriel::IDENTIFIANT).pGet(), sIdentifiant);
    if (pMessage == nullptr)
        return false;
    stTenu<IMessage> Message(pMessage);
    CCurseurLignes Lignes(m_pErreur);
    if (!bTablePieces(pMessage, Lignes, m_pErreur))
        return false;
    // The name comparison is exact, case included.
    const std::u16string_view sPiece(pszPiece != nullptr ? pszPiece : u"");
    for (ULONG i = 0; i < Lignes.nGetNbLignes(); ++i)
    {
        const SRow& Ligne = *Lignes.pLigne(i);
        const char16_t* pszNom =
            CProprietesMAPI::pszTexte(CCurseurLignes::pColonne(Ligne, PR_ATTACH_FILENAME_W));
        const SPropValue* pNumero = CCurseurLignes::pColonne(Ligne, PR_ATTACH_NUM);
        if (pszNom == nullptr || sPiece != pszNom || pNumero == nullptr ||
            PROP_TYPE(pNumero->ulPropTag) != PT_LONG)
            continue;
        IAttach* pPiece = nullptr;
        const HRESULT nResultat =
            pMessage->OpenAttach(static_cast<ULONG>(pNumero->Value.l), nullptr, 0, &pPiece);
        if (FAILED(nResultat) || pPiece == nullptr)
        {
            if (pPiece != nullptr)
                pPiece->Release();
            // A failure to open the attachment is recorded as ERREUR_MESS_MAGASINS with the MAPI
            // code.
            if (m_pErreur != nullptr)
            {
                m_pErreur->SetErreur(ERREUR_MESS_MAGASINS);
                m_pErreur->SetErreurSysteme(FAILED(nResultat) ? nResultat : MAPI_E_CALL_FAILED);
            }
            return false;
        }
        stTenu<IAttach> Piece(pPiece);
        if (bSauveDonneesPiece(pPiece, pszChemin))
            return true;
    }
    // With no attachment of that name, or none that saved, the result is false; when nothing
    // matched, nothing is recorded here.
    return false;
}

// --- Count, send and receive ---------------------------------------------------------------------

bool CSessionMessagerie::bNombreCourriels(int32_t& nNombre)
{
    // The count uses the cursor's folder, so that folder has to be present; the cursor itself is
    // not opened.
    if (!bOuvreMagasin() || !bAUnDossierCourriel())
        return false;
    // Every item of the folder counts, not only the e-mail the cursor keeps.
    CCurseurLignes Lignes(m_pErreur);
    ULONG n = 0;
    if (!m_CurseurMessages.Dossier().bTableContenu(Lignes) || !Lignes.bNombreLignes(n))
        return false;
    nNombre = static_cast<int32_t>(n);
    return true;
}

// Asks the MAPI spooler to flush both queues: the session's status table is restricted to the
// spooler's row, and that row's entry identifier opens its status object.
bool CSessionMessagerie::bEnvoieEtRecoit()
{
    if (!bOuvreMagasin())
        return false;
    IMAPITable* pTable = nullptr;
    HRESULT nResultat = m_pSession->GetStatusTable(MAPI_UNICODE, &pTable);
    if (FAILED(nResultat) || pTable == nullptr)
    {
        if (pTable != nullptr)
            pTable->Release();
        RapporteEchecMAPI(m_pErreur, m_pSession, FAILED(nResultat) ? nResultat : MAPI_E_CALL_FAILED,
                          0);
        return false;
    }
    CCurseurLignes Lignes(m_pErreur);
    Lignes.SetTable(pTable, false);
    pTable->Release();
    SizedSPropTagArray(2, Colonnes) = {2, {PR_ENTRYID, PR_RESOURCE_TYPE}};
    SPropValue Spouleur{};
    Spouleur.ulPropTag = PR_RESOURCE_TYPE;
    Spouleur.Value.l = MAPI_SPOOLER;
    SRestriction Restriction{};
    Restriction.rt = RES_PROPERTY;
    Restriction.res.resProperty.relop = RELOP_EQ;
    Restriction.res.resProperty.ulPropTag = PR_RESOURCE_TYPE;
    Restriction.res.resProperty.lpProp = &Spouleur;
    // Setting the columns, setting the restriction and loading can each fail the call, and the
    // error is then left to the cursor.
    if (!Lignes.bColonnes(reinterpret_cast<SPropTagArray*>(&Colonnes)) ||
        !Lignes.bRestreint(&Restriction) || !Lignes.bCharge(0))
        return false;
    CXChaineVMOctets sIdentifiant;
    // An empty result means there is no spooler row; it is reported against the session as not
    // found.
    if (!Lignes.bIdentifiantCourant(sIdentifiant))
    {
        RapporteEchecMAPI(m_pErreur, m_pSession, MAPI_E_NOT_FOUND, 0);
        return false;
    }
    ULONG nType = 0;
    IUnknown* pObjet = nullptr;
    nResultat = m_pSession->OpenEntry(sIdentifiant.nLongueur(), pEntree(sIdentifiant),
                                      &IID_IMAPIStatus, MAPI_BEST_ACCESS, &nType, &pObjet);
    if (FAILED(nResultat) || pObjet == nullptr)
    {
        if (pObjet != nullptr)
            pObjet->Release();
        RapporteEchecMAPI(m_pErreur, m_pSession, FAILED(nResultat) ? nResultat : MAPI_E_CALL_FAILED,
                          0);
        return false;
    }
    stTenu<IMAPIStatus> Statut(reinterpret_cast<IMAPIStatus*>(pObjet));
    // Sending and receiving run without a user interface.
    nResultat = Statut.p->FlushQueues(0, 0, nullptr, FLUSH_ENVOI_RECEPTION);
    if (FAILED(nResultat))
    {
        RapporteEchecMAPI(m_pErreur, Statut.p, nResultat, 0);
        return false;
    }
    return true;
}
