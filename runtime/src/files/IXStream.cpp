// The file stream over one platform handle. It keeps its own position (every read, write and
// seek updates it), so a stream never asks the platform where it is.
#include "runtime/files/IXStream.h"
#include "CopieFlux.h"
#include "FluxLocal.h"

#include "runtime/base/Memoire.h"
#include "runtime/errors/CXError.h"
#include "runtime/files/DateHeureFichier.h"
#include "runtime/strings/CXChaineW.h"

#include <platform/Error.h>
#include <platform/File.h>
#include <platform/Printf.h>
#include <platform/Text.h>

#include <algorithm>
#include <cstring>

namespace
{
// Message identifiers passed to __Echec by the method that fails: MSG_VIDAGE by bFlush,
// MSG_LECTURE by bLit, MSG_POSITION by bSeek, and so on, so the recorded message names the
// operation.
constexpr uint32_t MSG_VIDAGE = 28001;
constexpr uint32_t MSG_OUVERTURE_OU_CREATION = 28002;
constexpr uint32_t MSG_LECTURE = 28003;
constexpr uint32_t MSG_TAILLE = 28004;
constexpr uint32_t MSG_POSITION = 28005;
constexpr uint32_t MSG_ECRITURE = 28008;
constexpr uint32_t MSG_OUVERTURE = 28139;
constexpr uint32_t MSG_CREATION = 28140;
constexpr uint32_t MSG_VERROU = 28145;
constexpr uint32_t MSG_DEVERROU = 28146;

// Characters of the buffered line reader's block.
constexpr size_t TAILLE_TAMPON_LIGNES = 32768;
// Bytes of one chunk of the line reader.
constexpr uint32_t TAILLE_MORCEAU = 160;
// Characters of a formatted write; a longer text is cut there.
constexpr int TAILLE_FORMAT = 1025;

// Line ends as UTF-16 code units; both line readers compare decoded characters against these.
constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';

// Decodes two bytes as one little-endian UTF-16 unit, low byte first: bytes 0x0D 0x00 give CR
// (0x000D).
char16_t Caractere(const unsigned char* p)
{
    return static_cast<char16_t>(p[0] | (p[1] << 8));
}

// Keeps only the low 32 bits: 0x1_0000_0005 gives 5. bSeek uses it for the low half of an offset,
// and the lock methods use it for their message inserts.
uint32_t Bas(uint64_t n)
{
    return static_cast<uint32_t>(n);
}
} // namespace

// The handle starts invalid, so the destructor, bFerme and bEstOuvert all treat the stream as
// closed. Without bAvecErreur no error object exists, and failures return 0 without any recorded
// detail.
IXStream::IXStream(bool bAvecErreur) : m_hFichier(INVALID_HANDLE_VALUE)
{
    if (bAvecErreur)
    {
        // The error object is reference counted; the stream holds one reference and drops it in
        // the destructor.
        m_pErreur = new CXError;
        if (m_pErreur != nullptr)
            m_pErreur->AjouteReference();
    }
}

// An open handle is closed directly rather than through bFerme, so destruction records no error.
IXStream::~IXStream()
{
    if (m_hFichier != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFichier);
    // m_pTampon is the block allocated by bLitLigneTampon on its first use.
    LibereMemoire(m_pTampon);
    // m_pszNomErreur points either at m_szChemin, the default, or at a heap copy made by
    // bSetNomErreur; only the copy is freed.
    if (m_pszNomErreur != m_szChemin)
        LibereMemoire(m_pszNomErreur);
    if (m_pErreur != nullptr)
        m_pErreur->Libere();
}

// The destructor always runs; the storage is freed with operator delete only when bit 0 of
// nDrapeaux is set.
void IXStream::Detruit(uint32_t nDrapeaux)
{
    this->IXStream::~IXStream();
    if (nDrapeaux & 1)
        operator delete(this);
}

// --- Failures -----------------------------------------------------------------------------------

void IXStream::__Efface()
{
    // Each operation clears the error first, so a failure from an earlier call is never reported
    // as its own.
    if (m_pErreur != nullptr)
        m_pErreur->Efface();
}

namespace
{
// The common head of a stream failure: level, identity, system error and the handle.
void DebutEchec(CXError& Erreur, DWORD nErreurSysteme, HANDLE hFichier)
{
    Erreur.SetNiveau(NIVEAU_ERREUR_GRAVE);
    Erreur.SetIdentiteComposante(true);
    Erreur.SetErreurSysteme(static_cast<int32_t>(nErreurSysteme));
    Erreur.AjouteInfoDebug(u"##(IXStream)-Handle=<%1!p!>##", hFichier);
}
} // namespace

