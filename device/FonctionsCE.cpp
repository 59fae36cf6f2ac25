// Entry points of the device access component: each resolves the volume and table its names
// designate, runs one operation with the rules every cdb function follows, hands the result to
// the host through IXVM slot 149 and leaves failures in the component's error object.
#include "FonctionsCE.h"

#include "AlimentationCE.h"
#include "AutoLancementCE.h"
#include "CClavierSIP.h"
#include "CComposanteCE.h"
#include "CTableBaseCE.h"
#include "CVolumeBaseCE.h"
#include "ErreursCE.h"
#include "ValeursCE.h"

#include <runtime/dates/DateHeure.h>
#include <runtime/errors/CXError.h>
#include <runtime/frame/ArgumentsEntree.h>
#include <runtime/frame/IXVM.h>
#include <runtime/frame/TablesComposante.h>
#include <runtime/strings/CXChaineVM.h>
#include <runtime/values/CXValeur.h>

#include <platform/Error.h>
#include <platform/ObjectStore.h>

namespace
{
// A plain static_cast: every component handed to these entry points has to be a CComposanteCE, as
// nothing checks it.
CComposanteCE& Composante(CXComposante* pComposante)
{
    return *static_cast<CComposanteCE*>(pComposante);
}

// A text as a shared string; the host copies it, this holder's reference goes with the call.
// When the heap refuses the copy, the empty answer comes with an error rather than as a result.
int32_t RetourneChaine(stContexteAppel* pContexte, CXComposante* pComposante, const char16_t* psz,
                       size_t nLongueur)
{
    CXChaineVM sResultat;
    // A zero length skips the copy and returns an empty string with no error. When nInitialise
    // returns nonzero, the memory error is raised to error level and sResultat, still empty, is
    // returned all the same.
    if (nLongueur > 0 && sResultat.nInitialise(psz, static_cast<uint32_t>(nLongueur)) != 0)
    {
        pComposante->pGetErreur()->SetErreurSysteme(ERROR_NOT_ENOUGH_MEMORY);
        pComposante->pGetErreur()->SetNiveau(NIVEAU_ERREUR);
    }
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &sResultat, TYPE_CHAINEVM);
    return 0;
}

// How a function reaches its table.
enum class eAcces
{
    OUVRE,        // opened when not open yet
    DEJA_OUVERTE, // only a table already open
};

// The volume and table of the call's first two arguments; false with the component's error set.
// A table that cannot be found gives a null table: opened ones take the volume's error over,
// the others leave the decision to the caller.
struct stCible
{
    CVolumeBaseCE* pVolume = nullptr;
    CTableBaseCE* pTable = nullptr;
};

// Clears the component's error first, so each call reports only its own failures. Both the volume
// argument and the table argument go to the resolver, so the table name takes part in choosing the
// volume. With OUVRE a missing table copies the volume's error; with DEJA_OUVERTE it stays silent
// and the caller sets its own error.
bool bCible(CComposanteCE& Composante, void** ppParams, eAcces Acces, stCible& Cible)
{
    Composante.EffaceErreur();
    Cible.pVolume =
        Composante.pResoutVolume(pszArgumentTexte(ppParams, 0), pszArgumentTexte(ppParams, 1));
    if (Cible.pVolume == nullptr)
        return false;
    Cible.pTable =
        Composante.pTable(*Cible.pVolume, pszArgumentTexte(ppParams, 1), Acces == eAcces::OUVRE);
    if (Cible.pTable == nullptr && Acces == eAcces::OUVRE)
        Composante.PrendErreur(*Cible.pVolume);
    return true;
}

// A boolean operation on the table; a failure brings the volume's error over.
template <typename F>
int32_t nBooleen(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams,
                 eAcces Acces, F Operation)
{
    // The result stays false on every failure path: failed resolution with its error already set,
    // a null table, or an operation returning false. Only DEJA_OUVERTE needs the not-open error
    // here, since for OUVRE bCible has already taken the volume's error.
    CComposanteCE& C = Composante(pComposante);
    stCible Cible;
    bool bResultat = false;
    if (bCible(C, ppParams, Acces, Cible))
    {
        if (Cible.pTable == nullptr)
        {
            if (Acces == eAcces::DEJA_OUVERTE)
                C.SetErreur(ERREUR_CE_TABLE_PAS_OUVERTE, pszArgumentTexte(ppParams, 1));
        }
        else if (!(bResultat = Operation(*Cible.pTable)))
        {
            // The assignment above keeps the operation's answer as the result; a false answer
            // pulls the volume's error into the component.
            C.PrendErreur(*Cible.pVolume);
        }
    }
    return RetourneBooleen(pContexte, bResultat);
}

