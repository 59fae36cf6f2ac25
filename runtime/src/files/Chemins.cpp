// Paths as texts. Every result is built in an owned string first and copied out bounded, so a
// long path from outside can only be refused or cut, never written past a buffer.
#include "runtime/files/Chemins.h"

#include "runtime/base/Memoire.h"
#include "runtime/files/Fichiers.h"
#include "runtime/strings/CXChaineW.h"
#include "runtime/text/Collation.h"

#include <platform/File.h>
#include <platform/Locale.h>
#include <platform/Module.h>
#include <platform/Text.h>

#include <cstring>

namespace
{
size_t nLongueur(const char16_t* psz)
{
    // A null text counts as empty, so callers can pass null paths.
    return psz != nullptr ? wcslen(psz) : 0;
}

// Copies n characters into a buffer of nCapacite, cut to fit; answers the length written.
size_t nCopie(char16_t* pszDest, size_t nCapacite, const char16_t* pSource, size_t n)
{
    // With no buffer or zero capacity nothing is written, not even a terminator.
    if (pszDest == nullptr || nCapacite == 0)
    {
        return 0;
    }
    // Cut so the terminator fits: with capacity 4 and n 6, three characters are copied, then the
    // terminator, and 3 is answered.
    if (n >= nCapacite)
    {
        n = nCapacite - 1;
    }
    if (n > 0)
    {
        // memmove rather than memcpy, so the source may overlap the destination.
        memmove(pszDest, pSource, n * sizeof(char16_t));
    }
    pszDest[n] = 0;
    return n;
}

void Affecte(CXChaineW* ps, const char16_t* p, size_t n)
{
    // Null outputs are skipped, so the split functions can be asked for only some parts.
    if (ps != nullptr)
    {
        ps->AffecteN_(p, n);
    }
}

// End of "\\server\share" (or with slashes when bSlash): the index of the separator after the
// share, or the length when none follows; 0 when there is no separator after the server name
// and bServeurSeul is false.
size_t nFinPartage(const char16_t* psz, bool bSlash, bool bServeurSeul)
{
    auto bSep = [bSlash](char16_t c) { return c == u'\\' || (bSlash && c == u'/'); };
    const size_t n = wcslen(psz);
    // Starts after the leading pair. For "\\srv\share\dir" the server scan stops at index 5 and
    // the share scan at 11, so 11 is answered and the root is "\\srv\share". For "\\srv" the
    // answer is 5 when bServeurSeul is set and 0 otherwise.
    size_t i = 2;
    while (i < n && !bSep(psz[i]))
    {
        ++i;
    }
    if (i >= n)
    {
        return bServeurSeul ? n : 0;
    }
    for (++i; i < n && !bSep(psz[i]); ++i)
    {
    }
    return i;
}

// Parts of a path: [0, nRacine) root, [nRacine, nNom) directory, [nNom, nPoint) name, [nPoint,
// n) extension.
struct stParties
{
    size_t nRacine;
    size_t nNom;
    // Equals n when the name has no dot, so the extension is empty.
    size_t nPoint;
    size_t n;
};

// Root is a drive prefix "X:" or a share opened by a doubled separator. The name starts after the
// last separator of either kind. The extension starts at the last dot inside the name. For
// "C:\a.b\c.txt": nRacine 2, nNom 7, nPoint 8, n 12. The dot in "a.b" is ignored. A null path
// gives all zeros.
stParties Parties(const char16_t* psz)
{
    stParties p{};
    if (psz == nullptr)
    {
        return p;
    }
    p.n = wcslen(psz);
    // Any first character is accepted before the colon.
    if (p.n >= 2 && psz[1] == u':')
    {
        p.nRacine = 2;
    }
    else if (p.n >= 2 && bEstSeparateur(psz[0]) && psz[1] == psz[0])
    {
        p.nRacine = nFinPartage(psz, true, true);
    }
    p.nNom = p.nRacine;
    for (size_t i = p.nRacine; i < p.n; ++i)
    {
        if (bEstSeparateur(psz[i]))
        {
            p.nNom = i + 1;
        }
    }
    p.nPoint = p.n;
    // The scan stops at nNom, so dots in directory names never count. For ".profile" the dot sits
    // at nNom, giving an empty name and the extension ".profile".
    for (size_t i = p.n; i > p.nNom; --i)
    {
        if (psz[i - 1] == u'.')
        {
            p.nPoint = i - 1;
            break;
        }
    }
    return p;
}

// Without one trailing backslash.
size_t nSansSeparateurFinal(const char16_t* psz)
{
    const size_t n = nLongueur(psz);
    // Only one backslash is dropped; a trailing '/' is kept.
    return n > 0 && psz[n - 1] == u'\\' ? n - 1 : n;
}

bool bFormesEgales(const char16_t* psz1, size_t n1, const char16_t* psz2, size_t n2)
{
    CXChaineW s1;
    CXChaineW s2;
    s1.AffecteN_(psz1, n1);
    s2.AffecteN_(psz2, n2);
    CXChaineW sForme1;
    CXChaineW sForme2;
    FormeCanonique(sForme1, s1);
    FormeCanonique(sForme2, s2);
    // Equal only when both canonical forms match exactly, that is, ignoring case and trailing
    // spaces.
    return wcscmp(sForme1, sForme2) == 0;
}
} // namespace

