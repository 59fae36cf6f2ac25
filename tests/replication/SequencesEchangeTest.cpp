// Sequences of edits and exchanges between a master and its subscribers, one row each, with what
// every site must hold once closing rounds ran. A step is an edit at a site ("1:+r5=a" writes
// article r5 labelled a at the first subscriber, "M:>r5=r8" gives it the key r8, "2:-k1"
// deletes contact k1; a contact's value is its mail, a second unique item), or an exchange
// ("M1" from the master applied at the first subscriber). An exchange applied with records kept
// apart ends with "?" (false, error 180045 naming the file); one refused with nothing written
// ends with "!". The closing rounds (each subscriber that received to the master, then the
// master to each) answer true.
#include "SitesRPLEssai.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace hote;
using namespace essai_rpl;

namespace
{
constexpr const char* SCHEMA_SEQUENCES = R"(fichier Article 51
rubrique Cle 18 taille 10 unique
rubrique ID 1
rubrique Libelle 18
fichier Contact 51
rubrique Code 18 taille 10 unique
rubrique Mail 18 taille 20 unique
)";

struct stCas
{
    const char* pszEtapes;
    // What every site holds, per policy 1, 2 and 3 (one text for all when the others are null).
    const char* tabAttendus[3];
};

class SequencesEchangeTest : public ReplicationRPLTest
{
protected:
    stSite& Site(char c) { return c == 'M' ? m_M : c == '1' ? m_S1 : c == '2' ? m_S2 : m_S3; }

    // Articles as key=label, contacts as code=mail.
    std::string sContenu(const stSite& S)
    {
        Ouvre(S);
        return sPaires(u"Article", u"Cle", u"Libelle", "=") +
               sPaires(u"Contact", u"Code", u"Mail", "=");
    }

    void Edite(stSite& S, const std::string& e)
    {
        const bool bArticle = e[3] == 'r';
        const size_t nEgal = e.find('=');
        const std::u16string sCle = PlatformDepuisUtf8(e.substr(3, nEgal - 3));
        const std::u16string sValeur =
            nEgal == std::string::npos ? u"" : PlatformDepuisUtf8(e.substr(nEgal + 1));
        const char16_t* pszFichier = bArticle ? u"Article" : u"Contact";
        const char16_t* pszCle = bArticle ? u"Cle" : u"Code";
        if (e[2] == '+')
            Ecrit(S, pszFichier,
                  {{pszCle, Texte(sCle.c_str())},
                   {bArticle ? u"Libelle" : u"Mail", Texte(sValeur.c_str())}});
        else if (e[2] == '-')
        {
            Ouvre(S);
            Avance();
            CValeurEssai Valeur(Texte(sCle.c_str()));
            ASSERT_EQ(C(250, pszFichier, pszCle, Valeur.p(), 0x4000), 1) << e;
            ASSERT_EQ(C(128, pszFichier, 0, 0), 1) << e;
        }
        else
        {
            Ouvre(S);
            Avance();
            CValeurEssai Valeur(Texte(sCle.c_str()));
            ASSERT_EQ(C(250, pszFichier, pszCle, Valeur.p(), 0x4000), 1) << e;
            ASSERT_TRUE(bEcrit(pszFichier, pszCle, Texte(sValeur.c_str())));
            ASSERT_EQ(C(97, pszFichier, 0, 0, 1024), 1) << sDerniereErreur();
        }
    }

    // One exchange; how it answered: 'v' true, '?' false with 180045 naming the file of
    // the records kept apart, '!' false otherwise.
    char cEchange(stSite& De, stSite& Vers)
    {
        const std::u16string sEchange = Transportable(De, Vers, pszAbonne(&De == &m_M ? Vers : De));
        EXPECT_FALSE(sEchange.empty()) << sErreur();
        if (sEchange.empty())
            return 'x';
        if (bSynchronise(Vers, sEchange))
            return 'v';
        const bool bAvertissement = nErreur() == 180045u;
        // A refused exchange stays where it was put: the next one is made afresh.
        if (!bAvertissement)
            fs::remove(Reel(Vers) / PlatformVersUtf8(sEchange.substr(sEchange.rfind(u'\\') + 1)));
        return bAvertissement && (sDerniereErreur().find("Article") != std::string::npos ||
                                  sDerniereErreur().find("Contact") != std::string::npos)
                   ? '?'
                   : '!';
    }

