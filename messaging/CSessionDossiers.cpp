// Folders of a session's stores: paths (a store's display name, then folder names below its
// subtree), the folder list, creating a path and deleting a folder.
#include "CSessionMessagerie.h"

#include "ErreursMessagerie.h"
#include "IdentifiantsMAPI.h"
#include "RapportMAPI.h"

#include <runtime/base/Memoire.h>
#include <runtime/errors/CXError.h>
#include <runtime/text/Collation.h>

#include <algorithm>
#include <string_view>

namespace
{
// Collation options handed to nCompareChaine when bListeDossiers sorts its paths; they affect only
// the order of the sorted list.
constexpr uint32_t OPTIONS_EGAL = 3;
// Bits of bListeDossiers's nDrapeaux: LISTE_TRIEE sorts the lines by path, LISTE_TOUS keeps
// folders of every container class, and LISTE_GENRES adds a tab and the folder's kind number to
// each line. They combine, so 7 asks for all three.
constexpr int32_t LISTE_TRIEE = 1;
constexpr int32_t LISTE_TOUS = 2;
constexpr int32_t LISTE_GENRES = 4;
// Names tried for a folder moved into Deleted Items beside others of its name.
constexpr int32_t ESSAIS_NOM_SUPPRIME = 100;

// The text up to the first (or last) backslash and what follows it; without one, all of it and
// nothing.
void Coupe(const char16_t* pszChemin, bool bDernier, CXChaineW& sAvant, CXChaineW& sApres)
{
    // A null path is read as an empty one, which gives two empty parts.
    std::u16string_view s(pszChemin != nullptr ? pszChemin : u"");
    // Example: M\A\B splits at the first backslash into M and A\B, and at the last into M\A and B.
    const size_t n = bDernier ? s.rfind(u'\\') : s.find(u'\\');
    if (n == std::u16string_view::npos)
    {
        sAvant.AffecteN(s.data(), s.size());
        sApres.Vide();
        return;
    }
    sAvant.AffecteN(s.data(), n);
    // n + 1 skips the backslash itself, so a path ending in one gives an empty second part.
    sApres.AffecteN(s.data() + n + 1, s.size() - n - 1);
}
} // namespace

// Returns false every time, so callers can end with return bErreurMemoire(); the report names no
// interface because no object failed.
bool CSessionMessagerie::bErreurMemoire() const
{
    RapporteEchecMAPI(m_pErreur, static_cast<IMAPIProp*>(nullptr), MAPI_E_NOT_ENOUGH_MEMORY, 0);
    return false;
}

// Same shape for data that contradicts itself, such as a hierarchy that loops; the report is made
// against the object that gave the data.
bool CSessionMessagerie::bErreurDonnees(CProprietesMAPI& Objet) const
{
    RapporteEchecMAPI(m_pErreur, Objet.pGetInterface(), MAPI_E_CORRUPT_DATA, 0);
    return false;
}

// One line of the folder list.
struct CSessionMessagerie::stEntreeDossier
{
    QZ_ALLOCATION_TAS
    CXChaineW sChemin;
    CXChaineVMOctets sIdentifiant;
    // Printed after a tab when LISTE_GENRES is asked; bParcourt takes it from the store's
    // nGenreDossier.
    int32_t nGenre = GENRE_DOSSIER_AUTRE;
    // The container class; empty when the folder gave none as text, and an empty class always
    // passes the mail-only filter of bListeDossiers.
    CXChaineW sClasse;
};

// Looks up a direct child of Parent by display name: the hierarchy table is restricted to that
// exact name and the first row loaded is opened. The returned folder carries a reference the
// caller releases. Null comes back when no child matched, with ERREUR_MESS_DOSSIER_INCONNU and the
// name, or when a step failed.
IMAPIFolder* CSessionMessagerie::pSousDossier(CDossierMAPI& Parent, const char16_t* pszNom)
{
    CCurseurLignes Lignes(m_pErreur);
    SizedSPropTagArray(2, Colonnes) = {2, {PR_ENTRYID, PR_DISPLAY_NAME_W}};
    SPropValue Filtre{};
    Filtre.ulPropTag = PR_DISPLAY_NAME_W;
    Filtre.Value.lpszW = const_cast<LPWSTR>(pszNom);
    if (!Parent.bTableHierarchie(Lignes, false) ||
        !Lignes.bColonnes(reinterpret_cast<SPropTagArray*>(&Colonnes)))
        return nullptr;
    // A filter that could not be added is reported as memory running out, against the table.
    if (!Lignes.bAjouteFiltre(Filtre))
    {
        RapporteEchecMAPI(m_pErreur, Lignes.pGetTable(), MAPI_E_NOT_ENOUGH_MEMORY, 0);
        return nullptr;
    }
    if (!Lignes.bCharge(0))
        return nullptr;
    CXChaineVMOctets sIdentifiant;
    if (!Lignes.bIdentifiantCourant(sIdentifiant))
    {
        if (m_pErreur != nullptr)
            m_pErreur->SetErreur(ERREUR_MESS_DOSSIER_INCONNU, pszNom);
        return nullptr;
    }
    IUnknown* pObjet = nullptr;
    if (!Parent.bOuvreEntree(sIdentifiant, &IID_IMAPIFolder, nullptr, &pObjet))
        return nullptr;
    return reinterpret_cast<IMAPIFolder*>(pObjet);
}

