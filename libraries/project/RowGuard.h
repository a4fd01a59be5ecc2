#pragma once
// A grid's rows held to a rule of Save's that spans cells of a row (a registry entry's data read by
// its type, a new string variable's name): judged as the user leaves those cells for another cell
// of the row, another row, or another control of the window (as FieldGuard judges a field), so
// that whatever order the cells are filled in, no pick on the way is refused. A row refused is
// told in a box that names the row and the rule; the row is not left, or the cursor comes back to
// the cell left, the grid shown, to be mended. Going from one of the rule's cells to another is no
// leaving: one is mended by the other. Only rows whose cells of the rule changed since they were
// read or saved are judged. The program's own moves of the cursor (Save's check of every row, a row
// added) are made under ProgramMoves: the program judges what it moves to itself.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/DataWindow.h"

namespace pakomo {

class RowGuard {
public:
    struct Setup {
        std::vector<std::string> columns;           // the cells of the rule
        std::function<std::string(long row)> rule;  // why row `row` cannot be kept, or "" when it can
        std::function<void()> show;                 // brings the grid into view (its tab)
        std::string title;
    };

    RowGuard(runtime::DataWindow& grid, Setup setup);
    ~RowGuard();
    RowGuard(const RowGuard&) = delete;
    RowGuard& operator=(const RowGuard&) = delete;

    // The grid's current row judged now by each of the grid's guards, as leaving it would be: false
    // when refused (told, the cursor left on it). True for a grid without a guard.
    static bool checkCurrent(runtime::DataWindow& grid);

    // While one lives, the program moves the grid's cursor without the row it leaves being judged
    // by any of the grid's guards.
    class ProgramMoves {
    public:
        explicit ProgramMoves(runtime::DataWindow& grid);
        ~ProgramMoves();
        ProgramMoves(const ProgramMoves&) = delete;
        ProgramMoves& operator=(const ProgramMoves&) = delete;

    private:
        std::vector<std::shared_ptr<struct RowGuardState>> states_;
    };

private:
    std::shared_ptr<struct RowGuardState> state_;
};

}  // namespace pakomo
