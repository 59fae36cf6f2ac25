/*
 * Reads and writes replica description files, profile-style text files with sections and keys. A
 * master file lists one RA_n section per subscriber, and a subscriber file keeps its own data in
 * RAData. CDescriptionReplica holds the path, the error sink and the typed low-level reads and
 * writes. CDescriptionMaitre keeps an owned array of subscriber entries whose index equals their
 * section position, plus a current entry picked by the selection methods; CDescriptionAbonne keeps
 * one subscriber's values in members. Opening loads the file once into a CProfilCharge that reads
 * use while m_pProfil points at it, and any read marked incomplete fails the open. Writes go
 * straight to the file at m_sChemin, which bCreeFichierMain switches to the new file.
 */
#include "CDescriptionReplica.h"

#include "CFichierRPL.h"
#include "ErreursRPL.h"
#include "ProfilPrive.h"

#include <runtime/errors/CXError.h>
#include <runtime/files/CXStream.h>
#include <runtime/files/Fichiers.h>
#include <runtime/strings/CXChaineA.h>
#include <runtime/text/Collation.h>
#include <runtime/text/ConversionCodePage.h>
#include <runtime/text/TexteNombre.h>
#include <runtime/text/TexteSimple.h>

#include <platform/CodePage.h>
#include <platform/Error.h>
#include <platform/File.h>
#include <platform/Process.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr const char16_t* MAIN = u"MAIN";
constexpr const char16_t* RADATA = u"RAData";
constexpr const char16_t* FICHIERSYNCHRO = u"FICHIERSYNCHRO";
constexpr const char16_t* FICHIERS = u"FICHIERS";
constexpr const char16_t* IDAUTOMIN = u"IDAUTOMin";
constexpr const char16_t* IDAUTOMAX = u"IDAUTOMax";
constexpr const char16_t* TRANSPORTABLE = u"NumDernierRplTransportable";
// A subscriber description made again from the master's entry (the subscriber may keep its
// database): its first exchange takes the records it holds as the replica's own.
constexpr const char16_t* RECREE = u"RECREE";
// Beside it, the time of the synchronisation file the master's entry names once the subscriber was
// made again: every exchange the master makes for it before it answers acknowledges sequence 0
// at that time, and none made before does.
constexpr const char16_t* RECREE_TEMPS = u"RECREETEMPS";
// Keys are named by direction of exchange, not by side. A master entry stores its received mark
// under RA2RM and its sent mark under RM2RA. A subscriber stores its sent mark under RA2RM and its
// received mark under RM2RA, so both files keep one direction under one key.
constexpr const char16_t* RA2RM_ID = u"LastSyncTimeRA2RM_ID";
constexpr const char16_t* RA2RM_TEMPS = u"LastSyncTimeRA2RM_Time";
constexpr const char16_t* RM2RA_ID = u"LastSyncTimeRM2RA_ID";
constexpr const char16_t* RM2RA_TEMPS = u"LastSyncTimeRM2RA_Time";
// Mask for the random part of a new subscriber number: the low 15 bits, 0 to 32767.
constexpr int32_t NUMERO_ABONNE_MAX = 0x7FFF;

// A null name compares as the empty text.
bool bEgalSansCasseNiAccent(const char16_t* psz1, const char16_t* psz2)
{
    return nCompareChaine(psz1 ? psz1 : u"", psz2 ? psz2 : u"", 3) == 0;
}

bool bExtensionDescription(const CXChaineW& s)
{
    return s.bFinitParSansCasse(u".RPM") || s.bFinitParSansCasse(u".RPL");
}

// psz must not be null. A path is absolute when it starts with a slash or backslash, or when its
// second character is a colon: "data\\a.RPL" is relative, while "\\a.RPL" and "C:a.RPL" are not.
// psz[1] is read only when psz[0] is not the terminator.
bool bRelatif(const char16_t* psz)
{
    return psz[0] != u'\\' && psz[0] != u'/' && !(psz[0] != 0 && psz[1] == u':');
}

// Sections are numbered from 1: position 0 gives "RA_1".
CXChaineW sSection(int32_t nPosition)
{
    CXChaineW s;
    s.Formate(u"RA_%d", nPosition + 1);
    return s;
}

// On writing every TAB becomes "<TAB>" and then every CR LF "<RC>"; reading undoes both in order.
CXChaineW sEchappe(const char16_t* psz)
{
    CXChaineW s(psz);
    s.Remplace(u"\t", u"<TAB>", 0);
    s.Remplace(u"\r\n", u"<RC>", 0);
    return s;
}

CXChaineW sDesechappe(const CXChaineW& sEchappe)
{
    CXChaineW s(sEchappe);
    s.Remplace(u"<TAB>", u"\t", 0);
    s.Remplace(u"<RC>", u"\r\n", 0);
    return s;
}

// The date's bytes are copied into a 64-bit integer and back by DateDepuisEntier. The stored
// number is therefore the date's raw memory, not a count of time units, and the two functions must
// stay paired.
int64_t nDateVersEntier(const DATEHEURE& Date)
{
    int64_t n = 0;
    std::memcpy(&n, &Date, sizeof(n));
    return n;
}

DATEHEURE DateDepuisEntier(int64_t n)
{
    DATEHEURE Date;
    std::memcpy(&Date, &n, sizeof(Date));
    return Date;
}
} // namespace

// Always returns false, so a failing step can end with return bEchec(...). The id and text are set
// on the sink, a non-zero system code is attached, and the tag is added as debug text. With no
// sink, nothing is recorded.
bool CDescriptionReplica::bEchec(const char16_t* pszTag, uint32_t nId, const char16_t* pszTexte,
                                 int32_t nErreurSysteme)
{
    if (m_pErreur == nullptr)
        return false;
    m_pErreur->SetErreur(nId, pszTexte != nullptr ? pszTexte : u"");
    if (nErreurSysteme != 0)
        m_pErreur->SetErreurSysteme(nErreurSysteme);
    if (pszTag != nullptr)
        m_pErreur->AjouteTexteDebug(pszTag);
    return false;
}

