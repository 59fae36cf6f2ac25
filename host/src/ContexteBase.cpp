// The database context object and the file, item and accessor objects it hands out: each slot
// checks what it is given against the schema, then asks the engine.
#include "host/BaseHote.h"

#include "host/ConversionHote.h"
#include "host/ErreurHote.h"
#include "host/Slots.h"
#include "host/TexteEntier.h"
#include "host/VMHote.h"
#include "host/ValeurHote.h"

#include <platform/DeviceRoot.h>
#include <platform/Text.h>

#include <cstring>
#include <new>

namespace hote
{

namespace
{
// Each object keeps the context it came from: several contexts live side by side.
CBaseHote& Base(stObjetHote* pObjet)
{
    // The object passed must be the context's own object, laid out as stObjetContexte. Handed-out
    // objects use the template below, which reads their own pBase field instead.
    return *reinterpret_cast<stObjetContexte*>(pObjet)->pBase;
}
template <typename T> CBaseHote& Base(const T* p)
{
    return *p->pBase;
}

// Out-parameters that the caller passes as null are skipped, so a slot can be called without the
// outputs it does not need.
template <typename T> void Ecrit(T* p, T v)
{
    if (p != nullptr)
        *p = v;
}

// A text handed out, freed by slot 10.
char16_t* pszDonne(const std::u16string& s)
{
    // Allocated with new[] and ended by a zero unit. It must be freed by slot 10, whose delete[]
    // matches this new[]. It returns null when memory runs out, and callers turn that into a
    // result of 0.
    auto* p = new (std::nothrow) char16_t[s.size() + 1];
    if (p == nullptr)
        return nullptr;
    std::memcpy(p, s.data(), s.size() * 2);
    p[s.size()] = 0;
    return p;
}

// --- objects handed out ---

struct stObjetFichier
{
    // Each handed-out object starts with stObjetHote, so the header's address is also the struct's
    // address. This lets the slots receive it typed. nCompte starts at 1 when the object is
    // created.
    stObjetHote Objet;
    CBaseHote* pBase;
    int32_t nCompte;
    int nFichier;
};
struct stObjetRubrique
{
    // nFichier and nRubrique are indexes into the schema. They are checked again on each call
    // through pFichierObjet and pRubriqueObjet.
    stObjetHote Objet;
    CBaseHote* pBase;
    int32_t nCompte;
    int nFichier;
    int nRubrique;
};
struct stObjetAcces
{
    // An accessor keeps the name text rather than a stNomBase pointer, so each call can find out
    // whether that name still exists. It has no count: one release frees it.
    stObjetHote Objet;
    CBaseHote* pBase;
    std::u16string sNom;
    int nFichier;
    int nRubrique;
};

template <typename T> const stFichierSchema* pFichierObjet(const T* p)
{
    // Checked against the schema as it is now. An index past its end gives null, and callers then
    // answer 0 or null.
    const int nFichier = p->nFichier;
    const auto& tab = Base(p).Schema().tabFichiers;
    return nFichier >= 0 && static_cast<size_t>(nFichier) < tab.size()
               ? &tab[static_cast<size_t>(nFichier)]
               : nullptr;
}

// Declared here because the file object's slots create item objects before the item table is
// defined.
void* pCreeRubrique(CBaseHote* pBase, int nFichier, int nRubrique);

int32_t nPrendFichier(stObjetFichier* p)
{
    // Adds one holder and returns the new count.
    return ++p->nCompte;
}
int32_t nLibereFichier(stObjetFichier* p)
{
    // The live-object count is lowered through Base(p) before delete, because p must not be
    // touched afterwards. At zero or below the object is gone and 0 is returned.
    const int32_t n = --p->nCompte;
    if (n <= 0)
    {
        --Base(p).m_nObjetsVivants;
        delete p;
        return 0;
    }
    return n;
}
int32_t nGenreFichier(stObjetFichier* p)
{
    const stFichierSchema* pF = pFichierObjet(p);
    return pF != nullptr ? pF->nGenre : 0;
}
// The index i starts at 0. The caller owns the new item object, which starts with a count of 1.
// Slots 34 and 36 both lead here.
void* pRubriqueIndex(stObjetFichier* p, int32_t i)
{
    const stFichierSchema* pF = pFichierObjet(p);
    if (pF == nullptr || i < 0 || static_cast<size_t>(i) >= pF->tabRubriques.size())
        return nullptr;
    return pCreeRubrique(p->pBase, p->nFichier, i);
}
int32_t nNbRubriques(stObjetFichier* p)
{
    const stFichierSchema* pF = pFichierObjet(p);
    return pF != nullptr ? static_cast<int32_t>(pF->tabRubriques.size()) : 0;
}
const char16_t* pszValeurAlias(stObjetFichier*)
{
    // No alias value is ever given for a file object.
    return nullptr;
}
void Identite(stObjetFichier* p, uint8_t* pIdentite)
{
    // "QZHB", the file's number, then a hash of its name in capitals.
    if (pIdentite == nullptr)
        return;
    // The identity fills 16 bytes: the 4-byte marker, the file number in the machine's byte order,
    // then the 8-byte hash. A file missing from the schema keeps the hash's starting value.
    std::memset(pIdentite, 0, 16);
    std::memcpy(pIdentite, "QZHB", 4);
    const uint32_t nFichier = static_cast<uint32_t>(p->nFichier);
    std::memcpy(pIdentite + 4, &nFichier, 4);
    uint64_t nHache = 1469598103934665603ull;
    if (const stFichierSchema* pF = pFichierObjet(p))
    {
        // Each unit is upper-cased, XORed into the hash, then multiplied. Names that differ only
        // in case therefore give the same identity.
        for (char16_t c : pF->sNom)
            nHache = (nHache ^ static_cast<uint64_t>(towupper16(c))) * 1099511628211ull;
    }
    std::memcpy(pIdentite + 8, &nHache, 8);
}

const PFN_SLOT* pTableFichier()
{
    // The table is built once, on the first call, as a function-local static. Its size is one more
    // than the highest slot it sets, 87.
    static const CTableSlots<88> Table = [] {
        CTableSlots<88> t;
        t.Pose(8, pfnSlot(&nPrendFichier))
            .Pose(9, pfnSlot(&nLibereFichier))
            .Pose(19, pfnSlot(&nGenreFichier))
            .Pose(34, pfnSlot(&pRubriqueIndex))
            .Pose(36, pfnSlot(&pRubriqueIndex))
            .Pose(39, pfnSlot(&nNbRubriques))
            .Pose(62, pfnSlot(&pszValeurAlias))
            .Pose(87, pfnSlot(&Identite));
        return t;
    }();
    return Table.pGet();
}

const stRubriqueSchema* pRubriqueObjet(const stObjetRubrique* p)
{
    const stFichierSchema* pF = pFichierObjet(p);
    // Both the file index and the item index are checked against the current schema.
    return pF != nullptr && p->nRubrique >= 0 &&
                   static_cast<size_t>(p->nRubrique) < pF->tabRubriques.size()
               ? &pF->tabRubriques[static_cast<size_t>(p->nRubrique)]
               : nullptr;
}

int32_t nLibereRubrique(stObjetRubrique* p)
{
    const int32_t n = --p->nCompte;
    if (n <= 0)
    {
        --Base(p).m_nObjetsVivants;
        delete p;
        return 0;
    }
    return n;
}
const char16_t* pszNomRubrique(stObjetRubrique* p)
{
    const stRubriqueSchema* pR = pRubriqueObjet(p);
    // The pointer leads into the schema's own string, so it stays valid only as long as that
    // schema entry.
    return pR != nullptr ? pR->sNom.c_str() : u"";
}
// One number or mark of the item (0 for an item the schema no longer has).
template <int32_t (*pfnLit)(const stRubriqueSchema&)> int32_t nAttribut(stObjetRubrique* p)
{
    // Each reader function gives its own instance of this template, so every slot gets a plain
    // function pointer with the same signature.
    const stRubriqueSchema* pR = pRubriqueObjet(p);
    return pR != nullptr ? pfnLit(*pR) : 0;
}
int32_t nDimension(const stRubriqueSchema& R)
{
    return R.nDimension;
}
int32_t nTaille(const stRubriqueSchema& R)
{
    return R.nTaille;
}
int32_t nType(const stRubriqueSchema& R)
{
    return R.nType;
}
int32_t bMemo(const stRubriqueSchema& R)
{
    return R.bMemo ? 1 : 0;
}
int32_t nNbSousRubriques(const stRubriqueSchema& R)
{
    return static_cast<int32_t>(R.tabSousRubriques.size());
}
int32_t bUnique(const stRubriqueSchema& R)
{
    return R.bUnique ? 1 : 0;
}
int32_t bCle(const stRubriqueSchema& R)
{
    return R.bCle ? 1 : 0;
}
int32_t bComposite(const stRubriqueSchema& R)
{
    return R.bComposite ? 1 : 0;
}
int32_t bMemoBinaire(const stRubriqueSchema& R)
{
    return R.bMemoBinaire() ? 1 : 0;
}
void* pSousRubrique(stObjetRubrique* p, int32_t n)
{
    const stRubriqueSchema* pR = pRubriqueObjet(p);
    // The index n starts at 1 here, unlike slot 34. For example, with 3 sub-items only n = 1 to 3
    // give an object, and 0 or 4 give null.
    if (pR == nullptr || n < 1 || static_cast<size_t>(n) > pR->tabSousRubriques.size())
        return nullptr;
    return pCreeRubrique(p->pBase, p->nFichier, pR->tabSousRubriques[static_cast<size_t>(n) - 1]);
}

const PFN_SLOT* pTableRubrique()
{
    static const CTableSlots<64> Table = [] {
        CTableSlots<64> t;
        t.Pose(9, pfnSlot(&nLibereRubrique))
            .Pose(16, pfnSlot(&pszNomRubrique))
            .Pose(18, pfnSlot(&nAttribut<&nDimension>))
            .Pose(20, pfnSlot(&nAttribut<&nTaille>))
            .Pose(21, pfnSlot(&nAttribut<&nType>))
            .Pose(25, pfnSlot(&nAttribut<&bMemo>))
            .Pose(28, pfnSlot(&nAttribut<&nNbSousRubriques>))
            .Pose(29, pfnSlot(&nAttribut<&bUnique>))
            .Pose(30, pfnSlot(&nAttribut<&bCle>))
            .Pose(32, pfnSlot(&nAttribut<&bComposite>))
            .Pose(41, pfnSlot(&nAttribut<&bMemoBinaire>))
            .Pose(63, pfnSlot(&pSousRubrique));
        return t;
    }();
    return Table.pGet();
}

void* pCreeRubrique(CBaseHote* pBase, int nFichier, int nRubrique)
{
    // Built with the item table and its type text. Its count starts at 1, and the context's
    // live-object count goes up only when the allocation succeeds.
    auto* p = new (std::nothrow)
        stObjetRubrique{{pTableRubrique(), "IXRubriqueTQ"}, pBase, 1, nFichier, nRubrique};
    if (p != nullptr)
        ++Base(p).m_nObjetsVivants;
    return p;
}

// Accessors find their name again at each call: a name removed makes them invalid.
stNomBase* pNomAcces(stObjetAcces* p)
{
    // The accessor is valid only while its name exists and still belongs to the same file, so a
    // name declared again on another file also makes it invalid.
    stNomBase* pNom = Base(p).pNom(p->sNom.c_str());
    return pNom != nullptr && pNom->nFichier == p->nFichier ? pNom : nullptr;
}

int32_t nColonneElement(const stRubriqueSchema& R, int32_t n)
{
    // Elements are numbered from 1. The index -1 is accepted only for a single-element item. For
    // example, with nColonne 5 and dimension 3: n = 2 gives 6, while n = 4 and n = -1 both give
    // -1.
    if (n == -1 && R.nDimension == 1)
        return R.nColonne;
    if (n < 1 || n > R.nDimension)
        return -1;
    return R.nColonne + n - 1;
}

int32_t nLitElement(stObjetAcces* p, void* pValeur, int32_t n, int32_t)
{
    // Any non-zero answer from nSlot for 1006 ends the call with 0 before anything is read.
    if (Base(p).nSlot(1006) != 0)
        return 0;
    stNomBase* pNom = pNomAcces(p);
    if (pNom == nullptr || pValeur == nullptr)
    {
        Base(p).Echec(u"accessor: the name " + p->sNom + u" is gone");
        return 0;
    }
    const stRubriqueSchema& R =
        Base(p).Fichier(*pNom).tabRubriques[static_cast<size_t>(p->nRubrique)];
    // A composite item is read only as element -1 or 1. Its value is built from the current cells
    // of its sub-items, in the same text form that slot 404 produces.
    if (R.bComposite)
    {
        if (n != -1 && n != 1)
            return 0;
        std::vector<stCellule> tab;
        for (int nSous : R.tabSousRubriques)
            tab.push_back(pNom->tabValeurs[static_cast<size_t>(
                Base(p).Fichier(*pNom).tabRubriques[static_cast<size_t>(nSous)].nColonne)]);
        stPivot v;
        v.nGenre = stPivot::TEXTE;
        v.sTexte = sValeurComposite(tab);
        int32_t nStatut;
        return bPoseValeur(pValeur, v, TYPE_TEXTE, nStatut) ? 1 : 0;
    }
    // Any read failure, including a bad element index, is reported and gives 0.
    const int32_t nColonne = nColonneElement(R, n);
    if (nColonne < 0 ||
        !Base(p).bCelluleVersValeur(R, pNom->tabValeurs[static_cast<size_t>(nColonne)], pValeur))
    {
        Base(p).Echec(u"accessor: element " + sTexteEntier(n) + u" of " + R.sNom +
                      u" cannot be read");
        return 0;
    }
    return 1;
}

int32_t nEcritElement(stObjetAcces* p, const void* pValeur, int32_t n, int32_t)
{
    if (Base(p).nSlot(1008) != 0)
        return 0;
    stNomBase* pNom = pNomAcces(p);
    if (pNom == nullptr)
    {
        Base(p).Echec(u"accessor: the name " + p->sNom + u" is gone");
        return 0;
    }
    const stRubriqueSchema& R =
        Base(p).Fichier(*pNom).tabRubriques[static_cast<size_t>(p->nRubrique)];
    // Composite items cannot be written through an accessor, because nColonne is -1 for them.
    // Binary memos are refused as well.
    const int32_t nColonne = R.bComposite ? -1 : nColonneElement(R, n);
    stCellule c;
    std::u16string sErreur;
    if (nColonne < 0 || R.bMemoBinaire() || !Base(p).bValeurVersCellule(R, pValeur, c, sErreur))
    {
        // The value's own reason when it has one.
        Base(p).Echec(!sErreur.empty() ? sErreur
                                       : u"accessor: element " + sTexteEntier(n) + u" of " +
                                             R.sNom + u" cannot be written");
        return 0;
    }
    // The cell is replaced only after the conversion succeeded, so a failed write leaves the old
    // value in place.
    pNom->tabValeurs[static_cast<size_t>(nColonne)] = std::move(c);
    return 1;
}

int32_t bAccesValide(stObjetAcces* p)
{
    return pNomAcces(p) != nullptr ? 1 : 0;
}

void LibereAcces(stObjetAcces* p)
{
    // Accessors are not counted: this single call lowers the live-object count and frees the
    // accessor.
    --Base(p).m_nObjetsVivants;
    delete p;
}

const PFN_SLOT* pTableAcces()
{
    // 15 entries, so that slot 14 fits.
    static const CTableSlots<15> Table = [] {
        CTableSlots<15> t;
        t.Pose(6, pfnSlot(&nLitElement))
            .Pose(8, pfnSlot(&nEcritElement))
            .Pose(13, pfnSlot(&bAccesValide))
            .Pose(14, pfnSlot(&LibereAcces));
        return t;
    }();
    return Table.pGet();
}

// --- the context's slots ---

#define QZ_DEBUT_SLOT(n)                                                                           \
    if (Base(pObjet).nSlot(n) != 0)                                                                \
    return 0

int32_t nFinParcours(stObjetHote* pObjet)
{
    // Every slot that starts with QZ_DEBUT_SLOT first asks nSlot with its own number and returns 0
    // on any non-zero answer. This slot pairs with slot 151: ending a walk that was never begun is
    // an error.
    QZ_DEBUT_SLOT(6);
    if (Base(pObjet).m_nParcours == 0)
    {
        Base(pObjet).Echec(u"no record walk to end");
        return 0;
    }
    --Base(pObjet).m_nParcours;
    return 1;
}

int32_t nSlot8(stObjetHote* pObjet)
{
    // The call is only counted and logged, and it always answers 1.
    ++Base(pObjet).m_nAppelsSlot8;
    CVMHote::Instance().Journalise("database context slot 8");
    return 1;
}

void LibereTexte(stObjetHote*, char16_t** ppsz)
{
    if (ppsz == nullptr)
        return;
    // The caller's pointer is set to null after the delete, so a second call deletes null, which
    // does nothing.
    delete[] * ppsz;
    *ppsz = nullptr;
}

const stRubriqueSchema* pMemo(stObjetHote* pObjet, stNomBase* pNom, const char16_t* pszRubrique)
{
    // A missing item passes through as null; an item that exists but is no memo is reported here.
    const stRubriqueSchema* pR = Base(pObjet).pRubrique(*pNom, pszRubrique);
    if (pR != nullptr && !pR->bMemo)
    {
        Base(pObjet).Echec(pR->sNom + u" is no memo");
        return nullptr;
    }
    return pR;
}

int32_t nEcritMemo(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t* pszRubrique,
                   const void* pDonnees, uint32_t nTaille)
{
    QZ_DEBUT_SLOT(12);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 12);
    const stRubriqueSchema* pR = pNom != nullptr ? pMemo(pObjet, pNom, pszRubrique) : nullptr;
    // Null data is accepted only with size 0, and that gives an empty memo.
    if (pR == nullptr || (pDonnees == nullptr && nTaille != 0))
        return 0;
    stCellule& c = pNom->tabValeurs[static_cast<size_t>(pR->nColonne)];
    const auto* p = static_cast<const uint8_t*>(pDonnees);
    // The bytes are copied, so the caller may free its buffer when the call returns.
    c.o.assign(p, p + nTaille);
    return 1;
}

int32_t nLitMemo(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t* pszRubrique,
                 const void** ppDonnees, uint32_t* pnTaille)
{
    // The outputs are cleared before any check, so every failure leaves null and 0.
    Ecrit<const void*>(ppDonnees, nullptr);
    Ecrit<uint32_t>(pnTaille, 0);
    QZ_DEBUT_SLOT(13);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 13);
    const stRubriqueSchema* pR = pNom != nullptr ? pMemo(pObjet, pNom, pszRubrique) : nullptr;
    if (pR == nullptr)
        return 0;
    // The bytes are copied into tabMemoSortie so that the pointer handed out does not depend on
    // the record's cells. It stays valid until the next memo read through this name replaces that
    // copy.
    pNom->tabMemoSortie = pNom->tabValeurs[static_cast<size_t>(pR->nColonne)].o;
    // An empty memo still answers 1, with null and 0 as outputs.
    if (!pNom->tabMemoSortie.empty())
    {
        Ecrit<const void*>(ppDonnees, pNom->tabMemoSortie.data());
        Ecrit<uint32_t>(pnTaille, static_cast<uint32_t>(pNom->tabMemoSortie.size()));
    }
    return 1;
}

