// The memory buffer. Offsets, not pointers, track the cursor, so that a reallocation never
// leaves it dangling; every read is bounded by the size, and a buffer that cannot grow keeps its
// contents and refuses the write.
#include "runtime/buffers/CXTamponMemoire.h"

#include "runtime/buffers/CXCompresseur.h"
#include "runtime/buffers/PetitBoutiste.h"
#include "runtime/files/CXStream.h"
#include "runtime/strings/CXChaineW.h"
#include "runtime/text/ConversionCodePage.h"

#include <platform/CodePage.h>
#include <platform/Text.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
// Passphrase used when a cipher is installed with no key, no phrase and no process-wide phrase
// set; pszGetPhraseTamponDefaut is the only reader.
constexpr char16_t PHRASE_DEFAUT[] = u"Quiet harbour lamps flicker by the sea.";
// std::size counts the terminating null, so the 39 visible characters give 40; the build stops
// here if the text changes length.
static_assert(std::size(PHRASE_DEFAUT) == 40);

// The setting lives for the whole process, like the library's other settings.
CXChaineW gsPhraseDefaut;
} // namespace

// Only buffers whose cipher is keyed from a phrase after this call see the new setting; buffers
// already keyed keep the key bytes they derived. An empty phrase brings back the built-in one,
// because the getter tests for emptiness.
void FixePhraseTamponDefaut(const char16_t* pszPhrase)
{
    gsPhraseDefaut = pszPhrase;
}

const char16_t* pszGetPhraseTamponDefaut()
{
    // An empty setting, including the initial one, falls back to the built-in phrase.
    return gsPhraseDefaut.bEstVide() ? PHRASE_DEFAUT : gsPhraseDefaut.pszGet();
}

// ---- Construction -------------------------------------------------------------------------------

CXTamponMemoire::CXTamponMemoire()
{
    // No cipher, no compression and no storage; growth uses PAS_TAMPON_DEFAUT.
    Initialise(CRYPTAGE_AUCUN, false, 0, PAS_TAMPON_DEFAUT, nullptr, nullptr);
}

CXTamponMemoire::CXTamponMemoire(int32_t nTailleInitiale)
{
    Initialise(CRYPTAGE_AUCUN, false, nTailleInitiale, PAS_TAMPON_DEFAUT, nullptr, nullptr);
}

CXTamponMemoire::CXTamponMemoire(bool bCompression, int32_t nTailleInitiale, int32_t nPas)
{
    Initialise(CRYPTAGE_AUCUN, bCompression, nTailleInitiale, nPas, nullptr, nullptr);
}

CXTamponMemoire::CXTamponMemoire(int32_t nModeCryptage, bool bCompression, int32_t nTailleInitiale,
                                 int32_t nPas, const char16_t* pszPhrase)
{
    Initialise(nModeCryptage, bCompression, nTailleInitiale, nPas, pszPhrase, nullptr);
}

// A raw key is copied as TAILLE_CLE_CRYPTAGE bytes and wins over any phrase; with a mode other
// than CRYPTAGE_TAMPON the key is not used.
CXTamponMemoire::CXTamponMemoire(int32_t nModeCryptage, bool bCompression, int32_t nTailleInitiale,
                                 int32_t nPas, const uint8_t* pCle)
{
    Initialise(nModeCryptage, bCompression, nTailleInitiale, nPas, nullptr, pCle);
}

CXTamponMemoire::CXTamponMemoire(CXTamponMemoire& Autre)
{
    // The copy takes the other buffer's derived key bytes rather than a phrase, so both share one
    // key even if the process-wide phrase has changed since the other was keyed.
    Initialise(Autre.m_nModeCryptage, Autre.m_bCompression != 0, 0, Autre.m_nPas, nullptr,
               Autre.m_abCle);
    // CopieDepuis decodes the source and rewinds its cursor to 0; if decoding fails this buffer
    // stays empty with the settings copied above.
    CopieDepuis(Autre);
}

CXTamponMemoire::~CXTamponMemoire()
{
    // The compressor is destroyed after the data, and the cipher is released through its reference
    // count rather than deleted.
    __Libere();
    __DetruitCompresseur();
    __DetruitCryptage();
    LibereTexteW();
}

void CXTamponMemoire::Initialise(int32_t nModeCryptage, bool bCompression, int32_t nTailleInitiale,
                                 int32_t nPas, const char16_t* pszPhrase, const uint8_t* pCle)
{
    // A step of zero or below becomes 1, so growth in SetTaille always moves forward.
    m_nPas = std::max(nPas, 1);
    // The cipher is set up before compression, and both results are ignored: a feature that cannot
    // be installed is left off instead of failing construction.
    bInstalleCryptage(nModeCryptage, pszPhrase, pCle);
    bInstalleCompression(bCompression);
    // __Alloue sets the size to the capacity, so a buffer built with 16 already holds 16 bytes of
    // contents, with the cursor at 0.
    if (nTailleInitiale > 0)
        __Alloue(nTailleInitiale);
}

CXTamponMemoire& CXTamponMemoire::operator=(CXTamponMemoire& Autre)
{
    if (&Autre == this)
        return *this;
    // The source is decoded first, which changes the source; if that fails, this buffer is
    // returned untouched.
    if (Autre.bDecode())
    {
        __Libere();
        __DetruitCompresseur();
        __DetruitCryptage();
        m_nPas = Autre.m_nPas;
        bInstalleCryptage(Autre.m_nModeCryptage, nullptr, Autre.m_abCle);
        bInstalleCompression(Autre.m_bCompression != 0);
        // The source's capacity, not its size, is allocated so the copy has the same room to grow;
        // if allocation fails this buffer stays empty but keeps the new settings.
        if (__Alloue(Autre.m_nCapacite))
        {
            if (Autre.m_nTaille > 0)
                std::memcpy(m_pDonnees, Autre.m_pDonnees, static_cast<size_t>(Autre.m_nTaille));
            m_nTaille = Autre.m_nTaille;
        }
        // Keeping the header length makes a later Encode leave the same prefix in clear form.
        m_nTailleEntete = Autre.m_nTailleEntete;
        // The copied bytes came from a decoded source, so no encoding flag applies to them.
        m_bCrypte = m_bCompresse = m_bEncode = 0;
    }
    return *this;
}

void CXTamponMemoire::Detruit(uint32_t nDrapeaux)
{
    // Runs the full destructor; bit 0 of the flags also frees the object's storage with operator
    // delete, so that bit must only be set for objects made with plain new.
    this->CXTamponMemoire::~CXTamponMemoire();
    if ((nDrapeaux & 1) != 0)
        operator delete(this);
}

