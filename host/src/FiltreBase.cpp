// A data file's filter (context slot 60) compiled into a condition of SQL: items become the host's
// own column names and every literal a bound parameter, so no text of the filter reaches the SQL.
#include "host/BaseHote.h"

#include <platform/DeviceRoot.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace hote
{

namespace
{
// Deeper nesting than any real filter has; it keeps the recursion bounded.
constexpr int PROFONDEUR_MAX = 64;

// One token: its kind and its characters. A text token holds its content with the quotes removed
// and doubled quotes undone; FIN is the default and marks the end of the filter.
struct stJeton
{
    enum eGenre
    {
        FIN,
        NOM,
        TEXTE,
        NOMBRE,
        OPERATEUR,
        OUVRE,
        FERME,
    };
    eGenre nGenre = FIN;
    std::u16string s;
};

bool bLettre(char16_t c)
{
    // Any unit from 0xC0 up counts as a letter, so accented names are read as names.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0xC0;
}
bool bChiffre(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A recursive-descent parser with one token of lookahead in m_Jeton: each grammar method starts on
// its first token and leaves m_Jeton on the token after what it consumed. It writes the SQL and a
// readable form of the filter side by side, and appends every literal to m_Filtre.tabValeurs.
class CCompilateur
{
public:
    CCompilateur(const stFichierSchema& Fichier, std::u16string_view sFiltre, stFiltreBase& Filtre)
        : m_Fichier(Fichier), m_sFiltre(sFiltre), m_Filtre(Filtre)
    {
    }

    bool bCompile(std::u16string& sErreur)
    {
        // The first token is read before parsing. Anything left afterwards, as in "A = 1 )", is
        // reported as unexpected.
        if (!bSuivant() || !bOu(m_Filtre.sSql, m_Filtre.sTexte, 0))
        {
            sErreur = m_sErreur;
            return false;
        }
        if (m_Jeton.nGenre != stJeton::FIN)
        {
            sErreur = u"unexpected \"" + m_Jeton.s + u"\"";
            return false;
        }
        return true;
    }

private:
    // Records the message for bCompile and answers false, so failing paths can return it directly.
    bool bEchec(std::u16string sErreur)
    {
        m_sErreur = std::move(sErreur);
        return false;
    }

    // Reads the next token into m_Jeton.
    bool bSuivant()
    {
        while (m_n < m_sFiltre.size() && (m_sFiltre[m_n] == u' ' || m_sFiltre[m_n] == u'\t' ||
                                          m_sFiltre[m_n] == u'\r' || m_sFiltre[m_n] == u'\n'))
            ++m_n;
        m_Jeton = stJeton{};
        // At the end of the filter the token stays FIN and the answer is true; false means only a
        // lexical error.
        if (m_n >= m_sFiltre.size())
            return true;
        const char16_t c = m_sFiltre[m_n];
        if (c == u'\'')
        {
            m_Jeton.nGenre = stJeton::TEXTE;
            for (++m_n;; ++m_n)
            {
                if (m_n >= m_sFiltre.size())
                    return bEchec(u"a text without its closing quote");
                if (m_sFiltre[m_n] == u'\'')
                {
                    // A doubled quote inside a text is one quote: 'l''eau' gives the text l'eau.
                    // An unclosed text fails.
                    if (m_n + 1 < m_sFiltre.size() && m_sFiltre[m_n + 1] == u'\'')
                        ++m_n;
                    else
                        break;
                }
                m_Jeton.s += m_sFiltre[m_n];
            }
            ++m_n;
            return true;
        }
        // A minus starts a number only right before a digit, and one point is taken: "-1.5.2"
        // reads as "-1.5", then the second point fails as an unexpected character.
        if (bChiffre(c) ||
            (c == u'-' && m_n + 1 < m_sFiltre.size() && bChiffre(m_sFiltre[m_n + 1])))
        {
            m_Jeton.nGenre = stJeton::NOMBRE;
            m_Jeton.s += c;
            bool bPoint = false;
            for (++m_n; m_n < m_sFiltre.size(); ++m_n)
            {
                const char16_t d = m_sFiltre[m_n];
                if (d == u'.' && !bPoint)
                    bPoint = true;
                else if (!bChiffre(d))
                    break;
                m_Jeton.s += d;
            }
            return true;
        }
        if (bLettre(c))
        {
            m_Jeton.nGenre = stJeton::NOM;
            // Digits may follow the first letter, so "A1" is one name.
            while (m_n < m_sFiltre.size() && (bLettre(m_sFiltre[m_n]) || bChiffre(m_sFiltre[m_n])))
                m_Jeton.s += m_sFiltre[m_n++];
            return true;
        }
        if (c == u'(' || c == u')')
        {
            m_Jeton.nGenre = c == u'(' ? stJeton::OUVRE : stJeton::FERME;
            m_Jeton.s = c;
            ++m_n;
            return true;
        }
        // Two-character operators are tried before "<", ">" and "=", so "<=" is one token and not
        // "<" followed by "=".
        for (const char16_t* pszOperateur : {u"<>", u"!=", u"<=", u">=", u"=", u"<", u">"})
        {
            const std::u16string_view sOperateur(pszOperateur);
            if (m_sFiltre.substr(m_n, sOperateur.size()) == sOperateur)
            {
                m_Jeton.nGenre = stJeton::OPERATEUR;
                m_Jeton.s = sOperateur;
                m_n += sOperateur.size();
                return true;
            }
        }
        return bEchec(u"unexpected character \"" + std::u16string(1, c) + u"\"");
    }

    bool bMotCle(const char16_t* pszMot) const
    {
        // AND, OR and NOT are not separate token kinds: they are name tokens matched through
        // bMemeNom.
        return m_Jeton.nGenre == stJeton::NOM && bMemeNom(m_Jeton.s, pszMot);
    }

    // expression := terme { OR terme }
    bool bOu(std::string& sSql, std::u16string& sTexte, int nProfondeur)
    {
        // OR parts are parsed through bEt, so AND binds tighter: "A = 1 OR B = 2 AND C = 3" groups
        // as A = 1 OR (B = 2 AND C = 3). SQL gives AND the same precedence over OR, so the joined
        // output needs no added parentheses.
        if (!bEt(sSql, sTexte, nProfondeur))
            return false;
        while (bMotCle(u"OR"))
        {
            std::string sDroite;
            std::u16string sTexteDroite;
            if (!bSuivant() || !bEt(sDroite, sTexteDroite, nProfondeur))
                return false;
            sSql += " OR " + sDroite;
            sTexte += u" OR " + sTexteDroite;
        }
        return true;
    }

    // terme := facteur { AND facteur }
    bool bEt(std::string& sSql, std::u16string& sTexte, int nProfondeur)
    {
        if (!bFacteur(sSql, sTexte, nProfondeur))
            return false;
        while (bMotCle(u"AND"))
        {
            std::string sDroite;
            std::u16string sTexteDroite;
            if (!bSuivant() || !bFacteur(sDroite, sTexteDroite, nProfondeur))
                return false;
            sSql += " AND " + sDroite;
            sTexte += u" AND " + sTexteDroite;
        }
        return true;
    }

    // facteur := NOT facteur | ( expression ) | item operator literal
    bool bFacteur(std::string& sSql, std::u16string& sTexte, int nProfondeur)
    {
        // Only NOT and "(" raise the depth, so the limit is 64 nested NOTs or parentheses, while
        // any number of AND and OR terms at one level is allowed.
        if (nProfondeur >= PROFONDEUR_MAX)
            return bEchec(u"nested too deep");
        if (bMotCle(u"NOT"))
        {
            std::string s;
            std::u16string t;
            if (!bSuivant() || !bFacteur(s, t, nProfondeur + 1))
                return false;
            // The operand is parenthesized in SQL so NOT covers the whole comparison: NOT A = 1
            // gives NOT (cN = :f0).
            sSql = "NOT (" + s + ")";
            sTexte = u"NOT " + t;
            return true;
        }
        if (m_Jeton.nGenre == stJeton::OUVRE)
        {
            std::string s;
            std::u16string t;
            if (!bSuivant() || !bOu(s, t, nProfondeur + 1))
                return false;
            if (m_Jeton.nGenre != stJeton::FERME)
                return bEchec(u"a \"(\" without its \")\"");
            sSql = "(" + s + ")";
            sTexte = u"(" + t + u")";
            return bSuivant();
        }
        return bComparaison(sSql, sTexte);
    }

    bool bComparaison(std::string& sSql, std::u16string& sTexte)
    {
        if (m_Jeton.nGenre != stJeton::NOM)
            return bEchec(m_Jeton.nGenre == stJeton::FIN
                              ? u"the filter ends too early"
                              : u"an item expected before \"" + m_Jeton.s + u"\"");
        // The item name is looked up in the file schema; its column index, not its name, goes into
        // the SQL.
        const int nRubrique = m_Fichier.nRubrique(m_Jeton.s);
        if (nRubrique < 0)
            return bEchec(u"unknown item \"" + m_Jeton.s + u"\"");
        const stRubriqueSchema& R = m_Fichier.tabRubriques[static_cast<size_t>(nRubrique)];
        // Only plain single items compare: composite items, memos and arrays of more than one
        // element are refused.
        if (R.bComposite || R.bMemo || R.nDimension != 1)
            return bEchec(u"the item " + R.sNom + u" cannot be compared");
        const eStockage nStockage = m_Fichier.tabColonnes[static_cast<size_t>(R.nColonne)];
        if (!bSuivant())
            return false;
        if (m_Jeton.nGenre != stJeton::OPERATEUR)
            return bEchec(u"an operator expected after " + R.sNom);
        const std::u16string sOperateur = m_Jeton.s == u"!=" ? u"<>" : m_Jeton.s;
        if (!bSuivant())
            return false;
        if (m_Jeton.nGenre != stJeton::TEXTE && m_Jeton.nGenre != stJeton::NOMBRE)
            return bEchec(u"a value expected after " + R.sNom + u" " + sOperateur);
        stCellule c;
        if (!bCellule(nStockage, c))
            return bEchec(u"the value " + m_Jeton.s + u" does not suit the item " + R.sNom);
        // The parameter name comes from the number of values already bound, so names follow the
        // order of the literals. With item QTE in column 3 storing integers, "QTE >= 5" as the
        // first comparison gives "c3 >= :f0" and binds 5 as value 0.
        const std::string sParametre = ":f" + std::to_string(m_Filtre.tabValeurs.size());
        m_Filtre.tabValeurs.push_back(std::move(c));
        sSql = "c" + std::to_string(R.nColonne) + " " + PlatformVersUtf8(sOperateur) + " " +
               sParametre;
        // The readable form writes a text literal back in filter syntax with its quotes doubled
        // again, so the text l'eau reads back as 'l''eau'.
        std::u16string sLitteral = m_Jeton.s;
        if (m_Jeton.nGenre == stJeton::TEXTE)
        {
            sLitteral.clear();
            for (char16_t ch : m_Jeton.s)
                sLitteral += ch == u'\'' ? u"''" : std::u16string(1, ch);
            sLitteral = u"'" + sLitteral + u"'";
        }
        sTexte = R.sNom + u" " + sOperateur + u" " + sLitteral;
        return bSuivant();
    }

    // The literal as a value of the column's storage.
    bool bCellule(eStockage nStockage, stCellule& c) const
    {
        // The cell takes the column's storage kind, not the token's: a number token for a text
        // column is kept as its text, and a quoted '12' for an integer column is parsed as 12.
        c.nGenre = nStockage;
        const std::string s = PlatformVersUtf8(m_Jeton.s);
        switch (nStockage)
        {
        case eStockage::TEXTE:
            c.s = m_Jeton.s;
            return true;
        case eStockage::ENTIER:
        {
            char* pFin = nullptr;
            errno = 0;
            // The whole text must parse, and errno catches overflow: "12" passes, while "12.5" and
            // out-of-range values fail.
            c.n = std::strtoll(s.c_str(), &pFin, 10);
            return !s.empty() && errno == 0 && *pFin == 0;
        }
        case eStockage::REEL:
        {
            char* pFin = nullptr;
            // The whole text must parse: "1.5" passes and a quoted '1.5x' fails.
            c.d = std::strtod(s.c_str(), &pFin);
            return !s.empty() && *pFin == 0;
        }
        default:
            // Columns of any other storage cannot be compared with a literal.
            return false;
        }
    }

    const stFichierSchema& m_Fichier;
    std::u16string_view m_sFiltre;
    stFiltreBase& m_Filtre;
    size_t m_n = 0;
    stJeton m_Jeton;
    std::u16string m_sErreur;
};
} // namespace

bool bCompileFiltre(const stFichierSchema& Fichier, std::u16string_view sFiltre,
                    stFiltreBase& Filtre, std::u16string& sErreur)
{
    // The result is reset first so values from an earlier compile are not carried into this one.
    Filtre = stFiltreBase{};
    return CCompilateur(Fichier, sFiltre, Filtre).bCompile(sErreur);
}

} // namespace hote
