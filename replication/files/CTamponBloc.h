// The growable contiguous store in which operation sets and operation tables keep their
// records. It grows by at least its grow step and at least the size being appended, so that an
// append rarely moves the data; callers rebase their pointers by the distance it moved.
#pragma once

#include <runtime/base/Memoire.h>

#include <cstddef>
#include <cstdint>

class CComposanteReplication;

constexpr int32_t PAS_TAMPON_BLOC = 16384;

class CTamponBloc
{
public:
    QZ_ALLOCATION_TAS

    explicit CTamponBloc(CComposanteReplication* pComposante) : m_pComposante(pComposante) {}
    ~CTamponBloc() { Libere(); }
    CTamponBloc(const CTamponBloc&) = delete;
    CTamponBloc& operator=(const CTamponBloc&) = delete;

    // Capacity := grow step x (size / grow step + 1); the old data freed; with pDonnees the size
    // bytes copied in and used := size, else used := 0. False with 180004 when memory runs out.
    bool bAlloue(int32_t nTaille, const void* pDonnees);
    // Copies the bytes at the end; the address of the copy, or null (null bytes, or 180004 when
    // memory runs out). nDeplacement receives how far the data moved (0 when it did not).
    uint8_t* pAjoute(const void* pOctets, int32_t nTaille, ptrdiff_t* pnDeplacement);
    // Frees its data and takes the given block (from pAlloue).
    void Prend(uint8_t* pDonnees, int32_t nCapacite, int32_t nUtilises);
    void Libere();

    uint8_t* pGetDonnees() const { return m_pDonnees; }
    int32_t nGetCapacite() const { return m_nCapacite; }
    int32_t nGetUtilises() const { return m_nUtilises; }
    int32_t nGetPas() const { return m_nPas; }

private:
    uint8_t* m_pDonnees = nullptr;
    int32_t m_nCapacite = 0;
    int32_t m_nUtilises = 0;
    int32_t m_nPas = PAS_TAMPON_BLOC;
    CComposanteReplication* m_pComposante;
};
