// The item cursors of a session: a folder of the session's store (its standard folder of the
// container class until another is set), its contents table read by a row cursor, and the session
// they hold a reference to until closed.
#pragma once

#include "CCurseurLignes.h"
#include "ProprietesMAPI.h"

#include <runtime/strings/CXChaineW.h>

class CSessionMessagerie;

class CCurseurDossier : public CXObjetCompte
{
public:
    CCurseurDossier(CSessionMessagerie* pSession, CXError* pErreur, const char16_t* pszClasse);
    ~CCurseurDossier();
    CCurseurDossier(const CCurseurDossier&) = delete;
    CCurseurDossier& operator=(const CCurseurDossier&) = delete;
    void Detruit(uint32_t nDrapeaux) override;
    // Drops the table, its rows and filters, and the session.
    virtual void Ferme();
    // Runs before the rows are loaded; 0 stops the opening.
    virtual int32_t bCrochetRecherche() { return 1; }

    // Contents of the cursor's folder, filtered by message class and restricted when given,
    // with every row loaded.
    bool bOuvre(const char16_t* pszClasse, SRestriction* pRestriction);

    CCurseurLignes& Lignes() { return m_Lignes; }
    CDossierMAPI& Dossier() { return m_Dossier; }
    const CXChaineW& Classe() const { return m_sClasse; }
    CSessionMessagerie* pGetSession() const { return m_pSession; }

protected:
    CSessionMessagerie* m_pSession;
    CCurseurLignes m_Lignes;
    CXChaineW m_sClasse;
    CDossierMAPI m_Dossier;
};

// The e-mail cursor: its search is kept for the reading of e-mail and restricts the rows
// loaded.
class CCurseurMessages : public CCurseurDossier
{
public:
    // The criterion bits of the search flags.
    static constexpr int32_t RECHERCHES = 1 | 2 | 4 | 8 | 16;

    using CCurseurDossier::CCurseurDossier;
    void Detruit(uint32_t nDrapeaux) override;
    // Flags without any criterion bit: 0, nothing recorded.
    int32_t bCrochetRecherche() override;
    // False when memory runs out.
    bool bFixeRecherche(int32_t nDrapeaux, const char16_t* pszTexte);

    int32_t m_nDrapeauxRecherche = 0;
    CXChaineW m_sRecherche;
};