// The first segment names a store, found with pMagasinParNom; the walk starts at that store's
// subtree folder and opens one child per remaining segment. Example: M\Inbox\Sub opens M's
// subtree, then its child Inbox, then Sub below Inbox. A store name alone gives the subtree folder
// itself; the result carries a reference the caller releases.
IMAPIFolder* CSessionMessagerie::pDossierParChemin(const char16_t* pszChemin)
{
    CXChaineW sMagasin;
    CXChaineW sReste;
    Coupe(pszChemin, false, sMagasin, sReste);
    CMagasinMAPI* pMagasin = pMagasinParNom(sMagasin.pszGet());
    if (pMagasin == nullptr)
    {
        if (m_pErreur != nullptr)
            m_pErreur->SetErreur(ERREUR_MESS_DOSSIER_INCONNU, sMagasin.pszGet());
        return nullptr;
    }
    IMAPIFolder* pDossier = pMagasin->pOuvreDossier(pMagasin->Identifiant(ID_SOUS_ARBRE));
    CXChaineW sNom;
    // A trailing backslash leaves an empty rest, which ends the walk.
    while (pDossier != nullptr && !sReste.bEstVide())
    {
        CXChaineW sSuite;
        Coupe(sReste.pszGet(), false, sNom, sSuite);
        sReste = std::move(sSuite);
        CDossierMAPI Parent(m_pErreur);
        // Parent is handed the folder before this reference goes, and the next folder is then
        // searched for through Parent.
        Parent.SetDossier(pDossier);
        pDossier->Release();
        pDossier = pSousDossier(Parent, sNom.pszGet());
    }
    return pDossier;
}

// Builds a folder's path bottom-up: each pass reads the folder's identifier, name and parent
// identifier, puts the name in front and opens the parent. At the subtree folder the store's name
// goes in front instead and the walk ends. Example: Sub below Inbox below store M's subtree gives
// Sub, then Inbox\Sub, then M\Inbox\Sub. Every identifier passed, the subtree's included, is added
// to pIdentifiants when one is given.
bool CSessionMessagerie::bCheminDossier(IMAPIFolder* pDossier, CXChaineW& sChemin,
                                        CListeIdentifiants* pIdentifiants)
{
    sChemin.Vide();
    CDossierMAPI Courant(m_pErreur);
    Courant.SetDossier(pDossier);
    CMagasinMAPI* pMagasin = pMagasinDuDossier(Courant);
    if (pMagasin == nullptr)
        return false;
    // The walk up ends at the subtree; a folder met twice, or a root outside the subtree, ends
    // it in failure.
    CListeIdentifiants Vus;
    for (;;)
    {
        SizedSPropTagArray(3, Tags) = {3, {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_PARENT_ENTRYID}};
        if (!Courant.bLit(reinterpret_cast<SPropTagArray*>(&Tags), false))
            return false;
        CXChaineVMOctets sIdentifiant;
        CXChaineVMOctets sParent;
        const char16_t* pszNom = CProprietesMAPI::pszTexte(Courant.pValeurTag(PR_DISPLAY_NAME_W));
        if (!CProprietesMAPI::bBinaire(Courant.pValeurTag(PR_ENTRYID), sIdentifiant) ||
            !CProprietesMAPI::bBinaire(Courant.pValeurTag(PR_PARENT_ENTRYID), sParent) ||
            pszNom == nullptr)
        {
            RapporteEchecMAPI(m_pErreur, Courant.pGetInterface(), MAPI_E_NOT_FOUND, 0);
            return false;
        }
        // A hierarchy that loops, or a root outside the subtree, is no folder of a path.
        if (Vus.bContient(sIdentifiant))
            return bErreurDonnees(Courant);
        if (!Vus.bAjoute(sIdentifiant) ||
            (pIdentifiants != nullptr && !pIdentifiants->bAjoute(sIdentifiant)))
            return bErreurMemoire();
        const bool bSousArbre = bMemesOctets(sIdentifiant, pMagasin->Identifiant(ID_SOUS_ARBRE));
        const char16_t* pszDevant = bSousArbre ? pMagasin->Nom().pszGet() : pszNom;
        if (!sChemin.bEstVide())
            sChemin.PrefixeCaractere(u'\\');
        sChemin.Prefixe(pszDevant);
        // An empty path after putting a non-empty name in front means the text could not grow:
        // memory ran out.
        if (sChemin.bEstVide() && pszDevant[0] != 0)
            return bErreurMemoire();
        if (bSousArbre)
            return true;
        // A folder that names itself as parent is a root; reached before the subtree, it would
        // otherwise be opened again and caught as a loop only on the next pass.
        if (bMemesOctets(sIdentifiant, sParent))
            return bErreurDonnees(Courant);
        IUnknown* pObjet = nullptr;
        if (!Courant.bOuvreEntree(sParent, &IID_IMAPIFolder, nullptr, &pObjet))
            return false;
        Courant.SetDossier(reinterpret_cast<IMAPIFolder*>(pObjet));
        pObjet->Release();
    }
}

