// Automation object: holding an IDispatch and property puts by DISPID.
#include "CObjetAutomation.h"

#include "TextesOLE.h"

#include <platform/Printf.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace
{
void CopieBornee(char16_t* pszDestination, size_t nCapacite, const char16_t* pszSource)
{
    size_t n = 0;
    if (pszSource != nullptr)
        for (; n + 1 < nCapacite && pszSource[n] != 0; ++n)
            pszDestination[n] = pszSource[n];
    pszDestination[n] = 0;
}
} // namespace

CObjetAutomation::CObjetAutomation() : m_pErreur(new CXError)
{
    if (m_pErreur != nullptr)
        m_pErreur->AjouteReference();
}

CObjetAutomation::~CObjetAutomation()
{
    LaisseAller();
    LibereMemoire(m_pszMessage);
    if (m_pErreur != nullptr)
        m_pErreur->Libere();
}

void CObjetAutomation::Attache(IDispatch* pDispatch, bool bLibere)
{
    LaisseAller();
    m_pDispatch = pDispatch;
    m_bLibere = bLibere;
}

void CObjetAutomation::LaisseAller()
{
    // Event sinks come with the automation calls; none is connected here.
    if (m_pDispatch != nullptr && m_bLibere)
        m_pDispatch->Release();
    m_pDispatch = nullptr;
}

void CObjetAutomation::TexteStatut(HRESULT hr, int nPosition, char16_t* pszTexte, size_t nCapacite)
{
    int n =
        swprintf(pszTexte, nCapacite, pszTexteOLE(TEXTE_ENTETE_ERREUR), static_cast<uint32_t>(hr));
    if (n < 0)
        return;
    eTexteOLE nTexte = NB_TEXTES_OLE;
    switch (static_cast<uint32_t>(hr))
    {
    case 0x80020003:
        nTexte = TEXTE_MEMBRE_INTROUVABLE;
        break;
    case 0x80020005:
        nTexte = TEXTE_TYPE_PARAMETRE;
        break;
    case 0x80020006:
        nTexte = TEXTE_NOM_INCONNU;
        break;
    case 0x8002000A:
        nTexte = TEXTE_DEBORDEMENT_PARAMETRE;
        break;
    case 0x8002000E:
        nTexte = TEXTE_NOMBRE_PARAMETRES;
        break;
    case 0x8002000F:
        nTexte = TEXTE_PARAMETRE_OMIS;
        break;
    case 0x8007000E:
        nTexte = TEXTE_MEMOIRE_INSUFFISANTE;
        break;
    case 0x80070057:
        nTexte = TEXTE_ARGUMENTS_INVALIDES;
        break;
    default:
        return;
    }
    n += swprintf(pszTexte + n, nCapacite - static_cast<size_t>(n), u", ");
    swprintf(pszTexte + n, nCapacite - static_cast<size_t>(n), pszTexteOLE(nTexte), nPosition);
}

void CObjetAutomation::NoteEchec(HRESULT hr, EXCEPINFO* pException, int nPosition)
{
    char16_t szTexte[512];
    TexteStatut(hr, nPosition, szTexte, 512);
    const char16_t* pszDescription = nullptr;
    if (hr == DISP_E_EXCEPTION && pException != nullptr)
    {
        if (pException->pfnDeferredFillIn != nullptr)
            pException->pfnDeferredFillIn(pException);
        TexteStatut(pException->scode, nPosition, szTexte, 512);
        pszDescription = pException->bstrDescription;
        CopieBornee(m_szSource, 80, pException->bstrSource);
        CopieBornee(m_szAide, 262, pException->bstrHelpFile);
    }
    const size_t nTexte = std::char_traits<char16_t>::length(szTexte);
    const size_t nDescription =
        pszDescription != nullptr ? std::char_traits<char16_t>::length(pszDescription) : 0;
    auto* pszMessage =
        static_cast<char16_t*>(pAlloue(sizeof(char16_t) * (nTexte + nDescription + 4)));
    if (pszMessage == nullptr)
        return;
    std::memcpy(pszMessage, szTexte, sizeof(char16_t) * nTexte);
    size_t n = nTexte;
    if (pszDescription != nullptr)
    {
        std::memcpy(pszMessage + n, u" : ", sizeof(char16_t) * 3);
        std::memcpy(pszMessage + n + 3, pszDescription, sizeof(char16_t) * nDescription);
        n += 3 + nDescription;
    }
    pszMessage[n] = 0;
    LibereMemoire(m_pszMessage);
    m_pszMessage = pszMessage;
}

bool CObjetAutomation::bAffecteProprieteId(DISPID nIdentifiant, VARIANT* tabValeurs, UINT nNombre)
{
    if (m_pDispatch == nullptr)
        return false;
    DISPID nNomme = DISPID_PROPERTYPUT;
    DISPPARAMS Parametres = {tabValeurs, &nNomme, nNombre, 1};
    for (const WORD nGenre : {WORD{DISPATCH_PROPERTYPUT}, WORD{DISPATCH_PROPERTYPUTREF}})
    {
        EXCEPINFO Exception = {};
        UINT nArgument = 0;
        const HRESULT hr = m_pDispatch->Invoke(nIdentifiant, IID_NULL, m_nLocale, nGenre,
                                               &Parametres, nullptr, &Exception, &nArgument);
        if (SUCCEEDED(hr))
            return true;
        NoteEchec(hr, &Exception, static_cast<int>(nNombre) - static_cast<int>(nArgument));
        SysFreeString(Exception.bstrSource);
        SysFreeString(Exception.bstrDescription);
        SysFreeString(Exception.bstrHelpFile);
        if (m_pErreur == nullptr)
            continue;
        if (nGenre == DISPATCH_PROPERTYPUT)
            m_pErreur->Efface();
        m_pErreur->AjouteTexteMessage(m_pszMessage);
    }
    return false;
}
