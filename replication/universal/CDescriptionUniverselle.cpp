/*
 * Turns a universal replication description into lists of parameters, connections, files with
 * their fields, and links, and reads and writes a separate parameter file of name and value pairs.
 * Both formats are nested blocks. Each block begins with its end offset, and every child must end
 * within its parent. CLectureDescription walks element 1 of the description through those blocks
 * into a CDescriptionUniverselle, which owns every record in its CXTableau lists of pointers. The
 * parameter file only updates values of parameters the description already holds. It is written to
 * a temporary file that then replaces the old one.
 */
#include "CDescriptionUniverselle.h"

#include "CEltProjetFile.h"
#include "CFichierIni.h"
#include "ErreursRPL.h"
#include "LectureTampon.h"

#include <runtime/buffers/CXTamponMemoire.h>
#include <runtime/errors/CXError.h>
#include <runtime/files/Chemins.h>
#include <runtime/files/Fichiers.h>

#include <platform/File.h>

#include <cstring>

namespace
{
// Format of the description's buffer: written from version 7, read by this reader of version 8.
constexpr int32_t VERSION_DESCRIPTION_MIN = 7;
// nLitEnteteEnreg compares the stored version against these two: below 7 answers -2, above 8
// answers -1, and bLitOctets maps both to an error.
constexpr int32_t VERSION_LECTEUR_DESCRIPTION = 8;
// Format of the parameter file's buffer, and of its list.
constexpr int32_t VERSION_PARAMETRES = 10;
constexpr int32_t VERSION_LISTE_PARAMETRES = 1;
constexpr int32_t PAS_LISTES = 20;

// bClientServeur and bMoteurLocal compare a connection's provider against these two texts.
const char16_t FOURNISSEUR_CLIENT_SERVEUR[] = u"OrvaneClientServeurTQ";
const char16_t FOURNISSEUR_MOTEUR_LOCAL[] = u"OrvaneTQ7";

// Deletes each element as a T pointer, then frees the list.
template <typename T> void VideListe(CXTableau& tab)
{
    for (int32_t i = 0; i < tab.nGetNombre(); ++i)
        delete tab.Element<T*>(i);
    tab.Libere();
    // The list is set up again so it can take new records, as when bLitOctets empties the
    // description and reads into it.
    tab.Init(sizeof(T*), PAS_LISTES, 0);
}

// Adds a record the list then owns; a refused one is freed.
template <typename T> bool bAjoute(CXTableau& tab, T* p)
{
    if (p == nullptr)
        return false;
    // An answer of 0 from nAjoute means the pointer was not stored. The record is freed here so it
    // is never leaked, and the caller must not use it afterwards.
    if (tab.nAjoute(&p) == 0)
    {
        delete p;
        return false;
    }
    return true;
}

void ErreurFormat(CXError* pErreur, uint32_t nId, const char16_t* pszChemin)
{
    if (pErreur == nullptr)
        return;
    // A null path still gives a message, using empty text, while the path goes to the EIT part
    // unchanged.
    pErreur->SetErreur(nId, pszChemin != nullptr ? pszChemin : u"");
    pErreur->AjouteEIT(EIT_SRCFILE, pszChemin);
}

// Copies a file's failure.
void CopieErreur(CXError* pErreur, CXError* pErreurFichier, int32_t nNiveau)
{
    if (pErreur == nullptr || pErreurFichier == nullptr)
        return;
    pErreur->Copie(*pErreurFichier);
    // A level of 0 keeps the level copied from the file's error.
    if (nNiveau != 0)
        pErreur->SetNiveau(nNiveau);
}
} // namespace

// Reads the parts of element 1 inside their blocks: nothing is read past the end of the block it
// belongs to, and a count is refused before anything is made for it when its entries could not
// fit in what is left.
class CLectureDescription
{
public:
    // Only references are held, so the description and the buffer must outlive the reader.
    CLectureDescription(CDescriptionUniverselle& Description, CXTamponMemoire& Tampon)
        : m_Description(Description), m_Tampon(Tampon)
    {
    }

