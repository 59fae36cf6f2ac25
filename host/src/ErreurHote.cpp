// The host's own error objects: the shared layout, texts and arrays on the process heap, and the
// nine slots of an error object, so that a component's code may work on one as on its own.
#include "host/ErreurHote.h"

#include "host/InterfaceBinaire.h"
#include "host/Slots.h"

#include <platform/Memory.h>

#include <cstring>

namespace hote
{

namespace
{
// Offsets of the shared layout (device offsets in docs/binary-interface.md).
constexpr size_t TAILLE_ERREUR = 216;
// The reference count is an int32 at this offset: pCreeErreurHote sets it to 1, and
// nLibereReference destroys the object when a decrement leaves it at 0 or below.
constexpr size_t COMPTEUR = 8;
// The message-id array is embedded in the object rather than pointed to. Its 40-byte array record
// fills offsets 72 to 111, which is why the EIT array record starts right after it at 112 and runs
// to 151.
constexpr size_t ID_MESSAGES = 72;
constexpr size_t EIT = 112;
// Unlike the two arrays above, this offset holds a pointer to a separately allocated array record.
// It stays null until the first nested error is added.
constexpr size_t IMBRIQUEES = 184;
constexpr size_t DEBUG = 32;
// Each offset holds a char16_t pointer that is either null or owned by this object, and
// VideErreurHote frees all nine; DEBUG is one of them.
constexpr size_t CHAMPS_TEXTE[] = {24, 32, 40, 48, 56, 160, 168, 192, 200};
// The level an object has at creation and again after VideErreurHote.
constexpr int32_t NIVEAU_AUCUNE = 1;

// An array object: {table, element size, count, capacity, grow step, shrink slack, buffer}.
struct stTableauHote
{
    const PFN_SLOT* pTable;
    int32_t nTailleElement;
    int32_t nNombre;
    int32_t nCapacite;
    int32_t nPas;
    int32_t nMarge;
    uint8_t* pBuffer;
};
static_assert(sizeof(stTableauHote) == 40);
static_assert(offsetof(stTableauHote, pBuffer) == 32);

// Each EIT item is 24 bytes: VideEIT reads its kind as an int32 at offset 0 and, for text kinds, a
// heap pointer at offset 8.
constexpr int32_t TAILLE_EIT = 24;

// Counts error objects made by pCreeErreurHote and not yet freed by Detruit with bit 1 set;
// nErreursHoteVivantes answers it.
int gnVivantes = 0;

// Allocates on the process heap without zeroing and answers null on failure. Every block here goes
// back through Libere, which accepts null.
void* pAlloue(size_t n)
{
    return HeapAlloc(GetProcessHeap(), 0, n);
}
void Libere(void* p)
{
    if (p != nullptr)
        HeapFree(GetProcessHeap(), 0, p);
}

uint8_t* pOctets(void* p)
{
    return static_cast<uint8_t*>(p);
}
// memcpy reads a value at any byte offset with no alignment requirement; Ecrit writes the same
// way.
template <typename T> T Lit(const void* p, size_t nDecalage)
{
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + nDecalage, sizeof(v));
    return v;
}
template <typename T> void Ecrit(void* p, size_t nDecalage, T v)
{
    std::memcpy(pOctets(p) + nDecalage, &v, sizeof(v));
}

// Sets the capacity to exactly n elements, growing or shrinking. It refuses n below the current
// count or n not positive, so elements are never cut off. If HeapReAlloc fails, the old buffer and
// capacity remain and the array stays usable.
bool bRealloue(stTableauHote* t, int32_t n)
{
    if (n < t->nNombre || n <= 0)
        return false;
    auto* p = static_cast<uint8_t*>(
        t->pBuffer == nullptr
            ? pAlloue(static_cast<size_t>(n) * static_cast<size_t>(t->nTailleElement))
            : HeapReAlloc(GetProcessHeap(), 0, t->pBuffer,
                          static_cast<size_t>(n) * static_cast<size_t>(t->nTailleElement)));
    if (p == nullptr)
        return false;
    t->pBuffer = p;
    t->nCapacite = n;
    return true;
}
// Frees the buffer and resets count and capacity, but keeps the table, element size, step and
// slack, so the array can be filled again.
void VideTableau(stTableauHote* t)
{
    Libere(t->pBuffer);
    t->pBuffer = nullptr;
    t->nNombre = 0;
    t->nCapacite = 0;
}
// Grows the capacity by the step, taking at least 1: with capacity 0 and step 10 the new capacity
// is 10, then 20. The limit INT32_MAX / 64 (33554431) keeps the capacity times an element of up to
// 64 bytes within INT32_MAX.
bool bAgrandit(stTableauHote* t)
{
    const int64_t n = int64_t{t->nCapacite} + (t->nPas < 1 ? 1 : t->nPas);
    return n <= INT32_MAX / 64 && bRealloue(t, static_cast<int32_t>(n));
}
// Bit 1 of the flags also frees the array record itself, which only a heap-allocated record such
// as the nested-error array may ask for; embedded arrays are only emptied.
void DetruitTableau(stTableauHote* t, uint32_t nDrapeaux)
{
    VideTableau(t);
    if ((nDrapeaux & 1) != 0)
        Libere(t);
}
// Replaces the contents with n copies of one element. The old contents are released first, so on n
// <= 0, a null element or a failed allocation the array ends empty and 0 is answered.
int32_t nRemplit(stTableauHote* t, const void* pElement, int32_t n)
{
    VideTableau(t);
    if (n <= 0 || pElement == nullptr || !bRealloue(t, n))
        return 0;
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(t->pBuffer + static_cast<size_t>(i) * static_cast<size_t>(t->nTailleElement),
                    pElement, static_cast<size_t>(t->nTailleElement));
    t->nNombre = n;
    return n;
}
// Trims the capacity to the count, or frees the buffer when the array is empty; a failed trim
// leaves the larger buffer in place.
void Ajuste(stTableauHote* t)
{
    if (t->nNombre == 0)
        VideTableau(t);
    else if (t->nNombre != t->nCapacite)
        bRealloue(t, t->nNombre);
}

// Built once on first use. Slots 2 and 4 both fill, and each entry takes the array record as its
// first argument.
const PFN_SLOT* pTableTableau()
{
    static const CTableSlots<5> Table = [] {
        CTableSlots<5> t;
        t.Pose(0, pfnSlot(&bAgrandit))
            .Pose(1, pfnSlot(&DetruitTableau))
            .Pose(2, pfnSlot(&nRemplit))
            .Pose(3, pfnSlot(&Ajuste))
            .Pose(4, pfnSlot(&nRemplit));
        return t;
    }();
    return Table.pGet();
}

// Every array starts empty with a step of 10 and slack 0; only the element size differs.
void InitTableau(stTableauHote* t, int32_t nTailleElement)
{
    *t = stTableauHote{pTableTableau(), nTailleElement, 0, 0, 10, 0, nullptr};
}

// Only for arrays embedded in the error object; the nested-error offset holds a pointer and is
// read with Lit instead.
stTableauHote* pTableau(void* pErreur, size_t nDecalage)
{
    return reinterpret_cast<stTableauHote*>(pOctets(pErreur) + nDecalage);
}

// Text slots: every text field holds a process-heap copy or null.
size_t nLongueur(const char16_t* psz)
{
    return psz != nullptr ? std::char_traits<char16_t>::length(psz) : 0;
}
// Allocates n + 1 units and terminates the copy, so when n is 0 the source is never read and the
// result is an empty text.
char16_t* pszCopie(const char16_t* psz, size_t n)
{
    auto* p = static_cast<char16_t*>(pAlloue((n + 1) * sizeof(char16_t)));
    if (p == nullptr)
        return nullptr;
    if (n != 0)
        std::memcpy(p, psz, n * sizeof(char16_t));
    p[n] = 0;
    return p;
}
// The error pointer is unused; it is there so the function fits the slot shape shared with the
// other text slots.
void LibereTexte(void*, char16_t** ppChamp)
{
    Libere(*ppChamp);
    *ppChamp = nullptr;
}
// A null text clears the field. Otherwise the copy is made before the old text is freed, so psz
// may be the field's own text. If the copy cannot be allocated, the old text stays and is
// answered.
char16_t* pszSetTexte(void* pErreur, char16_t** ppChamp, const char16_t* psz)
{
    if (psz == nullptr)
    {
        LibereTexte(pErreur, ppChamp);
        return nullptr;
    }
    char16_t* p = pszCopie(psz, nLongueur(psz));
    if (p == nullptr)
        return *ppChamp;
    Libere(*ppChamp);
    *ppChamp = p;
    return p;
}
// Sets the text only when the field is empty; a field that already holds a text keeps it and
// answers it unchanged.
char16_t* pszDuplique(void* pErreur, char16_t** ppChamp, const char16_t* psz)
{
    return *ppChamp == nullptr ? pszSetTexte(pErreur, ppChamp, psz) : *ppChamp;
}
// Replaces the field with a buffer of n + 1 units that keeps at most n leading units: "abcdef"
// with n = 3 gives "abc", and with n = 10 it keeps "abcdef", terminated at 6 and at 10. On a
// failed allocation it answers null and leaves the field untouched.
char16_t* pszRedim(void*, char16_t** ppChamp, uint32_t n)
{
    auto* p = static_cast<char16_t*>(pAlloue((size_t{n} + 1) * sizeof(char16_t)));
    if (p == nullptr)
        return nullptr;
    const size_t nGarde = std::min<size_t>(nLongueur(*ppChamp), n);
    if (nGarde != 0)
        std::memcpy(p, *ppChamp, nGarde * sizeof(char16_t));
    p[nGarde] = 0;
    p[n] = 0;
    Libere(*ppChamp);
    *ppChamp = p;
    return p;
}
// Concatenates the field and psz into a new buffer, a null on either side counting as empty: "ab"
// plus "cd" gives "abcd". On a failed allocation the field is kept and answered.
char16_t* pszAjoute(void*, char16_t** ppChamp, const char16_t* psz)
{
    const size_t nAvant = nLongueur(*ppChamp);
    const size_t nAjout = nLongueur(psz);
    auto* p = static_cast<char16_t*>(pAlloue((nAvant + nAjout + 1) * sizeof(char16_t)));
    if (p == nullptr)
        return *ppChamp;
    if (nAvant != 0)
        std::memcpy(p, *ppChamp, nAvant * sizeof(char16_t));
    if (nAjout != 0)
        std::memcpy(p + nAvant, psz, nAjout * sizeof(char16_t));
    p[nAvant + nAjout] = 0;
    Libere(*ppChamp);
    *ppChamp = p;
    return p;
}

void LibereImbriquees(void* pErreur)
{
    auto* t = Lit<stTableauHote*>(pErreur, IMBRIQUEES);
    if (t == nullptr)
        return;
    // The field is nulled before any nested error is released. The object therefore already reads
    // as having none, and a second call finds nothing to free.
    Ecrit<stTableauHote*>(pErreur, IMBRIQUEES, nullptr);
    for (int32_t i = 0; i < t->nNombre; ++i)
    {
        void* p;
        std::memcpy(&p, t->pBuffer + static_cast<size_t>(i) * sizeof(void*), sizeof(p));
        // Nested errors are objects of whoever added them: each goes through its own slot 0.
        if (p != nullptr)
            nAppelleSlot<void>(p, 0, uint32_t{1});
    }
    // Bit 1 frees the heap-allocated record too, after its buffer.
    DetruitTableau(t, 1);
}

// Kinds whose item holds a text copy (the others hold numbers, a pointer, or an object of the
// module that added it, which the host never receives).
bool bGenreTexte(int32_t nGenre)
{
    // Kinds 1 to 32 that are not listed below hold text: kind 13 does, kind 12 does not, and 0 or
    // 33 count as holding none.
    switch (nGenre)
    {
    case 12: // record number
    case 15: // engine codes
    case 16:
    case 17:
    case 21: // data-access object
    case 29: // raw pointer
    case 30: // extra number
        return false;
    default:
        return nGenre >= 1 && nGenre <= 32;
    }
}

// Frees the text of each item whose kind bGenreTexte accepts, then the buffer; items of other
// kinds are dropped without touching what they point to.
void VideEIT(void* pErreur)
{
    stTableauHote* t = pTableau(pErreur, EIT);
    for (int32_t i = 0; i < t->nNombre; ++i)
    {
        const uint8_t* pItem = t->pBuffer + static_cast<size_t>(i) * TAILLE_EIT;
        if (bGenreTexte(Lit<int32_t>(pItem, 0)))
            Libere(Lit<void*>(pItem, 8));
    }
    VideTableau(t);
}

// Declared ahead because nLibereReference, defined before it, destroys through it.
void Detruit(void* pErreur, uint32_t nDrapeaux);

// Decrements the count and answers it. From 2 it answers 1 and the object lives; from 1 it reaches
// 0, and the object is emptied and freed through Detruit with bit 1.
int32_t nLibereReference(void* pErreur)
{
    const int32_t n = Lit<int32_t>(pErreur, COMPTEUR) - 1;
    Ecrit<int32_t>(pErreur, COMPTEUR, n);
    if (n > 0)
        return n;
    Detruit(pErreur, 1);
    return 0;
}

// A nested error: a host copy of what any error object holds at its fixed offsets.
void AjouteImbriquee(void* pErreur, void* pAutre, int32_t, int32_t)
{
    // Null and the error itself are ignored; the two trailing int32 arguments are unused.
    if (pAutre == nullptr || pAutre == pErreur)
        return;
    // The nested array is made on the first add and stored at its offset; it holds one pointer per
    // element.
    auto* t = Lit<stTableauHote*>(pErreur, IMBRIQUEES);
    if (t == nullptr)
    {
        t = static_cast<stTableauHote*>(pAlloue(sizeof(stTableauHote)));
        if (t == nullptr)
            return;
        InitTableau(t, sizeof(void*));
        Ecrit(pErreur, IMBRIQUEES, t);
    }
    // Room is made before the copy is created, so a failed growth leaves no orphan copy behind.
    if (t->nNombre == t->nCapacite && !bAgrandit(t))
        return;
    void* pCopie = pCreeErreurHote();
    if (pCopie == nullptr)
        return;
    // The source is read only at the shared offsets, so it may be any module's error object. The
    // copy takes its level, id, message and debug text, but neither its nested errors nor its
    // message ids.
    const stLectureErreur Source = LitObjetErreur(pAutre);
    Ecrit(pCopie, erreur::NIVEAU, Source.nNiveau);
    Ecrit(pCopie, erreur::ID, Source.nId);
    pszSetTexte(pCopie, reinterpret_cast<char16_t**>(pOctets(pCopie) + erreur::MESSAGE),
                Source.sMessage.c_str());
    pszSetTexte(pCopie, reinterpret_cast<char16_t**>(pOctets(pCopie) + DEBUG),
                Source.sDebug.c_str());
    std::memcpy(t->pBuffer + static_cast<size_t>(t->nNombre) * sizeof(void*), &pCopie,
                sizeof(pCopie));
    ++t->nNombre;
}

// Without bit 1 the object is only emptied: it keeps its table, its count and its arrays' settings
// and stays allocated, and the live count is unchanged.
void Detruit(void* pErreur, uint32_t nDrapeaux)
{
    VideErreurHote(pErreur);
    if ((nDrapeaux & 1) != 0)
    {
        --gnVivantes;
        Libere(pErreur);
    }
}

// Slot 0 destroys and slot 1 drops a reference. Slots 2 to 6 each work on one text field given by
// its address, slot 7 adds nested errors and slot 8 frees them. Each entry takes the error object
// first.
const PFN_SLOT* pTableErreur()
{
    static const CTableSlots<9> Table = [] {
        CTableSlots<9> t;
        t.Pose(0, pfnSlot(&Detruit))
            .Pose(1, pfnSlot(&nLibereReference))
            .Pose(2, pfnSlot(&pszDuplique))
            .Pose(3, pfnSlot(&pszRedim))
            .Pose(4, pfnSlot(&pszSetTexte))
            .Pose(5, pfnSlot(&pszAjoute))
            .Pose(6, pfnSlot(&LibereTexte))
            .Pose(7, pfnSlot(&AjouteImbriquee))
            .Pose(8, pfnSlot(&LibereImbriquees));
        return t;
    }();
    return Table.pGet();
}
} // namespace

