// The main frame's ue_fileopen (one sheet per class, counted once, uncounted on failure), the
// splash window, and the standard and frame menus: what shows, and what each entry and key does.
#include "authoring/ProjectFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "authoring/menus/m_a.h"
#include "authoring/menus/m_mdi.h"
#include "runtime/services/External.h"
#include "authoring/windows/w_logo.h"
#include "support/TestEnvironment.h"
#include "support/WidgetChecks.h"
#include "authoring/windows/w_mdi_frame.h"
#include "runtime/ui/Controls.h"
#include "runtime/ui/Menu.h"
#include "runtime/ui/Pictures.h"
#include "runtime/ui/SystemLibraries.h"
#include "standard/register_standard.h"

namespace {

using pakomo::w_mdi_frame;
using runtime::Menu;
using runtime::Ref;

// A sheet standing in for the chooser: it counts its opens and gives its sheet back on close.
int g_opens = 0;
class StandInChooser : public pakomo::w_a {
public:
    StandInChooser() : pakomo::w_a("w_choose_product") {
        // The comma expression bumps g_opens first, then returns an empty Value.
        extend("open", [](runtime::Args) { return ++g_opens, runtime::Value(); });
        extend("close", [](runtime::Args) {
            pakomo::app().g_w_frame->trigger("ue_fileclose");
            return runtime::Value();
        });
    }
};

class FrameTest : public core_test::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        pakomo::register_standard();
        pakomo::register_menus();
        pakomo::register_windows();
        runtime::registerClass<StandInChooser>("w_choose_product");
        g_opens = 0;
        // This becomes the frame's title checked by the first test. The help file path set next is
        // what the help requests and the WinHelpA call must carry.
        application().g_str_pass.app_name = "Pakomo";
        application().gs_helpfile = "C:\\Help\\Pakomo 1.hlp";
        frame = runtime::createByName("w_mdi_frame").as<w_mdi_frame>();
        frame->open();
        core_test::settle();
    }
    // ue_fileopen reads the sheet's name from slot 1 of g_str_pass.string. The event is posted,
    // not run at once, so settle() must follow or the checks would see the state from before the
    // open.
    void fileopen(const std::string& what) {
        application().g_str_pass.string[1] = what;
        frame->post("ue_fileopen");
        core_test::settle();
    }
    std::vector<runtime::Window*> sheets() { return frame->sheets(); }
    // Looks up an entry anywhere in the frame's menu by its name.
    Menu& item(const char* name) { return *frame->menu()->findItem(name); }

    Ref<w_mdi_frame> frame;
};

TEST_F(FrameTest, OpensEachSheetOnceCountsItOnceAndUncountsAFailure) {
    ASSERT_EQ(application().g_w_frame.get(), frame.get());
    EXPECT_EQ(frame->title(), "Pakomo");
    EXPECT_EQ(frame->mainWidget()->windowIcon().availableSizes().value(0), QSize(32, 32));
    struct Step {
        const char* what;
        int sheets, count, opens;
    };
    // Each row gives the name sent, then the expected sheet count, fw_number_of_open_sheets and
    // g_opens. An exact repeat brings the open sheet forward. A name in other letter case, one
    // with a trailing space, or an empty name opens nothing. "project" raises the count and lowers
    // it again when no window opens.
    const Step steps[] = {
        {"choose_product", 1, 1, 1},
        {"choose_product", 1, 1, 1},  // brought forward, not opened again
        {"Choose_product", 1, 1, 1},  // the name is exact
        {"choose_product ", 1, 1, 1},
        {"", 1, 1, 1},
        {"project", 1, 1, 1},  // no project window here: the count goes back down
    };
    for (const Step& s : steps) {
        fileopen(s.what);
        EXPECT_EQ(sheets().size(), static_cast<size_t>(s.sheets)) << s.what;
        EXPECT_EQ(frame->fw_number_of_open_sheets(), s.count) << s.what;
        EXPECT_EQ(g_opens, s.opens) << s.what;
    }
    EXPECT_EQ(sheets()[0]->className(), "w_choose_product");
    sheets()[0]->close();
    core_test::settle();
    EXPECT_EQ(frame->fw_number_of_open_sheets(), 0);
    fileopen("choose_product");
    EXPECT_EQ(g_opens, 2);
    EXPECT_EQ(frame->fw_number_of_open_sheets(), 1);
}

