// Cabinets read a piece at a time and unpacked block by block (stored or MSZIP, through zlib);
// signatures through OpenSSL, the digest taken as the members are unpacked.
#include "platform/Cabinet.h"
#include "CabinetInterne.h"
#include "Interne.h"
#include "platform/DeviceRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

// Rejects empty names, names that start with a slash or backslash, and any name containing ':'. It
// then splits the name on either separator. Each part must be non-empty, must not be "." or "..",
// and must hold no control byte (below 0x20 or 0x7F). For example, "a\\b/c.txt" passes, while
// "a//b" and "a/" fail on an empty part.
bool PlatformNomMembreSur(const std::string& sNom)
{
    if (sNom.empty() || sNom[0] == '\\' || sNom[0] == '/' || sNom.find(':') != std::string::npos)
        return false;
    size_t nDebut = 0;
    for (;;)
    {
        const size_t nFin = sNom.find_first_of("\\/", nDebut);
        // On the last part nFin is npos, so the count is larger than what remains and substr takes
        // the rest of the name.
        const std::string sPartie = sNom.substr(nDebut, nFin - nDebut);
        if (sPartie.empty() || sPartie == "." || sPartie == "..")
            return false;
        for (unsigned char c : sPartie)
        {
            if (c < 0x20 || c == 0x7F)
                return false;
        }
        if (nFin == std::string::npos)
            return true;
        nDebut = nFin + 1;
    }
}

namespace
{
// Bits of the header's flags field. A cabinet with the first or second bit set is refused. The
// third bit means reserve sizes follow the fixed header.
constexpr uint16_t DRAPEAU_PRECEDENT = 0x0001;
constexpr uint16_t DRAPEAU_SUIVANT = 0x0002;
constexpr uint16_t DRAPEAU_RESERVE = 0x0004;
// Compression kinds, compared after the folder's type field is masked to its low four bits.
constexpr uint16_t COMPRESSION_AUCUNE = 0;
constexpr uint16_t COMPRESSION_MSZIP = 1;
// The largest unpacked size a block may declare. It is also the size of the deflate window carried
// from block to block.
constexpr size_t TAILLE_BLOC_MAX = 32768;
// Every block header takes at least this many bytes of the file: folders sharing their blocks
// cannot make the header walk longer than the file allows.
constexpr uint64_t TAILLE_ENTETE_BLOC = 8;
// Size of the read window used for file-backed cabinets. Larger reads go straight to pread.
constexpr size_t TAILLE_CACHE = 65536;

// Little-endian fields read one after another from the cabinet, never past its end.
class CXLecteur
{
public:
    CXLecteur(const CXCabinet& cabinet, uint64_t nPosition)
        : m_cabinet(cabinet), m_nPosition(nPosition)
    {
    }
    // Reads nOctets bytes (at most 8, the buffer's size) and builds the value little-endian. For
    // example, bytes 34 12 with nOctets 2 give 0x1234. The position moves only when the read
    // succeeds.
    template <typename T> bool bLit(T& nValeur, size_t nOctets)
    {
        uint8_t ab[8];
        if (!m_cabinet.bLit(m_nPosition, ab, nOctets))
            return false;
        uint64_t n = 0;
        for (size_t i = 0; i < nOctets; ++i)
            n |= uint64_t{ab[i]} << (8 * i);
        nValeur = static_cast<T>(n);
        m_nPosition += nOctets;
        return true;
    }
    // Moves the position even when the check fails. The result only says whether the new position
    // is still within the file; ending exactly at the end counts as within.
    bool bSaute(uint64_t nOctets)
    {
        m_nPosition += nOctets;
        return m_nPosition <= m_cabinet.nTailleFichier();
    }
    // A zero-terminated name (at most 255 bytes).
    bool bTexte(std::string& s)
    {
        // Reads up to 256 bytes, or up to the end of the file if that is nearer. The terminator
        // must lie in that window, so a name of 256 bytes or more fails.
        char ac[256];
        const size_t nMax =
            static_cast<size_t>(std::min<uint64_t>(m_cabinet.nTailleFichier() - m_nPosition, 256));
        if (!m_cabinet.bLit(m_nPosition, ac, nMax))
            return false;
        const void* pFin = std::memchr(ac, 0, nMax);
        if (pFin == nullptr)
            return false;
        s.assign(ac, static_cast<size_t>(static_cast<const char*>(pFin) - ac));
        // Steps past the name and its terminating zero.
        m_nPosition += s.size() + 1;
        return true;
    }
    uint64_t nPosition() const { return m_nPosition; }

private:
    const CXCabinet& m_cabinet;
    uint64_t m_nPosition;
};

// One folder's unpacked bytes, a block at a time: stored, or MSZIP ("CK", then deflate whose
// window goes on from the bytes before the block).
class CXFluxDossier
{
public:
    explicit CXFluxDossier(const CXCabinet& cabinet) : m_cabinet(cabinet) {}
    // inflateEnd runs only when inflateInit2 succeeded, which m_bZlib records.
    ~CXFluxDossier()
    {
        if (m_bZlib)
            inflateEnd(&m_z);
    }
    CXFluxDossier(const CXFluxDossier&) = delete;
    CXFluxDossier& operator=(const CXFluxDossier&) = delete;

