// Cabinets through libgcab, unpacked into memory; signatures through OpenSSL.
#include "platform/Cabinet.h"
#include "CabinetInterne.h"
#include "Interne.h"
#include "platform/DeviceRoot.h"

#include <libgcab.h>
#include <openssl/evp.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace
{
template <typename T> struct stLibereObjet
{
    void operator()(T* p) const { g_object_unref(p); }
};
template <typename T> using CXObjet = std::unique_ptr<T, stLibereObjet<T>>;

bool bNomSur(const std::string& sNom)
{
    if (sNom.empty() || sNom[0] == '\\' || sNom[0] == '/' || sNom.find(':') != std::string::npos)
        return false;
    size_t nDebut = 0;
    for (;;)
    {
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

void Ajoute(EVP_MD_CTX* pContexte, uint64_t n, int nOctets)
{
    uint8_t ab[8];
    for (int i = 0; i < nOctets; ++i)
        ab[i] = static_cast<uint8_t>(n >> (8 * i));
    EVP_DigestUpdate(pContexte, ab, static_cast<size_t>(nOctets));
}
} // namespace

bool PlatformLitCabinet(const uint8_t* pOctets, size_t nTaille,
                        std::vector<stMembreCabinet>& membres)
{
    membres.clear();
    CXObjet<GCabCabinet> pCabinet(gcab_cabinet_new());
    GBytes* pBloc = g_bytes_new(pOctets, nTaille);
    CXObjet<GInputStream> pFlux(g_memory_input_stream_new_from_bytes(pBloc));
    g_bytes_unref(pBloc);
    GError* pErreur = nullptr;
    if (!gcab_cabinet_load(pCabinet.get(), pFlux.get(), nullptr, &pErreur))
    {
        g_clear_error(&pErreur);
        return false;
    }
    GPtrArray* pDossiers = gcab_cabinet_get_folders(pCabinet.get());
    uint64_t nTotal = 0;
    for (guint i = 0; pDossiers != nullptr && i < pDossiers->len; ++i)
    {
        GSList* pFichiers = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(pDossiers, i)));
        for (GSList* p = pFichiers; p != nullptr; p = p->next)
            nTotal += gcab_file_get_size(GCAB_FILE(p->data));
        g_slist_free(pFichiers);
    }
    if (nTotal > TAILLE_MAX_CABINET)
        return false;
    // Into memory: each member's bytes stay on it.
    if (!gcab_cabinet_extract_simple(pCabinet.get(), nullptr, nullptr, nullptr, nullptr, &pErreur))
    {
        g_clear_error(&pErreur);
        return false;
    }
    std::vector<std::string> noms;
    for (guint i = 0; pDossiers != nullptr && i < pDossiers->len; ++i)
    {
        GSList* pFichiers = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(pDossiers, i)));
        bool bOk = true;
        for (GSList* p = pFichiers; p != nullptr && bOk; p = p->next)
        {
            GCabFile* pFichier = GCAB_FILE(p->data);
            const char* pszNom = gcab_file_get_name(pFichier);
            GBytes* pContenu = gcab_file_get_bytes(pFichier);
            stMembreCabinet membre;
            membre.sNom = pszNom != nullptr ? pszNom : "";
            bOk = bNomSur(membre.sNom);
            const std::string sPlie =
                PlatformVersUtf8(PlatformPlie(PlatformDepuisUtf8(membre.sNom)));
            for (const std::string& sAutre : noms)
                bOk = bOk && sAutre != sPlie;
            if (bOk && pContenu != nullptr)
            {
                gsize n = 0;
                const auto* pData = static_cast<const uint8_t*>(g_bytes_get_data(pContenu, &n));
                membre.octets.assign(pData, pData + n);
            }
            bOk = bOk && (pContenu != nullptr || gcab_file_get_size(pFichier) == 0);
            if (bOk)
            {
                noms.push_back(sPlie);
                membres.push_back(std::move(membre));
            }
        }
        g_slist_free(pFichiers);
        if (!bOk)
        {
            membres.clear();
            return false;
        }
    }
    return true;
}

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
    return EVP_DigestFinal_ex(pContexte.get(), abEmpreinte, &nTaille) == 1 && nTaille == 64;
}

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