bool bEstSeparateur(char16_t c)
{
    return c == u'\\' || c == u'/';
}

void SeparateursEnSlash(char16_t* psz)
{
    // In place; a null text is left alone.
    for (; psz != nullptr && *psz != 0; ++psz)
    {
        *psz = *psz == u'\\' ? u'/' : *psz;
    }
}

void SeparateursEnSlash(CXChaineW& s)
{
    SeparateursEnSlash(s.pszGetBuffer());
}

void SeparateursEnAntislash(char16_t* psz)
{
    for (; psz != nullptr && *psz != 0; ++psz)
    {
        *psz = *psz == u'/' ? u'\\' : *psz;
    }
}

void SeparateursEnAntislash(CXChaineW& s)
{
    SeparateursEnAntislash(s.pszGetBuffer());
}

void AjouteSeparateurFinal(char16_t* psz, size_t nCapacite)
{
    const size_t n = nLongueur(psz);
    // Nothing is added to an empty text. Nothing is added either when the buffer lacks room for
    // both the backslash and the terminator (n + 2), and the caller is not told. Only a backslash
    // counts as already present.
    if (n > 0 && psz[n - 1] != u'\\' && n + 2 <= nCapacite)
    {
        psz[n] = u'\\';
        psz[n + 1] = 0;
    }
}

void AjouteSeparateurFinal(CXChaineW& s)
{
    const size_t n = s.nLongueur();
    if (n > 0 && s.pszGet()[n - 1] != u'\\')
    {
        s.Ajoute(u"\\");
    }
}

void SupprimeSeparateursFinaux(char16_t* psz)
{
    size_t n = nLongueur(psz);
    // All trailing separators of both kinds go, so "C:\" becomes "C:".
    while (n > 0 && bEstSeparateur(psz[n - 1]))
    {
        psz[--n] = 0;
    }
}

void SupprimeSeparateursFinaux(CXChaineW& s)
{
    SupprimeSeparateursFinaux(s.pszGetBuffer());
}

// Trailing whitespace is cut and the text uppercased. Separators are not unified, so "a/b" and
// "a\b" stay different.
void FormeCanonique(CXChaineW& sForme, const char16_t* pszChemin)
{
    sForme.Affecte(pszChemin);
    char16_t* psz = sForme.pszGetBuffer();
    size_t n = sForme.nLongueur();
    while (n > 0 && iswspace16(psz[n - 1]))
    {
        psz[--n] = 0;
    }
    // The buffer may be null for an empty text, hence the check before uppercasing.
    if (psz != nullptr)
        CharUpperW(psz);
}