    // Resets the per-folder state, including the window, so no history crosses from one folder to
    // the next. The zlib stream is created once and reused for later folders. The call returns
    // false for MSZIP when that creation failed.
    bool bCommence(uint32_t nDebut, uint16_t nBlocs, uint16_t nCompression)
    {
        m_nPositionBloc = nDebut;
        m_nBlocsRestants = nBlocs;
        m_nCompression = nCompression;
        m_nPosition = 0;
        m_nLu = 0;
        m_bloc.clear();
        m_fenetre.clear();
        if (nCompression == COMPRESSION_MSZIP && !m_bZlib)
            m_bZlib = inflateInit2(&m_z, -MAX_WBITS) == Z_OK;
        return nCompression == COMPRESSION_AUCUNE || m_bZlib;
    }
    uint64_t nPosition() const { return m_nPosition; }
    // The unpacked bytes not yet taken, at least one; false past the last block or on a block
    // that cannot be unpacked.
    bool bDisponible(const uint8_t*& p, size_t& n)
    {
        // Loops because a block may unpack to no bytes; further blocks are fetched until one
        // yields bytes or none remain.
        while (m_nLu == m_bloc.size())
        {
            if (!bBlocSuivant())
                return false;
        }
        p = m_bloc.data() + m_nLu;
        n = m_bloc.size() - m_nLu;
        return true;
    }
    // The caller must take no more than the last bDisponible offered.
    void Prend(size_t n)
    {
        m_nLu += n;
        m_nPosition += n;
    }

private:
    // A block header is 4 skipped bytes, then the 2-byte compressed size, the 2-byte unpacked size
    // and the per-block reserve. The compressed bytes follow, and m_nPositionBloc moves past them
    // to the next header.
    bool bBlocSuivant()
    {
        if (m_nBlocsRestants == 0)
            return false;
        --m_nBlocsRestants;
        CXLecteur entete(m_cabinet, m_nPositionBloc);
        uint16_t nComprime = 0, nDecompresse = 0;
        if (!entete.bSaute(4) || !entete.bLit(nComprime, 2) || !entete.bLit(nDecompresse, 2) ||
            !entete.bSaute(m_cabinet.nReserveDonnees()) || nDecompresse > TAILLE_BLOC_MAX)
            return false;
        m_comprime.resize(nComprime);
        if (!m_cabinet.bLit(entete.nPosition(), m_comprime.data(), nComprime))
            return false;
        m_nPositionBloc = entete.nPosition() + nComprime;
        m_nLu = 0;
        if (m_nCompression == COMPRESSION_AUCUNE)
        {
            if (nComprime != nDecompresse)
                return false;
            // The swap hands the stored bytes to m_bloc without a copy. m_comprime takes the old
            // block's buffer and is resized on the next call.
            m_bloc.swap(m_comprime);
        }
        else
        {
            if (nComprime < 2 || m_comprime[0] != 'C' || m_comprime[1] != 'K')
                return false;
            m_bloc.resize(nDecompresse);
            // Each block is inflated as its own raw deflate stream. The bytes unpacked before it,
            // up to 32 KiB, are given as the preset dictionary so that back-references into
            // earlier blocks resolve.
            inflateReset(&m_z);
            if (!m_fenetre.empty())
                inflateSetDictionary(&m_z, m_fenetre.data(), static_cast<uInt>(m_fenetre.size()));
            m_z.next_in = m_comprime.data() + 2;
            m_z.avail_in = nComprime - 2u;
            m_z.next_out = m_bloc.data();
            m_z.avail_out = nDecompresse;
            // A single call with Z_FINISH. Z_BUF_ERROR is accepted alongside Z_STREAM_END, but in
            // both cases the output must fill exactly the declared unpacked size.
            const int nResultat = inflate(&m_z, Z_FINISH);
            if ((nResultat != Z_STREAM_END && nResultat != Z_BUF_ERROR) || m_z.avail_out != 0)
                return false;
        }
        // The window of the next block: the last 32 KiB unpacked.
        m_fenetre.insert(m_fenetre.end(), m_bloc.begin(), m_bloc.end());
        // For example, a 30000-byte window plus a 5000-byte block makes 35000, and the first 2232
        // bytes are dropped to keep 32768.
        if (m_fenetre.size() > TAILLE_BLOC_MAX)
            m_fenetre.erase(m_fenetre.begin(),
                            m_fenetre.begin() +
                                static_cast<std::ptrdiff_t>(m_fenetre.size() - TAILLE_BLOC_MAX));
        return true;
    }

