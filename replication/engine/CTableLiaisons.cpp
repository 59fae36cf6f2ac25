// Declared file links: the targets of a moveable replica, the chains followed from a record of a
// first file, and the order of the files of a collection.
#include "CTableLiaisons.h"

#include "CComposanteReplication.h"
#include "ContexteTQ.h"
#include "ErreursRPL.h"

#include <runtime/values/CXValeur.h>

namespace
{
// Property codes read with sense -1 for a target read by identifier; their texts become the alias'
// first and second values in bAjouteCible.
constexpr int32_t PROPRIETE_ALIAS_1 = 1;
constexpr int32_t PROPRIETE_ALIAS_2 = 2;

// A file property as text; empty when it cannot be read or has no text. False when the text
// could not be copied.
bool bPropriete(IXContexteTQ* pContexte, const char16_t* pszFichier, int32_t nSens, int32_t nCode,
                CXChaineW& s)
{
    CXValeur Valeur;
    s = u"";
    // A property that cannot be read leaves the text empty and still counts as a success, so a
    // missing property never stops a target.
    if (pContexte->bLitPropriete(pszFichier, nSens, nCode, &Valeur, nullptr) == 0)
        return true;
    const char16_t* psz = nullptr;
    CXConvValeur& Conv = Valeur.Conv();
    // The text comes from the value's conversion table; a nonzero answer or a null text also
    // leaves the text empty, as a success.
    if (Conv.m_pTable->pfnGetTexte(&Conv, &psz) != 0 || psz == nullptr)
        return true;
    s = psz;
    // Only a non-empty source that copies to an empty string means memory ran out; an empty source
    // is a success.
    return psz[0] == 0 || s.pszGet()[0] != 0;
}

// Returns the position of the first element whose name, given by pfnNom, matches the file by
// bMemeNom, or -1 when no element matches.
int32_t nIndexFichier(CXTableauType<void*>& tab, CTableLiaisons::PFNNOM pfnNom,
                      const CXChaineW& sFichier)
{
    for (int32_t i = 0; i < tab.nGetNombre(); ++i)
        if (bMemeNom(pfnNom(tab[i]), sFichier.pszGet()))
            return i;
    return -1;
}
} // namespace

// Walks the list from the front, releasing each element's item accessor before deleting the
// element.
CChaineLiaisons::~CChaineLiaisons()
{
    while (m_pPremier != nullptr)
    {
        stElement* p = m_pPremier;
        m_pPremier = p->pSuivant;
        if (p->pAcces != nullptr)
            p->pAcces->Libere();
        delete p;
    }
}

bool CChaineLiaisons::bAjouteDevant(CLiaisonRPL* pLiaison, CCibleLiaison* pCible,
                                    const char16_t* pszAlias1)
{
    // Each element is put in front of the others, so a chain is followed in the reverse of the
    // order its links were added.
    auto* p = new stElement{pLiaison, pCible, nullptr, m_pPremier, {}};
    if (p != nullptr)
        p->sFichier1 = pszAlias1 != nullptr ? pszAlias1 : pLiaison->m_sFichier1.pszGet();
    // The link's names are never empty (bDeclare), so an empty copy here means memory ran out.
    if (p == nullptr || p->sFichier1.pszGet()[0] == 0)
    {
        delete p;
        m_pComposante->Echec(u"TR200", ERREUR_RPL_MEMOIRE);
        return false;
    }
    m_pPremier = p;
    return true;
}

// For each link of the chain, reads the first item's value on the current record of the first
// file, and lets the target gather its records whose second item equals it. A failure stops at
// once; targets already passed keep what they gathered.
bool CChaineLiaisons::bSuit(IXContexteTQ* pContexte)
{
    for (stElement* p = m_pPremier; p != nullptr; p = p->pSuivant)
    {
        // An accessor the context no longer holds valid is released and asked for again rather
        // than read.
        if (p->pAcces != nullptr && p->pAcces->bEstValide() == 0)
        {
            p->pAcces->Libere();
            p->pAcces = nullptr;
        }
        if (p->pAcces == nullptr)
            p->pAcces = pContexte->pGetAccesRubrique(p->sFichier1.pszGet(),
                                                     p->pLiaison->m_sRubrique1.pszGet());
        if (p->pAcces == nullptr)
        {
            EchecContexte(*m_pComposante, u"TR210");
            return false;
        }
        CXValeur Valeur;
        if (p->pAcces->bLitValeur(&Valeur, -1, 0) == 0)
        {
            EchecContexte(*m_pComposante, u"TR211");
            return false;
        }
        if (!p->pCible->bRassemble(pContexte, p->pLiaison->m_sRubrique2.pszGet(), Valeur))
            return false;
    }
    return true;
}

