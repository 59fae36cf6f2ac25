/*
 * Keeps a synchronisation file: a header holding a number, a side, the file descriptions, the
 * acknowledged and next sequences and the generations, followed by blocks appended at the end. A
 * file is either read back through bOuvreLecture, which parses the header with bAnalyseEntete, or
 * created in write mode by bCreeNouveau, bCreeSuivant or bCreeDepuisEchange, which fill the state
 * and open the file on disk. Descriptions and generations are reference-counted and may be shared
 * with a source file. Generations are bound to the file that reads or writes them and unbound when
 * emptied. Once m_bOuvert is set, further opens and creations return true without doing anything.
 */
#include "CFichierSynchro.h"

#include "CComposanteReplication.h"
#include "CDescriptionFichier.h"
#include "CGenerationSynchro.h"
#include "CJeuOperations.h"
#include "ErreursRPL.h"
#include "LectureTampon.h"

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/dates/CXTempsTm.h>
#include <runtime/files/CXStream.h>

#include <platform/File.h>

namespace
{
// The shortest records a count must leave room for: a description (header and length) and a
// generation (header, length, sequence, time, set count).
constexpr int32_t TAILLE_MIN_DESCRIPTION = TAILLE_ENTETE_ENREG + 4;
constexpr int32_t TAILLE_MIN_GENERATION = TAILLE_ENTETE_ENREG + 4 + 12;

// The current time in seconds since 1970, cut to 32 bits. It stamps acknowledgments of new files
// and the generations made here.
uint32_t nMaintenant()
{
    return static_cast<uint32_t>(nSecondesDepuis1970());
}

// The holder takes a reference on the object and lets go of the one it held.
template <typename T> void Reference(T*& pGarde, T* p)
{
    // The new object is referenced before the old one is released, so passing the object already
    // held never drops its count to zero. Passing null only releases.
    if (p != nullptr)
        p->AjouteReference();
    if (pGarde != nullptr)
        pGarde->Libere();
    pGarde = p;
}
} // namespace

CFichierSynchro::CFichierSynchro(CComposanteReplication* pComposante) : CFichierRPL(pComposante) {}

// Generations are unbound and released first, then descriptions, then the source and exchange
// references.
CFichierSynchro::~CFichierSynchro()
{
    VideGenerations();
    VideDescriptions();
    Reference<CFichierSynchro>(m_pSource, nullptr);
    Reference<CFichierRPL>(m_pEchange, nullptr);
}

void CFichierSynchro::Detruit(uint32_t nDrapeaux)
{
    this->CFichierSynchro::~CFichierSynchro();
    if (nDrapeaux & 1)
        operator delete(this);
}

bool CFichierSynchro::bIncoherent(const char16_t* pszTag)
{
    return bEchec(pszTag, ERREUR_RPL_INCOHERENT, false);
}

bool CFichierSynchro::bFluxOuvert() const
{
    return m_pFlux != nullptr && m_pFlux->bEstOuvert() != 0;
}

void CFichierSynchro::VideDescriptions()
{
    for (int32_t i = 0; i < m_tabDescriptions.nGetNombre(); ++i)
        if (m_tabDescriptions[i] != nullptr)
            m_tabDescriptions[i]->Libere();
    m_tabDescriptions.Libere();
}

// Generations shared with another file stay bound to it only.
void CFichierSynchro::VideGenerations()
{
    // Delie comes before Libere, so the generation no longer points to this file by the time this
    // file's reference goes.
    for (int32_t i = 0; i < m_tabGenerations.nGetNombre(); ++i)
        if (CGenerationSynchro* pGeneration = m_tabGenerations[i])
        {
            pGeneration->Delie(this);
            pGeneration->Libere();
        }
    m_tabGenerations.Libere();
}

// Unlike VideGenerations, this frees only the generations' data and keeps them in the table. It
// also drops the source and exchange files.
void CFichierSynchro::LibereTout()
{
    for (int32_t i = 0; i < m_tabGenerations.nGetNombre(); ++i)
        if (m_tabGenerations[i] != nullptr)
            m_tabGenerations[i]->LibereDonnees();
    Reference<CFichierSynchro>(m_pSource, nullptr);
    Reference<CFichierRPL>(m_pEchange, nullptr);
}

