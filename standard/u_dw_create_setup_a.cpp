/*
 * A borderless data window without scroll bars that sits in a form as one of its parts. On its
 * constructor event it walks its columns. Each column whose name begins with stringvar_ is passed
 * to the application's gnv_regobjects as a privilege, together with the data object's name and 1.
 */
#include "standard/u_dw_create_setup_a.h"

#include <QAbstractScrollArea>
#include <QFrame>

#include "authoring/core/nv_a.h"
#include "authoring/core/pakomo.h"
#include "runtime/services/Text.h"

namespace pakomo {

u_dw_create_setup_a::u_dw_create_setup_a(std::string className, std::string dataObject)
    : u_dw_select_none(std::move(className)) {
    if (!dataObject.empty()) setDataObject(dataObject);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget())) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setFrameShape(QFrame::NoFrame);
    }
    setLiveScroll(false);  // part of a form, as the scroll bars and the border
    extend("constructor", [this](runtime::Args) {
        fu_register_objects();
        return runtime::Value();
    });
}

void u_dw_create_setup_a::fu_register_objects() {
    std::string parent = dataObject();
    // Without a data object there are no columns to register.
    if (parent.empty()) return;
    int count = static_cast<int>(runtime::textToLong(describe("datawindow.column.count")));
    for (int n = 1; n <= count; ++n) {
        std::string name = describe("#" + std::to_string(n) + ".Name");
        if (runtime::left(name, 10) == "stringvar_")
            app().gnv_regobjects->trigger("fnv_add_privilege", {name, parent, 1});
    }
}

}  // namespace pakomo
