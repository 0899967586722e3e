/*
 * Two small conversions for column constraints: one builds a fresh list from a field's name, the
 * other narrows an expression node to a constant, with a null node giving an empty result.
 */
#include "engine/sql/grammar/ColumnConstraintParts.h"

#include "engine/expr/ENode_Const.h"
#include "engine/expr/IndexColumn_List.h"
#include "engine/sql/schema/Node_FieldDef.h"

namespace qmx
{
namespace zsql
{

smart_ptr<IndexColumn_List> OneColumn(const Node_FieldDef& field)
{
    const smart_ptr<IndexColumn_List> columns(new IndexColumn_List());
    columns->AddPair(field.mName, 0);
    return columns;
}

smart_ptr<ENode_Const> AsConstant(const smart_ptr<I_ENode>& node)
{
    return smart_ptr<ENode_Const>(dynamic_cast<ENode_Const*>(node.get()));
}

} // namespace zsql
} // namespace qmx