// Turns the caller's text into the description's full path. A path ending in .RPM or .RPL names
// the file itself and, when relative, gets the program directory and a backslash in front.
// Anything else is a folder: a separator is added if missing, then either pszNomDefaut plus this
// class's extension is appended, or the first file the search for "*" plus that extension returns
// is taken. Example: "D:\\rep" with "ReplicaMaitre" gives "D:\\rep\\ReplicaMaitre" followed by
// pszExtension().
bool CDescriptionReplica::bFormeChemin(const char16_t* pszDonne, CXChaineW& sChemin,
                                       const char16_t* pszNomDefaut)
{
    CXChaineW sDonne(pszDonne);
    // An empty text is filled by bRepertoireProgramme; the call fails, with the system error code,
    // only when that fills nothing.
    if (sDonne.bEstVide() && !bRepertoireProgramme(sDonne))
        return bEchec(nullptr, ERREUR_RPL_DESCRIPTION_9, nullptr,
                      static_cast<int32_t>(GetLastError()));
    if (bExtensionDescription(sDonne))
    {
        sChemin = sDonne;
        CXChaineW sProgramme;
        if (bRelatif(sDonne.pszGet()))
        {
            if (!bRepertoireProgramme(sProgramme))
                return bEchec(nullptr, ERREUR_RPL_DESCRIPTION_9, nullptr,
                              static_cast<int32_t>(GetLastError()));
            sProgramme.Ajoute(u"\\");
            sChemin.Prefixe(sProgramme.pszGet());
        }
        return true;
    }
    if (!sDonne.bFinitParSansCasse(u"\\") && !sDonne.bFinitParSansCasse(u"/"))
        sDonne.Ajoute(u"\\");
    if (pszNomDefaut != nullptr)
    {
        if (!bNomFichierSur(pszNomDefaut))
            return bEchec(nullptr, ERREUR_RPL_DESCRIPTION_10, pszNomDefaut);
        sChemin = sDonne;
        sChemin.Ajoute(pszNomDefaut);
        sChemin.Ajoute(pszExtension());
        return true;
    }
    CXChaineW sMotif(sDonne);
    sMotif.Ajoute(u"*");
    sMotif.Ajoute(pszExtension());
    stRecherche Recherche;
    if (!bChercheFichier(sMotif.pszGet(), Recherche, 0, FILE_ATTRIBUTE_DIRECTORY, nullptr))
        return bEchec(u"RPB257", ERREUR_RPL_DESCRIPTION_11, sMotif.pszGet());
    sChemin = sDonne;
    sChemin.Ajoute(Recherche.szNom);
    // The search is closed only after the found name has been copied into the path.
    bFermeRecherche(Recherche, nullptr);
    return true;
}

// Unlike bFormeChemin, this requires the file to exist. m_sChemin changes only on success, so a
// failed call keeps the previous path.
bool CDescriptionReplica::bLocalise(const char16_t* pszDonne)
{
    CXChaineW sChemin;
    if (!bFormeChemin(pszDonne, sChemin, nullptr))
    {
        if (m_pErreur != nullptr)
            m_pErreur->AjouteTexteDebug(u"RPB122");
        return false;
    }
    if (GetFileAttributesW(sChemin.pszGet()) == INVALID_FILE_ATTRIBUTES)
        return bEchec(nullptr, ERREUR_RPL_DESCRIPTION_11, sChemin.pszGet(),
                      static_cast<int32_t>(GetLastError()));
    m_sChemin = sChemin;
    return true;
}

bool CDescriptionReplica::bCreeFichierMain(const char16_t* pszChemin)
{
    // Refuses to overwrite: an existing path fails with the id that nIdExiste gives for this
    // class.
    if (GetFileAttributesW(pszChemin) != INVALID_FILE_ATTRIBUTES)
        return bEchec(nullptr, nIdExiste(), pszChemin);
    if (m_pErreur != nullptr)
        m_pErreur->Efface();
    CXChaineW sDossier(pszChemin);
    const char16_t* pSeparateur = pDernierDe(sDossier.pszGet(), u"\\/");
    // A path with no separator, or with one only at the first character, creates no folder. The
    // folder is remembered only when it was missing and bCreeRepertoire succeeded, so
    // SupprimeCreation removes only a folder made here.
    if (pSeparateur != nullptr && pSeparateur != sDossier.pszGet())
    {
        sDossier.Tronque(static_cast<size_t>(pSeparateur - sDossier.pszGet()));
        if (GetFileAttributesW(sDossier.pszGet()) == INVALID_FILE_ATTRIBUTES &&
            bCreeRepertoire(sDossier.pszGet(), nullptr))
            m_sDossierCree = sDossier;
    }
    {
        // CREATE_ALWAYS makes an empty file. The enclosing block ends the stream's lifetime before
        // the profile writes below open the file by path.
        CXStream Flux;
        if (Flux.bOuvre(pszChemin, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        CREATE_ALWAYS, 0, nullptr) == 0)
            return bEchec(u"RPB450", ERREUR_RPL_DESCRIPTION_10, pszChemin,
                          static_cast<int32_t>(GetLastError()));
    }
    // From here every write goes to the new file, and m_sFichierCree lets SupprimeCreation delete
    // it later.
    m_sChemin = pszChemin;
    m_sFichierCree = pszChemin;
    if (!bEcrit(MAIN, u"Description",
                u"Description de replica Orvane / Orvane replica description"))
    {
        if (m_pErreur != nullptr)
            m_pErreur->AjouteTexteDebug(u"RPB465");
        return false;
    }
    // RPLType comes from nGetType: the master's bOuvre accepts only 1 and the subscriber's only 2.
    return bEcritEntier(MAIN, u"Version", 7000) && bEcritEntier(MAIN, u"RPLType", nGetType()) &&
           bEcritEntier(MAIN, u"ID", m_nNumero) && bEcritEntier(MAIN, u"SYNCHROHETEROGENE", 1);
}

