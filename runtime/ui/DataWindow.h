#pragma once
// The data-window control: a view over a row set (its own DataStore, which may share its rows
// with other row sets and data windows), drawn as a grid or as a free form, with one edit field
// on the current row and column.
//
// Columns take their place from the layout's attributes (x, y, width, height in layout units;
// in a grid only the width counts) and their behaviour from edit.style ("edit", "editmask",
// "checkbox", "ddlb", "dddw", "radiobuttons"), "values" ("Display\tdata/..."), for a drop-down
// data window "dddw.name" (the layout of its rows), "dddw.displaycolumn" and "dddw.datacolumn"
// (each entry drawn in the colours that layout's display column gives its row),
// "editmask.mask", "checkbox.on"/"checkbox.off" (1 and 0), "tabsequence" (0: never edited),
// "protect", "color" and "background.color" (values or "default\texpression" per row), and
// "elide" ("middle": a text wider than its cell loses its middle and shows whole as the cell's
// tooltip).
//
// Events: clicked, doubleclicked and rbuttondown (xpos, ypos, row, dwo; row 0 outside the
// rows), rowfocuschanged(currentrow) at once when SetRow or ScrollToRow changes the row,
// itemfocuschanged(row, dwo) when another field (a new row or column) has the focus,
// itemchanged(row, dwo, data) before an accepted edit is stored (1 rejects it),
// itemerror(row, dwo, data) when
// AcceptText refuses the text, getfocus, losefocus, editselectionchanged when the edit field's
// selection changes, editpainted whenever the edit field is about to repaint (its window keeps
// its cut and copy commands in step with selectedText() from there), and the row set's
// retrieveend, updateend and dberror; key(key, keyflags) for a key pressed on the control while
// no cell's field is shown (1 takes it).
//
// The keyboard: Tab and Shift+Tab go through the current row's editable cells by tab order and,
// past its last or before its first, on to the window's next or previous control; Up and Down
// change rows; Ctrl+Tab and Ctrl+PgUp/PgDn are the window's (its tab pages').
#include "runtime/data/DataStore.h"
#include "runtime/ui/VisualObject.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStyleOptionSlider>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class QPrinter;
class QRect;
class QRectF;

namespace runtime {

class DataWindowView;

// What a click hit: type "column", "text", "datawindow" (outside any object).
using DataWindowObject = DwObject;

class DataWindow : public Control, private RowSetObserver {
public:
    explicit DataWindow(std::string className = "datawindow");
    ~DataWindow() override;

    enum class Presentation { Grid, FreeForm };
    void setPresentation(Presentation p);
    Presentation presentation() const { return presentation_; }

    // The rows and their layout.
    DataStore& store() { return *store_; }
    const DataStore& store() const { return *store_; }
    void setDataObject(std::string_view layoutName);
    const std::string& dataObject() const { return store_->dataObject(); }
    // `secondary` shows and edits this data window's rows from now on.
    long shareData(DataWindow& secondary);
    long shareData(DataStore& secondary);
    long shareDataOff();

    long rowCount() const { return store_->rowCount(); }

    // GetChild: the row set that a drop-down data-window column shows (its layout's own rows;
    // it may be retrieved); nullptr for another column.
    DataStore* getChild(std::string_view column);

    // Current row and column. SetRow and ScrollToRow raise rowfocuschanged at once when the row
    // changes; 1, or -1 for a row that does not exist.
    long getRow() const { return row_; }
    int setRow(long row);
    int scrollToRow(long row);
    int getColumn() const { return column_; }
    std::string getColumnName() const;
    int setColumn(int column);
    int setColumn(std::string_view name);

    // The edit field: its text (the pending edit), set by program, and its selection.
    std::string getText() const;
    int setEditText(std::string_view text);  // SetText: 1, -1 when no field is shown
    void setText(std::string_view text) override { setEditText(text); }
    std::string text() const override { return getText(); }
    std::string selectedText() const override;
    void cut() override;
    void copy() override;
    void paste() override;
    // Stores the pending edit. 1; -1 when the column cannot take the text (too long, not a
    // number...) or itemchanged rejects it: the text stays in the field for the user to fix.
    int acceptText();
    // Gives the focus to the current cell's field (to the control where no field is shown).
    void focusField();
    // What the user is told when a column cannot take a typed text, naming the field.
    std::string refusalText(int column, std::string_view text) const;
    // Whether the user may edit a column on a row (tab order above 0, not protected there).
    bool isEditable(long row, int column) const;

