// The widest of many texts: the width the font's metrics give the widest, whichever texts the
// cheap bound lets it skip.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "runtime/ui/WidestText.h"
#include "ui/UiTestSupport.h"

using runtime::WidestText;

namespace {

int shapedMaximum(const QFont& font, const std::vector<std::string>& texts, int least = 0) {
    const QFontMetrics fm(font);
    for (const std::string& t : texts)
        least = std::max(least, fm.horizontalAdvance(QString::fromStdString(t)));
    return least;
}

std::vector<QString> asQStrings(const std::vector<std::string>& texts) {
    std::vector<QString> out;
    for (const std::string& t : texts) out.push_back(QString::fromStdString(t));
    return out;
}

TEST(WidestText, GivesTheShapedWidthOfTheWidestText) {
    ui_test::application();
    QFont bold = QApplication::font();
    bold.setBold(true);
    const std::vector<std::vector<std::string>> tables = {
        {},
        {""},
        {"Key"},
        // Kerning pairs, narrow and wide letters of one count, one text many times.
        {"AVAVAVAVAV", "WWWWWWWWWW", "iiiiiiiiiiii", "Software\\Maker", "Software\\Maker", "Software\\Maker"},
        // Letters the bound does not know: shaped whatever their count.
        {"Value10000", "\xc3\x84\xc3\x84", "tab\there", "\xe2\x80\x8b\xe2\x80\x8b\xe2\x80\x8b"},
        {"Value1", "Value10", "Value100", "Value1000", "Value10000", "^VAR12^", "^SETUPPATH^"},
    };
    for (const QFont& font : {QApplication::font(), bold}) {
        const WidestText widest(font);
        for (std::size_t i = 0; i < tables.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(widest.widest(tables[i]), shapedMaximum(font, tables[i]));
            EXPECT_EQ(widest.widest(asQStrings(tables[i])), shapedMaximum(font, tables[i]));
            EXPECT_EQ(widest.widest(tables[i], 5000), 5000);  // nothing as wide as `least`
        }
    }
}

// Thousands of texts of letters that kern, in the many lengths and mixes of a registry list.
TEST(WidestText, AgreesWithShapingEveryTextOnRandomLists) {
    ui_test::application();
    std::mt19937 random(45);
    const std::string letters = "AVWaTyoLYrfijl.,^\\ 0123456789KkSoftwareMakerxyzw()_-";
    for (int list = 0; list < 20; ++list) {
        std::vector<std::string> texts(500);
        for (std::string& t : texts) {
            const std::size_t length = random() % (list < 10 ? 12 : 60);
            for (std::size_t k = 0; k < length; ++k) t += letters[random() % letters.size()];
        }
        SCOPED_TRACE(list);
        EXPECT_EQ(WidestText(QApplication::font()).widest(texts), shapedMaximum(QApplication::font(), texts));
    }
}

}  // namespace
