// The script runner: a small line parser over the host's calls. Malformed lines are reported,
// never fatal.
#include "host/ScriptHote.h"

#include "host/ActionsSlots.h"
#include "host/AutomationHote.h"
#include "host/ErreurHote.h"

#include "host/BaseHote.h"
#include "host/ConversionHote.h"
#include "host/CourrielHote.h"
#include "host/EnregistrementsMessagerie.h"
#include "host/ObjetsHote.h"
#include "host/ProceduresHote.h"
#include "host/Slots.h"
#include "host/TexteEntier.h"
#include "host/VMHote.h"

#include <platform/DeviceRoot.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace hote
{

namespace
{
// Trims spaces, tabs, CRs and LFs from both ends; an all-blank view gives an empty one.
std::string_view sSansEspaces(std::string_view s)
{
    const size_t nDebut = s.find_first_not_of(" \t\r\n");
    if (nDebut == std::string_view::npos)
        return {};
    const size_t nFin = s.find_last_not_of(" \t\r\n");
    return s.substr(nDebut, nFin - nDebut + 1);
}

// Names are letters, digits and underscores, and points after the first character (property
// names such as "cdbContact.Name"); bytes above 0x7f let accented letters in.
bool bCaractereNom(char c, bool bPremier)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (!bPremier && ((c >= '0' && c <= '9') || c == '.'));
}

// Length of the name at the front of s, 0 when it starts with a digit, a point or another sign;
// "a.b(1)" gives 3.
size_t nLongueurNom(std::string_view s)
{
    size_t n = 0;
    while (n < s.size() && bCaractereNom(s[n], n == 0))
        ++n;
    return n;
}

std::string sCite(const std::u16string& sTexte)
{
    std::string s = "\"";
    for (char c : PlatformVersUtf8(sTexte))
    {
        if (c == '"' || c == '\\')
            s += '\\';
        s += c;
    }
    return s + "\"";
}

// Writes a script value as the script would read it: texts quoted, booleans as true or false,
// reals through the host's pivot text, and integers in decimal, which is also the fallback for any
// other kind.
std::string sFormateValeur(const stValeurHote& Valeur)
{
    switch (Valeur.nGenre)
    {
    case stValeurHote::TEXTE:
        return sCite(Valeur.sTexte);
    case stValeurHote::BOOLEEN:
        return Valeur.nEntier != 0 ? "true" : "false";
    case stValeurHote::REEL:
        return PlatformVersUtf8(sTextePivot(PivotDe(Valeur)));
    case stValeurHote::ENTIER:
        break;
    }
    return std::to_string(Valeur.nEntier);
}

// An integer at the front of s, consumed. The host's common reading decides what it says, so
// that "+-5" is refused here as it is in a text converted for a component.
bool bLitNombre(std::string_view& s, int64_t& n)
{
    // The token is the leading run of signs and digits, which may be empty; s is consumed only
    // when bLitEntier accepts the token.
    const std::string_view sJeton = s.substr(0, s.find_first_not_of("+-0123456789"));
    if (!bLitEntier(std::u16string(sJeton.begin(), sJeton.end()), n))
        return false;
    s.remove_prefix(sJeton.size());
    return true;
}

// One value of the script: integer, "text" with \" and \\ escapes, true or false. Consumes it
// from the front of s.
std::optional<stValeurHote> LitValeur(std::string_view& s)
{
    // On failure s is left untouched, so the caller can report the whole line.
    stValeurHote Valeur;
    if (s.empty())
        return std::nullopt;
    // A text runs to the first unescaped quote; a backslash must be followed by a quote or a
    // backslash, and a text with no closing quote refuses the value.
    if (s[0] == '"')
    {
        std::string sTexte;
        size_t i = 1;
        for (; i < s.size() && s[i] != '"'; ++i)
        {
            if (s[i] == '\\')
            {
                if (++i == s.size() || (s[i] != '"' && s[i] != '\\'))
                    return std::nullopt;
            }
            sTexte += s[i];
        }
        if (i == s.size())
            return std::nullopt;
        Valeur.nGenre = stValeurHote::TEXTE;
        Valeur.sTexte = PlatformDepuisUtf8(sTexte);
        s.remove_prefix(i + 1);
        return Valeur;
    }
    // true and false count only as whole names, so "trueX" or "true.x" is not a boolean and goes
    // on to the number reading.
    for (const auto& [sMot, bValeur] : {std::pair{"true", true}, std::pair{"false", false}})
    {
        const std::string_view sAttendu(sMot);
        if (s.substr(0, sAttendu.size()) == sAttendu && nLongueurNom(s) == sAttendu.size())
        {
            Valeur.nGenre = stValeurHote::BOOLEEN;
            Valeur.nEntier = bValeur ? 1 : 0;
            s.remove_prefix(sAttendu.size());
            return Valeur;
        }
    }
    // A decimal with a point is a real.
    const size_t nJeton = s.find_first_not_of("+-0123456789.");
    const std::string sJeton(s.substr(0, nJeton));
    // A token such as "1.5" or "-.5" goes to strtod, which must use all of it; "1.2.3" or "." is
    // refused.
    if (sJeton.find('.') != std::string::npos)
    {
        char* pFin = nullptr;
        Valeur.dReel = std::strtod(sJeton.c_str(), &pFin);
        if (sJeton.empty() || *pFin != 0)
            return std::nullopt;
        Valeur.nGenre = stValeurHote::REEL;
        s.remove_prefix(sJeton.size());
        return Valeur;
    }
    // Otherwise the token is an integer by the host's own reading, consumed from s by bLitNombre.
    if (!bLitNombre(s, Valeur.nEntier))
        return std::nullopt;
    return Valeur;
}

// A list of items separated by commas, each read from the front of the text by LitUn.
template <typename T, typename F>
std::optional<std::vector<T>> LitListe(std::string_view s, F LitUn)
{
    // Blanks around items and commas are skipped; an empty text gives an empty list, while an item
    // LitUn refuses, a missing comma or a trailing comma make the whole list fail. LitUn must
    // consume its item from the front of the view it is given.
    std::vector<T> tab;
    s = sSansEspaces(s);
    while (!s.empty())
    {
        std::optional<T> Element = LitUn(s);
        if (!Element)
            return std::nullopt;
        tab.push_back(std::move(*Element));
        s = sSansEspaces(s);
        if (s.empty())
            break;
        if (s[0] != ',')
            return std::nullopt;
        s = sSansEspaces(s.substr(1));
        if (s.empty())
            return std::nullopt;
    }
    return tab;
}

// For example 1, "a", true gives an integer, a text and a boolean; an empty text gives no values.
std::optional<std::vector<stValeurHote>> LitArguments(std::string_view s)
{
    return LitListe<stValeurHote>(s, [](std::string_view& sReste) { return LitValeur(sReste); });
}

// A field of a messaging record given in a slot line: name=value, name=[texts], or name#=count
// for a list's count alone.
struct stChampScript
{
    std::string sNom;
    // Set by name#=count: the value is then the list's count and not a field value.
    bool bCompte = false;
    // Empty when the field was given as a bracketed list of texts in tabTextes.
    std::optional<stValeurHote> Valeur;
    std::vector<std::u16string> tabTextes;
};

// One argument of a slot line: a value, an out text ("out"), an out 32-bit integer ("num"), the
// error object ("err"), the script's e-mail record ("mail") or its identifier text ("mailid"),
// a messaging record ("contact", "list", "appointment", "task", with fields in braces) or
// the identifier of the last one printed ("id").
struct stArgumentSlot
{
    // The order of these kinds indexes the names sSlot prints for them, so a new kind needs its
    // name at the same place there.
    enum eGenre
    {
        VALEUR,
        SORTIE,
        SORTIE_ENTIER,
        ERREUR,
        COURRIEL,
        IDENTIFIANT_COURRIEL,
        ENREGISTREMENT, // a messaging record, printed after the call
        IDENTIFIANT,    // "id": the identifier of the last record printed
    } nGenre = VALEUR;
    stValeurHote Valeur;
    // Used only by ENREGISTREMENT arguments, like tabChamps and sSource.
    eGenreEnregistrement nEnregistrement = ENREGISTREMENT_CONTACT;
    std::vector<stChampScript> tabChamps;
    // The record as the script wrote it, echoed in the slot line's header.
    std::string sSource;
};

// "kind" or "kind{field=value, ...}" of a messaging record, consumed from the front of s.
std::optional<stArgumentSlot> LitEnregistrement(std::string_view& s)
{
    // GenreEnregistrement maps the leading name to a record kind; any other name refuses the
    // argument.
    const size_t nNom = nLongueurNom(s);
    const auto Genre = GenreEnregistrement(s.substr(0, nNom));
    if (!Genre)
        return std::nullopt;
    stArgumentSlot Argument;
    Argument.nGenre = stArgumentSlot::ENREGISTREMENT;
    Argument.nEnregistrement = *Genre;
    const std::string_view sDebut = s;
    s.remove_prefix(nNom);
    // A bare kind gives a record with no fields.
    if (s.empty() || s[0] != '{')
    {
        Argument.sSource = std::string(sDebut.substr(0, nNom));
        return Argument;
    }
    // The fields end at the first closing brace, so no text field can hold a }; inside the braces
    // fields are separated by commas.
    const size_t nFin = s.find('}');
    if (nFin == std::string_view::npos)
        return std::nullopt;
    auto tabChamps = LitListe<stChampScript>(
        s.substr(1, nFin - 1), [](std::string_view& sReste) -> std::optional<stChampScript> {
            // A field is name=value, name#=count or name=["a", "b"]; the name must be non-empty,
            // and blanks may stand before # and =.
            stChampScript Champ;
            const size_t n = nLongueurNom(sReste);
            Champ.sNom = std::string(sReste.substr(0, n));
            sReste = sSansEspaces(sReste.substr(n));
            Champ.bCompte = !sReste.empty() && sReste[0] == '#';
            if (Champ.bCompte)
                sReste.remove_prefix(1);
            if (n == 0 || sReste.empty() || sReste[0] != '=')
                return std::nullopt;
            sReste = sSansEspaces(sReste.substr(1));
            // A bracketed list ends at the first ] and may hold only texts.
            if (!sReste.empty() && sReste[0] == '[')
            {
                const size_t nFermant = sReste.find(']');
                const auto tab = nFermant == std::string_view::npos
                                     ? std::nullopt
                                     : LitArguments(sReste.substr(1, nFermant - 1));
                if (!tab)
                    return std::nullopt;
                for (const stValeurHote& Valeur : *tab)
                {
                    if (Valeur.nGenre != stValeurHote::TEXTE)
                        return std::nullopt;
                    Champ.tabTextes.push_back(Valeur.sTexte);
                }
                sReste.remove_prefix(nFermant + 1);
                return Champ;
            }
            Champ.Valeur = LitValeur(sReste);
            // Reals are refused as field values.
            if (!Champ.Valeur || Champ.Valeur->nGenre == stValeurHote::REEL)
                return std::nullopt;
            return Champ;
        });
    if (!tabChamps)
        return std::nullopt;
    Argument.tabChamps = std::move(*tabChamps);
    // The source covers the kind and the braces, so contact{name="A"} is echoed whole.
    Argument.sSource = std::string(sDebut.substr(0, nNom + nFin + 1));
    s.remove_prefix(nFin + 1);
    return Argument;
}

// Slots take at most this many arguments after the object.
constexpr size_t ARGUMENTS_SLOT_MAX = 8;

std::optional<std::vector<stArgumentSlot>> LitArgumentsSlot(std::string_view s)
{
    auto tab =
        LitListe<stArgumentSlot>(s, [](std::string_view& sReste) -> std::optional<stArgumentSlot> {
            stArgumentSlot Argument;
            // Record kinds are tried first, so a name that is a record kind is never read as one
            // of the keywords below.
            if (GenreEnregistrement(sReste.substr(0, nLongueurNom(sReste))))
                return LitEnregistrement(sReste);
            // id counts only as a whole name, so a name like idx is not taken for it.
            if (nLongueurNom(sReste) == 2 && sReste.substr(0, 2) == "id")
            {
                Argument.nGenre = stArgumentSlot::IDENTIFIANT;
                sReste.remove_prefix(2);
                return Argument;
            }
            const size_t nNom = nLongueurNom(sReste);
            // The whole leading name must equal the keyword: for mailid nNom is 6, so it matches
            // mailid and not mail.
            for (const auto& [sMot, nGenre] :
                 {std::pair{"mail", stArgumentSlot::COURRIEL},
                  std::pair{"mailid", stArgumentSlot::IDENTIFIANT_COURRIEL},
                  std::pair{"num", stArgumentSlot::SORTIE_ENTIER}})
            {
                if (sReste.substr(0, nNom) == sMot)
                {
                    Argument.nGenre = nGenre;
                    sReste.remove_prefix(nNom);
                    return Argument;
                }
            }
            // out asks for a text back and err for the component's error object.
            if (nLongueurNom(sReste) == 3 &&
                (sReste.substr(0, 3) == "out" || sReste.substr(0, 3) == "err"))
            {
                Argument.nGenre =
                    sReste[0] == 'o' ? stArgumentSlot::SORTIE : stArgumentSlot::ERREUR;
                sReste.remove_prefix(3);
                return Argument;
            }
            auto Valeur = LitValeur(sReste);
            // Reals have no slot form.
            if (!Valeur || Valeur->nGenre == stValeurHote::REEL)
                return std::nullopt;
            Argument.Valeur = std::move(*Valeur);
            return Argument;
        });
    // More than eight arguments refuse the line, which keeps every call within the widest form
    // nAppelleSlotMots makes.
    if (tab && tab->size() > ARGUMENTS_SLOT_MAX)
        return std::nullopt;
    return tab;
}

// A call by slot with every argument in one machine word: integers and pointers travel alike in
// the registers and stack words of the calling convention.
int32_t nAppelleSlotMots(void* pObjet, int nSlot, const std::vector<uintptr_t>& m)
{
    using U = uintptr_t;
    // Picks the call with exactly m.size() words; callers keep the size at eight or less, and the
    // default case reads eight words.
    switch (m.size())
    {
    case 0:
        return nAppelleSlot<int32_t>(pObjet, nSlot);
    case 1:
        return nAppelleSlot<int32_t>(pObjet, nSlot, m[0]);
    case 2:
        return nAppelleSlot<int32_t>(pObjet, nSlot, m[0], m[1]);
    case 3:
        return nAppelleSlot<int32_t>(pObjet, nSlot, m[0], m[1], m[2]);
    case 4:
        return nAppelleSlot<int32_t>(pObjet, nSlot, m[0], m[1], m[2], m[3]);
    case 5:
        return nAppelleSlot<int32_t>(pObjet, nSlot, m[0], m[1], m[2], m[3], m[4]);
    case 6:
        return nAppelleSlot<int32_t, U, U, U, U, U, U>(pObjet, nSlot, m[0], m[1], m[2], m[3], m[4],
                                                       m[5]);
    case 7:
        return nAppelleSlot<int32_t, U, U, U, U, U, U, U>(pObjet, nSlot, m[0], m[1], m[2], m[3],
                                                          m[4], m[5], m[6]);
    default:
        return nAppelleSlot<int32_t, U, U, U, U, U, U, U, U>(pObjet, nSlot, m[0], m[1], m[2], m[3],
                                                             m[4], m[5], m[6], m[7]);
    }
}

// Values formatted and joined by ", ", as echoed in output headers.
std::string sListe(const std::vector<stValeurHote>& tabValeurs)
{
    std::string s;
    for (const stValeurHote& Valeur : tabValeurs)
        s += (s.empty() ? "" : ", ") + sFormateValeur(Valeur);
    return s;
}
} // namespace

