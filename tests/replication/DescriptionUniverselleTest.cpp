// The universal replica's description read from its element file, its parameter file, the full
// paths of its data files, the settings section it completes and the exchange settings it reads.
#include "DescriptionUniverselleEssai.h"
#include "ParametresEssai.h"
#include "common/DossierEssai.h"

#include <CDescriptionUniverselle.h>
#include <CFichierIniHote.h>
#include <MotDePasseRPL.h>
#include <ReglagesUniversels.h>

#include <runtime/errors/CXError.h>

#include <filesystem>
#include <map>

namespace
{
using essai::stConnexionEssai;
using essai::stDescriptionEssai;
using essai::stFichierEssai;

// Going through the raw text makes EXPECT_EQ compare contents and print readable values on
// failure.
std::u16string W(const CXChaineW& s)
{
    return s.pszGet();
}

// Each test gets one error object, whose reference is taken in SetUp and released in TearDown, and
// one description that is reused by every read within the test.
class DescriptionUniverselleTest : public FixtureFichiers
{
protected:
    void SetUp() override
    {
        FixtureFichiers::SetUp();
        m_pErreur = new CXError;
        m_pErreur->AjouteReference();
    }
    void TearDown() override { m_pErreur->Libere(); }

    // The element is always written as d.dru in the test's folder, replacing any earlier one, and
    // read through its device path.
    bool bLitDescription(const std::string& sElement)
    {
        Ecrit("d.dru", essai::FichierDescription(sElement));
        return m_Description.bLit(D("\\d.dru").c_str(), m_pErreur);
    }

