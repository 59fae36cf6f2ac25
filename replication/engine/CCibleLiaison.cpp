// Link targets: the alias of the second file, the identifiers gathered from the first file's
// records and the walk over them.
#include "CCibleLiaison.h"

#include "CComposanteReplication.h"
#include "ContexteTQ.h"
#include "ErreursRPL.h"

#include <runtime/errors/CXError.h>
#include <runtime/values/CXValeur.h>

#include <cstring>

namespace
{
constexpr uint32_t TAILLE_INITIALE_TABLE = 7;
constexpr int32_t CODE_ERREUR_LECTURE = 2000;

// The bytes a gathered value is known by: its type byte, then its raw bytes.
bool bOctetsValeur(const CXValeur& Valeur, uint8_t*& pOctets, uint32_t& nTaille)
{
    // The value's type byte and raw bytes together; if either buffer query fails, only the type
    // byte is kept, giving a size of 1. For example, a value with 4 raw bytes gives nTaille 5,
    // with byte 0 the type code and bytes 1 to 4 the raw bytes.
    CXConvValeur& Conv = const_cast<CXValeur&>(Valeur).Conv();
    void* pBrut = nullptr;
    uint32_t nBrut = 0;
    if (Conv.m_pTable->pfnGetAdresseBuffer(&Conv, &pBrut) != 0 ||
        Conv.m_pTable->pfnGetTailleBrute(&Conv, &nBrut) != 0)
    {
        pBrut = nullptr;
        nBrut = 0;
    }
    nTaille = nBrut + 1;
    pOctets = static_cast<uint8_t*>(pAlloue(nTaille));
    if (pOctets == nullptr)
        return false;
    pOctets[0] = Valeur.nGetCode();
    if (nBrut != 0)
        std::memcpy(pOctets + 1, pBrut, nBrut);
    return true;
}
} // namespace

// Records the context's error for the tag, and when the context left no error id, records an
// internal failure instead, so a caller that sees false always finds an error set.
void EchecContexte(CComposanteReplication& Composante, const char16_t* pszTag)
{
    Composante.DepuisContexte(pszTag);
    if (Composante.pGetErreur()->nGetIdErreur() == 0)
        Composante.Echec(pszTag, ERREUR_RPL_INTERNE);
}

// The hash depends on the mode: by identifier, it XORs the two 32-bit halves of an 8-byte
// identifier; by value, it sums the bytes. The comparison is the same in both modes.
CCibleLiaison::CCibleLiaison(CComposanteReplication* pComposante, bool bParIdentifiant)
    : m_pComposante(pComposante), m_bParIdentifiant(bParIdentifiant)
{
    m_pTable = new CXDictionnaire(TAILLE_INITIALE_TABLE);
    if (m_pTable != nullptr)
    {
        m_pTable->FixeComparaison(&nCompare);
        m_pTable->FixeHachage(bParIdentifiant ? &nHacheIdentifiant : &nHacheValeur);
    }
}

// Frees each gathered key's bytes before its struct, then the value copies, then the table. The
// table only points at the keys, so it does not own them.
CCibleLiaison::~CCibleLiaison()
{
    if (m_pAccesId != nullptr)
        m_pAccesId->Libere();
    for (int32_t i = 0; i < m_tabCles.nGetNombre(); ++i)
    {
        LibereMemoire(m_tabCles[i]->pOctets);
        delete m_tabCles[i];
    }
    for (int32_t i = 0; i < m_tabValeurs.nGetNombre(); ++i)
        delete m_tabValeurs[i];
    if (m_pTable != nullptr)
        m_pTable->Detruit(1);
}

// The alias is the file name plus the link suffix. This fails when the table could not be created,
// when the alias is empty, or when a non-empty identifier item name was given but m_sRubriqueId
// holds none.
bool CCibleLiaison::bNomme(const char16_t* pszFichier, const char16_t* pszRubriqueId)
{
    m_sFichier = pszFichier;
    m_sAlias = pszFichier;
    m_sAlias.Ajoute(SUFFIXE_ALIAS_LIAISON);
    m_sRubriqueId = pszRubriqueId;
    return m_pTable != nullptr && m_sAlias.pszGet()[0] != 0 &&
           (pszRubriqueId == nullptr || pszRubriqueId[0] == 0 || m_sRubriqueId.pszGet()[0] != 0);
}

bool CCibleLiaison::bDeclareAlias(IXContexteTQ* pContexte)
{
    if (pContexte->bDeclareAlias(m_sFichier.pszGet(), m_sAlias.pszGet(), 0) == 0)
        return false;
    // The flag lets RetireAlias remove only an alias this object declared.
    m_bAliasDeclare = true;
    return true;
}

void CCibleLiaison::RetireAlias(IXContexteTQ* pContexte)
{
    if (m_bAliasDeclare && pContexte != nullptr)
        pContexte->bSupprimeAlias(m_sAlias.pszGet());
    // The flag is cleared even without a context, so a later call never tries the removal again.
    m_bAliasDeclare = false;
}

