// The e-mail record the host lays out and owns: texts and string arrays of the host's, filled in
// place. Reached by offset only; the counts the host gives are never trusted beyond its arrays.
#pragma once

#include <runtime/containers/CXTableauChaineVM.h>
#include <runtime/strings/CXChaineVM.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Offsets in the record (the device's, 32-bit, in comments).
namespace courriel
{
constexpr size_t EXPEDITEUR = 0;         // 0
constexpr size_t ADRESSE_EXPEDITEUR = 8; // 4
constexpr size_t DATE = 16;              // 8
constexpr size_t SUJET = 24;             // 12
constexpr size_t CORPS = 32;             // 16
constexpr size_t CORPS_HTML = 40;        // 20
constexpr size_t PIECES = 56;            // 28
constexpr size_t NB_PIECES = 148;        // 108
constexpr size_t A = 152;                // 112
constexpr size_t NB_A = 184;             // 132
constexpr size_t CC = 192;               // 136
constexpr size_t NB_CC = 224;            // 156
constexpr size_t CCI = 232;              // 160
constexpr size_t NB_CCI = 264;           // 180
constexpr size_t ETAT = 272;             // 188
constexpr size_t SESSION = 328;          // 244
constexpr size_t TEXTE_1035 = 336;       // 248
constexpr size_t IDENTIFIANT = 352;      // 260
constexpr size_t TAILLE = 360;           // 264
} // namespace courriel

// Record state: no message read, or one read.
constexpr int32_t ETAT_COURRIEL_VIDE = 1;
constexpr int32_t ETAT_COURRIEL_LU = 0;

class CCourrielVM
{
public:
    explicit CCourrielVM(void* pRecord) : m_p(static_cast<uint8_t*>(pRecord)) {}

    CXChaineVM& Texte(size_t nChamp) const { return *reinterpret_cast<CXChaineVM*>(m_p + nChamp); }
    CXTableauChaineVM& Liste(size_t nChamp) const
    {
        return *reinterpret_cast<CXTableauChaineVM*>(m_p + nChamp);
    }
    int32_t nEntier(size_t nChamp) const
    {
        int32_t n;
        std::memcpy(&n, m_p + nChamp, sizeof(n));
        return n;
    }
    void SetEntier(size_t nChamp, int32_t n) const { std::memcpy(m_p + nChamp, &n, sizeof(n)); }

    // How many elements of a list to take: its count field, within the list's own count.
    int32_t nPris(size_t nListe, size_t nNombre) const
    {
        const int32_t n = nEntier(nNombre);
        const int32_t nListeNombre = Liste(nListe).nGetNombre();
        if (n <= 0 || nListeNombre <= 0)
            return 0;
        return n < nListeNombre ? n : nListeNombre;
    }

private:
    uint8_t* m_p;
};
