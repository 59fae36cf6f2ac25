// QZPack: makes an application of the launcher. Writes a copy of the launcher with the
// application's container and the trailer appended, and beside it the resource file holding the
// settings record, the component list, the paths resources and the download texts.
//
//   QZPack <launcher> <output> <script> [options]
//     --component NAME    a component library of the list (repeatable)
//     --required TEXT     the runtime version required (default "xxxxxxxxxxxx": none)
//     --several           no single-instance check
//     --language N        language code handed to the virtual machine (default -1)
//     --vm NAME           virtual machine library (default ZN140VM.DLL)
//     --next-only         look for the virtual machine only next to the launcher
//     --no-list           an empty component list
//     --splash FILE       a splash image (PNG) stored in the file, shown while the runtime starts
//     --image-library NAME   the splash's image library (default: the runtime's)
//     --splash-layout centre|screen|strip   window of the image's size with its texts (default),
//                         the whole screen, or one frame of a strip of 10 x 8
//     --splash-message TEXT, --splash-version TEXT   the splash's message and version ("14.0")
//     --splash-style message|version LEFT,TOP,POINTS,BOLD,COLOUR,RIGHT[,FACE]   a text's style
//                         (COLOUR 0x00BBGGRR, decimal or 0x hexadecimal)
//     --download-text ID TEXT  download text FRAMEWORK 132 (introduction), 133 or 134 (questions)
//                         in code page 1252; empty (the launcher's own text) when not given
#include "launcher/InfoExe.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Octets = std::vector<uint8_t>;

// Written as its 8 characters, without the terminating zero, ahead of the script's size.
constexpr char MARQUE_CONTENEUR[] = "QZSCRIPT";
// Appended with its terminating zero: 13 bytes, the size recorded in INFOEXE_TAILLE_FIN.
constexpr char FIN_FICHIER[] = "***QZ end***";

// Little-endian, low byte first; bits above 16 are dropped.
void Ajoute16(Octets& o, uint32_t n)
{
    o.push_back(static_cast<uint8_t>(n));
    o.push_back(static_cast<uint8_t>(n >> 8));
}

// Low half first, so 0x12345678 is written as 78 56 34 12.
void Ajoute32(Octets& o, uint32_t n)
{
    Ajoute16(o, n & 0xFFFF);
    Ajoute16(o, n >> 16);
}

// In one read: a character at a time, a launcher of megabytes takes seconds in the sanitizers'
// build, where the tests pack dozens.
bool bLit(const std::string& sChemin, Octets& o)
{
    // Opened at the end so tellg gives the size without reading.
    std::ifstream f(sChemin, std::ios::binary | std::ios::ate);
    if (!f)
        return false;
    // A negative position means the size could not be found.
    const std::streamoff nTaille = f.tellg();
    if (nTaille < 0)
        return false;
    o.resize(static_cast<size_t>(nTaille));
    f.seekg(0);
    f.read(reinterpret_cast<char*>(o.data()), nTaille);
    // Trimmed to what was really read, in case the file shrank between the size query and the
    // read.
    o.resize(static_cast<size_t>(f.gcount()));
    // A short read sets only eof and fail, not bad, so it still counts as success with the bytes
    // obtained.
    return !f.bad();
}

// One entry of a 32-bit resource file: type and name as texts or ids.
void AjouteRessource(Octets& o, const std::u16string& sType, uint16_t nType, uint16_t nNom,
                     const Octets& donnees)
{
    Octets entete;
    // An empty type text writes the type as an id, 0xFFFF then the number; otherwise the UTF-16
    // units and a terminating zero.
    if (sType.empty())
    {
        Ajoute16(entete, 0xFFFF);
        Ajoute16(entete, nType);
    }
    else
    {
        for (char16_t c : sType)
            Ajoute16(entete, c);
        Ajoute16(entete, 0);
    }
    // The name is always written as an id.
    Ajoute16(entete, 0xFFFF);
    Ajoute16(entete, nNom);
    // Aligned to 4 bytes before the fixed fields: type "FILEPATH" takes 18 bytes and the name 4,
    // so 22 becomes 24.
    while (entete.size() % 4 != 0)
        entete.push_back(0);
    // Data version, then memory flags and language id as 16-bit words, then version and
    // characteristics: the fixed part of a 32-bit resource header.
    Ajoute32(entete, 0); // data version
    Ajoute16(entete, 0x30);
    Ajoute16(entete, 0x409);
    Ajoute32(entete, 0);
    Ajoute32(entete, 0);
    // Data size, then a header size that counts these two words: for "INFOEXE", 16 + 4 + 16 = 36
    // bytes plus 8 gives 44.
    Ajoute32(o, static_cast<uint32_t>(donnees.size()));
    Ajoute32(o, static_cast<uint32_t>(8 + entete.size()));
    o.insert(o.end(), entete.begin(), entete.end());
    o.insert(o.end(), donnees.begin(), donnees.end());
    // Each entry ends on a 4-byte boundary so the next header starts aligned.
    while (o.size() % 4 != 0)
        o.push_back(0);
}

