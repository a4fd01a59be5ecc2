/*
 * Holds one registry root in memory as a flat collection of keys, each addressed by its full path
 * below the root, with its values and a count of its direct subkeys. It reads and writes that root
 * as REGEDIT4 text in the form the registry editor exports. create adds any missing ancestors and
 * keeps the counts; hasSubkeys answers from those counts, and subkeys uses them to skip a scan.
 * parseHive builds a hive through create, line by line, and formatHive writes one back. seedHive
 * gives the text a machine starts with for each root.
 */
#include "platform/detail/Hive.h"

#include "platform/detail/HostIo.h"

#include <cstdio>

namespace platform::detail {
namespace {

bool isChildOf(std::string_view child, std::string_view parent) {
    // The root is the ancestor of every other key. Any descendant counts, not only a direct child,
    // and case is ignored: "Soft\A\B" is a child of "soft".
    if (parent.empty()) return !child.empty();
    return child.size() > parent.size() + 1 && child[parent.size()] == '\\' &&
           equalsNoCase(child.substr(0, parent.size()), parent);
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parseHexNumber(std::string_view s, uint32_t& out) {
    // More than 8 digits would not fit in 32 bits, and "" is refused rather than read as 0.
    if (s.empty() || s.size() > 8) return false;
    out = 0;
    for (char c : s) {
        int d = hexDigit(c);
        if (d < 0) return false;
        out = out << 4 | uint32_t(d);
    }
    return true;
}

// "xx,xx,..." with blanks and tabs anywhere between the digits, as an editor may have left them.
bool parseHexBytes(std::string_view s, std::vector<uint8_t>& out) {
    // Bytes are appended to what out already holds; each takes about three characters, "xx,".
    out.reserve(out.size() + (s.size() + 1) / 3);
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    };
    auto digit = [&]() -> int {
        skipBlanks();
        return i < s.size() ? hexDigit(s[i++]) : -1;
    };
    // Blank text gives no bytes and succeeds. Because digit() skips blanks, "a b" reads as the
    // byte 0xab, and a trailing comma fails at the missing digit.
    skipBlanks();
    if (i == s.size()) return true;
    for (;;) {
        const int hi = digit(), lo = digit();
        if ((hi | lo) < 0) return false;
        out.push_back(uint8_t(hi << 4 | lo));
        skipBlanks();
        if (i == s.size()) return true;
        if (s[i++] != ',') return false;
    }
}

// Reads a quoted string starting at s[0] == '"'; advances past the closing quote.
bool parseQuoted(std::string_view& s, std::string& out) {
    if (s.empty() || s[0] != '"') return false;
    size_t i = 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) return false;
            out += s[i + 1];
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    return false;
}

std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A REG_SZ written as "text" must read back as the same bytes: exactly one NUL, at the end, and
// nothing that would break the line.
bool cleanText(const RegValue& v) {
    // Anything else, such as text with an inner NUL or a line break, is written in hex with its
    // type number, which keeps every byte.
    if (v.type != regtype::Sz || v.data.empty() || v.data.back() != 0) return false;
    for (size_t i = 0; i + 1 < v.data.size(); ++i) {
        uint8_t b = v.data[i];
        if (b == 0 || b == '\n' || b == '\r') return false;
    }
    return true;
}

// The value's data as the export writes it, appended to `out`.
void appendData(const RegValue& v, std::string& out) {
    if (cleanText(v)) {
        out += quote(std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
        return;
    }
    char buffer[32];
    if (v.type == regtype::Dword && v.data.size() == 4) {
        // The bytes are read little-endian, so 01 00 00 00 is written "dword:00000001". A DWORD of
        // another length falls through to hex.
        uint32_t d = uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 | uint32_t(v.data[2]) << 16 |
                     uint32_t(v.data[3]) << 24;
        std::snprintf(buffer, sizeof buffer, "dword:%08x", d);
        out += buffer;
        return;
    }
    if (v.type == regtype::Binary) {
        out += "hex:";
    } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", v.type);
        out += buffer;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::size_t at = out.size();
    // n bytes take 3n-1 characters ("aa,bb" for two). The line is never wrapped, and parseHive
    // reads it just as it reads wrapped data.
    out.resize(at + (v.data.empty() ? 0 : v.data.size() * 3 - 1));
    for (size_t i = 0; i < v.data.size(); ++i) {
        if (i) out[at++] = ',';
        out[at++] = digits[v.data[i] >> 4];
        out[at++] = digits[v.data[i] & 15];
    }
}

}  // namespace

std::size_t NoCaseHash::operator()(std::string_view s) const noexcept {
    // 64-bit FNV-1a over the lowercased bytes, so names that differ only in ASCII case hash alike.
    std::size_t h = 14695981039346656037ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(lowerAscii(c))) * 1099511628211ull;
    return h;
}