// True when the folder is the store's Deleted Items folder or lies below it: its path chain is
// built and searched for Deleted Items' identifier. A store without that folder, or a path that
// cannot be built, gives false.
bool CSessionMessagerie::bDansElementsSupprimes(IMAPIFolder* pDossier)
{
    CDossierMAPI Dossier(m_pErreur);
    Dossier.SetDossier(pDossier);
    CMagasinMAPI* pMagasin = pMagasinDuDossier(Dossier);
    if (pMagasin == nullptr || pMagasin->Identifiant(ID_ELEMENTS_SUPPRIMES).bEstVide())
        return false;
    CXChaineW sChemin;
    CListeIdentifiants Chaine;
    return bCheminDossier(pDossier, sChemin, &Chaine) &&
           Chaine.bContient(pMagasin->Identifiant(ID_ELEMENTS_SUPPRIMES));
}

// Points the message cursor at the folder the path names; when the path does not resolve, the
// cursor keeps the folder it had.
bool CSessionMessagerie::bChangeDossierCourriel(const char16_t* pszChemin)
{
    if (!bOuvreMagasin())
        return false;
    IMAPIFolder* pDossier = pDossierParChemin(pszChemin);
    if (pDossier == nullptr)
        return false;
    m_CurseurMessages.Dossier().SetDossier(pDossier);
    pDossier->Release();
    return true;
}

// False when the message cursor has no folder yet or its folder's path cannot be built.
bool CSessionMessagerie::bDossierCourriel(CXChaineW& sChemin)
{
    sChemin.Vide();
    if (!bOuvreMagasin())
        return false;
    IMAPIFolder* pDossier = m_CurseurMessages.Dossier().pGetDossier();
    return pDossier != nullptr && bCheminDossier(pDossier, sChemin, nullptr);
}

