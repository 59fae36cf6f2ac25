// The error object: set by id over the test profile's table, stacked messages, debug entries,
// system errors, nested errors, copy and transfer, and allocation failures at every step.
#include "ProfilEssai.h"

#include <runtime/base/Memoire.h>
#include <runtime/frame/MessagesModule.h>
#include <runtime/strings/CXChaineW.h>

#include <common/Pannes.h>
#include <platform/Error.h>

#include <common/AppelSlot.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The debug text left by setting an id that has no row in the test profile's table.
const std::u16string PAS_DE_DEFINITION = u"##(CXError)-Pas de définition d'erreur dans "
                                         u"gstErrorDef pour l'identifiant <770099>##";

std::u16string T(const char16_t* psz)
{
    return psz;
}

// Under an armed allocation failure new can give null, so the check reports it here rather than as
// a crash later.
PErreur Nouvelle()
{
    PErreur p(new CXError);
    EXPECT_NE(p, nullptr);
    return p;
}

std::vector<uint32_t> IdsMessages(const CXError& e)
{
    std::vector<uint32_t> v;
    for (int32_t i = 0; i < e.nGetNbIdMessages(); ++i)
        v.push_back(e.nGetIdMessage(i));
    return v;
}

// Goes through std::to_string; its digits and minus sign are ASCII, so each char widens to one
// char16_t.
std::u16string Nombre(int64_t n)
{
    std::u16string s;
    for (char c : std::to_string(n))
        s += static_cast<char16_t>(c);
    return s;
}

// Everything an error object holds, as one text, so that two objects compare in one go.
std::u16string Resume(const CXError& e)
{
    std::u16string s;
    // Numbers come first, each followed by a bar, then the texts, the message ids, the EIT items
    // in brackets and the nested errors in braces, recursively, so a difference in any field
    // changes the text.
    for (int64_t n :
         {int64_t{e.nGetNiveau()}, int64_t{e.nGetIdErreur()}, int64_t{e.nGetCodeSecondaire()},
          int64_t{e.nGetErreurSysteme()}, int64_t{e.nGetOctetSupp()}, int64_t{e.nGetNombreA()},
          int64_t{e.nGetNombreB()}, int64_t{e.nGetMotSupp()}})
        s += Nombre(n) + u"|";
    for (const char16_t* psz :
         {e.pszGetMessage(), e.pszGetInfoDebug(), e.pszGetNomComposante(), e.pszGetVersion(),
          e.pszGetTexteSysteme(), e.pszGetTexteSupp(), e.pszGetTexteA(), e.pszGetTexteB()})
        s += T(psz) + u"|";
    for (uint32_t n : IdsMessages(e))
        s += Nombre(n) + u",";
    for (int32_t i = 0; i < e.nGetNbEIT(); ++i)
    {
        const STEITItem* p = e.pGetEITIndex(i);
        int64_t n64 = 0;
        uintptr_t nValeur = p->nMot1;
        // A record-number item keeps a 64-bit value that bGetEIT reads out, and ImprimeEIT is
        // given its address; other items pass their word as it stands.
        if (p->nType == EIT_RECNUM)
        {
            e.bGetEIT(EIT_RECNUM, &n64);
            nValeur = reinterpret_cast<uintptr_t>(&n64);
        }
        CXChaineW sItem;
        CXError::ImprimeEIT(p->nType, nValeur, sItem);
        s += u"[" + T(sItem) + u"]";
    }
    for (int32_t i = 0; i < e.nGetNbErreurImbriquee(); ++i)
        s += u"{" + Resume(*e.pGetErreurImbriquee(i)) + u"}";
    return s;
}

// A source with every field set.
PErreur Complete()
{
    PErreur e = Nouvelle();
    e->SetErreur(ERREUR_FICHIER, u"a.txt", 5u);
    e->AjouteMessage(MESSAGE_REFUS);
    e->AjouteInfoDebug(u"##(Essai)-<%1!d!>##", -1);
    e->SetErreurSysteme(ERROR_ACCESS_DENIED);
    e->SetTexteSupp(u"supp", 7);
    e->SetTextesAB(u"A", u"B", 1, 2);
    e->SetMotSupp(9);
    // The record number needs more than 32 bits, so a copy that kept only one word would print
    // differently.
    const int64_t nEnregistrement = -5000000000;
    e->AjouteEIT(EIT_SRCFILE, u"a.txt");
    e->AjouteEIT(EIT_RECNUM, &nEnregistrement);
    // The nested error is stored as a copy (see NestedErrors), so this local can go at return.
    PErreur pImbriquee(new CXError(ERREUR_REFUS));
    e->AjouteErreurImbriquee(pImbriquee.get());
    return e;
}

// Addresses a field by its byte offset in the object, as a host does.
template <typename T> T* pChamp(void* pObjet, size_t nDecalage)
{
    return reinterpret_cast<T*>(static_cast<uint8_t*>(pObjet) + nDecalage);
}
} // namespace