void CXTamponMemoireDerive::Detruit(uint32_t nDrapeaux)
{
    // Same contract as CXTamponMemoire::Detruit, for the derived type.
    this->CXTamponMemoireDerive::~CXTamponMemoireDerive();
    if ((nDrapeaux & 1) != 0)
        operator delete(this);
}

// ---- Storage ------------------------------------------------------------------------------------

char16_t* CXTamponMemoire::pAlloueTexteW(int32_t n)
{
    // The limit keeps (n + 1) * 2 bytes within int32 range.
    if (n < 0 || n >= INT32_MAX / 2)
        return nullptr;
    // The text scratch area only grows and is shared by LitTexteW and pszLitTexte, so each text
    // they return is overwritten by the next text read.
    if (n + 1 > m_nCapaciteTexteW)
    {
        auto* psz = static_cast<char16_t*>(
            pRealloue(m_pszTexteW, (static_cast<size_t>(n) + 1) * sizeof(char16_t)));
        if (psz == nullptr)
            return nullptr;
        m_pszTexteW = psz;
        m_nCapaciteTexteW = n + 1;
    }
    return m_pszTexteW;
}

void CXTamponMemoire::LibereTexteW()
{
    LibereMemoire(m_pszTexteW);
    m_pszTexteW = nullptr;
    m_nCapaciteTexteW = 0;
}

// The old contents are discarded, not kept: this is a fresh allocation, unlike __Realloue.
bool CXTamponMemoire::__Alloue(int32_t n)
{
    __Libere();
    // Zero or a negative count leaves the buffer empty and counts as success.
    if (n <= 0)
        return true;
    m_pDonnees = static_cast<uint8_t*>(pAlloue(static_cast<size_t>(n)));
    if (m_pDonnees == nullptr)
        return false;
    m_nCapacite = n;
    // Size equals capacity after allocation; callers wanting fewer bytes of contents set m_nTaille
    // afterwards.
    m_nTaille = n;
    // With compression on, the data is freed again when the codec area cannot be sized, so a
    // compressing buffer never holds data without codec room.
    if (m_bCompression != 0 && !__AlloueTamponCodec())
    {
        __Libere();
        return false;
    }
    return true;
}

// Unlike __Alloue, the contents are kept up to the smaller of the old size and n.
bool CXTamponMemoire::__Realloue(int32_t n)
{
    if (n <= 0)
    {
        __Libere();
        return true;
    }
    auto* p = static_cast<uint8_t*>(pRealloue(m_pDonnees, static_cast<size_t>(n)));
    // A failed reallocation leaves data, capacity and size exactly as they were.
    if (p == nullptr)
        return false;
    m_pDonnees = p;
    const int32_t nAncienne = m_nCapacite;
    m_nCapacite = n;
    if (m_bCompression != 0 && !__AlloueTamponCodec())
    {
        // Without its codec area the buffer could not be encoded: back to the old size.
        auto* pRetour =
            static_cast<uint8_t*>(pRealloue(m_pDonnees, static_cast<size_t>(nAncienne)));
        if (pRetour != nullptr)
        {
            m_pDonnees = pRetour;
            m_nCapacite = nAncienne;
        }
        // If even shrinking back fails, the larger block stays with its larger capacity; in both
        // cases the size is clamped to the capacity and false is returned.
        m_nTaille = std::min(m_nTaille, m_nCapacite);
        return false;
    }
    m_nTaille = std::min(m_nTaille, n);
    // A cursor that falls outside the new capacity goes back to 0, not to the new end.
    if (m_nCurseur >= n)
        m_nCurseur = 0;
    return true;
}

void CXTamponMemoire::__Libere()
{
    LibereMemoire(m_pDonnees);
    m_pDonnees = nullptr;
    // The codec area goes with the data; it is sized again when data is next allocated.
    __LibereTamponCodec();
    m_nCapacite = 0;
    m_nTaille = 0;
    m_nCurseur = 0;
}

bool CXTamponMemoire::__AlloueTamponCodec()
{
    // Without a compressor this reports failure; with a compressor but no data there is nothing to
    // size yet, which succeeds.
    if (m_pCompresseur == nullptr || m_nCapacite <= 0)
        return m_pCompresseur != nullptr;
    const int32_t nBorne = m_pCompresseur->nTailleMax(m_nCapacite);
    // The same area receives decompressed output in bDecode, up to the capacity, so a worst-case
    // bound smaller than the capacity is refused.
    if (nBorne < m_nCapacite)
        return false;
    // If reallocation fails the old area and its recorded capacity stay valid.
    auto* p = static_cast<uint8_t*>(pRealloue(m_pTamponCodec, static_cast<size_t>(nBorne)));
    if (p == nullptr)
        return false;
    m_pTamponCodec = p;
    m_nCapaciteCodec = nBorne;
    return true;
}

void CXTamponMemoire::__LibereTamponCodec()
{
    LibereMemoire(m_pTamponCodec);
    m_pTamponCodec = nullptr;
    m_nCapaciteCodec = 0;
}

bool CXTamponMemoire::__CreeCompresseur()
{
    if (m_pCompresseur == nullptr)
        m_pCompresseur = new CXCompresseur(METHODE_LZW);
    return m_pCompresseur != nullptr;
}

void CXTamponMemoire::__DetruitCompresseur()
{
    delete m_pCompresseur;
    m_pCompresseur = nullptr;
    // The codec area has no use without a compressor.
    __LibereTamponCodec();
}

bool CXTamponMemoire::__CreeCryptage()
{
    // Only CRYPTAGE_TAMPON creates a cipher object; the one reference taken here is given back by
    // __DetruitCryptage.
    if (m_nModeCryptage == CRYPTAGE_TAMPON && m_pCryptage == nullptr)
    {
        m_pCryptage = new CXCryptage();
        if (m_pCryptage != nullptr)
            m_pCryptage->AjouteReference();
    }
    return m_pCryptage != nullptr;
}

void CXTamponMemoire::__DetruitCryptage()
{
    if (m_pCryptage != nullptr)
        m_pCryptage->Libere();
    m_pCryptage = nullptr;
}

