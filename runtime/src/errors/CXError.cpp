// The error object shared with the host: its texts change only through its own slots, so that
// an object made by another module is always handled by that module's code.
#include "runtime/errors/CXError.h"

#include "runtime/frame/MessagesModule.h"
#include "runtime/frame/ProfilComposante.h"
#include "runtime/strings/CXChaineW.h"

#include <platform/Error.h>
#include <platform/Memory.h>
#include <platform/MessageFormat.h>
#include <platform/Text.h>

#include <algorithm>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
void stDispositionCXError::Verifie()
{
    static_assert(offsetof(CXError, m_nNiveau) == nNiveau);
    static_assert(offsetof(CXError, m_nIdErreur) == nIdErreur);
    static_assert(offsetof(CXError, m_pszMessage) == nMessage);
    static_assert(offsetof(CXError, m_pszDebug) == nDebug);
    static_assert(offsetof(CXError, m_pszNomComposante) == nNomComposante);
    static_assert(offsetof(CXError, m_pszVersion) == nVersion);
    static_assert(offsetof(CXError, m_nCodeSecondaire) == nCodeSecondaire);
    static_assert(offsetof(CXError, m_tabIdMessages) == nIdMessages);
    static_assert(offsetof(CXError, m_tabEIT) == nEIT);
    static_assert(offsetof(CXError, m_nErreurSysteme) == nErreurSysteme);
    static_assert(offsetof(CXError, m_pszTexteSysteme) == nTexteSysteme);
    static_assert(offsetof(CXError, m_ptabErreursImbriquees) == nErreursImbriquees);
    static_assert(offsetof(CXError, m_pszFichierModule) == nFichierModule);
    static_assert(sizeof(CXError) == nTaille);
}
#pragma GCC diagnostic pop

namespace
{
// Diagnostic texts written into the debug or system text. Insert 1 is the id; in RESSOURCE_VIDE,
// insert 2 is the last error.
constexpr const char16_t* PAS_DE_DEFINITION =
    u"##(CXError)-Pas de définition d'erreur dans gstErrorDef pour l'identifiant <%1!u!>##";
constexpr const char16_t* RESSOURCE_NON_CHARGEE = u"##(CXError)-Ressource <%1!u!> non chargée##";
constexpr const char16_t* RESSOURCE_VIDE =
    u"##(CXError)-Ressource <%1!u!> vide. LastError = <%2!u!>##";
constexpr const char16_t* CRLF = u"\r\n";

constexpr int32_t NB_PAS_MESSAGES = 1;
constexpr int32_t NB_PAS_EIT = 1;
constexpr int32_t NB_PAS_IMBRIQUEES = 10;
constexpr int32_t NB_MARGE = 30;

// Null and empty are treated alike by every caller.
bool bExiste(const char16_t* psz)
{
    return psz != nullptr && psz[0] != 0;
}

// How an item's two words are read. Texte keeps an owned heap copy in nMot1. Nombre64 splits the
// value into nMot1 (low half) and nMot2 (high half). Nombre32 uses nMot1 alone. Objet holds a
// counted reference. Pointeur holds a borrowed address that is never freed.
enum class eFormeEIT
{
    Aucune,
    Texte,
    Nombre64,
    Nombre32,
    Objet,
    Pointeur,
};

eFormeEIT FormeEIT(int32_t nType)
{
    switch (nType)
    {
    case EIT_RECNUM:
        return eFormeEIT::Nombre64;
    case EIT_BASECODE:
    case EIT_NATIVECODE:
    case EIT_ADOCODE:
    case EIT_XINFO:
        return eFormeEIT::Nombre32;
    case EIT_DATAACCESS:
        return eFormeEIT::Objet;
    case EIT_POINTEUR:
        return eFormeEIT::Pointeur;
    default:
        // Types not named above are texts when they fall in the EIT_SRCFILE..EIT_SERVEURCS range.
        // Outside it, Aucune makes AjouteEIT, Copie and ImprimeEIT ignore the item.
        return nType >= EIT_SRCFILE && nType <= EIT_SERVEURCS ? eFormeEIT::Texte
                                                              : eFormeEIT::Aucune;
    }
}

int64_t nValeur64(const STEITItem& Item)
{
    // The low word goes through uint32_t so its sign does not spread into the high half. Example:
    // nMot2 1 and nMot1 0xFFFFFFFF give 0x1FFFFFFFF.
    const uint64_t n = static_cast<uint64_t>(Item.nMot2) << 32 | static_cast<uint32_t>(Item.nMot1);
    return static_cast<int64_t>(n);
}

int32_t nChercheEIT(const CXTableau& tabEIT, int32_t nType)
{
    // A linear scan that returns the first item of the type, or -1. AjouteEIT keeps at most one
    // item per type, so the first item is the only one.
    for (int32_t i = 0; i < tabEIT.nGetNombre(); ++i)
    {
        if (tabEIT.Element<STEITItem>(i).nType == nType)
            return i;
    }
    return -1;
}

// The first row of the id: binary search over a sorted table (then back to the first of equal
// rows), else a linear search.
const STErrorDef* pChercheDefinition(uint32_t nIdErreur)
{
    const STErrorDef* pErreurs = gstProfilComposante.pErreurs;
    const int32_t nNombre = gstProfilComposante.nNbErreurs;
    if (pErreurs == nullptr || nNombre <= 0)
        return nullptr;
    // An unsorted table: the first row with the id wins.
    if (!gstProfilComposante.bErreursTriees)
    {
        for (int32_t i = 0; i < nNombre; ++i)
        {
            if (pErreurs[i].nIdErreur == nIdErreur)
                return &pErreurs[i];
        }
        return nullptr;
    }
    const STErrorDef* pFin = pErreurs + nNombre;
    const STErrorDef* p =
        std::lower_bound(pErreurs, pFin, nIdErreur, [](const STErrorDef& Ligne, uint32_t nId) {
            return Ligne.nIdErreur < nId;
        });
    // lower_bound already lands on the first of several equal rows. The result is null past the
    // end or on a different id. This requires bErreursTriees to be set only when the rows ascend
    // by nIdErreur.
    return p != pFin && p->nIdErreur == nIdErreur ? p : nullptr;
}

// Printed form of each kind, the value as insert 1.
const char16_t* const tabFormesEIT[] = {
    nullptr,
    u"EIT_SRCFILE : <%1>",
    u"EIT_DSTFILE : <%1>",
    u"EIT_USERNAME : <%1>",
    u"EIT_HELPFILE : <%1>",
    u"EIT_PATHQZD : <%1>",
    u"EIT_LOGICALTABLENAME : <%1>",
    u"EIT_ITEMNAME : <%1>",
    u"EIT_PATHFIC : <%1>",
    u"EIT_PATHNDX : <%1>",
    u"EIT_PATHMMO : <%1>",
    u"EIT_LINKNAME : <%1>",
    u"EIT_RECNUM : <%1!I64d!>",
    u"EIT_ODBCCODE : <%1>",
    u"EIT_ODBCDESCRIPTION : <%1>",
    u"EIT_BASECODE : <%1!d!>",
    u"EIT_NATIVECODE : <%1!d!>",
    u"EIT_ADOCODE : <%1!d!>",
    u"EIT_BASEMESSAGE : <%1>",
    u"EIT_NATIVEMESSAGE : <%1>",
    u"EIT_ADOMESSAGE : <%1>",
    u"EIT_DATAACCESS : <%1!p!>",
    u"EIT_INFOCLIENT : <%1>",
    u"EIT_INFOSERVEUR : <%1>",
    u"EIT_PILEQK :\r\n%1",
    u"EIT_DATEHEURE : %1",
    u"EIT_LOCKINFO : %1",
    u"EIT_CORRIGE_ETAT : %1",
    u"EIT_INFOCS : <%1>",
    nullptr,
    u"EIT_XINFO : <%1!d!>",
    u"EIT_COMPOSANT :\r\n%1",
    u"EIT_SERVEURCS : <%1>",
};
// The table is indexed directly by type. Entries holding null have no printed form.
static_assert(sizeof(tabFormesEIT) / sizeof(tabFormesEIT[0]) == EIT_SERVEURCS + 1);
} // namespace