// Records a failure and always returns 0, so callers can end with "return __Echec(...)". The last
// error is captured first because building the error may change it, and it is restored at the end.
// A negative nErreurSysteme means "use that captured value"; zero or more is stored as is, as
// bEcrit does with 0 for a short write the platform did not report.
int32_t IXStream::__Echec(uint32_t nIdMessage, int64_t nErreurSysteme,
                          const CXListeArguments& Inserts)
{
    const DWORD nDerniere = GetLastError();
    // Without an error object nothing is recorded, but the caller still gets 0.
    if (m_pErreur == nullptr)
        return 0;
    DebutEchec(*m_pErreur, nErreurSysteme >= 0 ? static_cast<DWORD>(nErreurSysteme) : nDerniere,
               m_hFichier);
    // A zero message id, as bFerme passes, records the head and the source file but no message
    // text.
    if (nIdMessage != 0)
    {
        // The error name leads the inserts.
        const uintptr_t* pMots = Inserts.pGetMots();
        // An empty list inserts only the error name; otherwise the name is followed by the list's
        // first two words, as the lock methods pass start and length.
        switch (Inserts.nGetNombre())
        {
        case 0:
            m_pErreur->InsereMessage(nIdMessage, m_pszNomErreur);
            break;
        default:
            m_pErreur->InsereMessage(nIdMessage, m_pszNomErreur, pMots[0], pMots[1]);
            break;
        }
    }
    m_pErreur->AjouteEIT(EIT_SRCFILE, m_pszNomErreur);
    SetLastError(nDerniere);
    return 0;
}

// Copies the failure of a helper stream into this one, but only while this stream has no error of
// its own, so an earlier failure here is kept. Always returns 0.
int32_t IXStream::__bEchecAutre(IXStream& Autre)
{
    if (m_pErreur != nullptr && m_pErreur->nGetNiveau() == NIVEAU_AUCUNE_ERREUR &&
        Autre.m_pErreur != nullptr)
        m_pErreur->Copie(*Autre.m_pErreur);
    return 0;
}

// --- Opening and closing ------------------------------------------------------------------------