// Deletes the file first, since RemoveDirectoryW removes only an empty folder. Clearing both names
// makes a second call do nothing.
void CDescriptionReplica::SupprimeCreation()
{
    if (!m_sFichierCree.bEstVide())
        DeleteFileW(m_sFichierCree.pszGet());
    m_sFichierCree.Vide();
    if (!m_sDossierCree.bEstVide())
        RemoveDirectoryW(m_sDossierCree.pszGet());
    m_sDossierCree.Vide();
}

bool CDescriptionReplica::bEcrit(const char16_t* pszSection, const char16_t* pszCle,
                                 const char16_t* pszValeur)
{
    if (bEcritProfilW(pszSection, pszCle, pszValeur, m_sChemin.pszGet()))
        return true;
    return bEchec(nullptr, ERREUR_RPL_DESCRIPTION_10, m_sChemin.pszGet());
}

bool CDescriptionReplica::bEcritFichiers(const char16_t* pszSection, const char16_t* pszCle,
                                         const char16_t* pszValeur)
{
    return bEcrit(pszSection, pszCle, sEchappe(pszValeur).pszGet());
}

// 24 characters hold any signed 64-bit value in base 10: at most 20 characters plus the
// terminator.
bool CDescriptionReplica::bEcritEntier(const char16_t* pszSection, const char16_t* pszCle,
                                       int64_t nValeur)
{
    char16_t szTexte[24];
    Entier8VersTexte(nValeur, szTexte, 10);
    return bEcrit(pszSection, pszCle, szTexte);
}

// The time is written only if the number was written.
bool CDescriptionReplica::bEcritMarque(const char16_t* pszSection, const char16_t* pszCleId,
                                       const char16_t* pszCleTemps, const stMarqueSynchro& Marque)
{
    return bEcritEntier(pszSection, pszCleId, Marque.nNumero) &&
           bEcritEntier(pszSection, pszCleTemps, nDateVersEntier(Marque.DateHeure));
}

// Section and key are converted to code page 1252, since the profile is read as narrow text. While
// bOuvre has a loaded profile in m_pProfil, the value comes from it; otherwise it is read from the
// file at m_sChemin. m_bLectureIncomplete is set when a name cannot be converted, when a non-empty
// value converts to empty, or when the loaded profile reports itself incomplete. Callers check it
// after a batch of reads.
CXChaineW CDescriptionReplica::sLit(const char16_t* pszSection, const char16_t* pszCle) const
{
    CXChaineA sSection(""), sCle("");
    CXChaineW sValeur;
    char* pszSectionA = nullptr;
    char* pszCleA = nullptr;
    int32_t n = 0;
    if (bUnicodeVersMultiOctet(pszSection, -1, &pszSectionA, &n, CP_1252) &&
        bUnicodeVersMultiOctet(pszCle, -1, &pszCleA, &n, CP_1252))
    {
        CXChaineA sValeurA;
        if (m_pProfil != nullptr
                ? m_pProfil->bLitValeur(pszSectionA, pszCleA, sValeurA)
                : bLitValeurProfilA(pszSectionA, pszCleA, sValeurA, m_sChemin.pszGet()))
        {
            sValeur.AffecteMultiOctet(sValeurA.pszGet(), CP_1252);
            if (sValeur.bEstVide() && !sValeurA.bEstVide())
                m_bLectureIncomplete = true;
        }
        if (m_pProfil != nullptr && m_pProfil->bIncomplet())
            m_bLectureIncomplete = true;
    }
    else
        m_bLectureIncomplete = true;
    LibereChaine(pszSectionA);
    LibereChaine(pszCleA);
    return sValeur;
}

// Replacement texts are never empty, so a non-empty stored text cannot unescape to empty; such a
// result is treated as a failed read.
CXChaineW CDescriptionReplica::sLitFichiers(const char16_t* pszSection,
                                            const char16_t* pszCle) const
{
    const CXChaineW sEchappe = sLit(pszSection, pszCle);
    CXChaineW s = sDesechappe(sEchappe);
    if (s.bEstVide() && !sEchappe.bEstVide())
        m_bLectureIncomplete = true;
    return s;
}

// Reads the 64-bit value and keeps only what static_cast keeps in 32 bits.
int32_t CDescriptionReplica::nLitEntier(const char16_t* pszSection, const char16_t* pszCle) const
{
    return static_cast<int32_t>(nLitEntier8(pszSection, pszCle));
}

int64_t CDescriptionReplica::nLitEntier8(const char16_t* pszSection, const char16_t* pszCle) const
{
    return nTexteVersEntier8(sLit(pszSection, pszCle).pszGet());
}

// Reads back what bEcritMarque wrote: the number from the id key, and the date from the raw
// integer under the time key.
void CDescriptionReplica::LitMarque(const char16_t* pszSection, const char16_t* pszCleId,
                                    const char16_t* pszCleTemps, stMarqueSynchro& Marque) const
{
    Marque.nNumero = nLitEntier(pszSection, pszCleId);
    Marque.DateHeure = DateDepuisEntier(nLitEntier8(pszSection, pszCleTemps));
}

// Master description.

CDescriptionMaitre::CDescriptionMaitre(IXContexteTQ* pContexte, CXError* pErreur)
    : CDescriptionReplica(pContexte, pErreur)
{
    // The array holds raw CEntreeAbonneRPM pointers, each owned by this description and deleted in
    // VideEntrees.
    m_tabEntrees.Init(sizeof(CEntreeAbonneRPM*), 1, 0);
}