    // False: truncated (m_bMemoire tells a failed allocation apart).
    bool bLit();
    // Set only when adding a record to a list failed, so bLitOctets reports a memory error rather
    // than a truncated file.
    bool m_bMemoire = false;

private:
    int32_t nDebutBloc(int32_t nFinParent)
    {
        // For example, with a parent ending at 100, a block claiming to end at 120 answers -1 and
        // stops the read.
        const int32_t nFin = nLitFinBloc(m_Tampon);
        return nFin > nFinParent ? -1 : nFin;
    }
    // A versioned block: its version is read and not compared.
    int32_t nDebutBlocVersionne(int32_t nFinParent)
    {
        const int32_t nFin = nDebutBloc(nFinParent);
        int32_t nVersion;
        // The four-byte version follows the end offset and is discarded.
        return nFin >= 0 && bEntier(nFin, nVersion) ? nFin : -1;
    }
    bool bFinBloc(int32_t nFin)
    {
        // Moves past whatever the block holds beyond the fields read. It always answers true, so
        // it can close a chain of && tests.
        m_Tampon.SetCurseur(nFin);
        return true;
    }
    bool bEntier(int32_t nFin, int32_t& n)
    {
        // Needs four bytes before the end. With nFin 50 and the cursor at 47, only 3 bytes remain
        // and the read is refused.
        return nFin - m_Tampon.nGetCurseur() >= 4 && bLitEntier32(m_Tampon, n);
    }
    bool bTexte(int32_t nFin, CXChaineW& s)
    {
        if (m_Tampon.nGetCurseur() >= nFin)
            return false;
        const char* psz = m_Tampon.pszLitTexteA();
        // The text is read first and its end checked afterwards, so a text running past nFin fails
        // even though it was read.
        if (psz == nullptr || m_Tampon.nGetCurseur() > nFin)
            return false;
        s.AffecteMultiOctet(psz, 1252);
        return true;
    }
    // A count of entries that are blocks of at least their length word each.
    bool bNombre(int32_t nFin, int32_t& n)
    {
        // Each entry takes at least its four-byte length word. With 40 bytes left, at most 10
        // entries are allowed, and 11 is refused before any record is made.
        return bEntier(nFin, n) && n >= 0 && n <= (nFin - m_Tampon.nGetCurseur()) / 4;
    }
    bool bEchecMemoire()
    {
        m_bMemoire = true;
        return false;
    }

    bool bLitParametres(int32_t nFin);
    bool bLitConnexions(int32_t nFin);
    bool bLitFichiers(int32_t nFin);
    bool bLitFichier(int32_t nFin);
    bool bLitLiaisons(int32_t nFin);

    CDescriptionUniverselle& m_Description;
    CXTamponMemoire& m_Tampon;
};

bool CLectureDescription::bLit()
{
    const int32_t nTaille = m_Tampon.nGetTailleBrute();
    CDescriptionUniverselle& D = m_Description;
    int32_t nFin = nDebutBloc(nTaille);
    // The first block holds, in this order: the file list, a text, an ignored integer, the
    // conflict rule, and the data directory.
    if (nFin < 0 || !bTexte(nFin, D.m_sListeFichiers) || !bTexte(nFin, D.m_sTexte2) ||
        !bEntier(nFin, D.m_nEntierIgnore) || !bEntier(nFin, D.m_nRegleConflit) ||
        !bTexte(nFin, D.m_sRepertoireDonnees) || !bFinBloc(nFin))
        return false;
    if (!D.m_sRepertoireDonnees.bEstVide())
        AjouteSeparateurFinal(D.m_sRepertoireDonnees);
    // The four lists follow in this order, each bounded only by the whole buffer. Connections must
    // come before files, because files look up their connection by name.
    return bLitParametres(nTaille) && bLitConnexions(nTaille) && bLitFichiers(nTaille) &&
           bLitLiaisons(nTaille);
}

bool CLectureDescription::bLitParametres(int32_t nFinParent)
{
    const int32_t nFin = nDebutBloc(nFinParent);
    int32_t n;
    if (nFin < 0 || !bNombre(nFin, n))
        return false;
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t nFinEntree = nDebutBloc(nFin);
        CXChaineW sNom;
        CXChaineW sTexte;
        if (nFinEntree < 0 || !bTexte(nFinEntree, sNom) || !bTexte(nFinEntree, sTexte))
            return false;
        // The parameter is added with an empty value, and the text read is then set on the record
        // just appended.
        if (!m_Description.bAjouteParametre(sNom, u""))
            return bEchecMemoire();
        m_Description.pParametre(m_Description.nGetNombreParametres() - 1)->sTexte = sTexte;
        bFinBloc(nFinEntree);
    }
    return bFinBloc(nFin);
}

