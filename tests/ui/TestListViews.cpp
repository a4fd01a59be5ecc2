// List and tree views: sort through the sort event with comparisons that are not strict, item
// deletion, label editing, and the tree's inserts, deletions and expansion.
#include "runtime/ui/KeyboardPointer.h"
#include "runtime/ui/ListView.h"
#include "runtime/ui/Pictures.h"
#include "runtime/ui/Window.h"
#include "runtime/ui/detail/UiHelpers.h"
#include "support/TempFolder.h"
#include "support/TestEnvironment.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace runtime;

namespace {

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_test::application();
        window = create<Window>("w_views");
        list = window->addControl<ListView>("lv_1");
        list->resize(1500, 800);
        tree = window->addControl<TreeView>("tv_1");
        tree->move(1600, 0);
        tree->resize(1000, 800);
        window->open();
        ui_test::settle();
    }
    void TearDown() override {
        if (window) window->close();
        ui_test::settle();
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (int i = 1; i <= list->totalItems(); ++i) {
            ListViewItem item;
            list->getItem(i, item);
            out.push_back(item.label);
        }
        return out;
    }
    Ref<Window> window;
    Ref<ListView> list;
    Ref<TreeView> tree;
};

struct SortCase {
    const char* name;
    int sortType;  // 1 ascending, 2 descending (the comparison's sign flips)
    int items;
    int distinctKeys;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class ListSort : public ViewsTest, public ::testing::WithParamInterface<SortCase> {};

// The comparison of the file lists answers 1 for equal keys, and with the sign flipped for a
// descending sort it answers "less" both ways: the sort must still end with every item, ordered.
TEST_P(ListSort, SortEventWithANonStrictComparisonKeepsEveryItemInOrder) {
    const SortCase& c = GetParam();
    for (int i = 0; i < c.items; ++i) {
        ListViewItem item;
        int key = (i * 7919) % c.distinctKeys;
        item.label = "k" + std::to_string(1000 + key) + "#" + std::to_string(i);
        item.data = key;
        list->addItem(item);
    }
    int calls = 0;
    list->on("sort", [&](Args a) {
        ++calls;
        ListViewItem x, y;
        list->getItem(static_cast<int>(a[0].toInt()), x);
        list->getItem(static_cast<int>(a[1].toInt()), y);
        int r = x.data.toInt() < y.data.toInt() ? -1 : 1;  // equal keys: 1
        return Value(c.sortType == 2 ? -r : r);
    });
    EXPECT_EQ(list->sort(ListView::SortType::UserDefined, 1), 1);
    if (c.items > 1) {
        EXPECT_GT(calls, 0);
    }
    ASSERT_EQ(list->totalItems(), c.items);
    std::vector<int64_t> keys;
    std::vector<std::string> seen = labels();
    for (int i = 1; i <= c.items; ++i) {
        ListViewItem item;
        list->getItem(i, item);
        keys.push_back(item.data.toInt());
        EXPECT_EQ(item.label.substr(1, 4), std::to_string(1000 + item.data.toInt()));  // data moved with its item
    }
    if (c.sortType == 1)
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    else
        EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());  // no item lost or doubled
}

INSTANTIATE_TEST_SUITE_P(ListViews, ListSort,
                         ::testing::Values(SortCase{"ascendingManyEqual", 1, 300, 5},
                                           SortCase{"descendingManyEqual", 2, 300, 5},
                                           SortCase{"allEqual", 2, 64, 1}, SortCase{"distinct", 1, 50, 50},
                                           SortCase{"single", 2, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewsTest, ColumnsItemsDeletionAndLabelEditing) {
    EXPECT_EQ(list->addColumn("Name", Alignment::Left, 800), 1);
    EXPECT_EQ(list->addColumn("Size", Alignment::Right, 400), 2);
    for (const char* name : {"setup.exe", "readme.txt", "data.cab"}) {
        int i = list->addItem(name, 0);
        list->setItem(i, 2, std::to_string(i * 100));
    }
    std::string size;
    ASSERT_EQ(list->getItem(2, 2, size), 1);
    EXPECT_EQ(size, "200");
    EXPECT_EQ(list->getItem(4, 1, size), -1);

    std::vector<int> deleted;
    list->on("deleteitem", [&](Args a) {
        deleted.push_back(static_cast<int>(a[0].toInt()));
        return Value();
    });
    EXPECT_EQ(list->deleteItem(1), 1);
    EXPECT_EQ(deleted, std::vector<int>{1});
    EXPECT_EQ(labels(), (std::vector<std::string>{"readme.txt", "data.cab"}));
    ASSERT_EQ(list->getItem(1, 2, size), 1);
    EXPECT_EQ(size, "200");  // column texts moved up with their item

    // endlabeledit answering 1 keeps the old label.
    std::vector<std::string> edits;
    list->on("endlabeledit", [&](Args a) {
        edits.push_back(a[1].toText());
        return Value(a[1].toText().empty() ? 1 : 0);
    });
    list->setEditLabels(true);
    for (const char* typed : {"notes.txt", ""}) {
        ASSERT_EQ(list->editLabel(1), 1);
        auto* editor = list->tree()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        ui_test::settle();
    }
    EXPECT_EQ(edits, (std::vector<std::string>{"notes.txt", ""}));
    EXPECT_EQ(labels().front(), "notes.txt");

    list->tree()->clearSelection();
    std::vector<std::pair<int, bool>> changes;
    list->on("itemchanged", [&](Args a) {
        changes.emplace_back(static_cast<int>(a[0].toInt()), a[4].toBool());
        return Value();
    });
    list->setExtendedSelect(true);
    list->tree()->topLevelItem(0)->setSelected(true);
    list->tree()->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(list->totalSelected(), 2);
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}}));
    EXPECT_EQ(list->sort(ListView::SortType::Ascending, 1), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"data.cab", "notes.txt"}));
}

// A label edited in place is one line: text of several lines pasted into it comes without its
// line breaks, in the list (report and large icons) and in the tree.
TEST_F(ViewsTest, ALabelTakesPastedLinesOnOneLine) {
    std::vector<std::string> edits;
    auto ended = [&](Args a) {
        edits.push_back(a[1].toText());
        return Value();
    };
    list->addColumn("Name", Alignment::Left, 800);
    list->addItem("first", 0);
    list->setEditLabels(true);
    list->on("endlabeledit", ended);
    const long item = tree->insertItemLast(0, "first", 0);
    tree->setEditLabels(true);
    tree->on("endlabeledit", ended);
    const std::pair<const char*, std::function<int()>> views[] = {
        {"report", [&] { return list->editLabel(1); }},
        {"large icons", [&] { return list->setView(ListView::View::LargeIcon), list->editLabel(1); }},
        {"tree", [&] { return tree->editLabel(item); }},
    };
    for (const auto& [name, edit] : views) {
        SCOPED_TRACE(name);
        edits.clear();
        QApplication::clipboard()->setText(QString::fromUtf8("Lines\n") + QString::fromUtf8(name) + "\n");
        ASSERT_EQ(edit(), 1);
        QWidget* view = std::string(name) == "tree" ? static_cast<QWidget*>(tree->tree()) : list->widget();
        auto* editor = view->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        editor->paste();
        const std::string oneLine = std::string("Lines ") + name;
        EXPECT_EQ(editor->text().toStdString(), oneLine);
        QTest::keyClick(editor, Qt::Key_Return);
        ui_test::settle();
        EXPECT_EQ(edits, std::vector<std::string>{oneLine});
    }
}

