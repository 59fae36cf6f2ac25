// The messaging records laid out from docs/binary-interface.md: offsets of this build, each text
// a holder of a host string, each list a string array of the host embedded in the record.
#include "host/EnregistrementsMessagerie.h"

#include "host/InterfaceBinaire.h"
#include "host/ObjetsHote.h"
#include "host/Slots.h"

#include <platform/DeviceRoot.h>

#include <cstdlib>
#include <cstring>

namespace hote
{
namespace
{
// One field of a record layout: its name, its byte offset in the record, its kind, and for LISTE
// the offset of its int32 count.
struct stChamp
{
    const char* pszNom;
    size_t nOffset;
    // TEXTE and IDENTIFIANT hold a host-string pointer, NOMBRE a 4-byte int32, and LISTE an
    // embedded host string array.
    enum eGenre
    {
        TEXTE,
        NOMBRE,
        LISTE, // a string array, its count at nCompte
        IDENTIFIANT,
    } nGenre;
    size_t nCompte;
};
using G = stChamp::eGenre;

// Contact layout of 280 bytes: the emails array at 232 keeps its count at 264, and the id pointer
// at 272 ends the record.
constexpr stChamp gtabContact[] = {
    {"state", 0, G::NOMBRE, 0},         {"surname", 8, G::TEXTE, 0},
    {"given", 16, G::TEXTE, 0},         {"middle", 24, G::TEXTE, 0},
    {"title", 32, G::TEXTE, 0},         {"birthday", 40, G::TEXTE, 0},
    {"anniversary", 48, G::TEXTE, 0},   {"notes", 56, G::TEXTE, 0},
    {"home_street", 64, G::TEXTE, 0},   {"home_city", 72, G::TEXTE, 0},
    {"home_postcode", 80, G::TEXTE, 0}, {"home_state", 88, G::TEXTE, 0},
    {"home_country", 96, G::TEXTE, 0},  {"home_phone", 104, G::TEXTE, 0},
    {"home_fax", 112, G::TEXTE, 0},     {"mobile", 120, G::TEXTE, 0},
    {"company", 128, G::TEXTE, 0},      {"profession", 136, G::TEXTE, 0},
    {"department", 144, G::TEXTE, 0},   {"work_street", 152, G::TEXTE, 0},
    {"work_city", 160, G::TEXTE, 0},    {"work_postcode", 168, G::TEXTE, 0},
    {"work_state", 176, G::TEXTE, 0},   {"work_country", 184, G::TEXTE, 0},
    {"work_phone", 192, G::TEXTE, 0},   {"work_fax", 200, G::TEXTE, 0},
    {"work_phone2", 208, G::TEXTE, 0},  {"pager", 216, G::TEXTE, 0},
    {"web_page", 224, G::TEXTE, 0},     {"emails", 232, G::LISTE, 264},
    {"private", 268, G::NOMBRE, 0},     {"id", 272, G::IDENTIFIANT, 0},
};
// List layout of 72 bytes: the members array at 24 keeps its count at 56.
constexpr stChamp gtabListe[] = {
    {"state", 0, G::NOMBRE, 0},    {"name", 8, G::TEXTE, 0},      {"notes", 16, G::TEXTE, 0},
    {"members", 24, G::LISTE, 56}, {"id", 64, G::IDENTIFIANT, 0},
};
constexpr stChamp gtabRendezVous[] = {
    {"state", 0, G::NOMBRE, 0},       {"subject", 8, G::TEXTE, 0},
    {"start", 16, G::TEXTE, 0},       {"end", 24, G::TEXTE, 0},
    {"recurring", 32, G::NOMBRE, 0},  {"contacts", 40, G::LISTE, 72},
    {"list2", 80, G::LISTE, 112},     {"list3", 120, G::LISTE, 152},
    {"organizer", 160, G::TEXTE, 0},  {"location", 168, G::TEXTE, 0},
    {"categories", 176, G::TEXTE, 0}, {"notes", 184, G::TEXTE, 0},
    {"online", 192, G::NOMBRE, 0},    {"private", 196, G::NOMBRE, 0},
    {"reminder", 200, G::NOMBRE, 0},  {"reminder_minutes", 204, G::NOMBRE, 0},
    {"id", 208, G::IDENTIFIANT, 0},
};
constexpr stChamp gtabTache[] = {
    {"state", 0, G::NOMBRE, 0},          {"subject", 8, G::TEXTE, 0},
    {"start", 16, G::TEXTE, 0},          {"end", 24, G::TEXTE, 0},
    {"recurring", 32, G::NOMBRE, 0},     {"due", 40, G::TEXTE, 0},
    {"importance", 48, G::NOMBRE, 0},    {"categories", 56, G::TEXTE, 0},
    {"notes", 64, G::TEXTE, 0},          {"status", 72, G::NOMBRE, 0},
    {"contacts", 80, G::LISTE, 112},     {"list2", 120, G::LISTE, 152},
    {"list3", 160, G::LISTE, 192},       {"reminder", 196, G::NOMBRE, 0},
    {"reminder_time", 200, G::TEXTE, 0}, {"id", 208, G::IDENTIFIANT, 0},
};

// Per-kind layout: the kind's name, its field table, its field count and its record size in bytes.
struct stGenre
{
    const char* pszNom;
    const stChamp* pChamps;
    size_t nChamps;
    size_t nTaille;
};
// The index in this table is the eGenreEnregistrement value. GenreEnregistrement returns it and
// every method indexes with m_nGenre, so this order must match the enum.
constexpr stGenre gtabGenres[] = {
    {"contact", gtabContact, std::size(gtabContact), 280},
    {"list", gtabListe, std::size(gtabListe), 72},
    {"appointment", gtabRendezVous, std::size(gtabRendezVous), 216},
    {"task", gtabTache, std::size(gtabTache), 216},
};

// Linear search by exact name. An unknown name gives nullptr, which each accessor turns into
// failure or an empty result.
const stChamp* pChamp(eGenreEnregistrement nGenre, std::string_view sNom)
{
    const stGenre& Genre = gtabGenres[nGenre];
    for (size_t i = 0; i < Genre.nChamps; ++i)
    {
        if (sNom == Genre.pChamps[i].pszNom)
            return &Genre.pChamps[i];
    }
    return nullptr;
}

// Quotes the text and escapes quotes and backslashes; every other byte, NUL included, is copied as
// it is.
std::string sCite(const std::u16string& s)
{
    std::string sSortie = "\"";
    for (char c : PlatformVersUtf8(s))
    {
        if (c == '"' || c == '\\')
            sSortie += '\\';
        sSortie += c;
    }
    return sSortie + "\"";
}
} // namespace

// "appointment" gives index 2, and an unknown name gives std::nullopt.
std::optional<eGenreEnregistrement> GenreEnregistrement(std::string_view sNom)
{
    for (size_t i = 0; i < std::size(gtabGenres); ++i)
    {
        if (sNom == gtabGenres[i].pszNom)
            return static_cast<eGenreEnregistrement>(i);
    }
    return std::nullopt;
}

// Starts from a zeroed record, so texts are null and numbers and counts are zero. Each list then
// gets an empty host array, and state is set to 1.
CEnregistrementHote::CEnregistrementHote(eGenreEnregistrement nGenre)
    : m_nGenre(nGenre), m_tabOctets(gtabGenres[nGenre].nTaille, 0)
{
    const stGenre& Genre = gtabGenres[nGenre];
    for (size_t i = 0; i < Genre.nChamps; ++i)
    {
        if (Genre.pChamps[i].nGenre != G::LISTE)
            continue;
        // The host's array made alone, then moved into the record: only its shell is freed.
        stTableauChaineVM* p = pTableauChainesHote(10, {});
        // If making the array fails, the slot stays zeroed and the destructor skips it.
        if (p != nullptr)
        {
            std::memcpy(m_tabOctets.data() + Genre.pChamps[i].nOffset, p, sizeof(*p));
            std::free(p);
        }
    }
    bNombre("state", 1);
}

// Lists with a non-null table go to slot 4, TEXTE and IDENTIFIANT pointers go to LibereChaineHote,
// and numbers own nothing.
CEnregistrementHote::~CEnregistrementHote()
{
    const stGenre& Genre = gtabGenres[m_nGenre];
    for (size_t i = 0; i < Genre.nChamps; ++i)
    {
        uint8_t* p = m_tabOctets.data() + Genre.pChamps[i].nOffset;
        if (Genre.pChamps[i].nGenre == G::LISTE)
        {
            if (*reinterpret_cast<void**>(p) != nullptr)
                nAppelleSlot<void>(p, 4);
        }
        else if (Genre.pChamps[i].nGenre != G::NOMBRE)
        {
            void* pTexte;
            std::memcpy(&pTexte, p, sizeof(pTexte));
            LibereChaineHote(pTexte);
        }
    }
}

const char* CEnregistrementHote::pszGenre() const
{
    return gtabGenres[m_nGenre].pszNom;
}

// Fails for unknown names and for fields that are not TEXTE or IDENTIFIANT. The old string is
// released before the new one is stored, and an empty value leaves the slot null.
bool CEnregistrementHote::bTexte(std::string_view sChamp, std::u16string_view sValeur)
{
    const stChamp* p = pChamp(m_nGenre, sChamp);
    if (p == nullptr || (p->nGenre != G::TEXTE && p->nGenre != G::IDENTIFIANT))
        return false;
    void* pAncien;
    std::memcpy(&pAncien, m_tabOctets.data() + p->nOffset, sizeof(pAncien));
    LibereChaineHote(pAncien);
    void* pTexte = sValeur.empty() ? nullptr : pChaineHote(sValeur);
    std::memcpy(m_tabOctets.data() + p->nOffset, &pTexte, sizeof(pTexte));
    return true;
}

bool CEnregistrementHote::bNombre(std::string_view sChamp, int32_t nValeur)
{
    const stChamp* p = pChamp(m_nGenre, sChamp);
    if (p == nullptr || p->nGenre != G::NOMBRE)
        return false;
    // Exactly 4 bytes, the int32 width of every NOMBRE field.
    std::memcpy(m_tabOctets.data() + p->nOffset, &nValeur, 4);
    return true;
}

// Replaces the array and sets its count to the vector's size. A name that is not a LISTE fails and
// leaves the record unchanged.
bool CEnregistrementHote::bListe(std::string_view sChamp,
                                 const std::vector<std::u16string>& tabValeurs)
{
    const stChamp* p = pChamp(m_nGenre, sChamp);
    if (p == nullptr || p->nGenre != G::LISTE)
        return false;
    uint8_t* pTableau = m_tabOctets.data() + p->nOffset;
    // The current array is passed to slot 4 before the new one is copied over its bytes.
    nAppelleSlot<void>(pTableau, 4);
    stTableauChaineVM* pNouveau = pTableauChainesHote(10, tabValeurs);
    if (pNouveau == nullptr)
        return false;
    std::memcpy(pTableau, pNouveau, sizeof(*pNouveau));
    std::free(pNouveau);
    const auto n = static_cast<int32_t>(tabValeurs.size());
    std::memcpy(m_tabOctets.data() + p->nCompte, &n, 4);
    return true;
}

// Writes only the count, so it can differ from the array's contents; a later bListe overwrites it
// with the actual size.
bool CEnregistrementHote::bCompte(std::string_view sChamp, int32_t nValeur)
{
    const stChamp* p = pChamp(m_nGenre, sChamp);
    if (p == nullptr || p->nGenre != G::LISTE)
        return false;
    std::memcpy(m_tabOctets.data() + p->nCompte, &nValeur, 4);
    return true;
}

// Empty for unknown or non-text fields; "(unreadable)" when the host string cannot be read.
std::u16string CEnregistrementHote::sTexte(std::string_view sChamp) const
{
    const stChamp* p = pChamp(m_nGenre, sChamp);
    std::u16string s;
    if (p != nullptr && (p->nGenre == G::TEXTE || p->nGenre == G::IDENTIFIANT) &&
        !bLitChaineVM(m_tabOctets.data() + p->nOffset, s))
        s = u"(unreadable)";
    return s;
}

// For a LISTE this returns its count rather than a value at its offset; an unknown name gives 0.
int32_t CEnregistrementHote::nNombre(std::string_view sChamp) const
{
    const stChamp* p = pChamp(m_nGenre, sChamp);
    int32_t n = 0;
    if (p != nullptr)
        std::memcpy(&n, m_tabOctets.data() + (p->nGenre == G::LISTE ? p->nCompte : p->nOffset), 4);
    return n;
}

// Empty for unknown or non-list fields; a failed read gives the single item "(unreadable)".
std::vector<std::u16string> CEnregistrementHote::Liste(std::string_view sChamp) const
{
    const stChamp* p = pChamp(m_nGenre, sChamp);
    std::vector<std::u16string> tab;
    if (p != nullptr && p->nGenre == G::LISTE &&
        !bLitTableauChaines(
            reinterpret_cast<const stTableauChaineVM*>(m_tabOctets.data() + p->nOffset), tab))
        tab = {u"(unreadable)"};
    return tab;
}

// Prints the non-empty fields as name and value in table order. For example, a fresh list record
// whose name is set to "A" prints {state 1, name "A"}.
std::string CEnregistrementHote::sFormate() const
{
    const stGenre& Genre = gtabGenres[m_nGenre];
    std::string s;
    for (size_t i = 0; i < Genre.nChamps; ++i)
    {
        const stChamp& Champ = Genre.pChamps[i];
        std::string sValeur;
        switch (Champ.nGenre)
        {
        case G::NOMBRE:
            // The first field, state, is always printed; other numbers are printed only when
            // non-zero.
            if (nNombre(Champ.pszNom) != 0 || i == 0)
                sValeur = std::to_string(nNombre(Champ.pszNom));
            break;
        case G::TEXTE:
            if (!sTexte(Champ.pszNom).empty())
                sValeur = sCite(sTexte(Champ.pszNom));
            break;
        case G::IDENTIFIANT:
            // Identifiers show only their length, such as "(12 digits)".
            if (!sTexte(Champ.pszNom).empty())
                sValeur = "(" + std::to_string(sTexte(Champ.pszNom).size()) + " digits)";
            break;
        case G::LISTE:
        {
            const auto tab = Liste(Champ.pszNom);
            // A list is skipped only when it reads empty and its count is 0. Otherwise it prints
            // as, for example, ["x"] 1, or [] 3 when only the count was set.
            if (tab.empty() && nNombre(Champ.pszNom) == 0)
                break;
            sValeur = "[";
            for (size_t j = 0; j < tab.size(); ++j)
                sValeur += (j == 0 ? "" : ", ") + sCite(tab[j]);
            sValeur += "] " + std::to_string(nNombre(Champ.pszNom));
            break;
        }
        }
        if (!sValeur.empty())
            s += (s.empty() ? "" : ", ") + std::string(Champ.pszNom) + " " + sValeur;
    }
    return "{" + s + "}";
}

} // namespace hote
