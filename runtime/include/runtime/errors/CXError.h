// The error object: every failure of the library and the components leaves its detail here. It
// crosses module boundaries (the host fills error objects it is handed), so its field order and
// widths and its nine slots are fixed, and every change of a text field goes through its slots.
#pragma once

#include "runtime/base/CXObjetCompte.h"
#include "runtime/base/ListeArguments.h"
#include "runtime/containers/CXTableau.h"

#include <cstddef>
#include <cstdint>

class CXChaineW;

// One row of a component's table of error definitions.
struct STErrorDef
{
    uint32_t nIdErreur;
    uint32_t nIdMessage;
    uint32_t nCodeSecondaire;
    int32_t nNiveau;
};

enum eNiveauErreur : int32_t
{
    NIVEAU_AUCUNE_ERREUR = 1,
    NIVEAU_ERREUR = 2,
    NIVEAU_ERREUR_GRAVE = 3,
};

// Kinds of error-information items; an error object holds at most one item of each kind.
enum eTypeEIT : int32_t
{
    EIT_SRCFILE = 1,
    EIT_DSTFILE = 2,
    EIT_USERNAME = 3,
    EIT_HELPFILE = 4,
    EIT_PATHQZD = 5,
    EIT_LOGICALTABLENAME = 6,
    EIT_ITEMNAME = 7,
    EIT_PATHFIC = 8,
    EIT_PATHNDX = 9,
    EIT_PATHMMO = 10,
    EIT_LINKNAME = 11,
    EIT_RECNUM = 12, // signed 64-bit number
    EIT_ODBCCODE = 13,
    EIT_ODBCDESCRIPTION = 14,
    EIT_BASECODE = 15,   // 32-bit number
    EIT_NATIVECODE = 16, // 32-bit number
    EIT_ADOCODE = 17,    // 32-bit number
    EIT_BASEMESSAGE = 18,
    EIT_NATIVEMESSAGE = 19,
    EIT_ADOMESSAGE = 20,
    EIT_DATAACCESS = 21, // reference-counted object, one reference held by the item
    EIT_INFOCLIENT = 22,
    EIT_INFOSERVEUR = 23,
    EIT_PILEQK = 24,
    EIT_DATEHEURE = 25,
    EIT_LOCKINFO = 26,
    EIT_CORRIGE_ETAT = 27,
    EIT_INFOCS = 28,
    EIT_POINTEUR = 29, // raw pointer, neither owned nor printed; the host knows it by number only
    EIT_XINFO = 30,    // 32-bit number
    EIT_COMPOSANT = 31,
    EIT_SERVEURCS = 32,
};

// One item: word 1 holds the text, object or pointer address, a 32-bit number or the low half of
// the 64-bit number; word 2 the high half.
struct STEITItem
{
    int32_t nType;
    uintptr_t nMot1;
    uint32_t nMot2;
};
// Device layout: three 4-byte words (12 bytes).
static_assert(offsetof(STEITItem, nMot1) == 8);
static_assert(offsetof(STEITItem, nMot2) == 16);
static_assert(sizeof(STEITItem) == 24);

class CXError : public CXObjetCompte
{
public:
    CXError();
    CXError(const CXError& Autre, int32_t bTransfert = 0);
    // As SetErreur on a new object.
    template <typename... T> explicit CXError(uint32_t nIdErreur, const T&... tab) : CXError()
    {
        SetErreurV(nIdErreur, CXListeArguments(tab...));
    }
    CXError(uint32_t nIdErreur, const CXListeArguments& Arguments);
    // As SetErreur, then the debug text appended.
    template <typename... T>
    CXError(const char16_t* pszDebug, uint32_t nIdErreur, const T&... tab) : CXError()
    {
        __InitDebug(pszDebug, nIdErreur, CXListeArguments(tab...));
    }
    CXError(const char16_t* pszDebug, uint32_t nIdErreur, const CXListeArguments& Arguments);
    CXError& operator=(const CXError& Autre)
    {
        Copie(Autre);
        return *this;
    }

