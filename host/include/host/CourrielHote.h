// The e-mail record of the messaging component as the host lays it out: texts of its own
// strings, lists of its own string arrays, filled by the component in place and read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hote
{

// Offsets of the record (device offsets in comments).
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

// What an application puts in a record to send, or what a component left in it.
struct stCourrielHote
{
    std::u16string sExpediteur;
    std::u16string sAdresseExpediteur;
    std::u16string sDate;
    std::u16string sSujet;
    std::u16string sCorps;
    std::u16string sCorpsHtml;
    std::vector<std::u16string> tabPieces;
    std::vector<std::u16string> tabA;
    std::vector<std::u16string> tabCc;
    std::vector<std::u16string> tabCci;
    int32_t nPieces = 0;
    int32_t nA = 0;
    int32_t nCc = 0;
    int32_t nCci = 0;
    int32_t nEtat = 0;
    int32_t nSession = 0;
    std::u16string sTexte1035;
    std::u16string sIdentifiant;
};

// A record of the host's holding the contents; the counts are taken as given (a host may give
// any). Null when memory runs out.
void* pCreeCourrielHote(const stCourrielHote& Contenu);
// Its strings and arrays dropped, then the record.
void DetruitCourrielHote(void* pCourriel);
// False when a string or array of it looks wrong.
bool bLitCourrielHote(const void* pCourriel, stCourrielHote& Contenu);
// The record as a script prints it: one line per field a component fills, indented by two.
std::string sDecritCourrielHote(const void* pCourriel);

} // namespace hote
