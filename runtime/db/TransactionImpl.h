#pragma once
// The connection's state behind the transaction object: the ODBC handles, what the driver can
// do, the open work, and the statement kept prepared. Shared by the transaction's source files
// only.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "runtime/db/Transaction.h"

namespace runtime {

namespace odbc {

// One parameter as it is bound.
struct Param {
    enum Kind { Null, Integer, Real, Text } kind = Null;
    SQLBIGINT integer = 0;
    double real = 0;
    std::string text;
    SQLLEN indicator = 0;
};

}  // namespace odbc

struct Transaction::Impl {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    bool appliedAutoCommit = false;
    bool boundGetData = false;  // SQLGetData works on bound columns, in any order
    bool postgres = false;      // the server compacts one table at a time
    bool pendingWork = false;   // statements sent since the last commit or rollback that may write
    // How long a call waits for another connection's lock, in milliseconds, when the transaction
    // waits itself (SQLite: the data source's Timeout); 0 where the driver or server does it.
    long lockWaitMs = 0;
    int reading = 0;            // reads under way (a row's handler may read again)
    // SQLite compacts the whole database at once: what its change counters said right after this
    // connection's last compaction (empty: none since connecting), so that a PACK finding them
    // unchanged knows the database compact already.
    std::string compactedAt;
    // The last statement with parameters that changed rows, kept prepared: saving a row set runs
    // the same INSERT or UPDATE text row after row. Dropped at the end of a transaction and
    // before any other kind of statement.
    std::string preparedSql;
    SQLHSTMT prepared = SQL_NULL_HSTMT;
    // The parameters bound to `prepared`, whose buffers the next row reuses.
    std::vector<odbc::Param> preparedParams;

    ~Impl() { freeHandles(); }

    void dropPrepared() {
        if (prepared != SQL_NULL_HSTMT) {
            SQLFreeHandle(SQL_HANDLE_STMT, prepared);
            prepared = SQL_NULL_HSTMT;
        }
        preparedSql.clear();
        preparedParams.clear();
    }

    void freeHandles() {
        dropPrepared();
        compactedAt.clear();
        if (dbc != SQL_NULL_HDBC) {
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = SQL_NULL_HDBC;
        }
        if (env != SQL_NULL_HENV) {
            SQLFreeHandle(SQL_HANDLE_ENV, env);
            env = SQL_NULL_HENV;
        }
    }
};

}  // namespace runtime
