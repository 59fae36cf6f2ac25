// Module entry of ZN140VM: the handle components find the host's entry points in, and the
// runner's entry.
#include "host/EntreesHote.h"
#include "host/HoteComposante.h"
#include "host/ScriptHote.h"
#include "host/VMHote.h"

#include <platform/DeviceRoot.h>
#include <platform/Module.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
BOOL EntreeModule(HINSTANCE hModule, DWORD nRaison, LPVOID)
{
    if (nRaison == DLL_PROCESS_ATTACH)
        hote::CVMHote::Instance().SetModule(hModule);
    else if (nRaison == DLL_PROCESS_DETACH)
    {
        JournalLanceur("detach");
        hote::CVMHote::Instance().SetModule(nullptr);
    }
    return TRUE;
}

const bool gbEntreeDeclaree = (DeclareEntreeModule(&EntreeModule), true);

// The loader reads a relative path from the program's folder; the runner's user means the
// current one.
std::u16string sCheminModule(const std::string& sChemin)
{
    if (sChemin.find('/') == std::string::npos)
        return PlatformDepuisUtf8(sChemin);
    std::error_code nErreur;
    const std::filesystem::path Absolu = std::filesystem::absolute(sChemin, nErreur);
    return PlatformDepuisUtf8(nErreur ? sChemin : Absolu.string());
}
} // namespace

int32_t nExecuteScriptHote(const char* pszModule, const char* pszScript)
{
    if (pszModule == nullptr || pszScript == nullptr)
        return 2;
    std::ifstream Fichier(pszScript, std::ios::binary);
    std::ostringstream Contenu;
    if (!Fichier || !(Contenu << Fichier.rdbuf()))
    {
        std::fprintf(stderr, "qzrun: cannot read the script %s\n", pszScript);
        return 2;
    }
    hote::CHoteComposante Composante;
    if (!Composante.bCharge(sCheminModule(pszModule)))
    {
        std::fprintf(stderr, "qzrun: %s: %s\n", pszModule, Composante.sGetErreur().c_str());
        return 3;
    }
    int32_t nCode = 0;
    {
        // The script lets its objects go through the component's code: before it is unloaded.
        hote::CScriptHote Script(Composante);
        std::fputs(Script.sExecute(Contenu.str()).c_str(), stdout);
        std::fflush(stdout);
        // Told again where the output may not be read, and in the status.
        for (const std::string& sErreur : Script.Erreurs())
            std::fprintf(stderr, "qzrun: %s: %s\n", pszScript, sErreur.c_str());
        if (!Script.Erreurs().empty())
            nCode = 1;
    }
    Composante.Decharge();
    for (const std::string& sEvenement : hote::CVMHote::Instance().Journal())
    {
        if (sEvenement.rfind("unexpected", 0) == 0)
            std::fprintf(stderr, "host: %s\n", sEvenement.c_str());
    }
    return nCode;
}
