// A database context in memory for the engine's in-process tests and fuzz targets: files with
// their items and one current record each, memo contents and information, and the slots the
// description and record code calls. Any other slot records a call nobody should make.
#pragma once

#include <ContexteTQ.h>

#include <runtime/values/CXValeur.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Only a pointer is kept here, so the full type is needed only in the .cpp.
class CXError;

namespace essai
{

// CRubriqueEssai answers the item queries from a copy of these fields. A sub-item object gets only
// a name, so it reports these defaults.
struct stRubrique
{
    std::u16string sNom;
    int32_t nType = 8;
    int32_t nTaille = 4;
    bool bCle = false;
    bool bCleUnique = false;
    // bEstMemo is also true when only bMemoBinaire is set.
    bool bMemo = false;
    bool bMemoBinaire = false;
    int32_t nDimension = 1;
    // A non-empty list makes bEstComposee answer 1, and pGetSousRubrique numbers these names from
    // 1.
    std::vector<std::u16string> tabSousRubriques; // a composite item's sub-items
};

// CFichierEssai holds a reference to one of these. std::map never moves its elements on insertion,
// so adding files later keeps that reference valid.
struct stFichier
{
    // With this default, bEstampilleLisible reports 0. nGetGenre and property code 12 return the
    // genre as it is.
    int32_t nGenre = 51;
    // GetIdentite copies all 16 bytes, so the caller's buffer must hold at least that many.
    uint8_t tabIdentite[16] = {};
    // pGetRubrique numbers these from 0.
    std::vector<stRubrique> tabRubriques;
    // The current record: values by item name (element n at index n - 1).
    std::map<std::u16string, std::vector<std::unique_ptr<CXValeur>>> Valeurs;
    std::map<std::u16string, std::string> Memos;    // binary and text memo contents
    std::map<std::u16string, std::u16string> Infos; // memo information texts (slot 73)
    std::map<int32_t, std::string> InfosEcrites;    // slot 382, by memo number
    // Mode 0 of bEstampille reads it; any other mode swaps it with the caller's value.
    int32_t nEstampille = 0;
    // bEtatEnreg reports it as stored, and no slot here changes it.
    int32_t nEtat = 1;
    // Incremented once per bApresEtat call on this file, so a test can count those calls.
    int nApresEtat = 0;
    // bSetPlageIdentifiants sets both bounds as given, and bAppliquePlage builds each one from two
    // 32-bit halves.
    int64_t nPlageBas = 0;
    int64_t nPlageHaut = 0;
};

// Every slot not written out in the .cpp only records its number through nInattendu and answers 0.
// An unexpected call therefore shows up in Inattendus() instead of failing at once.
class CContexteEssai : public IXContexteTQ
{
public:
    CContexteEssai();
    ~CContexteEssai();

    // Creates a file with default fields when the name is new, so a test sets files up just by
    // naming them. The lookup is by exact key, not through bMemeNom.
    stFichier& Fichier(const std::u16string& sNom) { return m_Fichiers[sNom]; }
    // The value of element n (from 1) of an item of a file's current record.
    CXValeur& Valeur(const std::u16string& sFichier, const std::u16string& sRubrique,
                     int32_t n = 1);
    // Holds slot numbers in call order, one entry per call, so a repeated call appears more than
    // once.
    std::vector<std::string>& Inattendus() { return m_tabInattendus; }
    // Each count rises when an accessor or object is created and falls when it is released. A zero
    // at the end of a test means all were given back.
    int nAccesVivants() const { return m_nAccesVivants; }
    int nObjetsVivants() const { return m_nObjetsVivants; }

