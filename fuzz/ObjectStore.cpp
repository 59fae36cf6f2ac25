// Fuzz target of the object store: any bytes as a volume file, mounted, every database listed,
// opened in each of its orders, and every record read; then one write, which must either succeed
// or fail cleanly.
#include "platform/ObjectStore.h"
#include "platform/DeviceRoot.h"
#include "platform/Memory.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
void LitTout(CEGUID& Guid, CEOID oidBase, CEPROPID propTri)
{
    HANDLE h = CeOpenDatabaseEx(&Guid, &oidBase, nullptr, propTri, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    BYTE* pBuffer = nullptr;
    DWORD nOctets = 0;
    // A bound on the walk, in case a damaged order led it round in circles.
    int nReste = 10000;
    for (CEOID oid = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr); oid != 0 && nReste > 0;
         oid = CeSeekDatabase(h, CEDB_SEEK_CURRENT, 1, nullptr), --nReste)
    {
        WORD nProps = 0;
        if (CeReadRecordProps(h, CEDB_ALLOWREALLOC, &nProps, nullptr, &pBuffer, &nOctets) == 0)
            continue;
        // Touch every value the read handed back.
        const auto* pValeurs = reinterpret_cast<const CEPROPVAL*>(pBuffer);
        volatile uint32_t nSomme = 0;
        for (WORD i = 0; i < nProps; ++i)
        {
            const CEPROPVAL& v = pValeurs[i];
            if (TypeFromPropID(v.propid) == CEVT_LPWSTR)
                for (const char16_t* p = v.val.lpwstr; *p != 0; ++p)
                    nSomme = nSomme + *p;
            else if (TypeFromPropID(v.propid) == CEVT_BLOB)
                for (DWORD k = 0; k < v.val.blob.dwCount; ++k)
                    nSomme = nSomme + v.val.blob.lpb[k];
        }
        if (propTri != 0)
        {
            CEPROPVAL Cle{};
            for (WORD i = 0; i < nProps; ++i)
            {
                if (pValeurs[i].propid == propTri)
                    Cle = pValeurs[i];
            }
            if (Cle.propid != 0)
                CeSeekDatabase(h, CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<DWORD_PTR>(&Cle),
                               nullptr);
            CeSeekDatabase(h, CEDB_SEEK_CEOID, oid, nullptr);
        }
    }
    CEPROPVAL Nouvelle{};
    Nouvelle.propid = (1 << 16) | CEVT_I4;
    CeWriteRecordProps(h, 0, 1, &Nouvelle);
    LocalFree(pBuffer);
    CloseHandle(h);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille)
{
    const std::string sChemin = PlatformRacineDevice() + "/fuzz.vol";
    // Nothing of the last input's file may be played into this one.
    for (const char* pszSuffixe : {"-journal", "-wal", "-shm"})
        std::remove((sChemin + pszSuffixe).c_str());
    FILE* pFichier = std::fopen(sChemin.c_str(), "wb");
    if (pFichier == nullptr)
        return 0;
    std::fwrite(pDonnees, 1, nTaille, pFichier);
    std::fclose(pFichier);

    CEGUID Guid;
    if (!CeMountDBVol(&Guid, const_cast<LPWSTR>(u"\\fuzz.vol"), OPEN_EXISTING))
        return 0;
    HANDLE hListe = CeFindFirstDatabaseEx(&Guid, 0);
    std::vector<CEOID> tabBases;
    if (hListe != INVALID_HANDLE_VALUE)
    {
        for (CEOID oid; (oid = CeFindNextDatabaseEx(hListe, &Guid)) != 0;)
            tabBases.push_back(oid);
        CloseHandle(hListe);
    }
    for (CEOID oidBase : tabBases)
    {
        CEOIDINFO Info{};
        if (!CeOidGetInfoEx(&Guid, oidBase, &Info) || Info.wObjType != OBJTYPE_DATABASE)
            continue;
        LitTout(Guid, oidBase, 0);
        for (WORD i = 0; i < Info.infDatabase.wNumSortOrder && i < CEDB_MAXSORTORDER; ++i)
            LitTout(Guid, oidBase, Info.infDatabase.rgSortSpecs[i].propid);
    }
    CeUnmountDBVol(&Guid);
    return 0;
}
