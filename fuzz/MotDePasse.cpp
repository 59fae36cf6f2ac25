// Fuzz target of the settings password decoder: any text (the input's bytes as UTF-16) decodes
// to at most the maximum length or is refused, and what it gives back encodes and decodes again
// to the same password.
#include "Verifie.h"

#include <MotDePasseRPL.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille > (1u << 14))
        return 0;
    std::u16string sCode;
    for (size_t i = 0; i + 1 < nTaille; i += 2)
        sCode += static_cast<char16_t>(pDonnees[i] | (pDonnees[i + 1] << 8));
    const char16_t* pszPhrase = (nTaille & 1) != 0 ? u"" : u"phrase";
    CXChaineW sMotDePasse;
    if (!bDecodeMotDePasse(sCode.c_str(), pszPhrase, sMotDePasse))
    {
        Verifie(sMotDePasse.bEstVide());
        return 0;
    }
    const std::u16string s = sMotDePasse.bEstVide() ? u"" : sMotDePasse.pszGet();
    Verifie(s.size() <= static_cast<size_t>(LONGUEUR_MOT_DE_PASSE_MAX));
    CXChaineW sNouveau;
    Verifie(bEncodeMotDePasse(s.c_str(), pszPhrase, sNouveau));
    CXChaineW sRelu;
    Verifie(bDecodeMotDePasse(sNouveau.pszGet(), pszPhrase, sRelu));
    Verifie(s == (sRelu.bEstVide() ? u"" : sRelu.pszGet()));
    return 0;
}
