// The connection and the transaction object's calls; statements, rows and the result fields are
// in TransactionStatements, TransactionRows and TransactionErrors.
#include "runtime/db/Transaction.h"

#include <algorithm>
#include <charconv>

#include "runtime/db/SqlText.h"
#include "runtime/db/TransactionErrors.h"
#include "runtime/db/TransactionImpl.h"
#include "runtime/db/TransactionRows.h"
#include "runtime/db/TransactionStatements.h"

namespace runtime {

using namespace odbc;
using namespace sqltext;

namespace {

bool isDbms(SQLHDBC dbc, std::string_view wanted) {
    char name[64] = {};
    SQLSMALLINT length = 0;
    if (!succeeded(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length))) return false;
    return equalsNoCase(name, wanted);
}

// The Timeout that the driver's completed connection string names (the data source's, or the
// driver's own default); nullopt when it names none.
std::optional<long> timeoutOf(std::string_view attributes) {
    while (!attributes.empty()) {
        const size_t end = attributes.find(';');
        const std::string_view item = attributes.substr(0, end);
        const size_t is = item.find('=');
        if (is != std::string_view::npos && equalsNoCase(trim(item.substr(0, is)), "Timeout")) {
            const std::string_view digits = trim(item.substr(is + 1));
            long ms = 0;
            auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
            if (error != std::errc() || at != digits.data() + digits.size()) return std::nullopt;
            return ms;
        }
        if (end == std::string_view::npos) break;
        attributes.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

Transaction::Transaction() : impl_(std::make_unique<Impl>()) {}

Transaction::~Transaction() {
    if (impl_->connected) disconnect();
}

bool Transaction::isConnected() const { return impl_->connected; }

std::optional<std::string> Transaction::parseDataSource(std::string_view dbParm, std::string& error) {
    const std::string shape = "expected Connectstring='DSN=<name>'";
    std::string_view s = trim(dbParm);
    constexpr std::string_view key = "Connectstring";
    if (!startsWithNoCase(s, key)) {
        error = "Malformed database parameter: " + shape;
        return std::nullopt;
    }
    s = trim(s.substr(key.size()));
    if (s.empty() || s.front() != '=') {
        error = "Malformed database parameter: " + shape;
        return std::nullopt;
    }
    s = trim(s.substr(1));
    if (s.size() < 2 || s.front() != '\'' || s.back() != '\'') {
        error = "Malformed database parameter: " + shape;
        return std::nullopt;
    }
    s = trim(s.substr(1, s.size() - 2));
    if (!startsWithNoCase(s, "DSN")) {
        error = "Malformed database parameter: " + shape;
        return std::nullopt;
    }
    s = trim(s.substr(3));
    if (s.empty() || s.front() != '=') {
        error = "Malformed database parameter: " + shape;
        return std::nullopt;
    }
    std::string_view name = trim(s.substr(1));
    if (name.empty()) {
        error = "The data source name is empty";
        return std::nullopt;
    }
    if (name.size() > SQL_MAX_DSN_LENGTH) {
        error = "The data source name \"" + std::string(name) + "\" is longer than " +
                std::to_string(SQL_MAX_DSN_LENGTH) + " characters";
        return std::nullopt;
    }
    // Characters that ODBC forbids in a data source name; ';' and quotes would add attributes.
    constexpr std::string_view forbidden = "[]{}(),;?*=!@\\'\"";
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 32 || forbidden.find(c) != std::string_view::npos) {
            error =
                "The data source name \"" + std::string(name) + "\" holds a character that is not allowed";
            return std::nullopt;
        }
    }
    return std::string(name);
}

long Transaction::connect() {
    resetResult(*this);
    if (impl_->connected) return refuse(*this, "Transaction already connected");
    std::string_view system = trim(dbms);
    if (!equalsNoCase(system, "ODBC"))
        return refuse(*this, "Database system \"" + std::string(system) + "\" is not supported; use ODBC");
    std::string error;
    std::optional<std::string> dsn = parseDataSource(dbParm, error);
    if (!dsn) return refuse(*this, error);

    Impl& d = *impl_;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &d.env)))
        return refuse(*this, "Cannot allocate the ODBC environment");
    SQLSetEnvAttr(d.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, d.env, &d.dbc))) {
        long rc = fail(*this, SQL_HANDLE_ENV, d.env, "Cannot allocate the ODBC connection");
        d.freeHandles();
        return rc;
    }
    std::string in = "DSN=" + *dsn + ";";
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    SQLRETURN rc = SQLDriverConnect(d.dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, out,
                                    sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc)) {
        long code = fail(*this, SQL_HANDLE_DBC, d.dbc, "Cannot connect to data source " + *dsn);
        d.freeHandles();
        return code;
    }
    // SQLite's driver waits out its Timeout for another's lock and then, for most statements and a
    // commit, tries once more and waits it out again. So the transaction waits itself, once, for
    // the data source's Timeout, on a connection whose driver gives up at once.
    d.lockWaitMs = 0;
    if (isDbms(d.dbc, "SQLite")) {
        const size_t length = std::min(static_cast<size_t>(std::max<SQLSMALLINT>(outLength, 0)), sizeof out - 1);
        const std::optional<long> wait = timeoutOf(std::string_view(reinterpret_cast<const char*>(out), length));
        if (wait && *wait > 1) {
            SQLDisconnect(d.dbc);
            std::string once = in + "Timeout=1;";
            rc = SQLDriverConnect(d.dbc, nullptr, reinterpret_cast<SQLCHAR*>(once.data()), SQL_NTS, nullptr, 0,
                                  nullptr, SQL_DRIVER_NOPROMPT);
            if (!succeeded(rc)) {
                long code = fail(*this, SQL_HANDLE_DBC, d.dbc, "Cannot connect to data source " + *dsn);
                d.freeHandles();
                return code;
            }
            d.lockWaitMs = *wait;
        }
    }
    d.connected = true;
    d.pendingWork = false;
    d.reading = 0;
    rc = SQLSetConnectAttr(d.dbc, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(autoCommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                           0);
    if (!succeeded(rc)) {
        long code = fail(*this, SQL_HANDLE_DBC, d.dbc, "Cannot set automatic commit");
        SQLDisconnect(d.dbc);
        d.connected = false;
        d.freeHandles();
        return code;
    }
    d.appliedAutoCommit = autoCommit;
    d.boundGetData = getDataOnBoundColumns(d.dbc);
    d.postgres = isDbms(d.dbc, "PostgreSQL");
    // A server waits for another's row lock as long as it is held: as SQLite's driver does with its
    // busy timeout, give up after a while and say why, rather than freeze the program.
    if (d.postgres) {
        {
            Statement st;
            if (succeeded(SQLAllocHandle(SQL_HANDLE_STMT, d.dbc, &st.h))) {
                SQLCHAR set[] = "SET lock_timeout = 5000";
                SQLExecDirect(st.h, set, SQL_NTS);
            } else {
                st.h = SQL_NULL_HSTMT;
            }
        }
        if (!d.appliedAutoCommit) SQLEndTran(SQL_HANDLE_DBC, d.dbc, SQL_COMMIT);
    }
    return sqlCode;
}