TEST_F(FrameTest, TheFrameMenuShowsExitOpenProductselectionWindowAndHelp) {
    // Collects the texts of the visible entries only, in menu order; a separator appears as "-".
    auto shown = [](Menu& m) {
        std::vector<std::string> out;
        for (Menu* i : m.item())
            if (i->visible()) out.push_back(i->text());
        return out;
    };
    EXPECT_EQ(shown(*frame->menu()), (std::vector<std::string>{"&File", "&Window", "&Help"}));
    EXPECT_EQ(shown(item("m_bestand")),
              (std::vector<std::string>{"&Open productselection\tCtrl+O", "-", "&Exit\tAlt+F4"}));
    EXPECT_EQ(shown(item("m_venster")), (std::vector<std::string>{"&Vertical", "&Horizontal", "&Layered", "&Cascade"}));
    EXPECT_EQ(shown(item("m_help")),
              (std::vector<std::string>{"&Contents...\tF1", "&Search...\tShift+F1", "-", "About...\tAlt+F1"}));
    EXPECT_EQ(item("m_openen").microHelp(), "Open the productselection window");
    EXPECT_EQ(item("m_openen").shortcut(), 335);
    EXPECT_FALSE(item("m_openen").toolbarItemVisible());

    // The standard menu alone keeps Open and its separator hidden.
    Ref<pakomo::m_a> standard = runtime::create<pakomo::m_a>();
    EXPECT_FALSE(standard->item_named("m_openen").visible());
    EXPECT_FALSE(standard->item_named("m_-2").visible());
    EXPECT_EQ(standard->item_named("m_openen").text(), "&Open...\tCtrl+O");
    runtime::destroy(standard);

    // Toolbar buttons: by order, Exit (order 99) last; hidden commands have none.
    std::vector<std::string> buttons;
    std::vector<std::pair<int, Menu*>> all;
    // Walks every entry at any depth and keeps those that have a toolbar name and a visible
    // toolbar item. The stable sort below orders them by toolbar order, and entries with equal
    // order keep the walk's order.
    std::function<void(Menu&)> walk = [&](Menu& m) {
        for (Menu* i : m.item()) {
            if (!i->toolbarItemName().empty() && i->toolbarItemVisible()) all.emplace_back(i->toolbarItemOrder(), i);
            walk(*i);
        }
    };
    walk(*frame->menu());
    std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [order, i] : all) buttons.push_back(i->toolbarItemText());
    EXPECT_EQ(buttons, (std::vector<std::string>{"Vertical", "Horizontal", "Layered", "Cascade", "Help-contents", "Exit"}));
}

TEST_F(FrameTest, EveryFrameMenuEntryAndKeyDoesWhatItSays) {
    struct Case {
        const char* entry;
        int shortcut;  // 0: hidden, the key does nothing
    };
    // Hidden commands cannot be chosen by their keys.
    for (const Case& c : {Case{"m_nieuw", 334}, Case{"m_sluiten", 371}, Case{"m_opslaan", 339},
                          Case{"m_afdrukken", 336}, Case{"m_knippen", 344}, Case{"m_kopiren", 323},
                          Case{"m_plakken", 342}, Case{"m_verwijderen", 302}}) {
        EXPECT_EQ(item(c.entry).shortcut(), c.shortcut) << c.entry;
        EXPECT_FALSE(item(c.entry).choose(Menu::ChosenBy::Shortcut)) << c.entry;
    }

    // Ctrl+O leads to the chooser even when the record still names the project window.
    application().g_str_pass.string[1] = "project";
    ASSERT_TRUE(item("m_openen").choose(Menu::ChosenBy::Shortcut));
    EXPECT_EQ(application().g_str_pass.string.get(1), "choose_product");
    EXPECT_EQ(g_opens, 0) << "queued: runs after the handler";
    core_test::settle();
    EXPECT_EQ(g_opens, 1);
    ASSERT_TRUE(item("m_openen").choose(Menu::ChosenBy::Menu));
    core_test::settle();
    EXPECT_EQ(g_opens, 1) << "no second chooser";

    // Help: F1 the contents, Shift+F1 the keyword search with an empty keyword.
    ASSERT_TRUE(item("m_inhoud").choose(Menu::ChosenBy::Shortcut));
    ASSERT_TRUE(item("m_zoeken").choose(Menu::ChosenBy::Shortcut));
    const std::vector<runtime::HelpRequest> help = takeHelp();
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].file, "C:\\Help\\Pakomo 1.hlp");
    EXPECT_EQ(help[0].command, runtime::HelpCommand::Contents);
    EXPECT_EQ(help[1].command, runtime::HelpCommand::Keyword);
    EXPECT_EQ(help[1].keyword, "");

    // Alt+F1: the about box.
    std::string opened;
    // The timer is queued before the choice. Since opened is checked right after choose() returns
    // with no settle() between, the test passes only if choose() processes events while the about
    // box is up; the timer then records the box and closes it.
    QTimer::singleShot(0, [&] {
        for (runtime::Window* w : runtime::Window::openWindows())
            if (w->className() == "w_about") opened = w->className(), w->close();
    });
    ASSERT_TRUE(item("m_over").choose(Menu::ChosenBy::Shortcut));
    EXPECT_EQ(opened, "w_about");

    // The window arrangements act on the frame's sheets.
    for (const char* e : {"m_vertikaal", "m_horizontaal", "m_gelaagd", "m_waterval"})
        EXPECT_TRUE(item(e).choose(Menu::ChosenBy::Toolbar)) << e;

    // Alt+F4 closes the frame while it exists.
    ASSERT_TRUE(item("m_afsluiten").choose(Menu::ChosenBy::Shortcut));
    core_test::settle();
    EXPECT_FALSE(frame.isValid() && frame->isOpen());
}

