// A server program that a test starts on loopback and that prints its port on its first line;
// stopped with the object. Every wait is bounded.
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

class CProcessusServeur
{
public:
    CProcessusServeur() = default;
    ~CProcessusServeur()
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
    CProcessusServeur(const CProcessusServeur&) = delete;
    CProcessusServeur& operator=(const CProcessusServeur&) = delete;

    // 0 when the server did not start.
    uint16_t nPort() const { return m_nPort; }
    pid_t nPid() const { return m_nPid; }

protected:
    // The program (the first argument, its path) started with its output read for the port.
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

private:
    pid_t m_nPid = -1;
    uint16_t m_nPort = 0;
};
