/*
 * Reads a file of project elements kept in successive versions. bLitEntete walks the chain of
 * version blocks that starts after the header and keeps each block start in m_listeVersions, then
 * passes the requested start to bLitBloc. bLitBloc checks the block's version words and reads its
 * table of 5-byte entries and its optional name table into buffers the object owns. An element's
 * position is the start of the block's data plus the sizes of all entries before it, and
 * bLitElement copies one element into a memory buffer. LibereTables drops everything read, so each
 * header read or close starts over.
 */
#include "CEltProjetFile.h"

#include <runtime/base/Memoire.h>
#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/buffers/PetitBoutiste.h>
#include <runtime/errors/CXError.h>

#include <platform/CodePage.h>

#include <cstring>

namespace
{
// An entry is one leading byte, then a 4-byte little-endian size at offset 1.
constexpr uint32_t TAILLE_ENTREE = 5;
// A name record on disk is 16 raw bytes, then the name in 261 single-byte characters.
constexpr uint32_t TAILLE_NOM_FICHIER = 16 + TAILLE_NOM_ELEMENT;

constexpr uint32_t MSG_LECTURE_ENTIER = 28010;
constexpr uint32_t MSG_BLOC = 28238;
constexpr uint32_t MSG_ELEMENT = 28239;
constexpr uint32_t MSG_CHAINE = 28240;
constexpr uint32_t MSG_VERSION = 28428;
constexpr uint32_t MSG_PRODUIT = 28901;
constexpr uint32_t MSG_PRODUIT_MOT = 28902;

// The two placeholders are the byte count expected and the count obtained.
constexpr const char16_t* DEBUG_OCTETS =
    u"##(CEltProjetFile)-Octet attendu=<%1!u!>, octet lu=<%2!u!>##";
constexpr const char16_t* DEBUG_MAJEURE =
    u"##(CEltProjetFile)-Version entete majeure attendu=<%1!u!>, "
    u"Version entete majeure lu=<%2!u!>##";

// The low half comes first: bytes 08 00 00 00 01 00 00 00 give 0x100000008.
uint64_t nLitHuitLE(const uint8_t* p)
{
    return nLitEntierLE(p) | (static_cast<uint64_t>(nLitEntierLE(p + 4)) << 32);
}
} // namespace

CEltProjetFile::~CEltProjetFile()
{
    LibereTables();
}

// Bit 0 of the flags decides whether the storage is released after destruction; without it the
// object is only torn down in place.
void CEltProjetFile::Detruit(uint32_t nDrapeaux)
{
    this->CEltProjetFile::~CEltProjetFile();
    if (nDrapeaux & 1)
        operator delete(this);
}

void CEltProjetFile::LibereTables()
{
    LibereMemoire(m_pTable);
    m_pTable = nullptr;
    LibereMemoire(m_pNoms);
    m_pNoms = nullptr;
    m_nNombreNoms = 0;
    m_listeVersions.SupprimeTout();
}

int32_t CEltProjetFile::bFerme()
{
    LibereTables();
    return CQZFile::bFerme();
}

bool CEltProjetFile::bSetNombreElements(uint32_t n)
{
    // Without a table only the count changes, and the entry getters still answer 0.
    if (m_pTable != nullptr)
    {
        // The block is n×5+1 bytes, the same size bLitBloc allocates; if the allocation fails, the
        // old table and count are untouched.
        auto* p = static_cast<uint8_t*>(pRealloue(m_pTable, size_t{n} * TAILLE_ENTREE + 1));
        if (p == nullptr)
            return false;
        // Growing from 3 to 5 entries zeroes bytes 15 to 24, so the new elements have size 0.
        if (n > m_nNombreElements)
            std::memset(p + size_t{m_nNombreElements} * TAILLE_ENTREE, 0,
                        size_t{n - m_nNombreElements} * TAILLE_ENTREE);
        m_pTable = p;
    }
    m_nNombreElements = n;
    return true;
}

bool CEltProjetFile::bLitOctets(uint64_t nPosition, void* p, uint32_t n, CXError*& pErreur)
{
    uint32_t nLus = 0;
    if (bLitA(nPosition, p, n, &nLus) == 0)
    {
        pErreur = pGetErreur();
        return false;
    }
    // A read that succeeds but returns fewer bytes is still a failure, reported with both counts.
    if (nLus != n)
    {
        pErreur = pDebutEchec(NIVEAU_ERREUR, DEBUG_OCTETS, n, nLus);
        return false;
    }
    return true;
}