// The nine slots by number, as a host calls them on an object it is handed, with the fields at
// their offsets: what each answers and what it leaves.
TEST(CXError, NineSlotsByNumberAnswerAsTheInterfaceSays)
{
    using D = stDispositionCXError;
    void* e = new CXError(ERREUR_REFUS);
    ASSERT_NE(e, nullptr);
    // The message and debug pointers are read straight from their offsets in stDispositionCXError
    // to see each slot's effect on the raw fields.
    char16_t** ppMessage = pChamp<char16_t*>(e, D::nMessage);
    char16_t** ppDebug = pChamp<char16_t*>(e, D::nDebug);
    const char16_t* pszSource = u"d";

    // Slot 2 sets the debug text to a copy of the source and returns the field's new pointer.
    char16_t* p = nSlot<char16_t*>(e, 2, ppDebug, pszSource);
    EXPECT_EQ(p, *ppDebug);
    EXPECT_NE(p, pszSource) << "a copy";
    EXPECT_EQ(T(*ppDebug), u"d");
    // Slot 3 sizes the field to n characters and writes the terminator at n; the caller fills the
    // new characters, here after the kept "d".
    p = nSlot<char16_t*>(e, 3, ppDebug, uint32_t{3});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[3], 0) << "terminated at n";
    p[1] = u'e';
    p[2] = u'f';
    EXPECT_EQ(T(*ppDebug), u"def");
    // Slot 4 sets the message and slot 5 appends with no separator, giving "mn".
    EXPECT_EQ(T(nSlot<char16_t*>(e, 4, ppMessage, u"m")), u"m");
    EXPECT_EQ(T(nSlot<char16_t*>(e, 5, ppMessage, u"n")), u"mn");
    EXPECT_EQ(T(*ppMessage), u"mn");
    // Slot 6 frees the field and leaves it null.
    nSlot<void>(e, 6, ppDebug);
    EXPECT_EQ(*ppDebug, nullptr);

    // 7: a copy joins with its message, or the contents are taken over without it; 8 frees them.
    PErreur pAutre(new CXError(ERREUR_FICHIER, u"x", 1u));
    // With 0, 0 a copy of pAutre is added and its message joined after a CR LF, while pAutre keeps
    // its contents.
    nSlot<void>(e, 7, pAutre.get(), int32_t{0}, int32_t{0});
    EXPECT_EQ(T(*ppMessage), u"mn\r\nFichier <x> introuvable (1).");
    EXPECT_EQ(pAutre->nGetIdErreur(), ERREUR_FICHIER);
    // With 1, 1 the contents are taken over and the message left as it was, giving two nested
    // errors and an emptied pAutre.
    nSlot<void>(e, 7, pAutre.get(), int32_t{1}, int32_t{1});
    EXPECT_EQ(pAutre->nGetIdErreur(), 0u) << "taken over";
    EXPECT_EQ(static_cast<CXError*>(e)->nGetNbErreurImbriquee(), 2);
    EXPECT_EQ(T(*ppMessage), u"mn\r\nFichier <x> introuvable (1).");
    // Slot 8 frees the nested errors and nulls their pointer.
    nSlot<void>(e, 8);
    EXPECT_EQ(*pChamp<void*>(e, D::nErreursImbriquees), nullptr);

    // 1: one reference less, after two the host added on the count word; 0 once destroyed.
    *pChamp<int32_t>(e, 8) += 2;
    // The count word at offset 8 starts at zero in a new object; the two added by hand make slot 1
    // answer 1, then 0 as it destroys e, which is not touched afterwards.
    EXPECT_EQ(nSlot<int32_t>(e, 1), 1);
    EXPECT_EQ(nSlot<int32_t>(e, 1), 0);
    // 0: the deleting destructor frees the memory with bit 0 only.
    const unsigned long nBlocs = PlatformBlocsVivants();
    void* f = new CXError(ERREUR_REFUS);
    ASSERT_NE(f, nullptr);
    // Flag 0 runs the destructor only, so one block, the object itself, remains until
    // LibereMemoire frees it.
    nSlot<void>(f, 0, uint32_t{0});
    EXPECT_EQ(PlatformBlocsVivants(), nBlocs + 1) << "its texts freed, not its memory";
    LibereMemoire(f);
    f = new CXError(ERREUR_REFUS);
    ASSERT_NE(f, nullptr);
    nSlot<void>(f, 0, uint32_t{1});
    EXPECT_EQ(PlatformBlocsVivants(), nBlocs);
}

TEST(CXError, FreshObjectIsEmptyAndNeverAnswersNull)
{
    PErreur e = Nouvelle();
    EXPECT_EQ(e->nGetNiveau(), NIVEAU_AUCUNE_ERREUR);
    EXPECT_EQ(e->nGetIdErreur(), 0u);
    EXPECT_EQ(e->nGetCompteur(), 0);
    EXPECT_EQ(e->nGetNbIdMessages(), 0);
    EXPECT_EQ(e->nGetNbEIT(), 0);
    EXPECT_EQ(e->nGetNbErreurImbriquee(), 0);
    // On a fresh object every text getter answers an empty text rather than null.
    for (const char16_t* psz :
         {e->pszGetMessage(), e->pszGetInfoDebug(), e->pszGetNomComposante(), e->pszGetVersion(),
          e->pszGetTexteSysteme(), e->pszGetTexteSupp(), e->pszGetTexteA(), e->pszGetTexteB()})
    {
        ASSERT_NE(psz, nullptr);
        EXPECT_EQ(T(psz), u"");
    }
    EXPECT_EQ(T(e->pszGetFichierModule()), NOM_COMPOSANTE);
}

