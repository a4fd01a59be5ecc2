#pragma once
// The authoring program as its own process, made as the run command makes it (the default
// profile, then the program), in an X server of its own under a window manager and worked by
// real keys and clicks; screenshots are kept as artefacts, the database and the machine's
// registry read as the program left them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/ChooserPlaces.h"
#include "core/ProfileFixture.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "runtime/db/Transaction.h"
#include "setup/ProcessDriver.h"
#include "support/TestEnvironment.h"

namespace e2e_test {

namespace fs = std::filesystem;

class AuthoringProcess : public ProfileScript {
protected:
    using Clock = std::chrono::steady_clock;
    // The end of a wait of `seconds` on a machine at rest, later on a slower one (the sanitizer
    // build's programs): a wait ends when what it waits for has come, or at its deadline.
    static Clock::time_point deadline(double seconds) {
        return Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000 * process_test::timeScale()));
    }
    static bool before(Clock::time_point until) { return Clock::now() < until; }

    void SetUp() override {
        ASSERT_TRUE(fs::exists("/usr/bin/Xvfb") && fs::exists("/usr/bin/openbox") &&
                    fs::exists("/usr/bin/xdotool"))
            << "scripts/install-deps.sh installs them";
        fs::create_directories(home);
        ASSERT_EQ(runScript(), 0) << textOf(folder / "log.txt");
        ASSERT_TRUE(x.managed) << "Xvfb or openbox did not start";
        ui.display = x.display;
    }

    // The program started as the run command starts it, its frame come and active, on the example
    // product of the profile.
    void startProgram() {
        pakomo = std::make_unique<setup_test::Child>(
            std::vector<std::string>{(fs::path(std::getenv("RUX_BUILD_DIR")) / "bin" / "pakomo").string()},
            programEnvironment(x.display));
        frame = ui.waitFor("Pakomo");
        ASSERT_FALSE(frame.empty()) << ui.transcript;
        ASSERT_TRUE(ui.waitActive(frame));
        full = "Hello 1.00.00 Example";
        settle();
    }
    // A window of that caption, active and kept as a screenshot; "" when none came.
    std::string active(const std::string& caption, const std::string& shot) {
        const std::string w = ui.waitFor(caption);
        EXPECT_FALSE(w.empty()) << caption << " did not come\n" << ui.transcript;
        if (w.empty()) return w;
        EXPECT_TRUE(ui.waitActive(w)) << caption;
        settle(w);
        keep(w, shot);
        return w;
    }

    // Each screenshot is kept under its step's name, to be looked at.
    QImage keep(const std::string& window, const std::string& name) {
        return keep(ui.screenshot(window), name);
    }
    QImage keep(const QImage& shot, const std::string& name) {
        shot.save(
            QString::fromStdString((testing_support::artefactFolder(artefacts) / (name + ".png")).string()));
        return shot;
    }

    // The product's own row, read as the program wrote it.
    runtime::SqlRow query(const std::string& sql) {
        ::setenv("ODBCINI", (home / ".odbc.ini").c_str(), 1);
        runtime::Transaction t;
        t.dbms = "ODBC";
        t.dbParm = "Connectstring='DSN=Pakomo'";
        runtime::SqlRow row;
        EXPECT_EQ(t.connect(), 0) << t.sqlErrText;
        const int code = t.selectInto(sql, {}, row);
        EXPECT_TRUE(code == 0 || code == 100) << sql << ": " << t.sqlErrText;  // 100: no row (yet)
        t.disconnect();
        return row;
    }

    // The first column of a query's answer once it is `expected`, waited for up to ten seconds;
    // "<no row>" or "<null>" for none.
    std::string queried(const std::string& sql, const std::string& expected) {
        std::string now;
        for (const auto until = deadline(10);;) {
            const runtime::SqlRow row = query(sql);
            now = row.empty() ? "<no row>" : row[0].value_or("<null>");
            if (now == expected || !before(until)) break;
            ::usleep(100000);
        }
        return now;
    }

    // A right click at a point of the window's client area.
    void rightClick(const std::string& window, QPoint at) {
        const QPoint screen = ui.geometry(window).topLeft() + at;
        ui.transcript += "  right click " + std::to_string(at.x()) + "," + std::to_string(at.y()) + "\n";
        setup_test::runOn(x.display, "xdotool mousemove --sync " + std::to_string(screen.x()) + " " +
                                         std::to_string(screen.y()) + " click 3");
    }

    // The font the program draws its labels in, as this process knows it: its own application
    // is made on the offscreen platform for that (fonts, no screen), whichever test asks first.
    static QFont applicationFont() {
        if (!QGuiApplication::instance()) {
            static int argc = 1;
            static char name[] = "process-test";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        return QGuiApplication::font();
    }

    // Where in `area` of the shot this text stands, drawn as the program draws a label: in the
    // application's font, black on the area's own background; a null rectangle when it is not
    // there. Every pixel must agree within a few grey levels, so another text, even one that
    // starts alike, is not taken for it.
    static QRect findText(const QImage& shot, QRect area, const std::string& text) {
        return findText(shot, area, text, std::nullopt);
    }
    // The same drawn in a font of its own (a preview's page font), not the application's.
    static QRect findText(const QImage& shot, QRect area, const std::string& text, const std::optional<QFont>& font) {
        const QFont drawnIn = font.value_or(applicationFont());
        area &= shot.rect();
        if (area.isEmpty()) return {};
        // The background: the area's most frequent colour.
        std::map<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y)];
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        const QString t = QString::fromStdString(text);
        const QFontMetrics metrics(drawnIn);
        QImage drawn(metrics.horizontalAdvance(t) + 8, metrics.height() + 8, QImage::Format_RGB32);
        drawn.fill(background);
        {
            QPainter p(&drawn);
            p.setFont(drawnIn);
            p.setPen(Qt::black);
            p.drawText(4, 4 + metrics.ascent(), t);
        }
        // Only the inked part is looked for.
        QRect ink;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
        if (ink.isEmpty() || ink.width() > area.width() || ink.height() > area.height()) return {};
        const QImage glyphs = drawn.copy(ink);
        for (int y = area.top(); y + glyphs.height() - 1 <= area.bottom(); ++y)
            for (int x = area.left(); x + glyphs.width() - 1 <= area.right(); ++x) {
                bool same = true;
                for (int gy = 0; gy < glyphs.height() && same; ++gy)
                    for (int gx = 0; gx < glyphs.width() && same; ++gx)
                        same = std::abs(qGray(glyphs.pixel(gx, gy)) - qGray(shot.pixel(x + gx, y + gy))) <= 24;
                if (same) return QRect(QPoint(x, y), glyphs.size());
            }
        return {};
    }
    // The frame's status bar, its lowest line: waits, at most `seconds`, until it shows this text.
    bool statusShows(const std::string& text, const std::string& shot, int seconds = 10) {
        QImage now;
        for (auto [until, first] = std::pair(deadline(seconds), true); first || before(until); first = false) {
            if (!first) ::usleep(200000);
            now = ui.screenshot(frame);
            if (!findText(now, QRect(0, now.height() - 26, now.width(), 26), text).isNull()) {
                keep(now, shot);
                return true;
            }
        }
        keep(now, shot);
        return false;
    }

    // The program's context menu: a window of its own over the others, which no window manager
    // frames; its place on the screen.
    struct Menu {
        std::string window;
        QRect place;
    };
    std::optional<Menu> shownMenu() {
        static const std::regex line(R"((0x[0-9a-f]+) "pakomo": \("pakomo" "pakomo"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
        const std::string all = setup_test::runOn(x.display, "xwininfo -root -children").second;
        for (std::sregex_iterator m(all.begin(), all.end(), line), end; m != end; ++m) {
            const std::string id = std::to_string(std::stoul((*m)[1].str(), nullptr, 16));
            if (setup_test::runOn(x.display, "xwininfo -id " + id).second.find("IsViewable") == std::string::npos)
                continue;
            return Menu{id, QRect(std::stoi((*m)[4]), std::stoi((*m)[5]), std::stoi((*m)[2]), std::stoi((*m)[3]))};
        }
        return std::nullopt;
    }
    // Waits, at most five seconds, for a context menu, which must then stay the one shown (a key
    // answered twice would show a second menu in the first one's place).
    std::optional<Menu> waitForMenu() {
        for (const auto until = deadline(5); before(until);) {
            if (auto first = shownMenu()) {
                ::usleep(300000);
                auto again = shownMenu();
                return again && again->window == first->window ? again : std::nullopt;
            }
            ::usleep(100000);
        }
        return std::nullopt;
    }
    bool menuGone() {
        for (const auto until = deadline(5); before(until); ::usleep(100000))
            if (!shownMenu()) return true;
        return false;
    }
    // The window as the user sees it with the menu over it (the menu's own pixels are not in the
    // window's shot), kept under the step's name.
    void keep(const std::string& window, const Menu& menu, const std::string& name) {
        QImage shot = ui.screenshot(window);
        {
            QPainter p(&shot);
            p.drawImage(menu.place.topLeft() - ui.geometry(window).topLeft(), ui.screenshot(menu.window));
        }
        keep(shot, name);
    }

    // Every visible window with this caption.
    std::vector<std::string> windowsNamed(const std::string& caption) {
        const std::string out =
            setup_test::runOn(x.display, "xdotool search --onlyvisible --name '^" + caption + "$'").second;
        std::vector<std::string> ids;
        for (size_t at = 0, end; at < out.size(); at = end + 1) {
            end = std::min(out.find('\n', at), out.size());
            if (end > at) ids.push_back(out.substr(at, end - at));
        }
        return ids;
    }
    // A window with the caption of `window` other than it (a box that a dialog shows over itself
    // under its own caption), waited for up to `seconds` and active; "" when none came.
    std::string boxOver(const std::string& window, const std::string& caption, int seconds = 10) {
        for (const auto until = deadline(seconds); before(until);) {
            for (const std::string& w : windowsNamed(caption))
                if (w != window) {
                    if (!ui.waitActive(w, seconds)) return {};
                    settle(w);  // drawn, to be kept
                    return w;
                }
            ::usleep(100000);
        }
        return {};
    }
    // Waits, at most ten seconds, until `window` is the only one with its caption again.
    bool boxGone(const std::string& window, const std::string& caption) {
        for (const auto until = deadline(10); before(until);) {
            if (windowsNamed(caption) == std::vector<std::string>{window}) return true;
            ::usleep(100000);
        }
        return false;
    }

    // The whole screen, where menus and dialogs show over the frame.
    std::string root() {
        const std::string out = setup_test::runOn(x.display, "xwininfo -root").second;
        const auto at = out.find("0x");
        return at == std::string::npos ? "" : std::to_string(std::stoul(out.substr(at), nullptr, 16));
    }
    // The window's Motif hints: flags, functions, decorations (empty when it has none).
    std::vector<unsigned long> motifHints(const std::string& window) {
        const std::string out = setup_test::runOn(x.display, "xprop -id " + window + " _MOTIF_WM_HINTS").second;
        std::vector<unsigned long> values;
        const auto equals = out.find('=');
        if (equals == std::string::npos) return values;
        std::istringstream in(out.substr(equals + 1));
        for (std::string item; std::getline(in, item, ',');) values.push_back(std::stoul(item, nullptr, 0));
        return values;
    }
    // "Normal" or "Iconic", as the window manager keeps it.
    std::string windowState(const std::string& window) {
        const std::string out = setup_test::runOn(x.display, "xprop -id " + window + " WM_STATE").second;
        const auto at = out.find("window state: ");
        if (at == std::string::npos) return {};
        return out.substr(at + 14, out.find('\n', at) - at - 14);
    }
    // Waits, at most ten seconds (or `seconds`), until the window shows something else than it
    // did; the shot to compare the next change with is kept in `before`.
    bool changed(const std::string& window, QImage& shown, int seconds = 10) {
        for (const auto until = deadline(seconds); before(until);) {
            QImage now = ui.screenshot(window);
            if (!now.isNull() && now != shown) {
                shown = now;
                return true;
            }
            ::usleep(100000);
        }
        return false;
    }
    bool frameChanged() { return changed(frame, frameShot); }
    bool screenChanged() { return changed(root(), screenShot); }
    // Waits, at most five seconds, until the window shows the same twice in a row 0.3 s apart.
    void settle(const std::string& window) { ui.settle(window); }
    void settle() { settle(frame); }
    // The example product chosen in the chooser by a click on its icon.
    void chooseProduct() {
        settle();
        ui.focus(frame);
        ui.click(frame, e2e_test::chooserItem(0));
        settle();
    }
    // The example product chosen and opened with Enter.
    void openProduct() {
        chooseProduct();
        frameShot = ui.screenshot(frame);
        ui.keys("Return");
        ASSERT_TRUE(frameChanged()) << "no project window came";
        settle();
    }
    // The example product, opened from the chooser, on its components tab.
    void openComponents(const std::string& shot) {
        ASSERT_NO_FATAL_FAILURE(openProduct());
        ui.keys("alt+m");
        settle();
        keep(frame, shot);
    }

    // The wizard for a new product (Ctrl+N), its name typed; "" when it did not come.
    std::string newProductWizard(const std::string& name) {
        ui.keys("ctrl+n");
        const std::string wizard = ui.waitFor("New product");
        EXPECT_FALSE(wizard.empty()) << "Ctrl+N opened no wizard\n" << ui.transcript;
        if (wizard.empty() || !ui.waitActive(wizard)) return {};
        ui.keys("ctrl+a");
        ui.type(name);
        return wizard;
    }
    // A row added through a list's menu on the wizard's current page: the menu's "Add".
    // The menu is a window of its own: it is looked for on the screen, and the key waits until it
    // is drawn, or the key would go to the list.
    void addRowThroughMenu(const std::string& wizard, QImage& page) {
        const std::string screen = root();
        QImage shot = ui.screenshot(screen);
        rightClick(wizard, QPoint(200, 150));
        ASSERT_TRUE(changed(screen, shot)) << "no menu came";
        settle(screen);
        page = ui.screenshot(wizard);
        ui.keys("a");
        ASSERT_TRUE(changed(wizard, page)) << "no row was added";
        settle(wizard);
        page = ui.screenshot(wizard);
    }
    // The next page, once the wizard has finished drawing it: a key pressed while it changes
    // pages may find its button still disabled.
    void nextPage(const std::string& wizard, QImage& page) {
        ui.keys("alt+n");
        ASSERT_TRUE(changed(wizard, page));
        settle(wizard);
        page = ui.screenshot(wizard);
    }

    // Where the discs go is the product's setting, as a publisher sets it once; F7 on the product
    // chosen by a click on its icon in the chooser builds it.
    void build(QPoint icon = e2e_test::chooserItem(1), const std::string& shot = "14-after-build") {
        ASSERT_NO_FATAL_FAILURE(keepDiscsInBuilds());
        // The chooser may still be filling its list anew after the project window closed; a click
        // meanwhile chooses nothing, so F7 is pressed once the frame has settled, and the click
        // and key are given once more (as a user would) when no question came.
        std::string ask;
        for (int attempt = 0; attempt < 2 && ask.empty(); ++attempt) {
            settle();
            ui.focus(frame);
            ui.click(frame, icon);
            settle();
            ui.keys("F7");
            // The build names the folder it keeps; Enter is Yes.
            ask = ui.waitFor("Build", attempt == 0 ? 15 : 30);
            if (ask.empty()) keep(frame, shot + "-no-question-" + std::to_string(attempt));
        }
        ASSERT_FALSE(ask.empty()) << "the build did not name its disc folder";
        ASSERT_TRUE(ui.waitActive(ask));
        keep(ask, shot + "-folder");
        ui.keys("Return");
        for (const auto until = deadline(60); !built() && before(until);) ::usleep(100000);
        keep(frame, shot);
        ASSERT_TRUE(built()) << "F7 did not build the product";
        ASSERT_TRUE(fs::exists(disc() / "Setup.exe"));
    }
    fs::path disc() { return machine / "drive_c" / "Builds" / full / "Disc1"; }
    // The product's discs go to C:\Builds, as a publisher sets it once.
    void keepDiscsInBuilds() {
        platform::Registry registry(platform::Machine::openAt(machine).value());
        const std::string parms = "Software\\RUX\\Pakomo 1.0e\\Products\\" + full + "\\BuildParms";
        ASSERT_TRUE(registry.createKey(platform::RegRoot::CurrentUser, parms).ok());
        ASSERT_TRUE(registry.setString(platform::RegRoot::CurrentUser, parms, "FileDestination", "C:\\Builds").ok());
    }
    // Whether the product's last build has ended with everything written.
    bool built() {
        platform::Registry now(platform::Machine::openAt(machine).value());
        auto v = now.queryValue(platform::RegRoot::CurrentUser, "Software\\RUX\\Pakomo 1.0e\\Products\\" + full,
                                "UpToDate");
        // 0 while the build runs, 1 once everything is written.
        return v.ok() && std::any_of(v.value().data.begin(), v.value().data.end(), [](uint8_t b) { return b != 0; });
    }

    // The first of these captions that shows, waited for up to a minute; "" when none came.
    std::string nextOf(const std::vector<std::string>& captions, std::string& which) {
        for (const auto until = deadline(60); before(until);) {
            for (const std::string& c : captions)
                if (ui.exists(c)) {
                    which = c;
                    return ui.waitFor(c, 5);
                }
            ::usleep(100000);
        }
        which.clear();
        return {};
    }
    // What a user gives a page of Setup who takes what it proposes: a name on the user's page,
    // then Enter.
    void takeProposal(const std::string& page, const std::string& user = "Ann Smith") {
        if (page == "User information") ui.type(user);
        ui.keys("Return");
    }
    // Setup's pages answered as they come until Finished has gone (or no page comes for a minute),
    // each kept from number `n` on, once drawn to the end where `settled`; a page is answered by
    // `answer` (with the page, its window and the next number) or else by takeProposal, and added
    // to `seen` in the order they came.
    using SetupAnswer = std::function<void(const std::string& page, const std::string& window, int& n)>;
    void walkSetupPages(int n, const SetupAnswer& answer = {}, std::vector<std::string>* seen = nullptr,
                        bool settled = false) {
        const std::vector<std::string> pages{"Welcome", "License-agreement", "User information", "Setup-type",
                                             "Destination folder", "Components", "Choose a programgroup",
                                             "Setup", "Progress", "Readme", "Finished"};
        for (int guard = 0; guard < 30; ++guard) {
            std::string which;
            const std::string w = nextOf(pages, which);
            if (w.empty()) break;
            if (seen) seen->push_back(which);
            // The progress dialog takes no input while it works; Enter closes it once the run has ended.
            if (which == "Progress") {
                keep(w, std::to_string(n++) + "-setup-progress");
                for (const auto until = deadline(60); ui.exists("Progress") && before(until);) {
                    ui.keys(w, "Return");
                    ::usleep(100000);
                }
                continue;
            }
            ASSERT_TRUE(ui.waitActive(w)) << which << "\n" << ui.transcript;
            if (settled) settle(w);
            keep(w, std::to_string(n++) + "-setup-" + which);
            if (answer) answer(which, w, n);
            else takeProposal(which);
            ASSERT_TRUE(ui.waitGone(which)) << which << " stayed\n" << ui.transcript;
            if (which == "Finished") break;
        }
    }
    // Setup from the built disc, its pages walked as walkSetupPages walks them; it must end with 0.
    void runSetup(int n = 30, const SetupAnswer& answer = {}, std::set<std::string>* seen = nullptr) {
        setup_test::Child setup({(disc() / "Setup.exe").string()},
                                {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "RUX_MACHINE=" + machine.string()});
        ASSERT_GT(setup.pid(), 0);
        std::vector<std::string> came;
        ASSERT_NO_FATAL_FAILURE(walkSetupPages(n, answer, &came));
        if (seen) seen->insert(came.begin(), came.end());
        const auto code = setup.wait(60);
        ASSERT_TRUE(code) << "Setup did not end\n" << ui.transcript;
        EXPECT_EQ(*code, 0) << ui.transcript;
    }

    setup_test::XServer x;
    setup_test::Driver ui;
    std::unique_ptr<setup_test::Child> pakomo;
    std::string frame;
    QImage frameShot, screenShot;
    std::string full;  // the product's full name, as the chooser and the build name it
    std::string artefacts = "authoring-process";  // the screenshots' folder below test-artefacts
};

}  // namespace e2e_test
