/*
 * Expands the ^name^ references in a product's texts as Setup resolves them, then judges what they
 * come to. It checks that folders are whole paths on a drive and that, with the longest file name
 * of their component, they fit Setup's and Windows' lengths. It also checks that registry keys
 * stay below their root, and it finds variables that lead back to themselves and names that match
 * nothing. `lookup` answers one name; `expandInto` walks a text and recurses into each value with
 * a stack of the names being expanded, recording circular, unknown and used references in an
 * Expansion. `whereWhy` turns an expansion into the words that follow a field's name, and each
 * *Problem method puts the field's name in front of those words.
 */
#include "libraries/build/ProductReferences.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "libraries/build/FieldRules.h"
#include "platform/WindowsNames.h"

namespace build {
namespace {

// Converts to upper case byte by byte with std::toupper; every comparison by name here goes
// through it.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool sameNoCase(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A folder with its drive: "C:\...", or the drive alone.
bool isWhole(std::string_view folder) {
    // A whole folder is a letter, a colon, then nothing or a separator: "C:" and "C:\x" are whole,
    // while "C:x" and "\x" are not.
    return folder.size() >= 2 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':' &&
           (folder.size() == 2 || folder[2] == '\\' || folder[2] == '/');
}

// This text replaces a reference that leads back to a name still being expanded; whereWhy quotes
// it as the folder Setup would make.
constexpr const char* CircularText = "<Circular reference!>";

// What Setup could not do with a folder that does not come to a path.
constexpr const char* NoPlace = ": Setup could not tell where to install it";

}  // namespace

// Trims spaces at both ends, then keeps what follows the last backslash or slash: " a\b.txt "
// gives "b.txt", and a name with no separator is returned whole.
std::string_view installedFileName(std::string_view path) {
    while (!path.empty() && path.front() == ' ') path.remove_prefix(1);
    while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

ProductReferences::ProductReferences(const Product& product) : product_(product) {
    for (const ProductFile& f : product.files) {
        // Keeps the byte length of each component's longest file name, subfolders included;
        // folderWhy adds it to the folder's length.
        size_t& longest = longestFile_[f.componentId];
        longest = std::max(longest, f.name.size());
    }
}

bool ProductReferences::lookup(std::string_view name, std::string& value, std::string& where) const {
    // Cleared so that a false answer leaves no stale value; `where` is set whenever a name
    // matches, even when its value is empty.
    value.clear();
    // PATH_ exactly, then the component's name in any case: its folder.
    if (name.starts_with("PATH_")) {
        for (const Component& c : product_.components)
            if (sameNoCase(name.substr(5), c.name) && !c.destination.empty()) {
                value = c.destination;
                where = "the folder of component " + inQuotes(c.name) + " (" + inQuotes(value) + ")";
                return true;
            }
    }
    const std::string key = upper(name);
    // The machine's folders as a common machine has them: only whether they are whole paths counts.
    const std::pair<const char*, std::string> reserved[] = {
        {"SETUPPATH", product_.defaultDestination},    {"WINDOWSDIR", "C:\\Windows"},
        {"WINDOWSSYSTEMDIR", "C:\\Windows\\System32"}, {"WINDOWSDRIVE", "C"},
        {"PROGRAMFILESDIR", "C:\\Program Files"},      {"PRODUCTNAME", product_.name},
        {"PRODUCTVERSION", product_.version},
    };
    // Reserved names are searched before the variables, so a string variable with a reserved name
    // is never reached.
    for (const auto& [reservedName, reservedValue] : reserved)
        if (key == reservedName) {
            value = reservedValue;
            where = key == "SETUPPATH" ? "the product's destination folder " + inQuotes(value)
                                       : "^" + key + "^ (" + inQuotes(value) + ")";
            // A reserved name whose value is empty, such as an empty product name, counts as not
            // found, and expandInto then treats it as an unknown reference.
            return !value.empty();
        }
    for (const StringVariable& v : product_.variables)
        if (sameNoCase(v.name, name)) {
            value = v.value;
            where = "string variable " + inQuotes(v.name) + " (" + inQuotes(value) + ")";
            // The first variable with the name, in any case, decides; an empty one counts as not
            // found.
            return !value.empty();
        }
    return false;
}

void ProductReferences::expandInto(std::string_view text, Expansion& out, std::vector<Frame>& stack) const {
    // Names the value being expanded. References found in the top-level text get an empty `where`,
    // which whereWhy and unknownReferences read as the text itself.
    const std::string where = stack.empty() ? std::string() : stack.back().where;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('^', at);
        if (open == std::string_view::npos) {
            out.text.append(text.substr(at));
            break;
        }
        out.text.append(text.substr(at, open - at));
        // Carets pair from left to right: in "a^b^c^d" the name is b, and the last caret has no
        // partner and is dropped, giving "a" + b's value + "cd".
        const size_t close = text.find('^', open + 1);
        if (close == std::string_view::npos) {
            out.text.append(text.substr(open + 1));  // a lone caret disappears
            break;
        }
        const std::string_view name = text.substr(open + 1, close - open - 1);
        at = close + 1;
        std::string value, valueWhere;
        // An empty name, from "^^", falls to the unknown branch but is not recorded, so it stays
        // in the text as "^^".
        if (!name.empty() && lookup(name, value, valueWhere)) {
            const std::string id = upper(name);
            // A name already on the stack is circular: its value is not expanded again, which ends
            // the recursion. Each name and place is recorded once.
            if (std::any_of(stack.begin(), stack.end(), [&id](const Frame& f) { return f.id == id; })) {
                out.text += CircularText;
                const Reference r{std::string(name), where};
                if (std::find(out.circular.begin(), out.circular.end(), r) == out.circular.end())
                    out.circular.push_back(r);
                continue;
            }
            const size_t from = out.text.size();
            // The frame carries `valueWhere`, so references found inside the value are reported as
            // standing in it.
            stack.push_back({id, valueWhere});
            expandInto(value, out, stack);
            stack.pop_back();
            // Only references written in the top-level text are recorded as used, each with
            // everything it expanded to, nested values included; keyWhy names them.
            if (stack.empty()) out.used.push_back({valueWhere, out.text.substr(from)});
            continue;
        }
        // An unknown name stays in the text with its carets, so the later path checks see it as
        // written.
        const Reference r{std::string(name), where};
        if (!name.empty() && std::find(out.unknown.begin(), out.unknown.end(), r) == out.unknown.end())
            out.unknown.push_back(r);
        out.text += "^" + std::string(name) + "^";
    }
}

ProductReferences::Expansion ProductReferences::expandAll(std::string_view text) const {
    Expansion out;
    std::vector<Frame> stack;
    expandInto(text, out, stack);
    return out;
}

std::string ProductReferences::expand(std::string_view text, std::vector<std::string>& unknown) const {
    // Only the names are merged into the caller's list, each once across calls; where each one
    // stood is dropped.
    const Expansion ex = expandAll(text);
    for (const Reference& r : ex.unknown)
        if (std::find(unknown.begin(), unknown.end(), r.name) == unknown.end()) unknown.push_back(r.name);
    return ex.text;
}

std::string ProductReferences::whereWhy(std::string_view raw, const Expansion& ex, size_t longestFile,
                                        std::string_view example, size_t mostFolder) const {
    // Told where the reference stands, so that the publisher mends the text that holds it.
    if (!ex.circular.empty()) {
        const Reference& r = ex.circular.front();
        return (r.where.empty() ? std::string("refers to ^") : "uses " + r.where + ", which refers to ^") +
               r.name + "^, and that value leads back to itself: Setup would make a folder of \"" +
               CircularText + "\"";
    }
    if (!ex.unknown.empty()) {
        const Reference& r = ex.unknown.front();
        return (r.where.empty() ? std::string("names ^") : "uses " + r.where + ", which names ^") + r.name +
               "^, which is no string variable of the product (or one left empty)" + NoPlace;
    }
    // "^PROGRAMFILESDIR^\App" expands to "C:\Program Files\App", which is whole; "App" alone is
    // not.
    if (!isWhole(ex.text))
        return std::string("is not a whole path") +
               (ex.text == raw ? std::string() : " (it comes to " + inQuotes(ex.text) + ")") + NoPlace +
               ". Start it with a drive or a folder variable, for example " + std::string(example);
    // Names that the variables made are judged as Setup meets them.
    if (ex.text != raw)
        if (std::string why = pakomo::folder_path_problem(ex.text); !why.empty())
            return "comes to " + inQuotes(ex.text) + ", which " + why;
    // Setup resolves "." and ".." levels before it makes the folder: that path is the one it
    // writes, and the one a message shows.
    const std::optional<std::string> resolved = platform::resolvePathLevels(ex.text);
    if (!resolved)
        return (ex.text == raw ? std::string() : "comes to " + inQuotes(ex.text) + ", which ") +
               "climbs out of its drive with its \"..\" levels" + NoPlace;
    const std::string& path = *resolved;
    // A trailing backslash is not counted, so "C:\App\" is a 6-character folder. Each file adds a
    // separator and its longest name: a folder of 250 with a longest file of 12 gives 263, which
    // is over MaxSetupPath's 259.
    const size_t folder = path.size() - (path.ends_with('\\') ? 1 : 0);
    const size_t longest = folder + (longestFile > 0 ? 1 + longestFile : 0);
    if (longest > pakomo::MaxSetupPath || folder > mostFolder) {
        std::string why = path == raw ? std::string("is ") : "comes to " + inQuotes(path) + ", ";
        why += std::to_string(folder) + " characters long";
        const std::string most = std::to_string(pakomo::MaxSetupPath);
        // The caller's tighter limit is reported first. Components pass MaxSetupPath as that
        // limit, so for them this branch never applies.
        if (folder > mostFolder && mostFolder < pakomo::MaxSetupPath)
            return why + ", longer than the " + std::to_string(mostFolder) + " characters Setup takes for it";
        if (longestFile == 0)
            return why + ", longer than the " + most + " characters of a path Windows takes";
        return why + ", and with the longest name of its files, " + std::to_string(longestFile) +
               " characters, Setup would write a path of " + std::to_string(longest) +
               " characters, longer than the " + most + " Windows takes";
    }
    return {};
}

std::string ProductReferences::folderWhy(const Component& c) const {
    const auto longest = longestFile_.find(c.id);
    // A component with no files adds nothing to its folder's length.
    const size_t longestFile = longest == longestFile_.end() ? 0 : longest->second;
    return whereWhy(c.destination, expandAll(c.destination), longestFile,
                    "^SETUPPATH^\\" + (c.destination.empty() ? c.name : c.destination), pakomo::MaxSetupPath);
}

std::string ProductReferences::destinationWhy() const {
    // The destination has no files of its own, so it is judged only by its length against
    // MaxSetupFolder and MaxSetupPath.
    return whereWhy(product_.defaultDestination, expandAll(product_.defaultDestination), 0,
                    "^PROGRAMFILESDIR^\\^PRODUCTNAME^", pakomo::MaxSetupFolder);
}

std::string ProductReferences::destinationRoomWhy() const {
    // A component that the shortest destination would let through is held back by this one.
    std::optional<Product> shortest;
    // For each component whose folder fails, the check is tried again on a copy of the product
    // whose destination is "C:\". If the folder passes there, the destination's length is to
    // blame, and the first such component is named. A folder that fails even then has its own
    // problem and is skipped. The copy is made once, at the first failing component.
    for (const Component& c : product_.components) {
        const std::string why = folderWhy(c);
        if (why.empty()) continue;
        if (!shortest) {
            shortest = product_;
            shortest->defaultDestination = "C:\\";
        }
        if (!ProductReferences(*shortest).folderWhy(c).empty()) continue;
        return "leaves too little room for component " + inQuotes(c.name) + ": its folder " +
               inQuotes(c.destination) + " " + why;
    }
    return {};
}

std::string ProductReferences::keyWhy(std::string_view key, std::string_view above) const {
    const Expansion ex = expandAll(key);
    const std::string full = std::string(above) + ex.text;
    const auto resolved = platform::resolveKeyLevels(full);
    // A key that resolves to something below its root is accepted. So is a key that took nothing
    // from references: the field's own rule judges it as typed. An empty result is the root key
    // itself.
    if ((resolved && !resolved->empty()) || ex.used.empty()) return {};
    // The references that brought "." or ".." levels, or a backslash at an end; else all of them.
    auto levels = [](std::string_view text) {
        if (text.starts_with('\\') || text.ends_with('\\')) return true;
        for (size_t start = 0; start <= text.size();) {
            size_t end = text.find('\\', start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view level = text.substr(start, end - start);
            if (level == "." || level == "..") return true;
            start = end + 1;
        }
        return false;
    };
    std::vector<std::string> made;
    for (const Used& u : ex.used)
        if (levels(u.text) && std::find(made.begin(), made.end(), u.where) == made.end()) made.push_back(u.where);
    // When no value brought such levels, every reference used is named instead.
    if (made.empty())
        for (const Used& u : ex.used)
            if (std::find(made.begin(), made.end(), u.where) == made.end()) made.push_back(u.where);
    std::string through;
    // Joins the places as a list: "a", then "a and b", then "a, b and c".
    for (size_t i = 0; i < made.size(); ++i) through += (i == 0 ? "" : i + 1 == made.size() ? " and " : ", ") + made[i];
    return "comes to " + inQuotes(full) + " through " + through +
           (resolved ? ", which Windows resolves to the root key itself: a value cannot be written there"
                     : ", and its \"..\" levels climb above the root key");
}

std::string ProductReferences::registryKeyProblem(size_t i) const {
    const std::string why = keyWhy(product_.registryEntries.at(i).key);
    return why.empty() ? why : registryEntryName(product_, i) + ": its key " + why;
}

std::string ProductReferences::userKeyProblem() const {
    // Setup keeps "User" and "Company" below HKEY_CURRENT_USER\Software\<key>.
    const std::string why = keyWhy(product_.userKey, "Software\\");
    return why.empty() ? why : "The user information key " + inQuotes(product_.userKey) + " " + why;
}

std::string ProductReferences::folderProblem(const Component& c) const {
    const std::string why = folderWhy(c);
    return why.empty()
               ? why
               : "Component " + inQuotes(c.name) + ": its folder " + inQuotes(c.destination) + " " + why;
}

std::string ProductReferences::destinationProblem() const {
    const std::string why = destinationWhy();
    return why.empty()
               ? why
               : "The product's destination folder " + inQuotes(product_.defaultDestination) + " " + why;
}

std::vector<std::string> ProductReferences::unknownReferences() const {
    std::vector<std::string> lines;
    auto look = [&](const std::string& field, std::string_view text) {
        // Named only where it stands: a value that a reference brings in is looked at as its own text.
        for (const Reference& r : expandAll(text).unknown)
            if (r.where.empty()) lines.push_back(field + ": ^" + r.name + "^");
    };
    const Product& p = product_;
    look("The product's destination folder", p.defaultDestination);
    look("The window title", p.title);
    for (size_t i = 0; i < p.backgroundTexts.size(); ++i)
        look("Background text " + std::to_string(i + 1), p.backgroundTexts[i].text);
    look("The licence agreement text", p.licenseText);
    look("The user information key", p.userKey);
    look("The user information text", p.userText);
    look("The finished text", p.finishedText);
    look("The first restart choice", p.restartNowText);
    look("The second restart choice", p.restartLaterText);
    look("The default program group", p.defaultGroup);
    look("The program group text", p.groupText);
    look("The readme check box text", p.readmeCheckText);
    look("The progress text", p.progressText);
    for (const StringVariable& v : p.variables) look("String variable " + inQuotes(v.name), v.value);
    for (const Component& c : p.components) {
        look("Component " + inQuotes(c.name) + "'s description", c.description);
        look("Component " + inQuotes(c.name) + "'s folder", c.destination);
    }
    for (size_t i = 0; i < p.registryEntries.size(); ++i) {
        const RegistryEntry& r = p.registryEntries[i];
        const std::string what = "Registry entry " + std::to_string(i + 1) + " (key " + inQuotes(r.key) + ")";
        look(what + ", its key", r.key);
        look(what + ", its value name", r.valueName);
        // Only texts are expanded; binary and number data are written as they stand.
        if (r.type == 1 || r.type == 2) look(what + ", its data", r.data);
    }
    for (const ProductFile& f : p.files)
        if (f.shortcut) look("File " + inQuotes(f.name) + "'s shortcut text", f.linkText);
    return lines;
}

std::vector<std::string> ProductReferences::circularVariables() const {
    std::vector<std::string> lines;
    for (const StringVariable& v : product_.variables) {
        if (v.value.empty()) continue;
        // Expanded as a reference to it is: a circle that comes back to it has it in it.
        Expansion out;
        // The variable is put on the stack before its own value is expanded, so a value that leads
        // back to it, directly or through others, records it as circular. Only circles through
        // this variable are listed; a variable that merely reaches some other circle is not.
        std::vector<Frame> stack{{upper(v.name), {}}};
        expandInto(v.value, out, stack);
        const std::string id = upper(v.name);
        if (std::any_of(out.circular.begin(), out.circular.end(),
                        [&id](const Reference& r) { return upper(r.name) == id; }))
            lines.push_back("String variable " + inQuotes(v.name) + ": " + v.value);
    }
    return lines;
}

}  // namespace build