namespace {
std::string_view parentOf(std::string_view path) {
    size_t sep = path.rfind('\\');
    // A top-level key's parent is "", the root.
    return sep == std::string_view::npos ? std::string_view{} : path.substr(0, sep);
}
}  // namespace

// The root key has the empty path and exists from the start, so a top-level key has a parent to
// count it.
Hive::Hive(RegRoot r) : root(r) { keys.append(HiveKey{"", {}, 0}); }

bool Hive::create(std::string_view path) {
    if (path.empty()) return false;  // the root always exists
    // An existing key returns false and changes no count.
    if (find(path)) return false;
    size_t pos = 0;
    // Prefixes are visited from the top down, so each parent exists before its count is raised.
    // Creating "A\B\C" where only "A" exists appends "A\B", raising A's count, then "A\B\C",
    // raising the count of "A\B".
    for (;;) {
        size_t sep = path.find('\\', pos);
        std::string_view prefix = path.substr(0, sep);
        if (!find(prefix)) {
            keys.append(HiveKey{std::string(prefix), {}, 0});
            ++find(parentOf(prefix))->subkeyCount;
        }
        if (sep == std::string_view::npos) break;
        pos = sep + 1;
    }
    return true;
}

void Hive::remove(std::string_view path) {
    if (path.empty() || !find(path)) return;
    // Only the entry at path is erased, and only its parent's count is lowered.
    --find(parentOf(path))->subkeyCount;
    keys.erase(path);
}

bool Hive::hasSubkeys(std::string_view path) const {
    const HiveKey* k = find(path);
    return k && k->subkeyCount > 0;
}

std::vector<std::string> Hive::subkeys(std::string_view path) const {
    std::vector<std::string> out;
    // A key with no subkeys, or one that does not exist, returns before the scan of every key.
    if (!hasSubkeys(path)) return out;
    keys.forEach([&](const HiveKey& k) {
        if (!isChildOf(k.path, path)) return;
        // Only direct children are listed: under "A", "A\B" gives "B" and "A\B\C" is skipped.
        std::string_view rest = std::string_view(k.path).substr(path.empty() ? 0 : path.size() + 1);
        if (rest.find('\\') == std::string_view::npos) out.emplace_back(rest);
    });
    return out;
}

std::filesystem::path hivePath(const std::filesystem::path& machineRoot, RegRoot root) {
    return machineRoot / "registry" / (std::string(rootName(root)) + ".reg");
}

