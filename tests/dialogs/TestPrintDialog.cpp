// The print dialogs: orientation and copies reported to the window and reaching the preview's
// data window, printer setup through the runtime's seam, the preview's shared rows, zoom list
// and rulers, and printing to PDF (the same pages every time, the chosen copies and orientation).
#include "dialogs/DialogsFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeySequence>
#include <QLineEdit>
#include <QPrinter>
#include <QTest>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/data/DataLayout.h"
#include "runtime/ui/DataWindow.h"
#include "runtime/ui/PrintFailure.h"
#include "runtime/ui/Units.h"
#include "standard/u_cb_print.h"
#include "standard/w_print_dw.h"
#include "support/TestEnvironment.h"
#include "support/runtime/RuntimeDoubles.h"
#include "support/WidgetChecks.h"

using namespace pakomo;
using runtime::Args;
using runtime::Ref;
using runtime::Value;

namespace {


// The caller: a window with a data window of 60 summary lines.
class w_caller : public w_a {
public:
    w_caller() : w_a("w_caller") {
        dw_1 = addControl<runtime::DataWindow>("dw_1");
        dw_1->setDataObject("d_test_summary");
        for (int i = 1; i <= 60; ++i) dw_1->store().setItem(dw_1->store().insertRow(0), "line", Value("Line " + std::to_string(i)));
    }
    Ref<runtime::DataWindow> dw_1;
};

class PrintDialog : public dialogs_test::DialogsFixture {
protected:
    void SetUp() override {
        DialogsFixture::SetUp();
        // The layout is registered before the caller is created, because w_caller's constructor
        // sets its data object by this name and the dialog's preview later shows the same object.
        runtime::DataLayout l;
        l.name = "d_test_summary";
        runtime::ColumnLayout c;
        c.name = "line";
        c.type = "char(40)";
        // The column's width attribute is given as a string, like every layout attribute here.
        c.attributes["width"] = "1200";
        l.columns.push_back(c);
        runtime::registerLayout(l);
        caller = runtime::create<w_caller>();
        caller->open();
        // The dialog opens on whatever data window sits in slot 1 of datawindow_base; the first
        // test checks that the preview's store is shared with the caller's.
        application().g_str_pass.datawindow_base[1] = caller->dw_1;
        // PDFs and screenshots go to this folder, so it must exist before the first print.
        folder = testing_support::artefactFolder("dialogs");
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // The printer and its setup handler are static on DataWindow, so a handler installed by
        // one test is cleared here before the next test runs.
        runtime::DataWindow::setPrintSetupHandler({});
        // The caller is destroyed before the base fixture tears down.
        runtime::destroy(caller);
        DialogsFixture::TearDown();
    }
    // Opens the dialog, lets `act` work in it, and answers whether it was confirmed; printing
    // goes to `pdf`.
    bool print_dialog(const std::string& pdf, std::function<void(w_print_dw&)> act) {
        // One printer is shared by every print, so each call points it at its own PDF file before
        // the dialog opens.
        QPrinter& printer = runtime::DataWindow::printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString((folder / pdf).string()));
        // The act runs once the dialog is open; every act here ends with a click on cb_1 or cb_2,
        // which closes the dialog so that open() below can return.
        whenOpen("w_print_dw", [act](runtime::Window& w) { act(dynamic_cast<w_print_dw&>(w)); });
        runtime::Ref<runtime::Window> w = runtime::createByName("w_print_dw").as<runtime::Window>();
        w->open();
        // Confirmed means button_clicked is 1; Cancel leaves 2, as the first test checks.
        return application().g_str_pass.button_clicked == 1;
    }
    // The "-raw" option keeps the text in the PDF's content order, so two prints of the same rows
    // compare equal.
    std::string pdf_text(const std::string& pdf) {
        return testing_support::pdfText(folder / pdf, "-raw");
    }
    // Only stdout is kept, because the "Page size:" line is parsed from it in the printing test.
    std::string pdf_info(const std::string& pdf) { return testing_support::commandOutput("pdfinfo '" + (folder / pdf).string() + "' 2>/dev/null"); }

