// Help as the publisher meets it, by real keys and clicks: F1 on every window, dialog, tab and
// wizard page opens that window's section of the help file (the one its window names, or the
// contents page, topic 0, for a window that names none), in a viewer that fits the screen and that
// Escape closes, handing the keyboard back; and every link of the contents page, followed by the
// keyboard, opens the section it names. With the help folder set where no help file is, F1 says
// so, naming where it looked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPoint>
#include <QRect>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "setup/ProcessDriver.h"

namespace {

namespace fs = std::filesystem;
using e2e_test::AuthoringProcess;

constexpr int Contents = -1;  // the viewer's list of every topic, the Help menu's Contents

// Places in the client areas (the frame's, the component form's, the wizard's).
const QPoint TreeProgram(85, 94), TreeGuide(98, 148), FirstFile(339, 111), FileListFree(339, 180);
const QPoint RegistryButton(60, 343), PagesPreview(362, 94), BackgroundTitle(29, 116), Background(169, 280);
const QPoint FormFolder(350, 118);
const QPoint WelcomePreview(479, 76), ColourButton(302, 221), BackgroundPreview(374, 219);

class HelpProcess : public AuthoringProcess {
protected:
    HelpProcess() { artefacts = "help-process"; }

    void SetUp() override {
        AuthoringProcess::SetUp();
        if (HasFatalFailure()) return;
        // The sections as the help file beside the program has them: each caption names its
        // section, and topic 0 holds the links.
        std::ifstream in(fs::path(std::getenv("RUX_BUILD_DIR")) / "bin" / "Pakomo 1.hlp");
        ASSERT_TRUE(in) << "no help file beside the program";
        const std::regex heading(R"(^== (\d+) (.*)$)"), link(R"(href="topic:(\d+)\")");
        int topic = -2;
        std::set<std::string> seen;
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_match(line, m, heading)) {
                topic = std::stoi(m[1]);
                titles[topic] = m[2];
                EXPECT_TRUE(seen.insert(m[2]).second) << "two sections are called " << m[2] << ": their captions are one";
                continue;
            }
            if (topic != 0) continue;
            for (auto it = std::sregex_iterator(line.begin(), line.end(), link); it != std::sregex_iterator(); ++it)
                links.push_back(std::stoi((*it)[1]));
        }
        ASSERT_TRUE(titles.count(0));
        ASSERT_GE(links.size(), 20u) << "the contents page links too few sections";
        ASSERT_NO_FATAL_FAILURE(startProgram());
        screen = ui.geometry(root());
    }

    std::string caption(int topic) { return topic == Contents ? "Help - Contents" : "Help - " + titles[topic]; }

    // The window with this caption, come and active.
    std::string active(const std::string& caption) {
        const std::string w = ui.waitFor(caption, 20);
        EXPECT_FALSE(w.empty()) << "no window \"" << caption << "\" came\n" << ui.transcript;
        if (!w.empty()) {
            EXPECT_TRUE(ui.waitActive(w)) << caption;
        }
        return w;
    }

    // The viewer's window with its frame lies on the screen.
    void expectOnScreen(const std::string& help) {
        QRect shown = ui.geometry(help);
        const std::string extents = setup_test::runOn(x.display, "xprop -id " + help + " _NET_FRAME_EXTENTS").second;
        std::smatch m;
        if (std::regex_search(extents, m, std::regex(R"((\d+), (\d+), (\d+), (\d+))")))
            shown.adjust(-std::stoi(m[1]), -std::stoi(m[3]), std::stoi(m[2]), std::stoi(m[4]));
        EXPECT_TRUE(screen.contains(shown)) << "the help window, frame included, lies at " << shown.x() << ","
                                            << shown.y() << " " << shown.width() << "x" << shown.height()
                                            << ", beyond the screen";
    }

    // F1 in the active window `window` opens the help at `topic`; Escape closes it again and the
    // keyboard comes back to the window.
    void expectHelp(const std::string& window, int topic, const std::string& shot) {
        const std::string expected = caption(topic);
        SCOPED_TRACE(shot + ": " + expected);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(ui.waitActive(window));
        ++asked;
        ui.keys("F1");
        const std::string help = ui.waitFor(expected, 10);
        if (help.empty()) {
            const std::string other = ui.waitFor("Help - .*", 2);
            ADD_FAILURE() << "F1 opened " << (other.empty() ? "no help" : "\"" + ui.name(std::stoul(other)) + "\"");
            if (!other.empty()) {
                ui.focus(other);
                ui.keys("Escape");
                ui.waitGone("Help - .*");
            }
            return;
        }
        ASSERT_TRUE(ui.waitActive(help));
        settle(help);
        keep(help, shot);
        expectOnScreen(help);
        ui.keys("Escape");
        EXPECT_TRUE(ui.waitGone("Help - .*")) << "Escape left the help open";
        EXPECT_TRUE(ui.waitActive(window)) << "the keyboard did not come back to the window";
    }

    // A right click, then the entry of the context menu that shows, by its key.
    void menuEntry(const std::string& window, QPoint at, const char* key) {
        const std::string whole = root();
        QImage before = ui.screenshot(whole);
        rightClick(window, at);
        ASSERT_TRUE(changed(whole, before)) << "no menu came";
        settle(whole);
        ui.keys(key);
    }
    void chooseExample() {
        settle();
        ui.focus(frame);
        ui.click(frame, e2e_test::chooserItem(0));
        settle();
    }
    void closeBy(const std::string& caption, const char* keys) {
        ui.keys(keys);
        EXPECT_TRUE(ui.waitGone(caption)) << keys << " did not close \"" << caption << "\"\n" << ui.transcript;
    }

    std::map<int, std::string> titles;
    std::vector<int> links;  // in the order the contents page shows them
    QRect screen;
    int asked = 0;
};