TEST_F(ViewsTest, SmallPicturesColumnClicksAndRightClicks) {
    testing_support::TempFolder folder;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    std::string file = (folder.path() / "file.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(file)));
    EXPECT_EQ(list->addSmallPicture(file), 1);
    EXPECT_EQ(list->addSmallPicture((folder.path() / "missing.png").string()), 2);
    list->addColumn("Name", Alignment::Left, 800);
    list->addColumn("Size", Alignment::Right, 400);
    EXPECT_EQ(list->addItem("setup.exe", 1), 1);
    EXPECT_EQ(list->addItem("readme.txt", 2), 2);
    EXPECT_EQ(list->addItem("data.cab", 0), 3);
    QTreeWidget* t = list->tree();
    EXPECT_FALSE(t->topLevelItem(0)->icon(0).isNull());
    EXPECT_TRUE(t->topLevelItem(1)->icon(0).pixmap(16, 16).isNull());  // a missing file draws nothing
    EXPECT_TRUE(t->topLevelItem(2)->icon(0).isNull());
    ListViewItem item;
    ASSERT_EQ(list->getItem(1, item), 1);
    EXPECT_EQ(item.pictureIndex, 1);
    item.pictureIndex = 0;
    ASSERT_EQ(list->setItem(1, item), 1);
    EXPECT_TRUE(t->topLevelItem(0)->icon(0).isNull());

    std::vector<std::string> log;
    list->on("columnclick", [&](Args a) {
        log.push_back("columnclick " + a[0].toText());
        return Value();
    });
    list->on("rightclicked", [&](Args a) {
        log.push_back("rightclicked " + a[0].toText());
        return Value();
    });
    QHeaderView* header = t->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(1) + 5, header->height() / 2));
    QRect second = t->visualItemRect(t->topLevelItem(1));
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, second.center());
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, QPoint(5, t->viewport()->height() - 2));
    EXPECT_EQ(log, (std::vector<std::string>{"columnclick 2", "rightclicked 2", "rightclicked -1"}));
}

// Shift+F10 and the Menu key are the keyboard's right click: on the current item, with the menu's
// place beside that item, not at the mouse. Under X the Menu key also comes as a keyboard
// context-menu event, in either order; the pair is one right click.
TEST_F(ViewsTest, TheKeyboardRightClicksTheCurrentItemAndPlacesTheMenuBesideIt) {
    list->addColumn("Name", Alignment::Left, 800);
    for (const char* label : {"setup.exe", "readme.txt", "data.cab"}) list->addItem(label, 0);
    const long first = tree->insertItemLast(0, "Main", 0);
    const long second = tree->insertItemLast(0, "Tools", 0);
    std::vector<std::string> log;
    std::optional<QPoint> placed;
    for (Control* c : {static_cast<Control*>(list.get()), static_cast<Control*>(tree.get())})
        c->on("rightclicked", [&, c](Args a) {
            log.push_back(c->name() + " " + a[0].toText());
            placed = keyboardPointer();
            return Value();
        });
    QTreeWidget* lt = list->tree();
    QTreeWidget* tt = static_cast<QTreeWidget*>(tree->widget());
    lt->setCurrentItem(lt->topLevelItem(1));
    tt->setCurrentItem(tt->topLevelItem(1));
    const std::string expected[] = {"lv_1 2", "tv_1 " + std::to_string(second)};
    ASSERT_NE(first, second);
    struct Press {
        const char* name;
        std::function<void(QWidget*)> press;
    };
    const Press presses[] = {
        {"Shift+F10", [](QWidget* w) { QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier); }},
        {"Menu key", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Menu); }},
        {"event, then key",
         [](QWidget* w) {
             QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
             QApplication::sendEvent(w, &e);
             QTest::keyClick(w, Qt::Key_Menu);
         }},
        {"key, then event",
         [](QWidget* w) {
             QTest::keyClick(w, Qt::Key_Menu);
             QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
             QApplication::sendEvent(w, &e);
         }},
    };
    for (const Press& p : presses) {
        int i = 0;
        for (QTreeWidget* view : {lt, tt}) {
            SCOPED_TRACE(std::string(p.name) + " on " + expected[i]);
            QCursor::setPos(view->mapToGlobal(QPoint(-50, -50)));  // the mouse far from the items
            log.clear();
            placed.reset();
            view->setFocus();
            p.press(view);
            ui_test::settle();
            EXPECT_EQ(log, std::vector<std::string>{expected[i]});
            ASSERT_TRUE(placed.has_value());
            const QRect item = view->visualItemRect(view->topLevelItem(1));
            EXPECT_TRUE(item.contains(view->viewport()->mapFromGlobal(*placed)))
                << "the menu goes to " << placed->x() << "," << placed->y();
            ++i;
        }
    }
    // A mouse press afterwards is the mouse's own: the keyboard's place is gone.
    setKeyboardPointer(QPoint(3, 3));
    QTest::mouseClick(lt->viewport(), Qt::RightButton, {}, lt->visualItemRect(lt->topLevelItem(0)).center());
    EXPECT_FALSE(keyboardPointer().has_value());
}

// A picture of four pixels: light grey, white, red, black; saved as a bitmap.
std::string fourColourPicture(const testing_support::TempFolder& folder, int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    image.setPixel(1, 0, qRgb(255, 255, 255));
    image.setPixel(2, 0, qRgb(255, 0, 0));
    image.setPixel(3, 0, qRgb(0, 0, 0));
    std::string file = (folder.path() / ("four" + std::to_string(side) + ".bmp")).string();
    EXPECT_TRUE(image.save(QString::fromStdString(file)));
    return file;
}

