/*
 * Describes one data file for replication: its items, key items, composite key and stamp item. The
 * description comes from the database context or from a serialised form. bConstruit fills the item
 * table from the context, and bLit fills it from a buffer and then checks it against the database
 * with bVerifie. bCorps and bFaitOperation turn the current record into an operation record,
 * headed by a stamp, a kind byte and a total length. bDeriveCle cuts such a record down to its key
 * items, and bCharge writes a record body back through the context. Every failure sets the
 * component's error with a tag and returns false. Body and key building share the one buffer
 * m_pTampon, so each clears it first.
 */
#include "CDescriptionFichier.h"

#include "CComposanteReplication.h"
#include "CDescriptionRubrique.h"
#include "CPaquetEnreg.h"
#include "CParcoursFichier.h"
#include "ContexteTQ.h"
#include "ErreursRPL.h"
#include "LectureTampon.h"
#include "ReglagesRPL.h"
#include "TempsRPL.h"

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/buffers/PetitBoutiste.h>
#include <runtime/dates/DateHeure.h>
#include <runtime/errors/CXError.h>
#include <runtime/values/CXListeValeurs.h>
#include <runtime/values/CXValeur.h>

#include <cstring>

namespace
{
// A settings block shorter than this is skipped without reading its three numbers.
constexpr int32_t TAILLE_REGLAGES = 16;
// Leads a composite-key body in place of the flags byte that starts each item.
constexpr uint8_t OCTET_CLE_COMPOSEE = 1;

// Codes of memo information kinds.
uint32_t nGenreInfoMemo(const CXChaineW& s)
{
    // Any other kind, an empty field included, takes the last code.
    if (s == CXChaineW(u"IMG"))
        return 20;
    if (s == CXChaineW(u"WAV"))
        return 21;
    if (s == CXChaineW(u"OLE"))
        return 22;
    return 23;
}

// The digits of a text as an unsigned number, stopping at the first other character.
uint32_t nNombreDecimal(const char16_t* psz)
{
    // A text that is empty or does not start with a digit gives 0.
    uint32_t n = 0;
    for (; *psz >= u'0' && *psz <= u'9'; ++psz)
        n = n * 10 + static_cast<uint32_t>(*psz - u'0');
    return n;
}

// n digits of a text from a position as a number; false when one is missing.
bool bChiffres(const CXChaineW& s, size_t nDebut, size_t n, WORD& nValeur)
{
    const char16_t* psz = s.pszGet();
    // The length is checked before any character is read. A date text of 6 characters therefore
    // fails the day read at positions 6 to 7.
    if (s.nLongueur() < nDebut + n)
        return false;
    uint32_t nTotal = 0;
    for (size_t i = nDebut; i < nDebut + n; ++i)
    {
        if (psz[i] < u'0' || psz[i] > u'9')
            return false;
        nTotal = nTotal * 10 + static_cast<uint32_t>(psz[i] - u'0');
    }
    // At most 4 digits are read per call, so the total, at most 9999, fits the WORD.
    nValeur = static_cast<WORD>(nTotal);
    return true;
}

// Seconds since 1970 of a local date (YYYYMMDD) and time (HHMMSS); 0 without a time or when
// either cannot be read.
uint32_t nTempsInfoMemo(const CXChaineW& sDate, const CXChaineW& sHeure)
{
    SYSTEMTIME Locale{};
    int64_t nSecondes = 0;
    // The year comes from characters 0 to 3, the month from 4 to 5 and the day from 6 to 7. The
    // hour, minute and second come from pairs 0 to 1, 2 to 3 and 4 to 5 of the time text. Any
    // field that fails, or a failed conversion, gives 0.
    if (sHeure.bEstVide() || !bChiffres(sDate, 0, 4, Locale.wYear) ||
        !bChiffres(sDate, 4, 2, Locale.wMonth) || !bChiffres(sDate, 6, 2, Locale.wDay) ||
        !bChiffres(sHeure, 0, 2, Locale.wHour) || !bChiffres(sHeure, 2, 2, Locale.wMinute) ||
        !bChiffres(sHeure, 4, 2, Locale.wSecond) || !bSecondesDepuisLocale(Locale, nSecondes))
        return 0;
    return static_cast<uint32_t>(nSecondes);
}

// Moves past one serialised value of a body; false when it runs past the end.
bool bSauteValeur(const uint8_t* p, size_t nFin, size_t& nPosition)
{
    // A value is a 2-byte type, then for any type but 0 a 4-byte size and that many bytes. For
    // example, type 3 with size 5 takes 2 + 4 + 5 = 11 bytes. Each check compares what is left
    // with what is needed, so the position never passes nFin.
    if (nFin - nPosition < 2)
        return false;
    const uint16_t nType = nLitMotLE(p + nPosition);
    nPosition += 2;
    if (nType == 0)
        return true;
    if (nFin - nPosition < 4)
        return false;
    const uint32_t nTaille = nLitEntierLE(p + nPosition);
    nPosition += 4;
    if (nFin - nPosition < nTaille)
        return false;
    nPosition += nTaille;
    return true;
}

// Moves past a 32-bit size and that many bytes; the bytes' place through ppOctets.
bool bSauteBloc(const uint8_t* p, size_t nFin, size_t& nPosition, const uint8_t** ppOctets,
                uint32_t* pnTaille)
{
    // A binary memo item is made of two such blocks, the contents and then the information.
    if (nFin - nPosition < 4)
        return false;
    const uint32_t nTaille = nLitEntierLE(p + nPosition);
    nPosition += 4;
    if (nFin - nPosition < nTaille)
        return false;
    if (ppOctets != nullptr)
        *ppOctets = p + nPosition;
    if (pnTaille != nullptr)
        *pnTaille = nTaille;
    nPosition += nTaille;
    return true;
}

// The total length of an operation record of nTaille bytes: at least its header, at most its
// bytes; 0 when the record is malformed.
uint32_t nLongueurOperation(const uint8_t* pEnreg, uint32_t nTaille)
{
    if (pEnreg == nullptr || nTaille < TAILLE_ENTETE_OPERATION)
        return 0;
    // A record whose length word says 1000 when only 500 bytes are given yields 0, as does a
    // length shorter than the header.
    const uint32_t nLongueur = nLitEntierLE(pEnreg + 5);
    return nLongueur >= TAILLE_ENTETE_OPERATION && nLongueur <= nTaille ? nLongueur : 0;
}

// The payload of a type-8 value after conversion, or of a 64-bit identifier.
bool bEntier64(const CXValeur& Valeur, int64_t& n)
{
    // The caller's value is converted on a copy. A conversion status of 100 or more counts as
    // failure, as in bEstampille.
    CXValeur Copie(Valeur);
    if (Copie.nGetCode() != TYPE_ENTIER_8 && Copie.nConvertit(TYPE_ENTIER_8) >= 100)
        return false;
    if (Copie.nGetCode() != TYPE_ENTIER_8 || Copie.bEstNull())
        return false;
    std::memcpy(&n, Copie.pCharge(), sizeof(n));
    return true;
}
} // namespace

CDescriptionFichier::CDescriptionFichier(CComposanteReplication* pComposante,
                                         const char16_t* pszFichier)
    : m_pComposante(pComposante)
{
    // The buffer is reference-counted and released in the destructor. If creation yields null,
    // bDeriveCle reports lack of memory later.
    m_pTampon = new CXTamponMemoire;
    if (m_pTampon != nullptr)
        m_pTampon->AjouteReference();
    // A file handle is taken only for a non-empty name; otherwise it stays null until
    // bPrendFichier.
    if (pszFichier != nullptr && pszFichier[0] != 0)
    {
        m_sFichier = pszFichier;
        IXContexteTQ* pCtx = pContexte();
        m_pFichier = pCtx != nullptr ? pCtx->pGetFichier(pszFichier) : nullptr;
    }
}

CDescriptionFichier::~CDescriptionFichier()
{
    // The items and the composite key are dropped before the file handle and the buffer are
    // released.
    VideRubriques();
    VideCleComposee();
    if (m_pFichier != nullptr)
        m_pFichier->nLibere();
    if (m_pTampon != nullptr)
        m_pTampon->Libere();
}

