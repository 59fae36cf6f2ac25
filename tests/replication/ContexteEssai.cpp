/*
 * Keeps database files in memory, in a map of stFichier keyed by name. Most slots find a file by
 * name, fail through nInconnu when it is missing, then read or change that file's fields and
 * answer 1. CAccesEssai accessors read and write item values through Valeur, which creates missing
 * entries on first use. CFichierEssai and CRubriqueEssai objects describe files and items. Each
 * object handed out adds to one of the two live counters when created and subtracts when released,
 * so a test can check that everything was given back.
 */
#include "ContexteEssai.h"

#include <ReglagesRPL.h>

#include <runtime/base/Memoire.h>
#include <runtime/errors/CXError.h>
#include <runtime/text/TexteNombre.h>

#include <cstring>

namespace essai
{
namespace
{
// Reads and writes one item of a file's current record through CContexteEssai::Valeur. A value
// written through one accessor is therefore seen by any other accessor for the same file and item.
class CAccesEssai final : public IXAccesRubriqueTQ
{
public:
    // sFichier should be the file's map key. Valeur looks files up by exact key, so a different
    // spelling would create a separate file entry.
    CAccesEssai(CContexteEssai& Contexte, std::u16string sFichier, std::u16string sRubrique)
        : m_Contexte(Contexte), m_sFichier(std::move(sFichier)), m_sRubrique(std::move(sRubrique))
    {
        ++m_Contexte.m_nAccesVivants;
    }
    // Element numbers below 1 are read as 1, because Valeur counts from 1. The target is emptied
    // before the copy. Reading an element never written creates it empty and copies that.
    int32_t bLitValeur(CXValeur* pValeur, int32_t n, int32_t) override
    {
        pValeur->Vide();
        m_Contexte.Valeur(m_sFichier, m_sRubrique, n < 1 ? 1 : n).CopieVers(*pValeur);
        return 1;
    }
    // Uses the same clamping as the read. The stored value is emptied first, so the new value
    // replaces it entirely.
    int32_t bEcritValeur(const CXValeur* pValeur, int32_t n, int32_t) override
    {
        CXValeur& Cible = m_Contexte.Valeur(m_sFichier, m_sRubrique, n < 1 ? 1 : n);
        Cible.Vide();
        pValeur->CopieVers(Cible);
        return 1;
    }
    int32_t bEstValide() override { return 1; }
    // The counter drops while the context reference is still usable. The accessor must not be used
    // after it deletes itself.
    void Libere() override
    {
        --m_Contexte.m_nAccesVivants;
        delete this;
    }

private:
    CContexteEssai& m_Contexte;
    std::u16string m_sFichier;
    std::u16string m_sRubrique;
};

// Works from a copy of the stRubrique, so later changes to the file's items do not reach objects
// already handed out. It has no reference count: the first nLibere deletes it.
class CRubriqueEssai final : public IXRubriqueTQ
{
public:
    CRubriqueEssai(CContexteEssai& Contexte, stRubrique Rubrique)
        : m_Contexte(Contexte), m_Rubrique(std::move(Rubrique))
    {
        ++m_Contexte.m_nObjetsVivants;
    }
    int32_t nLibere() override
    {
        --m_Contexte.m_nObjetsVivants;
        delete this;
        return 0;
    }
    const char16_t* pszGetNom() override { return m_Rubrique.sNom.c_str(); }
    int32_t nGetDimension() override { return m_Rubrique.nDimension; }
    int32_t nGetTaille() override { return m_Rubrique.nTaille; }
    int32_t nGetType() override { return m_Rubrique.nType; }
    int32_t bEstMemo() override { return m_Rubrique.bMemo || m_Rubrique.bMemoBinaire ? 1 : 0; }
    int32_t nGetNbSousRubriques() override
    {
        return static_cast<int32_t>(m_Rubrique.tabSousRubriques.size());
    }
    int32_t bEstCleUnique() override { return m_Rubrique.bCleUnique ? 1 : 0; }
    int32_t bEstCle() override { return m_Rubrique.bCle ? 1 : 0; }
    int32_t bEstComposee() override { return m_Rubrique.tabSousRubriques.empty() ? 0 : 1; }
    int32_t bEstMemoBinaire() override { return m_Rubrique.bMemoBinaire ? 1 : 0; }
    // Sub-items are numbered from 1, and a number out of range gives null. The new object knows
    // only the name, so its type, size and dimension are the defaults 8, 4 and 1.
    IXRubriqueTQ* pGetSousRubrique(int32_t n) override
    {
        if (n < 1 || static_cast<size_t>(n) > m_Rubrique.tabSousRubriques.size())
            return nullptr;
        stRubrique Sous;
        Sous.sNom = m_Rubrique.tabSousRubriques[static_cast<size_t>(n) - 1];
        return new CRubriqueEssai(m_Contexte, Sous);
    }

private:
    CContexteEssai& m_Contexte;
    stRubrique m_Rubrique;
};

// Refers into the context's map, so it always reports the file's current items and genre. The
// reference count starts at 1.
class CFichierEssai final : public IXFichierTQ
{
public:
    CFichierEssai(CContexteEssai& Contexte, stFichier& Fichier)
        : m_Contexte(Contexte), m_Fichier(Fichier)
    {
        ++m_Contexte.m_nObjetsVivants;
    }
    int32_t nAjouteReference() override { return ++m_nReferences; }
    // After one nAjouteReference, the first nLibere answers 1 and keeps the object; the second
    // answers 0 and deletes it.
    int32_t nLibere() override
    {
        if (--m_nReferences > 0)
            return m_nReferences;
        --m_Contexte.m_nObjetsVivants;
        delete this;
        return 0;
    }
    int32_t nGetGenre() override { return m_Fichier.nGenre; }
    // Items are numbered from 0 here, unlike sub-items. Each call returns a new object that the
    // caller must release.
    IXRubriqueTQ* pGetRubrique(int32_t i) override
    {
        if (i < 0 || static_cast<size_t>(i) >= m_Fichier.tabRubriques.size())
            return nullptr;
        return new CRubriqueEssai(m_Contexte, m_Fichier.tabRubriques[static_cast<size_t>(i)]);
    }
    IXRubriqueTQ* pGetRubriqueIndex(int32_t i) override { return pGetRubrique(i); }
    int32_t nGetNbRubriques() override
    {
        return static_cast<int32_t>(m_Fichier.tabRubriques.size());
    }
    const char16_t* pszGetValeurAlias() override { return nullptr; }
    void GetIdentite(uint8_t* pIdentite) override
    {
        std::memcpy(pIdentite, m_Fichier.tabIdentite, sizeof(m_Fichier.tabIdentite));
    }

private:
    CContexteEssai& m_Contexte;
    stFichier& m_Fichier;
    int32_t m_nReferences = 1;
};

// Gives the value's text when it holds a string, else its integer in decimal, else an empty
// string. The conversions run on a copy, so the const argument is left untouched.
std::u16string sTexteValeur(const CXValeur& Valeur)
{
    CXValeur Copie(Valeur);
    const char16_t* psz = nullptr;
    if (Copie.nGetCode() == TYPE_CHAINE &&
        Copie.Conv().m_pTable->pfnGetTexte(&Copie.Conv(), &psz) == 0 && psz != nullptr)
        return psz;
    int32_t n = 0;
    if (Copie.nGetEntier(n) == 0)
    {
        std::u16string s;
        // to_string gives ASCII digits, so widening each char keeps the text: -7 becomes u"-7".
        const std::string sChiffres = std::to_string(n);
        return std::u16string(sChiffres.begin(), sChiffres.end());
    }
    return u"";
}
} // namespace

// Takes one reference on the error object; the destructor gives it back.
CContexteEssai::CContexteEssai() : m_pDerniereErreur(new CXError)
{
    m_pDerniereErreur->AjouteReference();
}

CContexteEssai::~CContexteEssai()
{
    m_pDerniereErreur->Libere();
}

// Compares every entry with bMemeNom instead of using the map's exact lookup. When several names
// match, the first in key order wins.
stFichier* CContexteEssai::pTrouve(const char16_t* pszFichier)
{
    for (auto& [sNom, Fichier] : m_Fichiers)
    {
        if (bMemeNom(sNom.c_str(), pszFichier))
            return &Fichier;
    }
    return nullptr;
}

// Answers 0 so slots can return it directly as their failure. A null name is reported as empty.
int32_t CContexteEssai::nInconnu(const char16_t* pszNom)
{
    m_pDerniereErreur->SetNiveau(NIVEAU_ERREUR);
    m_pDerniereErreur->SetMessageSysteme(u"unknown name %1", pszNom != nullptr ? pszNom : u"");
    return 0;
}

int32_t CContexteEssai::nInattendu(const char* pszSlot)
{
    m_tabInattendus.push_back(pszSlot);
    return 0;
}

// Creates on demand the file (through Fichier), the item's list and every element up to n. For
// example, n = 3 on an empty list adds three empty values and returns the third. n must be at
// least 1. unique_ptr keeps returned references valid when the list grows.
CXValeur& CContexteEssai::Valeur(const std::u16string& sFichier, const std::u16string& sRubrique,
                                 int32_t n)
{
    auto& tab = Fichier(sFichier).Valeurs[sRubrique];
    while (tab.size() < static_cast<size_t>(n))
        tab.push_back(std::make_unique<CXValeur>());
    return *tab[static_cast<size_t>(n) - 1];
}

// Frees a text that bInfoMemo copied with pszCopieTas.
void CContexteEssai::LibereTexte(char16_t** ppszTexte)
{
    LibereTas(*ppszTexte);
    *ppszTexte = nullptr;
}

// Replaces any earlier content. Null data stores an empty memo whatever nTaille is. The item name
// is not checked against the file's items.
int32_t CContexteEssai::bEcritMemo(const char16_t* pszFichier, const char16_t* pszRubrique,
                                   const void* pDonnees, uint32_t nTaille)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr)
        return nInconnu(pszFichier);
    p->Memos[pszRubrique] =
        pDonnees != nullptr ? std::string(static_cast<const char*>(pDonnees), nTaille) : "";
    return 1;
}

