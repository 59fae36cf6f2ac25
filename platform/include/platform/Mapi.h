// The device's messaging library ("CeMapi.dll"): sessions, message stores, folders, messages with
// their recipients and attachments, tables with restrictions, and the spooler's status object.
// Only the methods the system calls are declared, each interface in its slot order. Texts are
// UTF-16 throughout; property values and the blocks handed out are freed with MAPIFreeBuffer
// (row sets with FreeProws).
#pragma once

#include "platform/Com.h"

using SCODE = LONG;
using ULONG_PTR = uintptr_t;
using LPGUID = GUID*;

// Result codes.
constexpr HRESULT MAPI_E_CALL_FAILED = E_FAIL;
constexpr HRESULT MAPI_E_NOT_ENOUGH_MEMORY = E_OUTOFMEMORY;
constexpr HRESULT MAPI_E_INVALID_PARAMETER = E_INVALIDARG;
constexpr HRESULT MAPI_E_INTERFACE_NOT_SUPPORTED = E_NOINTERFACE;
constexpr HRESULT MAPI_E_NO_ACCESS = static_cast<HRESULT>(0x80070005);
constexpr HRESULT MAPI_E_NO_SUPPORT = static_cast<HRESULT>(0x80040102);
constexpr HRESULT MAPI_E_UNKNOWN_FLAGS = static_cast<HRESULT>(0x80040106);
constexpr HRESULT MAPI_E_INVALID_ENTRYID = static_cast<HRESULT>(0x80040107);
constexpr HRESULT MAPI_E_OBJECT_DELETED = static_cast<HRESULT>(0x8004010A);
constexpr HRESULT MAPI_E_BUSY = static_cast<HRESULT>(0x8004010B);
constexpr HRESULT MAPI_E_NOT_FOUND = static_cast<HRESULT>(0x8004010F);
constexpr HRESULT MAPI_E_LOGON_FAILED = static_cast<HRESULT>(0x80040111);
constexpr HRESULT MAPI_E_COMPUTED = static_cast<HRESULT>(0x8004011A);
constexpr HRESULT MAPI_E_END_OF_SESSION = static_cast<HRESULT>(0x80040200);
constexpr HRESULT MAPI_E_TOO_COMPLEX = static_cast<HRESULT>(0x80040117);
constexpr HRESULT MAPI_E_CORRUPT_DATA = static_cast<HRESULT>(0x8004011B);
constexpr HRESULT MAPI_E_INVALID_TYPE = static_cast<HRESULT>(0x80040302);
constexpr HRESULT MAPI_E_COLLISION = static_cast<HRESULT>(0x80040604);
constexpr HRESULT MAPI_E_NOT_INITIALIZED = static_cast<HRESULT>(0x80040605);
constexpr HRESULT MAPI_E_HAS_FOLDERS = static_cast<HRESULT>(0x80040609);
constexpr HRESULT MAPI_E_HAS_MESSAGES = static_cast<HRESULT>(0x8004060A);
constexpr HRESULT MAPI_E_FOLDER_CYCLE = static_cast<HRESULT>(0x8004060B);
// Success, but some values asked for came back as PT_ERROR values.
constexpr HRESULT MAPI_W_ERRORS_RETURNED = 0x00040380;
// Success for some of the entries of a list only.
constexpr HRESULT MAPI_W_PARTIAL_COMPLETION = 0x00040680;

// Property types and tags: the identifier in the upper 16 bits, the type below.
#define PT_UNSPECIFIED 0x0000
#define PT_NULL 0x0001
#define PT_LONG 0x0003
#define PT_ERROR 0x000A
#define PT_BOOLEAN 0x000B
#define PT_OBJECT 0x000D
#define PT_UNICODE 0x001F
#define PT_SYSTIME 0x0040
#define PT_BINARY 0x0102
#define MV_FLAG 0x1000
#define PT_MV_UNICODE (MV_FLAG | PT_UNICODE)
#define PT_MV_BINARY (MV_FLAG | PT_BINARY)

