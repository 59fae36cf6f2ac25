// The host objects components call back: host, service, factories, character set, and the host
// values and message texts they read.
#include "host/ObjetsHote.h"

#include "host/FabriqueHote.h"
#include "host/Slots.h"
#include "host/VMHote.h"

#include <platform/Text.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <set>
#include <string>

namespace hote
{

namespace
{
// Stores every argument of the request in the VM's LibShop record so the caller's question can be
// inspected afterwards, then answers with the configured nReponseLibShop; a zero answer is a
// refusal and also fills pErreur with code 3 and a message that names the object.
int32_t nDemandeObjet(stObjetHote* pObjet, void* pHote, int32_t nComposante, int32_t k, int32_t nUn,
                      const char16_t* pszNom, void* pErreur)
{
    CVMHote& VM = CVMHote::Instance();
    stDemandeLibShop& Demande = VM.LibShop();
    // The call is counted before any check, so refused requests are counted too.
    ++Demande.nAppels;
    Demande.pHote = pObjet;
    Demande.pHoteArgument = pHote;
    Demande.nComposante = nComposante;
    Demande.k = k;
    Demande.nUn = nUn;
    // A null name is kept as an empty string, so both the record and the refusal message stay
    // valid.
    Demande.sNom = pszNom != nullptr ? pszNom : u"";
    Demande.pErreur = pErreur;
    const int32_t nReponse = VM.Config().nReponseLibShop;
    if (nReponse == 0)
        RenseigneErreur(pErreur, 3, u"The host refuses the object " + Demande.sNom + u".");
    return nReponse;
}

// Counts each level question, then answers the level set in the configuration.
int32_t nNiveauService(stObjetHote*)
{
    ++CVMHote::Instance().Compteurs().nNiveauxDemandes;
    return CVMHote::Instance().Config().nNiveauService;
}

// Numeric objects: a count of millionths; their 18-byte form is that count (8 bytes,
// little-endian) and 10 zero bytes.
struct stNumeriqueHote
{
    // Objet comes first, so the address handed out is both the object with its slot table and the
    // numeric record that the slots get back.
    stObjetHote Objet;
    int64_t n;
};

// Holds the addresses of the numeric objects still alive. As a function-local static, it exists on
// first use, whatever the order of static initialisation.
std::set<void*>& NumeriquesVivants()
{
    static std::set<void*> Vivants;
    return Vivants;
}

// Gives back a typed pointer only for an address found among the live objects. A foreign or
// already released pointer gives null instead of being dereferenced.
stNumeriqueHote* pNumerique(const void* p)
{
    return NumeriquesVivants().count(const_cast<void*>(p)) != 0
               ? static_cast<stNumeriqueHote*>(const_cast<void*>(p))
               : nullptr;
}

int32_t nGetForme(stNumeriqueHote* p, void* pForme)
{
    // The whole 18 bytes are zeroed first and the 8-byte count goes at the front, so bytes 8 to 17
    // stay zero; for 1.5 the count is 1500000.
    std::memset(pForme, 0, 18);
    std::memcpy(pForme, &p->n, sizeof(p->n));
    return 0;
}

int32_t nSetForme(stNumeriqueHote* p, const void* pForme)
{
    // Only the first 8 bytes are read; the remaining 10 bytes of the form are ignored.
    std::memcpy(&p->n, pForme, sizeof(p->n));
    return 0;
}

// The source must be a live object from this factory. Otherwise the call is journaled and the
// status is STATUT_INDISPONIBLE, with the target left unchanged.
int32_t nCopieDe(stNumeriqueHote* p, const void* pSource)
{
    const stNumeriqueHote* pAutre = pNumerique(pSource);
    if (pAutre == nullptr)
    {
        CVMHote::Instance().Journalise("numeric object: copy of an unknown object");
        return STATUT_INDISPONIBLE;
    }
    p->n = pAutre->n;
    return 0;
}

int32_t bEstNegatif(stNumeriqueHote* p)
{
    return p->n < 0 ? 1 : 0;
}

// The second argument is ignored, and every new object starts at zero.
void* pCreeNumerique(stObjetHote*, int32_t)
{
    return pCreeNumeriqueHote(0);
}

// Goes through LibereNumeriqueHote, so an unknown pointer is journaled rather than deleted.
void LibereNumerique(stObjetHote*, void* pNumerique)
{
    LibereNumeriqueHote(pNumerique);
}

// The application's character set, changed by tests; read by the interface at each call.
int32_t gnJeuCourant = JEU_CARACTERES_HOTE;
// Null means the host's own tables from pTablesCaracteres are used.
const stTablesCaracteres* gpTablesCourantes = nullptr;

// The slot reads the current state at each call, so a ChangeJeuCaracteres call takes effect on the
// next question.
int32_t nJeuCaracteres(stObjetHote*)
{
    return nJeuCaracteresCourant();
}

const stTablesCaracteres* pGetTables(stObjetHote*)
{
    return pTablesCaracteresCourantes();
}

struct stMessageHote
{
    int32_t nId;
    const char16_t* pszTexte;
};
// Searched linearly by pszMessageHote; an id that is not listed has no text.
constexpr stMessageHote gtabMessagesHote[] = {
    {ID_MESSAGE_HOTE, u"Message de l'hôte n° 9001"},
    {ID_MESSAGE_HOTE + 1, u"Second message de l'hôte"},
};
} // namespace

// The slot table is built once by the lambda on the first call, and the object is static, so every
// call returns the same address. Only the object-request slot is set here.
void* pObjetHote()
{
    static const CTableSlots<NB_SLOTS_HOTE> Table = [] {
        CTableSlots<NB_SLOTS_HOTE> t;
        t.Pose(SLOT_HOTE_DEMANDE_OBJET, pfnSlot(&nDemandeObjet));
        return t;
    }();
    static stObjetHote Objet{Table.pGet(), "IXHote"};
    return &Objet;
}

void* pServiceHote()
{
    static const CTableSlots<1> Table = [] {
        CTableSlots<1> t;
        t.Pose(SLOT_SERVICE_NIVEAU, pfnSlot(&nNiveauService));
        return t;
    }();
    static stObjetHote Objet{Table.pGet(), "IXServiceHote"};
    return &Objet;
}

// Every numeric object shares one slot table. Each object is allocated on the heap and registered
// among the live addresses before it is handed out.
void* pCreeNumeriqueHote(int64_t n)
{
    static const CTableSlots<NB_SLOTS_NUMERIQUE> Table = [] {
        CTableSlots<NB_SLOTS_NUMERIQUE> t;
        t.Pose(SLOT_NUMERIQUE_FORME, pfnSlot(&nGetForme))
            .Pose(SLOT_NUMERIQUE_SET_FORME, pfnSlot(&nSetForme))
            .Pose(SLOT_NUMERIQUE_COPIE, pfnSlot(&nCopieDe))
            .Pose(SLOT_NUMERIQUE_NEGATIF, pfnSlot(&bEstNegatif));
        return t;
    }();
    // Null when memory runs out: no exception may leave a slot.
    auto* p = new (std::nothrow) stNumeriqueHote{{Table.pGet(), "numeric object"}, n};
    if (p == nullptr)
        return nullptr;
    // Registering can throw bad_alloc. The object is then deleted and null returned, so nothing
    // leaks and no exception leaves the function.
    try
    {
        NumeriquesVivants().insert(p);
    }
    catch (const std::bad_alloc&)
    {
        delete p;
        return nullptr;
    }
    // The counter rises only once both allocation and registration have succeeded, so created
    // minus released counts the live objects.
    ++CVMHote::Instance().Compteurs().nNumeriquesCrees;
    return p;
}

// An unknown or twice-released pointer is journaled and ignored. A known one is removed from the
// live set before it is deleted.
void LibereNumeriqueHote(void* p)
{
    stNumeriqueHote* pNum = pNumerique(p);
    if (pNum == nullptr)
    {
        CVMHote::Instance().Journalise("numeric factory: release of an unknown object");
        return;
    }
    NumeriquesVivants().erase(p);
    ++CVMHote::Instance().Compteurs().nNumeriquesLiberes;
    delete pNum;
}

// False for an address that is not a live numeric object; n is then left untouched.
bool bLitNumerique(const void* p, int64_t& n)
{
    const stNumeriqueHote* pNum = pNumerique(p);
    if (pNum == nullptr)
        return false;
    n = pNum->n;
    return true;
}

void* pFabriqueNumerique()
{
    static const CTableSlots<2> Table = [] {
        CTableSlots<2> t;
        t.Pose(SLOT_NUMERIQUE_CREE, pfnSlot(&pCreeNumerique))
            .Pose(SLOT_NUMERIQUE_LIBERE, pfnSlot(&LibereNumerique));
        return t;
    }();
    static stObjetHote Objet{Table.pGet(), "IXFabriqueNumerique"};
    return &Objet;
}

void* pJeuCaracteres()
{
    static const CTableSlots<NB_SLOTS_JEU> Table = [] {
        CTableSlots<NB_SLOTS_JEU> t;
        t.Pose(SLOT_JEU_NUMERO, pfnSlot(&nJeuCaracteres))
            .Pose(SLOT_JEU_TABLES, pfnSlot(&pGetTables));
        return t;
    }();
    static stObjetHote Objet{Table.pGet(), "IXJeuCaracteres"};
    return &Objet;
}

const stTablesCaracteres* pTablesCaracteres()
{
    // A plain Western set: the platform's case pairs, nothing stripped, code order. Static
    // storage rather than the heap: a slot answers these tables and must not throw.
    struct stCartes
    {
        std::array<uint16_t, 256> tabMajuscules, tabMinuscules, tabSansAccents, tabPoids;
        std::array<uint8_t, 256> tabClasses;
        stTablesCaracteres Tables;
    };
    static stCartes Cartes;
    static const stTablesCaracteres* pTables = [] {
        // A 16-bit counter lets the loop reach 256 and stop; an 8-bit one would wrap to 0 and
        // never end.
        for (uint16_t c = 0; c < 256; ++c)
        {
            const char16_t cMajuscule = towupper16(c);
            Cartes.tabMajuscules[c] = cMajuscule;
            Cartes.tabMinuscules[c] = towlower16(c);
            Cartes.tabSansAccents[c] = c;
            Cartes.tabPoids[c] = c;
            // Digits get 1. A character gets 2 only when uppercasing changes it, as for 'a'.
            // Space, tab, CR and LF get 24, and everything else gets 0.
            Cartes.tabClasses[c] = (c >= '0' && c <= '9')                              ? 1
                                   : cMajuscule != c                                   ? 2
                                   : (c == ' ' || c == '\t' || c == '\r' || c == '\n') ? 24
                                                                                       : 0;
        }
        Cartes.Tables = {Cartes.tabMajuscules.data(),  Cartes.tabMinuscules.data(),
                         Cartes.tabSansAccents.data(), Cartes.tabClasses.data(),
                         Cartes.tabPoids.data(),       1024};
        return &Cartes.Tables;
    }();
    return pTables;
}

// Null tables reset both the number and the tables to the host's set, whatever nJeu is;
// ChangeJeuCaracteres(5, nullptr) leaves JEU_CARACTERES_HOTE.
void ChangeJeuCaracteres(int32_t nJeu, const stTablesCaracteres* pTables)
{
    gnJeuCourant = pTables != nullptr ? nJeu : JEU_CARACTERES_HOTE;
    gpTablesCourantes = pTables;
}

int32_t nJeuCaracteresCourant()
{
    return gnJeuCourant;
}

const stTablesCaracteres* pTablesCaracteresCourantes()
{
    return gpTablesCourantes != nullptr ? gpTablesCourantes : pTablesCaracteres();
}

const char16_t* pszNomProduitHote()
{
    return u"Hôte QZ d'essai";
}

// Each question is journaled with its key before it is answered. Keys 1, 2, 4, 5 and 8 answer 7000
// plus the key, so 4 gives 7004; 3 gives the address of the product name; 7 and 9 give an object
// address only when the configuration enables it, otherwise 0.
uintptr_t nValeurHote(uintptr_t k)
{
    const stConfigurationHote& Config = CVMHote::Instance().Config();
    // The order of the questions is part of what a component owes the host.
    CVMHote::Instance().Journalise("Execution 3053 " + std::to_string(k));
    switch (k)
    {
    case 1:
    case 2:
    case 4:
    case 5:
    case 8:
        return 7000 + k;
    case 3:
        return reinterpret_cast<uintptr_t>(pszNomProduitHote());
    case 7:
        return Config.bFabriqueHote ? reinterpret_cast<uintptr_t>(pFabriqueHote()) : 0;
    case 9:
        return Config.bServiceHote ? reinterpret_cast<uintptr_t>(pServiceHote()) : 0;
    default:
        CVMHote::Instance().Journalise("Execution 3053: unknown host value " + std::to_string(k));
        return 0;
    }
}

const char16_t* pszMessageHote(int32_t nId)
{
    for (const stMessageHote& Message : gtabMessagesHote)
    {
        if (Message.nId == nId)
            return Message.pszTexte;
    }
    return nullptr;
}

// Answers the full length of the text in UTF-16 units, even when the copy is cut short, and 0 for
// an unknown id. With a capacity of 5, the second message (24 units) copies 4 units plus a
// terminator and returns 24.
int32_t nRappelMessages(int32_t nId, char16_t* pszBuffer, int32_t nCapacite)
{
    // The counter also rises for unknown ids.
    ++CVMHote::Instance().Compteurs().nRappelsMessages;
    const char16_t* pszTexte = pszMessageHote(nId);
    if (pszTexte == nullptr)
        return 0;
    const std::u16string_view sTexte(pszTexte);
    // With a null buffer or no capacity, only the length comes back, which lets a caller size its
    // buffer first.
    if (pszBuffer != nullptr && nCapacite > 0)
    {
        const size_t n = std::min(sTexte.size(), static_cast<size_t>(nCapacite) - 1);
        sTexte.copy(pszBuffer, n);
        pszBuffer[n] = 0;
    }
    return static_cast<int32_t>(sTexte.size());
}

} // namespace hote
