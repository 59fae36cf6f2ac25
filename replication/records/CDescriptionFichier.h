// The description of a replicated data file, built from the database context and stored inside
// synchronisation and exchange files: the items that travel, the key, how a record's stamp is
// obtained, the file's identity, automatic-identifier range and replication settings. From it the
// current record becomes an operation record, and a received record is loaded into a record.
// Stored forms: docs/replication-records.md.
#pragma once

#include "CDescriptionRubrique.h"

#include <runtime/base/CXObjetCompte.h>
#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineW.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class CComposanteReplication;
class CPaquetEnreg;
class CXTamponMemoire;
class CXListeValeurs;
class CXValeur;
class IXContexteTQ;
class IXFichierTQ;
class IXRubriqueTQ;

constexpr int32_t VERSION_DESCRIPTION = 2;
constexpr int32_t VERSION_DESCRIPTION_MIN = 1;

class CDescriptionFichier : public CXObjetCompte
{
public:
    explicit CDescriptionFichier(CComposanteReplication* pComposante,
                                 const char16_t* pszFichier = nullptr);

    void Detruit(uint32_t nDrapeaux) override;
    // The stored record at the cursor, checked against the database; the cursor then at the
    // record's end.
    virtual bool bLit(CXTamponMemoire& Tampon);
    virtual bool bEcrit(CXTamponMemoire& Tampon);

    // Built from the database: with bAvecComposante the settings in effect for the file and the
    // items it does not replicate dropped; with bCleSeule only key items; with bPlages the
    // automatic-identifier range set on the file (engine-stamped files only).
    bool bConstruit(const char16_t* pszFichier, const char16_t* pszRubriqueEstampille,
                    bool bAvecComposante, int32_t nIndex, bool bCleSeule, bool bPlages);

    // The current record as an operation record of the type in a free packet.
    bool bFaitOperation(CPaquetEnreg& Paquet, uint8_t nType, bool bCleSeule);
    // The current record's stamp, as an operation record would carry it.
    bool bEstampilleCourante(uint32_t& nEstampille);
    // The key record of a full operation record of nTaille bytes, into a free packet.
    bool bDeriveCle(const uint8_t* pEnreg, uint32_t nTaille, CPaquetEnreg& Paquet);
    // A received operation record of nTaille bytes into the current record of the name (the
    // file's when null). bDansPlage: an identifier received fell inside the range (with the
    // check-identifiers flag only).
    bool bCharge(const uint8_t* pEnreg, uint32_t nTaille, bool& bDansPlage,
                 const char16_t* pszNom = nullptr);
    // The current record's body, full or key only, into the record buffer.
    bool bCorps(bool bCleSeule);

    // The received range for each identifier item, on an engine-stamped file.
    bool bAppliquePlage();
    // The automatic identifiers a subscriber's first exchange brings in the file, each with the
    // key record of the record that carries it.
    using IdentifiantsRecus = std::map<std::pair<int32_t, int64_t>, std::vector<uint8_t>>;
    // Adds those of a received operation record of nTaille bytes, loaded into the view pszVue.
    bool bAjouteIdentifiantsRecus(const uint8_t* pEnreg, uint32_t nTaille, const char16_t* pszVue,
                                  IdentifiantsRecus& Recus);
    // The first record of the file, read from the database, whose automatic identifier the
    // exchange brings under another key, or that lies outside the description's range without
    // being brought by it (bHors false when none).
    bool bIdentifiantHorsPlage(const IdentifiantsRecus& Recus, bool& bHors, int64_t& nIdentifiant);
    void SetIdentitePresente(bool bPresente);
    bool bEstampilleMoteur() const;
    // The first key item's name, else the composite key's, else empty.
    const char16_t* pszPremiereCle();

    void SetAlias(const char16_t* pszAlias);
    void SetPlage(int64_t nBas, int64_t nHaut)
    {
        m_nPlageBas = nBas;
        m_nPlageHaut = nHaut;
    }
    void SetVerifieIdentifiants(bool b) { m_bVerifieIdentifiants = b ? 1 : 0; }
    // Set for the entries of a subscriber's first exchange only.
    bool bVerifieIdentifiants() const { return m_bVerifieIdentifiants != 0; }

