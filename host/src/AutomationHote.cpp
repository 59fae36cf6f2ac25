// The host's side of automation calls with values: its value and object interfaces, object
// values, arrays, reference variables, the value stack, and the event callback of controls.
#include "host/AutomationHote.h"

#include "host/ErreurHote.h"
#include "host/ObjetsHote.h"
#include "host/ProceduresHote.h"
#include "host/Slots.h"
#include "host/VMHote.h"

#include <platform/DeviceRoot.h>

#include <cstring>
#include <new>

namespace hote
{

namespace
{
// Live object values and arrays: pCreeObjetHote and pCreeTableauHote raise it, their destroy slots
// lower it, nComptesVivants reports it; reference records are not counted.
int gnComptes = 0;

// Counted objects: {table, 32-bit count} as the components' counted objects are laid out; slot
// 0 destroys, slot 1 drops a reference (destroying at 0) and answers the new count.
struct stObjetValeur
{
    // Must stay first: bEstObjet recognises an object value by comparing this word with
    // pTableObjet(), and nLibere calls slot 0 through it.
    const PFN_SLOT* pTable;
    int32_t nCompteur;
    // Holds a reference taken in pCreeObjetHote and released in DetruitObjet.
    IDispatch* pDispatch;
    int32_t nGenre;
};

// Array value; its first two fields match stObjetValeur, so PrendCompteHote can raise the count of
// either through one cast.
struct stTableauHote
{
    const PFN_SLOT* pTable;
    int32_t nCompteur;
    uint16_t nTypeElement;
    uint16_t nDimensions;
    // One size per dimension; only the first nDimensions entries are set.
    int32_t tabTailles[10];
    // The host's own part, after the header components read.
    size_t nTailleElement;
    // Product of the sizes, at most 2^24 (checked in pCreeTableauHote); LibereElements walks
    // exactly this many.
    size_t nElements;
    uint8_t* pDonnees;
};
// The header components read puts the element type at 12 and the sizes at 16; reordering the
// fields above breaks them.
static_assert(offsetof(stTableauHote, nTypeElement) == 12);
static_assert(offsetof(stTableauHote, tabTailles) == 16);

// Slot 0, reached from nLibere when the count falls to zero; the flags argument is ignored.
void DetruitObjet(stObjetValeur* p, uint32_t)
{
    if (p->pDispatch != nullptr)
        p->pDispatch->Release();
    --gnComptes;
    delete p;
}

// Bytes per element, 0 for a type an array cannot hold; pCreeTableauHote refuses 0, and
// bStockageAligne uses the 1-to-8-byte cases to pick plain numbers.
size_t nTailleElementType(uint16_t nType)
{
    switch (nType)
    {
    case TYPE_NAT1:
    case TYPE_ENT1:
        return 1;
    case TYPE_NAT2:
    case TYPE_ENT2:
        return 2;
    case TYPE_BOOLEEN:
    case TYPE_NAT4:
    case TYPE_ENTIER4:
    case TYPE_14:
    case TYPE_REEL4:
        return 4;
    case TYPE_NAT8:
    case TYPE_ENTIER8:
    case TYPE_REEL8:
    case TYPE_DATEHEURE:
        return 8;
    case TYPE_MONETAIRE:
        return 10;
    case TYPE_DATE:
        return 18;
    case TYPE_HEURE:
        return 20;
    case TYPE_CHAINEVM:
    case TYPE_MOT_OBJET:
    case TYPE_MOT_REF_OBJET:
        return sizeof(void*);
    case TYPE_MOT_VALEUR:
        return valeur::TAILLE;
    default:
        return 0;
    }
}

// Releases what each element owns before the data is freed: strings, counted object words and
// value records; number types own nothing.
void LibereElements(stTableauHote* p)
{
    for (size_t i = 0; i < p->nElements; ++i)
    {
        uint8_t* pElement = p->pDonnees + i * p->nTailleElement;
        void* pMot;
        switch (p->nTypeElement)
        {
        case TYPE_CHAINEVM:
            std::memcpy(&pMot, pElement, sizeof(pMot));
            LibereChaineHote(pMot);
            break;
        case TYPE_MOT_OBJET:
        case TYPE_MOT_REF_OBJET:
            std::memcpy(&pMot, pElement, sizeof(pMot));
            LibereCompteHote(pMot);
            break;
        case TYPE_MOT_VALEUR:
            LibereValeur(pElement);
            break;
        default:
            break;
        }
    }
}

void DetruitTableau(stTableauHote* p, uint32_t)
{
    LibereElements(p);
    delete[] p->pDonnees;
    --gnComptes;
    delete p;
}

// Slot 1 of both tables; at zero or below it calls slot 0 of the object's own table with flag 1,
// which deletes it, and answers 0, so the pointer must not be used after a 0.
template <typename T> int32_t nLibere(T* p)
{
    const int32_t n = --p->nCompteur;
    if (n <= 0)
    {
        using PFN = void (*)(T*, uint32_t);
        reinterpret_cast<PFN>(p->pTable[0])(p, 1);
        return 0;
    }
    return n;
}

IDispatch* pDispatchDe(stObjetValeur* p)
{
    return p->pDispatch;
}

const PFN_SLOT* pTableObjet()
{
    static const CTableSlots<8> Table = [] {
        CTableSlots<8> t;
        t.Pose(0, pfnSlot(&DetruitObjet))
            .Pose(1, pfnSlot(&nLibere<stObjetValeur>))
            .Pose(7, pfnSlot(&pDispatchDe));
        return t;
    }();
    return Table.pGet();
}

const PFN_SLOT* pTableTableau()
{
    static const CTableSlots<2> Table = [] {
        CTableSlots<2> t;
        t.Pose(0, pfnSlot(&DetruitTableau)).Pose(1, pfnSlot(&nLibere<stTableauHote>));
        return t;
    }();
    return Table.pGet();
}

// Reads the first word of any non-null pointer; only blocks made by pCreeObjetHote carry this
// table, so arrays, foreign counted objects and null are rejected.
bool bEstObjet(const void* p)
{
    return p != nullptr && *static_cast<const PFN_SLOT* const*>(p) == pTableObjet();
}
bool bEstTableau(const void* p)
{
    return p != nullptr && *static_cast<const PFN_SLOT* const*>(p) == pTableTableau();
}

// The value interface's slots.
void* pCreeValeurSlot(void*)
{
    // nothrow: an allocation failure answers null instead of throwing.
    auto* p = new (std::nothrow) uint8_t[valeur::TAILLE];
    if (p != nullptr)
        InitialiseValeur(p);
    return p;
}
void LibereValeurSlot(void*, void* pValeur)
{
    if (pValeur == nullptr)
        return;
    LibereValeur(pValeur);
    // Frees as an array of bytes to match pCreeValeurSlot, so only records made there may be
    // passed.
    delete[] static_cast<uint8_t*>(pValeur);
}
void* pCreeTableauSlot(void*, void* pDestination, uint16_t nTypeElement, int32_t nDimensions,
                       const int32_t* tabTailles)
{
    // 1 to 10 dimensions, the capacity of tabTailles.
    if (nDimensions < 1 || nDimensions > 10 || tabTailles == nullptr)
        return nullptr;
    void* pTableau =
        pCreeTableauHote(nTypeElement, std::vector<int32_t>(tabTailles, tabTailles + nDimensions));
    if (pTableau == nullptr)
        return nullptr;
    // With a destination, PoseTableau takes its own count and the creation count is dropped, so
    // the destination owns the array and the returned pointer is borrowed; without one, the caller
    // owns it.
    if (pDestination != nullptr)
    {
        PoseTableau(pDestination, pTableau);
        LibereCompteHote(pTableau);
    }
    return pTableau;
}
int32_t nTailleElementSlot(void*, void* pTableau)
{
    return bEstTableau(pTableau)
               ? static_cast<int32_t>(static_cast<stTableauHote*>(pTableau)->nTailleElement)
               : 0;
}
// The element at the indexes (each from 1), null outside the bounds or for another count.
void* pElement(void* pTableau, const int32_t* tabIndices, size_t nDimensions)
{
    if (!bEstTableau(pTableau) || tabIndices == nullptr)
        return nullptr;
    auto* p = static_cast<stTableauHote*>(pTableau);
    // A dimension count differing from the array's is refused.
    if (nDimensions != p->nDimensions)
        return nullptr;
    size_t nPosition = 0;
    for (size_t i = 0; i < nDimensions; ++i)
    {
        if (tabIndices[i] < 1 || tabIndices[i] > p->tabTailles[i])
            return nullptr;
        // Row-major, last index fastest: sizes {3,4}, indexes {2,3} give (0*3+1)*4+2 = 6.
        nPosition = nPosition * static_cast<size_t>(p->tabTailles[i]) +
                    static_cast<size_t>(tabIndices[i] - 1);
    }
    return p->pDonnees + nPosition * p->nTailleElement;
}

void* pAdresseElementSlot(void*, void* pTableau, int32_t nDimensions, const int32_t* tabIndices,
                          void* pErreur)
{
    // A non-positive count fails before pElement; every failure sets error 3 on pErreur.
    void* p = nDimensions > 0 ? pElement(pTableau, tabIndices, static_cast<size_t>(nDimensions))
                              : nullptr;
    if (p == nullptr)
        RenseigneErreur(pErreur, 3, u"array index out of bounds");
    return p;
}

// The object interface's slot 10.
void* pCreeObjetSlot(void*, void* pDestination, IDispatch* pDispatch, int32_t nGenre)
{
    // A null IDispatch gives a null object, and the destination is still set to that null word.
    void* pObjet = pDispatch != nullptr ? pCreeObjetHote(pDispatch, nGenre) : nullptr;
    if (pDestination != nullptr)
    {
        PoseObjet(pDestination, pObjet);
        if (pObjet != nullptr)
            LibereCompteHote(pObjet);
    }
    return pObjet;
}

// What a component receives for an interface: the slot table, then a name.
struct stInterface
{
    const PFN_SLOT* pTable;
    const char* pszNom;
};

// Variables by reference: the record is the variable's value (kinds 1 and 10 show its payload,
// or the record itself for type 31).
struct stReferenceHote
{
    const PFN_SLOT* pTable;
    int32_t nGenre;
    uint16_t nType;
    // Makes bEcritReference refuse every write; slot 5 reports it.
    bool bRefuse;
    // The variable's record; for type 31 it only holds the address of tabContenu.
    alignas(8) uint8_t tabValeur[valeur::TAILLE];
    alignas(8) uint8_t tabContenu[valeur::TAILLE]; // type 31: the contained record
    // Numbers shown directly: an aligned copy of the payload, which a server writes through.
    alignas(8) uint8_t tabStockage[16];
};

// Number types of 1 to 8 bytes fit the 16-byte storage.
bool bStockageAligne(const stReferenceHote* p)
{
    // Numbers only: a copy of an owning word would outlive what it points at.
    return p->nType != TYPE_CHAINEVM && p->nType != TYPE_MOT_OBJET &&
           p->nType != TYPE_MOT_REF_OBJET && nTailleElementType(p->nType) > 0 &&
           nTailleElementType(p->nType) <= 8;
}
// The storage's bytes into the record, and back.
void LitStockage(stReferenceHote* p)
{
    // Pulls in what a server wrote through pStockageReference before the record is read.
    if (bStockageAligne(p))
        std::memcpy(p->tabValeur + valeur::CHARGE, p->tabStockage, nTailleElementType(p->nType));
}
void EcritStockage(stReferenceHote* p)
{
    if (bStockageAligne(p))
        std::memcpy(p->tabStockage, p->tabValeur + valeur::CHARGE, nTailleElementType(p->nType));
}

bool bDirecte(const stReferenceHote* p)
{
    return p->nGenre == 1 || p->nGenre == 10;
}
int32_t nGenreReference(stReferenceHote* p)
{
    return p->nGenre;
}
int32_t nTypeReference(stReferenceHote* p)
{
    return p->nType;
}
// Slot 2, only for kinds 1 and 10; numbers first refresh the storage from the record and hand it
// out, so a server's writes land there and come back through LitStockage.
void* pStockageReference(stReferenceHote* p)
{
    if (!bDirecte(p))
        return nullptr;
    if (p->nType == TYPE_MOT_VALEUR)
        return p->tabContenu;
    if (bStockageAligne(p))
    {
        EcritStockage(p);
        return p->tabStockage;
    }
    return p->tabValeur + valeur::CHARGE;
}
uint8_t* pEnregistrement(stReferenceHote* p)
{
    return p->nType == TYPE_MOT_VALEUR ? p->tabContenu : p->tabValeur;
}
// Slot 3: copies the record into the destination through slot 1 of its converter, after pulling in
// the storage.
int32_t bLitReference(stReferenceHote* p, void* pDestination)
{
    if (pDestination == nullptr)
        return 0;
    if (bDirecte(p))
        LitStockage(p);
    nAppelleSlot<void>(pEnregistrement(p) + valeur::CONVERTISSEUR, 1, pDestination);
    return 1;
}
// Slot 4: a typed direct variable converts the source through a pivot and fails if bPoseValeur
// refuses; otherwise, or when the type's low byte is 0, the source is copied whole through its
// converter.
int32_t bEcritReference(stReferenceHote* p, void* pSource)
{
    if (pSource == nullptr || p->bRefuse)
        return 0;
    uint16_t nTypeSource;
    stPivot Pivot;
    const auto nCible = static_cast<uint8_t>(p->nType);
    // A variable of a fixed type keeps it; any other takes the value as it comes.
    if (bDirecte(p) && p->nType != TYPE_MOT_VALEUR && bLitValeur(pSource, nTypeSource, Pivot) &&
        nCible != 0)
    {
        int32_t nStatut;
        if (!bPoseValeur(pEnregistrement(p), Pivot, p->nType, nStatut))
            return 0;
        // Keeps the storage in step with the record just written.
        EcritStockage(p);
        return 1;
    }
    nAppelleSlot<void>(static_cast<uint8_t*>(pSource) + valeur::CONVERTISSEUR, 1,
                       static_cast<void*>(pEnregistrement(p)));
    if (bDirecte(p))
        EcritStockage(p);
    return 1;
}
int32_t bRefuseReference(stReferenceHote* p)
{
    return p->bRefuse ? 1 : 0;
}

const PFN_SLOT* pTableReference()
{
    static const CTableSlots<6> Table = [] {
        CTableSlots<6> t;
        t.Pose(0, pfnSlot(&nGenreReference))
            .Pose(1, pfnSlot(&nTypeReference))
            .Pose(2, pfnSlot(&pStockageReference))
            .Pose(3, pfnSlot(&bLitReference))
            .Pose(4, pfnSlot(&bEcritReference))
            .Pose(5, pfnSlot(&bRefuseReference));
        return t;
    }();
    return Table.pGet();
}

// Events recorded by RappelEvenementHote; EvenementsRecus hands out the vector itself, so callers
// can clear it.
std::vector<stEvenementRecu> gtabEvenements;
// Set by FixeReponseEvenement; when false, event results are left untouched.
bool gbReponse = false;
int32_t gnReponse = 0;
// Set by SetVariantRetour, taken once by pPrendVariantRetour, cleared by DebutArguments.
VARIANT* gpVariantRetour = nullptr;
} // namespace

void PrendCompteHote(void* pObjet)
{
    // Only object values and arrays; any other pointer, null included, is left alone.
    if (bEstObjet(pObjet) || bEstTableau(pObjet))
        ++static_cast<stObjetValeur*>(pObjet)->nCompteur;
}

void LibereCompteHote(void* pObjet)
{
    // Goes through slot 1 of whatever table the object carries, so components' counted objects are
    // released too.
    if (pObjet != nullptr)
        nAppelleSlot<int32_t>(pObjet, 1);
}

stContexteOperationHote ContexteOperation(void* pErreur)
{
    return {nullptr, pInterfaceValeurs(), pErreur, pInterfaceObjets()};
}

void* pInterfaceValeurs()
{
    static const CTableSlots<5> Table = [] {
        CTableSlots<5> t;
        t.Pose(0, pfnSlot(&pCreeValeurSlot))
            .Pose(1, pfnSlot(&LibereValeurSlot))
            .Pose(2, pfnSlot(&pCreeTableauSlot))
            .Pose(3, pfnSlot(&nTailleElementSlot))
            .Pose(4, pfnSlot(&pAdresseElementSlot));
        return t;
    }();
    // Static, so the address handed to components stays valid for the process.
    static stInterface Interface = {Table.pGet(), "value interface"};
    return &Interface;
}

void* pInterfaceObjets()
{
    static const CTableSlots<11> Table = [] {
        CTableSlots<11> t;
        t.Pose(10, pfnSlot(&pCreeObjetSlot));
        return t;
    }();
    static stInterface Interface = {Table.pGet(), "object interface"};
    return &Interface;
}

void* pCreeObjetHote(IDispatch* pDispatch, int32_t nGenre)
{
    // The count starts at 1, owned by the caller and dropped with LibereCompteHote.
    auto* p = new (std::nothrow) stObjetValeur{pTableObjet(), 1, pDispatch, nGenre};
    if (p == nullptr)
        return nullptr;
    if (pDispatch != nullptr)
        pDispatch->AddRef();
    ++gnComptes;
    return p;
}

IDispatch* pDispatchObjetHote(const void* pObjet)
{
    return bEstObjet(pObjet) ? static_cast<const stObjetValeur*>(pObjet)->pDispatch : nullptr;
}

int32_t nGenreObjetHote(const void* pObjet)
{
    return bEstObjet(pObjet) ? static_cast<const stObjetValeur*>(pObjet)->nGenre : -1;
}

// The value takes its own count; the caller keeps its own.
void PoseObjet(void* pValeur, void* pObjet)
{
    PrendCompteHote(pObjet);
    PoseBrut(pValeur, TYPE_MOT_OBJET, &pObjet, sizeof(pObjet));
}

void* pCreeTableauHote(uint16_t nTypeElement, const std::vector<int32_t>& tabTailles)
{
    const size_t nTaille = nTailleElementType(nTypeElement);
    if (nTaille == 0 || tabTailles.empty() || tabTailles.size() > 10)
        return nullptr;
    size_t nElements = 1;
    for (const int32_t n : tabTailles)
    {
        // The division keeps the product from overflowing and caps it at 2^24: sizes {4096,4096}
        // pass (4096 ≤ 16777216/4096), {4096,4097} fail (4096 > 4095); a zero size passes and
        // gives no elements.
        if (n < 0 || (n > 0 && nElements > (size_t{1} << 24) / static_cast<size_t>(n)))
            return nullptr;
        nElements *= static_cast<size_t>(n);
    }
    auto* p = new (std::nothrow) stTableauHote{};
    if (p == nullptr)
        return nullptr;
    // One spare byte so an empty array still gets a block; the () zero-fills it, so words start
    // null and numbers zero.
    p->pDonnees = new (std::nothrow) uint8_t[nElements * nTaille + 1]();
    if (p->pDonnees == nullptr)
    {
        delete p;
        return nullptr;
    }
    p->pTable = pTableTableau();
    p->nCompteur = 1;
    p->nTypeElement = nTypeElement;
    p->nDimensions = static_cast<uint16_t>(tabTailles.size());
    for (size_t i = 0; i < tabTailles.size(); ++i)
        p->tabTailles[i] = tabTailles[i];
    p->nTailleElement = nTaille;
    p->nElements = nElements;
    // Each record is initialised so LibereElements can release it later.
    if (nTypeElement == TYPE_MOT_VALEUR)
        for (size_t i = 0; i < nElements; ++i)
            InitialiseValeur(p->pDonnees + i * nTaille);
    ++gnComptes;
    return p;
}

void* pElementHote(void* pTableau, const std::vector<int32_t>& tabIndices)
{
    return pElement(pTableau, tabIndices.data(), tabIndices.size());
}

uint16_t nTypeElementHote(const void* pTableau)
{
    return bEstTableau(pTableau) ? static_cast<const stTableauHote*>(pTableau)->nTypeElement : 0;
}

std::vector<int32_t> TaillesHote(const void* pTableau)
{
    if (!bEstTableau(pTableau))
        return {};
    const auto* p = static_cast<const stTableauHote*>(pTableau);
    return std::vector<int32_t>(p->tabTailles, p->tabTailles + p->nDimensions);
}

void PoseTableau(void* pValeur, void* pTableau)
{
    PrendCompteHote(pTableau);
    PoseBrut(pValeur, TYPE_MOT_TABLEAU, &pTableau, sizeof(pTableau));
}

int nComptesVivants()
{
    return gnComptes;
}

void* pCreeReferenceHote(int32_t nGenre, uint16_t nType, bool bRefuse)
{
    // nothrow: failure answers null; the records are initialised just below.
    auto* p = new (std::nothrow) stReferenceHote{pTableReference(), nGenre, nType, bRefuse, {}, {}};
    if (p == nullptr)
        return nullptr;
    InitialiseValeur(p->tabValeur);
    InitialiseValeur(p->tabContenu);
    if (nType == TYPE_MOT_VALEUR)
    {
        // The variable is the contained record; its own record says type 31.
        const void* pContenu = p->tabContenu;
        // Because tabValeur only points at tabContenu, DetruitReferenceHote releases tabValeur
        // only for other types.
        PoseBrut(p->tabValeur, TYPE_MOT_VALEUR, &pContenu, sizeof(pContenu));
    }
    else if (!bPoseVide(p->tabValeur, nType))
        PoseBrut(p->tabValeur, nType, nullptr, 0);
    return p;
}

// Answers the record the variable's value lives in, after pulling any server writes for direct
// kinds.
void* pValeurReferenceHote(void* pReference)
{
    auto* p = static_cast<stReferenceHote*>(pReference);
    if (bDirecte(p))
        LitStockage(p);
    return pEnregistrement(p);
}

void DetruitReferenceHote(void* pReference)
{
    auto* p = static_cast<stReferenceHote*>(pReference);
    if (p == nullptr)
        return;
    LibereValeur(p->tabContenu);
    if (p->nType != TYPE_MOT_VALEUR)
        LibereValeur(p->tabValeur);
    delete p;
}

void PoseReference(void* pValeur, void* pReference)
{
    // Takes no count: the reference record lives until DetruitReferenceHote.
    PoseBrut(pValeur, TYPE_MOT_REFERENCE, &pReference, sizeof(pReference));
}

CPileHote::~CPileHote()
{
    // Releases each record still pushed when the stack goes.
    for (size_t i = 0; i < m_nNombre; ++i)
        LibereValeur(pRecord(i));
}

void* CPileHote::pEmpile()
{
    // A full stack answers null, and nothing is pushed.
    if (m_nNombre == CAPACITE)
        return nullptr;
    InitialiseValeur(pRecord(m_nNombre));
    return pRecord(m_nNombre++);
}

// The free record just above the last pushed one; this call does not initialise it.
void* CPileHote::pSommet()
{
    return pRecord(m_nNombre);
}

void* CPileHote::pValeur(size_t k)
{
    // k = 1 is the last pushed; 0 or beyond the count answers null.
    return k >= 1 && k <= m_nNombre ? pRecord(m_nNombre - k) : nullptr;
}

bool bValeurDeVariant(const VARIANT& v, stValeurHote& Valeur)
{
    VARIANT Lu = v;
    if (v.vt & VT_BYREF)
    {
        if (v.byref == nullptr)
            return false;
        // A by-reference VARIANT is followed one level; a by-reference value inside it is refused.
        const auto vt = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
        if (vt == VT_VARIANT)
            return !(v.pvarVal->vt & VT_BYREF) && bValeurDeVariant(*v.pvarVal, Valeur);
        Lu.vt = vt;
        // Payload bytes read through the pointer; unlisted types read 8; VT_I2|VT_BYREF reads 2
        // bytes into a zeroed llVal.
        size_t nTaille = 8;
        if (vt == VT_I1 || vt == VT_UI1)
            nTaille = 1;
        else if (vt == VT_I2 || vt == VT_UI2 || vt == VT_BOOL)
            nTaille = 2;
        else if (vt == VT_I4 || vt == VT_UI4 || vt == VT_R4 || vt == VT_INT || vt == VT_UINT ||
                 vt == VT_ERROR)
            nTaille = 4;
        Lu.llVal = 0;
        std::memcpy(&Lu.llVal, v.byref, nTaille);
    }
    // Reset so nothing from an earlier value survives.
    Valeur = stValeurHote{};
    VARIANT Converti;
    VariantInit(&Converti);
    switch (Lu.vt)
    {
    case VT_EMPTY:
        return true;
    case VT_BOOL:
        Valeur.nGenre = stValeurHote::BOOLEEN;
        Valeur.nEntier = Lu.boolVal != 0 ? 1 : 0;
        return true;
    case VT_BSTR:
        Valeur.nGenre = stValeurHote::TEXTE;
        if (Lu.bstrVal != nullptr)
            Valeur.sTexte.assign(Lu.bstrVal, SysStringLen(Lu.bstrVal));
        return true;
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
        if (FAILED(VariantChangeType(&Converti, &Lu, 0, VT_R8)))
            return false;
        Valeur.nGenre = stValeurHote::REEL;
        Valeur.dReel = Converti.dblVal;
        return true;
    // Any type VariantChangeType can turn into a 64-bit integer; the genre stays as stValeurHote{}
    // sets it.
    default:
        if (FAILED(VariantChangeType(&Converti, &Lu, 0, VT_I8)))
            return false;
        Valeur.nEntier = Converti.llVal;
        return true;
    }
}

void VariantDeValeur(const stValeurHote& Valeur, VARIANT& v)
{
    // Clears v's old content first, so v must already be initialised.
    VariantClear(&v);
    switch (Valeur.nGenre)
    {
    case stValeurHote::BOOLEEN:
        v.vt = VT_BOOL;
        v.boolVal = Valeur.nEntier != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case stValeurHote::TEXTE:
        v.vt = VT_BSTR;
        v.bstrVal =
            SysAllocStringLen(Valeur.sTexte.data(), static_cast<UINT>(Valeur.sTexte.size()));
        break;
    case stValeurHote::REEL:
        v.vt = VT_R8;
        v.dblVal = Valeur.dReel;
        break;
    // Stored as a 32-bit VT_I4, so larger integers lose their high bits: 2^32+5 gives 5.
    default:
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(Valeur.nEntier);
        break;
    }
}

void RappelEvenementHote(stEvenementControleHote* pEvenement)
{
    stEvenementRecu Recu{
        pEvenement->nContexte,    pEvenement->nIdentifiant,         pEvenement->nNombre,
        pEvenement->tabArguments, pEvenement->pResultat != nullptr, {}};
    // Arguments are read last to first, so tabTextes holds them in reverse array order; unreadable
    // ones show "?", and non-text values show their integer field in decimal.
    for (uint16_t i = pEvenement->nNombre; i > 0; --i)
    {
        stValeurHote Valeur;
        if (pEvenement->tabArguments != nullptr &&
            bValeurDeVariant(pEvenement->tabArguments[i - 1], Valeur))
            Recu.tabTextes.push_back(Valeur.nGenre == stValeurHote::TEXTE
                                         ? Valeur.sTexte
                                         : PlatformDepuisUtf8(std::to_string(Valeur.nEntier)));
        else
            Recu.tabTextes.push_back(u"?");
    }
    gtabEvenements.push_back(std::move(Recu));
    // Written only when the caller gave a result slot and a reply was set.
    if (pEvenement->pResultat != nullptr && gbReponse)
    {
        VariantClear(pEvenement->pResultat);
        pEvenement->pResultat->vt = VT_I4;
        pEvenement->pResultat->lVal = gnReponse;
    }
}

std::vector<stEvenementRecu>& EvenementsRecus()
{
    return gtabEvenements;
}

void FixeReponseEvenement(bool bReponse, int32_t nReponse)
{
    gbReponse = bReponse;
    gnReponse = nReponse;
}

void DebutArguments(void*)
{
    // Each call starts with no pushed arguments and no return VARIANT.
    VideArgumentsEmpiles();
    gpVariantRetour = nullptr;
}

int32_t bEmpileVariant(void*, void* pVariant, void* pErreur)
{
    stValeurHote Valeur;
    if (pVariant == nullptr || !bValeurDeVariant(*static_cast<VARIANT*>(pVariant), Valeur))
    {
        // An unreadable VARIANT pushes nothing and sets error 3.
        RenseigneErreur(pErreur, 3, u"the host takes no argument of that VARIANT type");
        return 0;
    }
    EmpileArgumentProcedure(Valeur);
    return 1;
}

void SetVariantRetour(void*, void* pVariant)
{
    gpVariantRetour = static_cast<VARIANT*>(pVariant);
}

VARIANT* pPrendVariantRetour()
{
    // Taking it clears it, so one return VARIANT serves one call.
    VARIANT* p = gpVariantRetour;
    gpVariantRetour = nullptr;
    return p;
}

} // namespace hote
