// The project window's files as the user removes and moves them: files, a file group or a component
// deleted through the menus or the Del key, and files dragged onto another file group, are once
// saved what the database, the window opened again and the build hold.
#include <QTest>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ProjectTabFixture.h"
#include "authoring/windows/w_file_properties.h"
#include "libraries/project/uo_project_files.h"
#include "runtime/services/Text.h"
#include "standard/str_listviewsort.h"
#include "support/runtime/UiDoubles.h"

namespace {

using editing_test::ProjectTabFixture;
using pakomo::uo_project_files;

class ProjectFileEdits : public ProjectTabFixture<uo_project_files> {
protected:
    ProjectFileEdits() : ProjectTabFixture("uo_files", true) {}
    void SetUp() override {
        EditingFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        executeSql(everyTable(1));
        rows();
        for (const char* f : {"C:\\src\\read me.txt", "C:\\src\\guide.txt", "C:\\src\\faq.txt", "C:\\src\\settings.ini"})
            writeMachineFile(f, f);
        openFrame();
        reopen();
    }
    // Main: Files (the readme file 1, settings.ini 4); Extra: Docs (guide.txt 2, faq.txt 3).
    void rows() {
        std::vector<std::string> sql = {"DELETE FROM FILE WHERE PRODID = 1", "DELETE FROM FILEGRP WHERE PRODID = 1",
                                        "DELETE FROM PROGGRP WHERE PRODID = 1"};
        const std::vector<std::string> all = everyTable(1);
        for (const std::string& row : all)
            if (row.find("INTO PROGGRP") != std::string::npos || row.find("INTO FILEGRP") != std::string::npos ||
                row.find("INTO FILE ") != std::string::npos)
                sql.push_back(row);
        sql.push_back("UPDATE PRODUCT SET README = 1 WHERE ID = 1");
        sql.push_back("INSERT INTO PROGGRP (ID, PRODID, NAME, INSTALLPTH, PROGGRPID, REQPROGID) VALUES "
                      "(2, 1, 'Extra', '^SETUPPATH^\\Extra', 0, 0)");
        sql.push_back("INSERT INTO FILEGRP VALUES (2, 1, 'Docs', 2)");
        sql.push_back("INSERT INTO FILE VALUES (2, 1, 2, 'C:\\src\\guide.txt', 0, 0, '', 0)");
        sql.push_back("INSERT INTO FILE VALUES (3, 1, 2, 'C:\\src\\faq.txt', 0, 0, '', 0)");
        sql.push_back("INSERT INTO FILE VALUES (4, 1, 1, 'C:\\src\\settings.ini', 0, 0, '', 0)");
        executeSql(sql);
    }
    void reopen() {
        if (project) runtime::destroy(project);
        core_test::settle();
        open();
        if (project) project->i_popup_source = runtime::Ref<pakomo::uo_project_pane>(pane.get());
    }

