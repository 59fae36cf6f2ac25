// SIM phonebooks: binding of the phone library, the session, translation of entry ranks into
// slots, and the reading, writing and deletion of entries.
#include "CRepertoireSIM.h"

#include "ErreursCE.h"

#include <runtime/errors/CXError.h>
#include <runtime/strings/CXChaineW.h>
#include <runtime/text/TexteSimple.h>

#include <platform/Error.h>

#include <iterator>

namespace
{
// The SIM manager's failure codes by name, searched in order.
struct stErreurSIM
{
    uint32_t nCode;
    const char16_t* pszNom;
};

// Detail searches this table in order and stops at the first equal code. A code that is not listed
// is reported as its number instead.
constexpr stErreurSIM gstErreursSIM[] = {
    {0x88000201, u"SIMFAILURE"},        {0x88000202, u"SIMBUSY"},
    {0x88000203, u"SIMWRONG"},          {0x88000204, u"NOSIMMSGSTORAGE"},
    {0x88000205, u"SIMTOOLKITBUSY"},    {0x88000206, u"SIMDOWNLOADERROR"},
    {0x88000207, u"SIMNOTINSERTED"},    {0x88000120, u"PHSIMPINREQUIRED"},
    {0x88000121, u"PHFSIMPINREQUIRED"}, {0x88000122, u"PHFSIMPUKREQUIRED"},
    {0x88000123, u"SIMPINREQUIRED"},    {0x88000124, u"SIMPUKREQUIRED"},
    {0x88000125, u"INCORRECTPASSWORD"}, {0x88000126, u"SIMPIN2REQUIRED"},
    {0x88000127, u"SIMPUK2REQUIRED"},   {0x88000128, u"NETWKPINREQUIRED"},
    {0x88000129, u"NETWKPUKREQUIRED"},  {0x8800012A, u"SUBSETPINREQUIRED"},
    {0x8800012B, u"SUBSETPUKREQUIRED"}, {0x8800012C, u"SVCPINREQUIRED"},
    {0x8800012D, u"SVCPUKREQUIRED"},    {0x8800012E, u"CORPPINREQUIRED"},
    {0x8800012F, u"CORPPUKREQUIRED"},   {0x88000340, u"MEMORYFULL"},
    {0x88000341, u"INVALIDINDEX"},      {0x88000342, u"NOTFOUND"},
    {0x88000343, u"MEMORYFAILURE"},     {0x88000344, u"SIMMSGSTORAGEFULL"},
    {0x88000345, u"EMPTYINDEX"},        {0x88000060, u"NOTREADY"},
    {0x88000061, u"SECURITYFAILURE"},   {0x88000062, u"BUFFERTOOSMALL"},
    {0x88000063, u"NOTTEXTMESSAGE"},    {0x88000064, u"NOSIM"},
    {0x88000065, u"NETWORKERROR"},      {0x88000066, u"MOBILEERROR"},
    {0x88000067, u"UNSUPPORTED"},       {0x88000068, u"BADPARAM"},
    {0x88000069, u"UNDETERMINED"},      {0x8800006A, u"RADIONOTPRESENT"},
    {0x8800006B, u"RADIOOFF"},
};
// Fixes the entry count at compile time. Adding or removing an entry requires updating this check.
static_assert(std::size(gstErreursSIM) == 41);

// Used in error reports that have no slot to name: a new entry, or a rank that matched no slot.
constexpr int32_t SLOT_INCONNU = -1;

// An HRESULT fails when its sign bit is set. Zero and positive values are successes.
bool bEchec(HRESULT n)
{
    return n < 0;
}

// Unlike the input panel's helper, this one does not check the handle. Initialise calls it only
// after the library has loaded.
template <typename T> T Resous(HMODULE hBibliotheque, const char* pszNom)
{
    return reinterpret_cast<T>(GetProcAddress(hBibliotheque, pszNom));
}

// cbSize is set so the library can recognize the structure. Every other field starts at zero,
// dwParams included.
SIMPHONEBOOKENTRY EntreeVide()
{
    SIMPHONEBOOKENTRY e{};
    e.cbSize = sizeof(SIMPHONEBOOKENTRY);
    return e;
}
} // namespace

