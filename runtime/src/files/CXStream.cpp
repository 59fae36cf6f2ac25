// The stream holder: every operation goes to the held stream; without one it answers failure.
#include "runtime/files/CXStream.h"
#include "CopieFlux.h"

#include <platform/Text.h>

#include <cstdint>

// Takes a reference on a non-null stream passed in; the matching release is in __LibereFlux, so
// the holder shares the stream with whoever passed it.
CXStream::CXStream(IXStream* pFlux) : m_pFlux(pFlux)
{
    if (m_pFlux != nullptr)
        m_pFlux->AjouteReference();
}

// Releases the held reference, if any.
CXStream::~CXStream()
{
    __LibereFlux();
}

// Runs the destructor explicitly, and frees the storage only when bit 0 of nDrapeaux is set. With
// the flag clear, the object is destroyed but its memory is left to the caller.
void CXStream::Detruit(uint32_t nDrapeaux)
{
    this->CXStream::~CXStream();
    if (nDrapeaux & 1)
        operator delete(this);
}

// Opening is one of the two operations that create a stream on demand (bSetNomErreur is the
// other), so opening works on an empty holder. The stream made here is marked as created by the
// holder. When creation fails the answer is 0 and the holder stays empty.
int32_t CXStream::bOuvre(const char16_t* pszChemin, uint32_t nAcces, uint32_t nPartage,
                         uint32_t nCreation, uint32_t nAttributs, int32_t* pbCree)
{
    if (m_pFlux == nullptr && !bCreeFlux())
        return 0;
    return m_pFlux->bOuvre(pszChemin, nAcces, nPartage, nCreation, nAttributs, pbCree);
}

// The close result is answered even though the stream may be dropped meanwhile. Only a stream
// attached from outside (m_bCree clear) is released after closing. A stream the holder created is
// kept, so bRouvre still has something to reopen.
int32_t CXStream::bFerme()
{
    if (m_pFlux == nullptr)
        return 0;
    const int32_t bFerme = m_pFlux->bFerme();
    if (!m_bCree)
        __LibereFlux();
    return bFerme;
}

int32_t CXStream::bRouvre(uint32_t nAcces, uint32_t nPartage, uint32_t nCreation,
                          uint32_t nAttributs)
{
    // The && skips the call when no stream is held and answers 0. Every such forward also folds
    // the stream's own nonzero result to 1.
    return m_pFlux != nullptr && m_pFlux->bRouvre(nAcces, nPartage, nCreation, nAttributs);
}

int32_t CXStream::bEcrit(const void* pTampon, uint32_t n, uint32_t* pnEcrits)
{
    return m_pFlux != nullptr && m_pFlux->bEcrit(pTampon, n, pnEcrits);
}

int32_t CXStream::bEcritA(uint64_t nPosition, const void* pTampon, uint32_t n, uint32_t* pnEcrits)
{
    return m_pFlux != nullptr && m_pFlux->bEcritA(nPosition, pTampon, n, pnEcrits);
}

int32_t CXStream::bLit(void* pTampon, uint32_t n, uint32_t* pnLus)
{
    return m_pFlux != nullptr && m_pFlux->bLit(pTampon, n, pnLus);
}

int32_t CXStream::bLitA(uint64_t nPosition, void* pTampon, uint32_t n, uint32_t* pnLus)
{
    return m_pFlux != nullptr && m_pFlux->bLitA(nPosition, pTampon, n, pnLus);
}

int32_t CXStream::bSeek(int64_t nDeplacement, uint32_t nOrigine)
{
    return m_pFlux != nullptr && m_pFlux->bSeek(nDeplacement, nOrigine);
}

int64_t CXStream::nGetTaille()
{
    // -1 marks "no stream", which a real size of 0 cannot be confused with; nSeekFin uses the same
    // convention.
    return m_pFlux != nullptr ? m_pFlux->nGetTaille() : -1;
}

int64_t CXStream::nSeekFin()
{
    return m_pFlux != nullptr ? m_pFlux->nSeekFin() : -1;
}

int32_t CXStream::bFlush()
{
    return m_pFlux != nullptr && m_pFlux->bFlush();
}

int32_t CXStream::bSetTaille(uint64_t nTaille, uint32_t nOrigine)
{
    return m_pFlux != nullptr && m_pFlux->bSetTaille(nTaille, nOrigine);
}

int32_t CXStream::bAgrandit(uint64_t n)
{
    return m_pFlux != nullptr && m_pFlux->bAgrandit(n);
}

int32_t CXStream::bEcritFormat(const char16_t* pszFormat, ...)
{
    va_list Arguments;
    va_start(Arguments, pszFormat);
    const int32_t bSucces = bEcritFormatV(pszFormat, Arguments);
    // va_end before returning, as va_start requires; the actual work is in bEcritFormatV.
    va_end(Arguments);
    return bSucces;
}

int32_t CXStream::bEcritFormatV(const char16_t* pszFormat, va_list Arguments)
{
    return m_pFlux != nullptr && m_pFlux->bEcritFormatV(pszFormat, Arguments);
}