// Walks the hierarchy below pDossier depth first, adding one line prefix\name per named child and
// recursing into children that report subfolders. Vus is shared by the whole walk of a store, so a
// folder reached twice is listed once. A subtree that fails makes the result false while its
// siblings are still walked; a subfolder that cannot be opened ends this level at once.
bool CSessionMessagerie::bParcourt(CMagasinMAPI& Magasin, IMAPIFolder* pDossier,
                                   const CXChaineW& sPrefixe, CXTableauPointeur& tabEntrees,
                                   CListeIdentifiants& Vus)
{
    CDossierMAPI Dossier(m_pErreur);
    Dossier.SetDossier(pDossier);
    CCurseurLignes Lignes(m_pErreur);
    SizedSPropTagArray(6, Colonnes) = {6,
                                       {PR_ENTRYID, PR_DEPTH, PR_DISPLAY_NAME_W, PR_DISPLAY_TYPE,
                                        PR_SUBFOLDERS, PR_CONTAINER_CLASS_W}};
    if (!Dossier.bTableHierarchie(Lignes, false) ||
        !Lignes.bColonnes(reinterpret_cast<SPropTagArray*>(&Colonnes)) || !Lignes.bCharge(0))
        return false;
    bool bReussi = true;
    for (ULONG i = 0; i < Lignes.nGetNbLignes(); ++i)
    {
        const SRow& Ligne = *Lignes.pLigne(i);
        const SPropValue* pClasse = nullptr;
        // Matched by property ID only, so the class is found whether it came back as text or as a
        // PT_ERROR value.
        for (ULONG j = 0; j < Ligne.cValues && Ligne.lpProps != nullptr; ++j)
        {
            if (PROP_ID(Ligne.lpProps[j].ulPropTag) == PROP_ID(PR_CONTAINER_CLASS_W))
                pClasse = &Ligne.lpProps[j];
        }
        // A row whose class is missing or of another type is passed over together with its
        // subfolders.
        if (pClasse == nullptr || (PROP_TYPE(pClasse->ulPropTag) != PT_UNICODE &&
                                   PROP_TYPE(pClasse->ulPropTag) != PT_ERROR))
            continue;
        CXChaineVMOctets sIdentifiant;
        const SPropValue* pIdentifiant = CCurseurLignes::pColonne(Ligne, PR_ENTRYID);
        if (pIdentifiant != nullptr)
            CProprietesMAPI::bBinaire(pIdentifiant, sIdentifiant);
        // A folder the walk has met already (a hierarchy that loops) is not walked again.
        if (sIdentifiant.bEstVide() || Vus.bContient(sIdentifiant))
            continue;
        if (!Vus.bAjoute(sIdentifiant))
            return bErreurMemoire();
        // A child without a name gets no line, and its own children are walked with this level's
        // prefix.
        CXChaineW sChemin = sPrefixe;
        const char16_t* pszNom =
            CProprietesMAPI::pszTexte(CCurseurLignes::pColonne(Ligne, PR_DISPLAY_NAME_W));
        if (pszNom != nullptr)
        {
            auto* pEntree = new stEntreeDossier;
            if (pEntree == nullptr)
                return bErreurMemoire();
            sChemin.AjouteCaractere(u'\\');
            sChemin.Ajoute(pszNom);
            pEntree->sChemin = sChemin;
            pEntree->sIdentifiant = sIdentifiant;
            pEntree->nGenre = Magasin.nGenreDossier(sIdentifiant);
            const char16_t* pszClasse = CProprietesMAPI::pszTexte(pClasse);
            pEntree->sClasse = pszClasse != nullptr ? pszClasse : u"";
            // nAjoute returning 0 means the list did not take the entry, so it is still this
            // function's to delete.
            if (tabEntrees.nAjoute(pEntree) == 0)
            {
                delete pEntree;
                return bErreurMemoire();
            }
            // The list owns the entry from here; a text that memory refused fails the walk.
            if (pEntree->sChemin.bEstVide())
                return bErreurMemoire();
        }
        const SPropValue* pSousDossiers = CCurseurLignes::pColonne(Ligne, PR_SUBFOLDERS);
        if (pSousDossiers != nullptr && pSousDossiers->Value.b != 0)
        {
            IMAPIFolder* pSous = Magasin.pOuvreDossier(sIdentifiant);
            if (pSous == nullptr)
                return false;
            // The recursive call comes first in the && so it still runs after an earlier sibling
            // failed.
            bReussi = bParcourt(Magasin, pSous, sChemin, tabEntrees, Vus) && bReussi;
            pSous->Release();
        }
    }
    return bReussi;
}

