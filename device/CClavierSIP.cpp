// The soft input panel: its state, its input methods and the current one.
#include "CClavierSIP.h"

#include "FonctionsAygShell.h"

#include <runtime/containers/CXTableau.h>
#include <runtime/strings/CXChaineW.h>

#include <platform/Printf.h>
#include <platform/Text.h>

#include <cstring>
#include <iterator>

namespace
{
// The list the enumeration callback fills: the callback has no parameter of its own, so one
// enumeration at a time runs in the process, and a second one meanwhile fails.
CXTableau* gpEnumeration = nullptr;
// Set when the callback cannot add an entry. It is reset at the start of each enumeration, so a
// short list from an earlier run does not affect the next answer.
bool gbEnumerationIncomplete = false;

int RappelEnumeration(IMENUMINFO* pInfo)
{
    // The new count, 0 when the array cannot grow.
    if (gpEnumeration->nAjoute(pInfo) == 0)
    {
        gbEnumerationIncomplete = true;
        return 0;
    }
    return 1;
}

// A null library handle gives null for every function. Each method checks its pointer before
// calling, so the object still works when there is no input panel.
template <typename T> T Resous(HMODULE hBibliotheque, const char* pszNom)
{
    return hBibliotheque != nullptr ? reinterpret_cast<T>(GetProcAddress(hBibliotheque, pszNom))
                                    : nullptr;
}

const IMENUMINFO& Methode(const CXTableau& tab, int32_t i)
{
    return tab.Element<IMENUMINFO>(i);
}

// The input method's name, bounded by its field.
const char16_t* pszNom(const IMENUMINFO& Info, size_t& nLongueur)
{
    // The name may fill all MAX_PATH characters with no terminator, so the count stops at
    // MAX_PATH. Use the pointer together with nLongueur, not as a terminated string.
    nLongueur = 0;
    while (nLongueur < MAX_PATH && Info.szName[nLongueur] != 0)
        ++nLongueur;
    return Info.szName;
}

bool bNomEgalSansCasse(const IMENUMINFO& Info, const char16_t* psz)
{
    size_t n = 0;
    const char16_t* pszMethode = pszNom(Info, n);
    // The lengths must be equal first, so "Key" does not match "Keyboard". Only then are the n
    // characters compared without case.
    return wcslen(psz) == n && _wcsnicmp(pszMethode, psz, n) == 0;
}

constexpr int32_t TAILLE_METHODE = sizeof(IMENUMINFO);
// 32 hex digits, 4 hyphens and 2 braces make 38 characters.
constexpr size_t LONGUEUR_IDENTIFIANT = 38;
} // namespace

// Each function is bound separately. One that is missing leaves only its own pointer null, and
// only the methods that need it fail.
CClavierSIP::CClavierSIP() : m_hBibliotheque(LoadLibraryW(u"COREDLL.DLL"))
{
    m_pfnSipEnumIM = Resous<int (*)(IMENUMPROC)>(m_hBibliotheque, "SipEnumIM");
    m_pfnSipGetCurrentIM = Resous<BOOL (*)(CLSID*)>(m_hBibliotheque, "SipGetCurrentIM");
    m_pfnSipGetInfo = Resous<BOOL (*)(SIPINFO*)>(m_hBibliotheque, "SipGetInfo");
    m_pfnSipSetCurrentIM = Resous<BOOL (*)(CLSID*)>(m_hBibliotheque, "SipSetCurrentIM");
    m_pfnSipShowIM = Resous<BOOL (*)(DWORD)>(m_hBibliotheque, "SipShowIM");
}

CClavierSIP::~CClavierSIP()
{
    if (m_hBibliotheque != nullptr)
        FreeLibrary(m_hBibliotheque);
}

void CClavierSIP::TexteIdentifiant(const CLSID& Id, CXChaineW& sTexte)
{
    // One extra character holds the terminator. Every field of the format has a fixed width, so
    // the text is exactly 38 characters.
    char16_t sz[LONGUEUR_IDENTIFIANT + 1];
    swprintf(sz, std::size(sz), u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Id.Data1,
             Id.Data2, Id.Data3, Id.Data4[0], Id.Data4[1], Id.Data4[2], Id.Data4[3], Id.Data4[4],
             Id.Data4[5], Id.Data4[6], Id.Data4[7]);
    sTexte = sz;
}

bool CClavierSIP::bVisible()
{
    if (m_pfnSipGetInfo == nullptr)
        return false;
    SIPINFO Info{};
    // cbSize must be filled in before the call, as the structure's size field requires.
    Info.cbSize = sizeof(SIPINFO);
    return m_pfnSipGetInfo(&Info) && (Info.fdwFlags & SIPF_ON) != 0;
}

bool CClavierSIP::bAffiche(bool bAffiche, HWND hFenetre)
{
    if (m_pfnSipShowIM == nullptr)
        return false;
    // The preference call is optional. When the shell library or its function is missing, the
    // panel is still switched.
    if (hFenetre != nullptr && bChargeAygShell() &&
        gstFonctionsAygShell.pfnSHSipPreference != nullptr)
        gstFonctionsAygShell.pfnSHSipPreference(hFenetre, SIP_UNCHANGED);
    // The state is read before switching, so the caller gets the state from before the change.
    const bool bAvant = bVisible();
    m_pfnSipShowIM(bAffiche ? SIPF_ON : SIPF_OFF);
    return bAvant;
}

