/*
 * Implements the data-window control over its own DataStore: the constructor builds the view,
 * forwards three of the store's events as the control's own, and wires focus, selection,
 * context-key and drop-down signals back through a Ref so that each handler does nothing once the
 * control is gone. Geometry comes from the layout's bands, texts and column attributes in layout
 * units, converted to pixels by units and scaled by the view's zoom. The store calls rowsChanged
 * as its observer, and that keeps the current row, current column and selection in step with
 * inserts, deletes and resets. Mouse presses and the keyboard menu go through objectAt or
 * columnObject to name what was hit before raising events. Describe and Modify answer the print
 * settings here and pass everything else to the store.
 */
#include "runtime/ui/DataWindow.h"
#include "runtime/ui/KeyboardPointer.h"

#include "runtime/ui/detail/DataWindowView.h"
#include "runtime/core/Dispatch.h"
#include "runtime/services/System.h"

#include <QRegularExpressionValidator>

namespace runtime {
namespace {

// The settings of a Modify text, each kept as written: name, and the text of the whole setting.
struct Setting {
    std::string name;
    // The value with its quotes removed, each "~x" taken as x and each doubled quote taken as one;
    // empty when the text has no '='.
    std::string value;
    // The setting exactly as written, from its name to the end of its value (quotes and escapes
    // included), so it can be handed on unchanged.
    std::string text;
};

// Walks the text once, name up to the next '=', then a quoted or unquoted value. Example:
// text.x='a~'b' y=1 gives {text.x, a'b, "text.x='a~'b'"} and then {y, 1, "y=1"}.
std::vector<Setting> splitSettings(std::string_view s) {
    std::vector<Setting> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        // Trailing whitespace ends the walk without adding an empty setting.
        if (i >= s.size()) break;
        size_t start = i;
        size_t eq = s.find('=', i);
        // With no '=' left, the rest of the text becomes one last setting with a trimmed name and
        // an empty value.
        if (eq == std::string_view::npos) {
            out.push_back({trim(s.substr(start)), {}, std::string(s.substr(start))});
            break;
        }
        Setting st;
        st.name = trim(s.substr(start, eq - start));
        i = eq + 1;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i < s.size() && (s[i] == '\'' || s[i] == '"')) {
            char q = s[i++];
            while (i < s.size()) {
                // A tilde takes the next character literally, even the closing quote; a tilde that
                // is the very last character is kept as itself.
                if (s[i] == '~' && i + 1 < s.size()) {
                    st.value += s[i + 1];
                    i += 2;
                    continue;
                }
                // Inside quotes a doubled quote stands for one quote character; a single one
                // closes the value.
                if (s[i] == q) {
                    if (i + 1 < s.size() && s[i + 1] == q) {
                        st.value += q;
                        i += 2;
                        continue;
                    }
                    // The closing quote is consumed, so the setting's text includes it. A quote
                    // that is never closed runs to the end of the input.
                    ++i;
                    break;
                }
                st.value += s[i++];
            }
        } else {
            while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) st.value += s[i++];
        }
        // The text is sliced from the original, not rebuilt from name and value.
        st.text = std::string(s.substr(start, i - start));
        out.push_back(std::move(st));
    }
    return out;
}

// Case-insensitive prefix test: rfind at position 0 can only find the prefix at the very start.
bool isPrintSetting(const std::string& name) { return lower(name).rfind("datawindow.print.", 0) == 0; }
}  // namespace

// --- DataWindow ------------------------------------------------------------------------------

