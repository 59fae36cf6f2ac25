// The messaging session: the device's stores by identifier, the stores and status tables, entries
// of any store, and the spooler's status object, whose FlushQueues sends what waits in the
// Outboxes and delivers the mail queued for the device.
#include "MapiObjets.h"

#include "platform/Time.h"

#include <cstdio>
#include <random>

namespace
{
// The stores of the device; the default one is made when no file holds a store, as a device
// always has one. *phr: why a file that may hold a store could not be opened (busy, memory), S_OK
// when none failed so.
std::vector<std::shared_ptr<CMagasinSql>> Magasins(HRESULT* phr = nullptr)
{
    std::vector<std::shared_ptr<CMagasinSql>> tab;
    for (int nEssai = 0;; ++nEssai)
    {
        tab.clear();
        bool bPresent = false;
        HRESULT hrEchec = S_OK;
        bool bLu = false;
        const std::vector<std::string> tabFichiers = CMagasinSql::Fichiers(&bLu);
        if (!bLu)
        {
            // The folder there but unreadable may hold every store: none is made.
            hrEchec = MAPI_E_CALL_FAILED;
            bPresent = true;
        }
        for (const std::string& sFichier : tabFichiers)
        {
            HRESULT hr = S_OK;
            if (auto p = CMagasinSql::pOuvre(sFichier, hr))
                tab.push_back(std::move(p));
            else if (hr != MAPI_E_NOT_FOUND && hr != MAPI_E_CORRUPT_DATA && hrEchec == S_OK)
                hrEchec = hr;
            bPresent = bPresent || hr != MAPI_E_NOT_FOUND;
        }
        if (bPresent || nEssai > 0 || !CMagasinSql::bNouveau(u"Messages", true))
        {
            if (phr != nullptr)
                *phr = hrEchec;
            return tab;
        }
    }
}

bool bInterface(const IID* pIid, std::initializer_list<const IID*> tab)
{
    if (pIid == nullptr)
        return true;
    for (const IID* p : tab)
    {
        if (*pIid == *p)
            return true;
    }
    return false;
}

// An object just made, loaded from its store and handed out as interface I.
template <typename I, typename C> HRESULT hrCharge(C* p, IUnknown** ppObjet)
{
    if (p == nullptr)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    if (!p->bCharge())
    {
        p->Release();
        return MAPI_E_CORRUPT_DATA;
    }
    *ppObjet = static_cast<I*>(p);
    return S_OK;
}

// The folder a property of the store's object names.
int64_t nDossierDe(CMagasinSql& Magasin, const ProprietesMapi& Props, ULONG nTag)
{
    const stValeurMapi* p = pValeurDeTag(Props, nTag);
    UidMagasin Uid;
    int64_t n = 0;
    stObjetSql Objet;
    if (p == nullptr || !bLitEntree(static_cast<ULONG>(p->o.size()), p->o.data(), Uid, n) ||
        Uid != Magasin.Uid() || !Magasin.bLitObjet(n, Objet) || Objet.nGenre != GENRE_DOSSIER)
        return 0;
    return n;
}

// A copy of a sent message for a store of the device it is addressed to.
struct stLivraison
{
    std::shared_ptr<CMagasinSql> pDestination;
    stContenuMessage Contenu;
};

// Whether an address names the store: the part after its last '@' is the store's display name,
// case ignored.
bool bAdresseDe(const std::u16string& sAdresse, const std::u16string& sNom)
{
    const size_t n = sAdresse.rfind(u'@');
    if (n == std::u16string::npos || sAdresse.size() - n - 1 != sNom.size() || sNom.empty())
        return false;
    for (size_t i = 0; i < sNom.size(); ++i)
    {
        if (towlower16(sAdresse[n + 1 + i]) != towlower16(sNom[i]))
            return false;
    }
    return true;
}

// The copies of a sent message for the stores its recipients name, one per store, unread and
// without its blind copies: for the sender's own store alone (bPropre), or for the others.
bool bAdresses(CMagasinSql& Magasin, int64_t nMessage,
               const std::vector<std::shared_ptr<CMagasinSql>>& tabMagasins, bool bPropre,
               std::vector<stLivraison>& tabLivraisons)
{
    // Attachments kept in files are not read: each copy is a second name of the file, taken
    // from it held open (another process may remove the sent message once it is committed).
    stContenuMessage Contenu;
    if (!Magasin.bLitMessage(nMessage, Contenu, true, true))
        return false;
    Contenu.Proprietes.erase(PROP_ID(PR_SENTMAIL_ENTRYID));
    Contenu.Proprietes[PROP_ID(PR_MESSAGE_FLAGS)] = ValeurNombre(PT_LONG, 0);
    std::vector<stSousObjet> tabVisibles;
    for (const stSousObjet& Destinataire : Contenu.tabDestinataires)
    {
        const stValeurMapi* pType = pValeurDeTag(Destinataire.Proprietes, PR_RECIPIENT_TYPE);
        if (pType == nullptr || pType->n != MAPI_BCC)
            tabVisibles.push_back(Destinataire);
    }
    std::vector<std::shared_ptr<CMagasinSql>> tabDestinations;
    for (const auto& pDestination : tabMagasins)
    {
        if ((pDestination.get() == &Magasin) != bPropre)
            continue;
        for (const stSousObjet& Destinataire : Contenu.tabDestinataires)
        {
            const stValeurMapi* pAdresse =
                pValeurDeTag(Destinataire.Proprietes, PR_EMAIL_ADDRESS_W);
            if (pAdresse != nullptr && bAdresseDe(pAdresse->s, pDestination->sNom()))
            {
                tabDestinations.push_back(pDestination);
                break;
            }
        }
    }
    // The last copy takes the content read (its attachments may be megabytes).
    Contenu.tabDestinataires = std::move(tabVisibles);
    for (size_t i = 0; i < tabDestinations.size(); ++i)
    {
        tabLivraisons.push_back(
            {tabDestinations[i], i + 1 < tabDestinations.size() ? Contenu : std::move(Contenu)});
    }
    return true;
}

// A submitted message carries the mark of its sending, a key of its store's table that
// SubmitMessage sets: a copy delivered to another store is written with a key naming the sender's
// store, the message and that mark, kept until the sender is done, so that a send finished after
// a kill recognises the copies already written and writes each once. A message submitted again
// gets a new mark.
constexpr const char* CLE_RECU = "recu:";

std::string sCleRecu(const CMagasinSql& Expediteur, int64_t nMessage, const std::string& sMarque)
{
    std::string sCle = CLE_RECU;
    for (BYTE n : Expediteur.Uid())
    {
        char sz[3];
        std::snprintf(sz, sizeof sz, "%02x", n);
        sCle += sz;
    }
    return sCle + ":" + std::to_string(nMessage) + ":" + sMarque;
}

// Whether a message waits in its store's Outbox, and the mark of its sending (empty for one
// submitted by an earlier version); false when the store cannot be read.
bool bEtatEnvoi(CMagasinSql& Magasin, int64_t nMessage, bool& bAttend, std::string& sMarque)
{
    stObjetSql Objet;
    bool bPresent = false;
    bAttend = false;
    sMarque.clear();
    bool bExiste = false;
    // Gone: removed meanwhile.
    if (!Magasin.bLitObjet(nMessage, Objet, bExiste))
        return false;
    if (!bExiste)
        return true;
    bAttend = Objet.nGenre == GENRE_MESSAGE && Objet.nEtat == ETAT_SOUMIS;
    return !bAttend || Magasin.bLitCle(sCleEnvoi(nMessage), bPresent, sMarque);
}

// A message sent and the mark of its sending.
using EnvoiPret = std::pair<int64_t, std::string>;

// A message that cannot be read (a value file missing or damaged) waits alone: its name
// for the call's error, its store's name and its entry identifier in hexadecimal digits.
void NommeIlisible(const CMagasinSql& Magasin, int64_t nMessage, std::u16string& sIlisibles)
{
    sIlisibles += sIlisibles.empty() ? u" " : u", ";
    sIlisibles += Magasin.sNom() + u" ";
    for (BYTE n : Magasin.Entree(nMessage))
    {
        constexpr char16_t szChiffres[] = u"0123456789ABCDEF";
        sIlisibles += szChiffres[n >> 4];
        sIlisibles += szChiffres[n & 0xF];
    }
}

// The copy of a message for another store, in a transaction of that store: written with its key,
// unless that store holds the key already (a copy written before a kill) or the message no longer
// waits with that mark (another process sent it meanwhile).
bool bDeposeCopie(CMagasinSql& Expediteur, const EnvoiPret& Envoi, const stLivraison& Livraison,
                  const std::string& sCle)
{
    CMagasinSql& Destination = *Livraison.pDestination;
    if (!Destination.bDebut())
        return false;
    bool bPresent = false;
    bool bAttend = false;
    std::string sValeur;
    std::string sMarque;
    bool bReussi = Destination.bLitCle(sCle, bPresent, sValeur) &&
                   bEtatEnvoi(Expediteur, Envoi.first, bAttend, sMarque);
    if (bReussi && bAttend && sMarque == Envoi.second && !bPresent)
    {
        const int64_t n = Destination.nInsere(GENRE_MESSAGE, 0, ETAT_ENTRANT);
        bReussi = n != 0 && Destination.bEcritMessage(n, Livraison.Contenu) &&
                  Destination.bEcritCle(sCle, "");
    }
    if (!bReussi || !Destination.bValide())
    {
        Destination.Annule();
        return false;
    }
    return true;
}

// First, holding no lock of the sender's store: the copies of its waiting messages for the other
// stores, each in a transaction of its destination. tabPrets: the messages whose copies are all
// written; tabCles: the keys written beside them. A message one of whose copies could not be
// written stays waiting, for the next FlushQueues (bIncomplet), and so does one that cannot be
// read (named in sIlisibles), while the others go on. False when the sender's store cannot be
// read.
bool bLivreAilleurs(CMagasinSql& Magasin,
                    const std::vector<std::shared_ptr<CMagasinSql>>& tabMagasins,
                    std::vector<EnvoiPret>& tabPrets,
                    std::vector<std::pair<std::shared_ptr<CMagasinSql>, std::string>>& tabCles,
                    bool& bIncomplet, std::u16string& sIlisibles)
{
    std::vector<int64_t> tabSoumis;
    if (!Magasin.bMessagesEnEtat(ETAT_SOUMIS, tabSoumis))
        return false;
    for (int64_t n : tabSoumis)
    {
        EnvoiPret Envoi{n, {}};
        bool bAttend = false;
        std::vector<stLivraison> tabLivraisons;
        if (!bEtatEnvoi(Magasin, n, bAttend, Envoi.second))
            return false;
        if (!bAttend)
            continue;
        if (!bAdresses(Magasin, n, tabMagasins, false, tabLivraisons))
        {
            NommeIlisible(Magasin, n, sIlisibles);
            continue;
        }
        // The keys of the copies written stay while the message waits: the next FlushQueues
        // writes only those missing.
        bool bToutes = true;
        const std::string sCle = sCleRecu(Magasin, n, Envoi.second);
        for (const stLivraison& Livraison : tabLivraisons)
            bToutes = bDeposeCopie(Magasin, Envoi, Livraison, sCle) && bToutes;
        bIncomplet = bIncomplet || !bToutes;
        if (!bToutes)
            continue;
        for (const stLivraison& Livraison : tabLivraisons)
            tabCles.emplace_back(Livraison.pDestination, sCle);
        tabPrets.push_back(std::move(Envoi));
    }
    return true;
}

// Then, in one transaction of the sender's store: each message whose copies for other stores are
// written goes to the folder its PR_SENTMAIL_ENTRYID names, or to Sent Items, marked read, and its
// copy for its own store, when it is addressed to it, is queued in the same transaction. One that
// can no longer be read waits, named in sIlisibles, and the keys of its copies are taken out of
// tabCles: they stay beside its copies, so that the next FlushQueues writes none of them again.
bool bEnvoie(CMagasinSql& Magasin, const std::vector<std::shared_ptr<CMagasinSql>>& tabMagasins,
             const std::vector<EnvoiPret>& tabPrets,
             std::vector<std::pair<std::shared_ptr<CMagasinSql>, std::string>>& tabCles,
             std::u16string& sIlisibles)
{
    ProprietesMapi PropsMagasin;
    if (!Magasin.bLitProprietes(OBJET_MAGASIN, PropsMagasin))
        return false;
    const int64_t nEnvoyes = nDossierDe(Magasin, PropsMagasin, PR_IPM_SENTMAIL_ENTRYID);
    for (const auto& [n, sMarquePrete] : tabPrets)
    {
        // Sent by another process meanwhile, or submitted again since its copies were written.
        bool bAttend = false;
        std::string sMarque;
        if (!bEtatEnvoi(Magasin, n, bAttend, sMarque))
            return false;
        if (!bAttend || sMarque != sMarquePrete)
            continue;
        std::vector<stLivraison> tabPropres;
        ProprietesMapi Props;
        if (!bAdresses(Magasin, n, tabMagasins, true, tabPropres) ||
            !Magasin.bLitProprietes(n, Props))
        {
            const std::string sCle = sCleRecu(Magasin, n, sMarquePrete);
            std::erase_if(tabCles, [&](const auto& Cle) { return Cle.second == sCle; });
            NommeIlisible(Magasin, n, sIlisibles);
            continue;
        }
        for (const stLivraison& Livraison : tabPropres)
        {
            const int64_t nCopie = Magasin.nInsere(GENRE_MESSAGE, 0, ETAT_ENTRANT);
            if (nCopie == 0 || !Magasin.bEcritMessage(nCopie, Livraison.Contenu))
                return false;
        }
        int64_t nVers = nDossierDe(Magasin, Props, PR_SENTMAIL_ENTRYID);
        if (nVers == 0)
            nVers = nEnvoyes;
        stValeurMapi& Drapeaux = Props[PROP_ID(PR_MESSAGE_FLAGS)];
        Drapeaux =
            ValeurNombre(PT_LONG, (Drapeaux.nType == PT_LONG ? Drapeaux.n : 0) | MSGFLAG_READ);
        // Without a folder to keep it, a sent message is not kept. Either way the key of its
        // sending goes with it.
        if (nVers == 0
                ? !Magasin.bSupprime(n)
                : !Magasin.bEcritProprietes(n, Props) || !Magasin.bDeplace(n, nVers, ETAT_NORMAL))
            return false;
    }
    return true;
}

// Delivers the mail queued for the device into the store's Inbox; a message that cannot be read
// stays queued, named in sIlisibles.
bool bRecoit(CMagasinSql& Magasin, std::u16string& sIlisibles)
{
    if (Magasin.nReception() == 0)
        return true;
    std::vector<int64_t> tabEntrants;
    if (!Magasin.bMessagesEnEtat(ETAT_ENTRANT, tabEntrants))
        return false;
    SYSTEMTIME Maintenant;
    FILETIME Heure{};
    GetSystemTime(&Maintenant);
    SystemTimeToFileTime(&Maintenant, &Heure);
    for (int64_t n : tabEntrants)
    {
        ProprietesMapi Props;
        if (!Magasin.bLitProprietes(n, Props))
        {
            NommeIlisible(Magasin, n, sIlisibles);
            continue;
        }
        Props[PROP_ID(PR_MESSAGE_DELIVERY_TIME)] = ValeurNombre(
            PT_SYSTIME, static_cast<int64_t>((static_cast<uint64_t>(Heure.dwHighDateTime) << 32) |
                                             Heure.dwLowDateTime));
        if (!Magasin.bEcritProprietes(n, Props) ||
            !Magasin.bDeplace(n, Magasin.nReception(), ETAT_NORMAL))
            return false;
    }
    return true;
}

class CSessionMapi final : public TObjetMapi<IMAPISession>
{
public:
    HRESULT GetLastError(HRESULT hr, ULONG nDrapeaux, LPMAPIERROR* ppErreur) override
    {
        return hrDerniereErreur(hr, nDrapeaux, ppErreur);
    }
    HRESULT GetMsgStoresTable(ULONG nDrapeaux, IMAPITable** ppTable) override;
    HRESULT OpenMsgStore(ULONG_PTR, ULONG cb, LPENTRYID pEntree, const IID* pIid, ULONG nDrapeaux,
                         IMsgStore** ppMagasin) override;
    HRESULT GetStatusTable(ULONG nDrapeaux, IMAPITable** ppTable) override;
    HRESULT OpenEntry(ULONG cb, LPENTRYID pEntree, const IID* pIid, ULONG nDrapeaux, ULONG* pnType,
                      IUnknown** ppObjet) override;
    HRESULT Logoff(ULONG_PTR, ULONG, ULONG) override;

protected:
    bool bRepond(REFIID iid) const override { return iid == IID_IMAPISession; }

private:
    // The common start of every call: arguments given, session open, no injected failure.
    bool bFermee(HRESULT& hr)
    {
        if (m_bFermee)
        {
            hr = Echec(MAPI_E_END_OF_SESSION, u"the session was logged off");
            return true;
        }
        return bPanne(hr);
    }

