/*
 * Builds the table of named values that Setup substitutes into texts, looks a name up, and expands
 * references written as ^NAME^. BuildVariableTable fills a CVariableTable from the machine's
 * folders, the registry and the setup data. LookupVariable searches component folders, then the
 * header's SETUPPATH, then that table, and tells which one answered. expandInto walks a text and
 * replaces each reference, recursing into values while a stack of identities guards against
 * cycles. ExpandVariables keeps the expanded text, while MadeFromDestination only reports whether
 * SETUPPATH took part.
 */
#include "installer/logic/CVariableTable.h"

#include "installer/logic/CSetupApp.h"
#include "installer/logic/SafeNames.h"

#include <algorithm>

namespace setup {

namespace {

// Folds ASCII letters only; every other byte must match exactly.
bool equalNoCase(std::string_view a, std::string_view b) {
    // Adding 32 maps 'A' (65) to 'a' (97).
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Hostile setups could nest references so that a text doubles at every level; no field holds more.
constexpr std::size_t kMaxExpansion = 1 << 20;
// A chain of references deeper than this is treated as circular rather than exhausting the stack.
constexpr std::size_t kMaxDepth = 1000;

}  // namespace

void CVariableTable::AddVariable(std::string name, std::string value) {
    entries_.push_back({std::move(name), std::move(value)});
}

bool CSetupApp::BuildVariableTable() {
    auto table = std::make_unique<CVariableTable>();
    std::string windows = machine_.windowsFolder();
    std::string system = machine_.systemFolder();
    // The order of these calls fixes each entry's index, and expansion compares that index with
    // CVariableTable::SetupPath, so moving a call changes which entry counts as SETUPPATH.
    table->AddVariable("WINDOWSDIR", windows);
    table->AddVariable("WINDOWSSYSTEMDIR", system);
    // The first character of the system folder, e.g. "C" from "C:\WINDOWS\SYSTEM"; empty when the
    // folder is empty.
    table->AddVariable("WINDOWSDRIVE", system.substr(0, 1));
    std::string programFiles;
    if (auto v = registry_.queryValue(platform::RegRoot::LocalMachine, CurrentVersionKey, "ProgramFilesDir");
        v && (v->type == platform::regtype::Sz || v->type == platform::regtype::ExpandSz)) {
        // The value's bytes up to the first NUL, or all of them when there is none.
        programFiles.assign(v->data.begin(), std::find(v->data.begin(), v->data.end(), uint8_t{0}));
    }
    table->AddVariable("PROGRAMFILESDIR", programFiles);
    if (setupInfo) {
        table->AddVariable("PRODUCTNAME", setupInfo->header.productName);
        table->AddVariable("PRODUCTVERSION", setupInfo->header.version);
        table->AddVariable("SETUPPATH", setupInfo->header.defaultDestination);
        // Lookup returns the first name that matches, so a setup variable named like a built-in
        // one is shadowed by it.
        for (const auto& s : setupInfo->stringVariables) table->AddVariable(s.name, s.value);
    }
    variables = std::move(table);
    return true;
}

// An empty result means either that no source has the name or that its value is empty; expansion
// treats both the same way.
std::string CSetupApp::LookupVariable(std::string_view name, VariableIdentity* identity) const {
    using Kind = VariableIdentity::Kind;
    auto found = [&](Kind kind, std::size_t index, const std::string& value) {
        if (identity) *identity = {kind, index};
        return value;
    };
    if (setupInfo) {
        // Only an upper-case PATH_ names a component's folder; the rest compares without case.
        if (name.starts_with("PATH_")) {
            // Only the first component of that name counts: if its destination is empty, the
            // search goes on to SETUPPATH and the table.
            auto rest = name.substr(5);
            const auto& components = setupInfo->components;
            for (std::size_t i = 0; i < components.size(); ++i) {
                if (!equalNoCase(components[i].name, rest)) continue;
                if (!components[i].destination.empty()) return found(Kind::ComponentPath, i, components[i].destination);
                break;
            }
        }
        // The header's value is returned before the table's copy, which was taken when
        // BuildVariableTable ran.
        if (equalNoCase(name, "SETUPPATH") && !setupInfo->header.defaultDestination.empty())
            return found(Kind::CurrentDestination, 0, setupInfo->header.defaultDestination);
    }
    if (variables) {
        const auto& entries = variables->entries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (equalNoCase(entries[i].name, name)) return found(Kind::TableEntry, i, entries[i].value);
    }
    if (identity) *identity = {};
    return {};
}

namespace {

// The references whose value is a folder Setup installs into.
bool namesFolder(const VariableIdentity& id) {
    using Kind = VariableIdentity::Kind;
    return id.kind == Kind::ComponentPath || id.kind == Kind::CurrentDestination ||
           (id.kind == Kind::TableEntry && id.index == CVariableTable::SetupPath);
}

// `fromDestination`, when given, is set once SETUPPATH is looked up, however deep.
void expandInto(const CSetupApp& app, std::string_view text, std::vector<VariableIdentity>& stack, std::string& out,
                bool* fromDestination = nullptr) {
    while (true) {
        // Past 1 MiB the rest of the text is copied without expansion, so the output can overshoot
        // only by the text that is left.
        if (out.size() > kMaxExpansion) {
            out += text;
            return;
        }
        auto open = text.find('^');
        if (open == text.npos) {
            out += text;
            return;
        }
        out += text.substr(0, open);
        // Carets pair in order: "a^X^b^Y" expands X, then the lone caret before Y is dropped,
        // giving "…bY".
        auto close = text.find('^', open + 1);
        if (close == text.npos) {
            out += text.substr(open + 1);  // a lone caret disappears
            return;
        }
        auto name = text.substr(open + 1, close - open - 1);
        VariableIdentity id;
        std::string value = app.LookupVariable(name, &id);
        // Set even when the reference then turns out to be circular; a component's folder does not
        // set it.
        if (fromDestination && !value.empty() &&
            (id.kind == VariableIdentity::Kind::CurrentDestination ||
             (id.kind == VariableIdentity::Kind::TableEntry && id.index == CVariableTable::SetupPath)))
            *fromDestination = true;
        // An unknown reference stays in the output with its carets.
        if (value.empty()) {
            out += '^';
            out += name;
            out += '^';
        } else if (stack.size() >= kMaxDepth || std::find(stack.begin(), stack.end(), id) != stack.end()) {
            out += CircularReferenceText;
        } else if (namesFolder(id)) {
            // A folder names where the files went: its "." and ".." levels resolved, as the
            // folder itself is made.
            stack.push_back(id);
            // Expanded into its own string so that ResolveDotLevels sees only the folder; if
            // resolving gives nothing, the unresolved text is used.
            std::string folder;
            expandInto(app, value, stack, folder, fromDestination);
            stack.pop_back();
            const auto resolved = ResolveDotLevels(folder);
            out += resolved && !resolved->empty() ? *resolved : folder;
        } else {
            stack.push_back(id);
            expandInto(app, value, stack, out, fromDestination);
            stack.pop_back();
        }
        text = text.substr(close + 1);
    }
}

}  // namespace

std::string CSetupApp::ExpandVariables(std::string_view text) const {
    std::vector<VariableIdentity> stack;
    std::string out;
    expandInto(*this, text, stack, out);
    return out;
}

// The expanded text is thrown away; only the flag is returned.
bool CSetupApp::MadeFromDestination(std::string_view text) const {
    std::vector<VariableIdentity> stack;
    std::string out;
    bool fromDestination = false;
    expandInto(*this, text, stack, out, &fromDestination);
    return fromDestination;
}

}  // namespace setup