#define PROP_TYPE(ulPropTag) (static_cast<ULONG>(ulPropTag) & 0xFFFFu)
#define PROP_ID(ulPropTag) (static_cast<ULONG>(ulPropTag) >> 16)
#define PROP_TAG(ulType, ulId) ((static_cast<ULONG>(ulId) << 16) | static_cast<ULONG>(ulType))
// Tag of a named property the store could not map.
#define PT_ERROR_TAG_NON_RESOLU 0xFFFF0000u

// Properties the stand-in keeps or computes (others are stored as given).
#define PR_ENTRYID PROP_TAG(PT_BINARY, 0x0FFF)
#define PR_OBJECT_TYPE PROP_TAG(PT_LONG, 0x0FFE)
#define PR_STORE_ENTRYID PROP_TAG(PT_BINARY, 0x0FFB)
#define PR_PARENT_ENTRYID PROP_TAG(PT_BINARY, 0x0E09)
#define PR_MESSAGE_CLASS_W PROP_TAG(PT_UNICODE, 0x001A)
#define PR_SUBJECT_W PROP_TAG(PT_UNICODE, 0x0037)
#define PR_MESSAGE_FLAGS PROP_TAG(PT_LONG, 0x0E07)
#define PR_MSG_STATUS PROP_TAG(PT_LONG, 0x0E17)
#define PR_SENTMAIL_ENTRYID PROP_TAG(PT_BINARY, 0x0E0A)
#define PR_MESSAGE_DELIVERY_TIME PROP_TAG(PT_SYSTIME, 0x0E06)
#define PR_MESSAGE_RECIPIENTS PROP_TAG(PT_OBJECT, 0x0E12)
#define PR_SENDER_NAME_W PROP_TAG(PT_UNICODE, 0x0C1A)
#define PR_SENDER_EMAIL_ADDRESS_W PROP_TAG(PT_UNICODE, 0x0C1F)
#define PR_RECIPIENT_TYPE PROP_TAG(PT_LONG, 0x0C15)
#define PR_BODY_W PROP_TAG(PT_UNICODE, 0x1000)
#define PR_BODY_HTML_W PROP_TAG(PT_UNICODE, 0x1013)
#define PR_DISPLAY_NAME_W PROP_TAG(PT_UNICODE, 0x3001)
#define PR_ADDRTYPE_W PROP_TAG(PT_UNICODE, 0x3002)
#define PR_EMAIL_ADDRESS_W PROP_TAG(PT_UNICODE, 0x3003)
#define PR_ROWID PROP_TAG(PT_LONG, 0x3000)
#define PR_DEPTH PROP_TAG(PT_LONG, 0x3005)
#define PR_DEFAULT_STORE PROP_TAG(PT_BOOLEAN, 0x3400)
#define PR_IPM_SUBTREE_ENTRYID PROP_TAG(PT_BINARY, 0x35E0)
#define PR_IPM_OUTBOX_ENTRYID PROP_TAG(PT_BINARY, 0x35E2)
#define PR_IPM_WASTEBASKET_ENTRYID PROP_TAG(PT_BINARY, 0x35E3)
#define PR_IPM_SENTMAIL_ENTRYID PROP_TAG(PT_BINARY, 0x35E4)
#define PR_SUBFOLDERS PROP_TAG(PT_BOOLEAN, 0x360A)
#define PR_CONTAINER_CLASS_W PROP_TAG(PT_UNICODE, 0x3613)
#define PR_IPM_APPOINTMENT_ENTRYID PROP_TAG(PT_BINARY, 0x36D0)
#define PR_IPM_CONTACT_ENTRYID PROP_TAG(PT_BINARY, 0x36D1)
#define PR_IPM_JOURNAL_ENTRYID PROP_TAG(PT_BINARY, 0x36D2)
#define PR_IPM_NOTE_ENTRYID PROP_TAG(PT_BINARY, 0x36D3)
#define PR_IPM_TASK_ENTRYID PROP_TAG(PT_BINARY, 0x36D4)
#define PR_DISPLAY_TYPE PROP_TAG(PT_LONG, 0x3900)
#define PR_RESOURCE_TYPE PROP_TAG(PT_LONG, 0x3E03)
#define PR_ATTACH_DATA_BIN PROP_TAG(PT_BINARY, 0x3701)
#define PR_ATTACH_FILENAME_W PROP_TAG(PT_UNICODE, 0x3704)
#define PR_ATTACH_METHOD PROP_TAG(PT_LONG, 0x3705)
#define PR_ATTACH_SIZE PROP_TAG(PT_LONG, 0x0E20)
#define PR_ATTACH_NUM PROP_TAG(PT_LONG, 0x0E21)
// The folder in which a store's messages are made before they are submitted (its Drafts).
#define PR_DOSSIER_CREATION PROP_TAG(PT_BINARY, 0x8104)

