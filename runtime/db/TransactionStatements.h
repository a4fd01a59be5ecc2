#pragma once
// Sending statements: parameters bound by kind, a fresh statement handle for each statement, the
// one statement kept prepared for a save's row after row, and the automatic commit applied
// before each. Shared by the transaction's source files only.
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/db/TransactionImpl.h"

namespace runtime::odbc {

std::vector<Param> paramsFromCells(std::span<const SqlCell> cells);
// Numbers are bound as numbers, texts as texts, null as NULL.
std::vector<Param> paramsFromValues(std::span<const Value> values);

// Frees a statement handle on every path out.
struct Statement {
    SQLHSTMT h = SQL_NULL_HSTMT;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() {
        if (h != SQL_NULL_HSTMT) {
            SQLFreeStmt(h, SQL_CLOSE);
            SQLFreeHandle(SQL_HANDLE_STMT, h);
        }
    }
};

// Makes the call again while another connection holds the lock it needs, until the transaction's
// own wait (Impl::lockWaitMs) has passed since the first; answers the last call's result.
SQLRETURN untilUnlocked(const Transaction::Impl& d, SQLSMALLINT type, SQLHANDLE handle,
                        const std::function<SQLRETURN()>& call);

// Applies a change of AutoCommit made after connecting (switching it on commits, as ODBC does).
bool syncAutoCommit(Transaction& t, Transaction::Impl& d, bool wanted);

// Runs one statement (with parameters) on a fresh statement handle; answers the handle for a
// caller that fetches, or fills the result fields and leaves `st.h` set only on success.
bool run(Transaction& t, Transaction::Impl& d, Statement& st, std::string_view sql,
         std::vector<Param>& params);

// Sends a statement that answers no rows; an UPDATE or DELETE that touches no row answers 100.
long sendStatement(Transaction& t, Transaction::Impl& d, std::string_view sql, std::vector<Param> params);

}  // namespace runtime::odbc
