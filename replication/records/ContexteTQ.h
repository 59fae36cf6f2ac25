// The host database engine as the replication engine reaches it: the context the host hands
// over through IXVM slot 191, and the file, item and accessor objects the context gives out.
// Slot numbers and arguments are a contract with the host (docs/binary-interface.md); the host
// declares the same objects on its own side. Only the slots the engine calls are named; the
// others keep their place.
#pragma once

#include <cstdint>

class CXError;
class CXValeur;

// Reserved slots do nothing: the engine never calls them, and a test double need not.
#define QZ_SLOT_TQ(n)                                                                              \
    virtual void Reserve_##n() {}

// Options of the context's reads and writes, as the engine passes them.
constexpr int32_t TQ_OPTION_LECTURE = 128;
constexpr int32_t TQ_OPTION_REMPLACE_ID = 256;
constexpr int32_t TQ_OPTION_ECRITURE = 1024;
constexpr int32_t TQ_OPTION_COPIE = 2048;
constexpr int32_t TQ_OPTION_RECHERCHE_EXACTE = 0x4000;
constexpr int32_t TQ_NUMERO_INDEFINI = 0x200000;

// File kinds (property 12, file object slot 19) that carry the engine's own record stamp.
constexpr int32_t TQ_GENRE_ESTAMPILLE_51 = 51;
constexpr int32_t TQ_GENRE_ESTAMPILLE_79 = 79;
constexpr int32_t TQ_GENRE_56 = 56;
// File properties of slot 292.
constexpr int32_t TQ_PROPRIETE_GENRE = 12;
constexpr int32_t TQ_PROPRIETE_TEXTE = 93;

// Database item types the engine treats apart.
constexpr int32_t TQ_TYPE_IDENTIFIANT = 1;
constexpr int32_t TQ_TYPE_IDENTIFIANT_8 = 28;
constexpr int32_t TQ_TYPE_BINAIRE_29 = 29;
constexpr int32_t TQ_TYPE_BINAIRE_30 = 30;

inline bool bGenreEstampille(int32_t nGenre)
{
    return nGenre == TQ_GENRE_ESTAMPILLE_51 || nGenre == TQ_GENRE_ESTAMPILLE_79;
}

// Item value accessor (context slot 260).
class IXAccesRubriqueTQ
{
public:
    QZ_SLOT_TQ(0)
    QZ_SLOT_TQ(1)
    QZ_SLOT_TQ(2)
    QZ_SLOT_TQ(3)
    QZ_SLOT_TQ(4)
    QZ_SLOT_TQ(5)
    // 6: element n (from 1; -1 the whole item) of the record into a value; 0 on failure.
    virtual int32_t bLitValeur(CXValeur* pValeur, int32_t n, int32_t nOptions) = 0;
    QZ_SLOT_TQ(7)
    // 8: element n of the record from a value; 0 on failure.
    virtual int32_t bEcritValeur(const CXValeur* pValeur, int32_t n, int32_t nOptions) = 0;
    QZ_SLOT_TQ(9)
    QZ_SLOT_TQ(10)
    QZ_SLOT_TQ(11)
    QZ_SLOT_TQ(12)
    // 13: non-zero while the accessor still designates its item.
    virtual int32_t bEstValide() = 0;
    // 14: releases the accessor.
    virtual void Libere() = 0;

protected:
    IXAccesRubriqueTQ() = default;
    ~IXAccesRubriqueTQ() = default;
};

