// The engine's descriptions and records over the host's database context on SQLite, reached
// through IXVM slot 191 of a call context as in a language function: golden bytes of a file with
// a memo, an array and a composite key, a description and records of database A read back and
// loaded into database B, and a filter procedure that tries to change the replication state.
#include "FixtureComposante.h"
#include "OctetsEssai.h"

#include <CComposanteReplication.h>
#include <CDescriptionFichier.h>
#include <CPaquetEnreg.h>
#include <ErreursRPL.h>
#include <FonctionsRPL.h>

#include <host/ObjetsHote.h>
#include <host/ProceduresHote.h>

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/buffers/PetitBoutiste.h>
#include <runtime/errors/CXError.h>
#include <runtime/frame/ExportsComposante.h>
#include <runtime/frame/ModuleComposante.h>

#include <string>
#include <vector>

namespace
{
// Clients with a text memo, a binary memo, an array of three and a composite key of two texts;
// engine stamps. Nothing else identifies a record, so key records carry the composite value.
constexpr const char* SCHEMA_A = R"(fichier Client 51
rubrique Nom 18 taille 30
rubrique Ville 18 taille 20
rubrique Tel 18 dim 3
rubrique Notes 18 memo
rubrique Photo 31 memo
rubrique NomVille composite Nom Ville unique
)";

// Builds n zero bytes, one by default, used as separators and terminators when the expected record
// bytes are assembled.
std::string Z(size_t n = 1)
{
    return std::string(n, '\0');
}

// Fixture on a fresh database A of SCHEMA_A for each test. Every description made through Nouvelle
// is kept so TearDown can release it, whichever assertion ended the test.
class BaseRPLTest : public CEssaiComposanteBase
{
protected:
    // The base fixture must be set up first, because Ouvre uses its database and path.
    void SetUp() override
    {
        CEssaiComposanteBase::SetUp();
        Ouvre(SCHEMA_A, "A");
    }
    // Teardown order: the descriptions, which were built on m_pComposante, are released before the
    // component. The procedures are emptied only after the component is gone.
    void TearDown() override
    {
        // Each description got exactly one reference in Nouvelle, so one Libere here matches it.
        for (CDescriptionFichier* p : m_tabDescriptions)
            p->Libere();
        // The component goes before the procedures it may still name.
        if (m_pComposante != nullptr)
        {
            m_pComposante->pSetContexteAppel(nullptr);
            m_pComposante->Libere();
            // Nulled after release so no later step reaches the released component through this
            // member.
            m_pComposante = nullptr;
        }
        hote::VideProcedures();
        // B's file is removed even when the test never opened B; std::remove only fails quietly
        // when the file is absent.
        std::remove((m_sChemin + "-B").c_str());
        CEssaiComposanteBase::TearDown();
    }

    // A fresh database of the schema: A in the fixture's file, B beside it.
    void Ouvre(const char* pszSchema, const char* pszSuffixe)
    {
        // Suffix "A" maps to the fixture's own path. Any other suffix, not only "B", maps to that
        // path plus "-B".
        const std::string sChemin = m_sChemin + (std::string(pszSuffixe) == "A" ? "" : "-B");
        // Closing here means opening B closes A. A test must therefore take everything it needs
        // from A before it opens B.
        Base().Ferme();
        // The old file is deleted so the schema is applied to an empty database.
        std::remove(sChemin.c_str());
        std::string sErreur;
        // A failed ASSERT inside this helper only leaves the helper. The calling test goes on,
        // with the open error text in the failure message.
        ASSERT_TRUE(Base().bOuvre(pszSchema, sChemin, sErreur)) << sErreur;
        // Read again after each open so later calls use the context of the database just opened.
        m_pContexte = Base().pContexte();
    }
    // The description is bound to the component and holds one reference, which TearDown drops.
    // Tests get a reference to it and never delete it themselves.
    CDescriptionFichier& Nouvelle()
    {
        auto* p = new CDescriptionFichier(m_pComposante);
        p->AjouteReference();
        m_tabDescriptions.push_back(p);
        return *p;
    }
    // Compares the error id exactly and only looks for the tag inside the debug text. An empty tag
    // is found at position 0, so it always passes.
    void VerifieErreur(uint32_t nId, const std::u16string& sTag) const
    {
        EXPECT_EQ(Erreur().nGetIdErreur(), nId);
        EXPECT_NE(std::u16string(Erreur().pszGetInfoDebug()).find(sTag), std::u16string::npos);
    }

