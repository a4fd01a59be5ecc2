#pragma once
// The width of the widest of many texts at one font, in pixels, exactly as the font's metrics give
// each text. Shaping a text costs some tens of microseconds, which thousands of rows (a registry
// list, a file group of a folder's files) turn into a pause at every fit: here a text is shaped
// only where a cheap bound, the sum of its letters' widths, says it may be the widest.
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QString>
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace runtime {

class WidestText {
public:
    explicit WidestText(const QFont& font);

    // The widest of `texts` as QFontMetrics::horizontalAdvance measures it, or `least` where that
    // is wider. Texts of std::string are UTF-8.
    int widest(std::span<const std::string> texts, int least = 0) const;
    int widest(std::span<const QString> texts, int least = 0) const;
    // One text, shaped.
    int width(std::string_view text) const;
    int width(const QString& text) const;

private:
    // Above every width the text can have, or a negative number where there is no cheap bound
    // (letters outside ASCII, control characters), so that the text is shaped.
    template <class Text>
    double bound(const Text& text) const;
    template <class Text>
    int widestOf(std::span<const Text> texts, int least) const;

    QFontMetrics exact_;
    QFontMetricsF letters_;
    mutable std::array<double, 128> advance_{};  // each printable ASCII letter's, once asked
};

}  // namespace runtime
