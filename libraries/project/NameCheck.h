#pragma once
// The names the publisher types for components, file groups and string variables, checked where
// they are typed against one table: the width of their column in the project database, whether
// one may be empty, and the characters that cannot stand in it. A name the table refuses is
// answered with a message that names the field, so that nothing is kept in a window that Save
// would refuse or cut.
#include <cstddef>
#include <string>
#include <string_view>

namespace pakomo {

enum class NameKind { Component, FileGroup, StringVariable };

struct NameRule {
    NameKind kind;
    const char* field;    // the field as the window labels it
    const char* what;     // what the name is of, as a message says it
    size_t most;          // characters, the width of the column
    const char* refused;  // characters that cannot stand in it
    const char* because;  // why not; {name} stands for the name typed
};

class NameCheck {
public:
    static const NameRule& rule(NameKind kind);
    // "" when `name` (trimmed by the caller) may be kept, else the message that refuses it.
    static std::string error(NameKind kind, std::string_view name);
    // Says why `name` is refused in a box of that title; false when it may be kept.
    static bool refused(NameKind kind, std::string_view name, const std::string& title);
    // Characters of a UTF-8 text, as the database's column counts them.
    static size_t characters(std::string_view text);
};

}  // namespace pakomo