// Object types (PR_OBJECT_TYPE, OpenEntry's out type).
#define MAPI_STORE 1
#define MAPI_FOLDER 3
#define MAPI_MESSAGE 5
#define MAPI_MAILUSER 6
#define MAPI_ATTACH 7
#define MAPI_STATUS 10
// PR_RESOURCE_TYPE of the status table's rows.
#define MAPI_STORE_PROVIDER 33
#define MAPI_SPOOLER 37
// PR_DISPLAY_TYPE of folders.
#define DT_FOLDER 0x01000000

// Recipient types.
#define MAPI_TO 1
#define MAPI_CC 2
#define MAPI_BCC 3

// Flags.
#define MAPI_UNICODE 0x80000000u
#define MAPI_EXTENDED 0x00000020u
#define MAPI_MODIFY 0x00000001u
#define MAPI_CREATE 0x00000002u
#define MAPI_BEST_ACCESS 0x00000010u
#define CONVENIENT_DEPTH 0x00000001u
#define MESSAGE_MOVE 0x00000001u
#define FOLDER_MOVE 0x00000001u
#define COPY_SUBFOLDERS 0x00000010u
#define DEL_MESSAGES 0x00000001u
#define DEL_FOLDERS 0x00000004u
#define FOLDER_GENERIC 1
#define MODRECIP_ADD 0x00000002u
#define KEEP_OPEN_READWRITE 0x00000002u
#define FORCE_SAVE 0x00000004u
#define FLUSH_UPLOAD 0x00000002u
#define FLUSH_DOWNLOAD 0x00000004u
#define FLUSH_NO_UI 0x00000010u
#define MSGFLAG_READ 0x00000001u
#define MSGSTATUS_SMTP 0x00020000u
#define ATTACH_BY_VALUE 1
#define STGC_DEFAULT 0

// Entry identifiers: opaque bytes after four flag bytes; their length is passed beside them.
struct ENTRYID
{
    BYTE abFlags[4];
    BYTE ab[1];
};
using LPENTRYID = ENTRYID*;

struct SBinary
{
    ULONG cb;
    LPBYTE lpb;
};
using LPSBinary = SBinary*;

struct SBinaryArray
{
    ULONG cValues;
    SBinary* lpbin;
};

struct SWStringArray
{
    ULONG cValues;
    LPWSTR* lppszW;
};

// The value of a property; its type is the type of its tag.
union __UPV
{
    int16_t i;
    LONG l;
    uint16_t b;
    FILETIME ft;
    LPWSTR lpszW;
    SBinary bin;
    SWStringArray MVszW;
    SBinaryArray MVbin;
    SCODE err;
    LONG x;
};

struct SPropValue
{
    ULONG ulPropTag;
    ULONG dwAlignPad;
    union __UPV Value;
};
using LPSPropValue = SPropValue*;

// A counted array of tags; the macro declares one of a fixed size.
struct SPropTagArray
{
    ULONG cValues;
    ULONG aulPropTag[1];
};
using LPSPropTagArray = SPropTagArray*;
#define SizedSPropTagArray(n, nom)                                                                 \
    struct _SPropTagArray_##nom                                                                    \
    {                                                                                              \
        ULONG cValues;                                                                             \
        ULONG aulPropTag[n];                                                                       \
    } nom
#define CbNewSPropTagArray(n) (offsetof(SPropTagArray, aulPropTag) + (n) * sizeof(ULONG))

// The values SetProps could not set.
struct SPropProblem
{
    ULONG ulIndex;
    ULONG ulPropTag;
    SCODE scode;
};
struct SPropProblemArray
{
    ULONG cProblem;
    SPropProblem aProblem[1];
};
using LPSPropProblemArray = SPropProblemArray*;

