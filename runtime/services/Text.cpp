/*
 * Implements the script text functions over plain bytes. formatDate and formatTime share
 * formatByMask, which walks a mask and replaces each run of one field letter with what a callback
 * gives for that letter and run length. formatNumber splits a mask of '#' and '0' into a
 * NumberMask, rounds or converts the value to digit strings, and lets applyMask pad, group and
 * sign them. The remaining functions treat positions as 1-based; most answer out-of-range input
 * with 0 or empty text, and replace clamps it.
 */
#include "runtime/services/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

namespace runtime {
namespace {

// Pads with leading zeros up to `width` and never shortens, so 2026 at width 2 stays "2026" and 5
// at width 2 becomes "05".
std::string twoDigits(int n, size_t width) {
    std::string s = std::to_string(n);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

// Replaces runs of the mask's letters by the values `field` gives for (letter, run length).
template <class Field>
std::string formatByMask(std::string_view mask, std::string_view letters, Field field) {
    std::string out;
    // `i` advances by a whole run or by one copied character, so each mask character is read once.
    for (size_t i = 0; i < mask.size();) {
        // Mask letters match in either case, so "DD" and "dd" both mean the day.
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mask[i])));
        if (letters.find(c) == std::string_view::npos) {
            out += mask[i++];
            continue;
        }
        size_t run = 1;
        while (i + run < mask.size() && std::tolower(static_cast<unsigned char>(mask[i + run])) == c) ++run;
        // A run is all the same letter: "ddmm" makes two calls, ('d',2) then ('m',2), and "dmd"
        // makes three.
        out += field(c, run);
        i += run;
    }
    return out;
}

// Counts tab, carriage return and line feed as well as the space; the trim functions below take
// only spaces.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

DateTime now() {
    auto t = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    // localtime_r fills `local` with the local calendar fields; tm_year counts from 1900 and
    // tm_mon from 0, which is why both are corrected below.
    localtime_r(&seconds, &local);
    auto micro =
        std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count() % 1000000;
    // On a clock before the epoch the remainder is negative, and adding a second brings it into
    // 0..999999.
    if (micro < 0) micro += 1000000;
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,          local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(micro)};
}

std::string formatDate(const DateTime& when, std::string_view mask) {
    return formatByMask(mask, "dmy", [&](char c, size_t run) -> std::string {
        switch (c) {
            case 'd':
                // One letter gives the day unpadded, while two or more give two digits: day 7
                // becomes "7" or "07".
                return twoDigits(when.day, run >= 2 ? 2 : 1);
            case 'm':
                return twoDigits(when.month, run >= 2 ? 2 : 1);
            // Only 'y' reaches here. Four or more letters give the full year; one to three give
            // the last two digits, so 2026 under "yy" or "yyy" becomes "26".
            default:
                if (run >= 4) return twoDigits(when.year, 4);
                return twoDigits(when.year % 100, 2);
        }
    });
}

std::string formatTime(const DateTime& when, std::string_view mask) {
    return formatByMask(mask, "hmsf", [&](char c, size_t run) -> std::string {
        switch (c) {
            case 'h':
                return twoDigits(when.hour, run >= 2 ? 2 : 1);
            case 'm':
                // Inside a time mask 'm' means minutes, not the month it means in formatDate.
                return twoDigits(when.minute, run >= 2 ? 2 : 1);
            case 's':
                return twoDigits(when.second, run >= 2 ? 2 : 1);
            default: {
                // The microseconds are padded to six digits and the first `run` of them are kept,
                // so 123456 under "ff" becomes "12". A run longer than six still gives six digits.
                std::string micro = twoDigits(when.microsecond, 6);
                return micro.substr(0, std::min<size_t>(run, 6));
            }
        }
    });
}

namespace {

// prefix and suffix view the caller's mask, so a NumberMask must not outlive the mask text it came
// from.
struct NumberMask {
    std::string_view prefix, suffix;
    size_t minWhole = 0, minFraction = 0, maxFraction = 0;
    bool group = false;
};

// Without any '#' or '0' the mask is not a number mask and the caller falls back to plain output.
// For "$#,##0.00" the prefix is "$", the body "#,##0.00", minWhole 1, group on, and both
// minFraction and maxFraction are 2.
std::optional<NumberMask> parseMask(std::string_view mask) {
    size_t first = mask.find_first_of("#0");
    if (first == std::string_view::npos) return std::nullopt;
    size_t last = mask.find_last_of("#0");
    NumberMask m;
    m.prefix = mask.substr(0, first);
    // Everything after the last digit place is suffix, so for "0 kg" the suffix is " kg".
    m.suffix = mask.substr(last + 1);
    std::string_view body = mask.substr(first, last - first + 1);
    size_t point = body.find('.');
    std::string_view whole = body.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
    m.minWhole = static_cast<size_t>(std::count(whole.begin(), whole.end(), '0'));
    m.group = whole.find(',') != std::string_view::npos;
    m.minFraction = static_cast<size_t>(std::count(fraction.begin(), fraction.end(), '0'));
    // Every '0' or '#' after the point allows one decimal, and only the '0's force one to show.
    m.maxFraction = m.minFraction + static_cast<size_t>(std::count(fraction.begin(), fraction.end(), '#'));
    return m;
}

// Lays out the digits of a magnitude (whole part, fraction already rounded to maxFraction).
std::string applyMask(const NumberMask& m, bool negative, std::string intPart, std::string fracPart) {
    while (fracPart.size() > m.minFraction && fracPart.back() == '0') fracPart.pop_back();
    while (fracPart.size() < m.minFraction) fracPart += '0';
    // A whole part with fewer digits than the mask's '0's is padded on the left; a longer one is
    // kept whole.
    if (intPart.size() < m.minWhole) intPart.insert(0, m.minWhole - intPart.size(), '0');
    if (m.group) {
        std::string grouped;
        for (size_t i = 0; i < intPart.size(); ++i) {
            // A comma goes before each digit that has a multiple of three digits after it, so
            // "1234567" becomes "1,234,567".
            if (i > 0 && (intPart.size() - i) % 3 == 0) grouped += ',';
            grouped += intPart[i];
        }
        intPart = grouped;
    }
    bool zero = std::all_of(intPart.begin(), intPart.end(), [](char c) { return c == '0' || c == ','; }) &&
                std::all_of(fracPart.begin(), fracPart.end(), [](char c) { return c == '0'; });
    // A value that lays out as all zeros gets no minus sign, so -0.004 under "0.00" prints "0.00".
    std::string out = negative && !zero ? "-" : "";
    out += m.prefix;
    out += intPart;
    if (!fracPart.empty()) out += "." + fracPart;
    out += m.suffix;
    return out;
}

}  // namespace

