/*
 * Builds the script controls on top of Qt widgets. Each constructor creates its widget, passes it
 * to the control with setWidget, and connects Qt signals and event filters back to trigger calls
 * such as clicked, modified, selectionchanged and pastecut. The callbacks hold their control
 * through a Ref and check get() first, so a signal that arrives after the control is gone does
 * nothing. The single-line, multi-line and drop-down fields keep a dirty_ flag that user edits set
 * and that setText or a modified report clears. The drop-down list raises programmatic_ around its
 * own changes so that they raise no selectionchanged.
 */
#include "runtime/ui/Controls.h"
#include "runtime/ui/Pictures.h"

#include "runtime/ui/Colors.h"
#include "runtime/ui/detail/FieldText.h"
#include "runtime/ui/detail/UiHelpers.h"

#include "runtime/services/System.h"
#include "runtime/ui/Services.h"
#include "runtime/ui/Units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <cmath>

namespace runtime {
namespace {

using detail::qs;

// Events that Qt gives through a function instead of a virtual.
class KeyHook : public QObject {
public:
    // The parent owns the hook, so it is deleted together with the widget it filters.
    KeyHook(QObject* parent, std::function<bool(QKeyEvent*)> fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        // The function is copied before the call so that it stays alive even if the call deletes
        // this filter.
        auto fn = fn_;
        // Returning true swallows the key press and the widget never sees it.
        return fn(static_cast<QKeyEvent*>(e));
    }

private:
    std::function<bool(QKeyEvent*)> fn_;
};

// A radio button that a click does not check unless it is automatic.
class RadioWidget : public QRadioButton {
public:
    // When false, a click leaves the check state alone but the button still emits clicked, so the
    // script decides whether to check it.
    bool automatic = true;

protected:
    void nextCheckState() override {
        if (automatic) QRadioButton::nextCheckState();
    }
};

template <class T>
void connectClicked(QAbstractButton* button, Control* control) {
    Ref<Control> self(control);
    // The button is the connection's context, so the connection ends with the button, and get() is
    // null once the control is gone.
    QObject::connect(button, &QAbstractButton::clicked, button, [self] {
        if (Control* c = self.get()) c->trigger("clicked");
    });
}

// Raises `modified` when the user changed the text and then leaves the field or presses Enter.
void connectModified(QLineEdit* edit, Control* control, bool* dirty) {
    Ref<Control> self(control);
    // textEdited fires only for user edits, so text set by the program never marks the field.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [self, dirty] {
        if (self) *dirty = true;
    });
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [self, dirty] {
        Control* c = self.get();
        // editingFinished fires on Enter and on losing focus; one with no edit since the last
        // report raises nothing.
        if (!c || !*dirty) return;
        *dirty = false;
        c->trigger("modified");
    });
}

// The arrows of a spin field at the field's right end, inside its border; a click steps the
// number up or down. They take no focus, so Tab goes past them.
class SpinArrows : public QWidget {
public:
    // The arrows are a child of the edit and sit over its right end rather than beside it.
    SpinArrows(QLineEdit* edit, std::function<void(int)> step) : QWidget(edit), edit_(edit) {
        setObjectName(QStringLiteral("spinarrows"));
        for (int direction : {1, -1}) {
            auto* b = new QToolButton(this);
            b->setObjectName(direction > 0 ? QStringLiteral("spinup") : QStringLiteral("spindown"));
            b->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setFocusPolicy(Qt::NoFocus);
            // Auto-repeat makes a held arrow click again and again, one step per click.
            b->setAutoRepeat(true);
            QObject::connect(b, &QToolButton::clicked, b, [step, direction, edit] {
                // The field takes the focus that a click on it would give, since the arrows
                // themselves take none.
                edit->setFocus(Qt::MouseFocusReason);
                step(direction);
            });
            (direction > 0 ? up_ : down_) = b;
        }
        // The edit's resize events come here so the arrows follow the field's size.
        edit->installEventFilter(this);
        place();
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) place();
        // Returning false lets the edit handle its own resize too.
        return false;
    }

private:
    void place() {
        // For a field 24 pixels high, h is 20 and w is clamp(15, 8, 16) = 15. The arrows then sit
        // 17 pixels from the right edge, with up covering 0..10 and down 10..20, and a right text
        // margin of 15 keeps the text out from under them.
        const int h = std::max(4, edit_->height() - 4);
        const int w = std::clamp(h * 3 / 4, 8, 16);
        setGeometry(edit_->width() - w - 2, 2, w, h);
        up_->setGeometry(0, 0, w, h / 2);
        down_->setGeometry(0, h / 2, w, h - h / 2);
        edit_->setTextMargins(0, 0, w, 0);
    }
    QLineEdit* edit_;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
};

// Clicks on widgets that have no click of their own (labels, pictures).
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, Ref<Control> control) : QObject(parent), control_(std::move(control)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            auto* w = static_cast<QWidget*>(o);
            // Only a left-button release inside the widget counts, so pressing and dragging off
            // the widget is no click.
            if (m->button() == Qt::LeftButton && w->rect().contains(m->position().toPoint()))
                if (Control* c = control_.get()) c->trigger("clicked");
        }
        // The event always goes on to the widget itself.
        return false;
    }

