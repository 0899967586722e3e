// qmx::zsql::Node_Table_JoinOnUsingLink: the condition of a join through a link: the
// named one, or with an empty name the one link between the two operands. It is
// never evaluated: preparing it finds the link and the two tables and leaves them,
// with the tables' join column indexes, for the join clause that holds it. An
// operand that stands over a query (a parenthesised join or a derived table) is held
// as none.
//
// Slot order: those of ENode_Pred, then ExecuteSql, PreprocessSql.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/sql/query/Node_Table_Join.h"

namespace qmx
{

class I_Link;
class I_OStream;
class Node_Explain;

namespace zsql
{

class SqlEnvironment;

class Node_Table_JoinOnUsingLink : public ENode_Pred
{
public:
    Node_Table_JoinOnUsingLink(const smart_ptr<Node_Table_Join::OperandArray>& operands,
                               const smart_ptr<Node_Table_NonJoin>& left, const smart_ptr<Node_Table_NonJoin>& right,
                               const String& linkName);
    ~Node_Table_JoinOnUsingLink() override;

    // Finds the named link and the two tables; no replacement. Throws xLinkError
    // ERR_LINK_NOT_FOUND (0x81502) (name) for an unknown link, ERR_LINK_WRONG_TABLE
    // (0x81505) ("NULL", name) for a link without its two tables and (table, name)
    // for a table on neither or on the same side of it, ERR_LINK_TABLES_NOT_LINKED
    // (0x81514) (the names looked at, each followed by a blank) when no table of a
    // parenthesised left operand is the link's other table; xZSQL_Semantic
    // ERR_SQL_SEMANTIC_ERROR (0x55000) for a right operand over a query, and for a
    // parenthesised left operand without a link name. The environment must be the
    // statement's SqlEnvironment.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // "Node_Table_JoinOnUsingLink", then the link name and the tables one and two steps deeper.
    void Dump(I_OStream& stream) override;
    // Nothing: the join clause does the work.
    virtual void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain);
    virtual void PreprocessSql(SqlEnvironment& environment);

    const smart_ptr<Node_Table_Join::OperandArray> mOperands;
    const smart_ptr<Node_Table_NonJoin> mLeft;
    const smart_ptr<Node_Table_NonJoin> mRight;
    const String mLinkName;

    smart_ptr<I_Link> mLink;
    smart_ptr<I_TableEx> mLeftTable;
    smart_ptr<I_TableEx> mRightTable;
    uint32_t mLeftIndex = 0;
    uint32_t mRightIndex = 0;
};

} // namespace zsql
} // namespace qmx
