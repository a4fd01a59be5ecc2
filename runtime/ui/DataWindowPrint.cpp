// The data-window control's drawing and printing.
#include "runtime/ui/DataWindow.h"
#include "runtime/ui/Pictures.h"
#include "runtime/ui/PrintFailure.h"

#include "runtime/core/EventQueue.h"
#include "runtime/ui/ReportPainter.h"
#include "runtime/ui/detail/DataWindowView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace runtime {
namespace {

// Process-wide print settings shared by every data window through printerState(): the printer that
// printer() creates on first use, an optional handler that replaces the print dialog, and the
// orientation and copies recorded after the last setup, which preparePrinter and print fall back
// on.
struct PrinterState {
    std::unique_ptr<QPrinter> printer;
    // When set, printSetup calls it instead of showing the toolkit's print dialog and returns its
    // result unchanged.
    std::function<int(QPrinter&)> setupHandler;
    QPageLayout::Orientation defaultOrientation = QPageLayout::Portrait;
    int defaultCopies = 1;  // as the printer's setup left them
    std::string failure;  // why the last print could not start; empty when it did
};

// A function-local static: it is built on the first call and shared by every data window for the
// rest of the run.
PrinterState& printerState() {
    static PrinterState s;
    return s;
}

// Why a print to this printer cannot start, in the user's words.
std::string failureOf(const QPrinter& pr) {
    // The cases are tried in order, so a named output file is reported even when a printer name is
    // also set.
    if (!pr.outputFileName().isEmpty())
        return "the file " + pr.outputFileName().toStdString() +
               " cannot be written. Choose Setup... and name another file.";
    if (pr.printerName().isEmpty())
        return "no printer is set up on this computer. Choose Setup... to print to a PDF file instead, or set up "
               "a printer.";
    return "the printer " + pr.printerName().toStdString() +
           " does not answer. Check it, or choose Setup... to print elsewhere or to a PDF file.";
}

// A printer whose print failed may stay busy, refusing every later setting; it is made anew in
// the same place (references to it stay good) with the settings the user chose.
void renewPrinter(QPrinter& pr) {
    // Each setting is read before the destructor runs, since the old object is gone once it has.
    const QString name = pr.printerName(), file = pr.outputFileName();
    const QPrinter::OutputFormat format = pr.outputFormat();
    const QPageLayout layout = pr.pageLayout();
    const QPrinter::ColorMode color = pr.colorMode();
    const bool fullPage = pr.fullPage();
    pr.~QPrinter();
    new (&pr) QPrinter(QPrinter::HighResolution);
    pr.setOutputFormat(format);
    // A printer name is set again only for native output that had one; PDF output keeps just its
    // file name.
    if (format == QPrinter::NativeFormat && !name.isEmpty()) pr.setPrinterName(name);
    pr.setOutputFileName(file);
    pr.setPageLayout(layout);
    pr.setColorMode(color);
    pr.setFullPage(fullPage);
}

// Both Active and Error count as busy; print and printSetup renew the printer in either state
// before using it.
bool isBusy(const QPrinter& pr) { return pr.printerState() == QPrinter::Active || pr.printerState() == QPrinter::Error; }

}  // namespace

// Cleared at the start of each print and set only when the painter could not begin, so it stays
// empty after a cancel or a rejected edit, though print returns -1 then too.
std::string lastPrintFailure() { return printerState().failure; }

QPageLayout::Orientation dwdetail::defaultPrintOrientation() { return printerState().defaultOrientation; }

// --- Painting ----------------------------------------------------------------------------------

namespace {

// Starts from the given font and changes only what the style sets: an empty face keeps the family,
// a size of 0 keeps the size, a positive size is in points and a negative one in pixels (-14 gives
// 14 pixels). Bold, italic and underline are always taken from the style.
QFont styledFont(const TextStyle& st, QFont f) {
    if (!st.fontFace.empty()) f.setFamily(qs(st.fontFace));
    if (st.fontSize > 0) f.setPointSize(st.fontSize);
    if (st.fontSize < 0) f.setPixelSize(-st.fontSize);
    f.setBold(st.bold);
    f.setItalic(st.italic);
    f.setUnderline(st.underline);
    return f;
}

// Styles are keyed by lowercase name, so the lookup ignores case; null when the text has no style.
const TextStyle* styleOf(const DataLayout& layout, const std::string& name) {
    auto it = layout.textStyles.find(lower(name));
    return it == layout.textStyles.end() ? nullptr : &it->second;
}

// A text is a scroll box only when it has a style that is visible, wraps and scrolls.
bool isScrollBox(const TextStyle* st) { return st && st->visible && st->wrap && st->scroll; }

}  // namespace