bool CLectureDescription::bLitConnexions(int32_t nFinParent)
{
    const int32_t nFin = nDebutBloc(nFinParent);
    int32_t n;
    if (nFin < 0 || !bNombre(nFin, n))
        return false;
    for (int32_t i = 0; i < n; ++i)
    {
        // The record joins the list before its fields are read, so a record left half-read by a
        // failure stays owned by the description.
        auto* p = new stConnexionUniverselle;
        if (!bAjoute(m_Description.m_tabConnexions, p))
            return bEchecMemoire();
        const int32_t nFinEntree = nDebutBlocVersionne(nFin);
        if (nFinEntree < 0 || !bTexte(nFinEntree, p->sNom) || !bTexte(nFinEntree, p->sAdresse) ||
            !bTexte(nFinEntree, p->sPort) || !bTexte(nFinEntree, p->sUtilisateur) ||
            !bTexte(nFinEntree, p->sMotDePasse) || !bTexte(nFinEntree, p->sBase) ||
            !bEntier(nFinEntree, p->nEntier) || !bTexte(nFinEntree, p->sFournisseur) ||
            !bTexte(nFinEntree, p->sInfoEtendue) || !bEntier(nFinEntree, p->nOptions) ||
            !bTexte(nFinEntree, p->sSource))
            return false;
        bFinBloc(nFinEntree);
    }
    return bFinBloc(nFin);
}

bool CLectureDescription::bLitFichiers(int32_t nFinParent)
{
    const int32_t nFin = nDebutBloc(nFinParent);
    int32_t n;
    if (nFin < 0 || !bNombre(nFin, n))
        return false;
    for (int32_t i = 0; i < n; ++i)
    {
        if (!bLitFichier(nFin))
            return false;
    }
    return bFinBloc(nFin);
}

bool CLectureDescription::bLitFichier(int32_t nFinListe)
{
    auto* p = new stFichierUniversel;
    if (!bAjoute(m_Description.m_tabFichiers, p))
        return bEchecMemoire();
    // A file entry is an outer block holding a versioned file block, with the access block nested
    // inside it, followed by the field block.
    const int32_t nFin = nDebutBloc(nFinListe);
    if (nFin < 0)
        return false;
    const int32_t nFinFichier = nDebutBlocVersionne(nFin);
    if (nFinFichier < 0 || !bTexte(nFinFichier, p->sNomLogique) ||
        !bEntier(nFinFichier, p->nRegleConflit) || !bEntier(nFinFichier, p->nSens))
        return false;
    const int32_t nFinAcces = nDebutBlocVersionne(nFinFichier);
    CXChaineW sConnexion;
    if (nFinAcces < 0 || !bTexte(nFinAcces, p->sChemin) || !bTexte(nFinAcces, p->sMotDePasse) ||
        !bTexte(nFinAcces, p->sFiltre) || !bTexte(nFinAcces, sConnexion))
        return false;
    bFinBloc(nFinAcces);
    bFinBloc(nFinFichier);
    // The filter in force starts out equal to the stored filter.
    p->sFiltreEnVigueur = p->sFiltre;
    // Looked up among the connections already read; none found: no connection.
    for (int32_t i = 0; !sConnexion.bEstVide() && i < m_Description.nGetNombreConnexions(); ++i)
    {
        // The first connection whose name matches under bMemeNomIni wins. The file only points at
        // it; the connection list keeps ownership.
        if (bMemeNomIni(m_Description.pConnexion(i)->sNom, sConnexion))
        {
            p->pConnexion = m_Description.pConnexion(i);
            break;
        }
    }

    // The field block lies after the versioned file block, inside the outer file entry.
    const int32_t nFinRubriques = nDebutBloc(nFin);
    int32_t nRubriques;
    if (nFinRubriques < 0 || !bNombre(nFinRubriques, nRubriques))
        return false;
    for (int32_t i = 0; i < nRubriques; ++i)
    {
        auto* pRubrique = new stRubriqueUniverselle;
        if (!bAjoute(p->tabRubriques, pRubrique))
            return bEchecMemoire();
        const int32_t nFinRubrique = nDebutBloc(nFinRubriques);
        if (nFinRubrique < 0 || !bTexte(nFinRubrique, pRubrique->sNom))
            return false;
        // Bit 0 of each field's flags is cleared on reading; the other bits are left as they are.
        pRubrique->nDrapeaux &= ~1u;
        bFinBloc(nFinRubrique);
    }
    bFinBloc(nFinRubriques);
    return bFinBloc(nFin);
}

