// Fuzz target of FTP machine listings as a listing transfer delivers them: the first 8 bytes give
// the sizes of the pieces the rest arrives in (1 to 32 bytes, in turn). Cut anywhere, a listing
// gives the same entries as whole, each with a name that is no path.
#include "../platform/src/internet/ReponseFtp.h"
#include "Verifie.h"

#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

namespace
{
using tabEntrees = std::vector<std::tuple<std::string, bool, uint64_t, std::vector<uint16_t>>>;

tabEntrees Lit(const std::vector<char>& liste, const uint8_t* pTailles, size_t nTailles)
{
    tabEntrees entrees;
    CLecteurListeFtp lecteur([&entrees](const stEntreeListe& entree) {
        Verifie(!entree.sNom.empty() && entree.sNom.find('/') == std::string::npos &&
                entree.sNom.find('\0') == std::string::npos);
        entrees.emplace_back(entree.sNom, entree.bDossier, entree.nTaille,
                             std::vector<uint16_t>(entree.anDate, entree.anDate + 6));
    });
    size_t nPos = 0;
    for (size_t i = 0; nPos < liste.size(); ++i)
    {
        const size_t nMorceau = nTailles == 0 ? liste.size() : 1 + pTailles[i % nTailles] % 32;
        const size_t n = std::min(nMorceau, liste.size() - nPos);
        // Each piece in a block of its own size, so that reading past it is caught.
        const std::vector<char> morceau(liste.begin() + nPos, liste.begin() + nPos + n);
        Verifie(lecteur.bAjoute(morceau.data(), morceau.size()));
        nPos += n;
    }
    lecteur.Termine();
    return entrees;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 8)
        return 0;
    const std::vector<char> liste(pDonnees + 8, pDonnees + nTaille);
    Verifie(Lit(liste, pDonnees, 8) == Lit(liste, nullptr, 0));
    return 0;
}
