// Random runs of a master and three subscribers checked against a model: edits on every side
// (additions, modifications with memos, deletions, key changes), exchanges in random directions,
// some lost, some held back and delivered later, some delivered again. After every exchange
// delivered the receiver holds, record by record, what the model says, and its call answers true,
// or false with 180045 exactly when the model keeps records of that partner apart: every record
// an exchange brings is written, decided against by the policy, or kept apart and reported. After
// closing rounds the four databases are equal, every closing call answering true, unless records
// stay apart (each site then holds what the model says).
//
// The model knows each record by its name: a client by its code, an article by a name of its own,
// its key being one of its values, since its automatic identifier follows it through key changes.
// Every edit makes a version of the record at its site (a deletion makes a deleted version) that
// descends from the version that was there. A version received is taken when it descends from
// the local one, passed over when the local one descends from it (it was sent again), and
// otherwise both sides changed the record: the policy settles it, and the version kept from then
// on descends from both. Under policy 1 the master's version wins, under 2 the subscriber's, under
// 3 the most recent, a deletion winning over a change. A deletion never wins over a record the
// deleting side never knew of, and two deletions of a record are one (of two records that never
// met, two). The receiver knows of the sender's decisions only those made before the exchange:
// a local version the sender since took over its own is not yet one the received descends from.
// A version kept over one that, by a decision made elsewhere, descends from it already does not
// descend from that one: the other stays the newer (the master took a subscriber's record over
// its own deletion, the subscriber then the master's deleted version from an exchange that
// crossed its own: the master's next exchange brings the record back).
//
// Clients have a mail, unique as their code. A client whose code changes to one no site ever gave
// keeps its mail, often while another client of that site changes or comes in the same exchange:
// the new code's record, refused while the old code still holds the mail, is written once the
// exchange's deletions ran. A version whose mail another client holds at the receiver when it is
// tried is kept apart until an exchange of the same partner brings it with the mail free.
//
// Articles carry an automatic identifier, which follows them through key changes. Now and then a
// site writes an article under the identifier of one another site holds and it does not know of:
// two records under one identifier are never taken for one another. Wherever one meets the other
// it is kept apart, the call answering false, until the other is gone: also where the receiver
// deleted the received record, whatever the policy would decide against that deletion (holding
// it under no key, the receiver finds the other by the identifier first). A site's numbering counts
// only the identifiers it gave: once an article it holds under another of its range is deleted
// there, it may give that identifier again to a new article, and its exchanges then carry the old
// key's deletion with the new key under one identifier, as a key change travels. No receiver can
// tell the two apart: the new article is that record's next version, made over its deletion
// (against a receiver's own deletion or change of it, the policy settles it). So is another
// site's article a receiver took under the identifier of an article it deleted, for a partner's
// change of the deleted one that reaches it later (one the partner kept over that deletion too,
// in its first exchange applied there since it knew of it), or a partner's deletion of it:
// nothing there tells it from the deleted one re-keyed since, and the policy settles the two as
// one record changed on both sides. An article re-keyed on both sides since they shared it is one
// record only where a key ties them: the received key, which the receiver showed the sender
// before (re-keyed here since), the local key, which the sender's version went through (held
// there under it, not only kept over the receiver's deletion under it), or the local key the
// receiver showed the sender in an exchange the sender did not keep it apart in (the exchanges
// crossing). Otherwise nothing tells the local article from another given the
// identifier after the shared one was deleted there: the two are kept apart on both sides, a
// deletion of either being of that one only. So is a partner's key change of an article the
// receiver deleted, once another article took its identifier there, unless the receiver showed
// the partner that other article under its key. An exchange carries a deletion only under a key
// its maker's snapshot for the receiver holds (the receiver's last exchange applied there held
// the record under it, or one the maker made for it since did): the deletion of a record a site
// kept its change of over the receiver's deletion, made before it sent that change, never goes,
// and an article given the identifier over a deletion the receiver shares comes without the old
// key's deletion, as one the receiver does not hold.
//
// Now and then a site's files are copied, and later put back (its user then sometimes adds
// articles at once, under identifiers its numbering gives again): the subscribers concerned
// (every one that received, for the master) are recreated over the databases they kept, take the
// master's first exchange and answer it at once with what they kept. No snapshot knows their
// records: one the exchange brings in another version is decided by the stamps against the time
// of the master's rebuilt synchronisation file (changed since: the policy; otherwise the newer
// stamp), an article of the received identifier under another key is another record, kept
// apart, and what the exchange does not bring goes to the master as an addition (a deletion of
// the master's is then undone wherever it went, by the version sent, which comes after the
// deletion: one the master held before it, sent again by a third site, changes nothing, and a
// change of the version sent made elsewhere is a change of one side, the version sent coming
// there, with the stamp of the one it copies, as that one sent again). Such an article and the
// one kept apart from it are one record again once either meets the other under its key:
// decided by the stamps against the time the exchange acknowledges where the receiver kept the
// sender's apart under that key, as any record elsewhere; the split article holds the stamp of
// the version it copies, and a change of that one made elsewhere is a change of one side (as of a
// version a recreated subscriber keeps and sends back, but for one it was kept over by the
// stamps, a clock put back: a change of that is a change of the other side); the master took it
// after a deletion of the other, which it undoes wherever it went. A site's article that took
// the key under which the site keeps a partner's apart goes to that partner only once the
// partner's came again: the site's exchanges name the key only. A deletion of either, brought
// under the key the other holds at the receiver, meets that one too, decided as any record: an
// unchanged copy of the version deleted elsewhere goes. A subscriber whose master was
// put back to a copy older than its first exchange for it is taken for a new one: its first
// exchange is refused for the articles that can clash until its user deletes them. A deletion a
// recreated subscriber made before, of a record its first exchange does not bring, is in none of
// its files from then on: it never goes, and the record, should another recreated subscriber send
// it back to the master, comes to it as one it never held.
//
// An exchange carries what its maker held when it made it. One delivered again answers true and
// changes nothing; one delivered after a newer one from the same maker was applied, or made
// before its subscriber was recreated, is refused as older, changing nothing, and no side takes
// it for a restored one. A device's clock is put back now and then: its exchanges are taken as
// before (but for a master's made before its subscriber's first answer, which acknowledges
// sequence 0 as one from before a recreation does: refused as older while its time is below the
// last one applied), and its stamps are lower than ones it gave earlier.
// Articles take new keys only, so that no two articles ever share one. A subscriber may add
// articles before its first exchange: that exchange is refused until its user deletes them.
//
// QZ_RPL_MODELE_TOURS runs of each policy from seed QZ_RPL_MODELE_GRAINE (then +1, +2, ...)
// replace the fixed seeds.
#include "SitesRPLEssai.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace hote;
using namespace essai_rpl;

namespace
{
// Clients carry a memo and a mail, unique as their code; articles an automatic identifier, which
// the side that adds one gives from its own range.
constexpr const char* SCHEMA_MODELE = R"(fichier Client 51
rubrique Code 18 taille 10 unique
rubrique Mail 18 taille 12 unique
rubrique Nom 18
rubrique Notes 18 memo
fichier Article 51
rubrique Cle 18 taille 10 unique
rubrique ID 1
rubrique Libelle 18
)";
constexpr int NB_SITES = 4;
constexpr int NB_CLES = 5;
constexpr int NB_ETAPES = 30;
constexpr int NB_TOURS_FINAUX = 3;

// A version of a record: deleted, or its key and values; the versions it directly descends
// from. A client is known by its code; an article by its own name, its key (Cle) being one of
// its values, and its identifier its notes.
struct stVersion
{
    bool bSupprime = false;
    std::string sCle;
    std::string sNom;
    std::string sNotes;
    uint32_t nTampon = 0;
    std::set<int> tabParents;
    std::string sMail; // a client's
    // A deletion undone: a recreated subscriber sent back the record it deleted.
    bool bAnnulee = false;
};

// The values every site holds, by key: a client's name with its mail and its memo, an article's
// label and identifier.
using Contenu = std::map<std::string, std::pair<std::string, std::string>>;
// What a site holds: the version of each record it knows.
using Etat = std::map<std::string, int>;

