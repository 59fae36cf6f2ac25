// The large binaries of a store of format 3, each in a file of its own in the folder
// "<store>.valeurs" beside the store file: written and synced once, before the commit that names
// it; shared by a copy through a second name (a hard link) rather than written again; removed
// once the commit that drops its last name is done.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using OctetsMapi = std::vector<unsigned char>;

// A value's file held open: its bytes stay readable once its name is gone.
class CFichierOuvert
{
public:
    explicit CFichierOuvert(int nDescripteur) : m_nDescripteur(nDescripteur) {}
    ~CFichierOuvert();
    CFichierOuvert(const CFichierOuvert&) = delete;
    CFichierOuvert& operator=(const CFichierOuvert&) = delete;

    // A file by path (null when it cannot be opened, bAbsent telling a missing one).
    static std::shared_ptr<CFichierOuvert> pOuvre(const std::string& sChemin, bool& bAbsent);
    // All its bytes, at most nMax.
    bool bLit(size_t nMax, OctetsMapi& o) const;
    // Up to n bytes from a position (fewer at its end): false on a failure.
    bool bLitA(size_t nPosition, unsigned char* p, size_t n, size_t& nLus) const;

private:
    int m_nDescripteur;
};

class CFichiersValeurs
{
public:
    explicit CFichiersValeurs(std::string sDossier) : m_sDossier(std::move(sDossier)) {}

    // Whether a name read from the store is one this class makes ("<object>-<id>-<16 hex>"),
    // so that no name from a file ever leaves the folder.
    static bool bNomValide(const std::string& sNom);
    std::string sChemin(const std::string& sNom) const { return m_sDossier + "/" + sNom; }
    // Whether the folder is missing or a folder: a link in its place (or anything else) is
    // refused, never followed out of the device root.
    bool bDossierSur() const;

    // Within the store's write transaction: a new file for property nId of object nObjet, whose
    // name is noted in the folder's journal before it is made. A second name of sSource when it
    // is given and holds as many bytes, else the bytes of pOctets, else a copy of those of
    // pOuvert (sSource held open), else of sSource's.
    bool bPose(int64_t nObjet, uint32_t nId, const std::string& sSource,
               const CFichierOuvert* pOuvert, const OctetsMapi* pOctets, std::string& sNom);
    // The bytes of a file, at most nMax of them; false when it is missing, too long or unreadable
    // (bAbsent then tells a missing file).
    bool bLit(const std::string& sNom, size_t nMax, OctetsMapi& o, bool& bAbsent) const;
    // A name the transaction dropped, removed once it is committed.
    void Oublie(const std::string& sNom) { m_tabOublies.push_back(sNom); }
    // Before the commit: the folder's new names made durable.
    bool bAvantValidation();
    // After the commit: the names dropped are removed. After a rollback: the files made go.
    void Fin(bool bValidee);

    // Each name the journal holds (files a transaction made, committed or not) handed to Traite,
    // in order, and the journal emptied: called under the store's write lock, when no other
    // transaction makes files. False when it is empty, cannot be read whole, or Traite stopped
    // (false): the journal is then kept, every name in it.
    bool bJournal(const std::function<bool(const std::string&)>& Traite) const;
    void VideJournal() const;
    // A file no row names any more.
    void Supprime(const std::string& sNom) const;

    // The same, by path.
    static bool bLitChemin(const std::string& sChemin, size_t nMax, OctetsMapi& o, bool& bAbsent);

private:
    std::string m_sDossier;
    std::vector<std::string> m_tabCrees;
    std::vector<std::string> m_tabOublies;
    bool m_bDossierChange = false;
};
