// The duplicate-files dialog (numbering, removing entries, Close and Cancel) and the
// file-properties dialog as the file action opens it (title, shortcut text, Cancel, the one
// readme file of a product).
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include <QTest>
#include <QTreeWidget>

#include "authoring/FilesFixture.h"
#include "dialogs/TabWalk.h"
#include "authoring/windows/w_file_properties.h"
#include "authoring/windows/w_handle_duplicate_files.h"
#include "runtime/ui/Units.h"
#include "support/TestEnvironment.h"
#include "support/WidgetChecks.h"
#include <filesystem>
#include "standard/str_listviewsort.h"

using namespace pakomo;
using runtime::Value;

namespace authoring_test {
namespace {

// Loads a set of files that contains duplicate paths and drives the duplicate-files dialog through
// the file-group service.
class DuplicateFilesDialog : public FilesFixture {
protected:
    // Two paths named twice each (one in two spellings), and a single one.
    nv_filegrp& loadDuplicates() {
        // Files 1 and 2 differ only in letter case, so they count as one path. Files 3 and 4 are
        // equal. File 5 has no copy and is not listed.
        return load({groupRow(1, "Programs"), groupRow(2, "Extra")},
                    {fileRow(1, 1, "C:\\App\\Main.exe"), fileRow(2, 2, "c:\\app\\MAIN.EXE"),
                     fileRow(3, 1, "C:\\b.dll"), fileRow(4, 2, "C:\\b.dll"), fileRow(5, 1, "C:\\c.hlp")});
    }
    // Opens the dialog through the service and acts in it; answers what the service reports.
    bool inDialog(nv_filegrp& s, std::function<void(w_handle_duplicate_files&)> act) {
        bool opened = false;
        whenOpen("w_handle_duplicate_files", [&](runtime::Window& w) {
            opened = true;
            act(dynamic_cast<w_handle_duplicate_files&>(w));
        });
        bool changed = s.fnv_handle_duplicate_files(false);
        EXPECT_TRUE(opened);
        return changed;
    }
    static void select(w_handle_duplicate_files& d, std::initializer_list<int> indexes) {
        // The indexes are 1-based, like the list view's items, while topLevelItem counts from 0.
        for (int i : indexes) d.lv_1->tree()->topLevelItem(i - 1)->setSelected(true);
        core_test::settle();
    }
    // Each entry is the item label, the text of list column 2 and the picture index, joined by
    // "|".
    static std::vector<std::string> labels(runtime::ListView& lv) {
        std::vector<std::string> out;
        for (int i = 1; i <= lv.totalItems(); ++i) {
            runtime::ListViewItem item;
            lv.getItem(i, item);
            std::string group;
            lv.getItem(i, 2, group);
            out.push_back(item.label + "|" + group + "|" + std::to_string(item.pictureIndex));
        }
        return out;
    }
};

// Copies are numbered per path in load order, and the groups come from the group rows. Only the
// first copy of each path has picture 0; the later ones have 1. Main.exe and MAIN.EXE are numbered
// together, and c.hlp is absent.
TEST_F(DuplicateFilesDialog, NumbersTheCopiesOfEachPathAndMarksAllButTheFirst) {
    nv_filegrp& s = loadDuplicates();
    bool changed = inDialog(s, [](w_handle_duplicate_files& d) {
        EXPECT_EQ(d.title(), "Duplicate files");
        EXPECT_EQ(testing_support::clippedTexts(d.widget()), std::vector<std::string>{});
        EXPECT_EQ(testing_support::accessKeyClashes(d.widget()), std::vector<std::string>{});
        std::filesystem::path folder = testing_support::artefactFolder("authoring");
        std::filesystem::create_directories(folder);
        // Saves a picture of the dialog in the test artefact folder.
        d.widget()->grab().save(QString::fromStdString((folder / "w_handle_duplicate_files.png").string()));
        EXPECT_EQ(labels(*d.lv_1),
                  (std::vector<std::string>{"1. C:\\App\\Main.exe|Programs|0", "2. c:\\app\\MAIN.EXE|Extra|1",
                                            "1. C:\\b.dll|Programs|0", "2. C:\\b.dll|Extra|1"}));
        // With nothing selected in the list, the Delete button is disabled.
        EXPECT_FALSE(d.cb_delete->enabled());
        // While this dialog is open, the shared button value reads 1. The Cancel test expects 2
        // after cb_1 is pressed.
        EXPECT_EQ(app().g_str_pass.button_clicked, 1);
        d.cb_2->click();
    });
    EXPECT_FALSE(changed) << "closed without removing anything";
    EXPECT_EQ(files->deletedCount(), 0);
}

TEST_F(DuplicateFilesDialog, RemovedEntriesAreDeletedWhenClosedAndOnlyThose) {
    nv_filegrp& s = loadDuplicates();
    bool changed = inDialog(s, [](w_handle_duplicate_files& d) {
        // Items 1 and 2 are both copies of Main.exe, so one Delete removes both and leaves the two
        // b.dll entries.
        select(d, {1, 2});
        EXPECT_TRUE(d.cb_delete->enabled());
        d.cb_delete->click();
        core_test::settle();
        EXPECT_EQ(d.lv_1->totalItems(), 2) << "both neighbours go in one pass";
        EXPECT_FALSE(d.cb_delete->enabled());
        // The Del key removes too.
        select(d, {2});
        // After that, item 2 is the second b.dll, so Del leaves only the first one.
        QTest::keyClick(d.lv_1->tree(), Qt::Key_Delete);
        EXPECT_EQ(d.lv_1->totalItems(), 1);
        d.cb_2->click();
    });
    EXPECT_TRUE(changed);
    // Files 1, 2 and 4 are deleted. File 3 and the unlisted file 5 remain.
    EXPECT_EQ(files->deletedCount(), 3);
    std::vector<long> left = ids(*files);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<long>{3, 5})) << "every copy the user removed goes, the last entry stays";
}

