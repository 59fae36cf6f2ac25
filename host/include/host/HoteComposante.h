// One component module as the host sees it: loaded by path, bound in the host's order, its
// tables read, its functions and properties called, then unbound and unloaded.
#pragma once

#include "host/InterfaceBinaire.h"
#include "host/VMHote.h"

#include <string>
#include <string_view>
#include <vector>

namespace hote
{

struct stEntreesComposante
{
    PFN_INIT_CONVERSION pfnInitConversion = nullptr;
    PFN_GENERAL_PARAM pfnGeneralParam = nullptr;
    PFN_COMMANDE pfnCommande = nullptr;
    PFN_EXECUTION pfnExecution = nullptr;
    PFN_INFO pfnInfo = nullptr;
    PFN_QUERY_PROXY pfnQueryProxy = nullptr;
};

struct stSyntaxeHote
{
    PFN_POINT_ENTREE pfnPointEntree = nullptr;
    uint32_t nTypeRetour = 0;
    std::vector<uint32_t> tabTypes; // listed parameters
    bool bRepete = false;           // the last listed parameter repeats
};

struct stFonctionHote
{
    std::u16string sNomFrancais;
    std::u16string sNomAnglais;
    uint32_t nDrapeaux = 0;
    uint32_t nNumero = 0;
    int32_t nIndex = 0; // member index of the call context
    std::vector<stSyntaxeHote> tabSyntaxes;
};

struct stConstanteHote
{
    std::u16string sNomFrancais;
    std::u16string sNomAnglais;
    uint32_t nDrapeaux = 0;
    uint32_t nType = 0;
    uintptr_t nValeur = 0;
    std::u16string sTexte; // type 18
};

struct stProprieteHote
{
    std::u16string sNomFrancais;
    std::u16string sNomAnglais;
    uint32_t nDrapeaux = 0;
    uint32_t nType = 0;
    int32_t nIndex = 0;
};

// The component's error object as read at its fixed offsets.
struct stErreurComposante
{
    int32_t nNiveau = 0;
    uint32_t nIdErreur = 0;
    std::u16string sMessage;
    int32_t nCodeSysteme = 0;
    std::u16string sTexteSysteme;
};

class CHoteComposante
{
public:
    CHoteComposante() = default;
    ~CHoteComposante() { Decharge(); }
    CHoteComposante(const CHoteComposante&) = delete;
    CHoteComposante& operator=(const CHoteComposante&) = delete;

    // Loads and binds; false with sGetErreur() naming the failed step.
    bool bCharge(const std::u16string& sChemin);
    // The first half of bCharge: loaded with the entry points found, not bound.
    bool bOuvre(const std::u16string& sChemin);
    // Releases the component object, ends the services (when bFinServices) and unloads.
    void Decharge(bool bFinServices = true);

    const std::string& sGetErreur() const { return m_sErreur; }
    HMODULE hGetModule() const { return m_hModule; }
    const stEntreesComposante& Entrees() const { return m_Entrees; }
    void* pGetComposante() const { return m_pComposante; }

    int32_t nGetDisposition() const { return m_nDisposition; }
    int32_t nGetNumero() const { return m_nNumero; }
    const std::vector<stFonctionHote>& Fonctions() const { return m_tabFonctions; }
    const std::vector<stConstanteHote>& Constantes() const { return m_tabConstantes; }
    const std::vector<stProprieteHote>& Proprietes() const { return m_tabProprietes; }

    // By French or English name, ignoring case; null when there is none.
    const stFonctionHote* pTrouveFonction(std::u16string_view sNom) const;
    const stProprieteHote* pTrouvePropriete(std::u16string_view sNom) const;

    // Calls the function with the syntax that takes these arguments; false with a reason when
    // the call cannot be made. The result is what the component set through IXVM slot 149.
    bool bAppelle(const stFonctionHote& Fonction, const std::vector<stValeurHote>& tabArguments,
                  stResultatHote& Resultat, std::string& sErreur);
    bool bLitPropriete(const stProprieteHote& Propriete, stResultatHote& Valeur,
                       std::string& sErreur);
    // bAccepte: the component's answer to the write.
    bool bEcritPropriete(const stProprieteHote& Propriete, const stValeurHote& Valeur,
                         bool& bAccepte, std::string& sErreur);
    stErreurComposante LitErreur() const;

    // Module language (CommandeComposante 0) and component language (slot 19).
    void SetLangue(int32_t nLangue);
    // Hands the application's character set over: Execution 4877 with the interface, else
    // 4876. False when the component refuses it.
    bool bDonneJeuCaracteres(bool bAvecInterface);
    // CommandeComposante 3 into a 256-character buffer: the result word.
    int32_t nTexteMessage(int32_t nId, std::u16string& sTexte) const;

private:
    // The binding order, once per loading: binding again would start the services twice and read
    // the tables twice, so only bCharge runs it, right after bOuvre.
    bool bLie();
    bool bEchec(std::string sEtape);
    bool bLitTables();
    bool bEcritValeur(const stProprieteHote& Propriete, const stValeurHote& Valeur, bool& bAccepte,
                      std::string& sErreur);
    bool bLitFonctions(uintptr_t nTable, uintptr_t nNombre, bool bVersion13);

    HMODULE m_hModule = nullptr;
    stEntreesComposante m_Entrees;
    bool m_bServices = false;
    void* m_pComposante = nullptr;
    std::string m_sErreur;

    int32_t m_nDisposition = 0;
    int32_t m_nNumero = 0;
    std::vector<stFonctionHote> m_tabFonctions;
    std::vector<stConstanteHote> m_tabConstantes;
    std::vector<stProprieteHote> m_tabProprietes;
};

// 8-bit code page 1252 text to UTF-16.
std::u16string sDepuis1252(const char* psz);

} // namespace hote
