// A language value of any type as it travels between the host and the components: a record
// whose embedded converter knows how to hand the payload out and set it, by its type. The
// record and the converter's slot order are shared with the host (docs/binary-interface.md).
#pragma once

#include "runtime/frame/TablesComposante.h"

#include <cstddef>
#include <cstdint>

class CXValeur;
class CXConvValeur;
class CXTamponMemoire;
struct DATEHEURE;
struct MONETAIRE;

// Language type codes (the low byte of the type word), beside those of the language tables
// (TYPE_BOOLEEN, TYPE_CHAINEVM, TYPE_DATEHEURE, TYPE_VALEUR).
enum eTypeValeur : uint16_t
{
    TYPE_VIDE = 0,
    TYPE_ENTIER_SANS_SIGNE_1 = 2,
    TYPE_ENTIER_SANS_SIGNE_2 = 3,
    TYPE_ENTIER_SANS_SIGNE_4 = 4,
    TYPE_ENTIER_SANS_SIGNE_8 = 5,
    TYPE_ENTIER_1 = 6,
    TYPE_ENTIER_2 = 7,
    TYPE_ENTIER_4 = 8,
    TYPE_ENTIER_8 = 9,
    TYPE_MONETAIRE = 10,
    TYPE_REEL_4 = 11,
    TYPE_REEL_8 = 12,
    TYPE_NUMERIQUE = 13,
    TYPE_14 = 14,
    TYPE_ENTIER_4_BIS = 15,
    TYPE_CHAINEVM_ANSI = 16,
    TYPE_CARACTERE = 17,
    TYPE_CHAINE = 18,
    TYPE_DATE = 24,
    TYPE_HEURE = 25,
    TYPE_DUREE = 27,
    TYPE_CHAINE_BINAIRE = 28,
    TYPE_ZONE_MEMOIRE = 29,
    TYPE_30 = 30,
    TYPE_TABLEAU = 50,
    TYPE_65 = 65,
    TYPE_TABLEAU_VALEURS = 83,
    TYPE_CHAINE_UNICODE = 110,
};

// Library message of a value that cannot be converted: source type, target type, status.
constexpr uint32_t ID_MESSAGE_CONVERSION_VALEUR = 28150;

constexpr uint16_t MARQUE_NULL = 0x100;
constexpr uint16_t MARQUE_SECONDE = 0x400;
constexpr uint16_t MASQUE_MARQUES = MARQUE_NULL | MARQUE_SECONDE;
constexpr size_t TAILLE_CHARGE = 20;

// Status answers of the value operations.
enum eStatutValeur : int32_t
{
    STATUT_VALEUR_OK = 0,
    STATUT_VALEUR_MEMOIRE = 100,
    STATUT_SANS_FORME = 102,
    STATUT_VALEUR_NULLE = 103,
    STATUT_MAUVAIS_TYPE = 104,
    STATUT_INDISPONIBLE = 105,
    STATUT_TROP_LONG = 108,
    STATUT_TEXTE_DATE = 110,
};

