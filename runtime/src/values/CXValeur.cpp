// The value record: type changes, typed setters and reads, raw payloads and copies.
#include "runtime/values/CXValeur.h"

#include "ConvertisseursInterne.h"
#include "runtime/base/CXObjetCompte.h"
#include "runtime/dates/DateHeure.h"
#include "runtime/frame/ModuleComposante.h"
#include "runtime/values/Monetaire.h"

namespace
{
void ChargeDefaut(CXConvValeur& c)
{
    // The payload is zeroed first, so every type starts from known bytes.
    std::memset(c.m_tabCharge, 0, TAILLE_CHARGE);
    switch (c.nCode())
    {
    case TYPE_HEURE:
        // Nine '0' code units fill the payload's first 18 bytes as the default hour.
        for (int i = 0; i < 9; ++i)
            EcritCharge<char16_t>(&c, u'0', 2 * static_cast<size_t>(i));
        break;
    case TYPE_NUMERIQUE:
        // Without the host's numeric factory the payload stays null and the slots answer 105.
        if (gstModule.pFabriqueNumerique != nullptr)
            EcritCharge<void*>(&c, gstModule.pFabriqueNumerique->pCreeNumerique(0));
        break;
    default:
        break;
    }
}
} // namespace

// A new value has type 0 and the converter table for code 0.
CXValeur::CXValeur() : m_Conv{pTableConvertisseur(0), 0, 0, {}} {}

CXValeur::CXValeur(int32_t n) : CXValeur()
{
    SetEntier_4(n);
}

CXValeur::CXValeur(const char16_t* psz) : CXValeur()
{
    SetChaine(psz);
}

CXValeur::CXValeur(const CXValeur& Source) : CXValeur()
{
    // Copying goes through the source's converter, which decides how the payload is shared or
    // duplicated.
    Source.CopieVers(*this);
}

CXValeur::~CXValeur()
{
    m_Conv.m_pTable->pfnDetruit(&m_Conv);
}

void CXValeur::Vide()
{
    // The current payload is released by its own converter before type 0 is set.
    m_Conv.m_pTable->pfnDetruit(&m_Conv);
    m_Conv.m_pTable = pTableConvertisseur(0);
    m_Conv.m_nType = 0;
}

void CXValeur::SetType(uint16_t nType, bool bGarde)
{
    // The comparison includes the mark bits, so a marked value of the same base type is still
    // retyped.
    if (nType == m_Conv.m_nType)
        return;
    // Only the low byte selects the converter.
    const uint8_t nCode = static_cast<uint8_t>(nType);
    if (!bTypeAConvertisseur(nCode))
    {
        Vide();
        return;
    }
    m_Conv.m_pTable->pfnDetruit(&m_Conv);
    m_Conv.m_nType = nType;
    m_Conv.m_pTable = pTableConvertisseur(nCode);
    // With bGarde the payload bytes are left as they are after the release, not reset to the
    // type's default.
    if (!bGarde)
        ChargeDefaut(m_Conv);
}

void CXValeur::SetNull(bool bNull)
{
    // MARQUE_NULL is kept in m_nType itself, so exact type comparisons elsewhere fail while it is
    // set.
    m_Conv.m_nType =
        static_cast<uint16_t>(bNull ? m_Conv.m_nType | MARQUE_NULL : m_Conv.m_nType & ~MARQUE_NULL);
}

void CXValeur::SetMarque(bool bMarque)
{
    m_Conv.m_nType = static_cast<uint16_t>(bMarque ? m_Conv.m_nType | MARQUE_SECONDE
                                                   : m_Conv.m_nType & ~MARQUE_SECONDE);
}

int32_t CXValeur::SetBuffer(const void* pBuffer)
{
    const int32_t nStatut = m_Conv.m_pTable->pfnSetBuffer(&m_Conv, pBuffer);
    // Storing a payload always clears both marks, including the null mark.
    m_Conv.m_nType &= static_cast<uint16_t>(~MASQUE_MARQUES);
    return nStatut;
}

int32_t CXValeur::__nSetTypeBuffer(uint16_t nType, const void* pBuffer)
{
    // The type is set first, so the buffer is interpreted by the new type's converter.
    SetType(nType, false);
    return SetBuffer(pBuffer);
}