int32_t nAjoute(stObjetHote* pObjet, const char16_t* pszFichier, int32_t nOptions)
{
    QZ_DEBUT_SLOT(16);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 16);
    // bEcrit is called with true to add a record here; slot 97 calls it with false to change one.
    return pNom != nullptr && Base(pObjet).bEcrit(*pNom, true, nOptions) ? 1 : 0;
}

int32_t nDeclareAlias(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t* pszAlias,
                      int32_t)
{
    QZ_DEBUT_SLOT(17);
    return Base(pObjet).bDeclareNom(pszFichier, pszAlias, stNomBase::ALIAS) ? 1 : 0;
}

int32_t nRetireAlias(stObjetHote* pObjet, const char16_t* pszAlias)
{
    QZ_DEBUT_SLOT(18);
    return Base(pObjet).bRetireNom(pszAlias, stNomBase::ALIAS) ? 1 : 0;
}

stNomBase* pAlias(stObjetHote* pObjet, const char16_t* pszAlias, int nSlot)
{
    stNomBase* pNom = Base(pObjet).pNomConnu(pszAlias, nSlot);
    // The name must exist and be of ALIAS kind. Names of other kinds are reported and give null.
    if (pNom != nullptr && pNom->nGenre != stNomBase::ALIAS)
    {
        Base(pObjet).Echec(pNom->sNom + u" is no alias");
        return nullptr;
    }
    return pNom;
}

