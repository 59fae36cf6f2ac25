// A Pocket Outlook table over the items of its folder.
#include "CTablePOOM.h"

#include "CVolumePOOM.h"
#include "ErreursCE.h"
#include "ValeursCE.h"
#include "ValeursPOOM.h"

#include <runtime/errors/CXError.h>
#include <runtime/text/Collation.h>
#include <runtime/values/CXValeur.h>

#include <platform/Error.h>
#include <platform/Locale.h>
#include <platform/PocketOutlook.h>
#include <platform/Text.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string>

namespace
{
// Bit of a search option that asks for a starts-with search: bRecherche accepts it only on text
// columns, restricts with ">=" and sorts, and bLitPosition then ends the walk at the first item
// that no longer starts with the text.
constexpr uint32_t OPTION_COMMENCE_PAR = 0x200;
// Reads of the property slots: no current item gives an empty value rather than an error.
constexpr uint32_t OPTION_PROPRIETE = 0x8000;
// The position of the last item, whatever the count (a negative position goes to the item access
// as it is).
constexpr int32_t POSITION_DERNIERE = INT32_MIN;

// An identifier without a column name, as messages show it.
CXChaineW sIdentifiant(CEPROPID nPropId)
{
    // Eleven characters: "0x", eight uppercase hex digits with the most significant nibble first
    // (shift 28 at i = 0), and the terminator; for example 0x1234ABCD gives "0x1234ABCD".
    char16_t sz[11] = u"0x";
    for (int i = 0; i < 8; ++i)
        sz[2 + i] = u"0123456789ABCDEF"[(nPropId >> (28 - 4 * i)) & 0xF];
    sz[10] = 0;
    return CXChaineW(sz);
}

// Zero stands for "no identifier" both for a null item and for a failed read, so callers such as
// nChercheCourant treat it as not found.
LONG nOid(IPOutlookItem* pItem)
{
    LONG oid = 0;
    if (pItem != nullptr && FAILED(pItem->get_Oid(&oid)))
        oid = 0;
    return oid;
}

// A BSTR of a text, null when the heap refused it.
BSTR bstrDe(const CXChaineW& s)
{
    // The length comes from the string, so the BSTR copies exactly nLongueur characters.
    return SysAllocStringLen(s.pszGet(), static_cast<UINT>(s.nLongueur()));
}

// The language type of an empty value, by the property's CE type (texts for the others).
uint16_t nTypeCEVide(CEPROPID nPropId)
{
    // nCodeTypeCE answering 0 marks a CE type the component has no code for; such a property reads
    // as an empty text.
    const uint16_t nType = TypeFromPropID(nPropId);
    return nCodeTypeCE(nType) != 0 ? nType : static_cast<uint16_t>(CEVT_LPWSTR);
}
} // namespace

// A value written to a column and not yet saved, keyed by property id; bEcritColonne replaces an
// existing entry, so each id has at most one entry.
struct CTablePOOM::stEnAttente
{
    QZ_ALLOCATION_TAS
    stEnAttente(CEPROPID n, const CXValeur& v) : nPropId(n), Valeur(v) {}
    CEPROPID nPropId;
    CXValeur Valeur;
};

CTablePOOM::CTablePOOM(CVolumePOOM* pVolume, CXError* pErreur, const char16_t* pszNom,
                       const stGenrePOOM& Genre, IPOutlookApp* pApplication)
    : CTableBaseCE(pVolume, pErreur, pszNom), m_pVolumePOOM(pVolume), m_Genre(Genre),
      m_pApplication(pApplication)
{
    // The table keeps the application for its whole life; the destructor releases this reference
    // after Ferme.
    m_pApplication->AddRef();
}

CTablePOOM::~CTablePOOM()
{
    // Ferme runs first, so the folder and items obtained through the application are released
    // before it is.
    Ferme();
    m_pApplication->Release();
}

void CTablePOOM::Detruit(uint32_t nDrapeaux)
{
    // The destructor always runs; bit 0 of nDrapeaux also frees the memory.
    this->CTablePOOM::~CTablePOOM();
    if (nDrapeaux & 1)
        operator delete(this);
}

bool CTablePOOM::bOuvre()
{
    // On failure Ferme releases whatever was already obtained (the folder when only get_Items
    // failed), and the error carries the HRESULT.
    HRESULT hr = m_pApplication->GetDefaultFolder(m_Genre.nDossier, &m_pDossier);
    if (SUCCEEDED(hr))
        hr = m_pDossier->get_Items(&m_pItems);
    if (FAILED(hr))
    {
        Ferme();
        return bEchec(ERREUR_CE_OUVERTURE_TABLE, hr);
    }
    m_bOuverte = true;
    return true;
}