// Builds replica_side_sequence.syn. A nonzero side gives 'A' and zero gives 'M', and the sequence
// has at least three hexadecimal digits. Example: replica u"R", side 1, sequence 26 gives
// u"R_A_01A.syn". An empty result is treated as a failed formatting.
bool CFichierSynchro::bNomme(CXChaineW& sNom, int32_t nCote, int32_t nSequence)
{
    sNom.Formate(u"%s_%c_%03X.syn", m_pComposante->sGetNomReplicaFichier().pszGet(),
                 nCote != 0 ? u'A' : u'M', static_cast<uint32_t>(nSequence));
    return !sNom.bEstVide();
}

bool CFichierSynchro::bCreeFichier(const char16_t* pszRepertoire, CXChaineW& sNom,
                                   int32_t nSequence)
{
    // The side comes from m_nCote, so callers must set it before creating the file.
    if (!bNomme(sNom, m_nCote, nSequence))
        return bEchec(u"FSA410", ERREUR_RPL_MEMOIRE, false);
    return bSetChemin(pszRepertoire, sNom.pszGet()) && bCree();
}

bool CFichierSynchro::bOuvreLecture(const char16_t* pszRepertoire, const char16_t* pszNom,
                                    int32_t nNumeroAttendu)
{
    // An already open file is accepted as it is, whatever path is asked for.
    if (m_bOuvert != 0)
        return true;
    if (bModeEcriture())
        return bEchec(u"CHECK_NOT_SAVE", ERREUR_RPL_INTERNE, false);
    // The old path is kept so that a failed open leaves the object as it was: stream closed and
    // path restored.
    const CXChaineW sAncien = m_sChemin;
    CXTamponMemoire Tampon;
    if (!bSetChemin(pszRepertoire, pszNom) || !bOuvre() || !bLitEntete(&Tampon) ||
        !bAnalyseEntete(Tampon, nNumeroAttendu))
    {
        Ferme();
        m_sChemin = sAncien;
        return false;
    }
    // Generations are bound for reading only after the whole header was accepted and taken in.
    for (int32_t i = 0; i < m_tabGenerations.nGetNombre(); ++i)
        m_tabGenerations[i]->LiePourLecture(this);
    m_bOuvert = 1;
    return true;
}

namespace
{
// Objects read from a header, each holding one reference, released unless taken.
template <typename T> struct stLus
{
    // Holds the objects made while parsing, each with the one reference pNouveau took. The
    // destructor releases whatever is still in the table, so any early return from bAnalyseEntete
    // frees everything read so far.
    CXTableauType<T*> tab{1, 30};
    ~stLus()
    {
        for (int32_t i = 0; i < tab.nGetNombre(); ++i)
            tab[i]->Libere();
    }
    // A new object appended; null when it cannot be made.
    template <typename... A> T* pNouveau(A... Arguments)
    {
        T* p = new T(Arguments...);
        if (p == nullptr)
            return nullptr;
        p->AjouteReference();
        // When the append fails, the object's only reference is released and null tells the caller
        // to stop.
        if (tab.nAjoute(p) == 0)
        {
            p->Libere();
            return nullptr;
        }
        return p;
    }
};
} // namespace

