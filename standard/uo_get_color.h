#pragma once
// The fixed colour picker: a drop-down of fixed colours, each shown on itself, and "&RGB..."
// to mix any other colour. Its one colour lives in the single row of dw_color; the owner hears
// of changes through ue_selection_changed (queued) and reads fu_get_color.
#include <cstdint>
#include <string>

#include "runtime/ui/DataWindow.h"
#include "standard/u_cb_a.h"
#include "standard/u_gb_a.h"
#include "standard/uo_a.h"

namespace pakomo {

class uo_get_color : public uo_a {
public:
    explicit uo_get_color(std::string className = "uo_get_color");

    int32_t fu_get_color() const;
    void fu_set_color(int32_t al_color);
    // Takes a number being typed into the field as the colour, however the dialog is then left;
    // false (the user told) when the field refuses it.
    bool fu_accept_color();

    // Tells the user that the typed text is no colour, naming the field and what it takes.
    void refuse(const std::string& typed);

    runtime::Ref<u_gb_a> gb_color;
    runtime::Ref<runtime::DataWindow> dw_color;
    runtime::Ref<u_cb_a> cb_rgb;
};

}  // namespace pakomo
