/*
 * Wraps one open MAPI message store. SetMagasin holds the store and reads the inbox's entry
 * identifier, then, through the inbox, the identifiers of the creation, appointment, contact,
 * task, journal and note folders. It then reads the store's own entry, subtree, outbox, sent and
 * deleted folder identifiers and its display name. Any identifier the store lacks is left empty.
 * nGenreDossier and bDossierStandard compare a folder identifier byte for byte with these, and
 * pOuvreDossier opens a folder through the store. Ferme releases the store and drops what was
 * read, and it runs before any other store is taken.
 */
#include "CMagasinMAPI.h"

#include "LiaisonMAPI.h"
#include "RapportMAPI.h"

#include <runtime/errors/CXError.h>

#include <cstring>

// Equal lengths and equal bytes; two empty strings compare equal, which is why callers skip empty
// identifiers first.
bool bMemesOctets(const CXChaineVMOctets& s1, const CXChaineVMOctets& s2)
{
    return s1.nLongueur() == s2.nLongueur() &&
           std::memcmp(s1.pGet(), s2.pGet(), s1.nLongueur()) == 0;
}

CMagasinMAPI::~CMagasinMAPI()
{
    CMagasinMAPI::Ferme();
}

// Runs the destructor explicitly; bit 1 of the flags also frees the memory, otherwise the storage
// is left to the caller.
void CMagasinMAPI::Detruit(uint32_t nDrapeaux)
{
    this->CMagasinMAPI::~CMagasinMAPI();
    if (nDrapeaux & 1)
        operator delete(this);
}

void CMagasinMAPI::Ferme()
{
    // Releases the store before dropping the pointer, then detaches the interface and empties
    // every identifier and the name, so nothing read from the former store survives.
    if (m_pMagasin != nullptr)
        m_pMagasin->Release();
    m_pMagasin = nullptr;
    SetInterface(nullptr);
    ViderIdentifiants();
    m_sNom.Vide();
}

void CMagasinMAPI::ViderIdentifiants()
{
    for (CXChaineVMOctets& s : m_tabIdentifiants)
        s.Libere();
}

bool CMagasinMAPI::bCopie(const CMagasinMAPI& Autre)
{
    // Closes first so the current store is released, then takes a reference of its own on the
    // other record's store, so each record releases it on its own.
    Ferme();
    m_pMagasin = Autre.m_pMagasin;
    if (m_pMagasin != nullptr)
        m_pMagasin->AddRef();
    SetInterface(m_pMagasin);
    m_bDefaut = Autre.m_bDefaut;
    m_sNom = Autre.m_sNom;
    for (int32_t i = 0; i < NB_IDENTIFIANTS_MAGASIN; ++i)
        m_tabIdentifiants[i] = Autre.m_tabIdentifiants[i];
    // Success is judged by the copied name having the source's length.
    return m_sNom.nLongueur() == Autre.m_sNom.nLongueur();
}

void CMagasinMAPI::SetMagasin(IMsgStore* pMagasin)
{
    Ferme();
    if (pMagasin == nullptr)
        return;
    // The reference taken here is the one Ferme releases.
    pMagasin->AddRef();
    m_pMagasin = pMagasin;
    SetInterface(pMagasin);
    m_bDefaut = 1;

    ULONG nTaille = 0;
    ENTRYID* pReception = nullptr;
    const HRESULT nResultat =
        m_pMagasin->GetReceiveFolder(nullptr, MAPI_UNICODE, &nTaille, &pReception, nullptr);
    // Without an inbox no inbox-side identifiers are read; a call that succeeds but returns no
    // identifier is reported as MAPI_E_CALL_FAILED.
    if (nResultat == S_OK && pReception != nullptr)
    {
        m_tabIdentifiants[ID_RECEPTION].nAffecte(reinterpret_cast<const uint8_t*>(pReception),
                                                 nTaille);
        IMAPIFolder* pDossier = pOuvreDossier(m_tabIdentifiants[ID_RECEPTION]);
        if (pDossier != nullptr)
        {
            // What the inbox lacks is no error of the store's.
            CXError* pBrouillon = new CXError;
            CProprietesMAPI Reception(pBrouillon);
            Reception.SetInterface(pDossier);
            pDossier->Release();
            SizedSPropTagArray(6, Tags) = {6,
                                           {PR_DOSSIER_CREATION, PR_IPM_APPOINTMENT_ENTRYID,
                                            PR_IPM_CONTACT_ENTRYID, PR_IPM_TASK_ENTRYID,
                                            PR_IPM_JOURNAL_ENTRYID, PR_IPM_NOTE_ENTRYID}};
            constexpr eIdentifiantMagasin tabChamps[] = {ID_CREATION, ID_RENDEZ_VOUS, ID_CONTACTS,
                                                         ID_TACHES,   ID_JOURNAL,     ID_NOTES};
            // Tags and tabChamps run in step: tag i fills identifier tabChamps[i], and a value
            // that is missing or not binary empties that identifier instead of leaving a stale
            // one.
            if (Reception.bLit(reinterpret_cast<SPropTagArray*>(&Tags), false))
            {
                for (int32_t i = 0; i < 6; ++i)
                {
                    if (!CProprietesMAPI::bBinaire(Reception.pValeurTag(Tags.aulPropTag[i]),
                                                   m_tabIdentifiants[tabChamps[i]]))
                        m_tabIdentifiants[tabChamps[i]].Libere();
                }
            }
            Reception.SetInterface(nullptr);
            if (pBrouillon != nullptr)
                pBrouillon->Detruit(1);
        }
    }
    else
        RapporteEchecMAPI(m_pErreur, m_pMagasin, nResultat != S_OK ? nResultat : MAPI_E_CALL_FAILED,
                          0);
    // Freed on both paths; pReception stays null when the call returned none.
    LibereMAPI(pReception);

    SizedSPropTagArray(7, Tags) = {7,
                                   {PR_ENTRYID, PR_IPM_SUBTREE_ENTRYID, PR_IPM_OUTBOX_ENTRYID,
                                    PR_IPM_SENTMAIL_ENTRYID, PR_IPM_WASTEBASKET_ENTRYID,
                                    PR_DISPLAY_NAME_W, PR_DOSSIER_CREATION}};
    // Only the first five tags are entry identifiers, mapped in order by tabChamps; the name and
    // creation folder are looked up by tag afterwards.
    if (bLit(reinterpret_cast<SPropTagArray*>(&Tags), false))
    {
        constexpr eIdentifiantMagasin tabChamps[] = {ID_MAGASIN, ID_SOUS_ARBRE, ID_BOITE_ENVOI,
                                                     ID_ELEMENTS_ENVOYES, ID_ELEMENTS_SUPPRIMES};
        for (int32_t i = 0; i < 5; ++i)
        {
            if (!bBinaire(pValeurTag(Tags.aulPropTag[i]), m_tabIdentifiants[tabChamps[i]]))
                m_tabIdentifiants[tabChamps[i]].Libere();
        }
        const char16_t* pszNom = pszTexte(pValeurTag(PR_DISPLAY_NAME_W));
        // A store without a display name gets an empty name.
        m_sNom = pszNom != nullptr ? pszNom : u"";
        // The store's own creation folder, when it has one, stands before the inbox's.
        CXChaineVMOctets sCreation;
        // When the store has no creation folder, the value read from the inbox stays.
        if (bBinaire(pValeurTag(PR_DOSSIER_CREATION), sCreation))
            m_tabIdentifiants[ID_CREATION] = sCreation;
        LibereValeurs();
    }
    if (m_pErreur != nullptr)
        m_pErreur->Efface();
}