TEST(PictureMask, OnlyThePixelsOfTheMaskColourBecomeTransparent) {
    ui_test::application();
    testing_support::TempFolder folder;
    std::string file = fourColourPicture(folder, 4);
    struct Case {
        long mask;
        bool grey, white, red, black;  // opaque?
    };
    const Case cases[] = {
        {-1, true, true, true, true},
        {12632256, false, true, true, true},    // light grey
        {16777215, true, false, true, true},    // white
        {255, true, true, false, true},         // red: the value's low byte is red
        {0, true, true, true, false},           // black
        {1073741824, true, true, true, true},   // a system colour masks no pixel
    };
    for (const Case& c : cases) {
        QImage image = pictureIcon(file, c.mask).pixmap(4, 4).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << c.mask;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)) != 0, c.grey) << c.mask;
        EXPECT_EQ(qAlpha(image.pixel(1, 0)) != 0, c.white) << c.mask;
        EXPECT_EQ(qAlpha(image.pixel(2, 0)) != 0, c.red) << c.mask;
        EXPECT_EQ(qAlpha(image.pixel(3, 0)) != 0, c.black) << c.mask;
    }
    EXPECT_FALSE(pictureIcon("Custom039!", 12632256).isNull());  // stock pictures ignore the mask
}

TEST_F(ViewsTest, TreePicturesKeepTheirMaskColour) {
    testing_support::TempFolder folder;
    std::string file = fourColourPicture(folder, 16);
    tree->addPicture(file);
    tree->setPictureMaskColor(12632256);
    tree->addPicture(file);
    long plain = tree->insertItemLast(0, "plain", 1);
    long masked = tree->insertItemLast(0, "masked", 2);
    auto alphaAt = [&](long handle, int x) {
        TreeViewItem item;
        tree->getItem(handle, item);
        QTreeWidget* t = tree->tree();
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (t->topLevelItem(i)->text(0).toStdString() == item.label)
                return qAlpha(t->topLevelItem(i)->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32).pixel(x, 0));
        return -1;
    };
    EXPECT_EQ(alphaAt(plain, 0), 255);
    EXPECT_EQ(alphaAt(masked, 0), 0);
    EXPECT_EQ(alphaAt(masked, 2), 255);
}

