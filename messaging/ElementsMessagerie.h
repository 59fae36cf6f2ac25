// The four kinds of items of the contact, appointment and task folders (contacts, distribution
// lists, appointments, tasks): which cursor of the session walks each, its message class, its
// errors, and how an item is read into the host's record and the record written into an item.
#pragma once

#include <cstddef>
#include <cstdint>

class CCurseurDossier;
class CProprietesMAPI;
class CSessionMessagerie;

// Answers of a kind's reader.
enum eLectureElement : int32_t
{
    LECTURE_ECHEC = 0,  // a fetch failed (reported)
    LECTURE_FAITE = 1,  // the record holds the item
    LECTURE_AUTRE = -1, // the item is not of the kind (nothing recorded, record unchanged)
};

struct stGenreElement
{
    CCurseurDossier& (CSessionMessagerie::*pfnCurseur)();
    // Message class of the kind's items (walks filter on it, reads check it); null: any item.
    const char16_t* pszClasse;
    uint32_t nErreurSansCourant; // modify or delete without a current item
    uint32_t nErreurLecture;     // an identifier that names no item of the kind
    // Modify and delete need the session's logon (they answer 0 without an error otherwise).
    bool bSessionRequise;
    size_t nIdentifiant; // offset of the record's identifier text
    // A modify also gives the record the item's identifier.
    bool bIdentifiantModifie;
    // Resets the record before the walk opens an item (null: the reader resets it).
    void (*pfnVide)(void* pRecord);
    eLectureElement (*pfnLit)(CSessionMessagerie& Session, CProprietesMAPI& Element, void* pRecord);
    // One SetProps of the record's values; false with the error set and nothing written.
    bool (*pfnEcrit)(CSessionMessagerie& Session, CProprietesMAPI& Element, void* pRecord);
};

extern const stGenreElement gstGenreContact;
extern const stGenreElement gstGenreListe;
extern const stGenreElement gstGenreRendezVous;
extern const stGenreElement gstGenreTache;