bool CXTamponMemoire::bInstalleCryptage(int32_t nMode, const char16_t* pszPhrase,
                                        const uint8_t* pCle)
{
    // Any mode other than CRYPTAGE_TAMPON turns the cipher off and is stored as CRYPTAGE_AUCUN, so
    // m_nModeCryptage only ever holds these two values.
    if (nMode != CRYPTAGE_TAMPON)
    {
        __DetruitCryptage();
        m_nModeCryptage = CRYPTAGE_AUCUN;
        return true;
    }
    m_nModeCryptage = CRYPTAGE_TAMPON;
    // An existing cipher object is reused; only the key below is replaced.
    if (!__CreeCryptage())
    {
        m_nModeCryptage = CRYPTAGE_AUCUN;
        return false;
    }
    if (pCle != nullptr)
    {
        std::memcpy(m_abCle, pCle, TAILLE_CLE_CRYPTAGE);
        return true;
    }
    // A null or empty phrase falls back to the process-wide phrase, then to the built-in one.
    if (pszPhrase == nullptr || pszPhrase[0] == 0)
        pszPhrase = pszGetPhraseTamponDefaut();
    // The phrase is turned into key bytes in m_abCle; on failure the mode stays CRYPTAGE_TAMPON
    // with whatever key bytes remain.
    return m_pCryptage->SetClePhraseW(m_abCle, pszPhrase) != 0;
}

bool CXTamponMemoire::bInstalleCompression(bool bCompression)
{
    if (!bCompression)
    {
        __DetruitCompresseur();
        m_bCompression = 0;
        return true;
    }
    m_bCompression = 1;
    // If either the compressor or its codec area cannot be made, both are removed and the flag
    // cleared, so m_bCompression is 1 only with a compressor present.
    if (!__CreeCompresseur() || !__AlloueTamponCodec())
    {
        __DetruitCompresseur();
        m_bCompression = 0;
        return false;
    }
    return true;
}

// ---- Size and cursor ----------------------------------------------------------------------------

bool CXTamponMemoire::SetTaille(int32_t n)
{
    if (n < 0)
        return false;
    // A size of zero frees the storage rather than keeping capacity.
    if (n == 0)
    {
        __Libere();
        return true;
    }
    // Growth by less than one step adds a whole step, otherwise the exact size is taken: with
    // capacity 100 and step 64, n = 120 gives 164 and n = 300 gives 300.
    if (n > m_nCapacite)
    {
        const int64_t nCapacite =
            n - m_nCapacite < m_nPas ? int64_t{m_nCapacite} + m_nPas : int64_t{n};
        // The new capacity is capped at INT32_MAX.
        if (!__Realloue(static_cast<int32_t>(std::min<int64_t>(nCapacite, INT32_MAX))))
            return false;
    }
    else if (n < m_nTaille && m_nCapacite - n >= m_nPas)
    {
        if (!__Realloue(n))
            return false;
    }
    else if (n < m_nTaille && m_nCurseur >= n)
    {
        m_nCurseur = 0;
    }
    // Bytes between the old size and n are not cleared, and nothing is decoded, so on an encoded
    // buffer this resizes the stored form.
    m_nTaille = n;
    return true;
}

bool CXTamponMemoire::Reserve(int32_t n, int32_t nPas)
{
    // Reserve empties the contents but never shrinks the capacity; the step it sets applies to
    // later growth.
    m_nPas = std::max(nPas, 1);
    if (n > m_nCapacite && !__Realloue(n))
        return false;
    m_nTaille = 0;
    m_nCurseur = 0;
    return true;
}

int32_t CXTamponMemoire::Seek(int32_t nDeplacement, int32_t nOrigine)
{
    // Origin 1 is the cursor, 2 is the end, and any other value is the start.
    const int64_t nBase = nOrigine == 1 ? m_nCurseur : (nOrigine == 2 ? m_nTaille : 0);
    const int64_t nCible = std::max<int64_t>(nBase + nDeplacement, 0);
    // A target past the end grows the buffer to reach it: with size 10, Seek(5, 2) makes the size
    // 15 and the cursor 15. A negative target stops at 0. The result is the new cursor, or -1.
    if (nCible > INT32_MAX || (nCible > m_nTaille && !SetTaille(static_cast<int32_t>(nCible))))
        return -1;
    m_nCurseur = static_cast<int32_t>(nCible);
    return m_nCurseur;
}

int32_t CXTamponMemoire::SeekBorne(int32_t nDeplacement, int32_t nOrigine)
{
    const int64_t nBase = nOrigine == 1 ? m_nCurseur : (nOrigine == 2 ? m_nTaille : 0);
    // Unlike Seek, the cursor is held within 0 and the size and the buffer never grows; the size
    // is returned, not the cursor.
    m_nCurseur = static_cast<int32_t>(std::clamp<int64_t>(nBase + nDeplacement, 0, m_nTaille));
    return m_nTaille;
}

void CXTamponMemoire::SetCurseur(int32_t nPosition)
{
    m_nCurseur = std::clamp(nPosition, 0, m_nTaille);
}

// ---- Form conversions ---------------------------------------------------------------------------

bool CXTamponMemoire::bClairPour(int64_t nDebut, int64_t n)
{
    // Bytes lying wholly inside the clear header can be used while the rest stays encoded; with a
    // 12-byte header, 4 bytes at 8 need no decoding but 4 bytes at 10 decode the whole buffer.
    if (m_bEncode == 0 || nDebut + n <= m_nTailleEntete)
        return true;
    return bDecode();
}

bool CXTamponMemoire::Encode()
{
    // Calling it again on an encoded buffer changes nothing.
    if (m_bEncode != 0)
        return true;
    // The header length may exceed the current size, so only the bytes actually present are kept
    // clear.
    const int32_t nEntete = std::min(m_nTailleEntete, m_nTaille);
    if (m_bCompression != 0 && m_pCompresseur != nullptr)
    {
        if (m_nTaille > nEntete)
        {
            const int32_t nClair = m_nTaille - nEntete;
            // The codec area is grown only when the worst case for the clear part does not fit in
            // it.
            if (m_nCapaciteCodec < m_pCompresseur->nTailleMax(nClair) && !__AlloueTamponCodec())
                return false;
            m_pCompresseur->SetEntree(m_pDonnees + nEntete, nClair);
            m_pCompresseur->SetSortie(m_pTamponCodec, m_nCapaciteCodec);
            const int32_t nBloc = m_pCompresseur->nCompresse();
            // On failure the clear bytes have not been overwritten yet, since the compressed
            // output is still in the codec area.
            if (nBloc <= 0 || !SetTaille(nEntete + nBloc))
                return false;
            std::memcpy(m_pDonnees + nEntete, m_pTamponCodec, static_cast<size_t>(nBloc));
        }
        // The flag is set even with nothing past the header, and bDecode clears it for that case.
        m_bCompresse = 1;
    }
    // Compression comes before encryption, and bDecode undoes them in the reverse order.
    if (m_nModeCryptage == CRYPTAGE_TAMPON && m_pCryptage != nullptr)
    {
        if (m_nTaille > nEntete)
            m_pCryptage->Chiffre(m_pDonnees + nEntete, m_nTaille - nEntete, m_abCle);
        m_bCrypte = 1;
    }
    MetAJourEncode();
    return true;
}