DataWindow::DataWindow(std::string className)
    : Control(std::move(className), "datawindow"), store_(std::make_unique<DataStore>()) {
    // The view receives this control as its owner; setWidget then makes it the control's widget,
    // which the later static_casts to DataWindowView rely on.
    auto* view = new DataWindowView(this);
    setWidget(view);
    // The default size is 1500 by 800 layout units, converted to pixels.
    view->resize(units::toPixelsX(1500), units::toPixelsY(800));
    // Live scrolling starts off, so the rows move only when the scroll bar's thumb is let go.
    setLiveScroll(false);
    store_->addObserver(this);
    // The observed store is remembered so the destructor unregisters from that very store.
    observed_ = store_.get();
    // Each handler below captures this Ref rather than a raw pointer and checks it, so a signal
    // arriving after the control is destroyed does nothing.
    Ref<DataWindow> self(this);
    // The store's retrieveend, updateend and dberror are raised again as this control's events
    // with the same arguments; the name is copied into each lambda per pass.
    for (const char* event : {"retrieveend", "updateend", "dberror"}) {
        std::string name = event;
        store_->on(name, [self, name](Args a) -> Value {
            DataWindow* d = self.get();
            return d ? d->trigger(name, std::vector<Value>(a.begin(), a.end())) : Value();
        });
    }
    // Compares the old and new focus widgets against the view and its descendants, so moving
    // between the view and its own edit field raises neither event; only entering from outside or
    // leaving raises one.
    QObject::connect(qApp, &QApplication::focusChanged, view, [self](QWidget* old, QWidget* now) {
        DataWindow* d = self.get();
        if (!d) return;
        QWidget* w = d->widget();
        bool wasIn = old && (old == w || w->isAncestorOf(old));
        bool isIn = now && (now == w || w->isAncestorOf(now));
        if (!wasIn && isIn) d->trigger("getfocus");
        else if (wasIn && !isIn) d->trigger("losefocus");
    });
    QObject::connect(view->edit_, &QLineEdit::selectionChanged, view, [self] {
        if (DataWindow* d = self.get()) d->trigger("editselectionchanged");
    });
    // Shift+F10 and the Menu key: a right click on the current cell, from the grid or its field.
    auto* keys = new detail::ContextKeys(view, [self] {
        if (DataWindow* d = self.get())
            runGuarded([d] { static_cast<DataWindowView*>(d->widget())->keyboardMenu(); });
    });
    // The same filter sits on the view, its line edit and its combo box, so Shift+F10 and the Menu
    // key work wherever the focus is inside the control.
    for (QWidget* w : {static_cast<QWidget*>(view), static_cast<QWidget*>(view->edit_),
                       static_cast<QWidget*>(view->combo_)})
        w->installEventFilter(keys);
    // An entry the user picks from a drop-down list is taken at once (itemchanged first).
    QObject::connect(view->combo_, &QComboBox::activated, view, [self](int index) {
        // Ignored while loading_ is set, when the program fills the combo itself, and for a
        // negative index.
        if (DataWindow* d = self.get(); d && !d->loading_ && index >= 0) runGuarded([d] { d->acceptText(); });
    });
}

DataWindow::~DataWindow() {
    // Unregisters only from the store recorded at construction.
    if (observed_) observed_->removeObserver(this);
}

// After the change, the scroll ranges and painting are refreshed, and showEditor places the field
// for the new geometry.
void DataWindow::setPresentation(Presentation p) {
    presentation_ = p;
    if (auto* v = static_cast<DataWindowView*>(widget())) {
        v->updateScrollBars();
        v->viewport()->update();
    }
    showEditor();
}

// The row and column are cleared before the Reset notice, so rowsChanged picks row 1 (when there
// are rows) and the first column with a tab order above 0.
void DataWindow::setDataObject(std::string_view layoutName) {
    store_->setDataObject(layoutName);
    row_ = 0;
    column_ = 0;
    // The layout says how it is presented; setPresentation() may change it afterwards.
    presentation_ = lower(store_->layout().presentation) == "freeform" ? Presentation::FreeForm : Presentation::Grid;
    // The access keys are grabbed from the new layout before the rows are redrawn.
    grabAccessKeys();
    rowsChanged(Change::Reset, 0, 0);
}

// Both overloads end in the store's shareData; the DataWindow form shares with the secondary's own
// store.
long DataWindow::shareData(DataWindow& secondary) { return shareData(secondary.store()); }
long DataWindow::shareData(DataStore& secondary) { return store_->shareData(secondary); }
long DataWindow::shareDataOff() { return store_->shareDataOff(); }

// --- Layout geometry ---------------------------------------------------------------------------

std::string DataWindow::columnAttributeText(long row, int column, std::string_view attribute) const {
    // For an existing row, the store evaluates the attribute for that row. Otherwise the layout's
    // text up to its first tab is used, so "255\tif(...)" gives "255".
    if (row >= 1 && row <= rowCount()) return expressionValueText(store_->columnAttribute(row, column, attribute));
    // The column is 1-based and must lie within the layout's columns.
    const ColumnLayout& c = store_->layout().columns[static_cast<size_t>(column - 1)];
    auto it = c.attributes.find(std::string(attribute));
    if (it == c.attributes.end()) return {};
    return it->second.substr(0, it->second.find('\t'));
}

// Unlike columnAttributeText, this keeps the whole stored text, including any part after a tab; ""
// when absent.
std::string DataWindow::rawAttribute(int column, std::string_view attribute) const {
    const ColumnLayout& c = store_->layout().columns[static_cast<size_t>(column - 1)];
    auto it = c.attributes.find(std::string(attribute));
    return it == c.attributes.end() ? std::string() : it->second;
}

std::string DataWindow::editStyle(int column) const {
    const ColumnLayout& c = store_->layout().columns[static_cast<size_t>(column - 1)];
    auto it = c.attributes.find("edit.style");
    // An edit.style attribute overrides the layout's own edit style; either is normalised by
    // editStyleName.
    return editStyleName(it != c.attributes.end() ? it->second : c.editStyle);
}

