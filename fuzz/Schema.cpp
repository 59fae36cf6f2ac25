// Fuzz target of the host database's schema reader: any text is refused with its line or read
// into files whose items and columns agree.
#include <host/SchemaBase.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    hote::stSchema Schema;
    std::string sErreur;
    if (!hote::bLitSchema(std::string_view(reinterpret_cast<const char*>(pDonnees), nTaille),
                          Schema, sErreur))
        return sErreur.empty() ? (std::abort(), 0) : 0;
    for (const hote::stFichierSchema& Fichier : Schema.tabFichiers)
    {
        for (const hote::stRubriqueSchema& Rubrique : Fichier.tabRubriques)
        {
            const int nFin = Rubrique.nColonne + Rubrique.nDimension;
            if (!Rubrique.bComposite &&
                (Rubrique.nColonne < 0 || nFin > static_cast<int>(Fichier.tabColonnes.size())))
                std::abort();
            for (int n : Rubrique.tabSousRubriques)
                if (n < 0 || static_cast<size_t>(n) >= Fichier.tabRubriques.size())
                    std::abort();
        }
    }
    return 0;
}
