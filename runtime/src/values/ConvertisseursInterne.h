// What the converter tables share: the base slots, payload access and the table builders.
#pragma once

#include "runtime/values/CXValeur.h"

#include <cstring>

template <typename T> T LitCharge(const CXConvValeur* p, size_t nDecalage = 0)
{
    T v;
    std::memcpy(&v, p->m_tabCharge + nDecalage, sizeof(v));
    return v;
}

template <typename T> void EcritCharge(CXConvValeur* p, T v, size_t nDecalage = 0)
{
    std::memcpy(p->m_tabCharge + nDecalage, &v, sizeof(v));
}

template <typename T> T LitMemoire(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The base table: type 0 and every slot a type does not replace.
stTableConvertisseur TableBase();
// Text setters of types without a text form of their own: the text's bytes go to slot 8 with
// the length (8-bit) or twice the length (wide), so no setter reads past the text.
void AjouteTextesEnOctets(stTableConvertisseur& t);
// Text setters that a type cannot take: 105.
void RefuseTextes(stTableConvertisseur& t);
// Slot 1 of types whose slot 9 takes their own payload: the destination gets the type and the
// payload through its slot 9, then the source's marks.
void CopieParCharge(CXConvValeur* p, CXValeur* pDestination);
// Type code of a copy of a value of this type word: the source's own, except that builds whose
// profile asks for it copy a marked shared string of type 16 as 19.
uint8_t nCodeCopie(uint16_t nTypeSource);
// Marks of the source copied onto a destination another operation has set.
void CopieMarques(const CXConvValeur* p, CXValeur* pDestination);

int32_t nSansForme(CXConvValeur*, uint32_t*);
int32_t nRefuse(CXConvValeur*);

const stTableConvertisseur* pTableCaractere();
const stTableConvertisseur* pTableChaine();
const stTableConvertisseur* pTableChaineVM(uint8_t nCode);
const stTableConvertisseur* pTableDate();
const stTableConvertisseur* pTableHeure();
const stTableConvertisseur* pTableChaineBinaire();
