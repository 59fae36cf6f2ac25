// Tests of the registry: keys and values, its file kept through a restart and a kill mid-write.
#include "ProcessusEssai.h"

#include "platform/Error.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{
// Each test gets its own device root from the fixture, so the registry file at CheminFichier
// belongs to that test alone.
class RegistryTest : public ProcessusEssai
{
protected:
    // The host path of the registry file under this test's device root.
    std::string CheminFichier() const { return m_sRacine + "/.platform/registry/registry"; }
};

// Sizes given with these bytes count 2 bytes per unit: u"ancienne" is 8 units, 18 bytes with its
// terminator.
const BYTE* Octets(const char16_t* psz)
{
    return reinterpret_cast<const BYTE*>(psz);
}

// The text value, empty on any failure.
std::u16string Texte(HKEY hRacine, LPCWSTR pszCle, LPCWSTR pszNom)
{
    // Opened with KEY_QUERY_VALUE only, enough to read the value.
    HKEY hCle = nullptr;
    if (RegOpenKeyExW(hRacine, pszCle, 0, KEY_QUERY_VALUE, &hCle) != ERROR_SUCCESS)
    {
        return {};
    }
    char16_t acTexte[64] = {};
    // The byte count leaves out the last unit, so the zero-filled array stays terminated even for
    // a text stored without its terminator: 64 units allow 126 bytes.
    DWORD nTaille = sizeof(acTexte) - 2;
    DWORD nType = 0;
    const LONG nErreur =
        RegQueryValueExW(hCle, pszNom, nullptr, &nType, reinterpret_cast<BYTE*>(acTexte), &nTaille);
    RegCloseKey(hCle);
    // A value of any type other than REG_SZ gives the empty string, as a failure does.
    return nErreur == ERROR_SUCCESS && nType == REG_SZ ? std::u16string(acTexte) : u"";
}

