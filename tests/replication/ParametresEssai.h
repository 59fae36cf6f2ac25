// A host settings object of the tests: the path it names, the host's own operations counted and
// reads that answer nothing (the component's own object answers them from memory).
#pragma once

#include <IXFichierParametres.h>

#include <string>
#include <utility>

class CParametresEssai final : public IXFichierParametres
{
public:
    // pszGetChemin returns a pointer into m_sChemin, valid while this object lives and the path is
    // not changed.
    explicit CParametresEssai(std::u16string sChemin) : m_sChemin(std::move(sChemin)) {}
    int32_t nGetNumeroInterface() override { return 4; }
    int32_t nGetVersion() override { return 1; }
    int32_t nGetNumeroComposante() override { return 0; }
    void __Reserve3() override {}
    void __Reserve4() override {}
    void __Reserve5() override {}
    void Libere() override { ++m_nLibere; }
    const char16_t* pszGetChemin() override { return m_sChemin.c_str(); }
    void Operation8() override { ++m_n8; }
    // All read methods answer -1 and leave the caller's buffer untouched.
    int32_t nLitTexte(const char16_t*, const char16_t*, char16_t*, int32_t) override { return -1; }
    int32_t nLitTexteSection(const char16_t*, const char16_t*, const char16_t*, char16_t*,
                             int32_t) override
    {
        return -1;
    }
    int32_t nLitEntier(const char16_t*, int32_t) override { return -1; }
    int32_t nLitEntierSection(const char16_t*, const char16_t*, int32_t) override { return -1; }
    // The fixed phrase matches the one the host tests pass when they create settings.
    const char16_t* pszGetPhrasePasse() override { return u"phrase"; }
    int32_t nLitTexteSi(const char16_t*, const char16_t*, const char16_t*, char16_t*,
                        int32_t) override
    {
        return -1;
    }
    int32_t nLitTexteSiSection(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                               const char16_t*, char16_t*, int32_t) override
    {
        return -1;
    }
    int32_t nLitEntierSi(const char16_t*, const char16_t*, int32_t) override { return -1; }
    int32_t nLitEntierSiSection(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                int32_t) override
    {
        return -1;
    }
    void Operation18() override { ++m_n18; }

    std::u16string m_sChemin;
    // The counters start at zero and are public, so a test can check how often each call arrived.
    int m_nLibere = 0;
    int m_n8 = 0;
    int m_n18 = 0;
};