void CTablePOOM::Ferme()
{
    // The current item goes first, so FinRecherche finds no current item and skips the walk that
    // would find its position again among all items.
    LacheCourant();
    FinRecherche();
    if (m_pItems != nullptr)
        m_pItems->Release();
    if (m_pDossier != nullptr)
        m_pDossier->Release();
    m_pItems = nullptr;
    m_pDossier = nullptr;
    m_nPosition = 0;
    m_bOuverte = false;
}

bool CTablePOOM::bVerifieOuverte()
{
    if (m_bOuverte)
        return true;
    m_pErreur->SetErreur(ERREUR_CE_TABLE_PAS_OUVERTE, m_sNom.pszGet());
    return false;
}

bool CTablePOOM::bEchec(uint32_t nIdErreur, HRESULT hr)
{
    m_pErreur->SetErreur(nIdErreur, m_sNom.pszGet());
    m_pErreur->SetErreurSysteme(hr);
    return false;
}

IPOutlookItemCollection* CTablePOOM::pCollection() const
{
    // While a search runs, positions, counts, reads and removals count within the restricted
    // items; otherwise within all of them.
    return m_pRestreinte != nullptr ? m_pRestreinte : m_pItems;
}

void CTablePOOM::LacheCourant()
{
    if (m_pCourant != nullptr)
    {
        // Each drop of a current item clears the volume's cache for this table.
        m_pVolumePOOM->VideCache(m_Genre.pszTable);
        m_pCourant->Release();
        m_pCourant = nullptr;
    }
    // Unsaved written values belong to the current item: moving to another item discards them.
    OublieEnAttente();
}

void CTablePOOM::OublieEnAttente()
{
    // The entries are owned by the array; it is then set up empty again so that later writes can
    // append.
    for (int32_t i = 0; i < m_tabEnAttente.nGetNombre(); ++i)
        delete m_tabEnAttente.Element<stEnAttente*>(i);
    m_tabEnAttente.Libere();
    m_tabEnAttente.Init(sizeof(stEnAttente*), 10, 30);
}

int32_t CTablePOOM::nIndiceEnAttente(CEPROPID nPropId) const
{
    for (int32_t i = 0; i < m_tabEnAttente.nGetNombre(); ++i)
    {
        if (m_tabEnAttente.Element<stEnAttente*>(i)->nPropId == nPropId)
            return i;
    }
    return -1;
}

IPOutlookItem* CTablePOOM::pItemA(int32_t nPosition, uint32_t nIdErreur)
{
    IPOutlookItem* pItem = nullptr;
    // Positions are 1-based here (bLitPosition reads 1 as the first); a failure sets the given
    // error with the HRESULT and answers null.
    const HRESULT hr = pCollection()->Item(nPosition, &pItem);
    if (FAILED(hr))
    {
        bEchec(nIdErreur, hr);
        return nullptr;
    }
    return pItem;
}

int32_t CTablePOOM::nChercheCourant()
{
    // Walks positions 1 to the count, fetching each item and comparing identifiers, so the cost
    // grows with the table; items that fail to load are skipped, and 0 is answered when there is
    // no current item, no identifier, no count or no match.
    const LONG oid = nOid(m_pCourant);
    int nNombre = 0;
    if (oid == 0 || FAILED(pCollection()->get_Count(&nNombre)))
        return 0;
    for (int i = 1; i <= nNombre; ++i)
    {
        IPOutlookItem* pItem = nullptr;
        if (FAILED(pCollection()->Item(i, &pItem)))
            continue;
        const bool bTrouve = nOid(pItem) == oid;
        pItem->Release();
        if (bTrouve)
            return i;
    }
    return 0;
}

void CTablePOOM::FinRecherche()
{
    // Leaving the restriction changes what positions count, so the current item's position is
    // found again below.
    m_pColonneRecherche = nullptr;
    m_sRecherche.Vide();
    m_nOptionRecherche = 0;
    if (m_pRestreinte == nullptr)
        return;
    m_pRestreinte->Release();
    m_pRestreinte = nullptr;
    // The position counted in the restricted items: found again among all of them.
    m_nPosition = m_pCourant != nullptr ? nChercheCourant() : 0;
}