// The bar is the style's scroll-bar width but at most half the box; the text area is inset 3
// pixels at the sides and 2 at top and bottom, beside the bar. With a box 200 wide and a 16-pixel
// bar, the text area is 200 - 16 - 6 = 178 wide.
DataWindow::ScrollBox DataWindow::scrollBox(const TextLayout& t, int top) const {
    ScrollBox b;
    b.box = QRect(units::toPixelsX(t.x), top + units::toPixelsY(t.y), units::toPixelsX(t.width),
                  units::toPixelsY(t.height));
    b.bar = std::min(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), b.box.width() / 2);
    b.text = b.box.adjusted(3, 2, -b.bar - 3, -2);
    return b;
}

// How far the text can scroll: its wrapped height minus the visible height, never below 0. A
// 120-pixel text in a 50-pixel area gives 70. The measure is cached per lowercase name and redone
// only when the width, font key or text changes.
int DataWindow::textScrollRange(const TextLayout& t, const ScrollBox& b) const {
    const TextStyle* st = styleOf(store_->layout(), t.name);
    if (!st || b.text.width() <= 0) return 0;
    const QFont f = styledFont(*st, widget() ? widget()->font() : QApplication::font());
    MeasuredText& m = measured_[lower(t.name)];
    if (m.width != b.text.width() || m.font != f.key() || m.text != t.text) {
        m.text = t.text;
        m.width = b.text.width();
        m.font = f.key();
        // A height of 2^24 leaves the wrap unbounded, so boundingRect reports the whole wrapped
        // height.
        m.height = QFontMetrics(f)
                       .boundingRect(QRect(0, 0, b.text.width(), 1 << 24), Qt::AlignTop | Qt::TextWordWrap, qs(t.text))
                       .height();
    }
    return std::max(0, m.height - b.text.height());
}

// Both paintText and scrollTextClick use this option, so what is drawn and what a click hits
// agree. The stored offset is clamped to the current range without being written back, so text
// that has shrunk still shows a valid slider.
QStyleOptionSlider DataWindow::scrollBar(const TextLayout& t, const ScrollBox& b) const {
    const int range = textScrollRange(t, b);
    auto scrolled = textScroll_.find(lower(t.name));
    QStyleOptionSlider bar;
    bar.orientation = Qt::Vertical;
    bar.rect = QRect(b.box.right() - b.bar, b.box.top() + 1, b.bar, b.box.height() - 2);
    bar.minimum = 0;
    bar.maximum = range;
    bar.pageStep = std::max(1, b.text.height());
    bar.singleStep = textLineHeight(t);
    bar.sliderPosition = bar.sliderValue =
        std::clamp(scrolled == textScroll_.end() ? 0 : scrolled->second, 0, range);
    // Nothing to scroll leaves the bar drawn disabled.
    bar.state = range > 0 ? QStyle::State_Enabled : QStyle::State_None;
    bar.subControls = QStyle::SC_All;
    if (widget()) bar.palette = widget()->palette();
    return bar;
}

// At least 1, so it always serves as a scroll step.
int DataWindow::textLineHeight(const TextLayout& t) const {
    const TextStyle* st = styleOf(store_->layout(), t.name);
    const QFont base = widget() ? widget()->font() : QApplication::font();
    return std::max(1, QFontMetrics(st ? styledFont(*st, base) : base).lineSpacing());
}

