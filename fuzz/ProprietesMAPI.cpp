// Fuzz target of the messaging component's access layer against a hostile store: every folder
// and the store answer, besides their own values, values the input makes (any type, error
// values, huge texts, empty binaries, reusing the ids the component asks for), and hierarchy rows
// carry more of them. A session opens the store and walks it; property fetches, named properties
// and a row cursor run over the same values. Nothing may crash or keep a block.
//
// Input: hostile values {tag id byte, type byte, size byte, filler byte}, the same again for the
// columns, then a few control bytes.
#include "CCurseurLignes.h"
#include "CMagasinMAPI.h"
#include "CServiceMessagerie.h"
#include "MapiFactice.h"
#include "ProprietesNommees.h"

#include <runtime/errors/CXError.h>
#include <runtime/strings/CXAllocateurChaine.h>
#include <runtime/strings/CXChaineVM.h>

#include <platform/Testing.h>

#include <cstdlib>

namespace
{
constexpr ULONG gtabIds[] = {0x0FFF, 0x3001, 0x35E0, 0x35E3, 0x0E09, 0x0FFB,
                             0x360A, 0x3613, 0x8104, 0x36D1, 0x0E09, 0x3400};
constexpr ULONG gtabTypes[] = {PT_UNICODE, PT_BINARY, PT_ERROR,      PT_LONG,
                               PT_BOOLEAN, PT_NULL,   PT_MV_UNICODE, PT_OBJECT};

std::vector<factice::stValeur> Valeurs(factice::CLecteur& L)
{
    std::vector<factice::stValeur> tab;
    const int n = L.nOctet() % 8;
    for (int i = 0; i < n; ++i)
    {
        factice::stValeur v;
        const ULONG nId = gtabIds[L.nOctet() % 12];
        const ULONG nType = gtabTypes[L.nOctet() % 8];
        v.nTag = PROP_TAG(nType, nId);
        const uint8_t nTaille = L.nOctet();
        const uint8_t nRemplissage = L.nOctet();
        // Sizes up to 64 KiB characters: huge for names and paths.
        const size_t nUnites = nTaille < 200 ? nTaille % 16 : size_t{nTaille} << 8;
        v.nEntier = static_cast<LONG>(nRemplissage) << 24 | nTaille;
        if (nType == PT_UNICODE)
            v.sTexte.assign(nUnites, static_cast<char16_t>(u'a' + nRemplissage % 3));
        if (nType == PT_BINARY)
            v.tabOctets.assign(nUnites % 40, nRemplissage);
        tab.push_back(v);
    }
    return tab;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    const unsigned long nBlocs = factice::nDebutEssai();
    factice::CLecteur L(pDonnees, nTaille);
    factice::CMonde Monde;
    Monde.tabDossiers = {{0, u"Racine", u""},
                         {0, u"Inbox", u"IPF.Note"},
                         {0, u"Deleted Items", u"IPF.Note"},
                         {1, u"a", u""}};
    Monde.tabHostiles = Valeurs(L);
    Monde.tabColonnesHostiles = Valeurs(L);
    factice::MondeCourant() = &Monde;
    factice::Lie();

    CServiceMessagerie* pService = static_cast<CServiceMessagerie*>(pFabriqueMessagerie(522));
    pService->Libere();
    const uint8_t nControle = L.nOctet();
    const int32_t nId = pService->nOuvreSession((nControle & 1) ? u"S" : u"", nullptr);
    if (nId != 0)
    {
        CXChaineVM sResultat;
        pService->bListeDossiers(nId, &sResultat, nControle >> 1 & 7);
        pService->bDossierCourriel(nId, &sResultat);
        pService->bChangeDossierCourriel(nId, u"S\\Inbox\\a");
        pService->bSupprimeDossier(nId, u"S\\Inbox\\a", 0);
    }

    CXError* pErreur = new CXError;
    {
        factice::CMagasin* pMagasin = Monde.pMagasin();
        CMagasinMAPI Magasin(pErreur);
        Magasin.SetMagasin(pMagasin);
        pMagasin->Release();
        for (const stProprieteNommee& Propriete : gtabProprietesNommees)
            Magasin.nTagNomme(Propriete);
        SizedSPropTagArray(4, Tags) = {
            4, {PR_ENTRYID, PT_ERROR_TAG_NON_RESOLU, PR_DISPLAY_NAME_W, PR_IPM_SUBTREE_ENTRYID}};
        for (bool bStrict : {false, true})
        {
            if (Magasin.bLit(reinterpret_cast<SPropTagArray*>(&Tags), bStrict))
            {
                CXChaineVMOctets s;
                for (ULONG i = 0; i <= Magasin.nGetNbValeurs(); ++i)
                {
                    CProprietesMAPI::pszTexte(Magasin.pValeur(i));
                    CProprietesMAPI::bBinaire(Magasin.pValeur(i), s);
                }
            }
        }
        IMAPIFolder* pRacine = Magasin.pOuvreDossier(Magasin.Identifiant(ID_SOUS_ARBRE));
        if (pRacine != nullptr)
        {
            CDossierMAPI Racine(pErreur);
            Racine.SetDossier(pRacine);
            pRacine->Release();
            CCurseurLignes Lignes(pErreur);
            if (Racine.bTableHierarchie(Lignes, false))
            {
                SPropValue Filtre{};
                Filtre.ulPropTag = PR_DISPLAY_NAME_W;
                Filtre.Value.lpszW = const_cast<LPWSTR>(u"INBOX");
                if (nControle & 0x10)
                    Lignes.bAjouteFiltre(Filtre);
                Lignes.bCharge(nControle >> 5);
                CXChaineVMOctets sId;
                for (int i = 0; i < 6; ++i)
                {
                    Lignes.bIdentifiantCourant(sId);
                    Lignes.pColonne(PR_DISPLAY_NAME_W);
                    if (i == 2)
                        Lignes.RetireLigne(sId);
                    (i & 1) ? Lignes.Precedent() : Lignes.Suivant();
                }
            }
        }
    }
    pErreur->Detruit(1);
    pService->nRelache();
    factice::MondeCourant() = nullptr;
    if (PlatformBlocsVivants() != nBlocs)
        std::abort();
    return 0;
}