bool bCheminsIdentiques(const char16_t* pszChemin1, const char16_t* pszChemin2)
{
    return bFormesEgales(pszChemin1, nLongueur(pszChemin1), pszChemin2, nLongueur(pszChemin2));
}

bool bCheminsIdentiquesSansSeparateur(const char16_t* pszChemin1, const char16_t* pszChemin2)
{
    // One trailing backslash is ignored on each side: "C:\Dir\" and "c:\dir" are the same path.
    return bFormesEgales(pszChemin1, nSansSeparateurFinal(pszChemin1), pszChemin2,
                         nSansSeparateurFinal(pszChemin2));
}

bool bCheminsEgauxSansSeparateur(const char16_t* pszChemin1, const char16_t* pszChemin2)
{
    const size_t n1 = nSansSeparateurFinal(pszChemin1);
    // Unlike the two tests above, case and trailing spaces matter here; memcmp is skipped for two
    // empty texts.
    return n1 == nSansSeparateurFinal(pszChemin2) &&
           (n1 == 0 || memcmp(pszChemin1, pszChemin2, n1 * sizeof(char16_t)) == 0);
}

size_t nLongueurRacine(const char16_t* pszChemin)
{
    if (pszChemin == nullptr || pszChemin[0] == 0)
    {
        return 0;
    }
    // Reading [1] is in bounds: [0] is not the terminator, so [1] is at most the terminator.
    if (pszChemin[1] == u':')
    {
        return 2;
    }
    if (pszChemin[0] == u'\\' && pszChemin[1] == u'\\')
    {
        // Unlike Parties, only backslashes are accepted here, and "\\server" without a separator
        // after the server name gives 0.
        return nFinPartage(pszChemin, false, false);
    }
    return 0;
}

size_t nExtraitRacine(char16_t* pszDest, size_t nCapacite, const char16_t* pszChemin)
{
    // Answers the length copied, which may be shorter than the root when the buffer is small.
    return nCopie(pszDest, nCapacite, pszChemin, Parties(pszChemin).nRacine);
}

size_t nExtraitRepertoire(char16_t* pszDest, size_t nCapacite, const char16_t* pszChemin)
{
    const stParties p = Parties(pszChemin);
    // The directory part keeps its separators: "C:\a\b.txt" gives "\a\".
    return nCopie(pszDest, nCapacite, pszChemin + p.nRacine, p.nNom - p.nRacine);
}

size_t nExtraitNom(char16_t* pszDest, size_t nCapacite, const char16_t* pszChemin)
{
    const stParties p = Parties(pszChemin);
    return nCopie(pszDest, nCapacite, pszChemin + p.nNom, p.nPoint - p.nNom);
}

void DecoupeChemin(const char16_t* pszChemin, CXChaineW* psRacine, CXChaineW* psRepertoire,
                   CXChaineW* psNom, CXChaineW* psExtension)
{
    const stParties p = Parties(pszChemin);
    // A null path is split as an empty one, giving four empty parts.
    const char16_t* psz = pszChemin != nullptr ? pszChemin : u"";
    Affecte(psRacine, psz, p.nRacine);
    Affecte(psRepertoire, psz + p.nRacine, p.nNom - p.nRacine);
    Affecte(psNom, psz + p.nNom, p.nPoint - p.nNom);
    Affecte(psExtension, psz + p.nPoint, p.n - p.nPoint);
}

void DecoupeCheminDossier(const char16_t* pszChemin, CXChaineW* psDossier, CXChaineW* psNom,
                          CXChaineW* psExtension)
{
    const stParties p = Parties(pszChemin);
    const char16_t* psz = pszChemin != nullptr ? pszChemin : u"";
    // Unlike DecoupeChemin, the folder includes the root.
    Affecte(psDossier, psz, p.nNom);
    Affecte(psNom, psz + p.nNom, p.nPoint - p.nNom);
    Affecte(psExtension, psz + p.nPoint, p.n - p.nPoint);
}

