// How the stand-in replication server reads a request off its connection: field by field, within
// the wire's delays, holding at most RPL_LIBRE_SANS_SESSION bytes of fields until the session of
// an upload is checked, so that a stranger sending the largest frames costs the server no more
// memory than one sending small ones.
#pragma once

#include <host/EchangeRPL.h>

#include <cstddef>
#include <functional>
#include <string>

// What a request may hold before its session is checked. Only an upload carries more (its file),
// and only behind a live session: 32 strangers then hold 2 MiB at most, whatever they send.
constexpr size_t RPL_LIBRE_SANS_SESSION = 64u << 10;

// Why a request was not read whole: it would hold more than RPL_LIBRE_SANS_SESSION and is an
// upload without a live session, or no upload at all. The rest of its frame was read and dropped.
enum class eRejetRPL
{
    AUCUN,
    SANS_SESSION,
    TROP_GRANDE,
};

struct stRequeteRPL
{
    hote::ChampsRPL tabChamps; // those read before a refusal, when there is one
    eRejetRPL nRejet = eRejetRPL::AUCUN;
};

// bSessionVivante tells whether a token is a session the server gave. False when the frame is
// malformed, holds no field, or does not come in time (its head within RPL_DELAI_TETE_MS, the
// whole within RPL_DELAI_MS).
bool bLitRequeteServeurRPL(int nSocket, stRequeteRPL& Requete,
                           const std::function<bool(const std::string&)>& bSessionVivante);
