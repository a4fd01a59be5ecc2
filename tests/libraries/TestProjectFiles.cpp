// The project window's components and files: the tree of components and file groups, the files of
// the chosen group, and the context menus' work, saved with the product in one commit.
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractItemDelegate>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "EditingFixture.h"
#include "authoring/core/layouts/core_layouts.h"
#include "e2e/E2eSupport.h"
#include "libraries/build/nv_build.h"
#include "libraries/project/layouts/project_layouts.h"
#include "libraries/project/uo_project_files.h"
#include "libraries/support/MachineFileDialog.h"
#include "support/runtime/UiDoubles.h"
#include "authoring/windows/w_handle_duplicate_files.h"
#include "authoring/windows/w_mdi_frame.h"
#include "runtime/services/Text.h"

namespace {

namespace fs = std::filesystem;
using editing_test::EditingFixture;
using editing_test::Frame;
using pakomo::uo_project_files;
using pakomo::w_project;
using runtime::Value;

// Each test starts from the rows of everyTable(1) and adds a second component with its own file
// group and two files. It then opens product 1's window in a frame and keeps that window's files
// pane, so the tree reads "Main: Files" and "Extra: Docs".
class ProjectFilesTest : public EditingFixture {
protected:
    // The rows are written and the product's string table is retrieved before the window opens, so
    // the window reads all of them. If the base fixture skipped or failed, nothing is built.
    void SetUp() override {
        EditingFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The rows added below give component 2 "Extra" with file group 2 "Docs", which holds
        // files 2 and 3. Together with everyTable's single file, product 1 has 3 files.
        std::vector<std::string> sql = everyTable(1);
        sql.push_back("INSERT INTO PROGGRP (ID, PRODID, NAME, INSTALLPTH, PROGGRPID, REQPROGID) VALUES "
                      "(2, 1, 'Extra', '^SETUPPATH^\\Extra', 0, 0)");
        sql.push_back("INSERT INTO FILEGRP VALUES (2, 1, 'Docs', 2)");
        sql.push_back("INSERT INTO FILE VALUES (2, 1, 2, 'C:\\src\\guide.txt', 0, 0, '', 0)");
        sql.push_back("INSERT INTO FILE VALUES (3, 1, 2, 'C:\\src\\faq.txt', 0, 0, '', 0)");
        executeSql(sql);
        // fnv_retrieve_product_stringtable must answer 1 for product 1 before any window is
        // opened.
        ASSERT_EQ(startService().fnv_retrieve_product_stringtable(1), 1);
        frame = runtime::create<Frame>();
        frame->open();
        core_test::settle();
        project = openProject(*frame, 1);
        ASSERT_TRUE(project.isValid());
        // The pane is found by its type among the window's panes. If none matches, pane stays
        // invalid and the assert below stops the test.
        for (auto& p : project->i_panes)
            if (auto* files = dynamic_cast<uo_project_files*>(p.get())) pane = runtime::Ref<uo_project_files>(files);
        ASSERT_TRUE(pane.isValid());
        // Before any popup event is triggered, the window's popup source is set to the files pane.
        project->i_popup_source = runtime::Ref<pakomo::uo_project_pane>(pane.get());
    }
    // Each Ref is destroyed only if it is still valid, so a SetUp that stopped early tears down
    // only what it made. The project window goes before the frame that holds it.
    void TearDown() override {
        if (project) runtime::destroy(project);
        if (frame) runtime::destroy(frame);
        EditingFixture::TearDown();
    }

