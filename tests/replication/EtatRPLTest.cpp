// The replication state of the component object over a context in memory: modes and what they
// forget, settings in effect, filter pairs, the filter context's texts, warnings, and the error
// table with its messages and the component name errors carry.
#include "ContexteEssai.h"
#include "EssaiRPL.h"

#include <ErreursRPL.h>

#include <runtime/frame/MessagesModule.h>
#include <runtime/frame/ModuleComposante.h>
#include <runtime/frame/ProfilComposante.h>
#include <runtime/strings/CXChaineW.h>

#include <string>

using essai::CContexteEssai;

namespace
{
class EtatRPLTest : public EssaiRPL
{
protected:
    void SetUp() override
    {
        EssaiRPL::SetUp();
        // Two files, each with one item, give name lookups something to find: Client and Commande
        // are known to the context, while names such as Absent are not.
        m_Contexte.Fichier(u"Client").tabRubriques = {{u"Nom", 18, 20}};
        m_Contexte.Fichier(u"Commande").tabRubriques = {{u"Numero", 8, 4, true}};
        // The component keeps a pointer to the fixture's own context, so every lookup in the tests
        // below reads these two files.
        m_pComposante->SetContexteTQ(&m_Contexte);
    }
    void TearDown() override
    {
        // The context pointer is cleared before the base class releases the component, so the
        // component never holds a pointer to m_Contexte, which is destroyed with the fixture. The
        // null guard skips this when creation left no component.
        if (m_pComposante != nullptr)
            m_pComposante->SetContexteTQ(nullptr);
        EssaiRPL::TearDown();
    }
    // Reads the policy and direction that apply to one file, returned as the pair (policy,
    // direction).
    std::pair<int32_t, int32_t> EnVigueur(const char16_t* pszFichier)
    {
        // Both outputs start at -9, so an output the call leaves untouched shows up as -9 and
        // fails the comparison instead of matching by chance.
        int32_t nPolitique = -9;
        int32_t nSens = -9;
        m_pComposante->ReglagesEnVigueur(pszFichier, nPolitique, nSens);
        return {nPolitique, nSens};
    }

