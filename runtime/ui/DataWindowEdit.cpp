// The data-window control's edit field: loading, accepting and toggling values.
#include "runtime/ui/DataWindow.h"

#include "runtime/ui/detail/DataWindowView.h"
#include "runtime/ui/detail/FieldText.h"
#include "runtime/core/Dispatch.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/System.h"
#include "runtime/ui/InputOrder.h"
#include "runtime/ui/Tab.h"

#include <algorithm>

#include <QKeySequence>
#include <QRegularExpressionValidator>
#include <QScrollBar>

namespace runtime {

// --- The edit field ----------------------------------------------------------------------------

QWidget* DataWindow::editField() const {
    auto* v = static_cast<DataWindowView*>(widget());
    if (!v) return nullptr;
    return !v->combo_->isHidden() ? static_cast<QWidget*>(v->combo_) : static_cast<QWidget*>(v->edit_);
}

bool DataWindow::isEditable(long row, int column) const {
    if (row < 1 || row > rowCount() || column < 1 || column > store_->columnCount()) return false;
    if (tabSequence(column) <= 0) return false;
    return toInt(columnAttributeText(row, column, "protect"), 0) == 0;
}

void DataWindow::hideEditor() {
    auto* v = static_cast<DataWindowView*>(widget());
    if (!v) return;
    bool hadFocus = v->edit_->hasFocus() || v->combo_->hasFocus();
    v->edit_->hide();
    v->combo_->hide();
    if (hadFocus) v->setFocus();
}

void DataWindow::loadEditor() {
    auto* v = static_cast<DataWindowView*>(widget());
    std::string style = editStyle(column_);
    loading_ = true;
    if (isDropDown(style)) {
        // A drop-down data window also holds a value that is none of its entries (set by SetText).
        // Qt deletes the edit line of a list that stops being editable later, from the event loop,
        // and that deletion clears the focus of whatever widget the line stood for: by then the
        // list itself, as the next cell's field. Cut the line loose from the list first.
        if (style != "dddw")
            if (QLineEdit* line = v->combo_->lineEdit()) line->setFocusProxy(nullptr);
        // A new edit line stands at the end of the window's focus chain: chained again behind the list.
        QLineEdit* before = v->combo_->lineEdit();
        v->combo_->setEditable(style == "dddw");
        if (QLineEdit* line = v->combo_->lineEdit()) {
            detail::keepOneLine(line);
            detail::keepFieldText(line);
        }
        if (v->combo_->lineEdit() && v->combo_->lineEdit() != before) {
            v->combo_->lineEdit()->installEventFilter(v);  // its right clicks are the data window's
            refreshTabOrder();
        }
        // The list keeps its entries while they stay the same: rebuilt under an open list, or
        // between the user's pick and its report, the pick would name an entry that is gone.
        const std::vector<CodeEntry> entries = codeEntries(column_);
        bool same = v->combo_->count() == static_cast<int>(entries.size());
        for (size_t i = 0; same && i < entries.size(); ++i) {
            const int at = static_cast<int>(i);
            const QVariant bg = v->combo_->itemData(at, Qt::BackgroundRole), fg = v->combo_->itemData(at, Qt::ForegroundRole);
            same = v->combo_->itemText(at) == qs(entries[i].display) &&
                   (entries[i].background >= 0 ? bg == QVariant(runtimeColor(entries[i].background)) : !bg.isValid()) &&
                   (entries[i].color >= 0 ? fg == QVariant(runtimeColor(entries[i].color)) : !fg.isValid());
        }
        if (!same) {
            v->combo_->clear();
            for (const CodeEntry& e : entries) {
                v->combo_->addItem(qs(e.display));
                int i = v->combo_->count() - 1;
                if (e.background >= 0) v->combo_->setItemData(i, runtimeColor(e.background), Qt::BackgroundRole);
                if (e.color >= 0) v->combo_->setItemData(i, runtimeColor(e.color), Qt::ForegroundRole);
            }
        }
        std::string shown = displayText(row_, column_);
        v->combo_->setCurrentIndex(v->combo_->findText(qs(shown)));
        if (v->combo_->isEditable()) v->combo_->setEditText(qs(shown));
        detail::showFieldTextStart(v->combo_->lineEdit());
        loadedText_ = v->combo_->currentText().toStdString();
    } else {
        loadedText_ = displayText(row_, column_);
        v->edit_->setValidator(nullptr);
        std::string mask = style == "editmask" ? columnAttributeText(0, column_, "editmask.mask") : std::string();
        if (!mask.empty()) {
            bool numeric = std::all_of(mask.begin(), mask.end(), [](char c) { return c == '#' || c == '0' || c == ',' || c == '.'; });
            if (numeric) {
                int digits = static_cast<int>(std::count_if(mask.begin(), mask.end(), [](char c) { return c == '#' || c == '0'; }));
                v->edit_->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), v->edit_));
            }
        }
        // A column that must not take a line break joined away into a blank (a name where the
        // break cannot stand) keeps it, so that its check refuses it and says so.
        v->edit_->setProperty("rux_keep_breaks", columnAttributeText(0, column_, "edit.linebreaks") == "keep");
        v->edit_->setText(qs(loadedText_));
        detail::showFieldTextStart(v->edit_);
    }
    loading_ = false;
    colorField();
}

