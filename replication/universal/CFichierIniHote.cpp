/*
 * Serves a host's parameter file through the INI reader. The constructor opens the INI at the
 * host's path, and the nested interface reads texts and integers through it, copying texts into
 * caller buffers with a bounded copy.
 */
#include "CFichierIniHote.h"

#include <runtime/base/Memoire.h>

namespace
{
// A null buffer or a capacity of 0 or less copies nothing and returns 0. A null text is copied as
// an empty one.
int32_t nCopie(const char16_t* psz, char16_t* pszTampon, int32_t nCapacite)
{
    if (pszTampon == nullptr || nCapacite <= 0)
        return 0;
    return static_cast<int32_t>(
        nCopieTexteBornee(psz != nullptr ? psz : u"", pszTampon, nCapacite));
}
} // namespace

// A null host gives the INI a null path.
CFichierIniHote::CFichierIniHote(IXFichierParametres* pHote)
    : CFichierIni(pHote != nullptr ? pHote->pszGetChemin() : nullptr), m_pHote(pHote)
{
}

int32_t CFichierIniHote::CInterface::nLitTexteSection(const char16_t* pszSection,
                                                      const char16_t* pszCle,
                                                      const char16_t* pszDefaut,
                                                      char16_t* pszTampon, int32_t nCapacite)
{
    return nCopie(m_Fichier.pszLitTexte(pszSection, pszCle, pszDefaut), pszTampon, nCapacite);
}

int32_t CFichierIniHote::CInterface::nLitTexteSiSection(
    const char16_t* pszSection1, const char16_t* pszCle1, const char16_t* pszSection2,
    const char16_t* pszCle2, const char16_t* pszDefaut, char16_t* pszTampon, int32_t nCapacite)
{
    // The second key is read only if the first key exists; otherwise the buffer is emptied and 0
    // is returned.
    if (m_Fichier.pszLitTexte(pszSection1, pszCle1, nullptr) == nullptr)
    {
        nCopie(u"", pszTampon, nCapacite);
        return 0;
    }
    return nCopie(m_Fichier.pszLitTexte(pszSection2, pszCle2, pszDefaut), pszTampon, nCapacite);
}

int32_t CFichierIniHote::CInterface::nLitEntierSiSection(const char16_t* pszSection1,
                                                         const char16_t* pszCle1,
                                                         const char16_t* pszSection2,
                                                         const char16_t* pszCle2, int32_t nDefaut)
{
    // The integer comes from the first key when that key exists, and otherwise from the second,
    // with the same default either way.
    if (m_Fichier.pszLitTexte(pszSection1, pszCle1, nullptr) != nullptr)
        return m_Fichier.nLitEntier(pszSection1, pszCle1, nDefaut);
    return m_Fichier.nLitEntier(pszSection2, pszCle2, nDefaut);
}
