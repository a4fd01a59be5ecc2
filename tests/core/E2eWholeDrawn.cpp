// Nothing drawn in part, by real input under a window manager, on the example product given a label
// and a destination too long for where they show: the chooser shows three whole lines of its
// label and nothing of a fourth; the project window's destination field, filled by the program,
// shows the start of its text; a page's preview fills its window, with no strip beside or below
// the page; and at the frame's own size the file list shows each file's name whole, its folder
// losing its middle. Screenshots are kept for review.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/AuthoringProcess.h"
#include "core/ChooserPlaces.h"
#include "setup/ProcessDriver.h"

namespace {

class WholeDrawnProcess : public e2e_test::AuthoringProcess {
protected:
    WholeDrawnProcess() { artefacts = "whole-drawn-process"; }

    // Statements sent to the project database before the program starts, each committed.
    void executeSql(const std::vector<std::string>& statements) {
        ::setenv("ODBCINI", (home / ".odbc.ini").c_str(), 1);
        runtime::Transaction t;
        t.dbms = "ODBC";
        t.dbParm = "Connectstring='DSN=Pakomo'";
        t.autoCommit = true;
        ASSERT_EQ(t.connect(), 0) << t.sqlErrText;
        for (const std::string& sql : statements) EXPECT_EQ(t.executeImmediate(sql), 0) << sql << ": " << t.sqlErrText;
        t.disconnect();
    }
    static bool inked(QRgb pixel, QRgb background) { return std::abs(qGray(pixel) - qGray(background)) > 60; }
    // The runs of rows of `area` with ink on the area's background (its top left pixel): the
    // lines of text it shows, top and bottom.
    static std::vector<std::pair<int, int>> textRows(const QImage& shot, QRect area) {
        area &= shot.rect();
        const QRgb background = shot.pixel(area.topLeft());
        std::vector<std::pair<int, int>> rows;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            bool on = false;
            for (int x = area.left(); x <= area.right() && !on; ++x) on = inked(shot.pixel(x, y), background);
            if (!on) continue;
            if (!rows.empty() && rows.back().second == y - 1) rows.back().second = y;
            else rows.emplace_back(y, y);
        }
        return rows;
    }
    // Whether `text` stands whole in `area` of the shot, drawn in `font` black on the area's most
    // frequent colour: wherever a cut path puts it, at a fraction of a pixel too, each pixel
    // within a quarter of the grey scale (another name, even one that ends alike, is not taken).
    static bool showsText(const QImage& shot, QRect area, const QString& text, const QFont& font) {
        area &= shot.rect();
        std::map<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y)];
        if (counts.empty()) return false;
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        const QFontMetrics metrics(font);
        for (int eighth = 0; eighth < 8; ++eighth) {
            QImage drawn(metrics.horizontalAdvance(text) + 8, metrics.height() + 8, QImage::Format_RGB32);
            drawn.fill(background);
            {
                QPainter p(&drawn);
                p.setFont(font);
                p.setPen(Qt::black);
                p.drawText(QPointF(4 + eighth / 8.0, 4 + metrics.ascent()), text);
            }
            QRect ink;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (drawn.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
            const QImage glyphs = drawn.copy(ink);
            for (int y = area.top(); y + glyphs.height() - 1 <= area.bottom(); ++y)
                for (int x = area.left(); x + glyphs.width() - 1 <= area.right(); ++x) {
                    bool same = true;
                    for (int gy = 0; gy < glyphs.height() && same; ++gy)
                        for (int gx = 0; gx < glyphs.width() && same; ++gx)
                            same = std::abs(qGray(glyphs.pixel(gx, gy)) - qGray(shot.pixel(x + gx, y + gy))) <= 64;
                    if (same) return true;
                }
        }
        return false;
    }
    // The longest run of rows (or, across, of columns) of `area` in pure white over at least half
    // its width (height).
    static int whiteStrip(const QImage& shot, QRect area, bool rows) {
        area &= shot.rect();
        int run = 0, longest = 0;
        const int lines = rows ? area.height() : area.width(), along = rows ? area.width() : area.height();
        for (int i = 0; i < lines; ++i) {
            int white = 0;
            for (int j = 0; j < along; ++j) {
                const QPoint at = rows ? QPoint(area.left() + j, area.top() + i) : QPoint(area.left() + i, area.top() + j);
                white += (shot.pixel(at) & 0xFFFFFF) == 0xFFFFFF;
            }
            run = white * 2 >= along ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }
};

