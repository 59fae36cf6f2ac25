// Fuzz target of the launcher's settings resource: any bytes as INFOEXE 124, read as the start
// step reads it, every field then taken through the record's readers.
#include "launcher/InfoExe.h"

#include <platform/Module.h>
#include <platform/Resource.h>

#include <cstdlib>
#include <vector>

namespace
{
// The one resource the module declares; its data and size start empty and are pointed at each
// input in turn before the read.
stRessourceModule gtabRessources[] = {
    {u"INFOEXE", MAKEINTRESOURCEW(ID_INFOEXE), nullptr, 0},
};

// Registers the table once, when the program loads, before any input runs.
const struct stDeclaration
{
    stDeclaration() { DeclareRessourcesModule(gtabRessources, 1); }
} gDeclaration;

// Volatile, so the sum of every read is kept and the reads are not dropped.
volatile size_t gnPuits = 0;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    // A copy of its exact size, so reading past the input's end is caught.
    const std::vector<uint8_t> octets(pDonnees, pDonnees + nTaille);
    gtabRessources[0].pDonnees = octets.data();
    gtabRessources[0].nTaille = static_cast<DWORD>(octets.size());
    stInfoExe Info;
    const bool bLu = bLitInfoExe(GetModuleHandleW(nullptr), Info);
    // The read succeeds exactly when the input holds at least TAILLE_INFOEXE bytes.
    if (bLu != (nTaille >= TAILLE_INFOEXE))
        std::abort();
    if (bLu && Info.nLit32(INFOEXE_REPERTOIRE_RUNTIME) != 1)
        std::abort();
    size_t nCumul = 0;
    for (uint32_t nChamp : {INFOEXE_NOM_VM, INFOEXE_NOM_IMAGE, INFOEXE_CHEMIN_EXE, INFOEXE_PROJET})
        nCumul += Info.sTexte(nChamp, TAILLE_TEXTE_INFOEXE).size();
    nCumul += Info.sTexte(INFOEXE_VERSION_REQUISE, TAILLE_VERSION_INFOEXE).size();
    // Offsets run up to TAILLE_INFOEXE itself, so reads ending past the record reach the readers'
    // bounds.
    for (uint32_t nDecalage = 0; nDecalage <= TAILLE_INFOEXE; ++nDecalage)
        nCumul += Info.nLit32(nDecalage) + static_cast<size_t>(Info.nLit64(nDecalage));
    gnPuits = nCumul;
    return 0;
}
