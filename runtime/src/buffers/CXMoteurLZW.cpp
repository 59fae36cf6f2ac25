// The LZW engine. The encoder places dictionary pairs in an open-addressed table of a fixed
// probe sequence; when a pair finds no room it resets the dictionary instead of probing further,
// and a full dictionary is kept only while the block's ratio holds. Of that table only which
// slots are taken matters to the output; pairs are looked up in a smaller table of their own. The
// decoder keeps each entry as the span of output where its string was first written (an entry is
// always the previous string followed by the first byte of the next one, which the output holds
// side by side), so a code expands by one copy.
#include "runtime/buffers/CXMoteurLZW.h"

#include "runtime/buffers/PetitBoutiste.h"

#include <cstring>

CXMoteurLZW gclMoteurLZW;

namespace
{
constexpr uint32_t CODE_RAZ = 0;
constexpr uint32_t CODE_FIN = 257;
constexpr uint32_t PREMIER_CODE = 258;
constexpr uint32_t NOMBRE_CODES = 65536;
constexpr uint32_t LARGEUR_MAX = 16;
constexpr uint32_t NOMBRE_ALVEOLES = 131072;
constexpr int ESSAIS_SUPPLEMENTAIRES = 10;
// Below this the block is always stored.
constexpr int32_t TAILLE_MIN_LZW = 20;
// Byte the last entry of a block is made with, when no input byte follows.
constexpr uint32_t OCTET_FIN = 15;

uint32_t nAlveoleInitiale(uint32_t nCode, uint32_t nOctet)
{
    return ((nOctet * 256 + nCode) * 2 + 1) % NOMBRE_ALVEOLES;
}

uint32_t nAlveoleSuivante(uint32_t nAlveole, uint32_t k)
{
    return ((nAlveole + k + 1019) % 65536) * 2;
}

// Where a pair is looked up: a table of its own, probed linearly. The place of an entry is a
// hash of its string, not of its pair: the string grows by the input's own bytes, so the places
// a match walks through are known from the input alone and their loads need not wait for one
// another (a hash of the prefix code would make each load wait for the one before). A place holds
// the entry's code and a tag of its pair, 4 bytes, so that the table stays in the processor's
// second-level cache; the pair is checked under the code only when the tag matches, nearly always
// on the entry sought, so the check does not hold up the next step.
constexpr uint32_t BITS_RECHERCHE = 17;
constexpr uint32_t MASQUE_RECHERCHE = (1u << BITS_RECHERCHE) - 1;

// Hash of a single byte's string, from its code.
constexpr uint32_t nHacheOctet(uint32_t nCode)
{
    return nCode * 0x85EBCA6Bu;
}

// Hash of a string followed by a byte, from the hash of the string.
constexpr uint32_t nHacheSuite(uint32_t nHache, uint32_t nOctet)
{
    return (nHache + nOctet + 1) * 0x9E3779B1u;
}

constexpr uint32_t nPlaceInitiale(uint32_t nHache)
{
    return nHache >> (32 - BITS_RECHERCHE);
}

// The pair {prefix code, byte} of an entry: code in bits 0-15, byte in bits 16-23.
constexpr uint32_t nPaire(uint32_t nCode, uint32_t nOctet)
{
    return nCode | nOctet << 16;
}

// Place word: the entry's code (bits 0-15) and a tag of its pair (bits 16-31); 0 is an empty
// place (codes start at 258). The pair itself is kept under the code.
constexpr uint32_t nEtiquette(uint32_t nPaire)
{
    return (nPaire * 0x2545F491u) & 0xFFFF0000u;
}
} // namespace

// The encoder's tables, made together. Which slots of the format's table are taken decides when
// the dictionary is reset, and only that is kept of it: one bit a slot.
struct stTablesCodeurLZW
{
    uint64_t tabOccupees[NOMBRE_ALVEOLES / 64];
    uint32_t tabPlaces[1u << BITS_RECHERCHE];
    uint32_t tabPaires[NOMBRE_CODES];
};