bool CTablePOOM::bLitRecherche(uint32_t nGenre, int32_t nValeur)
{
    if (!bVerifieOuverte())
        return false;
    // Every seek but a relative one ends the search, so its positions count among all items; a
    // relative seek keeps walking the restricted, sorted items.
    if (nGenre != CEDB_SEEK_CURRENT)
        FinRecherche();
    switch (nGenre)
    {
    case CEDB_SEEK_CEOID:
        // A value of 0 keeps the current item, or reads the first when there is none; any other
        // value is taken as a position, not an identifier.
        if (nValeur == 0 && m_pCourant != nullptr)
            return true;
        return bLitPosition(nValeur == 0 ? 1 : nValeur);
    case CEDB_SEEK_BEGINNING:
        return bLitPosition(1);
    case CEDB_SEEK_END:
        // POSITION_DERNIERE is replaced by the count in bLitPosition, so an empty table gives a
        // positioning error.
        return bLitPosition(POSITION_DERNIERE);
    case CEDB_SEEK_CURRENT:
    {
        // A current item whose position was forgotten (after an add) is found again, so that
        // reading on goes from it.
        if (m_nPosition == 0 && m_pCourant != nullptr)
            m_nPosition = nChercheCourant();
        if (m_nPosition == 0)
            return bLitPosition(1);
        // Summed in 64 bits so that no offset can overflow: position 3 with -5 gives -2, read as 0
        // (no current item, success); position 5 with INT32_MAX is clamped to INT32_MAX, which
        // exceeds any count and fails.
        const int64_t nPosition = int64_t{m_nPosition} + nValeur;
        // Before the first: no current item; beyond any count: past the last.
        return bLitPosition(
            nPosition <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(nPosition, INT32_MAX)));
    }
    default:
        return false;
    }
}

bool CTablePOOM::bLitPosition(int32_t nPosition)
{
    // Dropping the current item also discards its unsaved written values, even when the read then
    // fails.
    LacheCourant();
    // Position 0 means before the first item: success with no current item.
    if (nPosition == 0)
    {
        m_nPosition = 0;
        return true;
    }
    int nNombre = 0;
    const HRESULT hr = pCollection()->get_Count(&nNombre);
    if (FAILED(hr))
        return bEchec(ERREUR_CE_POSITIONNEMENT, hr);
    if (nPosition == POSITION_DERNIERE)
        nPosition = nNombre;
    // An empty collection or a position past the last leaves no current item and answers a
    // positioning error.
    if (nNombre == 0 || nPosition > nNombre)
    {
        m_pErreur->SetErreur(ERREUR_CE_POSITIONNEMENT, m_sNom.pszGet());
        return false;
    }
    IPOutlookItem* pItem = pItemA(nPosition, ERREUR_CE_LECTURE);
    if (pItem == nullptr)
        return false;
    m_pCourant = pItem;
    m_nPosition = nPosition;
    // Equality searches need no test: the restriction already holds only matching items.
    if (m_pColonneRecherche == nullptr || !(m_nOptionRecherche & OPTION_COMMENCE_PAR))
        return true;
    // A starts-with search stops at the first item that does not start with its text, compared
    // as the restriction and the sort compare (ignoring case), so that the stop falls where the
    // sorted prefix range ends.
    VARIANT v;
    VariantInit(&v);
    // A missing value or one that is not a text fails the test and ends the walk.
    const bool bLu = m_pCourant->GetProperty(m_pColonneRecherche->pszAccesseur(), &v) == S_OK &&
                     v.vt == VT_BSTR && v.bstrVal != nullptr;
    const size_t n = m_sRecherche.nLongueur();
    // Compares only the first n characters of the value: with search text "Du", "dupont" passes
    // and "Eric" fails; a value shorter than the text fails, and an empty text passes any text
    // value.
    const bool bCommence =
        bLu && SysStringLen(v.bstrVal) >= n &&
        (n == 0 ||
         CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, v.bstrVal, static_cast<int>(n),
                        m_sRecherche.pszGet(), static_cast<int>(n)) == CSTR_EQUAL);
    VariantClear(&v);
    if (bCommence)
        return true;
    // The failing item is released but m_nPosition stays on it.
    LacheCourant();
    m_pErreur->SetErreur(ERREUR_CE_ENREGISTREMENT_INTROUVABLE, m_sNom.pszGet());
    return false;
}

int32_t CTablePOOM::nNumEnr()
{
    if (!bVerifieOuverte())
        return -1;
    if (m_pCourant == nullptr)
    {
        m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT, m_sNom.pszGet());
        return -1;
    }
    // After an add the position is 0, so it is found again by walking; -1 when the item is not
    // among the collection's items.
    if (m_nPosition == 0)
        m_nPosition = nChercheCourant();
    return m_nPosition != 0 ? m_nPosition : -1;
}

int32_t CTablePOOM::nNbEnr()
{
    if (!bVerifieOuverte())
        return -1;
    int nNombre = 0;
    // During a search this counts only the matching items.
    const HRESULT hr = pCollection()->get_Count(&nNombre);
    if (FAILED(hr))
    {
        bEchec(ERREUR_CE_POSITIONNEMENT, hr);
        return -1;
    }
    return nNombre;
}