void DecoupeCheminNom(const char16_t* pszChemin, CXChaineW* psDossier, CXChaineW* psNom)
{
    const stParties p = Parties(pszChemin);
    const char16_t* psz = pszChemin != nullptr ? pszChemin : u"";
    Affecte(psDossier, psz, p.nNom);
    Affecte(psNom, psz + p.nNom, p.n - p.nNom);
}

// Answers a pointer into the input, not a copy. A path ending in a separator gives the terminator,
// that is, an empty name.
const char16_t* pszNomFichier(const char16_t* pszChemin)
{
    if (pszChemin == nullptr)
    {
        return nullptr;
    }
    const char16_t* pszNom = pszChemin;
    if (pszChemin[0] != 0 && pszChemin[1] == u':')
    {
        pszNom = pszChemin + 2;
    }
    for (const char16_t* p = pszNom; *p != 0; ++p)
    {
        if (bEstSeparateur(*p))
        {
            pszNom = p + 1;
        }
    }
    return pszNom;
}

const char16_t* pszDernierSeparateur(const char16_t* pszChemin, size_t n)
{
    const char16_t* pszDernier = nullptr;
    // Only the first n characters are searched, or fewer if the terminator comes first; nullptr
    // when none is a separator.
    for (size_t i = 0; pszChemin != nullptr && i < n && pszChemin[i] != 0; ++i)
    {
        if (bEstSeparateur(pszChemin[i]))
        {
            pszDernier = pszChemin + i;
        }
    }
    return pszDernier;
}

void ConstruitChemin(CXChaineW& sChemin, const char16_t* pszDossier, const char16_t* pszNom,
                     const char16_t* pszExtension)
{
    CXChaineW s(pszDossier);
    // The separator is only added before a non-empty name, and an empty folder gets none: ("C:\d",
    // "f", "txt") gives "C:\d\f.txt", and ("", "f", "txt") gives "f.txt".
    if (nLongueur(pszNom) > 0)
    {
        AjouteSeparateurFinal(s);
        s.Ajoute(pszNom);
    }
    if (nLongueur(pszExtension) > 0)
    {
        if (pszExtension[0] != u'.')
        {
            s.Ajoute(u".");
        }
        s.Ajoute(pszExtension);
    }
    sChemin = s;
}

size_t nChangeExtension(char16_t* pszChemin, size_t nCapacite, const char16_t* pszExtension)
{
    if (pszChemin == nullptr)
    {
        return 0;
    }
    size_t n = wcslen(pszChemin);
    const char16_t* pszAntislash = wcsrchr(pszChemin, u'\\');
    const char16_t* pszPoint = wcsrchr(pszChemin, u'.');
    // Only a dot after the last backslash counts; a '/' is not treated as a separator here.
    const bool bPoint = pszPoint != nullptr && (pszAntislash == nullptr || pszPoint > pszAntislash);
    // The new extension replaces the old one from its dot, or is appended at the end.
    const size_t nDebut = bPoint ? static_cast<size_t>(pszPoint - pszChemin) : n;
    const char16_t* pszNouvelle = pszExtension != nullptr ? pszExtension : u"";
    if (pszNouvelle[0] == u'.')
    {
        ++pszNouvelle;
    }
    // The dot, then as much of the extension as fits before the terminator.
    if (nDebut + 2 > nCapacite)
    {
        return n;
    }
    pszChemin[nDebut] = u'.';
    n = nDebut + 1 +
        nCopie(pszChemin + nDebut + 1, nCapacite - nDebut - 1, pszNouvelle, wcslen(pszNouvelle));
    return n;
}

void SupprimeExtension(char16_t* pszChemin)
{
    if (pszChemin == nullptr)
    {
        return;
    }
    const char16_t* pszAntislash = wcsrchr(pszChemin, u'\\');
    char16_t* pszPoint = const_cast<char16_t*>(wcsrchr(pszChemin, u'.'));
    // The same rule as nChangeExtension: a dot before the last backslash belongs to a directory
    // and is left.
    if (pszPoint != nullptr && (pszAntislash == nullptr || pszPoint > pszAntislash))
    {
        *pszPoint = 0;
    }
}

