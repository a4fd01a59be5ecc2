#include "libraries/project/NameCheck.h"

#include "runtime/services/MessageBox.h"

namespace pakomo {
namespace {

// The widths are those of the NAME columns of PROGGRP, FILEGRP and STRINGS.
constexpr NameRule Rules[] = {
    {NameKind::Component, "Name", "component", 32, "^", "^PATH_{name}^ would not name the component's folder."},
    {NameKind::FileGroup, "Name", "file group", 32, "", ""},
    {NameKind::StringVariable, "Name", "string variable", 32, "^", "^{name}^ would not be read as one reference."},
};

}  // namespace

const NameRule& NameCheck::rule(NameKind kind) {
    for (const NameRule& r : Rules)
        if (r.kind == kind) return r;
    return Rules[0];
}

size_t NameCheck::characters(std::string_view text) {
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string NameCheck::error(NameKind kind, std::string_view name) {
    const NameRule& r = rule(kind);
    const std::string field = std::string("The field \"") + r.field + "\"";
    if (name.empty()) return field + " is empty: every " + r.what + " needs a name.";
    const size_t length = characters(name);
    if (length > r.most)
        return field + " takes at most " + std::to_string(r.most) + " characters; \"" + std::string(name) +
               "\" has " + std::to_string(length) + ".";
    for (const char* c = r.refused; *c; ++c)
        if (name.find(*c) != std::string_view::npos) {
            std::string why = r.because;
            const size_t at = why.find("{name}");
            if (at != std::string::npos) why.replace(at, 6, name);
            return field + " cannot hold \"" + std::string(1, *c) + "\": " + why;
        }
    return "";
}

bool NameCheck::refused(NameKind kind, std::string_view name, const std::string& title) {
    const std::string text = error(kind, name);
    if (text.empty()) return false;
    runtime::messageBox(title, text, runtime::MessageIcon::Exclamation);
    return true;
}

}  // namespace pakomo
