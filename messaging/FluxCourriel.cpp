/*
 * Moves e-mail data between the host's record, files and streams of the messaging library.
 * LitFluxTexte appends a stream's UTF-16 text to a host string in 512-byte reads, carrying an odd
 * byte over to the next read. bCopieVersFlux and bCopieDepuisFlux copy attachment content between
 * a CXStream file and an IStream in 4096-byte blocks, each stopping at the first short block.
 * pListeDestinataires sizes the To, Cc and Bcc lists of a CCourrielVM in a first pass, then fills
 * one ADRLIST with the address texts packed after its entries, putting four values per recipient
 * in a second block.
 */
#include "FluxCourriel.h"

#include "CourrielVM.h"
#include "LiaisonMAPI.h"

#include <runtime/files/CXStream.h>

#include <cstring>

namespace
{
constexpr uint32_t TAILLE_LECTURE_TEXTE = 512;
constexpr uint32_t TAILLE_BLOC_PIECE = 4096;

struct stListeAdresses
{
    size_t nChamp;
    size_t nNombre;
    LONG nType;
};
constexpr stListeAdresses gtabListes[] = {{courriel::A, courriel::NB_A, MAPI_TO},
                                          {courriel::CC, courriel::NB_CC, MAPI_CC},
                                          {courriel::CCI, courriel::NB_CCI, MAPI_BCC}};
} // namespace

void LitFluxTexte(IStream* pFlux, CXChaineVM& sTexte)
{
    uint8_t tabOctets[TAILLE_LECTURE_TEXTE + 1];
    // 256 characters: nTotal is at most 513 bytes, and only its even part, 512 bytes at most, is
    // copied.
    char16_t tabCaracteres[(TAILLE_LECTURE_TEXTE + 1) / 2];
    uint32_t nReste = 0;
    for (;;)
    {
        ULONG nLus = 0;
        if (FAILED(pFlux->Read(tabOctets + nReste, TAILLE_LECTURE_TEXTE, &nLus)) ||
            nLus > TAILLE_LECTURE_TEXTE)
            break;
        const uint32_t nTotal = nReste + nLus;
        // With one byte carried and 512 read, nTotal is 513: 512 bytes become 256 characters, and
        // the last byte moves to slot 0 for the next read.
        std::memcpy(tabCaracteres, tabOctets, nTotal & ~1u);
        if (nTotal / 2 > 0 && sTexte.nAjoute(tabCaracteres, nTotal / 2) != STATUT_CHAINE_OK)
            break;
        nReste = nTotal & 1u;
        if (nReste != 0)
            tabOctets[0] = tabOctets[nTotal - 1];
        // A read of exactly 512 bytes always asks again, so a stream ending on a block boundary
        // costs one more, empty read.
        if (nLus < TAILLE_LECTURE_TEXTE)
            break;
    }
}

bool bCopieVersFlux(CXStream& Fichier, IStream* pFlux, int64_t nTaille)
{
    uint8_t tabBloc[TAILLE_BLOC_PIECE];
    int64_t nCopies = 0;
    for (;;)
    {
        uint32_t nLus = 0;
        if (!Fichier.bLit(tabBloc, TAILLE_BLOC_PIECE, &nLus) || nLus > TAILLE_BLOC_PIECE)
            return false;
        if (nLus > 0)
        {
            ULONG nEcrits = 0;
            if (FAILED(pFlux->Write(tabBloc, nLus, &nEcrits)) || nEcrits != nLus)
                return false;
            nCopies += nLus;
        }
        if (nLus < TAILLE_BLOC_PIECE)
            break;
    }
    // The commit is tried only when the count matches the size expected.
    return nCopies == nTaille && !FAILED(pFlux->Commit(0));
}