// Keys scroll only the first detail scroll box, and only when there is at most one row. A page is
// the visible height less one line, so one line stays in view. Home and End pass 2^30 either way,
// which scrollText clamps to 0 or the range. Any other key returns false for the caller.
bool DataWindow::scrollTextKey(int key) {
    const std::string name = firstScrollText();
    if (name.empty() || rowCount() > 1) return false;
    for (const TextLayout& t : store_->layout().texts) {
        if (lower(t.name) != lower(name)) continue;
        const int line = textLineHeight(t), page = std::max(line, scrollBox(t, 0).text.height() - line);
        switch (key) {
        case Qt::Key_Up: scrollText(name, -line); return true;
        case Qt::Key_Down: scrollText(name, line); return true;
        case Qt::Key_PageUp: scrollText(name, -page); return true;
        case Qt::Key_PageDown: scrollText(name, page); return true;
        case Qt::Key_Home: scrollText(name, -(1 << 30)); return true;
        case Qt::Key_End: scrollText(name, 1 << 30); return true;
        default: return false;
        }
    }
    return false;
}

bool DataWindow::scrollTextClick(QPoint at) {
    const std::string name = scrollTextAt(at);
    if (name.empty()) return false;
    // Every row lays its boxes out at the same offsets, so the point is taken into the first row's
    // coordinates and scrollBox(t, 0) applies.
    const int rowH = std::max(1, units::toPixelsY(rowHeight()));
    const QPoint inRow(at.x(), at.y() % rowH);
    for (const TextLayout& t : store_->layout().texts) {
        if (lower(t.name) != lower(name)) continue;
        const ScrollBox b = scrollBox(t, 0);
        QStyleOptionSlider bar = scrollBar(t, b);
        if (!bar.rect.contains(inRow)) return false;  // a click in the text is the data window's
        const QPoint onBar = inRow - bar.rect.topLeft();
        // The style hit-tests a scroll bar from its own top left corner, as it draws it.
        bar.rect.moveTo(0, 0);
        const int line = bar.singleStep, page = std::max(line, b.text.height() - line);
        switch (QApplication::style()->hitTestComplexControl(QStyle::CC_ScrollBar, &bar, onBar, widget())) {
        case QStyle::SC_ScrollBarSubLine: scrollText(name, -line); return true;
        case QStyle::SC_ScrollBarAddLine: scrollText(name, line); return true;
        case QStyle::SC_ScrollBarSubPage: scrollText(name, -page); return true;
        case QStyle::SC_ScrollBarAddPage: scrollText(name, page); return true;
        // A click on the slider or another part is still taken, without scrolling.
        default: return true;
        }
    }
    return false;
}

// Adds the pixels to the stored offset, clamped to 0 through the range: at 60 with a range of 70,
// +50 gives 70. Returns false when the name is not a scroll box or the offset does not change, and
// repaints only when it does.
bool DataWindow::scrollText(const std::string& name, int pixels) {
    for (const TextLayout& t : store_->layout().texts) {
        if (lower(t.name) != lower(name) || !isScrollBox(styleOf(store_->layout(), t.name))) continue;
        // The first scroll of a text makes its entry, starting at 0.
        int& at = textScroll_[lower(t.name)];
        const int now = std::clamp(at + pixels, 0, textScrollRange(t, scrollBox(t, 0)));
        if (now == at) return false;
        at = now;
        if (widget()) widget()->update();
        if (auto* view = dynamic_cast<DataWindowView*>(widget())) view->viewport()->update();
        return true;
    }
    return false;
}

// The row is the point's y over the row height, kept at least 1 pixel to avoid a division by zero;
// a point outside the rows gives an empty name. The first detail scroll box in layout order that
// holds the point wins.
std::string DataWindow::scrollTextAt(QPoint at) const {
    const int rowH = std::max(1, units::toPixelsY(rowHeight()));
    const int row = at.y() / rowH;
    if (row < 0 || row >= rowCount()) return {};
    const QPoint inRow(at.x(), at.y() - row * rowH);
    for (const TextLayout& t : store_->layout().texts)
        if (lower(t.band) == "detail" && isScrollBox(styleOf(store_->layout(), t.name)) &&
            scrollBox(t, 0).box.contains(inRow))
            return t.name;
    return {};
}

// Empty when the detail band holds no scroll box.
std::string DataWindow::firstScrollText() const {
    for (const TextLayout& t : store_->layout().texts)
        if (lower(t.band) == "detail" && isScrollBox(styleOf(store_->layout(), t.name))) return t.name;
    return {};
}