    // The tree as "component: group, group" lines.
    std::vector<std::string> tree() {
        // Each root item gives one line: its label and a colon, then its children's labels, each
        // after a blank. A component without groups gives just "Main:".
        std::vector<std::string> out;
        auto& tv = *pane->tv_project;
        using Nav = runtime::TreeView::Navigation;
        // findItem answers a handle above 0 while there is an item, so 0 ends each walk.
        for (long c = tv.findItem(Nav::Root, 0); c > 0; c = tv.findItem(Nav::Next, c)) {
            runtime::TreeViewItem item;
            tv.getItem(c, item);
            std::string line = item.label + ":";
            for (long g = tv.findItem(Nav::Child, c); g > 0; g = tv.findItem(Nav::Next, g)) {
                tv.getItem(g, item);
                line += " " + item.label;
            }
            out.push_back(line);
        }
        return out;
    }
    // Chooses the tree item of that label.
    void choose(const std::string& label) {
        // Root items are checked in order, and each root's children are checked after it. The
        // first label that matches is selected, and the events are settled so the pane shows the
        // choice. A label that is never found fails the test but lets it go on.
        auto& tv = *pane->tv_project;
        using Nav = runtime::TreeView::Navigation;
        for (long c = tv.findItem(Nav::Root, 0); c > 0; c = tv.findItem(Nav::Next, c)) {
            // h is first the root itself and then its first child; Next from the first child walks
            // the child's siblings. If the root has no child, that pass does not run.
            for (long h : {c, tv.findItem(Nav::Child, c)})
                for (; h > 0; h = tv.findItem(Nav::Next, h)) {
                    runtime::TreeViewItem item;
                    tv.getItem(h, item);
                    if (item.label == label) {
                        tv.selectItem(h);
                        core_test::settle();
                        return;
                    }
                    // Without this break, Next from the root would walk the other roots as though
                    // they were its children.
                    if (h == c) break;
                }
        }
        ADD_FAILURE() << label << " is not in the tree";
    }
    std::vector<std::string> files() {
        // Items are read from 1 to totalItems and sorted, so the checks do not hang on the list's
        // order.
        std::vector<std::string> out;
        for (int i = 1; i <= pane->lv_files->totalItems(); ++i) {
            runtime::ListViewItem item;
            pane->lv_files->getItem(i, item);
            out.push_back(item.label);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    void menu(const char* event) {
        // Settling after the trigger lets the event's work finish before the test reads the tree,
        // list or database.
        project->trigger(event);
        core_test::settle();
    }

    runtime::Ref<Frame> frame;
    runtime::Ref<w_project> project;
    runtime::Ref<uo_project_files> pane;
};

// With Docs chosen, the list holds its two files. A component has no files of its own, so choosing
// Extra empties the list, and merely choosing marks nothing modified.
TEST_P(ProjectFilesTest, TheTreeShowsComponentsWithTheirGroupsAndAGroupItsFiles) {
    EXPECT_EQ(tree(), (std::vector<std::string>{"Main: Files", "Extra: Docs"}));
    choose("Docs");
    EXPECT_EQ(files(), (std::vector<std::string>{"C:\\src\\faq.txt", "C:\\src\\guide.txt"}));
    choose("Extra");
    EXPECT_TRUE(files().empty());
    screenshot(frame->mainWidget(), "project_window_files");
    EXPECT_FALSE(project->fw_is_modified());
}

// At the frame's size every heading and every file's size and date is whole, the name takes the
// rest and nothing scrolls sideways; a path too long for the rest loses its middle and shows whole
// as its tip, the size and date staying in view; the name grows with the pane, and at 1280 x 1024
// it has the room.
TEST_P(ProjectFilesTest, TheFileColumnsFitTheListAndFollowItsWidth) {
    // The pane's tab is shown first, so the list has its real width before any column is measured.
    project->tab_panes->selectTab(project->tab_panes->indexOf(*pane));
    core_test::settle();
    choose("Docs");
    QTreeWidget* list = pane->lv_files->tree();
    // cut lists what does not fit: each heading wider than its column less 6 pixels, and a full
    // date and time wider than the "Modified" column less 6. When may_scroll is false, it also
    // lists columns that together are wider than the viewport and a horizontal scroll bar with any
    // range. An empty answer means everything fits.
    auto cut = [list](bool may_scroll) {
        std::vector<std::string> out;
        const QFontMetrics heading(list->header()->font()), cell(list->font());
        int sum = 0;
        for (int c = 0; c < list->columnCount(); ++c) {
            const int room = list->columnWidth(c) - 6;
            sum += list->columnWidth(c);
            const QString head = list->headerItem()->text(c);
            if (heading.horizontalAdvance(head) > room) out.push_back(head.toStdString());
        }
        if (cell.horizontalAdvance("28-12-2026 23:59:59") > list->columnWidth(2) - 6) out.push_back("a date");
        if (may_scroll) return out;
        if (sum > list->viewport()->width()) out.push_back("wider than the list");
        if (list->horizontalScrollBar()->maximum() > 0) out.push_back("scrolls sideways");
        return out;
    };
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(cut(false), std::vector<std::string>{});
    EXPECT_EQ(testing_support::clippedTexts(pane->widget()), std::vector<std::string>{});
    screenshot(project->widget(), "project-files-frame-size");

    // fnv_insert_file answers at least 1 when the file is added to group 2.
    ASSERT_GE(pane->inv_filegrp->fnv_insert_file("C:\\Examples\\Hello\\Settings.ini", 2), 1);
    // A path beside its file's picture, longer than the rest: cut in its middle, whole as its tip.
    const std::string whole = "C:\\Examples\\Hello\\The whole hello tool, with its longest name of all.exe";
    // The value answered for the long path is used as the file's row in ids_file, and that row is
    // marked as an executable.
    const long tool = pane->inv_filegrp->fnv_insert_file(whole, 2);
    ASSERT_GE(tool, 1);
    pane->ids_file->setItem(tool, "exe", Value(1));
    // Choosing another group and then Docs again fills the list afresh, now with the two files
    // just added.
    choose("Files");
    choose("Docs");
    EXPECT_EQ(cut(false), std::vector<std::string>{}) << "a longer path";
    int row = -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).toStdString() == whole) row = i;
    ASSERT_GE(row, 0);
    EXPECT_FALSE(list->topLevelItem(row)->icon(0).isNull()) << "an .exe shows its picture";
    // Any tip label already showing is hidden, so a visible tip can only come from the help event
    // sent below.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel")) w->hide();
    // The ToolTip event goes to the centre of the long path's name cell, and the tip must be the
    // path in full, not the cut text.
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string(), whole);
    QToolTip::hideText();
    EXPECT_EQ(testing_support::clippedTexts(pane->widget()), std::vector<std::string>{});
    screenshot(project->widget(), "project-files-frame-size-long-path");
    // After the pane grows by 2000 pixels, the name column must be more than 50 pixels wider than
    // before, while sizes and dates still fit.
    const int name = list->columnWidth(0);
    pane->resize(pane->width() + 2000, pane->height());
    core_test::settle();
    EXPECT_EQ(cut(false), std::vector<std::string>{});
    EXPECT_GT(list->columnWidth(0), name + 50);
    // The frame is then set to 1280 x 1024, and again nothing may be cut.
    frame->widget()->resize(1280, 1024);
    core_test::settle();
    EXPECT_EQ(cut(false), std::vector<std::string>{}) << "1280 x 1024";
    EXPECT_EQ(testing_support::clippedTexts(pane->widget()), std::vector<std::string>{}) << "1280 x 1024";
    screenshot(frame->widget(), "project-files-1280");
}

