#pragma once
// A one-line field of the project window held to the rule that Save keeps for it: checked as the
// user leaves it for another control of the window, a value the rule refuses is told in a box that
// names the field and the rule, and the field gets the focus back with its text chosen, to be
// mended; a paste that does not fit the field is told with what the field kept. A field left for
// another window (a box, a menu) or by a click on a command that checks it itself (Save, Close) is
// not checked here: the user would be told twice.
#include <functional>
#include <memory>
#include <string>

#include "runtime/ui/Controls.h"

class QFocusEvent;

namespace pakomo {

class FieldGuard {
public:
    struct Setup {
        std::string label;  // the field as messages name it
        std::function<std::string()> rule;  // the refusal of the field's text now, or "" to keep it
        std::function<void()> show;  // brings the field into view (its tab, its page)
        std::string title = "Project";
    };

    // A label's text as messages name its field: without its access key and closing colon.
    static std::string labelName(const std::string& labelText);
    // Marks a command whose click checks every guarded field itself (Save, Close): a click on it
    // leaves a field unchecked, a Tab onto it does not.
    static void markCommand(runtime::Control& command);
    // Whether a control that loses the focus so is left for another control of its window that
    // does not check it itself: not for another window or a menu, nor by a click on a command.
    static bool leftForCheck(const QFocusEvent& e);

    FieldGuard(runtime::SingleLineEdit& field, Setup setup);
    ~FieldGuard();
    FieldGuard(const FieldGuard&) = delete;
    FieldGuard& operator=(const FieldGuard&) = delete;

    // Keeps the field's text as it stands (loaded, saved): leaving it unchanged checks nothing.
    void accept();
    // Checks the field now, as leaving it does, and also when its text was kept before (Save
    // judges what is stored too); false when refused, told, the field shown to be mended.
    bool check();
    runtime::SingleLineEdit* field() const;
    const std::string& kept() const;  // the text last kept

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace pakomo
