#include "runtime/ui/WidestText.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace runtime {

namespace {

// Shaping may make a text wider than its letters' widths added up: kerning that widens a pair,
// and the rounding of the whole. On common fonts that stays below 1.5 pixels over 40 letters;
// the allowance is several times that.
double shapingAllowance(std::size_t letters) { return 2.0 + 0.25 * static_cast<double>(letters); }

unsigned code(char c) { return static_cast<unsigned char>(c); }
unsigned code(QChar c) { return c.unicode(); }

// A text as a key of a set, without a copy.
template <class Text>
using Key = std::conditional_t<std::is_same_v<Text, QString>, QStringView, std::string_view>;

}  // namespace

WidestText::WidestText(const QFont& font) : exact_(font), letters_(font) { advance_.fill(-1); }

int WidestText::width(std::string_view text) const {
    return exact_.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int WidestText::width(const QString& text) const { return exact_.horizontalAdvance(text); }

template <class Text>
double WidestText::bound(const Text& text) const {
    double sum = 0;
    for (const auto c : text) {
        const unsigned u = code(c);
        if (u < 0x20 || u >= 0x7f) return -1;
        double& a = advance_[u];
        if (a < 0) a = letters_.horizontalAdvance(QChar(static_cast<char16_t>(u)));
        sum += a;
    }
    return sum + shapingAllowance(static_cast<std::size_t>(text.size()));
}

template <class Text>
int WidestText::widestOf(std::span<const Text> texts, int least) const {
    std::vector<double> bounds(texts.size());
    std::size_t top = texts.size();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const double b = bound(texts[i]);
        bounds[i] = b < 0 ? HUGE_VAL : b;
        if (top == texts.size() || bounds[i] > bounds[top]) top = i;
    }
    if (top == texts.size() || bounds[top] <= least) return least;
    // The text of the widest bound first; then only the texts whose bound is wider than the widest
    // measured, widest bound first, each text once (a key shared by many entries).
    int best = std::max(least, width(texts[top]));
    std::vector<std::size_t> rest;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (bounds[i] > best && i != top) rest.push_back(i);
    std::sort(rest.begin(), rest.end(),
              [&bounds](std::size_t a, std::size_t b) { return bounds[a] > bounds[b]; });
    std::unordered_set<Key<Text>> measured{Key<Text>(texts[top])};
    for (const std::size_t i : rest) {
        if (bounds[i] <= best) break;
        if (!measured.insert(Key<Text>(texts[i])).second) continue;
        best = std::max(best, width(texts[i]));
    }
    return best;
}

int WidestText::widest(std::span<const std::string> texts, int least) const { return widestOf(texts, least); }

int WidestText::widest(std::span<const QString> texts, int least) const { return widestOf(texts, least); }

}  // namespace runtime