// The converter's table, one per type: slots 0-25 for every type, 26-28 for the owned-text type
// only. Each field is one slot; its comment gives the slot's number and the operation's name
// (slot 0 is the destructor). Sizes are in bytes; getters answer 0 on success.
struct stTableConvertisseur
{
    void (*pfnDetruit)(CXConvValeur*);                                // 0 destructor
    void (*pfnCopieVers)(CXConvValeur*, CXValeur* pDestination);      // 1 CopieVers
    int32_t (*pfnGetTailleValeur)(CXConvValeur*, uint32_t* pnTaille); // 2 nGetTailleValeur
    int32_t (*pfnGetAdresseValeur)(CXConvValeur*, void** ppAdresse);  // 3 nGetAdresseValeur
    int32_t (*pfnGetValeur)(CXConvValeur*, void* pSortie);            // 4 nGetValeur
    int32_t (*pfnGetTailleBuffer)(CXConvValeur*, uint32_t* pnTaille); // 5 nGetTailleBuffer
    int32_t (*pfnGetAdresseBuffer)(CXConvValeur*, void** ppAdresse);  // 6 nGetAdresseBuffer
    int32_t (*pfnGetBuffer)(CXConvValeur*, void* pSortie);            // 7 nGetBuffer
    int32_t (*pfnSetBufferTaille)(CXConvValeur*, const void* pBuffer,
                                  uint32_t nTaille);                     // 8 nSetBufferTaille
    int32_t (*pfnSetBuffer)(CXConvValeur*, const void* pBuffer);         // 9 nSetBuffer
    int32_t (*pfnGetTexte)(CXConvValeur*, const char16_t** ppszTexte);   // 10 nGetTexte
    int32_t (*pfnGetLongueurTexte)(CXConvValeur*, uint32_t* pnLongueur); // 11 nGetLongueurTexte
    int32_t (*pfnEstPositif)(CXConvValeur*);                             // 12 bEstPositif
    int32_t (*pfnGetTailleBrute)(CXConvValeur*, uint32_t* pnTaille);     // 13 nGetTailleBrute
    int32_t (*pfnGetBrut)(CXConvValeur*, void* pSortie);                 // 14 nGetBrut
    int32_t (*pfnIncremente)(CXConvValeur*);                             // 15 nIncremente
    int32_t (*pfnDecremente)(CXConvValeur*);                             // 16 nDecremente
    int32_t (*pfnSetTexteAnsiTaille)(CXConvValeur*, const char* psz,
                                     uint32_t nLongueur);       // 17 nSetTexteAnsiTaille
    int32_t (*pfnSetTexteAnsi)(CXConvValeur*, const char* psz); // 18 nSetTexteAnsi
    int32_t (*pfnSetTexteUnicodeTaille)(CXConvValeur*, const char16_t* psz,
                                        uint32_t nLongueur);           // 19 nSetTexteUnicodeTaille
    int32_t (*pfnSetTexteUnicode)(CXConvValeur*, const char16_t* psz); // 20 nSetTexteUnicode
    int32_t (*pfnSetTexteAnsiTailleCP)(CXConvValeur*, uint32_t nPage, const char* psz,
                                       uint32_t nLongueur); // 21 nSetTexteAnsiTailleCP
    int32_t (*pfnSetTexteAnsiCP)(CXConvValeur*, uint32_t nPage,
                                 const char* psz); // 22 nSetTexteAnsiCP
    int32_t (*pfnSetTexteUnicodeTailleCP)(CXConvValeur*, uint32_t nPage, const char16_t* psz,
                                          uint32_t nLongueur); // 23 nSetTexteUnicodeTailleCP
    int32_t (*pfnSetTexteUnicodeCP)(CXConvValeur*, uint32_t nPage,
                                    const char16_t* psz); // 24 nSetTexteUnicodeCP
    int32_t (*pfnSetTexteUnicodeTailleOption)(CXConvValeur*, const char16_t* psz,
                                              uint32_t nLongueur,
                                              uint32_t nOption); // 25 nSetTexteUnicodeTailleOption
    int32_t (*pfnSetChaineTaille)(CXConvValeur*, const char16_t* psz,
                                  uint32_t nNombre);             // 26 nSetChaineTaille
    int32_t (*pfnSetChaine)(CXConvValeur*, const char16_t* psz); // 27 nSetChaine
    void (*pfnLibereChaine)(CXConvValeur*);                      // 28 LibereChaine
};
constexpr size_t NB_SLOTS_CONVERTISSEUR = 26;
constexpr size_t NB_SLOTS_CONVERTISSEUR_CHAINE = 29;
static_assert(sizeof(stTableConvertisseur) == NB_SLOTS_CONVERTISSEUR_CHAINE * sizeof(void*));
static_assert(offsetof(stTableConvertisseur, pfnSetTexteUnicodeTailleOption) == 25 * sizeof(void*));

// The converter embedded in a value: its table picks the type's behaviour. Installing another
// type's converter only changes the table word, so the payload stays where the host reads it.
class CXConvValeur
{
public:
    const stTableConvertisseur* m_pTable;
    uint16_t m_nType; // low byte the type code, bits 0x100 and 0x400 the marks
    uint16_t m_nReserve;
    uint8_t m_tabCharge[TAILLE_CHARGE];

    // The value this converter is embedded in.
    CXValeur* pValeur();
    uint8_t nCode() const { return static_cast<uint8_t>(m_nType); }
};
// Device: table @0, type @4, payload @8, 28 bytes.
static_assert(offsetof(CXConvValeur, m_nType) == 8);
static_assert(offsetof(CXConvValeur, m_tabCharge) == 12);
static_assert(sizeof(CXConvValeur) == 32);