// Table rows; a row's values are one block of its own.
struct SRow
{
    ULONG ulAdrEntryPad;
    ULONG cValues;
    LPSPropValue lpProps;
};
struct SRowSet
{
    ULONG cRows;
    SRow aRow[1];
};
using LPSRowSet = SRowSet*;
#define CbNewSRowSet(n) (offsetof(SRowSet, aRow) + (n) * sizeof(SRow))

// Recipients given to ModifyRecipients.
struct ADRENTRY
{
    ULONG ulReserved1;
    ULONG cValues;
    LPSPropValue rgPropVals;
};
struct ADRLIST
{
    ULONG cEntries;
    ADRENTRY aEntries[1];
};
using LPADRLIST = ADRLIST*;
#define CbNewADRLIST(n) (offsetof(ADRLIST, aEntries) + (n) * sizeof(ADRENTRY))

// What GetLastError tells of a failure.
struct MAPIERROR
{
    ULONG ulVersion;
    LPWSTR lpszError;
    LPWSTR lpszComponent;
    ULONG ulLowLevelError;
    ULONG ulContext;
};
using LPMAPIERROR = MAPIERROR*;

// A named property: a set and a number (MNID_ID) or a name (MNID_STRING).
#define MNID_ID 0
#define MNID_STRING 1
struct MAPINAMEID
{
    LPGUID lpguid;
    ULONG ulKind;
    union
    {
        LONG lID;
        LPWSTR lpwstrName;
    } Kind;
};
using LPMAPINAMEID = MAPINAMEID*;

// Restrictions: the kinds the stand-in evaluates; any other kind is MAPI_E_TOO_COMPLEX.
#define RES_AND 0x00000000u
#define RES_OR 0x00000001u
#define RES_CONTENT 0x00000003u
#define RES_PROPERTY 0x00000004u
#define RES_SUBRESTRICTION 0x00000009u

#define FL_FULLSTRING 0x00000000u
#define FL_SUBSTRING 0x00000001u
#define FL_PREFIX 0x00000002u
#define FL_IGNORECASE 0x00010000u
#define FL_IGNORENONSPACE 0x00020000u
#define FL_LOOSE 0x00040000u

#define RELOP_LT 0u
#define RELOP_LE 1u
#define RELOP_GT 2u
#define RELOP_GE 3u
#define RELOP_EQ 4u
#define RELOP_NE 5u

struct SRestriction;
using LPSRestriction = SRestriction*;

struct SAndRestriction
{
    ULONG cRes;
    LPSRestriction lpRes;
};
struct SOrRestriction
{
    ULONG cRes;
    LPSRestriction lpRes;
};
struct SContentRestriction
{
    ULONG ulFuzzyLevel;
    ULONG ulPropTag;
    LPSPropValue lpProp;
};
struct SPropertyRestriction
{
    ULONG relop;
    ULONG ulPropTag;
    LPSPropValue lpProp;
};
struct SSubRestriction
{
    ULONG ulSubObject;
    LPSRestriction lpRes;
};

struct SRestriction
{
    ULONG rt;
    union
    {
        SAndRestriction resAnd;
        SOrRestriction resOr;
        SContentRestriction resContent;
        SPropertyRestriction resProperty;
        SSubRestriction resSub;
    } res;
};

struct IMAPIProgress;
using LPMAPIPROGRESS = IMAPIProgress*;

// Entry lists (DeleteMessages, CopyMessages) are arrays of binaries.
using ENTRYLIST = SBinaryArray;
using LPENTRYLIST = SBinaryArray*;

// A property's data as a stream (OpenProperty): written and read in bytes.
struct IStream : IUnknown
{
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
    // Sets the property from what was written (a stream released without it sets nothing).
    virtual HRESULT Commit(DWORD grfCommitFlags) = 0;

protected:
    ~IStream() = default;
};
using LPSTREAM = IStream*;