// Everything is read into objects of its own first and taken only when the whole header was
// accepted: a file refused changes nothing.
bool CFichierSynchro::bAnalyseEntete(CXTamponMemoire& Tampon, int32_t nNumeroAttendu)
{
    // The record header must carry a version the reader accepts. nLitFinBloc gives the offset
    // where this block ends, and every later read is checked against that end rather than against
    // the buffer's size.
    if (Tampon.nLitEnteteEnreg(VERSION_SYNCHRO, VERSION_SYNCHRO_MIN, nullptr, nullptr) != 0)
        return bEchec(u"FSA229", ERREUR_RPL_ENTETE, false);
    const int32_t nFin = nLitFinBloc(Tampon);
    int32_t nNumero = 0;
    int32_t nCote = 0;
    int32_t nNombre = 0;
    if (nFin < 0 || !bLitEntier32(Tampon, nNumero) || !bLitEntier32(Tampon, nCote) ||
        !bLitEntier32(Tampon, nNombre) || Tampon.nGetCurseur() > nFin)
        return bIncoherent(u"FSA233");
    if (nNumero != nNumeroAttendu)
        return bIncoherent(u"FSA239");
    // A negative description count is read as none rather than refused.
    if (nNombre < 0)
        nNombre = 0;
    // Before any object is made, the count must fit the bytes left at the shortest size a
    // description can take. The product is computed in 64 bits, so a count such as 0x7FFFFFFF from
    // a damaged file fails here without a single allocation.
    if (int64_t{nNombre} * TAILLE_MIN_DESCRIPTION > int64_t{nFin} - Tampon.nGetCurseur())
        return bIncoherent(u"FSA243");
    stLus<CDescriptionFichier> Descriptions;
    for (int32_t i = 0; i < nNombre; ++i)
    {
        CDescriptionFichier* pDescription = Descriptions.pNouveau(m_pComposante, nullptr);
        if (pDescription == nullptr)
            return bEchec(u"FSC241", ERREUR_RPL_INTERNE, false);
        // A failed description read has already set its own error, so false is passed up as it is.
        if (!pDescription->bLit(Tampon))
            return false;
        if (Tampon.nGetCurseur() > nFin)
            return bIncoherent(u"FSA247");
    }
    int32_t nSequenceAcquittee = 0;
    int32_t nTempsAcquitte = 0;
    int32_t nSequenceSuivante = 0;
    int32_t nGenerations = 0;
    if (!bLitEntier32(Tampon, nSequenceAcquittee) || !bLitEntier32(Tampon, nTempsAcquitte) ||
        !bLitEntier32(Tampon, nSequenceSuivante) || !bLitEntier32(Tampon, nGenerations) ||
        Tampon.nGetCurseur() > nFin)
        return bIncoherent(u"FSA250");
    // A negative acknowledged sequence is refused, unlike the negative counts, which become 0.
    if (nSequenceAcquittee < 0)
        return bIncoherent(u"FSA252");
    if (nGenerations < 0)
        nGenerations = 0;
    if (int64_t{nGenerations} * TAILLE_MIN_GENERATION > int64_t{nFin} - Tampon.nGetCurseur())
        return bIncoherent(u"FSA256");
    stLus<CGenerationSynchro> Generations;
    for (int32_t i = 0; i < nGenerations; ++i)
    {
        CGenerationSynchro* pGeneration = Generations.pNouveau(m_pComposante);
        if (pGeneration == nullptr)
            return bEchec(u"FSC241", ERREUR_RPL_INTERNE, false);
        // Each generation reads its operation sets against the number of descriptions just read,
        // so the two lists stay matched.
        if (!pGeneration->bLit(Tampon, nNombre))
            return false;
        if (Tampon.nGetCurseur() > nFin)
            return bIncoherent(u"FSA260");
    }
    // Files of earlier versions end with the generations.
    int32_t nSequenceRecree = 0;
    // The sequence after the generations is read only when bytes remain before the block's end.
    // Otherwise the recreated sequence stays 0.
    if (Tampon.nGetCurseur() < nFin &&
        (!bLitEntier32(Tampon, nSequenceRecree) || Tampon.nGetCurseur() > nFin))
        return bIncoherent(u"FSA262");
    // Moving to the block's end skips any bytes a later version put after the known fields.
    Tampon.SetCurseur(nFin);
    // The previous tables are emptied just before the transfer, so nothing of an earlier header
    // survives next to the new one.
    VideDescriptions();
    VideGenerations();
    m_tabDescriptions.TransfereDonnees(Descriptions.tab);
    m_tabGenerations.TransfereDonnees(Generations.tab);
    m_nNumero = nNumero;
    m_nCote = nCote;
    m_nSequenceAcquittee = nSequenceAcquittee;
    m_nTempsAcquitte = static_cast<uint32_t>(nTempsAcquitte);
    m_nSequenceSuivante = nSequenceSuivante;
    m_nSequenceRecree = nSequenceRecree;
    return true;
}