std::string sFormateResultat(const stResultatHote& Resultat)
{
    switch (Resultat.nType)
    {
    case TYPE_BOOLEEN:
        return Resultat.nEntier != 0 ? "true" : "false";
    case TYPE_ENTIER4:
    case TYPE_ENTIER8:
        return std::to_string(Resultat.nEntier);
    case TYPE_TEXTE:
    case TYPE_CHAINEVM:
        return sCite(Resultat.sTexte);
    case TYPE_DATEHEURE:
    {
        const stDateHeure& d = Resultat.DateHeure;
        // nMillisecondes splits into hours, minutes, seconds and milliseconds with the hours not
        // wrapped: 45296789 gives 12:34:56.789.
        const uint32_t n = d.nMillisecondes;
        char sz[64];
        std::snprintf(sz, sizeof(sz), "%04u-%02u-%02u %02u:%02u:%02u.%03u", d.nAnnee, d.nMois,
                      d.nJour, n / 3600000, n / 60000 % 60, n / 1000 % 60, n % 1000);
        return sz;
    }
    case TYPE_VALEUR:
    {
        // The record's type code, then its value as the host writes it.
        const uint16_t nCode = Resultat.nTypeValeur & 0xff;
        // The low byte is the type code and bit 0x100 marks null; only text codes are quoted,
        // other values print as the host wrote them.
        const bool bTexte =
            nCode == TYPE_TEXTE || nCode == TYPE_CHAINEVM || nCode == TYPE_CHAINEVM_ANSI;
        return "[type " + std::to_string(nCode) +
               ((Resultat.nTypeValeur & 0x100) != 0 ? ", null" : "") + "] " +
               (bTexte ? sCite(Resultat.sTexte) : PlatformVersUtf8(Resultat.sTexte));
    }
    default:
        // Any other result type prints only its number.
        return "(type " + std::to_string(Resultat.nType) + ")";
    }
}