bool CXTamponMemoire::bDecode()
{
    if (m_bEncode == 0)
        return true;
    const int32_t nEntete = std::min(m_nTailleEntete, m_nTaille);
    // Decryption comes first, the reverse of Encode.
    if (m_bCrypte != 0 && m_pCryptage != nullptr)
    {
        if (m_nTaille > nEntete)
            m_pCryptage->Dechiffre(m_pDonnees + nEntete, m_nTaille - nEntete, m_abCle);
        // The flag is cleared at once, so a later retry after a failed decompression does not
        // decrypt a second time.
        m_bCrypte = 0;
    }
    if (m_bCompresse != 0 && m_pCompresseur != nullptr && m_nTaille > nEntete)
    {
        const int32_t nBloc = m_nTaille - nEntete;
        // Both sizes come from the block's own header and are checked before any room is made.
        const int32_t nTailleBloc = m_pCompresseur->nTailleBloc(m_pDonnees + nEntete, nBloc);
        const int32_t nClair = m_pCompresseur->nTailleDecompressee(m_pDonnees + nEntete, nBloc);
        // Sizes the block itself cannot hold are refused before any room is made for them.
        if (nTailleBloc < 0 || nClair < 0 || nTailleBloc > nBloc ||
            (m_pDonnees[nEntete] != METHODE_STOCKE &&
             nClair > nDecompresseMaxLZW(static_cast<uint32_t>(nTailleBloc - TAILLE_ENTETE_LZW))) ||
            int64_t{nEntete} + std::max(nTailleBloc, nClair) > INT32_MAX ||
            !SetTaille(nEntete + std::max(nTailleBloc, nClair)))
        {
            // On refusal the buffer stays in its compressed form.
            MetAJourEncode();
            return false;
        }
        // The capacity may have grown above, so the codec area is checked against the new
        // capacity.
        if (m_nCapaciteCodec < m_pCompresseur->nTailleMax(m_nCapacite) && !__AlloueTamponCodec())
        {
            MetAJourEncode();
            return false;
        }
        m_pCompresseur->SetEntree(m_pDonnees + nEntete, nBloc);
        m_pCompresseur->SetSortie(m_pTamponCodec, m_nCapaciteCodec);
        if (m_pCompresseur->nDecompresse() != nClair)
        {
            // The size grew for the expansion; the stored form keeps its own length.
            m_nTaille = nEntete + nBloc;
            MetAJourEncode();
            return false;
        }
        if (nClair > 0)
            std::memcpy(m_pDonnees + nEntete, m_pTamponCodec, static_cast<size_t>(nClair));
        // The size drops to the clear length once the clear bytes are back in place.
        SetTaille(nEntete + nClair);
        m_bCompresse = 0;
    }
    else if (m_bCompresse != 0 && m_nTaille <= nEntete)
    {
        m_bCompresse = 0;
    }
    MetAJourEncode();
    // True only when no encoding flag remains set.
    return m_bEncode == 0;
}

int32_t CXTamponMemoire::nGetTaille()
{
    if (!bDecode())
        return -1;
    m_nCurseur = 0;
    return m_nTaille;
}

void CXTamponMemoire::Efface()
{
    // Storage, capacity, header length and the cipher and compression settings are kept; only the
    // contents and the encoding flags are dropped.
    m_nTaille = 0;
    m_nCurseur = 0;
    m_bCrypte = m_bCompresse = m_bEncode = 0;
}

void CXTamponMemoire::Vide()
{
    Efface();
    // On top of Efface, the cipher and compression are turned off, freeing the compressor and
    // codec area; the data storage stays allocated.
    bInstalleCryptage(CRYPTAGE_AUCUN, nullptr, nullptr);
    bInstalleCompression(false);
}

bool CXTamponMemoire::SetTailleEncodee(int32_t n)
{
    if (!SetTaille(n))
        return false;
    // The n bytes are declared to be in stored form already, using the current settings; nothing
    // is encoded or decoded here.
    m_bCompresse = m_bCompression;
    m_bCrypte = m_nModeCryptage == CRYPTAGE_TAMPON ? 1 : 0;
    MetAJourEncode();
    return true;
}

bool CXTamponMemoire::SetTailleEntete(int32_t n)
{
    // The header length decides which bytes encoding covers, so the data is decoded under the old
    // length before it changes.
    if (n < 0 || !bDecode())
        return false;
    m_nTailleEntete = n;
    return true;
}

bool CXTamponMemoire::SetCompression(bool bCompression)
{
    // Decoding first keeps compressed data from being left behind without the compressor able to
    // undo it.
    return bDecode() && bInstalleCompression(bCompression);
}

// A cipher already on keeps its key.
bool CXTamponMemoire::SetCryptage(int32_t nMode)
{
    if (!bDecode())
        return false;
    // A cipher already on is kept with its key; otherwise the cipher is installed from the
    // fallback phrase, or turned off for any other mode.
    return (nMode == CRYPTAGE_TAMPON && m_pCryptage != nullptr) ||
           bInstalleCryptage(nMode, nullptr, nullptr);
}

bool CXTamponMemoire::SetCompressionEtat(bool bCompression, bool bDejaCompresse)
{
    // The *Etat methods do not decode: they only record what form the present bytes are in, and
    // the flag counts only if compression was actually installed.
    const bool bReussi = bInstalleCompression(bCompression);
    m_bCompresse = bReussi && bCompression && bDejaCompresse ? 1 : 0;
    MetAJourEncode();
    return bReussi;
}

bool CXTamponMemoire::SetCryptageEtat(int32_t nMode, bool bDejaCrypte)
{
    const bool bReussi = (nMode == CRYPTAGE_TAMPON && m_pCryptage != nullptr) ||
                         bInstalleCryptage(nMode, nullptr, nullptr);
    // The flag is set only when the cipher ends up on and the caller says the bytes are already
    // encrypted.
    m_bCrypte = bReussi && m_nModeCryptage == CRYPTAGE_TAMPON && bDejaCrypte ? 1 : 0;
    MetAJourEncode();
    return bReussi;
}

