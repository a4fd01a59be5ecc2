// Every control to the letter, by real input under a window manager: over a disabled button the
// window writes its own line in the status bar; a menu's separator is a line, not an entry; a
// file list sorted so that its first row has no picture draws the others' pictures whole; a
// double click that opens a component's properties leaves the tree's folding;
// after the file dialog's Open the focus is in the file list on the new file, so that Shift+F10
// and Properties act on it; a long file name leaves the size and date in view and shows whole as
// its tip; Alt+V on Setup's pages tab is Preview's; nothing cut: a long progress text shows whole
// as its tip, the chooser shows a label's third line, the wizard's registry key column takes a long
// key, and the string grid's edited cell keeps its lines. Screenshots are kept for review.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class EveryControlProcess : public e2e_test::AuthoringProcess {
protected:
    EveryControlProcess() { artefacts = "every-control-process"; }

    // The bounds of what is drawn in `area` of the shot on its background (its most frequent
    // colour).
    static QRect ink(const QImage& shot, QRect area) {
        area &= shot.rect();
        std::map<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y)];
        if (counts.empty()) return {};
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        QRect found;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (std::abs(qGray(shot.pixel(x, y)) - qGray(background)) > 40) found |= QRect(x, y, 1, 1);
        return found;
    }
    // The pointer moved for real to a point of a window.
    void hover(const std::string& window, QPoint at) {
        const QPoint screen = ui.geometry(window).topLeft() + at;
        setup_test::runOn(x.display, "xdotool mousemove --sync " + std::to_string(screen.x() - 5) + " " +
                                         std::to_string(screen.y() - 3) + " sleep 0.1 mousemove --sync " +
                                         std::to_string(screen.x()) + " " + std::to_string(screen.y()));
    }
    // Waits, at most five seconds, for a tip of one line as wide as the whole text: a window of
    // the program's own over the others, as a menu is (one of those the program may have left
    // unmapped); the screen is kept.
    bool tipShows(const std::string& text, const std::string& shot) {
        const int wide = QFontMetrics(applicationFont()).horizontalAdvance(QString::fromStdString(text));
        static const std::regex unframed(R"((0x[0-9a-f]+) "pakomo": \("pakomo" "pakomo"\))");
        for (int i = 0; i < 25; ++i) {
            const std::string all = setup_test::runOn(x.display, "xwininfo -root -children").second;
            for (std::sregex_iterator m(all.begin(), all.end(), unframed), end; m != end; ++m) {
                const std::string id = std::to_string(std::stoul((*m)[1].str(), nullptr, 16));
                if (setup_test::runOn(x.display, "xwininfo -id " + id).second.find("IsViewable") == std::string::npos)
                    continue;
                settle(id);
                const QImage picture = ui.screenshot(id);
                if (picture.width() < wide * 9 / 10 || picture.height() > 40) continue;
                keep(ui.screenshot(root()), shot);
                return true;
            }
            ::usleep(200000);
        }
        keep(ui.screenshot(root()), shot);
        return false;
    }
    // The menu of a menu-bar entry, opened by a click on it (no entry is chosen then): its
    // window's picture; closed again.
    QImage menuOf(QPoint entry, const std::string& shot) {
        ui.click(frame, entry);
        const std::optional<Menu> menu = waitForMenu();
        EXPECT_TRUE(menu) << "no menu came\n" << ui.transcript;
        if (!menu) return {};
        const QImage picture = ui.screenshot(menu->window);
        keep(frame, *menu, shot);
        ui.keys("Escape");
        EXPECT_TRUE(menuGone());
        return picture;
    }
    // The file dialog through the file list's menu, its name typed and opened.
    void addFile(const std::string& path, const std::string& shot) {
        frameShot = ui.screenshot(frame);
        rightClick(frame, QPoint(440, 250));  // below the files
        ASSERT_TRUE(waitForMenu()) << ui.transcript;
        ui.keys("a");  // Add...
        const std::string dialog = ui.waitFor("Select files", 10);
        ASSERT_FALSE(dialog.empty()) << ui.transcript;
        ASSERT_TRUE(ui.waitActive(dialog));
        ui.type(path);
        keep(dialog, shot);
        ui.keys("Return");
        ASSERT_TRUE(ui.waitGone("Select files", 15)) << ui.transcript;
        ASSERT_TRUE(ui.waitActive(frame));
        settle();
    }
    // A menu's picture read row by row: its entries' text (top and bottom rows) and the rows of
    // lines drawn across it.
    struct MenuRows {
        std::vector<std::pair<int, int>> entries;
        std::vector<int> lines;
    };
    static MenuRows rowsOf(const QImage& menu) {
        std::map<QRgb, int> counts;
        for (int y = 0; y < menu.height(); ++y)
            for (int x = 0; x < menu.width(); ++x) ++counts[menu.pixel(x, y)];
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        MenuRows rows;
        int last = -10;
        for (int y = 2; y < menu.height() - 2; ++y) {
            int inked = 0, run = 0, longest = 0;
            for (int x = 3; x < menu.width() - 3; ++x) {
                const bool on = std::abs(qGray(menu.pixel(x, y)) - qGray(background)) > 20;
                inked += on;
                run = on ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            if (inked == 0) continue;
            if (longest >= (menu.width() - 6) * 3 / 4 && longest == inked) {
                rows.lines.push_back(y);
                continue;
            }
            // An access key's underline, a row or two below its letters, is its entry's.
            if (y <= last + 3) rows.entries.back().second = y;
            else rows.entries.emplace_back(y, y);
            last = y;
        }
        return rows;
    }
    // The columns of a grid's divider lines within a band of rows.
    static std::vector<int> dividers(const QImage& shot, QRect band) {
        std::vector<int> found;
        for (int x = band.left(); x <= band.right(); ++x) {
            int on = 0;
            for (int y = band.top(); y <= band.bottom(); ++y) on += shot.pixel(x, y) == qRgb(224, 224, 224);
            if (on >= band.height() * 4 / 5) found.push_back(x);
        }
        return found;
    }
    static constexpr QRect files{268, 86, 344, 234};
};