    // Slots 0 to 8, in the order shared with the host.
    void Detruit(uint32_t nDrapeaux) override;
    virtual char16_t* __DupliqueTexte(char16_t** ppChamp, const char16_t* pszTexte);
    virtual char16_t* __RedimTexte(char16_t** ppChamp, uint32_t n);
    virtual char16_t* __SetTexte(char16_t** ppChamp, const char16_t* pszTexte);
    virtual char16_t* __AjouteTexte(char16_t** ppChamp, const char16_t* pszTexte);
    virtual void __LibereTexte(char16_t** ppChamp);
    virtual void __AjouteErreurImbriquee(CXError* pErreur, int32_t bTransfert,
                                         int32_t bSansMessage);
    virtual void __LibereErreursImbriquees();

    // Reset to level 1 with no texts, items or nested errors.
    void Efface();
    void SetNiveau(int32_t nNiveau);

    // Set by id: reset, then the row's message formatted with the arguments, its level and code.
    template <typename... T> void SetErreur(uint32_t nIdErreur, const T&... tab)
    {
        SetErreurV(nIdErreur, CXListeArguments(tab...));
    }
    void SetErreurV(uint32_t nIdErreur, const CXListeArguments& Arguments);
    // Set by id without the reset: the new message goes before the current one.
    template <typename... T> void AjouteErreur(uint32_t nIdErreur, const T&... tab)
    {
        AjouteErreurV(nIdErreur, CXListeArguments(tab...));
    }
    void AjouteErreurV(uint32_t nIdErreur, const CXListeArguments& Arguments);
    // Set by id with a ready text at the head of the message instead of the row's message.
    void SetErreurTexte(uint32_t nIdErreur, const char16_t* pszTexte);
    void AjouteErreurTexte(uint32_t nIdErreur, const char16_t* pszTexte);
    // Reset, then the library's default message; the level stays 1.
    void SetErreurMessageDefaut();
    // The message id of an error id's row, 0 when the table has none.
    static uint32_t nGetIdMessageErreur(uint32_t nIdErreur);

    template <typename... T> void InsereMessage(uint32_t nIdMessage, const T&... tab)
    {
        InsereMessageV(nIdMessage, CXListeArguments(tab...));
    }
    void InsereMessageV(uint32_t nIdMessage, const CXListeArguments& Arguments);
    template <typename... T> void AjouteMessage(uint32_t nIdMessage, const T&... tab)
    {
        AjouteMessageV(nIdMessage, CXListeArguments(tab...));
    }
    void AjouteMessageV(uint32_t nIdMessage, const CXListeArguments& Arguments);
    // A text after CR LF when a message exists; the second form ignores an empty text.
    void AjouteTexteMessage(const char16_t* pszTexte);
    void AjouteTexteMessageNonVide(const char16_t* pszTexte);
    // The text then CR LF before the current message; an empty text changes nothing.
    void PrefixeTexteMessage(const char16_t* pszTexte);
    void LibereMessage();

    template <typename... T> void AjouteInfoDebug(const char16_t* pszFormat, const T&... tab)
    {
        AjouteInfoDebugV(pszFormat, CXListeArguments(tab...));
    }
    void AjouteInfoDebugV(const char16_t* pszFormat, const CXListeArguments& Arguments);
    // The formatted text of a message id as a debug entry; the variadic form ignores id -1.
    template <typename... T> void AjouteInfoDebugMessage(uint32_t nIdMessage, const T&... tab)
    {
        if (nIdMessage != static_cast<uint32_t>(-1))
            AjouteInfoDebugMessageV(nIdMessage, CXListeArguments(tab...));
    }
    void AjouteInfoDebugMessageV(uint32_t nIdMessage, const CXListeArguments& Arguments);
    // Raw debug entries, appended or put in front; an empty text changes nothing.
    void AjouteTexteDebug(const char16_t* pszTexte);
    void PrefixeTexteDebug(const char16_t* pszTexte);