    // A client with a memo text, a photo and its information; the stamp fixed afterwards.
    void AjouteClient(const char16_t* pszNom, const char16_t* pszVille, uint32_t nEstampille)
    {
        // The later item writes are only attempted once this call has answered 1.
        ASSERT_EQ(C(110, u"Client", u"*"), 1);
        ASSERT_TRUE(bEcrit(u"Client", u"Nom", ::Texte(pszNom)));
        ASSERT_TRUE(bEcrit(u"Client", u"Ville", ::Texte(pszVille)));
        // Writes "01", "02" and "03" into Tel indices 1 to 3. For n = 2 the text is u"0" followed
        // by u'0' + 2, which is "02".
        for (int32_t n = 1; n <= 3; ++n)
            ASSERT_TRUE(bEcrit(u"Client", u"Tel",
                               ::Texte((u"0" + std::u16string(1, char16_t(u'0' + n))).c_str()), n));
        ASSERT_TRUE(bEcrit(u"Client", u"Notes", ::Texte(u"notes longues")));
        // The binary memo Photo receives four bytes, "PNG!".
        ASSERT_EQ(C(12, u"Client", u"Photo", "PNG!", 4u), 1);
        // The information block is "photo.png", a zero byte, four 32-bit values (20, 0, 4, 0),
        // "note" and a zero byte. That is 9 + 1 + 16 + 4 + 1 = 31 bytes. It must stay identical to
        // the copy in sCorpsClient.
        const std::string sInfo =
            std::string("photo.png") + Z() + M32(20) + M32(0) + M32(4) + M32(0) + "note" + Z();
        // The block is preceded by its own 32-bit length, M32(31), which makes sBloc 35 bytes.
        const std::string sBloc = M32(static_cast<uint32_t>(sInfo.size())) + sInfo;
        ASSERT_EQ(C(382, u"Client", 1, sBloc.data(), static_cast<uint32_t>(sBloc.size())), 1);
        ASSERT_EQ(C(16, u"Client", 1024), 1) << sDerniereErreur();
        // Passed through an int32_t, so a stamp above INT32_MAX arrives as a negative value.
        int32_t n = static_cast<int32_t>(nEstampille);
        ASSERT_EQ(C(403, u"Client", uintptr_t{0}, uintptr_t{0}, uintptr_t{0}, &n, 1), 1);
    }
    // Looks a client up by Nom alone, although the unique key is NomVille. The tests keep names
    // distinct, so this finds the right record. It is true only when the call answers 1.
    bool bLitClient(const char16_t* pszNom)
    {
        CValeurEssai Valeur(::Texte(pszNom));
        return C(250, u"Client", u"Nom", Valeur.p(), 128) == 1;
    }
    // Expected body of a full record for a client written by AjouteClient. A zero byte precedes
    // Nom, Ville, the three Tel values and Notes. Notes is encoded with type 19, although the
    // schema declares the item as 18. Photo follows as byte 4, its 32-bit length 4, "PNG!", then
    // the 31-byte information block with its length.
    std::string sCorpsClient(const std::string& sNom, const std::string& sVille) const
    {
        const std::string sInfo =
            std::string("photo.png") + Z() + M32(20) + M32(0) + M32(4) + M32(0) + "note" + Z();
        return Z() + ValeurTexte(18, sNom) + Z() + ValeurTexte(18, sVille) + Z() +
               ValeurTexte(18, "01") + ValeurTexte(18, "02") + ValeurTexte(18, "03") + Z() +
               ValeurTexte(19, "notes longues") + '\4' + M32(4) + "PNG!" +
               M32(static_cast<uint32_t>(sInfo.size())) + sInfo;
    }

