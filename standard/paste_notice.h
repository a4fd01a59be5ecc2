#pragma once
// What every one-line field of the program says of a text pasted or dropped into it that it could
// not hold whole (the runtime's pastecut event): a box that names the field, says what takes it
// (its number of characters, or its width) and what of the text it kept and left out.
#include <string>

#include "runtime/ui/Controls.h"

namespace pakomo {

// Tells the field's cut pastes from now on: the field named `as_name`, or by its label (the text
// whose access key leads to it, else the static text or group box made just before it) when
// empty; the box titled `as_title`, or with the field's window's title when empty.
void fu_tell_cut_pastes(runtime::SingleLineEdit& field, std::string as_name = {}, std::string as_title = {});

// A label's text as messages name its field: without its access key and closing colon.
std::string fu_label_name(const std::string& as_label);

// The words of that box.
std::string fu_cut_paste_text(const std::string& as_name, const std::string& as_kept,
                              const std::string& as_offered, int ai_most);

}  // namespace pakomo
