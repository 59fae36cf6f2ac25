// Date-time texts and the operations on date and time digit texts.
#include <runtime/dates/DateHeure.h>
#include <runtime/strings/CXChaineW.h>

#include <platform/Testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Writes the record's full digit form into a buffer of LONGUEUR_DATEHEURE characters plus the
// terminator, so a whole record compares as one text.
std::u16string Texte(const DATEHEURE& d)
{
    char16_t sz[LONGUEUR_DATEHEURE + 1];
    DateHeureVersTexte(d, sz);
    return sz;
}
} // namespace

TEST(DateHeure, TextsReadBackAndImpossibleFieldsAreRefused)
{
    struct stCas
    {
        const char16_t* pszTexte;
        int32_t nStatut;
        const char16_t* pszAttendu; // the record's 17 digits afterwards
    };
    // The accepted lengths are 0, 8, 14, 15, 16 and 17, and missing time digits read as zeros:
    // "202402291330055" gives 500 milliseconds, since its fifteenth digit is tenths. Lengths 4, 9,
    // 10, 13 and 18, a separator, a space and any field out of range are refused. An all-zero date
    // is taken, but year zero with a real month and day is not.
    const stCas tabCas[] = {
        {u"20240229133005123", 0, u"20240229133005123"},
        {u"20240229", 0, u"20240229000000000"},
        {u"20240229133005", 0, u"20240229133005000"},
        {u"202402291330055", 0, u"20240229133005500"},
        {u"2024022913300512", 0, u"20240229133005120"},
        {u"", 0, u"00000000000000000"},
        {u"00000000000000000", 0, u"00000000000000000"},
        {u"00000000", 0, u"00000000000000000"},
        {u"20230229", STATUT_DATE_INVALIDE, nullptr},
        {u"20241301", STATUT_DATE_INVALIDE, nullptr},
        {u"20240100", STATUT_DATE_INVALIDE, nullptr},
        {u"00000101", STATUT_DATE_INVALIDE, nullptr},
        {u"20240101240000000", STATUT_DATE_INVALIDE, nullptr},
        {u"20240101006000000", STATUT_DATE_INVALIDE, nullptr},
        {u"20240101000060000", STATUT_DATE_INVALIDE, nullptr},
        {u"202401011", STATUT_DATE_INVALIDE, nullptr},
        {u"2024010112", STATUT_DATE_INVALIDE, nullptr},
        {u"2024010112000", STATUT_DATE_INVALIDE, nullptr},
        {u"2024", STATUT_DATE_INVALIDE, nullptr},
        {u"2024-1-01", STATUT_DATE_INVALIDE, nullptr},
        {u"202401011200000001", STATUT_DATE_INVALIDE, nullptr},
        {u"20240101 12000000", STATUT_DATE_INVALIDE, nullptr},
    };
    for (const stCas& c : tabCas)
    {
        DATEHEURE d;
        // Every record starts from 1999-09-09 09:09:09.009, so a refused text that still wrote a
        // field would show in the text check below.
        DateHeureSetChamps(d, 1999, 9, 9, 9, 9, 9, 9);
        EXPECT_EQ(nDateHeureDepuisTexte(d, c.pszTexte), c.nStatut);
        // On refusal the record must still read as the starting digits; the streamed text names
        // the failing case.
        EXPECT_EQ(Texte(d), c.pszAttendu != nullptr ? c.pszAttendu : u"19990909090909009")
            << std::string(c.pszTexte, c.pszTexte + std::u16string(c.pszTexte).size());
    }
}

TEST(DateHeure, RawReadersTakeFieldsAsTheyStand)
{
    DATEHEURE d{};
    // The raw readers check nothing and take as many fields as the text holds: "1234565" is
    // 12:34:56 plus 5 tenths, ((12*60+34)*60+56)*1000+500 = 45296500 milliseconds.
    bDateHeureSetHeure(d, u"1234565");
    EXPECT_EQ(d.nMillisecondes, ((12u * 60 + 34) * 60 + 56) * 1000 + 500);
    bDateHeureSetHeure(d, u"12345612");
    EXPECT_EQ(d.nMillisecondes % 1000, 120u);
    // Only hours are given, so the record holds exactly 12 hours and nothing from the previous
    // call.
    bDateHeureSetHeure(d, u"12");
    EXPECT_EQ(d.nMillisecondes, 12u * 3'600'000);
    bDateHeureSetDate(d, u"20241231");
    EXPECT_EQ(Texte(d).substr(0, 8), u"20241231");
    // A four-digit text sets the year alone and leaves the month at zero, a value the checked
    // reader refuses.
    bDateHeureSetDate(d, u"2024");
    EXPECT_EQ(d.nAnnee, 2024);
    EXPECT_EQ(d.nMois, 0);
}

