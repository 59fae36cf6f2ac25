// Object-store databases: records of typed properties, up to four sort orders per database, in
// the system store or in volume files mounted from the device's file system. Each volume is one
// SQLite file: a database's sort order is an index, each write one transaction.
#pragma once

#include "platform/Kernel.h"
#include "platform/Time.h"
#include "platform/Types.h"

using CEOID = DWORD;
using CEPROPID = DWORD;

// A volume's identity while it is mounted; all 0xFF bytes name the system store.
struct CEGUID
{
    DWORD Data1;
    DWORD Data2;
    DWORD Data3;
    DWORD Data4;
};
using PCEGUID = CEGUID*;

struct CEBLOB
{
    DWORD dwCount;
    BYTE* lpb;
};

union CEVALUNION
{
    int16_t iVal;
    uint16_t uiVal;
    int32_t lVal;
    uint32_t ulVal;
    FILETIME filetime;
    LPWSTR lpwstr;
    CEBLOB blob;
    BOOL boolVal;
    double dblVal;
};

// One property: identifier (id << 16 | type), flags and value. Texts and bytes that a read hands
// back point into the read's own buffer.
struct CEPROPVAL
{
    CEPROPID propid;
    WORD wLenData;
    WORD wFlags;
    CEVALUNION val;
};

// Property types (low 16 bits of a property identifier).
#define CEVT_I2 2
#define CEVT_I4 3
#define CEVT_R8 5
#define CEVT_BOOL 11
#define CEVT_UI2 18
#define CEVT_UI4 19
#define CEVT_LPWSTR 31
#define CEVT_FILETIME 64
#define CEVT_BLOB 65
#define TypeFromPropID(propid) ((propid)&0xFFFF)

// Property flags: a read marks asked properties the record lacks; a write deletes the property.
#define CEDB_PROPNOTFOUND 0x0100
#define CEDB_PROPDELETE 0x0200

#define CEDB_MAXDBASENAMELEN 32
#define CEDB_MAXSORTORDER 4

// Sort order flags.
#define CEDB_SORT_DESCENDING 0x00000001
#define CEDB_SORT_CASEINSENSITIVE 0x00000002

struct SORTORDERSPEC
{
    CEPROPID propid;
    DWORD dwFlags;
};

// Which fields of CEDBASEINFO a creation reads.
#define CEDB_VALIDNAME 0x0001
#define CEDB_VALIDTYPE 0x0002
#define CEDB_VALIDSORTSPEC 0x0004

struct CEDBASEINFO
{
    DWORD dwFlags;
    WCHAR szDbaseName[CEDB_MAXDBASENAMELEN];
    DWORD dwDbaseType;
    WORD wNumRecords;
    WORD wNumSortOrder;
    DWORD dwSize;
    FILETIME ftLastModified;
    SORTORDERSPEC rgSortSpecs[CEDB_MAXSORTORDER];
};

struct CERECORDINFO
{
    CEOID oidParent;
};

#define OBJTYPE_INVALID 0
#define OBJTYPE_DATABASE 2
#define OBJTYPE_RECORD 3

struct CEOIDINFO
{
    WORD wObjType;
    union
    {
        CEDBASEINFO infDatabase;
        CERECORDINFO infRecord;
    };
};

// Seek kinds.
#define CEDB_SEEK_CEOID 0x00000001
#define CEDB_SEEK_BEGINNING 0x00000002
#define CEDB_SEEK_END 0x00000004
#define CEDB_SEEK_CURRENT 0x00000008
#define CEDB_SEEK_VALUESMALLER 0x00000010
#define CEDB_SEEK_VALUEFIRSTEQUAL 0x00000020
#define CEDB_SEEK_VALUEGREATER 0x00000040
#define CEDB_SEEK_VALUENEXTEQUAL 0x00000080

// Read flag: the buffer may be grown with LocalReAlloc (or made with LocalAlloc when null).
#define CEDB_ALLOWREALLOC 0x00000001

// Mount dispositions.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4

// The mask CeGetReplChangeMask answers: the bit a write sets on the objects it changed.
#define REPL_CHANGE_MASK_DEFAUT 0x00000001

struct CENOTIFYREQUEST;

