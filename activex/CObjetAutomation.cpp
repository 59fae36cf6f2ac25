// Automation object: holding an IDispatch, creation by name, names to DISPIDs in three locales,
// the get, put and method sequences, and the event connections.
#include "CObjetAutomation.h"

#include "InterfacesVM.h"
#include "ResolutionClasse.h"
#include "TextesOLE.h"

#include <platform/Ole.h>
#include <platform/Printf.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace
{
constexpr uint32_t MESSAGE_LECTURE_1 = 1204;
constexpr uint32_t MESSAGE_LECTURE_2 = 1205;
constexpr uint32_t MESSAGE_LECTURE_3 = 1206;
constexpr uint32_t MESSAGE_AFFECTATION = 1207;
constexpr uint32_t ERREUR_EVENEMENT_INCONNU = 130006;
constexpr uint32_t ERREUR_CONNEXION = 130007;
constexpr uint32_t ERREUR_INTERFACE = 130008;
// Event interface texts longer than this are refused.
constexpr size_t LONGUEUR_INTERFACE_MAX = 99;
constexpr LCID LOCALE_ANGLAIS = 9;
constexpr LCID LOCALE_FRANCAIS = 12;

// Copies at most nCapacite - 1 characters and always writes the terminator, so a null source gives
// an empty text and nCapacite must be at least 1. For example, a capacity of 80 and a
// 100-character source keep 79 characters.
void CopieBornee(char16_t* pszDestination, size_t nCapacite, const char16_t* pszSource)
{
    size_t n = 0;
    if (pszSource != nullptr)
        for (; n + 1 < nCapacite && pszSource[n] != 0; ++n)
            pszDestination[n] = pszSource[n];
    pszDestination[n] = 0;
}

// A null text counts as length 0, so a null member name passes the length check in bIdentifiant
// and is looked up as an empty name.
size_t nLongueur(const char16_t* psz)
{
    return psz != nullptr ? std::char_traits<char16_t>::length(psz) : 0;
}

// What a server answers for a DISPID it does not know (any more).
bool bIntrouvable(HRESULT hr)
{
    return hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_UNKNOWNNAME;
}
} // namespace

// The object takes one reference on the error object, which the destructor gives back; every later
// use checks m_pErreur for null.
CObjetAutomation::CObjetAutomation() : m_pErreur(new CXError)
{
    if (m_pErreur != nullptr)
        m_pErreur->AjouteReference();
}

CObjetAutomation::~CObjetAutomation()
{
    // Letting the server go comes before freeing the message, so the sinks are disconnected while
    // the IDispatch is still held.
    LaisseAller();
    LibereMemoire(m_pszMessage);
    if (m_pErreur != nullptr)
        m_pErreur->Libere();
}

void CObjetAutomation::Attache(IDispatch* pDispatch, bool bLibere)
{
    // The previous server is let go first, so its sinks are disconnected from that server and its
    // cached DISPIDs are dropped before the new pointer replaces it.
    LaisseAller();
    m_pDispatch = pDispatch;
    m_bLibere = bLibere;
}

void CObjetAutomation::LaisseAller()
{
    for (int32_t i = 0; i < m_tabPuits.nGetNombre(); ++i)
    {
        // A sink the server would not let go keeps the server's reference: it lives on while
        // the server may still call it.
        m_tabPuits[i]->bDeconnecte(m_pDispatch);
        // Each sink is destroyed once it has been disconnected, whatever the disconnection
        // returned; the table holds no other owner.
        m_tabPuits[i]->Detruit();
    }
    m_tabPuits.Libere();
    // After Libere the table is set up again, so pPuits can add sinks for a server attached later.
    m_tabPuits.Init(sizeof(CPuitsEvenementAutomation*), 10, 0);
    // The cached DISPIDs belong to the server being let go, so they are emptied.
    m_Identifiants.Vide();
    if (m_pDispatch != nullptr && m_bLibere)
        m_pDispatch->Release();
    // The pointer is cleared even when it was not to be released, so no later call reaches a
    // server this object no longer holds.
    m_pDispatch = nullptr;
}