int DataWindow::tabSequence(int column) const {
    const ColumnLayout& c = store_->layout().columns[static_cast<size_t>(column - 1)];
    auto it = c.attributes.find("tabsequence");
    // Without the attribute, the order follows the columns (column 3 gets 30). A value toInt
    // cannot read falls back to 0, which means never edited.
    return it == c.attributes.end() ? column * 10 : toInt(it->second, 0);
}

// The detail band's height wins. Otherwise a grid uses 80, and a free form uses the lowest box
// bottom plus 16: with two columns at default places, the second box ends at 96+76=172, so the
// height is 188.
int DataWindow::rowHeight() const {
    for (const BandLayout& b : store_->layout().bands)
        if (lower(b.name) == "detail" && b.height > 0) return b.height;
    if (presentation_ == Presentation::Grid) return 80;
    int h = 0;
    for (const ColumnBox& b : columnBoxes()) h = std::max(h, b.y + b.h);
    return h + 16;
}

// The header band's height wins. Otherwise a grid uses 80 when it has columns, and a free form
// uses the lowest bottom of its header texts (0 when it has none).
int DataWindow::headerHeight() const {
    for (const BandLayout& b : store_->layout().bands)
        if (lower(b.name) == "header" && b.height > 0) return b.height;
    if (presentation_ == Presentation::Grid) return store_->columnCount() > 0 ? 80 : 0;
    int h = 0;
    for (const TextLayout& t : store_->layout().texts)
        if (lower(t.band) == "header") h = std::max(h, t.y + t.height);
    return h;
}

QSize DataWindow::fitSize() const {
    auto* v = static_cast<DataWindowView*>(widget());
    if (!v) return {};
    // The frame width is added on both sides of each axis.
    return v->rowsSize() + QSize(2 * v->frameWidth(), 2 * v->frameWidth());
}

// Hidden columns are skipped but keep their layout number. A grid places boxes left to right by
// width (default 400), so widths 300, hidden and 200 give column 1 at 0–300 and column 3 at
// 300–500. A free form takes each box's own x, y, width and height.
std::vector<DataWindow::ColumnBox> DataWindow::columnBoxes() const {
    std::vector<ColumnBox> out;
    const auto& cols = store_->layout().columns;
    int x = 0;
    for (size_t i = 0; i < cols.size(); ++i) {
        auto attr = [&](const char* name, int fallback) {
            auto it = cols[i].attributes.find(name);
            return it == cols[i].attributes.end() ? fallback : toInt(it->second, fallback);
        };
        if (attr("visible", 1) == 0) continue;
        int col = static_cast<int>(i) + 1;
        if (presentation_ == Presentation::Grid) {
            int w = attr("width", 400);
            out.push_back({col, x, 0, w, 0});
            x += w;
        } else {
            // The default y steps 88 per layout index, hidden columns included, so default boxes
            // never overlap.
            out.push_back({col, attr("x", 40), attr("y", 8 + static_cast<int>(i) * 88), attr("width", 600), attr("height", 76)});
        }
    }
    if (presentation_ == Presentation::Grid) {
        int h = 80;
        for (const BandLayout& b : store_->layout().bands)
            if (lower(b.name) == "detail" && b.height > 0) h = b.height;
        // Every grid box takes the row's height, from the detail band or 80, after the x positions
        // are fixed.
        for (ColumnBox& b : out) b.h = h;
    }
    return out;
}

// The rightmost edge of any column box or text.
int DataWindow::contentWidth() const {
    int w = 0;
    for (const ColumnBox& b : columnBoxes()) w = std::max(w, b.x + b.w);
    const auto& cols = store_->layout().columns;
    for (const TextLayout& t : store_->layout().texts) {
        // A grid draws a column's heading over the column, wherever the layout placed it.
        bool heading = false;
        // The "<column>_t" match ignores case, and it only counts in a grid, where those headings
        // are drawn over their column.
        for (const ColumnLayout& c : cols)
            if (presentation_ == Presentation::Grid && lower(t.name) == lower(c.name) + "_t") heading = true;
        if (!heading) w = std::max(w, t.x + t.width);
    }
    return w;
}

std::string DataWindow::displayText(long row, int column) const {
    std::string data = expressionValueText(store_->getItem(row, column));
    std::string style = editStyle(column);
    // Drop-down and radio-button columns show the display text of the entry whose data matches;
    // when nothing matches, the stored data shows.
    if (isDropDown(style) || style == "radiobuttons") {
        for (const CodeEntry& e : codeEntries(column))
            if (e.data == data) return e.display;
    }
    return data;
}

