/*
 * Lists the named properties the messaging code resolves, each as a property set with a numeric
 * identifier, or a name when the number is 0. Callers pick entries by their position in the table,
 * through nTagNomme with an index, so the order of entries is part of the contract. Only the
 * public-strings entry has a number of 0 and is looked up by its name. The others go by number, so
 * an empty name in them is never used.
 */
#include "ProprietesNommees.h"

namespace
{
// Short local names for the sets' addresses, keeping each row of the table on one line.
constexpr const GUID* ADRESSE = &PSETID_Address;
constexpr const GUID* RENDEZ_VOUS = &PSETID_Appointment;
constexpr const GUID* TACHE = &PSETID_Task;
constexpr const GUID* COMMUN = &PSETID_Common;
constexpr const GUID* PUBLIC = &PS_PUBLIC_STRINGS;
} // namespace

// Private and CommonEnd stand twice: each user of the table has its own record.
const stProprieteNommee gtabProprietesNommees[NB_PROPRIETES_NOMMEES] = {
    {ADRESSE, 0x8055, u"Members"},
    {ADRESSE, 0x8054, u"OneOffMembers"},
    {ADRESSE, 0x8083, u"Email1Address"},
    {ADRESSE, 0x8093, u"Email2Address"},
    {ADRESSE, 0x80A3, u"Email3Address"},
    {ADRESSE, 0x8084, u"EMail1DisplayName"},
    {ADRESSE, 0x8094, u"EMail2DisplayName"},
    {ADRESSE, 0x80A4, u"EMail3DisplayName"},
    {ADRESSE, 0x8082, u"Email1AddressType"},
    {ADRESSE, 0x8092, u"Email2AddressType"},
    {ADRESSE, 0x80A2, u"Email3AddressType"},
    {ADRESSE, 0x8005, u"FileAs"},
    {COMMUN, 0x8506, u"Private"},
    {ADRESSE, 0x8085, u"Email1EntryID"},
    {ADRESSE, 0x8095, u"Email2EntryID"},
    {ADRESSE, 0x80A5, u"Email3EntryID"},
    {ADRESSE, 0x8028, u""},
    {ADRESSE, 0x8029, u""},
    {ADRESSE, 0x8053, u"DLName"},
    {RENDEZ_VOUS, 0x820D, u"Start"},
    {RENDEZ_VOUS, 0x820E, u"End"},
    {COMMUN, 0x8516, u"CommonStart"},
    {COMMUN, 0x8517, u"CommonEnd"},
    {RENDEZ_VOUS, 0x8223, u"IsRecurring"},
    {COMMUN, 0x8585, u""},
    {COMMUN, 0x8586, u""},
    {COMMUN, 0x853A, u"Contacts"},
    {RENDEZ_VOUS, 0x8208, u"Location"},
    {PUBLIC, 0, u"Keywords"},
    {RENDEZ_VOUS, 0x8240, u"IsOnlineMeeting"},
    {COMMUN, 0x8506, u"Private"},
    {RENDEZ_VOUS, 0x8213, u"Duration"},
    {COMMUN, 0x8503, u"ReminderSet"},
    {COMMUN, 0x8501, u"ReminderMinutesBeforeStart"},
    {TACHE, 0x8104, u"StartDate"},
    {COMMUN, 0x8517, u"CommonEnd"},
    {TACHE, 0x8105, u"DueDate"},
    {TACHE, 0x8101, u"Status"},
    {COMMUN, 0x8502, u"ReminderTime"},
    {ADRESSE, 0x8045, u"BusinessAddressStreet"},
    {ADRESSE, 0x8046, u"BusinessAddressCity"},
    {ADRESSE, 0x8047, u"BusinessAddressState"},
    {ADRESSE, 0x8048, u"BusinessAddressPostalCode"},
    {ADRESSE, 0x8049, u"BusinessAddressCountry"},
};
