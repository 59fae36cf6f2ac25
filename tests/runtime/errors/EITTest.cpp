// Error-information items: one per kind, values by form, references of data-access objects
// (also across modules), printed forms and the EIT_XINFO bits.
#include "ProfilEssai.h"

#include <runtime/base/CXObjetCompte.h>
#include <runtime/strings/CXChaineW.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Wraps the pointer in a std::u16string so that EXPECT_EQ compares the text, not two addresses;
// the tests also pass a CXChaineW here, so that type converts to const char16_t*.
std::u16string T(const char16_t* psz)
{
    return psz;
}

// A data-access object that counts its destructions.
class CObjetEssai : public CXObjetCompte
{
public:
    // The counter belongs to the test and must outlive the object; both objects in
    // DataAccessReferences share one counter.
    explicit CObjetEssai(int* pnDetruits) : m_pnDetruits(pnDetruits) {}
    // Counts first, then runs the destructor in place, and frees the storage only when bit 1 of
    // nDrapeaux is set. The tests expect a Libere that reaches zero to end up here, and
    // PrintedForms calls it directly with 1.
    void Detruit(uint32_t nDrapeaux) override
    {
        ++*m_pnDetruits;
        // The qualified call runs this class's destructor without virtual dispatch and leaves the
        // memory allocated for the operator delete below.
        this->CObjetEssai::~CObjetEssai();
        if (nDrapeaux & 1)
            operator delete(this);
    }

private:
    int* m_pnDetruits;
};

// Lists the kinds in index order from 0 to nGetNbEIT()-1, so one comparison checks both which
// kinds are present and where each one sits.
std::vector<int32_t> Types(const CXError& e)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i < e.nGetNbEIT(); ++i)
        v.push_back(e.pGetEITIndex(i)->nType);
    return v;
}

// Gives "<absent>" when bGetEIT fails, so a missing item shows as a readable mismatch and no
// string is built from null.
std::u16string TexteEIT(const CXError& e, int32_t nType)
{
    const char16_t* psz = nullptr;
    return e.bGetEIT(nType, &psz) ? std::u16string(psz) : u"<absent>";
}

PErreur Nouvelle()
{
    PErreur p(new CXError);
    // EXPECT_NE only records the failure; the test goes on and would then dereference null.
    EXPECT_NE(p, nullptr);
    return p;
}
} // namespace

TEST(EIT, OneItemPerKindKeepingItsPlace)
{
    PErreur e = Nouvelle();
    e->AjouteEIT(EIT_SRCFILE, u"premier");
    e->AjouteEIT(EIT_DSTFILE, u"cible");
    // Replacing SRCFILE keeps it at index 0, ahead of DSTFILE, which was added after it.
    e->AjouteEIT(EIT_SRCFILE, u"second");
    EXPECT_EQ(Types(*e), (std::vector<int32_t>{EIT_SRCFILE, EIT_DSTFILE}));
    EXPECT_EQ(TexteEIT(*e, EIT_SRCFILE), u"second");

    const char16_t* pszItem = nullptr;
    e->bGetEIT(EIT_SRCFILE, &pszItem);
    // The value points into the item it replaces, so the stored text must be read before the old
    // one is released; the test expects "second" to survive.
    e->AjouteEIT(EIT_SRCFILE, pszItem); // its own text
    EXPECT_EQ(TexteEIT(*e, EIT_SRCFILE), u"second");

    // Null values and kinds outside 1-32 change nothing.
    e->AjouteEIT(EIT_SRCFILE, nullptr);
    // Kinds 0 and 33 lie just outside the accepted 1-32 range.
    e->AjouteEIT(0, u"x");
    e->AjouteEIT(33, u"x");
    EXPECT_EQ(Types(*e), (std::vector<int32_t>{EIT_SRCFILE, EIT_DSTFILE}));
    EXPECT_EQ(TexteEIT(*e, EIT_SRCFILE), u"second");
    // Index 2 equals the count, one past the last item; both it and -1 give null.
    EXPECT_EQ(e->pGetEITIndex(2), nullptr);
    EXPECT_EQ(e->pGetEITIndex(-1), nullptr);

    e->SupprimeEIT(EIT_SRCFILE);
    // USERNAME is absent, so removing it changes nothing.
    e->SupprimeEIT(EIT_USERNAME);
    EXPECT_EQ(Types(*e), std::vector<int32_t>{EIT_DSTFILE});
    e->VideEIT();
    EXPECT_EQ(e->nGetNbEIT(), 0);
}