// Frees the script's mail, calls slot 6 on each automation object and then on the automation
// service, and withdraws every procedure the script declared, since their lambdas refer to this
// object.
CScriptHote::~CScriptHote()
{
    DetruitCourrielHote(m_pCourriel);
    for (auto& [sNom, pObjet] : m_tabObjets)
        nAppelleSlot<int32_t>(pObjet, 6);
    if (m_pServiceAutomation != nullptr)
        nAppelleSlot<int32_t>(m_pServiceAutomation, 6);
    for (const std::u16string& sNom : m_tabProcedures)
        RetireProcedure(sNom);
}

namespace
{
// A value record as the script prints it.
std::string sFormateEnregistrement(const void* pValeur)
{
    // Null (bit 0x100) prints as null, a text with a nonzero type code is quoted, and any other
    // value goes through the pivot text; a record bLitValeur cannot read prints its type.
    uint16_t nType = 0;
    stPivot Pivot;
    if (!bLitValeur(pValeur, nType, Pivot))
        return "(type " + std::to_string(nType) + ")";
    if ((nType & 0x100) != 0)
        return "null";
    if (Pivot.nGenre == stPivot::TEXTE && (nType & 0xFF) != 0)
        return sCite(Pivot.sTexte);
    return PlatformVersUtf8(sTextePivot(Pivot));
}
} // namespace

// Reads NAME = "text" with nothing after it.
std::string CScriptHote::sCreeAutomation(std::string_view sReste, const std::string& sErreurSyntaxe)
{
    const size_t nNom = nLongueurNom(sReste);
    std::string_view s = sSansEspaces(sReste.substr(nNom));
    if (nNom == 0 || s.empty() || s[0] != '=')
        return sErreurSyntaxe;
    s = sSansEspaces(s.substr(1));
    const auto Nom = LitValeur(s);
    if (!Nom || Nom->nGenre != stValeurHote::TEXTE || !sSansEspaces(s).empty())
        return sErreurSyntaxe;
    const std::string sObjet(sReste.substr(0, nNom));
    const std::string sEntete = "automation " + sObjet + " = " + sCite(Nom->sTexte);
    // The service is asked for once, from the first component whose proxy query gives a non-null
    // answer for 111, and is kept for later lines.
    for (CHoteComposante* p : m_tabComposantes)
    {
        if (m_pServiceAutomation == nullptr && p->Entrees().pfnQueryProxy != nullptr)
            m_pServiceAutomation = p->Entrees().pfnQueryProxy(111);
    }
    // Slot 9 of the service with the text gives the object; a null answer prints ": null" and
    // stores nothing, otherwise the object is kept under NAME for member and event lines.
    void* pObjet = m_pServiceAutomation != nullptr
                       ? nAppelleSlot<void*>(m_pServiceAutomation, 9, Nom->sTexte.c_str())
                       : nullptr;
    if (pObjet == nullptr)
        return sEntete + ": null\n";
    m_tabObjets.emplace_back(sObjet, pObjet);
    return sEntete + "\n";
}