// An object with properties. GetLastError comes first, as on every interface that has it, so a
// caller may ask it of any of them.
struct IMAPIProp : IUnknown
{
    virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
    // Writes the changes made since the object was opened, in one transaction.
    virtual HRESULT SaveChanges(ULONG ulFlags) = 0;
    // Null tags: every property. Missing values come back as PT_ERROR values with
    // MAPI_W_ERRORS_RETURNED; PT_UNSPECIFIED answers a value in its own type.
    virtual HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                             LPSPropValue* lppPropArray) = 0;
    virtual HRESULT OpenProperty(ULONG ulPropTag, const IID* lpiid, ULONG ulInterfaceOptions,
                                 ULONG ulFlags, IUnknown** lppUnk) = 0;
    virtual HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray,
                             LPSPropProblemArray* lppProblems) = 0;
    // Removes the properties of the tags (by identifier, whatever their type); a computed or
    // missing one goes to the problem array.
    virtual HRESULT DeleteProps(LPSPropTagArray lpPropTagArray,
                                LPSPropProblemArray* lppProblems) = 0;
    // Maps names to tags (type bits PT_UNSPECIFIED); MAPI_CREATE maps unknown names anew,
    // otherwise they answer PT_ERROR_TAG_NON_RESOLU with MAPI_W_ERRORS_RETURNED.
    virtual HRESULT GetIDsFromNames(ULONG cPropNames, LPMAPINAMEID* lppPropNames, ULONG ulFlags,
                                    LPSPropTagArray* lppPropTags) = 0;

protected:
    ~IMAPIProp() = default;
};

struct IMAPITable : IUnknown
{
    virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
    virtual HRESULT SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) = 0;
    virtual HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) = 0;
    // Null removes the restriction; the position goes back to the first row.
    virtual HRESULT Restrict(LPSRestriction lpRestriction, ULONG ulFlags) = 0;
    // The next rows from the position, which moves past them; no row at the end.
    virtual HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) = 0;

protected:
    ~IMAPITable() = default;
};

struct IMAPIContainer : IMAPIProp
{
    virtual HRESULT GetContentsTable(ULONG ulFlags, IMAPITable** lppTable) = 0;
    virtual HRESULT GetHierarchyTable(ULONG ulFlags, IMAPITable** lppTable) = 0;
    virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, const IID* lpInterface,
                              ULONG ulFlags, ULONG* lpulObjType, IUnknown** lppUnk) = 0;

protected:
    ~IMAPIContainer() = default;
};

struct IMessage;