bool CTableLiaisons::bDeclare(const char16_t* pszFichier1, const char16_t* pszRubrique1,
                              const char16_t* pszFichier2, const char16_t* pszRubrique2,
                              IXContexteTQ* pContexte)
{
    // The table owns the link from the moment it is added; on any failure it is deleted here.
    auto* p = new CLiaisonRPL;
    if (p != nullptr)
    {
        p->m_sFichier1 = pszFichier1;
        p->m_sFichier2 = pszFichier2;
        p->m_sRubrique1 = pszRubrique1;
        p->m_sRubrique2 = pszRubrique2;
        p->m_pContexte = pContexte;
        // A text that could not be copied reads empty.
        if (p->m_sFichier1.pszGet()[0] != 0 && p->m_sFichier2.pszGet()[0] != 0 &&
            p->m_sRubrique1.pszGet()[0] != 0 && p->m_sRubrique2.pszGet()[0] != 0 &&
            m_tabLiaisons.nAjoute(p) != 0)
            return true;
        delete p;
    }
    m_pComposante->Echec(u"TR100", ERREUR_RPL_MEMOIRE);
    return false;
}

// Linear search; the first target whose file matches by bMemeNom.
CCibleLiaison* CTableLiaisons::pCible(const char16_t* pszFichier) const
{
    for (int32_t i = 0; i < m_tabCibles.nGetNombre(); ++i)
        if (bMemeNom(m_tabCibles[i]->sFichier().pszGet(), pszFichier))
            return m_tabCibles[i];
    return nullptr;
}

const char16_t* CTableLiaisons::pszAlias(const char16_t* pszFichier) const
{
    const CCibleLiaison* p = pCible(pszFichier);
    return p != nullptr ? p->sAlias().pszGet() : nullptr;
}

// The first item of an identifier type ends the scan and wins. Before that, each key or unique-key
// item with a size other than -1 overwrites the choice, so the last such key wins. Example: items
// A (key), B (key), C (identifier) gives C; A and B alone give B. With no such item, sRubrique
// keeps what the caller passed.
bool CTableLiaisons::bRubriqueIdentifiant(IXContexteTQ* pContexte, const char16_t* pszFichier,
                                          CXChaineW& sRubrique, CXChaineW& sValeurFichier)
{
    IXFichierTQ* pFichier = pContexte->pGetFichier(pszFichier);
    if (pFichier == nullptr)
    {
        m_pComposante->Echec(u"TR182", ERREUR_RPL_INTERNE);
        return false;
    }
    const int32_t n = pFichier->nGetNbRubriques();
    for (int32_t i = 0; i < n; ++i)
    {
        IXRubriqueTQ* pRubrique = pFichier->pGetRubriqueIndex(i);
        if (pRubrique == nullptr)
            continue;
        const int32_t nType = pRubrique->nGetType();
        bool bFin = false;
        bool bChoisie = false;
        if (nType == TQ_TYPE_IDENTIFIANT || nType == TQ_TYPE_IDENTIFIANT_8)
            bChoisie = bFin = true;
        else if ((pRubrique->bEstCleUnique() != 0 || pRubrique->bEstCle() != 0) &&
                 pRubrique->nGetTaille() != -1)
            bChoisie = true;
        if (bChoisie)
        {
            const char16_t* pszNom = pRubrique->pszGetNom();
            sRubrique = pszNom;
            if (pszNom != nullptr && pszNom[0] != 0 && sRubrique.bEstVide())
            {
                // Both the item and the file object are released before leaving, as on the normal
                // path.
                pRubrique->nLibere();
                pFichier->nLibere();
                m_pComposante->Echec(u"TR183", ERREUR_RPL_MEMOIRE);
                return false;
            }
        }
        pRubrique->nLibere();
        if (bFin)
            break;
    }
    // The text lives as long as the file object: it is copied before the object goes.
    const char16_t* pszValeur = pFichier->pszGetValeurAlias();
    sValeurFichier = pszValeur;
    pFichier->nLibere();
    if (pszValeur != nullptr && pszValeur[0] != 0 && sValeurFichier.bEstVide())
    {
        m_pComposante->Echec(u"TR183", ERREUR_RPL_MEMOIRE);
        return false;
    }
    return true;
}

