// String lists: joins, splits, sorts, searches, and strings that could not be made.
#include <runtime/containers/CXTableauChaine.h>

#include <common/Pannes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Copies each slot's text, in index order, into a vector so that a whole array can be checked with
// one EXPECT_EQ; it dereferences pGet(i) for every index below nGetNombre, so every slot must hold
// a string.
std::vector<std::u16string> Contenu(const CXTableauChaine& tab)
{
    std::vector<std::u16string> v;
    for (int32_t i = 0; i < tab.nGetNombre(); ++i)
        v.emplace_back(tab.pGet(i)->pszGet());
    return v;
}

// A fatal ASSERT_NE inside a void helper returns only from the helper, so a refused append stops
// the filling but the calling test goes on.
void Remplit(CXTableauChaine& tab, std::initializer_list<const char16_t*> Textes)
{
    for (const char16_t* psz : Textes)
        ASSERT_NE(tab.nAjoute(psz), 0);
}
} // namespace

TEST(CXTableauChaine, JoinSplitAndSorts)
{
    CXTableauChaine tab;
    Remplit(tab, {u"a", u"b", u"c"});
    // The output starts as "avant" and the first case expects exactly "a,b,c", which shows that
    // bJoint replaces the output instead of appending to it.
    CXChaineW s(u"avant");
    // A null separator and an empty one both give the plain concatenation "abc".
    struct
    {
        const char16_t* pszSeparateur;
        const char16_t* pszAttendu;
    } tabCas[] = {{u",", u"a,b,c"}, {nullptr, u"abc"}, {u"", u"abc"}, {u" - ", u"a - b - c"}};
    for (const auto& Cas : tabCas)
    {
        ASSERT_TRUE(tab.bJoint(s, Cas.pszSeparateur));
        EXPECT_EQ(std::u16string(s.pszGet()), Cas.pszAttendu);
    }
    // Joining an empty array still returns true, and s keeps the last case's result.
    CXTableauChaine Vide;
    EXPECT_TRUE(Vide.bJoint(s, u","));
    EXPECT_EQ(std::u16string(s.pszGet()), u"a - b - c") << "an empty array leaves the output";

    // The two adjacent separators yield an empty field between them, and the expected three items
    // show that the split replaces the earlier "a", "b", "c".
    ASSERT_TRUE(tab.DecoupeTexte(u"a;;b", u";"));
    EXPECT_EQ(Contenu(tab), (std::vector<std::u16string>{u"a", u"", u"b"}));

    tab.SupprimeTout();
    Remplit(tab, {u"b", u"a", u"C", u"c"});
    // The descending order puts "C" last because 'C' (0x43) sorts below every lowercase letter
    // ('a' is 0x61); the ascending Trie below puts it first for the same reason.
    tab.TrieInverse();
    EXPECT_EQ(Contenu(tab), (std::vector<std::u16string>{u"c", u"b", u"a", u"C"}));
    tab.Trie();
    EXPECT_EQ(Contenu(tab), (std::vector<std::u16string>{u"C", u"a", u"b", u"c"}));
    // Only positions 0 and 1 are checked, because "C" and "c" compare equal without case and their
    // relative order is not asserted.
    tab.TrieSansCasse();
    EXPECT_EQ(tab.pGet(0)->pszGet(), std::u16string(u"a"));
    EXPECT_EQ(tab.pGet(1)->pszGet(), std::u16string(u"b"));
}

TEST(CXTableauChaine, SearchReplaceAndAdopt)
{
    CXTableauChaine tab;
    // Slots: 0 "Été", 1 "ete", 2 empty, 3 "ete".
    Remplit(tab, {u"Été", u"ete", u"", u"ete"});
    // The exact search finds "ete" first at 1, while the search that ignores case and accents
    // already matches "Été" at 0. A start of 2 skips to the second "ete" at 3, a null text finds
    // the empty string at 2, and a start past the end gives -1.
    EXPECT_EQ(tab.nCherche(u"ete", true, 0), 1);
    EXPECT_EQ(tab.nCherche(u"ete", false, 0), 0) << "case and accents ignored";
    EXPECT_EQ(tab.nCherche(u"ete", true, 2), 3);
    EXPECT_EQ(tab.nCherche(nullptr, true, 0), 2);
    EXPECT_EQ(tab.nCherche(u"ete", true, 9), -1);

    ASSERT_TRUE(tab.Remplace(u"x", 0));
    EXPECT_EQ(tab.pGet(0)->pszGet(), std::u16string(u"x"));
    // pAjouteAdopte moves the buffer of s into the array: the new slot points at the same block
    // pBloc, and s is left empty.
    CXChaineW s(u"adoptée");
    const char16_t* pBloc = s.pszGet();
    CXChaineW* pNouvelle = tab.pAjouteAdopte(s);
    ASSERT_NE(pNouvelle, nullptr);
    EXPECT_EQ(pNouvelle->pszGet(), pBloc);
    EXPECT_TRUE(s.bEstVide());
    // The return value is the new count: four strings plus the adopted one make 5, so the
    // formatted string is the sixth, at index 5.
    EXPECT_EQ(tab.nAjouteFormate(u"%d-%d", 1, 2), 6);
    EXPECT_EQ(tab.pGet(5)->pszGet(), std::u16string(u"1-2"));
    // Appending the array to itself doubles it, from 6 to 12.
    tab.AjouteTableau(tab);
    EXPECT_EQ(tab.nGetNombre(), 12);
}

