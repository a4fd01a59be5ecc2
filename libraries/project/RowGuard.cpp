#include "libraries/project/RowGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <algorithm>

#include "libraries/project/FieldGuard.h"
#include "runtime/services/MessageBox.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

struct RowGuardState {
    runtime::Ref<runtime::DataWindow> grid;
    RowGuard::Setup setup;
    int quiet = 0;  // moves of the program's own under way
    long row = 0;   // the cell the cursor stood on, as last seen
    int column = 0;
    bool telling = false;              // a refusal is on its way to its box
    std::string tellEvent, leftEvent;  // this guard's own, beside the grid's other guards'

    bool inRule(int c) const {
        const runtime::DataWindow* g = grid.get();
        if (!g || c < 1 || c > g->store().columnCount()) return false;
        const std::string& name = g->store().layout().columns[static_cast<size_t>(c - 1)].name;
        return std::find(setup.columns.begin(), setup.columns.end(), name) != setup.columns.end();
    }
    bool changed(long r) const {
        const runtime::DataStore& ds = grid->store();
        const runtime::ItemStatus status = ds.getItemStatus(r, 0);
        if (status == runtime::ItemStatus::New || status == runtime::ItemStatus::NewModified) return true;
        for (const std::string& column : setup.columns)
            if (const int c = ds.columnNumber(column);
                c > 0 && ds.getItemStatus(r, c) == runtime::ItemStatus::DataModified)
                return true;
        return false;
    }
    // Why row `r` cannot be left as it stands; "" when it can.
    std::string refusal(long r) const {
        const runtime::DataWindow* g = grid.get();
        if (!g || r < 1 || r > g->rowCount() || !changed(r) || !setup.rule) return {};
        return setup.rule(r);
    }
    // The box, once the event that left the row is over; one at a time.
    void tell(long r, int c) {
        if (telling || !grid) return;
        telling = true;
        grid->post(tellEvent, {Value(r), Value(c)});
    }
    // Says why, and puts the cursor back on the cell left, to be mended.
    bool told(long r, int c) {
        const std::string why = refusal(r);
        if (why.empty()) return true;
        runtime::messageBox(setup.title, why, runtime::MessageIcon::StopSign);
        runtime::DataWindow* g = grid.get();
        if (!g || r > g->rowCount()) return false;
        if (setup.show) setup.show();
        ++quiet;
        g->scrollToRow(r);
        if (c > 0) g->setColumn(c);
        --quiet;
        // With its text chosen, as a refused field has it: what is typed next replaces it.
        g->focusField();
        if (auto* line = qobject_cast<QLineEdit*>(g->editField())) line->selectAll();
        return false;
    }
};

namespace {

// Holds the guard's state on the grid's widget, where the program's moves find it.
class StateHolder : public QObject {
public:
    StateHolder(QObject* parent, std::weak_ptr<RowGuardState> state)
        : QObject(parent), state(std::move(state)) {}
    // The guards of the grid (a grid may hold rules of different cells).
    static std::vector<std::shared_ptr<RowGuardState>> of(runtime::DataWindow& grid) {
        std::vector<std::shared_ptr<RowGuardState>> states;
        if (!grid.widget()) return states;
        // Not findChild: without a meta-object of its own, this class would be any QObject to it.
        for (QObject* child : grid.widget()->children())
            if (auto* holder = dynamic_cast<StateHolder*>(child))
                if (std::shared_ptr<RowGuardState> state = holder->state.lock())
                    states.push_back(std::move(state));
        return states;
    }
    std::weak_ptr<RowGuardState> state;
};

// Sees the grid's fields and the grid itself lose the focus to a control outside the grid.
class LeaveFilter : public QObject {
public:
    LeaveFilter(QObject* parent, std::weak_ptr<RowGuardState> state)
        : QObject(parent), state_(std::move(state)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::FocusOut || !FieldGuard::leftForCheck(*static_cast<QFocusEvent*>(e)))
            return false;
        const std::shared_ptr<RowGuardState> s = state_.lock();
        runtime::DataWindow* grid = s ? s->grid.get() : nullptr;
        if (!grid || s->quiet) return false;
        QWidget* now = QApplication::focusWidget();
        if (now && (now == grid->widget() || grid->widget()->isAncestorOf(now))) return false;
        grid->post(s->leftEvent);
        return false;
    }

private:
    std::weak_ptr<RowGuardState> state_;
};

}  // namespace

