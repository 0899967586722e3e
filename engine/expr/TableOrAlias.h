// qmx::TableOrAlias: one table that a statement names, with the correlation name it
// was given. A statement environment keeps its entries in the order its preparation
// added them; names are resolved against them with qmx::FindTableEx.
//
// The table condition is what the ON clauses of the joins that do not preserve this
// table test of it alone; the join clauses merge it in before the join. It narrows
// the table in every join pair, and whether there is one decides whether an outer
// join NULL-extends a preserved record whose partners it all rejects. Entries are
// compared by identity: one table joined under two aliases is two entries.
#pragma once

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

class I_ENode;

class TableOrAlias : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // An empty alias stands for "no correlation name": the entry is known by its table's name.
    explicit TableOrAlias(smart_ptr<I_TableEx> table, const String& alias = String());
    ~TableOrAlias() override;

    // Answers only I_Unknown (id 1).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    const smart_ptr<I_TableEx>& get_Table() const { return mTable; }
    const String& get_Alias() const { return mAlias; }

    // The name statements use for this entry: the alias when there is one, else the table's name.
    const String& get_Name() const;

    // Null when the ON clauses name no condition on this table alone.
    const smart_ptr<I_ENode>& get_TableCondition() const { return mTableCondition; }
    void put_TableCondition(const smart_ptr<I_ENode>& condition);

private:
    smart_ptr<I_TableEx> mTable;
    String mAlias;
    smart_ptr<I_ENode> mTableCondition;
};

} // namespace qmx