    const CXCabinet& m_cabinet;
    // File offset of the next block header to read.
    uint64_t m_nPositionBloc = 0;
    uint32_t m_nBlocsRestants = 0;
    uint16_t m_nCompression = COMPRESSION_AUCUNE;
    // Unpacked bytes of the current folder already taken. m_nLu counts the same within m_bloc
    // alone.
    uint64_t m_nPosition = 0;
    size_t m_nLu = 0;
    std::vector<uint8_t> m_comprime;
    std::vector<uint8_t> m_bloc;
    std::vector<uint8_t> m_fenetre;
    z_stream m_z{};
    bool m_bZlib = false;
};

// Feeds the low nOctets bytes of n to the digest, little-endian. For example, 5 with 4 bytes gives
// 05 00 00 00.
void Ajoute(EVP_MD_CTX* pContexte, uint64_t n, int nOctets)
{
    uint8_t ab[8];
    for (int i = 0; i < nOctets; ++i)
        ab[i] = static_cast<uint8_t>(n >> (8 * i));
    EVP_DigestUpdate(pContexte, ab, static_cast<size_t>(nOctets));
}

// The digest the signature covers, taken as the members come: SHA-512 of "QZCAB1", then for each
// member but the signature its name length (u32 LE), name, size (u64 LE) and bytes. The
// signature member's bytes are kept aside.
class CXEmpreinte : public IXReceveurMembres
{
public:
    CXEmpreinte() : m_pContexte(EVP_MD_CTX_new(), EVP_MD_CTX_free)
    {
        // Only this setup is checked. The updates made later are not, and bTermine fails when
        // m_bOk is false.
        m_bOk = m_pContexte != nullptr &&
                EVP_DigestInit_ex(m_pContexte.get(), EVP_sha512(), nullptr) == 1 &&
                EVP_DigestUpdate(m_pContexte.get(), "QZCAB1", 6) == 1;
    }
    bool bDebut(const stMembreCabinet& membre) override
    {
        // The signature member stays out of the digest entirely, its name and size included.
        m_bSignature = membre.sNom == MEMBRE_SIGNATURE_CABINET;
        if (m_bSignature)
            return true;
        Ajoute(m_pContexte.get(), membre.sNom.size(), 4);
        EVP_DigestUpdate(m_pContexte.get(), membre.sNom.data(), membre.sNom.size());
        Ajoute(m_pContexte.get(), membre.nTaille, 8);
        return true;
    }
    bool bOctets(const uint8_t* pOctets, size_t nOctets) override
    {
        if (m_bSignature)
            m_signature.insert(m_signature.end(), pOctets, pOctets + nOctets);
        else
            EVP_DigestUpdate(m_pContexte.get(), pOctets, nOctets);
        return true;
    }
    bool bFin() override { return true; }
    // 64 bytes is the SHA-512 length. Any other length reported by OpenSSL counts as failure.
    bool bTermine(uint8_t abEmpreinte[64])
    {
        unsigned int nTaille = 0;
        return m_bOk && EVP_DigestFinal_ex(m_pContexte.get(), abEmpreinte, &nTaille) == 1 &&
               nTaille == 64;
    }
    const std::vector<uint8_t>& Signature() const { return m_signature; }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_pContexte;
    bool m_bOk = false;
    bool m_bSignature = false;
    std::vector<uint8_t> m_signature;
};
} // namespace

