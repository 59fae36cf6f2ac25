// The copy loop shared by streams and holders: from the source's position, n bytes (negative: up
// to the end) in 64 KB blocks; reaching the end of the file first is no failure.
#pragma once

#include "runtime/base/Memoire.h"

#include <cstdint>

template <typename Source, typename Destination>
int32_t bCopieFlux(Source& source, Destination* pDestination, int64_t n)
{
    if (pDestination == nullptr)
        return 0;
    if (n < 0)
    {
        const int64_t nTaille = source.nGetTaille();
        if (nTaille < 0)
            return 0;
        const auto nPosition = static_cast<int64_t>(source.nGetPosition());
        n = nTaille > nPosition ? nTaille - nPosition : 0;
    }
    if (n == 0)
        return 1;
    constexpr uint32_t nTailleBloc = 65536;
    auto* pBloc = static_cast<unsigned char*>(pAlloue(nTailleBloc));
    if (pBloc == nullptr)
        return 0;
    auto nReste = static_cast<uint64_t>(n);
    int32_t bSucces = 1;
    while (nReste > 0 && bSucces)
    {
        const uint32_t nDemande =
            nReste < nTailleBloc ? static_cast<uint32_t>(nReste) : nTailleBloc;
        uint32_t nLus = 0;
        bSucces = source.bLit(pBloc, nDemande, &nLus) &&
                  (nLus == 0 || pDestination->bEcrit(pBloc, nLus, nullptr));
        nReste -= nLus;
        if (nLus < nDemande)
            break;
    }
    LibereMemoire(pBloc);
    return bSucces;
}