// Returns nullptr for a column out of range, one that is not a drop-down data window, or one with
// an empty dddw.name.
DataStore* DataWindow::child(int column) const {
    if (column < 1 || column > store_->columnCount() || editStyle(column) != "dddw") return nullptr;
    std::string layout = trim(rawAttribute(column, "dddw.name"));
    if (layout.empty()) return nullptr;
    auto it = children_.find(column);
    // The cached store is reused while its data object still matches dddw.name; otherwise a fresh
    // one replaces it in children_ (mutable, so const callers can fill it).
    if (it != children_.end() && it->second->dataObject() == layout) return it->second.get();
    auto rows = std::make_unique<DataStore>();
    rows->setDataObject(layout);
    DataStore* raw = rows.get();
    children_[column] = std::move(rows);
    return raw;
}

DataStore* DataWindow::getChild(std::string_view column) { return child(store_->columnNumber(column)); }

std::vector<DataWindow::CodeEntry> DataWindow::codeEntries(int column) const {
    std::vector<CodeEntry> out;
    if (editStyle(column) != "dddw") {
        // A column without a drop-down data window takes its entries from the "values" code table,
        // as (display, data) pairs.
        for (auto& [display, data] : codeTable(rawAttribute(column, "values"))) out.push_back({display, data});
        return out;
    }
    DataStore* rows = child(column);
    if (!rows) return out;
    int display = rows->columnNumber(trim(rawAttribute(column, "dddw.displaycolumn")));
    int data = rows->columnNumber(trim(rawAttribute(column, "dddw.datacolumn")));
    // Both the display and data columns must exist in the child's layout; otherwise the list is
    // empty.
    if (display < 1 || data < 1) return out;
    for (long r = 1; r <= rows->rowCount(); ++r) {
        CodeEntry e{expressionValueText(rows->getItem(r, display)), expressionValueText(rows->getItem(r, data))};
        // Each entry's colours come from the display column's attributes evaluated for that child
        // row.
        e.background = static_cast<long>(rows->columnAttribute(r, display, "background.color").toInt());
        e.color = static_cast<long>(rows->columnAttribute(r, display, "color").toInt());
        out.push_back(std::move(e));
    }
    return out;
}

// --- Rows, columns, selection ----------------------------------------------------------------

void DataWindow::changeRowAndColumn(long row, int column) {
    if (row != row_ && row >= 1) setRow(row);
    // The column moves only when the row is (now) the one asked for, so a refused setRow leaves
    // the column as it was.
    if (column > 0 && column != column_ && row_ == row) setColumn(column);
}

int DataWindow::setRow(long row) {
    // Out-of-range rows give -1; the current row again gives 1 without any event.
    if (row < 1 || row > rowCount()) return -1;
    if (row == row_) return 1;
    // A pending edit must be accepted first; if it is refused, the row stays.
    if (editorDirty() && acceptText() != 1) return -1;
    Ref<DataWindow> self(this);
    // A rowfocuschanging handler returning 1 vetoes the move; the Ref check after it covers a
    // script that destroyed the control.
    if (trigger("rowfocuschanging", {row_, row}).toInt() == 1) return -1;
    if (!self) return -1;
    row_ = row;
    // A row reached without a current column takes the first column whose tab order is above 0.
    if (column_ == 0)
        for (int c = 1; c <= store_->columnCount() && column_ == 0; ++c)
            if (tabSequence(c) > 0) column_ = c;
    // reload is true because the field now stands on another row, so its old text is no edit to
    // keep.
    showEditor(true);
    if (auto* v = static_cast<DataWindowView*>(widget())) v->viewport()->update();
    trigger("rowfocuschanged", {row});
    // The field on the new row has the focus now: its owner reads its text from here.
    if (self && row_ == row && column_ > 0) trigger("itemfocuschanged", {row_, columnObject(row_, column_)});
    return 1;
}

// Scrolls only as far as needed: a row above the visible part is aligned to the top, one below it
// to the bottom. Example, zoom 1: rows 20 px, header 30, row 5 gives bottom 130; with a 100 px
// viewport at 0, the bar moves to 30.
int DataWindow::scrollToRow(long row) {
    if (row < 1 || row > rowCount()) return -1;
    auto* v = static_cast<DataWindowView*>(widget());
    v->updateScrollBars();
    double z = v->zoom();
    int rowH = units::toPixelsY(rowHeight());
    int top = static_cast<int>((row - 1) * rowH * z);
    int bottom = static_cast<int>((units::toPixelsY(headerHeight()) + row * rowH) * z);
    QScrollBar* sb = v->verticalScrollBar();
    if (top < sb->value()) sb->setValue(top);
    else if (bottom > sb->value() + v->viewport()->height()) sb->setValue(bottom - v->viewport()->height());
    // The scrolling stays even if setRow then refuses the row.
    return setRow(row);
}

std::string DataWindow::getColumnName() const {
    // "" while there is no current column.
    if (column_ < 1 || column_ > store_->columnCount()) return {};
    return store_->layout().columns[static_cast<size_t>(column_ - 1)].name;
}