namespace
{
// Whether the dictionary holds {code, byte}, the code standing for the string of that hash; when
// it does, the code and the hash become the entry's, else the empty place where the pair would
// go is kept.
[[gnu::always_inline]] inline bool bSuit(const stTablesCodeurLZW& Tables, uint32_t& nCode,
                                         uint32_t& nHache, uint32_t nOctet, uint32_t& nPlaceLibre)
{
    const uint32_t nHacheChaine = nHacheSuite(nHache, nOctet);
    const uint32_t nCherchee = nPaire(nCode, nOctet);
    const uint32_t nTag = nEtiquette(nCherchee);
    for (uint32_t nPlace = nPlaceInitiale(nHacheChaine);; nPlace = (nPlace + 1) & MASQUE_RECHERCHE)
    {
        const uint32_t nLue = Tables.tabPlaces[nPlace];
        if (nLue == 0)
        {
            nPlaceLibre = nPlace;
            return false;
        }
        if ((nLue & 0xFFFF0000u) == nTag && Tables.tabPaires[nLue & 0xFFFF] == nCherchee)
        {
            nCode = nLue & 0xFFFF;
            nHache = nHacheChaine;
            return true;
        }
    }
}

// The first empty place from the home place of a string's hash.
uint32_t nPremierePlaceLibre(const stTablesCodeurLZW& Tables, uint32_t nHacheChaine)
{
    uint32_t nPlace = nPlaceInitiale(nHacheChaine);
    while (Tables.tabPlaces[nPlace] != 0)
        nPlace = (nPlace + 1) & MASQUE_RECHERCHE;
    return nPlace;
}

// Most strings are short: with room left in the output, 16 bytes are loaded before any is stored
// (the source may reach into the destination), and the bytes past the string are overwritten by
// the strings that follow.
void CopieChaine(uint8_t* pDestination, const uint8_t* pSource, uint32_t nLongueur, uint32_t nPlace)
{
    if (nLongueur <= 16 && nPlace >= 16)
    {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, pSource, 8);
        std::memcpy(&b, pSource + 8, 8);
        std::memcpy(pDestination, &a, 8);
        std::memcpy(pDestination + 8, &b, 8);
        return;
    }
    std::memcpy(pDestination, pSource, nLongueur);
}
} // namespace

void CXMoteurLZW::Detruit(uint32_t nDrapeaux)
{
    this->CXMoteurLZW::~CXMoteurLZW();
    if ((nDrapeaux & 1) != 0)
        operator delete(this);
}

int32_t CXMoteurLZW::nTailleBloc(const uint8_t* pBloc, int32_t nLongueur)
{
    if (pBloc == nullptr || nLongueur < 1)
        return -1;
    int64_t nTotal = -1;
    if (pBloc[0] == METHODE_STOCKE && nLongueur >= TAILLE_ENTETE_STOCKE)
        nTotal = int64_t{nLitEntierLE(pBloc + 1)} + TAILLE_ENTETE_STOCKE;
    else if ((pBloc[0] == METHODE_LZW || pBloc[0] == METHODE_LZW_ANCIEN) &&
             nLongueur >= TAILLE_ENTETE_LZW)
        nTotal = int64_t{nLitEntierLE(pBloc + 1)} + TAILLE_ENTETE_LZW;
    return nTotal <= INT32_MAX ? static_cast<int32_t>(nTotal) : -1;
}

int32_t CXMoteurLZW::nTailleDecompressee(const uint8_t* pBloc, int32_t nLongueur)
{
    if (pBloc == nullptr || nLongueur < 1)
        return -1;
    int64_t nTaille = -1;
    if (pBloc[0] == METHODE_STOCKE && nLongueur >= TAILLE_ENTETE_STOCKE)
        nTaille = nLitEntierLE(pBloc + 1);
    else if ((pBloc[0] == METHODE_LZW || pBloc[0] == METHODE_LZW_ANCIEN) &&
             nLongueur >= TAILLE_ENTETE_LZW)
        nTaille = nLitEntierLE(pBloc + 5);
    return nTaille <= INT32_MAX ? static_cast<int32_t>(nTaille) : -1;
}

