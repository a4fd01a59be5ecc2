// The file list as the file-group service fills and serves it: items, sizes and times, the
// pictures of the flags, sorting by each column, the totals line, renaming in place, and the
// file actions on the selected items.
#include <gtest/gtest.h>
#include <utime.h>

#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>

#include "authoring/FilesFixture.h"
#include "authoring/windows/w_handle_duplicate_files.h"
#include "standard/str_listviewsort.h"

using namespace pakomo;
using runtime::Value;

namespace authoring_test {
namespace {

// Tests how nv_filegrp fills and serves a u_lv_fileview_a file list and its totals text. The
// fixture opens a w_a window holding the list lv_1 and the static text st_1, and show() binds the
// list to the service and refills it with one group's files. disk() writes files on the machine
// with a chosen size and modification time, so the size and time columns have known values. Each
// item carries a str_listviewsort record: l_id is the file's id, sort1 is a ten-digit size key and
// sort2 a time key. Tests then drive column clicks, in-place renames, selections and file actions,
// and check the items and the file rows.
class FileList : public FilesFixture {
protected:
    void SetUp() override {
        FilesFixture::SetUp();
        // If the base fixture skipped or failed, no window is built and TearDown only closes one
        // that exists.
        if (IsSkipped() || HasFatalFailure()) return;
        window = runtime::create<w_a>();
        lv = window->addControl<u_lv_fileview_a>("lv_1");
        st = window->addControl<runtime::StaticText>("st_1");
        window->open();
        lv->fu_set_columns(1096, 256, 528);
    }
    void TearDown() override {
        if (window) window->close();
        FilesFixture::TearDown();
    }
    // A file of the machine with `size` bytes written at `seconds` after 1970.
    void disk(const std::string& path, size_t size, long seconds) {
        writeMachineFile(path, std::string(size, 'x'));
        utimbuf times{seconds, seconds};
        // utime needs the host's path, and the struct sets the access and modification times both
        // to `seconds`.
        ASSERT_EQ(utime(machine.hostPath(path).value().c_str(), &times), 0);
    }
    void show(long group) {
        // The list reaches the service through inv_filegrp, and the list is emptied before the
        // service fills it with the group's files.
        lv->inv_filegrp = runtime::Ref<nv_a>(service_.get());
        lv->deleteItems();
        service_->fnv_populate_fileview(*lv, group);
    }
    // Indexes are 1-based, as in totalItems().
    runtime::ListViewItem at(int i) {
        runtime::ListViewItem item;
        lv->getItem(i, item);
        return item;
    }
    std::string column(int i, int c) {
        std::string text;
        lv->getItem(i, c, text);
        return text;
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (int i = 1; i <= lv->totalItems(); ++i) out.push_back(at(i).label);
        return out;
    }
    // Each item is written back, so items left out of `indexes` lose their selection.
    void selectOnly(std::initializer_list<int> indexes) {
        for (int i = 1; i <= lv->totalItems(); ++i) {
            runtime::ListViewItem item = at(i);
            item.selected = std::find(indexes.begin(), indexes.end(), i) != indexes.end();
            lv->setItem(i, item);
        }
    }
    runtime::Ref<w_a> window;
    runtime::Ref<u_lv_fileview_a> lv;
    runtime::Ref<runtime::StaticText> st;
};

TEST_F(FileList, FillingShowsOneGroupsFilesWithSizeTimeAndSortKeys) {
    disk("C:\\Data\\a.txt", 1000, 1000000000);
    disk("C:\\Data\\b.txt", 2000, 1100000000);
    disk("C:\\Data\\c.txt", 500, 900000000);
    load(
        {groupRow(1, "A"), groupRow(2, "B")},
        {fileRow(1, 1, "C:\\Data\\a.txt"), fileRow(2, 1, "C:\\Data\\b.txt"), fileRow(3, 2, "C:\\Data\\x.txt"),
         fileRow(4, 1, "C:\\Data\\c.txt"), fileRow(5, 1, "C:\\Data\\gone.txt")});
    // The filter shows only group 2, while show(1) needs group 1's rows.
    files->fu_set_filter("filegrpid = 2");
    show(1);
    EXPECT_EQ(files->fu_get_filter(), "filegrpid = 2") << "the caller's filter is back";
    EXPECT_EQ(labels(), (std::vector<std::string>{"C:\\Data\\a.txt", "C:\\Data\\b.txt", "C:\\Data\\c.txt",
                                                  "C:\\Data\\gone.txt"}));
    // Sizes come from the disk; gone.txt does not exist, so its size is 0 and its time
    // "<Unknown>".
    EXPECT_EQ(column(1, 2), "1000");
    EXPECT_EQ(column(3, 2), "500");
    EXPECT_EQ(column(4, 2), "0");
    EXPECT_EQ(column(4, 3), "<Unknown>");
    EXPECT_NE(column(1, 3), "<Unknown>");
    const str_listviewsort* r = at(2).data.toRecord<str_listviewsort>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->l_id, 2u);
    // The size is padded to ten digits, so 2000 becomes "0000002000" and text order equals numeric
    // order.
    EXPECT_EQ(r->sort1, "0000002000");
    EXPECT_EQ(r->sort2.size(), 14u);
    // A missing file has an empty time key, which sorts first.
    EXPECT_EQ(at(4).data.toRecord<str_listviewsort>()->sort2, "");

