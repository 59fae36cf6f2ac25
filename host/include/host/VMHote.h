// The host virtual machine stand-in's state: what components asked of it, its configuration and
// the call in progress. One per process, as the host module is.
#pragma once

#include "host/InterfaceBinaire.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hote
{

// A value the host hands to a language function (a script argument).
struct stValeurHote
{
    enum eGenre
    {
        ENTIER,
        TEXTE,
        BOOLEEN,
        REEL,
    };
    eGenre nGenre = ENTIER;
    int64_t nEntier = 0;
    std::u16string sTexte;
    double dReel = 0;
    // The type word of the value record a text makes when it is asked for one (16 or 19, with
    // marks 0x100 and 0x400); 0: type 18.
    uint16_t nTypeValeur = 0;
};

inline stValeurHote ValeurEntier(int64_t n)
{
    stValeurHote V;
    V.nEntier = n;
    return V;
}

inline stValeurHote ValeurTexte(std::u16string s)
{
    stValeurHote V;
    V.nGenre = stValeurHote::TEXTE;
    V.sTexte = std::move(s);
    return V;
}

struct stPivot;
// A script value as the host's pivot, and the type of value record it makes (1, 8, 9, 12, 18, or
// a text's own type word).
stPivot PivotDe(const stValeurHote& Valeur);
int32_t nTypeNaturel(const stValeurHote& Valeur);

// What a component handed to IXVM slot 149, copied.
struct stResultatHote
{
    bool bRecu = false;
    int32_t nType = 0;
    int32_t nNbParametres = 0;
    int64_t nEntier = 0;      // types 1, 8, 9
    std::u16string sTexte;    // type 19; type 31: the value as text
    uint16_t nTypeValeur = 0; // type 31: the record's type word
    stDateHeure DateHeure{};  // type 26
};

// Answers tests may change; Reinitialise puts them back.
struct stConfigurationHote
{
    int32_t nReponseLibShop = 1;
    int32_t nNiveauService = 2;
    bool bFabriqueHote = true;       // host value 7: the placeholder factory, else null
    bool bServiceHote = true;        // host value 9: the service object, else null
    uintptr_t nReponseParametre = 1; // IXVM slot 142's answer
    void* hFenetre = nullptr;        // IXVM slot 140's answer: the application's window
    std::u16string sRepertoire;      // IXVM slot 21's answer: the application's folder
};

struct stCompteursHote
{
    int nDetache3052 = 0;
    int nConversions = 0;
    int nConversionsEx = 0;
    int nFinConversions = 0;
    int nTextesConversion = 0;          // made by conversions and not yet released
    int nFabriqueNumeriqueDemandee = 0; // pQueryProxy(102)
    int nNiveauxDemandes = 0;           // slot 0 of the host service
    int nNumeriquesCrees = 0;
    int nNumeriquesLiberes = 0;
    int nAllocateurDetruit = 0; // slot 3 of a host allocator: never legitimate
    int nBlocsChaines = 0;      // live blocks of the host allocators
    int nRappelsMessages = 0;
    int nSlotsInattendus = 0;
    int nParametresDemandes = 0; // IXVM slot 142
    int32_t nDernierParametre = 0;
    int32_t nDernierNbParametres = 0;
    int nFenetresDemandees = 0; // IXVM slot 140
};

struct stDemandeLibShop
{
    int nAppels = 0;
    void* pHote = nullptr;         // the object slot 9 was called on
    void* pHoteArgument = nullptr; // the host given again as first argument
    int32_t nComposante = 0;
    int32_t k = 0;
    int32_t nUn = 0;
    std::u16string sNom;
    void* pErreur = nullptr;
};

class CVMHote
{
public:
    static CVMHote& Instance();

    // Back to the defaults between runs; the host objects stay.
    void Reinitialise();

    // The module components find the host's entry points in: ZN140VM's own handle, else the
    // program that links the host.
    HMODULE hGetModule();
    void SetModule(HMODULE hModule) { m_hModule = hModule; }

    stConfigurationHote& Config() { return m_Config; }
    stCompteursHote& Compteurs() { return m_Compteurs; }
    stDemandeLibShop& LibShop() { return m_LibShop; }
    stResultatHote& Resultat() { return m_Resultat; }
    std::vector<std::string>& Journal() { return m_tabJournal; }
    void Journalise(std::string sEvenement);

    // Arguments of the call in progress, read by the call itself and by IXVM slot 144.
    void DebutAppel(const std::vector<stValeurHote>& tabArguments);
    void FinAppel();
    // Address of a storage holding the value converted to the type; null with a reason.
    void* pConvertit(const stValeurHote& Valeur, uint32_t nType, std::u16string& sErreur);
    // Argument n (from 1) of the call in progress converted to the type.
    void* pConvertitArgument(int32_t n, int32_t nNbParametres, uint32_t nType,
                             std::u16string& sErreur);
    // Argument n (from 1) of the call in progress.
    const stValeurHote* pArgument(int32_t n, int32_t nNbParametres, std::u16string& sErreur);

private:
    CVMHote() = default;

    struct stStockage
    {
        int32_t n4 = 0;
        int64_t n8 = 0;
        uint32_t nMot = 0;
        std::u16string sTexte;
        const char16_t* pszTexte = nullptr;
        alignas(8) uint8_t tabZone[20] = {};
        alignas(8) uint8_t tabValeur[40] = {}; // a value record (type 31) while bValeur
        bool bValeur = false;
    };
    void VideStockage();

    HMODULE m_hModule = nullptr;
    stConfigurationHote m_Config;
    stCompteursHote m_Compteurs;
    stDemandeLibShop m_LibShop;
    stResultatHote m_Resultat;
    std::vector<std::string> m_tabJournal;
    const std::vector<stValeurHote>* m_pArguments = nullptr;
    // Stable addresses for the whole call; kept from call to call, so that a call allocates
    // nothing once the storages it needs are there. A call's own storages start at its base.
    std::vector<std::unique_ptr<stStockage>> m_tabStockages;
    size_t m_nStockages = 0;
    size_t m_nBaseStockages = 0;
    struct stAppelEnCours
    {
        const std::vector<stValeurHote>* pArguments;
        size_t nBaseStockages;
        stResultatHote Resultat;
    };
    std::vector<stAppelEnCours> m_tabAppelsEnCours; // outer calls of a procedure's calls
};

// Copies a payload of the type (a result handed to IXVM slot 149, a property's storage) into
// Valeur; false with a reason for a type the host does not read or a malformed string block.
bool bLitCharge(const void* pCharge, int32_t nType, stResultatHote& Valeur, std::string& sErreur);

// Fills an error object a component handed the host: level field, and message through slot 4.
void RenseigneErreur(void* pErreur, int32_t nNiveau, const std::u16string& sMessage);

} // namespace hote
