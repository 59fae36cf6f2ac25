// Cabinets for tests: written by libgcab from named members, and signed with an Ed25519 key made
// at test time: the signature member covers SHA-512 of "QZCAB1" and, for every other member in
// order, u32 name length, name, u64 size and bytes (little-endian).
#pragma once

#include <libgcab.h>
#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

using tabMembres = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

class CCleEssai
{
public:
    CCleEssai()
    {
        EVP_PKEY_CTX* pContexte = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(pContexte);
        EVP_PKEY_keygen(pContexte, &m_pCle);
        EVP_PKEY_CTX_free(pContexte);
    }
    ~CCleEssai() { EVP_PKEY_free(m_pCle); }
    CCleEssai(const CCleEssai&) = delete;
    CCleEssai& operator=(const CCleEssai&) = delete;

    std::vector<uint8_t> Publique() const
    {
        std::vector<uint8_t> cle(32);
        size_t n = cle.size();
        EVP_PKEY_get_raw_public_key(m_pCle, cle.data(), &n);
        return cle;
    }

    std::vector<uint8_t> Signe(const tabMembres& membres) const
    {
        std::vector<uint8_t> message(64);
        EVP_MD_CTX* pEmpreinte = EVP_MD_CTX_new();
        EVP_DigestInit_ex(pEmpreinte, EVP_sha512(), nullptr);
        EVP_DigestUpdate(pEmpreinte, "QZCAB1", 6);
        for (const auto& [sNom, octets] : membres)
        {
            Nombre(pEmpreinte, sNom.size(), 4);
            EVP_DigestUpdate(pEmpreinte, sNom.data(), sNom.size());
            Nombre(pEmpreinte, octets.size(), 8);
            EVP_DigestUpdate(pEmpreinte, octets.data(), octets.size());
        }
        unsigned int nTaille = 0;
        EVP_DigestFinal_ex(pEmpreinte, message.data(), &nTaille);
        EVP_MD_CTX_free(pEmpreinte);
        std::vector<uint8_t> signature(64);
        size_t n = signature.size();
        EVP_MD_CTX* pSignature = EVP_MD_CTX_new();
        EVP_DigestSignInit(pSignature, nullptr, nullptr, nullptr, m_pCle);
        EVP_DigestSign(pSignature, signature.data(), &n, message.data(), message.size());
        EVP_MD_CTX_free(pSignature);
        return signature;
    }

private:
    static void Nombre(EVP_MD_CTX* p, uint64_t n, int nOctets)
    {
        uint8_t ab[8];
        for (int i = 0; i < nOctets; ++i)
            ab[i] = static_cast<uint8_t>(n >> (8 * i));
        EVP_DigestUpdate(p, ab, static_cast<size_t>(nOctets));
    }
    EVP_PKEY* m_pCle = nullptr;
};

// Writes the members, in order, as a cabinet file (MSZIP-compressed unless told); false on
// failure.
inline bool bEcritCabinet(const std::string& sChemin, const tabMembres& membres,
                          GCabCompression nCompression = GCAB_COMPRESSION_MSZIP)
{
    GCabCabinet* pCabinet = gcab_cabinet_new();
    GCabFolder* pDossier = gcab_folder_new(nCompression);
    bool bOk = true;
    for (const auto& [sNom, octets] : membres)
    {
        GBytes* pOctets = g_bytes_new(octets.data(), octets.size());
        GCabFile* pFichier = gcab_file_new_with_bytes(sNom.c_str(), pOctets);
        bOk = bOk && gcab_folder_add_file(pDossier, pFichier, FALSE, nullptr, nullptr);
        g_object_unref(pFichier);
        g_bytes_unref(pOctets);
    }
    bOk = bOk && gcab_cabinet_add_folder(pCabinet, pDossier, nullptr);
    GFile* pSortie = g_file_new_for_path(sChemin.c_str());
    GFileOutputStream* pFlux =
        g_file_replace(pSortie, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, nullptr);
    bOk = bOk && pFlux != nullptr &&
          gcab_cabinet_write_simple(pCabinet, G_OUTPUT_STREAM(pFlux), nullptr, nullptr, nullptr,
                                    nullptr);
    if (pFlux != nullptr)
    {
        g_output_stream_close(G_OUTPUT_STREAM(pFlux), nullptr, nullptr);
        g_object_unref(pFlux);
    }
    g_object_unref(pSortie);
    g_object_unref(pDossier);
    g_object_unref(pCabinet);
    return bOk;
}

// The members with the signature member of the key added last.
inline tabMembres MembresSignes(const tabMembres& membres, const CCleEssai& cle)
{
    tabMembres signes = membres;
    signes.emplace_back("SIGNATURE.ED25519", cle.Signe(membres));
    return signes;
}

// Bytes that do not compress, the same for one size: members whose cabinet keeps them whole.
inline std::vector<uint8_t> Aleatoire(size_t n)
{
    std::mt19937 generateur(static_cast<unsigned>(n));
    std::vector<uint8_t> octets(n);
    for (uint8_t& b : octets)
        b = static_cast<uint8_t>(generateur());
    return octets;
}

// Writes a file, its folders made first.
inline void Ecrit(const std::string& sChemin, const std::vector<uint8_t>& octets)
{
    std::filesystem::create_directories(std::filesystem::path(sChemin).parent_path());
    std::ofstream(sChemin, std::ios::binary)
        .write(reinterpret_cast<const char*>(octets.data()),
               static_cast<std::streamsize>(octets.size()));
}

// A file's bytes (none when it cannot be read), in one read: a character at a time, the runtime's
// tens of megabytes take seconds in the sanitizers' build.
inline std::vector<uint8_t> Contenu(const std::string& sChemin)
{
    std::ifstream f(sChemin, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> octets;
    const std::streamoff nTaille = f ? static_cast<std::streamoff>(f.tellg()) : 0;
    if (nTaille <= 0)
        return octets;
    octets.resize(static_cast<size_t>(nTaille));
    f.seekg(0);
    f.read(reinterpret_cast<char*>(octets.data()), nTaille);
    octets.resize(static_cast<size_t>(f.gcount()));
    return octets;
}

// Every file and folder below a folder, by its path from there, with the file's bytes ("/" for a
// folder): two installations compare byte for byte.
inline std::map<std::string, std::vector<uint8_t>> Arbre(const std::string& sDossier)
{
    std::map<std::string, std::vector<uint8_t>> arbre;
    std::error_code ec;
    for (const auto& entree : std::filesystem::recursive_directory_iterator(sDossier, ec))
        arbre[std::filesystem::relative(entree.path(), sDossier).string()] =
            entree.is_regular_file() ? Contenu(entree.path().string()) : std::vector<uint8_t>{'/'};
    return arbre;
}
