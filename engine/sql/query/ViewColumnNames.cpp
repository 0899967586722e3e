/*
 * Hands out the names of a column list in order and checks their number against the columns that
 * ask for one. A surplus column fails at once in getNextName, while surplus names show only in
 * CheckAllNamesAssigned, which therefore belongs after the last column.
 */
#include "engine/sql/query/ViewColumnNames.h"

#include "engine/diagnostics/EngineErrors.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrViewColumnsTooFew = 0x88504;  // ERR_VIEW_COLUMNS_TOO_FEW
constexpr uint32_t kErrViewColumnsTooMuch = 0x88505; // ERR_VIEW_COLUMNS_TOO_MUCH

} // namespace

ViewColumnNames::ViewColumnNames(const char* viewName, const smart_ptr<ColumnName_List>& names)
    : mViewName(viewName), mNames(names), mNameCount(names ? names->get_Names()->get_Count() : 0)
{
}

const INTERFACE_ITEM* ViewColumnNames::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

const String& ViewColumnNames::getNextName()
{
    const uint32_t position = mNextPosition++;
    if (position >= mNameCount)
        throw xViewError(kErrViewColumnsTooMuch, mViewName.c_str());
    // Positions start at 0 but list items at 1, so position 0 reads item 1.
    return *mNames->get_Names()->get_ItemAt(position + 1);
}

void ViewColumnNames::CheckAllNamesAssigned() const
{
    if (mNextPosition < mNameCount)
        throw xViewError(kErrViewColumnsTooFew, mViewName.c_str());
}

} // namespace zsql
} // namespace qmx
