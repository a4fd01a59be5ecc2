#pragma once
// The data-window control's Qt side and the helpers its source files share; not for users of
// the control.
#include "runtime/ui/DataWindow.h"
#include "runtime/ui/detail/FieldText.h"
#include "runtime/ui/detail/UiHelpers.h"

#include "runtime/ui/Colors.h"
#include "runtime/ui/ReportPainter.h"
#include "runtime/ui/Units.h"
#include "runtime/ui/Window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QToolTip>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace runtime {
namespace dwdetail {

using detail::qs;

inline std::string lower(std::string_view s) { return detail::lowerAscii(s); }

inline std::string trim(std::string_view s) { return detail::trimmed(s); }

inline int toInt(std::string_view s, int fallback) {
    std::string t = trim(s);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && p == t.data() + t.size() && !t.empty() ? v : fallback;
}

inline QColor runtimeColor(long c) { return toQColor(c); }

// "Display\tdata/Display\tdata/" of drop-down and radio-button columns.
inline std::vector<std::pair<std::string, std::string>> codeTable(std::string_view values) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    while (pos < values.size()) {
        size_t end = values.find('/', pos);
        std::string_view entry = values.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!entry.empty()) {
            size_t tab = entry.find('\t');
            std::string display(entry.substr(0, tab));
            std::string data = tab == std::string_view::npos ? display : std::string(entry.substr(tab + 1));
            out.emplace_back(display, data);
        }
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return out;
}

// The printer's own orientation, before a data window set one.
QPageLayout::Orientation defaultPrintOrientation();

}  // namespace dwdetail
using namespace dwdetail;

