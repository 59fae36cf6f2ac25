// Members of distribution lists and contacts linked to appointments and tasks, as the store keeps
// them (docs/platform.md): a Members value is a 21-byte wrapper and an entry identifier, either a
// contact's or a one-off entry that carries the name itself.
#pragma once

#include <runtime/containers/CXTableau.h>
#include <runtime/containers/CXTableauChaineVM.h>
#include <runtime/strings/CXChaineVM.h>
#include <runtime/strings/CXChaineW.h>

#include <platform/Mapi.h>

#include <cstddef>
#include <cstdint>

class CSessionMessagerie;

constexpr size_t TAILLE_ENVELOPPE = 21;

// Whether the bytes are a one-off entry identifier (1), with its display name (cut at the end of
// the bytes when unterminated) in sNom; 0 for other bytes, -1 when memory runs out.
int32_t nNomPonctuel(const uint8_t* p, size_t n, CXChaineW& sNom);

// The Members values of names, in order, each resolved against the contact folder before any
// is written.
class CMembresEcrits
{
public:
    CMembresEcrits() = default;
    ~CMembresEcrits();
    CMembresEcrits(const CMembresEcrits&) = delete;
    CMembresEcrits& operator=(const CMembresEcrits&) = delete;

    // The contact whose e-mail address, else whose display name, is the name; else a one-off
    // entry of the name. False with the error set: an empty name (520037), a contact folder that
    // cannot be searched, memory.
    bool bAjoute(CSessionMessagerie& Session, const char16_t* pszNom);
    ULONG nGetNombre() const { return static_cast<ULONG>(m_tabValeurs.nGetNombre()); }
    const SBinary* pValeurs() const { return m_tabValeurs.pDebut(); }

private:
    CXTableauType<SBinary> m_tabValeurs{8};
};

// The linked-contact values of names (Contacts, 0x8586 and 0x8585): the names resolved to
// contacts first, then the others; the names joined by "; "; the resolved contacts' entry
// identifiers after an 8-byte header {count, byte size}, each {size, bytes padded to 4}.
class CContactsLies
{
public:
    CContactsLies() = default;
    ~CContactsLies();
    CContactsLies(const CContactsLies&) = delete;
    CContactsLies& operator=(const CContactsLies&) = delete;

    // False with the error set (a contact folder that cannot be searched, memory).
    bool bResout(CSessionMessagerie& Session, const CXTableauChaineVM& tabNoms, int32_t nNoms);

    ULONG nGetNombre() const { return static_cast<ULONG>(m_tabOrdre.nGetNombre()); }
    const char16_t* const* pNoms() const { return m_tabOrdre.pDebut(); }
    const size_t* pLongueurs() const { return m_tabLongueurs.pDebut(); }
    const CXChaineW& NomsJoints() const { return m_sJoints; }
    const uint8_t* pIdentifiants() const { return m_pIdentifiants; }
    size_t nTailleIdentifiants() const { return m_nIdentifiants; }

private:
    CXTableauType<const char16_t*> m_tabOrdre{8};
    CXTableauType<size_t> m_tabLongueurs{8};
    CXChaineW m_sJoints;
    uint8_t* m_pIdentifiants = nullptr;
    size_t m_nIdentifiants = 0;
};