// Every window, dialog, tab and wizard page, reached as a publisher reaches it, and the section its
// F1 opens.
TEST_F(HelpProcess, F1OpensEachWindowsOwnSection) {
    struct Step {
        const char* shot;
        std::function<std::string()> reach;  // the window, active
        int topic;
        std::function<void()> leave;  // how it closes again; none: the next step goes on in it
    };
    std::string wizard, summary;
    const std::string project = frame;  // the frame shows the project window as its sheet
    const std::vector<Step> steps = {
        // The chooser is the frame's sheet; without a sheet, F1 is the Help menu's Contents.
        {"01-chooser", [&] { return frame; }, 0, {}},
        {"02-frame-alone", [&] { ui.keys("ctrl+F4"); settle(); return frame; }, Contents,
         [&] { ui.keys("ctrl+o"); settle(); }},
        {"03-about", [&] { ui.keys("alt+F1"); return active("About..."); }, 0, [&] { closeBy("About...", "Return"); }},
        {"04-summary", [&] { chooseExample(); ui.keys("F2"); return summary = active("Summary"); }, 61, {}},
        {"05-print", [&] { ui.keys("alt+p"); return active("Afdrukken"); }, 67,
         [&] {
             closeBy("Afdrukken", "Escape");
             ASSERT_TRUE(ui.waitActive(summary));
             closeBy("Summary", "Escape");
         }},
        {"06-build-settings", [&] { chooseExample(); ui.keys("F7"); return active("Build settings of .*"); }, 62,
         [&] { closeBy("Build settings of .*", "Escape"); }},
        // The wizard: each page, and the dialogs and previews its pages open.
        {"10-wizard-product", [&] { ui.keys("ctrl+n"); return wizard = active("New product"); }, 50,
         [&] {
             ui.keys("ctrl+a");
             ui.type("Helpful");
             ui.keys("alt+n");
             settle(wizard);
         }},
        {"11-wizard-welcome", [&] { return wizard; }, 51, {}},
        {"12-preview", [&] { ui.click(wizard, WelcomePreview); return active("Preview: Welcome"); }, 43,
         [&] { closeBy("Preview: Welcome", "Return"); ui.keys("alt+n"); settle(wizard); }},
        {"13-wizard-end", [&] { return wizard; }, 52, [&] { ui.keys("alt+n"); settle(wizard); }},
        {"14-wizard-background", [&] { return wizard; }, 53, {}},
        {"15-select-colour", [&] { ui.click(wizard, ColourButton); return active("Select a color"); }, 65, {}},
        {"16-colour-mixer", [&] { ui.keys("alt+r"); return active("Color selection"); }, 65,
         [&] {
             closeBy("Color selection", "Escape");
             closeBy("Select a color", "Escape");
         }},
        {"17-background-preview",
         [&] { ui.click(wizard, BackgroundPreview); return active("Preview: Background window.*"); }, 43,
         [&] { closeBy("Preview: Background window.*", "Return"); ui.keys("alt+n"); settle(wizard); }},
        {"18-wizard-variables", [&] { return wizard; }, 54, [&] { ui.keys("alt+n"); settle(wizard); }},
        {"19-wizard-registry", [&] { return wizard; }, 55,
         [&] {
             // The name typed is thrown away once the wizard's question is answered Yes.
             ui.keys("Escape");
             ASSERT_FALSE(active("Product wizard").empty());
             closeBy("New product", "alt+y");
         }},
        // The project window: each tab, and the dialogs they open.
        {"20-product-tab",
         [&] {
             chooseExample();
             frameShot = ui.screenshot(frame);
             ui.keys("Return");
             EXPECT_TRUE(frameChanged()) << "no project window came";
             settle();
             return project;
         },
         41, {}},
        {"21-components-tab", [&] { ui.keys("alt+m"); settle(); return project; }, 46, {}},
        {"22-component-properties",
         [&] {
             ui.click(frame, TreeProgram);
             settle();
             ui.keys("alt+o");
             return active("Properties of Program");
         },
         45, {}},
        {"23-stringconstants",
         [&] {
             menuEntry(ui.waitFor("Properties of Program"), FormFolder, "p");
             ui.keys("s");
             return active("Stringconstants");
         },
         15,
         [&] {
             closeBy("Stringconstants", "Escape");
             closeBy("Properties of Program", "Escape");
         }},
        {"24-file-properties",
         [&] {
             ui.click(frame, TreeGuide);
             settle();
             menuEntry(frame, FirstFile, "p");
             return active("Properties of C:.Examples.Hello.guide.txt");
         },
         27, [&] { closeBy("Properties of C:.Examples.Hello.guide.txt", "Escape"); }},
        {"25-duplicate-files",
         [&] {
             // The readme of the other group, added to this one.
             menuEntry(frame, FileListFree, "a");
             if (active("Select files").empty()) return std::string();
             ui.type("C:\\Examples\\Hello");
             ui.keys("Return");
             ui.type("readme.txt");
             ui.keys("Return");
             return active("Duplicate files");
         },
         29, [&] { closeBy("Duplicate files", "Escape"); }},
        {"26-variables-tab", [&] { ui.keys("alt+a"); settle(); return project; }, 47, {}},
        {"27-registry-tab", [&] { ui.keys("alt+r"); settle(); return project; }, 48, {}},
        // In the list, on an entry's component: a drop-down cell, and its list open.
        {"27-registry-drop-down-cell", [&] { ui.keys("alt+e"); settle(); return project; }, 48, {}},
        {"27-registry-drop-down-open", [&] { ui.keys("alt+Down"); settle(); return project; }, 48, {}},
        {"28-registry-browser", [&] { ui.click(frame, RegistryButton); return active("Registry"); }, 30,
         [&] { closeBy("Registry", "Escape"); }},
        {"29-pages-tab", [&] { ui.keys("alt+g"); settle(); return project; }, 42, {}},
        {"30-page-preview", [&] { ui.click(frame, PagesPreview); return active("Preview: Welcome"); }, 43,
         [&] { closeBy("Preview: Welcome", "Return"); }},
        {"31-background-tab", [&] { ui.keys("alt+b"); settle(); return project; }, 44, {}},
        {"32-setup-text", [&] { menuEntry(frame, BackgroundTitle, "t"); return active("Setup text"); }, 49,
         [&] { closeBy("Setup text", "Escape"); }},
        {"33-font-selection", [&] { menuEntry(frame, Background, "n"); return active("Font selection"); }, 66,
         [&] { closeBy("Font selection", "Escape"); }},
        {"34-background-colour", [&] { menuEntry(frame, Background, "b"); return active("Select a color"); }, 65,
         [&] {
             closeBy("Select a color", "Escape");
             ui.keys("alt+c");
             if (active("Project").empty()) return;  // the added file is not saved
             ui.keys("alt+n");
             EXPECT_TRUE(ui.waitGone("Project"));
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.shot);
        const std::string window = s.reach();
        ASSERT_NO_FATAL_FAILURE(expectHelp(window, s.topic, s.shot)) << ui.transcript;
        if (s.leave) {
            ASSERT_NO_FATAL_FAILURE(s.leave());
        }
    }
    keep(frame, "35-chooser-again");
    EXPECT_EQ(asked, static_cast<int>(steps.size()));
}

// Topic 0, the contents page, links a section for each window: each link, reached by Tab and
// followed by Enter, opens that section.
TEST_F(HelpProcess, EachLinkOfTheContentsPageOpensItsSection) {
    ui.keys("alt+F1");  // F1 in the About box opens topic 0: it names no section of its own
    const std::string about = active("About...");
    ASSERT_FALSE(about.empty());
    std::set<int> reached;
    for (std::size_t k = 0; k < links.size(); ++k) {
        const int topic = links[k];
        SCOPED_TRACE("link " + std::to_string(k + 1) + " to " + caption(topic));
        ui.keys("F1");
        const std::string contents = ui.waitFor(caption(0), 10);
        ASSERT_FALSE(contents.empty()) << "F1 opened no contents page\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(contents));
        std::string tabs;
        for (std::size_t i = 0; i <= k; ++i) tabs += " Tab";
        ui.keys(tabs);
        ui.keys("Return");
        const std::string section = ui.waitFor(caption(topic), 10);
        EXPECT_FALSE(section.empty()) << "the link did not open its section";
        if (!section.empty()) {
            settle(section);
            keep(section, "40-link-" + std::to_string(k + 1) + "-topic-" + std::to_string(topic));
            reached.insert(topic);
        }
        ui.keys("Escape");
        ASSERT_TRUE(ui.waitGone("Help - .*"));
        ASSERT_TRUE(ui.waitActive(about));
    }
    // Every section but the contents page itself has a link to it.
    for (const auto& [topic, title] : titles)
        if (topic != 0) {
            EXPECT_TRUE(reached.count(topic)) << "no link of the contents page reached " << title;
        }
    closeBy("About...", "Return");
}

// The help folder setting pointed at a folder that is not there (a product's registry entry can
// write it): F1 says so, naming the file and where it was looked for, in the chooser and in the
// wizard alike, and the window has the keyboard again once the box is answered.
class MissingHelpProcess : public AuthoringProcess {
protected:
    MissingHelpProcess() { artefacts = "help-process"; }
};

TEST_F(MissingHelpProcess, F1WhereTheHelpFileIsNotSaysWhereItLooked) {
    {
        platform::Registry registry(platform::Machine::openAt(machine).value());
        ASSERT_TRUE(registry.setString(platform::RegRoot::CurrentUser, "Software\\RUX\\Pakomo 1.0e\\Help", "Path",
                                       "C:\\Gone")
                        .ok());
    }
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::pair<std::string, std::function<std::string()>> windows[] = {
        {"chooser", [&] { return frame; }},
        {"wizard",
         [&] {
             ui.keys("ctrl+n");
             const std::string w = ui.waitFor("New product", 20);
             EXPECT_TRUE(!w.empty() && ui.waitActive(w)) << ui.transcript;
             return w;
         }},
    };
    int n = 40;
    for (const auto& [where, open] : windows) {
        SCOPED_TRACE(where);
        const std::string window = open();
        ASSERT_FALSE(window.empty());
        settle(window);
        ui.keys("F1");
        const std::string box = ui.waitFor("Help", 15);
        ASSERT_FALSE(box.empty()) << "F1 said nothing\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(box));
        const QImage shot = keep(box, std::to_string(n++) + "-missing-help-" + where);
        EXPECT_FALSE(findText(shot, shot.rect(), "The help file \"C:\\Gone\\Pakomo 1.hlp\" cannot be found.").isNull())
            << "the box does not name the file";
        EXPECT_FALSE(findText(shot, shot.rect(), "Put the help file there").isNull()) << "nor what to do";
        ui.keys("Return");
        ASSERT_TRUE(ui.waitGone("Help")) << ui.transcript;
        ASSERT_TRUE(ui.waitActive(window)) << "the window did not get the keyboard back";
    }
    ui.keys("Escape");
    EXPECT_TRUE(ui.waitGone("New product")) << ui.transcript;
}

}  // namespace
