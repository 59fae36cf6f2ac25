// What the owned strings of both widths share: one heap block of exactly length + 1 units, or
// null for the empty string; no sharing, no reserve. C is the unit (char16_t or char), D the
// string class. When the heap refuses, the string becomes empty (null), which callers can test.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

template <typename D, typename C> class CXChaineT
{
public:
    CXChaineT() = default;
    CXChaineT(const CXChaineT& s) { Affecte(s.m_psz); }
    CXChaineT(CXChaineT&& s) noexcept : m_psz(s.m_psz) { s.m_psz = nullptr; }
    ~CXChaineT() { Vide(); }
    CXChaineT& operator=(const CXChaineT& s)
    {
        Affecte(s.m_psz);
        return *this;
    }
    CXChaineT& operator=(CXChaineT&& s) noexcept
    {
        if (&s != this)
            Adopte(s.pszAbandonne());
        return *this;
    }

    const C* pszGet() const;
    operator const C*() const { return pszGet(); }
    C* pszGetBuffer() const { return m_psz; }
    size_t nLongueur() const;
    bool bEstVide() const { return m_psz == nullptr || m_psz[0] == 0; }

    // Block of exactly n + 1 units, keeping the content; null (and the string emptied) when the
    // heap refuses.
    C* Alloue(size_t n);
    // Takes a heap block the caller made as the new text.
    void Adopte(C* pszBuffer);
    // Gives the block away; the string becomes empty.
    C* pszAbandonne();
    void Vide();

    void Affecte(const C* psz);
    void AffecteTexte(const C* psz) { Affecte(psz); }
    void AffecteN(const C* psz, size_t n);
    // Exactly n units from a buffer (no terminator needed).
    void AffecteN_(const C* pBuffer, size_t n);
    // a + b + c in one allocation; null parts read as empty.
    void Affecte3(const C* a, const C* b, const C* c);
    void AffecteCaractere(C c);
    void Ajoute(const C* psz);
    // A count whose last unit is 0 drops it.
    void AjouteN(const C* pBuffer, size_t n);
    void AjouteCaractere(C c);
    void Prefixe(const C* psz);
    void PrefixeCaractere(C c);
    D Concatene(const C* psz) const;
    D operator+(const C* psz) const { return Concatene(psz); }

    // In place, without reallocation.
    void Tronque(size_t n);
    void Supprime(size_t nPosition, size_t n);
    void SupprimeDebut(size_t n);
    void SupprimeBlancsFin();
    void SupprimeEspaces();
    void SupprimeCaractere(C c);
    void SupprimeCaractereDebut(C c);
    void Majuscules();
    void Minuscules();
    void Inverse();

    void AjusteLongueur(size_t n, C c);
    void RemplaceCaractere(C cAncien, C cNouveau, size_t nDebut);
    void RemplacePartie(size_t nPosition, size_t n, const C* psz);

    D Milieu(size_t nDebut, size_t nNombre) const;
    D Gauche(size_t n) const;
    D Droite(size_t n) const;
    D Suite(size_t n) const;
    D PrefixeDe(const C* pszEnsemble) const;
    D PrefixeHors(const C* pszEnsemble) const;

    // i is not checked.
    C nCaractere(size_t i) const { return m_psz != nullptr ? m_psz[i] : C{0}; }
    void FixeCaractere(size_t i, C c) { m_psz[i] = c; }

    // Positions, or -1 when none.
    int32_t nCherche(const C* psz, size_t nDebut) const;
    int32_t nChercheCaractere(C c, size_t nDebut) const;
    int32_t nChercheDernier(const C* psz) const;
    int32_t nChercheDernierCaractere(C c) const;
    int32_t nChercheSansCasse(const C* psz, size_t nDebut) const;
    int32_t nChercheUnDe(const C* pszEnsemble) const;
    int32_t nCompteOccurrences(const C* psz) const;
    bool bCommencePar(const C* psz) const;

    bool bEgal(const C* psz) const;
    bool operator==(const CXChaineT& s) const { return bEgal(s.pszGet()); }
    bool operator!=(const CXChaineT& s) const { return !bEgal(s.pszGet()); }

    // printf-style formatting into a buffer sized by a bound of the output, then made exact.
    // A format the bound cannot cover (%n, sizes past 2 GB) leaves the string empty.
    void Formate(const C* pszFormat, ...);
    void FormateListe(const C* pszFormat, va_list Arguments);

protected:
    // Replaces every occurrence at or after nDebut; bSansCasse compares upper-case forms.
    void RemplaceTout(const C* pszCherche, const C* pszRemplace, size_t nDebut, bool bSansCasse);
    int32_t nChercheDe(const C* psz, size_t nDebut, bool bSansCasse) const;
    // A text of n units of the other width converted into a block of n + 1 units:
    // fnConvertit(buffer, capacity) answers the units written with the terminator, 0 on failure
    // (the string is then emptied). Fewer units than n give back the rest of the block.
    template <typename F> void AffecteConverti(size_t n, F fnConvertit)
    {
        D sConverti;
        if (n >= 0x7fffffff || sConverti.Alloue(n) == nullptr)
        {
            Vide();
            return;
        }
        const int nEcrits = fnConvertit(sConverti.m_psz, static_cast<int>(n + 1));
        if (nEcrits <= 0)
        {
            Vide();
            return;
        }
        if (static_cast<size_t>(nEcrits - 1) < n)
            sConverti.Alloue(static_cast<size_t>(nEcrits - 1));
        Adopte(sConverti.pszAbandonne());
    }

    C* m_psz = nullptr;
};