private:
    Ref<Control> control_;
};

}  // namespace

// --- CommandButton ---------------------------------------------------------------------------

CommandButton::CommandButton(std::string className) : Control(std::move(className), "commandbutton") {
    auto* b = new QPushButton;
    // Auto-default is off, so taking the focus does not make the button the dialog's default; only
    // setDefault does.
    b->setAutoDefault(false);
    setWidget(b);
    // The default size is given in units and converted to pixels.
    b->resize(units::toPixelsX(357), units::toPixelsY(80));
    connectClicked<CommandButton>(b, this);
    forwardInputEvents(b);
}

std::string CommandButton::text() const { return static_cast<QPushButton*>(widget())->text().toStdString(); }
void CommandButton::setText(std::string_view text) { static_cast<QPushButton*>(widget())->setText(qs(text)); }

void CommandButton::setDefault(bool on) {
    default_ = on;
    static_cast<QPushButton*>(widget())->setDefault(on);
}

void CommandButton::click() {
    auto* b = static_cast<QPushButton*>(widget());
    // click() on the Qt button emits clicked, which reaches the control through connectClicked; a
    // disabled button gives no click.
    if (b && b->isEnabled()) b->click();
}

// --- SingleLineEdit --------------------------------------------------------------------------

SingleLineEdit::SingleLineEdit(std::string className, std::string typeName)
    : TextControl(std::move(className), std::move(typeName)) {
    auto* e = new QLineEdit;
    setWidget(e);
    e->resize(units::toPixelsX(400), units::toPixelsY(88));
    // keepFitting connects to textEdited before connectModified does, and Qt calls slots in
    // connection order, so the text is trimmed before the field is marked dirty.
    keepFitting();
    connectModified(e, this, &dirty_);
    forwardInputEvents(e);
    answerKeyboardMenus(e);
    detail::keepFieldText(e);
}

// What the user puts into the field is one line within the limit: line breaks of a text pasted or
// dropped become blanks (as a one-line field does), and what does not fit is left out and told
// (pastecut). The limit is kept here, not by the QLineEdit, which would cut a paste before its
// line breaks are taken out, and silently; so is the width of a field without automatic
// horizontal scrolling.
void SingleLineEdit::keepFitting() {
    QLineEdit* e = lineEdit();
    // The text before each edit: textEdited comes before textChanged.
    auto before = std::make_shared<QString>();
    // Records the text after every change. textEdited is emitted before textChanged, so when an
    // edit is handled `before` still holds the text from before that edit.
    QObject::connect(e, &QLineEdit::textChanged, e, [e, before] { *before = e->text(); });
    Ref<SingleLineEdit> self(this);
    QObject::connect(e, &QLineEdit::textEdited, e, [e, before, self] {
        SingleLineEdit* field = self.get();
        if (!field) return;
        const QString now = e->text();
        const int most = field->inputLimit();
        const bool breaks = now.contains(QLatin1Char('\n')) || now.contains(QLatin1Char('\r'));
        // This is the common case: no line break, within the limit and within the width, so
        // nothing is changed.
        if (!breaks && (most <= 0 || now.size() <= most) && field->fitsWidth(now)) return;
        // The edit put its text before the cursor; what follows the cursor was there before.
        const int cursor = e->cursorPosition();
        // `tail` counts the characters after the cursor that were already there, and `head` is the
        // unchanged start before the insertion. For example, with "abcd", the cursor after "ab",
        // "XYZ" pasted and a limit of 5, now is "abXYZcd", tail is 2 and head is 2.
        const int tail = static_cast<int>(std::min(now.size() - cursor, before->size()));
        int head = 0;
        while (head < cursor && head < before->size() - tail && before->at(head) == now.at(head)) ++head;
        // Continuing the example, offered is "XYZ" with any line breaks removed.
        const QString offered = detail::withoutLineBreaks(now.mid(head, cursor - head));
        // The room is what the limit leaves beside head and tail: max(0, 5 - 2 - 2) = 1, so kept
        // is "X". With no limit, all of offered fits.
        const int room = most > 0 ? std::max(0, most - head - tail) : static_cast<int>(offered.size());
        QString kept = offered.left(room);
        // Then as much of it as the width shows: the longest start that fits.
        const bool byCount = kept.size() < offered.size();
        // byCount is taken above before the width cut, so the limit is reported only when the
        // character count cut the text.
        auto joined = [&](int length) { return before->left(head) + kept.left(length) + before->right(tail); };
        // This binary search finds the longest start of `kept` that fits. `low` always fits and
        // the midpoint rounds up, so the loop ends.
        if (!field->fitsWidth(joined(static_cast<int>(kept.size())))) {
            int low = 0, high = static_cast<int>(kept.size());
            while (low < high) {
                const int mid = (low + high + 1) / 2;
                if (field->fitsWidth(joined(mid))) low = mid;
                else high = mid - 1;
            }
            kept = kept.left(low);
        }
        // setText emits textChanged, so `before` now holds the kept text for the next edit.
        e->setText(joined(static_cast<int>(kept.size())));
        // The cursor goes after the kept part, giving "abXcd" with the cursor at 3 in the example.
        // A cut of more than one character raises pastecut with the kept text, the offered text,
        // and the limit, or 0 when only the width cut it.
        e->setCursorPosition(static_cast<int>(head + kept.size()));
        // A key typed at the limit is simply not taken; more than one character is a paste or a drop.
        if (kept.size() < offered.size() && offered.size() > 1)
            field->trigger("pastecut",
                           {Value(kept.toStdString()), Value(offered.toStdString()), Value(byCount ? most : 0)});
    });
}