    // Selected rows (row 0: every row).
    int selectRow(long row, bool select);
    bool isSelected(long row) const;
    long getSelectedRow(long after) const;  // the next selected row after `after`, 0 when none

    void setRedraw(bool redraw);
    // LiveScroll: the rows follow the scroll bar's thumb while it is dragged; off (the default),
    // they move when it is let go.
    bool liveScroll() const;
    void setLiveScroll(bool on);
    bool redraw() const { return redraw_; }

    // Describe and Modify: the row set's attributes plus datawindow.print.preview,
    // datawindow.print.preview.rulers, datawindow.print.preview.zoom, datawindow.print.orientation
    // (0 the printer's default, 1 landscape, 2 portrait) and datawindow.print.copies (0 the
    // printer's own number, as its setup left it).
    std::string describe(std::string_view attributes) const;
    std::string modify(std::string_view settings);

    // The object under a point of the control (pixels of the control's widget).
    DataWindowObject objectAt(int x, int y) const;
    // The access keys of the layout, as a window's labels have them: a check box's text ticks it,
    // a text that labels a column (its "<column>_t", or the text that stands before the column on
    // its line) takes the focus to that column's field. The texts that have one, as written; the
    // view's widget carries them as its property "accessKeyTexts" too.
    std::vector<std::string> accessKeyTexts() const;
    // The text object of the first row the keyboard stands on, in a data window whose texts are
    // chosen by keys (a drawing): framed while the control has the focus, and what Shift+F10 and
    // the Menu key right-click. "" for none.
    void setFocusObject(std::string_view name);
    const std::string& focusObject() const { return focusObject_; }
    const DataWindowObject& clickedObject() const { return clicked_; }

    // Printing: to the runtime's printer (printer()), with the copies and orientation set.
    // 1 printed, -1 failed or cancelled.
    int print(bool showCancelDialog = false);
    // Pages of the rows as printed on `printer` (with this data window's orientation).
    int pageCount();
    bool printPreview() const { return preview_; }
    // A report layout shows its pages, as the print preview does; no field is edited there.
    bool isReport() const { return store_->layout().presentation == "report"; }
    bool showsPages() const { return preview_ || isReport(); }
    int previewZoom() const { return previewZoom_; }
    int printOrientation() const { return orientation_; }
    int printCopies() const { return copies_; }

    // The runtime's printer ("the printer it prints to") and its setup dialog.
    static QPrinter& printer();
    static int printSetup();
    // For tests: answers printSetup() instead of the dialog (empty: the dialog again).
    static void setPrintSetupHandler(std::function<int(QPrinter&)> handler);

