// What the Pocket Outlook fuzz targets share: an input reader, and the records of a folder's
// database written from the input as another program would write them.
#pragma once

#include "Verifie.h"

#include "platform/ObjectStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace fuzz_poom
{
// Reads the input from the front; past its end, zeros.
class CLecteur
{
public:
    CLecteur(const uint8_t* p, size_t n) : m_p(p), m_pFin(p + n) {}
    bool bFin() const { return m_p >= m_pFin; }
    void Lit(void* pDestination, size_t n)
    {
        if (n == 0)
            return;
        std::memset(pDestination, 0, n);
        const size_t nPris = std::min(n, static_cast<size_t>(m_pFin - m_p));
        std::memcpy(pDestination, m_p, nPris);
        m_p += nPris;
    }
    template <typename T> T Lit()
    {
        T v;
        Lit(&v, sizeof(v));
        return v;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_pFin;
};

// Only this input's records in the database: up to 4, each of at most 16 properties given as
// identifier (pfnPropId reads it), flags, then the value of the identifier's type. Deques: the
// values stay where the properties point while more are added.
template <typename F> void EcritRecords(CLecteur& Lecteur, const char16_t* pszBase, F pfnPropId)
{
    CEGUID Guid;
    CREATE_SYSTEMGUID(&Guid);
    CEOID oidBase = 0;
    HANDLE h = CeOpenDatabaseEx(&Guid, &oidBase, const_cast<LPWSTR>(pszBase), 0, 0, nullptr);
    Verifie(h != INVALID_HANDLE_VALUE);
    for (CEOID oid; (oid = CeSeekDatabase(h, CEDB_SEEK_BEGINNING, 0, nullptr)) != 0;)
        Verifie(CeDeleteRecord(h, oid));
    std::deque<std::u16string> tabTextes;
    std::deque<std::vector<BYTE>> tabOctets;
    for (int nRecord = 0; nRecord < 4 && !Lecteur.bFin(); ++nRecord)
    {
        std::vector<CEPROPVAL> tabProps(Lecteur.Lit<uint8_t>() % 17);
        for (CEPROPVAL& Prop : tabProps)
        {
            Prop.propid = pfnPropId(Lecteur);
            Prop.wFlags = Lecteur.Lit<uint16_t>() & CEDB_PROPNOTFOUND;
            switch (TypeFromPropID(Prop.propid))
            {
            case CEVT_LPWSTR:
            {
                std::u16string& s = tabTextes.emplace_back(Lecteur.Lit<uint8_t>(), u' ');
                Lecteur.Lit(s.data(), s.size() * sizeof(char16_t));
                Prop.val.lpwstr = s.data();
                break;
            }
            case CEVT_BLOB:
            {
                std::vector<BYTE>& o = tabOctets.emplace_back(Lecteur.Lit<uint8_t>());
                Lecteur.Lit(o.data(), o.size());
                Prop.val.blob.dwCount = static_cast<DWORD>(o.size());
                Prop.val.blob.lpb = o.data();
                break;
            }
            default:
                Lecteur.Lit(&Prop.val, 8);
                break;
            }
        }
        CeWriteRecordProps(h, 0, static_cast<WORD>(tabProps.size()), tabProps.data());
    }
    CloseHandle(h);
}
} // namespace fuzz_poom
