// What a universal replica works from: the connections to the master database, the data files
// that take part (filters, conflict rules, directions), the links between them and the filter
// parameters the application supplies. Read from the description file a desktop tool prepares;
// the parameter values are kept in the replica's own parameter file.
#pragma once

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CXError;

// Errors of the description file.
constexpr uint32_t ERREUR_RPL_DESCRIPTION_RECENTE = 180048;  // needs a newer reader
constexpr uint32_t ERREUR_RPL_DESCRIPTION_ANCIENNE = 180049; // older than format 7
constexpr uint32_t ERREUR_RPL_DESCRIPTION_TRONQUEE = 180050;
constexpr uint32_t ERREUR_RPL_FICHIER_SANS_CHEMIN = 180056;

// Product file types of the description and of the parameter file.
constexpr uint32_t TYPE_DESCRIPTION_UNIVERSELLE = 0x140001;
constexpr uint32_t TYPE_PARAMETRES_UNIVERSELS = 0x140002;

struct stConnexionUniverselle
{
    QZ_ALLOCATION_TAS
    virtual ~stConnexionUniverselle() = default;
    // Null when memory runs out.
    virtual stConnexionUniverselle* pCopie() const;

    // The provider names the kind (exact comparison).
    bool bClientServeur() const;
    bool bMoteurLocal() const;

    CXChaineW sNom;
    CXChaineW sSource;
    CXChaineW sAdresse;
    CXChaineW sPort;
    CXChaineW sUtilisateur;
    CXChaineW sMotDePasse;
    CXChaineW sBase;
    CXChaineW sFournisseur;
    CXChaineW sInfoEtendue;
    int32_t nOptions = 0;
    int32_t nEntier = 1;
};

struct stRubriqueUniverselle
{
    QZ_ALLOCATION_TAS
    CXChaineW sNom;
    uint32_t nDrapeaux = 0;
};

struct stFichierUniversel
{
    QZ_ALLOCATION_TAS
    stFichierUniversel() { tabRubriques.Init(sizeof(stRubriqueUniverselle*), 20, 0); }
    ~stFichierUniversel();
    stFichierUniversel(const stFichierUniversel&) = delete;
    stFichierUniversel& operator=(const stFichierUniversel&) = delete;

    // Automatic: no connection, or one of the client/server or local-engine kind.
    bool bAutomatique() const;

    CXChaineW sNomLogique;
    CXChaineW sFiltre;
    CXChaineW sFiltreEnVigueur; // the filter with the parameter values put in
    CXChaineW sMotDePasse;
    const stConnexionUniverselle* pConnexion = nullptr; // one of the description's
    CXChaineW sChemin;                                  // physical path as described
    CXChaineW sCheminComplet;                           // worked out once, then kept
    CXTableau tabRubriques;                             // owned stRubriqueUniverselle*
    int32_t nRegleConflit = 0;
    int32_t nSens = 0;
};

struct stLiaisonUniverselle
{
    QZ_ALLOCATION_TAS
    CXChaineW tabTextes[4]; // file, item, file, item
};

struct stParametreFiltre
{
    QZ_ALLOCATION_TAS
    virtual ~stParametreFiltre() = default;
    virtual void SetValeur(const char16_t* pszValeur) { sValeur = pszValeur; }

    CXChaineW sValeur;
    CXChaineW sNom;
    CXChaineW sMarque; // "<" name ">"
    CXChaineW sTexte;
};

class CDescriptionUniverselle
{
public:
    QZ_ALLOCATION_TAS

    CDescriptionUniverselle();
    ~CDescriptionUniverselle();
    CDescriptionUniverselle(const CDescriptionUniverselle&) = delete;
    CDescriptionUniverselle& operator=(const CDescriptionUniverselle&) = delete;

    // Element 1 of the description file; the lists read before replace the ones held.
    bool bLit(const char16_t* pszChemin, CXError* pErreur);
    // The parse of element 1's bytes (pszChemin names the file in errors).
    bool bLitOctets(const uint8_t* p, int32_t n, const char16_t* pszChemin, CXError* pErreur);

    // The parameter file: 0 unreadable, 1 read, 2 absent or written by a newer program.
    int32_t nLitParametres(const char16_t* pszChemin, CXError* pErreur);
    // Written beside its place, then renamed into it.
    bool bEcritParametres(const char16_t* pszChemin, CXError* pErreur);

    // A new parameter; false when memory runs out.
    bool bAjouteParametre(const char16_t* pszNom, const char16_t* pszValeur);
    void VideParametres();

    int32_t nGetNombreConnexions() const { return m_tabConnexions.nGetNombre(); }
    int32_t nGetNombreFichiers() const { return m_tabFichiers.nGetNombre(); }
    int32_t nGetNombreLiaisons() const { return m_tabLiaisons.nGetNombre(); }
    int32_t nGetNombreParametres() const { return m_tabParametres.nGetNombre(); }
    stConnexionUniverselle* pConnexion(int32_t i) const
    {
        return m_tabConnexions.Element<stConnexionUniverselle*>(i);
    }
    stFichierUniversel* pFichier(int32_t i) const
    {
        return m_tabFichiers.Element<stFichierUniversel*>(i);
    }
    stLiaisonUniverselle* pLiaison(int32_t i) const
    {
        return m_tabLiaisons.Element<stLiaisonUniverselle*>(i);
    }
    stParametreFiltre* pParametre(int32_t i) const
    {
        return m_tabParametres.Element<stParametreFiltre*>(i);
    }

    CXChaineW m_sListeFichiers;
    int32_t m_nEntierIgnore = 3;
    int32_t m_nRegleConflit = 3;    // 1 master first, 2 subscriber first, 3 most recent first
    CXChaineW m_sRepertoireDonnees; // with a trailing separator once read
    CXChaineW m_sNom;
    CXChaineW m_sTexte2;

private:
    void Vide();

    CXTableau m_tabConnexions; // owned stConnexionUniverselle*
    CXTableau m_tabFichiers;   // owned stFichierUniversel*
    CXTableau m_tabLiaisons;   // owned stLiaisonUniverselle*
    CXTableau m_tabParametres; // owned stParametreFiltre*

    friend class CLectureDescription;
};
