/*
 * Copies the product chosen in the application (gi_prod_id) to a new id one above the highest in
 * PRODUCT. The copy gets the label "Copy", "Copy 2" and so on, the first one that no existing
 * product's full name already uses. The object's constructor event runs the copy and keeps the new
 * id, or -1, in ii_new_prod_id. The PRODUCT row and the rows of each table in product_tables pass
 * through one temporary table in turn, and all of it is committed only if every statement
 * succeeded; otherwise it is rolled back. The outcome goes to the frame's status bar, and a
 * failure also goes to a stop-sign box.
 */
#include "libraries/duplicate/nv_duplicate.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <set>
#include <span>

#include "authoring/core/pakomo.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"
#include "runtime/ui/Window.h"
#include "standard/w_mdi.h"

namespace pakomo {

// The tables whose rows belong to a product through PRODID, copied in this order after the PRODUCT
// row.
const char* const product_tables[15] = {"STRINGS", "PROGGRP", "FILEGRP",  "FILE",     "REGKEYS",
                                        "WINDOWS", "WMAIN",   "MAINTEXT", "WWELCOME", "WLICAGR",
                                        "WUSER",   "WFINISH", "WCREGRP",  "README",   "PROGRESS"};

namespace {

constexpr const char* BoxTitle = "Duplicate product";
// One name serves every table: each copy drops it before the next one creates it again.
constexpr const char* CopyTable = "RUX_PRODUCT_COPY";


// Trimming twice leaves no doubled or edge spaces when the version or label is empty: "Setup", ""
// and "Copy" give "Setup Copy".
std::string fullName(const std::string& name, const std::string& version, const std::string& label) {
    return runtime::trim(runtime::trim(name + " " + version) + " " + label);
}


struct ProductRow {
    std::string name, version, label;
};

}  // namespace

nv_duplicate::nv_duplicate() : nv_a("nv_duplicate") {
    extend("constructor", [this](runtime::Args) {
        // The constructor event runs the whole copy, so the new id (or -1) is ready as soon as the
        // object exists.
        ii_new_prod_id = fnv_duplicate();
        return runtime::Value();
    });
}

nv_duplicate::~nv_duplicate() = default;

namespace {

// How the copy ended, in the frame's status bar (one line).
void tell(const std::string& text) {
    // Line breaks become spaces and runs of spaces shrink to one, so report's two-paragraph text
    // fits one status line; with no frame nothing is shown.
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    size_t at;
    while ((at = line.find("  ")) != std::string::npos) line.erase(at, 1);
    if (w_mdi* frame = app().g_w_frame.get()) frame->setStatusText(line);
}

}  // namespace

// Returns -1 so that callers can `return report(...)` as the id result.
int16_t nv_duplicate::report(const std::string& text) {
    tell("Not copied: " + text);
    runtime::messageBox(BoxTitle, text, runtime::MessageIcon::StopSign);
    return -1;
}

int16_t nv_duplicate::fnv_duplicate() {
    pakomo& a = app();
    runtime::Transaction& sqlca = a.sqlca;
    const int16_t id = a.gi_prod_id;
    if (id <= 0) return report("No product is chosen to copy.");

    // Every product's full name and the highest id.
    std::optional<ProductRow> source;
    std::set<std::string> names;
    long long highest = 0;
    long rc =
        sqlca.query("SELECT ID, PRODNAME, PRODVERS, LABEL FROM PRODUCT", {}, [&](runtime::SqlRow&& row) {
            // A null ID counts as 0; names are kept lowercased so the label search below ignores
            // case.
            const long long rowId = row[0] ? std::atoll(row[0]->c_str()) : 0;
            ProductRow p{runtime::trim(row[1].value_or("")), runtime::trim(row[2].value_or("")),
                         runtime::trim(row[3].value_or(""))};
            highest = std::max(highest, rowId);
            names.insert(runtime::lower(fullName(p.name, p.version, p.label)));
            if (rowId == id) source = p;
        });
    if (rc < 0) return report("The products cannot be read: " + sqlca.sqlErrText);
    if (!source) return report("The product " + std::to_string(id) + " does not exist.");
    const std::string original = fullName(source->name, source->version, source->label);
    // 32767 is the largest int16_t, so highest + 1 must still fit the returned id.
    if (highest >= 32767) return report("\"" + original + "\" cannot be copied: no product id is left.");
    const int16_t newId = static_cast<int16_t>(highest + 1);

    std::string label = "Copy";
    // Tried with the source's name and version: if "Setup 1.0 Copy" and "SETUP 1.0 copy 2" exist,
    // the label becomes "Copy 3".
    for (int n = 2; names.count(runtime::lower(fullName(source->name, source->version, label))); ++n)
        label = "Copy " + std::to_string(n);

    // Each table's rows go through a temporary table, so that every column is copied as it is
    // and only the product id changes.
    const std::string from = std::to_string(id), to = std::to_string(newId);
    // Holds the first table that failed; once set, run skips every later statement, so nothing
    // more is sent after an error.
    std::string failedAt;
    auto run = [&](const std::string& table, const std::string& sql,
                   std::span<const runtime::Value> params = {}) {
        if (!failedAt.empty()) return;
        if (sqlca.executeValues(sql, params) < 0) failedAt = table;
    };
    auto copy = [&](const std::string& table, const std::string& key, const std::string& extraSet,
                    std::span<const runtime::Value> params) {
        // The rows with the old key are copied as they are, rekeyed, inserted back into the same
        // table and the temporary table dropped; a failing step skips the rest, including the
        // drop, before the rollback.
        run(table, std::string("CREATE TEMPORARY TABLE ") + CopyTable + " AS SELECT * FROM " + table +
                       " WHERE " + key + " = " + from);
        run(table, std::string("UPDATE ") + CopyTable + " SET " + key + " = " + to + extraSet, params);
        run(table, "INSERT INTO " + table + " SELECT * FROM " + CopyTable);
        run(table, std::string("DROP TABLE ") + CopyTable);
    };
    const runtime::Value labelParam[] = {runtime::Value(label)};
    // Only the PRODUCT row gets a second change: the new label, bound as a parameter.
    copy("PRODUCT", "ID", ", LABEL = ?", labelParam);
    for (const char* table : product_tables) copy(table, "PRODID", "", {});

    if (failedAt.empty() && sqlca.commit() == 0) {
        tell("\"" + original + "\" is copied to \"" + fullName(source->name, source->version, label) + "\".");
        return newId;
    }
    // "saving" means the commit itself failed; sqlErrText is read before the rollback.
    const std::string why = (failedAt.empty() ? std::string("saving") : "copying the table " + failedAt) +
                            ": " + sqlca.sqlErrText;
    sqlca.rollback();
    return report("\"" + original +
                  "\" could not be copied; nothing was changed.\n\nThe database failed while " + why);
}

void register_duplicate_library() { runtime::registerClass<nv_duplicate>("nv_duplicate"); }

}  // namespace pakomo