int DataWindow::setColumn(int column) {
    if (column < 1 || column > store_->columnCount()) return -1;
    if (column == column_) return 1;
    // Like setRow, but no event can veto the change.
    if (editorDirty() && acceptText() != 1) return -1;
    column_ = column;
    showEditor(true);
    trigger("itemfocuschanged", {row_, columnObject(row_, column_)});
    return 1;
}

int DataWindow::setColumn(std::string_view name) {
    int c = store_->columnNumber(name);
    // Any name columnNumber does not resolve to a positive number gives -1.
    return c > 0 ? setColumn(c) : -1;
}

int DataWindow::selectRow(long row, bool select) {
    if (row < 0 || row > rowCount()) return -1;
    // Padding or trimming to the current row count first keeps every index below valid.
    selected_.resize(static_cast<size_t>(rowCount()), false);
    // Row 0 sets or clears every row at once.
    if (row == 0)
        std::fill(selected_.begin(), selected_.end(), select);
    else
        selected_[static_cast<size_t>(row - 1)] = select;
    if (auto* v = static_cast<DataWindowView*>(widget())) v->viewport()->update();
    return 1;
}

bool DataWindow::isSelected(long row) const {
    // Checked against the selection vector, so rows beyond it read as unselected.
    return row >= 1 && row <= static_cast<long>(selected_.size()) && selected_[static_cast<size_t>(row - 1)];
}

long DataWindow::getSelectedRow(long after) const {
    // A negative `after` starts at row 1. With rows 2 and 5 selected: after 0 gives 2, after 2
    // gives 5, after 5 gives 0.
    for (long r = std::max(0L, after) + 1; r <= static_cast<long>(selected_.size()); ++r)
        if (selected_[static_cast<size_t>(r - 1)]) return r;
    return 0;
}

void DataWindow::setRedraw(bool redraw) {
    redraw_ = redraw;
    VisualObject::setRedraw(redraw);
    // rowsChanged skips scroll-bar and paint updates while redraw is off, so turning it back on
    // catches up on both.
    if (redraw) {
        auto* v = static_cast<DataWindowView*>(widget());
        v->updateScrollBars();
        v->viewport()->setUpdatesEnabled(true);
        v->viewport()->update();
    }
}

// Called by the store as its observer after each change; `row` is the changed row, or unused for
// Reset.
void DataWindow::rowsChanged(Change change, long row, int column) {
    long count = rowCount();
    switch (change) {
    case Change::Reset:
        selected_.assign(static_cast<size_t>(count), false);
        // The current row is clamped: row 7 of now 5 rows becomes 5, 0 with rows becomes 1, and
        // with no rows it becomes 0.
        if (row_ > count || (row_ == 0 && count > 0)) row_ = count > 0 ? std::min(std::max(row_, 1L), count) : 0;
        break;
    case Change::RowInserted:
        if (row >= 1 && row <= static_cast<long>(selected_.size()) + 1)
            selected_.insert(selected_.begin() + (row - 1), false);
        // The current row follows its record: with row 3 current, an insert at row 2 makes it 4.
        if (row_ == 0) row_ = row;
        else if (row_ >= row) ++row_;
        break;
    case Change::RowDeleted:
        if (row >= 1 && row <= static_cast<long>(selected_.size())) selected_.erase(selected_.begin() + (row - 1));
        // Rows deleted above move the current row up. Deleting the current last row leaves it
        // beyond the count, so it steps back; deleting row 5 of 5 makes it 4.
        if (row_ > row || row_ > count) --row_;
        if (row_ < 1) row_ = count > 0 ? 1 : 0;
        break;
    case Change::ItemChanged:
        // Only a change on the current row, made outside loading_, touches a shown field.
        if (row == row_ && !loading_) {
            if (auto* v = static_cast<DataWindowView*>(widget()); v && (!v->edit_->isHidden() || !v->combo_->isHidden())) {
                // A field with an edit of its own keeps its text; either way it is drawn in the
                // colours of what the row now holds (the value it has just taken, say).
                if (column == column_ && !editorDirty()) loadEditor();
                else colorField();
            }
        }
        break;
    }
    if (column_ == 0 && row_ > 0)
        for (int c = 1; c <= store_->columnCount() && column_ == 0; ++c)
            if (tabSequence(c) > 0) column_ = c;
    // A column number the new layout no longer has is cleared.
    if (column_ > store_->columnCount()) column_ = 0;
    if (auto* v = static_cast<DataWindowView*>(widget())) {
        // With redraw off, this returns before the repaint and before showEditor.
        if (!redraw_) return;
        v->updateScrollBars();
        v->viewport()->update();
    }
    // An item change has already refreshed the field above, so the field is not placed again.
    if (change != Change::ItemChanged) showEditor();
}

// --- Mouse -------------------------------------------------------------------------------------

