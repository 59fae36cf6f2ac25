// Fuzz target of the readers of contacts, lists, appointments and tasks against a hostile store:
// an item answers, under the identifiers the readers ask for (named ones included), values of
// any type the input makes (texts empty or huge, binaries, error values, numbers, any file time,
// multi-valued texts and binaries). Each reader fills a fresh record and then the same record
// again; nothing may crash or keep a block, and every list count matches its list.
//
// Input: a control byte, then values {identifier byte, type byte, size byte, filler byte}.
#include "ElementsFactices.h"
#include "ElementsMessagerie.h"
#include "Verifie.h"

#include <runtime/errors/CXError.h>

#include <memory>
#include <utility>

namespace
{
// Identifiers the readers ask for; named ones are 0x8000 plus their place in the table.
constexpr ULONG gtabIds[] = {0x0FFF, 0x001A, 0x0037, 0x1000, 0x3001, 0x0C1A, 0x0017,
                             0x3003, 0x3A11, 0x3A06, 0x3A44, 0x3A45, 0x3A42, 0x3A41,
                             0x3A5D, 0x3A1A, 0x3A56, 0x3A16, 0x3A51, 0x3A08};
constexpr ULONG gtabTypes[] = {PT_UNICODE, PT_BINARY, PT_ERROR,      PT_LONG,     PT_BOOLEAN,
                               PT_SYSTIME, PT_NULL,   PT_MV_UNICODE, PT_MV_BINARY};

std::vector<factice::stValeurLarge> Valeurs(factice::CLecteur& L)
{
    std::vector<factice::stValeurLarge> tab;
    bool bEnorme = false; // one huge value a run is enough
    while (!L.bFini() && tab.size() < 64)
    {
        const uint8_t nId = L.nOctet();
        const ULONG nPropriete =
            nId < 0x80 ? gtabIds[nId % std::size(gtabIds)] : 0x8000 + nId % NB_PROPRIETES_NOMMEES;
        factice::stValeurLarge v;
        v.nTag = PROP_TAG(gtabTypes[L.nOctet() % std::size(gtabTypes)], nPropriete);
        const uint8_t nTaille = L.nOctet();
        const uint8_t nRemplissage = L.nOctet();
        const bool bCeluiCi = nTaille >= 200 && !bEnorme;
        bEnorme = bEnorme || bCeluiCi;
        const size_t nUnites = bCeluiCi ? size_t{nTaille} << 8 : nTaille % 24;
        const size_t nValeurs = nUnites > 1000 ? 1 : nTaille % 5;
        v.nNombre = uint64_t{nRemplissage} * 0x0123456789ABCDEFull ^ nTaille;
        for (size_t i = 0; i < (nValeurs > 0 ? nValeurs : 1); ++i)
        {
            // Cut from texts filled once: a fill a unit at a time, instrumented, cost more than
            // the readers.
            static const std::u16string s_sRetours(size_t{255} << 8, u'\r');
            static const std::u16string s_sLettres(size_t{255} << 8, u'a');
            std::u16string s = (nRemplissage % 3 == 0 ? s_sRetours : s_sLettres).substr(0, nUnites);
            if (nRemplissage % 3 == 1 && s.size() > 1)
                s[1] = u'\n';
            v.tabTextes.push_back(std::move(s));
            v.tabOctets.emplace_back(nUnites % 48, nRemplissage);
        }
        tab.push_back(std::move(v));
    }
    return tab;
}

using PFN_ENREGISTREMENT = factice::CEnregistrement* (*)();
struct stGenre
{
    const stGenreElement* pGenre;
    PFN_ENREGISTREMENT pfnEnregistrement;
    const char16_t* pszClasse;
    size_t nListe, nNombre; // the list whose count the reader keeps
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    const unsigned long nBlocs = factice::nDebutEssai();
    factice::Lie();
    factice::CLecteur L(pDonnees, nTaille);
    const uint8_t nControle = L.nOctet();
    auto* pDossier = new factice::CDossierElements;
    pDossier->tabElements.push_back(Valeurs(L));
    const stGenre tabGenres[] = {
        {&gstGenreContact, factice::pContact, u"IPM.Contact", enr::contact::ADRESSES,
         enr::contact::NB_ADRESSES},
        {&gstGenreListe, factice::pListe, u"IPM.DistList", enr::liste::MEMBRES,
         enr::liste::NB_MEMBRES},
        {&gstGenreRendezVous, factice::pRendezVous, nullptr, enr::rdv::CONTACTS,
         enr::rdv::NB_CONTACTS},
        {&gstGenreTache, factice::pTache, nullptr, enr::tache::CONTACTS, enr::tache::NB_CONTACTS},
    };
    auto* pErreur = new CXError;
    {
        factice::CSessionFactice Session(pErreur, pDossier);
        for (const stGenre& Genre : tabGenres)
        {
            // The item's class lets the contact and list readers past their check, or not.
            std::vector<factice::stValeurLarge>& tabValeurs = pDossier->tabElements[0];
            if (Genre.pszClasse != nullptr && (nControle & 1) != 0)
                tabValeurs.insert(tabValeurs.begin(),
                                  {PR_MESSAGE_CLASS_W, {Genre.pszClasse}, {}, 0});
            std::unique_ptr<factice::CEnregistrement> pRecord(Genre.pfnEnregistrement());
            for (int nLecture = 0; nLecture < 2; ++nLecture)
            {
                CProprietesMAPI Element(pErreur);
                pDossier->OuvrePremier(Element);
                const eLectureElement nLecture2 =
                    Genre.pGenre->pfnLit(*Session, Element, pRecord->pGet());
                const int32_t nEtat = enr::nEntier(pRecord->pGet(), enr::ETAT);
                Verifie(nEtat == 0 || nEtat == 1);
                Verifie(nLecture2 != LECTURE_FAITE || nEtat == 0);
                Verifie(enr::nEntier(pRecord->pGet(), Genre.nNombre) ==
                        enr::Tableau(pRecord->pGet(), Genre.nListe).nGetNombre());
            }
            if (Genre.pszClasse != nullptr && (nControle & 1) != 0)
                tabValeurs.erase(tabValeurs.begin());
        }
    }
    pErreur->Detruit(1);
    pDossier->Release();
    Verifie(PlatformBlocsVivants() == nBlocs);
    return 0;
}
