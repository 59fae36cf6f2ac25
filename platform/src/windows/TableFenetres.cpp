// The table of top-level windows, one file under the device root read and replaced under a lock,
// so that every process lists the same windows in the same order.
//
// File: "QZWIN01\n", u64 foreground window, u32 count, then per window u64 handle, u32 process,
// u32 thread, u64 owner, u32 style, u32 extended style, i32 x, y, width, height, then the class
// name and the title, each a u32 length and UTF-16LE characters. Little-endian.
#include "Etat.h"
#include "FenetreInterne.h"
#include "Interne.h"
#include "RessourceInterne.h"

#include <algorithm>

namespace
{
// Also marks the format: a file with any other first eight bytes is decoded as an empty table.
constexpr char gacSignature[8] = {'Q', 'Z', 'W', 'I', 'N', '0', '1', '\n'};
// In UTF-16 units: longer texts are cut when written, and a stored length above it is rejected
// when read, so a damaged length never makes a huge string.
constexpr uint32_t gnLongueurMax = 256;

bool bLit64(CXLecteurOctets& lecteur, uint64_t& n)
{
    uint32_t nBas = 0, nHaut = 0;
    if (!lecteur.bLit32(nBas) || !lecteur.bLit32(nHaut))
    {
        return false;
    }
    // Low word first: bytes 01 00 00 00 02 00 00 00 give 0x0000000200000001.
    n = uint64_t{nHaut} << 32 | nBas;
    return true;
}

bool bLitTexte(CXLecteurOctets& lecteur, std::u16string& sTexte)
{
    uint32_t nLongueur = 0;
    if (!lecteur.bLit32(nLongueur) || nLongueur > gnLongueurMax)
    {
        return false;
    }
    sTexte.resize(nLongueur);
    for (char16_t& c : sTexte)
    {
        uint16_t n = 0;
        if (!lecteur.bLit16(n))
        {
            return false;
        }
        c = n;
    }
    return true;
}

// A table that cannot be read is started again empty: it only lists live windows, which their
// processes write again with their next change.
void Decode(const std::vector<uint8_t>& octets, stTableFenetres& table)
{
    CXLecteurOctets lecteur(octets.data(), octets.size());
    uint32_t nNombre = 0;
    // The signature is compared before being skipped, and a file too short for it fails before the
    // comparison.
    if (octets.size() < sizeof(gacSignature) ||
        !std::equal(gacSignature, gacSignature + sizeof(gacSignature), octets.begin()) ||
        !lecteur.bSaute(sizeof(gacSignature)) || !bLit64(lecteur, table.nPremierPlan) ||
        !lecteur.bLit32(nNombre))
    {
        // Clears the foreground window as well as any windows read so far.
        table = {};
        return;
    }
    for (uint32_t i = 0; i < nNombre; ++i)
    {
        stFenetrePartagee fenetre;
        // Read in the order Encode writes them: x, y, width, height.
        int32_t* apPosition[] = {&fenetre.x, &fenetre.y, &fenetre.nLargeur, &fenetre.nHauteur};
        bool bOk = bLit64(lecteur, fenetre.nHandle) && lecteur.bLit32(fenetre.nProcessus) &&
                   lecteur.bLit32(fenetre.nThread) && bLit64(lecteur, fenetre.nProprietaire) &&
                   lecteur.bLit32(fenetre.nStyle) && lecteur.bLit32(fenetre.nStyleEtendu);
        for (int32_t* p : apPosition)
        {
            bOk = bOk && lecteur.bLitSigne32(*p);
        }
        // One bad entry drops the whole table, not just that window.
        if (!bOk || !bLitTexte(lecteur, fenetre.sClasse) || !bLitTexte(lecteur, fenetre.sTitre))
        {
            table = {};
            return;
        }
        table.fenetres.push_back(std::move(fenetre));
    }
}

void Ajoute32(std::vector<uint8_t>& octets, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
    {
        octets.push_back(static_cast<uint8_t>(n >> (8 * i)));
    }
}

void Ajoute64(std::vector<uint8_t>& octets, uint64_t n)
{
    Ajoute32(octets, static_cast<uint32_t>(n));
    Ajoute32(octets, static_cast<uint32_t>(n >> 32));
}

void AjouteTexte(std::vector<uint8_t>& octets, const std::u16string& sTexte)
{
    // Texts longer than gnLongueurMax are written cut to it.
    const size_t nLongueur = std::min<size_t>(sTexte.size(), gnLongueurMax);
    Ajoute32(octets, static_cast<uint32_t>(nLongueur));
    for (size_t i = 0; i < nLongueur; ++i)
    {
        octets.push_back(static_cast<uint8_t>(sTexte[i]));
        octets.push_back(static_cast<uint8_t>(sTexte[i] >> 8));
    }
}

std::vector<uint8_t> Encode(const stTableFenetres& table)
{
    // Field for field the reverse of Decode.
    std::vector<uint8_t> octets(gacSignature, gacSignature + sizeof(gacSignature));
    Ajoute64(octets, table.nPremierPlan);
    Ajoute32(octets, static_cast<uint32_t>(table.fenetres.size()));
    for (const stFenetrePartagee& fenetre : table.fenetres)
    {
        Ajoute64(octets, fenetre.nHandle);
        Ajoute32(octets, fenetre.nProcessus);
        Ajoute32(octets, fenetre.nThread);
        Ajoute64(octets, fenetre.nProprietaire);
        Ajoute32(octets, fenetre.nStyle);
        Ajoute32(octets, fenetre.nStyleEtendu);
        for (const int32_t n : {fenetre.x, fenetre.y, fenetre.nLargeur, fenetre.nHauteur})
        {
            // The bits of a negative position are written as is and read back signed by
            // bLitSigne32.
            Ajoute32(octets, static_cast<uint32_t>(n));
        }
        AjouteTexte(octets, fenetre.sClasse);
        AjouteTexte(octets, fenetre.sTitre);
    }
    return octets;
}
} // namespace

