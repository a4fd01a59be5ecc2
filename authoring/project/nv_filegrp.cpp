#include "authoring/project/nv_filegrp.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "authoring/core/nv_registry_create_setup.h"
#include "authoring/core/pakomo.h"
#include "authoring/project/nv_create_setup.h"
#include "authoring/project/u_ds_duplicate_files.h"
#include "runtime/core/RuntimeError.h"
#include "runtime/data/QuietDatabaseErrors.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"
#include "runtime/ui/Window.h"
#include "standard/str_listviewsort.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {

Value arg(Args a, size_t n) { return n < a.size() ? a[n] : Value(); }

// The list a caller passed by its handle; a runtime error when it is gone.
u_lv_a& list_of(const Value& handle) {
    auto* lv = dynamic_cast<u_lv_a*>(runtime::findByHandle(static_cast<long>(handle.toInt())));
    if (!lv) throw runtime::RuntimeError("Null object reference: no list view");
    return *lv;
}

// A path as the duplicate search compares it; none for a null path, which never matches.
std::optional<std::string> compared_path(const runtime::DataStore& ds, long row) {
    Value path = ds.getItem(row, "path");
    if (path.isNull()) return std::nullopt;
    return runtime::lower(runtime::trim(path.toText()));
}

}  // namespace

nv_filegrp::nv_filegrp() : nv_a("nv_filegrp") {
    // What the file list and the outside libraries raise by name.
    on("fnv_sort_lv", [this](Args a) {
        auto i = [&](size_t n) { return static_cast<int16_t>(arg(a, n).toInt()); };
        return Value(fnv_sort_lv(list_of(arg(a, 0)), i(1), i(2), i(3), i(4)));
    });
    on("fnv_filename_changed", [this](Args a) {
        return Value(fnv_filename_changed(list_of(arg(a, 0)), static_cast<int16_t>(arg(a, 1).toInt()),
                                          arg(a, 2).toText()));
    });
    on("fnv_filename_error", [this](Args a) { return Value(fnv_filename_error(arg(a, 0).toText())); });
    on("fnv_delete_file",
       [this](Args a) { return Value(fnv_delete_file(static_cast<long>(arg(a, 0).toInt()))); });
    on("fnv_handle_duplicate_files",
       [this](Args a) { return Value(fnv_handle_duplicate_files(arg(a, 0).toBool())); });
}

u_ds_create_setup_a& nv_filegrp::file() const {
    if (!ids_file) throw runtime::RuntimeError("Null object reference: ids_file");
    return *ids_file;
}

u_ds_create_setup_a& nv_filegrp::filegrp() const {
    if (!ids_filegrp) throw runtime::RuntimeError("Null object reference: ids_filegrp");
    return *ids_filegrp;
}

void nv_filegrp::fnv_init(u_ds_create_setup_a& ads_file, u_ds_create_setup_a& ads_filegrp, int16_t ai_prod_id) {
    ids_file = runtime::Ref<u_ds_create_setup_a>(&ads_file);
    ids_filegrp = runtime::Ref<u_ds_create_setup_a>(&ads_filegrp);
    ii_prod_id = ai_prod_id;
}

// A window's rows belong to its product, whichever product gi_prod_id names by now.
int16_t nv_filegrp::prod_id() const { return ii_prod_id != 0 ? ii_prod_id : app().gi_prod_id; }

long nv_filegrp::fnv_find_filegrp_row(long id) {
    u_ds_create_setup_a& ds = filegrp();
    return ds.find("id = " + std::to_string(id), 1, ds.rowCount());
}

long nv_filegrp::fnv_find_file_row(long id) {
    u_ds_create_setup_a& ds = file();
    return ds.find("id = " + std::to_string(id), 1, ds.rowCount());
}

// The highest id of the rows held (hidden and deleted ones too), null as 0, plus 1. The new row
// has no id yet, so it does not count.
long nv_filegrp::new_id(u_ds_create_setup_a& ads) const {
    Value max = ads.getItem(1, "c_max_id");
    return static_cast<long>(max.isNull() ? 0 : max.toInt()) + 1;
}