void CDescriptionFichier::Detruit(uint32_t nDrapeaux)
{
    // The destructor runs explicitly, and the storage is freed only when bit 0 of the flags is
    // set.
    this->CDescriptionFichier::~CDescriptionFichier();
    if (nDrapeaux & 1)
        operator delete(this);
}

IXContexteTQ* CDescriptionFichier::pContexte()
{
    return m_pComposante->pGetContexteTQ();
}

const char16_t* CDescriptionFichier::pszNomLecture() const
{
    // Reads go through the alias when one is set, and writes in bCharge go to a named target.
    return m_bAlias != 0 ? m_sAlias.pszGet() : m_sFichier.pszGet();
}

void CDescriptionFichier::SetAlias(const char16_t* pszAlias)
{
    m_sAlias = pszAlias;
    // An empty alias turns aliasing off.
    m_bAlias = m_sAlias.bEstVide() ? 0 : 1;
}

bool CDescriptionFichier::bEchecContexte(const char16_t* pszTag)
{
    // The error is taken from the context's last error and given the tag. The result is always
    // false, so callers can return it directly.
    m_pComposante->DepuisContexte(pszTag);
    return false;
}

bool CDescriptionFichier::bPrendFichier()
{
    // The previous handle is released first, so repeated calls never hold two.
    if (m_pFichier != nullptr)
    {
        m_pFichier->nLibere();
        m_pFichier = nullptr;
    }
    IXContexteTQ* pCtx = pContexte();
    if (pCtx != nullptr)
        m_pFichier = pCtx->pGetFichier(m_sFichier.pszGet());
    return m_pFichier != nullptr;
}

void CDescriptionFichier::VideRubriques()
{
    for (int32_t i = 0; i < m_tabRubriques.nGetNombre(); ++i)
        m_tabRubriques[i]->Libere();
    m_tabRubriques.Libere();
    // The cached first key name points into an item's name, so it must go with the items.
    m_pszPremiereCle = nullptr;
}

void CDescriptionFichier::VideCleComposee()
{
    if (m_pCleComposee != nullptr)
        m_pCleComposee->Libere();
    m_pCleComposee = nullptr;
    for (int32_t i = 0; i < m_tabSousRubriques.nGetNombre(); ++i)
        LibereMemoire(m_tabSousRubriques[i]);
    m_tabSousRubriques.Libere();
    if (m_pDescriptionComposee != nullptr)
        m_pDescriptionComposee->Libere();
    m_pDescriptionComposee = nullptr;
    // A composite key may be the cached first key, so the cache is cleared here too.
    m_pszPremiereCle = nullptr;
}

bool CDescriptionFichier::bAjouteRubrique(CDescriptionRubrique* pRubrique)
{
    // A 0 from the table means the entry was not added. The table takes its own reference only
    // after success, and the caller keeps its own.
    if (m_tabRubriques.nAjoute(pRubrique) == 0)
    {
        m_pComposante->Echec(u"FD226", ERREUR_RPL_MEMOIRE);
        return false;
    }
    pRubrique->AjouteReference();
    return true;
}

bool CDescriptionFichier::bEstampilleMoteur() const
{
    return m_pFichier != nullptr && bGenreEstampille(m_pFichier->nGetGenre());
}

bool CDescriptionFichier::bGenre(int32_t& nGenre, const char16_t* pszTag)
{
    IXContexteTQ* pCtx = pContexte();
    CXValeur Valeur;
    if (pCtx == nullptr)
        return false;
    // The error is cleared so that, after a failed read, its level shows whether the context
    // filled the error object.
    m_pComposante->EffaceErreur();
    if (pCtx->bLitPropriete(m_sFichier.pszGet(), 1, TQ_PROPRIETE_GENRE, &Valeur,
                            m_pComposante->pGetErreur()) == 0)
    {
        // The context reports either in the error object given or in its last error.
        if (m_pComposante->pGetErreur()->nGetNiveau() == NIVEAU_AUCUNE_ERREUR)
            return bEchecContexte(pszTag);
        m_pComposante->Etiquette(pszTag);
        return false;
    }
    // A kind that is no number is no known kind.
    if (Valeur.nGetEntier(nGenre) != STATUT_VALEUR_OK)
        nGenre = 0;
    return true;
}

bool CDescriptionFichier::bConstruit(const char16_t* pszFichier,
                                     const char16_t* pszRubriqueEstampille, bool bAvecComposante,
                                     int32_t nIndex, bool bCleSeule, bool bPlages)
{
    VideRubriques();
    VideCleComposee();
    m_bDecrit = 0;
    m_sFichier = pszFichier;
    m_sRubriqueEstampille = pszRubriqueEstampille != nullptr ? pszRubriqueEstampille : u"";
    // Policy and direction come from the component's settings only when the component is involved.
    if (bAvecComposante)
        m_pComposante->ReglagesEnVigueur(pszFichier, m_nPolitique, m_nSens);
    if (!bPrendFichier())
    {
        m_pComposante->Echec(u"FD154", ERREUR_RPL_FICHIER_INCONNU, m_sFichier.pszGet());
        return false;
    }
    // The identity is copied whether or not it will be written; bEcrit decides that with
    // m_bIdentitePresente.
    m_pFichier->GetIdentite(m_tabIdentite);
    m_nIndex = nIndex;
    IXContexteTQ* pCtx = pContexte();
    if (pCtx == nullptr)
        return false;
    // A named stamp item must belong to the file. Without one, the file's own kind must be stamped
    // by the engine.
    if (!m_sRubriqueEstampille.bEstVide())
    {
        if (pCtx->bRubriqueDuFichier(m_sFichier.pszGet(), m_sRubriqueEstampille.pszGet()) == 0)
        {
            m_pComposante->Echec(u"FD210", ERREUR_RPL_RUBRIQUE_HORS_FICHIER,
                                 m_sRubriqueEstampille.pszGet(), m_sFichier.pszGet());
            return false;
        }
    }
    else
    {
        int32_t nGenre = 0;
        if (!bGenre(nGenre, u"FD217"))
            return false;
        if (!bGenreEstampille(nGenre))
        {
            m_pComposante->Echec(u"FD217", ERREUR_RPL_SANS_ESTAMPILLE, m_sFichier.pszGet());
            return false;
        }
    }
    if (!bLitRubriques(bAvecComposante, bCleSeule))
        return false;
    // An empty range would make every addition fail: a description without range sets none.
    if (bPlages && bEstampilleMoteur() && m_nPlageBas < m_nPlageHaut)
    {
        for (int32_t i = 0; i < m_tabRubriques.nGetNombre(); ++i)
        {
            const int32_t nType = m_tabRubriques[i]->m_nType;
            int32_t bReussi = 1;
            // Each identifier item gets the range, with arguments chosen by its type; any failure
            // stops the build.
            if (nType == TQ_TYPE_IDENTIFIANT)
                bReussi = pCtx->bSetPlageIdentifiants(m_sFichier.pszGet(), 0, 1, m_nPlageBas,
                                                      m_nPlageHaut);
            else if (nType == TQ_TYPE_IDENTIFIANT_8)
                bReussi = pCtx->bSetPlageIdentifiants(m_sFichier.pszGet(), TQ_NUMERO_INDEFINI, 0,
                                                      m_nPlageBas, m_nPlageHaut);
            if (bReussi == 0)
                return bEchecContexte(u"FD296");
        }
    }
    // The description counts as built only once every step has succeeded.
    m_bDecrit = 1;
    return true;
}

