// Fuzz target of the currency text readers, decimal and hexadecimal.
//
// Input: the text as little-endian UTF-16 units.
#include <runtime/values/Monetaire.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    std::u16string sTexte;
    for (size_t i = 0; i + 1 < nTaille; i += 2)
        sTexte += static_cast<char16_t>(pDonnees[i] | pDonnees[i + 1] << 8);
    MONETAIRE m{};
    if (pMonetaireDepuisTexte(&m, sTexte.c_str()) != nullptr)
    {
        // What is read prints and reads back the same.
        char16_t sz[TAILLE_TEXTE_MONETAIRE];
        MonetaireVersTexte(sz, &m);
        MONETAIRE r{};
        if (pMonetaireDepuisTexte(&r, sz) == nullptr || std::memcmp(&m, &r, sizeof(m)) != 0)
            std::abort();
        dMonetaireVersReel(&m);
    }
    pMonetaireDepuisTexteHexa(&m, sTexte.c_str());
    char16_t sz[40];
    MonetaireVersTexteHexa(sz, &m);
    MonetaireVersTexteOctal(sz, &m);
    return 0;
}