CDescriptionMaitre::~CDescriptionMaitre()
{
    VideEntrees();
}

uint32_t CDescriptionMaitre::nIdExiste() const
{
    return ERREUR_RPL_DESCRIPTION_REPLICA;
}

// Leaves the array empty and re-initialised, with m_nCourante at -1. Until a new selection, the
// current-entry accessors return empty text or false.
void CDescriptionMaitre::VideEntrees()
{
    for (int32_t i = 0; i < m_tabEntrees.nGetNombre(); ++i)
        delete m_tabEntrees.Element<CEntreeAbonneRPM*>(i);
    m_tabEntrees.Libere();
    m_tabEntrees.Init(sizeof(CEntreeAbonneRPM*), 1, 0);
    m_nCourante = -1;
}

// Bounds-checked: -1 (no selection) or any index past the end gives null.
CEntreeAbonneRPM* CDescriptionMaitre::pGetEntree(int32_t nIndex) const
{
    if (nIndex < 0 || nIndex >= m_tabEntrees.nGetNombre())
        return nullptr;
    return m_tabEntrees.Element<CEntreeAbonneRPM*>(nIndex);
}

// Linear and first-match: of two entries with one number, the earlier one wins.
CEntreeAbonneRPM* CDescriptionMaitre::pChercheNumero(int32_t nNumero) const
{
    for (int32_t i = 0; i < m_tabEntrees.nGetNombre(); ++i)
        if (CEntreeAbonneRPM* p = pGetEntree(i); p->nNumero == nNumero)
            return p;
    return nullptr;
}

CEntreeAbonneRPM* CDescriptionMaitre::pChercheNom(const char16_t* pszNom) const
{
    for (int32_t i = 0; i < m_tabEntrees.nGetNombre(); ++i)
        if (CEntreeAbonneRPM* p = pGetEntree(i); bEgalSansCasseNiAccent(p->sNom, pszNom))
            return p;
    return nullptr;
}

// m_nCourante takes the entry's position. That position equals its array index, because both
// callers of pNouvelleEntree pass the current count.
bool CDescriptionMaitre::bSelectionneNumero(int32_t nNumero)
{
    const CEntreeAbonneRPM* p = pChercheNumero(nNumero);
    if (p != nullptr)
        m_nCourante = p->nPosition;
    return p != nullptr;
}

// A name matching no entry is tried as a number: "17" selects entry number 17 when no subscriber
// is named "17". An empty or null name has no such fallback.
bool CDescriptionMaitre::bSelectionneNom(const char16_t* pszNom)
{
    const CEntreeAbonneRPM* p = pChercheNom(pszNom);
    if (p == nullptr && pszNom != nullptr && pszNom[0] != 0)
        p = pChercheNumero(static_cast<int32_t>(nTexteVersEntier8(pszNom)));
    if (p != nullptr)
        m_nCourante = p->nPosition;
    return p != nullptr;
}

// Gives empty text, not null, when nothing is selected.
const char16_t* CDescriptionMaitre::pGetFichiersSynchro()
{
    const CEntreeAbonneRPM* p = pGetEntree(m_nCourante);
    return p != nullptr ? p->sFichiersSynchro.pszGet() : u"";
}

const char16_t* CDescriptionMaitre::pGetFichiers()
{
    const CEntreeAbonneRPM* p = pGetEntree(m_nCourante);
    return p != nullptr ? p->sFichiers.pszGet() : u"";
}

// The entry's whole section is rewritten, not only the changed key.
bool CDescriptionMaitre::SetFichiersSynchro(const char16_t* psz)
{
    CEntreeAbonneRPM* p = pGetEntree(m_nCourante);
    if (p == nullptr)
        return false;
    p->sFichiersSynchro = psz;
    return bReecritEntree(*p, p->nPosition);
}

bool CDescriptionMaitre::SetFichiers(const char16_t* psz)
{
    CEntreeAbonneRPM* p = pGetEntree(m_nCourante);
    if (p == nullptr)
        return false;
    p->sFichiers = psz;
    return bReecritEntree(*p, p->nPosition);
}

bool CDescriptionMaitre::SetFichiersAbonne(int32_t nIndex, const char16_t* pszFichiersSynchro,
                                           const char16_t* pszFichiers)
{
    CEntreeAbonneRPM* p = pGetEntree(nIndex);
    if (p == nullptr)
        return false;
    p->sFichiersSynchro = pszFichiersSynchro;
    p->sFichiers = pszFichiers;
    return bReecritEntree(*p, p->nPosition);
}

// Looks the entry up by the other description's number. With no match or no other description,
// Marque keeps what the caller passed.
void CDescriptionMaitre::GetMarqueRecue(stMarqueSynchro& Marque, CDescriptionReplica* pAutre)
{
    if (const CEntreeAbonneRPM* p = pAutre ? pChercheNumero(pAutre->nGetNumero()) : nullptr)
        Marque = p->MarqueRecue;
}

void CDescriptionMaitre::GetMarqueEnvoyee(stMarqueSynchro& Marque, int32_t nIndex)
{
    if (const CEntreeAbonneRPM* p = pGetEntree(nIndex))
        Marque = p->MarqueEnvoyee;
}

// bRecue chooses which mark is replaced. An unknown subscriber returns true with nothing written,
// unlike SetMarqueEnvoyee.
bool CDescriptionMaitre::SetMarque(CDescriptionReplica* pAutre, stMarqueSynchro Marque,
                                   int32_t bRecue)
{
    CEntreeAbonneRPM* p = pAutre != nullptr ? pChercheNumero(pAutre->nGetNumero()) : nullptr;
    if (p == nullptr)
        return true;
    (bRecue ? p->MarqueRecue : p->MarqueEnvoyee) = Marque;
    return bEcritMarques(*p);
}