bool CDescriptionFichier::bLitRubriques(bool bAvecComposante, bool bCleSeule)
{
    int32_t nSimples = 0;
    int32_t nMemos = 0;
    // Items are asked for by rank until the context returns null.
    for (int32_t i = 0;; ++i)
    {
        IXRubriqueTQ* pObjet = m_pFichier->pGetRubrique(i);
        if (pObjet == nullptr)
            break;
        const bool bCle = pObjet->bEstCle() != 0;
        const bool bComposee = pObjet->bEstComposee() != 0;
        // Memo numbers count the file's memo items, whichever the description keeps.
        const int32_t nNumeroMemo = pObjet->bEstMemo() != 0 ? nMemos++ : -1;
        // In key-only mode non-key items are skipped. They have already been counted for memo
        // numbering above.
        if (bCleSeule && !bCle)
        {
            pObjet->nLibere();
            continue;
        }
        auto* pRubrique = new CDescriptionRubrique(m_pComposante);
        if (pRubrique == nullptr)
        {
            pObjet->nLibere();
            m_pComposante->Echec(u"FD226", ERREUR_RPL_INTERNE);
            return false;
        }
        pRubrique->AjouteReference();
        const char16_t* pszNom = pObjet->pszGetNom();
        pRubrique->m_sNom = pszNom;
        // A name lost for want of memory would describe another item.
        if (pRubrique->m_sNom.bEstVide() && pszNom != nullptr && pszNom[0] != 0)
        {
            pRubrique->Libere();
            pObjet->nLibere();
            m_pComposante->Echec(u"FD227", ERREUR_RPL_MEMOIRE);
            return false;
        }
        pRubrique->m_nType = pObjet->nGetType();
        pRubrique->m_nTaille = pObjet->nGetTaille();
        pRubrique->m_nDimension = pObjet->nGetDimension();
        pRubrique->m_nNumeroMemo = nNumeroMemo;
        // The flags record key, memo, binary memo and array (dimension over 1). bVerifie compares
        // them with the database's.
        pRubrique->m_nDrapeaux = (bCle ? RUBRIQUE_CLE : 0) |
                                 (nNumeroMemo >= 0 ? RUBRIQUE_MEMO : 0) |
                                 (pObjet->bEstMemoBinaire() != 0 ? RUBRIQUE_MEMO_BINAIRE : 0) |
                                 (pRubrique->m_nDimension > 1 ? RUBRIQUE_TABLEAU : 0);
        bool bReussi = true;
        // Simple keys are counted even when the item is not replicated, so such a key still rules
        // out the composite key below.
        if (bCle && !bComposee)
            ++nSimples;
        if (bAvecComposante &&
            !m_pComposante->bRubriqueRepliquee(m_sFichier.pszGet(), pRubrique->m_sNom.pszGet()))
        {
            // Not replicated: dropped.
        }
        else if (bComposee)
        {
            // Only the first composite key item is kept. A composite item that is not a key, or a
            // later one, is neither kept nor added.
            if (bCle && m_pCleComposee == nullptr)
                bReussi = bPrendCleComposee(pObjet, pRubrique, bAvecComposante, bCleSeule);
        }
        else
        {
            bReussi = bAjouteRubrique(pRubrique);
        }
        // This releases the loop's own reference; the table and the composite key hold theirs.
        pRubrique->Libere();
        pObjet->nLibere();
        if (!bReussi)
            return false;
    }
    // A file with any simple key is described by its simple keys, so the composite key and its
    // sub-items are dropped.
    if (nSimples > 0)
        VideCleComposee();
    return true;
}

bool CDescriptionFichier::bPrendCleComposee(IXRubriqueTQ* pObjet, CDescriptionRubrique* pRubrique,
                                            bool bAvecComposante, bool bCleSeule)
{
    m_pCleComposee = pRubrique;
    pRubrique->AjouteReference();
    const int32_t nSous = pObjet->nGetNbSousRubriques();
    // Sub-items are numbered from 1; a null one ends the list early.
    for (int32_t n = 1; n <= nSous; ++n)
    {
        IXRubriqueTQ* pSous = pObjet->pGetSousRubrique(n);
        if (pSous == nullptr)
            break;
        // The name is copied before the sub-item is released, since the pointer came from it.
        char16_t* pszNom = pszCopieTas(pSous->pszGetNom());
        pSous->nLibere();
        if (pszNom == nullptr || m_tabSousRubriques.nAjoute(pszNom) == 0)
        {
            LibereMemoire(pszNom);
            m_pComposante->Echec(u"FD226", ERREUR_RPL_MEMOIRE);
            return false;
        }
    }
    // A full description holds every sub-item's values already, so only a key-only description
    // needs the second one.
    if (!bCleSeule)
        return true;
    // A key record of a composite key needs the values of the sub-items: a full description.
    m_pDescriptionComposee = new CDescriptionFichier(m_pComposante);
    if (m_pDescriptionComposee == nullptr)
    {
        m_pComposante->Echec(u"FD461", ERREUR_RPL_INTERNE);
        return false;
    }
    m_pDescriptionComposee->AjouteReference();
    // The second description reads under the same alias and file, with every item (key-only
    // false).
    m_pDescriptionComposee->SetAlias(m_sAlias.pszGet());
    m_pDescriptionComposee->m_sFichier = m_sFichier;
    if (!m_pDescriptionComposee->bPrendFichier() ||
        !m_pDescriptionComposee->bLitRubriques(bAvecComposante, false))
    {
        // A more specific error left by the calls above is kept.
        if (m_pComposante->pGetErreur()->nGetNiveau() == NIVEAU_AUCUNE_ERREUR)
            m_pComposante->Echec(u"FD461", ERREUR_RPL_INTERNE);
        return false;
    }
    m_pDescriptionComposee->m_bDecrit = 1;
    return true;
}

bool CDescriptionFichier::bEcrit(CXTamponMemoire& Tampon)
{
    // The layout is: a header, then a length block holding the file name, the identity when
    // present, the index, a 0 word, the stamp item name, both range bounds, the item count, each
    // item, and a settings block of 1, policy and direction.
    bool b = Tampon.EcritEnteteEnreg(VERSION_DESCRIPTION, VERSION_DESCRIPTION_MIN);
    // Lengths are reserved first and filled in by FixeLongueurBloc once their contents are
    // written, inner block before outer.
    const int32_t nLongueur = b ? Tampon.nReserveLongueurBloc() : -1;
    b = nLongueur >= 0 && Tampon.nEcritTexte(m_sFichier.pszGet()) >= 0;
    // The identity bytes are written only when flagged present.
    if (b && m_bIdentitePresente != 0)
        b = Tampon.EcritOctets(m_tabIdentite, sizeof(m_tabIdentite));
    b = b && Tampon.EcritEntier(m_nIndex) && Tampon.EcritEntier(0) &&
        Tampon.nEcritTexte(m_sRubriqueEstampille.pszGet()) >= 0 &&
        bEcritEntier64(Tampon, m_nPlageBas) && bEcritEntier64(Tampon, m_nPlageHaut) &&
        Tampon.EcritEntier(m_tabRubriques.nGetNombre());
    for (int32_t i = 0; b && i < m_tabRubriques.nGetNombre(); ++i)
        b = m_tabRubriques[i]->bEcrit(Tampon);
    const int32_t nReglages = b ? Tampon.nReserveLongueurBloc() : -1;
    b = nReglages >= 0 && Tampon.EcritEntier(1) && Tampon.EcritEntier(m_nPolitique) &&
        Tampon.EcritEntier(m_nSens) && Tampon.FixeLongueurBloc(nReglages) &&
        Tampon.FixeLongueurBloc(nLongueur);
    if (!b)
        m_pComposante->Echec(u"FD190", ERREUR_RPL_MEMOIRE);
    return b;
}