bool bCopieDepuisFlux(IStream* pFlux, CXStream& Fichier, HRESULT& hrLecture)
{
    uint8_t tabBloc[TAILLE_BLOC_PIECE];
    // Stays S_OK when a write fails, so the caller can tell a failed read from a failed write.
    hrLecture = S_OK;
    for (;;)
    {
        ULONG nLus = 0;
        const HRESULT nResultat = pFlux->Read(tabBloc, TAILLE_BLOC_PIECE, &nLus);
        if (FAILED(nResultat) || nLus > TAILLE_BLOC_PIECE)
        {
            hrLecture = FAILED(nResultat) ? nResultat : MAPI_E_CALL_FAILED;
            return false;
        }
        uint32_t nEcrits = 0;
        if (nLus > 0 && (!Fichier.bEcrit(tabBloc, nLus, &nEcrits) || nEcrits != nLus))
            return false;
        // The end is a short block; a full one asks again, possibly for 0 bytes.
        if (nLus != TAILLE_BLOC_PIECE)
            return true;
    }
}

ADRLIST* pListeDestinataires(const CCourrielVM& Courriel, SPropValue** ppValeurs, bool& bToutes)
{
    *ppValeurs = nullptr;
    bToutes = true;
    size_t nAdresses = 0;
    size_t nCaracteres = 0;
    for (const stListeAdresses& Liste : gtabListes)
    {
        const int32_t nPris = Courriel.nPris(Liste.nChamp, Liste.nNombre);
        for (int32_t i = 0; i < nPris; ++i)
            nCaracteres += size_t{Courriel.Liste(Liste.nChamp)[i].nLongueur()} + 1;
        nAdresses += static_cast<size_t>(nPris);
    }
    const size_t nTexte = CbNewADRLIST(nAdresses);
    const size_t nTaille = nTexte + nCaracteres * sizeof(char16_t);
    const size_t nTailleValeurs = nAdresses * 4 * sizeof(SPropValue);
    if (nTaille > 0xFFFFFFFFu || nTailleValeurs > 0xFFFFFFFFu)
        return nullptr;
    auto* pListe = static_cast<ADRLIST*>(pAlloueMAPI(static_cast<ULONG>(nTaille)));
    if (pListe == nullptr)
        return nullptr;
    // Zeroing starts cEntries at 0 and leaves the unused entries of skipped addresses empty.
    std::memset(pListe, 0, nTaille);
    SPropValue* pValeurs = nullptr;
    if (nTailleValeurs > 0)
    {
        pValeurs = static_cast<SPropValue*>(pAlloueMAPI(static_cast<ULONG>(nTailleValeurs)));
        if (pValeurs == nullptr)
        {
            LibereMAPI(pListe);
            return nullptr;
        }
    }
    // Addresses are copied with their terminators after the entries; each entry's address and
    // display name share its copy.
    char16_t* pTexte = reinterpret_cast<char16_t*>(reinterpret_cast<uint8_t*>(pListe) + nTexte);
    for (const stListeAdresses& Liste : gtabListes)
    {
        // Recomputed from the record, which must not change between the passes, or the sizes above
        // no longer hold.
        const int32_t nPris = Courriel.nPris(Liste.nChamp, Liste.nNombre);
        for (int32_t i = 0; i < nPris; ++i)
        {
            const CXChaineVM& sAdresse = Courriel.Liste(Liste.nChamp)[i];
            const uint32_t n = sAdresse.nLongueur();
            if (n == 0)
            {
                bToutes = false;
                continue;
            }
            std::memcpy(pTexte, sAdresse.pGet(), n * sizeof(char16_t));
            pTexte[n] = 0;
            // Indexed by the filled entry count, so the values stay contiguous with no gap for a
            // skipped address.
            SPropValue* p = pValeurs + size_t{pListe->cEntries} * 4;
            p[0].ulPropTag = PR_RECIPIENT_TYPE;
            p[0].Value.l = Liste.nType;
            p[1].ulPropTag = PR_ADDRTYPE_W;
            p[1].Value.lpszW = const_cast<LPWSTR>(u"SMTP");
            p[2].ulPropTag = PR_EMAIL_ADDRESS_W;
            p[2].Value.lpszW = pTexte;
            p[3].ulPropTag = PR_DISPLAY_NAME_W;
            p[3].Value.lpszW = pTexte;
            ADRENTRY& Entree = pListe->aEntries[pListe->cEntries++];
            Entree.cValues = 4;
            Entree.rgPropVals = p;
            pTexte += size_t{n} + 1;
        }
    }
    *ppValeurs = pValeurs;
    return pListe;
}