DataWindowObject DataWindow::objectAt(int px, int py) const {
    DataWindowObject o;
    auto* v = static_cast<DataWindowView*>(widget());
    // Nothing is hit while pages are shown.
    if (!v || showsPages()) return o;
    double z = v->zoom();
    // The point is turned into unzoomed content pixels by adding the scroll offset and dividing by
    // the zoom.
    double x = (px + v->horizontalScrollBar()->value()) / z;
    double y = (py + v->verticalScrollBar()->value()) / z;
    int header = units::toPixelsY(headerHeight());
    int rowH = std::max(1, units::toPixelsY(rowHeight()));
    const auto& cols = store_->layout().columns;
    // In the header a grid names the column heading "<column>_t" by x alone; a header text under
    // the point then overrides it, and later matches win.
    if (y < header) {
        o.band = "header";
        for (const ColumnBox& b : columnBoxes()) {
            if (presentation_ != Presentation::Grid) break;
            if (x >= units::toPixelsX(b.x) && x < units::toPixelsX(b.x + b.w)) {
                o.type = "text";
                o.name = cols[static_cast<size_t>(b.column - 1)].name + "_t";
            }
        }
        for (const TextLayout& t : store_->layout().texts)
            if (lower(t.band) == "header" && x >= units::toPixelsX(t.x) && x < units::toPixelsX(t.x + t.width) &&
                y >= units::toPixelsY(t.y) && y < units::toPixelsY(t.y + t.height)) {
                o.type = "text";
                o.name = t.name;
            }
        return o;
    }
    // Example: header 30, rows 20 px, y 75 gives row 3 at 5 px inside it.
    long row = static_cast<long>((y - header) / rowH) + 1;
    // A point below the last row returns without a row.
    if (row > rowCount()) return o;
    o.row = row;
    o.band = "detail";
    double inRow = y - header - (row - 1) * rowH;
    for (const ColumnBox& b : columnBoxes())
        if (x >= units::toPixelsX(b.x) && x < units::toPixelsX(b.x + b.w) && inRow >= units::toPixelsY(b.y) &&
            inRow < units::toPixelsY(b.y + b.h))
            o = columnObject(row, b.column);
    // Detail texts are tested only when no column was hit, so a column under the point takes
    // precedence.
    if (o.type == "datawindow")
        for (const TextLayout& t : store_->layout().texts)
            if (lower(t.band) == "detail" && x >= units::toPixelsX(t.x) && x < units::toPixelsX(t.x + t.width) &&
                inRow >= units::toPixelsY(t.y) && inRow < units::toPixelsY(t.y + t.height)) {
                o.type = "text";
                o.name = t.name;
            }
    return o;
}

QRect DataWindow::textRect(std::string_view name) const {
    auto* v = static_cast<DataWindowView*>(widget());
    if (!v) return {};
    const double z = v->zoom();
    const int header = units::toPixelsY(headerHeight());
    for (const TextLayout& t : store_->layout().texts) {
        // The first text whose name matches, ignoring case; header texts are measured from the
        // top, all others from the first row below the header.
        if (lower(t.name) != lower(name)) continue;
        const int top = lower(t.band) == "header" ? 0 : header;
        // Scaled by the zoom and shifted by the scroll offsets into viewport pixels; width and
        // height are at least 1.
        return QRect(static_cast<int>(units::toPixelsX(t.x) * z) - v->horizontalScrollBar()->value(),
                     static_cast<int>((top + units::toPixelsY(t.y)) * z) - v->verticalScrollBar()->value(),
                     std::max(1, static_cast<int>(units::toPixelsX(t.width) * z)),
                     std::max(1, static_cast<int>(units::toPixelsY(t.height) * z)));
    }
    return {};
}

void DataWindow::setFocusObject(std::string_view name) {
    focusObject_ = std::string(name);
    // Repainted so the frame moves to the new text.
    if (auto* v = static_cast<DataWindowView*>(widget())) v->viewport()->update();
}

DwObject DataWindow::columnObject(long row, int column) const {
    DwObject o;
    o.type = "column";
    o.name = store_->layout().columns[static_cast<size_t>(column - 1)].name;
    o.band = "detail";
    o.column = column;
    o.tabSequence = tabSequence(column);
    // The protect value is evaluated for this row, as per-row expressions allow.
    o.protect = toInt(columnAttributeText(row, column, "protect"), 0);
    o.row = row;
    return o;
}

bool DataWindow::liveScroll() const {
    auto* v = static_cast<DataWindowView*>(widget());
    // Only the vertical bar is read; setLiveScroll keeps both bars the same.
    return v->verticalScrollBar()->hasTracking();
}

void DataWindow::setLiveScroll(bool on) {
    auto* v = static_cast<DataWindowView*>(widget());
    v->verticalScrollBar()->setTracking(on);
    v->horizontalScrollBar()->setTracking(on);
}