bool CDescriptionFichier::bLit(CXTamponMemoire& Tampon)
{
    int32_t nVersion = 0;
    int32_t nVersionMin = 0;
    if (Tampon.nLitEnteteEnreg(VERSION_DESCRIPTION, VERSION_DESCRIPTION_MIN, &nVersion,
                               &nVersionMin) != 0)
    {
        m_pComposante->Echec(u"FD122", ERREUR_RPL_ENTETE);
        return false;
    }
    // nFin is the offset where this description ends. Each later read is checked against it so
    // that a damaged record cannot run into the next one.
    const int32_t nFin = nLitFinBloc(Tampon);
    if (nFin < 0)
        return bIncoherent(u"FD124");

    VideRubriques();
    VideCleComposee();
    m_bDecrit = 0;
    // An empty file name is as incoherent as a truncated one.
    if (!Tampon.LitChaine(m_sFichier) || Tampon.nGetCurseur() > nFin || m_sFichier.bEstVide())
        return bIncoherent(u"FD130");
    if (!bPrendFichier())
    {
        m_pComposante->Echec(u"FD134", ERREUR_RPL_FICHIER_HORS_CONTEXTE, m_sFichier.pszGet());
        return false;
    }
    // The identity bytes are always read here.
    if (!Tampon.bLitOctetsExact(m_tabIdentite, sizeof(m_tabIdentite)) ||
        Tampon.nGetCurseur() > nFin)
        return bIncoherent(u"FD107");
    int32_t nReserve = 0;
    int32_t nNombre = 0;
    if (!bLitEntier32(Tampon, m_nIndex) || !bLitEntier32(Tampon, nReserve) ||
        !Tampon.LitChaine(m_sRubriqueEstampille) || !bLitEntier64(Tampon, m_nPlageBas) ||
        !bLitEntier64(Tampon, m_nPlageHaut) || !bLitEntier32(Tampon, nNombre) || nNombre < 0 ||
        Tampon.nGetCurseur() > nFin)
        return bIncoherent(u"FD108");
    // Each item's reference is dropped after adding, so on any failure the table holds only the
    // items read so far.
    for (int32_t i = 0; i < nNombre; ++i)
    {
        auto* pRubrique = new CDescriptionRubrique(m_pComposante);
        if (pRubrique == nullptr)
        {
            m_pComposante->Echec(u"FSC241", ERREUR_RPL_INTERNE);
            return false;
        }
        pRubrique->AjouteReference();
        const bool bLue = pRubrique->bLit(Tampon) && Tampon.nGetCurseur() <= nFin;
        const bool bAjoutee = bLue && bAjouteRubrique(pRubrique);
        pRubrique->Libere();
        if (!bLue)
            return bIncoherent(u"FD109");
        if (!bAjoutee)
            return false;
    }
    // Records of the first version end before the settings.
    if (Tampon.nGetCurseur() < nFin)
    {
        const int32_t nDebutReglages = Tampon.nGetCurseur();
        const int32_t nFinReglages = nLitFinBloc(Tampon);
        int32_t nUn = 0;
        if (nFinReglages < 0 || nFinReglages > nFin)
            return bIncoherent(u"FD111");
        // The three numbers are read only if the block is long enough; otherwise policy and
        // direction keep their values.
        if (nFinReglages - nDebutReglages >= TAILLE_REGLAGES &&
            (!bLitEntier32(Tampon, nUn) || !bLitEntier32(Tampon, m_nPolitique) ||
             !bLitEntier32(Tampon, m_nSens)))
            return bIncoherent(u"FD111");
        // Moving to the block's end, then to the record's end, skips fields this reader does not
        // know.
        Tampon.SetCurseur(nFinReglages);
    }
    Tampon.SetCurseur(nFin);
    // A stored description is trusted only after it matches the live database.
    if (!bVerifie())
    {
        if (m_pComposante->pGetErreur()->nGetNiveau() == NIVEAU_AUCUNE_ERREUR)
            m_pComposante->Echec(u"FD174", ERREUR_RPL_STRUCTURE, m_sFichier.pszGet());
        return false;
    }
    return true;
}

bool CDescriptionFichier::bVerifie()
{
    // A fresh description of the same file, read from the database with all items and no component
    // filter, is the reference.
    auto* pFraiche = new CDescriptionFichier(m_pComposante);
    if (pFraiche == nullptr)
    {
        m_pComposante->Echec(u"FD461", ERREUR_RPL_INTERNE);
        return false;
    }
    pFraiche->AjouteReference();
    pFraiche->m_sFichier = m_sFichier;
    // The error is cleared so that bLit can tell whether a failure below left a more specific
    // error.
    m_pComposante->EffaceErreur();
    bool bAccord = pFraiche->bPrendFichier() && pFraiche->bLitRubriques(false, false);
    if (!bAccord)
    {
        pFraiche->Libere();
        return false;
    }
    // Counts key items. The stored and fresh descriptions must agree on it before items are
    // compared by name.
    auto nCles = [](const CDescriptionFichier& D) {
        int32_t n = 0;
        for (int32_t i = 0; i < D.m_tabRubriques.nGetNombre(); ++i)
            n += D.m_tabRubriques[i]->bCle() ? 1 : 0;
        return n;
    };
    const int32_t nClesStockees = nCles(*this);
    bAccord = nClesStockees == nCles(*pFraiche);
    // A stored description without key items takes its composite key from the database and builds
    // its own full description for the sub-item values.
    if (bAccord && nClesStockees == 0 && pFraiche->m_pCleComposee != nullptr)
    {
        // The composite key comes from the database, with a full description for its values.
        m_pCleComposee = pFraiche->m_pCleComposee;
        pFraiche->m_pCleComposee = nullptr;
        // Ownership moves from the fresh description, so releasing it below does not free the key
        // or the names.
        m_tabSousRubriques.Transfere(pFraiche->m_tabSousRubriques);
        m_pDescriptionComposee = new CDescriptionFichier(m_pComposante);
        bAccord = m_pDescriptionComposee != nullptr;
        if (bAccord)
        {
            m_pDescriptionComposee->AjouteReference();
            m_pDescriptionComposee->SetAlias(m_sAlias.pszGet());
            m_pDescriptionComposee->m_sFichier = m_sFichier;
            bAccord = m_pDescriptionComposee->bPrendFichier() &&
                      m_pDescriptionComposee->bLitRubriques(false, false);
            m_pDescriptionComposee->m_bDecrit = bAccord ? 1 : 0;
        }
        if (!bAccord)
        {
            pFraiche->Libere();
            m_pComposante->Echec(u"FD461", ERREUR_RPL_INTERNE);
            return false;
        }
    }
    // With no stamp item the file itself must be engine-stamped; otherwise the stamp item must
    // still exist.
    if (bAccord && m_sRubriqueEstampille.bEstVide())
    {
        int32_t nGenre = 0;
        if (!bGenre(nGenre, u"FD209"))
        {
            pFraiche->Libere();
            return false;
        }
        if (!bGenreEstampille(nGenre))
        {
            pFraiche->Libere();
            m_pComposante->Echec(u"FD209", ERREUR_RPL_SANS_ESTAMPILLE, m_sFichier.pszGet());
            return false;
        }
    }
    else if (bAccord)
    {
        bAccord = pFraiche->pChercheRubrique(m_sRubriqueEstampille.pszGet()) != nullptr;
    }
    for (int32_t i = 0; bAccord && i < m_tabRubriques.nGetNombre(); ++i)
    {
        CDescriptionRubrique& Stockee = *m_tabRubriques[i];
        const CDescriptionRubrique* pBase = pFraiche->pChercheRubrique(Stockee.m_sNom.pszGet());
        if (pBase == nullptr)
        {
            // A stored item gone from the database is tolerated unless it is a key.
            bAccord = !Stockee.bCle();
            continue;
        }
        bAccord = pBase->m_nType == Stockee.m_nType && pBase->m_nTaille == Stockee.m_nTaille &&
                  pBase->m_nDrapeaux == Stockee.m_nDrapeaux &&
                  pBase->m_nDimension == Stockee.m_nDimension;
        // Memo numbers are taken from the database side, since bCharge passes them to the context.
        Stockee.m_nNumeroMemo = pBase->m_nNumeroMemo;
    }
    pFraiche->Libere();
    if (!bAccord)
        return false;
    m_bDecrit = 1;
    return true;
}

CDescriptionRubrique* CDescriptionFichier::pChercheRubrique(const char16_t* pszNom) const
{
    for (int32_t i = 0; i < m_tabRubriques.nGetNombre(); ++i)
    {
        // The first item whose name matches wins.
        if (bMemeNom(m_tabRubriques[i]->m_sNom.pszGet(), pszNom))
            return m_tabRubriques[i];
    }
    return nullptr;
}