// Called before the new row is inserted: afterwards the stamp has changed in any case.
long nv_filegrp::next_id(u_ds_create_setup_a& ads, const last_id& last) const {
    return last.stamp != 0 && last.stamp == ads.changeStamp() ? last.id + 1 : 0;
}

long nv_filegrp::fnv_insert_filegrp(const std::string& as_name) {
    u_ds_create_setup_a& ds = filegrp();
    const long known = next_id(ds, i_last_filegrp_id);
    long ll_newrow = ds.insertRow(0);
    long ll_id = known > 0 ? known : new_id(ds);
    ds.setItem(ll_newrow, "id", ll_id);
    ds.setItem(ll_newrow, "prodid", prod_id());
    ds.setItem(ll_newrow, "name", as_name);
    i_last_filegrp_id = {ds.changeStamp(), ll_id};
    return ll_newrow;
}

long nv_filegrp::fnv_insert_filegrp(const std::string& as_name, long al_proggrpid) {
    long ll_row = fnv_insert_filegrp(as_name);
    filegrp().setItem(ll_row, "proggrpid", al_proggrpid);
    return ll_row;
}

// A path that does not fit the column takes its row away again (-1): a file row without a path
// would name no file at all.
long nv_filegrp::fnv_insert_file(const std::string& as_path, long al_filegrp_id) {
    u_ds_create_setup_a& ds = file();
    const long known = next_id(ds, i_last_file_id);
    long ll_newrow = ds.insertRow(0);
    long ll_id = known > 0 ? known : new_id(ds);
    ds.setItem(ll_newrow, "id", ll_id);
    ds.setItem(ll_newrow, "prodid", prod_id());
    if (ds.setItem(ll_newrow, "path", as_path) != 1) {
        ds.deleteRow(ll_newrow);
        return -1;
    }
    ds.setItem(ll_newrow, "filegrpid", al_filegrp_id);
    i_last_file_id = {ds.changeStamp(), ll_id};
    return ll_newrow;
}

bool nv_filegrp::fnv_delete_file(long al_id) {
    long ll_row = fnv_find_file_row(al_id);
    bool lb_retval = ll_row > 0;
    if (lb_retval) file().deleteRow(ll_row);
    return lb_retval;
}

bool nv_filegrp::fnv_delete_filegrp(long al_id) {
    long ll_row = fnv_find_filegrp_row(al_id);
    if (ll_row <= 0) return false;
    filegrp().deleteRow(ll_row);
    u_ds_create_setup_a& ds = file();
    ds.fu_set_filter("filegrpid = " + std::to_string(al_id));
    while (ds.rowCount() > 0) {
        // A row whose id finds no row (a null id) goes directly, so that the loop ends.
        Value id = ds.getItem(1, "id");
        if (id.isNull() || !fnv_delete_file(static_cast<long>(id.toInt()))) ds.deleteRow(1);
    }
    ds.fu_restore_filter();
    return true;
}

// Shows nothing: the caller receives the result and decides what to say.
int16_t nv_filegrp::fnv_update_filegrp() {
    runtime::QuietDatabaseErrors quiet;
    return static_cast<int16_t>(filegrp().update());
}