// The field shows its value in the cell's own colours ("background.color" and "color"), as the
// cell is drawn when no field stands on it; the style's where the column gives none.
void DataWindow::colorField() {
    auto* v = static_cast<DataWindowView*>(widget());
    if (!v || row_ < 1 || row_ > rowCount() || column_ < 1) return;
    const std::string bg = columnAttributeText(row_, column_, "background.color");
    const std::string fg = columnAttributeText(row_, column_, "color");
    for (QWidget* field : {static_cast<QWidget*>(v->edit_), static_cast<QWidget*>(v->combo_),
                           static_cast<QWidget*>(v->combo_->lineEdit())}) {
        if (!field) continue;
        if (bg.empty() && fg.empty()) {
            field->setPalette(QPalette());  // inherited again
            continue;
        }
        QPalette p = field->parentWidget() ? field->parentWidget()->palette() : QApplication::palette(field);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            if (!bg.empty()) {
                const QColor c = runtimeColor(toInt(bg, 16777215));
                for (QPalette::ColorRole r : {QPalette::Base, QPalette::Button, QPalette::Window}) p.setColor(g, r, c);
            }
            if (!fg.empty()) {
                const QColor c = runtimeColor(toInt(fg, 0));
                for (QPalette::ColorRole r : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) p.setColor(g, r, c);
            }
        }
        if (p != field->palette()) field->setPalette(p);
    }
}

bool DataWindow::editorDirty() const {
    auto* v = static_cast<DataWindowView*>(widget());
    if (!v) return false;
    // Shown on the control, whether or not the control is on screen: a field on a page that was
    // hidden meanwhile still holds its edit.
    if (!v->combo_->isHidden()) return v->combo_->currentText().toStdString() != loadedText_;
    if (!v->edit_->isHidden()) return v->edit_->text().toStdString() != loadedText_;
    return false;
}

void DataWindow::showEditor(bool reload) {
    auto* v = static_cast<DataWindowView*>(widget());
    if (!v) return;
    std::string style = column_ > 0 && column_ <= store_->columnCount() ? editStyle(column_) : "";
    if (showsPages() || !isEditable(row_, column_) || style == "checkbox" || style == "radiobuttons") {
        hideEditor();
        return;
    }
    ColumnBox box{};
    bool found = false;
    for (const ColumnBox& b : columnBoxes())
        if (b.column == column_) {
            box = b;
            found = true;
        }
    if (!found) {
        hideEditor();
        return;
    }
    double z = v->zoom();
    // A cell that has just become current is scrolled into view sideways, as far as the list is
    // wide, so that what is typed or chosen there is seen.
    if (reload) {
        QScrollBar* sb = v->horizontalScrollBar();
        const int left = static_cast<int>(units::toPixelsX(box.x) * z);
        const int right = static_cast<int>(units::toPixelsX(box.x + box.w) * z);
        const int value = right > sb->value() + v->viewport()->width() ? std::min(left, right - v->viewport()->width())
                          : left < sb->value()                            ? left
                                                                          : sb->value();
        scrollingToEditor_ = true;
        sb->setValue(value);
        scrollingToEditor_ = false;
    }
    int rowH = units::toPixelsY(rowHeight());
    QRect r(static_cast<int>(units::toPixelsX(box.x) * z) - v->horizontalScrollBar()->value(),
            static_cast<int>((units::toPixelsY(headerHeight()) + (row_ - 1) * rowH + units::toPixelsY(box.y)) * z) -
                v->verticalScrollBar()->value(),
            static_cast<int>(units::toPixelsX(box.w) * z), static_cast<int>(units::toPixelsY(box.h) * z));
    if (toInt(columnAttributeText(row_, column_, "border"), 0) != 0)
        r.adjust(1, 1, -1, -1);
    else if (presentation_ == Presentation::Grid)
        r.adjust(0, 0, -1, -1);  // inside the cell's lines, which stay drawn round the field
    QWidget* editor = isDropDown(style) ? static_cast<QWidget*>(v->combo_) : static_cast<QWidget*>(v->edit_);
    QWidget* other = editor == v->edit_ ? static_cast<QWidget*>(v->combo_) : static_cast<QWidget*>(v->edit_);
    bool focus = v->hasFocus() || other->hasFocus() || editor->hasFocus();
    other->hide();
    bool wasVisible = !editor->isHidden();
    editor->setGeometry(r);
    if (reload || !wasVisible || !editorDirty()) loadEditor();
    editor->show();
    if (focus) editor->setFocus();
}