bool CDescriptionMaitre::SetMarqueEnvoyee(stMarqueSynchro Marque, int32_t nIndex)
{
    CEntreeAbonneRPM* p = pGetEntree(nIndex);
    if (p == nullptr)
        return false;
    p->MarqueEnvoyee = Marque;
    return bEcritMarques(*p);
}

bool CDescriptionMaitre::bEcritMarques(const CEntreeAbonneRPM& Entree)
{
    const CXChaineW s = sSection(Entree.nPosition);
    return bEcritMarque(s, RA2RM_ID, RA2RM_TEMPS, Entree.MarqueRecue) &&
           bEcritMarque(s, RM2RA_ID, RM2RA_TEMPS, Entree.MarqueEnvoyee);
}

// nPositionSection may differ from the entry's own position: bCreeFichier writes an entry into
// RA_1 of a new file. The writes stop at the first failure.
bool CDescriptionMaitre::bReecritEntree(const CEntreeAbonneRPM& Entree, int32_t nPositionSection)
{
    const CXChaineW s = sSection(nPositionSection);
    return bEcritEntier(s, u"ID", Entree.nNumero) && bEcrit(s, u"IDUser", Entree.sNom) &&
           bEcritFichiers(s, FICHIERSYNCHRO, Entree.sFichiersSynchro) &&
           bEcritFichiers(s, FICHIERS, Entree.sFichiers) &&
           bEcritEntier(s, TRANSPORTABLE, Entree.nNumDernierTransportable) &&
           bEcritMarque(s, RA2RM_ID, RA2RM_TEMPS, Entree.MarqueRecue) &&
           bEcritMarque(s, RM2RA_ID, RM2RA_TEMPS, Entree.MarqueEnvoyee);
}

// Writes a new file holding only the entry at nIndex, as section RA_1 with a count of 1, plus its
// identifier range. m_sChemin is restored whether or not the writes succeed, so the master keeps
// working on its own file, while m_sFichierCree still names the new one.
bool CDescriptionMaitre::bCreeFichier(const char16_t* pszChemin, int32_t nIndex)
{
    const CEntreeAbonneRPM* p = pGetEntree(nIndex);
    if (p == nullptr)
        return bEchec(nullptr, ERREUR_RPL_INTERNE, pszChemin);
    const CXChaineW sAncien(m_sChemin);
    const bool bReussi = bCreeFichierMain(pszChemin) && bEcritEntier(MAIN, u"RACount", 1) &&
                         bReecritEntree(*p, 0) &&
                         bEcritEntier(sSection(0), IDAUTOMIN, p->nIDAutoMin) &&
                         bEcritEntier(sSection(0), IDAUTOMAX, p->nIDAutoMax);
    m_sChemin = sAncien;
    return bReussi;
}

int32_t CDescriptionMaitre::nChercheAbonne(const char16_t* pszNom)
{
    const CEntreeAbonneRPM* p = pChercheNom(pszNom);
    return p != nullptr ? p->nPosition : -1;
}

int32_t CDescriptionMaitre::nGetNumeroIndex(int32_t nIndex)
{
    const CEntreeAbonneRPM* p = pGetEntree(nIndex);
    return p != nullptr ? p->nNumero : 0;
}

// Gives -1 when no entry has the name, which callers can tell apart from a stored value.
int32_t CDescriptionMaitre::nGetNumDernierTransportable(const char16_t* pszNom)
{
    const CEntreeAbonneRPM* p = pChercheNom(pszNom);
    return p != nullptr ? p->nNumDernierTransportable : -1;
}

// An unknown name writes nothing and still returns true.
bool CDescriptionMaitre::SetNumDernierTransportable(int32_t nValeur, const char16_t* pszNom)
{
    CEntreeAbonneRPM* p = pChercheNom(pszNom);
    if (p == nullptr)
        return true;
    p->nNumDernierTransportable = nValeur;
    return bReecritEntree(*p, p->nPosition);
}

// A new master takes number 1, which nNouveauNumeroAbonne adds to its random part. A path ending
// in .RPM is the file itself; otherwise "ReplicaMaitre" is the default name in the folder.
bool CDescriptionMaitre::bCree(const char16_t* pszChemin)
{
    m_nNumero = 1;
    CXChaineW sChemin;
    const CXChaineW sDonne(pszChemin);
    if (!bFormeChemin(pszChemin, sChemin,
                      sDonne.bFinitParSansCasse(u".RPM") ? nullptr : u"ReplicaMaitre"))
    {
        if (m_pErreur != nullptr)
            m_pErreur->AjouteTexteDebug(u"RBA234");
        return false;
    }
    // RACount 0: the file has no subscriber sections yet.
    return bCreeFichierMain(sChemin) && bEcritEntier(MAIN, u"RACount", 0);
}

// Reads from m_pProfil during bOuvre and from the file otherwise, as after bAjouteAbonne. Always
// returns true; failed reads show only in m_bLectureIncomplete.
bool CDescriptionMaitre::bLitEntree(CEntreeAbonneRPM& Entree)
{
    const CXChaineW s = sSection(Entree.nPosition);
    Entree.nNumero = nLitEntier(s, u"ID");
    Entree.sNom = sLit(s, u"IDUser");
    Entree.nIDAutoMin = nLitEntier8(s, IDAUTOMIN);
    Entree.nIDAutoMax = nLitEntier8(s, IDAUTOMAX);
    Entree.sFichiersSynchro = sLitFichiers(s, FICHIERSYNCHRO);
    Entree.sFichiers = sLitFichiers(s, FICHIERS);
    Entree.nNumDernierTransportable = nLitEntier(s, TRANSPORTABLE);
    LitMarque(s, RA2RM_ID, RA2RM_TEMPS, Entree.MarqueRecue);
    LitMarque(s, RM2RA_ID, RM2RA_TEMPS, Entree.MarqueEnvoyee);
    return true;
}