bool CLectureDescription::bLitLiaisons(int32_t nFinParent)
{
    const int32_t nFin = nDebutBloc(nFinParent);
    int32_t n;
    if (nFin < 0 || !bNombre(nFin, n))
        return false;
    for (int32_t i = 0; i < n; ++i)
    {
        auto* p = new stLiaisonUniverselle;
        if (!bAjoute(m_Description.m_tabLiaisons, p))
            return bEchecMemoire();
        const int32_t nFinEntree = nDebutBloc(nFin);
        if (nFinEntree < 0)
            return false;
        // One text is read for each slot of tabTextes, in array order.
        for (CXChaineW& s : p->tabTextes)
        {
            if (!bTexte(nFinEntree, s))
                return false;
        }
        bFinBloc(nFinEntree);
    }
    return bFinBloc(nFin);
}

stConnexionUniverselle* stConnexionUniverselle::pCopie() const
{
    auto* p = new stConnexionUniverselle;
    // The copy is member-wise and belongs to the caller.
    if (p != nullptr)
        *p = *this;
    return p;
}

bool stConnexionUniverselle::bClientServeur() const
{
    return sFournisseur.bEgal(FOURNISSEUR_CLIENT_SERVEUR);
}

bool stConnexionUniverselle::bMoteurLocal() const
{
    return sFournisseur.bEgal(FOURNISSEUR_MOTEUR_LOCAL);
}

stFichierUniversel::~stFichierUniversel()
{
    VideListe<stRubriqueUniverselle>(tabRubriques);
}

bool stFichierUniversel::bAutomatique() const
{
    // A file with no connection counts as automatic, and so does one whose connection uses either
    // of the two known providers.
    return pConnexion == nullptr || pConnexion->bClientServeur() || pConnexion->bMoteurLocal();
}

CDescriptionUniverselle::CDescriptionUniverselle()
{
    // Each list stores pointers to records the description owns and frees in Vide.
    m_tabConnexions.Init(sizeof(void*), PAS_LISTES, 0);
    m_tabFichiers.Init(sizeof(void*), PAS_LISTES, 0);
    m_tabLiaisons.Init(sizeof(void*), PAS_LISTES, 0);
    m_tabParametres.Init(sizeof(void*), PAS_LISTES, 0);
}

CDescriptionUniverselle::~CDescriptionUniverselle()
{
    Vide();
}

void CDescriptionUniverselle::Vide()
{
    // Files point at connections: they go first.
    VideListe<stFichierUniversel>(m_tabFichiers);
    VideListe<stConnexionUniverselle>(m_tabConnexions);
    VideListe<stLiaisonUniverselle>(m_tabLiaisons);
    VideParametres();
}

void CDescriptionUniverselle::VideParametres()
{
    VideListe<stParametreFiltre>(m_tabParametres);
}

bool CDescriptionUniverselle::bAjouteParametre(const char16_t* pszNom, const char16_t* pszValeur)
{
    auto* p = new stParametreFiltre;
    if (p == nullptr)
        return false;
    p->sNom = pszNom;
    // For example, the name "Ville" gives the marker "<Ville>", and a null name gives "<>".
    p->sMarque.Formate(u"<%s>", pszNom != nullptr ? pszNom : u"");
    p->SetValeur(pszValeur);
    return bAjoute(m_tabParametres, p);
}

