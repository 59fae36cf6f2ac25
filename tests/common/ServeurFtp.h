// A loopback FTP server for tests: the Debian Python's pyftpdlib serving a folder, or a server
// that misbehaves, started on a free port and stopped with the object. Every wait is bounded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class CServeurFtp
{
public:
    // options: "--rate N", "--drop-after N" (ServeurFtp.py).
    CServeurFtp(const std::string& sDossier, const std::string& sUtilisateur,
                const std::string& sMotDePasse, std::vector<std::string> options = {})
    {
        std::vector<std::string> arguments = {"ServeurFtp.py", sDossier, sUtilisateur, sMotDePasse};
        arguments.insert(arguments.end(), options.begin(), options.end());
        Lance(arguments);
    }

    // A server that misbehaves: "endless", "lying-size", "trickle-list" or "trickle-retr" with
    // the size the transfer or the listing gives (ServeurHostile.py).
    struct stHostile
    {
        std::string sMode;
        size_t nTaille = 0;
    };
    explicit CServeurFtp(const stHostile& hostile)
    {
        Lance({"ServeurHostile.py", hostile.sMode, std::to_string(hostile.nTaille)});
    }

    ~CServeurFtp()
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

    CServeurFtp(const CServeurFtp&) = delete;
    CServeurFtp& operator=(const CServeurFtp&) = delete;

    // 0 when the server did not start.
    uint16_t nPort() const { return m_nPort; }

private:
    // The script of tests/launcher and its arguments.
    void Lance(std::vector<std::string> arguments)
    {
        int anTube[2];
        if (pipe2(anTube, O_CLOEXEC) != 0)
            return;
        arguments[0] = QZ_SOURCE_DIR "/tests/launcher/" + arguments[0];
        arguments.insert(arguments.begin(), "/usr/bin/python3");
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
