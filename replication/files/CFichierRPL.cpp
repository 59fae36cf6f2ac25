/*
 * Opens, creates, reads and writes replication files through a stream each object keeps, and
 * reports every failure to the owning component with a tag and an error number before returning
 * false. bSetChemin builds the path once, and bOuvre or bCree then open the stream on it after
 * closing any earlier file. The header stands at position 0: a 32-bit little-endian length
 * followed by that many bytes, written by bEcritEntete and read back by bLitEntete. Blocks are
 * read at a given position once bPrepareLecture has checked them against the file's size. In write
 * mode they are written at the stream's current position.
 */
#include "CFichierRPL.h"

#include "CComposanteReplication.h"
#include "ErreursRPL.h"

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/buffers/PetitBoutiste.h>
#include <runtime/errors/CXError.h>
#include <runtime/files/CXStream.h>

#include <platform/File.h>

#include <cstring>

namespace
{
constexpr uint32_t ACCES_LECTURE = GENERIC_READ;
constexpr uint32_t ACCES_LECTURE_ECRITURE = 0xC0000000u;
constexpr uint32_t PARTAGE = FILE_SHARE_READ;
} // namespace

// Control characters and the listed characters are refused. A character above 0x7F is looked up as
// 'a', which is not in the list, so it passes. Example: u"a:b" fails at ':' and u"x..y" fails in
// the second pass, while u"x.y" passes. An empty name passes both loops and is accepted.
bool bNomFichierSur(const char16_t* psz)
{
    for (const char16_t* p = psz; *p != 0; ++p)
        if (*p < 0x20 ||
            std::strchr("\\/:*?\"<>|", *p < 0x80 ? static_cast<char>(*p) : 'a') != nullptr)
            return false;
    // This second pass is needed because ".." spans two characters. p[1] is at worst the
    // terminator, so the read never leaves the string.
    for (const char16_t* p = psz; *p != 0; ++p)
        if (p[0] == u'.' && p[1] == u'.')
            return false;
    return true;
}

CFichierRPL::CFichierRPL(CComposanteReplication* pComposante) : m_pComposante(pComposante) {}

// The stream is closed first and then asked to destroy itself, so an open file is never left
// behind.
CFichierRPL::~CFichierRPL()
{
    Ferme();
    if (m_pFlux != nullptr)
        m_pFlux->Detruit(1);
}

// Runs the destructor explicitly and frees the memory only when bit 0 of the flags is set, so a
// caller can end the object without freeing its storage.
void CFichierRPL::Detruit(uint32_t nDrapeaux)
{
    this->CFichierRPL::~CFichierRPL();
    if (nDrapeaux & 1)
        operator delete(this);
}

void CFichierRPL::Ferme()
{
    if (m_pFlux != nullptr && m_pFlux->bEstOuvert())
        m_pFlux->bFerme();
}

// Always returns false, so callers can return its result directly. The path is added only when it
// identifies the file that failed.
bool CFichierRPL::bEchec(const char16_t* pszTag, uint32_t nId, bool bAvecChemin)
{
    if (bAvecChemin)
        m_pComposante->Echec(pszTag, nId, m_sChemin.pszGet());
    else
        m_pComposante->Echec(pszTag, nId);
    return false;
}

// A separator is added only when both parts are non-empty and the directory does not already end
// with one, so an empty directory gives the bare name. Example: u"C:\\rep" with u"a.syn" gives
// u"C:\\rep\\a.syn", while u"C:\\rep\\" gets no extra separator. Length is checked after joining,
// so an overlong path fails but stays in m_sChemin.
bool CFichierRPL::bSetChemin(const char16_t* pszRepertoire, const char16_t* pszNom)
{
    if (pszRepertoire == nullptr)
        return bEchec(u"FLE93", ERREUR_RPL_INTERNE, false);
    if (pszNom == nullptr)
        return bEchec(u"FLE96", ERREUR_RPL_INTERNE, false);
    m_sChemin = pszRepertoire;
    if (pszRepertoire[0] != 0 && pszNom[0] != 0 && !m_sChemin.bFinitParSansCasse(u"\\") &&
        !m_sChemin.bFinitParSansCasse(u"/"))
        m_sChemin.Ajoute(u"\\");
    m_sChemin.Ajoute(pszNom);
    if (m_sChemin.nLongueur() > static_cast<size_t>(LONGUEUR_CHEMIN_RPL_MAX))
        return bEchec(u"FLE105", ERREUR_RPL_CHEMIN_LONG, true);
    return true;
}