// The pointer points into the stored string and lasts until that memo is written again. A missing
// memo gives null and size 0, and still answers 1.
int32_t CContexteEssai::bLitMemo(const char16_t* pszFichier, const char16_t* pszRubrique,
                                 const void** ppDonnees, uint32_t* pnTaille)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr)
        return nInconnu(pszFichier);
    auto it = p->Memos.find(pszRubrique);
    *ppDonnees = it != p->Memos.end() ? it->second.data() : nullptr;
    *pnTaille = it != p->Memos.end() ? static_cast<uint32_t>(it->second.size()) : 0;
    return 1;
}

// Genres 51 and 79 give 0, and any other genre gives 1. A file left at the default genre 51
// therefore gives 0.
int32_t CContexteEssai::bEstampilleLisible(int32_t* pbDrapeau, const char16_t* pszFichier)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr)
        return nInconnu(pszFichier);
    *pbDrapeau = p->nGenre == 51 || p->nGenre == 79 ? 0 : 1;
    return 1;
}

int32_t CContexteEssai::bEtatEnreg(int32_t* pnEtat, const char16_t* pszFichier, uintptr_t,
                                   uintptr_t)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr)
        return nInconnu(pszFichier);
    *pnEtat = p->nEtat;
    return 1;
}

// A found text must be freed with LibereTexte. A missing one gives null and still answers 1.
int32_t CContexteEssai::bInfoMemo(char16_t** ppszTexte, const char16_t* pszFichier,
                                  const char16_t* pszRubrique)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr)
        return nInconnu(pszFichier);
    auto it = p->Infos.find(pszRubrique);
    *ppszTexte = it != p->Infos.end() ? pszCopieTas(it->second.c_str()) : nullptr;
    return 1;
}

