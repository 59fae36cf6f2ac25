// A table of the cdb functions as the volumes and the component see it, whatever holds it: its
// name, its open state and the operations every kind of table answers.
#pragma once

#include <runtime/base/Memoire.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>
#include <string>

class CXError;
class CXValeur;
class CVolumeBaseCE;

// How a cdb function designates a column: by name, by 0-based position or by property id.
struct stRefColonneCE
{
    enum eGenre
    {
        NOM,
        POSITION,
        IDENTIFIANT,
    };
    eGenre nGenre = POSITION;
    const char16_t* pszNom = u"";
    int32_t nPosition = 0;
    uint32_t nPropId = 0;
};

// What cdbCol asks of a column besides its value.
enum eInfoColonneCE : uint32_t
{
    INFO_COLONNE_TYPE = 1,
    INFO_COLONNE_IDENTIFIANT = 2,
    INFO_COLONNE_NOM = 3,
};

class CTableBaseCE
{
public:
    QZ_ALLOCATION_TAS

    CTableBaseCE(CVolumeBaseCE* pVolume, CXError* pErreur, const char16_t* pszNom)
        : m_pVolume(pVolume), m_pErreur(pErreur), m_sNom(pszNom),
          m_bNomGarde(m_sNom.nLongueur() == std::char_traits<char16_t>::length(pszNom))
    {
    }

    virtual void Detruit(uint32_t nDrapeaux) = 0;
    // Closes the table: no current record, no search, no buffer.
    virtual void Ferme() = 0;
    // Read with a seek of the given kind and value.
    virtual bool bLitRecherche(uint32_t nGenre, int32_t nValeur);
    virtual bool bEnDehors() = 0;
    virtual bool bTrouve() = 0;
    virtual int32_t nNumEnr() = 0;
    virtual int32_t nNbEnr() = 0;
    virtual int32_t nNbCol();
    virtual bool bAnnuleRecherche();
    virtual bool bModifie(int32_t nIdentifiant);
    virtual bool bAjoute();
    virtual bool bSupprime(int32_t nIdentifiant);
    // The column's value in the current record (option 0x100: a FILETIME as a date-time).
    virtual bool bColonne(const stRefColonneCE& Ref, uint32_t nOption, CXValeur& Resultat);
    // The column's type code, property identifier or name (nGenre of eInfoColonneCE).
    virtual bool bInfoColonne(const stRefColonneCE& Ref, uint32_t nGenre, CXValeur& Resultat);
    // A value written into the column, saved by the next modify or add; bCopieTexte is the
    // host's conversion switch.
    virtual bool bEcritColonne(const stRefColonneCE& Ref, const CXValeur& Valeur, bool bCopieTexte);
    // Starts a search on a sorted column and reads its first record.
    virtual bool bRecherche(const stRefColonneCE& Ref, const CXValeur& Valeur, bool bCopieTexte,
                            uint32_t nOption);

    bool bOuverte() const { return m_bOuverte; }
    // False when the heap refused the name: such a table would open another one.
    bool bValide() const { return m_bNomGarde; }
    const char16_t* pszNom() const { return m_sNom; }
    CXError* pGetErreur() const { return m_pErreur; }

protected:
    ~CTableBaseCE() = default;
    // The operations of records, columns and searches are not available on this build: a clear
    // error, never a pretended success.
    bool bNonDisponible(const char16_t* pszOperation);
    // False with the heap's refusal as the error.
    bool bEchecMemoire();

    CVolumeBaseCE* m_pVolume;
    CXError* m_pErreur; // the volume's; not owned
    CXChaineW m_sNom;
    bool m_bNomGarde;
    bool m_bOuverte = false;
};