bool CDescriptionUniverselle::bLit(const char16_t* pszChemin, CXError* pErreur)
{
    CEltProjetFile Fichier(TYPE_DESCRIPTION_UNIVERSELLE);
    // The description is read as a two-element project file, and only element 1 is used.
    if (!Fichier.bSetNombreElements(2))
    {
        if (pErreur != nullptr)
            pErreur->SetErreur(ERREUR_RPL_MEMOIRE);
        return false;
    }
    if (!Fichier.bOuvreQZ(pszChemin, 0, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0))
    {
        // Open failures are copied at NIVEAU_ERREUR; read failures below keep the file error's own
        // level.
        CopieErreur(pErreur, Fichier.pGetErreur(), NIVEAU_ERREUR);
        return false;
    }
    CXTamponMemoire Tampon;
    if (!Fichier.bLitElement(1, &Tampon))
    {
        CopieErreur(pErreur, Fichier.pGetErreur(), 0);
        Fichier.bFerme();
        return false;
    }
    // The file is closed before parsing, which works on the in-memory copy.
    Fichier.bFerme();
    const int32_t nTaille = Tampon.nGetTaille();
    return nTaille >= 0 && bLitOctets(Tampon.pGetDonnees(), nTaille, pszChemin, pErreur);
}

bool CDescriptionUniverselle::bLitOctets(const uint8_t* p, int32_t n, const char16_t* pszChemin,
                                         CXError* pErreur)
{
    // Earlier contents are dropped first, so a failed read leaves only what this read produced.
    Vide();
    CXTamponMemoire Tampon;
    if (n < 0 || (n > 0 && !Tampon.EcritOctets(p, n)))
    {
        if (pErreur != nullptr)
            pErreur->SetErreur(ERREUR_RPL_MEMOIRE);
        return false;
    }
    Tampon.SetCurseur(0);
    const int32_t nEntete = Tampon.nLitEnteteEnreg(VERSION_LECTEUR_DESCRIPTION,
                                                   VERSION_DESCRIPTION_MIN, nullptr, nullptr);
    if (nEntete != 0)
    {
        // -2 means older than version 7, -1 newer than version 8, and any other nonzero answer a
        // cut-off header.
        ErreurFormat(pErreur,
                     nEntete == -2   ? ERREUR_RPL_DESCRIPTION_ANCIENNE
                     : nEntete == -1 ? ERREUR_RPL_DESCRIPTION_RECENTE
                                     : ERREUR_RPL_DESCRIPTION_TRONQUEE,
                     pszChemin);
        return false;
    }
    CLectureDescription Lecture(*this, Tampon);
    if (Lecture.bLit())
        return true;
    // What was read stays; the reason is told.
    if (Lecture.m_bMemoire)
    {
        if (pErreur != nullptr)
            pErreur->SetErreur(ERREUR_RPL_MEMOIRE);
    }
    else
        ErreurFormat(pErreur, ERREUR_RPL_DESCRIPTION_TRONQUEE, pszChemin);
    return false;
}

int32_t CDescriptionUniverselle::nLitParametres(const char16_t* pszChemin, CXError* pErreur)
{
    // Answers 2 when there is nothing to apply (no file, or a header not of version 10), 0 on an
    // open, read or format failure, and 1 once every entry has been applied. Entries applied
    // before a failure keep their new values.
    if (!bFichierExiste(pszChemin))
        return 2;
    CQZFile Fichier(TYPE_PARAMETRES_UNIVERSELS);
    if (!Fichier.bOuvreQZ(pszChemin, 0, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0))
    {
        CopieErreur(pErreur, Fichier.pGetErreur(), 0);
        return 0;
    }
    const int64_t nTailleFichier = Fichier.nGetTaille();
    const int64_t nReste = nTailleFichier - Fichier.nGetTailleEntete();
    CXTamponMemoire Tampon;
    uint32_t nLus = 0;
    // The data after the QZ header is capped below INT32_MAX so its size fits the int32 the buffer
    // reader takes.
    if (nTailleFichier < 0 || nReste < 0 || nReste > INT32_MAX - 1 ||
        (nReste > 0 && !Tampon.bLitDepuisFluxA(&Fichier, Fichier.nGetTailleEntete(),
                                               static_cast<int32_t>(nReste), &nLus)))
    {
        CopieErreur(pErreur, Fichier.pGetErreur(), 0);
        Fichier.bFerme();
        return 0;
    }
    Fichier.bFerme();
    Tampon.SetCurseur(0);
    if (Tampon.nLitEnteteEnreg(VERSION_PARAMETRES, 0, nullptr, nullptr) != 0)
        return 2;

    const int32_t nFinVersion = nLitFinBloc(Tampon);
    int32_t nVersion;
    int32_t n;
    // The version block's number is read but not compared.
    if (nFinVersion < 0 || !bLitEntier32(Tampon, nVersion))
        return 0;
    const int32_t nFinListe = nLitFinBloc(Tampon);
    if (nFinListe < 0 || nFinListe > nFinVersion || !bLitEntier32(Tampon, n) || n < 0)
        return 0;
    CXChaineW sNom;
    CXChaineW sValeur;
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t nFinEntree = nLitFinBloc(Tampon);
        // Each entry must end inside the list block, and its two texts must not run past the
        // entry's end.
        if (nFinEntree < 0 || nFinEntree > nFinListe || !Tampon.LitTexteW(sNom) ||
            !Tampon.LitTexteW(sValeur) || Tampon.nGetCurseur() > nFinEntree)
            return 0;
        Tampon.SetCurseur(nFinEntree);
        // Only names the description already holds are updated, and unknown names are skipped.
        // When a name appears twice in the file, the later value wins.
        for (int32_t j = 0; j < nGetNombreParametres(); ++j)
        {
            if (bMemeNomIni(pParametre(j)->sNom, sNom))
            {
                pParametre(j)->SetValeur(sValeur);
                break;
            }
        }
    }
    return 1;
}