class CModele
{
public:
    // Site 0 is the master.
    void Edite(int nSite, const std::string& sRecord, bool bSupprime, const std::string& sCle,
               const std::string& sNom, const std::string& sNotes, uint32_t nTampon,
               const std::string& sMail = "")
    {
        stVersion V{bSupprime, sCle, sNom, sNotes, nTampon, {}, sMail};
        const int nAvant = nVersion(m_tabSites[nSite], sRecord);
        if (nAvant != 0)
            V.tabParents.insert(nAvant);
        m_tabVersions.push_back(V);
        m_tabSites[nSite][sRecord] = static_cast<int>(m_tabVersions.size()) - 1;
    }
    const stVersion* pVivante(int nSite, const std::string& sRecord) const
    {
        const int n = nVersion(m_tabSites[nSite], sRecord);
        return n != 0 && !m_tabVersions[n].bSupprime ? &m_tabVersions[n] : nullptr;
    }
    const Etat& EtatSite(int nSite) const { return m_tabSites[nSite]; }
    // The records a site held when it made an exchange, received at site Vers, in the order the
    // engine takes them: the file's additions and changes in key order, its deletions, then the
    // additions refused as a duplicate of a unique item, tried again. A version whose mail
    // another client holds at the receiver is kept apart (in conflict) until a later exchange
    // of the same partner brings it when the mail is free; while any is, the receiver's call
    // answers false. Whether any is kept apart for that partner afterwards is answered. b: the
    // time the exchange acknowledges; nLiens: the decisions made anywhere when it was made.
    bool Applique(const Etat& De, int nDe, int nVers, int nPolitique, uint32_t b, int nLiens)
    {
        m_nDe = nDe;
        m_nLiensEchange = nLiens;
        std::set<std::string>& Apart = m_tabApart[nVers][nDe];
        std::vector<std::pair<std::string, int>> tabRefusees;
        // What the exchange carries: a record its sender keeps apart is in conflict in the
        // sender's snapshot, and its deletion does not go; but for an article kept apart as
        // another of the identifier: the sender's own, shared before, goes. Only a deletion that
        // goes shows a received article as the local one re-keyed (Ecrit).
        Etat Envoye = De;
        for (const std::string& sRecord : m_tabApart[nDe][nVers])
        {
            const int x = nVersion(De, sRecord);
            if (x != 0 && m_tabVersions[x].bSupprime &&
                m_tabSansPreuve[nDe][nVers].count(sRecord) == 0)
                Envoye.erase(sRecord);
        }
        for (const auto& [sRecord, x] : m_tabOubliees[nDe])
        {
            if (nVersion(De, sRecord) == x)
                Envoye.erase(sRecord);
        }
        // An article of the sender's that took the key under which the sender keeps the
        // receiver's apart: the key is in conflict in the sender's snapshot, which names it
        // only, and the receiver sends its own again (decided there by the stamps, bReunit).
        std::set<std::string> tabNommes;
        for (const std::string& sApart : m_tabApart[nDe][nVers])
        {
            const auto it = m_tabClesApart[nDe][nVers].find(sApart);
            if (it == m_tabClesApart[nDe][nVers].end())
                continue;
            for (const auto& [sRecord, x] : De)
            {
                if (sRecord != sApart && sRecord[0] == 'a' && !m_tabVersions[x].bSupprime &&
                    m_tabVersions[x].sCle == it->second)
                    tabNommes.insert(sRecord);
            }
        }
        for (const bool bSuppressions : {false, true})
        {
            for (const auto& [sRecord, x] : De)
            {
                if (m_tabVersions[x].bSupprime != bSuppressions)
                    continue;
                // The sender keeps the receiver's record apart: it never held it, and sends no
                // deletion of it.
                if (bSuppressions && m_tabApart[nDe][nVers].count(sRecord) != 0)
                    continue;
                // Nor one its files forgot at its recreation.
                if (bSuppressions && Envoye.count(sRecord) == 0)
                    continue;
                const bool bApart = Apart.count(sRecord) != 0;
                // Kept apart here under another key: that key's deletion goes.
                if (!bSuppressions && tabNommes.count(sRecord) != 0)
                {
                    const auto it = m_tabClesApart[nVers][nDe].find(sRecord);
                    if (bApart && it != m_tabClesApart[nVers][nDe].end() &&
                        it->second != m_tabVersions[x].sCle)
                        Apart.erase(sRecord);
                    continue;
                }
                if (bSuppressions)
                    SupprimeScinde(nDe, nVers, sRecord, x, nPolitique, bApart);
                // A record kept apart leaves the partner's snapshot when the partner deletes it.
                // Kept apart as another article of the identifier (bSansPreuve), its deletion
                // is of that one only.
                const bool bAutre = bApart && m_tabSansPreuve[nVers][nDe].count(sRecord) != 0;
                if (bSuppressions)
                {
                    Apart.erase(sRecord);
                    m_tabSansPreuve[nVers][nDe].erase(sRecord);
                }
                if (bSuppressions && bAutre)
                {
                    m_tabSuppressionsAutres[nDe][nVers][sRecord] = x;
                    continue;
                }
                // The receiver's deletion of its own article, which the sender kept apart as
                // another: the sender's article never met it, and is taken as one the receiver
                // does not hold.
                const auto itAutre = m_tabSuppressionsAutres[nVers][nDe].find(sRecord);
                if (!bSuppressions && itAutre != m_tabSuppressionsAutres[nVers][nDe].end())
                {
                    const int y = itAutre->second;
                    m_tabSuppressionsAutres[nVers][nDe].erase(itAutre);
                    if (nVersion(m_tabSites[nVers], sRecord) == y && !m_tabVersions[x].bSupprime)
                    {
                        m_tabVersions[x].tabParents.insert(y);
                        Ecrit(nVers, sRecord, x, Apart, tabRefusees, &Envoye);
                        continue;
                    }
                }
                if (bSuppressions &&
                    (bSuppressionNonEnvoyee(nDe, nVers, sRecord, x) ||
                     bSupprimeSousIdentifiant(De, nDe, nVers, sRecord, x, nPolitique)))
                    continue;
                if (!bSuppressions && bReunit(nDe, nVers, sRecord, x, nPolitique, b))
                    continue;
                if (!bSuppressions && bNouveauSansSuppression(nDe, nVers, sRecord, x))
                {
                    m_tabVersions[x].tabParents.insert(nVersion(m_tabSites[nVers], sRecord));
                    Ecrit(nVers, sRecord, x, Apart, tabRefusees, &Envoye);
                    continue;
                }
                // ... and once the receiver's own is gone, it comes as an article it does not
                // hold, after that deletion.
                const int nIci = nVersion(m_tabSites[nVers], sRecord);
                if (!bSuppressions && bAutre && nIci != 0 && m_tabVersions[nIci].bSupprime)
                {
                    m_tabSansPreuve[nVers][nDe].erase(sRecord);
                    m_tabVersions[x].tabParents.insert(nIci);
                    Ecrit(nVers, sRecord, x, Apart, tabRefusees, &Envoye);
                    continue;
                }
                if (!bSuppressions && bSansPreuve(nDe, nVers, sRecord, x))
                {
                    Apart.insert(sRecord);
                    m_tabSansPreuve[nVers][nDe].insert(sRecord);
                    continue;
                }
                if (!bSuppressions && bPrisSousIdentifiant(nDe, nVers, sRecord, x, nPolitique))
                    continue;
                const bool bRenvoi = m_tabRenvois[nDe].count(sRecord) != 0;
                const int y = nVersion(m_tabSites[nVers], sRecord);
                if (bPrend(sRecord, x, nVers, nDe == 0, nPolitique, bApart, bRenvoi, &Envoye))
                {
                    // A record sent back over the master's deletion comes after that deletion:
                    // the version the master then holds descends from it, and so from every
                    // version the master knew before it (sent again later, they change nothing).
                    // It is the sender's too (the same stamp): what the sender changes next
                    // descends from it, a change of one side.
                    int n = m_nPrise != 0 ? m_nPrise : x;
                    m_nPrise = 0;
                    if (bRenvoi && y != 0 && m_tabVersions[y].bSupprime)
                    {
                        stVersion V = m_tabVersions[x];
                        V.tabParents = {x, y};
                        m_tabVersions.push_back(V);
                        n = static_cast<int>(m_tabVersions.size()) - 1;
                        m_tabMemes[n] = x;
                    }
                    Ecrit(nVers, sRecord, n, Apart, tabRefusees, &Envoye);
                    if (bRenvoi && nVersion(m_tabSites[nVers], sRecord) == n)
                    {
                        m_tabVersions[y].bAnnulee = true;
                        if (nVersion(m_tabSites[nDe], sRecord) == x)
                            m_tabSites[nDe][sRecord] = n;
                    }
                }
            }
        }
        m_tabRenvois[nDe].clear();
        Reessaie(nVers, tabRefusees, Apart);
        NoteClesApart(De, nDe, nVers);
        for (const auto& [sRecord, x] : De)
        {
            if (Apart.count(sRecord) == 0 && tabNommes.count(sRecord) == 0)
                Montre(nVers, nDe, sRecord, x);
        }
        m_tabRecus[nVers][nDe] = De;
        m_tabClesEnvoyees[nVers][nDe].clear();
        m_nDe = -1;
        return !Apart.empty();
    }
    int nLiens() const { return m_nLiens; }
    // A change of an article the receiver deleted, reaching it once it took another article
    // under that identifier (another site's, given there an identifier it did not know was
    // held): its key finds nothing there, its identifier finds the other, and the receiver's
    // snapshot shows the received key shared with the sender. Nothing there tells the other
    // from the deleted one re-keyed since: it is decided as that record changed on both sides
    // (1 the master's, 2 the subscriber's, 3 the higher stamp). Taken, the received version
    // stands in its place, the other gone there as by a key change. Whether it was taken so.
    // So too for a change the sender kept over the receiver's deletion, while no exchange it
    // made once it knew of that deletion was applied here (the snapshot still shows the key
    // shared).
    bool bPrisSousIdentifiant(int nDe, int nVers, const std::string& sRecord, int x, int nPolitique)
    {
        const int y = nVersion(m_tabSites[nVers], sRecord);
        const stVersion& X = m_tabVersions[x];
        if (sRecord[0] != 'a' || X.bSupprime || X.bAnnulee || y == 0 || x == y ||
            !m_tabVersions[y].bSupprime || (bDescend(x, y) && bSuParLui(nVers, nDe, sRecord, y)) ||
            Ancetres(y, m_nDe, m_nLiensEchange).count(x) != 0 || !bParente(x, y))
            return false;
        for (auto& [sAutre, n] : m_tabSites[nVers])
        {
            const stVersion& V = m_tabVersions[n];
            if (sAutre == sRecord || sAutre[0] != 'a' || V.bSupprime || V.sNotes != X.sNotes)
                continue;
            // Re-keyed by the partner, the received version is tied to the one deleted here by
            // that one's key only: the other is taken for it only where this side showed the
            // partner the other under its key, the partner not keeping it apart.
            if (X.sCle != m_tabVersions[y].sCle && !bMontree(nVers, nDe, sAutre, V.sCle))
                return false;
            if (!bSelonPolitique(nPolitique, nDe == 0, X, V))
            {
                if (X.sCle == m_tabVersions[y].sCle)
                    return false;
                // Decided as one record: the local one stays, the received one decided against.
                if (m_tabVersions[y].tabParents.insert(x).second)
                    m_tabLiens[{y, x}] = {nVers, ++m_nLiens};
                m_tabApart[nVers][nDe].erase(sRecord);
                return true;
            }
            m_tabVersions.push_back(stVersion{true, V.sCle, "", "", V.nTampon, {n}});
            n = static_cast<int>(m_tabVersions.size()) - 1;
            if (m_tabVersions[x].tabParents.insert(y).second)
                m_tabLiens[{x, y}] = {nVers, ++m_nLiens};
            m_tabSites[nVers][sRecord] = x;
            m_tabApart[nVers][nDe].erase(sRecord);
            return true;
        }
        return false;
    }
    // An article both sides re-keyed since they shared it: the received key finds nothing at
    // the receiver, the identifier finds its record under its own key. Nothing there tells it
    // from another article given the identifier after the shared one was deleted there, but
    // what the two sides showed each other: the received key (changed here since), the local
    // key (changed there from it), or the local key this side showed the partner, which the
    // partner did not keep apart (the exchanges crossing). Without any of them the received
    // version is kept apart, and so is the local one at the partner. Whether it is.
    bool bSansPreuve(int nDe, int nVers, const std::string& sRecord, int x) const
    {
        const int y = nVersion(m_tabSites[nVers], sRecord);
        const stVersion& X = m_tabVersions[x];
        if (sRecord[0] != 'a' || X.bSupprime || y == 0 || x == y || m_tabVersions[y].bSupprime)
            return false;
        const stVersion& Y = m_tabVersions[y];
        if (X.sCle == Y.sCle || bDescend(x, y) || Ancetres(y).count(x) != 0 ||
            bMontree(nVers, nDe, sRecord, X.sCle, false) || bMontree(nVers, nDe, sRecord, Y.sCle))
            return false;
        // The sender's version went through the local key only where the sender held the
        // article under it (showed it here, or took it from here): its exchange then carries that
        // key's deletion. One it kept over this side's deletion under that key never did.
        for (int p : Ancetres(x))
        {
            if (!m_tabVersions[p].bSupprime && m_tabVersions[p].sCle == Y.sCle &&
                bMontree(nDe, nVers, sRecord, Y.sCle, false))
                return false;
        }
        return true;
    }
    // What a site showed a partner of its articles: the keys its exchanges for the partner held
    // them under, and those it took from the partner's.
    void Montre(int nSite, int nPartenaire, const std::string& sRecord, int x)
    {
        const stVersion& X = m_tabVersions[x];
        if (sRecord[0] == 'a' && !X.bSupprime)
            m_tabMontrees[nSite][nPartenaire][sRecord].insert(X.sCle);
    }
    // Whether the site showed the partner the article under that key; with bPartage, the
    // partner not keeping the site's apart.
    bool bMontree(int nSite, int nPartenaire, const std::string& sRecord, const std::string& sCle,
                  bool bPartage = true) const
    {
        const auto it = m_tabMontrees[nSite][nPartenaire].find(sRecord);
        return it != m_tabMontrees[nSite][nPartenaire].end() && it->second.count(sCle) != 0 &&
               (!bPartage || m_tabApart[nPartenaire][nSite].count(sRecord) == 0);
    }
    // An exchange made at nDe for nVers, holding what the site holds.
    void Fait(int nDe, int nVers)
    {
        for (const auto& [sRecord, x] : m_tabSites[nDe])
        {
            Montre(nDe, nVers, sRecord, x);
            if (!m_tabVersions[x].bSupprime)
                m_tabClesEnvoyees[nDe][nVers][sRecord].insert(m_tabVersions[x].sCle);
        }
    }
    // Whether the sender's snapshot for the receiver holds the record under that key: the
    // receiver's last exchange applied there held it so, or an exchange the sender made for it
    // since did. Only then does the sender's exchange carry that key's deletion.
    bool bCleEnvoyee(int nDe, int nVers, const std::string& sRecord, const std::string& sCle) const
    {
        const int v = nVersion(m_tabRecus[nDe][nVers], sRecord);
        if (v != 0 && !m_tabVersions[v].bSupprime && m_tabVersions[v].sCle == sCle)
            return true;
        const auto it = m_tabClesEnvoyees[nDe][nVers].find(sRecord);
        return it != m_tabClesEnvoyees[nDe][nVers].end() && it->second.count(sCle) != 0;
    }
    // A deletion the sender made of a record it last knew deleted at the receiver (its own
    // version kept over that deletion since), its snapshot not holding the record: the deletion
    // does not go, and a record the receiver made since over its own deletion stays.
    bool bSuppressionNonEnvoyee(int nDe, int nVers, const std::string& sRecord, int x) const
    {
        const int v = nVersion(m_tabRecus[nDe][nVers], sRecord);
        const int y = nVersion(m_tabSites[nVers], sRecord);
        return v != 0 && m_tabVersions[v].bSupprime && bDescend(x, v) && y != 0 &&
               !m_tabVersions[y].bSupprime && !bDescend(y, x) &&
               !bCleEnvoyee(nDe, nVers, sRecord, m_tabVersions[x].sCle);
    }
    // An article the sender made over its own deletion of one the receiver deleted too, its
    // exchange carrying no deletion of a key the record had (none in the sender's snapshot),
    // under a key the receiver never had and an identifier it holds no article under: nothing
    // there ties it to the deleted one, and it is added as a record the receiver does not hold.
    bool bNouveauSansSuppression(int nDe, int nVers, const std::string& sRecord, int x) const
    {
        const int y = nVersion(m_tabSites[nVers], sRecord);
        const stVersion& X = m_tabVersions[x];
        if (sRecord[0] != 'a' || X.bSupprime || y == 0 || !m_tabVersions[y].bSupprime ||
            bDescend(x, y) || bDescend(y, x) || X.sCle == m_tabVersions[y].sCle ||
            bMontree(nVers, nDe, sRecord, X.sCle, false) || bIdentifiantTenu(nVers, X.sNotes))
            return false;
        for (int n : {x, y})
        {
            for (int p : Ancetres(n))
            {
                if (bCleEnvoyee(nDe, nVers, sRecord, m_tabVersions[p].sCle))
                    return false;
            }
        }
        return true;
    }
    // A deletion of an article the receiver deleted too, reaching it once it took another
    // article under that identifier: as for a change (bPrisSousIdentifiant), the deleted key is
    // shared in the receiver's snapshot, the other is not, and nothing there tells the other from
    // the deleted one re-keyed since. The policy settles the deletion against the other (under
    // 3 the deletion wins); taken, the other is deleted there. But for one the sender knew of
    // (held under its own key there), or an article the exchange brings under that identifier
    // (a key change). Whether it was taken so.
    bool bSupprimeSousIdentifiant(const Etat& De, int nDe, int nVers, const std::string& sRecord,
                                  int x, int nPolitique)
    {
        const int y = nVersion(m_tabSites[nVers], sRecord);
        const stVersion& X = m_tabVersions[x];
        if (sRecord[0] != 'a' || !X.bSupprime || y == 0 || x == y || !m_tabVersions[y].bSupprime ||
            X.sCle != m_tabVersions[y].sCle || bDescend(x, y) || bDescend(y, x) || !bParente(x, y))
            return false;
        // A deletion holds no values: the identifier is the record's, in any version of it.
        std::string sId;
        for (int p : Ancetres(x))
        {
            if (!m_tabVersions[p].bSupprime)
                sId = m_tabVersions[p].sNotes;
        }
        for (const auto& [sAutre, n] : De)
        {
            if (sAutre[0] == 'a' && !m_tabVersions[n].bSupprime && m_tabVersions[n].sNotes == sId)
                return false;
        }
        for (auto& [sAutre, n] : m_tabSites[nVers])
        {
            const stVersion& V = m_tabVersions[n];
            if (sAutre == sRecord || sAutre[0] != 'a' || V.bSupprime || V.sNotes != sId)
                continue;
            if (nVersion(De, sAutre) != 0 || !bSelonPolitique(nPolitique, nDe == 0, X, V))
                return false;
            m_tabVersions.push_back(stVersion{true, V.sCle, "", "", V.nTampon, {n}});
            n = static_cast<int>(m_tabVersions.size()) - 1;
            m_tabVersions[x].tabParents.insert(y);
            m_tabVersions[y].tabParents.insert(x);
            return true;
        }
        return false;
    }
    // A record a recreated subscriber went on with as one of its own (an article of the
    // received identifier under another key, see AppliqueRecree) is the same record as the one
    // it was split from: once an exchange brings either under the key and identifier the other
    // holds at the receiver, the receiver's key finds it, and the two are one again, under the
    // name of the one split from. Where the receiver keeps the sender's apart under that very
    // key, no snapshot shows them shared: the stamps decide, as in a recreated subscriber's
    // first exchange (its own changed after b: the policy; otherwise the newer stamp). Anywhere
    // else they are decided as any record. Whether the received version was handled so.
    bool bReunit(int nDe, int nVers, const std::string& sRecord, int x, int nPolitique, uint32_t b)
    {
        const stVersion& X = m_tabVersions[x];
        if (sRecord[0] != 'a' || X.bSupprime)
            return false;
        const std::string sOrigine = sRecord.substr(0, sRecord.find('+'));
        Etat& Site = m_tabSites[nVers];
        std::string sLocal;
        for (const auto& [sAutre, n] : Site)
        {
            const stVersion& V = m_tabVersions[n];
            if (sAutre != sRecord && sAutre.substr(0, sAutre.find('+')) == sOrigine &&
                !V.bSupprime && V.sCle == X.sCle && V.sNotes == X.sNotes)
                sLocal = sAutre;
        }
        if (sLocal.empty())
            return false;
        std::set<std::string>& Apart = m_tabApart[nVers][nDe];
        const auto it = m_tabClesApart[nVers][nDe].find(sRecord);
        const bool bSansPartage = Apart.count(sRecord) != 0 &&
                                  it != m_tabClesApart[nVers][nDe].end() && it->second == X.sCle;
        Apart.erase(sRecord);
        const std::string sNom = sLocal.size() < sRecord.size() ? sLocal : sRecord;
        if (sNom != sLocal)
        {
            // The master took the split record after a deletion of the one it was split from
            // (the two could not stand there together): that deletion is undone, as by a record
            // sent back over it.
            const int d = nVersion(Site, sNom);
            if (nVers == 0 && d != 0 && m_tabVersions[d].bSupprime)
                m_tabVersions[d].bAnnulee = true;
            Site[sNom] = Site[sLocal];
            Site.erase(sLocal);
        }
        const int y = Site[sNom];
        if (!bSansPartage)
        {
            if (bPrend(sNom, x, nVers, nDe == 0, nPolitique, false, false))
                Site[sNom] = x;
            return true;
        }
        const uint32_t a = m_tabVersions[y].nTampon;
        const uint32_t s = X.nTampon;
        const bool bPrise = a > b ? (nPolitique == 1   ? nDe == 0
                                     : nPolitique == 2 ? nDe != 0
                                                       : a < s)
                                  : a < s;
        m_tabVersions[bPrise ? x : y].tabParents.insert(bPrise ? y : x);
        if (bPrise)
            Site[sNom] = x;
        return true;
    }
    // A deletion of one of the two records split apart, brought under the key the other holds
    // at the receiver, meets that one there: the key finds it, and it is decided as the record
    // deleted, as any record (a deletion of the version the split one copies, made elsewhere, is
    // a change of one side). Not where the receiver keeps the sender's record apart under that
    // key: the sender never had the receiver's. The record of the received name, if any, is
    // left to the caller.
    void SupprimeScinde(int nDe, int nVers, const std::string& sRecord, int x, int nPolitique,
                        bool bApart)
    {
        const stVersion& X = m_tabVersions[x];
        if (sRecord[0] != 'a')
            return;
        const auto it = m_tabClesApart[nVers][nDe].find(sRecord);
        if (bApart && it != m_tabClesApart[nVers][nDe].end() && it->second == X.sCle)
            return;
        // A deletion holds no values: the identifier is the record's, in any version of it.
        std::string sId;
        for (int p : Ancetres(x))
        {
            if (!m_tabVersions[p].bSupprime)
                sId = m_tabVersions[p].sNotes;
        }
        const std::string sOrigine = sRecord.substr(0, sRecord.find('+'));
        for (const auto& [sAutre, n] : m_tabSites[nVers])
        {
            const stVersion& V = m_tabVersions[n];
            if (sAutre == sRecord || sAutre.substr(0, sAutre.find('+')) != sOrigine ||
                V.bSupprime || V.sCle != X.sCle || V.sNotes != sId)
                continue;
            if (bPrend(sAutre, x, nVers, nDe == 0, nPolitique, false, false))
                m_tabSites[nVers][sAutre] = x;
            return;
        }
    }
    // The key under which each record kept apart was last brought.
    void NoteClesApart(const Etat& De, int nDe, int nVers)
    {
        for (const std::string& sRecord : m_tabApart[nVers][nDe])
        {
            const int x = nVersion(De, sRecord);
            if (x != 0 && !m_tabVersions[x].bSupprime)
                m_tabClesApart[nVers][nDe][sRecord] = m_tabVersions[x].sCle;
        }
    }
    // Records a site's user deleted that no exchange ever told a partner of: as if never there.
    void Oublie(int nSite, const std::vector<std::string>& tabRecords)
    {
        for (const std::string& sRecord : tabRecords)
            m_tabSites[nSite].erase(sRecord);
    }
    // Whether a subscriber's first exchange, as a new subscriber's, is refused for its articles:
    // one of an identifier the exchange brings under another key, or one outside the
    // subscriber's range that the exchange does not bring.
    bool bRefuseNouveau(const Etat& De, int nVers) const
    {
        for (const std::string& sRecord : Articles(nVers))
        {
            const stVersion& Y = m_tabVersions[nVersion(m_tabSites[nVers], sRecord)];
            const int64_t nId = std::stoll(Y.sNotes);
            bool bApporte = false;
            for (const auto& [sAutre, x] : De)
            {
                const stVersion& X = m_tabVersions[x];
                if (sAutre[0] != 'a' || X.bSupprime || X.sNotes != Y.sNotes)
                    continue;
                if (X.sCle != Y.sCle)
                    return true;
                bApporte = true;
            }
            if (!bApporte && (nId < nVers * 1000000000LL || nId >= (nVers + 1) * 1000000000LL))
                return true;
        }
        return false;
    }
    // A site's files put back from a copy: it holds again what it held then.
    void Restaure(int nSite, const Etat& Copie) { m_tabSites[nSite] = Copie; }
    // A subscriber recreated over the database it kept, with the first exchange the master makes
    // for it then: the snapshots of both sides start again, no record kept apart. No snapshot
    // knows the subscriber's records: they are decided by their stamps against b, the time of
    // the master's rebuilt synchronisation file, which the exchange acknowledges. A record
    // stamped after b changed there since the recreation, and the policy settles it; any other
    // takes the received version only when its own stamp is older. An article of the received
    // identifier under another key (re-keyed on one side since the copy, or another record under
    // an identifier given again) is never taken for the received one: nothing shows the two are
    // one, and the received one is kept apart; the subscriber's goes on as a record of its own.
    // What the exchange does not bring stays as it is and goes to the master with the
    // subscriber's answer, where it is added: over a deletion of the master's too. A deletion it
    // holds of a record the exchange does not bring live goes nowhere more. Whether a record of
    // the master's is kept apart afterwards is answered.
    // When the master's file for it shows no exchange ever made, the subscriber is taken for a
    // new one (bNouveau): its records are found by their key alone, and the policy settles those
    // held in other versions.
    bool AppliqueRecree(const Etat& De, int nVers, int nPolitique, uint32_t b, bool bNouveau)
    {
        m_tabApart[0][nVers].clear();
        m_tabApart[nVers][0].clear();
        m_tabMontrees[0][nVers].clear();
        m_tabMontrees[nVers][0].clear();
        m_tabSansPreuve[0][nVers].clear();
        m_tabSansPreuve[nVers][0].clear();
        m_tabSuppressionsAutres[0][nVers].clear();
        m_tabSuppressionsAutres[nVers][0].clear();
        m_tabRecus[nVers][0] = De;
        m_tabRecus[0][nVers] = m_tabSites[0];
        std::set<std::string>& Apart = m_tabApart[nVers][0];
        std::vector<std::pair<std::string, int>> tabRefusees;
        Etat& Site = m_tabSites[nVers];
        for (const auto& [sRecord, x] : De)
        {
            const int y = nVersion(Site, sRecord);
            if (m_tabVersions[x].bSupprime || y == x)
                continue;
            if (pVivante(nVers, sRecord) == nullptr)
            {
                if (y != 0)
                    m_tabVersions[x].tabParents.insert(y);
                Ecrit(nVers, sRecord, x, Apart, tabRefusees, nullptr);
                continue;
            }
            stVersion& X = m_tabVersions[x];
            stVersion& Y = m_tabVersions[y];
            if (X.sCle != Y.sCle)
            {
                // The subscriber's version becomes another record of the same identifier.
                stVersion V = Y;
                V.tabParents.clear();
                m_tabVersions.push_back(V);
                m_tabCopies[static_cast<int>(m_tabVersions.size()) - 1] = nCopiee(y);
                Site.erase(sRecord);
                Site[sRecord + "+" + std::to_string(++m_nScissions)] =
                    static_cast<int>(m_tabVersions.size()) - 1;
                Apart.insert(sRecord);
                continue;
            }
            const uint32_t a = Y.nTampon;
            const uint32_t s = X.nTampon;
            const bool bPrise = a > b || bNouveau ? (nPolitique == 1   ? true
                                                     : nPolitique == 2 ? false
                                                                       : a < s)
                                                  : a < s;
            // The version kept descends from both from now on. The subscriber's kept over one
            // that descends from it already (an earlier decision the other way) is made again:
            // the master takes it. The master's taken over one that descends from it is the
            // master's: the same stamp, which every site knows as such.
            const int nGarde = bPrise ? x : y;
            const int nAutre = bPrise ? y : x;
            int n = nGarde;
            if (!bDescend(nAutre, nGarde))
                m_tabVersions[n].tabParents.insert(nAutre);
            else if (!bPrise)
            {
                stVersion V = m_tabVersions[nGarde];
                V.tabParents = {nGarde, nAutre};
                m_tabVersions.push_back(V);
                n = static_cast<int>(m_tabVersions.size()) - 1;
                m_tabCopies[n] = nCopiee(nGarde);
            }
            if (bPrise)
                Ecrit(nVers, sRecord, n, Apart, tabRefusees, nullptr);
            else
                Site[sRecord] = n;
        }
        Reessaie(nVers, tabRefusees, Apart);
        NoteClesApart(De, 0, nVers);
        // A record the master deleted comes back to it as an addition, in the version the
        // subscriber holds: the deletion is undone wherever it went, and goes nowhere more.
        for (const auto& [sRecord, y] : Site)
        {
            const int x = nVersion(De, sRecord);
            if (x != 0 && m_tabVersions[x].bSupprime && !m_tabVersions[y].bSupprime)
                m_tabRenvois[nVers].insert(sRecord);
        }
        // A deletion the subscriber made before, of a record the exchange does not bring, is in
        // none of its files from now on: it never goes, and the record, should it come again
        // (sent back by another recreated subscriber), is one the subscriber never held.
        for (const auto& [sRecord, y] : Site)
        {
            if (m_tabVersions[y].bSupprime)
                m_tabOubliees[nVers][sRecord] = y;
        }
        return !Apart.empty();
    }
    bool bConnue(int nSite, const std::string& sRecord) const
    {
        if (nVersion(m_tabSites[nSite], sRecord) != 0)
            return true;
        for (const std::set<std::string>& Apart : m_tabApart[nSite])
        {
            if (Apart.count(sRecord) != 0)
                return true;
        }
        return false;
    }
    // Whether a client the site holds, bar that record, has that mail.
    bool bMailTenu(int nSite, const std::string& sMail, const std::string& sSauf = "") const
    {
        for (const auto& [sRecord, n] : m_tabSites[nSite])
        {
            if (sRecord != sSauf && sRecord[0] == 'c' && !m_tabVersions[n].bSupprime &&
                m_tabVersions[n].sMail == sMail)
                return true;
        }
        return false;
    }
    // Whether an article the site holds has that identifier.
    bool bIdentifiantTenu(int nSite, const std::string& sId) const
    {
        for (const auto& [sRecord, n] : m_tabSites[nSite])
        {
            if (sRecord[0] == 'a' && !m_tabVersions[n].bSupprime && m_tabVersions[n].sNotes == sId)
                return true;
        }
        return false;
    }
    // The article a site deleted under that identifier, if any: one it held under an identifier
    // of its range that its numbering did not give, and gives again to a new article. The
    // exchanges of the site then carry the old key's deletion with the new key under one
    // identifier, as a key change travels, and nothing tells the two apart: the new article is
    // that record's next version, made over its deletion.
    std::string sArticleSupprime(int nSite, const std::string& sId) const
    {
        for (const auto& [sRecord, n] : m_tabSites[nSite])
        {
            if (sRecord[0] != 'a' || !m_tabVersions[n].bSupprime)
                continue;
            // A deletion holds no values: the identifier is the record's, in any version of it.
            for (int p : Ancetres(n))
            {
                if (!m_tabVersions[p].bSupprime && m_tabVersions[p].sNotes == sId)
                    return sRecord;
            }
        }
        return "";
    }
    // Whether a site other than nSite holds a record of that name that nSite's never met: made
    // there under the same code.
    bool bAutreRecord(int nSite, const std::string& sRecord) const
    {
        const int x = nVersion(m_tabSites[nSite], sRecord);
        for (int n = 0; n < NB_SITES; ++n)
        {
            const int y = nVersion(m_tabSites[n], sRecord);
            if (n != nSite && y != 0 && x != 0 && y != x && !bDescend(x, y) && !bDescend(y, x) &&
                !bParente(x, y))
                return true;
        }
        return false;
    }
    // Whether any site keeps a record apart.
    bool bApart() const
    {
        for (const auto& tab : m_tabApart)
        {
            for (const std::set<std::string>& Apart : tab)
            {
                if (!Apart.empty())
                    return true;
            }
        }
        return false;
    }
    // The articles a site holds.
    std::vector<std::string> Articles(int nSite) const
    {
        std::vector<std::string> tab;
        for (const auto& [sRecord, n] : m_tabSites[nSite])
        {
            if (sRecord[0] == 'a' && !m_tabVersions[n].bSupprime)
                tab.push_back(sRecord);
        }
        return tab;
    }
    Contenu Attendu(int nSite) const
    {
        Contenu tab;
        for (const auto& [sRecord, n] : m_tabSites[nSite])
        {
            const stVersion& V = m_tabVersions[n];
            if (!V.bSupprime)
                tab[V.sCle] = {sRecord[0] == 'c' ? V.sNom + "@" + V.sMail : V.sNom, V.sNotes};
        }
        return tab;
    }

private:
    // Whether the receiver takes version x of a record. A version the receiver kept apart is
    // tried again whatever the policy: the receiver never took it. The local version is passed
    // over as one the received descends from only as far as the receiver knows: a decision the
    // sender made after it made the exchange (taking the receiver's version over its own) is not
    // known there yet.
    // A record a recreated subscriber sends back over a deletion of the master's (bRenvoi) is
    // added, and the deletion undone: the record comes back from the master wherever that
    // deletion went; any subscriber that did not take it sends only what it changed.
    // pEnvoye: what the exchange carries, when another article of the received identifier at
    // the receiver is to be met before the policy decides (see the receiver's deletion below).
    bool bPrend(const std::string& sRecord, int x, int nVers, bool bDuMaitre, int nPolitique,
                bool bApart, bool bRenvoi, const Etat* pEnvoye = nullptr)
    {
        const int y = nVersion(m_tabSites[nVers], sRecord);
        stVersion& X = m_tabVersions[x];
        if (x == y || X.bAnnulee)
            return false;
        const auto itOubliee = m_tabOubliees[nVers].find(sRecord);
        if (y != 0 && itOubliee != m_tabOubliees[nVers].end() && itOubliee->second == y)
            return !X.bSupprime;
        if (y != 0 && !X.bSupprime &&
            ((bRenvoi && m_tabVersions[y].bSupprime) || (bDuMaitre && m_tabVersions[y].bAnnulee)))
            return true;
        if (y != 0 && Ancetres(y, m_nDe, m_nLiensEchange).count(x) != 0)
            return false;
        // A deletion of a record the receiver never held leaves nothing there: an article it
        // adds later under that identifier is a record of its own, not that one's next version.
        if (y == 0 && X.bSupprime)
            return false;
        // Nor is a version sent back received where a change of the one it copies was made (the
        // change not seen by the sender, and no later version of that one known on both sides
        // between): it holds that one's stamp, and comes as that one sent again.
        const auto itRenvoye = m_tabMemes.find(x);
        if (itRenvoye != m_tabMemes.end() && bDescend(y, itRenvoye->second) && !bDescend(x, y))
        {
            const std::set<int> tabX = Ancetres(x);
            bool bApres = false;
            for (int p : Ancetres(y))
                bApres = bApres || (tabX.count(p) != 0 && bDescend(p, itRenvoye->second));
            if (!bApres)
                return false;
        }
        if (y == 0 || bDescend(x, y) || bApart)
            return true;
        // The version sent back holds the stamp of the one it copies: a change of that one made
        // where the receiver never saw it (not before its deletion) is a change of one side. It
        // is taken over the version sent back as over that one: the version sent back, sent
        // again by a site that did not change it since, changes nothing.
        const auto itMeme = m_tabMemes.find(y);
        if (itMeme != m_tabMemes.end() && bDescend(x, itMeme->second))
        {
            X.tabParents.insert(y);
            return true;
        }
        // Not so where the copy was kept by the stamps over a version the received one is or
        // descends from (a clock put back gave that later version the lower stamp): that line of
        // changes was decided against, and the received version is a change of the other side.
        const auto itCopie = m_tabCopies.find(y);
        bool bContre = false;
        if (itCopie != m_tabCopies.end())
        {
            for (int p : m_tabVersions[y].tabParents)
                bContre = bContre || (nCopiee(p) != itCopie->second && (p == x || bDescend(x, p)));
        }
        if (itCopie != m_tabCopies.end() && !bContre && bModifieDe(x, itCopie->second))
        {
            // The copy is the version it copies: what is taken over it descends from it.
            X.tabParents.insert(y);
            return true;
        }
        stVersion& Y = m_tabVersions[y];
        // Deleted on both sides: when the two were one record, the two deletions are one
        // from now on, and what follows either follows both. Two records that never met stay
        // apart: the receiver learnt nothing of the sender's record, and an exchange of the
        // sender's held back from before its deletion still brings it (its next exchange
        // deletes it again).
        if (X.bSupprime && Y.bSupprime)
        {
            if (bParente(x, y))
            {
                X.tabParents.insert(y);
                Y.tabParents.insert(x);
            }
            return false;
        }
        // Never known to the deleting side as far as the receiver knows: a decision the sender
        // made after the exchange, that made one descend from the other, came too late for it
        // (taking the receiver's record over its deletion does not make that deletion one of it).
        const bool bInconnu = !bParente(x, y, m_nDe, m_nLiensEchange);
        // A deletion of a record the receiver never knew is not sent: the receiver never had
        // that record (it may only have made another under the same key).
        if (X.bSupprime && bInconnu)
            return false;
        // A record the deleting side never knew is taken whatever the policy.
        const bool bPrise = (X.bSupprime != Y.bSupprime && bInconnu) ||
                            bSelonPolitique(nPolitique, bDuMaitre, X, Y);
        // Deleted here, the article is found by no key: another article holding the received
        // identifier is what the receiver finds, before any decision against its deletion. The
        // received version is kept apart (Ecrit), with no decision made. Under the key it was
        // deleted with, it is the case bPrisSousIdentifiant settles as one record.
        if (!bPrise && !X.bSupprime && Y.bSupprime && X.sCle != Y.sCle && pEnvoye != nullptr &&
            bIdentifiantPris(nVers, sRecord, x, pEnvoye))
            return true;
        // The version kept descends from both from now on; but for one the other already
        // descends from (a decision the other way, made where the other was, that this side did
        // not know of yet): the other stays the newer.
        const int nGarde = bPrise ? x : y;
        const int nAutre = bPrise ? y : x;
        // The receiver's deletion descends from the record taken only by that late decision:
        // the record comes here over its deletion, as a version of its own that descends from
        // both (the same stamp: the one it copies, sent again).
        if (bPrise && Y.bSupprime && bInconnu && pEnvoye != nullptr && bDescend(y, x))
        {
            stVersion V = m_tabVersions[x];
            V.tabParents = {x, y};
            m_tabVersions.push_back(V);
            m_nPrise = static_cast<int>(m_tabVersions.size()) - 1;
            m_tabMemes[m_nPrise] = x;
            return true;
        }
        if (!bDescend(nAutre, nGarde) && m_tabVersions[nGarde].tabParents.insert(nAutre).second)
            m_tabLiens[{nGarde, nAutre}] = {nVers, ++m_nLiens};
        return bPrise;
    }
    // Version x taken at the site: written, unless another client holds its mail there, when it
    // is kept apart if the site holds the record (a change is not tried again) and otherwise
    // tried again once the exchange's deletions ran (Reessaie). An article of an identifier
    // another article holds there is kept apart at once. A deletion is always written.
    void Ecrit(int nVers, const std::string& sRecord, int x, std::set<std::string>& Apart,
               std::vector<std::pair<std::string, int>>& tabRefusees, const Etat* pDe)
    {
        if (bIdentifiantPris(nVers, sRecord, x, pDe))
            Apart.insert(sRecord);
        else if (m_tabVersions[x].bSupprime || sRecord[0] != 'c' || !bMailPris(nVers, sRecord, x))
        {
            m_tabSites[nVers][sRecord] = x;
            Apart.erase(sRecord);
        }
        else if (pVivante(nVers, sRecord) != nullptr)
            Apart.insert(sRecord);
        else
            tabRefusees.emplace_back(sRecord, x);
    }
    void Reessaie(int nVers, const std::vector<std::pair<std::string, int>>& tabRefusees,
                  std::set<std::string>& Apart)
    {
        for (const auto& [sRecord, x] : tabRefusees)
        {
            if (bMailPris(nVers, sRecord, x))
                Apart.insert(sRecord);
            else
            {
                m_tabSites[nVers][sRecord] = x;
                Apart.erase(sRecord);
            }
        }
    }
    // Whether another article the site holds has version x's identifier: two records under one
    // identifier, never taken for one another. But for one the exchange deletes: the deletion of
    // a key carrying the identifier of one of the exchange's records is of that record (its key
    // changed there), and the local record is taken for it.
    bool bIdentifiantPris(int nSite, const std::string& sRecord, int x, const Etat* pDe) const
    {
        const stVersion& X = m_tabVersions[x];
        if (sRecord[0] != 'a' || X.bSupprime)
            return false;
        for (const auto& [sAutre, n] : m_tabSites[nSite])
        {
            const int d = pDe != nullptr ? nVersion(*pDe, sAutre) : 0;
            if (sAutre != sRecord && sAutre[0] == 'a' && !m_tabVersions[n].bSupprime &&
                m_tabVersions[n].sNotes == X.sNotes && !(d != 0 && m_tabVersions[d].bSupprime))
                return true;
        }
        return false;
    }
    // Whether another client the site holds has version x's mail.
    bool bMailPris(int nSite, const std::string& sRecord, int x) const
    {
        return bMailTenu(nSite, m_tabVersions[x].sMail, sRecord);
    }
    static int nVersion(const Etat& Site, const std::string& sRecord)
    {
        const auto it = Site.find(sRecord);
        return it != Site.end() ? it->second : 0;
    }
    // The versions reached from n through parents, but for the links bSaute(version, parent)
    // passes over.
    std::set<int> Parcourt(int n, const std::function<bool(int, int)>& bSaute) const
    {
        std::set<int> tab;
        std::vector<int> tabAVoir = {n};
        while (!tabAVoir.empty())
        {
            const int v = tabAVoir.back();
            tabAVoir.pop_back();
            for (const int p : m_tabVersions[v].tabParents)
            {
                if (!bSaute(v, p) && tab.insert(p).second)
                    tabAVoir.push_back(p);
            }
        }
        return tab;
    }
    // The versions n descends from; but for the decisions made at nSite after the nDepuis-th.
    std::set<int> Ancetres(int n, int nSite = -1, int nDepuis = 0) const
    {
        return Parcourt(n, [&](int v, int p) {
            const auto it = m_tabLiens.find({v, p});
            return it != m_tabLiens.end() && it->second.first == nSite &&
                   it->second.second > nDepuis;
        });
    }
    // The version a copy holds the stamp and values of, through copies of copies.
    int nCopiee(int n) const
    {
        const auto it = m_tabCopies.find(n);
        return it != m_tabCopies.end() ? it->second : n;
    }
    // Whether version x was made by edits from version c: a decision between two versions
    // makes the kept one no change of the other.
    bool bModifieDe(int x, int c) const
    {
        return Parcourt(x, [&](int v, int p) {
                   return m_tabLiens.count({v, p}) != 0;
               }).count(c) != 0;
    }
    // Whether the policy takes received version X over local version Y: 1 the master's, 2 the
    // subscriber's, 3 the most recent, a deletion winning over a change.
    static bool bSelonPolitique(int nPolitique, bool bDuMaitre, const stVersion& X,
                                const stVersion& Y)
    {
        if (nPolitique == 1)
            return bDuMaitre;
        if (nPolitique == 2)
            return !bDuMaitre;
        if (X.bSupprime || Y.bSupprime)
            return X.bSupprime;
        return Y.nTampon < X.nTampon;
    }
    // Whether the receiver applied an exchange of the sender's made once the sender knew of
    // version y of the record.
    bool bSuParLui(int nVers, int nDe, const std::string& sRecord, int y) const
    {
        const int p = nVersion(m_tabRecus[nVers][nDe], sRecord);
        return p == y || bDescend(p, y);
    }
    // Whether version a descends from version b.
    bool bDescend(int a, int b) const { return a != 0 && b != 0 && Ancetres(a).count(b) != 0; }
    // Whether two versions share an ancestor: the same record changed on both sides; but for
    // the decisions made at nSite after the nDepuis-th.
    bool bParente(int a, int b, int nSite = -1, int nDepuis = 0) const
    {
        const std::set<int> tabB = Ancetres(b, nSite, nDepuis);
        for (int n : Ancetres(a, nSite, nDepuis))
        {
            if (tabB.count(n) != 0)
                return true;
        }
        return false;
    }

