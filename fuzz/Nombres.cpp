// Fuzz target of the number readers of texts: 64-bit integers, reals and the digits of a string's
// extract in a base.
//
// Input: three bytes (base, start and count of the extract, the count as a signed byte), then the
// text as little-endian UTF-16 units.
#include "Verifie.h"

#include <runtime/strings/CXChaineW.h>
#include <runtime/text/TexteNombre.h>

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 3)
        return 0;
    const uint32_t nBase = pDonnees[0] % 40;
    const size_t nDebut = pDonnees[1];
    const int32_t nNombre = static_cast<int8_t>(pDonnees[2]);
    std::u16string sTexte;
    for (size_t i = 3; i + 1 < nTaille; i += 2)
        sTexte += static_cast<char16_t>(pDonnees[i] | pDonnees[i + 1] << 8);

    // Whatever is read prints and reads back the same.
    const int64_t n = nTexteVersEntier8(sTexte.c_str());
    char16_t sz[80];
    Entier8VersTexte(n, sz, 10);
    Verifie(nTexteVersEntier8(sz) == n);

    const double d = dTexteVersReel(sTexte.c_str());
    if (std::isfinite(d))
    {
        ReelVersTexte(d, 17, sz, static_cast<int32_t>(std::size(sz)));
        Verifie(dTexteVersReel(sz) == d);
    }

    const CXChaineW s(sTexte.c_str());
    s.nVersEntier(nBase, nDebut, nNombre);
    return 0;
}
