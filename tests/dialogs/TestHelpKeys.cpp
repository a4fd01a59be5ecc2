// The help sections of the colour, font and print dialogs name each dialog's access keys as the
// dialog shows them: every key a control of the dialog has is in its section beside the
// control's text, and no key the section gives a control is another than the control's own.
#include "dialogs/DialogsFixture.h"
#include "dialogs/TabWalk.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "authoring/core/pakomo.h"
#include "runtime/services/Text.h"
#include "runtime/ui/Services.h"

using namespace pakomo;

namespace {

class HelpKeys : public dialogs_test::DialogsFixture {};

// Control text without its "&" (lower case) -> its access key (lower case).
std::map<std::string, char> accessKeys(QWidget* root) {
    std::map<std::string, char> keys;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root)) continue;
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
        const std::string t = text.toStdString();
        std::string plain;
        char key = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '&' && i + 1 < t.size()) {
                ++i;
                if (t[i] != '&' && !key) key = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
            }
            plain += t[i];
        }
        if (key) keys[runtime::lower(plain)] = key;
    }
    return keys;
}

// "<b>Text</b> (Alt+K" in a section: the text (lower case) -> the key named (lower case).
std::map<std::string, char> namedKeys(const std::string& body) {
    std::map<std::string, char> keys;
    const std::regex named(R"(<b>([^<]+)</b>\s*\(Alt\+(\w))");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), named); it != std::sregex_iterator(); ++it)
        keys[runtime::lower((*it)[1].str())] =
            static_cast<char>(std::tolower(static_cast<unsigned char>((*it)[2].str()[0])));
    return keys;
}

TEST_F(HelpKeys, EachDialogsSectionNamesItsAccessKeys) {
    const char* build = std::getenv("RUX_BUILD_DIR");
    std::optional<runtime::HelpFile> file =
        runtime::readHelpFile(std::filesystem::path(build ? build : ".") / "bin" / "Pakomo 1.hlp");
    ASSERT_TRUE(file);
    const std::map<std::string, int> topics = {{"w_choose_custom_color", 65}, {"w_get_color", 65},
                                               {"w_choose_font", 66},         {"w_choose_font_with_text", 66},
                                               {"w_print", 67},               {"w_print_dw", 67}};
    runtime::Ref<runtime::DataWindow> rows;
    runtime::Ref<runtime::Window> caller = dialogs_test::openPreviewCaller(rows);
    caller->open();
    for (const auto& [className, topic] : topics) {
        SCOPED_TRACE(className);
        const runtime::HelpTopic* section = file->find(topic);
        ASSERT_NE(section, nullptr);
        const std::map<std::string, char> named = namedKeys(section->body);
        app().g_str_pass.datawindow_base[1] = runtime::Ref<runtime::DataWindow>(rows);
        whenOpen(className, [&](runtime::Window& w) {
            const std::map<std::string, char> keys = accessKeys(w.widget());
            EXPECT_FALSE(keys.empty());
            for (const auto& [text, key] : keys) {
                const auto n = named.find(text);
                if (n == named.end())
                    ADD_FAILURE() << "\"" << text << "\" (Alt+" << key << ") is not named in topic " << topic;
                else
                    EXPECT_EQ(n->second, key) << "topic " << topic << " gives \"" << text << "\" another key";
            }
            w.close();
        });
        runtime::Ref<runtime::Object> dialog = runtime::createByName(className);
        ASSERT_TRUE(dialog);
        dynamic_cast<runtime::Window&>(*dialog).open();
        EXPECT_EQ(pendingActs(), 0);
    }
    caller->close();
}

}  // namespace