bool SingleLineEdit::fitsWidth(const QString& text) const {
    // With automatic horizontal scrolling the text scrolls, so any width fits.
    if (autoHScroll_) return true;
    QLineEdit* e = lineEdit();
    const QMargins m = e->textMargins();
    // The room is the contents width less the text margins, including the spin arrows' margin, and
    // a fixed 6 pixels.
    const int room = e->contentsRect().width() - m.left() - m.right() - 6;
    return QFontMetrics(e->font()).horizontalAdvance(text) <= room;
}

int SingleLineEdit::inputLimit() const {
    // Returns the smaller of the positive limits, or 0 when there is none: a limit of 10 and a
    // typed limit of 6 give 6.
    if (limit_ > 0 && typedLimit_ > 0) return std::min(limit_, typedLimit_);
    return limit_ > 0 ? limit_ : typedLimit_;
}

QLineEdit* SingleLineEdit::lineEdit() const { return static_cast<QLineEdit*>(widget()); }
std::string SingleLineEdit::text() const { return lineEdit()->text().toStdString(); }
void SingleLineEdit::setText(std::string_view text) {
    const QString t = qs(text);
    // Text set by the program is cut only to limit_, not to the typed limit or the width. dirty_
    // is cleared so no modified follows.
    lineEdit()->setText(limit_ > 0 ? t.left(limit_) : t);
    detail::showFieldTextStart(lineEdit());
    dirty_ = false;
}
std::string SingleLineEdit::selectedText() const { return lineEdit()->selectedText().toStdString(); }

void SingleLineEdit::cut() {
    QLineEdit* e = lineEdit();
    // With no selection or a read-only field, cut does nothing.
    if (!e->hasSelectedText() || e->isReadOnly()) return;
    setClipboardText(e->selectedText().toStdString());
    e->del();
    // Marks the field changed so a modified report follows when editing finishes.
    dirty_ = true;
}

void SingleLineEdit::copy() {
    QLineEdit* e = lineEdit();
    if (e->hasSelectedText()) setClipboardText(e->selectedText().toStdString());
}

void SingleLineEdit::paste() {
    QLineEdit* e = lineEdit();
    if (e->isReadOnly()) return;
    e->insert(qs(clipboardText()));
    dirty_ = true;
}

void SingleLineEdit::setLimit(int limit) {
    // A negative limit becomes 0, meaning none. A text already longer than a new limit is cut at
    // once.
    limit_ = std::max(0, limit);
    if (limit_ > 0 && lineEdit()->text().size() > limit_) lineEdit()->setText(lineEdit()->text().left(limit_));
}

// start is 1-based, and values below 1 select from the beginning.
void SingleLineEdit::selectText(int start, int length) { lineEdit()->setSelection(std::max(0, start - 1), length); }

// Only fitsWidth reads this flag.
void SingleLineEdit::setAutoHScroll(bool on) { autoHScroll_ = on; }

void SingleLineEdit::setPassword(bool on) { lineEdit()->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); }

// --- EditMask --------------------------------------------------------------------------------

EditMask::EditMask(std::string className) : SingleLineEdit(std::move(className), "editmask") {
    Ref<EditMask> self(this);
    // Up and Down step the number only while the field spins; otherwise the keys go on to the
    // edit.
    lineEdit()->installEventFilter(new KeyHook(lineEdit(), [self](QKeyEvent* k) {
        EditMask* m = self.get();
        if (!m || !m->spin_ || (k->key() != Qt::Key_Up && k->key() != Qt::Key_Down)) return false;
        m->step(k->key() == Qt::Key_Up ? 1 : -1);
        return true;
    }));
}

void EditMask::setMask(std::string_view mask) {
    mask_ = std::string(mask);
    // A mask made only of '#', '0', ',' and '.' is numeric; an empty mask is not.
    bool numeric = !mask_.empty() && std::all_of(mask_.begin(), mask_.end(), [](char c) {
        return c == '#' || c == '0' || c == ',' || c == '.';
    });
    QString pattern;
    if (numeric) {
        // The digits are limited as they are typed (and a paste of more is told, as any cut
        // paste); a longer number set by the program (a value out of the field's range) is shown
        // whole.
        typedLimit_ = static_cast<int>(
            std::count_if(mask_.begin(), mask_.end(), [](char c) { return c == '#' || c == '0'; }));
        pattern = QStringLiteral("[0-9]*");
    } else {
        // Every mask character becomes an optional class, so partly typed text still validates:
        // '#' a digit, '!' a capital letter, 'a' a letter or digit, 'x' any character, and
        // anything else itself. "##-!" becomes "[0-9]?[0-9]?\-?[A-Z]?".
        for (char c : mask_) {
            switch (c) {
            case '#': pattern += QStringLiteral("[0-9]?"); break;
            case '!': pattern += QStringLiteral("[A-Z]?"); break;
            case 'a': pattern += QStringLiteral("[A-Za-z0-9]?"); break;
            case 'x': pattern += QStringLiteral(".?"); break;
            default: pattern += QRegularExpression::escape(QString(QChar(c))) + "?"; break;
            }
        }
        lineEdit()->setMaxLength(static_cast<int>(mask_.size()));
    }
    // The validator is parented to the edit, so it is deleted with it.
    lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), lineEdit()));
}