void CXMoteurLZW::EcritEntete(uint8_t nMethode, uint32_t nLongueurCodes)
{
    if (m_pSortie == nullptr || m_nCapaciteSortie < 1)
        return;
    const bool bLZW = nMethode == METHODE_LZW || nMethode == METHODE_LZW_ANCIEN;
    if ((nMethode == METHODE_STOCKE && m_nCapaciteSortie < TAILLE_ENTETE_STOCKE) ||
        (bLZW && m_nCapaciteSortie < TAILLE_ENTETE_LZW))
        return;
    m_pSortie[0] = nMethode;
    if (nMethode == METHODE_STOCKE)
    {
        EcritEntierLE(m_pSortie + 1, static_cast<uint32_t>(m_nEntree));
    }
    else if (bLZW)
    {
        EcritEntierLE(m_pSortie + 1, nLongueurCodes);
        EcritEntierLE(m_pSortie + 5, static_cast<uint32_t>(m_nEntree));
        m_pSortie[9] = 0;
        m_pSortie[10] = 0;
    }
}

bool CXMoteurLZW::bAlloueTablesCodeur()
{
    if (m_pTables == nullptr)
    {
        m_pTables = static_cast<stTablesCodeurLZW*>(pAlloue(sizeof(stTablesCodeurLZW)));
        if (m_pTables == nullptr)
            return false;
    }
    return true;
}

void CXMoteurLZW::LibereTables()
{
    LibereMemoire(m_pTables);
    m_pTables = nullptr;
    LibereMemoire(m_pEtendues);
    m_pEtendues = nullptr;
}

void CXMoteurLZW::RemetDictionnaire()
{
    m_nProchainCode = PREMIER_CODE;
    m_nLargeur = 9;
    m_nLimite = 512;
    m_dMeilleurTaux = 0;
    if (m_pTables != nullptr)
    {
        std::memset(m_pTables->tabOccupees, 0, sizeof(m_pTables->tabOccupees));
        std::memset(m_pTables->tabPlaces, 0, sizeof(m_pTables->tabPlaces));
    }
}

// Emet and AjouteEntreeCodeur run once a code: inlined in the loop.
[[gnu::always_inline]] inline void CXMoteurLZW::Emet(uint32_t nCode)
{
    // At most 7 bits wait in the buffer, so a code of 16 bits always fits above them.
    m_nBits |= nCode << m_nNombreBits;
    m_nNombreBits += m_nLargeur;
    while (m_nNombreBits >= 8)
    {
        m_pSortie[m_nPositionSortie++] = static_cast<uint8_t>(m_nBits);
        m_nBits >>= 8;
        m_nNombreBits -= 8;
    }
}

[[gnu::always_inline]] inline void CXMoteurLZW::AjouteEntreeCodeur(uint32_t nCode, uint32_t nOctet,
                                                                   uint32_t nPlace)
{
    if (m_nProchainCode == NOMBRE_CODES)
    {
        TestTaux();
        return;
    }
    uint64_t* const pOccupees = m_pTables->tabOccupees;
    uint32_t nAlveole = nAlveoleInitiale(nCode, nOctet);
    for (uint32_t k = 0; (pOccupees[nAlveole / 64] >> (nAlveole % 64)) & 1; ++k)
    {
        if (k == ESSAIS_SUPPLEMENTAIRES)
        {
            // The decoder, one entry behind, has already widened when the next code reached
            // the limit: the reset code goes out in its width.
            if (m_nLargeur < LARGEUR_MAX && m_nProchainCode == m_nLimite)
                ++m_nLargeur;
            Emet(CODE_RAZ);
            RemetDictionnaire();
            return;
        }
        nAlveole = nAlveoleSuivante(nAlveole, k);
    }
    pOccupees[nAlveole / 64] |= uint64_t{1} << (nAlveole % 64);
    const uint32_t nNouvellePaire = nPaire(nCode, nOctet);
    m_pTables->tabPlaces[nPlace] = m_nProchainCode | nEtiquette(nNouvellePaire);
    m_pTables->tabPaires[m_nProchainCode] = nNouvellePaire;
    ++m_nProchainCode;
    if (m_nLargeur < LARGEUR_MAX && m_nProchainCode > m_nLimite)
    {
        m_nLimite *= 2;
        ++m_nLargeur;
    }
}

void CXMoteurLZW::TestTaux()
{
    // Bytes of codes written so far over input bytes consumed so far.
    const double dTaux = (1.0 - static_cast<double>(m_nPositionSortie - TAILLE_ENTETE_LZW) /
                                    static_cast<double>(m_nPositionEntree)) *
                         100.0;
    if (dTaux > m_dMeilleurTaux)
        m_dMeilleurTaux = dTaux;
    const double dTolerance = (100.0 - m_dMeilleurTaux) * 0.01 < 0.2 ? 0.2 : 0.0;
    if (m_dMeilleurTaux > dTaux + dTolerance)
    {
        Emet(CODE_RAZ);
        RemetDictionnaire();
    }
}

