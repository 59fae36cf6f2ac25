// The message block, laid out at compile time: an index of lengths, then records of two id
// bytes ((id / 255) + 1, (id mod 255) + 1, so that neither is zero), the text and a zero byte,
// sorted by id between a start and an end marker.
#include "MessagesCE.h"

#include <array>
#include <mutex>

namespace
{
// One message in source form, which ConstruitBloc turns into a record. Any text after an embedded
// zero byte would be dropped, because nLongueur and the copy loop both stop at the first zero.
struct stTexteBloc
{
    // Must stay above 0, strictly ascending and unique across the table; bTrie fails the build
    // otherwise.
    uint16_t nId;
    const char* pszTexte;
};

// Kept in ascending id order, which the binary search in pszTexteMessageCE relies on. Adding or
// removing a row also means changing NB_ENREGISTREMENTS_BLOC, or the static_assert below fails.
constexpr stTexteBloc gtabTextes[] = {
    {3726, "La base de donn\xE9"
           "es '%1' n'est pas ouverte."},
    {3727, "La base de donn\xE9"
           "es '%1' ('%2') est d\xE9"
           "j\xE0"
           " ouverte."},
    {3728, "Impossible d'ouvrir le fichier de base de donn\xE9"
           "es '%1' sur le pocket."},
    {3729, "Impossible d'ouvrir le fichier '%1'."},
    {3730, "Le fichier '%1' n'est pas ouvert."},
    {3731, "Echec de positionnement dans le fichier '%1'."},
    {3732, "Impossible de lire l'enregistrement demand\xE9"
           " dans le fichier '%1'."},
    {3733, "Il n'y a pas d'enregistrement courant. Impossible d'acc\xE9"
           "der \xE0"
           " la colonne %2!d!."},
    {3734, "L'indice de la colonne <%2!d!> n'est pas valide. Il doit \xEA"
           "tre compris entre 1 et %3!d!."},
    {3735, "Le type (%3!d!) de la colonne %2!d! du fichier '%1' est inconnu ou invalide."},
    {3736, "Le type d'information demand\xE9"
           " n'est pas disponible."},
    {3738, "Erreur lors de l'\xE9"
           "criture de l'enregistrement dans le fichier '%1' sur le pocket."},
    {3739, "La colonne '%2' n'existe pas dans le fichier '%1'."},
    {3745, "La valeur n'est pas compatible avec le type de la colonne."},
    {3746, "Impossible de supprimer l'enregistrement num\xE9"
           "ro %1!d!."},
    {3747, "Il n'y a pas d'enregistrement courant. Impossible d'acc\xE9"
           "der \xE0"
           " la colonne '%2'."},
    {3748, "Il n'y a pas d'enregistrement courant. Impossible d'acc\xE9"
           "der \xE0"
           " la colonne d'identifiant '%2!08x!'."},
    {3749, "Il n'y a pas d'enregistrement courant dans le fichier '%1'."},
    {3750, "Aucune description des colonnes du fichier '%1' est disponible."},
    {3751, "Impossible de lire l'enregistrement demand\xE9"
           "."},
    {3753, "Impossible de commencer une recherche sur le fichier '%1' avec la colonne sp\xE9"
           "cifi\xE9"
           "e.\nLa colonne n'est pas une cl\xE9"
           " du fichier."},
    {3754, "Impossible de commencer une recherche sur la colonne '%2' du fichier '%1'.\nLa colonne "
           "n'est pas une cl\xE9"
           " du fichier."},
    {3755,
     "La fonction cdbLitPr\xE9"
     "c\xE9"
     "dent ne peut pas \xEA"
     "tre utilis\xE9"
     "e pendant une recherche. Utilisez cdbAnnuleRecherche() pour terminer la recherche en cours."},
    {3838, "Impossible de r\xE9"
           "cup\xE9"
           "rer l'\xE9"
           "tat de l'alimentation."},
    {3839,
     "La condition de recherce cdbCommencePar n'est possible que sur les colonnes de type cha\xEE"
     "ne."},
    {3880, "Impossible d'initialiser le module d'acc\xE8"
           "s aux fonctions SIM"},
    {3881, "Erreur lors de la lecture du r\xE9"
           "pertoire (Index : %1!d!, R\xE9"
           "pertoire : %2!d!)"},
    {3882, "Il n'y a pas de carte SIM disponible."},
    {3887, "Erreur lors de l'\xE9"
           "criture du r\xE9"
           "pertoire (Index : %1!d!, R\xE9"
           "pertoire : %2!d!)"},
    {3888, "Erreur lors de la suppression dans le r\xE9"
           "pertoire (Index : %1!d!, R\xE9"
           "pertoire : %2!d!)"},
    {3889, "Impossible de lire le nombre de contacts dans le r\xE9"
           "pertoire (R\xE9"
           "pertoire : %1!d!)."},
    {4825, "La colonne '%2' du fichier '%1' est en lecture seule."},
    {4828, "Le fichier '%1' ne g\xE8"
           "re pas les colonnes nomm\xE9"
           "es."},
    {4829, "Le fichier '%1' ne g\xE8"
           "re pas les colonnes num\xE9"
           "rot\xE9"
           "es."},
    {5242, "Impossible de convertir la valeur en DateHeure."},
    {5243, "Impossible de convertir la valeur. V\xE9"
           "rifiez que le premier param\xE8"
           "tre est bien un DateHeure valide."},
    {5244, "La fonction d'\xE9"
           "num\xE9"
           "ration des fen\xEA"
           "tres a renvoy\xE9"
           " une erreur."},
    {5245, "Impossible de r\xE9"
           "cup\xE9"
           "rer le titre de la fen\xEA"
           "tre."},
    {28001, "Impossible de vider les caches du fichier <%1!s!>."},
    {28002, "Impossible d'ouvrir ou de cr\xE9"
            "er le fichier <%1!s!>."},
    {28003, "Impossible de lire le fichier <%1!s!>."},
    {28004, "Impossible de changer la taille du fichier <%1!s!>."},
    {28005, "Impossible de se repositionner dans le fichier <%1!s!>."},
    {28008, "Impossible d'\xE9"
            "crire dans le fichier <%1!s!>."},
    {28123, "Impossible de supprimer le fichier <%1!s!>."},
    {28124, "Impossible de renommer le fichier <%2!s!> en <%1!s!>."},
    {28125, "Impossible de copier le fichier <%2!s!> vers <%1!s!>."},
    {28126, "Impossible de cr\xE9"
            "er le r\xE9"
            "pertoire <%1!s!>."},
    {28127, "Impossible de supprimer le r\xE9"
            "pertoire <%1!s!>."},
    {28128, "Impossible d'acc\xE9"
            "der aux statuts du fichier <%1!s!>."},
    {28129, "Impossible d'effectuer les conversions qui s'imposent sur la date et l'heure du "
            "fichier <%1!s!>."},
    {28130, "Impossible de d\xE9"
            "finir les attributs %1!d! sur le fichier <%2!s!>."},
    {28131, "Impossible de d\xE9"
            "terminer le chemin complet du fichier <%1!s!>."},
    {28132, "Impossible d'obtenir des informations sur la version de l'OS."},
    {28133, "Impossible de d\xE9"
            "terminer le r\xE9"
            "pertoire temporaire."},
    {28134, "Impossible de cr\xE9"
            "er le fichier temporaire dans le r\xE9"
            "pertoire <%1!s!> avec pour pr\xE9"
            "fixe <%2!s!>."},
    {28135, "Impossible de d\xE9"
            "buter le parcours de fichiers."},
    {28136, "Impossible de poursuivre le parcours de fichiers."},
    {28137, "Impossible de clore le parcours de fichiers."},
    {28138, "Impossible de d\xE9"
            "terminer l'espace libre du disque <%1!s!>."},
    {28139, "Impossible d'ouvrir le fichier <%1!s!>."},
    {28140, "Impossible de cr\xE9"
            "er le fichier <%1!s!>."},
    {28145, "Impossible de bloquer le fichier <%1!s!> \xE0"
            " l'offset <%2!d!> sur <%3!d!> octets."},
    {28146, "Impossible de d\xE9"
            "bloquer le fichier <%1!s!> \xE0"
            " l'offset <%2!d!> sur <%3!d!> octets."},
    {28227, "Impossible de d\xE9"
            "terminer le chemin UNC de <%1!s!>."},
    {28248, "Impossible d'obtenir la liste des disques du syst\xE8"
            "me valides."},
    {28307, "Impossible de d\xE9"
            "terminer le r\xE9"
            "pertoire en cours."},
};

// Texts of the first and last records. They take part in the block bytes and the length index like
// any message, but the search range never reaches them.
constexpr const char* DEBUT_BLOC = "ORVANE RES BLOC ANSI START";
constexpr const char* FIN_BLOC = "ORVANE RES BLOC ANSI STOP";
constexpr size_t NB_TEXTES = sizeof(gtabTextes) / sizeof(gtabTextes[0]);
// Ties this table to the record count the header exports, so the arrays sized by that count cannot
// disagree with the table.
static_assert(NB_TEXTES + 2 == NB_ENREGISTREMENTS_BLOC);

// A constexpr strlen, so block sizes and lengths can be computed at compile time; it stops at the
// first zero byte.
constexpr size_t nLongueur(const char* psz)
{
    size_t n = 0;
    while (psz[n] != 0)
        ++n;
    return n;
}

constexpr const char* pszTexteEnregistrement(size_t k)
{
    // Maps record k to its text: 0 is the start marker, 1 to NB_TEXTES is table row k - 1, and
    // anything after that is the end marker.
    return k == 0 ? DEBUT_BLOC : k <= NB_TEXTES ? gtabTextes[k - 1].pszTexte : FIN_BLOC;
}

// Each record costs its text length plus 3 bytes: two id bytes and the closing zero. With the
// 26-character start marker, the first record takes 29 bytes.
constexpr size_t nTailleBloc()
{
    size_t n = 0;
    for (size_t k = 0; k < NB_ENREGISTREMENTS_BLOC; ++k)
        n += 3 + nLongueur(pszTexteEnregistrement(k));
    return n;
}

// Checks that ids strictly increase, which also rules out duplicates. It also checks that the
// first id is above the start marker's 0 and the last is below 0xFFFF.
constexpr bool bTrie()
{
    for (size_t k = 1; k < NB_TEXTES; ++k)
    {
        if (gtabTextes[k - 1].nId >= gtabTextes[k].nId)
            return false;
    }
    return gtabTextes[0].nId > 0 && gtabTextes[NB_TEXTES - 1].nId < 0xFFFF;
}
static_assert(bTrie(), "the block is searched by id: texts sorted, between the markers");

// Writes the records back to back in the order pszTexteEnregistrement gives. n ends exactly at
// nTailleBloc(), since both walk the same texts with the same 3-byte overhead.
constexpr std::array<uint8_t, nTailleBloc()> ConstruitBloc()
{
    std::array<uint8_t, nTailleBloc()> tab{};
    size_t n = 0;
    for (size_t k = 0; k < NB_ENREGISTREMENTS_BLOC; ++k)
    {
        // The end marker gets fixed 0xFF 0xFF bytes instead of an encoded id. nIdEnregistrement
        // would read them as 254 * 255 + 254 = 64769, but the search never probes this record.
        if (k == NB_ENREGISTREMENTS_BLOC - 1)
        {
            tab[n++] = 0xFF;
            tab[n++] = 0xFF;
        }
        else
        {
            // The start marker encodes id 0, which gives the bytes 1 and 1.
            const uint16_t nId = k == 0 ? 0 : gtabTextes[k - 1].nId;
            // Example: 3726 / 255 = 14 and 3726 % 255 = 156, so the record starts with 15, 157.
            // The + 1 on each byte keeps both of them nonzero.
            tab[n++] = static_cast<uint8_t>(nId / 255 + 1);
            tab[n++] = static_cast<uint8_t>(nId % 255 + 1);
        }
        // Copies the code page bytes as they stand, so \xE9 in the source lands as the byte 0xE9.
        for (const char* p = pszTexteEnregistrement(k); *p != 0; ++p)
            tab[n++] = static_cast<uint8_t>(*p);
        // This closing zero lets pszTexteMessageCE hand out a pointer into the block as an
        // ordinary C string.
        tab[n++] = 0;
    }
    return tab;
}

// 0, then the length of every record's text but the last.
constexpr std::array<uint16_t, NB_ENREGISTREMENTS_BLOC> ConstruitIndex()
{
    std::array<uint16_t, NB_ENREGISTREMENTS_BLOC> tab{};
    for (size_t k = 1; k < NB_ENREGISTREMENTS_BLOC; ++k)
        tab[k] = static_cast<uint16_t>(nLongueur(pszTexteEnregistrement(k - 1)));
    return tab;
}

// Both are built at compile time; only the record offsets are computed at run time.
constexpr auto gtabIndex = ConstruitIndex();
constexpr auto gtabBloc = ConstruitBloc();

// Record offsets, made from the index on first use.
std::array<size_t, NB_ENREGISTREMENTS_BLOC> gtabDebuts;
// Guards the one-time fill of gtabDebuts against concurrent first calls to pszTexteMessageCE.
std::once_flag gDebutsFaits;

// Each record starts where the previous one ended: previous start, plus the previous text length
// (gtabIndex[k]), plus 3. Record 1 starts at 0 + 26 + 3 = 29, and its text at 31.
void CalculeDebuts()
{
    gtabDebuts[0] = 0;
    for (size_t k = 1; k < NB_ENREGISTREMENTS_BLOC; ++k)
        gtabDebuts[k] = gtabDebuts[k - 1] + gtabIndex[k] + 3;
}

// Inverts the id encoding: bytes 15 and 157 give 14 * 255 + 156 = 3726. It reads gtabDebuts, so it
// is only meaningful after the call_once in pszTexteMessageCE.
uint32_t nIdEnregistrement(size_t k)
{
    const uint8_t* p = gtabBloc.data() + gtabDebuts[k];
    return (uint32_t{p[0]} - 1) * 255 + (uint32_t{p[1]} - 1);
}
} // namespace