    std::vector<stVersion> m_tabVersions{stVersion{}};
    // A version the master took sent back over its deletion, and the version it copies.
    std::map<int, int> m_tabMemes;
    // A version a recreated subscriber kept as a record of its own, or made again over the
    // master's, and the version it copies.
    std::map<int, int> m_tabCopies;
    int m_nScissions = 0;
    // Per recreated subscriber, the records its answer sends back over a deletion undone.
    std::set<std::string> m_tabRenvois[NB_SITES];
    // Per recreated subscriber, the deletions it held when it took its first exchange: its
    // files know nothing of them since.
    std::map<std::string, int> m_tabOubliees[NB_SITES];
    // Per receiver and sender: what the sender held when it made the last exchange applied
    // there (at a recreation, what each side then held).
    Etat m_tabRecus[NB_SITES][NB_SITES];
    // Per site and partner: the keys the site's exchanges for the partner held each article
    // under since it last applied one of the partner's.
    std::map<std::string, std::set<std::string>> m_tabClesEnvoyees[NB_SITES][NB_SITES];
    Etat m_tabSites[NB_SITES];
    // Per receiver and partner: the records of the partner's kept apart there.
    std::set<std::string> m_tabApart[NB_SITES][NB_SITES];
    std::map<std::string, std::string> m_tabClesApart[NB_SITES][NB_SITES];
    // Per site and partner: the keys the site showed the partner each article under.
    std::map<std::string, std::set<std::string>> m_tabMontrees[NB_SITES][NB_SITES];
    // Per receiver and partner: the partner's articles kept apart as others of the identifier.
    std::set<std::string> m_tabSansPreuve[NB_SITES][NB_SITES];
    // Per site and partner: the site's deletions of its articles the partner kept apart so.
    std::map<std::string, int> m_tabSuppressionsAutres[NB_SITES][NB_SITES];
    // Where and when each decision between two versions was made, in the order made; the
    // exchange being applied: its maker, and the decisions made when it was made.
    std::map<std::pair<int, int>, std::pair<int, int>> m_tabLiens;
    int m_nLiens = 0;
    int m_nDe = -1;
    int m_nLiensEchange = 0;
    // The version bPrend made for the receiver to write in place of the received one, if any.
    int m_nPrise = 0;
};