void EditMask::setSpin(double increment, double minimum, double maximum) {
    increment_ = increment;
    minimum_ = minimum;
    maximum_ = maximum;
    // Later calls only change the increment and bounds; the arrows are made once.
    if (spin_) return;
    spin_ = true;
    Ref<EditMask> self(this);
    new SpinArrows(lineEdit(), [self](int direction) {
        if (EditMask* m = self.get()) m->step(direction);
    });
}

// A step is a finished change: the field reports it at once, as it does a typed value once the
// user leaves the field.
void EditMask::step(int direction) {
    // Text that is no number counts as 0. std::clamp needs minimum_ no greater than maximum_.
    double v = lineEdit()->text().toDouble() + direction * increment_;
    v = std::clamp(v, minimum_, maximum_);
    // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 shows as "0.3". A step held at
    // a bound gives the same text and returns without a report.
    const QString text = QString::number(v, 'g', 15);
    if (text == lineEdit()->text()) return;
    lineEdit()->setText(text);
    dirty_ = false;
    trigger("modified");
}

// --- MultiLineEdit ---------------------------------------------------------------------------

MultiLineEdit::MultiLineEdit(std::string className) : TextControl(std::move(className), "multilineedit") {
    auto* e = new QPlainTextEdit;
    setWidget(e);
    Ref<MultiLineEdit> self(this);
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [self] {
        MultiLineEdit* m = self.get();
        if (!m) return;
        QPlainTextEdit* ed = m->editor();
        // Over the limit, the character at the end of the text is removed. That change emits
        // textChanged again, so this repeats one character at a time until the text fits.
        if (m->limit_ > 0 && ed->toPlainText().size() > m->limit_) {
            QTextCursor c = ed->textCursor();
            c.movePosition(QTextCursor::End);
            c.deletePreviousChar();
        }
    });
    // Ctrl+Tab moves the focus out, and with Shift or as Backtab it moves backwards.
    e->installEventFilter(new KeyHook(e, [self](QKeyEvent* k) {
        // Ctrl+Tab leaves a field that keeps Tab for itself, as in a dialog's text box.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (k->modifiers() & Qt::ControlModifier)) {
            if (MultiLineEdit* m = self.get())
                detail::focusNextStop(m->widget(), k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // Any other key press marks the field changed, even one that changes no text, such as an
        // arrow key.
        if (MultiLineEdit* m = self.get()) m->dirty_ = true;
        return false;
    }));
    Ref<Control> ctl(this);
    class Leave : public QObject {
    public:
        Leave(QObject* p, Ref<MultiLineEdit> m) : QObject(p), m_(std::move(m)) {}
        bool eventFilter(QObject*, QEvent* e) override {
            MultiLineEdit* m = m_.get();
            // Losing the focus after a change reports modified once and clears the mark.
            if (m && e->type() == QEvent::FocusOut && m->dirty_) {
                m->dirty_ = false;
                m->trigger("modified");
            }
            return false;
        }
        Ref<MultiLineEdit> m_;
    };
    e->installEventFilter(new Leave(e, self));
    forwardInputEvents(e);
    forwardInputEvents(e->viewport(), false);
    answerKeyboardMenus(e);
}

QPlainTextEdit* MultiLineEdit::editor() const { return static_cast<QPlainTextEdit*>(widget()); }
std::string MultiLineEdit::text() const { return editor()->toPlainText().toStdString(); }
void MultiLineEdit::setText(std::string_view text) {
    editor()->setPlainText(qs(text));
    // Text set by the program raises no modified.
    dirty_ = false;
}
std::string MultiLineEdit::selectedText() const {
    // QTextCursor separates paragraphs with U+2029, which is turned back into '\n'.
    return editor()->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n').toStdString();
}
void MultiLineEdit::cut() {
    std::string s = selectedText();
    if (s.empty() || editor()->isReadOnly()) return;
    setClipboardText(s);
    // textCursor() returns a copy, but removing through it still edits the document.
    editor()->textCursor().removeSelectedText();
    dirty_ = true;
}
void MultiLineEdit::copy() {
    std::string s = selectedText();
    if (!s.empty()) setClipboardText(s);
}
void MultiLineEdit::paste() {
    if (editor()->isReadOnly()) return;
    editor()->textCursor().insertText(qs(clipboardText()));
    dirty_ = true;
}
void MultiLineEdit::selectText(int start, int length) {
    QTextCursor c = editor()->textCursor();
    c.setPosition(std::max(0, start - 1));
    // The anchor is at start - 1 and the position `length` further on, so the span between them is
    // selected.
    c.setPosition(std::max(0, start - 1) + length, QTextCursor::KeepAnchor);
    editor()->setTextCursor(c);
}