// A message id's formatted text, or why it could not be had: formatted while the object is
// untouched, its diagnostic left once the object may change.
struct CXError::stTexteMessage
{
    uint32_t nIdMessage = 0;
    CXChaineW sTexte;
    // Whether the formatter succeeded at all, as distinct from producing an empty text.
    bool bFormate = false;
    // The last error, captured only when the formatted text came out empty, and right away before
    // later calls can change it.
    uint32_t nErreur = 0;
};

// --- Construction and destruction ---------------------------------------------------------------

CXError::CXError()
{
    m_tabIdMessages.Init(sizeof(uint32_t), NB_PAS_MESSAGES, NB_MARGE);
    m_tabEIT.Init(sizeof(STEITItem), NB_PAS_EIT, NB_MARGE);
    // The module name is recorded once, at construction. __bMemeModule compares it later, and
    // Efface, Copie and Transfere never change it.
    __DupliqueTexte(&m_pszFichierModule, gstProfilComposante.pszNomComposante);
}

// The delegated constructor initialises the tables before Transfere or Copie fills them. A
// transfer empties the source, hence the const_cast.
CXError::CXError(const CXError& Autre, int32_t bTransfert) : CXError()
{
    if (bTransfert)
        Transfere(const_cast<CXError&>(Autre));
    else
        Copie(Autre);
}

CXError::CXError(uint32_t nIdErreur, const CXListeArguments& Arguments) : CXError()
{
    SetErreurV(nIdErreur, Arguments);
}

CXError::CXError(const char16_t* pszDebug, uint32_t nIdErreur, const CXListeArguments& Arguments)
    : CXError()
{
    __InitDebug(pszDebug, nIdErreur, Arguments);
}

void CXError::__InitDebug(const char16_t* pszDebug, uint32_t nIdErreur,
                          const CXListeArguments& Arguments)
{
    SetErreurV(nIdErreur, Arguments);
    // The debug text is added as a plain format with no inserts, after the error is set;
    // SetErreurV may have cleared the object first.
    AjouteInfoDebugV(pszDebug, CXListeArguments());
}

CXError::~CXError()
{
    Efface();
    __LibereTexte(&m_pszFichierModule);
    m_tabIdMessages.Libere();
    m_tabEIT.Libere();
}

void CXError::Detruit(uint32_t nDrapeaux)
{
    // Bit 0 of the flags chooses whether the memory is freed as well. Nested errors and the
    // temporary copies made in this file always pass 1.
    this->CXError::~CXError();
    if (nDrapeaux & 1)
        operator delete(this);
}

// --- Text slots ---------------------------------------------------------------------------------

char16_t* CXError::__DupliqueTexte(char16_t** ppChamp, const char16_t* pszTexte)
{
    if (ppChamp == nullptr)
        return nullptr;
    // The field's old pointer is overwritten, not freed.
    char16_t* pCopie = pszCopieTas(pszTexte);
    *ppChamp = pCopie;
    return pCopie;
}

char16_t* CXError::__RedimTexte(char16_t** ppChamp, uint32_t n)
{
    if (ppChamp == nullptr)
        return nullptr;
    // A new block has undefined contents, so its first character is set to 0 and it reads as empty
    // until the caller fills it. An existing block keeps its text up to n characters, and the
    // terminator at n always holds.
    const bool bNeuf = *ppChamp == nullptr;
    auto* p = static_cast<char16_t*>(
        pRealloue(*ppChamp, (static_cast<size_t>(n) + 1) * sizeof(char16_t)));
    if (p == nullptr)
    {
        // The text is lost rather than left half-changed; the object stays usable.
        __LibereTexte(ppChamp);
        return nullptr;
    }
    if (bNeuf)
        p[0] = 0;
    p[n] = 0;
    *ppChamp = p;
    return p;
}

char16_t* CXError::__SetTexte(char16_t** ppChamp, const char16_t* pszTexte)
{
    if (ppChamp == nullptr)
        return nullptr;
    // Setting a field to its own text is a no-op; freeing the field here would destroy the source.
    if (pszTexte == *ppChamp)
        return *ppChamp;
    if (pszTexte == nullptr)
    {
        __LibereTexte(ppChamp);
        return nullptr;
    }
    const size_t n = wcslen(pszTexte);
    // A length that does not fit the 32-bit size of __RedimTexte empties the field instead.
    if (n >= UINT32_MAX)
    {
        __LibereTexte(ppChamp);
        return nullptr;
    }
    char16_t* pszChamp = *ppChamp;
    // The source lies inside the current block. It is moved down within the block first (memmove
    // allows the overlap), and only then is the block resized. Resizing first could move the block
    // and leave pszTexte dangling. The text is no longer than the block's, so the shrink keeps all
    // of it.
    if (pszChamp != nullptr && bDansBloc(pszChamp, wcslen(pszChamp) + 1, pszTexte))
    {
        memmove(pszChamp, pszTexte, (n + 1) * sizeof(char16_t));
        return __RedimTexte(ppChamp, static_cast<uint32_t>(n));
    }
    char16_t* p = __RedimTexte(ppChamp, static_cast<uint32_t>(n));
    if (p != nullptr)
        memcpy(p, pszTexte, (n + 1) * sizeof(char16_t));
    return p;
}

