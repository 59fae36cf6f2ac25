// Message texts by id: the component's block in the module language, the library's own
// messages, the host's callback with its second, longer request, and cut buffers.
#include "ProfilEssai.h"

#include <runtime/frame/MessagesModule.h>
#include <runtime/frame/ModuleComposante.h>
#include <runtime/strings/CXChaineW.h>

#include <platform/Memory.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// What the host's callback says, and what it was asked.
struct stHoteEssai
{
    std::u16string sTexte;
    // Answers are picked by call number and clamped to the last entry: with {300, 900}, call 0
    // answers 300 and every later call answers 900.
    std::vector<int32_t> vReponses; // one per call; the last one repeats
    // The capacity of every request, in order, so tests can check how many requests were made and
    // their sizes.
    std::vector<int32_t> vCapacites;
    bool bSansTerminateur = false;  // fills the whole buffer, as a careless host may
    bool bAucunTerminateur = false; // never terminates what it writes
};
// The callback is a plain function pointer with no context argument, so the script lives in a
// global that Hote sets and TearDown clears.
stHoteEssai* gpHote = nullptr;

// Copies at most capacity-1 characters (all of the capacity when bSansTerminateur is set) and
// returns the scripted answer whatever it wrote, so a host can claim more or less than it
// delivered.
int32_t nMessageHote(int32_t /*nId*/, char16_t* pszBuffer, int32_t nCapacite)
{
    gpHote->vCapacites.push_back(nCapacite);
    const size_t nAppel = gpHote->vCapacites.size() - 1;
    const int32_t nReponse = gpHote->vReponses[std::min(nAppel, gpHote->vReponses.size() - 1)];
    // Writes what fits and answers whatever it was told to.
    const size_t nPlace = static_cast<size_t>(nCapacite) - (gpHote->bSansTerminateur ? 0 : 1);
    const size_t n = std::min(gpHote->sTexte.size(), nPlace);
    gpHote->sTexte.copy(pszBuffer, n);
    // When bSansTerminateur is set and the text is long enough, n equals nCapacite and no
    // terminator fits.
    if (n < static_cast<size_t>(nCapacite) && !gpHote->bAucunTerminateur)
        pszBuffer[n] = 0;
    return nReponse;
}

class MessagesModule : public testing::Test
{
protected:
    // Restores language 0 and detaches the host, so the next test reads the component's block
    // again.
    void TearDown() override
    {
        gstModule.nLangueModule = 0;
        gstModule.pfnMessageHote = nullptr;
        gpHote = nullptr;
    }
    void Hote(stHoteEssai& Hote)
    {
        gpHote = &Hote;
        gstModule.pfnMessageHote = nMessageHote;
    }
};

std::u16string Texte(const CXChaineW& s)
{
    return s.pszGet();
}
} // namespace

TEST_F(MessagesModule, TextByLanguage)
{
    struct stCas
    {
        int32_t nLangue;
        uint32_t nId;
        std::u16string sAttendu;
    };
    // The cases expect French texts for language 0 and English texts for language 1.
    const std::vector<stCas> tabCas = {
        {0, MESSAGE_REFUS, u"Opération refusée."},
        {1, MESSAGE_REFUS, u"Operation refused."},
        {1, MESSAGE_FRANCAIS_SEUL, u"Seulement en français."}, // no English: French
        {0, 28003, u"La lecture du fichier <%1> a échoué."},   // the library's own
        {1, 28003, u"Reading file <%1> failed."},
        {1, MESSAGE_SURCHARGE, u"Cannot open <%1>."}, // the component's text wins
        {0, ID_MESSAGE_DEFAUT, u"Une erreur inattendue s'est produite."},
    };
    for (const stCas& Cas : tabCas)
    {
        gstModule.nLangueModule = Cas.nLangue;
        CXChaineW s;
        EXPECT_TRUE(bChargeTexteMessage(Cas.nId, s)) << Cas.nId;
        EXPECT_EQ(Texte(s), Cas.sAttendu);
    }
}

TEST_F(MessagesModule, UnknownIdLeavesTheStringAlone)
{
    CXChaineW s(u"avant");
    EXPECT_FALSE(bChargeTexteMessage(MESSAGE_INCONNU, s));
    // This id has the same low 16 bits as MESSAGE_REFUS but must still be rejected.
    EXPECT_FALSE(bChargeTexteMessage(0x10000 + MESSAGE_REFUS, s)) << "ids are 16-bit";
    EXPECT_EQ(Texte(s), u"avant");
}

