// Growable byte buffer with a cursor, typed little-endian reads and writes, length-prefixed
// blocks and record headers. Everything after its plain prefix may be kept in stored form
// (compressed, then enciphered); the buffer knows which form it holds and converts on demand:
// an access past the prefix decodes, writing to a stream encodes. Stored layout:
// docs/memory-buffers.md.
#pragma once

#include "runtime/base/CXObjetCompte.h"
#include "runtime/buffers/CXCryptage.h"

#include <cstdint>

class CXChaineW;
class CXCompresseur;
class CXStream;

// Cipher modes of a buffer.
constexpr int32_t CRYPTAGE_AUCUN = 0;
constexpr int32_t CRYPTAGE_TAMPON = 1; // the library's byte-chaining cipher

constexpr int32_t TAILLE_ENTETE_ENREG = 12;
constexpr int32_t PAS_TAMPON_DEFAUT = 100;

// The pass phrase a buffer's key is derived from when a cipher is switched on without one: a
// library setting, "Quiet harbour lamps flicker by the sea." unless changed. Null or an empty
// text restores that default.
void FixePhraseTamponDefaut(const char16_t* pszPhrase);
const char16_t* pszGetPhraseTamponDefaut();

class CXTamponMemoire : public CXObjetCompte
{
public:
    CXTamponMemoire();
    explicit CXTamponMemoire(int32_t nTailleInitiale);
    CXTamponMemoire(bool bCompression, int32_t nTailleInitiale, int32_t nPas);
    // A null pass phrase takes the default one.
    CXTamponMemoire(int32_t nModeCryptage, bool bCompression, int32_t nTailleInitiale, int32_t nPas,
                    const char16_t* pszPhrase);
    CXTamponMemoire(int32_t nModeCryptage, bool bCompression, int32_t nTailleInitiale, int32_t nPas,
                    const uint8_t* pCle);
    // Same settings and key, plain contents.
    CXTamponMemoire(CXTamponMemoire& Autre);
    ~CXTamponMemoire();
    CXTamponMemoire& operator=(CXTamponMemoire& Autre);

    // Slots in order.
    void Detruit(uint32_t nDrapeaux) override;
    // The scratch text with room for n characters and a terminator (it only grows); null when
    // the heap refuses.
    virtual char16_t* pAlloueTexteW(int32_t n);
    virtual void LibereTexteW();
    // Data of n bytes (size n, cursor at the start); false when the heap refuses, leaving no data.
    virtual bool __Alloue(int32_t n);
    // Data moved to a block of n bytes; false when the heap refuses, leaving the data as it was.
    virtual bool __Realloue(int32_t n);
    virtual void __Libere();
    virtual bool __AlloueTamponCodec();
    virtual void __LibereTamponCodec();
    virtual bool __CreeCompresseur();
    virtual void __DetruitCompresseur();
    virtual bool __CreeCryptage();
    virtual void __DetruitCryptage();

    // Cursor moves (origin 0 start, 1 cursor, 2 end); the answer is the new cursor offset.
    // Seek past the end grows the size to the cursor (-1 when it cannot).
    int32_t Seek(int32_t nDeplacement, int32_t nOrigine);
    // Clamped to the data; answers the size.
    int32_t SeekBorne(int32_t nDeplacement, int32_t nOrigine);
    void SetCurseur(int32_t nPosition);
    int32_t nGetCurseur() const { return m_nCurseur; }

    // Writes at the cursor, growing the size; false (nothing written) when the buffer cannot grow
    // or its stored form cannot be decoded.
    bool EcritOctets(const void* p, int32_t n);
    bool EcritOctet(uint8_t n);
    bool EcritMot(uint16_t n);
    bool EcritEntier(int32_t n);
    // Reads at the cursor: up to n bytes (the count), or exactly n or nothing.
    int32_t nLitOctets(void* pPlace, int32_t n);
    bool bLitOctetsExact(void* pPlace, int32_t n);
    // 0 when nothing is left (the cursor unmoved).
    uint8_t LitOctet();
    int8_t LitOctetSigne();
    int32_t LitEntier();

    // UTF-16 text with terminator (null: empty text).
    bool EcritTexteW(const char16_t* psz);
    bool EcritTexteW(const CXChaineW& s);
    // A UTF-16 text and its terminator, copied to the scratch text (texts in the buffer may sit
    // at odd offsets); null, the cursor unmoved, when the text runs past the end.
    const char16_t* LitTexteW();
    bool LitTexteW(CXChaineW& s);
    // An 8-bit text and its terminator, in the buffer itself; null as above.
    const char* pszLitTexteA();
    // Text with terminator, UTF-16 or code page 1252 by the text mode; answers the bytes
    // written, -1 on failure.
    int32_t nEcritTexte(const char16_t* psz);
    bool EcritChaine(const CXChaineW& s);
    // Reads such a text into the scratch text or a string; null / false as above.
    const char16_t* pszLitTexte();
    bool LitChaine(CXChaineW& s);
    void SetModeUnicode(bool bUnicode) { m_bModeUnicode = bUnicode ? 1 : 0; }

