// Holder of one IDispatch: its locale, the texts of the last failure and an error object. Here
// what the control site needs of it: holding and letting go, and property puts by DISPID.
#pragma once

#include <runtime/base/Memoire.h>
#include <runtime/errors/CXError.h>

#include <platform/Automation.h>
#include <platform/Com.h>

class CObjetAutomation
{
public:
    QZ_ALLOCATION_TAS

    static constexpr LCID LOCALE_DEFAUT = 2048;

    CObjetAutomation();
    ~CObjetAutomation();
    CObjetAutomation(const CObjetAutomation&) = delete;
    CObjetAutomation& operator=(const CObjetAutomation&) = delete;

    // Holds the IDispatch after letting the previous one go; bLibere: released when let go.
    void Attache(IDispatch* pDispatch, bool bLibere);
    void LaisseAller();
    IDispatch* pGetDispatch() const { return m_pDispatch; }

    // Property put of one value, retried as put-by-reference; the texts of both failures go to
    // the error object.
    bool bAffecteProprieteId(DISPID nIdentifiant, VARIANT* tabValeurs, UINT nNombre);

    const char16_t* pszGetMessage() const { return m_pszMessage; }
    const char16_t* pszGetSource() const { return m_szSource; }
    const char16_t* pszGetAide() const { return m_szAide; }
    // The error object; null only when memory ran out.
    CXError* pGetErreur() { return m_pErreur; }

    // The text of a status with its argument position, in the component's text language.
    static void TexteStatut(HRESULT hr, int nPosition, char16_t* pszTexte, size_t nCapacite);

private:
    // Keeps the message of a failure, and the source and help file of an exception.
    void NoteEchec(HRESULT hr, EXCEPINFO* pException, int nPosition);

    LCID m_nLocale = LOCALE_DEFAUT;
    IDispatch* m_pDispatch = nullptr;
    bool m_bLibere = true;
    char16_t m_szSource[80] = {};
    char16_t m_szAide[262] = {};
    char16_t* m_pszMessage = nullptr;
    int32_t m_nCode = 0;
    CXError* m_pErreur;
};