// Makes a description whose one reference belongs to the table. If the append fails, that
// reference is released and null is returned with the error set under the caller's tag.
CDescriptionFichier* CFichierSynchro::pNouvelleDescription(const char16_t* pszTag)
{
    auto* pDescription = new CDescriptionFichier(m_pComposante);
    if (pDescription == nullptr)
    {
        bEchec(pszTag, ERREUR_RPL_INTERNE, false);
        return nullptr;
    }
    pDescription->AjouteReference();
    if (m_tabDescriptions.nAjoute(pDescription) == 0)
    {
        pDescription->Libere();
        bEchec(pszTag, ERREUR_RPL_MEMOIRE, false);
        return nullptr;
    }
    return pDescription;
}

// Replaces this file's descriptions with the very objects of the other file, one extra reference
// each. The reference is taken only after a successful append, so a failure adds none, though the
// table may by then hold part of the other's list.
bool CFichierSynchro::bPartageDescriptions(const CFichierSynchro& Autre)
{
    VideDescriptions();
    for (int32_t i = 0; i < Autre.nGetNbDescriptions(); ++i)
    {
        CDescriptionFichier* pDescription = Autre.pGetDescription(i);
        if (pDescription == nullptr)
            return bEchec(u"FSA326", ERREUR_RPL_INTERNE, false);
        if (m_tabDescriptions.nAjoute(pDescription) == 0)
            return bEchec(u"FSA326", ERREUR_RPL_MEMOIRE, false);
        pDescription->AjouteReference();
    }
    return true;
}

// Makes a first file. bDebutNouveau creates it on disk, then each listed file gets a description
// with its position as index and the given range. An empty stamp item is passed as null.
bool CFichierSynchro::bCreeNouveau(const char16_t* pszRepertoire, CXChaineW& sNom, int32_t nNumero,
                                   int32_t nCote, const stFichierListe* pFichiers,
                                   int32_t nFichiers, int64_t nPlageBas, int64_t nPlageHaut)
{
    if (!bDebutNouveau(pszRepertoire, sNom, nNumero, nCote))
        return false;
    VideDescriptions();
    for (int32_t i = 0; i < nFichiers; ++i)
    {
        CDescriptionFichier* pDescription = pNouvelleDescription(u"FSA999");
        const char16_t* pszRubrique = pFichiers[i].pszRubriqueEstampille;
        if (pDescription != nullptr)
            pDescription->SetPlage(nPlageBas, nPlageHaut);
        if (pDescription == nullptr ||
            !pDescription->bConstruit(pFichiers[i].pszFichier,
                                      pszRubrique != nullptr && pszRubrique[0] != 0 ? pszRubrique
                                                                                    : nullptr,
                                      false, i, true, true))
            return false;
    }
    FinNouveau();
    return true;
}

bool CFichierSynchro::bCreeNouveau(const char16_t* pszRepertoire, CXChaineW& sNom, int32_t nNumero,
                                   int32_t nCote, const CFichierSynchro& Autre)
{
    if (!bDebutNouveau(pszRepertoire, sNom, nNumero, nCote) || !bPartageDescriptions(Autre))
        return false;
    FinNouveau();
    return true;
}

// Only a file with no state yet may start anew. The side is set before the file is created because
// its name is built from it, and a first file always carries sequence 0 in its name.
bool CFichierSynchro::bDebutNouveau(const char16_t* pszRepertoire, CXChaineW& sNom, int32_t nNumero,
                                    int32_t nCote)
{
    if (m_nEtat != ETAT_SYNCHRO_AUCUN)
        return bEchec(u"FSA973", ERREUR_RPL_INTERNE, false);
    m_nCote = nCote;
    if (!bCreeFichier(pszRepertoire, sNom, 0))
        return false;
    m_nNumero = nNumero;
    return true;
}

// A fresh file has acknowledged nothing and will number its first generation 1. It becomes a
// source in write mode and counts as open.
void CFichierSynchro::FinNouveau()
{
    m_nSequenceAcquittee = 0;
    m_nTempsAcquitte = nMaintenant();
    m_nSequenceSuivante = 1;
    m_nSequenceRecree = 0;
    m_nEtat = ETAT_SYNCHRO_SOURCE;
    SetModeEcriture(true);
    m_bOuvert = 1;
}