// The result is 0 for equal keys and 1 otherwise, so the dictionary uses it only for equality:
// same size and same bytes.
int32_t CCibleLiaison::nCompare(uintptr_t nCle, uintptr_t nCleNoeud)
{
    const auto* p1 = reinterpret_cast<const stCle*>(nCle);
    const auto* p2 = reinterpret_cast<const stCle*>(nCleNoeud);
    if (p1->nTaille != p2->nTaille)
        return 1;
    return std::memcmp(p1->pOctets, p2->pOctets, p1->nTaille) == 0 ? 0 : 1;
}

// This reads exactly 8 bytes, which holds because bPrendCourant builds every by-identifier key
// with 8 bytes.
uint32_t CCibleLiaison::nHacheIdentifiant(uintptr_t nCle)
{
    const auto* p = reinterpret_cast<const stCle*>(nCle);
    uint32_t nBas, nHaut;
    std::memcpy(&nBas, p->pOctets, 4);
    std::memcpy(&nHaut, p->pOctets + 4, 4);
    return nBas ^ nHaut;
}

uint32_t CCibleLiaison::nHacheValeur(uintptr_t nCle)
{
    const auto* p = reinterpret_cast<const stCle*>(nCle);
    uint32_t n = 0;
    for (uint32_t i = 0; i < p->nTaille; ++i)
        n += p->pOctets[i];
    return n;
}

bool CCibleLiaison::bAjouteCle(const uint8_t* pOctets, uint32_t nTaille, const CXValeur* pValeur)
{
    stCle Cherchee{nTaille, const_cast<uint8_t*>(pOctets)};
    // A key already gathered succeeds without being added, so each identifier or value is kept
    // once.
    if (m_pTable->bCherche(reinterpret_cast<uintptr_t>(&Cherchee), nullptr, nullptr))
        return true;
    auto* pCle = new stCle{nTaille, static_cast<uint8_t*>(pAlloue(nTaille))};
    // In by-value mode every key comes with its value. That keeps m_tabValeurs[i] aligned with
    // m_tabCles[i], which bSuivant relies on.
    CXValeur* pCopie = pValeur != nullptr ? new CXValeur(*pValeur) : nullptr;
    bool bFait =
        pCle != nullptr && pCle->pOctets != nullptr && (pValeur == nullptr || pCopie != nullptr);
    if (bFait)
    {
        std::memcpy(pCle->pOctets, pOctets, nTaille);
        bFait = m_tabCles.nAjoute(pCle) != 0;
        if (bFait && pCopie != nullptr && m_tabValeurs.nAjoute(pCopie) == 0)
        {
            m_tabCles.Supprime(m_tabCles.nGetNombre() - 1);
            bFait = false;
        }
        if (bFait && !m_pTable->bAjoute(reinterpret_cast<uintptr_t>(pCle), 0))
        {
            m_tabCles.Supprime(m_tabCles.nGetNombre() - 1);
            if (pCopie != nullptr)
                m_tabValeurs.Supprime(m_tabValeurs.nGetNombre() - 1);
            bFait = false;
        }
    }
    if (!bFait)
    {
        if (pCle != nullptr)
            LibereMemoire(pCle->pOctets);
        delete pCle;
        delete pCopie;
        m_pComposante->Echec(u"TR310", ERREUR_RPL_MEMOIRE);
    }
    return bFait;
}

bool CCibleLiaison::bEchecRecherche(IXContexteTQ* pContexte, const char16_t* pszTag)
{
    // A search that found nothing is no failure unless the context says a real error occurred.
    int32_t bErreur = 0;
    // A search that found nothing is not a failure when the query succeeds and reports no real
    // error for CODE_ERREUR_LECTURE. If the query itself fails, the search counts as a failure.
    if (pContexte->bErreurReelle(&bErreur, CODE_ERREUR_LECTURE) != 0 && bErreur == 0)
        return false;
    EchecContexte(*m_pComposante, pszTag);
    return true;
}

bool CCibleLiaison::bEstTrouve(IXContexteTQ* pContexte, bool& bTrouve)
{
    int32_t n = 0;
    if (pContexte->bTrouve(&n, m_sAlias.pszGet()) == 0)
    {
        EchecContexte(*m_pComposante, u"TR330");
        return false;
    }
    bTrouve = n != 0;
    return true;
}

IXAccesRubriqueTQ* CCibleLiaison::pAccesId(IXContexteTQ* pContexte)
{
    // A cached accessor that is no longer valid is released and fetched again. The result can be
    // null, which callers check.
    if (m_pAccesId != nullptr && m_pAccesId->bEstValide() == 0)
    {
        m_pAccesId->Libere();
        m_pAccesId = nullptr;
    }
    if (m_pAccesId == nullptr)
        m_pAccesId = pContexte->pGetAccesRubrique(m_sAlias.pszGet(), m_sRubriqueId.pszGet());
    return m_pAccesId;
}