    service_->fnv_show_file_info(*lv, *st);
    // 1000 + 2000 + 500 + 0 = 3,500 bytes, written with a thousands separator.
    EXPECT_EQ(st->text(), "4 files, 3,500 bytes.");

    struct Order {
        int column;
        std::vector<std::string> up;
    };
    // By size, the order is gone (0), c (500), a (1000), b (2000). By time, it is gone (empty
    // key), c (900000000), a (1000000000), b (1100000000). By path, it is alphabetical. A second
    // click on the same column reverses each order.
    for (const Order& o : {Order{2, {"gone", "c", "a", "b"}}, Order{3, {"gone", "c", "a", "b"}},
                           Order{1, {"a", "b", "c", "gone"}}}) {
        lv->trigger("columnclick", {o.column});
        std::vector<std::string> want;
        for (const std::string& n : o.up) want.push_back("C:\\Data\\" + n + ".txt");
        EXPECT_EQ(labels(), want) << "column " << o.column << " ascending";
        lv->trigger("columnclick", {o.column});
        std::reverse(want.begin(), want.end());
        EXPECT_EQ(labels(), want) << "column " << o.column << " descending";
    }
}

TEST_F(FileList, TheComparisonOfTheService) {
    load({groupRow(1, "A")}, {fileRow(1, 1, "C:\\B"), fileRow(2, 1, "C:\\a"), fileRow(3, 1, "C:\\B")});
    show(1);
    // Letter case counts; equal keys answer 1 either way round; a column beyond the third 0.
    ASSERT_EQ(labels(), (std::vector<std::string>{"C:\\a", "C:\\B", "C:\\B"}));
    // Comparing item 1 with item 2 on column 1 gives 1: 'a' (97) is above 'B' (66) when letter
    // case counts.
    EXPECT_EQ(service_->fnv_sort_lv(*lv, 1, 2, 1, 1), 1);
    EXPECT_EQ(service_->fnv_sort_lv(*lv, 2, 1, 1, 1), -1);
    EXPECT_EQ(service_->fnv_sort_lv(*lv, 2, 3, 1, 1), 1);
    EXPECT_EQ(service_->fnv_sort_lv(*lv, 3, 2, 1, 1), 1);
    // Column 2 holds size 0 for both equal items because no file is on disk; with a fifth argument
    // of 2 the answer becomes -1.
    EXPECT_EQ(service_->fnv_sort_lv(*lv, 2, 3, 2, 2), -1);
    // A fifth argument of 2 turns the sign, so the 1 from the line above becomes -1.
    EXPECT_EQ(service_->fnv_sort_lv(*lv, 1, 2, 1, 2), -1);
    EXPECT_EQ(service_->fnv_sort_lv(*lv, 1, 2, 4, 1), 0);
}

// The label is the path as stored, whatever it looks like; a column beyond the three sorts nothing.
// A path wider than its column is cut in its middle and shown whole as the item's tip.
TEST_F(FileList, TheLabelIsThePathAsStored) {
    const std::string long_path = "C:\\Program Files\\Vendor\\Product\\" + std::string(120, 'd') + "\\end.txt";
    load({groupRow(1, "A")}, {fileRow(1, 1, "C:\\Source\\Bash\\NEWS.gz"), fileRow(2, 1, "Z:\\home\\u\\b.txt"),
                              fileRow(3, 1, "/home/u/src\\old.c"), fileRow(4, 1, "bare"), fileRow(5, 1, long_path)});
    show(1);
    std::vector<std::string> shown = labels();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"/home/u/src\\old.c", long_path, "C:\\Source\\Bash\\NEWS.gz",
                                               "Z:\\home\\u\\b.txt", "bare"}));
    const std::vector<std::string> before = labels();
    // A fourth column is added, and the test shows that a click on it leaves the order unchanged.
    lv->addColumn("Extra", runtime::Alignment::Left, 400);
    lv->trigger("columnclick", {4});
    EXPECT_EQ(labels(), before) << "no fourth column to sort by";

    QTreeWidget* tree = lv->tree();
    EXPECT_EQ(tree->textElideMode(), Qt::ElideMiddle);
    window->resize(3000, 2000);
    lv->resize(2800, 1800);
    // The first column is narrowed to 300 so only the long path is too wide and gets cut.
    tree->setColumnWidth(0, 300);
    core_test::settle();
    // Any tip label already shown is hidden first so that an earlier tip is not read. Then a help
    // event is sent at the middle of the first column of the row.
    auto tip = [tree](int row) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel")) w->hide();
        const QPoint at(tree->columnWidth(0) / 2, tree->visualItemRect(tree->topLevelItem(row)).center().y());
        QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const std::string label = tree->topLevelItem(i)->text(0).toStdString();
        // Only the path that was cut gets a tip, and the tip holds the whole path.
        EXPECT_EQ(tip(i), label == long_path ? long_path : "") << label;
    }
}