char16_t* CXError::__AjouteTexte(char16_t** ppChamp, const char16_t* pszTexte)
{
    if (ppChamp == nullptr)
        return nullptr;
    // Adding nothing returns the field as it is; a null field is simply given a copy.
    if (pszTexte == nullptr || pszTexte[0] == 0)
        return *ppChamp;
    if (*ppChamp == nullptr)
        return __DupliqueTexte(ppChamp, pszTexte);
    const size_t nAncien = wcslen(*ppChamp);
    const size_t n = wcslen(pszTexte);
    // On overflow, null is returned and the field is untouched. Callers read null as a failed add.
    if (nAncien + n >= UINT32_MAX)
        return nullptr;
    const bool bInterne = bDansBloc(*ppChamp, nAncien + 1, pszTexte);
    // The offset is kept because the reallocation may move the block. After the resize, the source
    // is read again from p plus that offset. Example: field "abc" with its own tail "bc" (offset
    // 1) becomes "abcbc".
    const size_t nDecalage = bInterne ? static_cast<size_t>(pszTexte - *ppChamp) : 0;
    char16_t* p = __RedimTexte(ppChamp, static_cast<uint32_t>(nAncien + n));
    if (p == nullptr)
        return nullptr;
    memmove(p + nAncien, bInterne ? p + nDecalage : pszTexte, n * sizeof(char16_t));
    p[nAncien + n] = 0;
    return p;
}

void CXError::__LibereTexte(char16_t** ppChamp)
{
    if (ppChamp == nullptr)
        return;
    // The field is nulled after freeing, so every later null test sees it as empty.
    LibereMemoire(*ppChamp);
    *ppChamp = nullptr;
}

// --- Nested errors ------------------------------------------------------------------------------

void CXError::__AjouteErreurImbriquee(CXError* pErreur, int32_t bTransfert, int32_t bSansMessage)
{
    // Adding an error to itself is ignored.
    if (pErreur == nullptr || pErreur == this)
        return;
    // Taking over an error that holds this one would make it hold itself: a cycle nothing frees.
    if (bTransfert && pErreur->__bContientImbriquee(this))
        return;
    if (m_ptabErreursImbriquees == nullptr)
    {
        // The table is created only with the first nested error.
        m_ptabErreursImbriquees = new CXTableau(sizeof(CXError*), NB_PAS_IMBRIQUEES, NB_MARGE);
        if (m_ptabErreursImbriquees == nullptr)
            return;
    }
    // Room first: contents taken over from the other error must not end up nowhere.
    CXTableau& tab = *m_ptabErreursImbriquees;
    if (tab.nGetNombre() == tab.nGetCapacite() && !tab.Agrandit())
        return;
    // The table holds a new object built from pErreur, so the caller keeps pErreur itself. With
    // bTransfert set, pErreur's contents move out and it is left empty.
    CXError* pImbriquee = new CXError(*pErreur, bTransfert);
    if (pImbriquee == nullptr)
        return;
    tab.nAjoute(&pImbriquee);
    // Only the first nested error speaks in the outer message; the others stay for support.
    if (!bSansMessage && tab.nGetNombre() == 1)
        AjouteTexteMessageNonVide(pImbriquee->pszGetMessage());
}

void CXError::__LibereErreursImbriquees()
{
    CXTableau* ptab = m_ptabErreursImbriquees;
    if (ptab == nullptr)
        return;
    // The member is cleared first, so the object never points at a table that is being destroyed.
    m_ptabErreursImbriquees = nullptr;
    for (int32_t i = 0; i < ptab->nGetNombre(); ++i)
    {
        if (CXError* p = ptab->Element<CXError*>(i); p != nullptr)
            p->Detruit(1);
    }
    ptab->Detruit(1);
}

int32_t CXError::nGetNbErreurImbriquee() const
{
    return m_ptabErreursImbriquees != nullptr ? m_ptabErreursImbriquees->nGetNombre() : 0;
}

CXError* CXError::pGetErreurImbriquee(int32_t nIndex) const
{
    // Out-of-range indexes, and objects with no nested table, give null.
    if (nIndex < 0 || nIndex >= nGetNbErreurImbriquee())
        return nullptr;
    return m_ptabErreursImbriquees->Element<CXError*>(nIndex);
}

// --- Reset and level ----------------------------------------------------------------------------

void CXError::Efface()
{
    // Every call of a component begins by clearing its error, which is nearly always clear
    // already: nothing to free then.
    if (m_nNiveau == NIVEAU_AUCUNE_ERREUR && m_nIdErreur == 0 && m_pszMessage == nullptr &&
        m_pszDebug == nullptr && m_pszTexteSupp == nullptr && m_pszNomComposante == nullptr &&
        m_pszVersion == nullptr && m_pszTexteSysteme == nullptr && m_pszTexteA == nullptr &&
        m_pszTexteB == nullptr && m_tabIdMessages.nGetCapacite() == 0 &&
        m_tabEIT.nGetCapacite() == 0 && m_ptabErreursImbriquees == nullptr &&
        m_nCodeSecondaire == 0 && m_nErreurSysteme == 0 && m_nOctetSupp == 0 && m_nNombreA == 0 &&
        m_nNombreB == 0 && m_nMotSupp == 0)
        return;
    __LibereTexte(&m_pszMessage);
    __LibereTexte(&m_pszDebug);
    __LibereTexte(&m_pszTexteSupp);
    __LibereTexte(&m_pszNomComposante);
    __LibereTexte(&m_pszVersion);
    __LibereTexte(&m_pszTexteSysteme);
    __LibereTexte(&m_pszTexteA);
    __LibereTexte(&m_pszTexteB);
    m_tabIdMessages.Libere();
    // VideEIT releases each item's text or reference before the table is released.
    VideEIT();
    __LibereErreursImbriquees();
    // m_pszFichierModule is deliberately not reset: it is the object's module identity and is
    // freed only by the destructor.
    m_nNiveau = NIVEAU_AUCUNE_ERREUR;
    m_nIdErreur = 0;
    m_nCodeSecondaire = 0;
    m_nErreurSysteme = 0;
    m_nOctetSupp = 0;
    m_nNombreA = 0;
    m_nNombreB = 0;
    m_nMotSupp = 0;
}