bool CDescriptionUniverselle::bEcritParametres(const char16_t* pszChemin, CXError* pErreur)
{
    CXChaineW sDossier;
    DecoupeCheminDossier(pszChemin, &sDossier, nullptr, nullptr);
    if (!sDossier.bEstVide() && !bRepertoireExiste(sDossier) && !bCreeRepertoire(sDossier, pErreur))
        return false;

    CXTamponMemoire Tampon;
    bool bPlein = Tampon.EcritEnteteEnreg(VERSION_PARAMETRES, VERSION_PARAMETRES);
    // Each block's length word is reserved before its content and filled in by FixeLongueurBloc
    // once the content is written. bPlein stops every step after the first failure.
    const int32_t nBlocVersion = bPlein ? Tampon.nReserveLongueurBloc() : -1;
    bPlein = nBlocVersion >= 0 && Tampon.EcritEntier(VERSION_LISTE_PARAMETRES);
    const int32_t nBlocListe = bPlein ? Tampon.nReserveLongueurBloc() : -1;
    bPlein = nBlocListe >= 0 && Tampon.EcritEntier(nGetNombreParametres());
    for (int32_t i = 0; bPlein && i < nGetNombreParametres(); ++i)
    {
        const int32_t nBloc = Tampon.nReserveLongueurBloc();
        bPlein = nBloc >= 0 && Tampon.EcritTexteW(pParametre(i)->sNom) &&
                 Tampon.EcritTexteW(pParametre(i)->sValeur) && Tampon.FixeLongueurBloc(nBloc);
    }
    // The list block lies inside the version block, so it is closed first.
    bPlein = bPlein && Tampon.FixeLongueurBloc(nBlocListe) && Tampon.FixeLongueurBloc(nBlocVersion);
    if (!bPlein)
    {
        if (pErreur != nullptr)
            pErreur->SetErreur(ERREUR_RPL_MEMOIRE);
        return false;
    }

    // A file cut short by a failure would read as absent at every later opening, and the values
    // it held would be lost: the old file stays until the new one is whole.
    CXChaineW sProvisoire;
    // For example, "params.ini" is written first as "params.ini.~tmp".
    sProvisoire.Formate(u"%s.~tmp", pszChemin);
    CQZFile Fichier(TYPE_PARAMETRES_UNIVERSELS);
    if (!Fichier.bOuvreQZ(sProvisoire, 0, GENERIC_WRITE, 0, CREATE_ALWAYS, 0))
    {
        CopieErreur(pErreur, Fichier.pGetErreur(), 0);
        return false;
    }
    uint32_t nEcrits = 0;
    const bool bEcrit =
        Tampon.bEcritDansFluxA(&Fichier, TAILLE_ENTETE_QZ, &nEcrits) && Fichier.bFlush() != 0;
    if (!bEcrit)
        CopieErreur(pErreur, Fichier.pGetErreur(), 0);
    Fichier.bFerme();
    if (!bEcrit || !bRemplaceFichier(pszChemin, sProvisoire, pErreur))
    {
        // On any failure the temporary file is removed and the old file is left untouched.
        bSupprimeFichier(sProvisoire, nullptr);
        return false;
    }
    return true;
}