    Ref<w_caller> caller;
    std::filesystem::path folder;
};

// Cancelling leaves the defaults untouched: 25% zoom, rulers on, orientation 0, one copy, and no
// PDF file.
TEST_F(PrintDialog, OpensOnTheCallersRowsAtTwentyFivePercentWithRulersStandardAndOneCopy) {
    bool ok = print_dialog("unused.pdf", [this](w_print_dw& w) {
        runtime::DataWindow& dw = *w.uo_dw->dw_1;
        EXPECT_EQ(w.title(), "Afdrukken");
        EXPECT_EQ(w.uo_dw->ddlb_1->text(), "25");
        EXPECT_EQ(dw.describe("datawindow.print.preview"), "yes");
        EXPECT_EQ(dw.describe("datawindow.print.preview.rulers"), "yes");
        EXPECT_EQ(dw.describe("datawindow.print.preview.zoom"), "25");
        EXPECT_EQ(dw.describe("datawindow.print.orientation"), "0");
        EXPECT_EQ(dw.describe("datawindow.print.copies"), "1");
        EXPECT_EQ(dw.dataObject(), "d_test_summary");
        EXPECT_TRUE(dw.liveScroll());
        EXPECT_TRUE(caller->dw_1->store().sharesWith(dw.store()));
        ASSERT_EQ(dw.rowCount(), 60);
        EXPECT_EQ(dw.store().getItemString(60, "line"), "Line 60");
        EXPECT_TRUE(w.uo_1->uo_orientation->rb_standaard->checked());
        EXPECT_FALSE(w.uo_1->uo_orientation->p_staand->visible());
        EXPECT_FALSE(w.uo_1->uo_orientation->p_liggend->visible());
        EXPECT_EQ(w.uo_1->uo_oplage->em_copies->text(), "1");
        // 2770 is the dialog's width in units; converting it keeps the check independent of screen
        // resolution.
        EXPECT_EQ(w.widget()->width(), runtime::units::toPixelsX(2770)) << "the dialog has its designed size";
        screenshot(w, "w_print_dw");
        // An empty list means no label or button in the settings panel has text cut off.
        EXPECT_EQ(testing_support::clippedTexts(w.uo_1->widget()), std::vector<std::string>{});
        // cb_2 is Cancel, so print_dialog answers false and nothing is printed.
        w.cb_2->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(application().g_str_pass.button_clicked, 2);
    EXPECT_FALSE(std::filesystem::exists(folder / "unused.pdf")) << "Cancel prints nothing";
    // Sharing its store with the preview must not take rows from the caller.
    EXPECT_EQ(caller->dw_1->rowCount(), 60);
}

TEST_F(PrintDialog, TheZoomListSetsThePreviewsZoomAtOnce) {
    print_dialog("unused.pdf", [](w_print_dw& w) {
        QComboBox* list = w.uo_dw->ddlb_1->comboBox();
        // The list holds seven zoom entries; the loop below picks four of them by their text.
        ASSERT_EQ(list->count(), 7);
        for (const char* zoom : {"100", "10", "40", "75"}) {
            // No settle follows, so the zoom must change on the selection itself.
            list->setCurrentIndex(list->findText(zoom));
            EXPECT_EQ(w.uo_dw->dw_1->describe("datawindow.print.preview.zoom"), zoom);
            if (std::string(zoom) == "100") screenshot(w, "w_print_dw_zoom_100");
        }
        w.cb_2->click();
    });
}

TEST_F(PrintDialog, AltNAndAltZGoToTheirFieldsAndThePanelsHaveSunkenBordersAroundTheirControls) {
    print_dialog("unused.pdf", [](w_print_dw& w) {
        // Both panels must be QFrames with a sunken panel shape, and each child's geometry must
        // fit inside the frame's contentsRect.
        for (runtime::VisualObject* panel : {static_cast<runtime::VisualObject*>(w.uo_dw.get()),
                                              static_cast<runtime::VisualObject*>(w.uo_1.get())}) {
            auto* frame = qobject_cast<QFrame*>(panel->widget());
            EXPECT_TRUE(frame && frame->frameShape() == QFrame::Panel && frame->frameShadow() == QFrame::Sunken)
                << panel->className() << " has no sunken border";
            // Its controls stand inside the border, not on it (the orientation group's corner was cut).
            for (const runtime::Ref<runtime::Control>& control : panel->controls())
                EXPECT_TRUE(frame && frame->contentsRect().contains(control->widget()->geometry()))
                    << control->name() << " lies on " << panel->className() << "'s border";
        }
        // QTest delivers Alt shortcuts only to the active window.
        QApplication::setActiveWindow(w.widget());
        // A label's access key goes to its field, from anywhere in the dialog.
        const std::vector<std::pair<Qt::Key, QWidget*>> keys = {
            {Qt::Key_N, w.uo_1->uo_oplage->em_copies->lineEdit()},
            {Qt::Key_Z, w.uo_dw->ddlb_1->comboBox()},
        };
        for (const auto& [key, field] : keys) {
            // Focus is moved to cb_1 before each key, so the shortcut is pressed from outside its
            // field.
            w.cb_1->setFocus();
            QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), field) << QKeySequence(key).toString().toStdString();
        }
        // With focus in the list at 25, Down selects the next entry, and the preview follows
        // without a settle.
        QTest::keyClick(w.uo_dw->ddlb_1->comboBox(), Qt::Key_Down);
        EXPECT_EQ(w.uo_dw->dw_1->describe("datawindow.print.preview.zoom"), "40") << "the next entry after 25";
        w.cb_2->click();
    });
}