int32_t CContexteEssai::bApresEtat(const char16_t* pszFichier, uintptr_t, uintptr_t, int32_t)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr)
        return nInconnu(pszFichier);
    ++p->nApresEtat;
    return 1;
}

// A missing file or item reports the item's name, even when it is the file that is unknown. The
// loop recovers the stored key for the accessor, because Valeur needs the exact key.
IXAccesRubriqueTQ* CContexteEssai::pGetAccesRubrique(const char16_t* pszFichier,
                                                     const char16_t* pszRubrique)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr || bRubriqueDuFichier(pszFichier, pszRubrique) == 0)
    {
        nInconnu(pszRubrique);
        return nullptr;
    }
    for (auto& [sNom, Fichier] : m_Fichiers)
    {
        if (&Fichier == p)
            return new CAccesEssai(*this, sNom, pszRubrique);
    }
    return nullptr;
}

IXFichierTQ* CContexteEssai::pGetFichier(const char16_t* pszFichier)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr)
    {
        nInconnu(pszFichier);
        return nullptr;
    }
    return new CFichierEssai(*this, *p);
}

// Sets no error for an unknown file. A name matches a top-level item or any of its sub-items.
int32_t CContexteEssai::bRubriqueDuFichier(const char16_t* pszFichier, const char16_t* pszRubrique)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr)
        return 0;
    for (const stRubrique& R : p->tabRubriques)
    {
        if (bMemeNom(R.sNom.c_str(), pszRubrique))
            return 1;
        for (const std::u16string& sSous : R.tabSousRubriques)
        {
            if (bMemeNom(sSous.c_str(), pszRubrique))
                return 1;
        }
    }
    return 0;
}

