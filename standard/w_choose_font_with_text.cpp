/*
 * Extends the font dialog with a text field at the top. The window becomes 220 taller (1360 to
 * 1580), and each inherited control moves down by about 220 (the face list from 88 to 308, the
 * buttons from 1164 to 1384). ue_init loads string[2] into the field, and OK stores the trimmed
 * text in string[2] and its measured size in number[3] and number[4].
 */
#include "standard/w_choose_font_with_text.h"

#include "authoring/core/pakomo.h"
#include "libraries/support/support.h"
#include "runtime/services/Text.h"
#include "standard/nv_winapi.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

w_choose_font_with_text::w_choose_font_with_text(std::string className) : w_choose_font(std::move(className)) {
    resize(2688, 1580);
    st_text = addControl<u_st_a>("st_text");
    st_text->setText("&Text");
    st_text->setEnabled(true);  // its access key leads to the field
    st_text->move(14, 24);
    st_text->resize(133, 56);
    sle_text = addControl<u_sle_a>("sle_text");
    sle_text->move(14, 88);
    sle_text->resize(2647, 88);
    sle_text->setTabOrder(11);
    st_font->move(st_font->x(), 244);
    ddplb_font->move(ddplb_font->x(), 308);
    st_size->move(st_size->x(), 240);
    ddlb_size->move(ddlb_size->x(), 304);
    uo_effects->move(uo_effects->x(), 244);
    uo_color->move(uo_color->x(), 244);
    st_example->move(st_example->x(), 880);
    uo_example->move(uo_example->x(), 948);
    cb_1->move(cb_1->x(), 1384);
    cb_2->move(cb_2->x(), 1384);

    extend("ue_init", [this](Args) {
        sle_text->setText(app().g_str_pass.string.get(2));
        sle_text->setFocus();
        // Selects from the first character for up to 999 characters, which covers the whole text
        // of any ordinary entry.
        sle_text->selectText(1, 999);
        return Value();
    });
    extend_ok([this](Args) {
        s_pass& pass = app().g_str_pass;
        pass.string[2] = runtime::trim(sle_text->text());
        str_size lstr_size;
        std::string text = pass.string.get(2);
        // Measures with the face, size and effects that the last selection pass put in the fields.
        nv_winapi::instance().gettextdimensions(text, is_facename, static_cast<uint16_t>(ii_pointsize), ib_bold,
                                                ib_italic, ib_underlined, lstr_size);
        pass.number[3] = lstr_size.cx;
        pass.number[4] = lstr_size.cy;
        return Value();
    });
}

}  // namespace pakomo
