// The registry browser over the test's own machine registry: the separator between tree and
// detail area, the key tree filled as keys are opened, the value list filled through the
// registry-reading library, and the values pasted into the window that opened the browser.
#include <QCoreApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "authoring/core/layouts/core_layouts.h"
#include "authoring/windows/uo_registry_view.h"
#include "authoring/windows/uo_tv_master_detail.h"
#include "authoring/windows/w_mdi_frame.h"
#include "authoring/windows/w_registry_view.h"
#include "dialogs/TabWalk.h"
#include "core/CoreFixture.h"
#include "platform/Registry.h"
#include "runtime/core/Dispatch.h"
#include "runtime/core/EventQueue.h"
#include "runtime/ui/Services.h"
#include "standard/register_standard.h"
#include "standard/w_a.h"
#include "support/TestEnvironment.h"
#include "support/WidgetChecks.h"

namespace {

namespace fs = std::filesystem;
namespace rt = platform::regtype;
using platform::RegRoot;
using runtime::Args;
using Navigation = runtime::TreeView::Navigation;
using runtime::Value;

using Bytes = std::vector<uint8_t>;

// Registry string data is stored with its terminating NUL, so the bytes are the characters plus
// one zero byte; "b c" gives four bytes, the last being 0.
std::vector<uint8_t> text(std::string_view s) {
    std::vector<uint8_t> out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// Each test gets a fresh machine registry filled by SetUp; helpers open the browser control in a
// host window and drive its tree and list as a user would, with `core_test::settle()` after each
// action so queued events are handled before anything is checked.
class RegistryBrowserTest : public core_test::CoreFixture {
protected:
    // The standard, layout and window classes must be registered before any control is created by
    // name, and `gnv_win32api` must exist before the browser reads the registry.
    void SetUp() override {
        CoreFixture::SetUp();
        pakomo::register_standard();
        pakomo::registerCoreLayouts();
        pakomo::register_windows();
        application().gnv_win32api = runtime::createByName("nv_winapi");

        // `value()` makes a failed machine open end the test at once, not just fail an assertion.
        machine_.emplace(std::move(platform::Machine::open().value()));
        platform::Registry reg(*machine_);
        // Created out of order; Beta alone has a subkey of its own.
        for (const char* key :
             {"Software\\RegBrowse\\Gamma", "Software\\RegBrowse\\Beta\\Inner", "Software\\RegBrowse\\Delta"})
            ASSERT_TRUE(reg.createKey(RegRoot::CurrentUser, key).ok());
        // Values in the file's order, which is not the order of their names.
        const std::string beta = "Software\\RegBrowse\\Beta";
        ASSERT_TRUE(reg.setValue(RegRoot::CurrentUser, beta, "btext", rt::Sz, text("b c")).ok());
        ASSERT_TRUE(reg.setValue(RegRoot::CurrentUser, beta, "aword", rt::Dword, Bytes{4, 0, 0, 0}).ok());
        ASSERT_TRUE(
            reg.setValue(RegRoot::CurrentUser, beta, "cquad", 11, Bytes{1, 0, 0, 0, 0, 0, 0, 0}).ok());
        ASSERT_TRUE(reg.setValue(RegRoot::CurrentUser, beta, "dpath", rt::ExpandSz, text("%TEMP%")).ok());
        ASSERT_TRUE(reg.setValue(RegRoot::CurrentUser, beta, "ebin", rt::Binary, Bytes{0xab, 0x01}).ok());
        // An empty key path sets a value directly on the HKEY_CURRENT_USER root, which is what the
        // root-paste case in the browser tests selects.
        ASSERT_TRUE(reg.setValue(RegRoot::CurrentUser, "", "rootvalue", rt::Sz, text("r")).ok());
        ASSERT_TRUE(reg.createKey(RegRoot::LocalMachine, "Software\\RegBrowse\\Deep").ok());
        ASSERT_TRUE(
            reg.setValue(RegRoot::LocalMachine, "Software\\RegBrowse\\Deep", "v", rt::Sz, text("x")).ok());
        // Snapshot of the temp folder, so tests can show that reading values through the library
        // leaves no file behind.
        tempBefore_ = tempFiles();
    }
    // The host is closed and the API object destroyed before the fixture tears down the runtime
    // they were created in.
    void TearDown() override {
        if (host_) host_->close();
        if (application().gnv_win32api) runtime::destroy(application().gnv_win32api);
        CoreFixture::TearDown();
    }

    // Names only, not paths, so the sets taken before and after a listing compare directly.
    std::set<std::string> tempFiles() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(*machine_->hostPath(machine_->tempFolder())))
            names.insert(e.path().filename().string());
        return names;
    }