bool CTablePOOM::bAnnuleRecherche()
{
    if (!bVerifieOuverte())
        return false;
    FinRecherche();
    return true;
}

const stColonnePOOM* CTablePOOM::pResoutColonne(const stRefColonneCE& Ref)
{
    const stColonnePOOM* pColonne = nullptr;
    switch (Ref.nGenre)
    {
    // Columns are addressed only by name or identifier; both go through the kind's column
    // descriptions.
    case stRefColonneCE::POSITION:
        m_pErreur->SetErreur(ERREUR_CE_COLONNES_NUMEROTEES, m_sNom.pszGet());
        return nullptr;
    case stRefColonneCE::NOM:
        pColonne = pColonnePOOM(m_Genre, Ref.pszNom);
        if (pColonne == nullptr)
            m_pErreur->SetErreur(ERREUR_CE_COLONNE_INCONNUE, m_sNom.pszGet(), Ref.pszNom);
        return pColonne;
    case stRefColonneCE::IDENTIFIANT:
        pColonne = pColonnePOOMId(m_Genre, Ref.nPropId);
        if (pColonne == nullptr)
            m_pErreur->SetErreur(ERREUR_CE_COLONNE_INCONNUE, m_sNom.pszGet(),
                                 sIdentifiant(Ref.nPropId).pszGet());
        return pColonne;
    }
    return nullptr;
}

bool CTablePOOM::bInfoColonne(const stRefColonneCE& Ref, uint32_t nGenre, CXValeur& Resultat)
{
    if (!bVerifieOuverte())
        return false;
    const stColonnePOOM* pColonne = pResoutColonne(Ref);
    if (pColonne == nullptr)
        return false;
    int32_t nErreur = 0;
    switch (nGenre)
    {
    case INFO_COLONNE_TYPE:
        // The same code conversion as below: a type without a code is reported with the property
        // id and CE type instead of answering 0.
        if (nCodeTypeCE(TypeFromPropID(pColonne->nPropId)) == 0)
        {
            m_pErreur->SetErreur(ERREUR_CE_TYPE_COLONNE, m_sNom.pszGet(), pColonne->nPropId,
                                 static_cast<int32_t>(TypeFromPropID(pColonne->nPropId)));
            return false;
        }
        nErreur = Resultat.SetEntier_4(nCodeTypeCE(TypeFromPropID(pColonne->nPropId)));
        break;
    case INFO_COLONNE_IDENTIFIANT:
        nErreur = Resultat.SetEntierSansSigne_4(pColonne->nPropId);
        break;
    default:
        // Any other kind of information answers the column's name.
        nErreur = Resultat.SetChaine(pColonne->pszNom);
        break;
    }
    // A nonzero answer from the setter means the value could not be stored; bEchecMemoire's answer
    // is then returned.
    return nErreur == 0 || bEchecMemoire();
}

bool CTablePOOM::bColonne(const stRefColonneCE& Ref, uint32_t nOption, CXValeur& Resultat)
{
    if (!bVerifieOuverte())
        return false;
    // The "OID" name is checked before any column lookup; without a current item the result is
    // still set, to -1, along with the error.
    if (Ref.nGenre == stRefColonneCE::NOM && nCompareChaine(Ref.pszNom, u"OID", 1) == 0)
    {
        Resultat.SetEntier_4(m_pCourant != nullptr ? nOid(m_pCourant) : -1);
        if (m_pCourant != nullptr)
            return true;
        m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT, m_sNom.pszGet());
        return false;
    }
    const stColonnePOOM* pColonne = pResoutColonne(Ref);
    if (pColonne == nullptr)
        return false;
    // A written value is read back before the item, so reads see writes that are not saved yet; a
    // failed copy answers false without setting an error.
    if (const int32_t n = nIndiceEnAttente(pColonne->nPropId); n >= 0)
        return Resultat.nCopie(m_tabEnAttente.Element<stEnAttente*>(n)->Valeur) == 0;
    if (m_pCourant == nullptr)
    {
        if (nOption & OPTION_PROPRIETE)
            return nValeurDepuisCE(nullptr, nTypeCEVide(pColonne->nPropId), nOption, Resultat) == 0;
        m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT, m_sNom.pszGet());
        return false;
    }
    VARIANT v;
    VariantInit(&v);
    HRESULT hr;
    // Recurrence is read through the appointment interface rather than as a property; on an item
    // that is not an appointment QueryInterface fails and hr reports it.
    if (pColonne->nPropId == PROP_POOM_RECURRENCE)
    {
        // Whether the appointment recurs.
        IAppointment* pRendezVous = nullptr;
        hr = m_pCourant->QueryInterface(IID_IAppointment, reinterpret_cast<void**>(&pRendezVous));
        if (SUCCEEDED(hr))
        {
            hr = pRendezVous->get_IsRecurring(&v.boolVal);
            v.vt = VT_BOOL;
            pRendezVous->Release();
        }
    }
    else
    {
        hr = m_pCourant->GetProperty(pColonne->pszAccesseur(), &v);
    }
    // Converted before hr is checked so that VariantClear runs on every path; S_FALSE is accepted
    // as a read.
    const bool bConverti = bValeurDepuisVariant(v, hr, pColonne->nType, nOption, Resultat);
    VariantClear(&v);
    // A failed read is reported before a failed conversion.
    if (hr != S_OK && hr != S_FALSE)
        return bEchec(ERREUR_CE_LECTURE, hr);
    if (!bConverti)
    {
        m_pErreur->SetErreur(ERREUR_CE_TYPE_COLONNE, m_sNom.pszGet(), pColonne->nPropId,
                             static_cast<int32_t>(pColonne->nType));
        return false;
    }
    return true;
}

