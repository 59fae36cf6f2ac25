// Cabinets read a piece at a time, for the signature check and the shell's installation: the
// tables first, with every check that needs no unpacking, then the members unpacked in cabinet
// order, one block after another, to a receiver. No cabinet is ever held whole in memory.
#pragma once

#include "platform/Cabinet.h"
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One member as the file table gives it.
struct stMembreCabinet
{
    std::string sNom; // as the cabinet holds it, '\' or '/' separating folders
    uint32_t nTaille = 0;
    uint32_t nDecalage = 0; // in its folder's unpacked bytes
    uint16_t nDossier = 0;
};

// What the blocks of all folders unpack to, at most; checked from the block headers before any
// block is unpacked.
constexpr uint64_t TAILLE_MAX_CABINET = 512u << 20;

// Takes the members as they are unpacked; an answer false stops the unpacking (the receiver sets
// the last error).
class IXReceveurMembres
{
public:
    virtual ~IXReceveurMembres() = default;
    virtual bool bDebut(const stMembreCabinet& membre) = 0;
    virtual bool bOctets(const uint8_t* pOctets, size_t nOctets) = 0;
    virtual bool bFin() = 0;
};

class CXCabinet
{
public:
    CXCabinet() = default;
    CXCabinet(const CXCabinet&) = delete;
    CXCabinet& operator=(const CXCabinet&) = delete;
    ~CXCabinet();

    // The cabinet in a native file, or in memory (kept by the caller). False when the bytes are
    // no such cabinet: several files, a compression other than stored or MSZIP, blocks past the
    // end or unpacking beyond TAILLE_MAX_CABINET, a member outside its folder or not after the
    // one before it (members lie in cabinet order, folder after folder), or a name that is unsafe
    // (empty, absolute, a drive, a "." or ".." part, an empty part, a control character) or names
    // the place of another (separators alike, case ignored). Nothing is unpacked.
    bool bOuvreFichier(const std::string& sChemin);
    bool bOuvreMemoire(const uint8_t* pOctets, size_t nTaille);

    const std::vector<stMembreCabinet>& Membres() const { return m_membres; }

    // Unpacks the members in order to the receiver, each block as it comes (the bytes between
    // members are unpacked and dropped). False when a block cannot be unpacked
    // (ERROR_BAD_FORMAT) or the receiver stopped.
    bool bDepaquette(IXReceveurMembres& receveur);

    // n bytes of the cabinet from a position; false past its end or on a read error.
    bool bLit(uint64_t nPosition, void* pTampon, size_t n) const;
    uint64_t nTailleFichier() const { return m_nTailleFichier; }
    uint8_t nReserveDonnees() const { return m_nReserveDonnees; }

private:
    struct stDossier
    {
        uint32_t nDebut = 0;
        uint16_t nBlocs = 0;
        uint16_t nCompression = 0;
        uint64_t nTaille = 0; // unpacked, from the block headers
    };
    bool bOuvre();
    bool bOuvreTables();

    int m_nDescripteur = -1;
    const uint8_t* m_pOctets = nullptr;
    uint64_t m_nTailleFichier = 0;
    uint8_t m_nReserveDossier = 0;
    uint8_t m_nReserveDonnees = 0;
    std::vector<stDossier> m_dossiers;
    std::vector<stMembreCabinet> m_membres;
    mutable std::vector<uint8_t> m_cache;
    mutable uint64_t m_nDebutCache = 0;
};

// Member names a cabinet may hold: not empty, absolute or on a drive, no empty, "." or ".." part,
// no control character.
bool PlatformNomMembreSur(const std::string& sNom);

// The shell's installation of a cabinet (a native file) below a folder (a device path; null or
// empty: ""), all or nothing, whatever stops it (InstallationCabinet.cpp). Within a perimeter, a
// member whose place is outside it is refused before anything is written. With a key, the
// cabinet's signature is verified on the file the installation opened, and bSigne tells whether
// it was. pfnVerifie may refuse what was staged, before anything moves in.
bool PlatformInstalleCabinet(const std::string& sCabinet, LPCWSTR pszDossier,
                             const PERIMETRE_INSTALLATION* pPerimetre = nullptr,
                             const BYTE* pCle = nullptr, bool* pbSigne = nullptr,
                             PFN_VERIFIE_INSTALLATION pfnVerifie = nullptr,
                             void* pContexte = nullptr);

// The signature check of an open cabinet (VerifieSignatureCabinet), its members unpacked to the
// receiver too (when not null) as they are checked; the error set when false. A receiver that
// keeps what it took only once this answers true gets the bytes the signature covers, whatever
// writes the file meanwhile.
bool PlatformDepaquetteSigne(CXCabinet& cabinet, IXReceveurMembres* pReceveur, const BYTE* pCle,
                             DWORD nCle);

// A member's name as a place: '/' made '\' and case folded, as the path layer compares names.
std::u16string PlatformPlaceMembre(const std::string& sNom);
