/*
 * Registers the preview pictures, layouts and window classes, and opens a preview window by name.
 * The data goes through the application's pass structure: string 1 holds the layout name,
 * datastore 1 the page row, datastore 2 the texts and nv 1 the create-setup service. The preview
 * helpers read the first row of a datastore and write the texts of layout objects.
 */
#include "libraries/preview/preview_library.h"

#include "authoring/core/pakomo.h"
#include "libraries/preview/layouts/preview_layouts.h"
#include "libraries/preview/w_cregrp_preview.h"
#include "libraries/preview/w_finished_preview.h"
#include "libraries/preview/w_licagr_preview.h"
#include "libraries/preview/w_userinfo_preview.h"
#include "libraries/preview/w_wmain_preview.h"
#include "libraries/preview/w_wwelcome_preview.h"
#include "runtime/core/RuntimeError.h"
#include "runtime/data/Expression.h"
#include "runtime/ui/Window.h"

#include <QtGlobal>

// Outside the namespace: the resource's initialiser is a global function.
static void init_preview_pictures() { Q_INIT_RESOURCE(preview_pictures); }

namespace pakomo {

// The picture resource first, then the layouts, then the window classes that open them.
void register_preview_library() {
    init_preview_pictures();
    register_preview_layouts();
    runtime::registerClass<w_wwelcome_preview>("w_wwelcome_preview");
    runtime::registerClass<w_licagr_preview>("w_licagr_preview");
    runtime::registerClass<w_userinfo_preview>("w_userinfo_preview");
    runtime::registerClass<w_cregrp_preview>("w_cregrp_preview");
    runtime::registerClass<w_finished_preview>("w_finished_preview");
    runtime::registerClass<w_wmain_preview>("w_wmain_preview");
}

// "w_cregrp_preview" gives "d_cregrp_preview"; a name without "w_" at its start comes back
// unchanged.
std::string fw_preview_layout(const std::string& as_window) {
    std::string name = as_window;
    if (name.rfind("w_", 0) == 0) name[0] = 'd';
    return name;
}

void fw_open_preview(const std::string& as_window, u_ds_a& ads_page, u_ds_a* ads_texts) {
    // The background window is as large as the screen is now.
    if (as_window == "w_wmain_preview") runtime::registerLayout(d_wmain_preview());
    // The pass slots are filled before the window is created and opened, since its open event
    // reads them; ads_texts may be null.
    s_pass& pass = app().g_str_pass;
    pass.string[1] = fw_preview_layout(as_window);
    pass.datastore[1] = runtime::Ref<u_ds_a>(&ads_page);
    pass.datastore[2] = runtime::Ref<u_ds_a>(ads_texts);
    pass.nv[1] = app().gnv_create_setup;
    runtime::Ref<runtime::Window> w = runtime::createByName(as_window).as<runtime::Window>();
    // An unknown name or a class that is not a window ends in an exception before anything opens.
    if (!w) throw runtime::RuntimeError(as_window + " is not a window");
    w->open();
}

namespace preview {

// Reads row 1 only: no datastore, no rows or a null value give "".
std::string item_text(const u_ds_a* ads, const std::string& as_column) {
    if (!ads || ads->rowCount() < 1) return {};
    const runtime::Value v = ads->getItem(1, as_column);
    return v.isNull() ? std::string() : v.toText();
}

// As item_text, with 0 for no datastore, no rows or null.
long item_number(const u_ds_a* ads, const std::string& as_column) {
    if (!ads || ads->rowCount() < 1) return 0;
    const runtime::Value v = ads->getItem(1, as_column);
    return v.isNull() ? 0 : static_cast<long>(v.toInt());
}

void set_text(runtime::DataWindow& adw, const std::string& as_name, const std::string& as_text) {
    // The text is quoted into a modify expression; a non-empty error string from modify is thrown.
    const std::string error = adw.modify(as_name + ".text=" + runtime::quoteForExpression(as_text));
    if (!error.empty()) throw runtime::RuntimeError(error);
}

}  // namespace preview

}  // namespace pakomo