int32_t nValeurAlias1(stObjetHote* pObjet, const char16_t* pszAlias, const char16_t* pszValeur)
{
    QZ_DEBUT_SLOT(26);
    stNomBase* pNom = pAlias(pObjet, pszAlias, 26);
    if (pNom == nullptr)
        return 0;
    pNom->sValeur1 = pszValeur != nullptr ? pszValeur : u"";
    return 1;
}

int32_t nValeurAlias2(stObjetHote* pObjet, const char16_t* pszAlias, const char16_t* pszValeur)
{
    QZ_DEBUT_SLOT(27);
    stNomBase* pNom = pAlias(pObjet, pszAlias, 27);
    if (pNom == nullptr)
        return 0;
    pNom->sValeur2 = pszValeur != nullptr ? pszValeur : u"";
    return 1;
}

int32_t nCopie(stObjetHote* pObjet, const char16_t* pszDestination, const char16_t* pszSource,
               uintptr_t, uintptr_t, int32_t)
{
    QZ_DEBUT_SLOT(30);
    stNomBase* pDestination = Base(pObjet).pNomConnu(pszDestination, 30);
    stNomBase* pSource = Base(pObjet).pNomConnu(pszSource, 30);
    if (pDestination == nullptr || pSource == nullptr)
        return 0;
    // Whole value rows are copied, so both names must share one file and thus one column layout.
    if (pDestination->nFichier != pSource->nFichier)
    {
        Base(pObjet).Echec(u"copy between names of different files");
        return 0;
    }
    pDestination->tabValeurs = pSource->tabValeurs;
    return 1;
}

