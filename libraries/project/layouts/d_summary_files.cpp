#include "authoring/core/layouts/core_layouts.h"
#include "libraries/project/layouts/project_layouts.h"

namespace pakomo {

// The files the summary counts and sizes: each file's group and path, in the order they come (the
// report sorts its own rows), so that a product of 100,000 files is read without the columns and
// the order the file-group service needs.
runtime::DataLayout d_summary_files() {
    runtime::DataLayout l;
    l.name = "d_summary_files";
    l.columns = {
        layout_column("id", "FILE.ID", "decimal(0)", true),
        layout_column("filegrpid", "FILE.FILEGRPID", "decimal(0)"),
        layout_column("path", "FILE.PATH", "char(254)"),
    };
    l.select = "SELECT FILE.ID, FILE.FILEGRPID, FILE.PATH FROM FILE WHERE FILE.PRODID = :1";
    return l;
}

}  // namespace pakomo