// One item of a file's analysis.
class IXRubriqueTQ
{
public:
    QZ_SLOT_TQ(0)
    QZ_SLOT_TQ(1)
    QZ_SLOT_TQ(2)
    QZ_SLOT_TQ(3)
    QZ_SLOT_TQ(4)
    QZ_SLOT_TQ(5)
    QZ_SLOT_TQ(6)
    QZ_SLOT_TQ(7)
    QZ_SLOT_TQ(8)
    // 9: one reference less; the new count.
    virtual int32_t nLibere() = 0;
    QZ_SLOT_TQ(10)
    QZ_SLOT_TQ(11)
    QZ_SLOT_TQ(12)
    QZ_SLOT_TQ(13)
    QZ_SLOT_TQ(14)
    QZ_SLOT_TQ(15)
    // 16: the item's name, owned by the item.
    virtual const char16_t* pszGetNom() = 0;
    QZ_SLOT_TQ(17)
    // 18: the number of elements (1 for a plain item).
    virtual int32_t nGetDimension() = 0;
    QZ_SLOT_TQ(19)
    // 20: the size (-1 when it has none).
    virtual int32_t nGetTaille() = 0;
    // 21: the database item type.
    virtual int32_t nGetType() = 0;
    QZ_SLOT_TQ(22)
    QZ_SLOT_TQ(23)
    QZ_SLOT_TQ(24)
    // 25: non-zero when the item takes a running memo number.
    virtual int32_t bEstMemo() = 0;
    QZ_SLOT_TQ(26)
    QZ_SLOT_TQ(27)
    // 28: the number of sub-items of a composite item.
    virtual int32_t nGetNbSousRubriques() = 0;
    // 29, 30: key marks (30: the item is part of the key record).
    virtual int32_t bEstCleUnique() = 0;
    virtual int32_t bEstCle() = 0;
    QZ_SLOT_TQ(31)
    // 32: non-zero for a composite item.
    virtual int32_t bEstComposee() = 0;
    QZ_SLOT_TQ(33)
    QZ_SLOT_TQ(34)
    QZ_SLOT_TQ(35)
    QZ_SLOT_TQ(36)
    QZ_SLOT_TQ(37)
    QZ_SLOT_TQ(38)
    QZ_SLOT_TQ(39)
    QZ_SLOT_TQ(40)
    // 41: non-zero for a binary memo.
    virtual int32_t bEstMemoBinaire() = 0;
    QZ_SLOT_TQ(42)
    QZ_SLOT_TQ(43)
    QZ_SLOT_TQ(44)
    QZ_SLOT_TQ(45)
    QZ_SLOT_TQ(46)
    QZ_SLOT_TQ(47)
    QZ_SLOT_TQ(48)
    QZ_SLOT_TQ(49)
    QZ_SLOT_TQ(50)
    QZ_SLOT_TQ(51)
    QZ_SLOT_TQ(52)
    QZ_SLOT_TQ(53)
    QZ_SLOT_TQ(54)
    QZ_SLOT_TQ(55)
    QZ_SLOT_TQ(56)
    QZ_SLOT_TQ(57)
    QZ_SLOT_TQ(58)
    QZ_SLOT_TQ(59)
    QZ_SLOT_TQ(60)
    QZ_SLOT_TQ(61)
    QZ_SLOT_TQ(62)
    // 63: sub-item n (from 1) of a composite item, released by the caller; null past the end.
    virtual IXRubriqueTQ* pGetSousRubrique(int32_t n) = 0;

protected:
    IXRubriqueTQ() = default;
    ~IXRubriqueTQ() = default;
};

// One data file of the analysis (context slot 261), reference-counted.
class IXFichierTQ
{
public:
    QZ_SLOT_TQ(0)
    QZ_SLOT_TQ(1)
    QZ_SLOT_TQ(2)
    QZ_SLOT_TQ(3)
    QZ_SLOT_TQ(4)
    QZ_SLOT_TQ(5)
    QZ_SLOT_TQ(6)
    QZ_SLOT_TQ(7)
    // 8, 9: one reference more, one less; the new count.
    virtual int32_t nAjouteReference() = 0;
    virtual int32_t nLibere() = 0;
    QZ_SLOT_TQ(10)
    QZ_SLOT_TQ(11)
    QZ_SLOT_TQ(12)
    QZ_SLOT_TQ(13)
    QZ_SLOT_TQ(14)
    QZ_SLOT_TQ(15)
    QZ_SLOT_TQ(16)
    QZ_SLOT_TQ(17)
    QZ_SLOT_TQ(18)
    // 19: the file's kind (51 or 79: it carries the engine's own record stamp).
    virtual int32_t nGetGenre() = 0;
    QZ_SLOT_TQ(20)
    QZ_SLOT_TQ(21)
    QZ_SLOT_TQ(22)
    QZ_SLOT_TQ(23)
    QZ_SLOT_TQ(24)
    QZ_SLOT_TQ(25)
    QZ_SLOT_TQ(26)
    QZ_SLOT_TQ(27)
    QZ_SLOT_TQ(28)
    QZ_SLOT_TQ(29)
    QZ_SLOT_TQ(30)
    QZ_SLOT_TQ(31)
    QZ_SLOT_TQ(32)
    QZ_SLOT_TQ(33)
    // 34: item object i (from 0), released by the caller; null past the end.
    virtual IXRubriqueTQ* pGetRubrique(int32_t i) = 0;
    QZ_SLOT_TQ(35)
    // 36: the same, for the walks over a file's items (Part of file links).
    virtual IXRubriqueTQ* pGetRubriqueIndex(int32_t i) = 0;
    QZ_SLOT_TQ(37)
    QZ_SLOT_TQ(38)
    // 39: the number of items.
    virtual int32_t nGetNbRubriques() = 0;
    QZ_SLOT_TQ(40)
    QZ_SLOT_TQ(41)
    QZ_SLOT_TQ(42)
    QZ_SLOT_TQ(43)
    QZ_SLOT_TQ(44)
    QZ_SLOT_TQ(45)
    QZ_SLOT_TQ(46)
    QZ_SLOT_TQ(47)
    QZ_SLOT_TQ(48)
    QZ_SLOT_TQ(49)
    QZ_SLOT_TQ(50)
    QZ_SLOT_TQ(51)
    QZ_SLOT_TQ(52)
    QZ_SLOT_TQ(53)
    QZ_SLOT_TQ(54)
    QZ_SLOT_TQ(55)
    QZ_SLOT_TQ(56)
    QZ_SLOT_TQ(57)
    QZ_SLOT_TQ(58)
    QZ_SLOT_TQ(59)
    QZ_SLOT_TQ(60)
    QZ_SLOT_TQ(61)
    // 62: the text an alias of the file takes as its first value; null when none.
    virtual const char16_t* pszGetValeurAlias() = 0;
    QZ_SLOT_TQ(63)
    QZ_SLOT_TQ(64)
    QZ_SLOT_TQ(65)
    QZ_SLOT_TQ(66)
    QZ_SLOT_TQ(67)
    QZ_SLOT_TQ(68)
    QZ_SLOT_TQ(69)
    QZ_SLOT_TQ(70)
    QZ_SLOT_TQ(71)
    QZ_SLOT_TQ(72)
    QZ_SLOT_TQ(73)
    QZ_SLOT_TQ(74)
    QZ_SLOT_TQ(75)
    QZ_SLOT_TQ(76)
    QZ_SLOT_TQ(77)
    QZ_SLOT_TQ(78)
    QZ_SLOT_TQ(79)
    QZ_SLOT_TQ(80)
    QZ_SLOT_TQ(81)
    QZ_SLOT_TQ(82)
    QZ_SLOT_TQ(83)
    QZ_SLOT_TQ(84)
    QZ_SLOT_TQ(85)
    QZ_SLOT_TQ(86)
    // 87: the file's 16-byte identity, copied to the place.
    virtual void GetIdentite(uint8_t* pIdentite) = 0;

protected:
    IXFichierTQ() = default;
    ~IXFichierTQ() = default;
};

