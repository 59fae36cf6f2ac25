// The replication engine's setting for its fuzz targets: a component object over a context in
// memory holding one data file with every kind of item (texts, an array, a text memo, a binary
// memo, a composite key), made once for the whole run.
#pragma once

#include "../tests/replication/ContexteEssai.h"

#include <CComposanteReplication.h>

inline CComposanteReplication& ComposanteEssai(essai::CContexteEssai*& pContexte)
{
    static essai::CContexteEssai* s_pContexte = [] {
        auto* p = new essai::CContexteEssai;
        essai::stFichier& F = p->Fichier(u"CLIENT");
        F.nGenre = 51;
        F.tabRubriques = {
            {u"NOM", 18, 20},
            {u"VILLE", 18, 20},
            {u"NOTES", 8, 4, false, false, false, false, 3},
            {u"TEXTE", 18, -1, false, false, true},
            {u"PHOTO", 31, -1, false, false, true, true},
            {u"ID", 1, 8},
            {u"CLE_NV", 18, -1, true, false, false, false, 1, {u"NOM", u"VILLE"}},
        };
        return p;
    }();
    static CComposanteReplication* s_pComposante = [] {
        auto* p = static_cast<CComposanteReplication*>(CComposanteReplication::pCree());
        p->SetContexteTQ(s_pContexte);
        return p;
    }();
    pContexte = s_pContexte;
    return *s_pComposante;
}
