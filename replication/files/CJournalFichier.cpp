/*
 * Reads and writes one data file's entry record in an exchange file, and the three tables stored
 * after it. bLit checks every field against the record's end and the reader's pass phrase, and
 * changes members only once all checks pass. bEcrit writes the description, counts, table sizes
 * and position, and with a phrase a verifier and the three per-table sizes. bEcritTables and
 * bLitTables move the tables through the bound exchange file, one after another from a recorded
 * position. m_bCrypte, set by bLit or bEcrit, decides whether the tables travel as one plain block
 * or as three enciphered ones.
 */
#include "CJournalFichier.h"

#include "CComposanteReplication.h"
#include "CFichierEchange.h"
#include "ErreursRPL.h"
#include "LectureTampon.h"

#include <runtime/buffers/CXCryptage.h>
#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/text/ConversionCodePage.h>
#include <runtime/text/TexteSimple.h>

#include <cstring>
#include <limits>

namespace
{
// Only used in error messages; an entry with no exchange file reports an empty path.
const char16_t* pszEchange(const CFichierEchange* pEchange)
{
    return pEchange != nullptr ? pEchange->sGetChemin().pszGet() : u"";
}
} // namespace

CJournalFichier::CJournalFichier(CComposanteReplication* pComposante)
    : CDescriptionFichier(pComposante), m_Operations(pComposante), m_Conflits(pComposante),
      m_Suppressions(pComposante),
      m_pComposante(pComposante), m_tabPaquets{CPaquetEnreg(pComposante), CPaquetEnreg(pComposante),
                                               CPaquetEnreg(pComposante), CPaquetEnreg(pComposante)}
{
}

CJournalFichier::~CJournalFichier() = default;

// Runs the destructor in place; bit 0 of the flags decides whether the object's memory is released
// as well.
void CJournalFichier::Detruit(uint32_t nDrapeaux)
{
    this->CJournalFichier::~CJournalFichier();
    if (nDrapeaux & 1)
        operator delete(this);
}

const CXChaineW& CJournalFichier::sPhrase() const
{
    return m_pEchange != nullptr ? m_pEchange->sGetPhrase() : m_pComposante->sGetPasse();
}

bool CJournalFichier::bIncoherent(const char16_t* pszTag)
{
    m_pComposante->Echec(pszTag, ERREUR_RPL_INCOHERENT);
    return false;
}

// A null or empty phrase, a failed 8-bit conversion or a failed keying all end in the same
// internal error, and the converted text is freed on that path too.
bool CJournalFichier::bVerificateur(const char16_t* pszPhrase, uint8_t* pVerificateur)
{
    char* pszTexte = nullptr;
    CXCryptage Cryptage;
    if (pszPhrase == nullptr || pszPhrase[0] == 0 ||
        !bUnicodeVersAnsiHote(&pszTexte, pszPhrase, -1) || pszTexte == nullptr ||
        Cryptage.ReCle(pszPhrase) == 0)
    {
        LibereChaine(pszTexte);
        m_pComposante->Echec(u"FJ1096", ERREUR_RPL_INTERNE);
        return false;
    }
    // The first 32 bytes of the text, zeros after a shorter one, under the key of the whole.
    const size_t n = strnlen(pszTexte, TAILLE_VERIFICATEUR);
    std::memset(pVerificateur, 0, TAILLE_VERIFICATEUR);
    std::memcpy(pVerificateur, pszTexte, n);
    // The 8-bit copy of the phrase is overwritten with zeros before its memory is released.
    std::memset(pszTexte, 0, std::strlen(pszTexte));
    LibereChaine(pszTexte);
    // Enciphered in place under the key set from the whole phrase, so two phrases that share their
    // first 32 bytes still give different verifiers.
    Cryptage.Chiffre(pVerificateur, TAILLE_VERIFICATEUR, nullptr);
    return true;
}

