/*
 * Turns cells or values into bindable parameters and sends statements to the driver. run()
 * allocates a fresh statement handle and either executes directly or, when there are parameters,
 * prepares and binds them first, retrying execution through untilUnlocked while another
 * connection's lock blocks it. sendStatement sends a statement with parameters and a recognized
 * verb through runPrepared, which keeps one prepared statement in Impl and rebinds only the
 * parameters that changed. Both paths apply the current autoCommit through syncAutoCommit before
 * executing.
 */
#include "runtime/db/TransactionStatements.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "runtime/db/SqlText.h"
#include "runtime/db/TransactionErrors.h"

namespace runtime::odbc {

using sqltext::Verb;

// Every present cell is bound as text; a nullopt cell keeps the default Null kind.
std::vector<Param> paramsFromCells(std::span<const SqlCell> cells) {
    std::vector<Param> out(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i]) {
            out[i].kind = Param::Text;
            out[i].text = *cells[i];
        }
    }
    return out;
}

std::vector<Param> paramsFromValues(std::span<const Value> values) {
    std::vector<Param> out(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const Value& v = values[i];
        if (v.isNull()) continue;
        // Booleans are bound as integers; any value that is not null, integer, boolean or real is
        // bound as its text.
        if (v.isInt() || v.isBool()) {
            out[i].kind = Param::Integer;
            out[i].integer = v.toInt();
        } else if (v.isReal()) {
            out[i].kind = Param::Real;
            out[i].real = v.toReal();
        } else {
            out[i].kind = Param::Text;
            out[i].text = v.toText();
        }
    }
    return out;
}

bool syncAutoCommit(Transaction& t, Transaction::Impl& d, bool wanted) {
    // appliedAutoCommit mirrors what the driver has, so the attribute is set only when autoCommit
    // changed since the last statement.
    if (d.appliedAutoCommit == wanted) return true;
    SQLRETURN rc =
        SQLSetConnectAttr(d.dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(wanted ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!succeeded(rc)) {
        fail(t, SQL_HANDLE_DBC, d.dbc, "Cannot set automatic commit");
        return false;
    }
    d.appliedAutoCommit = wanted;
    if (wanted) d.pendingWork = false;  // switching it on committed the work
    return true;
}

namespace {

// Binds one parameter (number `n`) to a prepared statement; it must live until it has run.
bool bindParam(Transaction& t, SQLHSTMT h, SQLUSMALLINT n, Param& p) {
    // The driver keeps the addresses of p's value and indicator until execution, so p must not
    // move until the statement has run.
    SQLRETURN rc;
    switch (p.kind) {
        case Param::Null:
            // NULL is sent through the indicator alone; no data buffer is given.
            p.indicator = SQL_NULL_DATA;
            rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                                  &p.indicator);
            break;
        case Param::Integer:
            p.indicator = 0;
            rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &p.integer, 0,
                                  &p.indicator);
            break;
        case Param::Real:
            p.indicator = 0;
            rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p.real, 0,
                                  &p.indicator);
            break;
        case Param::Text:
        default:
            // The indicator carries the length, so no terminator is needed; an empty text still
            // declares a column size of 1.
            p.indicator = static_cast<SQLLEN>(p.text.size());
            rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  std::max<SQLULEN>(p.text.size(), 1), 0, p.text.data(),
                                  static_cast<SQLLEN>(p.text.size() + 1), &p.indicator);
            break;
    }
    if (!succeeded(rc)) {
        fail(t, SQL_HANDLE_STMT, h, "Cannot bind a parameter");
        return false;
    }
    return true;
}

// Binds the parameters to a prepared statement; they must live until it has run.
bool bindParams(Transaction& t, SQLHSTMT h, std::vector<Param>& params) {
    for (size_t i = 0; i < params.size(); ++i)
        if (!bindParam(t, h, static_cast<SQLUSMALLINT>(i + 1), params[i])) return false;
    return true;
}

