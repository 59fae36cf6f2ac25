// A Pocket Outlook table: the items of one default folder (contacts, appointments or tasks), the
// current item and its position, values written and not saved yet, and the restricted collection
// of a running search. Columns exist by name and identifier only.
#pragma once

#include "CTableBaseCE.h"
#include "ColonnesPOOM.h"

#include <runtime/containers/CXTableau.h>

#include <platform/Com.h>

struct IFolder;
struct IPOutlookApp;
struct IPOutlookItem;
struct IPOutlookItemCollection;
class CVolumePOOM;

class CTablePOOM : public CTableBaseCE
{
public:
    CTablePOOM(CVolumePOOM* pVolume, CXError* pErreur, const char16_t* pszNom,
               const stGenrePOOM& Genre, IPOutlookApp* pApplication);

    void Detruit(uint32_t nDrapeaux) override;
    void Ferme() override;
    bool bLitRecherche(uint32_t nGenre, int32_t nValeur) override;
    bool bEnDehors() override { return m_pCourant == nullptr; }
    bool bTrouve() override { return m_pCourant != nullptr; }
    int32_t nNumEnr() override;
    int32_t nNbEnr() override;
    int32_t nNbCol() override { return 0; }
    bool bAnnuleRecherche() override;
    bool bModifie(int32_t nPosition) override;
    bool bAjoute() override;
    bool bSupprime(int32_t nPosition) override;
    bool bColonne(const stRefColonneCE& Ref, uint32_t nOption, CXValeur& Resultat) override;
    bool bInfoColonne(const stRefColonneCE& Ref, uint32_t nGenre, CXValeur& Resultat) override;
    bool bEcritColonne(const stRefColonneCE& Ref, const CXValeur& Valeur,
                       bool bCopieTexte) override;
    bool bRecherche(const stRefColonneCE& Ref, const CXValeur& Valeur, bool bCopieTexte,
                    uint32_t nOption) override;

    // The folder and its items; false with error 410303 and the result code.
    bool bOuvre();
    // No current item (the volume's cached properties of this table emptied), no pending value.
    void LacheCourant();

private:
    struct stEnAttente;

    ~CTablePOOM();
    bool bVerifieOuverte();
    // Error id with the table name and the result code of the failed call; false.
    bool bEchec(uint32_t nIdErreur, HRESULT hr);
    IPOutlookItemCollection* pCollection() const;
    // The column a reference designates; null with 410327 or 410312 set.
    const stColonnePOOM* pResoutColonne(const stRefColonneCE& Ref);
    // Reads the item at a position of the collection in use (0: none).
    bool bLitPosition(int32_t nPosition);
    // The new-item defaults of the kind, each where no value was written.
    HRESULT hrDefauts(IPOutlookItem& Item);
    bool bEnregistreCourant();
    // The current item's position in the collection in use, found by its identifier; 0 when none.
    int32_t nChercheCourant();
    void FinRecherche();
    // A fresh copy of the item at that position; null with the error set.
    IPOutlookItem* pItemA(int32_t nPosition, uint32_t nIdErreur);
    // Writes the pending values into the item and saves it; on failure nothing is saved and the
    // pending values stay.
    // bNouveau: the kind's defaults go in too.
    bool bEnregistre(IPOutlookItem& Item, bool bNouveau);
    void OublieEnAttente();
    int32_t nIndiceEnAttente(CEPROPID nPropId) const;

    CVolumePOOM* m_pVolumePOOM;
    const stGenrePOOM& m_Genre;
    IPOutlookApp* m_pApplication;
    IFolder* m_pDossier = nullptr;
    IPOutlookItemCollection* m_pItems = nullptr;
    IPOutlookItemCollection* m_pRestreinte = nullptr;
    IPOutlookItem* m_pCourant = nullptr;
    int32_t m_nPosition = 0;
    CXTableau m_tabEnAttente{sizeof(stEnAttente*), 10, 30};
    // The running search's column, text and option (starts-with checks each item read).
    const stColonnePOOM* m_pColonneRecherche = nullptr;
    CXChaineW m_sRecherche;
    uint32_t m_nOptionRecherche = 0;
};