bool CCibleLiaison::bPrendCourant(IXContexteTQ* pContexte, IXAccesRubriqueTQ* pAcces)
{
    if (m_bParIdentifiant)
    {
        // The 64-bit identifier is stored as 8 bytes, which nHacheIdentifiant and bSuivant read
        // back as its first four and next four bytes.
        int64_t nId = 0;
        if (pContexte->bGetIdentifiant(&nId, m_sAlias.pszGet()) == 0)
        {
            EchecContexte(*m_pComposante, u"TR302");
            return false;
        }
        uint8_t tab[8];
        std::memcpy(tab, &nId, 8);
        return bAjouteCle(tab, 8, nullptr);
    }
    CXValeur Id;
    if (pAcces->bLitValeur(&Id, -1, 0) == 0)
    {
        EchecContexte(*m_pComposante, u"TR322");
        return false;
    }
    uint8_t* pOctets = nullptr;
    uint32_t nTaille = 0;
    // The temporary byte copy is used only to look up and store the key; bAjouteCle makes its own
    // copy, so this one is freed either way.
    if (!bOctetsValeur(Id, pOctets, nTaille))
    {
        m_pComposante->Echec(u"TR323", ERREUR_RPL_MEMOIRE);
        return false;
    }
    const bool bAjoute = bAjouteCle(pOctets, nTaille, &Id);
    LibereMemoire(pOctets);
    return bAjoute;
}

bool CCibleLiaison::bRassemble(IXContexteTQ* pContexte, const char16_t* pszRubrique,
                               const CXValeur& Valeur)
{
    const char16_t* pszAlias = m_sAlias.pszGet();
    // By value, the identifier item's value of each record found is kept.
    IXAccesRubriqueTQ* pAcces = nullptr;
    // Only by-value mode reads the identifier item, so only that mode needs the accessor; pAcces
    // stays null by identifier.
    if (!m_bParIdentifiant && (pAcces = pAccesId(pContexte)) == nullptr)
    {
        EchecContexte(*m_pComposante, u"TR320");
        return false;
    }
    // By identifier, every record matching the value is searched, and each found record's
    // identifier is kept. By value, a search reads the records from the first match.
    const int32_t bCherche =
        m_bParIdentifiant
            ? pContexte->bRechercheTous(pszAlias, pszRubrique, &Valeur, TQ_OPTION_LECTURE)
            : pContexte->bRecherche(pszAlias, pszRubrique, &Valeur, TQ_OPTION_LECTURE);
    if (bCherche == 0 && bEchecRecherche(pContexte, u"TR300"))
        return false;
    // Each found record is gathered, then the next is read, until the context reports no current
    // record. A search that found nothing without error ends here on the first test.
    for (;;)
    {
        bool bTrouve = false;
        if (!bEstTrouve(pContexte, bTrouve))
            return false;
        if (!bTrouve)
            return true;
        if (!bPrendCourant(pContexte, pAcces))
            return false;
        const int32_t bSuivant =
            m_bParIdentifiant ? pContexte->bRechercheSuivant(pszAlias, nullptr, TQ_OPTION_LECTURE)
                              : pContexte->bLitSuivant(pszAlias, nullptr, TQ_OPTION_LECTURE);
        if (bSuivant == 0 && bEchecRecherche(pContexte, u"TR304"))
            return false;
    }
}

bool CCibleLiaison::bSuivant(IXContexteTQ* pContexte, bool& bEnreg)
{
    bEnreg = false;
    // Each call moves one gathered key forward. Past the last one it returns true with bEnreg
    // false, which ends the walk.
    if (m_nPosition >= static_cast<uint32_t>(m_tabCles.nGetNombre()))
        return true;
    const int32_t i = static_cast<int32_t>(m_nPosition++);
    const char16_t* pszAlias = m_sAlias.pszGet();
    if (m_bParIdentifiant)
    {
        uint32_t nBas, nHaut;
        std::memcpy(&nBas, m_tabCles[i]->pOctets, 4);
        std::memcpy(&nHaut, m_tabCles[i]->pOctets + 4, 4);
        // By identifier, the record is read directly by its two halves, and bEnreg is set without
        // a further test.
        if (pContexte->bLitIdentifiant(pszAlias, nBas, nHaut, TQ_OPTION_LECTURE) == 0)
        {
            EchecContexte(*m_pComposante, u"TR340");
            return false;
        }
        bEnreg = true;
        return true;
    }
    // By value, the record is searched again by its gathered value, and bEnreg reports whether one
    // was found. A record gone since it was gathered gives false without failing.
    if (pContexte->bRecherche(pszAlias, m_sRubriqueId.pszGet(), m_tabValeurs[i],
                              TQ_OPTION_LECTURE) == 0 &&
        bEchecRecherche(pContexte, u"TR341"))
        return false;
    return bEstTrouve(pContexte, bEnreg);
}