uint32_t nEnv(const char* pszNom, uint32_t nDefaut)
{
    const char* psz = std::getenv(pszNom);
    return psz != nullptr && psz[0] != 0 ? static_cast<uint32_t>(std::strtoul(psz, nullptr, 10))
                                         : nDefaut;
}

class ModeleRPLTest : public ReplicationRPLTest
{
protected:
    // An exchange made at a site for another, with what the site held then.
    struct stEchange
    {
        int nDe = 0;
        int nVers = 0;
        int nRang = 0; // among those made from De for Vers, from 1
        std::string sNom;
        std::string sOctets;
        Etat Tenu;
        int nVie = 0;        // of the pair: the recreations of its subscriber before it was made
        uint32_t nTemps = 0; // its maker's clock
        bool bSansReponse = false; // made by the master before any exchange of the subscriber's
        uint32_t nAcquitte = 0;    // the time it acknowledges
        int nLiens = 0;            // the model's decisions made when it was made
    };

    stSite& Site(int n) { return n == 0 ? m_M : n == 1 ? m_S1 : n == 2 ? m_S2 : m_S3; }

    Contenu Lus(int nSite)
    {
        Ouvre(Site(nSite));
        Contenu tab;
        for (int32_t b = C(92, u"Client", u"Code", 128); b != 0; b = C(95, u"Client", u"Code", 128))
            tab[sLit(u"Client", u"Code")] = {sLit(u"Client", u"Nom") + "@" +
                                                 sLit(u"Client", u"Mail"),
                                             sLit(u"Client", u"Notes")};
        for (int32_t b = C(92, u"Article", u"Cle", 128); b != 0; b = C(95, u"Article", u"Cle", 128))
            tab[sLit(u"Article", u"Cle")] = {sLit(u"Article", u"Libelle"), sLit(u"Article", u"ID")};
        return tab;
    }
    static std::string sContenu(const Contenu& tab)
    {
        std::string s;
        for (const auto& [sCle, v] : tab)
            s += sCle + "=" + v.first + "/" + v.second + " ";
        return s;
    }