    // Descriptions created by Nouvelle, in creation order, released by TearDown.
    std::vector<CDescriptionFichier*> m_tabDescriptions;
};

TEST_F(BaseRPLTest, FullAndKeyRecordsByteForByte)
{
    // A stamp with four distinct bytes, so the order in which they appear in the header is visible
    // in the comparison.
    AjouteClient(u"Dupont", u"Lyon", 0x01020304);
    CDescriptionFichier& D = Nouvelle();
    ASSERT_TRUE(D.bConstruit(u"Client", nullptr, true, 0, false, false))
        << PlatformVersUtf8(Erreur().pszGetMessage());
    // Five of the schema's six declarations are counted.
    ASSERT_EQ(D.nGetNbRubriques(), 5);
    CPaquetEnreg Paquet(m_pComposante);
    // Operation 3 produces a full record. Its type byte, 0x13, is checked below.
    ASSERT_TRUE(D.bFaitOperation(Paquet, 3, false));
    const std::string sCorps = sCorpsClient("Dupont", "Lyon");
    // The header is 9 bytes: a 4-byte stamp, a type byte and a 4-byte length. The length field
    // counts the header as well as the body.
    const uint32_t nLongueur = static_cast<uint32_t>(sCorps.size() + 9);
    EXPECT_EQ(OctetsDe(Paquet.pGetTampon(), nLongueur),
              M32(0x01020304) + '\x13' + M32(nLongueur) + sCorps);

    // The full record is copied out because the same packet is cleared and reused for the key
    // record.
    const std::string sComplet = OctetsDe(Paquet.pGetTampon(), nLongueur);
    Paquet.Libere();
    // Derives the key record from the full record's bytes alone, not from the current record.
    ASSERT_TRUE(D.bDeriveCle(reinterpret_cast<const uint8_t*>(sComplet.data()), nLongueur, Paquet));
    // The key body is byte 1 followed by the composite value as a type 18 text, with each part
    // ending in byte 1: "Dupont", 1, "Lyon", 1.
    const std::string sCle = std::string(1, '\1') + ValeurTexte(18, "Dupont\x01Lyon\x01");
    const uint32_t nCle = static_cast<uint32_t>(sCle.size() + 9);
    // The derived key keeps the source's stamp and its type byte 0x13.
    EXPECT_EQ(OctetsDe(Paquet.pGetTampon(), nCle), M32(0x01020304) + '\x13' + M32(nCle) + sCle);

    Paquet.Libere();
    CDescriptionFichier& K = Nouvelle();
    // The fifth argument, true here and false for D, builds a key description of the same file.
    ASSERT_TRUE(K.bConstruit(u"Client", nullptr, true, 0, true, false));
    ASSERT_TRUE(K.bFaitOperation(Paquet, 1, true));
    // Operation 1 on the key description gives the same bytes as the derived key, except for the
    // type byte, which is 0x11 instead of 0x13.
    EXPECT_EQ(OctetsDe(Paquet.pGetTampon(), nCle), M32(0x01020304) + '\x11' + M32(nCle) + sCle);
}

