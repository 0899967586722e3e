/*
 * Passes the index and 0 on to the base catalogue page.
 */
#include "engine/index/pages/Index_Byte_Page_Catalog.h"

namespace qmx
{

Index_Byte_Page_Catalog::Index_Byte_Page_Catalog(Index_Imp* index) : Index_Page_Catalog(index, 0) {}

} // namespace qmx
