/*
 * Gives each dialog test an open owner window and counts the acts registered through whenOpen
 * whose window has not yet opened, failing at teardown if any remain; screenshot also checks the
 * widget for cut texts and shared access keys before saving its grab.
 */
#include "dialogs/DialogsFixture.h"

#include <QWidget>

#include <filesystem>

#include "support/WidgetChecks.h"
#include "support/TestEnvironment.h"
#include "support/runtime/UiDoubles.h"

namespace dialogs_test {
namespace {
// Rises by one per whenOpen and falls when that window opens.
int g_pendingActs = 0;
}  // namespace

void DialogsFixture::SetUp() {
    FrameworkFixture::SetUp();
    // Reset so acts left over from an earlier test do not fail this one.
    g_pendingActs = 0;
    owner_ = runtime::create<runtime::Window>("w_owner");
    owner_->open();
}

void DialogsFixture::TearDown() {
    EXPECT_EQ(g_pendingActs, 0) << "a dialog the test waited for did not stay open for it";
    if (owner_) owner_->close();
    FrameworkFixture::TearDown();
}

void DialogsFixture::screenshot(runtime::VisualObject& object, const std::string& name) {
    std::filesystem::path folder = testing_support::artefactFolder("dialogs");
    std::filesystem::create_directories(folder);
    EXPECT_EQ(testing_support::clippedTexts(object.widget()), std::vector<std::string>{}) << "texts cut on " << name;
    EXPECT_EQ(testing_support::accessKeyClashes(object.widget()), std::vector<std::string>{}) << "access keys shared on " << name;
    object.widget()->grab().save(QString::fromStdString((folder / (name + ".png")).string()));
}

void DialogsFixture::whenOpen(const std::string& className, std::function<void(runtime::Window&)> act) {
    ++g_pendingActs;
    runtime::whenWindowOpen(className, [act = std::move(act)](runtime::Window& w) {
        // Counted down before act runs, so pendingActs() inside act already excludes it.
        --g_pendingActs;
        act(w);
    });
}

int DialogsFixture::pendingActs() { return g_pendingActs; }

}  // namespace dialogs_test