TEST_F(MessagesModule, LoadIntoBuffer)
{
    struct stCas
    {
        uint32_t nId;
        int32_t nCapacite;
        int32_t nResultat;
        std::u16string sAttendu;
    };
    // Results leave out the terminator: capacity 10 gives 9 characters, 31 holds all 30, and 1
    // holds only the terminator.
    const std::vector<stCas> tabCas = {
        {MESSAGE_30, 10, 9, u"abcdefghi"}, // cut: capacity - 1
        {MESSAGE_30, 30, 29, u"abcdefghijklmnopqrstuvwxyz012"},
        {MESSAGE_30, 31, 30, u"abcdefghijklmnopqrstuvwxyz0123"},
        {MESSAGE_30, 1, 0, u""},
        {MESSAGE_INCONNU, 40, 0, u""},
    };
    for (const stCas& Cas : tabCas)
    {
        std::vector<char16_t> vBuffer(64, u'#');
        EXPECT_EQ(nChargeTexteMessage(Cas.nId, vBuffer.data(), Cas.nCapacite), Cas.nResultat);
        EXPECT_EQ(std::u16string(vBuffer.data()), Cas.sAttendu);
        EXPECT_EQ(vBuffer[static_cast<size_t>(Cas.nCapacite)], u'#') << "past the capacity";
    }
}

TEST_F(MessagesModule, NoRoomWritesNothing)
{
    char16_t tab[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(nChargeTexteMessage(MESSAGE_30, tab, 0), 0);
    EXPECT_EQ(nChargeTexteMessage(MESSAGE_30, tab, -5), 0);
    // Zero or negative capacity and a null buffer must all give 0 and write nothing.
    EXPECT_EQ(nChargeTexteMessage(MESSAGE_30, nullptr, 10), 0);
    EXPECT_EQ(tab[0], u'#');
}

TEST_F(MessagesModule, HostAnswersFirst)
{
    stHoteEssai H{u"Texte de l'hôte", {15}, {}};
    Hote(H);
    char16_t tab[40];
    EXPECT_EQ(nChargeTexteMessage(MESSAGE_REFUS, tab, 40), 15);
    EXPECT_EQ(std::u16string(tab), u"Texte de l'hôte");
    CXChaineW s;
    EXPECT_TRUE(bChargeTexteMessage(MESSAGE_REFUS, s));
    EXPECT_EQ(Texte(s), u"Texte de l'hôte");
    // nChargeTexteMessage passes its own 40 to the host; bChargeTexteMessage first asks with a
    // 256-character buffer.
    EXPECT_EQ(H.vCapacites, (std::vector<int32_t>{40, 256}));
}

TEST_F(MessagesModule, HostWithoutTheTextFallsBackToTheBlock)
{
    stHoteEssai H{u"", {0}, {}};
    Hote(H);
    char16_t tab[40];
    // A host answer of 0 falls back to the block, whose 18 characters come back without the
    // terminator.
    EXPECT_EQ(nChargeTexteMessage(MESSAGE_REFUS, tab, 40), 18);
    CXChaineW s;
    EXPECT_TRUE(bChargeTexteMessage(MESSAGE_REFUS, s));
    EXPECT_EQ(Texte(s), u"Opération refusée.");
}

TEST_F(MessagesModule, LongHostTextIsAskedAgainWithItsLength)
{
    stHoteEssai H{std::u16string(300, u'x'), {300, 300}, {}};
    Hote(H);
    CXChaineW s;
    EXPECT_TRUE(bChargeTexteMessage(MESSAGE_REFUS, s));
    EXPECT_EQ(s.nLongueur(), 300u);
    // The answer of 300 is larger than 256, so the host is asked again with 301, the length plus a
    // terminator.
    EXPECT_EQ(H.vCapacites, (std::vector<int32_t>{256, 301}));
    // The test expects the string's buffer to be a process-heap block of exactly 301 char16_t.
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, s.pszGetBuffer()), 301 * sizeof(char16_t));
}