    // Like every stub below, it answers 0, which the caller sees as a failure.
    int32_t bFinParcours() override { return nInattendu("6"); }
    void LibereTexte(char16_t** ppszTexte) override;
    int32_t bEcritMemo(const char16_t* pszFichier, const char16_t* pszRubrique,
                       const void* pDonnees, uint32_t nTaille) override;
    int32_t bLitMemo(const char16_t* pszFichier, const char16_t* pszRubrique,
                     const void** ppDonnees, uint32_t* pnTaille) override;
    int32_t bAjoute(const char16_t*, int32_t) override { return nInattendu("16"); }
    int32_t bDeclareAlias(const char16_t*, const char16_t*, int32_t) override
    {
        return nInattendu("17");
    }
    int32_t bSupprimeAlias(const char16_t*) override { return nInattendu("18"); }
    int32_t bSetValeurAlias1(const char16_t*, const char16_t*) override { return nInattendu("26"); }
    int32_t bSetValeurAlias2(const char16_t*, const char16_t*) override { return nInattendu("27"); }
    int32_t bCopieEnreg(const char16_t*, const char16_t*, uintptr_t, uintptr_t, int32_t) override
    {
        return nInattendu("30");
    }
    int32_t bCreeVue(const char16_t*, const char16_t*, const char16_t*, uintptr_t, uintptr_t,
                     int32_t, int32_t) override
    {
        return nInattendu("34");
    }
    int32_t bSupprimeVue(const char16_t*) override { return nInattendu("41"); }
    int32_t bEstampilleLisible(int32_t* pbDrapeau, const char16_t* pszFichier) override;
    int32_t bErreurReelle(int32_t*, int32_t) override { return nInattendu("46"); }
    int32_t bDoublon(int32_t*) override { return nInattendu("48"); }
    int32_t bIntegrite(int32_t*) override { return nInattendu("50"); }
    int32_t bEtatEnreg(int32_t* pnEtat, const char16_t* pszFichier, uintptr_t, uintptr_t) override;
    int32_t bInfoMemo(char16_t** ppszTexte, const char16_t* pszFichier,
                      const char16_t* pszRubrique) override;
    int32_t bListeFichiers(char16_t**, int32_t) override { return nInattendu("83"); }
    int32_t bLitIdentifiant(const char16_t*, uint32_t, uint32_t, int32_t) override
    {
        return nInattendu("89");
    }
    int32_t bLitPremier(const char16_t*, const char16_t*, int32_t) override
    {
        return nInattendu("92");
    }
    int32_t bLitSuivant(const char16_t*, const char16_t*, int32_t) override
    {
        return nInattendu("95");
    }
    int32_t bModifie(const char16_t*, uintptr_t, uintptr_t, int32_t) override
    {
        return nInattendu("97");
    }
    int32_t bNbEnreg(int32_t*, const char16_t*, int32_t) override { return nInattendu("98"); }
    int32_t bGetIdentifiant(int64_t*, const char16_t*) override { return nInattendu("99"); }
    int32_t bApresEtat(const char16_t* pszFichier, uintptr_t, uintptr_t, int32_t) override;
    int32_t bRAZ(const char16_t*, const char16_t*) override { return nInattendu("110"); }
    int32_t bRechercheSuivant(const char16_t*, const char16_t*, int32_t) override
    {
        return nInattendu("127");
    }
    int32_t bSupprime(const char16_t*, uintptr_t, int32_t) override { return nInattendu("128"); }
    int32_t bTrouve(int32_t*, const char16_t*) override { return nInattendu("130"); }
    int32_t bDebutParcours() override { return nInattendu("151"); }
    int32_t bSetTexteAlias(const char16_t*, const char16_t*) override { return nInattendu("215"); }
    int32_t bRecherche(const char16_t*, const char16_t*, const CXValeur*, int32_t) override
    {
        return nInattendu("250");
    }
    int32_t bRechercheTous(const char16_t*, const char16_t*, const CXValeur*, int32_t) override
    {
        return nInattendu("252");
    }
    IXAccesRubriqueTQ* pGetAccesRubrique(const char16_t* pszFichier,
                                         const char16_t* pszRubrique) override;
    IXFichierTQ* pGetFichier(const char16_t* pszFichier) override;
    // Hands out the context's own error object without adding a reference. The context keeps its
    // reference until its destructor.
    CXError* pGetDerniereErreur() override { return m_pDerniereErreur; }
    int32_t bRubriqueDuFichier(const char16_t* pszFichier, const char16_t* pszRubrique) override;
    int32_t bFichierInconnu(const char16_t* pszFichier) override;
    int32_t bLitPropriete(const char16_t* pszFichier, int32_t nSens, int32_t nCode,
                          CXValeur* pValeur, CXError* pErreur) override;
    int32_t bSetPlageIdentifiants(const char16_t* pszFichier, int32_t nOption, int32_t nMode,
                                  int64_t nBas, int64_t nHaut) override;
    int32_t bRubriqueParcours(const char16_t*, char16_t**) override { return nInattendu("311"); }
    int32_t bAppliquePlage(const char16_t* pszFichier, uint32_t nBasBas, uint32_t nBasHaut,
                           uint32_t nHautBas, uint32_t nHautHaut) override;
    int32_t bEcritInfoMemo(const char16_t* pszFichier, int32_t nNumeroMemo, const void* pDonnees,
                           uint32_t nTaille) override;
    int32_t bEstampille(const char16_t* pszFichier, uintptr_t, uintptr_t, uintptr_t,
                        int32_t* pnEstampille, int32_t nMode) override;
    int32_t bValeurComposee(CXValeur* pResultat, const char16_t* pszFichier,
                            const char16_t* pszRubrique, int32_t nNombre, const CXValeur* pValeurs,
                            int32_t nUn) override;
    int32_t bNombreParcours(int32_t, const char16_t*, uintptr_t, int32_t, int32_t*) override
    {
        return nInattendu("432");
    }

    // The item objects and accessors the context hands out count themselves here.
    int m_nAccesVivants = 0;
    int m_nObjetsVivants = 0;

private:
    // Null when no name matches through bMemeNom.
    stFichier* pTrouve(const char16_t* pszFichier);
    // Fills the last error for an unknown name; answers 0.
    int32_t nInconnu(const char16_t* pszNom);
    // Appends the slot number to m_tabInattendus and answers 0.
    int32_t nInattendu(const char* pszSlot);

    // Keyed by each name as first given; pTrouve can still match other spellings through bMemeNom.
    std::map<std::u16string, stFichier> m_Fichiers;
    // nInconnu overwrites its level and message each time a name is unknown.
    CXError* m_pDerniereErreur;
    std::vector<std::string> m_tabInattendus;
};

} // namespace essai