TEST_F(BaseRPLTest, DescriptionAndRecordsOfAReadBackAndLoadedIntoB)
{
    // The third client's name and town carry non-ASCII letters, so text conversion is exercised in
    // both directions.
    const std::vector<std::pair<const char16_t*, const char16_t*>> tabClients = {
        {u"Dupont", u"Lyon"}, {u"Martin", u"Nantes"}, {u"\u00c9lise", u"Br\u00e8st"}};
    for (const auto& [pszNom, pszVille] : tabClients)
        AjouteClient(pszNom, pszVille, 7);
    CDescriptionFichier& D = Nouvelle();
    ASSERT_TRUE(D.bConstruit(u"Client", nullptr, true, 0, false, false));
    CXTamponMemoire Description;
    // Serialises the description once. B later reads it from this buffer.
    ASSERT_TRUE(D.bEcrit(Description));
    std::vector<std::string> tabEnregs;
    std::vector<std::vector<std::string>> tabLignesA;
    for (const auto& [pszNom, pszVille] : tabClients)
    {
        // The client must be made current before bFaitOperation, which reads the current record.
        ASSERT_TRUE(bLitClient(pszNom));
        CPaquetEnreg Paquet(m_pComposante);
        ASSERT_TRUE(D.bFaitOperation(Paquet, 3, false));
        // The record length is read from offset 5, just after the 4-byte stamp and the type byte.
        // The copy therefore holds exactly one record.
        tabEnregs.push_back(OctetsDe(Paquet.pGetTampon(), nLitEntierLE(Paquet.pGetTampon() + 5)));
        // A's readable values are saved now, because opening B below closes A.
        tabLignesA.push_back({sLit(u"Client", u"Nom"), sLit(u"Client", u"Ville"),
                              sLit(u"Client", u"Tel", 1), sLit(u"Client", u"Tel", 3),
                              sLit(u"Client", u"Notes")});
    }

    // From here on A is closed. Only the bytes and values captured above remain.
    Ouvre(SCHEMA_A, "B");
    // The buffer is rewound so bLit reads the description from its first byte.
    Description.SetCurseur(0);
    CDescriptionFichier& L = Nouvelle();
    // The description of A is read against B's open database.
    ASSERT_TRUE(L.bLit(Description)) << PlatformVersUtf8(Erreur().pszGetMessage());
    for (const std::string& sEnreg : tabEnregs)
    {
        bool bPlage = false;
        // Each record is loaded with the same surrounding calls that AjouteClient uses to write a
        // client.
        ASSERT_EQ(C(110, u"Client", u"*"), 1);
        ASSERT_TRUE(L.bCharge(reinterpret_cast<const uint8_t*>(sEnreg.data()),
                              static_cast<uint32_t>(sEnreg.size()), bPlage, nullptr))
            << PlatformVersUtf8(Erreur().pszGetMessage())
            << PlatformVersUtf8(Erreur().pszGetInfoDebug());
        ASSERT_EQ(C(16, u"Client", 1024), 1) << sDerniereErreur();
    }
    // Exactly the three records sent, with no duplicate and none missing.
    EXPECT_EQ(nNombre(u"Client"), 3);
    for (size_t i = 0; i < tabClients.size(); ++i)
    {
        ASSERT_TRUE(bLitClient(tabClients[i].first));
        EXPECT_EQ((std::vector<std::string>{sLit(u"Client", u"Nom"), sLit(u"Client", u"Ville"),
                                            sLit(u"Client", u"Tel", 1), sLit(u"Client", u"Tel", 3),
                                            sLit(u"Client", u"Notes")}),
                  tabLignesA[i]);
        // Rebuilt in B, the record is the one A sent, stamp aside.
        CPaquetEnreg Paquet(m_pComposante);
        // The record is rebuilt from B's current client with the description read back from A.
        ASSERT_TRUE(L.bFaitOperation(Paquet, 3, false));
        // The first 4 bytes, the stamp, are skipped. The type, length and body must match A's
        // bytes exactly.
        EXPECT_EQ(OctetsDe(Paquet.pGetTampon() + 4, tabEnregs[i].size() - 4),
                  tabEnregs[i].substr(4));
    }
}