bool nv_filegrp::fnv_add_file(long al_handle, long al_filegrp_id) {
    constexpr uint16_t max_files = 32;
    std::string ls_path(260, ' ');
    std::vector<std::string> ls_files(max_files);
    for (long i = max_files; i >= 1; --i) ls_files[static_cast<size_t>(i - 1)] = std::string(260, ' ');
    const std::string ls_defext;
    // The product's last folder, else the machine's drive C:, never the program's working folder.
    std::string ls_initial_path = app().gnv_registry->fnv_get_selectfiles_path("C:\\");
    uint16_t li_numfiles =
        nv_winapi::instance().getopenfilenamemulti(al_handle, "Select files", ls_path, ls_files, max_files,
                                                   ls_defext, "All files (*.*),*.*", ls_initial_path);
    if (li_numfiles < 1) return false;
    app().gnv_registry->fnv_set_selectfiles_path(ls_path);
    if (runtime::right(ls_path, 1) != "\\") ls_path += "\\";
    std::string too_long;
    // Counts that were up to date before the insertions stay so with the new paths added.
    const bool counted = il_paths_stamp != 0 && il_paths_stamp == file().changeStamp();
    std::vector<std::string> added;
    const size_t count = std::min<size_t>({li_numfiles, max_files, ls_files.size()});
    for (size_t i = 0; i < count; ++i) {
        std::string ls_totpath = ls_path + ls_files[i];
        if (fnv_insert_file(ls_totpath, al_filegrp_id) < 1) too_long += "\n" + ls_totpath;
        else
            added.push_back(std::move(ls_totpath));
    }
    if (counted) {
        std::vector<uint64_t> hashes;
        hashes.reserve(added.size());
        for (const std::string& path : added) hashes.push_back(path_hash(path));
        il_duplicated_paths += i_paths.insert_all(hashes);
        il_paths_stamp = file().changeStamp();
    }
    if (!too_long.empty())
        runtime::messageBox("Select files",
                            "These files were not added: a path may hold at most 254 characters." + too_long,
                            runtime::MessageIcon::Exclamation);
    fnv_handle_duplicate_files(false);
    return true;
}

void nv_filegrp::path_hashes::clear(size_t expected) {
    size_t size = 16;
    while (size < 2 * expected) size *= 2;
    slots_.assign(size, 0);
    used_ = 0;
}

void nv_filegrp::path_hashes::make_room(size_t count) {
    if (2 * count <= slots_.size()) return;
    std::vector<uint64_t> old = std::move(slots_);
    clear(std::max(count, old.size()));
    for (uint64_t h : old)
        if (h != 0) insert(h);
}

bool nv_filegrp::path_hashes::insert(uint64_t hash) {
    if (hash == 0) hash = 1;
    make_room(used_ + 1);
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        if (slots_[i] == hash) return false;
        if (slots_[i] == 0) {
            slots_[i] = hash;
            ++used_;
            return true;
        }
    }
}

long nv_filegrp::path_hashes::insert_all(const std::vector<uint64_t>& hashes) {
    make_room(used_ + hashes.size());
    // A product's table outgrows the caches: the slot a few hashes ahead is fetched while this
    // one is looked at.
    constexpr size_t ahead = 8;
    const size_t mask = slots_.size() - 1;
    long repeated = 0;
    for (size_t k = 0; k < hashes.size(); ++k) {
        if (k + ahead < hashes.size())
            __builtin_prefetch(&slots_[static_cast<size_t>(hashes[k + ahead]) & mask]);
        if (!insert(hashes[k])) ++repeated;
    }
    return repeated;
}

// The path as compared_path gives it, hashed from a buffer kept across calls: counting a whole
// product's paths makes no string per row.
uint64_t nv_filegrp::path_hash(std::string_view as_path) {
    while (!as_path.empty() && as_path.front() == ' ') as_path.remove_prefix(1);
    while (!as_path.empty() && as_path.back() == ' ') as_path.remove_suffix(1);
    is_path_buffer.assign(as_path);
    for (char& c : is_path_buffer)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::hash<std::string_view>{}(is_path_buffer);
}