// The session is ended before the library is freed, because m_pfnTermine lives inside that
// library.
CRepertoireSIM::~CRepertoireSIM()
{
    if (m_hSim != nullptr && m_pfnTermine != nullptr)
        m_pfnTermine(m_hSim);
    if (m_hBibliotheque != nullptr)
        FreeLibrary(m_hBibliotheque);
}

// Runs once, from bPret on first use. It ends in one of three ways: m_hSim set,
// m_nEchecInitialisation set, or neither set (no library, no start function, or no card).
void CRepertoireSIM::Initialise()
{
    m_hBibliotheque = LoadLibraryW(u"CELLCORE.DLL");
    if (m_hBibliotheque == nullptr)
        return;
    m_pfnInitialise = Resous<PFN_INITIALISE>(m_hBibliotheque, "SimInitialize");
    m_pfnTermine = Resous<PFN_TERMINE>(m_hBibliotheque, "SimDeinitialize");
    m_pfnEtat = Resous<PFN_ETAT>(m_hBibliotheque, "SimGetPhonebookStatus");
    m_pfnLit = Resous<PFN_LIT>(m_hBibliotheque, "SimReadPhonebookEntry");
    m_pfnEcrit = Resous<PFN_ECRIT>(m_hBibliotheque, "SimWritePhonebookEntry");
    m_pfnSupprime = Resous<PFN_SUPPRIME>(m_hBibliotheque, "SimDeletePhonebookEntry");
    if (m_pfnInitialise == nullptr)
        return;
    HSIM hSim = nullptr;
    const HRESULT n = m_pfnInitialise(0, nullptr, 0, &hSim);
    if (!bEchec(n))
    {
        m_hSim = hSim;
        return;
    }
    // A handle left behind by a failed start is closed, so it is neither kept nor leaked.
    if (hSim != nullptr && m_pfnTermine != nullptr)
        m_pfnTermine(hSim);
    // No card is no failure of the module: the calls then report that there is no card.
    if (n != SIM_E_NOSIM)
        m_nEchecInitialisation = n;
}

// Every public call checks this first. On both failures it sets the component's error, so callers
// only need to return false.
bool CRepertoireSIM::bPret()
{
    if (!m_bEssaye)
    {
        m_bEssaye = true;
        Initialise();
    }
    // A failure recorded at start comes with a null handle. Checking it first reports the module
    // error instead of the no-card error.
    if (m_nEchecInitialisation != 0)
    {
        m_pErreur->SetErreur(ERREUR_CE_SIM);
        Detail(m_nEchecInitialisation);
        return false;
    }
    if (m_hSim == nullptr)
    {
        m_pErreur->SetErreur(ERREUR_CE_PAS_DE_SIM);
        return false;
    }
    return true;
}

// A listed code is reported as its name in the system message. Any other code is kept as a numeric
// system error.
void CRepertoireSIM::Detail(HRESULT nCode)
{
    for (const stErreurSIM& Erreur : gstErreursSIM)
    {
        if (Erreur.nCode == static_cast<uint32_t>(nCode))
        {
            m_pErreur->SetMessageSysteme(u"%1", Erreur.pszNom);
            return;
        }
    }
    m_pErreur->SetErreurSysteme(nCode);
}

