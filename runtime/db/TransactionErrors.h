#pragma once
// The transaction's result fields: filled from the driver's diagnostics after a failing call, or
// with the transaction's own reason. Shared by the transaction's source files only.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>

#include "runtime/db/Transaction.h"

namespace runtime::odbc {

inline bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Clears the result fields before a call.
void resetResult(Transaction& t);
// Fills the result fields from the diagnostics of a handle, straight after the failing call;
// `fallback` where the driver says nothing. Answers the new sqlCode (-1).
long fail(Transaction& t, SQLSMALLINT type, SQLHANDLE handle, std::string_view fallback);
// A call refused before it reached the driver. Answers -1.
long refuse(Transaction& t, std::string text);
// Whether the call on the handle that just failed was refused for another connection's lock.
bool lockedByAnother(SQLSMALLINT type, SQLHANDLE handle);

}  // namespace runtime::odbc