TEST_F(DuplicateFilesDialog, CancelDiscardsTheRemovals) {
    nv_filegrp& s = loadDuplicates();
    bool changed = inDialog(s, [](w_handle_duplicate_files& d) {
        select(d, {3});
        d.cb_delete->click();
        core_test::settle();
        // cb_1 cancels, so the removal made in the list is dropped and the service reports no
        // change.
        d.cb_1->click();
    });
    EXPECT_FALSE(changed);
    EXPECT_EQ(files->deletedCount(), 0);
    EXPECT_EQ(app().g_str_pass.button_clicked, 2);
}

TEST_F(DuplicateFilesDialog, HelpOpensItsTopic) {
    nv_filegrp& s = loadDuplicates();
    inDialog(s, [](w_handle_duplicate_files& d) {
        d.cb_3->click();
        core_test::settle();
        d.cb_2->click();
    });
    std::vector<runtime::HelpRequest> help = takeHelp();
    ASSERT_EQ(help.size(), 1u);
    // The Help button requests help topic 29.
    EXPECT_EQ(help[0].topic, 29);
}

// Loads four files in two groups, fills a file list for group 1 and opens the properties dialog
// through the service's file action for one selected file.
class FileProperties : public FilesFixture {
protected:
    void SetUp() override {
        FilesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        load(
            {groupRow(1, "A"), groupRow(2, "B")},
            {fileRow(1, 1, "C:\\Data\\App.exe"), fileRow(2, 1, "C:\\Data\\Read.txt", 1),
             fileRow(3, 2, "C:\\Other\\Old.txt", 1), fileRow(4, 1, "C:\\Data\\Lib.dll", 0, 1, 1, "Library")});
        window = runtime::create<w_a>();
        lv = window->addControl<u_lv_fileview_a>("lv_1");
        window->open();
        // The list gets the fixture's file-group service, which the file action and the list
        // filling then work through.
        lv->inv_filegrp = runtime::Ref<nv_a>(service_.get());
        lv->fu_set_columns(1096, 256, 528);
        service_->fnv_populate_fileview(*lv, 1);
    }
    void TearDown() override {
        if (window) window->close();
        FilesFixture::TearDown();
    }
    // Returns the 1-based list index whose record has this id, or 0 when no item has it.
    int indexOf(long id) {
        for (int i = 1; i <= lv->totalItems(); ++i) {
            runtime::ListViewItem item;
            lv->getItem(i, item);
            if (item.data.toRecord<str_listviewsort>()->l_id == id) return i;
        }
        return 0;
    }
    // Opens the dialog for one file through the file action.
    void properties(long id, std::function<void(w_file_properties&)> act) {
        runtime::ListViewItem item;
        for (int i = 1; i <= lv->totalItems(); ++i) {
            lv->getItem(i, item);
            item.selected = i == indexOf(id);
            lv->setItem(i, item);
        }
        bool opened = false;
        whenOpen("w_file_properties", [&](runtime::Window& w) {
            opened = true;
            act(dynamic_cast<w_file_properties&>(w));
        });
        service_->fnv_file_action(*lv, nv_filegrp::action_properties, 0);
        EXPECT_TRUE(opened);
    }
    // A value of a file's row (the caller's rows are all shown again afterwards).
    Value item(long id, const char* column) {
        // Finds the file's row by id across all rows and reads one column of it.
        return files->getItem(files->find("id = " + std::to_string(id), 1, files->rowCount()), column);
    }
    int picture(long id) {
        runtime::ListViewItem it;
        lv->getItem(indexOf(id), it);
        return it.pictureIndex;
    }
    runtime::Ref<w_a> window;
    runtime::Ref<u_lv_fileview_a> lv;
};

