#include "standard/u_sle_a.h"

#include "standard/paste_notice.h"

namespace pakomo {

u_sle_a::u_sle_a(std::string className) : u_text_entry_of(std::move(className)) {
    resize(247, 89);
    setFont("MS Sans Serif", 8, 400);
    // What the user types beyond the visible width is taken back, as without autohscroll.
    setAutoHScroll(false);
    fu_tell_cut_pastes(*this);
}

}  // namespace pakomo
