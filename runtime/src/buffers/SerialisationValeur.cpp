// Language values in memory buffers: one record per value, {u16 type, u32 size, payload},
// little-endian; type 0 is an empty value and has neither size nor payload.
#include "runtime/base/Memoire.h"
#include "runtime/buffers/CXTamponMemoire.h"
#include "runtime/buffers/PetitBoutiste.h"
#include "runtime/frame/TablesComposante.h"
#include "runtime/text/ConversionCodePage.h"
#include "runtime/values/CXValeur.h"

#include <platform/CodePage.h>

#include <cstring>

namespace
{
// Number of bytes before the payload: the 16-bit type followed by the 32-bit size.
constexpr size_t TAILLE_ENTETE_VALEUR = 6;

// True for codes from TYPE_CARACTERE through 23. Both writing and reading below treat these codes
// as single-byte text that carries a terminator.
bool bTypeTexte(uint8_t nCode)
{
    return nCode >= TYPE_CARACTERE && nCode <= 23;
}

// Header and payload in one write, so a buffer that cannot grow keeps no half record.
bool EcritEnreg(CXTamponMemoire& Tampon, uint16_t nType, const void* pCharge, uint32_t nTaille)
{
    // An empty value is written as its two type bytes alone, which is exactly what LitDepuisTampon
    // consumes for it.
    if (nType == TYPE_VIDE)
    {
        const uint8_t tab[2] = {0, 0};
        return Tampon.EcritOctets(tab, 2);
    }
    // Keeps header plus payload within INT32_MAX, the largest count EcritOctets takes, so at most
    // 2147483641 payload bytes are accepted.
    if (nTaille > static_cast<uint32_t>(INT32_MAX) - TAILLE_ENTETE_VALEUR)
        return false;
    const size_t nTotal = TAILLE_ENTETE_VALEUR + nTaille;
    auto* p = static_cast<uint8_t*>(pAlloue(nTotal));
    if (p == nullptr)
        return false;
    EcritMotLE(p, nType);
    EcritEntierLE(p + 2, nTaille);
    // The copy is skipped for zero size, so the null pCharge passed for empty payloads is never
    // read.
    if (nTaille != 0)
        std::memcpy(p + TAILLE_ENTETE_VALEUR, pCharge, nTaille);
    const bool bReussi = Tampon.EcritOctets(p, static_cast<int32_t>(nTotal));
    LibereMemoire(p);
    return bReussi;
}
} // namespace

// Writes one record whose payload is the bytes that the value's conversion table hands out, and
// bTypeForce replaces the stored type word with nType. An empty value, an unknown or zero size, or
// a failed fetch of the bytes still writes a header with size 0, so a reader stays aligned. Only a
// failed allocation or a refused write returns false.
bool CXValeur::EcritDansTampon(CXTamponMemoire& Tampon, const CXValeur& Valeur, bool bTypeForce,
                               uint16_t nType)
{
    const uint16_t nMot = bTypeForce ? nType : Valeur.nGetCode();
    if (nMot == TYPE_VIDE || Valeur.nGetCode() == TYPE_VIDE)
        return EcritEnreg(Tampon, nMot, nullptr, 0);
    // The table functions take a non-const converter, even though only getters are called through
    // it here.
    auto* pConv = const_cast<CXConvValeur*>(&Valeur.m_Conv);
    uint32_t nTaille = 0;
    if (pConv->m_pTable->pfnGetTailleBuffer(pConv, &nTaille) != 0 || nTaille == 0)
        return EcritEnreg(Tampon, nMot, nullptr, 0);
    void* pCharge = pAlloue(nTaille);
    if (pCharge == nullptr)
        return false;
    bool bReussi = true;
    if (pConv->m_pTable->pfnGetBuffer(pConv, pCharge) != 0)
        bReussi = EcritEnreg(Tampon, nMot, nullptr, 0);
    else
        bReussi = EcritEnreg(Tampon, nMot, pCharge, nTaille);
    LibereMemoire(pCharge);
    return bReussi;
}