TEST_F(ViewsTest, LargeIconViewShowsTheLargePicturesAndRaisesTheSameEvents) {
    testing_support::TempFolder folder;
    list->setPictureMaskColor(12632256);
    list->addSmallPicture(fourColourPicture(folder, 16));
    list->addLargePicture(fourColourPicture(folder, 52));
    list->addColumn("Name", Alignment::Left, 800);
    list->addItem("New product", 1);
    list->addItem("Example 1.0", 1);
    list->addItem("Other 2.0", 1);
    ASSERT_EQ(list->iconView(), nullptr);  // the report is the default view

    list->setView(ListView::View::LargeIcon);
    ui_test::settle();
    QListView* icons = list->iconView();
    ASSERT_NE(icons, nullptr);
    EXPECT_TRUE(icons->isVisible());
    EXPECT_EQ(icons->viewMode(), QListView::IconMode);
    EXPECT_EQ(icons->iconSize(), QSize(52, 52));
    EXPECT_EQ(icons->geometry(), list->tree()->rect());
    QImage large = list->tree()->topLevelItem(0)->icon(0).pixmap(52, 52).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(large.size(), QSize(52, 52));  // the large picture, not the small one enlarged
    EXPECT_EQ(qAlpha(large.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(large.pixel(2, 0)), 255);

    std::vector<std::string> log;
    for (const char* event : {"clicked", "doubleclicked", "rightclicked"})
        list->on(event, [&log, event](Args a) {
            log.push_back(std::string(event) + " " + a[0].toText());
            return Value();
        });
    QModelIndex second = icons->model()->index(1, 0);
    QPoint at = icons->visualRect(second).center();
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(list->selectedIndex(), 2);  // one selection for both views
    QTest::mouseDClick(icons->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(icons->viewport(), Qt::RightButton, {}, QPoint(icons->viewport()->width() - 3, icons->viewport()->height() - 3));
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "clicked 2");
    EXPECT_NE(std::find(log.begin(), log.end(), "doubleclicked 2"), log.end());
    EXPECT_EQ(log.back(), "rightclicked -1");

    // Items added and sorted later appear in the icons too.
    list->addItem("Another 3.0", 1);
    list->sort(ListView::SortType::Ascending, 1);
    EXPECT_EQ(icons->model()->rowCount(), 4);
    EXPECT_EQ(icons->model()->index(0, 0).data().toString(), "Another 3.0");

    std::filesystem::path artefacts = testing_support::artefactFolder("runtime-ui");
    std::filesystem::create_directories(artefacts);
    window->widget()->grab().save(QString::fromStdString((artefacts / "listview-large-icons.png").string()));

    list->setView(ListView::View::Report);
    EXPECT_EQ(list->iconView(), nullptr);
    EXPECT_FALSE(icons->isVisible());
    EXPECT_TRUE(list->tree()->viewport()->isVisible());  // the report's rows show again
}

// The report's rows are laid out only when they show: what was added and sorted under the icons is
// where it belongs in the report once it shows, for the mouse as for the eye.
TEST_F(ViewsTest, ChangesUnderTheIconsShowInTheReportWhenItComesBack) {
    list->addColumn("Name", Alignment::Left, 800);
    list->addItem("zeta", 1);
    ui_test::settle();  // laid out in the report
    ASSERT_FALSE(list->tree()->visualItemRect(list->tree()->topLevelItem(0)).isEmpty());
    list->setView(ListView::View::LargeIcon);
    ui_test::settle();
    for (const char* label : {"delta", "alpha", "gamma", "beta"}) list->addItem(label, 1);
    list->sort(ListView::SortType::Ascending, 1);
    list->addItem("omega", 1);
    ui_test::settle();

    list->setView(ListView::View::Report);
    ui_test::settle();
    QTreeWidget* t = list->tree();
    const std::vector<std::string> expected = {"alpha", "beta", "delta", "gamma", "zeta", "omega"};
    ASSERT_EQ(labels(), expected);
    int lastBottom = -1;
    for (int row = 0; row < static_cast<int>(expected.size()); ++row) {
        SCOPED_TRACE(expected[static_cast<size_t>(row)]);
        QTreeWidgetItem* item = t->topLevelItem(row);
        const QRect r = t->visualItemRect(item);
        ASSERT_FALSE(r.isEmpty());
        EXPECT_GT(r.top(), lastBottom);  // each row below the one before
        lastBottom = r.bottom();
        EXPECT_EQ(t->itemAt(r.center()), item);
    }
    // A click on the last row's place chooses that row.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->topLevelItem(5)).center());
    EXPECT_EQ(list->selectedIndex(), 6);
    ui_test::saveScreenshot(window->widget(), "list-report-after-icons");
}

// With no current item (a list filled anew), End goes to the last item and Home to the first, in
// the icons as in the report; an empty list shows that it has the focus.
TEST_F(ViewsTest, EndWithoutACurrentItemGoesToTheLastAndAnEmptyListShowsItsFocus) {
    list->addColumn("Name", Alignment::Left, 800);
    for (ListView::View view : {ListView::View::Report, ListView::View::LargeIcon}) {
        list->deleteItems();
        ui_test::settle();
        list->setView(view);
        ui_test::settle();
        QAbstractItemView* shown = view == ListView::View::Report ? static_cast<QAbstractItemView*>(list->tree())
                                                                  : static_cast<QAbstractItemView*>(list->iconView());
        ASSERT_NE(shown, nullptr);
        window->widget()->activateWindow();
        shown->setFocus();
        ui_test::settle();
        const QImage focused = shown->viewport()->grab().toImage();
        list->widget()->clearFocus();
        ui_test::settle();
        EXPECT_NE(focused, shown->viewport()->grab().toImage()) << "the empty list looks the same with the focus";
        // Filled while it has the focus, as the chooser fills its list anew.
        shown->setFocus();
        ui_test::settle();
        for (const char* label : {"New product", "Example 1.0", "Other 2.0"}) list->addItem(label, 0);
        ui_test::settle();
        ASSERT_FALSE(shown->currentIndex().isValid());
        QTest::keyClick(shown, Qt::Key_End);
        EXPECT_EQ(shown->currentIndex().row(), 2) << "End went elsewhere than to the last item";
        QTest::keyClick(shown, Qt::Key_Home);
        EXPECT_EQ(shown->currentIndex().row(), 0);
    }
    list->setView(ListView::View::Report);
}

// The tip that the pointer resting on the middle of a row's first cell shows; "" for none.
std::string tipOver(QAbstractItemView* view, int row) {
    // Hidden at once: hideText() lets a tip fade out for a while.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel")) w->hide();
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
}

// A label its cell cuts shows whole as a tip where the pointer rests; one that fits shows none.
TEST_F(ViewsTest, ALargeIconsCutLabelShowsWholeAsATip) {
    testing_support::TempFolder folder;
    list->addLargePicture(fourColourPicture(folder, 52));
    list->addColumn("Name", Alignment::Left, 800);
    const std::string longName = "Accounting Suite Professional Edition 2026.10.04 Customers Northern Region";
    list->addItem("Short 1.0", 1);
    list->addItem(longName, 1);
    list->setView(ListView::View::LargeIcon);
    ui_test::settle();
    QListView* icons = list->iconView();
    ASSERT_NE(icons, nullptr);
    auto tipAt = [&](int row) { return tipOver(icons, row); };
    EXPECT_EQ(tipAt(1), longName);
    EXPECT_EQ(tipAt(0), "");
    QToolTip::hideText();
}

// The rows of text a picture of the area holds, top and bottom, each a run of rows with ink on
// the area's white.
std::vector<std::pair<int, int>> textRows(const QImage& shot) {
    std::vector<std::pair<int, int>> rows;
    for (int y = 0; y < shot.height(); ++y) {
        bool inked = false;
        for (int x = 0; x < shot.width() && !inked; ++x) inked = qGray(shot.pixel(x, y)) < 160;
        if (!inked) continue;
        if (!rows.empty() && rows.back().second == y - 1) rows.back().second = y;
        else rows.emplace_back(y, y);
    }
    return rows;
}

// A large icon's label shows the lines its cell holds, three, each whole: a longer one ends its
// third line where it is cut, and nothing of a fourth shows below it.
TEST_F(ViewsTest, ALargeIconsLabelShowsThreeWholeLinesAtMost) {
    testing_support::TempFolder folder;
    list->addLargePicture(fourColourPicture(folder, 32));
    list->addColumn("Name", Alignment::Left, 800);
    struct Case {
        const char* label;
        size_t lines;
    };
    const Case cases[] = {{"Short 1.0", 1},
                          {"Hello 1.00.00 Example", 2},
                          {"Hello 1.00.00 Example Northern", 3},
                          {"Hello 1.00.00 Example Northern Region Customers", 3},
                          {"Accounting 2026.10.04 Northern Region Customers Accounts Ledger Reports", 3},
                          // A word too long for a line stays on one, cut at its end.
                          {"Hello 1.00.00 NorthernRegionCustomersAccountsLedger", 2}};
    for (const Case& c : cases) list->addItem(c.label, 1);
    list->setView(ListView::View::LargeIcon);
    ui_test::settle();
    QListView* icons = list->iconView();
    ASSERT_NE(icons, nullptr);
    icons->clearSelection();
    icons->setCurrentIndex(QModelIndex());
    ui_test::settle();
    const QImage shot = icons->viewport()->grab().toImage();
    ui_test::saveScreenshot(icons->viewport(), "listview-large-icon-labels");
    const int line = icons->fontMetrics().height();
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].label);
        // The label's area: the item's cell below its picture, to the grid's bottom.
        const QRect cell = icons->visualRect(icons->model()->index(i, 0));
        const QRect label(cell.left(), cell.top() + 34, cell.width(), icons->gridSize().height() - 34);
        const std::vector<std::pair<int, int>> rows = textRows(shot.copy(label));
        ASSERT_EQ(rows.size(), cases[i].lines);
        for (const auto& [top, bottom] : rows) EXPECT_GT(bottom - top + 1, line / 2) << "a line drawn in part";
    }
}

// A column of paths: a path too long for its cell keeps its file's name whole and its drive, and
// loses its folder's middle; one that fits is drawn as it is; every cut one shows whole as a tip.
TEST_F(ViewsTest, APathColumnLeavesOutTheFoldersMiddleFirst) {
    list->addColumn("Name", Alignment::Left, 400);
    list->addColumn("Size", Alignment::Right, 100);
    list->setPathColumn(1);
    const std::string paths[] = {"C:\\Examples\\Hello\\hello.exe", "C:\\Data\\a.txt",
                                 "C:\\Data\\The product documentation for the northern region.txt"};
    for (const std::string& path : paths) list->addItem(path, 0);
    QTreeWidget* t = list->tree();
    const QFontMetrics metrics(t->font());
    t->setColumnWidth(0, metrics.horizontalAdvance(QStringLiteral("C:\\Exa\u2026\\hello.exe")) + 12);
    t->clearSelection();
    t->setCurrentItem(nullptr);
    ui_test::settle();
    ui_test::saveScreenshot(t->viewport(), "listview-path-column");
    // The room the list draws a text in: its cell less a margin on either side.
    const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    const QString hello = detail::elidedPath(QString::fromStdString(paths[0]), metrics, t->columnWidth(0) - 2 * margin);
    EXPECT_TRUE(hello.startsWith(QStringLiteral("C:\\"))) << hello.toStdString();
    EXPECT_TRUE(hello.contains(QStringLiteral("\u2026"))) << hello.toStdString();
    EXPECT_TRUE(hello.endsWith(QStringLiteral("\\hello.exe"))) << hello.toStdString();
    // The cells as drawn, against the same cells holding what they should show.
    auto cell = [&](int row) { return t->viewport()->grab(t->visualRect(t->model()->index(row, 0))).toImage(); };
    const QImage elided = cell(0), fitting = cell(1);
    list->setItem(1, 1, hello.toStdString());
    ui_test::settle();
    EXPECT_TRUE(cell(0) == elided) << "the cell does not show " << hello.toStdString();
    list->setItem(1, 1, paths[0]);
    list->setPathColumn(1, false);
    ui_test::settle();
    EXPECT_FALSE(cell(0) == elided) << "the path is cut as any text";
    EXPECT_TRUE(cell(1) == fitting) << "a path that fits is drawn as it is";
    list->setPathColumn(1);
    ui_test::settle();
    EXPECT_EQ(tipOver(t, 0), paths[0]);
    EXPECT_EQ(tipOver(t, 1), "");
    EXPECT_EQ(tipOver(t, 2), paths[2]);
    QToolTip::hideText();
}