void CObjetAutomation::TexteStatut(HRESULT hr, int nPosition, char16_t* pszTexte, size_t nCapacite)
{
    // The header is always formatted with the status as an unsigned number; only the statuses in
    // the switch get a detail text.
    int n =
        swprintf(pszTexte, nCapacite, pszTexteOLE(TEXTE_ENTETE_ERREUR), static_cast<uint32_t>(hr));
    // When formatting fails, nothing is appended.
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
    // The detail follows ", " and is formatted with nPosition, the argument position that hrInvoke
    // computes.
    n += swprintf(pszTexte + n, nCapacite - static_cast<size_t>(n), u", ");
    swprintf(pszTexte + n, nCapacite - static_cast<size_t>(n), pszTexteOLE(nTexte), nPosition);
}

void CObjetAutomation::NoteEchec(HRESULT hr, EXCEPINFO* pException, int nPosition)
{
    char16_t szTexte[512];
    // The text of the returned status comes first; for an exception it is replaced by the text of
    // the status the server put in the EXCEPINFO.
    TexteStatut(hr, nPosition, szTexte, 512);
    const char16_t* pszDescription = nullptr;
    if (hr == DISP_E_EXCEPTION && pException != nullptr)
    {
        // The deferred fill-in runs before scode and the texts are read, because until then they
        // may be empty.
        if (pException->pfnDeferredFillIn != nullptr)
            pException->pfnDeferredFillIn(pException);
        TexteStatut(pException->scode, nPosition, szTexte, 512);
        pszDescription = pException->bstrDescription;
        // The source and help file are cut to 79 and 261 characters. They change only on an
        // exception and otherwise keep the values of an earlier failure.
        CopieBornee(m_szSource, 80, pException->bstrSource);
        CopieBornee(m_szAide, 262, pException->bstrHelpFile);
    }
    const size_t nTexte = std::char_traits<char16_t>::length(szTexte);
    const size_t nDescription =
        pszDescription != nullptr ? std::char_traits<char16_t>::length(pszDescription) : 0;
    auto* pszMessage =
        static_cast<char16_t*>(pAlloue(sizeof(char16_t) * (nTexte + nDescription + 4)));
    // When allocation fails, the previous message stays in place.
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
    // The old message is freed only once the new one is complete, so m_pszMessage is never left
    // dangling.
    LibereMemoire(m_pszMessage);
    m_pszMessage = pszMessage;
}

HRESULT CObjetAutomation::hrInvoke(DISPID nIdentifiant, WORD nGenre, DISPPARAMS& Parametres,
                                   VARIANT* pResultat, bool bSonde)
{
    // The EXCEPINFO is zeroed so that the SysFreeString calls below get null for any text the
    // server did not fill in.
    EXCEPINFO Exception = {};
    UINT nArgument = 0;
    const HRESULT hr = m_pDispatch->Invoke(nIdentifiant, IID_NULL, m_nLocale, nGenre, &Parametres,
                                           pResultat, &Exception, &nArgument);
    if (FAILED(hr) && !(bSonde && bIntrouvable(hr)))
        NoteEchec(hr, &Exception, static_cast<int>(Parametres.cArgs) - static_cast<int>(nArgument));
    // The texts are freed after every call. NoteEchec has already copied what it keeps.
    SysFreeString(Exception.bstrSource);
    SysFreeString(Exception.bstrDescription);
    SysFreeString(Exception.bstrHelpFile);
    return hr;
}

bool CObjetAutomation::bCreeParNom(const char16_t* pszNom)
{
    // The current server is let go before anything else, so any failure below leaves no IDispatch
    // attached.
    LaisseAller();
    CLSID clsid;
    if (FAILED(hrClasseDeTexte(pszNom, &clsid)))
        return false;
    IUnknown* pUnknown = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr,
                                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                                    CLSCTX_REMOTE_SERVER,
                                IID_IUnknown, reinterpret_cast<void**>(&pUnknown))) ||
        pUnknown == nullptr)
        return false;
    IDispatch* pDispatch = nullptr;
    // The object is put into the running state before IDispatch is asked for. If either step
    // fails, pDispatch is null.
    if (FAILED(OleRun(pUnknown)) ||
        FAILED(pUnknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&pDispatch))))
        pDispatch = nullptr;
    // The IUnknown reference is released in every case; the IDispatch from QueryInterface carries
    // its own reference.
    pUnknown->Release();
    if (pDispatch == nullptr)
        return false;
    // That reference is owned here, so it is attached to be released when let go.
    Attache(pDispatch, true);
    return true;
}