RowGuard::RowGuard(runtime::DataWindow& grid, Setup setup) : state_(std::make_shared<RowGuardState>()) {
    state_->grid = runtime::Ref<runtime::DataWindow>(&grid);
    state_->setup = std::move(setup);
    state_->row = grid.getRow();
    state_->column = grid.getColumn();
    const std::string own = std::to_string(StateHolder::of(grid).size() + 1);
    state_->tellEvent = "ue_rowguard_tell_" + own;
    state_->leftEvent = "ue_rowguard_left_" + own;
    new StateHolder(grid.widget(), state_);
    auto* filter = new LeaveFilter(grid.widget(), state_);
    grid.widget()->installEventFilter(filter);
    for (QWidget* field : grid.widget()->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field))
            field->installEventFilter(filter);
    std::weak_ptr<RowGuardState> weak = state_;

    // Another row: not left while this one is refused.
    grid.on("rowfocuschanging", [weak, before = grid.handler("rowfocuschanging")](Args a) {
        const Value answer = before ? before(a) : Value(0);
        const std::shared_ptr<RowGuardState> s = weak.lock();
        if (answer.toInt() == 1 || !s || s->quiet || a.empty()) return answer;
        const long left = a[0].toInt();
        if (s->refusal(left).empty()) return answer;
        s->tell(left, s->grid ? s->grid->getColumn() : 0);
        return Value(1);
    });
    // Another cell of the row, out of the rule's cells: the cursor comes back.
    grid.extend("itemfocuschanged", [weak](Args a) {
        const std::shared_ptr<RowGuardState> s = weak.lock();
        runtime::DataWindow* g = s ? s->grid.get() : nullptr;
        if (!g) return Value();
        const long r = a.empty() ? g->getRow() : a[0].toInt();
        const int c = g->getColumn();
        if (!s->quiet && r == s->row && c != s->column && s->inRule(s->column) && !s->inRule(c) &&
            !s->refusal(r).empty())
            s->tell(r, s->column);
        s->row = r;
        s->column = c;
        return Value();
    });
    // Another control of the window.
    grid.on(state_->leftEvent, [weak](Args) {
        const std::shared_ptr<RowGuardState> s = weak.lock();
        runtime::DataWindow* g = s ? s->grid.get() : nullptr;
        // A box or another window over this one, or a window that has closed: not left for a
        // control of its own.
        if (!g || s->quiet || !g->widget()->window()->isVisible() ||
            QApplication::activeWindow() != g->widget()->window())
            return Value();
        // The keyboard back in the grid meanwhile (a field hidden as the cursor went to another
        // cell hands the focus on for a moment): not left.
        if (QWidget* now = QApplication::focusWidget();
            now && (now == g->widget() || g->widget()->isAncestorOf(now)))
            return Value();
        if (!s->refusal(g->getRow()).empty()) s->tell(g->getRow(), g->getColumn());
        return Value();
    });
    grid.on(state_->tellEvent, [weak](Args a) {
        const std::shared_ptr<RowGuardState> s = weak.lock();
        if (!s || a.size() < 2) return Value();
        s->telling = false;
        s->told(a[0].toInt(), static_cast<int>(a[1].toInt()));
        return Value();
    });
}

RowGuard::~RowGuard() = default;

bool RowGuard::checkCurrent(runtime::DataWindow& grid) {
    for (const std::shared_ptr<RowGuardState>& s : StateHolder::of(grid))
        if (!s->told(grid.getRow(), grid.getColumn())) return false;
    return true;
}

RowGuard::ProgramMoves::ProgramMoves(runtime::DataWindow& grid) : states_(StateHolder::of(grid)) {
    for (const std::shared_ptr<RowGuardState>& s : states_) ++s->quiet;
}

RowGuard::ProgramMoves::~ProgramMoves() {
    for (const std::shared_ptr<RowGuardState>& s : states_) {
        --s->quiet;
        // Where the program left the cursor is where the user goes on from.
        if (runtime::DataWindow* g = s->grid.get()) {
            s->row = g->getRow();
            s->column = g->getColumn();
        }
    }
}

}  // namespace pakomo
