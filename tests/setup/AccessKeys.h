#pragma once
// The access keys of a window as a user finds them: each control that shows and is labelled
// (a button, or a label that takes the keyboard to its field) with the key of its "&".
#include <QString>
#include <map>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace setup_test {

struct AccessKeys {
    std::map<QChar, std::vector<std::string>> owners;  // the key, upper case: the controls' texts
    std::vector<std::string> missing;                  // labelled controls without a key

    // "Alt+X: text, text" for each key that two controls or more share.
    std::vector<std::string> doubles() const;
};

// The buttons that show, and the fields given in `labelledFields` (object names), each through
// the label whose buddy it is.
AccessKeys accessKeysOf(const QWidget* window, const std::set<QString>& labelledFields = {});

}  // namespace setup_test
