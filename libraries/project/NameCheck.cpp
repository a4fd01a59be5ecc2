/*
 * Judges a typed name by the field rules of its kind and, through refused, shows any refusal in an
 * exclamation box; an empty message means the name may be kept.
 */
#include "libraries/project/NameCheck.h"

#include "libraries/build/FieldRules.h"
#include "runtime/services/MessageBox.h"

namespace pakomo {
namespace {

Field field_of(NameKind kind) {
    switch (kind) {
        case NameKind::Component: return Field::ComponentName;
        case NameKind::FileGroup: return Field::FileGroupName;
        case NameKind::StringVariable: return Field::StringVariableName;
    }
    // Only a value outside the three kinds gets here; it is judged as a component name.
    return Field::ComponentName;
}

}  // namespace

std::string NameCheck::error(NameKind kind, std::string_view name) { return field_message(field_of(kind), name); }

bool NameCheck::refused(NameKind kind, std::string_view name, const std::string& title) {
    const std::string text = error(kind, name);
    if (text.empty()) return false;
    runtime::messageBox(title, text, runtime::MessageIcon::Exclamation);
    return true;
}

}  // namespace pakomo
