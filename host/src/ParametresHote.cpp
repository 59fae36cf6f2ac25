// The host's settings object: a device path and a pass phrase behind the slots of
// IXFichierParametres; the host's own operations leave a line in the trace.
#include "host/InterfaceBinaire.h"
#include "host/ObjetsHote.h"
#include "host/Slots.h"
#include "host/VMHote.h"

#include <string>

namespace hote
{
namespace
{
struct stParametresHote
{
    stObjetHote Objet;
    std::u16string sChemin;
    std::u16string sPhrase;
};

stParametresHote& Parametres(stObjetHote* p)
{
    return *reinterpret_cast<stParametresHote*>(p);
}

int32_t nInterface(stObjetHote*)
{
    return 4;
}

int32_t nVersion(stObjetHote*)
{
    return 1;
}

int32_t nComposante(stObjetHote*)
{
    return 0;
}

void Rien(stObjetHote*) {}

template <int N> void Enregistre(stObjetHote*)
{
    CVMHote::Instance().Journalise("IXFichierParametres slot " + std::to_string(N));
}

const char16_t* pszChemin(stObjetHote* p)
{
    return Parametres(p).sChemin.c_str();
}

const char16_t* pszPhrase(stObjetHote* p)
{
    return Parametres(p).sPhrase.c_str();
}
} // namespace

void* pCreeParametresHote(std::u16string_view sChemin, std::u16string_view sPhrase)
{
    static const CTableSlots<NB_SLOTS_PARAMETRES> Table = [] {
        CTableSlots<NB_SLOTS_PARAMETRES> t;
        t.Pose(SLOT_PARAMETRES_INTERFACE, pfnSlot(&nInterface))
            .Pose(SLOT_PARAMETRES_VERSION, pfnSlot(&nVersion))
            .Pose(SLOT_PARAMETRES_COMPOSANTE, pfnSlot(&nComposante))
            .Pose(3, pfnSlot(&Rien))
            .Pose(4, pfnSlot(&Rien))
            .Pose(5, pfnSlot(&Rien))
            .Pose(SLOT_PARAMETRES_LIBERE, pfnSlot(&Enregistre<SLOT_PARAMETRES_LIBERE>))
            .Pose(SLOT_PARAMETRES_CHEMIN, pfnSlot(&pszChemin))
            .Pose(SLOT_PARAMETRES_HOTE_8, pfnSlot(&Enregistre<SLOT_PARAMETRES_HOTE_8>))
            .Pose(SLOT_PARAMETRES_PHRASE, pfnSlot(&pszPhrase))
            .Pose(SLOT_PARAMETRES_HOTE_18, pfnSlot(&Enregistre<SLOT_PARAMETRES_HOTE_18>));
        return t;
    }();
    return new stParametresHote{
        {Table.pGet(), "IXFichierParametres"}, std::u16string(sChemin), std::u16string(sPhrase)};
}

void DetruitParametresHote(void* pParametres)
{
    delete static_cast<stParametresHote*>(pParametres);
}
} // namespace hote
