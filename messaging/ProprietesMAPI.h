// Holders of the messaging library's objects: properties of any object, then containers and
// folders built on them. Each holds its interface with a reference and reports every failed
// call into the error object it was given.
#pragma once

#include <runtime/base/CXObjetCompte.h>
#include <runtime/strings/CXChaineVM.h>

#include <platform/Mapi.h>

#include <cstdint>

class CXError;
class CCurseurLignes;
struct stProprieteNommee;

class CProprietesMAPI : public CXObjetCompte
{
public:
    explicit CProprietesMAPI(CXError* pErreur) : m_pErreur(pErreur) {}
    ~CProprietesMAPI();
    CProprietesMAPI(const CProprietesMAPI&) = delete;
    CProprietesMAPI& operator=(const CProprietesMAPI&) = delete;
    void Detruit(uint32_t nDrapeaux) override;

    // Holds the new interface (null allowed) and drops the fetched values.
    void SetInterface(IMAPIProp* pInterface);
    IMAPIProp* pGetInterface() const { return m_pInterface; }
    CXError* pGetErreur() const { return m_pErreur; }

    // GetProps of the tags. Unless strict, tags of unresolved named properties are left out (of
    // a copy: the caller's array is never changed) and values that came back as errors are a
    // success. Values are found again by tag.
    bool bLit(const SPropTagArray* pTags, bool bStrict);
    bool bLitUne(ULONG nTag);
    // PR_ENTRYID and PR_PARENT_ENTRYID as bytes.
    bool bIdentifiant(CXChaineVMOctets& sIdentifiant);
    bool bIdentifiantParent(CXChaineVMOctets& sIdentifiant);

    ULONG nGetNbValeurs() const { return m_nValeurs; }
    const SPropValue* pValeur(ULONG i) const;
    // The fetched value of the tag's identifier, null when it was not asked for.
    const SPropValue* pValeurTag(ULONG nTag) const;
    // The value's text when it is a wide text, else null.
    static const char16_t* pszTexte(const SPropValue* pValeur);
    // Binary value into the bytes: 1; an error value empties them and answers 0; any other
    // type leaves them and answers 0.
    static bool bBinaire(const SPropValue* pValeur, CXChaineVMOctets& sOctets);

    bool bEcrit(ULONG nValeurs, SPropValue* pValeurs, SPropProblemArray** ppProblemes);
    // DeleteProps of the tags; a property that was not there is no failure.
    bool bEfface(SPropTagArray* pTags);
    // Tag of a named property without its type; PT_ERROR_TAG_NON_RESOLU when the store does not
    // know it.
    ULONG nTagNomme(const stProprieteNommee& Propriete);
    // Whether a lookup of names failed (reported) since the interface was set, rather than
    // finding a name unknown: what is read or written without those names would be short.
    bool bEchecNoms() const { return m_bEchecNoms; }

    void LibereValeurs();

protected:
    CXError* m_pErreur;
    IMAPIProp* m_pInterface = nullptr;
    ULONG m_nValeurs = 0;
    SPropValue* m_pValeurs = nullptr;
    bool m_bEchecNoms = false;
};

class CConteneurMAPI : public CProprietesMAPI
{
public:
    using CProprietesMAPI::CProprietesMAPI;
    ~CConteneurMAPI();
    void Detruit(uint32_t nDrapeaux) override;

    void SetConteneur(IMAPIContainer* pConteneur);
    IMAPIContainer* pGetConteneur() const { return m_pConteneur; }

    bool bOuvreEntree(const CXChaineVMOctets& sIdentifiant, const IID* pInterface, ULONG* pnType,
                      IUnknown** ppObjet);
    bool bTableContenu(CCurseurLignes& Curseur);
    bool bTableHierarchie(CCurseurLignes& Curseur, bool bProfondeur);

protected:
    IMAPIContainer* m_pConteneur = nullptr;
};

class CDossierMAPI : public CConteneurMAPI
{
public:
    using CConteneurMAPI::CConteneurMAPI;
    ~CDossierMAPI();
    void Detruit(uint32_t nDrapeaux) override;

    // Sets the three interfaces to the folder.
    void SetDossier(IMAPIFolder* pDossier);
    IMAPIFolder* pGetDossier() const { return m_pDossier; }

    IMessage* pOuvreMessage(const CXChaineVMOctets& sIdentifiant);
    bool bCreeMessage(IMessage** ppMessage);
    bool bSupprimeMessage(const CXChaineVMOctets& sIdentifiant, ULONG nDrapeaux);
    bool bCopieMessages(ENTRYLIST* pListe, IMAPIFolder* pDestination, bool bDeplace);
    bool bCreeDossier(const char16_t* pszNom, IMAPIFolder** ppDossier);
    bool bSupprimeDossier(const CXChaineVMOctets& sIdentifiant, bool bMessages, bool bDossiers);
    // Under pszNom when given. With pbCollision, a name that a folder of the destination holds
    // already sets it and is not reported.
    bool bCopieDossier(const CXChaineVMOctets& sIdentifiant, IMAPIFolder* pDestination,
                       bool bSousDossiers, bool bDeplace, const char16_t* pszNom = nullptr,
                       bool* pbCollision = nullptr);

protected:
    IMAPIFolder* m_pDossier = nullptr;
};

// An entry identifier's bytes as the library takes them.
inline ENTRYID* pEntree(const CXChaineVMOctets& s)
{
    return reinterpret_cast<ENTRYID*>(const_cast<uint8_t*>(s.pGet()));
}
// An object the library opened without a named interface, as the folder it says it is; null
// (and the object released) for any other type.
IMAPIFolder* pCommeDossier(IUnknown* pObjet, ULONG nType);
