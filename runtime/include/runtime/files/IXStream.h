// The library's file stream: a reference-counted object over one platform file handle, at a
// 64-bit position it keeps itself, with line readers, formatted writes and range copies. Every
// failure is recorded in its own error object, naming the file.
#pragma once

#include "runtime/base/CXObjetCompte.h"
#include "runtime/base/ListeArguments.h"
#include "runtime/files/Chemins.h"

#include <platform/Types.h>

#include <cstdarg>
#include <cstdint>

class CXChaineW;
class CXError;
struct stDateHeureFichier;

// Line options: bit 0 set, only CR LF ends a line.
constexpr uint32_t LIGNE_CRLF_SEULEMENT = 1;

class IXStream : public CXObjetCompte
{
public:
    // Without bAvecErreur (the builds that keep no error object) failures only answer false.
    explicit IXStream(bool bAvecErreur = true);

    // Slots in the order the components share; 64-bit positions and lengths.
    void Detruit(uint32_t nDrapeaux) override;
    virtual int32_t bOuvre(const char16_t* pszChemin, uint32_t nAcces, uint32_t nPartage,
                           uint32_t nCreation, uint32_t nAttributs, int32_t* pbCree);
    virtual int32_t bFerme();
    virtual int32_t bRouvre(uint32_t nAcces, uint32_t nPartage, uint32_t nCreation,
                            uint32_t nAttributs);
    virtual int32_t bEcrit(const void* pTampon, uint32_t n, uint32_t* pnEcrits);
    virtual int32_t bEcritA(uint64_t nPosition, const void* pTampon, uint32_t n,
                            uint32_t* pnEcrits);
    virtual int32_t bLit(void* pTampon, uint32_t n, uint32_t* pnLus);
    virtual int32_t bLitA(uint64_t nPosition, void* pTampon, uint32_t n, uint32_t* pnLus);
    virtual int32_t bSeek(int64_t nDeplacement, uint32_t nOrigine);
    virtual int64_t nGetTaille();
    virtual int64_t nSeekFin();
    virtual int32_t bFlush();
    virtual int32_t bSetTaille(uint64_t nTaille, uint32_t nOrigine);
    virtual int32_t bAgrandit(uint64_t n);
    virtual int32_t bEcritFormat(const char16_t* pszFormat, ...);
    virtual int32_t bEcritFormatV(const char16_t* pszFormat, va_list Arguments);
    virtual int32_t bLitLigne(char16_t* pszTampon, uint32_t nCapacite, int32_t* pbCoupe,
                              uint32_t nOptions);
    virtual int32_t bCopieVers(IXStream* pDestination, int64_t n);
    virtual int32_t bVerrouille(uint64_t nDebut, uint64_t nLongueur);
    virtual int32_t bDeverrouille(uint64_t nDebut, uint64_t nLongueur);
    virtual int32_t bVerrouillePlage(uint64_t nDebut, uint64_t nLongueur);
    virtual int32_t bDeverrouillePlage(uint64_t nDebut, uint64_t nLongueur);
    virtual const char16_t* pszGetChemin();
    virtual uint64_t nGetPosition();
    virtual int32_t bEstOuvert();
    virtual CXError* pGetErreur();
    virtual CXError* pGetErreurFlux();
    virtual int32_t bSetNomErreur(const char16_t* pszNom);
    virtual int32_t bLitLigneW(char16_t* pszTampon, uint32_t nCapacite, int32_t* pbCoupe,
                               uint32_t nOptions);
    virtual uint32_t nGetAcces();
    virtual int32_t __nReserve31();
    virtual int32_t __nReserve32();
    virtual void __Reserve33();
    virtual void __Reserve34();
    virtual void __Reserve35();
    virtual void __Reserve36();
    virtual void __Reserve37();
    virtual void __Reserve38();
    virtual void __Reserve39();
    virtual void __Reserve40();
    virtual void __Reserve41();
    virtual int32_t bReserve(uint64_t nTaille);
    virtual int32_t bExtraitVersFichier(const char16_t* pszDestination, uint64_t nPosition,
                                        uint64_t nLongueur);
    virtual int32_t bAjouteDepuisFichier(const char16_t* pszSource, uint64_t nPosition,
                                         uint64_t nLongueur);
    virtual void __Reserve45();
    virtual void __Reserve46();
    virtual void __Reserve47();
    virtual void __Reserve48();
    virtual void __Reserve49();
    virtual void __Reserve50();
    virtual void __Reserve51();
    virtual void __Reserve52();
    virtual void __Reserve53();
    virtual void __Reserve54();
    virtual void __Reserve55();
    virtual void __Reserve56();
    virtual void __Reserve57();
    virtual void __Reserve58();

    // The open file's times, each record read as local time (null: left as it is).
    bool SetDatesFichier(const stDateHeureFichier* pCreation, const stDateHeureFichier* pAcces,
                         const stDateHeureFichier* pEcriture);
    // The three times in local time; a null place is skipped.
    bool GetDatesFichier(stDateHeureFichier* pCreation, stDateHeureFichier* pAcces,
                         stDateHeureFichier* pEcriture);
    // Buffered line reader: the line in the caller's buffer while it fits the capacity, else in
    // sLongue; answers the line's text, null at the end of the file. With a separator text, that
    // text ends a line; else CR LF, a lone CR or a lone LF.
    const char16_t* bLitLigneTampon(char16_t* pszTampon, uint32_t nCapacite, CXChaineW& sLongue,
                                    const char16_t* pszSeparateur);

protected:
    ~IXStream();

private:
    // Clears the error object before an operation that can fail.
    void __Efface();
    // Records a failure with the platform's last error (or nErreurSysteme when not -1), the
    // message of nIdMessage with the error name first and the given further inserts; answers
    // false.
    int32_t __Echec(uint32_t nIdMessage, int64_t nErreurSysteme, const CXListeArguments& Inserts);
    int32_t __Echec(uint32_t nIdMessage) { return __Echec(nIdMessage, -1, CXListeArguments()); }
    // A failure of a stream this one worked with: its detail becomes this stream's, unless this
    // one has a failure of its own. Answers false.
    int32_t __bEchecAutre(IXStream& Autre);
    int32_t __bLit(void* pTampon, uint32_t n, uint32_t* pnLus);
    int32_t __bSeekSiBesoin(uint64_t nPosition);
    bool __bRemplitTampon(size_t nGarde);

    CXError* m_pErreur = nullptr;
    char16_t m_szChemin[TAILLE_CHEMIN + 1] = {};
    HANDLE m_hFichier;
    uint64_t m_nPosition = 0;
    // Buffered line reader: the block and its read pointer; m_nTampon characters are in it.
    char16_t* m_pTampon = nullptr;
    const char16_t* m_pLecture = nullptr;
    uint32_t m_nAcces = 0;
    // The name in messages and EIT_SRCFILE: the path buffer unless a name of its own was set.
    char16_t* m_pszNomErreur = m_szChemin;
    size_t m_nTampon = 0;
};