// Builds the next file of a chain from a source. Number, side, recreated sequence, descriptions
// and generations come from the source. The acknowledgment comes from the source, or from the
// partner's record for an exchange file. Example: a source whose next sequence is 5 gives a file
// named with 005 and a next sequence of 6.
bool CFichierSynchro::bCreeSuivant(const char16_t* pszRepertoire, CXChaineW& sNom,
                                   CFichierSynchro* pSource, int32_t nEtat,
                                   const stSuiviEchange* pEchange)
{
    if (m_bOuvert != 0)
        return true;
    if (bModeEcriture())
        return bEchec(u"CHECK_NOT_SAVE", ERREUR_RPL_INTERNE, false);
    if (m_nEtat != ETAT_SYNCHRO_AUCUN)
        return bEchec(u"FSA103", ERREUR_RPL_INTERNE, false);
    if (nEtat != ETAT_SYNCHRO_SOURCE && nEtat != ETAT_SYNCHRO_ECHANGE)
        return bEchec(u"FSA110", ERREUR_RPL_INTERNE, false);
    // The exchange record is required in both states. Only the error tag differs.
    if (pEchange == nullptr || pEchange->pEchange == nullptr)
        return bEchec(nEtat == ETAT_SYNCHRO_ECHANGE ? u"FSA117" : u"FSC76", ERREUR_RPL_INTERNE,
                      false);
    if (pSource == nullptr)
        return bEchec(u"FSC76", ERREUR_RPL_INTERNE, false);
    m_nEtat = nEtat;
    // Both files stay referenced for this file's life. The destructor and LibereTout release them.
    Reference(m_pSource, pSource);
    Reference(m_pEchange, pEchange->pEchange);
    SetModeEcriture(true);
    m_nNumero = pSource->m_nNumero;
    m_nCote = pSource->m_nCote;
    m_nSequenceRecree = pSource->m_nSequenceRecree;
    if (!bPartageDescriptions(*pSource))
        return false;
    if (nEtat == ETAT_SYNCHRO_ECHANGE)
    {
        m_nSequenceAcquittee = pEchange->nSequence;
        m_nTempsAcquitte = pEchange->nTemps;
    }
    else
    {
        m_nSequenceAcquittee = pSource->m_nSequenceAcquittee;
        m_nTempsAcquitte = pSource->m_nTempsAcquitte;
    }
    VideGenerations();
    for (int32_t i = 0; i < pSource->nGetNbGenerations(); ++i)
    {
        CGenerationSynchro* pGeneration = pSource->pGetGeneration(i);
        if (pGeneration == nullptr)
            return bEchec(u"FSA352", ERREUR_RPL_INTERNE, false);
        // The generations the partner acknowledged are dropped.
        if (nEtat == ETAT_SYNCHRO_ECHANGE &&
            pGeneration->nGetSequence() < pEchange->nSequenceAcquittee)
            continue;
        // Example: with the partner's acknowledged sequence 3, generations 1 and 2 were skipped
        // just above and 3 is kept, because the test is strictly less than.
        if (m_tabGenerations.nAjoute(pGeneration) == 0)
            return bEchec(u"FSA352", ERREUR_RPL_MEMOIRE, false);
        // The kept generation is shared rather than copied. The reference is taken only after the
        // append succeeded, and the generation is then bound for writing to this file.
        pGeneration->AjouteReference();
        pGeneration->LiePourEcriture(this);
    }
    m_bOuvert = 1;
    // A stored sequence may be any 32-bit value: it wraps rather than overflows.
    m_nSequenceSuivante =
        static_cast<int32_t>(static_cast<uint32_t>(pSource->m_nSequenceSuivante) + 1u);
    return bCreeFichier(pszRepertoire, sNom, pSource->m_nSequenceSuivante);
}