int32_t CXMoteurLZW::nStocke()
{
    EcritEntete(METHODE_STOCKE, 0);
    if (m_nEntree > 0)
        std::memcpy(m_pSortie + TAILLE_ENTETE_STOCKE, m_pEntree, static_cast<size_t>(m_nEntree));
    return m_nEntree + TAILLE_ENTETE_STOCKE;
}

int32_t CXMoteurLZW::nCompresse()
{
    const int32_t n = m_nEntree;
    if (n < 0 || m_pSortie == nullptr || (n > 0 && m_pEntree == nullptr) ||
        int64_t{m_nCapaciteSortie} < int64_t{n} + 7 || n > INT32_MAX - 7)
        return 0;
    // Without room for the tables the block is stored: a larger block, never a lost one.
    if (n < TAILLE_MIN_LZW || !bAlloueTablesCodeur())
    {
        LibereTables();
        return nStocke();
    }
    const int32_t nBloc = nCompresseLZW();
    LibereTables();
    return nBloc;
}

int32_t CXMoteurLZW::nCompresseLZW()
{
    const int32_t n = m_nEntree;

    RemetDictionnaire();
    m_nBits = 0;
    m_nNombreBits = 0;
    m_nPositionEntree = 0;
    m_nPositionSortie = TAILLE_ENTETE_LZW;
    // The encoder gives up as soon as the block would not be smaller than the stored one; one
    // round writes at most four bytes, so the output never passes n + 7.
    const int32_t nPlafond = n + 3;
    const uint8_t* pEntree = m_pEntree;
    const stTablesCodeurLZW& Tables = *m_pTables;
    int32_t nPosition = 0;
    while (nPosition < n)
    {
        if (m_nPositionSortie >= nPlafond)
            return nStocke();
        uint32_t nCode = pEntree[nPosition++] + 1u;
        uint32_t nHache = nHacheOctet(nCode);
        uint32_t nPlace = 0;
        while (nPosition < n && bSuit(Tables, nCode, nHache, pEntree[nPosition], nPlace))
            ++nPosition;
        m_nPositionEntree = nPosition;
        Emet(nCode);
        if (nPosition < n)
            AjouteEntreeCodeur(nCode, pEntree[nPosition], nPlace);
        else
            AjouteEntreeCodeur(nCode, OCTET_FIN,
                               nPremierePlaceLibre(Tables, nHacheSuite(nHache, OCTET_FIN)));
    }
    if (m_nPositionSortie >= nPlafond)
        return nStocke();
    Emet(CODE_FIN);
    if (m_nNombreBits > 0)
    {
        m_pSortie[m_nPositionSortie++] = static_cast<uint8_t>(m_nBits);
        m_nBits = 0;
        m_nNombreBits = 0;
    }
    EcritEntete(METHODE_LZW, static_cast<uint32_t>(m_nPositionSortie - TAILLE_ENTETE_LZW));
    return m_nPositionSortie;
}

int32_t CXMoteurLZW::nDecompresse()
{
    const uint8_t* pBloc = m_pEntree;
    const int32_t nLongueur = m_nEntree;
    if (pBloc == nullptr || nLongueur < 1 || m_nCapaciteSortie < 0 ||
        (m_pSortie == nullptr && m_nCapaciteSortie > 0))
        return 0;
    if (pBloc[0] == METHODE_STOCKE)
    {
        if (nLongueur < TAILLE_ENTETE_STOCKE)
            return 0;
        const uint32_t nDonnees = nLitEntierLE(pBloc + 1);
        if (nDonnees > static_cast<uint32_t>(nLongueur - TAILLE_ENTETE_STOCKE) ||
            nDonnees > static_cast<uint32_t>(m_nCapaciteSortie))
            return 0;
        if (nDonnees > 0)
            std::memcpy(m_pSortie, pBloc + TAILLE_ENTETE_STOCKE, nDonnees);
        return static_cast<int32_t>(nDonnees);
    }
    if (pBloc[0] != METHODE_LZW || nLongueur < TAILLE_ENTETE_LZW)
        return 0;
    const uint32_t nLongueurCodes = nLitEntierLE(pBloc + 1);
    const uint32_t nDecompresse = nLitEntierLE(pBloc + 5);
    if (nLongueurCodes > static_cast<uint32_t>(nLongueur - TAILLE_ENTETE_LZW) ||
        nDecompresse > static_cast<uint32_t>(m_nCapaciteSortie) ||
        nDecompresse > nDecompresseMaxLZW(nLongueurCodes))
        return 0;
    const int32_t nProduit = nDecodeLZW(nLongueurCodes, nDecompresse);
    LibereTables();
    return nProduit;
}