    void Joue(const stCas& Cas, int32_t nPolitique)
    {
        SCOPED_TRACE("policy " + std::to_string(nPolitique) + ": " + Cas.pszEtapes);
        m_pszSchema = SCHEMA_SEQUENCES;
        m_pszListe = u"Article\r\nContact";
        Repart(nPolitique);
        for (const char16_t* pszFichier : {u"Article", u"Contact"})
            Appel(u"HRplManageFile", {Texte(pszFichier), Entier(nPolitique)});
        Cree({&m_S1, &m_S2});
        bool bRecu[3] = {true, false, false};
        std::string sEtapes = Cas.pszEtapes;
        size_t n = 0;
        while (n < sEtapes.size())
        {
            const size_t nFin = std::min(sEtapes.find(' ', n), sEtapes.size());
            const std::string e = sEtapes.substr(n, nFin - n);
            n = nFin + 1;
            if (e[1] == ':')
            {
                Edite(Site(e[0]), e);
                if (::testing::Test::HasFatalFailure())
                    return;
                continue;
            }
            const char cAttendu = e.size() > 2 ? e[2] : 'v';
            EXPECT_EQ(cEchange(Site(e[0]), Site(e[1])), cAttendu)
                << e << ": " << sErreur() << " " << sDerniereErreur();
            if (e[1] != 'M' && cAttendu != '!')
                bRecu[e[1] - '0'] = true;
        }
        for (int nTour = 0; nTour < 3; ++nTour)
        {
            for (char c : {'1', '2'})
            {
                if (bRecu[c - '0'])
                {
                    EXPECT_EQ(cEchange(Site(c), m_M), 'v') << "closing " << c << "M: " << sErreur();
                }
            }
            for (char c : {'1', '2'})
                EXPECT_EQ(cEchange(m_M, Site(c)), 'v') << "closing M" << c << ": " << sErreur();
        }
        const char* pszAttendu =
            Cas.tabAttendus[Cas.tabAttendus[1] == nullptr ? 0 : nPolitique - 1];
        EXPECT_EQ(sContenu(m_M), pszAttendu);
        EXPECT_EQ(sContenu(m_S1), pszAttendu);
        EXPECT_EQ(sContenu(m_S2), pszAttendu);
    }
};

// Records refused as duplicates are tried again until they are written, under every policy.
TEST_F(SequencesEchangeTest, ARecordRefusedAsADuplicateIsTriedAgainUntilWritten)
{
    const stCas tabCas[] = {
        // An article re-keyed on both sides: one record, the policy's key (the master's is
        // the later change).
        {"M:+r5=a M1 1M 1:>r5=r6 M:>r5=r8 1M", {"r8=a ", "r6=a ", "r8=a "}},
        // Re-keyed at a subscriber, its label changed later at another.
        {"M:+r5=a M1 M2 1M 2M 2:>r5=r10 2M 1:+r5=b 1M", {"r10=a ", "r5=b ", "r5=b "}},
        // A key change in a file with a second unique item: the new key is written once the
        // old one is gone.
        {"M:+k1=m1 M1 M2 1M 2M 1:>k1=k2 1M", {"k2=m1 "}},
        // Two contacts of one mail: every exchange keeps them apart, and says so, until the
        // master gives its contact another mail.
        {"M1 1M 1:+k1=m M:+k2=m 1M? M1? 1M? M1? 1M? M:+k2=n M1 1M", {"k1=m k2=n "}},
        // ... or until the subscriber deletes its own.
        {"M1 1M 1:+k1=m M:+k2=m M1? 1M? M1? 1:-k1 1M M1", {"k2=m "}},
        // Articles added at a subscriber before its first exchange: the first exchange is
        // refused, and taken once the subscriber's file is empty.
        {"M:+r1=a 1:+r7=x M1! M1! 1:-r7 M1 1:+r7=x 1M", {"r1=a r7=x "}},
        // Legitimate sequences: a first exchange, a key change crossing, an article added at a
        // subscriber reaching the other.
        {"M:+r1=a M1 M2", {"r1=a "}},
        {"M:+r5=a M1 1:>r5=r6 1M", {"r6=a "}},
        {"M1 M2 1:+r2=b 1M M2 2:+r2=c 2M", {"r2=c "}},
    };
    for (int32_t nPolitique : {1, 2, 3})
    {
        for (const stCas& Cas : tabCas)
            Joue(Cas, nPolitique);
    }
}
} // namespace
