#include "authoring/core/layouts/core_layouts.h"
#include "libraries/project/layouts/project_layouts.h"
#include "runtime/services/Text.h"

namespace pakomo {

// The reserved string variables with their values: a name and, in the text object "t_" + name, the
// value that the project service writes into it. Nothing to edit: it has no columns.
runtime::DataLayout d_reserved_stringvars() {
    runtime::DataLayout l;
    l.name = "d_reserved_stringvars";
    l.presentation = "freeform";
    runtime::TextStyle heading;
    heading.bold = true;
    l.texts.push_back({"t_heading", "Reserved string variables", "header", 18, 8, 2000, 64});
    l.textStyles["t_heading"] = heading;
    runtime::TextStyle value;
    value.background = 16777215;
    value.border = true;
    int y = 88;
    for (const char* name : {"PRODUCTNAME", "PRODUCTVERSION", "WINDOWSDIR", "WINDOWSSYSTEMDIR", "WINDOWSDRIVE",
                             "SETUPPATH", "PROGRAMFILESDIR"}) {
        l.texts.push_back({std::string("n_") + name, name, "header", 18, y, 700, 64});
        l.texts.push_back({std::string("t_") + name, "", "header", 730, y, 1500, 64});
        l.textStyles["t_" + runtime::lower(name)] = value;
        y += 72;
    }
    l.bands = {{"header", reserved_stringvars_height}, {"detail", 0}, {"summary", 0}, {"footer", 0}};
    return l;
}

}  // namespace pakomo