std::string DataWindow::getText() const {
    auto* v = static_cast<DataWindowView*>(widget());
    if (!v->combo_->isHidden()) return v->combo_->currentText().toStdString();
    if (!v->edit_->isHidden()) return v->edit_->text().toStdString();
    if (row_ >= 1 && row_ <= rowCount() && column_ >= 1) return displayText(row_, column_);
    return {};
}

int DataWindow::setEditText(std::string_view text) {
    auto* v = static_cast<DataWindowView*>(widget());
    if (!v->combo_->isHidden()) {
        v->combo_->setCurrentIndex(v->combo_->findText(qs(text)));
        if (v->combo_->isEditable()) v->combo_->setEditText(qs(text));
        detail::showFieldTextStart(v->combo_->lineEdit());
        return 1;
    }
    if (!v->edit_->isHidden()) {
        v->edit_->setText(qs(text));
        detail::showFieldTextStart(v->edit_);
        return 1;
    }
    return -1;
}

std::string DataWindow::selectedText() const {
    auto* v = static_cast<DataWindowView*>(widget());
    if (!v->edit_->isHidden()) return v->edit_->selectedText().toStdString();
    if (!v->combo_->isHidden()) return v->combo_->currentText().toStdString();
    return {};
}

void DataWindow::cut() {
    auto* v = static_cast<DataWindowView*>(widget());
    if (!v->edit_->isVisible() || !v->edit_->hasSelectedText()) return;
    setClipboardText(v->edit_->selectedText().toStdString());
    v->edit_->del();
}

void DataWindow::copy() {
    std::string s = selectedText();
    if (!s.empty()) setClipboardText(s);
}

void DataWindow::paste() {
    auto* v = static_cast<DataWindowView*>(widget());
    if (v->edit_->isVisible()) v->edit_->insert(qs(clipboardText()));
}

std::string DataWindow::refusalText(int column, std::string_view text) const {
    const ColumnLayout& col = store_->layout().columns[static_cast<size_t>(column - 1)];
    std::string field = col.name;
    for (const TextLayout& t : store_->layout().texts)
        if (lower(t.name) == lower(col.name) + "_t" && !trim(t.text).empty()) field = trim(t.text);
    if (!field.empty() && field.back() == ':') field.pop_back();
    // A drop-down takes one of its entries, whatever the type of what it stores.
    if (isDropDown(editStyle(column)))
        return "\"" + field + "\" has no entry \"" + std::string(text) +
               "\". Choose one of its list: type its first letters, or open it with Alt+Down.";
    const std::string type = lower(col.type);
    const size_t open = type.find('(');
    if (type.rfind("char", 0) == 0 || type.rfind("varchar", 0) == 0) {
        const std::string width = open == std::string::npos ? "" : type.substr(open + 1, type.find(')') - open - 1);
        return "\"" + field + "\" holds at most " + width + " characters; \"" + std::string(text) + "\" has " +
               std::to_string(text.size()) + ". Shorten it.";
    }
    return "\"" + field + "\" takes a number; \"" + std::string(text) + "\" is none. Type a number.";
}