bool CObjetAutomation::bIdentifiant(const char16_t* pszMembre, DISPID& nIdentifiant,
                                    bool& bMemorise)
{
    char16_t szNom[LONGUEUR_NOM_MAX + 1];
    HRESULT hr = DISP_E_UNKNOWNNAME;
    const size_t nNom = nLongueur(pszMembre);
    bMemorise = false;
    // Without a server, or with a name over 255 characters, the lookup fails with
    // DISP_E_UNKNOWNNAME noted.
    if (m_pDispatch != nullptr && nNom <= LONGUEUR_NOM_MAX)
    {
        CopieBornee(szNom, LONGUEUR_NOM_MAX + 1, pszMembre);
        // The cache is keyed by name, length and locale, so a name resolved in one locale is found
        // again only while that locale is current.
        if (m_Identifiants.bCherche(szNom, nNom, m_nLocale, nIdentifiant))
        {
            bMemorise = true;
            return true;
        }
        LPWSTR tabNoms[1] = {szNom};
        // The current locale is tried first, then the two fixed ones. The locale that answers
        // stays in m_nLocale and is used for later Invokes and cache keys.
        for (const LCID nLocale : {m_nLocale, LOCALE_ANGLAIS, LOCALE_FRANCAIS})
        {
            m_nLocale = nLocale;
            hr = m_pDispatch->GetIDsOfNames(IID_NULL, tabNoms, 1, m_nLocale, &nIdentifiant);
            if (SUCCEEDED(hr))
            {
                m_Identifiants.Ajoute(szNom, nNom, m_nLocale, nIdentifiant);
                return true;
            }
        }
    }
    // After a failure the locale returns to the default, so the next name starts from it.
    m_nLocale = LOCALE_DEFAUT;
    // hr is the last GetIDsOfNames result, with no argument position.
    NoteEchec(hr, nullptr, -1);
    if (m_pErreur != nullptr)
    {
        // The error object is cleared and holds only this lookup's message.
        m_pErreur->Efface();
        m_pErreur->AjouteTexteMessage(m_pszMessage);
    }
    return false;
}

template <typename Sequence>
bool CObjetAutomation::bParNom(const char16_t* pszMembre, Sequence&& Appel)
{
    DISPID nIdentifiant = DISPID_UNKNOWN;
    bool bMemorise = false;
    if (!bIdentifiant(pszMembre, nIdentifiant, bMemorise))
        return false;
    eIssue nIssue = Appel(nIdentifiant, bMemorise);
    // PERIME can only come from a DISPID taken from the cache, because only then is the first try
    // a probe.
    if (nIssue == PERIME)
    {
        // The server's members changed since the name was kept (the locale has not changed since).
        m_Identifiants.Retire(pszMembre, nLongueur(pszMembre), m_nLocale);
        // The second run passes false, so a not-found is now reported as a failure and is not
        // retried again.
        nIssue =
            bIdentifiant(pszMembre, nIdentifiant, bMemorise) ? Appel(nIdentifiant, false) : ECHEC;
    }
    return nIssue == REUSSITE;
}

bool CObjetAutomation::bAffecteProprieteId(DISPID nIdentifiant, VARIANT* tabValeurs, UINT nNombre)
{
    // A DISPID given directly is never treated as cached, so no try is a probe.
    return nAffecte(nIdentifiant, false, tabValeurs, nNombre) == REUSSITE;
}