int32_t nCreeVue(stObjetHote* pObjet, const char16_t* pszVue, const char16_t* pszFichier,
                 const char16_t* pszRubriques, uintptr_t, uintptr_t, int32_t, int32_t)
{
    QZ_DEBUT_SLOT(34);
    // Only "*" is accepted; a view is then declared as a new name of kind VUE on the file.
    if (pszRubriques == nullptr || std::u16string_view(pszRubriques) != u"*")
    {
        Base(pObjet).Echec(u"a view takes every item (\"*\")");
        return 0;
    }
    return Base(pObjet).bDeclareNom(pszFichier, pszVue, stNomBase::VUE) ? 1 : 0;
}

int32_t nSupprimeVue(stObjetHote* pObjet, const char16_t* pszVue)
{
    QZ_DEBUT_SLOT(41);
    return Base(pObjet).bRetireNom(pszVue, stNomBase::VUE) ? 1 : 0;
}

int32_t nSansTampon(stObjetHote* pObjet, int32_t* pbDrapeau, const char16_t* pszFichier)
{
    QZ_DEBUT_SLOT(45);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 45);
    if (pNom == nullptr)
        return 0;
    // The flag is 0 only when the file keeps engine stamps and the name has a current record, that
    // is, when nPosition is not 0. Otherwise it is 1.
    Ecrit(pbDrapeau, Base(pObjet).Fichier(*pNom).bTampon() && pNom->nPosition != 0 ? 0 : 1);
    return 1;
}

int32_t nErreurLecture(stObjetHote* pObjet, int32_t* pbDrapeau, int32_t)
{
    // These flag slots do not call nSlot first; they always answer 1.
    Ecrit(pbDrapeau, Base(pObjet).m_bErreurLecture ? 1 : 0);
    return 1;
}

int32_t nDoublon(stObjetHote* pObjet, int32_t* pbDrapeau)
{
    Ecrit(pbDrapeau, Base(pObjet).m_bDoublon ? 1 : 0);
    return 1;
}

int32_t nIntegrite(stObjetHote* pObjet, int32_t* pbDrapeau)
{
    Ecrit(pbDrapeau, Base(pObjet).m_bIntegrite ? 1 : 0);
    return 1;
}

int32_t nEtat(stObjetHote* pObjet, int32_t* pnEtat, const char16_t* pszFichier, uintptr_t,
              uintptr_t)
{
    QZ_DEBUT_SLOT(53);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 53);
    // A name without a current record is reported. An unknown name gives 0 without a message from
    // this code.
    if (pNom == nullptr || pNom->nPosition == 0)
    {
        if (pNom != nullptr)
            Base(pObjet).Echec(u"no current record of " + pNom->sNom);
        return 0;
    }
    Ecrit(pnEtat, pNom->nEtat);
    return 1;
}

int32_t nInfoMemo(stObjetHote* pObjet, char16_t** ppsz, const char16_t* pszFichier,
                  const char16_t* pszRubrique)
{
    Ecrit<char16_t*>(ppsz, nullptr);
    QZ_DEBUT_SLOT(73);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 73);
    const stRubriqueSchema* pR = pNom != nullptr ? pMemo(pObjet, pNom, pszRubrique) : nullptr;
    if (pR == nullptr || ppsz == nullptr)
        return 0;
    // The text comes from the memo's info column, in the form built by bInfoMemoDepuisBloc. An
    // empty info text answers 1 with a null output.
    const std::u16string& s = pNom->tabValeurs[static_cast<size_t>(pR->nColonneInfo)].s;
    if (s.empty())
        return 1;
    *ppsz = pszDonne(s);
    return *ppsz != nullptr ? 1 : 0;
}

int32_t nListeFichiers(stObjetHote* pObjet, char16_t** ppsz, int32_t)
{
    Ecrit<char16_t*>(ppsz, nullptr);
    QZ_DEBUT_SLOT(83);
    if (ppsz == nullptr)
        return 0;
    std::u16string s;
    for (const stFichierSchema& F : Base(pObjet).Schema().tabFichiers)
        s += (s.empty() ? u"" : u"\r\n") + F.sNom;
    *ppsz = pszDonne(s);
    return *ppsz != nullptr ? 1 : 0;
}

const stRubriqueSchema* pIdentifiant(const stFichierSchema& F)
{
    // The first item with bIdentifiant is used; the others are ignored.
    for (const stRubriqueSchema& R : F.tabRubriques)
    {
        if (R.bIdentifiant())
            return &R;
    }
    return nullptr;
}

int32_t nLitParIdentifiant(stObjetHote* pObjet, const char16_t* pszFichier, uint32_t nBas,
                           uint32_t nHaut, int32_t)
{
    QZ_DEBUT_SLOT(89);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 89);
    if (pNom == nullptr)
        return 0;
    const stRubriqueSchema* pR = pIdentifiant(Base(pObjet).Fichier(*pNom));
    if (pR == nullptr)
    {
        Base(pObjet).Echec(Base(pObjet).Fichier(*pNom).sNom + u" has no automatic identifier");
        return 0;
    }
    stCellule c;
    // The 64-bit identifier is built from two 32-bit halves. For example, nHaut 1 and nBas 5 give
    // 4294967301.
    c.n = static_cast<int64_t>((uint64_t{nHaut} << 32) | nBas);
    pNom->bRecherche = false;
    // The condition names the column as c followed by its number; for example, column 3 gives c3 =
    // ?1. The cell is passed alongside as the value for ?1.
    return Base(pObjet).bLit(*pNom, "c" + std::to_string(pR->nColonne) + " = ?1", {c}, "_id") ? 1
                                                                                              : 0;
}

int32_t nLitPremier(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t* pszRubrique,
                    int32_t)
{
    QZ_DEBUT_SLOT(92);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 92);
    const stRubriqueSchema* pR =
        pNom != nullptr ? Base(pObjet).pRubrique(*pNom, pszRubrique) : nullptr;
    return pR != nullptr && Base(pObjet).bLitPremier(*pNom, *pR) ? 1 : 0;
}