void CXError::SetNiveau(int32_t nNiveau)
{
    if (nNiveau == m_nNiveau)
        return;
    // Going to the no-error level clears the whole object, not just the level.
    if (nNiveau == NIVEAU_AUCUNE_ERREUR)
        Efface();
    else
        m_nNiveau = nNiveau;
}

// --- Set by id ----------------------------------------------------------------------------------

void CXError::SetErreurV(uint32_t nIdErreur, const CXListeArguments& Arguments)
{
    // Set clears the object first. Add keeps what is there and puts the new message in front of
    // it.
    __SetParId(nIdErreur, nullptr, Arguments, true);
}

void CXError::AjouteErreurV(uint32_t nIdErreur, const CXListeArguments& Arguments)
{
    __SetParId(nIdErreur, nullptr, Arguments, false);
}

void CXError::SetErreurTexte(uint32_t nIdErreur, const char16_t* pszTexte)
{
    // A null text becomes an empty one. It still takes the place of the row's message, so the id
    // is recorded with no message text.
    __SetParId(nIdErreur, pszTexte != nullptr ? pszTexte : u"", CXListeArguments(), true);
}

void CXError::AjouteErreurTexte(uint32_t nIdErreur, const char16_t* pszTexte)
{
    __SetParId(nIdErreur, pszTexte != nullptr ? pszTexte : u"", CXListeArguments(), false);
}

// pszTexte null: the row's message from the block. The text and the inserts may be this object's
// own texts, which the reset and the identity replace: the message is made before anything
// changes.
void CXError::__SetParId(uint32_t nIdErreur, const char16_t* pszTexte,
                         const CXListeArguments& Arguments, bool bEfface)
{
    const STErrorDef* pDefinition = pChercheDefinition(nIdErreur);
    stTexteMessage Texte;
    if (pDefinition != nullptr && pszTexte == nullptr)
        __FormateMessage(pDefinition->nIdMessage, Arguments, Texte);
    else if (pDefinition != nullptr)
    {
        Texte.nIdMessage = pDefinition->nIdMessage;
        Texte.sTexte = pszTexte;
        Texte.bFormate = true;
    }
    if (bEfface)
        Efface();
    // The identity is forced to the current module's name and version, even when the object came
    // from elsewhere.
    SetIdentiteComposante(true);
    if (pDefinition == nullptr)
    {
        // With no row for the id, m_nIdErreur is left unset. The object is marked grave, with the
        // unknown id in the debug text.
        SetNiveau(NIVEAU_ERREUR_GRAVE);
        AjouteInfoDebug(PAS_DE_DEFINITION, nIdErreur);
        return;
    }
    m_nIdErreur = nIdErreur;
    // The id list follows the messages one for one, whatever their text.
    m_tabIdMessages.nInsere(&Texte.nIdMessage, 0);
    // A caller-given text skips the diagnostic. Otherwise a failed or empty formatting adds a
    // debug note instead of a message.
    if (pszTexte != nullptr || __bTexteOuDiagnostic(Texte))
        __Prefixe(&m_pszMessage, Texte.sTexte);
    m_nCodeSecondaire = pDefinition->nCodeSecondaire;
    // A level-1 row means "no error": the object ends empty even when it already was at level
    // 1, where SetNiveau alone would keep what was just written.
    if (pDefinition->nNiveau == NIVEAU_AUCUNE_ERREUR)
        Efface();
    else
        SetNiveau(pDefinition->nNiveau);
}

void CXError::SetErreurMessageDefaut()
{
    Efface();
    InsereMessage(ID_MESSAGE_DEFAUT);
}

uint32_t CXError::nGetIdMessageErreur(uint32_t nIdErreur)
{
    const STErrorDef* pDefinition = pChercheDefinition(nIdErreur);
    // 0 means no row for the id.
    return pDefinition != nullptr ? pDefinition->nIdMessage : 0;
}

// --- Messages -----------------------------------------------------------------------------------

void CXError::__FormateMessage(uint32_t nIdMessage, const CXListeArguments& Arguments,
                               stTexteMessage& Texte)
{
    Texte.nIdMessage = nIdMessage;
    Texte.bFormate = bFormateMessage(nIdMessage, Texte.sTexte, Arguments);
    // A successful but empty format is the case the diagnostic reports, with this last error.
    if (Texte.bFormate && Texte.sTexte.bEstVide())
        Texte.nErreur = GetLastError();
}

// Records in the debug text why there is no message. False tells the caller to add no message
// text. The id was already recorded by then.
bool CXError::__bTexteOuDiagnostic(const stTexteMessage& Texte)
{
    if (!Texte.bFormate)
    {
        AjouteInfoDebug(RESSOURCE_NON_CHARGEE, Texte.nIdMessage);
        return false;
    }
    if (Texte.sTexte.bEstVide())
    {
        AjouteInfoDebug(RESSOURCE_VIDE, Texte.nIdMessage, Texte.nErreur);
        return false;
    }
    return true;
}

void CXError::InsereMessageV(uint32_t nIdMessage, const CXListeArguments& Arguments)
{
    stTexteMessage Texte;
    __FormateMessage(nIdMessage, Arguments, Texte);
    // The identity is filled in only when the object has none yet.
    SetIdentiteComposante(false);
    m_tabIdMessages.nInsere(&nIdMessage, 0);
    if (__bTexteOuDiagnostic(Texte))
        __Prefixe(&m_pszMessage, Texte.sTexte);
}

void CXError::AjouteMessageV(uint32_t nIdMessage, const CXListeArguments& Arguments)
{
    stTexteMessage Texte;
    __FormateMessage(nIdMessage, Arguments, Texte);
    SetIdentiteComposante(false);
    // The id is appended and the text joins the end after a CR LF, so the id list keeps the order
    // of the messages.
    m_tabIdMessages.nAjoute(&nIdMessage);
    if (__bTexteOuDiagnostic(Texte))
        AjouteTexteMessage(Texte.sTexte);
}

