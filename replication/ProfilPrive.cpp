/*
 * Reads and writes key lines of INI-style 8-bit text files, each loaded whole into memory by
 * CContenu and split into lines on CR LF pairs. A reader finds the first section header that
 * matches without regard to ASCII case, then scans that section's lines for the key until the next
 * section line. A writer rebuilds the file from three pieces: the bytes before the key line, the
 * new line, and the bytes after it. It writes them into the path with "~" appended and renames
 * that over the original. The wide wrappers convert through code page 1252. CProfilCharge keeps
 * one loaded file with a sorted index of its section headers, and CSauvegardeFichier keeps a
 * file's bytes so they can be written back later.
 */
#include "ProfilPrive.h"

#include <runtime/base/Memoire.h>
#include <runtime/files/CXStream.h>
#include <runtime/strings/CXChaineA.h>
#include <runtime/strings/CXChaineW.h>
#include <runtime/text/ConversionCodePage.h>
#include <runtime/text/TexteSimple.h>

#include <platform/CodePage.h>
#include <platform/File.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A whole file in a heap block; the bytes are read in one call.
class CContenu
{
public:
    CContenu() = default;
    ~CContenu() { LibereMemoire(m_p); }
    CContenu(const CContenu&) = delete;
    CContenu& operator=(const CContenu&) = delete;

    // False when the file exists but cannot be read; a missing file is empty when bManquantVide.
    bool bCharge(const char16_t* pszChemin, bool bManquantVide)
    {
        // A missing file is recognised by its attributes. With bManquantVide it loads as zero
        // bytes, so a writer can go on and create the file.
        if (bManquantVide && GetFileAttributesW(pszChemin) == INVALID_FILE_ATTRIBUTES)
            return true;
        CXStream Flux;
        if (Flux.bOuvre(pszChemin, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                        0, nullptr) == 0)
            return false;
        const int64_t nTaille = Flux.nGetTaille();
        // Sizes above 0x7FFFFFF0 bytes are refused, so the size always fits the 32-bit count
        // passed to bLit.
        if (nTaille < 0 || nTaille > 0x7FFFFFF0)
            return false;
        m_n = static_cast<size_t>(nTaille);
        // An empty file succeeds without an allocation. m_p stays null, so pDebut and pFin are
        // both null and every line walk ends at once.
        if (m_n == 0)
            return true;
        m_p = static_cast<char*>(pAlloue(m_n));
        uint32_t nLus = 0;
        // All bytes must arrive in the one read; a short read is a failure. A block already
        // allocated is freed by the destructor.
        return m_p != nullptr && Flux.bLit(m_p, static_cast<uint32_t>(m_n), &nLus) != 0 &&
               nLus == m_n;
    }
    const char* pDebut() const { return m_p; }
    const char* pFin() const { return m_p + m_n; }
    size_t nTaille() const { return m_n; }

private:
    char* m_p = nullptr;
    size_t m_n = 0;
};

// One line: its bytes before CR LF (or the end of the file), and where the next one begins.
struct stLigne
{
    const char* pDebut;
    size_t nLongueur; // up to a NUL byte, as the line is a text
    const char* pSuivante;
};

// Advances p past the line it returns. Only a CR LF pair ends a line; a lone CR or LF stays inside
// it. For "a\r\nb" the lines are "a" and then "b", whose next start is pFin. "a\r\n" yields a
// single line, because p then equals pFin.
bool bLigneSuivante(const char*& p, const char* pFin, stLigne& Ligne)
{
    if (p >= pFin)
        return false;
    const char* pCr = p;
    // A CR as the file's last byte does not end the line, because the test pCr + 1 < pFin fails.
    while (pCr < pFin && !(pCr[0] == '\r' && pCr + 1 < pFin && pCr[1] == '\n'))
        ++pCr;
    Ligne.pDebut = p;
    const void* pNul = std::memchr(p, 0, static_cast<size_t>(pCr - p));
    // The length stops at the first NUL byte, but the bytes after it are still skipped up to the
    // CR LF.
    Ligne.nLongueur = static_cast<size_t>((pNul ? static_cast<const char*>(pNul) : pCr) - p);
    Ligne.pSuivante = pCr < pFin ? pCr + 2 : pFin;
    p = Ligne.pSuivante;
    return true;
}

