// Shared set-up of the database context tests: a fresh SQLite file with a small schema, the
// context called by slot numbers as a component calls it, and value records of the host.
#pragma once

#include "FixtureHote.h"

#include <host/BaseHote.h>
#include <host/ConversionHote.h>
#include <host/ErreurHote.h>
#include <host/FabriqueHote.h>
#include <host/ObjetsHote.h>
#include <host/Slots.h>
#include <host/ValeurHote.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

// Clients with a memo, a binary memo, an array of dimension 3 and a composite unique key;
// orders with a unique key and a link to the clients.
inline constexpr const char* SCHEMA_ESSAI = R"(# the test database
fichier Client 51
rubrique IDClient 1
rubrique Nom 18 taille 30 cle
rubrique Ville 18
rubrique Tel 18 dim 3
rubrique Notes 18 memo
rubrique Photo 31 memo
rubrique NomVille composite Nom Ville unique
fichier Commande 79 parcours Numero texte "vente"
rubrique IDCommande 28
rubrique Numero 8 unique
rubrique Client 9 lien Client.IDClient
rubrique Montant 12
rubrique Jour 24
rubrique Quand 26
)";

// A value record of the host, released with the object.
class CValeurEssai
{
public:
    CValeurEssai() { hote::InitialiseValeur(m_tab); }
    explicit CValeurEssai(const hote::stValeurHote& Valeur) : CValeurEssai() { Pose(Valeur); }
    ~CValeurEssai() { hote::LibereValeur(m_tab); }
    CValeurEssai(const CValeurEssai&) = delete;
    CValeurEssai& operator=(const CValeurEssai&) = delete;
    void* p() { return m_tab; }
    void Pose(const hote::stValeurHote& Valeur)
    {
        int32_t nStatut;
        EXPECT_TRUE(
            hote::bPoseValeur(m_tab, hote::PivotDe(Valeur), hote::nTypeNaturel(Valeur), nStatut));
    }
    // The record's type code and its value as the host prints it.
    int nType() const
    {
        uint16_t n;
        std::memcpy(&n, m_tab + hote::valeur::TYPE, 2);
        return n & 0xff;
    }
    std::string sTexte() const
    {
        uint16_t nType;
        hote::stPivot v;
        if (!hote::bLitValeur(m_tab, nType, v))
            return "(unread)";
        return PlatformVersUtf8(hote::sTextePivot(v));
    }

private:
    alignas(8) uint8_t m_tab[hote::valeur::TAILLE];
};

inline hote::stValeurHote Texte(const char16_t* psz)
{
    hote::stValeurHote v;
    v.nGenre = hote::stValeurHote::TEXTE;
    v.sTexte = psz;
    return v;
}
inline hote::stValeurHote Entier(int64_t n)
{
    hote::stValeurHote v;
    v.nEntier = n;
    return v;
}

// Host tests that make strings of the host's allocators give every block back before the next
// test counts them.
class CEssaiChainesHote : public CEssaiHote
{
protected:
    void TearDown() override
    {
        hote::VideCachesHote();
        EXPECT_EQ(VM().Compteurs().nBlocsChaines, 0);
        CEssaiHote::TearDown();
    }
};

class CEssaiBase : public CEssaiChainesHote
{
protected:
    void SetUp() override
    {
        CEssaiChainesHote::SetUp();
        // A parameterised test's name holds a slash: each of its tests has a file of its own.
        std::string sNom = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(sNom.begin(), sNom.end(), '/', '_');
        m_sChemin = std::string(QZ_BIN_DIR) + "/base-" + sNom + ".sqlite";
        RetireFichiers();
        std::string sErreur;
        ASSERT_TRUE(Base().bOuvre(SCHEMA_ESSAI, m_sChemin, sErreur)) << sErreur;
        m_pContexte = Base().pContexte();
        ASSERT_NE(m_pContexte, nullptr);
    }
    void TearDown() override
    {
        Base().Ferme();
        RetireFichiers();
        EXPECT_EQ(Base().nObjetsVivants(), 0);
        EXPECT_EQ(hote::nErreursHoteVivantes(), 0);
        CEssaiChainesHote::TearDown();
    }

    static hote::CBaseHote& Base() { return hote::CBaseHote::Instance(); }
    // The database file and the log a process that died with it open leaves beside it.
    void RetireFichiers() const
    {
        std::remove(m_sChemin.c_str());
        std::remove((m_sChemin + "-wal").c_str());
    }
    template <typename R = int32_t, typename... A> R C(int nSlot, A... a)
    {
        return hote::nAppelleSlot<R>(m_pContexte, nSlot, a...);
    }
    // Writes element n of an item of a name's current record through an accessor.
    bool bEcrit(const char16_t* pszNom, const char16_t* pszRubrique, const hote::stValeurHote& v,
                int32_t n = -1)
    {
        void* pAcces = C<void*>(260, pszNom, pszRubrique);
        if (pAcces == nullptr)
            return false;
        CValeurEssai Valeur(v);
        const int32_t nReponse = hote::nAppelleSlot<int32_t>(pAcces, 8, Valeur.p(), n, 0);
        hote::nAppelleSlot<void>(pAcces, 14);
        return nReponse != 0;
    }
    std::string sLit(const char16_t* pszNom, const char16_t* pszRubrique, int32_t n = -1)
    {
        void* pAcces = C<void*>(260, pszNom, pszRubrique);
        if (pAcces == nullptr)
            return "(no accessor)";
        CValeurEssai Valeur;
        const int32_t nReponse = hote::nAppelleSlot<int32_t>(pAcces, 6, Valeur.p(), n, 0);
        hote::nAppelleSlot<void>(pAcces, 14);
        return nReponse != 0 ? Valeur.sTexte() : "(failed)";
    }
    // Adds a client with a name and a town; its identifier (0 when refused).
    int64_t nAjouteClient(const char16_t* pszNom, const char16_t* pszVille)
    {
        C(110, u"Client", u"*");
        if (!bEcrit(u"Client", u"Nom", Texte(pszNom)) ||
            !bEcrit(u"Client", u"Ville", Texte(pszVille)) || C(16, u"Client", 1024) == 0)
            return 0;
        int64_t n = 0;
        C(99, &n, u"Client");
        return n;
    }
    int32_t nNombre(const char16_t* pszFichier)
    {
        int32_t n = -1;
        EXPECT_EQ(C(98, &n, pszFichier, 1), 1);
        return n;
    }
    std::string sDerniereErreur()
    {
        return PlatformVersUtf8(hote::LitObjetErreur(C<void*>(265)).sMessage);
    }
    // Work done on a context of the host's factory attached, by its file pszFichier at the device
    // path sChemin, to the database of that folder; then the test's own context again.
    template <typename F>
    void DansContexte(const std::u16string& sChemin, const char16_t* pszFichier, F Travail)
    {
        void* p = hote::nAppelleSlot<void*>(hote::pFabriqueHote(), hote::SLOT_FABRIQUE_OBJET,
                                            hote::CODE_CONTEXTE, int32_t{7}, u"TQContextExtended",
                                            nullptr);
        ASSERT_NE(p, nullptr);
        void* pAvant = m_pContexte;
        ASSERT_EQ(hote::nAppelleSlot<int32_t>(p, 36, sChemin.c_str(), pszFichier, u""), 1);
        m_pContexte = p;
        Travail();
        m_pContexte = pAvant;
        hote::nAppelleSlot<void>(p, 237);
    }

    std::string m_sChemin;
    void* m_pContexte = nullptr;
};
