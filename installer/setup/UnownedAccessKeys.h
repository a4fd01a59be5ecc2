#pragma once
// Access keys as Windows takes them.
//
// Alt with a letter, digit or sign that no control of the window takes as its access key: Windows
// types nothing for it in a field and only the owner of an access key answers to it. Qt's fields
// take an Alt+letter that no shortcut took as the letter itself, so the keys pressed for a missing
// access key (Alt+Z on the user page) would end up in the name being typed.
//
// A button is clicked, and a choice (a radio button, a check box) made, the moment its access key
// is pressed, as on Windows: Qt clicks it a tenth of a second later, so the keys pressed right
// after would be handled before it (Alt+U, Enter on the setup type page going on with the choice
// not yet made; Next's access key and a name typed for the next page ending up on this one).
class QApplication;

namespace setup {

// Once, at the start: every key press with Alt (without Ctrl, so AltGr still types) and a
// printable text that reaches a control, a shortcut not having taken it, is dropped; a button's
// access key clicks it at once, and a choice's takes the keyboard to it too.
void DropUnownedAccessKeys(QApplication& application);

}  // namespace setup