TEST_P(ProjectFilesTest, NewComponentsAndGroupsAndAMovedGroupAreSavedWithTheProduct) {
    // The new component is named "Programgroup" and its file group "Filegroup". Files is then cut
    // from Main and pasted into the new component, which leaves "Main:" without groups.
    menu("ue_add_proggrp");
    choose("Programgroup");
    menu("ue_add_filegrp");
    choose("Files");
    menu("ue_popup_cut");
    choose("Programgroup");
    menu("ue_popup_paste");
    EXPECT_EQ(tree(), (std::vector<std::string>{"Main:", "Extra: Docs", "Programgroup: Filegroup Files"}));
    EXPECT_TRUE(project->fw_is_modified());
    ASSERT_TRUE(project->fw_save());
    EXPECT_FALSE(project->fw_is_modified());
    // The new component is saved with id 3 and with VISIBLE 1, SETUPTYPES 7 and INSTALLPTH
    // '^SETUPPATH^'.
    EXPECT_EQ(count("PROGGRP WHERE PRODID = 1 AND ID = 3 AND NAME = 'Programgroup' AND VISIBLE = 1 AND "
                    "SETUPTYPES = 7 AND INSTALLPTH = '^SETUPPATH^'"),
              1);
    EXPECT_EQ(count("FILEGRP WHERE PRODID = 1 AND PROGGRPID = 3"), 2);
    // The 3 files are everyTable's one and the two in Docs; moving Files did not drop its file.
    EXPECT_EQ(count("FILE WHERE PRODID = 1"), 3);  // the moved group keeps its file
}