    // Chooses the tree item of that label.
    void choose(const std::string& label) {
        auto& tv = *pane->tv_project;
        using Nav = runtime::TreeView::Navigation;
        for (long c = tv.findItem(Nav::Root, 0); c > 0; c = tv.findItem(Nav::Next, c))
            for (long h = c; h > 0; h = h == c ? tv.findItem(Nav::Child, c) : tv.findItem(Nav::Next, h)) {
                runtime::TreeViewItem item;
                tv.getItem(h, item);
                if (item.label == label) {
                    tv.selectItem(h);
                    core_test::settle();
                    return;
                }
            }
        ADD_FAILURE() << label << " is not in the tree";
    }
    long treeItem(const std::string& label) {
        auto& tv = *pane->tv_project;
        using Nav = runtime::TreeView::Navigation;
        for (long c = tv.findItem(Nav::Root, 0); c > 0; c = tv.findItem(Nav::Next, c))
            for (long h = c; h > 0; h = h == c ? tv.findItem(Nav::Child, c) : tv.findItem(Nav::Next, h)) {
                runtime::TreeViewItem item;
                tv.getItem(h, item);
                if (item.label == label) return h;
            }
        return 0;
    }
    std::vector<std::string> treeLabels() {
        std::vector<std::string> out;
        auto& tv = *pane->tv_project;
        using Nav = runtime::TreeView::Navigation;
        for (long c = tv.findItem(Nav::Root, 0); c > 0; c = tv.findItem(Nav::Next, c))
            for (long h = c; h > 0; h = h == c ? tv.findItem(Nav::Child, c) : tv.findItem(Nav::Next, h)) {
                runtime::TreeViewItem item;
                tv.getItem(h, item);
                out.push_back(item.label);
            }
        return out;
    }
    std::vector<std::string> files() {
        std::vector<std::string> out;
        for (int i = 1; i <= pane->lv_files->totalItems(); ++i) {
            runtime::ListViewItem item;
            pane->lv_files->getItem(i, item);
            out.push_back(item.label);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Selects the list's items of these paths, and only them.
    void select(const std::vector<std::string>& paths) {
        QTreeWidget* list = pane->lv_files->tree();
        list->clearSelection();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (std::find(paths.begin(), paths.end(), list->topLevelItem(i)->text(0).toStdString()) != paths.end())
                list->topLevelItem(i)->setSelected(true);
        core_test::settle();
    }
    void menu(const char* event) {
        project->trigger(event);
        core_test::settle();
    }
    void del(QWidget* on) {
        on->setFocus();
        QTest::keyClick(on, Qt::Key_Delete);
        core_test::settle();
    }
    std::set<long> ids(const char* table) {
        std::set<long> out;
        for (long id = 1; id <= 4; ++id)
            if (count(std::string(table) + " WHERE PRODID = 1 AND ID = " + std::to_string(id)) == 1) out.insert(id);
        return out;
    }
    static std::set<std::string> names(const setup::SetupInfo& info) {
        std::set<std::string> out;
        for (const auto& f : info.files) out.insert(f.name);
        return out;
    }
};

// Each way of deleting asks first; No keeps everything, Yes removes the rows, and the save writes
// just that deletion: the rest of the product is read back, listed and built as before.
TEST_P(ProjectFileEdits, WhatIsDeletedIsGoneFromTheDatabaseTheWindowAndTheBuild) {
    struct Case {
        const char* name;
        const char* chosen;               // in the tree
        std::vector<std::string> marked;  // in the list
        const char* how;                  // "popup", "list key" or "tree key"
        std::set<long> files, groups, components;  // what is left
        bool readme;                                // the product still offers its readme file
        std::set<std::string> built;
    };
    const std::vector<Case> cases = {
        {"one file through the list's menu", "Docs", {"C:\\src\\faq.txt"}, "popup", {1, 2, 4}, {1, 2}, {1, 2}, true,
         {"read me.txt", "settings.ini", "guide.txt"}},
        {"two files with Del, the readme file among them", "Files", {"C:\\src\\read me.txt", "C:\\src\\settings.ini"},
         "list key", {2, 3}, {1, 2}, {1, 2}, false, {"guide.txt", "faq.txt"}},
        {"a file group with Del in the tree", "Files", {}, "tree key", {2, 3}, {2}, {1, 2}, false,
         {"guide.txt", "faq.txt"}},
        {"a component through the tree's menu", "Extra", {}, "popup", {1, 2, 3, 4}, {1, 2}, {1}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name != cases.front().name) {
            runtime::destroy(project);
            core_test::settle();
            rows();
            reopen();
        }
        choose(c.chosen);
        select(c.marked);
        const std::vector<std::string> listed = files();
        const std::vector<std::string> tree = treeLabels();
        auto act = [&] {
            if (std::string(c.how) == "list key") del(pane->lv_files->tree());
            else if (std::string(c.how) == "tree key") del(pane->tv_project->tree());
            else menu(c.marked.empty() ? "ue_popup_delete" : "ue_popup_delete_file");
        };
        const size_t asked = boxes.shown().size();
        boxes.answer(2);  // No
        act();
        ASSERT_EQ(boxes.shown().size(), asked + 1) << "no question was asked";
        const std::string question = boxes.shown().back().text;
        EXPECT_EQ(question.find("readme") != std::string::npos, !c.readme) << question;
        EXPECT_EQ(files(), listed);
        EXPECT_EQ(treeLabels(), tree);
        EXPECT_FALSE(project->fw_is_modified());

        boxes.answer(1);  // Yes
        act();
        EXPECT_TRUE(project->fw_is_modified());
        if (!c.marked.empty()) {
            EXPECT_EQ(files().size(), listed.size() - c.marked.size());
        }
        ASSERT_TRUE(project->fw_save());
        EXPECT_EQ(ids("FILE"), c.files);
        EXPECT_EQ(ids("FILEGRP"), c.groups);
        EXPECT_EQ(ids("PROGGRP"), c.components);
        EXPECT_EQ(count("PRODUCT WHERE ID = 1 AND README = 1"), c.readme ? 1 : 0);

        // Opened again, the window shows what was saved.
        reopen();
        if (c.groups.count(2)) {
            choose("Docs");
            EXPECT_EQ(files().size(), static_cast<size_t>(c.files.count(2) + c.files.count(3)));
        }
        if (c.groups.count(1)) {
            choose("Files");
            EXPECT_EQ(files().size(), static_cast<size_t>(c.files.count(1) + c.files.count(4)));
        }
        const setup::SetupInfo info = built();
        EXPECT_EQ(info.header.readmeOffered, c.readme ? 1u : 0u);
        EXPECT_EQ(info.components.size(), c.components.size());
        // Files of a group without a component are not installed (the build says so).
        if (c.components.size() == 2) {
            EXPECT_EQ(names(info), c.built);
        }
    }
}

// The selected files dragged from the list onto another file group in the tree move there: the list
// shows the group as it now stands, and the save and the build put them in the other component.
TEST_P(ProjectFileEdits, FilesDraggedOntoAFileGroupMoveToIt) {
    choose("Files");
    select({"C:\\src\\settings.ini"});
    QTreeWidget* list = pane->lv_files->tree();
    QTreeWidget* tree = pane->tv_project->tree();
    auto drag_to = [&](const std::string& label) {
        QTreeWidgetItem* from = nullptr;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->isSelected()) from = list->topLevelItem(i);
        ASSERT_NE(from, nullptr);
        const QPoint start = list->visualItemRect(from).center();
        // Where the tree's item is, in the list's viewport.
        runtime::TreeViewItem item;
        QTreeWidgetItem* onto = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).toStdString() == label) onto = *it;
        ASSERT_NE(onto, nullptr);
        const QPoint target = list->viewport()->mapFromGlobal(
            tree->viewport()->mapToGlobal(tree->visualItemRect(onto).center()));
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(list->viewport(), start + (target - start) * step / 10);
        EXPECT_TRUE(pane->lv_files->dragging());
        // Only another file group shows as the place to drop.
        EXPECT_EQ(pane->tv_project->dropHighlight(), label == "Docs" ? treeItem(label) : 0) << label;
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, target);
        core_test::settle();
        EXPECT_FALSE(pane->lv_files->dragging());
        EXPECT_EQ(pane->tv_project->dropHighlight(), 0);
    };
    // Onto a component or its own group nothing moves.
    drag_to("Extra");
    drag_to("Files");
    EXPECT_EQ(files(), (std::vector<std::string>{"C:\\src\\read me.txt", "C:\\src\\settings.ini"}));
    EXPECT_FALSE(project->fw_is_modified());

    select({"C:\\src\\settings.ini"});
    drag_to("Docs");
    EXPECT_EQ(files(), std::vector<std::string>{"C:\\src\\read me.txt"});
    choose("Docs");
    EXPECT_EQ(files(), (std::vector<std::string>{"C:\\src\\faq.txt", "C:\\src\\guide.txt", "C:\\src\\settings.ini"}));
    ASSERT_TRUE(project->fw_save());
    EXPECT_EQ(count("FILE WHERE PRODID = 1 AND ID = 4 AND FILEGRPID = 2"), 1);
    EXPECT_EQ(count("FILE WHERE PRODID = 1"), 4);
    const setup::SetupInfo info = built();
    long in_extra = 0;
    for (const auto& f : info.files)
        if (f.name == "settings.ini") in_extra = f.componentId;
    EXPECT_EQ(in_extra, 2);
}