// With bUnicode, the two wide string types are written under their wide record types through
// EcritDansTampon. Other text types are converted from UTF-16 to code page 1252 bytes. Everything
// else, and any text whose characters cannot be fetched, falls back to the plain write.
bool CXValeur::EcritDansTamponTexte(CXTamponMemoire& Tampon, const CXValeur& Valeur, bool bUnicode)
{
    const uint8_t nCode = Valeur.nGetCode();
    if (bUnicode && nCode == TYPE_CHAINEVM)
        return EcritDansTampon(Tampon, Valeur, true, TYPE_CHAINEVM_ANSI);
    if (bUnicode && nCode == TYPE_CHAINE)
        return EcritDansTampon(Tampon, Valeur, true, TYPE_CHAINE_UNICODE);
    if (!bTypeTexte(nCode))
        return EcritDansTampon(Tampon, Valeur);
    auto* pConv = const_cast<CXConvValeur*>(&Valeur.m_Conv);
    const char16_t* psz = nullptr;
    uint32_t nLongueur = 0;
    if (pConv->m_pTable->pfnGetTexte(pConv, &psz) != 0 || psz == nullptr ||
        pConv->m_pTable->pfnGetLongueurTexte(pConv, &nLongueur) != 0)
        return EcritDansTampon(Tampon, Valeur);
    // An empty text still gets a one-byte payload holding just the terminator, the same shape as a
    // converted text.
    if (nLongueur == 0)
        return EcritEnreg(Tampon, nCode, "", 1);
    // The length must fit the int32 parameter of the conversion.
    if (nLongueur > static_cast<uint32_t>(INT32_MAX))
        return false;
    char* pszA = nullptr;
    int32_t nOctets = 0;
    // A failed conversion writes nothing and returns false.
    if (!bUnicodeVersMultiOctet(psz, static_cast<int32_t>(nLongueur), &pszA, &nOctets, CP_1252))
        return false;
    // The converted text is terminated; the record carries the terminator.
    const bool bReussi = EcritEnreg(Tampon, nCode, pszA, static_cast<uint32_t>(nOctets) + 1);
    LibereMemoire(pszA);
    return bReussi;
}

// Fills Valeur from a payload of nTaille bytes and returns the setter's status. Rejected types
// return STATUT_MAUVAIS_TYPE before Valeur is touched. Wide string records come back as their
// plain string types, numbers go through the buffer setter, and every other type goes through the
// single-byte text setter.
int32_t CXValeur::SetDepuisTampon(const void* pCharge, uint32_t nTaille, uint16_t nType,
                                  CXValeur& Valeur)
{
    // Types above 0xff are refused just below, so this truncation never changes a type that is
    // kept.
    const uint8_t nCode = static_cast<uint8_t>(nType);
    // A memory zone would point into the record, objects cannot travel in bytes.
    if (nType > 0xff || nCode == TYPE_ZONE_MEMOIRE ||
        (nCode != TYPE_CHAINE_UNICODE && !bTypeAConvertisseur(nCode)))
        return STATUT_MAUVAIS_TYPE;
    int32_t nStatut = STATUT_VALEUR_OK;
    if (nCode == TYPE_CHAINEVM_ANSI || nCode == TYPE_CHAINE_UNICODE)
    {
        // UTF-16 with terminator, copied out since the record may sit at an odd offset.
        const uint32_t nCaracteres = nTaille / 2 == 0 ? 0 : nTaille / 2 - 1;
        // A 10-byte payload gives 4 characters plus the terminator. An odd size ignores its last
        // byte, and sizes 0 to 3 give an empty text.
        auto* psz = static_cast<char16_t*>(pAlloue((nCaracteres + 1) * sizeof(char16_t)));
        if (psz == nullptr)
            return STATUT_VALEUR_MEMOIRE;
        if (nCaracteres != 0)
            std::memcpy(psz, pCharge, nCaracteres * sizeof(char16_t));
        psz[nCaracteres] = 0;
        // Maps TYPE_CHAINEVM_ANSI back to TYPE_CHAINEVM and TYPE_CHAINE_UNICODE back to
        // TYPE_CHAINE, the reverse of EcritDansTamponTexte.
        Valeur.SetType(
            nCode == TYPE_CHAINEVM_ANSI ? uint16_t{TYPE_CHAINEVM} : uint16_t{TYPE_CHAINE}, false);
        nStatut =
            Valeur.m_Conv.m_pTable->pfnSetTexteUnicodeTaille(&Valeur.m_Conv, psz, nCaracteres);
        LibereMemoire(psz);
    }
    else if (nCode == TYPE_NUMERIQUE)
    {
        Valeur.SetType(nCode, false);
        nStatut = Valeur.m_Conv.m_pTable->pfnSetBufferTaille(&Valeur.m_Conv, pCharge, nTaille);
    }
    else
    {
        // A 5-byte text payload ending in 0 is set as 4 characters, while a payload without a
        // final zero keeps its full length.
        uint32_t nLongueur = nTaille;
        // Texts carry their terminator.
        if (bTypeTexte(nCode) && nLongueur != 0 &&
            static_cast<const char*>(pCharge)[nLongueur - 1] == 0)
            --nLongueur;
        // Some setters look for a terminator whatever the length: a terminated copy.
        auto* psz = static_cast<char*>(pAlloue(static_cast<size_t>(nLongueur) + 1));
        if (psz == nullptr)
            return STATUT_VALEUR_MEMOIRE;
        if (nLongueur != 0)
            std::memcpy(psz, pCharge, nLongueur);
        psz[nLongueur] = 0;
        Valeur.SetType(nCode, false);
        nStatut = Valeur.m_Conv.m_pTable->pfnSetTexteAnsiTaille(&Valeur.m_Conv, psz, nLongueur);
        LibereMemoire(psz);
    }
    // The MASQUE_MARQUES bits are cleared from the type word after every setter, including a
    // failing one.
    Valeur.m_Conv.m_nType &= static_cast<uint16_t>(~MASQUE_MARQUES);
    return nStatut;
}