// gi_prod_id may name another product while the window is open (the chooser sets it for its
// wizard): what the window adds still lands in the window's own product.
TEST_P(ProjectFilesTest, WhatTheWindowAddsLandsInItsOwnProductWhateverGiProdIdSays) {
    // Product 2 exists, so gi_prod_id = 2 names a real product while the window holds product 1.
    executeSql({productRow(2, "Other")});
    application().gi_prod_id = 2;
    menu("ue_add_proggrp");
    choose("Programgroup");
    menu("ue_add_filegrp");
    choose("Filegroup");
    // The group just added is the last row of ids_filegrp, and its id is where the new file goes.
    const long group = pane->ids_filegrp->getItem(pane->ids_filegrp->rowCount(), "id").toInt();
    ASSERT_GE(pane->inv_filegrp->fnv_insert_file("C:\\src\\new.txt", group), 1);
    ASSERT_TRUE(project->fw_save());
    EXPECT_EQ(count("PROGGRP WHERE PRODID = 1 AND NAME = 'Programgroup'"), 1);
    EXPECT_EQ(count("FILEGRP WHERE PRODID = 1 AND NAME = 'Filegroup'"), 1);
    EXPECT_EQ(count("FILE WHERE PRODID = 1 AND PATH = 'C:\\src\\new.txt'"), 1);
    // Product 2 must have no component, group or file rows at all; the three counts are summed and
    // must be 0.
    EXPECT_EQ(count("PROGGRP WHERE PRODID = 2") + count("FILEGRP WHERE PRODID = 2") + count("FILE WHERE PRODID = 2"), 0);
}

// A file renamed to a path another file has brings the duplicate-files dialog; the copies it
// deletes leave the list at once.
TEST_P(ProjectFilesTest, TheFileListShowsWhatIsLeftAfterTheDuplicateFilesDialogDeleted) {
    // Registering the windows makes w_handle_duplicate_files openable by name, so the rename below
    // can bring it.
    pakomo::register_windows();  // the dialog
    choose("Docs");
    ASSERT_EQ(files(), (std::vector<std::string>{"C:\\src\\faq.txt", "C:\\src\\guide.txt"}));
    // When the dialog opens, it must list the two files with the same path. The first is selected
    // and deleted with cb_delete, and then cb_2 is clicked.
    runtime::whenWindowOpen("w_handle_duplicate_files", [](runtime::Window& w) {
        auto& d = dynamic_cast<pakomo::w_handle_duplicate_files&>(w);
        ASSERT_EQ(d.lv_1->totalItems(), 2);
        d.lv_1->tree()->topLevelItem(0)->setSelected(true);
        d.cb_delete->click();
        core_test::settle();
        d.cb_2->click();
    });
    auto& lv = *pane->lv_files;
    // getItem counts from 1 and topLevelItem from 0, so faq.txt at item i is renamed through
    // topLevelItem(i - 1).
    for (int i = 1; i <= lv.totalItems(); ++i) {
        runtime::ListViewItem item;
        lv.getItem(i, item);
        if (item.label == "C:\\src\\faq.txt") lv.tree()->topLevelItem(i - 1)->setText(0, "C:\\src\\guide.txt");
    }
    core_test::settle();
    EXPECT_TRUE(lv.ib_update_view);
    // The delete waits in ids_file as one deleted row until the save.
    ASSERT_EQ(pane->ids_file->deletedCount(), 1);
    // One of the two files is left in the group, and the list shows just that one.
    EXPECT_EQ(files(), std::vector<std::string>{"C:\\src\\guide.txt"});
    // Until fw_save, the database still holds both files of group 2; after it, just one.
    EXPECT_EQ(count("FILE WHERE FILEGRPID = 2"), 2);  // nothing saved yet
    ASSERT_TRUE(project->fw_save());
    EXPECT_EQ(count("FILE WHERE FILEGRPID = 2"), 1);
}