int32_t CXValeur::SetBooleen(int32_t b)
{
    const uint32_t n = b != 0 ? 1 : 0;
    return __nSetTypeBuffer(TYPE_BOOLEEN, &n);
}
int32_t CXValeur::SetEntierSansSigne_1(uint8_t n)
{
    return __nSetTypeBuffer(TYPE_ENTIER_SANS_SIGNE_1, &n);
}
int32_t CXValeur::SetEntierSansSigne_2(uint16_t n)
{
    return __nSetTypeBuffer(TYPE_ENTIER_SANS_SIGNE_2, &n);
}
int32_t CXValeur::SetEntierSansSigne_4(uint32_t n)
{
    return __nSetTypeBuffer(TYPE_ENTIER_SANS_SIGNE_4, &n);
}
int32_t CXValeur::SetEntierSansSigne_8(uint64_t n)
{
    return __nSetTypeBuffer(TYPE_ENTIER_SANS_SIGNE_8, &n);
}
int32_t CXValeur::SetEntier_1(int8_t n)
{
    return __nSetTypeBuffer(TYPE_ENTIER_1, &n);
}
int32_t CXValeur::SetEntier_2(int16_t n)
{
    return __nSetTypeBuffer(TYPE_ENTIER_2, &n);
}
int32_t CXValeur::SetEntier_4(int32_t n)
{
    return __nSetTypeBuffer(TYPE_ENTIER_4, &n);
}
int32_t CXValeur::SetEntier_8(int64_t n)
{
    return __nSetTypeBuffer(TYPE_ENTIER_8, &n);
}
int32_t CXValeur::SetMonetaire(const MONETAIRE& m)
{
    return __nSetTypeBuffer(TYPE_MONETAIRE, &m);
}
int32_t CXValeur::SetReel_4(float d)
{
    return __nSetTypeBuffer(TYPE_REEL_4, &d);
}
int32_t CXValeur::SetReel_8(double d)
{
    return __nSetTypeBuffer(TYPE_REEL_8, &d);
}
int32_t CXValeur::SetNumerique(const IXNumerique* pNumerique)
{
    return __nSetTypeBuffer(TYPE_NUMERIQUE, pNumerique);
}
int32_t CXValeur::SetType14(int32_t n)
{
    return __nSetTypeBuffer(TYPE_14, &n);
}
int32_t CXValeur::SetCaractere(char16_t c)
{
    return __nSetTypeBuffer(TYPE_CARACTERE, &c);
}
int32_t CXValeur::SetChaine(const char16_t* psz)
{
    return __nSetTypeBuffer(TYPE_CHAINE, psz);
}
int32_t CXValeur::SetChaineVM(void* pTexte)
{
    return __nSetTypeBuffer(TYPE_CHAINEVM, &pTexte);
}
int32_t CXValeur::SetChaineVMAnsi(void* pTexte)
{
    return __nSetTypeBuffer(TYPE_CHAINEVM_ANSI, &pTexte);
}
int32_t CXValeur::SetDate(const char16_t* pszDate)
{
    return __nSetTypeBuffer(TYPE_DATE, pszDate);
}
int32_t CXValeur::SetHeure(const char16_t* pszHeure)
{
    return __nSetTypeBuffer(TYPE_HEURE, pszHeure);
}
int32_t CXValeur::SetDateHeure(const DATEHEURE& d)
{
    return __nSetTypeBuffer(TYPE_DATEHEURE, &d);
}
int32_t CXValeur::SetDuree(int64_t nMs)
{
    return __nSetTypeBuffer(TYPE_DUREE, &nMs);
}
int32_t CXValeur::SetChaineBinaire(void* pOctets)
{
    return __nSetTypeBuffer(TYPE_CHAINE_BINAIRE, &pOctets);
}
int32_t CXValeur::SetChaineBinaireOctets(const void* pOctets, uint32_t nTaille)
{
    SetType(TYPE_CHAINE_BINAIRE, false);
    const int32_t nStatut = m_Conv.m_pTable->pfnSetBufferTaille(&m_Conv, pOctets, nTaille);
    m_Conv.m_nType &= static_cast<uint16_t>(~MASQUE_MARQUES);
    return nStatut;
}
int32_t CXValeur::SetZoneMemoire(void* pAdresse, uint32_t nTaille)
{
    SetType(TYPE_ZONE_MEMOIRE, false);
    const int32_t nStatut = m_Conv.m_pTable->pfnSetBufferTaille(&m_Conv, pAdresse, nTaille);
    m_Conv.m_nType &= static_cast<uint16_t>(~MASQUE_MARQUES);
    return nStatut;
}
int32_t CXValeur::__nSetObjet(uint16_t nType, CXObjetCompte* pObjet)
{
    return __nSetTypeBuffer(nType, &pObjet);
}
int32_t CXValeur::SetType30(CXObjetCompte* pObjet)
{
    return __nSetObjet(TYPE_30, pObjet);
}
int32_t CXValeur::SetTableau(CXObjetCompte* pObjet)
{
    return __nSetObjet(TYPE_TABLEAU, pObjet);
}
int32_t CXValeur::SetType65(CXObjetCompte* pObjet)
{
    return __nSetObjet(TYPE_65, pObjet);
}
int32_t CXValeur::SetTableauValeurs(const CXValeur* pValeurs, uint32_t nNombre)
{
    SetType(TYPE_TABLEAU_VALEURS, false);
    const int32_t nStatut = m_Conv.m_pTable->pfnSetBufferTaille(&m_Conv, pValeurs, nNombre);
    m_Conv.m_nType &= static_cast<uint16_t>(~MASQUE_MARQUES);
    return nStatut;
}