// The host's numeric objects (type 13), reached by slot number.
class IXNumerique
{
public:
    virtual void Reserve_0() = 0;
    virtual void Reserve_1() = 0;
    virtual void Reserve_2() = 0;
    virtual void Reserve_3() = 0;
    virtual void Reserve_4() = 0;
    // 5: the 18-byte form.
    virtual int32_t nGetForme(void* pForme) = 0;
    // 6: set from an 18-byte form.
    virtual int32_t nSetForme(const void* pForme) = 0;
    virtual void Reserve_7() = 0;
    virtual void Reserve_8() = 0;
    // 9: a copy of another numeric object.
    virtual int32_t nCopieDe(const IXNumerique* pSource) = 0;
    virtual void Reserve_10() = 0;
    virtual void Reserve_11() = 0;
    virtual void Reserve_12() = 0;
    virtual void Reserve_13() = 0;
    virtual void Reserve_14() = 0;
    virtual void Reserve_15() = 0;
    virtual void Reserve_16() = 0;
    virtual void Reserve_17() = 0;
    virtual void Reserve_18() = 0;
    virtual void Reserve_19() = 0;
    virtual void Reserve_20() = 0;
    virtual void Reserve_21() = 0;
    virtual void Reserve_22() = 0;
    // 23: non-zero when the number is negative.
    virtual int32_t bEstNegatif() = 0;

protected:
    IXNumerique() = default;
    ~IXNumerique() = default;
};
constexpr uint32_t TAILLE_FORME_NUMERIQUE = 18;

class CXObjetCompte;
class CXValeur;

// The typed read of a reference-counted string: its holder and its type code.
struct stChaineVMValeur
{
    void* pTexte;
    uint16_t nType;
};

class CXValeur
{
public:
    CXValeur();
    explicit CXValeur(int32_t n);
    explicit CXValeur(const char16_t* psz);
    CXValeur(const CXValeur& Source);
    CXValeur& operator=(const CXValeur&) = delete;
    ~CXValeur();

    uint16_t nGetType() const { return m_Conv.m_nType; }
    uint8_t nGetCode() const { return m_Conv.nCode(); }
    bool bEstNull() const { return (m_Conv.m_nType & MARQUE_NULL) != 0; }
    CXConvValeur& Conv() { return m_Conv; }
    const stTableConvertisseur& Slots() const { return *m_Conv.m_pTable; }
    const uint8_t* pCharge() const { return m_Conv.m_tabCharge; }

    void Vide();
    void SetType(uint16_t nType, bool bGarde);
    void SetNull(bool bNull);
    void SetMarque(bool bMarque);
    // Slot 9 of the current converter, then both marks cleared.
    int32_t SetBuffer(const void* pBuffer);

    int32_t SetBooleen(int32_t b);
    int32_t SetEntierSansSigne_1(uint8_t n);
    int32_t SetEntierSansSigne_2(uint16_t n);
    int32_t SetEntierSansSigne_4(uint32_t n);
    int32_t SetEntierSansSigne_8(uint64_t n);
    int32_t SetEntier_1(int8_t n);
    int32_t SetEntier_2(int16_t n);
    int32_t SetEntier_4(int32_t n);
    int32_t SetEntier_8(int64_t n);
    int32_t SetMonetaire(const MONETAIRE& m);
    int32_t SetReel_4(float d);
    int32_t SetReel_8(double d);
    // A new host object copying the given one (105 without the numeric factory).
    int32_t SetNumerique(const IXNumerique* pNumerique);
    int32_t SetType14(int32_t n);
    int32_t SetCaractere(char16_t c);
    int32_t SetChaine(const char16_t* psz);
    // Handles of reference-counted strings: one more reference.
    int32_t SetChaineVM(void* pTexte);
    int32_t SetChaineVMAnsi(void* pTexte);
    int32_t SetDate(const char16_t* pszDate);
    int32_t SetHeure(const char16_t* pszHeure);
    int32_t SetDateHeure(const DATEHEURE& d);
    int32_t SetDuree(int64_t nMs);
    int32_t SetChaineBinaire(void* pOctets);
    // From bytes and a size: a new byte string.
    int32_t SetChaineBinaireOctets(const void* pOctets, uint32_t nTaille);
    int32_t SetZoneMemoire(void* pAdresse, uint32_t nTaille);
    // Counted objects: one more reference when not null.
    int32_t SetType30(CXObjetCompte* pObjet);
    int32_t SetTableau(CXObjetCompte* pObjet);
    int32_t SetType65(CXObjetCompte* pObjet);
    // Copies of the given records into a block the value owns.
    int32_t SetTableauValeurs(const CXValeur* pValeurs, uint32_t nNombre);

    // Takes a raw payload as it stands: what the current payload owns is released once, the
    // type word installed, the 20 bytes copied (not for a type without converter).
    void SetBrut(uint16_t nType, const uint8_t (&tabCharge)[TAILLE_CHARGE]);
    // The source's type and buffer form, and its null mark.
    int32_t nCopie(const CXValeur& Source);
    // Slot 1 of the converter.
    void CopieVers(CXValeur& Destination) const;