stFenetrePartagee* stTableFenetres::pTrouve(HWND hFenetre)
{
    const auto nHandle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hFenetre));
    for (stFenetrePartagee& fenetre : fenetres)
    {
        // Handle 0 never matches, so a zero foreground means none.
        if (fenetre.nHandle == nHandle && nHandle != 0)
        {
            return &fenetre;
        }
    }
    return nullptr;
}

bool PlatformTableFenetresBrute(bool bModifie, bool (*pfn)(stTableFenetres&, void*),
                                void* pContexte)
{
    const std::string sDossier = PlatformDossierEtat("windows");
    if (sDossier.empty())
    {
        return false;
    }
    // Held across the read, the callback and the write, so no two processes replace the table
    // between another's read and write.
    CXVerrouFichier verrou(sDossier + "/.lock", bModifie);
    if (!verrou.bTenu())
    {
        return false;
    }
    stTableFenetres table;
    std::vector<uint8_t> octets;
    bool bAbsent = false;
    // A file that cannot be read leaves the table empty.
    if (PlatformLitFichier(sDossier + "/table", octets, bAbsent))
    {
        Decode(octets, table);
    }
    // Windows of ended processes are dropped on every call, but stay in the file until a modifying
    // call writes it.
    std::erase_if(table.fenetres, [](const stFenetrePartagee& fenetre) {
        return !PlatformProcessusVivant(fenetre.nProcessus);
    });
    if (table.pTrouve(reinterpret_cast<HWND>(static_cast<uintptr_t>(table.nPremierPlan))) ==
        nullptr)
    {
        // A foreground window that is no longer listed is cleared.
        table.nPremierPlan = 0;
    }
    // Read-only access, or a callback that returns false, writes nothing and still reports
    // success.
    if (!pfn(table, pContexte) || !bModifie)
    {
        return true;
    }
    return PlatformRemplaceFichier(sDossier + "/table", Encode(table), false, nullptr);
}