TEST_F(BaseRPLTest, DescriptionsOfACheckedAgainstOtherDatabases)
{
    CDescriptionFichier& D = Nouvelle();
    ASSERT_TRUE(D.bConstruit(u"Client", nullptr, true, 0, false, false));
    CXTamponMemoire Description;
    // Serialised once from A, then re-read against a differently shaped B in each case.
    ASSERT_TRUE(D.bEcrit(Description));
    const struct
    {
        const char* pszCas;
        std::string sSchema;
        uint32_t nErreur;
        const char16_t* pszTag;
    } tabCas[] = {
        {"the same analysis", SCHEMA_A, 0, u""},
        {"a new item", std::string(SCHEMA_A) + "rubrique Age 8\n", 0, u""},
        {"a longer town",
         "fichier Client 51\nrubrique Nom 18 taille 30\nrubrique Ville 18 taille 25\n"
         "rubrique Tel 18 dim 3\nrubrique Notes 18 memo\nrubrique Photo 31 memo\n"
         "rubrique NomVille composite Nom Ville unique\n",
         ERREUR_RPL_STRUCTURE, u"FD174"},
        {"no engine stamp",
         "fichier Client 3\nrubrique Nom 18 taille 30\nrubrique Ville 18 taille 20\n"
         "rubrique Tel 18 dim 3\nrubrique Notes 18 memo\nrubrique Photo 31 memo\n"
         "rubrique NomVille composite Nom Ville unique\n",
         ERREUR_RPL_SANS_ESTAMPILLE, u"FD209"},
        {"another file", "fichier Commande 51\nrubrique Numero 8 unique\n",
         ERREUR_RPL_FICHIER_HORS_CONTEXTE, u"FD134"},
    };
    // Each case opens a fresh B with its own schema. After the loop, B is still the last case's
    // database.
    for (const auto& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        Ouvre(Cas.sSchema.c_str(), "B");
        Description.SetCurseur(0);
        // Reading must succeed exactly when the case expects no error.
        const bool bLue = Nouvelle().bLit(Description);
        EXPECT_EQ(bLue, Cas.nErreur == 0) << PlatformVersUtf8(Erreur().pszGetMessage());
        // On failure both the error id and the tag in its debug text are checked.
        if (!bLue)
            VerifieErreur(Cas.nErreur, Cas.pszTag);
    }
    // A stamp item the file does not have.
    EXPECT_FALSE(Nouvelle().bConstruit(u"Commande", u"Maj", true, 0, false, false));
    // The construct just above ran against the last case's database, whose Commande has only
    // Numero, so Maj is not one of its items.
    VerifieErreur(ERREUR_RPL_RUBRIQUE_HORS_FICHIER, u"FD210");
}