bool bNomFichierValide(const char16_t* pszNom)
{
    for (const char16_t* p = pszNom; p != nullptr && *p != 0; ++p)
    {
        // Rejects the characters that cannot appear in a file name. An empty or null name passes.
        if (wcschr(u"\\/:*?\"<>|", *p) != nullptr)
        {
            return false;
        }
    }
    return true;
}

bool bEstPointOuPointPoint(const char16_t* pszNom)
{
    return pszNom != nullptr && (wcscmp(pszNom, u".") == 0 || wcscmp(pszNom, u"..") == 0);
}

bool bCommenceParPoint(const char16_t* pszTexte)
{
    return pszTexte != nullptr && pszTexte[0] == u'.';
}

bool bEstCheminUNC(const char16_t* pszChemin)
{
    // A backslash must follow the server name: "\\srv" is false, "\\srv\x" is true.
    return pszChemin != nullptr && pszChemin[0] == u'\\' && pszChemin[1] == u'\\' &&
           wcschr(pszChemin + 2, u'\\') != nullptr;
}

bool bEstLecteur(const char16_t* pszChemin)
{
    // Only ASCII letters count as drive letters.
    return pszChemin != nullptr &&
           ((pszChemin[0] >= u'A' && pszChemin[0] <= u'Z') ||
            (pszChemin[0] >= u'a' && pszChemin[0] <= u'z')) &&
           pszChemin[1] == u':';
}

bool bEstCheminRelatif(const char16_t* pszChemin)
{
    const size_t n = nLongueur(pszChemin);
    if (n == 0)
    {
        return true;
    }
    // "C:dir" counts as relative, "C:" and "\x" do not, and an empty path counts as relative.
    return !(pszChemin[n - 1] == u':' || bEstSeparateur(pszChemin[0]));
}

bool bEstDansRepertoire(const char16_t* pszDossier, const char16_t* pszChemin)
{
    const size_t nDossier = nLongueur(pszDossier);
    // A folder longer than the path cannot contain it.
    if (nDossier == 0 || nDossier > nLongueur(pszChemin))
    {
        return false;
    }
    CXChaineW sDossier;
    CXChaineW sChemin;
    FormeCanonique(sDossier, pszDossier);
    FormeCanonique(sChemin, pszChemin);
    // The folder always ends with a backslash, so "C:\ab" is not inside "C:\a". Comparing the
    // uppercased forms makes the test ignore case.
    AjouteSeparateurFinal(sDossier);
    // Queries the file system: an existing directory also gets a trailing backslash, so a folder
    // counts as inside itself.
    if (bRepertoireExiste(pszChemin))
    {
        AjouteSeparateurFinal(sChemin);
    }
    const size_t n = sDossier.nLongueur();
    return n > 0 && n <= sChemin.nLongueur() &&
           nCompareChaineN(sDossier, sChemin, static_cast<int32_t>(n), 1) == 0;
}

