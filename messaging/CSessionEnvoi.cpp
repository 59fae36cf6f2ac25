// Sending an e-mail: a message made in the store's creation folder from the host's e-mail record,
// its recipients, subject, body and attached files, then submitted.
#include "CSessionMessagerie.h"

#include "CourrielVM.h"
#include "ErreursMessagerie.h"
#include "IdentifiantsMAPI.h"
#include "LiaisonMAPI.h"
#include "RapportMAPI.h"

#include <runtime/errors/CXError.h>
#include <runtime/files/CXStream.h>
#include <runtime/files/Chemins.h>
#include <runtime/files/Fichiers.h>
#include <runtime/frame/MessagesModule.h>

#include <platform/File.h>

#include <cstring>
#include <string>

namespace
{
constexpr uint32_t TAILLE_BLOC_PIECE = 4096;
// The SMTP bit of PR_MSG_STATUS.
constexpr LONG STATUT_SMTP = 0x20000;
// Property 0x1035, read as the wide text it is.
constexpr ULONG PR_1035_W = PROP_TAG(PT_UNICODE, 0x1035);

// Releases an interface when the holder goes.
template <typename I> struct stTenu
{
    I* p = nullptr;
    stTenu() = default;
    explicit stTenu(I* pInterface) : p(pInterface) {}
    ~stTenu()
    {
        if (p != nullptr)
            p->Release();
    }
    // Copying is deleted so that two holders never release the same reference twice.
    stTenu(const stTenu&) = delete;
    stTenu& operator=(const stTenu&) = delete;
};

// The holder's text with its length; a null element counts as empty.
const char16_t* pszElement(const CXTableauChaineVM& tab, int32_t i, uint32_t& n)
{
    // n receives the element's length; callers that only need sizes ignore the returned pointer,
    // as the first pass of bDestinataires does.
    const CXChaineVM& s = tab[i];
    n = s.nLongueur();
    return s.pGet();
}

// One recipient list of the e-mail record: the field of its addresses, the field of its count, and
// the MAPI recipient type its entries get.
struct stListeAdresses
{
    size_t nChamp;
    size_t nNombre;
    LONG nType;
};
// This order sets the order of entries in the list given to the message: To first, then Cc, then
// Bcc.
constexpr stListeAdresses gtabListes[] = {{courriel::A, courriel::NB_A, MAPI_TO},
                                          {courriel::CC, courriel::NB_CC, MAPI_CC},
                                          {courriel::CCI, courriel::NB_CCI, MAPI_BCC}};

// The recipients of the record's three lists, unresolved; false when an address was empty,
// memory ran out or the message refused them.
bool bDestinataires(IMessage* pMessage, const CCourrielVM& Courriel)
{
    // The first pass only measures, so that one allocation holds the ADRLIST header with its
    // entries and, right after it, every address text with its terminator.
    size_t nAdresses = 0;
    size_t nCaracteres = 0;
    for (const stListeAdresses& Liste : gtabListes)
    {
        const int32_t nPris = Courriel.nPris(Liste.nChamp, Liste.nNombre);
        for (int32_t i = 0; i < nPris; ++i)
        {
            uint32_t n = 0;
            pszElement(Courriel.Liste(Liste.nChamp), i, n);
            nCaracteres += size_t{n} + 1;
        }
        nAdresses += static_cast<size_t>(nPris);
    }
    // CbNewADRLIST gives the size of the header and entry array for nAdresses entries; the address
    // text starts at that offset.
    const size_t nTexte = CbNewADRLIST(nAdresses);
    const size_t nTaille = nTexte + nCaracteres * sizeof(char16_t);
    // Each address gets four property values, kept in a second block; entries point into it in
    // groups of four.
    const size_t nTailleValeurs = nAdresses * 4 * sizeof(SPropValue);
    // The allocator takes a ULONG, so a size past 32 bits fails here instead of being cut.
    if (nTaille > 0xFFFFFFFFu || nTailleValeurs > 0xFFFFFFFFu)
        return false;
    auto* pListe = static_cast<ADRLIST*>(pAlloueMAPI(static_cast<ULONG>(nTaille)));
    if (pListe == nullptr)
        return false;
    // Zeroing leaves cEntries at 0, the count that the second pass grows as it fills entries.
    std::memset(pListe, 0, nTaille);
    auto* pValeurs = static_cast<SPropValue*>(pAlloueMAPI(static_cast<ULONG>(nTailleValeurs)));
    // With no address at all the values block has zero bytes, so only a null result for a non-zero
    // size is a failure.
    if (pValeurs == nullptr && nTailleValeurs > 0)
    {
        LibereMAPI(pListe);
        return false;
    }
    char16_t* pTexte = reinterpret_cast<char16_t*>(reinterpret_cast<uint8_t*>(pListe) + nTexte);
    bool bReussi = true;
    for (const stListeAdresses& Liste : gtabListes)
    {
        const int32_t nPris = Courriel.nPris(Liste.nChamp, Liste.nNombre);
        for (int32_t i = 0; i < nPris; ++i)
        {
            uint32_t n = 0;
            const char16_t* psz = pszElement(Courriel.Liste(Liste.nChamp), i, n);
            // An empty address makes the whole result fail, but the other addresses are still
            // added; it takes no entry, no values and no text.
            if (n == 0)
            {
                bReussi = false;
                continue;
            }
            std::memcpy(pTexte, psz, n * sizeof(char16_t));
            pTexte[n] = 0;
            // cEntries counts only the entries filled so far, so the value groups stay packed even
            // when empty addresses were skipped.
            SPropValue* p = pValeurs + size_t{pListe->cEntries} * 4;
            p[0].ulPropTag = PR_RECIPIENT_TYPE;
            p[0].Value.l = Liste.nType;
            p[1].ulPropTag = PR_ADDRTYPE_W;
            p[1].Value.lpszW = const_cast<LPWSTR>(u"SMTP");
            p[2].ulPropTag = PR_EMAIL_ADDRESS_W;
            // The address and the display name share one copy of the text.
            p[2].Value.lpszW = pTexte;
            p[3].ulPropTag = PR_DISPLAY_NAME_W;
            p[3].Value.lpszW = pTexte;
            ADRENTRY& Entree = pListe->aEntries[pListe->cEntries++];
            Entree.cValues = 4;
            Entree.rgPropVals = p;
            pTexte += size_t{n} + 1;
        }
    }
    // Recipients are added even when an address was empty; both blocks are freed only after the
    // call returns.
    const HRESULT nResultat = pMessage->ModifyRecipients(MODRECIP_ADD, pListe);
    LibereMAPI(pValeurs);
    LibereMAPI(pListe);
    return bReussi && !FAILED(nResultat);
}

// Sets the subject as PR_SUBJECT_W; an empty subject is left unset and still counts as done.
bool bSujet(IMessage* pMessage, const CXChaineVM& sSujet)
{
    if (sSujet.bEstVide())
        return true;
    SPropValue Valeur{};
    Valeur.ulPropTag = PR_SUBJECT_W;
    Valeur.Value.lpszW = const_cast<LPWSTR>(sSujet.pGet());
    return !FAILED(pMessage->SetProps(1, &Valeur, nullptr));
}

// The body with its terminator, committed before the stream goes.
bool bCorps(IMessage* pMessage, const CXChaineVM& sCorps)
{
    // With no body, no property stream is opened and the part counts as done.
    if (sCorps.bEstVide())
        return true;
    IUnknown* pObjet = nullptr;
    // An open that reports success but hands back no object is treated as a failure too.
    if (FAILED(pMessage->OpenProperty(PR_BODY_W, nullptr, 0, MAPI_MODIFY | MAPI_CREATE, &pObjet)) ||
        pObjet == nullptr)
    {
        if (pObjet != nullptr)
            pObjet->Release();
        return false;
    }
    stTenu<IStream> Flux(reinterpret_cast<IStream*>(pObjet));
    // The terminator is written with the text: a body "Hi" gives (2 + 1) * 2 = 6 bytes.
    const ULONG nOctets = (sCorps.nLongueur() + 1) * static_cast<ULONG>(sizeof(char16_t));
    ULONG nEcrits = 0;
    // A short write fails the body even without an error code; Commit runs only after a full
    // write.
    return !FAILED(Flux.p->Write(sCorps.pGet(), nOctets, &nEcrits)) && nEcrits == nOctets &&
           !FAILED(Flux.p->Commit(0));
}

// The file's bytes into the attachment's data, whole or not at all.
bool bCopieFichier(CXStream& Fichier, IStream* pFlux, int64_t nTaille)
{
    // Reads go on until one returns less than a block: a file of 8192 bytes reads 4096, 4096, then
    // 0 and stops.
    uint8_t tabBloc[TAILLE_BLOC_PIECE];
    int64_t nCopies = 0;
    for (;;)
    {
        uint32_t nLus = 0;
        if (!Fichier.bLit(tabBloc, TAILLE_BLOC_PIECE, &nLus))
            return false;
        if (nLus > 0)
        {
            ULONG nEcrits = 0;
            if (FAILED(pFlux->Write(tabBloc, nLus, &nEcrits)) || nEcrits != nLus)
                return false;
            nCopies += nLus;
        }
        if (nLus < TAILLE_BLOC_PIECE)
            break;
    }
    // The byte count copied must match the size measured before the file was opened; a file that
    // grew or shrank in between fails, and its data is not committed.
    return nCopies == nTaille && !FAILED(pFlux->Commit(0));
}
} // namespace