// Makes the file that answers an exchange file. Its side is the opposite of the exchange's: a
// nonzero side gives 0 and zero gives 1. Descriptions are built again from the entries with their
// index and range, and the acknowledgment comes from the exchange record. Numbering restarts at 1,
// and the file's own name carries sequence 0.
bool CFichierSynchro::bCreeDepuisEchange(const stSuiviEchange* pEchange, int32_t nNumero,
                                         int32_t nCoteEchange, CDescriptionFichier* const* pEntrees,
                                         int32_t nEntrees, const char16_t* pszRepertoire,
                                         CXChaineW& sNom)
{
    if (m_bOuvert != 0)
        return true;
    if (bModeEcriture())
        return bEchec(u"CHECK_NOT_SAVE", ERREUR_RPL_INTERNE, false);
    if (m_nEtat != ETAT_SYNCHRO_AUCUN)
        return bEchec(u"FSA152", ERREUR_RPL_INTERNE, false);
    m_nEtat = ETAT_SYNCHRO_ECHANGE;
    SetModeEcriture(true);
    if (pEchange == nullptr || pEchange->pEchange == nullptr)
        return bEchec(u"FSC76", ERREUR_RPL_INTERNE, false);
    Reference(m_pEchange, pEchange->pEchange);
    m_nNumero = nNumero;
    m_nCote = nCoteEchange != 0 ? 0 : 1;
    VideDescriptions();
    for (int32_t i = 0; i < nEntrees; ++i)
    {
        CDescriptionFichier* pEntree = pEntrees[i];
        if (pEntree == nullptr)
            return bEchec(u"FSC76", ERREUR_RPL_INTERNE, false);
        // The key description the exchange was read against, made again from the database.
        CDescriptionFichier* pDescription = pNouvelleDescription(u"FSA403");
        const CXChaineW& sRubrique = pEntree->sGetRubriqueEstampille();
        if (pDescription == nullptr ||
            !pDescription->bConstruit(pEntree->sGetFichier().pszGet(),
                                      sRubrique.bEstVide() ? nullptr : sRubrique.pszGet(), false,
                                      pEntree->nGetIndex(), true, false))
            return false;
        pDescription->SetPlage(pEntree->nGetPlageBas(), pEntree->nGetPlageHaut());
        // Through the entry, which has every item: identifier items need not be key items.
        if (!pEntree->bAppliquePlage())
            return false;
    }
    m_nSequenceAcquittee = pEchange->nSequence;
    m_nTempsAcquitte = pEchange->nTemps;
    m_nSequenceSuivante = 1;
    m_nSequenceRecree = 0;
    if (!bCreeFichier(pszRepertoire, sNom, 0))
        return false;
    // Identifier checks are switched on in the entries only once the file exists, so an earlier
    // failure leaves that flag untouched.
    for (int32_t i = 0; i < nEntrees; ++i)
        pEntrees[i]->SetVerifieIdentifiants(true);
    m_bOuvert = 1;
    return true;
}

void CFichierSynchro::ContinueNumerotation(int32_t nSequence)
{
    // 0 stands for none: a numbering that wrapped to it goes on from 1.
    m_nSequenceSuivante = nSequence != 0 ? nSequence : 1;
    // The recreated sequence records where numbering resumed and is written at the end of the
    // header.
    m_nSequenceRecree = m_nSequenceSuivante;
}

// Makes a generation with one set per description, stamped with the next sequence and the current
// time. The sequence is only read here, not advanced. Each step runs only while b is true, so the
// first failure skips the rest and the generation's single reference is released.
bool CFichierSynchro::bAjouteGeneration()
{
    auto* pGeneration = new CGenerationSynchro(m_pComposante);
    if (pGeneration == nullptr)
        return bEchec(u"FSA1211", ERREUR_RPL_INTERNE, false);
    pGeneration->AjouteReference();
    int32_t nSequence = 0;
    uint32_t nTemps = 0;
    bool b = bGetSuivant(&nSequence, &nTemps);
    if (b)
        for (int32_t i = 0; b && i < m_tabDescriptions.nGetNombre(); ++i)
            if (m_tabDescriptions[i] == nullptr)
                b = bEchec(u"FSC76", ERREUR_RPL_INTERNE, false);
    b = b && pGeneration->bCreeJeux(m_tabDescriptions.nGetNombre());
    if (b && m_tabGenerations.nAjoute(pGeneration) == 0)
        b = bEchec(u"FSA1211", ERREUR_RPL_MEMOIRE, false);
    if (!b)
    {
        pGeneration->Libere();
        return false;
    }
    pGeneration->SetSequence(nSequence, nTemps);
    pGeneration->LiePourEcriture(this);
    return true;
}

