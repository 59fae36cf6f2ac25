// A control's initialisation data as the virtual machine hands it over at creation: a 36-byte
// header ("Vexol", version 5011) and up to four blobs, or any other block taken whole as blob 3.
#pragma once

#include <runtime/base/Memoire.h>

#include <platform/Types.h>

#include <cstdint>

#pragma pack(push, 1)
struct stEnteteDonneesInit
{
    uint16_t nDrapeaux;
    uint16_t nVersion;
    char szMagie[6];
    uint16_t nGenre;
    uint32_t tabTailles[4];
    uint8_t tabReserve[8];
};
#pragma pack(pop)
static_assert(sizeof(stEnteteDonneesInit) == 36);

class CDonneesInitControle
{
public:
    QZ_ALLOCATION_TAS

    static constexpr uint16_t VERSION = 5011;

    CDonneesInitControle() = default;
    ~CDonneesInitControle() { Vide(); }
    CDonneesInitControle(const CDonneesInitControle&) = delete;
    CDonneesInitControle& operator=(const CDonneesInitControle&) = delete;

    // Reads the block of a memory handle, null or not; never reads past the block.
    void Lit(HLOCAL hBloc);
    void SetGenre(uint16_t nGenre) { m_Entete.nGenre = nGenre; }

    const stEnteteDonneesInit& Entete() const { return m_Entete; }
    const char16_t* pGetTexte() const { return m_pTexte; }
    const char* pGetTexteAnsi() const { return m_pTexteAnsi; }
    // Blobs 3 and 4 (0 and 1): movable blocks the object owns, or null.
    HLOCAL hGetPersistant(int n) const { return m_tabPersistants[n].hBloc; }

private:
    void Vide();

    struct stPersistant
    {
        HLOCAL hBloc = nullptr;
        bool bPossede = false;
    };

    stEnteteDonneesInit m_Entete = {};
    char16_t* m_pTexte = nullptr;
    char* m_pTexteAnsi = nullptr;
    stPersistant m_tabPersistants[2];
};
