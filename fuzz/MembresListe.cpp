// Fuzz target of distribution-list members: lists whose Members values the input makes (short,
// long, one-off entries, references to themselves and to each other, chains deeper than the
// expansion goes) read into a list record. Nothing may crash, loop or keep a block, and the
// record's member count must match its members.
//
// Input: a control byte, then per item a name byte, a kind byte and its member entries.
#include "MembresListe.h"
#include "ElementsFactices.h"
#include "ElementsMessagerie.h"
#include "Verifie.h"

#include <runtime/errors/CXError.h>

#include <algorithm>
#include <memory>

namespace
{
constexpr uint8_t gtabPonctuel[20] = {0,    0,    0,    0,    0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3,
                                      0x10, 0x19, 0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};

std::vector<uint8_t> Entree(factice::CLecteur& L, size_t nElements)
{
    std::vector<uint8_t> tab(21, L.nOctet());
    switch (L.nOctet() % 6)
    {
    case 0: // too short to carry an identifier
        tab.resize(L.nOctet() % 22);
        break;
    case 1: // another item, or itself
        tab.push_back(static_cast<uint8_t>(L.nOctet() % (nElements + 1)));
        break;
    case 2: // a one-off entry with any tail, odd or unterminated
    {
        tab.resize(tab.size() + sizeof gtabPonctuel);
        std::copy(std::begin(gtabPonctuel), std::end(gtabPonctuel),
                  tab.end() - sizeof gtabPonctuel);
        const size_t n = L.nOctet() % 48;
        for (size_t i = 0; i < n; ++i)
            tab.push_back(L.nOctet());
        break;
    }
    case 3: // an identifier of another length
        tab.push_back(L.nOctet());
        tab.push_back(L.nOctet());
        break;
    default: // any bytes
    {
        const size_t n = L.nOctet() % 64;
        for (size_t i = 0; i < n; ++i)
            tab.push_back(L.nOctet());
    }
    }
    return tab;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    const unsigned long nBlocs = factice::nDebutEssai();
    factice::Lie();
    factice::CLecteur L(pDonnees, nTaille);
    const uint8_t nControle = L.nOctet();
    // A chain of lists, each holding the next, deeper than expansion goes; or a few items.
    const bool bChaine = (nControle & 1) != 0;
    const size_t nElements = bChaine ? 40 : 1 + nControle / 2 % 12;
    auto* pDossier = new factice::CDossierElements;
    const ULONG nMembres = PROP_TAG(PT_MV_BINARY, 0x8000 + NOMME_MEMBRES);
    for (size_t i = 0; i < nElements; ++i)
    {
        std::vector<factice::stValeurLarge> tabValeurs;
        const uint8_t nNom = L.nOctet();
        tabValeurs.push_back(
            {PR_DISPLAY_NAME_W, {std::u16string(nNom % 5, u'a' + nNom % 26)}, {}, 0});
        const uint8_t nGenre = L.nOctet();
        factice::stValeurLarge Membres{nMembres, {}, {}, 0};
        if (bChaine)
        {
            // Each holds the next; the last is a contact.
            if (i + 1 < nElements)
            {
                Membres.tabOctets.emplace_back(21, 0);
                Membres.tabOctets.back().push_back(static_cast<uint8_t>(i + 1));
                tabValeurs.push_back(Membres);
            }
        }
        else
        {
            const size_t nEntrees = nGenre % 4 == 3 ? 300 : nGenre % 6;
            for (size_t j = 0; j < nEntrees; ++j)
                Membres.tabOctets.push_back(Entree(L, nElements));
            // A contact has no Members; a value of another type is no list either.
            if (nGenre % 5 == 4)
                Membres.nTag = PROP_TAG(PT_BINARY, 0x8000 + NOMME_MEMBRES);
            if (nGenre % 7 != 6)
                tabValeurs.push_back(Membres);
        }
        if (i == 0)
            tabValeurs.push_back({PR_MESSAGE_CLASS_W, {u"IPM.DistList"}, {}, 0});
        tabValeurs.push_back({PR_ENTRYID, {}, {{static_cast<uint8_t>(i)}}, 0});
        pDossier->tabElements.push_back(tabValeurs);
    }

    auto* pErreur = new CXError;
    {
        factice::CSessionFactice Session(pErreur, pDossier);
        std::unique_ptr<factice::CEnregistrement> pListe(factice::pListe());
        for (int nLecture = 0; nLecture < 2; ++nLecture)
        {
            CProprietesMAPI Element(pErreur);
            pDossier->OuvrePremier(Element);
            gstGenreListe.pfnLit(*Session, Element, pListe->pGet());
            // A second read appends to the first.
            Verifie(enr::nEntier(pListe->pGet(), enr::liste::NB_MEMBRES) ==
                    enr::Tableau(pListe->pGet(), enr::liste::MEMBRES).nGetNombre());
        }
        for (const auto& Valeur : pDossier->tabElements[0])
        {
            for (const auto& tab : Valeur.tabOctets)
            {
                CXChaineW sNom;
                if (tab.size() > TAILLE_ENVELOPPE)
                    nNomPonctuel(tab.data() + TAILLE_ENVELOPPE, tab.size() - TAILLE_ENVELOPPE,
                                 sNom);
            }
        }
    }
    pErreur->Detruit(1);
    pDossier->Release();
    Verifie(PlatformBlocsVivants() == nBlocs);
    return 0;
}
