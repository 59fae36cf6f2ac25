// The messaging component driven by a script as an application drives it: a service object, a
// session under the application's identifier, folders made, listed and deleted, and the errors
// of a refused call.
#include "EssaiMessagerie.h"

#include <host/ScriptHote.h>

#include <platform/DeviceRoot.h>
#include <platform/Time.h>

#include <fstream>
#include <iterator>

namespace
{
using CScriptMessagerieTest = CEssaiMessagerie;

// The script runs one command per line against the fixture's component and returns a transcript.
// Each slot call is echoed with a short label and its return value. An out argument's result is
// printed beneath it as "out N", where N is its 1-based position; here that is 2, right after the
// session identifier 7. An err argument's error is printed only when the call answers 0.
TEST_F(CScriptMessagerieTest, ScriptOpensASessionAndWorksOnFolders)
{
    // The script drives the fixture's own m_Composante, so TearDown's checks on live messaging
    // objects and blocks also cover what the script creates. The script therefore closes session 7
    // and drops its reference before it ends.
    hote::CScriptHote Script(m_Composante);
    // Slot 6 answers 0 and slot 7 answers 1 because each reports the count as it stood before the
    // call, taking the object from 0 to 1 and back to its destruction. One slot 58 call creates
    // both missing levels of the path. Slot 56 then accepts the path in lower case and without the
    // accent, and slot 60 reads back the spelling the folders were created with.
    const std::string sSortie = Script.sExecute("proxy 522\n"
                                                "slot 6()\n"
                                                "slot 9(err)\n"
                                                "slot 11(7, \"\", err)\n"
                                                "slot 58(7, \"Boîte locale\\\\Projets\\\\2026\")\n"
                                                "slot 56(7, \"boite locale\\\\projets\\\\2026\")\n"
                                                "slot 60(7, out)\n"
                                                "slot 59(7, \"Boîte locale\\\\Projets\", 0)\n"
                                                "slot 57(7, out, 5)\n"
                                                "slot 59(7, \"Boîte locale\", 0)\n"
                                                "slot 12(99, err)\n"
                                                "slot 12(7, err)\n"
                                                "slot 7()\n");
    // The current folder went to Deleted Items with its parent; a store alone is not deleted.
    EXPECT_EQ(
        sSortie,
        "proxy 522\n"
        "take a reference: slot 6() = 0\n"
        "bind the messaging library: slot 9(err) = 1\n"
        "open a session under an identifier: slot 11(7, \"\", err) = 1\n"
        "create a folder path: slot 58(7, \"Boîte locale\\\\Projets\\\\2026\") = 1\n"
        "change the current e-mail folder: slot 56(7, \"boite locale\\\\projets\\\\2026\") = 1\n"
        "the current e-mail folder's path: slot 60(7, out) = 1\n"
        "  out 2 = \"Boîte locale\\\\Projets\\\\2026\"\n"
        "delete a folder: slot 59(7, \"Boîte locale\\\\Projets\", 0) = 1\n"
        "list the folders: slot 57(7, out, 5) = 1\n"
        "  out 2 = \"Boîte locale\t1\r\n"
        "Boîte locale\\\\Deleted Items\t5\r\n"
        "Boîte locale\\\\Deleted Items\\\\Projets\t2\r\n"
        "Boîte locale\\\\Deleted Items\\\\Projets\\\\2026\t2\r\n"
        "Boîte locale\\\\Drafts\t6\r\n"
        "Boîte locale\\\\Inbox\t3\r\n"
        "Boîte locale\\\\Outbox\t4\r\n"
        "Boîte locale\\\\Sent Items\t10\"\n"
        "delete a folder: slot 59(7, \"Boîte locale\", 0) = 0\n"
        "close the session: slot 12(99, err) = 0\n"
        "  error 520058 (level 2): La session de messagerie demandée n'existe pas.\n"
        "close the session: slot 12(7, err) = 1\n"
        "drop a reference: slot 7() = 1\n");
}

// Session 7 writes two contacts, a distribution list, an appointment and a task, each echoed with
// state 1 and an identifier printed only as its length. Session 8 then reopens the default store
// and walks them back, answering state 0 for each read and state 1 with empty fields when nothing
// is read. The walk shows that a modification replaces a contact whole: giving surname, given name
// and title drops the birthday and the address list that the first add stored.
TEST_F(CScriptMessagerieTest, ScriptKeepsContactsListsAppointmentsAndTasks)
{
    // The order of calls matters. Starting from the last contact, the backward walk steps off the
    // other end at its third read, so the first slot 26 finds no current contact and answers 0.
    // Slot 18 then sets a current contact for the second slot 26, and slot 66 reads the modified
    // contact back by its identifier. Slot 20 moves on to the other contact, which slot 24
    // deletes, leaving a single contact for the final first-and-next walk.
    const std::string sScript =
        "proxy 522\n"
        "slot 6()\n"
        "slot 11(7, \"\", err)\n"
        "slot 25(7, contact{surname=\"Martin\", given=\"Anne\", emails=[\"anne@ici.fr\"], "
        "birthday=\"19800229\"})\n"
        "slot 25(7, contact{surname=\"Roux\", company=\"Vexol\", private=1})\n"
        "slot 31(7, list{name=\"Equipe\", members=[\"anne@ici.fr\", \"x@ailleurs.fr\"]})\n"
        "slot 39(7, appointment{subject=\"Revue\", start=\"20260302\", contacts=[\"anne@ici.fr\"], "
        "reminder=1, reminder_minutes=15})\n"
        "slot 46(7, task{subject=\"Rapport\", start=\"20260301\", importance=3, status=5})\n"
        "slot 12(7, err)\n"
        "slot 11(8, \"\", err)\n"
        "slot 19(8, contact)\n"
        "slot 21(8, contact)\n"
        "slot 21(8, contact)\n"
        "slot 26(8, contact{surname=\"Roux\", given=\"Paul\"})\n"
        "slot 18(8, contact)\n"
        "slot 26(8, contact{surname=\"Martin\", given=\"Anne\", title=\"Dr\"})\n"
        "slot 66(8, id, contact)\n"
        "slot 20(8, contact)\n"
        "slot 24(8)\n"
        "slot 18(8, contact)\n"
        "slot 20(8, contact)\n"
        "slot 27(8, list)\n"
        "slot 67(8, id, list)\n"
        "slot 34(8, appointment)\n"
        "slot 41(8, task)\n"
        "slot 12(8, err)\n"
        "slot 7()\n";
    // The appointment's end and the task's reminder time are already echoed equal to their start
    // by the adds, and every date reads back with six zero time digits appended. A list member
    // whose address belongs to a stored contact comes back as that contact's display name,
    // including the title the modification added; the other member stays as written.
    hote::CScriptHote Script(m_Composante);
    // Closed and opened again, the store gives back what was written: members resolved to the
    // contact read back as its display name, the others as written; a walk past the end leaves
    // no current contact to modify.
    EXPECT_EQ(
        Script.sExecute(sScript),
        "proxy 522\n"
        "take a reference: slot 6() = 0\n"
        "open a session under an identifier: slot 11(7, \"\", err) = 1\n"
        "add a contact: slot 25(7, contact{surname=\"Martin\", given=\"Anne\", "
        "emails=[\"anne@ici.fr\"], "
        "birthday=\"19800229\"}) = 1\n"
        "  contact {state 1, surname \"Martin\", given \"Anne\", birthday \"19800229\", emails "
        "[\"anne@ici.fr\"] 1, id (48 digits)}\n"
        "add a contact: slot 25(7, contact{surname=\"Roux\", company=\"Vexol\", private=1}) = 1\n"
        "  contact {state 1, surname \"Roux\", company \"Vexol\", private 1, id (48 digits)}\n"
        "add a list: slot 31(7, list{name=\"Equipe\", members=[\"anne@ici.fr\", "
        "\"x@ailleurs.fr\"]}) = 1\n"
        "  list {state 1, name \"Equipe\", members [\"anne@ici.fr\", \"x@ailleurs.fr\"] 2, id (48 "
        "digits)}\n"
        "add an appointment: slot 39(7, appointment{subject=\"Revue\", start=\"20260302\", "
        "contacts=[\"anne@ici.fr\"], "
        "reminder=1, reminder_minutes=15}) = 1\n"
        "  appointment {state 1, subject \"Revue\", start \"20260302\", end \"20260302\", contacts "
        "[\"anne@ici.fr\"] 1, reminder 1, reminder_minutes 15, id (48 digits)}\n"
        "add a task: slot 46(7, task{subject=\"Rapport\", start=\"20260301\", importance=3, "
        "status=5}) = 1\n"
        "  task {state 1, subject \"Rapport\", start \"20260301\", importance 3, status 5, "
        "reminder_time \"20260301\", id (48 digits)}\n"
        "close the session: slot 12(7, err) = 1\n"
        "open a session under an identifier: slot 11(8, \"\", err) = 1\n"
        "read the last contact: slot 19(8, contact) = 1\n"
        "  contact {state 0, surname \"Roux\", company \"Vexol\", private 1, id (48 digits)}\n"
        "read the previous contact: slot 21(8, contact) = 1\n"
        "  contact {state 0, surname \"Martin\", given \"Anne\", birthday \"19800229\", emails "
        "[\"anne@ici.fr\"] 1, id (48 digits)}\n"
        "read the previous contact: slot 21(8, contact) = 0\n"
        "  contact {state 1}\n"
        "modify the current contact: slot 26(8, contact{surname=\"Roux\", given=\"Paul\"}) = 0\n"
        "  contact {state 1, surname \"Roux\", given \"Paul\"}\n"
        "read the first contact: slot 18(8, contact) = 1\n"
        "  contact {state 0, surname \"Martin\", given \"Anne\", birthday \"19800229\", emails "
        "[\"anne@ici.fr\"] 1, id (48 digits)}\n"
        "modify the current contact: slot 26(8, contact{surname=\"Martin\", given=\"Anne\", "
        "title=\"Dr\"}) = 1\n"
        "  contact {state 1, surname \"Martin\", given \"Anne\", title \"Dr\", id (48 digits)}\n"
        "read a contact by its identifier: slot 66(8, id, contact) = 1\n"
        "  contact {state 0, surname \"Martin\", given \"Anne\", title \"Dr\", id (48 digits)}\n"
        "read the next contact: slot 20(8, contact) = 1\n"
        "  contact {state 0, surname \"Roux\", company \"Vexol\", private 1, id (48 digits)}\n"
        "delete the current contact: slot 24(8) = 1\n"
        "read the first contact: slot 18(8, contact) = 1\n"
        "  contact {state 0, surname \"Martin\", given \"Anne\", title \"Dr\", id (48 digits)}\n"
        "read the next contact: slot 20(8, contact) = 0\n"
        "  contact {state 1}\n"
        "read the first list: slot 27(8, list) = 1\n"
        "  list {state 0, name \"Equipe\", members [\"Dr Anne Martin\", \"x@ailleurs.fr\"] 2, id "
        "(48 digits)}\n"
        "read a list by its identifier: slot 67(8, id, list) = 1\n"
        "  list {state 0, name \"Equipe\", members [\"Dr Anne Martin\", \"x@ailleurs.fr\"] 2, id "
        "(48 digits)}\n"
        "read the first appointment: slot 34(8, appointment) = 1\n"
        "  appointment {state 0, subject \"Revue\", start \"20260302000000\", end "
        "\"20260302000000\", contacts [\"anne@ici.fr\"] 1, reminder 1, reminder_minutes 15, id (48 "
        "digits)}\n"
        "read the first task: slot 41(8, task) = 1\n"
        "  task {state 0, subject \"Rapport\", start \"20260301000000\", importance 3, status 5, "
        "reminder_time \"20260301000000\", id (48 digits)}\n"
        "close the session: slot 12(8, err) = 1\n"
        "drop a reference: slot 7() = 1\n");
}
} // namespace