// While the dialog is open, the file store is narrowed to the caller's row. The dialog edits
// "stringvar_linktext", which is saved as the file's "linktext".
TEST_F(FileProperties, AShortcutNeedsItsTextAndTheTitleNamesThePath) {
    properties(1, [this](w_file_properties& w) {
        EXPECT_EQ(w.title(), "Properties of C:\\Data\\App.exe");
        runtime::DataStore& ds = w.dw_1->store();
        EXPECT_EQ(ds.rowCount(), 1) << "the dialog shows the caller's one row";
        EXPECT_EQ(files->rowCount(), 1);
        EXPECT_EQ(ds.getItemString(1, "path"), "C:\\Data\\App.exe");
        EXPECT_EQ(ds.columnAttribute(1, ds.columnNumber("stringvar_linktext"), "protect").toInt(), 1)
            << "no shortcut: its text is protected";
        ds.setItem(1, "exe", 1);
        // Ticking exe lifts the protection at once, because the protect attribute follows the
        // row's value.
        EXPECT_EQ(ds.columnAttribute(1, ds.columnNumber("stringvar_linktext"), "protect").toInt(), 0);
        ds.setItem(1, "stringvar_linktext", "   ");
        // Queues the answer for the message box that OK raises for blank link text. The dialog
        // stays open after it.
        boxes.answer(1);
        w.cb_2->click();
        core_test::settle();
        ASSERT_EQ(boxes.shown().size(), 1u) << "message 14";
        EXPECT_TRUE(w.isOpen());
        ds.setItem(1, "stringvar_linktext", "My App");
        w.cb_3->click();
        core_test::settle();
        w.cb_2->click();
    });
    std::vector<runtime::HelpRequest> help = takeHelp();
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].topic, 27);
    EXPECT_EQ(item(1, "exe").toInt(), 1);
    EXPECT_EQ(item(1, "linktext").toText(), "My App");
    // A file with a shortcut now shows picture 1 in the list.
    EXPECT_EQ(picture(1), 1) << "l.bmp";
    // After OK, the store's filter is empty again, so every file row is visible.
    EXPECT_EQ(files->fu_get_filter(), "") << "the caller's filter is back";
}

// Cancel puts back what the dialog found, and as it found it: a row that held no change holds
// none afterwards (nothing to save), and a change made before the dialog is still one.
TEST_F(FileProperties, CancelPutsBackWhatTheDialogFound) {
    auto change = [](w_file_properties& w) {
        runtime::DataStore& ds = w.dw_1->store();
        ds.setItem(1, "readme", 1);
        ds.setItem(1, "exe", 0);
        ds.setItem(1, "stringvar_linktext", "Other");
        ds.setItem(1, "shared", 0);
        w.cb_1->click();
    };
    properties(4, change);
    EXPECT_EQ(item(4, "readme").toInt(), 0);
    EXPECT_EQ(item(4, "exe").toInt(), 1);
    EXPECT_EQ(item(4, "linktext").toText(), "Library");
    EXPECT_EQ(item(4, "shared").toInt(), 1);
    EXPECT_EQ(item(2, "readme").toInt(), 1) << "no other file was touched";
    EXPECT_EQ(item(3, "readme").toInt(), 1);
    EXPECT_EQ(files->modifiedCount(), 0) << "a cancelled dialog changed the rows";

    // The link text is changed outside the dialog, then the same changes are cancelled again. The
    // link text stays modified, while readme, which the dialog changed and put back, is not marked
    // modified.
    const long row = files->find("id = 4", 1, files->rowCount());
    files->setItem(row, "linktext", "Renamed");
    properties(4, change);
    EXPECT_EQ(item(4, "linktext").toText(), "Renamed");
    EXPECT_EQ(files->modifiedCount(), 1);
    EXPECT_EQ(files->getItemStatus(row, files->columnNumber("linktext")), runtime::ItemStatus::DataModified);
    EXPECT_EQ(files->getItemStatus(row, files->columnNumber("readme")), runtime::ItemStatus::NotModified);
}