// Writes the nOctets low bytes of n little-endian at nDecalage; the caller keeps that range inside
// abOctets.
void Pose(stInfoExe& Info, uint32_t nDecalage, uint64_t n, int nOctets)
{
    for (int i = 0; i < nOctets; ++i)
        Info.abOctets[nDecalage + i] = static_cast<uint8_t>(n >> (8 * i));
}

// A text style of the settings: left, top, face, points, bold, colour, right-aligned.
struct stStyle
{
    // Position 8, 8 when a style is not given; every other field 0 and no face.
    int32_t nGauche = 8;
    int32_t nHaut = 8;
    uint32_t nPoints = 0;
    uint32_t nGras = 0;
    uint32_t nCouleur = 0;
    uint32_t nDroite = 0;
    std::string sFace;
};

bool bLitStyle(const std::string& sTexte, stStyle& Style)
{
    std::vector<std::string> tabChamps;
    size_t nDebut = 0;
    // Splits on every comma, the text after the last comma being the final field, so
    // "8,8,12,1,0xFF,0" gives 6 fields.
    for (size_t n; (n = sTexte.find(',', nDebut)) != std::string::npos; nDebut = n + 1)
        tabChamps.push_back(sTexte.substr(nDebut, n - nDebut));
    tabChamps.push_back(sTexte.substr(nDebut));
    // Six numbers and an optional face; a face containing a comma adds fields and is refused.
    if (tabChamps.size() < 6 || tabChamps.size() > 7)
        return false;
    try
    {
        // std::stoi and std::stoul throw on an empty, non-numeric or out-of-range field, caught
        // below; text after the digits is ignored, so "12px" reads as 12.
        Style.nGauche = std::stoi(tabChamps[0]);
        Style.nHaut = std::stoi(tabChamps[1]);
        Style.nPoints = static_cast<uint32_t>(std::stoul(tabChamps[2]));
        Style.nGras = static_cast<uint32_t>(std::stoul(tabChamps[3]));
        // Base 0 accepts decimal and 0x hexadecimal for the colour.
        Style.nCouleur = static_cast<uint32_t>(std::stoul(tabChamps[4], nullptr, 0));
        Style.nDroite = static_cast<uint32_t>(std::stoul(tabChamps[5]));
    }
    catch (...)
    {
        return false;
    }
    // Without a seventh field the face is empty.
    Style.sFace = tabChamps.size() == 7 ? tabChamps[6] : "";
    return true;
}

void PoseStyle(stInfoExe& Info, uint32_t nDecalage, const stStyle& Style)
{
    // Negative positions keep their two's-complement bits, so -5 is stored as 0xFFFFFFFB.
    Pose(Info, nDecalage, static_cast<uint32_t>(Style.nGauche), 4);
    Pose(Info, nDecalage + 4, static_cast<uint32_t>(Style.nHaut), 4);
    Info.EcritTexte(nDecalage + 8, TAILLE_TEXTE_INFOEXE, Style.sFace);
    // The numeric fields follow the face text at offsets 269, 273, 277 and 281, four bytes each.
    Pose(Info, nDecalage + 269, Style.nPoints, 4);
    Pose(Info, nDecalage + 273, Style.nGras, 4);
    Pose(Info, nDecalage + 277, Style.nCouleur, 4);
    Pose(Info, nDecalage + 281, Style.nDroite, 4);
}

