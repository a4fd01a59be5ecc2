#pragma once
// Small helpers shared by the visual runtime's files.
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QObject>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/ui/InputOrder.h"
#include "runtime/ui/VisualObject.h"

namespace runtime::detail {

inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

inline std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// `s` without the characters of `blanks` at both ends.
inline std::string trimmed(std::string_view s, std::string_view blanks = " \t") {
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(blanks);
    return std::string(s.substr(b, e - b + 1));
}

// The boxes a top-level window offers on its title bar, as the window manager is told them: with
// the customize hint it is offered only the functions named (without it, every function of the
// frame). A window manager may show a box all the same (openbox keeps close and minimise on every
// title bar); the window then keeps to its boxes itself (keepToBoxes, and a close it has no box for
// taken as its owner says).
inline void setTitleBarBoxes(QWidget* w, bool closeBox, bool minimizeBox, bool maximizeBox) {
    Qt::WindowFlags f = w->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    f.setFlag(Qt::WindowSystemMenuHint, closeBox);
    f.setFlag(Qt::WindowCloseButtonHint, closeBox);
    f.setFlag(Qt::WindowMinimizeButtonHint, minimizeBox);
    f.setFlag(Qt::WindowMaximizeButtonHint, maximizeBox);
    const bool shown = w->isVisible();
    w->setWindowFlags(f);
    if (shown) w->show();
}

// A minimise or maximise the window has no box for, made by the window manager all the same, is
// undone; from the event loop, not inside the window manager's change.
inline void keepToBoxes(QWidget* w, bool minimizeBox, bool maximizeBox) {
    if (!w->isVisible()) return;
    if (!(w->isMinimized() && !minimizeBox) && !(w->isMaximized() && !maximizeBox)) return;
    QPointer<QWidget> target(w);
    deferCall(w, [target] {
        if (target) target->showNormal();
    });
}

// A one-line field takes text pasted or dropped into it without its line breaks: those at its
// ends go, and each run of them inside becomes one blank, so the field holds what it shows.
inline QString withoutLineBreaks(const QString& text) {
    QString out;
    bool pendingBreak = false;
    for (QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            pendingBreak = !out.isEmpty();
            continue;
        }
        if (pendingBreak) out += QLatin1Char(' ');
        pendingBreak = false;
        out += c;
    }
    return out;
}

// A path no wider than `width`: its file's name whole behind as much of its folder's start and end
// as the rest holds, the folder's middle left out, as Windows' path ellipsis; a name too long for
// the room alone is cut at its end.
inline QString elidedPath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) return path;
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    if (cut <= 0) return metrics.elidedText(path, Qt::ElideRight, width);
    const QString name = path.mid(cut);  // with its separator
    const int folderRoom = width - metrics.horizontalAdvance(name);
    const QString folder = folderRoom > 0 ? metrics.elidedText(path.left(cut), Qt::ElideMiddle, folderRoom) : QString();
    if (!folder.isEmpty()) return folder + name;
    return metrics.elidedText(QString(QChar(0x2026)) + name, Qt::ElideRight, width);
}

// A field whose property "rux_keep_breaks" is true keeps them, for its own check to refuse.
inline void keepOneLine(QLineEdit* edit) {
    if (!edit || edit->property("rux_one_line").toBool()) return;
    edit->setProperty("rux_one_line", true);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) return;
        if (edit->property("rux_keep_breaks").toBool()) return;
        const int after = static_cast<int>(text.size()) - edit->cursorPosition();
        const QString flat = withoutLineBreaks(text);
        edit->setText(flat);
        // The cursor stays after what was pasted, as far from the end as it was.
        edit->setCursorPosition(std::max(0, static_cast<int>(flat.size()) - after));
    });
}

// Labels of a tree or list are one line: the field in which one is edited in place takes pasted
// text as a one-line field does.
class OneLineLabels : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        keepOneLine(qobject_cast<QLineEdit*>(editor));
        return editor;
    }
};

// Reports right-button presses on a widget (at the press position) without taking them.
class RightClicks : public QObject {
public:
    RightClicks(QObject* parent, std::function<void(QPoint)> fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            auto fn = fn_;  // the handler may delete this filter
            fn(static_cast<QMouseEvent*>(e)->position().toPoint());
        }
        return false;
    }

private:
    std::function<void(QPoint)> fn_;
};

// The focus to the widget after (or before) `from` in its window's Tab order that takes it.
inline void focusNextStop(QWidget* from, bool back) {
    if (!from) return;
    for (QWidget* n = back ? from->previousInFocusChain() : from->nextInFocusChain(); n && n != from;
         n = back ? n->previousInFocusChain() : n->nextInFocusChain())
        if (n->isVisible() && n->isEnabled() && (n->focusPolicy() & Qt::TabFocus) && !n->focusProxy()) {
            n->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
}

// A click on the chosen item edits its label once the time of a double click has passed: Qt
// waits for a second click and ends that wait only after the double click's signal. A script
// that opens a dialog on the double click runs the dialog's loop inside that signal, where the
// wait would run out and open the editor behind the dialog, for the keys typed after it. The wait
// ends before the signal, as a double click is never a click on the item.
template <class View>
class DoubleClickEditsNoLabel : public View {
public:
    using View::View;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // Ends the wait (Qt does so for an edit by double click, which these views never make) for
        // the item that the wait would edit.
        if (const QModelIndex current = this->currentIndex(); current.isValid())
            View::edit(current, QAbstractItemView::DoubleClicked, nullptr);
        View::mouseDoubleClickEvent(e);
    }
};

