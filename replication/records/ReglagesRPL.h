// Per-file and per-item replication settings, and the filter procedures declared by file. File
// and item names compare without regard to case or accents; the first match wins.
#pragma once

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>

// Item setting flag: the item does not travel.
constexpr int32_t RUBRIQUE_NON_REPLIQUEE = 1;

// Names of files and items compared as the engine compares them.
bool bMemeNom(const char16_t* psz1, const char16_t* psz2);

class CReglageRubriqueRPL
{
public:
    QZ_ALLOCATION_TAS

    CXChaineW m_sRubrique;
    int32_t m_nDrapeaux = 0;
};

class CReglageFichierRPL
{
public:
    QZ_ALLOCATION_TAS

    CReglageFichierRPL() = default;
    ~CReglageFichierRPL();
    CReglageFichierRPL(const CReglageFichierRPL&) = delete;
    CReglageFichierRPL& operator=(const CReglageFichierRPL&) = delete;

    CReglageRubriqueRPL* pChercheRubrique(const char16_t* pszRubrique) const;
    // The item's setting, added at the end when absent; null when memory runs out.
    CReglageRubriqueRPL* pAjouteRubrique(const char16_t* pszRubrique);

    CXChaineW m_sFichier;
    int32_t m_nPolitique = 0; // 0: not set
    int32_t m_nSens = 3;
    CXTableauType<CReglageRubriqueRPL*> m_tabRubriques{20, 30};
};

class CListeReglagesRPL
{
public:
    CListeReglagesRPL() = default;
    ~CListeReglagesRPL() { Vide(); }
    CListeReglagesRPL(const CListeReglagesRPL&) = delete;
    CListeReglagesRPL& operator=(const CListeReglagesRPL&) = delete;

    CReglageFichierRPL* pCherche(const char16_t* pszFichier) const;
    // The file's setting, added at the end when absent; null when memory runs out.
    CReglageFichierRPL* pAjoute(const char16_t* pszFichier);
    void Vide();
    int32_t nGetNombre() const { return m_tab.nGetNombre(); }

private:
    CXTableauType<CReglageFichierRPL*> m_tab{20, 30};
};

// Pairs {file, procedure name}, heap copies of both texts.
class CListeProceduresFiltre
{
public:
    CListeProceduresFiltre() = default;
    ~CListeProceduresFiltre() { Vide(); }
    CListeProceduresFiltre(const CListeProceduresFiltre&) = delete;
    CListeProceduresFiltre& operator=(const CListeProceduresFiltre&) = delete;

    // The procedure name of the file's pair (possibly empty); null when the file has none.
    const char16_t* pszCherche(const char16_t* pszFichier) const;
    void Supprime(const char16_t* pszFichier);
    // Appends the pair; false when memory runs out (nothing added).
    bool bAjoute(const char16_t* pszFichier, const char16_t* pszProcedure);
    void Vide();
    int32_t nGetNombre() const { return m_tab.nGetNombre(); }

private:
    struct stPaire
    {
        char16_t* pszFichier;
        char16_t* pszProcedure;
    };
    int32_t nIndex(const char16_t* pszFichier) const;

    CXTableauType<stPaire> m_tab{1, 30};
};