    // A window holding the control, with the list's columns as the browser adds them; it records
    // what the list reports.
    pakomo::uo_registry_view& openView() {
        // The host must be open and settled before columns are added, so the control has its
        // layout when the list gets them.
        host_ = runtime::create<pakomo::w_a>("w_host");
        host_->resize(3191, 1660);
        view_ = host_->addControl<pakomo::uo_registry_view>("uo_1");
        // Records each selection report from the list as its first argument, in order, so a test
        // can count the reports as well as read their values.
        host_->on("ue_items_selected", [this](Args a) {
            reported_.push_back(a[0].toBool());
            return Value();
        });
        host_->open();
        core_test::settle();
        view_->lv_1->addColumn("Naam", runtime::Alignment::Left, 512);
        view_->lv_1->addColumn("Gegevens", runtime::Alignment::Left, 1024);
        return *view_;
    }

    // Handles start at 1; `findItem` answers -1 when there is no child or next sibling, which ends
    // the loop.
    static std::vector<std::string> childLabels(runtime::TreeView& tree, long parent) {
        std::vector<std::string> labels;
        runtime::TreeViewItem item;
        for (long h = tree.findItem(Navigation::Child, parent); h >= 1;
             h = tree.findItem(Navigation::Next, h)) {
            tree.getItem(h, item);
            labels.push_back(item.label);
        }
        return labels;
    }
    // Matches on the label of the direct children of `parent` only; a miss records a failure and
    // answers -1, which later calls then receive as a handle.
    static long child(runtime::TreeView& tree, long parent, const std::string& label) {
        runtime::TreeViewItem item;
        for (long h = tree.findItem(Navigation::Child, parent); h >= 1;
             h = tree.findItem(Navigation::Next, h))
            if (tree.getItem(h, item) == 1 && item.label == label) return h;
        ADD_FAILURE() << "no item " << label;
        return -1;
    }
    // Opens the keys of the path one after the other, as the user does; answers the last item.
    static long open(runtime::TreeView& tree, const std::vector<std::string>& path) {
        long h = 0;
        for (const std::string& label : path) {
            h = child(tree, h, label);
            tree.expandItem(h);
        }
        return h;
    }
    // Settling lets the tree's selection change fill the value list before the caller looks at it.
    static void select(pakomo::uo_registry_view& view, long handle) {
        view.tv_1->selectItem(handle);
        core_test::settle();
    }
    // Selects list items as the user does (a click with Ctrl).
    static void selectItems(runtime::ListView& list, const std::vector<int>& positions) {
        // Positions are 1-based like the list's own items, while the Qt tree counts from 0;
        // `setSelected` adds to the selection without clearing it, as a Ctrl-click does.
        for (int p : positions) list.tree()->topLevelItem(p - 1)->setSelected(true);
        core_test::settle();
    }
    // One list item as shown: its label, the text in column 2, its picture index and the row of
    // the values row set it came from.
    struct Row {
        std::string label, data;
        int picture;
        long row;
    };
    static std::vector<Row> listed(pakomo::uo_registry_view& view) {
        std::vector<Row> rows;
        // `fu_get_row(i)` maps list position i back to its row in `ids_reg_values`, which keeps
        // the order the library read, not the list's sorted order.
        for (int i = 1; i <= view.lv_1->totalItems(); ++i) {
            runtime::ListViewItem item;
            view.lv_1->getItem(i, item);
            std::string data;
            view.lv_1->getItem(i, 2, data);
            rows.push_back({item.label, data, item.pictureIndex, view.fu_get_row(i)});
        }
        return rows;
    }

    // Held in an optional because the machine is opened in SetUp, after construction.
    std::optional<platform::Machine> machine_;
    std::set<std::string> tempBefore_;
    runtime::Ref<pakomo::w_a> host_;
    runtime::Ref<pakomo::uo_registry_view> view_;
    // One entry per `ue_items_selected` event, true when the list then had a selection.
    std::vector<bool> reported_;
};

// --- The separator ------------------------------------------------------------------------------

