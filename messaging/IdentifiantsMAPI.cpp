/*
 * Converts entry identifiers between bytes and hexadecimal text, and keeps a list of identifiers.
 * bTexteIdentifiant writes two uppercase digits per byte, and bIdentifiantDepuisTexte reads them
 * back in either case, reporting failures through the CXError when one is given.
 * CListeIdentifiants keeps each identifier as its own block, a 32-bit length followed by the
 * bytes, which bContient compares and the destructor frees.
 */
#include "IdentifiantsMAPI.h"

#include "ErreursMessagerie.h"

#include <runtime/errors/CXError.h>

#include <platform/Mapi.h>

#include <runtime/base/Memoire.h>

#include <cstring>

// Byte 0x3F gives u"3F"; an empty identifier gives an empty text and true, and false comes only
// when allocation fails.
bool bTexteIdentifiant(const CXChaineVMOctets& sIdentifiant, CXChaineW& sTexte)
{
    static constexpr char16_t tabChiffres[] = u"0123456789ABCDEF";
    const uint32_t n = sIdentifiant.nLongueur();
    sTexte.Vide();
    if (n == 0)
        return true;
    char16_t* psz = sTexte.Alloue(static_cast<size_t>(n) * 2);
    if (psz == nullptr)
        return false;
    const uint8_t* p = sIdentifiant.pGet();
    for (uint32_t i = 0; i < n; ++i)
    {
        psz[2 * i] = tabChiffres[p[i] >> 4];
        psz[2 * i + 1] = tabChiffres[p[i] & 0xF];
    }
    psz[2 * static_cast<size_t>(n)] = 0;
    return true;
}

namespace
{
int32_t nChiffre(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}
} // namespace

bool bIdentifiantDepuisTexte(const char16_t* pszTexte, CXChaineVMOctets& sIdentifiant,
                             CXError* pErreur)
{
    // Freed first, so any failure or a null or empty text leaves the identifier empty; null is
    // read as empty and succeeds.
    sIdentifiant.Libere();
    const char16_t* psz = pszTexte != nullptr ? pszTexte : u"";
    size_t n = 0;
    while (psz[n] != 0)
        ++n;
    if (n == 0)
        return true;
    uint8_t* pOctets = static_cast<uint8_t*>(pAlloue((n + 1) / 2));
    if (pOctets == nullptr)
    {
        if (pErreur != nullptr)
        {
            pErreur->SetErreur(ERREUR_MESS_APPEL_MAPI,
                               static_cast<int32_t>(MAPI_E_NOT_ENOUGH_MEMORY), 0);
            pErreur->SetErreurSysteme(MAPI_E_NOT_ENOUGH_MEMORY);
        }
        return false;
    }
    // An odd-length text always fails on its last pair: "ABC" stores 0xAB, then 'C' meets the
    // terminator and the error names "C".
    for (size_t i = 0; i < n; i += 2)
    {
        const int32_t nFort = nChiffre(psz[i]);
        const int32_t nFaible = nChiffre(psz[i + 1]); // the terminator when n is odd
        if (nFort < 0 || nFaible < 0)
        {
            LibereMemoire(pOctets);
            if (pErreur != nullptr)
            {
                const char16_t szFautif[2] = {psz[i], 0};
                pErreur->SetErreur(ERREUR_MESS_IDENTIFIANT_TEXTE, szFautif);
            }
            return false;
        }
        pOctets[i / 2] = static_cast<uint8_t>(nFort << 4 | nFaible);
    }
    // Reached only with an even length, so n / 2 is every byte decoded.
    const bool bReussi =
        sIdentifiant.nAffecte(pOctets, static_cast<uint32_t>(n / 2)) == STATUT_CHAINE_OK;
    LibereMemoire(pOctets);
    if (!bReussi && pErreur != nullptr)
    {
        pErreur->SetErreur(ERREUR_MESS_APPEL_MAPI, static_cast<int32_t>(MAPI_E_NOT_ENOUGH_MEMORY),
                           0);
        pErreur->SetErreurSysteme(MAPI_E_NOT_ENOUGH_MEMORY);
    }
    return bReussi;
}

CListeIdentifiants::~CListeIdentifiants()
{
    for (int32_t i = 0; i < m_tab.nGetNombre(); ++i)
        LibereMemoire(m_tab[i]);
}

// Stores a copy as its length then its bytes; a duplicate is added again, and when the array
// refuses the block it is freed and false is returned.
bool CListeIdentifiants::bAjoute(const CXChaineVMOctets& sIdentifiant)
{
    const uint32_t n = sIdentifiant.nLongueur();
    auto* p = static_cast<uint8_t*>(pAlloue(sizeof(uint32_t) + n));
    if (p == nullptr)
        return false;
    std::memcpy(p, &n, sizeof(uint32_t));
    std::memcpy(p + sizeof(uint32_t), sIdentifiant.pGet(), n);
    if (m_tab.nAjoute(p) == 0)
    {
        LibereMemoire(p);
        return false;
    }
    return true;
}

// A linear scan that matches the length, then the bytes; an empty identifier matches any stored
// empty one.
bool CListeIdentifiants::bContient(const CXChaineVMOctets& sIdentifiant) const
{
    const uint32_t n = sIdentifiant.nLongueur();
    for (int32_t i = 0; i < m_tab.nGetNombre(); ++i)
    {
        const auto* p = static_cast<const uint8_t*>(m_tab[i]);
        uint32_t nLongueur;
        std::memcpy(&nLongueur, p, sizeof(uint32_t));
        if (nLongueur == n && std::memcmp(p + sizeof(uint32_t), sIdentifiant.pGet(), n) == 0)
            return true;
    }
    return false;
}