TEST(CXError, SetByIdTakesTheRow)
{
    PErreur e = Nouvelle();
    // The row supplies the message with its inserts, the level, the message id, and the component
    // name and version.
    e->SetErreur(ERREUR_FICHIER, u"a.txt", 5u);
    EXPECT_EQ(T(e->pszGetMessage()), u"Fichier <a.txt> introuvable (5).");
    EXPECT_EQ(e->nGetIdErreur(), ERREUR_FICHIER);
    EXPECT_EQ(e->nGetNiveau(), NIVEAU_ERREUR_GRAVE);
    EXPECT_EQ(IdsMessages(*e), std::vector<uint32_t>{MESSAGE_FICHIER});
    EXPECT_EQ(T(e->pszGetNomComposante()), NOM_COMPOSANTE);
    EXPECT_EQ(T(e->pszGetVersion()), VERSION_COMPOSANTE);
    EXPECT_EQ(T(e->pszGetInfoDebug()), u"");

    // A second set replaces the message rather than adding to it; 44 is that row's secondary code.
    e->SetErreur(ERREUR_REFUS);
    EXPECT_EQ(T(e->pszGetMessage()), u"Opération refusée.") << "the second set resets";
    EXPECT_EQ(e->nGetCodeSecondaire(), 44u);
    EXPECT_EQ(e->nGetNiveau(), NIVEAU_ERREUR);
    EXPECT_EQ(CXError::nGetIdMessageErreur(ERREUR_REFUS), MESSAGE_REFUS);
    // An id with no row maps to message 0.
    EXPECT_EQ(CXError::nGetIdMessageErreur(ERREUR_INCONNUE), 0u);
}

TEST(CXError, IdWithoutRow)
{
    PErreur e = Nouvelle();
    // A missing row still sets a serious level, but the id stays 0, no message is written, and the
    // debug text names the id.
    e->SetErreur(ERREUR_INCONNUE);
    EXPECT_EQ(e->nGetNiveau(), NIVEAU_ERREUR_GRAVE);
    EXPECT_EQ(e->nGetIdErreur(), 0u);
    EXPECT_EQ(T(e->pszGetMessage()), u"");
    EXPECT_EQ(T(e->pszGetInfoDebug()), PAS_DE_DEFINITION);

    e->SetErreur(ERREUR_REFUS);
    // Adding an unknown id keeps the existing message and id and only raises the level.
    e->AjouteErreur(ERREUR_INCONNUE);
    EXPECT_EQ(T(e->pszGetMessage()), u"Opération refusée.");
    EXPECT_EQ(e->nGetIdErreur(), ERREUR_REFUS);
    EXPECT_EQ(e->nGetNiveau(), NIVEAU_ERREUR_GRAVE);
}

TEST(CXError, AjouteErreurStacksAndTheFirstDuplicateRowWins)
{
    PErreur e = Nouvelle();
    e->SetErreur(ERREUR_REFUS);
    // The added error's message goes before the existing one, its id and level replace the old
    // ones, and its row's secondary code of 0 replaces 44. Of the rows for ERREUR_DOUBLE, the
    // first one's message is taken.
    e->AjouteErreur(ERREUR_DOUBLE);
    EXPECT_EQ(T(e->pszGetMessage()), u"Premier.\r\nOpération refusée.");
    EXPECT_EQ(IdsMessages(*e), (std::vector<uint32_t>{MESSAGE_PREMIER, MESSAGE_REFUS}));
    EXPECT_EQ(e->nGetIdErreur(), ERREUR_DOUBLE);
    EXPECT_EQ(e->nGetNiveau(), NIVEAU_ERREUR);
    EXPECT_EQ(e->nGetCodeSecondaire(), 0u);
}

// Each setting form with an insert or text taken from the object itself, which the reset and the
// identity replace: the new message still reads it (ASan checks nothing freed is read).
TEST(CXError, SetFromItsOwnTexts)
{
    struct stCas
    {
        const char* pszForme;
        void (*pfnPose)(CXError&);
        std::u16string sMessage;
    };
    // Each case passes a pointer into a field the call is about to replace, so the new message
    // must be built before the old text is freed. AjouteErreur keeps the old "m" after its new
    // message; the text forms put the passed text first.
    const stCas tabCas[] = {
        {"SetErreur, its message",
         [](CXError& e) { e.SetErreur(ERREUR_FICHIER, e.pszGetMessage(), 5u); },
         u"Fichier <m> introuvable (5)."},
        {"SetErreur, its debug text",
         [](CXError& e) { e.SetErreur(ERREUR_FICHIER, e.pszGetInfoDebug(), 5u); },
         u"Fichier <d> introuvable (5)."},
        {"AjouteErreur, its component name",
         [](CXError& e) { e.AjouteErreur(ERREUR_FICHIER, e.pszGetNomComposante(), 5u); },
         u"Fichier <autre> introuvable (5).\r\nm"},
        {"SetErreurTexte, its message",
         [](CXError& e) { e.SetErreurTexte(ERREUR_REFUS, e.pszGetMessage()); }, u"m"},
        {"AjouteErreurTexte, its version",
         [](CXError& e) { e.AjouteErreurTexte(ERREUR_REFUS, e.pszGetVersion()); }, u"v\r\nm"},
    };
    for (const stCas& Cas : tabCas)
    {
        SCOPED_TRACE(Cas.pszForme);
        PErreur e = Nouvelle();
        e->SetErreurTexte(ERREUR_REFUS, u"m");
        e->AjouteTexteDebug(u"d");
        e->SetNomComposante(u"autre");
        e->SetVersion(u"v");
        Cas.pfnPose(*e);
        EXPECT_EQ(T(e->pszGetMessage()), Cas.sMessage);
        // Every form names the profile's component again, replacing "autre".
        EXPECT_EQ(T(e->pszGetNomComposante()), NOM_COMPOSANTE);
    }
}

