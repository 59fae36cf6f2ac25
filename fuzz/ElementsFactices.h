// Fakes for the fuzz targets of the messaging items: items whose property values the input makes
// (any type under any asked-for identifier, multi-valued ones included), a folder that opens them
// by a one-byte entry identifier, named properties mapped to fixed identifiers, and the host's
// records laid out with the component's own string arrays.
#pragma once

#include "CSessionMessagerie.h"
#include "EnregistrementsMessagerie.h"
#include "MapiFactice.h"
#include "ProprietesNommees.h"
#include "ValeursMessagerie.h"

#include <new>

namespace factice
{
// A value of any type: one or several texts or byte strings, a number, or a file time.
struct stValeurLarge
{
    // The tag's type decides which other field RemplitLarge reads. Texts serve PT_UNICODE (the
    // first only) and PT_MV_UNICODE, byte strings serve PT_BINARY and PT_MV_BINARY, and the number
    // serves PT_SYSTIME and every other type.
    ULONG nTag = 0;
    std::vector<std::u16string> tabTextes;
    std::vector<std::vector<uint8_t>> tabOctets;
    uint64_t nNombre = 0;
};

// Every block it allocates is chained to pParent with MAPIAllocateMore, so freeing the parent
// frees the texts and arrays with it. The union is zeroed first, so a type that sets only part of
// it leaves no stale bytes.
inline void RemplitLarge(const stValeurLarge& v, SPropValue& p, void* pParent)
{
    p.ulPropTag = v.nTag;
    p.dwAlignPad = 0;
    std::memset(&p.Value, 0, sizeof(p.Value));
    // An empty byte string or a failed allocation gives cb 0 with a null lpb, so a count never
    // points at missing bytes.
    auto Octets = [pParent](const std::vector<uint8_t>& tab, SBinary& Bin) {
        Bin.cb = static_cast<ULONG>(tab.size());
        void* pOctets = nullptr;
        if (!tab.empty())
            MAPIAllocateMore(Bin.cb, pParent, &pOctets);
        if (pOctets != nullptr)
            std::memcpy(pOctets, tab.data(), tab.size());
        else
            Bin.cb = 0;
        Bin.lpb = static_cast<LPBYTE>(pOctets);
    };
    switch (PROP_TYPE(v.nTag))
    {
    case PT_UNICODE:
        // With no text given, the value is an empty text.
        p.Value.lpszW = pszCopie(v.tabTextes.empty() ? u"" : v.tabTextes[0], pParent);
        break;
    case PT_BINARY:
        Octets(v.tabOctets.empty() ? std::vector<uint8_t>{} : v.tabOctets[0], p.Value.bin);
        break;
    case PT_MV_UNICODE:
    {
        void* pTab = nullptr;
        // One slot more than there are texts is allocated, so 3 texts take 4 pointers and cValues
        // is 3. If the allocation fails, the value has no entries and a null array.
        MAPIAllocateMore(static_cast<ULONG>(sizeof(LPWSTR) * (v.tabTextes.size() + 1)), pParent,
                         &pTab);
        auto* tab = static_cast<LPWSTR*>(pTab);
        for (size_t i = 0; tab != nullptr && i < v.tabTextes.size(); ++i)
            tab[i] = pszCopie(v.tabTextes[i], pParent);
        p.Value.MVszW.cValues = tab != nullptr ? static_cast<ULONG>(v.tabTextes.size()) : 0;
        p.Value.MVszW.lppszW = tab;
        break;
    }
    case PT_MV_BINARY:
    {
        void* pTab = nullptr;
        MAPIAllocateMore(static_cast<ULONG>(sizeof(SBinary) * (v.tabOctets.size() + 1)), pParent,
                         &pTab);
        auto* tab = static_cast<SBinary*>(pTab);
        for (size_t i = 0; tab != nullptr && i < v.tabOctets.size(); ++i)
            Octets(v.tabOctets[i], tab[i]);
        p.Value.MVbin.cValues = tab != nullptr ? static_cast<ULONG>(v.tabOctets.size()) : 0;
        p.Value.MVbin.lpbin = tab;
        break;
    }
    case PT_SYSTIME:
        // The 64-bit number is split into halves: 0x0000000100000002 gives low 2 and high 1.
        p.Value.ft.dwLowDateTime = static_cast<DWORD>(v.nNombre);
        p.Value.ft.dwHighDateTime = static_cast<DWORD>(v.nNombre >> 32);
        break;
    default:
        // Any other type, PT_ERROR included, takes the low 32 bits. This is how GetProps stores
        // MAPI_E_NOT_FOUND in an error value.
        p.Value.l = static_cast<LONG>(v.nNombre);
        break;
    }
}

// Named properties answer 0x8000 plus their place in the component's table.
inline ULONG nIdNomme(const MAPINAMEID& Nom)
{
    // Scans the component's table in order. An entry matches only with the same GUID. A numeric
    // name matches by identifier; a string name matches only entries whose identifier is 0. A null
    // GUID or no match gives 0, and a match at index 3 gives 0x8003.
    for (int32_t i = 0; i < NB_PROPRIETES_NOMMEES; ++i)
    {
        const stProprieteNommee& P = gtabProprietesNommees[i];
        if (Nom.lpguid == nullptr || std::memcmp(Nom.lpguid, P.pEnsemble, sizeof(GUID)) != 0)
            continue;
        if (Nom.ulKind == MNID_ID ? static_cast<uint32_t>(Nom.Kind.lID) == P.nIdentifiant
                                  : P.nIdentifiant == 0 && Nom.Kind.lpwstrName != nullptr &&
                                        std::u16string(Nom.Kind.lpwstrName) == P.pszNom)
            return 0x8000u + static_cast<ULONG>(i);
    }
    return 0;
}

// Declared ahead because CElement holds a folder pointer; its members that use the folder are
// defined after the folder type.
struct CDossierElements;

// An item of the folder: it reads its values where the folder keeps them (a copy on each open
// cost more than the readers, with a text of 64 Ki characters), and holds the folder meanwhile.
struct CElement : CCompte<IMessage>
{
    // The constructor takes a reference on the folder and the destructor drops it, so the folder
    // outlives every item it opened.
    CElement(CDossierElements* pDossier, size_t nIndice);
    ~CElement() override;
    CElement(const CElement&) = delete;
    CElement& operator=(const CElement&) = delete;
    // Reads the folder's list at the item's index on each call, with no copy. Changing tabElements
    // after an open changes what an open item answers.
    const std::vector<stValeurLarge>& Valeurs() const;