TEST_F(PrintDialog, OrientationReachesTheWindowAndThePreviewOneQueueStepLate) {
    print_dialog("unused.pdf", [](w_print_dw& w) {
        std::vector<int64_t> heard;
        // extend adds a handler to ue_orientation_changed; each reported value is recorded, so
        // repeated or missing reports show in `heard`.
        w.extend("ue_orientation_changed", [&heard](Args a) {
            heard.push_back(a[0].toInt());
            return Value();
        });
        uo_print_orientation& o = *w.uo_1->uo_orientation;
        runtime::DataWindow& dw = *w.uo_dw->dw_1;
        o.rb_liggend->trigger("clicked");
        // The radio button's report goes through the event queue, so the preview keeps 0 until the
        // queue is settled.
        EXPECT_EQ(dw.describe("datawindow.print.orientation"), "0") << "not before the queued report";
        core_test::settle();
        EXPECT_EQ(dw.describe("datawindow.print.orientation"), "1");
        EXPECT_TRUE(o.rb_liggend->checked());
        EXPECT_FALSE(o.rb_standaard->checked());
        EXPECT_TRUE(o.p_liggend->visible());
        EXPECT_FALSE(o.p_staand->visible());
        screenshot(w, "w_print_dw_landscape");

        // Clicking the selected button again reports nothing; `heard` stays {1}.
        o.rb_liggend->trigger("clicked");  // the one already selected
        core_test::settle();
        EXPECT_EQ(heard, std::vector<int64_t>{1});

        // The third button gives 2 and swaps which picture is shown.
        o.rb_staand->trigger("clicked");
        core_test::settle();
        EXPECT_EQ(dw.describe("datawindow.print.orientation"), "2");
        EXPECT_TRUE(o.p_staand->visible());
        EXPECT_FALSE(o.p_liggend->visible());

        // The stored value reads back at once, but the report to the window still waits for the
        // queue.
        w.uo_1->fu_set_orientation(3);
        EXPECT_EQ(w.uo_1->fu_get_orientation(), 3);
        core_test::settle();
        EXPECT_EQ(heard, (std::vector<int64_t>{1, 2, 3})) << "an unknown value is stored and reported";
        EXPECT_TRUE(o.rb_staand->checked()) << "and changes no button";
        EXPECT_TRUE(o.p_staand->visible());

        // Back to standard gives 0, and neither orientation picture stays visible.
        o.rb_standaard->trigger("clicked");
        core_test::settle();
        EXPECT_EQ(dw.describe("datawindow.print.orientation"), "0");
        EXPECT_FALSE(o.p_staand->visible());
        w.cb_2->click();
    });
}