    // One run; false with the failure reported when a site leaves the model.
    bool bTour(int32_t nPolitique, uint32_t nGraine)
    {
        std::mt19937 Alea(nGraine);
        const auto nAlea = [&](int n) {
            return static_cast<int>(Alea() % static_cast<unsigned>(n));
        };
        // Every run from the same day: a long run's clock would otherwise leave the month.
        m_nRetard = 0;
        Horloge(2000000);
        Repart(nPolitique);
        Appel(u"HRplManageFile", {Texte(u"Article"), Entier(nPolitique)});
        // Per subscriber, the time of the master's synchronisation file for it while no exchange
        // was made from it (an exchange acknowledges that time until the subscriber answers), and
        // whether none was.
        uint32_t tabBase[NB_SITES] = {};
        bool tabBaseSeule[NB_SITES] = {};
        Ouvre(m_M);
        if (Appel(u"HCreateMasterReplica", {Texte(sDevice(m_M).c_str())}).nEntier != 1)
        {
            ADD_FAILURE() << "creating the master: " << sErreur();
            return false;
        }
        for (int n = 1; n < NB_SITES; ++n)
        {
            if (Appel(u"HCreateSubscriberReplica",
                      {Texte(m_M.sDescription.c_str()), Texte(sDevice(Site(n)).c_str()),
                       Texte(pszAbonne(Site(n))), Entier(-1), Texte(m_pszListe)})
                    .nEntier <= 0)
            {
                ADD_FAILURE() << "creating subscriber " << n << ": " << sErreur();
                return false;
            }
            tabBase[n] = m_nHeure;
            tabBaseSeule[n] = true;
        }
        CModele Modele;
        // Each site's clock, behind the run's time by so many seconds once put back. Each time
        // it goes back by a number of seconds of another last digit: every stamp it gives is one
        // no clock gave before (two versions of a record under one stamp are one to the engine).
        uint32_t tabRetard[NB_SITES] = {};
        int nReculs = 0;
        const auto Sur = [&](int nSite) {
            m_nRetard = tabRetard[nSite];
            Horloge(m_nHeure);
        };
        const auto nTemps = [&]() { return m_nHeure - m_nRetard; };
        // Per subscriber, its recreations so far.
        int tabVie[NB_SITES] = {};
        bool bRecu[NB_SITES] = {true, false, false, false};
        // Per pair of sites: exchanges made, and the rank of the last one applied.
        int tabFaits[NB_SITES][NB_SITES] = {};
        int tabAppliques[NB_SITES][NB_SITES] = {};
        // ... and the time of the last one applied.
        uint32_t tabTempsAppliques[NB_SITES][NB_SITES] = {};
        std::vector<stEchange> tabEnAttente;
        std::vector<stEchange> tabLivres;
        int nArticles = 0;
        int nClesArticles = 0;
        int nCodes = NB_CLES;
        std::ostringstream Journal;
        const auto bEchec = [&](const std::string& sQuoi) {
            ADD_FAILURE() << "policy " << nPolitique << " seed " << nGraine << ", " << sQuoi << "\n"
                          << Journal.str();
            return false;
        };
        const auto bVerifie = [&](int nSite, const char* pszQuand) {
            const Contenu Lu = Lus(nSite);
            if (Lu == Modele.Attendu(nSite))
                return true;
            return bEchec("site " + std::to_string(nSite) + " " + pszQuand + ":\n  read     " +
                          sContenu(Lu) + "\n  expected " + sContenu(Modele.Attendu(nSite)));
        };
        // The articles a subscriber added before its first exchange deleted there, as its user
        // does once that exchange was refused.
        const auto Vide = [&](int nSite) {
            Sur(nSite);
            for (const std::string& sRecord : Modele.Articles(nSite))
            {
                const stVersion V = *Modele.pVivante(nSite, sRecord);
                Supprime(Site(nSite), u"Article", Texte(PlatformDepuisUtf8(V.sCle).c_str()));
                Journal << " " << nSite << " deletes " << sRecord << " (" << V.sCle << ")\n";
                Modele.Edite(nSite, sRecord, true, V.sCle, "", "", nTemps());
            }
        };
        const auto bFait = [&](int nDe, int nVers, stEchange& E) {
            const int nAbonne = nDe == 0 ? nVers : nDe;
            Sur(nDe);
            const std::u16string sChemin =
                Transportable(Site(nDe), Site(nVers), pszAbonne(Site(nAbonne)));
            if (sChemin.empty())
                return bEchec("no exchange " + std::to_string(nDe) + ">" + std::to_string(nVers) +
                              ": " + sErreur());
            E = {nDe,
                 nVers,
                 ++tabFaits[nDe][nVers],
                 PlatformVersUtf8(sChemin.substr(sChemin.rfind(u'\\') + 1)),
                 "",
                 Modele.EtatSite(nDe),
                 tabVie[nAbonne]};
            E.nTemps = nTemps();
            E.bSansReponse = nDe == 0 && tabAppliques[nVers][0] == 0;
            E.nAcquitte = E.bSansReponse ? tabBase[nVers] : tabTempsAppliques[nVers][nDe];
            E.nLiens = Modele.nLiens();
            Modele.Fait(nDe, nVers);
            if (nDe == 0)
                tabBaseSeule[nVers] = false;
            const fs::path Fichier = Reel(Site(nVers)) / E.sNom;
            E.sOctets = Lit(Fichier);
            fs::remove(Fichier);
            return true;
        };
        // A refusal as older is no restoration: neither side keeps a state file for it.
        const auto bSansEtat = [&](const stEchange& E) {
            for (const int n : {E.nDe, E.nVers})
            {
                for (const auto& e : fs::directory_iterator(Reel(Site(n))))
                {
                    if (e.path().extension() == ".rst")
                        return bEchec("exchange " + std::to_string(E.nDe) + ">" +
                                      std::to_string(E.nVers) + " #" + std::to_string(E.nRang) +
                                      " refused as older left " + e.path().filename().string());
                }
            }
            return true;
        };
        // An exchange delivered: applied when none as recent was, refused otherwise.
        const auto bLivre = [&](const stEchange& E) {
            const int nAbonne = E.nDe == 0 ? E.nVers : E.nDe;
            Journal << " " << E.nDe << ">" << E.nVers << " #" << E.nRang
                    << (E.nVie != tabVie[nAbonne] ? " (made before a recreation)" : "") << "\n";
            Sur(E.nVers);
            std::ofstream(Reel(Site(E.nVers)) / E.sNom, std::ios::binary) << E.sOctets;
            const std::u16string sChemin = sDevice(Site(E.nVers), E.sNom);
            // Made before the subscriber was recreated: refused as older, nothing written.
            if (E.nVie != tabVie[nAbonne])
            {
                ++m_nPerimes;
                if (bSynchronise(Site(E.nVers), sChemin) || nErreur() != 180060u)
                    return bEchec("exchange " + std::to_string(E.nDe) + ">" +
                                  std::to_string(E.nVers) + " #" + std::to_string(E.nRang) +
                                  " made before a recreation not refused as older: " + sErreur());
                fs::remove(Reel(Site(E.nVers)) / E.sNom);
                return bSansEtat(E) &&
                       bVerifie(E.nVers, "after an exchange made before a recreation");
            }
            const int nDernier = tabAppliques[E.nDe][E.nVers];
            // Delivered again: true, nothing written, the exchange gone as an applied one.
            if (E.nRang == nDernier)
            {
                if (!bSynchronise(Site(E.nVers), sChemin) ||
                    fs::exists(Reel(Site(E.nVers)) / E.sNom))
                    return bEchec("exchange " + std::to_string(E.nDe) + ">" +
                                  std::to_string(E.nVers) + " #" + std::to_string(E.nRang) +
                                  " delivered again: " + sErreur());
                return bVerifie(E.nVers, "after a repeated exchange");
            }
            // Made by a master whose clock went back before the exchange last applied from it,
            // while it had taken none of the subscriber's: it acknowledges sequence 0, as one
            // made before a recreation does, and is refused as older until the subscriber answers.
            if (E.nRang < nDernier || (E.bSansReponse && E.nTemps < tabTempsAppliques[0][E.nVers]))
            {
                const uint32_t nAttendue = 180060u;
                if (bSynchronise(Site(E.nVers), sChemin) || nErreur() != nAttendue)
                    return bEchec("exchange " + std::to_string(E.nDe) + ">" +
                                  std::to_string(E.nVers) + " #" + std::to_string(E.nRang) +
                                  " not refused as " + std::to_string(nAttendue) + ": " +
                                  sErreur());
                fs::remove(Reel(Site(E.nVers)) / E.sNom);
                return bSansEtat(E) && bVerifie(E.nVers, "after a refused exchange");
            }
            if (!bRecu[E.nVers] && !Modele.Articles(E.nVers).empty())
            {
                if (bSynchronise(Site(E.nVers), sChemin) || nErreur() != 180061u)
                    return bEchec("first exchange not refused: " + sErreur());
                Vide(E.nVers);
            }
            // Every record the exchange brings is written, decided against by the policy, or
            // kept apart with the call answering false (180045): the model says which.
            const bool bFaite = bSynchronise(Site(E.nVers), sChemin);
            const uint32_t nErreurFaite = bFaite ? 0 : nErreur();
            if (!bFaite && nErreurFaite != 180045u)
                return bEchec("synchronisation " + std::to_string(E.nDe) + ">" +
                              std::to_string(E.nVers) + ": " + sErreur());
            bRecu[E.nVers] = true;
            tabAppliques[E.nDe][E.nVers] = E.nRang;
            tabTempsAppliques[E.nDe][E.nVers] = E.nTemps;
            const bool bApart =
                Modele.Applique(E.Tenu, E.nDe, E.nVers, nPolitique, E.nAcquitte, E.nLiens);
            tabLivres.push_back(E);
            if (bFaite == bApart)
                return bEchec("synchronisation " + std::to_string(E.nDe) + ">" +
                              std::to_string(E.nVers) +
                              (bApart ? " answered true" : ": " + sErreur()) +
                              (bApart ? " with records kept apart" : " with none kept apart"));
            Journal << (bApart ? "  (records kept apart)\n" : "");
            return bVerifie(E.nVers, "after the exchange");
        };

        // A client written at a site: a change keeps the client's mail.
        const auto EcritClient = [&](int nSite, const std::string& sCle, int nEtape) {
            Sur(nSite);
            const stVersion* pLocale = Modele.pVivante(nSite, sCle);
            // A client made under a code takes the code's mail, so that two sites making the same
            // code make one record, as without mails. None is made while a site holds that mail
            // under another code (the record took a new one): the two would stay apart for good
            // (a site whose user makes one all the same sees it kept apart, as an exchange
            // crossing the code change does).
            const std::string sMail = pLocale != nullptr ? pLocale->sMail : "e" + sCle;
            if (pLocale == nullptr)
            {
                for (int n = 0; n < NB_SITES; ++n)
                {
                    if (Modele.bMailTenu(n, sMail, sCle) && (n == nSite || nAlea(4) != 0))
                        return;
                }
            }
            const std::string sNom = "n" + std::to_string(nEtape);
            const std::string sNotes =
                nAlea(2) == 0 ? "" : std::string(static_cast<size_t>(nAlea(40)), 'm') + sNom;
            Ecrit(Site(nSite), u"Client",
                  {{u"Code", Texte(PlatformDepuisUtf8(sCle).c_str())},
                   {u"Mail", Texte(PlatformDepuisUtf8(sMail).c_str())},
                   {u"Nom", Texte(PlatformDepuisUtf8(sNom).c_str())},
                   {u"Notes", Texte(PlatformDepuisUtf8(sNotes).c_str())}});
            Journal << " " << nSite << " writes " << sCle << "=" << sNom << "@" << sMail << "/"
                    << sNotes << "\n";
            Modele.Edite(nSite, sCle, false, sCle, sNom, sNotes, nTemps(), sMail);
        };
        // A site's files copied once in a run, now and then put back later: the site then makes
        // no article (its database would give again identifiers it gave since the copy). Every
        // subscriber concerned is recreated over the database it kept, as the users recover,
        // takes the master's first exchange and answers it at once.
        std::optional<stCopieSite> Copie;
        int nSiteCopie = 0;
        Etat EtatCopie;
        bool bCopieFaite = false;
        const auto OublieCopie = [&]() {
            if (Copie)
            {
                fs::remove(Copie->Base);
                fs::remove_all(Copie->Dossier);
                Copie.reset();
            }
        };
        // Whatever the run's end.
        const std::unique_ptr<void, std::function<void(void*)>> Garde(
            &Copie, [&](void*) { OublieCopie(); });
        // A new article written at a site, under the identifier given (one of another site's
        // records this site does not know of) or the next one of the site's.
        const auto EcritArticle = [&](int nSite, const std::string& sRecord,
                                      const std::string& sLibelle, const std::string& sId) {
            Sur(nSite);
            const std::string sCle = "r" + std::to_string(nClesArticles++);
            std::vector<std::pair<const char16_t*, stValeurHote>> tab = {
                {u"Cle", Texte(PlatformDepuisUtf8(sCle).c_str())},
                {u"Libelle", Texte(PlatformDepuisUtf8(sLibelle).c_str())}};
            if (!sId.empty())
            {
                tab.emplace_back(u"ID", Entier(std::stoll(sId)));
                ++m_nIdentifiantsDonnes;
            }
            Ecrit(Site(nSite), u"Article", tab);
            const std::string sLu = sLit(u"Article", u"ID");
            const std::string sSupprime = Modele.sArticleSupprime(nSite, sLu);
            const std::string& sNom = sSupprime.empty() ? sRecord : sSupprime;
            Journal << " " << nSite << " writes " << sNom << " " << sCle << "=" << sLibelle << "/"
                    << sLu << (sId.empty() ? "" : " (identifier given)")
                    << (sSupprime.empty() ? "" : " (over its deletion)") << "\n";
            Modele.Edite(nSite, sNom, false, sCle, sLibelle, sLu, nTemps());
        };
        uint32_t tabBaseCopie[NB_SITES] = {};
        bool tabBaseSeuleCopie[NB_SITES] = {};
        const auto bRestaure = [&](int nEtape) {
            Restaure(Site(nSiteCopie), *Copie, true);
            Journal << " " << nSiteCopie << " restored from its copy\n";
            Modele.Restaure(nSiteCopie, EtatCopie);
            if (nSiteCopie == 0)
            {
                std::copy(std::begin(tabBaseCopie), std::end(tabBaseCopie), tabBase);
                std::copy(std::begin(tabBaseSeuleCopie), std::end(tabBaseSeuleCopie), tabBaseSeule);
            }
            ++m_nRestaurations;
            OublieCopie();
            // Its user adds articles now and then (a subscriber's once it is recreated): the
            // numbering went back with the copy, and gives again the identifiers it gave since.
            const auto Ajoute = [&](int nSite) {
                for (int n = nAlea(3); n > 0; --n)
                    EcritArticle(nSite, "a" + std::to_string(nArticles++),
                                 "l" + std::to_string(nEtape), "");
            };
            if (nSiteCopie == 0)
                Ajoute(0);
            std::vector<int> tabAbonnes;
            for (int n = 1; n < NB_SITES; ++n)
            {
                if (nSiteCopie != 0 && n != nSiteCopie)
                    continue;
                if (bRecu[n])
                {
                    tabAbonnes.push_back(n);
                    continue;
                }
                // What the master made for a subscriber that never received is gone with its old
                // files.
                tabFaits[0][n] = tabAppliques[0][n] = 0;
                tabEnAttente.erase(std::remove_if(tabEnAttente.begin(), tabEnAttente.end(),
                                                  [&](const stEchange& E) { return E.nVers == n; }),
                                   tabEnAttente.end());
            }
            for (int n : tabAbonnes)
            {
                fs::remove(Reel(Site(n)) /
                           ("Replica_" + PlatformVersUtf8(pszAbonne(Site(n))) + ".RPL"));
                Sur(0);
                Ouvre(m_M);
                if (Appel(u"HRecreateSubscriberReplica",
                          {Texte(m_M.sDescription.c_str()), Texte(sDevice(Site(n)).c_str()),
                           Texte(pszAbonne(Site(n)))})
                        .nEntier <= 0)
                    return bEchec("recreating " + std::to_string(n) + ": " + sErreur());
                // A synchronisation file no exchange was made from stays as it is, and the master
                // then takes the subscriber for a new one (a master put back to a copy older than
                // its first exchange for it cannot tell it from one).
                const bool bNouveau = tabBaseSeule[n];
                if (!tabBaseSeule[n])
                    tabBase[n] = nTemps();
                tabBaseSeule[n] = true;
                const uint32_t b = tabBase[n];
                Journal << " " << n << " recreated (" << b << ")\n";
                // The subscriber's user goes on meanwhile: a change made since is the policy's
                // to settle against the master's.
                if (n == nSiteCopie)
                    Ajoute(n);
                if (nAlea(2) == 0)
                {
                    const std::string sCle = "c" + std::to_string(nAlea(NB_CLES));
                    if (Modele.pVivante(n, sCle) != nullptr)
                        EcritClient(n, sCle, nEtape);
                }
                // What either side made for the other before is of the pair's former life.
                ++tabVie[n];
                tabFaits[0][n] = tabFaits[n][0] = tabAppliques[0][n] = tabAppliques[n][0] = 0;
                stEchange E;
                // An exchange of the master's from before, still on its way, may come first.
                const auto it =
                    std::find_if(tabEnAttente.begin(), tabEnAttente.end(),
                                 [&](const stEchange& A) { return A.nDe == 0 && A.nVers == n; });
                if (it != tabEnAttente.end() && nAlea(2) == 0)
                {
                    E = *it;
                    tabEnAttente.erase(it);
                    if (!bLivre(E))
                        return false;
                }
                if (!bFait(0, n, E))
                    return false;
                Journal << " 0>" << n << " #" << E.nRang << " (first)\n";
                Sur(n);
                std::ofstream(Reel(Site(n)) / E.sNom, std::ios::binary) << E.sOctets;
                bool bFaite = bSynchronise(Site(n), sDevice(Site(n), E.sNom));
                // Refused as a new subscriber's for its articles: its user deletes them and
                // synchronises again, as the message says.
                const bool bRefus = bNouveau && Modele.bRefuseNouveau(E.Tenu, n);
                if (bRefus != (!bFaite && nErreur() == 180061u))
                    return bEchec("first exchange 0>" + std::to_string(n) +
                                  " as a new subscriber's " +
                                  (bRefus ? "not refused: " : "refused: ") + sErreur());
                if (bRefus)
                {
                    const std::vector<std::string> tab = Modele.Articles(n);
                    Vide(n);
                    Modele.Oublie(n, tab);
                    bFaite = bSynchronise(Site(n), sDevice(Site(n), E.sNom));
                }
                const uint32_t nErreurFaite = bFaite ? 0 : nErreur();
                const bool bApart = Modele.AppliqueRecree(E.Tenu, n, nPolitique, b, bNouveau);
                if (bFaite == bApart || (!bFaite && nErreurFaite != 180045u))
                    return bEchec("first exchange 0>" + std::to_string(n) +
                                  " over the kept database " +
                                  (bFaite ? "answered true with records kept apart"
                                          : "with none kept apart: " + sErreur()) +
                                  "\n  read     " + sContenu(Lus(n)) + "\n  expected " +
                                  sContenu(Modele.Attendu(n)));
                Journal << (bApart ? "  (records kept apart)\n" : "");
                tabAppliques[0][n] = E.nRang;
                tabTempsAppliques[0][n] = E.nTemps;
                tabLivres.push_back(E);
                if (!bVerifie(n, "after its first exchange over the kept database"))
                    return false;
                // The subscriber answers at once with what it kept.
                if (!bFait(n, 0, E) || !bLivre(E))
                    return false;
            }
            return true;
        };
        for (int nEtape = 0; nEtape < NB_ETAPES; ++nEtape)
        {
            if (!bCopieFaite && nAlea(20) == 0)
            {
                nSiteCopie = nAlea(NB_SITES);
                if (bRecu[nSiteCopie])
                {
                    Copie = CopieSite(&Site(nSiteCopie));
                    EtatCopie = Modele.EtatSite(nSiteCopie);
                    std::copy(std::begin(tabBase), std::end(tabBase), tabBaseCopie);
                    std::copy(std::begin(tabBaseSeule), std::end(tabBaseSeule), tabBaseSeuleCopie);
                    bCopieFaite = true;
                    Journal << " " << nSiteCopie << " copied\n";
                }
            }
            else if (Copie && nAlea(8) == 0 && !bRestaure(nEtape))
                return false;
            else if (nReculs < 3 && nAlea(30) == 0)
            {
                // A device's clock put back an hour or two (a flat battery).
                const int n = nAlea(NB_SITES);
                tabRetard[n] = tabRetard[n] / 10 * 10 +
                               3600u * static_cast<uint32_t>(1 + nAlea(2)) +
                               static_cast<uint32_t>(++nReculs);
                ++m_nReculs;
                Journal << " " << n << "'s clock put back to " << m_nHeure - tabRetard[n] << "\n";
            }
            const int nSite = nAlea(NB_SITES);
            const int nOperation = nAlea(10);
            if (nOperation < 4)
            {
                // Between the master and a subscriber, in either direction; a subscriber sends
                // only once it received. Made and delivered, lost, held back, an exchange held
                // back delivered, or one delivered again.
                const int nAbonne = 1 + nAlea(NB_SITES - 1);
                const bool bVersMaitre = bRecu[nAbonne] && nAlea(2) == 0;
                const int nDe = bVersMaitre ? nAbonne : 0;
                const int nVers = bVersMaitre ? 0 : nAbonne;
                const int nMode = nAlea(12);
                stEchange E;
                if (nMode == 3 && !tabEnAttente.empty())
                {
                    const auto it =
                        tabEnAttente.begin() + nAlea(static_cast<int>(tabEnAttente.size()));
                    E = *it;
                    tabEnAttente.erase(it);
                    if (!bLivre(E))
                        return false;
                }
                else if (nMode == 4 && !tabLivres.empty())
                {
                    E = tabLivres[static_cast<size_t>(nAlea(static_cast<int>(tabLivres.size())))];
                    if (!bLivre(E))
                        return false;
                }
                else if (!bFait(nDe, nVers, E))
                    return false;
                else if (nMode == 0)
                    Journal << " lost " << nDe << ">" << nVers << " #" << E.nRang << "\n";
                else if (nMode <= 2)
                {
                    Journal << " held " << nDe << ">" << nVers << " #" << E.nRang << "\n";
                    tabEnAttente.push_back(E);
                }
                else if (!bLivre(E))
                    return false;
                continue;
            }
            Sur(nSite);
            // Articles now and then, a subscriber's even before its first exchange (which is
            // then refused until its user deletes them).
            const bool bArticle = nAlea(3) == 0;
            if (bArticle)
            {
                const std::vector<std::string> tab = Modele.Articles(nSite);
                const bool bNouveau = tab.empty() || nAlea(3) == 0;
                // Now and then under the identifier of an article another site holds and this
                // one does not know of, as a peer that lets such records through does: the two
                // records, under one identifier, meet in exchanges that cross, or are lost.
                if (bNouveau && bRecu[nSite] && nAlea(6) == 0)
                {
                    std::vector<std::string> tabId;
                    for (int n = 0; n < NB_SITES; ++n)
                    {
                        for (const std::string& sAutre : Modele.Articles(n))
                        {
                            const std::string& sId = Modele.pVivante(n, sAutre)->sNotes;
                            if (!Modele.bConnue(nSite, sAutre) &&
                                !Modele.bIdentifiantTenu(nSite, sId))
                                tabId.push_back(sId);
                        }
                    }
                    if (!tabId.empty())
                    {
                        EcritArticle(
                            nSite, "a" + std::to_string(nArticles++), "l" + std::to_string(nEtape),
                            tabId[static_cast<size_t>(nAlea(static_cast<int>(tabId.size())))]);
                        continue;
                    }
                }
                const std::string sRecord =
                    bNouveau ? "a" + std::to_string(nArticles++)
                             : tab[static_cast<size_t>(nAlea(static_cast<int>(tab.size())))];
                const stVersion Avant = bNouveau ? stVersion{} : *Modele.pVivante(nSite, sRecord);
                const std::u16string sCle16 = PlatformDepuisUtf8(Avant.sCle);
                if (bNouveau || nOperation < 7)
                {
                    const std::string sCle =
                        bNouveau ? "r" + std::to_string(nClesArticles++) : Avant.sCle;
                    const std::string sLibelle = "l" + std::to_string(nEtape);
                    Ecrit(Site(nSite), u"Article",
                          {{u"Cle", Texte(PlatformDepuisUtf8(sCle).c_str())},
                           {u"Libelle", Texte(PlatformDepuisUtf8(sLibelle).c_str())}});
                    const std::string sId = sLit(u"Article", u"ID");
                    const std::string sSupprime =
                        bNouveau ? Modele.sArticleSupprime(nSite, sId) : "";
                    const std::string& sNom = sSupprime.empty() ? sRecord : sSupprime;
                    Journal << " " << nSite << " writes " << sNom << " " << sCle << "=" << sLibelle
                            << "/" << sId << (sSupprime.empty() ? "" : " (over its deletion)")
                            << "\n";
                    Modele.Edite(nSite, sNom, false, sCle, sLibelle, sId, nTemps());
                }
                else if (nOperation < 9)
                {
                    Supprime(Site(nSite), u"Article", Texte(sCle16.c_str()));
                    Journal << " " << nSite << " deletes " << sRecord << " (" << Avant.sCle
                            << ")\n";
                    Modele.Edite(nSite, sRecord, true, Avant.sCle, "", "", nTemps());
                }
                else
                {
                    // A new key no site ever gave.
                    const std::string sCle = "r" + std::to_string(nClesArticles++);
                    Ouvre(Site(nSite));
                    Avance();
                    CValeurEssai Cle(Texte(sCle16.c_str()));
                    if (C(250, u"Article", u"Cle", Cle.p(), 0x4000) != 1 ||
                        !bEcrit(u"Article", u"Cle", Texte(PlatformDepuisUtf8(sCle).c_str())) ||
                        C(97, u"Article", 0, 0, 1024) != 1)
                        return bEchec("re-keying " + sRecord + ": " + sDerniereErreur());
                    Journal << " " << nSite << " re-keys " << sRecord << " " << Avant.sCle << " to "
                            << sCle << "\n";
                    Modele.Edite(nSite, sRecord, false, sCle, Avant.sNom, Avant.sNotes, nTemps());
                }
            }
            else
            {
                const std::string sCle = "c" + std::to_string(nAlea(NB_CLES));
                const std::u16string sCle16 = PlatformDepuisUtf8(sCle);
                const stVersion* pLocale = Modele.pVivante(nSite, sCle);
                // A side does not make a client again under a code it deleted: whether the
                // partner then sees a new record or a change depends on whether the deletion
                // reached it first, which the model does not follow.
                if (pLocale == nullptr && Modele.bConnue(nSite, sCle))
                    continue;
                if (nOperation < 7 || pLocale == nullptr)
                    EcritClient(nSite, sCle, nEtape);
                else if (nOperation < 9)
                {
                    Supprime(Site(nSite), u"Client", Texte(sCle16.c_str()));
                    Journal << " " << nSite << " deletes " << sCle << "\n";
                    Modele.Edite(nSite, sCle, true, sCle, "", "", nTemps());
                }
                else
                {
                    // A client has no identifier: a new code makes another record. Half the time
                    // the code is one of the pool this side never had, and the record takes that
                    // code's mail (another site may have made a client of that code, which it
                    // then meets); otherwise a code no site ever gave, and the record keeps its
                    // mail.
                    // A client another site made under the same code meanwhile would hold the
                    // same mail: the two stay apart for good, as their users made them. Rarely.
                    if (Modele.bAutreRecord(nSite, sCle) && nAlea(4) != 0)
                        continue;
                    std::string sNouvelle = "c" + std::to_string(nCodes++);
                    const stVersion Ancienne = *pLocale;
                    std::string sMail = Ancienne.sMail;
                    for (int n = 0; n < NB_CLES && nAlea(2) == 0; ++n)
                    {
                        const std::string s = "c" + std::to_string((nAlea(NB_CLES) + n) % NB_CLES);
                        if (!Modele.bConnue(nSite, s) && !Modele.bMailTenu(nSite, "e" + s))
                        {
                            sNouvelle = s;
                            sMail = "e" + s;
                            break;
                        }
                    }
                    // Often another client of the site changes, or comes, in the same exchange:
                    // the new code's record, refused while the old one holds the mail, is tried
                    // again once the deletions ran, and must be the one tried.
                    const std::string sAutre = "c" + std::to_string(nAlea(NB_CLES));
                    if (nAlea(3) != 0 && sAutre != sCle && sAutre != sNouvelle &&
                        (Modele.pVivante(nSite, sAutre) != nullptr ||
                         !Modele.bConnue(nSite, sAutre)))
                        EcritClient(nSite, sAutre, nEtape);
                    Ouvre(Site(nSite));
                    Avance();
                    CValeurEssai Code(Texte(sCle16.c_str()));
                    if (C(250, u"Client", u"Code", Code.p(), 0x4000) != 1 ||
                        !bEcrit(u"Client", u"Code", Texte(PlatformDepuisUtf8(sNouvelle).c_str())) ||
                        !bEcrit(u"Client", u"Mail", Texte(PlatformDepuisUtf8(sMail).c_str())) ||
                        C(97, u"Client", 0, 0, 1024) != 1)
                        return bEchec("recoding " + sCle + ": " + sDerniereErreur());
                    Journal << " " << nSite << " recodes " << sCle << " to " << sNouvelle << "@"
                            << sMail << "\n";
                    Modele.Edite(nSite, sCle, true, sCle, "", "", nTemps());
                    Modele.Edite(nSite, sNouvelle, false, sNouvelle, Ancienne.sNom, Ancienne.sNotes,
                                 nTemps(), sMail);
                }
            }
            if (::testing::Test::HasFatalFailure())
                return false;
        }
        // Closing rounds, nothing held back or lost: every change reaches every site. A
        // subscriber that never received has its user delete what its first exchange refuses.
        for (int nAbonne = 1; nAbonne < NB_SITES; ++nAbonne)
        {
            if (!bRecu[nAbonne])
                Vide(nAbonne);
        }
        for (int nTour = 0; nTour < NB_TOURS_FINAUX; ++nTour)
        {
            for (int nSens : {0, 1})
            {
                for (int nAbonne = 1; nAbonne < NB_SITES; ++nAbonne)
                {
                    stEchange E;
                    if ((nSens == 1 || bRecu[nAbonne]) &&
                        (!bFait(nSens == 0 ? nAbonne : 0, nSens == 0 ? 0 : nAbonne, E) ||
                         !bLivre(E)))
                        return false;
                }
            }
        }
        // Records still kept apart stay so, each site holding what the model says, every call
        // between those sites answering false: their users settle them.
        if (Modele.bApart())
        {
            ++m_nApartSignales;
            return true;
        }
        const Contenu Maitre = Lus(0);
        for (int nSite = 1; nSite < NB_SITES; ++nSite)
        {
            if (Lus(nSite) != Maitre)
            {
                ++m_nApartMuets;
                return bEchec("site " + std::to_string(nSite) + " apart while every closing " +
                              "call answered true: " + sContenu(Lus(nSite)) + "\n  master " +
                              sContenu(Maitre));
            }
        }
        return true;
    }