class MasterDetail : public pakomo::uo_tv_master_detail {
public:
    // Records each detail layout the control asks for as x, width and height, so a test can count
    // the requests and compare their numbers.
    MasterDetail() {
        on("ue_detail_resize", [this](Args a) {
            detail.push_back({static_cast<int>(a[0].toInt()), static_cast<int>(a[1].toInt()),
                              static_cast<int>(a[2].toInt())});
            return Value();
        });
    }
    std::vector<std::array<int, 3>> detail;
};

// The holder is 2738 wide; the separator is kept between 64 and 2738 - 64 = 2674, so pointer 3
// lands at 64 and 30000 at 2674. With the separator at 1500 the detail area starts at 1500 + 36 =
// 1536 and is 2738 - 1500 - 38 = 1200 wide.
TEST_F(RegistryBrowserTest, TheSeparatorFollowsThePointerWithinItsLimitsAndTheTreeAndDetailFollowIt) {
    host_ = runtime::create<pakomo::w_a>("w_host");
    runtime::Ref<MasterDetail> md = host_->addControl<MasterDetail>("uo_md");
    host_->open();
    core_test::settle();
    ASSERT_EQ(md->width(), 2738);
    ASSERT_EQ(md->uo_seperator->x(), 507);
    const int treeX = md->tv_1->x();

    // Moving without a press on the separator changes nothing.
    md->trigger("mousemove", {1, 1500, 10});
    EXPECT_EQ(md->uo_seperator->x(), 507);
    EXPECT_TRUE(md->detail.empty());

    struct Case {
        int pointer, separator;
    } cases[] = {{1500, 1500}, {3, 64}, {63, 64}, {64, 64}, {2674, 2674}, {2675, 2674}, {30000, 2674}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        md->detail.clear();
        // The press goes to the separator but the moves and the release go to the holder, so the
        // mouse capture must move to the holder for the drag to follow the pointer.
        md->uo_seperator->trigger("lbuttondown", {1, 2, 10});
        EXPECT_TRUE(md->ib_dragmode);
        EXPECT_EQ(runtime::captured(), md.get()) << "the drag goes on outside the separator";
        md->trigger("mousemove", {1, c.pointer, 10});
        EXPECT_EQ(md->uo_seperator->x(), c.separator);
        // The tree keeps a 5-unit gap before the separator, whatever width it had before the move.
        EXPECT_EQ(md->tv_1->width(), c.separator - treeX - 5);
        ASSERT_EQ(md->detail.size(), 1u);
        EXPECT_EQ(md->detail[0], (std::array<int, 3>{c.separator + 36, 2738 - c.separator - 38, 0}));
        md->trigger("lbuttonup", {0, c.pointer, 10});
        EXPECT_FALSE(md->ib_dragmode);
        EXPECT_EQ(runtime::captured(), nullptr);
        EXPECT_EQ(md->uo_seperator->x(), c.separator);
        ASSERT_EQ(md->detail.size(), 2u);
        EXPECT_EQ(md->detail[1], md->detail[0]) << "the release repeats the last move's layout";
    }

    // A release without a drag applies the layout again from where the separator stands.
    md->tv_1->resize(100, md->tv_1->height());
    md->detail.clear();
    md->trigger("lbuttonup", {0, 10, 10});
    EXPECT_EQ(md->uo_seperator->x(), 2674);
    EXPECT_EQ(md->tv_1->width(), 2674 - treeX - 5);
    EXPECT_EQ(md->detail, (std::vector<std::array<int, 3>>{{2710, 26, 0}}));

    // Too narrow for both limits: the right one wins.
    md->resize(100, 1216);
    md->uo_seperator->trigger("lbuttondown", {1, 2, 10});
    md->trigger("mousemove", {1, 50, 10});
    EXPECT_EQ(md->uo_seperator->x(), 100 - 32 - 32);
    md->trigger("lbuttonup", {0, 50, 10});
}