    bool m_bFermee = false;
};

HRESULT CSessionMapi::GetMsgStoresTable(ULONG nDrapeaux, IMAPITable** ppTable)
{
    if (ppTable == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppTable = nullptr;
    if ((nDrapeaux & ~MAPI_UNICODE) != 0)
        return Echec(MAPI_E_UNKNOWN_FLAGS, u"GetMsgStoresTable: unknown flags");
    HRESULT hr;
    if (bFermee(hr))
        return hr;
    HRESULT hrMagasins = S_OK;
    const auto tabMagasins = Magasins(&hrMagasins);
    if (FAILED(hrMagasins))
        return Echec(hrMagasins, u"GetMsgStoresTable: a store cannot be opened");
    std::vector<stLigneMapi> tabLignes;
    for (const auto& pMagasin : tabMagasins)
    {
        stLigneMapi Ligne;
        Ligne.Proprietes = {
            {PROP_ID(PR_ENTRYID), ValeurOctets(pMagasin->Entree(OBJET_MAGASIN))},
            {PROP_ID(PR_DISPLAY_NAME_W), ValeurTexte(pMagasin->sNom())},
            {PROP_ID(PR_DEFAULT_STORE), ValeurNombre(PT_BOOLEAN, pMagasin->bDefaut() ? 1 : 0)},
            {PROP_ID(PR_OBJECT_TYPE), ValeurNombre(PT_LONG, MAPI_STORE)},
        };
        tabLignes.push_back(std::move(Ligne));
    }
    *ppTable = pNouvelleTable(std::move(tabLignes),
                              {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_DEFAULT_STORE}, false);
    return *ppTable != nullptr ? S_OK : Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"out of memory");
}

HRESULT CSessionMapi::OpenMsgStore(ULONG_PTR, ULONG cb, LPENTRYID pEntree, const IID* pIid, ULONG,
                                   IMsgStore** ppMagasin)
{
    if (ppMagasin == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppMagasin = nullptr;
    if (!bInterface(pIid, {&IID_IMsgStore, &IID_IMAPIProp}))
        return Echec(MAPI_E_INTERFACE_NOT_SUPPORTED, u"OpenMsgStore: not a store interface");
    HRESULT hr;
    if (bFermee(hr))
        return hr;
    std::shared_ptr<CMagasinSql> pTrouve;
    UidMagasin Uid;
    int64_t nObjet = 0;
    const bool bDefaut = cb == 0 || pEntree == nullptr;
    if (!bDefaut && (!bLitEntree(cb, pEntree, Uid, nObjet) || nObjet != OBJET_MAGASIN))
        return Echec(MAPI_E_INVALID_ENTRYID, u"OpenMsgStore: not a store identifier");
    HRESULT hrMagasins = S_OK;
    for (const auto& pMagasin : Magasins(&hrMagasins))
    {
        if (bDefaut ? pMagasin->bDefaut() : pMagasin->Uid() == Uid)
        {
            pTrouve = pMagasin;
            break;
        }
    }
    // A store that could not be opened may be the one asked for: it is not reported missing.
    if (pTrouve == nullptr && FAILED(hrMagasins))
        return Echec(hrMagasins, u"OpenMsgStore: a store cannot be opened");
    if (pTrouve == nullptr)
        return Echec(MAPI_E_NOT_FOUND, u"OpenMsgStore: no such store on the device");
    hr = CMagasinMapi::hrOuvre(pTrouve, ppMagasin);
    return FAILED(hr) ? Echec(hr, u"OpenMsgStore: the store cannot be opened") : hr;
}

HRESULT CSessionMapi::GetStatusTable(ULONG nDrapeaux, IMAPITable** ppTable)
{
    if (ppTable == nullptr)
        return MAPI_E_INVALID_PARAMETER;
    *ppTable = nullptr;
    if ((nDrapeaux & ~MAPI_UNICODE) != 0)
        return Echec(MAPI_E_UNKNOWN_FLAGS, u"GetStatusTable: unknown flags");
    HRESULT hr;
    if (bFermee(hr))
        return hr;
    std::vector<stLigneMapi> tabLignes(2);
    tabLignes[0].Proprietes = ProprietesStatut(STATUT_MAGASINS);
    tabLignes[1].Proprietes = ProprietesStatut(STATUT_SPOOLER);
    *ppTable = pNouvelleTable(std::move(tabLignes),
                              {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_RESOURCE_TYPE}, false);
    return *ppTable != nullptr ? S_OK : Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"out of memory");
}

HRESULT CSessionMapi::OpenEntry(ULONG cb, LPENTRYID pEntree, const IID* pIid, ULONG, ULONG* pnType,
                                IUnknown** ppObjet)
{
    if (!bSortiesOuverture(pnType, ppObjet))
        return MAPI_E_INVALID_PARAMETER;
    HRESULT hr;
    if (bFermee(hr))
        return hr;
    UidMagasin Uid;
    int64_t nObjet;
    if (!bLitEntree(cb, pEntree, Uid, nObjet))
        return Echec(MAPI_E_INVALID_ENTRYID, u"OpenEntry: not an entry identifier");
    if (Uid == UID_STATUT)
    {
        if (nObjet != STATUT_SPOOLER)
            return Echec(MAPI_E_NO_SUPPORT, u"OpenEntry: only the spooler has a status object");
        if (!bInterface(pIid, {&IID_IMAPIStatus, &IID_IMAPIProp}))
            return Echec(MAPI_E_INTERFACE_NOT_SUPPORTED, u"OpenEntry: a status object");
        auto* p = new (std::nothrow) CStatutMapi;
        if (p == nullptr)
            return Echec(MAPI_E_NOT_ENOUGH_MEMORY, u"out of memory");
        *ppObjet = static_cast<IMAPIStatus*>(p);
        if (pnType != nullptr)
            *pnType = MAPI_STATUS;
        return S_OK;
    }
    const auto pMagasin = pMagasinDeUid(Uid);
    if (pMagasin == nullptr)
        return Echec(MAPI_E_NOT_FOUND, u"OpenEntry: no store holds that entry");
    hr = hrOuvreObjetMapi(pMagasin, nObjet, pIid, pnType, ppObjet);
    return FAILED(hr) ? Echec(hr, u"OpenEntry: the entry cannot be opened") : hr;
}

HRESULT CSessionMapi::Logoff(ULONG_PTR, ULONG, ULONG)
{
    HRESULT hr;
    if (bFermee(hr))
        return hr;
    m_bFermee = true;
    return S_OK;
}
} // namespace

