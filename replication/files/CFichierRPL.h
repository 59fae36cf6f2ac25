// The base of the synchronisation and exchange files: a path, a file stream and a write-mode
// flag. A header block (a 32-bit length and its bytes) stands at position 0, blocks follow; each
// is moved through the stream in one call, and a read is checked against the file's size first.
#pragma once

#include <runtime/base/CXObjetCompte.h>
#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CComposanteReplication;
class CXStream;
class CXTamponMemoire;

// Longest path accepted, in characters.
constexpr int32_t LONGUEUR_CHEMIN_RPL_MAX = 259;

// A name that may become a file name as it stands: no separator, no "..", nothing forbidden.
bool bNomFichierSur(const char16_t* psz);

class CFichierRPL : public CXObjetCompte
{
public:
    explicit CFichierRPL(CComposanteReplication* pComposante);

    void Detruit(uint32_t nDrapeaux) override;
    // Size bytes at a position into the buffer (rewound), only from a file not in write mode.
    virtual bool bLitBloc(uint64_t nPosition, int32_t nTaille, CXTamponMemoire* pTampon);
    // The buffer's first size bytes at the stream's position, only in write mode.
    virtual bool bEcritBloc(int32_t nTaille, CXTamponMemoire* pTampon);
    // A block read as bLitBloc does, straight into memory of at least size bytes.
    bool bLitBlocVers(uint64_t nPosition, int32_t nTaille, uint8_t* pPlace);
    // The checks of bLitBlocVers alone, for a caller that takes the memory only for a block the
    // file can hold: a size read from a damaged file costs no allocation.
    bool bBlocLisible(uint64_t nPosition, int32_t nTaille)
    {
        return bPrepareLecture(nPosition, nTaille, true);
    }

    // The directory, a separator when it lacks one, and the name; 180041 from 260 characters on.
    bool bSetChemin(const char16_t* pszRepertoire, const char16_t* pszNom);
    // The existing file, for reading; an open stream is closed first.
    bool bOuvre();
    // A new file (an existing one is emptied), for reading and writing.
    bool bCree();
    bool bLitEntete(CXTamponMemoire* pTampon);
    bool bEcritEntete(CXTamponMemoire* pTampon);
    void Ferme();

    const CXChaineW& sGetChemin() const { return m_sChemin; }
    bool bModeEcriture() const { return m_bModeEcriture != 0; }
    // Set by the kinds of file when they create one.
    void SetModeEcriture(bool bEcriture) { m_bModeEcriture = bEcriture ? 1 : 0; }

protected:
    ~CFichierRPL();
    bool bEchec(const char16_t* pszTag, uint32_t nId, bool bAvecChemin);
    bool bOuvreFlux(uint32_t nAcces, uint32_t nCreation, uint32_t nId, const char16_t* pszTag);
    // The checks of a block read, then the stream at the position.
    bool bPrepareLecture(uint64_t nPosition, int32_t nTaille, bool bPlace);

    CXChaineW m_sChemin;
    CXStream* m_pFlux = nullptr;
    int32_t m_bModeEcriture = 0;
    CComposanteReplication* m_pComposante;
};