// Adds one file as an attachment by value: it creates the attachment, streams the file into its
// data, then sets its name and size and saves it. The result is true only when the data, the name
// and the save all succeed; once the attachment exists, the save is tried in every case.
bool CSessionMessagerie::bAjoutePiece(IMessage* pMessage, const char16_t* pszChemin)
{
    ULONG nNumero = 0;
    IAttach* pPiece = nullptr;
    // A failed create or a null attachment ends the call with nothing recorded in m_pErreur.
    if (FAILED(pMessage->CreateAttach(nullptr, 0, &nNumero, &pPiece)) || pPiece == nullptr)
    {
        if (pPiece != nullptr)
            pPiece->Release();
        return false;
    }
    stTenu<IAttach> Piece(pPiece);
    // Proprietes writes through the attachment and records its failures in m_pErreur; the plain
    // SetProps calls for the method and the size have their results ignored.
    CProprietesMAPI Proprietes(m_pErreur);
    Proprietes.SetInterface(pPiece);
    SPropValue Valeur{};
    Valeur.ulPropTag = PR_ATTACH_METHOD;
    Valeur.Value.l = ATTACH_BY_VALUE;
    pPiece->SetProps(1, &Valeur, nullptr);

    bool bDonnees = false;
    // A missing file gets -1; a zero-byte file also gets no data, so it fails the attachment.
    const int64_t nTaille = bFichierExiste(pszChemin) ? nTailleFichierChemin(pszChemin) : -1;
    if (nTaille > 0)
    {
        CXStream Fichier;
        // Read only, and only a file that exists: attaching never changes or makes a file.
        if (!Fichier.bOuvre(pszChemin, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            OPEN_EXISTING, 0x10000000, nullptr))
        {
            // The file error is copied only when both the session and the stream have an error
            // object.
            if (m_pErreur != nullptr && Fichier.pGetErreur() != nullptr)
                m_pErreur->Copie(*Fichier.pGetErreur());
        }
        else
        {
            // An empty binary value is written first, then the property is opened as a stream with
            // create and modify to take the bytes.
            Valeur.ulPropTag = PR_ATTACH_DATA_BIN;
            Valeur.Value.bin = {0, nullptr};
            IUnknown* pObjet = nullptr;
            if (Proprietes.bEcrit(1, &Valeur, nullptr))
            {
                const HRESULT nResultat = pPiece->OpenProperty(PR_ATTACH_DATA_BIN, nullptr, 0,
                                                               MAPI_MODIFY | MAPI_CREATE, &pObjet);
                // A success that returns no object is reported as MAPI_E_CALL_FAILED.
                if (FAILED(nResultat) || pObjet == nullptr)
                    RapporteEchecMAPI(m_pErreur, pPiece,
                                      FAILED(nResultat) ? nResultat : MAPI_E_CALL_FAILED, 0);
            }
            if (pObjet != nullptr)
            {
                stTenu<IStream> Flux(reinterpret_cast<IStream*>(pObjet));
                bDonnees = bCopieFichier(Fichier, Flux.p, nTaille);
                // After a failed copy, the stream's own error is kept only when it is above the
                // no-error level; a failed MAPI write is not recorded here.
                if (!bDonnees && Fichier.pGetErreur() != nullptr &&
                    Fichier.pGetErreur()->nGetNiveau() > NIVEAU_AUCUNE_ERREUR &&
                    m_pErreur != nullptr)
                    m_pErreur->Copie(*Fichier.pGetErreur());
            }
            Fichier.bFerme();
        }
    }
    bool bReussi = false;
    if (bDonnees)
    {
        CXChaineW sNom;
        // Only the name part of the path is stored as the attachment's file name; an empty name is
        // written as an empty text.
        DecoupeCheminNom(pszChemin, nullptr, &sNom);
        Valeur.ulPropTag = PR_ATTACH_FILENAME_W;
        Valeur.Value.lpszW = const_cast<LPWSTR>(sNom.bEstVide() ? u"" : sNom.pszGet());
        // The name write decides success; the size write that follows is not checked.
        bReussi = Proprietes.bEcrit(1, &Valeur, nullptr);
        Valeur.ulPropTag = PR_ATTACH_SIZE;
        // PR_ATTACH_SIZE holds the low 32 bits of the measured size.
        Valeur.Value.l = static_cast<LONG>(static_cast<uint32_t>(nTaille));
        pPiece->SetProps(1, &Valeur, nullptr);
    }
    // An attachment that is not saved is not in the message.
    const HRESULT nResultat = pPiece->SaveChanges(FORCE_SAVE);
    // A failed save is reported only when everything before it succeeded, so an earlier error in
    // m_pErreur stays.
    if (FAILED(nResultat) && bReussi)
    {
        RapporteEchecMAPI(m_pErreur, pPiece, nResultat, 0);
        bReussi = false;
    }
    return bReussi;
}

