// The small FTP client of the runtime download: connections numbered through a handle table,
// shared by every client object of the process under one lock, and the transfer of one remote
// file into a local file with a progress callback.
#pragma once

#include <runtime/strings/CXChaineW.h>

#include <platform/File.h>
#include <platform/Internet.h>

#include <cstdint>

// Entries {link, handle}: link -2 marks an entry in use; a free entry links to the next free one
// (-1: none). Numbers are reused, the most recently freed first.
class CTableHandles
{
public:
    ~CTableHandles() { Vide(); }

    // The entry's number, -1 when memory runs out.
    int32_t nAjoute(void* pHandle);
    // False for a number that is not in use.
    bool bSupprime(int32_t nNumero);
    // The handle of a number in use, else null.
    void* pHandle(int32_t nNumero) const;
    bool bUtilise(int32_t nNumero) const;
    int32_t nNombre() const { return m_nNombre; }
    int32_t nUtilises() const { return m_nUtilises; }
    void Vide();

private:
    static constexpr int32_t PAS = 5;
    static constexpr int32_t UTILISE = -2;
    struct stEntree
    {
        int32_t nLien;
        void* pHandle;
    };
    stEntree* m_pEntrees = nullptr;
    int32_t m_nLibre = -1;
    int32_t m_nNombre = 0;
    int32_t m_nCapacite = 0;
    int32_t m_nUtilises = 0;
};

// What one read of a transfer asks for.
constexpr uint32_t TAILLE_TAMPON_FTP = 64000;

// Answer 0 to stop the transfer.
using PFN_PROGRESSION_FTP = int32_t (*)(uint32_t nRecus, uint32_t nTaille, void* pObjet);

class CClientFTP
{
public:
    CClientFTP();

    // The connection number, -1 on failure. A host "server/folder" starts in "/folder".
    int32_t nConnecte(const char16_t* pszServeur, const char16_t* pszUtilisateur,
                      const char16_t* pszMotDePasse, uint16_t nPort, bool bPassif,
                      uint32_t nDelaiSecondes);
    bool bDeconnecte(int32_t nConnexion);
    // Every connection, the root handle, the tables and the client lock.
    bool bFerme();
    bool bChangeRepertoire(int32_t nConnexion, const char16_t* pszDossier, bool bSignale = false);
    // pszDossier holds MAX_PATH + 1 characters.
    bool bRepertoireCourant(int32_t nConnexion, char16_t* pszDossier);
    // Names holding '*' or '?' are refused before anything is sent.
    bool bChercheFichier(int32_t nConnexion, const char16_t* pszNom);
    // nType 1: ASCII transfer, else binary. A transfer that fails or is stopped leaves no local
    // file. A binary transfer passing the size the listing gave, or any transfer passing the
    // ceiling, fails with ERROR_FILE_TOO_LARGE, and a binary file listed larger than the ceiling
    // (or 4 GiB and more) is refused so before it is asked for; a binary transfer ending before
    // the size the listing gave fails with ERROR_INTERNET_CONNECTION_ABORTED.
    bool bRecupereFichier(int32_t nConnexion, const char16_t* pszNom, const char16_t* pszLocal,
                          PFN_PROGRESSION_FTP pfnProgression, int32_t nType, void* pObjet);

    // The most bytes a transfer of this client may bring (every transfer: the whole 32-bit
    // count).
    void DefinitPlafond(uint32_t nOctets) { m_nPlafond = nOctets; }

    const WIN32_FIND_DATAW& DonneesRecherche() const { return m_Donnees; }
    uint32_t nRecus() const { return m_nRecus; }

private:
    void Initialise();
    HINTERNET hConnexion(int32_t nConnexion) const;

    WIN32_FIND_DATAW m_Donnees{};
    bool m_bInitialise = false;
    bool m_bSucces = false;
    uint32_t m_nRecus = 0;
    uint32_t m_nTaille = 0;
    uint32_t m_nPlafond = 0xFFFFFFFF;
};