int32_t CDescriptionFichier::nIndexSousRubrique(const char16_t* pszNom) const
{
    for (int32_t i = 0; i < m_tabSousRubriques.nGetNombre(); ++i)
    {
        if (bMemeNom(m_tabSousRubriques[i], pszNom))
            return i;
    }
    return -1;
}

bool CDescriptionFichier::bComposeValeurs(CXListeValeurs& Valeurs, CXValeur& Resultat)
{
    IXContexteTQ* pCtx = pContexte();
    const int32_t nNombre = m_tabSousRubriques.nGetNombre();
    if (pCtx == nullptr)
        return false;
    // Asking for the last slot first checks that the list holds nNombre values; a null here is
    // taken as lack of memory.
    CXValeur* pValeurs =
        nNombre > 0 ? Valeurs.pValeur(static_cast<uint32_t>(nNombre) - 1) : nullptr;
    if (nNombre > 0 && pValeurs == nullptr)
    {
        m_pComposante->Echec(u"FD437", ERREUR_RPL_MEMOIRE);
        return false;
    }
    if (pCtx->bValeurComposee(&Resultat, m_sFichier.pszGet(), m_pCleComposee->m_sNom.pszGet(),
                              nNombre, nNombre > 0 ? Valeurs.pValeur(0) : nullptr, 1) == 0)
        return bEchecContexte(u"FD440");
    return true;
}

bool CDescriptionFichier::bValeurComposee(CXValeur& Resultat)
{
    // When this description keeps no items of its own but has a full one, the sub-item values come
    // from the full one.
    CDescriptionFichier& Source =
        m_tabRubriques.nGetNombre() > 0 || m_pDescriptionComposee == nullptr
            ? *this
            : *m_pDescriptionComposee;
    IXContexteTQ* pCtx = pContexte();
    if (pCtx == nullptr)
        return false;
    CXListeValeurs Valeurs(static_cast<uint32_t>(m_tabSousRubriques.nGetNombre()), 1);
    for (int32_t i = 0; i < Source.m_tabRubriques.nGetNombre(); ++i)
    {
        CDescriptionRubrique& Rubrique = *Source.m_tabRubriques[i];
        // Items that are not part of the composite key are skipped. A sub-item's value lands in
        // the slot of its rank in the key.
        const int32_t nPosition = nIndexSousRubrique(Rubrique.m_sNom.pszGet());
        if (nPosition < 0)
            continue;
        CXValeur* pValeur = Valeurs.pValeur(static_cast<uint32_t>(nPosition));
        IXAccesRubriqueTQ* pAcces = Rubrique.pAcces(pCtx, pszNomLecture(), m_bAlias != 0);
        if (pValeur == nullptr)
        {
            m_pComposante->Echec(u"FD437", ERREUR_RPL_MEMOIRE);
            return false;
        }
        if (pAcces == nullptr || pAcces->bLitValeur(pValeur, 1, 0) == 0)
            return bEchecContexte(u"FD434");
    }
    return bComposeValeurs(Valeurs, Resultat);
}

bool CDescriptionFichier::bValeurComposeeCorps(const uint8_t* pCorps, size_t nCorps,
                                               CXValeur& Resultat)
{
    const CDescriptionFichier& Source =
        m_tabRubriques.nGetNombre() > 0 || m_pDescriptionComposee == nullptr
            ? *this
            : *m_pDescriptionComposee;
    // Values are read from a serialised body laid out by the source's items in order, as bCorps
    // writes it.
    CXListeValeurs Valeurs(static_cast<uint32_t>(m_tabSousRubriques.nGetNombre()), 1);
    size_t nPosition = 0;
    for (int32_t i = 0; i < Source.m_tabRubriques.nGetNombre(); ++i)
    {
        const CDescriptionRubrique* pRubrique = Source.m_tabRubriques[i];
        if (pRubrique == nullptr)
        {
            m_pComposante->Echec(u"FJ1112", ERREUR_RPL_INTERNE);
            return false;
        }
        // A body shorter than the items stops the walk, and the remaining sub-values stay as they
        // are.
        if (nPosition >= nCorps)
            break;
        const uint8_t nDrapeaux = pCorps[nPosition++];
        // A binary memo item is two size-prefixed blocks and is never part of the key.
        if (nDrapeaux & RUBRIQUE_MEMO_BINAIRE)
        {
            if (!bSauteBloc(pCorps, nCorps, nPosition, nullptr, nullptr) ||
                !bSauteBloc(pCorps, nCorps, nPosition, nullptr, nullptr))
                break;
            continue;
        }
        const int32_t nIndex = nIndexSousRubrique(pRubrique->m_sNom.pszGet());
        for (int32_t n = 1; n <= pRubrique->m_nDimension; ++n)
        {
            const size_t nAvant = nPosition;
            if (!bSauteValeur(pCorps, nCorps, nPosition))
                return bIncoherent(u"FJ1120");
            // Every element of an array item is skipped, but only the first one is decoded into
            // the key.
            if (n != 1 || nIndex < 0)
                continue;
            CXValeur* pValeur = Valeurs.pValeur(static_cast<uint32_t>(nIndex));
            if (pValeur == nullptr ||
                CXValeur::LitDepuisTampon(pCorps + nAvant, nPosition - nAvant, *pValeur) == nullptr)
                return bIncoherent(u"FJ1120");
        }
    }
    return bComposeValeurs(Valeurs, Resultat);
}

bool CDescriptionFichier::bCorps(bool bCleSeule)
{
    IXContexteTQ* pCtx = pContexte();
    if (pCtx == nullptr || m_pTampon == nullptr)
        return false;
    CXTamponMemoire& Tampon = *m_pTampon;
    // The shared buffer is cleared, since key derivation uses it too.
    Tampon.Efface();
    // A key-only body of a file with a composite key is the composite value behind its marker
    // byte, not the key items.
    if (bCleSeule && m_pCleComposee != nullptr)
    {
        CXValeur Valeur;
        return bValeurComposee(Valeur) && bEcritCleComposee(Valeur, u"FD366");
    }
    for (int32_t i = 0; i < m_tabRubriques.nGetNombre(); ++i)
    {
        CDescriptionRubrique* pRubrique = m_tabRubriques[i];
        if (pRubrique == nullptr)
        {
            m_pComposante->Echec(u"FD370", ERREUR_RPL_INTERNE);
            return false;
        }
        if (bCleSeule && !pRubrique->bCle())
            continue;
        // Only the body flag bits travel, and bDeriveCle and bCharge read them back.
        if (!Tampon.EcritOctet(
                static_cast<uint8_t>(pRubrique->m_nDrapeaux & MASQUE_DRAPEAUX_CORPS)))
        {
            m_pComposante->Echec(u"FD366", ERREUR_RPL_MEMOIRE);
            return false;
        }
        if (pRubrique->bMemoBinaire())
        {
            if (!bEcritMemoBinaire(*pRubrique))
                return false;
            continue;
        }
        IXAccesRubriqueTQ* pAcces = pRubrique->pAcces(pCtx, pszNomLecture(), m_bAlias != 0);
        // The two wide binary types are written with the wide flag.
        const bool bLarge =
            pRubrique->m_nType == TQ_TYPE_BINAIRE_29 || pRubrique->m_nType == TQ_TYPE_BINAIRE_30;
        for (int32_t n = 1; n <= pRubrique->m_nDimension; ++n)
        {
            CXValeur Valeur;
            // A value the context fails to read would travel as another record's (an empty key
            // matches no record, and the real one would then count as deleted): the record fails.
            if (pAcces == nullptr || pAcces->bLitValeur(&Valeur, n, 0) == 0)
                return bEchecContexte(u"FD362");
            if (!CXValeur::EcritDansTamponTexte(Tampon, Valeur, bLarge))
            {
                m_pComposante->Echec(u"FD366", ERREUR_RPL_MEMOIRE);
                return false;
            }
        }
    }
    return true;
}

