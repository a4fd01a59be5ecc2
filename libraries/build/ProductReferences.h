#pragma once
// The ^NAME^ references of a product's texts, resolved as Setup will resolve them: the reserved
// string variables (the machine's folders stand in as they are on a common machine), the
// product's string variables, SETUPPATH and the component path variables PATH_<component>.
// The build uses it to refuse a folder that would not be a whole path on the user's machine, or
// one whose files would have paths longer than Setup writes, and to name the references Setup
// would leave in a text unresolved or that lead back to themselves; the project window uses it to
// refuse such a folder where it is typed.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "libraries/build/SetupWriter.h"

namespace build {

// The name Setup installs a file under, from its path as the project holds it: the path trimmed of
// blanks, from after its last separator (either kind) on.
std::string_view installedFileName(std::string_view path);

class ProductReferences {
public:
    explicit ProductReferences(const Product& product);

    // A reference that resolves to nothing, or that leads back into a value being expanded.
    struct Reference {
        std::string name;   // as written
        std::string where;  // the text it stands in: "" for the text expanded itself, else the
                            // value that a reference brought in ("string variable \"DOCS\" (...)")
        bool operator==(const Reference&) const = default;
    };
    // A reference of the text itself that resolved: what it names and what it brought in.
    struct Used {
        std::string where;  // "string variable \"K\" (\"...\")"
        std::string text;   // its value as it came into the text, expanded
    };
    struct Expansion {
        std::string text;
        std::vector<Reference> unknown;   // each name once per text it stands in, in the order met
        std::vector<Reference> circular;  // where Setup would put "<Circular reference!>"
        std::vector<Used> used;           // in the order met
    };
    Expansion expandAll(std::string_view text) const;
    // The text with its references resolved; the names that resolve to nothing are added to
    // `unknown` (each once, in the order met).
    std::string expand(std::string_view text, std::vector<std::string>& unknown) const;

    // Why a component's folder cannot be installed as it comes to at Setup (not a whole path, a
    // level Windows cannot hold, longer than Setup writes, alone or with the longest file name
    // under it), as the words that follow the folder's name; "" when it can.
    std::string folderWhy(const Component& component) const;
    // The same for the product's destination folder (SETUPPATH), which Setup's destination page
    // proposes and takes with up to 254 characters.
    std::string destinationWhy() const;
    // Why the destination folder is too long for a component whose folder lies below it (a path
    // of its files would be longer than Setup writes, though it would fit below a shorter
    // destination), as the words that follow the destination's name; "" when it is not.
    std::string destinationRoomWhy() const;
    // Why a registry key (below `above`, which Setup puts before it) cannot be written as its
    // references make it: Windows resolves its "." and ".." levels above its root or to the root
    // itself, naming the variables that brought them; the words that follow the key's name, or "".
    // A key that does so as typed is its field's to refuse.
    std::string keyWhy(std::string_view key, std::string_view above = {}) const;
    // The build's messages for the product's registry entry `i` and for its user information key;
    // "" when Setup can write them.
    std::string registryKeyProblem(size_t i) const;
    std::string userKeyProblem() const;
    // The build's message: "Component \"Main\": its folder \"...\" " + folderWhy; "" when none.
    std::string folderProblem(const Component& component) const;
    std::string destinationProblem() const;

    // "<field>: ^NAME^" for each reference to no variable in a text that Setup expands, named
    // in the text where it stands.
    std::vector<std::string> unknownReferences() const;
    // "String variable \"LOOP\": a^LOOP^b" for each variable whose value leads back to itself.
    std::vector<std::string> circularVariables() const;

private:
    struct Frame {
        std::string id;     // the name in capitals
        std::string where;  // how a message names the value
    };
    // The value of a name, or false when no variable has it (an empty value counts as none);
    // `where` says how a message names that value.
    bool lookup(std::string_view name, std::string& value, std::string& where) const;
    void expandInto(std::string_view text, Expansion& out, std::vector<Frame>& stack) const;
    // `mostFolder`: the most characters the folder itself may come to.
    std::string whereWhy(std::string_view raw, const Expansion& ex, size_t longestFile,
                         std::string_view example, size_t mostFolder) const;

    const Product& product_;
    std::unordered_map<uint32_t, size_t> longestFile_;  // per component id: its longest file name
};

}  // namespace build
