/*
 * Keeps a list of privileges, each a row with an object name, a parent object name and a privilege
 * number, in a row set created on construction and destroyed with the object. Adding skips a
 * privilege that is already present, and deleting removes the row the lookup finds. The three
 * operations are also reachable by name, so callers that pass loose arguments can use them.
 */
#include "authoring/project/nv_regobjects.h"

#include "runtime/data/Expression.h"

namespace pakomo {
namespace {

// A missing argument reads as empty text or as 0, rather than failing.
std::string text_arg(runtime::Args a, size_t n) { return n < a.size() ? a[n].toText() : std::string(); }
int16_t int_arg(runtime::Args a, size_t n) { return static_cast<int16_t>(n < a.size() ? a[n].toInt() : 0); }

}  // namespace

nv_regobjects::nv_regobjects() : nv_a("nv_regobjects") {
    extend("constructor", [this](runtime::Args) {
        ids_privilege = runtime::create<runtime::DataStore>("u_ds_privilege");
        ids_privilege->setDataObject("d_privilege");
        return runtime::Value();
    });
    extend("destructor", [this](runtime::Args) {
        runtime::destroy(ids_privilege);
        return runtime::Value();
    });
    // The data-window controls register their columns by name.
    on("fnv_add_privilege", [this](runtime::Args a) {
        fnv_add_privilege(text_arg(a, 0), text_arg(a, 1), int_arg(a, 2));
        return runtime::Value();
    });
    on("fnv_has_privilege", [this](runtime::Args a) {
        return runtime::Value(fnv_has_privilege(text_arg(a, 0), text_arg(a, 1), int_arg(a, 2)));
    });
    on("fnv_delete_privilege", [this](runtime::Args a) {
        fnv_delete_privilege(text_arg(a, 0), text_arg(a, 1), int_arg(a, 2));
        return runtime::Value();
    });
}

nv_regobjects::~nv_regobjects() = default;

long nv_regobjects::fnv_has_privilege(const std::string& as_objectname, const std::string& as_parentobjectname,
                                      int16_t ai_privilege) {
    // Both names are quoted for the expression, so a name holding quotes or spaces still matches
    // as plain text.
    const std::string ls_find = "objectname = " + runtime::quoteForExpression(as_objectname) +
                                " AND parentobjectname = " + runtime::quoteForExpression(as_parentobjectname) +
                                " AND privilege = " + std::to_string(ai_privilege);
    // The answer is the first matching row, so a value above 0 means the privilege is present.
    return ids_privilege->find(ls_find, 1, ids_privilege->rowCount());
}

void nv_regobjects::fnv_add_privilege(const std::string& as_objectname, const std::string& as_parentobjectname,
                                      int16_t ai_privilege) {
    // A privilege already present is not added a second time.
    if (fnv_has_privilege(as_objectname, as_parentobjectname, ai_privilege) > 0) return;
    const long row = ids_privilege->insertRow(0);
    ids_privilege->setItem(row, "objectname", as_objectname);
    ids_privilege->setItem(row, "parentobjectname", as_parentobjectname);
    ids_privilege->setItem(row, "privilege", int{ai_privilege});
}

void nv_regobjects::fnv_delete_privilege(const std::string& as_objectname, const std::string& as_parentobjectname,
                                         int16_t ai_privilege) {
    const long ll_row = fnv_has_privilege(as_objectname, as_parentobjectname, ai_privilege);
    // Only the first matching row goes, and nothing happens when none matches.
    if (ll_row >= 1) ids_privilege->deleteRow(ll_row);
}

}  // namespace pakomo
