/*
 * Builds the freeform layout that edits one FILE row. The path runs across the top, and beneath it
 * sit three check boxes, a label and the shortcut-text field on one line. id, prodid and filegrpid
 * are fetched with the row but stay hidden.
 */
#include "authoring/core/layouts/core_layouts.h"

namespace pakomo {
namespace {

runtime::ColumnLayout check_box(std::string name, std::string dbName, std::string label, int x, int y,
                                int tab) {
    runtime::ColumnLayout c = layout_column(std::move(name), std::move(dbName), "number", false, true);
    c.editStyle = "checkbox";
    // This assignment replaces every attribute layout_column set, so a check box carries only
    // these keys. It stores 1 when checked and 0 when not, in a 400 by 80 box at the given
    // position.
    c.attributes = {{"checkbox.on", "1"},
                    {"checkbox.off", "0"},
                    {"checkbox.text", std::move(label)},
                    {"x", std::to_string(x)},
                    {"y", std::to_string(y)},
                    {"width", "400"},
                    {"height", "80"},
                    {"tabsequence", std::to_string(tab)}};
    return c;
}

}  // namespace

// The properties of one file, over the rows of its caller's FILE row set (never retrieved itself).
runtime::DataLayout d_file_properties() {
    runtime::DataLayout l;
    l.name = "d_file_properties";
    l.presentation = "freeform";
    // The path across the top; the check boxes, the label and the edit field on one line beneath.
    runtime::ColumnLayout path = layout_column("path", "FILE.PATH", "char(254)");
    path.attributes = {{"x", "18"}, {"y", "16"}, {"width", "2980"}, {"height", "76"}, {"protect", "1"}};
    runtime::ColumnLayout linktext =
        layout_column("stringvar_linktext", "FILE.LINKTEXT", "char(64)", false, true);
    linktext.attributes = {
        {"x", "1390"}, {"y", "140"}, {"width", "1150"}, {"height", "80"}, {"tabsequence", "30"}, {"border", "5"}};
    l.columns = {
        layout_column("id", "FILE.ID", "decimal(0)", true),
        layout_column("prodid", "FILE.PRODID", "decimal(0)", true),
        layout_column("filegrpid", "FILE.FILEGRPID", "decimal(0)"),
        path,
        check_box("readme", "FILE.README", "&Readme", 18, 140, 10),
        check_box("exe", "FILE.EXE", "&Shortcut", 480, 140, 20),
        linktext,
        check_box("shared", "FILE.SHARED", "Sh&ared", 2600, 140, 40),
    };
    for (int i : {0, 1, 2}) l.columns[static_cast<size_t>(i)].attributes["visible"] = "0";
    // The path joins the three hidden columns at tab sequence 0, which leaves readme (10), exe
    // (20), the link text (30) and shared (40) with their own numbers.
    for (int i : {0, 1, 2, 3}) l.columns[static_cast<size_t>(i)].attributes["tabsequence"] = "0";
    // The label starts at x 960 and is 420 wide, so it ends at 1380, 10 units before the edit
    // field at 1390.
    l.texts = {{"linktext_t", "Shortcut &text", "detail", 960, 140, 420, 80}};
    // Only the detail band has a height: 292 covers the path at y 16 and the line at y 140 with
    // height 80.
    l.bands = {{"header", 0}, {"detail", 292}, {"summary", 0}, {"footer", 0}};
    // The selected columns come in the same order as l.columns, id first and shared last.
    l.select =
        "SELECT FILE.ID, FILE.PRODID, FILE.FILEGRPID, FILE.PATH, FILE.README, FILE.EXE, FILE.LINKTEXT, "
        "FILE.SHARED "
        "FROM FILE";
    l.updateTable = "FILE";
    return l;
}

}  // namespace pakomo
