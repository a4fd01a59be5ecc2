#pragma once
// The edit-mask ancestor: reports the focus and its selected text to its window; a paste of more
// than its mask takes is told with what the field kept.
#include "standard/control_ancestor.h"
#include "standard/paste_notice.h"

namespace pakomo {

class u_em_a : public u_text_entry_of<runtime::EditMask> {
public:
    explicit u_em_a(std::string className = "u_em_a") : u_text_entry_of(std::move(className)) {
        resize(247, 85);
        setFont("MS Sans Serif", 8, 400);
        fu_tell_cut_pastes(*this);
    }
};

}  // namespace pakomo
