// The replica description files: the master's (".RPM"), which lists the subscribers it issued
// with their identifier ranges and synchronisation stamps, and a subscriber's (".RPL"), which
// holds the same for its own side. Both are 8-bit INI files written key by key.
#pragma once

#include <runtime/base/Memoire.h>
#include <runtime/containers/CXTableau.h>
#include <runtime/dates/DateHeure.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CProfilCharge;
class CXError;
class IXContexteTQ;

// The stamp of a synchronisation, copied as a whole.
struct stMarqueSynchro
{
    int32_t nNumero;
    DATEHEURE DateHeure;
};

class CDescriptionReplica
{
public:
    QZ_ALLOCATION_TAS

    // The error object is the caller's; every failure, a single key's write included, goes there.
    CDescriptionReplica(IXContexteTQ* pContexte, CXError* pErreur)
        : m_pContexte(pContexte), m_pErreur(pErreur)
    {
    }
    CDescriptionReplica(const CDescriptionReplica&) = delete;
    CDescriptionReplica& operator=(const CDescriptionReplica&) = delete;

    // The master answers for its current entry where the subscriber answers for itself.
    virtual bool bEstNumero(int32_t nNumero) = 0;
    virtual bool bEstNom(const char16_t* pszNom) = 0;
    virtual const char16_t* pGetFichiersSynchro() = 0;
    virtual const char16_t* pGetFichiers() = 0;
    virtual int32_t nGetNumero() = 0;
    virtual const char16_t* pGetNom() = 0;
    virtual bool SetFichiersSynchro(const char16_t* psz) = 0;
    virtual bool SetFichiers(const char16_t* psz) = 0;
    virtual int32_t bEstMaitre() = 0;
    virtual void GetMarqueRecue(stMarqueSynchro& Marque, CDescriptionReplica* pAutre) = 0;
    virtual void GetMarqueEnvoyee(stMarqueSynchro& Marque, int32_t nIndex) = 0;
    virtual bool SetMarque(CDescriptionReplica* pAutre, stMarqueSynchro Marque, int32_t bRecue) = 0;
    virtual bool SetMarqueEnvoyee(stMarqueSynchro Marque, int32_t nIndex) = 0;
    virtual bool bCreeFichier(const char16_t* pszChemin, int32_t nIndex) = 0;
    virtual int32_t nChercheAbonne(const char16_t* pszNom) = 0;
    virtual int32_t nGetNumeroIndex(int32_t nIndex) = 0;
    virtual int64_t nGetIDAutoMin() = 0;
    virtual int64_t nGetIDAutoMax() = 0;
    virtual int32_t nGetNumDernierTransportable(const char16_t* pszNom) = 0;
    virtual bool SetNumDernierTransportable(int32_t nValeur, const char16_t* pszNom) = 0;
    virtual ~CDescriptionReplica() = default;

    const CXChaineW& sGetChemin() const { return m_sChemin; }

    // The path of a description from a given text: the program's folder when empty; a file
    // named ".RPM"/".RPL" as it stands (a relative one below the program's folder); otherwise a
    // folder, with the default name (and the kind's extension) or, without one, the first file
    // of the kind in it. A default name that is no plain file name is refused.
    bool bFormeChemin(const char16_t* pszDonne, CXChaineW& sChemin, const char16_t* pszNomDefaut);
    // A new file with its [MAIN] section; refused when a file is there.
    bool bCreeFichierMain(const char16_t* pszChemin);
    // The file bCreeFichierMain made, and the folder it made for it when left empty, removed:
    // for a creation that is given up. Neither changes the error.
    void SupprimeCreation();

protected:
    virtual const char16_t* pszExtension() const = 0;
    virtual int32_t nGetType() const = 0;
    virtual uint32_t nIdExiste() const = 0;
    // An existing description: its path formed without default name; 180011 when missing.
    bool bLocalise(const char16_t* pszDonne);
    bool bEchec(const char16_t* pszTag, uint32_t nId, const char16_t* pszTexte,
                int32_t nErreurSysteme = 0);

    // Keys of the description's own file.
    bool bEcrit(const char16_t* pszSection, const char16_t* pszCle, const char16_t* pszValeur);
    bool bEcritFichiers(const char16_t* pszSection, const char16_t* pszCle,
                        const char16_t* pszValeur);
    bool bEcritEntier(const char16_t* pszSection, const char16_t* pszCle, int64_t nValeur);
    bool bEcritMarque(const char16_t* pszSection, const char16_t* pszCleId,
                      const char16_t* pszCleTemps, const stMarqueSynchro& Marque);
    CXChaineW sLit(const char16_t* pszSection, const char16_t* pszCle) const;
    CXChaineW sLitFichiers(const char16_t* pszSection, const char16_t* pszCle) const;
    int32_t nLitEntier(const char16_t* pszSection, const char16_t* pszCle) const;
    int64_t nLitEntier8(const char16_t* pszSection, const char16_t* pszCle) const;
    void LitMarque(const char16_t* pszSection, const char16_t* pszCleId,
                   const char16_t* pszCleTemps, stMarqueSynchro& Marque) const;

