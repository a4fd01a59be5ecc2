#pragma once
// Statement texts as the transaction object reads them: words, letter case, the verb, and the
// ends of a transaction given as text. Shared by the transaction's source files only.
#include <string>
#include <string_view>
#include <vector>

namespace runtime::sqltext {

std::string_view trim(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view s, std::string_view prefix);
// The words of a statement text, split at blanks (at most `max`, then the rest unsplit).
std::vector<std::string_view> words(std::string_view s, size_t max);
// The first word of a statement text; row after row, a save asks this of each statement.
std::string_view firstWord(std::string_view s);
// A statement text without its closing semicolon.
std::string_view withoutSemicolon(std::string_view s);
bool isIdentifier(std::string_view s);
bool isSelect(std::string_view sql);
// A double-quoted identifier (its name holds only letters, digits and underscores).
std::string quoted(std::string_view name);

enum class Verb { Other, Update, Delete, Insert };
Verb verbOf(std::string_view sql);

enum class End { None, Commit, Rollback };
// COMMIT or ROLLBACK (with WORK or TRANSACTION) given as statement text.
End endOfTransaction(std::string_view sql);

}  // namespace runtime::sqltext
