/*
 * Reads and writes the fixed 20-byte header at the start of a stream, using CXStream's open,
 * positioned read/write, seek and close. bOuvreQZ opens the stream, then either writes a fresh
 * header or reads and checks the existing one; if the header fails, it closes the stream but keeps
 * the header's error. Every failed check builds its error the same way: pDebutEchec resets the
 * stream's error and adds the debug text, the caller inserts its message, then bFinEchec appends
 * the path and answers false. Header fields are kept in members and stored little-endian at
 * offsets 0, 4, 8, 12, 14, 15, 16 and 18.
 */
#include "CQZFile.h"

#include <runtime/buffers/PetitBoutiste.h>
#include <runtime/errors/CXError.h>

#include <platform/File.h>
#include <platform/Locale.h>

#include <cstring>

namespace
{
// Compared with bytes 0 to 3 of the header, read as a little-endian integer.
constexpr uint32_t SIGNATURE_QZ = 0x00565251; // "QRV" and a zero byte
// Written into byte 14 of a new header; a read header leaves the file's own value in m_nFormat.
constexpr uint8_t FORMAT_ENTETE = 14;
constexpr uint8_t PRODUIT_MOBILE = 6;

constexpr uint32_t MSG_ECRITURE_COURTE = 28009;
constexpr uint32_t MSG_TAILLE_ENTETE = 28011;
constexpr uint32_t MSG_TYPE = 28259;
constexpr uint32_t MSG_SIGNATURE = 28555;
} // namespace

// Any code outside the four cases answers null, so callers must handle a missing name.
const char16_t* CQZFile::pszNomProduit(uint8_t nCode)
{
    switch (nCode)
    {
    case 0:
        return u"Orvane";
    case 6:
        return u"Orvane Mobile";
    case 20:
        return u"ROZozo Rividaraviv";
    case 30:
        return u"Marivo";
    default:
        return nullptr;
    }
}

// Null when the stream has no error object. Callers then skip message insertion, but bFinEchec
// still answers false.
CXError* CQZFile::pDebutEchec(int32_t nNiveau, const char16_t* pszDebug, uint32_t n1, uint32_t n2)
{
    CXError* pErreur = pGetErreur();
    if (pErreur == nullptr)
        return nullptr;
    pErreur->Efface();
    pErreur->SetIdentiteComposante(true);
    pErreur->SetNiveau(nNiveau);
    pErreur->SetErreurSysteme(0);
    if (pszDebug != nullptr)
        pErreur->AjouteInfoDebug(pszDebug, n1, n2);
    return pErreur;
}

bool CQZFile::bFinEchec(CXError* pErreur)
{
    if (pErreur != nullptr)
        pErreur->AjouteEIT(EIT_SRCFILE, pszGetChemin());
    return false;
}

bool CQZFile::bOuvreQZ(const char16_t* pszChemin, uint16_t nVersion, uint32_t nAcces,
                       uint32_t nPartage, uint32_t nCreation, uint32_t nAttributs)
{
    // bOuvre sets this to non-zero when the file did not exist and this opening created it.
    int32_t bCree = 0;
    if (bOuvre(pszChemin, nAcces, nPartage, nCreation, nAttributs, &bCree) == 0)
        return false;
    // Only a file this opening made gets a header written: an existing one keeps its own.
    uint64_t nPosition = 0;
    bool bEntete;
    // CREATE_ALWAYS writes a header even over an existing file, and OPEN_ALWAYS writes only when
    // bCree is set. Every other creation mode, for example OPEN_EXISTING, reads and checks the
    // file's header.
    if (nCreation == CREATE_ALWAYS || (nCreation == OPEN_ALWAYS && bCree != 0))
    {
        // The caller's version reaches only a written header; the read path replaces m_nVersion
        // with the file's value.
        m_nVersion = nVersion;
        bEntete = bEcritEntete(nPosition);
    }
    else
        bEntete = bLitEntete(nPosition);
    if (!bEntete)
    {
        // Closing clears the stream's error: the header's failure is kept across it.
        CXError* pEchec = pGetErreur() != nullptr ? new CXError(*pGetErreur()) : nullptr;
        bFerme();
        if (pEchec != nullptr)
        {
            if (CXError* pErreur = pGetErreur())
                pErreur->Copie(*pEchec);
            pEchec->Detruit(1);
        }
    }
    return bEntete;
}