bool CDescriptionMaitre::bOuvre(const char16_t* pszChemin)
{
    // Old entries are dropped first, so a failed open leaves the master with none.
    VideEntrees();
    if (!bLocalise(pszChemin))
        return false;
    // A file that cannot be read has no keys: its type then reads as 0.
    CProfilCharge Profil;
    Profil.bCharge(m_sChemin);
    // m_pProfil points at this local profile only for the reads below. It is reset before
    // returning, so no read uses it after the profile is destroyed.
    m_pProfil = &Profil;
    m_bLectureIncomplete = false;
    bool bLu = bLitEntrees();
    m_pProfil = nullptr;
    // A read that lost data fails the whole open rather than leaving entries with missing values.
    if (bLu && m_bLectureIncomplete)
    {
        VideEntrees();
        bLu = bEchec(u"RPM140", ERREUR_RPL_MEMOIRE, m_sChemin);
    }
    return bLu;
}

bool CDescriptionMaitre::bLitEntrees()
{
    if (nLitEntier(MAIN, u"RPLType") != 1)
        return bEchec(u"RPM131", ERREUR_RPL_MAUVAIS_TYPE_DESCRIPTION, m_sChemin);
    m_nNumero = nLitEntier(MAIN, u"ID");
    const int64_t nMin = nLitEntier8(MAIN, IDAUTOMIN);
    const int64_t nMax = nLitEntier8(MAIN, IDAUTOMAX);
    // Both bounds of the master's own range must be non-zero to replace the members; a file
    // holding only one of them leaves the members as they were.
    if (nMin != 0 && nMax != 0)
    {
        m_nIDAutoMin = nMin;
        m_nIDAutoMax = nMax;
    }
    // The count is the file's word alone: a negative one is refused, and entries stop at the
    // last of its sections present. A section missing below that one keeps an empty entry in
    // its place (an addition writes the section after the last entry); more missing sections
    // than present ones is a damaged file, refused rather than read into an entry per number.
    const int32_t nCompte = nLitEntier(MAIN, u"RACount");
    if (nCompte < 0)
        return bEchec(u"RACount", ERREUR_RPL_MEMOIRE, m_sChemin);
    int32_t nPresents = 0;
    const int32_t nNombre = m_pProfil->nDernierNumero("RA_", nCompte, &nPresents);
    // Example: nNombre 6 with 3 sections present is read, since 3 missing is not more than 3; with
    // 2 present it is refused, since 4 > 2.
    if (nNombre - nPresents > nPresents)
        return bEchec(u"RACount", ERREUR_RPL_MEMOIRE, m_sChemin);
    for (int32_t i = 0; i < nNombre; ++i)
    {
        CEntreeAbonneRPM* p = pNouvelleEntree(i);
        if (p == nullptr)
        {
            // A failed allocation drops the entries read so far, so no partial list is kept.
            VideEntrees();
            return false;
        }
        bLitEntree(*p);
    }
    return true;
}

CEntreeAbonneRPM* CDescriptionMaitre::pNouvelleEntree(int32_t nPosition)
{
    // The array doubles when full: n entries cost O(n) copies, not O(n^2).
    const int32_t nCapacite = m_tabEntrees.nGetCapacite();
    // Example: a capacity of 0 grows to 8, then 16 and 32. The doubling is computed in 64 bits and
    // clamped to INT32_MAX, so it cannot overflow.
    const int64_t nDouble = std::max<int64_t>(8, 2 * static_cast<int64_t>(nCapacite));
    if (m_tabEntrees.nGetNombre() == nCapacite &&
        !m_tabEntrees.ReserveJusqua(static_cast<int32_t>(std::min<int64_t>(nDouble, INT32_MAX))))
    {
        bEchec(nullptr, ERREUR_RPL_MEMOIRE, m_sChemin);
        return nullptr;
    }
    CEntreeAbonneRPM* p = new CEntreeAbonneRPM;
    // nAjoute stores the pointer value; a refused append deletes the object.
    if (p == nullptr || m_tabEntrees.nAjoute(&p) <= 0)
    {
        delete p;
        bEchec(nullptr, ERREUR_RPL_MEMOIRE, m_sChemin);
        return nullptr;
    }
    p->nPosition = nPosition;
    return p;
}

// Raises RACount and writes the new section at the next position, then builds the in-memory entry
// by reading that section back, so the entry holds what the file holds. The subscriber's accessors
// are not const, hence the const_cast. A failed write adds no entry in memory, but keys already
// written stay in the file.
bool CDescriptionMaitre::bAjouteAbonne(const CDescriptionAbonne& Abonne)
{
    auto& A = const_cast<CDescriptionAbonne&>(Abonne);
    const int32_t c = m_tabEntrees.nGetNombre();
    const CXChaineW s = sSection(c);
    if (!bEcritEntier(MAIN, u"RACount", c + 1) || !bEcritEntier(s, u"ID", A.nGetNumero()) ||
        !bEcrit(s, u"IDUser", A.pGetNom()) || !bEcritEntier(s, IDAUTOMIN, A.nGetIDAutoMin()) ||
        !bEcritEntier(s, IDAUTOMAX, A.nGetIDAutoMax()) ||
        !bEcritFichiers(s, FICHIERSYNCHRO, A.pGetFichiersSynchro()) ||
        !bEcritFichiers(s, FICHIERS, A.pGetFichiers()))
        return false;
    CEntreeAbonneRPM* p = pNouvelleEntree(c);
    return p != nullptr && bLitEntree(*p);
}

