// The fixed colour picker's field in a real process under a window manager, worked by real keys
// (xdotool): in the colour dialog a colour picked with the Down key, one mixed with "&RGB..." and
// one typed are each drawn in the field once the picker holds it; in the font chooser a colour
// picked likewise. Colours beyond the 24 colour bits: a mix of one is a colour the field takes, one
// left untouched comes back as it was, and a number typed with leading zeros is taken. Each
// step's screenshot is kept and its field read back pixel by pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QRect>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/ProbeProcess.h"
#include "setup/ProcessDriver.h"
#include "support/TempFolder.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

class ColorProbe : public dialogs_test::ProbeProcess {
protected:
    explicit ColorProbe(std::vector<std::string> arguments = {})
        : ProbeProcess("dialogs_color_field_probe", "color-field", std::move(arguments)) {}

    // Waits, at most twenty seconds, until the probe has written `line` after line `from`.
    bool waitLine(const std::string& line, size_t from = 0) {
        for (int i = 0; i < 200; ++i) {
            const std::vector<std::string> all = lines();
            for (size_t k = from; k < all.size(); ++k)
                if (all[k] == line) return true;
            if (probe->poll()) break;
            ::usleep(100000);
        }
        std::string all;
        for (const std::string& l : lines()) all += l + "\n";
        ADD_FAILURE() << "the probe did not write \"" << line << "\"; it wrote:\n" << all << ui.transcript;
        return false;
    }
    // The rectangle the probe named for a dialog's field.
    QRect fieldOf(const std::string& dialog) {
        for (const std::string& l : lines()) {
            std::istringstream in(l);
            std::string kind, name;
            int x = 0, y = 0, w = 0, h = 0;
            if (in >> kind >> name >> x >> y >> w >> h && kind == "field" && name == dialog) return QRect(x, y, w, h);
        }
        return {};
    }
    QPoint spot(const std::string& name) {
        for (const std::string& l : lines()) {
            std::istringstream in(l);
            std::string kind, what;
            int x = 0, y = 0;
            if (in >> kind >> what >> x >> y && kind == "spot" && what == name) return QPoint(x, y);
        }
        return {};
    }
    // The window once it shows the same twice in a row, kept under the step's name.
    QImage keep(const std::string& window, const std::string& name) {
        QImage shot = ui.screenshot(window), before;
        for (int i = 0; i < 16 && shot != before; ++i) {
            before = shot;
            ::usleep(300000);
            shot = ui.screenshot(window);
        }
        shot.save(QString::fromStdString((testing_support::artefactFolder("dialogs-process") / (name + ".png")).string()));
        return shot;
    }
    // The share of the field's pixels drawn in the colour (red + 256 green + 65536 blue).
    static double share(const QImage& shot, QRect field, long color) {
        const QRgb wanted = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
        field &= shot.rect();
        if (field.isEmpty()) return 0;
        long same = 0;
        for (int y = field.top(); y <= field.bottom(); ++y)
            for (int x = field.left(); x <= field.right(); ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF)) ++same;
        return static_cast<double>(same) / (field.width() * field.height());
    }
    // The field's text part, left of its arrow, where a click puts the keyboard into it.
    static QPoint intoField(QRect field) { return QPoint(field.left() + 10, field.center().y()); }
    // The mixer opened by "&RGB..."'s access key, once it shows with its red field placed; its
    // window, "" when it did not come.
    std::string openMixer() {
        const size_t from = lines().size();
        ui.keys("alt+r");
        const std::string mixer = ui.waitFor("Color selection");
        EXPECT_FALSE(mixer.empty()) << "Alt+R opened no mixer";
        if (mixer.empty() || !ui.waitActive(mixer)) return {};
        for (int i = 0; i < 100 && spot("red", from).isNull(); ++i) ::usleep(100000);
        EXPECT_FALSE(spot("red", from).isNull());
        return mixer;
    }
    QPoint spot(const std::string& name, size_t from) {
        const std::vector<std::string> all = lines();
        for (size_t k = from; k < all.size(); ++k) {
            std::istringstream in(all[k]);
            std::string kind, what;
            int x = 0, y = 0;
            if (in >> kind >> what >> x >> y && kind == "spot" && what == name) return QPoint(x, y);
        }
        return {};
    }
};