// Everything is read into locals and copied to members only at the end, so a failure leaves the
// entry as it was.
bool CJournalFichier::bLit(CXTamponMemoire& Tampon)
{
    int32_t nVersion = 0;
    int32_t nVersionMin = 0;
    if (Tampon.nLitEnteteEnreg(VERSION_ENTREE_CRYPTEE, VERSION_ENTREE_CLAIRE, &nVersion,
                               &nVersionMin) != 0)
    {
        m_pComposante->Echec(u"FJ82", ERREUR_RPL_ENTETE);
        return false;
    }
    // nFin is where this record ends in the buffer; every later read is checked against it, so
    // fields running past the record are refused.
    const int32_t nFin = nLitFinBloc(Tampon);
    if (nFin < 0)
        return bIncoherent(u"FJ84");
    if (!CDescriptionFichier::bLit(Tampon))
        return false;
    int32_t nOperations = 0;
    int32_t nConflits = 0;
    int32_t nSuppressions = 0;
    int32_t nTailleTables = 0;
    int64_t nPosition = 0;
    // The cursor is checked before and after the fixed fields, and negative counts, size or
    // position are refused.
    if (Tampon.nGetCurseur() > nFin || !bLitEntier32(Tampon, nOperations) ||
        !bLitEntier32(Tampon, nConflits) || !bLitEntier32(Tampon, nSuppressions) ||
        !bLitEntier32(Tampon, nTailleTables) || !bLitEntier64(Tampon, nPosition) ||
        Tampon.nGetCurseur() > nFin || nOperations < 0 || nConflits < 0 || nSuppressions < 0 ||
        nTailleTables < 0 || nPosition < 0)
        return bIncoherent(u"FJ95");

    const CXChaineW& sPhraseLecteur = sPhrase();
    int32_t tabTailles[3] = {};
    // Version 1 carries no verifier and no per-table sizes, so tabTailles stays all zeros in that
    // case.
    if (nVersion < VERSION_ENTREE_CRYPTEE)
    {
        // Tables in the clear are not taken by a receiver that expects them under its phrase.
        if (!sPhraseLecteur.bEstVide())
        {
            m_pComposante->Echec(u"FJ100", ERREUR_RPL_ECHANGE_CLAIR, pszEchange(m_pEchange));
            return false;
        }
        // A lower bound computed in 64 bits: 10 operations, 2 conflicts and 1 deletion need at
        // least 10*9 + 3*4 = 102 bytes, so a smaller recorded size is incoherent.
        if (int64_t{nOperations} * TAILLE_MIN_ENTREE_OPERATION +
                (int64_t{nConflits} + nSuppressions) * TAILLE_MIN_ENTREE_CLE >
            nTailleTables)
            return bIncoherent(u"FJ114");
    }
    else
    {
        uint8_t tabStocke[TAILLE_VERIFICATEUR];
        if (!Tampon.bLitOctetsExact(tabStocke, TAILLE_VERIFICATEUR) || Tampon.nGetCurseur() > nFin)
            return bIncoherent(u"FJ104");
        uint8_t tabCalcule[TAILLE_VERIFICATEUR];
        // When the reader has no phrase, the next test fails on bEstVide before tabCalcule, left
        // unset, would be compared.
        if (!sPhraseLecteur.bEstVide() && !bVerificateur(sPhraseLecteur.pszGet(), tabCalcule))
            return false;
        if (sPhraseLecteur.bEstVide() ||
            std::memcmp(tabStocke, tabCalcule, TAILLE_VERIFICATEUR) != 0)
        {
            m_pComposante->Echec(u"FJ106", ERREUR_RPL_PHRASE_DIFFERENTE, pszEchange(m_pEchange));
            return false;
        }
        // The three per-table sizes must each be non-negative and add up exactly to the total
        // recorded for the tables.
        if (!bLitEntier32(Tampon, tabTailles[0]) || !bLitEntier32(Tampon, tabTailles[1]) ||
            !bLitEntier32(Tampon, tabTailles[2]) || Tampon.nGetCurseur() > nFin ||
            tabTailles[0] < 0 || tabTailles[1] < 0 || tabTailles[2] < 0 ||
            int64_t{tabTailles[0]} + tabTailles[1] + tabTailles[2] != nTailleTables)
            return bIncoherent(u"FJ112");
        // In version 2 each table is checked against its own size, not only the sum.
        if (int64_t{nOperations} * TAILLE_MIN_ENTREE_OPERATION > tabTailles[0] ||
            int64_t{nConflits} * TAILLE_MIN_ENTREE_CLE > tabTailles[1] ||
            int64_t{nSuppressions} * TAILLE_MIN_ENTREE_CLE > tabTailles[2])
            return bIncoherent(u"FJ114");
    }
    // Any bytes left in the record are skipped, leaving the cursor at the next record.
    Tampon.SetCurseur(nFin);
    m_bCrypte = nVersion >= VERSION_ENTREE_CRYPTEE ? 1 : 0;
    std::memcpy(m_tabTaillesCryptees, tabTailles, sizeof(tabTailles));
    m_nOperations = nOperations;
    m_nConflits = nConflits;
    m_nSuppressions = nSuppressions;
    m_nTailleTables = nTailleTables;
    m_nPositionTables = static_cast<uint64_t>(nPosition);
    return true;
}