// Returns 0 on refusal: for a name already present (an empty name is not checked) or for a failed
// random draw.
int32_t CDescriptionMaitre::nNouveauNumeroAbonne(const char16_t* pszNom)
{
    if (pszNom != nullptr && pszNom[0] != 0 && pChercheNom(pszNom) != nullptr)
    {
        bEchec(nullptr, ERREUR_RPL_DESCRIPTION_20, pszNom);
        return 0;
    }
    uint16_t nAlea = 0;
    if (!CeGenRandom(sizeof(nAlea), reinterpret_cast<BYTE*>(&nAlea)))
    {
        bEchec(nullptr, ERREUR_RPL_INTERNE, pszNom);
        return 0;
    }
    // The masked random part is placed above the master's own number, and a taken number steps
    // upward. Example: m_nNumero 1 and a draw of 0x8005 give 5 + 1 + 1 = 7, or 8 if 7 is taken.
    int32_t nNumero = (nAlea & NUMERO_ABONNE_MAX) + m_nNumero + 1;
    while (pChercheNumero(nNumero) != nullptr)
        ++nNumero;
    return nNumero;
}

// Gives the largest of nPortee and every entry's upper identifier bound; a new subscriber's range
// starts there.
int64_t CDescriptionMaitre::nPlusGrandIdentifiant(int64_t nPortee) const
{
    int64_t n = nPortee;
    for (int32_t i = 0; i < m_tabEntrees.nGetNombre(); ++i)
        if (pGetEntree(i)->nIDAutoMax > n)
            n = pGetEntree(i)->nIDAutoMax;
    return n;
}

// Subscriber description.

uint32_t CDescriptionAbonne::nIdExiste() const
{
    return ERREUR_RPL_DESCRIPTION_13;
}

// Compares ignoring case only (bEgalSansCasse), not with the master's accent-blind lookup; a null
// name compares as empty text. A non-empty name that does not match is tried as the number: "7"
// matches number 7.
bool CDescriptionAbonne::bEstNom(const char16_t* pszNom)
{
    if (m_sNom.bEgalSansCasse(pszNom != nullptr ? pszNom : u""))
        return true;
    return pszNom != nullptr && pszNom[0] != 0 &&
           nTexteVersEntier8(pszNom) == static_cast<int64_t>(m_nNumero);
}

// Both file lists in RAData are rewritten, whichever one changed.
bool CDescriptionAbonne::SetFichiersSynchro(const char16_t* psz)
{
    m_sFichiersSynchro = psz;
    return bEcritFichiersTextes(nullptr);
}

bool CDescriptionAbonne::SetFichiers(const char16_t* psz)
{
    m_sFichiers = psz;
    return bEcritFichiersTextes(nullptr);
}

// The other description is unused: a subscriber stores only its own pair of marks.
bool CDescriptionAbonne::SetMarque(CDescriptionReplica*, stMarqueSynchro Marque, int32_t bRecue)
{
    (bRecue ? m_MarqueRecue : m_MarqueEnvoyee) = Marque;
    return bEcritMarques(nullptr, bRecue != 0);
}

bool CDescriptionAbonne::SetMarqueEnvoyee(stMarqueSynchro Marque, int32_t)
{
    m_MarqueEnvoyee = Marque;
    return bEcritMarques(nullptr, false);
}

bool CDescriptionAbonne::SetNumDernierTransportable(int32_t nValeur, const char16_t*)
{
    m_nNumDernierTransportable = nValeur;
    return bEcritEntier(RADATA, TRANSPORTABLE, nValeur);
}

// Writes a new file with only the two marks, then returns m_sChemin to the open description
// whether or not the writes succeed.
bool CDescriptionAbonne::bCreeFichier(const char16_t* pszChemin, int32_t)
{
    const CXChaineW sAncien(m_sChemin);
    const bool bReussi = bCreeFichierMain(pszChemin) && bEcritMarques(nullptr, false) &&
                         bEcritMarques(nullptr, true);
    m_sChemin = sAncien;
    return bReussi;
}

// A non-null pszChemin retargets m_sChemin before writing, and it stays retargeted; the callers
// here pass null.
bool CDescriptionAbonne::bEcritMarques(const char16_t* pszChemin, bool bRecue)
{
    if (pszChemin != nullptr)
        m_sChemin = pszChemin;
    return bRecue ? bEcritMarque(RADATA, RM2RA_ID, RM2RA_TEMPS, m_MarqueRecue)
                  : bEcritMarque(RADATA, RA2RM_ID, RA2RM_TEMPS, m_MarqueEnvoyee);
}

bool CDescriptionAbonne::bEcritFichiersTextes(const char16_t* pszChemin)
{
    if (pszChemin != nullptr)
        m_sChemin = pszChemin;
    return bEcritFichiers(RADATA, FICHIERSYNCHRO, m_sFichiersSynchro) &&
           bEcritFichiers(RADATA, FICHIERS, m_sFichiers);
}

// Creates the file, failing if it exists, and writes every RAData key. RECREE is written only for
// a description marked as made again.
bool CDescriptionAbonne::bEcritTout(const char16_t* pszChemin)
{
    return bCreeFichierMain(pszChemin) && bEcritEntier(RADATA, IDAUTOMIN, m_nIDAutoMin) &&
           bEcritEntier(RADATA, IDAUTOMAX, m_nIDAutoMax) &&
           bEcritEntier(RADATA, RA2RM_ID, m_MarqueEnvoyee.nNumero) &&
           bEcritEntier(RADATA, RM2RA_ID, m_MarqueRecue.nNumero) &&
           bEcritEntier(RADATA, RA2RM_TEMPS, nDateVersEntier(m_MarqueEnvoyee.DateHeure)) &&
           bEcritEntier(RADATA, RM2RA_TEMPS, nDateVersEntier(m_MarqueRecue.DateHeure)) &&
           bEcrit(RADATA, u"IDUser", m_sNom) && bEcritFichiersTextes(nullptr) &&
           bEcritEntier(RADATA, TRANSPORTABLE, m_nNumDernierTransportable) &&
           (!m_bRecree || bEcritEntier(RADATA, RECREE, 1));
}