long Transaction::disconnect() {
    resetResult(*this);
    Impl& d = *impl_;
    if (!d.connected) return refuse(*this, "Transaction not connected");
    d.dropPrepared();
    // The driver refuses to disconnect inside a transaction; work saved through this connection
    // is kept, so the open transaction is committed first.
    if (!d.appliedAutoCommit) {
        SQLRETURN rc =
            untilUnlocked(d, SQL_HANDLE_DBC, d.dbc, [&] { return SQLEndTran(SQL_HANDLE_DBC, d.dbc, SQL_COMMIT); });
        if (!succeeded(rc)) return fail(*this, SQL_HANDLE_DBC, d.dbc, "Commit before disconnecting failed");
    }
    SQLRETURN rc = SQLDisconnect(d.dbc);
    if (!succeeded(rc)) return fail(*this, SQL_HANDLE_DBC, d.dbc, "Disconnect failed");
    d.connected = false;
    d.freeHandles();
    return sqlCode;
}

namespace {

// With automatic commit off the driver opens a transaction for the first statement, also for a
// read; left open while the program waits for its user, it keeps SQLite's file locked against
// every other writer and shows as idle in transaction on a server. So a read ends it, unless
// work sent since the last commit or rollback waits there for its caller's commit.
void endIdleTransaction(Transaction::Impl& d) {
    if (!d.connected || d.appliedAutoCommit || d.pendingWork || d.reading > 0) return;
    d.dropPrepared();
    SQLEndTran(SQL_HANDLE_DBC, d.dbc, SQL_COMMIT);
}

// Counts a read while it runs (its statement handle freed before the end) and then ends the idle
// transaction, also when a row's handler throws.
struct Read {
    Transaction::Impl& d;
    explicit Read(Transaction::Impl& impl) : d(impl) { ++d.reading; }
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;
    ~Read() {
        --d.reading;
        endIdleTransaction(d);
    }
};

long executeParams(Transaction& t, Transaction::Impl& d, std::string_view sql, std::vector<Param> params) {
    if (isSelect(sql)) {
        Read read(d);
        return sendStatement(t, d, sql, std::move(params));
    }
    const bool workBefore = d.pendingWork;
    d.pendingWork = true;
    long code = sendStatement(t, d, sql, std::move(params));
    // A failed statement undoes itself: with nothing before it there is nothing to keep open.
    if (code < 0 && !workBefore && d.connected && !d.appliedAutoCommit) {
        d.dropPrepared();
        SQLEndTran(SQL_HANDLE_DBC, d.dbc, SQL_ROLLBACK);
        d.pendingWork = false;
    }
    if (d.appliedAutoCommit) d.pendingWork = false;
    return code;
}

long selectParams(Transaction& t, Transaction::Impl& d, std::string_view sql, std::vector<Param> params,
                  SqlRow& into) {
    Read read(d);
    return selectRow(t, d, sql, std::move(params), into);
}

long queryParams(Transaction& t, Transaction::Impl& d, std::string_view sql, std::vector<Param> params,
                 const std::function<void(std::span<const SqlCellView>)>& onRow,
                 const std::function<void(long)>& onCount = {}) {
    Read read(d);
    return queryRows(t, d, sql, std::move(params), onRow, onCount);
}

long endTransaction(Transaction& t, Transaction::Impl& d, SQLSMALLINT how) {
    resetResult(t);
    if (!d.connected) return refuse(t, "Transaction not connected");
    // Some drivers lose prepared statements when a transaction ends.
    d.dropPrepared();
    SQLRETURN rc = untilUnlocked(d, SQL_HANDLE_DBC, d.dbc, [&] { return SQLEndTran(SQL_HANDLE_DBC, d.dbc, how); });
    if (!succeeded(rc))
        return fail(t, SQL_HANDLE_DBC, d.dbc, how == SQL_COMMIT ? "Commit failed" : "Rollback failed");
    d.pendingWork = false;
    return t.sqlCode;
}

// Looks a table up without regard to case and answers its name as the catalogue spells it (empty
// when there is none); nullopt when the catalogue cannot be read (the result fields then hold the
// reason).
std::optional<std::string> tableNamed(Transaction& t, SQLHDBC dbc, std::string_view table) {
    Statement st;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st.h))) {
        st.h = SQL_NULL_HSTMT;
        fail(t, SQL_HANDLE_DBC, dbc, "Cannot allocate a statement");
        return std::nullopt;
    }
    SQLCHAR types[] = "TABLE";
    SQLRETURN rc = SQLTables(st.h, nullptr, 0, nullptr, 0, nullptr, 0, types, SQL_NTS);
    if (!succeeded(rc)) {
        fail(t, SQL_HANDLE_STMT, st.h, "Cannot list the tables");
        return std::nullopt;
    }
    char name[256];
    for (;;) {
        rc = SQLFetch(st.h);
        if (rc == SQL_NO_DATA) return std::string();
        if (!succeeded(rc)) {
            fail(t, SQL_HANDLE_STMT, st.h, "Cannot list the tables");
            return std::nullopt;
        }
        SQLLEN indicator = 0;
        rc = SQLGetData(st.h, 3, SQL_C_CHAR, name, sizeof name, &indicator);
        if (succeeded(rc) && indicator != SQL_NULL_DATA && equalsNoCase(name, table))
            return std::string(name);
    }
}

