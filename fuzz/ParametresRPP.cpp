// Fuzz target of the parameter file reader: one byte chooses how many parameters the description
// holds, the rest is the file. Whatever the file holds, the reader ends with one of its three
// answers and gives values only to the parameters it has.
#include "Verifie.h"

#include <CDescriptionUniverselle.h>

#include <runtime/errors/CXError.h>

#include <platform/File.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 1 || nTaille > (1u << 16))
        return 0;
    HANDLE h =
        CreateFileW(u"\\parametres.RPP", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    Verifie(h != INVALID_HANDLE_VALUE);
    DWORD nEcrits = 0;
    Verifie(WriteFile(h, pDonnees + 1, static_cast<DWORD>(nTaille - 1), &nEcrits, nullptr) &&
            nEcrits == nTaille - 1);
    CloseHandle(h);

    CXError* pErreur = new CXError;
    pErreur->AjouteReference();
    CDescriptionUniverselle Description;
    const char16_t* tabNoms[] = {u"Ville", u"Client", u"Pays"};
    const int32_t nParametres = pDonnees[0] % 4;
    for (int32_t i = 0; i < nParametres; ++i)
        Verifie(Description.bAjouteParametre(tabNoms[i], u""));
    const int32_t n = Description.nLitParametres(u"\\parametres.RPP", pErreur);
    Verifie(n >= 0 && n <= 2);
    Verifie(Description.nGetNombreParametres() == nParametres);
    pErreur->Libere();
    return 0;
}
