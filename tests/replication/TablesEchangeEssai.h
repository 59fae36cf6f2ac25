// An exchange entry's three tables in memory, for the engine's tests and bench: each entry kept
// as a copy, read back in order.
#pragma once

#include <IEntreeEchange.h>

#include <runtime/buffers/PetitBoutiste.h>

#include <cstdint>
#include <string>
#include <vector>

class CTablesEchangeEssai : public IEntreeEchange
{
public:
    bool bAjoute(eTable nTable, const uint8_t* pEntree) override
    {
        const uint32_t n = nTable == OPERATIONS ? nLitEntierLE(pEntree + 5) : nLitEntierLE(pEntree);
        m_tab[nTable].emplace_back(pEntree, pEntree + n);
        return true;
    }
    const uint8_t* pSuivante(eTable nTable, uint32_t& nPosition) override
    {
        return nPosition < m_tab[nTable].size() ? m_tab[nTable][nPosition++].data() : nullptr;
    }
    size_t nNombre(eTable nTable) const { return m_tab[nTable].size(); }
    // The types of the operations, in order.
    std::string sTypes() const
    {
        std::string s;
        for (const auto& t : m_tab[OPERATIONS])
            s += static_cast<char>('0' + (t[4] & 0x0F));
        return s;
    }

private:
    std::vector<std::vector<uint8_t>> m_tab[3];
};
