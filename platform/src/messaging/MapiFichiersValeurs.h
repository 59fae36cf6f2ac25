// The large binaries of a store of format 3, each in a file of its own in the folder
// "<store>.valeurs" beside the store file: written and synced once, before the commit that names
// it; shared by a copy through a second name (a hard link) rather than written again; removed
// once the commit that drops its last name is done.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using OctetsMapi = std::vector<unsigned char>;

// What the row naming a value's file keeps of its bytes (stores of format 4): their number and
// their checksum, computed while they were written.
struct stControleValeur
{
    bool bConnu = false;
    uint64_t nTaille = 0;
    uint64_t nSomme = 0;
};

// The checksum of a value's bytes, fed in order in pieces of any size: four lanes of 64-bit words,
// each word mixed in by an odd multiplication, so that any change of one word changes the sum,
// at a cost well below a copy of the bytes.
class CSommeValeur
{
public:
    void Ajoute(const unsigned char* p, size_t n);
    uint64_t nValeur() const;
    uint64_t nOctets() const { return m_nOctets; }
    static stControleValeur Controle(const unsigned char* p, size_t n);

private:
    static void Bloc(uint64_t* pVoies, const unsigned char* p);

    uint64_t m_tabVoies[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                              0x27D4EB2F165667C5ull};
    unsigned char m_tabReste[32] = {};
    size_t m_nReste = 0;
    uint64_t m_nOctets = 0;
};

// A value's file held open: its bytes stay readable once its name is gone. Checked when it is
// opened, for every read of it, whole or through a stream: a regular file no larger than a value
// may be, of the size its row gives when it gives one. Then each read checks the bytes it answers
// against the checksum (another process may change the file in place at any time): a whole read,
// its own; a stream, the sum it keeps of its reads from its first byte, at the read that reaches
// the end (the whole file then, if it did not read in order). A file that failed is held all the
// same and answers every later read as damaged.
class CFichierOuvert
{
public:
    CFichierOuvert(int nDescripteur, uint64_t nTaille, const stControleValeur& Controle,
                   bool bCorrompu)
        : m_nDescripteur(nDescripteur), m_nTaille(nTaille), m_Controle(Controle),
          m_bCorrompu(bCorrompu)
    {
    }
    ~CFichierOuvert();
    CFichierOuvert(const CFichierOuvert&) = delete;
    CFichierOuvert& operator=(const CFichierOuvert&) = delete;

    // A file by path (null when it cannot be opened, bAbsent telling a missing one).
    static std::shared_ptr<CFichierOuvert> pOuvre(const std::string& sChemin,
                                                  const stControleValeur& Controle, bool& bAbsent);
    const stControleValeur& Controle() const { return m_Controle; }
    // All its bytes; false on a failure, bCorrompu telling damage (other bytes than written).
    bool bLit(OctetsMapi& o, bool& bCorrompu);
    // Up to n bytes from a position (fewer at its end, never past the size checked at its
    // opening), for a reader that keeps Somme from its first read: false on a failure; the read
    // that reaches the end checks the checksum.
    bool bLitA(size_t nPosition, unsigned char* p, size_t n, size_t& nLus, bool& bCorrompu,
               CSommeValeur& Somme);

private:
    // Reads [nPosition, nPosition + n) whole.
    bool bLitTout(size_t nPosition, unsigned char* p, size_t n) const;
    // The bytes checked against their checksum, those fed to Somme in order first (the file read
    // again when they are not all of them): false when they differ.
    bool bSommeJuste(CSommeValeur& Somme) const;

    int m_nDescripteur;
    uint64_t m_nTaille;
    stControleValeur m_Controle;
    std::mutex m_Verrou;
    bool m_bCorrompu;
};

class CFichiersValeurs
{
public:
    // bControle: the store's rows keep each file's size and checksum beside its name (format 4).
    CFichiersValeurs(std::string sDossier, bool bControle)
        : m_sDossier(std::move(sDossier)), m_bControle(bControle)
    {
    }

    // Whether a name read from the store is one this class makes ("<object>-<id>-<16 hex>"),
    // so that no name from a file ever leaves the folder.
    static bool bNomValide(const std::string& sNom);
    std::string sChemin(const std::string& sNom) const { return m_sDossier + "/" + sNom; }
    // Whether the folder is missing or a folder: a link in its place (or anything else) is
    // refused, never followed out of the device root.
    bool bDossierSur() const;
    bool bControle() const { return m_bControle; }

    // The value of a row naming a file: the name alone, or with the store's control of its bytes
    // ("<name>:<size>:<16 hexadecimal digits>"). Any other form is damage (false).
    bool bLitLigne(const std::string& sValeur, std::string& sNom, stControleValeur& Controle) const;
    std::string sLigne(const std::string& sNom, const stControleValeur& Controle) const;

    // Within the store's write transaction: a new file for property nId of object nObjet, whose
    // name is noted in the folder's journal before it is made. A second name of sSource when it
    // is given and holds as many bytes, else the bytes of pOctets, else a copy of those of
    // pOuvert (sSource held open), else of sSource's. Controle: the new file's size and checksum,
    // taken from pOctets, else from the source's (pOuvert's, else pSource), else from the bytes
    // read.
    bool bPose(int64_t nObjet, uint32_t nId, const std::string& sSource, CFichierOuvert* pOuvert,
               const OctetsMapi* pOctets, const stControleValeur* pSource, std::string& sNom,
               stControleValeur& Controle);
    // The bytes of a file, checked; false when it is missing, damaged or unreadable (bAbsent then
    // tells a missing file, bCorrompu a damaged one).
    bool bLit(const std::string& sNom, const stControleValeur& Controle, OctetsMapi& o,
              bool& bAbsent, bool& bCorrompu) const;
    // A name the transaction dropped, removed once it is committed.
    void Oublie(const std::string& sNom) { m_tabOublies.push_back(sNom); }
    // Before the commit: the folder's new names made durable.
    bool bAvantValidation();
    // After the commit: the names dropped are removed. After a rollback: the files made go.
    void Fin(bool bValidee);
    // After a commit that failed: the files made stay, to the journal that names them.
    void Garde() { m_tabCrees.clear(); }

    // Each name the journal holds (files a transaction made, committed or not) handed to Traite,
    // in order, and the journal emptied: called under the store's write lock, when no other
    // transaction makes files. False when it is empty, cannot be read whole, or Traite stopped
    // (false): the journal is then kept, every name in it.
    bool bJournal(const std::function<bool(const std::string&)>& Traite) const;
    void VideJournal() const;
    // A file no row names any more.
    void Supprime(const std::string& sNom) const;

    // The same, by path.
    static bool bLitChemin(const std::string& sChemin, const stControleValeur& Controle,
                           OctetsMapi& o, bool& bAbsent, bool& bCorrompu);

private:
    std::string m_sDossier;
    bool m_bControle;
    std::vector<std::string> m_tabCrees;
    std::vector<std::string> m_tabOublies;
    bool m_bDossierChange = false;
};