bool CDescriptionFichier::bEcritMemoBinaire(CDescriptionRubrique& Rubrique)
{
    IXContexteTQ* pCtx = pContexte();
    CXTamponMemoire& Tampon = *m_pTampon;
    const void* pDonnees = nullptr;
    uint32_t nTaille = 0;
    if (pCtx->bLitMemo(pszNomLecture(), Rubrique.m_sNom.pszGet(), &pDonnees, &nTaille) == 0)
        return bEchecContexte(u"FD392");
    // A null memo, or one larger than a positive 32-bit size allows, travels as size 0 with no
    // bytes.
    bool b = pDonnees == nullptr || nTaille > 0x7fffffffu
                 ? Tampon.EcritEntier(0)
                 : Tampon.EcritEntier(static_cast<int32_t>(nTaille)) &&
                       Tampon.EcritOctets(pDonnees, static_cast<int32_t>(nTaille));
    // The information size is always there, so that a reader finds the next item.
    char16_t* pszInfo = nullptr;
    if (b && bEstampilleMoteur())
    {
        if (pCtx->bInfoMemo(&pszInfo, pszNomLecture(), Rubrique.m_sNom.pszGet()) == 0)
            return bEchecContexte(u"FD398");
        b = pszInfo == nullptr ? Tampon.EcritEntier(0) : bEcritInfoMemo(pszInfo);
        if (pszInfo != nullptr)
            pCtx->LibereTexte(&pszInfo);
    }
    else if (b)
    {
        b = Tampon.EcritEntier(0);
    }
    if (!b)
        m_pComposante->Echec(u"FD366", ERREUR_RPL_MEMOIRE);
    return b;
}

bool CDescriptionFichier::bEcritInfoMemo(const char16_t* pszInfo)
{
    CXChaineW sInfo(pszInfo);
    CXChaineW tabChamps[6];
    for (int32_t i = 0; i < 6; ++i)
        sInfo.bExtraitChampCaractere(i, u'\t', tabChamps[i]);
    CXTamponMemoire& Tampon = *m_pTampon;
    // Written in this order: field 1 as text, the kind code of field 0, a 0, field 2 as a number,
    // the time from fields 3 and 4, and field 5 as text, all under a length fixed at the end.
    const int32_t nLongueur = Tampon.nReserveLongueur();
    return nLongueur >= 0 && Tampon.nEcritTexte(tabChamps[1].pszGet()) >= 0 &&
           Tampon.EcritEntier(static_cast<int32_t>(nGenreInfoMemo(tabChamps[0]))) &&
           Tampon.EcritEntier(0) &&
           Tampon.EcritEntier(static_cast<int32_t>(nNombreDecimal(tabChamps[2].pszGet()))) &&
           Tampon.EcritEntier(static_cast<int32_t>(nTempsInfoMemo(tabChamps[3], tabChamps[4]))) &&
           Tampon.nEcritTexte(tabChamps[5].pszGet()) >= 0 && Tampon.FixeLongueur(nLongueur);
}

bool CDescriptionFichier::bEstampille(uint8_t* pEntete)
{
    IXContexteTQ* pCtx = pContexte();
    if (pCtx == nullptr)
        return false;
    // A stamp that cannot be read is 0, never what the packet held before.
    uint32_t nEstampille = 0;
    // Every branch below sets the kind before it is used.
    uint8_t nGenre;
    if (!m_sRubriqueEstampille.bEstVide())
    {
        IXAccesRubriqueTQ* pAcces =
            pCtx->pGetAccesRubrique(pszNomLecture(), m_sRubriqueEstampille.pszGet());
        if (pAcces == nullptr)
        {
            m_pComposante->Echec(u"FD464", ERREUR_RPL_INTERNE);
            return false;
        }
        CXValeur Valeur;
        pAcces->bLitValeur(&Valeur, -1, 0);
        pAcces->Libere();
        DATEHEURE Date{};
        int32_t n = 0;
        if (Valeur.nGetCode() == TYPE_DATEHEURE)
        {
            int64_t nSecondes = 0;
            SYSTEMTIME Locale{};
            if (Valeur.nGetDateHeure(Date) == STATUT_VALEUR_OK)
            {
                Locale.wYear = Date.nAnnee;
                Locale.wMonth = Date.nMois;
                Locale.wDay = Date.nJour;
                // The time of day is split from milliseconds. 45296000 gives hour 12, minute 754 %
                // 60 = 34 and second 45296 % 60 = 56.
                Locale.wHour = static_cast<WORD>(Date.nMillisecondes / 3600000);
                Locale.wMinute = static_cast<WORD>(Date.nMillisecondes / 60000 % 60);
                Locale.wSecond = static_cast<WORD>(Date.nMillisecondes / 1000 % 60);
                if (bSecondesDepuisLocale(Locale, nSecondes))
                    nEstampille = static_cast<uint32_t>(nSecondes);
            }
        }
        else
        {
            CXValeur Entier(Valeur);
            // Other values count only when they are not empty or null and convert to a 4-byte
            // integer.
            if (Entier.nGetCode() != TYPE_VIDE && !Entier.bEstNull() &&
                Entier.nConvertit(TYPE_ENTIER_4) < 100 && Entier.nGetEntier(n) == STATUT_VALEUR_OK)
                nEstampille = static_cast<uint32_t>(n);
        }
        nGenre = GENRE_ESTAMPILLE_RUBRIQUE;
    }
    else if (bEstampilleMoteur())
    {
        int32_t bDrapeau = 1;
        // The engine's stamp is read only when the context reports the flag cleared; otherwise the
        // stamp stays 0.
        if (pCtx->bEstampilleLisible(&bDrapeau, pszNomLecture()) == 0)
            return bEchecContexte(u"FD478");
        if (bDrapeau == 0)
        {
            int32_t n = 0;
            if (pCtx->bEstampille(pszNomLecture(), 0, 0, 0, &n, 0) == 0)
                return bEchecContexte(u"FD482");
            nEstampille = static_cast<uint32_t>(n);
        }
        nGenre = GENRE_ESTAMPILLE_MOTEUR;
    }
    else
    {
        nGenre = GENRE_SANS_ESTAMPILLE;
    }
    // Bytes 0 to 3 take the stamp. The high nibble of byte 4 takes the stamp kind, and its low
    // nibble is kept for the operation type.
    EcritEntierLE(pEntete, nEstampille);
    pEntete[4] = static_cast<uint8_t>((pEntete[4] & 0x0F) | nGenre);
    return true;
}

bool CDescriptionFichier::bEstampilleCourante(uint32_t& nEstampille)
{
    // A zeroed scratch header receives the stamp, so no real packet is touched.
    uint8_t tabEntete[TAILLE_ENTETE_OPERATION] = {};
    if (!bEstampille(tabEntete))
        return false;
    nEstampille = nLitEntierLE(tabEntete);
    return true;
}

bool CDescriptionFichier::bEcritCleComposee(const CXValeur& Valeur, const char16_t* pszTag)
{
    if (m_pTampon->EcritOctet(OCTET_CLE_COMPOSEE) &&
        CXValeur::EcritDansTamponTexte(*m_pTampon, Valeur, false))
        return true;
    m_pComposante->Echec(pszTag, ERREUR_RPL_MEMOIRE);
    return false;
}

bool CDescriptionFichier::bIncoherent(const char16_t* pszTag)
{
    m_pComposante->Echec(pszTag, ERREUR_RPL_INCOHERENT);
    return false;
}

