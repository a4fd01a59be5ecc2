/*
 * Builds freeform layouts of Setup's pages. Places and sizes in dialog units go through px and py
 * into Setup's pixels, then through units_x and units_y into layout units. page() lays out the
 * frame, and each add_ helper appends one text object whose style is stored under its name.
 * d_page_preview only defines the columns of the row a preview receives, and
 * register_preview_layouts registers every page layout.
 */
#include "libraries/preview/layouts/preview_layouts.h"

#include "authoring/core/layouts/core_layouts.h"
#include "runtime/services/System.h"

namespace pakomo {

namespace preview_layout {

namespace {

// Dialog units to Setup's pixels, rounded as Setup rounds them.
int px(int units) { return (units * 3 + 1) / 2; }
// Thirteen eighths of a pixel per vertical unit, rounded by the +4: 194 units give 315 pixels; px
// above uses 3/2 with +1, so 303 units give 455.
int py(int units) { return (units * 13 + 4) / 8; }

// Every object starts from Setup's page face and its negative (pixel) font size.
runtime::TextStyle page_style() {
    runtime::TextStyle s;
    s.fontFace = page_face;
    s.fontSize = page_font;
    return s;
}

}  // namespace

int units_x(int pixels) { return runtime::pixelsToUnitsX(pixels); }
int units_y(int pixels) { return runtime::pixelsToUnitsY(pixels); }

// Pixels become layout units here and the object goes into the detail band; its style is keyed by
// name, so a repeated name replaces the earlier style.
void add_pixels(runtime::DataLayout& l, const std::string& name, int x, int y, int w, int h,
                const std::string& text, const runtime::TextStyle& style) {
    runtime::TextLayout t;
    t.name = name;
    t.text = text;
    t.band = "detail";
    t.x = units_x(x);
    t.y = units_y(y);
    t.width = units_x(w);
    t.height = units_y(h);
    l.texts.push_back(t);
    l.textStyles[name] = style;
}

void add_static(runtime::DataLayout& l, const std::string& name, int x, int y, int w, int h,
                const std::string& text) {
    runtime::TextStyle s = page_style();
    s.wrap = true;
    add_pixels(l, name, px(x), py(y), px(w), py(h), text, s);
}

void add_label(runtime::DataLayout& l, const std::string& name, int x, int y, int w, int h,
               const std::string& text) {
    runtime::TextStyle s = page_style();
    s.top = true;
    add_pixels(l, name, px(x), py(y), px(w), py(h), text, s);
}

void add_field(runtime::DataLayout& l, const std::string& name, int x, int y, int w, int h,
               const std::string& text) {
    runtime::TextStyle s = page_style();
    // White and framed, as the header describes an edit field.
    s.background = 16777215;
    s.border = true;
    add_pixels(l, name, px(x), py(y), px(w), py(h), text, s);
}

runtime::DataLayout page(const std::string& name, bool side_picture, const std::string& back,
                         const std::string& next, const std::string& cancel) {
    runtime::DataLayout l;
    l.name = name;
    l.presentation = "freeform";
    // The page in pixels, 455 x 315 for 303 x 194 units.
    const int width = px(303), height = py(194);
    runtime::TextStyle face = page_style();
    face.background = page_colour;
    face.border = true;
    // "t_width" is the page's face; w_wmain_preview's fw_client_area reads the page's size and top
    // from this object.
    add_pixels(l, "t_width", 0, 0, width, height, "", face);
    if (side_picture) {
        runtime::TextStyle picture = page_style();
        picture.picture = ":/preview/setup_side.png";  // Setup's own side picture
        add_pixels(l, "t_picture", px(3), py(1), px(81), py(161), "", picture);
    }
    runtime::TextStyle line = page_style();
    line.background = 4210752;
    // The separators are given in pixels already, one pixel high at rows 277 and 278, so they
    // bypass px and py.
    add_pixels(l, "t_separator", 7, 277, 436, 1, "", line);
    line.background = 16777215;
    add_pixels(l, "t_separator2", 7, 278, 436, 1, "", line);
    runtime::TextStyle button = page_style();
    button.background = page_colour;
    button.border = true;
    button.centered = true;
    // The texts are held by reference to the arguments, which outlive the loop; an empty text
    // leaves its button out.
    const struct {
        const char* name;
        const std::string& text;
        int x;
    } buttons[] = {{"t_back", back, 135}, {"t_next", next, 185}, {"t_cancel", cancel, 246}};
    for (const auto& b : buttons)
        if (!b.text.empty()) add_pixels(l, b.name, px(b.x), py(178), px(50), py(12), b.text, button);
    // Only the detail band has a height: the page's 315 pixels turned into units.
    l.bands = {{"header", 0}, {"detail", units_y(height)}, {"summary", 0}, {"footer", 0}};
    return l;
}

}  // namespace preview_layout

// Has columns and no objects: it describes the row openers fill, not a page.
runtime::DataLayout d_page_preview() {
    runtime::DataLayout l;
    l.name = "d_page_preview";
    l.columns = {
        layout_column("prodname", "", "char(32)"),     layout_column("prodvers", "", "char(16)"),
        // The pages' texts are as long as the product's tables let them be: the preview shows
        // whatever Setup will.
        layout_column("protect", "", "number"),        layout_column("lictext", "", "char"),
        layout_column("usertext", "", "char"),         layout_column("groupname", "", "char(32)"),
        layout_column("grouptext", "", "char"),        layout_column("finaltext", "", "char"),
        layout_column("restart", "", "number"),        layout_column("choice1", "", "char(64)"),
        layout_column("choice2", "", "char(64)"),      layout_column("title", "", "char(64)"),
        layout_column("bgcolor", "", "long"),
    };
    return l;
}

// Each function is called once here; fw_open_preview registers d_wmain_preview again when it
// opens, so that it follows the screen's size then.
void register_preview_layouts() {
    for (runtime::DataLayout (*layout)() :
         {d_page_preview, d_wwelcome_preview, d_licagr_preview, d_userinfo_preview, d_cregrp_preview,
          d_finished_preview, d_wmain_preview})
        runtime::registerLayout(layout());
}

}  // namespace pakomo