// Writes the header in the order bAnalyseEntete reads it: record header and a reserved block
// length, then number, side, description count and descriptions, then acknowledged sequence and
// time, next sequence, generation count and generations, and last the recreated sequence.
// FixeLongueurBloc fills the reserved length only at the end, once the size is known.
bool CFichierSynchro::bConstruitEntete(CXTamponMemoire& Tampon)
{
    const int32_t nLongueur = Tampon.EcritEnteteEnreg(VERSION_SYNCHRO, VERSION_SYNCHRO_MIN)
                                  ? Tampon.nReserveLongueurBloc()
                                  : -1;
    if (nLongueur < 0 || !Tampon.EcritEntier(m_nNumero) || !Tampon.EcritEntier(m_nCote) ||
        !Tampon.EcritEntier(m_tabDescriptions.nGetNombre()))
        return bEchec(u"FSA282", ERREUR_RPL_MEMOIRE, false);
    for (int32_t i = 0; i < m_tabDescriptions.nGetNombre(); ++i)
    {
        if (m_tabDescriptions[i] == nullptr)
            return bEchec(u"FSC205", ERREUR_RPL_INTERNE, false);
        if (!m_tabDescriptions[i]->bEcrit(Tampon))
            return false;
    }
    if (!Tampon.EcritEntier(m_nSequenceAcquittee) ||
        !Tampon.EcritEntier(static_cast<int32_t>(m_nTempsAcquitte)) ||
        !Tampon.EcritEntier(m_nSequenceSuivante) ||
        !Tampon.EcritEntier(m_tabGenerations.nGetNombre()))
        return bEchec(u"FSA282", ERREUR_RPL_MEMOIRE, false);
    for (int32_t i = 0; i < m_tabGenerations.nGetNombre(); ++i)
    {
        if (m_tabGenerations[i] == nullptr)
            return bEchec(u"FSC205", ERREUR_RPL_INTERNE, false);
        if (!m_tabGenerations[i]->bEcrit(Tampon))
            return false;
    }
    if (!Tampon.EcritEntier(m_nSequenceRecree) || !Tampon.FixeLongueurBloc(nLongueur))
        return bEchec(u"FSA282", ERREUR_RPL_MEMOIRE, false);
    return true;
}

// A negative m_nLongueurEntete is taken to mean that no header has been written yet, so any length
// is accepted the first time.
bool CFichierSynchro::bSauveEntete()
{
    if (m_bOuvert == 0)
        return bEchec(u"FSA186", ERREUR_RPL_INTERNE, false);
    if (!bModeEcriture())
        return bEchec(u"CHECK_SAVE", ERREUR_RPL_INTERNE, false);
    if (m_nEtat != ETAT_SYNCHRO_SOURCE && m_nEtat != ETAT_SYNCHRO_ECHANGE)
        return bEchec(u"FSA192", ERREUR_RPL_INTERNE, false);
    if (!bFluxOuvert())
        return bEchec(u"FSA195", ERREUR_RPL_INTERNE, false);
    CXTamponMemoire Tampon;
    if (!bConstruitEntete(Tampon))
        return false;
    const int32_t nLongueur = Tampon.nGetTailleBrute();
    // Blocks follow the header once written: it may only be rewritten in its own length.
    if (m_nLongueurEntete >= 0 && nLongueur != m_nLongueurEntete)
    {
        // A header of a new length is allowed only while no block follows the old one, that is,
        // while the file ends at the old prefix and header. Example: an old header of 100 bytes
        // allows a new length only if the file is at most 104 bytes long.
        const int64_t nFin = m_pFlux->nSeekFin();
        if (nFin < 0 || nFin > int64_t{m_nLongueurEntete} + 4)
            return bEchec(u"FSA199", ERREUR_RPL_INTERNE, false);
    }
    if (!bEcritEntete(&Tampon))
        return false;
    // The length is kept for later rewrites, and bAjouteBloc refuses blocks until it has been set.
    m_nLongueurEntete = nLongueur;
    return true;
}