// --- RichTextEdit ----------------------------------------------------------------------------

RichTextEdit::RichTextEdit(std::string className) : TextControl(std::move(className), "richtextedit") {
    auto* e = new QTextEdit;
    setWidget(e);
    forwardInputEvents(e);
    forwardInputEvents(e->viewport(), false);
    answerKeyboardMenus(e);
}

QTextEdit* RichTextEdit::editor() const { return static_cast<QTextEdit*>(widget()); }
std::string RichTextEdit::text() const { return editor()->toPlainText().toStdString(); }
// The text is set as plain text. RichTextEdit keeps no dirty flag and raises no modified.
void RichTextEdit::setText(std::string_view text) { editor()->setPlainText(qs(text)); }
std::string RichTextEdit::selectedText() const {
    return editor()->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n').toStdString();
}
void RichTextEdit::cut() {
    std::string s = selectedText();
    if (s.empty() || editor()->isReadOnly()) return;
    setClipboardText(s);
    editor()->textCursor().removeSelectedText();
}
void RichTextEdit::copy() {
    std::string s = selectedText();
    if (!s.empty()) setClipboardText(s);
}
void RichTextEdit::paste() {
    if (!editor()->isReadOnly()) editor()->textCursor().insertText(qs(clipboardText()));
}
void RichTextEdit::selectText(int start, int length) {
    QTextCursor c = editor()->textCursor();
    c.setPosition(std::max(0, start - 1));
    c.setPosition(std::max(0, start - 1) + length, QTextCursor::KeepAnchor);
    editor()->setTextCursor(c);
}

// --- DropDownListBox -------------------------------------------------------------------------

DropDownListBox::DropDownListBox(std::string className, std::string typeName)
    : TextControl(std::move(className), std::move(typeName)) {
    auto* c = new QComboBox;
    // Enter in an editable list adds no entry to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    setWidget(c);
    Ref<DropDownListBox> self(this);
    // Qt's index is 0-based and is reported 1-based. Index -1, when the list is cleared or shows
    // nothing, raises no event.
    QObject::connect(c, &QComboBox::currentIndexChanged, c, [self](int index) {
        DropDownListBox* d = self.get();
        if (!d || d->programmatic_ || index < 0) return;
        d->trigger("selectionchanged", {index + 1});
    });
    forwardInputEvents(c);
    answerKeyboardMenus(c);
}

QComboBox* DropDownListBox::comboBox() const { return static_cast<QComboBox*>(widget()); }

void DropDownListBox::setAllowEdit(bool on) {
    QComboBox* c = comboBox();
    c->setEditable(on);
    // Qt gives a line edit only to an editable combo box.
    if (on && c->lineEdit()) {
        Ref<DropDownListBox> self(this);
        QLineEdit* e = c->lineEdit();
        QObject::connect(e, &QLineEdit::textEdited, e, [self] {
            if (DropDownListBox* d = self.get()) d->dirty_ = true;
        });
        QObject::connect(e, &QLineEdit::editingFinished, e, [self] {
            DropDownListBox* d = self.get();
            if (d && d->dirty_) d->commit();
        });
        // An entry picked from the list is a finished change of the text, like one typed and left.
        QObject::connect(c, &QComboBox::activated, c, [self] {
            DropDownListBox* d = self.get();
            if (d && !d->programmatic_ && d->text() != d->committed_) d->commit();
        });
        forwardInputEvents(c->lineEdit(), false);
        detail::keepFieldText(c->lineEdit());
    }
}

void DropDownListBox::commit() {
    dirty_ = false;
    // Recording the text here means that picking the same entry again raises nothing.
    committed_ = text();
    trigger("modified");
}

void DropDownListBox::setSorted(bool on) { sorted_ = on; }

std::string DropDownListBox::text() const { return comboBox()->currentText().toStdString(); }

void DropDownListBox::setText(std::string_view text) {
    QComboBox* c = comboBox();
    programmatic_ = true;
    // An editable list shows the text as given. Otherwise the matching entry is selected, and
    // findText's -1 for no match leaves none selected.
    if (c->isEditable())
        c->setEditText(qs(text));
    else
        c->setCurrentIndex(c->findText(qs(text)));
    detail::showFieldTextStart(c->lineEdit());
    programmatic_ = false;
    // The text set becomes the committed text, so it raises no later modified.
    committed_ = this->text();
    dirty_ = false;
}

std::string DropDownListBox::selectedText() const {
    QComboBox* c = comboBox();
    // An editable list gives its selected text; a fixed list gives the whole current entry.
    if (c->lineEdit()) return c->lineEdit()->selectedText().toStdString();
    return c->currentText().toStdString();
}

void DropDownListBox::cut() {
    QComboBox* c = comboBox();
    if (!c->lineEdit() || !c->lineEdit()->hasSelectedText()) return;
    setClipboardText(c->lineEdit()->selectedText().toStdString());
    c->lineEdit()->del();
}

