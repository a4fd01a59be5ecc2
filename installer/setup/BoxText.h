#pragma once
// The text of a box too tall for the screen, made shorter: Setup's boxes and the uninstaller's
// share it, so that a long list of paths reads the same in both.
#include <QString>

namespace setup {

// `text` with each line longer than `most` characters shortened in its middle, and, beyond `lines`
// lines, the first ones, "...", and the last.
QString ShortenedBoxText(const QString& text, qsizetype most, qsizetype lines);

}  // namespace setup