bool CQZFile::bLitEntete(uint64_t& nPosition)
{
    uint8_t tabEntete[TAILLE_ENTETE_QZ];
    // Bytes a short file lacks keep this value, which the signature text then shows.
    std::memset(tabEntete, 0xCD, sizeof(tabEntete));
    uint32_t nLus = 0;
    // Only a failed read stops here. A short read succeeds with nLus below 20 and is caught by the
    // size check after the signature and type checks.
    if (bLitA(nPosition, tabEntete, sizeof(tabEntete), &nLus) == 0)
        return false;
    const uint32_t nSignature = nLitEntierLE(tabEntete);
    if (nSignature != SIGNATURE_QZ)
    {
        CXError* pErreur = pDebutEchec(
            NIVEAU_ERREUR_GRAVE, u"##(CQZFile)-Signature gérée=<%1!u!>, signature lue=<%2!u!>##",
            SIGNATURE_QZ, nSignature);
        if (pErreur != nullptr)
            pErreur->InsereMessage(MSG_SIGNATURE, u"14.0", pszGetChemin());
        return bFinEchec(pErreur);
    }
    const uint32_t nType = nLitEntierLE(tabEntete + 8);
    m_nTailleEntete = nLitEntierLE(tabEntete + 4);
    m_nMot12 = nLitMotLE(tabEntete + 12);
    m_nFormat = tabEntete[14];
    m_nProduit = tabEntete[15];
    m_nVersion = nLitMotLE(tabEntete + 16);
    m_nLangue = nLitMotLE(tabEntete + 18);
    // A type of 0 accepts any file type and adopts it. With CQZFile(5), a file of type 7 fails,
    // while CQZFile(0) opens it and afterwards reports type 7.
    if (m_nType != 0 && nType != m_nType)
    {
        CXError* pErreur =
            pDebutEchec(NIVEAU_ERREUR_GRAVE, u"##(CQZFile)-Type demandé=<%1!u!>, type lu=<%2!u!>##",
                        m_nType, nType);
        if (pErreur != nullptr)
            pErreur->InsereMessage(MSG_TYPE, pszGetChemin());
        return bFinEchec(pErreur);
    }
    m_nType = nType;
    // A cut header, or one that claims more bytes than the file holds, has no content to offer.
    const int64_t nTailleFichier = nGetTaille();
    const bool bCoupe = nLus < TAILLE_ENTETE_QZ;
    // Examples: a 15-byte file fails as cut with nLus 15. A header claiming 64 bytes in a 40-byte
    // file fails. A header claiming 32 bytes in a 100-byte file passes, and its content starts at
    // byte 32.
    if (bCoupe || m_nTailleEntete < TAILLE_ENTETE_QZ || nTailleFichier < 0 ||
        nPosition + m_nTailleEntete > static_cast<uint64_t>(nTailleFichier))
    {
        CXError* pErreur =
            pDebutEchec(NIVEAU_ERREUR_GRAVE,
                        u"##(CQZFile)-Taille entête attendue=<%1!u!>, Taille entête lue=<%2!u!>##",
                        TAILLE_ENTETE_QZ, bCoupe ? nLus : m_nTailleEntete);
        if (pErreur != nullptr)
            pErreur->InsereMessage(MSG_TAILLE_ENTETE, pszGetChemin());
        return bFinEchec(pErreur);
    }
    nPosition += m_nTailleEntete;
    // The stream is moved past the whole claimed header size, so extra header bytes beyond the 20
    // known ones are skipped.
    return bSeek(static_cast<int64_t>(nPosition), FILE_BEGIN) != 0;
}

bool CQZFile::bEcritEntete(uint64_t& nPosition)
{
    // A written header always has the 20-byte size, the format and product constants, and the
    // user's default language.
    m_nTailleEntete = TAILLE_ENTETE_QZ;
    m_nFormat = FORMAT_ENTETE;
    m_nMot12 = 0;
    m_nProduit = PRODUIT_MOBILE;
    m_nLangue = GetUserDefaultLangID();
    uint8_t tabEntete[TAILLE_ENTETE_QZ];
    EcritEntierLE(tabEntete, SIGNATURE_QZ);
    EcritEntierLE(tabEntete + 4, m_nTailleEntete);
    // m_nType is the constructor's type, so a writer built with 0 stores type 0.
    EcritEntierLE(tabEntete + 8, m_nType);
    EcritMotLE(tabEntete + 12, m_nMot12);
    tabEntete[14] = static_cast<uint8_t>(m_nFormat);
    tabEntete[15] = m_nProduit;
    EcritMotLE(tabEntete + 16, m_nVersion);
    EcritMotLE(tabEntete + 18, m_nLangue);
    uint32_t nEcrits = 0;
    if (bEcritA(nPosition, tabEntete, sizeof(tabEntete), &nEcrits) == 0)
        return false;
    // A write that succeeds but stores fewer than 20 bytes still fails the opening.
    if (nEcrits < TAILLE_ENTETE_QZ)
    {
        CXError* pErreur =
            pDebutEchec(NIVEAU_ERREUR_GRAVE, u"##(IXStream)-A écrire=<%1!u!>, écrit=<%2!u!>##",
                        TAILLE_ENTETE_QZ, nEcrits);
        if (pErreur != nullptr)
            pErreur->InsereMessage(MSG_ECRITURE_COURTE, pszGetChemin());
        return bFinEchec(pErreur);
    }
    // Only the caller's position advances; unlike bLitEntete, this path makes no seek.
    nPosition += TAILLE_ENTETE_QZ;
    return true;
}