// The text-copy flag is ignored: the value is always copied into a pending entry.
bool CTablePOOM::bEcritColonne(const stRefColonneCE& Ref, const CXValeur& Valeur, bool)
{
    if (!bVerifieOuverte())
        return false;
    const stColonnePOOM* pColonne = pResoutColonne(Ref);
    if (pColonne == nullptr)
        return false;
    // Kept as it is: the conversion happens when the item is saved.
    if (const int32_t n = nIndiceEnAttente(pColonne->nPropId); n >= 0)
    {
        // Rewriting a column replaces its pending value in place.
        if (m_tabEnAttente.Element<stEnAttente*>(n)->Valeur.nCopie(Valeur) == 0)
            return true;
    }
    else
    {
        auto* pEnAttente = new stEnAttente(pColonne->nPropId, Valeur);
        if (pEnAttente != nullptr && m_tabEnAttente.nAjoute(&pEnAttente) != 0)
            return true;
        delete pEnAttente;
    }
    // Both a refused copy and a refused entry are reported as a write error with E_OUTOFMEMORY.
    return bEchec(ERREUR_CE_ECRITURE, static_cast<HRESULT>(E_OUTOFMEMORY));
}

bool CTablePOOM::bEnregistre(IPOutlookItem& Item, bool bNouveau)
{
    const int32_t nNombre = m_tabEnAttente.nGetNombre();
    // One slot more than the pending count, so the allocation is never of zero elements; the init
    // and clear loops cover that extra slot.
    auto* tabVariants = new (std::nothrow) VARIANT[static_cast<size_t>(nNombre) + 1];
    if (tabVariants == nullptr)
        return bEchec(ERREUR_CE_ECRITURE, static_cast<HRESULT>(E_OUTOFMEMORY));
    for (int32_t i = 0; i <= nNombre; ++i)
        VariantInit(&tabVariants[i]);
    // Clears every slot, used or not, and frees the array; run on each exit after the allocation.
    auto Libere = [&] {
        for (int32_t i = 0; i <= nNombre; ++i)
            VariantClear(&tabVariants[i]);
        delete[] tabVariants;
    };
    // Every value converted before any reaches the item: a refused one changes nothing.
    for (int32_t i = 0; i < nNombre; ++i)
    {
        const stEnAttente& e = *m_tabEnAttente.Element<stEnAttente*>(i);
        // Each pending id came from a column resolved when it was written.
        const stColonnePOOM* pColonne = pColonnePOOMId(m_Genre, e.nPropId);
        const uint32_t nErreur = nVariantDepuisValeur(e.Valeur, pColonne->nType, tabVariants[i]);
        // A type mismatch names the property and the column's type; other conversion errors are
        // set bare.
        if (nErreur == ERREUR_CE_TYPE_COLONNE)
            m_pErreur->SetErreur(nErreur, m_sNom.pszGet(), e.nPropId,
                                 static_cast<int32_t>(pColonne->nType));
        else if (nErreur != 0)
            m_pErreur->SetErreur(nErreur);
        if (nErreur != 0)
        {
            Libere();
            return false;
        }
        // The all-day flag is set by 1 and cleared by any other number.
        if (e.nPropId == PROP_POOM_JOURNEE_ENTIERE && tabVariants[i].vt == VT_I4)
        {
            // For example 1 gives VARIANT_TRUE, while 0 or 2 give VARIANT_FALSE.
            tabVariants[i].boolVal = tabVariants[i].lVal == 1 ? VARIANT_TRUE : VARIANT_FALSE;
            tabVariants[i].vt = VT_BOOL;
        }
    }
    HRESULT hr = S_OK;
    // Stops at the first failed set; Save is then skipped, though earlier values already sit on
    // the item object.
    for (int32_t i = 0; i < nNombre && SUCCEEDED(hr); ++i)
    {
        const stEnAttente& e = *m_tabEnAttente.Element<stEnAttente*>(i);
        if (e.nPropId == PROP_POOM_RECURRENCE)
        {
            IAppointment* pRendezVous = nullptr;
            IRecurrencePattern* pModele = nullptr;
            hr = Item.QueryInterface(IID_IAppointment, reinterpret_cast<void**>(&pRendezVous));
            if (SUCCEEDED(hr))
            {
                hr = pRendezVous->GetRecurrencePattern(&pModele);
                pRendezVous->Release();
            }
            if (SUCCEEDED(hr))
            {
                // The converted value's lVal is passed as the recurrence type.
                hr = pModele->put_RecurrenceType(tabVariants[i].lVal);
                pModele->Release();
            }
        }
        else
        {
            hr = Item.SetProperty(pColonnePOOMId(m_Genre, e.nPropId)->pszAccesseur(),
                                  &tabVariants[i]);
        }
    }
    // Defaults go only onto new items, after the written values and before Save.
    if (SUCCEEDED(hr) && bNouveau)
        hr = hrDefauts(Item);
    if (SUCCEEDED(hr))
        hr = Item.Save();
    // The variants are freed before hr is checked; on failure the pending values stay for another
    // attempt, and only a successful save forgets them.
    Libere();
    if (FAILED(hr))
        return bEchec(ERREUR_CE_ECRITURE, hr);
    OublieEnAttente();
    return true;
}

