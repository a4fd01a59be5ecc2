/*
 * Trims, splits and compares statement texts without regard to letter case, and from these tells a
 * statement's verb and whether it is a bare COMMIT or ROLLBACK. Every result is a view into the
 * text passed in, so that text must outlive it.
 */
#include "runtime/db/SqlText.h"

#include <algorithm>
#include <cctype>

namespace runtime::sqltext {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

// With max 2, "ROLLBACK  WORK  now" gives "ROLLBACK", "WORK" and then the rest "now", so the
// result can hold max + 1 entries.
std::vector<std::string_view> words(std::string_view s, size_t max) {
    std::vector<std::string_view> out;
    s = trim(s);
    while (!s.empty() && out.size() < max) {
        size_t end = 0;
        while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
        out.push_back(s.substr(0, end));
        s = trim(s.substr(end));
    }
    if (!s.empty()) out.push_back(s);  // the rest, unsplit
    return out;
}

std::string_view firstWord(std::string_view s) {
    s = trim(s);
    size_t end = 0;
    while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
    return s.substr(0, end);
}

std::string_view withoutSemicolon(std::string_view s) {
    s = trim(s);
    // Only one closing semicolon goes: "COMMIT;;" keeps one.
    if (!s.empty() && s.back() == ';') s = trim(s.substr(0, s.size() - 1));
    return s;
}

bool isIdentifier(std::string_view s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Only the first word counts, so a statement opening with WITH or a parenthesis is not a select.
bool isSelect(std::string_view sql) { return equalsNoCase(firstWord(sql), "SELECT"); }

// Embedded double quotes are not doubled, so the name must hold none.
std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

Verb verbOf(std::string_view sql) {
    const std::string_view w = firstWord(sql);
    if (equalsNoCase(w, "UPDATE")) return Verb::Update;
    if (equalsNoCase(w, "DELETE")) return Verb::Delete;
    if (equalsNoCase(w, "INSERT")) return Verb::Insert;
    return Verb::Other;
}

End endOfTransaction(std::string_view sql) {
    const std::string_view first = firstWord(sql);
    // A prefix test, not equality, because the first word of "COMMIT;" still carries the
    // semicolon.
    if (!startsWithNoCase(first, "COMMIT") && !startsWithNoCase(first, "ROLLBACK")) return End::None;
    std::vector<std::string_view> w = words(withoutSemicolon(sql), 2);
    // More than two words, as in "COMMIT WORK now", is not a bare end of transaction.
    if (w.empty() || w.size() > 2) return End::None;
    if (w.size() == 2 && !equalsNoCase(w[1], "WORK") && !equalsNoCase(w[1], "TRANSACTION")) return End::None;
    // "COMMITTED" passes the prefix test yet equals neither word, so it ends with None.
    if (equalsNoCase(w[0], "COMMIT")) return End::Commit;
    if (equalsNoCase(w[0], "ROLLBACK")) return End::Rollback;
    return End::None;
}

}  // namespace runtime::sqltext