    // Geometry of the layout, in layout units.
    int rowHeight() const;
    int headerHeight() const;
    // The control's size in pixels that shows its header and rows whole at the zoom with nothing
    // beside or below them: what they take as drawn, and the control's border round them.
    QSize fitSize() const;
    QWidget* editField() const;

private:
    friend class DataWindowView;
    struct ColumnBox {
        int column;  // 1-based
        int x, y, w, h;
    };
    std::vector<ColumnBox> columnBoxes() const;
    DwObject columnObject(long row, int column) const;
    // The entries of a drop-down or radio-button column: what is shown, what is stored, colours.
    struct CodeEntry {
        std::string display;
        std::string data;
        long background = -1;  // -1: the field's own
        long color = -1;
    };
    std::vector<CodeEntry> codeEntries(int column) const;
    DataStore* child(int column) const;
    static bool isDropDown(const std::string& style) { return style == "ddlb" || style == "dddw"; }
    int contentWidth() const;
    std::string columnAttributeText(long row, int column, std::string_view attribute) const;
    // Where a text object of the first row (or the header) stands, in the view's pixels; empty
    // when the layout has none of that name.
    QRect textRect(std::string_view name) const;
    std::string editStyle(int column) const;
    std::string rawAttribute(int column, std::string_view attribute) const;
    int tabSequence(int column) const;
    std::string displayText(long row, int column) const;
    void paintRows(QPainter& p, long first, long last, double scale, int topY, bool selection) const;
    void paintHeader(QPainter& p, double scale) const;
    void paintText(QPainter& p, const TextLayout& t, int top) const;
    // Text boxes (text objects that scroll): the box's rectangle and its text's area in pixels,
    // how far its text may scroll, and scrolling it by pixels; what the wheel and keys scroll.
    struct ScrollBox {
        QRect box, text;
        int bar = 0;  // the scroll bar's width
    };
    ScrollBox scrollBox(const TextLayout& t, int top) const;
    int textScrollRange(const TextLayout& t, const ScrollBox& b) const;
    bool scrollText(const std::string& name, int pixels);
    // The text box at a point of the layout (unzoomed pixels, below the header); "" for none.
    std::string scrollTextAt(QPoint at) const;
    // The first text box of the layout, which the keys scroll while the rows cannot move; "".
    std::string firstScrollText() const;
    QStyleOptionSlider scrollBar(const TextLayout& t, const ScrollBox& b) const;
    int textLineHeight(const TextLayout& t) const;
    // An arrow, page, Home or End key scrolls the first text box of a layout of one row; a click
    // on a text box's scroll bar scrolls it (at: as for scrollTextAt). True when taken.
    bool scrollTextKey(int key);
    bool scrollTextClick(QPoint at);
    int layoutPages(QPrinter& printer, std::vector<std::pair<long, long>>& pages);
    void preparePrinter(QPrinter& printer) const;
    void renderPage(QPainter& p, QPrinter& printer, long first, long last);
    // `reload`: the field moved to another cell, so what it shows is not an edit to keep.
    void showEditor(bool reload = false);
    void hideEditor();
    void refocusRefused();
    void loadEditor();
    void colorField();
    bool editorDirty() const;
    void toggleValue(long row, int column, int x);
    struct AccessKey {
        int shortcut;  // the id the view's widget grabbed it under
        int column;
        std::string text;
        std::string textObject;  // the text object that shows it; "" for a check box's own text
    };
    void grabAccessKeys();
    // The column a text labels; 0 for none.
    int labelledColumn(const TextLayout& t) const;
    bool accessKeyPressed(int shortcut, bool ambiguous);
    bool showsAccessKey(std::string_view textObject, int column) const;
    void rowsChanged(Change change, long row, int column) override;
    void mouse(int kind, QPoint pos, Qt::MouseButton button);
    // A right press on the edit field (at a point of the view's viewport).
    void fieldRightPressed(QPoint pos);
    // The whole text of an elided cell under a point of the viewport; "" where none is cut.
    std::string elidedTextAt(QPoint pos) const;
    void changeRowAndColumn(long row, int column);

    std::unique_ptr<DataStore> store_;
    mutable std::map<int, std::unique_ptr<DataStore>> children_;  // by column, made when first asked
    DataStore* observed_ = nullptr;
    Presentation presentation_ = Presentation::Grid;
    long row_ = 0;
    int column_ = 0;
    std::vector<bool> selected_;
    bool redraw_ = true;
    bool scrollingToEditor_ = false;  // the view scrolls to the current cell: its field is placed after
    bool preview_ = false;
    bool rulers_ = false;
    int previewZoom_ = 100;
    int orientation_ = 0;
    int copies_ = 1;
    DataWindowObject clicked_;
    std::string focusObject_;
    std::string loadedText_;
    bool loading_ = false;
    bool validating_ = false;  // the pending text is being judged (its scripts may show a box)
    std::map<std::string, int> textScroll_;  // text boxes scrolled, by name in lower case: pixels
    // The height of a text box's text once broken into lines, for the text, width and font it
    // was measured for: a long text is laid out once, not at every paint.
    struct MeasuredText {
        std::string text;
        int width = -1;
        QString font;
        int height = 0;
    };
    mutable std::map<std::string, MeasuredText> measured_;
    std::vector<AccessKey> accessKeys_;
};

// Takes the pending edit of every data window among `holder`'s controls, composites and tab pages
// included, before the window acts on its rows (a save, a close, another page). The first that
// refuses its edit is shown, its tab page chosen, and given the focus with its text kept for the
// user to mend; it is answered. nullptr when every edit was taken.
DataWindow* acceptPendingEdits(VisualObject& holder);

}  // namespace runtime