// A state or count of the table: the volume's error comes over whenever it holds one. nSans is
// the answer without a table, nEchec the answer when the resolution fails.
template <typename F>
int32_t nEtat(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams, eAcces Acces,
              int32_t nSans, int32_t nEchec, uint32_t nType, F Operation)
{
    // Unlike nBooleen, this tests the volume's error level rather than the operation's answer, so
    // a count that succeeds can still carry an error over. Every caller here passes equal nSans
    // and nEchec: 1 for EnDehors, 0 for Trouve, -1 for the record number and the counts.
    CComposanteCE& C = Composante(pComposante);
    stCible Cible;
    int32_t nResultat = nEchec;
    if (bCible(C, ppParams, Acces, Cible))
    {
        nResultat = nSans;
        if (Cible.pTable != nullptr)
        {
            nResultat = Operation(*Cible.pTable);
            if (Cible.pVolume->pGetErreur()->nGetNiveau() != NIVEAU_AUCUNE_ERREUR)
                C.PrendErreur(*Cible.pVolume);
        }
    }
    // The boolean form turns any nonzero value into true, so an integer operation can be returned
    // either way.
    return nType == TYPE_BOOLEEN ? RetourneBooleen(pContexte, nResultat != 0)
                                 : RetourneEntier(pContexte, nResultat);
}

// Reads always use OUVRE, so the first read opens the table. nValeur is 0 for the ends, +1 or -1
// from the current record, or an object identifier for CEDB_SEEK_CEOID.
int32_t nLecture(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams,
                 uint32_t nGenre, int32_t nValeur)
{
    return nBooleen(pContexte, pComposante, ppParams, eAcces::OUVRE,
                    [=](CTableBaseCE& Table) { return Table.bLitRecherche(nGenre, nValeur); });
}

// Option bit of a numbered column: the number is a property identifier, not a position.
constexpr uint32_t OPTION_PAR_IDENTIFIANT = 0x10;
// Low bits of cdbCol's information kind, and the bits that travel to the value read.
constexpr uint32_t MASQUE_GENRE_INFO = 0xF;
// Example: an option word 0x210 has kind 0, so the value is read; bit 0x10 makes the number a
// property identifier, and 0x200 is passed on to bColonne.
constexpr uint32_t MASQUE_OPTIONS_VALEUR = 0xF00;

// The column an argument designates: a name, or a number that the option word makes a property
// identifier or a position (1-based in the language).
stRefColonneCE RefColonne(void** ppParams, int n, bool bNom, uint32_t nOption)
{
    // A name wins over the option word: with bNom the identifier bit is ignored. The position
    // branch sets no nGenre and leaves stRefColonneCE's default. The language's 1-based number
    // becomes 0-based, so 3 gives 2 and 0 gives -1, and the table decides whether to accept it.
    stRefColonneCE Ref;
    if (bNom)
    {
        Ref.nGenre = stRefColonneCE::NOM;
        Ref.pszNom = pszArgumentTexte(ppParams, n);
    }
    else if (nOption & OPTION_PAR_IDENTIFIANT)
    {
        Ref.nGenre = stRefColonneCE::IDENTIFIANT;
        Ref.nPropId = static_cast<uint32_t>(nArgumentEntier(ppParams, n));
    }
    else
    {
        Ref.nPosition = nArgumentEntier(ppParams, n) - 1;
    }
    return Ref;
}

// The option word at argument n when the call has it, else 0.
uint32_t nOptionArgument(stContexteAppel* pContexte, void** ppParams, int n)
{
    // Arguments are 0-based, so argument n exists when the count is above n; for n = 4 the call
    // needs five arguments.
    return pContexte->nNbParametres > n ? static_cast<uint32_t>(nArgumentEntier(ppParams, n)) : 0;
}

const CXValeur& ValeurArgument(void** ppParams, int n)
{
    // The argument slot is cast to CXValeur without a check; the callers use it for argument 3.
    return *static_cast<const CXValeur*>(ppParams[n]);
}

// The host's word for the value argument: zero leaves a text's characters uncopied.
bool bCopieTexte(stContexteAppel* pContexte)
{
    return pContexte->pVM->pGetParametre(4, pContexte->nNbParametres) != nullptr;
}