TEST_F(FileList, TotalsOfOneFileAndOfNone) {
    disk("C:\\one.txt", 12, 1000000000);
    load({groupRow(1, "A"), groupRow(2, "B")}, {fileRow(1, 1, "C:\\one.txt")});
    show(1);
    service_->fnv_show_file_info(*lv, *st);
    // One file is written in the singular.
    EXPECT_EQ(st->text(), "1 file, 12 bytes.");
    // Group 2 has no files, so the list is empty and the totals read zero.
    show(2);
    EXPECT_EQ(lv->totalItems(), 0);
    service_->fnv_show_file_info(*lv, *st);
    EXPECT_EQ(st->text(), "0 files, 0 bytes.");
}

TEST_F(FileList, ThePictureShowsTheFlagsThatAreExactlyOne) {
    struct Flags {
        int readme, exe, shared, picture;
    };
    // Each row gives readme, exe and shared and the picture expected. A flag counts only when it
    // is exactly 1, so the value 2 in the last two rows counts as unset and gives picture 0.
    const std::vector<Flags> table = {{0, 0, 0, 0}, {1, 0, 0, 2}, {0, 1, 0, 1}, {1, 1, 0, 4}, {0, 0, 1, 3},
                                      {1, 0, 1, 7}, {0, 1, 1, 6}, {1, 1, 1, 5}, {2, 0, 0, 0}, {0, 2, 2, 0}};
    std::vector<std::string> rows;
    for (size_t i = 0; i < table.size(); ++i)
        rows.push_back(fileRow(static_cast<int>(i + 1), 1, "C:\\f" + std::to_string(i), table[i].readme,
                               table[i].exe, table[i].shared));
    load({groupRow(1, "A")}, rows);
    // An extra row whose three flags are null, expected to show picture 0.
    long nulls = files->insertRow(0);
    files->setItem(nulls, "id", 99);
    files->setItem(nulls, "filegrpid", 1);
    files->setItem(nulls, "path", "C:\\nulls");
    for (const char* flag : {"readme", "exe", "shared"}) files->setItem(nulls, flag, Value());
    show(1);
    ASSERT_EQ(lv->totalItems(), static_cast<int>(table.size()) + 1);
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(at(static_cast<int>(i + 1)).pictureIndex, table[i].picture) << "row " << i + 1;
    EXPECT_EQ(at(lv->totalItems()).pictureIndex, 0) << "null flags";
}