    CDescriptionUniverselle m_Description;
    CXError* m_pErreur = nullptr;
};

// Two parameters, two connections, three files and one link. CLIENT names its connection
// "cnx_SERVEUR", which differs only in case from "Cnx_Serveur"; COMMANDE names "Aucune", which
// matches no connection; the third file has no access texts at all.
stDescriptionEssai DescriptionComplete()
{
    stDescriptionEssai D;
    D.tabParametres = {{"Ville", "city"}, {"Client", ""}};
    stConnexionEssai Serveur{"Cnx_Serveur", "srv:4900", "4900", "admin", "s3cret", "Ventes"};
    Serveur.sFournisseur = "OrvaneClientServeurTQ";
    Serveur.sInfoEtendue = "ext";
    Serveur.nOptions = 4;
    Serveur.nEntier = 9;
    stConnexionEssai Autre{"Cnx_Autre", "", "", "sa", "pw", ""};
    Autre.sFournisseur = "SQL Provider";
    Autre.sSource = "Source=x";
    D.tabConnexions = {Serveur, Autre};
    stFichierEssai Client{"CLIENT", 1, 3, ".\\client.fic", "fpw", "Ville=<ville>", "cnx_SERVEUR"};
    Client.tabRubriques = {"Nom", "Ville"};
    // The literal here is in the source's own encoding; the test that checks this name swaps in
    // 1252 bytes before writing.
    D.tabFichiers = {Client, {"COMMANDE", 2, 1, "", "", "", "Aucune"}, {"Élément", 3, 2}};
    D.tabLiaisons = {{"CLIENT", "IDCLIENT", "COMMANDE", "IDCLIENT"}};
    return D;
}

TEST_F(DescriptionUniverselleTest, ReadsEveryListOfTheDescription)
{
    stDescriptionEssai E = DescriptionComplete();
    E.tabFichiers[2].sNom = "\xC9l\xE9ment"; // code page 1252
    // Trailing bytes in the first block must be skipped without shifting the lists that follow.
    E.sSuiteBloc = "written by a newer tool";
    ASSERT_TRUE(bLitDescription(essai::OctetsDescription(E)))
        << PlatformVersUtf8(m_pErreur->pszGetMessage());
    const CDescriptionUniverselle& D = m_Description;
    // The directory written as "\\Data" comes back with a trailing backslash added.
    EXPECT_EQ(W(D.m_sListeFichiers), u"CLIENT,COMMANDE");
    EXPECT_EQ(W(D.m_sTexte2), u"second");
    EXPECT_EQ(D.m_nRegleConflit, 2);
    EXPECT_EQ(W(D.m_sRepertoireDonnees), u"\\Data\\");

    ASSERT_EQ(D.nGetNombreParametres(), 2);
    EXPECT_EQ(W(D.pParametre(0)->sNom), u"Ville");
    // The marker is the name inside angle brackets; the value starts empty even though the
    // description carries the text "city".
    EXPECT_EQ(W(D.pParametre(0)->sMarque), u"<Ville>");
    EXPECT_EQ(W(D.pParametre(0)->sTexte), u"city");
    EXPECT_EQ(W(D.pParametre(0)->sValeur), u"");

    ASSERT_EQ(D.nGetNombreConnexions(), 2);
    const stConnexionUniverselle& C = *D.pConnexion(0);
    EXPECT_EQ(W(C.sAdresse), u"srv:4900");
    EXPECT_EQ(W(C.sPort), u"4900");
    EXPECT_EQ(W(C.sMotDePasse), u"s3cret");
    EXPECT_EQ(W(C.sBase), u"Ventes");
    EXPECT_EQ(C.nEntier, 9);
    EXPECT_EQ(C.nOptions, 4);
    // Only the connections whose provider the reader recognises are flagged; the "SQL Provider"
    // connection is neither client-server nor local engine.
    EXPECT_TRUE(C.bClientServeur());
    EXPECT_EQ(W(D.pConnexion(1)->sSource), u"Source=x");
    EXPECT_FALSE(D.pConnexion(1)->bClientServeur() || D.pConnexion(1)->bMoteurLocal());

    ASSERT_EQ(D.nGetNombreFichiers(), 3);
    const stFichierUniversel& F = *D.pFichier(0);
    // Pointer equality shows the file is tied to the connection object itself, although the names
    // differ in case.
    EXPECT_EQ(F.pConnexion, D.pConnexion(0)) << "found whatever the case";
    EXPECT_EQ(W(F.sFiltreEnVigueur), u"Ville=<ville>");
    EXPECT_EQ(W(F.sMotDePasse), u"fpw");
    EXPECT_EQ(F.nRegleConflit, 1);
    EXPECT_EQ(F.nSens, 3);
    ASSERT_EQ(F.tabRubriques.nGetNombre(), 2);
    EXPECT_EQ(W(F.tabRubriques.Element<stRubriqueUniverselle*>(1)->sNom), u"Ville");
    EXPECT_EQ(D.pFichier(1)->pConnexion, nullptr) << "a name that matches no connection";
    EXPECT_TRUE(D.pFichier(1)->bAutomatique());
    // The 1252 byte for É is converted to the matching UTF-16 character.
    EXPECT_EQ(W(D.pFichier(2)->sNomLogique), u"Élément");
    ASSERT_EQ(D.nGetNombreLiaisons(), 1);
    EXPECT_EQ(W(D.pLiaison(0)->tabTextes[2]), u"COMMANDE");
}

TEST_F(DescriptionUniverselleTest, FormatVersionsAndDamagedDescriptions)
{
    // The full image is the source of the three cut cases below.
    const std::string sComplete = essai::OctetsDescription(DescriptionComplete());
    struct stCas
    {
        const char* pszCas;
        std::string sElement;
        uint32_t nErreur; // 0: read
    };
    // Only the header words vary, so the lists stay empty and the successful cases can check all
    // four counts at zero.
    const auto Version = [](int32_t nVersion, int32_t nMin) {
        stDescriptionEssai E;
        E.nVersion = nVersion;
        E.nVersionMin = nMin;
        return essai::OctetsDescription(E);
    };
    // These cases pin the accepted range: formats 7 and 12 read when their oldest-reader word is 7
    // or 8, format 6 is too old, and an oldest reader of 9 is refused. "Header cut" keeps 7 of the
    // 12 header bytes. "Last list cut" drops 6 bytes from the end of the link list. rfind("Ville")
    // finds the field name in CLIENT's field list, so that cut falls inside the file list.
    const stCas tabCas[] = {
        {"empty lists", Version(8, 7), 0},
        {"format 7", Version(7, 7), 0},
        {"a later format readable by this reader", Version(12, 8), 0},
        {"older than format 7", Version(6, 6), ERREUR_RPL_DESCRIPTION_ANCIENNE},
        {"needs a newer reader", Version(9, 9), ERREUR_RPL_DESCRIPTION_RECENTE},
        {"header cut", sComplete.substr(0, 7), ERREUR_RPL_DESCRIPTION_TRONQUEE},
        {"empty element", "", ERREUR_RPL_DESCRIPTION_TRONQUEE},
        {"last list cut", sComplete.substr(0, sComplete.size() - 6),
         ERREUR_RPL_DESCRIPTION_TRONQUEE},
        {"files cut in an item", sComplete.substr(0, sComplete.rfind("Ville")),
         ERREUR_RPL_DESCRIPTION_TRONQUEE},
        // A count of a billion entries in a few bytes is refused before anything is made.
        {"count past the data",
         essai::EnteteEnreg(8, 7) +
             essai::Bloc(essai::Texte("") + essai::Texte("") + essai::Entier(0) + essai::Entier(0) +
                         essai::Texte("")) +
             essai::Bloc(essai::Entier(1000000000)),
         ERREUR_RPL_DESCRIPTION_TRONQUEE},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        // Clearing the error before each case lets a case that succeeds be checked for an id of 0.
        m_pErreur->Efface();
        EXPECT_EQ(bLitDescription(Cas.sElement), Cas.nErreur == 0);
        EXPECT_EQ(m_pErreur->nGetIdErreur(), Cas.nErreur);
        if (Cas.nErreur == 0)
        {
            EXPECT_EQ(m_Description.nGetNombreParametres(), 0);
            EXPECT_EQ(m_Description.nGetNombreConnexions(), 0);
            EXPECT_EQ(m_Description.nGetNombreFichiers(), 0);
            EXPECT_EQ(m_Description.nGetNombreLiaisons(), 0);
        }
    }

    // A missing file: the file's own error, at level 2.
    m_pErreur->Efface();
    // No d-file of this name was written, so the failure comes from opening the file rather than
    // from parsing it.
    EXPECT_FALSE(m_Description.bLit(D("\\absent.dru").c_str(), m_pErreur));
    EXPECT_EQ(m_pErreur->nGetNiveau(), NIVEAU_ERREUR);
    EXPECT_NE(m_pErreur->nGetIdMessage(0), 0u);
}

TEST_F(DescriptionUniverselleTest, ParameterFileRoundTripAndFilesItCannotUse)
{
    // Two parameters added by hand, one with an accented value and one empty, are written to a
    // file two directories deep.
    m_Description.bAjouteParametre(u"Ville", u"Genève");
    m_Description.bAjouteParametre(u"Client", u"");
    const std::u16string sChemin = D("\\rep\\sous\\a.RPP");
    ASSERT_TRUE(m_Description.bEcritParametres(sChemin.c_str(), m_pErreur))
        << PlatformVersUtf8(m_pErreur->pszGetMessage());
    const std::string sFichier = Lit("rep/sous/a.RPP");
    // Bytes 8 to 11 hold the type 0x140002 in little-endian order, and the buffer header starts at
    // byte 20 with version 10 and oldest reader 10.
    EXPECT_EQ(sFichier.substr(0, 4), std::string("QRV\0", 4));
    EXPECT_EQ(sFichier.substr(8, 4), std::string("\x02\x00\x14\x00", 4));
    EXPECT_EQ(sFichier.substr(20, 12), essai::EnteteEnreg(10, 10));

    // Read back into another description whose names differ in case; unknown entries skipped.
    CDescriptionUniverselle Autre;
    Autre.bAjouteParametre(u"VILLE", u"x");
    Autre.bAjouteParametre(u"Pays", u"y");
    // The count returned is 1: "VILLE" takes the written value despite the case difference,
    // "Client" in the file has no match here and is skipped, and "Pays" keeps y.
    EXPECT_EQ(Autre.nLitParametres(sChemin.c_str(), m_pErreur), 1);
    EXPECT_EQ(W(Autre.pParametre(0)->sValeur), u"Genève");
    EXPECT_EQ(W(Autre.pParametre(1)->sValeur), u"y");

    // Written again over the old one: replaced whole, nothing left beside it.
    m_Description.pParametre(0)->SetValeur(u"Lyon");
    ASSERT_TRUE(m_Description.bEcritParametres(sChemin.c_str(), m_pErreur));
    EXPECT_EQ(Autre.nLitParametres(sChemin.c_str(), m_pErreur), 1);
    EXPECT_EQ(W(Autre.pParametre(0)->sValeur), u"Lyon");
    // Exactly one entry remains in rep/sous after the second write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(N("rep/sous")),
                            std::filesystem::directory_iterator()),
              1);

    struct stCas
    {
        const char* pszCas;
        std::string sContenu; // empty: no file
        int32_t nAttendu;
    };
    // Each case expects a return of 2 or 0, and in every case the value set just before the read
    // must stay x: absent file, a file needing reader 11, header only, and a cut list. A copy of
    // the valid file with a changed type falls in this last group.
    const std::string sValide = essai::FichierParametres({{u"Ville", u"Paris"}});
    stCas tabCas[] = {
        {"absent", "", 2},
        {"written by a newer program", essai::FichierParametres({{u"Ville", u"Paris"}}, 11), 2},
        {"no buffer after the header", sValide.substr(0, 20), 2},
        {"list cut", sValide.substr(0, sValide.size() - 3), 0},
        {"another product file", sValide, 0},
    };
    // Byte 8 is the low byte of the type, so 0x02 becomes 0x01 and the header type reads 0x140001.
    tabCas[4].sContenu[8] = 0x01;
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszCas);
        // Removing the file first lets the "absent" case see no file and keeps each case from
        // seeing the one before it.
        std::filesystem::remove(N("p.RPP"));
        if (!Cas.sContenu.empty())
            Ecrit("p.RPP", Cas.sContenu);
        // Resetting to x before each read lets the check below prove that nothing was taken from
        // the file.
        Autre.pParametre(0)->SetValeur(u"x");
        EXPECT_EQ(Autre.nLitParametres(D("\\p.RPP").c_str(), m_pErreur), Cas.nAttendu);
        EXPECT_EQ(W(Autre.pParametre(0)->sValeur), u"x");
    }
}