int32_t CXMoteurLZW::nDecodeLZW(uint32_t nLongueurCodes, uint32_t nDecompresse)
{
    if (m_pEtendues == nullptr)
        m_pEtendues = static_cast<stEtendue*>(pAlloue(NOMBRE_CODES * sizeof(stEtendue)));
    if (m_pEtendues == nullptr)
        return 0;
    const uint8_t* pCodes = m_pEntree + TAILLE_ENTETE_LZW;
    const uint8_t* const pFinCodes = pCodes + nLongueurCodes;
    uint8_t* const pSortie = m_pSortie;
    stEtendue* const pEtendues = m_pEtendues;

    uint32_t nProchain = PREMIER_CODE;
    uint32_t nLargeur = 9;
    uint32_t nLimite = 512;
    uint32_t nBits = 0;
    uint32_t nNombreBits = 0;
    uint32_t nEcrits = 0;
    // The previous code's string: where it was written and its length; 0 where no previous
    // code exists (the start of the stream, and right after a reset).
    uint32_t nDebutPrecedent = 0;
    uint32_t nLongueurPrecedent = 0;
    do
    {
        while (nNombreBits < 24 && pCodes < pFinCodes)
        {
            nBits |= static_cast<uint32_t>(*pCodes++) << nNombreBits;
            nNombreBits += 8;
        }
        if (nNombreBits < nLargeur)
            return 0;
        const uint32_t nCode = nBits & ((1u << nLargeur) - 1);
        nBits >>= nLargeur;
        nNombreBits -= nLargeur;

        if (nCode == CODE_FIN)
            return 0; // before the promised length
        if (nCode == CODE_RAZ)
        {
            nProchain = PREMIER_CODE;
            nLargeur = 9;
            nLimite = 512;
            nLongueurPrecedent = 0;
            continue;
        }
        uint32_t nLongueurChaine;
        if (nCode < CODE_FIN)
        {
            if (nEcrits >= nDecompresse)
                return 0;
            pSortie[nEcrits] = static_cast<uint8_t>(nCode - 1);
            nLongueurChaine = 1;
        }
        else if (nLongueurPrecedent == 0 || nCode > nProchain)
        {
            return 0;
        }
        else if (nCode < nProchain)
        {
            const stEtendue etendue = pEtendues[nCode];
            nLongueurChaine = etendue.nLongueur;
            if (nLongueurChaine > nDecompresse - nEcrits)
                return 0;
            // The entry's span lies wholly in the output written before this code.
            CopieChaine(pSortie + nEcrits, pSortie + etendue.nDebut, nLongueurChaine,
                        nDecompresse - nEcrits);
        }
        else
        {
            // The code being defined: the previous string and its own first byte.
            nLongueurChaine = nLongueurPrecedent + 1;
            if (nLongueurChaine > nDecompresse - nEcrits)
                return 0;
            std::memcpy(pSortie + nEcrits, pSortie + nDebutPrecedent, nLongueurPrecedent);
            pSortie[nEcrits + nLongueurPrecedent] = pSortie[nDebutPrecedent];
        }
        if (nLongueurPrecedent != 0 && nProchain < NOMBRE_CODES)
        {
            pEtendues[nProchain] = {nDebutPrecedent, nLongueurPrecedent + 1};
            ++nProchain;
            // One entry behind the encoder, so the width grows one entry earlier.
            if (nLargeur < LARGEUR_MAX && nProchain >= nLimite)
            {
                nLimite *= 2;
                ++nLargeur;
            }
        }
        nDebutPrecedent = nEcrits;
        nLongueurPrecedent = nLongueurChaine;
        nEcrits += nLongueurChaine;
    } while (nEcrits < nDecompresse);
    return static_cast<int32_t>(nDecompresse);
}