TEST_F(FileList, RenamingStoresThePathAndLooksForDuplicates) {
    disk("C:\\New\\big.bin", 4096, 1000000000);
    load({groupRow(1, "A")}, {fileRow(1, 1, "C:\\Old\\a.bin"), fileRow(2, 1, "C:\\Keep\\b.bin")});
    show(1);
    // Setting an item's text in the tree acts as an in-place edit; settle lets the service handle
    // it. The lambda returns the item's index, or 0 when no item has that id.
    auto rename = [this](long id, const char* name) {
        for (int i = 1; i <= lv->totalItems(); ++i)
            if (at(i).data.toRecord<str_listviewsort>()->l_id == id) {
                lv->tree()->topLevelItem(i - 1)->setText(0, name);
                core_test::settle();
                return i;
            }
        return 0;
    };
    auto path = [this](long id) {
        return files->getItemString(files->find("id = " + std::to_string(id), 1, files->rowCount()), "path");
    };
    // The text typed is the new path, blanks and all; the label shows it.
    int i = rename(2, "c.bin ");
    // Trailing blanks are kept in both the label and the stored path.
    EXPECT_EQ(at(i).label, "c.bin ");
    EXPECT_EQ(path(2), "c.bin ");
    // The path is put back so that the next rename meets no copy.
    rename(2, "C:\\Keep\\b.bin");
    i = rename(1, "C:\\New\\big.bin");
    EXPECT_EQ(at(i).label, "C:\\New\\big.bin");
    // The renamed file exists on disk, so the size and its sort key are read again: 4096 becomes
    // "0000004096".
    EXPECT_EQ(column(i, 2), "4096");
    EXPECT_EQ(at(i).data.toRecord<str_listviewsort>()->sort1, "0000004096");
    EXPECT_EQ(path(1), "C:\\New\\big.bin");
    // A rename that makes no copy leaves the view's refresh flag unset.
    EXPECT_FALSE(lv->ib_update_view);

    // A path another file has: the dialog comes, and what it did is reported.
    whenOpen("w_handle_duplicate_files", [](runtime::Window& w) {
        auto& d = dynamic_cast<w_handle_duplicate_files&>(w);
        ASSERT_EQ(d.lv_1->totalItems(), 2);
        // The second listed copy is selected and deleted with cb_delete before cb_2 closes the
        // window.
        d.lv_1->tree()->topLevelItem(1)->setSelected(true);
        d.cb_delete->click();
        core_test::settle();
        d.cb_2->click();
    });
    // "c:\\keep\\B.BIN" matches file 2's path once letter case is ignored.
    rename(1, "c:\\keep\\B.BIN");
    // Because something was deleted, the flag asks for the view to be refilled, and one row is
    // marked deleted.
    EXPECT_TRUE(lv->ib_update_view);
    EXPECT_EQ(files->deletedCount(), 1);

    // An item whose file has no row changes, and nothing else does.
    runtime::ListViewItem orphan;
    str_listviewsort sort;
    sort.l_id = 77;
    orphan.data = Value::record(sort);
    orphan.label = "C:\\x";
    int o = lv->addItem(orphan);
    const long modified = files->modifiedCount();
    // No row holds id 77, so the call returns false, yet the item's size column is still read from
    // the disk.
    EXPECT_FALSE(service_->fnv_filename_changed(*lv, static_cast<int16_t>(o), "C:\\New\\big.bin"));
    EXPECT_EQ(column(o, 2), "4096");
    EXPECT_EQ(files->modifiedCount(), modified);
}