// Puts the next row's parameters into the buffers bound last time, binding again only the ones
// whose kind or length differs: row after row, a save then costs no calls but the execution.
bool rebindChanged(Transaction& t, SQLHSTMT h, std::vector<Param>& bound, std::vector<Param>& next) {
    // A different count rebinds everything; the moved vector becomes the bound one, whose buffers
    // the driver now points at.
    if (bound.size() != next.size()) {
        bound = std::move(next);
        return bindParams(t, h, bound);
    }
    for (size_t i = 0; i < next.size(); ++i) {
        Param& b = bound[i];
        Param& p = next[i];
        // Same kind and, for text, same length: the new value is copied into the buffer already
        // bound, so no call is made. "abc" after "xyz" is a 3-byte copy, while "abcd" after "xyz"
        // binds again.
        const bool same = b.kind == p.kind && (p.kind != Param::Text || b.text.size() == p.text.size());
        if (same) {
            switch (p.kind) {
                case Param::Integer:
                    b.integer = p.integer;
                    break;
                case Param::Real:
                    b.real = p.real;
                    break;
                case Param::Text:
                    std::memcpy(b.text.data(), p.text.data(), p.text.size());
                    break;
                case Param::Null:
                    break;
            }
            continue;
        }
        // Moving p into b may move the text's buffer and change the kind, so the parameter is
        // bound again at its new address.
        b = std::move(p);
        if (!bindParam(t, h, static_cast<SQLUSMALLINT>(i + 1), b)) return false;
    }
    return true;
}

}  // namespace

SQLRETURN untilUnlocked(const Transaction::Impl& d, SQLSMALLINT type, SQLHANDLE handle,
                        const std::function<SQLRETURN()>& call) {
    using clock = std::chrono::steady_clock;
    // The deadline is fixed before the first attempt, so lockWaitMs bounds the whole wait rather
    // than each retry.
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(d.lockWaitMs);
    SQLRETURN rc = call();
    // Retries only while a wait is set, the call failed (SQL_NO_DATA is not a failure here) and
    // the first diagnostic names another connection's lock.
    while (d.lockWaitMs > 0 && !succeeded(rc) && rc != SQL_NO_DATA && lockedByAnother(type, handle)) {
        const clock::time_point now = clock::now();
        if (now >= deadline) break;
        // Sleeps 20 ms between attempts, or less when the deadline is nearer; with lockWaitMs 100,
        // at most about five retries follow the first call.
        std::this_thread::sleep_for(std::min<clock::duration>(deadline - now, std::chrono::milliseconds(20)));
        // The failed statement stays prepared with its parameters; only its cursor goes.
        if (type == SQL_HANDLE_STMT) SQLFreeStmt(handle, SQL_CLOSE);
        rc = call();
    }
    return rc;
}

bool run(Transaction& t, Transaction::Impl& d, Statement& st, std::string_view sql,
         std::vector<Param>& params) {
    // Connection and automatic commit are checked before a handle is allocated, so a refused call
    // allocates nothing.
    if (!d.connected) {
        refuse(t, "Transaction not connected");
        return false;
    }
    if (!syncAutoCommit(t, d, t.autoCommit)) return false;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, d.dbc, &st.h))) {
        st.h = SQL_NULL_HSTMT;
        fail(t, SQL_HANDLE_DBC, d.dbc, "Cannot allocate a statement");
        return false;
    }
    // The driver's calls take a non-const SQLCHAR pointer, so the text is copied into a buffer of
    // its own.
    std::string text(sql);
    SQLRETURN rc;
    if (params.empty()) {
        rc = untilUnlocked(d, SQL_HANDLE_STMT, st.h, [&] {
            return SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(text.data()),
                                 static_cast<SQLINTEGER>(text.size()));
        });
    } else {
        // Only execution is retried for locks; preparing and binding fail at once.
        rc = SQLPrepare(st.h, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
        if (!succeeded(rc)) {
            fail(t, SQL_HANDLE_STMT, st.h, "Cannot prepare the statement");
            return false;
        }
        if (!bindParams(t, st.h, params)) return false;
        rc = untilUnlocked(d, SQL_HANDLE_STMT, st.h, [&] { return SQLExecute(st.h); });
    }
    if (rc == SQL_NO_DATA) return true;  // a searched UPDATE or DELETE that touched no row
    if (!succeeded(rc)) {
        fail(t, SQL_HANDLE_STMT, st.h, "The statement failed");
        return false;
    }
    return true;
}