// F1 calls winhelpa, the external function bound to USER32.DLL's WinHelpA: the contents command
// (11) for the entry's window.
struct WinHelpCall {
    long handle;
    std::string file;
    uint16_t command;
    uint32_t data;
};
std::vector<WinHelpCall> g_winhelp;
// Records the call and reports success, so the entry sees the help as shown.
bool recordingWinHelpA(long handle, std::string& file, uint16_t command, uint32_t data) {
    g_winhelp.push_back({handle, file, command, data});
    return true;
}

TEST_F(FrameTest, HelpContentsGoesThroughWinHelpAOfUser32) {
    g_winhelp.clear();
    // USER32.DLL is registered with this recorder as its WinHelpA before the first F1.
    runtime::registerExternalLibrary("USER32.DLL", [] {
        return runtime::ExternalEntries{{"WinHelpA", &recordingWinHelpA}};
    });
    ASSERT_TRUE(item("m_inhoud").choose(Menu::ChosenBy::Shortcut));
    // The system libraries are registered again after the first call. The second choice still
    // reaching the recorder, raising the count to 2, shows the entry keeps the function it bound
    // first.
    runtime::registerSystemLibraries();
    ASSERT_EQ(g_winhelp.size(), 1u);
    EXPECT_EQ(g_winhelp[0].handle, frame->handle());
    EXPECT_EQ(g_winhelp[0].file, "C:\\Help\\Pakomo 1.hlp");
    EXPECT_EQ(g_winhelp[0].command, 11);
    EXPECT_EQ(g_winhelp[0].data, 0u);
    // Nothing reached the fixture's own help record, so the help went only through the external
    // call.
    EXPECT_TRUE(takeHelp().empty()) << "the help was shown around winhelpa";
    // The entry stays bound to what it found on its first call.
    ASSERT_TRUE(item("m_inhoud").choose(Menu::ChosenBy::Toolbar));
    EXPECT_EQ(g_winhelp.size(), 2u);
}

// The toolbar is the program's: no popup of its own (not even on a right click), fixed in place.
TEST_F(FrameTest, TheToolbarHasNoPopupAndCannotBeMovedOrHidden) {
    QToolBar* bar = frame->toolBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isMovable());
    EXPECT_FALSE(bar->isFloatable());
    EXPECT_EQ(bar->contextMenuPolicy(), Qt::PreventContextMenu);
    EXPECT_EQ(frame->mainWidget()->createPopupMenu(), nullptr);
    // A point 5 pixels in from the bar's right edge at half its height, so both clicks land on the
    // bar.
    const QPoint inside(bar->width() - 5, bar->height() / 2);
    // Both a real right click and a direct context-menu event are sent. After settle(), neither
    // may leave an active popup or hide the bar.
    QTest::mouseClick(bar, Qt::RightButton, {}, inside);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, inside, bar->mapToGlobal(inside));
    QApplication::sendEvent(bar, &menuEvent);
    core_test::settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(bar->isVisible());
}

