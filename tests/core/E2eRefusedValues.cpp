// Values the build or Setup would refuse, typed by real keys into the program run as the run
// command starts it, are refused where they are typed, each box naming the field and the rule: a
// destination folder with "<", a file group called Do<c>s:?, a component folder of 400 characters
// typed (its field keeps 254, too long with the component's files for Setup). A string variable
// that leads back to itself is asked about at the build, and a disc folder where nothing can be
// made is refused as typed, with the reason; the product is then built where it can be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <string>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"

namespace {

class RefusedValuesProcess : public e2e_test::AuthoringProcess {
protected:
    RefusedValuesProcess() { artefacts = "refused-values-process"; }

    // The box of that caption: kept, its first line read, answered with Return and gone, the
    // window behind it active again.
    void refused(const std::string& caption, const std::string& firstLine, const std::string& shot,
                 const std::string& back) {
        const std::string box = boxOver(back, caption, 15);
        ASSERT_FALSE(box.empty()) << "nothing was refused: " << shot << "\n" << ui.transcript;
        const QImage seen = keep(box, shot);
        EXPECT_FALSE(findText(seen, seen.rect(), firstLine).isNull())
            << shot << ": the box does not say " << firstLine;
        ui.keys("Return");
        ASSERT_TRUE(ui.waitGone(caption)) << shot << "\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(back));
        settle(back);
    }
};

TEST_F(RefusedValuesProcess, BadValuesAreRefusedWhereTypedAndTheBuildSaysWhatItCannotDo) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openProduct());
    keep(frame, "01-product");

    // The product's destination folder, refused by Save; the field has the focus again.
    ui.click(frame, QPoint(300, 170));
    ui.keys("ctrl+a");
    ui.type("C:\\Tools\\<Hello>");
    ui.keys("alt+s");
    ASSERT_NO_FATAL_FAILURE(refused("Project", "The field \"Destination folder\" has the level",
                                    "02-destination-refused", frame));
    keep(frame, "03-destination-to-mend");
    ui.keys("ctrl+a");
    ui.type("^PROGRAMFILESDIR^\\^PRODUCTNAME^");

    // A file group's name, refused as it is typed in the tree.
    ui.keys("alt+m");
    settle();
    ui.click(frame, QPoint(118, 112));  // Program files
    settle();
    ui.keys("F2");
    settle();
    ui.keys("ctrl+a");
    ui.type("Do<c>s:?");
    ui.keys("Return");
    ASSERT_NO_FATAL_FAILURE(
        refused("Project", "The field \"Name\" holds the character \"<\"", "04-file-group-refused", frame));
    ui.keys("Escape");  // the name given back to be mended: Escape keeps the old one
    settle();
    keep(frame, "05-file-group-kept");

    // A component's folder of 400 characters typed: the field keeps 254, and with the longest of
    // the component's file names Setup could not write the path. OK refuses it, Escape leaves.
    ui.click(frame, QPoint(85, 94));  // Program
    settle();
    ui.keys("alt+o");
    const std::string properties = active("Properties of Program", "06-properties");
    ASSERT_FALSE(properties.empty());
    ui.keys("Tab Tab ctrl+a");
    ui.type("C:\\" + std::string(397, 'x'));
    keep(properties, "07-folder-typed");
    ui.keys("Return");
    ASSERT_NO_FATAL_FAILURE(refused("Component properties",
                                    "The field \"Destination folder\" is 254 characters", "08-folder-refused",
                                    properties));
    ui.keys("Escape");
    ASSERT_TRUE(ui.waitGone("Properties of Program")) << ui.transcript;

    // A string variable that leads back to itself, saved: the build asks about it.
    ui.keys("alt+a");
    settle();
    ui.keys("shift+F10");
    ASSERT_TRUE(waitForMenu().has_value()) << "no menu came\n" << ui.transcript;
    ui.keys("a");
    settle();
    ui.type("LOOP");
    ui.keys("Tab");
    ui.type("a^LOOP^b");
    ui.keys("Tab");
    settle();
    keep(frame, "09-variable-typed");
    ui.keys("alt+s");
    EXPECT_EQ(queried("SELECT VALUE FROM STRINGS WHERE PRODID = 1 AND NAME = 'LOOP'", "a^LOOP^b"),
              "a^LOOP^b");
    EXPECT_EQ(queried("SELECT BASEPATH FROM PRODUCT WHERE ID = 1", "^PROGRAMFILESDIR^\\^PRODUCTNAME^"),
              "^PROGRAMFILESDIR^\\^PRODUCTNAME^");
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "the project window did not close";
    settle();

    // The example product chosen by a click on its icon, once the chooser has filled its list.
    settle();
    ui.focus(frame);
    ui.click(frame, e2e_test::chooserItem(0));
    settle();
    ui.keys("F7");
    ASSERT_NO_FATAL_FAILURE(refused("Build", "These string variables of \"" + full + "\" lead back to",
                                    "10-circular-asked", frame));
    // Return is No: nothing was built. Yes this time.
    EXPECT_FALSE(std::filesystem::exists(machine / "drive_c" / "Builds"));
    ui.keys("F7");
    const std::string ask = boxOver(frame, "Build", 15);
    ASSERT_FALSE(ask.empty()) << ui.transcript;
    ui.keys("alt+y");

    // A disc folder where no folder can be made: refused as typed, with the reason.
    const std::string settings = active("Build settings of " + full, "11-build-settings");
    ASSERT_FALSE(settings.empty());
    ui.type("Z:\\proc\\Builds");
    ui.keys("Return");
    ASSERT_NO_FATAL_FAILURE(refused("Build",
                                    "The disc folder Z:\\proc\\Builds cannot be used: no folder can be",
                                    "12-disc-folder-refused", settings));
    EXPECT_FALSE(std::filesystem::exists("/proc/Builds"));
    ui.keys("ctrl+a");
    ui.type("C:\\Builds");
    ui.keys("Return");
    for (int i = 0; i < 600 && !std::filesystem::exists(disc() / "Setup.exe"); ++i) ::usleep(100000);
    keep(frame, "13-built");
    EXPECT_TRUE(std::filesystem::exists(disc() / "Setup.exe"));
}

}  // namespace