std::string CScriptHote::sMembreAutomation(void* pObjet, const std::string& sObjet,
                                           std::string_view sReste,
                                           const std::string& sErreurSyntaxe)
{
    // ".Member", then "(arguments)", "= value" or nothing.
    const size_t nNom = nLongueurNom(sReste.substr(1));
    // sReste starts at the point after the object's name, so the member starts at index 1; since
    // names take points, OBJ.a.b makes a.b the member.
    if (nNom == 0)
        return sErreurSyntaxe;
    const std::u16string sMembre = PlatformDepuisUtf8(sReste.substr(1, nNom));
    const std::string_view sSuite = sSansEspaces(sReste.substr(1 + nNom));
    std::vector<stValeurHote> tabValeurs;
    enum
    {
        APPEL,
        ECRITURE,
        LECTURE
    } nGenre = LECTURE;
    // The parentheses must close the line; after the member only (...), = value or nothing is
    // accepted.
    if (!sSuite.empty() && sSuite[0] == '(' && sSuite.back() == ')')
    {
        const auto tab = LitArguments(sSuite.substr(1, sSuite.size() - 2));
        if (!tab)
            return sErreurSyntaxe;
        tabValeurs = *tab;
        nGenre = APPEL;
    }
    else if (!sSuite.empty() && sSuite[0] == '=')
    {
        std::string_view s = sSansEspaces(sSuite.substr(1));
        const auto Valeur = LitValeur(s);
        if (!Valeur || !sSansEspaces(s).empty())
            return sErreurSyntaxe;
        tabValeurs.push_back(*Valeur);
        nGenre = ECRITURE;
    }
    else if (!sSuite.empty())
        return sErreurSyntaxe;

    // A fresh error object for each line, read when the call fails and freed at the end.
    void* pErreur = pCreeErreurHote();
    const stContexteOperationHote Contexte = ContexteOperation(pErreur);
    CPileHote Pile;
    // The first record pushed receives the result; the argument records are pushed after it in
    // order.
    void* pResultat = Pile.pEmpile();
    bool bPose = true;
    for (const stValeurHote& Valeur : tabValeurs)
    {
        int32_t nStatut;
        // Texts go as reference-counted strings, the language's strings of automation.
        const int32_t nType =
            Valeur.nGenre == stValeurHote::TEXTE ? int32_t{TYPE_CHAINEVM} : nTypeNaturel(Valeur);
        // Once one argument fails to be set, the later ones are skipped and no call is made, so
        // bOk stays 0.
        bPose = bPose && bPoseValeur(Pile.pEmpile(), PivotDe(Valeur), nType, nStatut);
    }
    std::string sSortie = sObjet + "." + PlatformVersUtf8(sMembre);
    int32_t bOk = 0;
    switch (nGenre)
    {
    case APPEL:
        sSortie += "(" + sListe(tabValeurs) + ")";
        // Slot 16 gets the member name, the stack top, the argument count, 1 and the context; the
        // result is printed only when it answers nonzero.
        bOk = bPose ? nAppelleSlot<int32_t>(pObjet, 16, sMembre.c_str(), Pile.pSommet(),
                                            static_cast<int32_t>(tabValeurs.size()), 1, &Contexte)
                    : 0;
        if (bOk)
            sSortie += " = " + sFormateEnregistrement(pResultat);
        break;
    case ECRITURE:
        // The value lies two records below the top: a record between them.
        sSortie += " = " + sFormateValeur(tabValeurs[0]);
        Pile.pEmpile();
        bOk = bPose
                  ? nAppelleSlot<int32_t>(pObjet, 15, sMembre.c_str(), Pile.pSommet(), 0, &Contexte)
                  : 0;
        break;
    case LECTURE:
        // Slot 18 reads the member into the result record.
        bOk = nAppelleSlot<int32_t>(pObjet, 18, sMembre.c_str(), pResultat, 0,
                                    static_cast<const int32_t*>(nullptr), &Contexte);
        if (bOk)
            sSortie += " = " + sFormateEnregistrement(pResultat);
        break;
    }
    sSortie += "\n";
    if (!bOk)
    {
        // One line per message of the error.
        std::string sMessage = PlatformVersUtf8(LitObjetErreur(pErreur).sMessage);
        // Each CR LF between messages starts a new indented error line.
        for (size_t n; (n = sMessage.find("\r\n")) != std::string::npos;)
            sMessage.replace(n, 2, "\n  error: ");
        sSortie += "  error: " + sMessage + "\n";
    }
    LibereErreurHote(pErreur);
    // Output printed by procedures this call ran comes first, then this line's own.
    return std::exchange(m_sSortieProcedures, {}) + sSortie;
}

std::string CScriptHote::sEvenementAutomation(std::string_view sReste,
                                              const std::string& sErreurSyntaxe)
{
    // "NAME Event Procedure".
    std::string tab[3];
    // Exactly three names, object, event and procedure, with nothing after them.
    for (std::string& sMot : tab)
    {
        sReste = sSansEspaces(sReste);
        const size_t n = nLongueurNom(sReste);
        if (n == 0)
            return sErreurSyntaxe;
        sMot = std::string(sReste.substr(0, n));
        sReste = sReste.substr(n);
    }
    if (!sSansEspaces(sReste).empty())
        return sErreurSyntaxe;
    const std::string sEntete = "event " + tab[0] + " " + tab[1] + " " + tab[2];
    void* pObjet = nullptr;
    // Without a break the last object created under that name wins.
    for (auto& [sNom, p] : m_tabObjets)
    {
        if (sNom == tab[0])
            pObjet = p;
    }
    uintptr_t hProcedure = 0;
    int32_t bTrouve = 0;
    const std::u16string sProcedure = PlatformDepuisUtf8(tab[2]);
    bTrouveProcedure(nullptr, sProcedure.c_str(), 0, &hProcedure, nullptr, &bTrouve);
    // Both the object and a procedure found by bTrouveProcedure are needed before anything is
    // connected.
    if (pObjet == nullptr || bTrouve == 0)
        return sErreurScript(sEntete + ": no such object or procedure");
    void* pErreur = pCreeErreurHote();
    const std::u16string sEvenement = PlatformDepuisUtf8(tab[1]);
    // The block handed to slot 19; the event text and error object it points to stay alive until
    // the call returns.
    struct
    {
        int32_t nMot0;
        const char16_t* pszTexte;
        int32_t nIdentifiant;
        void* pProcedure;
        void* pErreur;
    } Connexion{0, sEvenement.c_str(), -1, reinterpret_cast<void*>(hProcedure), pErreur};
    const int32_t bOk = nAppelleSlot<int32_t>(pObjet, 19, &Connexion);
    std::string sSortie =
        sEntete +
        (bOk ? "\n"
             : ": refused\n  error: " + PlatformVersUtf8(LitObjetErreur(pErreur).sMessage) + "\n");
    LibereErreurHote(pErreur);
    return sSortie;
}