// Fills the created message from the record, then marks it as an IPM.Note with the SMTP status bit
// and names the sent-items folder for it. Every part is tried even when an earlier one failed, so
// that the summary can name all the parts that failed.
bool CSessionMessagerie::bRemplitMessage(IMessage* pMessage, const CCourrielVM& Courriel,
                                         const CMagasinMAPI& Magasin)
{
    bool tabReussi[4] = {};
    tabReussi[0] = bDestinataires(pMessage, Courriel);
    tabReussi[1] = bSujet(pMessage, Courriel.Texte(courriel::SUJET));
    tabReussi[2] = bCorps(pMessage, Courriel.Texte(courriel::CORPS));
    tabReussi[3] = true;
    const int32_t nPieces = Courriel.nPris(courriel::PIECES, courriel::NB_PIECES);
    // Attachments stop at the first one that fails: with three files and the second failing, the
    // third is never added.
    for (int32_t i = 0; i < nPieces && tabReussi[3]; ++i)
    {
        uint32_t n = 0;
        tabReussi[3] = bAjoutePiece(pMessage, pszElement(Courriel.Liste(courriel::PIECES), i, n));
    }
    const bool bParties = tabReussi[0] && tabReussi[1] && tabReussi[2] && tabReussi[3];
    if (bParties)
    {
        // Sent items of the store, else of the default store, else none.
        const CXChaineVMOctets* pEnvoyes = &Magasin.Identifiant(ID_ELEMENTS_ENVOYES);
        // When neither store has a sent-items identifier, an empty binary value is written.
        if (pEnvoyes->bEstVide() && pMagasinParDefaut() != nullptr)
            pEnvoyes = &pMagasinParDefaut()->Identifiant(ID_ELEMENTS_ENVOYES);
        SPropValue tabValeurs[4] = {};
        tabValeurs[0].ulPropTag = PR_MESSAGE_CLASS_W;
        tabValeurs[0].Value.lpszW = const_cast<LPWSTR>(u"IPM.Note");
        tabValeurs[1].ulPropTag = PR_MESSAGE_FLAGS;
        // No message flag is set.
        tabValeurs[1].Value.l = 0;
        tabValeurs[2].ulPropTag = PR_MSG_STATUS;
        tabValeurs[2].Value.l = STATUT_SMTP;
        tabValeurs[3].ulPropTag = PR_SENTMAIL_ENTRYID;
        tabValeurs[3].Value.bin = {pEnvoyes->nLongueur(), const_cast<uint8_t*>(pEnvoyes->pGet())};
        CProprietesMAPI Proprietes(m_pErreur);
        Proprietes.SetInterface(pMessage);
        if (Proprietes.bEcrit(4, tabValeurs, nullptr))
            return true;
    }
    // The parts that failed, in order, as the error's insert.
    constexpr uint32_t tabItems[4] = {ITEM_MESS_DESTINATAIRES, ITEM_MESS_SUJET, ITEM_MESS_CORPS,
                                      ITEM_MESS_PIECES};
    // Each failed part adds its item text, with a comma between parts: when the subject and the
    // attachments fail, the insert is the subject item's text, ", " and then the attachments
    // item's text.
    CXChaineW sResume;
    for (int32_t i = 0; i < 4; ++i)
    {
        if (tabReussi[i])
            continue;
        CXChaineW sItem;
        bChargeTexteMessage(tabItems[i], sItem);
        if (!sResume.bEstVide())
            sResume.Ajoute(u", ");
        sResume.Ajoute(sItem.bEstVide() ? u"" : sItem.pszGet());
    }
    const char16_t* pszResume = sResume.bEstVide() ? u"" : sResume.pszGet();
    // Without an error object, the failure shows only in the return value.
    if (m_pErreur == nullptr)
        return false;
    // Errors of the parts stay in front; alone, the summary is the error.
    if (m_pErreur->nGetNiveau() == NIVEAU_AUCUNE_ERREUR)
    {
        m_pErreur->SetErreur(ERREUR_MESS_MESSAGE_INCOMPLET, pszResume);
        return false;
    }
    // The summary is nested under the error already there, which stays first; the local object is
    // passed to Detruit once it has been added.
    CXError* pImbriquee = new CXError(ERREUR_MESS_MESSAGE_INCOMPLET, pszResume);
    if (pImbriquee != nullptr)
    {
        m_pErreur->AjouteErreurImbriquee(pImbriquee);
        pImbriquee->Detruit(1);
    }
    return false;
}