void DropDownListBox::copy() {
    std::string s = selectedText();
    if (!s.empty()) setClipboardText(s);
}

void DropDownListBox::paste() {
    if (QLineEdit* e = comboBox()->lineEdit()) e->insert(qs(clipboardText()));
}

void DropDownListBox::selectText(int start, int length) {
    if (QLineEdit* e = comboBox()->lineEdit()) e->setSelection(std::max(0, start - 1), length);
}

int DropDownListBox::addItem(std::string_view text, int pictureIndex) {
    QComboBox* c = comboBox();
    QString t = qs(text);
    int at = c->count();
    if (sorted_) {
        // Sorted insertion goes after every entry that compares equal or lower ignoring case, so
        // equal entries keep the order they were added. For example, adding "banana" to "apple",
        // "Cherry" inserts at 1 and returns 2.
        at = 0;
        while (at < c->count() && QString::compare(c->itemText(at), t, Qt::CaseInsensitive) <= 0) ++at;
    }
    // Inserting into an empty list makes the new entry current, and the flag keeps that from
    // raising selectionchanged.
    programmatic_ = true;
    QIcon icon;
    // Icons come only in the picture list, for a 1-based picture index that exists; any other
    // index adds the entry without one.
    if (auto* p = dynamic_cast<DropDownPictureListBox*>(this); p && pictureIndex >= 1 &&
                                                              pictureIndex <= static_cast<int>(p->pictures_.size()))
        icon = pictureIcon(p->pictures_[pictureIndex - 1], p->masks_[pictureIndex - 1]);
    c->insertItem(at, icon, t);
    programmatic_ = false;
    return at + 1;
}

int DropDownListBox::deleteItem(int index) {
    QComboBox* c = comboBox();
    // Returns -1 for an index outside 1..count, otherwise the number of entries left.
    if (index < 1 || index > c->count()) return -1;
    programmatic_ = true;
    c->removeItem(index - 1);
    programmatic_ = false;
    return c->count();
}

void DropDownListBox::reset() {
    programmatic_ = true;
    comboBox()->clear();
    programmatic_ = false;
}

int DropDownListBox::totalItems() const { return comboBox()->count(); }

std::string DropDownListBox::itemText(int index) const {
    QComboBox* c = comboBox();
    if (index < 1 || index > c->count()) return {};
    return c->itemText(index - 1).toStdString();
}

int DropDownListBox::selectItem(std::string_view text, int start) {
    QComboBox* c = comboBox();
    QString t = qs(text);
    // `start` is the number of entries skipped, 0-based, and entries match by prefix ignoring
    // case. For example, with "Apple" and "Apricot", ("ap", 1) returns 2. The result is -1 when
    // nothing matches.
    for (int i = std::max(0, start); i < c->count(); ++i) {
        if (c->itemText(i).startsWith(t, Qt::CaseInsensitive)) {
            programmatic_ = true;
            c->setCurrentIndex(i);
            detail::showFieldTextStart(c->lineEdit());
            programmatic_ = false;
            committed_ = this->text();
            return i + 1;
        }
    }
    return -1;
}

int DropDownListBox::selectItem(int index) {
    QComboBox* c = comboBox();
    // Index 0 is accepted and becomes Qt's -1, which leaves no entry selected; 0 is then returned.
    if (index < 0 || index > c->count()) return -1;
    programmatic_ = true;
    c->setCurrentIndex(index - 1);
    detail::showFieldTextStart(c->lineEdit());
    programmatic_ = false;
    committed_ = text();
    return index;
}

// The result is 0 when no entry is selected.
int DropDownListBox::selectedIndex() const { return comboBox()->currentIndex() + 1; }

DropDownPictureListBox::DropDownPictureListBox(std::string className)
    : DropDownListBox(std::move(className), "dropdownpicturelistbox") {}

int DropDownPictureListBox::addPicture(std::string_view file) {
    pictures_.emplace_back(file);
    // Each picture keeps the mask colour in force when it was added. The result is the picture's
    // 1-based index.
    masks_.push_back(maskColor_);
    return static_cast<int>(pictures_.size());
}

// --- StaticText, CheckBox, RadioButton, Picture, GroupBox, Line, UserObject -------------------

StaticText::StaticText(std::string className) : Control(std::move(className), "statictext") {
    auto* l = new QLabel;
    // A static text that is disabled only stops taking the focus and clicks: its text stays in its
    // own colour, as labels on the program's dialogs are disabled texts.
    QPalette p = l->palette();
    // The disabled text colour is set to the active one.
    p.setColor(QPalette::Disabled, QPalette::WindowText, p.color(QPalette::Active, QPalette::WindowText));
    l->setPalette(p);
    setWidget(l);
    // The filter is parented to the label and lives as long as it does.
    l->installEventFilter(new ClickFilter(l, Ref<Control>(this)));
    forwardInputEvents(l);
}
std::string StaticText::text() const { return static_cast<QLabel*>(widget())->text().toStdString(); }
void StaticText::setText(std::string_view text) {
    auto* label = static_cast<QLabel*>(widget());
    // When the label has no buddy and its new text holds an access key, the tab order is
    // refreshed.
    label->setText(qs(text));
    // An access key given once the window is open leads to the control after it too.
    if (!label->buddy() && !QKeySequence::mnemonic(label->text()).isEmpty()) refreshTabOrder();
}

