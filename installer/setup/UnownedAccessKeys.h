#pragma once
// Alt with a letter, digit or sign that no control of the window takes as its access key.
//
// Windows types nothing for it in a field and only the owner of an access key answers to it.
// Qt's fields take an Alt+letter that no shortcut took as the letter itself, so the keys pressed
// for a missing access key (Alt+Z on the user page) would end up in the name being typed.
class QApplication;

namespace setup {

// Once, at the start: every key press with Alt (without Ctrl, so AltGr still types) and a
// printable text that reaches a control, a shortcut not having taken it, is dropped.
void DropUnownedAccessKeys(QApplication& application);

}  // namespace setup
