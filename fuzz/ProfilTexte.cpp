// Fuzz target of the 8-bit profile functions over any file contents: a key read with a small
// buffer stays inside it, and a key written changes at most one line of the file: the bytes
// before and after it stay as they were.
//
// Input: one byte of buffer size, one byte each for the lengths of the section, the key and the
// value (taken from the next bytes), then the file's bytes.
#include "Verifie.h"

#include <ProfilPrive.h>

#include <platform/File.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::string LitFichier(const char16_t* pszChemin)
{
    std::string s;
    HANDLE h =
        CreateFileW(pszChemin, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return s;
    char ac[4096];
    DWORD n = 0;
    while (ReadFile(h, ac, sizeof(ac), &n, nullptr) && n > 0)
        s.append(ac, n);
    CloseHandle(h);
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 4 || nTaille > (1u << 16))
        return 0;
    const int32_t nTampon = pDonnees[0] % 64;
    size_t tabLongueurs[3] = {pDonnees[1] % 16u, pDonnees[2] % 16u, pDonnees[3] % 32u};
    const uint8_t* p = pDonnees + 4;
    size_t nReste = nTaille - 4;
    std::string tabTextes[3];
    for (int i = 0; i < 3; ++i)
    {
        size_t n = 0;
        while (n < tabLongueurs[i] && n < nReste && p[n] != 0)
            ++n;
        tabTextes[i].assign(reinterpret_cast<const char*>(p), n);
        const size_t nPris = n < nReste ? n + (n < tabLongueurs[i] ? 1 : 0) : n;
        p += nPris;
        nReste -= nPris;
    }
    const std::string sAvant(reinterpret_cast<const char*>(p), nReste);
    const char16_t* const pszChemin = u"\\profil.ini";
    {
        HANDLE h = CreateFileW(pszChemin, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        Verifie(h != INVALID_HANDLE_VALUE);
        DWORD nEcrits = 0;
        Verifie(WriteFile(h, sAvant.data(), static_cast<DWORD>(sAvant.size()), &nEcrits, nullptr) &&
                nEcrits == sAvant.size());
        CloseHandle(h);
    }

    std::vector<char> tampon(static_cast<size_t>(nTampon) + 1, '#');
    const int32_t nLu = nLitProfilA(tabTextes[0].c_str(), tabTextes[1].c_str(), "d", tampon.data(),
                                    nTampon, pszChemin);
    Verifie(tampon[static_cast<size_t>(nTampon)] == '#');
    Verifie(nTampon == 0 ? nLu == 0 : nLu >= 0 && nLu < nTampon && tampon[nLu] == 0);

    const bool bEcrit =
        bEcritProfilA(tabTextes[0].c_str(), tabTextes[1].c_str(), tabTextes[2].c_str(), pszChemin);
    const std::string sApres = LitFichier(pszChemin);
    if (!bEcrit)
    {
        Verifie(sApres == sAvant);
        return 0;
    }
    // What changed: one old range that holds at most one line, and a new range holding the key
    // line; the bytes around them are the old ones.
    size_t nDebut = 0;
    while (nDebut < sAvant.size() && nDebut < sApres.size() && sAvant[nDebut] == sApres[nDebut])
        ++nDebut;
    size_t nFin = 0;
    while (nFin < sAvant.size() - nDebut && nFin < sApres.size() - nDebut &&
           sAvant[sAvant.size() - 1 - nFin] == sApres[sApres.size() - 1 - nFin])
        ++nFin;
    const std::string sAncien = sAvant.substr(nDebut, sAvant.size() - nDebut - nFin);
    const std::string sNouveau = sApres.substr(nDebut, sApres.size() - nDebut - nFin);
    const size_t nCrLf = sAncien.find("\r\n");
    Verifie(nCrLf == std::string::npos || nCrLf + 2 >= sAncien.size() ||
            sAncien.find("\r\n", nCrLf + 2) == std::string::npos ||
            sAncien.find("\r\n", nCrLf + 2) + 2 >= sAncien.size());
    const std::string sLigne = tabTextes[1] + " = " + tabTextes[2] + "\r\n";
    Verifie(sApres.find(sLigne) != std::string::npos);
    Verifie(sNouveau.size() <= sLigne.size() + tabTextes[0].size() + 6 + sAncien.size());
    return 0;
}