int Usage()
{
    std::fprintf(stderr, "usage: QZPack <launcher> <output> <script> [--component NAME]... "
                         "[--required TEXT] [--several] [--language N] [--vm NAME] "
                         "[--next-only] [--no-list] [--splash FILE] [--image-library NAME] "
                         "[--splash-layout centre|screen|strip] "
                         "[--splash-message TEXT] [--splash-version TEXT] "
                         "[--splash-style message|version L,T,POINTS,BOLD,COLOUR,RIGHT[,FACE]] "
                         "[--download-text ID TEXT]...\n");
    // Status 2, as for every argument or input error.
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    // Launcher, output and script must come before any option.
    if (argc < 4)
        return Usage();
    const std::string sLanceur = argv[1];
    const std::string sSortie = argv[2];
    std::vector<std::string> tabComposants;
    // The runtime version text stored when --required is absent.
    std::string sRequise = "xxxxxxxxxxxx";
    std::string sVM = "ZN140VM.DLL";
    bool bPlusieurs = false;
    bool bSeulACote = false;
    bool bSansListe = false;
    int32_t nLangue = -1;
    std::string sSplash;
    std::string sBibliothequeImage;
    std::string sDisposition = "centre";
    std::string sMessage;
    std::string sVersion;
    stStyle StyleMessage;
    stStyle StyleVersion;
    // Ids 132 to 134 map to asTextes[0] to asTextes[2].
    constexpr uint16_t ID_TEXTE_TELECHARGEMENT = 132;
    // Each download text fills a 512-byte field, so a text must be shorter to keep a terminating
    // zero.
    constexpr size_t TAILLE_TEXTE_TELECHARGEMENT = 512;
    std::string asTextes[3];
    for (int i = 4; i < argc; ++i)
    {
        const std::string sOption = argv[i];
        // An option that needs a value but stands last fails its test, falls to the final else and
        // ends with Usage.
        const bool bValeur = i + 1 < argc;
        if (sOption == "--component" && bValeur)
            tabComposants.push_back(argv[++i]);
        else if (sOption == "--required" && bValeur)
            sRequise = argv[++i];
        else if (sOption == "--language" && bValeur)
            nLangue = std::atoi(argv[++i]);
        else if (sOption == "--vm" && bValeur)
            sVM = argv[++i];
        else if (sOption == "--download-text" && i + 2 < argc)
        {
            // A non-numeric id reads as 0 through atoi and fails the range check.
            const int nId = std::atoi(argv[++i]);
            const std::string sTexte = argv[++i];
            if (nId < ID_TEXTE_TELECHARGEMENT || nId > ID_TEXTE_TELECHARGEMENT + 2 ||
                sTexte.size() >= TAILLE_TEXTE_TELECHARGEMENT)
                return Usage();
            asTextes[nId - ID_TEXTE_TELECHARGEMENT] = sTexte;
        }
        else if (sOption == "--several")
            bPlusieurs = true;
        else if (sOption == "--next-only")
            bSeulACote = true;
        else if (sOption == "--no-list")
            bSansListe = true;
        else if (sOption == "--splash" && bValeur)
            sSplash = argv[++i];
        else if (sOption == "--image-library" && bValeur)
            sBibliothequeImage = argv[++i];
        else if (sOption == "--splash-layout" && bValeur)
            sDisposition = argv[++i];
        else if (sOption == "--splash-message" && bValeur)
            sMessage = argv[++i];
        else if (sOption == "--splash-version" && bValeur)
            sVersion = argv[++i];
        else if (sOption == "--splash-style" && i + 2 < argc)
        {
            const std::string sQuel = argv[++i];
            // Short-circuit: the style text is consumed only when the target name is valid; either
            // failure ends with Usage.
            if ((sQuel != "message" && sQuel != "version") ||
                !bLitStyle(argv[++i], sQuel == "message" ? StyleMessage : StyleVersion))
                return Usage();
        }
        else
            return Usage();
    }
    for (const std::string& sNom : tabComposants)
    {
        // Component names go into the list as given, so a path is refused before anything is read.
        if (!bNomFichierNu(sNom))
        {
            std::fprintf(stderr, "QZPack: %s is not a bare file name\n", sNom.c_str());
            return 2;
        }
    }

    Octets fichier;
    Octets script;
    if (!bLit(sLanceur, fichier) || !bLit(argv[3], script))
    {
        std::fprintf(stderr, "QZPack: cannot read the launcher or the script\n");
        return 2;
    }
    // The container starts where the launcher ends.
    const uint64_t nConteneur = fichier.size();
    fichier.insert(fichier.end(), MARQUE_CONTENEUR, MARQUE_CONTENEUR + 8);
    // The script's size as 32 bits right after the marker, then the script itself.
    Ajoute32(fichier, static_cast<uint32_t>(script.size()));
    fichier.insert(fichier.end(), script.begin(), script.end());
    // Marker, size word and script together: a 100-byte script gives 112.
    const uint32_t nTailleConteneur = static_cast<uint32_t>(fichier.size() - nConteneur);
    Octets image;
    // No image is fine; a named image that cannot be read stops the run.
    if (!sSplash.empty() && !bLit(sSplash, image))
    {
        std::fprintf(stderr, "QZPack: cannot read the splash image\n");
        return 2;
    }
    // The image follows the container directly; with no image nImage equals nFin.
    const uint64_t nImage = fichier.size();
    fichier.insert(fichier.end(), image.begin(), image.end());
    const uint64_t nFin = fichier.size();
    // Final layout: launcher, container, image, trailer, with nFin the trailer's offset.
    fichier.insert(fichier.end(), FIN_FICHIER, FIN_FICHIER + sizeof(FIN_FICHIER));

    // The component list: the virtual machine, then each component.
    Octets liste(ENTETE_LISTE_QKL, ENTETE_LISTE_QKL + TAILLE_ENTETE_LISTE_QKL);
    // After the list header, the highest list version and a zero word.
    Ajoute16(liste, VERSION_QKL_MAX);
    Ajoute16(liste, 0);
    // Each entry: flag byte, name with a terminating zero, the number twice as 16-bit words, a
    // zero 32-bit word and nDernier.
    const auto Entree = [&liste](uint8_t nDrapeaux, const std::string& sNom, uint16_t nNumero,
                                 uint32_t nDernier) {
        liste.push_back(nDrapeaux);
        liste.insert(liste.end(), sNom.begin(), sNom.end());
        liste.push_back(0);
        Ajoute16(liste, nNumero);
        Ajoute16(liste, nNumero);
        Ajoute32(liste, 0);
        Ajoute32(liste, nDernier);
    };
    // The virtual machine is always the first entry, numbered 0.
    Entree(0x27, sVM, 0, 0);
    // Components are numbered from 100 in command-line order: two of them get 100 and 101.
    uint16_t nNumero = 100;
    for (const std::string& sNom : tabComposants)
        Entree(0x01, sNom, nNumero++, 0xFFFFFFFF);
    // A flag byte alone closes the list.
    liste.push_back(DRAPEAU_QKL_FIN);

    stInfoExe Info;
    // The trailer's offset is written here and again at INFOEXE_DECALAGE_FIN_2.
    Pose(Info, INFOEXE_DECALAGE_FIN, nFin, 8);
    Info.EcritTexte(INFOEXE_NOM_VM, TAILLE_TEXTE_INFOEXE, sVM);
    Pose(Info, INFOEXE_DECALAGE_CONTENEUR, nConteneur, 8);
    Pose(Info, INFOEXE_TAILLE_CONTENEUR, nTailleConteneur, 4);
    Pose(Info, INFOEXE_DECALAGE_FIN_2, nFin, 8);
    Pose(Info, INFOEXE_SEUL_A_COTE, bSeulACote ? 1 : 0, 4);
    // --no-list records size 0 here, while the list resource is still written below.
    Pose(Info, INFOEXE_TAILLE_LISTE, bSansListe ? 0 : liste.size(), 4);
    // 13, the trailer with its terminating zero.
    Pose(Info, INFOEXE_TAILLE_FIN, sizeof(FIN_FICHIER), 4);
    Pose(Info, INFOEXE_MOT_827, 1, 4);
    Pose(Info, INFOEXE_PLUSIEURS, bPlusieurs ? 1 : 0, 4);
    // The project name is the output's stem with .ZNP: "out/App.exe" gives "App.ZNP".
    Info.EcritTexte(INFOEXE_PROJET, TAILLE_TEXTE_INFOEXE,
                    std::filesystem::path(sSortie).stem().string() + ".ZNP");
    Pose(Info, INFOEXE_MOT_1112, 1, 4);
    // The default -1 is stored as 0xFFFFFFFF.
    Pose(Info, INFOEXE_LANGUE, static_cast<uint32_t>(nLangue), 4);
    Info.EcritTexte(INFOEXE_VERSION_REQUISE, TAILLE_VERSION_INFOEXE, sRequise);
    // Offset 0 marks the absence of an image; a real image always starts after the launcher and
    // container.
    Pose(Info, INFOEXE_DECALAGE_SPLASH, image.empty() ? 0 : nImage, 8);
    Pose(Info, INFOEXE_TAILLE_SPLASH, image.size(), 4);
    Info.EcritTexte(INFOEXE_NOM_IMAGE, TAILLE_TEXTE_INFOEXE, sBibliothequeImage);
    Info.EcritTexte(INFOEXE_TEXTE_IMAGE, 4, "PNG");
    PoseStyle(Info, INFOEXE_STYLE_MESSAGE, StyleMessage);
    Info.EcritTexte(INFOEXE_MESSAGE, TAILLE_TEXTE_SPLASH, sMessage);
    PoseStyle(Info, INFOEXE_STYLE_VERSION, StyleVersion);
    Info.EcritTexte(INFOEXE_VERSION, TAILLE_TEXTE_SPLASH, sVersion);
    // "centre" sets the first flag, "screen" the second, and any other layout, "strip" included,
    // leaves both at 0.
    Pose(Info, INFOEXE_SPLASH_CENTRE, sDisposition == "centre" ? 1 : 0, 4);
    Pose(Info, INFOEXE_SPLASH_ECRAN, sDisposition == "screen" ? 1 : 0, 4);
    Pose(Info, INFOEXE_MOT_2222, 4, 4);
    Pose(Info, INFOEXE_PARAM_1028, 14, 4);
    // The record's TAILLE_INFOEXE bytes, then resized to the resource's size with zeros added.
    Octets reglages(Info.abOctets, Info.abOctets + TAILLE_INFOEXE);
    reglages.resize(TAILLE_RESSOURCE_INFOEXE, 0);

    Octets ressources;
    // An empty leading entry, data size 0 with type and name as id 0, opens the 32-bit resource
    // file.
    AjouteRessource(ressources, u"", 0, 0, {});
    // Settings and component list share the type text INFOEXE and differ by id.
    AjouteRessource(ressources, u"INFOEXE", 0, ID_INFOEXE, reglages);
    AjouteRessource(ressources, u"INFOEXE", 0, ID_LISTE_QKL, liste);
    // Three path resources of TAILLE_FILEPATH zero bytes each.
    for (uint16_t nId : {ID_FILEPATH, uint16_t(ID_FILEPATH + 1), uint16_t(ID_FILEPATH + 2)})
        AjouteRessource(ressources, u"FILEPATH", 0, nId, Octets(TAILLE_FILEPATH, 0));
    for (uint16_t i = 0; i < 3; ++i)
    {
        // The bytes are copied as given on the command line, with no code page conversion; a text
        // not given stays all zeros.
        Octets texte(asTextes[i].begin(), asTextes[i].end());
        texte.resize(TAILLE_TEXTE_TELECHARGEMENT, 0);
        AjouteRessource(ressources, u"FRAMEWORK", 0,
                        static_cast<uint16_t>(ID_TEXTE_TELECHARGEMENT + i), texte);
    }

    // The resource file sits beside the output with the extension replaced: "out/App.exe" gives
    // "out/App.res".
    const std::string sRes =
        (std::filesystem::path(sSortie).parent_path() / std::filesystem::path(sSortie).stem())
            .string() +
        ".res";
    // Both files are truncated on opening, before either is written.
    std::ofstream sortie(sSortie, std::ios::binary | std::ios::trunc);
    std::ofstream res(sRes, std::ios::binary | std::ios::trunc);
    sortie.write(reinterpret_cast<const char*>(fichier.data()),
                 static_cast<std::streamsize>(fichier.size()));
    res.write(reinterpret_cast<const char*>(ressources.data()),
              static_cast<std::streamsize>(ressources.size()));
    // A stream that failed to open also fails its write, so one check covers opening and writing;
    // the message names only the output.
    if (!sortie || !res)
    {
        std::fprintf(stderr, "QZPack: cannot write %s\n", sSortie.c_str());
        return 2;
    }
    sortie.close();
    // Adds execute permission for owner and group, keeping the existing permissions.
    std::filesystem::permissions(
        sSortie, std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec,
        std::filesystem::perm_options::add);
    return 0;
}
