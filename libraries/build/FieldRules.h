#pragma once
// The values a publisher types that the build or Setup would refuse, each rule written once: the
// windows refuse such a value where it is typed, naming the field, and the build refuses a
// product that holds one all the same (stored before a rule came, or written past the windows).
// What a value comes to once its string variables are expanded (a whole path, its length with
// the files under it) needs the rest of the product: ProductReferences judges that.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pakomo {

enum class Field {
    ProductName,
    ProductVersion,
    ProductLabel,
    DefaultDestination,  // the product's destination folder (SETUPPATH)
    ComponentName,
    ComponentFolder,
    FileGroupName,
    StringVariableName,
    ShortcutText,
    DefaultGroup,  // the program group Setup proposes
    UserKey,       // the key below HKEY_CURRENT_USER\Software that keeps "User" and "Company"
    RegistryKey,
    RegistryValueName,
};

struct FieldRule {
    Field field;
    const char* label;  // the field as the windows label it
    const char* what;   // what the value belongs to, as a message says it
    size_t most;        // characters: the width of its column and of Setup's field
    bool required;      // whether it may be empty
};

// Longest path Setup writes (a file, a folder, a registry key), as Windows takes it.
inline constexpr size_t MaxSetupPath = 259;
// Longest destination folder Setup's destination page takes, once its variables are expanded.
inline constexpr size_t MaxSetupFolder = 254;

const FieldRule& field_rule(Field field);

// Why `value` (trimmed as the window stores it) cannot stand in the field, as the words that
// follow its name ("holds the character \"<\", which Windows does not allow in a folder name");
// empty when it can.
std::string field_problem(Field field, std::string_view value);
// The message of a window that refuses `value`: "The field \"Destination folder\" ..."; empty
// when the value may be kept.
std::string field_message(Field field, std::string_view value);
// "The field \"<label>\" " + `problem` + ".": a refusal in the windows' words.
std::string field_sentence(Field field, std::string_view problem);

// Why a product's name, version and label (trimmed) cannot stand together: each by its field's
// rule, then the full product name they make, which names the folder of the product's discs; the
// message naming the field, or "" when they can.
std::string product_name_message(std::string_view name, std::string_view version, std::string_view label);

// Why a folder as Setup meets it (typed, or as its variables expand) cannot be installed into:
// on drive C:, every level a name Windows holds; the words that follow its name, or "".
std::string folder_path_problem(std::string_view folder);

// Why `data` is no data of the registry value type `type` as Setup writes it; empty when it is.
std::string registry_data_problem(long type, std::string_view data);

// Characters of a UTF-8 text, as the database's columns count them.
size_t field_characters(std::string_view text);

}  // namespace pakomo
