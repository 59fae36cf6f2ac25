// The host's interface about a call, reached from word 0 of every call context. Slots are
// fixed by the host; the ones the library does not call are reserved here and keep their place.
#pragma once

#include <cstdint>

class CXError;
class CXValeur;
class IXContexteTQ;

#define QZ_SLOT_RESERVE(n) virtual void Reserve_##n() = 0;

class IXVM
{
public:
    QZ_SLOT_RESERVE(0)
    QZ_SLOT_RESERVE(1)
    QZ_SLOT_RESERVE(2)
    QZ_SLOT_RESERVE(3)
    QZ_SLOT_RESERVE(4)
    QZ_SLOT_RESERVE(5)
    QZ_SLOT_RESERVE(6)
    QZ_SLOT_RESERVE(7)
    QZ_SLOT_RESERVE(8)
    QZ_SLOT_RESERVE(9)
    QZ_SLOT_RESERVE(10)
    QZ_SLOT_RESERVE(11)
    QZ_SLOT_RESERVE(12)
    // 13: host query (13, k) of the component object (k = 1, 2, 3).
    virtual uintptr_t nInfoVM(int32_t nCode, int32_t k) = 0;
    QZ_SLOT_RESERVE(14)
    QZ_SLOT_RESERVE(15)
    QZ_SLOT_RESERVE(16)
    QZ_SLOT_RESERVE(17)
    QZ_SLOT_RESERVE(18)
    QZ_SLOT_RESERVE(19)
    QZ_SLOT_RESERVE(20)
    // 21: the application's default folder into a buffer of 262 characters; 0 when none.
    virtual int32_t GetRepertoire(char16_t* pszBuffer, int32_t nGenre, int32_t nZero) = 0;
    QZ_SLOT_RESERVE(22)
    QZ_SLOT_RESERVE(23)
    QZ_SLOT_RESERVE(24)
    QZ_SLOT_RESERVE(25)
    QZ_SLOT_RESERVE(26)
    QZ_SLOT_RESERVE(27)
    QZ_SLOT_RESERVE(28)
    QZ_SLOT_RESERVE(29)
    QZ_SLOT_RESERVE(30)
    QZ_SLOT_RESERVE(31)
    QZ_SLOT_RESERVE(32)
    QZ_SLOT_RESERVE(33)
    QZ_SLOT_RESERVE(34)
    QZ_SLOT_RESERVE(35)
    QZ_SLOT_RESERVE(36)
    QZ_SLOT_RESERVE(37)
    QZ_SLOT_RESERVE(38)
    QZ_SLOT_RESERVE(39)
    QZ_SLOT_RESERVE(40)
    QZ_SLOT_RESERVE(41)
    QZ_SLOT_RESERVE(42)
    QZ_SLOT_RESERVE(43)
    QZ_SLOT_RESERVE(44)
    QZ_SLOT_RESERVE(45)
    QZ_SLOT_RESERVE(46)
    QZ_SLOT_RESERVE(47)
    QZ_SLOT_RESERVE(48)
    QZ_SLOT_RESERVE(49)
    QZ_SLOT_RESERVE(50)
    QZ_SLOT_RESERVE(51)
    QZ_SLOT_RESERVE(52)
    QZ_SLOT_RESERVE(53)
    QZ_SLOT_RESERVE(54)
    QZ_SLOT_RESERVE(55)
    // 56: starts an empty list of arguments for the next procedure run by slot 77.
    virtual void DebutArguments() = 0;
    QZ_SLOT_RESERVE(57)
    // 58: the record receiving the result of the next procedure run without arguments.
    virtual void SetReceveurRetour(CXValeur* pReceveur) = 0;
    QZ_SLOT_RESERVE(59)
    QZ_SLOT_RESERVE(60)
    QZ_SLOT_RESERVE(61)
    QZ_SLOT_RESERVE(62)
    QZ_SLOT_RESERVE(63)
    QZ_SLOT_RESERVE(64)
    QZ_SLOT_RESERVE(65)
    // 66: pushes a VARIANT (the platform's 16-byte record) as the list's next argument; 0 with
    // the error object filled when the host cannot take it.
    virtual int32_t bEmpileVariant(void* pVariant, CXError* pErreur) = 0;
    // 67: the VARIANT that receives the result of the next procedure run by slot 77.
    virtual void SetVariantRetour(void* pVariant) = 0;
    QZ_SLOT_RESERVE(68)
    QZ_SLOT_RESERVE(69)
    QZ_SLOT_RESERVE(70)
    QZ_SLOT_RESERVE(71)
    QZ_SLOT_RESERVE(72)
    QZ_SLOT_RESERVE(73)
    QZ_SLOT_RESERVE(74)
    QZ_SLOT_RESERVE(75)
    // 76: a procedure by name: non-zero when the search ran, the found flag and the handle.
    virtual int32_t bTrouveProcedure(const char16_t* pszNom, int32_t nZero, uintptr_t* phProcedure,
                                     CXError* pErreur, int32_t* pbTrouve) = 0;
    // 77: runs a procedure; with no arguments its result goes to slot 58's receiver, and the out
    // word (may be null) says whether it returned a value.
    virtual int32_t bAppelleProcedure(uintptr_t hProcedure, CXError* pErreur, int32_t nNbArguments,
                                      int32_t* pnMot) = 0;
    QZ_SLOT_RESERVE(78)
    QZ_SLOT_RESERVE(79)
    QZ_SLOT_RESERVE(80)
    QZ_SLOT_RESERVE(81)
    QZ_SLOT_RESERVE(82)
    QZ_SLOT_RESERVE(83)
    QZ_SLOT_RESERVE(84)
    QZ_SLOT_RESERVE(85)
    QZ_SLOT_RESERVE(86)
    QZ_SLOT_RESERVE(87)
    QZ_SLOT_RESERVE(88)
    QZ_SLOT_RESERVE(89)
    QZ_SLOT_RESERVE(90)
    QZ_SLOT_RESERVE(91)
    QZ_SLOT_RESERVE(92)
    QZ_SLOT_RESERVE(93)
    QZ_SLOT_RESERVE(94)
    QZ_SLOT_RESERVE(95)
    QZ_SLOT_RESERVE(96)
    QZ_SLOT_RESERVE(97)
    QZ_SLOT_RESERVE(98)
    QZ_SLOT_RESERVE(99)
    QZ_SLOT_RESERVE(100)
    QZ_SLOT_RESERVE(101)
    QZ_SLOT_RESERVE(102)
    QZ_SLOT_RESERVE(103)
    QZ_SLOT_RESERVE(104)
    QZ_SLOT_RESERVE(105)
    QZ_SLOT_RESERVE(106)
    QZ_SLOT_RESERVE(107)
    QZ_SLOT_RESERVE(108)
    QZ_SLOT_RESERVE(109)
    QZ_SLOT_RESERVE(110)
    QZ_SLOT_RESERVE(111)
    QZ_SLOT_RESERVE(112)
    QZ_SLOT_RESERVE(113)
    QZ_SLOT_RESERVE(114)
    QZ_SLOT_RESERVE(115)
    QZ_SLOT_RESERVE(116)
    QZ_SLOT_RESERVE(117)
    QZ_SLOT_RESERVE(118)
    QZ_SLOT_RESERVE(119)
    QZ_SLOT_RESERVE(120)
    QZ_SLOT_RESERVE(121)
    QZ_SLOT_RESERVE(122)
    QZ_SLOT_RESERVE(123)
    QZ_SLOT_RESERVE(124)
    QZ_SLOT_RESERVE(125)
    QZ_SLOT_RESERVE(126)
    QZ_SLOT_RESERVE(127)
    QZ_SLOT_RESERVE(128)
    QZ_SLOT_RESERVE(129)
    QZ_SLOT_RESERVE(130)
    QZ_SLOT_RESERVE(131)
    QZ_SLOT_RESERVE(132)
    QZ_SLOT_RESERVE(133)
    QZ_SLOT_RESERVE(134)
    QZ_SLOT_RESERVE(135)
    QZ_SLOT_RESERVE(136)
    QZ_SLOT_RESERVE(137)
    QZ_SLOT_RESERVE(138)
    QZ_SLOT_RESERVE(139)
    // 140: the window of the application, null when it has none.
    virtual void* GetFenetre() = 0;
    QZ_SLOT_RESERVE(141)
    // 142: the host's word about argument n; what it means is the host's.
    virtual void* pGetParametre(int32_t n, int32_t nNbParametres) = 0;
    // 143: copies argument n (from 1) into a value record; non-zero on success.
    virtual int32_t bLitParametre(int32_t n, int32_t nNbParametres, CXValeur* pValeur,
                                  CXError* pErreur) = 0;
    // 144: address of argument n converted to a type, null on failure.
    virtual void* pGetParametreType(int32_t n, int32_t nNbParametres, int32_t nType,
                                    CXError* pErreur) = 0;
    QZ_SLOT_RESERVE(145)
    QZ_SLOT_RESERVE(146)
    QZ_SLOT_RESERVE(147)
    QZ_SLOT_RESERVE(148)
    // 149: the call's result; the host copies it.
    virtual void SetRetour(int32_t nNbParametres, const void* pResultat, int32_t nType) = 0;
    QZ_SLOT_RESERVE(150)
    // 151: the open database context, null when none.
    virtual IXContexteTQ* pGetContexteTQ() = 0;
    QZ_SLOT_RESERVE(152)
    QZ_SLOT_RESERVE(153)
    QZ_SLOT_RESERVE(154)
    QZ_SLOT_RESERVE(155)
    QZ_SLOT_RESERVE(156)
    QZ_SLOT_RESERVE(157)
    QZ_SLOT_RESERVE(158)
    QZ_SLOT_RESERVE(159)
    QZ_SLOT_RESERVE(160)
    QZ_SLOT_RESERVE(161)
    QZ_SLOT_RESERVE(162)
    QZ_SLOT_RESERVE(163)
    QZ_SLOT_RESERVE(164)
    QZ_SLOT_RESERVE(165)
    QZ_SLOT_RESERVE(166)
    QZ_SLOT_RESERVE(167)
    QZ_SLOT_RESERVE(168)
    QZ_SLOT_RESERVE(169)
    QZ_SLOT_RESERVE(170)
    QZ_SLOT_RESERVE(171)
    QZ_SLOT_RESERVE(172)
    QZ_SLOT_RESERVE(173)
    QZ_SLOT_RESERVE(174)
    QZ_SLOT_RESERVE(175)
    QZ_SLOT_RESERVE(176)
    QZ_SLOT_RESERVE(177)
    QZ_SLOT_RESERVE(178)
    QZ_SLOT_RESERVE(179)
    QZ_SLOT_RESERVE(180)
    QZ_SLOT_RESERVE(181)
    QZ_SLOT_RESERVE(182)
    QZ_SLOT_RESERVE(183)
    QZ_SLOT_RESERVE(184)
    QZ_SLOT_RESERVE(185)
    QZ_SLOT_RESERVE(186)
    QZ_SLOT_RESERVE(187)
    QZ_SLOT_RESERVE(188)
    QZ_SLOT_RESERVE(189)
    QZ_SLOT_RESERVE(190)
    // 191: the open database context; null with the error object filled.
    virtual IXContexteTQ* pGetContexteTQ(CXError* pErreur) = 0;

protected:
    IXVM() = default;
    ~IXVM() = default;
};

#undef QZ_SLOT_RESERVE
