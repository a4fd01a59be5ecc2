#include "libraries/project/FieldGuard.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QVariant>

#include <algorithm>

#include "runtime/services/MessageBox.h"
#include "standard/paste_notice.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

struct FieldGuard::State {
    runtime::Ref<runtime::SingleLineEdit> field;
    Setup setup;
    std::string kept;  // the text last kept

    bool check(bool always) {
        runtime::SingleLineEdit* f = field.get();
        if (!f) return true;
        const std::string text = f->text();
        if (text == kept && !always) return true;
        const std::string refusal = setup.rule ? setup.rule() : std::string();
        if (refusal.empty()) {
            kept = text;
            return true;
        }
        runtime::messageBox(setup.title, refusal, runtime::MessageIcon::StopSign);
        if (!field) return false;
        if (setup.show) setup.show();
        f->setFocus();
        f->selectText(1, static_cast<int>(f->text().size()));
        return false;
    }
};

namespace {

constexpr const char* CommandMark = "rux_checks_fields";

// Whether the focus went to a command that checks the fields itself.
bool toCommand(QWidget* now) {
    for (QWidget* w = now; w; w = w->parentWidget())
        if (w->property(CommandMark).toBool()) return true;
    return false;
}

// Sees the field lose the focus, with the reason and to what.
class LeaveFilter : public QObject {
public:
    LeaveFilter(QObject* parent, std::shared_ptr<FieldGuard::State> state) : QObject(parent), state_(std::move(state)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::FocusOut || !FieldGuard::leftForCheck(*static_cast<QFocusEvent*>(e))) return false;
        // Once the focus has moved and the event is done with.
        if (runtime::SingleLineEdit* f = state_->field.get()) f->post("ue_check_left");
        return false;
    }

private:
    std::shared_ptr<FieldGuard::State> state_;
};

}  // namespace

FieldGuard::FieldGuard(runtime::SingleLineEdit& field, Setup setup) : state_(std::make_shared<State>()) {
    state_->field = runtime::Ref<runtime::SingleLineEdit>(&field);
    state_->setup = std::move(setup);
    state_->kept = field.text();
    field.lineEdit()->installEventFilter(new LeaveFilter(field.lineEdit(), state_));
    std::weak_ptr<State> weak = state_;
    field.on("ue_check_left", [weak](Args) {
        const std::shared_ptr<State> s = weak.lock();
        runtime::SingleLineEdit* f = s ? s->field.get() : nullptr;
        // A box or another window over this one, or a window that has closed: not left for a
        // control of its own.
        if (!f || !f->lineEdit()->isVisible() || QApplication::activeWindow() != f->lineEdit()->window())
            return Value();
        s->check(false);
        return Value();
    });
    fu_tell_cut_pastes(field, state_->setup.label, state_->setup.title);
}

FieldGuard::~FieldGuard() = default;

std::string FieldGuard::labelName(const std::string& labelText) { return fu_label_name(labelText); }

bool FieldGuard::leftForCheck(const QFocusEvent& e) {
    const Qt::FocusReason reason = e.reason();
    // Another window took the keyboard: the field was not left for a control of its own.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    // Tab and Shift+Tab leave for the command's button like for any control.
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || !toCommand(QApplication::focusWidget());
}

void FieldGuard::markCommand(runtime::Control& command) {
    if (QWidget* w = command.widget()) w->setProperty(CommandMark, true);
}

void FieldGuard::accept() {
    if (runtime::SingleLineEdit* f = state_->field.get()) state_->kept = f->text();
}

bool FieldGuard::check() { return state_->check(true); }

runtime::SingleLineEdit* FieldGuard::field() const { return state_->field.get(); }

const std::string& FieldGuard::kept() const { return state_->kept; }

}  // namespace pakomo