// Zeroing first makes every text field and the nested-error pointer null, so emptying and
// destroying are valid from creation on. Then come the table at 0, a count of 1, level none, and
// the two embedded arrays with 4-byte and 24-byte elements.
void* pCreeErreurHote()
{
    void* p = pAlloue(TAILLE_ERREUR);
    if (p == nullptr)
        return nullptr;
    std::memset(p, 0, TAILLE_ERREUR);
    Ecrit(p, 0, pTableErreur());
    Ecrit<int32_t>(p, COMPTEUR, 1);
    Ecrit<int32_t>(p, erreur::NIVEAU, NIVEAU_AUCUNE);
    InitTableau(pTableau(p, ID_MESSAGES), sizeof(uint32_t));
    InitTableau(pTableau(p, EIT), TAILLE_EIT);
    ++gnVivantes;
    return p;
}

// Releases one reference; the object is freed only when this was the last one.
void LibereErreurHote(void* pErreur)
{
    if (pErreur != nullptr)
        nLibereReference(pErreur);
}

// Resets contents only. Texts, message ids, EIT items and nested errors are freed, and the level,
// the id, the word at 68 and the system code are reset; the table, the reference count and the
// arrays' settings stay.
void VideErreurHote(void* pErreur)
{
    for (size_t nChamp : CHAMPS_TEXTE)
        LibereTexte(pErreur, reinterpret_cast<char16_t**>(pOctets(pErreur) + nChamp));
    VideTableau(pTableau(pErreur, ID_MESSAGES));
    VideEIT(pErreur);
    LibereImbriquees(pErreur);
    Ecrit<int32_t>(pErreur, erreur::NIVEAU, NIVEAU_AUCUNE);
    Ecrit<uint32_t>(pErreur, erreur::ID, 0);
    Ecrit<uint32_t>(pErreur, 68, 0);
    Ecrit<int32_t>(pErreur, erreur::CODE_SYSTEME, 0);
}