struct PathCase {
    const char* name;
    const char* path;
    const char* roomFor;  // the room, as wide as this text
    const char* starts;   // what is shown starts and ends so
    const char* ends;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ElidedPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ElidedPath, KeepsTheNameAndLeavesOutTheFoldersMiddle) {
    ui_test::application();
    const PathCase& c = GetParam();
    const QFontMetrics metrics(QApplication::font());
    const int room = metrics.horizontalAdvance(QString::fromUtf8(c.roomFor));
    const std::string shown = detail::elidedPath(QString::fromUtf8(c.path), metrics, room).toStdString();
    EXPECT_TRUE(shown.starts_with(c.starts) && shown.ends_with(c.ends)) << shown;
    EXPECT_EQ(shown.find("\u2026") != std::string::npos, shown != c.path) << shown;
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(shown)), room);
}

INSTANTIATE_TEST_SUITE_P(
    ListViews, ElidedPath,
    ::testing::Values(
        PathCase{"fits", "C:\\Data\\a.txt", "C:\\Data\\a.txt", "C:\\Data\\a.txt", "C:\\Data\\a.txt"},
        PathCase{"folder_middle_out", "C:\\Examples\\Hello\\hello.exe", "C:\\Ex\u2026lo\\hello.exe", "C:\\",
                 "\\hello.exe"},
        PathCase{"only_the_name", "C:\\Examples\\Hello\\hello.exe", "\u2026\\hello.exe", "\u2026\\hello.exe",
                 "\u2026\\hello.exe"},
        PathCase{"name_too_long", "C:\\Examples\\documentation.txt", "\u2026\\docum\u2026", "\u2026\\doc", "\u2026"},
        PathCase{"no_folder", "documentation.txt", "docum\u2026", "doc", "\u2026"},
        PathCase{"slashes", "C:/Examples/Hello/hello.exe", "C:/Ex\u2026lo/hello.exe", "C:/", "/hello.exe"}),
    [](const auto& info) { return std::string(info.param.name); });

// In the report, the room of a text beside its picture is what the list draws: at every width of
// the column, a label shows as a tip exactly when the list draws it cut, with its picture and
// without one.
TEST_F(ViewsTest, AReportCellShowsItsTipExactlyWhenItsTextIsDrawnCut) {
    testing_support::TempFolder folder;
    list->addSmallPicture(fourColourPicture(folder, 16));
    list->addColumn("Name", Alignment::Left, 400);
    list->addColumn("Size", Alignment::Right, 100);  // the name's column is not stretched to the list's width
    const std::string label = "Accounting Suite 2026";
    list->addItem(label, 0);
    list->addItem(label, 1);
    ui_test::settle();
    QTreeWidget* tree = list->tree();
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    const int text = tree->fontMetrics().horizontalAdvance(QString::fromStdString(label));
    auto tipAt = [&](int row) { return tipOver(tree, row); };
    // The cell as drawn at a width, inside the frame a current item would have.
    auto drawn = [&](int row, int width) {
        const QRect cell = tree->visualRect(tree->model()->index(row, 0));
        return tree->viewport()->grab(QRect(cell.x(), cell.y() + 2, width - 2, cell.height() - 4)).toImage();
    };
    tree->setColumnWidth(0, text + 300);
    ui_test::settle();
    const QImage wholePlain = drawn(0, text + 300), wholeWithPicture = drawn(1, text + 300);
    ASSERT_EQ(tipAt(0), "");
    ASSERT_EQ(tipAt(1), "");
    int cutBesidePicture = 0, cutAlone = 0;
    for (int width = text - 4; width <= text + 40; ++width) {
        tree->setColumnWidth(0, width);
        for (int row : {0, 1}) {
            const QImage whole =
                (row == 0 ? wholePlain : wholeWithPicture).copy(0, 0, width - 2, wholePlain.height());
            const bool cut = drawn(row, width) != whole;
            EXPECT_EQ(tipAt(row), cut ? label : "") << "width " << width << (row ? ", with its picture" : "");
            (row ? cutBesidePicture : cutAlone) += cut;
        }
    }
    // The sweep met texts cut beside the picture that would fit without it, and texts that fit.
    EXPECT_GT(cutBesidePicture, cutAlone + 10);
    EXPECT_LT(cutBesidePicture, 45);
    QToolTip::hideText();
}

// The report's rows all take one height: where its first item shows no picture, the others'
// pictures are drawn whole all the same.
TEST_F(ViewsTest, EveryReportRowDrawsItsPictureWholeWhateverTheFirstRowHolds) {
    testing_support::TempFolder folder;
    QImage blue(16, 16, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    const std::string file = (folder.path() / "blue.bmp").string();
    ASSERT_TRUE(blue.save(QString::fromStdString(file)));
    list->addSmallPicture(file);
    list->addColumn("Name", Alignment::Left, 800);
    list->addItem("plain.txt", 0);
    list->addItem("setup.exe", 1);
    list->addItem("readme.txt", 1);
    ui_test::settle();
    QTreeWidget* t = list->tree();
    t->clearSelection();
    t->setCurrentItem(nullptr);
    ui_test::settle();
    // The pixel rows of an item's row that show the picture's blue.
    auto blueRows = [&](int row) {
        const QImage shot = t->viewport()->grab(t->visualItemRect(t->topLevelItem(row))).toImage();
        int rows = 0;
        for (int y = 0; y < shot.height(); ++y) {
            bool found = false;
            for (int x = 0; x < shot.width() && !found; ++x) found = shot.pixelColor(x, y) == QColor(0, 0, 255);
            rows += found;
        }
        return rows;
    };
    EXPECT_EQ(blueRows(1), 16);
    EXPECT_EQ(blueRows(2), 16);
    EXPECT_EQ(blueRows(0), 0);
}

// A click on one of several chosen items chooses it alone and edits nothing; a click on the item
// then chosen alone edits its label.
TEST_F(ViewsTest, AClickOnOneOfSeveralChosenItemsChoosesItAlone) {
    list->addColumn("Name", Alignment::Left, 800);
    for (const char* name : {"readme.txt", "tool.exe", "setup.ini"}) list->addItem(name, 0);
    list->setEditLabels(true);
    list->setExtendedSelect(true);
    QTreeWidget* t = list->tree();
    t->setCurrentItem(t->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    t->topLevelItem(0)->setSelected(true);
    t->topLevelItem(1)->setSelected(true);
    ui_test::settle();
    const QPoint at = t->visualItemRect(t->topLevelItem(1)).topLeft() + QPoint(20, 4);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
    ui_test::settle();
    EXPECT_EQ(list->totalSelected(), 1);
    EXPECT_TRUE(t->topLevelItem(1)->isSelected());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
    auto editing = [t] {
        auto* editor = t->findChild<QLineEdit*>();
        return editor && editor->isVisible() ? editor->text().toStdString() : std::string();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return editing() == "tool.exe"; })) << "the label of the item chosen alone is not edited";
}