// Making file 1 the readme file clears the flag on files 2 and 3, including file 3 in group 2. The
// list moves the readme picture from file 2 (now 0) to file 1 (now 2).
TEST_F(FileProperties, ANewReadmeFileIsTheProductsOnlyOne) {
    properties(1, [](w_file_properties& w) {
        w.dw_1->store().setItem(1, "readme", 1);
        w.cb_2->click();
    });
    EXPECT_EQ(item(1, "readme").toInt(), 1);
    EXPECT_EQ(item(2, "readme").toInt(), 0);
    EXPECT_EQ(item(3, "readme").toInt(), 0) << "also in another file group";
    EXPECT_EQ(picture(2), 0) << "the list lost its readme mark";
    EXPECT_EQ(picture(1), 2);
}

TEST_F(FileProperties, TheReadmeFileAlreadyLeavesTheOthersAlone) {
    // File 2 is already the readme file, so OK on a change to shared clears no other file's
    // readme. File 2's picture then becomes 7.
    properties(2, [](w_file_properties& w) {
        w.dw_1->store().setItem(1, "shared", 1);
        w.cb_2->click();
    });
    EXPECT_EQ(item(3, "readme").toInt(), 1);
    EXPECT_EQ(picture(2), 7) << "rs.bmp";
}

// What the user types into the shortcut text is checked by Ok and undone by Cancel.
TEST_F(FileProperties, TypedShortcutTextCountsForOkAndGoesWithCancel) {
    // Ticks exe so the link text can be edited, then types into the edit field instead of the
    // store. setEditText answers 1 when the text is accepted.
    auto type = [](w_file_properties& w, const char* text) {
        w.dw_1->store().setItem(1, "exe", 1);
        w.dw_1->setRow(1);
        w.dw_1->setColumn("stringvar_linktext");
        EXPECT_EQ(w.dw_1->setEditText(text), 1);
    };
    properties(1, [&](w_file_properties& w) {
        type(w, "Typed");
        w.cb_1->click();
    });
    // After Cancel, file 1 has its loaded values again: no shortcut and empty link text.
    EXPECT_EQ(item(1, "exe").toInt(), 0);
    EXPECT_EQ(item(1, "linktext").toText(), "");
    properties(1, [&](w_file_properties& w) {
        // Blank text typed counts as no text, so OK raises one message box and the dialog stays
        // open for the next attempt.
        type(w, "  ");
        boxes.answer(1);
        w.cb_2->click();
        core_test::settle();
        EXPECT_EQ(boxes.shown().size(), 1u) << "blanks typed are no text";
        EXPECT_TRUE(w.isOpen());
        w.dw_1->setEditText("Typed");
        w.cb_2->click();
    });
    EXPECT_EQ(item(1, "linktext").toText(), "Typed");
}