    void Tours(int32_t nPolitique, std::initializer_list<uint32_t> tabGraines)
    {
        m_pszSchema = SCHEMA_MODELE;
        m_pszListe = u"Client\r\nArticle";
        const uint32_t nTours = nEnv("QZ_RPL_MODELE_TOURS", 0);
        const uint32_t nGraine = nEnv("QZ_RPL_MODELE_GRAINE", 1);
        std::vector<uint32_t> tab(tabGraines);
        if (nTours != 0)
        {
            tab.clear();
            for (uint32_t i = 0; i < nTours; ++i)
                tab.push_back(nGraine + i);
        }
        const auto Debut = std::chrono::steady_clock::now();
        // Every run is made, each failing one saying its seed, until a helper's assertion fails.
        uint32_t nEchecs = 0;
        for (uint32_t n : tab)
        {
            if (!bTour(nPolitique, n))
                ++nEchecs;
            if (::testing::Test::HasFatalFailure())
                return;
        }
        if (nTours != 0)
            std::printf(
                "policy %d: %u runs, %u failed (%u apart while every closing call answered true), "
                "%u ending with records kept apart and reported, %u with a side restored; %u "
                "clocks put back, %u exchanges made before a recreation delivered, %u articles "
                "written under another's identifier; in %.1f s\n",
                nPolitique, nTours, nEchecs, m_nApartMuets, m_nApartSignales, m_nRestaurations,
                m_nReculs, m_nPerimes, m_nIdentifiantsDonnes,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - Debut).count());
    }

    // Runs ending apart: with records kept apart (every call between those sites answering
    // false), or while every closing call answered true.
    uint32_t m_nApartSignales = 0;
    uint32_t m_nApartMuets = 0;
    uint32_t m_nRestaurations = 0;
    uint32_t m_nReculs = 0;
    uint32_t m_nPerimes = 0;
    uint32_t m_nIdentifiantsDonnes = 0;
};

// Seeds 13, 17 and 18 each put a side back from a copy and recreate its subscribers; between them
// they deliver exchanges made before a recreation, put clocks back, and write articles under
// another's identifier, which 18 keeps apart to the end.
TEST_F(ModeleRPLTest, MasterFirstAgreesWithTheModel)
{
    Tours(1, {13, 17, 18});
}

TEST_F(ModeleRPLTest, SubscriberFirstAgreesWithTheModel)
{
    Tours(2, {13, 17, 18});
}

TEST_F(ModeleRPLTest, MostRecentAgreesWithTheModel)
{
    Tours(3, {13, 17, 18});
}
} // namespace
