#include "libraries/build/ProductReferences.h"

#include <algorithm>
#include <cctype>

namespace build {
namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool sameNoCase(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A folder with its drive: "C:\...", or the drive alone.
bool isWhole(std::string_view folder) {
    return folder.size() >= 2 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':' &&
           (folder.size() == 2 || folder[2] == '\\' || folder[2] == '/');
}

}  // namespace

ProductReferences::ProductReferences(const Product& product) : product_(product) {}

bool ProductReferences::lookup(std::string_view name, std::string& value) const {
    value.clear();
    // PATH_ exactly, then the component's name in any case: its folder.
    if (name.starts_with("PATH_")) {
        for (const Component& c : product_.components)
            if (sameNoCase(name.substr(5), c.name) && !c.destination.empty()) {
                value = c.destination;
                return true;
            }
    }
    const std::string key = upper(name);
    // The machine's folders as a common machine has them: only whether they are whole paths counts.
    const std::pair<const char*, std::string> reserved[] = {
        {"SETUPPATH", product_.defaultDestination},
        {"WINDOWSDIR", "C:\\Windows"},
        {"WINDOWSSYSTEMDIR", "C:\\Windows\\System32"},
        {"WINDOWSDRIVE", "C"},
        {"PROGRAMFILESDIR", "C:\\Program Files"},
        {"PRODUCTNAME", product_.name},
        {"PRODUCTVERSION", product_.version},
    };
    for (const auto& [reservedName, reservedValue] : reserved)
        if (key == reservedName) {
            value = reservedValue;
            return !value.empty();
        }
    for (const StringVariable& v : product_.variables)
        if (sameNoCase(v.name, name)) {
            value = v.value;
            return !value.empty();
        }
    return false;
}

std::string ProductReferences::expandInto(std::string_view text, std::vector<std::string>& unknown,
                                          std::vector<std::string>& stack) const {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('^', at);
        if (open == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        const size_t close = text.find('^', open + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(open + 1));  // a lone caret disappears
            break;
        }
        const std::string_view name = text.substr(open + 1, close - open - 1);
        at = close + 1;
        std::string value;
        if (!name.empty() && lookup(name, value)) {
            const std::string id = upper(name);
            if (std::find(stack.begin(), stack.end(), id) != stack.end()) {
                out += "<Circular reference!>";
                continue;
            }
            stack.push_back(id);
            out += expandInto(value, unknown, stack);
            stack.pop_back();
            continue;
        }
        if (!name.empty() && std::find(unknown.begin(), unknown.end(), std::string(name)) == unknown.end())
            unknown.emplace_back(name);
        out += "^" + std::string(name) + "^";
    }
    return out;
}

std::string ProductReferences::expand(std::string_view text, std::vector<std::string>& unknown) const {
    std::vector<std::string> stack;
    return expandInto(text, unknown, stack);
}

std::string ProductReferences::folderProblem(const Component& c) const {
    const std::string what = "Component " + inQuotes(c.name) + ": its folder " + inQuotes(c.destination);
    std::vector<std::string> unknown;
    const std::string folder = expand(c.destination, unknown);
    if (!unknown.empty())
        return what + " names ^" + unknown.front() +
               "^, which is no string variable of the product. Setup could not tell where to install it.";
    if (!isWhole(folder))
        return what + " is not a whole path" +
               (folder == c.destination ? std::string() : " (it comes to " + inQuotes(folder) + ")") +
               ": Setup could not tell where to install it. Start it with a drive or a folder variable, for "
               "example ^SETUPPATH^\\" +
               (c.destination.empty() ? c.name : c.destination) + ".";
    return {};
}

std::vector<std::string> ProductReferences::unknownReferences() const {
    std::vector<std::string> lines;
    auto look = [&](const std::string& field, std::string_view text) {
        std::vector<std::string> unknown;
        expand(text, unknown);
        for (const std::string& name : unknown) lines.push_back(field + ": ^" + name + "^");
    };
    const Product& p = product_;
    look("The default destination", p.defaultDestination);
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

}  // namespace build
