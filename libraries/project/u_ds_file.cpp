/*
 * Binds the row set to d_summary_files and, once constructed, reads the files of the product id
 * the application holds at that moment.
 */
#include "libraries/project/u_ds_file.h"

#include <vector>

#include "authoring/core/pakomo.h"

namespace pakomo {

u_ds_file::u_ds_file(std::string className) : u_ds_create_setup_a(std::move(className)) {
    setDataObject("d_summary_files");
    extend("constructor", [this](runtime::Args) {
        retrieve(std::vector<runtime::Value>{app().gi_prod_id});
        return runtime::Value();
    });
}

}  // namespace pakomo
