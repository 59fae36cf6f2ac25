// The messaging component's contact, list, appointment and task records as the host lays them
// out (docs/binary-interface.md): made of the host's own strings and string arrays, filled by
// name before a slot call and read back by name after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hote
{

enum eGenreEnregistrement : int
{
    ENREGISTREMENT_CONTACT,
    ENREGISTREMENT_LISTE,
    ENREGISTREMENT_RENDEZ_VOUS,
    ENREGISTREMENT_TACHE,
};

// "contact", "list", "appointment", "task".
std::optional<eGenreEnregistrement> GenreEnregistrement(std::string_view sNom);

class CEnregistrementHote
{
public:
    // Zeroed, with empty string arrays of the host in place; state 1.
    explicit CEnregistrementHote(eGenreEnregistrement nGenre);
    ~CEnregistrementHote();
    CEnregistrementHote(const CEnregistrementHote&) = delete;
    CEnregistrementHote& operator=(const CEnregistrementHote&) = delete;

    void* pGet() { return m_tabOctets.data(); }
    eGenreEnregistrement nGenre() const { return m_nGenre; }
    const char* pszGenre() const;

    // Fields by name (docs/binary-interface.md: the names after each record's table). A text
    // field takes a text, a number field a number, a list field its texts (the count field is
    // set to their number). False for an unknown name or a value of the other kind.
    bool bTexte(std::string_view sChamp, std::u16string_view sValeur);
    bool bNombre(std::string_view sChamp, int32_t nValeur);
    bool bListe(std::string_view sChamp, const std::vector<std::u16string>& tabValeurs);
    // Sets a count field alone (a count that disagrees with its list).
    bool bCompte(std::string_view sChamp, int32_t nValeur);

    std::u16string sTexte(std::string_view sChamp) const;
    int32_t nNombre(std::string_view sChamp) const;
    std::vector<std::u16string> Liste(std::string_view sChamp) const;
    // "{state 0, surname "M", emails ["a"] 1, ...}": the fields that are not empty or zero, in
    // record order; the identifier shown by its length only (its bytes change with each store).
    std::string sFormate() const;

private:
    eGenreEnregistrement m_nGenre;
    std::vector<uint8_t> m_tabOctets;
};

} // namespace hote