// The shortcut text names the shortcut's file: what Windows cannot hold as a name is refused by
// Ok, typed, naming the field and the rule; the dialog stays, with the text as typed.
TEST_F(FileProperties, AShortcutTextWindowsCannotHoldIsRefusedNamingTheField) {
    // Each refused text consumes the queued answer. The message names the field and the rule, and
    // the cursor stays in the link text column. A text without such characters is then accepted.
    properties(1, [&](w_file_properties& w) {
        w.dw_1->store().setItem(1, "exe", 1);
        for (const auto& [typed, message] :
             {std::pair{"Start|Tool", "The field \"Shortcut text\" holds the character \"|\", which Windows does "
                                      "not allow in a shortcut's name."},
              std::pair{"Tools\\Start", "The field \"Shortcut text\" holds the character \"\\\", which "
                                         "Windows does not allow in a shortcut's name."},
              std::pair{"con", "The field \"Shortcut text\" is the device name con, which Windows does not "
                               "allow in a shortcut's name."}}) {
            SCOPED_TRACE(typed);
            w.dw_1->setRow(1);
            w.dw_1->setColumn("stringvar_linktext");
            EXPECT_EQ(w.dw_1->setEditText(typed), 1);
            boxes.answer(1);
            w.cb_2->click();
            core_test::settle();
            // Zero unanswered boxes means the queued answer was used, so exactly one box was
            // raised for this text.
            ASSERT_EQ(boxes.unansweredCount(), 0u);
            EXPECT_EQ(boxes.shown().back().text, message);
            EXPECT_TRUE(w.isOpen());
            EXPECT_EQ(w.dw_1->getColumnName(), "stringvar_linktext");
        }
        w.dw_1->setEditText("Start Tool");
        w.cb_2->click();
    });
    EXPECT_EQ(item(1, "linktext").toText(), "Start Tool");
}

// Return in the shortcut text presses OK at once, the text typed taken; text pasted with line
// breaks is taken on one line, as the field shows it.
TEST_F(FileProperties, ReturnOnceInTheShortcutTextPressesOkAndAPasteKeepsToOneLine) {
    properties(1, [&](w_file_properties& w) {
        w.dw_1->store().setItem(1, "exe", 1);
        w.dw_1->setRow(1);
        w.dw_1->setColumn("stringvar_linktext");
        core_test::settle();
        auto* field = qobject_cast<QLineEdit*>(w.dw_1->editField());
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // The pasted text begins and ends with line breaks and has a CRLF inside. The field shows
        // "My App": the outer breaks are dropped and the inner one becomes a space.
        QGuiApplication::clipboard()->setText(QStringLiteral("\nMy\r\nApp\n"));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text().toStdString(), "My App");
        // Holding a ref lets the check below tell a destroyed dialog (isValid false) from one that
        // is still open.
        const runtime::Ref<w_file_properties> window(w);  // OK closes and destroys it
        QTest::keyClick(field, Qt::Key_Return);
        core_test::settle();
        EXPECT_FALSE(window.isValid() && window->isOpen()) << "the first Return did not press OK";
    });
    EXPECT_EQ(item(1, "exe").toInt(), 1);
    EXPECT_EQ(item(1, "linktext").toText(), "My App");
}

// The dialog opens with the focus on its settings, first by tab order, not on OK: Tab and Space
// tick "Shortcut" instead of closing the dialog, and Tab goes on through the shortcut text and
// "Shared" to the buttons.
TEST_F(FileProperties, OpensOnItsSettingsAndTabGoesThroughThemToTheButtons) {
    properties(1, [&](w_file_properties& w) {
        core_test::settle();
        QWidget* focus = w.widget()->focusWidget();
        ASSERT_TRUE(focus && (focus == w.dw_1->widget() || w.dw_1->widget()->isAncestorOf(focus)))
            << "opened with the focus on " << (focus ? focus->objectName().toStdString() : "nothing");
        // Making the dialog the active window lets QApplication::focusWidget return the dialog's
        // focused control for each key press.
        QApplication::setActiveWindow(w.widget());
        const runtime::Ref<w_file_properties> window(w);
        auto press = [](Qt::Key key) {
            QTest::keyClick(QApplication::focusWidget(), key);
            core_test::settle();
        };
        press(Qt::Key_Tab);
        press(Qt::Key_Space);
        ASSERT_TRUE(window.isValid() && window->isOpen()) << "Tab and Space closed the dialog";
        EXPECT_EQ(w.dw_1->store().getItem(1, "exe").toInt(), 1);
        EXPECT_EQ(w.dw_1->getColumnName(), "exe");
        press(Qt::Key_Tab);
        EXPECT_EQ(w.dw_1->getColumnName(), "stringvar_linktext");
        QTest::keyClicks(QApplication::focusWidget(), "Hello");
        press(Qt::Key_Tab);
        EXPECT_EQ(w.dw_1->getColumnName(), "shared");
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w.cb_1->widget()) << "Tab stayed in the settings";
        w.cb_2->click();
    });
    EXPECT_EQ(item(1, "exe").toInt(), 1);
    EXPECT_EQ(item(1, "linktext").toText(), "Hello");
}