// Writes the header, then loads and/or saves the operation sets of every generation, then writes
// the header once more after them. When nIndex names an existing description, only the sets at
// that index are handled. Example: with 3 descriptions, nIndex 1 handles set 1 of each generation,
// while -1 or 3 handles all of them.
bool CFichierSynchro::bSauveTout(uint32_t nDrapeaux, int32_t nIndex)
{
    if (!bSauveEntete())
        return false;
    const bool bUnSeul = nIndex >= 0 && nIndex < m_tabDescriptions.nGetNombre();
    for (int32_t i = 0; i < m_tabGenerations.nGetNombre(); ++i)
    {
        CGenerationSynchro* pGeneration = m_tabGenerations[i];
        if (pGeneration == nullptr)
            return bEchec(u"FSA1234", ERREUR_RPL_INTERNE, false);
        for (int32_t j = 0; j < pGeneration->nGetNbJeux(); ++j)
        {
            if (bUnSeul && j != nIndex)
                continue;
            CJeuOperations* pJeu = pGeneration->pGetJeu(j);
            if ((nDrapeaux & SAUVE_CHARGE) != 0 && !pJeu->bCharge())
                return false;
            if ((nDrapeaux & SAUVE_ECRIT) != 0 && !pJeu->bSauve())
                return false;
        }
    }
    return bSauveEntete();
}

// Overrides the base write so that every block goes to the end of the file. The position found
// there is not reported to the caller.
bool CFichierSynchro::bEcritBloc(int32_t nTaille, CXTamponMemoire* pTampon)
{
    uint64_t nPosition = 0;
    if (pTampon == nullptr)
        return bEchec(u"FLE70", ERREUR_RPL_INTERNE, false);
    return bAjouteBloc(nTaille, *pTampon, nPosition);
}

// Blocks go at the end of the file: the header is written again and again at position 0 and
// leaves the stream right after it, where blocks already stand.
bool CFichierSynchro::bAjouteBloc(int32_t nTaille, CXTamponMemoire& Tampon, uint64_t& nPosition)
{
    if (m_nEtat != ETAT_SYNCHRO_SOURCE && m_nEtat != ETAT_SYNCHRO_ECHANGE)
        return bEchec(u"FSA1133", ERREUR_RPL_INTERNE, false);
    if (m_nLongueurEntete < 0)
        return bEchec(u"FSA1136", ERREUR_RPL_INTERNE, false);
    if (!bFluxOuvert())
        return bEchec(u"FLE66", ERREUR_RPL_INTERNE, false);
    const int64_t nFin = m_pFlux->nSeekFin();
    if (nFin < 0)
        return bEchec(u"FSA1140", ERREUR_RPL_POSITION, true);
    nPosition = static_cast<uint64_t>(nFin);
    // A size of 0 writes nothing but still reports the end of the file as the position. A real
    // write goes through the base class, which requires write mode.
    return nTaille == 0 || CFichierRPL::bEcritBloc(nTaille, &Tampon);
}

// Works only on an open file. Either output may be null to skip it.
bool CFichierSynchro::bGetAcquittement(int32_t* pnSequence, uint32_t* pnTemps)
{
    if (m_bOuvert == 0)
        return bEchec(u"FSA1045", ERREUR_RPL_INTERNE, false);
    if (pnSequence != nullptr)
        *pnSequence = m_nSequenceAcquittee;
    if (pnTemps != nullptr)
        *pnTemps = m_nTempsAcquitte;
    return true;
}

// Both outputs are required. The time is the current one, not a stored one, and the next sequence
// is left unchanged.
bool CFichierSynchro::bGetSuivant(int32_t* pnSequence, uint32_t* pnTemps)
{
    if (m_bOuvert == 0)
        return bEchec(u"FSA1095", ERREUR_RPL_INTERNE, false);
    if (pnSequence == nullptr || pnTemps == nullptr)
        return bEchec(u"FSA1100", ERREUR_RPL_INTERNE, false);
    *pnSequence = m_nSequenceSuivante;
    *pnTemps = nMaintenant();
    return true;
}