// The file's bytes, read whole; empty when the file cannot be opened.
std::string Contenu(const std::string& sChemin)
{
    std::ifstream flux(sChemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

TEST_F(RegistryTest, AValueWrittenByOneProcessIsReadByTheNext)
{
    // The child writes the value and exits; only after a normal exit with status 0 is the value
    // read back in this process.
    CXEnfant enfant({"ecrit-registre", "nouvelle"});
    const int nStatut = enfant.nAttend();
    ASSERT_TRUE(WIFEXITED(nStatut));
    ASSERT_EQ(WEXITSTATUS(nStatut), 0);
    EXPECT_EQ(Texte(HKEY_LOCAL_MACHINE, u"SOFTWARE\\essai", u"VALEUR"), u"nouvelle");
}

TEST_F(RegistryTest, AProcessKilledMidWriteLeavesTheOldRegistry)
{
    HKEY hCle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Essai", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &hCle, nullptr),
              ERROR_SUCCESS);
    // 18 bytes: "ancienne" with its terminator.
    ASSERT_EQ(RegSetValueExW(hCle, u"Valeur", 0, REG_SZ, Octets(u"ancienne"), 18), ERROR_SUCCESS);
    // The file's bytes holding the old value, compared after the child is killed.
    const std::string sAvant = Contenu(CheminFichier());

    // The child reports "milieu" partway through its write and is killed there; the file must be
    // byte for byte as before and still give the old value.
    CXEnfant enfant({"ecrit-registre", "nouvelle", "--arret"});
    ASSERT_EQ(enfant.Ligne(), "milieu");
    enfant.Tue();
    EXPECT_EQ(Contenu(CheminFichier()), sAvant);
    EXPECT_EQ(Texte(HKEY_LOCAL_MACHINE, u"Software\\Essai", u"Valeur"), u"ancienne");
    // The half-written file left behind is no obstacle to the next change.
    EXPECT_EQ(RegSetValueExW(hCle, u"Valeur", 0, REG_SZ, Octets(u"suivante"), 18), ERROR_SUCCESS);
    EXPECT_EQ(Texte(HKEY_LOCAL_MACHINE, u"Software\\Essai", u"Valeur"), u"suivante");
    RegCloseKey(hCle);
}

TEST_F(RegistryTest, KeysAndValues)
{
    HKEY hCle = nullptr;
    DWORD nDisposition = 0;
    // The first create makes the key and reports REG_CREATED_NEW_KEY; the same path in lower case
    // opens that key, as key names compare without regard to case.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Editeur\\14.0\\APPLI", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &hCle, &nDisposition),
              ERROR_SUCCESS);
    EXPECT_EQ(nDisposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    HKEY hMeme = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"software\\editeur\\14.0\\appli", 0, nullptr, 0,
                              KEY_QUERY_VALUE, nullptr, &hMeme, &nDisposition),
              ERROR_SUCCESS);
    EXPECT_EQ(nDisposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

    // A text stored without its terminator comes back as stored.
    ASSERT_EQ(RegSetValueExW(hCle, u"LAST_FRAMEWORK", 0, REG_SZ, Octets(u"140022a"), 14),
              ERROR_SUCCESS);
    const DWORD nQuatre = 4;
    ASSERT_EQ(
        RegSetValueExW(hCle, u"Compte", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&nQuatre), 4),
        ERROR_SUCCESS);
    // A null name sets the key's default value; 4 bytes are "d" and its terminator.
    ASSERT_EQ(RegSetValueExW(hCle, nullptr, 0, REG_SZ, Octets(u"d"), 4), ERROR_SUCCESS);

    DWORD nType = 0;
    DWORD nTaille = 0;
    // A null data pointer asks for the type and size only: 14 bytes, exactly as stored, found
    // under a name in another case.
    EXPECT_EQ(RegQueryValueExW(hMeme, u"last_framework", nullptr, &nType, nullptr, &nTaille),
              ERROR_SUCCESS);
    EXPECT_EQ(nType, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(nTaille, 14u);
    char16_t acTexte[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    // 12 bytes are fewer than the 14 stored, so the call fails with ERROR_MORE_DATA and sets
    // nTaille to the size needed.
    nTaille = 12;
    EXPECT_EQ(RegQueryValueExW(hMeme, u"LAST_FRAMEWORK", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(acTexte), &nTaille),
              ERROR_MORE_DATA);
    EXPECT_EQ(nTaille, 14u);
    // With 16 bytes only the 14 stored are written, so the eighth unit keeps its '#': no
    // terminator is added.
    nTaille = sizeof(acTexte);
    EXPECT_EQ(RegQueryValueExW(hMeme, u"LAST_FRAMEWORK", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(acTexte), &nTaille),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(acTexte, 8), u"140022a#");
    DWORD nLu = 0;
    nTaille = 4;
    EXPECT_EQ(RegQueryValueExW(hMeme, u"Compte", nullptr, &nType, reinterpret_cast<BYTE*>(&nLu),
                               &nTaille),
              ERROR_SUCCESS);
    EXPECT_EQ(nType, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(nLu, 4u);
    // An empty name reads the default value, here through a path in yet another case.
    EXPECT_EQ(Texte(HKEY_CURRENT_USER, u"Software\\Editeur\\14.0\\Appli", u""), u"d");

    // Each failure's code.
    HKEY hAucune = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Absente", 0, KEY_READ, &hAucune),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(hAucune, nullptr);
    // A doubled backslash gives an empty element in the path, refused as invalid.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\\\Editeur", 0, KEY_READ, &hAucune),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(hMeme, u"Absente", nullptr, nullptr, nullptr, &nTaille),
              ERROR_FILE_NOT_FOUND);
    // hMeme was opened with KEY_QUERY_VALUE only, so a write through it is denied.
    EXPECT_EQ(RegSetValueExW(hMeme, u"Valeur", 0, REG_SZ, Octets(u"x"), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(hCle, u"Compte"), ERROR_SUCCESS);
    // A value already deleted is not found the second time.
    EXPECT_EQ(RegDeleteValueW(hCle, u"Compte"), ERROR_FILE_NOT_FOUND);
    // hAucune holds no open key here, so it is an invalid handle.
    EXPECT_EQ(RegQueryValueExW(hAucune, u"x", nullptr, nullptr, nullptr, &nTaille),
              ERROR_INVALID_HANDLE);

    // A key goes with everything below it, and only that: a sibling whose name begins the same
    // stays.
    HKEY hSoeur = nullptr;
    // The sibling's name begins with "Editeur", the key about to be deleted.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Editeur b", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &hSoeur, nullptr),
              ERROR_SUCCESS);
    // Deleting in another case removes the key with its subkeys; a second delete finds nothing,
    // and hMeme, still open on a subkey, now gets ERROR_KEY_DELETED.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\EDITEUR"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Editeur"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(hMeme, u"LAST_FRAMEWORK", nullptr, nullptr, nullptr, &nTaille),
              ERROR_KEY_DELETED);
    // The sibling survives the delete and still opens.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Editeur b", 0, KEY_READ, &hAucune),
              ERROR_SUCCESS);
    RegCloseKey(hAucune);
    RegCloseKey(hSoeur);
    RegCloseKey(hMeme);
    EXPECT_EQ(RegCloseKey(hCle), ERROR_SUCCESS);
    // A handle already closed is invalid the second time.
    EXPECT_EQ(RegCloseKey(hCle), ERROR_INVALID_HANDLE);
}