bool CTableLiaisons::bAjouteCible(IXContexteTQ* pContexte, const CLiaisonRPL& Liaison)
{
    const char16_t* pszFichier = Liaison.m_sFichier2.pszGet();
    CXChaineW sRubrique;
    CXChaineW sValeurFichier;
    if (!bRubriqueIdentifiant(pContexte, pszFichier, sRubrique, sValeurFichier))
        return false;
    CXValeur Genre;
    int32_t nGenre = 0;
    if (pContexte->bLitPropriete(pszFichier, 1, TQ_PROPRIETE_GENRE, &Genre, nullptr) == 0 ||
        Genre.nGetEntier(nGenre) != STATUT_VALEUR_OK)
        nGenre = 0;
    // A target is read by identifier when bGenreEstampille accepts the genre or it equals
    // TQ_GENRE_56; a genre that cannot be read counts as 0.
    const bool bParIdentifiant = bGenreEstampille(nGenre) || nGenre == TQ_GENRE_56;
    auto* pCible = new CCibleLiaison(m_pComposante, bParIdentifiant);
    if (pCible == nullptr || !pCible->bNomme(pszFichier, sRubrique.pszGet()))
    {
        delete pCible;
        m_pComposante->Echec(u"TR184", ERREUR_RPL_MEMOIRE);
        return false;
    }
    const char16_t* pszAlias = pCible->sAlias().pszGet();
    CXChaineW sTexte, sValeur1, sValeur2;
    // Every text is read before the alias is declared, so a failure here leaves only the target to
    // delete.
    if (!bPropriete(pContexte, pszFichier, 1, TQ_PROPRIETE_TEXTE, sTexte) ||
        (bParIdentifiant && (!bPropriete(pContexte, pszFichier, -1, PROPRIETE_ALIAS_1, sValeur1) ||
                             !bPropriete(pContexte, pszFichier, -1, PROPRIETE_ALIAS_2, sValeur2))))
    {
        delete pCible;
        m_pComposante->Echec(u"TR185", ERREUR_RPL_MEMOIRE);
        return false;
    }
    bool bFait = pCible->bDeclareAlias(pContexte);
    if (bFait && sTexte.pszGet()[0] != 0)
        bFait = pContexte->bSetTexteAlias(pszAlias, sTexte.pszGet()) != 0;
    // By identifier, both alias values come from the two properties; otherwise the file object's
    // alias value is set, and only when it is not empty.
    if (bFait && bParIdentifiant)
        bFait = pContexte->bSetValeurAlias1(pszAlias, sValeur1.pszGet()) != 0 &&
                pContexte->bSetValeurAlias2(pszAlias, sValeur2.pszGet()) != 0;
    else if (bFait && sValeurFichier.pszGet()[0] != 0)
        bFait = pContexte->bSetValeurAlias1(pszAlias, sValeurFichier.pszGet()) != 0;
    if (!bFait)
        EchecContexte(*m_pComposante, u"TR186");
    else if (m_tabCibles.nAjoute(pCible) == 0)
    {
        m_pComposante->Echec(u"TR188", ERREUR_RPL_MEMOIRE);
        bFait = false;
    }
    // The table takes no ownership on failure: the alias is removed (RetireAlias acts only when it
    // was declared) and the target is deleted.
    if (!bFait)
    {
        pCible->RetireAlias(pContexte);
        delete pCible;
    }
    return bFait;
}

