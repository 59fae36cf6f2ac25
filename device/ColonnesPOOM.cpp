// Column tables of the three Pocket Outlook kinds and the map of the language properties.
#include "ColonnesPOOM.h"

#include "NomsCE.h"

#include <platform/PocketOutlook.h>
#include <platform/Text.h>

#include <iterator>

namespace
{
// Each table's order gives the column positions used by position-based access and the indexes
// gtabSuite names, so inserting or moving an entry shifts those positions and the language
// properties built on them. AllDayEvent is an item property whose column name differs from it.
constexpr stColonnePOOM gtabRendezVous[] = {
    {0x0037001F, TYPE_POOM_TEXTE, u"Subject"},
    {0x4208001F, TYPE_POOM_TEXTE, u"Location"},
    {0x420D0040, TYPE_POOM_DATEHEURE, u"Start"},
    {0x42130003, TYPE_POOM_ENTIER, u"Duration"},
    {PROP_POOM_JOURNEE_ENTIERE, TYPE_POOM_ENTIER, u"JourneeEntiere", u"AllDayEvent"},
    {0x45030002, TYPE_POOM_BOOLEEN, u"ReminderSet"},
    {0x000F0002, TYPE_POOM_ENTIER, u"BusyStatus"},
    {0x00040002, TYPE_POOM_ENTIER, u"Sensitivity"},
    {0x00170041, TYPE_POOM_TEXTE, u"Body"},
    {0x45010003, TYPE_POOM_ENTIER, u"ReminderMinutesBeforeStart"},
    {0x00160041, TYPE_POOM_TEXTE, u"Categories"},
};

// 47 entries: properties 1 to 46 are entries 0 to 45 in this order, and the last one, Categories
// at index 46, is reached only as property 67.
constexpr stColonnePOOM gtabContacts[] = {
    {0x3A11001F, TYPE_POOM_TEXTE, u"LastName"},
    {0x3A06001F, TYPE_POOM_TEXTE, u"FirstName"},
    {0x4024001F, TYPE_POOM_TEXTE, u"MiddleName"},
    {0x4023001F, TYPE_POOM_TEXTE, u"Title"},
    {0x3A05001F, TYPE_POOM_TEXTE, u"Suffix"},
    {0x4006001F, TYPE_POOM_TEXTE, u"Children"},
    {0x400A001F, TYPE_POOM_TEXTE, u"Spouse"},
    {0x4013001F, TYPE_POOM_TEXTE, u"FileAs"},
    {0x3A16001F, TYPE_POOM_TEXTE, u"CompanyName"},
    {0x3A18001F, TYPE_POOM_TEXTE, u"Department"},
    {0x3A19001F, TYPE_POOM_TEXTE, u"OfficeLocation"},
    {0x4045001F, TYPE_POOM_TEXTE, u"BusinessAddressStreet"},
    {0x4048001F, TYPE_POOM_TEXTE, u"BusinessAddressPostalCode"},
    {0x4046001F, TYPE_POOM_TEXTE, u"BusinessAddressCity"},
    {0x4047001F, TYPE_POOM_TEXTE, u"BusinessAddressState"},
    {0x4049001F, TYPE_POOM_TEXTE, u"BusinessAddressCountry"},
    {0x3A08001F, TYPE_POOM_TEXTE, u"BusinessTelephoneNumber"},
    {0x4007001F, TYPE_POOM_TEXTE, u"Business2TelephoneNumber"},
    {0x3A24001F, TYPE_POOM_TEXTE, u"BusinessFaxNumber"},
    {0x4040001F, TYPE_POOM_TEXTE, u"HomeAddressStreet"},
    {0x4043001F, TYPE_POOM_TEXTE, u"HomeAddressPostalCode"},
    {0x4041001F, TYPE_POOM_TEXTE, u"HomeAddressCity"},
    {0x4042001F, TYPE_POOM_TEXTE, u"HomeAddressState"},
    {0x4044001F, TYPE_POOM_TEXTE, u"HomeAddressCountry"},
    {0x3A09001F, TYPE_POOM_TEXTE, u"HomeTelephoneNumber"},
    {0x3A2F001F, TYPE_POOM_TEXTE, u"Home2TelephoneNumber"},
    {0x3A25001F, TYPE_POOM_TEXTE, u"HomeFaxNumber"},
    {0x3A1C001F, TYPE_POOM_TEXTE, u"MobileTelephoneNumber"},
    {0x4009001F, TYPE_POOM_TEXTE, u"PagerNumber"},
    {0x4008001F, TYPE_POOM_TEXTE, u"WebPage"},
    {0x3A1E001F, TYPE_POOM_TEXTE, u"CarTelephoneNumber"},
    {0x4083001F, TYPE_POOM_TEXTE, u"Email1Address"},
    {0x4093001F, TYPE_POOM_TEXTE, u"Email2Address"},
    {0x40A3001F, TYPE_POOM_TEXTE, u"Email3Address"},
    {0x4002001F, TYPE_POOM_TEXTE, u"AssistantName"},
    {0x4004001F, TYPE_POOM_TEXTE, u"AssistantTelephoneNumber"},
    {0x404A001F, TYPE_POOM_TEXTE, u"OtherAddressStreet"},
    {0x404D001F, TYPE_POOM_TEXTE, u"OtherAddressPostalCode"},
    {0x404B001F, TYPE_POOM_TEXTE, u"OtherAddressCity"},
    {0x404C001F, TYPE_POOM_TEXTE, u"OtherAddressState"},
    {0x404E001F, TYPE_POOM_TEXTE, u"OtherAddressCountry"},
    {0x00170041, TYPE_POOM_TEXTE, u"Body"},
    {0x3A1D001F, TYPE_POOM_TEXTE, u"RadioTelephoneNumber"},
    {0x40010040, TYPE_POOM_DATE, u"Birthday"},
    {0x40030040, TYPE_POOM_DATE, u"Anniversary"},
    {0x3A17001F, TYPE_POOM_TEXTE, u"JobTitle"},
    {0x00160041, TYPE_POOM_TEXTE, u"Categories"},
};

// Ten entries; DateCompleted sits last at index 9, yet property 62 reads it, between DueDate and
// ReminderSet.
constexpr stColonnePOOM gtabTaches[] = {
    {0x0037001F, TYPE_POOM_TEXTE, u"Subject"},
    {0x00170041, TYPE_POOM_TEXTE, u"Body"},
    {0x41040040, TYPE_POOM_DATEHEURE, u"StartDate"},
    {0x41050040, TYPE_POOM_DATEHEURE, u"DueDate"},
    {0x45030002, TYPE_POOM_BOOLEEN, u"ReminderSet"},
    {0x00260003, TYPE_POOM_ENTIER, u"Importance"},
    {0x410F0002, TYPE_POOM_BOOLEEN, u"Complete"},
    {0x00040002, TYPE_POOM_ENTIER, u"Sensitivity"},
    {0x00160041, TYPE_POOM_TEXTE, u"Categories"},
    {0x410F0040, TYPE_POOM_DATEHEURE, u"DateCompleted"},
};

// The recurrence is no column: it has no name and is reached by its identifier.
constexpr stColonnePOOM gRecurrence = {PROP_POOM_RECURRENCE, TYPE_POOM_ENTIER, nullptr,
                                       u"RecurrenceType"};

// GenrePOOM indexes this array with eGenrePOOM, so the order must stay appointments, contacts,
// tasks to match the enum's values 0, 1, 2. The counts come from the arrays themselves, so adding
// a column needs no count change here.
constexpr stGenrePOOM gtabGenres[] = {
    {u"Appointments Database", olFolderCalendar, gtabRendezVous,
     static_cast<int32_t>(std::size(gtabRendezVous))},
    {u"Contacts Database", olFolderContacts, gtabContacts,
     static_cast<int32_t>(std::size(gtabContacts))},
    {u"Tasks Database", olFolderTasks, gtabTaches, static_cast<int32_t>(std::size(gtabTaches))},
};

// Properties 47 to 69 after the 46 contact columns: {kind, index in its column table}.
struct stProprieteSuite
{
    eGenrePOOM nGenre;
    int32_t nColonne; // -1: the recurrence
};
// Entry k serves property 47 + k. Example: property 62 gives k = 15, the fifth tasks entry,
// {POOM_TACHES, 9}, which is DateCompleted; property 57 gives k = 10, the recurrence.
constexpr stProprieteSuite gtabSuite[] = {
    // 47-57: appointments (subject ... reminder minutes, then the recurrence).
    {POOM_RENDEZ_VOUS, 0},
    {POOM_RENDEZ_VOUS, 1},
    {POOM_RENDEZ_VOUS, 2},
    {POOM_RENDEZ_VOUS, 3},
    {POOM_RENDEZ_VOUS, 4},
    {POOM_RENDEZ_VOUS, 5},
    {POOM_RENDEZ_VOUS, 6},
    {POOM_RENDEZ_VOUS, 7},
    {POOM_RENDEZ_VOUS, 8},
    {POOM_RENDEZ_VOUS, 9},
    {POOM_RENDEZ_VOUS, -1},
    // 58-66: tasks, the completion date before the reminder.
    {POOM_TACHES, 0},
    {POOM_TACHES, 1},
    {POOM_TACHES, 2},
    {POOM_TACHES, 3},
    {POOM_TACHES, 9},
    {POOM_TACHES, 4},
    {POOM_TACHES, 5},
    {POOM_TACHES, 6},
    {POOM_TACHES, 7},
    // 67-69: the categories of contacts, appointments and tasks.
    {POOM_CONTACTS, 46},
    {POOM_RENDEZ_VOUS, 10},
    {POOM_TACHES, 8},
};
constexpr int32_t NB_PROPRIETES_CONTACT = 46;
// 11 appointment, 9 task and 3 category entries make 23; adding one to gtabSuite without raising
// NB_PROPRIETES_POOM stops the build here.
static_assert(NB_PROPRIETES_CONTACT + std::size(gtabSuite) == NB_PROPRIETES_POOM);
} // namespace

