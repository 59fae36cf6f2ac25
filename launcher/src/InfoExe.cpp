// Settings record, component list and component file table of the launcher.
#include "launcher/InfoExe.h"

#include <platform/Resource.h>

#include <algorithm>
#include <cstring>

namespace
{
// High bit, set in the flags of each entry whose name has no ".DLL" extension.
constexpr uint32_t DRAPEAUX_SANS_EXTENSION = 0x80000000;

// Maps component numbers to file names. Each number appears once, and gaps such as 22 to 24 or 31
// have no row.
const stFichierComposant gstFichiersComposants[] = {
    {u"ZN140VM.DLL", 0, 0x21},
    {u"ZN140OBJ.DLL", 1, 1},
    {u"ZN140GPU", 2, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140MAT.DLL", 3, 1},
    {u"ZN140XML.DLL", 4, 1},
    {u"ZN140RTF", 5, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140GRF.DLL", 6, 1},
    {u"ZN140TQ.DLL", 7, 1},
    {u"ZN140STD.DLL", 8, 1},
    {u"ZN140PRN.DLL", 9, 1},
    {u"ZN140COM.DLL", 10, 1},
    {u"ZN140JAV", 11, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140AGT", 12, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140OLE.DLL", 13, 1},
    {u"ZN140TRS", 14, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140ORA.DLL", 15, 0},
    {u"ZN140SQS.DLL", 16, 0},
    {u"ZN140OLDB", 17, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140RPL.DLL", 18, 1},
    {u"ZN140DB", 19, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140NET1", 20, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140ETAT.DLL", 21, 1},
    {u"ZN140IMG.DLL", 25, 1},
    {u"ZN140CPL.DLL", 26, 1},
    {u"ZN140PLM", 27, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140SQL.DLL", 28, 1},
    {u"ZN140HTML", 29, DRAPEAUX_SANS_EXTENSION},
    {u"ZN553TQ", 30, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140MSQL", 32, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140IFMX", 33, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140DB2", 34, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140SYB", 35, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140PDF", 37, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140PRGS", 38, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140PSQL", 39, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140BARC.DLL", 40, 1},
    {u"ZN140CE.DLL", 41, 1},
    {u"ZN140ZIP.DLL", 42, 1},
    {u"ZN140PCL.DLL", 44, 1},
    {u"ZN140NXML", 47, DRAPEAUX_SANS_EXTENSION},
    {u"ZN140NET2", 56, DRAPEAUX_SANS_EXTENSION},
};

// True when the range from nDecalage of length nTaille lies inside the record. nDecalage is
// checked first, so the subtraction cannot wrap the way an addition could.
bool bDansRecord(uint32_t nDecalage, uint32_t nTaille)
{
    return nDecalage <= TAILLE_INFOEXE && nTaille <= TAILLE_INFOEXE - nDecalage;
}
} // namespace

// Little-endian read, so bytes 01 02 03 04 give 0x04030201. A field outside the record reads as 0.
uint32_t stInfoExe::nLit32(uint32_t nDecalage) const
{
    if (!bDansRecord(nDecalage, 4))
        return 0;
    const uint8_t* p = abOctets + nDecalage;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Two 32-bit halves, low word first. Returns 0 when any of the eight bytes lies outside the
// record.
uint64_t stInfoExe::nLit64(uint32_t nDecalage) const
{
    if (!bDansRecord(nDecalage, 8))
        return 0;
    return uint64_t{nLit32(nDecalage)} | uint64_t{nLit32(nDecalage + 4)} << 32;
}

// Little-endian write. A write outside the record is dropped silently.
void stInfoExe::Ecrit32(uint32_t nDecalage, uint32_t nValeur)
{
    if (!bDansRecord(nDecalage, 4))
        return;
    for (uint32_t i = 0; i < 4; ++i)
        abOctets[nDecalage + i] = static_cast<uint8_t>(nValeur >> (8 * i));
}

// View of a fixed-size text field up to its first zero byte, or of the whole field when it has
// none. It points into the record and is valid only while the record lives.
std::string_view stInfoExe::sTexte(uint32_t nDecalage, uint32_t nTaille) const
{
    if (!bDansRecord(nDecalage, nTaille))
        return {};
    const char* pDebut = reinterpret_cast<const char*>(abOctets + nDecalage);
    const void* pZero = std::memchr(pDebut, 0, nTaille);
    return {pDebut, pZero != nullptr ? static_cast<size_t>(static_cast<const char*>(pZero) - pDebut)
                                     : nTaille};
}

// Clears the whole field, then copies at most nTaille - 1 bytes, so the field always ends in a
// zero. With nTaille 8, a ten-byte text keeps only its first 7 bytes.
void stInfoExe::EcritTexte(uint32_t nDecalage, uint32_t nTaille, std::string_view sTexte)
{
    if (nTaille == 0 || !bDansRecord(nDecalage, nTaille))
        return;
    const size_t nCopie = std::min<size_t>(sTexte.size(), nTaille - 1);
    std::memset(abOctets + nDecalage, 0, nTaille);
    std::memcpy(abOctets + nDecalage, sTexte.data(), nCopie);
}

// Returns a pointer into the module's loaded resource together with its size, or null and size 0
// when the resource is missing or cannot be locked.
const uint8_t* pDonneesRessource(HMODULE hModule, LPCWSTR pszNom, LPCWSTR pszType,
                                 uint32_t& nTaille)
{
    nTaille = 0;
    HRSRC hRessource = FindResourceW(hModule, pszNom, pszType);
    if (hRessource == nullptr)
        return nullptr;
    const void* pDonnees = LockResource(LoadResource(hModule, hRessource));
    if (pDonnees == nullptr)
        return nullptr;
    nTaille = SizeofResource(hModule, hRessource);
    return static_cast<const uint8_t*>(pDonnees);
}

// Copies only the first TAILLE_INFOEXE bytes of a resource that may be longer, and refuses a
// shorter one.
bool bLitInfoExe(HMODULE hModule, stInfoExe& Info)
{
    uint32_t nTaille = 0;
    const uint8_t* pDonnees =
        pDonneesRessource(hModule, MAKEINTRESOURCEW(ID_INFOEXE), u"INFOEXE", nTaille);
    if (pDonnees == nullptr || nTaille < TAILLE_INFOEXE)
        return false;
    std::memcpy(Info.abOctets, pDonnees, TAILLE_INFOEXE);
    // Written into the copy only; the module's resource is unchanged.
    Info.Ecrit32(INFOEXE_REPERTOIRE_RUNTIME, 1);
    return true;
}

// Accepts only a bare file name, with no backslash, slash, colon or "..", so it cannot reach
// outside the folder it is joined to.
bool bNomFichierNu(std::string_view sNom)
{
    return sNom.find_first_of("\\/:") == std::string_view::npos &&
           sNom.find("..") == std::string_view::npos;
}

// Parses the list into tabEntrees, which stays empty unless the whole list parses. The layout is a
// header, the version in bytes 14 and 15, then entries until a flag byte with DRAPEAU_QKL_FIN.
// Each entry is a flag byte, a zero-ended name, a 16-bit number and nSuite further bytes.
eEtatListeQKL nLitListeQKL(const uint8_t* pOctets, size_t nTaille,
                           std::vector<stEntreeListeQKL>& tabEntrees)
{
    tabEntrees.clear();
    if (pOctets == nullptr || nTaille < DEBUT_ENTREES_QKL ||
        std::memcmp(pOctets, ENTETE_LISTE_QKL, TAILLE_ENTETE_LISTE_QKL) != 0)
        return LISTE_QKL_NON_PARCOURUE;
    const uint16_t nVersion = static_cast<uint16_t>(pOctets[14] | pOctets[15] << 8);
    if (nVersion < VERSION_QKL_MIN || nVersion > VERSION_QKL_MAX)
        return LISTE_QKL_NON_PARCOURUE;
    // Words after the component number: the second number, then one u32 per version step.
    const size_t nSuite = 2 + (nVersion > 0x5800 ? 4 : 0) + (nVersion > 0x5900 ? 4 : 0);

    std::vector<stEntreeListeQKL> tabLues;
    size_t n = DEBUT_ENTREES_QKL;
    for (;;)
    {
        // Data that runs out before the end flag makes the list malformed.
        if (n >= nTaille)
            return LISTE_QKL_MALFORMEE;
        const uint8_t nDrapeaux = pOctets[n++];
        if ((nDrapeaux & DRAPEAU_QKL_FIN) != 0)
            break;
        const void* pZero = std::memchr(pOctets + n, 0, nTaille - n);
        if (pZero == nullptr)
            return LISTE_QKL_MALFORMEE;
        const size_t nLongueur = static_cast<const uint8_t*>(pZero) - (pOctets + n);
        stEntreeListeQKL Entree;
        Entree.nDrapeaux = nDrapeaux;
        Entree.sNom.assign(reinterpret_cast<const char*>(pOctets + n), nLongueur);
        if (!bNomFichierNu(Entree.sNom))
            return LISTE_QKL_MALFORMEE;
        n += nLongueur + 1;
        // The number and the nSuite bytes after it must all lie within the data.
        if (nTaille - n < 2 + nSuite)
            return LISTE_QKL_MALFORMEE;
        Entree.nNumero = static_cast<uint16_t>(pOctets[n] | pOctets[n + 1] << 8);
        n += 2 + nSuite;
        tabLues.push_back(std::move(Entree));
    }
    // Entries are handed out only here, once the end flag has been found.
    tabEntrees = std::move(tabLues);
    return LISTE_QKL_LUE;
}

// Returns the table and its row count; the rows live for the whole program.
const stFichierComposant* pFichiersComposants(size_t& nLignes)
{
    nLignes = std::size(gstFichiersComposants);
    return gstFichiersComposants;
}

// Linear search. Returns null for a number with no row, such as 22.
const stFichierComposant* pChercheFichierComposant(uint32_t nNumero)
{
    for (const stFichierComposant& Ligne : gstFichiersComposants)
    {
        if (Ligne.nNumero == nNumero)
            return &Ligne;
    }
    return nullptr;
}
