// The library's own message texts, shared by every component: file and stream failures name the
// file as insert 1, and the default message stands in when nothing better is known.
#include "runtime/frame/MessagesModule.h"

#include <algorithm>
#include <iterator>

namespace
{
// Sorted by id.
const stMessageModule tabMessages[] = {
    {25193, u"Une erreur inattendue s'est produite.", u"An unexpected error occurred."},
    {28001, u"Les données du fichier <%1> n'ont pas pu être écrites sur le support.",
     u"The data of file <%1> could not be flushed to storage."},
    {28002, u"Le fichier <%1> n'a pu être ni ouvert ni créé.",
     u"File <%1> could neither be opened nor created."},
    {28003, u"La lecture du fichier <%1> a échoué.", u"Reading file <%1> failed."},
    {28004, u"La taille du fichier <%1> n'a pas pu être changée.",
     u"The size of file <%1> could not be changed."},
    {28005, u"Le positionnement dans le fichier <%1> a échoué.", u"Seeking in file <%1> failed."},
    {28008, u"L'écriture dans le fichier <%1> a échoué.", u"Writing to file <%1> failed."},
    {28009, u"L'écriture dans le fichier <%1> est incomplète.",
     u"Writing to file <%1> was incomplete."},
    {28010, u"La lecture de l'entête du fichier a échoué.", u"Reading the file's header failed."},
    {28011, u"La taille de l'entête du fichier <%1> est incorrecte.",
     u"The header size of file <%1> is wrong."},
    {28123, u"Le fichier <%1> n'a pas pu être supprimé.", u"File <%1> could not be deleted."},
    {28124, u"Le fichier <%2> n'a pas pu être renommé en <%1>.",
     u"File <%2> could not be renamed to <%1>."},
    {28125, u"Le fichier <%2> n'a pas pu être copié vers <%1>.",
     u"File <%2> could not be copied to <%1>."},
    {28126, u"Le répertoire <%1> n'a pas pu être créé.", u"Directory <%1> could not be created."},
    {28127, u"Le répertoire <%1> n'a pas pu être supprimé.",
     u"Directory <%1> could not be removed."},
    {28128, u"L'état du fichier <%1> n'est pas accessible.",
     u"The status of file <%1> cannot be read."},
    {28129, u"La date et l'heure du fichier <%1> n'ont pas pu être converties.",
     u"The date and time of file <%1> could not be converted."},
    {28130, u"Les attributs %1!d! du fichier <%2> ne sont pas accessibles.",
     u"Attributes %1!d! of file <%2> cannot be accessed."},
    {28131, u"Le chemin complet de <%1> n'a pas pu être déterminé.",
     u"The full path of <%1> could not be determined."},
    {28132, u"La version du système n'a pas pu être obtenue.",
     u"The system version could not be obtained."},
    {28133, u"Le répertoire temporaire n'a pas pu être déterminé.",
     u"The temporary directory could not be determined."},
    {28134, u"Aucun fichier temporaire n'a pu être créé dans <%1> avec le préfixe <%2>.",
     u"No temporary file could be created in <%1> with prefix <%2>."},
    {28135, u"La recherche de fichiers n'a pas pu commencer.", u"The file search could not start."},
    {28136, u"La recherche de fichiers n'a pas pu continuer.",
     u"The file search could not continue."},
    {28137, u"La recherche de fichiers n'a pas pu être fermée.",
     u"The file search could not be closed."},
    {28138, u"L'espace libre du disque <%1> n'a pas pu être déterminé.",
     u"The free space of disk <%1> could not be determined."},
    {28139, u"Le fichier <%1> n'a pas pu être ouvert.", u"File <%1> could not be opened."},
    {28140, u"Le fichier <%1> n'a pas pu être créé.", u"File <%1> could not be created."},
    {28145,
     u"La zone de %3!d! octets à la position %2!d! du fichier <%1> n'a pas pu être "
     u"verrouillée.",
     u"The %3!d!-byte range at offset %2!d! of file <%1> could not be locked."},
    {28146,
     u"La zone de %3!d! octets à la position %2!d! du fichier <%1> n'a pas pu être "
     u"déverrouillée.",
     u"The %3!d!-byte range at offset %2!d! of file <%1> could not be unlocked."},
    {28150, u"Une valeur de type %1!d! ne peut pas être convertie en type %2!d! (code %3!d!).",
     u"A value of type %1!d! cannot be converted to type %2!d! (code %3!d!)."},
    {28238, u"Une version du fichier d'éléments n'a pas pu être lue.",
     u"A version of the element file could not be read."},
    {28239, u"L'élément %1!u! du fichier n'a pas pu être lu.",
     u"Element %1!u! of the file could not be read."},
    {28240, u"La liste des versions du fichier <%1> n'a pas pu être lue.",
     u"The version list of file <%1> could not be read."},
    {28259, u"Le fichier <%1> n'est pas du type attendu.",
     u"File <%1> is not of the expected type."},
    {28307, u"Le répertoire du programme n'a pas pu être déterminé.",
     u"The program's directory could not be determined."},
    {28428, u"La version %1!u! n'existe pas dans le fichier.",
     u"Version %1!u! does not exist in the file."},
    {28555, u"Le fichier <%2> n'est pas un fichier de la version %1.",
     u"File <%2> is not a version %1 file."},
    {28901, u"Le fichier a été écrit par %1 (format d'entête %2!u!).",
     u"The file was written by %1 (header format %2!u!)."},
    {28902, u"Le fichier a été écrit par %1 (format d'entête %2!u!, révision %3!u!).",
     u"The file was written by %1 (header format %2!u!, revision %3!u!)."},
};
} // namespace

// Looks up a message by id and answers its table entry, which pairs the id with its two texts, or
// nullptr when the id is absent. The table must stay sorted by ascending id, because the search is
// binary. An entry placed out of order is not reported; lookups for it and for some of its
// neighbours then fail. Choosing which of the two texts to show and filling its inserts is left to
// the caller.
const stMessageModule* pGetMessageBibliotheque(uint32_t nId)
{
    // One past the last entry; the search answers it when every id is smaller than nId, so it
    // doubles as the "not found" mark.
    const auto* pFin = std::end(tabMessages);
    // lower_bound with "entry id < searched id" yields the first entry whose id is not below nId,
    // in logarithmic time. For 28003 it lands on that entry. For 28006, which has no entry, it
    // lands on 28008. With duplicate ids the first of them would be returned.
    const auto* p = std::lower_bound(
        std::begin(tabMessages), pFin, nId,
        [](const stMessageModule& Message, uint32_t nCherche) { return Message.nId < nCherche; });
    // The end test must come first: an id above the highest one (28902) yields pFin, which must
    // not be dereferenced. The equality test turns the insertion point into an exact match, so
    // 28006 gives nullptr rather than the 28008 text.
    return p != pFin && p->nId == nId ? p : nullptr;
}
