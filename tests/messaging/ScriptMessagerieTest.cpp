// The messaging component driven by a script as an application drives it: a service object, a
// session under the application's identifier, folders made, listed and deleted, and the errors
// of a refused call.
#include "EssaiMessagerie.h"

#include <host/ScriptHote.h>

namespace
{
using CScriptMessagerieTest = CEssaiMessagerie;

TEST_F(CScriptMessagerieTest, ScriptOpensASessionAndWorksOnFolders)
{
    hote::CScriptHote Script(m_Composante);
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
    EXPECT_EQ(sSortie, "proxy 522\n"
                       "slot 6() = 0\n"
                       "slot 9(err) = 1\n"
                       "slot 11(7, \"\", err) = 1\n"
                       "slot 58(7, \"Boîte locale\\\\Projets\\\\2026\") = 1\n"
                       "slot 56(7, \"boite locale\\\\projets\\\\2026\") = 1\n"
                       "slot 60(7, out) = 1\n"
                       "  out 2 = \"Boîte locale\\\\Projets\\\\2026\"\n"
                       "slot 59(7, \"Boîte locale\\\\Projets\", 0) = 1\n"
                       "slot 57(7, out, 5) = 1\n"
                       "  out 2 = \"Boîte locale\t1\r\n"
                       "Boîte locale\\\\Deleted Items\t5\r\n"
                       "Boîte locale\\\\Deleted Items\\\\Projets\t2\r\n"
                       "Boîte locale\\\\Deleted Items\\\\Projets\\\\2026\t2\r\n"
                       "Boîte locale\\\\Drafts\t6\r\n"
                       "Boîte locale\\\\Inbox\t3\r\n"
                       "Boîte locale\\\\Outbox\t4\r\n"
                       "Boîte locale\\\\Sent Items\t10\"\n"
                       "slot 59(7, \"Boîte locale\", 0) = 0\n"
                       "slot 12(99, err) = 0\n"
                       "  error 520058 (level 2): La session de messagerie demandée n'existe pas.\n"
                       "slot 12(7, err) = 1\n"
                       "slot 7() = 1\n");
}
} // namespace
