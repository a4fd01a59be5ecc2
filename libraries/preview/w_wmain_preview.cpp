/*
 * Draws the background-window preview into a layout. The client area comes from "t_width". Each
 * MAINTEXT row's place in ten-thousandths and its size in points become pixels of that area, and
 * the text is pushed back inside by everything it draws. It is then added as a pixel object. On
 * open, the window copies its layout, draws into the copy with the page's title and colour and the
 * texts from pass slot 2, sets the copy back and inserts a row to show.
 */
#include "libraries/preview/w_wmain_preview.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "authoring/core/pakomo.h"
#include "authoring/project/nv_create_setup.h"
#include "libraries/preview/layouts/preview_layouts.h"
#include "libraries/preview/preview_library.h"

namespace pakomo {

namespace {

long number(const runtime::DataStore& rows, long row, const char* column) {
    const runtime::Value v = rows.getItem(row, column);
    return v.isNull() ? 0 : static_cast<long>(v.toInt());
}

std::string expanded(const std::string& as_text) {
    auto* service = app().gnv_create_setup.as<nv_create_setup>().get();
    return service ? service->fnv_evaluate_string_as_setup(as_text) : as_text;
}

}  // namespace

int w_wmain_preview::fw_font_height(int ai_points, int ai_width) {
    // The points are scaled by 4/3 in integers and then by the width over 851: 12 points on a
    // width of 851 give a base of -16, and -16 + 0.5 truncates to -15.
    const int base = -(ai_points + ai_points / 3);
    return static_cast<int>(std::trunc(double(ai_width) * base / 851.0 + 0.5));
}

int w_wmain_preview::fw_position(long al_edge, int ai_length) {
    // Edge 5000 on 1024 pixels gives 512; the result passes through uint16_t, so it lies between 0
    // and 65535.
    return static_cast<uint16_t>(
        static_cast<long long>(std::trunc(double(al_edge) * ai_length / 10000.0 + 0.5)));
}

long w_wmain_preview::fw_edge(int ai_pixel, int ai_length) {
    // The inverse of fw_position: pixel 512 of 1024 gives 5000; a length of 0 or less gives 0, and
    // the result is clamped to 0..10000.
    if (ai_length <= 0) return 0;
    const long edge = std::lround(double(ai_pixel) * 10000.0 / ai_length);
    return std::clamp(edge, 0L, 10000L);
}

w_wmain_preview::client_area w_wmain_preview::fw_client_area(const runtime::DataLayout& al_layout) {
    client_area a;
    // The last "t_width" found wins; with none, the area stays all zeros.
    for (const runtime::TextLayout& t : al_layout.texts) {
        if (t.name != "t_width") continue;
        a.width = runtime::unitsToPixelsX(t.width);
        a.height = runtime::unitsToPixelsY(t.height);
        a.top = runtime::unitsToPixelsY(t.y);
    }
    return a;
}

QPoint w_wmain_preview::fw_text_corner(QPoint placed, const QFontMetrics& metrics, const QString& text, QSize client) {
    // Setup moves a text that would reach past the window's right or bottom edge back inside, by
    // all it draws: slanted letters reach past their advance.
    const QRect extent = QRect(0, 0, metrics.horizontalAdvance(text), metrics.height())
                             .united(metrics.boundingRect(text).translated(0, metrics.ascent()));
    const QPoint at = placed + extent.topLeft();
    // Example: in a client 800 wide, an extent 100 wide from x 0 placed at 750 moves to 700; the
    // max with 0 keeps it from passing the left or top edge.
    return QPoint(std::max(0, std::min(at.x(), client.width() - extent.width())),
                  std::max(0, std::min(at.y(), client.height() - extent.height()))) -
           extent.topLeft();
}

void w_wmain_preview::fw_draw(runtime::DataLayout& al_layout, const std::string& as_title,
                              std::optional<long> al_bgcolor, const runtime::DataStore* ads_texts,
                              bool ab_fit_texts) {
    using namespace preview_layout;
    for (runtime::TextLayout& t : al_layout.texts)
        if (t.name == "t_caption") t.text = expanded(as_title);
    // Without a colour the layout's own background of "t_width" stays.
    if (al_bgcolor) al_layout.textStyles["t_width"].background = *al_bgcolor;
    const client_area client = fw_client_area(al_layout);
    // Rows are numbered from 1; a null texts store draws nothing.
    for (long r = 1; ads_texts && r <= ads_texts->rowCount(); ++r) {
        runtime::TextStyle style;
        style.fontFace = ads_texts->getItemString(r, "fontface");
        // Stored negative, as a pixel size, and at least 1 pixel high.
        style.fontSize = -std::max(
            1, std::abs(fw_font_height(static_cast<int>(number(*ads_texts, r, "fontsize")), client.width)));
        style.bold = number(*ads_texts, r, "bold") != 0;
        style.italic = number(*ads_texts, r, "italic") != 0;
        style.underline = number(*ads_texts, r, "underline") != 0;
        style.color = number(*ads_texts, r, "color");
        style.top = true;
        const std::string text = expanded(ads_texts->getItemString(r, "textline"));
        QFont font(QString::fromStdString(style.fontFace));
        font.setPixelSize(-style.fontSize);
        font.setBold(style.bold);
        font.setItalic(style.italic);
        font.setUnderline(style.underline);
        const QFontMetrics metrics(font);
        const QString shown = QString::fromStdString(text);
        const int advance = metrics.horizontalAdvance(shown);
        const QPoint corner = fw_text_corner(
            {fw_position(number(*ads_texts, r, "xpos"), client.width), fw_position(number(*ads_texts, r, "ypos"), client.height)},
            metrics, shown, {client.width, client.height});
        const int x = corner.x(), y = corner.y();
        // Setup draws each text on one line from its place on: the object reaches the right edge.
        int width = std::max(1, client.width - x);
        // Fitted: the advance plus 2, at least 4 and never past the right edge.
        if (ab_fit_texts) width = std::clamp(advance + 2, 4, width);
        // The client's top is added so that the text sits below the caption; the height is twice
        // the font's pixel size.
        add_pixels(al_layout, "t_text_" + std::to_string(r), x, client.top + y, width, -style.fontSize * 2,
                   text, style);
    }
}

w_wmain_preview::w_wmain_preview() : w_datawindow_zoom("w_wmain_preview") {
    setTitle("Preview: Background window");
    extend("open", [this](runtime::Args) {
        fw_set_helptopic(preview_help_topic);
        const u_ds_a* page = ids_datastore.get();
        // The store's layout is copied and drawn into; setLayout then replaces the original with
        // the copy.
        auto l = std::make_shared<runtime::DataLayout>(dw_1->store().layout());
        std::optional<long> colour;
        // Only a non-null bgcolor counts, so that item_number's 0 for null is not taken as a
        // colour.
        if (page && page->rowCount() > 0 && !page->getItem(1, "bgcolor").isNull())
            colour = preview::item_number(page, "bgcolor");
        fw_draw(*l, preview::item_text(page, "title"), colour, app().g_str_pass.datastore.get(2).get());
        dw_1->store().setLayout(l);
        // The freeform page needs one row to display.
        dw_1->store().insertRow(0);
        return runtime::Value();
    });
}

}  // namespace pakomo