class ColorFieldProcess : public ColorProbe {};

class ColorBeyondProcess : public ColorProbe {
protected:
    ColorBeyondProcess() : ColorProbe({"beyond"}) {}
};

TEST_F(ColorFieldProcess, TheFieldIsDrawnInEachColourPickedMixedOrTyped) {
    // The colour dialog on yellow.
    const std::string dialog = ui.waitFor("Select a color");
    ASSERT_FALSE(dialog.empty()) << "the colour dialog did not come";
    ASSERT_TRUE(waitLine("ready color"));
    ASSERT_TRUE(ui.waitActive(dialog));
    const QRect field = fieldOf("color");
    ASSERT_FALSE(field.isEmpty());
    EXPECT_GT(share(keep(dialog, "color-01-yellow"), field, 65535), 0.4) << "the field is not yellow";

    // Down on the field: the next entry, 224, 224, 0.
    ui.click(dialog, intoField(field));
    size_t from = lines().size();
    ui.keys("Down");
    ASSERT_TRUE(waitLine("color 57568", from));
    EXPECT_GT(share(keep(dialog, "color-02-picked"), field, 57568), 0.4) << "the field does not show the picked colour";

    // "&RGB...": red 10 mixed into it.
    ui.keys("alt+r");
    const std::string mixer = ui.waitFor("Color selection");
    ASSERT_FALSE(mixer.empty()) << "Alt+R opened no mixer";
    ASSERT_TRUE(ui.waitActive(mixer));
    for (int i = 0; i < 100 && spot("red").isNull(); ++i) ::usleep(100000);
    ASSERT_FALSE(spot("red").isNull());
    ui.click(mixer, spot("red"));
    ui.keys("ctrl+a");
    ui.type("10");
    ui.keys("Tab");
    keep(mixer, "color-03-mixer");
    from = lines().size();
    ui.keys("alt+o");
    ASSERT_TRUE(ui.waitGone("Color selection")) << ui.transcript;
    ASSERT_TRUE(waitLine("color " + std::to_string(10 + 256 * 224), from));
    ASSERT_TRUE(ui.waitActive(dialog));
    EXPECT_GT(share(keep(dialog, "color-04-mixed"), field, 10 + 256 * 224), 0.4)
        << "the field does not show the mixed colour";

    // A number typed, then Tab.
    ui.click(dialog, intoField(field));
    ui.keys("ctrl+a");
    ui.type("1193046");
    from = lines().size();
    ui.keys("Tab");
    ASSERT_TRUE(waitLine("color 1193046", from));
    EXPECT_GT(share(keep(dialog, "color-05-typed"), field, 1193046), 0.4) << "the field does not show the typed colour";
    ui.keys("alt+o");
    ASSERT_TRUE(waitLine("result color 1 1193046"));

    // The font chooser's field on yellow: Down picks the next entry there too.
    const std::string font = ui.waitFor("Font selection");
    ASSERT_FALSE(font.empty()) << "the font chooser did not come";
    ASSERT_TRUE(waitLine("ready font"));
    ASSERT_TRUE(ui.waitActive(font));
    const QRect fontField = fieldOf("font");
    ASSERT_FALSE(fontField.isEmpty());
    EXPECT_GT(share(keep(font, "font-01-yellow"), fontField, 65535), 0.4) << "the font chooser's field is not yellow";
    ui.click(font, intoField(fontField));
    from = lines().size();
    ui.keys("Down");
    ASSERT_TRUE(waitLine("color 57568", from));
    EXPECT_GT(share(keep(font, "font-02-picked"), fontField, 57568), 0.4)
        << "the font chooser's field does not show the picked colour";
    ui.keys("alt+o");
    ASSERT_TRUE(waitLine("result font 1 57568"));
    EXPECT_EQ(probe->wait(30), std::optional<int>(0));
}