// For each store with a subtree folder: a line with the store's name, then every folder below it
// from bParcourt. The first failure ends the loop after that store. Lines are joined with CR LF,
// and the entries are deleted whether the list was built or not.
bool CSessionMessagerie::bListeDossiers(CXChaineW& sListe, int32_t nDrapeaux)
{
    sListe.Vide();
    if (!bOuvreMagasin())
        return false;
    CXTableauPointeur tabEntrees(16);
    bool bReussi = true;
    for (int32_t i = 0; i < nGetNbMagasins() && bReussi; ++i)
    {
        CMagasinMAPI& Magasin = *pMagasin(i);
        IMAPIFolder* pSousArbre = Magasin.pOuvreDossier(Magasin.Identifiant(ID_SOUS_ARBRE));
        // A store whose subtree folder does not open adds no line and is no failure.
        if (pSousArbre == nullptr)
            continue;
        auto* pEntree = new stEntreeDossier;
        if (pEntree != nullptr)
        {
            pEntree->sChemin = Magasin.Nom();
            pEntree->sIdentifiant = Magasin.Identifiant(ID_SOUS_ARBRE);
            pEntree->nGenre = 1;
        }
        if (pEntree == nullptr || tabEntrees.nAjoute(pEntree) == 0)
        {
            delete pEntree;
            bReussi = bErreurMemoire();
        }
        // Seeded with the subtree's identifier, so a child pointing back at it is not walked
        // again.
        CListeIdentifiants Vus;
        if (bReussi && !Vus.bAjoute(Magasin.Identifiant(ID_SOUS_ARBRE)))
            bReussi = bErreurMemoire();
        bReussi = bReussi && bParcourt(Magasin, pSousArbre, Magasin.Nom(), tabEntrees, Vus);
        pSousArbre->Release();
    }
    auto** ppDebut = reinterpret_cast<stEntreeDossier**>(tabEntrees.pDebut());
    auto** ppFin = ppDebut + tabEntrees.nGetNombre();
    if (bReussi)
    {
        if (nDrapeaux & LISTE_TRIEE)
            std::sort(ppDebut, ppFin, [](const stEntreeDossier* p1, const stEntreeDossier* p2) {
                return nCompareChaine(p1->sChemin.pszGet(), p2->sChemin.pszGet(), OPTIONS_EGAL) < 0;
            });
        bool bPremiere = true;
        for (auto** pp = ppDebut; pp != ppFin; ++pp)
        {
            const stEntreeDossier& Entree = **pp;
            // Without LISTE_TOUS only folders whose class is empty or IPF.Note, compared without
            // case, are listed; store lines have an empty class and always appear.
            if ((nDrapeaux & LISTE_TOUS) == 0 && !Entree.sClasse.bEstVide() &&
                !Entree.sClasse.bEgalSansCasse(u"IPF.Note"))
                continue;
            if (!bPremiere)
                sListe.Ajoute(u"\r\n");
            bPremiere = false;
            sListe.Ajoute(Entree.sChemin.pszGet());
            if (nDrapeaux & LISTE_GENRES)
            {
                char16_t szGenre[16];
                int32_t n = 0;
                char16_t szChiffres[16];
                int32_t nGenre = Entree.nGenre;
                // The digits come out lowest first and are then reversed into szGenre after the
                // tab. Example: 12 gives 2 then 1, and the text added is a tab followed by 12.
                do
                {
                    szChiffres[n++] = static_cast<char16_t>(u'0' + nGenre % 10);
                    nGenre /= 10;
                } while (nGenre > 0 && n < 15);
                szGenre[0] = u'\t';
                for (int32_t k = 0; k < n; ++k)
                    szGenre[k + 1] = szChiffres[n - 1 - k];
                szGenre[n + 1] = 0;
                sListe.Ajoute(szGenre);
            }
            // A text the heap refused leaves the list empty.
            if (sListe.bEstVide())
            {
                bReussi = bErreurMemoire();
                break;
            }
        }
    }
    // Entries are deleted here whatever bReussi is, once the text has been built from them.
    for (auto** pp = ppDebut; pp != ppFin; ++pp)
        delete *pp;
    return bReussi;
}

// Creates each missing folder of a path and keeps those that already exist. The store segment is
// resolved alone; each later segment is looked up below the previous folder and created there when
// the lookup gives null. Example: M\A\B with A present opens A and creates B inside it.
bool CSessionMessagerie::bCreeChemin(const char16_t* pszChemin)
{
    if (!bOuvreMagasin())
        return false;
    CXChaineW sMagasin;
    CXChaineW sReste;
    Coupe(pszChemin, false, sMagasin, sReste);
    IMAPIFolder* pDossier = pDossierParChemin(sMagasin.pszGet());
    if (pDossier == nullptr)
        return false;
    CXChaineW sNom;
    while (!sReste.bEstVide())
    {
        CXChaineW sSuite;
        Coupe(sReste.pszGet(), false, sNom, sSuite);
        sReste = std::move(sSuite);
        CDossierMAPI Parent(m_pErreur);
        Parent.SetDossier(pDossier);
        pDossier->Release();
        pDossier = pSousDossier(Parent, sNom.pszGet());
        if (pDossier == nullptr && !Parent.bCreeDossier(sNom.pszGet(), &pDossier))
            return false;
    }
    // Only success is reported; the last folder is released, not returned.
    pDossier->Release();
    return true;
}