// Values come by index in the order they were first set, as the registry file keeps them.
TEST_F(RegistryTest, ValuesEnumerateInTheOrderTheyWereSet)
{
    HKEY hCle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{Essai}", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &hCle, nullptr),
              ERROR_SUCCESS);
    // Set in the order Zeta, default, Alpha; then zeta is set again and Omega added, and Alpha
    // deleted, leaving Zeta with "zz", the default value, then Omega: a value set again keeps the
    // name it was first given.
    ASSERT_EQ(RegSetValueExW(hCle, u"Zeta", 0, REG_SZ, Octets(u"z"), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(hCle, nullptr, 0, REG_SZ, Octets(u"Classe"), 14), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(hCle, u"Alpha", 0, REG_SZ, Octets(u"a"), 4), ERROR_SUCCESS);
    // Setting a value again keeps its place; deleting one moves its followers down.
    ASSERT_EQ(RegSetValueExW(hCle, u"zeta", 0, REG_SZ, Octets(u"zz"), 6), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(hCle, u"Omega", 0, REG_SZ, Octets(u"o"), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(hCle, u"Alpha"), ERROR_SUCCESS);
    RegCloseKey(hCle);

    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{Essai}", 0, KEY_READ, &hCle),
              ERROR_SUCCESS);
    const struct
    {
        const char16_t* pszNom;
        const char16_t* pszTexte;
    } tabAttendues[] = {{u"Zeta", u"zz"}, {u"", u"Classe"}, {u"Omega", u"o"}};
    for (DWORD n = 0; n < 3; ++n)
    {
        // acNom starts with '#' so an empty name must really be written as a terminator; nNom
        // comes back as the name's length without the terminator.
        char16_t acNom[8] = {u'#'};
        DWORD nNom = 8;
        char16_t acTexte[16] = {};
        DWORD nTaille = sizeof(acTexte);
        DWORD nType = 0;
        ASSERT_EQ(RegEnumValueW(hCle, n, acNom, &nNom, nullptr, &nType,
                                reinterpret_cast<BYTE*>(acTexte), &nTaille),
                  ERROR_SUCCESS)
            << n;
        EXPECT_EQ(std::u16string(acNom), tabAttendues[n].pszNom);
        EXPECT_EQ(nNom, std::char_traits<char16_t>::length(tabAttendues[n].pszNom));
        EXPECT_EQ(nType, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(std::u16string(acTexte), tabAttendues[n].pszTexte);
    }

    // A name buffer without room for the terminator, a data buffer too small, the end.
    char16_t acNom[6] = {};
    // Index 2 is Omega, five units: a 5-unit buffer has no room for the terminator, so
    // ERROR_MORE_DATA.
    DWORD nNom = 5;
    DWORD nTaille = 2;
    BYTE tabOctets[2] = {};
    EXPECT_EQ(RegEnumValueW(hCle, 2, acNom, &nNom, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    // Six units now hold the name, but 2 data bytes are fewer than the 4 of "o" with its
    // terminator, so ERROR_MORE_DATA and nTaille becomes 4.
    nNom = 6;
    EXPECT_EQ(RegEnumValueW(hCle, 2, acNom, &nNom, nullptr, nullptr, tabOctets, &nTaille),
              ERROR_MORE_DATA);
    EXPECT_EQ(nTaille, 4u);
    nNom = 6;
    // Index 3 is past the last of the three values.
    EXPECT_EQ(RegEnumValueW(hCle, 3, acNom, &nNom, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(hCle);
    // After RegCloseKey the handle is no longer valid for enumeration.
    EXPECT_EQ(RegEnumValueW(hCle, 0, acNom, &nNom, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, AnUnreadableFileFailsEveryCallAndStaysAsItIs)
{
    HKEY hCle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Essai", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &hCle, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(hCle, u"Valeur", 0, REG_SZ, Octets(u"texte"), 12), ERROR_SUCCESS);
    // The file in its readable form, from which each bad form below is made.
    const std::string sBon = Contenu(CheminFichier());
    // Cut anywhere after the signature, or given a value longer than the file.
    std::string sLong = sBon;
    sLong[sLong.size() - 16] = '\x7F';
    // The bad forms: the first 10 bytes, all but the last byte, one byte too many, one byte
    // changed, and text that is no registry file at all.
    for (const std::string& sMauvais : {sBon.substr(0, 10), sBon.substr(0, sBon.size() - 1),
                                        sBon + "x", sLong, std::string("pas un registre")})
    {
        // Each bad form overwrites the file; opening and writing both fail with ERROR_BADDB, and
        // the file is left exactly as it was written, neither repaired nor replaced.
        std::ofstream(CheminFichier(), std::ios::binary | std::ios::trunc) << sMauvais;
        HKEY hOuverte = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Essai", 0, KEY_READ, &hOuverte),
                  ERROR_BADDB);
        EXPECT_EQ(RegSetValueExW(hCle, u"Valeur", 0, REG_SZ, Octets(u"x"), 4), ERROR_BADDB);
        EXPECT_EQ(Contenu(CheminFichier()), sMauvais);
    }
    RegCloseKey(hCle);
}
} // namespace
