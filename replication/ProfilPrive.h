// The component's own profile functions: one key line of a section of an 8-bit INI text file
// (code page 1252, CR LF lines) read or written at a time, with wide-text wrappers. The replica
// description files are read and written only through them.
#pragma once

#include <cstdint>
#include <memory>

class CXChaineA;

// The key's value copied into the buffer, cut to nTaille - 1 bytes and terminated; the default
// when the file, the section or the key is missing. Answers the length placed in the buffer.
int32_t nLitProfilA(const char* pszSection, const char* pszCle, const char* pszDefaut,
                    char* pszTampon, int32_t nTaille, const char16_t* pszChemin);
// The whole value; false (and an empty text) when the file, the section or the key is missing.
bool bLitValeurProfilA(const char* pszSection, const char* pszCle, CXChaineA& sValeur,
                       const char16_t* pszChemin);
// Replaces the key's line, or adds it at the end of its section (the section at the end of the
// file when missing). Texts holding CR or LF are refused. A change before the end of the file is
// written into a new file beside it, which then replaces the old one in one rename.
bool bEcritProfilA(const char* pszSection, const char* pszCle, const char* pszValeur,
                   const char16_t* pszChemin);

// The same through code page 1252 (a null text stays null).
int32_t nLitProfilW(const char16_t* pszSection, const char16_t* pszCle, const char16_t* pszDefaut,
                    char16_t* pszTampon, int32_t nTaille, const char16_t* pszChemin);
bool bEcritProfilW(const char16_t* pszSection, const char16_t* pszCle, const char16_t* pszValeur,
                   const char16_t* pszChemin);

// A profile file read once for a reader of many keys: each value as bLitValeurProfilA finds it,
// each section through an index of the file's section lines made at loading, so that a reader
// of n sections does not read the file n times.
class CProfilCharge
{
public:
    CProfilCharge();
    ~CProfilCharge();
    CProfilCharge(const CProfilCharge&) = delete;
    CProfilCharge& operator=(const CProfilCharge&) = delete;

    // False, and nothing loaded, when the file is missing or cannot be read.
    bool bCharge(const char16_t* pszChemin);
    bool bLitValeur(const char* pszSection, const char* pszCle, CXChaineA& sValeur) const;
    // Whether a value found could not be copied (memory ran out): it read as empty.
    bool bIncomplet() const { return m_bIncomplet; }
    // The highest n of 1 to nMaximum for which a section named the prefix followed by n in
    // decimal is present (as the reader finds sections: without regard to ASCII case); 0 when
    // none is.
    int32_t nDernierNumero(const char* pszPrefixe, int32_t nMaximum) const;

private:
    struct stDonnees;
    std::unique_ptr<stDonnees> m_pDonnees;
    mutable bool m_bIncomplet = false;
};

// A file's bytes kept aside before a change, to put it back as it was when the change is given
// up: its bytes again (written beside it, then one rename), or no file when there was none.
class CSauvegardeFichier
{
public:
    CSauvegardeFichier();
    ~CSauvegardeFichier();
    CSauvegardeFichier(const CSauvegardeFichier&) = delete;
    CSauvegardeFichier& operator=(const CSauvegardeFichier&) = delete;

    // False when the file is there but cannot be read: nothing is then kept.
    bool bPrend(const char16_t* pszChemin);
    // False when nothing was kept or the file could not be put back.
    bool bRestaure() const;

private:
    struct stDonnees;
    std::unique_ptr<stDonnees> m_pDonnees;
};
