// Values from free text and type codes from their language names.
#include "runtime/values/CXValeur.h"

#include "runtime/strings/CXChaineW.h"
#include "runtime/text/Collation.h"

#include <platform/Locale.h>

namespace
{
// Pairs a type code with its French and English names; either name selects the code.
struct stNomType
{
    int32_t nType;
    const char16_t* pszFrancais;
    const char16_t* pszAnglais;
};

// Searched in order by nTypeDepuisNom, which returns the first entry whose French or English name
// matches.
constexpr stNomType gtabNomsTypes[] = {
    {TYPE_BOOLEEN, u"qkBooléen", u"qkBoolean"},
    {TYPE_ENTIER_SANS_SIGNE_1, u"qkEntierSansSigne_1", u"qkUnsignedInt_1"},
    {TYPE_ENTIER_SANS_SIGNE_2, u"qkEntierSansSigne_2", u"qkUnsignedInt_2"},
    {TYPE_ENTIER_SANS_SIGNE_4, u"qkEntierSansSigne_4", u"qkUnsignedInt_4"},
    {TYPE_ENTIER_SANS_SIGNE_8, u"qkEntierSansSigne_8", u"qkUnsignedInt_8"},
    {TYPE_ENTIER_1, u"qkEntier_1", u"qkInt_1"},
    {TYPE_ENTIER_2, u"qkEntier_2", u"qkInt_2"},
    {TYPE_ENTIER_4, u"qkEntier_4", u"qkInt_4"},
    {TYPE_ENTIER_8, u"qkEntier_8", u"qkInt_8"},
    {TYPE_MONETAIRE, u"qkMonétaire", u"qkCurrency"},
    {TYPE_REEL_4, u"qkRéel_4", u"qkReal_4"},
    {TYPE_REEL_8, u"qkRéel_8", u"qkReal_8"},
    {TYPE_NUMERIQUE, u"qkNumérique", u"qkNumeric"},
    {TYPE_CHAINE, u"qkChaîne", u"qkString"},
    {TYPE_DATE, u"qkDate", u"qkDate"},
    {TYPE_HEURE, u"qkHeure", u"qkTime"},
    {TYPE_DATEHEURE, u"qkDateHeure", u"qkDateTime"},
    {TYPE_DUREE, u"qkDurée", u"qkDuration"},
    {TYPE_CHAINE_BINAIRE, u"qkChaîneBinaire", u"qkBinaryString"},
    {TYPE_CHAINE_UNICODE, u"qkChaîneUnicode", u"qkUnicodeString"},
};

// Asks the collation to ignore case and nonspacing marks, so a type name may be written without
// its accents.
bool bEgalSansCasse(const char16_t* psz, const char16_t* pszMot)
{
    return nCompareChaine(psz, pszMot, NORM_IGNORECASE | NORM_IGNORENONSPACE) == 0;
}

// The Boolean words are compared ignoring case only: "vrâi" is no Boolean.
bool bEgalCasseIgnoree(const char16_t* psz, const char16_t* pszMot)
{
    return nCompareChaine(psz, pszMot, NORM_IGNORECASE) == 0;
}

// A number: signs and digits, with at most one point and one exponent letter.
enum eNombre
{
    PAS_NOMBRE,
    ENTIER,
    REEL,
};

// Signs count as digits wherever they appear. Any point or exponent letter makes the text REEL, so
// "2.5" and "1e3" are REEL and "-7" is ENTIER. An empty text is PAS_NOMBRE. Only the later
// conversion decides whether the text really is a number.
eNombre nGenreNombre(const char16_t* psz)
{
    bool bChiffres = false, bPoint = false, bExposant = false;
    for (; *psz != 0; ++psz)
    {
        const char16_t c = *psz;
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-')
            bChiffres = true;
        else if (c == u'.' && !bPoint)
            bPoint = true;
        else if ((c == u'e' || c == u'E') && !bExposant)
            bExposant = true;
        else
            return PAS_NOMBRE;
    }
    if (bPoint || bExposant)
        return REEL;
    return bChiffres ? ENTIER : PAS_NOMBRE;
}
} // namespace

// Returns 0, meaning no type, for a null or unmatched name.
int32_t nTypeDepuisNom(const char16_t* pszNom)
{
    if (pszNom == nullptr)
        return 0;
    for (const stNomType& Nom : gtabNomsTypes)
    {
        if (bEgalSansCasse(pszNom, Nom.pszFrancais) || bEgalSansCasse(pszNom, Nom.pszAnglais))
            return Nom.nType;
    }
    return 0;
}

// Returns the type code it stored, or STATUT_VALEUR_MEMOIRE. It tries these readings in order: a
// "text,type name" suffix, a number, a Boolean word, and finally plain text. It works on a copy so
// that it can cut the text without touching the caller's.
int32_t CXValeur::nSetDepuisTexte(const char16_t* psz)
{
    CXChaineW sTexte(psz);
    // A null buffer means the copy failed only when there was text to copy.
    if (psz != nullptr && *psz != 0 && sTexte.pszGetBuffer() == nullptr)
        return STATUT_VALEUR_MEMOIRE;
    char16_t* pszTexte = sTexte.pszGetBuffer();
    if (pszTexte != nullptr)
    {
        char16_t* pVirgule = nullptr;
        // The last comma is kept, so "1,5,qkReal_8" gives the value "1,5" and the type "qkReal_8".
        for (char16_t* p = pszTexte; *p != 0; ++p)
        {
            if (*p == u',')
                pVirgule = p;
        }
        const int32_t nType = pVirgule != nullptr ? nTypeDepuisNom(pVirgule + 1) : 0;
        if (nType != 0)
        {
            *pVirgule = 0;
            if (SetChaine(pszTexte) != 0)
                return STATUT_VALEUR_MEMOIRE;
            // A result below 100 counts as success. Otherwise the later steps see only the text
            // before the comma.
            if (nConvertit(static_cast<uint16_t>(nType)) < 100)
                return nType;
        }
    }
    // A null or missing text is read as empty, and it ends as an empty string.
    const char16_t* pszLu = pszTexte != nullptr ? pszTexte : u"";
    const eNombre nGenre = nGenreNombre(pszLu);
    if (nGenre != PAS_NOMBRE)
    {
        // Any integer text is converted as a 4-byte integer.
        const uint16_t nCible = nGenre == REEL ? TYPE_REEL_8 : TYPE_ENTIER_4;
        if (SetChaine(pszLu) != 0)
            return STATUT_VALEUR_MEMOIRE;
        if (nConvertit(nCible) < 100)
            return nCible;
    }
    if (bEgalCasseIgnoree(pszLu, u"VRAI") || bEgalCasseIgnoree(pszLu, u"TRUE"))
    {
        SetBooleen(1);
        return TYPE_BOOLEEN;
    }
    if (bEgalCasseIgnoree(pszLu, u"FAUX") || bEgalCasseIgnoree(pszLu, u"FALSE"))
    {
        SetBooleen(0);
        return TYPE_BOOLEEN;
    }
    size_t n = 0;
    while (pszLu[n] != 0)
        ++n;
    // Surrounding double quotes are dropped, so "\"x\"" stores x. The length check keeps a lone
    // quote as text.
    if (n >= 2 && pszLu[0] == u'"' && pszLu[n - 1] == u'"')
    {
        pszTexte[n - 1] = 0;
        ++pszLu;
    }
    if (SetChaine(pszLu) != 0)
        return STATUT_VALEUR_MEMOIRE;
    return TYPE_CHAINE;
}
