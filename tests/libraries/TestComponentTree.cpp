// The project window's component tree: components made under a chosen one, moved by cut and paste
// and by dragging, each move checked against the requirements (message 11) and never under
// itself; the tree saved, built and shown again. Also the duplicate-files command beside the file
// list, and the reserved string variables' values on the string-variable tab and wizard page.
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ProjectTabFixture.h"
#include "authoring/core/nv_message.h"
#include "authoring/windows/w_mdi_frame.h"
#include "authoring/windows/w_handle_duplicate_files.h"
#include "libraries/project/uo_project_files.h"
#include "libraries/project/uo_project_strings.h"

namespace {

using editing_test::ProjectTabFixture;
using pakomo::uo_project_files;
using runtime::Value;
using Nav = runtime::TreeView::Navigation;

// Main (1) with its file group Files; Extra (2) with Docs; Tools (3), which requires Main; Sub (5),
// a subcomponent of Main.
class ComponentTreeTest : public ProjectTabFixture<uo_project_files> {
protected:
    ComponentTreeTest() : ProjectTabFixture("uo_files", true) {}
    void SetUp() override {
        EditingFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::vector<std::string> sql = everyTable(1);
        for (const char* row : {"(2, 1, 'Extra', '^SETUPPATH^\\Extra', 0, 0)", "(3, 1, 'Tools', '^SETUPPATH^\\Tools', 0, 1)",
                                "(5, 1, 'Sub', '^SETUPPATH^\\Sub', 1, 0)"})
            sql.push_back(std::string("INSERT INTO PROGGRP (ID, PRODID, NAME, INSTALLPTH, PROGGRPID, REQPROGID) VALUES ") +
                          row);
        sql.push_back("INSERT INTO FILEGRP VALUES (2, 1, 'Docs', 2)");
        sql.push_back("INSERT INTO FILE VALUES (2, 1, 2, 'C:\\src\\guide.txt', 0, 0, '', 0)");
        executeSql(sql);
        application().gnv_message = runtime::create<pakomo::nv_message>();  // message 11
        openFrame();
        reopen();
    }
    void TearDown() override {
        closeWindows();
        if (application().gnv_message) runtime::destroy(application().gnv_message);
        ProjectTabFixture::TearDown();
    }
    void reopen() {
        if (project) runtime::destroy(project);
        open();
        if (HasFatalFailure()) return;
        project->i_popup_source = runtime::Ref<pakomo::uo_project_pane>(pane.get());
    }

