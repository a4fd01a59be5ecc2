/*
 * Reads result rows from the driver as text. selectRow and queryRows both send the statement
 * through run(), refuse a result with no columns, then fetch. selectRow reads its single row
 * column by column with SQLGetData into owned strings. queryRows binds every column to a BoundRows
 * buffer when Impl::boundGetData allows it, or else falls back to the same column-by-column read,
 * and hands each row on as views. copyRow turns such views into owned cells, and failures land in
 * the transaction's result fields through fail() or refuse().
 */
#include "runtime/db/TransactionRows.h"

#include <algorithm>
#include <cstring>

#include "runtime/db/TransactionErrors.h"
#include "runtime/db/TransactionStatements.h"

namespace runtime::odbc {

namespace {

// Reads every column of the current row as text (nullopt for NULL).
bool readRow(Transaction& t, SQLHSTMT h, SQLSMALLINT columns, SqlRow& row, std::string& scratch) {
    // Every cell below is overwritten, so a row reused from the previous fetch keeps no stale
    // cell.
    row.resize(static_cast<size_t>(columns));
    // SQL_C_CHAR ends each part with a terminator, so one call yields at most 511 bytes of text.
    char buffer[512];
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLLEN indicator = 0;
        SQLRETURN rc =
            SQLGetData(h, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        // The driver has nothing to give for this column, so the cell is stored as empty text, not
        // as NULL.
        if (rc == SQL_NO_DATA) {
            row[c - 1] = std::string();
            continue;
        }
        if (!succeeded(rc)) {
            fail(t, SQL_HANDLE_STMT, h, "Cannot read a column");
            return false;
        }
        if (indicator == SQL_NULL_DATA) {
            row[c - 1].reset();
            continue;
        }
        // The whole value fit: the indicator gives its length, capped at 511 bytes, and a negative
        // indicator (no total known) falls back to the terminated length.
        if (rc == SQL_SUCCESS) {
            size_t n = indicator >= 0 ? std::min<size_t>(static_cast<size_t>(indicator), sizeof buffer - 1)
                                      : std::strlen(buffer);
            row[c - 1].emplace(buffer, n);
            continue;
        }
        // Longer than the buffer: gather the parts.
        scratch.assign(buffer, std::strlen(buffer));
        // After a truncated first part the buffer holds 511 bytes; each further call gives the
        // next part with the remaining length in the indicator, and SQL_SUCCESS marks the last. A
        // 1200-byte value comes as 511, then 511 (indicator 689), then 178 with SQL_SUCCESS.
        for (;;) {
            rc = SQLGetData(h, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA) break;
            if (!succeeded(rc)) {
                fail(t, SQL_HANDLE_STMT, h, "Cannot read a column");
                return false;
            }
            size_t n = indicator >= 0 ? std::min<size_t>(static_cast<size_t>(indicator), sizeof buffer - 1)
                                      : std::strlen(buffer);
            scratch.append(buffer, n);
            if (rc == SQL_SUCCESS) break;
        }
        // scratch is shared across columns and rows so its capacity is reused; the cell gets a
        // copy.
        row[c - 1] = scratch;
    }
    return true;
}

// Fetches with every column bound to a buffer sized from the column's declared size, so that a
// row costs one driver call; a value longer than its buffer is read again whole with SQLGetData.
class BoundRows {
public:
    // Only the declared size is used, so the name buffer is tiny; a failed describe leaves size 0
    // and so the narrowest buffer.
    bool bind(Transaction& t, SQLHSTMT h, SQLSMALLINT columns) {
        columns_.resize(static_cast<size_t>(columns));
        for (SQLSMALLINT c = 0; c < columns; ++c) {
            SQLCHAR name[8];
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            Column& col = columns_[static_cast<size_t>(c)];
            if (!succeeded(SQLDescribeCol(h, static_cast<SQLUSMALLINT>(c + 1), name, sizeof name, &nameLength,
                                          &type, &size, &digits, &nullable)))
                size = 0;
            // Declared size plus room for the terminator, kept between 64 and 4096 bytes:
            // VARCHAR(100) gets 102, a 10-digit integer gets 64, and a huge text column gets 4096.
            col.width = static_cast<SQLLEN>(std::clamp<SQLULEN>(size + 2, 64, 4096));
            col.buffer.resize(static_cast<size_t>(col.width));
            // The driver keeps the buffer's and the indicator's addresses, so columns_ must not be
            // resized after binding and this object must outlive every fetch.
            if (!succeeded(SQLBindCol(h, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, col.buffer.data(),
                                      col.width, &col.indicator))) {
                fail(t, SQL_HANDLE_STMT, h, "Cannot bind a column");
                return false;
            }
        }
        return true;
    }

    // Views into the buffers, valid until the next fetch.
    bool read(Transaction& t, SQLHSTMT h, std::vector<SqlCellView>& row) {
        row.resize(columns_.size());
        for (size_t c = 0; c < columns_.size(); ++c) {
            Column& col = columns_[c];
            // The indicator written by the fetch decides the case: NULL, a length below the width
            // (text and terminator fit), or a longer or unknown length, which is read again whole.
            if (col.indicator == SQL_NULL_DATA) {
                row[c].reset();
            } else if (col.indicator >= 0 && col.indicator < col.width) {
                row[c].emplace(col.buffer.data(), static_cast<size_t>(col.indicator));
            } else {
                SqlCell whole;
                // readWhole reports NULL through `whole`; the text itself is kept in the column's
                // longValue, which the view points into until this column's next long value.
                if (!readWhole(t, h, static_cast<SQLUSMALLINT>(c + 1), whole, col.longValue)) return false;
                if (whole)
                    row[c].emplace(col.longValue);
                else
                    row[c].reset();
            }
        }
        return true;
    }

private:
    struct Column {
        std::vector<char> buffer;
        std::string longValue;  // a value longer than the buffer
        SQLLEN width = 0;
        SQLLEN indicator = 0;
    };