// The Qt side: draws the rows (or the pages of the print preview) and carries the edit field.
class DataWindowView : public QAbstractScrollArea {
public:
    explicit DataWindowView(DataWindow* owner) : owner_(owner) {
        edit_ = new QLineEdit(viewport());
        edit_->setObjectName("editfield");
        edit_->setFrame(false);
        edit_->hide();
        detail::keepOneLine(edit_);
        detail::keepFieldText(edit_);
        combo_ = new QComboBox(viewport());
        combo_->setObjectName("editlist");
        combo_->hide();
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setMouseTracking(true);
        edit_->installEventFilter(this);
        combo_->installEventFilter(this);
    }
    QLineEdit* edit_;
    QComboBox* combo_;
    void keyboardMenu();
    double zoom() const {
        DataWindow* o = owner_.get();
        return o ? std::max(1, o->store().layout().zoom) / 100.0 : 1.0;
    }
    // What the header and the rows take as drawn at the zoom, in pixels.
    QSize rowsSize() const {
        DataWindow* o = owner_.get();
        if (!o) return {};
        const double z = zoom();
        return QSize(static_cast<int>(units::toPixelsX(o->contentWidth()) * z),
                     static_cast<int>((units::toPixelsY(o->headerHeight()) + o->rowCount() * units::toPixelsY(o->rowHeight())) * z));
    }
    void updateScrollBars() {
        DataWindow* o = owner_.get();
        if (!o) return;
        int h, w;
        if (o->showsPages()) {
            QSizeF page = pageSize();
            double z = o->previewZoom_ / 100.0;
            h = static_cast<int>((page.height() * z + kGap) * std::max(1, pages_) + kGap + kRuler);
            w = static_cast<int>(page.width() * z + 2 * kGap + kRuler);
        } else {
            const QSize rows = rowsSize();
            h = rows.height();
            w = rows.width();
        }
        verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
    }
    QSizeF pageSize() const {
        QPageLayout l = DataWindow::printer().pageLayout();
        if (DataWindow* o = owner_.get()) {
            if (o->orientation_ == 1) l.setOrientation(QPageLayout::Landscape);
            else if (o->orientation_ == 2) l.setOrientation(QPageLayout::Portrait);
            else l.setOrientation(defaultPrintOrientation());
        }
        return l.fullRectPixels(96).size();
    }
    int pages_ = 1;
    static constexpr int kGap = 16;
    static constexpr int kRuler = 20;

protected:
    void paintEvent(QPaintEvent*) override {
        DataWindow* o = owner_.get();
        if (!o) return;
        QPainter p(viewport());
        if (o->showsPages()) {
            paintPreview(p, *o);
            return;
        }
        p.fillRect(viewport()->rect(), Qt::white);
        double z = zoom();
        p.translate(-horizontalScrollBar()->value(), 0);
        p.scale(z, z);
        int header = units::toPixelsY(o->headerHeight());
        int rowH = std::max(1, units::toPixelsY(o->rowHeight()));
        double top = verticalScrollBar()->value() / z;
        long first = std::max(1L, static_cast<long>(top / rowH) + 1);
        long last = std::min(o->rowCount(), first + static_cast<long>(viewport()->height() / z / rowH) + 1);
        p.save();
        p.translate(0, header - top);
        if (first <= last) o->paintRows(p, first, last, z, static_cast<int>((first - 1) * rowH), true);
        p.restore();
        p.fillRect(QRectF(0, 0, units::toPixelsX(o->contentWidth()) + viewport()->width() / z, header),
                   QColor(0xF0, 0xF0, 0xF0));
        o->paintHeader(p, z);
        p.resetTransform();
        paintFocus(p, *o);
    }
    // The grid itself holding the focus (no cell's field shown: an empty list, a check box cell,
    // a drawing) shows where it is, so that the keyboard's place is seen.
    void paintFocus(QPainter& p, DataWindow& o) {
        if (!hasFocus()) return;
        const double z = zoom();
        const int header = static_cast<int>(units::toPixelsY(o.headerHeight()) * z);
        const int rowH = std::max(1, static_cast<int>(units::toPixelsY(o.rowHeight()) * z));
        QRect r;
        if (const QRect text = o.focusObject_.empty() ? QRect() : o.textRect(o.focusObject_); !text.isEmpty()) {
            r = text.adjusted(-3, -3, 3, 3);
        } else if (o.rowCount() < 1) {
            // Where the first row would stand.
            r = QRect(1, header + 1, viewport()->width() - 2, std::min(rowH, viewport()->height() - header - 2));
        } else if (o.presentation() == DataWindow::Presentation::Grid && o.row_ >= 1) {
            r = QRect(0, header + static_cast<int>((o.row_ - 1) * rowH) - verticalScrollBar()->value(),
                      viewport()->width(), rowH);
            for (const DataWindow::ColumnBox& b : o.columnBoxes())
                if (b.column == o.column_)
                    r = QRect(static_cast<int>(units::toPixelsX(b.x) * z) - horizontalScrollBar()->value(), r.y(),
                              static_cast<int>(units::toPixelsX(b.w) * z), rowH);
        } else {
            r = viewport()->rect();
        }
        r.adjust(1, 1, -1, -1);
        if (r.width() < 2 || r.height() < 2) return;
        // A dotted frame, as Windows draws a list's focus.
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    void paintPreview(QPainter& p, DataWindow& o) {
        p.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
        std::vector<std::pair<long, long>> pages;
        QPrinter& pr = DataWindow::printer();
        o.preparePrinter(pr);
        std::optional<ReportPainter> report;
        if (o.isReport()) {
            report.emplace(o.store());
            pages_ = report->paginate(pr);
            pages.assign(static_cast<size_t>(pages_), {0, 0});
        } else {
            pages_ = o.layoutPages(pr, pages);
        }
        QSizeF page = pageSize();
        double z = o.previewZoom_ / 100.0;
        int dx = -horizontalScrollBar()->value(), dy = -verticalScrollBar()->value();
        int left = kRuler + kGap, top = kRuler + kGap;
        QRectF paint = pr.pageLayout().paintRectPixels(96);
        for (size_t i = 0; i < pages.size(); ++i) {
            QRectF r(left + dx, top + dy + i * (page.height() * z + kGap), page.width() * z, page.height() * z);
            if (r.bottom() < 0 || r.top() > viewport()->height()) continue;
            p.fillRect(r, Qt::white);
            p.setPen(Qt::black);
            p.drawRect(r);
            p.save();
            p.translate(r.topLeft());
            p.scale(z, z);
            p.translate(paint.topLeft());
            if (report) {
                report->paintPage(p, static_cast<int>(i) + 1);
                p.restore();
                continue;
            }
            o.paintHeader(p, 1);
            p.translate(0, units::toPixelsY(o.headerHeight()));
            if (pages[i].first <= pages[i].second)
                o.paintRows(p, pages[i].first, pages[i].second, 1,
                            static_cast<int>((pages[i].first - 1) * units::toPixelsY(o.rowHeight())), false);
            p.restore();
        }
        if (o.preview_ && o.rulers_) {
            // Inch rulers along the top and the left, following the zoom.
            QColor face(0xF0, 0xF0, 0xF0);
            p.fillRect(QRect(0, 0, viewport()->width(), kRuler), face);
            p.fillRect(QRect(0, 0, kRuler, viewport()->height()), face);
            p.setPen(Qt::black);
            double step = 96 * z / 8;
            for (int t = 0; left + dx + t * step < viewport()->width(); ++t) {
                int x = static_cast<int>(left + dx + t * step);
                int len = t % 8 == 0 ? kRuler - 4 : t % 4 == 0 ? 10 : 5;
                p.drawLine(x, kRuler - len, x, kRuler);
                if (t % 8 == 0) p.drawText(x + 2, 10, QString::number(t / 8));
            }
            for (int t = 0; top + dy + t * step < viewport()->height(); ++t) {
                int y = static_cast<int>(top + dy + t * step);
                if (y < kRuler) continue;
                int len = t % 8 == 0 ? kRuler - 4 : t % 4 == 0 ? 10 : 5;
                p.drawLine(kRuler - len, y, kRuler, y);
            }
            p.drawLine(kRuler, kRuler, viewport()->width(), kRuler);
            p.drawLine(kRuler, kRuler, kRuler, viewport()->height());
        }
    }
    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        updateScrollBars();
        if (DataWindow* o = owner_.get()) o->showEditor();
    }
    void scrollContentsBy(int, int) override {
        viewport()->update();
        if (DataWindow* o = owner_.get(); o && !o->scrollingToEditor_) o->showEditor();
    }
    // The control given the focus (by a script, a click or Tab) passes it on to the current cell's
    // field, so what the user types next goes into that cell.
    void focusInEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusInEvent(e);
        viewport()->update();
        if (edit_->isVisible()) edit_->setFocus(e->reason());
        else if (combo_->isVisible()) combo_->setFocus(e->reason());
    }
    // A point of the viewport in the layout's unzoomed pixels, below the header.
    QPoint layoutPoint(QPointF at) const {
        DataWindow* o = owner_.get();
        const double z = zoom();
        const int header = o ? units::toPixelsY(o->headerHeight()) : 0;
        return QPoint(static_cast<int>((at.x() + horizontalScrollBar()->value()) / z),
                      static_cast<int>((at.y() + verticalScrollBar()->value()) / z) - header);
    }
    bool viewportEvent(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            DataWindow* o = owner_.get();
            const std::string whole = o && !o->showsPages() ? o->elidedTextAt(help->pos()) : std::string();
            if (whole.empty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), qs(whole), viewport());
            return true;
        }
        return QAbstractScrollArea::viewportEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusOutEvent(e);
        viewport()->update();
    }
    void mousePressEvent(QMouseEvent* e) override {
        DataWindow* o = owner_.get();
        if (!o) return;
        if (e->button() == Qt::LeftButton && !o->showsPages() && o->scrollTextClick(layoutPoint(e->position()))) return;
        o->mouse(0, e->position().toPoint(), e->button());
    }
    // Over a text box the wheel scrolls its text, three lines a notch.
    void wheelEvent(QWheelEvent* e) override {
        if (DataWindow* o = owner_.get(); o && !o->showsPages()) {
            const std::string box = o->scrollTextAt(layoutPoint(e->position()));
            if (!box.empty()) {
                for (const TextLayout& t : o->store().layout().texts)
                    if (t.name == box) o->scrollText(box, -e->angleDelta().y() * 3 * o->textLineHeight(t) / 120);
                e->accept();
                return;
            }
        }
        QAbstractScrollArea::wheelEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (DataWindow* o = owner_.get()) o->mouse(1, e->position().toPoint(), e->button());
    }
    // Tab and Shift+Tab on the grid itself (a check box cell, an empty list) go from cell to cell
    // as in a cell's field, before Qt would take them to the window's next control.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Shortcut) {
            auto* key = static_cast<QShortcutEvent*>(e);
            if (DataWindow* o = owner_.get(); o && o->accessKeyPressed(key->shortcutId(), key->isAmbiguous())) return true;
        }
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
                !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                keyPressEvent(k);
                return true;
            }
        }
        return QAbstractScrollArea::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // The owner's script sees a key pressed on the grid itself (no cell's field shown) first;
        // 1 takes it.
        if (DataWindow* o = owner_.get(); o && o->hasEvent("key") && !belongsToWindow(e)) {
            const int flags = (e->modifiers() & Qt::ShiftModifier ? 1 : 0) | (e->modifiers() & Qt::ControlModifier ? 2 : 0);
            if (o->trigger("key", {virtualKeyOf(e->key()), flags}).toInt() == 1) return;
            if (!owner_) return;
        }
        if (DataWindow* o = owner_.get(); o && e->modifiers() == Qt::NoModifier && o->scrollTextKey(e->key())) return;
        if (!navigate(e)) QAbstractScrollArea::keyPressEvent(e);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        const bool field = watched == edit_ || watched == combo_ || (watched && watched == combo_->lineEdit());
        // A right click on the field being edited is the data window's, as on any of its cells: its
        // rbuttondown, and no menu of the field's own where a script answers it.
        if (field && e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            if (DataWindow* o = owner_.get())
                o->fieldRightPressed(static_cast<QWidget*>(watched)->mapTo(
                    viewport(), static_cast<QMouseEvent*>(e)->position().toPoint()));
            return false;
        }
        if (field && e->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Mouse) {
            DataWindow* o = owner_.get();
            return o && o->hasEvent("rbuttondown");
        }
        if (e->type() == QEvent::KeyPress && (watched == edit_ || watched == combo_)) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Not the field's: passed on to the window around the grid.
            if (belongsToWindow(k)) {
                k->ignore();
                return true;
            }
            return navigate(k, watched == combo_);
        }
        if (e->type() == QEvent::Paint && (watched == edit_ || watched == combo_) && !inPaintEvent_) {
            // Raised before the field draws itself, so a script can read the selection it shows;
            // a repaint the script itself causes does not raise it again.
            if (DataWindow* o = owner_.get()) {
                inPaintEvent_ = true;
                struct Reset {
                    bool& flag;
                    ~Reset() { flag = false; }
                } reset{inPaintEvent_};
                o->trigger("editpainted");
            }
        }
        return QAbstractScrollArea::eventFilter(watched, e);
    }
    // The focus to the control before or after this one, passing by the data window's own
    // fields, as the Tab key does between the controls of a window.
    void leave(bool forward) {
        // Within what Qt's own Tab key keeps to: the window, or a sheet of the frame.
        QWidget* host = this;
        while (host->parentWidget() && !host->isWindow() && host->windowType() != Qt::SubWindow)
            host = host->parentWidget();
        for (QWidget* n = forward ? nextInFocusChain() : previousInFocusChain(); n && n != this;
             n = forward ? n->nextInFocusChain() : n->previousInFocusChain()) {
            if (isAncestorOf(n) || !host->isAncestorOf(n)) continue;
            if (n->isVisible() && n->isEnabled() && (n->focusPolicy() & Qt::TabFocus) && !n->focusProxy()) {
                n->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return;
            }
        }
    }
    // `inList`: the key came to a drop-down cell's list, where the arrow keys choose the entry
    // before or after (and with Alt open the list), as in any drop-down list.
    // Keys that belong to the window around the grid: Ctrl+Tab and Ctrl+PgUp/PgDn choose a tab
    // page, and are passed on untouched (a drop-down cell would take Ctrl+PgDn as its next entry).
    static bool belongsToWindow(const QKeyEvent* e) {
        if (!(e->modifiers() & Qt::ControlModifier)) return false;
        switch (e->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: return true;
        default: return false;
        }
    }
    bool navigate(QKeyEvent* e, bool inList = false) {
        DataWindow* o = owner_.get();
        if (!o) return false;
        if (belongsToWindow(e)) return false;
        switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (inList) return false;
            long target = o->row_ + (e->key() == Qt::Key_Up ? -1 : 1);
            if (target >= 1 && target <= o->rowCount()) o->scrollToRow(target);
            return true;
        }
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            const bool forward = e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier);
            // The columns of the current row that can be edited there, by tab order.
            std::vector<std::pair<int, int>> order;
            for (const DataWindow::ColumnBox& b : o->columnBoxes())
                if (o->tabSequence(b.column) > 0 && (o->row_ < 1 || o->isEditable(o->row_, b.column)))
                    order.emplace_back(o->tabSequence(b.column), b.column);
            std::sort(order.begin(), order.end());
            // The cell after (or before) the current one, which itself may be out of the order.
            const std::pair<int, int> now{o->column_ > 0 ? o->tabSequence(o->column_) : 0, o->column_};
            long i = forward ? std::upper_bound(order.begin(), order.end(), now) - order.begin()
                             : std::lower_bound(order.begin(), order.end(), now) - order.begin() - 1;
            // Past the row's last cell, or before its first, the key moves on to the window's next
            // or previous control, the text being typed taken first; Up and Down change rows.
            if (o->rowCount() < 1 || i < 0 || i >= static_cast<long>(order.size())) {
                if (o->editorDirty() && o->acceptText() != 1) return true;
                leave(forward);
                return true;
            }
            if (o->setColumn(order[static_cast<size_t>(i)].second) == 1) {
                // As in any form, the field that Tab comes to has its text chosen, so that what is
                // typed next takes its place: in a drop-down with an edit line, the first letters
                // of the entry wanted.
                if (!edit_->isHidden()) edit_->selectAll();
                else if (!combo_->isHidden() && combo_->lineEdit()) combo_->lineEdit()->selectAll();
            }
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (o->editorDirty()) {
                // A refused text keeps the key and the focus. In a form the key then goes on to the
                // window's default button at once, as from any one-line field; in a grid it only
                // takes the cell.
                if (o->acceptText() != 1) return true;
                return o->presentation() == DataWindow::Presentation::Grid;
            }
            return false;
        case Qt::Key_Space:
            if (QApplication::focusWidget() == this && o->row_ > 0 && o->column_ > 0) {
                o->toggleValue(o->row_, o->column_, -1);
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    Ref<DataWindow> owner_;
    bool inPaintEvent_ = false;
};

}  // namespace runtime
