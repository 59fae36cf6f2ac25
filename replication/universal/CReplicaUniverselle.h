// A universal replica: a subscriber database kept in step with a master database, either on the
// device through moveable replicas (modes 1 and 2) or through the replication server's library
// (modes 3 and 4). The virtual machine calls its 32 slots by number; the language functions reach
// the ones the component object keeps by name.
#pragma once

#include "CBibliothequeRPL.h"
#include "CDescriptionUniverselle.h"

#include <runtime/base/Memoire.h>
#include <runtime/dates/DateHeure.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CComposanteReplication;
class CXError;
class IXContexteTQ;
class IXFichierParametres;
class IXProgression;
struct stFichierUniversel;

// Who releases the component object: nobody (language functions), the replica that made it
// (identifier 182), or the replica because the host asked so (slot 23).
constexpr int32_t COMPOSANTE_EMPRUNTEE = 0;
constexpr int32_t COMPOSANTE_CREEE = 1;
constexpr int32_t COMPOSANTE_CONFIEE = 2;

// Modes: not opened, local from a description file, through the library.
constexpr int32_t MODE_UNIVERSEL_FERME = 0;
constexpr int32_t MODE_UNIVERSEL_FICHIER = 1;
constexpr int32_t MODE_UNIVERSEL_LOCAL = 2;
constexpr int32_t MODE_UNIVERSEL_SERVEUR = 3;
constexpr int32_t MODE_UNIVERSEL_DISTANT = 4;

// Options of a synchronisation: the language's ReplicaPeriodic and ReplicaImmediate.
constexpr int32_t OPTION_SYNCHRO_DEFAUT = 1;
constexpr int32_t OPTION_SYNCHRO_PERIODIQUE = 2;
constexpr int32_t OPTION_SYNCHRO_IMMEDIATE = 4;

// Messages of the steps a progress object is told about.
constexpr int32_t PROGRESSION_DESCRIPTIONS = 25576; // local descriptions
constexpr int32_t PROGRESSION_CONTEXTE = 25577;     // the master's database context
constexpr int32_t PROGRESSION_SYNCHRO_ABONNE = 25578;
constexpr int32_t PROGRESSION_SYNCHRO_MAITRE = 25579;
constexpr int32_t PROGRESSION_REPLICA_ABONNE = 25580;
constexpr int32_t PROGRESSION_REPLICA_MAITRE = 25581; // or the server's exchange file
constexpr int32_t PROGRESSION_ENVOI = 25582;
constexpr int32_t PROGRESSION_TELECHARGEMENT = 25583;
constexpr int32_t PROGRESSION_ABONNEMENT = 25584;
constexpr int32_t PROGRESSION_DESCRIPTION_ABONNE = 25585;

// Options of the managed database contexts: a synchronisation's, and the trial of slot 28 that
// also passes two values (option 2).
constexpr int32_t OPTIONS_CONTEXTE_SYNCHRO = 9;
constexpr int32_t OPTIONS_CONTEXTE_ESSAI = 10;
constexpr int32_t OPTION_CONTEXTE_VALEURS = 2;
// Options of the manager attaching the master's context from the completed settings.
constexpr int32_t OPTIONS_CONTEXTE_MAITRE = 5;

class CReplicaUniverselle final
{
public:
    QZ_ALLOCATION_TAS

    CReplicaUniverselle(CComposanteReplication* pComposante, int32_t nPossession);
    CReplicaUniverselle(const CReplicaUniverselle&) = delete;
    CReplicaUniverselle& operator=(const CReplicaUniverselle&) = delete;

    // The object for identifier 182, with a component object of its own; null when memory runs
    // out.
    static CReplicaUniverselle* pCreeObjet();