// The standard library's three bitmaps are found by their names and drawn on the buttons.
TEST_F(FrameTest, TheSaveAddAndDeleteButtonsShowTheirBitmaps) {
    // These entries are made visible with visible toolbar items, and refreshMenu() rebuilds the
    // toolbar from them. The buttons are then found by their text.
    for (const char* entry : {"m_opslaan", "m_toevoegen", "m_verwijderen"}) {
        item(entry).setVisible(true);
        item(entry).setToolbarItemVisible(true);
    }
    frame->refreshMenu();
    QToolBar* bar = frame->toolBar();
    ASSERT_TRUE(bar);
    for (const char* text : {"Save", "Add", "Delete"}) {
        QAction* button = nullptr;
        for (QAction* a : bar->actions())
            if (a->text() == text) button = a;
        ASSERT_TRUE(button) << text;
        EXPECT_FALSE(button->icon().isNull()) << text;
    }
    // Each bitmap file name must resolve through findPictureFile to a path that loads as an image.
    for (const char* file : {"Save.bmp", "Invoeg.bmp", "Del_rij.bmp"}) {
        const std::string found = runtime::findPictureFile(file);
        EXPECT_FALSE(found.empty()) << file;
        EXPECT_FALSE(QImage(QString::fromStdString(found)).isNull()) << file;
    }
}

TEST_F(FrameTest, ExitWithoutAFrameEndsTheProgramThroughItsShutDown) {
    Ref<pakomo::m_a> standard = runtime::create<pakomo::m_a>();
    bool closed = false;
    application().on("close", [&](runtime::Args) { return closed = true, runtime::Value(); });
    // With g_w_frame cleared, Exit on the standard menu has no frame to close and must reach the
    // application's close handler instead.
    application().g_w_frame.reset();
    standard->item_named("m_afsluiten").trigger("clicked");
    EXPECT_TRUE(closed);
    runtime::destroy(standard);
}

TEST_F(FrameTest, SplashShowsTheNameAboveTheVersionWithoutTitleBar) {
    // The version shown is major, a dot, then minor: "1" and "0e" give "1.0e".
    application().g_str_pass.major_version = "1";
    application().g_str_pass.minor_version = "0e";
    Ref<pakomo::w_logo> logo = runtime::createByName("w_logo").as<pakomo::w_logo>();
    logo->open();
    EXPECT_EQ(logo->st_appname->text(), "Pakomo");
    EXPECT_EQ(logo->st_versie->text(), "1.0e");
    EXPECT_LT(logo->st_appname->y(), logo->st_versie->y());
    EXPECT_FALSE(logo->p_1->pictureName().empty());
    // No text on the splash may be cut off by its widget's bounds.
    EXPECT_EQ(testing_support::clippedTexts(logo->widget()), std::vector<std::string>{});
    // No title bar, boxes or border; the pictures framed, each whole inside its frame.
    const Qt::WindowFlags flags = logo->widget()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    for (Qt::WindowType box : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                               Qt::WindowCloseButtonHint})
        EXPECT_FALSE(flags.testFlag(box)) << box;
    // Equal minimum and maximum sizes fix the window's size.
    EXPECT_EQ(logo->widget()->minimumSize(), logo->widget()->maximumSize()) << "the splash is not resizable";
    for (runtime::Picture* picture : {logo->p_1.get(), logo->p_2.get()}) {
        auto* label = qobject_cast<QLabel*>(picture->widget());
        ASSERT_TRUE(label);
        EXPECT_EQ(picture->border(), runtime::Border::Box) << picture->name();
        EXPECT_GT(label->frameWidth(), 0) << picture->name();
        // Each picture label is its pixmap plus one frame width on every side. For example, a
        // frame width of 1 around a 100x50 pixmap gives 102x52.
        EXPECT_EQ(label->size(), label->pixmap().size() + QSize(2, 2) * label->frameWidth()) << picture->name();
    }
    // Saves an image of the splash to the authoring artefact folder before closing it.
    logo->widget()->grab().save(
        QString::fromStdString((testing_support::artefactFolder("authoring") / "w_logo.png").string()));
    logo->close();
}

}  // namespace