// Runs the script line by line and returns everything it printed; a malformed line adds its error
// to the output and the next line runs.
std::string CScriptHote::sExecute(std::string_view sScript)
{
    std::string sSortie;
    int nLigne = 0;
    auto LigneSuivante = [&](std::string_view& sLigne) {
        if (sScript.empty())
            return false;
        const size_t nFin = sScript.find('\n');
        sLigne = sScript.substr(0, nFin);
        sScript.remove_prefix(nFin == std::string_view::npos ? sScript.size() : nFin + 1);
        ++nLigne;
        return true;
    };
    std::string_view sLigne;
    while (LigneSuivante(sLigne))
    {
        const std::string_view sPropre = sSansEspaces(sLigne);
        // "procedure " needs its space, so a bare procedure line is run as an ordinary line.
        if (sPropre.substr(0, 10) == "procedure ")
        {
            // The procedure's lines run when a component runs it.
            const std::string sNom(sSansEspaces(sPropre.substr(10)));
            const int nDebut = nLigne;
            std::vector<std::string> tabLignes;
            bool bFin = false;
            // Lines are collected up to one reading end or the end of the script; without end, or
            // with a bad name, the procedure is refused and its lines are not run.
            while (!bFin && LigneSuivante(sLigne))
            {
                bFin = sSansEspaces(sLigne) == "end";
                if (!bFin)
                    tabLignes.emplace_back(sSansEspaces(sLigne));
            }
            if (sNom.empty() || nLongueurNom(sNom) != sNom.size() || !bFin)
            {
                m_tabErreurs.push_back("line " + std::to_string(nDebut) + ": syntax error");
                sSortie += m_tabErreurs.back() + "\n";
                continue;
            }
            const std::u16string sLarge = PlatformDepuisUtf8(sNom);
            // The lambda keeps a copy of the lines and the declaration's line number and captures
            // this, so the script must live while the procedure is declared; arguments passed to
            // it are ignored.
            DeclareProcedure(sLarge, [this, tabLignes, nDebut](const std::vector<stValeurHote>&,
                                                               std::optional<stValeurHote>& Retour,
                                                               std::u16string& sErreur) {
                return bExecuteProcedure(tabLignes, nDebut, Retour, sErreur);
            });
            m_tabProcedures.push_back(sLarge);
            sSortie += "procedure " + sNom + "\n";
            continue;
        }
        sSortie += sExecuteLigne(sLigne, nLigne);
    }
    return sSortie;
}

bool CScriptHote::bExecuteProcedure(const std::vector<std::string>& tabLignes, int nDebut,
                                    std::optional<stValeurHote>& Retour, std::u16string& sErreur)
{
    // The lines of the script: the procedure's first line follows its declaration.
    int nLigne = nDebut;
    for (const std::string& sLigne : tabLignes)
    {
        ++nLigne;
        // The first return ends the procedure and later lines do not run; a bare return has no
        // space after trimming and runs as an ordinary line.
        if (sLigne.substr(0, 7) == "return ")
        {
            std::string_view s = sSansEspaces(std::string_view(sLigne).substr(7));
            auto Valeur = LitValeur(s);
            if (!Valeur || !sSansEspaces(s).empty())
            {
                m_tabErreurs.push_back("line " + std::to_string(nLigne) + ": bad return");
                sErreur = PlatformDepuisUtf8(m_tabErreurs.back());
                return false;
            }
            Retour = *Valeur;
            return true;
        }
        // Output goes to m_sSortieProcedures, which the line that caused the call prints before
        // its own output.
        m_sSortieProcedures += "  " + sExecuteLigne(sLigne, nLigne);
    }
    return true;
}

// Takes two texts, the schema path and the database path; an empty answer means the arguments did
// not fit, which the caller turns into a syntax error.
std::string CScriptHote::sBase(std::string_view sArguments)
{
    const auto tabArguments = LitArguments(sArguments);
    if (!tabArguments || tabArguments->size() != 2 ||
        (*tabArguments)[0].nGenre != stValeurHote::TEXTE ||
        (*tabArguments)[1].nGenre != stValeurHote::TEXTE)
        return {};
    // Both are device paths: a script reaches no file outside the device root.
    const std::string sSchema = PlatformCheminNatif((*tabArguments)[0].sTexte.c_str());
    const std::string sBase = PlatformCheminNatif((*tabArguments)[1].sTexte.c_str());
    if (sSchema.empty() || sBase.empty())
        return "database: device paths expected\n";
    // The schema is read whole, 4096 bytes at a time.
    std::FILE* pFichier = std::fopen(sSchema.c_str(), "rb");
    if (pFichier == nullptr)
        return "database: cannot read " + PlatformVersUtf8((*tabArguments)[0].sTexte) + "\n";
    std::string sTexte;
    char tab[4096];
    for (size_t n; (n = std::fread(tab, 1, sizeof(tab), pFichier)) > 0;)
        sTexte.append(tab, n);
    std::fclose(pFichier);
    std::string sErreur;
    // bOuvre parses the schema text and opens the database; its error text is printed after
    // "database: ".
    if (!CBaseHote::Instance().bOuvre(sTexte, sBase, sErreur))
        return "database: " + sErreur + "\n";
    return "database open\n";
}

std::string CScriptHote::sExecuteLigne(std::string_view sLigne, int nLigne)
{
    // A procedure runs inside the call of another line, which goes on after it.
    const int nAvant = std::exchange(m_nLigne, nLigne);
    std::string sSortie = sInterpreteCommande(sLigne);
    // Every path that refuses the line's form answers the same text.
    if (sSortie == sErreurSyntaxe())
        m_tabErreurs.push_back(sSortie.substr(0, sSortie.size() - 1));
    // Restored so that a procedure run during this line leaves the caller's line number for its
    // later errors.
    m_nLigne = nAvant;
    return sSortie;
}

std::string CScriptHote::sErreurScript(const std::string& sTexte)
{
    m_tabErreurs.push_back("line " + std::to_string(m_nLigne) + ": " + sTexte);
    return m_tabErreurs.back() + "\n";
}

std::string CScriptHote::sNomInconnu(const std::string& sNom)
{
    return sErreurScript(sNom + ": unknown function or property");
}

std::string CScriptHote::sErreurSyntaxe() const
{
    return "line " + std::to_string(m_nLigne) + ": syntax error\n";
}