    CContexteEssai m_Contexte;
};

TEST_F(EtatRPLTest, ModesAndWhatTheyForget)
{
    // A new component reports mode -1 until a mode is set.
    EXPECT_EQ(m_pComposante->nGetMode(), -1);
    ASSERT_TRUE(m_pComposante->bGestionFichier(u"Client", 2, 1));
    // Settings made with bGestionFichier survive a switch to mode 1 and then to mode 0. Both of
    // these calls return 0.
    EXPECT_EQ(m_pComposante->nGereReplication(1), 0);
    EXPECT_EQ(m_pComposante->Reglages().nGetNombre(), 1) << "modes 0 and 1 keep the settings";
    EXPECT_EQ(m_pComposante->nGereReplication(0), 0);
    EXPECT_EQ(m_pComposante->Reglages().nGetNombre(), 1);
    // Switching to mode 2 returns the mode it replaces, 0, and drops all file settings.
    EXPECT_EQ(m_pComposante->nGereReplication(2), 0) << "the previous mode";
    EXPECT_EQ(m_pComposante->Reglages().nGetNombre(), 0);
    ASSERT_TRUE(m_pComposante->bGestionFichier(u"Client", 2, 1));
    // Any value is taken as the mode, even -5. It returns the mode it replaces (2), drops the
    // setting made just before, and nGetMode then reads -5.
    EXPECT_EQ(m_pComposante->nGereReplication(-5), 2);
    EXPECT_EQ(m_pComposante->Reglages().nGetNombre(), 0);
    EXPECT_EQ(m_pComposante->nGetMode(), -5);
}

TEST_F(EtatRPLTest, SettingsInEffectAndItemsReplicated)
{
    // A file with no setting reports policy 1 and direction 3.
    EXPECT_EQ(EnVigueur(u"Client"), std::make_pair(1, 3));
    // The component's own policy, which a file setting with policy 0 falls back to.
    m_pComposante->SetPolitique(3);
    ASSERT_TRUE(m_pComposante->bGestionFichier(u"CLIENT", 0, 2));
    // The setting was made for CLIENT and read for client, so names match without regard to case.
    // Policy 0 reads back as the component's 3, and direction 2 is kept.
    EXPECT_EQ(EnVigueur(u"client"), std::make_pair(3, 2)) << "policy 0: the component's";
    ASSERT_TRUE(m_pComposante->bGestionFichier(u"Cli\u00e9nt", 2, 0));
    // "Cliént" matches Client, so it replaces the earlier setting instead of adding one, and the
    // count stays 1. Direction 0 reads back as 3, the same direction a file with no setting gets.
    EXPECT_EQ(EnVigueur(u"Client"), std::make_pair(2, 3)) << "names without case or accents";
    EXPECT_EQ(m_pComposante->Reglages().nGetNombre(), 1);

    // Item settings come only from universal replication; the function changes existing ones.
    ASSERT_TRUE(m_pComposante->bGestionRubrique(u"Client", u"Nom", 1));
    // With no item entries, an item is replicated.
    EXPECT_TRUE(m_pComposante->bRubriqueRepliquee(u"Client", u"Nom"));
    // Adding an item entry directly to the file setting does not by itself stop the item being
    // replicated.
    ASSERT_NE(m_pComposante->Reglages().pCherche(u"Client")->pAjouteRubrique(u"Nom"), nullptr);
    EXPECT_TRUE(m_pComposante->bRubriqueRepliquee(u"Client", u"Nom"));
    // Called on the existing entry, with names in other cases, the function marks Nom as not
    // replicated. Ville has no entry and stays replicated. Commande has no file setting, so all
    // its items are replicated.
    ASSERT_TRUE(m_pComposante->bGestionRubrique(u"client", u"NOM", 1));
    EXPECT_FALSE(m_pComposante->bRubriqueRepliquee(u"Client", u"Nom"));
    EXPECT_TRUE(m_pComposante->bRubriqueRepliquee(u"Client", u"Ville"));
    EXPECT_TRUE(m_pComposante->bRubriqueRepliquee(u"Commande", u"Nom"));
    ASSERT_TRUE(m_pComposante->bGestionRubrique(u"Commande", u"Numero", 1));
    // For a file with no setting, bGestionRubrique still succeeds but creates no file setting, so
    // Client's stays the only one.
    EXPECT_EQ(m_pComposante->Reglages().nGetNombre(), 1) << "no file setting made";
}

TEST_F(EtatRPLTest, FilterProcedurePairs)
{
    // A reference to the component's list, so the calls below can be seen changing it.
    CListeProceduresFiltre& Liste = m_pComposante->ProceduresFiltre();
    ASSERT_TRUE(m_pComposante->bProcedureFiltre(u"Client", u"F1"));
    ASSERT_TRUE(m_pComposante->bProcedureFiltre(u"Commande", u"F2"));
    // CLIENT matches Client, so this call replaces F1 with an empty name instead of adding a third
    // pair or removing the pair.
    ASSERT_TRUE(m_pComposante->bProcedureFiltre(u"CLIENT", u""));
    EXPECT_EQ(Liste.nGetNombre(), 2);
    EXPECT_EQ(std::u16string(Liste.pszCherche(u"client")), u"") << "an empty name stays";
    EXPECT_EQ(std::u16string(Liste.pszCherche(u"Commande")), u"F2");
    // A file unknown to the context fails and sets ERREUR_RPL_FICHIER_INCONNU. Its location tag
    // CRPL2705 ends up in the debug text.
    EXPECT_FALSE(m_pComposante->bProcedureFiltre(u"Absent", u"F3"));
    VerifieErreur(ERREUR_RPL_FICHIER_INCONNU, u"CRPL2705");
    // The same error is also set on the context's last error, not only on the component's.
    EXPECT_EQ(m_Contexte.pGetDerniereErreur()->nGetIdErreur(), ERREUR_RPL_FICHIER_INCONNU);
    // An empty file name also fails, and the list keeps its two pairs.
    EXPECT_FALSE(m_pComposante->bProcedureFiltre(u"", u"F3"));
    EXPECT_EQ(Liste.nGetNombre(), 2);
}

TEST_F(EtatRPLTest, TheFilterContextKeepsCopiesOfItsTexts)
{
    std::u16string sFichier = u"Client";
    // Zero-initialised, so the alias pointers and the other fields start null or zero before the
    // call.
    stContexteFiltre Bloc{};
    Bloc.pszFichier = sFichier.c_str();
    Bloc.nSens = 2;
    Bloc.nOperation = 7;
    Bloc.nConflit = 4;
    Bloc.nNumeroOperation = 8;
    Bloc.nMaxOperation = 12;
    // The file name is copied, and both aliases take the file name. The operation, conflict and
    // operation number are reset to -1, 0 and -1 whatever the block held (here 7, 4 and 8).
    // Direction 2 and maximum 12 are kept.
    m_pComposante->InitContexteFiltre(Bloc);
    // Overwriting the caller's buffer would make F.pszFichier read a hundred x's if the component
    // had kept the caller's pointer instead of a copy.
    sFichier.assign(100, u'x'); // the caller's text goes away
    const stContexteFiltre& F = m_pComposante->ContexteFiltre();
    EXPECT_EQ(std::u16string(F.pszFichier), u"Client");
    EXPECT_EQ(std::u16string(F.pszAliasSource), u"Client");
    EXPECT_EQ(std::u16string(F.pszAliasDestination), u"Client");
    EXPECT_EQ(F.nOperation, -1);
    EXPECT_EQ(F.nConflit, 0);
    EXPECT_EQ(F.nNumeroOperation, -1);
    EXPECT_EQ(F.nSens, 2);
    EXPECT_EQ(F.nMaxOperation, 12);

    // A property read after the call still reads a valid text.
    const char16_t* const* ppszFichier =
        static_cast<const char16_t* const*>(m_pComposante->pAdressePropriete(1));
    {
        // This string is destroyed at the end of the block, before anything reads the chosen name.
        std::u16string sAutre = u"Commande";
        m_pComposante->ChoisitFichierFiltre(sAutre.c_str(), nullptr);
    }
    // Property 1 is the address of a pointer, so reading through it after the call sees the
    // component's copy of the new name. The source alias follows the chosen file too.
    EXPECT_EQ(std::u16string(*ppszFichier), u"Commande");
    EXPECT_EQ(std::u16string(F.pszAliasSource), u"Commande");
    // With nullptr as the second argument to ChoisitFichierFiltre, the procedure number reads 0.
    EXPECT_EQ(m_pComposante->nGetProcedureFichier(), 0u) << "no call: the general procedure";
}

TEST_F(EtatRPLTest, ReplicaNamesAndTheLastExchangeFile)
{
    // The name is stored exactly as given, accents and punctuation included.
    ASSERT_TRUE(m_pComposante->bSetNomReplica(u"Soci\u00e9t\u00e9 d'\u00c9t\u00e9-2"));
    EXPECT_EQ(std::u16string(m_pComposante->sGetNomReplica().pszGet()),
              u"Soci\u00e9t\u00e9 d'\u00c9t\u00e9-2");
    // The file form drops the accents and the space, apostrophe and hyphen, and keeps case and
    // digits: "Société d'Été-2" becomes "SocietedEte2".
    EXPECT_EQ(std::u16string(m_pComposante->sGetNomReplicaFichier().pszGet()), u"SocietedEte2");
    // Clearing the name empties its file form as well.
    m_pComposante->VideNomReplica();
    EXPECT_TRUE(m_pComposante->sGetNomReplicaFichier().bEstVide());

    // The last exchange path is read through the same property 1 as the filter file name above.
    m_pComposante->SetDernierEchange(u"\\rpl\\abo.RPA");
    EXPECT_EQ(
        std::u16string(*static_cast<const char16_t* const*>(m_pComposante->pAdressePropriete(1))),
        u"\\rpl\\abo.RPA");
}

TEST_F(EtatRPLTest, WarningsRiseAndNestTheContextsErrorsUpToFifty)
{
    // Setting an error on the context before the warning lets the warning nest that error, giving
    // the count of 1 below.
    m_Contexte.pGetDerniereErreur()->SetErreur(ERREUR_RPL_INTERNE);
    m_pComposante->AjouteAvertissement(2, u"Client", u"FJ100");
    CXError& A = *m_pComposante->pGetAvertissements();
    EXPECT_EQ(m_pComposante->nGetNiveauAvertissement(), 2);
    EXPECT_EQ(A.nGetIdErreur(), ERREUR_RPL_AVERTISSEMENTS);
    // The file name goes into the warning's message, and the tag FJ100 goes into its debug text.
    EXPECT_NE(std::u16string(A.pszGetMessage()).find(u"Client"), std::u16string::npos);
    EXPECT_NE(std::u16string(A.pszGetInfoDebug()).find(u"FJ100"), std::u16string::npos);
    EXPECT_EQ(A.nGetNbErreurImbriquee(), 1);
    // Sixty more warnings would make 61 nested errors, but the count stops at 50.
    for (int i = 0; i < 60; ++i)
        m_pComposante->AjouteAvertissement(2, u"Client", u"FJ100");
    EXPECT_EQ(A.nGetNbErreurImbriquee(), 50);
    // Once the count is at 50, a warning of a lower level nests nothing more.
    m_pComposante->AjouteAvertissement(1, u"Client", u"FJ101");
    EXPECT_EQ(A.nGetNbErreurImbriquee(), 50);
    // Clearing resets the level to 0 and empties the same error object that A still refers to.
    m_pComposante->EffaceAvertissements();
    EXPECT_EQ(m_pComposante->nGetNiveauAvertissement(), 0);
    EXPECT_EQ(A.nGetNbErreurImbriquee(), 0);
    EXPECT_EQ(A.nGetNiveau(), NIVEAU_AUCUNE_ERREUR);
}

TEST_F(EtatRPLTest, EveryErrorHasItsMessageInBothLanguages)
{
    const stProfilComposante& P = gstProfilComposante;
    // The profile lists 65 errors, and the loop below walks all of them.
    ASSERT_EQ(P.nNbErreurs, 65);
    // The table is not in numeric order: 180320 to 180324 sit at 46 to 50, just before 180048 at
    // 51.
    EXPECT_EQ(P.pErreurs[46].nIdErreur, 180320u) << "180320 to 180324 before 180048";
    EXPECT_EQ(P.pErreurs[51].nIdErreur, 180048u);
    for (int32_t i = 0; i < P.nNbErreurs; ++i)
    {
        const STErrorDef& Ligne = P.pErreurs[i];
        SCOPED_TRACE(Ligne.nIdErreur);
        // The message number the error class derives from an error id must match the one the
        // profile lists for it.
        EXPECT_EQ(CXError::nGetIdMessageErreur(Ligne.nIdErreur), Ligne.nIdMessage);
        EXPECT_EQ(Ligne.nCodeSecondaire, 0u);
        for (int32_t nLangue : {0, 1})
        {
            CXChaineW sTexte;
            // The language is a global module setting, so it is set to 0 and 1 in turn to load
            // each text.
            gstModule.nLangueModule = nLangue;
            EXPECT_TRUE(bChargeTexteMessage(Ligne.nIdMessage, sTexte));
            EXPECT_FALSE(sTexte.bEstVide());
        }
    }
    // The global language goes back to 0 so the French message below, and later tests, read
    // language 0.
    gstModule.nLangueModule = 0;
    // "\long" is inserted in place of <A> in the message.
    m_pComposante->SetErreur(ERREUR_RPL_CHEMIN_LONG, u"\\long");
    EXPECT_EQ(Erreur().nGetNiveau(), NIVEAU_ERREUR);
    EXPECT_EQ(std::u16string(Erreur().pszGetMessage()), u"Le chemin <\\long> est trop long.");
    // Errors name the component and its version as the applications know them.
    EXPECT_EQ(std::u16string(Erreur().pszGetNomComposante()), u"ZN130RPL.DLL");
    EXPECT_EQ(std::u16string(Erreur().pszGetVersion()), u"14.00Aa");
}

// Each error the engine names, as a number: its message, its level and its texts in both
// languages as an application reads them ("A" and "B" the inserts). The tests elsewhere name
// errors by these constants, so a wrong number here would pass there.
TEST_F(EtatRPLTest, EachErrorConstantIsItsNumberWithItsLevelAndTexts)
{
    // One error: its constant, the number it must equal, its message number, its level, and its
    // expected French and English texts.
    struct stCas
    {
        uint32_t nConstante;
        uint32_t nNumero;
        uint32_t nMessage;
        int32_t nNiveau;
        const char16_t* pszFrancais;
        const char16_t* pszAnglais;
    };
    const stCas tabCas[] = {
        {ERREUR_RPL_DESCRIPTION_REPLICA, 180002, 2483, 2,
         u"La description du réplica <A> est invalide.",
         u"The description of replica <A> is invalid."},
        {ERREUR_RPL_MEMOIRE, 180004, 2486, 3, u"Mémoire insuffisante.", u"Not enough memory."},
        {ERREUR_RPL_SENS, 180008, 2497, 3,
         u"Le sens de synchronisation doit être rplVersMaître ou rplVersAbonné.",
         u"The synchronisation direction must be rplToMaster or rplToSubscriber."},
        {ERREUR_RPL_DESCRIPTION_9, 180009, 2498, 3,
         u"La description du réplica <A> ne peut pas être lue.",
         u"The description of replica <A> cannot be read."},
        {ERREUR_RPL_DESCRIPTION_10, 180010, 2499, 2,
         u"La description du réplica <A> ne peut pas être écrite.",
         u"The description of replica <A> cannot be written."},
        {ERREUR_RPL_DESCRIPTION_11, 180011, 2500, 2,
         u"Le fichier de description <A> est introuvable.",
         u"The description file <A> cannot be found."},
        {ERREUR_RPL_MAUVAIS_TYPE_DESCRIPTION, 180012, 2501, 3,
         u"Le fichier <A> n'est pas une description de réplica du type attendu.",
         u"File <A> is not a replica description of the expected type."},
        {ERREUR_RPL_DESCRIPTION_13, 180013, 2505, 2,
         u"La description du réplica <A> est incomplète.",
         u"The description of replica <A> is incomplete."},
        {ERREUR_RPL_ABONNE_INCONNU, 180015, 2507, 3, u"L'abonné <A> est inconnu du réplica maître.",
         u"Subscriber <A> is unknown to the master replica."},
        {ERREUR_RPL_FICHIER_INCONNU, 180016, 2516, 3, u"Le fichier <A> est inconnu.",
         u"File <A> is unknown."},
        {ERREUR_RPL_DESCRIPTION_20, 180020, 2529, 2,
         u"La description du réplica <A> contient une valeur invalide.",
         u"The description of replica <A> holds an invalid value."},
        {ERREUR_RPL_EXTENSION_RPA, 180021, 2530, 3,
         u"Le fichier d'échange <A> doit avoir l'extension \".RPA\".",
         u"Exchange file <A> must have the extension \".RPA\"."},
        {ERREUR_RPL_REPLICA_TRANSPORTABLE, 180022, 2532, 3,
         u"Le nom du réplica transportable est absent ou inconnu.",
         u"The moveable replica's name is missing or unknown."},
        {ERREUR_RPL_INTERNE, 180023, 2511, 3, u"Erreur interne de réplication.",
         u"Internal replication error."},
        {ERREUR_RPL_ENTETE, 180033, 4185, 3,
         u"Les données enregistrées ont une version qui ne peut pas être lue.",
         u"The stored data has a version that cannot be read."},
        {ERREUR_RPL_INCOHERENT, 180034, 4186, 3, u"Les données enregistrées sont incohérentes.",
         u"The stored data is inconsistent."},
        {ERREUR_RPL_MAUVAIS_COTE, 180035, 4187, 2,
         u"Le fichier d'échange <A> ne vient pas du bon côté de la réplication.",
         u"Exchange file <A> does not come from the right side of the replication."},
        {ERREUR_RPL_DEUX_ABONNES, 180036, 4188, 2,
         u"Le fichier d'échange et le fichier de synchronisation viennent tous deux de l'abonné.",
         u"The exchange file and the synchronisation file both come from the subscriber."},
        {ERREUR_RPL_STRUCTURE, 180037, 4190, 3,
         u"La structure du fichier <A> ne correspond pas à sa description.",
         u"The structure of file <A> does not match its description."},
        {ERREUR_RPL_MODE, 180038, 4194, 3,
         u"La réplication doit être en mode rplRéplicationHétérogène.",
         u"Replication must be in mode rplReplicationHeterogeneous."},
        {ERREUR_RPL_SANS_ESTAMPILLE, 180039, 4195, 3,
         u"Le fichier <A> n'a ni estampille ni rubrique d'estampille.",
         u"File <A> has neither a record stamp nor a stamp item."},
        {ERREUR_RPL_RUBRIQUE_HORS_FICHIER, 180040, 4203, 2,
         u"La rubrique <A> n'appartient pas au fichier <B>.",
         u"Item <A> does not belong to file <B>."},
        {ERREUR_RPL_CHEMIN_LONG, 180041, 4209, 2, u"Le chemin <A> est trop long.",
         u"Path <A> is too long."},
        {ERREUR_RPL_CYCLE, 180042, 4230, 3, u"Les liaisons déclarées forment un cycle.",
         u"The declared links form a cycle."},
        {ERREUR_RPL_LISTE_FICHIERS, 180043, 4516, 2, u"La liste de fichiers <A> est invalide.",
         u"The file list <A> is invalid."},
        {ERREUR_RPL_FICHIER_HORS_CONTEXTE, 180044, 4541, 2,
         u"Le fichier <A> est inconnu du contexte de base de données.",
         u"File <A> is unknown to the database context."},
        {ERREUR_RPL_AVERTISSEMENTS, 180045, 4717, 2,
         u"La synchronisation a rencontré des problèmes (fichier <A>).",
         u"The synchronisation met problems (file <A>)."},
        {ERREUR_RPL_RECREE_MODE, 180046, 4812, 3,
         u"Un abonné ne peut être recréé qu'en mode rplRéplicationHétérogène.",
         u"A subscriber can be recreated only in mode rplReplicationHeterogeneous."},
        {ERREUR_RPL_SANS_GENERATION, 180047, 4934, 2,
         u"Le fichier de synchronisation <A> n'a pas de génération.",
         u"Synchronisation file <A> has no generation."},
        {ERREUR_RPL_DESCRIPTION_MAITRE, 180051, 5653, 3, u"Erreur de réplication universelle.",
         u"Universal replication error."},
        {ERREUR_RPL_DESCRIPTION_ABONNE, 180052, 5652, 3, u"Erreur de réplication universelle.",
         u"Universal replication error."},
        {ERREUR_RPL_LIAISON_UNIVERSELLE, 180053, 5654, 3, u"Erreur de réplication universelle.",
         u"Universal replication error."},
        {ERREUR_RPL_TRANSPORTABLE_UNIVERSEL, 180054, 5655, 3, u"Erreur de réplication universelle.",
         u"Universal replication error."},
        {ERREUR_RPL_SYNCHRO_UNIVERSELLE, 180055, 5656, 3, u"Erreur de réplication universelle.",
         u"Universal replication error."},
        {ERREUR_RPL_POSITION, 180320, 28005, 2, u"Le positionnement dans le fichier <A> a échoué.",
         u"Seeking in file <A> failed."},
        {ERREUR_RPL_LECTURE, 180321, 28003, 2, u"La lecture du fichier <A> a échoué.",
         u"Reading file <A> failed."},
        {ERREUR_RPL_ECRITURE, 180322, 28008, 2, u"L'écriture dans le fichier <A> a échoué.",
         u"Writing to file <A> failed."},
        {ERREUR_RPL_OUVERTURE, 180323, 28139, 2, u"Le fichier <A> n'a pas pu être ouvert.",
         u"File <A> could not be opened."},
        {ERREUR_RPL_CREATION, 180324, 28140, 2, u"Le fichier <A> n'a pas pu être créé.",
         u"File <A> could not be created."},
        {ERREUR_RPL_ECHANGE_CLAIR, 180057, 5708, 3,
         u"Le fichier d'échange <A> a été fait sans mot de passe alors que la réplication en a un.",
         u"Exchange file <A> was made without a password while replication has one."},
        {ERREUR_RPL_PHRASE_DIFFERENTE, 180058, 5709, 3,
         u"Le fichier d'échange <A> a été fait avec un autre mot de passe.",
         u"Exchange file <A> was made with another password."},
        {ERREUR_RPL_IDENTIFIANTS_LOCAUX, 180061, 5712, 2,
         u"Le fichier <A> contient des enregistrements ajoutés avant la première synchronisation "
         u"(identifiant <B>) : ils doivent être supprimés avant qu'elle soit faite.",
         u"File <A> holds records added before the first synchronisation (identifier <B>): they "
         u"must be deleted before it is made."},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nNumero);
        // Equality here is what lets the other tests name errors by constant.
        EXPECT_EQ(Cas.nConstante, Cas.nNumero);
        EXPECT_EQ(CXError::nGetIdMessageErreur(Cas.nNumero), Cas.nMessage);
        for (int32_t nLangue : {0, 1})
        {
            gstModule.nLangueModule = nLangue;
            // Both inserts are passed every time. A message with only <A> shows "A" and ignores
            // "B", as the expected texts show.
            m_pComposante->SetErreur(Cas.nNumero, u"A", u"B");
            EXPECT_EQ(Erreur().nGetIdErreur(), Cas.nNumero);
            EXPECT_EQ(Erreur().nGetNiveau(), Cas.nNiveau);
            EXPECT_EQ(std::u16string(Erreur().pszGetMessage()),
                      nLangue == 0 ? Cas.pszFrancais : Cas.pszAnglais);
        }
    }
    // The global language is reset to 0 so the next checks start in French.
    gstModule.nLangueModule = 0;
    // An exchange refused for its sequence names it with its sequence and the last one applied.
    EXPECT_EQ(ERREUR_RPL_DEJA_APPLIQUE, 180059u);
    EXPECT_EQ(ERREUR_RPL_ECHANGE_ANCIEN, 180060u);
    // This form inserts the exchange's sequence and the last sequence applied: 3 and 3 give
    // "(séquence 3)" and "(dernière séquence appliquée : 3)".
    m_pComposante->SetErreur(ERREUR_RPL_DEJA_APPLIQUE, u"A", 3, 3);
    EXPECT_EQ(Erreur().nGetNiveau(), 2);
    EXPECT_EQ(std::u16string(Erreur().pszGetMessage()),
              u"Le fichier d'échange <A> (séquence 3) a déjà été appliqué (dernière séquence "
              u"appliquée : 3).");
    gstModule.nLangueModule = 1;
    // In English, 2 and 4 give "(sequence 2)" and "(4)".
    m_pComposante->SetErreur(ERREUR_RPL_ECHANGE_ANCIEN, u"A", 2, 4);
    EXPECT_EQ(std::u16string(Erreur().pszGetMessage()),
              u"Exchange file <A> (sequence 2) is older than the last sequence applied (4).");
    // The language goes back to 0 after the English check so later tests read French.
    gstModule.nLangueModule = 0;
}
} // namespace
