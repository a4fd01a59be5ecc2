// The rules of the fields a publisher types, as the windows and the build both keep them: each
// field takes what Setup can use and refuses the rest with a message naming the field and the
// rule.
#include <gtest/gtest.h>

#include <string>

#include "libraries/build/FieldRules.h"

namespace {

using pakomo::Field;

// One row of the table: the field judged, the text typed into it, and the exact message
// field_message must return, or an empty string when the text is kept.
struct FieldCase {
    const char* label;
    Field field;
    std::string value;
    std::string says;  // the whole message; "" when the value is kept
};

// GoogleTest calls PrintTo to show a parameter in its output, so a failing case is named by its
// label alone rather than by a dump of its values, such as a 255-character string.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.label; }

// The fixture holds no state, so each row is judged on its own and the order of the rows does not
// matter.
class FieldRules : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldRules, KeepOrRefuseNamingTheFieldAndTheRule) {
    const FieldCase& c = GetParam();
    // The whole message is compared for equality, not searched for a part, so any change to a
    // message's wording in field_message must be made here too.
    EXPECT_EQ(pakomo::field_message(c.field, c.value), c.says);
}

// 255 characters is one more than the 254 that a component's destination folder takes, so the
// folder_of_255 row fails on length alone. The text needs no drive or variable for that message to
// be the one returned.
const std::string Long255(255, 'd');