// Opened on blue 256 (16777216, which an earlier version stored) and on a system colour
// (67108864): red 10 mixed in gives the colour the sliders showed with it, which the field takes
// without a word; the mixer left untouched gives the colour back; 000000255 typed is 255, shown so
// once taken; and the
// font chooser's OK gives back its colour untouched.
TEST_F(ColorBeyondProcess, AMixOfAColourBeyondTheColourBitsIsAColourAndLeadingZerosAreDigits) {
    const int mixed = 10 + 65536 * 255;
    // Blue 256: red 10 mixed in.
    std::string dialog = ui.waitFor("Select a color");
    ASSERT_FALSE(dialog.empty()) << "the colour dialog did not come";
    ASSERT_TRUE(waitLine("ready color"));
    ASSERT_TRUE(ui.waitActive(dialog));
    QRect field = fieldOf("color");
    ASSERT_FALSE(field.isEmpty());
    keep(dialog, "beyond-01-blue-256");
    std::string mixer = openMixer();
    ASSERT_FALSE(mixer.empty());
    const QPoint red = spot("red", 0);
    ui.click(mixer, red);
    ui.keys("ctrl+a");
    ui.type("10");
    ui.keys("Tab");
    keep(mixer, "beyond-02-red-mixed-in");
    size_t from = lines().size();
    ui.keys("alt+o");
    ASSERT_TRUE(ui.waitGone("Color selection")) << ui.transcript;
    ASSERT_TRUE(waitLine("color " + std::to_string(mixed), from)) << "the mix was refused";
    ASSERT_TRUE(ui.waitActive(dialog));
    EXPECT_GT(share(keep(dialog, "beyond-03-mixed"), field, mixed), 0.4) << "the field does not show the mix";
    ui.keys("alt+o");
    ASSERT_TRUE(waitLine("result color 1 " + std::to_string(mixed)));

    // A system colour: the mixer left untouched, then 000000255 typed.
    ASSERT_TRUE(waitLine("ready color", from));
    dialog = ui.waitFor("Select a color");
    ASSERT_FALSE(dialog.empty());
    ASSERT_TRUE(ui.waitActive(dialog));
    field = fieldOf("color");
    from = lines().size();
    mixer = openMixer();
    ASSERT_FALSE(mixer.empty());
    keep(mixer, "beyond-04-system-colour-mixer");
    ui.keys("alt+o");
    ASSERT_TRUE(ui.waitGone("Color selection")) << ui.transcript;
    ASSERT_TRUE(waitLine("color 67108864", from)) << "the colour left untouched did not come back";
    ASSERT_TRUE(ui.waitActive(dialog));
    ui.click(dialog, intoField(field));
    ui.keys("ctrl+a");
    ui.type("000000255");
    from = lines().size();
    ui.keys("Tab");
    ASSERT_TRUE(waitLine("color 255", from)) << "000000255 was refused";
    EXPECT_TRUE(waitLine("shown 255", from)) << "the field still shows the number as typed";
    EXPECT_GT(share(keep(dialog, "beyond-05-leading-zeros"), field, 255), 0.4) << "the field does not show red";
    ui.keys("alt+o");
    ASSERT_TRUE(waitLine("result color 1 255"));

    // The font chooser on blue 256, left as it came.
    const std::string font = ui.waitFor("Font selection");
    ASSERT_FALSE(font.empty()) << "the font chooser did not come";
    ASSERT_TRUE(waitLine("ready font"));
    ASSERT_TRUE(ui.waitActive(font));
    keep(font, "beyond-06-font-blue-256");
    ui.keys("alt+o");
    ASSERT_TRUE(waitLine("result font 1 16777216"));
    EXPECT_EQ(probe->wait(30), std::optional<int>(0));
}

}  // namespace