char cMinuscule(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool bAlphanumerique(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool bBlanc(char c)
{
    return c == ' ' || c == '\t';
}

// Whether the n bytes at p begin with the text, with or without regard to ASCII case.
bool bCommencePar(const char* p, size_t n, const char* psz, bool bSansCasse)
{
    // A text longer than the n bytes can never match, so the comparison never reads past them.
    const size_t nTexte = std::strlen(psz);
    if (nTexte > n)
        return false;
    for (size_t i = 0; i < nTexte; ++i)
        if (bSansCasse ? cMinuscule(p[i]) != cMinuscule(psz[i]) : p[i] != psz[i])
            return false;
    return true;
}

// "[" + section + "]" at the start of the n bytes at p.
bool bEnteteSection(const char* p, size_t n, const char* pszSection, bool bSansCasse)
{
    const size_t nSection = std::strlen(pszSection);
    // For "[Abc] x" with section "abc" and case ignored: n is 7, which is at least 5, the name
    // matches at p + 1, and p[4] is ']'. Bytes after the ']' are allowed.
    return n >= nSection + 2 && p[0] == '[' && bCommencePar(p + 1, n - 1, pszSection, bSansCasse) &&
           p[nSection + 1] == ']';
}

// The key at the start of a line, followed by something that is no letter and no digit.
bool bLigneDeCle(const char* p, size_t n, const char* pszCle, bool bSansCasse)
{
    const size_t nCle = std::strlen(pszCle);
    // Key "Nom" matches "Nom = x" and "Nom=x" but not "Nom2=x". A line that is exactly "Nom" fails
    // the test n > nCle.
    return n > nCle && bCommencePar(p, n, pszCle, bSansCasse) && !bAlphanumerique(p[nCle]);
}

bool bAvecFinDeLigne(const char* psz)
{
    // A null text counts as holding no line end; bEcritProfilA refuses null texts separately.
    return psz != nullptr && std::strpbrk(psz, "\r\n") != nullptr;
}

// The line's bytes after its leading blanks.
void SansBlancs(const stLigne& Ligne, const char*& q, size_t& n)
{
    q = Ligne.pDebut;
    const char* const qFin = q + Ligne.nLongueur;
    while (q < qFin && bBlanc(*q))
        ++q;
    n = static_cast<size_t>(qFin - q);
}

// A line that ends the section the reader is in: "[" and a "]" after it.
bool bLigneSection(const char* q, size_t n)
{
    // Any line starting with '[' that holds a ']' anywhere counts, whatever its name.
    return n > 0 && q[0] == '[' && std::memchr(q, ']', n) != nullptr;
}

// The value of the key among the lines from p on, up to the next section line.
bool bChercheCle(const char* p, const char* pFin, const char* pszCle, const char*& pValeur,
                 size_t& nValeur)
{
    stLigne Ligne{};
    while (bLigneSuivante(p, pFin, Ligne))
    {
        const char* q = nullptr;
        size_t n = 0;
        SansBlancs(Ligne, q, n);
        const char* const qFin = q + n;
        // The section test comes before the comment and key tests, so a key belonging to the next
        // section is never taken.
        if (bLigneSection(q, n))
            return false;
        // Lines starting with ';' are comments. The key is compared without regard to ASCII case.
        if (n == 0 || q[0] == ';' || !bLigneDeCle(q, n, pszCle, true))
            continue;
        // A matched key line with no '=' is skipped, and the search goes on to the lines after it.
        const char* pEgal = static_cast<const char*>(std::memchr(q, '=', n));
        if (pEgal == nullptr)
            continue;
        pValeur = pEgal + 1;
        while (pValeur < qFin && bBlanc(*pValeur))
            ++pValeur;
        // The value runs to the end of the line with its trailing blanks kept, and may be empty.
        nValeur = static_cast<size_t>(qFin - pValeur);
        return true;
    }
    return false;
}

// The value of the key in the section, as the reader finds it: leading blanks and case ignored,
// the first section of the name only.
bool bChercheValeur(const char* p, const char* pFin, const char* pszSection, const char* pszCle,
                    const char*& pValeur, size_t& nValeur)
{
    stLigne Ligne{};
    while (bLigneSuivante(p, pFin, Ligne))
    {
        const char* q = nullptr;
        size_t n = 0;
        SansBlancs(Ligne, q, n);
        // Only the first matching header is searched. A key present only in a later section of the
        // same name is not found.
        if (bEnteteSection(q, n, pszSection, true))
            return bChercheCle(Ligne.pSuivante, pFin, pszCle, pValeur, nValeur);
    }
    return false;
}

// Orders section names as the reader matches them: bytes compared after ASCII lower-casing.
int nCompareNoms(const char* p1, size_t n1, const char* p2, size_t n2)
{
    // Names are compared byte by byte after lower-casing. A shorter name that is a prefix of a
    // longer one sorts first: "ab" before "abc".
    for (size_t i = 0; i < n1 && i < n2; ++i)
    {
        const auto c1 = static_cast<unsigned char>(cMinuscule(p1[i]));
        const auto c2 = static_cast<unsigned char>(cMinuscule(p2[i]));
        if (c1 != c2)
            return c1 < c2 ? -1 : 1;
    }
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

int32_t nCopieBornee(const char* p, size_t n, char* pszTampon, int32_t nTaille)
{
    // The copy is cut to nTaille - 1 bytes to leave room for the terminator, so callers must pass
    // nTaille > 0. With nTaille 4 and "abcdef", the buffer holds "abc" and 3 is returned.
    const size_t nCopie =
        n < static_cast<size_t>(nTaille - 1) ? n : static_cast<size_t>(nTaille - 1);
    std::memcpy(pszTampon, p, nCopie);
    pszTampon[nCopie] = 0;
    return static_cast<int32_t>(nCopie);
}

// Writes the new content into a file beside the old one, which it then replaces.
bool bRemplaceContenu(const char16_t* pszChemin, const char* const* ppMorceaux,
                      const size_t* pnTailles, int nMorceaux)
{
    CXChaineW sProvisoire(pszChemin);
    sProvisoire.Ajoute(u"~");
    bool bEcrit = false;
    {
        CXStream Flux;
        // CREATE_ALWAYS empties any "~" file left from an earlier attempt.
        if (Flux.bOuvre(sProvisoire.pszGet(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, 0,
                        nullptr) != 0)
        {
            bEcrit = true;
            for (int i = 0; i < nMorceaux && bEcrit; ++i)
            {
                uint32_t nEcrits = 0;
                // A piece of size 0 is skipped without a write call, and the loop stops at the
                // first failed or short write.
                bEcrit = pnTailles[i] == 0 ||
                         (Flux.bEcrit(ppMorceaux[i], static_cast<uint32_t>(pnTailles[i]),
                                      &nEcrits) != 0 &&
                          nEcrits == pnTailles[i]);
            }
            // The close result is counted too, so a failure when closing fails the whole write.
            bEcrit = Flux.bFerme() != 0 && bEcrit;
        }
    }
    // The original is replaced only by a fully written file. On any failure the "~" file is
    // deleted and the original stays as it was.
    if (bEcrit && MoveFileExW(sProvisoire.pszGet(), pszChemin, MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileW(sProvisoire.pszGet());
    return false;
}

// A text in code page 1252 (null stays null); false when it cannot be converted.
bool bVers1252(const char16_t* psz, CXChaineA& s, const char*& pszSortie)
{
    pszSortie = nullptr;
    if (psz == nullptr)
        return true;
    char* pszConverti = nullptr;
    int32_t nLongueur = 0;
    // Length -1 takes the text up to its terminator. pszSortie points into s, so it stays valid
    // only while s lives.
    if (!bUnicodeVersMultiOctet(psz, -1, &pszConverti, &nLongueur, CP_1252))
        return false;
    s = pszConverti;
    LibereChaine(pszConverti);
    pszSortie = s.pszGet();
    return true;
}
} // namespace

int32_t nLitProfilA(const char* pszSection, const char* pszCle, const char* pszDefaut,
                    char* pszTampon, int32_t nTaille, const char16_t* pszChemin)
{
    // With no room or no buffer, 0 is returned and nothing is written.
    if (nTaille <= 0 || pszTampon == nullptr)
        return 0;
    pszTampon[0] = 0;
    CContenu Contenu;
    const char* pValeur = nullptr;
    size_t nValeur = 0;
    // A null argument, an unreadable or missing file, a missing section, or a missing key all fall
    // through to the default.
    if (pszSection != nullptr && pszCle != nullptr && pszChemin != nullptr &&
        Contenu.bCharge(pszChemin, false) &&
        bChercheValeur(Contenu.pDebut(), Contenu.pFin(), pszSection, pszCle, pValeur, nValeur))
        return nCopieBornee(pValeur, nValeur, pszTampon, nTaille);
    // A null default leaves the buffer empty and returns 0.
    return pszDefaut != nullptr
               ? nCopieBornee(pszDefaut, std::strlen(pszDefaut), pszTampon, nTaille)
               : 0;
}

bool bLitValeurProfilA(const char* pszSection, const char* pszCle, CXChaineA& sValeur,
                       const char16_t* pszChemin)
{
    sValeur.Vide();
    CContenu Contenu;
    const char* pValeur = nullptr;
    size_t nValeur = 0;
    if (pszSection == nullptr || pszCle == nullptr || pszChemin == nullptr ||
        !Contenu.bCharge(pszChemin, false) ||
        !bChercheValeur(Contenu.pDebut(), Contenu.pFin(), pszSection, pszCle, pValeur, nValeur))
        return false;
    sValeur.AffecteN(pValeur, nValeur);
    return true;
}

bool bEcritProfilA(const char* pszSection, const char* pszCle, const char* pszValeur,
                   const char16_t* pszChemin)
{
    // Texts holding CR or LF are refused, because they would split the written line into several
    // lines.
    if (pszSection == nullptr || pszCle == nullptr || pszValeur == nullptr ||
        pszChemin == nullptr || bAvecFinDeLigne(pszSection) || bAvecFinDeLigne(pszCle) ||
        bAvecFinDeLigne(pszValeur))
        return false;
    CContenu Contenu;
    // A missing file loads as empty, so the key is written into a new file.
    if (!Contenu.bCharge(pszChemin, true))
        return false;

    // The range [pDebut, pFinPlage) the key line replaces (empty for an insertion).
    const char* const pFin = Contenu.pFin();
    const char* pDebut = nullptr;
    const char* pFinPlage = nullptr;
    bool bSectionTrouvee = false;
    const char* p = Contenu.pDebut();
    stLigne Ligne{};
    // Unlike the readers, the writer matches the section header and the key with case kept and
    // without skipping leading blanks. The first key line of the section, or the next line
    // starting with '[', ends the scan.
    while (pDebut == nullptr && bLigneSuivante(p, pFin, Ligne))
    {
        if (!bSectionTrouvee)
            bSectionTrouvee = bEnteteSection(Ligne.pDebut, Ligne.nLongueur, pszSection, false);
        else if (Ligne.nLongueur > 0 && Ligne.pDebut[0] == '[')
            pDebut = pFinPlage = Ligne.pDebut;
        else if (bLigneDeCle(Ligne.pDebut, Ligne.nLongueur, pszCle, false))
        {
            pDebut = Ligne.pDebut;
            // The replaced range takes in the old key line with its CR LF.
            pFinPlage = Ligne.pSuivante;
        }
    }

    CXChaineA sAjout;
    // The end of the file was reached: either the section was found and is the file's last, or it
    // is not in the file.
    if (pDebut == nullptr)
    {
        // At the end of the file: a last line without CR LF is ended first.
        pDebut = pFinPlage = pFin;
        // For "[S]\r\nA = 1", which has no final CR LF, "\r\n" comes first and then "B = 2\r\n",
        // so the two lines stay apart.
        if (Contenu.nTaille() > 0 &&
            !(Contenu.nTaille() >= 2 && pFin[-2] == '\r' && pFin[-1] == '\n'))
            sAjout.Ajoute("\r\n");
        if (!bSectionTrouvee)
        {
            sAjout.Ajoute("[");
            sAjout.Ajoute(pszSection);
            sAjout.Ajoute("]\r\n");
        }
    }
    sAjout.Ajoute(pszCle);
    sAjout.Ajoute(" = ");
    sAjout.Ajoute(pszValeur);
    sAjout.Ajoute("\r\n");

    // The bytes before the range, then the new text, then the bytes after it. When the range ends
    // at pFin, the third piece has size 0.
    const char* tabMorceaux[] = {Contenu.pDebut(), sAjout.pszGet(), pFinPlage};
    const size_t tabTailles[] = {static_cast<size_t>(pDebut - Contenu.pDebut()), sAjout.nLongueur(),
                                 static_cast<size_t>(pFin - pFinPlage)};
    return bRemplaceContenu(pszChemin, tabMorceaux, tabTailles, 3);
}

int32_t nLitProfilW(const char16_t* pszSection, const char16_t* pszCle, const char16_t* pszDefaut,
                    char16_t* pszTampon, int32_t nTaille, const char16_t* pszChemin)
{
    if (nTaille <= 0 || pszTampon == nullptr)
        return 0;
    pszTampon[0] = 0;
    CXChaineA sSection, sCle, sDefaut;
    const char* pszSectionA = nullptr;
    const char* pszCleA = nullptr;
    const char* pszDefautA = nullptr;
    // If any conversion fails, 0 is returned and the buffer is left empty.
    if (!bVers1252(pszSection, sSection, pszSectionA) || !bVers1252(pszCle, sCle, pszCleA) ||
        !bVers1252(pszDefaut, sDefaut, pszDefautA))
        return 0;
    // The 8-bit buffer is one byte longer and is passed with nTaille + 1, so up to nTaille bytes
    // are read. The returned count is that 8-bit length, not the length of the wide copy.
    char* pszTamponA = static_cast<char*>(pAlloue(static_cast<size_t>(nTaille) + 1));
    if (pszTamponA == nullptr)
        return 0;
    const int32_t nLongueur =
        nLitProfilA(pszSectionA, pszCleA, pszDefautA, pszTamponA, nTaille + 1, pszChemin);
    CXChaineW sValeur;
    sValeur.AffecteMultiOctet(pszTamponA, CP_1252);
    LibereMemoire(pszTamponA);
    nCopieTexteBornee(sValeur.pszGet(), pszTampon, nTaille);
    return nLongueur;
}

bool bEcritProfilW(const char16_t* pszSection, const char16_t* pszCle, const char16_t* pszValeur,
                   const char16_t* pszChemin)
{
    CXChaineA sSection, sCle, sValeur;
    const char* pszSectionA = nullptr;
    const char* pszCleA = nullptr;
    const char* pszValeurA = nullptr;
    // A text that cannot be converted refuses the write before the file is touched.
    return bVers1252(pszSection, sSection, pszSectionA) && bVers1252(pszCle, sCle, pszCleA) &&
           bVers1252(pszValeur, sValeur, pszValeurA) &&
           bEcritProfilA(pszSectionA, pszCleA, pszValeurA, pszChemin);
}

// A section line of the loaded file: the name between "[" and the first "]", and where its
// lines begin.
struct stEnteteProfil
{
    const char* pNom;
    size_t nNom;
    const char* pCorps;
};

struct CProfilCharge::stDonnees
{
    CContenu Contenu;
    std::vector<stEnteteProfil> tabEntetes; // by name, then in the file's order
};

CProfilCharge::CProfilCharge() = default;
CProfilCharge::~CProfilCharge() = default;

bool CProfilCharge::bCharge(const char16_t* pszChemin)
{
    // Resetting first means a failed load leaves nothing loaded, rather than the file loaded
    // before.
    m_pDonnees.reset();
    auto pDonnees = std::make_unique<stDonnees>();
    if (pszChemin == nullptr || !pDonnees->Contenu.bCharge(pszChemin, false))
        return false;
    const char* p = pDonnees->Contenu.pDebut();
    const char* const pFin = pDonnees->Contenu.pFin();
    stLigne Ligne{};
    while (bLigneSuivante(p, pFin, Ligne))
    {
        const char* q = nullptr;
        size_t n = 0;
        SansBlancs(Ligne, q, n);
        // Section lines are chosen by the same test the reader uses. The name runs from after the
        // '[' to the first ']', so "  [Abc] x" indexes "Abc".
        if (!bLigneSection(q, n))
            continue;
        const auto* pFerme = static_cast<const char*>(std::memchr(q, ']', n));
        pDonnees->tabEntetes.push_back(
            {q + 1, static_cast<size_t>(pFerme - q - 1), Ligne.pSuivante});
    }
    // The stable sort keeps file order among equal names, so lower_bound reaches the file's first
    // section of a name, as bChercheValeur does.
    std::stable_sort(pDonnees->tabEntetes.begin(), pDonnees->tabEntetes.end(),
                     [](const stEnteteProfil& a, const stEnteteProfil& b) {
                         return nCompareNoms(a.pNom, a.nNom, b.pNom, b.nNom) < 0;
                     });
    m_pDonnees = std::move(pDonnees);
    return true;
}

bool CProfilCharge::bLitValeur(const char* pszSection, const char* pszCle, CXChaineA& sValeur) const
{
    sValeur.Vide();
    if (m_pDonnees == nullptr || pszSection == nullptr || pszCle == nullptr)
        return false;
    const char* const pFin = m_pDonnees->Contenu.pFin();
    const char* pValeur = nullptr;
    size_t nValeur = 0;
    bool bTrouve = false;
    // A name holding ']' can never equal an indexed name, which stops at the first ']', so the
    // file is searched line by line instead.
    if (std::strchr(pszSection, ']') != nullptr)
    {
        // A name the index cannot hold: the lines are walked as the file reader does.
        bTrouve = bChercheValeur(m_pDonnees->Contenu.pDebut(), pFin, pszSection, pszCle, pValeur,
                                 nValeur);
    }
    else
    {
        const size_t nSection = std::strlen(pszSection);
        const std::vector<stEnteteProfil>& tab = m_pDonnees->tabEntetes;
        const auto it = std::lower_bound(tab.begin(), tab.end(), pszSection,
                                         [nSection](const stEnteteProfil& e, const char* psz) {
                                             return nCompareNoms(e.pNom, e.nNom, psz, nSection) < 0;
                                         });
        // bChercheCle starts at the section's first line and stops at the next section line.
        bTrouve = it != tab.end() && nCompareNoms(it->pNom, it->nNom, pszSection, nSection) == 0 &&
                  bChercheCle(it->pCorps, pFin, pszCle, pValeur, nValeur);
    }
    if (bTrouve)
    {
        sValeur.AffecteN(pValeur, nValeur);
        // A non-empty value that reads back empty means the copy failed. The flag then stays set;
        // bCharge does not clear it.
        m_bIncomplet = m_bIncomplet || (nValeur > 0 && sValeur.bEstVide());
    }
    return bTrouve;
}

int32_t CProfilCharge::nDernierNumero(const char* pszPrefixe, int32_t nMaximum) const
{
    int32_t nDernier = 0;
    if (m_pDonnees == nullptr || pszPrefixe == nullptr)
        return 0;
    const size_t nPrefixe = std::strlen(pszPrefixe);
    for (const stEnteteProfil& e : m_pDonnees->tabEntetes)
    {
        // Only the digits "%d" writes: no sign, no leading zero, at most ten of them.
        const size_t nChiffres = e.nNom - std::min(e.nNom, nPrefixe);
        if (e.nNom <= nPrefixe || nChiffres > 10 ||
            !bCommencePar(e.pNom, e.nNom, pszPrefixe, true) || e.pNom[nPrefixe] == '0')
            continue;
        int64_t n = 0;
        size_t i = nPrefixe;
        // At most ten digits fit int64 with room to spare, so n cannot overflow before it is
        // compared with nMaximum.
        for (; i < e.nNom && e.pNom[i] >= '0' && e.pNom[i] <= '9'; ++i)
            n = n * 10 + (e.pNom[i] - '0');
        // A name with anything after its digits, such as "Rep1x", is rejected because i stops
        // short of the end. Since nDernier starts at 0, only values from 1 to nMaximum count.
        if (i == e.nNom && n <= nMaximum && n > nDernier)
            nDernier = static_cast<int32_t>(n);
    }
    return nDernier;
}

struct CSauvegardeFichier::stDonnees
{
    CXChaineW sChemin;
    bool bExiste = false;
    CContenu Contenu;
};

CSauvegardeFichier::CSauvegardeFichier() = default;
CSauvegardeFichier::~CSauvegardeFichier() = default;

bool CSauvegardeFichier::bPrend(const char16_t* pszChemin)
{
    m_pDonnees.reset();
    if (pszChemin == nullptr)
        return false;
    auto pDonnees = std::make_unique<stDonnees>();
    pDonnees->sChemin = pszChemin;
    // A file absent now is remembered as absent, so restoring deletes whatever file is there then.
    pDonnees->bExiste = GetFileAttributesW(pszChemin) != INVALID_FILE_ATTRIBUTES;
    // An existing file that cannot be read keeps nothing, and m_pDonnees stays null.
    if (pDonnees->bExiste && !pDonnees->Contenu.bCharge(pszChemin, false))
        return false;
    m_pDonnees = std::move(pDonnees);
    return true;
}

bool CSauvegardeFichier::bRestaure() const
{
    if (m_pDonnees == nullptr)
        return false;
    const char16_t* pszChemin = m_pDonnees->sChemin.pszGet();
    if (!m_pDonnees->bExiste)
        return DeleteFileW(pszChemin) || GetFileAttributesW(pszChemin) == INVALID_FILE_ATTRIBUTES;
    const char* const pMorceau = m_pDonnees->Contenu.pDebut();
    const size_t nTaille = m_pDonnees->Contenu.nTaille();
    // The bytes are written back through the "~" file and the rename. An empty file is recreated
    // empty, because a piece of size 0 needs no write.
    return bRemplaceContenu(pszChemin, &pMorceau, &nTaille, 1);
}