TEST_F(EveryControlProcess, MenusFileListAndTreeAnswerTheKeysAndTheMouse) {
    const fs::path data = machine / "drive_c" / "Data";
    const std::string longName = "The product documentation for the northern region of the country.txt";
    testing_support::writeFile(data / "notes.txt", "notes");
    testing_support::writeFile(data / longName, "documentation");
    ASSERT_NO_FATAL_FAILURE(startProgram());

    // From the toolbar's New onto Open, disabled while no product is chosen: the chooser's own line.
    hover(frame, e2e_test::chooserButton(e2e_test::ChooserButton::New));
    ASSERT_TRUE(statusShows("Create a new product with the Wizard", "00-new-hovered"));
    hover(frame, e2e_test::chooserOpenButton().center());
    EXPECT_TRUE(statusShows("Holvane", "00-disabled-open-hovered")) << "the line of the button before stayed";

    // A separator is a line between two entries, not an entry of its own: the entries round it
    // stand closer than two rows apart, with a line across the menu between them.
    const QImage help = menuOf(QPoint(181, 8), "01-help-menu");
    const QImage file = menuOf(QPoint(19, 8), "02-file-menu");
    ASSERT_FALSE(help.isNull() || file.isNull());
    // Help: Contents..., Search..., a line, About...; File: Close, a line, Exit.
    const MenuRows helpRows = rowsOf(help), fileRows = rowsOf(file);
    ASSERT_EQ(helpRows.entries.size(), 3u) << "the Help menu's entries, a separator's text among them";
    ASSERT_EQ(fileRows.entries.size(), 2u) << "the File menu's entries, a separator's text among them";
    const int row = helpRows.entries[1].first - helpRows.entries[0].first;
    EXPECT_LT(helpRows.entries[2].first - helpRows.entries[1].first, row * 3 / 2) << "the separator is a row of its own";
    EXPECT_LT(fileRows.entries[1].first - fileRows.entries[0].first, row * 3 / 2) << "the separator is a row of its own";
    auto lineBetween = [](const MenuRows& rows, int above) {
        for (int y : rows.lines)
            if (y > rows.entries[static_cast<size_t>(above)].second && y < rows.entries[static_cast<size_t>(above) + 1].first)
                return true;
        return false;
    };
    EXPECT_TRUE(lineBetween(helpRows, 1)) << "no line between Search and About";
    EXPECT_TRUE(lineBetween(fileRows, 0)) << "no line between Close and Exit";

    // The files of "Program files" by their size: the plain settings.ini first, hello.exe's
    // picture whole all the same.
    ASSERT_NO_FATAL_FAILURE(openComponents("03-components"));
    ui.click(frame, QPoint(80, 110));  // Program files
    settle();
    // The pictures in the list's first column, in colour beside the texts' black and grey: the
    // rows each takes, from the top.
    auto pictures = [](const QImage& shot) {
        const QRect column(files.left() + 2, files.top() + 15, 18, 80);
        std::vector<std::pair<int, int>> runs;
        int last = -10;
        for (int y = column.top(); y <= column.bottom(); ++y) {
            bool on = false;
            for (int x = column.left(); x <= column.right() && !on; ++x) {
                const QColor c = shot.pixelColor(x, y);
                on = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
            }
            if (!on) continue;
            if (y == last + 1) runs.back().second = y;
            else runs.emplace_back(y, y);
            last = y;
        }
        return runs;
    };
    const QImage byName = keep(frame, "04-by-name");
    const auto named = pictures(byName);  // hello.exe, readme.txt; then settings.ini, plain
    ui.click(frame, QPoint(511, 92));  // the heading Size
    settle();
    const QImage bySize = keep(frame, "05-by-size");
    const auto sized = pictures(bySize);  // settings.ini, plain, first; then hello.exe, readme.txt
    ASSERT_EQ(named.size(), 2u);
    ASSERT_EQ(sized.size(), 2u) << "the pictures run into each other";
    EXPECT_GT(sized[0].first, named[0].first + 10) << "the plain file is not first";
    // The same two pictures, hello.exe's and readme.txt's, in the other order: as tall as before.
    auto heights = [](const std::vector<std::pair<int, int>>& runs) {
        std::vector<int> h;
        for (const auto& [top, bottom] : runs) h.push_back(bottom - top + 1);
        std::sort(h.begin(), h.end());
        return h;
    };
    EXPECT_EQ(heights(sized), heights(named)) << "a picture is cut";

    // A double click on the component Program opens its properties and leaves it unfolded: the
    // row below it shows "Program files" (its second word where a folded tree shows nothing).
    const QRect files_word(132, 104, 24, 15);
    ASSERT_TRUE(ink(bySize, files_word).isValid()) << "Program is not unfolded to begin with";
    const QPoint program(85, 94);
    const QPoint screen = ui.geometry(frame).topLeft() + program;
    setup_test::runOn(x.display, "xdotool mousemove --sync " + std::to_string(screen.x()) + " " +
                                     std::to_string(screen.y()) + " click --repeat 2 --delay 80 1");
    const std::string properties = active("Properties of Program", "06-component-properties");
    ASSERT_FALSE(properties.empty());
    ui.keys("Escape");
    ASSERT_TRUE(ui.waitGone("Properties of Program")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));
    settle();
    const QImage unfolded = keep(frame, "07-after-double-click");
    EXPECT_TRUE(ink(unfolded, files_word).isValid()) << "the double click folded Program";

    // Open in the file dialog: the new file is the list's, at once for Shift+F10 and Properties.
    ui.click(frame, QPoint(80, 110));  // Program files
    settle();
    ASSERT_NO_FATAL_FAILURE(addFile("C:\\Data\\notes.txt", "08-dialog-notes"));
    keep(frame, "09-notes-added");
    ui.keys("shift+F10");
    const std::optional<Menu> menu = waitForMenu();
    ASSERT_TRUE(menu) << "Shift+F10 showed no menu\n" << ui.transcript;
    keep(frame, *menu, "10-notes-menu");
    ui.keys("p");  // Properties...
    const std::string notes = active("Properties of C:.Data.notes.txt", "11-notes-properties");
    ASSERT_FALSE(notes.empty()) << "the menu was not the new file's";
    ui.keys("Escape");
    ASSERT_TRUE(ui.waitGone("Properties of C:.Data.notes.txt")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));

    // A long name: the size and date stay in view, the name shows whole as its tip.
    ASSERT_NO_FATAL_FAILURE(addFile("C:\\Data\\" + longName, "12-dialog-long-name"));
    const QImage listed = keep(frame, "13-long-name-added");
    // No scroll bar along the list's foot: every column is in view.
    const QRect foot(files.left() + 2, files.bottom() - 14, files.width() - 4, 12);
    EXPECT_TRUE(ink(listed, foot).isNull()) << "the list scrolls sideways to its size and date";
    // The long name, chosen as the file just added (its row in the selection's colour, wherever
    // the list's order puts it), shows whole as its tip.
    int chosen = -1;
    for (int y = files.top() + 16; y < files.bottom() && chosen < 0; ++y) {
        const QColor c = listed.pixelColor(files.left() + 90, y);
        if (c.blue() - c.red() > 80) chosen = y + 8;
    }
    ASSERT_GE(chosen, 0) << "the file added is not chosen";
    hover(frame, QPoint(files.left() + 60, chosen));
    EXPECT_TRUE(tipShows("C:\\Data\\" + longName, "14-long-name-tip")) << "no tip shows the long name whole";
}