// A list or tree that holds no item shows its focus all the same: a dotted frame where its first
// item would stand, as Windows draws it, so that the keyboard's place is seen.
template <class View>
class EmptyFocusView : public View {
public:
    using View::View;

protected:
    // With no current item, End goes to the last item (Qt would go to the first).
    QModelIndex moveCursor(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers) override {
        if (action == QAbstractItemView::MoveEnd && !this->currentIndex().isValid() && this->model() &&
            this->model()->rowCount(this->rootIndex()) > 0)
            this->selectionModel()->setCurrentIndex(this->model()->index(0, 0, this->rootIndex()),
                                                    QItemSelectionModel::NoUpdate);
        return View::moveCursor(action, modifiers);
    }
    void paintEvent(QPaintEvent* e) override {
        View::paintEvent(e);
        if (!this->hasFocus() || !this->model() || this->model()->rowCount(this->rootIndex()) > 0) return;
        QPainter p(this->viewport());
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        const int h = std::max(this->fontMetrics().height() + 4, 18);
        p.drawRect(QRect(2, 2, this->viewport()->width() - 5, std::min(h, this->viewport()->height() - 5)));
    }
    void focusInEvent(QFocusEvent* e) override {
        View::focusInEvent(e);
        this->viewport()->update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        View::focusOutEvent(e);
        this->viewport()->update();
    }
};

// Shift+F10 and the Menu key ask for the focused item's context menu. Under X the Menu key comes
// twice, as a keyboard context-menu event and as the key itself, in either order; the pair is
// answered once. The answer is deferred: the second half of the pair, which comes right behind
// the first, is not answered again, and the keys typed after it wait for it and so reach the
// menu it shows. Installed on several widgets (a grid and its fields), it answers them as one.
// While `answers` says no, the widget's own menu comes, as for a right click: the Menu key's
// request goes on, and Shift+F10 asks for it in the same way.
class ContextKeys : public QObject {
public:
    ContextKeys(QObject* parent, std::function<void()> fn, std::function<bool()> answers = {})
        : QObject(parent), fn_(std::move(fn)), answers_(std::move(answers)) {}
    static bool isShiftF10(const QKeyEvent* k) {
        return k->key() == Qt::Key_F10 && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (isShiftF10(k)) return answers() ? answer() : askWidget(watched);
            if (k->key() != Qt::Key_Menu) return false;
            if (skipKey_) {
                skipKey_ = false;
                return true;
            }
            if (!answers()) return false;
            skipEvent_ = true;
            return answer();
        }
        if (e->type() == QEvent::ShortcutOverride) {
            // Taken here, before a window's shortcut could claim it.
            auto* k = static_cast<QKeyEvent*>(e);
            if (isShiftF10(k) || k->key() == Qt::Key_Menu) {
                e->accept();
                return true;
            }
            return false;
        }
        if (e->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
            if (skipEvent_) {
                skipEvent_ = false;
                return true;
            }
            if (!answers()) return false;
            skipKey_ = true;
            return answer();
        }
        return false;
    }

private:
    bool answers() const { return !answers_ || answers_(); }
    bool answer() {
        deferCall(this, fn_);
        return true;
    }
    // The widget's own menu, asked for as the Menu key asks: at its caret.
    bool askWidget(QObject* watched) {
        if (!watched->isWidgetType()) return false;
        QPointer<QWidget> w(static_cast<QWidget*>(watched));
        deferCall(w, [w] {
            if (!w || !w->isEnabled()) return;
            const QPoint at = w->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QContextMenuEvent asked(QContextMenuEvent::Keyboard, at, w->mapToGlobal(at));
            QCoreApplication::sendEvent(w, &asked);
        });
        return true;
    }
    std::function<void()> fn_;
    std::function<bool()> answers_;
    bool skipKey_ = false, skipEvent_ = false;
};

// The keys pressed in a list or tree: each is offered to `key` (Windows key code, flags 1 Shift,
// 2 Ctrl), which answers whether it took it; a Del key left over goes to `del`, which answers the
// same.
class KeyPresses : public QObject {
public:
    KeyPresses(QObject* parent, std::function<bool(int, int)> key, std::function<bool()> del)
        : QObject(parent), key_(std::move(key)), del_(std::move(del)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        auto key = key_;  // the calls may delete this filter
        auto del = del_;
        const int flags = (k->modifiers() & Qt::ShiftModifier ? 1 : 0) | (k->modifiers() & Qt::ControlModifier ? 2 : 0);
        if (key(virtualKeyOf(k->key()), flags)) return true;
        return k->key() == Qt::Key_Delete && del();
    }

private:
    std::function<bool(int, int)> key_;
    std::function<bool()> del_;
};

}  // namespace runtime::detail