void CXValeur::SetBrut(uint16_t nType, const uint8_t (&tabCharge)[TAILLE_CHARGE])
{
    // The current payload is released once by its own converter; the base converter then
    // stands in, so that installing the new type releases nothing a second time.
    m_Conv.m_pTable->pfnDetruit(&m_Conv);
    m_Conv.m_pTable = pTableConvertisseur(0);
    m_Conv.m_nType = 0;
    SetType(nType, true);
    // A type with no converter leaves the value empty, and the raw payload is not copied into it.
    if (bTypeAConvertisseur(m_Conv.nCode()))
        std::memcpy(m_Conv.m_tabCharge, tabCharge, TAILLE_CHARGE);
}

int32_t CXValeur::nCopie(const CXValeur& Source)
{
    if (&Source == this)
        return 0;
    // The slot functions take a non-const record, hence the cast; they are used here only to read.
    CXConvValeur& Conv = const_cast<CXConvValeur&>(Source.m_Conv);
    SetType(nCodeCopie(Conv.m_nType), false);
    int32_t nStatut = 0;
    // Numeric payloads are copied through SetNumerique; others are copied through their raw buffer
    // address and size.
    if (Conv.nCode() == TYPE_NUMERIQUE)
        nStatut = SetNumerique(LitCharge<IXNumerique*>(&Conv));
    else if (bTypeAConvertisseur(Conv.nCode()))
    {
        void* pBuffer = nullptr;
        uint32_t nTaille = 0;
        nStatut = Conv.m_pTable->pfnGetAdresseBuffer(&Conv, &pBuffer);
        if (nStatut == 0)
            nStatut = Conv.m_pTable->pfnGetTailleBrute(&Conv, &nTaille);
        if (nStatut == 0)
            nStatut = m_Conv.m_pTable->pfnSetBufferTaille(&m_Conv, pBuffer, nTaille);
        m_Conv.m_nType &= static_cast<uint16_t>(~MASQUE_MARQUES);
    }
    // The null mark is restored last, because SetBufferTaille cleared the marks; the second mark
    // is not carried over.
    SetNull(Source.bEstNull());
    return nStatut;
}

void CXValeur::CopieVers(CXValeur& Destination) const
{
    CXConvValeur& Conv = const_cast<CXConvValeur&>(m_Conv);
    Conv.m_pTable->pfnCopieVers(&Conv, &Destination);
}

// Widens the narrower integer types to int32_t. Other types, including those with a mark bit set,
// leave n at 0 and return STATUT_INDISPONIBLE.
int32_t CXValeur::nGetEntier(int32_t& n) const
{
    n = 0;
    switch (m_Conv.m_nType)
    {
    case TYPE_BOOLEEN:
    case TYPE_ENTIER_4:
    case TYPE_14:
        n = LitCharge<int32_t>(&m_Conv);
        return 0;
    case TYPE_ENTIER_SANS_SIGNE_1:
        n = LitCharge<uint8_t>(&m_Conv);
        return 0;
    case TYPE_ENTIER_SANS_SIGNE_2:
        n = LitCharge<uint16_t>(&m_Conv);
        return 0;
    case TYPE_ENTIER_1:
        n = LitCharge<int8_t>(&m_Conv);
        return 0;
    case TYPE_ENTIER_2:
        n = LitCharge<int16_t>(&m_Conv);
        return 0;
    default:
        return STATUT_INDISPONIBLE;
    }
}