bool CXTamponMemoire::SetCle(const uint8_t* pCle)
{
    // With no cipher the key is not used and the call succeeds.
    if (m_pCryptage == nullptr)
        return true;
    if (!bDecode())
        return false;
    // The data is decoded with the old key before the key is replaced.
    SetCleEtat(pCle);
    return true;
}

bool CXTamponMemoire::SetPhrase(const char16_t* pszPhrase)
{
    if (m_pCryptage == nullptr)
        return true;
    return bDecode() && SetPhraseEtat(pszPhrase);
}

void CXTamponMemoire::SetCleEtat(const uint8_t* pCle)
{
    // The bytes already encoded are not touched, so they will only read back correctly with the
    // new key if they were made with it.
    std::memcpy(m_abCle, pCle, TAILLE_CLE_CRYPTAGE);
}

bool CXTamponMemoire::SetPhraseEtat(const char16_t* pszPhrase)
{
    if (m_pCryptage == nullptr)
        return true;
    if (pszPhrase == nullptr || pszPhrase[0] == 0)
        pszPhrase = pszGetPhraseTamponDefaut();
    return m_pCryptage->SetClePhraseW(m_abCle, pszPhrase) != 0;
}

// ---- Bytes at the cursor ------------------------------------------------------------------------

bool CXTamponMemoire::bAgranditPour(int32_t n)
{
    // The 64-bit sum keeps the cursor plus n from overflowing int32.
    if (n < 0 || int64_t{m_nCurseur} + n > INT32_MAX)
        return false;
    // The buffer grows only when the cursor plus n passes the end; SetTaille then applies the step
    // rule.
    return m_nCurseur + n <= m_nTaille || SetTaille(m_nCurseur + n);
}

bool CXTamponMemoire::bPrepareEcriture(int32_t n)
{
    // Decoding happens before growth unless the whole write stays inside the clear header.
    return n >= 0 && bClairPour(m_nCurseur, n) && bAgranditPour(n);
}

bool CXTamponMemoire::EcritOctets(const void* p, int32_t n)
{
    if (n == 0)
        return true;
    if (p == nullptr)
        return false;
    // Bytes taken from this buffer itself are found again after growing moves the data.
    const bool bInterne = bDansBlocOctets(m_pDonnees, static_cast<size_t>(m_nTaille), p);
    // An offset survives a reallocation where a pointer would not.
    const ptrdiff_t nOffset = bInterne ? static_cast<const uint8_t*>(p) - m_pDonnees : 0;
    // Bytes taken from this buffer must lie wholly within its contents.
    if (bInterne && nOffset + n > m_nTaille)
        return false;
    if (!bPrepareEcriture(n))
        return false;
    // The source address is rebuilt from the offset because growth may have moved m_pDonnees;
    // memmove allows the two ranges to overlap. With size 10 and cursor 8, copying 4 bytes from
    // offset 2 grows the size to 12 and then reads from the new base plus 2.
    const void* pSource = bInterne ? m_pDonnees + nOffset : p;
    std::memmove(m_pDonnees + m_nCurseur, pSource, static_cast<size_t>(n));
    m_nCurseur += n;
    return true;
}

bool CXTamponMemoire::EcritOctet(uint8_t n)
{
    return EcritOctets(&n, 1);
}

bool CXTamponMemoire::EcritMot(uint16_t n)
{
    uint8_t ab[2];
    // Multi-byte values are always stored little-endian.
    EcritMotLE(ab, n);
    return EcritOctets(ab, 2);
}

bool CXTamponMemoire::EcritEntier(int32_t n)
{
    uint8_t ab[4];
    EcritEntierLE(ab, static_cast<uint32_t>(n));
    return EcritOctets(ab, 4);
}

int32_t CXTamponMemoire::nRestePourLecture(int32_t n)
{
    // Gives the bytes remaining after the cursor, which may be fewer than n, or -1 for a negative
    // n or a failed decode.
    if (n < 0 || !bClairPour(m_nCurseur, n))
        return -1;
    return m_nTaille - m_nCurseur;
}

int32_t CXTamponMemoire::nLitOctets(void* pPlace, int32_t n)
{
    // A -1 from nRestePourLecture becomes 0 bytes read; a short read copies what remains.
    const int32_t nPris = std::min(nRestePourLecture(n), n);
    if (nPris <= 0)
        return 0;
    std::memcpy(pPlace, m_pDonnees + m_nCurseur, static_cast<size_t>(nPris));
    m_nCurseur += nPris;
    return nPris;
}

bool CXTamponMemoire::bLitOctetsExact(void* pPlace, int32_t n)
{
    // All or nothing: the cursor does not move when fewer than n bytes remain.
    if (nRestePourLecture(n) < n)
        return false;
    return n == 0 || nLitOctets(pPlace, n) == n;
}

uint8_t CXTamponMemoire::LitOctet()
{
    uint8_t n = 0;
    // A short read returns 0, which cannot be told apart from a stored zero.
    bLitOctetsExact(&n, 1);
    return n;
}

int8_t CXTamponMemoire::LitOctetSigne()
{
    return static_cast<int8_t>(LitOctet());
}

int32_t CXTamponMemoire::LitEntier()
{
    uint8_t ab[4];
    return bLitOctetsExact(ab, 4) ? static_cast<int32_t>(nLitEntierLE(ab)) : 0;
}

// ---- Texts --------------------------------------------------------------------------------------

bool CXTamponMemoire::EcritTexteW(const char16_t* psz)
{
    // A null text is written as an empty one, that is just the two-byte terminator.
    const size_t nLongueur = psz != nullptr ? wcslen(psz) : 0;
    if (nLongueur >= INT32_MAX / 2)
        return false;
    // Two bytes per code unit plus the terminator: a two-unit text takes 6 bytes.
    const auto nOctets = static_cast<int32_t>((nLongueur + 1) * 2);
    if (!bPrepareEcriture(nOctets))
        return false;
    uint8_t* p = m_pDonnees + m_nCurseur;
    for (size_t i = 0; i < nLongueur; ++i)
        EcritMotLE(p + 2 * i, psz[i]);
    EcritMotLE(p + 2 * nLongueur, 0);
    m_nCurseur += nOctets;
    return true;
}

bool CXTamponMemoire::EcritTexteW(const CXChaineW& s)
{
    return EcritTexteW(s.pszGet());
}