const char* pszTexteMessageCE(uint16_t nId)
{
    // Without this call, gtabDebuts keeps the all-zero value of static initialization, and every
    // probe would read the start record.
    std::call_once(gDebutsFaits, CalculeDebuts);
    // The markers bound the search: only the records between them hold messages.
    size_t nBas = 1;
    // Exclusive upper bound at the end marker's index, 68, so nMilieu stays within 1 to 67.
    size_t nHaut = NB_ENREGISTREMENTS_BLOC - 1;
    while (nBas < nHaut)
    {
        // Trace for 3729: the probes hit records 34 (4829), 17 (3748), 9 (3734), 5 (3730) and 3
        // (3728), then record 4, which holds 3729.
        const size_t nMilieu = nBas + (nHaut - nBas) / 2;
        const uint32_t nIdMilieu = nIdEnregistrement(nMilieu);
        if (nIdMilieu == nId)
            return reinterpret_cast<const char*>(gtabBloc.data() + gtabDebuts[nMilieu] + 2);
        // nIdMilieu is uint32_t and nId is uint16_t; the comparison widens nId, so the ids compare
        // by value.
        if (nIdMilieu < nId)
            nBas = nMilieu + 1;
        else
            nHaut = nMilieu;
    }
    // Reached when the range empties, for example for 3737, which falls between 3736 and 3738 but
    // has no row.
    return nullptr;
}

// Hands out the whole block, markers included. nTaille is set on every call, to the sum of all
// text lengths plus 3 per record.
const uint8_t* pGetBlocMessagesCE(size_t& nTaille)
{
    nTaille = gtabBloc.size();
    return gtabBloc.data();
}

// Gives 69 lengths, the first being 0. A caller can rebuild the record offsets from it the way
// CalculeDebuts does, without waiting for the first lookup.
const uint16_t* pGetIndexMessagesCE()
{
    return gtabIndex.data();
}