int32_t CXValeur::nGetReel(double& d) const
{
    // d is left unchanged when the type is neither real type.
    if (m_Conv.m_nType == TYPE_REEL_4)
        d = LitCharge<float>(&m_Conv);
    else if (m_Conv.m_nType == TYPE_REEL_8)
        d = LitCharge<double>(&m_Conv);
    else
        return STATUT_INDISPONIBLE;
    return 0;
}

int32_t CXValeur::nGetChaineVM(stChaineVMValeur& Chaine) const
{
    if (m_Conv.m_nType != TYPE_CHAINEVM_ANSI && m_Conv.m_nType != TYPE_CHAINEVM &&
        m_Conv.m_nType != TYPE_CHAINE_BINAIRE)
        return STATUT_INDISPONIBLE;
    Chaine.pTexte = LitCharge<void*>(&m_Conv);
    Chaine.nType = m_Conv.m_nType;
    return 0;
}

int32_t CXValeur::__nLecture(uint16_t nType, bool bNullD_abord, void* pSortie, uint32_t) const
{
    // With bNullD_abord, a null value reports STATUT_VALEUR_NULLE. Without it, the null mark makes
    // the type test below fail, and STATUT_INDISPONIBLE is reported instead.
    if (bNullD_abord && bEstNull())
        return STATUT_VALEUR_NULLE;
    if (m_Conv.m_nType != nType)
        return STATUT_INDISPONIBLE;
    CXConvValeur& Conv = const_cast<CXConvValeur&>(m_Conv);
    return Conv.m_pTable->pfnGetValeur(&Conv, pSortie);
}

int32_t CXValeur::nGetBooleen(int32_t& b) const
{
    return __nLecture(TYPE_BOOLEEN, false, &b, sizeof(b));
}
int32_t CXValeur::nGetEntier4(int32_t& n) const
{
    return __nLecture(TYPE_ENTIER_4, false, &n, sizeof(n));
}
int32_t CXValeur::nGetNonSigne4(uint32_t& n) const
{
    return __nLecture(TYPE_ENTIER_SANS_SIGNE_4, false, &n, sizeof(n));
}
int32_t CXValeur::nGetEntier2(int16_t& n) const
{
    return __nLecture(TYPE_ENTIER_2, true, &n, sizeof(n));
}
int32_t CXValeur::nGetNonSigne2(uint16_t& n) const
{
    return __nLecture(TYPE_ENTIER_SANS_SIGNE_2, true, &n, sizeof(n));
}
int32_t CXValeur::nGetNonSigne8(uint64_t& n) const
{
    return __nLecture(TYPE_ENTIER_SANS_SIGNE_8, true, &n, sizeof(n));
}
int32_t CXValeur::nGetReel8(double& d) const
{
    return __nLecture(TYPE_REEL_8, true, &d, sizeof(d));
}
int32_t CXValeur::nGetDateHeure(DATEHEURE& d) const
{
    return __nLecture(TYPE_DATEHEURE, true, &d, sizeof(d));
}
int32_t CXValeur::nGetChaineVMRef(void*& pTexte) const
{
    return __nLecture(TYPE_CHAINEVM, true, &pTexte, sizeof(pTexte));
}

namespace
{
// Accepts only a binary string of exactly 8 bytes.
int32_t nOctetsVers(CXValeur& v, uint16_t nType)
{
    stChaineVMValeur Chaine;
    uint32_t nTaille = 0;
    if (v.nGetType() != TYPE_CHAINE_BINAIRE || v.nGetChaineVM(Chaine) != 0 ||
        v.Slots().pfnGetTailleBuffer(&v.Conv(), &nTaille) != 0 || nTaille != 8)
        return STATUT_MAUVAIS_TYPE;
    uint8_t tab[8];
    // The bytes are copied out first, because SetType releases the payload that Chaine.pTexte
    // points into.
    std::memcpy(tab, Chaine.pTexte, sizeof(tab));
    v.SetType(nType, false);
    return v.SetBuffer(tab);
}
} // namespace

int32_t CXValeur::nChaineBinaireVersDateHeure()
{
    return nOctetsVers(*this, TYPE_DATEHEURE);
}

int32_t CXValeur::nChaineBinaireVersDuree()
{
    return nOctetsVers(*this, TYPE_DUREE);
}
