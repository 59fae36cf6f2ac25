// The contact, list, appointment and task records the virtual machine allocates and the component
// fills in place (docs/binary-interface.md): field offsets of this build, the device's beside
// them, and accessors that read the host's memory at an offset.
#pragma once

#include <runtime/containers/CXTableauChaineVM.h>
#include <runtime/strings/CXChaineVM.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace enr
{
// Every record starts with its state: 1 nothing read, 0 an item was read.
constexpr size_t ETAT = 0;

// Contact: 280 bytes (148). Texts from 8 on, one word each (device: 4 + 4 n).
namespace contact
{
constexpr size_t NOM = 8, PRENOM = 16, SECOND_PRENOM = 24, TITRE = 32, NAISSANCE = 40,
                 ANNIVERSAIRE = 48, NOTES = 56, DOMICILE_RUE = 64, DOMICILE_VILLE = 72,
                 DOMICILE_CODE = 80, DOMICILE_REGION = 88, DOMICILE_PAYS = 96, DOMICILE_TEL = 104,
                 DOMICILE_FAX = 112, MOBILE = 120, SOCIETE = 128, PROFESSION = 136, SERVICE = 144,
                 BUREAU_RUE = 152, BUREAU_VILLE = 160, BUREAU_CODE = 168, BUREAU_REGION = 176,
                 BUREAU_PAYS = 184, BUREAU_TEL = 192, BUREAU_FAX = 200, BUREAU_TEL2 = 208,
                 PAGER = 216, PAGE_WEB = 224;
constexpr size_t ADRESSES = 232;    // string array (116)
constexpr size_t NB_ADRESSES = 264; // (136)
constexpr size_t PRIVE = 268;       // (140)
constexpr size_t IDENTIFIANT = 272; // (144)
constexpr size_t TAILLE = 280;      // (148)
} // namespace contact

// Distribution list: 72 bytes (40).
namespace liste
{
constexpr size_t NOM = 8, NOTES = 16; // (4, 8)
constexpr size_t MEMBRES = 24;        // string array (12)
constexpr size_t NB_MEMBRES = 56;     // (32)
constexpr size_t IDENTIFIANT = 64;    // (36)
constexpr size_t TAILLE = 72;         // (40)
} // namespace liste

// Appointment: 216 bytes (128).
namespace rdv
{
constexpr size_t SUJET = 8, DEBUT = 16, FIN = 24;    // (4, 8, 12)
constexpr size_t RECURRENT = 32;                     // (16)
constexpr size_t CONTACTS = 40, NB_CONTACTS = 72;    // (20, 40)
constexpr size_t LISTE2 = 80, NB_LISTE2 = 112;       // (44, 64)
constexpr size_t LISTE3 = 120, NB_LISTE3 = 152;      // (68, 88)
constexpr size_t ORGANISATEUR = 160, LIEU = 168;     // (92, 96)
constexpr size_t CATEGORIES = 176, NOTES = 184;      // (100, 104)
constexpr size_t EN_LIGNE = 192, PRIVE = 196;        // (108, 112)
constexpr size_t RAPPEL = 200, MINUTES_RAPPEL = 204; // (116, 120)
constexpr size_t IDENTIFIANT = 208;                  // (124)
constexpr size_t TAILLE = 216;                       // (128)
} // namespace rdv

// Task: 216 bytes (124).
namespace tache
{
constexpr size_t SUJET = 8, DEBUT = 16, FIN = 24;  // (4, 8, 12)
constexpr size_t RECURRENT = 32;                   // (16)
constexpr size_t ECHEANCE = 40;                    // (20)
constexpr size_t IMPORTANCE = 48;                  // (24)
constexpr size_t CATEGORIES = 56, NOTES = 64;      // (28, 32)
constexpr size_t STATUT = 72;                      // (36)
constexpr size_t CONTACTS = 80, NB_CONTACTS = 112; // (40, 60)
constexpr size_t LISTE2 = 120, NB_LISTE2 = 152;    // (64, 84)
constexpr size_t LISTE3 = 160, NB_LISTE3 = 192;    // (88, 108)
constexpr size_t RAPPEL = 196, HEURE_RAPPEL = 200; // (112, 116)
constexpr size_t IDENTIFIANT = 208;                // (120)
constexpr size_t TAILLE = 216;                     // (124)
} // namespace tache

inline CXChaineVM& Texte(void* pRecord, size_t n)
{
    return *reinterpret_cast<CXChaineVM*>(static_cast<uint8_t*>(pRecord) + n);
}
inline CXTableauChaineVM& Tableau(void* pRecord, size_t n)
{
    return *reinterpret_cast<CXTableauChaineVM*>(static_cast<uint8_t*>(pRecord) + n);
}
inline int32_t nEntier(const void* pRecord, size_t n)
{
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(pRecord) + n, sizeof(v));
    return v;
}
inline void SetEntier(void* pRecord, size_t n, int32_t v)
{
    std::memcpy(static_cast<uint8_t*>(pRecord) + n, &v, sizeof(v));
}
// A list's own count field, limited to what the array holds.
inline int32_t nNombreListe(void* pRecord, size_t nTableau, size_t nNombre)
{
    const int32_t n = nEntier(pRecord, nNombre);
    const int32_t nTenus = Tableau(pRecord, nTableau).nGetNombre();
    return n < 0 ? 0 : (n > nTenus ? nTenus : n);
}
} // namespace enr
