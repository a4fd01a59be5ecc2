// The background window's texts: font heights follow the screen's width, positions the window's
// client size, and each is drawn whole inside the window.
#include "SetupAnswerer.h"
#include "SetupProducts.h"

#include "installer/logic/StringTable.h"
#include "installer/setup/CMainWindow.h"
#include "support/TempFolder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

using setup::CMainWindow;
using setup_test::SetupAnswerer;

namespace {

// The smallest rectangle holding every pixel of the rows [top, bottom) that is not the background.
QRect ink(const QImage& image, int top, int bottom, QRgb background) {
    QRect found;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) found |= QRect(x, y, 1, 1);
    return found;
}

}  // namespace

TEST(BackgroundWindow, FontHeightFollowsTheScreenWidth) {
    struct Case {
        uint16_t points;
        int width, height;
    } cases[] = {{12, 851, -15}, {12, 1024, -18}, {12, 1702, -31}, {10, 851, -12}, {10, 1024, -15},
                 {0, 1024, 0},   {1, 851, 0},     {72, 1920, -216}};
    for (const auto& c : cases)
        EXPECT_EQ(CMainWindow::FontHeight(c.points, c.width), c.height) << c.points << " pt at " << c.width;
}

// A text placed near the right or bottom edge is drawn whole inside the window, not past it.
TEST(BackgroundWindow, TextsStayWholeInsideTheWindow) {
    const QSize client(800, 600);
    struct Case {
        QPoint at;
        QSize text;
        QPoint drawn;
    } cases[] = {{{100, 50}, {200, 30}, {100, 50}},   {{700, 50}, {200, 30}, {600, 50}},
                 {{100, 590}, {200, 30}, {100, 570}}, {{790, 595}, {200, 30}, {600, 570}},
                 {{600, 570}, {200, 30}, {600, 570}}, {{300, 10}, {1000, 30}, {0, 10}}};
    for (const auto& c : cases)
        EXPECT_EQ(CMainWindow::KeptInside(c.at, c.text, client), c.drawn) << c.at.x() << "," << c.at.y();
}

TEST(BackgroundWindow, TextsArePlacedInTenThousandthsOfTheClientArea) {
    struct Case {
        uint32_t edge;
        int length, position;
    } cases[] = {{0, 1024, 0}, {5000, 1024, 512}, {5000, 767, 384}, {10000, 768, 768}, {1, 5000, 1},
                 // Taken as an unsigned 16-bit number, as the window's painting does.
                 {20000, 40000, 14464}};
    for (const auto& c : cases)
        EXPECT_EQ(CMainWindow::TextPosition(c.edge, c.length), c.position) << c.edge << " of " << c.length;
}

// The same text placed with room around it, at the right edge and at the bottom edge: a real run
// of Setup draws the two at the edges as wide and as high as the first, so nothing of them is cut
// (slanted bold letters included, which reach past their advance).
TEST(BackgroundWindow, TextsAtTheEdgesAreDrawnWhole) {
    testing_support::TempFolder sources("sources");
    build::Product product = setup_test::smallProduct(sources.path());
    product.backgroundColour = 0xFFFFFF;
    product.backgroundTexts.clear();
    struct Place {
        uint32_t left, top;
    };
    // One text in each third of the window's height.
    for (Place at : {Place{0, 1000}, Place{9900, 4300}, Place{3000, 9950}})
        product.backgroundTexts.push_back({.text = "^PRODUCTNAME^ ^PRODUCTVERSION^ Wf", .left = at.left,
                                           .top = at.top, .pointSize = 28, .bold = true, .italic = true,
                                           .colour = 0, .faceName = "DejaVu Sans"});
    auto discs = setup_test::writeDiscs(product);
    auto machine = setup_test::openMachine();

    QImage drawn;
    SetupAnswerer answers("background-edges");
    answers
        .page(133, {SetupAnswerer::custom([&](QDialog*) {
                        for (QWidget* w : QApplication::topLevelWidgets())
                            if (w->objectName() == QLatin1String("CMainWindow") && w->isVisible())
                                drawn = w->grab().toImage();
                    }),
                    SetupAnswerer::click(2)})
        .box(setup::ids::ConfirmCancel, QMessageBox::Yes)
        .box(setup::ids::InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(setup_test::runSetup(*discs), 1);
    ASSERT_FALSE(drawn.isNull()) << "no background window";
    drawn.save(QString::fromStdString((testing_support::artefactFolder("setup") / "background-edges.png").string()));

    const int third = drawn.height() / 3;
    const QRgb white = qRgb(255, 255, 255);
    const QRect free = ink(drawn, 0, third, white), right = ink(drawn, third, 2 * third, white),
                bottom = ink(drawn, 2 * third, drawn.height(), white);
    ASSERT_FALSE(free.isEmpty() || right.isEmpty() || bottom.isEmpty()) << "a text is not drawn";
    EXPECT_EQ(right.size(), free.size()) << "the text at the right edge";
    EXPECT_EQ(bottom.size(), free.size()) << "the text at the bottom edge";
    EXPECT_GE(right.right(), drawn.width() - 12) << "the text at the right edge is not at the edge";
    EXPECT_GE(bottom.bottom(), drawn.height() - 12) << "the text at the bottom edge is not at the edge";
}