int32_t nLitSuivant(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t* pszRubrique,
                    int32_t)
{
    QZ_DEBUT_SLOT(95);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 95);
    if (pNom == nullptr)
        return 0;
    // Without an item, slot 95 goes on with the current search, like slot 127.
    if (pszRubrique == nullptr)
        return Base(pObjet).bCherche(*pNom, nullptr, nullptr, true) ? 1 : 0;
    const stRubriqueSchema* pR = Base(pObjet).pRubrique(*pNom, pszRubrique);
    return pR != nullptr && Base(pObjet).bLitSuivant(*pNom, *pR) ? 1 : 0;
}

int32_t nModifie(stObjetHote* pObjet, const char16_t* pszFichier, uintptr_t, uintptr_t,
                 int32_t nOptions)
{
    QZ_DEBUT_SLOT(97);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 97);
    return pNom != nullptr && Base(pObjet).bEcrit(*pNom, false, nOptions) ? 1 : 0;
}

int32_t nNombre(stObjetHote* pObjet, int32_t* pn, const char16_t* pszFichier, int32_t)
{
    QZ_DEBUT_SLOT(98);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 98);
    int32_t n = 0;
    if (pNom == nullptr || !Base(pObjet).bCompte(*pNom, n))
        return 0;
    Ecrit(pn, n);
    return 1;
}

int32_t nIdentifiant(stObjetHote* pObjet, int64_t* pn, const char16_t* pszFichier)
{
    QZ_DEBUT_SLOT(99);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 99);
    if (pNom == nullptr)
        return 0;
    const stRubriqueSchema* pR = pIdentifiant(Base(pObjet).Fichier(*pNom));
    // A file without an identifier item writes 0 and still answers 1.
    Ecrit<int64_t>(pn, pR != nullptr ? pNom->tabValeurs[static_cast<size_t>(pR->nColonne)].n : 0);
    return 1;
}

int32_t nMarque(stObjetHote* pObjet, const char16_t* pszFichier, uintptr_t, uintptr_t, int32_t)
{
    QZ_DEBUT_SLOT(109);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 109);
    return pNom != nullptr && Base(pObjet).bMarque(*pNom) ? 1 : 0;
}

int32_t nVide(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t* pszRubriques)
{
    QZ_DEBUT_SLOT(110);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 110);
    if (pNom == nullptr)
        return 0;
    if (pszRubriques != nullptr && std::u16string_view(pszRubriques) == u"*")
    {
        // Emptying every item keeps nPosition, so the name stays on its current record.
        const int64_t nPosition = pNom->nPosition;
        Base(pObjet).Vide(*pNom);
        pNom->nPosition = nPosition;
        return 1;
    }
    const stRubriqueSchema* pR = Base(pObjet).pRubrique(*pNom, pszRubriques);
    // Composite items have no columns of their own, so they cannot be emptied one by one.
    if (pR == nullptr || pR->bComposite)
        return 0;
    const stFichierSchema& F = Base(pObjet).Fichier(*pNom);
    // Each element column is rebuilt from the file's column entry, with the other fields zero or
    // empty. For example, dimension 3 at column 5 resets columns 5, 6 and 7. A memo's info text is
    // cleared as well.
    for (int n = 0; n < pR->nDimension; ++n)
        pNom->tabValeurs[static_cast<size_t>(pR->nColonne + n)] =
            stCellule{F.tabColonnes[static_cast<size_t>(pR->nColonne + n)], 0, 0, {}, {}};
    if (pR->nColonneInfo >= 0)
        pNom->tabValeurs[static_cast<size_t>(pR->nColonneInfo)].s.clear();
    return 1;
}

int32_t nSuivantRecherche(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t*, int32_t)
{
    QZ_DEBUT_SLOT(127);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 127);
    return pNom != nullptr && Base(pObjet).bCherche(*pNom, nullptr, nullptr, true) ? 1 : 0;
}

int32_t nSupprime(stObjetHote* pObjet, const char16_t* pszFichier, uintptr_t, int32_t)
{
    QZ_DEBUT_SLOT(128);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 128);
    return pNom != nullptr && Base(pObjet).bSupprime(*pNom) ? 1 : 0;
}

int32_t nTrouve(stObjetHote* pObjet, int32_t* pbTrouve, const char16_t* pszFichier)
{
    QZ_DEBUT_SLOT(130);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 130);
    if (pNom == nullptr)
        return 0;
    Ecrit(pbTrouve, pNom->bTrouve ? 1 : 0);
    return 1;
}

int32_t nDebutParcours(stObjetHote* pObjet)
{
    QZ_DEBUT_SLOT(151);
    // Walks may nest; each begin must be matched by slot 6.
    ++Base(pObjet).m_nParcours;
    return 1;
}

int32_t nTexteAlias(stObjetHote* pObjet, const char16_t* pszAlias, const char16_t* pszTexte)
{
    QZ_DEBUT_SLOT(215);
    stNomBase* pNom = pAlias(pObjet, pszAlias, 215);
    if (pNom == nullptr)
        return 0;
    pNom->sTexte = pszTexte != nullptr ? pszTexte : u"";
    return 1;
}

int32_t nChercheSlot(stObjetHote* pObjet, int nSlot, const char16_t* pszFichier,
                     const char16_t* pszRubrique, const void* pValeur)
{
    // Slots 250 and 252 both come here and call bCherche the same way. They differ only in the
    // slot number passed to nSlot and pNomConnu.
    QZ_DEBUT_SLOT(nSlot);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, nSlot);
    const stRubriqueSchema* pR =
        pNom != nullptr ? Base(pObjet).pRubrique(*pNom, pszRubrique) : nullptr;
    return pR != nullptr && Base(pObjet).bCherche(*pNom, pR, pValeur, false) ? 1 : 0;
}

int32_t nCherche(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t* pszRubrique,
                 const void* pValeur, int32_t)
{
    return nChercheSlot(pObjet, 250, pszFichier, pszRubrique, pValeur);
}

int32_t nChercheTous(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t* pszRubrique,
                     const void* pValeur, int32_t)
{
    return nChercheSlot(pObjet, 252, pszFichier, pszRubrique, pValeur);
}

void* pAcces(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t* pszRubrique)
{
    if (Base(pObjet).nSlot(260) != 0)
        return nullptr;
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 260);
    const stRubriqueSchema* pR =
        pNom != nullptr ? Base(pObjet).pRubrique(*pNom, pszRubrique) : nullptr;
    if (pR == nullptr)
        return nullptr;
    // The accessor keeps the name's text, its file and the item's index looked up by name. Slot 14
    // frees it.
    auto* p = new (std::nothrow) stObjetAcces{{pTableAcces(), "IXAccesRubriqueTQ"},
                                              &Base(pObjet),
                                              pNom->sNom,
                                              pNom->nFichier,
                                              Base(pObjet).Fichier(*pNom).nRubrique(pR->sNom)};
    if (p != nullptr)
        ++Base(pObjet).m_nObjetsVivants;
    return p;
}