CheckBox::CheckBox(std::string className) : Control(std::move(className), "checkbox") {
    auto* b = new QCheckBox;
    setWidget(b);
    connectClicked<CheckBox>(b, this);
    forwardInputEvents(b);
}
std::string CheckBox::text() const { return static_cast<QCheckBox*>(widget())->text().toStdString(); }
void CheckBox::setText(std::string_view text) { static_cast<QCheckBox*>(widget())->setText(qs(text)); }
bool CheckBox::checked() const { return static_cast<QCheckBox*>(widget())->isChecked(); }
void CheckBox::setChecked(bool on) { static_cast<QCheckBox*>(widget())->setChecked(on); }

RadioButton::RadioButton(std::string className) : Control(std::move(className), "radiobutton") {
    // RadioWidget lets setAutomatic switch off checking by click.
    auto* b = new RadioWidget;
    setWidget(b);
    connectClicked<RadioButton>(b, this);
    forwardInputEvents(b);
}
std::string RadioButton::text() const { return static_cast<QRadioButton*>(widget())->text().toStdString(); }
void RadioButton::setText(std::string_view text) { static_cast<QRadioButton*>(widget())->setText(qs(text)); }
bool RadioButton::checked() const { return static_cast<QRadioButton*>(widget())->isChecked(); }
void RadioButton::setChecked(bool on) {
    auto* b = static_cast<QRadioButton*>(widget());
    b->setChecked(on);
}
void RadioButton::setAutomatic(bool on) {
    automatic_ = on;
    auto* b = static_cast<RadioWidget*>(widget());
    b->automatic = on;
    // A manual button also stops unchecking its siblings, so the script controls each one.
    b->setAutoExclusive(on);
}

Picture::Picture(std::string className) : Control(std::move(className), "picture") {
    auto* l = new QLabel;
    l->setScaledContents(true);
    setWidget(l);
    l->installEventFilter(new ClickFilter(l, Ref<Control>(this)));
    forwardInputEvents(l);
}

bool Picture::setPictureName(std::string_view file) {
    picture_ = std::string(file);
    std::string found = findPictureFile(file);
    // A file that is found is loaded from disk. Otherwise the name is looked up as an icon and
    // drawn at 32x32. The result reports whether any picture came of it.
    QPixmap p = !found.empty() ? QPixmap(qs(found)) : pictureIcon(file).pixmap(32, 32);
    auto* l = static_cast<QLabel*>(widget());
    l->setPixmap(p);
    fitToPicture();
    return !p.isNull();
}

void Picture::setOriginalSize(bool on) {
    originalSize_ = on;
    // At its own size the picture is not stretched, and the label is resized to it.
    static_cast<QLabel*>(widget())->setScaledContents(!on);
    fitToPicture();
}

void Picture::setBorder(Border border) {
    // A border changes the frame width, so the size is fitted again.
    Control::setBorder(border);
    fitToPicture();
}

// At its own size the picture is drawn whole inside the border.
void Picture::fitToPicture() {
    auto* l = static_cast<QLabel*>(widget());
    if (!originalSize_ || l->pixmap().isNull()) return;
    const int frame = 2 * l->frameWidth();
    // For example, a 48x32 picture in a frame 1 pixel wide makes the label 50x34.
    l->resize(l->pixmap().size() + QSize(frame, frame));
}

namespace {

// The access key of a group box's title moves the focus to the first control within the box, in
// the window's tab order (the box itself takes no focus and holds no controls of its own).
class GroupBoxMnemonic : public QObject {
public:
    explicit GroupBoxMnemonic(QGroupBox* box) : QObject(box), box_(box) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Shortcut events come from the title's access key.
        if (e->type() != QEvent::Shortcut) return false;
        QWidget* parent = box_->parentWidget();
        // The event is taken in every case, so the box's own shortcut handling never runs.
        if (!parent) return true;
        for (QWidget* w = box_->nextInFocusChain(); w && w != box_; w = w->nextInFocusChain()) {
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled()) continue;
            // Controls drawn in the box are its siblings under the same parent, not its children,
            // so belonging is tested by position in the parent's coordinates.
            if (!parent->isAncestorOf(w)) continue;
            const QRect at(w->mapTo(parent, QPoint(0, 0)), w->size());
            // The first focusable, visible and enabled widget in the focus chain whose centre lies
            // inside the box gets the focus.
            if (box_->geometry().contains(at.center())) {
                w->setFocus(Qt::ShortcutFocusReason);
                break;
            }
        }
        return true;
    }

private:
    QGroupBox* box_;
};

}  // namespace

GroupBox::GroupBox(std::string className) : Control(std::move(className), "groupbox") {
    auto* g = new QGroupBox;
    // Mouse events pass through the box to what lies under it.
    g->setAttribute(Qt::WA_TransparentForMouseEvents);
    g->installEventFilter(new GroupBoxMnemonic(g));
    setWidget(g);
}
std::string GroupBox::text() const { return static_cast<QGroupBox*>(widget())->title().toStdString(); }
void GroupBox::setText(std::string_view text) { static_cast<QGroupBox*>(widget())->setTitle(qs(text)); }