TEST(EIT, ValuesByForm)
{
    PErreur e = Nouvelle();
    // -5000000001 lies below the 32-bit range, so reading it back checks that the 64-bit form
    // keeps the high bits and the sign.
    const int64_t nEnregistrement = -5000000001;
    const int32_t nCode = -42;
    int nCible = 0;
    e->AjouteEIT(EIT_RECNUM, &nEnregistrement);
    e->AjouteEIT(EIT_NATIVECODE, &nCode);
    // For RECNUM and NATIVECODE the read-backs expect the pointed-to values, but for EIT_POINTEUR
    // they expect the address itself.
    e->AjouteEIT(EIT_POINTEUR, &nCible);

    int64_t n64 = 0;
    int32_t n32 = 0;
    void* p = nullptr;
    EXPECT_EQ(e->bGetEIT(EIT_RECNUM, &n64), 1);
    EXPECT_EQ(n64, nEnregistrement);
    EXPECT_EQ(e->bGetEIT(EIT_NATIVECODE, &n32), 1);
    EXPECT_EQ(n32, nCode);
    EXPECT_EQ(e->bGetEIT(EIT_POINTEUR, &p), 1);
    EXPECT_EQ(p, &nCible);

    int32_t nPlace = 77;
    EXPECT_EQ(e->bGetEIT(EIT_BASECODE, &nPlace), 0);
    EXPECT_EQ(nPlace, 77) << "untouched when absent";

    // Kind 29 is never freed: its pointer is someone else's (a stack address here).
    e->VideEIT();
    // The error is destroyed at the end of the test while it still holds this stack address.
    e->AjouteEIT(EIT_POINTEUR, &nCible);
}

TEST(EIT, DataAccessReferences)
{
    int nDetruits = 0;
    auto* pObjet1 = new CObjetEssai(&nDetruits);
    auto* pObjet2 = new CObjetEssai(&nDetruits);
    // Construction leaves the count at 0, so after this call each count is 1 plus the references
    // the error holds.
    pObjet1->AjouteReference();
    pObjet2->AjouteReference();
    {
        PErreur e = Nouvelle();
        e->AjouteEIT(EIT_DATAACCESS, pObjet1);
        // Storing the object takes one reference: 1 → 2.
        EXPECT_EQ(pObjet1->nGetCompteur(), 2);
        e->AjouteEIT(EIT_DATAACCESS, pObjet1);
        EXPECT_EQ(pObjet1->nGetCompteur(), 2) << "the same object again";
        e->AjouteEIT(EIT_DATAACCESS, pObjet2);
        // Replacing the item releases the old object (2 → 1) and references the new one (1 → 2).
        EXPECT_EQ(pObjet1->nGetCompteur(), 1);
        EXPECT_EQ(pObjet2->nGetCompteur(), 2);
        CXObjetCompte* pLu = nullptr;
        EXPECT_EQ(e->bGetEIT(EIT_DATAACCESS, &pLu), 1);
        EXPECT_EQ(pLu, pObjet2);
    }
    // Destroying the error takes the count from 2 to 1, which also shows that the bGetEIT read
    // above added no reference.
    EXPECT_EQ(pObjet2->nGetCompteur(), 1) << "released with the error";
    EXPECT_EQ(pObjet1->Libere(), 0);
    EXPECT_EQ(pObjet2->Libere(), 0);
    // Each Libere reaches 0 and goes through Detruit, so the shared counter ends at 2.
    EXPECT_EQ(nDetruits, 2);
}