int32_t CXStream::bLitLigne(char16_t* pszTampon, uint32_t nCapacite, int32_t* pbCoupe)
{
    return m_pFlux != nullptr && m_pFlux->bLitLigne(pszTampon, nCapacite, pbCoupe, 0);
}

int32_t CXStream::bCopieVers(CXStream* pDestination, int64_t n)
{
    // The copy goes through this holder, not the raw stream, so bCopieFlux sees the holder's own
    // checks. It is only attempted when a stream is held.
    return m_pFlux != nullptr && bCopieFlux(*this, pDestination, n);
}

int32_t CXStream::bVerrouille(uint64_t nDebut, uint64_t nLongueur)
{
    return m_pFlux != nullptr && m_pFlux->bVerrouille(nDebut, nLongueur);
}

int32_t CXStream::bDeverrouille(uint64_t nDebut, uint64_t nLongueur)
{
    return m_pFlux != nullptr && m_pFlux->bDeverrouille(nDebut, nLongueur);
}

int32_t CXStream::bVerrouillePlage(uint64_t nDebut, uint64_t nLongueur)
{
    return m_pFlux != nullptr && m_pFlux->bVerrouillePlage(nDebut, nLongueur);
}

int32_t CXStream::bDeverrouillePlage(uint64_t nDebut, uint64_t nLongueur)
{
    return m_pFlux != nullptr && m_pFlux->bDeverrouillePlage(nDebut, nLongueur);
}

const char16_t* CXStream::pszGetChemin()
{
    return m_pFlux != nullptr ? m_pFlux->pszGetChemin() : nullptr;
}

uint64_t CXStream::nGetPosition()
{
    // 0 without a stream, which cannot be told apart from a real position 0.
    return m_pFlux != nullptr ? m_pFlux->nGetPosition() : 0;
}

int32_t CXStream::bEstOuvert()
{
    return m_pFlux != nullptr && m_pFlux->bEstOuvert();
}

CXError* CXStream::pGetErreur()
{
    return m_pFlux != nullptr ? m_pFlux->pGetErreur() : nullptr;
}

// Afterwards the holder is empty and counts as not having created anything. A second call only
// clears the fields again.
void CXStream::__LibereFlux()
{
    if (m_pFlux != nullptr)
        m_pFlux->Libere();
    m_pFlux = nullptr;
    m_bCree = 0;
}

IXStream* CXStream::__pCreeFlux()
{
    // Builds a plain IXStream on the heap; bCreeFlux treats a null answer as failure.
    return new IXStream;
}

CXError* CXStream::pGetErreurFlux()
{
    return m_pFlux != nullptr ? m_pFlux->pGetErreurFlux() : nullptr;
}

int32_t CXStream::bLitLigneW(char16_t* pszTampon, uint32_t nCapacite, int32_t* pbCoupe)
{
    return m_pFlux != nullptr && m_pFlux->bLitLigneW(pszTampon, nCapacite, pbCoupe, 0);
}

uint32_t CXStream::nGetAcces()
{
    return m_pFlux != nullptr ? m_pFlux->nGetAcces() : 0;
}

void CXStream::__Reserve1() {}
void CXStream::__Reserve2() {}
void CXStream::__Reserve3() {}
void CXStream::__Reserve4() {}
void CXStream::__Reserve5() {}
void CXStream::__Reserve6() {}
void CXStream::__Reserve7() {}
void CXStream::__Reserve8() {}
void CXStream::__Reserve9() {}
void CXStream::__Reserve10() {}
void CXStream::__Reserve11() {}
void CXStream::__Reserve12() {}

void CXStream::__AttacheFlux(IXStream* pFlux)
{
    // The new one first: it may be the one already held.
    if (pFlux != nullptr)
        pFlux->AjouteReference();
    // This release also clears m_bCree, so any stream attached here counts as external unless the
    // caller marks it otherwise.
    __LibereFlux();
    m_pFlux = pFlux;
}

bool CXStream::bCreeFlux()
{
    IXStream* pFlux = __pCreeFlux();
    if (pFlux == nullptr)
        return false;
    __AttacheFlux(pFlux);
    // Must come after __AttacheFlux, whose release step clears the flag.
    m_bCree = 1;
    return true;
}

IXStream* CXStream::pGetFluxAttache() const
{
    // Hides streams the holder created itself; only an externally attached stream is answered.
    return m_bCree ? nullptr : m_pFlux;
}

bool CXStream::bSetNomErreur(const char16_t* pszNom)
{
    if (m_pFlux == nullptr && !bCreeFlux())
        return false;
    return m_pFlux->bSetNomErreur(pszNom) != 0;
}

bool CXStream::bEcritLigne(const char16_t* pszTexte)
{
    // The length is counted in char16_t units and turned into bytes: "ab" is written as 4 bytes,
    // then 4 bytes of CR LF. A null text writes only the line end. The line end is written only
    // when the text was written.
    const size_t n = pszTexte != nullptr ? wcslen(pszTexte) : 0;
    return bEcrit(pszTexte, static_cast<uint32_t>(n * sizeof(char16_t)), nullptr) &&
           bEcrit(u"\r\n", 2 * sizeof(char16_t), nullptr);
}
