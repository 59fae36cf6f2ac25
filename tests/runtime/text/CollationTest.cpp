#include <runtime/text/Collation.h>

#include <gtest/gtest.h>

TEST(Collation, IgnoresCaseAndAccents)
{
    struct stCas
    {
        const char16_t* psz1;
        const char16_t* psz2;
        int nSigne;
    };
    const stCas tabCas[] = {
        {u"Orvane", u"ORVANE", 0}, {u"Élève", u"eleve", 0}, {u"ÇA", u"ça", 0},
        {u"Ærø", u"æRO", 0},       {u"abc", u"abd", -1},    {u"abc", u"ab", 1},
        {nullptr, u"", 0},         {u"×", u"÷", -1}, // signs have no case
    };
    for (const stCas& Cas : tabCas)
    {
        const int n = nCompareSansCasseNiAccent(Cas.psz1, Cas.psz2);
        EXPECT_EQ((n > 0) - (n < 0), Cas.nSigne) << static_cast<int>(&Cas - tabCas);
    }
}
