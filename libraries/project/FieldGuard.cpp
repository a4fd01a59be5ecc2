#include "libraries/project/FieldGuard.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QVariant>

#include <algorithm>

#include "runtime/services/MessageBox.h"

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
        if (e->type() != QEvent::FocusOut) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        // Another window took the keyboard: the field was not left for a control of its own.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        // Tab and Shift+Tab leave for the command's button like for any control.
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
            toCommand(QApplication::focusWidget()))
            return false;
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
    field.on("pastecut", [weak](Args a) {
        if (const std::shared_ptr<State> s = weak.lock(); s && s->field)
            s->field->post("ue_tell_pastecut", {a.begin(), a.end()});
        return Value();
    });
    field.on("ue_tell_pastecut", [weak](Args a) {
        const std::shared_ptr<State> s = weak.lock();
        runtime::SingleLineEdit* f = s ? s->field.get() : nullptr;
        if (!f || a.size() < 2) return Value();
        const std::string kept = a[0].toText(), offered = a[1].toText();
        runtime::messageBox(s->setup.title,
                            "The field \"" + s->setup.label + "\" takes at most " + std::to_string(f->limit()) +
                                " characters: of the text pasted it kept \"" + kept + "\" and left out \"" +
                                offered.substr(std::min(kept.size(), offered.size())) + "\".",
                            runtime::MessageIcon::Exclamation);
        return Value();
    });
}

FieldGuard::~FieldGuard() = default;

std::string FieldGuard::labelName(const std::string& labelText) {
    std::string out;
    for (size_t i = 0; i < labelText.size(); ++i) {
        if (labelText[i] == '&' && i + 1 < labelText.size()) ++i;  // "&&" stands for one "&"
        out += labelText[i];
    }
    if (!out.empty() && out.back() == ':') out.pop_back();
    return out;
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