TEST_P(ProjectFilesTest, DeletingAComponentAsksAndLeavesItsGroupsWithoutAComponent) {
    // Answer 2 (No) keeps both components. Answer 1 removes Main, and its group Files stays as a
    // root of its own, with nothing after its colon.
    choose("Main");
    boxes.answer(2);  // No: nothing goes
    menu("ue_popup_delete");
    EXPECT_EQ(tree().size(), 2u);
    boxes.answer(1);
    menu("ue_popup_delete");
    EXPECT_EQ(tree(), (std::vector<std::string>{"Extra: Docs", "Files:"}));
    choose("Docs");
    boxes.answer(1);
    // Deleting Docs, after Extra was left with it alone, leaves Extra empty too.
    menu("ue_popup_delete");  // a file group goes with its files
    EXPECT_EQ(tree(), (std::vector<std::string>{"Extra:", "Files:"}));
    // After the save, product 1 keeps one component (Extra) and group 1 with PROGGRPID 0, whose
    // single file is the only one left. Group 2 and its two files are gone, and a REGKEYS row of
    // product 1 now has PROGGRPID 0.
    ASSERT_TRUE(project->fw_save());
    EXPECT_EQ(count("PROGGRP WHERE PRODID = 1"), 1);
    EXPECT_EQ(count("FILEGRP WHERE PRODID = 1 AND ID = 1 AND PROGGRPID = 0"), 1);
    EXPECT_EQ(count("FILEGRP WHERE PRODID = 1"), 1);
    EXPECT_EQ(count("FILE WHERE PRODID = 1"), 1);
    EXPECT_EQ(count("REGKEYS WHERE PRODID = 1 AND PROGGRPID = 0"), 1);
}

TEST_P(ProjectFilesTest, AFileGroupNeedsItsComponentAndANameBeforeAnythingIsSaved) {
    // With no tree item chosen, adding a file group shows a message and adds no row, so the store
    // and the table keep their 2 groups.
    boxes.answer(1);
    menu("ue_add_filegrp");  // nothing chosen
    EXPECT_EQ(count("FILEGRP WHERE PRODID = 1"), 2);
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(pane->ids_filegrp->rowCount(), 2);
    choose("Docs");
    menu("ue_add_filegrp");
    ASSERT_EQ(pane->ids_filegrp->rowCount(), 3);
    // Row 1 of ids_filegrp is given a name of blanks only. The save refuses it with the message
    // below, writes no group, and leaves the window modified.
    pane->ids_filegrp->setItem(1, "name", runtime::Value("  "));
    boxes.answer(1);
    EXPECT_FALSE(project->fw_save());
    EXPECT_EQ(boxes.shown().back().text,
              "A file group cannot be saved.\nThe field \"Name\" is empty: every file group needs a name.");
    EXPECT_EQ(count("FILEGRP WHERE PRODID = 1"), 2);
    EXPECT_TRUE(project->fw_is_modified());
}

// The program's open-file dialog, shown without a loop of its own: the test acts in it.
class DrivenFileDialog : public runtime::FileDialogProvider {
public:
    // Construction puts this object in place as the file dialog provider and keeps the one before
    // it; the destructor puts that one back. The replacement therefore lasts only as long as the
    // object's scope.
    explicit DrivenFileDialog(std::function<void(pakomo::MachineFileDialog&)> act)
        : act_(std::move(act)), previous_(runtime::setFileDialogProvider(this)) {}
    ~DrivenFileDialog() override { runtime::setFileDialogProvider(previous_); }
    // Each request shows a real MachineFileDialog on the platform's machine and settles it. The
    // dialog is then handed to act_, and whatever act_ leaves in it is read back as the answer at
    // once; there is no event loop that waits for it.
    runtime::FileOpenAnswer open(const runtime::FileOpenRequest& request) override {
        ++opened;
        const platform::Machine machine = platform::Machine::open().value();
        pakomo::MachineFileDialog dialog(machine, request, nullptr);
        dialog.show();
        core_test::settle();
        act_(dialog);
        return dialog.answer();
    }
    // opened counts the requests, so a test can check that the dialog came up exactly once.
    int opened = 0;

private:
    std::function<void(pakomo::MachineFileDialog&)> act_;
    runtime::FileDialogProvider* previous_;
};

