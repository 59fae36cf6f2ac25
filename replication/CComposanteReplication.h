// The replication component's object: the replication state of one application (mode, conflict
// policy, filter procedures and the context they read, per-file settings, pass phrase, warnings)
// and the database context every engine operation goes through.
#pragma once

#include "CTableLiaisons.h"
#include "ReglagesRPL.h"

#include <runtime/containers/CXTableau.h>
#include <runtime/frame/CXComposante.h>
#include <runtime/strings/CXChaineW.h>

#include <cstddef>
#include <cstdint>

class CReplicaUniverselle;
class IXContexteTQ;
class IXVM;

// The context a filter procedure reads through the component's eight properties. Texts point at
// copies the component owns, so that a property read after the call still reads a valid text.
struct stContexteFiltre
{
    const char16_t* pszFichier;
    int32_t nOperation;
    int32_t nSens;
    int32_t nConflit;
    const char16_t* pszAliasSource;
    const char16_t* pszAliasDestination;
    int32_t nNumeroOperation;
    int32_t nMaxOperation;
};
// Device layout: eight 4-byte words (32 bytes).
static_assert(offsetof(stContexteFiltre, nOperation) == 8);
static_assert(offsetof(stContexteFiltre, pszAliasSource) == 24);
static_assert(offsetof(stContexteFiltre, nNumeroOperation) == 40);
static_assert(sizeof(stContexteFiltre) == 48);

// Replication modes and the default conflict policy.
constexpr int32_t MODE_RPL_INITIAL = -1;
constexpr int32_t MODE_RPL_HETEROGENE = 2;
constexpr int32_t POLITIQUE_MAITRE = 1;
constexpr int32_t SENS_BIDIRECTIONNEL = 3;
// Warning levels and the most nested errors the warnings object collects.
constexpr int32_t NIVEAU_AVERTISSEMENT = 2;
constexpr int32_t NB_MAX_AVERTISSEMENTS = 50;

class CComposanteReplication : public CXComposante
{
public:
    QZ_DESTRUCTEUR_COMPOSANTE(CComposanteReplication)

    CComposanteReplication();

    void* pAdressePropriete(int32_t nIndex) override;

    // The context in use: the object's own, else IXVM slot 191 of the current call, asked at each
    // use. Null (with the host's error in the component's error object) when there is none.
    IXContexteTQ* pGetContexteTQ();
    // Set only by the universal replica object around its engine calls; null gives the host's.
    void SetContexteTQ(IXContexteTQ* pContexte) { m_pContexteTQ = pContexte; }
    IXContexteTQ* pGetContexteInstalle() const { return m_pContexteTQ; }
    // The mode alone, as the universal replica puts it back after a step: unlike
    // nGereReplication, the links and file settings declared stay.
    void SetModeSeul(int32_t nMode) { m_nMode = nMode; }

    // Language functions of the replication state.
    int32_t nGereReplication(int32_t nMode);
    bool bProcedureFiltre(const char16_t* pszFichier, const char16_t* pszProcedure);
    bool bPasse(const char16_t* pszPasse);
    bool bGestionFichier(const char16_t* pszFichier, int32_t nPolitique, int32_t nSens);
    bool bGestionRubrique(const char16_t* pszFichier, const char16_t* pszRubrique,
                          int32_t nDrapeaux);
    // Declares that an item of the second file holds the value of an item of the first.
    bool bDeclareLiaison(const char16_t* pszFichier1, const char16_t* pszRubrique1,
                         const char16_t* pszFichier2, const char16_t* pszRubrique2);
    CTableLiaisons& Liaisons() { return m_Liaisons; }
    // The functions whose engine is not part of this build: false with error 180023.
    bool bNonDisponible();

    // Replica creation and synchronisation (the language functions of the same names). nPortee
    // -1 stands for the default span; pnPolitique, when given, is the policy of the call.
    bool bCreeReplicaMaitre(const char16_t* pszChemin);
    int32_t nCreeReplicaAbonne(const char16_t* pszMaitre, const char16_t* pszLieu,
                               const char16_t* pszNom, int64_t nPortee,
                               const char16_t* pszFichiers);
    int32_t nRecreeReplicaAbonne(const char16_t* pszMaitre, const char16_t* pszLieu,
                                 const char16_t* pszNom);
    bool bCreeReplicaTransportable(const char16_t* pszDescription, const char16_t* pszNom,
                                   const char16_t* pszProcedure);
    bool bSynchroniseReplica(const char16_t* pszChemin1, const char16_t* pszChemin2, int32_t nSens,
                             const char16_t* pszProcedure, const int32_t* pnPolitique);
    // Deletes a replication file, once more with its absolute path when refused. A failure
    // becomes the component's error with the tag unless the error held is as grave.
    bool bSupprimeFichierRPL(const char16_t* pszChemin, const char16_t* pszTag);

    int32_t nGetMode() const { return m_nMode; }
    int32_t nGetPolitique() const { return m_nPolitique; }
    void SetPolitique(int32_t nPolitique) { m_nPolitique = nPolitique; }
    const CXChaineW& sGetPasse() const { return m_sPasse; }
    CListeReglagesRPL& Reglages() { return m_Reglages; }
    CListeProceduresFiltre& ProceduresFiltre() { return m_ProceduresFiltre; }