// Builds the key under which bOuvreTables spots duplicate members. The name is passed through
// PlatformPlie and every '/' becomes '\\', so "a/b" and "a\\b" collide.
std::u16string PlatformPlaceMembre(const std::string& sNom)
{
    std::u16string sPlace = PlatformPlie(PlatformDepuisUtf8(sNom));
    std::replace(sPlace.begin(), sPlace.end(), u'/', u'\\');
    return sPlace;
}

CXCabinet::~CXCabinet()
{
    if (m_nDescripteur >= 0)
        close(m_nDescripteur);
}

// The size comes from fstat on the opened descriptor, and anything but a regular file is refused.
bool CXCabinet::bOuvreFichier(const std::string& sChemin)
{
    // A pipe under the name is opened without waiting for a writer, then refused as no file.
    m_nDescripteur = open(sChemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat etat;
    if (m_nDescripteur < 0 || fstat(m_nDescripteur, &etat) != 0 || !S_ISREG(etat.st_mode))
        return Echec(ERROR_FILE_NOT_FOUND, false);
    m_nTailleFichier = static_cast<uint64_t>(etat.st_size);
    return bOuvre();
}

// Only the pointer is kept, and bLit copies from it later. The bytes must therefore outlive every
// read from this cabinet.
bool CXCabinet::bOuvreMemoire(const uint8_t* pOctets, size_t nTaille)
{
    m_pOctets = pOctets;
    m_nTailleFichier = nTaille;
    return bOuvre();
}

bool CXCabinet::bLit(uint64_t nPosition, void* pTampon, size_t n) const
{
    // Checked as position, then the room left, so that nothing overflows. For example, with a size
    // of 100, position 98 and n 4, only 2 bytes remain and the read fails.
    if (nPosition > m_nTailleFichier || m_nTailleFichier - nPosition < n)
        return false;
    if (n == 0)
        return true;
    if (m_pOctets != nullptr)
    {
        std::memcpy(pTampon, m_pOctets + nPosition, n);
        return true;
    }
    // Fields are read a few bytes at a time: a window of the file serves them.
    if (nPosition < m_nDebutCache || nPosition + n > m_nDebutCache + m_cache.size())
    {
        if (n > TAILLE_CACHE)
            return pread(m_nDescripteur, pTampon, n, static_cast<off_t>(nPosition)) ==
                   static_cast<ssize_t>(n);
        // The new window starts at the requested position and holds up to 64 KiB, or whatever
        // remains of the file if less.
        m_cache.resize(
            static_cast<size_t>(std::min<uint64_t>(TAILLE_CACHE, m_nTailleFichier - nPosition)));
        if (pread(m_nDescripteur, m_cache.data(), m_cache.size(), static_cast<off_t>(nPosition)) !=
            static_cast<ssize_t>(m_cache.size()))
        {
            // Emptied after a failed read so that a stale window start cannot match a later
            // request.
            m_cache.clear();
            return false;
        }
        m_nDebutCache = nPosition;
    }
    std::memcpy(pTampon, m_cache.data() + (nPosition - m_nDebutCache), n);
    return true;
}

// On failure the member list is emptied, so a cabinet that failed to open lists no members.
bool CXCabinet::bOuvre()
{
    m_dossiers.clear();
    m_membres.clear();
    if (!bOuvreTables())
    {
        m_membres.clear();
        return Echec(ERROR_BAD_FORMAT, false);
    }
    return true;
}

bool CXCabinet::bOuvreTables()
{
    char acSignature[4];
    CXLecteur entete(*this, 4);
    uint32_t nFichiers32 = 0;
    uint16_t nDossiers = 0, nFichiers = 0, nDrapeaux = 0;
    // The signature is at offset 0. From offset 4, twelve bytes are skipped, and the first member
    // entry's offset is read at 16. Six bytes are then skipped, and the folder count, member count
    // and flags are read at 26, 28 and 30. The reader ends at 36.
    if (!bLit(0, acSignature, 4) || std::memcmp(acSignature, "MSCF", 4) != 0 ||
        !entete.bSaute(12) || !entete.bLit(nFichiers32, 4) || !entete.bSaute(6) ||
        !entete.bLit(nDossiers, 2) || !entete.bLit(nFichiers, 2) || !entete.bLit(nDrapeaux, 2) ||
        !entete.bSaute(4))
        return false;
    // Cabinets spread over several files are not installation cabinets.
    if ((nDrapeaux & (DRAPEAU_PRECEDENT | DRAPEAU_SUIVANT)) != 0)
        return false;
    if ((nDrapeaux & DRAPEAU_RESERVE) != 0)
    {
        uint16_t nReserveEntete = 0;
        // A 2-byte header reserve, a 1-byte per-folder reserve and a 1-byte per-block reserve,
        // followed by the header reserve itself.
        if (!entete.bLit(nReserveEntete, 2) || !entete.bLit(m_nReserveDossier, 1) ||
            !entete.bLit(m_nReserveDonnees, 1) || !entete.bSaute(nReserveEntete))
            return false;
    }
    // Folders, and what their blocks unpack to as the block headers say, before anything is
    // unpacked.
    uint64_t nTotal = 0;
    uint64_t nBlocsTotal = 0;
    for (uint16_t d = 0; d < nDossiers; ++d)
    {
        stDossier dossier;
        // A folder entry is its first block's file offset, its block count, its compression type
        // and the per-folder reserve.
        if (!entete.bLit(dossier.nDebut, 4) || !entete.bLit(dossier.nBlocs, 2) ||
            !entete.bLit(dossier.nCompression, 2) || !entete.bSaute(m_nReserveDossier))
            return false;
        dossier.nCompression &= 0x0F;
        nBlocsTotal += dossier.nBlocs;
        if ((dossier.nCompression != COMPRESSION_AUCUNE &&
             dossier.nCompression != COMPRESSION_MSZIP) ||
            nBlocsTotal * TAILLE_ENTETE_BLOC > m_nTailleFichier)
            return false;
        CXLecteur blocs(*this, dossier.nDebut);
        // Walks the folder's block headers without unpacking, summing the declared unpacked sizes.
        // The total over all folders is bounded by TAILLE_MAX_CABINET.
        for (uint16_t b = 0; b < dossier.nBlocs; ++b)
        {
            uint16_t nComprime = 0, nDecompresse = 0;
            if (!blocs.bSaute(4) || !blocs.bLit(nComprime, 2) || !blocs.bLit(nDecompresse, 2) ||
                !blocs.bSaute(m_nReserveDonnees) || !blocs.bSaute(nComprime) ||
                nDecompresse > TAILLE_BLOC_MAX || (nTotal += nDecompresse) > TAILLE_MAX_CABINET)
                return false;
            dossier.nTaille += nDecompresse;
        }
        m_dossiers.push_back(dossier);
    }
    // Members: in cabinet order, each after the one before it, so that one pass unpacks them.
    CXLecteur fichiers(*this, nFichiers32);
    std::set<std::u16string> places;
    for (uint16_t f = 0; f < nFichiers; ++f)
    {
        stMembreCabinet membre;
        // A member entry is its size, its offset within the folder's unpacked bytes and its folder
        // index, then 6 skipped bytes and the name. The member must end within its folder and have
        // a name that passes the checks and whose key is not already taken.
        if (!fichiers.bLit(membre.nTaille, 4) || !fichiers.bLit(membre.nDecalage, 4) ||
            !fichiers.bLit(membre.nDossier, 2) || !fichiers.bSaute(6) ||
            !fichiers.bTexte(membre.sNom) || membre.nDossier >= m_dossiers.size() ||
            uint64_t{membre.nDecalage} + membre.nTaille > m_dossiers[membre.nDossier].nTaille ||
            !PlatformNomMembreSur(membre.sNom) ||
            !places.insert(PlatformPlaceMembre(membre.sNom)).second)
            return false;
        if (!m_membres.empty())
        {
            const stMembreCabinet& precedent = m_membres.back();
            // Folder indexes may not decrease, and within one folder a member may not start before
            // the previous one ends. For example, after offset 100 with size 50, the next member
            // must start at 150 or later.
            if (membre.nDossier < precedent.nDossier ||
                (membre.nDossier == precedent.nDossier &&
                 membre.nDecalage < uint64_t{precedent.nDecalage} + precedent.nTaille))
                return false;
        }
        m_membres.push_back(std::move(membre));
    }
    return true;
}

// One stream serves the whole pass and restarts only when the folder changes. The ordering checked
// at opening keeps nDecalage at or past the stream position, and any gap is unpacked and thrown
// away.
bool CXCabinet::bDepaquette(IXReceveurMembres& receveur)
{
    CXFluxDossier flux(*this);
    // At -1, the first member always starts its folder.
    int32_t nDossierCourant = -1;
    const auto bPrend = [&flux](uint64_t nOctets, IXReceveurMembres* pReceveur) {
        while (nOctets > 0)
        {
            const uint8_t* p = nullptr;
            size_t n = 0;
            if (!flux.bDisponible(p, n))
                return Echec(ERROR_BAD_FORMAT, false);
            // Clamped to what this member still needs; the stream keeps the rest for the next
            // member.
            n = static_cast<size_t>(std::min<uint64_t>(n, nOctets));
            if (pReceveur != nullptr && !pReceveur->bOctets(p, n))
                return false;
            flux.Prend(n);
            nOctets -= n;
        }
        return true;
    };
    for (const stMembreCabinet& membre : m_membres)
    {
        if (membre.nDossier != nDossierCourant)
        {
            const stDossier& dossier = m_dossiers[membre.nDossier];
            if (!flux.bCommence(dossier.nDebut, dossier.nBlocs, dossier.nCompression))
                return Echec(ERROR_NOT_ENOUGH_MEMORY, false);
            nDossierCourant = membre.nDossier;
        }
        // A receiver that returns false ends the pass without setting a last error here.
        if (!bPrend(membre.nDecalage - flux.nPosition(), nullptr) || !receveur.bDebut(membre) ||
            !bPrend(membre.nTaille, &receveur) || !receveur.bFin())
            return false;
    }
    return true;
}

namespace
{
// The members, as they are unpacked, to the digest and to another receiver.
class CXDouble : public IXReceveurMembres
{
public:
    CXDouble(CXEmpreinte& empreinte, IXReceveurMembres* pAutre)
        : m_empreinte(empreinte), m_pAutre(pAutre)
    {
    }
    // The digest sees each call first; the other receiver, when there is one, sees it second.
    bool bDebut(const stMembreCabinet& membre) override
    {
        return m_empreinte.bDebut(membre) && (m_pAutre == nullptr || m_pAutre->bDebut(membre));
    }
    bool bOctets(const uint8_t* pOctets, size_t nOctets) override
    {
        return m_empreinte.bOctets(pOctets, nOctets) &&
               (m_pAutre == nullptr || m_pAutre->bOctets(pOctets, nOctets));
    }
    bool bFin() override { return m_empreinte.bFin() && (m_pAutre == nullptr || m_pAutre->bFin()); }

private:
    CXEmpreinte& m_empreinte;
    IXReceveurMembres* m_pAutre;
};
} // namespace

// The other receiver gets every member's bytes as they are unpacked, before the signature is
// checked. Only a true result says they were signed.
bool PlatformDepaquetteSigne(CXCabinet& cabinet, IXReceveurMembres* pReceveur, const BYTE* pCle,
                             DWORD nCle)
{
    // An unsigned cabinet is refused before anything of it is unpacked.
    const auto& membres = cabinet.Membres();
    const auto itSignature =
        std::find_if(membres.begin(), membres.end(), [](const stMembreCabinet& membre) {
            return membre.sNom == MEMBRE_SIGNATURE_CABINET;
        });
    if (itSignature == membres.end())
        return Echec(static_cast<DWORD>(TRUST_E_NOSIGNATURE), false);
    // The signature member must be exactly 64 bytes long.
    if (itSignature->nTaille != 64)
        return Echec(static_cast<DWORD>(TRUST_E_BAD_DIGEST), false);
    CXEmpreinte empreinte;
    CXDouble receveur(empreinte, pReceveur);
    uint8_t abEmpreinte[64];
    if (!cabinet.bDepaquette(receveur))
        return false;
    if (!empreinte.bTermine(abEmpreinte))
        return Echec(static_cast<DWORD>(TRUST_E_BAD_DIGEST), false);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pCleOuverte(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pCle, nCle), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> pContexte(EVP_MD_CTX_new(),
                                                                      EVP_MD_CTX_free);
    const std::vector<uint8_t>& signature = empreinte.Signature();
    const bool bValide =
        pCleOuverte != nullptr && pContexte != nullptr &&
        EVP_DigestVerifyInit(pContexte.get(), nullptr, nullptr, nullptr, pCleOuverte.get()) == 1 &&
        EVP_DigestVerify(pContexte.get(), signature.data(), signature.size(), abEmpreinte,
                         sizeof(abEmpreinte)) == 1;
    return bValide || Echec(static_cast<DWORD>(TRUST_E_BAD_DIGEST), false);
}

BOOL VerifieSignatureCabinet(LPCWSTR pszCabinet, const BYTE* pCle, DWORD nCle)
{
    // The key must be exactly TAILLE_CLE_CABINET bytes long.
    if (pszCabinet == nullptr || pCle == nullptr || nCle != TAILLE_CLE_CABINET)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    try
    {
        const std::string sChemin = PlatformCheminNatif(pszCabinet);
        CXCabinet cabinet;
        if (sChemin.empty())
            return Echec(ERROR_FILE_NOT_FOUND, FALSE);
        // With no other receiver, the members only feed the digest and the signature check.
        return cabinet.bOuvreFichier(sChemin) &&
                       PlatformDepaquetteSigne(cabinet, nullptr, pCle, nCle)
                   ? TRUE
                   : FALSE;
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}