// What tells whether an SQLite database has changed since: this connection's row changes, the
// schema's version (a compaction counts) and the commits of every other connection; nullopt when
// they cannot be read. The transaction's result fields are left as they were.
std::optional<std::string> sqliteChanges(Transaction& t, Transaction::Impl& d) {
    const long code = t.sqlCode, dbCode = t.sqlDbCode, rows = t.sqlNRows;
    std::string text = t.sqlErrText;
    std::optional<std::string> state;
    queryParams(t, d,
                "SELECT total_changes(), (SELECT schema_version FROM pragma_schema_version), "
                "(SELECT data_version FROM pragma_data_version)",
                {}, [&](std::span<const SqlCellView> cells) {
                    std::string counters;
                    for (const SqlCellView& cell : cells) counters.append(cell ? *cell : "-").append(" ");
                    if (cells.size() == 3) state = std::move(counters);
                });
    t.sqlCode = code;
    t.sqlDbCode = dbCode;
    t.sqlNRows = rows;
    t.sqlErrText = std::move(text);
    return state;
}

// SQLite: one compaction of the whole database, and none again while nothing changed since (the
// program's shut-down packs sixteen tables in a row, each a copy of the whole file otherwise).
long compactSqlite(Transaction& t, Transaction::Impl& d) {
    if (!d.compactedAt.empty() && sqliteChanges(t, d) == d.compactedAt) {
        resetResult(t);
        return t.sqlCode;
    }
    d.compactedAt.clear();
    const long code = executeParams(t, d, "VACUUM", {});
    if (code == 0) d.compactedAt = sqliteChanges(t, d).value_or(std::string());
    return code;
}

}  // namespace

