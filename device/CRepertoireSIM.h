// The SIM card's phonebooks, through the phone library bound by name on first use, so that the
// component loads on devices without a phone module. The language names an entry by its rank
// among the used entries of a phonebook (1 = the first), never by its slot.
#pragma once

#include <platform/Module.h>
#include <platform/Sim.h>

#include <cstdint>

class CXChaineW;
class CXError;

class CRepertoireSIM
{
public:
    explicit CRepertoireSIM(CXError* pErreur) : m_pErreur(pErreur) {}
    // Ends the session and releases the library.
    ~CRepertoireSIM();
    CRepertoireSIM(const CRepertoireSIM&) = delete;
    CRepertoireSIM& operator=(const CRepertoireSIM&) = delete;

    // Every operation answers false with the error set, or without an error when the library
    // lacks the entry point it needs.

    // The entry's text, a tab, its address.
    bool bLit(int32_t nIndex, uint32_t nRepertoire, CXChaineW& sEntree);
    // A new entry in the first free slot (bNouveau), or the entry of that rank replaced.
    bool bEcrit(bool bNouveau, int32_t nIndex, const char16_t* pszTexte, const char16_t* pszAdresse,
                uint32_t nRepertoire);
    bool bSupprime(int32_t nIndex, uint32_t nRepertoire);
    // The number of used entries.
    bool bNombre(uint32_t nRepertoire, int32_t& nUtilisees);

private:
    // The library bound and a session open; else the error of the first attempt, every time.
    bool bPret();
    void Initialise();
    // The slot of the used entry of that rank (rank 0: slot 0); false with error nIdErreur
    // (slot -1) when the phonebook has no such entry or cannot be read.
    bool bTrouveSlot(int32_t nIndex, uint32_t nRepertoire, uint32_t nIdErreur, uint32_t& nSlot);
    // Reads a slot; false with error 410502.
    bool bLitSlot(uint32_t nSlot, uint32_t nRepertoire, SIMPHONEBOOKENTRY& e);
    // Sets the error with the slot and the phonebook and the code's detail; false.
    bool Signale(uint32_t nIdErreur, int32_t nSlot, uint32_t nRepertoire, HRESULT nCode);
    // The SIM manager's code as the error's system text or code.
    void Detail(HRESULT nCode);

    using PFN_INITIALISE = HRESULT (*)(DWORD, void*, DWORD, HSIM*);
    using PFN_TERMINE = HRESULT (*)(HSIM);
    using PFN_ETAT = HRESULT (*)(HSIM, DWORD, LPDWORD, LPDWORD);
    using PFN_LIT = HRESULT (*)(HSIM, DWORD, DWORD, SIMPHONEBOOKENTRY*);
    using PFN_ECRIT = HRESULT (*)(HSIM, DWORD, DWORD, const SIMPHONEBOOKENTRY*);
    using PFN_SUPPRIME = HRESULT (*)(HSIM, DWORD, DWORD);

    HMODULE m_hBibliotheque = nullptr;
    PFN_INITIALISE m_pfnInitialise = nullptr;
    PFN_TERMINE m_pfnTermine = nullptr;
    PFN_ETAT m_pfnEtat = nullptr;
    PFN_LIT m_pfnLit = nullptr;
    PFN_ECRIT m_pfnEcrit = nullptr;
    PFN_SUPPRIME m_pfnSupprime = nullptr;
    HSIM m_hSim = nullptr;
    CXError* m_pErreur;
    bool m_bEssaye = false;
    // The failure of the first attempt, reported again by every later call (0: none).
    HRESULT m_nEchecInitialisation = 0;
};
