// The names typed for components, file groups and string variables: one table says how long each
// may be, whether it may be empty and which characters it cannot hold, and every refusal names the
// field.
#include <gtest/gtest.h>

#include <string>

#include "libraries/project/NameCheck.h"

namespace {

using pakomo::NameCheck;
using pakomo::NameKind;

struct NameCase {
    const char* label;
    NameKind kind;
    std::string name;
    std::string says;  // "" when the name is kept
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class NameChecks : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameChecks, KeepOrRefuseNamingTheField) {
    const NameCase& c = GetParam();
    EXPECT_EQ(NameCheck::error(c.kind, c.name), c.says);
}

const std::string Long33(33, 'x');

INSTANTIATE_TEST_SUITE_P(
    Names, NameChecks,
    ::testing::Values(
        NameCase{"component_of_32", NameKind::Component, std::string(32, 'c'), ""},
        NameCase{"component_of_33", NameKind::Component, Long33,
                 "The field \"Name\" takes at most 32 characters; \"" + Long33 + "\" has 33."},
        NameCase{"component_empty", NameKind::Component, "", "The field \"Name\" is empty: every component needs a name."},
        NameCase{"component_caret", NameKind::Component, "A^B",
                 "The field \"Name\" cannot hold \"^\": ^PATH_A^B^ would not name the component's folder."},
        NameCase{"file_group_of_33", NameKind::FileGroup, Long33,
                 "The field \"Name\" takes at most 32 characters; \"" + Long33 + "\" has 33."},
        NameCase{"file_group_empty", NameKind::FileGroup, "", "The field \"Name\" is empty: every file group needs a name."},
        NameCase{"file_group_caret_is_kept", NameKind::FileGroup, "a^b", ""},
        NameCase{"variable_caret", NameKind::StringVariable, "MY^VAR",
                 "The field \"Name\" cannot hold \"^\": ^MY^VAR^ would not be read as one reference."},
        NameCase{"variable_empty", NameKind::StringVariable, "",
                 "The field \"Name\" is empty: every string variable needs a name."},
        // Characters are counted, not bytes: 32 accented letters fit.
        NameCase{"variable_of_32_accented", NameKind::StringVariable, [] {
                     std::string s;
                     for (int i = 0; i < 32; ++i) s += "\xc3\xa9";
                     return s;
                 }(), ""}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