// The window size 3000 x 1400 becomes a holder of 2998 x 1398 and inner bottoms at 1396; the
// separator and tree keep their x and width, and the detail is told x 0, the whole width 2998 and
// height 1396.
TEST_F(RegistryBrowserTest, ResizingTheHolderChangesOnlyHeightsAndTellsTheDetailTheWholeWidth) {
    host_ = runtime::create<pakomo::w_a>("w_host");
    runtime::Ref<MasterDetail> md = host_->addControl<MasterDetail>("uo_md");
    host_->open();
    core_test::settle();
    md->uo_seperator->move(900, md->uo_seperator->y());
    md->tv_1->resize(700, md->tv_1->height());
    md->detail.clear();
    md->trigger("ue_w_resize", {3000, 1400});
    EXPECT_EQ(md->width(), 2998);
    EXPECT_EQ(md->height(), 1398);
    EXPECT_EQ(md->uo_seperator->x(), 900);
    EXPECT_EQ(md->tv_1->width(), 700);
    EXPECT_EQ(md->tv_1->height(), 1396 - md->tv_1->y());
    EXPECT_EQ(md->uo_seperator->height(), 1396 - md->uo_seperator->y());
    // The separator's line ends 8 units short of the separator's own bottom.
    EXPECT_EQ(md->uo_seperator->ln_1->endY(), 1396 - md->uo_seperator->y() - 8);
    EXPECT_EQ(md->detail, (std::vector<std::array<int, 3>>{{0, 2998, 1396}}));
}

// --- The key tree -------------------------------------------------------------------------------

TEST_F(RegistryBrowserTest, TheTreeStartsWithTheFourRootsAndOpensKeysOneLevelAtATime) {
    // Before any key is opened the roots have no child items, only the children flag, so the tree
    // is filled lazily.
    pakomo::uo_registry_view& view = openView();
    runtime::TreeView& tree = *view.tv_1;
    EXPECT_EQ(childLabels(tree, 0), (std::vector<std::string>{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                              "HKEY_LOCAL_MACHINE", "HKEY_USERS"}));
    runtime::TreeViewItem item;
    for (long h = tree.findItem(Navigation::Child, 0); h >= 1; h = tree.findItem(Navigation::Next, h)) {
        tree.getItem(h, item);
        EXPECT_TRUE(item.children) << item.label;
        EXPECT_FALSE(item.expandedOnce) << item.label;
        EXPECT_EQ(item.pictureIndex, 1);
        EXPECT_EQ(tree.findItem(Navigation::Child, h), -1) << item.label;
    }

    // The busy pointer is counted, not checked at one moment, because it is shown and taken down
    // within the expansion.
    const int hourglasses = runtime::Pointer::hourglassCount();
    const long regBrowse = open(tree, {"HKEY_CURRENT_USER", "Software", "RegBrowse"});
    EXPECT_GT(runtime::Pointer::hourglassCount(), hourglasses) << "while subkeys are read";
    // Children come sorted by name although SetUp created them as Gamma, Beta, Delta; only Beta
    // has the children flag, since only Beta has a subkey.
    EXPECT_EQ(childLabels(tree, regBrowse), (std::vector<std::string>{"Beta", "Delta", "Gamma"}));
    for (const auto& [label, expandable] :
         std::vector<std::pair<std::string, bool>>{{"Beta", true}, {"Delta", false}, {"Gamma", false}}) {
        tree.getItem(child(tree, regBrowse, label), item);
        EXPECT_EQ(item.children, expandable) << label;
        EXPECT_EQ(item.pictureIndex, 1) << label;
    }
    const long beta = child(tree, regBrowse, "Beta");
    EXPECT_EQ(view.fu_get_full_key(beta), "HKEY_CURRENT_USER\\Software\\RegBrowse\\Beta");
    EXPECT_EQ(view.fu_get_full_key(child(tree, 0, "HKEY_USERS")), "HKEY_USERS");

    // Opened again, a key shows what it got the first time, even when the registry changed since.
    ASSERT_TRUE(
        platform::Registry(*machine_).createKey(RegRoot::CurrentUser, "Software\\RegBrowse\\Alpha").ok());
    tree.collapseItem(regBrowse);
    tree.expandItem(regBrowse);
    EXPECT_EQ(childLabels(tree, regBrowse), (std::vector<std::string>{"Beta", "Delta", "Gamma"}));
    // Populating from a key that does not exist answers 0 and adds no children under Beta, whose
    // own children are still unread.
    EXPECT_EQ(view.fu_populate_subkey("HKEY_CURRENT_USER\\Software\\NoSuchKey", beta), 0);
    EXPECT_EQ(childLabels(tree, beta), std::vector<std::string>{});
}

// --- The value list -----------------------------------------------------------------------------