bool nv_filegrp::has_duplicate_paths() {
    u_ds_create_setup_a& ds = file();
    if (il_paths_stamp == 0 || il_paths_stamp != ds.changeStamp()) {
        const long rows = ds.rowCount();
        std::vector<uint64_t> hashes;
        hashes.reserve(static_cast<size_t>(rows));
        const int column = ds.columnNumber("path");
        for (long r = 1; r <= rows; ++r) {
            const Value& path = ds.itemRef(r, column);
            if (path.isNull()) continue;
            const auto* text = std::get_if<std::string>(&path.storage());
            hashes.push_back(text ? path_hash(*text) : path_hash(path.toText()));
        }
        i_paths.clear(hashes.size());
        il_duplicated_paths = i_paths.insert_all(hashes);
        il_paths_stamp = ds.changeStamp();
    }
    return il_duplicated_paths > 0;
}

long nv_filegrp::fnv_get_duplicate_files(u_ds_duplicate_files& ads_dups) {
    // Without duplicates the rows keep their order: the sort would only serve the search.
    if (!has_duplicate_paths()) return ads_dups.rowCount();
    u_ds_create_setup_a& ds = file();
    ds.sort();
    // The first FILEGRP row of each id, as fnv_find_filegrp_row finds it, looked up once.
    std::unordered_map<long, long> filegrp_rows;
    u_ds_create_setup_a& groups = filegrp();
    const int group_id = groups.columnNumber("id");
    for (long r = 1; r <= groups.rowCount(); ++r) {
        Value id = groups.getItem(r, group_id);
        if (!id.isNull()) filegrp_rows.emplace(static_cast<long>(id.toInt()), r);
    }
    const long ll_rows = ds.rowCount();
    long row = 1;
    while (row <= ll_rows) {
        const std::optional<std::string> ls_current_file = compared_path(ds, row);
        const long next = row + 1;
        if (next > ll_rows) break;
        if (!ls_current_file || compared_path(ds, next) != ls_current_file) {
            row = next;
            continue;
        }
        // A run of equal paths starts here.
        for (; row <= ll_rows && compared_path(ds, row) == ls_current_file; ++row) {
            Value filegrpid = ds.getItem(row, "filegrpid");
            if (filegrpid.isNull()) continue;
            const auto found = filegrp_rows.find(static_cast<long>(filegrpid.toInt()));
            if (found == filegrp_rows.end()) continue;
            const long ll_filegrp_row = found->second;
            long ll_newrow = ads_dups.insertRow(0);
            ads_dups.setItem(ll_newrow, "file", runtime::trim(ds.getItemString(row, "path")));
            ads_dups.setItem(ll_newrow, "name_1", ds.getItem(row, "id"));
            ads_dups.setItem(ll_newrow, "filegrp", groups.getItem(ll_filegrp_row, "name"));
        }
    }
    return ads_dups.rowCount();
}

bool nv_filegrp::fnv_handle_duplicate_files(bool ab_from_menu) {
    // Without duplicates, as after most answers of the file dialog, no row set is made for them.
    runtime::Ref<u_ds_duplicate_files> lds_dups;
    if (has_duplicate_paths()) lds_dups = runtime::create<u_ds_duplicate_files>();
    bool lb_something_has_changed = false;
    long found = lds_dups ? fnv_get_duplicate_files(*lds_dups) : 0;
    if (found > 0) {
        s_pass& pass = app().g_str_pass;
        pass.datastore[1] = runtime::Ref<u_ds_a>(lds_dups.get());
        pass.boolean[1] = false;  // a dialog that never opened deleted nothing
        runtime::Ref<runtime::Object> w = runtime::createByName("w_handle_duplicate_files");
        if (auto* window = dynamic_cast<runtime::Window*>(w.get()))
            window->openWithParm(runtime::Ref<runtime::Object>(this));
        lb_something_has_changed = pass.boolean.get(1);
    } else if (ab_from_menu) {
        auto* project = dynamic_cast<nv_create_setup*>(app().gnv_create_setup.get());
        std::string title =
            project ? project->fnv_get_prodname() + " " + project->fnv_get_prodvers() : std::string();
        runtime::messageBox(title, "No duplicate files.");
    }
    if (lds_dups) runtime::destroy(lds_dups);
    return lb_something_has_changed;
}

}  // namespace pakomo
