/*
 * Makes the standard library usable by name. It adds the library's bitmap folder to the picture
 * search path, sets up the support library, and registers each standard window and non-visual
 * class under a string. The standard layouts are registered last.
 */
#include "standard/register_standard.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "runtime/core/Object.h"
#include "runtime/ui/Pictures.h"
#include "standard/nv_dialogs.h"
#include "standard/nv_winapi.h"
#include "standard/layouts/standard_layouts.h"
#include "standard/w_choose_custom_color.h"
#include "standard/w_choose_font.h"
#include "standard/w_choose_font_with_text.h"
#include "standard/w_get_color.h"
#include "standard/w_print.h"
#include "standard/w_print_dw.h"
#include "standard/w_about.h"
#include "standard/w_moment_aub.h"

namespace pakomo {

void register_standard() {
    // The standard library's bitmaps are found by their bare names, as the menus' toolbar
    // pictures name them.
    std::vector<std::filesystem::path> folders = runtime::pictureFolders();
    const std::filesystem::path rc = RUX_STANDARD_RC;
    // The folder is added only when it is missing, so a second call leaves the search list
    // unchanged instead of listing the folder twice.
    if (std::find(folders.begin(), folders.end(), rc) == folders.end()) {
        folders.push_back(rc);
        runtime::setPictureFolders(std::move(folders));
    }
    // The support library that gnv_win32api's external functions call.
    register_support_library();
    // Each class goes under a string spelled the same as its C++ name.
    runtime::registerClass<nv_winapi>("nv_winapi");
    runtime::registerClass<w_moment_aub>("w_moment_aub");
    runtime::registerClass<w_about>("w_about");
    runtime::registerClass<nv_dialogs>("nv_dialogs");
    runtime::registerClass<w_choose_custom_color>("w_choose_custom_color");
    runtime::registerClass<w_get_color>("w_get_color");
    runtime::registerClass<w_choose_font>("w_choose_font");
    runtime::registerClass<w_choose_font_with_text>("w_choose_font_with_text");
    runtime::registerClass<w_print>("w_print");
    runtime::registerClass<w_print_dw>("w_print_dw");
    register_standard_layouts();
}

}  // namespace pakomo