// Dispatches on the leading name; a keyword counts only when the rest fits its form, so "database
// = 1" or "database(1)" go on to the property and function paths.
std::string CScriptHote::sInterpreteCommande(std::string_view sLigne)
{
    sLigne = sSansEspaces(sLigne);
    if (sLigne.empty() || sLigne[0] == '#')
        return {};
    const std::string sErreurSyntaxe = this->sErreurSyntaxe();
    const size_t nNom = nLongueurNom(sLigne);
    if (nNom == 0)
        return sErreurSyntaxe;
    const std::string sNom(sLigne.substr(0, nNom));
    const std::string_view sReste = sSansEspaces(sLigne.substr(nNom));

    if (sNom == "language" && (sReste == "fr" || sReste == "en"))
    {
        for (CHoteComposante* pComposante : m_tabComposantes)
            pComposante->SetLangue(sReste == "en" ? 1 : 0);
        return "language " + std::string(sReste) + "\n";
    }
    // An empty answer from sBase means its arguments did not fit.
    if (sNom == "database" && !sReste.empty() && sReste[0] != '=' && sReste[0] != '(')
    {
        std::string sSortie = sBase(sReste);
        return sSortie.empty() ? sErreurSyntaxe : sSortie;
    }
    if (sNom == "mail" && (sReste.empty() || sReste[0] == '"'))
    {
        std::string sSortie = sCourriel(sReste);
        return sSortie.empty() ? sErreurSyntaxe : sSortie;
    }
    if (sNom == "folder" && !sReste.empty() && sReste[0] == '"')
    {
        std::string_view s = sReste;
        const auto Valeur = LitValeur(s);
        if (!Valeur || !sSansEspaces(s).empty())
            return sErreurSyntaxe;
        CVMHote::Instance().Config().sRepertoire = Valeur->sTexte;
        return "folder " + sCite(Valeur->sTexte) + "\n";
    }
    if (sNom == "message" && !sReste.empty() && sReste[0] != '=' && sReste[0] != '(')
    {
        std::string_view sId = sReste;
        int64_t nId = 0;
        // The id must fit in 32 bits, with nothing after it.
        if (!bLitNombre(sId, nId) || !sId.empty() || nId < std::numeric_limits<int32_t>::min() ||
            nId > std::numeric_limits<int32_t>::max())
            return sErreurSyntaxe;
        std::u16string sTexte;
        // Asks the current component, m_pCourante, for the message text; 0 means it has none.
        if (m_pCourante->nTexteMessage(static_cast<int32_t>(nId), sTexte) == 0)
            return "message " + std::to_string(nId) + ": unknown\n";
        return "message " + std::to_string(nId) + " = " + sCite(sTexte) + "\n";
    }
    if (sNom == "proxy" && !sReste.empty() && sReste[0] != '=' && sReste[0] != '(')
        return sProxy(sReste, sErreurSyntaxe);
    if (sNom == "automation" && !sReste.empty() && sReste[0] != '=' && sReste[0] != '(')
        return sCreeAutomation(sReste, sErreurSyntaxe);
    if (sNom == "event" && !sReste.empty() && sReste[0] != '=' && sReste[0] != '(')
        return sEvenementAutomation(sReste, sErreurSyntaxe);
    // "OBJECT.Member...": names take dots, so the object is the part before the first one.
    for (auto& [sObjet, pObjet] : m_tabObjets)
    {
        // The point check makes OBJ.x match the object OBJ and OBJX.x not match it; objects are
        // tried before the slot keyword and the property paths.
        if (sNom.size() > sObjet.size() && sNom.compare(0, sObjet.size(), sObjet) == 0 &&
            sNom[sObjet.size()] == '.')
            return sMembreAutomation(pObjet, sObjet, sLigne.substr(sObjet.size()), sErreurSyntaxe);
    }
    if (sNom == "slot" && !sReste.empty() && sReste[0] != '=' && sReste[0] != '(')
        return sSlot(sReste, sErreurSyntaxe);
    // A bare name reads a property, name = value writes one and name(args) calls a function;
    // anything else is a syntax error.
    if (sReste.empty())
        return sLecture(sNom);
    std::string sSortie;
    if (sReste[0] == '=')
        sSortie = sEcriture(sNom, sReste.substr(1));
    else if (sReste[0] == '(' && sReste.back() == ')')
        sSortie = sAppel(sNom, sReste.substr(1, sReste.size() - 2));
    // Empty: the arguments or the value did not parse.
    return sSortie.empty() ? sErreurSyntaxe : sSortie;
}

std::string CScriptHote::sProxy(std::string_view sReste, const std::string& sErreurSyntaxe)
{
    int64_t nId = 0;
    if (!bLitNombre(sReste, nId) || !sReste.empty() || nId < std::numeric_limits<int32_t>::min() ||
        nId > std::numeric_limits<int32_t>::max())
        return sErreurSyntaxe;
    const std::string sEntete = "proxy " + std::to_string(nId);
    // Takes an integer id in 32-bit range and asks the current component's proxy query for it; a
    // null query or answer prints ": null" and keeps the previous target.
    const PFN_QUERY_PROXY pfnQuery = m_pCourante->Entrees().pfnQueryProxy;
    void* pObjet = pfnQuery != nullptr ? pfnQuery(static_cast<int32_t>(nId)) : nullptr;
    if (pObjet == nullptr)
        return sEntete + ": null\n";
    // The object the script held before is left as the script left it.
    m_pProxy = pObjet;
    m_nProxy = static_cast<int32_t>(nId);
    m_pComposanteProxy = m_pCourante;
    return sEntete + "\n";
}

// Up to six texts: subject, body, to, cc, bcc and attachments, any missing one being empty; a
// non-text argument makes the answer empty, a syntax error for the caller.
std::string CScriptHote::sCourriel(std::string_view sArguments)
{
    const auto tabArguments = LitArguments(sArguments);
    if (!tabArguments || tabArguments->size() > 6)
        return {};
    std::vector<std::u16string> tabTextes;
    for (const stValeurHote& Valeur : *tabArguments)
    {
        if (Valeur.nGenre != stValeurHote::TEXTE)
            return {};
        tabTextes.push_back(Valeur.sTexte);
    }
    tabTextes.resize(6);
    // Lists are texts separated by ';'.
    auto Liste = [](const std::u16string& s) {
        std::vector<std::u16string> tab;
        // "a;b" gives two entries, "a;" gives a and an empty entry, and an empty text gives none.
        for (size_t nDebut = 0; !s.empty() && nDebut <= s.size();)
        {
            size_t nFin = s.find(u';', nDebut);
            if (nFin == std::u16string::npos)
                nFin = s.size();
            tab.push_back(s.substr(nDebut, nFin - nDebut));
            nDebut = nFin + 1;
        }
        return tab;
    };
    stCourrielHote Contenu;
    Contenu.sSujet = tabTextes[0];
    Contenu.sCorps = tabTextes[1];
    Contenu.tabA = Liste(tabTextes[2]);
    Contenu.tabCc = Liste(tabTextes[3]);
    Contenu.tabCci = Liste(tabTextes[4]);
    Contenu.tabPieces = Liste(tabTextes[5]);
    Contenu.nA = static_cast<int32_t>(Contenu.tabA.size());
    Contenu.nCc = static_cast<int32_t>(Contenu.tabCc.size());
    Contenu.nCci = static_cast<int32_t>(Contenu.tabCci.size());
    Contenu.nPieces = static_cast<int32_t>(Contenu.tabPieces.size());
    void* pCourriel = pCreeCourrielHote(Contenu);
    if (pCourriel == nullptr)
        return "mail: out of memory\n";
    // The old mail is freed only once the new one exists, so a failed creation keeps the previous
    // mail.
    DetruitCourrielHote(m_pCourriel);
    m_pCourriel = pCourriel;
    return tabArguments->empty() ? "mail\n" : "mail(" + sListe(*tabArguments) + ")\n";
}