// The verifier is computed before anything is written, so a phrase failure leaves the buffer
// untouched.
bool CJournalFichier::bEcrit(CXTamponMemoire& Tampon)
{
    const CXChaineW& sPhraseEcrivain = sPhrase();
    const bool bAvecPhrase = !sPhraseEcrivain.bEstVide();
    uint8_t tabVerificateur[TAILLE_VERIFICATEUR];
    if (bAvecPhrase && !bVerificateur(sPhraseEcrivain.pszGet(), tabVerificateur))
        return false;
    const int32_t nVersion = bAvecPhrase ? VERSION_ENTREE_CRYPTEE : VERSION_ENTREE_CLAIRE;
    // A slot for the record's length is reserved here and filled in by FixeLongueurBloc once every
    // field is written.
    const int32_t nLongueur =
        Tampon.EcritEnteteEnreg(nVersion, nVersion) ? Tampon.nReserveLongueurBloc() : -1;
    if (nLongueur < 0)
    {
        m_pComposante->Echec(u"FJ1040", ERREUR_RPL_MEMOIRE);
        return false;
    }
    if (!CDescriptionFichier::bEcrit(Tampon))
        return false;
    // The sizes and position written are the ones held by the members, which bEcritTables records.
    m_bCrypte = bAvecPhrase ? 1 : 0;
    bool b = Tampon.EcritEntier(m_nOperations) && Tampon.EcritEntier(m_nConflits) &&
             Tampon.EcritEntier(m_nSuppressions) && Tampon.EcritEntier(m_nTailleTables) &&
             bEcritEntier64(Tampon, static_cast<int64_t>(m_nPositionTables));
    // Verifier and per-table sizes are written only with a phrase, matching the version 2 branch
    // of bLit.
    if (b && bAvecPhrase)
        b = Tampon.EcritOctets(tabVerificateur, TAILLE_VERIFICATEUR) &&
            Tampon.EcritEntier(m_tabTaillesCryptees[0]) &&
            Tampon.EcritEntier(m_tabTaillesCryptees[1]) &&
            Tampon.EcritEntier(m_tabTaillesCryptees[2]);
    if (!b || !Tampon.FixeLongueurBloc(nLongueur))
    {
        m_pComposante->Echec(u"FJ1052", ERREUR_RPL_MEMOIRE);
        return false;
    }
    return true;
}

// The table is copied into a buffer that is enciphered when m_bCrypte is set, its size added to
// m_nTailleTables and stored in nTailleCryptee, then appended to the exchange file.
bool CJournalFichier::bEcritTable(CTableOperations& Table, int32_t& nNombre,
                                  int32_t& nTailleCryptee, const char16_t* pszTag)
{
    if (m_pEchange == nullptr)
    {
        m_pComposante->Echec(pszTag, ERREUR_RPL_INTERNE);
        return false;
    }
    CXTamponMemoire Tampon(m_bCrypte != 0 ? CRYPTAGE_TAMPON : CRYPTAGE_AUCUN, false, 0,
                           PAS_TAMPON_DEFAUT, m_bCrypte != 0 ? sPhrase().pszGet() : nullptr);
    int32_t nTaille = 0;
    if (!Tampon.Reserve(Table.nGetTaille(), PAS_TAMPON_DEFAUT))
    {
        m_pComposante->Echec(pszTag, ERREUR_RPL_MEMOIRE);
        return false;
    }
    if (!Table.bEcritDans(&Tampon, nTaille))
        return false;
    // Guards the running total in 64 bits: 2,000,000,000 bytes already recorded plus a
    // 200,000,000-byte table exceeds 2,147,483,647 and is refused.
    if (int64_t{m_nTailleTables} + nTaille > std::numeric_limits<int32_t>::max())
        return bIncoherent(pszTag);
    m_nTailleTables += nTaille;
    nTailleCryptee = nTaille;
    // The cipher keeps the size: the enciphered size is the plain one.
    if (m_bCrypte != 0 && !Tampon.Encode())
    {
        m_pComposante->Echec(pszTag, ERREUR_RPL_MEMOIRE);
        return false;
    }
    // An empty table takes no bytes.
    if (nTaille > 0 && !m_pEchange->bEcritBloc(nTaille, &Tampon))
        return false;
    // The count is recorded only after the block is in the file.
    nNombre = Table.nGetNombre();
    return true;
}