// The option word is argument 3 and the column is argument 2. A kind from INFO_COLONNE_TYPE to
// INFO_COLONNE_NOM asks for a description of the column; any other kind, including 0, reads the
// column's value with the 0xF00 bits.
int32_t nColonne(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams, bool bNom)
{
    CComposanteCE& C = Composante(pComposante);
    const uint32_t nOption = nOptionArgument(pContexte, ppParams, 3);
    const stRefColonneCE Ref = RefColonne(ppParams, 2, bNom, nOption);
    // The kind of information: the value (0), or the column's type, identifier or name.
    const uint32_t nGenre = nOption & MASQUE_GENRE_INFO;
    CXValeur Resultat;
    const auto Lit = [&](CTableBaseCE& Table) {
        return nGenre >= INFO_COLONNE_TYPE && nGenre <= INFO_COLONNE_NOM
                   ? Table.bInfoColonne(Ref, nGenre, Resultat)
                   : Table.bColonne(Ref, nOption & MASQUE_OPTIONS_VALEUR, Resultat);
    };
    stCible Cible;
    const bool bCibleTrouvee = bCible(C, ppParams, eAcces::OUVRE, Cible);
    // Short-circuit order matters: the read runs only when resolution succeeded and a table
    // exists, and the volume's error is copied only for a failed read, since the other two
    // failures already have their errors.
    if (!bCibleTrouvee || Cible.pTable == nullptr || !Lit(*Cible.pTable))
    {
        if (bCibleTrouvee && Cible.pTable != nullptr)
            C.PrendErreur(*Cible.pVolume);
        // Whatever failed, the answer is a null string.
        Resultat.Vide();
        Resultat.SetChaine(u"");
        Resultat.SetNull(true);
    }
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &Resultat, TYPE_VALEUR);
    return 0;
}
} // namespace

// Opening clears the error and leaves the rest to bOuvreVolume, which receives both name
// arguments; its boolean is the answer as is.
int32_t EntreeCdbOuvre(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    CComposanteCE& C = Composante(pComposante);
    C.EffaceErreur();
    return RetourneBooleen(
        pContexte, C.bOuvreVolume(pszArgumentTexte(ppParams, 0), pszArgumentTexte(ppParams, 1)));
}

int32_t EntreeCdbFerme(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    CComposanteCE& C = Composante(pComposante);
    C.EffaceErreur();
    return RetourneBooleen(pContexte, C.bFermeVolume(pszArgumentTexte(ppParams, 0)));
}

int32_t EntreeCdbLitPremier(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    return nLecture(pContexte, pComposante, ppParams, CEDB_SEEK_BEGINNING, 0);
}

int32_t EntreeCdbLitDernier(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    return nLecture(pContexte, pComposante, ppParams, CEDB_SEEK_END, 0);
}

// Next and previous are moves of one record from the current one, +1 and -1.
int32_t EntreeCdbLitSuivant(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    return nLecture(pContexte, pComposante, ppParams, CEDB_SEEK_CURRENT, 1);
}

int32_t EntreeCdbLitPrecedent(stContexteAppel* pContexte, CXComposante* pComposante,
                              void** ppParams)
{
    return nLecture(pContexte, pComposante, ppParams, CEDB_SEEK_CURRENT, -1);
}

int32_t EntreeCdbLit(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    // The identifier is the optional argument 2; without it, 0 is sent as the object identifier.
    const int32_t nIdentifiant = pContexte->nNbParametres >= 3 ? nArgumentEntier(ppParams, 2) : 0;
    return nLecture(pContexte, pComposante, ppParams, CEDB_SEEK_CEOID, nIdentifiant);
}

// Only a table already open counts. With none, or after a failed resolution, the answer is 1, out
// of bounds, and no not-open error is set, unlike nBooleen.
int32_t EntreeCdbEnDehors(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    return nEtat(pContexte, pComposante, ppParams, eAcces::DEJA_OUVERTE, 1, 1, TYPE_BOOLEEN,
                 [](CTableBaseCE& Table) { return Table.bEnDehors() ? 1 : 0; });
}

int32_t EntreeCdbTrouve(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    return nEtat(pContexte, pComposante, ppParams, eAcces::DEJA_OUVERTE, 0, 0, TYPE_BOOLEEN,
                 [](CTableBaseCE& Table) { return Table.bTrouve() ? 1 : 0; });
}

// -1 means no record number, given when the table is not open or the names do not resolve.
int32_t EntreeCdbNumEnr(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    return nEtat(pContexte, pComposante, ppParams, eAcces::DEJA_OUVERTE, -1, -1, TYPE_ENTIER4,
                 [](CTableBaseCE& Table) { return Table.nNumEnr(); });
}