// Slot numbers run from 0 to 1023 and the arguments must be in parentheses; the header echoes each
// argument, with the keyword for out, num, err, mail, mailid and id.
std::string CScriptHote::sSlot(std::string_view sReste, const std::string& sErreurSyntaxe)
{
    int64_t nSlot = 0;
    std::string_view s = sReste;
    if (!bLitNombre(s, nSlot) || nSlot < 0 || nSlot > 1023)
        return sErreurSyntaxe;
    s = sSansEspaces(s);
    if (s.size() < 2 || s[0] != '(' || s.back() != ')')
        return sErreurSyntaxe;
    const auto tabArguments = LitArgumentsSlot(s.substr(1, s.size() - 2));
    if (!tabArguments)
        return sErreurSyntaxe;
    std::string sEntete = "slot " + std::to_string(nSlot) + "(";
    for (size_t i = 0; i < tabArguments->size(); ++i)
    {
        const stArgumentSlot& Argument = (*tabArguments)[i];
        constexpr const char* tabNoms[] = {"", "out", "num", "err", "mail", "mailid", "", "id"};
        sEntete += (i == 0 ? "" : ", ") + (Argument.nGenre == stArgumentSlot::VALEUR
                                               ? sFormateValeur(Argument.Valeur)
                                           : Argument.nGenre == stArgumentSlot::ENREGISTREMENT
                                               ? Argument.sSource
                                               : std::string(tabNoms[Argument.nGenre]));
    }
    sEntete += ")";
    // Slot lines need a target object from an earlier proxy line.
    if (m_pProxy == nullptr)
        return sErreurScript(sEntete + ": no object (a proxy line first)");
    // A slot the host knows says what it does, so that the output reads without the table.
    if (const char* pszAction = pszActionSlot(m_nProxy, static_cast<int32_t>(nSlot)))
        sEntete = std::string(pszAction) + ": " + sEntete;

    // Texts live until the call returns; out texts are holders of the empty string.
    std::vector<std::u16string> tabTextes;
    // Pointers into these texts are taken as each one is pushed; reserving one per argument keeps
    // a reallocation from moving them before the call.
    tabTextes.reserve(tabArguments->size());
    // One word per argument index; an out or num argument passes the address of its word, which
    // the call fills in.
    std::vector<uintptr_t> tabSorties(tabArguments->size(), 0);
    std::vector<uintptr_t> tabMots;
    std::vector<std::unique_ptr<CEnregistrementHote>> tabEnregistrements;
    void* pErreur = nullptr;
    bool bCourriel = false;
    for (size_t i = 0; i < tabArguments->size(); ++i)
    {
        const stArgumentSlot& Argument = (*tabArguments)[i];
        switch (Argument.nGenre)
        {
        case stArgumentSlot::SORTIE:
        case stArgumentSlot::SORTIE_ENTIER:
            tabMots.push_back(reinterpret_cast<uintptr_t>(&tabSorties[i]));
            break;
        case stArgumentSlot::ERREUR:
            // Fetched once per line from the proxy's component by SLOT_ERREUR, and null if that
            // component has none.
            if (pErreur == nullptr)
                pErreur =
                    m_pComposanteProxy->pGetComposante() != nullptr
                        ? nAppelleSlot<void*>(m_pComposanteProxy->pGetComposante(), SLOT_ERREUR)
                        : nullptr;
            // Emptied first, so that what it holds afterwards is this call's.
            RenseigneErreur(pErreur, 1, u"");
            tabMots.push_back(reinterpret_cast<uintptr_t>(pErreur));
            break;
        case stArgumentSlot::IDENTIFIANT:
            // Passes the identifier saved from the last record printed.
            tabTextes.push_back(m_sDernierIdentifiant);
            tabMots.push_back(reinterpret_cast<uintptr_t>(tabTextes.back().c_str()));
            break;
        case stArgumentSlot::ENREGISTREMENT:
        {
            auto& pRecord = tabEnregistrements.emplace_back(
                std::make_unique<CEnregistrementHote>(Argument.nEnregistrement));
            for (const stChampScript& Champ : Argument.tabChamps)
            {
                // A field goes by its form: #= sets a count, a bracketed list a list, a text value
                // a text and an integer a number; a field the record refuses stops the line before
                // the call.
                const bool bPris =
                    Champ.bCompte ? Champ.Valeur &&
                                        pRecord->bCompte(
                                            Champ.sNom, static_cast<int32_t>(Champ.Valeur->nEntier))
                    : !Champ.Valeur ? pRecord->bListe(Champ.sNom, Champ.tabTextes)
                    : Champ.Valeur->nGenre == stValeurHote::TEXTE
                        ? pRecord->bTexte(Champ.sNom, Champ.Valeur->sTexte)
                        : pRecord->bNombre(Champ.sNom, static_cast<int32_t>(Champ.Valeur->nEntier));
                if (!bPris)
                    return sErreurScript(sEntete + ": no field " + Champ.sNom +
                                         " of that kind in a " + pRecord->pszGenre());
            }
            tabMots.push_back(reinterpret_cast<uintptr_t>(pRecord->pGet()));
            break;
        }
        case stArgumentSlot::COURRIEL:
            if (m_pCourriel == nullptr)
                return sErreurScript(sEntete + ": no mail (a mail line first)");
            bCourriel = true;
            tabMots.push_back(reinterpret_cast<uintptr_t>(m_pCourriel));
            break;
        case stArgumentSlot::IDENTIFIANT_COURRIEL:
        {
            stCourrielHote Contenu;
            if (m_pCourriel == nullptr || !bLitCourrielHote(m_pCourriel, Contenu))
                return sErreurScript(sEntete + ": no mail (a mail line first)");
            tabTextes.push_back(Contenu.sIdentifiant);
            tabMots.push_back(reinterpret_cast<uintptr_t>(tabTextes.back().c_str()));
            break;
        }
        case stArgumentSlot::VALEUR:
            // Texts pass a pointer to their characters; integers are cut to 32 bits and
            // sign-extended to a word, so -1 fills every bit.
            if (Argument.Valeur.nGenre == stValeurHote::TEXTE)
            {
                tabTextes.push_back(Argument.Valeur.sTexte);
                tabMots.push_back(reinterpret_cast<uintptr_t>(tabTextes.back().c_str()));
            }
            else
                tabMots.push_back(static_cast<uintptr_t>(
                    static_cast<intptr_t>(static_cast<int32_t>(Argument.Valeur.nEntier))));
            break;
        }
    }
    const int32_t nResultat = nAppelleSlotMots(m_pProxy, static_cast<int>(nSlot), tabMots);
    std::string sSortie = sEntete + " = " + std::to_string(nResultat) + "\n";
    for (size_t i = 0; i < tabArguments->size(); ++i)
    {
        // A num word's first four bytes are copied out as the 32-bit result.
        if ((*tabArguments)[i].nGenre == stArgumentSlot::SORTIE_ENTIER)
        {
            int32_t n;
            std::memcpy(&n, &tabSorties[i], sizeof(n));
            sSortie += "  out " + std::to_string(i + 1) + " = " + std::to_string(n) + "\n";
            continue;
        }
        if ((*tabArguments)[i].nGenre != stArgumentSlot::SORTIE)
            continue;
        std::u16string sTexte;
        // An out word is read as a string of the VM, then freed with LibereChaineHote whether or
        // not it could be read.
        const bool bLu = bLitChaineVM(&tabSorties[i], sTexte);
        sSortie += "  out " + std::to_string(i + 1) + " = " +
                   (bLu ? sCite(sTexte) : "(unreadable)") + "\n";
        LibereChaineHote(reinterpret_cast<void*>(tabSorties[i]));
    }
    for (const auto& pRecord : tabEnregistrements)
    {
        // Each record is printed after the call, and a non-empty id field becomes the text that id
        // passes on a later slot line.
        sSortie += std::string("  ") + pRecord->pszGenre() + " " + pRecord->sFormate() + "\n";
        if (!pRecord->sTexte("id").empty())
            m_sDernierIdentifiant = pRecord->sTexte("id");
    }
    if (bCourriel)
        sSortie += sDecritCourrielHote(m_pCourriel);
    // The component's error is printed only when the call answered 0 and the level is above 1;
    // m_pCourante is switched for sLigneErreur, which reads it, and then put back.
    if (pErreur != nullptr && nResultat == 0)
    {
        CHoteComposante* pAvant = m_pCourante;
        m_pCourante = m_pComposanteProxy;
        if (m_pCourante->LitErreur().nNiveau > 1)
            sSortie += sLigneErreur();
        m_pCourante = pAvant;
    }
    return sSortie;
}