int32_t CXTamponMemoire::nFinTexte(bool bLarge)
{
    // The whole rest is needed to find the terminator.
    if (nRestePourLecture(m_nTaille - m_nCurseur + 1) < 0)
        return -1;
    const int32_t nPas = bLarge ? 2 : 1;
    // Wide text is scanned in 2-byte steps from the cursor, so a terminator must start an even
    // distance from it; a lone trailing byte is ignored. The result is the offset just after the
    // terminator, or -1 when none is found.
    for (int32_t i = m_nCurseur; i + nPas <= m_nTaille; i += nPas)
    {
        if (m_pDonnees[i] == 0 && (!bLarge || m_pDonnees[i + 1] == 0))
            return i + nPas;
    }
    return -1;
}

const char16_t* CXTamponMemoire::LitTexteW()
{
    const int32_t nFin = nFinTexte(true);
    if (nFin < 0)
        return nullptr;
    // With the cursor at 10 and nFin at 16 there are 6 bytes, that is 3 units of which the last is
    // the terminator, so the length is 2.
    const int32_t nLongueur = (nFin - m_nCurseur) / 2 - 1;
    char16_t* psz = pAlloueTexteW(nLongueur);
    if (psz == nullptr)
        return nullptr;
    // The loop runs to the length inclusive, so the terminator is copied too.
    for (int32_t i = 0; i <= nLongueur; ++i)
        psz[i] = nLitMotLE(m_pDonnees + m_nCurseur + 2 * i);
    m_nCurseur = nFin;
    // The text lives in the shared scratch area and is replaced by the next text read.
    return psz;
}

bool CXTamponMemoire::LitTexteW(CXChaineW& s)
{
    const char16_t* psz = LitTexteW();
    if (psz == nullptr)
        return false;
    s = psz;
    return true;
}

const char* CXTamponMemoire::pszLitTexteA()
{
    const int32_t nFin = nFinTexte(false);
    if (nFin < 0)
        return nullptr;
    // The pointer goes into the buffer itself, terminator included, without a copy; any growth or
    // change of the buffer can invalidate it.
    const char* psz = reinterpret_cast<const char*>(m_pDonnees + m_nCurseur);
    m_nCurseur = nFin;
    return psz;
}

int32_t CXTamponMemoire::nEcritTexte(const char16_t* psz)
{
    const int32_t nAvant = m_nCurseur;
    // m_bModeUnicode picks UTF-16 or code page 1252 text; the result is the count of bytes
    // written, or -1.
    if (m_bModeUnicode != 0)
        return EcritTexteW(psz) ? m_nCurseur - nAvant : -1;
    if (psz == nullptr || psz[0] == 0)
        return EcritOctet(0) ? 1 : -1;
    char* pszTexte = nullptr;
    int32_t nOctets = 0;
    if (!bUnicodeVersMultiOctet(psz, -1, &pszTexte, &nOctets, CP_1252))
        return -1;
    const bool bReussi = EcritOctets(pszTexte, nOctets);
    // The converted text is freed whether or not the write succeeded.
    LibereMemoire(pszTexte);
    return bReussi ? nOctets : -1;
}

bool CXTamponMemoire::EcritChaine(const CXChaineW& s)
{
    return nEcritTexte(s.pszGet()) >= 0;
}

const char16_t* CXTamponMemoire::pszLitTexte()
{
    if (m_bModeUnicode != 0)
        return LitTexteW();
    // The cursor is saved so that a failed conversion or allocation leaves it at the start of the
    // text.
    const int32_t nCurseur = m_nCurseur;
    const char* pszA = pszLitTexteA();
    if (pszA == nullptr)
        return nullptr;
    char16_t* pszW = nullptr;
    int32_t nUnites = 0;
    if (!bMultiOctetVersUnicode(pszA, -1, CP_1252, &pszW, &nUnites, 0))
    {
        m_nCurseur = nCurseur;
        return nullptr;
    }
    char16_t* psz = pAlloueTexteW(nUnites);
    if (psz != nullptr)
        std::memcpy(psz, pszW, (static_cast<size_t>(nUnites) + 1) * sizeof(char16_t));
    else
        m_nCurseur = nCurseur;
    LibereMemoire(pszW);
    return psz;
}

bool CXTamponMemoire::LitChaine(CXChaineW& s)
{
    const char16_t* psz = pszLitTexte();
    if (psz == nullptr)
        return false;
    s = psz;
    return true;
}

// ---- Blocks and headers -------------------------------------------------------------------------

int32_t CXTamponMemoire::nReserveLongueurBloc()
{
    const int32_t nPosition = m_nCurseur;
    // A 4-byte placeholder; its position is returned for FixeLongueurBloc, or -1 if it could not
    // be written.
    return EcritEntier(0) ? nPosition : -1;
}

bool CXTamponMemoire::FixeLongueurBloc(int32_t nPosition)
{
    // The stored length counts the 4 placeholder bytes, while FixeLongueur leaves them out: with
    // the placeholder at 20 and the cursor at 50, this writes 30 and FixeLongueur writes 26.
    return EcritEntierA(nPosition, m_nCurseur - nPosition);
}

int32_t CXTamponMemoire::nLitLongueurBloc(int32_t* pnLongueur)
{
    // The result is an end offset, the start of the length field plus the length, which matches
    // FixeLongueurBloc; a failed read gives length 0 and an end equal to the start.
    const int32_t nPosition = m_nCurseur;
    uint8_t ab[4];
    uint32_t nLongueur = 0;
    if (bLitOctetsExact(ab, 4))
        nLongueur = nLitEntierLE(ab);
    // A length running past the data ends the block at the end of the data.
    nLongueur = std::min<uint32_t>(nLongueur, static_cast<uint32_t>(m_nTaille - nPosition));
    if (pnLongueur != nullptr)
        *pnLongueur = static_cast<int32_t>(nLongueur);
    return nPosition + static_cast<int32_t>(nLongueur);
}

int32_t CXTamponMemoire::nReserveLongueur()
{
    return nReserveLongueurBloc();
}

bool CXTamponMemoire::FixeLongueur(int32_t nPosition)
{
    return EcritEntierA(nPosition, m_nCurseur - nPosition - 4);
}

bool CXTamponMemoire::EcritEntierA(int32_t nPosition, int32_t nValeur)
{
    // The 4 bytes must lie inside the contents; neither the cursor nor the size changes.
    if (nPosition < 0 || nPosition > m_nTaille - 4 || !bClairPour(nPosition, 4))
        return false;
    EcritEntierLE(m_pDonnees + nPosition, static_cast<uint32_t>(nValeur));
    return true;
}