constexpr int32_t TAILLE_IDENTITE_FICHIER = 16;

// The database context of the engine (IXVM slot 191).
class IXContexteTQ
{
public:
    QZ_SLOT_TQ(0)
    QZ_SLOT_TQ(1)
    QZ_SLOT_TQ(2)
    QZ_SLOT_TQ(3)
    QZ_SLOT_TQ(4)
    QZ_SLOT_TQ(5)
    // 6: ends a record walk started with slot 151.
    virtual int32_t bFinParcours() = 0;
    QZ_SLOT_TQ(7)
    // 8: the host's own step, asked before a universal replica opens on first need; what it
    // does is the host's.
    virtual int32_t nPrepare() { return 0; }
    QZ_SLOT_TQ(9)
    // 10: frees a text the context handed out (slots 73, 83, 311) and clears the pointer.
    virtual void LibereTexte(char16_t** ppszTexte) = 0;
    QZ_SLOT_TQ(11)
    // 12: writes the memo content of an item of the record.
    virtual int32_t bEcritMemo(const char16_t* pszFichier, const char16_t* pszRubrique,
                               const void* pDonnees, uint32_t nTaille) = 0;
    // 13: the memo content of an item of the record, owned by the context until its next call
    // (null data: none).
    virtual int32_t bLitMemo(const char16_t* pszFichier, const char16_t* pszRubrique,
                             const void** ppDonnees, uint32_t* pnTaille) = 0;
    QZ_SLOT_TQ(14)
    QZ_SLOT_TQ(15)
    // 16: adds the record (256: the received identifier is replaced).
    virtual int32_t bAjoute(const char16_t* pszFichier, int32_t nOptions) = 0;
    // 17: declares an alias of a file.
    virtual int32_t bDeclareAlias(const char16_t* pszFichier, const char16_t* pszAlias,
                                  int32_t nZero) = 0;
    // 18: removes an alias.
    virtual int32_t bSupprimeAlias(const char16_t* pszAlias) = 0;
    QZ_SLOT_TQ(19)
    QZ_SLOT_TQ(20)
    QZ_SLOT_TQ(21)
    QZ_SLOT_TQ(22)
    QZ_SLOT_TQ(23)
    QZ_SLOT_TQ(24)
    QZ_SLOT_TQ(25)
    // 26, 27: two values of an alias taken from its file.
    virtual int32_t bSetValeurAlias1(const char16_t* pszAlias, const char16_t* pszValeur) = 0;
    virtual int32_t bSetValeurAlias2(const char16_t* pszAlias, const char16_t* pszValeur) = 0;
    QZ_SLOT_TQ(28)
    QZ_SLOT_TQ(29)
    // 30: copies the source's record into the destination's.
    virtual int32_t bCopieEnreg(const char16_t* pszDestination, const char16_t* pszSource,
                                uintptr_t nZero1, uintptr_t nZero2, int32_t nOptions) = 0;
    // 31: prepares a data file for the operations to come (file, password).
    virtual int32_t bPrepareFichier(const char16_t*, const char16_t*) { return 0; }
    QZ_SLOT_TQ(32)
    QZ_SLOT_TQ(33)
    // 34: a temporary view over items of a file.
    virtual int32_t bCreeVue(const char16_t* pszVue, const char16_t* pszFichier,
                             const char16_t* pszRubriques, uintptr_t nZero1, uintptr_t nZero2,
                             int32_t nMode, int32_t nZero3) = 0;
    QZ_SLOT_TQ(35)
    // 36: declares a data file of the context (full path, logical name, connection name or
    // the file's password).
    virtual int32_t bDeclareFichier(const char16_t*, const char16_t*, const char16_t*) { return 0; }
    QZ_SLOT_TQ(37)
    QZ_SLOT_TQ(38)
    QZ_SLOT_TQ(39)
    QZ_SLOT_TQ(40)
    // 41: deletes a view.
    virtual int32_t bSupprimeVue(const char16_t* pszVue) = 0;
    QZ_SLOT_TQ(42)
    QZ_SLOT_TQ(43)
    QZ_SLOT_TQ(44)
    // 45: flag 0 when the record's stamp is read with slot 403.
    virtual int32_t bEstampilleLisible(int32_t* pbDrapeau, const char16_t* pszFichier) = 0;
    // 46: after a read that found nothing: non-zero when a real error occurred.
    virtual int32_t bErreurReelle(int32_t* pbDrapeau, int32_t nCode) = 0;
    QZ_SLOT_TQ(47)
    // 48: after a failed add or modify: non-zero for a duplicate key.
    virtual int32_t bDoublon(int32_t* pbDrapeau) = 0;
    QZ_SLOT_TQ(49)
    // 50: after a failed add or modify: non-zero for an integrity error.
    virtual int32_t bIntegrite(int32_t* pbDrapeau) = 0;
    QZ_SLOT_TQ(51)
    QZ_SLOT_TQ(52)
    // 53: the record's state (preset to 1 by the caller).
    virtual int32_t bEtatEnreg(int32_t* pnEtat, const char16_t* pszFichier, uintptr_t nZero1,
                               uintptr_t nZero2) = 0;
    QZ_SLOT_TQ(54)
    QZ_SLOT_TQ(55)
    QZ_SLOT_TQ(56)
    QZ_SLOT_TQ(57)
    QZ_SLOT_TQ(58)
    QZ_SLOT_TQ(59)
    // 60: filters the records of a file; the out text is given back through slot 10.
    virtual int32_t bFiltre(char16_t** ppszTexte, const char16_t*, const char16_t*)
    {
        if (ppszTexte != nullptr)
            *ppszTexte = nullptr;
        return 0;
    }
    QZ_SLOT_TQ(61)
    QZ_SLOT_TQ(62)
    QZ_SLOT_TQ(63)
    QZ_SLOT_TQ(64)
    QZ_SLOT_TQ(65)
    QZ_SLOT_TQ(66)
    QZ_SLOT_TQ(67)
    QZ_SLOT_TQ(68)
    QZ_SLOT_TQ(69)
    QZ_SLOT_TQ(70)
    QZ_SLOT_TQ(71)
    QZ_SLOT_TQ(72)
    // 73: memo information of an item of the record, six fields separated by TAB (null: none);
    // freed through slot 10.
    virtual int32_t bInfoMemo(char16_t** ppszTexte, const char16_t* pszFichier,
                              const char16_t* pszRubrique) = 0;
    QZ_SLOT_TQ(74)
    QZ_SLOT_TQ(75)
    QZ_SLOT_TQ(76)
    QZ_SLOT_TQ(77)
    QZ_SLOT_TQ(78)
    QZ_SLOT_TQ(79)
    QZ_SLOT_TQ(80)
    QZ_SLOT_TQ(81)
    QZ_SLOT_TQ(82)
    // 83: the list of the analysis' data files; freed through slot 10.
    virtual int32_t bListeFichiers(char16_t** ppszTexte, int32_t nOptions) = 0;
    QZ_SLOT_TQ(84)
    QZ_SLOT_TQ(85)
    QZ_SLOT_TQ(86)
    QZ_SLOT_TQ(87)
    QZ_SLOT_TQ(88)
    // 89: reads the record of an automatic identifier given as two 32-bit words.
    virtual int32_t bLitIdentifiant(const char16_t* pszFichier, uint32_t nIdBas, uint32_t nIdHaut,
                                    int32_t nOptions) = 0;
    QZ_SLOT_TQ(90)
    QZ_SLOT_TQ(91)
    // 92, 95: first and next record by an item.
    virtual int32_t bLitPremier(const char16_t* pszFichier, const char16_t* pszRubrique,
                                int32_t nOptions) = 0;
    QZ_SLOT_TQ(93)
    QZ_SLOT_TQ(94)
    virtual int32_t bLitSuivant(const char16_t* pszFichier, const char16_t* pszRubrique,
                                int32_t nOptions) = 0;
    // 96: describes the context's analysis ("*": every file, 1031, 1020).
    virtual int32_t bDecritAnalyse(int32_t*, const char16_t*, int32_t, int32_t) { return 0; }
    // 97: modifies the record.
    virtual int32_t bModifie(const char16_t* pszFichier, uintptr_t nZero1, uintptr_t nZero2,
                             int32_t nOptions) = 0;
    // 98: the number of records of the file.
    virtual int32_t bNbEnreg(int32_t* pnNombre, const char16_t* pszFichier, int32_t nOptions) = 0;
    // 99: the automatic identifier of the record.
    virtual int32_t bGetIdentifiant(int64_t* pnIdentifiant, const char16_t* pszFichier) = 0;
    QZ_SLOT_TQ(100)
    QZ_SLOT_TQ(101)
    // 102, 103: the two values of a managed context; a file's password (file, password).
    virtual int32_t bDeuxValeurs(const char16_t*, const char16_t*) { return 0; }
    virtual int32_t bMotDePasseFichier(const char16_t*, const char16_t*) { return 0; }
    QZ_SLOT_TQ(104)
    QZ_SLOT_TQ(105)
    QZ_SLOT_TQ(106)
    QZ_SLOT_TQ(107)
    QZ_SLOT_TQ(108)
    // 109: applied after a record of state 2 is written.
    virtual int32_t bApresEtat(const char16_t* pszFichier, uintptr_t nZero1, uintptr_t nZero2,
                               int32_t nOptions) = 0;
    // 110: clears the record's items.
    virtual int32_t bRAZ(const char16_t* pszFichier, const char16_t* pszRubriques) = 0;
    QZ_SLOT_TQ(111)
    QZ_SLOT_TQ(112)
    QZ_SLOT_TQ(113)
    QZ_SLOT_TQ(114)
    QZ_SLOT_TQ(115)
    QZ_SLOT_TQ(116)
    QZ_SLOT_TQ(117)
    QZ_SLOT_TQ(118)
    QZ_SLOT_TQ(119)
    QZ_SLOT_TQ(120)
    QZ_SLOT_TQ(121)
    QZ_SLOT_TQ(122)
    QZ_SLOT_TQ(123)
    QZ_SLOT_TQ(124)
    QZ_SLOT_TQ(125)
    QZ_SLOT_TQ(126)
    // 127: the next record of a search.
    virtual int32_t bRechercheSuivant(const char16_t* pszFichier, const char16_t* pszRubrique,
                                      int32_t nOptions) = 0;
    // 128: deletes the record.
    virtual int32_t bSupprime(const char16_t* pszFichier, uintptr_t nZero1, int32_t nZero2) = 0;
    QZ_SLOT_TQ(129)
    // 130: whether the last read or search positioned on a record.
    virtual int32_t bTrouve(int32_t* pbTrouve, const char16_t* pszFichier) = 0;
    QZ_SLOT_TQ(131)
    QZ_SLOT_TQ(132)
    QZ_SLOT_TQ(133)
    QZ_SLOT_TQ(134)
    QZ_SLOT_TQ(135)
    QZ_SLOT_TQ(136)
    QZ_SLOT_TQ(137)
    QZ_SLOT_TQ(138)
    QZ_SLOT_TQ(139)
    QZ_SLOT_TQ(140)
    QZ_SLOT_TQ(141)
    QZ_SLOT_TQ(142)
    QZ_SLOT_TQ(143)
    QZ_SLOT_TQ(144)
    QZ_SLOT_TQ(145)
    QZ_SLOT_TQ(146)
    QZ_SLOT_TQ(147)
    QZ_SLOT_TQ(148)
    QZ_SLOT_TQ(149)
    QZ_SLOT_TQ(150)
    // 151: starts a record walk.
    virtual int32_t bDebutParcours() = 0;
    QZ_SLOT_TQ(152)
    QZ_SLOT_TQ(153)
    QZ_SLOT_TQ(154)
    QZ_SLOT_TQ(155)
    QZ_SLOT_TQ(156)
    QZ_SLOT_TQ(157)
    QZ_SLOT_TQ(158)
    QZ_SLOT_TQ(159)
    QZ_SLOT_TQ(160)
    QZ_SLOT_TQ(161)
    QZ_SLOT_TQ(162)
    QZ_SLOT_TQ(163)
    QZ_SLOT_TQ(164)
    QZ_SLOT_TQ(165)
    QZ_SLOT_TQ(166)
    QZ_SLOT_TQ(167)
    QZ_SLOT_TQ(168)
    QZ_SLOT_TQ(169)
    QZ_SLOT_TQ(170)
    QZ_SLOT_TQ(171)
    QZ_SLOT_TQ(172)
    QZ_SLOT_TQ(173)
    QZ_SLOT_TQ(174)
    QZ_SLOT_TQ(175)
    QZ_SLOT_TQ(176)
    QZ_SLOT_TQ(177)
    QZ_SLOT_TQ(178)
    QZ_SLOT_TQ(179)
    QZ_SLOT_TQ(180)
    QZ_SLOT_TQ(181)
    QZ_SLOT_TQ(182)
    QZ_SLOT_TQ(183)
    QZ_SLOT_TQ(184)
    QZ_SLOT_TQ(185)
    QZ_SLOT_TQ(186)
    QZ_SLOT_TQ(187)
    QZ_SLOT_TQ(188)
    QZ_SLOT_TQ(189)
    QZ_SLOT_TQ(190)
    QZ_SLOT_TQ(191)
    QZ_SLOT_TQ(192)
    QZ_SLOT_TQ(193)
    QZ_SLOT_TQ(194)
    QZ_SLOT_TQ(195)
    QZ_SLOT_TQ(196)
    QZ_SLOT_TQ(197)
    QZ_SLOT_TQ(198)
    QZ_SLOT_TQ(199)
    QZ_SLOT_TQ(200)
    QZ_SLOT_TQ(201)
    QZ_SLOT_TQ(202)
    QZ_SLOT_TQ(203)
    QZ_SLOT_TQ(204)
    QZ_SLOT_TQ(205)
    QZ_SLOT_TQ(206)
    QZ_SLOT_TQ(207)
    QZ_SLOT_TQ(208)
    QZ_SLOT_TQ(209)
    QZ_SLOT_TQ(210)
    QZ_SLOT_TQ(211)
    QZ_SLOT_TQ(212)
    QZ_SLOT_TQ(213)
    QZ_SLOT_TQ(214)
    // 215: a text value of an alias.
    virtual int32_t bSetTexteAlias(const char16_t* pszAlias, const char16_t* pszTexte) = 0;
    QZ_SLOT_TQ(216)
    QZ_SLOT_TQ(217)
    QZ_SLOT_TQ(218)
    // 219: describes a connection (name, user, password, source, database, provider, 3,
    // extended information, options).
    virtual int32_t bDecritConnexion(const char16_t*, const char16_t*, const char16_t*,
                                     const char16_t*, const char16_t*, const char16_t*, int32_t,
                                     const char16_t*, int32_t)
    {
        return 0;
    }
    QZ_SLOT_TQ(220)
    QZ_SLOT_TQ(221)
    QZ_SLOT_TQ(222)
    QZ_SLOT_TQ(223)
    QZ_SLOT_TQ(224)
    QZ_SLOT_TQ(225)
    QZ_SLOT_TQ(226)
    QZ_SLOT_TQ(227)
    QZ_SLOT_TQ(228)
    QZ_SLOT_TQ(229)
    QZ_SLOT_TQ(230)
    QZ_SLOT_TQ(231)
    QZ_SLOT_TQ(232)
    QZ_SLOT_TQ(233)
    QZ_SLOT_TQ(234)
    QZ_SLOT_TQ(235)
    QZ_SLOT_TQ(236)
    // 237: releases a context the host's factory made.
    virtual void Libere() {}
    QZ_SLOT_TQ(238)
    QZ_SLOT_TQ(239)
    QZ_SLOT_TQ(240)
    QZ_SLOT_TQ(241)
    QZ_SLOT_TQ(242)
    QZ_SLOT_TQ(243)
    QZ_SLOT_TQ(244)
    QZ_SLOT_TQ(245)
    QZ_SLOT_TQ(246)
    QZ_SLOT_TQ(247)
    QZ_SLOT_TQ(248)
    QZ_SLOT_TQ(249)
    // 250: searches the record whose item equals the value.
    virtual int32_t bRecherche(const char16_t* pszFichier, const char16_t* pszRubrique,
                               const CXValeur* pValeur, int32_t nOptions) = 0;
    QZ_SLOT_TQ(251)
    // 252: searches the records whose item equals the value.
    virtual int32_t bRechercheTous(const char16_t* pszFichier, const char16_t* pszRubrique,
                                   const CXValeur* pValeur, int32_t nOptions) = 0;
    QZ_SLOT_TQ(253)
    QZ_SLOT_TQ(254)
    QZ_SLOT_TQ(255)
    QZ_SLOT_TQ(256)
    QZ_SLOT_TQ(257)
    QZ_SLOT_TQ(258)
    QZ_SLOT_TQ(259)
    // 260: an accessor of an item of a file or alias; null on failure.
    virtual IXAccesRubriqueTQ* pGetAccesRubrique(const char16_t* pszFichier,
                                                 const char16_t* pszRubrique) = 0;
    // 261: the file object with one reference held; null for an unknown file.
    virtual IXFichierTQ* pGetFichier(const char16_t* pszFichier) = 0;
    QZ_SLOT_TQ(262)
    QZ_SLOT_TQ(263)
    QZ_SLOT_TQ(264)
    // 265: the context's last-error object.
    virtual CXError* pGetDerniereErreur() = 0;
    QZ_SLOT_TQ(266)
    QZ_SLOT_TQ(267)
    QZ_SLOT_TQ(268)
    QZ_SLOT_TQ(269)
    QZ_SLOT_TQ(270)
    QZ_SLOT_TQ(271)
    QZ_SLOT_TQ(272)
    QZ_SLOT_TQ(273)
    QZ_SLOT_TQ(274)
    QZ_SLOT_TQ(275)
    QZ_SLOT_TQ(276)
    QZ_SLOT_TQ(277)
    QZ_SLOT_TQ(278)
    QZ_SLOT_TQ(279)
    QZ_SLOT_TQ(280)
    QZ_SLOT_TQ(281)
    QZ_SLOT_TQ(282)
    QZ_SLOT_TQ(283)
    QZ_SLOT_TQ(284)
    QZ_SLOT_TQ(285)
    QZ_SLOT_TQ(286)
    QZ_SLOT_TQ(287)
    QZ_SLOT_TQ(288)
    // 289: non-zero when the item belongs to the file.
    virtual int32_t bRubriqueDuFichier(const char16_t* pszFichier, const char16_t* pszRubrique) = 0;
    // 290: non-zero when the file is not known.
    virtual int32_t bFichierInconnu(const char16_t* pszFichier) = 0;
    QZ_SLOT_TQ(291)
    // 292: a property of the file (or of an alias with -1) into a value.
    virtual int32_t bLitPropriete(const char16_t* pszFichier, int32_t nSens, int32_t nCode,
                                  CXValeur* pValeur, CXError* pErreur) = 0;
    QZ_SLOT_TQ(293)
    QZ_SLOT_TQ(294)
    QZ_SLOT_TQ(295)
    QZ_SLOT_TQ(296)
    QZ_SLOT_TQ(297)
    // 298: the automatic-identifier range of the file.
    virtual int32_t bSetPlageIdentifiants(const char16_t* pszFichier, int32_t nOption,
                                          int32_t nMode, int64_t nBas, int64_t nHaut) = 0;
    QZ_SLOT_TQ(299)
    QZ_SLOT_TQ(300)
    QZ_SLOT_TQ(301)
    QZ_SLOT_TQ(302)
    QZ_SLOT_TQ(303)
    QZ_SLOT_TQ(304)
    QZ_SLOT_TQ(305)
    QZ_SLOT_TQ(306)
    QZ_SLOT_TQ(307)
    QZ_SLOT_TQ(308)
    QZ_SLOT_TQ(309)
    QZ_SLOT_TQ(310)
    // 311: the item to walk the file by (null: none); freed through slot 10.
    virtual int32_t bRubriqueParcours(const char16_t* pszFichier, char16_t** ppszTexte) = 0;
    QZ_SLOT_TQ(312)
    QZ_SLOT_TQ(313)
    QZ_SLOT_TQ(314)
    QZ_SLOT_TQ(315)
    QZ_SLOT_TQ(316)
    QZ_SLOT_TQ(317)
    QZ_SLOT_TQ(318)
    QZ_SLOT_TQ(319)
    QZ_SLOT_TQ(320)
    QZ_SLOT_TQ(321)
    QZ_SLOT_TQ(322)
    QZ_SLOT_TQ(323)
    QZ_SLOT_TQ(324)
    QZ_SLOT_TQ(325)
    QZ_SLOT_TQ(326)
    QZ_SLOT_TQ(327)
    QZ_SLOT_TQ(328)
    QZ_SLOT_TQ(329)
    QZ_SLOT_TQ(330)
    QZ_SLOT_TQ(331)
    QZ_SLOT_TQ(332)
    QZ_SLOT_TQ(333)
    QZ_SLOT_TQ(334)
    QZ_SLOT_TQ(335)
    QZ_SLOT_TQ(336)
    QZ_SLOT_TQ(337)
    QZ_SLOT_TQ(338)
    QZ_SLOT_TQ(339)
    QZ_SLOT_TQ(340)
    QZ_SLOT_TQ(341)
    QZ_SLOT_TQ(342)
    QZ_SLOT_TQ(343)
    QZ_SLOT_TQ(344)
    QZ_SLOT_TQ(345)
    QZ_SLOT_TQ(346)
    QZ_SLOT_TQ(347)
    QZ_SLOT_TQ(348)
    QZ_SLOT_TQ(349)
    QZ_SLOT_TQ(350)
    QZ_SLOT_TQ(351)
    QZ_SLOT_TQ(352)
    QZ_SLOT_TQ(353)
    QZ_SLOT_TQ(354)
    QZ_SLOT_TQ(355)
    QZ_SLOT_TQ(356)
    QZ_SLOT_TQ(357)
    QZ_SLOT_TQ(358)
    QZ_SLOT_TQ(359)
    QZ_SLOT_TQ(360)
    QZ_SLOT_TQ(361)
    QZ_SLOT_TQ(362)
    QZ_SLOT_TQ(363)
    QZ_SLOT_TQ(364)
    QZ_SLOT_TQ(365)
    QZ_SLOT_TQ(366)
    QZ_SLOT_TQ(367)
    QZ_SLOT_TQ(368)
    QZ_SLOT_TQ(369)
    QZ_SLOT_TQ(370)
    QZ_SLOT_TQ(371)
    QZ_SLOT_TQ(372)
    QZ_SLOT_TQ(373)
    QZ_SLOT_TQ(374)
    QZ_SLOT_TQ(375)
    QZ_SLOT_TQ(376)
    QZ_SLOT_TQ(377)
    QZ_SLOT_TQ(378)
    QZ_SLOT_TQ(379)
    // 380: applies a received automatic-identifier range, bounds as two 32-bit words each.
    virtual int32_t bAppliquePlage(const char16_t* pszFichier, uint32_t nBasBas, uint32_t nBasHaut,
                                   uint32_t nHautBas, uint32_t nHautHaut) = 0;
    QZ_SLOT_TQ(381)
    // 382: writes the memo information of an item (by memo number) of the record.
    virtual int32_t bEcritInfoMemo(const char16_t* pszFichier, int32_t nNumeroMemo,
                                   const void* pDonnees, uint32_t nTaille) = 0;
    QZ_SLOT_TQ(383)
    QZ_SLOT_TQ(384)
    QZ_SLOT_TQ(385)
    QZ_SLOT_TQ(386)
    QZ_SLOT_TQ(387)
    QZ_SLOT_TQ(388)
    QZ_SLOT_TQ(389)
    QZ_SLOT_TQ(390)
    QZ_SLOT_TQ(391)
    QZ_SLOT_TQ(392)
    QZ_SLOT_TQ(393)
    QZ_SLOT_TQ(394)
    QZ_SLOT_TQ(395)
    QZ_SLOT_TQ(396)
    QZ_SLOT_TQ(397)
    QZ_SLOT_TQ(398)
    QZ_SLOT_TQ(399)
    QZ_SLOT_TQ(400)
    QZ_SLOT_TQ(401)
    QZ_SLOT_TQ(402)
    // 403: mode 0 gives the record's 4-byte stamp; mode 1 sets it and hands back the one kept.
    virtual int32_t bEstampille(const char16_t* pszFichier, uintptr_t nZero1, uintptr_t nZero2,
                                uintptr_t nZero3, int32_t* pnEstampille, int32_t nMode) = 0;
    // 404: the composite key value made of its component values.
    virtual int32_t bValeurComposee(CXValeur* pResultat, const char16_t* pszFichier,
                                    const char16_t* pszRubrique, int32_t nNombre,
                                    const CXValeur* pValeurs, int32_t nUn) = 0;
    QZ_SLOT_TQ(405)
    QZ_SLOT_TQ(406)
    QZ_SLOT_TQ(407)
    QZ_SLOT_TQ(408)
    QZ_SLOT_TQ(409)
    QZ_SLOT_TQ(410)
    QZ_SLOT_TQ(411)
    QZ_SLOT_TQ(412)
    QZ_SLOT_TQ(413)
    QZ_SLOT_TQ(414)
    QZ_SLOT_TQ(415)
    QZ_SLOT_TQ(416)
    QZ_SLOT_TQ(417)
    QZ_SLOT_TQ(418)
    QZ_SLOT_TQ(419)
    QZ_SLOT_TQ(420)
    QZ_SLOT_TQ(421)
    QZ_SLOT_TQ(422)
    QZ_SLOT_TQ(423)
    QZ_SLOT_TQ(424)
    QZ_SLOT_TQ(425)
    QZ_SLOT_TQ(426)
    QZ_SLOT_TQ(427)
    QZ_SLOT_TQ(428)
    QZ_SLOT_TQ(429)
    QZ_SLOT_TQ(430)
    QZ_SLOT_TQ(431)
    // 432: the count for walks over files of kind 79; gives the previous one.
    virtual int32_t bNombreParcours(int32_t nUn, const char16_t* pszFichier, uintptr_t nZero,
                                    int32_t nNombre, int32_t* pnPrecedent) = 0;

protected:
    IXContexteTQ() = default;
    ~IXContexteTQ() = default;
};

#undef QZ_SLOT_TQ