TEST(CXTableauChaine, AppendsFormattedMessages)
{
    // A null pszAttendu marks a case that must fail; the test then expects a return of 0 and an
    // unchanged array.
    struct Cas
    {
        const char16_t* pszFormat;
        CXListeArguments Arguments;
        const char16_t* pszAttendu; // null: the formatting fails and nothing is added
    };
    // The formats use positional %n with an optional !spec!, %% for a literal percent and %t for a
    // tab. Too few arguments, no arguments, an empty format and a null format all fail.
    const Cas tabCas[] = {
        {u"<%1> n°%2!u! %3!d!", CXListeArguments(u"a", 12u, -3), u"<a> n°12 -3"},
        {u"%2%1%%%t", CXListeArguments(u"x", u"y"), u"yx%\t"},
        {u"%1 et %2", CXListeArguments(u"seul"), nullptr},
        {u"%1", CXListeArguments(), nullptr},
        {u"", CXListeArguments(), nullptr},
        {nullptr, CXListeArguments(u"a"), nullptr},
    };
    CXTableauChaine tab;
    Remplit(tab, {u"avant"});
    std::vector<std::u16string> Attendu{u"avant"};
    for (const Cas& c : tabCas)
    {
        // The trace carries the case's index in tabCas, so a failure names the row.
        SCOPED_TRACE(&c - tabCas);
        const int32_t nAvant = tab.nGetNombre();
        const int32_t n = tab.nAjouteMessage(c.pszFormat, c.Arguments);
        if (c.pszAttendu != nullptr)
        {
            EXPECT_EQ(n, nAvant + 1);
            Attendu.emplace_back(c.pszAttendu);
        }
        else
        {
            EXPECT_EQ(n, 0);
        }
        // The whole array is compared after every case, so a failure that still appends something
        // is caught.
        EXPECT_EQ(Contenu(tab), Attendu);
    }
    // The variadic overload appends after "avant" and the two successful cases, so it returns the
    // count 4 and its text sits at index 3.
    EXPECT_EQ(tab.nAjouteMessage(u"%1!u!-%2", 7u, u"z"), 4) << "arguments given directly";
    EXPECT_EQ(tab.pGet(3)->pszGet(), std::u16string(u"7-z"));
}

TEST(CXTableauChaine, RefusedMessageAddsNothing)
{
    // The lambda returns true only when the message was appended. When the append is refused, it
    // first checks that the array still holds only "un".
    ParcoursPannes(PANNE_MEMOIRE, [] {
        CXTableauChaine tab(1);
        if (tab.nAjoute(u"un") == 0)
            return false;
        const int32_t n = tab.nAjouteMessage(u"%1-%2!d!", u"deux", 3);
        if (n == 0)
        {
            EXPECT_EQ(Contenu(tab), std::vector<std::u16string>{u"un"});
            return false;
        }
        EXPECT_EQ(n, 2);
        EXPECT_EQ(Contenu(tab), (std::vector<std::u16string>{u"un", u"deux-3"}));
        return true;
    });
}

TEST(CXTableauChaine, RefusedStringsAddNothing)
{
    ParcoursPannes(PANNE_MEMOIRE, [] {
        CXTableauChaine tab(1);
        // Each call sits on the left of &&, so it runs even when an earlier step failed, and
        // bReussi collects the failures.
        bool bReussi = tab.nAjoute(u"un") != 0;
        // The insertion at 0 puts "deux" before "un", and Remplace then turns that slot into
        // "trois". This is why a fully successful run joins to "trois+un".
        bReussi = tab.nInsere(u"deux", 0) != 0 && bReussi;
        bReussi = tab.Remplace(u"trois", 0) && bReussi;
        CXChaineW s;
        bReussi = tab.bJoint(s, u"+") && bReussi;
        CXTableauChaine Champs;
        bReussi = Champs.DecoupeTexte(u"a;bc;;d", u";") && bReussi;
        if (bReussi)
        {
            EXPECT_EQ(Contenu(Champs), (std::vector<std::u16string>{u"a", u"bc", u"", u"d"}));
        }
        // Whatever failed, the array holds only whole strings.
        for (int32_t i = 0; i < tab.nGetNombre(); ++i)
            EXPECT_FALSE(tab.pGet(i)->bEstVide());
        if (bReussi)
        {
            // Only when every step succeeded is the join certain to hold "trois" from slot 0, then
            // "+", then "un".
            EXPECT_EQ(std::u16string(s.pszGet()), u"trois+un");
        }
        return bReussi;
    });
}