// The list shows each file's path as stored; a path longer than its column is cut in the middle,
// whole as the item's tip. A renamed label is the new path as typed.
TEST_P(ProjectFileEdits, TheListShowsThePathAndARenameStoresItAsTyped) {
    choose("Docs");
    QTreeWidget* list = pane->lv_files->tree();
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->headerItem()->text(0).toStdString(), "Name");
    EXPECT_EQ(list->headerItem()->text(1).toStdString(), "Size");
    EXPECT_EQ(list->headerItem()->text(2).toStdString(), "Modified");
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == "C:\\src\\faq.txt") list->topLevelItem(i)->setText(0, "D:\\Other\\faq.txt ");
    core_test::settle();
    EXPECT_EQ(files(), (std::vector<std::string>{"C:\\src\\guide.txt", "D:\\Other\\faq.txt "}));
    ASSERT_TRUE(project->fw_save());
    EXPECT_EQ(count("FILE WHERE PRODID = 1 AND ID = 3 AND PATH = 'D:\\Other\\faq.txt '"), 1);
}

// A path longer than the file's row holds (254 characters) is refused as it is typed, with the
// reason, and the editor comes back with it to be mended: the list, the row and Save keep the old
// path; a path that fits goes in as before.
TEST_P(ProjectFileEdits, ARenameToAPathTooLongForItsRowIsRefusedWhereTyped) {
    choose("Docs");
    QTreeWidget* list = pane->lv_files->tree();
    auto item = [&](const QString& path) -> QTreeWidgetItem* {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == path) return list->topLevelItem(i);
        return nullptr;
    };
    const std::string typed = "C:\\" + std::string(297, 'x');  // 300 characters
    ASSERT_NE(item("C:\\src\\faq.txt"), nullptr);
    boxes.answer(1);
    item("C:\\src\\faq.txt")->setText(0, QString::fromStdString(typed));
    core_test::settle();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "File name");
    EXPECT_NE(boxes.shown()[0].text.find("at most 254 characters; the one typed has 300"), std::string::npos)
        << boxes.shown()[0].text;
    EXPECT_EQ(files(), (std::vector<std::string>{"C:\\src\\faq.txt", "C:\\src\\guide.txt"}));
    QTreeWidgetItem* faq = item("C:\\src\\faq.txt");
    ASSERT_NE(faq, nullptr);
    auto* editor = qobject_cast<QLineEdit*>(list->indexWidget(list->indexFromItem(faq)));
    ASSERT_NE(editor, nullptr) << "the typed path is given back to be mended";
    EXPECT_EQ(editor->text().toStdString(), typed);
    QTest::keyClick(editor, Qt::Key_Escape);  // the old path stays
    core_test::settle();
    EXPECT_EQ(list->indexWidget(list->indexFromItem(faq)), nullptr);
    EXPECT_FALSE(project->fw_is_modified());
    ASSERT_TRUE(project->fw_save());
    EXPECT_EQ(count("FILE WHERE PRODID = 1 AND ID = 3 AND PATH = 'C:\\src\\faq.txt'"), 1);

    // 254 characters, of which the file's own name (what Setup adds to its folder) is 100.
    const std::string fits = "C:\\" + std::string(150, 'y') + "\\" + std::string(100, 'z');
    item("C:\\src\\faq.txt")->setText(0, QString::fromStdString(fits));
    core_test::settle();
    EXPECT_EQ(boxes.shown().size(), 1u);
    ASSERT_TRUE(project->fw_save());
    EXPECT_EQ(count("FILE WHERE PRODID = 1 AND ID = 3 AND PATH = '" + fits + "'"), 1);
}