namespace
{
// The fixed clock makes the received date predictable, and a source file at the device root gives
// the mail something to attach and save.
class CScriptCourrielTest : public CEssaiMessagerie
{
protected:
    void SetUp() override
    {
        // The base SetUp creates the test device and loads the component, so it has to run before
        // the clock is fixed and the file is written.
        CEssaiMessagerie::SetUp();
        // The clock stays fixed until TearDown passes null, so every mail stamped during the test
        // carries the same received date.
        PlatformFixeHorloge(&HEURE);
        // The temporary stream closes at the end of this statement, so the five bytes are on disk
        // before any script attaches the file; the test's final check compares the saved copy
        // against them.
        std::ofstream(PlatformCheminNatif(u"\\Notes.txt"), std::ios::binary) << "notes";
    }
    void TearDown() override
    {
        // The fixed clock is released before the base TearDown unloads the component and checks
        // that no messaging objects or blocks are left.
        PlatformFixeHorloge(nullptr);
        CEssaiMessagerie::TearDown();
    }
    static std::string sLitFichier(const char16_t* pszChemin)
    {
        // An unopened stream yields no characters, so a missing file reads as an empty string and
        // fails the comparison rather than throwing.
        std::ifstream Fichier(PlatformCheminNatif(pszChemin), std::ios::binary);
        return {std::istreambuf_iterator<char>(Fichier), std::istreambuf_iterator<char>()};
    }
    // SYSTEMTIME's order is year, month, day of week, day, hour, minute, second, milliseconds. The
    // date string read back joins every field except the day of week, with the milliseconds as
    // three digits.
    static constexpr SYSTEMTIME HEURE = {2026, 3, 6, 14, 9, 30, 15, 250};
};

// Session 7 sends a mail addressed within its own store, so after send and receive it is the only
// mail of the current folder, as the first count shows. The transcript prints no bcc line, so the
// blind copy is checked only through the send answering 1.
TEST_F(CScriptCourrielTest, ScriptSendsReadsSearchesSavesAndDeletesAnEMail)
{
    hote::CScriptHote Script(m_Composante);
    // A header read (slot 50) leaves the body empty and lists no attachments. A whole read (slot
    // 14) returns the body with a trailing \0 and the attachment by file name only. Slot 54 reads
    // into the same mail object without a reset in between, so to and cc each list their address
    // twice, while the body is not doubled. A search that misses sets state 1 but leaves the
    // previous hit's fields in place.
    const std::string sSortie = Script.sExecute(
        "proxy 522\n"
        "slot 6()\n"
        "slot 11(7, \"\", err)\n"
        "mail \"Réunion\", \"Ordre du jour\", \"moi@Boîte locale\", \"cc@exemple.fr\", "
        "\"bcc@exemple.fr\", \"\\\\Notes.txt\"\n"
        "slot 13(7, mail, err)\n"
        "slot 64(7)\n"
        "mail\n"
        "slot 50(7, \"NO\", mail)\n"
        "mail\n"
        "slot 14(7, \"\", mail, err)\n"
        "slot 17(mail, \"Notes.txt\", \"\\\\Copie.txt\", err)\n"
        "slot 54(7, mailid, mail)\n"
        "mail\n"
        "slot 61(7, 1, \"RÉUN\", \"\", mail, 0)\n"
        "slot 61(7, 32, \"réun\", \"\", mail, 0)\n"
        "slot 62(7, num)\n"
        "slot 63(7, mailid, 0)\n"
        "slot 16(7, err)\n"
        "slot 62(7, num)\n"
        "mail\n"
        "slot 53(7, \"\", mail)\n"
        "slot 55(7, \"ABC\", mail)\n"
        "slot 12(7, err)\n"
        "slot 7()\n");
    // The identifiers carry the store's random identifier: only their length is printed.
    EXPECT_EQ(sSortie,
              "proxy 522\n"
              "take a reference: slot 6() = 0\n"
              "open a session under an identifier: slot 11(7, \"\", err) = 1\n"
              "mail(\"Réunion\", \"Ordre du jour\", \"moi@Boîte locale\", "
              "\"cc@exemple.fr\", \"bcc@exemple.fr\", \"\\\\Notes.txt\")\n"
              "send an e-mail: slot 13(7, mail, err) = 1\n"
              "  mail state 0, session 0, identifier of 48 digits\n"
              "  from \"\" \"\", date \"\"\n"
              "  subject \"Réunion\"\n"
              "  body \"Ordre du jour\", html \"\"\n"
              "  to (1) \"moi@Boîte locale\"\n"
              "  cc (1) \"cc@exemple.fr\"\n"
              "  attachments (1) \"\\\\Notes.txt\"\n"
              "send and receive: slot 64(7) = 1\n"
              "mail\n"
              "read the first e-mail's header: slot 50(7, \"NO\", mail) = 1\n"
              "  mail state 0, session 7, identifier of 48 digits\n"
              "  from \"\" \"\", date \"20260314093015250\"\n"
              "  subject \"Réunion\"\n"
              "  body \"\", html \"\"\n"
              "  to (1) \"moi@Boîte locale\"\n"
              "  cc (1) \"cc@exemple.fr\"\n"
              "  attachments (0)\n"
              "mail\n"
              "read the first e-mail: slot 14(7, \"\", mail, err) = 1\n"
              "  mail state 0, session 7, identifier of 48 digits\n"
              "  from \"\" \"\", date \"20260314093015250\"\n"
              "  subject \"Réunion\"\n"
              "  body \"Ordre du jour\\0\", html \"\"\n"
              "  to (1) \"moi@Boîte locale\"\n"
              "  cc (1) \"cc@exemple.fr\"\n"
              "  attachments (1) \"Notes.txt\"\n"
              "save an attachment: slot 17(mail, \"Notes.txt\", \"\\\\Copie.txt\", err) = 1\n"
              "  mail state 0, session 7, identifier of 48 digits\n"
              "  from \"\" \"\", date \"20260314093015250\"\n"
              "  subject \"Réunion\"\n"
              "  body \"Ordre du jour\\0\", html \"\"\n"
              "  to (1) \"moi@Boîte locale\"\n"
              "  cc (1) \"cc@exemple.fr\"\n"
              "  attachments (1) \"Notes.txt\"\n"
              "read an e-mail by its identifier: slot 54(7, mailid, mail) = 1\n"
              "  mail state 0, session 7, identifier of 48 digits\n"
              "  from \"\" \"\", date \"20260314093015250\"\n"
              "  subject \"Réunion\"\n"
              "  body \"Ordre du jour\\0\", html \"\"\n"
              "  to (2) \"moi@Boîte locale\", \"moi@Boîte locale\"\n"
              "  cc (2) \"cc@exemple.fr\", \"cc@exemple.fr\"\n"
              "  attachments (1) \"Notes.txt\"\n"
              "mail\n"
              "search the first matching e-mail: slot 61(7, 1, \"RÉUN\", \"\", mail, 0) = 1\n"
              "  mail state 0, session 7, identifier of 48 digits\n"
              "  from \"\" \"\", date \"20260314093015250\"\n"
              "  subject \"Réunion\"\n"
              "  body \"\", html \"\"\n"
              "  to (1) \"moi@Boîte locale\"\n"
              "  cc (1) \"cc@exemple.fr\"\n"
              "  attachments (0)\n"
              "search the first matching e-mail: slot 61(7, 32, \"réun\", \"\", mail, 0) = 0\n"
              "  mail state 1, session 7, identifier of 48 digits\n"
              "  from \"\" \"\", date \"20260314093015250\"\n"
              "  subject \"Réunion\"\n"
              "  body \"\", html \"\"\n"
              "  to (1) \"moi@Boîte locale\"\n"
              "  cc (1) \"cc@exemple.fr\"\n"
              "  attachments (0)\n"
              "count the e-mails of the current folder: slot 62(7, num) = 1\n"
              "  out 2 = 1\n"
              "delete an e-mail by its identifier: slot 63(7, mailid, 0) = 1\n"
              "delete the current e-mail: slot 16(7, err) = 0\n"
              "  error 520044 (level 2): Aucun message courant.\n"
              "count the e-mails of the current folder: slot 62(7, num) = 1\n"
              "  out 2 = 0\n"
              "mail\n"
              "read the last e-mail whole: slot 53(7, \"\", mail) = 1\n"
              "  mail state 1, session 0, identifier of 0 digits\n"
              "  from \"\" \"\", date \"\"\n"
              "  subject \"\"\n"
              "  body \"\", html \"\"\n"
              "  to (0)\n"
              "  cc (0)\n"
              "  attachments (0)\n"
              "read an e-mail by its identifier: slot 55(7, \"ABC\", mail) = 0\n"
              "  mail state 1, session 0, identifier of 0 digits\n"
              "  from \"\" \"\", date \"\"\n"
              "  subject \"\"\n"
              "  body \"\", html \"\"\n"
              "  to (0)\n"
              "  cc (0)\n"
              "  attachments (0)\n"
              "close the session: slot 12(7, err) = 1\n"
              "drop a reference: slot 7() = 1\n");
    // Slot 17 saved the attachment named Notes.txt to \Copie.txt. After the mail was deleted by
    // identifier there is no current mail, so slot 16 answers 0 with 520044. On the emptied
    // folder, slot 53 still answers 1 but leaves state 1 and every field empty.
    EXPECT_EQ(sLitFichier(u"\\Copie.txt"), "notes");
}
} // namespace
