// The component's settings interface over the host's settings object: the file the host names is
// read into memory, and the host's own operations reach the host object.
#include "common/DossierEssai.h"

#include <CFichierIniHote.h>

#include <host/ObjetsHote.h>
#include <host/VMHote.h>

#include <algorithm>
#include <string>

namespace
{
class ParametresHoteTest : public FixtureFichiers
{
};

TEST_F(ParametresHoteTest, ReadsTheHostFileAndPassesTheHostOperationsOn)
{
    // The bytes FF FE are the UTF-16 little-endian byte-order mark, which the reader must
    // recognise before parsing.
    Ecrit("rpp.ini", "\xFF\xFE" + Octets(u"[Serveur]\r\nAdresse = hôte:4900\r\nEssais = 3\r\n"));
    void* pObjet = hote::pCreeParametresHote(D("\\rpp.ini"), u"phrase");
    auto* pHote = static_cast<IXFichierParametres*>(pObjet);
    // The journal is cleared here, so the count after the block covers only the calls made inside
    // it.
    hote::CVMHote::Instance().Journal().clear();
    {
        CFichierIniHote Ini(pHote);
        EXPECT_EQ(std::u16string(Ini.sGetChemin().pszGet()), D("\\rpp.ini"));
        ASSERT_TRUE(Ini.bCharge());
        IXFichierParametres* p = Ini.pGetInterface();
        char16_t sz[32];
        // Section and key are in another case than the file. The answer 9 is the length of
        // "hôte:4900", with the blanks around '=' dropped.
        EXPECT_EQ(p->nLitTexteSection(u"serveur", u"adresse", u"", sz, 32), 9);
        EXPECT_EQ(std::u16string(sz), u"hôte:4900");
        EXPECT_EQ(p->nLitEntierSection(u"Serveur", u"Essais", 0), 3);
        EXPECT_EQ(std::u16string(p->pszGetPhrasePasse()), u"phrase");
        // The journal check below expects each of slots 6, 8 and 18 exactly once.
        p->Operation8();
        p->Operation18();
        p->Libere();
    }
    const auto& Journal = hote::CVMHote::Instance().Journal();
    for (const char* psz : {"IXFichierParametres slot 6", "IXFichierParametres slot 8",
                            "IXFichierParametres slot 18"})
        EXPECT_EQ(std::count(Journal.begin(), Journal.end(), psz), 1) << psz;
    // The host object is destroyed only after the CFichierIniHote has left its scope.
    hote::DetruitParametresHote(pObjet);
}
} // namespace