// Text, CR LF, old text: one reallocation, the old text moved up in place. An empty field simply
// takes the text; an empty text changes nothing.
void CXError::__Prefixe(char16_t** ppChamp, const char16_t* pszTexte)
{
    if (!bExiste(pszTexte))
        return;
    if (!bExiste(*ppChamp))
    {
        __SetTexte(ppChamp, pszTexte);
        return;
    }
    const size_t nAncien = wcslen(*ppChamp);
    // The source is inside the field, which the move below overwrites. A copy is taken, and the
    // recursion with it takes the normal path.
    if (bDansBloc(*ppChamp, nAncien + 1, pszTexte))
    {
        const CXChaineW sCopie(pszTexte);
        if (!sCopie.bEstVide())
            __Prefixe(ppChamp, sCopie);
        return;
    }
    const size_t n = wcslen(pszTexte);
    // The two extra characters are the CR LF.
    if (nAncien + n + 2 >= UINT32_MAX)
        return;
    char16_t* p = __RedimTexte(ppChamp, static_cast<uint32_t>(n + 2 + nAncien));
    if (p == nullptr)
        return;
    // The old text and its terminator move up by n + 2, and the new text and the CR LF fill the
    // gap. Example: field "B" with text "A" becomes "A\r\nB", five characters with the terminator.
    memmove(p + n + 2, p, (nAncien + 1) * sizeof(char16_t));
    memcpy(p, pszTexte, n * sizeof(char16_t));
    p[n] = u'\r';
    p[n + 1] = u'\n';
}

void CXError::AjouteTexteMessage(const char16_t* pszTexte)
{
    __AjouteApresCRLF(&m_pszMessage, pszTexte);
}

void CXError::AjouteTexteMessageNonVide(const char16_t* pszTexte)
{
    // Skipping empty texts avoids leaving a lone CR LF behind.
    if (bExiste(pszTexte))
        AjouteTexteMessage(pszTexte);
}

// CR LF goes only between two texts, as everywhere messages are joined.
void CXError::PrefixeTexteMessage(const char16_t* pszTexte)
{
    __Prefixe(&m_pszMessage, pszTexte);
}

void CXError::LibereMessage()
{
    __LibereTexte(&m_pszMessage);
}

// --- Debug texts --------------------------------------------------------------------------------

void CXError::__AjouteEntreeDebug(const char16_t* pszTexte)
{
    __AjouteApresCRLF(&m_pszDebug, pszTexte);
}

// CR LF when the field holds a text, then the text; a failure to add the CR LF stops there.
void CXError::__AjouteApresCRLF(char16_t** ppChamp, const char16_t* pszTexte)
{
    if (*ppChamp != nullptr && bDansBloc(*ppChamp, wcslen(*ppChamp) + 1, pszTexte))
    {
        // The text is part of the field, which the CR LF moves.
        const CXChaineW sCopie(pszTexte);
        if (sCopie.pszGetBuffer() != nullptr)
            __AjouteApresCRLF(ppChamp, sCopie);
        return;
    }
    // With a non-empty field the CR LF comes first. If it cannot be added, the text is not glued
    // on without it.
    if (bExiste(*ppChamp) && __AjouteTexte(ppChamp, CRLF) == nullptr)
        return;
    __AjouteTexte(ppChamp, pszTexte);
}

void CXError::AjouteInfoDebugV(const char16_t* pszFormat, const CXListeArguments& Arguments)
{
    CXChaineW sTexte;
    // Only a non-empty formatted result counts as success.
    if (nFormateTexte(pszFormat, sTexte, Arguments) > 0)
    {
        __AjouteEntreeDebug(sTexte);
        return;
    }
    // The raw format still tells support where the failure came from.
    if (m_pszDebug != nullptr && bDansBloc(m_pszDebug, wcslen(m_pszDebug) + 1, pszFormat))
    {
        const CXChaineW sCopie(pszFormat);
        if (sCopie.pszGetBuffer() != nullptr)
            AjouteInfoDebugV(sCopie, Arguments);
        return;
    }
    // Each piece is added only if the one before succeeded.
    if (__AjouteTexte(&m_pszDebug, CRLF) == nullptr ||
        __AjouteTexte(&m_pszDebug, u"##(CXError)-Message non formaté : <") == nullptr ||
        __AjouteTexte(&m_pszDebug, pszFormat) == nullptr)
        return;
    __AjouteTexte(&m_pszDebug, u">##");
}

void CXError::AjouteInfoDebugMessageV(uint32_t nIdMessage, const CXListeArguments& Arguments)
{
    CXChaineW sTexte;
    if (!bFormateMessage(nIdMessage, sTexte, Arguments))
    {
        // A resource that fails to load leaves a debug note; an empty resource adds nothing.
        AjouteInfoDebug(RESSOURCE_NON_CHARGEE, nIdMessage);
        return;
    }
    if (!sTexte.bEstVide())
        __AjouteEntreeDebug(sTexte);
}

void CXError::AjouteTexteDebug(const char16_t* pszTexte)
{
    if (bExiste(pszTexte))
        __AjouteEntreeDebug(pszTexte);
}

void CXError::PrefixeTexteDebug(const char16_t* pszTexte)
{
    __Prefixe(&m_pszDebug, pszTexte);
}

// --- System error -------------------------------------------------------------------------------

void CXError::SetErreurSysteme(int32_t nErreurSysteme)
{
    m_nErreurSysteme = nErreurSysteme;
    // Code 0 clears the text.
    if (nErreurSysteme == 0)
    {
        __LibereTexte(&m_pszTexteSysteme);
        return;
    }
    char16_t* pszTexte = nullptr;
    // The system allocates the buffer (released with LocalFree below) and fills it with its text
    // for the code. Inserts are ignored because no arguments are given.
    const DWORD nLongueur = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(nErreurSysteme), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPWSTR>(&pszTexte), 0, nullptr, 0);
    if (nLongueur > 0 && pszTexte != nullptr)
        __SetTexte(&m_pszTexteSysteme, pszTexte);
    else
        __LibereTexte(&m_pszTexteSysteme);
    if (pszTexte != nullptr)
        LocalFree(pszTexte);
}

void CXError::SetMessageSystemeV(int32_t nErreurSysteme, const char16_t* pszFormat,
                                 const CXListeArguments& Arguments)
{
    // The code is stored as given. The text comes from the caller's format, and an empty result
    // clears it.
    m_nErreurSysteme = nErreurSysteme;
    CXChaineW sTexte;
    if (nFormateTexte(pszFormat, sTexte, Arguments) > 0)
        __SetTexte(&m_pszTexteSysteme, sTexte);
    else
        __LibereTexte(&m_pszTexteSysteme);
}

