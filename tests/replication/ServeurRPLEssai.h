// The stand-in replication server (ServeurRPL) started on loopback for a test, holding its master
// database in a folder of its own, and stopped with the object. Every wait is bounded. It starts
// in test mode (its "@" requests taken) unless asked otherwise.
#pragma once

#include <common/ProcessusServeur.h>

#include <host/EchangeRPL.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class CServeurRPL : public CProcessusServeur
{
public:
    // The folder is emptied first unless bReprend (a server started again over what an earlier
    // one left); the schema is the master database's. tabAutresComptes: more users and
    // passwords, in pairs.
    CServeurRPL(const std::filesystem::path& Dossier, const std::string& sSchema,
                const std::string& sFichiers, const std::string& sUtilisateur,
                const std::string& sMotDePasse, bool bEssai = true,
                const std::vector<std::string>& tabAutresComptes = {}, bool bReprend = false)
    {
        if (!bReprend)
            std::filesystem::remove_all(Dossier);
        std::filesystem::create_directories(Dossier);
        std::ofstream(Dossier / "schema.txt") << sSchema;
        std::vector<std::string> arguments = {QZ_BIN_DIR "/ServeurRPL"};
        if (bEssai)
            arguments.push_back("--essai");
        for (const std::string& s : {Dossier.string(), (Dossier / "schema.txt").string(), sFichiers,
                                     sUtilisateur, sMotDePasse})
            arguments.push_back(s);
        arguments.insert(arguments.end(), tabAutresComptes.begin(), tabAutresComptes.end());
        Lance(arguments);
    }

    // Empty when the server did not start.
    std::string sAdresse() const
    {
        return nPort() == 0 ? std::string() : "127.0.0.1:" + std::to_string(nPort());
    }

    // A request; its answer's fields ("0" first when it was granted).
    hote::ChampsRPL Demande(const hote::ChampsRPL& Requete) const
    {
        hote::ChampsRPL Reponse;
        std::string sErreur;
        if (!hote::bRequeteRPL(sAdresse(), Requete, Reponse, sErreur))
            return {"-1", sErreur};
        return Reponse;
    }
    std::string sDemande(const hote::ChampsRPL& Requete) const
    {
        const hote::ChampsRPL R = Demande(Requete);
        return R.size() >= 2 && R[0] == "0" ? R[1] : "(refused " + R[0] + ")";
    }
    // The next VerifieRPA answers; with bReste the last one stays.
    void Etats(std::vector<int> tab, bool bReste = false) const
    {
        hote::ChampsRPL R = {"@etats"};
        for (int n : tab)
            R.push_back(std::to_string(n));
        if (bReste)
            R.push_back("*");
        Demande(R);
    }
    // The procedure refused with that code and message, n times (-1: always).
    void Refuse(const std::string& sProcedure, int nCode, const std::string& sMessage,
                int nFois = -1) const
    {
        Demande({"@refus", sProcedure, std::to_string(nCode), sMessage, std::to_string(nFois)});
    }
    // "procedure(arguments separated by |)" per request, the session left out.
    std::vector<std::string> Journal() const
    {
        std::vector<std::string> tab;
        const std::string s = sDemande({"@journal"});
        for (size_t n = 0, nFin; (nFin = s.find('\n', n)) != std::string::npos; n = nFin + 1)
            tab.push_back(s.substr(n, nFin - n));
        return tab;
    }
};