int32_t IXStream::bOuvre(const char16_t* pszChemin, uint32_t nAcces, uint32_t nPartage,
                         uint32_t nCreation, uint32_t nAttributs, int32_t* pbCree)
{
    // The creation flag reads 0 until a creation is actually known.
    __Efface();
    if (pbCree != nullptr)
        *pbCree = 0;
    // A handle still open would be lost.
    if (m_hFichier != INVALID_HANDLE_VALUE)
        bFerme();
    // Resets the buffered line reader so that lines left over from a previous file are not
    // returned.
    m_pLecture = m_pTampon;
    m_nTampon = 0;
    bool bChemin = true;
    // bRouvre passes m_szChemin itself, which is already absolute; resolving it again would write
    // over its own source, so it is used as is.
    if (pszChemin != m_szChemin)
    {
        // A result of 0, or one above TAILLE_CHEMIN, means the path could not be made absolute
        // within the buffer. The open then fails with ERROR_PATH_NOT_FOUND, and the platform is
        // never called.
        const size_t n = nCheminAbsolu(m_szChemin, TAILLE_CHEMIN + 1, pszChemin);
        if (n == 0 || n > TAILLE_CHEMIN)
        {
            // Named in the message as given, as far as it fits.
            nCopieTexteBornee(pszChemin != nullptr ? pszChemin : u"", m_szChemin,
                              TAILLE_CHEMIN + 1);
            bChemin = false;
        }
    }
    // The access mode is kept even when the open fails, and nGetAcces reports it.
    m_nAcces = nAcces;
    // Only the exact value FILE_FLAG_SEQUENTIAL_SCAN is turned into no attributes; combined flags
    // pass through unchanged.
    if (nAttributs == FILE_FLAG_SEQUENTIAL_SCAN)
        nAttributs = 0;

    HANDLE h = INVALID_HANDLE_VALUE;
    if (!bChemin)
        SetLastError(ERROR_PATH_NOT_FOUND);
    else if (nCreation == OPEN_ALWAYS)
    {
        // OPEN_ALWAYS is split into two calls so that the code knows whether the file existed.
        // When the first open succeeds, it sets ERROR_ALREADY_EXISTS, as CreateFileW itself does
        // for OPEN_ALWAYS on an existing file.
        h = CreateFileW(m_szChemin, nAcces, nPartage, nullptr, OPEN_EXISTING, nAttributs, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            SetLastError(ERROR_ALREADY_EXISTS);
        else
        {
            // Reached only when the plain open failed; *pbCree becomes 1 when this call succeeds.
            h = CreateFileW(m_szChemin, nAcces, nPartage, nullptr, OPEN_ALWAYS, nAttributs,
                            nullptr);
            if (h != INVALID_HANDLE_VALUE && pbCree != nullptr)
                *pbCree = 1;
        }
    }
    else
    {
        // Of the remaining modes, only CREATE_ALWAYS reports a creation; CREATE_NEW and
        // TRUNCATE_EXISTING leave *pbCree at 0.
        h = CreateFileW(m_szChemin, nAcces, nPartage, nullptr, nCreation, nAttributs, nullptr);
        if (h != INVALID_HANDLE_VALUE && nCreation == CREATE_ALWAYS && pbCree != nullptr)
            *pbCree = 1;
    }
    if (h != INVALID_HANDLE_VALUE)
    {
        m_hFichier = h;
        // A fresh handle starts at byte 0, matching the platform's file pointer.
        m_nPosition = 0;
        return 1;
    }
    // The open's error code is saved before __Echec and restored after it, so the caller sees the
    // platform's reason.
    const DWORD nErreur = GetLastError();
    // Modes other than the three listed get message 0, which records the failure without message
    // text.
    const uint32_t nMessage = nCreation == CREATE_ALWAYS   ? MSG_CREATION
                              : nCreation == OPEN_EXISTING ? MSG_OUVERTURE
                              : nCreation == OPEN_ALWAYS   ? MSG_OUVERTURE_OU_CREATION
                                                           : 0;
    __Echec(nMessage);
    SetLastError(nErreur);
    return 0;
}

// Closing an already closed stream returns 1 and leaves the error alone. When CloseHandle fails,
// the handle is still dropped and all state is reset, so the close is never retried.
int32_t IXStream::bFerme()
{
    if (m_hFichier == INVALID_HANDLE_VALUE)
        return 1;
    __Efface();
    const BOOL bFerme = CloseHandle(m_hFichier);
    if (!bFerme)
        __Echec(0);
    m_hFichier = INVALID_HANDLE_VALUE;
    m_nPosition = 0;
    m_nAcces = 0;
    // Discards any buffered lines along with the handle.
    m_pLecture = m_pTampon;
    m_nTampon = 0;
    return bFerme ? 1 : 0;
}

// Reopens the path as it was resolved at the last open, with new modes; the creation flag is not
// reported.
int32_t IXStream::bRouvre(uint32_t nAcces, uint32_t nPartage, uint32_t nCreation,
                          uint32_t nAttributs)
{
    bFerme();
    return bOuvre(m_szChemin, nAcces, nPartage, nCreation, nAttributs, nullptr);
}

// --- Reading, writing, seeking ------------------------------------------------------------------

int32_t IXStream::bEcrit(const void* pTampon, uint32_t n, uint32_t* pnEcrits)
{
    __Efface();
    DWORD nEcrits = 0;
    const BOOL bSucces = WriteFile(m_hFichier, pTampon, n, &nEcrits, nullptr);
    // The position advances by the bytes actually written, even on failure, so it stays in step
    // with the platform's pointer.
    m_nPosition += nEcrits;
    if (pnEcrits != nullptr)
        *pnEcrits = nEcrits;
    if (!bSucces)
        return __Echec(MSG_ECRITURE);
    // Without a count place the caller cannot see lost bytes: a short write fails.
    if (pnEcrits == nullptr && nEcrits != n)
        return __Echec(MSG_ECRITURE, 0, CXListeArguments());
    return 1;
}

// Skips the platform call when the tracked position already matches. This relies on every read,
// write and seek keeping m_nPosition current.
int32_t IXStream::__bSeekSiBesoin(uint64_t nPosition)
{
    return nPosition == m_nPosition ? 1 : bSeek(static_cast<int64_t>(nPosition), FILE_BEGIN);
}

// The count is cleared first, so it reads 0 when the seek fails and bEcrit never runs.
int32_t IXStream::bEcritA(uint64_t nPosition, const void* pTampon, uint32_t n, uint32_t* pnEcrits)
{
    if (pnEcrits != nullptr)
        *pnEcrits = 0;
    return __bSeekSiBesoin(nPosition) && bEcrit(pTampon, n, pnEcrits);
}

// Repeats ReadFile until the request is filled, a call succeeds, a call returns nothing, or it
// fails with an error other than a pending one. Example: for n 100, a first call that gives 40 and
// fails with ERROR_IO_PENDING is retried for 60 bytes at offset 40. It returns 1 only if the last
// call succeeded, and records no error.
int32_t IXStream::__bLit(void* pTampon, uint32_t n, uint32_t* pnLus)
{
    uint32_t nTotal = 0;
    BOOL bSucces;
    for (;;)
    {
        DWORD nLus = 0;
        bSucces = ReadFile(m_hFichier, static_cast<unsigned char*>(pTampon) + nTotal, n - nTotal,
                           &nLus, nullptr);
        nTotal += nLus;
        const DWORD nErreur = bSucces ? 0 : GetLastError();
        // A pending read is taken up again while it gives something.
        if (bSucces || nTotal >= n || nLus == 0 ||
            (nErreur != ERROR_IO_PENDING && nErreur != ERROR_SIGNAL_PENDING))
            break;
    }
    // Bytes delivered before a failure still move the position.
    m_nPosition += nTotal;
    *pnLus = nTotal;
    return bSucces ? 1 : 0;
}

// With pnLus, a short read such as the end of the file succeeds and the count tells. Without it,
// anything less than n fails: asking 10 bytes with 6 left records MSG_LECTURE with system error 0
// and the debug text lu=<6>.
int32_t IXStream::bLit(void* pTampon, uint32_t n, uint32_t* pnLus)
{
    __Efface();
    uint32_t nPropre = 0;
    uint32_t* pnPlace = pnLus != nullptr ? pnLus : &nPropre;
    *pnPlace = 0;
    const int32_t bSucces = __bLit(pTampon, n, pnPlace);
    if (bSucces && (pnLus != nullptr || *pnPlace == n))
        return 1;
    // A read that succeeded but fell short has no system error, so 0 is stored.
    const DWORD nErreur = bSucces ? 0 : GetLastError();
    if (m_pErreur == nullptr)
        return 0;
    DebutEchec(*m_pErreur, nErreur, m_hFichier);
    // bExact=1 marks the mode where the caller gave no count and needed all n bytes.
    m_pErreur->AjouteInfoDebug(u"##(IXStream)-bExact=<%1!d!>##", pnLus == nullptr ? 1 : 0);
    m_pErreur->AjouteInfoDebug(u"##(IXStream)-A lire=<%1!u!>, lu=<%2!u!>##", n, *pnPlace);
    m_pErreur->InsereMessage(MSG_LECTURE, m_pszNomErreur);
    m_pErreur->AjouteEIT(EIT_SRCFILE, m_pszNomErreur);
    SetLastError(nErreur);
    return 0;
}

// Clears the count first, so it reads 0 when the seek fails.
int32_t IXStream::bLitA(uint64_t nPosition, void* pTampon, uint32_t n, uint32_t* pnLus)
{
    if (pnLus != nullptr)
        *pnLus = 0;
    return __bSeekSiBesoin(nPosition) && bLit(pTampon, n, pnLus);
}

// Splits the 64-bit offset into the two 32-bit halves SetFilePointer takes. The last error is
// cleared first because INVALID_SET_FILE_POINTER can also be the true low half of a valid
// position; only a changed last error marks failure.
int32_t IXStream::bSeek(int64_t nDeplacement, uint32_t nOrigine)
{
    __Efface();
    LONG nHaut = static_cast<LONG>(static_cast<uint64_t>(nDeplacement) >> 32);
    SetLastError(ERROR_SUCCESS);
    const DWORD nBas = SetFilePointer(
        m_hFichier, static_cast<LONG>(Bas(static_cast<uint64_t>(nDeplacement))), &nHaut, nOrigine);
    if (nBas == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return __Echec(MSG_POSITION);
    // Rebuilds the position from the high half the platform wrote back and the returned low half:
    // nHaut 1 and nBas 16 give 0x1_0000_0010.
    m_nPosition = (static_cast<uint64_t>(static_cast<uint32_t>(nHaut)) << 32) | nBas;
    return 1;
}

// Measures the size by seeking to the end and back. If the first seek fails the position is
// unchanged; if the return seek fails, the stream stays at the end and -1 is returned.
int64_t IXStream::nGetTaille()
{
    const uint64_t nAncienne = m_nPosition;
    if (!bSeek(0, FILE_END))
        return -1;
    const uint64_t nTaille = m_nPosition;
    if (!bSeek(static_cast<int64_t>(nAncienne), FILE_BEGIN))
        return -1;
    return static_cast<int64_t>(nTaille);
}

int64_t IXStream::nSeekFin()
{
    return bSeek(0, FILE_END) ? static_cast<int64_t>(m_nPosition) : -1;
}

// Pushes the platform's buffered writes for this handle to the file.
int32_t IXStream::bFlush()
{
    __Efface();
    return FlushFileBuffers(m_hFichier) ? 1 : __Echec(MSG_VIDAGE);
}

// nOrigine 0 measures nTaille from the start and 1 from the end; any other value returns 0 without
// recording an error. The file is cut or extended at the new position, and the stream stays there.
int32_t IXStream::bSetTaille(uint64_t nTaille, uint32_t nOrigine)
{
    if (nOrigine > 1)
        return 0;
    if (!bSeek(static_cast<int64_t>(nTaille), nOrigine == 0 ? FILE_BEGIN : FILE_END))
        return 0;
    return SetEndOfFile(m_hFichier) ? 1 : __Echec(MSG_TAILLE);
}

// Grows the file by n bytes by writing one zero byte at end+n-1: n 3 on a 10-byte file writes at
// offset 12, giving 13 bytes. n 0 succeeds without touching the file. Because no count is passed,
// a short write fails.
int32_t IXStream::bAgrandit(uint64_t n)
{
    if (n == 0)
        return 1;
    const unsigned char cZero = 0;
    return bSeek(static_cast<int64_t>(n - 1), FILE_END) && bEcrit(&cZero, 1, nullptr);
}

int32_t IXStream::bEcritFormat(const char16_t* pszFormat, ...)
{
    va_list Arguments;
    va_start(Arguments, pszFormat);
    const int32_t bSucces = bEcritFormatV(pszFormat, Arguments);
    va_end(Arguments);
    return bSucces;
}

// The text is written as UTF-16 units without its terminator; the byte count is characters times
// sizeof(char16_t). A negative result means truncation or a format error, and the length is then
// taken from the buffer.
int32_t IXStream::bEcritFormatV(const char16_t* pszFormat, va_list Arguments)
{
    // Zeroing the buffer gives wcsnlen an end even when nothing was formatted.
    char16_t szTexte[TAILLE_FORMAT + 1] = {};
    // A longer text leaves what fitted in the buffer.
    int n = vswprintf(szTexte, TAILLE_FORMAT + 1, pszFormat, Arguments);
    if (n < 0)
        n = static_cast<int>(wcsnlen(szTexte, TAILLE_FORMAT));
    return bEcrit(szTexte, static_cast<uint32_t>(n) * sizeof(char16_t), nullptr);
}

// --- Lines --------------------------------------------------------------------------------------

int32_t IXStream::bLitLigne(char16_t* pszTampon, uint32_t nCapacite, int32_t* pbCoupe,
                            uint32_t nOptions)
{
    // Reads UTF-16LE text in 160-byte chunks, finds the first line end, copies the line, then
    // seeks just past the end so the next call starts there. It returns 0 on a read failure or at
    // end of file with nothing read; an unterminated last line returns 1.
    if (pbCoupe != nullptr)
        *pbCoupe = 0;
    // nCapacite counts characters, including the terminator.
    if (pszTampon == nullptr || nCapacite == 0)
        return 0;
    pszTampon[0] = 0;
    // With this option only CR LF ends a line; a lone CR or LF is kept as text.
    const bool bCRLFSeulement = (nOptions & LIGNE_CRLF_SEULEMENT) != 0;
    uint32_t nLongueur = 0;
    for (bool bPremier = true;; bPremier = false)
    {
        // Every later seek in this turn is computed from the file offset where the chunk starts.
        const uint64_t nDebut = m_nPosition;
        unsigned char acMorceau[TAILLE_MORCEAU];
        uint32_t nOctets = 0;
        if (!bLit(acMorceau, TAILLE_MORCEAU, &nOctets))
            return 0;
        // An odd last byte does not become a character.
        const uint32_t nCaracteres = nOctets / 2;
        // An empty first chunk means there is no line (0); an empty later chunk ends a line that
        // filled whole chunks (1).
        if (nCaracteres == 0)
            return bPremier ? 0 : 1;

        // The line end in the chunk: its index and length in characters.
        uint32_t nFin = nCaracteres;
        uint32_t nLongueurFin = 0;
        // The search stops at the first line end.
        for (uint32_t i = 0; i < nCaracteres && nLongueurFin == 0; ++i)
        {
            const char16_t c = Caractere(acMorceau + 2 * i);
            if (c != CR && (c != LF || bCRLFSeulement))
                continue;
            // An LF, seen only when the option is off, ends the line with a length of 1.
            if (c == LF)
            {
                nFin = i;
                nLongueurFin = 1;
                continue;
            }
            // A CR: is an LF next, in the chunk or, for its last character, in the file?
            bool bLF = false;
            // For a CR in the last slot, the next two bytes are read from the file. This happens
            // only when the chunk had an even byte count, because only then does the file position
            // sit right after the CR.
            if (i + 1 < nCaracteres)
                bLF = Caractere(acMorceau + 2 * (i + 1)) == LF;
            else if (nOctets == 2 * nCaracteres)
            {
                unsigned char acSuite[2];
                uint32_t nSuite = 0;
                if (!bLit(acSuite, 2, &nSuite))
                    return 0;
                // Anything short of a full LF after the CR, including end of file, leaves it a
                // lone CR.
                bLF = nSuite == 2 && Caractere(acSuite) == LF;
            }
            // Without the option, a lone CR ends a line of length 1; with it, a lone CR is
            // ordinary text and the search goes on.
            if (bLF || !bCRLFSeulement)
            {
                nFin = i;
                nLongueurFin = bLF ? 2 : 1;
            }
        }

        // A look past the chunk that found no line end must not skip what it read.
        if (nLongueurFin == 0 && !__bSeekSiBesoin(nDebut + nOctets))
            return 0;
        // The line and its terminator do not fit, so the code copies what fits, marks the line
        // cut, and seeks just after the copied characters so the rest comes next call. Example:
        // nCapacite 5, nLongueur 0, nFin 10 gives nPris 4, copies 4 characters, and seeks to
        // nDebut+8.
        if (nLongueur + nFin >= nCapacite)
        {
            const uint32_t nPris = nCapacite - 1 - nLongueur;
            for (uint32_t i = 0; i < nPris; ++i)
                pszTampon[nLongueur + i] = Caractere(acMorceau + 2 * i);
            pszTampon[nCapacite - 1] = 0;
            if (pbCoupe != nullptr)
                *pbCoupe = 1;
            return __bSeekSiBesoin(nDebut + 2ULL * nPris);
        }
        // Appends the whole characters before the line end.
        for (uint32_t i = 0; i < nFin; ++i)
            pszTampon[nLongueur + i] = Caractere(acMorceau + 2 * i);
        nLongueur += nFin;
        pszTampon[nLongueur] = 0;
        // Resumes after the line end: with nFin 3 and CR LF, the seek goes to nDebut+10.
        if (nLongueurFin != 0)
            return __bSeekSiBesoin(nDebut + 2ULL * (nFin + nLongueurFin));
        // A short chunk means the end of the file, so the unterminated line is returned. A full
        // chunk sends the loop on to read the next 160 bytes of the same line.
        if (nOctets < TAILLE_MORCEAU)
            return 1;
    }
}

// The wide variant is the same reader.
int32_t IXStream::bLitLigneW(char16_t* pszTampon, uint32_t nCapacite, int32_t* pbCoupe,
                             uint32_t nOptions)
{
    return bLitLigne(pszTampon, nCapacite, pbCoupe, nOptions);
}

// Moves the last nGarde characters of the block to its start, then reads bytes to fill the
// remaining space and decodes them in place. Byte pair i sits at the same address as the character
// it becomes, so decoding in place overwrites nothing still needed.
bool IXStream::__bRemplitTampon(size_t nGarde)
{
    // memmove, because the kept tail and the block start can overlap.
    if (nGarde > 0)
        memmove(m_pTampon, m_pTampon + m_nTampon - nGarde, nGarde * sizeof(char16_t));
    m_nTampon = nGarde;
    m_pLecture = m_pTampon;
    // Space in bytes: two per character still free.
    const uint32_t nPlace = static_cast<uint32_t>((TAILLE_TAMPON_LIGNES - nGarde) * 2);
    auto* pOctets = reinterpret_cast<unsigned char*>(m_pTampon + nGarde);
    uint32_t nOctets = 0;
    if (!bLit(pOctets, nPlace, &nOctets))
        return false;
    // A lone last byte is read again with what follows it.
    if (nOctets % 2 != 0 && !bSeek(-1, FILE_CURRENT))
        return false;
    const size_t nCaracteres = nOctets / 2;
    for (size_t i = 0; i < nCaracteres; ++i)
        m_pTampon[nGarde + i] = Caractere(pOctets + 2 * i);
    m_nTampon = nGarde + nCaracteres;
    // The terminator fits because the block holds TAILLE_TAMPON_LIGNES+1 characters.
    m_pTampon[m_nTampon] = 0;
    return true;
}

namespace
{
// The caller's buffer while the line fits, else the long string; false when the string cannot
// grow.
bool AjouteLigne(char16_t* pszTampon, uint32_t nCapacite, uint32_t& nLongueur, CXChaineW& sLongue,
                 bool& bLongue, const char16_t* p, size_t n)
{
    // The strict < keeps room for the terminator: nCapacite 10, nLongueur 6 and n 3 fit (9<10),
    // while n 4 moves the line to the long string. Once the line is long, everything goes there.
    if (!bLongue && nLongueur + n < nCapacite)
    {
        memcpy(pszTampon + nLongueur, p, n * sizeof(char16_t));
        nLongueur += static_cast<uint32_t>(n);
        pszTampon[nLongueur] = 0;
        return true;
    }
    if (!bLongue)
    {
        // The part already in the caller's buffer moves to the long string first, so the line
        // keeps its order.
        sLongue.AffecteN_(pszTampon, nLongueur);
        bLongue = true;
    }
    const size_t nAvant = sLongue.nLongueur();
    sLongue.AjouteN(p, n);
    // A failed append is detected by the length not growing by n.
    return sLongue.nLongueur() == nAvant + n;
}
} // namespace

// Returns the next line from the buffered block, either in the caller's buffer or, when it is too
// long, in sLongue. Returns nullptr at end of file or on failure. A given separator string ends
// lines; otherwise CR, LF or CR LF does. The line end is consumed but not returned.
const char16_t* IXStream::bLitLigneTampon(char16_t* pszTampon, uint32_t nCapacite,
                                          CXChaineW& sLongue, const char16_t* pszSeparateur)
{
    if (pszTampon == nullptr || nCapacite == 0)
        return nullptr;
    if (m_pTampon == nullptr)
    {
        // The block is allocated once, on first use, and kept until the destructor.
        m_pTampon = static_cast<char16_t*>(pAlloue((TAILLE_TAMPON_LIGNES + 1) * sizeof(char16_t)));
        if (m_pTampon == nullptr)
            return nullptr;
        m_pLecture = m_pTampon;
        m_nTampon = 0;
    }
    const char16_t* pFin = m_pTampon + m_nTampon;
    // An exhausted block is refilled only while the position is below the file size; at the end of
    // the file, nullptr is returned.
    if (m_pLecture >= pFin)
    {
        const int64_t nTaille = nGetTaille();
        if (nTaille < 0 || m_nPosition >= static_cast<uint64_t>(nTaille) || !__bRemplitTampon(0) ||
            m_nTampon == 0)
            return nullptr;
    }
    const size_t nSeparateur = pszSeparateur != nullptr ? wcslen(pszSeparateur) : 0;
    pszTampon[0] = 0;
    uint32_t nLongueur = 0;
    bool bLongue = false;
    // Empties the long string so that a previous long line is not returned.
    sLongue.Vide();
    for (;;)
    {
        pFin = m_pTampon + m_nTampon;
        const char16_t* pLigne = m_pLecture;
        const char16_t* pTrouve = nullptr;
        size_t nLongueurFin = 0;
        if (nSeparateur > 0)
        {
            // The separator is matched only where it fits whole in the block. One split across the
            // block's end is found after a refill that keeps nSeparateur-1 characters.
            for (const char16_t* p = pLigne; p + nSeparateur <= pFin && pTrouve == nullptr; ++p)
                if (memcmp(p, pszSeparateur, nSeparateur * sizeof(char16_t)) == 0)
                    pTrouve = p;
            nLongueurFin = nSeparateur;
        }
        else
        {
            for (const char16_t* p = pLigne; p < pFin && pTrouve == nullptr; ++p)
                if (*p == CR || *p == LF)
                    pTrouve = p;
            // A CR closing a full block may be the first half of CR LF: decided after the refill.
            if (pTrouve != nullptr && *pTrouve == CR && pTrouve + 1 == pFin &&
                m_nTampon == TAILLE_TAMPON_LIGNES)
                pTrouve = nullptr;
            if (pTrouve != nullptr)
                nLongueurFin = *pTrouve == CR && pTrouve + 1 < pFin && pTrouve[1] == LF ? 2 : 1;
        }
        if (pTrouve != nullptr)
        {
            // The reader moves past the line end before the line is copied out.
            m_pLecture = pTrouve + nLongueurFin;
            if (!AjouteLigne(pszTampon, nCapacite, nLongueur, sLongue, bLongue, pLigne,
                             static_cast<size_t>(pTrouve - pLigne)))
                return nullptr;
            return bLongue ? sLongue.pszGet() : pszTampon;
        }
        // No line end: a block that was not full holds the end of the file.
        const size_t nReste = static_cast<size_t>(pFin - pLigne);
        // After a full block, up to nSeparateur-1 characters (at least 1) are held back and
        // scanned again after the refill, so a separator or CR LF across the boundary is found. A
        // separator of length 3 keeps 2. A block that was not full keeps nothing, and the rest is
        // the last line.
        const size_t nGarde =
            m_nTampon == TAILLE_TAMPON_LIGNES
                ? std::min(nReste, nSeparateur > 1 ? nSeparateur - 1 : static_cast<size_t>(1))
                : 0;
        if (!AjouteLigne(pszTampon, nCapacite, nLongueur, sLongue, bLongue, pLigne,
                         nReste - nGarde))
            return nullptr;
        m_pLecture = pFin;
        // End of file: the unterminated rest is the line.
        if (nGarde == 0)
            return bLongue ? sLongue.pszGet() : pszTampon;
        // A fill that reads nothing leaves the block short: the next turn ends the line.
        if (!__bRemplitTampon(nGarde))
            return nullptr;
    }
}

// --- Copies -------------------------------------------------------------------------------------

int32_t IXStream::bCopieVers(IXStream* pDestination, int64_t n)
{
    // Copies from this stream, as the source, into pDestination through bCopieFlux.
    return bCopieFlux(*this, pDestination, n);
}

// The failure keeps the platform's last error (-1), and only the low 32 bits of start and length
// go into the message.
int32_t IXStream::bVerrouille(uint64_t nDebut, uint64_t nLongueur)
{
    __Efface();
    if (bVerrouillePlage(nDebut, nLongueur))
        return 1;
    return __Echec(MSG_VERROU, -1, CXListeArguments(Bas(nDebut), Bas(nLongueur)));
}

int32_t IXStream::bDeverrouille(uint64_t nDebut, uint64_t nLongueur)
{
    __Efface();
    if (bDeverrouillePlage(nDebut, nLongueur))
        return 1;
    return __Echec(MSG_DEVERROU, -1, CXListeArguments(Bas(nDebut), Bas(nLongueur)));
}

// A file stream has nothing to lock: ranges are for streams that share their data.
int32_t IXStream::bVerrouillePlage(uint64_t, uint64_t)
{
    // Always succeeds, so bVerrouille and bDeverrouille never fail for a plain file stream.
    return 1;
}

int32_t IXStream::bDeverrouillePlage(uint64_t, uint64_t)
{
    return 1;
}

// --- Accessors ----------------------------------------------------------------------------------

const char16_t* IXStream::pszGetChemin()
{
    // The path as resolved at the last open, or as given when resolution failed.
    return m_szChemin;
}

uint64_t IXStream::nGetPosition()
{
    // The tracked position, without asking the platform.
    return m_nPosition;
}

int32_t IXStream::bEstOuvert()
{
    return m_hFichier != INVALID_HANDLE_VALUE ? 1 : 0;
}

// Both accessors return the same error object, which is null for a stream built without one.
CXError* IXStream::pGetErreur()
{
    return m_pErreur;
}

CXError* IXStream::pGetErreurFlux()
{
    return m_pErreur;
}

// The name is first reset to the path, so a null name restores it. A failed copy also leaves the
// path and returns 0.
int32_t IXStream::bSetNomErreur(const char16_t* pszNom)
{
    if (m_pszNomErreur != m_szChemin)
        LibereMemoire(m_pszNomErreur);
    m_pszNomErreur = m_szChemin;
    if (pszNom == nullptr)
        return 1;
    char16_t* pszCopie = pszCopieTas(pszNom);
    if (pszCopie == nullptr)
        return 0;
    m_pszNomErreur = pszCopie;
    return 1;
}

uint32_t IXStream::nGetAcces()
{
    return m_nAcces;
}

// Fixed results with no state touched: __nReserve31 gives 0 and __nReserve32 gives 1, and the void
// slots below do nothing.
int32_t IXStream::__nReserve31()
{
    return 0;
}

int32_t IXStream::__nReserve32()
{
    return 1;
}

void IXStream::__Reserve33() {}
void IXStream::__Reserve34() {}
void IXStream::__Reserve35() {}
void IXStream::__Reserve36() {}
void IXStream::__Reserve37() {}
void IXStream::__Reserve38() {}
void IXStream::__Reserve39() {}
void IXStream::__Reserve40() {}
void IXStream::__Reserve41() {}
void IXStream::__Reserve45() {}
void IXStream::__Reserve46() {}
void IXStream::__Reserve47() {}
void IXStream::__Reserve48() {}
void IXStream::__Reserve49() {}
void IXStream::__Reserve50() {}
void IXStream::__Reserve51() {}
void IXStream::__Reserve52() {}
void IXStream::__Reserve53() {}
void IXStream::__Reserve54() {}
void IXStream::__Reserve55() {}
void IXStream::__Reserve56() {}
void IXStream::__Reserve57() {}
void IXStream::__Reserve58() {}

// --- Sizes and ranges of files ------------------------------------------------------------------

int32_t IXStream::bReserve(uint64_t nTaille)
{
    // A zero size truncates the file to empty.
    if (nTaille == 0)
    {
        bSetTaille(0, 0);
        return 0;
    }
    const unsigned char cZero = 0;
    // The size is set, then a zero byte is written at the last offset: nTaille 100 writes at
    // offset 99, leaving the position at 100.
    return bSetTaille(nTaille, 0) && bEcritA(nTaille - 1, &cZero, 1, nullptr);
}

// Copies nLongueur bytes from nPosition into a file that is created or truncated. CFluxLocal
// releases the destination on every return, and a failure of the destination is copied into this
// stream.
int32_t IXStream::bExtraitVersFichier(const char16_t* pszDestination, uint64_t nPosition,
                                      uint64_t nLongueur)
{
    CFluxLocal Destination;
    // This stream is positioned first; a failed seek is recorded here.
    if (Destination.pGet() == nullptr || !bSeek(static_cast<int64_t>(nPosition), FILE_BEGIN))
        return 0;
    if (!Destination->bOuvre(pszDestination, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS, nullptr))
        return __bEchecAutre(*Destination.pGet());
    if (bCopieFlux(*this, Destination.pGet(), static_cast<int64_t>(nLongueur)))
        return 1;
    // The error is copied before closing, because bFerme clears the destination's error.
    __bEchecAutre(*Destination.pGet());
    // No part of a file is left behind.
    Destination->bFerme();
    // Deletes by the resolved path the destination stream kept.
    DeleteFileW(Destination->pszGetChemin());
    return 0;
}

// Appends a range of another file to the end of this stream, using a temporary source stream that
// CFluxLocal releases.
int32_t IXStream::bAjouteDepuisFichier(const char16_t* pszSource, uint64_t nPosition,
                                       uint64_t nLongueur)
{
    CFluxLocal Source;
    // Seeking to the end first makes the copy write after the existing data.
    if (Source.pGet() == nullptr || nSeekFin() < 0)
        return 0;
    if (!Source->bOuvre(pszSource, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                        FILE_FLAG_RANDOM_ACCESS, nullptr) ||
        !Source->bSeek(static_cast<int64_t>(nPosition), FILE_BEGIN))
        return __bEchecAutre(*Source.pGet());
    // On a copy failure, the source's error is taken only if this stream has none, so a write
    // failure here is kept. The result is then 0.
    return bCopieFlux(*Source.pGet(), this, static_cast<int64_t>(nLongueur)) ||
           __bEchecAutre(*Source.pGet());
}

// --- Times --------------------------------------------------------------------------------------

bool IXStream::SetDatesFichier(const stDateHeureFichier* pCreation,
                               const stDateHeureFichier* pAcces,
                               const stDateHeureFichier* pEcriture)
{
    // A null pointer passes null to SetFileTime, leaving that time unchanged. A failed conversion
    // returns before any time is set.
    FILETIME aTemps[3];
    const stDateHeureFichier* apDates[3] = {pCreation, pAcces, pEcriture};
    for (int i = 0; i < 3; ++i)
        if (apDates[i] != nullptr && !bDateHeureVersFiletime(*apDates[i], aTemps[i]))
            return false;
    return SetFileTime(m_hFichier, pCreation != nullptr ? &aTemps[0] : nullptr,
                       pAcces != nullptr ? &aTemps[1] : nullptr,
                       pEcriture != nullptr ? &aTemps[2] : nullptr) != 0;
}

bool IXStream::GetDatesFichier(stDateHeureFichier* pCreation, stDateHeureFichier* pAcces,
                               stDateHeureFichier* pEcriture)
{
    // All three times are read at once, but only the non-null outputs are filled. A failed
    // conversion returns false with the earlier outputs already written.
    FILETIME aTemps[3];
    if (!GetFileTime(m_hFichier, &aTemps[0], &aTemps[1], &aTemps[2]))
        return false;
    stDateHeureFichier* apDates[3] = {pCreation, pAcces, pEcriture};
    for (int i = 0; i < 3; ++i)
        if (apDates[i] != nullptr && !bFiletimeVersDateHeure(aTemps[i], *apDates[i]))
            return false;
    return true;
}