HRESULT CTablePOOM::hrDefauts(IPOutlookItem& Item)
{
    // Each default only where the program wrote nothing.
    auto Pose = [&](CEPROPID nPropId, VARTYPE vt, LONG n, DATE d) -> HRESULT {
        if (nIndiceEnAttente(nPropId) >= 0)
            return S_OK;
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        // vt chooses which field carries the value; n is ignored for dates and d for the others.
        if (vt == VT_DATE)
            v.date = d;
        else if (vt == VT_BOOL)
            v.boolVal = n != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        else
            v.lVal = n;
        return Item.SetProperty(pColonnePOOMId(m_Genre, nPropId)->pszAccesseur(), &v);
    };
    HRESULT hr = S_OK;
    // Only calendar and task folders get defaults; any other folder saves with the written values
    // alone.
    switch (m_Genre.nDossier)
    {
    case olFolderCalendar:
        hr = Pose(PROP_POOM_JOURNEE_ENTIERE, VT_BOOL, 0, 0);
        if (SUCCEEDED(hr))
            hr = Pose(0x000F0002, VT_I4, 2, 0);
        if (SUCCEEDED(hr))
            hr = Pose(0x42130003, VT_I4, 0, 0);
        return hr;
    case olFolderTasks:
    {
        constexpr CEPROPID PROP_DEBUT = 0x41040040;
        SYSTEMTIME Maintenant;
        GetLocalTime(&Maintenant);
        DATE dMaintenant = 0;
        // The start default is local time now as a variant DATE, which counts days, so adding 1.0
        // below moves one day at the same hour.
        SystemTimeToVariantTime(&Maintenant, &dMaintenant);
        hr = Pose(0x00260003, VT_I4, 1, 0);
        if (SUCCEEDED(hr))
            hr = Pose(0x45030002, VT_BOOL, 0, 0);
        if (SUCCEEDED(hr))
            hr = Pose(PROP_DEBUT, VT_DATE, 0, dMaintenant);
        if (FAILED(hr))
            return hr;
        // The due date: the start date the item holds, plus one day.
        VARIANT Debut;
        VariantInit(&Debut);
        // The start is read back from the item, so a start the program wrote gives the due date
        // too; when it cannot be read as a date the due date is left unset and hr keeps its
        // earlier success.
        if (Item.GetProperty(pColonnePOOMId(m_Genre, PROP_DEBUT)->pszAccesseur(), &Debut) == S_OK &&
            Debut.vt == VT_DATE)
            hr = Pose(0x41050040, VT_DATE, 0, Debut.date + 1.0);
        VariantClear(&Debut);
        return hr;
    }
    default:
        return S_OK;
    }
}