size_t nCheminAbsolu(char16_t* pszDest, size_t nCapacite, const char16_t* pszChemin)
{
    if (nLongueur(pszChemin) == 0)
    {
        return 0;
    }
    CXChaineW s;
    // A path with no leading backslash and no colon is taken relative to the program's directory.
    if (pszChemin[0] != u'\\' && wcschr(pszChemin, u':') == nullptr)
    {
        if (!bRepertoireProgramme(s))
        {
            return 0;
        }
        s.Ajoute(u"\\");
    }
    s.Ajoute(pszChemin);
    if (s.bEstVide())
    {
        return 0;
    }
    // Resolved in place: the result is never longer than the text, and nothing before the root
    // is ever removed.
    char16_t* psz = s.pszGetBuffer();
    const size_t nRacine = nLongueurRacine(psz);
    size_t nEcrit = nRacine;
    for (size_t nLu = nRacine; psz[nLu] != 0;)
    {
        // "\.\" is skipped by moving to its second backslash, which is then handled as the start
        // of the next component. Because && stops at the terminator, the look-ahead never reads
        // past the end.
        if (psz[nLu] == u'\\' && psz[nLu + 1] == u'.' && psz[nLu + 2] == u'\\')
        {
            nLu += 2;
            continue;
        }
        // A ".." is only collapsed when a backslash follows it, so a final "\.." stays. Example:
        // "C:\a\b\..\c" is written as "C:\a\b", cut back to "C:\a", and then "\c" is added, giving
        // "C:\a\c".
        if (psz[nLu] == u'\\' && psz[nLu + 1] == u'.' && psz[nLu + 2] == u'.' &&
            psz[nLu + 3] == u'\\')
        {
            while (nEcrit > nRacine && psz[nEcrit - 1] != u'\\')
            {
                --nEcrit;
            }
            // Climbing above the root clamps at the root.
            nEcrit = nEcrit > nRacine ? nEcrit - 1 : nRacine;
            nLu += 3;
            continue;
        }
        psz[nEcrit++] = psz[nLu++];
    }
    psz[nEcrit] = 0;
    // When the result does not fit, the full length is answered and nothing is written, so callers
    // must compare the answer with their capacity.
    if (nEcrit + 1 > nCapacite || pszDest == nullptr)
    {
        return nEcrit;
    }
    return nCopie(pszDest, nCapacite, psz, nEcrit);
}

bool bCheminRelatif(char16_t* pszDest, const char16_t* pszChemin, const char16_t* pszBase,
                    bool bArretRacine)
{
    // The destination is assumed to hold TAILLE_CHEMIN + 1 characters.
    if (pszDest == nullptr || pszChemin == nullptr)
    {
        return false;
    }
    if (nLongueur(pszBase) == 0)
    {
        // With no base the path is copied as given; false when it had to be cut.
        return nCopie(pszDest, TAILLE_CHEMIN + 1, pszChemin, wcslen(pszChemin)) ==
               wcslen(pszChemin);
    }
    CXChaineW sChemin;
    CXChaineW sBase;
    // Both texts are uppercased, so the result is uppercased too.
    FormeCanonique(sChemin, pszChemin);
    FormeCanonique(sBase, pszBase);
    AjouteSeparateurFinal(sBase);
    const size_t nRacine = nLongueurRacine(sBase);
    // The root must match and be followed by a backslash in the path, otherwise no relative form
    // exists.
    if (sBase.bEstVide() || wcsncmp(sChemin, sBase, nRacine) != 0 ||
        sChemin.pszGet()[nRacine] != u'\\')
    {
        return false;
    }
    size_t nBase = sBase.nLongueur();
    size_t nPas = 0;
    // Components are taken off the base until it is a prefix of the path. Each cut keeps a
    // trailing backslash, so prefixes always end at a separator. Example: path "C:\A\B\F", base
    // "C:\A\C\": one step gives "C:\A\", and the result is "..\B\F".
    while (wcsncmp(sChemin, sBase, nBase) != 0)
    {
        // Off the last component, keeping its final backslash.
        size_t i = nBase - 1;
        while (i > nRacine && sBase.pszGet()[i - 1] != u'\\')
        {
            --i;
        }
        // At the root, bArretRacine refuses; otherwise the base becomes the root plus its
        // backslash, counted as one more step.
        if (i <= nRacine + 1)
        {
            if (bArretRacine)
            {
                return false;
            }
            nBase = nRacine + 1;
            ++nPas;
            break;
        }
        nBase = i;
        ++nPas;
    }
    CXChaineW sResultat;
    for (size_t i = 0; i < nPas; ++i)
    {
        sResultat.Ajoute(u"..\\");
    }
    if (nPas == 0)
    {
        // When the path lies directly under the base, ".\" is put in front.
        sResultat.Ajoute(u".\\");
    }
    sResultat.Ajoute(sChemin.pszGet() + nBase);
    const size_t n = sResultat.nLongueur();
    // Fails on an empty or over-long result; nothing past TAILLE_CHEMIN + 1 is ever written.
    return n <= TAILLE_CHEMIN && n > 0 && nCopie(pszDest, TAILLE_CHEMIN + 1, sResultat, n) == n;
}

