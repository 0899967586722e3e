/*
 * Asks the field for its index at each call, caching nothing; mField must not be null.
 */
#include "engine/search/PNode_Field.h"

namespace qmx
{

bool PNode_Field::CanDoIndexedSearch() const
{
    return mField->get_Indexed();
}

} // namespace qmx