// No range check: nGenre must be one of the three enumerators, as the array is indexed directly.
const stGenrePOOM& GenrePOOM(eGenrePOOM nGenre)
{
    return gtabGenres[nGenre];
}

// Linear scan of the three kinds where the first match wins; the pointer is into a static table,
// so it stays valid for the whole program.
const stGenrePOOM* pGenrePOOM(const char16_t* pszTable)
{
    for (const stGenrePOOM& Genre : gtabGenres)
    {
        if (bMemeNomCE(Genre.pszTable, pszTable))
            return &Genre;
    }
    return nullptr;
}

// Only named columns match: the recurrence lives outside the column tables with a null name, so
// only its identifier finds it.
const stColonnePOOM* pColonnePOOM(const stGenrePOOM& Genre, const char16_t* pszNom)
{
    for (int32_t i = 0; i < Genre.nColonnes; ++i)
    {
        if (nCompareChaine(Genre.pColonnes[i].pszNom, pszNom, 1) == 0)
            return &Genre.pColonnes[i];
    }
    return nullptr;
}

// The search stays within one kind, so identifiers shared by several tables, such as Body's,
// resolve to that kind's own entry. Only when no column matches does the recurrence come back, and
// only for the calendar folder; contacts and tasks get null.
const stColonnePOOM* pColonnePOOMId(const stGenrePOOM& Genre, CEPROPID nPropId)
{
    for (int32_t i = 0; i < Genre.nColonnes; ++i)
    {
        if (Genre.pColonnes[i].nPropId == nPropId)
            return &Genre.pColonnes[i];
    }
    if (nPropId == PROP_POOM_RECURRENCE && Genre.nDossier == olFolderCalendar)
        return &gRecurrence;
    return nullptr;
}

bool bProprietePOOM(int32_t nIndex, CEPROPID& nPropId, const char16_t*& pszTable)
{
    // Out of range, including 0, returns false with both outputs left untouched.
    if (nIndex < 1 || nIndex > NB_PROPRIETES_POOM)
        return false;
    const stGenrePOOM* pGenre;
    const stColonnePOOM* pColonne;
    // Contacts map directly: property 12 is entry 11, BusinessAddressStreet, of the Contacts
    // Database.
    if (nIndex <= NB_PROPRIETES_CONTACT)
    {
        pGenre = &GenrePOOM(POOM_CONTACTS);
        pColonne = &pGenre->pColonnes[nIndex - 1];
    }
    else
    {
        const stProprieteSuite& Suite = gtabSuite[nIndex - NB_PROPRIETES_CONTACT - 1];
        pGenre = &GenrePOOM(Suite.nGenre);
        // A negative column selects the shared recurrence descriptor, still paired with the
        // appointments table name.
        pColonne = Suite.nColonne < 0 ? &gRecurrence : &pGenre->pColonnes[Suite.nColonne];
    }
    nPropId = pColonne->nPropId;
    pszTable = pGenre->pszTable;
    return true;
}