bool bCheminAbsoluDepuis(char16_t* pszDest, const char16_t* pszRelatif, const char16_t* pszBase)
{
    if (pszDest == nullptr || pszRelatif == nullptr)
    {
        return false;
    }
    CXChaineW sBase(pszBase);
    SupprimeSeparateursFinaux(sBase);
    CXChaineW s;
    if (wcscmp(pszRelatif, u".") == 0)
    {
        // "." gives the base as given, trailing separators included.
        s.Affecte(pszBase);
    }
    else if (pszRelatif[0] == u'.' && pszRelatif[1] == u'\\')
    {
        s = sBase;
        s.Ajoute(pszRelatif + 1);
    }
    else if (pszRelatif[0] == u'.' && pszRelatif[1] == u'.')
    {
        const char16_t* pszReste = pszRelatif;
        size_t nBase = sBase.nLongueur();
        // Each "..\" removes one component. Base "C:\a\b\" with "..\c" gives "C:\a\c".
        while (pszReste[0] == u'.' && pszReste[1] == u'.' && pszReste[2] == u'\\')
        {
            // Only the first nBase characters are searched, so repeated ".." keep climbing. With
            // no separator left the base is emptied.
            const char16_t* pszSep = pszDernierSeparateur(sBase, nBase);
            nBase = pszSep != nullptr ? static_cast<size_t>(pszSep - sBase.pszGet()) : 0;
            pszReste += 3;
        }
        s.AffecteN_(sBase, nBase);
        s.Ajoute(u"\\");
        s.Ajoute(pszReste);
    }
    else
    {
        // Any other text, absolute or not, is taken unchanged.
        s.Affecte(pszRelatif);
    }
    const size_t n = s.nLongueur();
    if (n > TAILLE_CHEMIN)
    {
        // On failure the destination is left untouched.
        return false;
    }
    nCopie(pszDest, TAILLE_CHEMIN + 1, s, n);
    return true;
}

size_t nCheminLong(char16_t* pszDest, size_t nCapacite, const char16_t* pszChemin)
{
    if (pszChemin == nullptr)
    {
        return 0;
    }
    if (wcschr(pszChemin, u'~') == nullptr)
    {
        const size_t n = wcslen(pszChemin);
        // Without '~' the path is copied as is; a path that does not fit gives 0 rather than a cut
        // copy.
        return n < nCapacite ? nCopie(pszDest, nCapacite, pszChemin, n) : 0;
    }
    const size_t nRacine = nLongueurRacine(pszChemin);
    CXChaineW sRacine;
    sRacine.AffecteN_(pszChemin, nRacine);
    CXChaineW s;
    // Only the root is uppercased; the components come from the names the file system answers.
    FormeCanonique(s, sRacine);
    CXChaineW sPrefixe(s);
    const char16_t* p = pszChemin + nRacine;
    // Each component is looked up on the prefix built from the original text, and the name found
    // is appended to the result. Empty components from repeated backslashes are skipped.
    while (*p != 0)
    {
        while (*p == u'\\')
        {
            ++p;
        }
        const char16_t* pFin = p;
        while (*pFin != 0 && *pFin != u'\\')
        {
            ++pFin;
        }
        if (pFin == p)
        {
            break;
        }
        sPrefixe.Ajoute(u"\\");
        sPrefixe.AjouteN(p, static_cast<size_t>(pFin - p));
        WIN32_FIND_DATAW donnees;
        HANDLE h = FindFirstFileW(sPrefixe, &donnees);
        if (h == INVALID_HANDLE_VALUE)
        {
            // A component not found ends the walk; it and everything after it are left out of the
            // result.
            break;
        }
        // Only the first match is used, so the search handle is closed at once.
        FindClose(h);
        s.Ajoute(u"\\");
        s.Ajoute(donnees.cFileName);
        p = pFin;
    }
    const size_t n = s.nLongueur();
    // 0 when the result does not fit.
    return n < nCapacite ? nCopie(pszDest, nCapacite, s, n) : 0;
}