bool CTablePOOM::bEnregistreCourant()
{
    // The values go into a fresh copy of the current item, which replaces it only once saved:
    // a failure leaves the current item as it was.
    IPOutlookItem* pCopie = nullptr;
    // Fetches the item at the current position again; when the position is unknown, the fetch
    // fails or the identifier differs, the values are written into the current item itself.
    if (m_nPosition == 0)
        m_nPosition = nChercheCourant();
    if (m_nPosition > 0 && SUCCEEDED(pCollection()->Item(m_nPosition, &pCopie)) &&
        nOid(pCopie) != nOid(m_pCourant))
    {
        pCopie->Release();
        pCopie = nullptr;
    }
    if (pCopie == nullptr)
        return bEnregistre(*m_pCourant, false);
    if (!bEnregistre(*pCopie, false))
    {
        pCopie->Release();
        return false;
    }
    // The saved copy replaces the current item at the same position, so m_nPosition stays valid.
    m_pCourant->Release();
    m_pCourant = pCopie;
    m_pVolumePOOM->VideCache(m_Genre.pszTable);
    return true;
}

bool CTablePOOM::bModifie(int32_t nPosition)
{
    if (!bVerifieOuverte())
        return false;
    // Fails with identifier 0 when nothing is pending, whatever the position, and when position 0
    // has no current item.
    if ((nPosition == 0 && m_pCourant == nullptr) || m_tabEnAttente.nGetNombre() == 0)
    {
        m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT_IDENTIFIANT, m_sNom.pszGet(), 0u);
        return false;
    }
    if (nPosition == 0)
        return bEnregistreCourant();
    // A nonzero argument is a 1-based position in the current collection; the pending values are
    // saved into that item.
    IPOutlookItem* pItem = pItemA(nPosition, ERREUR_CE_LECTURE);
    if (pItem == nullptr)
        return false;
    const bool bEnregistre_ = bEnregistre(*pItem, false);
    // The current item, when it is the one changed, shows the saved values.
    if (bEnregistre_ && m_pCourant != nullptr && nOid(pItem) == nOid(m_pCourant))
    {
        m_pCourant->Release();
        m_pCourant = pItem;
        m_pVolumePOOM->VideCache(m_Genre.pszTable);
        return true;
    }
    pItem->Release();
    return bEnregistre_;
}

bool CTablePOOM::bAjoute()
{
    if (!bVerifieOuverte())
        return false;
    // With nothing written, the current item is saved as it is.
    if (m_tabEnAttente.nGetNombre() == 0)
    {
        if (m_pCourant == nullptr)
        {
            m_pErreur->SetErreur(ERREUR_CE_PAS_DE_COLONNES, m_sNom.pszGet());
            return false;
        }
        const HRESULT hr = m_pCourant->Save();
        return SUCCEEDED(hr) || bEchec(ERREUR_CE_ECRITURE, hr);
    }
    // With a current item, the pending values are saved into it; a new item is created only when
    // there is none, as after reading position 0.
    if (m_pCourant != nullptr)
        return bEnregistreCourant();
    IPOutlookItem* pNouveau = nullptr;
    // The new item is added to all items, not to a running restriction.
    const HRESULT hr = m_pItems->Add(&pNouveau);
    if (FAILED(hr))
        return bEchec(ERREUR_CE_ECRITURE, hr);
    // The new item becomes current only once it is saved.
    if (!bEnregistre(*pNouveau, true))
    {
        pNouveau->Release();
        return false;
    }
    m_pCourant = pNouveau;
    // The position is unknown until nChercheCourant finds it, as nNumEnr and relative seeks do.
    m_nPosition = 0;
    return true;
}

bool CTablePOOM::bSupprime(int32_t nPosition)
{
    if (!bVerifieOuverte())
        return false;
    HRESULT hr;
    // A nonzero argument is a position in the current collection; in both cases the current item
    // and its pending values are dropped afterwards.
    if (nPosition != 0)
    {
        hr = pCollection()->Remove(nPosition);
    }
    else
    {
        if (m_pCourant == nullptr)
        {
            m_pErreur->SetErreur(ERREUR_CE_PAS_COURANT, m_sNom.pszGet());
            return false;
        }
        // The error then reports the current item's position, which is 0 when it is not known.
        nPosition = m_nPosition;
        hr = m_pCourant->Delete();
    }
    if (FAILED(hr))
    {
        m_pErreur->SetErreur(ERREUR_CE_SUPPRESSION, nPosition);
        m_pErreur->SetErreurSysteme(hr);
        return false;
    }
    LacheCourant();
    m_nPosition = 0;
    return true;
}

