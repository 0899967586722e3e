/*
 * Hands the index and header size to the base page.
 */
#include "engine/index/pages/Index_Page_Catalog.h"

namespace qmx
{

Index_Page_Catalog::Index_Page_Catalog(Index_Imp* index, uint16_t headerSize) : Index_Page_imp(index, headerSize) {}

} // namespace qmx