TEST_F(DescriptionUniverselleTest, FullPathsOfDataFiles)
{
    // A connection with provider "OrvaneTQ7" resolves the same way as no connection, while another
    // provider yields the logical name alone.
    stConnexionUniverselle Locale;
    Locale.sFournisseur = u"OrvaneTQ7";
    stConnexionUniverselle Autre;
    Autre.sFournisseur = u"Provider";
    struct stCas
    {
        const char16_t* pszChemin;
        const stConnexionUniverselle* pConnexion;
        const char16_t* pszAttendu;
    };
    // An empty path gives directory plus logical name plus ".fic". A leading ".\\" or "./" is
    // replaced by the directory, a path starting with "\\" is kept, and "sous/client.fic" is also
    // returned untouched, while ".client.fic" and a bare name are joined to the directory.
    const stCas tabCas[] = {
        {u"", nullptr, u"\\Data\\CLIENT.fic"},
        {u"", &Locale, u"\\Data\\CLIENT.fic"},
        {u"", &Autre, u"CLIENT"},
        {u".\\sous\\client.fic", nullptr, u"\\Data\\sous\\client.fic"},
        {u"./client.fic", nullptr, u"\\Data\\client.fic"},
        {u"\\Autre\\client.fic", nullptr, u"\\Autre\\client.fic"},
        {u"sous/client.fic", nullptr, u"sous/client.fic"},
        {u".client.fic", nullptr, u"\\Data\\.client.fic"},
        {u"client.fic", nullptr, u"\\Data\\client.fic"},
    };
    for (const stCas& Cas : tabCas)
    {
        stFichierUniversel F;
        F.sNomLogique = u"CLIENT";
        F.sChemin = Cas.pszChemin;
        F.pConnexion = Cas.pConnexion;
        EXPECT_EQ(W(sCheminCompletFichier(F, u"\\Data\\")), Cas.pszAttendu)
            << PlatformVersUtf8(Cas.pszChemin);
        // Worked out once: a later data directory changes nothing.
        EXPECT_EQ(W(sCheminCompletFichier(F, u"\\Ailleurs\\")), Cas.pszAttendu);
    }
}

