// The row set against its database: retrieve and update, and the report of their errors.
#include "runtime/data/DataStore.h"

#include "runtime/core/Application.h"
#include "runtime/data/DataStoreRows.h"
#include "runtime/data/QuietDatabaseErrors.h"
#include "runtime/db/Transaction.h"
#include "runtime/services/MessageBox.h"

#include <algorithm>
#include <cctype>

namespace runtime {

// ---- Retrieve and update -----------------------------------------------------------------------

namespace {

// Replaces ":n" outside quotes by "?" and lists the argument numbers in the order they appear.
bool bindArguments(std::string_view select, std::string& sql, std::vector<int>& order) {
    // The scan copies every character to sql, except a colon followed by digits, which becomes one
    // "?". quote holds the opening quote character while inside quotes, and only that same
    // character closes it. For example, "a = :2 and b = ':1' or c = :2" becomes "a = ? and b =
    // ':1' or c = ?" with order {2, 2}.
    char quote = 0;
    for (std::size_t i = 0; i < select.size(); ++i) {
        char c = select[i];
        if (quote) {
            sql += c;
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            sql += c;
            continue;
        }
        // The digits are read as one number, and i is set to the last digit because the loop's ++i
        // steps past it. A colon that is not followed by a digit is copied as it is.
        if (c == ':' && i + 1 < select.size() && std::isdigit(static_cast<unsigned char>(select[i + 1]))) {
            int n = 0;
            std::size_t j = i + 1;
            while (j < select.size() && std::isdigit(static_cast<unsigned char>(select[j])))
                n = n * 10 + (select[j++] - '0');
            order.push_back(n);
            sql += '?';
            i = j - 1;
            continue;
        }
        sql += c;
    }
    // A quote that is still open at the end makes the whole text unusable, and retrieve turns this
    // into an error.
    return quote == 0;
}


}  // namespace

namespace {
// Each scope links to the one that was live when it was made. The constructor pushes the scope and
// the destructor restores outer_, so scopes must end in the reverse order of their creation.
QuietDatabaseErrors* g_quiet = nullptr;  // the user-interface thread's innermost live scope
}  // namespace

QuietDatabaseErrors::QuietDatabaseErrors() : outer_(g_quiet) { g_quiet = this; }
QuietDatabaseErrors::~QuietDatabaseErrors() { g_quiet = outer_; }
bool QuietDatabaseErrors::active() { return g_quiet != nullptr; }
void QuietDatabaseErrors::quieted(const std::string& error) {
    // Every live scope that has not yet recorded an error takes this one. Each level therefore
    // keeps the first error raised during its own lifetime.
    for (QuietDatabaseErrors* q = g_quiet; q; q = q->outer_)
        if (q->first_.empty()) q->first_ = error;
}

// The buffer is passed to the "dberror" handler as 0 for primary, 1 for delete and 2 for any other
// buffer. A handler result of 1 ends the report. Otherwise a live quiet scope records the error,
// and without one a stop-sign message box shows lastError_.
void DataStore::reportDatabaseError(long dbCode, const std::string& statement, Buffer buffer, long row) {
    const int bufferCode = buffer == Buffer::Primary ? 0 : buffer == Buffer::Delete ? 1 : 2;
    Ref<DataStore> self(this);
    Value handled = trigger("dberror", {dbCode, lastError_, statement, bufferCode, row});
    // The handler can run any code, so self is checked before the row set's members are read
    // again.
    if (!self || handled.toInt() == 1) return;
    if (QuietDatabaseErrors::active()) {
        QuietDatabaseErrors::quieted(lastError_);
        return;
    }
    Application* app = Application::instance();
    messageBox(app ? app->dwMessageTitle() : Application::defaultDwMessageTitle(), lastError_, MessageIcon::StopSign);
}

// Returns the row count, or -1 with lastError_ set. Each ":n" in the select binds arguments[n-1]
// once per occurrence. With arguments {a, b} and a select that uses ":2 ... :1", params are {b,
// a}. ":0" or ":3" fails.
long DataStore::retrieve(std::span<const Value> arguments) {
    lastError_.clear();
    if (!transaction_ || !transaction_->isConnected()) {
        lastError_ = "the row set has no connected transaction";
        return -1;
    }
    if (trimmed(layout_.select).empty()) {
        lastError_ = "the layout has no retrieve statement";
        return -1;
    }
    std::string sql;
    std::vector<int> order;
    if (!bindArguments(layout_.select, sql, order)) {
        lastError_ = "the retrieve statement has an unclosed quote";
        return -1;
    }
    std::vector<Value> params;
    for (int n : order) {
        if (n < 1 || static_cast<std::size_t>(n) > arguments.size()) {
            lastError_ = "retrieve argument :" + std::to_string(n) + " was not given";
            return -1;
        }
        params.push_back(arguments[static_cast<std::size_t>(n - 1)]);
    }
    const std::size_t columns = layout_.columns.size();
    std::vector<Row> fetched;
    // Each cell becomes its typed value straight from the driver's buffer.
    long code = transaction_->queryValueViews(sql, params, [&](std::span<const SqlCellView> cells) {
        Row& r = fetched.emplace_back();
        // Each value made in its place: a hundred thousand rows of eight.
        r.values.reserve(columns);
        const std::size_t n = std::min(columns, cells.size());
        for (std::size_t c = 0; c < n; ++c)
            r.values.push_back(cells[c] ? fromCell(static_cast<int>(c), *cells[c]) : Value());
        r.values.resize(columns);
        r.order = fetched.size() - 1;
    });
    // The previous rows are left in place on failure, because storage is replaced only after the
    // query succeeds.
    if (code < 0) {
        lastError_ = transaction_->sqlErrText;
        reportDatabaseError(transaction_->sqlDbCode, sql, Buffer::Primary, 0);
        return -1;
    }
    // Fetched rows replace the primary buffer outright. nextOrder continues after them, so rows
    // added later get positions past the fetched ones. The filter runs before the sort, and
    // observers hear of the reset before "retrieveend" fires.
    storage_->primary = std::move(fetched);
    storage_->filtered.clear();
    storage_->deleted.clear();
    storage_->nextOrder = storage_->primary.size();
    applyFilter();
    if (!sortKeys_.empty()) applySort();
    notify(RowSetObserver::Change::Reset, 0, 0);
    long count = rowCount();
    trigger("retrieveend", {Value(count)});
    return count;
}

// All statements are built first and only then run, with deletes before inserts and inserts before
// updates. Execution stops at the first failure and returns -1. Flags are reset only when every
// statement succeeded and resetFlags is set.
long DataStore::update(bool resetFlags) {
    lastError_.clear();
    if (!transaction_ || !transaction_->isConnected()) {
        lastError_ = "the row set has no connected transaction";
        return -1;
    }
    std::string table(trimmed(layout_.updateTable));
    if (table.empty()) {
        lastError_ = "the layout has no update table";
        return -1;
    }
    const std::size_t columns = layout_.columns.size();
    std::vector<std::string> names(columns);
    std::vector<std::size_t> keys;
    for (std::size_t c = 0; c < columns; ++c) {
        const ColumnLayout& col = layout_.columns[c];
        // A "table." prefix that matches the update table, compared without regard to case, is
        // removed. With table "emp", dbName "EMP.salary" becomes "salary".
        std::string name = col.dbName.empty() ? col.name : col.dbName;
        if (name.size() > table.size() + 1 && name[table.size()] == '.' &&
            iequals(std::string_view(name).substr(0, table.size()), table))
            name = name.substr(table.size() + 1);
        names[c] = name;
        if (col.key) keys.push_back(c);
    }

    struct Statement {
        std::string sql;
        std::vector<Value> params;
        bool mustTouch;  // an UPDATE or DELETE that touches no row means the row changed
        Buffer buffer = Buffer::Primary;
        long row = 0;  // in `buffer`, for the error report
        // Every insert points at the single insert text, so the string is not copied for each new
        // row.
        const std::string* shared = nullptr;  // the text, when it is the one every insert shares
        const std::string& text() const { return shared ? *shared : sql; }
    };
    std::vector<Statement> statements;
    long inserted = 0, updated = 0, deleted = 0;
    bool needsKeys = false;

    // Keys are matched by r.stored values. A null key becomes "IS NULL" with no parameter, because
    // "= ?" never matches a null. For example, id = 5 with a null code gives " WHERE id = ? AND
    // code IS NULL" and params {5}.
    auto where = [&](const Row& r, Statement& s) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const Value& v = r.stored(keys[i]);
            s.sql += i == 0 ? " WHERE " : " AND ";
            s.sql += names[keys[i]];
            if (v.isNull()) {
                s.sql += " IS NULL";
            } else {
                s.sql += " = ?";
                s.params.push_back(v);
            }
        }
    };

    long deletedRow = 0;
    for (const Row& r : storage_->deleted) {
        // Rows are counted from 1, and skipped rows are counted too, so the reported row number
        // matches the row's position in the delete buffer.
        ++deletedRow;
        // A deleted row that is new was never stored, so it has nothing to delete.
        if (r.isNew()) continue;
        needsKeys = true;
        Statement s{"DELETE FROM " + table, {}, true, Buffer::Delete, deletedRow};
        where(r, s);
        statements.push_back(std::move(s));
        ++deleted;
    }
    // Every new row writes the same columns: one text for all, built once.
    std::vector<std::size_t> written;
    std::string insert = "INSERT INTO " + table + " (", values;
    for (std::size_t c = 0; c < columns; ++c) {
        // Key columns are written even when they are not updatable.
        if (!layout_.columns[c].updatable && !layout_.columns[c].key) continue;
        insert += (written.empty() ? "" : ", ") + names[c];
        values += written.empty() ? "?" : ", ?";
        written.push_back(c);
    }
    insert += ") VALUES (" + values + ")";
    // This count is only the capacity to reserve: every deleted row plus each NewModified or
    // DataModified row.
    std::size_t changed = storage_->deleted.size();
    for (auto* buffer : {&storage_->primary, &storage_->filtered})
        for (const Row& r : *buffer) changed += r.status == ItemStatus::NewModified || r.status == ItemStatus::DataModified;
    statements.reserve(changed);
    for (auto* buffer : {&storage_->primary, &storage_->filtered}) {
        Buffer which = buffer == &storage_->primary ? Buffer::Primary : Buffer::Filter;
        long row = 0;
        for (const Row& r : *buffer) {
            ++row;
            // Inserts do not need to touch a row, so mustTouch is false for them.
            if (r.status != ItemStatus::NewModified || written.empty()) continue;  // nothing to write
            Statement s{{}, {}, false, which, row, &insert};
            s.params.reserve(written.size());
            for (std::size_t c : written) s.params.push_back(r.values[c]);
            statements.push_back(std::move(s));
            ++inserted;
        }
    }
    for (auto* buffer : {&storage_->primary, &storage_->filtered}) {
        Buffer which = buffer == &storage_->primary ? Buffer::Primary : Buffer::Filter;
        long row = 0;
        for (const Row& r : *buffer) {
            ++row;
            if (r.status != ItemStatus::DataModified) continue;
            Statement s{"UPDATE " + table + " SET ", {}, true, which, row};
            bool first = true;
            for (std::size_t c = 0; c < columns; ++c) {
                // Only updatable columns whose modified flag is set go into SET.
                if (!layout_.columns[c].updatable || !r.columnModified(c)) continue;
                s.sql += (first ? "" : ", ") + names[c] + " = ?";
                s.params.push_back(r.values[c]);
                first = false;
            }
            if (first) continue;  // only columns that are not written changed
            needsKeys = true;
            where(r, s);
            statements.push_back(std::move(s));
            ++updated;
        }
    }
    // The check runs before any statement executes, so nothing is sent to the database when no key
    // columns exist.
    if (needsKeys && keys.empty()) {
        lastError_ = "the layout has no key columns to find its rows by";
        return -1;
    }
    for (const Statement& s : statements) {
        long code = transaction_->executeValues(s.text(), s.params);
        if (code < 0) {
            lastError_ = transaction_->sqlErrText;
            reportDatabaseError(transaction_->sqlDbCode, s.text(), s.buffer, s.row);
            return -1;
        }
        // A result of 100 is read as a statement that matched no row. For a delete or update this
        // counts as the row having changed, and it is reported with database code 0.
        if (code == 100 && s.mustTouch) {
            lastError_ = rowChangedError;
            reportDatabaseError(0, s.text(), s.buffer, s.row);
            return -1;
        }
    }
    if (resetFlags) resetUpdate();
    trigger("updateend", {Value(inserted), Value(updated), Value(deleted)});
    return 1;
}

}  // namespace runtime