TEST_F(FileList, ActionsOnTheSelectedItems) {
    std::vector<std::string> rows;
    // Shared is i % 2, so files 1, 3 and 5 start shared.
    for (int i = 1; i <= 6; ++i) rows.push_back(fileRow(i, 1, "C:\\f" + std::to_string(i), 0, 0, i % 2));
    load({groupRow(1, "A"), groupRow(2, "B")}, rows);
    show(1);

    selectOnly({2, 3, 5});
    // Items 2, 3 and 5 (f2, f3, f5) leave the list, while their rows stay.
    service_->fnv_file_action(*lv, nv_filegrp::action_delete, 0);
    EXPECT_EQ(labels(), (std::vector<std::string>{"C:\\f1", "C:\\f4", "C:\\f6"}));
    EXPECT_EQ(files->deletedCount(), 0) << "the rows are the caller's to delete";

    selectOnly({1, 2, 3});
    // Items 1 to 3 are now f1, f4 and f6, and all three become shared. f4 then shows picture 3,
    // the shared-only picture of the flag table.
    service_->fnv_file_action(*lv, nv_filegrp::action_all_shared, 0);
    for (long id : {1, 4, 6})
        EXPECT_EQ(files->getItem(files->find("id = " + std::to_string(id), 1, 6), "shared").toInt(), 1);
    EXPECT_EQ(at(2).pictureIndex, 3);
    selectOnly({2});
    service_->fnv_file_action(*lv, nv_filegrp::action_all_not_shared, 0);
    EXPECT_EQ(files->getItem(files->find("id = 4", 1, 6), "shared").toInt(), 0);
    EXPECT_EQ(at(2).pictureIndex, 0);

    selectOnly({1, 3});
    // Items 1 and 3 (f1, f6) move to group 2, and the third argument is the target group.
    service_->fnv_file_action(*lv, nv_filegrp::action_dragdrop, 2);
    EXPECT_EQ(files->getItem(files->find("id = 1", 1, 6), "filegrpid").toInt(), 2);
    EXPECT_EQ(files->getItem(files->find("id = 6", 1, 6), "filegrpid").toInt(), 2);
    EXPECT_EQ(files->getItem(files->find("id = 4", 1, 6), "filegrpid").toInt(), 1);
    EXPECT_EQ(lv->totalItems(), 3) << "moved items stay in this list";

    // Under the caller's group filter the moved items have no row: they are passed by.
    files->fu_set_filter("filegrpid = 1");
    selectOnly({1, 2, 3});
    service_->fnv_file_action(*lv, nv_filegrp::action_all_shared, 0);
    EXPECT_EQ(files->getItem(files->find("id = 4", 1, files->rowCount()), "shared").toInt(), 1);
    files->fu_restore_filter();

    // Nothing selected: only the pictures are set afresh.
    selectOnly({});
    files->setItem(files->find("id = 4", 1, 6), "exe", 1);
    // 9 matches none of the named actions. With nothing selected, only the pictures are refreshed:
    // f4 now has exe 1 and shared 1 (set above), so it shows picture 6.
    service_->fnv_file_action(*lv, 9, 0);
    EXPECT_EQ(at(2).pictureIndex, 6);
}

}  // namespace
}  // namespace authoring_test