// A third connection with the local-engine provider is added, and only CLIENT and COMMANDE are
// kept as files.
TEST_F(DescriptionUniverselleTest, CompletesTheMasterConnectionSection)
{
    stDescriptionEssai E = DescriptionComplete();
    stConnexionEssai Locale{"Locale"};
    Locale.sFournisseur = "OrvaneTQ7";
    E.tabConnexions.push_back(Locale);
    E.tabFichiers.resize(2);
    ASSERT_TRUE(bLitDescription(essai::OctetsDescription(E)));
    // The section is there twice: the last one is read and completed. It already lists the
    // server connection under number 2 and an old file.
    Ecrit("hote.ini", "\xFF\xFE" + Octets(u"[CONNECT_MASTER_RPL]\r\nNBCX=9\r\n"
                                          u"[Autre]\r\nA=1\r\n"
                                          u"[connect_master_rpl]\r\nNBCX=2\r\nNOM_1=X\r\n"
                                          u"NOM_2=cnx_serveur\r\nNBFILE=1\r\n"
                                          u"FILE_1_NAME=ANCIEN\r\n"));
    // The host file is UTF-16LE behind a byte-order mark. Its two sections differ only in case,
    // and only the second one's entries are expected to shape the result.
    CParametresEssai Hote(D("\\hote.ini"));
    // The copy is what gets completed and checked; the host parameters are passed beside it.
    CFichierIniHote Copie(&Hote);
    ASSERT_TRUE(Copie.bCharge());
    ASSERT_TRUE(bCompleteSectionMaitre(m_Description, Copie, &Hote, m_pErreur))
        << PlatformVersUtf8(m_pErreur->pszGetMessage());

    CSectionIni* pSection = Copie.pSectionModifiable(u"CONNECT_MASTER_RPL");
    ASSERT_NE(pSection, nullptr);
    const auto Cle = [&](const char16_t* psz) {
        const char16_t* pszValeur = pSection->pszCherche(psz);
        return std::u16string(pszValeur != nullptr ? pszValeur : u"<none>");
    };
    // The second section lists X and cnx_serveur, and Cnx_Serveur is recognised as entry 2 despite
    // the case. Cnx_Autre and Locale therefore take 3 and 4, giving 4, and the first section's 9
    // plays no part.
    EXPECT_EQ(Cle(u"NBCX"), u"4");
    EXPECT_EQ(Cle(u"NOM_3"), u"Cnx_Autre");
    // BASE carries the provider and ADRESSE the source text; a key whose value would be empty,
    // such as PORT_3 or LOGIN_4, is not written at all.
    EXPECT_EQ(Cle(u"BASE_3"), u"SQL Provider");
    EXPECT_EQ(Cle(u"ADRESSE_3"), u"Source=x");
    EXPECT_EQ(Cle(u"PORT_3"), u"<none>");
    CXChaineW sMotDePasse;
    // Passwords are stored encoded and are read back with the phrase "phrase".
    ASSERT_TRUE(bDecodeMotDePasse(Cle(u"PWD_3").c_str(), u"phrase", sMotDePasse));
    EXPECT_EQ(W(sMotDePasse), u"pw");
    EXPECT_EQ(Cle(u"NOM_4"), u"Locale");
    EXPECT_EQ(Cle(u"BASE_4"), u"OrvaneTQ7");
    EXPECT_EQ(Cle(u"LOGIN_4"), u"<none>");
    EXPECT_EQ(Cle(u"NOM_5"), u"<none>");

    // The old FILE_1 keeps its slot with an emptied name, so CLIENT becomes file 2 and COMMANDE
    // file 3.
    EXPECT_EQ(Cle(u"NBFILE"), u"3");
    EXPECT_EQ(Cle(u"FILE_1_NAME"), u"") << "a file the description no longer has";
    EXPECT_EQ(Cle(u"FILE_2_NAME"), u"CLIENT");
    EXPECT_EQ(Cle(u"FILE_2_CNX"), u"Cnx_Serveur");
    // The full path ".\\client.fic" under "\\Data\\" is split into directory and file name;
    // COMMANDE, whose connection matched nothing, gets no CNX key and its name plus ".fic".
    EXPECT_EQ(Cle(u"FILE_2_PATH"), u"\\Data\\");
    EXPECT_EQ(Cle(u"FILE_2_FIC"), u"client.fic");
    ASSERT_TRUE(bDecodeMotDePasse(Cle(u"FILE_2_PWD").c_str(), u"phrase", sMotDePasse));
    EXPECT_EQ(W(sMotDePasse), u"fpw");
    EXPECT_EQ(Cle(u"FILE_3_NAME"), u"COMMANDE");
    EXPECT_EQ(Cle(u"FILE_3_CNX"), u"<none>");
    EXPECT_EQ(Cle(u"FILE_3_FIC"), u"COMMANDE.fic");

    // Completed again: nothing new.
    ASSERT_TRUE(bCompleteSectionMaitre(m_Description, Copie, &Hote, m_pErreur));
    // A second completion finds every connection and file already listed, so both counts stay.
    EXPECT_EQ(Cle(u"NBCX"), u"4");
    EXPECT_EQ(Cle(u"NBFILE"), u"3");

    // A file without connection nor directory.
    m_Description.pFichier(1)->sCheminComplet.Vide();
    m_Description.m_sRepertoireDonnees.Vide();
    m_Description.pFichier(1)->sNomLogique = u"NOUVEAU";
    EXPECT_FALSE(bCompleteSectionMaitre(m_Description, Copie, &Hote, m_pErreur));
    EXPECT_EQ(m_pErreur->nGetIdErreur(), ERREUR_RPL_FICHIER_SANS_CHEMIN);
    EXPECT_EQ(Cle(u"FILE_4_NAME"), u"NOUVEAU");
}

