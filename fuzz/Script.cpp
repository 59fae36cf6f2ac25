// Fuzz target of a component driven through the host: any bytes as a script run against the
// sample component QZEssai, every line a call, a property access or a host command. The
// component is loaded and bound once; each input runs on it as an application would.
#include <host/HoteComposante.h>
#include <host/ScriptHote.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    // The module lies beside the program.
    static hote::CHoteComposante* pComposante = [] {
        auto* p = new hote::CHoteComposante;
        if (!p->bCharge(u"QZEssai"))
        {
            std::fprintf(stderr, "QZEssai: %s\n", p->sGetErreur().c_str());
            std::abort();
        }
        return p;
    }();
    hote::CScriptHote Script(*pComposante);
    Script.sExecute(std::string_view(reinterpret_cast<const char*>(pDonnees), nTaille));
    return 0;
}
