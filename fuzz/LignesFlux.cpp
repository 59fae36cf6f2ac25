// Fuzz target of the stream's line readers over any file contents: the chunked reader with every
// option and small capacities, and the buffered reader with and without a separator.
//
// Input: one control byte (bit 0: only CR LF ends a line; bits 1-7: capacity - 2), one byte
// giving the separator's length (0 to 3 characters, taken from the next bytes as UTF-16), then
// the file's bytes.
#include "runtime/files/IXStream.h"
#include "runtime/strings/CXChaineW.h"

#include <platform/File.h>
#include <platform/Text.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void Verifie(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

// A stream over the file, holding its one reference.
struct stFlux
{
    stFlux() : p(new IXStream)
    {
        Verifie(p != nullptr);
        p->AjouteReference();
        Verifie(
            p->bOuvre(u"\\lignes.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0, nullptr));
    }
    ~stFlux() { p->Libere(); }
    IXStream* p;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 2)
        return 0;
    const uint32_t nOptions = pDonnees[0] & 1;
    const uint32_t nCapacite = 2 + (pDonnees[0] >> 1);
    size_t nSeparateur = pDonnees[1] % 4;
    const uint8_t* p = pDonnees + 2;
    size_t nReste = nTaille - 2;
    std::u16string sSeparateur;
    for (; nSeparateur > 0 && nReste >= 2; --nSeparateur, p += 2, nReste -= 2)
        sSeparateur += static_cast<char16_t>(p[0] | (p[1] << 8));

    HANDLE h = CreateFileW(u"\\lignes.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    Verifie(h != INVALID_HANDLE_VALUE);
    DWORD nEcrits = 0;
    Verifie(WriteFile(h, p, static_cast<DWORD>(nReste), &nEcrits, nullptr) && nEcrits == nReste);
    CloseHandle(h);

    // Each line read moves forward, so the lines run out within the file's length.
    {
        stFlux f;
        std::vector<char16_t> tampon(nCapacite + 1, u'#');
        size_t nLignes = 0;
        for (;;)
        {
            const uint64_t nAvant = f.p->nGetPosition();
            int32_t bCoupe = 0;
            tampon[nCapacite] = u'#';
            if (!f.p->bLitLigne(tampon.data(), nCapacite, &bCoupe, nOptions))
                break;
            Verifie(wcsnlen(tampon.data(), nCapacite) < nCapacite && tampon[nCapacite] == u'#');
            Verifie(f.p->nGetPosition() > nAvant);
            Verifie(++nLignes <= nReste);
        }
    }
    {
        stFlux f;
        std::vector<char16_t> tampon(nCapacite + 1, u'#');
        CXChaineW sLongue;
        size_t nLignes = 0;
        const char16_t* pszSeparateur = sSeparateur.empty() ? nullptr : sSeparateur.c_str();
        while (const char16_t* psz =
                   f.p->bLitLigneTampon(tampon.data(), nCapacite, sLongue, pszSeparateur))
        {
            Verifie(psz == tampon.data() ? wcsnlen(psz, nCapacite) < nCapacite
                                         : psz == sLongue.pszGet());
            Verifie(tampon[nCapacite] == u'#');
            Verifie(++nLignes <= nReste);
        }
    }
    return 0;
}