void CXError::SetErreurSystemeMessageIdV(uint32_t nIdMessage, const CXListeArguments& Arguments)
{
    // The text comes from a message resource, not a system code, so the code is zeroed.
    m_nErreurSysteme = 0;
    CXChaineW sTexte;
    const bool bFormate = bFormateMessage(nIdMessage, sTexte, Arguments);
    if (bFormate && !sTexte.bEstVide())
    {
        __SetTexte(&m_pszTexteSysteme, sTexte);
        return;
    }
    // Read straight after formatting, before other calls can change it.
    const uint32_t nErreur = GetLastError();
    CXChaineW sDiagnostic;
    // A load failure or an empty resource puts its diagnostic in the system text slot, not in the
    // debug text.
    const int32_t nLongueur =
        bFormate ? nFormateTexte(RESSOURCE_VIDE, sDiagnostic, CXListeArguments(nIdMessage, nErreur))
                 : nFormateTexte(RESSOURCE_NON_CHARGEE, sDiagnostic, CXListeArguments(nIdMessage));
    if (nLongueur > 0)
        __SetTexte(&m_pszTexteSysteme, sDiagnostic);
    else
        __LibereTexte(&m_pszTexteSysteme);
}

// --- Identity and other fields ------------------------------------------------------------------

void CXError::SetIdentiteComposante(bool bForce)
{
    // Without bForce, an existing name keeps both the name and the version.
    if (!bForce && m_pszNomComposante != nullptr)
        return;
    __SetTexte(&m_pszNomComposante, gstProfilComposante.pszNomComposante);
    __SetTexte(&m_pszVersion, gstProfilComposante.pszVersion);
}

void CXError::SetNomComposante(const char16_t* pszNom)
{
    __SetTexte(&m_pszNomComposante, pszNom);
}

void CXError::SetVersion(const char16_t* pszVersion)
{
    __SetTexte(&m_pszVersion, pszVersion);
}

void CXError::SetTexteSupp(const char16_t* pszTexte, uint8_t nOctet)
{
    // The byte is stored only when the text was set or deliberately cleared with null; a failed
    // copy keeps the old byte.
    if (__SetTexte(&m_pszTexteSupp, pszTexte) != nullptr || pszTexte == nullptr)
        m_nOctetSupp = nOctet;
}

void CXError::SetTextesAB(const char16_t* pszTexteA, const char16_t* pszTexteB, uint16_t nNombreA,
                          uint16_t nNombreB)
{
    // The update stops at the first failed copy. The numbers are stored only when both texts are
    // set, though A may already have changed when B fails.
    if (__SetTexte(&m_pszTexteA, pszTexteA) == nullptr && pszTexteA != nullptr)
        return;
    if (__SetTexte(&m_pszTexteB, pszTexteB) == nullptr && pszTexteB != nullptr)
        return;
    m_nNombreA = nNombreA;
    m_nNombreB = nNombreB;
}

uint32_t CXError::nGetIdMessage(int32_t nIndex) const
{
    if (nIndex < 0 || nIndex >= m_tabIdMessages.nGetNombre())
        return 0;
    return m_tabIdMessages.Element<uint32_t>(nIndex);
}

// --- Copy and transfer --------------------------------------------------------------------------

bool CXError::__bMemeModule(const CXError& Autre) const
{
    // Compares the module names recorded at construction.
    return wcscmp(pszGetFichierModule(), Autre.pszGetFichierModule()) == 0;
}

void CXError::__CopieTexte(char16_t** ppChamp, const char16_t* pszTexte)
{
    __SetTexte(ppChamp, pszTexte);
}

bool CXError::__bContientImbriquee(const CXError* pErreur) const
{
    // A depth-first walk, so a match at any depth of nesting counts.
    for (int32_t i = 0; i < nGetNbErreurImbriquee(); ++i)
    {
        const CXError* pImbriquee = pGetErreurImbriquee(i);
        if (pImbriquee == pErreur || pImbriquee->__bContientImbriquee(pErreur))
            return true;
    }
    return false;
}

void CXError::Copie(const CXError& Autre)
{
    if (&Autre == this)
        return;
    // Autre is one of this object's nested errors, at some depth. The list freed further down
    // would destroy it mid-copy.
    if (__bContientImbriquee(&Autre))
    {
        // The source dies with this object's nested errors: copy it out first.
        CXError* pCopie = new CXError(Autre);
        if (pCopie != nullptr)
        {
            // The temporary is not nested in this object, so this second call takes the normal
            // path.
            Copie(*pCopie);
            pCopie->Detruit(1);
        }
        return;
    }
    m_nNiveau = Autre.m_nNiveau;
    m_nIdErreur = Autre.m_nIdErreur;
    m_nMotSupp = Autre.m_nMotSupp;

    // A null source text frees the field here. m_pszFichierModule is not copied, so the copy stays
    // tagged with this module.
    __CopieTexte(&m_pszMessage, Autre.m_pszMessage);
    __CopieTexte(&m_pszNomComposante, Autre.m_pszNomComposante);
    __CopieTexte(&m_pszVersion, Autre.m_pszVersion);
    __CopieTexte(&m_pszDebug, Autre.m_pszDebug);
    __CopieTexte(&m_pszTexteSupp, Autre.m_pszTexteSupp);
    __CopieTexte(&m_pszTexteSysteme, Autre.m_pszTexteSysteme);
    __CopieTexte(&m_pszTexteA, Autre.m_pszTexteA);
    __CopieTexte(&m_pszTexteB, Autre.m_pszTexteB);
    m_nErreurSysteme = Autre.m_nErreurSysteme;
    m_nCodeSecondaire = Autre.m_nCodeSecondaire;
    m_nOctetSupp = Autre.m_nOctetSupp;
    m_nNombreA = Autre.m_nNombreA;
    m_nNombreB = Autre.m_nNombreB;

    // The id list is rebuilt in the source's order.
    m_tabIdMessages.Libere();
    for (int32_t i = 0; i < Autre.m_tabIdMessages.nGetNombre(); ++i)
        m_tabIdMessages.nAjoute(Autre.m_tabIdMessages.pGet(i));

    VideEIT();
    // Another module's data-access object cannot be shared: its reference belongs there.
    const bool bMemeModule = __bMemeModule(Autre);
    for (int32_t i = 0; i < Autre.m_tabEIT.nGetNombre(); ++i)
    {
        const STEITItem& Item = Autre.m_tabEIT.Element<STEITItem>(i);
        // AjouteEIT makes this object's own copies. Texts are duplicated, pointers are copied as
        // borrowed, objects gain a reference (same module only), and numbers are split again from
        // their recombined value.
        switch (FormeEIT(Item.nType))
        {
        case eFormeEIT::Texte:
        case eFormeEIT::Pointeur:
            AjouteEIT(Item.nType, reinterpret_cast<const void*>(Item.nMot1));
            break;
        case eFormeEIT::Objet:
            if (bMemeModule)
                AjouteEIT(Item.nType, reinterpret_cast<const void*>(Item.nMot1));
            break;
        case eFormeEIT::Nombre64:
        {
            const int64_t n = nValeur64(Item);
            AjouteEIT(Item.nType, &n);
            break;
        }
        case eFormeEIT::Nombre32:
        {
            const int32_t n = static_cast<int32_t>(Item.nMot1);
            AjouteEIT(Item.nType, &n);
            break;
        }
        case eFormeEIT::Aucune:
            break;
        }
    }

    __LibereErreursImbriquees();
    for (int32_t i = 0; i < Autre.nGetNbErreurImbriquee(); ++i)
        __AjouteErreurImbriquee(Autre.pGetErreurImbriquee(i), 0, 1);
}

