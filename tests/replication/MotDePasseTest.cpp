// Passwords in the settings file: round trips under pass phrases, the Base64 text's form and
// line breaks, and the refusals of the decoder and the encoder.
#include <MotDePasseRPL.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Expects the encoder to succeed. An empty result is returned as an empty string without calling
// pszGet on it.
std::u16string Encode(const std::u16string& s, const char16_t* pszPhrase)
{
    CXChaineW sCode;
    EXPECT_TRUE(bEncodeMotDePasse(s.c_str(), pszPhrase, sCode));
    return sCode.bEstVide() ? u"" : sCode.pszGet();
}

// bAttendu lets a test expect a refusal. The returned text is whatever the decoder left in its
// output.
std::u16string Decode(const std::u16string& s, const char16_t* pszPhrase, bool bAttendu = true)
{
    CXChaineW sMotDePasse;
    EXPECT_EQ(bDecodeMotDePasse(s.c_str(), pszPhrase, sMotDePasse), bAttendu);
    return sMotDePasse.bEstVide() ? u"" : sMotDePasse.pszGet();
}

TEST(MotDePasseTest, PasswordsComeBackWhole)
{
    const std::u16string tabMotsDePasse[] = {
        u"",
        u"a",
        u"ab",
        u"abc",
        u"pâté",
        std::u16string(30, u'x'),
        std::u16string(31, u'é'),
        std::u16string(512, u'z'),
        u"\u4e2d\u6587 ok",
    };
    // Every password must come back under a real phrase, an empty phrase and a null phrase alike.
    for (const char16_t* pszPhrase :
         {u"Phrase de passe", u"", static_cast<const char16_t*>(nullptr)})
    {
        for (const std::u16string& s : tabMotsDePasse)
        {
            SCOPED_TRACE(s.size());
            const std::u16string sCode = Encode(s, pszPhrase);
            // The encoder writes no '=' padding.
            EXPECT_EQ(sCode.find(u'='), std::u16string::npos);
            // A password shorter than three characters could turn up in Base64 text by chance, so
            // only longer ones are searched for.
            if (s.size() >= 3)
            {
                EXPECT_EQ(sCode.find(s), std::u16string::npos) << "not in the clear";
            }
            EXPECT_EQ(Decode(sCode, pszPhrase), s);
        }
    }
}

TEST(MotDePasseTest, TheTextHasFourCharactersPerThreeBytesAndBreaksAfter80)
{
    // Each UTF-16 character is two bytes. "abc" makes six bytes, which is two 3-byte groups and so
    // 8 characters. "a" makes two bytes: 16 bits fill three characters.
    const std::u16string sTrois = Encode(u"abc", u"k");
    EXPECT_EQ(sTrois.size(), 8u) << "six enciphered bytes";
    EXPECT_EQ(Encode(u"a", u"k").size(), 3u) << "two bytes, three characters";

    // 45 characters make 90 bytes, which is 30 groups and so 120 characters, with one CR LF after
    // the 80th.
    const std::u16string sLong = Encode(std::u16string(45, u'p'), u"k");
    ASSERT_GT(sLong.size(), 82u);
    EXPECT_EQ(sLong.substr(80, 2), u"\r\n");
    EXPECT_EQ(sLong.find(u'\r'), 80u);
    EXPECT_EQ(sLong.size(), 120u + 2);
    // Breaks anywhere read the same.
    std::u16string sCoupe = sLong;
    sCoupe.erase(80, 2);
    // The break at 80 is removed and a mixed run of CR and LF is put at 5, which the decoder must
    // skip.
    sCoupe.insert(5, u"\n\r\r\n");
    EXPECT_EQ(Decode(sCoupe, u"k"), std::u16string(45, u'p'));
}

TEST(MotDePasseTest, AnotherPhraseDoesNotGiveThePasswordBack)
{
    EXPECT_NE(Decode(Encode(u"secret", u"un"), u"deux"), u"secret");
}

TEST(MotDePasseTest, BadTextsAndLongPasswordsAreRefused)
{
    const std::u16string sBon = Encode(u"abcdef", u"k");
    // The refused texts: a trailing '=', a space, a non-Base64 character, and an extra 'A'. The
    // extra 'A' gives 17 characters, a length of 1 modulo 4 that no whole number of bytes
    // produces.
    for (const std::u16string& s : {sBon + u"=", sBon.substr(0, 4) + u" " + sBon.substr(4),
                                    sBon.substr(0, 3) + u"\u00e9", sBon + u"A"})
    {
        SCOPED_TRACE(std::string(s.begin(), s.end()));
        EXPECT_EQ(Decode(s, u"k", false), u"");
    }
    // An empty text is accepted and gives an empty password.
    EXPECT_EQ(Decode(u"", u"k"), u"");

    CXChaineW sCode;
    // 513 characters is one over the 512 accepted above. The refusal also empties the output,
    // clearing "old".
    sCode.Affecte(u"old");
    EXPECT_FALSE(bEncodeMotDePasse(std::u16string(513, u'z').c_str(), u"k", sCode));
    EXPECT_TRUE(sCode.bEstVide());
}

TEST(MotDePasseTest, TheDecoderTakesAtMost1024Bytes)
{
    // 1100 bytes of text: the first 1024 make 512 characters, the rest is not read.
    std::u16string sCode = Encode(std::u16string(512, u'q'), u"k");
    sCode += std::u16string(100, u'A');
    EXPECT_EQ(Decode(sCode, u"k").size(), 512u);
}
} // namespace
