// Fuzz target of the synchronisation-file reader: any bytes as a ".syn" file of subscriber 5,
// opened and every operation set loaded. A file read is written again as the next file, whose
// sets must read back with the same records; whatever the bytes, the objects the context handed
// out all come back.
#include "ReplicationEssai.h"

#include "Verifie.h"

#include <CFichierSynchro.h>
#include <CGenerationSynchro.h>
#include <CJeuOperations.h>

#include <runtime/strings/CXChaineW.h>

#include <platform/File.h>

#include <cstdint>
#include <vector>

namespace
{
void EcritFichier(const uint8_t* pDonnees, size_t nTaille)
{
    HANDLE h = CreateFileW(u"\\f.syn", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    Verifie(h != INVALID_HANDLE_VALUE);
    DWORD nEcrits = 0;
    Verifie(WriteFile(h, pDonnees, static_cast<DWORD>(nTaille), &nEcrits, nullptr) &&
            nEcrits == nTaille);
    CloseHandle(h);
}

// Every set of the file loaded: the counts of records, -1 for a set refused.
std::vector<int64_t> Charge(CFichierSynchro& F)
{
    std::vector<int64_t> tabNombres;
    for (int32_t i = 0; i < F.nGetNbGenerations(); ++i)
    {
        CGenerationSynchro* pGeneration = F.pGetGeneration(i);
        Verifie(pGeneration->nGetNbJeux() == F.nGetNbDescriptions());
        for (int32_t j = 0; j < pGeneration->nGetNbJeux(); ++j)
        {
            CJeuOperations& Jeu = *pGeneration->pGetJeu(j);
            if (!Jeu.bCharge())
            {
                Verifie(Jeu.nGetNombre() == 0 && !Jeu.bEstCharge());
                tabNombres.push_back(-1);
                continue;
            }
            // Records inside the block, back to back.
            const uint8_t* pDebut = Jeu.GetBloc().pGetDonnees();
            const uint8_t* pFin = pDebut + Jeu.GetBloc().nGetUtilises();
            uint32_t nPosition = 0;
            for (const uint8_t* p = Jeu.pSuivant(nPosition); p != nullptr;
                 p = Jeu.pSuivant(nPosition))
                Verifie(p >= pDebut && CJeuOperations::nLongueur(p) <= uint64_t(pFin - p));
            tabNombres.push_back(Jeu.nGetNombre());
        }
    }
    return tabNombres;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille > (1u << 16))
        return 0;
    essai::CContexteEssai* pContexte = nullptr;
    CComposanteReplication& Composante = ComposanteEssai(pContexte);
    EcritFichier(pDonnees, nTaille);

    auto* pLu = new CFichierSynchro(&Composante);
    pLu->AjouteReference();
    if (!pLu->bOuvreLecture(u"\\", u"f.syn", 5))
        Verifie(!pLu->bEstOuvert() && pLu->nGetNbGenerations() == 0 &&
                pLu->nGetNbDescriptions() == 0);
    else
    {
        const std::vector<int64_t> tabLus = Charge(*pLu);
        bool bEntier = true;
        for (int64_t n : tabLus)
            bEntier = bEntier && n >= 0;
        // What was read whole is written again and reads back the same.
        auto* pEchange = new CFichierRPL(&Composante);
        pEchange->AjouteReference();
        const stSuiviEchange Suivi{pEchange, 0, 0, 0};
        auto* pSuivant = new CFichierSynchro(&Composante);
        pSuivant->AjouteReference();
        CXChaineW sNom;
        if (bEntier && pSuivant->bCreeSuivant(u"\\", sNom, pLu, ETAT_SYNCHRO_SOURCE, &Suivi))
        {
            Verifie(pSuivant->bSauveTout(SAUVE_CHARGE | SAUVE_ECRIT, -1));
            pSuivant->LibereTout();
            pSuivant->Ferme();
            auto* pRelu = new CFichierSynchro(&Composante);
            pRelu->AjouteReference();
            Verifie(pRelu->bOuvreLecture(u"\\", sNom.pszGet(), 5));
            Verifie(Charge(*pRelu) == tabLus);
            pRelu->Libere();
        }
        pSuivant->Libere();
        pEchange->Libere();
        pLu->LibereTout();
    }
    pLu->Libere();
    Verifie(pContexte->nObjetsVivants() == 0 && pContexte->nAccesVivants() == 0);
    return 0;
}