int32_t CContexteEssai::bFichierInconnu(const char16_t* pszFichier)
{
    return pTrouve(pszFichier) == nullptr ? 1 : 0;
}

// Only code 12 is answered, with the genre as a 4-byte integer. Anything else fills the error
// passed in, not the last error, and answers 0.
int32_t CContexteEssai::bLitPropriete(const char16_t* pszFichier, int32_t, int32_t nCode,
                                      CXValeur* pValeur, CXError* pErreur)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr || nCode != 12)
    {
        if (pErreur != nullptr)
        {
            pErreur->SetNiveau(NIVEAU_ERREUR);
            pErreur->SetMessageSysteme(u"no property %1!d!", nCode);
        }
        return 0;
    }
    pValeur->SetEntier_4(p->nGenre);
    return 1;
}

int32_t CContexteEssai::bSetPlageIdentifiants(const char16_t* pszFichier, int32_t, int32_t,
                                              int64_t nBas, int64_t nHaut)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr)
        return nInconnu(pszFichier);
    p->nPlageBas = nBas;
    p->nPlageHaut = nHaut;
    return 1;
}

// Each bound is built from two 32-bit halves, the high half shifted left 32. nBasBas = 5 and
// nBasHaut = 1 give 0x100000005.
int32_t CContexteEssai::bAppliquePlage(const char16_t* pszFichier, uint32_t nBasBas,
                                       uint32_t nBasHaut, uint32_t nHautBas, uint32_t nHautHaut)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr)
        return nInconnu(pszFichier);
    p->nPlageBas = static_cast<int64_t>(uint64_t{nBasHaut} << 32 | nBasBas);
    p->nPlageHaut = static_cast<int64_t>(uint64_t{nHautHaut} << 32 | nHautBas);
    return 1;
}

// Stores the data by memo number, replacing any earlier write. Null data stores an empty string.
int32_t CContexteEssai::bEcritInfoMemo(const char16_t* pszFichier, int32_t nNumeroMemo,
                                       const void* pDonnees, uint32_t nTaille)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr)
        return nInconnu(pszFichier);
    p->InfosEcrites[nNumeroMemo] =
        pDonnees != nullptr ? std::string(static_cast<const char*>(pDonnees), nTaille) : "";
    return 1;
}

// Mode 0 reads the stamp. Any other mode swaps: with 7 stored and *pnEstampille = 9, the file
// holds 9 and the caller gets 7.
int32_t CContexteEssai::bEstampille(const char16_t* pszFichier, uintptr_t, uintptr_t, uintptr_t,
                                    int32_t* pnEstampille, int32_t nMode)
{
    stFichier* p = pTrouve(pszFichier);
    if (p == nullptr)
        return nInconnu(pszFichier);
    if (nMode == 0)
        *pnEstampille = p->nEstampille;
    else
        std::swap(p->nEstampille, *pnEstampille);
    return 1;
}

// Appends each value's text followed by \x01: the string "AB" and the integer 7 give u"AB\x01"
// u"7\x01". The item name and the last argument are ignored.
int32_t CContexteEssai::bValeurComposee(CXValeur* pResultat, const char16_t* pszFichier,
                                        const char16_t*, int32_t nNombre, const CXValeur* pValeurs,
                                        int32_t)
{
    if (pTrouve(pszFichier) == nullptr)
        return nInconnu(pszFichier);
    std::u16string s;
    for (int32_t i = 0; i < nNombre; ++i)
        s += sTexteValeur(pValeurs[i]) + u'\x01';
    pResultat->SetChaine(s.c_str());
    return 1;
}

} // namespace essai