void DataWindow::mouse(int kind, QPoint pos, Qt::MouseButton button) {
    Ref<DataWindow> self(this);
    clicked_ = objectAt(pos.x(), pos.y());
    DataWindowObject hit = clicked_;
    // The event arguments are the position in layout units, the hit row and the object.
    std::vector<Value> args{units::toUnitsX(pos.x()), units::toUnitsY(pos.y()), hit.row, Value(hit)};
    widget()->setFocus();
    if (button == Qt::RightButton) {
        // A right button raises rbuttondown only for kind 0 and never moves the current cell.
        if (kind == 0) trigger("rbuttondown", args);
        return;
    }
    if (button != Qt::LeftButton) return;
    // Kind 1 is a double click; any other kind of left press raises clicked.
    if (kind == 1) {
        trigger("doubleclicked", args);
        return;
    }
    Value refused = trigger("clicked", args);
    // A clicked handler returning 1 stops the cell change, as do a hit outside the rows and a
    // destroyed control.
    if (!self || refused.toInt() == 1 || hit.row < 1) return;
    int column = hit.type == "column" ? store_->columnNumber(hit.name) : 0;
    // A column the user may not edit still moves the row but not the column.
    if (column > 0 && !isEditable(hit.row, column)) column = 0;
    if (hit.row != row_ && setRow(hit.row) != 1) return;
    if (!self) return;
    if (column > 0 && column != column_) setColumn(column);
    if (!self || column <= 0) return;
    std::string style = editStyle(column);
    if (style == "checkbox" || style == "radiobuttons") {
        int cellLeft = 0;
        for (const ColumnBox& b : columnBoxes())
            if (b.column == column) cellLeft = units::toPixelsX(b.x);
        auto* v = static_cast<DataWindowView*>(widget());
        // The x given to toggleValue is measured from the cell's left in unzoomed pixels: x 150,
        // scroll 50 and zoom 2 give 100, minus a cell left of 60 gives 40.
        int x = static_cast<int>((pos.x() + v->horizontalScrollBar()->value()) / v->zoom()) - cellLeft;
        toggleValue(hit.row, column, x);
    }
}

std::string DataWindow::elidedTextAt(QPoint pos) const {
    const DataWindowObject hit = objectAt(pos.x(), pos.y());
    // Only column cells whose raw elide attribute is exactly "middle" qualify.
    if (hit.type != "column" || hit.row < 1 || rawAttribute(hit.column, "elide") != "middle") return {};
    const std::string text = displayText(hit.row, hit.column);
    for (const ColumnBox& b : columnBoxes())
        if (b.column == hit.column &&
            QFontMetrics(widget()->font()).horizontalAdvance(qs(text)) > units::toPixelsX(b.w) - 6)
            return text;
    return {};
}

// The field keeps the focus and the text it has chosen, for the menu's Cut and Copy.
void DataWindow::fieldRightPressed(QPoint pos) {
    clicked_ = objectAt(pos.x(), pos.y());
    // Same arguments as a right press on the grid, but the focus stays in the field.
    trigger("rbuttondown", {units::toUnitsX(pos.x()), units::toUnitsY(pos.y()), clicked_.row, Value(clicked_)});
}

// Shift+F10 or the Menu key: rbuttondown on the current cell, the menu's place inside it.
void DataWindowView::keyboardMenu() {
    DataWindow* o = owner_.get();
    if (!o || o->showsPages()) return;
    DataWindowView* v = this;
    // The text the keyboard stands on: right-clicked inside it.
    if (const QRect text = o->focusObject_.empty() ? QRect() : o->textRect(o->focusObject_); !text.isEmpty()) {
        const QPoint at(std::clamp(text.left() + 4, 0, std::max(0, viewport()->width() - 1)),
                        std::clamp(text.bottom() - 1, 0, std::max(0, viewport()->height() - 1)));
        // clicked_ is built by hand as a detail text on row 1, or row 0 when there are no rows.
        o->clicked_ = DwObject{};
        o->clicked_.type = "text";
        o->clicked_.name = o->focusObject_;
        o->clicked_.band = "detail";
        o->clicked_.row = o->rowCount() >= 1 ? 1 : 0;
        setKeyboardPointer(v->viewport()->mapToGlobal(at));
        o->trigger("rbuttondown",
                   {units::toUnitsX(at.x()), units::toUnitsY(at.y()), o->clicked_.row, Value(o->clicked_)});
        return;
    }
    const bool onCell = o->row_ >= 1 && o->row_ <= o->rowCount();
    // The current row is scrolled into view first, so the point computed from the scroll offset
    // falls inside the viewport.
    if (onCell) o->scrollToRow(o->row_);
    const double z = v->zoom();
    const int rowH = units::toPixelsY(o->rowHeight());
    int x = 0, y = static_cast<int>(units::toPixelsY(o->headerHeight()) * z) - v->verticalScrollBar()->value();
    if (onCell) {
        // Example, zoom 1, no scroll: header 30, rows 20 px, row 3 gives a top at 70, so the point
        // sits at 88, inside that row.
        y += static_cast<int>((o->row_ - 1) * rowH * z);
        for (const DataWindow::ColumnBox& b : o->columnBoxes())
            if (b.column == o->column_) x = static_cast<int>(units::toPixelsX(b.x) * z) - v->horizontalScrollBar()->value();
    }
    // Inside the cell, so that the menu's place names the cell it serves.
    const QPoint at(std::max(0, x) + 4, std::max(0, y) + std::max(1, static_cast<int>(rowH * z)) - 2);
    o->clicked_ = onCell && o->column_ >= 1 ? o->columnObject(o->row_, o->column_) : o->objectAt(at.x(), at.y());
    // Without a current cell, the point lies on the first row's place but is reported as row 0.
    if (!onCell) o->clicked_.row = 0;
    setKeyboardPointer(v->viewport()->mapToGlobal(at));
    o->trigger("rbuttondown", {units::toUnitsX(at.x()), units::toUnitsY(at.y()), o->clicked_.row, Value(o->clicked_)});
}