TEST(CXError, LevelOneRowLeavesTheObjectEmpty)
{
    PErreur e = Nouvelle();
    // A row at level none leaves nothing set: no level, no id and no debug text.
    e->SetErreur(ERREUR_AUCUNE);
    const std::u16string sVide = Resume(*e);
    EXPECT_EQ(e->nGetNiveau(), NIVEAU_AUCUNE_ERREUR);
    EXPECT_EQ(e->nGetIdErreur(), 0u);
    EXPECT_EQ(T(e->pszGetInfoDebug()), u"");

    e->SetErreur(ERREUR_FICHIER, u"a", 1u);
    // Adding that row to an error that is set clears everything, the same as a fresh object given
    // it.
    e->AjouteErreur(ERREUR_AUCUNE);
    EXPECT_EQ(Resume(*e), sVide);
    EXPECT_EQ(T(e->pszGetFichierModule()), NOM_COMPOSANTE);
}

TEST(CXError, SetNiveau)
{
    PErreur e = Nouvelle();
    e->SetErreur(ERREUR_REFUS);
    e->AjouteEIT(EIT_SRCFILE, u"f");
    const std::u16string sAvant = Resume(*e);
    // Raising the level and lowering it back to a real error leaves every other field as it was;
    // lowering it to none clears the object like a fresh one.
    e->SetNiveau(NIVEAU_ERREUR_GRAVE);
    EXPECT_EQ(e->nGetNiveau(), NIVEAU_ERREUR_GRAVE);
    e->SetNiveau(NIVEAU_ERREUR);
    EXPECT_EQ(Resume(*e), sAvant);
    e->SetNiveau(NIVEAU_AUCUNE_ERREUR);
    EXPECT_EQ(Resume(*e), Resume(*Nouvelle()));
}

TEST(CXError, MissingOrEmptyMessageText)
{
    PErreur e = Nouvelle();
    // A row whose message resource cannot be loaded records the message id and leaves the message
    // empty, with a debug notice in its place.
    e->SetErreur(ERREUR_SANS_TEXTE);
    EXPECT_EQ(T(e->pszGetMessage()), u"");
    EXPECT_EQ(IdsMessages(*e), std::vector<uint32_t>{MESSAGE_INCONNU});
    EXPECT_EQ(e->nGetIdErreur(), ERREUR_SANS_TEXTE);
    EXPECT_EQ(T(e->pszGetInfoDebug()), u"##(CXError)-Ressource <1999> non chargée##");

    e->SetErreur(ERREUR_REFUS);
    // An empty resource adds its id but no text. The notice records the last error, set here to a
    // known nonzero value, and only its opening is compared.
    SetLastError(1234);
    e->AjouteMessage(MESSAGE_VIDE);
    EXPECT_EQ(T(e->pszGetMessage()), u"Opération refusée.");
    EXPECT_EQ(IdsMessages(*e), (std::vector<uint32_t>{MESSAGE_REFUS, MESSAGE_VIDE}));
    const std::u16string sDebug = e->pszGetInfoDebug();
    EXPECT_EQ(sDebug.rfind(u"##(CXError)-Ressource <1005> vide. LastError = <", 0), 0u)
        << std::string(sDebug.begin(), sDebug.end());
}

TEST(CXError, MessagesBeforeAndAfter)
{
    PErreur e = Nouvelle();
    e->AjouteMessage(MESSAGE_PREMIER);
    // InsereMessage puts its text and id in front and AjouteMessage at the end, separated by CR
    // LF.
    e->InsereMessage(MESSAGE_REFUS);
    e->AjouteMessage(MESSAGE_FICHIER, u"f", 3u);
    EXPECT_EQ(T(e->pszGetMessage()),
              u"Opération refusée.\r\nPremier.\r\nFichier <f> introuvable (3).");
    EXPECT_EQ(IdsMessages(*e),
              (std::vector<uint32_t>{MESSAGE_REFUS, MESSAGE_PREMIER, MESSAGE_FICHIER}));
    // Messages alone set no level.
    EXPECT_EQ(e->nGetNiveau(), NIVEAU_AUCUNE_ERREUR);

    // Message operations name the component only when no name is set; set by id always does.
    e->SetNomComposante(u"AUTRE.DLL");
    e->AjouteMessage(MESSAGE_SECOND);
    EXPECT_EQ(T(e->pszGetNomComposante()), u"AUTRE.DLL");
    e->SetErreur(ERREUR_REFUS);
    EXPECT_EQ(T(e->pszGetNomComposante()), NOM_COMPOSANTE);
}