int DataWindow::acceptText() {
    if (!editorDirty() || row_ < 1 || row_ > rowCount() || column_ < 1) return 1;
    std::string text = getText();
    std::string data = text;
    if (isDropDown(editStyle(column_)))
        for (const CodeEntry& e : codeEntries(column_))
            if (e.display == text) data = e.data;
    const ColumnLayout& col = store_->layout().columns[static_cast<size_t>(column_ - 1)];
    bool isText = lower(col.type).rfind("char", 0) == 0 || lower(col.type).rfind("varchar", 0) == 0;
    Value value = data.empty() && !isText ? Value() : Value(data);
    // Asked again while the text is being judged (a queued acceptance run by the event loop of a
    // box that refuses it), the text is still pending: the answer waits for the first judgement,
    // untold, so that one refusal shows one box.
    if (validating_) return -1;
    Ref<DataWindow> self(this);
    long row = row_;
    int column = column_;
    struct Judging {
        Ref<DataWindow> dw;
        explicit Judging(DataWindow* d) : dw(d) { d->validating_ = true; }
        ~Judging() {
            if (dw) dw->validating_ = false;
        }
    } judging(this);
    // Whether the column can take the value, tried on a scratch row of the same layout so that
    // the real row and its statuses stay as they are until itemchanged has accepted it.
    DataStore scratch(std::make_shared<const DataLayout>(store_->layout()));
    if (scratch.setItem(scratch.insertRow(0), column, value) != 1) {
        // Without a script of its own the user is still told which field refused what.
        const bool told = hasEvent("itemerror");
        trigger("itemerror", {row, columnObject(row, column), text});
        if (!told && self) messageBox("Data window", refusalText(column, text), MessageIcon::Exclamation);
        if (self) refocusRefused();
        return -1;
    }
    Value rejected = trigger("itemchanged", {row, columnObject(row, column), data});
    if (!self) return -1;
    if (rejected.toInt() == 1) {
        refocusRefused();
        return -1;
    }
    if (row > rowCount() || store_->setItem(row, column, value) != 1) return -1;
    loadedText_ = text;
    // The value taken shows as the field shows any value of its column ("255" for a number typed
    // "000000255"), unless itemchanged gave the field a text of its own meanwhile.
    if (row == row_ && column == column_ && getText() == text && displayText(row, column) != text) loadEditor();
    if (auto* v = static_cast<DataWindowView*>(widget())) v->viewport()->update();
    return 1;
}

// The refused text stays in its field, which has the focus again with the text chosen, so that
// what the user types next mends it; again once the events of the box that told the refusal have
// run (the window's activation gives the focus back to where it was before the box).
void DataWindow::refocusRefused() {
    auto reclaim = [](DataWindow& d) {
        QWidget* field = d.editField();
        if (!field || field->isHidden() || !field->isVisible()) return;
        field->setFocus(Qt::OtherFocusReason);
        auto* v = static_cast<DataWindowView*>(d.widget());
        if (field == v->edit_) v->edit_->selectAll();
        else if (v->combo_->lineEdit()) v->combo_->lineEdit()->selectAll();
    };
    reclaim(*this);
    Ref<DataWindow> self(this);
    deferCall(widget(), [self, reclaim] {
        if (DataWindow* d = self.get()) reclaim(*d);
    });
}

void DataWindow::toggleValue(long row, int column, int x) {
    if (!isEditable(row, column)) return;
    std::string style = editStyle(column);
    std::string data = expressionValueText(store_->getItem(row, column));
    std::string next;
    if (style == "checkbox") {
        std::string on = columnAttributeText(0, column, "checkbox.on"), off = columnAttributeText(0, column, "checkbox.off");
        if (on.empty()) on = "1";
        if (off.empty()) off = "0";
        next = data == on ? off : on;
    } else if (style == "radiobuttons") {
        auto table = codeTable(rawAttribute(column, "values"));
        if (table.empty()) return;
        if (x < 0) {
            size_t i = 0;
            while (i < table.size() && table[i].second != data) ++i;
            next = table[(i + 1) % table.size()].second;
        } else {
            // The option under the pointer (x in pixels from the cell's left).
            QFontMetrics fm(widget()->font());
            int pos = 3;
            next = table.front().second;
            for (auto& [display, value] : table) {
                int w = 12 + fm.horizontalAdvance(qs(display)) + 15;
                if (x >= pos) next = value;
                pos += w;
            }
        }
    } else {
        return;
    }
    Ref<DataWindow> self(this);
    Value rejected = trigger("itemchanged", {row, columnObject(row, column), next});
    if (!self || rejected.toInt() == 1) return;
    store_->setItem(row, column, Value(next));
}

namespace {

DataWindow* acceptEditsWithin(VisualObject& holder) {
    for (const Ref<Control>& c : holder.controls()) {
        Control* control = c.get();
        if (!control) continue;
        if (auto* dw = dynamic_cast<DataWindow*>(control)) {
            if (dw->acceptText() != 1) return dw;
            continue;
        }
        DataWindow* refused = acceptEditsWithin(*control);
        if (!refused) continue;
        // The page that holds the field is shown, so the user sees what to mend.
        if (auto* tab = dynamic_cast<Tab*>(&holder); tab && tab->indexOf(*control) > 0)
            tab->selectTab(tab->indexOf(*control));
        return refused;
    }
    return nullptr;
}

}  // namespace

