// A table of the object store: one database of the system store or of a mounted volume, its
// current record read into a kept buffer, and the column descriptions its volume's catalog gives.
#pragma once

#include "CTableBaseCE.h"
#include "ValeursCE.h"

#include <runtime/containers/CXTableau.h>

#include <platform/ObjectStore.h>

// One column as the catalog describes it.
struct stColonneCE
{
    QZ_ALLOCATION_TAS
    CXChaineW sNom;
    CEPROPID nPropId = 0;  // property id << 16 | CE type
    uint32_t nMotHaut = 0; // bits 24-31 of the catalog's column word, kept
    int16_t nMotCatalogue = 0;
    // A written value: 0 none, 2 written and not saved, 1 saved by modify or add.
    int32_t nEtat = 0;
    uint16_t nTypeLangage = 0;
    bool bNull = false;
    CEVALUNION Valeur = ValeurCEVide(); // texts and bytes owned

    ~stColonneCE();
    void OublieValeur();
};

class CTableCE : public CTableBaseCE
{
public:
    CTableCE(CVolumeBaseCE* pVolume, CXError* pErreur, const char16_t* pszNom, const CEGUID& Guid);

    void Detruit(uint32_t nDrapeaux) override;
    void Ferme() override;
    bool bLitRecherche(uint32_t nGenre, int32_t nValeur) override;
    bool bEnDehors() override { return m_oidCourant == 0; }
    bool bTrouve() override { return m_oidCourant != 0; }
    int32_t nNumEnr() override
    {
        return m_oidCourant != 0 ? static_cast<int32_t>(m_oidCourant) : -1;
    }
    int32_t nNbEnr() override;
    // Whether the table holds more records than a 16-bit count.
    bool bPlusDe16Bits();
    int32_t nNbCol() override;
    bool bAnnuleRecherche() override;
    bool bModifie(int32_t nIdentifiant) override;
    bool bAjoute() override;
    bool bSupprime(int32_t nIdentifiant) override;
    bool bColonne(const stRefColonneCE& Ref, uint32_t nOption, CXValeur& Resultat) override;
    bool bInfoColonne(const stRefColonneCE& Ref, uint32_t nGenre, CXValeur& Resultat) override;
    bool bEcritColonne(const stRefColonneCE& Ref, const CXValeur& Valeur,
                       bool bCopieTexte) override;
    bool bRecherche(const stRefColonneCE& Ref, const CXValeur& Valeur, bool bCopieTexte,
                    uint32_t nOption) override;

    // Opens the database and loads its columns from the catalog (null: none). False with error
    // 410303 and the system code when the database cannot be opened.
    bool bOuvre(CTableCE* pCatalogue);

    CEOID oidBase() const { return m_oidBase; }
    int32_t nNbColonnes() const { return m_tabColonnes.nGetNombre(); }
    const stColonneCE& Colonne(int32_t n) const { return *m_tabColonnes.Element<stColonneCE*>(n); }
    // The current record's properties, as the last read left them.
    const CEPROPVAL* pGetProprietes(int32_t& nNombre) const
    {
        nNombre = m_oidCourant != 0 ? m_nNbProprietes : 0;
        return reinterpret_cast<const CEPROPVAL*>(m_pBuffer);
    }

private:
    ~CTableCE();
    bool bSystemeObjets() const;
    // Seek then read the record reached into the kept buffer.
    bool bLit(uint32_t nGenre, DWORD_PTR nValeur);
    // False when the heap refused a description.
    bool bChargeColonnes(CTableCE& Catalogue);
    void VideColonnes();
    bool bVerifieOuverte();
    // False with error 410309 for a CE type the component does not know.
    bool bTypeConnu(const stRefColonneCE& Ref, int32_t nIndice, CEPROPID nPropId);
    // False with the error a failed value conversion answered.
    bool bEchecConversion(uint32_t nErreur, uint16_t nType);
    // The column a reference designates: its description (-1: none) and property id; writes
    // add a description for a property the catalog does not give. False with the error set.
    bool bResoutColonne(const stRefColonneCE& Ref, bool bEcriture, int32_t& nIndice,
                        CEPROPID& nPropId);
    int32_t nIndiceColonne(CEPROPID nPropId) const;
    int32_t nAjouteColonne(CEPROPID nPropId, int16_t nMot);
    void OublieEcritures();
    // The property values of the pending columns (nEtatMin 2: only those not saved yet; 1: all
    // written), appended to tab; the count.
    WORD nValeursEcrites(CEPROPVAL* tab, int32_t nEtatMin) const;
    void MarqueEnregistrees();
    void FinRecherche();
    // Reopens the handle sorted on a property unless it already is.
    bool bTrieSur(CEPROPID nPropId, int32_t nIndice);
    bool bCommencePar();
    // Whether a column name names the record identifier ("OID", any case).
    bool bNomOID(const char16_t* pszNom) const;
    // Whether the name is the last one a column was found by (or, with bCopie, its copy holds it).
    bool bNomResolu(const char16_t* pszNom, bool bCopie = false) const;

    CEGUID m_Guid;
    CEOID m_oidBase = 0;
    HANDLE m_hBase = INVALID_HANDLE_VALUE;
    CEPROPID m_nPropTri = 0;
    // The order of m_nPropTri ignores case.
    bool m_bTriSansCasse = false;
    CEOID m_oidCourant = 0;
    BYTE* m_pBuffer = nullptr;
    WORD m_nNbProprietes = 0;
    DWORD m_nTailleBuffer = 0;
    CXTableau m_tabColonnes{sizeof(stColonneCE*), 10, 30};
    bool m_bColonnesConnues = false;
    // The last name a column was found by, its column and whether it names the identifier:
    // a walk reads the same columns by name at every record, and comparing names ignoring case
    // and accents costs more than the read.
    CXChaineW m_sNomResolu;
    int32_t m_nIndiceResolu = -1;
    bool m_bNomResoluOID = false;
    // The running search: its property (0 none), value and option.
    CEPROPVAL m_Recherche{};
    uint32_t m_nOptionRecherche = 0;
};