    // Slots, in the host's order.
    virtual int32_t nGetNumeroInterface() { return 1; } // 0
    virtual int32_t nGetVersion() { return 1; }
    virtual int32_t nGetNumeroComposante() { return 18; }
    virtual void Reserve3() {}
    virtual void Reserve4() {}
    virtual void Reserve5() {}
    virtual void Detruit(); // 6
    virtual int32_t Reserve7() { return 0; }
    virtual const char16_t* pszGetNom() { return m_Description.m_sNom.pszGet(); }
    virtual const char16_t* pszGetTexte2() { return m_Description.m_sTexte2.pszGet(); }
    virtual int32_t bDescriptionsUtilisateur(const char16_t* pszUtilisateur); // 10
    virtual void SetValeurParametre(int32_t nIndex, const char16_t* pszValeur);
    virtual void SetRepertoire(const char16_t* pszRepertoire);
    virtual const char16_t* pszGetMessageErreur();
    virtual int32_t bOuvreDescription(const char16_t* pszDescription, const char16_t* pszRepertoire,
                                      CXError* pErreur);
    virtual int32_t bEstInitialise() { return m_bInitialise ? 1 : 0; } // 15
    virtual int32_t nGetMode() { return m_nMode; }
    virtual CDescriptionUniverselle* pGetDescription();
    virtual int32_t Reserve18() { return 1; }
    virtual int32_t bSynchroniseSlot(IXFichierParametres* pReglages, IXProgression* pProgression,
                                     CXError* pErreur);
    virtual int32_t bOuvreServeur(const char16_t* pszNom, const char16_t* pszAdresse, // 20
                                  const char16_t* pszUtilisateur, const char16_t* pszMotDePasse,
                                  const char16_t* pszRepertoire, CXError* pErreur);
    virtual int32_t bPremiereSynchroSlot(IXFichierParametres* pReglages,
                                         IXProgression* pProgression, CXError* pErreur);
    virtual int32_t Reserve22() { return 0; }
    virtual void SetComposanteConfiee() { m_nPossession = COMPOSANTE_CONFIEE; }
    virtual int32_t bReplicaMaitre(const char16_t** ppszFichier, const char16_t* pszUtilisateur);
    virtual void CopieDateSynchro(DATEHEURE* pDate); // 25
    virtual void CopieDateDemande(DATEHEURE* pDate);
    virtual int32_t bSynchroniseMaitre(const char16_t* pszEchange, const char16_t* pszUtilisateur);
    virtual int32_t bEssaieContexte(IXFichierParametres* pReglages, const char16_t* pszValeur1,
                                    const char16_t* pszValeur2, CXError* pErreur);
    virtual int32_t Reserve29() { return 2; }
    virtual int32_t Reserve30() { return 1; } // 30
    virtual int32_t bOuvreEchange(IXFichierParametres* pReglages, CXError* pErreur,
                                  int32_t nNumero);

    // The first synchronisation and a synchronisation (settings and progress optional); false
    // with the component's error set.
    bool bPremiereSynchro(IXFichierParametres* pReglages, IXProgression* pProgression);
    bool bSynchronise(IXFichierParametres* pReglages, IXProgression* pProgression,
                      int32_t nOptions);
    // Tells the progress object, when there is one, of the steps to come (slot 0) or of the step
    // that starts (slot 1).
    void Progression(int32_t nSlot, int32_t nValeur);
    // The user text from "IDUser" of the subscriber description's [RAData]; empty and false when
    // none. Through the server, where the user names the subscriber, its absence is error 180321.
    bool bLitUtilisateurRPL();
    bool bExigeUtilisateurRPL();
    // The .RPL's two date-times of [RAData]: 1 when read, 0 when either is missing, -1 when
    // either is no date-time (error 180321 with the path; the replica's dates unchanged).
    int32_t nLitDatesRPL();
    // Argument i of ReplicInitialize: in the local modes the value of filter parameter i (false
    // when there is none), through the library a new parameter with placeholder "<>".
    bool bValeurInitialisation(int32_t i, const char16_t* pszValeur);

    // Opening from the description file at the path (modes 1 and 2); true when opened already.
    bool bOuvreFichier(const char16_t* pszDescription, int32_t nMode);
    // The description file of mode 2: base directory, name, extension "DRU".
    CXChaineW sCheminDescription() const;
    // The replica's name; false when it cannot name a directory and files (a separator, "..",
    // a forbidden character) or memory runs out, with the component's error set.
    bool bSetNom(const char16_t* pszNom);
    // Each file's filter in effect: every placeholder of a parameter (case aside) replaced, in
    // one pass, by the parameter's value as a quoted literal of the filter grammar, its quotes
    // doubled; a placeholder already between quotes receives the escaped value alone.
    void FormeFiltres();
    // Before every moveable replica and synchronisation: the description's links declared (false:
    // error 180053), its conflict rule and each file's direction, rule and unreplicated items
    // made the component object's settings.
    bool bAppliqueLiaisonsEtReglages();
    // Engine steps. The local descriptions for a user (the old ones deleted first): 180051 or
    // 180052. A moveable replica of the master or of the subscriber, whose path is answered:
    // 180054. A synchronisation of the subscriber from the master's file, or of the master from
    // the subscriber's: 180055. Each failure carries the step's location text. Given pbApart, a
    // synchronisation that answered false only for records kept apart (180045: the exchange was
    // applied and its files replaced) sets it and counts as done, its error left as it is.
    bool bDescriptionsLocales(const char16_t* pszUtilisateur);
    bool bReplicaTransportable(bool bMaitre, CXChaineW& sFichier);
    bool bSynchroniseDepuis(bool bMaitre, const char16_t* pszFichier, bool* pbApart = nullptr);
    // The state after a synchronisation: the parameter file (local modes) and the two date-times
    // into the subscriber description's [RAData].
    bool bSauve();
    void SetDates(const DATEHEURE& Date)
    {
        m_DateSynchro = Date;
        m_DateDemande = Date;
    }
    const DATEHEURE& DateSynchro() const { return m_DateSynchro; }
    const DATEHEURE& DateDemande() const { return m_DateDemande; }
    const CXChaineW& sGetRepertoireReplica() const { return m_sRepertoireReplica; }