// Table order decides: the first non-empty identifier equal to the argument gives its kind. For
// example, an identifier equal only to the inbox's gives 3. Journal, notes and the store's own
// identifier are not listed and give GENRE_DOSSIER_AUTRE.
int32_t CMagasinMAPI::nGenreDossier(const CXChaineVMOctets& sIdentifiant) const
{
    struct stGenre
    {
        eIdentifiantMagasin nChamp;
        int32_t nGenre;
    };
    constexpr stGenre tabGenres[] = {{ID_SOUS_ARBRE, 1},  {ID_RECEPTION, 3},
                                     {ID_BOITE_ENVOI, 4}, {ID_ELEMENTS_SUPPRIMES, 5},
                                     {ID_CREATION, 6},    {ID_ELEMENTS_ENVOYES, 10},
                                     {ID_TACHES, 7},      {ID_RENDEZ_VOUS, 8},
                                     {ID_CONTACTS, 9}};
    for (const stGenre& Genre : tabGenres)
    {
        const CXChaineVMOctets& s = m_tabIdentifiants[Genre.nChamp];
        if (!s.bEstVide() && bMemesOctets(s, sIdentifiant))
            return Genre.nGenre;
    }
    return GENRE_DOSSIER_AUTRE;
}

bool CMagasinMAPI::bDossierStandard(const CXChaineVMOctets& sIdentifiant) const
{
    // Starting at ID_SOUS_ARBRE leaves the store's own identifier out, while journal and notes,
    // absent from nGenreDossier, count here.
    for (int32_t i = ID_SOUS_ARBRE; i < NB_IDENTIFIANTS_MAGASIN; ++i)
    {
        const CXChaineVMOctets& s = m_tabIdentifiants[i];
        if (!s.bEstVide() && bMemesOctets(s, sIdentifiant))
            return true;
    }
    return false;
}

IMAPIFolder* CMagasinMAPI::pOuvreDossier(const CXChaineVMOctets& sIdentifiant)
{
    // No store or an empty identifier returns null without any report.
    if (m_pMagasin == nullptr || sIdentifiant.bEstVide())
        return nullptr;
    ULONG nType = 0;
    IUnknown* pObjet = nullptr;
    const HRESULT nResultat =
        m_pMagasin->OpenEntry(sIdentifiant.nLongueur(), pEntree(sIdentifiant), &IID_IMAPIFolder,
                              MAPI_BEST_ACCESS, &nType, &pObjet);
    // The folder interface was requested, so the returned object is used as one; the caller owns
    // that reference.
    if (nResultat == S_OK && pObjet != nullptr)
        return reinterpret_cast<IMAPIFolder*>(pObjet);
    // An object returned alongside a failing result is released; success without an object is
    // reported as MAPI_E_CALL_FAILED.
    if (pObjet != nullptr)
        pObjet->Release();
    RapporteEchecMAPI(m_pErreur, m_pMagasin, nResultat != S_OK ? nResultat : MAPI_E_CALL_FAILED, 0);
    return nullptr;
}
