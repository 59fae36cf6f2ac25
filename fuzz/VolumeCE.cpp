// Fuzz target of the device component over a mounted volume: any bytes as a volume file, opened
// as cdbOpen opens it (mounted, its catalogs of tables and columns loaded), its tables listed and
// opened, and every column of every record read with its type, identifier and name. Whatever the
// file and its catalogs hold, each step answers or fails with an error and reads nothing outside.
#include "DeviceEnMemoire.h"
#include "FichierDevice.h"

#include <CListeVolumesCE.h>
#include <CTableBaseCE.h>
#include <CVolumeBaseCE.h>

#include <runtime/errors/CXError.h>
#include <runtime/values/CXValeur.h>

#include <platform/DeviceRoot.h>
#include <platform/ObjectStore.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
// A bound on what one input reads, for a catalog that lists many tables or columns.
constexpr int32_t ELEMENTS_MAX = 64;

void LitTable(CTableBaseCE& Table)
{
    const int32_t nLignes = Table.nNbEnr();
    const int32_t nColonnes = Table.nNbCol();
    for (int32_t i = 0; i < nLignes && i < ELEMENTS_MAX; ++i)
    {
        if (!Table.bLitRecherche(CEDB_SEEK_BEGINNING, i))
            break;
        for (int32_t c = 0; c < nColonnes && c < ELEMENTS_MAX; ++c)
        {
            stRefColonneCE Ref;
            Ref.nPosition = c;
            CXValeur Valeur;
            Table.bColonne(Ref, 0, Valeur);
            for (uint32_t nGenre : {INFO_COLONNE_TYPE, INFO_COLONNE_IDENTIFIANT, INFO_COLONNE_NOM})
            {
                CXValeur Info;
                Table.bInfoColonne(Ref, nGenre, Info);
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille > (1u << 17))
        return 0;
    const std::string sChemin = PlatformRacineDevice() + "/volume.cdb";
    // Nothing of the last input's file may be played into this one.
    for (const char* pszSuffixe : {"-journal", "-wal", "-shm"})
        std::remove((sChemin + pszSuffixe).c_str());
    EcritFichierNatif(PlatformRacineDevice(), "volume.cdb", pDonnees, nTaille);

    CXError* pErreur = new CXError;
    pErreur->AjouteReference();
    {
        CListeVolumesCE Liste;
        Liste.SetErreur(pErreur);
        Liste.bOuvreVolume(u"V", u"\\volume.cdb");
        CVolumeBaseCE* pVolume = Liste.pChercheVolume(u"V", CListeVolumesCE::PAR_NOM);
        CXChaineW sListe;
        if (pVolume != nullptr && pVolume->bListeTables(sListe))
        {
            int32_t nTables = 0;
            const char16_t* p = sListe.pszGet();
            while (p != nullptr && *p != 0 && nTables++ < ELEMENTS_MAX)
            {
                const char16_t* pFin = p;
                while (*pFin != 0 && *pFin != u'\r')
                    ++pFin;
                const CXChaineW sNom(p, static_cast<size_t>(pFin - p));
                if (CTableBaseCE* pTable = pVolume->pTrouveOuOuvreTable(sNom.pszGet()))
                    LitTable(*pTable);
                p = pFin;
                if (*p == u'\r')
                    ++p;
                if (*p == u'\n')
                    ++p;
            }
        }
    }
    pErreur->Libere();
    return 0;
}
