/*
 * Reads and writes a generation's record: a header, a reserved length, the sequence, the time and
 * the set count, then each operation set's own nested record, with the length filled in last.
 * Reading checks the counts against the block's end and builds the sets in a temporary generation,
 * so they replace the current sets only after the whole record has been read. Binding hands each
 * set the file and that file's description at the same index. Delie and LibereDonnees drop those
 * bindings.
 */
#include "CGenerationSynchro.h"

#include "CComposanteReplication.h"
#include "CFichierSynchro.h"
#include "CJeuOperations.h"
#include "ErreursRPL.h"
#include "LectureTampon.h"

#include <runtime/buffers/CXTamponMemoire.h>

namespace
{
// The shortest operation-set record: header, length, three counts and the position.
constexpr int32_t TAILLE_MIN_JEU = TAILLE_ENTETE_ENREG + 4 + 12 + 8;
} // namespace

CGenerationSynchro::CGenerationSynchro(CComposanteReplication* pComposante)
    : m_pComposante(pComposante)
{
}

CGenerationSynchro::~CGenerationSynchro()
{
    VideJeux();
}

// The destructor always runs, and the memory is freed only when bit 1 of the flags is set.
void CGenerationSynchro::Detruit(uint32_t nDrapeaux)
{
    this->CGenerationSynchro::~CGenerationSynchro();
    if (nDrapeaux & 1)
        operator delete(this);
}

void CGenerationSynchro::VideJeux()
{
    for (int32_t i = 0; i < m_tabJeux.nGetNombre(); ++i)
        delete m_tabJeux[i];
    m_tabJeux.Libere();
}

// Any sets held before are deleted first. If one allocation or append fails, every set made so far
// is deleted too, leaving the generation empty.
bool CGenerationSynchro::bCreeJeux(int32_t n)
{
    VideJeux();
    for (int32_t i = 0; i < n; ++i)
    {
        auto* pJeu = new CJeuOperations(m_pComposante);
        if (pJeu == nullptr || m_tabJeux.nAjoute(pJeu) == 0)
        {
            delete pJeu;
            VideJeux();
            m_pComposante->Echec(u"FSC241", ERREUR_RPL_INTERNE);
            return false;
        }
    }
    return true;
}

bool CGenerationSynchro::bEcrit(CXTamponMemoire& Tampon)
{
    // The length slot is reserved before the sets are written and fixed after them, so the block
    // length covers the nested set records. A later reader can then jump to the block's end.
    const int32_t nLongueur = Tampon.EcritEnteteEnreg(VERSION_SYNCHRO, VERSION_SYNCHRO_MIN)
                                  ? Tampon.nReserveLongueurBloc()
                                  : -1;
    // The time is stored as a signed 32-bit integer. bLit casts it back to unsigned, so the bits
    // round-trip unchanged.
    if (nLongueur < 0 || !Tampon.EcritEntier(m_nSequence) ||
        !Tampon.EcritEntier(static_cast<int32_t>(m_nTemps)) ||
        !Tampon.EcritEntier(m_tabJeux.nGetNombre()))
    {
        m_pComposante->Echec(u"FS83", ERREUR_RPL_MEMOIRE);
        return false;
    }
    for (int32_t i = 0; i < m_tabJeux.nGetNombre(); ++i)
    {
        if (m_tabJeux[i] == nullptr)
        {
            m_pComposante->Echec(u"FSC205", ERREUR_RPL_INTERNE);
            return false;
        }
        if (!m_tabJeux[i]->bEcrit(Tampon))
            return false;
    }
    if (!Tampon.FixeLongueurBloc(nLongueur))
    {
        m_pComposante->Echec(u"FS83", ERREUR_RPL_MEMOIRE);
        return false;
    }
    return true;
}