bool CDescriptionFichier::bFaitOperation(CPaquetEnreg& Paquet, uint8_t nType, bool bCleSeule)
{
    if (!bCorps(bCleSeule))
        return false;
    const int32_t nCorps = m_pTampon->nGetTaille();
    // The body plus the header must fit a positive 32-bit length.
    if (nCorps < 0 || nCorps > 0x7fffffff - TAILLE_ENTETE_OPERATION)
    {
        m_pComposante->Echec(u"EP131", ERREUR_RPL_MEMOIRE);
        return false;
    }
    if (!Paquet.bReserve(nCorps + TAILLE_ENTETE_OPERATION, CPaquetEnreg::COMPLET))
        return false;
    uint8_t* p = Paquet.pGetTampon();
    // Byte 4 is zeroed so that bEstampille keeps a 0 low nibble until the type is set.
    p[4] = 0;
    // Bytes 5 to 8 hold the total length, header included.
    EcritEntierLE(p + 5, static_cast<uint32_t>(nCorps + TAILLE_ENTETE_OPERATION));
    if (!bEstampille(p))
    {
        Paquet.Libere();
        return false;
    }
    // The low nibble takes the operation type and the high nibble keeps the stamp kind.
    p[4] = static_cast<uint8_t>((p[4] & 0xF0) | (nType & 0x0F));
    if (bEstampilleMoteur())
    {
        int32_t nEtat = 1;
        IXContexteTQ* pCtx = pContexte();
        // A record the engine reports in state 2 is marked with OPERATION_ETAT_2 in place of the
        // type. bCharge acts on that mark.
        if (pCtx != nullptr && pCtx->bEtatEnreg(&nEtat, pszNomLecture(), 0, 0) != 0 && nEtat == 2)
            p[4] = static_cast<uint8_t>((p[4] & 0xF0) | OPERATION_ETAT_2);
    }
    if (nCorps > 0)
        std::memcpy(p + TAILLE_ENTETE_OPERATION, m_pTampon->pGetDonnees(),
                    static_cast<size_t>(nCorps));
    return true;
}

bool CDescriptionFichier::bDeriveCle(const uint8_t* pEnreg, uint32_t nTaille, CPaquetEnreg& Paquet)
{
    const uint32_t nLongueur = nLongueurOperation(pEnreg, nTaille);
    if (nLongueur == 0)
        return bIncoherent(u"FD590");
    // A description made while memory ran out has no buffer to build in.
    if (m_pTampon == nullptr)
    {
        m_pComposante->Echec(u"FD592", ERREUR_RPL_MEMOIRE);
        return false;
    }
    const uint8_t* pCorps = pEnreg + TAILLE_ENTETE_OPERATION;
    const size_t nCorps = nLongueur - TAILLE_ENTETE_OPERATION;
    // The key bytes are gathered first: the packet may be where the record stands.
    CXTamponMemoire& Cle = *m_pTampon;
    Cle.Efface();
    CXValeur Valeur;
    // With a composite key, the key body is the composite value built from the record's sub-item
    // values.
    if (m_pCleComposee != nullptr &&
        (!bValeurComposeeCorps(pCorps, nCorps, Valeur) || !bEcritCleComposee(Valeur, u"FJ1112")))
        return false;
    size_t nPosition = 0;
    // Otherwise each key item's flags byte and values are copied verbatim, so a key body keeps the
    // full body's format, limited to key items.
    for (int32_t i = 0; m_pCleComposee == nullptr && i < m_tabRubriques.nGetNombre(); ++i)
    {
        const CDescriptionRubrique* pRubrique = m_tabRubriques[i];
        if (pRubrique == nullptr)
        {
            m_pComposante->Echec(u"FD607", ERREUR_RPL_INTERNE);
            return false;
        }
        const size_t nDebut = nPosition;
        // A body that ends before an item does is incoherent.
        bool bLu = nPosition < nCorps;
        const uint8_t nDrapeaux = bLu ? pCorps[nPosition++] : 0;
        if (bLu && (nDrapeaux & RUBRIQUE_MEMO_BINAIRE))
            bLu = bSauteBloc(pCorps, nCorps, nPosition, nullptr, nullptr) &&
                  bSauteBloc(pCorps, nCorps, nPosition, nullptr, nullptr);
        for (int32_t n = 1;
             bLu && !(nDrapeaux & RUBRIQUE_MEMO_BINAIRE) && n <= pRubrique->m_nDimension; ++n)
            bLu = bSauteValeur(pCorps, nCorps, nPosition);
        if (!bLu)
            return bIncoherent(u"FD612");
        if (pRubrique->bCle() &&
            !Cle.EcritOctets(pCorps + nDebut, static_cast<int32_t>(nPosition - nDebut)))
        {
            m_pComposante->Echec(u"FD615", ERREUR_RPL_MEMOIRE);
            return false;
        }
    }
    const int32_t nCle = Cle.nGetTaille();
    if (!Paquet.bReserve(nCle + TAILLE_ENTETE_OPERATION, CPaquetEnreg::COMPLET))
        return false;
    uint8_t* p = Paquet.pGetTampon();
    // The stamp and kind bytes come from the source record unless the packet already is that
    // record.
    if (p != pEnreg)
        std::memmove(p, pEnreg, 5);
    EcritEntierLE(p + 5, static_cast<uint32_t>(nCle + TAILLE_ENTETE_OPERATION));
    if (nCle > 0)
        std::memcpy(p + TAILLE_ENTETE_OPERATION, Cle.pGetDonnees(), static_cast<size_t>(nCle));
    return true;
}

bool CDescriptionFichier::bCharge(const uint8_t* pEnreg, uint32_t nTaille, bool& bDansPlage,
                                  const char16_t* pszNom)
{
    bDansPlage = false;
    IXContexteTQ* pCtx = pContexte();
    if (pCtx == nullptr)
        return false;
    const uint32_t nLongueur = nLongueurOperation(pEnreg, nTaille);
    if (nLongueur == 0)
        return bIncoherent(u"FD510");
    const char16_t* pszCible = pszNom != nullptr ? pszNom : m_sFichier.pszGet();
    // Writing to a name other than the file's counts as aliased access.
    const bool bAlias = !bMemeNom(pszCible, m_sFichier.pszGet());
    const uint8_t* pCorps = pEnreg + TAILLE_ENTETE_OPERATION;
    const size_t nCorps = nLongueur - TAILLE_ENTETE_OPERATION;
    size_t nPosition = 0;
    for (int32_t i = 0; i < m_tabRubriques.nGetNombre(); ++i)
    {
        CDescriptionRubrique* pRubrique = m_tabRubriques[i];
        if (pRubrique == nullptr)
        {
            m_pComposante->Echec(u"FD514", ERREUR_RPL_INTERNE);
            return false;
        }
        // Every item must be present in the body; a short body is incoherent.
        if (nPosition >= nCorps)
            return bIncoherent(u"FD518");
        const uint8_t nDrapeaux = pCorps[nPosition++];
        IXAccesRubriqueTQ* pAcces = pRubrique->pAcces(pCtx, pszCible, bAlias);
        const char16_t* pszRubrique = pRubrique->m_sNom.pszGet();
        if (nDrapeaux & RUBRIQUE_MEMO_BINAIRE)
        {
            const uint8_t* pContenu = nullptr;
            const uint8_t* pInfo = nullptr;
            uint32_t nContenu = 0;
            uint32_t nInfo = 0;
            if (!bSauteBloc(pCorps, nCorps, nPosition, &pContenu, &nContenu) ||
                !bSauteBloc(pCorps, nCorps, nPosition, &pInfo, &nInfo))
                return bIncoherent(u"FD524");
            if (pCtx->bEcritMemo(pszCible, pszRubrique, pContenu, nContenu) == 0)
                return bEchecContexte(u"FD527");
            // The information block goes with its size word, as slot 382 takes it.
            if (pAcces != nullptr && bEstampilleMoteur() && nInfo > 0 &&
                pCtx->bEcritInfoMemo(pszCible, pRubrique->m_nNumeroMemo, pInfo - 4, nInfo + 4) == 0)
                return bEchecContexte(u"FD531");
            continue;
        }
        for (int32_t n = 1; n <= pRubrique->m_nDimension; ++n)
        {
            CXValeur Valeur;
            const uint8_t* pSuite =
                CXValeur::LitDepuisTampon(pCorps + nPosition, nCorps - nPosition, Valeur);
            if (pSuite == nullptr)
                return bIncoherent(u"FD540");
            nPosition = static_cast<size_t>(pSuite - pCorps);
            // A memo item received as a text value goes to the context as memo bytes: the buffer's
            // size minus one, leaving out its last byte.
            if (pRubrique->bMemo() && Valeur.nGetCode() == TYPE_CHAINEVM)
            {
                CXConvValeur& Conv = Valeur.Conv();
                void* pBuffer = nullptr;
                uint32_t nBuffer = 0;
                if (Conv.m_pTable->pfnGetAdresseBuffer(&Conv, &pBuffer) != 0 ||
                    Conv.m_pTable->pfnGetTailleBuffer(&Conv, &nBuffer) != 0 || nBuffer == 0)
                    pBuffer = nullptr;
                if (pCtx->bEcritMemo(pszCible, pszRubrique, pBuffer,
                                     pBuffer != nullptr ? nBuffer - 1 : 0) == 0)
                    return bEchecContexte(u"FD548");
            }
            else if (pAcces == nullptr || pAcces->bEcritValeur(&Valeur, n, 0) == 0)
            {
                return bEchecContexte(u"FD553");
            }
            int64_t nIdentifiant = 0;
            // Ranges are half-open: the upper bound belongs to the next range.
            if (m_bVerifieIdentifiants != 0 &&
                (pRubrique->m_nType == TQ_TYPE_IDENTIFIANT ||
                 pRubrique->m_nType == TQ_TYPE_IDENTIFIANT_8) &&
                bEntier64(Valeur, nIdentifiant) && nIdentifiant >= m_nPlageBas &&
                nIdentifiant < m_nPlageHaut)
                bDansPlage = true;
        }
    }
    // A record marked with state 2 is followed by the context's after-state call on the target.
    if ((pEnreg[4] & 0x0F) == OPERATION_ETAT_2 &&
        pCtx->bApresEtat(pszCible, 0, 0, TQ_OPTION_LECTURE) == 0)
        return bEchecContexte(u"FD566");
    return true;
}