CObjetAutomation::eIssue CObjetAutomation::nAffecte(DISPID nIdentifiant, bool bMemorise,
                                                    VARIANT* tabValeurs, UINT nNombre)
{
    if (m_pDispatch == nullptr)
        return ECHEC;
    // A property put must name its value with DISPID_PROPERTYPUT; the single named argument refers
    // to element 0 of tabValeurs.
    DISPID nNomme = DISPID_PROPERTYPUT;
    DISPPARAMS Parametres = {tabValeurs, &nNomme, nNombre, 1};
    for (const WORD nGenre : {WORD{DISPATCH_PROPERTYPUT}, WORD{DISPATCH_PROPERTYPUTREF}})
    {
        // Only the plain put on a cached DISPID is a probe. Put-by-reference always runs on a
        // freshly resolved or given DISPID.
        const bool bSonde = bMemorise && nGenre == DISPATCH_PROPERTYPUT;
        const HRESULT hr = hrInvoke(nIdentifiant, nGenre, Parametres, nullptr, bSonde);
        if (SUCCEEDED(hr))
            return REUSSITE;
        if (bSonde && bIntrouvable(hr))
            return PERIME;
        if (m_pErreur != nullptr)
        {
            // The object is cleared at the first failure only, so it ends up holding both texts
            // when the put and the put-by-reference fail.
            if (nGenre == DISPATCH_PROPERTYPUT)
                m_pErreur->Efface();
            m_pErreur->AjouteTexteMessage(m_pszMessage);
        }
        // The member ran and raised: it is not run again as another kind.
        if (hr == DISP_E_EXCEPTION)
            break;
    }
    return ECHEC;
}

bool CObjetAutomation::bAffecteProprieteNom(const char16_t* pszMembre, VARIANT* tabValeurs,
                                            UINT nNombre)
{
    return bParNom(pszMembre, [&](DISPID nIdentifiant, bool bMemorise) {
        return nAffecte(nIdentifiant, bMemorise, tabValeurs, nNombre);
    });
}

bool CObjetAutomation::bLitProprieteNom(const char16_t* pszMembre, VARIANT* pResultat, UINT nNombre,
                                        VARIANT* tabValeurs)
{
    // The result is emptied before anything else, so it holds no value if the name lookup fails.
    if (pResultat != nullptr)
        VariantInit(pResultat);
    return bParNom(pszMembre, [&](DISPID nIdentifiant, bool bMemorise) {
        return nLit(nIdentifiant, bMemorise, pszMembre, pResultat, nNombre, tabValeurs);
    });
}

CObjetAutomation::eIssue CObjetAutomation::nLit(DISPID nIdentifiant, bool bMemorise,
                                                const char16_t* pszMembre, VARIANT* pResultat,
                                                UINT nNombre, VARIANT* tabValeurs)
{
    // Reads pass no named arguments.
    DISPPARAMS Parametres = {tabValeurs, nullptr, nNombre, 0};
    const struct
    {
        WORD nGenre;
        uint32_t nMessage;
    } tabEssais[] = {{DISPATCH_METHOD | DISPATCH_PROPERTYGET, MESSAGE_LECTURE_1},
                     {DISPATCH_PROPERTYGET, MESSAGE_LECTURE_2},
                     {DISPATCH_METHOD, MESSAGE_LECTURE_3}};
    for (const auto& Essai : tabEssais)
    {
        // Only the first kind on a cached DISPID is a probe; a not-found there aborts before
        // anything is noted.
        const bool bSonde = bMemorise && Essai.nMessage == MESSAGE_LECTURE_1;
        const HRESULT hr = hrInvoke(nIdentifiant, Essai.nGenre, Parametres, pResultat, bSonde);
        if (SUCCEEDED(hr))
            return REUSSITE;
        // Each failed try empties the result, so the next kind starts from an empty VARIANT.
        if (pResultat != nullptr)
            VariantClear(pResultat);
        if (bSonde && bIntrouvable(hr))
            return PERIME;
        if (m_pErreur != nullptr)
        {
            // The first kind clears the error object, so it collects the messages of this read
            // only.
            if (Essai.nMessage == MESSAGE_LECTURE_1)
                m_pErreur->Efface();
            m_pErreur->AjouteMessage(Essai.nMessage, m_pszMessage, pszMembre);
        }
        if (hr == DISP_E_EXCEPTION)
            break;
    }
    return ECHEC;
}

