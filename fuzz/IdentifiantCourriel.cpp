// Fuzz target of the e-mail identifier texts: the input as UTF-16 text read back into an entry
// identifier, which must then write out as the same text in upper case, or fail with error
// 520039; and the input's bytes written as text read back as themselves.
#include "IdentifiantsMAPI.h"

#include "Verifie.h"

#include <runtime/errors/CXError.h>
#include <runtime/strings/CXAllocateurChaine.h>

#include <platform/Testing.h>

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    static const bool bPret = bInitAllocateurChaine();
    Verifie(bPret);
    const unsigned long nBlocs = PlatformBlocsVivants();
    {
        std::u16string sTexte(nTaille / 2, u'\0');
        if (!sTexte.empty())
            std::memcpy(sTexte.data(), pDonnees, sTexte.size() * 2);
        // The text ends at its first terminator, as a host's text does.
        sTexte.resize(std::char_traits<char16_t>::length(sTexte.c_str()));
        CXChaineVMOctets sIdentifiant;
        CXError* pErreur = new CXError;
        Verifie(pErreur != nullptr);
        if (bIdentifiantDepuisTexte(sTexte.c_str(), sIdentifiant, pErreur))
        {
            Verifie(sTexte.size() % 2 == 0 && sIdentifiant.nLongueur() == sTexte.size() / 2);
            CXChaineW sEcrit;
            Verifie(bTexteIdentifiant(sIdentifiant, sEcrit));
            for (size_t i = 0; i < sTexte.size(); ++i)
            {
                char16_t c = sTexte[i];
                if (c >= u'a' && c <= u'f')
                    c = static_cast<char16_t>(c - u'a' + u'A');
                Verifie(sEcrit.nCaractere(i) == c);
            }
        }
        else
            Verifie(pErreur->nGetIdErreur() == 520039 && pErreur->nGetNiveau() > 1);
        pErreur->Detruit(1);

        CXChaineVMOctets sOctets;
        Verifie(sOctets.nAffecte(pDonnees, static_cast<uint32_t>(nTaille)) == STATUT_CHAINE_OK);
        CXChaineW sEcrit;
        Verifie(bTexteIdentifiant(sOctets, sEcrit));
        CXChaineVMOctets sRelu;
        Verifie(bIdentifiantDepuisTexte(sEcrit.pszGet(), sRelu, nullptr));
        Verifie(sRelu.nLongueur() == nTaille &&
                (nTaille == 0 || std::memcmp(sRelu.pGet(), pDonnees, nTaille) == 0));
    }
    Verifie(PlatformBlocsVivants() == nBlocs);
    return 0;
}
