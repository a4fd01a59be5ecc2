/*
 * Shortens a box's text in two passes: first it cuts the number of lines down to `lines`, then it
 * cuts each line longer than `most` in its middle.
 */
#include "installer/setup/BoxText.h"

#include <QStringList>

namespace setup {

QString ShortenedBoxText(const QString& text, qsizetype most, qsizetype lines) {
    QStringList all = text.split(QLatin1Char('\n'));
    if (all.size() > lines) {
        QStringList kept = all.mid(0, lines - 2);
        kept << QStringLiteral("...") << all.last();
        all = kept;
    }
    for (QString& line : all) {
        if (line.size() <= most) continue;
        // With most 11, head is 4: four characters from the left, "..." and four from the right
        // make exactly 11.
        const qsizetype head = (most - 3) / 2;
        line = line.left(head) + QStringLiteral("...") + line.right(most - 3 - head);
    }
    return all.join(QLatin1Char('\n'));
}

}  // namespace setup
