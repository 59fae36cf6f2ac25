// Fuzz target of the e-mail streams: a stream that answers reads of the sizes the input says (odd
// ones, more than asked, failures) read as a body text, copied into a file as an attachment
// saved, and filled from a file as an attachment sent while its writes fall short or fail. The
// text holds exactly the whole characters given before the end; a copy reported whole is whole.
//
// Input: a control byte, then reads {size byte (0xFF: a failure), then that many bytes}.
#include "FluxCourriel.h"

#include "Verifie.h"

#include <runtime/files/CXStream.h>
#include <runtime/strings/CXAllocateurChaine.h>
#include <runtime/strings/CXChaineVM.h>

#include <platform/DeviceRoot.h>
#include <platform/File.h>
#include <platform/Testing.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Sizes are scaled so that a byte reaches past a read of 4096.
constexpr uint32_t ECHELLE = 20;

class CFluxFactice final : public IStream
{
public:
    CFluxFactice(const uint8_t* p, size_t n, uint8_t nControle)
        : m_p(p), m_n(n), m_nControle(nControle)
    {
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbLus) override
    {
        *pcbLus = 0;
        if (m_i >= m_n)
            return S_OK;
        const uint8_t nCode = m_p[m_i++];
        if (nCode == 0xFF)
            return MAPI_E_CALL_FAILED;
        // Bit 0 of the control byte: a stream that claims more than asked.
        ULONG nVoulu = nCode * ECHELLE + (nCode & 1);
        if ((m_nControle & 1) == 0 && nVoulu > cb)
            nVoulu = cb;
        std::vector<uint8_t> tab(nVoulu);
        for (ULONG k = 0; k < nVoulu; ++k)
            tab[k] = static_cast<uint8_t>(k * 31 + nCode);
        const ULONG nDonnes = nVoulu < cb ? nVoulu : cb;
        if (nDonnes > 0)
            std::memcpy(pv, tab.data(), nDonnes);
        m_tabDonnes.insert(m_tabDonnes.end(), tab.begin(), tab.begin() + nDonnes);
        *pcbLus = nVoulu;
        return S_OK;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbEcrits) override
    {
        // Bit 1: every third write falls short; bit 2: the fifth one fails.
        ++m_nEcritures;
        if ((m_nControle & 4) && m_nEcritures == 5)
            return MAPI_E_CALL_FAILED;
        const ULONG n = (m_nControle & 2) && m_nEcritures % 3 == 0 && cb > 0 ? cb - 1 : cb;
        const auto* p = static_cast<const uint8_t*>(pv);
        m_tabEcrits.insert(m_tabEcrits.end(), p, p + n);
        *pcbEcrits = n;
        return S_OK;
    }
    HRESULT Commit(DWORD) override { return (m_nControle & 8) ? MAPI_E_CALL_FAILED : S_OK; }

    std::vector<uint8_t> m_tabDonnes;
    std::vector<uint8_t> m_tabEcrits;

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
    uint8_t m_nControle;
    int m_nEcritures = 0;
};

std::string sFichier(const char16_t* pszChemin)
{
    std::ifstream Fichier(PlatformCheminNatif(pszChemin), std::ios::binary);
    return {std::istreambuf_iterator<char>(Fichier), std::istreambuf_iterator<char>()};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    static const bool bPret = bInitAllocateurChaine();
    Verifie(bPret);
    if (nTaille == 0)
        return 0;
    const uint8_t nControle = pDonnees[0];
    ++pDonnees;
    --nTaille;
    const unsigned long nBlocs = PlatformBlocsVivants();
    {
        // A body: the whole characters of what was handed before the end or a failure.
        CFluxFactice Corps(pDonnees, nTaille, nControle);
        CXChaineVM sTexte;
        LitFluxTexte(&Corps, sTexte);
        Verifie(sTexte.nLongueur() <= Corps.m_tabDonnes.size() / 2);
        Verifie(sTexte.nLongueur() == 0 ||
                std::memcmp(sTexte.pGet(), Corps.m_tabDonnes.data(), sTexte.nLongueur() * 2) == 0);

        // An attachment saved: reported whole only when the file holds every byte read.
        CFluxFactice Piece(pDonnees, nTaille, nControle);
        bool bCopie = false;
        HRESULT hrLecture = S_OK;
        {
            CXStream Fichier;
            Verifie(Fichier.bOuvre(u"\\piece.bin", 0xC0000000, 3, CREATE_ALWAYS, 0, nullptr));
            bCopie = bCopieDepuisFlux(&Piece, Fichier, hrLecture);
            Fichier.bFerme();
        }
        Verifie(!bCopie || hrLecture == S_OK);
        const std::string sEcrit = sFichier(u"\\piece.bin");
        if (bCopie)
            Verifie(sEcrit == std::string(Piece.m_tabDonnes.begin(), Piece.m_tabDonnes.end()));

        // An attachment sent from that file: reported whole only when the stream got it all.
        CFluxFactice Envoi(pDonnees, nTaille, nControle);
        {
            CXStream Fichier;
            Verifie(Fichier.bOuvre(u"\\piece.bin", 0x80000000, 3, OPEN_EXISTING, 0, nullptr));
            if (bCopieVersFlux(Fichier, &Envoi, static_cast<int64_t>(sEcrit.size())))
                Verifie(std::string(Envoi.m_tabEcrits.begin(), Envoi.m_tabEcrits.end()) == sEcrit);
            Fichier.bFerme();
        }
        DeleteFileW(u"\\piece.bin");
    }
    Verifie(PlatformBlocsVivants() == nBlocs);
    return 0;
}