std::shared_ptr<CMagasinSql> pMagasinDeUid(const UidMagasin& Uid)
{
    for (auto& pMagasin : Magasins())
    {
        if (pMagasin->Uid() == Uid)
            return pMagasin;
    }
    return nullptr;
}

HRESULT hrOuvreObjetMapi(const std::shared_ptr<CMagasinSql>& pMagasin, int64_t nObjet,
                         const IID* pIid, ULONG* pnType, IUnknown** ppObjet)
{
    stObjetSql Objet;
    if (!pMagasin->bLitObjet(nObjet, Objet))
        return MAPI_E_NOT_FOUND;
    HRESULT hr = S_OK;
    switch (Objet.nGenre)
    {
    case GENRE_DOSSIER:
        if (!bInterface(pIid, {&IID_IMAPIFolder, &IID_IMAPIContainer, &IID_IMAPIProp}))
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        hr = hrCharge<IMAPIFolder>(new (std::nothrow) CDossierMapi(pMagasin, nObjet), ppObjet);
        break;
    case GENRE_MESSAGE:
        if (Objet.nEtat != ETAT_NORMAL && Objet.nEtat != ETAT_SOUMIS)
            return MAPI_E_NOT_FOUND;
        if (!bInterface(pIid, {&IID_IMessage, &IID_IMAPIProp}))
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        hr = hrCharge<IMessage>(
            new (std::nothrow) CMessageMapi(pMagasin, nObjet, Objet.nParent, false), ppObjet);
        break;
    case GENRE_MAGASIN:
    {
        if (!bInterface(pIid, {&IID_IMsgStore, &IID_IMAPIProp}))
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        IMsgStore* p = nullptr;
        hr = CMagasinMapi::hrOuvre(pMagasin, &p);
        *ppObjet = p;
        break;
    }
    default:
        return MAPI_E_NOT_FOUND;
    }
    if (FAILED(hr))
        return hr;
    if (pnType != nullptr)
        *pnType = static_cast<ULONG>(Objet.nGenre);
    return S_OK;
}