bool CFichierRPL::bOuvreFlux(uint32_t nAcces, uint32_t nCreation, uint32_t nId,
                             const char16_t* pszTag)
{
    // The stream is made on first use and kept for later opens. Ferme then closes whatever it had
    // open, so the object never holds two files.
    if (m_pFlux == nullptr && (m_pFlux = new CXStream) == nullptr)
        return bEchec(pszTag, nId, true);
    Ferme();
    // Every open shares read access only and asks for random access, because blocks are read at
    // arbitrary positions.
    if (m_pFlux->bOuvre(m_sChemin.pszGet(), nAcces, PARTAGE, nCreation, FILE_FLAG_RANDOM_ACCESS,
                        nullptr) == 0)
        return bEchec(pszTag, nId, true);
    return true;
}

// Asks read access only, so that a read-only exchange file opens.
bool CFichierRPL::bOuvre()
{
    if (m_sChemin.bEstVide())
        return bEchec(u"FLE105", ERREUR_RPL_OUVERTURE, true);
    return bOuvreFlux(ACCES_LECTURE, OPEN_EXISTING, ERREUR_RPL_OUVERTURE, u"FLE115");
}

// CREATE_ALWAYS empties any existing file at the path, so a new file never keeps old blocks.
bool CFichierRPL::bCree()
{
    if (m_sChemin.bEstVide())
        return bEchec(u"FLE127", ERREUR_RPL_CREATION, true);
    return bOuvreFlux(ACCES_LECTURE_ECRITURE, CREATE_ALWAYS, ERREUR_RPL_CREATION, u"FLE134");
}

// Refuses a file in write mode, then measures the file by seeking to its end. The size test
// compares nTaille with the room left after nPosition rather than adding the two, so it cannot
// overflow. Example: a 100-byte file accepts position 90 with size 10, refuses size 11, and
// refuses position 101 whatever the size.
bool CFichierRPL::bPrepareLecture(uint64_t nPosition, int32_t nTaille, bool bPlace)
{
    if (bModeEcriture())
        return bEchec(u"CHECK_NOT_SAVE", ERREUR_RPL_INTERNE, false);
    if (m_pFlux == nullptr || !m_pFlux->bEstOuvert())
        return bEchec(u"FLE34", ERREUR_RPL_INTERNE, false);
    const int64_t nTailleFichier = m_pFlux->nSeekFin();
    if (nTailleFichier < 0)
        return bEchec(u"FLE38", ERREUR_RPL_POSITION, true);
    if (nTaille < 0 || nPosition > static_cast<uint64_t>(nTailleFichier) ||
        static_cast<uint64_t>(nTaille) > static_cast<uint64_t>(nTailleFichier) - nPosition)
        return bEchec(u"FLE41", ERREUR_RPL_POSITION, true);
    // A false bPlace means the caller has no memory to read into. The test comes after the size
    // checks so that bBlocLisible can use those checks alone.
    if (!bPlace)
        return bEchec(u"FLE45", ERREUR_RPL_INTERNE, false);
    if (m_pFlux->bSeek(static_cast<int64_t>(nPosition), FILE_BEGIN) == 0)
        return bEchec(u"FLE50", ERREUR_RPL_POSITION, true);
    return true;
}

bool CFichierRPL::bLitBloc(uint64_t nPosition, int32_t nTaille, CXTamponMemoire* pTampon)
{
    if (!bPrepareLecture(nPosition, nTaille, pTampon != nullptr))
        return false;
    // A short read counts as a failure, so the buffer never holds a partial block.
    uint32_t nLus = 0;
    if (!pTampon->bLitDepuisFlux(m_pFlux, nTaille, &nLus) || nLus != static_cast<uint32_t>(nTaille))
        return bEchec(u"FLE54", ERREUR_RPL_LECTURE, true);
    return true;
}

bool CFichierRPL::bLitBlocVers(uint64_t nPosition, int32_t nTaille, uint8_t* pPlace)
{
    // A size of 0 needs no memory, so a null place is accepted in that case and nothing is read.
    if (!bPrepareLecture(nPosition, nTaille, pPlace != nullptr || nTaille == 0))
        return false;
    uint32_t nLus = 0;
    if (nTaille > 0 && (m_pFlux->bLit(pPlace, static_cast<uint32_t>(nTaille), &nLus) == 0 ||
                        nLus != static_cast<uint32_t>(nTaille)))
        return bEchec(u"FLE54", ERREUR_RPL_LECTURE, true);
    return true;
}

