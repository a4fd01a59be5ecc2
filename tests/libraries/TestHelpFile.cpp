// The program's help file as the program finds it beside itself: every topic a window asks for
// is there, with a title and text, and no number is used twice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <vector>

#include "libraries/build/w_build_settings.h"
#include "libraries/project/w_project.h"
#include "libraries/wizard/w_product_wizard.h"
#include "runtime/ui/Services.h"

namespace {

std::filesystem::path helpFile() {
    const char* build = std::getenv("RUX_BUILD_DIR");
    return std::filesystem::path(build ? build : ".") / "bin" / "Pakomo 1.hlp";
}

TEST(HelpFile, EveryTopicTheWindowsAskForIsThere) {
    std::optional<runtime::HelpFile> file = runtime::readHelpFile(helpFile());
    ASSERT_TRUE(file) << helpFile();
    // 0: a window that sets no topic; the string-constant picker, the file properties, the
    // duplicate files, the registry browser; the wizard and the project window.
    std::vector<int> asked = {0, 15, 27, 29, 30, int{pakomo::w_product_wizard::help_topic},
                              int{pakomo::w_project::help_topic}, int{pakomo::w_project::components_help_topic},
                              int{pakomo::w_project::strings_help_topic}, int{pakomo::w_project::registry_help_topic},
                              int{pakomo::w_project::pages_help_topic}, int{pakomo::w_project::background_help_topic},
                              int{pakomo::w_build_settings::help_topic}};
    for (int page = 0; page < pakomo::w_product_wizard::page_count; ++page)
        asked.push_back(pakomo::w_product_wizard::first_page_help_topic + page);
    for (int topic : asked) {
        SCOPED_TRACE(topic);
        const runtime::HelpTopic* t = file->find(topic);
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->title.empty());
        EXPECT_FALSE(t->keywords.empty());
        EXPECT_GT(t->body.size(), 200u);  // a real explanation, not a placeholder
    }
    std::set<int> numbers;
    for (const runtime::HelpTopic& t : file->topics) EXPECT_TRUE(numbers.insert(t.number).second) << t.number;
    EXPECT_FALSE(file->search("registry").empty());
}

// Topic 0 is the contents: it links every other section, and every link of every section leads
// to a section that is there.
TEST(HelpFile, TheContentsLinkEverySectionAndNoLinkLeadsNowhere) {
    std::optional<runtime::HelpFile> file = runtime::readHelpFile(helpFile());
    ASSERT_TRUE(file) << helpFile();
    const std::regex link(R"re(href="topic:(\d+)")re");
    auto links = [&](const runtime::HelpTopic& t) {
        std::set<int> out;
        for (auto it = std::sregex_iterator(t.body.begin(), t.body.end(), link); it != std::sregex_iterator(); ++it)
            out.insert(std::stoi((*it)[1].str()));
        return out;
    };
    const runtime::HelpTopic* contents = file->find(0);
    ASSERT_NE(contents, nullptr);
    const std::set<int> listed = links(*contents);
    for (const runtime::HelpTopic& t : file->topics) {
        if (t.number != 0) {
            EXPECT_TRUE(listed.contains(t.number)) << "the contents do not link " << t.number << " " << t.title;
        }
        for (int target : links(t)) EXPECT_NE(file->find(target), nullptr) << t.number << " links " << target;
    }
    EXPECT_GE(file->topics.size(), 30u);
}

}  // namespace
