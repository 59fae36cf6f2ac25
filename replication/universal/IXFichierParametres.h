// The host's settings interface: a settings file of the host read by section and key. The slot
// order is shared with the host, which hands such objects to the universal replica and receives
// the component's own (CFichierIniHote).
#pragma once

#include <cstdint>

class IXFichierParametres
{
public:
    virtual int32_t nGetNumeroInterface() = 0; // 4
    virtual int32_t nGetVersion() = 0;         // 1
    virtual int32_t nGetNumeroComposante() = 0;
    virtual void __Reserve3() = 0;
    virtual void __Reserve4() = 0;
    virtual void __Reserve5() = 0;
    // The host's own operation: releases the object.
    virtual void Libere() = 0;
    virtual const char16_t* pszGetChemin() = 0;
    // The host's own operation.
    virtual void Operation8() = 0;
    // Slots 9 to 12: slots 9 and 11 are 10 and 12 with an empty section. A text is copied cut to
    // nCapacite - 1 characters and always terminated; its length is answered.
    virtual int32_t nLitTexte(const char16_t* pszCle, const char16_t* pszDefaut,
                              char16_t* pszTampon, int32_t nCapacite) = 0;
    virtual int32_t nLitTexteSection(const char16_t* pszSection, const char16_t* pszCle,
                                     const char16_t* pszDefaut, char16_t* pszTampon,
                                     int32_t nCapacite) = 0;
    virtual int32_t nLitEntier(const char16_t* pszCle, int32_t nDefaut) = 0;
    virtual int32_t nLitEntierSection(const char16_t* pszSection, const char16_t* pszCle,
                                      int32_t nDefaut) = 0;
    // The pass phrase of the password cipher.
    virtual const char16_t* pszGetPhrasePasse() = 0;
    // Slots 14 to 17: 14 and 16 are 15 and 17 with empty sections. 15: when key 1 exists in
    // section 1, the text of key 2 of section 2 (the default when absent), else 0. 17: key 1 of
    // section 1, or when absent key 2 of section 2 with the default.
    virtual int32_t nLitTexteSi(const char16_t* pszCle1, const char16_t* pszCle2,
                                const char16_t* pszDefaut, char16_t* pszTampon,
                                int32_t nCapacite) = 0;
    virtual int32_t nLitTexteSiSection(const char16_t* pszSection1, const char16_t* pszCle1,
                                       const char16_t* pszSection2, const char16_t* pszCle2,
                                       const char16_t* pszDefaut, char16_t* pszTampon,
                                       int32_t nCapacite) = 0;
    virtual int32_t nLitEntierSi(const char16_t* pszCle1, const char16_t* pszCle2,
                                 int32_t nDefaut) = 0;
    virtual int32_t nLitEntierSiSection(const char16_t* pszSection1, const char16_t* pszCle1,
                                        const char16_t* pszSection2, const char16_t* pszCle2,
                                        int32_t nDefaut) = 0;
    // The host's own operation.
    virtual void Operation18() = 0;

protected:
    ~IXFichierParametres() = default;
};