// A file typed into the open-file dialog as a path of drive C: is listed by its path, saved with
// the product, built, and installed by Setup.
TEST_P(ProjectFilesTest, AFileAddedThroughTheDialogFromDriveCIsBuiltAndInstalled) {
    // The file is written onto the machine first, so the dialog finds it and the build later reads
    // its text.
    writeMachineFile("C:\\Source\\Bash\\NEWS.gz", "news of the source");
    choose("Docs");
    {
        // The provider is replaced only inside these braces. The file name is typed as a drive C:
        // path and Open is clicked.
        DrivenFileDialog dialog([](pakomo::MachineFileDialog& d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "Select files");
            d.fileName()->setText("C:\\Source\\Bash\\NEWS.gz");
            d.openButton()->click();
        });
        menu("ue_popup_add_file");
        EXPECT_EQ(dialog.opened, 1);
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"C:\\Source\\Bash\\NEWS.gz", "C:\\src\\faq.txt", "C:\\src\\guide.txt"}));
    // The file added is the one chosen in the list, its current item, and the list has the focus.
    std::vector<std::string> chosen;
    // Every item that is selected or has the focus is collected, and the focused one is tagged "
    // (current)". Only the added file may appear, and it must be the current one.
    for (int i = 1; i <= pane->lv_files->totalItems(); ++i) {
        runtime::ListViewItem item;
        pane->lv_files->getItem(i, item);
        if (item.selected || item.hasFocus) chosen.push_back(item.label + (item.hasFocus ? " (current)" : ""));
    }
    EXPECT_EQ(chosen, (std::vector<std::string>{"C:\\Source\\Bash\\NEWS.gz (current)"}));
    QWidget* list = pane->lv_files->widget();
    QWidget* focus = list->window()->focusWidget();
    EXPECT_TRUE(focus && (focus == list || list->isAncestorOf(focus))) << "the focus stayed elsewhere";
    ASSERT_TRUE(project->fw_save());
    EXPECT_EQ(count("FILE WHERE PRODID = 1 AND FILEGRPID = 2 AND PATH = 'C:\\Source\\Bash\\NEWS.gz'"), 1);

    // Built from the path the dialog answered, and installed by Setup into the component's folder.
    for (const char* other : {"C:\\src\\read me.txt", "C:\\src\\guide.txt", "C:\\src\\faq.txt"})
        writeMachineFile(other, other);
    // The other files of the product are on the machine as well, so the build can read every
    // source it lists. The build writes into a temporary folder.
    testing_support::TempFolder out{"builds"};
    const fs::path bin = fs::path(std::getenv("RUX_BUILD_DIR")) / "bin";
    // The redistributable path and the file destination are stored in the machine's Windows form
    // of the host folders.
    ASSERT_EQ(settings().fnv_set_string("Redist", "Path", machine.windowsPath(bin)), 1);
    ASSERT_EQ(settings().fnv_set_filedest(machine.windowsPath(out.path())), 1);
    pakomo::register_build_library();
    // The build works on product 1, and box answer 1 takes the stored destination folder.
    application().gi_prod_id = 1;
    boxes.answer(1);  // Yes: the stored folder
    // nv_build is created by name, and its ii_result must be 1 right after creation; then it is
    // destroyed.
    auto build = runtime::createByName("nv_build").as<pakomo::nv_build>();
    EXPECT_EQ(build->ii_result, 1);
    runtime::destroy(build);
    e2e::SetupRun run;
    // The Setup run prepares from Disc1 of the product's build folder.
    ASSERT_TRUE(run.prepare(out.path() / "Product 1 1.00.00 Empty" / "Disc1"));
    ASSERT_EQ(run.install(), setup::result::Complete);
    // Extra's path is '^SETUPPATH^\Extra', so NEWS.gz is expected in C:\App\Extra, with the text
    // written at the start.
    auto installed = machine.hostPath("C:\\App\\Extra\\NEWS.gz");
    ASSERT_TRUE(installed && fs::exists(*installed));
    EXPECT_EQ(testing_support::readFile(*installed), "news of the source");
}

