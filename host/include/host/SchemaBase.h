// The schema of the host's database: data files and their items, read from a small text that
// tests and scripts write (docs/platform.md, "Host database").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hote
{

// How a column of a file's table holds its values.
enum class eStockage
{
    ENTIER,
    REEL,
    TEXTE,
    OCTETS,
};

struct stRubriqueSchema
{
    std::u16string sNom;
    int32_t nType = 0;
    int32_t nTaille = 0;
    int32_t nDimension = 1;
    bool bCle = false;
    bool bUnique = false;
    bool bMemo = false;
    bool bComposite = false;
    std::vector<int> tabSousRubriques; // composite: indexes of its sub-items
    int nLienFichier = -1;             // link: the file and item its values must name
    int nLienRubrique = -1;
    int nColonne = -1;     // first column (memo: its content); none for a composite
    int nColonneInfo = -1; // memo information
    int nMemo = -1;        // running number among the file's memo items

    bool bIdentifiant() const { return nType == 1 || nType == 28; }
    bool bMemoBinaire() const { return bMemo && nType == 31; }
    // The value type its accessor reads and takes.
    int32_t nTypeValeur() const;
    eStockage Stockage() const;
};

struct stFichierSchema
{
    std::u16string sNom;
    int32_t nGenre = 0;
    std::u16string sParcours; // walk item, empty: none
    std::u16string sTexte;    // property 93
    std::vector<stRubriqueSchema> tabRubriques;
    std::vector<eStockage> tabColonnes;

    bool bTampon() const { return nGenre == 51 || nGenre == 79; }
    int nRubrique(std::u16string_view sNom) const; // -1 when not an item of the file
};

struct stSchema
{
    std::vector<stFichierSchema> tabFichiers;
    int nFichier(std::u16string_view sNom) const; // -1 when unknown
};

// Reads a schema; false with the line and the reason.
bool bLitSchema(std::string_view sTexte, stSchema& Schema, std::string& sErreur);

// Names compare without regard to case.
bool bMemeNom(std::u16string_view a, std::u16string_view b);

} // namespace hote
