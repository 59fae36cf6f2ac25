// Fuzz target of the reading of a value from free text, with the host stand-in's conversions
// bound as a component binds them (the host module ZN140VM beside the target).
//
// Input: the text as little-endian UTF-16 units.
#include <runtime/frame/ExportsComposante.h>
#include <runtime/frame/ModuleComposante.h>
#include <runtime/strings/CXAllocateurChaine.h>
#include <runtime/values/CXValeur.h>

#include <platform/Module.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    static const bool bLie = [] {
        HMODULE hVM = LoadLibraryW(u"ZN140VM.dll");
        return hVM != nullptr && bInitQKConvFromVM(hVM, 2, 2) != 0 && bInitAllocateurChaine();
    }();
    if (!bLie)
        std::abort(); // without the host every conversion would fail and nothing be fuzzed
    std::u16string sTexte;
    for (size_t i = 0; i + 1 < nTaille; i += 2)
        sTexte += static_cast<char16_t>(pDonnees[i] | pDonnees[i + 1] << 8);
    CXValeur v;
    const int32_t nType = v.nSetDepuisTexte(sTexte.c_str());
    if (nType < 100 && v.nGetCode() != nType)
        std::abort();
    // Whatever was read converts to a text and copies.
    CXValeur Copie(v);
    Copie.nConvertit(TYPE_CHAINE);
    CXValeur Autre;
    Autre.nCopie(v);
    return 0;
}