INSTANTIATE_DATABASE_TEST_SUITE_P(ProjectFilesTest);

// The checks of a component's and a file group's name look their rows up by name and id: each
// answers as comparing every pair of rows did, on names the same in one component or group, across
// components, differing only in letter case or blanks, and none the same.
namespace pairwise {

// fold trims and lowers a row's name, so "MAIN " and " Main" both give "main".
std::string fold(runtime::DataStore& ds, long r) {
    return runtime::lower(runtime::trim(ds.getItemString(r, "name")));
}
// number reads a null cell as 0, so a group with no component compares equal to component 0.
long number(runtime::DataStore& ds, long r, const char* column) {
    const Value v = ds.getItem(r, column);
    return v.isNull() ? 0 : static_cast<long>(v.toInt());
}

// component gives the answer that comparing row against every other row gives. A trimmed name that
// is empty, longer than 32 characters or holding '^' is left to fu_component_error itself, as no
// rows are compared. Then the first other row whose folded name matches gives the message, with
// that row's trimmed name. Last, the required component is checked for being the component itself
// or one of its subcomponents.
std::string component(runtime::DataStore& ds, long row, const std::string& as_name, long required) {
    const std::string name = runtime::trim(as_name);
    if (name.empty() || name.size() > 32 || name.find('^') != std::string::npos)
        return uo_project_files::fu_component_error(ds, row, as_name, required);  // no rows compared
    for (long r = 1; r <= ds.rowCount(); ++r)
        if (r != row && fold(ds, r) == runtime::lower(name))
            return "The field \"Name\": another component is called \"" +
                   runtime::trim(ds.getItemString(r, "name")) +
                   "\" already. Give each component a name of its own.";
    if (required == 0) return "";
    const long own = number(ds, row, "id");
    if (required == own) return "The field \"Required component\": a component cannot require itself.";
    long at = required;
    // The walk goes up the parents from the required id, and at most rowCount + 1 steps end it
    // even when the parents loop. In the chains table, row A (id 1) requiring 3 finds C, whose
    // parent is 1, A's own id, so C is named as A's subcomponent.
    for (long steps = 0; at != 0 && steps <= ds.rowCount(); ++steps) {
        long found = 0;
        for (long r = 1; r <= ds.rowCount() && found == 0; ++r)
            if (number(ds, r, "id") == at) found = r;
        // An id that has no row ends the walk with no message; in the chains table, D requires 9
        // and no row has id 9.
        if (found == 0) break;
        at = number(ds, found, "proggrpid");
        if (at == own)
            return "The field \"Required component\": \"" + runtime::trim(ds.getItemString(found, "name")) +
                   "\" is a subcomponent of \"" + name +
                   "\", and a component cannot require its own subcomponents.";
    }
    return "";
}

// group works the same way, with no '^' rule, and only rows of the same component (null read as 0)
// can clash. In the third table, "Docs" typed on row 1 meets "docs" of row 3, both in component 1.
// On row 2 (component 2) it meets only "Help", so the answer is empty.
std::string group(runtime::DataStore& ds, long row, const std::string& as_name) {
    const std::string name = runtime::trim(as_name);
    if (name.empty() || name.size() > 32) return uo_project_files::fu_filegrp_error(ds, row, as_name);
    for (long r = 1; r <= ds.rowCount(); ++r)
        if (r != row && number(ds, r, "proggrpid") == number(ds, row, "proggrpid") &&
            fold(ds, r) == runtime::lower(name))
            return "The field \"Name\": its component has a file group called \"" +
                   runtime::trim(ds.getItemString(r, "name")) +
                   "\" already. Give each file group of a component a name of its own.";
    return "";
}

}  // namespace pairwise

