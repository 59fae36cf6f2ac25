// The host object factory (host value 7) and the objects it makes for the replication component:
// database contexts of their own and the manager that attaches one to the database a settings
// object describes. Also the progress object a host hands to long operations.
#include "host/FabriqueHote.h"

#include "host/BaseHote.h"
#include "host/ErreurHote.h"
#include "host/ObjetsHote.h"
#include "host/Slots.h"
#include "host/VMHote.h"

#include <platform/DeviceRoot.h>

#include <new>
#include <string>

namespace hote
{

namespace
{
// A manager is only the shared object header; its table sets just slot 6 (release) and slot 13
// (attach).
struct stGestionnaireHote
{
    stObjetHote Objet;
};
// Counts managers made and not yet released; nGestionnairesVivants answers it.
int gnGestionnaires = 0;

// A text of a settings object through its slot 10 (section, key, default, buffer, capacity).
std::u16string sLitReglage(void* pParametres, const char16_t* pszSection,
                           const std::u16string& sCle)
{
    // The buffer starts zeroed and its last unit is forced to zero after the call. The result
    // therefore ends inside the buffer even if the settings object fills it, and a missing key
    // gives the default empty text.
    char16_t sz[CAPACITE_REGLAGE] = {};
    nAppelleSlot<int32_t>(pParametres, 10, pszSection, sCle.c_str(), u"", sz,
                          static_cast<int32_t>(CAPACITE_REGLAGE));
    sz[CAPACITE_REGLAGE - 1] = 0;
    return sz;
}
int32_t nLitReglage(void* pParametres, const char16_t* pszSection, const std::u16string& sCle)
{
    // A number from slot 12 with 0 as its default, so a missing count reads as no entries.
    return nAppelleSlot<int32_t>(pParametres, 12, pszSection, sCle.c_str(), int32_t{0});
}
std::u16string sIndice(const char16_t* pszAvant, int32_t i, const char16_t* pszApres = u"")
{
    // Builds indexed key names: (u"FILE_", 3, u"_NAME") gives u"FILE_3_NAME".
    return pszAvant + PlatformDepuisUtf8(std::to_string(i)) + pszApres;
}

// The master's section: its connections, then each file through its connection's folder or its
// own.
bool bAttacheMaitre(CBaseHote& Base, void* pParametres)
{
    // Connections are read from 1 to the count in NBCX, never past NB_MAX_REGLAGES. A connection
    // with an empty name is skipped. DATABASE_i is its folder unless empty, in which case
    // ADRESSE_i is used.
    const int32_t nConnexions = nLitReglage(pParametres, SECTION_MAITRE, u"NBCX");
    for (int32_t i = 1; i <= nConnexions && i <= NB_MAX_REGLAGES; ++i)
    {
        const std::u16string sNom = sLitReglage(pParametres, SECTION_MAITRE, sIndice(u"NOM_", i));
        std::u16string sDossier =
            sLitReglage(pParametres, SECTION_MAITRE, sIndice(u"DATABASE_", i));
        if (sDossier.empty())
            sDossier = sLitReglage(pParametres, SECTION_MAITRE, sIndice(u"ADRESSE_", i));
        if (!sNom.empty() && !Base.bDeclareConnexion(sNom, sDossier))
            return false;
    }
    const int32_t nFichiers = nLitReglage(pParametres, SECTION_MAITRE, u"NBFILE");
    int nDeclares = 0;
    for (int32_t i = 1; i <= nFichiers && i <= NB_MAX_REGLAGES; ++i)
    {
        const std::u16string sFichier =
            sLitReglage(pParametres, SECTION_MAITRE, sIndice(u"FILE_", i, u"_NAME"));
        if (sFichier.empty())
            continue;
        // The path is FILE_i_PATH and FILE_i_FIC joined with nothing between them, so any
        // separator must already be part of one of the two texts.
        const std::u16string sChemin =
            sLitReglage(pParametres, SECTION_MAITRE, sIndice(u"FILE_", i, u"_PATH")) +
            sLitReglage(pParametres, SECTION_MAITRE, sIndice(u"FILE_", i, u"_FIC"));
        const std::u16string sConnexion =
            sLitReglage(pParametres, SECTION_MAITRE, sIndice(u"FILE_", i, u"_CNX"));
        // A file with an empty name is skipped, but any declaration the base refuses ends the
        // whole attach with false.
        if (!Base.bDeclareFichier(sChemin, sFichier, sConnexion))
            return false;
        ++nDeclares;
    }
    // A section with no files, or whose files all have empty names, fails here with its own
    // message.
    if (nDeclares == 0)
    {
        Base.Echec(u"the settings describe no data file of the master");
        return false;
    }
    return true;
}

// Slot 13 of a manager. With the master option bit it attaches the context to the master's
// section, otherwise to the folder named by PATH in the application's section. It answers 1 on
// success, and 0 after writing a level-3 error into pErreur.
int32_t nAttache(stGestionnaireHote*, void* pParametres, void* pErreur, void* pContexte,
                 int32_t nOptions)
{
    CVMHote::Instance().Journalise("TQManager slot 13 options " + std::to_string(nOptions));
    // A null base means a context the host did not make; any such pointer fails here.
    CBaseHote* pBase = CBaseHote::pContexteFait(pContexte);
    if (pBase == nullptr || pParametres == nullptr)
    {
        RenseigneErreur(pErreur, 3,
                        pBase == nullptr ? u"TQManager: not a context the host made"
                                         : u"TQManager: no settings");
        return 0;
    }
    bool bAttache = false;
    if ((nOptions & OPTION_GESTIONNAIRE_MAITRE) != 0)
        bAttache = bAttacheMaitre(*pBase, pParametres);
    else
    {
        const std::u16string sDossier = sLitReglage(pParametres, SECTION_APPLICATION, u"PATH");
        if (sDossier.empty())
            pBase->Echec(u"the settings name no folder of the application's data");
        else
            bAttache = pBase->bAttacheDossier(sDossier);
    }
    if (!bAttache)
    {
        // The reason is taken from the base's own last error, so that message is what the caller
        // sees.
        const stLectureErreur Erreur = LitObjetErreur(pBase->pDerniereErreur());
        RenseigneErreur(pErreur, 3, Erreur.sMessage);
        return 0;
    }
    return 1;
}

// Slot 6 of a manager: decrements the count and deletes the manager, which must come from
// pCreeGestionnaire.
void LibereGestionnaire(stGestionnaireHote* p)
{
    --gnGestionnaires;
    delete p;
}

void* pCreeGestionnaire()
{
    static const CTableSlots<14> Table = [] {
        CTableSlots<14> t;
        t.Pose(6, pfnSlot(&LibereGestionnaire)).Pose(13, pfnSlot(&nAttache));
        return t;
    }();
    // nothrow new answers null on failure, which pObjetNomme turns into an error; the count rises
    // only for a manager actually made.
    auto* p = new (std::nothrow) stGestionnaireHote{{Table.pGet(), "TQManager"}};
    if (p != nullptr)
        ++gnGestionnaires;
    return p;
}

// Makes an object only when the third argument is 7 and the code and the exact, case-sensitive
// name match one of the two pairs. Any other request, or a failed creation, writes a level-3 error
// and answers null. For a context it answers the base's context pointer, not the base.
void* pObjetNomme(stObjetHote*, int32_t nCode, int32_t nSept, const char16_t* pszNom, void* pErreur)
{
    const std::u16string sNom = pszNom != nullptr ? pszNom : u"";
    CVMHote::Instance().Journalise("IXFabriqueHote slot 7 " + std::to_string(nCode) + " " +
                                   PlatformVersUtf8(sNom));
    void* p = nullptr;
    if (nSept == 7 && nCode == CODE_CONTEXTE && sNom == u"TQContextExtended")
    {
        CBaseHote* pBase = CBaseHote::pCreeContexte();
        p = pBase != nullptr ? pBase->pContexte() : nullptr;
    }
    else if (nSept == 7 && nCode == CODE_GESTIONNAIRE && sNom == u"TQManager")
        p = pCreeGestionnaire();
    if (p == nullptr)
        RenseigneErreur(pErreur, 3, u"The host makes no object " + sNom + u".");
    return p;
}

// Progress objects: every call recorded.
struct stProgressionHote
{
    stObjetHote Objet;
    std::vector<stEtapeProgression> tabAppels;
};

// Slot N of a progress object records {N, value} in call order and always answers 1.
template <int N> int32_t nEtape(stProgressionHote* p, int32_t nValeur)
{
    p->tabAppels.push_back({N, nValeur});
    return 1;
}
} // namespace

// One static factory object, so every call answers the same address.
void* pFabriqueHote()
{
    static const CTableSlots<NB_SLOTS_FABRIQUE_HOTE> Table = [] {
        CTableSlots<NB_SLOTS_FABRIQUE_HOTE> t;
        t.Pose(SLOT_FABRIQUE_OBJET, pfnSlot(&pObjetNomme));
        return t;
    }();
    static stObjetHote Objet{Table.pGet(), "IXFabriqueHote"};
    return &Objet;
}

int nGestionnairesVivants()
{
    return gnGestionnaires;
}

void* pCreeProgressionHote()
{
    static const CTableSlots<2> Table = [] {
        CTableSlots<2> t;
        t.Pose(0, pfnSlot(&nEtape<0>)).Pose(1, pfnSlot(&nEtape<1>));
        return t;
    }();
    // Each progress object shares the table but gets its own empty call list;
    // DetruitProgressionHote frees it.
    return new stProgressionHote{{Table.pGet(), "IXProgression"}, {}};
}

const std::vector<stEtapeProgression>& AppelsProgression(const void* pProgression)
{
    // The pointer must come from pCreeProgressionHote; the reference stays valid until that object
    // is destroyed.
    return static_cast<const stProgressionHote*>(pProgression)->tabAppels;
}

void DetruitProgressionHote(void* pProgression)
{
    delete static_cast<stProgressionHote*>(pProgression);
}

} // namespace hote
