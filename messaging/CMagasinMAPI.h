// One open message store of a session: the store with its display name and the entry
// identifiers of its standard folders, each empty when the store does not have it.
#pragma once

#include "ProprietesMAPI.h"

#include <runtime/strings/CXChaineW.h>

// The store's identifiers, in record order.
enum eIdentifiantMagasin : int32_t
{
    ID_MAGASIN,
    ID_SOUS_ARBRE,
    ID_RECEPTION,
    ID_BOITE_ENVOI,
    ID_ELEMENTS_SUPPRIMES,
    ID_CREATION,
    ID_ELEMENTS_ENVOYES,
    ID_TACHES,
    ID_RENDEZ_VOUS,
    ID_CONTACTS,
    ID_JOURNAL,
    ID_NOTES,
    NB_IDENTIFIANTS_MAGASIN
};

// Folder kinds of the folder list (the language's folder constants continue them).
constexpr int32_t GENRE_DOSSIER_AUTRE = 2;

class CMagasinMAPI final : public CProprietesMAPI
{
public:
    explicit CMagasinMAPI(CXError* pErreur) : CProprietesMAPI(pErreur) {}
    ~CMagasinMAPI();
    void Detruit(uint32_t nDrapeaux) override;
    // Releases the store and drops what was read of it.
    virtual void Ferme();

    // Holds the store and reads its identifiers and name; missing folders are no error, and the
    // error object is cleared at the end.
    void SetMagasin(IMsgStore* pMagasin);
    // Shares another record's store and copies what it read.
    bool bCopie(const CMagasinMAPI& Autre);

    IMsgStore* pGetMagasin() const { return m_pMagasin; }
    const CXChaineW& Nom() const { return m_sNom; }
    const CXChaineVMOctets& Identifiant(eIdentifiantMagasin n) const
    {
        return m_tabIdentifiants[n];
    }
    bool bParDefaut() const { return m_bDefaut != 0; }

    // Folder kind of an entry identifier: 1 subtree, 3 to 10 the standard folders, else 2.
    int32_t nGenreDossier(const CXChaineVMOctets& sIdentifiant) const;
    // Whether the identifier is one of the store's standard folders (the subtree included).
    bool bDossierStandard(const CXChaineVMOctets& sIdentifiant) const;
    // A folder of the store, opened through it; null (reported) on failure.
    IMAPIFolder* pOuvreDossier(const CXChaineVMOctets& sIdentifiant);

private:
    void ViderIdentifiants();

    IMsgStore* m_pMagasin = nullptr;
    int32_t m_bDefaut = 1;
    CXChaineW m_sNom;
    CXChaineVMOctets m_tabIdentifiants[NB_IDENTIFIANTS_MAGASIN];
};

bool bMemesOctets(const CXChaineVMOctets& s1, const CXChaineVMOctets& s2);
