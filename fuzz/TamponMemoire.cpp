// Fuzz target of the memory buffer's read paths: any bytes as a buffer's contents (declared
// stored, compressed and/or enciphered, when the control byte says so), then a record header
// and a walk of records, length-prefixed blocks, texts, inner buffers and serialised values,
// each chosen by the byte at the cursor.
//
// Input: one control byte (bit 0: compressed, bit 1: enciphered, bit 2: texts as UTF-16), then
// the contents.
#include "runtime/buffers/CXTamponMemoire.h"
#include "runtime/strings/CXChaineW.h"
#include "runtime/values/CXValeur.h"

#include "Verifie.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 1 || nTaille > (1u << 20))
        return 0;
    const uint8_t nControle = pDonnees[0];
    const auto nContenu = static_cast<int32_t>(nTaille - 1);
    CXTamponMemoire tampon((nControle & 2) != 0 ? CRYPTAGE_TAMPON : CRYPTAGE_AUCUN,
                           (nControle & 1) != 0, 0, 100, u"phrase");
    tampon.SetModeUnicode((nControle & 4) != 0);
    Verifie(tampon.EcritOctets(pDonnees + 1, nContenu));
    tampon.SetCurseur(0);
    if ((nControle & 3) != 0)
        tampon.SetTailleEncodee(nContenu);

    int32_t nVersion = 0;
    int32_t nVersionMin = 0;
    const int32_t nEntete = tampon.nLitEnteteEnregDebut(3, 1, &nVersion, &nVersionMin);
    Verifie(nEntete >= -2 && nEntete <= 2);
    if (!tampon.bDecode())
    {
        Verifie(tampon.bEstEncode() && tampon.nGetTaille() == -1);
        return 0;
    }

    CXTamponMemoire interne;
    CXChaineW s;
    for (int32_t nTours = 0; nTours < 10000; ++nTours)
    {
        const int32_t nAvant = tampon.nGetCurseur();
        Verifie(nAvant >= 0 && nAvant <= tampon.nGetTailleBrute());
        if (nAvant == tampon.nGetTailleBrute())
            break;
        switch (tampon.LitOctet() % 8)
        {
        case 0:
            tampon.LitEntier();
            break;
        case 1:
            tampon.LitTexteW(s);
            break;
        case 2:
            if (const char* psz = tampon.pszLitTexteA())
                Verifie(psz[tampon.nGetCurseur() -
                            (psz - reinterpret_cast<const char*>(tampon.pGetDonnees())) - 1] == 0);
            break;
        case 3:
            tampon.LitChaine(s);
            break;
        case 4:
        {
            int32_t nLongueur = -1;
            const int32_t nFin = tampon.nLitLongueurBloc(&nLongueur);
            Verifie(nLongueur >= 0 && nFin <= tampon.nGetTailleBrute());
            tampon.SetCurseur(nFin);
            break;
        }
        case 5:
            if (CXTamponMemoire::LitTampon(tampon, interne))
                Verifie(interne.nGetTaille() >= 0);
            break;
        case 6:
        {
            // A serialised value: on success the cursor stands after the whole record, and
            // the value writes out again.
            CXValeur v;
            if (CXValeur::LitDepuisTampon(tampon, v))
            {
                Verifie(tampon.nGetCurseur() >= nAvant + 3 &&
                        tampon.nGetCurseur() <= tampon.nGetTailleBrute());
                CXTamponMemoire copie;
                Verifie(CXValeur::EcritDansTamponTexte(copie, v, (nControle & 4) != 0));
            }
            else
                Verifie(tampon.nGetCurseur() == nAvant + 1);
            break;
        }
        default:
            tampon.nLitEnteteEnreg(3, 1, &nVersion, &nVersionMin);
            break;
        }
    }
    return 0;
}
