// Fuzz target of the wide INI loader over any file contents, then lookups by names taken from
// the input through the file and its settings interface: texts stay inside their buffers.
//
// Input: one byte of buffer capacity, then the file's bytes.
#include "Verifie.h"

#include <CFichierIniHote.h>
#include <ParametresEssai.h>

#include <platform/File.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 1 || nTaille > (1u << 16))
        return 0;
    const int32_t nCapacite = pDonnees[0] % 32;
    {
        HANDLE h =
            CreateFileW(u"\\large.ini", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        Verifie(h != INVALID_HANDLE_VALUE);
        DWORD nEcrits = 0;
        Verifie(WriteFile(h, pDonnees + 1, static_cast<DWORD>(nTaille - 1), &nEcrits, nullptr) &&
                nEcrits == nTaille - 1);
        CloseHandle(h);
    }
    CParametresEssai Hote(u"\\large.ini");
    CFichierIniHote Ini(&Hote);
    Verifie(Ini.bCharge());
    // Names from the input: its first characters cut at a few lengths.
    std::vector<char16_t> sNom;
    for (size_t i = 1; i + 1 < nTaille && sNom.size() < 8; i += 2)
        sNom.push_back(static_cast<char16_t>(pDonnees[i] | pDonnees[i + 1] << 8));
    sNom.push_back(0);
    IXFichierParametres* p = Ini.pGetInterface();
    std::vector<char16_t> tampon(static_cast<size_t>(nCapacite) + 1, u'#');
    for (size_t n = 0; n < sNom.size(); n += 3)
    {
        const char16_t* pszNom = sNom.data() + n;
        const int32_t nLu =
            p->nLitTexteSiSection(pszNom, pszNom, u"", pszNom, u"défaut", tampon.data(), nCapacite);
        Verifie(tampon[static_cast<size_t>(nCapacite)] == u'#');
        Verifie(nCapacite == 0 ? nLu == 0 : nLu >= 0 && nLu < nCapacite && tampon[nLu] == 0);
        p->nLitEntierSiSection(pszNom, pszNom, pszNom, u"", 3);
        Ini.FixeCle(pszNom, pszNom, u"v");
        Ini.AjouteCleSiAbsente(pszNom, u"k", pszNom);
    }
    return 0;
}
