#include "libraries/build/FieldRules.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "libraries/build/RegistryNames.h"
#include "platform/WindowsNames.h"

namespace pakomo {
namespace {

// The widths are those of the project database's columns, which Setup's fields hold too.
constexpr FieldRule Rules[] = {
    {Field::ProductName, "Product name", "product", 32, true},
    {Field::ProductVersion, "Version", "product", 16, false},
    {Field::ProductLabel, "Label", "product", 32, false},
    {Field::DefaultDestination, "Destination folder", "product", 254, false},
    {Field::ComponentName, "Name", "component", 32, true},
    {Field::ComponentFolder, "Destination folder", "component", 254, false},
    {Field::FileGroupName, "Name", "file group", 32, true},
    {Field::StringVariableName, "Name", "string variable", 32, true},
    {Field::ShortcutText, "Shortcut text", "shortcut", 64, false},
    {Field::DefaultGroup, "Default group", "program group", 32, false},
    {Field::UserKey, "Registry key", "user information page", 254, false},
    {Field::RegistryKey, "Key", "registry entry", 254, false},  // its own rule says why not empty
    {Field::RegistryValueName, "Value name", "registry entry", 254, false},
};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The first character Windows refuses in every name, as the words that say so; "" for none.
std::string refusedCharacter(std::string_view text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32) return "holds the control character " + std::to_string(u);
        if (std::strchr("<>:\"/\\|?*", c) != nullptr)
            return "holds the character " + quoted(std::string(1, c));
    }
    return {};
}

// Each level of a path, separated by backslashes or slashes, until `level` answers a problem.
template <class Level>
std::string eachLevel(std::string_view path, Level level) {
    size_t start = 0;
    for (bool first = true;; first = false) {
        const size_t end = path.find_first_of("\\/", start);
        const std::string_view part =
            path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        if (std::string why = level(part, first); !why.empty()) return why;
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
}

// Why a level Windows cannot hold is refused, said of the whole value or of its level.
std::string levelProblem(std::string_view value, std::string_view level, const std::string& why,
                         const char* asWhat) {
    if (level.size() == value.size()) return why + ", which Windows does not allow in " + asWhat;
    return "has the level " + quoted(level) + " that " + why + ", which Windows does not allow";
}

// A folder that may begin with a drive ("C:", "^WINDOWSDRIVE^:"). Setup writes only on the
// machine's own drive C:; another drive ("Z:" is the host's root), a host path or a network path
// it would refuse. Every further level is a name Windows can hold; empty levels, "." and ".."
// are Setup's to resolve, and references are judged once expanded.
std::string folderPathProblem(std::string_view folder) {
    const bool drive =
        folder.size() >= 2 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':';
    if ((drive && (folder[0] | 0x20) != 'c') || folder.starts_with('/') ||
        (folder.size() >= 2 && isSeparator(folder[0]) && isSeparator(folder[1])))
        return "lies outside the machine's drive C:, the only one Setup installs on";
    return eachLevel(folder, [folder](std::string_view level, bool first) -> std::string {
        if ((first && level.ends_with(':')) || level.empty() || level == "." || level == "..") return {};
        const std::string why = platform::windowsNameProblem(level);
        return why.empty() ? why : levelProblem(folder, level, why, "a folder name");
    });
}

// A folder below the Start menu's Programs folder: relative, every level a name Windows holds.
std::string groupProblem(std::string_view group) {
    // "C:" or "C:\Group"; a colon elsewhere is a character no folder name holds, said below.
    if (group.size() >= 2 && std::isalpha(static_cast<unsigned char>(group[0])) && group[1] == ':')
        return "names a drive; a program group is a folder of the Start menu";
    if (isSeparator(group.front()) || isSeparator(group.back()))
        return "starts or ends with a backslash; a program group is a folder of the Start menu";
    return eachLevel(group, [group](std::string_view level, bool) -> std::string {
        if (level.empty()) return "has an empty level (two backslashes in a row)";
        if (level == "." || level == "..") return "leaves the Start menu's folder of programs";
        const std::string why = platform::windowsNameProblem(level);
        return why.empty() ? why : levelProblem(group, level, why, "a folder name");
    });
}

// A text that Setup expands loses a "^" that opens no reference: the last of an odd number.
std::string loneCaretProblem(std::string_view text) {
    const size_t carets = static_cast<size_t>(std::count(text.begin(), text.end(), '^'));
    if (carets % 2 == 0) return {};
    std::string shown(text);
    shown.erase(shown.rfind('^'), 1);
    return "holds a \"^\" that opens no string variable: Setup drops it and would show " + quoted(shown) +
           " (a reference is written ^NAME^)";
}

std::string lengthProblem(const FieldRule& r, std::string_view value) {
    const size_t length = field_characters(value);
    if (length <= r.most) return {};
    return "takes at most " + std::to_string(r.most) + " characters; " + quoted(value) + " has " +
           std::to_string(length);
}

}  // namespace

const FieldRule& field_rule(Field field) {
    for (const FieldRule& r : Rules)
        if (r.field == field) return r;
    return Rules[0];
}