TEST(CXError, RawMessageTexts)
{
    PErreur e = Nouvelle();
    // Texts are joined with CR LF; the non-empty form skips empty and null texts, and a null
    // prefix is skipped too.
    e->AjouteTexteMessage(u"a");
    e->AjouteTexteMessageNonVide(u"");
    e->AjouteTexteMessageNonVide(nullptr);
    e->AjouteTexteMessage(u"b");
    e->PrefixeTexteMessage(u"z");
    e->PrefixeTexteMessage(nullptr);
    EXPECT_EQ(T(e->pszGetMessage()), u"z\r\na\r\nb");
    // Adding 3 skips "z\r\n", so "a\r\nb" is appended from a pointer into the message itself,
    // which the append may move.
    e->AjouteTexteMessage(e->pszGetMessage() + 3); // its own text, moved by the reallocation
    EXPECT_EQ(T(e->pszGetMessage()), u"z\r\na\r\nb\r\na\r\nb");
    e->LibereMessage();
    EXPECT_EQ(T(e->pszGetMessage()), u"");
}

TEST(CXError, DebugEntries)
{
    PErreur e = Nouvelle();
    // A format with more inserts than arguments is not expanded; a notice holding the raw format
    // is added instead.
    e->AjouteInfoDebug(u"%1 et %2", u"seul");
    EXPECT_EQ(T(e->pszGetInfoDebug()), u"\r\n##(CXError)-Message non formaté : <%1 et %2>##");

    e = Nouvelle();
    e->AjouteInfoDebug(u"##(Essai)-<%1!d!>##", -4);
    // A message id of -1 adds nothing, while a real one adds its formatted text; an empty debug
    // text also adds nothing.
    e->AjouteInfoDebugMessage(static_cast<uint32_t>(-1), 1u);
    e->AjouteInfoDebugMessage(MESSAGE_FICHIER, u"f", 2u);
    e->AjouteTexteDebug(u"");
    e->AjouteTexteDebug(u"CRPL201");
    e->PrefixeTexteDebug(u"FD174");
    EXPECT_EQ(T(e->pszGetInfoDebug()),
              u"FD174\r\n##(Essai)-<-4>##\r\nFichier <f> introuvable (2).\r\nCRPL201");
}

TEST(CXError, Constructors)
{
    PErreur e(new CXError(ERREUR_FICHIER, u"x", 3u));
    EXPECT_EQ(T(e->pszGetMessage()), u"Fichier <x> introuvable (3).");
    e.reset(new CXError(ERREUR_REFUS, CXListeArguments()));
    EXPECT_EQ(T(e->pszGetMessage()), u"Opération refusée.");
    // This form takes the debug text first and then sets by id; the count still starts at 0.
    e.reset(new CXError(u"CRPL201", ERREUR_FICHIER, u"y", 4u));
    EXPECT_EQ(T(e->pszGetMessage()), u"Fichier <y> introuvable (4).");
    EXPECT_EQ(T(e->pszGetInfoDebug()), u"CRPL201");
    EXPECT_EQ(e->nGetCompteur(), 0);
}

TEST(CXError, DefaultMessage)
{
    PErreur e = Nouvelle();
    e->SetErreur(ERREUR_REFUS);
    // The default message clears the level and id and becomes the only message.
    e->SetErreurMessageDefaut();
    EXPECT_EQ(e->nGetNiveau(), NIVEAU_AUCUNE_ERREUR);
    EXPECT_EQ(e->nGetIdErreur(), 0u);
    EXPECT_EQ(T(e->pszGetMessage()), u"Une erreur inattendue s'est produite.");
    EXPECT_EQ(IdsMessages(*e), std::vector<uint32_t>{ID_MESSAGE_DEFAUT});
}

