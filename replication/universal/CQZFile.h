// A file stream that starts with the product's 20-byte header (signature, header size, file
// type, writer's product and language): opening an existing file reads and checks the header,
// creating one writes it, and the stream is left just behind the header.
#pragma once

#include <runtime/files/CXStream.h>

#include <cstdint>

constexpr uint32_t TAILLE_ENTETE_QZ = 20;

class CQZFile : public CXStream
{
public:
    // The type asked for; 0 takes the file's own.
    explicit CQZFile(uint32_t nType = 0) : m_nType(nType) {}

    // Opens the stream, then writes the header when this opening made the file (create always,
    // or open always on a file that did not exist) and reads it otherwise; a failed header
    // closes the stream. The version word goes into a written header.
    bool bOuvreQZ(const char16_t* pszChemin, uint16_t nVersion, uint32_t nAcces, uint32_t nPartage,
                  uint32_t nCreation, uint32_t nAttributs);

    // Both start at the header's position and leave it behind the header.
    virtual bool bLitEntete(uint64_t& nPosition);
    virtual bool bEcritEntete(uint64_t& nPosition);

    // The name a product code goes by in messages, null for a code without one.
    static const char16_t* pszNomProduit(uint8_t nCode);

    uint32_t nGetType() const { return m_nType; }
    uint8_t nGetProduit() const { return m_nProduit; }
    uint16_t nGetFormat() const { return m_nFormat; }
    uint16_t nGetMot12() const { return m_nMot12; }
    uint32_t nGetTailleEntete() const { return m_nTailleEntete; }
    uint16_t nGetVersion() const { return m_nVersion; }
    uint16_t nGetLangue() const { return m_nLangue; }

protected:
    // Starts a failure in the stream's error: reset, the component's identity, the level, no
    // system error, then the debug text with its two numbers.
    CXError* pDebutEchec(int32_t nNiveau, const char16_t* pszDebug, uint32_t n1, uint32_t n2);
    // Ends it with the file's path as item; answers false.
    bool bFinEchec(CXError* pErreur);

    uint32_t m_nType;
    uint8_t m_nProduit = 0;
    uint16_t m_nFormat = 0;
    uint16_t m_nMot12 = 0;
    uint32_t m_nTailleEntete = 0;
    uint16_t m_nVersion = 0;
    uint16_t m_nLangue = 0;
};
