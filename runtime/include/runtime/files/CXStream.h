// The holder through which streams are passed around: it holds one stream, makes a file stream
// at its first open, and forwards every operation to it.
#pragma once

#include "runtime/files/IXStream.h"

#include <cstdarg>
#include <cstdint>

class CXStream
{
public:
    QZ_ALLOCATION_TAS

    CXStream() = default;
    // Holds the stream with one more reference; the stream counts as handed in.
    explicit CXStream(IXStream* pFlux);
    ~CXStream();
    CXStream(const CXStream&) = delete;
    CXStream& operator=(const CXStream&) = delete;

    // Slots in the order the components share.
    virtual void Detruit(uint32_t nDrapeaux);
    // Makes a file stream first when none is held.
    virtual int32_t bOuvre(const char16_t* pszChemin, uint32_t nAcces, uint32_t nPartage,
                           uint32_t nCreation, uint32_t nAttributs, int32_t* pbCree);
    // A stream handed in is released and forgotten once closed; one the holder made stays.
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
    // Options 0.
    virtual int32_t bLitLigne(char16_t* pszTampon, uint32_t nCapacite, int32_t* pbCoupe);
    // Through this holder's own operations; the destination is a holder.
    virtual int32_t bCopieVers(CXStream* pDestination, int64_t n);
    virtual int32_t bVerrouille(uint64_t nDebut, uint64_t nLongueur);
    virtual int32_t bDeverrouille(uint64_t nDebut, uint64_t nLongueur);
    virtual int32_t bVerrouillePlage(uint64_t nDebut, uint64_t nLongueur);
    virtual int32_t bDeverrouillePlage(uint64_t nDebut, uint64_t nLongueur);
    virtual const char16_t* pszGetChemin();
    virtual uint64_t nGetPosition();
    virtual int32_t bEstOuvert();
    virtual CXError* pGetErreur();
    virtual void __LibereFlux();
    virtual IXStream* __pCreeFlux();
    virtual CXError* pGetErreurFlux();
    virtual int32_t bLitLigneW(char16_t* pszTampon, uint32_t nCapacite, int32_t* pbCoupe);
    virtual uint32_t nGetAcces();
    virtual void __Reserve1();
    virtual void __Reserve2();
    virtual void __Reserve3();
    virtual void __Reserve4();
    virtual void __Reserve5();
    virtual void __Reserve6();
    virtual void __Reserve7();
    virtual void __Reserve8();
    virtual void __Reserve9();
    virtual void __Reserve10();
    virtual void __Reserve11();
    virtual void __Reserve12();

    // Releases the held stream and holds this one (one more reference).
    void __AttacheFlux(IXStream* pFlux);
    // Makes and holds a new file stream now.
    bool bCreeFlux();
    // The held stream when it was handed in, else null.
    IXStream* pGetFluxAttache() const;
    // Makes the stream first when none is held.
    bool bSetNomErreur(const char16_t* pszNom);
    // The text (2 bytes a character, no terminator), then CR LF.
    bool bEcritLigne(const char16_t* pszTexte);

private:
    IXStream* m_pFlux = nullptr;
    int32_t m_bCree = 0;
};
