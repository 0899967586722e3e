// qmx::zsql::Node_RelationalAlgebra: UNION, EXCEPT and INTERSECT over two query
// expressions, with or without ALL.
//
// Each operand is prepared and run in an environment of its own, copied from the
// statement's, in which ORDER BY and LIMIT are not applied. Execution combines the
// two operand cursors into a new temporary result table (in RAM below 1001 records
// of both operands together, on disk from then on), stands a result table over it,
// applies the statement's ORDER BY and LIMIT to that (ORDER BY names that waited for
// the left operand's select list are resolved once both operands have run), and
// leaves a cursor over it as the statement's result. The cursor owns the temporary
// table and both operand cursors. The result columns are those of the left operand;
// the right operand's are matched by position.
//
// Slot order: those of Node_QueryExpr, then DoAction.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/sql/query/Node_QueryExpr.h"

namespace qmx
{

class I_Table;

namespace zsql
{

class Node_RelationalAlgebra : public Node_QueryExpr
{
public:
    // Deletes both operand environments.
    ~Node_RelationalAlgebra() override;

    // Marks the environment as that of a set operation and prepares each operand
    // in a copy of it that ignores ORDER BY and LIMIT.
    void PreprocessSql(SqlEnvironment& environment) override;
    // The explain node is not passed on: neither the operation nor its operands add
    // a node of their own. Errors of the operands and of the builders pass on; the
    // temporary table is then dropped again.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // The left operand's.
    uint32_t get_ColumnCount() override;
    smart_ptr<Node_SelectList> get_SelectList() override;

    // Fills the empty result table from the two operand cursors; nothing here.
    virtual void DoAction(const smart_ptr<I_Cursor>& left, const smart_ptr<I_Cursor>& right,
                          const smart_ptr<I_Table>& result);

    const smart_ptr<Node_QueryExpr> mLeft;
    const smart_ptr<Node_QueryExpr> mRight;
    const bool mAll;
    SqlEnvironment* mLeftEnvironment = nullptr;
    SqlEnvironment* mRightEnvironment = nullptr;

protected:
    Node_RelationalAlgebra(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right, bool all);

    // The heading, then "mAll = 1" when set and both operands one step deeper.
    void DumpOperation(I_OStream& stream, const char* heading);
};

class Node_QueryUnion : public Node_RelationalAlgebra
{
public:
    Node_QueryUnion(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right, bool all);

    void DoAction(const smart_ptr<I_Cursor>& left, const smart_ptr<I_Cursor>& right,
                  const smart_ptr<I_Table>& result) override;
    // "QueryUnion".
    void Dump(I_OStream& stream) override;
};

class Node_QueryExcept : public Node_RelationalAlgebra
{
public:
    Node_QueryExcept(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right, bool all);

    void DoAction(const smart_ptr<I_Cursor>& left, const smart_ptr<I_Cursor>& right,
                  const smart_ptr<I_Table>& result) override;
    // "QueryExcept".
    void Dump(I_OStream& stream) override;
};

class Node_QueryIntersect : public Node_RelationalAlgebra
{
public:
    Node_QueryIntersect(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right, bool all);

    void DoAction(const smart_ptr<I_Cursor>& left, const smart_ptr<I_Cursor>& right,
                  const smart_ptr<I_Table>& result) override;
    // "QueryIntersect".
    void Dump(I_OStream& stream) override;
};

} // namespace zsql
} // namespace qmx