// The shortcut text keeps the line around it empty, filled and while typed into.
TEST_F(FileProperties, TheShortcutTextIsFramedWhateverItHolds) {
    properties(1, [&](w_file_properties& w) {
        std::filesystem::path folder = testing_support::artefactFolder("authoring");
        std::filesystem::create_directories(folder);
        // The field's left edge, half way down, and the grey of its line.
        auto framed = [&](const char* shot) {
            core_test::settle();
            QImage image = w.dw_1->widget()->grab().toImage();
            image.save(QString::fromStdString((folder / shot).string()));
            QPoint left(runtime::units::toPixelsX(1390), runtime::units::toPixelsY(140 + 40));
            QPoint top(runtime::units::toPixelsX(1390 + 575), runtime::units::toPixelsY(140));
            return image.pixelColor(left) == QColor(0x80, 0x80, 0x80) &&
                   image.pixelColor(top) == QColor(0x80, 0x80, 0x80);
        };
        EXPECT_TRUE(framed("w_file_properties-empty.png"));
        // Sets the values through the store, so the "filled" picture shows text that is not being
        // edited.
        w.dw_1->store().setItem(1, "exe", 1);
        w.dw_1->store().setItem(1, "stringvar_linktext", "My App");
        EXPECT_TRUE(framed("w_file_properties-filled.png"));
        w.dw_1->setRow(1);
        w.dw_1->setColumn("stringvar_linktext");
        EXPECT_EQ(w.dw_1->setEditText("Typed here"), 1);
        EXPECT_TRUE(framed("w_file_properties-typing.png"));
        EXPECT_EQ(testing_support::clippedTexts(w.widget()), std::vector<std::string>{});
        EXPECT_EQ(testing_support::accessKeyClashes(w.widget()), std::vector<std::string>{});
        w.widget()->grab().save(QString::fromStdString((folder / "w_file_properties.png").string()));
        w.cb_1->click();
    });
}

TEST_F(FileProperties, OpensAsUsualAfterTheDuplicateFilesDialog) {
    // Adds a second entry for file 1's path in group 2, with the letter case changed. The
    // duplicate dialog opened next is cancelled with cb_1, so the service reports no change.
    service_->fnv_insert_file("C:\\DATA\\APP.EXE", 2);
    whenOpen("w_handle_duplicate_files",
             [](runtime::Window& w) { dynamic_cast<w_handle_duplicate_files&>(w).cb_1->click(); });
    EXPECT_FALSE(service_->fnv_handle_duplicate_files(false));
    properties(1, [](w_file_properties& w) {
        // The dialog still shows just the one row of the file it was opened for.
        EXPECT_EQ(w.dw_1->store().rowCount(), 1);
        w.cb_1->click();
    });
}

// Tab goes round the list and the buttons in the dialog's order; Delete only while it can act.
TEST_F(DuplicateFilesDialog, TabGoesFromTheListThroughDeleteCloseCancelAndHelp) {
    nv_filegrp& s = loadDuplicates();
    inDialog(s, [](w_handle_duplicate_files& d) {
        // cb_delete is not a tab stop while it is disabled; selecting an item adds it after the
        // list.
        EXPECT_EQ(dialogs_test::tabStops(d), (std::vector<std::string>{"lv_1", "cb_2", "cb_1", "cb_3"}));
        select(d, {2});
        EXPECT_EQ(dialogs_test::tabStops(d), (std::vector<std::string>{"lv_1", "cb_delete", "cb_2", "cb_1", "cb_3"}));
        d.cb_1->click();
    });
}

// The file's settings first, then Cancel, Help and OK, as the dialog numbers them.
TEST_F(FileProperties, TabGoesFromTheSettingsThroughCancelHelpAndOk) {
    properties(1, [](w_file_properties& w) {
        // After dw_1 the order is cb_1 (Cancel), cb_3 (Help) and cb_2 (OK), matching how the tests
        // use these buttons.
        EXPECT_EQ(dialogs_test::tabStops(w), (std::vector<std::string>{"dw_1", "cb_1", "cb_3", "cb_2"}));
        w.cb_1->click();
    });
}

}  // namespace
}  // namespace authoring_test