HRESULT hrOuvreSessionMapi(ULONG, LPMAPISESSION* ppSession)
{
    auto* p = new (std::nothrow) CSessionMapi;
    if (p == nullptr)
        return MAPI_E_NOT_ENOUGH_MEMORY;
    *ppSession = p;
    return S_OK;
}

ProprietesMapi ProprietesStatut(int64_t nStatut)
{
    const bool bSpooler = nStatut == STATUT_SPOOLER;
    return {
        {PROP_ID(PR_ENTRYID), ValeurOctets(EntreeDe(UID_STATUT, nStatut))},
        {PROP_ID(PR_DISPLAY_NAME_W), ValeurTexte(bSpooler ? u"Spooler" : u"Message stores")},
        {PROP_ID(PR_RESOURCE_TYPE),
         ValeurNombre(PT_LONG, bSpooler ? MAPI_SPOOLER : MAPI_STORE_PROVIDER)},
        {PROP_ID(PR_OBJECT_TYPE), ValeurNombre(PT_LONG, MAPI_STATUS)},
    };
}

CStatutMapi::CStatutMapi() : TProprietesMapi(nullptr)
{
    m_Proprietes = ProprietesStatut(STATUT_SPOOLER);
}

HRESULT CStatutMapi::FlushQueues(ULONG, ULONG, LPENTRYID, ULONG nDrapeaux)
{
    if ((nDrapeaux & ~(FLUSH_UPLOAD | FLUSH_DOWNLOAD | FLUSH_NO_UI)) != 0)
        return Echec(MAPI_E_UNKNOWN_FLAGS, u"FlushQueues: unknown flags");
    HRESULT hr;
    if (bPanne(hr))
        return hr;
    // Every store sends, then every store receives, so mail between the device's stores arrives
    // in one call. A store's sending writes the copies for other stores first, each in a
    // transaction of its destination, then moves the messages in one transaction of its own,
    // with their copies for itself; each receiving is one transaction.
    const std::vector<std::shared_ptr<CMagasinSql>> tabMagasins = Magasins();
    bool bIncomplet = false;
    std::u16string sIlisibles;
    for (int nPasse = 0; nPasse < 2; ++nPasse)
    {
        const bool bEnvoi = nPasse == 0;
        if ((nDrapeaux & (bEnvoi ? FLUSH_UPLOAD : FLUSH_DOWNLOAD)) == 0)
            continue;
        for (const auto& pMagasin : tabMagasins)
        {
            std::vector<EnvoiPret> tabPrets;
            std::vector<std::pair<std::shared_ptr<CMagasinSql>, std::string>> tabCles;
            if (bEnvoi &&
                !bLivreAilleurs(*pMagasin, tabMagasins, tabPrets, tabCles, bIncomplet, sIlisibles))
                return Echec(MAPI_E_CALL_FAILED, u"FlushQueues: a store cannot be written");
            if (bEnvoi && tabPrets.empty())
                continue;
            if (!pMagasin->bDebut())
                return Echec(MAPI_E_CALL_FAILED, u"FlushQueues: a store is busy");
            const bool bReussi =
                bEnvoi ? bEnvoie(*pMagasin, tabMagasins, tabPrets, tabCles, sIlisibles)
                       : bRecoit(*pMagasin, sIlisibles);
            if (!bReussi || !pMagasin->bValide())
            {
                pMagasin->Annule();
                return Echec(MAPI_E_CALL_FAILED, u"FlushQueues: a store cannot be written");
            }
            // The sender done, the keys beside its copies have served. One left by a failure or
            // a kill names a sending that is over, and is never met again.
            for (const auto& [pDestination, sCle] : tabCles)
            {
                if (!pDestination->bDebut())
                    continue;
                if (!pDestination->bEffaceCle(sCle) || !pDestination->bValide())
                    pDestination->Annule();
            }
        }
    }
    // A message that could not be read, or whose copy could not be written, waits still: the call
    // has not done its work.
    if (!sIlisibles.empty())
        return Echec(MAPI_E_CALL_FAILED,
                     (u"FlushQueues: a message cannot be read; it waits:" + sIlisibles +
                      (bIncomplet ? u"; a copy cannot be written; its message waits" : u""))
                         .c_str());
    if (bIncomplet)
        return Echec(MAPI_E_CALL_FAILED,
                     u"FlushQueues: a copy cannot be written; its message waits");
    return S_OK;
}

bool bMarqueEnvoi(CMagasinSql& Magasin, int64_t nMessage)
{
    // Straight from the system's source: one mark per submission, and no generator's state kept
    // per thread by the library.
    std::random_device Alea;
    const uint64_t nMarque = (static_cast<uint64_t>(Alea()) << 32) | Alea();
    char szMarque[17];
    std::snprintf(szMarque, sizeof szMarque, "%016llx", static_cast<unsigned long long>(nMarque));
    return Magasin.bEcritCle(sCleEnvoi(nMessage), szMarque);
}