void DataWindow::paintText(QPainter& p, const TextLayout& t, int top) const {
    const auto& styles = store_->layout().textStyles;
    auto it = styles.find(lower(t.name));
    QRect r(units::toPixelsX(t.x), top + units::toPixelsY(t.y), units::toPixelsX(t.width),
            units::toPixelsY(t.height));
    // A label's access key is underlined on the screen; a page or a print shows the text alone.
    const int key = !showsAccessKey(t.name, 0) ? 0
                    : dynamic_cast<QWidget*>(p.device()) ? Qt::TextShowMnemonic
                                                          : Qt::TextHideMnemonic;
    // A text without a style is drawn plainly: left and vertically centred.
    if (it == styles.end()) {
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | key, qs(t.text));
        return;
    }
    const TextStyle& st = it->second;
    // An invisible style draws nothing, not even its background or border.
    if (!st.visible) return;
    // Paired with the restore at the end, so this text's font, pen and translation never reach the
    // next text drawn.
    p.save();
    if (st.background >= 0) p.fillRect(r, runtimeColor(st.background));
    if (!st.picture.empty()) {
        const std::string file = findPictureFile(st.picture);
        // The picture is looked up first; when it is not found, its name is used as the path.
        p.drawPixmap(r, QPixmap(qs(file.empty() ? st.picture : file)));
    }
    // The style is laid over the painter's current font, so anything it leaves unset comes from
    // the caller.
    p.setFont(styledFont(st, p.font()));
    if (st.border) {
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    p.setPen(runtimeColor(st.color));
    const Qt::Alignment h = st.centered ? Qt::AlignHCenter : Qt::AlignLeft;
    if (isScrollBox(&st)) {
        // As an edit box shows a long text: the lines scrolled to, beside a scroll bar.
        const ScrollBox b = scrollBox(t, top);
        const int range = textScrollRange(t, b);
        auto scrolled = textScroll_.find(lower(t.name));
        const int offset = std::clamp(scrolled == textScroll_.end() ? 0 : scrolled->second, 0, range);
        p.save();
        p.setClipRect(b.text, Qt::IntersectClip);
        // The rectangle starts offset pixels higher and grows by as much, so the wrapped text sits
        // scrolled while the clip hides what is above. With an offset of 30 it starts 30 pixels
        // above the text area.
        p.drawText(QRect(b.text.left(), b.text.top() - offset, b.text.width(), b.text.height() + offset),
                   Qt::AlignTop | h | Qt::TextWordWrap, qs(t.text));
        p.restore();
        // The style lays a scroll bar's parts out from its own top left corner.
        QStyleOptionSlider bar = scrollBar(t, b);
        // Undone by the outer restore at the end of the method.
        p.translate(bar.rect.topLeft());
        bar.rect.moveTo(0, 0);
        QApplication::style()->drawComplexControl(QStyle::CC_ScrollBar, &bar, &p, widget());
    } else if (st.wrap)
        p.drawText(r, Qt::AlignTop | h | Qt::TextWordWrap | key, qs(t.text));
    else
        p.drawText(r, (st.top ? Qt::AlignTop : Qt::AlignVCenter) | h | Qt::TextDontClip | key, qs(t.text));
    p.restore();
}

// In a grid, each column box gets a bold heading: the text of the text named after the column plus
// "_t", or else the column's name. Then every other header-band text is drawn in the plain font.
// The second parameter is unused.
void DataWindow::paintHeader(QPainter& p, double) const {
    p.save();
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    const auto& cols = store_->layout().columns;
    if (presentation_ == Presentation::Grid) {
        int h = units::toPixelsY(headerHeight());
        for (const ColumnBox& b : columnBoxes()) {
            // Column numbers in a box are 1-based.
            std::string name = cols[static_cast<size_t>(b.column - 1)].name;
            std::string heading = name;
            // The loop does not stop at a match, so the last matching text in layout order gives
            // the heading.
            for (const TextLayout& t : store_->layout().texts)
                if (lower(t.name) == lower(name) + "_t") heading = t.text;
            QRect r(units::toPixelsX(b.x), 0, units::toPixelsX(b.w), h);
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, qs(heading));
            p.setPen(QColor(0xC0, 0xC0, 0xC0));
            p.drawLine(r.topRight(), r.bottomRight());
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.setPen(Qt::black);
        }
    }
    f.setBold(false);
    p.setFont(f);
    for (const TextLayout& t : store_->layout().texts) {
        if (lower(t.band) != "header") continue;
        bool heading = false;
        for (const ColumnLayout& c : cols)
            if (lower(t.name) == lower(c.name) + "_t") heading = true;
        // In a grid those texts are already drawn as headings; any other presentation draws them
        // where the layout places them.
        if (heading && presentation_ == Presentation::Grid) continue;
        paintText(p, t, 0);
    }
    p.restore();
}

