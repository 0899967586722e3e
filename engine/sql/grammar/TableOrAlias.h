// qmx::TableOrAlias: one table that a statement names, with the correlation name it
// was given. A statement environment keeps its entries in the order its preparation
// added them; names are resolved against them with qmx::FindTableEx.
#pragma once

#include <utility>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/schema/I_TableEx.h"

namespace qmx
{

class TableOrAlias : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // An empty alias stands for "no correlation name": the entry is known by its table's name.
    explicit TableOrAlias(smart_ptr<I_TableEx> table, const String& alias = String())
        : mTable(std::move(table)), mAlias(alias)
    {
    }

    // Answers only I_Unknown (id 1).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    const smart_ptr<I_TableEx>& get_Table() const { return mTable; }
    const String& get_Alias() const { return mAlias; }

    // The name statements use for this entry: the alias when there is one, else the table's name.
    const String& get_Name() const;

private:
    smart_ptr<I_TableEx> mTable;
    String mAlias;
};

} // namespace qmx