    CXChaineW m_sChemin;
    // What bCreeFichierMain made: its file, and the file's folder when it was missing.
    CXChaineW m_sFichierCree;
    CXChaineW m_sDossierCree;
    // A key an opening read as empty because memory ran out: the opening fails rather than
    // take the description for one without that key (a subscriber without synchronisation file
    // would take the next exchange for its first).
    mutable bool m_bLectureIncomplete = false;
    // While an opening reads many keys: the file as read once, which the readers use.
    const CProfilCharge* m_pProfil = nullptr;
    int32_t m_nNumero = 0;
    CXChaineW m_sNom;
    IXContexteTQ* m_pContexte;
    CXError* m_pErreur;
};

// One subscriber of a master description; its section is "RA_%d" of its position + 1.
struct CEntreeAbonneRPM
{
    QZ_ALLOCATION_TAS

    int32_t nPosition = 0;
    int32_t nNumero = 0;
    CXChaineW sNom;
    CXChaineW sFichiersSynchro;
    CXChaineW sFichiers;
    stMarqueSynchro MarqueRecue{};   // the last synchronisation received from it
    stMarqueSynchro MarqueEnvoyee{}; // the last synchronisation sent to it
    int64_t nIDAutoMin = 0;
    int64_t nIDAutoMax = 0;
    int32_t nNumDernierTransportable = 0;
    int32_t bMaitre = 1;
};

class CDescriptionAbonne;

class CDescriptionMaitre final : public CDescriptionReplica
{
public:
    CDescriptionMaitre(IXContexteTQ* pContexte, CXError* pErreur);
    ~CDescriptionMaitre() override;

    bool bEstNumero(int32_t nNumero) override { return bSelectionneNumero(nNumero); }
    bool bEstNom(const char16_t* pszNom) override { return bSelectionneNom(pszNom); }
    const char16_t* pGetFichiersSynchro() override;
    const char16_t* pGetFichiers() override;
    int32_t nGetNumero() override { return m_nNumero; }
    const char16_t* pGetNom() override { return m_sNom.pszGet(); }
    bool SetFichiersSynchro(const char16_t* psz) override;
    bool SetFichiers(const char16_t* psz) override;
    int32_t bEstMaitre() override { return 1; }
    void GetMarqueRecue(stMarqueSynchro& Marque, CDescriptionReplica* pAutre) override;
    void GetMarqueEnvoyee(stMarqueSynchro& Marque, int32_t nIndex) override;
    bool SetMarque(CDescriptionReplica* pAutre, stMarqueSynchro Marque, int32_t bRecue) override;
    bool SetMarqueEnvoyee(stMarqueSynchro Marque, int32_t nIndex) override;
    bool bCreeFichier(const char16_t* pszChemin, int32_t nIndex) override;
    int32_t nChercheAbonne(const char16_t* pszNom) override;
    int32_t nGetNumeroIndex(int32_t nIndex) override;
    int64_t nGetIDAutoMin() override { return m_nIDAutoMin; }
    int64_t nGetIDAutoMax() override { return m_nIDAutoMax; }
    int32_t nGetNumDernierTransportable(const char16_t* pszNom) override;
    bool SetNumDernierTransportable(int32_t nValeur, const char16_t* pszNom) override;
    virtual bool bSelectionneNumero(int32_t nNumero);
    virtual bool bSelectionneNom(const char16_t* pszNom);
    virtual bool SetFichiersAbonne(int32_t nIndex, const char16_t* pszFichiersSynchro,
                                   const char16_t* pszFichiers);

    bool bCree(const char16_t* pszChemin);
    bool bOuvre(const char16_t* pszChemin);
    bool bAjouteAbonne(const CDescriptionAbonne& Abonne);
    // A number no entry has; 0 with 180020 when an entry already has the (non-empty) name.
    int32_t nNouveauNumeroAbonne(const char16_t* pszNom);
    int64_t nPlusGrandIdentifiant(int64_t nPortee) const;
    CEntreeAbonneRPM* pChercheNumero(int32_t nNumero) const;
    CEntreeAbonneRPM* pChercheNom(const char16_t* pszNom) const;
    int32_t nGetNombreEntrees() const { return m_tabEntrees.nGetNombre(); }
    CEntreeAbonneRPM* pGetEntree(int32_t nIndex) const;

protected:
    const char16_t* pszExtension() const override { return u".RPM"; }
    int32_t nGetType() const override { return 1; }
    uint32_t nIdExiste() const override;

private:
    void VideEntrees();
    bool bLitEntrees();
    bool bLitEntree(CEntreeAbonneRPM& Entree);
    // A new entry at the end of the array, for that section position; null with 180004.
    CEntreeAbonneRPM* pNouvelleEntree(int32_t nPosition);
    // The entry's keys, in the section of its position (or of the given position).
    bool bReecritEntree(const CEntreeAbonneRPM& Entree, int32_t nPositionSection);
    bool bEcritMarques(const CEntreeAbonneRPM& Entree);

