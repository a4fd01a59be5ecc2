// The wizard's start values: user and company of an earlier installation, the program group,
// the setup types and the component preselection; the checks of the chosen folders.
#include "installer/logic/CSetupApp.h"
#include "installer/logic/SafeNames.h"
#include "platform/WindowsNames.h"

#include <algorithm>
#include <cctype>
#include <array>

namespace setup {

namespace {

// A value of at most 256 bytes, read whatever its type and cut at its first NUL; nullopt when it
// cannot be read.
std::optional<std::string> readTextValue(platform::Registry& registry, std::string_view key, std::string_view name) {
    std::array<uint8_t, 256> buffer{};
    uint32_t type = 0, needed = 0;
    auto got = registry.queryValue(platform::RegRoot::CurrentUser, key, name, type, buffer, needed);
    if (!got) return std::nullopt;
    auto end = std::find(buffer.begin(), buffer.begin() + std::min<std::size_t>(*got, buffer.size()), uint8_t{0});
    return std::string(buffer.begin(), end);
}

// The folder, or a folder below it.
bool liesIn(std::string_view folder, std::string_view outer) {
    std::string f = platform::foldPath(folder), o = platform::foldPath(outer);
    while (o.ends_with('\\')) o.pop_back();
    return !o.empty() && f.starts_with(o) && (f.size() == o.size() || f[o.size()] == '\\');
}

std::string LongPathProblem(const std::string& file, std::size_t length) {
    const std::string counts = std::to_string(length) + " characters, more than the " + std::to_string(MaxPathText) +
                               " that Windows allows in a path";
    if (file.empty()) return "It has " + counts;
    return "Its file \"" + file + "\" would have a path of " + counts;
}

}  // namespace

void CSetupApp::InitDefaults() {
    userName.clear();
    company.clear();
    userKey = "Software\\" + ExpandVariables(info().user.key);
    // An earlier installation's values lie where Windows resolved the key; one that climbs out of
    // its root, or comes to the root itself, holds none of this product's and is refused before
    // the installation.
    const bool keyHoldsValues = platform::keyLevelsProblem(userKey).empty();
    if (keyHoldsValues) userKey = *platform::resolveKeyLevels(userKey);
    if (keyHoldsValues && registry_.openKey(platform::RegRoot::CurrentUser, userKey)) {
        if (auto v = readTextValue(registry_, userKey, "User")) userName = *v;
        if (auto v = readTextValue(registry_, userKey, "Company")) company = *v;
    }
    programGroupName = ExpandVariables(info().programGroup.defaultGroup);

    const auto& header = info().header;
    availableSetupTypes = 0;
    availableSetupTypeCount = 0;
    chosenSetupType = 0;
    for (auto [offered, type] : {std::pair{header.customOffered, setuptype::Custom},
                                 std::pair{header.minimalOffered, setuptype::Minimal},
                                 std::pair{header.normalOffered, setuptype::Normal}}) {
        if (!offered) continue;
        availableSetupTypes |= type;
        chosenSetupType = type;
        ++availableSetupTypeCount;
    }

    componentSelection.assign(info().components.size(), ComponentSelection{});
    ApplySetupTypeSelection();

    readmePath.clear();
    showReadme = info().readme.mode == 1;
    restart = false;
}

void CSetupApp::ApplySetupTypeSelection() {
    const uint32_t mask = (chosenSetupType == setuptype::Normal || chosenSetupType == setuptype::Custom) ? 3u : 2u;
    const auto& components = info().components;
    componentSelection.resize(components.size());
    for (std::size_t i = 0; i < components.size(); ++i) {
        componentSelection[i].folder = components[i].destination;
        componentSelection[i].selected = (components[i].setupBits & mask) != 0 ? 1 : 0;
    }
}

std::optional<CSetupApp::FolderRefusal> CSetupApp::SelectionFolderProblem(
    const std::vector<ComponentSelection>& selection, std::string_view destination,
    const std::function<bool(std::size_t component, std::string_view folder)>& consider) {
    auto& header = info().header;
    auto& components = info().components;
    // The folders are expanded with the values the installation will use; the run's own are
    // back when this returns.
    struct Restore {
        CSetupApp& app;
        std::string destination;
        std::vector<std::string> folders;
        ~Restore() {
            app.info().header.defaultDestination = destination;
            for (std::size_t i = 0; i < folders.size(); ++i) app.info().components[i].destination = folders[i];
        }
    } restore{*this, header.defaultDestination, {}};
    for (const auto& c : components) restore.folders.push_back(c.destination);
    header.defaultDestination = std::string(destination);
    for (std::size_t i = 0; i < components.size() && i < selection.size(); ++i) components[i].destination = selection[i].folder;

    for (std::size_t i = 0; i < components.size() && i < selection.size(); ++i) {
        if (!selection[i].selected) continue;
        FolderRefusal refusal;
        refusal.component = i;
        refusal.folder = ExpandVariables(components[i].destination);
        refusal.problem = refusal.folder.empty()
                              ? "It is not a full path, which begins with a drive and a backslash, such as C:\\Tools"
                              : DestinationProblem(refusal.folder, refusal.resolved);
        if (!consider(i, refusal.problem.empty() ? refusal.resolved : refusal.folder)) continue;
        if (!refusal.problem.empty()) return refusal;
        // Its longest file's path, as the installation makes it.
        for (const auto& file : info().files)
            if (file.componentId == components[i].id && file.name.size() > refusal.file.size()) refusal.file = file.name;
        const std::string& folder = refusal.resolved;
        refusal.length = folder.size() + (refusal.file.empty() ? 0 : (folder.ends_with('\\') ? 0 : 1) + refusal.file.size());
        if (refusal.length <= MaxPathText) continue;
        std::replace(refusal.file.begin(), refusal.file.end(), '/', '\\');
        refusal.problem = LongPathProblem(refusal.file, refusal.length);
        return refusal;
    }
    return std::nullopt;
}

std::optional<CSetupApp::FolderRefusal> CSetupApp::DestinationFilesProblem(std::string_view destination) {
    const std::string setupPath(destination);
    auto refusal = SelectionFolderProblem(componentSelection, destination, [&](std::size_t i, std::string_view folder) {
        return liesIn(folder, setupPath) || MadeFromDestination(info().components[i].destination);
    });
    if (!refusal) return refusal;
    const std::string& folder = refusal->resolved.empty() ? refusal->folder : refusal->resolved;
    if (!liesIn(folder, setupPath)) {
        // Beside it or above it: the folder it makes is named, with the component.
        std::string why = refusal->problem;
        if (!why.empty()) why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
        refusal->problem = "It makes the folder of the component \"" + info().components[refusal->component].name +
                           "\", " + folder + ", and " + why;
    } else if (!refusal->file.empty()) {
        // A file of a subfolder is named from the destination on.
        std::string below = refusal->resolved.substr(std::min(refusal->resolved.size(), setupPath.size()));
        while (below.starts_with('\\')) below.erase(0, 1);
        if (!below.empty() && !below.ends_with('\\')) below += '\\';
        refusal->file = below + refusal->file;
        refusal->problem = LongPathProblem(refusal->file, refusal->length);
    }
    return refusal;
}

}  // namespace setup