// Section "RPL_1" of a settings object.
class CEchangeEssai final : public IXFichierParametres
{
public:
    // Keys are answered only when the section asked is exactly "RPL_1"; any other section or an
    // unknown key gets the caller's default.
    std::map<std::u16string, std::u16string> Valeurs;
    std::u16string sChemin = u"\\Reglages\\app.ini";
    // Fixed identity answers; the settings reader is expected to use only the section reads.
    int32_t nGetNumeroInterface() override { return 4; }
    int32_t nGetVersion() override { return 1; }
    int32_t nGetNumeroComposante() override { return 0; }
    void __Reserve3() override {}
    void __Reserve4() override {}
    void __Reserve5() override {}
    void Libere() override {}
    const char16_t* pszGetChemin() override { return sChemin.c_str(); }
    void Operation8() override {}
    // The plain read writes nothing to the buffer and always returns 0.
    int32_t nLitTexte(const char16_t*, const char16_t*, char16_t*, int32_t) override { return 0; }
    int32_t nLitTexteSection(const char16_t* pszSection, const char16_t* pszCle,
                             const char16_t* pszDefaut, char16_t* psz, int32_t n) override
    {
        // The text is cut to n-1 units and then terminated, so "abcdefg" with n = 5 gives "abcd"
        // and returns 4.
        const auto it = Valeurs.find(pszCle);
        std::u16string s =
            std::u16string(pszSection) == u"RPL_1" && it != Valeurs.end() ? it->second : pszDefaut;
        s.resize(std::min<size_t>(s.size(), static_cast<size_t>(n - 1)));
        std::copy(s.begin(), s.end(), psz);
        psz[s.size()] = 0;
        return static_cast<int32_t>(s.size());
    }
    int32_t nLitEntier(const char16_t*, int32_t n) override { return n; }
    int32_t nLitEntierSection(const char16_t* pszSection, const char16_t* pszCle,
                              int32_t nDefaut) override
    {
        // A stored value is parsed as a decimal number through its UTF-8 form.
        const auto it = Valeurs.find(pszCle);
        return std::u16string(pszSection) == u"RPL_1" && it != Valeurs.end()
                   ? std::stoi(PlatformVersUtf8(it->second))
                   : nDefaut;
    }
    // The phrase "cle" is the one the test encodes its password with.
    const char16_t* pszGetPhrasePasse() override { return u"cle"; }
    // The conditional reads answer 0 or hand back their default unchanged.
    int32_t nLitTexteSi(const char16_t*, const char16_t*, const char16_t*, char16_t*,
                        int32_t) override
    {
        return 0;
    }
    int32_t nLitTexteSiSection(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                               const char16_t*, char16_t*, int32_t) override
    {
        return 0;
    }
    int32_t nLitEntierSi(const char16_t*, const char16_t*, int32_t n) override { return n; }
    int32_t nLitEntierSiSection(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                int32_t n) override
    {
        return n;
    }
    void Operation18() override {}
};

