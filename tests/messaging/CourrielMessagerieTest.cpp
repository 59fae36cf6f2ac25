// E-mail through the messaging component as the host drives it: records of the host's sent,
// delivered by send and receive, read back whole and as headers, searched, deleted, and their
// attachments saved.
#include "EssaiMessagerie.h"

#include <host/CourrielHote.h>
#include <host/ScriptHote.h>

#include <platform/DeviceRoot.h>

#include <fstream>
#include <iostream>
#include <iterator>

namespace
{
using hote::stCourrielHote;

class CCourrielMessagerieTest : public CEssaiMessagerie
{
protected:
    static void EcritFichier(const char16_t* pszChemin, const std::string& sOctets)
    {
        std::ofstream Fichier(PlatformCheminNatif(pszChemin), std::ios::binary);
        Fichier << sOctets;
    }
    static std::string sLitFichier(const char16_t* pszChemin)
    {
        std::ifstream Fichier(PlatformCheminNatif(pszChemin), std::ios::binary);
        return {std::istreambuf_iterator<char>(Fichier), std::istreambuf_iterator<char>()};
    }
};

TEST_F(CCourrielMessagerieTest, Essai)
{
    EcritFichier(u"\\a.txt", "contenu A");
    EcritFichier(u"\\b.bin", std::string(5000, 'b'));
    hote::CScriptHote Script(m_Composante);
    const std::string sSortie = Script.sExecute(
        "proxy 522\n"
        "slot 6()\n"
        "slot 11(7, \"\", err)\n"
        "mail \"Sujet\", \"Corps\", \"moi@Boîte locale;x@y\", \"cc@Carte mémoire\", \"bcc@z\", "
        "\"\\\\a.txt;\\\\b.bin\"\n"
        "slot 13(7, mail, err)\n"
        "slot 64(7)\n"
        "mail\n"
        "slot 14(7, \"\", mail, err)\n"
        "slot 17(mail, \"b.bin\", \"\\\\sortie.bin\", err)\n"
        "slot 62(7, num)\n"
        "slot 12(7, err)\n"
        "slot 7()\n");
    std::cout << sSortie;
}
} // namespace