TEST_F(RegistryBrowserTest, SelectingAKeyListsItsValuesSortedByNameWithTheirPictures) {
    pakomo::uo_registry_view& view = openView();
    runtime::TreeView& tree = *view.tv_1;
    const long regBrowse = open(tree, {"HKEY_CURRENT_USER", "Software", "RegBrowse"});
    select(view, child(tree, regBrowse, "Beta"));

    // `is_full_key` holds the selected key's full path, with the root name first.
    EXPECT_EQ(view.is_full_key, "HKEY_CURRENT_USER\\Software\\RegBrowse\\Beta");
    // Rows keep the file's order; each item knows its row.
    ASSERT_EQ(view.ids_reg_values->rowCount(), 5);
    EXPECT_EQ(view.ids_reg_values->getItemString(1, "as_name"), "btext");
    const std::vector<Row> rows = listed(view);
    ASSERT_EQ(rows.size(), 5u);
    // Pictures: the DWORD and binary values show 1, the two string types and cquad show 2. DWORDs
    // show as 0x plus eight hex digits, strings in quotes, other data as comma-separated hex
    // bytes.
    const Row expected[] = {{"aword", "0x00000004", 1, 2},
                            {"btext", "\"b c\"", 2, 1},
                            {"cquad", "01,00,00,00,00,00,00,00", 2, 3},
                            {"dpath", "\"%TEMP%\"", 2, 4},
                            {"ebin", "ab,01", 1, 5}};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].label, expected[i].label);
        EXPECT_EQ(rows[i].data, expected[i].data);
        EXPECT_EQ(rows[i].picture, expected[i].picture);
        EXPECT_EQ(rows[i].row, expected[i].row);
    }
    // The library writes its output to a file in the temp folder; after the listing neither that
    // file nor its .txt copy may remain.
    EXPECT_EQ(tempFiles(), tempBefore_) << "neither the library's file nor its .txt copy is left";

    // A key without values; then one deleted since the tree was filled (the library fails).
    select(view, child(tree, regBrowse, "Gamma"));
    // A key with no values empties both the list and the row set left by the previous key.
    EXPECT_EQ(view.lv_1->totalItems(), 0);
    EXPECT_EQ(view.ids_reg_values->rowCount(), 0);
    select(view, child(tree, regBrowse, "Beta"));
    ASSERT_EQ(view.lv_1->totalItems(), 5);
    // Delta is deleted after the tree was filled, so its item still exists but the library fails
    // to read it; the list must then be empty, not keep Beta's five values.
    ASSERT_TRUE(
        platform::Registry(*machine_).deleteKey(RegRoot::CurrentUser, "Software\\RegBrowse\\Delta").ok());
    select(view, child(tree, regBrowse, "Delta"));
    EXPECT_EQ(view.is_full_key, "HKEY_CURRENT_USER\\Software\\RegBrowse\\Delta");
    EXPECT_EQ(view.lv_1->totalItems(), 0);
    EXPECT_EQ(tempFiles(), tempBefore_);
}

TEST_F(RegistryBrowserTest, TheListReportsItsSelectionAndGivesTheSelectedPositions) {
    pakomo::uo_registry_view& view = openView();
    runtime::TreeView& tree = *view.tv_1;
    select(view, open(tree, {"HKEY_CURRENT_USER", "Software", "RegBrowse", "Beta"}));
    ASSERT_EQ(view.lv_1->totalItems(), 5);

    // Element 1 is preset so the test can show that a call with nothing selected neither writes
    // nor grows the array.
    pakomo::unbounded_array<int32_t> rows;
    rows[1] = 99;
    EXPECT_EQ(view.fu_get_selected_values(rows), 0);
    EXPECT_EQ(rows.get(1), 99);
    EXPECT_EQ(rows.upperbound(), 1);

    reported_.clear();
    // One report per newly selected item, so two Ctrl-clicks give two true reports.
    selectItems(*view.lv_1, {2, 5});
    EXPECT_EQ(reported_, (std::vector<bool>{true, true}));
    rows[3] = 7;
    // Answers the count of selected list positions and writes them from element 1 on, in list
    // order: positions 2 and 5, which are btext and ebin.
    EXPECT_EQ(view.fu_get_selected_values(rows), 2);
    EXPECT_EQ(rows.get(1), 2);
    EXPECT_EQ(rows.get(2), 5);
    EXPECT_EQ(rows.get(3), 7) << "elements beyond the count are left alone";

    reported_.clear();
    view.lv_1->tree()->clearSelection();
    core_test::settle();
    // Clearing two selected items reports twice, each time false.
    EXPECT_EQ(reported_, (std::vector<bool>{false, false})) << "every change is reported";
}

