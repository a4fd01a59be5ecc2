#pragma once
// Rows from the driver: a one-row select, and a query whose rows come bound to buffers sized from
// the columns (one driver call a row) or read column by column where the driver cannot read a
// bound column again. Shared by the transaction's source files only.
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/db/TransactionImpl.h"

namespace runtime::odbc {

// Whether the driver lets SQLGetData read a bound column (needed for values longer than their buffer).
bool getDataOnBoundColumns(SQLHDBC dbc);

// A one-row SELECT: 100 and `into` unchanged when there is no row; more than one is an error.
long selectRow(Transaction& t, Transaction::Impl& d, std::string_view sql, std::vector<Param> params,
               SqlRow& into);
// Hands each row's cells to `onRow` as views into the fetch buffers; first the result's number of
// rows to `onCount`, when it is given and the driver knows the number.
long queryRows(Transaction& t, Transaction::Impl& d, std::string_view sql, std::vector<Param> params,
               const std::function<void(std::span<const SqlCellView>)>& onRow,
               const std::function<void(long)>& onCount = {});
// The views of a row copied into cells of its own.
void copyRow(std::span<const SqlCellView> views, const std::function<void(SqlRow&&)>& onRow);

}  // namespace runtime::odbc