void* pObjetFichier(stObjetHote* pObjet, const char16_t* pszFichier)
{
    if (Base(pObjet).nSlot(261) != 0)
        return nullptr;
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 261);
    if (pNom == nullptr)
        return nullptr;
    // The file object starts with a count of 1, and slot 9 frees it when the count falls to zero.
    auto* p = new (std::nothrow)
        stObjetFichier{{pTableFichier(), "IXFichierTQ"}, &Base(pObjet), 1, pNom->nFichier};
    if (p != nullptr)
        ++Base(pObjet).m_nObjetsVivants;
    return p;
}

void* pDerniereErreur(stObjetHote* pObjet)
{
    return Base(pObjet).pDerniereErreur();
}

int32_t bAppartient(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t* pszRubrique)
{
    QZ_DEBUT_SLOT(289);
    // pNom is used here, not pNomConnu. An unknown file or item simply answers 0.
    const stNomBase* pNom = Base(pObjet).pNom(pszFichier);
    return pNom != nullptr && pszRubrique != nullptr &&
                   Base(pObjet).Fichier(*pNom).nRubrique(pszRubrique) >= 0
               ? 1
               : 0;
}

int32_t bInconnu(stObjetHote* pObjet, const char16_t* pszFichier)
{
    // A call refused by nSlot also reads as unknown.
    if (Base(pObjet).nSlot(290) != 0)
        return 1;
    return Base(pObjet).pNom(pszFichier) == nullptr ? 1 : 0;
}

int32_t nPropriete(stObjetHote* pObjet, const char16_t* pszFichier, int32_t nMode, int32_t nCode,
                   void* pValeur, void* pErreur)
{
    QZ_DEBUT_SLOT(292);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 292);
    if (pNom == nullptr || pValeur == nullptr)
    {
        RenseigneErreur(pErreur, 3, u"unknown file");
        return 0;
    }
    const stFichierSchema& F = Base(pObjet).Fichier(*pNom);
    stPivot v;
    int32_t nType = TYPE_TEXTE;
    v.nGenre = stPivot::TEXTE;
    // Code 12 gives the file's kind as a 4-byte integer. For example, kind 3 is posed as 3 000 000
    // millionths. The pivot is reset first so that it no longer carries the text kind.
    if (nCode == 12)
    {
        v = stPivot{};
        v.nMillioniemes = static_cast<i128>(F.nGenre) * 1'000'000;
        nType = TYPE_ENTIER4;
    }
    else if (nCode == 93)
        v.sTexte = F.sTexte;
    else if ((nCode == 1 || nCode == 2) && nMode == -1)
    {
        // The alias values of a file: its name, and its identifier item (empty when none).
        const stRubriqueSchema* pR = pIdentifiant(F);
        v.sTexte = nCode == 1 ? F.sNom : (pR != nullptr ? pR->sNom : u"");
    }
    else
    {
        // An unknown code is reported twice: through Echec and through the error object, with code
        // 3.
        const std::u16string sMessage =
            u"unknown property " + sTexteEntier(nCode) + u" of " + F.sNom;
        Base(pObjet).Echec(sMessage);
        RenseigneErreur(pErreur, 3, sMessage);
        return 0;
    }
    int32_t nStatut;
    return bPoseValeur(pValeur, v, nType, nStatut) ? 1 : 0;
}

int32_t nFixePlage(stObjetHote* pObjet, const char16_t* pszFichier, int32_t, int32_t, int64_t nBas,
                   int64_t nHaut)
{
    QZ_DEBUT_SLOT(298);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 298);
    // The range is set on the file itself, not on the name, so it applies to every name on that
    // file.
    return pNom != nullptr && Base(pObjet).bFixePlage(pNom->nFichier, nBas, nHaut) ? 1 : 0;
}

int32_t nRubriqueParcours(stObjetHote* pObjet, const char16_t* pszFichier, char16_t** ppsz)
{
    Ecrit<char16_t*>(ppsz, nullptr);
    QZ_DEBUT_SLOT(311);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 311);
    if (pNom == nullptr || ppsz == nullptr)
        return 0;
    const std::u16string& s = Base(pObjet).Fichier(*pNom).sParcours;
    if (s.empty())
        return 1;
    *ppsz = pszDonne(s);
    return *ppsz != nullptr ? 1 : 0;
}

int32_t nAppliquePlage(stObjetHote* pObjet, const char16_t* pszFichier, uint32_t nBasBas,
                       uint32_t nBasHaut, uint32_t nHautBas, uint32_t nHautHaut)
{
    QZ_DEBUT_SLOT(380);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 380);
    // Each bound is built from two 32-bit halves. For example, nBasBas 10, nBasHaut 0, nHautBas 20
    // and nHautHaut 0 give the range 10 to 20.
    return pNom != nullptr &&
                   Base(pObjet).bFixePlage(
                       pNom->nFichier, static_cast<int64_t>((uint64_t{nBasHaut} << 32) | nBasBas),
                       static_cast<int64_t>((uint64_t{nHautHaut} << 32) | nHautBas))
               ? 1
               : 0;
}

int32_t nEcritInfoMemo(stObjetHote* pObjet, const char16_t* pszFichier, int32_t nMemo,
                       const void* pDonnees, uint32_t nTaille)
{
    QZ_DEBUT_SLOT(382);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 382);
    if (pNom == nullptr)
        return 0;
    for (const stRubriqueSchema& R : Base(pObjet).Fichier(*pNom).tabRubriques)
    {
        // The first memo item whose memo number matches gets the block. If none matches, the call
        // is reported and gives 0.
        if (!R.bMemo || R.nMemo != nMemo)
            continue;
        std::u16string s;
        if (pDonnees == nullptr ||
            !bInfoMemoDepuisBloc(static_cast<const uint8_t*>(pDonnees), nTaille, s))
        {
            Base(pObjet).Echec(u"malformed memo information for " + R.sNom);
            return 0;
        }
        pNom->tabValeurs[static_cast<size_t>(R.nColonneInfo)].s = s;
        return 1;
    }
    Base(pObjet).Echec(u"no memo " + sTexteEntier(nMemo) + u" in " +
                       Base(pObjet).Fichier(*pNom).sNom);
    return 0;
}

int32_t nTampon(stObjetHote* pObjet, const char16_t* pszFichier, uintptr_t, uintptr_t, uintptr_t,
                int32_t* pnTampon, int32_t nMode)
{
    QZ_DEBUT_SLOT(403);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 403);
    if (pNom == nullptr || pnTampon == nullptr)
        return 0;
    if (!Base(pObjet).Fichier(*pNom).bTampon() || pNom->nPosition == 0)
    {
        Base(pObjet).Echec(u"no engine stamp on the current record of " + pNom->sNom);
        return 0;
    }
    // Mode 1 sets the stamp from *pnTampon first. Every mode then writes the name's current stamp
    // back to *pnTampon.
    if (nMode == 1)
    {
        if (!Base(pObjet).bFixeTampon(*pNom, *pnTampon))
            return 0;
    }
    *pnTampon = pNom->nTampon;
    return 1;
}