extern "C"
{
// Mounts a volume file (device path) and fills its GUID; a file without any table (an empty
// one) is made a volume, whatever the disposition. Fails with ERROR_PATH_NOT_FOUND for a path
// that is not a device path or whose folder is missing, ERROR_FILE_NOT_FOUND / ERROR_FILE_EXISTS
// per disposition, ERROR_BAD_FORMAT for a damaged file or one that is not a volume.
PLATFORM_API BOOL CeMountDBVol(PCEGUID pGuid, LPWSTR pszVolume, DWORD nDisposition);
// Unmounts; the volume's open handles fail from then on (ERROR_INVALID_HANDLE).
PLATFORM_API BOOL CeUnmountDBVol(PCEGUID pGuid);

// Creates a database; its identifier, 0 with ERROR_DUP_NAME, ERROR_INVALID_PARAMETER (no name, a
// name too long, more than four sort orders) or ERROR_INVALID_HANDLE (GUID not mounted).
PLATFORM_API CEOID CeCreateDatabaseEx(PCEGUID pGuid, CEDBASEINFO* pInfo);

// Opens a database by identifier (*pOid not 0) or by name (*pOid 0: filled), sorted on the sort
// order of propid (0: the first sort order, or record identifiers without one).
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (no such database), ERROR_INVALID_PARAMETER
// (propid is no sort order of the database) or ERROR_INVALID_HANDLE (GUID not mounted). Close with
// CloseHandle.
PLATFORM_API HANDLE CeOpenDatabaseEx(PCEGUID pGuid, CEOID* pOid, LPWSTR pszNom, CEPROPID propid,
                                     DWORD nDrapeaux, CENOTIFYREQUEST* pNotification);

// Moves to a record and answers its identifier; 0 with ERROR_SEEK when there is none (the
// position is then unchanged). nValeur: the identifier (CEOID), the offset from the beginning, the
// offset back from the end, the signed offset from the current record, or the address of a
// CEPROPVAL compared with the open sort order's property (value seeks). pIndex, when not null,
// receives the record's position in the sort order.
PLATFORM_API CEOID CeSeekDatabase(HANDLE hBase, DWORD nGenre, DWORD_PTR nValeur, LPDWORD pIndex);

// Reads the current record: every property (pPropIds null) or those asked, as CEPROPVAL rows then
// their texts and bytes in *ppBuffer. A buffer too small is grown with LocalReAlloc under
// CEDB_ALLOWREALLOC (made when null), else the read fails with ERROR_INSUFFICIENT_BUFFER and
// *pnOctets holds the size needed. Answers the record's identifier, 0 on failure (ERROR_NO_DATA
// without a current record, ERROR_INVALID_DATA for a damaged record).
PLATFORM_API CEOID CeReadRecordProps(HANDLE hBase, DWORD nDrapeaux, LPWORD pnProps,
                                     CEPROPID* pPropIds, LPBYTE* ppBuffer, LPDWORD pnOctets);
// Writes properties of a record (oid 0 creates one) in one transaction; CEDB_PROPDELETE removes a
// property. Answers the record's identifier, 0 on failure (nothing written).
PLATFORM_API CEOID CeWriteRecordProps(HANDLE hBase, CEOID oid, WORD nProps, CEPROPVAL* pValeurs);
PLATFORM_API BOOL CeDeleteRecord(HANDLE hBase, CEOID oid);

// Lists a volume's databases of a type (0: all); CeFindNextDatabaseEx answers 0 with
// ERROR_NO_MORE_ITEMS after the last. Close with CloseHandle.
PLATFORM_API HANDLE CeFindFirstDatabaseEx(PCEGUID pGuid, DWORD nType);
PLATFORM_API CEOID CeFindNextDatabaseEx(HANDLE hRecherche, PCEGUID pGuid);

// What an identifier names: a database (name, type, record count, sort orders) or a record.
// FALSE with ERROR_INVALID_PARAMETER for an unknown identifier.
PLATFORM_API BOOL CeOidGetInfoEx(PCEGUID pGuid, CEOID oid, CEOIDINFO* pInfo);
PLATFORM_API BOOL CeOidGetInfo(CEOID oid, CEOIDINFO* pInfo);

// Replication change bits: the mask writes set, and the bits of an object.
PLATFORM_API BOOL CeGetReplChangeMask(LPDWORD pnMasque);
PLATFORM_API BOOL CeSetReplChangeBitsEx(PCEGUID pGuid, CEOID oid, DWORD nMasque);
PLATFORM_API BOOL CeGetReplChangeBitsEx(PCEGUID pGuid, CEOID oid, LPDWORD pnBits);
}

// GUID helpers.
inline void CREATE_SYSTEMGUID(PCEGUID pGuid)
{
    pGuid->Data1 = pGuid->Data2 = pGuid->Data3 = pGuid->Data4 = 0xFFFFFFFF;
}
inline void CREATE_INVALIDGUID(PCEGUID pGuid)
{
    pGuid->Data1 = pGuid->Data2 = pGuid->Data3 = pGuid->Data4 = 0;
}