TEST_F(WholeDrawnProcess, LabelsFieldsPreviewsAndFileNamesShowWhole) {
    const std::string label = "Example Northern Region Customer";  // the longest label there is
    const std::string destination = "^PROGRAMFILESDIR^\\Northern Region Customers\\Accounting\\^PRODUCTNAME^";
    executeSql({"UPDATE PRODUCT SET LABEL = '" + label + "', BASEPATH = '" + destination + "' WHERE ID = 1"});
    ASSERT_NO_FATAL_FAILURE(startProgram());

    // The chooser: the label below the example's picture in three whole lines, the third cut.
    const QImage chooser = keep(frame, "01-chooser-four-line-label");
    const QPoint icon = e2e_test::chooserItem(0);
    const QRect below(icon.x() - 46, icon.y() + 20, 92, 70);
    const std::vector<std::pair<int, int>> lines = textRows(chooser, below);
    ASSERT_EQ(lines.size(), 3u) << "the label's lines (a fourth drawn in part among them)";
    for (const auto& [top, bottom] : lines) EXPECT_GE(bottom - top + 1, 7) << "a line drawn in part at " << top;

    // The project window: the destination, too long for its field, shows from its start.
    ASSERT_NO_FATAL_FAILURE(openProduct());
    const QImage product = keep(frame, "02-destination-filled");
    const QRect field(157, 160, 305, 21);
    const QFont fieldFont(QStringLiteral("MS Sans Serif"), 8);  // the fields' own, as the program maps it
    const QRect start = findText(product, field, "^PROGRAMFILESDIR^", fieldFont);
    ASSERT_FALSE(start.isNull()) << "the field does not show its text's start";
    EXPECT_LE(start.left(), field.left() + 6);
    EXPECT_TRUE(findText(product, field, "^PRODUCTNAME^", fieldFont).isNull()) << "the field shows its text's end";

    // Setup's pages: the welcome page's preview fills its window.
    ui.keys("alt+g");
    settle();
    ui.click(frame, QPoint(225, 95));  // the page list: Welcome
    ::usleep(300000);
    ui.keys("Escape");
    ui.keys("alt+v");
    const std::string preview = ui.waitFor("Preview: Welcome.*", 20);
    ASSERT_FALSE(preview.empty()) << "Alt+V did not press Preview\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(preview));
    settle(preview);
    const QImage page = keep(preview, "03-welcome-preview");
    // Inside the margins, above the OK button at the window's foot: no strip of white.
    const QRect inside(12, 12, page.width() - 24, page.height() - 12 - 40);
    EXPECT_LT(whiteStrip(page, inside, true), 3) << "a white strip below the page";
    EXPECT_LT(whiteStrip(page, inside, false), 3) << "a white strip beside the page";
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Preview: Welcome.*")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));

    // The file list at the frame's own size: each file's name whole after its folder's ends.
    ui.keys("alt+m");
    settle();
    ui.click(frame, QPoint(80, 110));  // Program files
    settle();
    const QImage files = keep(frame, "04-file-names");
    const QRect names(268, 100, 145, 56);
    const QFont listFont(QStringLiteral("MS Sans Serif"), 8);  // the list's own, as the program maps it
    for (const char* name : {"\\hello.exe", "\\readme.txt", "\\settings.ini"})
        EXPECT_TRUE(showsText(files, names, QString::fromLatin1(name), listFont)) << name << " is not shown whole";
    EXPECT_FALSE(findText(files, names, "C:\\E", listFont).isNull()) << "the path's drive and folder's start";
}

}  // namespace
