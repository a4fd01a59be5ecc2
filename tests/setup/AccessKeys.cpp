/*
 * Gathers the access keys of a window's visible buttons and buddied labels, and reports the keys
 * that several controls share. accessKeysOf passes each button's text, then each label's text,
 * through keyOf. A text with an "&" key is filed under that key in owners, and one without a key
 * goes into missing. Requested fields that no visible label reaches also go into missing.
 * doubles() reads owners afterwards.
 */
#include "AccessKeys.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QWidget>

namespace setup_test {

namespace {

// The key of the "&" in a text ("&&" is an ampersand); none when there is no such "&".
QChar keyOf(const QString& text) {
    // Stopping one short of the end means a trailing "&" has no key after it and yields none.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return text[i + 1].toUpper();
        // An "&&" pair is skipped whole, so "Save && &Quit" gives 'Q'.
        ++i;
    }
    return {};
}

}  // namespace

std::vector<std::string> AccessKeys::doubles() const {
    std::vector<std::string> out;
    for (const auto& [key, texts] : owners) {
        if (texts.size() < 2) continue;
        // A key 'S' shared by "&Save" and "&Setup" gives Alt+S: "&Save" "&Setup".
        std::string line = "Alt+" + QString(key).toStdString() + ":";
        for (const auto& t : texts) line += " \"" + t + "\"";
        out.push_back(line);
    }
    return out;
}

AccessKeys accessKeysOf(const QWidget* window, const std::set<QString>& labelledFields) {
    AccessKeys keys;
    auto note = [&keys](const QString& text, const std::string& what) {
        const QChar key = keyOf(text);
        if (key.isNull())
            keys.missing.push_back(what);
        else
            keys.owners[key].push_back(text.toStdString());
    };
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(window) && !button->text().isEmpty())
            note(button->text(), "button \"" + button->text().toStdString() + "\"");
    std::set<QString> found;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        const QWidget* field = label->buddy();
        if (!field || !label->isVisibleTo(window) || !field->isVisibleTo(window)) continue;
        // A field counts as found only when both the label and its buddy show.
        found.insert(field->objectName());
        note(label->text(), "label \"" + label->text().toStdString() + "\" of field " + field->objectName().toStdString());
    }
    for (const QString& field : labelledFields)
        if (!found.contains(field)) keys.missing.push_back("field " + field.toStdString() + " (no label takes the keyboard to it)");
    return keys;
}

}  // namespace setup_test
