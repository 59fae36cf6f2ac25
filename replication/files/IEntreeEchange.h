// The three tables of one data file in an exchange, as collecting and applying operations use
// them: operation records to add or modify (their length at bytes 5 to 8), and the keys of
// records in conflict and of deleted records (key records without their first 5 bytes: their
// length word, counting itself, comes first).
#pragma once

#include <cstdint>

class IEntreeEchange
{
public:
    enum eTable : int32_t
    {
        OPERATIONS = 0,
        CONFLITS = 1,
        SUPPRESSIONS = 2,
    };

    // Appends a copy of the entry; false with the component's error set.
    virtual bool bAjoute(eTable nTable, const uint8_t* pEntree) = 0;
    // The entry of rank nPosition (0 the first), nPosition then the next one's: a walk from 0
    // reads them in order, and an entry is read again from its rank. Null past the last.
    virtual const uint8_t* pSuivante(eTable nTable, uint32_t& nPosition) = 0;

protected:
    ~IEntreeEchange() = default;
};