// Draws rows first through last, numbered from 1, each at (row - 1) times the row height: the
// detail texts first, then the column boxes over them. With selection set, selected rows get a
// blue fill and white column text; printing passes false.
void DataWindow::paintRows(QPainter& p, long first, long last, double, int topY, bool selection) const {
    int rowH = units::toPixelsY(rowHeight());
    std::vector<ColumnBox> boxes = columnBoxes();
    int width = units::toPixelsX(contentWidth());
    for (long row = first; row <= last; ++row) {
        int y = static_cast<int>((row - 1) * rowH) - topY + topY;
        QRect rowRect(0, y, width, rowH);
        bool sel = selection && isSelected(row);
        if (sel) p.fillRect(rowRect, QColor(0x33, 0x66, 0xCC));
        for (const TextLayout& t : store_->layout().texts) {
            if (lower(t.band) != "detail") continue;
            p.setPen(Qt::black);
            paintText(p, t, y);
        }
        for (const ColumnBox& b : boxes) {
            QRect r(units::toPixelsX(b.x), y + units::toPixelsY(b.y), units::toPixelsX(b.w), units::toPixelsY(b.h));
            std::string bg = columnAttributeText(row, b.column, "background.color");
            // No fill when the row is selected, the attribute is empty, or it holds the same value
            // toInt falls back to here.
            if (!sel && !bg.empty() && bg != "16777215") p.fillRect(r, runtimeColor(toInt(bg, 16777215)));
            // A bordered column looks like a text field whether it holds text or not; the edit field
            // that takes over the cell sits inside this line.
            if (toInt(columnAttributeText(row, b.column, "border"), 0) != 0) {
                p.setPen(QColor(0x80, 0x80, 0x80));
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
            long fg = toInt(columnAttributeText(row, b.column, "color"), 0);
            p.setPen(sel ? QColor(Qt::white) : runtimeColor(fg));
            std::string style = editStyle(b.column);
            std::string data = expressionValueText(store_->getItem(row, b.column));
            // The on value comes from the row-0 attribute, and the check mark is drawn only when
            // the data text equals it exactly. The box is at most 12 pixels and 4 less than the
            // cell's height, centred, 3 pixels from the left.
            if (style == "checkbox") {
                std::string on = columnAttributeText(0, b.column, "checkbox.on");
                if (on.empty()) on = std::string(1, '1');  // not a literal: gcc 12 warns falsely on it here
                int s = std::min(r.height() - 4, 12);
                QRect box(r.left() + 3, r.top() + (r.height() - s) / 2, s, s);
                p.drawRect(box);
                if (data == on) {
                    p.drawLine(box.topLeft() + QPoint(2, s / 2), box.bottomLeft() + QPoint(s / 2, -2));
                    p.drawLine(box.bottomLeft() + QPoint(s / 2, -2), box.topRight() + QPoint(-2, 2));
                }
                // The box's own text ("checkbox.text") stands to its right.
                std::string text = rawAttribute(b.column, "checkbox.text");
                // The same access-key rule as paintText: underlined on a screen, hidden on a page
                // or print.
                const int key = !showsAccessKey("", b.column)                ? 0
                                : dynamic_cast<QWidget*>(p.device()) ? Qt::TextShowMnemonic
                                                                      : Qt::TextHideMnemonic;
                if (!text.empty())
                    p.drawText(QRect(box.right() + 5, r.top(), std::max(0, r.right() - box.right() - 5), r.height()),
                               Qt::AlignVCenter | Qt::AlignLeft | key, qs(text));
            } else if (style == "radiobuttons") {
                // Each code-table entry gets a circle and its display text, laid left to right;
                // the circle is filled when the entry's value equals the data. Each step moves the
                // circle width plus the text width plus 12 pixels.
                int x = r.left() + 3;
                for (auto& [display, value] : codeTable(rawAttribute(b.column, "values"))) {
                    int s = std::min(r.height() - 4, 12);
                    QRect c(x, r.top() + (r.height() - s) / 2, s, s);
                    p.drawEllipse(c);
                    if (value == data) p.drawEllipse(c.adjusted(3, 3, -3, -3));
                    int tw = p.fontMetrics().horizontalAdvance(qs(display));
                    p.drawText(QRect(x + s + 3, r.top(), tw + 2, r.height()), Qt::AlignVCenter, qs(display));
                    x += s + tw + 12;
                }
            } else {
                // A number shown through a drop-down's code table is a name: it reads from the left.
                Qt::Alignment align = store_->getItem(row, b.column).isNumber() && !isDropDown(style)
                                          ? Qt::AlignRight
                                          : Qt::AlignLeft;
                QString text = qs(displayText(row, b.column));
                // The width less 6 matches the 3-pixel padding drawn on each side.
                if (rawAttribute(b.column, "elide") == "middle")
                    text = p.fontMetrics().elidedText(text, Qt::ElideMiddle, r.width() - 6);
                p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | align, text);
            }
            if (presentation_ == Presentation::Grid) {
                p.setPen(QColor(0xE0, 0xE0, 0xE0));
                p.drawLine(r.topRight(), r.bottomRight());
            }
        }
        if (presentation_ == Presentation::Grid) {
            p.setPen(QColor(0xE0, 0xE0, 0xE0));
            p.drawLine(rowRect.bottomLeft(), rowRect.bottomRight());
        }
    }
}