bool CTablePOOM::bRecherche(const stRefColonneCE& Ref, const CXValeur& Valeur, bool,
                            uint32_t nOption)
{
    if (!bVerifieOuverte())
        return false;
    const stColonnePOOM* pColonne = pResoutColonne(Ref);
    if (pColonne == nullptr)
        return false;
    // A column without a name cannot appear in a restriction.
    if (pColonne->pszNom == nullptr)
    {
        m_pErreur->SetErreur(ERREUR_CE_RECHERCHE_COLONNE, m_sNom.pszGet());
        return false;
    }
    if ((nOption & OPTION_COMMENCE_PAR) && TypeFromPropID(pColonne->nPropId) != CEVT_LPWSTR)
    {
        m_pErreur->SetErreur(ERREUR_CE_COMMENCE_PAR, m_sNom.pszGet());
        return false;
    }
    // Each restriction is built on all items, so a new search replaces a running one rather than
    // narrowing it.
    FinRecherche();
    // The restriction: [Name] op "value". The value is refused when it holds a double quote, so
    // that it can never change what the restriction says.
    CXChaineW sTexte;
    CXChaineW sRestriction(u"[");
    sRestriction.Ajoute(pColonne->pszNom);
    if (TypeFromPropID(pColonne->nPropId) == CEVT_FILETIME)
    {
        SYSTEMTIME h;
        char16_t szDate[32];
        char16_t szHeure[32];
        // Dates are written in the user's short date and time without seconds, as the restriction
        // compares them.
        if (!bSystemTimeRecherche(Valeur, pColonne->nType, h) ||
            GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &h, nullptr, szDate, 32) == 0 ||
            GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &h, nullptr, szHeure, 32) == 0)
        {
            m_pErreur->SetErreur(ERREUR_CE_VALEUR_INCOMPATIBLE);
            return false;
        }
        sTexte.Affecte3(szDate, u" ", szHeure);
        sRestriction.Ajoute(u"] = \"");
        sRestriction.Ajoute(sTexte);
        sRestriction.Ajoute(u"\" ");
    }
    else
    {
        CEVALUNION ce = ValeurCEVide();
        // A null value is refused; any other value is converted to text, and the temporary is
        // freed on both paths.
        if (nValeurVersCE(Valeur, CEVT_LPWSTR, true, ce) != 0 || Valeur.bEstNull())
        {
            LibereValeurCE(CEVT_LPWSTR, ce);
            m_pErreur->SetErreur(ERREUR_CE_VALEUR_INCOMPATIBLE);
            return false;
        }
        sTexte = ce.lpwstr;
        LibereValeurCE(CEVT_LPWSTR, ce);
        if (wcschr(sTexte.pszGet(), u'"') != nullptr)
        {
            m_pErreur->SetErreur(ERREUR_CE_VALEUR_INCOMPATIBLE);
            return false;
        }
        // A starts-with search keeps the values from the text onwards and sorts them: for "Du",
        // "Dubois" and "Dupont" come before "Eric", where bLitPosition ends the walk.
        sRestriction.Ajoute((nOption & OPTION_COMMENCE_PAR) ? u"] >= \"" : u"] = \"");
        sRestriction.Ajoute(sTexte);
        sRestriction.Ajoute(u"\"");
    }
    BSTR bstrRestriction = bstrDe(sRestriction);
    HRESULT hr = bstrRestriction != nullptr ? m_pItems->Restrict(bstrRestriction, &m_pRestreinte)
                                            : static_cast<HRESULT>(E_OUTOFMEMORY);
    SysFreeString(bstrRestriction);
    int nNombre = 0;
    if (SUCCEEDED(hr))
        hr = m_pRestreinte->get_Count(&nNombre);
    // Sorted ascending, and only when something matched.
    if (SUCCEEDED(hr) && nNombre > 0)
    {
        CXChaineW sTri;
        sTri.Affecte3(u"[", pColonne->pszNom, u"]");
        BSTR bstrTri = bstrDe(sTri);
        hr = bstrTri != nullptr ? m_pRestreinte->Sort(bstrTri, VARIANT_FALSE)
                                : static_cast<HRESULT>(E_OUTOFMEMORY);
        SysFreeString(bstrTri);
    }
    // A failure or an empty result leaves no current item and no search; the not-found error names
    // the column.
    if (FAILED(hr) || nNombre == 0)
    {
        LacheCourant();
        FinRecherche();
        if (FAILED(hr))
            return bEchec(ERREUR_CE_POSITIONNEMENT, hr);
        m_pErreur->SetErreur(ERREUR_CE_ENREGISTREMENT_INTROUVABLE, pColonne->pszNom);
        return false;
    }
    // The state kept here lets bLitPosition apply the starts-with test and relative seeks walk the
    // restricted items; the first match is then read.
    m_pColonneRecherche = pColonne;
    m_sRecherche = sTexte;
    m_nOptionRecherche = nOption;
    return bLitPosition(1);
}