    // Opening through the replication server's library (modes 3 and 4) with the server's
    // address, the user and the password; true when opened already.
    bool bOuvreBibliotheque(const char16_t* pszAdresse, const char16_t* pszUtilisateur,
                            const char16_t* pszMotDePasse, int32_t nMode);
    // Through the server: the first synchronisation subscribes, downloads the subscriber
    // description and the server's exchange file and applies it; a synchronisation downloads
    // what the server has (waiting for it as the server's state and the options say), then
    // uploads the subscriber's own exchange file.
    bool bPremiereSynchroServeur();
    bool bSynchroniseServeur(int32_t nOptions);

private:
    ~CReplicaUniverselle() = default;
    // The work of slots that reach the component object: false without one.
    bool bAvecComposante() const { return m_pComposante != nullptr; }
    // Before a first synchronisation or a synchronisation: false without mode; in modes 1 and 3
    // the managed context to install, made from the settings (false when it cannot be).
    bool bPrepareSynchro(IXFichierParametres* pReglages, IXContexteTQ*& pGere);
    // Steps with the database context of the master (local modes).
    bool bPremiereSynchroLocale(IXFichierParametres* pReglages);
    bool bSynchroniseLocale(IXFichierParametres* pReglages);
    // The master's database context: from the completed settings of the host's settings file
    // when a settings object is given, else from the description's connections and files; its
    // filters set. Null with the component's error set.
    IXContexteTQ* pConstruitContexte(IXFichierParametres* pReglages);
    bool bDeclareFichier(IXContexteTQ* pContexte, stFichierUniversel& Fichier);
    // A context the host's manager attaches from a settings object; null with the error given
    // filled.
    IXContexteTQ* pContexteGere(IXFichierParametres* pReglages, int32_t nOptions,
                                const char16_t* pszValeur1, const char16_t* pszValeur2,
                                CXError* pErreur);
    // A host object of the factory; null with the error given filled.
    void* pObjetHote(int32_t nCode, const char16_t* pszNom, CXError* pErreur);
    // The context's last error into the component's, and the context released.
    void EchecContexte(IXContexteTQ* pContexte);
    // Slots 10, 24 and 27: the user, the parameter file, then the work with the master's
    // context installed.
    template <typename F> bool bAvecContexteMaitre(const char16_t* pszUtilisateur, F Travail);
    // The component's error into the error given (slots 19 and 21).
    void CopieErreurVers(CXError* pErreur) const;
    // Waits (with bAttente) while the server prepares its exchange file, then downloads it into
    // the replica directory; a path the library answers elsewhere is refused.
    bool bTelechargeRPA(bool bAttente, CXChaineW& sFichier);

    CDescriptionUniverselle m_Description;
    bool m_bBibliotheque = false;
    CBibliothequeRPL m_Bibliotheque;
    DATEHEURE m_DateSynchro{};
    DATEHEURE m_DateDemande{};
    CComposanteReplication* m_pComposante;
    int32_t m_nPossession;
    IXProgression* m_pProgression = nullptr;
    bool m_bInitialise = false;
    int32_t m_nMode = MODE_UNIVERSEL_FERME;
    CXChaineW m_sUtilisateur;
    CXChaineW m_sRepertoireBase;
    CXChaineW m_sRepertoireReplica;
    CXChaineW m_sCheminRPP;
    CXChaineW m_sCheminRPM;
    CXChaineW m_sCheminRPL;
    CXChaineW m_sFichierEchange; // answered by slot 24
};