    // The tree as "label(children ...)".
    std::string tree() {
        auto& tv = *pane->tv_project;
        std::function<std::string(long)> below = [&](long first) {
            std::string out;
            for (long h = first; h > 0; h = tv.findItem(Nav::Next, h)) {
                runtime::TreeViewItem item;
                tv.getItem(h, item);
                out += (out.empty() ? "" : " ") + item.label;
                const long child = tv.findItem(Nav::Child, h);
                if (child > 0) out += "(" + below(child) + ")";
            }
            return out;
        };
        return below(tv.findItem(Nav::Root, 0));
    }
    long handle(const std::string& label) {
        auto& tv = *pane->tv_project;
        std::function<long(long)> find = [&](long first) -> long {
            for (long h = first; h > 0; h = tv.findItem(Nav::Next, h)) {
                runtime::TreeViewItem item;
                tv.getItem(h, item);
                if (item.label == label) return h;
                if (const long found = find(tv.findItem(Nav::Child, h)); found > 0) return found;
            }
            return 0;
        };
        const long h = find(tv.findItem(Nav::Root, 0));
        EXPECT_GT(h, 0) << label << " is not in the tree";
        return h;
    }
    // The menu of the item (or "" beside the items), then its entry's event.
    // The menu itself is closed at once: its entries only raise the events.
    void menu(const std::string& label, const char* event) {
        QTimer::singleShot(0, [] {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        });
        pane->tv_project->trigger("rightclicked", {label.empty() ? 0L : handle(label)});
        core_test::settle();
        project->trigger(event);
        core_test::settle();
    }
    // Drags one item onto another (or beside the items); false when the tree shows no drop there.
    bool drag(const std::string& from, const std::string& onto) {
        auto& tv = *pane->tv_project;
        if (tv.trigger("begindrag", {handle(from)}).toInt() == 1) return false;
        const Value source{tv.handle()};
        const long target = onto.empty() ? 0 : handle(onto);
        if (tv.trigger("dragwithin", {source, target}).toInt() == 1) return false;
        tv.trigger("dragdrop", {source, target});
        core_test::settle();
        return true;
    }
    long stored(const std::string& what, long id) {
        runtime::SqlRow row;
        EXPECT_EQ(application().sqlca.selectInto("SELECT " + what + " FROM PROGGRP WHERE PRODID = 1 AND ID = " +
                                                     std::to_string(id),
                                                 {}, row),
                  0);
        return row.empty() || !row[0] ? -1 : std::stol(*row[0]);
    }
};

TEST_P(ComponentTreeTest, ASubcomponentMadeAndComponentsMovedAreSavedBuiltAndShownAgain) {
    EXPECT_EQ(tree(), "Main(Sub Files) Extra(Docs) Tools");
    menu("Sub", "ue_add_proggrp");  // under the chosen component
    menu("", "ue_add_proggrp");     // beside the items: on top
    EXPECT_EQ(tree(), "Main(Sub(Programgroup) Files) Extra(Docs) Tools Programgroup 2");
    EXPECT_EQ(pane->tv_project->findItem(Nav::Current, 0), handle("Programgroup 2"));
    menu("Extra", "ue_popup_cut");
    menu("Programgroup", "ue_popup_paste");
    ASSERT_TRUE(drag("Programgroup 2", "Docs"));  // onto a file group: into its component
    ASSERT_TRUE(drag("Docs", "Main"));            // a file group goes to another component too
    EXPECT_EQ(tree(), "Main(Sub(Programgroup(Extra(Programgroup 2))) Docs Files) Tools");
    EXPECT_TRUE(boxes.shown().empty());  // nothing requires these: no question
    ASSERT_TRUE(project->fw_save());

    EXPECT_EQ(stored("PROGGRPID", 6), 5);
    EXPECT_EQ(stored("PROGGRPID", 2), 6);
    EXPECT_EQ(stored("PROGGRPID", 7), 2);
    EXPECT_EQ(count("FILEGRP WHERE PRODID = 1 AND ID = 2 AND PROGGRPID = 1"), 1);
    std::map<std::string, std::string> parents;
    for (const char* file : {"C:\\src\\read me.txt", "C:\\src\\guide.txt"}) writeMachineFile(file);
    const setup::SetupInfo info = built();
    for (const auto& c : info.components)
        for (const auto& p : info.components)
            if (p.id == c.parentId) parents[c.name] = p.name;
    EXPECT_EQ(parents, (std::map<std::string, std::string>{
                           {"Sub", "Main"}, {"Programgroup", "Sub"}, {"Extra", "Programgroup"}, {"Programgroup 2", "Extra"}}));
    reopen();
    EXPECT_EQ(tree(), "Main(Sub(Programgroup(Extra(Programgroup 2))) Docs Files) Tools");
    // Deleting a component deletes its subcomponents: the question says so.
    boxes.answer(2);
    menu("Sub", "ue_popup_delete");
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_NE(boxes.shown().back().text.find("Its subcomponents are deleted with it"), std::string::npos)
        << boxes.shown().back().text;
}

// The question to delete a component names the components outside it that require it or one of
// its subcomponents: deleting it leaves them requiring none, as Yes then does.
TEST_P(ComponentTreeTest, TheDeleteQuestionNamesTheComponentsThatLoseTheirRequirement) {
    auto rowOf = [&](long id) {
        for (long r = 1; r <= pane->ids_proggrp->rowCount(); ++r)
            if (pane->ids_proggrp->getItem(r, "id").toInt() == id) return r;
        return 0L;
    };
    pane->ids_proggrp->setItem(rowOf(2), "reqprogid", Value(5));  // Extra requires Sub
    boxes.answer(2);  // No
    menu("Extra", "ue_popup_delete");
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_EQ(boxes.shown().back().text.find("require no component"), std::string::npos)
        << "none requires Extra: " << boxes.shown().back().text;
    boxes.answer(1);  // Yes
    menu("Main", "ue_popup_delete");
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_EQ(boxes.shown().back().text,
              "Delete the component \"Main\"?\nIts subcomponents are deleted with it; the file groups and registry "
              "entries of them all stay, without a component.\nThese components will require no component "
              "then:\n\"Extra\" requires \"Sub\"\n\"Tools\" requires \"Main\"");
    EXPECT_EQ(tree(), "Extra(Docs) Tools Files");
    EXPECT_EQ(pane->ids_proggrp->getItem(rowOf(2), "reqprogid").toInt(), 0);
    EXPECT_EQ(pane->ids_proggrp->getItem(rowOf(3), "reqprogid").toInt(), 0);
}

// The pane reads the product's registry entries only when a component is deleted: those of the
// deleted component are then cleared in its copy as they stood when read, and saved so; entries
// the registry tab saved meanwhile are read anew.
TEST_P(ComponentTreeTest, ADeletedComponentsRegistryEntriesBelongToNoneOnceSaved) {
    executeSql({"INSERT INTO REGKEYS VALUES (2, 1, 2, 2, 'Software\\Extra', 'A', 'a', 1)",
                "INSERT INTO REGKEYS VALUES (3, 1, 3, 2, 'Software\\Tools', 'B', 'b', 1)"});
    reopen();
    ASSERT_FALSE(HasFatalFailure());
    // Saved after the window opened, as the registry tab's save does it.
    executeSql({"INSERT INTO REGKEYS VALUES (4, 1, 2, 2, 'Software\\Later', 'C', 'c', 1)"});
    pane->fu_forget_regkeys();
    boxes.answer(1);  // Yes
    menu("Extra", "ue_popup_delete");
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    pakomo::u_ds_create_setup_a* entries = pane->fu_regkeys();
    ASSERT_NE(entries, nullptr);
    std::map<long, long> component;
    for (long r = 1; r <= entries->rowCount(); ++r)
        component[entries->getItem(r, "id").toInt()] = entries->getItem(r, "proggrpid").toInt();
    EXPECT_EQ(component, (std::map<long, long>{{1, 1}, {2, 0}, {3, 3}, {4, 0}}));
    EXPECT_TRUE(project->fw_is_modified());
    ASSERT_TRUE(project->fw_save());
    EXPECT_EQ(count("REGKEYS WHERE PRODID = 1 AND PROGGRPID = 0"), 2);
    EXPECT_EQ(count("REGKEYS WHERE PRODID = 1 AND PROGGRPID = 3"), 1);
    EXPECT_EQ(count("REGKEYS WHERE PRODID = 1 AND PROGGRPID = 1"), 1);
}

// Each move is the component's own place changed, or nothing at all: under itself or below it is
// refused with a message, and a move that breaks a requirement waits for OK on message 11.
TEST_P(ComponentTreeTest, AMoveIsRefusedUnderItselfAndWaitsForTheRequirementsCheck) {
    struct Case {
        const char* what;
        const char* moved;
        long id;
        const char* onto;  // "" beside the items
        int answer;        // to message 11; 0: no message 11 expected
        bool moves;
        long parent;       // afterwards
        long tools_requires;
    };
    const Case cases[] = {
        {"under itself", "Main", 1, "Main", 0, false, 0, 1},
        {"under its subcomponent", "Main", 1, "Sub", 0, false, 0, 1},
        {"into a group of its own", "Main", 1, "Files", 0, false, 0, 1},
        {"required, Cancel", "Main", 1, "Extra", 2, false, 0, 1},
        {"required, OK", "Main", 1, "Extra", 1, true, 2, 0},
        {"requiring, OK", "Tools", 3, "Sub", 1, true, 5, 0},
        {"nothing required", "Sub", 5, "", 0, true, 0, 1},
    };
    for (const bool dragged : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (dragged ? ", dragged" : ", pasted"));
            reopen();
            const size_t before = boxes.shown().size();
            auto shown = [&] { return std::vector<runtime::MessageBoxRequest>(boxes.shown().begin() + static_cast<long>(before), boxes.shown().end()); };
            if (c.answer) boxes.answer(c.answer);
            if (dragged) {
                // The tree shows no drop where the move is refused.
                EXPECT_EQ(drag(c.moved, c.onto), c.moves || c.answer != 0);
            } else {
                if (!c.moves && c.answer == 0) boxes.answer(1);  // the message that says why
                menu(c.moved, "ue_popup_cut");
                menu(c.onto, "ue_popup_paste");
            }
            auto& rows = *pane->ids_proggrp;
            const long row = pane->inv_proggrp->fnv_find_proggrp_row(c.id, rows);
            ASSERT_GT(row, 0);
            EXPECT_EQ(rows.getItem(row, "proggrpid").toInt(), c.parent);
            EXPECT_EQ(rows.getItem(pane->inv_proggrp->fnv_find_proggrp_row(3, rows), "reqprogid").toInt(), c.tools_requires);
            const auto boxes_now = shown();
            if (c.answer) {
                ASSERT_EQ(boxes_now.size(), 1u);
                EXPECT_EQ(boxes_now[0].title, "Move programgroup");
                EXPECT_NE(boxes_now[0].text.find("Tools"), std::string::npos) << boxes_now[0].text;
            } else if (!c.moves && !dragged) {
                ASSERT_EQ(boxes_now.size(), 1u);
                EXPECT_EQ(boxes_now[0].text, "\"Main\" cannot be moved under itself or one of its own subcomponents.");
            } else {
                EXPECT_TRUE(boxes_now.empty());
            }
            EXPECT_EQ(project->fw_is_modified(), c.moves);
        }
}

