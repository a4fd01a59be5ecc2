#pragma once
// How a one-line field shows a text the program gives it: from its start, as Windows' fields do,
// and, where the field cuts it, whole as the field's tip.
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QObject>
#include <QStyle>
#include <QWidget>

namespace runtime::detail {

// A text wider than its field shows whole as the field's tip (never a hidden one).
inline void tipWhenCut(QLineEdit* e) {
    const int room = e->contentsRect().width() - 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) - 4;
    const bool cut = e->echoMode() == QLineEdit::Normal && e->fontMetrics().horizontalAdvance(e->text()) > room;
    const QString tip = cut ? e->text() : QString();
    if (e->toolTip() != tip) e->setToolTip(tip);
}

// Keeps a field's tip and the place of its caret: the caret that the program put at the start of
// a text, while the keyboard was elsewhere, goes to the end once the keyboard comes to the field by
// the program or a key (where Qt puts it, so that typing goes on after the text); a click puts it
// where it clicks, Tab chooses the whole text.
class FieldText : public QObject {
public:
    explicit FieldText(QLineEdit* edit) : QObject(edit), edit_(edit) {
        QObject::connect(edit, &QLineEdit::textChanged, this, [edit] { tipWhenCut(edit); });
        QObject::connect(edit, &QLineEdit::textEdited, this, [this] { startShown_ = false; });
        edit->installEventFilter(this);
        // An editable list's line takes the keyboard through the list, which hands it the focus
        // without the line's filters seeing it.
        if (QWidget* holder = edit->focusProxy()) holder->installEventFilter(this);
    }
    static FieldText* of(QLineEdit* edit) {
        for (QObject* child : edit->children())
            if (auto* known = dynamic_cast<FieldText*>(child)) return known;
        return new FieldText(edit);
    }
    // The text was set by the program: its start shows unless the keyboard is in the field.
    void textSet() {
        if (edit_->hasFocus()) return;
        edit_->setCursorPosition(0);
        startShown_ = true;
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::FontChange:
            if (o == edit_) tipWhenCut(edit_);
            break;
        case QEvent::FocusIn:
            if (startShown_ && static_cast<QFocusEvent*>(e)->reason() != Qt::MouseFocusReason &&
                edit_->cursorPosition() == 0 && !edit_->hasSelectedText())
                edit_->end(false);
            startShown_ = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit* edit_;
    bool startShown_ = false;
};

// A field that shows the whole of a cut text as its tip.
inline void keepFieldText(QLineEdit* edit) {
    if (edit) FieldText::of(edit);
}

// The program has given the field its text: its start shows, and its tip follows it.
inline void showFieldTextStart(QLineEdit* edit) {
    if (edit) FieldText::of(edit)->textSet();
}

}  // namespace runtime::detail