TEST_F(RegistryBrowserTest, TheListIsPlacedWhereTheDetailAreaLies) {
    pakomo::uo_registry_view& view = openView();
    runtime::ListView& list = *view.lv_1;
    // The list is placed first so the effect of a zero x and zero height can be seen.
    list.move(1029, 0);
    list.resize(1563, 1204);
    // With x 0 the list keeps its x and its right edge lands at 2000, giving width 2000 - 1029 =
    // 971; height 0 keeps the height. A nonzero x and height are applied as given.
    view.trigger("ue_detail_resize", {0, 2000, 0});
    EXPECT_EQ(list.x(), 1029);
    EXPECT_EQ(list.width(), 971);
    EXPECT_EQ(list.height(), 1204);
    view.trigger("ue_detail_resize", {1100, 900, 1000});
    EXPECT_EQ(list.x(), 1100);
    EXPECT_EQ(list.width(), 900);
    EXPECT_EQ(list.height(), 1000);
}

// --- The browser --------------------------------------------------------------------------------

struct Pasted {
    // The six arguments of `ue_paste_from_regview`: root code, key below the root, value name,
    // data, type code, and whether this is the first selected value.
    int root;
    std::string key, name, data;
    int type;
    bool first;
    friend bool operator==(const Pasted&, const Pasted&) = default;
};
std::ostream& operator<<(std::ostream& out, const Pasted& p) {
    return out << "{" << p.root << ", " << p.key << ", " << p.name << ", " << p.data << ", " << p.type << ", "
               << p.first << "}";
}

// A window that edits registry entries: it opens the browser and receives the values.
class Opener : public pakomo::w_a {
public:
    // With `receives` false the window has no `ue_paste_from_regview` handler, which the test uses
    // to show that pasting to such an opener is harmless.
    explicit Opener(bool receives = true) : w_a("w_regkey_editor") {
        if (!receives) return;
        on("ue_paste_from_regview", [this](Args a) {
            pasted.push_back({static_cast<int>(a[0].toInt()), a[1].toText(), a[2].toText(), a[3].toText(),
                              static_cast<int>(a[4].toInt()), a[5].toBool()});
            return Value();
        });
    }
    std::vector<Pasted> pasted;
};

// Tests of the browser window opened by name, with an `Opener` registered as the window that
// opened it.
class BrowserTest : public RegistryBrowserTest {
protected:
    // Opens the browser by name from `opener`, acts in it once it is up, and answers after it closed.
    void browse(Opener& opener, std::function<void(pakomo::w_registry_view&)> act) {
        // The browser finds its opener through slot 1 of `g_str_pass.window`, so it must be set
        // before the browser is created.
        application().g_str_pass.window[1] = runtime::Ref<runtime::Window>(&opener);
        bool acted = false;
        // `open()` returns only after the browser closed, so the test's actions run from a
        // zero-interval timer inside that event loop; it waits until no runtime events are pending
        // and a browser window is open, then acts once and stops.
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act, &acted] {
            if (runtime::EventQueue::pendingCount() > 0) return;
            for (runtime::Window* w : runtime::Window::openWindows()) {
                if (w->className() != "w_registry_view" || !w->isOpen()) continue;
                timer->stop();
                timer->deleteLater();
                acted = true;
                act(dynamic_cast<pakomo::w_registry_view&>(*w));
                return;
            }
        });
        timer->start();
        runtime::Ref<runtime::Object> browser = runtime::createByName("w_registry_view");
        ASSERT_TRUE(browser);
        dynamic_cast<runtime::Window&>(*browser).open();
        // False when the browser closed or never opened before the timer found it, so `act` never
        // ran.
        EXPECT_TRUE(acted);
    }
    // Opens the keys, selects the last one and the list items at the positions.
    static void choose(pakomo::w_registry_view& w, const std::vector<std::string>& path,
                       const std::vector<int>& items) {
        // Selecting the key fills the list before the items are selected; the selection then
        // enables Paste.
        select(*w.uo_1, open(*w.uo_1->tv_1, path));
        selectItems(*w.uo_1->lv_1, items);
    }
    static void paste(pakomo::w_registry_view& w) {
        // Paste is clicked only when enabled, so a test fails if no selection was reported.
        EXPECT_TRUE(w.cb_1->enabled());
        w.cb_1->click();
    }
};