class LineWidget : public QWidget {
public:
    explicit LineWidget(Line* line) : line_(line) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        Line* l = line_.get();
        if (!l) return;
        QPainter p(this);
        p.setPen(QPen(palette().windowText().color(), l->thickness_));
        // The end points are converted from units to parent pixels, then shifted by the widget's
        // position into its own coordinates.
        QPoint origin = pos();
        p.drawLine(QPoint(units::toPixelsX(l->bx_), units::toPixelsY(l->by_)) - origin,
                   QPoint(units::toPixelsX(l->ex_), units::toPixelsY(l->ey_)) - origin);
    }

private:
    Ref<Line> line_;
};

Line::Line(std::string className) : Control(std::move(className), "line") { setWidget(new LineWidget(this)); }

void Line::setPoints(int beginX, int beginY, int endX, int endY) {
    bx_ = beginX;
    by_ = beginY;
    ex_ = endX;
    ey_ = endY;
    int pad = thickness_;
    // The widget is the bounding box of the two points, widened by the thickness on every side so
    // the pen is not clipped. Ends at pixels (10,10) and (50,10) with thickness 2 give a rect from
    // (8,8) to (52,12).
    QRect r = QRect(QPoint(units::toPixelsX(std::min(bx_, ex_)), units::toPixelsY(std::min(by_, ey_))),
                    QPoint(units::toPixelsX(std::max(bx_, ex_)), units::toPixelsY(std::max(by_, ey_))))
                  .adjusted(-pad, -pad, pad, pad);
    widget()->setGeometry(r);
    widget()->update();
}

void Line::setThickness(int pixels) {
    // The thickness is at least 1. The geometry is redone because its padding depends on the
    // thickness.
    thickness_ = std::max(1, pixels);
    setPoints(bx_, by_, ex_, ey_);
}

class RectangleWidget : public QWidget {
public:
    explicit RectangleWidget(RectangleControl* owner) : owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        RectangleControl* r = owner_.get();
        if (!r) return;
        QPainter p(this);
        p.fillRect(rect(), toQColor(r->fill_));
        if (r->thickness_ > 0) {
            QPen pen(toQColor(r->line_));
            pen.setWidth(r->thickness_);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            int half = r->thickness_ / 2;
            // The outline is inset by half the pen width so the stroke falls within the widget.
            // The extra inset on the right and bottom is one pixel for an odd thickness and none
            // for an even one: thickness 3 adjusts by (1,1,-2,-2) and thickness 4 by (2,2,-2,-2).
            p.drawRect(rect().adjusted(half, half, -half - 1 + (r->thickness_ % 2 == 0), -half - 1 + (r->thickness_ % 2 == 0)));
        }
    }

private:
    Ref<RectangleControl> owner_;
};

RectangleControl::RectangleControl(std::string className) : Control(std::move(className), "rectangle") {
    auto* w = new RectangleWidget(this);
    setWidget(w);
    w->installEventFilter(new ClickFilter(w, Ref<Control>(this)));
    forwardInputEvents(w);
}

void RectangleControl::setFillColor(long color) {
    fill_ = color;
    widget()->update();
}

void RectangleControl::setLineColor(long color) {
    line_ = color;
    widget()->update();
}

void RectangleControl::setLineThickness(int pixels) {
    // A thickness of 0 draws the fill without an outline.
    thickness_ = std::max(0, pixels);
    widget()->update();
}

// A frame, without one unless its owner gives it a border.
class UserObjectWidget : public QFrame {
public:
    explicit UserObjectWidget(UserObject* owner) : owner_(owner) {}

protected:
    void resizeEvent(QResizeEvent* e) override {
        QFrame::resizeEvent(e);
        if (UserObject* u = owner_.get())
            u->trigger("resize", {0, units::toUnitsX(width()), units::toUnitsY(height())});
    }

private:
    Ref<UserObject> owner_;
};

UserObject::UserObject(std::string className) : Control(std::move(className), "userobject") {
    auto* w = new UserObjectWidget(this);
    setWidget(w);
    // The default size is given in units.
    w->resize(units::toPixelsX(1029), units::toPixelsY(584));
    forwardInputEvents(w);
}

void setBackgroundColor(VisualObject& object, long color) {
    // A control with a client widget is coloured there, otherwise its own widget. Window colours
    // plain widgets and Base colours edit fields.
    QWidget* w = object.clientWidget() ? object.clientWidget() : object.widget();
    if (!w) return;
    QPalette p = w->palette();
    p.setColor(QPalette::Window, toQColor(color));
    p.setColor(QPalette::Base, toQColor(color));
    w->setPalette(p);
    // Without automatic fill a plain widget would not paint its Window colour.
    w->setAutoFillBackground(true);
}

void setTextColor(VisualObject& object, long color) {
    QWidget* w = object.widget();
    if (!w) return;
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, toQColor(color));
    // WindowText colours labels and buttons, and Text colours edit fields.
    p.setColor(QPalette::Text, toQColor(color));
    w->setPalette(p);
}

}  // namespace runtime