    // The platform's error code with its description as system text (0 frees the text).
    void SetErreurSysteme(int32_t nErreurSysteme);
    // System code 0 (or the code given) and the formatted text as system text.
    template <typename... T> void SetMessageSysteme(const char16_t* pszFormat, const T&... tab)
    {
        SetMessageSystemeV(0, pszFormat, CXListeArguments(tab...));
    }
    template <typename... T>
    void SetMessageSysteme(int32_t nErreurSysteme, const char16_t* pszFormat, const T&... tab)
    {
        SetMessageSystemeV(nErreurSysteme, pszFormat, CXListeArguments(tab...));
    }
    void SetMessageSystemeV(int32_t nErreurSysteme, const char16_t* pszFormat,
                            const CXListeArguments& Arguments);
    // System code 0 and a message id's formatted text as system text.
    template <typename... T> void SetErreurSystemeMessageId(uint32_t nIdMessage, const T&... tab)
    {
        SetErreurSystemeMessageIdV(nIdMessage, CXListeArguments(tab...));
    }
    void SetErreurSystemeMessageIdV(uint32_t nIdMessage, const CXListeArguments& Arguments);

    // Component name and version from the module's profile: always when forced, else only while
    // no component name is set.
    void SetIdentiteComposante(bool bForce);
    void SetNomComposante(const char16_t* pszNom);
    void SetVersion(const char16_t* pszVersion);

    // Nested errors: a copy, or the contents taken over; the first one's message joins this
    // object's message unless told otherwise.
    void AjouteErreurImbriquee(CXError* pErreur) { __AjouteErreurImbriquee(pErreur, 0, 0); }
    void TransfereErreurImbriquee(CXError* pErreur) { __AjouteErreurImbriquee(pErreur, 1, 0); }
    void TransfereErreurImbriqueeSansMessage(CXError* pErreur)
    {
        __AjouteErreurImbriquee(pErreur, 1, 1);
    }

    // Error-information items. The value is the address of the text, of the 64-bit number
    // (EIT_RECNUM), of the 32-bit number (EIT_BASECODE to EIT_ADOCODE, EIT_XINFO), or the object
    // (EIT_DATAACCESS) or pointer (EIT_POINTEUR) itself; null changes nothing.
    void AjouteEIT(int32_t nType, const void* pValeur);
    // EIT_RECNUM writes an int64_t, the 32-bit numbers an int32_t, the other kinds their
    // pointer-sized word 1; the place is untouched when the kind is absent.
    int32_t bGetEIT(int32_t nType, void* pPlace) const;
    void SupprimeEIT(int32_t nType);
    void VideEIT();
    int32_t nGetNbEIT() const { return m_tabEIT.nGetNombre(); }
    // Null when the index is not below the count.
    const STEITItem* pGetEITIndex(int32_t nIndex) const;
    // Appends an item's printed form: nValeur is word 1, or for EIT_RECNUM the address of the
    // 64-bit number; EIT_POINTEUR and unknown kinds print nothing.
    static void ImprimeEIT(int32_t nType, uintptr_t nValeur, CXChaineW& sSortie);
    void SetBitsXInfo(int32_t nMasque, int32_t bPose);
    int32_t bTestBitsXInfo(int32_t nMasque) const;

    void SetIdErreur(uint32_t nIdErreur) { m_nIdErreur = nIdErreur; }
    void SetCodeSecondaire(uint32_t nCode) { m_nCodeSecondaire = nCode; }
    void SetMotSupp(int32_t nMot) { m_nMotSupp = nMot; }
    // The byte is stored only with the text.
    void SetTexteSupp(const char16_t* pszTexte, uint8_t nOctet);
    // Stops at the first text that cannot be stored.
    void SetTextesAB(const char16_t* pszTexteA, const char16_t* pszTexteB, uint16_t nNombreA,
                     uint16_t nNombreB);

    void Copie(const CXError& Autre);
    void Transfere(CXError& Autre);