struct IMAPIFolder : IMAPIContainer
{
    // The message exists once it is saved.
    virtual HRESULT CreateMessage(const IID* lpInterface, ULONG ulFlags, IMessage** lppMessage) = 0;
    virtual HRESULT CopyMessages(LPENTRYLIST lpMsgList, const IID* lpInterface, LPVOID lpDestFolder,
                                 ULONG ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
    virtual HRESULT DeleteMessages(LPENTRYLIST lpMsgList, ULONG ulUIParam,
                                   LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
    virtual HRESULT CreateFolder(ULONG ulFolderType, LPWSTR lpszFolderName,
                                 LPWSTR lpszFolderComment, const IID* lpInterface, ULONG ulFlags,
                                 IMAPIFolder** lppFolder) = 0;
    virtual HRESULT CopyFolder(ULONG cbEntryID, LPENTRYID lpEntryID, const IID* lpInterface,
                               LPVOID lpDestFolder, LPWSTR lpszNewFolderName, ULONG ulUIParam,
                               LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
    virtual HRESULT DeleteFolder(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulUIParam,
                                 LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;

protected:
    ~IMAPIFolder() = default;
};

struct IMsgStore : IMAPIProp
{
    virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, const IID* lpInterface,
                              ULONG ulFlags, ULONG* lpulObjType, IUnknown** lppUnk) = 0;
    // The inbox; the identifier is a block of MAPIAllocateBuffer.
    virtual HRESULT GetReceiveFolder(LPWSTR lpszMessageClass, ULONG ulFlags, ULONG* lpcbEntryID,
                                     LPENTRYID* lppEntryID, LPWSTR* lppszExplicitClass) = 0;

protected:
    ~IMsgStore() = default;
};

// An attachment: properties only; its changes reach the message when it is saved.
struct IAttach : IMAPIProp
{
protected:
    ~IAttach() = default;
};

struct IMessage : IMAPIProp
{
    virtual HRESULT GetAttachmentTable(ULONG ulFlags, IMAPITable** lppTable) = 0;
    virtual HRESULT OpenAttach(ULONG ulAttachmentNum, const IID* lpInterface, ULONG ulFlags,
                               IAttach** lppAttach) = 0;
    virtual HRESULT CreateAttach(const IID* lpInterface, ULONG ulFlags, ULONG* lpulAttachmentNum,
                                 IAttach** lppAttach) = 0;
    virtual HRESULT GetRecipientTable(ULONG ulFlags, IMAPITable** lppTable) = 0;
    virtual HRESULT ModifyRecipients(ULONG ulFlags, LPADRLIST lpMods) = 0;
    // Saves the message and queues it in its store's Outbox.
    virtual HRESULT SubmitMessage(ULONG ulFlags) = 0;

protected:
    ~IMessage() = default;
};

// The spooler: FlushQueues sends what waits in the Outboxes and delivers incoming mail.
struct IMAPIStatus : IMAPIProp
{
    virtual HRESULT FlushQueues(ULONG ulUIParam, ULONG cbTargetTransport,
                                LPENTRYID lpTargetTransport, ULONG ulFlags) = 0;

protected:
    ~IMAPIStatus() = default;
};

struct IMAPISession : IUnknown
{
    virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
    // One row per store: PR_ENTRYID, PR_DISPLAY_NAME_W, PR_DEFAULT_STORE.
    virtual HRESULT GetMsgStoresTable(ULONG ulFlags, IMAPITable** lppTable) = 0;
    // A null identifier opens the default store.
    virtual HRESULT OpenMsgStore(ULONG_PTR ulUIParam, ULONG cbEntryID, LPENTRYID lpEntryID,
                                 const IID* lpInterface, ULONG ulFlags, IMsgStore** lppMDB) = 0;
    // One row per provider: PR_ENTRYID, PR_DISPLAY_NAME_W, PR_RESOURCE_TYPE.
    virtual HRESULT GetStatusTable(ULONG ulFlags, IMAPITable** lppTable) = 0;
    // A folder or message of any store, or a status object.
    virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, const IID* lpInterface,
                              ULONG ulFlags, ULONG* lpulObjType, IUnknown** lppUnk) = 0;
    virtual HRESULT Logoff(ULONG_PTR ulUIParam, ULONG ulFlags, ULONG ulReserved) = 0;

protected:
    ~IMAPISession() = default;
};
using LPMAPISESSION = IMAPISession*;

inline constexpr IID IID_IMAPISession = {
    0x00020300, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMAPITable = {
    0x00020301, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMAPIProp = {
    0x00020303, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMsgStore = {
    0x00020306, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMessage = {
    0x00020307, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IAttachment = {
    0x00020308, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMAPIContainer = {
    0x0002030B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMAPIFolder = {
    0x0002030C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMAPIStatus = {
    0x0002031E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IStream = {
    0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Property sets of the named properties the system uses.
inline constexpr GUID PSETID_Appointment = {
    0x00062002, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID PSETID_Task = {
    0x00062003, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID PSETID_Address = {
    0x00062004, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID PSETID_Common = {
    0x00062008, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID PS_PUBLIC_STRINGS = {
    0x00020329, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The library's functions, exported by name; the system fetches them with GetProcAddressW.
extern "C"
{
// Counted: each call must be matched by MAPIUninitialize. The argument is not read.
PLATFORM_API HRESULT MAPIInitialize(LPVOID lpMapiInit);
PLATFORM_API void MAPIUninitialize();
// MAPI_E_NOT_INITIALIZED before MAPIInitialize; the profile and password are not read.
PLATFORM_API HRESULT MAPILogonEx(ULONG_PTR ulUIParam, LPWSTR lpszProfileName, LPWSTR lpszPassword,
                                 ULONG ulFlags, LPMAPISESSION* lppSession);
// Frees each row's values, then the row set.
PLATFORM_API void FreeProws(LPSRowSet lpRows);
// Frees a block with every block chained to it by MAPIAllocateMore; null is accepted.
PLATFORM_API ULONG MAPIFreeBuffer(LPVOID lpBuffer);
PLATFORM_API SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer);
// A block freed with its parent.
PLATFORM_API SCODE MAPIAllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer);
}