TEST(EIT, DataAccessCrossesOnlyWithinOneModule)
{
    int nDetruits = 0;
    auto* pObjet = new CObjetEssai(&nDetruits);
    pObjet->AjouteReference();
    PErreur pSource = Nouvelle();
    pSource->AjouteEIT(EIT_SRCFILE, u"f");
    pSource->AjouteEIT(EIT_DATAACCESS, pObjet);
    PErreur pMeme = Nouvelle();
    PErreur pAutre = Nouvelle();
    // pAutre is given another module's file name, so copies into it count as crossing modules.
    SetFichierModule(*pAutre, u"AUTRE.DLL");

    pMeme->Copie(*pSource);
    EXPECT_EQ(Types(*pMeme), (std::vector<int32_t>{EIT_SRCFILE, EIT_DATAACCESS}));
    // Within one module both items are copied and the object gains a reference: 2 → 3.
    EXPECT_EQ(pObjet->nGetCompteur(), 3);
    pAutre->Copie(*pSource);
    EXPECT_EQ(Types(*pAutre), std::vector<int32_t>{EIT_SRCFILE});
    // The DATAACCESS item is dropped and no reference is taken, so the count stays at 3.
    EXPECT_EQ(pObjet->nGetCompteur(), 3);

    // A transfer to another module leaves the object's reference where it was, unreleased.
    pAutre->Transfere(*pSource);
    EXPECT_EQ(Types(*pAutre), std::vector<int32_t>{EIT_SRCFILE});
    EXPECT_EQ(TexteEIT(*pAutre, EIT_SRCFILE), u"f");
    // The source is emptied even though only SRCFILE reached pAutre.
    EXPECT_EQ(pSource->nGetNbEIT(), 0);
    EXPECT_EQ(pObjet->nGetCompteur(), 3);

    PErreur pCible = Nouvelle();
    pCible->Transfere(*pMeme);
    EXPECT_EQ(Types(*pCible), (std::vector<int32_t>{EIT_SRCFILE, EIT_DATAACCESS}));
    EXPECT_EQ(pObjet->nGetCompteur(), 3) << "moved, not added";
    pCible.reset();
    // Destroying pCible releases the reference that moved with the item: 3 → 2.
    EXPECT_EQ(pObjet->nGetCompteur(), 2);
    pObjet->Libere(); // the reference the transfer left behind
    // The test's own reference is released: 1 → 0, so the object is destroyed once.
    EXPECT_EQ(pObjet->Libere(), 0);
    EXPECT_EQ(nDetruits, 1);
}

