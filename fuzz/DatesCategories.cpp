// Fuzz target of the date-time texts and categories of contacts, appointments and tasks: any text
// read as a local date-time and written back, any file time written as a text, and any text cut
// into categories and joined again. In a zone without daylight saving a date-time text that
// reads comes back as itself, and the categories come back without their empty fields.
//
// Input: a mode byte, then the text's UTF-16 units or the file time's 8 bytes.
#include "ValeursMessagerie.h"
#include "Verifie.h"

#include <runtime/strings/CXAllocateurChaine.h>

#include <platform/Testing.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    static const bool bPret = bInitAllocateurChaine();
    if (!bPret || nTaille == 0)
        return 0;
    const unsigned long nBlocs = PlatformBlocsVivants();
    TIME_ZONE_INFORMATION Zone{};
    Zone.Bias = -60;
    PlatformFixeFuseau(&Zone);
    std::u16string sTexte;
    for (size_t i = 1; i + 1 < nTaille; i += 2)
        sTexte += static_cast<char16_t>(pDonnees[i] | pDonnees[i + 1] << 8);
    // Digits and CR LF are what these texts are made of: the mode maps bytes onto them.
    if (pDonnees[0] & 1)
    {
        for (char16_t& c : sTexte)
            c = u"0123456789\r\nA"[c % 13];
    }
    // What the component sees: the text up to its first NUL.
    const std::u16string sLu = sTexte.substr(0, sTexte.find(u'\0'));
    {
        CXChaineVM sSortie;
        FILETIME Heure{};
        switch (pDonnees[0] >> 1 & 3)
        {
        case 0:
            if (bTexteVersHeureFichier(sLu.c_str(), Heure) && sLu.size() >= 14 &&
                bHeureFichierVersTexte(Heure, true, sSortie))
                Verifie(std::u16string(sSortie.pszGet()) == sLu.substr(0, 14));
            break;
        case 1:
            if (nTaille >= 9)
            {
                std::memcpy(&Heure, pDonnees + 1, sizeof(Heure));
                // A time with no 4-digit local year leaves the text empty.
                if (bHeureFichierVersTexte(Heure, (pDonnees[0] & 8) != 0, sSortie))
                    Verifie(sSortie.nLongueur() == 0 ||
                            sSortie.nLongueur() == ((pDonnees[0] & 8) != 0 ? 14u : 8u));
            }
            break;
        default:
        {
            CValeursEcrites Valeurs;
            Valeurs.Categories(PROP_TAG(PT_MV_UNICODE, 0x8000), sTexte.c_str());
            if (!Valeurs.bMemoire())
                break;
            Verifie(Valeurs.nGetNombre() == 1 && bJoinsCategories(*Valeurs.pGet(), sSortie));
            // The text cut at CR LF, empty fields dropped.
            std::u16string sAttendu;
            for (size_t nDebut = 0;;)
            {
                const size_t nFin = sLu.find(u"\r\n", nDebut);
                const std::u16string sChamp = sLu.substr(nDebut, nFin - nDebut);
                if (!sChamp.empty())
                    sAttendu += (sAttendu.empty() ? u"" : u"\r\n") + sChamp;
                if (nFin == std::u16string::npos)
                    break;
                nDebut = nFin + 2;
            }
            Verifie(sAttendu == sSortie.pszGet());
        }
        }
    }
    PlatformFixeFuseau(nullptr);
    Verifie(PlatformBlocsVivants() == nBlocs);
    return 0;
}
