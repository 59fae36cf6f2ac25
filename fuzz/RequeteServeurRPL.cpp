// Fuzz target of the stand-in replication server's reader of requests: the first byte tells
// whether the sessions the request names are live, the rest is what a client sends on its
// connection. Whatever it sends, the read ends; a request read whole is the frame sent; and
// without a live session no more than RPL_LIBRE_SANS_SESSION bytes of fields are kept.
#include "Verifie.h"

#include <RequeteServeurRPL.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    if (nTaille < 1)
        return 0;
    const bool bSessionsVivantes = (pDonnees[0] & 1) != 0;
    const std::string sEnvoi(reinterpret_cast<const char*>(pDonnees + 1), nTaille - 1);
    int anPaire[2];
    Verifie(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, anPaire) == 0);
    std::thread Client([&] {
        for (size_t n = 0; n < sEnvoi.size();)
        {
            const ssize_t nEnvoyes =
                send(anPaire[1], sEnvoi.data() + n, sEnvoi.size() - n, MSG_NOSIGNAL);
            if (nEnvoyes <= 0)
                break;
            n += static_cast<size_t>(nEnvoyes);
        }
        shutdown(anPaire[1], SHUT_WR);
    });
    stRequeteRPL Requete;
    const bool bLue = bLitRequeteServeurRPL(anPaire[0], Requete,
                                            [&](const std::string&) { return bSessionsVivantes; });
    close(anPaire[0]);
    Client.join();
    close(anPaire[1]);

    if (!bLue)
        return 0;
    size_t nGardes = 0;
    for (const std::string& s : Requete.tabChamps)
        nGardes += s.size();
    const bool bEnvoi = !Requete.tabChamps.empty() && Requete.tabChamps[0] == "UploadRPA";
    switch (Requete.nRejet)
    {
    case eRejetRPL::AUCUN:
    {
        const std::string s = hote::sTrameRPL(Requete.tabChamps);
        Verifie(sEnvoi.compare(0, s.size(), s) == 0);
        Verifie(nGardes <= RPL_LIBRE_SANS_SESSION || (bEnvoi && bSessionsVivantes));
        break;
    }
    case eRejetRPL::SANS_SESSION:
        Verifie(bEnvoi && nGardes <= RPL_LIBRE_SANS_SESSION);
        break;
    case eRejetRPL::TROP_GRANDE:
        Verifie(!bEnvoi && nGardes <= RPL_LIBRE_SANS_SESSION);
        break;
    }
    return 0;
}