TEST_F(DescriptionUniverselleTest, ExchangeSettings)
{
    // With only DRU set, the access mode is 1 and the directory is taken from the description's
    // path, trailing backslash kept.
    CEchangeEssai Hote;
    stReglagesEchange R;
    Hote.Valeurs = {{u"DRU", u"\\Rep\\Clients.DRU"}};
    ASSERT_TRUE(bLitReglagesEchange(&Hote, R));
    EXPECT_EQ(R.nAcces, 1);
    EXPECT_EQ(W(R.sDescription), u"\\Rep\\Clients.DRU");
    EXPECT_EQ(W(R.sRepertoire), u"\\Rep\\");

    CXChaineW sCode;
    ASSERT_TRUE(bEncodeMotDePasse(u"mot de passe", u"cle", sCode));
    // With ACCESS 2 and no REP, the directory comes from the settings file's own path.
    Hote.Valeurs = {{u"ACCESS", u"2"},
                    {u"NAME", u"Clients"},
                    {u"URL", u"http://srv"},
                    {u"LOGIN", u"jean"},
                    {u"PWD", sCode.pszGet()}};
    ASSERT_TRUE(bLitReglagesEchange(&Hote, R));
    EXPECT_EQ(R.nAcces, 2);
    EXPECT_EQ(W(R.sNom), u"Clients");
    EXPECT_EQ(W(R.sRepertoire), u"\\Reglages\\") << "the settings file's own directory";
    EXPECT_EQ(W(R.sAdresse), u"http://srv");
    EXPECT_EQ(W(R.sUtilisateur), u"jean");
    EXPECT_EQ(W(R.sMotDePasse), u"mot de passe");

    // REP without a trailing backslash gets one. A password that does not decode makes the read
    // fail, yet the directory is still filled in and the password comes back empty.
    Hote.Valeurs[u"REP"] = u"\\Ailleurs";
    Hote.Valeurs[u"PWD"] = u"pas*du*base64";
    EXPECT_FALSE(bLitReglagesEchange(&Hote, R));
    EXPECT_EQ(W(R.sRepertoire), u"\\Ailleurs\\");
    EXPECT_EQ(W(R.sMotDePasse), u"");
}
} // namespace