TEST_F(PrintDialog, CopiesSetByProgramOrTypedAreReportedToTheWindowAndThePreview) {
    print_dialog("unused.pdf", [](w_print_dw& w) {
        std::vector<int64_t> heard;
        w.extend("ue_copies_changed", [&heard](Args a) {
            heard.push_back(a[0].toInt());
            return Value();
        });
        uo_print_copies& c = *w.uo_1->uo_oplage;
        // The getter answers at once, while the report to the window comes only after the queue
        // settles.
        w.uo_1->fu_set_copies(5);
        EXPECT_EQ(w.uo_1->fu_get_copies(), 5);
        EXPECT_TRUE(heard.empty()) << "two queue steps later";
        core_test::settle();
        EXPECT_EQ(heard, std::vector<int64_t>{5});
        EXPECT_EQ(w.uo_dw->dw_1->describe("datawindow.print.copies"), "5");

        // Each case gives the text typed into the field, the number reported to the window and the
        // copies string the preview then describes.
        struct Typed {
            const char* text;
            int64_t reported;
            const char* preview;
        };
        // An emptied field or 0 counts as 0 copies, the printer's own number, also on the preview.
        for (const Typed& t : {Typed{"12", 12, "12"}, Typed{"", 0, "0"}, Typed{"3", 3, "3"}, Typed{"0", 0, "0"}}) {
            heard.clear();
            // setText alone reports nothing; the "modified" trigger stands in for the user
            // finishing the edit.
            c.em_copies->setText(t.text);
            c.em_copies->trigger("modified");
            core_test::settle();
            EXPECT_EQ(heard, std::vector<int64_t>{t.reported}) << t.text;
            EXPECT_EQ(w.uo_dw->dw_1->describe("datawindow.print.copies"), t.preview) << t.text;
        }
        // The largest number the arrows reach shows whole beside them.
        c.em_copies->setText("9999");
        QLineEdit* field = c.em_copies->lineEdit();
        // The text width of "9999" must fit inside the field, less its right text margin and a few
        // pixels for the arrows.
        EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(QStringLiteral("9999")),
                  field->width() - field->textMargins().right() - 6);
        screenshot(w, "w_print_dw_9999_copies");
        w.cb_2->click();
    });
}

TEST_F(PrintDialog, SetupIsAnsweredThroughTheSeamAndChangesNothingInTheDialog) {
    int asked = 0;
    // The handler stands in for the platform's setup dialog: it counts each call and returns -1 as
    // a cancel, which must change no setting.
    runtime::DataWindow::setPrintSetupHandler([&asked](QPrinter&) {
        ++asked;
        return -1;  // cancelled
    });
    print_dialog("unused.pdf", [&asked](w_print_dw& w) {
        EXPECT_EQ(w.uo_1->cb_1->text(), "&Setup...");
        w.uo_1->cb_1->click();
        core_test::settle();
        // One click on Setup... reaches the handler exactly once, and the dialog stays open
        // afterwards.
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.uo_1->fu_get_orientation(), 0);
        EXPECT_EQ(w.uo_1->fu_get_copies(), 1);
        w.cb_2->click();
    });
}