// Returns the new subscriber's number, or 0 when the path, the number or the writing fails. With
// bRecree, the number is the one the master's entry of that name already has, and a name the
// master does not know gives 0; otherwise a fresh number is drawn.
int32_t CDescriptionAbonne::nCreeDepuisMaitre(CDescriptionMaitre& Maitre, const char16_t* pszChemin,
                                              const char16_t* pszNom, uint32_t nPorteeBas,
                                              uint32_t nPorteeHaut, bool bRecree)
{
    const CXChaineW sNom(pszNom);
    CXChaineW sDefaut(u"Replica_");
    sDefaut.Ajoute(sNom);
    CXChaineW sChemin;
    if (!bFormeChemin(pszChemin, sChemin, sDefaut))
    {
        if (m_pErreur != nullptr)
            m_pErreur->AjouteTexteDebug(u"RBA234");
        return 0;
    }
    int32_t nNumero = 0;
    if (bRecree)
    {
        const CEntreeAbonneRPM* p = Maitre.pChercheNom(sNom);
        nNumero = p != nullptr ? p->nNumero : 0;
    }
    else
        nNumero = Maitre.nNouveauNumeroAbonne(sNom);
    if (nNumero < 1)
        return 0;
    m_nNumero = nNumero;
    // An empty name becomes the number's text, such as "42", which bEstNom and the master's
    // numeric fallback still match.
    if (sNom.bEstVide())
        m_sNom.Formate(u"%d", nNumero);
    else
        m_sNom = sNom;
    m_sFichiersSynchro.Vide();
    m_sFichiers.Vide();
    // The range size is built from two 32-bit halves: high 1 and low 0 give 4294967296. With low
    // 1000, if the largest existing upper bound is 5000, the range runs from 5000 to 6000. A zero
    // size leaves the range members unchanged.
    const int64_t nPortee =
        static_cast<int64_t>((static_cast<uint64_t>(nPorteeHaut) << 32) | nPorteeBas);
    if (nPortee != 0)
    {
        m_nIDAutoMin = Maitre.nPlusGrandIdentifiant(nPortee);
        m_nIDAutoMax = m_nIDAutoMin + nPortee;
    }
    // m_sChemin stays on the new file after this call, since bEcritTout's bCreeFichierMain set it.
    return bEcritTout(sChemin) ? nNumero : 0;
}

bool CDescriptionAbonne::bOuvre(const char16_t* pszChemin)
{
    if (!bLocalise(pszChemin))
        return false;
    // Read once: a key read again from the file could fail alone and read as missing.
    CProfilCharge Profil;
    Profil.bCharge(m_sChemin);
    m_pProfil = &Profil;
    m_bLectureIncomplete = false;
    const bool bLu = bLitCles();
    m_pProfil = nullptr;
    if (bLu && m_bLectureIncomplete)
        return bEchec(u"RPL140", ERREUR_RPL_MEMOIRE, m_sChemin);
    return bLu;
}

bool CDescriptionAbonne::bLitCles()
{
    // Type 2 marks a subscriber file; a master file, type 1, is refused here.
    if (nLitEntier(MAIN, u"RPLType") != 2)
        return bEchec(u"RPLTYPE Invalid", ERREUR_RPL_MAUVAIS_TYPE_DESCRIPTION, m_sChemin);
    m_nNumero = nLitEntier(MAIN, u"ID");
    m_nNumDernierTransportable = nLitEntier(RADATA, TRANSPORTABLE);
    m_nIDAutoMin = nLitEntier8(RADATA, IDAUTOMIN);
    m_nIDAutoMax = nLitEntier8(RADATA, IDAUTOMAX);
    LitMarque(RADATA, RA2RM_ID, RA2RM_TEMPS, m_MarqueEnvoyee);
    LitMarque(RADATA, RM2RA_ID, RM2RA_TEMPS, m_MarqueRecue);
    m_sNom = sLit(RADATA, u"IDUser");
    m_sFichiersSynchro = sLitFichiers(RADATA, FICHIERSYNCHRO);
    m_sFichiers = sLitFichiers(RADATA, FICHIERS);
    m_bRecree = nLitEntier(RADATA, RECREE) != 0;
    // Read as 64 bits; the static_cast keeps the low 32.
    m_nTempsRecree = static_cast<uint32_t>(nLitEntier8(RADATA, RECREE_TEMPS));
    return true;
}

// Copies the master's entry for pszNom; an unknown name leaves everything unchanged. The
// synchronised-files text is cleared while the files text is copied, and the made-again state is
// reset; the marks are not touched.
void CDescriptionAbonne::RemplitDepuisMaitre(const CDescriptionMaitre& Maitre,
                                             const char16_t* pszNom)
{
    const CEntreeAbonneRPM* p = Maitre.pChercheNom(pszNom);
    if (p == nullptr)
        return;
    m_sNom = p->sNom;
    m_nNumero = p->nNumero;
    m_nNumDernierTransportable = p->nNumDernierTransportable;
    m_nIDAutoMin = p->nIDAutoMin;
    m_nIDAutoMax = p->nIDAutoMax;
    m_sFichiersSynchro.Vide();
    m_sFichiers = p->sFichiers;
    m_bRecree = false;
    m_nTempsRecree = 0;
}

// Written at once to the file at m_sChemin, so the next bOuvre reads it back into m_bRecree.
bool CDescriptionAbonne::bMarqueRecree()
{
    m_bRecree = true;
    return bEcritEntier(RADATA, RECREE, 1);
}

bool CDescriptionAbonne::SetTempsRecree(uint32_t nTemps)
{
    m_nTempsRecree = nTemps;
    return bEcritEntier(RADATA, RECREE_TEMPS, nTemps);
}
