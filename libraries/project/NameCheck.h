#pragma once
// The names the publisher types for components, file groups and string variables, checked where
// they are typed by the rules of their fields (FieldRules, which the build keeps too): the width
// of their column, whether one may be empty, and the characters that cannot stand in it. A name
// refused is answered with a message that names the field, so that nothing is kept in a window
// that Save would refuse or cut.
#include <cstddef>
#include <string>
#include <string_view>

namespace pakomo {

enum class NameKind { Component, FileGroup, StringVariable };

class NameCheck {
public:
    // "" when `name` (trimmed by the caller) may be kept, else the message that refuses it.
    static std::string error(NameKind kind, std::string_view name);
    // Says why `name` is refused in a box of that title; false when it may be kept.
    static bool refused(NameKind kind, std::string_view name, const std::string& title);
};

}  // namespace pakomo