bool CFichierRPL::bEcritBloc(int32_t nTaille, CXTamponMemoire* pTampon)
{
    if (!bModeEcriture())
        return bEchec(u"CHECK_SAVE", ERREUR_RPL_INTERNE, false);
    if (m_pFlux == nullptr || !m_pFlux->bEstOuvert())
        return bEchec(u"FLE66", ERREUR_RPL_INTERNE, false);
    if (pTampon == nullptr)
        return bEchec(u"FLE70", ERREUR_RPL_INTERNE, false);
    uint32_t nEcrits = 0;
    // A short write is a failure: the block would be cut in the file.
    if (nTaille < 0 || !pTampon->SetTaille(nTaille) ||
        m_pFlux->bEcrit(pTampon->pGetDonnees(), static_cast<uint32_t>(nTaille), &nEcrits) == 0 ||
        nEcrits != static_cast<uint32_t>(nTaille))
        return bEchec(u"FLE77", ERREUR_RPL_ECRITURE, true);
    pTampon->SetCurseur(0);
    return true;
}

bool CFichierRPL::bLitEntete(CXTamponMemoire* pTampon)
{
    if (pTampon == nullptr)
        return bEchec(u"FLE142", ERREUR_RPL_INTERNE, false);
    if (m_pFlux == nullptr || !m_pFlux->bEstOuvert())
        return bEchec(u"FLE145", ERREUR_RPL_INTERNE, false);
    // The size is taken first so the stored length can be checked against it before any bytes are
    // read into the buffer.
    const int64_t nTailleFichier = m_pFlux->nSeekFin();
    if (nTailleFichier < 0 || m_pFlux->bSeek(0, FILE_BEGIN) == 0)
        return bEchec(u"FLE151", ERREUR_RPL_POSITION, true);
    uint8_t tabLongueur[4];
    uint32_t nLus = 0;
    if (m_pFlux->bLit(tabLongueur, sizeof(tabLongueur), &nLus) == 0 || nLus != sizeof(tabLongueur))
        return bEchec(u"FLE154", ERREUR_RPL_LECTURE, true);
    // The length must fit in the bytes after the 4-byte prefix and in an int32_t, because the read
    // takes a signed size. Example: a 20-byte file accepts a length of at most 16.
    const uint32_t nLongueur = nLitEntierLE(tabLongueur);
    if (int64_t{nLongueur} > nTailleFichier - 4 || nLongueur > 0x7fffffffu)
        return bEchec(u"FLE179", ERREUR_RPL_INCOHERENT, false);
    if (!pTampon->bLitDepuisFlux(m_pFlux, static_cast<int32_t>(nLongueur), &nLus) ||
        nLus != nLongueur)
        return bEchec(u"FLE157", ERREUR_RPL_LECTURE, true);
    pTampon->SetCurseur(0);
    return true;
}

bool CFichierRPL::bEcritEntete(CXTamponMemoire* pTampon)
{
    if (pTampon == nullptr)
        return bEchec(u"FLE172", ERREUR_RPL_INTERNE, false);
    if (m_pFlux == nullptr || !m_pFlux->bEstOuvert())
        return bEchec(u"FLE175", ERREUR_RPL_INTERNE, false);
    if (m_pFlux->bSeek(0, FILE_BEGIN) == 0)
        return bEchec(u"FLE179", ERREUR_RPL_POSITION, true);
    // The buffer's raw size becomes the 4-byte little-endian prefix that bLitEntete reads back. An
    // empty buffer writes only the prefix.
    const int32_t nTaille = pTampon->nGetTailleBrute();
    uint8_t tabLongueur[4];
    EcritEntierLE(tabLongueur, static_cast<uint32_t>(nTaille));
    uint32_t nEcrits = 0;
    if (m_pFlux->bEcrit(tabLongueur, sizeof(tabLongueur), &nEcrits) == 0 ||
        nEcrits != sizeof(tabLongueur))
        return bEchec(u"FLE183", ERREUR_RPL_ECRITURE, true);
    if (nTaille > 0 &&
        (m_pFlux->bEcrit(pTampon->pGetDonnees(), static_cast<uint32_t>(nTaille), &nEcrits) == 0 ||
         nEcrits != static_cast<uint32_t>(nTaille)))
        return bEchec(u"FLE189", ERREUR_RPL_ECRITURE, true);
    return true;
}
