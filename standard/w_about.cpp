/*
 * An About dialog built on the OK/Cancel window. Fixed texts, the logo and a five-line contact
 * block (uo_naw) are laid out at build time. On open, the application's pass structure supplies
 * the name, version and icon. u_st_naw_a gives each contact line one look: a small serif face in
 * the system's window-text and button-face colours. Only the first inherited button is shown,
 * beside the thank-you line.
 */
#include "standard/w_about.h"

#include "authoring/core/pakomo.h"
#include "runtime/ui/Colors.h"
#include "standard/text_color.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

u_st_naw_a::u_st_naw_a(std::string className) : runtime::StaticText(std::move(className)) {
    resize(402, 80);
    setFont("Times New Roman", 8, 400);
    // System colours, so the contact lines follow the desktop's colour scheme.
    runtime::setTextColor(*this, runtime::systemcolor::WindowText);
    runtime::setBackgroundColor(*this, runtime::systemcolor::ButtonFace);
}

uo_naw::uo_naw(std::string className) : runtime::UserObject(std::move(className)) {
    resize(795, 288);
    runtime::setBackgroundColor(*this, runtime::systemcolor::ButtonFace);
    static const char* const lines[] = {"RUX Software", "Postbus 1024", "1000 AB Amsterdam", "support@rux.example",
                                        "www.rux.example"};
    // Filled in this order, so st_5 gets the first line and st_1 the last.
    runtime::Ref<u_st_naw_a>* texts[] = {&st_5, &st_4, &st_3, &st_2, &st_1};
    const char* names[] = {"st_5", "st_4", "st_3", "st_2", "st_1"};
    // Each line is 56 high at y 8 + 56 × i. The fifth starts at 232 and ends at 288, the block's
    // full height.
    for (int i = 0; i < 5; ++i) {
        *texts[i] = addControl<u_st_naw_a>(names[i]);
        (*texts[i])->move(9, 8 + 56 * i);
        (*texts[i])->resize(777, 56);
        (*texts[i])->setText(lines[i]);
    }
}

w_about::w_about(std::string className) : w_ok_cancel(std::move(className)) {
    resize(1367, 1228);
    setTitle("About...");
    // The contact block's frame stands between the logo and the bottom line: the line and the
    // button come below it, side by side.
    st_1 = addControl<runtime::StaticText>("st_1");
    st_1->move(14, 1092);
    st_1->resize(946, 72);
    st_1->setText("Thank you for using it");
    st_1->setFont("MS Sans Serif", 12, 700);
    set_text_color(*st_1, 32768);
    runtime::setBackgroundColor(*st_1, 12632256);
    gb_1 = addControl<runtime::GroupBox>("gb_1");
    // Round the contact block, from the logo's foot; it stands behind what it frames.
    gb_1->move(23, 744);
    gb_1->setTabOrder(10);
    gb_1->resize(1321, 332);
    gb_1->setFont("MS Sans Serif", 8, 700);
    set_text_color(*gb_1, 32768);
    runtime::setBackgroundColor(*gb_1, 12632256);
    p_1 = addControl<runtime::Picture>("p_1");
    p_1->move(229, 360);
    p_1->resize(896, 384);
    p_1->setPictureName(standard_picture("logo.bmp"));
    st_appname = addControl<runtime::StaticText>("st_appname");
    st_appname->move(279, 56);
    st_appname->resize(1019, 108);
    // Placeholder text, replaced by the application's name on open.
    st_appname->setText("appname");
    st_appname->setFont("MS Sans Serif", 18, 700);
    set_text_color(*st_appname, 128);
    runtime::setBackgroundColor(*st_appname, 12632256);
    st_version = addControl<runtime::StaticText>("st_version");
    st_version->move(279, 220);
    st_version->resize(1019, 76);
    st_version->setText("Versie");
    st_version->setFont("MS Sans Serif", 10, 700);
    set_text_color(*st_version, 128);
    runtime::setBackgroundColor(*st_version, 12632256);
    p_icon = addControl<runtime::Picture>("p_icon");
    p_icon->move(55, 92);
    p_icon->resize(165, 144);
    p_icon->setOriginalSize(true);
    uo_1 = addControl<uo_naw>("uo_1");
    // Just inside the frame's top, at 748 against its 744.
    uo_1->move(64, 748);
    uo_1->setTabOrder(20);
    // The inherited button sits right of the thank-you line, at about its height.
    cb_1->move(960, 1084);
    cb_1->setTabOrder(20);
    // Hidden, so the dialog offers a single button.
    cb_2->setVisible(false);
    cb_2->setTabOrder(30);
    extend("open", [this](Args) {
        const s_pass& pass = app().g_str_pass;
        // Example: major "3", minor "1" and language "EN" give "3.1  EN". An empty language leaves
        // "3.1".
        std::string version = pass.major_version + "." + pass.minor_version;
        if (!pass.language.empty()) version += "  " + pass.language;
        // Centred on open, before the texts are filled in.
        fw_center();
        st_appname->setText(pass.app_name);
        st_version->setText(version);
        // The icon comes from the pass structure, so p_icon shows nothing until open runs.
        p_icon->setPictureName(pass.icon_bmp);
        return Value();
    });
}

}  // namespace pakomo
