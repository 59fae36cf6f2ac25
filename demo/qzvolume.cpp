// Builds the demo's volume file: a table of customers and one of products, described by the
// volume's catalogs. Usage: qzvolume <device path>
#include "ConstructeurVolume.h"

#include <platform/DeviceRoot.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: qzvolume <device path>\n");
        return 2;
    }
    constexpr CEPROPID NOM = (1 << 16) | CEVT_LPWSTR;
    constexpr CEPROPID AGE = (2 << 16) | CEVT_I4;
    constexpr CEPROPID VILLE = (3 << 16) | CEVT_LPWSTR;
    const std::u16string sChemin = PlatformDepuisUtf8(argv[1]);
    const bool bConstruit = bConstruitVolume(
        sChemin.c_str(),
        {{u"Clients",
          {{u"Nom", NOM}, {u"Age", AGE}, {u"Ville", VILLE}},
          {{ValeurTexte(NOM, u"Dubois"), ValeurEntier(AGE, 40), ValeurTexte(VILLE, u"Lyon")},
           {ValeurTexte(NOM, u"Martin"), ValeurEntier(AGE, 30), ValeurTexte(VILLE, u"Nantes")},
           {ValeurTexte(NOM, u"Durand"), ValeurEntier(AGE, 52)}},
          NOM},
         {u"Produits", {{u"Libell\u00e9", NOM}}, {{ValeurTexte(NOM, u"Stylo")}}}});
    if (!bConstruit)
    {
        std::fprintf(stderr, "qzvolume: cannot build %s\n", argv[1]);
        return 1;
    }
    return 0;
}