Result<Hive> parseHive(std::string_view text, RegRoot root, std::string_view fileName) {
    Hive hive(root);
    size_t pos = 0;
    int lineNumber = 0;
    bool header = false;
    HiveKey* current = nullptr;
    std::string currentPath;
    auto corrupt = [&](int line, std::string_view why) {
        return makeError(err::RegistryCorrupt,
                         std::string(fileName) + " line " + std::to_string(line) + ": " + std::string(why));
    };
    auto nextLine = [&](std::string_view& line) {
        if (pos >= text.size()) return false;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        line = trimRight(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        return true;
    };
    std::string_view line;
    while (nextLine(line)) {
        int first = lineNumber;
        // Blank lines and ';' comments are skipped everywhere, even before the header, which must
        // be the first line of any other kind.
        if (line.empty() || line[0] == ';') continue;
        if (!header) {
            if (line != "REGEDIT4") return corrupt(first, "the first line is not REGEDIT4");
            header = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']' || line.size() < 2) return corrupt(first, "unterminated key name");
            std::string_view name = line.substr(1, line.size() - 2);
            std::string_view rootPart = name.substr(0, name.find('\\'));
            if (!equalsNoCase(rootPart, rootName(root))) return corrupt(first, "a key of another root");
            // A section that holds only the root's name is the root key itself, with an empty
            // path.
            std::string_view path =
                rootPart.size() < name.size() ? name.substr(rootPart.size() + 1) : std::string_view{};
            if (!path.empty() && (path.front() == '\\' || path.back() == '\\' ||
                                  path.find("\\\\") != std::string_view::npos))
                return corrupt(first, "an empty key name");
            // A section seen again is not made anew: current points at the existing key, and its
            // values join that key.
            hive.create(path);
            current = hive.find(path);
            continue;
        }
        // Lines are trimmed only on the right, so an indented value line is refused here.
        if (line[0] != '"' && line[0] != '@') return corrupt(first, "not a key and not a value");
        if (!current) return corrupt(first, "a value before the first key");
        // Long hex data continues on the next lines after a trailing backslash.
        std::string logical;
        std::string_view rest = line;
        // Only hex data continues. Each continuation line loses its leading blanks, and the line
        // before it loses its backslash; an error still cites the value's first line.
        if (line.back() == '\\' && line.find("=hex") != std::string_view::npos) {
            logical = line;
            while (!logical.empty() && logical.back() == '\\') {
                logical.pop_back();
                std::string_view more;
                if (!nextLine(more)) return corrupt(first, "hex data continues past the end");
                logical += trimLeft(more);
            }
            rest = logical;
        }
        RegValue value;
        // '@' is the default value, whose name stays empty.
        if (rest[0] == '@') {
            rest.remove_prefix(1);
        } else if (!parseQuoted(rest, value.name)) {
            return corrupt(first, "bad value name");
        }
        if (rest.empty() || rest[0] != '=') return corrupt(first, "'=' expected after the value name");
        rest.remove_prefix(1);
        if (!rest.empty() && rest[0] == '"') {
            std::string textValue;
            // Nothing may follow the closing quote.
            if (!parseQuoted(rest, textValue) || !rest.empty()) return corrupt(first, "bad string data");
            value.type = regtype::Sz;
            value.data.assign(textValue.begin(), textValue.end());
            value.data.push_back(0);
        } else if (rest.starts_with("dword:")) {
            uint32_t d;
            if (!parseHexNumber(rest.substr(6), d)) return corrupt(first, "bad dword data");
            value.type = regtype::Dword;
            value.data = {uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16), uint8_t(d >> 24)};
        } else if (rest.starts_with("hex:")) {
            value.type = regtype::Binary;
            if (!parseHexBytes(rest.substr(4), value.data)) return corrupt(first, "bad hex data");
        } else if (rest.starts_with("hex(")) {
            size_t close = rest.find("):");
            // The type is the hex text between "hex(" and "):", as formatHive writes it:
            // "hex(7):..." gives type 7.
            if (close == std::string_view::npos || !parseHexNumber(rest.substr(4, close - 4), value.type))
                return corrupt(first, "bad value type");
            if (!parseHexBytes(rest.substr(close + 2), value.data)) return corrupt(first, "bad hex data");
        } else {
            return corrupt(first, "unknown data");
        }
        // A later value with the same name replaces the earlier one in place.
        if (RegValue* old = current->values.find(value.name)) *old = std::move(value);
        else current->values.append(std::move(value));
    }
    // An empty or comment-only text fails, cited at the line after its last.
    if (!header) return corrupt(lineNumber + 1, "the file is empty (REGEDIT4 expected)");
    return hive;
}

std::string formatHive(const Hive& hive) {
    // As the registry editor exports: a blank line after the header and after every key.
    std::string out = "REGEDIT4\n\n";
    hive.keys.forEach([&](const HiveKey& k) {
        // Only an empty root is left out. Every other key is written, even one without values, so
        // empty keys come back when the text is parsed.
        if (k.path.empty() && k.values.empty()) return;
        out += "[";
        out += rootName(hive.root);
        if (!k.path.empty()) {
            out += '\\';
            out += k.path;
        }
        out += "]\n";
        k.values.forEach([&](const RegValue& v) {
            // The default value is written as @, which parseHive reads back as the empty name.
            if (v.name.empty()) out += '@';
            else out += quote(v.name);
            out += '=';
            appendData(v, out);
            out += '\n';
        });
        out += '\n';
    });
    return out;
}

std::string seedHive(RegRoot root) {
    Hive hive(root);
    // Each root starts with the keys created below; ClassesRoot starts empty and formats as the
    // header alone.
    switch (root) {
    case RegRoot::LocalMachine: {
        const char* current = "Software\\Microsoft\\Windows\\CurrentVersion";
        hive.create(current);
        std::string_view dir = "C:\\Program Files";
        // The data is the text plus a trailing NUL, the form in which parseHive stores a quoted
        // string.
        RegValue v{"ProgramFilesDir", regtype::Sz, {dir.begin(), dir.end()}};
        v.data.push_back(0);
        hive.find(current)->values.append(std::move(v));
        hive.create("Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs");
        hive.create("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
        break;
    }
    case RegRoot::CurrentUser: hive.create("Software"); break;
    case RegRoot::Users: hive.create(".DEFAULT\\Software"); break;
    case RegRoot::ClassesRoot: break;
    }
    return formatHive(hive);
}

}  // namespace platform::detail