// --- Printing ----------------------------------------------------------------------------------

QPrinter& DataWindow::printer() {
    // Made on first use at high resolution; its starting orientation is the default until
    // printSetup records another.
    PrinterState& s = printerState();
    if (!s.printer) {
        s.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        s.defaultOrientation = s.printer->pageLayout().orientation();
    }
    return *s.printer;
}

void DataWindow::setPrintSetupHandler(std::function<int(QPrinter&)> handler) {
    printerState().setupHandler = std::move(handler);
}

// Returns the handler's result, or 1 when the dialog is accepted and -1 otherwise. The orientation
// and copies left on the printer are recorded as defaults either way, even after a cancel.
int DataWindow::printSetup() {
    int r;
    if (isBusy(printer())) renewPrinter(printer());
    // The setup shows the printer's own number of copies, not those of the last print.
    printer().setCopyCount(printerState().defaultCopies);
    if (auto handler = printerState().setupHandler) {
        r = handler(printer());
    } else {
        QPrintDialog dialog(&printer(), QApplication::activeWindow());
        r = dialog.exec() == QDialog::Accepted ? 1 : -1;
    }
    printerState().defaultOrientation = printer().pageLayout().orientation();
    printerState().defaultCopies = std::max(1, printer().copyCount());
    return r;
}

// An orientation of 1 means landscape and 2 portrait; any other value uses the one recorded at
// setup.
void DataWindow::preparePrinter(QPrinter& pr) const {
    if (orientation_ == 1)
        pr.setPageOrientation(QPageLayout::Landscape);
    else if (orientation_ == 2)
        pr.setPageOrientation(QPageLayout::Portrait);
    else
        pr.setPageOrientation(printerState().defaultOrientation);
}

// The page's paint height at 96 dpi, less the header, divided by the row height gives rows per
// page, at least 1. With 1000 pixels, a 40-pixel header and 24-pixel rows that is 40, so 95 rows
// give pages 1-40, 41-80 and 81-95. With no rows, one page (1, 0) still prints the header.
int DataWindow::layoutPages(QPrinter& pr, std::vector<std::pair<long, long>>& pages) {
    pages.clear();
    double height = pr.pageLayout().paintRectPixels(96).height();
    int header = units::toPixelsY(headerHeight());
    int rowH = std::max(1, units::toPixelsY(rowHeight()));
    long perPage = std::max(1L, static_cast<long>((height - header) / rowH));
    long count = rowCount();
    for (long first = 1; first <= count; first += perPage) pages.emplace_back(first, std::min(count, first + perPage - 1));
    if (pages.empty()) pages.emplace_back(1, 0);
    return static_cast<int>(pages.size());
}