// A double click whose script opens a window (a dialog of the item's properties) leaves the item
// folded or unfolded as it was; one that opens nothing folds and unfolds it as in any tree.
TEST_F(ViewsTest, ADoubleClickThatOpensAWindowLeavesTheItemsFolding) {
    const long component = tree->insertItemLast(0, "Program files", 0);
    tree->insertItemLast(component, "Files", 0);
    ASSERT_EQ(tree->expandItem(component), 1);
    ui_test::settle();
    bool opens = true;
    int opened = 0;
    tree->on("doubleclicked", [&](Args) {
        if (!opens) return Value();
        Ref<Window> dialog = create<Window>("w_properties");
        if (dialog->open() == 1) ++opened;
        dialog->close();
        return Value();
    });
    QTreeWidget* t = tree->tree();
    auto doubleClick = [&] {
        const QPoint at = t->visualItemRect(t->topLevelItem(0)).center();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);  // a double click's first press
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
        ui_test::settle();
    };
    doubleClick();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(t->topLevelItem(0)->isExpanded()) << "the double click that opened a window folded the item";
    doubleClick();
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(t->topLevelItem(0)->isExpanded());
    opens = false;
    doubleClick();
    EXPECT_FALSE(t->topLevelItem(0)->isExpanded()) << "a double click that opens nothing folds as ever";
}

// A double click on the item already chosen is no click on it: its label is not edited, neither
// while the double click's script holds a dialog open (Qt's wait for a second click ends inside
// the dialog's loop), nor after it, nor when the script opens nothing; keys typed afterwards rename
// nothing. A single click on the chosen item still edits its label. In the tree and in the list's
// report and icons.
TEST_F(ViewsTest, ADoubleClickOnTheChosenItemEditsNoLabel) {
    list->addColumn("Name", Alignment::Left, 800);
    list->addItem("Program", 0);
    list->setEditLabels(true);
    const long component = tree->insertItemLast(0, "Program", 0);
    tree->setEditLabels(true);
    std::vector<std::string> renamed;
    auto ended = [&](Args a) {
        renamed.push_back(a[1].toText());
        return Value();
    };
    list->on("endlabeledit", ended);
    tree->on("endlabeledit", ended);
    bool holdsDialog = false;
    auto doubleClicked = [&](Args) {
        // As a modal dialog does: its own loop runs past the time of a double click.
        if (holdsDialog) QTest::qWait(QApplication::doubleClickInterval() + 300);
        return Value();
    };
    list->on("doubleclicked", doubleClicked);
    tree->on("doubleclicked", doubleClicked);
    const int wait = QApplication::doubleClickInterval() + 300;
    struct View {
        const char* name;
        std::function<QAbstractItemView*()> view;
        std::function<std::string()> label;
    };
    const View views[] = {
        {"tree", [&] { return static_cast<QAbstractItemView*>(tree->tree()); },
         [&] {
             TreeViewItem item;
             tree->getItem(component, item);
             return item.label;
         }},
        {"report", [&] { return static_cast<QAbstractItemView*>(list->tree()); },
         [&] { return labels().front(); }},
        {"icons",
         [&] {
             list->setView(ListView::View::LargeIcon);
             return static_cast<QAbstractItemView*>(list->iconView());
         },
         [&] { return labels().front(); }},
    };
    for (const View& v : views) {
        QAbstractItemView* view = v.view();
        ASSERT_NE(view, nullptr) << v.name;
        auto editing = [view] {
            auto* editor = view->findChild<QLineEdit*>();
            return editor && editor->isVisible();
        };
        const QModelIndex first = view->model()->index(0, 0);
        for (bool dialog : {true, false}) {
            SCOPED_TRACE(std::string(v.name) + (dialog ? ", a dialog opened" : ", nothing opened"));
            view->setFocus();
            view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
            ui_test::settle();
            holdsDialog = dialog;
            // A hand's double click: press, release, the second press, release.
            const QPoint at = view->visualRect(first).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
            EXPECT_FALSE(editing()) << "the label is edited behind the dialog";
            QTest::qWait(wait);
            ui_test::settle();
            EXPECT_FALSE(editing()) << "the label is edited after the double click";
            // Typed where the keys go: to an editor left open they would be a new name.
            QWidget* typedInto = QApplication::focusWidget() ? QApplication::focusWidget() : view;
            QTest::keyClicks(typedInto, "X");
            QTest::keyClick(typedInto, Qt::Key_Return);
            ui_test::settle();
            EXPECT_EQ(v.label(), "Program");
            EXPECT_EQ(renamed, std::vector<std::string>{});
        }
        // One click on the chosen item is a rename.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
        EXPECT_TRUE(QTest::qWaitFor(editing, wait + 1000))
            << v.name << ": a click on the chosen item edits nothing";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ui_test::settle();
    }
}

TEST_F(ViewsTest, SortingChildrenIgnoresLetterCaseAsTheSortedInsertDoes) {
    long root = tree->insertItemLast(0, "root", 0);
    for (const char* label : {"Zeta", "alpha", "Beta", "gamma"}) tree->insertItemLast(root, label, 0);
    long sorted = tree->insertItemLast(0, "sorted", 0);
    for (const char* label : {"Zeta", "alpha", "Beta", "gamma"}) tree->insertItemSort(sorted, label, 0);
    ASSERT_EQ(tree->sortChildren(root), 1);
    auto labels = [&](long parent) {
        std::vector<std::string> out;
        for (long h = tree->findItem(TreeView::Navigation::Child, parent); h > 0;
             h = tree->findItem(TreeView::Navigation::Next, h))
        {
            TreeViewItem item;
            tree->getItem(h, item);
            out.push_back(item.label);
        }
        return out;
    };
    const std::vector<std::string> expected = {"alpha", "Beta", "gamma", "Zeta"};
    EXPECT_EQ(labels(root), expected);
    EXPECT_EQ(labels(sorted), expected);
}