bool CJournalFichier::bEcritTables()
{
    if (m_pEchange == nullptr)
    {
        m_pComposante->Echec(u"FJ190", ERREUR_RPL_INTERNE);
        return false;
    }
    m_nTailleTables = 0;
    // The position is taken before the first table, so the three blocks lie back to back from it,
    // as bLitTables expects.
    m_nPositionTables = m_pEchange->nPositionFlux();
    const bool b = bEcritTable(m_Operations, m_nOperations, m_tabTaillesCryptees[0], u"FJ222") &&
                   bEcritTable(m_Conflits, m_nConflits, m_tabTaillesCryptees[1], u"FJ251") &&
                   bEcritTable(m_Suppressions, m_nSuppressions, m_tabTaillesCryptees[2], u"FJ280");
    // The tables are emptied whether the writes succeeded or not.
    VideTables();
    return b;
}

// A zero-sized table reads nothing and leaves the buffer empty.
bool CJournalFichier::bLitBlocTable(uint64_t nPosition, int32_t nTaille, CXTamponMemoire& Tampon,
                                    const char16_t* pszTag)
{
    if (nTaille == 0)
        return true;
    if (!m_pEchange->bLitBloc(nPosition, nTaille, &Tampon))
        return false;
    // The block is read in its stored form; the first access deciphers it.
    if (Tampon.nGetTaille() != nTaille)
    {
        m_pComposante->Echec(pszTag, ERREUR_RPL_MEMOIRE);
        return false;
    }
    return true;
}

bool CJournalFichier::bLitTables()
{
    if (m_pEchange == nullptr)
    {
        m_pComposante->Echec(u"FJ156", ERREUR_RPL_INTERNE);
        return false;
    }
    VideTables();
    CTableOperations* tabTables[3] = {&m_Operations, &m_Conflits, &m_Suppressions};
    const int32_t tabNombres[3] = {m_nOperations, m_nConflits, m_nSuppressions};
    if (m_bCrypte == 0)
    {
        // One block holds the three tables, each after the previous one's entries: it is read
        // into the operation table, which keeps its own part.
        if (!m_pEchange->bBlocLisible(m_nPositionTables, m_nTailleTables))
            return false;
        // The whole plain block goes into the operation table's storage; nIndexe keeps only its
        // own entries there, and the other two tables copy theirs from the bytes after them.
        uint8_t* p = m_Operations.pReserve(m_nTailleTables);
        if (p == nullptr)
        {
            m_pComposante->Etiquette(u"FJ238");
            return false;
        }
        if (!m_pEchange->bLitBlocVers(m_nPositionTables, m_nTailleTables, p))
        {
            VideTables();
            return false;
        }
        // Each step returns the bytes its entries take, and a negative one stops the chain. With
        // 100 bytes where operations take 60 and conflicts 24, deletions must take exactly 16, or
        // the check below reports FJ244.
        const int32_t nOperations = m_Operations.nIndexe(m_nTailleTables, m_nOperations);
        const int32_t nConflits =
            nOperations < 0
                ? -1
                : m_Conflits.nRemplit(p + nOperations, m_nTailleTables - nOperations, m_nConflits);
        const int32_t nSuppressions =
            nConflits < 0 ? -1
                          : m_Suppressions.nRemplit(p + nOperations + nConflits,
                                                    m_nTailleTables - nOperations - nConflits,
                                                    m_nSuppressions);
        if (nSuppressions < 0)
        {
            VideTables();
            return false;
        }
        if (nOperations + nConflits + nSuppressions != m_nTailleTables)
        {
            VideTables();
            return bIncoherent(u"FJ244");
        }
    }
    else
    {
        static const char16_t* const tabTags[3] = {u"FJ282", u"FJ305", u"FJ320"};
        uint64_t nPosition = m_nPositionTables;
        for (int32_t i = 0; i < 3; ++i)
        {
            const int32_t nTaille = m_tabTaillesCryptees[i];
            // A fresh buffer, keyed with the same phrase, is made for each table.
            CXTamponMemoire Tampon(CRYPTAGE_TAMPON, false, 0, PAS_TAMPON_DEFAUT,
                                   sPhrase().pszGet());
            if (!bLitBlocTable(nPosition, nTaille, Tampon, tabTags[i]))
            {
                VideTables();
                return false;
            }
            // The next table's block begins right after this one, since enciphering keeps the
            // size.
            nPosition += static_cast<uint64_t>(nTaille);
            // The table must consume its whole block: fewer bytes is incoherent, while a negative
            // result has already been reported by nRemplit.
            const int32_t n = tabTables[i]->nRemplit(Tampon.pGetDonnees(), nTaille, tabNombres[i]);
            if (n != nTaille)
            {
                VideTables();
                return n < 0 ? false : bIncoherent(tabTags[i]);
            }
        }
    }
    // The loaded flag is set only when all three tables have been read.
    m_bCharge = 1;
    return true;
}

void CJournalFichier::VideTables()
{
    m_Operations.Vide();
    m_Conflits.Vide();
    m_Suppressions.Vide();
}