size_t field_characters(std::string_view text) {
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string field_problem(Field field, std::string_view value) {
    const FieldRule& r = field_rule(field);
    if (value.empty()) {
        if (r.required) return std::string("is empty: every ") + r.what + " needs a name";
        return field == Field::RegistryKey ? registry_key_problem(value) : std::string();
    }
    if (std::string why = lengthProblem(r, value); !why.empty()) return why;
    switch (field) {
        case Field::ProductName:
        case Field::ProductVersion:
        case Field::ProductLabel:
            // Name, version and label make the folder of the product's discs; name and version
            // also Setup's uninstall record and its Uninstall key.
            if (std::string why = refusedCharacter(value); !why.empty())
                return why +
                       ", which Windows does not allow in the names of the product's disc folder and "
                       "uninstall record";
            // Setup shows name and version as ^PRODUCTNAME^ and ^PRODUCTVERSION^, expanded again.
            if (field != Field::ProductLabel) return loneCaretProblem(value);
            return {};
        case Field::DefaultDestination:
        case Field::ComponentFolder:
            return folder_path_problem(value);
        case Field::ComponentName:
            if (value.find('^') != std::string_view::npos)
                return "cannot hold \"^\": ^PATH_" + std::string(value) +
                       "^ would not name the component's folder";
            return {};
        case Field::StringVariableName:
            if (value.find('^') != std::string_view::npos)
                return "cannot hold \"^\": ^" + std::string(value) + "^ would not be read as one reference";
            return {};
        case Field::FileGroupName:
            if (std::string why = refusedCharacter(value); !why.empty())
                return why + ", which Windows does not allow in a name";
            return {};
        case Field::ShortcutText: {
            // The text becomes the name of the shortcut's file in the program group.
            const std::string why = platform::windowsNameProblem(value);
            return why.empty() ? why : why + ", which Windows does not allow in a shortcut's name";
        }
        case Field::DefaultGroup:
            return groupProblem(value);
        case Field::UserKey: {
            // Setup keeps "User" and "Company" below HKEY_CURRENT_USER\Software\<key>.
            const std::string key = "Software\\" + std::string(value);
            if (std::string why = registry_key_problem(key); !why.empty()) return why;
            if (key.size() > MaxSetupPath)
                return "makes the key " + quoted(key.substr(0, 24) + "...") + " of " +
                       std::to_string(key.size()) + " characters; Setup writes keys of at most " +
                       std::to_string(MaxSetupPath);
            return {};
        }
        case Field::RegistryKey:
            return registry_key_problem(value);
        case Field::RegistryValueName:
            return registry_value_name_problem(value);
    }
    return {};
}

std::string field_sentence(Field field, std::string_view problem) {
    return std::string("The field \"") + field_rule(field).label + "\" " + std::string(problem) + ".";
}

std::string field_message(Field field, std::string_view value) {
    const std::string problem = field_problem(field, value);
    return problem.empty() ? problem : field_sentence(field, problem);
}

std::string folder_path_problem(std::string_view folder) { return folderPathProblem(folder); }

std::string product_name_message(std::string_view name, std::string_view version, std::string_view label) {
    for (auto [field, value] : {std::pair{Field::ProductName, name},
                                {Field::ProductVersion, version},
                                {Field::ProductLabel, label}})
        if (std::string message = field_message(field, value); !message.empty()) return message;
    std::string full(name);
    for (std::string_view part : {version, label})
        if (!part.empty()) full += " " + std::string(part);
    if (std::string why = platform::windowsNameProblem(full); !why.empty())
        return "The full product name " + quoted(full) +
               " (the fields \"Product name\", \"Version\" and "
               "\"Label\") names the folder of its discs, but it " +
               why + ", which Windows does not allow in a folder name.";
    return {};
}

std::string registry_data_problem(long type, std::string_view data) {
    switch (type) {
        case 1:  // REG_SZ
        case 2:  // REG_EXPAND_SZ
            if (data.find('\0') != std::string_view::npos) return "its text holds a zero byte";
            return {};
        case 4:    // REG_DWORD
        case 5: {  // REG_DWORD_BIG_ENDIAN
            bool ok = data.size() == 10 && data[0] == '0' && (data[1] | 0x20) == 'x';
            for (size_t i = 2; ok && i < data.size(); ++i) ok = isHex(data[i]);
            if (!ok) return "a double word is written as 0x and eight hexadecimal digits, such as 0x0000002a";
            return {};
        }
        case 255:  // written byte for byte
            return {};
        default: {
            if (type < 0 || type > 10) return "its type is none the registry knows (0 to 10 or 255)";
            if (data.empty()) return {};
            bool ok = (data.size() + 1) % 3 == 0;
            for (size_t i = 0; ok && i < data.size(); i += 3)
                ok = isHex(data[i]) && isHex(data[i + 1]) && (i + 2 == data.size() || data[i + 2] == ',');
            if (!ok) return "its data is written as hexadecimal pairs separated by commas, such as 0a,1b,ff";
            return {};
        }
    }
}

}  // namespace pakomo
