// qmx::XNode_Element_Table: an element printed once for each record of a table in
// the result being printed.
//
// Preprocess makes the node active when the environment's table is the node's
// table, or a result table over it, or a result table over a join one of whose
// joined tables is the node's table; in that last case that table's column in the
// join becomes the node's join column. Only an active node prints: over its own
// table, every record in ascending RecID order; over a result table, the positions
// 1 to the record count (a result reads by position), where over a join a joined
// child node that printed a run of rows hands on the row to go on from
// (put_CurrentJoinPosition). A position that does not lie ahead is ignored, so the
// walk always ends.
//
// For each record the environment's table is moved to it, and the element is printed
// unless a limit field's value differs from the limit value, or a filter gives
// anything but true; both are evaluated for the node's own table's RecID.
#pragma once

#include <cstdint>

#include "base/values/I_Value.h"
#include "engine/exchange/XNode_Element.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

class I_Method;
class TableStorage_Join;

class XNode_Element_Table : public XNode_Element
{
public:
    XNode_Element_Table(I_XNode* parent, const String& name, const smart_ptr<I_TableEx>& table);
    ~XNode_Element_Table() override;

    uint32_t get_JoinColumnIndex() const override { return mJoinColumnIndex; }
    void put_CurrentJoinPosition(uint32_t position) override { mCurrentJoinPosition = position; }
    // Only records whose field holds the value (the text, as the field's value takes
    // it) are printed.
    void AddLimitField(const smart_ptr<I_FieldEx>& field, const UChar* value) override;
    // Only records for which the SQL condition over the node's table is true are printed.
    void AddFilter(const UChar* condition) override;
    void Preprocess(XEnvironment& environment) override;
    void Finalize() override;
    void ToStream(I_OStream& stream, XEnvironment& environment) override;

protected:
    // Whether the node prints in this environment, and its join column.
    void DecideActivity(const XEnvironment& environment);
    // Moves the environment to the record and prints the element unless the limit or
    // the filter leaves the record out.
    void PrintRecord(I_OStream& stream, XEnvironment& environment, uint32_t record);
    // The rows of the result over a join, never more than the join storage holds.
    uint32_t RowCount(const I_TableEx& table) const;

    const smart_ptr<TableStorage_Join>& get_JoinStorage() const { return mJoinStorage; }

private:
    // The RecID in the node's own table of the record the environment stands at.
    uint32_t OriginalRecID(const XEnvironment& environment) const;
    // Whether the limit and the filter let that record of the node's table through.
    bool IsSelected(uint32_t recId);

    const smart_ptr<I_TableEx> mTable;
    smart_ptr<I_ENode> mLimitExpression;
    smart_ptr<I_Value> mLimitValue;
    smart_ptr<I_Value> mLimitWork;
    smart_ptr<I_Method> mFilter;
    smart_ptr<I_Value> mFilterResult;
    // The environment's table is a result table (over the node's table or a join).
    bool mOverResult = false;
    uint32_t mJoinColumnIndex = 0;
    smart_ptr<TableStorage_Join> mJoinStorage;
    uint32_t mCurrentJoinPosition = 0;
};

} // namespace qmx