TEST(EIT, PrintedForms)
{
    int nDetruits = 0;
    CXObjetCompte* pObjet = new CObjetEssai(&nDetruits);
    char szAdresse[32];
    snprintf(szAdresse, sizeof(szAdresse), "%016lX",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pObjet)));
    const std::u16string sAdresse(szAdresse, szAdresse + 16);
    const int64_t n5 = 5;
    const int64_t nNegatif = -9000000000;
    // ImprimeEIT takes every value as one uintptr_t, so strings and int64_t values are passed by
    // address.
    const auto Mot = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    struct stCas
    {
        int32_t nType;
        uintptr_t nValeur;
        std::u16string sAttendu;
    };
    // Integer kinds given by value print their low 32 bits as a signed number: 0x80000000u prints
    // -2147483648 and static_cast<uint32_t>(-3), which is 4294967293, prints -3. RECNUM is instead
    // read through its pointer as an int64_t.
    const std::vector<stCas> tabCas = {
        {EIT_SRCFILE, Mot(u"a.txt"), u"EIT_SRCFILE : <a.txt>"},
        {EIT_DSTFILE, Mot(u"b.txt"), u"EIT_DSTFILE : <b.txt>"},
        {EIT_USERNAME, Mot(u"moi"), u"EIT_USERNAME : <moi>"},
        {EIT_HELPFILE, Mot(u"aide"), u"EIT_HELPFILE : <aide>"},
        {EIT_PATHQZD, Mot(u"q"), u"EIT_PATHQZD : <q>"},
        {EIT_LOGICALTABLENAME, Mot(u"t"), u"EIT_LOGICALTABLENAME : <t>"},
        {EIT_ITEMNAME, Mot(u"r"), u"EIT_ITEMNAME : <r>"},
        {EIT_PATHFIC, Mot(u"f"), u"EIT_PATHFIC : <f>"},
        {EIT_PATHNDX, Mot(u"n"), u"EIT_PATHNDX : <n>"},
        {EIT_PATHMMO, Mot(u"m"), u"EIT_PATHMMO : <m>"},
        {EIT_LINKNAME, Mot(u"l"), u"EIT_LINKNAME : <l>"},
        {EIT_RECNUM, Mot(&n5), u"EIT_RECNUM : <5>"},
        {EIT_RECNUM, Mot(&nNegatif), u"EIT_RECNUM : <-9000000000>"},
        {EIT_ODBCCODE, Mot(u"S1000"), u"EIT_ODBCCODE : <S1000>"},
        {EIT_ODBCDESCRIPTION, Mot(u"d"), u"EIT_ODBCDESCRIPTION : <d>"},
        {EIT_BASECODE, static_cast<uint32_t>(-3), u"EIT_BASECODE : <-3>"},
        {EIT_NATIVECODE, 7, u"EIT_NATIVECODE : <7>"},
        {EIT_ADOCODE, 0x80000000u, u"EIT_ADOCODE : <-2147483648>"},
        {EIT_BASEMESSAGE, Mot(u"b"), u"EIT_BASEMESSAGE : <b>"},
        {EIT_NATIVEMESSAGE, Mot(u"n"), u"EIT_NATIVEMESSAGE : <n>"},
        {EIT_ADOMESSAGE, Mot(u"a"), u"EIT_ADOMESSAGE : <a>"},
        {EIT_DATAACCESS, Mot(pObjet), u"EIT_DATAACCESS : <" + sAdresse + u">"},
        {EIT_INFOCLIENT, Mot(u"c"), u"EIT_INFOCLIENT : <c>"},
        {EIT_INFOSERVEUR, Mot(u"s"), u"EIT_INFOSERVEUR : <s>"},
        // The value on a new line, without brackets.
        {EIT_PILEQK, Mot(u"f1\r\nf2"), u"EIT_PILEQK :\r\nf1\r\nf2"},
        // Without brackets.
        {EIT_DATEHEURE, Mot(u"2024"), u"EIT_DATEHEURE : 2024"},
        {EIT_LOCKINFO, Mot(u"verrou"), u"EIT_LOCKINFO : verrou"},
        {EIT_CORRIGE_ETAT, Mot(u"ok"), u"EIT_CORRIGE_ETAT : ok"},
        {EIT_INFOCS, Mot(u"i"), u"EIT_INFOCS : <i>"},
        // A raw pointer, never printed.
        {EIT_POINTEUR, Mot(pObjet), u""},
        {EIT_XINFO, 4, u"EIT_XINFO : <4>"},
        {EIT_COMPOSANT, Mot(u"c"), u"EIT_COMPOSANT :\r\nc"},
        {EIT_SERVEURCS, Mot(u"s"), u"EIT_SERVEURCS : <s>"},
        // Not kinds.
        {0, Mot(u"x"), u""},
        {33, Mot(u"x"), u""},
    };
    for (const stCas& Cas : tabCas)
    {
        // Each case starts from an empty string, so an empty expected text means nothing is
        // appended, as for POINTEUR, 0 and 33.
        CXChaineW s(u"");
        CXError::ImprimeEIT(Cas.nType, Cas.nValeur, s);
        EXPECT_EQ(T(s), Cas.sAttendu) << Cas.nType;
    }
    CXChaineW s(u"avant ");
    CXError::ImprimeEIT(EIT_USERNAME, Mot(u"moi"), s);
    EXPECT_EQ(T(s), u"avant EIT_USERNAME : <moi>") << "appends";
    pObjet->Detruit(1);
}

TEST(EIT, XInfoBits)
{
    PErreur e = Nouvelle();
    EXPECT_EQ(e->bTestBitsXInfo(0x4), 0);
    e->SetBitsXInfo(0x4, 1);
    int32_t n = 0;
    EXPECT_EQ(e->bGetEIT(EIT_XINFO, &n), 1);
    EXPECT_EQ(n, 4);
    e->SetBitsXInfo(0x3, 1);
    e->SetBitsXInfo(0x4, 0);
    EXPECT_EQ(e->bTestBitsXInfo(0x4), 0);
    EXPECT_EQ(e->bTestBitsXInfo(0x6), 1);
    e->bGetEIT(EIT_XINFO, &n);
    EXPECT_EQ(n, 3);
    // Setting and clearing bits edits one XINFO item and never adds a second.
    EXPECT_EQ(e->nGetNbEIT(), 1);
}