// The lambda names each instance after its row's label, so every label must be unique and made
// only of letters, digits and underscores. In version_third_caret, "^A^^" keeps ^A^ as a reference
// and drops the last caret, so Setup would show "^A^". In user_key_longer_than_setup_writes, the 9
// characters of "Software\" plus 251 come to 260, one over 259, and the message shortens the key
// it quotes.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldRules,
    ::testing::Values(
        FieldCase{"product_name", Field::ProductName, "Hello", ""},
        FieldCase{"product_name_empty", Field::ProductName, "",
                  "The field \"Product name\" is empty: every product needs a name."},
        FieldCase{"product_name_colon", Field::ProductName, "A:B",
                  "The field \"Product name\" holds the character \":\", which Windows does not allow in the "
                  "names of the product's disc folder and uninstall record."},
        // Setup expands name and version where it shows them: a "^" must open a reference.
        FieldCase{"product_name_lone_caret", Field::ProductName, "Demo of ^P",
                  "The field \"Product name\" holds a \"^\" that opens no string variable: Setup drops it and "
                  "would show \"Demo of P\" (a reference is written ^NAME^)."},
        FieldCase{"product_name_reference", Field::ProductName, "Demo ^EDITION^", ""},
        FieldCase{"version_third_caret", Field::ProductVersion, "^A^^",
                  "The field \"Version\" holds a \"^\" that opens no string variable: Setup drops it and would "
                  "show \"^A^\" (a reference is written ^NAME^)."},
        FieldCase{"label_is_not_expanded", Field::ProductLabel, "a^b", ""},
        FieldCase{"version_tab", Field::ProductVersion, "1\t2",
                  "The field \"Version\" holds the control character 9, which Windows does not allow in the "
                  "names of the product's disc folder and uninstall record."},
        FieldCase{
            "label_of_33", Field::ProductLabel, std::string(33, 'l'),
            "The field \"Label\" takes at most 32 characters; \"" + std::string(33, 'l') + "\" has 33."},
        // A folder: on drive C:, or made of variables; every level a name Windows holds.
        FieldCase{"destination_default", Field::DefaultDestination, "^PROGRAMFILESDIR^\\^PRODUCTNAME^", ""},
        FieldCase{"destination_dots_are_setups", Field::DefaultDestination, "C:\\Tools\\..\\Other\\.", ""},
        FieldCase{
            "destination_angle", Field::DefaultDestination, "C:\\Tools\\<Hello>",
            "The field \"Destination folder\" has the level \"<Hello>\" that holds the character \"<\", "
            "which Windows does not allow."},
        FieldCase{"destination_drive_d", Field::DefaultDestination, "D:\\Tools",
                  "The field \"Destination folder\" lies outside the machine's drive C:, the only one Setup "
                  "installs on."},
        FieldCase{"destination_network", Field::DefaultDestination, "\\\\server\\share",
                  "The field \"Destination folder\" lies outside the machine's drive C:, the only one Setup "
                  "installs on."},
        FieldCase{"folder_pipe", Field::ComponentFolder, "^SETUPPATH^\\a|b",
                  "The field \"Destination folder\" has the level \"a|b\" that holds the character \"|\", "
                  "which Windows does not allow."},
        FieldCase{"folder_device", Field::ComponentFolder, "^SETUPPATH^\\aux.txt\\bin",
                  "The field \"Destination folder\" has the level \"aux.txt\" that is the device name aux, "
                  "which Windows does not allow."},
        FieldCase{
            "folder_of_255", Field::ComponentFolder, Long255,
            "The field \"Destination folder\" takes at most 254 characters; \"" + Long255 + "\" has 255."},
        FieldCase{"component_caret", Field::ComponentName, "A^B",
                  "The field \"Name\" cannot hold \"^\": ^PATH_A^B^ would not name the component's folder."},
        FieldCase{"file_group_windows_characters", Field::FileGroupName, "Do<c>s:?",
                  "The field \"Name\" holds the character \"<\", which Windows does not allow in a name."},
        FieldCase{"file_group_caret", Field::FileGroupName, "a^b", ""},
        FieldCase{"variable_empty", Field::StringVariableName, "",
                  "The field \"Name\" is empty: every string variable needs a name."},
        FieldCase{"shortcut_plain", Field::ShortcutText, "Start ^PRODUCTNAME^", ""},
        FieldCase{"shortcut_slash", Field::ShortcutText, "Tools/Start",
                  "The field \"Shortcut text\" holds the character \"/\", which Windows does not allow in a "
                  "shortcut's name."},
        FieldCase{"shortcut_trailing_dot", Field::ShortcutText, "Start.",
                  "The field \"Shortcut text\" ends with a dot, which Windows does not allow in a shortcut's "
                  "name."},
        FieldCase{"group_nested", Field::DefaultGroup, "Maker\\Tools", ""},
        FieldCase{
            "group_drive", Field::DefaultGroup, "A:B",
            "The field \"Default group\" names a drive; a program group is a folder of the Start menu."},
        FieldCase{"group_colon_inside", Field::DefaultGroup, "Multi:Tools<",
                  "The field \"Default group\" holds the character \":\", which Windows does not allow in a "
                  "folder name."},
        FieldCase{"group_colon_in_a_level", Field::DefaultGroup, "Maker\\A:B",
                  "The field \"Default group\" has the level \"A:B\" that holds the character \":\", which "
                  "Windows does not allow."},
        FieldCase{"group_climbs", Field::DefaultGroup, "..\\Startup",
                  "The field \"Default group\" leaves the Start menu's folder of programs."},
        FieldCase{"group_question", Field::DefaultGroup, "Why?",
                  "The field \"Default group\" holds the character \"?\", which Windows does not allow in a "
                  "folder name."},
        FieldCase{"user_key_line_break", Field::UserKey, "Maker\nTool",
                  "The field \"Registry key\" holds a line break."},
        FieldCase{
            "user_key_longer_than_setup_writes", Field::UserKey, std::string(251, 'k'),
            "The field \"Registry key\" makes the key \"Software\\kkkkkkkkkkkkkkk...\" of 260 characters; "
            "Setup writes keys of at most 259."},
        FieldCase{"registry_key_empty", Field::RegistryKey, "",
                  "The field \"Key\" is empty: a value cannot be written to a root key itself."},
        FieldCase{"registry_key_double_backslash", Field::RegistryKey, "Software\\\\Maker",
                  "The field \"Key\" holds an empty key name (two backslashes in a row)."},
        FieldCase{"registry_key_dot_levels", Field::RegistryKey, "Software\\Maker\\.\\Old\\..\\Tool", ""},
        FieldCase{"registry_key_climbs", Field::RegistryKey, "Maker\\..\\..\\Tool",
                  "The field \"Key\" climbs above its root with its \"..\" levels."},
        FieldCase{"registry_key_comes_to_the_root", Field::RegistryKey, "Maker\\..",
                  "The field \"Key\" comes to the root key itself with its \"..\" levels: a value cannot be "
                  "written there."},
        FieldCase{"user_key_dot_levels", Field::UserKey, "..\\Maker\\Tool", ""},
        FieldCase{"user_key_climbs", Field::UserKey, "..\\..\\Tool",
                  "The field \"Registry key\" climbs above its root with its \"..\" levels."},
        FieldCase{"value_name_line_break", Field::RegistryValueName, "A\r\nB",
                  "The field \"Value name\" holds a line break."},
        FieldCase{"value_name_default", Field::RegistryValueName, "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Name, version and label make the full name that names the folder of the product's discs.
TEST(FieldRulesProductName, TheFullNameMustNameAFolder) {
    // Name, version and label are joined with single spaces, so this full name is "Hello 1.0 Pro".
    // The next row shows that empty version and label add no spaces: "con" stays "con", and it is
    // refused as a whole for being a device name.
    EXPECT_EQ(pakomo::product_name_message("Hello", "1.0", "Pro"), "");
    EXPECT_EQ(
        pakomo::product_name_message("con", "", ""),
        "The full product name \"con\" (the fields \"Product name\", \"Version\" and \"Label\") names the "
        "folder of its discs, but it is the device name con, which Windows does not allow in a folder "
        "name.");
    // Each field here passes its own rule, since a dot inside a label is kept. Only the joined
    // name "Hello 1.0 Pro." ends with a dot, and so it is refused as a folder name.
    EXPECT_EQ(
        pakomo::product_name_message("Hello", "1.0", "Pro."),
        "The full product name \"Hello 1.0 Pro.\" (the fields \"Product name\", \"Version\" and "
        "\"Label\") names the folder of its discs, but it ends with a dot, which Windows does not allow "
        "in a folder name.");
    // A field's own rule first, naming that field.
    EXPECT_EQ(pakomo::product_name_message("Hello", "1|2", ""),
              "The field \"Version\" holds the character \"|\", which Windows does not allow in the names of "
              "the product's disc folder and uninstall record.");
}

// Only whether a problem is reported is checked for most rows, not the wording, so these rows pin
// down which data each numbered type accepts and leave the message text free to change.
TEST(FieldRulesRegistryData, EachTypeAsSetupWritesIt) {
    // Under type 4, "0x" followed by all eight digits is accepted, with lower-case hex digits. The
    // next row shows that the short form "0x2A" is refused.
    EXPECT_EQ(pakomo::registry_data_problem(4, "0x0000002a"), "");
    EXPECT_NE(pakomo::registry_data_problem(4, "0x2A"), "");
    // A ten-character text under type 5 is refused, even though it looks like the type 4 form with
    // different leading characters.
    EXPECT_NE(pakomo::registry_data_problem(5, "ab0000002A"), "");
    // Type 3 takes pairs of hex digits separated by commas, and an empty text is accepted as no
    // data. Pairs separated by a space are refused in the row after.
    EXPECT_EQ(pakomo::registry_data_problem(3, "0a,1b,ff"), "");
    EXPECT_EQ(pakomo::registry_data_problem(3, ""), "");
    EXPECT_NE(pakomo::registry_data_problem(3, "0a 1b"), "");
    // Type 1 text may hold ^NAME^ references without being refused here. Whether a reference names
    // a variable is the product's check, not this one.
    EXPECT_EQ(pakomo::registry_data_problem(1, "any ^TEXT^"), "");
    // The length argument is needed to build this string: a plain literal would end at the zero
    // character, and the text would then be just "a". A zero character inside type 1 text is
    // refused.
    EXPECT_NE(pakomo::registry_data_problem(1, std::string("a\0b", 3)), "");
    // Type 255 accepts even control characters. Type 11, in the last row, refuses an empty text,
    // unlike type 3.
    EXPECT_EQ(pakomo::registry_data_problem(255, "\x01\x02"), "");
    EXPECT_NE(pakomo::registry_data_problem(11, ""), "");
}

}  // namespace