int32_t nCleComposite(stObjetHote* pObjet, void* pSortie, const char16_t* pszFichier,
                      const char16_t* pszRubrique, int32_t nNombre, const uint8_t* tabValeurs,
                      int32_t)
{
    QZ_DEBUT_SLOT(404);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 404);
    const stRubriqueSchema* pR =
        pNom != nullptr ? Base(pObjet).pRubrique(*pNom, pszRubrique) : nullptr;
    if (pR == nullptr || pSortie == nullptr)
        return 0;
    // The number of values must equal the number of sub-items.
    if (!pR->bComposite || nNombre != static_cast<int32_t>(pR->tabSousRubriques.size()) ||
        tabValeurs == nullptr)
    {
        Base(pObjet).Echec(pR->sNom + u" is no composite of " + sTexteEntier(nNombre) + u" parts");
        return 0;
    }
    const stFichierSchema& F = Base(pObjet).Fichier(*pNom);
    std::vector<stCellule> tab;
    for (int32_t i = 0; i < nNombre; ++i)
    {
        const stRubriqueSchema& Sous =
            F.tabRubriques[static_cast<size_t>(pR->tabSousRubriques[static_cast<size_t>(i)])];
        stCellule c;
        std::u16string sErreur;
        // The values lie packed in a row, each valeur::TAILLE bytes long: value i starts at i
        // times TAILLE. Each is converted against its own sub-item.
        if (!Base(pObjet).bValeurVersCellule(
                Sous, tabValeurs + static_cast<size_t>(i) * valeur::TAILLE, c, sErreur))
        {
            Base(pObjet).Echec(sErreur);
            return 0;
        }
        tab.push_back(c);
    }
    stPivot v;
    v.nGenre = stPivot::TEXTE;
    v.sTexte = sValeurComposite(tab);
    int32_t nStatut;
    return bPoseValeur(pSortie, v, TYPE_TEXTE, nStatut) ? 1 : 0;
}

int32_t nCompteParcours(stObjetHote* pObjet, int32_t, const char16_t* pszFichier, uintptr_t,
                        int32_t nNombre, int32_t* pnPrecedent)
{
    QZ_DEBUT_SLOT(432);
    stNomBase* pNom = Base(pObjet).pNomConnu(pszFichier, 432);
    if (pNom == nullptr)
        return 0;
    // The per-file count is swapped: the caller gets the old value and nNombre replaces it.
    int32_t& nCompte = Base(pObjet).m_tabCompte432[pNom->nFichier];
    Ecrit(pnPrecedent, nCompte);
    nCompte = nNombre;
    return 1;
}

// --- attaching a context to a database ---

std::u16string sTexteOuVide(const char16_t* psz)
{
    // A null text becomes an empty string, so the calls below always get a string.
    return psz != nullptr ? psz : u"";
}

int32_t nPrepareFichier(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t*)
{
    CBaseHote& B = Base(pObjet);
    // Only files the schema knows can be prepared. A file it does not know is reported with its
    // name.
    if (B.Schema().nFichier(sTexteOuVide(pszFichier)) < 0)
    {
        B.Echec(u"slot 31: unknown file \"" + sTexteOuVide(pszFichier) + u"\"");
        return 0;
    }
    B.m_tabPrepares.push_back(pszFichier);
    return 1;
}

int32_t nDeclareFichier(stObjetHote* pObjet, const char16_t* pszChemin, const char16_t* pszFichier,
                        const char16_t* pszTroisieme)
{
    return Base(pObjet).bDeclareFichier(sTexteOuVide(pszChemin), sTexteOuVide(pszFichier),
                                        sTexteOuVide(pszTroisieme))
               ? 1
               : 0;
}

int32_t nFiltre(stObjetHote* pObjet, char16_t** ppszTexte, const char16_t* pszFichier,
                const char16_t* pszFiltre)
{
    // The output is cleared first. The text is handed out only when the caller gave a place for
    // it, and slot 10 frees it.
    Ecrit<char16_t*>(ppszTexte, nullptr);
    std::u16string sTexte;
    if (!Base(pObjet).bFiltre(pszFichier, pszFiltre, sTexte))
        return 0;
    if (ppszTexte != nullptr)
        *ppszTexte = pszDonne(sTexte);
    return 1;
}

int32_t nDecritAnalyse(stObjetHote* pObjet, int32_t* pnFichiers, const char16_t* pszFichiers,
                       int32_t, int32_t)
{
    CBaseHote& B = Base(pObjet);
    if (pszFichiers == nullptr || std::u16string_view(pszFichiers) != u"*")
    {
        B.Echec(u"slot 96 takes every file (\"*\")");
        return 0;
    }
    // Only "*" is accepted, and the answer is the number of files in the schema.
    Ecrit(pnFichiers, static_cast<int32_t>(B.Schema().tabFichiers.size()));
    return 1;
}

int32_t nDeuxValeurs(stObjetHote* pObjet, const char16_t* pszValeur1, const char16_t* pszValeur2)
{
    Base(pObjet).m_sValeur1 = sTexteOuVide(pszValeur1);
    Base(pObjet).m_sValeur2 = sTexteOuVide(pszValeur2);
    return 1;
}

int32_t nMotDePasse(stObjetHote* pObjet, const char16_t* pszFichier, const char16_t* pszMotDePasse)
{
    return Base(pObjet).bMotDePasseFichier(sTexteOuVide(pszFichier), sTexteOuVide(pszMotDePasse))
               ? 1
               : 0;
}

int32_t nDecritConnexion(stObjetHote* pObjet, const char16_t* pszNom, const char16_t*,
                         const char16_t*, const char16_t* pszSource, const char16_t* pszBase,
                         const char16_t*, int32_t, const char16_t*, int32_t)
{
    // The folder of the connection's data: its database, else its source.
    const std::u16string sBase = sTexteOuVide(pszBase);
    // Only the name and the chosen folder are kept; the other arguments are not used.
    return Base(pObjet).bDeclareConnexion(sTexteOuVide(pszNom),
                                          sBase.empty() ? sTexteOuVide(pszSource) : sBase)
               ? 1
               : 0;
}

void LibereContexte(stObjetHote* pObjet)
{
    CBaseHote& B = Base(pObjet);
    // Only a context marked as done is released here. Otherwise the call is just logged, and
    // nothing is freed.
    if (B.bFait())
        B.LibereContexteFait();
    else
        CVMHote::Instance().Journalise("database context slot 237 on the open database's own");
}