    const CXChaineW& sGetFichier() const { return m_sFichier; }
    const uint8_t* pGetIdentite() const { return m_tabIdentite; }
    int32_t nGetIndex() const { return m_nIndex; }
    const CXChaineW& sGetRubriqueEstampille() const { return m_sRubriqueEstampille; }
    int64_t nGetPlageBas() const { return m_nPlageBas; }
    int64_t nGetPlageHaut() const { return m_nPlageHaut; }
    int32_t nGetNbRubriques() const { return m_tabRubriques.nGetNombre(); }
    CDescriptionRubrique* pGetRubrique(int32_t i) const { return m_tabRubriques[i]; }
    CDescriptionRubrique* pGetCleComposee() const { return m_pCleComposee; }
    int32_t nGetPolitique() const { return m_nPolitique; }
    int32_t nGetSens() const { return m_nSens; }
    bool bDecrit() const { return m_bDecrit != 0; }
    CXTamponMemoire* pGetTampon() const { return m_pTampon; }

protected:
    ~CDescriptionFichier();

private:
    IXContexteTQ* pContexte();
    // The name records are read and written through: the alias when set, else the file.
    const char16_t* pszNomLecture() const;
    bool bPrendFichier();
    // The file object's items: all, or the key items only; with bAvecComposante the items the
    // component does not replicate are dropped.
    bool bLitRubriques(bool bAvecComposante, bool bCleSeule);
    bool bPrendCleComposee(IXRubriqueTQ* pObjet, CDescriptionRubrique* pRubrique,
                           bool bAvecComposante, bool bCleSeule);
    CDescriptionRubrique* pChercheRubrique(const char16_t* pszNom) const;
    int32_t nIndexSousRubrique(const char16_t* pszNom) const;
    // Slot 404 over the sub-items' values.
    bool bComposeValeurs(CXListeValeurs& Valeurs, CXValeur& Resultat);
    void VideRubriques();
    void VideCleComposee();
    bool bAjouteRubrique(CDescriptionRubrique* pRubrique);
    // Property 12 of the file; false with the context's error.
    bool bGenre(int32_t& nGenre, const char16_t* pszTag);
    bool bVerifie();
    bool bValeurComposee(CXValeur& Resultat);
    // The composite value of sub-item values read from a full body.
    bool bValeurComposeeCorps(const uint8_t* pCorps, size_t nCorps, CXValeur& Resultat);
    bool bEstampille(uint8_t* pEntete);
    // The byte 1 and the composite value after the record buffer's bytes; 180004 with the tag.
    bool bEcritCleComposee(const CXValeur& Valeur, const char16_t* pszTag);
    // Error 180034 with the tag; false.
    bool bIncoherent(const char16_t* pszTag);
    bool bEcritMemoBinaire(CDescriptionRubrique& Rubrique);
    bool bEcritInfoMemo(const char16_t* pszInfo);
    // A failure of a slot: the context's error with the tag.
    bool bEchecContexte(const char16_t* pszTag);

    CComposanteReplication* m_pComposante;
    CXChaineW m_sFichier;
    uint8_t m_tabIdentite[16] = {};
    int32_t m_bIdentitePresente = 1;
    int32_t m_nIndex = -1;
    CXChaineW m_sRubriqueEstampille;
    int64_t m_nPlageBas = 0;
    int64_t m_nPlageHaut = 0;
    CXTableauType<CDescriptionRubrique*> m_tabRubriques{1, 30};
    IXFichierTQ* m_pFichier = nullptr;
    int32_t m_bDecrit = 0;
    CXTamponMemoire* m_pTampon = nullptr;
    const char16_t* m_pszPremiereCle = nullptr;
    CXChaineW m_sAlias;
    int32_t m_bAlias = 0;
    CDescriptionRubrique* m_pCleComposee = nullptr;
    CXTableauType<char16_t*> m_tabSousRubriques{1, 30};
    CDescriptionFichier* m_pDescriptionComposee = nullptr;
    uint8_t m_bVerifieIdentifiants = 0;
    int32_t m_nPolitique = 0;
    int32_t m_nSens = 3;
};