// Sends the host's e-mail record: it finds a store with a creation folder, opens that folder
// through the store's subtree, creates a message, fills it, writes its identifiers back into the
// record and submits it. It returns false at the first step that fails.
bool CSessionMessagerie::bEnvoieCourriel(void* pCourriel)
{
    if (pCourriel == nullptr || !bOuvreMagasin())
        return false;
    const CCourrielVM Courriel(pCourriel);
    // The current store is used when it has a creation-folder identifier; otherwise the default
    // store is used.
    CMagasinMAPI* pMagasin = &m_MagasinCourant;
    if (pMagasin->Identifiant(ID_CREATION).bEstVide())
        pMagasin = pMagasinParDefaut();
    if (pMagasin == nullptr || pMagasin->Identifiant(ID_CREATION).bEstVide())
    {
        // Without a creation folder there is nowhere to make the message.
        if (m_pErreur != nullptr)
        {
            m_pErreur->SetErreur(ERREUR_MESS_CREATION_MESSAGE);
            m_pErreur->SetErreurSysteme(MAPI_E_NOT_FOUND);
        }
        return false;
    }
    // The creation folder is opened as an entry of the subtree folder, so the subtree has to open
    // first.
    IMAPIFolder* pSousArbre = pMagasin->pOuvreDossier(pMagasin->Identifiant(ID_SOUS_ARBRE));
    if (pSousArbre == nullptr)
        return bEchecDossier();
    CDossierMAPI SousArbre(m_pErreur);
    SousArbre.SetDossier(pSousArbre);
    // The raw pointer is released once SetDossier has it; later use goes through SousArbre, as
    // with Creation below.
    pSousArbre->Release();
    IUnknown* pObjet = nullptr;
    if (!SousArbre.bOuvreEntree(pMagasin->Identifiant(ID_CREATION), &IID_IMAPIFolder, nullptr,
                                &pObjet))
        return false;
    CDossierMAPI Creation(m_pErreur);
    Creation.SetDossier(reinterpret_cast<IMAPIFolder*>(pObjet));
    pObjet->Release();
    IMessage* pMessage = nullptr;
    if (!Creation.bCreeMessage(&pMessage))
        return false;
    stTenu<IMessage> Message(pMessage);
    // A message that fails to fill is released by Message without being submitted.
    if (!bRemplitMessage(pMessage, Courriel, *pMagasin))
        return false;

    // The identifier, before submission; missing, it does not stop the sending.
    CProprietesMAPI Proprietes(m_pErreur);
    Proprietes.SetInterface(pMessage);
    SizedSPropTagArray(2, Tags) = {2, {PR_ENTRYID, PR_1035_W}};
    // The read happens before SubmitMessage; a failed read or conversion leaves the record's
    // identifier fields as they were.
    if (Proprietes.bLit(reinterpret_cast<SPropTagArray*>(&Tags), false))
    {
        CXChaineVMOctets sIdentifiant;
        CXChaineW sTexte;
        // bTexteIdentifiant turns the binary entry identifier into text before it goes into the
        // record.
        if (CProprietesMAPI::bBinaire(Proprietes.pValeurTag(PR_ENTRYID), sIdentifiant) &&
            bTexteIdentifiant(sIdentifiant, sTexte))
            Courriel.Texte(courriel::IDENTIFIANT)
                .nAffecte(sTexte.pszGet(), static_cast<uint32_t>(sTexte.nLongueur()));
        if (const char16_t* psz = CProprietesMAPI::pszTexte(Proprietes.pValeurTag(PR_1035_W)))
            Courriel.Texte(courriel::TEXTE_1035)
                .nAffecte(psz, static_cast<uint32_t>(std::char_traits<char16_t>::length(psz)));
    }
    // The property holder lets go of the message before submission.
    Proprietes.SetInterface(nullptr);
    const HRESULT nResultat = pMessage->SubmitMessage(0);
    if (FAILED(nResultat))
    {
        // A failed submission is recorded as ERREUR_MESS_SOUMISSION with the MAPI code.
        RapporteEchecMAPI(m_pErreur, pMessage, nResultat, ERREUR_MESS_SOUMISSION);
        return false;
    }
    return true;
}
