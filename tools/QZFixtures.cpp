// QZFixtures: writes sample product files, project element files and universal replication
// descriptions, as the desktop tool that prepares them would, for trying the component and for
// the seeds of its fuzz targets.
//
//   QZFixtures <folder>
//     produit.qz            a product header alone (type 0x140002)
//     elements.qz           an element file of three versions
//     description.dru       a description with parameters, connections, files and a link
//     description-vide.dru  a description with four empty lists
//     description.elt       element 1 of description.dru, bare
//     parametres.RPP        a parameter file of two values
#include "DescriptionUniverselleEssai.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
essai::stDescriptionEssai Description()
{
    essai::stDescriptionEssai D;
    D.tabParametres = {{"Ville", "city of the customers"}};
    essai::stConnexionEssai Serveur{"Serveur", "srv:4900", "4900", "admin", "s3cret", "Ventes"};
    Serveur.sFournisseur = "OrvaneClientServeurTQ";
    essai::stConnexionEssai Locale{"Locale"};
    Locale.sFournisseur = "OrvaneTQ7";
    D.tabConnexions = {Serveur, Locale};
    essai::stFichierEssai Client{"CLIENT", 1, 3, ".\\client.fic", "", "Ville=<Ville>", "Serveur"};
    Client.tabRubriques = {"IDCLIENT", "Nom", "Ville"};
    essai::stFichierEssai Commande{"COMMANDE", 3, 3, "", "", "", "Serveur"};
    Commande.tabRubriques = {"IDCOMMANDE", "IDCLIENT"};
    D.tabFichiers = {Client, Commande};
    D.tabLiaisons = {{"CLIENT", "IDCLIENT", "COMMANDE", "IDCLIENT"}};
    return D;
}
} // namespace

int main(int nArguments, char** ppArguments)
{
    if (nArguments != 2)
    {
        std::fprintf(stderr, "usage: QZFixtures <folder>\n");
        return 2;
    }
    const std::filesystem::path Dossier = ppArguments[1];
    std::error_code ec;
    std::filesystem::create_directories(Dossier, ec);
    const auto Ecrit = [&](const char* pszNom, const std::string& s) {
        std::ofstream f(Dossier / pszNom, std::ios::binary);
        f << s;
        return static_cast<bool>(f);
    };
    essai::stEnteteQZ Produit;
    Produit.nType = 0x140002;
    essai::stVersionElt Ancienne;
    Ancienne.nVersion = 0x00010000;
    Ancienne.tabElements = {"first"};
    essai::stVersionElt Moyenne;
    Moyenne.tabElements = {"0123456789", "abcdefghijklmnopqrstuvwxy"};
    essai::stVersionElt Recente = Moyenne;
    Recente.tabNoms = {"Element 0", "Element 1"};
    const std::string sElement = essai::OctetsDescription(Description());
    const bool bEcrit =
        Ecrit("produit.qz", essai::EnteteQZ(Produit)) &&
        Ecrit("elements.qz", essai::FichierElt({Recente, Moyenne, Ancienne})) &&
        Ecrit("description.dru", essai::FichierDescription(sElement)) &&
        Ecrit("description-vide.dru",
              essai::FichierDescription(essai::OctetsDescription(essai::stDescriptionEssai{}))) &&
        Ecrit("description.elt", sElement) &&
        Ecrit("parametres.RPP", essai::FichierParametres({{u"Ville", u"Lyon"}, {u"Client", u""}}));
    if (!bEcrit)
    {
        std::fprintf(stderr, "QZFixtures: cannot write into %s\n", ppArguments[1]);
        return 1;
    }
    return 0;
}
