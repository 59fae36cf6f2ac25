// Values of the host's database between the columns that hold them and the value records
// components pass: each item type has one storage and one value type.
#include "host/BaseHote.h"

#include "host/ConversionHote.h"
#include "host/TexteEntier.h"
#include "host/ValeurHote.h"

#include <cstring>

namespace hote
{

namespace
{
// Each part of a composite value ends with this unit, the last part included. sValeurComposite
// writes the text this way and bClesComposite reads it back the same way.
constexpr char16_t SEPARATEUR_COMPOSITE = u'\x0001';

// Pads the decimal text on the left with zeros up to nLargeur units. For example, sChiffres(7, 2)
// gives "07", and a text already at least nLargeur long is returned as it is.
std::u16string sChiffres(int64_t n, int nLargeur)
{
    std::u16string s = sTexteEntier(n);
    while (static_cast<int>(s.size()) < nLargeur)
        s.insert(s.begin(), u'0');
    return s;
}

// Reads the bytes as UTF-16 units in the machine's own byte order, two bytes per unit, so an odd
// last byte is dropped. For example, 5 bytes give 2 units.
std::u16string sOctetsEnTexte(const std::vector<uint8_t>& o)
{
    std::u16string s(o.size() / 2, u'\0');
    if (!s.empty())
        std::memcpy(s.data(), o.data(), s.size() * 2);
    return s;
}

// A pivot into a column of the item; false with a reason.
bool bPivotVersCellule(const stRubriqueSchema& Rubrique, const stPivot& v, stCellule& c,
                       std::u16string& sErreur)
{
    // The cell is reset first, so a case that returns early leaves zeros and empty texts beside
    // the stored field. The storage kind comes from the item's schema, not from the pivot.
    c = stCellule{};
    c.nGenre = Rubrique.Stockage();
    const int32_t nType = Rubrique.nTypeValeur();
    uint8_t tabZone[20] = {};
    // Every refusal below reports the item's name and the status number returned by the payload
    // code, and returns false.
    auto Refuse = [&](int32_t nStatut) {
        sErreur =
            u"the value does not fit item " + Rubrique.sNom + u" (" + sTexteEntier(nStatut) + u")";
        return false;
    };
    switch (c.nGenre)
    {
    case eStockage::ENTIER:
    {
        // The value makes a round trip: it is written as a payload of the item's own value type,
        // then read back. The payload code thus decides whether the value fits that type and what
        // it becomes.
        if (const int32_t n = nEcritPayload(v, nType, tabZone); n != STATUT_OK)
            return Refuse(n);
        stPivot Nombre;
        if (const int32_t n = nLitPayload(tabZone, nType, Nombre); n != STATUT_OK)
            return Refuse(n);
        // The read-back pivot counts millionths, and integer division truncates to whole units.
        // For example, 42 000 000 becomes 42.
        c.n = static_cast<int64_t>(Nombre.nMillioniemes / 1'000'000);
        return true;
    }
    case eStockage::REEL:
    {
        // Reals are always written as 8-byte payloads, then the 8 bytes are copied straight into
        // the double.
        if (const int32_t n = nEcritPayload(v, TYPE_REEL8, tabZone); n != STATUT_OK)
            return Refuse(n);
        std::memcpy(&c.d, tabZone, sizeof(c.d));
        // Narrowing to float and widening back makes the stored double equal what a 4-byte item
        // can hold.
        if (nType == TYPE_REEL4)
            c.d = static_cast<float>(c.d);
        return true;
    }
    case eStockage::TEXTE:
    {
        if (nType == TYPE_DATE || nType == TYPE_DATEHEURE)
        {
            // The empty text is the empty date, and so is the empty value a read of an empty
            // date gives (a date without text, a date-time of zeros): it is written back as it
            // was read.
            const bool bDateVide =
                ((v.nGenre == stPivot::TEXTE || v.nGenre == stPivot::DATE) && v.sTexte.empty()) ||
                (v.nGenre == stPivot::DATEHEURE && v.DateHeure.nAnnee == 0 &&
                 v.DateHeure.nMois == 0 && v.DateHeure.nJour == 0 &&
                 v.DateHeure.nMillisecondes == 0);
            // The cell was reset above, so an empty date is stored as the empty text that
            // bCelluleVersValeur turns back into the empty value.
            if (bDateVide)
                return true;
            if (const int32_t n = nEcritPayload(v, nType, tabZone); n != STATUT_OK)
                return Refuse(n);
            if (nType == TYPE_DATE)
            {
                // A date payload is kept as its first 8 UTF-16 units, copied without any
                // conversion.
                c.s.assign(reinterpret_cast<const char16_t*>(tabZone), 8);
                return true;
            }
            stDateHeure d;
            std::memcpy(&d, tabZone, sizeof(d));
            // A date-time is stored as 17 digits: year(4), month, day, hours, minutes, seconds (2
            // each) and milliseconds (3). For example, nMillisecondes 45296789 gives the time part
            // 123456789, that is 12:34:56.789.
            c.s = sChiffres(d.nAnnee, 4) + sChiffres(d.nMois, 2) + sChiffres(d.nJour, 2) +
                  sChiffres(d.nMillisecondes / 3600000, 2) +
                  sChiffres(d.nMillisecondes / 60000 % 60, 2) +
                  sChiffres(d.nMillisecondes / 1000 % 60, 2) +
                  sChiffres(d.nMillisecondes % 1000, 3);
            return true;
        }
        c.s = sTextePivot(v);
        // The length is counted in UTF-16 units. A size of 0 or less sets no limit.
        if (Rubrique.nTaille > 0 && c.s.size() > static_cast<size_t>(Rubrique.nTaille))
            return Refuse(STATUT_INDISPONIBLE);
        return true;
    }
    case eStockage::OCTETS:
    {
        // A text memo keeps its text as UTF-16 bytes.
        const std::u16string s = sTextePivot(v);
        // Two bytes per UTF-16 unit, in the machine's byte order. sOctetsEnTexte reads them back
        // the same way.
        c.o.resize(s.size() * 2);
        if (!s.empty())
            std::memcpy(c.o.data(), s.data(), c.o.size());
        return true;
    }
    }
    // Reached only for a storage kind outside the four cases. Then false is returned and sErreur
    // is left untouched, so callers fall back on their own message.
    return false;
}

// Gives the text of a cell as it appears inside a composite value.
std::u16string sCelluleEnTexte(const stCellule& c)
{
    switch (c.nGenre)
    {
    case eStockage::ENTIER:
        return sTexteEntier(c.n);
    case eStockage::REEL:
    {
        // Reals go through the pivot's own text form, so they read the same as any other real
        // converted by sTextePivot.
        stPivot v;
        v.nGenre = stPivot::REEL;
        v.d = c.d;
        return sTextePivot(v);
    }
    case eStockage::TEXTE:
        return c.s;
    case eStockage::OCTETS:
        // Byte cells are read back as UTF-16 text, the inverse of the OCTETS case of
        // bPivotVersCellule.
        return sOctetsEnTexte(c.o);
    }
    return {};
}
} // namespace

// Converts a value record into the cell stored for this item. Type 31 items bypass the pivot and
// keep the record's raw bytes. Every other value is read into a pivot and converted by
// bPivotVersCellule. Each failure sets sErreur.
bool CBaseHote::bValeurVersCellule(const stRubriqueSchema& Rubrique, const void* pValeur,
                                   stCellule& c, std::u16string& sErreur)
{
    if (pValeur == nullptr)
    {
        sErreur = u"no value";
        return false;
    }
    if (Rubrique.nType == 31)
    {
        // Binary items and binary memos take the record's raw bytes.
        c = stCellule{};
        c.nGenre = eStockage::OCTETS;
        if (!bLitOctetsValeur(pValeur, c.o))
        {
            sErreur = u"the value has no bytes";
            return false;
        }
        return true;
    }
    uint16_t nTypeMot;
    stPivot v;
    // The word type returned by bLitValeur is not used here; only the pivot matters.
    if (!bLitValeur(pValeur, nTypeMot, v))
    {
        sErreur = u"a value the host does not read";
        return false;
    }
    return bPivotVersCellule(Rubrique, v, c, sErreur);
}

bool CBaseHote::bCelluleVersValeur(const stRubriqueSchema& Rubrique, const stCellule& c,
                                   void* pValeur)
{
    // Builds a pivot from the cell and lets bPoseValeur write it as the item's value type. The
    // status it returns is ignored, and only its true or false answer is passed on.
    const int32_t nType = Rubrique.nTypeValeur();
    int32_t nStatut = 0;
    stPivot v;
    switch (c.nGenre)
    {
    case eStockage::ENTIER:
        // The product is computed in i128 because a large int64 times 1 000 000 does not fit in 64
        // bits. For example, 42 becomes 42 000 000 millionths.
        v.nMillioniemes = static_cast<i128>(c.n) * 1'000'000;
        return bPoseValeur(pValeur, v, nType, nStatut);
    case eStockage::REEL:
        v.nGenre = stPivot::REEL;
        v.d = c.d;
        return bPoseValeur(pValeur, v, nType, nStatut);
    case eStockage::TEXTE:
        // An empty date text becomes the empty value of the type. Reading that value back gives
        // the empty date that bPivotVersCellule keeps as it is.
        if (c.s.empty() && (nType == TYPE_DATE || nType == TYPE_DATEHEURE))
            return bPoseVide(pValeur, nType);
        v.nGenre = stPivot::TEXTE;
        v.sTexte = c.s;
        return bPoseValeur(pValeur, v, nType, nStatut);
    case eStockage::OCTETS:
        // Binary memos are not handed out as values here; this path always returns false for them.
        if (Rubrique.bMemoBinaire())
            return false;
        // For this type the bytes are decoded to UTF-16 first. The size passed is the text's byte
        // count, so an odd trailing byte is left out.
        if (nType == TYPE_CHAINEVM)
        {
            const std::u16string s = sOctetsEnTexte(c.o);
            return bPoseDetenu(pValeur, nType, s.data(), s.size() * 2);
        }
        return bPoseDetenu(pValeur, nType, c.o.data(), c.o.size());
    }
    return false;
}

// Splits a composite key value into one cell per sub-item, each converted as text against that
// sub-item's schema. For example, with two sub-items, "12␁AB␁" gives "12" and "AB"; "12␁AB" has
// too few parts and "12␁AB␁x" has too many. Failures go through Echec.
bool CBaseHote::bClesComposite(const stFichierSchema& F, const stRubriqueSchema& Rubrique,
                               const void* pValeur, std::vector<stCellule>& tabCles)
{
    uint16_t nTypeMot;
    stPivot v;
    if (pValeur == nullptr || !bLitValeur(pValeur, nTypeMot, v))
    {
        Echec(u"a composite key value the host does not read");
        return false;
    }
    const std::u16string s = sTextePivot(v);
    // The output is cleared first. On failure it keeps the cells converted before the failing
    // part.
    tabCles.clear();
    size_t nDebut = 0;
    for (int nSous : Rubrique.tabSousRubriques)
    {
        // Each part must end with a separator, so a missing separator after the last part counts
        // as too few parts.
        const size_t nFin = s.find(SEPARATEUR_COMPOSITE, nDebut);
        if (nFin == std::u16string::npos)
        {
            Echec(u"a composite key value of " + Rubrique.sNom + u" with too few parts");
            return false;
        }
        stPivot Partie;
        Partie.nGenre = stPivot::TEXTE;
        Partie.sTexte = s.substr(nDebut, nFin - nDebut);
        stCellule c;
        std::u16string sErreur;
        // Sub-items are numbers in the file's item table, used here without a range check.
        if (!bPivotVersCellule(F.tabRubriques[static_cast<size_t>(nSous)], Partie, c, sErreur))
        {
            Echec(sErreur);
            return false;
        }
        tabCles.push_back(c);
        nDebut = nFin + 1;
    }
    // After the last part, nDebut must sit exactly at the end of the text; anything left over is
    // an extra part.
    if (nDebut != s.size())
    {
        Echec(u"a composite key value of " + Rubrique.sNom + u" with too many parts");
        return false;
    }
    return true;
}

// The composite value of cells (slot 404, and an accessor on a composite item).
std::u16string sValeurComposite(const std::vector<stCellule>& tabCellules)
{
    // An empty list gives an empty text. Otherwise every cell's text is followed by the separator,
    // which is the layout bClesComposite expects.
    std::u16string s;
    for (const stCellule& c : tabCellules)
        s += sCelluleEnTexte(c) + SEPARATEUR_COMPOSITE;
    return s;
}

// Gives code outside this file access to the file-local conversion, with the same results and
// error text.
bool bCelluleDePivot(const stRubriqueSchema& Rubrique, const stPivot& v, stCellule& c,
                     std::u16string& sErreur)
{
    return bPivotVersCellule(Rubrique, v, c, sErreur);
}

} // namespace hote
