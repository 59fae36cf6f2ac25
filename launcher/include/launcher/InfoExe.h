// The settings record (INFOEXE 124) and the component list (INFOEXE 125) the build tool writes
// into the launcher: field offsets, bounded readers and the walk over the list's entries.
#pragma once

#include <platform/Types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Offsets of the settings record's fields (little-endian, unaligned).
enum eChampInfoExe : uint32_t
{
    INFOEXE_DECALAGE_FIN = 0,          // u64 file offset of the trailer
    INFOEXE_NOM_VM = 8,                // char[261] virtual machine library
    INFOEXE_NOM_IMAGE = 269,           // char[261] splash image library
    INFOEXE_CHEMIN_EXE = 530,          // char[261] path handed to the virtual machine (ANSI)
    INFOEXE_DECALAGE_CONTENEUR = 791,  // u64 file offset of the container
    INFOEXE_TAILLE_CONTENEUR = 799,    // u32
    INFOEXE_DECALAGE_FIN_2 = 803,      // u64 trailer offset again
    INFOEXE_SEUL_A_COTE = 811,         // u32 look only next to the executable
    INFOEXE_TAILLE_LISTE = 819,        // u32 bytes of the component list used
    INFOEXE_TAILLE_FIN = 823,          // u32 trailer size, 0 = none
    INFOEXE_MOT_827 = 827,             // u32 (1)
    INFOEXE_PLUSIEURS = 831,           // u32 non-zero: no single-instance check
    INFOEXE_PROJET = 835,              // char[261] project file name
    INFOEXE_DECALAGE_SPLASH = 1096,    // u64
    INFOEXE_TAILLE_SPLASH = 1104,      // u32, 0 = no splash window
    INFOEXE_TEXTE_IMAGE = 1108,        // char[4] handed to the image loader
    INFOEXE_MOT_1112 = 1112,           // u32 (1)
    INFOEXE_LANGUE = 1116,             // i32 language code (QK_SetParam 1001)
    INFOEXE_REPERTOIRE_RUNTIME = 1120, // u32 always 1 once loaded
    INFOEXE_VERSION_REQUISE = 1124,    // char[25] runtime version required
    INFOEXE_STYLE_MESSAGE = 1149,      // text style of the splash message
    INFOEXE_MESSAGE = 1434,            // char[101]
    INFOEXE_STYLE_LIGNE_2 = 1535,      // text style of a second line (left empty)
    INFOEXE_STYLE_VERSION = 1820,      // text style of the version line
    INFOEXE_VERSION = 2105,            // char[101], drawn as "Version %s"
    INFOEXE_SPLASH_CENTRE = 2206,      // u32 window of the image's size, texts drawn
    INFOEXE_SPLASH_ECRAN = 2214,       // u32 (centre word 0) window covering the screen
    INFOEXE_MOT_2222 = 2222,           // u32 (4)
    INFOEXE_PARAM_1028 = 2226,         // u32 (QK_SetParam 1028)
};

constexpr uint32_t TAILLE_TEXTE_INFOEXE = 261;
constexpr uint32_t TAILLE_VERSION_INFOEXE = 25;
constexpr uint32_t TAILLE_TEXTE_SPLASH = 101;
// A text style: i32 left, i32 top, char[261] face, u32 points, u32 bold, u32 colour, u32 right.
constexpr uint32_t TAILLE_STYLE_TEXTE = 285;
// The resource holds 2,328 bytes; the launcher keeps the first 2,230.
constexpr uint32_t TAILLE_RESSOURCE_INFOEXE = 2328;
constexpr uint32_t TAILLE_INFOEXE = 2230;
constexpr uint16_t ID_INFOEXE = 124;
constexpr uint16_t ID_LISTE_QKL = 125;
constexpr uint16_t ID_FILEPATH = 109;
constexpr uint32_t TAILLE_FILEPATH = 720;

// The launcher's copy of the settings. Every reader checks its field against the record, so a
// wrong offset answers 0 or an empty text instead of reading past it.
struct stInfoExe
{
    uint8_t abOctets[TAILLE_INFOEXE] = {};

    uint32_t nLit32(uint32_t nDecalage) const;
    uint64_t nLit64(uint32_t nDecalage) const;
    void Ecrit32(uint32_t nDecalage, uint32_t nValeur);
    // The 8-bit text of a fixed-size field, up to its first zero byte or its end.
    std::string_view sTexte(uint32_t nDecalage, uint32_t nTaille) const;
    // Writes the text zero-padded; one cut to the field keeps a zero byte at its end.
    void EcritTexte(uint32_t nDecalage, uint32_t nTaille, std::string_view sTexte);
};

// Copies the settings resource of the module and marks the runtime-directory search on (offset
// 1120 := 1). False when the resource is missing or shorter than the part kept.
bool bLitInfoExe(HMODULE hModule, stInfoExe& Info);

// The raw bytes of a resource of the module, with their size; null when absent.
const uint8_t* pDonneesRessource(HMODULE hModule, LPCWSTR pszNom, LPCWSTR pszType,
                                 uint32_t& nTaille);

// Component list ("***QKL list***" header, u16 version, 2 zero bytes, entries from offset 18).
constexpr char ENTETE_LISTE_QKL[] = "***QKL list***";
constexpr size_t TAILLE_ENTETE_LISTE_QKL = 14;
constexpr size_t DEBUT_ENTREES_QKL = 18;
constexpr uint16_t VERSION_QKL_MIN = 0x5800;
constexpr uint16_t VERSION_QKL_MAX = 0x5901;
constexpr uint8_t DRAPEAU_QKL_FIN = 0x80;
constexpr uint8_t DRAPEAU_QKL_RENOMME = 0x04;

struct stEntreeListeQKL
{
    uint8_t nDrapeaux = 0;
    std::string sNom;
    uint16_t nNumero = 0;
};

enum eEtatListeQKL
{
    LISTE_QKL_LUE,           // every entry read up to the end flag
    LISTE_QKL_NON_PARCOURUE, // wrong header or version: nothing to walk
    LISTE_QKL_MALFORMEE,     // an entry runs past the block, a name is not a bare file name, or
                             // the end flag is missing
};

// The entries of a list block. Nothing is answered for a list that is not read whole.
eEtatListeQKL nLitListeQKL(const uint8_t* pOctets, size_t nTaille,
                           std::vector<stEntreeListeQKL>& tabEntrees);

// A bare file name: not empty is not required (the list has an empty entry), but no separator
// and no "..".
bool bNomFichierNu(std::string_view sNom);

// The launcher's table of component file names.
struct stFichierComposant
{
    const char16_t* pszNom;
    uint32_t nNumero;
    uint32_t nDrapeaux;
};

// The row of a component number (first match), null when absent.
const stFichierComposant* pChercheFichierComposant(uint32_t nNumero);
// The whole table, and its number of rows.
const stFichierComposant* pFichiersComposants(size_t& nLignes);
