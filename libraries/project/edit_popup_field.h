#pragma once
// A text field of the project window whose right click shows the edit popup (cut, copy, paste from
// the clipboard or a string variable) in place of the field's own menu, once the click is over.
#include "runtime/core/Object.h"
#include "standard/w_a.h"

namespace pakomo {

template <class Field>
void fu_edit_popup_field(Field& field) {
    using runtime::Args;
    using runtime::Value;
    runtime::Ref<Field> self(&field);
    field.on("rbuttondown", [self](Args a) {
        if (self) self->post("ue_edit_popup", {a.begin(), a.end()});
        return Value();
    });
    field.on("ue_edit_popup", [self](Args a) {
        w_a* window = self ? self->fu_get_parent_window().get() : nullptr;
        if (!window || !runtime::isClassRegistered("nv_stringvar_popup")) return Value();
        runtime::Ref<runtime::Object> popup = runtime::createByName("nv_stringvar_popup");
        popup->trigger("fnv_show_popup", {Value(window), Value(self.get()), a.size() > 1 ? a[1] : Value(0),
                                          a.size() > 2 ? a[2] : Value(0)});
        runtime::destroy(popup);
        return Value();
    });
}

}  // namespace pakomo
