// A profile like the device access component's: an error table sorted by id that begins with a
// level-1 row and holds a duplicate id, and a plain 8-bit message block in code page 1252.
#include "ProfilEssaiTrie.h"

#include <runtime/errors/CXError.h>
#include <runtime/frame/ProfilComposante.h>

#include <iterator>

namespace
{
const STErrorDef tabErreurs[] = {
    {ERREUR_TRIEE_AUCUNE, 0, 0, NIVEAU_AUCUNE_ERREUR},
    {880002, MESSAGE_TRIE_REFUS, 0, NIVEAU_ERREUR_GRAVE},
    {880003, MESSAGE_TRIE_PREMIER, 1, NIVEAU_ERREUR},
    {880003, MESSAGE_TRIE_SECOND, 2, NIVEAU_ERREUR_GRAVE},
    {880005, MESSAGE_TRIE_FICHIER, 3, NIVEAU_ERREUR},
    {880007, MESSAGE_TRIE_REFUS, 4, NIVEAU_ERREUR},
    {880009, MESSAGE_TRIE_SECOND, 5, NIVEAU_ERREUR_GRAVE},
};

const stMessageModuleAnsi tabMessages[] = {
    {MESSAGE_TRIE_REFUS, "Op\xe9ration refus\xe9\x65."},
    {MESSAGE_TRIE_PREMIER, "Premier."},
    {MESSAGE_TRIE_SECOND, "Second."},
    {MESSAGE_TRIE_FICHIER, "Fichier <%1> \x80."},
};
} // namespace

const stProfilComposante gstProfilComposante = {
    .nNumero = 88,
    .nValeur = 1,
    .nDisposition = 5,
    .pszNomCourt = u"QZTrie",
    .pszNomComposante = u"QZTRIE.DLL",
    .pszVersion = u"14.00Zs",
    .tabDescription = {u"", u""},
    .pErreurs = tabErreurs,
    .nNbErreurs = static_cast<int32_t>(std::size(tabErreurs)),
    .bErreursTriees = true,
    .pMessagesAnsi = tabMessages,
    .nNbMessagesAnsi = static_cast<int32_t>(std::size(tabMessages)),
};
