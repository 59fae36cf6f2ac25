// The DISPIDs one server gave for member names, each with the locale that answered, so that a
// name asked again in that locale is not looked up again. Entries are added only from a
// successful lookup; the owner empties the cache when its IDispatch goes.
#pragma once

#include <platform/Automation.h>

#include <cstddef>

class CCacheIdentifiants
{
public:
    // Past this many names, the entries make room in turn, from the oldest.
    static constexpr int NOMBRE_MAX = 32;

    CCacheIdentifiants() = default;
    ~CCacheIdentifiants() { Vide(); }
    CCacheIdentifiants(const CCacheIdentifiants&) = delete;
    CCacheIdentifiants& operator=(const CCacheIdentifiants&) = delete;

    // The name is compared exactly, nLongueur characters without the terminating zero.
    bool bCherche(const char16_t* pszNom, size_t nLongueur, LCID nLocale,
                  DISPID& nIdentifiant) const;
    // Out of memory, the name is simply not kept.
    void Ajoute(const char16_t* pszNom, size_t nLongueur, LCID nLocale, DISPID nIdentifiant);
    void Retire(const char16_t* pszNom, size_t nLongueur, LCID nLocale);
    void Vide();

private:
    struct stEntree
    {
        char16_t* pszNom;
        size_t nLongueur;
        LCID nLocale;
        DISPID nIdentifiant;
    };
    int nTrouve(const char16_t* pszNom, size_t nLongueur, LCID nLocale) const;

    stEntree m_tabEntrees[NOMBRE_MAX] = {};
    int m_nNombre = 0;
    int m_nSuivant = 0; // the entry replaced next once the cache is full
};