namespace {

// Runs an INSERT, UPDATE or DELETE with parameters on the statement kept prepared for its text,
// preparing it first when the text is another.
bool runPrepared(Transaction& t, Transaction::Impl& d, std::string_view sql, std::vector<Param>& params) {
    if (!d.connected) {
        refuse(t, "Transaction not connected");
        return false;
    }
    if (!syncAutoCommit(t, d, t.autoCommit)) return false;
    // The kept statement is reused only for the identical text; any other text replaces it.
    if (d.prepared == SQL_NULL_HSTMT || d.preparedSql != sql) {
        d.dropPrepared();
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, d.dbc, &d.prepared))) {
            d.prepared = SQL_NULL_HSTMT;
            fail(t, SQL_HANDLE_DBC, d.dbc, "Cannot allocate a statement");
            return false;
        }
        std::string text(sql);
        if (!succeeded(SQLPrepare(d.prepared, reinterpret_cast<SQLCHAR*>(text.data()),
                                  static_cast<SQLINTEGER>(text.size())))) {
            fail(t, SQL_HANDLE_STMT, d.prepared, "Cannot prepare the statement");
            d.dropPrepared();
            return false;
        }
        d.preparedSql = std::move(text);
        // Emptying the bound parameters makes rebindChanged bind every parameter to the new
        // statement.
        d.preparedParams.clear();
    }
    if (!rebindChanged(t, d.prepared, d.preparedParams, params)) {
        // On a failed bind or execution the whole prepared statement is dropped, so the next call
        // prepares and binds from scratch.
        d.dropPrepared();
        return false;
    }
    SQLRETURN rc = untilUnlocked(d, SQL_HANDLE_STMT, d.prepared, [&] { return SQLExecute(d.prepared); });
    if (rc != SQL_NO_DATA && !succeeded(rc)) {
        fail(t, SQL_HANDLE_STMT, d.prepared, "The statement failed");
        d.dropPrepared();
        return false;
    }
    SQLLEN count = 0;
    // A negative (unknown) count is reported as 0; on SQL_NO_DATA, sqlNRows keeps the 0 set by
    // resetResult.
    if (rc != SQL_NO_DATA && succeeded(SQLRowCount(d.prepared, &count)))
        t.sqlNRows = count < 0 ? 0 : static_cast<long>(count);
    // Closing the cursor keeps the statement prepared and its parameters bound for the next row.
    SQLFreeStmt(d.prepared, SQL_CLOSE);
    return true;
}

}  // namespace

long sendStatement(Transaction& t, Transaction::Impl& d, std::string_view sql, std::vector<Param> params) {
    resetResult(t);
    const Verb verb = sqltext::verbOf(sql);
    if (!params.empty() && verb != Verb::Other) {
        if (!runPrepared(t, d, sql, params)) return t.sqlCode;
        // An INSERT never answers 100; any other verb on this path does when no row was touched.
        if (verb != Verb::Insert && t.sqlNRows == 0) t.sqlCode = 100;
        return t.sqlCode;
    }
    // Any statement not taking the prepared path drops the kept one first.
    d.dropPrepared();
    Statement st;
    if (!run(t, d, st, sql, params)) return t.sqlCode;
    SQLLEN count = 0;
    if (succeeded(SQLRowCount(st.h, &count))) t.sqlNRows = count < 0 ? 0 : static_cast<long>(count);
    // On this path only UPDATE and DELETE turn zero rows into 100.
    if ((verb == Verb::Update || verb == Verb::Delete) && t.sqlNRows == 0) t.sqlCode = 100;
    return t.sqlCode;
}

}  // namespace runtime::odbc