// 256 characters still fit the first buffer (its terminator is the module's); 257 need a second
// request. A host that writes less than it announces leaves no stale memory in the text.
TEST_F(MessagesModule, HostAnswerAtTheSizeOfTheFirstBuffer)
{
    struct stCas
    {
        std::u16string sEcrit;
        int32_t nReponse;
        bool bAucunTerminateur;
        std::u16string sAttendu;
        std::vector<int32_t> vCapacites;
    };
    // An answer of 256 needs no second request and 257 needs one of 258. In the last two rows the
    // host writes only "abc" but claims 256 or 300, and the text must still be "abc".
    const std::vector<stCas> tabCas = {
        {std::u16string(256, u'w'), 256, false, std::u16string(256, u'w'), {256}},
        {std::u16string(257, u'w'), 257, false, std::u16string(257, u'w'), {256, 258}},
        {u"abc", 256, true, u"abc", {256}},
        {u"abc", 300, true, u"abc", {256, 301}},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.nReponse);
        stHoteEssai H{Cas.sEcrit, {Cas.nReponse}, {}, true, Cas.bAucunTerminateur};
        Hote(H);
        CXChaineW s;
        EXPECT_TRUE(bChargeTexteMessage(MESSAGE_REFUS, s));
        EXPECT_EQ(Texte(s), Cas.sAttendu);
        EXPECT_EQ(H.vCapacites, Cas.vCapacites);
    }
}

TEST_F(MessagesModule, SecondHostAnswerIsBoundedByItsBuffer)
{
    // The host claims more the second time than the buffer it was handed can hold, and leaves
    // no terminator: the text is cut to that buffer.
    stHoteEssai H{std::u16string(900, u'y'), {300, 900}, {}, true};
    Hote(H);
    CXChaineW s;
    EXPECT_TRUE(bChargeTexteMessage(MESSAGE_REFUS, s));
    EXPECT_EQ(Texte(s), std::u16string(300, u'y'));
}

TEST_F(MessagesModule, SecondHostAnswerZeroFallsBackToTheBlock)
{
    // The second answer of 0 falls back to the block even though the first answer promised 300
    // characters.
    stHoteEssai H{std::u16string(300, u'z'), {300, 0}, {}};
    Hote(H);
    CXChaineW s;
    EXPECT_TRUE(bChargeTexteMessage(MESSAGE_REFUS, s));
    EXPECT_EQ(Texte(s), u"Opération refusée.");
}

TEST_F(MessagesModule, FormateTexte)
{
    CXChaineW s(u"avant");
    // %2!u! takes an unsigned and %3!d! a signed value; 11 is the length of "<a> n°12 -3".
    EXPECT_EQ(nFormateTexte(u"<%1> n°%2!u! %3!d!", s, CXListeArguments(u"a", 12u, -3)), 11);
    EXPECT_EQ(Texte(s), u"<a> n°12 -3");
    s = u"avant";
    EXPECT_EQ(nFormateTexte(u"%1 et %2", s, CXListeArguments(u"seul")), 0)
        << "insert beyond the arguments";
    EXPECT_EQ(nFormateTexte(nullptr, s, CXListeArguments()), 0);
    EXPECT_EQ(Texte(s), u"avant");
}

TEST_F(MessagesModule, FormateMessage)
{
    gstModule.nLangueModule = 1;
    CXChaineW s;
    EXPECT_TRUE(bFormateMessage(MESSAGE_FICHIER, s, u"a.txt", 2u));
    EXPECT_EQ(Texte(s), u"File <a.txt> not found (2).");
    EXPECT_FALSE(bFormateMessage(MESSAGE_INCONNU, s));
    // The message has inserts but no arguments are given, so it fails.
    EXPECT_FALSE(bFormateMessage(MESSAGE_FICHIER, s)) << "inserts without arguments";
    s = u"avant";
    // An empty message still succeeds and empties the string.
    EXPECT_TRUE(bFormateMessage(MESSAGE_VIDE, s)) << "empty, not unknown";
    EXPECT_TRUE(s.bEstVide());

    char16_t* psz = reinterpret_cast<char16_t*>(1);
    // 23 is the length of "File <b> not found (7)."; the caller frees the block with LocalFree.
    EXPECT_EQ(nFormateMessageLocal(MESSAGE_FICHIER, &psz, u"b", 7u), 23);
    ASSERT_NE(psz, nullptr);
    EXPECT_EQ(std::u16string(psz), u"File <b> not found (7).");
    LocalFree(psz);
    EXPECT_EQ(nFormateMessageLocal(MESSAGE_INCONNU, &psz), 0);
    EXPECT_EQ(psz, nullptr);
}
