// A built product counts as built only until a change to it is saved. The example product is
// built (F7); then, tab by tab, the project window gets one change by keys and clicks, is saved
// and closed, and Test (F8) asks to build first instead of running the old discs. A save with
// nothing changed keeps the build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPoint>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/AuthoringProcess.h"
#include "core/ChooserPlaces.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "setup/ProcessDriver.h"

namespace {

using e2e_test::AuthoringProcess;

class BuiltStateProcess : public AuthoringProcess {
protected:
    BuiltStateProcess() { artefacts = "built-state-process"; }

    std::string key() const { return "Software\\RUX\\Pakomo 1.0e\\Products\\" + full; }
    // The product's "UpToDate" setting; none when the key or value is missing.
    std::optional<uint32_t> upToDate() {
        platform::Registry registry(platform::Machine::openAt(machine).value());
        auto v = registry.queryValue(platform::RegRoot::CurrentUser, key(), "UpToDate");
        if (!v.ok() || v.value().data.size() < 4) return std::nullopt;
        const auto& d = v.value().data;
        return uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
    }
    // As a build that has just ended leaves it; the discs of the first build are still there.
    void markBuilt() {
        platform::Registry registry(platform::Machine::openAt(machine).value());
        ASSERT_TRUE(registry.setDword(platform::RegRoot::CurrentUser, key(), "UpToDate", 1).ok());
    }
    // The example product, opened from the chooser.
    void openProduct() {
        settle();
        ui.focus(frame);
        frameShot = ui.screenshot(frame);
        ui.click(frame, e2e_test::chooserItem(0));
        ui.keys("Return");
        ASSERT_TRUE(frameChanged()) << "no project window came";
        settle();
    }
    // Save, wait until the setting says what `built` expects (at most ten seconds), close.
    void saveAndClose(bool built, const std::string& shot) {
        ui.keys("alt+s");
        for (int i = 0; i < 100 && upToDate() != (built ? 1u : 0u); ++i) ::usleep(100000);
        keep(frame, shot);
        EXPECT_EQ(upToDate(), built ? 1u : 0u) << shot;
        frameShot = ui.screenshot(frame);
        ui.keys("alt+c");
        ASSERT_TRUE(frameChanged()) << "the project window did not close";
    }
    // F8 on the example product asks to build first; No leaves it as it is.
    void expectTestAsksToBuild(const std::string& shot) {
        settle();
        ui.focus(frame);
        ui.click(frame, e2e_test::chooserItem(0));
        settle();
        ui.keys("F8");
        const std::string ask = ui.waitFor("Test product", 15);
        ASSERT_FALSE(ask.empty()) << "F8 did not ask to build first: " << shot;
        ASSERT_TRUE(ui.waitActive(ask));
        const QImage box = keep(ask, shot);
        ui.click(ask, QPoint(box.width() - 52, box.height() - 24));  // No, the right one of two
        ASSERT_TRUE(ui.waitGone("Test product")) << ui.transcript;
    }
};

TEST_F(BuiltStateProcess, AChangeSavedFromAnyTabMakesTestAskToBuildFirst) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(build(e2e_test::chooserItem(0), "01-built"));

    // Saved without a change, the product stays built: F8 runs Setup in test mode.
    ASSERT_NO_FATAL_FAILURE(openProduct());
    ASSERT_NO_FATAL_FAILURE(saveAndClose(true, "02-unchanged-saved"));
    settle();
    ui.focus(frame);
    ui.click(frame, e2e_test::chooserItem(0));
    settle();
    ui.keys("F8");
    const std::string welcome = ui.waitFor("Welcome", 30);
    ASSERT_FALSE(welcome.empty()) << "F8 started no Setup for the product still built";
    keep(welcome, "02-unchanged-test-runs-setup");
    ui.endProgram("Welcome");
    ASSERT_TRUE(ui.waitGone("Welcome")) << ui.transcript;

    struct Tab {
        const char* name;
        const char* key;  // the tab's access key
        std::function<void()> edit;
        const char* saved;     // what the database holds afterwards: a query
        const char* expected;  // and its answer
    };
    const Tab tabs[] = {
        {"product", "alt+p",
         [&] {
             ui.click(frame, QPoint(310, 169));  // the destination folder
             ui.keys("End");
             ui.type("x");
         },
         "SELECT BASEPATH FROM PRODUCT WHERE ID = 1", "^PROGRAMFILESDIR^\\^PRODUCTNAME^x"},
        {"components", "alt+m",
         [&] {
             ui.click(frame, QPoint(60, 93));  // the first component, Program, renamed
             settle();
             ui.keys("F2");
             settle();
             ui.keys("End");
             ui.type("s");
             ui.keys("Return");
         },
         "SELECT NAME FROM PROGGRP WHERE PRODID = 1 AND ID = 1", "Programs"},
        {"string-variables", "alt+a",
         [&] {
             ui.click(frame, QPoint(250, 115));  // the value of the first variable
             ui.keys("End");
             ui.type("x");
             ui.keys("Tab");
         },
         "SELECT VALUE FROM STRINGS WHERE PRODID = 1", "Hello from ^PRODUCTNAME^x"},
        {"registry", "alt+r",
         [&] {
             ui.click(frame, QPoint(570, 115));  // the data of the first entry
             ui.keys("End");
             ui.type("x");
             ui.keys("Tab");
         },
         "SELECT REGDATA FROM REGKEYS WHERE PRODID = 1", "^GREETING^x"},
        {"pages", "alt+g", [&] { ui.click(frame, QPoint(22, 142)); },  // the copyright warning
         "SELECT COUNT(*) FROM WWELCOME WHERE PRODID = 1 AND PROTECT = 0", "1"},
        {"background", "alt+b",
         [&] {
             ui.click(frame, QPoint(65, 144));  // the text, then its place from the left
             ui.click(frame, QPoint(435, 94));
             ui.keys("ctrl+a");
             ui.type("40");
             ui.keys("Tab");
         },
         "SELECT XPOS FROM MAINTEXT WHERE PRODID = 1", "4000"},
    };
    int step = 3;
    for (const Tab& t : tabs) {
        SCOPED_TRACE(t.name);
        const std::string prefix = (step < 10 ? "0" : "") + std::to_string(step) + "-" + t.name;
        ++step;
        ASSERT_NO_FATAL_FAILURE(markBuilt());
        ASSERT_NO_FATAL_FAILURE(openProduct());
        frameShot = ui.screenshot(frame);
        ui.keys(t.key);
        settle();
        t.edit();
        settle();
        keep(frame, prefix + "-changed");
        ASSERT_NO_FATAL_FAILURE(saveAndClose(false, prefix + "-saved"));
        const runtime::SqlRow row = query(t.saved);
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0].value_or("<null>"), t.expected) << "the change was not saved";
        ASSERT_NO_FATAL_FAILURE(expectTestAsksToBuild(prefix + "-test-asks"));
    }
}

}  // namespace