std::string formatNumber(double value, std::string_view mask) {
    std::optional<NumberMask> m = parseMask(mask);
    if (!m || std::isnan(value) || std::isinf(value)) {
        char buf[64];
        // No mask digits, NaN or infinity give up to 15 significant digits in %g style.
        std::snprintf(buf, sizeof buf, "%.15g", value);
        return buf;
    }
    // Round half away from zero at the mask's last decimal.
    double scale = std::pow(10.0, static_cast<double>(m->maxFraction));
    // The magnitude is rounded, so halves go away from zero and the sign is added back later: -2.5
    // under "0" gives "-3".
    double rounded = std::round(std::fabs(value) * scale) / scale;
    // %f writes every whole digit, and a large double has more than 300 of them.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(m->maxFraction), rounded);
    std::string digits = buf;
    size_t point = digits.find('.');
    std::string intPart = digits.substr(0, point);
    std::string fracPart = point == std::string::npos ? std::string() : digits.substr(point + 1);
    return applyMask(*m, value < 0, intPart, fracPart);
}

std::string formatNumber(int64_t value, std::string_view mask) {
    std::optional<NumberMask> m = parseMask(mask);
    if (!m) return std::to_string(value);
    uint64_t magnitude =
        value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // An integer has no decimals, so any '0' places after the point come out as zeros: 5 under
    // "0.00" gives "5.00".
    return applyMask(*m, value < 0, std::to_string(magnitude), std::string());
}

double textToNumber(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    // One leading '+' is dropped before parsing; a '-' is left for from_chars to read.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return 0;
    double d = 0;
    // The fixed format takes no exponent, so "1e5" stops at 'e', misses the end test below, and
    // yields 0.
    auto r = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::fixed);
    // Text left over after the number, or no number at all, gives 0: "12ab" becomes 0, not 12.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return 0;
    return d;
}

int64_t textToLong(std::string_view text) {
    double d = textToNumber(text);
    // Values beyond about ±9.2e18 do not fit an int64_t and give 0.
    if (d >= 9.2e18 || d <= -9.2e18) return 0;
    // llround rounds halves away from zero, so "2.5" becomes 3 and "-2.5" becomes -3.
    return static_cast<int64_t>(std::llround(d));
}

// Letters A to Z alone: a byte of a UTF-8 sequence is no letter, whatever the C locale says (a
// Latin-1 one would change it), and the duplicate search folds every path of a product.
std::string upper(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return s;
}

std::string lower(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
}

std::string leftTrim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Only spaces are stripped; tabs and line breaks stay.
    return std::string(text);
}

std::string rightTrim(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

std::string trim(std::string_view text) { return leftTrim(rightTrim(text)); }

int64_t pos(std::string_view text, std::string_view find, int64_t start) {
    // A start before 1, an empty search or a start more than one past the end gives 0. For
    // example, pos("abcabc", "c", 4) searches from index 3, finds index 5 and returns 6.
    if (start < 1 || find.empty() || static_cast<size_t>(start - 1) > text.size()) return 0;
    size_t at = text.find(find, static_cast<size_t>(start - 1));
    return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

std::string mid(std::string_view text, int64_t start, int64_t length) {
    // A start past the last character or a length of 0 gives empty text.
    if (start < 1 || static_cast<size_t>(start - 1) >= text.size() || length == 0) return {};
    std::string_view rest = text.substr(static_cast<size_t>(start - 1));
    // A negative or oversized length takes the rest: mid("hello", 2, 3) is "ell" and mid("hello",
    // 2) is "ello".
    if (length < 0 || static_cast<size_t>(length) >= rest.size()) return std::string(rest);
    return std::string(rest.substr(0, static_cast<size_t>(length)));
}

std::string left(std::string_view text, int64_t length) {
    if (length <= 0) return {};
    // substr clamps the count, so a length longer than the text returns all of it.
    return std::string(text.substr(0, static_cast<size_t>(length)));
}

std::string right(std::string_view text, int64_t length) {
    if (length <= 0) return {};
    if (static_cast<size_t>(length) >= text.size()) return std::string(text);
    return std::string(text.substr(text.size() - static_cast<size_t>(length)));
}

std::string replace(std::string_view text, int64_t start, int64_t length, std::string_view with) {
    // start is clamped to 1 and length to 0, then both are clamped to the text. For example,
    // replace("abcdef", 2, 3, "X") keeps "a", inserts "X" and resumes at index 4, giving "aXef".
    if (start < 1) start = 1;
    if (length < 0) length = 0;
    size_t from = std::min(static_cast<size_t>(start - 1), text.size());
    size_t count = std::min(static_cast<size_t>(length), text.size() - from);
    std::string out(text.substr(0, from));
    out += with;
    out += text.substr(from + count);
    return out;
}

}  // namespace runtime
