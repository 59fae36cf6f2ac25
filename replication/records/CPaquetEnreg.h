// A record packet: the growable buffer holding one operation record while it is built or
// rebuilt. In full form it holds the record as files store it (9-byte header, then the body);
// in short form its first 5 bytes are spare and bytes 5 onwards form a key-table entry whose
// first word is the record's length without those 5 bytes.
#pragma once

#include <runtime/base/Memoire.h>

#include <cstdint>

class CComposanteReplication;

// Operation record header: stamp (0-3), type and stamp kind (4), total length (5-8).
constexpr int32_t TAILLE_ENTETE_OPERATION = 9;
constexpr int32_t DECALAGE_ENTREE_COURTE = 5;
constexpr uint8_t GENRE_ESTAMPILLE_MOTEUR = 0x10;
constexpr uint8_t GENRE_ESTAMPILLE_RUBRIQUE = 0x20;
constexpr uint8_t GENRE_SANS_ESTAMPILLE = 0x30;
constexpr uint8_t OPERATION_ETAT_2 = 5;

class CPaquetEnreg
{
public:
    QZ_ALLOCATION_TAS

    enum eEtat : int32_t
    {
        LIBRE = 0,
        COMPLET = 1,
        COURT = 2,
    };

    explicit CPaquetEnreg(CComposanteReplication* pComposante) : m_pComposante(pComposante) {}
    ~CPaquetEnreg() { LibereMemoire(m_pTampon); }
    CPaquetEnreg(const CPaquetEnreg&) = delete;
    CPaquetEnreg& operator=(const CPaquetEnreg&) = delete;

    // A free packet with room for the size, in the given state; false with 180023 when it is in
    // use, 180004 when memory runs out.
    bool bReserve(int32_t nTaille, eEtat Etat);
    // The record in full form; null with 180023 for a free packet.
    uint8_t* pFormeComplete();
    // The key-table entry (the buffer from byte 5); null with 180023 for a free packet.
    uint8_t* pFormeCourte();
    // A full record made of a key-table entry, a type byte and a stamp; null as bReserve.
    uint8_t* pDepuisEntreeCourte(const uint8_t* pEntree, uint8_t nType, uint32_t nEstampille);
    // The caller frees the packet after use; the buffer stays for the next record.
    void Libere() { m_nEtat = LIBRE; }

    eEtat nGetEtat() const { return m_nEtat; }
    int32_t nGetCapacite() const { return m_nCapacite; }
    uint8_t* pGetTampon() const { return m_pTampon; }

private:
    eEtat m_nEtat = LIBRE;
    int32_t m_nCapacite = 0;
    uint8_t* m_pTampon = nullptr;
    CComposanteReplication* m_pComposante;
};
