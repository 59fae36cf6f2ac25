// Byte images of universal replication descriptions (element 1 of their element file) and of
// parameter files, for the tests and fuzz seeds of their readers. Texts are given in code page
// 1252 bytes.
#pragma once

#include "FichiersQZ.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace essai
{
// A block: its length word counts itself.
inline std::string Bloc(const std::string& sContenu)
{
    // The length word is the content's size plus the 4 bytes of the word itself, written
    // little-endian, so content "ab" gives the word 6 followed by "ab", 6 bytes in all, and an
    // empty content gives a lone word 4.
    std::string s;
    AjouteLE(s, sContenu.size() + 4, 4);
    return s + sContenu;
}

// A text is its bytes plus one zero terminator, so an empty text still takes one byte, which the
// truncation cases below rely on when they cut inside a text.
inline std::string Texte(const std::string& s)
{
    return s + '\0';
}

// The signed value is converted to uint32_t before being written in 4 little-endian bytes, so -1
// comes out as four 0xFF bytes and 1000000000 as its plain unsigned image.
inline std::string Entier(int32_t n)
{
    std::string s;
    AjouteLE(s, static_cast<uint32_t>(n), 4);
    return s;
}

// The buffer's record header {12, version, oldest reader}.
inline std::string EnteteEnreg(int32_t nVersion, int32_t nVersionMin)
{
    // Three words, 12 bytes in all, sit in front of the first block and are not wrapped in a block
    // of their own.
    return Entier(12) + Entier(nVersion) + Entier(nVersionMin);
}

// Fields are written in exactly this order by OctetsDescription; nEntier and nOptions are words,
// every other field a zero-terminated text.
struct stConnexionEssai
{
    std::string sNom, sAdresse, sPort, sUtilisateur, sMotDePasse, sBase;
    int32_t nEntier = 1;
    std::string sFournisseur, sInfoEtendue;
    int32_t nOptions = 0;
    std::string sSource;
};

// nRegle and nSens go into the file's first inner block as words; each entry of tabRubriques
// becomes its own block in the field list.
struct stFichierEssai
{
    std::string sNom;
    int32_t nRegle = 1;
    int32_t nSens = 3;
    std::string sChemin, sMotDePasse, sFiltre, sConnexion;
    std::vector<std::string> tabRubriques;
};

// Left at its defaults, this gives a format-8 description readable from version 7 with all four
// lists empty, which is what the version cases of the tests build on.
struct stDescriptionEssai
{
    int32_t nVersion = 8;
    int32_t nVersionMin = 7;
    std::string sListe = "CLIENT,COMMANDE";
    std::string sTexte2 = "second";
    int32_t nIgnore = 5;
    int32_t nRegle = 2;
    std::string sRepertoire = "\\Data";
    std::vector<std::pair<std::string, std::string>> tabParametres;
    std::vector<stConnexionEssai> tabConnexions;
    std::vector<stFichierEssai> tabFichiers;
    std::vector<std::array<std::string, 4>> tabLiaisons;
    std::string sSuiteBloc; // content a newer writer adds at the end of the first block
};

inline std::string OctetsDescription(const stDescriptionEssai& D)
{
    // The element is the header followed by five blocks in a fixed order: main texts, parameters,
    // connections, files, links.
    std::string s = EnteteEnreg(D.nVersion, D.nVersionMin);
    // sSuiteBloc lands inside the first block after the directory, so the block's length word
    // covers it and a reader must skip what it does not know to reach the parameter block.
    s += Bloc(Texte(D.sListe) + Texte(D.sTexte2) + Entier(D.nIgnore) + Entier(D.nRegle) +
              Texte(D.sRepertoire) + D.sSuiteBloc);
    // Each list block holds a count word followed by one block per item; sListe is reused for the
    // four lists.
    std::string sListe = Entier(static_cast<int32_t>(D.tabParametres.size()));
    for (const auto& [sNom, sTexte] : D.tabParametres)
        sListe += Bloc(Texte(sNom) + Texte(sTexte));
    s += Bloc(sListe);
    sListe = Entier(static_cast<int32_t>(D.tabConnexions.size()));
    // Each connection item starts with the word 1 before its own fields.
    for (const stConnexionEssai& C : D.tabConnexions)
        sListe += Bloc(Entier(1) + Texte(C.sNom) + Texte(C.sAdresse) + Texte(C.sPort) +
                       Texte(C.sUtilisateur) + Texte(C.sMotDePasse) + Texte(C.sBase) +
                       Entier(C.nEntier) + Texte(C.sFournisseur) + Texte(C.sInfoEtendue) +
                       Entier(C.nOptions) + Texte(C.sSource));
    s += Bloc(sListe);
    sListe = Entier(static_cast<int32_t>(D.tabFichiers.size()));
    for (const stFichierEssai& F : D.tabFichiers)
    {
        // The access block is the word 1, then path, password, filter and connection name as
        // texts.
        const std::string sAcces = Bloc(Entier(1) + Texte(F.sChemin) + Texte(F.sMotDePasse) +
                                        Texte(F.sFiltre) + Texte(F.sConnexion));
        // The field list is a count word followed by one block holding one text per field.
        std::string sRubriques = Entier(static_cast<int32_t>(F.tabRubriques.size()));
        for (const std::string& r : F.tabRubriques)
            sRubriques += Bloc(Texte(r));
        // A file item is a block wrapping two blocks: the first holds the word 2, name, rule,
        // direction and the access block nested inside, the second the field list, so the access
        // texts sit three blocks deep.
        sListe +=
            Bloc(Bloc(Entier(2) + Texte(F.sNom) + Entier(F.nRegle) + Entier(F.nSens) + sAcces) +
                 Bloc(sRubriques));
    }
    s += Bloc(sListe);
    // A link item holds four texts and, unlike the other items, no leading word.
    sListe = Entier(static_cast<int32_t>(D.tabLiaisons.size()));
    for (const auto& L : D.tabLiaisons)
        sListe += Bloc(Texte(L[0]) + Texte(L[1]) + Texte(L[2]) + Texte(L[3]));
    s += Bloc(sListe);
    return s;
}

// The description file: element 0 unused, element 1 the description.
inline std::string FichierDescription(const std::string& sElement)
{
    // Element 0 is filled with "-" so that the description sits at element 1.
    stVersionElt V;
    V.tabElements = {"-", sElement};
    return FichierElt({V});
}

// A parameter file: the product header of type 0x140002, then the buffer (texts in UTF-16).
inline std::string
FichierParametres(const std::vector<std::pair<std::u16string, std::u16string>>& tab,
                  int32_t nVersionMin = 10)
{
    // Each UTF-16 unit is written as 2 little-endian bytes, then two zero bytes end the text;
    // u"Ville" therefore takes 12 bytes.
    const auto Large = [](const std::u16string& s) {
        std::string o;
        for (char16_t c : s)
            AjouteLE(o, c, 2);
        return o + std::string(2, '\0');
    };
    // The entry list is a count word followed by one block per entry holding name and value.
    std::string sListe = Entier(static_cast<int32_t>(tab.size()));
    for (const auto& [sNom, sValeur] : tab)
        sListe += Bloc(Large(sNom) + Large(sValeur));
    // Only the type is set; every other header field keeps the default of stEnteteQZ.
    stEnteteQZ E;
    E.nType = 0x140002;
    // The buffer header always states version 10, and only its oldest-reader word varies, which is
    // how a test makes a file that needs a newer program; the list sits in a block inside a block
    // that starts with the word 1.
    return EnteteQZ(E) + EnteteEnreg(10, nVersionMin) + Bloc(Entier(1) + Bloc(sListe));
}
} // namespace essai