// Every table fills both stores with the same rows. Each row is checked with the typed names and
// its own name, against required values 0, its own, 1, 2 and 9, and each answer of
// uo_project_files must equal the pairwise one.
TEST(ProjectNameChecks, AnswerAsComparingEveryPairDid) {
    struct Row {
        long id;
        std::string name;
        long parent;    // the component's parent, or the file group's component
        long required;  // components only
    };
    const std::vector<std::vector<Row>> tables = {
        {{1, "Main", 0, 0}, {2, "Extra", 1, 0}, {3, "Tools", 0, 2}},                     // none the same
        {{1, "Main", 0, 0}, {2, "main", 0, 0}, {3, "MAIN ", 0, 0}, {4, " Main", 5, 0}},  // case and blanks
        {{1, "Docs", 1, 0}, {2, "Docs", 2, 0}, {3, "docs", 1, 0}, {4, "Help", 2, 0}},    // across and within
        {{1, "A", 2, 3}, {2, "B", 3, 1}, {3, "C", 1, 2}, {4, "D", 0, 9}, {5, "E", 5, 5}},  // chains, loops
        {{7, "Same", 0, 0}, {7, "Other", 0, 7}, {8, "", 0, 0}, {9, "x^y", 0, 0}},          // one id twice
        {},
    };
    const std::vector<std::string> typed = {"", "main", "DOCS", "Other ", "Help", "new"};
    for (size_t t = 0; t < tables.size(); ++t) {
        auto components = runtime::create<runtime::DataStore>(
            std::make_shared<const runtime::DataLayout>(pakomo::d_project_proggrps()));
        auto groups = runtime::create<runtime::DataStore>(
            std::make_shared<const runtime::DataLayout>(pakomo::d_filegrps()));
        for (const Row& r : tables[t]) {
            // The rows are read back in table order later, as row r holding tables[t][r - 1].
            const long c = components->insertRow(0);
            components->setItem(c, "id", Value(r.id));
            components->setItem(c, "name", Value(r.name));
            components->setItem(c, "proggrpid", Value(r.parent));
            components->setItem(c, "reqprogid", Value(r.required));
            const long g = groups->insertRow(0);
            groups->setItem(g, "id", Value(r.id));
            groups->setItem(g, "name", Value(r.name));
            // A parent of 0 is stored as null in the groups store, and number() reads that null
            // back as 0.
            groups->setItem(g, "proggrpid", r.parent ? Value(r.parent) : Value());
        }
        // The last, empty table gives no rows, so for it only the stores are made and destroyed.
        for (long row = 1; row <= static_cast<long>(tables[t].size()); ++row) {
            SCOPED_TRACE("table " + std::to_string(t) + ", row " + std::to_string(row));
            std::vector<std::string> names = typed;
            // Each row's own stored name is also tried; the row's own name is never compared with
            // itself.
            names.push_back(components->getItemString(row, "name"));
            for (const std::string& name : names) {
                for (long required : {0L, tables[t][static_cast<size_t>(row - 1)].required, 1L, 2L, 9L})
                    EXPECT_EQ(uo_project_files::fu_component_error(*components, row, name, required),
                              pairwise::component(*components, row, name, required))
                        << name << " requiring " << required;
                EXPECT_EQ(uo_project_files::fu_filegrp_error(*groups, row, name),
                          pairwise::group(*groups, row, name))
                    << name;
            }
        }
        // The answers that tell a name apart are among them.
        if (t == 2) {
            // Row 1 clashes with the "docs" of row 3, while row 2's component has no other "Docs",
            // so that answer is empty.
            EXPECT_NE(uo_project_files::fu_filegrp_error(*groups, 1, "Docs"), "");
            EXPECT_EQ(uo_project_files::fu_filegrp_error(*groups, 2, "Docs"), "");
        }
        // The stores are destroyed each time round, so each table starts from empty stores.
        runtime::destroy(components);
        runtime::destroy(groups);
    }
}

}  // namespace
