// Fuzz target of the messaging component's folder paths: a store whose folders the input lays
// out (any parent, loops and a root that is its own parent included), then folder slots on paths
// the input spells: the list, the current folder, creating and deleting paths. Every call must end
// and answer; at the end the fake library and the heap get back everything.
//
// Input: a folder count, then per folder {parent, name, class}; then operations {kind, flags or
// path length, path bytes...}.
#include "CServiceMessagerie.h"
#include "MapiFactice.h"

#include <runtime/strings/CXAllocateurChaine.h>
#include <runtime/strings/CXChaineVM.h>

#include <platform/Testing.h>

#include <cstdlib>

namespace
{
constexpr const char16_t* gtabNoms[] = {u"a", u"b",   u"A", u"\u00e9", u"", u"Deleted Items",
                                        u"S", u"x\\y"};
constexpr const char16_t* gtabClasses[] = {u"", u"IPF.Note", u"IPF.Contact", u"ipf.note"};

std::u16string Chemin(factice::CLecteur& L)
{
    std::u16string s = (L.nOctet() & 1) ? u"S" : u"s";
    const int n = L.nOctet() % 6;
    for (int i = 0; i < n; ++i)
    {
        s += u'\\';
        s += gtabNoms[L.nOctet() % 8];
    }
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    const unsigned long nBlocs = factice::nDebutEssai();
    factice::CLecteur L(pDonnees, nTaille);
    factice::CMonde Monde;
    const int nDossiers = 3 + L.nOctet() % 24;
    for (int i = 0; i < nDossiers; ++i)
    {
        factice::stDossier D;
        D.nParent = L.nOctet() % nDossiers;
        D.sNom = gtabNoms[L.nOctet() % 8];
        D.sClasse = gtabClasses[L.nOctet() % 4];
        Monde.tabDossiers.push_back(D);
    }
    factice::MondeCourant() = &Monde;
    factice::Lie();

    CServiceMessagerie* pService = static_cast<CServiceMessagerie*>(pFabriqueMessagerie(522));
    pService->Libere();
    const int32_t nId = pService->nOuvreSession(u"", nullptr);
    for (int nOperations = 0; nId != 0 && !L.bFini() && nOperations < 32; ++nOperations)
    {
        const uint8_t nGenre = L.nOctet() % 5;
        CXChaineVM sResultat;
        switch (nGenre)
        {
        case 0:
            pService->bListeDossiers(nId, &sResultat, L.nOctet() & 7);
            break;
        case 1:
            pService->bChangeDossierCourriel(nId, Chemin(L).c_str());
            break;
        case 2:
            pService->bDossierCourriel(nId, &sResultat);
            break;
        case 3:
            pService->bCreeChemin(nId, Chemin(L).c_str());
            break;
        default:
            pService->bSupprimeDossier(nId, Chemin(L).c_str(), 0);
            break;
        }
    }
    pService->nRelache();
    factice::MondeCourant() = nullptr;
    if (PlatformBlocsVivants() != nBlocs)
        std::abort();
    return 0;
}
