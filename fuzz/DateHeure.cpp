// Fuzz target of the date, time and duration text readers and of the operations on date and
// time texts.
//
// Input: one selector byte, then the text as little-endian UTF-16 units.
#include <runtime/dates/DateHeure.h>
#include <runtime/dates/Duree.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void Verifie(bool bCondition)
{
    if (!bCondition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille == 0)
        return 0;
    std::u16string sTexte;
    for (size_t i = 1; i + 1 < nTaille; i += 2)
        sTexte += static_cast<char16_t>(pDonnees[i] | pDonnees[i + 1] << 8);
    const char16_t* psz = sTexte.c_str();
    switch (pDonnees[0] % 4)
    {
    case 0:
    {
        DATEHEURE d{};
        if (nDateHeureDepuisTexte(d, psz) == 0)
        {
            // A record read from a text writes the same fields back.
            char16_t sz[LONGUEUR_DATEHEURE + 1];
            DateHeureVersTexte(d, sz);
            DATEHEURE r{};
            Verifie(nDateHeureDepuisTexte(r, sz) == 0 && nCompareDateHeure(d, r) == 0);
            int64_t n;
            nDifferenceDateHeure(d, r, n);
            bDateHeureAjouteMillisecondes(r, static_cast<int64_t>(sTexte.size()) * 86'399'999);
        }
        break;
    }
    case 1:
    {
        int64_t n = 0;
        if (nDureeDepuisTexte(psz, n) == 0)
        {
            char16_t sz[TAILLE_TEXTE_DUREE];
            nDureeVersTexte(n, sz, TAILLE_TEXTE_DUREE);
            int64_t r = 0;
            Verifie(nDureeDepuisTexte(sz, r) == 0 && r == n);
        }
        nDureeDepuisTexteCentiemes(psz, n);
        break;
    }
    case 2:
    {
        // Texts the caller keeps in a buffer of its own size.
        std::vector<char16_t> tab(sTexte.begin(), sTexte.end());
        tab.push_back(0);
        const auto nCapacite = static_cast<int32_t>(tab.size());
        int64_t n;
        nHeureVersCentiemes(psz, n);
        bHeureTexteAjouteMillisecondes(tab.data(), nCapacite, -123'456'789);
        bHeureTexteSetMinutes(tab.data(), nCapacite, 7);
        DATEHEURE d{};
        bDateHeureSetHeure(d, psz);
        break;
    }
    default:
    {
        std::vector<char16_t> tab(sTexte.begin(), sTexte.end());
        tab.push_back(0);
        const auto nCapacite = static_cast<int32_t>(tab.size());
        int32_t n;
        nNumeroJourTexte(psz, n);
        bDateTexteAjouteJours(tab.data(), nCapacite, 400);
        bDateTexteAjouteMois(tab.data(), nCapacite, -13);
        SYSTEMTIME h;
        DateVersSystemTime(psz, h);
        HeureVersSystemTime(psz, h);
        break;
    }
    }
    return 0;
}