    // Settings in effect for a file: the component's policy and direction 3, each replaced by
    // the file's own setting when that is not 0.
    void ReglagesEnVigueur(const char16_t* pszFichier, int32_t& nPolitique, int32_t& nSens);
    // False only when the file's settings mark the item as not replicated.
    bool bRubriqueRepliquee(const char16_t* pszFichier, const char16_t* pszRubrique);

    // The replica name of the creation or synchronisation in progress, and its file-name form
    // (accents removed, ignorable characters dropped) that names its replication files. False
    // when memory runs out.
    bool bSetNomReplica(const char16_t* pszNom);
    void VideNomReplica();
    const CXChaineW& sGetNomReplica() const { return m_sNomReplica; }
    const CXChaineW& sGetNomReplicaFichier() const { return m_sNomReplicaFichier; }
    // The exchange file a moveable replica made last: the filter context's file name reads it.
    void SetDernierEchange(const char16_t* pszChemin);
    const CXChaineW& sGetDernierEchange() const { return m_sDernierEchange; }

    // The number of the next temporary view the engine makes (VueTemporaire.h).
    uint32_t nNumeroVue() { return ++m_nNumeroVue; }

    // The universal replica of that name (case and accents aside), made and kept when none is;
    // null with the error set when the name cannot name files or memory runs out.
    CReplicaUniverselle* pTrouveReplica(const char16_t* pszNom);

    // Filter context.
    const stContexteFiltre& ContexteFiltre() const { return m_ContexteFiltre; }
    // From a block of eight words: copied in (texts copied), then both aliases become the file
    // name, operation -1, conflict 0 and operation number -1.
    void InitContexteFiltre(const stContexteFiltre& Bloc);
    // File name and target alias := the file; source alias := the alias, or the file when null.
    // The procedure of the current file becomes the file's own when it can be found, else the
    // general procedure.
    void ChoisitFichierFiltre(const char16_t* pszFichier, const char16_t* pszAlias);
    void SetOperationFiltre(int32_t nOperation, int32_t nSens, int32_t nConflit);
    void SetProcedureGenerale(uintptr_t nProcedure) { m_nProcedureGenerale = nProcedure; }
    uintptr_t nGetProcedureGenerale() const { return m_nProcedureGenerale; }
    uintptr_t nGetProcedureFichier() const { return m_nProcedureFichier; }
    // Runs the procedure in effect with the filter context: false when it could not run (the
    // boolean left as it was); when it returns a value, the value read as a boolean into bDecision.
    bool bAppelleFiltre(int32_t& bDecision);
    // Whether a filter procedure is running: the replication state cannot change meanwhile.
    bool bDansFiltre() const { return m_nProfondeurFiltre > 0; }

    // Warnings of a synchronisation.
    void AjouteAvertissement(int32_t nNiveau, const char16_t* pszFichier, const char16_t* pszTag);
    void EffaceAvertissements();
    int32_t nGetNiveauAvertissement() const { return m_nNiveauAvertissement; }
    CXError* pGetAvertissements() const { return m_pAvertissements; }

    // Errors: set by id with the location tag as a debug line; copied to or from the context's
    // last error.
    template <typename... T> void Echec(const char16_t* pszTag, uint32_t nId, const T&... tab)
    {
        SetErreur(nId, tab...);
        Etiquette(pszTag);
    }
    void Etiquette(const char16_t* pszTag);
    void VersContexte();
    void DepuisContexte(const char16_t* pszTag);

private:
    ~CComposanteReplication();
    IXVM* pVM() const;
    // The context's last-error object, found without touching the component's error.
    CXError* pDerniereErreurContexte();
    // A refusal while a filter procedure runs: error 180023; true when refused.
    bool bRefuseDansFiltre();
    void CopieTexteFiltre(CXChaineW& sCopie, const char16_t*& pszMot, const char16_t* psz);

    stContexteFiltre m_ContexteFiltre{};
    int32_t m_nPolitique = POLITIQUE_MAITRE;
    IXContexteTQ* m_pContexteTQ = nullptr;
    int32_t m_nMode = MODE_RPL_INITIAL;
    uintptr_t m_nProcedureFichier = 0;
    uintptr_t m_nProcedureGenerale = 0;
    CXChaineW m_sDernierEchange;
    CXChaineW m_sNomReplica;
    CXChaineW m_sNomReplicaFichier;
    CListeProceduresFiltre m_ProceduresFiltre;
    CTableLiaisons m_Liaisons{this};
    CListeReglagesRPL m_Reglages;
    CXChaineW m_sPasse;
    int32_t m_nNiveauAvertissement = 0;
    CXError* m_pAvertissements = nullptr;
    CXTableau m_tabReplicas{sizeof(CReplicaUniverselle*), 4, 0}; // owned

    // Copies the filter context's text words point at.
    CXChaineW m_sFiltreFichier;
    CXChaineW m_sFiltreAliasSource;
    CXChaineW m_sFiltreAliasDestination;
    int32_t m_nProfondeurFiltre = 0;
    uint32_t m_nNumeroVue = 0;
};
