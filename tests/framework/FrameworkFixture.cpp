/*
 * Sets up framework tests on top of the core fixture, registering the standard classes and giving
 * the application its winapi object before each test. The screenshot helper checks a widget for
 * cut texts and shared access keys, then saves its picture under the framework artefact folder.
 */
#include "framework/FrameworkFixture.h"

#include <QWidget>

#include <filesystem>

#include "support/WidgetChecks.h"
#include "runtime/core/Object.h"
#include "standard/register_standard.h"
#include "support/TestEnvironment.h"

namespace framework_test {

void FrameworkFixture::SetUp() {
    CoreFixture::SetUp();
    pakomo::register_standard();
    application().gnv_win32api = runtime::create<pakomo::nv_winapi>();
}

void FrameworkFixture::TearDown() {
    CoreFixture::TearDown();
}

void FrameworkFixture::saveScreenshot(QWidget* widget, const std::string& name) {
    std::filesystem::path folder = testing_support::artefactFolder("framework");
    std::filesystem::create_directories(folder);
    // These are EXPECTs, not ASSERTs, so a failing check still lets the picture be saved for
    // inspection.
    EXPECT_EQ(testing_support::clippedTexts(widget), std::vector<std::string>{}) << "texts cut on " << name;
    EXPECT_EQ(testing_support::accessKeyClashes(widget), std::vector<std::string>{}) << "access keys shared on " << name;
    widget->grab().save(QString::fromStdString((folder / (name + ".png")).string()));
}

}  // namespace framework_test
