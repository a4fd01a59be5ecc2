// Registry entries typed by hand on the project window's registry tab, with real keys and clicks:
// in the example product one entry of each type the tab offers, its component, root and type
// chosen from the cells' drop-downs, some by mouse and the others by keyboard (the arrow keys,
// first letters, Alt+Down and F4 with Enter, Tab from each list to the next column), key, value
// name and data typed. Saved, built and installed by Setup, the machine's hive holds every value
// with its type and data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "core/ChooserPlaces.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "setup/ProcessDriver.h"

namespace {

namespace fs = std::filesystem;
using platform::RegRoot;

// Where the registry tab shows its entries in the frame's client area: the middle of each row; the
// list's left and right edges, and the line of its headings above their texts, where the columns'
// borders show. The columns follow what the entries hold, so their borders are looked for there.
constexpr int firstRow = 117, rowHeight = 23;
constexpr int listLeft = 17, listRight = 611, headingsY = 86;
enum Column { ComponentColumn, RootColumn, KeyColumn, NameColumn, TypeColumn, DataColumn };
// The component list opens below its cell; a fixed list opens with its chosen entry over the cell.
constexpr double componentFirst = 21, componentStep = 14.5, fixedStep = 22.2;

enum class By { Mouse, Keyboard };

struct Entry {
    By by;
    int component;  // 1 Program, 2 Documents: the entry of the component list ("(none)" is 0)
    RegRoot root;
    uint32_t type;
    std::string data;
    std::vector<uint8_t> bytes;  // as Setup writes them
    // The keys that choose the component, root and type from a new entry's (the component of the
    // entry clicked, HKEY_CURRENT_USER, REG_SZ), each ending on the list's cell; none: first letters.
    std::string componentKeys, rootKeys, typeKeys;
};

std::vector<uint8_t> text(const std::string& s) {
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

const char* const typeNames[] = {"REG_NONE",
                                 "REG_SZ",
                                 "REG_EXPAND_SZ",
                                 "REG_BINARY",
                                 "REG_DWORD",
                                 "REG_DWORD_BIG_ENDIAN",
                                 "REG_LINK",
                                 "REG_MULTI_SZ",
                                 "REG_RESOURCE_LIST",
                                 "REG_FULL_RESOURCE_DESCRIPTOR",
                                 "REG_RESOURCE_REQUIREMENTS_LIST"};

// Rows 2 on, below the example product's own entry.
const std::vector<Entry> entries = {
    {By::Mouse, 2, RegRoot::ClassesRoot, 0, "00", {0x00}, "", "", ""},
    {By::Mouse, 1, RegRoot::Users, 2, "%SystemRoot%\\RUX", text("%SystemRoot%\\RUX"), "", "", ""},
    {By::Mouse, 2, RegRoot::LocalMachine, 5, "0x01020304", {0x01, 0x02, 0x03, 0x04}, "", "", ""},
    {By::Mouse, 1, RegRoot::CurrentUser, 7, "61,00,62,00,00", {0x61, 0x00, 0x62, 0x00, 0x00}, "", "", ""},
    {By::Mouse, 2, RegRoot::ClassesRoot, 9, "09", {0x09}, "", "", ""},
    // Home, End and the arrows in a list opened by Alt+Down or F4, Enter taking the entry; arrows,
    // Home and End in a closed list; first letters in either, in the component's edit line too.
    {By::Keyboard, 1, RegRoot::LocalMachine, 4, "0x0000002a", {0x2a, 0x00, 0x00, 0x00},
     "alt+Down Home Down Return", "Down", ""},
    {By::Keyboard, 2, RegRoot::Users, 3, "de,ad,be,ef", {0xde, 0xad, 0xbe, 0xef}, "F4 End Return", "",
     "F4 Down Down Return"},
    {By::Keyboard, 1, RegRoot::ClassesRoot, 6, "0a,0b", {0x0a, 0x0b}, "", "Up", "Down Down Down Down Down"},
    {By::Keyboard, 2, RegRoot::CurrentUser, 8, "08", {0x08}, "", "", ""},
    {By::Keyboard, 2, RegRoot::LocalMachine, 10, "0a", {0x0a}, "alt+Down End Return", "alt+Down Down Return",
     "F4 End Return"},
    {By::Keyboard, 1, RegRoot::Users, 1, "Typed by hand", text("Typed by hand"), "F4 Home Down Return", "End",
     "alt+Down Down Up Return"},
};
// The first letters typed where an entry above has none of its keys: the component's name, the
// root's and the type's.
const char* const componentLetters[] = {"", "Pro", "Doc"};

std::string keyOf(size_t i) { return "Software\\RUX Test\\Entry " + std::to_string(i + 2); }
std::string nameOf(size_t i) { return "Value " + std::to_string(i + 2); }

class RegistryTabProcess : public e2e_test::AuthoringProcess {
protected:
    RegistryTabProcess() { artefacts = "registry-tab-process"; }

    int rowY(int row) const { return firstRow + rowHeight * (row - 1); }

    // The left end of each column shown, from the list's left edge: the grey lines a pixel wide
    // between the headings.
    std::vector<int> columnStarts() {
        const QImage shot = ui.screenshot(frame);
        auto grey = [&shot](int x) { return qGray(shot.pixel(x, headingsY)); };
        std::vector<int> starts{listLeft};
        for (int x = listLeft + 2; x < listRight - 1; ++x)
            if (grey(x) < 200 && grey(x - 1) >= 200 && grey(x + 1) >= 200) starts.push_back(x);
        return starts;
    }
    static int columnEnd(const std::vector<int>& starts, Column c) {
        return static_cast<size_t>(c) + 1 < starts.size() ? starts[static_cast<size_t>(c) + 1] : listRight;
    }
    // The middle of a column's part in sight, and its drop-down arrow at its right end.
    struct Place {
        int middle = 0, arrow = 0;
    };
    Place place(Column c) {
        const std::vector<int> starts = columnStarts();
        if (static_cast<size_t>(c) >= starts.size()) {
            ADD_FAILURE() << "column " << c << " is out of sight";
            return {};
        }
        const int end = columnEnd(starts, c);
        return {(starts[static_cast<size_t>(c)] + end) / 2, end - 8};
    }

    // A new entry through the registry's menu (right click on a root, Add): it comes last, its key
    // chosen.
    void addEntry() {
        screenShot = ui.screenshot(root());
        rightClick(frame, QPoint(place(RootColumn).middle, rowY(2)));
        ASSERT_TRUE(screenChanged()) << "no menu came";
        ui.keys("a");
        settle();
    }
    // A drop-down cell's list opened by a click on the cell and one on its arrow, and the entry
    // `offset` below the cell's middle clicked. The columns are looked for again once the cell is
    // current: the text left before may have widened one, and a cell partly out of sight is
    // scrolled into view.
    void pick(Column c, int y, int offset) {
        ui.click(frame, QPoint(place(c).middle, y));
        settle();
        const Place at = place(c);
        screenShot = ui.screenshot(root());
        ui.click(frame, QPoint(at.arrow, y));
        ASSERT_TRUE(screenChanged()) << "the list did not open";
        ui.click(frame, QPoint(at.middle, y + offset));
        settle();
    }
    // Keys given in a list cell, or else the first letters of the entry wanted.
    void listKeys(const std::string& keys, const std::string& letters) {
        if (!keys.empty()) ui.keys(keys);
        else ui.type(letters);
        settle();
    }

    // Key and value name typed, component, root and type chosen from their lists by mouse; Tab on
    // to the data, which may lie out of sight at the frame's size, and from it Shift+Tab back to the
    // entry's component, which brings the list back to its left end.
    void byMouse(const Entry& e, int row, size_t i) {
        const int y = rowY(row);
        ui.type(keyOf(i));
        ui.keys("Tab");
        ui.type(nameOf(i));
        ASSERT_NO_FATAL_FAILURE(
            pick(ComponentColumn, y, static_cast<int>(componentFirst + componentStep * e.component)));
        const int rootIndex = static_cast<int>(e.root) - 1;
        ASSERT_NO_FATAL_FAILURE(pick(RootColumn, y, static_cast<int>(fixedStep * (rootIndex - 1))));
        ASSERT_NO_FATAL_FAILURE(pick(TypeColumn, y, static_cast<int>(fixedStep * (static_cast<int>(e.type) - 1))));
        ui.keys("Tab");
        settle();
        ui.type(e.data);
        ui.keys("shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab");
        settle();
    }

    // Key, value name, type, data; Shift+Tab from the data back to the entry's component (Tab would
    // go on past the list), then Tab to its root, and on to its key.
    void byKeyboard(const Entry& e, size_t i) {
        ui.type(keyOf(i));
        ui.keys("Tab");
        ui.type(nameOf(i));
        ui.keys("Tab");
        listKeys(e.typeKeys, typeNames[e.type]);
        ui.keys("Tab");
        ui.type(e.data);
        ui.keys("shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab");
        settle();
        listKeys(e.componentKeys, componentLetters[e.component]);
        ui.keys("Tab");
        listKeys(e.rootKeys, std::string(platform::rootName(e.root)));
        ui.keys("Tab");
        settle();
    }
};

TEST_F(RegistryTabProcess, EntriesOfEveryRootAndTypeMadeByHandAreWhatSetupWrites) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openProduct());
    ui.keys("alt+r");
    settle();
    keep(frame, "01-registry");

    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        SCOPED_TRACE(keyOf(i));
        ASSERT_NO_FATAL_FAILURE(addEntry());
        if (e.by == By::Mouse) ASSERT_NO_FATAL_FAILURE(byMouse(e, static_cast<int>(i) + 2, i));
        else ASSERT_NO_FATAL_FAILURE(byKeyboard(e, i));
        settle();
        keep(frame, (i < 8 ? "0" : "") + std::to_string(i + 2) + "-entry-" + typeNames[e.type]);
    }

    ui.keys("alt+s");
    for (int i = 0; i < 100 && query("SELECT COUNT(*) FROM REGKEYS WHERE PRODID = 1")[0].value_or("") !=
                                   std::to_string(entries.size() + 1);
         ++i)
        ::usleep(100000);
    keep(frame, "20-saved");
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        SCOPED_TRACE(keyOf(i));
        const runtime::SqlRow row = query("SELECT PROGGRPID, ROOTKEY, VALUENAME, VALUETYPE, REGDATA FROM REGKEYS "
                                          "WHERE PRODID = 1 AND REGKEY = '" + keyOf(i) + "'");
        ASSERT_EQ(row.size(), 5u) << "the entry was not saved";
        EXPECT_EQ(row[0].value_or(""), std::to_string(e.component));
        EXPECT_EQ(row[1].value_or(""), std::to_string(static_cast<int>(e.root)));
        EXPECT_EQ(row[2].value_or(""), nameOf(i));
        EXPECT_EQ(row[3].value_or(""), std::to_string(e.type));
        EXPECT_EQ(row[4].value_or(""), e.data);
    }
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "the project window did not close";

    ASSERT_NO_FATAL_FAILURE(build(e2e_test::chooserItem(0), "21-built"));
    ASSERT_NO_FATAL_FAILURE(runSetup());
    platform::Registry hive(platform::Machine::openAt(machine).value());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        SCOPED_TRACE(keyOf(i));
        auto value = hive.queryValue(e.root, keyOf(i), nameOf(i));
        ASSERT_TRUE(value.ok()) << platform::rootName(e.root) << "\\" << keyOf(i) << " is not in the hive";
        EXPECT_EQ(value.value().type, e.type);
        EXPECT_EQ(value.value().data, e.bytes);
    }
}

}  // namespace