long Transaction::execute(std::string_view sql, std::span<const SqlCell> params) {
    // Ending a transaction as statement text would confuse the driver's own transaction state.
    if (End end = endOfTransaction(sql); end != End::None) return end == End::Commit ? commit() : rollback();
    return executeParams(*this, *impl_, sql, paramsFromCells(params));
}

long Transaction::executeValues(std::string_view sql, std::span<const Value> params) {
    if (End end = endOfTransaction(sql); end != End::None) return end == End::Commit ? commit() : rollback();
    return executeParams(*this, *impl_, sql, paramsFromValues(params));
}

long Transaction::selectInto(std::string_view sql, std::span<const SqlCell> params, SqlRow& into) {
    return selectParams(*this, *impl_, sql, paramsFromCells(params), into);
}

long Transaction::selectIntoValues(std::string_view sql, std::span<const Value> params, SqlRow& into) {
    return selectParams(*this, *impl_, sql, paramsFromValues(params), into);
}

long Transaction::query(std::string_view sql, std::span<const SqlCell> params,
                        const std::function<void(SqlRow&&)>& onRow) {
    return queryParams(*this, *impl_, sql, paramsFromCells(params),
                       [&](std::span<const SqlCellView> views) { copyRow(views, onRow); });
}

long Transaction::queryValues(std::string_view sql, std::span<const Value> params,
                              const std::function<void(SqlRow&&)>& onRow) {
    return queryParams(*this, *impl_, sql, paramsFromValues(params),
                       [&](std::span<const SqlCellView> views) { copyRow(views, onRow); });
}

long Transaction::queryValueViews(std::string_view sql, std::span<const Value> params,
                                  const std::function<void(std::span<const SqlCellView>)>& onRow) {
    return queryParams(*this, *impl_, sql, paramsFromValues(params), onRow);
}

long Transaction::queryValueViews(std::string_view sql, std::span<const Value> params,
                                  const std::function<void(std::span<const SqlCellView>)>& onRow,
                                  const std::function<void(long)>& onCount) {
    return queryParams(*this, *impl_, sql, paramsFromValues(params), onRow, onCount);
}

long Transaction::queryViews(std::string_view sql, std::span<const SqlCell> params,
                             const std::function<void(std::span<const SqlCellView>)>& onRow) {
    return queryParams(*this, *impl_, sql, paramsFromCells(params), onRow);
}

long Transaction::commit() { return endTransaction(*this, *impl_, SQL_COMMIT); }

long Transaction::rollback() { return endTransaction(*this, *impl_, SQL_ROLLBACK); }

long Transaction::executeImmediate(std::string_view sql) {
    long code = sendImmediate(sql);
    if (statementTrace) statementTrace(sql, code);
    return code;
}

long Transaction::sendImmediate(std::string_view sql) {
    if (End end = endOfTransaction(sql); end != End::None) return end == End::Commit ? commit() : rollback();
    std::vector<std::string_view> w = words(withoutSemicolon(sql), 2);
    if (w.size() == 2 && equalsNoCase(w[0], "PACK")) {
        resetResult(*this);
        Impl& d = *impl_;
        if (!d.connected) return refuse(*this, "Transaction not connected");
        if (!isIdentifier(w[1]))
            return refuse(*this, "PACK needs a table name: \"" + std::string(w[1]) + "\"");
        if (!syncAutoCommit(*this, d, autoCommit)) return sqlCode;
        std::optional<std::string> table = tableNamed(*this, d.dbc, w[1]);
        if (!table) return sqlCode;
        if (table->empty()) return refuse(*this, "PACK: no table named " + std::string(w[1]));
        // Both databases compact only outside a transaction.
        if (!d.appliedAutoCommit) return refuse(*this, "PACK " + std::string(w[1]) + " needs AutoCommit on");
        // PostgreSQL compacts the one table, by its name as the catalogue spells it (folded to lower
        // case when it was created unquoted); SQLite only compacts the database as a whole.
        return d.postgres ? executeParams(*this, d, "VACUUM " + quoted(*table), {}) : compactSqlite(*this, d);
    }
    return executeParams(*this, *impl_, sql, {});
}

}  // namespace runtime