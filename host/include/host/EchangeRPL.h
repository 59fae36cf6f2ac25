// The wire between the host's replication library and the stand-in replication server: one
// request and one answer per loopback connection, each a frame of byte fields, every wait and
// every size bounded (docs/platform.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hote
{

using ChampsRPL = std::vector<std::string>;

// A frame: "QRS1", the 4-byte size of what follows the 12-byte head, the 4-byte field count,
// then per field its 4-byte size and its bytes (little-endian).
constexpr size_t RPL_TETE = 12;
constexpr uint32_t RPL_TAILLE_MAX = 64u << 20;
constexpr uint32_t RPL_CHAMPS_MAX = 256;
// How long a peer may take over a whole request or answer.
constexpr int RPL_DELAI_MS = 20000;
// How long the server waits for a request's head once connected: a connection that sends
// nothing is let go soon.
constexpr int RPL_DELAI_TETE_MS = 2000;

std::string sTrameRPL(const ChampsRPL& tabChamps);
// The size of the body the head announces; false when the head is not one of ours.
bool bLitTeteRPL(const uint8_t* p, size_t nTaille, uint32_t& nCorps, uint32_t& nChamps);
// The fields of a body; false when a field would end beyond it or bytes are left over.
bool bLitCorpsRPL(const uint8_t* p, size_t nTaille, uint32_t nChamps, ChampsRPL& tabChamps);

// Whether a name the peer gives an exchange file is one plain name ending in ".RPA" (the
// engine takes no other): no separator, no "..", no character a device file name cannot hold.
bool bNomEchangeRPL(const std::string& sNom);

// One frame written to or read from a connected socket, whole within nDelaiMs (and its head
// within nDelaiTeteMs when that is shorter). The body read grows as its bytes arrive: a head
// announcing 64 MiB costs nothing until they come.
bool bEnvoieTrameRPL(int nSocket, const ChampsRPL& tabChamps, int nDelaiMs);
bool bRecoitTrameRPL(int nSocket, ChampsRPL& tabChamps, int nDelaiMs,
                     int nDelaiTeteMs = RPL_DELAI_MS);

// One request to the server at "address:port" (an IPv4 address or "localhost") and its answer;
// false with the reason when the server cannot be reached or answers no frame.
bool bRequeteRPL(const std::string& sAdresse, const ChampsRPL& Requete, ChampsRPL& Reponse,
                 std::string& sErreur);

} // namespace hote
