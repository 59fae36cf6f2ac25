// Fuzz target of the memory stream: the bytes are a sequence of operations (read, write, seek,
// set size) run on the stream and on a model of it; their answers and contents must agree.
#include "CFluxMemoire.h"
#include "Verifie.h"

#include <cstring>
#include <vector>

namespace
{
// Model of the stream: its bytes and its position. The position may lie past the end after a seek
// or a shrinking set-size, and reads there must then give nothing.
struct stModele
{
    std::vector<uint8_t> tabOctets;
    uint64_t nPosition = 0;
};

// Reads up to four bytes little-endian and moves p past them; when the input ends early the
// missing high bytes stay zero, so the bytes 01 02 at the end give 0x0201.
uint32_t nLit32(const uint8_t*& p, const uint8_t* pFin)
{
    uint32_t n = 0;
    for (int i = 0; i < 4 && p < pFin; ++i)
        n |= uint32_t{*p++} << (8 * i);
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    IStream* pFlux = nullptr;
    // A stream that cannot be made ends the run with nothing checked.
    if (FAILED(pCreeFluxMemoire(nullptr, TRUE, &pFlux)))
        return 0;
    stModele Modele;
    const uint8_t* p = pDonnees;
    const uint8_t* pFin = pDonnees + nTaille;
    // Sizes stay small: the model holds every byte.
    constexpr uint32_t TAILLE_MAX = 1 << 16;
    // One scratch buffer serves as the read target and the write source; its size covers the
    // largest read, since nOctets is below TAILLE_MAX.
    std::vector<uint8_t> tab(TAILLE_MAX);
    while (p < pFin)
    {
        const uint8_t nOperation = *p++;
        const uint32_t nValeur = nLit32(p, pFin);
        switch (nOperation % 4)
        {
        case 0: // read
        {
            const ULONG nOctets = nValeur % TAILLE_MAX;
            ULONG nLus = 0;
            Verifie(pFlux->Read(tab.data(), nOctets, &nLus) == S_OK);
            // Zero when the position is at or past the end, so the stream must then report no
            // bytes read.
            const uint64_t nReste = Modele.tabOctets.size() > Modele.nPosition
                                        ? Modele.tabOctets.size() - Modele.nPosition
                                        : 0;
            Verifie(nLus == (nOctets < nReste ? nOctets : nReste));
            Verifie(nLus == 0 ||
                    std::memcmp(tab.data(), Modele.tabOctets.data() + Modele.nPosition, nLus) == 0);
            Modele.nPosition += nLus;
            break;
        }
        case 1: // write
        {
            const ULONG nOctets = nValeur % 64;
            for (ULONG i = 0; i < nOctets; ++i)
                tab[i] = static_cast<uint8_t>(nOperation + i);
            // A write starting past the end makes the model fill the gap with zeros, and the
            // stream must do the same for later reads to match.
            const uint64_t nFin = Modele.nPosition + nOctets;
            // Writes far past the end would allocate gigabytes: left out.
            if (nFin > TAILLE_MAX * 2ull)
                break;
            Verifie(pFlux->Write(tab.data(), nOctets, nullptr) == S_OK);
            if (nFin > Modele.tabOctets.size())
                Modele.tabOctets.resize(nFin, 0);
            if (nOctets != 0)
                std::memcpy(Modele.tabOctets.data() + Modele.nPosition, tab.data(), nOctets);
            Modele.nPosition = nFin;
            break;
        }
        case 2: // seek
        {
            // The offset runs from -2*TAILLE_MAX up to just under 2*TAILLE_MAX; nValeur 0 gives
            // -131072.
            const int64_t nDecalage = int64_t{nValeur % (4 * TAILLE_MAX)} - 2 * TAILLE_MAX;
            // Bits 2 and 3 of the operation byte choose the origin: 0 is the start, 1 the
            // position, 2 the end, and 3 is no origin at all.
            const DWORD nOrigine = (nOperation >> 2) % 4;
            ULARGE_INTEGER nNouvelle{};
            const HRESULT hr = pFlux->Seek(LARGE_INTEGER{nDecalage}, nOrigine, &nNouvelle);
            int64_t nBase = 0;
            if (nOrigine == 1)
                nBase = static_cast<int64_t>(Modele.nPosition);
            else if (nOrigine == 2)
                nBase = static_cast<int64_t>(Modele.tabOctets.size());
            if (nOrigine == 3)
                Verifie(hr == STG_E_INVALIDFUNCTION);
            else if (nBase + nDecalage < 0)
                Verifie(hr == STG_E_INVALIDPOINTER);
            else
            {
                Verifie(hr == S_OK);
                Modele.nPosition = static_cast<uint64_t>(nBase + nDecalage);
                Verifie(nNouvelle.QuadPart == Modele.nPosition);
            }
            break;
        }
        default: // set size
        {
            const uint32_t nNouvelle = nValeur % TAILLE_MAX;
            Verifie(pFlux->SetSize(ULARGE_INTEGER{nNouvelle}) == S_OK);
            // Set-size leaves the position where it was, even past the new end.
            Modele.tabOctets.resize(nNouvelle, 0);
            break;
        }
        }
    }
    // The stream is expected to hold its only reference here, so Release must free it.
    Verifie(pFlux->Release() == 0);
    return 0;
}
