// Fuzz target of the host's e-mail records as the sending reads them: string arrays whose own
// counts and capacities, and record counts, disagree as the input says (negative, beyond the
// array, beyond its capacity). The recipient list takes only elements that exist and holds an
// entry for each non-empty address taken; the attachment count stays within its array.
//
// Input: per list (attachments, To, Cc, Bcc) {capacity, count of texts, record count (4 bytes),
// array count override, then a length byte per text}.
#include "CourrielVM.h"
#include "FluxCourriel.h"
#include "LiaisonMAPI.h"

#include "Verifie.h"

#include <runtime/strings/CXAllocateurChaine.h>

#include <platform/Testing.h>

#include <cstring>
#include <new>
#include <string>

namespace
{
class CLecteur
{
public:
    CLecteur(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    uint8_t nOctet() { return m_i < m_n ? m_p[m_i++] : 0; }
    int32_t nEntier()
    {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n = n << 8 | nOctet();
        return static_cast<int32_t>(n);
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
};

constexpr size_t tabListes[] = {courriel::PIECES, courriel::A, courriel::CC, courriel::CCI};
constexpr size_t tabNombres[] = {courriel::NB_PIECES, courriel::NB_A, courriel::NB_CC,
                                 courriel::NB_CCI};
// Offset of an array's own count (the host's layout).
constexpr size_t COMPTE_TABLEAU = 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    static const bool bPret = bInitAllocateurChaine();
    Verifie(bPret);
    gstLiaisonMAPI.pfnAllocateBuffer = MAPIAllocateBuffer;
    gstLiaisonMAPI.pfnFreeBuffer = MAPIFreeBuffer;
    const unsigned long nBlocs = PlatformBlocsVivants();
    CLecteur L(pDonnees, nTaille);
    alignas(8) uint8_t tabRecord[courriel::TAILLE] = {};
    int32_t tabVrais[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        auto* pTableau = ::new (tabRecord + tabListes[i]) CXTableauChaineVM(L.nOctet() % 16, 1);
        const int nTextes = L.nOctet() % 24;
        const int32_t nRecord = L.nEntier();
        const uint8_t nSurcharge = L.nOctet();
        for (int k = 0; k < nTextes; ++k)
        {
            const std::u16string s(L.nOctet() % 5, u'a');
            pTableau->bAjouteTexte(s.c_str());
        }
        tabVrais[i] = pTableau->nGetNombre();
        CCourrielVM(tabRecord).SetEntier(tabNombres[i], nRecord);
        // The array's own count lied about, within what its memory can be read as.
        if (nSurcharge & 0x80)
        {
            const int32_t nFaux = static_cast<int32_t>(nSurcharge & 0x7F) - 8;
            std::memcpy(tabRecord + tabListes[i] + COMPTE_TABLEAU, &nFaux, sizeof(nFaux));
        }
    }
    {
        const CCourrielVM Courriel(tabRecord);
        int nAdresses = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int32_t n = Courriel.nPris(tabListes[i], tabNombres[i]);
            Verifie(n >= 0 && n <= Courriel.Liste(tabListes[i]).nGetCapacite());
            for (int32_t k = 0; k < n; ++k)
                nAdresses += i > 0 && Courriel.Liste(tabListes[i])[k].nLongueur() > 0 ? 1 : 0;
        }
        SPropValue* pValeurs = nullptr;
        bool bToutes = false;
        ADRLIST* pListe = pListeDestinataires(Courriel, &pValeurs, bToutes);
        Verifie(pListe != nullptr);
        Verifie(static_cast<int>(pListe->cEntries) == nAdresses);
        for (ULONG k = 0; k < pListe->cEntries; ++k)
        {
            const SPropValue* p = pListe->aEntries[k].rgPropVals;
            Verifie(pListe->aEntries[k].cValues == 4 && p[2].Value.lpszW == p[3].Value.lpszW &&
                    std::char_traits<char16_t>::length(p[2].Value.lpszW) > 0);
        }
        LibereMAPI(pValeurs);
        LibereMAPI(pListe);
    }
    for (int i = 0; i < 4; ++i)
    {
        std::memcpy(tabRecord + tabListes[i] + COMPTE_TABLEAU, &tabVrais[i], sizeof(int32_t));
        reinterpret_cast<CXTableauChaineVM*>(tabRecord + tabListes[i])
            ->CXTableauChaineVM::~CXTableauChaineVM();
    }
    Verifie(PlatformBlocsVivants() == nBlocs);
    return 0;
}
