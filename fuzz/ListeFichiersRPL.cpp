// Fuzz target of a subscriber's file list: the input as UTF-16 text. A list read has one pair per
// CR LF-separated line, each with a file name and neither part holding a TAB.
#include "Verifie.h"

#include <ListeFichiersRPL.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille > (1u << 14))
        return 0;
    std::vector<char16_t> tab(nTaille / 2 + 1, 0);
    std::memcpy(tab.data(), pDonnees, nTaille / 2 * 2);
    size_t nLignes = 1;
    for (size_t i = 0; tab[i] != 0; ++i)
    {
        if (tab[i] == u'\r' && tab[i + 1] == u'\n')
            ++nLignes;
    }
    CListeFichiersRPL Liste;
    if (!Liste.bAnalyse(tab.data()))
    {
        Verifie(Liste.nGetNombre() == 0);
        return 0;
    }
    Verifie(static_cast<size_t>(Liste.nGetNombre()) == nLignes);
    for (int32_t i = 0; i < Liste.nGetNombre(); ++i)
    {
        const stFichierListe& Paire = Liste.pGetPaires()[i];
        Verifie(Paire.pszFichier[0] != 0);
        for (const char16_t* p : {Paire.pszFichier, Paire.pszRubriqueEstampille})
        {
            for (; *p != 0; ++p)
                Verifie(*p != u'\t');
        }
    }
    return 0;
}
