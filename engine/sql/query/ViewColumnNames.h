// qmx::zsql::ViewColumnNames: the column names that a view or WITH definition gives
// its query, handed out one by one while the query's select list is bound to its
// result columns, with the checks that the two counts agree.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/Name_List.h"

namespace qmx
{
namespace zsql
{

class ViewColumnNames : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `viewName`: the name as a byte string; `names` may be null (no list written).
    ViewColumnNames(const char* viewName, const smart_ptr<ColumnName_List>& names);

    // One row: 1 I_Unknown.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    bool isNameListPresent() const { return mNameCount != 0; }
    // The next name of the list (the list's own string). The position advances
    // even when there is none left: then xViewError ERR_VIEW_COLUMNS_TOO_MUCH
    // (0x88505) with the view name.
    const String& getNextName();
    // Throws xViewError ERR_VIEW_COLUMNS_TOO_FEW (0x88504) with the view name when
    // fewer names were handed out than the list holds.
    void CheckAllNamesAssigned() const;

    const String& get_ViewName() const { return mViewName; }
    // How many names getNextName was asked for.
    uint32_t get_NextPosition() const { return mNextPosition; }
    // The next getNextName gives the first name again.
    void ResetPosition() { mNextPosition = 0; }

private:
    String mViewName;
    smart_ptr<ColumnName_List> mNames;
    uint32_t mNextPosition = 0;
    uint32_t mNameCount;
};

} // namespace zsql
} // namespace qmx
