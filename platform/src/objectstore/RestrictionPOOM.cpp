// Restriction and sort texts of the item collections. They come from the caller as text, so they
// are read strictly: one comparison of a bracketed property name with a quoted value, nothing
// before or after but blanks; a value is only ever compared, never read as part of the text.
#include "PocketOutlookInterne.h"

namespace
{
// Longest property name and value the reader takes.
constexpr size_t LONGUEUR_NOM_MAX = 64;
constexpr size_t LONGUEUR_VALEUR_MAX = 4096;

bool bBlanc(char16_t c)
{
    return c == u' ' || c == u'\t';
}

class CLecteur
{
public:
    explicit CLecteur(std::u16string_view s) : m_s(s) {}

    void SauteBlancs()
    {
        while (m_n < m_s.size() && bBlanc(m_s[m_n]))
            ++m_n;
    }
    bool bFin() const { return m_n >= m_s.size(); }
    bool bLit(char16_t c)
    {
        if (bFin() || m_s[m_n] != c)
            return false;
        ++m_n;
        return true;
    }
    // Up to the closing character, which is consumed; false when it is missing, the text too
    // long or holding a character it may not.
    bool bJusqua(char16_t cFin, size_t nMax, std::u16string_view sInterdits, std::u16string& s)
    {
        const size_t nDebut = m_n;
        while (!bFin() && m_s[m_n] != cFin)
        {
            if (m_s[m_n] < 0x20 || sInterdits.find(m_s[m_n]) != std::u16string_view::npos)
                return false;
            ++m_n;
        }
        if (bFin() || m_n - nDebut > nMax)
            return false;
        s.assign(m_s.substr(nDebut, m_n - nDebut));
        ++m_n;
        return true;
    }
    bool bNom(std::u16string& s)
    {
        return bLit(u'[') && bJusqua(u']', LONGUEUR_NOM_MAX, u"[\"", s) && !s.empty();
    }

private:
    std::u16string_view m_s;
    size_t m_n = 0;
};
} // namespace

bool PlatformLitRestriction(std::u16string_view sTexte, stRestrictionPOOM& Restriction)
{
    CLecteur Lecteur(sTexte);
    Lecteur.SauteBlancs();
    if (!Lecteur.bNom(Restriction.sPropriete))
        return false;
    Lecteur.SauteBlancs();
    if (Lecteur.bLit(u'='))
        Restriction.nOperateur = stRestrictionPOOM::EGAL;
    else if (Lecteur.bLit(u'<'))
        Restriction.nOperateur = Lecteur.bLit(u'>')   ? stRestrictionPOOM::DIFFERENT
                                 : Lecteur.bLit(u'=') ? stRestrictionPOOM::INFERIEUR_EGAL
                                                      : stRestrictionPOOM::INFERIEUR;
    else if (Lecteur.bLit(u'>'))
        Restriction.nOperateur =
            Lecteur.bLit(u'=') ? stRestrictionPOOM::SUPERIEUR_EGAL : stRestrictionPOOM::SUPERIEUR;
    else
        return false;
    Lecteur.SauteBlancs();
    if (!Lecteur.bLit(u'"') ||
        !Lecteur.bJusqua(u'"', LONGUEUR_VALEUR_MAX, u"", Restriction.sValeur))
        return false;
    Lecteur.SauteBlancs();
    return Lecteur.bFin();
}

bool PlatformLitTri(std::u16string_view sTexte, std::u16string& sPropriete)
{
    CLecteur Lecteur(sTexte);
    Lecteur.SauteBlancs();
    if (!Lecteur.bNom(sPropriete))
        return false;
    Lecteur.SauteBlancs();
    return Lecteur.bFin();
}

bool PlatformOperateurVrai(stRestrictionPOOM::eOperateur nOperateur, int nComparaison)
{
    switch (nOperateur)
    {
    case stRestrictionPOOM::EGAL:
        return nComparaison == 0;
    case stRestrictionPOOM::DIFFERENT:
        return nComparaison != 0;
    case stRestrictionPOOM::INFERIEUR:
        return nComparaison < 0;
    case stRestrictionPOOM::INFERIEUR_EGAL:
        return nComparaison <= 0;
    case stRestrictionPOOM::SUPERIEUR:
        return nComparaison > 0;
    case stRestrictionPOOM::SUPERIEUR_EGAL:
        return nComparaison >= 0;
    }
    return false;
}