// A file named twice (in Files and in Docs) and the duplicate command beside the file list.
TEST_P(ComponentTreeTest, TheDuplicateCommandShowsTheDialogOrSaysThereAreNone) {
    pakomo::register_windows();  // the dialog
    ASSERT_EQ(pane->cb_duplicates->text(), "&Duplicate files...");
    boxes.answer(1);
    pane->cb_duplicates->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Product 1 1.00.00");
    EXPECT_EQ(boxes.shown()[0].text, "No duplicate files.");
    screenshot(frame->mainWidget(), "component-tree-duplicate-command");

    executeSql({"INSERT INTO FILE VALUES (3, 1, 1, ' c:\\SRC\\Guide.txt ', 0, 0, '', 0)"});
    reopen();
    pane->tv_project->selectItem(handle("Docs"));
    core_test::settle();
    const size_t before = boxes.shown().size();
    int opened = 0;
    runtime::whenWindowOpen("w_handle_duplicate_files", [&opened](runtime::Window& w) {
        ++opened;
        auto& d = dynamic_cast<pakomo::w_handle_duplicate_files&>(w);
        ASSERT_EQ(d.lv_1->totalItems(), 2);
        // The copy in Docs goes.
        for (int i = 0; i < 2; ++i)
            if (d.lv_1->tree()->topLevelItem(i)->text(1) == "Docs") d.lv_1->tree()->topLevelItem(i)->setSelected(true);
        d.cb_delete->click();
        core_test::settle();
        d.cb_2->click();
    });
    pane->cb_duplicates->click();
    core_test::settle();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(boxes.shown().size(), before);
    EXPECT_EQ(pane->lv_files->totalItems(), 0);  // the list shows what is left of Docs
    ASSERT_TRUE(project->fw_save());
    EXPECT_EQ(count("FILE WHERE PRODID = 1"), 2);
    EXPECT_EQ(count("FILE WHERE PRODID = 1 AND ID = 2"), 0);
}

INSTANTIATE_DATABASE_TEST_SUITE_P(ComponentTreeTest);

}  // namespace