// A path needs a store and at least one folder below it; the folder's parent is found by path and
// the folder by name below it. Standard folders are refused. A folder already in Deleted Items is
// deleted through its parent; any other goes into Deleted Items through bCopieDossier, renamed
// when its name is taken there.
bool CSessionMessagerie::bSupprimeDossier(const char16_t* pszChemin)
{
    if (!bOuvreMagasin())
        return false;
    CXChaineW sMagasin;
    CXChaineW sReste;
    Coupe(pszChemin, false, sMagasin, sReste);
    if (sMagasin.bEstVide() || sReste.bEstVide())
    {
        if (m_pErreur != nullptr)
            m_pErreur->SetErreur(ERREUR_MESS_SUPPRESSION_DOSSIER, pszChemin);
        return false;
    }
    // A trailing backslash names the same folder.
    CXChaineW sChemin(pszChemin);
    // pszChemin is not empty here, since its store part was not, so an empty copy means memory ran
    // out.
    if (sChemin.bEstVide())
        return false;
    if (sChemin.nLongueur() > 0 && sChemin.pszGet()[sChemin.nLongueur() - 1] == u'\\')
        sChemin.AffecteN(sChemin.pszGet(), sChemin.nLongueur() - 1);
    CXChaineW sParent;
    CXChaineW sNom;
    Coupe(sChemin.pszGet(), true, sParent, sNom);
    IMAPIFolder* pParent = pDossierParChemin(sParent.pszGet());
    if (pParent == nullptr)
        return false;
    CDossierMAPI Parent(m_pErreur);
    Parent.SetDossier(pParent);
    pParent->Release();
    IMAPIFolder* pDossier = pSousDossier(Parent, sNom.pszGet());
    if (pDossier == nullptr)
        return false;
    CDossierMAPI Dossier(m_pErreur);
    Dossier.SetDossier(pDossier);
    pDossier->Release();
    CXChaineVMOctets sIdentifiant;
    CMagasinMAPI* pMagasin = pMagasinDuDossier(Dossier);
    if (pMagasin == nullptr || !Dossier.bIdentifiant(sIdentifiant))
        return false;
    // The store's own folders stay: without them the store could not work.
    if (pMagasin->bDossierStandard(sIdentifiant))
    {
        if (m_pErreur != nullptr)
            m_pErreur->SetErreur(ERREUR_MESS_SUPPRESSION_DOSSIER, pszChemin);
        return false;
    }
    IMAPIFolder* pCorbeille = pMagasin->pOuvreDossier(pMagasin->Identifiant(ID_ELEMENTS_SUPPRIMES));
    if (pCorbeille == nullptr)
        return false;
    bool bReussi;
    if (bDansElementsSupprimes(Dossier.pGetDossier()))
        bReussi = Parent.bSupprimeDossier(sIdentifiant, true, true);
    else
    {
        // Deleted Items may hold a folder of that name already (one deleted before): this one
        // goes beside it as "<name> (2)", "<name> (3)" and so on, its own name kept otherwise.
        const char16_t* pszNom = Dossier.bLitUne(PR_DISPLAY_NAME_W)
                                     ? CProprietesMAPI::pszTexte(Dossier.pValeur(0))
                                     : nullptr;
        // Without a readable name no renamed try can be formed, so a single try is made with the
        // folder's own name.
        const int32_t nEssais = pszNom != nullptr ? ESSAIS_NOM_SUPPRIME : 1;
        CXChaineW sAutre;
        bool bCollision = true;
        bReussi = false;
        // Each try uses the name followed by (n) from n = 2 on, and the loop goes on only while a
        // try failed on a name collision; the last try passes no collision flag. Example: with
        // Projets and Projets (2) already in Deleted Items, tries 1 and 2 collide and try 3
        // succeeds as Projets (3).
        for (int32_t n = 1; n <= nEssais && !bReussi && bCollision; ++n)
        {
            bCollision = false;
            if (n > 1)
                sAutre.Formate(u"%s (%d)", pszNom, n);
            bReussi = Parent.bCopieDossier(sIdentifiant, pCorbeille, true, true,
                                           n > 1 ? sAutre.pszGet() : nullptr,
                                           n < nEssais ? &bCollision : nullptr);
        }
    }
    pCorbeille->Release();
    return bReussi;
}