// --- Access keys --------------------------------------------------------------------------------

int DataWindow::labelledColumn(const TextLayout& t) const {
    const auto& cols = store_->layout().columns;
    for (size_t c = 0; c < cols.size(); ++c)
        if (lower(t.name) == lower(cols[c].name) + "_t") return static_cast<int>(c) + 1;
    if (lower(t.band) != "detail" || presentation_ != Presentation::FreeForm) return 0;
    // The field after it on its line, else the first one below it.
    int best = 0;
    std::pair<int, int> bestAt{0, 0};
    for (const ColumnBox& b : columnBoxes()) {
        if (tabSequence(b.column) <= 0) continue;
        const bool onLine = b.y < t.y + t.height && t.y < b.y + b.h && b.x >= t.x + t.width / 2;
        const bool below = b.y >= t.y + t.height;
        if (!onLine && !below) continue;
        const std::pair<int, int> at = onLine ? std::pair{0, b.x} : std::pair{b.y, b.x};
        if (best == 0 || at < bestAt) {
            best = b.column;
            bestAt = at;
        }
    }
    return best;
}

void DataWindow::grabAccessKeys() {
    QWidget* view = widget();
    if (!view) return;
    for (const AccessKey& k : accessKeys_) view->releaseShortcut(k.shortcut);
    accessKeys_.clear();
    QStringList texts;
    auto grab = [&](const std::string& text, int column, const std::string& textObject) {
        const QKeySequence key = QKeySequence::mnemonic(qs(text));
        if (key.isEmpty() || column < 1) return;
        accessKeys_.push_back({view->grabShortcut(key, Qt::WindowShortcut), column, text, textObject});
        texts << qs(text);
    };
    const auto& cols = store_->layout().columns;
    for (size_t c = 0; c < cols.size(); ++c) {
        const int column = static_cast<int>(c) + 1;
        if (lower(cols[c].editStyle) != "checkbox" || tabSequence(column) <= 0) continue;
        auto text = cols[c].attributes.find("checkbox.text");
        if (text != cols[c].attributes.end()) grab(text->second, column, "");
    }
    for (const TextLayout& t : store_->layout().texts) grab(t.text, labelledColumn(t), t.name);
    view->setProperty("accessKeyTexts", texts);
}

std::vector<std::string> DataWindow::accessKeyTexts() const {
    std::vector<std::string> out;
    for (const AccessKey& k : accessKeys_) out.push_back(k.text);
    return out;
}

bool DataWindow::showsAccessKey(std::string_view textObject, int column) const {
    for (const AccessKey& k : accessKeys_)
        if (textObject.empty() ? k.textObject.empty() && k.column == column : lower(k.textObject) == lower(textObject))
            return true;
    return false;
}

// As a label's key: the focus to the field, a check box ticked too (not when the key is another
// control's as well: then each press only goes on to the next of them). A field that cannot be
// edited now is passed by.
bool DataWindow::accessKeyPressed(int shortcut, bool ambiguous) {
    auto key = std::find_if(accessKeys_.begin(), accessKeys_.end(),
                            [shortcut](const AccessKey& k) { return k.shortcut == shortcut; });
    if (key == accessKeys_.end()) return false;
    const int column = key->column;
    const long row = row_ >= 1 ? row_ : 1;
    if (showsPages() || row > rowCount() || !isEditable(row, column)) return true;
    Ref<DataWindow> self(this);
    runGuarded([&] {
        if (row != row_ && setRow(row) != 1) return;
        if (!self || setColumn(column) != 1 || !self) return;
        focusField();
        if (editStyle(column) == "checkbox") {
            if (!ambiguous) toggleValue(row, column, -1);
        } else if (auto* v = static_cast<DataWindowView*>(widget()); !v->edit_->isHidden()) {
            v->edit_->selectAll();
        }
    });
    return true;
}

void DataWindow::focusField() {
    setFocus();
    // The control may hold the focus already, then the field is not given it by the control.
    if (QWidget* field = editField(); field && !field->isHidden()) field->setFocus();
}

DataWindow* acceptPendingEdits(VisualObject& holder) {
    if (auto* dw = dynamic_cast<DataWindow*>(&holder)) {
        if (dw->acceptText() == 1) return nullptr;
        dw->focusField();
        return dw;
    }
    DataWindow* refused = acceptEditsWithin(holder);
    if (refused) refused->focusField();
    return refused;
}

}  // namespace runtime