    // Length-prefixed blocks, length word included: the word's offset (-1 on failure); the fix
    // writes there the distance to the cursor; the read answers where the block ends (length
    // word offset + length), clamped to the data. With fewer than 4 bytes left the length is 0
    // and the block ends at the cursor.
    int32_t nReserveLongueurBloc();
    bool FixeLongueurBloc(int32_t nPosition);
    int32_t nLitLongueurBloc(int32_t* pnLongueur);
    // The same with the length word excluded from the length.
    int32_t nReserveLongueur();
    bool FixeLongueur(int32_t nPosition);
    // A 32-bit value at an offset inside the data; false when it does not fit.
    bool EcritEntierA(int32_t nPosition, int32_t nValeur);

    // Record headers {12, version, lowest version that may read it}.
    bool EcritEnteteEnreg(int32_t nVersion, int32_t nVersionMin);
    // Cursor to the start and a plain prefix of 12, so the header stays readable.
    bool EcritEnteteEnregDebut(int32_t nVersion, int32_t nVersionMin);
    // 0 accepted; 1 cut short; 2 bad header size; -1 written for a later version; -2 older than
    // the lowest version accepted.
    int32_t nLitEnteteEnreg(int32_t nVersion, int32_t nVersionMin, int32_t* pnVersionLue,
                            int32_t* pnVersionMinLue);
    int32_t nLitEnteteEnregDebut(int32_t nVersion, int32_t nVersionMin, int32_t* pnVersionLue,
                                 int32_t* pnVersionMinLue);

    // Encodes when plain, then writes the whole size (at the stream's position, or at the
    // given one); the count written in the place. False on a stream failure or a short write.
    bool bEcritDansFlux(CXStream* pFlux, uint32_t* pnEcrits);
    bool bEcritDansFluxA(CXStream* pFlux, uint64_t nPosition, uint32_t* pnEcrits);
    // Size n, read into the start, the contents in stored form, the size cut to the count read,
    // the cursor at the start.
    bool bLitDepuisFlux(CXStream* pFlux, int32_t n, uint32_t* pnLus);
    bool bLitDepuisFluxA(CXStream* pFlux, uint64_t nPosition, int32_t n, uint32_t* pnLus);
    // n bytes read at the cursor as stored form (the buffer encoded first when they reach past
    // the prefix); a short read at the end cuts the size.
    bool bLitDepuisFluxCurseur(CXStream* pFlux, int32_t n, uint32_t* pnLus);
    bool bLitDepuisFluxCurseurA(CXStream* pFlux, uint64_t nPosition, int32_t n, uint32_t* pnLus);

    // The destination receives at its cursor the source's plain size and contents.
    static bool EcritTampon(CXTamponMemoire& Source, CXTamponMemoire& Destination);
    // The destination (emptied) receives a size-prefixed contents read at the source's cursor;
    // false, the source's cursor unmoved, when the size runs past the source's data.
    static bool LitTampon(CXTamponMemoire& Source, CXTamponMemoire& Destination);
    // n bytes from the other's cursor to this cursor; false when the other has fewer.
    bool CopieVersTampon(CXTamponMemoire& Autre, int32_t n);
    // The destination becomes a copy of the source's plain contents; both cursors at the start.
    bool CopieDans(CXTamponMemoire& Autre);
    bool CopieDepuis(CXTamponMemoire& Autre);
    // Moves n bytes inside the data; cursor to the start. False when a range leaves the data.
    bool Deplace(int32_t nDestination, int32_t nSource, int32_t n);
    // Writes into the stored form, encoding first when the write reaches past the prefix.
    bool EcritOctetsEncodes(const void* p, int32_t n);

    // Size by the growth rule (0 releases the data); false when the buffer cannot grow.
    bool SetTaille(int32_t n);
    // Takes the grow step, makes room for n bytes, size 0.
    bool Reserve(int32_t n, int32_t nPas);
    // Size n, the contents declared encoded with the current settings.
    bool SetTailleEncodee(int32_t n);
    // Plain prefix length, decoding first when encoded.
    bool SetTailleEntete(int32_t n);
    int32_t nGetTailleEntete() const { return m_nTailleEntete; }

