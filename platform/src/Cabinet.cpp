// Cabinets read byte by byte and unpacked into memory (stored or MSZIP blocks, through zlib);
// signatures through OpenSSL.
#include "platform/Cabinet.h"
#include "CabinetInterne.h"
#include "Interne.h"
#include "platform/DeviceRoot.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{
// Rejects a name that is empty, starts with a slash or backslash, or holds a colon. Each part
// between separators must be non-empty, not "." or "..", and free of control characters. So
// "doc\a.txt" passes, while "doc\..\a.txt" and "doc\" (empty last part) fail.
bool bNomSur(const std::string& sNom)
{
    if (sNom.empty() || sNom[0] == '\\' || sNom[0] == '/' || sNom.find(':') != std::string::npos)
        return false;
    size_t nDebut = 0;
    for (;;)
    {
        // On the last part nFin is npos, and substr with a huge count takes the rest of the name.
        const size_t nFin = sNom.find_first_of("\\/", nDebut);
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

// The first two flags mark a cabinet that continues from or into another file. DRAPEAU_RESERVE
// means the header carries reserve sizes.
constexpr uint16_t DRAPEAU_PRECEDENT = 0x0001;
constexpr uint16_t DRAPEAU_SUIVANT = 0x0002;
constexpr uint16_t DRAPEAU_RESERVE = 0x0004;
constexpr uint16_t COMPRESSION_AUCUNE = 0;
constexpr uint16_t COMPRESSION_MSZIP = 1;
// The most bytes one data block may unpack to, and also the size of the dictionary window handed
// on to the next MSZIP block.
constexpr size_t TAILLE_BLOC_MAX = 32768;

// Little-endian fields read one after another, never past the end.
class CXLecteur
{
public:
    // The reader keeps only the pointer, so the bytes must outlive it; m_nPos never exceeds m_n.
    CXLecteur(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool bSignature()
    {
        if (m_n < 4 || std::memcmp(m_p, "MSCF", 4) != 0)
            return false;
        m_nPos = 4;
        return true;
    }
    // The check subtracts instead of adding, so it cannot overflow because m_nPos <= m_n. Bytes
    // 0x34 0x12 read with nOctets 2 give 0x1234.
    template <typename T> bool bLit(T& nValeur, size_t nOctets)
    {
        if (m_n - m_nPos < nOctets)
            return false;
        uint64_t n = 0;
        for (size_t i = 0; i < nOctets; ++i)
            n |= uint64_t{m_p[m_nPos + i]} << (8 * i);
        nValeur = static_cast<T>(n);
        m_nPos += nOctets;
        return true;
    }
    bool bSaute(size_t nOctets)
    {
        if (m_n - m_nPos < nOctets)
            return false;
        m_nPos += nOctets;
        return true;
    }
    // A zero-terminated name within the block (at most 255 bytes).
    bool bTexte(std::string& s)
    {
        // The terminator must lie within the next 256 bytes, or within what remains of the block
        // if that is shorter; otherwise the read fails and the position does not move.
        const size_t nMax = std::min<size_t>(m_n - m_nPos, 256);
        const void* pFin = std::memchr(m_p + m_nPos, 0, nMax);
        if (pFin == nullptr)
            return false;
        const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(pFin) - (m_p + m_nPos));
        s.assign(reinterpret_cast<const char*>(m_p + m_nPos), n);
        m_nPos += n + 1;
        return true;
    }
    const uint8_t* pIci() const { return m_p + m_nPos; }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_nPos = 0;
};

// One folder's blocks, stored or MSZIP ("CK", then deflate whose window goes on from the
// previous block). The total unpacked across folders stays within TAILLE_MAX_CABINET.
bool bDecompresseDossier(const uint8_t* pOctets, size_t nTaille, uint32_t nDebut, uint16_t nBlocs,
                         uint16_t nCompression, uint8_t nReserve, uint64_t& nTotal,
                         std::vector<uint8_t>& donnees)
{
    // Only the low-nibble methods 0 and 1 are accepted; any other value fails the folder.
    if (nCompression != COMPRESSION_AUCUNE && nCompression != COMPRESSION_MSZIP)
        return false;
    CXLecteur blocs(pOctets, nTaille);
    // nDebut is an offset from the start of the whole cabinet, not from the folder entry.
    if (!blocs.bSaute(nDebut))
        return false;
    z_stream z{};
    // Negative window bits make zlib read raw deflate with no zlib header.
    if (nCompression == COMPRESSION_MSZIP && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    bool bOk = true;
    for (uint16_t b = 0; b < nBlocs && bOk; ++b)
    {
        uint16_t nComprime = 0, nDecompresse = 0;
        // Each block starts with 4 bytes that are skipped unread, then the packed and unpacked
        // sizes and the per-block reserve. nTotal is shared across folders by reference, and it is
        // checked before any bytes are appended.
        bOk = blocs.bSaute(4) && blocs.bLit(nComprime, 2) && blocs.bLit(nDecompresse, 2) &&
              blocs.bSaute(nReserve) && nDecompresse <= TAILLE_BLOC_MAX &&
              (nTotal += nDecompresse) <= TAILLE_MAX_CABINET;
        // The pointer is taken before skipping; the skip is what proves that nComprime bytes lie
        // inside the cabinet.
        const uint8_t* pBloc = blocs.pIci();
        bOk = bOk && blocs.bSaute(nComprime);
        if (!bOk)
            break;
        const size_t nAvant = donnees.size();
        if (nCompression == COMPRESSION_AUCUNE)
        {
            // A stored block's two sizes must agree. Its bytes are still appended on a mismatch,
            // but the false bOk ends the loop.
            bOk = nComprime == nDecompresse;
            donnees.insert(donnees.end(), pBloc, pBloc + nComprime);
            continue;
        }
        bOk = nComprime >= 2 && pBloc[0] == 'C' && pBloc[1] == 'K';
        if (!bOk)
            break;
        // The output is sized first so inflate writes straight into the folder's stream.
        donnees.resize(nAvant + nDecompresse);
        // Each block is inflated afresh, but the last up to 32768 output bytes are set as its
        // dictionary so back-references reach earlier blocks. After blocks of 32768 and 10000
        // bytes, nAvant is 42768 and the window is bytes 10000 to 42767.
        inflateReset(&z);
        if (nAvant > 0)
        {
            const size_t nFenetre = std::min<size_t>(nAvant, TAILLE_BLOC_MAX);
            inflateSetDictionary(&z, donnees.data() + nAvant - nFenetre,
                                 static_cast<uInt>(nFenetre));
        }
        z.next_in = const_cast<Bytef*>(pBloc + 2);
        z.avail_in = nComprime - 2u;
        z.next_out = donnees.data() + nAvant;
        z.avail_out = nDecompresse;
        // The block must unpack to exactly nDecompresse bytes. Z_BUF_ERROR is accepted only when
        // the output is full.
        const int nResultat = inflate(&z, Z_FINISH);
        bOk = (nResultat == Z_STREAM_END || (nResultat == Z_BUF_ERROR && z.avail_out == 0)) &&
              z.avail_out == 0;
    }
    // inflateEnd is called only when inflateInit2 ran.
    if (nCompression == COMPRESSION_MSZIP)
        inflateEnd(&z);
    return bOk;
}

// Feeds n to the digest as nOctets little-endian bytes (at most 8).
void Ajoute(EVP_MD_CTX* pContexte, uint64_t n, int nOctets)
{
    uint8_t ab[8];
    for (int i = 0; i < nOctets; ++i)
        ab[i] = static_cast<uint8_t>(n >> (8 * i));
    EVP_DigestUpdate(pContexte, ab, static_cast<size_t>(nOctets));
}
} // namespace

// Every false return leaves membres empty.
bool PlatformLitCabinet(const uint8_t* pOctets, size_t nTaille,
                        std::vector<stMembreCabinet>& membres)
{
    membres.clear();
    CXLecteur entete(pOctets, nTaille);
    uint32_t nFichiers32 = 0;
    uint16_t nDossiers = 0, nFichiers = 0, nDrapeaux = 0;
    uint8_t nReserveDossier = 0, nReserveDonnees = 0;
    // nFichiers32 is the offset of the file entries; the skipped bytes are header fields this
    // reader does not use.
    if (!entete.bSignature() || !entete.bSaute(12) || !entete.bLit(nFichiers32, 4) ||
        !entete.bSaute(6) || !entete.bLit(nDossiers, 2) || !entete.bLit(nFichiers, 2) ||
        !entete.bLit(nDrapeaux, 2) || !entete.bSaute(4))
        return false;
    // Cabinets spread over several files are not installation cabinets.
    if ((nDrapeaux & (DRAPEAU_PRECEDENT | DRAPEAU_SUIVANT)) != 0)
        return false;
    if ((nDrapeaux & DRAPEAU_RESERVE) != 0)
    {
        uint16_t nReserveEntete = 0;
        // The header reserve is skipped at once. The folder and block reserve sizes are kept so
        // later entries can be stepped over.
        if (!entete.bLit(nReserveEntete, 2) || !entete.bLit(nReserveDossier, 1) ||
            !entete.bLit(nReserveDonnees, 1) || !entete.bSaute(nReserveEntete))
            return false;
    }
    // Folders: their data blocks unpacked in order, each folder one stream.
    std::vector<std::vector<uint8_t>> flux;
    uint64_t nTotal = 0;
    for (uint16_t d = 0; d < nDossiers; ++d)
    {
        uint32_t nDebut = 0;
        uint16_t nBlocs = 0, nCompression = 0;
        if (!entete.bLit(nDebut, 4) || !entete.bLit(nBlocs, 2) || !entete.bLit(nCompression, 2) ||
            !entete.bSaute(nReserveDossier))
            return false;
        std::vector<uint8_t> donnees;
        // Only the low four bits of the compression field choose the method.
        if (!bDecompresseDossier(pOctets, nTaille, nDebut, nBlocs, nCompression & 0x0F,
                                 nReserveDonnees, nTotal, donnees))
            return false;
        flux.push_back(std::move(donnees));
    }
    // A second reader over the same bytes, placed at the file-entry table.
    CXLecteur fichiers(pOctets, nTaille);
    if (!fichiers.bSaute(nFichiers32))
        return false;
    std::vector<std::string> noms;
    for (uint16_t f = 0; f < nFichiers; ++f)
    {
        uint32_t nTailleFichier = 0, nDecalage = 0;
        uint16_t nDossier = 0;
        stMembreCabinet membre;
        // The size is compared with what remains after the offset, so offset plus size cannot
        // overflow. In a 100-byte stream, offset 90 with size 20 is rejected because 20 > 10.
        if (!fichiers.bLit(nTailleFichier, 4) || !fichiers.bLit(nDecalage, 4) ||
            !fichiers.bLit(nDossier, 2) || !fichiers.bSaute(6) || !fichiers.bTexte(membre.sNom) ||
            nDossier >= flux.size() || nDecalage > flux[nDossier].size() ||
            nTailleFichier > flux[nDossier].size() - nDecalage || !bNomSur(membre.sNom))
        {
            membres.clear();
            return false;
        }
        // Names are compared after PlatformPlie through UTF-16. Any two members that match after
        // this folding reject the whole cabinet.
        const std::string sPlie = PlatformVersUtf8(PlatformPlie(PlatformDepuisUtf8(membre.sNom)));
        for (const std::string& sAutre : noms)
        {
            if (sAutre == sPlie)
            {
                membres.clear();
                return false;
            }
        }
        noms.push_back(sPlie);
        const auto itDebut = flux[nDossier].begin() + nDecalage;
        membre.octets.assign(itDebut, itDebut + nTailleFichier);
        membres.push_back(std::move(membre));
    }
    return true;
}

// SHA-512 over a fixed tag, then each member in cabinet order except the signature member: name
// length (4 bytes), name, content length (8 bytes), content. The lengths keep the boundary between
// a name and the next content from shifting.
bool PlatformEmpreinteCabinet(const std::vector<stMembreCabinet>& membres, uint8_t abEmpreinte[64])
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> pContexte(EVP_MD_CTX_new(),
                                                                      EVP_MD_CTX_free);
    if (pContexte == nullptr || EVP_DigestInit_ex(pContexte.get(), EVP_sha512(), nullptr) != 1)
        return false;
    EVP_DigestUpdate(pContexte.get(), "QZCAB1", 6);
    for (const stMembreCabinet& membre : membres)
    {
        if (membre.sNom == MEMBRE_SIGNATURE_CABINET)
            continue;
        Ajoute(pContexte.get(), membre.sNom.size(), 4);
        EVP_DigestUpdate(pContexte.get(), membre.sNom.data(), membre.sNom.size());
        Ajoute(pContexte.get(), membre.octets.size(), 8);
        EVP_DigestUpdate(pContexte.get(), membre.octets.data(), membre.octets.size());
    }
    unsigned int nTaille = 0;
    // Succeeds only when the digest came out at 64 bytes.
    return EVP_DigestFinal_ex(pContexte.get(), abEmpreinte, &nTaille) == 1 && nTaille == 64;
}

// The key is a raw Ed25519 public key of TAILLE_CLE_CABINET bytes. Each failing step sets its own
// last error: missing file, bad format, no signature, or bad digest.
BOOL VerifieSignatureCabinet(LPCWSTR pszCabinet, const BYTE* pCle, DWORD nCle)
{
    if (pszCabinet == nullptr || pCle == nullptr || nCle != TAILLE_CLE_CABINET)
        return Echec(ERROR_INVALID_PARAMETER, FALSE);
    try
    {
        const std::string sChemin = PlatformCheminNatif(pszCabinet);
        std::ifstream fichier(sChemin, std::ios::binary);
        if (sChemin.empty() || !fichier)
            return Echec(ERROR_FILE_NOT_FOUND, FALSE);
        const std::vector<uint8_t> octets((std::istreambuf_iterator<char>(fichier)),
                                          std::istreambuf_iterator<char>());
        std::vector<stMembreCabinet> membres;
        if (!PlatformLitCabinet(octets.data(), octets.size(), membres))
            return Echec(ERROR_BAD_FORMAT, FALSE);
        const stMembreCabinet* pSignature = nullptr;
        // At most one member can match, since PlatformLitCabinet rejects names that fold alike.
        for (const stMembreCabinet& membre : membres)
        {
            if (membre.sNom == MEMBRE_SIGNATURE_CABINET)
                pSignature = &membre;
        }
        if (pSignature == nullptr)
            return Echec(static_cast<DWORD>(TRUST_E_NOSIGNATURE), FALSE);
        uint8_t abEmpreinte[64];
        if (pSignature->octets.size() != 64 || !PlatformEmpreinteCabinet(membres, abEmpreinte))
            return Echec(static_cast<DWORD>(TRUST_E_BAD_DIGEST), FALSE);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pCleOuverte(
            EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pCle, nCle), EVP_PKEY_free);
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> pContexte(EVP_MD_CTX_new(),
                                                                          EVP_MD_CTX_free);
        // The digest algorithm is null for one-shot Ed25519, which signs the 64-byte SHA-512
        // digest rather than the cabinet bytes.
        const bool bValide =
            pCleOuverte != nullptr && pContexte != nullptr &&
            EVP_DigestVerifyInit(pContexte.get(), nullptr, nullptr, nullptr, pCleOuverte.get()) ==
                1 &&
            EVP_DigestVerify(pContexte.get(), pSignature->octets.data(), pSignature->octets.size(),
                             abEmpreinte, sizeof(abEmpreinte)) == 1;
        return bValide ? TRUE : Echec(static_cast<DWORD>(TRUST_E_BAD_DIGEST), FALSE);
    }
    catch (...)
    {
        return Echec(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}