// Read into new sets, taken only when the whole record was read.
bool CGenerationSynchro::bLit(CXTamponMemoire& Tampon, int32_t nJeux)
{
    if (Tampon.nLitEnteteEnreg(VERSION_SYNCHRO, VERSION_SYNCHRO_MIN, nullptr, nullptr) != 0)
    {
        m_pComposante->Echec(u"FS50", ERREUR_RPL_ENTETE);
        return false;
    }
    // nFin is the cursor position where this record's block ends. Every read below is checked
    // against it.
    const int32_t nFin = nLitFinBloc(Tampon);
    int32_t nSequence = 0;
    int32_t nTemps = 0;
    int32_t nNombre = 0;
    if (nFin < 0 || !bLitEntier32(Tampon, nSequence) || !bLitEntier32(Tampon, nTemps) ||
        !bLitEntier32(Tampon, nNombre) || Tampon.nGetCurseur() > nFin)
    {
        m_pComposante->Echec(u"FS54", ERREUR_RPL_INCOHERENT);
        return false;
    }
    if (nSequence < 0)
    {
        m_pComposante->Echec(u"FS58", ERREUR_RPL_INCOHERENT);
        return false;
    }
    // One set per description, each of which the record must hold.
    if (nNombre < 0)
        nNombre = 0;
    // The product is taken in 64 bits so that a huge count cannot overflow. For example, a count
    // of 3 needs at least 3 × TAILLE_MIN_JEU bytes left before nFin.
    if (nNombre != nJeux ||
        int64_t{nNombre} * TAILLE_MIN_JEU > int64_t{nFin} - Tampon.nGetCurseur())
    {
        m_pComposante->Echec(u"FS62", ERREUR_RPL_INCOHERENT);
        return false;
    }
    // If anything fails from here on, this object keeps its old sets, and the destructor of Lue
    // deletes the partly read ones.
    CGenerationSynchro Lue(m_pComposante);
    if (!Lue.bCreeJeux(nNombre))
        return false;
    for (int32_t i = 0; i < nNombre; ++i)
    {
        if (!Lue.m_tabJeux[i]->bLit(Tampon))
            return false;
        if (Tampon.nGetCurseur() > nFin)
        {
            m_pComposante->Echec(u"FS62", ERREUR_RPL_INCOHERENT);
            return false;
        }
    }
    // Any bytes left in the block after the sets are skipped, so the next record is read from the
    // block's end.
    Tampon.SetCurseur(nFin);
    VideJeux();
    m_tabJeux.TransfereDonnees(Lue.m_tabJeux);
    m_nSequence = nSequence;
    m_nTemps = static_cast<uint32_t>(nTemps);
    return true;
}

void CGenerationSynchro::LiePourLecture(CFichierSynchro* pFichier)
{
    m_pLecture = pFichier;
    // A set whose index has no description in the file gets a null description.
    for (int32_t i = 0; i < m_tabJeux.nGetNombre(); ++i)
        m_tabJeux[i]->LiePourLecture(
            pFichier, i < pFichier->nGetNbDescriptions() ? pFichier->pGetDescription(i) : nullptr);
}

void CGenerationSynchro::LiePourEcriture(CFichierSynchro* pFichier)
{
    m_pEcriture = pFichier;
    for (int32_t i = 0; i < m_tabJeux.nGetNombre(); ++i)
        m_tabJeux[i]->LiePourEcriture(
            pFichier, i < pFichier->nGetNbDescriptions() ? pFichier->pGetDescription(i) : nullptr);
}

void CGenerationSynchro::Delie(const CFichierSynchro* pFichier)
{
    // Only bindings to this file are cleared. A generation shared by a source file and the file
    // made from it keeps its binding to the other one.
    if (m_pLecture == pFichier)
        m_pLecture = nullptr;
    if (m_pEcriture == pFichier)
        m_pEcriture = nullptr;
    for (int32_t i = 0; i < m_tabJeux.nGetNombre(); ++i)
        m_tabJeux[i]->Delie(pFichier);
}

void CGenerationSynchro::LibereDonnees()
{
    m_pLecture = nullptr;
    m_pEcriture = nullptr;
    for (int32_t i = 0; i < m_tabJeux.nGetNombre(); ++i)
        m_tabJeux[i]->LibereDonnees();
}