// Rank 0 gives slot 0 directly, with no scan. Rank n of 1 or more is the n-th non-empty slot,
// counting from slot 1.
bool CRepertoireSIM::bTrouveSlot(int32_t nIndex, uint32_t nRepertoire, uint32_t nIdErreur,
                                 uint32_t& nSlot)
{
    nSlot = 0;
    if (nIndex == 0)
        return true;
    if (m_pfnLit == nullptr || m_pfnEtat == nullptr)
        return false;
    // The scan stops at the phonebook's last slot: a rank beyond the used entries is no slot.
    DWORD nUtilisees = 0;
    DWORD nTotal = 0;
    // Only the total is used here. If the status call fails, the scan is skipped and that call's
    // code is reported.
    HRESULT nCode = m_pfnEtat(m_hSim, nRepertoire, &nUtilisees, &nTotal);
    if (!bEchec(nCode))
    {
        // Set in advance so that a scan which runs out of slots reports an invalid index.
        nCode = SIM_E_INVALIDINDEX;
        int32_t nVus = 0;
        // For example, rank 2 with slot 1 empty and slots 2 and 3 used: slot 1 is skipped, slot 2
        // counts as 1, and slot 3 counts as 2 and is returned. A negative rank ends at once with
        // an invalid index.
        for (DWORD n = 1; nIndex > 0 && n <= nTotal; ++n)
        {
            SIMPHONEBOOKENTRY e = EntreeVide();
            const HRESULT nLu = m_pfnLit(m_hSim, nRepertoire, n, &e);
            // Empty slots are skipped without being counted. Any other read failure stops the scan
            // and keeps its code.
            if (nLu == SIM_E_EMPTYINDEX)
                continue;
            if (bEchec(nLu))
            {
                nCode = nLu;
                break;
            }
            if (++nVus == nIndex)
            {
                nSlot = n;
                return true;
            }
        }
    }
    return Signale(nIdErreur, SLOT_INCONNU, nRepertoire, nCode);
}

// Expects m_pfnLit to be non-null; every caller checks it first.
bool CRepertoireSIM::bLitSlot(uint32_t nSlot, uint32_t nRepertoire, SIMPHONEBOOKENTRY& e)
{
    const HRESULT nCode = m_pfnLit(m_hSim, nRepertoire, nSlot, &e);
    return !bEchec(nCode) ||
           Signale(ERREUR_CE_SIM_LECTURE, static_cast<int32_t>(nSlot), nRepertoire, nCode);
}

// Returns false in every case, so callers can write a success test or Signale(...) as a single
// return.
bool CRepertoireSIM::Signale(uint32_t nIdErreur, int32_t nSlot, uint32_t nRepertoire, HRESULT nCode)
{
    m_pErreur->SetErreur(nIdErreur, nSlot, static_cast<int32_t>(nRepertoire));
    Detail(nCode);
    return false;
}

bool CRepertoireSIM::bLit(int32_t nIndex, uint32_t nRepertoire, CXChaineW& sEntree)
{
    sEntree.Vide();
    uint32_t nSlot = 0;
    // bPret must come first, since bTrouveSlot needs the session handle it makes sure of.
    if (!bPret() || m_pfnLit == nullptr ||
        !bTrouveSlot(nIndex, nRepertoire, ERREUR_CE_SIM_LECTURE, nSlot))
        return false;
    SIMPHONEBOOKENTRY e = EntreeVide();
    if (!bLitSlot(nSlot, nRepertoire, e))
        return false;
    // The library's fields need not be terminated.
    const auto nTexte =
        static_cast<size_t>((e.dwParams & SIM_PARAM_PBE_TEXT) != 0
                                ? nLongueurBornee(e.lpszText, MAX_LENGTH_PHONEBOOKENTRYTEXT)
                                : 0);
    const auto nAdresse =
        static_cast<size_t>((e.dwParams & SIM_PARAM_PBE_ADDRESS) != 0
                                ? nLongueurBornee(e.lpszAddress, MAX_LENGTH_ADDRESS)
                                : 0);
    // The entry text is the name, a tab, then the number. A field the entry lacks is empty, so a
    // name-only entry gives "Name\t".
    sEntree.AffecteN(e.lpszText, nTexte);
    sEntree.AjouteCaractere(u'\t');
    sEntree.AjouteN(e.lpszAddress, nAdresse);
    // A text the heap cut short is no entry.
    if (sEntree.nLongueur() != nTexte + 1 + nAdresse)
    {
        sEntree.Vide();
        m_pErreur->SetErreurSysteme(ERROR_NOT_ENOUGH_MEMORY);
        m_pErreur->SetNiveau(NIVEAU_ERREUR);
        return false;
    }
    return true;
}