// With no printer the print cannot start: a box says why, and the dialog closes. The printer is
// not left busy: Setup... names a PDF file, and the next print writes it.
TEST_F(PrintDialog, APrintWithoutAPrinterIsToldAndTheNextPrintToAFileWorks) {
    QPrinter& printer = runtime::DataWindow::printer();
    // A PDF printer with an empty file name has nowhere to print, so this print fails.
    printer.setOutputFormat(QPrinter::PdfFormat);  // where the toolkit leaves a machine without printers
    printer.setOutputFileName(QString());
    runtime::ScriptedMessageBoxes boxes;
    // The scripted box answers 1, so the failure message is dismissed without a real dialog.
    boxes.answer(1);
    // Print is clicked as soon as the dialog opens, with no settings changed.
    whenOpen("w_print_dw", [](runtime::Window& w) { dynamic_cast<w_print_dw&>(w).cb_1->click(); });
    runtime::createByName("w_print_dw").as<runtime::Window>()->open();
    ASSERT_EQ(boxes.shown().size(), 1u) << "the failed print said nothing";
    EXPECT_EQ(boxes.shown()[0].title, "Print");
    EXPECT_NE(boxes.shown()[0].text.find("no printer is set up"), std::string::npos) << boxes.shown()[0].text;
    // The box text reads "<something>: <reason>", and lastPrintFailure holds just the reason after
    // the first ": ".
    EXPECT_EQ(runtime::lastPrintFailure(), boxes.shown()[0].text.substr(boxes.shown()[0].text.find(": ") + 2));

    const std::filesystem::path pdf = folder / "after-no-printer.pdf";
    std::filesystem::remove(pdf);
    bool settable = false;
    runtime::DataWindow::setPrintSetupHandler([&](QPrinter& p) {
        // The handler records whether the failed print left the printer Active or in Error; either
        // state would keep the next print from starting.
        settable = p.printerState() != QPrinter::Active && p.printerState() != QPrinter::Error;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(pdf.string()));
        return 1;
    });
    whenOpen("w_print_dw", [](runtime::Window& window) {
        auto& w = dynamic_cast<w_print_dw&>(window);
        w.uo_1->cb_1->click();  // "&Setup..."
        // Setup's answer is handled through the queue, so the queue is settled before Print is
        // clicked.
        core_test::settle();
        w.cb_1->click();  // "&Print"
    });
    runtime::createByName("w_print_dw").as<runtime::Window>()->open();
    EXPECT_TRUE(settable) << "the printer stayed busy after the failed print";
    // The count stays at the one box from the failed print, so the print to a file showed none.
    EXPECT_EQ(boxes.shown().size(), 1u) << "the print to a file failed too";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_NE(pdf_text("after-no-printer.pdf").find("Line 60"), std::string::npos);
    // A successful print clears the failure text left by the earlier one.
    EXPECT_EQ(runtime::lastPrintFailure(), "");
}