bool CDescriptionFichier::bAppliquePlage()
{
    IXContexteTQ* pCtx = pContexte();
    // Without an engine stamp there is nothing to apply, which is success; only a missing context
    // fails.
    if (pCtx == nullptr || !bEstampilleMoteur())
        return pCtx != nullptr;
    // Each bound is passed as low and high 32-bit halves. 0x100000005 gives low 5 and high 1.
    const auto nBas = static_cast<uint64_t>(m_nPlageBas);
    const auto nHaut = static_cast<uint64_t>(m_nPlageHaut);
    for (int32_t i = 0; i < m_tabRubriques.nGetNombre(); ++i)
    {
        const int32_t nType = m_tabRubriques[i]->m_nType;
        if ((nType == TQ_TYPE_IDENTIFIANT || nType == TQ_TYPE_IDENTIFIANT_8) &&
            pCtx->bAppliquePlage(m_sFichier.pszGet(), static_cast<uint32_t>(nBas),
                                 static_cast<uint32_t>(nBas >> 32), static_cast<uint32_t>(nHaut),
                                 static_cast<uint32_t>(nHaut >> 32)) == 0)
            return bEchecContexte(u"FD660");
    }
    return true;
}

namespace
{
// The body of a key record (its header holds a stamp and a type, not the key).
std::vector<uint8_t> CorpsCle(const uint8_t* pCle)
{
    // The key record's own length word bounds the body, from the end of the header to that length.
    const uint32_t nLongueur = nLitEntierLE(pCle + 5);
    return std::vector<uint8_t>(pCle + TAILLE_ENTETE_OPERATION, pCle + nLongueur);
}
} // namespace

bool CDescriptionFichier::bAjouteIdentifiantsRecus(const uint8_t* pEnreg, uint32_t nTaille,
                                                   const char16_t* pszVue, IdentifiantsRecus& Recus)
{
    IXContexteTQ* pCtx = pContexte();
    if (pCtx == nullptr)
        return false;
    CPaquetEnreg Cle(m_pComposante);
    bool bDansPlage = false;
    // The key is derived before the record is loaded into the cleared view, and the loaded view is
    // then read back.
    if (!bDeriveCle(pEnreg, nTaille, Cle) || pCtx->bRAZ(pszVue, u"*") == 0 ||
        !bCharge(pEnreg, nTaille, bDansPlage, pszVue))
        return false;
    for (int32_t i = 0; i < m_tabRubriques.nGetNombre(); ++i)
    {
        CDescriptionRubrique* pRubrique = m_tabRubriques[i];
        if (pRubrique->m_nType != TQ_TYPE_IDENTIFIANT &&
            pRubrique->m_nType != TQ_TYPE_IDENTIFIANT_8)
            continue;
        CXValeur Valeur;
        int64_t nIdentifiant = 0;
        // Identifiers are read back from the view, so they are the values the context stored.
        IXAccesRubriqueTQ* pAcces = pRubrique->pAcces(pCtx, pszVue, true);
        if (pAcces == nullptr || pAcces->bLitValeur(&Valeur, 1, 0) == 0)
            return bEchecContexte(u"FD668");
        if (bEntier64(Valeur, nIdentifiant))
            Recus.emplace(std::make_pair(i, nIdentifiant), CorpsCle(Cle.pGetTampon()));
    }
    return true;
}

bool CDescriptionFichier::bIdentifiantHorsPlage(const IdentifiantsRecus& Recus, bool& bHors,
                                                int64_t& nIdentifiant)
{
    bHors = false;
    IXContexteTQ* pCtx = pContexte();
    if (pCtx == nullptr)
        return false;
    CPaquetEnreg Cle(m_pComposante);
    for (int32_t i = 0; i < m_tabRubriques.nGetNombre() && !bHors; ++i)
    {
        CDescriptionRubrique* pRubrique = m_tabRubriques[i];
        if (pRubrique->m_nType != TQ_TYPE_IDENTIFIANT &&
            pRubrique->m_nType != TQ_TYPE_IDENTIFIANT_8)
            continue;
        // The file is walked in the order of that identifier item.
        CParcoursFichier Parcours(m_pComposante, pCtx, nullptr, m_sFichier.pszGet(),
                                  pRubrique->m_sNom.pszGet());
        bool bEnreg = false;
        bool bFait = Parcours.bDebut(bEnreg);
        while (bFait && bEnreg && !bHors)
        {
            CXValeur Valeur;
            IXAccesRubriqueTQ* pAcces = pRubrique->pAcces(pCtx, m_sFichier.pszGet(), false);
            if (pAcces == nullptr || pAcces->bLitValeur(&Valeur, 1, 0) == 0)
                return bEchecContexte(u"FD670");
            if (bEntier64(Valeur, nIdentifiant))
            {
                // A record the exchange brings under its own key is the master's record this
                // side holds already (ranges are half-open, as where identifiers are received).
                const auto Recu = Recus.find(std::make_pair(i, nIdentifiant));
                if (Recu == Recus.end())
                    bHors = nIdentifiant < m_nPlageBas || nIdentifiant >= m_nPlageHaut;
                else
                {
                    Cle.Libere();
                    // The current record's key body is built in order to compare it with the one
                    // received under the same identifier.
                    if (!bFaitOperation(Cle, 0, true))
                        return false;
                    // A different key under the same identifier means another record: it counts as
                    // out of range.
                    bHors = CorpsCle(Cle.pGetTampon()) != Recu->second;
                }
            }
            // The walk stops as soon as one identifier is out; nIdentifiant then holds it.
            bFait = bHors || Parcours.bSuivant(bEnreg);
        }
        if (!bFait)
            return false;
    }
    return true;
}

void CDescriptionFichier::SetIdentitePresente(bool bPresente)
{
    m_bIdentitePresente = bPresente ? 1 : 0;
    // The identity is refreshed from the file whenever it is flagged present.
    if (bPresente && m_pFichier != nullptr)
        m_pFichier->GetIdentite(m_tabIdentite);
}

const char16_t* CDescriptionFichier::pszPremiereCle()
{
    // The name is cached until the items or composite key are emptied.
    if (m_pszPremiereCle != nullptr)
        return m_pszPremiereCle;
    for (int32_t i = 0; i < m_tabRubriques.nGetNombre(); ++i)
    {
        if (m_tabRubriques[i]->bCle())
            return m_pszPremiereCle = m_tabRubriques[i]->m_sNom.pszGet();
    }
    if (m_pCleComposee != nullptr)
        return m_pszPremiereCle = m_pCleComposee->m_sNom.pszGet();
    // An empty text means the description has no key.
    return u"";
}