// Counting opens the table when needed, so a count can be asked for before any read.
int32_t EntreeCdbNbEnr(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    return nEtat(pContexte, pComposante, ppParams, eAcces::OUVRE, -1, -1, TYPE_ENTIER4,
                 [](CTableBaseCE& Table) { return Table.nNbEnr(); });
}

int32_t EntreeCdbNbCol(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    return nEtat(pContexte, pComposante, ppParams, eAcces::OUVRE, -1, -1, TYPE_ENTIER4,
                 [](CTableBaseCE& Table) { return Table.nNbCol(); });
}

int32_t EntreeCdbAnnuleRecherche(stContexteAppel* pContexte, CXComposante* pComposante,
                                 void** ppParams)
{
    return nBooleen(pContexte, pComposante, ppParams, eAcces::DEJA_OUVERTE,
                    [](CTableBaseCE& Table) { return Table.bAnnuleRecherche(); });
}

// Changing and deleting act only on a table already open; the optional identifier, argument 2,
// defaults to 0 and is passed to the table as given.
int32_t EntreeCdbModifie(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    const int32_t nIdentifiant = pContexte->nNbParametres >= 3 ? nArgumentEntier(ppParams, 2) : 0;
    return nBooleen(pContexte, pComposante, ppParams, eAcces::DEJA_OUVERTE,
                    [=](CTableBaseCE& Table) { return Table.bModifie(nIdentifiant); });
}

int32_t EntreeCdbSupprime(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    const int32_t nIdentifiant = pContexte->nNbParametres >= 3 ? nArgumentEntier(ppParams, 2) : 0;
    return nBooleen(pContexte, pComposante, ppParams, eAcces::DEJA_OUVERTE,
                    [=](CTableBaseCE& Table) { return Table.bSupprime(nIdentifiant); });
}

// Adding opens the table when needed, unlike changing or deleting.
int32_t EntreeCdbAjoute(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    return nBooleen(pContexte, pComposante, ppParams, eAcces::OUVRE,
                    [](CTableBaseCE& Table) { return Table.bAjoute(); });
}

int32_t EntreeCdbColNumero(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    return nColonne(pContexte, pComposante, ppParams, false);
}

int32_t EntreeCdbColNom(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    return nColonne(pContexte, pComposante, ppParams, true);
}

// The option word is argument 4, after the value in argument 3, and here it only decides between
// position and identifier. The lambda captures by reference, which holds because nBooleen calls it
// before returning.
int32_t EntreeCdbEcritColNumero(stContexteAppel* pContexte, CXComposante* pComposante,
                                void** ppParams)
{
    const stRefColonneCE Ref =
        RefColonne(ppParams, 2, false, nOptionArgument(pContexte, ppParams, 4));
    const bool bCopie = bCopieTexte(pContexte);
    return nBooleen(pContexte, pComposante, ppParams, eAcces::OUVRE, [&](CTableBaseCE& Table) {
        return Table.bEcritColonne(Ref, ValeurArgument(ppParams, 3), bCopie);
    });
}

int32_t EntreeCdbEcritColNom(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    // Option 0: a name needs no option word, so none is read.
    const stRefColonneCE Ref = RefColonne(ppParams, 2, true, 0);
    const bool bCopie = bCopieTexte(pContexte);
    return nBooleen(pContexte, pComposante, ppParams, eAcces::OUVRE, [&](CTableBaseCE& Table) {
        return Table.bEcritColonne(Ref, ValeurArgument(ppParams, 3), bCopie);
    });
}

namespace
{
// The same option word, argument 4, both shapes the column reference and goes to bRecherche.
int32_t nRecherche(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams,
                   bool bNom)
{
    const uint32_t nOption = nOptionArgument(pContexte, ppParams, 4);
    const stRefColonneCE Ref = RefColonne(ppParams, 2, bNom, nOption);
    const bool bCopie = bCopieTexte(pContexte);
    return nBooleen(pContexte, pComposante, ppParams, eAcces::OUVRE, [&](CTableBaseCE& Table) {
        return Table.bRecherche(Ref, ValeurArgument(ppParams, 3), bCopie, nOption);
    });
}
} // namespace

int32_t EntreeCdbLitRechercheNumero(stContexteAppel* pContexte, CXComposante* pComposante,
                                    void** ppParams)
{
    return nRecherche(pContexte, pComposante, ppParams, false);
}

