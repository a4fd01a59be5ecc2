/*
 * When a paste into a one-line field is cut short, the user is told what was kept and what was
 * left out. The field's "pastecut" is posted on as "ue_tell_pastecut". That handler names the
 * field by the given name or by a label found by label_of, builds the text with fu_cut_paste_text,
 * and shows it in an exclamation box.
 */
#include "standard/paste_notice.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "runtime/services/MessageBox.h"
#include "runtime/ui/Window.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {

// The first QLabel in the window whose buddy is this line edit wins. Without one, the control
// placed directly before the field in its holder is used, but only if it is static text or a group
// box. Otherwise the name is empty.
std::string label_of(runtime::SingleLineEdit& field) {
    QLineEdit* line = field.lineEdit();
    for (QLabel* label : line->window()->findChildren<QLabel*>())
        if (label->buddy() == line) return fu_label_name(label->text().toStdString());
    // The static text or group box made just before the field, in what holds them both.
    runtime::Object* holder = runtime::getParent(&field);
    auto* visual = dynamic_cast<runtime::VisualObject*>(holder);
    if (!visual) return {};
    const auto& controls = visual->controls();
    // This starts at 1 because the first control has nothing before it.
    for (size_t i = 1; i < controls.size(); ++i)
        if (controls[i].get() == &field) {
            runtime::Control* before = controls[i - 1].get();
            if (dynamic_cast<runtime::StaticText*>(before) || dynamic_cast<runtime::GroupBox*>(before))
                return fu_label_name(before->text());
        }
    return {};
}

}  // namespace

// Ampersands are dropped and trailing colons and blanks are cut: "&Name:" gives "Name" and "A&&B:
// " gives "A&B". A lone "&" at the very end is kept.
std::string fu_label_name(const std::string& as_label) {
    std::string out;
    for (size_t i = 0; i < as_label.size(); ++i) {
        if (as_label[i] == '&' && i + 1 < as_label.size()) ++i;  // "&&" stands for one "&"
        out += as_label[i];
    }
    while (!out.empty() && (out.back() == ':' || out.back() == ' ')) out.pop_back();
    return out;
}

std::string fu_cut_paste_text(const std::string& as_name, const std::string& as_kept,
                              const std::string& as_offered, int ai_most) {
    const std::string field = as_name.empty() ? std::string("This field") : "The field \"" + as_name + "\"";
    // A limit of zero or below means the field is bounded by its width, not by a count.
    const std::string takes = ai_most > 0 ? "takes at most " + std::to_string(ai_most) + " characters"
                                          : "takes no more text than its width shows";
    // The part left out is the offered text after the kept text's length: kept "abc" and offered
    // "abcdef" give "def". It is empty when the kept text is as long as or longer than the offered
    // text.
    const std::string left = as_offered.substr(std::min(as_kept.size(), as_offered.size()));
    return field + " " + takes + ": of the text pasted it kept \"" + as_kept + "\" and left out \"" + left +
           "\".";
}

// The handlers hold the field by reference and are registered on the field itself; the name and
// title are copied into them.
void fu_tell_cut_pastes(runtime::SingleLineEdit& field, std::string as_name, std::string as_title) {
    // Told once the edit is over: the field has its text and the box does not come between.
    field.on("pastecut", [&field](Args a) {
        field.post("ue_tell_pastecut", {a.begin(), a.end()});
        return Value();
    });
    field.on("ue_tell_pastecut", [&field, as_name, as_title](Args a) {
        // The arguments are the kept text, the offered text and the limit; with fewer than three,
        // no box is shown.
        if (a.size() < 3) return Value();
        runtime::Window* window = field.parentWindow();
        // The title comes from as_title, else from the field's window, else it is left empty.
        const std::string title = !as_title.empty() ? as_title : window ? window->title() : std::string();
        // The label is looked up each time a box is shown, not once at setup.
        runtime::messageBox(title,
                            fu_cut_paste_text(as_name.empty() ? label_of(field) : as_name, a[0].toText(),
                                              a[1].toText(), static_cast<int>(a[2].toInt())),
                            runtime::MessageIcon::Exclamation);
        return Value();
    });
}

}  // namespace pakomo
