// What the installer refuses, refused before anything is written.
#include "libraries/build/FieldRules.h"
#include "libraries/build/SetupLayout.h"
#include "libraries/build/SetupWriter.h"
#include "platform/WindowsNames.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_map>

namespace build {
namespace {

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A text field of `width` bytes holds width - 1 characters and its terminating zero.
std::string checkText(std::string_view what, std::string_view text, size_t width) {
    if (text.find('\0') != std::string_view::npos)
        return std::string(what) + std::string(" holds a zero byte");
    if (text.size() > width - 1)
        return std::string(what) + std::string(" is ") + std::to_string(text.size()) + " characters long; at most " +
               std::to_string(width - 1) + " fit: " + inQuotes(text);
    return {};
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Why a name below a folder cannot be installed, or "": relative, no drive, no "." or ".." level,
// no empty level, and every level a name Windows can hold.
std::string relativeNameProblem(std::string_view name) {
    if (name.empty()) return "is empty";
    if (name.find(':') != std::string_view::npos) return "names a drive or stream";
    if (isSeparator(name.front()) || isSeparator(name.back())) return "must be relative to its folder";
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('\\', start);  // a slash is no separator here: Windows refuses it in a name
        if (end == std::string_view::npos) end = name.size();
        std::string_view level = name.substr(start, end - start);
        if (level.empty()) return "has an empty folder level";
        if (level == "." || level == "..") return "leaves its folder";
        if (std::string why = platform::windowsNameProblem(level); !why.empty())
            return (level.size() == name.size() ? std::string() : "has the folder level " + inQuotes(level) + " that ") +
                   why + ", which Windows does not allow";
        start = end + 1;
    }
    return {};
}

// The value of a field as a message names it, then why the field's rule refuses it; "" when it
// does not. The rules are the windows' own.
std::string checkField(std::string_view what, pakomo::Field field, std::string_view value) {
    const std::string why = pakomo::field_problem(field, value);
    return why.empty() ? why : std::string(what) + " " + inQuotes(value) + " " + why;
}

std::string checkRegistryData(const RegistryEntry& entry, const std::string& what) {
    const std::string why = pakomo::registry_data_problem(entry.type, entry.data);
    return why.empty() ? why : what + ": " + why;
}

std::string_view rootLongName(uint8_t root) {
    switch (root) {
    case 1: return "HKEY_CLASSES_ROOT";
    case 2: return "HKEY_CURRENT_USER";
    case 3: return "HKEY_LOCAL_MACHINE";
    case 4: return "HKEY_USERS";
    default: return "an unknown root";
    }
}

}  // namespace

std::string registryEntryName(const Product& p, size_t i) {
    const auto& r = p.registryEntries[i];
    std::string component = "no component";
    for (const auto& c : p.components) {
        if (c.id == r.componentId) component = "component " + inQuotes(c.name);
    }
    return "Registry entry " + std::to_string(i + 1) + " of " + component + " (" +
           std::string(rootLongName(r.root)) + ", key " + inQuotes(r.key) + ", value " +
           (r.valueName.empty() ? std::string("(default)") : inQuotes(r.valueName)) + ")";
}

std::string checkProduct(const Product& p) {
    namespace L = layout;
    using F = pakomo::Field;
    std::string e;
    auto text = [&e](std::string_view what, const std::string& value, size_t width) {
        if (e.empty()) e = checkText(what, value, width);
        return e.empty();
    };

    if (!text("The product name", p.name, L::header::ProductNameWidth)) return e;
    if (!text("The product version", p.version, L::header::VersionWidth)) return e;
    // Name and version make the uninstall record's file name and the Uninstall key's name.
    // A name at all is the authoring program's to require (it names the product's folders).
    if (!p.name.empty())
        if (e = checkField("The product name", F::ProductName, p.name); !e.empty()) return e;
    if (e = checkField("The product version", F::ProductVersion, p.version); !e.empty()) return e;
    if (!text("The product's destination folder", p.defaultDestination, L::header::DefaultDestinationWidth)) return e;
    if (e = checkField("The product's destination folder", F::DefaultDestination, p.defaultDestination); !e.empty())
        return e;
    if (!text("The window title", p.title, L::mainwindow::TitleWidth)) return e;
    for (size_t i = 0; i < p.backgroundTexts.size(); ++i) {
        const auto& b = p.backgroundTexts[i];
        std::string what = "Background text " + std::to_string(i + 1);
        if (!text(what, b.text, L::background::TextWidth)) return e;
        if (!text(what + "'s font name", b.faceName, L::background::FaceNameWidth)) return e;
    }
    if (!text("The user information key", p.userKey, L::user::KeyWidth)) return e;
    // Setup writes "User" and "Company" below HKEY_CURRENT_USER\Software\<key>.
    if (e = checkField("The user information key", F::UserKey, p.userKey); !e.empty()) return e;
    if (!text("The first restart choice", p.restartNowText, L::finished::ChoiceWidth)) return e;
    if (!text("The second restart choice", p.restartLaterText, L::finished::ChoiceWidth)) return e;
    if (!text("The default program group", p.defaultGroup, L::programgroup::DefaultGroupWidth)) return e;
    // The group becomes a folder in the Start menu's Programs folder (one level, or a nested one).
    if (p.useProgramGroup)
        if (e = checkField("The default program group", F::DefaultGroup, p.defaultGroup); !e.empty()) return e;
    if (!text("The readme check box text", p.readmeCheckText, L::readme::CheckTextWidth)) return e;
    if (!text("The progress text", p.progressText, L::progress::TextWidth)) return e;
    for (const std::string* memo : {&p.licenseText, &p.userText, &p.finishedText, &p.groupText}) {
        if (memo->size() > 0xFFFFFFFFu) return "A page text is longer than 4 GiB";
    }

    // Components: unique ids other than 0, parents and requirements that exist, no parent cycle.
    std::unordered_map<uint32_t, size_t> index;
    for (size_t i = 0; i < p.components.size(); ++i) {
        const auto& c = p.components[i];
        std::string what = "Component " + inQuotes(c.name);
        if (!text("A component name", c.name, L::component::NameWidth)) return e;
        if (e = checkField("A component name", F::ComponentName, c.name); !e.empty()) return e;
        if (!text(what + "'s folder", c.destination, L::component::DestinationWidth)) return e;
        if (e = checkField(what + "'s folder", F::ComponentFolder, c.destination); !e.empty()) return e;
        if (c.description.size() > 0xFFFFFFFFu) return what + "'s description is longer than 4 GiB";
        if (c.id == 0) return what + " has the id 0, which means no component";
        if (!index.emplace(c.id, i).second) return "Two components have the id " + std::to_string(c.id);
    }
    for (const auto& c : p.components) {
        std::string what = "Component " + inQuotes(c.name);
        if (c.parentId != 0 && !index.count(c.parentId))
            return what + " names a parent component that does not exist (" + std::to_string(c.parentId) + ")";
        if (c.requiredId != 0 && !index.count(c.requiredId))
            return what + " requires a component that does not exist (" + std::to_string(c.requiredId) + ")";
        std::set<uint32_t> seen{c.id};
        for (uint32_t up = c.parentId; up != 0; up = p.components[index.at(up)].parentId) {
            if (!seen.insert(up).second) return what + " is its own ancestor";
        }
    }

    for (size_t i = 0; i < p.registryEntries.size(); ++i) {
        const auto& r = p.registryEntries[i];
        std::string what = registryEntryName(p, i);
        if (!text(what + "'s key", r.key, L::registry::KeyWidth)) return e;
        if (!text(what + "'s value name", r.valueName, L::registry::ValueNameWidth)) return e;
        if (r.root < 1 || r.root > 4)
            return what + " has the root code " + std::to_string(r.root) + "; only 1 to 4 exist";
        if (r.key.empty() || isSeparator(r.key.front()))
            return what + " needs a key path below its root";
        // The registry refuses such names when Setup writes them, after other things are in place.
        if (std::string why = pakomo::field_problem(F::RegistryKey, r.key); !why.empty())
            return what + ": the key " + why;
        if (std::string why = pakomo::field_problem(F::RegistryValueName, r.valueName); !why.empty())
            return what + ": the value name " + why;
        if (!index.count(r.componentId)) return what + " belongs to no component";
        if (r.data.size() > 0xFFFFFFFFu) return what + " has more than 4 GiB of data";
        std::string bad = checkRegistryData(r, what);
        if (!bad.empty()) return bad;
    }

    for (const auto& v : p.variables) {
        if (!text("A string variable's name", v.name, L::variable::NameWidth)) return e;
        if (e = checkField("A string variable's name", F::StringVariableName, v.name); !e.empty()) return e;
        if (!text("String variable " + inQuotes(v.name) + "'s value", v.value, L::variable::ValueWidth)) return e;
    }

    for (const auto& f : p.files) {
        if (!text("A file name", f.name, L::file::NameWidth)) return e;
        if (!index.count(f.componentId)) return "File " + inQuotes(f.name) + " belongs to no component";
        // "The file "x" of the component "Main"", so that the publisher finds the row.
        const std::string what = "The file " + inQuotes(f.name) + " of the component " +
                                 inQuotes(p.components[index.at(f.componentId)].name);
        if (std::string why = relativeNameProblem(f.name); !why.empty()) return what + " " + why;
        if (!text(what + "'s shortcut text", f.linkText, L::file::LinkTextWidth)) return e;
        if (f.shortcut) {
            // The shortcut text becomes a link file's name in the program group.
            if (f.linkText.empty()) return what + " has a shortcut without a shortcut text";
            if (e = checkField(what + "'s shortcut text", F::ShortcutText, f.linkText); !e.empty()) return e;
        }
        if (f.source.empty()) return what + " has no source file";
    }
    return {};
}

}  // namespace build
