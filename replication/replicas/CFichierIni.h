// A UTF-16 INI file read whole into memory as sections of key/value pairs. Sections and keys
// compare without regard to case and accents; changes stay in memory.
#pragma once

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CSectionIni
{
public:
    QZ_ALLOCATION_TAS

    explicit CSectionIni(const char16_t* pszNom);
    virtual ~CSectionIni();
    CSectionIni(const CSectionIni&) = delete;
    CSectionIni& operator=(const CSectionIni&) = delete;

    const CXChaineW& sGetNom() const { return m_sNom; }
    // The value of the first pair with the key, or null.
    const char16_t* pszCherche(const char16_t* pszCle) const;
    // The first pair with the key takes the value; else a new pair. False when memory runs out.
    bool bFixe(const char16_t* pszCle, const char16_t* pszValeur);
    // A new pair only when the key is absent.
    bool bAjouteSiAbsente(const char16_t* pszCle, const char16_t* pszValeur);

private:
    struct stPaire;
    stPaire* pChercheP(const char16_t* pszCle) const;
    bool bAjoute(const char16_t* pszCle, const char16_t* pszValeur);

    CXChaineW m_sNom;
    CXTableau m_tabPaires; // owned stPaire*
};

class CFichierIni
{
public:
    QZ_ALLOCATION_TAS

    explicit CFichierIni(const char16_t* pszChemin);
    virtual ~CFichierIni();
    CFichierIni(const CFichierIni&) = delete;
    CFichierIni& operator=(const CFichierIni&) = delete;

    // A missing file loads with no section; a file that cannot be read leaves none.
    bool bCharge();
    const char16_t* pszLitTexte(const char16_t* pszSection, const char16_t* pszCle,
                                const char16_t* pszDefaut);
    // "XX" (a missing key, or that very value) gives the default.
    int32_t nLitEntier(const char16_t* pszSection, const char16_t* pszCle, int32_t nDefaut);
    // Searched from the last section backwards, so that changes go to the last of a name.
    CSectionIni* pSectionModifiable(const char16_t* pszNom);
    CSectionIni* pAssureSection(const char16_t* pszNom);
    // Both need an existing section.
    void AjouteCleSiAbsente(const char16_t* pszSection, const char16_t* pszCle,
                            const char16_t* pszValeur);
    void FixeCle(const char16_t* pszSection, const char16_t* pszCle, const char16_t* pszValeur);

    const CXChaineW& sGetChemin() const { return m_sChemin; }
    int32_t nGetNombreSections() const { return m_tabSections.nGetNombre(); }

protected:
    void VideSections();
    CSectionIni* pSection(const char16_t* pszNom);

    CXChaineW m_sChemin;
    CXTableau m_tabSections; // owned CSectionIni*
    CSectionIni* m_pDerniere = nullptr;
};

// Sections and keys compare without regard to case and accents.
bool bMemeNomIni(const char16_t* psz1, const char16_t* psz2);