    CXTableau m_tabEntrees; // owned CEntreeAbonneRPM*
    int32_t m_nCourante = -1;
    int64_t m_nIDAutoMin = 0;
    int64_t m_nIDAutoMax = 1000000000;
};

class CDescriptionAbonne final : public CDescriptionReplica
{
public:
    CDescriptionAbonne(IXContexteTQ* pContexte, CXError* pErreur)
        : CDescriptionReplica(pContexte, pErreur)
    {
    }

    bool bEstNumero(int32_t nNumero) override { return nNumero == m_nNumero; }
    bool bEstNom(const char16_t* pszNom) override;
    const char16_t* pGetFichiersSynchro() override { return m_sFichiersSynchro.pszGet(); }
    const char16_t* pGetFichiers() override { return m_sFichiers.pszGet(); }
    int32_t nGetNumero() override { return m_nNumero; }
    const char16_t* pGetNom() override { return m_sNom.pszGet(); }
    bool SetFichiersSynchro(const char16_t* psz) override;
    bool SetFichiers(const char16_t* psz) override;
    int32_t bEstMaitre() override { return 0; }
    void GetMarqueRecue(stMarqueSynchro& Marque, CDescriptionReplica*) override
    {
        Marque = m_MarqueRecue;
    }
    void GetMarqueEnvoyee(stMarqueSynchro& Marque, int32_t) override { Marque = m_MarqueEnvoyee; }
    bool SetMarque(CDescriptionReplica* pAutre, stMarqueSynchro Marque, int32_t bRecue) override;
    bool SetMarqueEnvoyee(stMarqueSynchro Marque, int32_t nIndex) override;
    bool bCreeFichier(const char16_t* pszChemin, int32_t nIndex) override;
    int32_t nChercheAbonne(const char16_t*) override { return 1; }
    int32_t nGetNumeroIndex(int32_t) override { return 1; }
    int64_t nGetIDAutoMin() override { return m_nIDAutoMin; }
    int64_t nGetIDAutoMax() override { return m_nIDAutoMax; }
    int32_t nGetNumDernierTransportable(const char16_t*) override
    {
        return m_nNumDernierTransportable;
    }
    bool SetNumDernierTransportable(int32_t nValeur, const char16_t* pszNom) override;
    // Made again from the master's entry (HRecreateSubscriberReplica) for a subscriber that took
    // exchanges before, over a database it may have kept.
    bool bEstRecree() const { return m_bRecree; }
    // The acknowledged time of the synchronisation file the master's entry named once the
    // subscriber was made again (0 in a description of an earlier version): the first exchange
    // of a recreated subscriber acknowledges sequence 0 at that time. Written at once.
    uint32_t nGetTempsRecree() const { return m_nTempsRecree; }
    bool SetTempsRecree(uint32_t nTemps);

    // The new subscriber's number, or 0; its file is written whole.
    int32_t nCreeDepuisMaitre(CDescriptionMaitre& Maitre, const char16_t* pszChemin,
                              const char16_t* pszNom, uint32_t nPorteeBas, uint32_t nPorteeHaut,
                              bool bRecree);
    bool bOuvre(const char16_t* pszChemin);
    bool bEcritTout(const char16_t* pszChemin);
    bool bEcritMarques(const char16_t* pszChemin, bool bRecue);
    bool bEcritFichiersTextes(const char16_t* pszChemin);
    // The entry's keys, for a description written by bEcritTout as a new subscriber's.
    void RemplitDepuisMaitre(const CDescriptionMaitre& Maitre, const char16_t* pszNom);
    // The written description marked recreated: the subscriber took exchanges before.
    bool bMarqueRecree();

protected:
    const char16_t* pszExtension() const override { return u".RPL"; }
    int32_t nGetType() const override { return 2; }
    uint32_t nIdExiste() const override;

private:
    bool bLitCles();

    stMarqueSynchro m_MarqueEnvoyee{}; // the last synchronisation sent to the master
    stMarqueSynchro m_MarqueRecue{};   // the last synchronisation received from the master
    int64_t m_nIDAutoMin = 0;
    int64_t m_nIDAutoMax = 0;
    CXChaineW m_sFichiersSynchro;
    CXChaineW m_sFichiers;
    int32_t m_nNumDernierTransportable = 0;
    bool m_bRecree = false;
    uint32_t m_nTempsRecree = 0;
};