    int32_t nGetNiveau() const { return m_nNiveau; }
    uint32_t nGetIdErreur() const { return m_nIdErreur; }
    uint32_t nGetCodeSecondaire() const { return m_nCodeSecondaire; }
    int32_t nGetErreurSysteme() const { return m_nErreurSysteme; }
    int32_t nGetNbIdMessages() const { return m_tabIdMessages.nGetNombre(); }
    uint32_t nGetIdMessage(int32_t nIndex) const;
    // Text getters answer an empty text rather than null.
    const char16_t* pszGetMessage() const { return __pszTexte(m_pszMessage); }
    const char16_t* pszGetInfoDebug() const { return __pszTexte(m_pszDebug); }
    const char16_t* pszGetNomComposante() const { return __pszTexte(m_pszNomComposante); }
    const char16_t* pszGetVersion() const { return __pszTexte(m_pszVersion); }
    const char16_t* pszGetTexteSysteme() const { return __pszTexte(m_pszTexteSysteme); }
    const char16_t* pszGetFichierModule() const { return __pszTexte(m_pszFichierModule); }
    const char16_t* pszGetTexteSupp() const { return __pszTexte(m_pszTexteSupp); }
    const char16_t* pszGetTexteA() const { return __pszTexte(m_pszTexteA); }
    const char16_t* pszGetTexteB() const { return __pszTexte(m_pszTexteB); }
    uint8_t nGetOctetSupp() const { return m_nOctetSupp; }
    uint16_t nGetNombreA() const { return m_nNombreA; }
    uint16_t nGetNombreB() const { return m_nNombreB; }
    int32_t nGetMotSupp() const { return m_nMotSupp; }
    int32_t nGetNbErreurImbriquee() const;
    CXError* pGetErreurImbriquee(int32_t nIndex) const;

protected:
    ~CXError();

private:
    bool __bContientImbriquee(const CXError* pErreur) const;
    struct stTexteMessage;
    static void __FormateMessage(uint32_t nIdMessage, const CXListeArguments& Arguments,
                                 stTexteMessage& Texte);
    bool __bTexteOuDiagnostic(const stTexteMessage& Texte);
    static const char16_t* __pszTexte(const char16_t* psz) { return psz != nullptr ? psz : u""; }
    void __InitDebug(const char16_t* pszDebug, uint32_t nIdErreur,
                     const CXListeArguments& Arguments);
    void __SetParId(uint32_t nIdErreur, const char16_t* pszTexte, const CXListeArguments& Arguments,
                    bool bEfface);
    void __AjouteEntreeDebug(const char16_t* pszTexte);
    void __AjouteApresCRLF(char16_t** ppChamp, const char16_t* pszTexte);
    void __Prefixe(char16_t** ppChamp, const char16_t* pszTexte);
    void __LibereValeurEIT(STEITItem& Item);
    void __CopieTexte(char16_t** ppChamp, const char16_t* pszTexte);
    void __PrendTexte(char16_t** ppChamp, char16_t** ppAutre);
    bool __bMemeModule(const CXError& Autre) const;

    // Field order and widths are shared with the host.
    int32_t m_nNiveau = NIVEAU_AUCUNE_ERREUR;
    uint32_t m_nIdErreur = 0;
    char16_t* m_pszMessage = nullptr;
    char16_t* m_pszDebug = nullptr;
    char16_t* m_pszTexteSupp = nullptr;
    char16_t* m_pszNomComposante = nullptr;
    char16_t* m_pszVersion = nullptr;
    uint8_t m_nOctetSupp = 0;
    uint32_t m_nCodeSecondaire = 0;
    CXTableau m_tabIdMessages;
    CXTableau m_tabEIT;
    int32_t m_nErreurSysteme = 0;
    char16_t* m_pszTexteSysteme = nullptr;
    char16_t* m_pszTexteA = nullptr;
    uint16_t m_nNombreA = 0;
    uint16_t m_nNombreB = 0;
    CXTableau* m_ptabErreursImbriquees = nullptr;
    char16_t* m_pszTexteB = nullptr;
    char16_t* m_pszFichierModule = nullptr;
    int32_t m_nMotSupp = 0;

    friend struct stDispositionCXError;
};

// Offsets shared with the host (device offsets in comments: every pointer 4 bytes there).
struct stDispositionCXError
{
    static constexpr size_t nNiveau = 12;
    static constexpr size_t nIdErreur = 16;
    static constexpr size_t nMessage = 24;
    static constexpr size_t nDebug = 32;
    static constexpr size_t nNomComposante = 48;
    static constexpr size_t nVersion = 56;
    static constexpr size_t nCodeSecondaire = 68;
    static constexpr size_t nIdMessages = 72;
    static constexpr size_t nEIT = 112;
    static constexpr size_t nErreurSysteme = 152;
    static constexpr size_t nTexteSysteme = 160;
    static constexpr size_t nErreursImbriquees = 184;
    static constexpr size_t nFichierModule = 200;
    static constexpr size_t nTaille = 216;
    static void Verifie();
};