// `copies` is a "|"-separated list of texts typed one after another; `times` is how often each
// sampled line appears in the PDF; `landscape` expects a page wider than it is tall.
struct PrintCase {
    const char* name;
    int16_t orientation;
    const char* copies;
    int times;  // each line appears this often in the PDF
    bool landscape;
};
// gtest calls PrintTo to name a failing case by its name instead of its bytes.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class PrintDialogPrinting : public PrintDialog, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintDialogPrinting, PrintPrintsTheCallersRowsWithTheChosenSettingsTheSameEachTime) {
    const PrintCase& c = GetParam();
    std::string first;
    // Each case prints twice to separate files, so a second print can be compared with the first.
    for (int round = 1; round <= 2; ++round) {
        std::string pdf = std::string(c.name) + "-" + std::to_string(round) + ".pdf";
        bool ok = print_dialog(pdf, [&c](w_print_dw& w) {
            // Any nonzero orientation clicks the landscape button, so the cases use 0 or 1 only.
            if (c.orientation) w.uo_1->uo_orientation->rb_liggend->trigger("clicked");
            // Each number typed in turn, and left.
            std::string copies = c.copies;
            // Each text before a "|" is typed, reported and settled; then it is erased through the
            // bar. For "3|0", "3" is typed first and "0" is left for the lines below.
            for (size_t bar; (bar = copies.find('|')) != std::string::npos; copies.erase(0, bar + 1)) {
                w.uo_1->uo_oplage->em_copies->setText(copies.substr(0, bar));
                w.uo_1->uo_oplage->em_copies->trigger("modified");
                core_test::settle();
            }
            w.uo_1->uo_oplage->em_copies->setText(copies);
            w.uo_1->uo_oplage->em_copies->trigger("modified");
            core_test::settle();
            w.cb_1->click();  // "&Print"
        });
        EXPECT_TRUE(ok);
        ASSERT_TRUE(std::filesystem::exists(folder / pdf));
        std::string text = pdf_text(pdf);
        ASSERT_FALSE(text.empty()) << "pdftotext read the PDF";
        for (const char* line : {"Line 1", "Line 30", "Line 60"}) {
            std::string found = text;
            int n = 0;
            for (size_t pos = found.find(line); pos != std::string::npos; pos = found.find(line, pos + 1)) {
                char next = pos + std::strlen(line) < found.size() ? found[pos + std::strlen(line)] : '\n';
                if (!std::isdigit(static_cast<unsigned char>(next))) ++n;
            }
            EXPECT_EQ(n, c.times) << line;
        }
        std::string info = pdf_info(pdf);
        size_t at = info.find("Page size:");
        ASSERT_NE(at, std::string::npos);
        double pw = 0, ph = 0;
        // pdfinfo gives the page size in points as "W x H"; only the relation between the two
        // numbers is checked.
        std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &pw, &ph);
        EXPECT_EQ(pw > ph, c.landscape) << info.substr(at, 40);
        // The first round's text is kept as the reference for the second round.
        if (round == 1) first = text;
        else EXPECT_EQ(text, first) << "printing again gives the same pages";
    }
    EXPECT_EQ(caller->dw_1->rowCount(), 60) << "the caller keeps its rows";
}

// "3|0" prints one copy: the last value typed counts, and 0 means the printer's own number of
// copies.
INSTANTIATE_TEST_SUITE_P(Dialogs, PrintDialogPrinting,
                         ::testing::Values(PrintCase{"standard_one_copy", 0, "1", 1, false},
                                           PrintCase{"landscape_three_copies", 1, "3", 3, true},
                                           // The printer's own number of copies, one here.
                                           PrintCase{"emptied_copies", 0, "", 1, false},
                                           PrintCase{"zero_copies_after_three", 0, "3|0", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class w_printing : public w_a {
public:
    // `handles` decides whether the window answers ue_print at all; the button must behave the
    // same in both cases.
    explicit w_printing(bool handles) : w_a("w_printing") {
        cb_print = addControl<u_cb_print>("cb_print");
        if (handles)
            on("ue_print", [this](Args) {
                // Counts each ue_print the window receives.
                ++printed;
                return Value();
            });
    }
    Ref<u_cb_print> cb_print;
    int printed = 0;
};

TEST_F(PrintDialog, ThePrintButtonQueuesItsWindowsPrintWhateverThatDoes) {
    for (bool handles : {true, false}) {
        Ref<w_printing> w = runtime::create<w_printing>(handles);
        w->open();
        EXPECT_EQ(w->cb_print->text(), "&Print...");
        EXPECT_EQ(w->cb_print->fu_get_microhelptext(), "Send the data to the printer");
        // The click only queues ue_print, so nothing has printed before the queue settles.
        w->cb_print->click();
        EXPECT_EQ(w->printed, 0) << "queued";
        core_test::settle();
        // A window without a ue_print handler just gets nothing, with no error.
        EXPECT_EQ(w->printed, handles ? 1 : 0);
        runtime::destroy(w);
    }
}

}  // namespace