int32_t EntreeCdbLitRechercheNom(stContexteAppel* pContexte, CXComposante* pComposante,
                                 void** ppParams)
{
    return nRecherche(pContexte, pComposante, ppParams, true);
}

int32_t EntreeCdbRAZ(stContexteAppel*, CXComposante* pComposante, void** ppParams)
{
    // Always the Pocket Outlook volume, whatever the name: the reset is that of its items, and the
    // last volume stays what it was.
    CComposanteCE& C = Composante(pComposante);
    C.EffaceErreur();
    // Without a Pocket Outlook volume the call does nothing, and no result is set for the host, as
    // SetRetour is never called.
    if (CVolumeBaseCE* pVolume = C.pVolumePOOM(); pVolume != nullptr)
        pVolume->RAZTable(pszArgumentTexte(ppParams, 0));
    return 0;
}

int32_t EntreeCdbListeFichier(stContexteAppel* pContexte, CXComposante* pComposante,
                              void** ppParams)
{
    CComposanteCE& C = Composante(pComposante);
    C.EffaceErreur();
    // An empty table name resolves the volume alone. A null volume leaves the list empty with
    // whatever error the resolver set; a failed listing empties the list and takes the volume's
    // error.
    CVolumeBaseCE* pVolume = C.pResoutVolume(pszArgumentTexte(ppParams, 0), u"");
    CXChaineW sListe;
    if (pVolume != nullptr && !pVolume->bListeTables(sListe))
    {
        sListe.Vide();
        C.PrendErreur(*pVolume);
    }
    // A list longer than the host's string limit is emptied without any error, so the caller
    // cannot tell it from an empty volume.
    if (sListe.nLongueur() > LONGUEUR_MAX_CHAINE_VM)
        sListe.Vide();
    return RetourneChaine(pContexte, pComposante, sListe.pszGet(), sListe.nLongueur());
}

int32_t EntreeCdbEntierVersDateHeure(stContexteAppel* pContexte, CXComposante* pComposante,
                                     void** ppParams)
{
    pComposante->EffaceErreur();
    // The 64-bit argument is read signed and reinterpreted as an unsigned FILETIME count; a failed
    // conversion or extraction returns a value-initialised DATEHEURE with
    // ERREUR_CE_VERS_DATEHEURE.
    const auto nFileTime = static_cast<uint64_t>(*static_cast<const int64_t*>(ppParams[0]));
    CXValeur Resultat;
    DATEHEURE d{};
    if (!bFileTimeVersDateHeure(nFileTime, Resultat) || Resultat.nGetDateHeure(d) != 0)
    {
        d = DATEHEURE{};
        pComposante->SetErreur(ERREUR_CE_VERS_DATEHEURE);
    }
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &d, TYPE_DATEHEURE);
    return 0;
}

int32_t EntreeCdbDateHeureVersEntier(stContexteAppel* pContexte, CXComposante* pComposante,
                                     void** ppParams)
{
    pComposante->EffaceErreur();
    CXValeur Valeur;
    uint64_t nFileTime = 0;
    // If either step fails, the answer is 0 with ERREUR_CE_DEPUIS_DATEHEURE; the unsigned count
    // goes back to the host as a signed 64-bit integer.
    if (Valeur.SetDateHeure(*static_cast<const DATEHEURE*>(ppParams[0])) != 0 ||
        !bDateHeureVersFileTime(Valeur, nFileTime))
    {
        nFileTime = 0;
        pComposante->SetErreur(ERREUR_CE_DEPUIS_DATEHEURE);
    }
    const auto n = static_cast<int64_t>(nFileTime);
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &n, TYPE_ENTIER8);
    return 0;
}

namespace
{
// The phonebook argument at position n, 16 (the personal phonebook) when omitted.
uint32_t nRepertoireSIM(stContexteAppel* pContexte, void** ppParams, int n)
{
    return pContexte->nNbParametres > n ? static_cast<uint32_t>(nArgumentEntier(ppParams, n)) : 16;
}

int32_t RetourneTexte(stContexteAppel* pContexte, CXComposante* pComposante,
                      const CXChaineW& sTexte)
{
    return RetourneChaine(pContexte, pComposante, sTexte.pszGet(), sTexte.nLongueur());
}
} // namespace

