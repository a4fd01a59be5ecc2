#pragma once
// The "Color selection" dialog: mixes a colour from number[1] of the parameter record and
// leaves the mixed colour there on OK.
#include <cstdint>
#include <string>

#include "standard/uo_choose_custom_color.h"
#include "standard/w_ok_cancel.h"

namespace pakomo {

class w_choose_custom_color : public w_ok_cancel {
public:
    explicit w_choose_custom_color(std::string className = "w_choose_custom_color");
    // Its section of the program's help file: the colours.
    static constexpr int16_t help_topic = 65;

    runtime::Ref<uo_choose_custom_color> uo_1;
};

}  // namespace pakomo
