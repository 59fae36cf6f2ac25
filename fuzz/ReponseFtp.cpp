// Fuzz target of what an FTP server sends: any bytes as control-connection replies (each
// complete reply read in turn, its text also as passive, folder and listing answers), and as a
// cabinet whose members are unpacked.
#include "../platform/src/internet/ReponseFtp.h"
#include "../platform/src/installation/CabinetInterne.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
volatile size_t gnPuits = 0;

void Verifie(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

// Counts what is unpacked, and checks that each member brings exactly its size.
class CXCompte : public IXReceveurMembres
{
public:
    bool bDebut(const stMembreCabinet& membre) override
    {
        m_nAttendus = membre.nTaille;
        m_nRecus = 0;
        return true;
    }
    bool bOctets(const uint8_t* pOctets, size_t nOctets) override
    {
        Verifie(nOctets > 0);
        m_nRecus += nOctets;
        nCumul += pOctets[nOctets - 1];
        return true;
    }
    bool bFin() override
    {
        Verifie(m_nRecus == m_nAttendus);
        return true;
    }
    size_t nCumul = 0;

private:
    uint64_t m_nAttendus = 0;
    uint64_t m_nRecus = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    // In a block of its exact size, so that reading past it is caught.
    const std::vector<char> octets(pDonnees, pDonnees + nTaille);
    size_t nDebut = 0;
    size_t nCumul = 0;
    while (nDebut < octets.size())
    {
        stReponseFtp reponse;
        const long n = nAnalyseReponseFtp(octets.data() + nDebut, octets.size() - nDebut, reponse);
        if (n <= 0)
            break;
        Verifie(static_cast<size_t>(n) <= octets.size() - nDebut);
        Verifie(reponse.nCode >= 100 && reponse.nCode <= 599);
        nDebut += static_cast<size_t>(n);
        uint16_t nPort = 0;
        std::string sDossier;
        stEntreeListe entree;
        if (bAnalysePassif(reponse.sTexte, nPort) || bAnalysePassifEtendu(reponse.sTexte, nPort))
            Verifie(nPort != 0);
        if (bAnalyseDossier(reponse.sTexte, sDossier))
            Verifie(!sDossier.empty());
        if (bAnalyseLigneListe(reponse.sTexte, entree))
            Verifie(!entree.sNom.empty() && entree.sNom.find('/') == std::string::npos);
        nCumul += reponse.sTexte.size();
    }
    CXCabinet cabinet;
    if (cabinet.bOuvreMemoire(pDonnees, nTaille))
    {
        CXCompte compte;
        cabinet.bDepaquette(compte);
        nCumul += compte.nCumul;
    }
    gnPuits = nCumul;
    return 0;
}