TEST(DateHeure, OrderAndTextForms)
{
    DATEHEURE a, b;
    DateHeureSetChamps(a, 2024, 1, 31, 23, 0, 0, 0);
    DateHeureSetChamps(b, 2024, 2, 1, 0, 0, 0, 0);
    // 23:00 on January 31 orders before midnight on February 1, so the fields are compared from
    // the year down.
    EXPECT_EQ(nCompareDateHeure(a, b), -1);
    EXPECT_EQ(nCompareDateHeure(b, a), 1);
    EXPECT_EQ(nCompareDateHeure(a, a), 0);
    char16_t sz[10];
    DateHeureVersDateTexte(a, sz, 10);
    EXPECT_EQ(std::u16string(sz), u"20240131");
    DateHeureVersHeureTexte(a, sz, 10);
    EXPECT_EQ(std::u16string(sz), u"230000000");
    // With a capacity of 5 the time text keeps four digits and its terminator.
    DateHeureVersHeureTexte(a, sz, 5);
    EXPECT_EQ(std::u16string(sz), u"2300");
    CXChaineW s;
    EXPECT_EQ(nDateHeureVersChaineW(a, s), 0);
    EXPECT_EQ(std::u16string(s.pszGet()), u"20240131230000000");
    // The text is shorter than the record's 17 digits, agrees with the leading ones, and the
    // record's remaining digits are zeros, so the result is 0; an empty text orders below this
    // record.
    EXPECT_EQ(nCompareDateHeureTexte(a, u"2024013123"), 0);
    EXPECT_EQ(nCompareDateHeureTexte(a, u"2025"), -1);
    EXPECT_EQ(nCompareDateHeureTexte(a, u""), 1);
    EXPECT_EQ(nCompareTextesDate(u"", u""), 0);
    // Subtracting these extremes would overflow and give the wrong sign, so this checks that the
    // comparison does not subtract.
    EXPECT_EQ(nCompareEntiers8(INT64_MIN, INT64_MAX), -1);

    SYSTEMTIME h;
    DateHeureVersSystemTime(a, h);
    EXPECT_EQ(h.wHour, 23);
    // Whatever the record held before (here days beyond its time of day) is not kept.
    DATEHEURE c{31, 12, 9999, 3 * MS_PAR_JOUR};
    DateHeureDepuisSystemTime(c, h);
    // Converting back from the SYSTEMTIME gives a record equal to the original.
    EXPECT_EQ(nCompareDateHeure(a, c), 0);
}

TEST(DateHeure, DateTextsChangeThroughTheCalendar)
{
    // 2024 is a leap year, so adding 2 days to February 28 passes February 29 and lands on March
    // 1.
    char16_t sz[9] = u"20240228";
    EXPECT_TRUE(bDateTexteAjouteJours(sz, 9, 2));
    EXPECT_EQ(std::u16string(sz), u"20240301");
    EXPECT_TRUE(bDateTexteAjouteMois(sz, 9, -1));
    EXPECT_EQ(std::u16string(sz), u"20240201");
    // February 2024 has no day 31, so it is clamped to 29; the year step then clamps again to 28
    // in 2025.
    EXPECT_TRUE(bDateTexteSetJour(sz, 9, 31));
    EXPECT_EQ(std::u16string(sz), u"20240229");
    EXPECT_TRUE(bDateTexteAjouteAnnees(sz, 9, 1));
    EXPECT_EQ(std::u16string(sz), u"20250228");
    // Month zero is refused and the text is left as it was.
    EXPECT_FALSE(bDateTexteSetMois(sz, 9, 0));
    EXPECT_EQ(std::u16string(sz), u"20250228");
    // Capacity 5 holds four digits and the terminator, so only the year remains.
    EXPECT_TRUE(bDateTexteSetAnnee(sz, 5, 1999));
    EXPECT_EQ(std::u16string(sz), u"1999") << "cut at the capacity";
    int32_t n;
    EXPECT_EQ(nNumeroJourTexte(u"19700101", n), 0);
    // 73049 - 62092 = 10957 days, 30 years of 365 days plus the 7 leap days from 1972 to 1996,
    // which is why day 73049 reads as 20000101 below.
    EXPECT_EQ(n, 62092);
    // Seven digits and February 30 are both refused.
    EXPECT_EQ(nNumeroJourTexte(u"1970010", n), STATUT_DATE_INVALIDE);
    EXPECT_EQ(nNumeroJourTexte(u"19700230", n), STATUT_DATE_INVALIDE);
    EXPECT_EQ(nDateTexteDepuisNumeroJour(73049, sz, 9), 0);
    EXPECT_EQ(std::u16string(sz), u"20000101");
    EXPECT_EQ(nDateTexteDepuisNumeroJour(-1'000'000, sz, 9), STATUT_DATE_INVALIDE);
}