const PFN_SLOT* pTableContexte()
{
    // 433 entries, so that slot 432 fits.
    static const CTableSlots<433> Table = [] {
        CTableSlots<433> t;
        t.Pose(6, pfnSlot(&nFinParcours))
            .Pose(8, pfnSlot(&nSlot8))
            .Pose(10, pfnSlot(&LibereTexte))
            .Pose(12, pfnSlot(&nEcritMemo))
            .Pose(13, pfnSlot(&nLitMemo))
            .Pose(16, pfnSlot(&nAjoute))
            .Pose(17, pfnSlot(&nDeclareAlias))
            .Pose(18, pfnSlot(&nRetireAlias))
            .Pose(26, pfnSlot(&nValeurAlias1))
            .Pose(27, pfnSlot(&nValeurAlias2))
            .Pose(30, pfnSlot(&nCopie))
            .Pose(31, pfnSlot(&nPrepareFichier))
            .Pose(34, pfnSlot(&nCreeVue))
            .Pose(36, pfnSlot(&nDeclareFichier))
            .Pose(41, pfnSlot(&nSupprimeVue))
            .Pose(45, pfnSlot(&nSansTampon))
            .Pose(46, pfnSlot(&nErreurLecture))
            .Pose(48, pfnSlot(&nDoublon))
            .Pose(50, pfnSlot(&nIntegrite))
            .Pose(53, pfnSlot(&nEtat))
            .Pose(60, pfnSlot(&nFiltre))
            .Pose(73, pfnSlot(&nInfoMemo))
            .Pose(83, pfnSlot(&nListeFichiers))
            .Pose(89, pfnSlot(&nLitParIdentifiant))
            .Pose(92, pfnSlot(&nLitPremier))
            .Pose(95, pfnSlot(&nLitSuivant))
            .Pose(96, pfnSlot(&nDecritAnalyse))
            .Pose(97, pfnSlot(&nModifie))
            .Pose(98, pfnSlot(&nNombre))
            .Pose(99, pfnSlot(&nIdentifiant))
            .Pose(102, pfnSlot(&nDeuxValeurs))
            .Pose(103, pfnSlot(&nMotDePasse))
            .Pose(109, pfnSlot(&nMarque))
            .Pose(110, pfnSlot(&nVide))
            .Pose(127, pfnSlot(&nSuivantRecherche))
            .Pose(128, pfnSlot(&nSupprime))
            .Pose(130, pfnSlot(&nTrouve))
            .Pose(151, pfnSlot(&nDebutParcours))
            .Pose(215, pfnSlot(&nTexteAlias))
            .Pose(219, pfnSlot(&nDecritConnexion))
            .Pose(237, pfnSlot(&LibereContexte))
            .Pose(250, pfnSlot(&nCherche))
            .Pose(252, pfnSlot(&nChercheTous))
            .Pose(260, pfnSlot(&pAcces))
            .Pose(261, pfnSlot(&pObjetFichier))
            .Pose(265, pfnSlot(&pDerniereErreur))
            .Pose(289, pfnSlot(&bAppartient))
            .Pose(290, pfnSlot(&bInconnu))
            .Pose(292, pfnSlot(&nPropriete))
            .Pose(298, pfnSlot(&nFixePlage))
            .Pose(311, pfnSlot(&nRubriqueParcours))
            .Pose(380, pfnSlot(&nAppliquePlage))
            .Pose(382, pfnSlot(&nEcritInfoMemo))
            .Pose(403, pfnSlot(&nTampon))
            .Pose(404, pfnSlot(&nCleComposite))
            .Pose(432, pfnSlot(&nCompteParcours));
        return t;
    }();
    return Table.pGet();
}
} // namespace

void* CBaseHote::pContexte()
{
    // The table pointer is set on each call. The context, a member of CBaseHote, is handed out
    // only while the database is open or marked as done; otherwise the answer is null.
    m_Contexte.Objet.pTable = pTableContexte();
    return bOuverte() || m_bFait ? &m_Contexte : nullptr;
}

// Parses a memo information block into tab-separated text: kind, name, size, date, time and
// comment. The date is YYYYMMDD and the time HHMMSS, and both are empty when the time field is 0.
// Kinds 20, 21 and 22 give IMG, WAV and OLE, and any other kind gives BIN. Any field that runs
// past the block's own length makes the parse fail.
bool bInfoMemoDepuisBloc(const uint8_t* p, size_t nTaille, std::u16string& sTexte)
{
    // u32 n, name\0, u32 kind, u32 0, u32 size, u32 time, comment\0; everything within n.
    auto Mot = [&](size_t& i, uint32_t& n) {
        // Reads a 4-byte word in the machine's byte order, and only when all four bytes lie within
        // nTaille.
        if (i + 4 > nTaille)
            return false;
        std::memcpy(&n, p + i, 4);
        i += 4;
        return true;
    };
    auto Texte = [&](size_t& i, size_t nFin, std::u16string& s) {
        // Each byte becomes one UTF-16 unit. A text must end with a zero byte before nFin, and a
        // TAB or the end of the block before that zero fails the parse.
        s.clear();
        // A TAB of its own would shift the fields of the text.
        while (i < nFin && p[i] != 0 && p[i] != '\t')
            s += static_cast<char16_t>(p[i++]);
        if (i >= nFin || p[i] != 0)
            return false;
        ++i;
        return true;
    };
    size_t i = 0;
    uint32_t n = 0;
    // The first word gives the length of the rest of the block. Mot has already made sure nTaille
    // is at least 4, so nTaille - 4 cannot wrap.
    if (!Mot(i, n) || n > nTaille - 4)
        return false;
    // From here on, nTaille is the declared length, so no field can read bytes that lie past it,
    // even when the buffer is longer.
    nTaille = size_t{n} + 4;
    std::u16string sNom, sCommentaire;
    uint32_t nGenre, nZero, nTailleMemo, nTemps;
    // The zero word is read but its value is never checked.
    if (!Texte(i, nTaille, sNom) || !Mot(i, nGenre) || !Mot(i, nZero) || !Mot(i, nTailleMemo) ||
        !Mot(i, nTemps) || !Texte(i, nTaille, sCommentaire))
        return false;
    const char16_t* pszGenre = nGenre == 20   ? u"IMG"
                               : nGenre == 21 ? u"WAV"
                               : nGenre == 22 ? u"OLE"
                                              : u"BIN";
    std::u16string sDate, sHeure;
    if (nTemps != 0)
    {
        // Days since 1970 to a civil date.
        const int64_t z = nTemps / 86400 + 719468;
        const int64_t nEre = z / 146097;
        const int64_t nJourEre = z - nEre * 146097;
        const int64_t nAnEre =
            (nJourEre - nJourEre / 1460 + nJourEre / 36524 - nJourEre / 146096) / 365;
        const int64_t nJourAn = nJourEre - (365 * nAnEre + nAnEre / 4 - nAnEre / 100);
        const int64_t mp = (5 * nJourAn + 2) / 153;
        const int64_t j = nJourAn - (153 * mp + 2) / 5 + 1;
        const int64_t m = mp < 10 ? mp + 3 : mp - 9;
        const int64_t a = nAnEre + nEre * 400 + (m <= 2 ? 1 : 0);
        auto Deux = [](int64_t v, int nLargeur) {
            std::u16string s = sTexteEntier(v);
            while (static_cast<int>(s.size()) < nLargeur)
                s.insert(s.begin(), u'0');
            return s;
        };
        const uint32_t nSeconde = nTemps % 86400;
        sDate = Deux(a, 4) + Deux(m, 2) + Deux(j, 2);
        sHeure = Deux(nSeconde / 3600, 2) + Deux(nSeconde / 60 % 60, 2) + Deux(nSeconde % 60, 2);
    }
    // Empty date and time texts still keep their tabs, so the comment is always the sixth field.
    sTexte = std::u16string(pszGenre) + u"\t" + sNom + u"\t" + sTexteEntier(nTailleMemo) + u"\t" +
             sDate + u"\t" + sHeure + u"\t" + sCommentaire;
    return true;
}

} // namespace hote