bool CObjetAutomation::bAppelleMethodeNom(const char16_t* pszMembre, UINT nNombre,
                                          VARIANT* tabValeurs, VARIANT* pResultat)
{
    // The error object is cleared once, here, and each failed kind in nAppelle then adds its
    // message.
    if (m_pErreur != nullptr)
        m_pErreur->Efface();
    if (pResultat != nullptr)
        VariantInit(pResultat);
    return bParNom(pszMembre, [&](DISPID nIdentifiant, bool bMemorise) {
        return nAppelle(nIdentifiant, bMemorise, pszMembre, nNombre, tabValeurs, pResultat);
    });
}

CObjetAutomation::eIssue CObjetAutomation::nAppelle(DISPID nIdentifiant, bool bMemorise,
                                                    const char16_t* pszMembre, UINT nNombre,
                                                    VARIANT* tabValeurs, VARIANT* pResultat)
{
    DISPID nNomme = DISPID_PROPERTYPUT;
    const struct
    {
        WORD nGenre;
        uint32_t nMessage;
    } tabEssais[] = {{DISPATCH_METHOD | DISPATCH_PROPERTYGET, MESSAGE_LECTURE_1},
                     {DISPATCH_METHOD, MESSAGE_LECTURE_3},
                     {DISPATCH_PROPERTYGET, MESSAGE_LECTURE_2},
                     {DISPATCH_PROPERTYPUT, MESSAGE_AFFECTATION}};
    for (const auto& Essai : tabEssais)
    {
        const bool bAffecte = Essai.nGenre == DISPATCH_PROPERTYPUT;
        const bool bSonde = bMemorise && Essai.nMessage == MESSAGE_LECTURE_1;
        // Only the put try names element 0 as the value. The other kinds receive the same
        // arguments as positional ones.
        DISPPARAMS Parametres = {tabValeurs, bAffecte ? &nNomme : nullptr, nNombre,
                                 bAffecte ? 1u : 0u};
        const HRESULT hr = hrInvoke(nIdentifiant, Essai.nGenre, Parametres, pResultat, bSonde);
        if (SUCCEEDED(hr))
            return REUSSITE;
        if (pResultat != nullptr)
            VariantClear(pResultat);
        if (bSonde && bIntrouvable(hr))
            return PERIME;
        if (m_pErreur != nullptr)
            m_pErreur->AjouteMessage(Essai.nMessage, m_pszMessage, pszMembre);
        if (hr == DISP_E_EXCEPTION)
            break;
    }
    return ECHEC;
}

CPuitsEvenementAutomation* CObjetAutomation::pPuits(const IID& iid)
{
    for (int32_t i = 0; i < m_tabPuits.nGetNombre(); ++i)
    {
        // At most one sink exists per interface; a later event on the same interface reuses it.
        if (m_tabPuits[i]->Iid() == iid)
            return m_tabPuits[i];
    }
    auto* pPuits = new CPuitsEvenementAutomation(iid);
    if (pPuits == nullptr)
        return nullptr;
    // A sink that could not connect is destroyed and never stored.
    if (!pPuits->bConnecte(m_pDispatch))
    {
        pPuits->Detruit();
        return nullptr;
    }
    // A result of 0 from nAjoute is treated as failure, so the sink is disconnected and destroyed
    // and no connection outlives the table.
    if (m_tabPuits.nAjoute(pPuits) == 0)
    {
        pPuits->bDeconnecte(m_pDispatch);
        pPuits->Detruit();
        return nullptr;
    }
    return pPuits;
}

