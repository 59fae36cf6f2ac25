// Reader of 32-bit resource files. The file is a run of entries, each a header {data size, header
// size, type, name, data version, memory flags, language, version, characteristics} then its
// data, every entry starting on a 4-byte boundary; the first entry is an empty one that marks the
// 32-bit format.
#include "platform/ResourceFile.h"
#include "Interne.h"
#include "RessourceInterne.h"
#include "platform/DeviceRoot.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

namespace
{
constexpr size_t gnLongueurNom = 256;

size_t Aligne4(size_t n)
{
    return (n + 3) & ~size_t{3};
}

// A type or a name: 0xFFFF then a 16-bit id, or a terminated text of at most gnLongueurNom
// characters.
bool bLitNom(CXLecteurOctets& lecteur, std::u16string& sTexte, WORD& nId, bool& bId)
{
    uint16_t nPremier = 0;
    if (!lecteur.bLit16(nPremier))
    {
        return false;
    }
    bId = nPremier == 0xFFFF;
    if (bId)
    {
        return lecteur.bLit16(nId);
    }
    sTexte.clear();
    for (uint16_t c = nPremier; c != 0;)
    {
        if (sTexte.size() == gnLongueurNom)
        {
            return false;
        }
        sTexte += static_cast<char16_t>(c);
        if (!lecteur.bLit16(c))
        {
            return false;
        }
    }
    return true;
}
} // namespace

bool CXFichierRessources::bLit(const uint8_t* pOctets, size_t nTaille)
{
    m_ressources.clear();
    m_noms.clear();
    m_octets.assign(pOctets, pOctets + nTaille);
    CXLecteurOctets lecteur(m_octets.data(), m_octets.size());
    bool bPremiere = true;
    while (lecteur.nReste() > 0)
    {
        const size_t nDebut = lecteur.nPosition();
        uint32_t nTailleDonnees = 0;
        uint32_t nTailleEntete = 0;
        std::u16string sType, sNom;
        WORD nType = 0, nNom = 0;
        bool bTypeId = false, bNomId = false;
        bool bOk = lecteur.bLit32(nTailleDonnees) && lecteur.bLit32(nTailleEntete) &&
                   nTailleEntete <= lecteur.nReste() + 8 && nTailleEntete >= 8;
        // The header's own fields must lie within its stated size.
        CXLecteurOctets entete(m_octets.data() + nDebut, bOk ? nTailleEntete : 0);
        bOk = bOk && entete.bSaute(8) && bLitNom(entete, sType, nType, bTypeId) &&
              bLitNom(entete, sNom, nNom, bNomId) && entete.bVa(Aligne4(entete.nPosition())) &&
              entete.bSaute(16) && nTailleDonnees <= lecteur.nReste() - (nTailleEntete - 8);
        if (bOk && bPremiere)
        {
            // The empty entry that marks the format.
            bOk = nTailleDonnees == 0 && bTypeId && nType == 0 && bNomId && nNom == 0;
            bPremiere = false;
        }
        else if (bOk && !(bTypeId && nType == 0))
        {
            stRessourceModule ressource{};
            if (bTypeId)
            {
                ressource.pszType = MAKEINTRESOURCEW(nType);
            }
            else
            {
                ressource.pszType = m_noms.emplace_back(std::move(sType)).c_str();
            }
            if (bNomId)
            {
                ressource.pszNom = MAKEINTRESOURCEW(nNom);
            }
            else
            {
                ressource.pszNom = m_noms.emplace_back(std::move(sNom)).c_str();
            }
            ressource.pDonnees = m_octets.data() + nDebut + nTailleEntete;
            ressource.nTaille = nTailleDonnees;
            m_ressources.push_back(ressource);
        }
        if (!bOk)
        {
            m_ressources.clear();
            m_noms.clear();
            m_octets.clear();
            return Echec(ERROR_INVALID_DATA, false);
        }
        // The last entry's padding may be missing at the end of the file.
        const size_t nFin = nDebut + nTailleEntete + nTailleDonnees;
        lecteur.bVa(std::min(Aligne4(nFin), m_octets.size()));
    }
    if (bPremiere)
    {
        return Echec(ERROR_INVALID_DATA, false);
    }
    return true;
}

bool CXFichierRessources::bCharge(const std::string& sCheminNatif)
{
    std::ifstream flux(sCheminNatif, std::ios::binary);
    if (!flux)
    {
        return Echec(ERROR_FILE_NOT_FOUND, false);
    }
    const std::vector<uint8_t> octets{std::istreambuf_iterator<char>(flux),
                                      std::istreambuf_iterator<char>()};
    if (flux.bad())
    {
        return Echec(ERROR_INVALID_DATA, false);
    }
    return bLit(octets.data(), octets.size());
}

const stRessourceModule* CXFichierRessources::pTrouve(LPCWSTR pszNom, LPCWSTR pszType) const
{
    bool bTypeTrouve = false;
    for (const stRessourceModule& ressource : m_ressources)
    {
        if (PlatformMemeNomRessource(ressource.pszType, pszType))
        {
            bTypeTrouve = true;
            if (PlatformMemeNomRessource(ressource.pszNom, pszNom))
            {
                return &ressource;
            }
        }
    }
    return Echec(bTypeTrouve ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND,
                 static_cast<const stRessourceModule*>(nullptr));
}

std::string PlatformFichierRessourcesDe(const std::string& sModule, bool* pbEnAttente)
{
    if (pbEnAttente != nullptr)
    {
        *pbEnAttente = false;
    }
    const size_t nBarre = sModule.rfind('/');
    if (nBarre == std::string::npos)
    {
        return {};
    }
    std::string sNom = sModule.substr(nBarre + 1);
    // What an installation set aside keeps its resources beside it, set aside as well.
    constexpr std::string_view MIS_DE_COTE = ".~old";
    const bool bMisDeCote =
        sNom.size() > MIS_DE_COTE.size() &&
        sNom.compare(sNom.size() - MIS_DE_COTE.size(), MIS_DE_COTE.size(), MIS_DE_COTE) == 0;
    if (bMisDeCote)
    {
        sNom.resize(sNom.size() - MIS_DE_COTE.size());
    }
    sNom = sNom.substr(0, std::min(sNom.rfind('.'), sNom.size())) + ".res";
    if (bMisDeCote)
    {
        sNom += MIS_DE_COTE;
    }
    const std::string sEnAttente = PlatformFichierEnAttente(sModule.substr(0, nBarre + 1) + sNom);
    if (!sEnAttente.empty())
    {
        if (pbEnAttente != nullptr)
        {
            *pbEnAttente = true;
        }
        return sEnAttente;
    }
    const std::string sTrouve =
        PlatformTrouveDansDossier(sModule.substr(0, nBarre), PlatformDepuisUtf8(sNom));
    return sTrouve.empty() ? std::string() : sModule.substr(0, nBarre + 1) + sTrouve;
}
