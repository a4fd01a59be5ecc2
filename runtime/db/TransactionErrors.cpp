#include "runtime/db/TransactionErrors.h"

#include <optional>

namespace runtime::odbc {

namespace {

// The first diagnostic record of a handle, read straight after the failing call.
struct Diagnostic {
    std::string state;
    SQLINTEGER native = 0;
    std::string text;
};

std::optional<Diagnostic> firstDiagnostic(SQLSMALLINT type, SQLHANDLE handle) {
    if (handle == nullptr) return std::nullopt;
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    if (!succeeded(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length)))
        return std::nullopt;
    return Diagnostic{reinterpret_cast<const char*>(state), native, reinterpret_cast<const char*>(message)};
}

// Whether the database refused because another connection holds a lock: SQLite's busy or locked
// (after the driver's busy timeout has run out), or a server's lock or serialization conflict.
bool heldByAnother(const Diagnostic& d) {
    if (d.state == "55P03" || d.state == "40001" || d.state == "40P01") return true;
    if (d.text.find("database is locked") != std::string::npos ||
        d.text.find("database table is locked") != std::string::npos)
        return true;
    return d.state == "HY000" && (d.native == 5 || d.native == 6) && d.text.find("locked") != std::string::npos;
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
    if (std::optional<Diagnostic> first = firstDiagnostic(type, handle)) {
        t.sqlDbCode = first->native;
        t.sqlErrText = first->text.empty() ? first->state : first->text;
        if (heldByAnother(*first)) t.sqlErrText += std::string("\n") + Transaction::busyAdvice;
    }
    if (t.sqlErrText.empty()) t.sqlErrText = std::string(fallback);
    return t.sqlCode;
}

bool lockedByAnother(SQLSMALLINT type, SQLHANDLE handle) {
    std::optional<Diagnostic> first = firstDiagnostic(type, handle);
    return first && heldByAnother(*first);
}

long refuse(Transaction& t, std::string text) {
    t.sqlCode = -1;
    t.sqlDbCode = -1;
    t.sqlErrText = std::move(text);
    return t.sqlCode;
}

}  // namespace runtime::odbc
