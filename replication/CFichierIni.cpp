/*
 * Loads a key/value settings file into memory and answers lookups and edits on it. CFichierIni
 * owns an array of CSectionIni pointers, and each section owns an array of key/value pairs.
 * bCharge rebuilds this array from the file. pSection and the read helpers find sections by name
 * and cache the last hit in m_pDerniere. The edit helpers change only sections that already exist
 * or that pAssureSection added. Names are matched through bMemeNomIni, which treats null as the
 * empty string.
 */
#include "CFichierIni.h"

#include <runtime/files/CXStream.h>
#include <runtime/text/Collation.h>
#include <runtime/text/TexteNombre.h>

#include <platform/File.h>

#include <cstring>

namespace
{
// Room for one read line, counted in UTF-16 units; the buffer gets one extra unit for the
// terminator.
constexpr uint32_t LONGUEUR_LIGNE_INI = 4096;
constexpr char16_t BOM = 0xFEFF;

// Characters trimmed from the ends of lines, keys and values. The byte order mark counts as blank,
// so a file that starts with one parses like any other.
bool bBlanc(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == BOM;
}

// The text between p and pFin without blanks at either end.
CXChaineW sRogne(const char16_t* p, const char16_t* pFin)
{
    while (p < pFin && bBlanc(*p))
        ++p;
    while (pFin > p && bBlanc(pFin[-1]))
        --pFin;
    return CXChaineW(p, static_cast<size_t>(pFin - p));
}

// Returns a pointer to the terminating zero, so pFinTexte(p) - p is the text's length.
const char16_t* pFinTexte(const char16_t* p)
{
    while (*p != 0)
        ++p;
    return p;
}
} // namespace

bool bMemeNomIni(const char16_t* psz1, const char16_t* psz2)
{
    return nCompareChaine(psz1 ? psz1 : u"", psz2 ? psz2 : u"", 3) == 0;
}

struct CSectionIni::stPaire
{
    QZ_ALLOCATION_TAS
    CXChaineW sCle;
    CXChaineW sValeur;
};

CSectionIni::CSectionIni(const char16_t* pszNom) : m_sNom(pszNom)
{
    m_tabPaires.Init(sizeof(stPaire*), 1, 0);
}

CSectionIni::~CSectionIni()
{
    // The section owns its pairs and deletes them here.
    for (int32_t i = 0; i < m_tabPaires.nGetNombre(); ++i)
        delete m_tabPaires.Element<stPaire*>(i);
}

// Linear search from the start, so with duplicate keys the first one wins.
CSectionIni::stPaire* CSectionIni::pChercheP(const char16_t* pszCle) const
{
    for (int32_t i = 0; i < m_tabPaires.nGetNombre(); ++i)
        if (stPaire* p = m_tabPaires.Element<stPaire*>(i); bMemeNomIni(p->sCle, pszCle))
            return p;
    return nullptr;
}

const char16_t* CSectionIni::pszCherche(const char16_t* pszCle) const
{
    const stPaire* p = pChercheP(pszCle);
    return p != nullptr ? p->sValeur.pszGet() : nullptr;
}

// Appends without looking for an existing key. If the array refuses the pair, the pair is freed,
// so false leaves the section unchanged.
bool CSectionIni::bAjoute(const char16_t* pszCle, const char16_t* pszValeur)
{
    stPaire* p = new stPaire;
    if (p == nullptr)
        return false;
    p->sCle = pszCle;
    p->sValeur = pszValeur;
    if (m_tabPaires.nAjoute(&p) == 0)
    {
        delete p;
        return false;
    }
    return true;
}

// Overwrites the value of the first matching key and appends only when none matches.
bool CSectionIni::bFixe(const char16_t* pszCle, const char16_t* pszValeur)
{
    if (stPaire* p = pChercheP(pszCle); p != nullptr)
    {
        p->sValeur = pszValeur;
        return true;
    }
    return bAjoute(pszCle, pszValeur);
}

bool CSectionIni::bAjouteSiAbsente(const char16_t* pszCle, const char16_t* pszValeur)
{
    return pChercheP(pszCle) != nullptr || bAjoute(pszCle, pszValeur);
}

CFichierIni::CFichierIni(const char16_t* pszChemin) : m_sChemin(pszChemin)
{
    m_tabSections.Init(sizeof(CSectionIni*), 1, 0);
}

CFichierIni::~CFichierIni()
{
    VideSections();
}

// Deletes every section, re-initialises the array and clears the cache, since m_pDerniere would
// otherwise point at freed memory.
void CFichierIni::VideSections()
{
    for (int32_t i = 0; i < m_tabSections.nGetNombre(); ++i)
        delete m_tabSections.Element<CSectionIni*>(i);
    m_tabSections.Libere();
    m_tabSections.Init(sizeof(CSectionIni*), 1, 0);
    m_pDerniere = nullptr;
}