// The file-properties dialog left by Cancel leaves the window as it was: closing it asks nothing.
// Left by Ok, its change is one the close asks about.
TEST_P(ProjectFileEdits, FilePropertiesCancelledLeaveNothingToSave) {
    runtime::registerClass<pakomo::w_file_properties>("w_file_properties");
    for (const bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed ? "Ok" : "Cancel");
        choose("Files");
        select({"C:\\src\\settings.ini"});
        bool opened = false;
        runtime::whenWindowOpen("w_file_properties", [&](runtime::Window& w) {
            opened = true;
            auto& dialog = dynamic_cast<pakomo::w_file_properties&>(w);
            runtime::DataStore& ds = dialog.dw_1->store();
            ds.setItem(1, "exe", 1);
            ds.setItem(1, "stringvar_linktext", "Settings");
            ds.setItem(1, "shared", 1);
            QTest::mouseClick(confirmed ? dialog.cb_2->widget() : dialog.cb_1->widget(), Qt::LeftButton);
        });
        menu("ue_popup_file_property");
        ASSERT_TRUE(opened);
        EXPECT_EQ(project->fw_is_modified(), confirmed);
        const size_t asked = boxes.shown().size();
        if (confirmed) boxes.answer(2);  // No: closed without saving
        project->cb_close->click();
        core_test::settle();
        EXPECT_EQ(boxes.shown().size(), asked + (confirmed ? 1 : 0)) << "the close asked whether to save";
        EXPECT_FALSE(project.isValid()) << "the window stayed open";
        EXPECT_EQ(count("FILE WHERE PRODID = 1 AND ID = 4 AND EXE = 0 AND SHARED = 0"), 1);
        reopen();
    }
}

INSTANTIATE_DATABASE_TEST_SUITE_P(ProjectFileEdits);

}  // namespace