TEST(CXError, SystemError)
{
    PErreur e = Nouvelle();
    // The text is the system's description of the code, ending in CR LF.
    e->SetErreurSysteme(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(e->nGetErreurSysteme(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(T(e->pszGetTexteSysteme()), u"The system cannot find the file specified.\r\n");
    // A code with no description keeps the code and leaves the text empty.
    e->SetErreurSysteme(987654); // no description
    EXPECT_EQ(e->nGetErreurSysteme(), 987654);
    EXPECT_EQ(T(e->pszGetTexteSysteme()), u"");
    e->SetMessageSysteme(5, u"<%1>", u"x");
    EXPECT_EQ(e->nGetErreurSysteme(), 5);
    EXPECT_EQ(T(e->pszGetTexteSysteme()), u"<x>");
    // Code 0 empties the text.
    e->SetErreurSysteme(0);
    EXPECT_EQ(T(e->pszGetTexteSysteme()), u"");

    struct stCas
    {
        uint32_t nIdMessage;
        std::u16string sAttendu; // the start of the system text
    };
    // From a message id the system text is the formatted message, or the notice for a missing or
    // empty resource, and the system code goes back to 0.
    const std::vector<stCas> tabCas = {
        {MESSAGE_FICHIER, u"Fichier <f> introuvable (1)."},
        {MESSAGE_INCONNU, u"##(CXError)-Ressource <1999> non chargée##"},
        {MESSAGE_VIDE, u"##(CXError)-Ressource <1005> vide. LastError = <"},
    };
    for (const stCas& Cas : tabCas)
    {
        e->SetErreurSysteme(ERROR_ACCESS_DENIED);
        e->SetErreurSystemeMessageId(Cas.nIdMessage, u"f", 1u);
        EXPECT_EQ(e->nGetErreurSysteme(), 0);
        EXPECT_EQ(T(e->pszGetTexteSysteme()).substr(0, Cas.sAttendu.size()), Cas.sAttendu);
    }
}

TEST(CXError, OtherFields)
{
    PErreur e = Nouvelle();
    e->SetTexteSupp(u"supp", 7);
    e->SetTextesAB(u"A", u"B", 1, 2);
    e->SetIdErreur(12);
    e->SetCodeSecondaire(13);
    e->SetMotSupp(14);
    EXPECT_EQ(T(e->pszGetTexteSupp()), u"supp");
    EXPECT_EQ(e->nGetOctetSupp(), 7);
    EXPECT_EQ(T(e->pszGetTexteA()) + T(e->pszGetTexteB()), u"AB");
    EXPECT_EQ(e->nGetNombreA() + e->nGetNombreB(), 3);
    // The sums check every value at once: 12 + 13 + 14 = 39.
    EXPECT_EQ(e->nGetIdErreur() + e->nGetCodeSecondaire() + e->nGetMotSupp(), 39u);
    // Each field alone, so that two setters writing each other's field show.
    EXPECT_EQ(T(e->pszGetTexteA()), u"A");
    EXPECT_EQ(T(e->pszGetTexteB()), u"B");
    EXPECT_EQ(e->nGetNombreA(), 1);
    EXPECT_EQ(e->nGetNombreB(), 2);
    EXPECT_EQ(e->nGetIdErreur(), 12u);
    EXPECT_EQ(e->nGetCodeSecondaire(), 13u);
    EXPECT_EQ(e->nGetMotSupp(), 14);
    // None of these setters touches the level, the message or the debug text.
    EXPECT_EQ(e->nGetNiveau(), NIVEAU_AUCUNE_ERREUR);
    EXPECT_EQ(T(e->pszGetMessage()), u"");
    EXPECT_EQ(T(e->pszGetInfoDebug()), u"");
    // The host reads the id and the secondary code at fixed offsets.
    uint32_t nId = 0, nCode = 0;
    std::memcpy(&nId, reinterpret_cast<const uint8_t*>(e.get()) + stDispositionCXError::nIdErreur,
                sizeof(nId));
    std::memcpy(&nCode,
                reinterpret_cast<const uint8_t*>(e.get()) + stDispositionCXError::nCodeSecondaire,
                sizeof(nCode));
    EXPECT_EQ(nId, 12u);
    EXPECT_EQ(nCode, 13u);
    // Efface returns the object to the state of a fresh one.
    e->Efface();
    EXPECT_EQ(Resume(*e), Resume(*Nouvelle()));
}

// Clearing an error that is clear already is skipped: whichever single field is set, with the
// level left at none, clearing must still empty it.
TEST(CXError, EffaceEmptiesAnyFieldSetAlone)
{
    const std::vector<void (*)(CXError&)> tabChamps = {
        [](CXError& e) { e.SetIdErreur(12); },
        [](CXError& e) { e.SetCodeSecondaire(13); },
        [](CXError& e) { e.SetMotSupp(14); },
        [](CXError& e) { e.SetErreurSysteme(ERROR_ACCESS_DENIED); },
        [](CXError& e) { e.SetTexteSupp(u"supp", 7); },
        [](CXError& e) { e.SetTextesAB(u"A", u"B", 1, 2); },
        [](CXError& e) { e.SetNomComposante(u"Composante"); },
        [](CXError& e) { e.SetVersion(u"1.0"); },
        [](CXError& e) { e.AjouteInfoDebug(u"debug"); },
        [](CXError& e) { e.AjouteMessage(MESSAGE_REFUS); },
        [](CXError& e) { e.AjouteEIT(EIT_SRCFILE, u"a.txt"); },
        [](CXError& e) {
            PErreur p(new CXError(ERREUR_DOUBLE));
            e.AjouteErreurImbriquee(p.get());
        },
    };
    const std::u16string sVide = Resume(*Nouvelle());
    for (size_t i = 0; i < tabChamps.size(); ++i)
    {
        PErreur e = Nouvelle();
        tabChamps[i](*e);
        // Each field must show in the summary; otherwise clearing it would prove nothing.
        EXPECT_NE(Resume(*e), sVide) << "field " << i;
        e->Efface();
        EXPECT_EQ(Resume(*e), sVide) << "field " << i;
    }
}

TEST(CXError, TextSlots)
{
    PErreur e = Nouvelle();
    char16_t* psz = nullptr;
    EXPECT_EQ(T(e->__AjouteTexte(&psz, u"abc")), u"abc") << "an empty field takes a copy";
    const char16_t* pAvant = psz;
    // Setting a field to its own text gives back the same pointer.
    EXPECT_EQ(e->__SetTexte(&psz, psz), pAvant);
    // Appending the field to itself must read the old text before it is freed or moved.
    e->__AjouteTexte(&psz, psz);
    EXPECT_EQ(T(psz), u"abcabc");
    // psz + 4 is "bc", inside the field's own text.
    e->__SetTexte(&psz, psz + 4);
    EXPECT_EQ(T(psz), u"bc");
    e->__RedimTexte(&psz, 1);
    EXPECT_EQ(T(psz), u"b");
    e->__LibereTexte(&psz);
    EXPECT_EQ(psz, nullptr);
    // Duplicating null leaves the field null and answers null.
    EXPECT_EQ(e->__DupliqueTexte(&psz, nullptr), nullptr);
}

TEST(CXError, NestedErrors)
{
    PErreur e(new CXError(ERREUR_REFUS));
    PErreur p1(new CXError(ERREUR_FICHIER, u"a", 1u));
    PErreur p2(new CXError(ERREUR_DOUBLE));
    const std::u16string sAvant = Resume(*p1);
    e->AjouteErreurImbriquee(p1.get());
    e->AjouteErreurImbriquee(p2.get());
    // Only p1's message is joined after the parent's, with CR LF; p2's adds no text here.
    EXPECT_EQ(T(e->pszGetMessage()), u"Opération refusée.\r\nFichier <a> introuvable (1).");
    ASSERT_EQ(e->nGetNbErreurImbriquee(), 2);
    // A copy is stored, so p1 stays unchanged.
    EXPECT_NE(e->pGetErreurImbriquee(0), p1.get()) << "a copy";
    EXPECT_EQ(Resume(*e->pGetErreurImbriquee(0)), sAvant);
    EXPECT_EQ(Resume(*p1), sAvant);
    // Indexes outside 0 to count minus one give null.
    EXPECT_EQ(e->pGetErreurImbriquee(-1), nullptr);
    EXPECT_EQ(e->pGetErreurImbriquee(2), nullptr);

    PErreur f(new CXError(ERREUR_REFUS));
    // The nested error is taken over without its message: f's message stays as it was and p1 is
    // emptied.
    f->TransfereErreurImbriqueeSansMessage(p1.get());
    EXPECT_EQ(T(f->pszGetMessage()), u"Opération refusée.");
    EXPECT_EQ(Resume(*f->pGetErreurImbriquee(0)), sAvant);
    EXPECT_EQ(p1->nGetIdErreur(), 0u) << "taken over";
    e->SetErreur(ERREUR_REFUS);
    // Setting by id drops the nested errors.
    EXPECT_EQ(e->nGetNbErreurImbriquee(), 0);
}

TEST(CXError, CopyKeepsTheSourceTransferEmptiesIt)
{
    PErreur pSource = Complete();
    const std::u16string sSource = Resume(*pSource);
    PErreur pCopie(new CXError(ERREUR_DOUBLE));
    pCopie->AjouteEIT(EIT_DSTFILE, u"autre");
    *pCopie = *pSource;
    // Assignment replaces the target's own contents, its EIT item included, with the source's.
    EXPECT_EQ(Resume(*pCopie), sSource);
    EXPECT_EQ(Resume(*pSource), sSource);
    EXPECT_NE(pCopie->pszGetMessage(), pSource->pszGetMessage()) << "texts are copies";
    // Copying onto itself changes nothing.
    pCopie->Copie(*pCopie);
    EXPECT_EQ(Resume(*pCopie), sSource);

    PErreur pCopie2(new CXError(*pSource));
    EXPECT_EQ(Resume(*pCopie2), sSource);

    PErreur pCible(new CXError(ERREUR_DOUBLE));
    // Transfer moves the contents and leaves the source like a fresh object, with its module name
    // still set.
    pCible->Transfere(*pSource);
    EXPECT_EQ(Resume(*pCible), sSource);
    EXPECT_EQ(Resume(*pSource), Resume(*Nouvelle()));
    EXPECT_EQ(T(pSource->pszGetFichierModule()), NOM_COMPOSANTE);

    // The constructor with 1 takes over pCible's contents and leaves it at level none.
    PErreur pPrise(new CXError(*pCible, 1));
    EXPECT_EQ(Resume(*pPrise), sSource);
    EXPECT_EQ(pCible->nGetNiveau(), NIVEAU_AUCUNE_ERREUR);
}

// The source lives inside the destination: it must be read before the destination's nested
// errors go (ASan checks the order), and the result is the source's contents.
TEST(CXError, CopyOrTransferFromItsOwnNestedError)
{
    for (bool bTransfert : {false, true})
    {
        for (int nProfondeur : {1, 2})
        {
            SCOPED_TRACE(std::string(bTransfert ? "transfer" : "copy") + " from depth " +
                         std::to_string(nProfondeur));
            PErreur pInterne(new CXError(ERREUR_FICHIER, u"b", 2u));
            PErreur pImbriquee(new CXError(ERREUR_REFUS));
            pImbriquee->AjouteEIT(EIT_SRCFILE, u"b.txt");
            pImbriquee->AjouteErreurImbriquee(pInterne.get());
            PErreur e = Complete();
            e->AjouteErreurImbriquee(pImbriquee.get());
            CXError* pSource = e->pGetErreurImbriquee(1);
            if (nProfondeur == 2)
                pSource = pSource->pGetErreurImbriquee(0);
            ASSERT_NE(pSource, nullptr);
            // The summary is taken before the call because the source is freed along with the
            // destination's old nested errors.
            const std::u16string sSource = Resume(*pSource);
            if (bTransfert)
                e->Transfere(*pSource);
            else
                e->Copie(*pSource);
            EXPECT_EQ(Resume(*e), sSource);
        }
    }

    // Itself, and the error that holds it, directly or as a nested error of one of its own
    // (which would be a cycle nothing frees): nothing moves.
    PErreur e = Complete();
    PErreur pProfonde(new CXError(ERREUR_REFUS));
    e->pGetErreurImbriquee(0)->AjouteErreurImbriquee(pProfonde.get());
    const std::u16string sAvant = Resume(*e);
    // Transfer onto itself changes nothing.
    e->Transfere(*e);
    EXPECT_EQ(Resume(*e), sAvant);
    // A nested error taking over its own holder would end up holding itself, so nothing moves.
    e->pGetErreurImbriquee(0)->Transfere(*e);
    EXPECT_EQ(Resume(*e), sAvant);
    for (CXError* pImbriquee :
         {e->pGetErreurImbriquee(0), e->pGetErreurImbriquee(0)->pGetErreurImbriquee(0)})
    {
        pImbriquee->TransfereErreurImbriquee(e.get());
        EXPECT_EQ(Resume(*e), sAvant);
        pImbriquee->TransfereErreurImbriqueeSansMessage(e.get());
        EXPECT_EQ(Resume(*e), sAvant);
    }
    // A copy makes no cycle: it is taken.
    e->pGetErreurImbriquee(0)->AjouteErreurImbriquee(e.get());
    // Copying e into its first nested error leaves that error holding two.
    EXPECT_EQ(e->pGetErreurImbriquee(0)->nGetNbErreurImbriquee(), 2);
}

TEST(CXError, RefusedHeapLosesTheTextNotTheObject)
{
    PErreur e(new CXError(ERREUR_REFUS));
    // The guard makes an allocation fail: the append loses its text, but the object keeps its id.
    CGardePanne Garde(PANNE_MEMOIRE, 1);
    e->AjouteTexteMessage(u"suite");
    EXPECT_EQ(T(e->pszGetMessage()), u"");
    EXPECT_EQ(e->nGetIdErreur(), ERREUR_REFUS);
    // Once the guard is disarmed, allocation works again.
    Garde.nDesarme();
    e->AjouteTexteMessage(u"suite");
    EXPECT_EQ(T(e->pszGetMessage()), u"suite");
}

// Each allocation of a busy sequence fails in turn: nothing crashes or leaks, and the object
// works again once memory is back.
TEST(CXError, EveryAllocationFailureLeavesAUsableObject)
{
    // Every step allocates and any of them may fail; the sequence must still return a usable
    // object or null.
    auto Sequence = []() -> PErreur {
        PErreur e(new CXError);
        if (e == nullptr)
            return e;
        e->SetErreur(ERREUR_FICHIER, u"a.txt", 5u);
        e->AjouteMessage(MESSAGE_REFUS);
        e->AjouteInfoDebug(u"##(Essai)-<%1!u!>##", 1u);
        e->SetErreurSysteme(ERROR_ACCESS_DENIED);
        e->AjouteEIT(EIT_SRCFILE, u"a.txt");
        PErreur pImbriquee(new CXError(ERREUR_REFUS));
        e->AjouteErreurImbriquee(pImbriquee.get());
        PErreur pCopie(new CXError(*e));
        if (pCopie != nullptr)
            e->Transfere(*pCopie);
        return e;
    };
    const std::u16string sComplet = Resume(*Sequence());
    bool bTermine = false;
    // n + 1 moves the failure one allocation later each round. Once it lies past the sequence's
    // last allocation, the result matches the full run and the loop ends, with 1000 rounds as a
    // cap.
    for (long n = 0; n < 1000 && !bTermine; ++n)
    {
        PErreur e;
        {
            // The guard is scoped to the sequence so that the checks below allocate normally.
            CGardePanne Garde(PANNE_MEMOIRE, n + 1);
            e = Sequence();
        }
        // A null object means the very first allocation failed and there is nothing to check.
        if (e == nullptr)
            continue;
        bTermine = Resume(*e) == sComplet;
        // Whatever the failure left behind, a new set must give the full message and the component
        // name.
        e->SetErreur(ERREUR_FICHIER, u"b", 2u);
        EXPECT_EQ(T(e->pszGetMessage()), u"Fichier <b> introuvable (2).") << n;
        EXPECT_EQ(T(e->pszGetNomComposante()), NOM_COMPOSANTE) << n;
    }
    EXPECT_TRUE(bTermine);
}
