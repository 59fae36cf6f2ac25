// The schema reader: one declaration per line, every mistake refused with its line.
#include "host/SchemaBase.h"

#include <platform/DeviceRoot.h>
#include <platform/Text.h>

#include <cstdlib>
#include <optional>

namespace hote
{

namespace
{
// Splits a line into words at spaces, tabs and CRs, so a trailing CR is dropped. A quoted run
// becomes one word that keeps its opening quote and loses the closing one, so "a b" gives the word
// "a b with one leading quote mark; that mark is how later checks tell a quoted word from a plain
// one. Every word so has at least one character. An unclosed quote sets bGuillemets to false and
// returns the words read so far.
std::vector<std::string> Mots(std::string_view sLigne, bool& bGuillemets)
{
    std::vector<std::string> tab;
    bGuillemets = true;
    size_t i = 0;
    while (i < sLigne.size())
    {
        if (sLigne[i] == ' ' || sLigne[i] == '\t' || sLigne[i] == '\r')
        {
            ++i;
            continue;
        }
        std::string sMot;
        if (sLigne[i] == '"')
        {
            const size_t nFin = sLigne.find('"', i + 1);
            if (nFin == std::string_view::npos)
            {
                bGuillemets = false;
                return tab;
            }
            sMot = "\"" + std::string(sLigne.substr(i + 1, nFin - i - 1));
            i = nFin + 1;
        }
        else
        {
            while (i < sLigne.size() && sLigne[i] != ' ' && sLigne[i] != '\t' && sLigne[i] != '\r')
                sMot += sLigne[i++];
        }
        tab.push_back(sMot);
    }
    return tab;
}

// A name is non-empty, does not start with a digit, and holds only ASCII letters, digits,
// underscores or bytes of 0x80 and above, so UTF-8 letters pass byte by byte.
bool bNom(const std::string& s)
{
    if (s.empty() || (s[0] >= '0' && s[0] <= '9'))
        return false;
    for (char c : s)
    {
        const auto u = static_cast<unsigned char>(c);
        if (!(u >= 0x80 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

std::optional<int32_t> Entier(const std::string& s, int32_t nMin, int32_t nMax)
{
    // At most nine characters keeps any value inside 32 bits before the range check; the empty
    // check matters because strtol on an empty text stops at the terminator and would pass as 0.
    if (s.empty() || s.size() > 9)
        return std::nullopt;
    char* pFin = nullptr;
    // strtol must use the whole word, so "12x" is refused; a leading + or - is accepted and then
    // held to nMin..nMax.
    const long n = std::strtol(s.c_str(), &pFin, 10);
    if (*pFin != 0 || n < nMin || n > nMax)
        return std::nullopt;
    return static_cast<int32_t>(n);
}

// Default size given to an item of each declared type, which the taille option may replace; any
// type not listed here gets 8.
int32_t nTailleParDefaut(int32_t nType)
{
    switch (nType)
    {
    case 2:
    case 6:
        return 1;
    case 3:
    case 7:
        return 2;
    case 4:
    case 8:
    case 11:
        return 4;
    case 18:
    case 29:
    case 30:
        return 50;
    case 31:
        return 100;
    default:
        return 8;
    }
}

// Declared types the schema accepts; the caller has already held the number to 0..255.
bool bTypeConnu(int32_t n)
{
    return (n >= 1 && n <= 9) || n == 11 || n == 12 || n == 18 || n == 24 || n == 26 ||
           (n >= 28 && n <= 31);
}
} // namespace

// Compares names one UTF-16 unit at a time, ignoring case; lengths must be equal first, so only
// case mappings that keep one unit per character can match.
bool bMemeNom(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Names are nearly always written alike: the case tables only for letters that differ.
        if (a[i] != b[i] && towupper16(a[i]) != towupper16(b[i]))
            return false;
    }
    return true;
}

// The type of the item's values: 1 and 28 give 9, 18 gives 19 for a memo and 18 otherwise, 29 and
// 30 give 18, 31 gives 28, and any other type is its own.
int32_t stRubriqueSchema::nTypeValeur() const
{
    switch (nType)
    {
    case 1:
    case 28:
        return 9;
    case 18:
        return bMemo ? 19 : 18;
    case 29:
    case 30:
        return 18;
    case 31:
        return 28;
    default:
        return nType;
    }
}

// Storage of the item's columns: memos and type 31 are bytes, 11 and 12 reals, 18, 24, 26, 29 and
// 30 texts, and every other type integers.
eStockage stRubriqueSchema::Stockage() const
{
    if (bMemo || nType == 31)
        return eStockage::OCTETS;
    switch (nType)
    {
    case 11:
    case 12:
        return eStockage::REEL;
    case 18:
    case 24:
    case 26:
    case 29:
    case 30:
        return eStockage::TEXTE;
    default:
        return eStockage::ENTIER;
    }
}

// Linear search by name ignoring case; gives the index of the first match or -1, and the reader
// refuses duplicate names so at most one can match.
int stFichierSchema::nRubrique(std::u16string_view sNom) const
{
    for (size_t i = 0; i < tabRubriques.size(); ++i)
    {
        if (bMemeNom(tabRubriques[i].sNom, sNom))
            return static_cast<int>(i);
    }
    return -1;
}

int stSchema::nFichier(std::u16string_view sNom) const
{
    for (size_t i = 0; i < tabFichiers.size(); ++i)
    {
        if (bMemeNom(tabFichiers[i].sNom, sNom))
            return static_cast<int>(i);
    }
    return -1;
}

// Parses the whole text into Schema, which is reset first; the first error stops the reading,
// leaves the declarations read until then in Schema and writes sErreur with the 1-based line. A
// fichier line opens a file and each rubrique line after it adds an item to that file.
bool bLitSchema(std::string_view sTexte, stSchema& Schema, std::string& sErreur)
{
    Schema = stSchema{};
    int nLigne = 0;
    // nLigne is captured by reference, so the message names the line being read at the moment of
    // the refusal.
    auto Refuse = [&](const std::string& sRaison) {
        sErreur = "schema line " + std::to_string(nLigne) + ": " + sRaison;
        return false;
    };
    while (!sTexte.empty())
    {
        const size_t nFin = sTexte.find('\n');
        const std::string_view sLigne = sTexte.substr(0, nFin);
        // Without a final LF the last line takes the rest of the text; with one the loop ends as
        // the text empties, so a trailing newline adds no extra line.
        sTexte.remove_prefix(nFin == std::string_view::npos ? sTexte.size() : nFin + 1);
        ++nLigne;
        bool bGuillemets;
        const std::vector<std::string> tabMots = Mots(sLigne, bGuillemets);
        if (!bGuillemets)
            return Refuse("unterminated text");
        // Every word has at least one character, so [0] is valid; a line whose first word starts
        // with # is a comment, and blank lines are skipped.
        if (tabMots.empty() || tabMots[0][0] == '#')
            continue;
        if (tabMots[0] == "fichier")
        {
            // fichier takes a name, a kind from 0 to 1000 and then option pairs.
            if (tabMots.size() < 3 || !bNom(tabMots[1]))
                return Refuse("expected: fichier <name> <kind>");
            stFichierSchema Fichier;
            Fichier.sNom = PlatformDepuisUtf8(tabMots[1]);
            if (Schema.nFichier(Fichier.sNom) >= 0)
                return Refuse("file declared twice");
            const auto nGenre = Entier(tabMots[2], 0, 1000);
            if (!nGenre)
                return Refuse("bad file kind");
            Fichier.nGenre = *nGenre;
            // Options come as name and value: parcours takes a name, texte a quoted word whose
            // leading mark is stripped; a repeated option replaces the earlier value.
            for (size_t i = 3; i < tabMots.size(); i += 2)
            {
                if (i + 1 >= tabMots.size())
                    return Refuse("option without value");
                const std::string& sValeur = tabMots[i + 1];
                if (tabMots[i] == "parcours" && bNom(sValeur))
                    Fichier.sParcours = PlatformDepuisUtf8(sValeur);
                else if (tabMots[i] == "texte" && sValeur[0] == '"')
                    Fichier.sTexte = PlatformDepuisUtf8(sValeur.substr(1));
                else
                    return Refuse("unknown file option " + tabMots[i]);
            }
            Schema.tabFichiers.push_back(std::move(Fichier));
            continue;
        }
        if (tabMots[0] != "rubrique")
            return Refuse("unknown declaration " + tabMots[0]);
        // Items always belong to the last file declared.
        if (Schema.tabFichiers.empty())
            return Refuse("item before any file");
        stFichierSchema& Fichier = Schema.tabFichiers.back();
        if (tabMots.size() < 3 || !bNom(tabMots[1]))
            return Refuse("expected: rubrique <name> <type> [options]");
        stRubriqueSchema Rubrique;
        Rubrique.sNom = PlatformDepuisUtf8(tabMots[1]);
        if (Fichier.nRubrique(Rubrique.sNom) >= 0)
            return Refuse("item declared twice");
        const bool bComposite = tabMots[2] == "composite";
        if (!bComposite)
        {
            // The type must be a number from 0 to 255 in the known list; its default size is set
            // now and a taille option may change it afterwards.
            const auto nType = Entier(tabMots[2], 0, 255);
            if (!nType || !bTypeConnu(*nType))
                return Refuse("unknown item type " + tabMots[2]);
            Rubrique.nType = *nType;
            Rubrique.nTaille = nTailleParDefaut(*nType);
        }
        size_t i = 3;
        if (bComposite)
        {
            // composite <sub-item> <sub-item> ... then options.
            Rubrique.bComposite = true;
            Rubrique.nType = 18;
            Rubrique.nTaille = -1;
            // Sub-item words are taken until the first word that names no item already declared in
            // this file, and the remaining words are read as options; each sub-item must be a
            // plain item of dimension 1.
            for (; i < tabMots.size(); ++i)
            {
                const int n = Fichier.nRubrique(PlatformDepuisUtf8(tabMots[i]));
                if (n < 0)
                    break;
                const stRubriqueSchema& Sous = Fichier.tabRubriques[static_cast<size_t>(n)];
                if (Sous.bComposite || Sous.bMemo || Sous.nDimension != 1)
                    return Refuse("a composite is made of plain items");
                Rubrique.tabSousRubriques.push_back(n);
            }
            // So "composite a b" needs a and b declared above it in the same file.
            if (Rubrique.tabSousRubriques.size() < 2)
                return Refuse("a composite has at least two sub-items");
        }
        // cle marks a key and unique a unique key; memo, taille, dim and lien are refused on a
        // composite, and the last three also need a following word, or they fall through to the
        // unknown-option refusal.
        for (; i < tabMots.size(); ++i)
        {
            const std::string& sOption = tabMots[i];
            const bool bValeur = i + 1 < tabMots.size();
            if (sOption == "cle")
                Rubrique.bCle = true;
            else if (sOption == "unique")
                Rubrique.bCle = Rubrique.bUnique = true;
            else if (sOption == "memo" && !bComposite)
                Rubrique.bMemo = true;
            else if (sOption == "taille" && bValeur && !bComposite)
            {
                // Consumes the value word; a size runs from 1 to 65535 and a dimension from 1 to
                // 100.
                const auto n = Entier(tabMots[++i], 1, 65535);
                if (!n)
                    return Refuse("bad size");
                Rubrique.nTaille = *n;
            }
            else if (sOption == "dim" && bValeur && !bComposite)
            {
                const auto n = Entier(tabMots[++i], 1, 100);
                if (!n)
                    return Refuse("bad dimension");
                Rubrique.nDimension = *n;
            }
            else if (sOption == "lien" && bValeur && !bComposite)
            {
                // The target is written file.item and is looked up among the files declared so
                // far, the current one included; a word without a point, or naming an unknown file
                // or item, gives nR of -1.
                const std::string& sCible = tabMots[++i];
                const size_t nPoint = sCible.find('.');
                const int nF = nPoint == std::string::npos
                                   ? -1
                                   : Schema.nFichier(PlatformDepuisUtf8(sCible.substr(0, nPoint)));
                const int nR = nF < 0 ? -1
                                      : Schema.tabFichiers[static_cast<size_t>(nF)].nRubrique(
                                            PlatformDepuisUtf8(sCible.substr(nPoint + 1)));
                if (nR < 0)
                    return Refuse("a link names an item of an earlier file");
                const stRubriqueSchema& Cible = Schema.tabFichiers[static_cast<size_t>(nF)]
                                                    .tabRubriques[static_cast<size_t>(nR)];
                // The target must be unique or an identifier, and never a composite.
                if ((!Cible.bUnique && !Cible.bIdentifiant()) || Cible.bComposite)
                    return Refuse("a link names a unique key or an identifier");
                Rubrique.nLienFichier = nF;
                Rubrique.nLienRubrique = nR;
            }
            else
                return Refuse("unknown item option " + sOption);
        }
        // These checks come after all the options, so their order on the line does not matter.
        if (Rubrique.bMemo && Rubrique.nType != 18 && Rubrique.nType != 31)
            return Refuse("memos are of type 18 or 31");
        if (Rubrique.bMemo && (Rubrique.bCle || Rubrique.nDimension != 1))
            return Refuse("a memo is no key and no array");
        if (Rubrique.bCle && Rubrique.nDimension != 1)
            return Refuse("an array is no key");
        // A memo keeps no fixed size.
        if (Rubrique.bMemo)
            Rubrique.nTaille = -1;
        // Identifiers are unique in their file.
        if (Rubrique.bIdentifiant())
            Rubrique.bUnique = Rubrique.bCle = true;
        if (!bComposite)
        {
            // Each non-composite item takes nDimension consecutive columns starting at nColonne,
            // so an item with dim 3 declared when the file has 4 columns takes columns 4, 5 and 6;
            // a composite takes none.
            Rubrique.nColonne = static_cast<int>(Fichier.tabColonnes.size());
            for (int n = 0; n < Rubrique.nDimension; ++n)
                Fichier.tabColonnes.push_back(Rubrique.Stockage());
        }
        if (Rubrique.bMemo)
        {
            // Counts the memos declared before this one in the file, since the item is not yet in
            // the list, so the first memo gets 0; its extra text column follows its own.
            int nMemo = 0;
            for (const stRubriqueSchema& Autre : Fichier.tabRubriques)
                nMemo += Autre.bMemo ? 1 : 0;
            Rubrique.nMemo = nMemo;
            Rubrique.nColonneInfo = static_cast<int>(Fichier.tabColonnes.size());
            Fichier.tabColonnes.push_back(eStockage::TEXTE);
        }
        Fichier.tabRubriques.push_back(std::move(Rubrique));
    }
    // Checks that need the whole text: every file has an item, and a walk item names an item of
    // its own file.
    for (const stFichierSchema& Fichier : Schema.tabFichiers)
    {
        if (Fichier.tabRubriques.empty())
            return Refuse("file " + PlatformVersUtf8(Fichier.sNom) + " has no item");
        if (!Fichier.sParcours.empty() && Fichier.nRubrique(Fichier.sParcours) < 0)
            return Refuse("walk item of " + PlatformVersUtf8(Fichier.sNom) + " unknown");
    }
    return true;
}

} // namespace hote