int32_t EntreeClavierVisible(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    CClavierSIP Clavier;
    // Without arguments the keyboard's visibility is only queried; with one, nonzero shows it and
    // zero hides it, relative to the host's window.
    if (pContexte->nNbParametres == 0)
        return RetourneBooleen(pContexte, Clavier.bVisible());
    auto* hFenetre = static_cast<HWND>(pContexte->pVM->pGetFenetre());
    return RetourneBooleen(pContexte,
                           Clavier.bAffiche(nArgumentEntier(ppParams, 0) != 0, hFenetre));
}

int32_t EntreeClavierMode(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    CClavierSIP Clavier;
    CXChaineW sMode;
    // Without arguments the current mode is returned; with a name, Selectionne leaves its text in
    // sMode, which is returned either way.
    if (pContexte->nNbParametres == 0)
        Clavier.Courant(false, sMode);
    else
        Clavier.Selectionne(pszArgumentTexte(ppParams, 0), sMode);
    return RetourneTexte(pContexte, pComposante, sMode);
}

int32_t EntreeClavierListe(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    CClavierSIP Clavier;
    CXChaineW sListe;
    // The optional flag, argument 0, defaults to false.
    Clavier.Liste(pContexte->nNbParametres > 0 && nArgumentEntier(ppParams, 0) != 0, sListe);
    return RetourneTexte(pContexte, pComposante, sListe);
}

int32_t EntreeAutoLanceAjoute(stContexteAppel*, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    // The numeric argument 0 and the text argument 1 go on as given; no result is set for the
    // host.
    AutoLanceAjoute(nArgumentEntier(ppParams, 0), pszArgumentTexte(ppParams, 1));
    return 0;
}

int32_t EntreeAutoLanceSupprime(stContexteAppel*, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    AutoLanceSupprime(nArgumentEntier(ppParams, 0), pszArgumentTexte(ppParams, 1));
    return 0;
}

int32_t EntreeSIMLit(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    CXChaineW sEntree;
    // A failed read returns an empty text; argument 0 is the entry index and argument 1 the
    // optional phonebook.
    if (!Composante(pComposante)
             .RepertoireSIM()
             .bLit(nArgumentEntier(ppParams, 0), nRepertoireSIM(pContexte, ppParams, 1), sEntree))
        sEntree.Vide();
    return RetourneTexte(pContexte, pComposante, sEntree);
}

int32_t EntreeSIMEcritNom(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    // true with index 0 selects writing by name. The phonebook moves to argument 2 since two texts
    // take arguments 0 and 1. The outcome of bEcrit is not returned.
    Composante(pComposante)
        .RepertoireSIM()
        .bEcrit(true, 0, pszArgumentTexte(ppParams, 0), pszArgumentTexte(ppParams, 1),
                nRepertoireSIM(pContexte, ppParams, 2));
    return 0;
}

int32_t EntreeSIMEcritIndex(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    // false selects writing at the index in argument 0, which pushes the phonebook to argument 3.
    Composante(pComposante)
        .RepertoireSIM()
        .bEcrit(false, nArgumentEntier(ppParams, 0), pszArgumentTexte(ppParams, 1),
                pszArgumentTexte(ppParams, 2), nRepertoireSIM(pContexte, ppParams, 3));
    return 0;
}

int32_t EntreeSIMSupprime(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    Composante(pComposante)
        .RepertoireSIM()
        .bSupprime(nArgumentEntier(ppParams, 0), nRepertoireSIM(pContexte, ppParams, 1));
    return 0;
}

int32_t EntreeSIMNbContact(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams)
{
    pComposante->EffaceErreur();
    // n starts at 0 and bNombre's answer is not tested, so the host gets whatever n holds
    // afterwards.
    int32_t n = 0;
    Composante(pComposante).RepertoireSIM().bNombre(nRepertoireSIM(pContexte, ppParams, 0), n);
    return RetourneEntier(pContexte, n);
}

int32_t EntreeEtatAlimentation(stContexteAppel* pContexte, CXComposante* pComposante,
                               void** ppParams)
{
    pComposante->EffaceErreur();
    // The second argument is optional and true by default; any nonzero value keeps it true.
    const bool bPrincipale = pContexte->nNbParametres < 2 || nArgumentEntier(ppParams, 1) != 0;
    CXValeur Resultat;
    // Errors go straight into the component's error object; the boolean answer is dropped and
    // Resultat is returned as bEtatAlimentation left it.
    bEtatAlimentation(*pComposante->pGetErreur(), nArgumentEntier(ppParams, 0), bPrincipale,
                      Resultat);
    pContexte->pVM->SetRetour(pContexte->nNbParametres, &Resultat, TYPE_VALEUR);
    return 0;
}
