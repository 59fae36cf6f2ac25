// Conversions between language values and item values of Pocket Outlook.
#include "ValeursPOOM.h"

#include "ColonnesPOOM.h"
#include "ErreursCE.h"
#include "ValeursCE.h"

#include <runtime/dates/DateHeure.h>
#include <runtime/values/CXValeur.h>

namespace
{
bool bDansSiecles(const SYSTEMTIME& h)
{
    // A date column accepts only years 1900 through 2999; any other year is treated as no date.
    return h.wYear >= 1900 && h.wYear < 3000;
}

bool bDateEnVariant(const DATEHEURE& d, VARIANT& v)
{
    // The empty date leaves v as VariantInit made it, VT_EMPTY, and still succeeds.
    if (d.nJour == 0 && d.nMois == 0 && d.nAnnee == 0 && d.nMillisecondes == 0)
        return true; // the empty date: no value
    SYSTEMTIME h;
    DateHeureVersSystemTime(d, h);
    if (!SystemTimeToVariantTime(&h, &v.date))
        return false;
    v.vt = VT_DATE;
    return true;
}
} // namespace

bool bValeurDepuisVariant(const VARIANT& v, HRESULT hrLecture, uint16_t nType, uint32_t nOption,
                          CXValeur& Resultat)
{
    switch (nType)
    {
    case TYPE_POOM_BOOLEEN:
        // Any variant that is not VT_BOOL reads as false.
        return Resultat.SetBooleen(v.vt == VT_BOOL && v.boolVal != 0 ? 1 : 0) == 0;
    case TYPE_POOM_ENTIER:
    {
        // VT_BOOL true gives 1, VT_I4 is taken as is, and any other variant type gives 0.
        const int32_t n = v.vt == VT_BOOL ? (v.boolVal != 0 ? 1 : 0) : v.vt == VT_I4 ? v.lVal : 0;
        return Resultat.SetEntier_4(n) == 0;
    }
    case TYPE_POOM_TEXTE:
        return Resultat.SetChaine(v.vt == VT_BSTR && v.bstrVal != nullptr ? v.bstrVal : u"") == 0;
    case TYPE_POOM_DATE:
    case TYPE_POOM_DATEHEURE:
    {
        SYSTEMTIME h{};
        // A read that answered S_FALSE, a non-date variant, or an unconvertible date gives the
        // empty date-time or a tick count of 0.
        const bool bDate = hrLecture != S_FALSE && v.vt == VT_DATE &&
                           VariantTimeToSystemTime(v.date, &h) &&
                           (nType != TYPE_POOM_DATE || bDansSiecles(h));
        if (nOption & 0x100)
        {
            DATEHEURE d{};
            if (bDate)
                DateHeureDepuisSystemTime(d, h);
            return Resultat.SetDateHeure(d) == 0;
        }
        FILETIME ft{};
        // The system time is packed without a local-to-UTC shift; a failed packing falls back to
        // 0.
        if (bDate && !SystemTimeToFileTime(&h, &ft))
            ft = FILETIME{};
        return Resultat.SetEntierSansSigne_8((static_cast<uint64_t>(ft.dwHighDateTime) << 32) |
                                             ft.dwLowDateTime) == 0;
    }
    default:
        return false;
    }
}

uint32_t nVariantDepuisValeur(const CXValeur& Valeur, uint16_t nType, VARIANT& v)
{
    VariantInit(&v);
    // A null value leaves the variant VT_EMPTY and answers 0, except for text columns, which get
    // an empty BSTR below.
    if (Valeur.bEstNull() && nType != TYPE_POOM_TEXTE)
        return 0;
    CEVALUNION ce = ValeurCEVide();
    uint32_t nErreur = 0;
    switch (nType)
    {
    case TYPE_POOM_BOOLEEN:
        nErreur = nValeurVersCE(Valeur, CEVT_BOOL, true, ce);
        // The field is written even after a failed conversion; VariantClear below discards it.
        v.boolVal = ce.boolVal != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        v.vt = VT_BOOL;
        break;
    case TYPE_POOM_ENTIER:
        nErreur = nValeurVersCE(Valeur, CEVT_I4, true, ce);
        v.lVal = ce.lVal;
        v.vt = VT_I4;
        break;
    case TYPE_POOM_TEXTE:
        if (Valeur.bEstNull())
        {
            v.bstrVal = SysAllocString(u"");
        }
        else
        {
            nErreur = nValeurVersCE(Valeur, CEVT_LPWSTR, true, ce);
            if (nErreur == 0)
                v.bstrVal = SysAllocString(ce.lpwstr);
            // SysAllocString makes its own copy, so the heap text from nValeurVersCE is freed here
            // in both outcomes.
            LibereValeurCE(CEVT_LPWSTR, ce);
        }
        if (nErreur == 0 && v.bstrVal == nullptr)
            nErreur = ERREUR_CE_VALEUR_INCOMPATIBLE;
        if (nErreur == 0)
            v.vt = VT_BSTR;
        break;
    case TYPE_POOM_DATE:
    case TYPE_POOM_DATEHEURE:
    {
        DATEHEURE d{};
        bool bDateSeule = false;
        // Returning early leaves v VT_EMPTY.
        if (!bDateHeureDepuisValeur(Valeur, d, bDateSeule))
            return ERREUR_CE_VALEUR_INCOMPATIBLE;
        // A date column keeps the day at midnight.
        if (nType == TYPE_POOM_DATE)
            d.nMillisecondes = 0;
        if (!bDateEnVariant(d, v))
            return ERREUR_CE_VALEUR_INCOMPATIBLE;
        break;
    }
    default:
        return ERREUR_CE_TYPE_COLONNE;
    }
    // VariantClear releases a BSTR that was already allocated before the error.
    if (nErreur != 0)
        VariantClear(&v);
    // A text the heap refused has no error id of its own here.
    return nErreur == VALEUR_CE_MEMOIRE ? ERREUR_CE_VALEUR_INCOMPATIBLE : nErreur;
}

bool bSystemTimeRecherche(const CXValeur& Valeur, uint16_t nType, SYSTEMTIME& Heure)
{
    DATEHEURE d{};
    bool bDateSeule = false;
    // A null value, an unreadable value, or one with year 0 gives no search time.
    if (Valeur.bEstNull() || !bDateHeureDepuisValeur(Valeur, d, bDateSeule) || d.nAnnee == 0)
        return false;
    // A date alone is searched at noon, matching how bDateHeureVersFileTime stores it; a date
    // column then overrides this to midnight.
    if (Valeur.nGetType() == TYPE_DATE || bDateSeule)
        d.nMillisecondes = 12u * 3600u * 1000u;
    if (nType == TYPE_POOM_DATE)
        d.nMillisecondes = 0;
    DateHeureVersSystemTime(d, Heure);
    return true;
}