TEST_F(BrowserTest, PasteHandsTheSelectedValuesToTheOpenerInListOrder) {
    runtime::Ref<Opener> opener = runtime::create<Opener>();
    opener->open();
    // Kept outside the browser to show that the row set is released when the browser closes.
    runtime::Ref<pakomo::u_ds_registry_values> values;
    browse(*opener, [&values](pakomo::w_registry_view& w) {
        values = w.uo_1->ids_reg_values;
        EXPECT_EQ(w.title(), "Registry");
        EXPECT_EQ(w.fw_get_helptopic(), 30);
        EXPECT_EQ(w.cb_1->text(), "&Paste");
        EXPECT_FALSE(w.cb_1->enabled());
        EXPECT_EQ(w.uo_1->lv_1->totalColumns(), 2);
        // The control fills the window's resize size less 2 each way, and 100 more in height for
        // the buttons below it.
        EXPECT_EQ(w.uo_1->width(), w.ii_resize_width - 2) << "laid out when it was shown";
        EXPECT_EQ(w.uo_1->height(), w.ii_resize_height - 100 - 2);
        EXPECT_EQ(testing_support::clippedTexts(w.widget()), std::vector<std::string>{});
        EXPECT_EQ(testing_support::accessKeyClashes(w.widget()), std::vector<std::string>{});
        choose(w, {"HKEY_CURRENT_USER", "Software", "RegBrowse", "Beta"}, {1, 2, 3, 4});
        fs::path artefacts = testing_support::artefactFolder("authoring");
        fs::create_directories(artefacts);
        w.widget()->grab().save(QString::fromStdString((artefacts / "registry-browser.png").string()));
        paste(w);
    });
    // Paste closes the browser with button code 1, the same code OK gives; Cancel gives 2.
    EXPECT_EQ(application().g_str_pass.button_clicked, 1);
    EXPECT_FALSE(values) << "the values' row set goes with the browser";
    // The value of type 255 (cquad) is not pasted; the data comes without the list's quotes.
    EXPECT_EQ(opener->pasted,
              (std::vector<Pasted>{{2, "Software\\RegBrowse\\Beta", "aword", "0x00000004", 4, true},
                                   {2, "Software\\RegBrowse\\Beta", "btext", "b c", 1, false},
                                   {2, "Software\\RegBrowse\\Beta", "dpath", "%TEMP%", 2, false}}));
    opener->close();
}

TEST_F(BrowserTest, RootsGiveTheirCodeAndTheKeyBelowThemAndOnlyTheFirstSelectedValueCarriesTrue) {
    runtime::Ref<Opener> opener = runtime::create<Opener>();
    opener->open();
    struct Case {
        std::vector<std::string> path;
        std::vector<int> items;
        std::vector<Pasted> expected;
    };
    // HKEY_CURRENT_USER gives root code 2 and HKEY_LOCAL_MACHINE 3; a value on the root itself
    // comes with an empty key.
    const std::vector<Case> cases = {
        {{"HKEY_CURRENT_USER"}, {1}, {{2, "", "rootvalue", "r", 1, true}}},
        {{"HKEY_LOCAL_MACHINE", "Software", "RegBrowse", "Deep"},
         {1},
         {{3, "Software\\RegBrowse\\Deep", "v", "x", 1, true}}},
        // A value that is never pasted comes first: it was the first, so no call carries true.
        {{"HKEY_CURRENT_USER", "Software", "RegBrowse", "Beta"},
         {3, 5},
         {{2, "Software\\RegBrowse\\Beta", "ebin", "ab,01", 3, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.back());
        opener->pasted.clear();
        browse(*opener, [&](pakomo::w_registry_view& w) {
            choose(w, c.path, c.items);
            paste(w);
        });
        EXPECT_EQ(opener->pasted, c.expected);
    }
    opener->close();
}

TEST_F(BrowserTest, NothingIsPastedOnCancelWithoutAKeyOrToAnOpenerWithoutTheEvent) {
    runtime::Ref<Opener> opener = runtime::create<Opener>();
    opener->open();
    browse(*opener, [](pakomo::w_registry_view& w) {
        choose(w, {"HKEY_CURRENT_USER", "Software", "RegBrowse", "Beta"}, {1});
        // Cancel with a value selected ends with code 2 and pastes nothing.
        w.cb_2->click();
    });
    EXPECT_EQ(application().g_str_pass.button_clicked, 2);
    // OK with no key selected ends with code 1 but pastes nothing.
    browse(*opener, [](pakomo::w_registry_view& w) { w.trigger("ue_ok"); });
    EXPECT_EQ(application().g_str_pass.button_clicked, 1);
    EXPECT_TRUE(opener->pasted.empty());

    runtime::Ref<Opener> deaf = runtime::create<Opener>(false);
    deaf->open();
    // The opener has no handler for the paste event, yet Paste still closes the browser with code
    // 1.
    browse(*deaf, [](pakomo::w_registry_view& w) {
        choose(w, {"HKEY_CURRENT_USER", "Software", "RegBrowse", "Beta"}, {1, 2});
        paste(w);
    });
    EXPECT_EQ(application().g_str_pass.button_clicked, 1);
    deaf->close();
    opener->close();
}

// Its Help button opens the browser's own topic and leaves the browser open.
TEST_F(BrowserTest, HelpOpensItsTopic) {
    runtime::Ref<Opener> opener = runtime::create<Opener>();
    opener->open();
    // Empties the help log so that only the request made by the Help button is counted after the
    // browser closes.
    takeHelp();
    browse(*opener, [](pakomo::w_registry_view& w) {
        EXPECT_EQ(w.cb_3->text(), "&Help");
        w.cb_3->click();
        core_test::settle();
        EXPECT_TRUE(w.isOpen());
        // Help leaves the browser open, so it is cancelled to let `browse` return.
        w.cb_2->click();
    });
    const std::vector<runtime::HelpRequest> help = takeHelp();
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].command, runtime::HelpCommand::Topic);
    EXPECT_EQ(help[0].topic, 30);
    opener->close();
}