void CXError::__PrendTexte(char16_t** ppChamp, char16_t** ppAutre)
{
    // Ownership moves. The source field is nulled so the block is freed only once.
    __LibereTexte(ppChamp);
    *ppChamp = *ppAutre;
    *ppAutre = nullptr;
}

void CXError::Transfere(CXError& Autre)
{
    // Taking over an error that holds this one would make the object its own nested error.
    if (&Autre == this || Autre.__bContientImbriquee(this))
        return;
    // A relay object outside this object's tree takes the contents first; only then are they moved
    // here and the relay destroyed.
    if (__bContientImbriquee(&Autre))
    {
        // The source dies with this object's nested errors: take its contents out first.
        CXError* pRelais = new CXError;
        if (pRelais != nullptr)
        {
            pRelais->Transfere(Autre);
            Transfere(*pRelais);
            pRelais->Detruit(1);
        }
        return;
    }
    // The texts move by pointer, with no copy. m_pszFichierModule stays, as in Copie.
    __PrendTexte(&m_pszMessage, &Autre.m_pszMessage);
    __PrendTexte(&m_pszDebug, &Autre.m_pszDebug);
    __PrendTexte(&m_pszTexteSupp, &Autre.m_pszTexteSupp);
    __PrendTexte(&m_pszNomComposante, &Autre.m_pszNomComposante);
    __PrendTexte(&m_pszVersion, &Autre.m_pszVersion);
    __PrendTexte(&m_pszTexteSysteme, &Autre.m_pszTexteSysteme);
    __PrendTexte(&m_pszTexteA, &Autre.m_pszTexteA);
    __PrendTexte(&m_pszTexteB, &Autre.m_pszTexteB);

    m_nNiveau = Autre.m_nNiveau;
    m_nIdErreur = Autre.m_nIdErreur;
    m_nMotSupp = Autre.m_nMotSupp;
    m_nErreurSysteme = Autre.m_nErreurSysteme;
    m_nCodeSecondaire = Autre.m_nCodeSecondaire;
    m_nOctetSupp = Autre.m_nOctetSupp;
    m_nNombreA = Autre.m_nNombreA;
    m_nNombreB = Autre.m_nNombreB;
    // The source is left at no error.
    Autre.m_nNiveau = NIVEAU_AUCUNE_ERREUR;
    Autre.m_nIdErreur = 0;
    Autre.m_nMotSupp = 0;
    Autre.m_nErreurSysteme = 0;
    Autre.m_nCodeSecondaire = 0;
    Autre.m_nOctetSupp = 0;
    Autre.m_nNombreA = 0;
    Autre.m_nNombreB = 0;

    m_tabIdMessages.TransfereDonnees(Autre.m_tabIdMessages);

    VideEIT();
    if (__bMemeModule(Autre))
        m_tabEIT.TransfereDonnees(Autre.m_tabEIT);
    else
    {
        // The records move as they are, except another module's data-access objects, which
        // stay that module's business: not carried, and not released from here either.
        for (int32_t i = 0; i < Autre.m_tabEIT.nGetNombre(); ++i)
        {
            STEITItem Item = Autre.m_tabEIT.Element<STEITItem>(i);
            if (Item.nType == EIT_DATAACCESS)
                continue;
            if (m_tabEIT.nAjoute(&Item) == 0)
                __LibereValeurEIT(Item);
        }
        Autre.m_tabEIT.Libere();
    }

    __LibereErreursImbriquees();
    // The nested table is taken whole, and the source no longer refers to it.
    m_ptabErreursImbriquees = Autre.m_ptabErreursImbriquees;
    Autre.m_ptabErreursImbriquees = nullptr;
}

// --- Error-information items --------------------------------------------------------------------

void CXError::AjouteEIT(int32_t nType, const void* pValeur)
{
    const eFormeEIT Forme = FormeEIT(nType);
    // An unknown type or a null value is ignored, so null cannot clear an item; SupprimeEIT does
    // that.
    if (Forme == eFormeEIT::Aucune || pValeur == nullptr)
        return;
    const int32_t nIndex = nChercheEIT(m_tabEIT, nType);
    STEITItem* pPresent = nIndex >= 0 ? &m_tabEIT.Element<STEITItem>(nIndex) : nullptr;
    STEITItem Nouveau{nType, 0, 0};

    switch (Forme)
    {
    case eFormeEIT::Texte:
    {
        // The copy comes first: the new text may be the very one the item holds.
        char16_t* pszCopie = nullptr;
        __DupliqueTexte(&pszCopie, static_cast<const char16_t*>(pValeur));
        // An existing item is updated in place. If the copy failed, it is left holding null rather
        // than the old text.
        if (pPresent != nullptr)
        {
            auto* pszAncien = reinterpret_cast<char16_t*>(pPresent->nMot1);
            __LibereTexte(&pszAncien);
            pPresent->nMot1 = reinterpret_cast<uintptr_t>(pszCopie);
            pPresent->nMot2 = 0;
            return;
        }
        if (pszCopie == nullptr)
            return;
        Nouveau.nMot1 = reinterpret_cast<uintptr_t>(pszCopie);
        // A record the table refuses takes its copy with it.
        if (m_tabEIT.nAjoute(&Nouveau) == 0)
            __LibereTexte(&pszCopie);
        return;
    }
    case eFormeEIT::Objet:
    {
        auto* pObjet = const_cast<CXObjetCompte*>(static_cast<const CXObjetCompte*>(pValeur));
        const auto nObjet = reinterpret_cast<uintptr_t>(pObjet);
        if (pPresent != nullptr)
        {
            // The same object again changes nothing and takes no second reference.
            if (pPresent->nMot1 == nObjet)
                return;
            auto* pAncien = reinterpret_cast<CXObjetCompte*>(pPresent->nMot1);
            pPresent->nMot1 = nObjet;
            pObjet->AjouteReference();
            if (pAncien != nullptr)
                pAncien->Libere();
            return;
        }
        Nouveau.nMot1 = nObjet;
        // A reference is taken only once the item is in the table, so a refused add leaves the
        // count unchanged.
        if (m_tabEIT.nAjoute(&Nouveau) != 0)
            pObjet->AjouteReference();
        return;
    }
    case eFormeEIT::Nombre64:
    {
        int64_t n;
        // The value is read by bytes, with no assumption about how pValeur is aligned. Example: -1
        // is stored as 0xFFFFFFFF in both words, and nValeur64 gives -1 back.
        memcpy(&n, pValeur, sizeof(n));
        Nouveau.nMot1 = static_cast<uint32_t>(static_cast<uint64_t>(n));
        Nouveau.nMot2 = static_cast<uint32_t>(static_cast<uint64_t>(n) >> 32);
        break;
    }
    case eFormeEIT::Nombre32:
    {
        int32_t n;
        memcpy(&n, pValeur, sizeof(n));
        Nouveau.nMot1 = static_cast<uint32_t>(n);
        break;
    }
    case eFormeEIT::Pointeur:
        Nouveau.nMot1 = reinterpret_cast<uintptr_t>(pValeur);
        break;
    case eFormeEIT::Aucune:
        return;
    }
    // Numbers and pointers own nothing, so an existing item is just overwritten.
    if (pPresent != nullptr)
    {
        pPresent->nMot1 = Nouveau.nMot1;
        pPresent->nMot2 = Nouveau.nMot2;
    }
    else
        m_tabEIT.nAjoute(&Nouveau);
}

