// Reference-counted string blocks as value payloads hold them: made from texts or bytes,
// shared and released by their count; and 8-bit texts made wide for the text setters.
#pragma once

#include <cstdint>

// A new block of a string type (16, 19: nUnites characters; 28: nUnites bytes) in *ppTexte, null
// for nothing to hold; 0, or 100 / 108 with *ppTexte null.
int32_t nCreeChaineValeur(void** ppTexte, const void* pUnites, uint32_t nUnites, int32_t nType);
void AjouteReferenceChaine(void* pTexte);
void LibereReferenceChaine(void* pTexte);
uint32_t nLongueurChaineValeur(const void* pTexte);

// An 8-bit text of nOctets bytes in a code page (0 is the device's, 1252) as a new heap text;
// nLongueur its characters. Null with 0 for an empty text, null with 1 when memory runs out.
char16_t* pszDepuisAnsi(const char* psz, uint32_t nOctets, uint32_t nPage, uint32_t& nLongueur,
                        bool& bEchec);
uint32_t nLongueurAnsi(const char* psz);
uint32_t nLongueurLarge(const char16_t* psz);