bool CEltProjetFile::bLitEntete(uint64_t& nPosition)
{
    LibereTables();
    if (!CQZFile::bLitEntete(nPosition))
        return false;
    uint8_t tabOctets[8];
    CXError* pErreur = nullptr;
    // A 4-byte integer follows the base header, and the chain of version blocks starts right after
    // it.
    if (!bLitOctets(nPosition, tabOctets, 4, pErreur))
    {
        pErreur = pDebutEchec(NIVEAU_ERREUR, nullptr, 0, 0);
        if (pErreur != nullptr)
            pErreur->InsereMessage(MSG_LECTURE_ENTIER);
        return bFinEchec(pErreur);
    }
    m_nEntierEntete = nLitEntierLE(tabOctets);
    nPosition += 4;
    m_nDebutChaine = nPosition;

    // Each distance moves forward by at least a distance word and stays inside the file, so the
    // walk ends and the list holds at most one start per 8 bytes of file.
    const uint64_t nTaille = static_cast<uint64_t>(nGetTaille());
    uint64_t nBloc = m_nDebutChaine;
    for (;;)
    {
        // Each block opens with an 8-byte distance to the next block, and a distance of 0 marks
        // the last one. A failed insert or read ends the walk with an error.
        if (!m_listeVersions.Insere(&nBloc, false) || !bLitOctets(nBloc, tabOctets, 8, pErreur))
        {
            if (pErreur == nullptr)
                pErreur = pDebutEchec(NIVEAU_ERREUR, nullptr, 0, 0);
            break;
        }
        const uint64_t nDistance = nLitHuitLE(tabOctets);
        if (nDistance == 0)
            break;
        // The 8 bytes at nBloc were just read, so nBloc + 8 is within the size and the subtraction
        // cannot wrap. With a 100-byte file and a block at 20, distances from 8 to 72 are allowed.
        if (nDistance < 8 || nDistance > nTaille - nBloc - 8)
        {
            pErreur = pDebutEchec(NIVEAU_ERREUR, DEBUG_OCTETS, 8, 0);
            break;
        }
        nBloc += nDistance;
    }
    if (pErreur != nullptr)
    {
        pErreur->SetNiveau(NIVEAU_ERREUR);
        pErreur->InsereMessage(MSG_CHAINE, pszGetChemin());
        return bFinEchec(pErreur);
    }

    const uint32_t nVersions = static_cast<uint32_t>(m_listeVersions.nGetNombre());
    // Versions count from the end of the chain. With blocks A, B, C in file order, version 1 is C
    // and version 3 is A, so a request for 4 fails here.
    if (m_nVersionDemandee > nVersions)
    {
        pErreur = pDebutEchec(NIVEAU_ERREUR,
                              u"##(CEltProjetFile)-Version demandée=<%1!u!>, version max=<%2!u!>##",
                              m_nVersionDemandee, nVersions);
        if (pErreur != nullptr)
            pErreur->InsereMessage(MSG_VERSION, m_nVersionDemandee);
        return bFinEchec(pErreur);
    }
    // A request of 0 selects index 0, the first block of the chain.
    if (m_nVersionDemandee == 0)
        m_nVersionDemandee = nVersions;
    const auto* pDebut = static_cast<const uint64_t*>(
        m_listeVersions.pVa(static_cast<int32_t>(nVersions - m_nVersionDemandee)));
    return pDebut != nullptr && bLitBloc(*pDebut);
}

bool CEltProjetFile::bEchecBloc(CXError* pErreur)
{
    if (pErreur == nullptr)
        pErreur = pDebutEchec(NIVEAU_ERREUR, nullptr, 0, 0);
    if (pErreur == nullptr)
        return false;
    pErreur->SetNiveau(NIVEAU_ERREUR);
    // The product message carries the format, and carries the extra word only when that word is
    // nonzero.
    if (const char16_t* pszProduit = pszNomProduit(m_nProduit))
    {
        if (m_nMot12 != 0)
            pErreur->InsereMessage(MSG_PRODUIT_MOT, pszProduit, uint32_t{m_nFormat},
                                   uint32_t{m_nMot12});
        else
            pErreur->InsereMessage(MSG_PRODUIT, pszProduit, uint32_t{m_nFormat});
    }
    pErreur->InsereMessage(MSG_BLOC);
    return bFinEchec(pErreur);
}