bool CTableLiaisons::bPrepareCibles(IXContexteTQ* pContexte)
{
    for (int32_t i = 0; i < m_tabLiaisons.nGetNombre(); ++i)
    {
        const CLiaisonRPL& Liaison = *m_tabLiaisons[i];
        // Only links declared with this context count, and a second file gets one target however
        // many links name it.
        if (Liaison.m_pContexte != pContexte || pCible(Liaison.m_sFichier2.pszGet()) != nullptr)
            continue;
        // The first failure stops the loop; targets already added stay in the table.
        if (!bAjouteCible(pContexte, Liaison))
            return false;
    }
    return true;
}

void CTableLiaisons::LibereCibles()
{
    for (int32_t i = 0; i < m_tabCibles.nGetNombre(); ++i)
    {
        // Each alias is removed through the component's current context, not the one a link was
        // declared with.
        m_tabCibles[i]->RetireAlias(m_pComposante->pGetContexteTQ());
        delete m_tabCibles[i];
    }
    m_tabCibles.Libere();
}

void CTableLiaisons::Vide()
{
    // Targets go first, while the links they were built from still exist.
    LibereCibles();
    for (int32_t i = 0; i < m_tabLiaisons.nGetNombre(); ++i)
        delete m_tabLiaisons[i];
    m_tabLiaisons.Libere();
}

// The caller owns the chain. It holds only links whose second file already has a target
// (bPrepareCibles) and whose first file is this one.
CChaineLiaisons* CTableLiaisons::pFaitChaine(const char16_t* pszFichier)
{
    auto* pChaine = new CChaineLiaisons(m_pComposante);
    if (pChaine == nullptr)
    {
        m_pComposante->Echec(u"TR201", ERREUR_RPL_MEMOIRE);
        return nullptr;
    }
    // The first file of a link that is itself a link target is read through the target's alias
    // for this collection only: the declared link keeps its names.
    for (int32_t i = 0; i < m_tabLiaisons.nGetNombre(); ++i)
    {
        CLiaisonRPL* pLiaison = m_tabLiaisons[i];
        CCibleLiaison* pCible2 = pCible(pLiaison->m_sFichier2.pszGet());
        if (pCible2 == nullptr || !bMemeNom(pLiaison->m_sFichier1.pszGet(), pszFichier))
            continue;
        // When this file is itself a target, its alias replaces the link's first file name;
        // otherwise pszAlias gives null and the declared name is used.
        if (!pChaine->bAjouteDevant(pLiaison, pCible2, pszAlias(pszFichier)))
        {
            delete pChaine;
            return nullptr;
        }
    }
    return pChaine;
}

// Repeats passes moving any second file that comes before its first file. A pass with no move ends
// the sort. Since every pass moves something while a cycle exists, more than nLiaisons passes end
// in TR160. Example: links A to B and B to A swap [A, B] on every pass.
bool CTableLiaisons::bOrdonne(CXTableauType<void*>& tab, PFNNOM pfnNom)
{
    const int32_t nLiaisons = m_tabLiaisons.nGetNombre();
    if (nLiaisons == 0)
        return true;
    for (int32_t nPasse = 0; nPasse <= nLiaisons; ++nPasse)
    {
        bool bDeplace = false;
        for (int32_t i = 0; i < nLiaisons; ++i)
        {
            const int32_t n1 = nIndexFichier(tab, pfnNom, m_tabLiaisons[i]->m_sFichier1);
            const int32_t n2 = nIndexFichier(tab, pfnNom, m_tabLiaisons[i]->m_sFichier2);
            // Files absent from the list are ignored, and a second file already after its first
            // stays where it is.
            if (n1 < 0 || n2 < 0 || n2 >= n1)
                continue;
            // The second file's set goes right after the first file's.
            tab.Deplace(n2, n1);
            bDeplace = true;
        }
        if (!bDeplace)
            return true;
    }
    m_pComposante->Echec(u"TR160", ERREUR_RPL_CYCLE);
    return false;
}
