// Fuzz target of the device component's Pocket Outlook tables over items other programs wrote: the
// input chooses contacts, appointments or tasks and gives the properties of their records (any
// identifier, often a column's with any type, and any value), written into the folder's database
// of the object store; the table is then walked as the cdb functions walk it, every column read by
// name (with each option) and by identifier with its type, the object identifier and the 69
// language properties read for each item, and a search run on a column. Whatever the items hold,
// each read answers a value or an error and reads nothing outside what the item holds.
#include "DeviceEnMemoire.h"
#include "RecordsPOOM.h"

#include <CListeVolumesCE.h>
#include <CTableBaseCE.h>
#include <CVolumeBaseCE.h>
#include <ColonnesPOOM.h>

#include <runtime/errors/CXError.h>
#include <runtime/values/CXValeur.h>

#include <platform/ObjectStore.h>

#include <cstdint>
#include <iterator>
#include <string>

using namespace fuzz_poom;

namespace
{
constexpr int32_t ITEMS_MAX = 4;
constexpr uint32_t OPTION_DATE_HEURE = 0x100;
constexpr uint32_t OPTION_PROPRIETE = 0x8100;
constexpr uint32_t OPTION_COMMENCE_PAR = 0x200;
// Seeks of the tables: to a position, and from the current item.
constexpr uint32_t SEEK_POSITION = 1;
constexpr uint32_t SEEK_SUIVANT = 8;

constexpr eGenrePOOM gtabGenres[] = {POOM_RENDEZ_VOUS, POOM_CONTACTS, POOM_TACHES};

// The CE types a property may be written with, whatever its column's is.
constexpr uint16_t gtabTypes[] = {CEVT_I2,     CEVT_UI2,  CEVT_I4,   CEVT_UI4, CEVT_FILETIME,
                                  CEVT_LPWSTR, CEVT_BLOB, CEVT_BOOL, CEVT_R8,  CEVT_LPWSTR + 1};

// Every column of the current item, by name with each option and by identifier, with its type.
void LitColonnes(CTableBaseCE& Table, const stGenrePOOM& Genre)
{
    for (int32_t c = 0; c < Genre.nColonnes; ++c)
    {
        const stColonnePOOM& Colonne = Genre.pColonnes[c];
        stRefColonneCE Ref;
        Ref.nGenre = stRefColonneCE::NOM;
        Ref.pszNom = Colonne.pszNom;
        for (uint32_t nOption : {0u, OPTION_DATE_HEURE, OPTION_PROPRIETE})
        {
            CXValeur Valeur;
            Table.bColonne(Ref, nOption, Valeur);
        }
        CXValeur Type;
        Table.bInfoColonne(Ref, INFO_COLONNE_TYPE, Type);
        Ref.nGenre = stRefColonneCE::IDENTIFIANT;
        Ref.nPropId = Colonne.nPropId;
        CXValeur Valeur;
        Table.bColonne(Ref, OPTION_DATE_HEURE, Valeur);
    }
    stRefColonneCE Oid;
    Oid.nGenre = stRefColonneCE::NOM;
    Oid.pszNom = u"OID";
    CXValeur Valeur;
    Table.bColonne(Oid, 0, Valeur);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 1 || nTaille > 4096)
        return 0;
    CLecteur Lecteur(pDonnees, nTaille);
    const stGenrePOOM& Genre = GenrePOOM(gtabGenres[Lecteur.Lit<uint8_t>() % 3]);

    CXError* pErreur = new CXError;
    pErreur->AjouteReference();
    {
        CListeVolumesCE Liste;
        Liste.SetErreur(pErreur);
        CVolumeBaseCE* pVolume = Liste.pChercheVolume(u"", CListeVolumesCE::POCKET_OUTLOOK);
        Verifie(pVolume != nullptr);
        // The table's folder makes its database when the store has none.
        Verifie(pVolume->pTrouveOuOuvreTable(Genre.pszTable) != nullptr);
        // Mostly a column's identifier with a type of the input's choosing; else any.
        EcritRecords(Lecteur, Genre.pszTable, [&Genre](CLecteur& L) {
            const uint8_t nChoix = L.Lit<uint8_t>();
            if (nChoix >= 0xC0)
                return L.Lit<uint32_t>();
            return (Genre.pColonnes[nChoix % Genre.nColonnes].nPropId & 0xFFFF0000u) |
                   gtabTypes[(nChoix / 16) % std::size(gtabTypes)];
        });
        // A table opened over what is there now.
        CTableBaseCE* pTable = pVolume->pChercheTable(Genre.pszTable);
        pTable->Ferme();
        Verifie(pVolume->bOuvreTable(*pTable));
        const int32_t nItems = pTable->nNbEnr();
        Verifie(nItems >= 0 && nItems <= ITEMS_MAX);
        for (int32_t i = 1; i <= nItems; ++i)
        {
            if (!pTable->bLitRecherche(SEEK_POSITION, i))
                continue;
            LitColonnes(*pTable, Genre);
            pTable->nNumEnr();
            for (int32_t nIndex = 1; nIndex <= NB_PROPRIETES_POOM; ++nIndex)
                pVolume->pLitPropriete(nIndex);
        }
        // A search on a column of the input's choosing, for a text of the input's.
        const stColonnePOOM& Colonne = Genre.pColonnes[Lecteur.Lit<uint8_t>() % Genre.nColonnes];
        std::u16string sCherche(Lecteur.Lit<uint8_t>() % 8, u' ');
        Lecteur.Lit(sCherche.data(), sCherche.size() * sizeof(char16_t));
        stRefColonneCE Ref;
        Ref.nGenre = stRefColonneCE::NOM;
        Ref.pszNom = Colonne.pszNom;
        const CXValeur Valeur(sCherche.c_str());
        const uint32_t nOption = Lecteur.Lit<uint8_t>() % 2 ? OPTION_COMMENCE_PAR : 0;
        if (pTable->bRecherche(Ref, Valeur, true, nOption))
        {
            for (int32_t i = 0; i < ITEMS_MAX && pTable->bTrouve(); ++i)
            {
                LitColonnes(*pTable, Genre);
                pTable->bLitRecherche(SEEK_SUIVANT, 1);
            }
        }
    }
    pErreur->Libere();
    return 0;
}