int nErreursHoteVivantes()
{
    return gnVivantes;
}

// A null object yields a default record. Texts are copied into the record, so it outlives the
// object; of the nested errors only their count is read.
stLectureErreur LitObjetErreur(const void* pErreur)
{
    stLectureErreur Lecture;
    if (pErreur == nullptr)
        return Lecture;
    Lecture.nNiveau = Lit<int32_t>(pErreur, erreur::NIVEAU);
    Lecture.nId = Lit<uint32_t>(pErreur, erreur::ID);
    if (const auto* psz = Lit<const char16_t*>(pErreur, erreur::MESSAGE); psz != nullptr)
        Lecture.sMessage = psz;
    if (const auto* psz = Lit<const char16_t*>(pErreur, DEBUG); psz != nullptr)
        Lecture.sDebug = psz;
    if (const auto* t = Lit<const stTableauHote*>(pErreur, IMBRIQUEES); t != nullptr)
        Lecture.nImbriquees = t->nNombre;
    // The embedded array record is read by value, then its 4-byte elements at offsets 0, 4, 8 and
    // so on; a null buffer yields no ids.
    const auto Ids = Lit<stTableauHote>(pErreur, ID_MESSAGES);
    for (int32_t i = 0; i < Ids.nNombre && Ids.pBuffer != nullptr; ++i)
        Lecture.tabIdsMessages.push_back(Lit<uint32_t>(Ids.pBuffer, 4 * static_cast<size_t>(i)));
    return Lecture;
}

} // namespace hote
