// Tests across processes: each test under a device root of its own, so that the registry, the
// named objects and the windows of tests running side by side never meet, and child processes of
// the helper program AideProcessus on the other side.
#pragma once

#include "platform/DeviceRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

class ProcessusEssai : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root the program was given, kept before the first test changes it.
        static const std::string gsRacineProgramme = PlatformRacineDevice();
        const auto* pInfos = ::testing::UnitTest::GetInstance()->current_test_info();
        m_sRacine = gsRacineProgramme + "/" + pInfos->test_suite_name() + "." + pInfos->name();
        std::filesystem::remove_all(m_sRacine);
        std::filesystem::create_directories(m_sRacine);
        setenv("QZ_DEVICE_ROOT", m_sRacine.c_str(), 1);
    }

    std::string m_sRacine;
};

// A child process of AideProcessus, its standard output read line by line. Killed and waited for
// when the test is done with it.
class CXEnfant
{
public:
    explicit CXEnfant(const std::vector<std::string>& arguments)
    {
        int anTube[2];
        if (pipe2(anTube, O_CLOEXEC) != 0)
        {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, anTube[1], 1);
        std::vector<std::string> tout{std::string(QZ_BIN_DIR) + "/AideProcessus"};
        tout.insert(tout.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& s : tout)
        {
            argv.push_back(s.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_nPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        {
            m_nPid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(anTube[1]);
        m_nSortie = anTube[0];
    }
    ~CXEnfant()
    {
        Tue();
        if (m_nSortie >= 0)
        {
            close(m_nSortie);
        }
    }

    pid_t nPid() const { return m_nPid; }

    // The next line the child writes; empty when it writes none within the time.
    std::string Ligne(int nMillisecondes = 30000)
    {
        std::string sLigne;
        for (;;)
        {
            pollfd attente{m_nSortie, POLLIN, 0};
            char c;
            if (poll(&attente, 1, nMillisecondes) <= 0 || read(m_nSortie, &c, 1) != 1)
            {
                return {};
            }
            if (c == '\n')
            {
                return sLigne;
            }
            sLigne += c;
        }
    }

    // The exit status (waitpid's), once it has ended.
    int nAttend()
    {
        int nStatut = -1;
        if (m_nPid > 0)
        {
            waitpid(m_nPid, &nStatut, 0);
            m_nPid = -1;
        }
        return nStatut;
    }

    void Tue()
    {
        if (m_nPid > 0)
        {
            kill(m_nPid, SIGKILL);
            nAttend();
        }
    }

private:
    pid_t m_nPid = -1;
    int m_nSortie = -1;
};