TEST_F(ViewsTest, TreeInsertsInEveryPositionAndReportsEachDeletedItem) {
    long a = tree->insertItemLast(0, "Beta", 0);
    long b = tree->insertItemFirst(0, "Alpha", 0);
    long c = tree->insertItem(0, b, "Between", 0);
    long d = tree->insertItemSort(0, "Aardvark", 0);
    EXPECT_EQ(tree->insertItem(0, 999, "nowhere", 0), -1);
    EXPECT_EQ(tree->insertItemLast(999, "nowhere", 0), -1);
    std::vector<long> top;
    for (long h = tree->findItem(TreeView::Navigation::Root, 0); h > 0; h = tree->findItem(TreeView::Navigation::Next, h))
        top.push_back(h);
    EXPECT_EQ(top, (std::vector<long>{d, b, c, a}));

    TreeViewItem lazy;
    lazy.label = "HKEY_LOCAL_MACHINE";
    lazy.children = true;
    long root = tree->insertItemLast(0, lazy);
    long sub1 = tree->insertItemLast(root, "Software", 0);
    long sub2 = tree->insertItemLast(sub1, "RUX", 0);
    TreeViewItem item;
    ASSERT_EQ(tree->getItem(sub2, item), 1);
    EXPECT_EQ(item.level, 3);
    EXPECT_EQ(tree->findItem(TreeView::Navigation::Parent, sub2), sub1);
    EXPECT_EQ(tree->findItem(TreeView::Navigation::Child, root), sub1);

    // itemexpanding answering 1 refuses; otherwise the item is expanded once.
    int answer = 1;
    tree->on("itemexpanding", [&](Args) { return Value(answer); });
    tree->expandItem(root);
    ASSERT_EQ(tree->getItem(root, item), 1);
    EXPECT_FALSE(item.expanded);
    EXPECT_FALSE(item.expandedOnce);
    answer = 0;
    tree->expandItem(root);
    ASSERT_EQ(tree->getItem(root, item), 1);
    EXPECT_TRUE(item.expanded);
    EXPECT_TRUE(item.expandedOnce);

    std::vector<std::pair<long, long>> selections;
    tree->on("selectionchanged", [&](Args a) {
        selections.emplace_back(a[0].toInt(), a[1].toInt());
        return Value();
    });
    tree->selectItem(sub1);
    tree->selectItem(a);
    EXPECT_EQ(selections, (std::vector<std::pair<long, long>>{{0, sub1}, {sub1, a}}));

    std::vector<long> deleted;
    tree->on("deleteitem", [&](Args h) {
        deleted.push_back(h[0].toInt());
        return Value();
    });
    EXPECT_EQ(tree->deleteItem(root), 1);
    EXPECT_EQ(deleted, (std::vector<long>{sub2, sub1, root}));
    EXPECT_EQ(tree->getItem(sub1, item), -1);
    EXPECT_EQ(tree->findItem(TreeView::Navigation::Child, b), -1);
    ui_test::saveScreenshot(window->widget(), "list-and-tree-views");
}

TEST_F(ViewsTest, SortingByTextKeepsTheLocalesOrderAndTheSelectedItems) {
    for (const char* label : {"beta", "Alpha", "gamma", "alpha 2"}) list->addItem(label);
    auto selectOnly = [&](int index) {
        for (int i = 1; i <= list->totalItems(); ++i) {
            ListViewItem item;
            list->getItem(i, item);
            item.selected = i == index;
            list->setItem(i, item);
        }
    };
    selectOnly(3);  // gamma
    EXPECT_EQ(list->sort(ListView::SortType::Ascending), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Alpha", "alpha 2", "beta", "gamma"}));
    EXPECT_EQ(list->selectedIndex(), 4);
    EXPECT_EQ(list->totalSelected(), 1);
    selectOnly(1);  // Alpha
    EXPECT_EQ(list->sort(ListView::SortType::Descending), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"gamma", "beta", "alpha 2", "Alpha"}));
    EXPECT_EQ(list->selectedIndex(), 4);
    EXPECT_EQ(list->totalSelected(), 1);
}

// Equal labels keep their order, and each item's data, picture and focus go with it.
TEST_F(ViewsTest, SortingIsStableAndEveryItemKeepsItsData) {
    int n = 0;
    for (const char* label : {"b", "a", "b", "a"}) {
        ListViewItem item;
        item.label = label;
        item.data = ++n;
        item.pictureIndex = n;
        list->addItem(item);
    }
    list->tree()->setCurrentItem(list->tree()->topLevelItem(2));  // the second "b", data 3
    auto dataOrder = [&] {
        std::vector<long> out;
        for (int i = 1; i <= list->totalItems(); ++i) {
            ListViewItem item;
            list->getItem(i, item);
            EXPECT_EQ(item.pictureIndex, item.data.toInt());
            out.push_back(item.data.toInt());
        }
        return out;
    };
    EXPECT_EQ(list->sort(ListView::SortType::Ascending), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"a", "a", "b", "b"}));
    EXPECT_EQ(dataOrder(), (std::vector<long>{2, 4, 1, 3}));
    EXPECT_EQ(list->tree()->currentItem(), list->tree()->topLevelItem(3));
    EXPECT_EQ(list->sort(ListView::SortType::Descending), 1);
    EXPECT_EQ(dataOrder(), (std::vector<long>{1, 3, 2, 4}));
    EXPECT_EQ(list->tree()->currentItem(), list->tree()->topLevelItem(1));
}

// Emptying a list tells a script that listens of every item, the last first; without one the
// list is emptied at once. Either way the list is whole again for the items added next.
TEST_F(ViewsTest, EmptyingAListTellsItsScriptOfEveryItemAndLeavesItReadyForMore) {
    for (bool listening : {true, false}) {
        SCOPED_TRACE(listening ? "listening" : "not listening");
        auto lv = window->addControl<ListView>(listening ? "lv_listening" : "lv_quiet");
        std::vector<long> told;
        if (listening)
            lv->on("deleteitem", [&](Args a) {
                told.push_back(a[0].toInt());
                return Value();
            });
        for (int i = 1; i <= 5; ++i) {
            ListViewItem item;
            item.label = "item " + std::to_string(i);
            item.data = i;
            item.selected = i == 3;
            lv->addItem(item);
        }
        ASSERT_EQ(lv->selectedIndex(), 3);
        EXPECT_EQ(lv->deleteItems(), 1);
        EXPECT_EQ(lv->totalItems(), 0);
        EXPECT_EQ(lv->selectedIndex(), 0);
        EXPECT_EQ(told, listening ? (std::vector<long>{5, 4, 3, 2, 1}) : std::vector<long>{});
        ListViewItem again;
        again.label = "again";
        again.data = 7;
        again.pictureIndex = 2;
        EXPECT_EQ(lv->addItem(again), 1);
        ListViewItem read;
        ASSERT_EQ(lv->getItem(1, read), 1);
        EXPECT_EQ(read.label, "again");
        EXPECT_EQ(read.data.toInt(), 7);
        EXPECT_EQ(read.pictureIndex, 2);
        EXPECT_FALSE(read.selected);
        EXPECT_EQ(lv->getItem(2, read), -1);
    }
}

