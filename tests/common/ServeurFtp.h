// A loopback FTP server for tests: the Debian Python's pyftpdlib serving a folder, or a server
// that misbehaves, started on a free port and stopped with the object. Every wait is bounded.
#pragma once

#include <common/ProcessusServeur.h>

#include <string>
#include <vector>

class CServeurFtp : public CProcessusServeur
{
public:
    // options: "--rate N", "--drop-after N" (ServeurFtp.py).
    CServeurFtp(const std::string& sDossier, const std::string& sUtilisateur,
                const std::string& sMotDePasse, std::vector<std::string> options = {})
    {
        std::vector<std::string> arguments = {"ServeurFtp.py", sDossier, sUtilisateur, sMotDePasse};
        arguments.insert(arguments.end(), options.begin(), options.end());
        LanceScript(arguments);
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
        LanceScript({"ServeurHostile.py", hostile.sMode, std::to_string(hostile.nTaille)});
    }

private:
    // The script of tests/launcher and its arguments.
    void LanceScript(std::vector<std::string> arguments)
    {
        arguments[0] = QZ_SOURCE_DIR "/tests/launcher/" + arguments[0];
        arguments.insert(arguments.begin(), "/usr/bin/python3");
        Lance(arguments);
    }
};