bool CXTamponMemoire::EcritEnteteEnreg(int32_t nVersion, int32_t nVersionMin)
{
    uint8_t ab[TAILLE_ENTETE_ENREG];
    // Three little-endian 4-byte fields: the header's own length, the version and the oldest
    // version able to read it; the first lets readers skip a longer header.
    EcritEntierLE(ab, TAILLE_ENTETE_ENREG);
    EcritEntierLE(ab + 4, static_cast<uint32_t>(nVersion));
    EcritEntierLE(ab + 8, static_cast<uint32_t>(nVersionMin));
    return EcritOctets(ab, TAILLE_ENTETE_ENREG);
}

// The prefix is set without decoding: a stored record read back is encoded after its header.
bool CXTamponMemoire::EcritEnteteEnregDebut(int32_t nVersion, int32_t nVersionMin)
{
    m_nCurseur = 0;
    // Setting the header length keeps the record header clear when the buffer is encoded.
    m_nTailleEntete = TAILLE_ENTETE_ENREG;
    return EcritEnteteEnreg(nVersion, nVersionMin);
}

// Returns 0 on success, 1 when the data runs out, 2 for a bad header length or an extension past
// the end, -2 when the stored version is below nVersionMin, and -1 when the stored minimum exceeds
// nVersion. With nVersion 5 and nVersionMin 3, stored 4 and 2 give 0, stored version 2 gives -2
// and a stored minimum of 6 gives -1.
int32_t CXTamponMemoire::nLitEnteteEnreg(int32_t nVersion, int32_t nVersionMin,
                                         int32_t* pnVersionLue, int32_t* pnVersionMinLue)
{
    uint8_t ab[4];
    if (!bLitOctetsExact(ab, 4))
        return 1;
    const uint32_t nTailleEntete = nLitEntierLE(ab);
    if (nTailleEntete < TAILLE_ENTETE_ENREG)
        return 2;
    if (!bLitOctetsExact(ab, 4))
        return 1;
    const auto nLue = static_cast<int32_t>(nLitEntierLE(ab));
    if (pnVersionLue != nullptr)
        *pnVersionLue = nLue;
    if (nLue < nVersionMin)
        return -2;
    if (!bLitOctetsExact(ab, 4))
        return 1;
    const auto nMinLue = static_cast<int32_t>(nLitEntierLE(ab));
    if (pnVersionMinLue != nullptr)
        *pnVersionMinLue = nMinLue;
    if (nMinLue > nVersion)
        return -1;
    if (nTailleEntete > TAILLE_ENTETE_ENREG)
    {
        // Extra header bytes from a longer header are skipped.
        const int64_t nSuite = int64_t{m_nCurseur} + (nTailleEntete - TAILLE_ENTETE_ENREG);
        // A skip reaching exactly the end also counts as failure, leaving the cursor at the end.
        if (nSuite >= m_nTaille)
        {
            m_nCurseur = m_nTaille;
            return 2;
        }
        m_nCurseur = static_cast<int32_t>(nSuite);
    }
    return 0;
}

int32_t CXTamponMemoire::nLitEnteteEnregDebut(int32_t nVersion, int32_t nVersionMin,
                                              int32_t* pnVersionLue, int32_t* pnVersionMinLue)
{
    m_nCurseur = 0;
    m_nTailleEntete = TAILLE_ENTETE_ENREG;
    return nLitEnteteEnreg(nVersion, nVersionMin, pnVersionLue, pnVersionMinLue);
}

// ---- Between buffers ----------------------------------------------------------------------------

bool CXTamponMemoire::EcritTampon(CXTamponMemoire& Source, CXTamponMemoire& Destination)
{
    // The source is decoded and rewound, then written as a 4-byte size followed by its clear
    // bytes.
    const int32_t nTaille = Source.nGetTaille();
    if (nTaille < 0)
        return false;
    return Destination.EcritEntier(nTaille) && Destination.EcritOctets(Source.m_pDonnees, nTaille);
}

bool CXTamponMemoire::LitTampon(CXTamponMemoire& Source, CXTamponMemoire& Destination)
{
    // The same buffer is refused because Efface would wipe the source before it is read.
    if (&Source == &Destination)
        return false;
    Destination.Efface();
    const int32_t nCurseur = Source.m_nCurseur;
    uint8_t ab[4];
    if (!Source.bLitOctetsExact(ab, 4))
        return false;
    const uint32_t nTaille = nLitEntierLE(ab);
    // The length must fit in what remains after it; on any failure the source cursor returns to
    // the start of the length.
    if (Source.nRestePourLecture(static_cast<int32_t>(std::min<uint32_t>(nTaille, INT32_MAX))) <
            0 ||
        nTaille > static_cast<uint32_t>(Source.m_nTaille - Source.m_nCurseur) ||
        !Destination.EcritOctets(Source.m_pDonnees + Source.m_nCurseur,
                                 static_cast<int32_t>(nTaille)))
    {
        Source.m_nCurseur = nCurseur;
        return false;
    }
    Source.m_nCurseur += static_cast<int32_t>(nTaille);
    // The destination is rewound so it can be read from the start.
    Destination.m_nCurseur = 0;
    return true;
}

bool CXTamponMemoire::CopieVersTampon(CXTamponMemoire& Autre, int32_t n)
{
    // Copies n bytes from the other buffer's cursor to this one's and advances both; too few bytes
    // left in the source fails without moving either cursor.
    if (n < 0 || Autre.nRestePourLecture(n) < n ||
        !EcritOctets(Autre.m_pDonnees + Autre.m_nCurseur, n))
        return false;
    Autre.m_nCurseur += n;
    return true;
}

bool CXTamponMemoire::CopieDans(CXTamponMemoire& Autre)
{
    return Autre.CopieDepuis(*this);
}

bool CXTamponMemoire::CopieDepuis(CXTamponMemoire& Autre)
{
    if (!Autre.bDecode())
        return false;
    Autre.m_nCurseur = 0;
    // Copying a buffer into itself only decodes and rewinds it.
    if (&Autre == this)
        return true;
    // This buffer keeps its own cipher and compression settings; the bytes copied are clear, so
    // its encoding flags are cleared.
    if (!SetTaille(Autre.m_nTaille))
        return false;
    if (Autre.m_nTaille > 0)
        std::memcpy(m_pDonnees, Autre.m_pDonnees, static_cast<size_t>(Autre.m_nTaille));
    m_nCurseur = 0;
    m_bCrypte = m_bCompresse = m_bEncode = 0;
    return true;
}