TEST_F(BrowserTest, PasteFollowsTheListsReportedSelection) {
    runtime::Ref<Opener> opener = runtime::create<Opener>();
    opener->open();
    browse(*opener, [](pakomo::w_registry_view& w) {
        runtime::ListView& list = *w.uo_1->lv_1;
        // An empty position list selects the key only, which leaves Paste disabled.
        choose(w, {"HKEY_CURRENT_USER", "Software", "RegBrowse", "Beta"}, {});
        EXPECT_FALSE(w.cb_1->enabled());
        selectItems(list, {2});
        EXPECT_TRUE(w.cb_1->enabled());
        // Another item selected on its own keeps Paste enabled; only an empty selection disables
        // it.
        selectItems(list, {4});
        EXPECT_TRUE(w.cb_1->enabled());
        list.tree()->clearSelection();
        core_test::settle();
        EXPECT_FALSE(w.cb_1->enabled());
        // Another key's values replace the selected ones.
        selectItems(list, {1});
        EXPECT_TRUE(w.cb_1->enabled());
        // `Navigation::Current` answers the selected tree item, Beta; selecting its parent lists
        // RegBrowse's values, which clears the list selection and disables Paste.
        const long beta = w.uo_1->tv_1->findItem(Navigation::Current, 0);
        select(*w.uo_1, w.uo_1->tv_1->findItem(Navigation::Parent, beta));
        EXPECT_FALSE(w.cb_1->enabled());
        w.cb_2->click();
    });
    opener->close();
}

// OK and Cancel (numbered 1 and 2), then the tree and the list of the browser (10, within it
// 10 and 30), then Help (11); "&Paste" only once values are selected.
TEST_F(BrowserTest, TabGoesThroughTheButtonsTheTreeTheListAndHelpByTheirNumbers) {
    runtime::Ref<Opener> opener = runtime::create<Opener>();
    opener->open();
    browse(*opener, [](pakomo::w_registry_view& w) {
        // cb_1 is missing from the first walk because a disabled Paste button is no tab stop; the
        // control's tree and list come between Cancel and Help.
        EXPECT_EQ(dialogs_test::tabStops(w), (std::vector<std::string>{"cb_2", "uo_1.tv_1", "uo_1.lv_1", "cb_3"}));
        choose(w, {"HKEY_CURRENT_USER", "Software", "RegBrowse", "Beta"}, {1});
        EXPECT_EQ(dialogs_test::tabStops(w),
                  (std::vector<std::string>{"cb_1", "cb_2", "uo_1.tv_1", "uo_1.lv_1", "cb_3"}));
        w.cb_2->click();
    });
    opener->close();
}

}  // namespace
