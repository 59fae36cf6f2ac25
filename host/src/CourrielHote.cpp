// The host's e-mail records: made from its own strings and string arrays, printed for scripts.
#include "host/CourrielHote.h"

#include "host/InterfaceBinaire.h"
#include "host/ObjetsHote.h"
#include "host/Slots.h"

#include <platform/DeviceRoot.h>

#include <cstdlib>
#include <cstring>

namespace hote
{
namespace
{
// Offsets of the eight text fields. DetruitCourrielHote and bLitCourrielHote walk them in this
// order, and bLitCourrielHote's target table must keep the same order.
constexpr size_t tabTextes[] = {courriel::EXPEDITEUR, courriel::ADRESSE_EXPEDITEUR,
                                courriel::DATE,       courriel::SUJET,
                                courriel::CORPS,      courriel::CORPS_HTML,
                                courriel::TEXTE_1035, courriel::IDENTIFIANT};
// Offsets of the four embedded string arrays, in the order bLitCourrielHote fills tabPieces, tabA,
// tabCc and tabCci.
constexpr size_t tabListes[] = {courriel::PIECES, courriel::A, courriel::CC, courriel::CCI};

uint8_t* pOctets(void* p)
{
    return static_cast<uint8_t*>(p);
}

// Writes through memcpy so the field need not be aligned for int32_t; the bytes are stored in the
// host's native order.
void EcritEntier(void* p, size_t nChamp, int32_t n)
{
    std::memcpy(pOctets(p) + nChamp, &n, sizeof(n));
}

int32_t nLitEntier(const void* p, size_t nChamp)
{
    int32_t n;
    std::memcpy(&n, static_cast<const uint8_t*>(p) + nChamp, sizeof(n));
    return n;
}

// An empty string writes nothing, leaving the slot as calloc zeroed it, and counts as success.
// Otherwise the pointer from pChaineHote is stored even when null, so a failed make leaves a null
// slot and returns false.
bool bTexte(void* p, size_t nChamp, const std::u16string& s)
{
    if (s.empty())
        return true;
    void* pTexte = pChaineHote(s);
    std::memcpy(pOctets(p) + nChamp, &pTexte, sizeof(pTexte));
    return pTexte != nullptr;
}

// The array made by the host's own maker, moved into the record.
bool bListe(void* p, size_t nChamp, const std::vector<std::u16string>& tab)
{
    // An array is made even for an empty vector, so after a successful create every list slot
    // holds one.
    stTableauChaineVM* pTableau = pTableauChainesHote(1, tab);
    if (pTableau == nullptr)
        return false;
    // Only the struct's bytes are copied into the record, and the heap shell is then freed with
    // std::free.
    std::memcpy(pOctets(p) + nChamp, pTableau, sizeof(stTableauChaineVM));
    std::free(pTableau);
    return true;
}

// Wraps the text in double quotes and backslash-escapes quotes and backslashes, so a text a"b
// prints as "a\"b".
std::string sCite(const std::u16string& s)
{
    std::string sSortie = "\"";
    for (char c : PlatformVersUtf8(s))
    {
        // A terminator a component kept in a text shows as \0.
        if (c == 0)
        {
            sSortie += "\\0";
            continue;
        }
        if (c == '"' || c == '\\')
            sSortie += '\\';
        sSortie += c;
    }
    return sSortie + "\"";
}

// The count is printed as given, not taken from the vector: {"x","y"} with 2 gives (2) "x", "y",
// and an empty vector with 0 gives "(0) ".
std::string sListe(const std::vector<std::u16string>& tab, int32_t nNombre)
{
    std::string s;
    for (const auto& sElement : tab)
        s += (s.empty() ? "" : ", ") + sCite(sElement);
    return "(" + std::to_string(nNombre) + ") " + s;
}
} // namespace

void* pCreeCourrielHote(const stCourrielHote& Contenu)
{
    // calloc leaves every pointer field null, which DetruitCourrielHote relies on when a field was
    // never set.
    void* p = std::calloc(1, courriel::TAILLE);
    if (p == nullptr)
        return nullptr;
    // The && chain stops at the first failure, so every later text and list field keeps calloc's
    // zeros.
    bool bReussi = bTexte(p, courriel::EXPEDITEUR, Contenu.sExpediteur) &&
                   bTexte(p, courriel::ADRESSE_EXPEDITEUR, Contenu.sAdresseExpediteur) &&
                   bTexte(p, courriel::DATE, Contenu.sDate) &&
                   bTexte(p, courriel::SUJET, Contenu.sSujet) &&
                   bTexte(p, courriel::CORPS, Contenu.sCorps) &&
                   bTexte(p, courriel::CORPS_HTML, Contenu.sCorpsHtml) &&
                   bTexte(p, courriel::TEXTE_1035, Contenu.sTexte1035) &&
                   bTexte(p, courriel::IDENTIFIANT, Contenu.sIdentifiant);
    bReussi = bReussi && bListe(p, courriel::PIECES, Contenu.tabPieces) &&
              bListe(p, courriel::A, Contenu.tabA) && bListe(p, courriel::CC, Contenu.tabCc) &&
              bListe(p, courriel::CCI, Contenu.tabCci);
    // The integers are stored even on failure; they hold no resources, so the record can still be
    // destroyed below.
    EcritEntier(p, courriel::NB_PIECES, Contenu.nPieces);
    EcritEntier(p, courriel::NB_A, Contenu.nA);
    EcritEntier(p, courriel::NB_CC, Contenu.nCc);
    EcritEntier(p, courriel::NB_CCI, Contenu.nCci);
    EcritEntier(p, courriel::ETAT, Contenu.nEtat);
    EcritEntier(p, courriel::SESSION, Contenu.nSession);
    if (!bReussi)
    {
        // Releases what was made so far; a failed create returns nullptr and leaves the caller
        // nothing to free.
        DetruitCourrielHote(p);
        return nullptr;
    }
    return p;
}

// Accepts only records from pCreeCourrielHote, since the block is released with std::free; null is
// ignored.
void DetruitCourrielHote(void* p)
{
    if (p == nullptr)
        return;
    for (size_t nChamp : tabTextes)
    {
        void* pTexte;
        std::memcpy(&pTexte, pOctets(p) + nChamp, sizeof(pTexte));
        // Called for every text slot, including those left null by empty strings.
        LibereChaineHote(pTexte);
    }
    for (size_t nChamp : tabListes)
    {
        // A record whose array was never made has a null table.
        void* pTable;
        std::memcpy(&pTable, pOctets(p) + nChamp, sizeof(pTable));
        // Slot 4 is called on the array's address in the record only when its first pointer is
        // set.
        if (pTable != nullptr)
            nAppelleSlot<void>(pOctets(p) + nChamp, 4);
    }
    std::free(p);
}

// Stops at the first field that will not read and returns false, leaving Contenu partly filled;
// the integers are read only after every text and list has succeeded.
bool bLitCourrielHote(const void* p, stCourrielHote& Contenu)
{
    const auto* pRecord = static_cast<const uint8_t*>(p);
    std::u16string* tabCibles[] = {&Contenu.sExpediteur, &Contenu.sAdresseExpediteur,
                                   &Contenu.sDate,       &Contenu.sSujet,
                                   &Contenu.sCorps,      &Contenu.sCorpsHtml,
                                   &Contenu.sTexte1035,  &Contenu.sIdentifiant};
    for (size_t i = 0; i < std::size(tabTextes); ++i)
    {
        if (!bLitChaineVM(pRecord + tabTextes[i], *tabCibles[i]))
            return false;
    }
    std::vector<std::u16string>* tabListesCibles[] = {&Contenu.tabPieces, &Contenu.tabA,
                                                      &Contenu.tabCc, &Contenu.tabCci};
    for (size_t i = 0; i < std::size(tabListes); ++i)
    {
        if (!bLitTableauChaines(reinterpret_cast<const stTableauChaineVM*>(pRecord + tabListes[i]),
                                *tabListesCibles[i]))
            return false;
    }
    Contenu.nPieces = nLitEntier(p, courriel::NB_PIECES);
    Contenu.nA = nLitEntier(p, courriel::NB_A);
    Contenu.nCc = nLitEntier(p, courriel::NB_CC);
    Contenu.nCci = nLitEntier(p, courriel::NB_CCI);
    Contenu.nEtat = nLitEntier(p, courriel::ETAT);
    Contenu.nSession = nLitEntier(p, courriel::SESSION);
    return true;
}

std::string sDecritCourrielHote(const void* p)
{
    stCourrielHote c;
    // A record with any unreadable field prints this single line and nothing else.
    if (!bLitCourrielHote(p, c))
        return "  mail: unreadable\n";
    // Identifiers carry the store's random identifier: their length is what a script can check.
    std::string s = "  mail state " + std::to_string(c.nEtat) + ", session " +
                    std::to_string(c.nSession) + ", identifier of " +
                    std::to_string(c.sIdentifiant.size()) + " digits\n";
    s += "  from " + sCite(c.sExpediteur) + " " + sCite(c.sAdresseExpediteur) + ", date " +
         sCite(c.sDate) + "\n";
    s += "  subject " + sCite(c.sSujet) + "\n";
    s += "  body " + sCite(c.sCorps) + ", html " + sCite(c.sCorpsHtml) + "\n";
    // The counts stored in the record are printed, not the list sizes; the blind-copy list and its
    // count are read but never printed.
    s += "  to " + sListe(c.tabA, c.nA) + "\n";
    s += "  cc " + sListe(c.tabCc, c.nCc) + "\n";
    s += "  attachments " + sListe(c.tabPieces, c.nPieces) + "\n";
    // The 0x1035 line appears only when that text is non-empty.
    if (!c.sTexte1035.empty())
        s += "  0x1035 " + sCite(c.sTexte1035) + "\n";
    return s;
}

} // namespace hote