    static bool readWhole(Transaction& t, SQLHSTMT h, SQLUSMALLINT column, SqlCell& cell,
                          std::string& scratch) {
        scratch.clear();
        char buffer[4096];
        for (;;) {
            SQLLEN indicator = 0;
            SQLRETURN rc = SQLGetData(h, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA) break;
            if (!succeeded(rc)) {
                fail(t, SQL_HANDLE_STMT, h, "Cannot read a column");
                return false;
            }
            if (indicator == SQL_NULL_DATA) {
                cell.reset();
                return true;
            }
            size_t n = indicator >= 0 ? std::min<size_t>(static_cast<size_t>(indicator), sizeof buffer - 1)
                                      : std::strlen(buffer);
            scratch.append(buffer, n);
            if (rc == SQL_SUCCESS) break;
        }
        // A present but possibly empty cell marks the value as not NULL.
        cell.emplace();  // the text itself stays in `scratch`
        return true;
    }

    std::vector<Column> columns_;
};

}  // namespace

// All three capabilities are needed because BoundRows::read may call SQLGetData on any bound
// column, in any order, after the fetch.
bool getDataOnBoundColumns(SQLHDBC dbc) {
    SQLUINTEGER extensions = 0;
    if (!succeeded(SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr)))
        return false;
    return (extensions & SQL_GD_BOUND) && (extensions & SQL_GD_ANY_COLUMN) && (extensions & SQL_GD_ANY_ORDER);
}

// Params are taken by value because run() binds their addresses; they live in this frame until the
// statement handle is freed.
long selectRow(Transaction& t, Transaction::Impl& d, std::string_view sql, std::vector<Param> params,
               SqlRow& into) {
    resetResult(t);
    Statement st;
    if (!run(t, d, st, sql, params)) return t.sqlCode;
    SQLSMALLINT columns = 0;
    // A statement with no result set gives 0 columns and is refused rather than fetched.
    SQLNumResultCols(st.h, &columns);
    if (columns <= 0) return refuse(t, "The statement returns no columns");
    SQLRETURN rc = SQLFetch(st.h);
    if (rc == SQL_NO_DATA) {
        t.sqlCode = 100;
        return t.sqlCode;
    }
    if (!succeeded(rc)) return fail(t, SQL_HANDLE_STMT, st.h, "Fetch failed");
    SqlRow row;
    std::string scratch;
    if (!readRow(t, st.h, columns, row, scratch)) return t.sqlCode;
    // A second fetch checks that no further row exists. `into` is assigned only after it, so it
    // stays unchanged on no row, on more than one row, and on any failure.
    rc = SQLFetch(st.h);
    if (succeeded(rc)) return refuse(t, "Select returned more than one row");
    if (rc != SQL_NO_DATA) return fail(t, SQL_HANDLE_STMT, st.h, "Fetch failed");
    into = std::move(row);
    t.sqlNRows = 1;
    return t.sqlCode;
}

long queryRows(Transaction& t, Transaction::Impl& d, std::string_view sql, std::vector<Param> params,
               const std::function<void(std::span<const SqlCellView>)>& onRow,
               const std::function<void(long)>& onCount) {
    resetResult(t);
    Statement st;
    if (!run(t, d, st, sql, params)) return t.sqlCode;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(st.h, &columns);
    if (columns <= 0) return refuse(t, "The statement returns no columns");
    // The count is asked for before the first fetch, from the statement's diagnostic header
    // (record 0).
    if (onCount) {
        // A driver that fetches as it goes answers -1, or fails: then there is nothing to tell.
        SQLLEN count = -1;
        if (succeeded(
                SQLGetDiagField(SQL_HANDLE_STMT, st.h, 0, SQL_DIAG_CURSOR_ROW_COUNT, &count, 0, nullptr)) &&
            count >= 0)
            onCount(static_cast<long>(count));
    }
    std::string scratch;
    long rows = 0;
    BoundRows bound;
    // The bound path costs one driver call per row. Without driver support for reading a bound
    // column again, long values could not be recovered, so each cell is read with SQLGetData
    // instead.
    bool useBound = d.boundGetData;
    if (useBound && !bound.bind(t, st.h, columns)) return t.sqlCode;
    std::vector<SqlCellView> views;
    SqlRow row;
    for (;;) {
        SQLRETURN rc = SQLFetch(st.h);
        if (rc == SQL_NO_DATA) break;
        if (!succeeded(rc)) return fail(t, SQL_HANDLE_STMT, st.h, "Fetch failed");
        if (useBound) {
            if (!bound.read(t, st.h, views)) return t.sqlCode;
        } else {
            if (!readRow(t, st.h, columns, row, scratch)) return t.sqlCode;
            // The views point into `row`'s strings, which stay valid until the next readRow
            // overwrites them.
            views.assign(row.begin(), row.end());
        }
        ++rows;
        onRow(views);
    }
    t.sqlNRows = rows;
    return t.sqlCode;
}

// NULL views stay nullopt; every other view is copied into a string of its own before the row is
// moved to onRow.
void copyRow(std::span<const SqlCellView> views, const std::function<void(SqlRow&&)>& onRow) {
    SqlRow row(views.size());
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i]) row[i].emplace(*views[i]);
    onRow(std::move(row));
}

}  // namespace runtime::odbc
