// The SQLite file system the host's database opens its file through: the system's own, except
// that the pages of the database file and of its write-ahead log are read and written through a
// shared mapping of each instead of one system call each.
#pragma once

namespace hote
{

// The name to give sqlite3_open_v2 (registered at the first call); null when it could not be
// registered, and the database then opens through the system's default.
const char* pszStockageProjete();

} // namespace hote