bool CObjetAutomation::bTrouveEvenement(const char16_t* pszNom, IID& iid, DISPID& nIdentifiant)
{
    IProvideClassInfo* pFournisseur = nullptr;
    // Event names can be found only through the server's class information; without
    // IProvideClassInfo the search fails.
    if (m_pDispatch == nullptr || pszNom == nullptr ||
        FAILED(m_pDispatch->QueryInterface(IID_IProvideClassInfo,
                                           reinterpret_cast<void**>(&pFournisseur))) ||
        pFournisseur == nullptr)
        return false;
    bool bTrouve = false;
    ITypeInfo* pClasse = nullptr;
    TYPEATTR* pAttributsClasse = nullptr;
    if (SUCCEEDED(pFournisseur->GetClassInfo(&pClasse)) && pClasse != nullptr &&
        SUCCEEDED(pClasse->GetTypeAttr(&pAttributsClasse)) && pAttributsClasse != nullptr)
    {
        // Only the coclass's source interfaces are searched, and the search stops at the first
        // match.
        for (UINT i = 0; i < pAttributsClasse->cImplTypes && !bTrouve; ++i)
        {
            int32_t nDrapeaux = 0;
            HREFTYPE hType = 0;
            ITypeInfo* pInterface = nullptr;
            if (FAILED(pClasse->GetImplTypeFlags(i, &nDrapeaux)) ||
                !(nDrapeaux & IMPLTYPEFLAG_FSOURCE) ||
                FAILED(pClasse->GetRefTypeOfImplType(i, &hType)) ||
                FAILED(pClasse->GetRefTypeInfo(hType, &pInterface)) || pInterface == nullptr)
                continue;
            TYPEATTR* pAttributs = nullptr;
            if (SUCCEEDED(pInterface->GetTypeAttr(&pAttributs)) && pAttributs != nullptr)
            {
                for (UINT j = 0; j < pAttributs->cFuncs && !bTrouve; ++j)
                {
                    FUNCDESC* pFonction = nullptr;
                    if (FAILED(pInterface->GetFuncDesc(j, &pFonction)) || pFonction == nullptr)
                        continue;
                    BSTR bstrNom = nullptr;
                    UINT nNoms = 0;
                    // Comparing the terminator as well makes the match exact and case-sensitive,
                    // so "Click" does not match "ClickEx".
                    if (SUCCEEDED(pInterface->GetNames(pFonction->memid, &bstrNom, 1, &nNoms)) &&
                        nNoms == 1 && bstrNom != nullptr &&
                        std::char_traits<char16_t>::compare(bstrNom, pszNom,
                                                            nLongueur(pszNom) + 1) == 0)
                    {
                        bTrouve = true;
                        nIdentifiant = pFonction->memid;
                        // The sink is connected on the interface that declares the event, so its
                        // IID is returned with the DISPID.
                        iid = pAttributs->guid;
                    }
                    SysFreeString(bstrNom);
                    pInterface->ReleaseFuncDesc(pFonction);
                }
                pInterface->ReleaseTypeAttr(pAttributs);
            }
            pInterface->Release();
        }
        pClasse->ReleaseTypeAttr(pAttributsClasse);
    }
    if (pClasse != nullptr)
        pClasse->Release();
    pFournisseur->Release();
    return bTrouve;
}

bool CObjetAutomation::bConnecteEvenement(stConnexionEvenement& Connexion)
{
    IID iid;
    // The error carries the record's text, or an empty text when there is none.
    auto echec = [&Connexion](uint32_t nIdErreur) {
        if (Connexion.pErreur != nullptr)
            Connexion.pErreur->SetErreur(nIdErreur,
                                         Connexion.pszTexte != nullptr ? Connexion.pszTexte : u"");
        return false;
    };
    // An identifier other than -1 means the text is an interface IID. With -1, the text is an
    // event name, and the DISPID found is written back into the record.
    if (Connexion.nIdentifiant != -1)
    {
        char16_t szTexte[LONGUEUR_INTERFACE_MAX + 1];
        // Texts over 99 characters are refused before copying, so the IID is never parsed from a
        // cut text.
        if (nLongueur(Connexion.pszTexte) > LONGUEUR_INTERFACE_MAX)
            return echec(ERREUR_INTERFACE);
        CopieBornee(szTexte, LONGUEUR_INTERFACE_MAX + 1, Connexion.pszTexte);
        if (FAILED(CLSIDFromString(szTexte, &iid)))
            return echec(ERREUR_INTERFACE);
    }
    else
    {
        DISPID nIdentifiant = 0;
        if (!bTrouveEvenement(Connexion.pszTexte, iid, nIdentifiant))
            return echec(ERREUR_EVENEMENT_INCONNU);
        Connexion.nIdentifiant = nIdentifiant;
    }
    CPuitsEvenementAutomation* pPuits = this->pPuits(iid);
    if (pPuits == nullptr)
        return echec(ERREUR_CONNEXION);
    // A failure to add the handler sets no error here.
    return pPuits->bAjouteGestionnaire(Connexion.nIdentifiant, Connexion.pProcedure);
}