// An absent file is not an error: it gives no sections and true. A section joins the table only
// when the next header or the end of the file closes it, so pCourante is never in the table while
// the loop runs. That is why the failure path can delete pCourante and then empty the table
// without deleting anything twice.
bool CFichierIni::bCharge()
{
    VideSections();
    if (GetFileAttributesW(m_sChemin.pszGet()) == INVALID_FILE_ATTRIBUTES)
        return true;
    CXStream Flux;
    if (Flux.bOuvre(m_sChemin.pszGet(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0, nullptr) ==
        0)
        return false;
    char16_t* pszLigne =
        static_cast<char16_t*>(pAlloue((LONGUEUR_LIGNE_INI + 1) * sizeof(char16_t)));
    if (pszLigne == nullptr)
        return false;
    CSectionIni* pCourante = nullptr;
    bool bReussi = true;
    int32_t bCoupe = 0;
    while (bReussi && Flux.bLitLigneW(pszLigne, LONGUEUR_LIGNE_INI + 1, &bCoupe) != 0)
    {
        const CXChaineW sLigne = sRogne(pszLigne, pFinTexte(pszLigne));
        const char16_t* p = sLigne.pszGet();
        // Empty lines and lines that start with ';' or '//' are skipped after trimming.
        if (p[0] == 0 || p[0] == u';' || (p[0] == u'/' && p[1] == u'/'))
            continue;
        if (p[0] == u'[')
        {
            if (pCourante != nullptr && m_tabSections.nAjoute(&pCourante) == 0)
            {
                bReussi = false;
                break;
            }
            const char16_t* pFin = pFinTexte(p);
            // The name is taken from inside the brackets: '[Base]' and '[Base' both give 'Base',
            // while '[]' and '[' give an empty name.
            if (pFin[-1] == u']' && pFin - 1 > p)
                --pFin;
            const CXChaineW sNom(p + 1, static_cast<size_t>(pFin - p - 1));
            pCourante = new CSectionIni(sNom.pszGet());
            bReussi = pCourante != nullptr;
            continue;
        }
        const char16_t* pEgal = p;
        while (*pEgal != 0 && *pEgal != u'=')
            ++pEgal;
        // Key lines before the first header, and lines without '=', are ignored.
        if (pCourante == nullptr || *pEgal == 0)
            continue;
        // Only the first '=' splits the line, so 'a = b=c' gives key 'a' and value 'b=c'. A key
        // repeated in one section keeps its first value.
        const CXChaineW sCle = sRogne(p, pEgal);
        const CXChaineW sValeur = sRogne(pEgal + 1, pFinTexte(pEgal + 1));
        bReussi = pCourante->bAjouteSiAbsente(sCle.pszGet(), sValeur.pszGet());
    }
    LibereMemoire(pszLigne);
    if (bReussi && pCourante != nullptr && m_tabSections.nAjoute(&pCourante) == 0)
        bReussi = false;
    if (!bReussi)
    {
        delete pCourante;
        VideSections();
    }
    return bReussi;
}

// Tries the cached section first, then the array from the start, and caches any hit. Same-named
// sections are not merged, so the earliest is found unless the cache already holds a later one.
CSectionIni* CFichierIni::pSection(const char16_t* pszNom)
{
    if (m_pDerniere != nullptr && bMemeNomIni(m_pDerniere->sGetNom(), pszNom))
        return m_pDerniere;
    for (int32_t i = 0; i < m_tabSections.nGetNombre(); ++i)
        if (CSectionIni* p = m_tabSections.Element<CSectionIni*>(i);
            bMemeNomIni(p->sGetNom(), pszNom))
            return m_pDerniere = p;
    return nullptr;
}

const char16_t* CFichierIni::pszLitTexte(const char16_t* pszSection, const char16_t* pszCle,
                                         const char16_t* pszDefaut)
{
    const CSectionIni* pSect = pSection(pszSection);
    const char16_t* psz = pSect != nullptr ? pSect->pszCherche(pszCle) : nullptr;
    return psz != nullptr ? psz : pszDefaut;
}

int32_t CFichierIni::nLitEntier(const char16_t* pszSection, const char16_t* pszCle, int32_t nDefaut)
{
    // 'XX' serves as the default so that a missing key can be told apart. As a result, a stored
    // value of exactly 'XX' also gives nDefaut.
    const char16_t* psz = pszLitTexte(pszSection, pszCle, u"XX");
    if (psz == nullptr || (psz[0] == u'X' && psz[1] == u'X' && psz[2] == 0))
        return nDefaut;
    // The cast narrows the parsed value to int32_t.
    return static_cast<int32_t>(nTexteVersEntier8(psz));
}

// Searches from the end, so among same-named sections the last one is edited; that section also
// becomes the cache.
CSectionIni* CFichierIni::pSectionModifiable(const char16_t* pszNom)
{
    for (int32_t i = m_tabSections.nGetNombre() - 1; i >= 0; --i)
        if (CSectionIni* p = m_tabSections.Element<CSectionIni*>(i);
            bMemeNomIni(p->sGetNom(), pszNom))
            return m_pDerniere = p;
    return nullptr;
}

// Returns the existing section or appends a new empty one. It returns null only when the
// allocation or the append fails.
CSectionIni* CFichierIni::pAssureSection(const char16_t* pszNom)
{
    if (CSectionIni* p = pSectionModifiable(pszNom); p != nullptr)
        return p;
    CSectionIni* p = new CSectionIni(pszNom);
    if (p == nullptr)
        return nullptr;
    if (m_tabSections.nAjoute(&p) == 0)
    {
        delete p;
        return nullptr;
    }
    return p;
}

void CFichierIni::AjouteCleSiAbsente(const char16_t* pszSection, const char16_t* pszCle,
                                     const char16_t* pszValeur)
{
    // A missing section is not created here, unlike in pAssureSection, so the call then does
    // nothing.
    if (CSectionIni* p = pSectionModifiable(pszSection); p != nullptr)
        p->bAjouteSiAbsente(pszCle, pszValeur);
}

void CFichierIni::FixeCle(const char16_t* pszSection, const char16_t* pszCle,
                          const char16_t* pszValeur)
{
    if (CSectionIni* p = pSectionModifiable(pszSection); p != nullptr)
        p->bFixe(pszCle, pszValeur);
}