TEST_F(EveryControlProcess, PagesTipsLabelsAndCellsShowWhatTheyHold) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openProduct());

    // Setup's pages: Alt+V is Preview's, the tab String variables' key another.
    ui.keys("alt+g");
    settle();
    ui.click(frame, QPoint(225, 95));  // the page list: Welcome
    settle(root());
    ui.keys("Escape");
    ui.keys("alt+v");
    const std::string preview = ui.waitFor("Preview: Welcome.*", 20);
    ASSERT_FALSE(preview.empty()) << "Alt+V did not press Preview\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(preview));
    settle(preview);
    keep(preview, "01-welcome-preview");
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Preview: Welcome.*")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));

    // A progress text longer than its field shows whole as the field's tip.
    ui.click(frame, QPoint(225, 95));
    settle(root());
    for (int i = 0; i < 6; ++i) ui.keys("Down");
    ui.keys("Return");
    settle();
    ui.click(frame, QPoint(300, 122));  // the progress text
    ui.keys("ctrl+a");
    const std::string progress =
        "Copying the files of ^PRODUCTNAME^ into the folders of this computer, one after another, so please wait";
    ui.type(progress);
    ui.keys("Tab");
    settle();
    keep(frame, "02-progress-typed");
    hover(frame, QPoint(300, 122));
    EXPECT_TRUE(tipShows(progress, "03-progress-tip"))
        << "no tip shows the progress text whole";

    // The string grid's value cell being edited keeps its line below.
    ui.keys("alt+a");
    settle();
    ui.click(frame, QPoint(300, 115));  // GREETING's value
    settle();
    const QImage strings = keep(frame, "04-value-edited");
    const QRect value = findText(strings, QRect(160, 100, 440, 30), "Hello from");
    ASSERT_FALSE(value.isNull());
    bool lined = false;
    for (int y = value.bottom() + 1; y <= value.bottom() + 10 && !lined; ++y) {
        lined = true;
        for (int x = value.left(); x < value.left() + 120; ++x) lined = lined && strings.pixel(x, y) == qRgb(224, 224, 224);
    }
    EXPECT_TRUE(lined) << "the edited cell has no line below it";

    // A label that runs to a third line in the chooser shows it.
    ui.keys("alt+p");
    settle();
    ui.click(frame, QPoint(370, 145));  // after the label's text
    ui.keys("End");
    ui.type(" Northern");
    ui.keys("alt+s");
    ASSERT_TRUE(statusShows("\"Hello 1.00.00 Example Northern\" is saved.", "05-label-saved", 20));
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged());
    settle();
    const QImage chooser = keep(frame, "06-chooser-three-lines");
    // The label below the product's picture is three lines high, the first product's one.
    const QRect label = ink(chooser, QRect(100, 120, 110, 70)), one = ink(chooser, QRect(10, 120, 90, 20));
    EXPECT_GT(label.height(), one.height() * 5 / 2) << "the third line is cut";

    // The wizard's registry page: a long key typed shows whole in its column.
    const std::string wizard = newProductWizard("Keyed");
    ASSERT_FALSE(wizard.empty());
    QImage page = ui.screenshot(wizard);
    for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(nextPage(wizard, page));
    ui.keys("alt+e");
    ASSERT_NO_FATAL_FAILURE(addRowThroughMenu(wizard, page));
    const std::string key = "Software\\Acme\\Installer\\Northern\\Settings";
    ui.type(key);  // the new entry's key
    ui.keys("Tab");
    settle(wizard);
    const QImage entries = keep(wizard, "07-wizard-long-key");
    // The entry's row: its cells between the grid's dividers, the key's the third.
    const std::vector<int> lines = dividers(entries, QRect(8, 104, 700, 14));
    ASSERT_GE(lines.size(), 3u) << "the entry's cells";
    const int keyCell = lines[2] - lines[1];
    EXPECT_GT(keyCell, QFontMetrics(applicationFont()).horizontalAdvance(QString::fromStdString(key)))
        << "the key column cuts the key";
    // Left: Yes throws the new product away.
    ui.focus(wizard);
    ui.click(wizard, QPoint(670, 362));  // Cancel
    const std::string ask = ui.waitFor("Product wizard", 15);
    ASSERT_FALSE(ask.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(ask));
    ui.keys("alt+y");
    EXPECT_TRUE(ui.waitGone("New product")) << ui.transcript;
}

}  // namespace