// pPlace receives 8 bytes for Nombre64 and 4 for Nombre32. For every other kind it receives the
// stored address itself, not a copy. An absent item returns 0 and leaves pPlace untouched.
int32_t CXError::bGetEIT(int32_t nType, void* pPlace) const
{
    const int32_t nIndex = nChercheEIT(m_tabEIT, nType);
    if (nIndex < 0 || pPlace == nullptr)
        return 0;
    const STEITItem& Item = m_tabEIT.Element<STEITItem>(nIndex);
    switch (FormeEIT(nType))
    {
    case eFormeEIT::Nombre64:
    {
        const int64_t n = nValeur64(Item);
        memcpy(pPlace, &n, sizeof(n));
        break;
    }
    case eFormeEIT::Nombre32:
    {
        const int32_t n = static_cast<int32_t>(Item.nMot1);
        memcpy(pPlace, &n, sizeof(n));
        break;
    }
    default:
        memcpy(pPlace, &Item.nMot1, sizeof(Item.nMot1));
        break;
    }
    return 1;
}

void CXError::__LibereValeurEIT(STEITItem& Item)
{
    // Texts are freed and object references released. Pointers are only forgotten, and numbers
    // need nothing.
    switch (FormeEIT(Item.nType))
    {
    case eFormeEIT::Texte:
    {
        auto* pszTexte = reinterpret_cast<char16_t*>(Item.nMot1);
        __LibereTexte(&pszTexte);
        Item.nMot1 = 0;
        break;
    }
    case eFormeEIT::Objet:
    {
        auto* pObjet = reinterpret_cast<CXObjetCompte*>(Item.nMot1);
        Item.nType = 0;
        Item.nMot1 = 0;
        if (pObjet != nullptr)
            pObjet->Libere();
        break;
    }
    case eFormeEIT::Pointeur:
        Item.nType = 0;
        Item.nMot1 = 0;
        break;
    default:
        break;
    }
}

void CXError::SupprimeEIT(int32_t nType)
{
    const int32_t nIndex = nChercheEIT(m_tabEIT, nType);
    if (nIndex < 0)
        return;
    __LibereValeurEIT(m_tabEIT.Element<STEITItem>(nIndex));
    // The value is released before the record is removed.
    m_tabEIT.SupprimeEtAjuste(nIndex);
}

void CXError::VideEIT()
{
    // Each value is released before the whole table goes.
    for (int32_t i = m_tabEIT.nGetNombre() - 1; i >= 0; --i)
        __LibereValeurEIT(m_tabEIT.Element<STEITItem>(i));
    m_tabEIT.Libere();
}

const STEITItem* CXError::pGetEITIndex(int32_t nIndex) const
{
    if (nIndex < 0 || nIndex >= m_tabEIT.nGetNombre())
        return nullptr;
    return &m_tabEIT.Element<STEITItem>(nIndex);
}

void CXError::ImprimeEIT(int32_t nType, uintptr_t nValeur, CXChaineW& sSortie)
{
    // Pointers and unknown types print nothing. A null text prints as empty, and a Nombre32 is
    // sign-extended from its low 32 bits. The result is appended with no separator; the caller
    // adds one.
    uintptr_t nInsert = nValeur;
    switch (FormeEIT(nType))
    {
    case eFormeEIT::Aucune:
    case eFormeEIT::Pointeur:
        return;
    case eFormeEIT::Texte:
        if (nValeur == 0)
            nInsert = reinterpret_cast<uintptr_t>(u"");
        break;
    case eFormeEIT::Nombre64:
    {
        // The value is the address of the number.
        if (nValeur == 0)
            return;
        int64_t n;
        memcpy(&n, reinterpret_cast<const void*>(nValeur), sizeof(n));
        nInsert = static_cast<uintptr_t>(n);
        break;
    }
    case eFormeEIT::Nombre32:
        nInsert = static_cast<uintptr_t>(static_cast<int32_t>(static_cast<uint32_t>(nValeur)));
        break;
    case eFormeEIT::Objet:
        break;
    }
    CXChaineW sForme;
    if (nFormateTexte(tabFormesEIT[nType], sForme, CXListeArguments(nInsert)) > 0)
        sSortie.Ajoute(sForme);
}

void CXError::SetBitsXInfo(int32_t nMasque, int32_t bPose)
{
    int32_t nBits = 0;
    // An absent item leaves nBits at 0, which bGetEIT never touches. Example: bits 0101 with mask
    // 0100 and bPose 0 become 0001.
    bGetEIT(EIT_XINFO, &nBits);
    nBits = bPose ? nBits | nMasque : nBits & ~nMasque;
    AjouteEIT(EIT_XINFO, &nBits);
}

int32_t CXError::bTestBitsXInfo(int32_t nMasque) const
{
    int32_t nBits = 0;
    if (!bGetEIT(EIT_XINFO, &nBits))
        return 0;
    // True when any bit of the mask is set; an absent item tests false.
    return (nBits & nMasque) != 0 ? 1 : 0;
}