    int32_t nGetEntier(int32_t& n) const;
    int32_t nGetReel(double& d) const;
    int32_t nGetChaineVM(stChaineVMValeur& Chaine) const;
    // Typed reads of the value form: 103 for the null mark, 105 for another type word.
    int32_t nGetBooleen(int32_t& b) const;
    int32_t nGetEntier4(int32_t& n) const;
    int32_t nGetNonSigne4(uint32_t& n) const;
    int32_t nGetEntier2(int16_t& n) const;
    int32_t nGetNonSigne2(uint16_t& n) const;
    int32_t nGetNonSigne8(uint64_t& n) const;
    int32_t nGetReel8(double& d) const;
    int32_t nGetDateHeure(DATEHEURE& d) const;
    // A new reference to the string of a type-19 value.
    int32_t nGetChaineVMRef(void*& pTexte) const;

    // A byte string of exactly 8 bytes as a date-time / a duration; 104 otherwise.
    int32_t nChaineBinaireVersDateHeure();
    int32_t nChaineBinaireVersDuree();

    // Reads a value from free text (a number, a Boolean word, a quoted text, or a text with a
    // type name after its last comma); answers the type stored.
    int32_t nSetDepuisTexte(const char16_t* psz);

    // The host converts the value to another type; below 100 is success.
    int32_t nConvertit(uint16_t nTypeCible);

    // Serialised form (docs/memory-buffers.md): u16 type; for a non-zero type a u32 size and
    // the payload. The type word is the value's own type code unless one is forced; the payload
    // is the buffer form (size 0 when the value has none). False when the buffer cannot grow.
    static bool EcritDansTampon(CXTamponMemoire& Tampon, const CXValeur& Valeur,
                                bool bTypeForce = false, uint16_t nType = 0);
    // Text types as code page 1252 text with terminator, or with bUnicode, strings (19) and
    // owned texts (18) as UTF-16 under types 16 and 110; other types as above.
    static bool EcritDansTamponTexte(CXTamponMemoire& Tampon, const CXValeur& Valeur,
                                     bool bUnicode);
    // Reads one record of at most nDisponible bytes into the value; answers the address after
    // it, or null when the record runs past the bytes (the value untouched) or its payload
    // cannot be taken (the value emptied).
    static const uint8_t* LitDepuisTampon(const uint8_t* pEnreg, size_t nDisponible,
                                          CXValeur& Valeur);
    // The same at a buffer's cursor, which moves past the record only on success.
    static bool LitDepuisTampon(CXTamponMemoire& Tampon, CXValeur& Valeur);
    // A payload of a record: 13 from its buffer form, 16 / 110 as types 19 / 18 from UTF-16,
    // any other type from the bytes as 8-bit text; both marks cleared. Status 0 on success.
    static int32_t SetDepuisTampon(const void* pCharge, uint32_t nTaille, uint16_t nType,
                                   CXValeur& Valeur);

private:
    int32_t __nSetTypeBuffer(uint16_t nType, const void* pBuffer);
    int32_t __nSetObjet(uint16_t nType, CXObjetCompte* pObjet);
    int32_t __nLecture(uint16_t nType, bool bNullD_abord, void* pSortie, uint32_t nTaille) const;

public:
    // The record the host reads: a word it may use, then the converter.
    uint32_t m_nMot0 = 0; // not read by the library
    CXConvValeur m_Conv;
};
// Device: 32 bytes, the converter at 4.
static_assert(offsetof(CXValeur, m_Conv) == 8);
static_assert(sizeof(CXValeur) == 40);

inline CXValeur* CXConvValeur::pValeur()
{
    return reinterpret_cast<CXValeur*>(reinterpret_cast<uint8_t*>(this) - 8);
}

// The converter table of a type code (the base table for codes without converter).
const stTableConvertisseur* pTableConvertisseur(uint8_t nCode);
bool bTypeAConvertisseur(uint8_t nCode);

// Type code of a language type name, French or English, ignoring case and accents; 0 unknown.
int32_t nTypeDepuisNom(const char16_t* pszNom);

// A bare wide text converted by the host into a 20-byte area the caller loads and hands back to
// FinConversion itself.
int32_t nConvertitTexte(const char16_t* psz, uint8_t (&tabResultat)[TAILLE_CHARGE],
                        uint16_t nTypeCible);
// Hands a conversion result back to the host.
void FinConversionHote(uint8_t (&tabResultat)[TAILLE_CHARGE], uint16_t nTypeCible);