// What a sort moves: every row shows the label, the picture and the column texts of its item,
// the selection and the current item go with their items, and no script hears of it; in a list
// of one column and in one of several columns or with label editing alike.
struct MovedCase {
    const char* name;
    ListView::View view;
    bool secondColumn;
    bool editLabels;
};

void PrintTo(const MovedCase& c, std::ostream* os) { *os << c.name; }

class SortMoves : public ViewsTest, public ::testing::WithParamInterface<MovedCase> {};

TEST_P(SortMoves, EveryRowShowsItsOwnItemAfterASort) {
    const MovedCase& c = GetParam();
    testing_support::TempFolder folder;
    for (int side : {16, 20}) {
        list->addSmallPicture(fourColourPicture(folder, side));
        list->addLargePicture(fourColourPicture(folder, side));
    }
    list->addColumn("Name", Alignment::Left, 600);
    if (c.secondColumn) list->addColumn("Note", Alignment::Right, 400);
    list->setEditLabels(c.editLabels);
    list->setExtendedSelect(true);
    list->setView(c.view);
    const std::vector<std::string> names{"delta", "alpha", "charlie", "bravo", "alpha"};
    for (size_t i = 0; i < names.size(); ++i) {
        ListViewItem item;
        item.label = names[i];
        item.data = static_cast<int>(i + 1);
        item.pictureIndex = static_cast<int>(i % 2 + 1);
        list->addItem(item);
        if (c.secondColumn) list->setItem(static_cast<int>(i + 1), 2, "note " + std::to_string(i + 1));
    }
    QAbstractItemModel* model = list->tree()->model();
    auto pictureShown = [&](int row) { return qvariant_cast<QIcon>(model->index(row, 0).data(Qt::DecorationRole)).cacheKey(); };
    const qint64 pictures[] = {pictureShown(0), pictureShown(1)};
    ASSERT_NE(pictures[0], pictures[1]);
    QItemSelectionModel* selection = list->tree()->selectionModel();
    selection->select(model->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);  // bravo
    selection->select(model->index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);  // alpha, data 5
    selection->setCurrentIndex(model->index(3, 0), QItemSelectionModel::NoUpdate);
    ui_test::settle();
    int heard = 0;
    list->on("itemchanged", [&](Args) { return ++heard, Value(); });

    ASSERT_EQ(list->sort(ListView::SortType::Ascending), 1);
    ui_test::settle();
    EXPECT_EQ(labels(), (std::vector<std::string>{"alpha", "alpha", "bravo", "charlie", "delta"}));
    const std::vector<long> dataOrder{2, 5, 4, 3, 1};
    for (int row = 0; row < 5; ++row) {
        const long data = dataOrder[static_cast<size_t>(row)];
        ListViewItem item;
        ASSERT_EQ(list->getItem(row + 1, item), 1);
        EXPECT_EQ(item.data.toInt(), data) << row;
        EXPECT_EQ(item.pictureIndex, (data - 1) % 2 + 1) << row;
        EXPECT_EQ(model->index(row, 0).data().toString().toStdString(), item.label) << row;
        EXPECT_EQ(pictureShown(row), pictures[(data - 1) % 2]) << row;
        std::string note;
        if (c.secondColumn) {
            EXPECT_EQ(list->getItem(row + 1, 2, note), 1);
            EXPECT_EQ(note, "note " + std::to_string(data)) << row;
        }
        EXPECT_EQ(item.selected, data == 4 || data == 5) << row;
    }
    EXPECT_EQ(list->selectedIndex(), 2);
    EXPECT_EQ(list->totalSelected(), 2);
    EXPECT_EQ(list->tree()->currentIndex().row(), 2);  // bravo
    EXPECT_EQ(heard, 0);

    // Relabelled, an item sorts by its new label; a list already in order stays as it is.
    list->setItem(5, 1, "aardvark");
    ASSERT_EQ(list->sort(ListView::SortType::Ascending), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"aardvark", "alpha", "alpha", "bravo", "charlie"}));
    EXPECT_EQ(model->index(0, 0).data().toString(), "aardvark");
    EXPECT_EQ(list->selectedIndex(), 3);
    ASSERT_EQ(list->sort(ListView::SortType::Ascending), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"aardvark", "alpha", "alpha", "bravo", "charlie"}));
    EXPECT_EQ(list->tree()->currentIndex().row(), 3);
    EXPECT_EQ(heard, 0);
}

INSTANTIATE_TEST_SUITE_P(ListViews, SortMoves,
                         ::testing::Values(MovedCase{"reportOneColumn", ListView::View::Report, false, false},
                                           MovedCase{"largeIcons", ListView::View::LargeIcon, false, false},
                                           MovedCase{"reportTwoColumns", ListView::View::Report, true, false},
                                           MovedCase{"editableLabels", ListView::View::SmallIcon, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The icon views lie over the report: its scroll bars, made for columns wider than the list, are
// not drawn over the icons, and come back with the report.
TEST_F(ViewsTest, TheReportsScrollBarsAreNotDrawnOverTheIcons) {
    list->resize(1000, 600);
    for (const char* name : {"Name", "Version", "Label"}) list->addColumn(name, Alignment::Left, 800);
    for (int i = 1; i <= 40; ++i) list->addItem("Product " + std::to_string(i), 1);
    QTreeWidget* report = list->tree();
    ui_test::settle();
    ASSERT_TRUE(report->horizontalScrollBar()->isVisible()) << "the report's columns are wider than the list";
    for (ListView::View view : {ListView::View::LargeIcon, ListView::View::SmallIcon, ListView::View::List}) {
        list->setView(view);
        ui_test::settle();
        QListView* icons = list->iconView();
        ASSERT_NE(icons, nullptr);
        for (const QPoint& p : {QPoint(report->width() / 2, report->height() - 3),
                                QPoint(report->width() - 3, report->height() / 2)}) {
            QWidget* drawn = report->childAt(p);
            EXPECT_TRUE(drawn == icons || icons->isAncestorOf(drawn))
                << "view " << static_cast<int>(view) << ": at " << p.x() << "," << p.y() << " a "
                << (drawn ? drawn->metaObject()->className() : "nothing") << " is drawn over the icons";
        }
    }
    list->setView(ListView::View::Report);
    ui_test::settle();
    EXPECT_TRUE(report->horizontalScrollBar()->isVisible());
}