// Reads one record from at most nDisponible bytes and returns the address just past it. It returns
// nullptr when the header or payload runs past the end or the setter fails. A setter failure
// empties Valeur, while a short header leaves it untouched.
const uint8_t* CXValeur::LitDepuisTampon(const uint8_t* pEnreg, size_t nDisponible,
                                         CXValeur& Valeur)
{
    if (pEnreg == nullptr || nDisponible < 2)
        return nullptr;
    const uint16_t nType = nLitMotLE(pEnreg);
    if (nType == TYPE_VIDE)
    {
        Valeur.Vide();
        return pEnreg + 2;
    }
    // Checked before the size is read, so the subtraction below cannot wrap.
    if (nDisponible < TAILLE_ENTETE_VALEUR)
        return nullptr;
    const uint32_t nTaille = nLitEntierLE(pEnreg + 2);
    // For example, 20 available bytes leave room for a payload of at most 14.
    if (nTaille > nDisponible - TAILLE_ENTETE_VALEUR)
        return nullptr;
    if (SetDepuisTampon(pEnreg + TAILLE_ENTETE_VALEUR, nTaille, nType, Valeur) != 0)
    {
        Valeur.Vide();
        return nullptr;
    }
    return pEnreg + TAILLE_ENTETE_VALEUR + nTaille;
}

// The cursor moves past the record only on success; on any failure it stays where it was.
bool CXValeur::LitDepuisTampon(CXTamponMemoire& Tampon, CXValeur& Valeur)
{
    // Decodes an encoded buffer before its data is read in place.
    if (!Tampon.bDecode())
        return false;
    const int32_t nCurseur = Tampon.nGetCurseur();
    const int32_t nTaille = Tampon.nGetTailleBrute();
    // Guards the subtraction and the pointer offset below.
    if (Tampon.pGetDonnees() == nullptr || nCurseur < 0 || nCurseur > nTaille)
        return false;
    const uint8_t* pDebut = Tampon.pGetDonnees() + nCurseur;
    const uint8_t* pFin = LitDepuisTampon(pDebut, static_cast<size_t>(nTaille - nCurseur), Valeur);
    if (pFin == nullptr)
        return false;
    Tampon.SetCurseur(nCurseur + static_cast<int32_t>(pFin - pDebut));
    return true;
}
