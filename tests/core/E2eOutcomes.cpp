// Commands say how they ended, under a window manager with real keys and clicks: a product
// duplicated and deleted in the chooser is answered in the frame's status bar, read from the
// screen; a print with no printer is answered by a box saying why, after which the print
// dialog's Setup... picks a PDF file and the next print writes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPoint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "core/ChooserPlaces.h"
#include "setup/ProcessDriver.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

class OutcomesProcess : public e2e_test::AuthoringProcess {
protected:
    OutcomesProcess() { artefacts = "outcomes-process"; }
};

TEST_F(OutcomesProcess, DuplicatingAndDeletingAProductAreAnsweredInTheStatusBar) {
    artefacts += "/status-bar";
    ASSERT_NO_FATAL_FAILURE(startProgram());
    EXPECT_FALSE(statusShows("\"Hello 1.00.00 Example\" is copied to \"Hello 1.00.00 Copy\".", "01-chooser", 0))
        << "the reader finds a text that is not there";

    ui.click(frame, e2e_test::chooserItem(0));
    settle();
    ui.keys("ctrl+d");
    EXPECT_TRUE(statusShows("\"Hello 1.00.00 Example\" is copied to \"Hello 1.00.00 Copy\".", "02-duplicated"));
    EXPECT_EQ(query("SELECT COUNT(*) FROM PRODUCT WHERE PRODNAME = 'Hello' AND LABEL = 'Copy'")[0].value_or(""), "1");

    // The copy, the second product, deleted with Del once the question is answered Yes.
    settle();
    ui.click(frame, e2e_test::chooserItem(1));
    settle();
    ui.keys("Delete");
    const std::string ask = active("Delete product", "03-delete-asked");
    ASSERT_FALSE(ask.empty());
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Delete product")) << ui.transcript;
    EXPECT_TRUE(statusShows("\"Hello 1.00.00 Copy\" is deleted.", "04-deleted"));
    EXPECT_EQ(query("SELECT COUNT(*) FROM PRODUCT")[0].value_or(""), "1");
    EXPECT_FALSE(statusShows("\"Hello 1.00.00 Example\" is copied to \"Hello 1.00.00 Copy\".", "05-no-longer-copied", 0))
        << "the bar still tells the copy";
}

// However the project window is closed (Close, Ctrl+F4, the close box), the status bar stops saying
// that the product is open for editing and tells how it was left.
TEST_F(OutcomesProcess, ClosingTheProjectWindowIsAnsweredInTheStatusBar) {
    artefacts += "/project-closed";
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::string open = "\"Hello 1.00.00 Example\" is open for editing.";
    const std::string closed = "\"Hello 1.00.00 Example\" is closed. Build it before a test.";
    auto openProduct = [&](const std::string& shot) {
        settle();
        ui.focus(frame);
        ui.click(frame, e2e_test::chooserItem(0));
        settle();
        ui.keys("Return");
        EXPECT_TRUE(statusShows(open, shot)) << "the product did not open";
    };
    openProduct("01-open");
    ui.keys("alt+c");
    EXPECT_TRUE(statusShows(closed, "02-closed-by-close"));

    openProduct("03-open-again");
    ui.keys("ctrl+F4");
    EXPECT_TRUE(statusShows(closed, "04-closed-by-ctrl-f4"));

    // A change dropped at the close box's question is told as not saved.
    openProduct("05-open-to-edit");
    ui.click(frame, QPoint(310, 169));  // the destination folder
    ui.keys("End");
    ui.type("x");
    settle();
    ui.click(frame, QPoint(711, 9));  // the close box of the maximised sheet, at the menu bar's end
    const std::string ask = active("Project", "06-save-changes");
    ASSERT_FALSE(ask.empty()) << "the close box did not ask about the change";
    ui.keys("alt+n");
    ASSERT_TRUE(ui.waitGone("Project")) << ui.transcript;
    EXPECT_TRUE(statusShows("\"Hello 1.00.00 Example\" is closed; its changes are not saved. Build it before a test.",
                            "07-closed-by-close-box"));
    EXPECT_EQ(query("SELECT BASEPATH FROM PRODUCT WHERE ID = 1")[0].value_or(""), "^PROGRAMFILESDIR^\\^PRODUCTNAME^");
}

TEST_F(OutcomesProcess, APrintWithNoPrinterSaysWhyThenSetupChoosesAPdfFileThatTheNextPrintWrites) {
    artefacts += "/print";
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ui.click(frame, e2e_test::chooserItem(0));
    settle();
    ui.keys("F2");
    const std::string summary = active("Summary", "01-summary");
    ASSERT_FALSE(summary.empty());

    // This machine has no printer: Print... then Print (Enter) cannot start, and a box says why.
    ui.keys("alt+p");
    ASSERT_FALSE(active("Afdrukken", "02-print-dialog").empty());
    ui.keys("Return");
    const std::string why = active("Print", "03-nothing-printed");
    ASSERT_FALSE(why.empty()) << "a print that could not start said nothing";
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Print")) << ui.transcript;
    ASSERT_TRUE(ui.waitGone("Afdrukken")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(summary));

    // Setup... offers the PDF file where there is no printer; its file is named by keys.
    const fs::path pdf = folder / "summary.pdf";
    ui.keys("alt+p");
    const std::string dialog = active("Afdrukken", "04-print-dialog-again");
    ASSERT_FALSE(dialog.empty());
    ui.keys("alt+s");
    const std::string setup = active("Print", "05-setup");
    ASSERT_FALSE(setup.empty()) << "Setup... opened no printer setup after the failed print";
    ui.keys("Tab Tab");  // past the printer's name and its properties to the file's name
    ui.keys("ctrl+a");
    ui.type(pdf.string());
    keep(setup, "06-setup-pdf-file");
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Print")) << "the printer setup did not take the file\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(dialog));
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Afdrukken")) << ui.transcript;
    for (int i = 0; i < 100 && !fs::exists(pdf); ++i) ::usleep(100000);
    keep(summary, "07-printed");
    EXPECT_FALSE(ui.exists("Print")) << "a box came after the print to a file";
    ASSERT_TRUE(fs::exists(pdf)) << "the print to a PDF file wrote nothing";
    const std::string info = testing_support::commandOutput("pdfinfo '" + pdf.string() + "'");
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))"))) << "not a PDF file: " << info;
    EXPECT_EQ(pages[1].str(), "1") << info;
    const std::string text = testing_support::pdfText(pdf);
    EXPECT_NE(text.find("Hello, 1.00.00 Example"), std::string::npos) << text;
    EXPECT_NE(text.find("421 bytes"), std::string::npos) << text;
    ui.keys("Escape");
    EXPECT_TRUE(ui.waitGone("Summary")) << ui.transcript;
}

}  // namespace
