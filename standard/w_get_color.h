#pragma once
// The "Select a color" dialog: one fixed colour picker on number[1] of the parameter record,
// which gets the chosen colour on OK.
#include <cstdint>
#include <string>

#include "standard/uo_get_color.h"
#include "standard/w_ok_cancel.h"

namespace pakomo {

class w_get_color : public w_ok_cancel {
public:
    explicit w_get_color(std::string className = "w_get_color");
    // A number typed into the field counts, also when OK comes by its access key.
    bool fw_validate() override { return fw_set_validation_result(uo_color->fu_accept_color()); }
    // Its section of the program's help file: the colours.
    static constexpr int16_t help_topic = 65;

    runtime::Ref<uo_get_color> uo_color;
};

}  // namespace pakomo
