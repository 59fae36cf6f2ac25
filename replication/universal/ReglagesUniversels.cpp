/*
 * Builds the full path of each file of a universal description, merges the description's
 * connections and files into a numbered section of the host settings copy, and reads exchange
 * settings back from the host. bCompleteSectionMaitre takes the section. bAjouteConnexions and
 * bAjouteFichiers then each count what is already listed, append only unlisted names after that
 * count through stEcriture, and rewrite the count key. Passwords pass through bEncodeMotDePasse
 * under the host's pass phrase on the way in and through bDecodeMotDePasse on the way out.
 * sCheminCompletFichier computes each file path once and keeps it in the file record.
 */
#include "ReglagesUniversels.h"

#include "CDescriptionUniverselle.h"
#include "CFichierIniHote.h"
#include "ErreursRPL.h"
#include "MotDePasseRPL.h"

#include <runtime/errors/CXError.h>
#include <runtime/files/Chemins.h>
#include <runtime/text/TexteNombre.h>

#include <algorithm>

namespace
{
const char16_t SECTION_MAITRE[] = u"CONNECT_MASTER_RPL";
// Numbered entries looked at in a section: a count beyond this is a damaged file, and searching
// every number up to it would take hours.
constexpr int64_t NUMEROS_MAX = 10000;
constexpr int32_t CAPACITE_REGLAGE = 260;

bool bSeparateur(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// A missing key gives 0. The value read is clamped to 0..NUMEROS_MAX, so "-3" gives 0 and "99999"
// gives 10000.
int32_t nCompte(const CSectionIni& Section, const char16_t* pszCle)
{
    const char16_t* psz = Section.pszCherche(pszCle);
    if (psz == nullptr)
        return 0;
    const int64_t n = nTexteVersEntier8(psz);
    return static_cast<int32_t>(n < 0 ? 0 : n > NUMEROS_MAX ? NUMEROS_MAX : n);
}

// Builds a numbered key such as NOM_3 from a format holding %d.
CXChaineW sCle(const char16_t* pszFormat, int32_t n)
{
    CXChaineW s;
    s.Formate(pszFormat, n);
    return s;
}

// The number i from 1 to nCompte whose key holds the name, 0 when none does.
bool bListe(const CSectionIni& Section, const char16_t* pszFormat, int32_t nCompte,
            const char16_t* pszNom)
{
    // Only numbers 1..nCompte are searched, and a missing key is skipped rather than taken as the
    // end of the list.
    for (int32_t i = 1; i <= nCompte; ++i)
    {
        const char16_t* psz = Section.pszCherche(sCle(pszFormat, i));
        if (psz != nullptr && bMemeNomIni(psz, pszNom))
            return true;
    }
    return false;
}

// Writes the numbered keys of one entry. Once a write fails, bPlein stays false, and through the
// short-circuit no later write is attempted.
struct stEcriture
{
    CSectionIni& Section;
    int32_t nNumero;
    bool bPlein = true;
    void operator()(const char16_t* pszFormat, const char16_t* pszValeur)
    {
        bPlein = bPlein && Section.bFixe(sCle(pszFormat, nNumero), pszValeur);
    }
};

// Nothing of the password goes into the error.
bool bEchecMotDePasse(CXError* pErreur, const char16_t* pszNom)
{
    if (pErreur != nullptr)
    {
        pErreur->SetErreur(ERREUR_RPL_INTERNE);
        pErreur->AjouteInfoDebug(u"##(RPLU)-Mot de passe non codable pour <%1>##", pszNom);
    }
    return false;
}

bool bEchecMemoire(CXError* pErreur)
{
    if (pErreur != nullptr)
        pErreur->SetErreur(ERREUR_RPL_MEMOIRE);
    return false;
}

bool bAjouteConnexions(CDescriptionUniverselle& D, CSectionIni& Section, const char16_t* pszPhrase,
                       CXError* pErreur)
{
    int32_t nConnexions = nCompte(Section, u"NBCX");
    // nConnues freezes the count read from the file, so names appended in this loop are not
    // searched again. New entries take numbers after that count: NBCX=3 makes the first one NOM_4.
    const int32_t nConnues = nConnexions;
    for (int32_t i = 0; i < D.nGetNombreConnexions(); ++i)
    {
        const stConnexionUniverselle& C = *D.pConnexion(i);
        if (bListe(Section, u"NOM_%d", nConnues, C.sNom))
            continue;
        CXChaineW sCode;
        // The password is encoded before any key is written, so a failed encode leaves no partial
        // entry. A local engine has no password, and sCode stays empty.
        if (!C.bMoteurLocal() && !bEncodeMotDePasse(C.sMotDePasse, pszPhrase, sCode))
            return bEchecMotDePasse(pErreur, C.sNom);
        stEcriture Ecrit{Section, ++nConnexions};
        Ecrit(u"NOM_%d", C.sNom);
        Ecrit(u"BASE_%d", C.sFournisseur);
        // Client-server connections store address, port and database. Other non-local connections
        // store their source as the address. Local ones store only name and provider.
        if (C.bClientServeur())
        {
            Ecrit(u"ADRESSE_%d", C.sAdresse);
            Ecrit(u"PORT_%d", C.sPort);
            Ecrit(u"DATABASE_%d", C.sBase);
        }
        else if (!C.bMoteurLocal())
            Ecrit(u"ADRESSE_%d", C.sSource);
        if (!C.bMoteurLocal())
        {
            Ecrit(u"LOGIN_%d", C.sUtilisateur);
            Ecrit(u"PWD_%d", sCode);
            Ecrit(u"INFOEXT_%d", C.sInfoEtendue);
        }
        if (!Ecrit.bPlein)
            return bEchecMemoire(pErreur);
    }
    // The count is rewritten even when nothing was added.
    return Section.bFixe(u"NBCX", sCle(u"%d", nConnexions)) || bEchecMemoire(pErreur);
}

bool bAjouteFichiers(CDescriptionUniverselle& D, CSectionIni& Section, const char16_t* pszPhrase,
                     CXError* pErreur)
{
    int32_t nFichiers = nCompte(Section, u"NBFILE");
    const int32_t nConnus = nFichiers;
    // Names of files the description no longer has are emptied.
    for (int32_t i = 1; i <= nConnus; ++i)
    {
        const CXChaineW sNomCle = sCle(u"FILE_%d_NAME", i);
        const char16_t* pszNom = Section.pszCherche(sNomCle);
        bool bDecrit = false;
        for (int32_t j = 0; pszNom != nullptr && !bDecrit && j < D.nGetNombreFichiers(); ++j)
            bDecrit = bMemeNomIni(D.pFichier(j)->sNomLogique, pszNom);
        // Emptying keeps the key and its number, so NBFILE and the later numbers do not shift.
        if (pszNom != nullptr && !bDecrit && !Section.bFixe(sNomCle, u""))
            return bEchecMemoire(pErreur);
    }
    for (int32_t i = 0; i < D.nGetNombreFichiers(); ++i)
    {
        stFichierUniversel& F = *D.pFichier(i);
        if (bListe(Section, u"FILE_%d_NAME", nConnus, F.sNomLogique))
            continue;
        CXChaineW sCode;
        if (!bEncodeMotDePasse(F.sMotDePasse, pszPhrase, sCode))
            return bEchecMotDePasse(pErreur, F.sNomLogique);
        CXChaineW sDossier;
        CXChaineW sNom;
        // The folder and name are split from the full path, and computing that path also caches it
        // in the record.
        DecoupeCheminNom(sCheminCompletFichier(F, D.m_sRepertoireDonnees), &sDossier, &sNom);
        stEcriture Ecrit{Section, ++nFichiers};
        Ecrit(u"FILE_%d_NAME", F.sNomLogique);
        if (F.pConnexion != nullptr)
            Ecrit(u"FILE_%d_CNX", F.pConnexion->sNom);
        Ecrit(u"FILE_%d_PATH", sDossier);
        Ecrit(u"FILE_%d_FIC", sNom);
        Ecrit(u"FILE_%d_PWD", sCode);
        if (!Ecrit.bPlein)
            return bEchecMemoire(pErreur);
        // This check comes after the writes, so the keys of the failing file are already in the
        // section.
        if (F.pConnexion == nullptr && sDossier.bEstVide())
        {
            if (pErreur != nullptr)
                pErreur->SetErreur(ERREUR_RPL_FICHIER_SANS_CHEMIN, F.sNomLogique.pszGet());
            return false;
        }
    }
    return Section.bFixe(u"NBFILE", sCle(u"%d", nFichiers)) || bEchecMemoire(pErreur);
}
} // namespace

const CXChaineW& sCheminCompletFichier(stFichierUniversel& F, const char16_t* pszRepertoire)
{
    // The path is cached, so a later call with another directory still returns the first result.
    if (!F.sCheminComplet.bEstVide())
        return F.sCheminComplet;
    const char16_t* pszDonnees = pszRepertoire != nullptr ? pszRepertoire : u"";
    const char16_t* pszChemin = F.sChemin.pszGet();
    bool bSeparateurs = false;
    for (const char16_t* p = pszChemin; *p != 0 && !bSeparateurs; ++p)
        bSeparateurs = bSeparateur(*p);
    // Worked with directory "C:\Data\", which must end with a separator since none is added. An
    // empty path on automatic file CLIENT gives "C:\Data\CLIENT.fic". ".\sub\a.fic" gives
    // "C:\Data\sub\a.fic", "a.fic" gives "C:\Data\a.fic", and "D:\x\a.fic" stays as it is.
    if (*pszChemin == 0)
    {
        if (F.bAutomatique())
            F.sCheminComplet.Formate(u"%s%s.fic", pszDonnees, F.sNomLogique.pszGet());
        else
            F.sCheminComplet = F.sNomLogique;
    }
    else if (pszChemin[0] == u'.' && bSeparateur(pszChemin[1]))
        F.sCheminComplet.Formate(u"%s%s", pszDonnees, pszChemin + 2);
    else if (bSeparateurs)
        F.sCheminComplet = F.sChemin;
    else
        F.sCheminComplet.Formate(u"%s%s", pszDonnees, pszChemin);
    return F.sCheminComplet;
}

bool bCompleteSectionMaitre(CDescriptionUniverselle& Description, CFichierIniHote& Copie,
                            IXFichierParametres* pHote, CXError* pErreur)
{
    // Read and written in one section, the last of that name when the file holds it twice.
    CSectionIni* pSection = Copie.pAssureSection(SECTION_MAITRE);
    if (pSection == nullptr)
        return bEchecMemoire(pErreur);
    // Without a host object the phrase is null, and bChiffre turns that into an empty phrase.
    const char16_t* pszPhrase = pHote != nullptr ? pHote->pszGetPhrasePasse() : nullptr;
    // Connections are written first, and any failure stops before the files are touched.
    return bAjouteConnexions(Description, *pSection, pszPhrase, pErreur) &&
           bAjouteFichiers(Description, *pSection, pszPhrase, pErreur);
}

bool bLitReglagesEchange(IXFichierParametres* pHote, stReglagesEchange& R)
{
    // Reset first, so a null host or a failed read leaves the defaults.
    R = stReglagesEchange{};
    if (pHote == nullptr)
        return false;
    const char16_t SECTION[] = u"RPL_1";
    char16_t szTexte[CAPACITE_REGLAGE];
    // The buffer is emptied before each read and terminated after it. A host that writes nothing,
    // or fills all 260 slots, still leaves a terminated string.
    const auto Lit = [&](const char16_t* pszCle, CXChaineW& s) {
        szTexte[0] = 0;
        pHote->nLitTexteSection(SECTION, pszCle, u"", szTexte, CAPACITE_REGLAGE);
        szTexte[CAPACITE_REGLAGE - 1] = 0;
        s = szTexte;
    };
    // ACCESS defaults to 1, the local description file case.
    R.nAcces = pHote->nLitEntierSection(SECTION, u"ACCESS", 1);
    bool bLu = true;
    if (R.nAcces == 1)
    {
        Lit(u"DRU", R.sDescription);
        Lit(u"REP", R.sRepertoire);
        // Without REP, the folder of the description file is used.
        if (R.sRepertoire.bEstVide())
            DecoupeCheminNom(R.sDescription, &R.sRepertoire, nullptr);
    }
    else
    {
        Lit(u"NAME", R.sNom);
        Lit(u"REP", R.sRepertoire);
        if (R.sRepertoire.bEstVide())
            DecoupeCheminNom(pHote->pszGetChemin(), &R.sRepertoire, nullptr);
        Lit(u"URL", R.sAdresse);
        Lit(u"LOGIN", R.sUtilisateur);
        CXChaineW sCode;
        Lit(u"PWD", sCode);
        bLu = bDecodeMotDePasse(sCode, pHote->pszGetPhrasePasse(), R.sMotDePasse);
        // Clears the buffer that last held the encoded password.
        std::fill(szTexte, szTexte + CAPACITE_REGLAGE, u'\0');
    }
    AjouteSeparateurFinal(R.sRepertoire);
    // The other fields are filled even when the password fails to decode.
    return bLu;
}
