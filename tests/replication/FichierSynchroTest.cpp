// Synchronisation files over a context in memory: their bytes, reading them back, the next file
// made from one, and files refused whole when damaged.
#include "ContexteEssai.h"
#include "EssaiRPL.h"
#include "OctetsEssai.h"

#include <CDescriptionFichier.h>
#include <CFichierSynchro.h>
#include <CGenerationSynchro.h>
#include <CJeuOperations.h>
#include <ErreursRPL.h>

#include <runtime/strings/CXChaineW.h>

#include <platform/Testing.h>

#include <cstdio>
#include <string>
#include <vector>

using essai::CContexteEssai;
using essai::stFichier;

namespace
{
// 2030-01-02 03:04:05 UTC.
constexpr uint32_t TEMPS_ESSAI = 1893553445;

// A record of version 1: its header, its length and the fields.
std::string Enreg(const std::string& sChamps)
{
    return M32(12) + M32(1) + M32(1) + M32(static_cast<uint32_t>(4 + sChamps.size())) + sChamps;
}
// The stored key description of one of the test's data files: its name, identity (16 bytes
// counting up from its first letter), index, no stamp item, range 0, the key item REF (integer
// of 4 bytes, flag 1) and the settings {policy 0, direction 3}.
std::string Description(const std::string& sFichier, uint32_t nIndex)
{
    std::string sIdentite;
    for (char i = 0; i < 16; ++i)
        sIdentite += static_cast<char>(sFichier[0] + i);
    const std::string sChamps = sFichier + '\0' + sIdentite + M32(nIndex) + M32(0) + '\0' +
                                std::string(16, '\0') + M32(1) + "REF" + '\0' + M32(8) + M32(4) +
                                M32(1) + M32(1) + M32(16) + M32(1) + M32(0) + M32(3);
    return M32(12) + M32(2) + M32(1) + M32(static_cast<uint32_t>(4 + sChamps.size())) + sChamps;
}
std::string JeuStocke(uint32_t nOperations, uint32_t nConflits, uint32_t nTaille,
                      uint32_t nPosition)
{
    return Enreg(M32(nOperations) + M32(nConflits) + M32(nTaille) + M32(nPosition) + M32(0));
}
std::string GenerationStockee(uint32_t nSequence, const std::string& sJeu0,
                              const std::string& sJeu1)
{
    return Enreg(M32(nSequence) + M32(TEMPS_ESSAI) + M32(2) + sJeu0 + sJeu1);
}
// The header block of subscriber 5, side M, over ARTICLE and STOCK.
std::string Entete(uint32_t nSuivante, const std::string& sGenerations, uint32_t nGenerations)
{
    const std::string s =
        Enreg(M32(5) + M32(0) + M32(2) + Description("ARTICLE", 0) + Description("STOCK", 1) +
              M32(0) + M32(TEMPS_ESSAI) + M32(nSuivante) + M32(nGenerations) + sGenerations);
    return M32(static_cast<uint32_t>(s.size())) + s;
}

// A key record: no stamp, the classification in the type byte, the key flag and an integer.
std::string Cle(uint8_t nType, uint32_t nValeur, uint32_t nEstampille = 0)
{
    const std::string sCorps = std::string(1, '\1') + M16(8) + M32(4) + M32(nValeur);
    return M32(nEstampille) + std::string(1, static_cast<char>(nType)) +
           M32(static_cast<uint32_t>(9 + sCorps.size())) + sCorps;
}

const uint8_t* U(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

class FichierSynchroTest : public EssaiRPL
{
protected:
    void SetUp() override
    {
        EssaiRPL::SetUp();
        SYSTEMTIME h{};
        h.wYear = 2030;
        h.wMonth = 1;
        h.wDay = 2;
        h.wHour = 3;
        h.wMinute = 4;
        h.wSecond = 5;
        PlatformFixeHorloge(&h);
        m_pComposante->SetContexteTQ(&m_Contexte);
        ASSERT_TRUE(m_pComposante->bSetNomReplica(u"Dépôt"));
        for (const char16_t* psz : {u"ARTICLE", u"STOCK"})
        {
            stFichier& F = m_Contexte.Fichier(psz);
            F.nGenre = 51;
            for (uint8_t i = 0; i < 16; ++i)
                F.tabIdentite[i] = static_cast<uint8_t>(psz[0] + i);
            F.tabRubriques = {{u"REF", 8, 4, true, true}, {u"LIBELLE", 18, 30}};
        }
    }
    void TearDown() override
    {
        for (CFichierSynchro* p : m_tabFichiers)
            p->Libere();
        m_pComposante->SetContexteTQ(nullptr);
        PlatformFixeHorloge(nullptr);
        EXPECT_TRUE(m_Contexte.Inattendus().empty());
        EssaiRPL::TearDown();
        EXPECT_EQ(m_Contexte.nObjetsVivants(), 0);
    }

    CFichierSynchro& Nouveau()
    {
        auto* p = new CFichierSynchro(m_pComposante);
        p->AjouteReference();
        m_tabFichiers.push_back(p);
        return *p;
    }
    // A new side-M file of subscriber 5 over the two data files, one generation.
    CFichierSynchro& Cree(CXChaineW& sNom)
    {
        static const stFichierListe tab[] = {{u"ARTICLE", nullptr}, {u"STOCK", u""}};
        CFichierSynchro& F = Nouveau();
        EXPECT_TRUE(F.bCreeNouveau(D().c_str(), sNom, 5, 0, tab, 2));
        EXPECT_TRUE(F.bAjouteGeneration());
        return F;
    }
    CJeuOperations& Jeu(CFichierSynchro& F, int32_t nGeneration, int32_t nJeu)
    {
        return *F.pGetGeneration(nGeneration)->pGetJeu(nJeu);
    }
    static void Ajoute(CJeuOperations& Jeu, const std::string& s)
    {
        ASSERT_TRUE(Jeu.bAjoute(U(s), static_cast<uint32_t>(s.size())));
    }

    CContexteEssai m_Contexte;
    std::vector<CFichierSynchro*> m_tabFichiers;
};

TEST_F(FichierSynchroTest, NewFileWithEmptySets)
{
    CXChaineW sNom;
    CFichierSynchro& F = Cree(sNom);
    EXPECT_EQ(std::u16string(sNom.pszGet()), u"Depot_M_000.syn");
    ASSERT_TRUE(F.bSauveTout(SAUVE_ECRIT, -1));
    F.Ferme();

    // Empty blocks take no bytes: every set stands where the header ends.
    const uint32_t nFin = 356;
    const std::string sAttendu =
        Entete(1, GenerationStockee(1, JeuStocke(0, 0, 0, nFin), JeuStocke(0, 0, 0, nFin)), 1);
    ASSERT_EQ(sAttendu.size(), nFin);
    EXPECT_EQ(Lit("Depot_M_000.syn"), sAttendu);

    CFichierSynchro& R = Nouveau();
    ASSERT_TRUE(R.bOuvreLecture(D().c_str(), sNom.pszGet(), 5));
    EXPECT_EQ(R.nGetCote(), 0);
    EXPECT_EQ(R.nGetSequenceAcquittee(), 0);
    EXPECT_EQ(R.nGetTempsAcquitte(), TEMPS_ESSAI);
    EXPECT_EQ(R.nGetSequenceSuivante(), 1);
    ASSERT_EQ(R.nGetNbDescriptions(), 2);
    EXPECT_EQ(std::u16string(R.pGetDescription(1)->sGetFichier().pszGet()), u"STOCK");
    ASSERT_EQ(R.nGetNbGenerations(), 1);
    EXPECT_EQ(R.pGetGeneration(0)->nGetSequence(), 1);
    for (int32_t i = 0; i < 2; ++i)
    {
        CJeuOperations& J = Jeu(R, 0, i);
        EXPECT_EQ(J.nGetPositionLecture(), nFin);
        EXPECT_EQ(J.pGetDescription(), R.pGetDescription(i));
        ASSERT_TRUE(J.bCharge());
        EXPECT_TRUE(J.bEstCharge());
        EXPECT_EQ(J.nGetNombre(), 0u);
    }
}

TEST_F(FichierSynchroTest, GenerationsAndOperationsWrittenAndReadBack)
{
    CXChaineW sNom;
    CFichierSynchro& A = Cree(sNom);
    Ajoute(Jeu(A, 0, 0), Cle(1, 7));
    Ajoute(Jeu(A, 0, 0), Cle(2, 9));
    Ajoute(Jeu(A, 0, 1), Cle(3, 4));
    ASSERT_TRUE(A.bSauveTout(SAUVE_ECRIT, -1));
    A.Ferme();

    // The next file takes the source's generations, loaded from it, and one of its own.
    CFichierSynchro& R = Nouveau();
    ASSERT_TRUE(R.bOuvreLecture(D().c_str(), sNom.pszGet(), 5));
    auto* pEchange = new CFichierRPL(m_pComposante);
    pEchange->AjouteReference();
    const stSuiviEchange Suivi{pEchange, 7, TEMPS_ESSAI + 60, 0};
    CFichierSynchro& B = Nouveau();
    CXChaineW sSuivant;
    ASSERT_TRUE(B.bCreeSuivant(D().c_str(), sSuivant, &R, ETAT_SYNCHRO_SOURCE, &Suivi));
    pEchange->Libere();
    EXPECT_EQ(std::u16string(sSuivant.pszGet()), u"Depot_M_001.syn");
    ASSERT_TRUE(B.bAjouteGeneration());
    Ajoute(Jeu(B, 1, 0), Cle(4, 11, 0x01020304));
    ASSERT_TRUE(B.bSauveTout(SAUVE_CHARGE | SAUVE_ECRIT, -1));
    B.Ferme();

    const uint32_t nFin = 456;
    const std::string sEntete = Entete(
        2,
        GenerationStockee(1, JeuStocke(2, 1, 40, nFin), JeuStocke(1, 0, 20, nFin + 40)) +
            GenerationStockee(2, JeuStocke(1, 0, 20, nFin + 60), JeuStocke(0, 0, 0, nFin + 80)),
        2);
    ASSERT_EQ(sEntete.size(), nFin);
    EXPECT_EQ(Lit("Depot_M_001.syn"),
              sEntete + Cle(1, 7) + Cle(2, 9) + Cle(3, 4) + Cle(4, 11, 0x01020304));

    CFichierSynchro& L = Nouveau();
    ASSERT_TRUE(L.bOuvreLecture(D().c_str(), sSuivant.pszGet(), 5));
    EXPECT_EQ(L.nGetSequenceSuivante(), 2);
    ASSERT_TRUE(L.bSauveTout(SAUVE_CHARGE, -1) == false) << "a file read is not saved";
    VerifieErreur(ERREUR_RPL_INTERNE, u"CHECK_SAVE");
    const struct
    {
        int32_t nGeneration, nJeu;
        std::vector<std::string> tabCles;
    } tabAttendus[] = {
        {0, 0, {Cle(1, 7), Cle(2, 9)}},
        {0, 1, {Cle(3, 4)}},
        {1, 0, {Cle(4, 11, 0x01020304)}},
        {1, 1, {}},
    };
    for (const auto& a : tabAttendus)
    {
        CJeuOperations& J = Jeu(L, a.nGeneration, a.nJeu);
        ASSERT_TRUE(J.bCharge());
        EXPECT_EQ(J.nGetNombre(), a.tabCles.size());
        for (const std::string& sCle : a.tabCles)
        {
            const uint8_t* p = J.pTrouve(U(sCle));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(OctetsDe(p, sCle.size()), sCle);
        }
    }
}
} // namespace