bool CXTamponMemoire::Deplace(int32_t nDestination, int32_t nSource, int32_t n)
{
    // Both ranges must lie within the contents; decoding covers from the lower of the two offsets
    // onward. The cursor is then reset to 0.
    if (n < 0 || nDestination < 0 || nSource < 0 || nDestination > m_nTaille - n ||
        nSource > m_nTaille - n || !bClairPour(std::min(nDestination, nSource), m_nTaille))
        return false;
    if (n > 0)
        std::memmove(m_pDonnees + nDestination, m_pDonnees + nSource, static_cast<size_t>(n));
    m_nCurseur = 0;
    return true;
}

bool CXTamponMemoire::EcritOctetsEncodes(const void* p, int32_t n)
{
    if (n < 0 || p == nullptr)
        return false;
    // Once the write passes the clear header, the current contents are encoded first, so the raw
    // bytes added join data already in stored form.
    if (m_bEncode == 0 && int64_t{m_nCurseur} + n > m_nTailleEntete && !Encode())
        return false;
    if (!bAgranditPour(n))
        return false;
    if (n > 0)
        std::memmove(m_pDonnees + m_nCurseur, p, static_cast<size_t>(n));
    m_nCurseur += n;
    return true;
}

// ---- Streams ------------------------------------------------------------------------------------

bool CXTamponMemoire::bEcritFlux(CXStream* pFlux, bool bA, uint64_t nPosition, uint32_t* pnEcrits)
{
    uint32_t nEcrits = 0;
    // The stream receives the stored form, and the buffer stays encoded afterwards.
    bool bReussi = pFlux != nullptr && Encode();
    if (bReussi)
    {
        const auto nTaille = static_cast<uint32_t>(m_nTaille);
        bReussi = (bA ? pFlux->bEcritA(nPosition, m_pDonnees, nTaille, &nEcrits)
                      : pFlux->bEcrit(m_pDonnees, nTaille, &nEcrits)) != 0 &&
                  nEcrits == nTaille;
    }
    if (pnEcrits != nullptr)
        *pnEcrits = nEcrits;
    return bReussi;
}

bool CXTamponMemoire::bEcritDansFlux(CXStream* pFlux, uint32_t* pnEcrits)
{
    return bEcritFlux(pFlux, false, 0, pnEcrits);
}

bool CXTamponMemoire::bEcritDansFluxA(CXStream* pFlux, uint64_t nPosition, uint32_t* pnEcrits)
{
    return bEcritFlux(pFlux, true, nPosition, pnEcrits);
}

bool CXTamponMemoire::bLitFlux(CXStream* pFlux, bool bA, uint64_t nPosition, uint8_t* pPlace,
                               int32_t n, uint32_t* pnLus)
{
    uint32_t nLus = 0;
    // A count of zero succeeds without calling the stream.
    const bool bReussi =
        n == 0 || (bA ? pFlux->bLitA(nPosition, pPlace, static_cast<uint32_t>(n), &nLus)
                      : pFlux->bLit(pPlace, static_cast<uint32_t>(n), &nLus)) != 0;
    // The count reported by the stream is held to the number requested.
    nLus = std::min(nLus, static_cast<uint32_t>(n));
    if (pnLus != nullptr)
        *pnLus = nLus;
    return bReussi;
}

bool CXTamponMemoire::bLitFluxDebut(CXStream* pFlux, bool bA, uint64_t nPosition, int32_t n,
                                    uint32_t* pnLus)
{
    if (pnLus != nullptr)
        *pnLus = 0;
    // The buffer is sized to n and marked as holding stored bytes under its current settings
    // before the read.
    if (pFlux == nullptr || n < 0 || !SetTailleEncodee(n))
        return false;
    uint32_t nLus = 0;
    const bool bReussi = bLitFlux(pFlux, bA, nPosition, m_pDonnees, n, &nLus);
    // A short read trims the size to the bytes actually read.
    SetTaille(static_cast<int32_t>(nLus));
    m_nCurseur = 0;
    if (pnLus != nullptr)
        *pnLus = nLus;
    return bReussi;
}

bool CXTamponMemoire::bLitDepuisFlux(CXStream* pFlux, int32_t n, uint32_t* pnLus)
{
    return bLitFluxDebut(pFlux, false, 0, n, pnLus);
}

bool CXTamponMemoire::bLitDepuisFluxA(CXStream* pFlux, uint64_t nPosition, int32_t n,
                                      uint32_t* pnLus)
{
    return bLitFluxDebut(pFlux, true, nPosition, n, pnLus);
}

bool CXTamponMemoire::bLitFluxCurseur(CXStream* pFlux, bool bA, uint64_t nPosition, int32_t n,
                                      uint32_t* pnLus)
{
    if (pnLus != nullptr)
        *pnLus = 0;
    if (pFlux == nullptr || n < 0)
        return false;
    // As in EcritOctetsEncodes, reading past the header encodes the current contents first.
    if (m_bEncode == 0 && int64_t{m_nCurseur} + n > m_nTailleEntete && !Encode())
        return false;
    // The old end tells growth made for this read apart from contents already present.
    const int32_t nFinAvant = m_nTaille;
    if (!bAgranditPour(n))
        return false;
    uint32_t nLus = 0;
    const bool bReussi = bLitFlux(pFlux, bA, nPosition, m_pDonnees + m_nCurseur, n, &nLus);
    const int32_t nFin = m_nCurseur + static_cast<int32_t>(nLus);
    // The bytes not read past the old end are not contents.
    if (nFin < m_nTaille && m_nCurseur + n > nFinAvant)
        SetTaille(std::max(nFin, nFinAvant));
    // The cursor ends just after the last byte read.
    m_nCurseur = std::min(nFin, m_nTaille);
    // Once data lies past the header, the buffer is marked as holding stored bytes under its
    // current settings.
    if (int64_t{m_nCurseur} > m_nTailleEntete)
    {
        m_bCompresse = m_bCompression;
        m_bCrypte = m_nModeCryptage == CRYPTAGE_TAMPON ? 1 : 0;
        MetAJourEncode();
    }
    if (pnLus != nullptr)
        *pnLus = nLus;
    return bReussi;
}

bool CXTamponMemoire::bLitDepuisFluxCurseur(CXStream* pFlux, int32_t n, uint32_t* pnLus)
{
    return bLitFluxCurseur(pFlux, false, 0, n, pnLus);
}

bool CXTamponMemoire::bLitDepuisFluxCurseurA(CXStream* pFlux, uint64_t nPosition, int32_t n,
                                             uint32_t* pnLus)
{
    return bLitFluxCurseur(pFlux, true, nPosition, n, pnLus);
}