// The first component in m_tabComposantes order that has the function or property; it also becomes
// m_pCourante, whose error later lines read.
CHoteComposante* CScriptHote::pChoisit(const std::string& sNom, bool bFonction)
{
    const std::u16string sLarge = PlatformDepuisUtf8(sNom);
    for (CHoteComposante* pComposante : m_tabComposantes)
    {
        if (bFonction ? pComposante->pTrouveFonction(sLarge) != nullptr
                      : pComposante->pTrouvePropriete(sLarge) != nullptr)
        {
            m_pCourante = pComposante;
            return pComposante;
        }
    }
    return nullptr;
}

std::string CScriptHote::sLigneErreur() const
{
    // Reads the error of m_pCourante, so callers first set it through pChoisit or switch it as
    // sSlot does.
    const stErreurComposante Erreur = m_pCourante->LitErreur();
    std::string sMessage = PlatformVersUtf8(Erreur.sMessage);
    // Several messages are separated by CR LF; the output keeps one line per error.
    for (size_t n; (n = sMessage.find("\r\n")) != std::string::npos;)
        sMessage.replace(n, 2, " / ");
    return "  error " + std::to_string(Erreur.nIdErreur) + " (level " +
           std::to_string(Erreur.nNiveau) + "): " + sMessage + "\n";
}

std::string CScriptHote::sAppel(const std::string& sNom, std::string_view sArguments)
{
    // An empty answer means the arguments did not parse.
    const auto tabArguments = LitArguments(sArguments);
    if (!tabArguments)
        return {};
    const std::string sEntete = sNom + "(" + sListe(*tabArguments) + ")";
    CHoteComposante* pComposante = pChoisit(sNom, true);
    if (pComposante == nullptr)
        return sNomInconnu(sNom);
    // Looked up again because pChoisit keeps only the component.
    const stFonctionHote* pFonction = pComposante->pTrouveFonction(PlatformDepuisUtf8(sNom));
    if (pFonction == nullptr)
        return sNomInconnu(sNom);
    stResultatHote Resultat;
    std::string sErreur;
    if (!pComposante->bAppelle(*pFonction, *tabArguments, Resultat, sErreur))
        return sErreurScript(sEntete + ": " + sErreur);
    // A call with no result prints only its header, after any output of procedures it ran.
    if (!Resultat.bRecu)
        return std::exchange(m_sSortieProcedures, {}) + sEntete + "\n";
    std::string sSortie = std::exchange(m_sSortieProcedures, {}) + sEntete + " = " +
                          sFormateResultat(Resultat) + "\n";
    // A false boolean result adds the component's error line.
    if (Resultat.nType == TYPE_BOOLEEN && Resultat.nEntier == 0)
        sSortie += sLigneErreur();
    return sSortie;
}

std::string CScriptHote::sLecture(const std::string& sNom)
{
    // The property is looked up in the first component that has it, which becomes m_pCourante.
    CHoteComposante* pComposante = pChoisit(sNom, false);
    if (pComposante == nullptr)
        return sNomInconnu(sNom);
    const stProprieteHote* pPropriete = pComposante->pTrouvePropriete(PlatformDepuisUtf8(sNom));
    if (pPropriete == nullptr)
        return sNomInconnu(sNom);
    stResultatHote Valeur;
    std::string sErreur;
    if (!pComposante->bLitPropriete(*pPropriete, Valeur, sErreur))
        return sErreurScript(sNom + ": " + sErreur);
    return sNom + " = " + sFormateResultat(Valeur) + "\n";
}

std::string CScriptHote::sEcriture(const std::string& sNom, std::string_view sTexteValeur)
{
    // The value must take the whole rest of the line; an empty answer makes the caller report a
    // syntax error.
    std::string_view s = sSansEspaces(sTexteValeur);
    const auto Valeur = LitValeur(s);
    if (!Valeur || !sSansEspaces(s).empty())
        return {};
    const std::string sEntete = sNom + " = " + sFormateValeur(*Valeur);
    CHoteComposante* pComposante = pChoisit(sNom, false);
    if (pComposante == nullptr)
        return sNomInconnu(sNom);
    const stProprieteHote* pPropriete = pComposante->pTrouvePropriete(PlatformDepuisUtf8(sNom));
    if (pPropriete == nullptr)
        return sNomInconnu(sNom);
    bool bAccepte = false;
    std::string sErreur;
    // A failure of the call itself comes back through the return value, a refusal of the value
    // through bAccepte; only a refusal adds the component's error line.
    if (!pComposante->bEcritPropriete(*pPropriete, *Valeur, bAccepte, sErreur))
        return sErreurScript(sEntete + ": " + sErreur);
    if (bAccepte)
        return sEntete + ": ok\n";
    return sEntete + ": refused\n" + sLigneErreur();
}

} // namespace hote
