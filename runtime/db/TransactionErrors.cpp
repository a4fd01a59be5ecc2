#include "runtime/db/TransactionErrors.h"

namespace runtime::odbc {

namespace {

// Whether the database refused because another connection holds a lock: SQLite's busy or locked
// (after the driver's busy timeout has run out), or a server's lock or serialization conflict.
bool heldByAnother(std::string_view state, SQLINTEGER native, std::string_view text) {
    if (state == "55P03" || state == "40001" || state == "40P01") return true;
    if (text.find("database is locked") != std::string_view::npos ||
        text.find("database table is locked") != std::string_view::npos)
        return true;
    return state == "HY000" && (native == 5 || native == 6) && text.find("locked") != std::string_view::npos;
}

}  // namespace

void resetResult(Transaction& t) {
    t.sqlCode = 0;
    t.sqlDbCode = 0;
    t.sqlNRows = 0;
    t.sqlErrText.clear();
}

long fail(Transaction& t, SQLSMALLINT type, SQLHANDLE handle, std::string_view fallback) {
    t.sqlCode = -1;
    t.sqlDbCode = -1;
    t.sqlErrText.clear();
    if (handle != nullptr) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
        if (succeeded(rc)) {
            t.sqlDbCode = native;
            t.sqlErrText = reinterpret_cast<const char*>(message);
            if (t.sqlErrText.empty()) t.sqlErrText = reinterpret_cast<const char*>(state);
            if (heldByAnother(reinterpret_cast<const char*>(state), native, t.sqlErrText))
                t.sqlErrText += std::string("\n") + Transaction::busyAdvice;
        }
    }
    if (t.sqlErrText.empty()) t.sqlErrText = std::string(fallback);
    return t.sqlCode;
}

long refuse(Transaction& t, std::string text) {
    t.sqlCode = -1;
    t.sqlDbCode = -1;
    t.sqlErrText = std::move(text);
    return t.sqlCode;
}

}  // namespace runtime::odbc
