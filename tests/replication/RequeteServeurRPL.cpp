// The stand-in replication server's reader of requests, over a POSIX socket.
#include "RequeteServeurRPL.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace
{
using Horloge = std::chrono::steady_clock;

// Bytes of the connection, all of them by that moment; or false.
bool bLitOctets(int nSocket, char* p, size_t nTaille, Horloge::time_point Fin)
{
    while (nTaille > 0)
    {
        const auto nResteMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Fin - Horloge::now()).count();
        pollfd Attente{nSocket, POLLIN, 0};
        if (nResteMs <= 0 || poll(&Attente, 1, static_cast<int>(nResteMs)) == 0)
            return false;
        const ssize_t n = recv(nSocket, p, nTaille, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        if (n > 0)
        {
            p += n;
            nTaille -= static_cast<size_t>(n);
        }
    }
    return true;
}

// What a field's bytes are read by.
constexpr size_t MORCEAU = 64u << 10;

// Bytes of the connection read and dropped, a piece at a time.
bool bSaute(int nSocket, size_t nTaille, Horloge::time_point Fin)
{
    char tabMorceau[MORCEAU];
    for (size_t n; nTaille > 0; nTaille -= n)
    {
        n = std::min(nTaille, sizeof(tabMorceau));
        if (!bLitOctets(nSocket, tabMorceau, n, Fin))
            return false;
    }
    return true;
}

uint32_t nMot(const char* p)
{
    uint32_t n = 0;
    for (size_t i = 4; i-- > 0;)
        n = n << 8 | static_cast<uint8_t>(p[i]);
    return n;
}
} // namespace

bool bLitRequeteServeurRPL(int nSocket, stRequeteRPL& Requete,
                           const std::function<bool(const std::string&)>& bSessionVivante)
{
    const auto Debut = Horloge::now();
    const auto Fin = Debut + std::chrono::milliseconds(hote::RPL_DELAI_MS);
    const auto FinTete = std::min(Fin, Debut + std::chrono::milliseconds(hote::RPL_DELAI_TETE_MS));
    Requete = {};
    char tabTete[hote::RPL_TETE];
    uint32_t nCorps = 0;
    uint32_t nChamps = 0;
    if (!bLitOctets(nSocket, tabTete, sizeof(tabTete), FinTete) ||
        !hote::bLitTeteRPL(reinterpret_cast<const uint8_t*>(tabTete), sizeof(tabTete), nCorps,
                           nChamps))
        return false;
    size_t nReste = nCorps;
    size_t nGardes = 0;
    bool bSessionVue = false;
    for (uint32_t i = 0; i < nChamps; ++i)
    {
        char tabTaille[4];
        if (nReste < sizeof(tabTaille) || !bLitOctets(nSocket, tabTaille, sizeof(tabTaille), Fin))
            return false;
        nReste -= sizeof(tabTaille);
        const uint32_t nChamp = nMot(tabTaille);
        if (nChamp > nReste)
            return false;
        nReste -= nChamp;
        // The session is checked once, before the first field past what anybody may send.
        if (Requete.nRejet == eRejetRPL::AUCUN && !bSessionVue &&
            nGardes + nChamp > RPL_LIBRE_SANS_SESSION)
        {
            const hote::ChampsRPL& tab = Requete.tabChamps;
            const bool bEnvoi = !tab.empty() && tab[0] == "UploadRPA";
            bSessionVue = bEnvoi && tab.size() >= 2 && bSessionVivante(tab[1]);
            if (!bSessionVue)
                Requete.nRejet = bEnvoi ? eRejetRPL::SANS_SESSION : eRejetRPL::TROP_GRANDE;
        }
        if (Requete.nRejet != eRejetRPL::AUCUN)
        {
            if (!bSaute(nSocket, nChamp, Fin))
                return false;
            continue;
        }
        // A field grows as its bytes come: an upload announcing 64 MiB costs nothing until then.
        std::string sChamp;
        for (size_t nLus = 0, n; nLus < nChamp; nLus += n)
        {
            n = std::min<size_t>(nChamp - nLus, MORCEAU);
            sChamp.resize(nLus + n);
            if (!bLitOctets(nSocket, sChamp.data() + nLus, n, Fin))
                return false;
        }
        nGardes += nChamp;
        Requete.tabChamps.push_back(std::move(sChamp));
    }
    return nReste == 0 && (!Requete.tabChamps.empty() || Requete.nRejet != eRejetRPL::AUCUN);
}
