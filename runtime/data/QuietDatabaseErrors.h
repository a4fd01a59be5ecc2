#pragma once
// While one lives, a row set's database error that no dberror script handles shows no box: the
// caller reports it once, from the error text that the row set and its transaction keep, or from
// the first one that this scope quieted (the reason of the row set that refused, which the
// transaction does not hold when a row to update was gone).
#include <string>

namespace runtime {

class QuietDatabaseErrors {
public:
    QuietDatabaseErrors();
    ~QuietDatabaseErrors();
    QuietDatabaseErrors(const QuietDatabaseErrors&) = delete;
    QuietDatabaseErrors& operator=(const QuietDatabaseErrors&) = delete;

    static bool active();
    // A row set's error, quieted: every live scope that has none yet keeps it.
    static void quieted(const std::string& error);
    // The first error quieted while this scope lived; empty when none.
    const std::string& firstError() const { return first_; }

private:
    QuietDatabaseErrors* outer_;
    std::string first_;
};

}  // namespace runtime