TEST_F(BaseRPLTest, AFilterProcedureCannotChangeTheReplicationState)
{
    // Asking for state 2 answers -1 here, yet the mode reads back as 2 after the filter call
    // below.
    ASSERT_EQ(m_pComposante->nGereReplication(2), -1);
    // File, procedure, management setting and password "avant" are all set before the filter runs.
    // The checks after the call then show that they survived.
    ASSERT_TRUE(m_pComposante->bProcedureFiltre(u"Client", u"Filtre"));
    ASSERT_TRUE(m_pComposante->bGestionFichier(u"Client", 2, 1));
    ASSERT_TRUE(m_pComposante->bPasse(u"avant"));
    // Counters captured by reference, so the test sees what happened inside the procedure.
    int nAppels = 0;
    std::vector<int64_t> tabReponses;
    hote::DeclareProcedure(u"Filtre", [&](const std::vector<hote::stValeurHote>&,
                                          std::optional<hote::stValeurHote>& Retour,
                                          std::u16string&) {
        // Counts calls, to prove the filter invoked the procedure exactly once.
        ++nAppels;
        // The language calls the component again, as an application's procedure does.
        stContexteAppel Appel{m_Contexte.pVM, 0, 4, 0, 1};
        // An attempt to switch the state to 5 from inside the procedure.
        int32_t nMode = 5;
        void* tab[] = {&nMode};
        // The entry reports its answer through the VM's result, which is read on the next line.
        // Inside the procedure that answer is 0, with an internal error.
        EntreeHGereReplication(&Appel, m_pComposante, tab);
        tabReponses.push_back(VM().Resultat().nEntier);
        EXPECT_EQ(m_pComposante->pGetErreur()->nGetIdErreur(), ERREUR_RPL_INTERNE);
        const char16_t* pszPasse = u"pendant";
        void* tabPasse[] = {&pszPasse};
        // An attempt to replace the password with "pendant", which the check after the call shows
        // had no effect.
        EntreeHRplPasse(&Appel, m_pComposante, tabPasse);
        // The procedure answers boolean false. This is what becomes bDecision 0.
        Retour = hote::stValeurHote{hote::stValeurHote::BOOLEEN, 0, {}};
        // True reports that the call itself succeeded, independently of the answer in Retour.
        return true;
    });

    // Zero-initialised, so only the maximum operation, 9, differs from zero.
    stContexteFiltre Bloc{};
    Bloc.nMaxOperation = 9;
    m_pComposante->InitContexteFiltre(Bloc);
    // The file is Client, read through the source alias Client_vue. The destination alias is the
    // file name, as the checks below show.
    m_pComposante->ChoisitFichierFiltre(u"Client", u"Client_vue");
    m_pComposante->SetOperationFiltre(3, 1, 0);
    // Starts at 1, so a 0 afterwards can only come from the procedure's answer.
    int32_t bDecision = 1;
    ASSERT_TRUE(m_pComposante->bAppelleFiltre(bDecision));
    EXPECT_EQ(nAppels, 1);
    EXPECT_EQ(bDecision, 0) << "the procedure's answer";
    EXPECT_EQ(tabReponses, std::vector<int64_t>{0});
    // State, file settings and password are what they were before the procedure ran.
    EXPECT_EQ(m_pComposante->nGetMode(), 2);
    EXPECT_NE(m_pComposante->Reglages().pCherche(u"Client"), nullptr);
    EXPECT_EQ(std::u16string(m_pComposante->sGetPasse().pszGet()), u"avant");

    // What the procedure read: the filter context through the eight properties.
    const stContexteFiltre& F = m_pComposante->ContexteFiltre();
    // Property 1 is the address of a char16_t pointer to the file name.
    EXPECT_EQ(std::u16string(*static_cast<const char16_t**>(m_pComposante->pAdressePropriete(1))),
              u"Client");
    EXPECT_EQ(std::u16string(F.pszAliasSource), u"Client_vue");
    EXPECT_EQ(std::u16string(F.pszAliasDestination), u"Client");
    // Property 2 holds the first value passed to SetOperationFiltre.
    EXPECT_EQ(*static_cast<int32_t*>(m_pComposante->pAdressePropriete(2)), 3);
    EXPECT_EQ(*static_cast<int32_t*>(m_pComposante->pAdressePropriete(7)), 0);
    // Property 8 holds nMaxOperation from the context set up above.
    EXPECT_EQ(*static_cast<int32_t*>(m_pComposante->pAdressePropriete(8)), 9);
    // Only indices 1 to 8 have an address. Both 0 and 9 give null.
    EXPECT_EQ(m_pComposante->pAdressePropriete(0), nullptr);
    EXPECT_EQ(m_pComposante->pAdressePropriete(9), nullptr);

    // Outside the procedure the state changes again.
    EXPECT_EQ(m_pComposante->nGereReplication(1), 0);
    EXPECT_EQ(m_pComposante->nGetMode(), 1);
}

TEST_F(BaseRPLTest, ErrorsTravelToTheContextsLastError)
{
    // An unknown file name fails and sets the component's error.
    EXPECT_FALSE(m_pComposante->bProcedureFiltre(u"Inconnu", u"Filtre"));
    EXPECT_EQ(Erreur().nGetIdErreur(), ERREUR_RPL_FICHIER_INCONNU);
    // The context's own last-error object, obtained through the call context, must carry the same
    // message.
    const hote::stLectureErreur Derniere = hote::LitObjetErreur(C<void*>(265));
    EXPECT_NE(Derniere.sMessage.find(u"Inconnu"), std::u16string::npos);
    EXPECT_EQ(Derniere.sMessage, std::u16string(Erreur().pszGetMessage()));
}
} // namespace
