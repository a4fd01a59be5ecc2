/*
 * Derives the one-product layout from the full catalogue layout and registers each layout of the
 * project library with the runtime.
 */
#include "authoring/core/layouts/core_layouts.h"
#include "libraries/project/layouts/project_layouts.h"

namespace pakomo {

// The PRODUCT row of one product: the catalogue's columns for that id alone.
runtime::DataLayout d_product() {
    runtime::DataLayout l = d_all_products();
    l.name = "d_product";
    // The catalogue's columns, filtered by the retrieval argument :1, the product id, so only that
    // id's rows come back.
    l.select =
        "SELECT PRODUCT.ID, PRODUCT.PRODNAME, PRODUCT.PRODVERS, PRODUCT.README, PRODUCT.SETUPNORM, "
        "PRODUCT.SETUPMIN, PRODUCT.SETUPCUST, PRODUCT.BASEPATH, PRODUCT.LABEL FROM PRODUCT WHERE PRODUCT.ID = :1";
    return l;
}

void register_project_layouts() {
    for (auto make : {d_product, d_project_proggrps, d_project_stringtable, d_project_maintext,
                      d_project_regkeys, dddw_project_components, d_reserved_stringvars, d_summary_files})
        runtime::registerLayout(make());
}

}  // namespace pakomo
