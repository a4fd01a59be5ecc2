/*
 * List view ancestors that find their parent window on the constructor event. The file view
 * variant shows files in three columns with small pictures and leaves sorting, renaming and
 * deleting to its inv_filegrp object. A column click picks the sort column and direction. The
 * list's sort event hands its arguments and that direction to inv_filegrp. A finished label edit
 * is checked by inv_filegrp, then passed on, and inv_filegrp's answer is kept in ib_update_view.
 */
#include "standard/u_lv_a.h"

#include <QAbstractItemView>
#include <QTreeWidget>

#include "runtime/core/Dispatch.h"
#include "runtime/services/MessageBox.h"
#include "standard/parent_window.h"
#include "standard/standard_picture.h"
#include "standard/str_listviewsort.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

u_lv_a::u_lv_a(std::string className) : runtime::ListView(std::move(className)) {
    on("constructor", [this](Args) {
        fu_set_parent_window();
        return Value();
    });
}

void u_lv_a::fu_set_parent_window() { iw_parent = find_parent_window(*this); }

u_lv_create_setup_a::u_lv_create_setup_a(std::string className) : u_lv_a(std::move(className)) {
    setFont("MS Sans Serif", 8, 400);
}

u_lv_fileview_a::u_lv_fileview_a(std::string className) : u_lv_a(std::move(className)) {
    resize(1728, 892);
    setFont("MS Sans Serif", 8, 400);
    setEditLabels(true);
    setExtendedSelect(true);
    setDeleteItems(true);
    setDragAuto(true);
    // A long path keeps its drive and its file's name in sight; the whole path is the item's tip.
    tree()->setTextElideMode(Qt::ElideMiddle);
    setPictureMaskColor(12632256);  // light grey is the pictures' transparent colour
    // The pictures are added in this order, which fixes their positions in the picture list.
    for (const char* picture : {"l.bmp", "r.bmp", "s.bmp", "lr.bmp", "lrs.bmp", "ls.bmp", "rs.bmp"})
        addSmallPicture(standard_picture(picture));
    on("columnclick", [this](Args a) {
        runtime::Pointer::set(runtime::PointerShape::HourGlass);
        int16_t column = static_cast<int16_t>(a.empty() ? 0 : a[0].toInt());
        // Clicking the sorted column again flips the direction between 1 and 2 (3 - 1 = 2, 3 - 2 =
        // 1); a newly clicked column starts at 1.
        if (column == ii_column_sort) {
            ii_sort_type = static_cast<int16_t>(3 - ii_sort_type);
        } else {
            ii_column_sort = column;
            ii_sort_type = 1;
        }
        sort(SortType::UserDefined, ii_column_sort);
        return Value();
    });
    on("ue_edit_label_again", [this](Args a) {
        if (a.size() > 1) editLabel(static_cast<int>(a[0].toInt()), a[1].toText());
        return Value();
    });
    on("sort", [this](Args a) {
        std::vector<Value> args;
        args.reserve(5);
        args.emplace_back(handle());
        for (size_t i = 0; i < 3; ++i) args.push_back(i < a.size() ? a[i] : Value(0));
        args.emplace_back(ii_sort_type);
        // The sort event's result is inv_filegrp's answer, passed back unchanged.
        return inv_filegrp->trigger("fnv_sort_lv", std::move(args));
    });
    on("endlabeledit", [this](Args a) {
        // Cleared first, so a refused edit, or one with a null label, leaves ib_update_view false.
        ib_update_view = false;
        if (a.size() > 1 && !a[1].isNull())
        {
            // A path the file's row cannot hold is refused here, with the reason, and given back
            // to be mended; taken, the list would show it while the row and Save kept the old one.
            if (const std::string error = inv_filegrp->trigger("fnv_filename_error", {a[1]}).toText(); !error.empty()) {
                runtime::messageBox("File name", error, runtime::MessageIcon::Exclamation);
                post("ue_edit_label_again", {a[0], a[1]});
                // Returning 1 keeps the refused label out of the list, while the posted event
                // reopens the edit with the text as the user typed it.
                return Value(1);
            }
            std::vector<Value> args;
            args.emplace_back(handle());
            args.push_back(a[0]);
            args.push_back(a[1]);
            ib_update_view = inv_filegrp->trigger("fnv_filename_changed", std::move(args)).toBool();
        }
        return Value();
    });
}

void u_lv_fileview_a::fu_delete_item(int16_t index) {
    runtime::ListViewItem item;
    if (getItem(index, item) != 1) return;
    // An item whose data is not a str_listviewsort is passed on with id 0.
    const str_listviewsort* sort = item.data.toRecord<str_listviewsort>();
    inv_filegrp->trigger("fnv_delete_file", {sort ? sort->l_id : 0u});
}

// The columns are added in the order Name, Size, Modified, and the column numbers follow that
// order.
void u_lv_fileview_a::fu_set_columns(int16_t ai_width1, int16_t ai_width2, int16_t ai_width3) {
    addColumn("Name", runtime::Alignment::Left, ai_width1);
    addColumn("Size", runtime::Alignment::Right, ai_width2);
    addColumn("Modified", runtime::Alignment::Left, ai_width3);
}

}  // namespace pakomo
