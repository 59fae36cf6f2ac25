// The stand-in replication server (ServeurRPL) started on loopback for a test, holding its master
// database in a folder of its own, and stopped with the object. Every wait is bounded.
#pragma once

#include <host/EchangeRPL.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class CServeurRPL
{
public:
    // The folder is emptied first; the schema is the master database's.
    CServeurRPL(const std::filesystem::path& Dossier, const std::string& sSchema,
                const std::string& sFichiers, const std::string& sUtilisateur,
                const std::string& sMotDePasse)
    {
        std::filesystem::remove_all(Dossier);
        std::filesystem::create_directories(Dossier);
        std::ofstream(Dossier / "schema.txt") << sSchema;
        std::vector<std::string> arguments = {QZ_BIN_DIR "/ServeurRPL",
                                              Dossier.string(),
                                              (Dossier / "schema.txt").string(),
                                              sFichiers,
                                              sUtilisateur,
                                              sMotDePasse};
        Lance(arguments);
    }
    ~CServeurRPL()
    {
        if (m_nPid <= 0)
            return;
        kill(m_nPid, SIGTERM);
        for (int i = 0; i < 100; ++i)
        {
            if (waitpid(m_nPid, nullptr, WNOHANG) == m_nPid)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(m_nPid, SIGKILL);
        waitpid(m_nPid, nullptr, 0);
    }
    CServeurRPL(const CServeurRPL&) = delete;
    CServeurRPL& operator=(const CServeurRPL&) = delete;

    // Empty when the server did not start.
    std::string sAdresse() const
    {
        return m_nPort == 0 ? std::string() : "127.0.0.1:" + std::to_string(m_nPort);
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

private:
    void Lance(std::vector<std::string> arguments)
    {
        int anTube[2];
        if (pipe2(anTube, O_CLOEXEC) != 0)
            return;
        std::vector<char*> argv;
        for (std::string& s : arguments)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, anTube[1], 1);
        if (posix_spawn(&m_nPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_nPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(anTube[1]);
        // The port on the first line, within 20 s.
        std::string sLigne;
        for (;;)
        {
            pollfd attente{anTube[0], POLLIN, 0};
            char c;
            if (m_nPid < 0 || poll(&attente, 1, 20000) <= 0 || read(anTube[0], &c, 1) != 1 ||
                c == '\n')
                break;
            sLigne += c;
        }
        close(anTube[0]);
        m_nPort = sLigne.empty() ? 0 : static_cast<uint16_t>(std::stoi(sLigne));
    }

    pid_t m_nPid = -1;
    uint16_t m_nPort = 0;
};