bool CRepertoireSIM::bEcrit(bool bNouveau, int32_t nIndex, const char16_t* pszTexte,
                            const char16_t* pszAdresse, uint32_t nRepertoire)
{
    if (!bPret() || m_pfnEcrit == nullptr)
        return false;
    SIMPHONEBOOKENTRY e = EntreeVide();
    // For a new entry, the library chooses the first free slot.
    uint32_t nSlot = SIM_PBINDEX_FIRSTAVAILABLE;
    if (!bNouveau)
    {
        // An existing entry is read first, so fields other than the text and the address keep
        // their stored values.
        if (m_pfnLit == nullptr || !bTrouveSlot(nIndex, nRepertoire, ERREUR_CE_SIM_LECTURE, nSlot))
            return false;
        if (!bLitSlot(nSlot, nRepertoire, e))
            return false;
        e.cbSize = sizeof(SIMPHONEBOOKENTRY);
        // Text and address are marked present even when the stored entry lacked one of them.
        e.dwParams |= SIM_PARAM_PBE_ADDRESS | SIM_PARAM_PBE_TEXT;
    }
    else
    {
        // The type and plan stay unknown unless the address starts with '+' below.
        e.dwAddressType = SIM_ADDRTYPE_UNKNOWN;
        e.dwNumPlan = SIM_NUMPLAN_UNKNOWN;
        e.dwParams = SIM_PARAM_PBE_ALL;
    }
    // Both texts are copied within the sizes of their fields.
    nCopieChaineBornee(e.lpszAddress, MAX_LENGTH_ADDRESS, pszAdresse);
    nCopieChaineBornee(e.lpszText, MAX_LENGTH_PHONEBOOKENTRYTEXT, pszTexte);
    // Only the international type is chosen from the text. An existing entry without a leading '+'
    // keeps its stored type.
    if (e.lpszAddress[0] == u'+')
        e.dwAddressType = SIM_ADDRTYPE_INTERNATIONAL;
    const HRESULT nCode = m_pfnEcrit(m_hSim, nRepertoire, nSlot, &e);
    // A new entry is reported with no slot, since its slot was never known.
    return !bEchec(nCode) ||
           Signale(ERREUR_CE_SIM_ECRITURE, bNouveau ? SLOT_INCONNU : static_cast<int32_t>(nSlot),
                   nRepertoire, nCode);
}

bool CRepertoireSIM::bSupprime(int32_t nIndex, uint32_t nRepertoire)
{
    // The rank is turned into a slot before the deletion. Rank 0 passes slot 0 through as it is.
    uint32_t nSlot = 0;
    if (!bPret() || m_pfnSupprime == nullptr ||
        !bTrouveSlot(nIndex, nRepertoire, ERREUR_CE_SIM_SUPPRESSION, nSlot))
        return false;
    const HRESULT nCode = m_pfnSupprime(m_hSim, nRepertoire, nSlot);
    return !bEchec(nCode) ||
           Signale(ERREUR_CE_SIM_SUPPRESSION, static_cast<int32_t>(nSlot), nRepertoire, nCode);
}

bool CRepertoireSIM::bNombre(uint32_t nRepertoire, int32_t& nUtilisees)
{
    nUtilisees = 0;
    if (!bPret() || m_pfnEtat == nullptr)
        return false;
    DWORD nUtilises = 0;
    DWORD nTotal = 0;
    // The call fills both counts, but only the used count is returned.
    const HRESULT nCode = m_pfnEtat(m_hSim, nRepertoire, &nUtilises, &nTotal);
    if (bEchec(nCode))
    {
        m_pErreur->SetErreur(ERREUR_CE_SIM_NOMBRE, static_cast<int32_t>(nRepertoire));
        Detail(nCode);
        return false;
    }
    nUtilisees = static_cast<int32_t>(nUtilises);
    return true;
}