    CDossierElements* m_pDossier;
    size_t m_nIndice;

    HRESULT SaveChanges(ULONG) override { return S_OK; }
    // A null tag array gets MAPI_E_NO_SUPPORT. Otherwise one more value than asked is allocated,
    // and each asked tag is answered from the item's values by property ID alone. The answer keeps
    // the stored value's type, not the asked one.
    HRESULT GetProps(LPSPropTagArray pTags, ULONG, ULONG* pn, LPSPropValue* pp) override
    {
        *pn = 0;
        *pp = nullptr;
        if (pTags == nullptr)
            return MAPI_E_NO_SUPPORT;
        auto* pValeurs =
            static_cast<SPropValue*>(pAlloue(sizeof(SPropValue) * (pTags->cValues + 1)));
        if (pValeurs == nullptr)
            return MAPI_E_NOT_ENOUGH_MEMORY;
        for (ULONG i = 0; i < pTags->cValues; ++i)
        {
            const stValeurLarge* pTrouve = nullptr;
            for (const stValeurLarge& v : Valeurs())
            {
                // There is no break, so when an item holds several values with the same ID, the
                // last one wins.
                if (PROP_ID(v.nTag) == PROP_ID(pTags->aulPropTag[i]))
                    pTrouve = &v;
            }
            // A missing property answers a PT_ERROR value under the asked ID, carrying
            // MAPI_E_NOT_FOUND.
            stValeurLarge Erreur{PROP_TAG(PT_ERROR, PROP_ID(pTags->aulPropTag[i])),
                                 {},
                                 {},
                                 static_cast<uint64_t>(MAPI_E_NOT_FOUND)};
            // The value array is the parent of every text and byte block, so one free of *pp
            // releases the whole answer.
            RemplitLarge(pTrouve != nullptr ? *pTrouve : Erreur, pValeurs[i], pValeurs);
        }
        *pn = pTags->cValues;
        *pp = pValeurs;
        // Returns the warning even when every tag was found, so callers must read each value's
        // type.
        return MAPI_W_ERRORS_RETURNED;
    }
    HRESULT OpenProperty(ULONG, const IID*, ULONG, ULONG, IUnknown**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    // Writes are accepted without changing the item's values, and no problem array is returned.
    HRESULT SetProps(ULONG, LPSPropValue, LPSPropProblemArray* pp) override
    {
        if (pp != nullptr)
            *pp = nullptr;
        return S_OK;
    }
    // Deletion likewise leaves the values as they are.
    HRESULT DeleteProps(LPSPropTagArray, LPSPropProblemArray* pp) override
    {
        if (pp != nullptr)
            *pp = nullptr;
        return S_OK;
    }
    // Flags are ignored, so no identifier is ever created. A name that is not in the table gets
    // PT_ERROR_TAG_NON_RESOLU, and the array's count is n.
    HRESULT GetIDsFromNames(ULONG n, LPMAPINAMEID* pNoms, ULONG, LPSPropTagArray* pp) override
    {
        auto* pTags = static_cast<SPropTagArray*>(pAlloue(CbNewSPropTagArray(n + 1)));
        if (pTags == nullptr)
            return MAPI_E_NOT_ENOUGH_MEMORY;
        pTags->cValues = n;
        for (ULONG i = 0; i < n; ++i)
        {
            const ULONG nId = nIdNomme(*pNoms[i]);
            pTags->aulPropTag[i] =
                nId != 0 ? PROP_TAG(PT_UNSPECIFIED, nId) : PT_ERROR_TAG_NON_RESOLU;
        }
        *pp = pTags;
        return S_OK;
    }
    // Attachments, recipients and submission all answer MAPI_E_NO_SUPPORT.
    HRESULT GetAttachmentTable(ULONG, IMAPITable**) override { return MAPI_E_NO_SUPPORT; }
    HRESULT OpenAttach(ULONG, const IID*, ULONG, IAttach**) override { return MAPI_E_NO_SUPPORT; }
    HRESULT CreateAttach(const IID*, ULONG, ULONG*, IAttach**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT GetRecipientTable(ULONG, IMAPITable**) override { return MAPI_E_NO_SUPPORT; }
    HRESULT ModifyRecipients(ULONG, LPADRLIST) override { return MAPI_E_NO_SUPPORT; }
    HRESULT SubmitMessage(ULONG) override { return MAPI_E_NO_SUPPORT; }
};

// Items by a one-byte entry identifier: the index in the list.
struct CDossierElements : CProprietes<IMAPIFolder>
{
    // One value list per item; the item's entry identifier is its index here, so at most 256 items
    // can be opened.
    std::vector<std::vector<stValeurLarge>> tabElements;

    // The first item, held by the holder.
    void OuvrePremier(CProprietesMAPI& Element)
    {
        // Opens entry 0. With no items, the holder is given a null interface. The reference from
        // OpenEntry is released after SetInterface, so the item lives only through what the holder
        // keeps.
        IUnknown* pObjet = nullptr;
        ULONG nType = 0;
        uint8_t nPremier = 0;
        OpenEntry(1, reinterpret_cast<ENTRYID*>(&nPremier), nullptr, 0, &nType, &pObjet);
        Element.SetInterface(reinterpret_cast<IMessage*>(pObjet));
        if (pObjet != nullptr)
            pObjet->Release();
    }
    HRESULT GetContentsTable(ULONG, IMAPITable**) override { return MAPI_E_NO_SUPPORT; }
    HRESULT GetHierarchyTable(ULONG, IMAPITable**) override { return MAPI_E_NO_SUPPORT; }
    HRESULT OpenEntry(ULONG cb, LPENTRYID p, const IID*, ULONG, ULONG* pnType,
                      IUnknown** pp) override
    {
        *pp = nullptr;
        // The identifier must be exactly one byte below the item count: with 3 items, byte 3
        // fails. On failure *pp stays null and *pnType is left untouched.
        if (cb != 1 || p == nullptr || reinterpret_cast<uint8_t*>(p)[0] >= tabElements.size())
            return MAPI_E_INVALID_ENTRYID;
        // Each open makes a new item, so two opens of the same byte give two objects reading the
        // same values.
        auto* pElement = new CElement(this, reinterpret_cast<uint8_t*>(p)[0]);
        *pnType = MAPI_MESSAGE;
        *pp = pElement;
        return S_OK;
    }
    HRESULT CreateMessage(const IID*, ULONG, IMessage**) override { return MAPI_E_NO_SUPPORT; }
    HRESULT CopyMessages(LPENTRYLIST, const IID*, LPVOID, ULONG, LPMAPIPROGRESS, ULONG) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT DeleteMessages(LPENTRYLIST, ULONG, LPMAPIPROGRESS, ULONG) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT CreateFolder(ULONG, LPWSTR, LPWSTR, const IID*, ULONG, IMAPIFolder**) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT CopyFolder(ULONG, LPENTRYID, const IID*, LPVOID, LPWSTR, ULONG, LPMAPIPROGRESS,
                       ULONG) override
    {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT DeleteFolder(ULONG, LPENTRYID, ULONG, LPMAPIPROGRESS, ULONG) override
    {
        return MAPI_E_NO_SUPPORT;
    }
};

inline CElement::CElement(CDossierElements* pDossier, size_t nIndice)
    : m_pDossier(pDossier), m_nIndice(nIndice)
{
    m_pDossier->AddRef();
}
inline CElement::~CElement()
{
    m_pDossier->Release();
}
inline const std::vector<stValeurLarge>& CElement::Valeurs() const
{
    // There is no bounds check here; OpenEntry checked the index against the count when it made
    // the item.
    return m_pDossier->tabElements[m_nIndice];
}

// A session made without a logon; its list cursor reads the given folder.
class CSessionFactice
{
public:
    // A failed creation aborts the run, because nothing can be tested without a session. The
    // reference taken here is dropped in the destructor.
    CSessionFactice(CXError* pErreur, IMAPIFolder* pDossier)
        : m_pSession(CSessionMessagerie::pCree(pErreur))
    {
        if (m_pSession == nullptr)
            std::abort();
        m_pSession->AjouteReference();
        // Points the session's list cursor at the given folder, so the component's reads go to the
        // fake instead of a logged-on store.
        m_pSession->CurseurListes().Dossier().SetDossier(pDossier);
    }
    // The session is closed before its reference is dropped, while it is still alive.
    ~CSessionFactice()
    {
        m_pSession->Ferme();
        m_pSession->Libere();
    }
    CSessionFactice(const CSessionFactice&) = delete;
    CSessionFactice& operator=(const CSessionFactice&) = delete;
    CSessionMessagerie& operator*() const { return *m_pSession; }

private:
    CSessionMessagerie* m_pSession;
};

// A record of the host's size whose string arrays are the component's own, built in place; its
// texts and arrays are released with it.
class CEnregistrement
{
public:
    // The bytes start zeroed, and an empty CXTableauChaineVM is built in place at each array
    // offset. Text slots stay zero until the component fills them.
    CEnregistrement(size_t nTaille, std::vector<size_t> tabTableaux, std::vector<size_t> tabTextes)
        : m_tabOctets(nTaille, 0), m_tabTableaux(std::move(tabTableaux)),
          m_tabTextes(std::move(tabTextes))
    {
        for (size_t n : m_tabTableaux)
            ::new (static_cast<void*>(m_tabOctets.data() + n)) CXTableauChaineVM;
    }
    // Texts are released first, then each array's destructor is run by hand, because the byte
    // vector never runs them itself.
    ~CEnregistrement()
    {
        for (size_t n : m_tabTextes)
            enr::Texte(pGet(), n).Libere();
        for (size_t n : m_tabTableaux)
            enr::Tableau(pGet(), n).CXTableauChaineVM::~CXTableauChaineVM();
    }
    CEnregistrement(const CEnregistrement&) = delete;
    CEnregistrement& operator=(const CEnregistrement&) = delete;
    void* pGet() { return m_tabOctets.data(); }

private:
    // Raw storage at the host's record size; its offsets come from the enr namespace.
    std::vector<uint8_t> m_tabOctets;
    std::vector<size_t> m_tabTableaux;
    std::vector<size_t> m_tabTextes;
};

// The four records, empty.
inline CEnregistrement* pContact()
{
    std::vector<size_t> tabTextes;
    // Contact texts sit every 8 bytes from NOM to PAGE_WEB inclusive: with NOM at 16 and PAGE_WEB
    // at 40, that gives offsets 16, 24, 32 and 40. The identifier is added after them.
    for (size_t n = enr::contact::NOM; n <= enr::contact::PAGE_WEB; n += 8)
        tabTextes.push_back(n);
    tabTextes.push_back(enr::contact::IDENTIFIANT);
    return new CEnregistrement(enr::contact::TAILLE, {enr::contact::ADRESSES}, tabTextes);
}
inline CEnregistrement* pListe()
{
    namespace l = enr::liste;
    // A list record has one member array and three texts.
    return new CEnregistrement(l::TAILLE, {l::MEMBRES}, {l::NOM, l::NOTES, l::IDENTIFIANT});
}
inline CEnregistrement* pRendezVous()
{
    namespace r = enr::rdv;
    // An appointment record has three arrays and eight texts; the start and end dates are held as
    // texts.
    return new CEnregistrement(r::TAILLE, {r::CONTACTS, r::LISTE2, r::LISTE3},
                               {r::SUJET, r::DEBUT, r::FIN, r::ORGANISATEUR, r::LIEU, r::CATEGORIES,
                                r::NOTES, r::IDENTIFIANT});
}
inline CEnregistrement* pTache()
{
    namespace t = enr::tache;
    // A task record has the same three arrays as an appointment, and texts that add the due date
    // and the reminder time.
    return new CEnregistrement(t::TAILLE, {t::CONTACTS, t::LISTE2, t::LISTE3},
                               {t::SUJET, t::DEBUT, t::FIN, t::ECHEANCE, t::CATEGORIES, t::NOTES,
                                t::HEURE_RAPPEL, t::IDENTIFIANT});
}
} // namespace factice
