// The host's settings object: a UTF-16 settings file below the device root and a pass phrase
// behind the slots of IXFichierParametres; the host's own operations leave a line in the trace.
#include "host/InterfaceBinaire.h"
#include "host/ObjetsHote.h"
#include "host/SchemaBase.h"
#include "host/Slots.h"
#include "host/VMHote.h"

#include <platform/DeviceRoot.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hote
{
namespace
{
// Objet comes first so that the stObjetHote* the slots receive can be cast back to the whole
// record. The two strings are owned by the object, so the pointers pszChemin and pszPhrase return
// stay valid while the object lives.
struct stParametresHote
{
    stObjetHote Objet;
    std::u16string sChemin;
    std::u16string sPhrase;
};

// Valid only for objects made by pCreeParametresHote.
stParametresHote& Parametres(stObjetHote* p)
{
    return *reinterpret_cast<stParametresHote*>(p);
}

int32_t nInterface(stObjetHote*)
{
    return 4;
}

int32_t nVersion(stObjetHote*)
{
    return 1;
}

int32_t nComposante(stObjetHote*)
{
    return 0;
}

// Placed in slots 3 to 5, which do nothing.
void Rien(stObjetHote*) {}

// One instance per slot number, so each slot writes its own number to the journal. The release
// slot only writes a line; DetruitParametresHote is what frees the object.
template <int N> void Enregistre(stObjetHote*)
{
    CVMHote::Instance().Journalise("IXFichierParametres slot " + std::to_string(N));
}

const char16_t* pszChemin(stObjetHote* p)
{
    return Parametres(p).sChemin.c_str();
}

const char16_t* pszPhrase(stObjetHote* p)
{
    return Parametres(p).sPhrase.c_str();
}

// A null section therefore means the lines before any header.
std::u16string sTexte(const char16_t* psz)
{
    return psz != nullptr ? psz : u"";
}

// Trims spaces, tabs and CR at both ends, which also removes the CR of CRLF line ends; "  a = b
// \r" becomes "a = b", and a blank line becomes empty.
std::u16string sSansBlancs(const std::u16string& s)
{
    const size_t nDebut = s.find_first_not_of(u" \t\r");
    if (nDebut == std::u16string::npos)
        return u"";
    return s.substr(nDebut, s.find_last_not_of(u" \t\r") - nDebut + 1);
}

// The value of a key of a section, read from the file at each call (tests change it between
// calls); false when the file, the section or the key is missing.
bool bCherche(stObjetHote* p, const char16_t* pszSection, const char16_t* pszCle,
              std::u16string& sValeur)
{
    std::ifstream Fichier(PlatformCheminNatif(Parametres(p).sChemin.c_str()), std::ios::binary);
    if (!Fichier)
        return false;
    const std::vector<char> tab((std::istreambuf_iterator<char>(Fichier)),
                                std::istreambuf_iterator<char>());
    std::u16string sFichier;
    // Decodes UTF-16 little-endian by byte pairs, so bytes 0x41 0x00 give u'A'; an odd final byte
    // is dropped.
    for (size_t i = 0; i + 1 < tab.size(); i += 2)
        sFichier += static_cast<char16_t>(static_cast<uint8_t>(tab[i]) |
                                          static_cast<uint8_t>(tab[i + 1]) << 8);
    // The byte-order mark is removed so the first line can match a header or a key.
    if (!sFichier.empty() && sFichier[0] == 0xFEFF)
        sFichier.erase(0, 1);
    const std::u16string sSection = sTexte(pszSection);
    const std::u16string sCle = sTexte(pszCle);
    // With an empty section name, keys before any header match; after a header, only lines under a
    // header whose name matches are searched.
    bool bDansSection = sSection.empty();
    size_t nDebut = 0;
    // The <= also reads a last line with no newline; at the end, one empty line is processed and
    // nDebut passes the size.
    while (nDebut <= sFichier.size())
    {
        size_t nFin = sFichier.find(u'\n', nDebut);
        if (nFin == std::u16string::npos)
            nFin = sFichier.size();
        const std::u16string sLigne = sSansBlancs(sFichier.substr(nDebut, nFin - nDebut));
        nDebut = nFin + 1;
        if (sLigne.size() >= 2 && sLigne.front() == u'[' && sLigne.back() == u']')
        {
            bDansSection = bMemeNom(sLigne.substr(1, sLigne.size() - 2), sSection);
            continue;
        }
        const size_t nEgal = sLigne.find(u'=');
        // Lines without '=' are skipped and the first match wins; "Port = 8080" gives key "Port"
        // and value "8080".
        if (bDansSection && nEgal != std::u16string::npos &&
            bMemeNom(sSansBlancs(sLigne.substr(0, nEgal)), sCle))
        {
            sValeur = sSansBlancs(sLigne.substr(nEgal + 1));
            return true;
        }
    }
    return false;
}

// Answers the number of units copied, not the full length. With a null buffer or no capacity,
// nothing is written and the answer is 0.
int32_t nCopie(const std::u16string& s, char16_t* pszTampon, int32_t nCapacite)
{
    if (pszTampon == nullptr || nCapacite <= 0)
        return 0;
    const size_t n = std::min(s.size(), static_cast<size_t>(nCapacite) - 1);
    s.copy(pszTampon, n);
    pszTampon[n] = 0;
    return static_cast<int32_t>(n);
}

// The default is used only when the key is not found; a null default gives an empty text.
int32_t nTexteSection(stObjetHote* p, const char16_t* pszSection, const char16_t* pszCle,
                      const char16_t* pszDefaut, char16_t* pszTampon, int32_t nCapacite)
{
    std::u16string s;
    if (!bCherche(p, pszSection, pszCle, s))
        s = sTexte(pszDefaut);
    return nCopie(s, pszTampon, nCapacite);
}

int32_t nTexte(stObjetHote* p, const char16_t* pszCle, const char16_t* pszDefaut,
               char16_t* pszTampon, int32_t nCapacite)
{
    return nTexteSection(p, u"", pszCle, pszDefaut, pszTampon, nCapacite);
}

int32_t nEntierSection(stObjetHote* p, const char16_t* pszSection, const char16_t* pszCle,
                       int32_t nDefaut)
{
    std::u16string s;
    // The value "XX" counts as absent and gives the default; text that is not a number goes
    // through strtol and gives 0, not the default.
    if (!bCherche(p, pszSection, pszCle, s) || s == u"XX")
        return nDefaut;
    return static_cast<int32_t>(std::strtol(PlatformVersUtf8(s).c_str(), nullptr, 10));
}

int32_t nEntier(stObjetHote* p, const char16_t* pszCle, int32_t nDefaut)
{
    return nEntierSection(p, u"", pszCle, nDefaut);
}

// The second key is read only when the first key exists; otherwise the buffer is emptied and the
// answer is 0.
int32_t nTexteSiSection(stObjetHote* p, const char16_t* pszSection1, const char16_t* pszCle1,
                        const char16_t* pszSection2, const char16_t* pszCle2,
                        const char16_t* pszDefaut, char16_t* pszTampon, int32_t nCapacite)
{
    std::u16string s;
    if (!bCherche(p, pszSection1, pszCle1, s))
    {
        nCopie(u"", pszTampon, nCapacite);
        return 0;
    }
    return nTexteSection(p, pszSection2, pszCle2, pszDefaut, pszTampon, nCapacite);
}

int32_t nTexteSi(stObjetHote* p, const char16_t* pszCle1, const char16_t* pszCle2,
                 const char16_t* pszDefaut, char16_t* pszTampon, int32_t nCapacite)
{
    return nTexteSiSection(p, u"", pszCle1, u"", pszCle2, pszDefaut, pszTampon, nCapacite);
}

// When the first key exists its own value is parsed; otherwise the second key's is, and either one
// falls back to nDefaut.
int32_t nEntierSiSection(stObjetHote* p, const char16_t* pszSection1, const char16_t* pszCle1,
                         const char16_t* pszSection2, const char16_t* pszCle2, int32_t nDefaut)
{
    std::u16string s;
    if (bCherche(p, pszSection1, pszCle1, s))
        return nEntierSection(p, pszSection1, pszCle1, nDefaut);
    return nEntierSection(p, pszSection2, pszCle2, nDefaut);
}

int32_t nEntierSi(stObjetHote* p, const char16_t* pszCle1, const char16_t* pszCle2, int32_t nDefaut)
{
    return nEntierSiSection(p, u"", pszCle1, u"", pszCle2, nDefaut);
}
} // namespace

// One slot table serves every settings object. The path and the phrase are copied into the object,
// which must be freed with DetruitParametresHote.
void* pCreeParametresHote(std::u16string_view sChemin, std::u16string_view sPhrase)
{
    static const CTableSlots<NB_SLOTS_PARAMETRES> Table = [] {
        CTableSlots<NB_SLOTS_PARAMETRES> t;
        t.Pose(SLOT_PARAMETRES_INTERFACE, pfnSlot(&nInterface))
            .Pose(SLOT_PARAMETRES_VERSION, pfnSlot(&nVersion))
            .Pose(SLOT_PARAMETRES_COMPOSANTE, pfnSlot(&nComposante))
            .Pose(3, pfnSlot(&Rien))
            .Pose(4, pfnSlot(&Rien))
            .Pose(5, pfnSlot(&Rien))
            .Pose(SLOT_PARAMETRES_LIBERE, pfnSlot(&Enregistre<SLOT_PARAMETRES_LIBERE>))
            .Pose(SLOT_PARAMETRES_CHEMIN, pfnSlot(&pszChemin))
            .Pose(SLOT_PARAMETRES_HOTE_8, pfnSlot(&Enregistre<SLOT_PARAMETRES_HOTE_8>))
            .Pose(9, pfnSlot(&nTexte))
            .Pose(10, pfnSlot(&nTexteSection))
            .Pose(11, pfnSlot(&nEntier))
            .Pose(12, pfnSlot(&nEntierSection))
            .Pose(SLOT_PARAMETRES_PHRASE, pfnSlot(&pszPhrase))
            .Pose(14, pfnSlot(&nTexteSi))
            .Pose(15, pfnSlot(&nTexteSiSection))
            .Pose(16, pfnSlot(&nEntierSi))
            .Pose(17, pfnSlot(&nEntierSiSection))
            .Pose(SLOT_PARAMETRES_HOTE_18, pfnSlot(&Enregistre<SLOT_PARAMETRES_HOTE_18>));
        return t;
    }();
    return new stParametresHote{
        {Table.pGet(), "IXFichierParametres"}, std::u16string(sChemin), std::u16string(sPhrase)};
}

// Frees only objects made by pCreeParametresHote, through their full type so that the strings are
// destroyed.
void DetruitParametresHote(void* pParametres)
{
    delete static_cast<stParametresHote*>(pParametres);
}
} // namespace hote