// The orientation is set first, since the page size it gives decides the pagination.
int DataWindow::pageCount() {
    std::vector<std::pair<long, long>> pages;
    QPrinter& pr = printer();
    preparePrinter(pr);
    if (isReport()) return ReportPainter(*store_).paginate(pr);
    return layoutPages(pr, pages);
}

// Scales from 96 dpi to the printer's resolution; at 1200 dpi the factor is 12.5.
void DataWindow::renderPage(QPainter& p, QPrinter& pr, long first, long last) {
    p.save();
    double sx = pr.resolution() / 96.0;
    p.scale(sx, sx);
    paintHeader(p, 1);
    // Rows are drawn where they stand in the whole list: move this page's first row to the top.
    int topY = static_cast<int>((first - 1) * units::toPixelsY(rowHeight()));
    // Shifts rows down by the header and up by topY. With first = 41 and 24-pixel rows, topY is
    // 960, so row 41 lands just below the header.
    p.translate(0, units::toPixelsY(headerHeight()) - topY);
    // An empty page (first > last) gets only the header.
    if (first <= last) paintRows(p, first, last, 1, topY, false);
    p.restore();
}

// Commits a pending edit, renews a busy printer, sets orientation, paginates, settles copies, then
// draws every page of every pass. Returns 1 when the painter ends well, and -1 when the edit is
// refused, the print cannot start, it is cancelled, or ending fails.
int DataWindow::print(bool showCancelDialog) {
    printerState().failure.clear();
    if (editorDirty() && acceptText() != 1) return -1;
    QPrinter& pr = printer();
    if (isBusy(pr)) renewPrinter(pr);
    preparePrinter(pr);
    std::vector<std::pair<long, long>> pages;
    std::optional<ReportPainter> report;
    if (isReport()) {
        report.emplace(*store_);
        // A report's pages are only counted here; paintPage takes a 1-based page number, and the
        // pairs go unused.
        pages.assign(static_cast<size_t>(report->paginate(pr)), {0, 0});
    } else {
        layoutPages(pr, pages);
    }
    // PDF output and printers that cannot make copies get each copy drawn.
    bool ownCopies = pr.outputFormat() == QPrinter::PdfFormat || !pr.supportsMultipleCopies();
    const int copies = copies_ > 0 ? copies_ : printerState().defaultCopies;
    pr.setCopyCount(ownCopies ? 1 : copies);
    // Three copies to a PDF set the printer's count to 1 and draw all pages three times.
    int passes = ownCopies ? copies : 1;
    std::unique_ptr<QProgressDialog> progress;
    if (showCancelDialog && QApplication::instance()) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Printing..."), QStringLiteral("Cancel"), 0,
                                                     passes * static_cast<int>(pages.size()));
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
    }
    // The cancel dialog lets the toolkit's events through; the program's queued events (a
    // close of the window that holds this data window) wait until the print is done.
    EventQueue::Hold hold;
    QPainter painter;
    // Without a printer the toolkit's printer writes to a file, of which none is named.
    const bool nowhere = pr.outputFileName().isEmpty() && (pr.printerName().isEmpty() || !pr.isValid());
    // A failed start may leave the printer busy, so it is renewed before returning.
    if (nowhere || !painter.begin(&pr)) {
        printerState().failure = failureOf(pr);
        progress.reset();
        renewPrinter(pr);
        return -1;
    }
    int done = 0;
    for (int copy = 0; copy < passes; ++copy) {
        for (size_t i = 0; i < pages.size(); ++i) {
            // A new page goes before every page but the very first, between copies too.
            if (done > 0) pr.newPage();
            if (report) report->paintPage(painter, pr, static_cast<int>(i) + 1);
            else renderPage(painter, pr, pages[i].first, pages[i].second);
            ++done;
            if (progress) {
                progress->setValue(done);
                // Lets the Cancel click through; a cancel aborts the printer, ends the painter and
                // returns -1.
                QCoreApplication::processEvents();
                if (progress->wasCanceled()) {
                    pr.abort();
                    painter.end();
                    return -1;
                }
            }
        }
    }
    return painter.end() ? 1 : -1;
}

}  // namespace runtime