bool CEltProjetFile::bLitBloc(uint64_t nDebut)
{
    CXError* pErreur = nullptr;
    const uint64_t nTaille = static_cast<uint64_t>(nGetTaille());
    uint8_t tabOctets[25];
    // Block layout: distance at +0, data length and version at +8, table and name offsets at +16
    // and +24, optional extension from +32.
    if (!bLitOctets(nDebut + 8, tabOctets, 8, pErreur))
        return bEchecBloc(pErreur);
    m_nDebutBloc = nDebut;
    m_nLongueurBloc = nLitEntierLE(tabOctets);
    m_nVersionBloc = nLitEntierLE(tabOctets + 4);
    const uint32_t nMajeure = m_nVersionBloc >> 16;
    const uint32_t nMineure = m_nVersionBloc & 0xFFFF;
    // The major is the high 16 bits. With the reader at major 9, the second condition reduces to a
    // nonzero major, so only major 0 is refused.
    const bool bAccepte = (m_nVersionBloc >= 0x0002FFF0 && m_nVersionBloc <= 0x0002FFFF) ||
                          (nMajeure != 0 && !(nMajeure <= 3 && nMajeure > (VERSION_LECTEUR >> 16)));
    if (!bAccepte)
        return bEchecBloc(
            pDebutEchec(NIVEAU_ERREUR, DEBUG_MAJEURE, VERSION_LECTEUR >> 16, nMajeure));

    if (!bLitOctets(nDebut + 16, tabOctets, 16, pErreur))
        return bEchecBloc(pErreur);
    // A major 1 block has its table at the fixed offset 32. A later block stores that offset,
    // relative to the block start, at +16.
    const uint64_t nTable = nMajeure == 1 ? 32 : nLitHuitLE(tabOctets);
    const uint64_t nNoms = nLitHuitLE(tabOctets + 8);
    // Positions are inside the file or the block is not this file's.
    if (nTable > nTaille - nDebut || nNoms > nTaille - nDebut)
        return bEchecBloc(pDebutEchec(NIVEAU_ERREUR, DEBUG_OCTETS, 4, 0));
    m_nPositionTable = nDebut + nTable;
    // A name offset of 0 means the block has no name table.
    m_nPositionNoms = nNoms != 0 ? nDebut + nNoms : 0;

    std::memset(m_tabMots, 0, sizeof(m_tabMots));
    std::memset(m_szVersion, 0, sizeof(m_szVersion));
    // The 25-byte extension exists when the major is above 2 or the minor is nonzero. It holds the
    // oldest reader version, five 16-bit words and 11 text bytes.
    if (nMajeure > 2 || nMineure != 0)
    {
        if (!bLitOctets(nDebut + 32, tabOctets, 25, pErreur))
            return bEchecBloc(pErreur);
        const uint32_t nPlusAncien = nLitEntierLE(tabOctets);
        // A block that needs a newer reader is refused, for example 0x000A0000 against 0x00090000.
        if (nPlusAncien > VERSION_LECTEUR)
            return bEchecBloc(
                pDebutEchec(NIVEAU_ERREUR, DEBUG_MAJEURE, VERSION_LECTEUR, nPlusAncien));
        for (int i = 0; i < 5; ++i)
            m_tabMots[i] = nLitMotLE(tabOctets + 4 + 2 * i);
        // Only 11 bytes go into the 12-byte buffer, so the zero left by the memset ends the text.
        std::memcpy(m_szVersion, tabOctets + 14, 11);
    }

    if (!bLitOctets(m_nPositionTable, tabOctets, 4, pErreur))
        return bEchecBloc(pErreur);
    // The table is a 4-byte count followed by count × 5 bytes.
    m_nNombreLu = nLitEntierLE(tabOctets);
    if (m_nNombreLu != 0)
    {
        // Checked against the file before anything is allocated.
        const uint64_t nOctets = uint64_t{m_nNombreLu} * TAILLE_ENTREE;
        // With 1000 entries, 5000 bytes must fit between the count and the end of the file.
        if (nOctets > nTaille - m_nPositionTable - 4)
            return bEchecBloc(pDebutEchec(NIVEAU_ERREUR, DEBUG_OCTETS, 0xFFFFFFFFu, 0));
        auto* pTable = static_cast<uint8_t*>(pAlloue(nOctets + 1));
        if (pTable == nullptr)
            return bEchecBloc(nullptr);
        // The old table is freed only after the new one is allocated, so a failed allocation keeps
        // it.
        LibereMemoire(m_pTable);
        m_pTable = pTable;
        m_nNombreElements = m_nNombreLu;
        if (!bLitOctets(m_nPositionTable + 4, m_pTable, static_cast<uint32_t>(nOctets), pErreur))
            return bEchecBloc(pErreur);
    }

    if (m_nPositionNoms != 0)
    {
        if (!bLitOctets(m_nPositionNoms, tabOctets, 8, pErreur))
            return bEchecBloc(pErreur);
        // The first word of the name header is skipped; the second is the record count.
        const uint32_t n = nLitEntierLE(tabOctets + 4);
        const uint64_t nOctets = uint64_t{n} * TAILLE_NOM_FICHIER;
        // This check comes before any allocation: 10 records need 2770 bytes after the 8-byte
        // header.
        if (nOctets > nTaille - m_nPositionNoms - 8)
            return bEchecBloc(pDebutEchec(NIVEAU_ERREUR, DEBUG_OCTETS, 0xFFFFFFFFu, 0));
        if (n != 0)
        {
            auto* pOctets = static_cast<uint8_t*>(pAlloue(nOctets));
            m_pNoms = static_cast<stNomElement*>(pAlloue(size_t{n} * sizeof(stNomElement)));
            const bool bLu =
                pOctets != nullptr && m_pNoms != nullptr &&
                bLitOctets(m_nPositionNoms + 8, pOctets, static_cast<uint32_t>(nOctets), pErreur);
            if (bLu)
            {
                for (uint32_t i = 0; i < n; ++i)
                {
                    const uint8_t* pSource = pOctets + size_t{i} * TAILLE_NOM_FICHIER;
                    stNomElement& Nom = m_pNoms[i];
                    std::memcpy(Nom.tabOctets, pSource, 16);
                    std::memset(Nom.szNom, 0, sizeof(Nom.szNom));
                    // Names are converted from code page 1252. At most 261 characters land in the
                    // 262-slot buffer, which leaves room for the terminator written next.
                    const int nConvertis =
                        MultiByteToWideChar(1252, 0, reinterpret_cast<const char*>(pSource + 16),
                                            TAILLE_NOM_ELEMENT, Nom.szNom, TAILLE_NOM_ELEMENT);
                    Nom.szNom[nConvertis > 0 ? nConvertis : 0] = 0;
                }
                // The count is set only after every record is converted, so after a failure
                // pGetNom returns null for every index.
                m_nNombreNoms = n;
            }
            LibereMemoire(pOctets);
            if (!bLu)
            {
                LibereMemoire(m_pNoms);
                m_pNoms = nullptr;
                return bEchecBloc(pErreur);
            }
        }
    }
    return true;
}