    // Compresses then enciphers everything after the prefix (when on); false when compression
    // fails (the buffer stays plain).
    bool Encode();
    // The inverse; false when the stored form cannot be decoded (the buffer stays encoded).
    bool bDecode();
    // Decodes when encoded, cursor to the start; the size (-1 when it cannot decode).
    int32_t nGetTaille();
    // The size as it stands, in whichever form.
    int32_t nGetTailleBrute() const { return m_nTaille; }
    int32_t nGetCapacite() const { return m_nCapacite; }
    const uint8_t* pGetDonnees() const { return m_pDonnees; }
    bool bEstEncode() const { return m_bEncode != 0; }
    bool bEstCompresse() const { return m_bCompresse != 0; }
    bool bEstCrypte() const { return m_bCrypte != 0; }

    void Efface();
    void Vide();
    // Decode when encoded, then switch (a cipher switched on gets the default key).
    bool SetCompression(bool bCompression);
    bool SetCryptage(int32_t nMode);
    // Switch and declare the contents' current form without converting them.
    bool SetCompressionEtat(bool bCompression, bool bDejaCompresse);
    bool SetCryptageEtat(int32_t nMode, bool bDejaCrypte);
    // With a cipher: decode when encoded, then take the new key.
    bool SetCle(const uint8_t* pCle);
    bool SetPhrase(const char16_t* pszPhrase);
    // The new key without decoding: the contents are declared to be under it.
    void SetCleEtat(const uint8_t* pCle);
    bool SetPhraseEtat(const char16_t* pszPhrase);
    const uint8_t* pGetCle() const { return m_abCle; }

private:
    void Initialise(int32_t nModeCryptage, bool bCompression, int32_t nTailleInitiale, int32_t nPas,
                    const char16_t* pszPhrase, const uint8_t* pCle);
    bool bInstalleCryptage(int32_t nMode, const char16_t* pszPhrase, const uint8_t* pCle);
    bool bInstalleCompression(bool bCompression);
    // Decodes when an access of n bytes at nDebut reaches past the prefix of an encoded buffer.
    bool bClairPour(int64_t nDebut, int64_t n);
    // Room for n bytes at the cursor, growing the size; false when it cannot.
    bool bAgranditPour(int32_t n);
    // The same, decoded first when the bytes reach past the prefix.
    bool bPrepareEcriture(int32_t n);
    // The bytes left after the cursor once decoded for n of them; -1 when it cannot decode.
    int32_t nRestePourLecture(int32_t n);
    // The offset of the end of a text at the cursor (after its terminator), -1 when it runs past
    // the end.
    int32_t nFinTexte(bool bLarge);
    // A stream read of n bytes at the place, at the stream's position or (bA) at nPosition.
    bool bLitFlux(CXStream* pFlux, bool bA, uint64_t nPosition, uint8_t* pPlace, int32_t n,
                  uint32_t* pnLus);
    bool bEcritFlux(CXStream* pFlux, bool bA, uint64_t nPosition, uint32_t* pnEcrits);
    bool bLitFluxDebut(CXStream* pFlux, bool bA, uint64_t nPosition, int32_t n, uint32_t* pnLus);
    bool bLitFluxCurseur(CXStream* pFlux, bool bA, uint64_t nPosition, int32_t n, uint32_t* pnLus);
    void MetAJourEncode() { m_bEncode = (m_bCrypte != 0 || m_bCompresse != 0) ? 1 : 0; }

    int32_t m_nModeCryptage = CRYPTAGE_AUCUN;
    int32_t m_bCompression = 0;
    int32_t m_bCrypte = 0;
    int32_t m_bCompresse = 0;
    int32_t m_bEncode = 0;
    int32_t m_nCapacite = 0;
    int32_t m_nTaille = 0;
    int32_t m_nTailleEntete = 0;
    int32_t m_nPas = PAS_TAMPON_DEFAUT;
    uint8_t* m_pDonnees = nullptr;
    int32_t m_nCurseur = 0;
    uint8_t* m_pTamponCodec = nullptr;
    int32_t m_nCapaciteCodec = 0;
    CXCompresseur* m_pCompresseur = nullptr;
    CXCryptage* m_pCryptage = nullptr;
    uint8_t m_abCle[TAILLE_CLE_CRYPTAGE] = {};
    char16_t* m_pszTexteW = nullptr;
    int32_t m_nCapaciteTexteW = 0;
    int32_t m_bModeUnicode = 0;
};

// A buffer of its own kind for the replication component.
class CXTamponMemoireDerive : public CXTamponMemoire
{
public:
    using CXTamponMemoire::CXTamponMemoire;
    void Detruit(uint32_t nDrapeaux) override;
};
