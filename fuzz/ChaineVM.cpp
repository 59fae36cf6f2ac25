// Fuzz target of the shared string holders: sequences of operations on four holders that share
// blocks, checked against plain strings after every step, with heap failures injected at steps
// the input chooses.
//
// Input: operations of four bytes {operation, a, b, c}. After each one every holder must read as
// its model, every block must be counted once per holder that refers to it and keep its end
// bytes; an operation that failed (status 100) must leave its target as it was or empty, and
// the other holders untouched. At the end every block has gone back to the heap.
#include "runtime/strings/CXChaineVM.h"

#include <platform/Testing.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace
{
constexpr int NB = 4;

void Verifie(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

std::u16string Texte(const CXChaineVM& s)
{
    return std::u16string(s.pszGet(), s.nLongueur());
}

// A text of n units drawn from a few letters and spaces, so that searches and trims find things.
std::u16string Motif(uint8_t nGraine, uint32_t n)
{
    static constexpr char16_t tab[] = u" ab\tc\u00e9 \u20ac";
    std::u16string s;
    for (uint32_t i = 0; i < n; ++i)
        s += tab[(nGraine + i * 7) % 9];
    return s;
}

bool bEspace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == u' ';
}

std::u16string SansEspaces(const std::u16string& s)
{
    size_t nDebut = 0;
    size_t nFin = s.size();
    while (nFin > 0 && bEspace(s[nFin - 1]))
        --nFin;
    while (nDebut < nFin && bEspace(s[nDebut]))
        ++nDebut;
    return s.substr(nDebut, nFin - nDebut);
}

void VerifieTout(const CXChaineVM (&tab)[NB], const std::u16string (&tabModele)[NB])
{
    std::map<void*, int> Comptes;
    for (int i = 0; i < NB; ++i)
    {
        Verifie(Texte(tab[i]) == tabModele[i]);
        void* pBloc = tab[i].pGetBloc();
        if (pBloc == nullptr)
            continue;
        ++Comptes[pBloc];
        const stEnteteChaineVM* pEntete = pEnteteChaine(pBloc);
        Verifie(size_t{pEntete->nLongueur} * 2 <= pEntete->nCapacite);
        Verifie(tab[i].pszGet()[pEntete->nLongueur] == 0);
        const auto* pFin = static_cast<const uint8_t*>(pBloc) + pEntete->nCapacite;
        Verifie(pFin[0] == 0 && pFin[1] == 0);
    }
    for (const auto& [pBloc, nHolders] : Comptes)
        Verifie(pEnteteChaine(pBloc)->nCompteur == nHolders);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    static const bool bPret = bInitAllocateurChaine();
    Verifie(bPret);
    const unsigned long nBlocsAvant = PlatformBlocsVivants();
    {
        CXChaineVM tab[NB];
        std::u16string tabModele[NB];
        for (size_t k = 0; k + 4 <= nTaille && k < 4 * 400; k += 4)
        {
            const uint8_t nOp = pDonnees[k];
            const uint8_t a = pDonnees[k + 1];
            const uint8_t b = pDonnees[k + 2];
            const uint8_t c = pDonnees[k + 3];
            const int i = a % NB;
            const int j = b % NB;
            // Bit 7: a heap failure c % 4 + 1 calls into the operation.
            if (nOp & 0x80)
                PlatformArmePanne(PANNE_MEMOIRE, c % 4 + 1, PANNE_UNE_FOIS);
            int nGenre = nOp % 12;
            // Appending holders to themselves doubles them: past a few thousand units the holder
            // is released instead, so that a run stays short.
            if ((nGenre == 3 || nGenre == 5) &&
                tabModele[i].size() + tabModele[j].size() + tabModele[c % NB].size() > 4000)
                nGenre = 9;
            // The holder the operation changes; extracts write into the second one.
            const int t = nGenre == 6 ? j : i;
            const std::u16string sAvant = tabModele[t];
            const std::u16string sAutreAvant = tabModele[j];
            std::u16string sAttendu = sAvant;
            int32_t nStatut = 0;
            bool bSansStatut = false; // cuts of a shared block report no failure
            const std::u16string sMotif = Motif(c, b % 64);
            switch (nGenre)
            {
            case 0:
                nStatut = tab[i].nAffecte(sMotif.c_str(), static_cast<uint32_t>(sMotif.size()));
                sAttendu = sMotif;
                break;
            case 1:
                tab[i].Affecte(tab[j], c % 2 == 0 ? -1 : c % 32);
                sAttendu = c % 2 == 0 ? sAutreAvant : sAutreAvant.substr(0, c % 32);
                bSansStatut = true;
                break;
            case 2:
                nStatut = tab[i].nAjoute(sMotif.c_str(), static_cast<uint32_t>(sMotif.size()));
                sAttendu = sAvant + sMotif;
                break;
            case 3:
                nStatut = tab[i].nAjouteChaine(tab[j]);
                sAttendu = sAvant + sAutreAvant;
                break;
            case 4:
                tab[i].Tronque(c % 40);
                sAttendu = sAvant.substr(0, c % 40);
                bSansStatut = true;
                break;
            case 5:
            {
                const int k2 = c % NB;
                sAttendu = sAutreAvant + tabModele[k2];
                nStatut = tab[i].nConcatene(tab[j], tab[k2], b & 1);
                // A temporary left operand may give its block away, and nothing else.
                if (j != i)
                {
                    const std::u16string sGauche = Texte(tab[j]);
                    Verifie(sGauche == sAutreAvant || ((b & 1) != 0 && sGauche.empty()));
                    tabModele[j] = sGauche;
                }
                break;
            }
            case 6:
            {
                const std::u16string sSource = tabModele[i];
                const uint32_t nDebut = c % 16;
                const int32_t nNombre = b % 3 == 0 ? -1 : b % 16;
                nStatut = tab[i].nExtrait(tab[j], nDebut, nNombre);
                sAttendu = nDebut >= sSource.size() || nNombre == 0
                               ? u""
                               : sSource.substr(nDebut, nNombre < 0 ? std::u16string::npos
                                                                    : size_t(nNombre));
                break;
            }
            case 7:
                tab[i].SupprimeEspaces();
                sAttendu = SansEspaces(sAvant);
                bSansStatut = true;
                break;
            case 8:
                nStatut = tab[i].nComplete(c % 50, u'.');
                sAttendu = sAvant.size() >= c % 50u
                               ? sAvant.substr(0, c % 50)
                               : sAvant + std::u16string(c % 50 - sAvant.size(), u'.');
                break;
            case 9:
                tab[i].Libere();
                sAttendu.clear();
                break;
            case 10:
                nStatut = tab[i].nReserveUnique(c * 4u);
                break;
            default:
            {
                CXChaineVM Copie(tab[i]);
                const int32_t n = Copie.nAjoute(u"x", 1);
                Verifie(n == 100 || Texte(Copie) == sAvant + u"x");
                break;
            }
            }
            const bool bInjecte = PlatformDesarmePanne(PANNE_MEMOIRE) > 0;
            Verifie(nStatut == 0 || nStatut == 100);
            Verifie(nStatut == 0 || bInjecte);
            const std::u16string sObtenu = Texte(tab[t]);
            if (nStatut == 0 && !(bInjecte && bSansStatut))
                Verifie(sObtenu == sAttendu);
            else
                // What survives a failure: the old text, the result when nothing failed after
                // all, a moved left operand, or nothing.
                Verifie(sObtenu == sAvant || sObtenu == sAttendu || sObtenu == sAutreAvant ||
                        sObtenu.empty());
            tabModele[t] = sObtenu;
            VerifieTout(tab, tabModele);
        }
    }
    Verifie(PlatformBlocsVivants() == nBlocsAvant);
    return 0;
}