// --- Describe and Modify -----------------------------------------------------------------------

std::string DataWindow::describe(std::string_view attributes) const {
    std::string a = lower(trim(attributes));
    // Names are compared trimmed and in lower case; print settings come from the members here.
    if (a == "datawindow.print.preview") return preview_ ? "yes" : "no";
    if (a == "datawindow.print.preview.rulers") return rulers_ ? "yes" : "no";
    if (a == "datawindow.print.preview.zoom") return std::to_string(previewZoom_);
    if (a == "datawindow.print.orientation") return std::to_string(orientation_);
    if (a == "datawindow.print.copies") return std::to_string(copies_);
    // 1 for a grid, 0 for any other presentation.
    if (a == "datawindow.processing") return presentation_ == Presentation::Grid ? "1" : "0";
    // Anything else goes to the store with the caller's text as given.
    return store_->describe(attributes);
}

// Three passes: split the text, check every print setting, then hand the others to the store, and
// only when the store accepts them apply the print settings. A bad print value or a store error
// therefore leaves the print members unchanged.
std::string DataWindow::modify(std::string_view settings) {
    std::vector<Setting> all = splitSettings(settings);
    std::string rest;
    struct Print {
        std::string name, value;
    };
    std::vector<Print> prints;
    for (const Setting& s : all) {
        if (isPrintSetting(s.name)) {
            prints.push_back({lower(s.name), lower(trim(s.value))});
        } else {
            if (!rest.empty()) rest += ' ';
            // Non-print settings are passed on as written, joined by single spaces.
            rest += s.text;
        }
    }
    auto flag = [](const std::string& v) { return v == "yes" || v == "true" || v == "1"; };
    for (const Print& p : prints) {
        // toInt's fallback of -1 makes a value that is not a number fail the checks below.
        int n = toInt(p.value, -1);
        // Preview and rulers take any value: flag reads yes, true or 1 as on and everything else
        // as off.
        if (p.name == "datawindow.print.preview" || p.name == "datawindow.print.preview.rulers") continue;
        // Any other datawindow.print name is refused with its lower-case name, as in "Unknown
        // attribute datawindow.print.margin".
        if (p.name != "datawindow.print.preview.zoom" && p.name != "datawindow.print.orientation" &&
            p.name != "datawindow.print.copies")
            return "Unknown attribute " + p.name;
        // Copies 0 are the printer's own number, as orientation 0 is its own orientation.
        if (n < 0 || (p.name == "datawindow.print.orientation" && n > 2) ||
            (p.name == "datawindow.print.preview.zoom" && n < 1))
            return "Bad value for " + p.name;
    }
    if (!rest.empty()) {
        std::string error = store_->modify(rest);
        if (!error.empty()) return error;
    }
    // Settings are applied in the order given, so a repeated name keeps its last value.
    for (const Print& p : prints) {
        if (p.name == "datawindow.print.preview") preview_ = flag(p.value);
        else if (p.name == "datawindow.print.preview.rulers") rulers_ = flag(p.value);
        else if (p.name == "datawindow.print.preview.zoom") previewZoom_ = toInt(p.value, 100);
        else if (p.name == "datawindow.print.orientation") orientation_ = toInt(p.value, 0);
        else if (p.name == "datawindow.print.copies") copies_ = toInt(p.value, 0);
    }
    if (auto* v = static_cast<DataWindowView*>(widget())) {
        v->updateScrollBars();
        v->viewport()->update();
    }
    showEditor();
    // An empty string means every setting was taken.
    return {};
}

}  // namespace runtime