bool CClavierSIP::bEnumere(CXTableau& tabMethodes)
{
    // A non-null gpEnumeration means an enumeration is already running, for example one re-entered
    // from the callback. The second one is refused rather than taking over the global.
    if (m_pfnSipEnumIM == nullptr || gpEnumeration != nullptr)
        return false;
    gpEnumeration = &tabMethodes;
    gbEnumerationIncomplete = false;
    m_pfnSipEnumIM(RappelEnumeration);
    // Cleared right after the call so a later enumeration can start. Only the incomplete flag
    // decides the result.
    gpEnumeration = nullptr;
    return !gbEnumerationIncomplete;
}

void CClavierSIP::Courant(bool bIdentifiant, CXChaineW& sCourant)
{
    sCourant.Vide();
    CLSID Id{};
    if (m_pfnSipGetCurrentIM == nullptr || !m_pfnSipGetCurrentIM(&Id))
        return;
    if (bIdentifiant)
    {
        TexteIdentifiant(Id, sCourant);
        return;
    }
    // The name is found by enumerating every method and comparing each clsid byte for byte with
    // the current one. If none matches, sCourant stays empty.
    CXTableau tab(TAILLE_METHODE, 1, 30);
    if (!bEnumere(tab))
        return;
    for (int32_t i = 0; i < tab.nGetNombre(); ++i)
    {
        if (std::memcmp(&Methode(tab, i).clsid, &Id, sizeof(CLSID)) == 0)
        {
            size_t n = 0;
            const char16_t* psz = pszNom(Methode(tab, i), n);
            sCourant.AffecteN(psz, n);
            return;
        }
    }
}

void CClavierSIP::Selectionne(const char16_t* pszMethode, CXChaineW& sAncien)
{
    sAncien.Vide();
    if (m_pfnSipSetCurrentIM == nullptr)
        return;
    // An identifier text is recognized only by being 38 characters long and starting with a brace.
    // A braced text of any other length is treated as a name.
    const bool bIdentifiant = wcslen(pszMethode) == LONGUEUR_IDENTIFIANT && pszMethode[0] == u'{';
    CXTableau tab(TAILLE_METHODE, 1, 30);
    // The result is not checked here, so a partial list is still searched.
    bEnumere(tab);
    // An identifier text first; when none matches, or for a name, the names.
    int32_t nTrouvee = -1;
    for (int32_t i = 0; bIdentifiant && nTrouvee < 0 && i < tab.nGetNombre(); ++i)
    {
        CXChaineW sTexte;
        TexteIdentifiant(Methode(tab, i).clsid, sTexte);
        if (sTexte.bEgalSansCasse(pszMethode))
            nTrouvee = i;
    }
    // Records whether the match came from an identifier, so the previous method is reported in the
    // same form as the argument.
    const bool bParIdentifiant = nTrouvee >= 0;
    for (int32_t i = 0; nTrouvee < 0 && i < tab.nGetNombre(); ++i)
    {
        if (bNomEgalSansCasse(Methode(tab, i), pszMethode))
            nTrouvee = i;
    }
    if (nTrouvee < 0)
        return;
    CXChaineW sAvant;
    // The previous method must be read before the switch, because afterwards Courant would report
    // the new one.
    Courant(bParIdentifiant, sAvant);
    CLSID Id = Methode(tab, nTrouvee).clsid;
    // sAncien is filled only when the switch succeeds, so an empty result means nothing changed.
    if (m_pfnSipSetCurrentIM(&Id))
        sAncien = static_cast<CXChaineW&&>(sAvant);
}

void CClavierSIP::Liste(bool bIdentifiants, CXChaineW& sListe)
{
    sListe.Vide();
    CXTableau tab(TAILLE_METHODE, 1, 30);
    if (!bEnumere(tab))
        return;
    // nAttendu counts the characters the appends should have added, so a text the heap left short
    // can be detected.
    size_t nAttendu = 0;
    for (int32_t i = 0; i < tab.nGetNombre(); ++i)
    {
        if (i > 0)
            sListe.Ajoute(u"\r\n");
        size_t n = 0;
        const char16_t* psz = pszNom(Methode(tab, i), n);
        sListe.AjouteN(psz, n);
        // For example, methods named with 5 and 7 characters, without identifiers, give 5 + 2 + 7
        // = 14.
        nAttendu += (i > 0 ? 2 : 0) + n;
        if (bIdentifiants)
        {
            CXChaineW sTexte;
            TexteIdentifiant(Methode(tab, i).clsid, sTexte);
            sListe.AjouteCaractere(u'\t');
            sListe.Ajoute(sTexte.pszGet());
            // Each identifier adds its tab and exactly 38 characters.
            nAttendu += 1 + LONGUEUR_IDENTIFIANT;
        }
    }
    // A list the heap cut short is no list.
    if (sListe.nLongueur() != nAttendu)
        sListe.Vide();
}