TEST(DateHeure, DateTextsAtOddAddresses)
{
    // The array is 2-byte aligned, so the text copied in at byte 1 sits at an odd address; its 18
    // bytes end at byte 18 of 20.
    alignas(2) char tabOctets[2 + 9 * sizeof(char16_t)] = {};
    auto* psz = reinterpret_cast<char16_t*>(tabOctets + 1);
    const char16_t szDepart[] = u"20241231";
    std::memcpy(tabOctets + 1, szDepart, sizeof(szDepart));
    // The operation must read and write through a pointer that is not aligned for char16_t; the
    // result is read back with memcpy for the same reason.
    EXPECT_TRUE(bDateTexteAjouteJours(psz, 9, 1));
    char16_t szLu[9];
    std::memcpy(szLu, tabOctets + 1, sizeof(szLu));
    EXPECT_EQ(std::u16string(szLu), u"20250101");
}

TEST(DateHeure, TimeTextsKeepTheirFieldsInRange)
{
    char16_t sz[10] = u"235959999";
    EXPECT_TRUE(bHeureTexteAjouteMillisecondes(sz, 10, 1));
    EXPECT_EQ(std::u16string(sz), u"000000000");
    EXPECT_TRUE(bHeureTexteAjouteMillisecondes(sz, 10, -1));
    EXPECT_EQ(std::u16string(sz), u"235959999");
    // Whole days in the step are dropped: minus 3 days and 999 ms from 23:59:59.999 leaves
    // 23:59:59.000.
    EXPECT_TRUE(bHeureTexteAjouteMillisecondes(sz, 10, -3 * int64_t{MS_PAR_JOUR} - 999));
    EXPECT_EQ(std::u16string(sz), u"235959000");
    EXPECT_TRUE(bHeureTexteSetHeures(sz, 10, 7));
    EXPECT_TRUE(bHeureTexteSetMinutes(sz, 10, 5));
    EXPECT_TRUE(bHeureTexteSetMillisecondes(sz, 10, 42));
    EXPECT_EQ(std::u16string(sz), u"070559042");
    EXPECT_FALSE(bHeureTexteSetSecondes(sz, 10, 60));
    EXPECT_FALSE(bHeureTexteSetHeures(sz, 10, 24));
    EXPECT_EQ(std::u16string(sz), u"070559042");
    char16_t szFaux[10] = u"256000000";
    EXPECT_FALSE(bHeureTexteAjouteMillisecondes(szFaux, 10, 1));

    int64_t n;
    // 1 h 2 min 3.45 s is 3723.45 seconds, 372345 hundredths; the seven-digit form reads its last
    // digit as tenths, giving 372340.
    EXPECT_EQ(nHeureVersCentiemes(u"010203450", n), 0);
    EXPECT_EQ(n, 372345);
    EXPECT_EQ(nHeureVersCentiemes(u"0102034", n), 0);
    EXPECT_EQ(n, 372340);
    EXPECT_EQ(nHeureVersCentiemes(u"01x203", n), STATUT_DATE_INVALIDE);
    // One day is 24*360000 hundredths, so the extra day wraps away and the time of day is what
    // remains.
    EXPECT_EQ(nCentiemesVersHeure(372345 + 24 * 360000, sz, 10), 0);
    EXPECT_EQ(std::u16string(sz), u"010203450");
    EXPECT_EQ(nCentiemesVersHeure(-1, sz, 10), STATUT_TEMPS_NEGATIF);

    char16_t szHeure[LONGUEUR_HEURE + 1];
    // A short source is padded with zeros and a long one cut; both results hold nine digits.
    CopieTexteHeure(szHeure, u"1230", 9);
    EXPECT_EQ(std::u16string(szHeure), u"123000000");
    CopieTexteHeure(szHeure, u"1234567891011", 6);
    EXPECT_EQ(std::u16string(szHeure), u"123456789");
    char16_t szDate[LONGUEUR_DATE + 1];
    // Only the first eight date digits are kept.
    CopieTexteDate(szDate, u"2024010199");
    EXPECT_EQ(std::u16string(szDate), u"20240101");
}

TEST(DateHeure, CurrentDateComesFromTheLocalClock)
{
    SYSTEMTIME h{};
    h.wYear = 2031;
    h.wMonth = 12;
    h.wDay = 31;
    h.wHour = 23;
    h.wMinute = 30;
    TIME_ZONE_INFORMATION z{};
    z.Bias = -60;
    PlatformFixeHorloge(&h);
    PlatformFixeFuseau(&z);
    DATEHEURE d;
    DateHeureCourante(d);
    // Local time is UTC minus the bias: 23:30 with a bias of -60 minutes becomes 00:30, which
    // crosses into 2032-01-01.
    EXPECT_EQ(Texte(d), u"20320101003000000");
    char16_t sz[10];
    DateCouranteTexte(sz, 10);
    EXPECT_EQ(std::u16string(sz), u"20320101");
    HeureCouranteTexte(sz, 10);
    EXPECT_EQ(std::u16string(sz), u"003000000");
    // Unsetting the clock and zone lets later tests use the real ones; EXPECT failures above do
    // not return early, so this still runs.
    PlatformFixeHorloge(nullptr);
    PlatformFixeFuseau(nullptr);
}