uint32_t CEltProjetFile::nGetTailleElement(uint32_t nIndex) const
{
    if (m_pTable == nullptr || nIndex >= m_nNombreElements)
        return 0;
    // The size sits after the entry's first byte.
    return nLitEntierLE(m_pTable + size_t{nIndex} * TAILLE_ENTREE + 1);
}

uint64_t CEltProjetFile::nGetPositionElement(uint32_t nIndex) const
{
    if (m_pTable == nullptr || nIndex >= m_nNombreElements)
        return 0;
    // Data starts after the block's distance word and its declared length, and the size of each
    // earlier element is added. With data at 200 and sizes 10 and 30, element 2 starts at 240.
    uint64_t nPosition = nGetDebutDonnees();
    for (uint32_t i = 0; i < nIndex; ++i)
        nPosition += nGetTailleElement(i);
    return nPosition;
}

bool CEltProjetFile::bLitElement(uint32_t nIndex, CXTamponMemoire* pTampon)
{
    CXError* pErreur = nullptr;
    const int64_t nTaille = nGetTaille();
    if (m_pTable != nullptr && nIndex < m_nNombreElements && pTampon != nullptr && nTaille >= 0)
    {
        const uint32_t nElement = nGetTailleElement(nIndex);
        const uint64_t nPosition = nGetPositionElement(nIndex);
        // The element lies inside the file before its bytes are asked for.
        if (nElement > 0x7FFFFFFFu || nPosition > static_cast<uint64_t>(nTaille) ||
            nElement > static_cast<uint64_t>(nTaille) - nPosition)
            pErreur = pDebutEchec(NIVEAU_ERREUR, DEBUG_OCTETS, nElement, 0);
        else
        {
            uint32_t nLus = 0;
            if (!pTampon->bLitDepuisFluxA(this, nPosition, static_cast<int32_t>(nElement), &nLus))
                pErreur = pGetErreur();
            else if (nLus == nElement)
                return true;
            else
                pErreur = pDebutEchec(NIVEAU_ERREUR, DEBUG_OCTETS, nElement, nLus);
        }
    }
    // A missing table, an index out of range, a null buffer or a negative file size ends here with
    // a generic error and the element message.
    if (pErreur == nullptr)
        pErreur = pDebutEchec(NIVEAU_ERREUR, nullptr, 0, 0);
    if (pErreur == nullptr)
        return false;
    pErreur->SetNiveau(NIVEAU_ERREUR);
    pErreur->InsereMessage(MSG_ELEMENT, nIndex);
    return bFinEchec(pErreur);
}
